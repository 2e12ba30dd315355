// The mixer: one block of the whole system.
//
// Sections: pan law · reading sample data · moving through a sound ·
// rendering one channel · choosing the audible channels · the DSP network ·
// the block.
//
// Order of a block (the order is what makes the output bit-identical for the
// same calls): the groups' volumes down the tree; every group's base buffer
// cleared; the audible channels chosen; every playing channel, in start
// order, rendered into its group's base buffer (virtual ones only keep time);
// then the network pulled from the output unit, each unit summing its inputs
// in connection order before its read callback; the output unit's buffer is
// the block; the clock moves on by the block length.

#include <algorithm>
#include <cmath>
#include <cstring>

#include <samplerate.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Platform/AudioKit/AudioKitInternal.h"
#include "Platform/AudioKit/SoundFiles.h"

namespace AudioKit::Internal
{
namespace
{
constexpr double kQuarterPi = 0.78539816339744830962;
constexpr float kCentre = 0.70710678118654752440f;
constexpr double kSqrt2 = 1.41421356237309504880;

// --- pan law ---

// Gains of each source channel in the output: [source channel][left, right].
struct Gains
{
    float g[kMaxChannelCount][2];
};
}  // namespace

void PanGains(float pan, float& left, float& right)
{
    if (pan <= -1.0f)
        left = 1.0f, right = 0.0f;
    else if (pan >= 1.0f)
        left = 0.0f, right = 1.0f;
    else if (pan == 0.0f)
        left = right = kCentre;
    else
    {
        const double angle = (double(pan) + 1.0) * kQuarterPi;
        left = float(std::cos(angle));
        right = float(std::sin(angle));
    }
}

void BalanceGains(float pan, float& left, float& right)
{
    if (pan <= -1.0f)
        left = 1.0f, right = 0.0f;
    else if (pan >= 1.0f)
        left = 0.0f, right = 1.0f;
    else if (pan == 0.0f)
        left = right = 1.0f;
    else
    {
        const double angle = (double(pan) + 1.0) * kQuarterPi;
        left = float(std::min(1.0, kSqrt2 * std::cos(angle)));
        right = float(std::min(1.0, kSqrt2 * std::sin(angle)));
    }
}

namespace
{
// Where a 3-D channel lies from listener 0: -1 left, 1 right, 0 ahead,
// behind, or at the listener.
float DirectionPan(const Listener& listener, const Vector& position)
{
    const double rx = double(position.x) - listener.pos.x;
    const double ry = double(position.y) - listener.pos.y;
    const double rz = double(position.z) - listener.pos.z;
    const double distance = std::sqrt(rx * rx + ry * ry + rz * rz);
    const Vector& u = listener.up;
    const Vector& f = listener.forward;
    const double sx = double(u.y) * f.z - double(u.z) * f.y;
    const double sy = double(u.z) * f.x - double(u.x) * f.z;
    const double sz = double(u.x) * f.y - double(u.y) * f.x;
    const double side = std::sqrt(sx * sx + sy * sy + sz * sz);
    if (distance < 1e-6 || side < 1e-6)
        return 0.0f;
    const double pan = (rx * sx + ry * sy + rz * sz) / (distance * side);
    return float(std::clamp(pan, -1.0, 1.0));
}

float Blend(float flat, float spatial, float level)
{
    if (level <= 0.0f)
        return flat;
    if (level >= 1.0f)
        return spatial;
    return (1.0f - level) * flat + level * spatial;
}

void ChannelGains(const SystemImpl& system, const ChannelImpl& channel, int sourceChannels, int outputChannels,
                  Gains& gains)
{
    float volume = channel.mute ? 0.0f : channel.volume * (channel.group ? channel.group->mixVolume : 1.0f);
    const bool spatial = channel.mode & MODE_3D;
    const float level = spatial ? channel.panLevel : 0.0f;
    if (spatial)
        volume = volume * Blend(1.0f, channel.attenuation, level);
    std::memset(&gains, 0, sizeof gains);
    if (outputChannels == 1)
    {
        const float each = sourceChannels == 1 ? volume : volume / float(sourceChannels);
        for (int c = 0; c < sourceChannels; ++c)
            gains.g[c][0] = each;
        return;
    }
    const bool mono = sourceChannels == 1;
    float left = mono ? channel.panLeft : channel.balanceLeft;
    float right = mono ? channel.panRight : channel.balanceRight;
    if (spatial && level > 0.0f)
    {
        float left3 = 0.0f;
        float right3 = 0.0f;
        (mono ? PanGains : BalanceGains)(DirectionPan(system.listener, channel.pos), left3, right3);
        left = Blend(left, left3, level);
        right = Blend(right, right3, level);
    }
    if (sourceChannels == 1)
    {
        gains.g[0][0] = volume * left;
        gains.g[0][1] = volume * right;
        return;
    }
    // Two or more channels: in pairs, even ones left, odd ones right.
    for (int c = 0; c < sourceChannels; ++c)
        gains.g[c][c & 1] = volume * (c & 1 ? right : left);
}

// --- reading sample data ---

// count frames from `first` on, as interleaved floats: from the sample data,
// or through the channel's decoder (which seeks when it is elsewhere). Frames
// a decoder cannot give (bad data, a file cut short) are silence.
void ReadFrames(const SoundImpl& sound, Decoder* decoder, std::uint64_t first, std::uint32_t count, float* out)
{
    const std::size_t samples = std::size_t(count) * std::size_t(sound.channels);
    if (sound.storage == SoundStorage::Sample)
    {
        const unsigned char* in = sound.data + first * std::uint64_t(sound.channels * sound.bytesPerSample);
        ConvertToFloat(in, sound.format, samples, out);
        return;
    }
    const std::uint32_t got = decoder ? decoder->ReadFloatAt(first, out, count) : 0;
    const std::size_t filled = std::size_t(got) * std::size_t(sound.channels);
    std::memset(out + filled, 0, sizeof(float) * (samples - filled));
}

// Mono and stereo sources into a stereo block: the kernels most channels go
// through, four samples at a time with SSE2 (every x86-64 has it) and the
// rest one by one. Both ways multiply then add, so they give the same floats.
// Integer samples come in unscaled and the gains carry the scale (a power of
// two, so the products are the same as scaling first).
#if defined(__SSE2__)
inline __m128 Load4(const float* in)
{
    return _mm_loadu_ps(in);
}

inline __m128 Load4(const std::int16_t* in)
{
    const __m128i packed = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
    return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(packed, packed), 16));
}
#endif

template <class T>
void MixMonoToStereo(float* __restrict out, const T* __restrict in, std::uint32_t frames, float left, float right)
{
    const T* const end = in + frames;
#if defined(__SSE2__)
    const __m128 gains = _mm_setr_ps(left, right, left, right);
    for (; end - in >= 8; in += 8, out += 16)
    {
        const __m128 low = Load4(in);
        const __m128 high = Load4(in + 4);
        const __m128 a = _mm_add_ps(_mm_loadu_ps(out), _mm_mul_ps(_mm_unpacklo_ps(low, low), gains));
        const __m128 b = _mm_add_ps(_mm_loadu_ps(out + 4), _mm_mul_ps(_mm_unpackhi_ps(low, low), gains));
        const __m128 c = _mm_add_ps(_mm_loadu_ps(out + 8), _mm_mul_ps(_mm_unpacklo_ps(high, high), gains));
        const __m128 d = _mm_add_ps(_mm_loadu_ps(out + 12), _mm_mul_ps(_mm_unpackhi_ps(high, high), gains));
        _mm_storeu_ps(out, a);
        _mm_storeu_ps(out + 4, b);
        _mm_storeu_ps(out + 8, c);
        _mm_storeu_ps(out + 12, d);
    }
#endif
    for (; in < end; ++in, out += 2)
    {
        const float sample = float(*in);
        out[0] += sample * left;
        out[1] += sample * right;
    }
}

template <class T>
void MixStereoToStereo(float* __restrict out, const T* __restrict in, std::uint32_t frames, float left, float right)
{
    std::uint32_t i = 0;
#if defined(__SSE2__)
    const __m128 gains = _mm_setr_ps(left, right, left, right);
    for (; i + 2 <= frames; i += 2)
    {
        float* target = out + 2 * i;
        _mm_storeu_ps(target, _mm_add_ps(_mm_loadu_ps(target), _mm_mul_ps(Load4(in + 2 * i), gains)));
    }
#endif
    for (; i < frames; ++i)
    {
        out[2 * i] += float(in[2 * i]) * left;
        out[2 * i + 1] += float(in[2 * i + 1]) * right;
    }
}

// Adds frames of `source` (sourceChannels wide) into `out` with the gains.
void MixInto(float* __restrict out, int outputChannels, const float* __restrict source, int sourceChannels,
             std::uint32_t frames, const Gains& gains)
{
    if (outputChannels == 2 && sourceChannels == 1)
        return MixMonoToStereo(out, source, frames, gains.g[0][0], gains.g[0][1]);
    if (outputChannels == 2 && sourceChannels == 2)
        return MixStereoToStereo(out, source, frames, gains.g[0][0], gains.g[1][1]);
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        const float* frame = source + i * std::uint32_t(sourceChannels);
        float* target = out + i * std::uint32_t(outputChannels);
        for (int k = 0; k < outputChannels; ++k)
            for (int c = 0; c < sourceChannels; ++c)
                if (gains.g[c][k] != 0.0f)
                    target[k] += frame[c] * gains.g[c][k];
    }
}

// count frames of the sound from `first` on, mixed straight from its data
// where a kernel fits, else converted to floats first.
void MixFrames(const SoundImpl& sound, Decoder* decoder, std::uint64_t first, std::uint32_t count, float* out,
               int outputChannels, const Gains& gains, float* scratch)
{
    const std::size_t offset = first * std::uint64_t(sound.channels * sound.bytesPerSample);
    if (sound.storage == SoundStorage::Sample && outputChannels == 2 && sound.channels <= 2)
    {
        const float l = gains.g[0][0];
        const float r = sound.channels == 1 ? gains.g[0][1] : gains.g[1][1];
        if (sound.format == SOUND_FORMAT_PCM16)
        {
            const auto* in = reinterpret_cast<const std::int16_t*>(sound.data + offset);
            constexpr float kScale = 1.0f / 32768.0f;
            if (sound.channels == 1)
                return MixMonoToStereo(out, in, count, l * kScale, r * kScale);
            return MixStereoToStereo(out, in, count, l * kScale, r * kScale);
        }
        if (sound.format == SOUND_FORMAT_PCMFLOAT)
        {
            const auto* in = reinterpret_cast<const float*>(sound.data + offset);
            if (sound.channels == 1)
                return MixMonoToStereo(out, in, count, l, r);
            return MixStereoToStereo(out, in, count, l, r);
        }
    }
    ReadFrames(sound, decoder, first, count, scratch);
    MixInto(out, outputChannels, scratch, sound.channels, count, gains);
}

// --- moving through a sound ---

bool Loops(const ChannelImpl& channel)
{
    return channel.mode & LOOP_NORMAL;
}

std::uint64_t LoopLength(const SoundImpl& sound)
{
    return std::uint64_t(sound.loopEnd) + 1 - sound.loopStart;
}

// Frames that can be read from the position on before the way through the
// sound jumps (loop) or ends.
std::uint64_t RunLength(const ChannelImpl& channel, const SoundImpl& sound, bool forward)
{
    const bool loop = Loops(channel);
    if (forward)
    {
        const std::uint64_t end = loop && channel.position <= sound.loopEnd ? sound.loopEnd + 1u : sound.frames;
        return channel.position < end ? end - channel.position : 0;
    }
    const std::uint64_t start = loop && channel.position >= sound.loopStart ? sound.loopStart : 0;
    return channel.position >= start ? channel.position - start + 1 : 0;
}

// Moves the position n frames along the way through the sound; true when a
// sound without loop runs out.
bool Advance(ChannelImpl& channel, const SoundImpl& sound, std::uint64_t n, bool forward)
{
    while (n > 0)
    {
        if (channel.exhausted)
            return true;
        const std::uint64_t run = RunLength(channel, sound, forward);
        if (n < run)
        {
            channel.position = forward ? channel.position + n : channel.position - n;
            return false;
        }
        n -= run;
        if (!Loops(channel))
        {
            channel.position = forward ? sound.frames : 0;
            channel.exhausted = true;
            return true;
        }
        channel.position = forward ? sound.loopStart : sound.loopEnd;
        n %= LoopLength(sound);
    }
    return channel.exhausted;
}

// Copies up to `wanted` frames along the way through the sound into `out`,
// without moving the position; `end` tells whether a sound without loop runs
// out within them.
std::uint32_t Gather(const ChannelImpl& channel, const SoundImpl& sound, bool forward, std::uint32_t wanted, float* out,
                     bool& end)
{
    ChannelImpl walker = channel;
    std::uint32_t gathered = 0;
    end = false;
    while (gathered < wanted)
    {
        if (walker.exhausted)
        {
            end = true;
            break;
        }
        const std::uint32_t run =
            std::uint32_t(std::min<std::uint64_t>(RunLength(walker, sound, forward), wanted - gathered));
        float* target = out + std::size_t(gathered) * std::size_t(sound.channels);
        if (forward)
        {
            ReadFrames(sound, channel.decoder, walker.position, run, target);
        }
        else
        {
            ReadFrames(sound, channel.decoder, walker.position + 1 - run, run, target);
            const int width = sound.channels;
            for (std::uint32_t a = 0, b = run - 1; a < b; ++a, --b)
                for (int c = 0; c < width; ++c)
                    std::swap(target[a * width + c], target[b * width + c]);
        }
        gathered += run;
        Advance(walker, sound, run, forward);
    }
    if (walker.exhausted)
        end = true;
    return gathered;
}

// --- rendering one channel ---

struct Block
{
    SystemImpl& system;
    std::uint64_t start;
    std::uint32_t length;
    int channels;
    int rate;
};

std::uint64_t DelayOf(const ChannelImpl& channel, DelayType type)
{
    return (std::uint64_t(channel.delayHi[type]) << 32) | channel.delayLo[type];
}

// Plays frames of the sound at the output rate, straight from the data.
bool RenderDirect(const Block& block, ChannelImpl& channel, const SoundImpl& sound, float* out, std::uint32_t frames,
                  const Gains& gains)
{
    std::uint32_t done = 0;
    while (done < frames)
    {
        const std::uint32_t run =
            std::uint32_t(std::min<std::uint64_t>(RunLength(channel, sound, true), frames - done));
        if (run == 0)
            return true;
        MixFrames(sound, channel.decoder, channel.position, run, out + std::size_t(done) * std::size_t(block.channels),
                  block.channels, gains, block.system.converted);
        done += run;
        if (Advance(channel, sound, run, true))
            return true;
    }
    return false;
}

// libsamplerate's converter for the software format's resampler.
int ConverterOf(int resampler)
{
    switch (resampler)
    {
    case RESAMPLER_NOINTERP: return SRC_ZERO_ORDER_HOLD;
    case RESAMPLER_CUBIC: return SRC_SINC_FASTEST;
    case RESAMPLER_SPLINE: return SRC_SINC_MEDIUM_QUALITY;
    default: return SRC_LINEAR;
    }
}

bool ReadyResampler(const SystemImpl& system, ChannelImpl& channel, const SoundImpl& sound)
{
    const int converter = ConverterOf(system.resampler.load(std::memory_order_relaxed));
    if (channel.resampler && (channel.resamplerChannels != sound.channels || channel.resamplerType != converter))
    {
        src_delete(channel.resampler);
        channel.resampler = nullptr;
    }
    if (!channel.resampler)
    {
        int error = 0;
        channel.resampler = src_new(converter, sound.channels, &error);
        channel.resamplerChannels = channel.resampler ? sound.channels : 0;
        channel.resamplerType = channel.resampler ? converter : -1;
        channel.resamplerFresh = false;
        return channel.resampler != nullptr;
    }
    if (channel.resamplerFresh)
    {
        src_reset(channel.resampler);
        channel.resamplerFresh = false;
    }
    return true;
}

// Plays frames of the sound converted from the channel's frequency to the
// output rate (libsamplerate).
bool RenderConverted(const Block& block, ChannelImpl& channel, const SoundImpl& sound, float* out, std::uint32_t frames,
                     const Gains& gains, double ratio, bool forward)
{
    if (!ReadyResampler(block.system, channel, sound))
        return Advance(channel, sound, std::uint64_t(double(frames) / ratio), forward);
    std::uint32_t done = 0;
    // Each pass either produces frames or consumes input; a converter that
    // does neither stops the block rather than spinning.
    for (int pass = 0; done < frames && pass < 64; ++pass)
    {
        const std::uint32_t wantedOut = frames - done;
        const double needed = std::ceil(double(wantedOut) / ratio) + 2.0;
        const std::uint32_t wantedIn = std::uint32_t(std::min<double>(needed, kStageFrames));
        bool end = false;
        const std::uint32_t gathered = Gather(channel, sound, forward, wantedIn, block.system.stage, end);
        SRC_DATA data = {};
        data.data_in = block.system.stage;
        data.data_out = block.system.converted;
        data.input_frames = long(gathered);
        data.output_frames = long(wantedOut);
        data.end_of_input = end ? 1 : 0;
        data.src_ratio = ratio;
        if (src_process(channel.resampler, &data) != 0)
            return false;
        Advance(channel, sound, std::uint64_t(data.input_frames_used), forward);
        if (data.output_frames_gen > 0)
        {
            MixInto(out + std::size_t(done) * std::size_t(block.channels), block.channels, block.system.converted,
                    sound.channels, std::uint32_t(data.output_frames_gen), gains);
            done += std::uint32_t(data.output_frames_gen);
        }
        else if (end)
        {
            return true;
        }
        else if (data.input_frames_used == 0)
        {
            break;
        }
    }
    return false;
}

// A virtual channel keeps time: its position moves as if it were heard.
bool KeepTime(const Block& block, ChannelImpl& channel, std::uint32_t frames)
{
    if (channel.dsp)
    {
        channel.position += frames;
        return false;
    }
    const SoundImpl& sound = *channel.sound;
    const double step = double(frames) * std::fabs(double(channel.frequency)) / double(block.rate) + channel.fraction;
    const double whole = std::floor(step);
    channel.fraction = step - whole;
    return Advance(channel, sound, std::uint64_t(whole), channel.frequency >= 0.0f);
}

void Evaluate(SystemImpl& system, DspImpl& unit);

bool RenderAudible(const Block& block, ChannelImpl& channel, float* out, std::uint32_t frames, std::uint32_t offset)
{
    Gains gains;
    if (channel.dsp)
    {
        // A played unit runs at the output rate, frame for frame with the
        // clock: the channel lets through the frames of its own segment.
        DspImpl& unit = *channel.dsp;
        Evaluate(block.system, unit);
        if (unit.out)
        {
            ChannelGains(block.system, channel, block.channels, block.channels, gains);
            MixInto(out, block.channels, unit.out + std::size_t(offset) * std::size_t(block.channels), block.channels,
                    frames, gains);
        }
        channel.position += frames;
        return false;
    }
    const SoundImpl& sound = *channel.sound;
    if (channel.frequency == 0.0f)
        return false;
    ChannelGains(block.system, channel, sound.channels, block.channels, gains);
    const bool forward = channel.frequency > 0.0f;
    if (forward && channel.frequency == float(block.rate))
        return RenderDirect(block, channel, sound, out, frames, gains);
    const double ratio = std::clamp(double(block.rate) / std::fabs(double(channel.frequency)), 1.0 / 256.0, 256.0);
    return RenderConverted(block, channel, sound, out, frames, gains, ratio, forward);
}

// One channel's part of the block: its delays decide which frames it plays.
void RenderChannel(const Block& block, ChannelImpl& channel)
{
    if (channel.paused)
        return;
    if (!channel.sound && !channel.dsp)
    {
        EndChannel(block.system, channel);
        return;
    }
    const std::uint64_t blockEnd = block.start + block.length;
    std::uint32_t offset = 0;
    if (!channel.started)
    {
        const std::uint64_t startAt = DelayOf(channel, DELAYTYPE_DSPCLOCK_START);
        if (startAt != 0 && startAt >= blockEnd)
            return;
        offset = startAt > block.start ? std::uint32_t(startAt - block.start) : 0;
        channel.started = true;
    }
    std::uint32_t segmentEnd = block.length;
    bool endsHere = false;
    bool pausesHere = false;
    const std::uint64_t endAt = DelayOf(channel, DELAYTYPE_DSPCLOCK_END);
    if (endAt != 0 && endAt < blockEnd)
    {
        segmentEnd = endAt > block.start + offset ? std::uint32_t(endAt - block.start) : offset;
        endsHere = true;
    }
    const std::uint64_t pauseAt = DelayOf(channel, DELAYTYPE_DSPCLOCK_PAUSE);
    if (pauseAt != 0 && !channel.pauseDelayFired && pauseAt < blockEnd)
    {
        const std::uint32_t at = pauseAt > block.start + offset ? std::uint32_t(pauseAt - block.start) : offset;
        if (at < segmentEnd)
        {
            segmentEnd = at;
            pausesHere = true;
            endsHere = false;
        }
    }
    const std::uint32_t frames = segmentEnd - offset;
    bool ranOut = false;
    if (frames > 0 && channel.group && channel.group->base && channel.group->base->in)
    {
        float* out = channel.group->base->in + std::size_t(offset) * std::size_t(block.channels);
        ranOut =
            channel.isVirtual ? KeepTime(block, channel, frames) : RenderAudible(block, channel, out, frames, offset);
    }
    else if (frames > 0)
    {
        ranOut = KeepTime(block, channel, frames);
    }
    if (ranOut || endsHere)
    {
        EndChannel(block.system, channel);
        return;
    }
    if (pausesHere)
    {
        channel.paused = true;
        channel.pauseDelayFired = true;
    }
}

// --- choosing the audible channels ---

void ChooseAudible(const Block& block)
{
    SystemImpl& system = block.system;
    system.candidates.Clear();
    const std::uint64_t blockEnd = block.start + block.length;
    for (ChannelImpl* channel = system.firstPlaying; channel; channel = channel->next)
    {
        channel->nextVirtual = channel->isVirtual;
        if (channel->paused)
            continue;
        const std::uint64_t startAt = DelayOf(*channel, DELAYTYPE_DSPCLOCK_START);
        if (!channel->started && startAt != 0 && startAt >= blockEnd)
            continue;
        system.candidates.PushBack(channel);
    }
    const std::uint32_t audible = std::uint32_t(system.softwareChannels.load(std::memory_order_relaxed));
    if (system.candidates.Size() > audible)
    {
        // Lower priority values first, then the latest started.
        std::sort(system.candidates.begin(), system.candidates.end(), [](const ChannelImpl* a, const ChannelImpl* b) {
            if (a->priority != b->priority)
                return a->priority < b->priority;
            return a->startSerial > b->startSerial;
        });
    }
    for (std::uint32_t i = 0; i < system.candidates.Size(); ++i)
        system.candidates[i]->nextVirtual = i >= audible;
    // Changes are queued in start order.
    for (ChannelImpl* channel = system.firstPlaying; channel; channel = channel->next)
    {
        if (channel->nextVirtual == channel->isVirtual)
            continue;
        channel->isVirtual = channel->nextVirtual;
        if (!channel->isVirtual)
            channel->resamplerFresh = true;
        system.events.PushBack(ChannelEvent{ChannelHandle(system, *channel), CHANNELCALLBACKTYPE_VIRTUALVOICE,
                                            channel->isVirtual ? reinterpret_cast<void*>(1) : nullptr});
    }
}

// --- the DSP network ---

void AddInto(float* __restrict out, const float* __restrict in, std::uint32_t floats)
{
    for (std::uint32_t i = 0; i < floats; ++i)
        out[i] += in[i];
}

void Evaluate(SystemImpl& system, DspImpl& unit)
{
    if (unit.evaluatedBlock == system.blockSerial)
        return;
    unit.evaluatedBlock = system.blockSerial;
    if (!EnsureUnitBuffers(system, unit))
        return;
    const std::uint32_t floats = unit.bufferFloats;
    // A base buffer already holds its group's channels.
    if (unit.role != DspRole::GroupBase)
        std::memset(unit.in, 0, sizeof(float) * floats);
    for (DspImpl* input : unit.inputs)
    {
        Evaluate(system, *input);
        if (input->out && input->bufferFloats == floats)
            AddInto(unit.in, input->out, floats);
    }
    if (unit.role != DspRole::User)
        return;
    if (unit.inputs.Empty())
        std::memset(unit.out, 0, sizeof(float) * floats);
    else
        std::memcpy(unit.out, unit.in, sizeof(float) * floats);
    if (!unit.bypass && unit.read)
    {
        const std::uint32_t length = floats / std::uint32_t(system.outputChannels);
        unit.read(&unit.state, unit.in, unit.out, length, system.outputChannels, system.outputChannels);
    }
}

void ComputeMixVolumes(GroupImpl& group, float above)
{
    group.mixVolume = group.volume * above;
    for (GroupImpl* child : group.children)
        ComputeMixVolumes(*child, group.mixVolume);
}
}  // namespace

// --- the block ---

void MixBlock(SystemImpl& system, float* out)
{
    const Block block{system, system.clock.load(std::memory_order_relaxed),
                      system.bufferLength.load(std::memory_order_relaxed), system.outputChannels,
                      system.sampleRate.load(std::memory_order_relaxed)};
    ++system.blockSerial;
    system.groups.ForEach([&](GroupImpl* group) {
        if (!group->parent)
            ComputeMixVolumes(*group, 1.0f);
        if (group->base && EnsureUnitBuffers(system, *group->base))
            std::memset(group->base->in, 0, sizeof(float) * group->base->bufferFloats);
    });
    ChooseAudible(block);
    for (ChannelImpl* channel = system.firstPlaying; channel;)
    {
        ChannelImpl* next = channel->next;
        RenderChannel(block, *channel);
        channel = next;
    }
    const std::size_t floats = std::size_t(block.length) * std::size_t(block.channels);
    if (system.outputUnit)
        Evaluate(system, *system.outputUnit);
    if (out)
    {
        if (system.outputUnit && system.outputUnit->out)
            std::memcpy(out, system.outputUnit->out, sizeof(float) * floats);
        else
            std::memset(out, 0, sizeof(float) * floats);
    }
    system.clock.store(block.start + block.length, std::memory_order_release);
}
}  // namespace AudioKit::Internal
