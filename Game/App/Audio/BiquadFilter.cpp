/*
 * Keeps filter parameters in range, turns them into coefficients and filters sample blocks in
 * place. The setters for frequency, Q and gain end in Refresh, which prepares the derived values
 * before ComputeCoefficients, the hook a derived type fills in. Process and ProcessStrided first
 * pick up direct field writes, then share Run, which carries z1 and z2 from one block to the next.
 */
#include "Game/App/Audio/BiquadFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Game/Audio/Toolkit/AudioOutputInfo.h"

namespace Game
{

using quarn::Ref;
using Floats = quarn::Array<float>;

namespace
{
float ClampedFrequency(float hz)
{
    const std::int32_t rate = AudioOutputInfo::OutputSampleRate;
    // The outer max keeps the upper bound from falling below the lower one: a rate of 48000 gives
    // 23520 Hz, a rate of 0 gives 1 Hz.
    const float highest = std::max(BiquadFilter::kLowestFrequency, BiquadFilter::kHighestFrequencyRatio * float(rate));
    // NaN goes to the lowest frequency rather than through the clamp.
    if (!(hz >= BiquadFilter::kLowestFrequency))
        return BiquadFilter::kLowestFrequency;
    return std::min(hz, highest);
}

double ClampedQ(double value)
{
    // A NaN fails the comparison and so becomes kLowestQ.
    return value >= BiquadFilter::kLowestQ ? value : BiquadFilter::kLowestQ;
}
}  // namespace

void BiquadFilter::SetFrequency(float hz)
{
    frequency = ClampedFrequency(hz);
    Refresh();
}

void BiquadFilter::SetQ(double value)
{
    q = ClampedQ(value);
    Refresh();
}

void BiquadFilter::SetGain(float db)
{
    gainDb = db;
    Refresh();
}

void BiquadFilter::SetParameters(float hz, double value, float db)
{
    frequency = ClampedFrequency(hz);
    q = ClampedQ(value);
    gainDb = db;
    Refresh();
}

void BiquadFilter::ApplyParameters()
{
    // Clamps again at the current rate: 23520 Hz set at 48000 comes down to 21609 Hz at 44100.
    SetParameters(frequency, q, gainDb);
}

void BiquadFilter::Refresh()
{
    const std::int32_t rate = AudioOutputInfo::OutputSampleRate;
    cutoffRatio = rate > 0 ? frequency / float(rate) : 0.0f;
    k = std::tan(std::numbers::pi * double(cutoffRatio));
    kSquared = k * k;
    gainLinear = std::pow(10.0, std::fabs(double(gainDb)) / 20.0);
    sqrtTwoGain = std::sqrt(2.0 * gainLinear);
    madeFrequency = frequency;
    madeGain = gainDb;
    ComputeCoefficients();
}

void BiquadFilter::FollowFieldWrites()
{
    if (frequency != madeFrequency || gainDb != madeGain)
    {
        // Clamp before Refresh, which records the clamped value as madeFrequency. A written 0
        // becomes 1 in both fields, so the next block does not recompute.
        frequency = ClampedFrequency(frequency);
        Refresh();
    }
}

void BiquadFilter::SetMix(float value)
{
    if (value != mix)
        mix = value;
}

void BiquadFilter::Reset()
{
    b0 = b1 = b2 = a1 = a2 = 0.0;
    z1 = z2 = 0.0;
    ComputeCoefficients();
    needsReset = true;
}

void BiquadFilter::Run(float* samples, std::int32_t from, std::int32_t end, std::int32_t stride)
{
    const float wet = mix;
    const bool blend = wet < 1.0f;
    // The state lives in locals for the block, written back once.
    double s1 = z1;
    double s2 = z2;
    for (std::int32_t i = from; i < end; i += stride)
    {
        const double x = samples[i];
        const double y = b0 * x + s1;
        // s1 takes the old s2, so it must be updated before s2 is.
        s1 = b1 * x + s2 - a1 * y;
        s2 = b2 * x - a2 * y;
        // samples[i] still holds the dry input here. With wet 0.25, y 0.8 and x 0.4 the result is
        // 0.2 + 0.3 = 0.5.
        const float out = blend ? float(y) * wet + samples[i] * (1.0f - wet) : float(y);
        if (!std::isfinite(out) || !std::isfinite(s1) || !std::isfinite(s2))
        {
            s1 = s2 = 0.0;
            samples[i] = 0.0f;
            continue;
        }
        samples[i] = out;
    }
    z1 = s1;
    z2 = s2;
}

bool BiquadFilter::Process(Ref<Floats> data, std::int32_t from, std::int32_t length, bool empty)
{
    if (empty)
    {
        if (!needsReset)
            Reset();
        return false;
    }
    if (mix <= 0.0f)
        return true;
    float* samples = CheckedRange(data, from, length);
    FollowFieldWrites();
    Run(samples, from, from + length, 1);
    needsReset = false;
    return true;
}

void BiquadFilter::ProcessStrided(Ref<Floats> data, std::int32_t from, std::int32_t length, std::int32_t stride)
{
    if (mix <= 0.0f)
        return;
    float* samples = CheckedStride(data, from, length, stride);
    FollowFieldWrites();
    // The length counts array elements, not frames: from 1, length 8 and stride 2 filter elements
    // 1, 3, 5 and 7.
    Run(samples, from, from + length, stride);
}

}  // namespace Game

QUARN_DEFINE(Game::BiquadFilter);
