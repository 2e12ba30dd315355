// The no-sound output's mixer thread: its name and hooks, its pace, and
// units, groups and channels going away while it mixes (run under the thread
// sanitizer too). Every wait has a watchdog, so a stuck mixer fails the test
// instead of hanging it.

#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "Platform/AudioKit/Tests/AudioKitTestSupport.h"

namespace audiokit_nosound
{
using namespace audiokit_test;
using Clock = std::chrono::steady_clock;

constexpr auto kWatchdog = std::chrono::seconds(20);

KitSetup NoSound(unsigned int blockLength = 256)
{
    KitSetup setup;
    setup.output = OUTPUTTYPE_NOSOUND;
    setup.blockLength = blockLength;
    return setup;
}

// Waits until the clock reaches `frames`; false when the watchdog fires first.
bool WaitForClock(Kit& kit, std::uint64_t frames)
{
    const Clock::time_point deadline = Clock::now() + kWatchdog;
    while (kit.Clock() < frames)
    {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Linux keeps one directory per thread in /proc/self/task, and the comm file in it holds the
// thread's name. The kernel stores at most 15 characters, which "OmbraAudioMixer" fills exactly; a
// longer name could not be found here in full.
std::vector<std::string> ThreadNames()
{
    std::vector<std::string> names;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return names;
    while (dirent* entry = readdir(tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    closedir(tasks);
    return names;
}

// Written by the mixer thread, read by the test. `startName` and `startThread` are plain fields
// that rely on `started` for their ordering: read them only after `started` has been seen above
// zero.
struct Hooks
{
    std::atomic<int> started{0};
    std::atomic<int> exited{0};
    std::string startName;
    std::thread::id startThread;
};

void OnStart(const char* name, void* user)
{
    Hooks& hooks = *static_cast<Hooks*>(user);
    hooks.startName = name;
    hooks.startThread = std::this_thread::get_id();
    // Must stay last: the atomic increment publishes the two plain fields written above it to the
    // thread that loads the count.
    ++hooks.started;
}

void OnExit(const char*, void* user)
{
    ++static_cast<Hooks*>(user)->exited;
}

std::atomic<std::thread::id> g_ReadThread;

Result NoteReadThread(DSPState*, float*, float*, unsigned int, int, int)
{
    g_ReadThread = std::this_thread::get_id();
    return OK;
}

TEST(NoSoundOutput, ANamedThreadWithHooksMixesAtRealTimePace)
{
    Hooks hooks;
    const Clock::time_point began = Clock::now();
    {
        Kit kit(NoSound());
        ASSERT_EQ(kit.system->setThreadCallbacks(OnStart, OnExit, &hooks), OK);
        ASSERT_EQ(kit.Init(), OK);
        EXPECT_GE(kit.Clock(), 256u);
        DSPDescription description = ReadOnlyDescription("Where", NoteReadThread);
        DSP* unit = nullptr;
        ASSERT_EQ(kit.system->createDSP(&description, &unit), OK);
        ASSERT_EQ(kit.Master()->addDSP(unit, nullptr), OK);
        // 4800 frames: 100 ms of audio.
        ASSERT_TRUE(WaitForClock(kit, 256 + 4800)) << "the mixer thread stopped";
        // Measured from before init, so start-up can only lengthen it. 4800 frames at 48000 Hz
        // take 0.1 s; the bound of 0.08 s leaves a fifth of that as slack.
        const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
        EXPECT_GE(seconds, 0.08) << "no faster than real time";
        const std::vector<std::string> names = ThreadNames();
        EXPECT_NE(std::find(names.begin(), names.end(), "OmbraAudioMixer"), names.end());
        EXPECT_EQ(hooks.started.load(), 1);
        EXPECT_EQ(hooks.startName, "OmbraAudioMixer");
        EXPECT_EQ(g_ReadThread.load(), hooks.startThread) << "read callbacks run on the mixer thread";
        EXPECT_NE(hooks.startThread, std::this_thread::get_id());
        ASSERT_EQ(kit.system->close(), OK);
        EXPECT_EQ(hooks.exited.load(), 1) << "close joins the thread";
        const std::uint64_t closed = kit.Clock();
        // At 48000 Hz 20 ms is 960 frames, nearly four blocks of 256, so a mixer still running
        // would move the clock in that time.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(kit.Clock(), closed) << "nothing mixes once closed";
    }
}

// A unit that counts its blocks and tells whether it ran after its release.
struct Counted
{
    std::atomic<int> blocks{0};
    std::atomic<bool> released{false};
    std::atomic<bool> ranAfterRelease{false};
};

// Runs on the mixer thread. `plugindata` must already hold the Counted that KeepCounted put there.
// The buffers are interleaved, so a block has length times channels samples, and each is halved
// from in to out.
Result CountBlock(DSPState* state, float* in, float* out, unsigned int length, int, int channels)
{
    Counted* counted = static_cast<Counted*>(state->plugindata);
    if (counted->released)
        counted->ranAfterRelease = true;
    ++counted->blocks;
    for (unsigned int i = 0; i < length * unsigned(channels); ++i)
        out[i] = in[i] * 0.5f;
    return OK;
}

// Hands the pointer given as the unit's user data on to `plugindata`, where the read and release
// callbacks find it. It does not look at what is behind the pointer, so the self-release test can
// reuse it with an atomic counter.
Result KeepCounted(DSPState* state)
{
    void* user = nullptr;
    state->instance->getUserData(&user);
    state->plugindata = user;
    return OK;
}

Result MarkReleased(DSPState* state)
{
    static_cast<Counted*>(state->plugindata)->released = true;
    return OK;
}

TEST(NoSoundOutput, ReleasingWhileTheThreadMixesWaitsForTheBlock)
{
    Kit kit(NoSound(64));
    ASSERT_EQ(kit.Init(), OK);
    Sound* sound = kit.FloatSound(std::vector<float>(4096, 0.25f), 1, LOOP_NORMAL);
    const Clock::time_point deadline = Clock::now() + kWatchdog;
    // One deadline covers the 60 rounds: a slow machine ends with fewer rounds instead of failing.
    // Each round keeps its counters on the stack, so the units that use them have to be gone
    // before the round ends.
    for (int round = 0; round < 60 && Clock::now() < deadline; ++round)
    {
        Counted counted;
        DSPDescription description = ReadOnlyDescription("Counted", CountBlock, &counted);
        description.create = KeepCounted;
        description.release = MarkReleased;
        DSP* unit = nullptr;
        ASSERT_EQ(kit.system->createDSP(&description, &unit), OK);
        ChannelGroup* group = nullptr;
        ASSERT_EQ(kit.system->createChannelGroup("passing", &group), OK);
        ASSERT_EQ(group->addDSP(unit, nullptr), OK);
        Channel* channel = kit.Play(sound);
        ASSERT_EQ(channel->setChannelGroup(group), OK);
        Channel* generator = nullptr;
        DSP* played = nullptr;
        Counted generatorCounted;
        DSPDescription generatorDescription = ReadOnlyDescription("Generator", CountBlock, &generatorCounted);
        generatorDescription.create = KeepCounted;
        ASSERT_EQ(kit.system->createDSP(&generatorDescription, &played), OK);
        ASSERT_EQ(kit.system->playDSP(CHANNEL_FREE, played, false, &generator), OK);
        // Let the thread run the unit at least once, then take it all away.
        const std::uint64_t now = kit.Clock();
        // 128 frames are two blocks of 64, so that at least one whole block begins after the units
        // are in place.
        ASSERT_TRUE(WaitForClock(kit, now + 128));
        // Three orders: the unit goes while its group still holds it; the group goes first and
        // leaves the unit to be removed and released; or the channel is stopped before either.
        // Only the last leaves the channel's handle stale for the check below.
        switch (round % 3)
        {
        case 0:
            ASSERT_EQ(unit->release(), OK);
            ASSERT_EQ(group->release(), OK);
            break;
        case 1:
            ASSERT_EQ(group->release(), OK);
            ASSERT_EQ(unit->remove(), OK);
            ASSERT_EQ(unit->release(), OK);
            break;
        default:
            ASSERT_EQ(channel->stop(), OK);
            ASSERT_EQ(unit->release(), OK);
            ASSERT_EQ(group->release(), OK);
            break;
        }
        ASSERT_EQ(played->release(), OK);
        // A channel outlives its released group (it moves to the master).
        EXPECT_EQ(channel->stop(), round % 3 == 2 ? ERR_INVALID_HANDLE : OK);
        EXPECT_EQ(generator->stop(), ERR_INVALID_HANDLE) << "ended with the unit it played";
        const std::uint64_t after = kit.Clock();
        ASSERT_TRUE(WaitForClock(kit, after + 128));
        EXPECT_GT(counted.blocks.load(), 0);
        EXPECT_FALSE(counted.ranAfterRelease.load()) << "round " << round;
        ASSERT_EQ(kit.system->update(), OK);
    }
}

// Tries the release on each block it is run for. Only ERR_DSP_RUNNING is counted, so the test
// fails if the mixer thread gets other answers alone. `plugindata` is the atomic counter, set by
// KeepCounted.
Result ReleaseSelf(DSPState* state, float*, float*, unsigned int, int, int)
{
    std::atomic<int>* refused = static_cast<std::atomic<int>*>(state->plugindata);
    if (state->instance->release() == ERR_DSP_RUNNING)
        ++*refused;
    return OK;
}

TEST(NoSoundOutput, TheMixerThreadMayNotReleaseWhatItRuns)
{
    Kit kit(NoSound(64));
    ASSERT_EQ(kit.Init(), OK);
    std::atomic<int> refused{0};
    DSPDescription description = ReadOnlyDescription("Self", ReleaseSelf, &refused);
    description.create = KeepCounted;
    DSP* unit = nullptr;
    ASSERT_EQ(kit.system->createDSP(&description, &unit), OK);
    ASSERT_EQ(kit.Master()->addDSP(unit, nullptr), OK);
    ASSERT_TRUE(WaitForClock(kit, kit.Clock() + 256));
    EXPECT_GT(refused.load(), 0);
    // Has to come before the end of the test: `refused` is declared after the kit and so destroyed
    // before it, while the callback uses it until the unit is gone.
    ASSERT_EQ(unit->release(), OK) << "from outside the mixer it goes";
}
}  // namespace audiokit_nosound
