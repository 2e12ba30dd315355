#pragma once
// The six biquad types over BiquadFilter: LowPassFilter, BandPassFilter,
// NotchFilter, PeakFilter, LowShelfFilter and HighShelfFilter. Each only
// computes its coefficients (bilinear-transform designs with K = tan(π·fc /
// rate), normalised by the denominator's constant term), whenever a
// parameter changes; the base filters, mixes and resets.
//
// Contract:
// - The low-pass, band-pass and notch use Q; the peak uses Q and the gain;
//   the shelves use the gain, with √2 in place of 1/Q (a Butterworth
//   corner). Q of the shelves is kept but not read.
// - Peak and shelves boost for a gain at or above 0 dB and cut below it,
//   by the same magnitude V = 10^(|G| / 20): a cut is the boost's inverse.
//   At G = 0 they pass the signal unchanged.
// - Each type is made with the base's defaults (440 Hz, Q 0.76, 5 dB, mix 1)
//   and its coefficients ready; the low-pass sets its parameters again when
//   the engine enables it.
// - Registered in AudioFilterRegistry under the names of FilterNames.h.

#include "Game/App/Audio/BiquadFilter.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class LowPassFilter final : public BiquadFilter
{
public:
    LowPassFilter() { Refresh(); }
    // The engine's enable message: fc, Q and G set again.
    void OnEnable() { ApplyParameters(); }
    void ComputeCoefficients() override;

    QUARN_CLASS("Game", LowPassFilter, BiquadFilter) { QUARN_METHOD(OnEnable); }
};

class BandPassFilter final : public BiquadFilter
{
public:
    BandPassFilter() { Refresh(); }
    void ComputeCoefficients() override;

    QUARN_CLASS("Game", BandPassFilter, BiquadFilter) {}
};

class NotchFilter final : public BiquadFilter
{
public:
    NotchFilter() { Refresh(); }
    void ComputeCoefficients() override;

    QUARN_CLASS("Game", NotchFilter, BiquadFilter) {}
};

class PeakFilter final : public BiquadFilter
{
public:
    PeakFilter() { Refresh(); }
    void ComputeCoefficients() override;

    QUARN_CLASS("Game", PeakFilter, BiquadFilter) {}
};

class LowShelfFilter final : public BiquadFilter
{
public:
    LowShelfFilter() { Refresh(); }
    void ComputeCoefficients() override;

    QUARN_CLASS("Game", LowShelfFilter, BiquadFilter) {}
};

class HighShelfFilter final : public BiquadFilter
{
public:
    HighShelfFilter() { Refresh(); }
    void ComputeCoefficients() override;

    QUARN_CLASS("Game", HighShelfFilter, BiquadFilter) {}
};

}  // namespace Game
