/*
 * Holds the settings for preparing a sample and carries them out on a buffer. The setters here
 * clamp and store a value, then stamp it with the audio clock, so the owner of a prepared copy can
 * compare times instead of fields. Apply reads the settings and leaves the times alone.
 */
#include "Game/Audio/Toolkit/SampleProcessingOptions.h"

#include <algorithm>

#include "ScriptingApi/Audio/AudioSettings.h"

namespace Game
{

using quarn::Ref;

SampleProcessingOptions::SampleProcessingOptions(std::int32_t length, std::int32_t fadeIn, std::int32_t fadeOut,
                                                 std::int32_t extraLength, bool normalise, float level)
    : length(length), fadeIn(fadeIn), fadeOut(fadeOut), extraLength(extraLength), normalise(normalise), level(level)
{
    Stamp(true);
}

Ref<SampleProcessingOptions> SampleProcessingOptions::get_Default()
{
    // Made on first use by the default constructor, which does not stamp, so both times start at
    // 0. The object is shared: a setter called on it changes the default for every holder.
    if (!s_Default)
        s_Default = quarn::New<SampleProcessingOptions>();
    return s_Default;
}

void SampleProcessingOptions::Stamp(bool lengthChanged)
{
    // One clock reading serves both fields, so after a length change the two times are exactly
    // equal.
    const double now = OmbraEngine::AudioSettings::get_dspTime();
    lastChangeTime = now;
    if (lengthChanged)
        lastLengthChangeTime = now;
}

void SampleProcessingOptions::set_Length(std::int32_t value)
{
    length = std::max(value, kShortestLength);
    Stamp(true);
}

void SampleProcessingOptions::set_FadeIn(std::int32_t value)
{
    fadeIn = std::max(value, 0);
    Stamp(false);
}

void SampleProcessingOptions::set_FadeOut(std::int32_t value)
{
    fadeOut = std::max(value, 0);
    Stamp(false);
}

void SampleProcessingOptions::set_ExtraLength(std::int32_t value)
{
    extraLength = std::max(value, 0);
    Stamp(false);
}

void SampleProcessingOptions::set_Normalise(bool value)
{
    normalise = value;
    Stamp(false);
}

void SampleProcessingOptions::set_Reverse(bool value)
{
    reverse = value;
    Stamp(false);
}

void SampleProcessingOptions::set_Level(float value)
{
    level = std::max(value, 0.0f);
    // With normalise off the level is still stored; set_Normalise stamps later, and that makes the
    // new level count.
    if (normalise)
        Stamp(false);
}

void SampleProcessingOptions::SetLengthAndFades(std::int32_t newLength, std::int32_t newFadeIn, std::int32_t newFadeOut)
{
    length = std::max(newLength, kShortestLength);
    fadeIn = std::max(newFadeIn, 0);
    fadeOut = std::max(newFadeOut, 0);
    Stamp(true);
}

void SampleProcessingOptions::Apply(Ref<SampleBuffer> buffer)
{
    // Works in place, so a second run on the same buffer would reverse it back and fade it twice.
    // The length is not read here: the caller passes a window already cut to size.
    if (normalise)
        buffer->Normalise(level);
    if (reverse)
        buffer->ReverseAll();
    if (fadeIn > 0)
        buffer->FadeIn(fadeIn);
    if (fadeOut > 0)
        buffer->FadeOut(fadeOut);
}

}  // namespace Game

QUARN_DEFINE(Game::SampleProcessingOptions);
