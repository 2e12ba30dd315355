// The outputs that pace the mixer: manual (the caller mixes, tests), lockstep
// (System::update mixes up to a time source) and no-sound (the kit's thread
// mixes at the pace of real time and discards).

#include <pthread.h>

#include <chrono>
#include <cmath>

#include "Platform/AudioKit/AudioKitInternal.h"

namespace AudioKit::Internal
{
namespace
{
constexpr const char* kMixerThreadName = "OmbraAudioMixer";
// A no-sound mixer that falls this far behind real time (a stopped process,
// a debugger) starts again from now instead of mixing the gap in a burst.
constexpr double kMaxLagSeconds = 0.5;
// Lockstep: at most this much audio per update, so a time source that jumps
// far ahead cannot hold the caller for long; the clock catches up over the
// next updates.
constexpr double kMaxLockstepSecondsPerUpdate = 10.0;

void MixerThread(SystemImpl* system)
{
    pthread_setname_np(pthread_self(), kMixerThreadName);
    if (system->threadStart)
        system->threadStart(kMixerThreadName, system->threadUser);
    using Clock = std::chrono::steady_clock;
    const double blockSeconds = double(system->bufferLength.load(std::memory_order_relaxed)) /
                                double(system->sampleRate.load(std::memory_order_relaxed));
    Clock::time_point origin = Clock::now();
    std::uint64_t mixed = 0;
    for (;;)
    {
        const Clock::time_point due = origin + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(blockSeconds * double(mixed)));
        {
            std::unique_lock<std::mutex> wait(system->threadLock);
            if (system->threadWake.wait_until(wait, due, [&] { return system->threadStop; }))
                break;
        }
        {
            ApiLock lock(*system);
            MixingScope mixing;
            MixBlock(*system, nullptr);
        }
        ++mixed;
        const double lag = std::chrono::duration<double>(Clock::now() - due).count();
        if (lag > kMaxLagSeconds)
        {
            origin = Clock::now();
            mixed = 0;
        }
    }
    if (system->threadExit)
        system->threadExit(kMixerThreadName, system->threadUser);
}
}  // namespace

Result StartOutput(SystemImpl& system)
{
    if (system.activeOutput != OUTPUTTYPE_NOSOUND)
        return OK;
    {
        std::lock_guard<std::mutex> guard(system.threadLock);
        system.threadStop = false;
    }
    try
    {
        system.thread = KitNew<std::thread>(MixerThread, &system);
    }
    catch (...)
    {
        system.thread = nullptr;
    }
    return system.thread ? OK : ERR_OUTPUT_INIT;
}

void StopOutputThread(SystemImpl& system)
{
    if (!system.thread)
        return;
    {
        std::lock_guard<std::mutex> guard(system.threadLock);
        system.threadStop = true;
    }
    system.threadWake.notify_all();
    system.thread->join();
    KitDelete(system.thread);
    system.thread = nullptr;
}

Result LockstepMix(SystemImpl& system)
{
    const double now = system.lockstepClock(system.lockstepUser);
    const double elapsed = now - system.lockstepOrigin;
    if (!std::isfinite(elapsed) || elapsed < 0.0)
        return OK;
    const std::uint64_t length = system.bufferLength.load(std::memory_order_relaxed);
    const double rate = double(system.sampleRate.load(std::memory_order_relaxed));
    const std::uint64_t target = std::uint64_t(std::llround(elapsed * rate)) + 2 * length;
    const std::uint64_t limit = std::uint64_t(kMaxLockstepSecondsPerUpdate * rate) / length + 1;
    MixingScope mixing;
    for (std::uint64_t blocks = 0; system.clock.load(std::memory_order_relaxed) < target && blocks < limit; ++blocks)
        MixBlock(system, nullptr);
    return OK;
}
}  // namespace AudioKit::Internal

namespace AudioKitTesting
{
using namespace AudioKit;
using namespace AudioKit::Internal;

Result MixBlocks(System* handle, int blocks, float* out)
{
    return Entry(
        "AudioKitTesting::MixBlocks",
        [&] {
            SystemImpl* system = FindSystemOfKind(handle, Kind::System);
            if (!system)
                return ERR_INVALID_HANDLE;
            ApiLock lock(*system);
            if (lock.InMixer())
                return ERR_DSP_RUNNING;
            if (!system->initialised.load(std::memory_order_relaxed))
                return ERR_UNINITIALIZED;
            if (system->activeOutput != OUTPUTTYPE_MANUAL)
                return ERR_BAD_COMMAND;
            if (blocks < 0)
                return ERR_INVALID_PARAM;
            const std::size_t floats =
                std::size_t(system->bufferLength.load(std::memory_order_relaxed)) * std::size_t(system->outputChannels);
            MixingScope mixing;
            for (int i = 0; i < blocks; ++i)
                MixBlock(*system, out ? out + floats * std::size_t(i) : nullptr);
            return OK;
        },
        handle, blocks);
}
}  // namespace AudioKitTesting
