// The audio manager while the kit runs: scheduled starts on the DSP clock,
// the lists and their order, pauses and the DSP time (also read from another
// thread), the volume, output-device changes and the configuration
// notification.

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioMessages.h"
#include "Runtime/Audio/EffectDefinitions.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

using namespace audio_test;
using AudioKitTesting::KitCallRecorder;

namespace audio_update_tests
{
// Exercises the manager between start and shutdown: scheduled times become DSP clock values,
// pauses freeze the DSP time, and device changes lead to a new driver or a restart. The
// AudioManagerUpdate fixture starts the kit at 48000 Hz with blocks of 256 frames, so expected
// clocks can be worked out by hand: mixing 4 blocks adds 1024. ScheduleSource and the device
// callback only leave work behind, and Update carries it out. Sources and listeners are locals
// that log their calls, and each test takes its own off the manager's lists before they go out of
// scope. The constant is the highest clock a scheduled start can be given.
constexpr std::uint64_t kLargest = std::uint64_t(std::numeric_limits<std::int64_t>::max());

TEST(ScheduledStartClock, TimesBecomeClockFramesInTheClocksRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        double time;
        int rate;
        std::uint64_t pausedTicks;
        std::uint64_t now;
        std::uint64_t clock;
        bool outOfRange;
    };
    // A positive time is absolute: time * rate, cut to a whole frame, plus the paused ticks, so
    // 1.00001 s at 48000 is 48000.48 and gives 48000. A negative time is a delay from `now` and
    // ignores the paused ticks: -0.5 from 5000 gives 29000, whatever the 999. Sums past the end
    // stop at kLargest and do not wrap, and NaN counts as 0 but is still flagged.
    const Case cases[] = {
        {"absolute time after paused ticks", 2.5, 44100, 44100, 7, 110250 + 44100, false},
        {"absolute time, fraction truncated", 1.00001, 48000, 0, 7, 48000, false},
        {"delay after the current clock", -0.5, 48000, 999, 5000, 5000 + 24000, false},
        {"10 s at 48000 after 4800 paused ticks", 10.0, 48000, 4800, 0, 480000 + 4800, false},
        {"NaN reads as 0", nan, 48000, 300, 7, 300, true},
        {"beyond the clock", 1e30, 48000, 0, 7, kLargest, true},
        {"infinite delay", -infinity, 48000, 0, 7, kLargest, true},
        {"paused ticks push past the clock", 1.0, 48000, kLargest, 0, kLargest, true},
        {"a delay from a clock near its end", -1.0, 48000, 0, kLargest - 10, kLargest, true},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        // Starts as the opposite of the expected flag, so the function has to write it in both
        // cases.
        bool outOfRange = !row.outOfRange;
        EXPECT_EQ(AudioManager::ScheduledStartClock(row.time, row.rate, row.pausedTicks, row.now, outOfRange),
                  row.clock);
        EXPECT_EQ(outOfRange, row.outOfRange);
    }
}

class AudioManagerUpdate : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        // The rate and the block length are fixed because the expected clocks in the tests are
        // computed from them.
        manager = StartManager([](AudioManager& m) {
            m.m_SampleRate = 48000;
            m.m_DSPBufferSize = 256;
        });
        // A fatal failure in SetUp keeps the test body from running with a null System.
        ASSERT_NE(manager->GetAudioKitSystem(), nullptr);
    }

    void TearDown() override
    {
        // Some tests register pointers to their own locals, which are gone by now, so the list is
        // emptied before the base class tears anything down.
        GetGlobalCallbacks().audioConfigurationChanged.Clear();
        AudioTest::TearDown();
    }

    // Set by SetUp. It no longer points to a manager once a test has called DestroyManager.
    AudioManager* manager = nullptr;
};

TEST_F(AudioManagerUpdate, AScheduledSourceStartsAtTheNextUpdate)
{
    RecordingSource atOnce;
    RecordingSource delayed;
    RecordingSource twice;
    manager->ScheduleSource(atOnce, 0.0);
    manager->ScheduleSource(delayed, -0.5);
    manager->ScheduleSource(twice, 1.0);
    manager->ScheduleSource(twice, 2.0);  // one entry, the second time
    // Scheduling alone neither calls a source nor makes it active.
    EXPECT_TRUE(atOnce.calls.empty());
    EXPECT_TRUE(manager->GetActiveSources().empty());

    // The clock does not move between this reading and the Update, as no block is mixed, so the
    // delayed source can be expected at exactly now + 24000.
    const std::uint64_t now = manager->GetDSPClock();
    manager->Update();
    // Time 0: no delay; the start makes it active, spatial and unpaused.
    EXPECT_EQ(atOnce.calls, (std::vector<std::string>{"UpdateSpatialAll", "UpdatePauseState", "Update"}));
    ASSERT_EQ(delayed.startClocks.size(), 1u);
    EXPECT_EQ(delayed.startClocks[0], now + 24000);
    // Scheduling a source again replaces its time: 2 s gives clock 96000, and 48000 never shows
    // up.
    EXPECT_EQ(twice.startClocks, std::vector<std::uint64_t>{2 * 48000});
    EXPECT_EQ(manager->GetActiveSources().size(), 3u);

    // Started once: the next update only updates them.
    atOnce.calls.clear();
    manager->Update();
    EXPECT_EQ(atOnce.calls, std::vector<std::string>{"Update"});
    // The count is still 1 after the second update, so the entry was removed once the source had
    // started.
    EXPECT_EQ(twice.Count("SetScheduledStartClock"), 1);
    manager->RemoveSource(atOnce);
    manager->RemoveSource(delayed);
    manager->RemoveSource(twice);
}

TEST_F(AudioManagerUpdate, StartTimesPastTheClockAreReportedOncePerSource)
{
    ReportCapture capture;
    RecordingSource source;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The same source is scheduled twice with a bad time. It starts both times, at clock 0,
    // because NaN reads as 0 and there were no pauses, but only the first start is reported.
    for (int round = 0; round < 2; ++round)
    {
        manager->ScheduleSource(source, nan);
        manager->Update();
    }
    EXPECT_EQ(source.startClocks, (std::vector<std::uint64_t>{0, 0}));
    const std::string message = Format(AudioMessages::kStartTimeOutOfRange, nan).c_str();
    EXPECT_EQ(capture.Count(message), 1);
    // Asserted first because the next line dereferences the report.
    ASSERT_NE(capture.Find(message), nullptr);
    EXPECT_EQ(capture.Find(message)->mode, kModeWarning);
    manager->RemoveSource(source);
}

TEST_F(AudioManagerUpdate, ListenersAndSourcesUpdateInListOrderListenersFirst)
{
    std::vector<std::string> log;
    // Both listeners write to one log, which makes the order between them visible.
    RecordingListener first(&log, "first");
    RecordingListener second(&log, "second");
    manager->AddListener(first);
    manager->AddListener(second);
    // The head is the latest added.
    EXPECT_EQ(manager->GetFirstListener(), &second);
    RecordingSource source;
    manager->AddActiveSource(source);
    manager->Update();
    manager->FixedUpdate();
    EXPECT_EQ(log,
              (std::vector<std::string>{"second.Update", "first.Update", "second.FixedUpdate", "first.FixedUpdate"}));
    EXPECT_EQ(source.calls, (std::vector<std::string>{"Update", "FixedUpdate"}));

    manager->RemoveListener(second);
    // Taking away the head makes the listener added before it the first one again.
    EXPECT_EQ(manager->GetFirstListener(), &first);
    manager->RemoveSource(source);
    manager->RemoveListener(first);
    EXPECT_EQ(manager->GetFirstListener(), nullptr);
}

TEST_F(AudioManagerUpdate, TheHostRecordFollowsEveryUpdate)
{
    AudioEffectHost& host = GetAudioEffectHost();
    // The host record is shared by the whole process, so bits from earlier use are cleared first.
    host.stateBits = 0;
    manager->Update();
    EXPECT_EQ(host.sampleRate.load(), 48000u);
    EXPECT_EQ(host.stateBits.load(), kAudioEffectHostPlaying);
    // The player's pause reaches the host record with the next Update, which is why one follows
    // before the bits are read.
    SetPlayerPauseState(kPlayerPaused);
    manager->Update();
    EXPECT_EQ(host.stateBits.load(), kAudioEffectHostPlaying | kAudioEffectHostPaused);
    // The pause state belongs to the player, not to this fixture, so it is put back for the tests
    // that follow.
    SetPlayerPauseState(0);
}

TEST_F(AudioManagerUpdate, TheDSPTimeStandsStillDuringAPauseAndGoesOnFromThere)
{
    RecordingSource source;
    manager->AddActiveSource(source);
    // Two blocks are mixed first so that the pause begins at a time other than zero.
    Mix(*manager, 2);
    const double running = manager->GetDSPTime();
    EXPECT_EQ(running, double(manager->GetDSPClock()) / 48000.0);

    manager->SetPause(true);
    EXPECT_EQ(source.Count("UpdatePauseState"), 1);
    // The argument picks the pause: false asks for the one made by SetPause, true for the one made
    // by SetApplicationPause.
    EXPECT_TRUE(manager->IsPaused(false));
    EXPECT_FALSE(manager->IsPaused(true));
    const double frozen = manager->GetDSPTime();
    Mix(*manager, 3);
    EXPECT_EQ(manager->GetDSPTime(), frozen);
    // The second pause records no new start; clearing only one keeps it frozen.
    manager->SetApplicationPause(true);
    Mix(*manager, 3);
    manager->SetPause(false);
    Mix(*manager, 3);
    EXPECT_EQ(manager->GetDSPTime(), frozen);
    EXPECT_TRUE(manager->IsPaused(true));
    // The same value again changes nothing.
    manager->SetApplicationPause(true);
    // Three calls for three real changes: pause on, application pause on, pause off. The last one
    // counts although the manager stayed paused throughout.
    EXPECT_EQ(source.Count("UpdatePauseState"), 3);

    manager->SetApplicationPause(false);
    // Nine blocks, 2304 frames, were mixed while paused. They are taken off the clock, so the time
    // resumes where it stopped and does not jump ahead.
    EXPECT_EQ(manager->GetDSPTime(), frozen);
    Mix(*manager, 2);
    // Compared with a tolerance, because adding two quotients can round differently from a single
    // division.
    EXPECT_DOUBLE_EQ(manager->GetDSPTime(), frozen + 2 * 256 / 48000.0);
    manager->RemoveSource(source);
}

// Scheduled absolute times count unpaused time, as the DSP time does.
TEST_F(AudioManagerUpdate, PausedTicksMoveAbsoluteStartTimes)
{
    manager->SetPause(true);
    // Four blocks during the pause are 1024 ticks, so the start at 1.0 s moves from clock 48000 to
    // 49024.
    Mix(*manager, 4);
    manager->SetPause(false);
    RecordingSource source;
    manager->ScheduleSource(source, 1.0);
    manager->Update();
    EXPECT_EQ(source.startClocks, std::vector<std::uint64_t>{48000 + 4 * 256});
    manager->RemoveSource(source);
}

// Readers on other threads (the toolkit reads the DSP time on the mixer
// thread) see a time that never goes back while the main thread pauses,
// mixes and resumes: a reader that took the pause values before a pause and
// the clock after it would see the time jump ahead, then back.
TEST_F(AudioManagerUpdate, TheDSPTimeIsReadWholeFromAnotherThread)
{
    // Both flags are atomic because the readers and the main thread use them at the same time.
    std::atomic<bool> stop{false};
    std::atomic<bool> backwards{false};
    auto read = [&] {
        double last = 0.0;
        while (!stop.load())
        {
            const double now = manager->GetDSPTime();
            // An equal time is fine, as it stands still in a pause. The isfinite test is needed
            // because a NaN would pass the less-than comparison unnoticed.
            if (now < last || !std::isfinite(now))
                backwards = true;
            last = now;
        }
    };
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back(read);
    for (int i = 0; i < 1000; ++i)
    {
        // Pauses on even rounds and resumes on odd ones, so every mixed block falls next to a
        // change of the pause values.
        manager->SetPause(i % 2 == 0);
        Mix(*manager, 1);
    }
    manager->SetPause(false);
    // Has to come before the joins: the readers loop until they see it.
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_FALSE(backwards.load());
}

// A write that falls between a read's pause values and its clock reading
// makes the read start again: the clock it answers belongs to the values.
TEST(AudioPauseClock, AWriteDuringTheClockReadingIsRetried)
{
    AudioPauseClock pauseClock;
    pauseClock.Publish({false, 100, 0});
    int readings = 0;
    std::uint64_t clock = 0;
    // Read calls the function to get the clock between taking the values and checking that they
    // are still current, which lets the test place a write exactly there.
    const AudioPauseClock::Values values = pauseClock.Read(
        [&] {
            if (++readings == 1)
            {
                // A complete write during the first reading: the values taken before it are out of
                // date, so the 6000 returned with them must be dropped.
                pauseClock.BeginWrite();
                pauseClock.EndWrite({true, 100, 5000});
                return std::uint64_t(6000);
            }
            // A different number from the first reading, so the result tells which of the two was
            // used.
            return std::uint64_t(6001);
        },
        clock);
    EXPECT_EQ(readings, 2);
    EXPECT_TRUE(values.paused);
    EXPECT_EQ(values.pauseStart, 5000u);
    EXPECT_EQ(clock, 6001u);
}

TEST_F(AudioManagerUpdate, TheVolumeReachesTheUseVolumeGroupsOnlyWhileRunning)
{
    manager->SetVolume(0.3f);
    EXPECT_EQ(manager->GetVolume(), 0.3f);
    float volume = 0.0f;
    ASSERT_EQ(manager->GetChannelGroup_FX_UseVolume()->getVolume(&volume), OK);
    EXPECT_EQ(volume, 0.3f);
    // `manager` is no longer valid from here on; the test continues with `later`.
    DestroyManager();

    // Before the kit runs the value is lost; loading the settings gives m_Volume.
    AudioManager* later = NewManager();
    later->m_Volume = 0.75f;
    later->SetVolume(0.1f);
    EXPECT_EQ(later->GetVolume(), 1.0f);
    // The stored m_Volume still holds 0.75, so the earlier SetVolume(0.1f) did not write into the
    // settings.
    later->AwakeFromLoad(kAwakeFromStoredFile);
    EXPECT_EQ(later->GetVolume(), 0.75f);
}

// --- output devices ------------------------------------------------------------------------------------

class AudioManagerDevices : public AudioManagerUpdate
{
protected:
    // Builds the identifier from the 16 bytes the kit gives for a driver, copied unchanged;
    // SetOutputDevice finds the driver by an identifier made this way.
    AudioDeviceID DriverID(int driver)
    {
        char name[64];
        unsigned char guid[16] = {};
        EXPECT_EQ(manager->GetAudioKitSystem()->getDriverInfo(driver, name, 64, guid), OK);
        AudioDeviceID id;
        std::memcpy(id.words, guid, 16);
        return id;
    }
};

TEST_F(AudioManagerDevices, TheActiveDeviceIsKeptWithoutSelectingADriver)
{
    EXPECT_EQ(manager->GetNumOutputDrivers(), 1);
    const AudioDeviceID id = DriverID(0);
    // With a default identifier the calls below would test the default device instead of a named
    // one.
    ASSERT_FALSE(id.IsDefault());
    KitCallRecorder recorder;
    EXPECT_TRUE(manager->SetOutputDevice(&id));
    // The device is already in use, so the answer is true without touching the driver.
    EXPECT_EQ(recorder.Count("System::setDriver"), 0);

    // The default device: driver 0, the identifier forgotten.
    manager->SetPreferredOutputDevice(&id);
    // Null asks for the default device, and here the driver is set even though it is number 0
    // already.
    EXPECT_TRUE(manager->SetOutputDevice(nullptr));
    EXPECT_EQ(recorder.Lines("System::setDriver"), std::vector<std::string>{"System::setDriver(system#0, 0) -> 0"});
    EXPECT_TRUE(manager->GetActiveOutputDevice().IsDefault());

    // A device no driver has.
    AudioDeviceID unknown;
    unknown.words[0] = 1;
    EXPECT_FALSE(manager->SetOutputDevice(&unknown));
}

TEST_F(AudioManagerDevices, ADeviceThatCannotOpenKeepsThePreviousDriverAndResetsInTheNextFrame)
{
    const AudioDeviceID id = DriverID(0);
    manager->SetPreferredOutputDevice(&id);
    ReportCapture capture;
    KitCallRecorder recorder;
    // The selected driver reads as another device, so the walk finds driver 0
    // and the kit refuses to open it.
    recorder.Inject("System::getDriverInfo", OK);
    // Only the first setDriver is refused, so the second one, which goes back to the previous
    // driver, reaches the kit.
    recorder.Inject("System::setDriver", ERR_OUTPUT_INIT);
    // Called directly, in the way the kit reports a changed device list.
    EXPECT_EQ(AudioManager::SystemCallback(manager->GetAudioKitSystem(), SYSTEMCALLBACKTYPE_DEVICELISTCHANGED, nullptr,
                                           nullptr),
              OK);
    EXPECT_EQ(recorder.Lines("System::setDriver"),
              (std::vector<std::string>{"System::setDriver(system#0, 0) -> 60 (injected)",
                                        "System::setDriver(system#0, 0) -> 0"}));
    const std::string warning = Format(AudioMessages::kDeviceChangeFailed, AudioKitErrorText(ERR_OUTPUT_INIT)).c_str();
    ASSERT_EQ(capture.Messages(), std::vector<std::string>{warning});
    EXPECT_EQ(capture.Reports()[0].mode, kModeWarning);
    // Never inside the kit's callback: the reset waits for the next update.
    EXPECT_EQ(recorder.Count("System::close"), 0);

    int notified = 0;
    // The lambda captures nothing; the counter reaches it as the registered user data.
    GetGlobalCallbacks().audioConfigurationChanged.Register([](void* count, bool) { ++*static_cast<int*>(count); },
                                                            &notified);
    manager->Update();
    EXPECT_EQ(recorder.Count("System::close"), 1);
    EXPECT_EQ(recorder.Count("System::init"), 1);
    EXPECT_EQ(notified, 1);
    // The pending reset was used up by the first update, so the close count stays at 1.
    manager->Update();
    EXPECT_EQ(recorder.Count("System::close"), 1);
}

TEST_F(AudioManagerDevices, AnAcceptedDeviceChangeIsNotifiedAsOne)
{
    // Starts false, so a true at the end shows both that the callback ran and that it was told of
    // a device change.
    bool deviceChanged = false;
    GetGlobalCallbacks().audioConfigurationChanged.Register(
        [](void* changed, bool device) { *static_cast<bool*>(changed) = device; }, &deviceChanged);
    const AudioDeviceID id = DriverID(0);
    manager->SetPreferredOutputDevice(&id);
    KitCallRecorder recorder;
    // As in the test before, the selected driver reads as another device, but this time the kit
    // accepts the switch.
    recorder.Inject("System::getDriverInfo", OK);
    EXPECT_EQ(AudioManager::SystemCallback(manager->GetAudioKitSystem(), SYSTEMCALLBACKTYPE_DEVICELISTCHANGED, nullptr,
                                           nullptr),
              OK);
    EXPECT_EQ(recorder.Lines("System::setDriver"), std::vector<std::string>{"System::setDriver(system#0, 0) -> 0"});
    manager->Update();
    EXPECT_TRUE(deviceChanged);
    // A driver the kit accepted needs no restart; the notification is all that Update has left to
    // do.
    EXPECT_EQ(recorder.Count("System::close"), 0);
}

TEST_F(AudioManagerDevices, TheKitsOtherCallbackTypesAreAnsweredOnly)
{
    int value = 0;
    System* system = manager->GetAudioKitSystem();
    // Type 7 needs its first pointer and answers with an error without it. The second pointer may
    // be null, as the next call shows.
    EXPECT_EQ(AudioManager::SystemCallback(system, SystemCallbackType(7), nullptr, &value), ERR_INVALID_PARAM);
    EXPECT_EQ(AudioManager::SystemCallback(system, SystemCallbackType(7), &value, nullptr), OK);
    EXPECT_EQ(AudioManager::SystemCallback(system, SystemCallbackType(3), &value, &value), OK);
}

// --- the configuration notification -------------------------------------------------------------------

int g_Notifications = 0;

// Resets the sound system from inside the notification a reset sends, so each call causes another
// one. It counts in a global because it is registered without user data.
void ResetFromTheNotification(bool)
{
    ++g_Notifications;
    GetAudioManager().ResetSoundSystem();
}

TEST_F(AudioManagerUpdate, NestedNotificationsStopAtTheThirdWithTheRecursionError)
{
    // The counter is global and would otherwise keep the value of an earlier run.
    g_Notifications = 0;
    GetGlobalCallbacks().audioConfigurationChanged.Register(&ResetFromTheNotification);
    ReportCapture capture;
    // The reset notifies (1), the callback resets and that notifies again (2), and the reset after
    // that reports the error instead of calling a third time.
    manager->ResetSoundSystem();
    EXPECT_EQ(g_Notifications, 2);
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{AudioMessages::kConfigurationRecursion});
    EXPECT_EQ(capture.Reports()[0].mode, kModeError);
    // The flags are cleared: the next update notifies nothing.
    manager->Update();
    EXPECT_EQ(g_Notifications, 2);
    // The nested restarts leave a System in place.
    EXPECT_NE(manager->GetAudioKitSystem(), nullptr);
}
}  // namespace audio_update_tests
