#pragma once
// ColorPair: the game's themed colour. Every widget, label, marker and shape
// that has a colour holds one and asks it for the colour of the palette in
// force: `First` for the normal (light) palette, `Second` for the alternate
// (dark) one. Immutable after construction.
//
// Which colour applies:
// - Resolve(theme): `Second` when the theme is dark (MapTheme::IsDark), else
//   `First`; with no theme, as ResolveCurrent.
// - ResolveCurrent(pair): `Second` while the player profile's
//   alternate-palette preference is set, else `First`. The preference is
//   read on every call, never cached, through g_AlternatePaletteQuery: the
//   profile store installs it; until then the preference reads false, a
//   fresh profile's value.
// Main thread only.

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"

namespace Game
{

class JsonDict;
class MapTheme;

// Reads the profile's alternate-palette preference; null reads false.
using AlternatePaletteQuery = bool (*)();
inline AlternatePaletteQuery g_AlternatePaletteQuery = nullptr;

class ColorPair;

// The interface palette's colour pair of an entry, for code that may not
// include the widgets (the map themes' line labels). The palette
// (UiPalette) installs it when the program starts.
using SharedPaletteQuery = quarn::Ref<ColorPair> (*)(std::int32_t entry);
inline SharedPaletteQuery g_SharedPaletteQuery = nullptr;

class ColorPair final : public quarn::Object
{
public:
    using Color32 = OmbraEngine::Color32;

    // `Second` is the colour's inverse (255 minus red, green and blue, alpha
    // 255) when `invert` is set, else the colour itself.
    ColorPair(Color32 colour, bool invert) : First(colour), Second(invert ? Inverse(colour) : colour) {}
    ColorPair(Color32 first, Color32 second) : First(first), Second(second) {}

    Color32 get_First() { return First; }
    Color32 get_Second() { return Second; }

    Color32 Resolve(quarn::Ref<MapTheme> theme);
    // A null pair raises NullReferenceException.
    static Color32 ResolveCurrent(quarn::Ref<ColorPair> pair);
    static bool IsAlternatePaletteOn() { return g_AlternatePaletteQuery != nullptr && g_AlternatePaletteQuery(); }

    // A pair read from a JSON object (MapDataKeys' colour keys): the main
    // colour by the game's colour rule (a list of 3 or 4 integers, anything
    // else opaque white); the alternate one when its key is present, else
    // the main colour's inverse when `invert` is set, else the main colour.
    // No object gives (white, black) with `invert`, (white, white) without.
    static quarn::Ref<ColorPair> FromJson(quarn::Ref<JsonDict> data, bool invert);

    // 255 minus each of red, green and blue; alpha 255.
    static Color32 Inverse(Color32 colour)
    {
        return Color32(static_cast<std::uint8_t>(255 - colour.r), static_cast<std::uint8_t>(255 - colour.g),
                       static_cast<std::uint8_t>(255 - colour.b), 255);
    }

    // Described in ColorPair.cpp, where MapTheme and JsonDict are complete.
    QUARN_CLASS("Game", ColorPair, quarn::Object);

private:
    Color32 First;
    Color32 Second;
};

}  // namespace Game
