// The outputs that pace the mixer: manual (the caller mixes, tests),
// lockstep (System::update mixes up to a time source), no-sound (the mixer
// thread at the pace of real time, discarding), SDL (the mixer thread keeps
// a ring of blocks ahead of SDL's callback) and the WAV writers (real time or
// lockstep).
//
// Sections: the WAV file · the SDL device · the mixer thread · opening,
// starting and stopping · lockstep · testing.

#include <SDL.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "Platform/AudioKit/AudioKitInternal.h"
#include "Platform/System/PlatformSystem.h"
#include "Platform/System/SdlLibrary.h"

namespace AudioKit::Internal
{
namespace
{
constexpr const char* kMixerThreadName = "OmbraAudioMixer";
// The SDL output's start-up cushion: blocks of this many seconds mixed ahead
// at start beyond the buffer count. The mixer thread's start (the engine
// attaching it to its runtime, its first blocks while the engine loads) has
// been seen to take up to about 0.2 s on a busy machine, longer than a ring
// of the buffer count lasts (4 blocks of 512 frames: 85 ms at 24000 Hz);
// the device plays the cushion out meanwhile instead of underrunning.
constexpr double kStartCushionSeconds = 0.35;
// A paced mixer that falls this far behind real time (a stopped process, a
// debugger) starts again from now instead of mixing the gap in a burst.
constexpr double kMaxLagSeconds = 0.5;
// Lockstep: at most this much audio per update, so a time source that jumps
// far ahead cannot hold the caller for long; the clock catches up over the
// next updates.
constexpr double kMaxLockstepSecondsPerUpdate = 10.0;
// What a RIFF file's 32-bit sizes can describe: 4 GiB of file, less the
// 44-byte header.
constexpr std::uint64_t kWavHeaderBytes = 44;
constexpr std::uint64_t kMaxWavData = (std::uint64_t(1) << 32) - kWavHeaderBytes;

std::atomic<std::uint64_t> s_WavDataLimit{0};

// 16-bit output samples: the float range ±1 onto ±32768, clipped.
inline std::int16_t ToPcm16(float value)
{
    const float scaled = value * 32768.0f;
    if (!(scaled > -32768.0f))
        return -32768;
    if (scaled >= 32767.0f)
        return 32767;
    return static_cast<std::int16_t>(std::lrintf(scaled));
}

void PutU32(unsigned char* at, std::uint32_t value)
{
    for (int b = 0; b < 4; ++b)
        at[b] = static_cast<unsigned char>(value >> (8 * b));
}

void PutU16(unsigned char* at, std::uint16_t value)
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}
}  // namespace

// --- the WAV file ---

// A RIFF WAVE file of 16-bit PCM or 32-bit float frames with the 44-byte
// header, whose sizes are right after every second of audio and at the end.
class WavWriter
{
public:
    static Result Open(const char* path, bool floats, int channels, int rate, WavWriter** writer)
    {
        std::FILE* file = std::fopen(path, "wb");
        if (!file)
            return ERR_OUTPUT_INIT;
        WavWriter* made = KitNew<WavWriter>(file, path, floats, channels, rate);
        if (!made || !made->m_Bytes || !made->WriteHeader())
        {
            if (made)
                KitDelete(made);
            else
                std::fclose(file);
            return made ? ERR_OUTPUT_INIT : ERR_MEMORY;
        }
        *writer = made;
        return OK;
    }

    WavWriter(std::FILE* file, const char* path, bool floats, int channels, int rate)
        : m_File(file), m_Float(floats), m_Channels(channels), m_Rate(rate),
          m_FrameBytes(std::uint32_t(channels) * (floats ? 4u : 2u))
    {
        std::snprintf(m_Path, sizeof m_Path, "%s", path);
        const std::uint64_t limit = s_WavDataLimit.load(std::memory_order_relaxed);
        m_Limit = (limit && limit < kMaxWavData ? limit : kMaxWavData) / m_FrameBytes * m_FrameBytes;
        m_Bytes = static_cast<unsigned char*>(KitAlloc(kChunkFrames * m_FrameBytes, MEMORY_DSP_BUFFER));
    }

    ~WavWriter()
    {
        if (m_File)
        {
            WriteSizes();
            std::fclose(m_File);
        }
        KitFree(m_Bytes, MEMORY_DSP_BUFFER);
    }

    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // One line on the standard output as the file closes: the DSP clock it
    // closed at and the frames it holds, which are the same for a file that
    // kept every block.
    void LogClose(std::uint64_t clock) const
    {
        std::fprintf(stdout, "Audio kit: the WAV output \"%s\" closed at DSP clock %llu with %llu frames.\n", m_Path,
                     static_cast<unsigned long long>(clock),
                     static_cast<unsigned long long>(m_DataBytes / m_FrameBytes));
        std::fflush(stdout);
    }

    // The frames written (fewer than given once the file is full).
    std::uint32_t Write(const float* frames, std::uint32_t count)
    {
        if (m_Stopped)
            return 0;
        const std::uint64_t room = (m_Limit - m_DataBytes) / m_FrameBytes;
        const bool full = count >= room;
        const std::uint32_t writing = std::uint32_t(std::min<std::uint64_t>(count, room));
        const std::size_t width = std::size_t(m_Channels);
        std::uint32_t done = 0;
        while (done < writing)
        {
            const std::uint32_t run = std::min(writing - done, kChunkFrames);
            const float* in = frames + std::size_t(done) * width;
            const std::size_t samples = std::size_t(run) * width;
            if (m_Float)
                std::memcpy(m_Bytes, in, samples * 4);
            else
                for (std::size_t i = 0; i < samples; ++i)
                    PutU16(m_Bytes + 2 * i, static_cast<std::uint16_t>(ToPcm16(in[i])));
            if (std::fwrite(m_Bytes, m_FrameBytes, run, m_File) != run)
            {
                Stop("could not be written");
                return done;
            }
            done += run;
            m_DataBytes += std::uint64_t(run) * m_FrameBytes;
        }
        if (m_DataBytes - m_SizesAt >= std::uint64_t(m_Rate) * m_FrameBytes)
            WriteSizes();
        if (full)
            Stop("reached the 4 GiB limit of the WAV format");
        return done;
    }

private:
    static constexpr std::uint32_t kChunkFrames = 1024;

    bool WriteHeader()
    {
        unsigned char header[kWavHeaderBytes] = {};
        std::memcpy(header, "RIFF", 4);
        std::memcpy(header + 8, "WAVEfmt ", 8);
        PutU32(header + 16, 16);
        PutU16(header + 20, m_Float ? 3 : 1);
        PutU16(header + 22, std::uint16_t(m_Channels));
        PutU32(header + 24, std::uint32_t(m_Rate));
        PutU32(header + 28, std::uint32_t(m_Rate) * m_FrameBytes);
        PutU16(header + 32, std::uint16_t(m_FrameBytes));
        PutU16(header + 34, m_Float ? 32 : 16);
        std::memcpy(header + 36, "data", 4);
        PutU32(header + 4, std::uint32_t(kWavHeaderBytes - 8));
        return std::fwrite(header, 1, sizeof header, m_File) == sizeof header && std::fflush(m_File) == 0;
    }

    // The RIFF and data sizes for what is written so far.
    void WriteSizes()
    {
        unsigned char size[4];
        std::fflush(m_File);
        PutU32(size, std::uint32_t(kWavHeaderBytes - 8 + m_DataBytes));
        std::fseek(m_File, 4, SEEK_SET);
        std::fwrite(size, 1, 4, m_File);
        PutU32(size, std::uint32_t(m_DataBytes));
        std::fseek(m_File, 40, SEEK_SET);
        std::fwrite(size, 1, 4, m_File);
        std::fseek(m_File, 0, SEEK_END);
        std::fflush(m_File);
        m_SizesAt = m_DataBytes;
    }

    // The file stays valid with what it has; the mixer goes on without it.
    void Stop(const char* why)
    {
        m_Stopped = true;
        WriteSizes();
        std::fprintf(stderr, "Audio kit: the WAV output \"%s\" %s; nothing more is written to it.\n", m_Path, why);
    }

    std::FILE* m_File;
    bool m_Float;
    int m_Channels;
    int m_Rate;
    std::uint32_t m_FrameBytes;
    char m_Path[512] = {};
    std::uint64_t m_Limit = 0;
    std::uint64_t m_DataBytes = 0;
    std::uint64_t m_SizesAt = 0;
    bool m_Stopped = false;
    unsigned char* m_Bytes = nullptr;
};

namespace
{
// --- the SDL device ---

// SDL's callback, on SDL's audio thread: the ring's blocks in order, zeros
// (one underrun) when the mixer has not kept up.
void SdlCallback(void* user, Uint8* stream, int len)
{
    SystemImpl& system = *static_cast<SystemImpl*>(user);
    const std::uint32_t channels = std::uint32_t(system.outputChannels);
    const std::uint32_t sampleBytes = system.sdlFloat ? 4 : 2;
    const std::uint32_t frameBytes = channels * sampleBytes;
    std::uint32_t frames = std::uint32_t(len) / frameBytes;
    std::memset(stream + std::size_t(frames) * frameBytes, 0, std::size_t(len) - std::size_t(frames) * frameBytes);
    unsigned char* out = stream;
    while (frames > 0)
    {
        const std::uint64_t read = system.ringRead.load(std::memory_order_relaxed);
        if (read == system.ringWritten.load(std::memory_order_acquire))
        {
            std::memset(out, 0, std::size_t(frames) * frameBytes);
            if (!system.draining.load(std::memory_order_acquire))
                system.underruns.fetch_add(1, std::memory_order_relaxed);
            break;
        }
        const float* block = system.ring + std::size_t(read % system.ringBlocks) * system.blockFloats;
        const std::uint32_t available = (system.blockFloats - system.ringOffset) / channels;
        const std::uint32_t count = std::min(frames, available);
        const float* in = block + system.ringOffset;
        const std::size_t samples = std::size_t(count) * channels;
        if (system.sdlFloat)
            std::memcpy(out, in, samples * 4);
        else
            for (std::size_t i = 0; i < samples; ++i)
            {
                const std::int16_t value = ToPcm16(in[i]);
                std::memcpy(out + 2 * i, &value, 2);
            }
        out += std::size_t(count) * frameBytes;
        frames -= count;
        system.ringOffset += count * channels;
        system.framesDelivered.fetch_add(count, std::memory_order_relaxed);
        if (system.ringOffset == system.blockFloats)
        {
            system.ringOffset = 0;
            system.ringRead.store(read + 1, std::memory_order_release);
            system.ringSpace->Signal();
        }
    }
}

Result OpenSdlDevice(SystemImpl& system)
{
    if (!StartSdlAudio(system))
        return ERR_OUTPUT_INIT;
    EnsureDevices(system);
    const int driver = system.driver.load(std::memory_order_relaxed);
    if (driver < 0 || std::uint32_t(driver) >= system.devices.Size())
        return ERR_OUTPUT_INIT;
    const unsigned int length = system.bufferLength.load(std::memory_order_relaxed);
    const bool floats = system.format.load(std::memory_order_relaxed) == SOUND_FORMAT_PCMFLOAT;
    SDL_AudioSpec wanted = {};
    wanted.freq = system.sampleRate.load(std::memory_order_relaxed);
    wanted.format = floats ? AUDIO_F32SYS : AUDIO_S16SYS;
    wanted.channels = Uint8(system.outputChannels);
    wanted.samples = Uint16(length);
    wanted.callback = SdlCallback;
    wanted.userdata = &system;
    system.ringAhead = std::uint32_t(std::max(system.bufferCount.load(std::memory_order_relaxed), 2));
    const double blockSeconds = double(length) / double(std::max(wanted.freq, 1));
    system.ringBlocks = system.ringAhead + std::uint32_t(std::ceil(kStartCushionSeconds / blockSeconds));
    system.blockFloats = length * std::uint32_t(system.outputChannels);
    system.ring = static_cast<float*>(
        KitAlloc(sizeof(float) * std::size_t(system.ringBlocks) * system.blockFloats, MEMORY_DSP_BUFFER));
    system.ringSpace = KitNew<Semaphore>();
    if (!system.ring || !system.ringSpace)
        return ERR_MEMORY;
    system.ringWritten.store(0, std::memory_order_relaxed);
    system.ringRead.store(0, std::memory_order_relaxed);
    system.ringOffset = 0;
    system.sdlFloat = floats;
    // SDL converts, when the device wants another format, rate or block.
    SDL_AudioSpec obtained = {};
    system.sdlDevice =
        system.sdl->SDL_OpenAudioDevice(system.devices[std::uint32_t(driver)].name, 0, &wanted, &obtained, 0);
    if (system.sdlDevice == 0)
        return ERR_OUTPUT_INIT;
    // What the device is handed, so that a capture of it (SDL's disk driver)
    // can be read back.
    std::fprintf(stdout, "Audio kit: the SDL output opened at %d Hz, %d channels, %s samples, %u-frame blocks.\n",
                 wanted.freq, int(wanted.channels), floats ? "32-bit float" : "16-bit", length);
    std::fflush(stdout);
    return OK;
}

// --- the mixer thread ---

bool StopAsked(SystemImpl& system)
{
    std::lock_guard<std::mutex> guard(system.threadLock);
    return system.threadStop;
}

// SDL: a block whenever the ring has room; otherwise wait for the callback
// to empty one.
void FillRing(SystemImpl& system)
{
    while (!StopAsked(system))
    {
        const std::uint64_t written = system.ringWritten.load(std::memory_order_relaxed);
        if (written - system.ringRead.load(std::memory_order_acquire) < system.ringAhead)
        {
            ApiLock lock(system);
            MixingScope mixing;
            MixToOutput(system);
        }
        else
        {
            system.ringSpace->WaitForSignal();
        }
    }
}

// No sound and the real-time WAV writer: a block when real time says so.
void Pace(SystemImpl& system)
{
    using Clock = std::chrono::steady_clock;
    const double blockSeconds = double(system.bufferLength.load(std::memory_order_relaxed)) /
                                double(system.sampleRate.load(std::memory_order_relaxed));
    Clock::time_point origin = Clock::now();
    std::uint64_t mixed = 0;
    for (;;)
    {
        const Clock::time_point due = origin + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(blockSeconds * double(mixed)));
        {
            std::unique_lock<std::mutex> wait(system.threadLock);
            if (system.threadWake.wait_until(wait, due, [&] { return system.threadStop; }))
                break;
        }
        {
            ApiLock lock(system);
            MixingScope mixing;
            MixToOutput(system);
        }
        ++mixed;
        const double lag = std::chrono::duration<double>(Clock::now() - due).count();
        if (lag > kMaxLagSeconds)
        {
            origin = Clock::now();
            mixed = 0;
        }
    }
}

void MixerThread(SystemImpl* system)
{
    pthread_setname_np(pthread_self(), kMixerThreadName);
    if (system->threadStart)
        system->threadStart(kMixerThreadName, system->threadUser);
    if (system->activeOutput == OUTPUTTYPE_SDL)
        FillRing(*system);
    else
        Pace(*system);
    if (system->threadExit)
        system->threadExit(kMixerThreadName, system->threadUser);
}
}  // namespace

// --- opening, starting and stopping ---

bool IsDeviceOutput(OutputType output)
{
    return output == OUTPUTTYPE_SDL || output == OUTPUTTYPE_AUTODETECT;
}

bool IsDeterministicOutput(OutputType output)
{
    return output == OUTPUTTYPE_MANUAL || output == OUTPUTTYPE_LOCKSTEP || output == OUTPUTTYPE_WAVWRITER_LOCKSTEP;
}

Result OpenOutput(SystemImpl& system)
{
    system.framesDelivered.store(0, std::memory_order_relaxed);
    system.underruns.store(0, std::memory_order_relaxed);
    switch (system.activeOutput)
    {
    case OUTPUTTYPE_SDL: return OpenSdlDevice(system);
    case OUTPUTTYPE_WAVWRITER:
    case OUTPUTTYPE_WAVWRITER_LOCKSTEP: {
        if (!system.wavPath)
            return ERR_OUTPUT_INIT;
        const unsigned int length = system.bufferLength.load(std::memory_order_relaxed);
        system.outputBlock = static_cast<float*>(
            KitAlloc(sizeof(float) * std::size_t(length) * std::size_t(system.outputChannels), MEMORY_DSP_BUFFER));
        if (!system.outputBlock)
            return ERR_MEMORY;
        return WavWriter::Open(system.wavPath, system.format.load(std::memory_order_relaxed) == SOUND_FORMAT_PCMFLOAT,
                               system.outputChannels, system.sampleRate.load(std::memory_order_relaxed), &system.wav);
    }
    default: return OK;
    }
}

void MixToOutput(SystemImpl& system)
{
    switch (system.activeOutput)
    {
    case OUTPUTTYPE_SDL: {
        const std::uint64_t written = system.ringWritten.load(std::memory_order_relaxed);
        MixBlock(system, system.ring + std::size_t(written % system.ringBlocks) * system.blockFloats);
        system.ringWritten.store(written + 1, std::memory_order_release);
        break;
    }
    case OUTPUTTYPE_WAVWRITER:
    case OUTPUTTYPE_WAVWRITER_LOCKSTEP:
        MixBlock(system, system.outputBlock);
        if (system.wav)
            system.framesDelivered.fetch_add(
                system.wav->Write(system.outputBlock, system.bufferLength.load(std::memory_order_relaxed)),
                std::memory_order_relaxed);
        break;
    default: MixBlock(system, nullptr); break;
    }
}

Result StartOutput(SystemImpl& system)
{
    const OutputType output = system.activeOutput;
    if (output != OUTPUTTYPE_NOSOUND && output != OUTPUTTYPE_SDL && output != OUTPUTTYPE_WAVWRITER)
        return OK;
    if (output == OUTPUTTYPE_SDL)
    {
        // The ring full before the device asks for its first block: the
        // buffer count of blocks and the start-up cushion, which the device
        // plays out while the mixer thread starts.
        MixingScope mixing;
        while (system.ringWritten.load(std::memory_order_relaxed) < system.ringBlocks)
            MixToOutput(system);
    }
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
    if (!system.thread)
        return ERR_OUTPUT_INIT;
    if (output == OUTPUTTYPE_SDL)
        system.sdl->SDL_PauseAudioDevice(system.sdlDevice, 0);
    return OK;
}

void StopMixerThread(SystemImpl& system)
{
    if (!system.thread)
        return;
    {
        std::lock_guard<std::mutex> guard(system.threadLock);
        system.threadStop = true;
    }
    system.threadWake.notify_all();
    if (system.ringSpace)
        system.ringSpace->Signal();
    system.thread->join();
    KitDelete(system.thread);
    system.thread = nullptr;
}

// The blocks mixed into the ring are part of the output: the device is given
// the time to take them before it closes (at most twice the ring's length,
// in case the device has stopped pulling).
void DrainRing(SystemImpl& system)
{
    using Clock = std::chrono::steady_clock;
    const double ringSeconds = double(system.ringBlocks) * double(system.bufferLength.load(std::memory_order_relaxed)) /
                               double(std::max(system.sampleRate.load(std::memory_order_relaxed), 1));
    const Clock::time_point limit =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(2.0 * ringSeconds));
    while (system.ringRead.load(std::memory_order_acquire) != system.ringWritten.load(std::memory_order_acquire) &&
           Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void StopOutput(SystemImpl& system)
{
    // The device last: the mixer stops adding blocks, the device plays out
    // the ring, and once SDL has closed it, its callback no longer reads the
    // ring.
    if (system.sdlDevice)
    {
        system.draining.store(true, std::memory_order_release);
        StopMixerThread(system);
        DrainRing(system);
        system.sdl->SDL_CloseAudioDevice(system.sdlDevice);
        system.draining.store(false, std::memory_order_release);
        system.sdlDevice = 0;
        // A real-time output is judged by whether the mixer kept up.
        std::fprintf(stdout,
                     "Audio kit: the SDL output closed at DSP clock %llu: %llu frames handed to the device, %llu "
                     "underruns.\n",
                     static_cast<unsigned long long>(system.clock.load(std::memory_order_acquire)),
                     static_cast<unsigned long long>(system.framesDelivered.load(std::memory_order_relaxed)),
                     static_cast<unsigned long long>(system.underruns.load(std::memory_order_relaxed)));
        std::fflush(stdout);
    }
    StopMixerThread(system);
}

void CloseOutput(SystemImpl& system)
{
    // A device that opened but never started (its start failed).
    if (system.sdlDevice)
    {
        system.sdl->SDL_CloseAudioDevice(system.sdlDevice);
        system.sdlDevice = 0;
    }
    if (system.wav)
        system.wav->LogClose(system.clock.load(std::memory_order_acquire));
    KitDelete(system.wav);
    system.wav = nullptr;
    KitFree(system.outputBlock, MEMORY_DSP_BUFFER);
    system.outputBlock = nullptr;
    KitFree(system.ring, MEMORY_DSP_BUFFER);
    system.ring = nullptr;
    KitDelete(system.ringSpace);
    system.ringSpace = nullptr;
    system.ringBlocks = 0;
    system.ringAhead = 0;
}

Result ReopenOutput(SystemImpl& system, int driver)
{
    StopOutput(system);
    ApiLock lock(system);
    CloseOutput(system);
    const int previous = system.driver.load(std::memory_order_relaxed);
    system.driver.store(driver, std::memory_order_relaxed);
    Result result = OpenOutput(system);
    if (result == OK)
        result = StartOutput(system);
    if (result == OK)
        return OK;
    // Back to the device that played: the system keeps an output.
    CloseOutput(system);
    system.driver.store(previous, std::memory_order_relaxed);
    if (OpenOutput(system) != OK || StartOutput(system) != OK)
        CloseOutput(system);
    return ERR_OUTPUT_INIT;
}

// --- lockstep ---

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
        MixToOutput(system);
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

Result GetOutputStats(System* handle, OutputStats* stats)
{
    SystemImpl* system = FindSystemOfKind(handle, Kind::System);
    if (!system)
        return ERR_INVALID_HANDLE;
    if (!stats)
        return ERR_INVALID_PARAM;
    stats->framesDelivered = system->framesDelivered.load(std::memory_order_relaxed);
    stats->underruns = system->underruns.load(std::memory_order_relaxed);
    return OK;
}

void SetWavDataLimit(std::uint64_t bytes)
{
    s_WavDataLimit.store(bytes, std::memory_order_relaxed);
}
}  // namespace AudioKitTesting
