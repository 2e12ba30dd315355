/*
 * Changes blocks of float samples in place with a feedback delay, a wave folder, a gain stage with
 * clipping and a tremolo. Process and ProcessStrided get their sample pointer from CheckedRange
 * and then walk the range. The loops rely on values worked out beforehand by the setters and
 * OnEnable (delay in samples, negative threshold, phase increment), so those must run after their
 * source setting changes. The delay's ring and write index and the tremolo's phase carry over from
 * one block to the next until Reset.
 */
#include "Game/Audio/Toolkit/EffectFilters.h"

#include <algorithm>
#include <cmath>

#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using quarn::Ref;
using Floats = quarn::Array<float>;

namespace
{
// The shortest delay and fold threshold a setter stores.
constexpr float kSmallestSetting = 0.001f;

// A strided walk needs a step of at least one sample.
void CheckStride(std::int32_t stride)
{
    // A step of 0 would keep a strided loop on the same index forever.
    if (stride < 1)
        quarn::Throw<quarn::ArgumentOutOfRangeException>("stride");
}
}  // namespace

// ---- DelayFilter -------------------------------------------------------------------------

DelayFilter::DelayFilter()
{
    // Process uses the ring without a null test, so the ring has to exist as soon as the filter
    // does.
    OnEnable();
}

void DelayFilter::OnEnable()
{
    // A ring of the right length is kept with its contents and write position. Only the delay is
    // worked out again, since it depends on the current output rate.
    if (ring && ring->Length() == s_RingLength)
    {
        set_DelayTime(delayTime);
        return;
    }
    OmbraEngine::Debug::Log(quarn::Str(ToolkitTexts::kDelayInitialised));
    // With an output rate of 0 the shared length stays 0 and this ring gets four entries. Because
    // 4 differs from 0, the next OnEnable comes back here and tries again.
    if (s_RingLength == 0)
        s_RingLength = AudioOutputInfo::OutputSampleRate;
    // Four taps around the read position need a ring of at least four.
    ring = Floats::New(s_RingLength >= 4 ? s_RingLength : 4);
    writeIndex = 0;
    // This must follow the ring's creation, because the longest delay is taken from the ring's
    // length.
    set_DelayTime(delayTime);
}

void DelayFilter::set_DelayTime(float seconds)
{
    delayTime = seconds <= 0.0f ? kSmallestSetting : seconds;
    const double rate = AudioOutputInfo::OutputSampleRate;
    delaySamples = double(delayTime) * rate;
    // With a rate and ring of 48000, the default delay of 1 second asks for 48000 samples and is
    // cut to 47997. The stored time then becomes 0.9999375, so the getter reports the delay really
    // in use.
    const double longest = ring ? double(ring->Length() - 3) : 0.0;
    if (ring && delaySamples > longest)
    {
        delaySamples = longest;
        delayTime = rate > 0.0 ? float(longest / rate) : delayTime;
    }
}

bool DelayFilter::Process(Ref<Floats> data, std::int32_t from, std::int32_t length, bool)
{
    float* samples = CheckedRange(data, from, length);
    float* line = ring->Data();
    const std::int32_t size = ring->Length();
    // Delay and feedback are copied once per call, so a change made while the loop runs takes
    // effect with the next block.
    const double delay = delaySamples;
    const float fb = feedback;
    std::int32_t w = writeIndex;
    for (std::int32_t i = from; i < from + length; ++i)
    {
        // The read position trails the write index and wraps once. With a ring of 48000, w = 10
        // and a delay of 100.5, c goes from -90.5 to 47909.5, so j is 47909, t is 0.5 and the taps
        // are 47908 to 47911.
        double c = double(w) - delay;
        if (c < 0.0)
            c += size;
        const std::int32_t j = std::int32_t(c);
        const float t = float(c - j);
        const float ym1 = line[j == 0 ? size - 1 : j - 1];
        const float y0 = line[j];
        const float y1 = line[j + 1 >= size ? j + 1 - size : j + 1];
        const float y2 = line[j + 2 >= size ? j + 2 - size : j + 2];
        // A Catmull-Rom cubic in nested form: t = 0 gives exactly y0, and t nearing 1 approaches
        // y1, so the curve stays continuous when j moves to the next entry.
        const float y = y0 + t * ((y1 - ym1) * 0.5f + t * (ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2 +
                                                           t * ((y0 - y1) * 1.5f + (y2 - ym1) * 0.5f)));
        // The ring must take the input before the next line overwrites it with the output. The
        // output is the delayed signal alone. With a feedback of 0.5, each repeat has half the
        // level of the one before.
        line[w] = samples[i] + y * fb;
        samples[i] = y;
        if (++w >= size)
            w = 0;
    }
    writeIndex = w;
    return true;
}

void DelayFilter::Reset()
{
    if (ring)
        std::fill(ring->begin(), ring->end(), 0.0f);
    writeIndex = 0;
}

// ---- WaveFolderFilter ----------------------------------------------------------------------

void WaveFolderFilter::set_Threshold(float value)
{
    threshold = value <= 0.0f ? kSmallestSetting : value;
}

// Reflects a sample back and forth between -t and t with a period of 4t. With t = 0.1, 0.15 gives
// e = 0.05 and folds to 0.05, while 0.3 folds to -0.1. fmod keeps the sign of its dividend, and
// the inner fabs makes negative input fold symmetrically. The mix affects only samples beyond the
// threshold.
float WaveFolderFilter::Fold(float x) const
{
    const float t = threshold;
    if (x <= t && x >= -t)
        return x;
    const float e = std::fmod(x - t, 4.0f * t);
    const float folded = std::fabs(std::fabs(e) - 2.0f * t) - t;
    return x * (1.0f - mix) + mix * folded;
}

bool WaveFolderFilter::Process(Ref<Floats> data, std::int32_t from, std::int32_t length, bool empty)
{
    if (empty)
        return false;
    float* samples = CheckedRange(data, from, length);
    for (std::int32_t i = from; i < from + length; ++i)
        samples[i] = Fold(samples[i]);
    return true;
}

void WaveFolderFilter::ProcessStrided(Ref<Floats> data, std::int32_t from, std::int32_t length, std::int32_t stride)
{
    CheckStride(stride);
    float* samples = CheckedRange(data, from, length);
    // Only from, from + stride and so on are changed, so the values of other channels in between
    // stay untouched.
    for (std::int32_t i = from; i < from + length; i += stride)
        samples[i] = Fold(samples[i]);
}

// ---- GainClipFilter --------------------------------------------------------------------------

void GainClipFilter::set_Clipping(bool value)
{
    if (value == clipping)
        return;
    clipping = value;
    // Process updates the count only while clipping is on, so without this reset the last count
    // would linger.
    if (!value)
        clippedCount = 0;
}

void GainClipFilter::set_Threshold(float value)
{
    if (value == threshold)
        return;
    threshold = value;
    // The clipping loop reads this stored lower limit, so both limits have to change together.
    negativeThreshold = -value;
}

bool GainClipFilter::Process(Ref<Floats> data, std::int32_t from, std::int32_t length, bool empty)
{
    if (empty)
        return false;
    float* samples = CheckedRange(data, from, length);
    const std::int32_t end = from + length;
    // Gain comes before clipping, so the limits apply to the amplified signal: 0.8 with a gain of
    // 2 becomes 1.6 and is then cut to a threshold of 1.
    if (gain != 1.0f)
        for (std::int32_t i = from; i < end; ++i)
            samples[i] *= gain;
    if (clipping)
    {
        std::int32_t count = 0;
        const float high = threshold;
        const float low = negativeThreshold;
        // Without branches, so that the loop vectorises (the master filter
        // runs it over every output buffer).
        for (std::int32_t i = from; i < end; ++i)
        {
            const float x = samples[i];
            const bool over = x > high;
            const bool under = !over && x < low;
            samples[i] = over ? high : (under ? low : x);
            count += std::int32_t(over || under);
        }
        // The count is replaced rather than added to: a block with 3 clipped samples followed by
        // one with none leaves 0.
        clippedCount = count;
    }
    return true;
}

void GainClipFilter::ProcessStrided(Ref<Floats>, std::int32_t, std::int32_t, std::int32_t)
{
    quarn::Throw<ToolkitException>(ToolkitTexts::kGainClipStrided);
}

// ---- TremoloFilter ------------------------------------------------------------------------------

TremoloFilter::TremoloFilter()
{
    // The increment starts at 0, and the phase would stand still if the default frequency were not
    // applied here.
    set_Frequency(frequency);
}

void TremoloFilter::set_Frequency(float hertz)
{
    frequency = hertz;
    const std::int32_t rate = AudioOutputInfo::OutputSampleRate;
    // Radians per processed value: 4 Hz at a rate of 48000 gives about 0.000524. Without a usable
    // rate the phase stays where it is.
    increment = rate > 0 ? hertz * kTwoPi / float(rate) : 0.0f;
}

void TremoloFilter::Set(float newDepth, float hertz)
{
    depth = newDepth;
    set_Frequency(hertz);
}

float TremoloFilter::Next(float x)
{
    const float s = std::sin(phase);
    phase += increment;
    // One subtraction is enough as long as the increment is at most a full turn, that is, for
    // frequencies up to the output rate.
    if (phase > kTwoPi)
        phase -= kTwoPi;
    // The sine is mapped to 0..1, so the gain moves between 1 - depth and 1. At a depth of 0.5,
    // sine values of 1, 0 and -1 give gains of 1, 0.75 and 0.5.
    return x * (1.0f - depth + depth * (s + 1.0f) * 0.5f);
}

bool TremoloFilter::Process(Ref<Floats> data, std::int32_t from, std::int32_t length, bool empty)
{
    if (empty)
        return false;
    float* samples = CheckedRange(data, from, length);
    for (std::int32_t i = from; i < from + length; ++i)
        samples[i] = Next(samples[i]);
    return true;
}

void TremoloFilter::ProcessStrided(Ref<Floats> data, std::int32_t from, std::int32_t length, std::int32_t stride)
{
    CheckStride(stride);
    float* samples = CheckedRange(data, from, length);
    for (std::int32_t i = from; i < from + length; i += stride)
        samples[i] = Next(samples[i]);
}

}  // namespace Game

QUARN_DEFINE(Game::DelayFilter);
QUARN_DEFINE(Game::WaveFolderFilter);
QUARN_DEFINE(Game::GainClipFilter);
QUARN_DEFINE(Game::TremoloFilter);
