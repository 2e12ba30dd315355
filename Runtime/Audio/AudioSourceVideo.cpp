// The audio source's video outputs: the ring shared by the video thread and
// the mixer, the "Video Audio" DSP that reads it, and the outputs' creation
// and release by the source.

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <new>

#include <samplerate.h>

#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMessages.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/VideoAudioOutput.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

using namespace AudioKit;

namespace
{
constexpr std::uint32_t kBytesPerSample = sizeof(float);
// Two seconds of 32-bit samples.
constexpr std::uint64_t kRingSecondsBytes = 2 * kBytesPerSample;

std::uint32_t FrameBytes(const VideoAudioOutput& output)
{
    return std::uint32_t(output.channels) * kBytesPerSample;
}

// Frames at the mixer's rate made per pass of the converter, and the
// source frames it keeps staged at most: they bound its scratch.
constexpr std::uint32_t kConvertFrames = 256;
constexpr std::uint32_t kStagedFrames = 1024;
// libsamplerate's fastest band-limited converter: a track keeps its pitch
// without the aliasing of interpolation.
constexpr int kConverterType = SRC_SINC_FASTEST;

// `bytes` cut down to whole frames.
std::uint32_t WholeFrames(std::uint32_t bytes, std::uint32_t frameBytes)
{
    return bytes - bytes % frameBytes;
}
}  // namespace

// --- the ring --------------------------------------------------------------------------------------

std::uint32_t VideoAudioRingCapacity(std::int32_t channels, std::uint32_t sampleRate)
{
    if (channels < 1 || channels > kVideoAudioMaxChannels || sampleRate < kVideoAudioMinRate ||
        sampleRate > kVideoAudioMaxRate)
        return 0;
    // In 64 bits: 8 × 192000 × 8 bytes fits, and so does every product below.
    const std::uint64_t n = std::uint64_t(channels) * sampleRate * kRingSecondsBytes;
    return std::uint32_t(std::bit_floor(n - 1));
}

VideoAudioOutput* NewVideoAudioOutput(std::int32_t channels, std::uint32_t sampleRate, std::uint32_t mixRate)
{
    const std::uint32_t capacity = VideoAudioRingCapacity(channels, sampleRate);
    if (capacity == 0 || mixRate > kVideoAudioMaxRate || (mixRate != 0 && mixRate < kVideoAudioMinRate))
        return nullptr;
    void* memory = OMBRA_MALLOC_ALIGNED(kMemVideo, sizeof(VideoAudioOutput), alignof(VideoAudioOutput));
    VideoAudioOutput* output = new (memory) VideoAudioOutput();
    output->ring.data = static_cast<unsigned char*>(OMBRA_MALLOC_ALIGNED(kMemAudio, capacity, 16));
    output->ring.label = kMemAudio;
    output->ring.ownsMemory = true;
    output->ring.capacity = capacity;
    output->channels = channels;
    output->sampleRate = sampleRate;

    // The scratch is made here, on the main thread: the mixer's read
    // allocates nothing.
    VideoAudioConverter& converter = output->converter;
    converter.mixRate = mixRate == 0 ? sampleRate : mixRate;
    const std::size_t frameFloats = std::size_t(channels);
    converter.converted =
        static_cast<float*>(OMBRA_MALLOC_ALIGNED(kMemAudio, kConvertFrames * frameFloats * sizeof(float), 16));
    if (converter.mixRate != sampleRate)
    {
        converter.staged =
            static_cast<float*>(OMBRA_MALLOC_ALIGNED(kMemAudio, kStagedFrames * frameFloats * sizeof(float), 16));
        int error = 0;
        converter.resampler = src_new(kConverterType, channels, &error);
        if (converter.resampler == nullptr)
        {
            ErrorStringFormat("The video audio output cannot convert %u Hz to %u Hz: %s", sampleRate, converter.mixRate,
                              src_strerror(error));
            DestroyVideoAudioOutput(output);
            return nullptr;
        }
    }
    return output;
}

void DestroyVideoAudioOutput(VideoAudioOutput* output)
{
    if (output == nullptr)
        return;
    if (output->ring.ownsMemory)
        OMBRA_FREE(output->ring.label, output->ring.data);
    VideoAudioConverter& converter = output->converter;
    if (converter.resampler != nullptr)
        src_delete(converter.resampler);
    OMBRA_FREE(kMemAudio, converter.staged);
    OMBRA_FREE(kMemAudio, converter.converted);
    output->node.RemoveFromList();
    output->~VideoAudioOutput();
    OMBRA_FREE(kMemVideo, output);
}

std::uint32_t WriteVideoAudio(VideoAudioOutput& output, const float* samples, std::uint32_t floatCount)
{
    if (output.detached.load(std::memory_order_acquire))
        return 0;
    VideoAudioRing& ring = output.ring;
    const std::uint32_t frameBytes = FrameBytes(output);
    const std::uint32_t frames = floatCount / std::uint32_t(output.channels);
    const std::uint32_t write = ring.writeCounter.load(std::memory_order_relaxed);
    const std::uint32_t read = ring.readCounter.load(std::memory_order_acquire);
    const std::uint32_t free = ring.capacity - (write - read);
    const std::uint32_t fitting = std::min(frames, free / frameBytes);
    std::uint32_t bytes = fitting * frameBytes;

    const std::uint32_t position = write & (ring.capacity - 1);
    const std::uint32_t first = std::min(bytes, ring.capacity - position);
    const unsigned char* in = reinterpret_cast<const unsigned char*>(samples);
    std::memcpy(ring.data + position, in, first);
    std::memcpy(ring.data, in + first, bytes - first);
    ring.writeCounter.fetch_add(bytes, std::memory_order_release);

    if (fitting < frames)
        WarningStringFormat(AudioMessages::kVideoAudioOverflow, frames - fitting);
    return fitting;
}

namespace
{
// Copies whole frames from the ring's read position to `out`, at most
// `wanted` bytes in at most two parts around the buffer's end, and consumes
// them; the bytes copied. A frame that the producer split around the
// buffer's end is skipped whole (both its pieces), so the next part starts
// on a frame at the buffer's start and the channels stay in their places.
std::uint32_t ReadRing(VideoAudioOutput& output, unsigned char* out, std::uint32_t wanted)
{
    VideoAudioRing& ring = output.ring;
    const std::uint32_t frameBytes = FrameBytes(output);
    auto readPart = [&](std::uint32_t limit, std::uint32_t copiedBefore) {
        const std::uint32_t read = ring.readCounter.load(std::memory_order_relaxed);
        const std::uint32_t available = ring.writeCounter.load(std::memory_order_acquire) - read;
        const std::uint32_t position = read & (ring.capacity - 1);
        const std::uint32_t toEnd = ring.capacity - position;
        const std::uint32_t part = std::min({toEnd, available, limit});
        const std::uint32_t copied = WholeFrames(part, frameBytes);
        std::memcpy(out + copiedBefore, ring.data + position, copied);
        std::uint32_t advance = copied;
        if (part == toEnd && copied < part && copied < limit && available >= copied + frameBytes)
            advance = copied + frameBytes;
        ring.readCounter.fetch_add(advance, std::memory_order_release);
        return copied;
    };
    std::uint32_t copied = readPart(wanted, 0);
    if (copied < wanted)
        copied += readPart(wanted - copied, copied);
    return copied;
}

// Lays `frames` frames of the track's channels onto `outchannels`: a mono
// track on every channel, otherwise channel for channel (the mixer's extra
// channels silent, the track's extra ones dropped).
void LayChannels(const float* in, int channels, float* out, int outchannels, std::uint32_t frames)
{
    for (std::uint32_t f = 0; f < frames; ++f)
    {
        const float* source = in + std::size_t(f) * std::size_t(channels);
        float* frame = out + std::size_t(f) * std::size_t(outchannels);
        for (int c = 0; c < outchannels; ++c)
            frame[c] = channels == 1 ? source[0] : c < channels ? source[c] : 0.0f;
    }
}

// Frames at the mixer's rate into `converted`, at most `wanted`: straight
// from the ring at the track's own rate, otherwise through the resampler
// from the staged frames, topped up from the ring. 0 once the ring (and
// what the resampler holds) runs dry.
std::uint32_t ConvertPass(VideoAudioOutput& output, std::uint32_t wanted)
{
    VideoAudioConverter& converter = output.converter;
    const std::uint32_t frameBytes = FrameBytes(output);
    if (converter.resampler == nullptr)
        return ReadRing(output, reinterpret_cast<unsigned char*>(converter.converted), wanted * frameBytes) /
               frameBytes;
    const std::size_t channels = std::size_t(output.channels);
    for (;;)
    {
        if (converter.stagedFrames < kStagedFrames)
        {
            unsigned char* free =
                reinterpret_cast<unsigned char*>(converter.staged + converter.stagedFrames * channels);
            converter.stagedFrames +=
                ReadRing(output, free, (kStagedFrames - converter.stagedFrames) * frameBytes) / frameBytes;
        }
        SRC_DATA data = {};
        data.data_in = converter.staged;
        data.input_frames = long(converter.stagedFrames);
        data.data_out = converter.converted;
        data.output_frames = long(wanted);
        data.src_ratio = double(converter.mixRate) / double(output.sampleRate);
        data.end_of_input = 0;
        if (src_process(converter.resampler, &data) != 0)
            return 0;
        const std::uint32_t used = std::uint32_t(data.input_frames_used);
        std::memmove(converter.staged, converter.staged + used * channels,
                     (converter.stagedFrames - used) * channels * sizeof(float));
        converter.stagedFrames -= used;
        // A pass that only fills the resampler's own buffer goes on with
        // the next staged frames.
        if (data.output_frames_gen > 0 || used == 0)
            return std::uint32_t(data.output_frames_gen);
    }
}

// Fills `length` frames of `outchannels` through the converter; zeros where
// the ring runs dry.
void ReadConverted(VideoAudioOutput& output, float* out, std::uint32_t length, int outchannels)
{
    std::uint32_t done = 0;
    while (done < length)
    {
        const std::uint32_t made = ConvertPass(output, std::min(length - done, kConvertFrames));
        if (made == 0)
            break;
        LayChannels(output.converter.converted, output.channels, out + std::size_t(done) * std::size_t(outchannels),
                    outchannels, made);
        done += made;
    }
    std::fill(out + std::size_t(done) * std::size_t(outchannels), out + std::size_t(length) * std::size_t(outchannels),
              0.0f);
}
}  // namespace

Result VideoAudioReadCallback(DSPState* state, float*, float* outbuffer, unsigned int length, int, int outchannels)
{
    const std::size_t wantedFloats = std::size_t(length) * std::size_t(std::max(outchannels, 0));
    VideoAudioOutput* output = nullptr;
    if (!AUDIOKIT_CHECK(state->instance->getUserData((void**)&output)) || output == nullptr)
    {
        std::fill_n(outbuffer, wantedFloats, 0.0f);
        return OK;
    }
    if (output->converter.resampler != nullptr || output->channels != outchannels)
    {
        if (outchannels > 0)
            ReadConverted(*output, outbuffer, length, outchannels);
        return OK;
    }
    const std::uint32_t wanted = std::uint32_t(wantedFloats * kBytesPerSample);
    unsigned char* out = reinterpret_cast<unsigned char*>(outbuffer);
    const std::uint32_t copied = ReadRing(*output, out, wanted);
    std::memset(out + copied, 0, wanted - copied);
    return OK;
}

VideoAudioOutput* NewPlayingVideoAudioOutput(System& system, std::int32_t channels, std::uint32_t sampleRate,
                                             Channel** channel)
{
    int mixRate = 0;
    AUDIOKIT_CHECK(system.getSoftwareFormat(&mixRate, nullptr, nullptr, nullptr, nullptr, nullptr));
    VideoAudioOutput* output = NewVideoAudioOutput(channels, sampleRate, std::uint32_t(std::max(mixRate, 0)));
    if (output == nullptr)
        return nullptr;
    DSPDescription dspDesc{};
    std::snprintf(dspDesc.name, sizeof dspDesc.name, "%s", kVideoAudioDSPName);
    dspDesc.channels = channels;
    dspDesc.read = &VideoAudioReadCallback;
    dspDesc.userdata = output;
    DSP* customdsp = nullptr;
    if (!AUDIOKIT_CHECK(system.createDSP(&dspDesc, &customdsp)) || customdsp == nullptr)
    {
        DestroyVideoAudioOutput(output);
        return nullptr;
    }
    Channel* customchannel = nullptr;
    if (!AUDIOKIT_CHECK(system.playDSP(CHANNEL_FREE, customdsp, true, &customchannel)) || customchannel == nullptr)
    {
        AUDIOKIT_CHECK(customdsp->release());
        DestroyVideoAudioOutput(output);
        return nullptr;
    }
    AUDIOKIT_CHECK(customchannel->setMode(AudioSource::kPlayDSPMode));
    AUDIOKIT_CHECK(customchannel->setFrequency(float(sampleRate)));
    output->dsp = customdsp;
    *channel = customchannel;
    return output;
}

// --- the source's outputs --------------------------------------------------------------------------

VideoAudioOutput* AudioSource::CreateVideoOutput(std::int32_t channels, std::uint32_t sampleRate)
{
    AudioManager* manager = GetAudioManagerPtr();
    System* system = manager != nullptr ? manager->GetAudioKitSystem() : nullptr;
    if (system == nullptr)
        return nullptr;
    InitializeGroups();
    Channel* customchannel = nullptr;
    VideoAudioOutput* output = NewPlayingVideoAudioOutput(*system, channels, sampleRate, &customchannel);
    if (output == nullptr)
        return nullptr;
    output->channel = SoundChannel::Create(SoundHandle(), true);
    SoundChannelInstance* instance = output->channel.GetInstance();
    instance->SetKitChannel(customchannel);
    instance->m_Owner = this;
    // A video plays at once and does not follow the manager's pause.
    instance->m_Paused = false;
    instance->UpdatePauseState();

    m_VideoOutputs.push_back(output->node);
    instance->setChannelGroup(m_dryGroup);
    RebuildFilterChain();
    ApplyParameters();
    UpdateSpatial(output->channel);
    manager->AddActiveSource(*this);
    return output;
}

void AudioSource::ReleaseVideoOutputs()
{
    while (ListNode<VideoAudioOutput>* node = m_VideoOutputs.first())
    {
        VideoAudioOutput* output = node->GetData();
        if (SoundChannelInstance* instance = output->channel.GetInstance())
            instance->Stop();
        if (SoundChannelInstance::SharedData* shared = output->channel.GetSharedData())
            shared->SetTarget(nullptr);
        output->channel.Release();
        if (output->dsp != nullptr)
            AUDIOKIT_CHECK(output->dsp->release());
        output->dsp = nullptr;
        node->RemoveFromList();
        output->detached.store(true, std::memory_order_release);
    }
}
