// Non-blocking opens: finished by the next update with the manual output
// (deterministic, nothing read before it), by the loader thread
// "OmbraAudioLoad" with the real-time outputs, and sounds released while
// they load (run under the thread sanitizer too). Waits have watchdogs.

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "Platform/AudioKit/Tests/AudioKitTestSupport.h"
#include "Platform/AudioKit/Tests/SoundFixtures.h"

namespace audiokit_nonblocking
{
using namespace audiokit_test;
using namespace audiokit_fixtures;
using Clock = std::chrono::steady_clock;

constexpr auto kWatchdog = std::chrono::seconds(20);

// Scans to the end instead of returning at the first match, so an opened directory is always
// closed. The match is exact; "OmbraAudioLoad" has 14 characters and fits the 15 that Linux keeps
// of a thread's name.
bool ThreadNamed(const std::string& wanted)
{
    bool found = false;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (dirent* entry = readdir(tasks))
        {
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            found = found || name == wanted;
        }
        closedir(tasks);
    }
    return found;
}

// OK is expected even for a file that cannot be decoded, because the outcome of the open shows
// only later, through getOpenState. The sound returned may still be loading, and the tests also
// release it in that state.
Sound* OpenLoading(System* system, const char* name, Mode mode, void* userdata = nullptr)
{
    CreateSoundExInfo info = {};
    info.cbsize = sizeof info;
    info.userdata = userdata;
    Sound* sound = nullptr;
    EXPECT_EQ(system->createSound(name, mode | NONBLOCKING, &info, &sound), OK);
    return sound;
}

OpenState StateOf(Sound* sound)
{
    // Starts as an error, so a call that fails without writing is not taken for loading or ready.
    // The call itself must return OK even for a sound whose open failed.
    OpenState state = OPENSTATE_ERROR;
    EXPECT_EQ(sound->getOpenState(&state, nullptr, nullptr), OK);
    return state;
}

class NonBlocking : public testing::Test
{
protected:
    void SetUp() override
    {
        MemoryFiles::Reset();
        MemoryFiles::Files()["tone.flac"] = FlacFile(Ramp(4000, 1, 16), 1, 48000, 16);
        // Two parts of different lengths, 4000 and 50 frames, so a length of 50 proves that
        // subsound 1 is the second part.
        MemoryFiles::Files()["bank.osc"] =
            ContainerFile({{3, 48000, 1, 4000, MemoryFiles::Files()["tone.flac"]},
                           {1, 48000, 1, 50, WavFile(1, 16, 1, 48000, PcmData(Ramp(50, 1, 16), 16))}});
        // Eight bytes in all: the FLAC marker and too little after it to be a stream, so the open
        // has to fail with a bad file rather than a missing one.
        MemoryFiles::Files()["broken.flac"] = Bytes{'f', 'L', 'a', 'C', 0, 0, 0, 1};
    }
    void TearDown() override { MemoryFiles::Reset(); }
};

TEST_F(NonBlocking, TheManualOutputFinishesOpensInTheNextUpdate)
{
    Kit kit;
    ASSERT_EQ(kit.Init(), OK);
    ASSERT_EQ(MemoryFiles::Install(kit.system, 0), OK);
    int marker = 0;
    Sound* tone = OpenLoading(kit.system, "tone.flac", CREATESAMPLE, &marker);
    Sound* bank = OpenLoading(kit.system, "bank.osc", CREATESTREAM);
    Sound* broken = OpenLoading(kit.system, "broken.flac", CREATESAMPLE);
    // Preset to the opposite of what is expected, so a call that leaves them unwritten fails the
    // checks.
    unsigned int percent = 100;
    OpenState state = OPENSTATE_READY;
    ASSERT_EQ(tone->getOpenState(&state, &percent, nullptr), OK);
    EXPECT_EQ(state, OPENSTATE_LOADING);
    EXPECT_EQ(percent, 0u);
    void* user = nullptr;
    ASSERT_EQ(tone->getUserData(&user), OK);
    EXPECT_EQ(user, &marker) << "the record's user data is the sound's at once";
    unsigned int length = 0;
    EXPECT_EQ(tone->getLength(&length, TIMEUNIT_PCM), ERR_NOT_READY);
    int count = 0;
    EXPECT_EQ(bank->getNumSubSounds(&count), ERR_NOT_READY);
    EXPECT_EQ(kit.system->playSound(CHANNEL_FREE, tone, false, nullptr), ERR_NOT_READY);
    EXPECT_EQ(MemoryFiles::Counts().opens, 0) << "nothing is read before the update";
    EXPECT_FALSE(ThreadNamed("OmbraAudioLoad")) << "the manual output has no loader thread";

    ASSERT_EQ(kit.system->update(), OK);
    ASSERT_EQ(tone->getOpenState(&state, &percent, nullptr), OK);
    EXPECT_EQ(state, OPENSTATE_READY);
    EXPECT_EQ(percent, 100u);
    ASSERT_EQ(tone->getLength(&length, TIMEUNIT_PCM), OK);
    EXPECT_EQ(length, 4000u);
    EXPECT_EQ(kit.system->playSound(CHANNEL_FREE, tone, false, nullptr), OK);
    EXPECT_EQ(StateOf(bank), OPENSTATE_READY);
    ASSERT_EQ(bank->getNumSubSounds(&count), OK);
    ASSERT_EQ(count, 2);
    Sound* part = nullptr;
    ASSERT_EQ(bank->getSubSound(1, &part), OK);
    ASSERT_EQ(part->getLength(&length, TIMEUNIT_PCM), OK);
    EXPECT_EQ(length, 50u);
    EXPECT_EQ(kit.system->playSound(CHANNEL_FREE, part, false, nullptr), OK);
    kit.Mix(10);
    EXPECT_EQ(StateOf(broken), OPENSTATE_ERROR);
    // ERR_NOT_READY is over once the open has ended; from then on the sound answers with the
    // open's own error, yet its handle stays valid and still has to be released.
    EXPECT_EQ(broken->getLength(&length, TIMEUNIT_PCM), ERR_FILE_BAD) << "the open's result";
    EXPECT_EQ(broken->release(), OK);
}

TEST_F(NonBlocking, ASoundReleasedWhileItLoadsIsNeverOpened)
{
    Kit kit;
    ASSERT_EQ(kit.Init(), OK);
    ASSERT_EQ(MemoryFiles::Install(kit.system, 0), OK);
    Sound* sound = OpenLoading(kit.system, "tone.flac", CREATESTREAM);
    ASSERT_EQ(sound->release(), OK);
    ASSERT_EQ(kit.system->update(), OK);
    EXPECT_EQ(sound->getOpenState(nullptr, nullptr, nullptr), ERR_INVALID_HANDLE);
    // Compares the two counts instead of demanding zero, so it holds with no open at all as well
    // as with one that was closed again.
    EXPECT_EQ(MemoryFiles::Counts().opens, MemoryFiles::Counts().closes) << "no file left open";
}

struct Hooks
{
    std::atomic<int> loaderStarts{0};
    std::atomic<int> loaderExits{0};
};

void OnStart(const char* name, void* user)
{
    // The no-sound output starts a mixer thread that calls the same hooks, so the name decides
    // what is counted.
    if (std::string(name) == "OmbraAudioLoad")
        ++static_cast<Hooks*>(user)->loaderStarts;
}

void OnExit(const char* name, void* user)
{
    if (std::string(name) == "OmbraAudioLoad")
        ++static_cast<Hooks*>(user)->loaderExits;
}

TEST_F(NonBlocking, TheLoaderThreadOpensWhileTheMixerRunsAndReleasesMeanwhile)
{
    Hooks hooks;
    {
        KitSetup setup;
        setup.output = OUTPUTTYPE_NOSOUND;
        setup.blockLength = 256;
        Kit kit(setup);
        ASSERT_EQ(kit.system->setThreadCallbacks(OnStart, OnExit, &hooks), OK);
        ASSERT_EQ(kit.Init(), OK);
        ASSERT_EQ(MemoryFiles::Install(kit.system, 0), OK);
        std::vector<Sound*> kept;
        for (int i = 0; i < 40; ++i)
        {
            // i = 0 is a FLAC released at once, i = 1 a container and i = 2 a FLAC, both kept. Of
            // the 40 opens 14 are released and 26 kept. The kept ones all use CREATESAMPLE; the
            // compressed mode falls on those released at once.
            Sound* sound = OpenLoading(kit.system, i % 2 ? "bank.osc" : "tone.flac",
                                       i % 3 ? CREATESAMPLE : CREATECOMPRESSEDSAMPLE);
            // Every third goes again at once, whether the loader got to it or not.
            if (i % 3 == 0)
                EXPECT_EQ(sound->release(), OK);
            else
                kept.push_back(sound);
        }
        // One deadline for the thread's start and the kept sounds together, so a stuck loader
        // costs 20 s, not 20 s per sound.
        const Clock::time_point deadline = Clock::now() + kWatchdog;
        // The thread names itself before its start hook runs.
        while (hooks.loaderStarts.load() == 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(ThreadNamed("OmbraAudioLoad"));
        for (Sound* sound : kept)
        {
            while (StateOf(sound) == OPENSTATE_LOADING && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // A failed open also ends the wait above, so the state is checked for ready and not
            // just for having left loading.
            ASSERT_EQ(StateOf(sound), OPENSTATE_READY) << "within the watchdog";
        }
        // kept[1] is the third sound: a FLAC (kept[0] is a container).
        Channel* channel = nullptr;
        EXPECT_EQ(kit.system->playSound(CHANNEL_FREE, kept[1], false, &channel), OK);
        EXPECT_EQ(hooks.loaderStarts.load(), 1);
    }
    // The kit's end has joined the loader, so the count is final. The hooks are declared outside
    // that scope because the exit hook still writes to them while the kit goes.
    EXPECT_EQ(hooks.loaderExits.load(), 1) << "joined by release";
    EXPECT_FALSE(ThreadNamed("OmbraAudioLoad"));
}
}  // namespace audiokit_nonblocking
