#pragma once
// UiPalette: the interface's table of 15 colour pairs, read by index by the
// widgets, labels and panels (for example 0 backgrounds and glyphs on
// buttons, 2 the ink of enabled buttons, 6 and 7 disabled states). Built
// once, on first use, from kUiPaletteTable and never changed afterwards; an
// index outside 0-14 raises IndexOutOfRangeException. Main thread only.

#include <array>
#include <cstdint>

#include "Game/App/Data/ColorPair.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

// One entry of the table: two explicit colours, or one colour whose partner
// is its inverse (`inverted`) or itself.
struct UiPaletteRow
{
    enum class Build
    {
        TwoColours,
        OneColour,
        Inverted,
    };
    std::array<std::uint8_t, 4> first;   // red, green, blue, alpha
    std::array<std::uint8_t, 4> second;  // used by TwoColours only
    Build build;
};

inline constexpr std::int32_t kUiPaletteSize = 15;

// clang-format off
inline constexpr std::array<UiPaletteRow, kUiPaletteSize> kUiPaletteTable = {{
    {{243, 243, 243, 255}, {54, 50, 55, 255},    UiPaletteRow::Build::TwoColours},  // 0
    {{243, 243, 243, 255}, {},                   UiPaletteRow::Build::OneColour},   // 1
    {{54, 50, 55, 255},    {243, 243, 243, 255}, UiPaletteRow::Build::TwoColours},  // 2
    {{82, 140, 189, 255},  {},                   UiPaletteRow::Build::OneColour},   // 3
    {{118, 186, 109, 255}, {},                   UiPaletteRow::Build::OneColour},   // 4
    {{230, 227, 224, 255}, {},                   UiPaletteRow::Build::Inverted},    // 5
    {{163, 160, 157, 255}, {},                   UiPaletteRow::Build::Inverted},    // 6
    {{132, 132, 130, 255}, {},                   UiPaletteRow::Build::Inverted},    // 7
    {{97, 97, 89, 255},    {},                   UiPaletteRow::Build::Inverted},    // 8
    {{65, 48, 48, 128},    {},                   UiPaletteRow::Build::Inverted},    // 9
    {{65, 48, 48, 196},    {},                   UiPaletteRow::Build::Inverted},    // 10
    {{178, 100, 101, 255}, {178, 100, 101, 255}, UiPaletteRow::Build::TwoColours},  // 11
    {{230, 227, 223, 255}, {},                   UiPaletteRow::Build::Inverted},    // 12
    {{222, 221, 217, 255}, {41, 37, 42, 255},    UiPaletteRow::Build::TwoColours},  // 13
    {{195, 195, 195, 255}, {70, 50, 50, 255},    UiPaletteRow::Build::TwoColours},  // 14
}};
// clang-format on

class UiPalette final : public quarn::Object
{
public:
    static quarn::Ref<ColorPair> Get(std::int32_t index) { return Entries()[index]; }
    // The entry's second colour on a dark theme, its first otherwise.
    static OmbraEngine::Color32 Pick(std::int32_t index, bool dark)
    {
        quarn::Ref<ColorPair> pair = Get(index);
        return dark ? pair->get_Second() : pair->get_First();
    }
    static quarn::Ref<quarn::Array<quarn::Ref<ColorPair>>> Entries();
    // How much of its own colour an item button's row icon keeps at its
    // place in the row (0 the leaving one, then nearest the button first);
    // the rest is the map's colour, so the row fades away from the button.
    // Places past the table take its last weight.
    static float IconBlendWeight(std::int32_t position)
    {
        constexpr float kWeights[] = {1.0f, 0.8f, 0.6f, 0.4f};
        if (position < 0)
            position = 0;
        return kWeights[position < 4 ? position : 3];
    }

    QUARN_CLASS("Game", UiPalette, quarn::Object)
    {
        QUARN_METHOD(Get);
        QUARN_METHOD(Pick);
        QUARN_METHOD(Entries);
        QUARN_METHOD(IconBlendWeight);
    }

private:
    static inline quarn::Ref<quarn::Array<quarn::Ref<ColorPair>>> s_Entries;
};

}  // namespace Game
