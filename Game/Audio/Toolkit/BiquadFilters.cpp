/*
 * Turns the tuning values the base holds (k, kSquared, q and the gain terms) into five
 * coefficients, so those must be current before a call. No audio passes through here and nothing
 * is kept besides the coefficients. The first three types share one denominator and differ in the
 * numerator; the peak and shelves swap numerator and denominator between boost and cut.
 */
#include "Game/Audio/Toolkit/BiquadFilters.h"

namespace Game
{

// In every type n is the reciprocal of the denominator's constant term, so
// that a0 is 1; b0..b2 are the numerator, a1 and a2 the denominator.

void LowPassFilter::ComputeCoefficients()
{
    const double kq = k / q;
    const double n = 1.0 / (1.0 + kq + kSquared);
    b0 = kSquared * n;
    // The 1, 2, 1 numerator cancels the top of the spectrum and gives unity gain at DC. With k = 1
    // and q = 0.5, n is 0.25, b is 0.25, 0.5, 0.25, and a1 and a2 are 0.
    b1 = 2.0 * b0;
    b2 = b0;
    a1 = 2.0 * (kSquared - 1.0) * n;
    a2 = (1.0 - kq + kSquared) * n;
}

void BandPassFilter::ComputeCoefficients()
{
    const double kq = k / q;
    const double n = 1.0 / (1.0 + kq + kSquared);
    b0 = kq * n;
    // A zero middle term with opposite outer ones silences both DC and Nyquist; the centre passes
    // at gain 1.
    b1 = 0.0;
    b2 = -b0;
    a1 = 2.0 * (kSquared - 1.0) * n;
    a2 = (1.0 - kq + kSquared) * n;
}

void NotchFilter::ComputeCoefficients()
{
    const double kq = k / q;
    const double n = 1.0 / (1.0 + kq + kSquared);
    // This is the denominator without its kq term, so the response is zero at the centre and 1 at
    // DC and Nyquist.
    b0 = (1.0 + kSquared) * n;
    b1 = 2.0 * (kSquared - 1.0) * n;
    b2 = b0;
    a1 = b1;
    a2 = (1.0 - kq + kSquared) * n;
}

void PeakFilter::ComputeCoefficients()
{
    const double kq = k / q;
    const double v = gainLinear;
    // v multiplies kq on one side only, so just the centre changes: v = 2 gives gain 2 here and
    // 0.5 in the cut.
    if (gainDb >= 0.0f)
    {
        const double n = 1.0 / (1.0 + kq + kSquared);
        b0 = (1.0 + v * kq + kSquared) * n;
        b1 = 2.0 * (kSquared - 1.0) * n;
        b2 = (1.0 - v * kq + kSquared) * n;
        a1 = b1;
        a2 = (1.0 - kq + kSquared) * n;
    }
    else
    {
        const double n = 1.0 / (1.0 + v * kq + kSquared);
        b0 = (1.0 + kq + kSquared) * n;
        b1 = 2.0 * (kSquared - 1.0) * n;
        b2 = (1.0 - kq + kSquared) * n;
        a1 = b1;
        a2 = (1.0 - v * kq + kSquared) * n;
    }
}

void LowShelfFilter::ComputeCoefficients()
{
    const double v = gainLinear;
    const double s = sqrtTwoGain;
    // v scales kSquared, which sets the DC gain to v or 1 / v and leaves Nyquist at 1.
    if (gainDb >= 0.0f)
    {
        const double n = 1.0 / (1.0 + kSqrtTwo * k + kSquared);
        b0 = (1.0 + s * k + v * kSquared) * n;
        b1 = 2.0 * (v * kSquared - 1.0) * n;
        b2 = (1.0 - s * k + v * kSquared) * n;
        a1 = 2.0 * (kSquared - 1.0) * n;
        a2 = (1.0 - kSqrtTwo * k + kSquared) * n;
    }
    else
    {
        const double n = 1.0 / (1.0 + s * k + v * kSquared);
        b0 = (1.0 + kSqrtTwo * k + kSquared) * n;
        b1 = 2.0 * (kSquared - 1.0) * n;
        b2 = (1.0 - kSqrtTwo * k + kSquared) * n;
        a1 = 2.0 * (v * kSquared - 1.0) * n;
        a2 = (1.0 - s * k + v * kSquared) * n;
    }
}

void HighShelfFilter::ComputeCoefficients()
{
    const double v = gainLinear;
    const double s = sqrtTwoGain;
    // Here v scales the constant term instead, moving Nyquist and leaving DC at 1.
    if (gainDb >= 0.0f)
    {
        const double n = 1.0 / (1.0 + kSqrtTwo * k + kSquared);
        b0 = (v + s * k + kSquared) * n;
        b1 = 2.0 * (kSquared - v) * n;
        b2 = (v - s * k + kSquared) * n;
        a1 = 2.0 * (kSquared - 1.0) * n;
        a2 = (1.0 - kSqrtTwo * k + kSquared) * n;
    }
    else
    {
        // The cut's constant term includes v, so n must too, or a0 would not be 1.
        const double n = 1.0 / (v + s * k + kSquared);
        b0 = (1.0 + kSqrtTwo * k + kSquared) * n;
        b1 = 2.0 * (kSquared - 1.0) * n;
        b2 = (1.0 - kSqrtTwo * k + kSquared) * n;
        a1 = 2.0 * (kSquared - v) * n;
        a2 = (v - s * k + kSquared) * n;
    }
}

}  // namespace Game

QUARN_DEFINE(Game::LowPassFilter);
QUARN_DEFINE(Game::BandPassFilter);
QUARN_DEFINE(Game::NotchFilter);
QUARN_DEFINE(Game::PeakFilter);
QUARN_DEFINE(Game::LowShelfFilter);
QUARN_DEFINE(Game::HighShelfFilter);
