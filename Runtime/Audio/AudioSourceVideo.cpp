// The audio source's video outputs: the ring shared by the video thread and
// the mixer, the "Video Audio" DSP that reads it, and the outputs' creation
// and release by the source.

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <new>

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

// Output frames converted per pass: bounds the converter's scratch.
constexpr std::uint32_t kConvertChunk = 64;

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
    if (mixRate != 0 && mixRate != sampleRate)
    {
        // The most source frames one chunk of output frames can take, plus
        // the frame the chunk's end crosses into.
        VideoAudioRateConverter& converter = output->converter;
        converter.mixRate = mixRate;
        converter.scratchFrames = std::uint32_t(kConvertChunk * std::uint64_t(sampleRate) / mixRate + 3);
        converter.scratch = static_cast<float*>(OMBRA_MALLOC_ALIGNED(
            kMemAudio, std::size_t(converter.scratchFrames) * std::size_t(channels) * sizeof(float), 16));
    }
    output->ring.data = static_cast<unsigned char*>(OMBRA_MALLOC_ALIGNED(kMemAudio, capacity, 16));
    output->ring.label = kMemAudio;
    output->ring.ownsMemory = true;
    output->ring.capacity = capacity;
    output->channels = channels;
    output->sampleRate = sampleRate;
    return output;
}

void DestroyVideoAudioOutput(VideoAudioOutput* output)
{
    if (output == nullptr)
        return;
    if (output->ring.ownsMemory)
        OMBRA_FREE(output->ring.label, output->ring.data);
    if (output->converter.scratch != nullptr)
        OMBRA_FREE(kMemAudio, output->converter.scratch);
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

// The whole frames the ring holds now.
std::uint32_t AvailableFrames(const VideoAudioOutput& output)
{
    const VideoAudioRing& ring = output.ring;
    const std::uint32_t available = ring.writeCounter.load(std::memory_order_acquire) -
                                    ring.readCounter.load(std::memory_order_relaxed);
    return available / FrameBytes(output);
}

// Fills `frames` output frames at the mixer's rate; false (nothing consumed)
// when the ring cannot cover them.
bool ConvertChunk(VideoAudioOutput& output, float* out, std::uint32_t frames, int outchannels)
{
    VideoAudioRateConverter& converter = output.converter;
    const int channels = output.channels;
    const double step = double(output.sampleRate) / double(converter.mixRate);
    // The source frames this chunk crosses into, counted the way the loop
    // below moves (the same additions, so the count is exact).
    std::uint32_t needed = converter.primed ? 0u : 2u;
    double phase = converter.phase;
    for (std::uint32_t f = 0; f < frames; ++f)
    {
        phase += step;
        while (phase >= 1.0)
        {
            phase -= 1.0;
            ++needed;
        }
    }
    if (needed > converter.scratchFrames || AvailableFrames(output) < needed)
        return false;
    const std::uint32_t frameBytes = FrameBytes(output);
    ReadRing(output, reinterpret_cast<unsigned char*>(converter.scratch), needed * frameBytes);
    const float* next = converter.scratch;
    if (!converter.primed)
    {
        std::copy_n(next, channels, converter.a);
        std::copy_n(next + channels, channels, converter.b);
        next += 2 * channels;
        converter.primed = true;
    }
    const int copiedChannels = std::min(channels, outchannels);
    for (std::uint32_t f = 0; f < frames; ++f)
    {
        float* frame = out + std::size_t(f) * std::size_t(outchannels);
        const float t = float(converter.phase);
        for (int c = 0; c < copiedChannels; ++c)
            frame[c] = converter.a[c] + (converter.b[c] - converter.a[c]) * t;
        std::fill(frame + copiedChannels, frame + outchannels, 0.0f);
        converter.phase += step;
        while (converter.phase >= 1.0)
        {
            converter.phase -= 1.0;
            std::copy_n(converter.b, channels, converter.a);
            std::copy_n(next, channels, converter.b);
            next += channels;
        }
    }
    return true;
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
    if (output->converter.mixRate != 0 && output->converter.scratch != nullptr && outchannels > 0)
    {
        for (unsigned int done = 0; done < length;)
        {
            const std::uint32_t chunk = std::min<std::uint32_t>(length - done, kConvertChunk);
            float* out = outbuffer + std::size_t(done) * std::size_t(outchannels);
            if (!ConvertChunk(*output, out, chunk, outchannels))
                std::fill_n(out, std::size_t(chunk) * std::size_t(outchannels), 0.0f);
            done += chunk;
        }
        return OK;
    }
    const std::uint32_t wanted = std::uint32_t(wantedFloats * kBytesPerSample);
    unsigned char* out = reinterpret_cast<unsigned char*>(outbuffer);
    const std::uint32_t copied = ReadRing(*output, out, wanted);
    std::memset(out + copied, 0, wanted - copied);
    return OK;
}

// --- the source's outputs --------------------------------------------------------------------------

VideoAudioOutput* AudioSource::CreateVideoOutput(std::int32_t channels, std::uint32_t sampleRate)
{
    AudioManager* manager = GetAudioManagerPtr();
    System* system = manager != nullptr ? manager->GetAudioKitSystem() : nullptr;
    if (system == nullptr)
        return nullptr;
    InitializeGroups();
    int mixRate = 0;
    AUDIOKIT_CHECK(system->getSoftwareFormat(&mixRate, nullptr, nullptr, nullptr, nullptr, nullptr));
    VideoAudioOutput* output = NewVideoAudioOutput(channels, sampleRate, std::uint32_t(std::max(mixRate, 0)));
    if (output == nullptr)
        return nullptr;

    DSPDescription dspDesc{};
    std::snprintf(dspDesc.name, sizeof dspDesc.name, "%s", kVideoAudioDSPName);
    dspDesc.channels = channels;
    dspDesc.read = &VideoAudioReadCallback;
    dspDesc.userdata = output;
    DSP* customdsp = nullptr;
    if (!AUDIOKIT_CHECK(system->createDSP(&dspDesc, &customdsp)) || customdsp == nullptr)
    {
        DestroyVideoAudioOutput(output);
        return nullptr;
    }
    Channel* customchannel = nullptr;
    if (!AUDIOKIT_CHECK(system->playDSP(CHANNEL_FREE, customdsp, true, &customchannel)) || customchannel == nullptr)
    {
        AUDIOKIT_CHECK(customdsp->release());
        DestroyVideoAudioOutput(output);
        return nullptr;
    }
    const Mode mode = kPlayDSPMode;
    AUDIOKIT_CHECK(customchannel->setMode(mode));
    AUDIOKIT_CHECK(customchannel->setFrequency(float(sampleRate)));

    output->dsp = customdsp;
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
