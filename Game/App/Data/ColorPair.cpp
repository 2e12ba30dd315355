/*
 * Picks one of a pair's two colours for the palette in force, and builds pairs from JSON, where
 * the alternate colour is read, inverted or copied from the main one.
 */
#include "Game/App/Data/ColorPair.h"

#include "Game/App/Data/MapTheme.h"
#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/MapDataKeys.h"

namespace Game
{

using OmbraEngine::Color32;
using quarn::Ref;

void ColorPair::QuarnDescribe(quarn::ClassBuilder<ColorPair>& quarnBuilder)
{
    QUARN_FIELD(First);
    QUARN_FIELD(Second);
    QUARN_METHOD(get_First);
    QUARN_METHOD(get_Second);
    QUARN_METHOD(Resolve);
    QUARN_METHOD(ResolveCurrent);
    QUARN_METHOD(FromJson);
}

Color32 ColorPair::Resolve(Ref<MapTheme> theme)
{
    // IsDark resolves the theme's main colour through ResolveCurrent, so the player's preference
    // counts on both paths.
    if (!theme)
        return IsAlternatePaletteOn() ? Second : First;
    return theme->IsDark() ? Second : First;
}

Color32 ColorPair::ResolveCurrent(Ref<ColorPair> pair)
{
    const bool alternate = IsAlternatePaletteOn();
    return alternate ? pair->Second : pair->First;
}

Ref<ColorPair> ColorPair::FromJson(Ref<JsonDict> data, bool invert)
{
    const Color32 white(255, 255, 255, 255);
    if (!data)
        return quarn::New<ColorPair>(white, invert ? Color32(0, 0, 0, 255) : white);
    const Color32 main = data->GetColour(quarn::Str(MapDataKeys::kColour));
    Ref<quarn::String> alternateKey = quarn::Str(MapDataKeys::kAlternateColour);
    // The key's presence decides, not its value: a malformed alternate colour reads as opaque
    // white and is not replaced by the inverse.
    if (data->ContainsKey(alternateKey))
        return quarn::New<ColorPair>(main, data->GetColour(alternateKey));
    return quarn::New<ColorPair>(main, invert);
}

}  // namespace Game

QUARN_DEFINE(Game::ColorPair);
