#pragma once
// AudioMath: the toolkit's stateless operations on float arrays and musical
// quantities: range and peak scans for meters and normalisation, clamping,
// conversions between semitones and playback-rate ratios and between
// frequencies and MIDI note numbers, note names and a prime test.
//
// Contract:
// - Range scans take (array, from, length). Strided forms add a channel and a
//   channel count and visit from + channel, from + channel + count, ... below
//   from + length (length spans the interleaved block). The minimum and
//   maximum start at 0; indices outside the array raise
//   IndexOutOfRangeException.
// - IndexOfMaximum: the first index of the largest sample, 0 when no sample
//   is above 0.
// - The pitch-class tables (sharps, flats) are made once, on first use; the
//   natural names are the same string objects in both. NoteName is the
//   pitch class followed by the octave (note / 12 - 1); notes below 12 give
//   the empty string.
// - IsPrime: an even n only when it is 2; an odd n when no odd number from 3
//   to its square root divides it (so 1 counts as prime).
// - Main thread and audio thread alike; nothing here allocates except the
//   note names.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class AudioMath final : public quarn::Object
{
public:
    using Floats = quarn::Array<float>;

    static void RangeMinMax(quarn::Ref<Floats> samples, std::int32_t from, std::int32_t length, float& min, float& max);
    static void RangeMinMaxStrided(quarn::Ref<Floats> samples, std::int32_t from, std::int32_t length,
                                   std::int32_t channel, std::int32_t channelCount, float& min, float& max);
    static float Peak(quarn::Ref<Floats> samples, std::int32_t from, std::int32_t length);
    static float PeakStrided(quarn::Ref<Floats> samples, std::int32_t from, std::int32_t length, std::int32_t channel,
                             std::int32_t channelCount);
    // Every sample above max becomes max, below min min; count = how many changed.
    static void Clamp(quarn::Ref<Floats> samples, float min, float max, std::int32_t& count);
    static std::int32_t IndexOfMaximum(quarn::Ref<Floats> samples);
    // length / ratio when length < wanted x ratio (both truncated), else wanted.
    static std::int32_t SamplesThatFit(std::int32_t length, std::int32_t wanted, float ratio);
    static std::int32_t ScaledLength(std::int32_t n, float ratio);

    static float SemitonesToRatio(float semitones);
    static float RatioToSemitones(float ratio);
    static float FrequencyToNote(float frequency, float reference);
    static float NoteToFrequency(float note, float reference);
    static quarn::Ref<quarn::String> NoteName(std::int32_t note, bool flats);
    static bool IsPrime(std::int32_t n);

    static quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>> get_SharpNames();
    static quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>> get_FlatNames();

    QUARN_CLASS("Game", AudioMath, quarn::Object)
    {
        QUARN_STATIC_FIELD(s_SharpNames, quarn::FieldFlags::Private);
        QUARN_STATIC_FIELD(s_FlatNames, quarn::FieldFlags::Private);
        QUARN_METHOD(RangeMinMax);
        QUARN_METHOD(RangeMinMaxStrided);
        QUARN_METHOD(Peak);
        QUARN_METHOD(PeakStrided);
        QUARN_METHOD(Clamp);
        QUARN_METHOD(IndexOfMaximum);
        QUARN_METHOD(SamplesThatFit);
        QUARN_METHOD(ScaledLength);
        QUARN_METHOD(SemitonesToRatio);
        QUARN_METHOD(RatioToSemitones);
        QUARN_METHOD(FrequencyToNote);
        QUARN_METHOD(NoteToFrequency);
        QUARN_METHOD(NoteName);
        QUARN_METHOD(IsPrime);
        QUARN_METHOD(get_SharpNames);
        QUARN_METHOD(get_FlatNames);
    }

private:
    static void EnsureNameTables();

    static inline quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>> s_SharpNames;
    static inline quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>> s_FlatNames;
};

}  // namespace Game
