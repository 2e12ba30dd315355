/*
 * Builds map themes and their colour styles from JSON, then answers drawing code with colours
 * resolved at each call, so a palette change shows at once. The line helpers (label, blend,
 * variant) start from GetEntry and therefore follow the override theme as well. Contrast and disc
 * colours are chosen by distance in luminance.
 */
#include "Game/App/Data/MapTheme.h"

#include <cmath>

#include "Game/App/Data/ThemeCatalogue.h"
#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/MapDataKeys.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Foundation/HslColor.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using OmbraEngine::Color32;
using quarn::Ref;

Ref<ColourStyle> ColourStyle::FromJson(Ref<quarn::Object> data)
{
    Ref<JsonDict> dict = quarn::As<JsonDict>(data);
    if (!dict)
        return nullptr;
    Ref<ColorPair> primary = ColorPair::FromJson(dict->GetDict(quarn::Str(MapDataKeys::kStylePrimary)), true);
    Ref<quarn::String> secondaryKey = quarn::Str(MapDataKeys::kStyleSecondary);
    // An absent secondary stays null instead of becoming a default pair, which lets
    // ComputeDiscColour see that there is nothing to choose between.
    Ref<ColorPair> secondary =
        dict->ContainsKey(secondaryKey) ? ColorPair::FromJson(dict->GetDict(secondaryKey), true) : nullptr;
    const float value = dict->GetFloat(quarn::Str(MapDataKeys::kStyleValue), 0.0f);
    return quarn::New<ColourStyle>(primary, secondary, value);
}

Ref<MapTheme> MapTheme::FromJson(Ref<quarn::Object> data)
{
    Ref<JsonDict> dict = quarn::As<JsonDict>(data);
    if (!dict)
        return nullptr;
    auto theme = quarn::New<MapTheme>();
    theme->themeId = dict->GetString(quarn::Str(MapDataKeys::kThemeId));
    theme->themeLocaleName = dict->GetString(quarn::Str(MapDataKeys::kThemeLocale));
    theme->mainColour = ColorPair::FromJson(dict->GetDict(quarn::Str(MapDataKeys::kThemeMainColour)), true);
    theme->firstStyle = ColourStyle::FromJson(dict->Get(quarn::Str(MapDataKeys::kThemeFirstStyle)));
    theme->style = ColourStyle::FromJson(dict->Get(quarn::Str(MapDataKeys::kThemeStyle)));
    Ref<quarn::String> passengerKey = quarn::Str(MapDataKeys::kThemePassengerColour);
    if (dict->ContainsKey(passengerKey))
        theme->passengerColour = ColorPair::FromJson(dict->GetDict(passengerKey), true);

    Ref<JsonList> lines = dict->GetList(quarn::Str(MapDataKeys::kThemeLineColours));
    if (!lines)
    {
        OmbraEngine::Debug::LogError(quarn::Str("Map theme '" + (theme->themeId ? theme->themeId->ToUtf8() : "") +
                                                "' has no line colours; the theme is not loaded"));
        return nullptr;
    }
    theme->lineColours = quarn::Array<Ref<ColorPair>>::New(lines->Count());
    // Without inversion, a line given one colour keeps it in both palettes.
    for (std::int32_t i = 0; i < lines->Count(); ++i)
        theme->lineColours[i] = ColorPair::FromJson(lines->GetDict(i), false);

    Ref<quarn::String> discKey = quarn::Str(MapDataKeys::kThemeDiscColour);
    if (dict->ContainsKey(discKey))
        theme->discColour = ColorPair::FromJson(dict->GetDict(discKey), true);
    else
        theme->discColour = ComputeDiscColour(theme->mainColour, theme->style);
    return theme;
}

// For each palette apart: of the style's two colours, the one whose
// luminance lies further from the main colour's (the secondary on a tie).
Ref<ColorPair> MapTheme::ComputeDiscColour(const Ref<ColorPair>& main, const Ref<ColourStyle>& style)
{
    if (!main || !style || !style->primary || !style->secondary)
        return nullptr;
    // With a main luminance of 255, candidates at 0 and 128 lie 255 and 127 away, so the first is
    // taken.
    auto pick = [](Color32 m, Color32 a, Color32 b) {
        const float toA = std::fabs(Luminance(m) - Luminance(a));
        const float toB = std::fabs(Luminance(m) - Luminance(b));
        return toA > toB ? a : b;
    };
    return quarn::New<ColorPair>(
        pick(main->get_First(), style->primary->get_First(), style->secondary->get_First()),
        pick(main->get_Second(), style->primary->get_Second(), style->secondary->get_Second()));
}

bool MapTheme::IsDark()
{
    // Each channel must be below 128: (0, 0, 200) is not dark although its luminance is low.
    // ColorPair::Resolve calls this method, so using ResolveCurrent here keeps the two from
    // calling each other endlessly.
    const Color32 main = ColorPair::ResolveCurrent(mainColour);
    return main.r < 128 && main.g < 128 && main.b < 128;
}

Ref<LocaleInfo> MapTheme::GetLocale()
{
    // A found locale is kept for the theme's lifetime; a failed lookup leaves the field null, so
    // the next call searches again.
    if (!themeLocale && themeLocaleName)
        themeLocale = LocalisationManager::GetInstance()->FindLocale(themeLocaleName);
    return themeLocale;
}

Color32 MapTheme::GetEntry(std::int32_t index, bool ignoreOverride)
{
    if (!ignoreOverride && g_ThemeOverrideQuery != nullptr && g_ThemeOverrideQuery())
    {
        Ref<MapTheme> overrideTheme = ThemeCatalogue::GetInstance()->GetOverrideTheme();
        // The comparison with this ends the recursion: the override theme, asked in turn, finds
        // itself and falls through to its own list. The index must then fit the override theme's
        // line colours, not this theme's.
        if (overrideTheme && overrideTheme.Get() != this)
            return overrideTheme->GetEntry(index, false);
    }
    return ColorPair::ResolveCurrent(lineColours[index]);
}

Color32 MapTheme::GetContrastColour()
{
    // The second style must be present with both pairs, since neither is checked here. A tie goes
    // to the primary, the opposite of ComputeDiscColour.
    const Color32 main = ColorPair::ResolveCurrent(mainColour);
    const Color32 first = ColorPair::ResolveCurrent(style->primary);
    const Color32 second = ColorPair::ResolveCurrent(style->secondary);
    const float toFirst = std::fabs(Luminance(first) - Luminance(main));
    const float toSecond = std::fabs(Luminance(second) - Luminance(main));
    return toSecond > toFirst ? second : first;
}

namespace
{

Ref<ColorPair> SharedPaletteEntry(std::int32_t entry)
{
    if (g_SharedPaletteQuery == nullptr)
        quarn::Throw<quarn::InvalidOperationException>("The interface palette is not installed");
    return g_SharedPaletteQuery(entry);
}

}  // namespace

Color32 MapTheme::GetLineLabelColour(std::int32_t index)
{
    // The hue is that of the colour actually drawn, override included, so the label suits what
    // lies beneath it. Exactly 45 or 75 degrees still gets paper.
    const float hue = HslColor::FromColor(GetEntry(index, false)).Hue;
    const bool yellow = hue > 45.0f && hue < 75.0f;
    return ColorPair::ResolveCurrent(SharedPaletteEntry(yellow ? kInkEntry : kPaperEntry));
}

Color32 MapTheme::GetLineBlend(std::int32_t index)
{
    // The line colour may come from the override theme, but the main colour is this theme's own.
    return Color32::Lerp(GetEntry(index, false), ColorPair::ResolveCurrent(mainColour), 0.5f);
}

OmbraEngine::Color MapTheme::GetLineVariant(std::int32_t index, bool blended)
{
    const HslColor hsl = HslColor::FromColor(blended ? GetLineBlend(index) : GetEntry(index, false));
    float lightness = hsl.Lightness;
    // Lightness is tested before hue, so a green at 0.75 drops to 0.55. At 0.4 a green rises to
    // 0.52 and a blue to 0.7. Raised values started below 0.7 and so stay below 1.
    if (lightness >= 0.7f)
        lightness -= 0.2f;
    else if (hsl.Hue > 90.0f && hsl.Hue < 150.0f)
        lightness += 0.12f;
    else
        lightness += 0.3f;
    return HslColor::ToColor(hsl.Hue + 10.0f, hsl.Saturation, lightness, hsl.Alpha);
}

float MapTheme::Luminance(Color32 colour)
{
    // The weights add up to 1, so results run from 0 to 255. Full green gives about 182, full blue
    // about 18; alpha is ignored.
    return 0.2126f * colour.r + 0.7152f * colour.g + 0.0722f * colour.b;
}

}  // namespace Game

QUARN_DEFINE(Game::ColourStyle);
QUARN_DEFINE(Game::MapTheme);
