// UiPalette: the fifteen entries, built once.

#include "Game/App/Data/MapTheme.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::ui_palette_tests
{

using Game::ColorPair;
using Game::MapTheme;
using Game::UiPalette;
using OmbraEngine::Color32;
using quarn::Ref;

// Compares the entries of UiPalette with a table of expected colours and checks how entries
// resolve against a light and a dark theme. Same compares all four channels, alpha included, since
// some entries differ from opaque in alpha alone or share their colour with a neighbour. The loop
// goes by index, so the order of the table's rows is as much a part of the check as the colours.
bool Same(Color32 a, Color32 b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Both colours of every entry as the palette states them.
TEST(UiPalette, TheFifteenEntries)
{
    // The first column is get_First and the second get_Second. In entries 5 to 10 and 12 the
    // second is the inverse of the first, for example 255 - 230 = 25. The inverse is opaque even
    // where the first colour is not, as in entries 9 and 10 with alpha 128 and 196.
    const Color32 expected[15][2] = {
        {{243, 243, 243, 255}, {54, 50, 55, 255}},    {{243, 243, 243, 255}, {243, 243, 243, 255}},
        {{54, 50, 55, 255}, {243, 243, 243, 255}},    {{82, 140, 189, 255}, {82, 140, 189, 255}},
        {{118, 186, 109, 255}, {118, 186, 109, 255}}, {{230, 227, 224, 255}, {25, 28, 31, 255}},
        {{163, 160, 157, 255}, {92, 95, 98, 255}},    {{132, 132, 130, 255}, {123, 123, 125, 255}},
        {{97, 97, 89, 255}, {158, 158, 166, 255}},    {{65, 48, 48, 128}, {190, 207, 207, 255}},
        {{65, 48, 48, 196}, {190, 207, 207, 255}},    {{178, 100, 101, 255}, {178, 100, 101, 255}},
        {{230, 227, 223, 255}, {25, 28, 32, 255}},    {{222, 221, 217, 255}, {41, 37, 42, 255}},
        {{195, 195, 195, 255}, {70, 50, 50, 255}},
    };
    for (std::int32_t i = 0; i < 15; ++i)
    {
        Ref<ColorPair> entry = UiPalette::Get(i);
        EXPECT_TRUE(Same(entry->get_First(), expected[i][0])) << "entry " << i;
        EXPECT_TRUE(Same(entry->get_Second(), expected[i][1])) << "entry " << i;
    }
    // Two calls must give the same object, not just equal colours.
    EXPECT_EQ(UiPalette::Get(4).Get(), UiPalette::Get(4).Get()) << "built once";
    // The valid indices are 0 to 14; the values on either side raise an exception.
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([] { UiPalette::Get(15); }));
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([] { UiPalette::Get(-1); }));
}

TEST(UiPalette, PlainEntriesLookTheSameInBothThemes)
{
    // Two main colours are enough to stand for the themes: channels of 243 make the first one
    // light, and channels of at most 55 make the second one dark.
    auto light = quarn::New<MapTheme>();
    light->mainColour = quarn::New<ColorPair>(Color32(243, 243, 243, 255), false);
    auto dark = quarn::New<MapTheme>();
    dark->mainColour = quarn::New<ColorPair>(Color32(54, 50, 55, 255), false);
    // These entries hold the same colour twice, so it does not matter which half Resolve picks.
    for (std::int32_t i : {1, 3, 4})
        EXPECT_TRUE(Same(UiPalette::Get(i)->Resolve(light), UiPalette::Get(i)->Resolve(dark))) << "entry " << i;
    // Entry 2 pairs 54, 50, 55 with 243, 243, 243, so a Resolve that ignored the theme would fail
    // here.
    EXPECT_FALSE(Same(UiPalette::Get(2)->Resolve(light), UiPalette::Get(2)->Resolve(dark)));
}

}  // namespace GameTests::ui_palette_tests
