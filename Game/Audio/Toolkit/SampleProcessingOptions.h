#pragma once
// SampleProcessingOptions: how a sample is prepared before it is played: a
// length, linear fades at both ends, normalisation to a level and reversal,
// with the audio-clock times of the last change (any setting) and of the
// last length change, by which a prepared copy knows it is stale.
//
// Contract:
// - The shared default instance (get_Default) has every field 0 and false:
//   it means nothing is to be done.
// - The constructors store their values as given; the setters keep the
//   rules: a length below 64 becomes 64, fades, the extra length and the
//   level below 0 become 0. Every setter stamps the change time with the
//   audio clock; the length setters stamp the length change time too. The
//   level setter stamps only while normalise is on (the level does not
//   change the prepared sample otherwise).
// - Apply runs on the given window in this order: normalise, reverse, fade
//   in, fade out; the fade-in therefore fades the start of the reversed
//   sample. The extra length is not used by Apply.

#include <cstdint>

#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class SampleProcessingOptions final : public quarn::Object
{
public:
    static constexpr std::int32_t kShortestLength = 64;

    SampleProcessingOptions() = default;
    SampleProcessingOptions(std::int32_t length, std::int32_t fadeIn, std::int32_t fadeOut, std::int32_t extraLength,
                            bool normalise, float level);

    static quarn::Ref<SampleProcessingOptions> get_Default();

    double get_LastChangeTime() const { return lastChangeTime; }
    void set_LastChangeTime(double value) { lastChangeTime = value; }
    double get_LastLengthChangeTime() const { return lastLengthChangeTime; }
    void set_LastLengthChangeTime(double value) { lastLengthChangeTime = value; }

    std::int32_t get_Length() const { return length; }
    void set_Length(std::int32_t value);
    std::int32_t get_FadeIn() const { return fadeIn; }
    void set_FadeIn(std::int32_t value);
    std::int32_t get_FadeOut() const { return fadeOut; }
    void set_FadeOut(std::int32_t value);
    std::int32_t get_ExtraLength() const { return extraLength; }
    void set_ExtraLength(std::int32_t value);
    bool get_Normalise() const { return normalise; }
    void set_Normalise(bool value);
    bool get_Reverse() const { return reverse; }
    void set_Reverse(bool value);
    float get_Level() const { return level; }
    void set_Level(float value);
    // Length, fade-in and fade-out at once, with their rules.
    void SetLengthAndFades(std::int32_t newLength, std::int32_t newFadeIn, std::int32_t newFadeOut);

    void Apply(quarn::Ref<SampleBuffer> buffer);

    double lastChangeTime = 0.0;
    double lastLengthChangeTime = 0.0;
    std::int32_t length = 0;
    std::int32_t fadeIn = 0;
    std::int32_t fadeOut = 0;
    std::int32_t extraLength = 0;
    bool normalise = false;
    bool reverse = false;
    float level = 0.0f;

    static inline quarn::Ref<SampleProcessingOptions> s_Default;

    QUARN_CLASS("Game", SampleProcessingOptions, quarn::Object)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(lastChangeTime, FieldFlags::Private);
        QUARN_FIELD(lastLengthChangeTime, FieldFlags::Private);
        QUARN_FIELD(length, FieldFlags::Private);
        QUARN_FIELD(fadeIn, FieldFlags::Private);
        QUARN_FIELD(fadeOut, FieldFlags::Private);
        QUARN_FIELD(extraLength, FieldFlags::Private);
        QUARN_FIELD(normalise, FieldFlags::Private);
        QUARN_FIELD(reverse, FieldFlags::Private);
        QUARN_FIELD(level, FieldFlags::Private);
        QUARN_STATIC_FIELD(s_Default, FieldFlags::Private);
        QUARN_METHOD(get_Default);
        QUARN_METHOD(get_LastChangeTime);
        QUARN_METHOD(set_LastChangeTime);
        QUARN_METHOD(get_LastLengthChangeTime);
        QUARN_METHOD(set_LastLengthChangeTime);
        QUARN_METHOD(get_Length);
        QUARN_METHOD(set_Length);
        QUARN_METHOD(get_FadeIn);
        QUARN_METHOD(set_FadeIn);
        QUARN_METHOD(get_FadeOut);
        QUARN_METHOD(set_FadeOut);
        QUARN_METHOD(get_ExtraLength);
        QUARN_METHOD(set_ExtraLength);
        QUARN_METHOD(get_Normalise);
        QUARN_METHOD(set_Normalise);
        QUARN_METHOD(get_Reverse);
        QUARN_METHOD(set_Reverse);
        QUARN_METHOD(get_Level);
        QUARN_METHOD(set_Level);
        QUARN_METHOD(SetLengthAndFades);
        QUARN_METHOD(Apply);
    }

private:
    void Stamp(bool lengthChanged);
};

}  // namespace Game
