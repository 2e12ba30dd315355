#include "Game/Audio/Toolkit/ClipEchoFilters.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "ScriptingApi/Audio/AudioSettings.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using OmbraEngine::Mathf;
using quarn::Ref;
using Floats = quarn::Array<float>;

namespace
{
// Stores the value clamped to [low, high] unless it is the value already there.
void SetParameterClamped(float& field, float value, float low, float high)
{
    if (value == field)
        return;
    field = Mathf::Clamp(value, low, high);
}

// The echo's line as the audio thread reads it, and its publication from
// the main thread: a whole new line, never a half-made one.
Ref<Floats> LoadLine(Ref<Floats>& field)
{
    return std::atomic_ref<Ref<Floats>>(field).load(std::memory_order_acquire);
}

void PublishLine(Ref<Floats>& field, const Ref<Floats>& line)
{
    std::atomic_ref<Ref<Floats>>(field).store(line, std::memory_order_release);
}

// The repeats until an echo of this decay falls to a thousandth.
constexpr double kEchoTailLevel = 0.001;

// A clip's sample rule over a block: an empty block is left and answers
// false, a block of no samples answers true.
template <class Clip>
bool ClipBlock(const Clip& clip, const Ref<Floats>& data, std::int32_t from, std::int32_t length, bool empty)
{
    if (empty)
        return false;
    if (length <= 0)
        return true;
    float* samples = AudioFilter::CheckedRange(data, from, length);
    for (std::int32_t i = from; i < from + length; ++i)
        samples[i] = clip.Clip(samples[i]);
    return true;
}

// The same over one channel of an interleaved block.
template <class Clip>
void ClipStrided(const Clip& clip, const Ref<Floats>& data, std::int32_t from, std::int32_t length, std::int32_t stride)
{
    float* samples = AudioFilter::CheckedStride(data, from, length, stride);
    for (std::int32_t i = from; i < from + length; i += stride)
        samples[i] = clip.Clip(samples[i]);
}
}  // namespace

// ---- HardClipFilter -----------------------------------------------------------------------

void HardClipFilter::set_Gain(float value)
{
    SetParameterClamped(gain, value, 0.0f, 3.0f);
}

void HardClipFilter::set_Threshold(float value)
{
    SetParameterClamped(threshold, value, 0.00001f, 1.0f);
}

void HardClipFilter::set_Mix(float value)
{
    SetParameterClamped(mix, value, 0.0f, 1.0f);
}

void HardClipFilter::set_OutputGain(float value)
{
    SetParameterClamped(outputGain, value, 0.0f, 5.0f);
}

float HardClipFilter::Clip(float x) const
{
    const float d = x * gain;
    const float f = std::fabs(d) > threshold ? Mathf::Sign(d) : d;
    return outputGain * (f * mix + d * (1.0f - mix));
}

bool HardClipFilter::Process(Ref<Floats> data, std::int32_t from, std::int32_t length, bool empty)
{
    return ClipBlock(*this, data, from, length, empty);
}

void HardClipFilter::ProcessStrided(Ref<Floats> data, std::int32_t from, std::int32_t length, std::int32_t stride)
{
    ClipStrided(*this, data, from, length, stride);
}

// ---- SoftClipFilter -----------------------------------------------------------------------

void SoftClipFilter::set_Gain(float value)
{
    SetParameterClamped(gain, value, 0.0f, 3.0f);
}

void SoftClipFilter::set_Threshold(float value)
{
    SetParameterClamped(threshold, value, 0.0f, 1.0f);
}

void SoftClipFilter::set_Softness(float value)
{
    SetParameterClamped(softness, value, 0.0f, 1.0f);
}

float SoftClipFilter::Clip(float x) const
{
    const float d = x * gain;
    const float h = std::fabs(d);
    const float s = Mathf::Sign(d);
    if (h > 1.0f)
        return s * (threshold + 1.0f) / 2.0f;
    if (h > threshold)
    {
        // Softness 1 makes l infinite and the curve flat at the threshold.
        const float l = (h - threshold) / (1.0f - softness);
        return s * (threshold + (h - threshold) / (l * l + 1.0f));
    }
    return d;
}

bool SoftClipFilter::Process(Ref<Floats> data, std::int32_t from, std::int32_t length, bool empty)
{
    return ClipBlock(*this, data, from, length, empty);
}

void SoftClipFilter::ProcessStrided(Ref<Floats> data, std::int32_t from, std::int32_t length, std::int32_t stride)
{
    ClipStrided(*this, data, from, length, stride);
}

// ---- EchoFilter ----------------------------------------------------------------------------

EchoFilter::EchoFilter()
{
    Prepare();
}

void EchoFilter::Prepare()
{
    const std::int32_t rate = AudioOutputInfo::get_OutputSampleRate();
    if (rate <= 0)
        return;
    sampleRate = float(rate);
    RebuildLine();
}

void EchoFilter::set_Delay(float milliseconds)
{
    if (milliseconds == delay)
        return;
    delay = Mathf::Clamp(milliseconds, 10.0f, 3000.0f);
    RebuildLine();
}

void EchoFilter::set_Mix(float value)
{
    SetParameterClamped(mix, value, 0.0f, 1.0f);
}

void EchoFilter::set_Decay(float value)
{
    if (value == decay)
        return;
    decay = Mathf::Clamp(value, 0.1f, 1.0f);
    UpdateTail();
}

void EchoFilter::RebuildLine()
{
    const std::int32_t length = Mathf::RoundToInt(delay * sampleRate / 1000.0f);
    // The new line is complete before it is published; the length follows
    // it, and a block reads both once (see Run).
    Ref<Floats> line = Floats::New(length > 0 ? length : 0);
    PublishLine(delayLine, line);
    delayLineLength = line->Length();
    UpdateTail();
}

void EchoFilter::UpdateTail()
{
    if (decay == 1.0f)
    {
        tailDuration = std::numeric_limits<float>::infinity();
        return;
    }
    tailDuration = float(std::log(kEchoTailLevel) / std::log(double(decay)) * (double(delay) / 1000.0));
}

void EchoFilter::Run(float* samples, std::int32_t from, std::int32_t end, std::int32_t stride)
{
    // One read of the line per block: a delay change publishes a new line,
    // and this block finishes on the one it started with.
    Ref<Floats> line = LoadLine(delayLine);
    if (!line || line->Length() == 0)
        return;
    float* taps = line->Data();
    const std::int32_t length = line->Length();
    const float wet = mix;
    const float feedback = decay;
    // The position modulo the length once; after that the index steps and
    // wraps by a compare (the same sequence of indices).
    std::int32_t index = position % length;
    float out = lastOutput;
    for (std::int32_t j = from; j < end; j += stride)
    {
        const float delayed = taps[index];
        const float input = samples[j];
        out = delayed * wet + input * (1.0f - wet);
        samples[j] = out;
        taps[index] = delayed * feedback + input;
        if (++index == length)
            index = 0;
    }
    lastOutput = out;
    position = index;
}

bool EchoFilter::Process(Ref<Floats> data, std::int32_t from, std::int32_t length, bool empty)
{
    // Without a line the echo passes its audio through, and has no tail.
    const Ref<Floats> line = LoadLine(delayLine);
    if (!line || line->Length() == 0)
    {
        CheckedRange(data, from, length);
        return !empty;
    }
    if (empty)
    {
        const double now = OmbraEngine::AudioSettings::get_dspTime();
        if (!tailRunning)
        {
            tailRunning = true;
            tailEnd = now + double(tailDuration);
        }
        else if (now > tailEnd)
            return false;
    }
    else
        tailRunning = false;
    float* samples = CheckedRange(data, from, length);
    Run(samples, from, from + length, 1);
    return true;
}

void EchoFilter::ProcessStrided(Ref<Floats> data, std::int32_t from, std::int32_t length, std::int32_t stride)
{
    float* samples = CheckedStride(data, from, length, stride);
    Run(samples, from, from + length, stride);
}

void EchoFilter::Reset()
{
    Ref<Floats> line = LoadLine(delayLine);
    if (line)
        std::fill(line->begin(), line->end(), 0.0f);
    position = 0;
    tailRunning = true;
    tailEnd = 0.0;
}

}  // namespace Game

QUARN_DEFINE(Game::HardClipFilter);
QUARN_DEFINE(Game::SoftClipFilter);
QUARN_DEFINE(Game::EchoFilter);
