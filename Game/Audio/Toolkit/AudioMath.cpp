/*
 * Scans, clamps and converts float samples and musical quantities. The two range scans share
 * ScanRange and differ in start and stride, and the two peaks reduce their minimum and maximum to
 * one magnitude. The pitch conversions work in double and narrow to float on return. Only the
 * note-name tables are shared state: their getters and NoteName pass through EnsureNameTables
 * before they read them.
 */
#include "Game/Audio/Toolkit/AudioMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>

#include "Game/Audio/Toolkit/ToolkitTexts.h"

namespace Game
{

using quarn::Ref;

namespace
{

// The scan of RangeMinMax over the visited indices.
void ScanRange(const AudioMath::Floats& samples, std::int64_t start, std::int64_t end, std::int64_t stride, float& min,
               float& max)
{
    // Starting both at 0 keeps min <= 0 <= max, so no sample can pass both tests below and the
    // else-if loses nothing. A NaN fails both and is skipped.
    min = 0.0f;
    max = 0.0f;
    for (std::int64_t i = start; i < end; i += stride)
    {
        // Checked per visited index, so an empty range never throws, whatever its start. After a
        // throw, min and max hold the result of the samples before it.
        if (i < 0 || i >= samples.Length())
            quarn::Throw<quarn::IndexOutOfRangeException>();
        float v = samples.Data()[i];
        if (v > max)
            max = v;
        else if (v < min)
            min = v;
    }
}

}  // namespace

void AudioMath::RangeMinMax(Ref<Floats> samples, std::int32_t from, std::int32_t length, float& min, float& max)
{
    // The end is summed in 64 bits, so a large from plus length cannot wrap to a negative end.
    ScanRange(*samples, from, std::int64_t{from} + length, 1, min, max);
}

void AudioMath::RangeMinMaxStrided(Ref<Floats> samples, std::int32_t from, std::int32_t length, std::int32_t channel,
                                   std::int32_t channelCount, float& min, float& max)
{
    // A count below 1 would never leave the first sample.
    ScanRange(*samples, std::int64_t{from} + channel, std::int64_t{from} + length, std::max(channelCount, 1), min, max);
}

float AudioMath::Peak(Ref<Floats> samples, std::int32_t from, std::int32_t length)
{
    float min = 0.0f;
    float max = 0.0f;
    RangeMinMax(samples, from, length, min, max);
    // min is never above 0, so its absolute value is the depth of the negative side: a range from
    // -0.8 to 0.5 peaks at 0.8.
    return std::max(max, std::fabs(min));
}

float AudioMath::PeakStrided(Ref<Floats> samples, std::int32_t from, std::int32_t length, std::int32_t channel,
                             std::int32_t channelCount)
{
    float min = 0.0f;
    float max = 0.0f;
    RangeMinMaxStrided(samples, from, length, channel, channelCount, min, max);
    return std::max(max, std::fabs(min));
}

void AudioMath::Clamp(Ref<Floats> samples, float min, float max, std::int32_t& count)
{
    count = 0;
    for (float& v : *samples)
    {
        // Samples equal to a limit are neither changed nor counted.
        if (v > max)
        {
            v = max;
            ++count;
        }
        else if (v < min)
        {
            v = min;
            ++count;
        }
    }
}

std::int32_t AudioMath::IndexOfMaximum(Ref<Floats> samples)
{
    std::int32_t index = 0;
    float largest = 0.0f;
    for (std::int32_t i = 0; i < samples->Length(); ++i)
    {
        // The strict comparison keeps the first of equal peaks, and the sign counts: -0.9, 0.2,
        // 0.2 gives index 1.
        if (samples->Data()[i] > largest)
        {
            largest = samples->Data()[i];
            index = i;
        }
    }
    return index;
}

std::int32_t AudioMath::SamplesThatFit(std::int32_t length, std::int32_t wanted, float ratio)
{
    // With length 100 and ratio 1.5, wanted 80 would need 120 samples, so the result is 100 / 1.5
    // = 66; wanted 60 needs 90 and is returned as it is.
    if (length < static_cast<std::int32_t>(static_cast<float>(wanted) * ratio))
        return static_cast<std::int32_t>(static_cast<float>(length) / ratio);
    return wanted;
}

std::int32_t AudioMath::ScaledLength(std::int32_t n, float ratio)
{
    return static_cast<std::int32_t>(static_cast<float>(n) / ratio);
}

float AudioMath::SemitonesToRatio(float semitones)
{
    if (semitones == 0.0f)
        return 1.0f;
    // An octave is 12 semitones: 12 gives 2.0 and -12 gives 0.5.
    return static_cast<float>(std::pow(2.0, static_cast<double>(semitones) / 12.0));
}

float AudioMath::RatioToSemitones(float ratio)
{
    return static_cast<float>(12.0 * std::log2(static_cast<double>(ratio)));
}

float AudioMath::FrequencyToNote(float frequency, float reference)
{
    // The reference is the frequency of note 69. With a reference of 440, 880 lies one octave up
    // and gives 12 + 69 = 81.
    return static_cast<float>(12.0 * std::log2(static_cast<double>(frequency) / reference) + 69.0);
}

float AudioMath::NoteToFrequency(float note, float reference)
{
    // Inverse of FrequencyToNote. Note 9 lies five octaves below note 69, hence reference / 32;
    // for note 69 the power is 2^5 = 32 and the reference comes back.
    return static_cast<float>(static_cast<double>(reference) / 32.0 *
                              std::pow(2.0, (static_cast<double>(note) - 9.0) / 12.0));
}

void AudioMath::EnsureNameTables()
{
    // Threads that arrive during the first call wait until both tables are assigned. If building
    // them throws, the flag stays unset and the next call tries again.
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        auto sharps = quarn::Array<Ref<quarn::String>>::New(12);
        auto flats = quarn::Array<Ref<quarn::String>>::New(12);
        for (std::int32_t i = 0; i < 12; ++i)
        {
            (*sharps)[i] = quarn::Str(ToolkitTexts::kSharpNames[i]);
            // The left side is a std::string so that the characters are compared, not two
            // pointers.
            bool natural = std::string(ToolkitTexts::kSharpNames[i]) == ToolkitTexts::kFlatNames[i];
            (*flats)[i] = natural ? Ref<quarn::String>((*sharps)[i]) : quarn::Str(ToolkitTexts::kFlatNames[i]);
        }
        s_SharpNames = sharps;
        s_FlatNames = flats;
    });
}

Ref<quarn::Array<Ref<quarn::String>>> AudioMath::get_SharpNames()
{
    EnsureNameTables();
    return s_SharpNames;
}

Ref<quarn::Array<Ref<quarn::String>>> AudioMath::get_FlatNames()
{
    EnsureNameTables();
    return s_FlatNames;
}

Ref<quarn::String> AudioMath::NoteName(std::int32_t note, bool flats)
{
    // Note 12 is the first of octave 0. Note 69 takes entry 69 % 12 = 9 and octave 69 / 12 - 1 =
    // 4.
    if (note < 12)
        return quarn::Str("");
    EnsureNameTables();
    Ref<quarn::String> pitchClass = (*(flats ? s_FlatNames : s_SharpNames))[note % 12];
    return quarn::Str(pitchClass->ToUtf8() + std::to_string(note / 12 - 1));
}

bool AudioMath::IsPrime(std::int32_t n)
{
    if (n % 2 == 0)
        return n == 2;
    // Dividing instead of squaring d avoids overflow for a large n. For 49 the loop still reaches
    // d = 7, as 7 <= 49 / 7, and finds the divisor.
    for (std::int32_t d = 3; d <= n / d; d += 2)
        if (n % d == 0)
            return false;
    return true;
}

}  // namespace Game

QUARN_DEFINE(Game::AudioMath);
