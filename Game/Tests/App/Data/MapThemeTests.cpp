// MapTheme and ColourStyle: the JSON form of a theme's colours, the computed
// disc colour and the darkness test.

#include <string>

#include "Game/App/Data/MapTheme.h"
#include "Game/App/Json/JsonAccess.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::map_theme_tests
{

using Game::ColorPair;
using Game::ColourStyle;
using Game::JsonAccess;
using Game::MapTheme;
using OmbraEngine::Color32;
using quarn::Ref;

std::string Text(const Ref<ColorPair>& pair)
{
    if (!pair)
        return "null";
    auto one = [](Color32 c) {
        return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
    };
    return one(pair->get_First()) + "/" + one(pair->get_Second());
}

Ref<quarn::Object> Parse(const std::string& json)
{
    return JsonAccess::TryParse(quarn::Str(json));
}

TEST(MapTheme, ReadsEveryColourWithItsAlternateDefault)
{
    Ref<MapTheme> theme = MapTheme::FromJson(Parse(R"({
        "id": "harbour", "locale": "en",
        "main": {"colour": [240, 240, 230]},
        "firstStyle": {"primary": {"colour": [10, 20, 30]}, "value": 2.5},
        "style": {"primary": {"colour": [200, 200, 200]}, "secondary": {"colour": [20, 20, 20], "altColour": [30, 30, 30]}},
        "passenger": {"colour": [0, 0, 0]},
        "lines": [{"colour": [255, 0, 0]}, {"colour": [0, 0, 255], "altColour": [0, 0, 128]}, "not a pair"]
    })"));
    ASSERT_TRUE(theme);
    EXPECT_EQ(Utf8(theme->themeId), "harbour");
    EXPECT_EQ(Utf8(theme->themeLocaleName), "en");
    EXPECT_EQ(Text(theme->GetColour()), "240,240,230,255/15,15,25,255") << "main: the inverse";
    ASSERT_TRUE(theme->GetFirstStyle());
    EXPECT_EQ(Text(theme->GetFirstStyle()->GetColour()), "10,20,30,255/245,235,225,255");
    EXPECT_FALSE(theme->GetFirstStyle()->GetSecondary());
    EXPECT_EQ(theme->GetFirstStyle()->GetValue(), 2.5f);
    EXPECT_EQ(theme->GetStyle()->GetValue(), 0.0f);
    EXPECT_EQ(Text(theme->GetPassengerColour()), "0,0,0,255/255,255,255,255");
    ASSERT_EQ(theme->GetLineColourCount(), 3);
    EXPECT_EQ(Text(theme->lineColours[0]), "255,0,0,255/255,0,0,255") << "lines: the same colour";
    EXPECT_EQ(Text(theme->lineColours[1]), "0,0,255,255/0,0,128,255");
    EXPECT_EQ(Text(theme->lineColours[2]), "255,255,255,255/255,255,255,255");
    // Disc: per palette, the style colour further in luminance from the main
    // colour: light main 240 -> dark 20; dark main 15 -> light 55 (the
    // primary's inverse) against 30.
    EXPECT_EQ(Text(theme->GetDiscColour()), "20,20,20,255/55,55,55,255");
}

TEST(MapTheme, GivenOrImpossibleDiscColours)
{
    Ref<MapTheme> given = MapTheme::FromJson(Parse(R"({"lines": [], "disc": {"colour": [1, 2, 3]},
        "style": {"primary": {"colour": [0, 0, 0]}, "secondary": {"colour": [9, 9, 9]}}})"));
    ASSERT_TRUE(given);
    EXPECT_EQ(Text(given->GetDiscColour()), "1,2,3,255/254,253,252,255");
    Ref<MapTheme> noSecondary =
        MapTheme::FromJson(Parse(R"({"lines": [], "style": {"primary": {"colour": [0, 0, 0]}}})"));
    EXPECT_EQ(Text(noSecondary->GetDiscColour()), "null");
    Ref<MapTheme> noStyle = MapTheme::FromJson(Parse(R"({"lines": []})"));
    EXPECT_EQ(Text(noStyle->GetDiscColour()), "null");
    EXPECT_FALSE(noStyle->GetStyle());
    EXPECT_EQ(Text(noStyle->GetColour()), "255,255,255,255/0,0,0,255") << "no main colour: white, inverse black";
}

TEST(MapTheme, WhatIsNoThemeIsRefused)
{
    EXPECT_FALSE(MapTheme::FromJson(Parse("[1, 2]")));
    EXPECT_FALSE(MapTheme::FromJson(nullptr));
    EXPECT_FALSE(ColourStyle::FromJson(Parse("3")));
    LogCapture log;
    EXPECT_FALSE(MapTheme::FromJson(Parse(R"({"id": "bare"})")));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].type, OmbraEngine::LogType::Error);
    EXPECT_EQ(log.Lines()[0].text, "Map theme 'bare' has no line colours; the theme is not loaded");
}

TEST(MapTheme, DarknessAndLuminance)
{
    auto theme = quarn::New<MapTheme>();
    theme->mainColour = quarn::New<ColorPair>(Color32(54, 50, 55, 255), false);
    EXPECT_TRUE(theme->IsDark());
    theme->mainColour = quarn::New<ColorPair>(Color32(127, 127, 127, 0), false);
    EXPECT_TRUE(theme->IsDark()) << "alpha does not count";
    theme->mainColour = quarn::New<ColorPair>(Color32(128, 0, 0, 255), false);
    EXPECT_FALSE(theme->IsDark());
    EXPECT_FLOAT_EQ(MapTheme::Luminance(Color32(255, 255, 255, 0)), 255.0f);
    EXPECT_FLOAT_EQ(MapTheme::Luminance(Color32(0, 100, 0, 255)), 71.52f);
}

}  // namespace GameTests::map_theme_tests
