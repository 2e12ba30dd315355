// ColorPair: construction, resolution by theme darkness and by the profile's
// alternate-palette preference, and the JSON form.

#include <string>

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/MapTheme.h"
#include "Game/App/Json/JsonAccess.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::color_pair_tests
{

using Game::ColorPair;
using Game::JsonAccess;
using Game::JsonDict;
using Game::MapTheme;
using OmbraEngine::Color32;
using quarn::Ref;

std::string Text(Color32 c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

Ref<JsonDict> Dict(const std::string& json)
{
    return JsonAccess::AsDict(JsonAccess::TryParse(quarn::Str(json)));
}

// The profile's alternate-palette preference while the fixture lives.
class AlternatePalette : public ::testing::Test
{
protected:
    static inline bool s_On = false;
    void SetUp() override
    {
        s_On = false;
        Game::g_AlternatePaletteQuery = [] { return s_On; };
    }
    void TearDown() override { Game::g_AlternatePaletteQuery = nullptr; }
    static Ref<MapTheme> ThemeWithMain(Color32 light, Color32 dark)
    {
        auto theme = quarn::New<MapTheme>();
        theme->mainColour = quarn::New<ColorPair>(light, dark);
        return theme;
    }
};

TEST(ColorPair, TheInverseIsAlwaysOpaque)
{
    auto pair = quarn::New<ColorPair>(Color32(0, 0, 0, 128), true);
    EXPECT_EQ(Text(pair->get_First()), "0,0,0,128");
    EXPECT_EQ(Text(pair->get_Second()), "255,255,255,255");
    auto same = quarn::New<ColorPair>(Color32(10, 20, 30, 40), false);
    EXPECT_EQ(Text(same->get_Second()), "10,20,30,40");
    auto two = quarn::New<ColorPair>(Color32(1, 2, 3, 4), Color32(5, 6, 7, 8));
    EXPECT_EQ(Text(two->get_First()) + "/" + Text(two->get_Second()), "1,2,3,4/5,6,7,8");
}

TEST(ColorPair, WithoutAProfileStoreThePreferenceReadsOff)
{
    ASSERT_EQ(Game::g_AlternatePaletteQuery, nullptr);
    auto pair = quarn::New<ColorPair>(Color32(1, 1, 1, 255), Color32(2, 2, 2, 255));
    EXPECT_EQ(ColorPair::ResolveCurrent(pair).r, 1);
    EXPECT_EQ(pair->Resolve(nullptr).r, 1);
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { ColorPair::ResolveCurrent(nullptr); }));
}

TEST_F(AlternatePalette, WithoutAThemeThePreferenceDecidesOnEveryCall)
{
    auto pair = quarn::New<ColorPair>(Color32(1, 1, 1, 255), Color32(2, 2, 2, 255));
    EXPECT_EQ(pair->Resolve(nullptr).r, 1);
    s_On = true;
    EXPECT_EQ(pair->Resolve(nullptr).r, 2) << "read again, never cached";
    EXPECT_EQ(ColorPair::ResolveCurrent(pair).r, 2);
    s_On = false;
    EXPECT_EQ(ColorPair::ResolveCurrent(pair).r, 1);
}

// A theme's darkness is its main colour under the current palette; the
// preference reaches a pair resolved against a theme only through it.
TEST_F(AlternatePalette, AThemeDecidesByItsOwnDarkness)
{
    auto pair = quarn::New<ColorPair>(Color32(1, 1, 1, 255), Color32(2, 2, 2, 255));
    Ref<MapTheme> lightThenDark = ThemeWithMain(Color32(243, 243, 243, 255), Color32(54, 50, 55, 255));
    Ref<MapTheme> alwaysDark = ThemeWithMain(Color32(54, 50, 55, 255), Color32(54, 50, 55, 255));
    Ref<MapTheme> notDark = ThemeWithMain(Color32(128, 0, 0, 255), Color32(128, 0, 0, 255));
    EXPECT_EQ(pair->Resolve(lightThenDark).r, 1);
    EXPECT_EQ(pair->Resolve(alwaysDark).r, 2);
    EXPECT_EQ(pair->Resolve(notDark).r, 1) << "one channel at 128 is not dark";
    s_On = true;
    EXPECT_EQ(pair->Resolve(lightThenDark).r, 2);
    EXPECT_EQ(pair->Resolve(notDark).r, 1);
}

TEST(ColorPair, FromJson)
{
    struct Row
    {
        const char* name;
        const char* json;  // nullptr: no object
        bool invert;
        const char* expected;  // first/second
    };
    const Row rows[] = {
        {"no object, inverted", nullptr, true, "255,255,255,255/0,0,0,255"},
        {"no object", nullptr, false, "255,255,255,255/255,255,255,255"},
        {"main only, inverted", R"({"colour": [255, 0, 0]})", true, "255,0,0,255/0,255,255,255"},
        {"main only", R"({"colour": [255, 0, 0, 10]})", false, "255,0,0,10/255,0,0,10"},
        {"both", R"({"colour": [1, 2, 3], "altColour": [4, 5, 6, 7]})", true, "1,2,3,255/4,5,6,7"},
        {"main is no list", R"({"colour": "red"})", false, "255,255,255,255/255,255,255,255"},
        {"main of two", R"({"colour": [1, 2]})", true, "255,255,255,255/0,0,0,255"},
        {"alternate is no list", R"({"colour": [1, 2, 3], "altColour": 7})", true, "1,2,3,255/255,255,255,255"},
        {"no keys", R"({})", true, "255,255,255,255/0,0,0,255"},
    };
    for (const Row& row : rows)
    {
        Ref<ColorPair> pair = ColorPair::FromJson(row.json ? Dict(row.json) : nullptr, row.invert);
        EXPECT_EQ(Text(pair->get_First()) + "/" + Text(pair->get_Second()), row.expected) << row.name;
    }
}

}  // namespace GameTests::color_pair_tests
