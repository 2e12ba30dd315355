/*
 * Converts the constant palette rows into colour pairs on first use, keeps them in one shared
 * array, and registers the palette as the source of shared colours.
 */
#include "Game/App/Data/UiPalette.h"

namespace Game
{

using OmbraEngine::Color32;
using quarn::Ref;

namespace
{

Color32 ToColour(const std::array<std::uint8_t, 4>& rgba)
{
    return Color32(rgba[0], rgba[1], rgba[2], rgba[3]);
}

Ref<ColorPair> BuildEntry(const UiPaletteRow& row)
{
    switch (row.build)
    {
    case UiPaletteRow::Build::TwoColours: return quarn::New<ColorPair>(ToColour(row.first), ToColour(row.second));
    case UiPaletteRow::Build::OneColour: return quarn::New<ColorPair>(ToColour(row.first), false);
    case UiPaletteRow::Build::Inverted: return quarn::New<ColorPair>(ToColour(row.first), true);
    }
    // Reached only if the row's build value is none of the enumerators.
    return nullptr;
}

// The map themes' line labels take the palette's paper and ink
// (ColorPair.h).
const bool kSharedPaletteInstalled = [] {
    // Runs during static initialisation and stores just the function's address, so the palette is
    // not built yet.
    g_SharedPaletteQuery = &UiPalette::Get;
    return true;
}();

}  // namespace

Ref<quarn::Array<Ref<ColorPair>>> UiPalette::Entries()
{
    if (!s_Entries)
    {
        auto entries = quarn::Array<Ref<ColorPair>>::New(kUiPaletteSize);
        for (std::int32_t i = 0; i < kUiPaletteSize; ++i)
            entries[i] = BuildEntry(kUiPaletteTable[static_cast<std::size_t>(i)]);
        // Assigned after the loop, so the shared field does not hold a partly filled array.
        s_Entries = entries;
    }
    return s_Entries;
}

}  // namespace Game

QUARN_DEFINE(Game::UiPalette);
