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
// The locale is kept by name until GetLocale asks the localisation manager
// for it (FindLocale), so themes may be read before the locale tables.
//
// Colours for drawing, all resolved for the palette in force
// (ColorPair::ResolveCurrent):
// - GetEntry (index, ignoreOverride): line colour `index`; while the
//   player's preferences ask for the override theme (g_ThemeOverrideQuery)
//   and the catalogue has one, every other theme gives the override theme's
//   colour instead (unless ignoreOverride). An index outside the line
//   colours raises IndexOutOfRangeException.
// - GetContrastColour: of the second style's two colours, the one further
//   in luminance from the main colour (the primary on a tie).
// - GetLineLabelColour: the interface palette's ink (entry 2) on yellow
//   lines (hue strictly between 45 and 75 degrees), its paper (entry 0) on
//   every other line.
// - GetLineBlend: the line colour halfway to the main colour, per channel
//   (alpha too), truncated.
// - GetLineVariant: the line colour (or its blend) with the hue turned by 10
//   degrees and the lightness moved: down 0.2 from 0.7 up, else up 0.12 on
//   green lines (hue strictly between 90 and 150), else up 0.3; the
//   lightness is not clamped.
// The interface palette is read through g_SharedPaletteQuery (ColorPair.h),
// which the palette installs when the program starts, since the model never
// includes the widgets; without it GetLineLabelColour raises
// InvalidOperationException. Main thread only.

#include <cstdint>

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Localisation/LocaleInfo.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class JsonDict;

// Whether the player's preferences ask for the override theme's line
// colours. The profile store installs it; until then it reads false.
using ThemeOverrideQuery = bool (*)();
inline ThemeOverrideQuery g_ThemeOverrideQuery = nullptr;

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
    // The interface palette's entries the line labels take.
    static constexpr std::int32_t kPaperEntry = 0;
    static constexpr std::int32_t kInkEntry = 2;

    quarn::Ref<quarn::String> themeId;
    quarn::Ref<quarn::String> themeLocaleName;
    quarn::Ref<LocaleInfo> themeLocale;  // found on the first GetLocale
    quarn::Ref<ColorPair> mainColour;
    quarn::Ref<ColourStyle> firstStyle;
    quarn::Ref<ColourStyle> style;
    quarn::Ref<ColorPair> discColour;
    quarn::Ref<ColorPair> passengerColour;
    quarn::Ref<quarn::Array<quarn::Ref<ColorPair>>> lineColours;

    // Null when `data` is not a JSON object or has no line colours.
    static quarn::Ref<MapTheme> FromJson(quarn::Ref<quarn::Object> data);

    quarn::Ref<quarn::String> GetId() { return themeId; }
    // The locale the theme's data names, or null when no loaded locale has
    // that name (asked again on the next call).
    quarn::Ref<LocaleInfo> GetLocale();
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
    OmbraEngine::Color32 GetEntry(std::int32_t index, bool ignoreOverride);
    OmbraEngine::Color32 GetContrastColour();
    OmbraEngine::Color32 GetLineLabelColour(std::int32_t index);
    OmbraEngine::Color32 GetLineBlend(std::int32_t index);
    OmbraEngine::Color GetLineVariant(std::int32_t index, bool blended);
    // 0.2126 R + 0.7152 G + 0.0722 B over the 0-255 channels.
    static float Luminance(OmbraEngine::Color32 colour);

    QUARN_CLASS("Game", MapTheme, quarn::Object)
    {
        QUARN_FIELD(themeId);
        QUARN_FIELD(themeLocaleName);
        QUARN_FIELD(themeLocale, quarn::FieldFlags::Private);
        QUARN_FIELD(mainColour);
        QUARN_FIELD(firstStyle);
        QUARN_FIELD(style);
        QUARN_FIELD(discColour);
        QUARN_FIELD(passengerColour);
        QUARN_FIELD(lineColours);
        QUARN_METHOD(FromJson);
        QUARN_METHOD(GetId);
        QUARN_METHOD(GetLocale);
        QUARN_METHOD(GetColour);
        QUARN_METHOD(GetFirstStyle);
        QUARN_METHOD(GetStyle);
        QUARN_METHOD(GetDiscColour);
        QUARN_METHOD(GetLineColourCount);
        QUARN_METHOD(GetPassengerColour);
        QUARN_METHOD(IsDark);
        QUARN_METHOD(GetEntry);
        QUARN_METHOD(GetContrastColour);
        QUARN_METHOD(GetLineLabelColour);
        QUARN_METHOD(GetLineBlend);
        QUARN_METHOD(GetLineVariant);
        QUARN_METHOD(Luminance);
    }

private:
    static quarn::Ref<ColorPair> ComputeDiscColour(const quarn::Ref<ColorPair>& main,
                                                   const quarn::Ref<ColourStyle>& style);
};

}  // namespace Game
