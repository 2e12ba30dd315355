#pragma once
// MapTheme and ColourStyle: the colours a map is drawn in. Every colour is a
// ColorPair whose alternate-palette colour applies while the theme (or the
// profile) asks for it.
//
// MapTheme::FromJson reads a theme from its JSON object (keys in
// MapDataKeys.h):
// - the main colour, whose alternate colour defaults to its inverse;
// - two colour styles, each null when absent;
// - the passenger colour, when present (alternate default: the inverse);
// - the line colours, one pair per line colour slot in slot order (alternate
//   default: the same colour); the list is required, and a theme without it
//   is reported and not built;
// - the disc colour: given, or else computed from the main colour and the
//   second style's two pairs (the one further in luminance from the main
//   colour, for each palette apart); null when neither is possible.
// The locale is kept by name until the localisation manager resolves it.
// Main thread only.

#include <cstdint>

#include "Game/App/Data/ColorPair.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class JsonDict;

class ColourStyle final : public quarn::Object
{
public:
    ColourStyle(quarn::Ref<ColorPair> primary, quarn::Ref<ColorPair> secondary, float value)
        : primary(primary), secondary(secondary), value(value)
    {
    }

    quarn::Ref<ColorPair> primary;
    quarn::Ref<ColorPair> secondary;  // may be null
    float value = 0.0f;

    quarn::Ref<ColorPair> GetColour() { return primary; }
    quarn::Ref<ColorPair> GetSecondary() { return secondary; }
    float GetValue() { return value; }

    // Null when `data` is not a JSON object. Both pairs default their
    // alternate colour to the inverse; the value defaults to 0.
    static quarn::Ref<ColourStyle> FromJson(quarn::Ref<quarn::Object> data);

    QUARN_CLASS("Game", ColourStyle, quarn::Object)
    {
        QUARN_FIELD(primary);
        QUARN_FIELD(secondary);
        QUARN_FIELD(value);
        QUARN_METHOD(GetColour);
        QUARN_METHOD(GetSecondary);
        QUARN_METHOD(GetValue);
        QUARN_METHOD(FromJson);
    }
};

class MapTheme final : public quarn::Object
{
public:
    quarn::Ref<quarn::String> themeId;
    quarn::Ref<quarn::String> themeLocaleName;
    quarn::Ref<ColorPair> mainColour;
    quarn::Ref<ColourStyle> firstStyle;
    quarn::Ref<ColourStyle> style;
    quarn::Ref<ColorPair> discColour;
    quarn::Ref<ColorPair> passengerColour;
    quarn::Ref<quarn::Array<quarn::Ref<ColorPair>>> lineColours;

    // Null when `data` is not a JSON object or has no line colours.
    static quarn::Ref<MapTheme> FromJson(quarn::Ref<quarn::Object> data);

    quarn::Ref<ColorPair> GetColour() { return mainColour; }
    quarn::Ref<ColourStyle> GetFirstStyle() { return firstStyle; }
    quarn::Ref<ColourStyle> GetStyle() { return style; }
    quarn::Ref<ColorPair> GetDiscColour() { return discColour; }
    std::int32_t GetLineColourCount() { return lineColours->Length(); }
    // The passenger colour, else the second style's secondary pair.
    quarn::Ref<ColorPair> GetPassengerColour() { return passengerColour ? passengerColour : style->secondary; }
    // The main colour for the palette in force has red, green and blue all
    // below 128.
    bool IsDark();
    // 0.2126 R + 0.7152 G + 0.0722 B over the 0-255 channels.
    static float Luminance(OmbraEngine::Color32 colour);

    QUARN_CLASS("Game", MapTheme, quarn::Object)
    {
        QUARN_FIELD(themeId);
        QUARN_FIELD(themeLocaleName);
        QUARN_FIELD(mainColour);
        QUARN_FIELD(firstStyle);
        QUARN_FIELD(style);
        QUARN_FIELD(discColour);
        QUARN_FIELD(passengerColour);
        QUARN_FIELD(lineColours);
        QUARN_METHOD(FromJson);
        QUARN_METHOD(GetColour);
        QUARN_METHOD(GetFirstStyle);
        QUARN_METHOD(GetStyle);
        QUARN_METHOD(GetDiscColour);
        QUARN_METHOD(GetLineColourCount);
        QUARN_METHOD(GetPassengerColour);
        QUARN_METHOD(IsDark);
        QUARN_METHOD(Luminance);
    }

private:
    static quarn::Ref<ColorPair> ComputeDiscColour(const quarn::Ref<ColorPair>& main,
                                                   const quarn::Ref<ColourStyle>& style);
};

}  // namespace Game
