// The kit's start by the audio manager on the manual output: its calls and
// constants, the group tree, every fallback of the output's start, restarts
// after a settings change, shutdown, and the kit-result checks.

#include <algorithm>

#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioMessages.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"

using namespace audio_test;
using AudioKitTesting::KitCallRecorder;

namespace audio_startup_tests
{
// Starts and stops the audio manager on a kit whose calls are recorded as text, then compares
// those lines, the captured reports and the state the kit answers with. Settings go in through the
// function given to StartManager. Most tests create the ReportCapture and the KitCallRecorder
// before it, so that the start itself is seen, and Inject makes a chosen kit call return a chosen
// result without running. Comparisons of Lines with a call name are exact, while InOrder allows
// other calls in between. The last test needs no manager and checks only the text that a failed
// kit call is reported with.
class AudioManagerStartup : public AudioTest
{
protected:
    // Whether `wanted` appear in `lines` in this order (others in between).
    static bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted)
    {
        // The search moves forward only and never returns to the beginning, so the order counts as
        // well as the presence. An empty `wanted` gives true.
        auto at = lines.begin();
        for (const std::string& line : wanted)
        {
            at = std::find(at, lines.end(), line);
            if (at == lines.end())
                return false;
            // Stepping past the match keeps one recorded line from serving twice: {"a", "a"} is
            // not found in {"a", "b"}.
            ++at;
        }
        return true;
    }

    static std::string GroupName(ChannelGroup* group)
    {
        // The buffer starts zeroed, so a getName that writes nothing gives an empty name. The
        // check is an EXPECT because the ASSERT macros cannot be used in a function that returns a
        // value.
        char name[64] = {};
        EXPECT_EQ(group->getName(name, int(sizeof name)), OK);
        return name;
    }

    static std::string ParentName(ChannelGroup* group)
    {
        ChannelGroup* parent = nullptr;
        EXPECT_EQ(group->getParentGroup(&parent), OK);
        // A group without a parent reads as "none", which none of the expected parent names
        // equals.
        return parent != nullptr ? GroupName(parent) : "none";
    }
};

TEST_F(AudioManagerStartup, StartsTheKitWithItsConstantsAndBuildsTheGroupTree)
{
    // The level is the process's: set only when it differs.
    ASSERT_EQ(Debug_SetLevel(0), OK);
    ReportCapture capture;
    KitCallRecorder recorder;
    // The values differ from the defaults so that they can be recognised later: 24000, 512 and the
    // rolloff scale 2 in the recorded arguments, the volume in the groups.
    AudioManager* manager = StartManager([](AudioManager& m) {
        m.m_Volume = 0.5f;
        m.m_RolloffScale = 2.0f;
        m.m_SampleRate = 24000;
        m.m_DSPBufferSize = 512;
    });
    // The rest of the test dereferences what the start created, so a missing System ends it here.
    ASSERT_NE(manager->GetAudioKitSystem(), nullptr);
    EXPECT_TRUE(capture.Messages().empty());

    const std::vector<std::string> lines = recorder.Lines();
    // Two arguments are 512 for different reasons. The one of setDSPBufferSize is the setting made
    // above; the one of init is the virtual voice count, and it stays 512 in the tests below that
    // leave the buffer size alone. The 32 of setSoftwareChannels is the real voice count. In
    // set3DSettings the rolloff scale comes last, after a Doppler scale of 0 and a distance factor
    // of 1.
    EXPECT_TRUE(InOrder(lines,
                        {
                            "Debug_SetLevel(150994944) -> 0",               // 0x09000000
                            "Memory_Initialize(null, 0, 4294967295) -> 0",  // every memory type
                            "System_Create() -> 0",
                            "System::setFileSystem(system#0, -1) -> 0",
                            "System::setOutput(system#0, 4) -> 0",  // manual, in tests
                            "System::setStreamBufferSize(system#0, 64000, 8) -> 0",
                            "System::setSpeakerMode(system#0, 2) -> 0",
                            "System::setDSPBufferSize(system#0, 512, 4) -> 0",
                            "System::setSoftwareFormat(system#0, 24000, 2, 0, 8, 1) -> 0",
                            "System::setSoftwareChannels(system#0, 32) -> 0",
                            "System::init(system#0, 512, 0) -> 0",
                            "System::createDSP(system#0, \"MasterDSP\") -> 0",
                            "System::createChannelGroup(system#0, \"FX_IgnoreVol\") -> 0",
                            "System::createChannelGroup(system#0, \"FX_UseVol\") -> 0",
                            "System::createChannelGroup(system#0, \"NoFX_IgnoreVol\") -> 0",
                            "System::createChannelGroup(system#0, \"NoFX_UseVol\") -> 0",
                            "System::set3DSettings(system#0, 0, 1, 2) -> 0",
                        }))
        << ::testing::PrintToString(lines);
    // Children added to their parents in this order: master <- FX_IgnoreVol
    // <- FX_UseVol, master <- NoFX_IgnoreVol <- NoFX_UseVol.
    EXPECT_EQ(recorder.Lines("ChannelGroup::addGroup"), (std::vector<std::string>{
                                                            "ChannelGroup::addGroup(group#0, group#1) -> 0",
                                                            "ChannelGroup::addGroup(group#1, group#2) -> 0",
                                                            "ChannelGroup::addGroup(group#0, group#3) -> 0",
                                                            "ChannelGroup::addGroup(group#3, group#4) -> 0",
                                                        }));

    // The same tree is now asked of the kit, which shows the result of the calls and not just that
    // they were made. The master's name is read from the kit instead of being spelled out.
    ChannelGroup* master = manager->GetChannelGroup_AudioKitMaster();
    EXPECT_EQ(ParentName(manager->GetChannelGroup_FX_IgnoreVolume()), GroupName(master));
    EXPECT_EQ(ParentName(manager->GetChannelGroup_FX_UseVolume()), "FX_IgnoreVol");
    EXPECT_EQ(ParentName(manager->GetChannelGroup_NoFX_IgnoreVolume()), GroupName(master));
    EXPECT_EQ(ParentName(manager->GetChannelGroup_NoFX_UseVolume()), "NoFX_IgnoreVol");
    // MasterDSP has to be the head of the master group, where the group's signal leaves, so that
    // the mix of all four groups below it passes through this unit.
    DSP* head = nullptr;
    ASSERT_EQ(master->getDSPHead(&head), OK);
    EXPECT_EQ(head, manager->GetMasterDSP());
    char name[32] = {};
    ASSERT_EQ(head->getInfo(name, nullptr, nullptr), OK);
    EXPECT_STREQ(name, "MasterDSP");

    // The volume reaches the two use-volume groups only.
    float volume = 0.0f;
    // 0.5 is exact in a float, so the plain comparison is enough.
    for (ChannelGroup* group : {manager->GetChannelGroup_FX_UseVolume(), manager->GetChannelGroup_NoFX_UseVolume()})
    {
        ASSERT_EQ(group->getVolume(&volume), OK);
        EXPECT_EQ(volume, 0.5f);
    }
    // These stay at 1, so a sound below FX_UseVol is scaled once on its way up, by 0.5 * 1 * 1,
    // and a sound placed directly in FX_IgnoreVol is not scaled at all.
    for (ChannelGroup* group :
         {manager->GetChannelGroup_FX_IgnoreVolume(), manager->GetChannelGroup_NoFX_IgnoreVolume(), master})
    {
        ASSERT_EQ(group->getVolume(&volume), OK);
        EXPECT_EQ(volume, 1.0f);
    }
    EXPECT_EQ(manager->GetVolume(), 0.5f);
    EXPECT_EQ(OutputRate(*manager), 24000);
    EXPECT_EQ(BlockLength(*manager), 512u);
    // The active configuration mixes both origins: the rate and the buffer size were set above,
    // while the speaker mode and the voice counts are the defaults.
    const AudioManager::ActiveConfiguration& active = manager->GetActiveConfiguration();
    EXPECT_EQ(active.sampleRate, 24000);
    EXPECT_EQ(active.dspBufferSize, 512);
    EXPECT_EQ(active.speakerMode, 2);
    EXPECT_EQ(active.virtualVoiceCount, 512);
    EXPECT_EQ(active.realVoiceCount, 32);
    EXPECT_TRUE(active.virtualizeEffects);
    // Ambient, mixing with the other applications' audio (the player
    // settings are not loaded here).
    EXPECT_EQ(manager->GetDriverRecord().audioCategory, 1);
    EXPECT_TRUE(manager->GetDriverRecord().mixWithOthers);
    DestroyManager();
}

TEST_F(AudioManagerStartup, CleanupReleasesTheGroupsInItsOrderThenTheMasterDSPAndTheSystem)
{
    // The start comes before the recorder, so only the shutdown is recorded. The group numbers are
    // still those of the creation, with group#0 the master.
    StartManager();
    KitCallRecorder recorder;
    DestroyManager();
    // FX_IgnoreVol, NoFX_IgnoreVol, FX_UseVol, NoFX_UseVol.
    EXPECT_EQ(recorder.Lines("ChannelGroup::release"), (std::vector<std::string>{
                                                           "ChannelGroup::release(group#1) -> 0",
                                                           "ChannelGroup::release(group#3) -> 0",
                                                           "ChannelGroup::release(group#2) -> 0",
                                                           "ChannelGroup::release(group#4) -> 0",
                                                       }));
    // The master DSP goes after the last group, and both go before the System is closed and
    // released. The exact list above has no group#0: only the four groups the manager created are
    // released by it.
    EXPECT_TRUE(InOrder(recorder.Lines(), {"ChannelGroup::release(group#4) -> 0", "DSP::release(dsp#2) -> 0",
                                           "System::close(system#0) -> 0", "System::release(system#0) -> 0"}));
    EXPECT_EQ(GetAudioManagerPtr(), nullptr);
}

TEST_F(AudioManagerStartup, DisabledAudioCreatesNoSystemAndSaysNothing)
{
    ReportCapture capture;
    KitCallRecorder recorder;
    // No expectation below may depend on a System, because none is created while m_DisableAudio is
    // set.
    AudioManager* manager = StartManager([](AudioManager& m) { m.m_DisableAudio = true; });
    EXPECT_EQ(manager->GetAudioKitSystem(), nullptr);
    EXPECT_EQ(recorder.Count("System_Create"), 0);
    // Asking for the start directly is refused as well, so the setting cannot be passed by calling
    // InitAudioKit.
    EXPECT_FALSE(manager->InitAudioKit());
    // Without a System the queries answer zero instead of reaching for the kit.
    EXPECT_EQ(manager->GetDSPTime(), 0.0);
    EXPECT_EQ(manager->GetDSPClock(), 0u);
    EXPECT_EQ(manager->GetNumOutputDrivers(), 0);
    manager->Update();
    // Checked last, so it covers the queries and the Update above too: not one of them made a kit
    // call.
    EXPECT_TRUE(recorder.Lines().empty());
    EXPECT_TRUE(capture.Messages().empty());
}

TEST_F(AudioManagerStartup, WithoutDriversTheNullOutputStarts)
{
    KitCallRecorder recorder;
    // Answered without running: the count stays 0, as with no device.
    recorder.Inject("System::getNumDrivers", OK);
    AudioManager* manager = StartManager();
    ASSERT_NE(manager->GetAudioKitSystem(), nullptr);
    // The output is switched to 2, the null output, before the first init, so this path needs no
    // failed init to get there.
    EXPECT_TRUE(
        InOrder(recorder.Lines(), {"System::getNumDrivers(system#0) -> 0 (injected)",
                                   "System::setOutput(system#0, 2) -> 0", "System::init(system#0, 512, 0) -> 0"}));
    // Starts as a value that is not the expected one, so a getOutput that writes nothing fails the
    // comparison.
    OutputType output = OUTPUTTYPE_MANUAL;
    ASSERT_EQ(manager->GetAudioKitSystem()->getOutput(&output), OK);
    EXPECT_EQ(output, OUTPUTTYPE_NOSOUND);
    // Running without a device is not the same as disabled audio: the System exists and keeps
    // working.
    EXPECT_FALSE(manager->IsAudioDisabled());
    // The null output mixes on the kit's own thread: gone before the recorder.
    DestroyManager();
}

TEST_F(AudioManagerStartup, ARefusedSpeakerModeFallsBackToStereoWithOneWarning)
{
    ReportCapture capture;
    KitCallRecorder recorder;
    // The injected result is used up by the first call, so the second one, which asks for stereo,
    // reaches the kit and succeeds.
    recorder.Inject("System::setSpeakerMode", ERR_UNSUPPORTED);
    // Mode 7 is asked for as it is, whatever the driver's own mode.
    AudioManager* manager = StartManager([](AudioManager& m) { m.m_SpeakerMode = 7; });
    ASSERT_NE(manager->GetAudioKitSystem(), nullptr);
    EXPECT_EQ(recorder.Lines("System::setSpeakerMode"),
              (std::vector<std::string>{"System::setSpeakerMode(system#0, 7) -> 80 (injected)",
                                        "System::setSpeakerMode(system#0, 2) -> 0"}));
    // The size is asserted before the first report is indexed; exactly one warning is expected for
    // the whole start.
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, AudioMessages::kSpeakerModeFallback);
    EXPECT_EQ(capture.Reports()[0].mode, kModeWarning);
    // Another starting value that cannot be mistaken for the expected answer.
    SpeakerMode mode = SPEAKERMODE_RAW;
    ASSERT_EQ(manager->GetAudioKitSystem()->getSpeakerMode(&mode), OK);
    EXPECT_EQ(mode, SPEAKERMODE_STEREO);
    // The active configuration keeps the mode that was asked for.
    EXPECT_EQ(manager->GetActiveConfiguration().speakerMode, 7);
    DestroyManager();
}

TEST_F(AudioManagerStartup, ADriverWithFewerSpeakersGivesItsOwnMode)
{
    // `setting` is what the manager stores and `asked` is what it passes to the kit.
    struct Case
    {
        int setting;
        int asked;
    };
    // The driver here is stereo, mode 2. Setting 5 needs more speakers and is replaced by the
    // driver's 2, setting 1 needs fewer and stays, and 7 is passed on unchanged.
    for (const Case row : {Case{5, 2}, Case{1, 1}, Case{7, 7}})
    {
        SCOPED_TRACE(row.setting);
        KitCallRecorder recorder;
        StartManager([&](AudioManager& m) { m.m_SpeakerMode = row.setting; });
        // The list is exact: a mode adjusted beforehand costs one call, not a refused call
        // followed by a second.
        EXPECT_EQ(recorder.Lines("System::setSpeakerMode"),
                  std::vector<std::string>{"System::setSpeakerMode(system#0, " + std::to_string(row.asked) + ") -> 0"});
        DestroyManager();
    }
}

TEST_F(AudioManagerStartup, ARateTheKitRefusesGivesTheKitsRateSilently)
{
    ReportCapture capture;
    KitCallRecorder recorder;
    AudioManager* manager = StartManager([](AudioManager& m) { m.m_SampleRate = 4000; });
    ASSERT_NE(manager->GetAudioKitSystem(), nullptr);
    // The 37 is the kit's own answer, as the missing "(injected)" shows. The second call differs
    // only in the rate, so the other format arguments survive the fallback.
    EXPECT_EQ(recorder.Lines("System::setSoftwareFormat"),
              (std::vector<std::string>{"System::setSoftwareFormat(system#0, 4000, 2, 0, 8, 1) -> 37",
                                        "System::setSoftwareFormat(system#0, 48000, 2, 0, 8, 1) -> 0"}));
    EXPECT_EQ(OutputRate(*manager), kDefaultSampleRate);
    // Unlike a refused speaker mode, a refused rate is replaced without a report.
    EXPECT_TRUE(capture.Messages().empty());
    DestroyManager();
}

TEST_F(AudioManagerStartup, AFailedFirstInitRetriesOnceOnTheNullOutput)
{
    ReportCapture capture;
    KitCallRecorder recorder;
    // Only the first init fails; the retry is left to the kit.
    recorder.Inject("System::init", ERR_OUTPUT_INIT);
    AudioManager* manager = StartManager();
    ASSERT_NE(manager->GetAudioKitSystem(), nullptr);
    // Both inits are made on system#0 with the same arguments. Only the output changes between
    // them, and no second System is created.
    EXPECT_TRUE(
        InOrder(recorder.Lines(), {"System::init(system#0, 512, 0) -> 60 (injected)",
                                   "System::setOutput(system#0, 2) -> 0", "System::init(system#0, 512, 0) -> 0"}));
    // InOrder alone would accept further attempts, so the count excludes a third init.
    EXPECT_EQ(recorder.Count("System::init"), 2);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, AudioMessages::kNullOutputFallback);
    // Falling back to the null output is reported as an error, while falling back to stereo is
    // only a warning.
    EXPECT_EQ(capture.Reports()[0].mode, kModeError);
    DestroyManager();
}

// An output that cannot be started turns audio off for good: the kit is
// released and a later load of the settings does nothing.
TEST_F(AudioManagerStartup, AnOutputThatCannotStartDisablesAudio)
{
    ReportCapture capture;
    KitCallRecorder recorder;
    // One refusal is enough to end the start. The rate is left at its default here, so the kit's
    // own rate is the one refused and no other is tried; a second call would have succeeded,
    // because the injection covers only one.
    recorder.Inject("System::setSoftwareFormat", ERR_FORMAT);
    AudioManager* manager = StartManager();
    EXPECT_EQ(manager->GetAudioKitSystem(), nullptr);
    EXPECT_TRUE(manager->IsAudioDisabled());
    EXPECT_EQ(recorder.Count("System::release"), 1);
    EXPECT_EQ(capture.Messages(),
              std::vector<std::string>{std::string(AudioMessages::kDriverCapsFailed) + AudioKitErrorText(ERR_FORMAT)});
    // The error code and its text stay readable after the System is gone.
    EXPECT_EQ(manager->GetLastAudioKitError(), int(ERR_FORMAT));
    EXPECT_EQ(manager->GetLastErrorString(), AudioKitErrorText(ERR_FORMAT));

    // Cleared so that the next check sees only what the load does.
    recorder.Clear();
    manager->AwakeFromLoad(kAwakeFromStoredFile);
    EXPECT_EQ(manager->GetAudioKitSystem(), nullptr);
    EXPECT_TRUE(recorder.Lines().empty());
}

// A step after the output's start fails: the start ends there, the System
// stays for the next attempt.
TEST_F(AudioManagerStartup, AFailedStepAfterTheOutputLeavesTheKitHalfStarted)
{
    ReportCapture capture;
    KitCallRecorder recorder;
    // The third call is the one that fails: FX_IgnoreVol and FX_UseVol get created, NoFX_IgnoreVol
    // does not.
    recorder.Inject("System::createChannelGroup", ERR_MEMORY, 3);
    AudioManager* manager = StartManager();
    EXPECT_NE(manager->GetAudioKitSystem(), nullptr);
    EXPECT_FALSE(manager->IsAudioDisabled());
    EXPECT_NE(manager->GetChannelGroup_FX_UseVolume(), nullptr);
    EXPECT_EQ(manager->GetChannelGroup_NoFX_IgnoreVolume(), nullptr);
    // Groups are linked only after all four exist, so a failure part of the way leaves even the
    // two created ones without an addGroup call.
    EXPECT_EQ(recorder.Count("ChannelGroup::addGroup"), 0);
    EXPECT_TRUE(capture.Contains(std::string(AudioMessages::kChannelGroupsFailed) + AudioKitErrorText(ERR_MEMORY)));
    // Shutdown runs here with some of the groups still null, so it has to cope with a start that
    // ended early.
    DestroyManager();
}

TEST_F(AudioManagerStartup, LoadingChangedSettingsRestartsOnlyForTheOutputConfiguration)
{
    AudioManager* manager = StartManager();
    RecordingSource source;
    // Registered before the recorder exists; the source keeps its own list of the calls it
    // receives.
    manager->AddActiveSource(source);
    KitCallRecorder recorder;

    // Volume and rolloff scale: applied without a restart.
    manager->m_Volume = 0.25f;
    manager->m_RolloffScale = 3.0f;
    manager->AwakeFromLoad(kAwakeFromStoredFile);
    // A close in the recording is the sign of a restart, so its count is checked after each load.
    EXPECT_EQ(recorder.Count("System::close"), 0);
    float volume = 0.0f;
    ASSERT_EQ(manager->GetChannelGroup_NoFX_UseVolume()->getVolume(&volume), OK);
    EXPECT_EQ(volume, 0.25f);
    // The values start at -1 so that the 0 expected for the Doppler scale must have been written
    // by the kit.
    float doppler = -1.0f, distance = -1.0f, rolloff = -1.0f;
    ASSERT_EQ(manager->GetAudioKitSystem()->get3DSettings(&doppler, &distance, &rolloff), OK);
    EXPECT_EQ(doppler, 0.0f);
    EXPECT_EQ(distance, 1.0f);
    EXPECT_EQ(rolloff, 3.0f);

    // Virtualized effects: every active source re-decides, no restart.
    manager->m_VirtualizeEffects = false;
    manager->AwakeFromLoad(kAwakeFromStoredFile);
    EXPECT_EQ(recorder.Count("System::close"), 0);
    // The count covers both loads so far. It is 1 because the first load left the flag unchanged
    // and asked no source to decide again.
    EXPECT_EQ(source.Count("RefreshEffectActivity"), 1);
    EXPECT_FALSE(manager->GetActiveConfiguration().virtualizeEffects);

    // The DSP buffer size: the whole sound system restarts, the System stays.
    System* system = manager->GetAudioKitSystem();
    manager->m_DSPBufferSize = 256;
    manager->AwakeFromLoad(kAwakeFromStoredFile);
    // One close and one init on the same System: the restart reuses the object, so pointers to it
    // stay valid, as the comparison with `system` shows.
    EXPECT_EQ(recorder.Count("System::close"), 1);
    EXPECT_EQ(recorder.Count("System::init"), 1);
    EXPECT_EQ(recorder.Count("System_Create"), 0);
    EXPECT_EQ(manager->GetAudioKitSystem(), system);
    EXPECT_EQ(BlockLength(*manager), 256u);
    EXPECT_EQ(manager->GetActiveConfiguration().dspBufferSize, 256);
    // The volume outlives the restart.
    EXPECT_EQ(manager->GetVolume(), 0.25f);
    // The kit's own length is kept for the restarts that go back to it.
    manager->m_DSPBufferSize = 0;
    manager->AwakeFromLoad(kAwakeFromStoredFile);
    EXPECT_EQ(BlockLength(*manager), kDefaultDSPBufferLength);
    // The source is a local of this test, so it leaves the manager's list before the manager is
    // destroyed.
    manager->RemoveSource(source);
    DestroyManager();
}

TEST_F(AudioManagerStartup, CheckInitResultRemembersTheKitsTextAndReports)
{
    // NewManager does not start the kit; CheckInitResult only needs a manager to store the error
    // in.
    AudioManager* manager = NewManager();
    ReportCapture capture;
    EXPECT_TRUE(manager->CheckInitResult(OK, "unused "));
    EXPECT_TRUE(capture.Messages().empty());
    // The prefix and the kit's text are joined as they are, so a prefix has to bring its own
    // trailing space.
    EXPECT_FALSE(manager->CheckInitResult(ERR_FILE_NOTFOUND, AudioMessages::kInitFailed));
    EXPECT_EQ(manager->GetLastAudioKitError(), 23);
    EXPECT_EQ(manager->GetLastErrorString(), "File not found.");
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "The audio kit failed to initialize ... File not found.");
    EXPECT_EQ(capture.Reports()[0].mode, kModeError);
}

TEST(AudioKitResultCheck, ReportsTheUnitLineCallAndTheKitsText)
{
    // `file` stands for the path of the calling source file; the line and the call text are the
    // same for every row.
    struct Case
    {
        int result;
        const char* file;
        const char* expected;
    };
    // The rows cover how the unit is cut from the path: the extension is dropped, everything
    // before "Runtime/" is dropped, and a path with neither stays as it is. The results 96 and
    // 1000 have no text of their own and read as "Unknown error.".
    const Case cases[] = {
        {23, "Runtime/Audio/AudioManager.cpp",
         "Runtime/Audio/AudioManager(42) : Error executing group->setVolume(v) (File not found.)"},
        {96, "/src/checkout/Runtime/Audio/AudioSource.cpp",
         "Runtime/Audio/AudioSource(42) : Error executing group->setVolume(v) (Unknown error.)"},
        {1000, "Runtime/Audio/AudioManager",
         "Runtime/Audio/AudioManager(42) : Error executing group->setVolume(v) "
         "(Unknown error.)"},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.result);
        // A new capture for each row, so that exactly one report can be expected every time.
        ReportCapture capture;
        EXPECT_FALSE(CheckAudioKitResult(Result(row.result), row.file, 42, "group->setVolume(v)"));
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].message, row.expected);
        EXPECT_EQ(capture.Reports()[0].mode, kModeError);
        // Instance 0: the report is tied to no object.
        EXPECT_EQ(capture.Reports()[0].instanceID, 0);
    }
    ReportCapture quiet;
    // A good result returns true and reports nothing, so the check can wrap any kit call and be
    // used as a condition.
    EXPECT_TRUE(CheckAudioKitResult(OK, "Runtime/Audio/AudioManager.cpp", 1, "fine()"));
    EXPECT_TRUE(quiet.Messages().empty());
    EXPECT_STREQ(AudioKitErrorText(0), "No errors.");
}
}  // namespace audio_startup_tests
