// MapTheme and ColourStyle: the JSON form of a theme's colours, the computed
// disc colour and the darkness test, the line colours with and without the
// override theme, the contrast, label, blend and variant colours, and the
// theme's locale.

#include <string>

#include "Game/App/Data/MapTheme.h"
#include "Game/App/Data/ThemeCatalogue.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Foundation/HslColor.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::map_theme_tests
{

using Game::ColorPair;
using Game::ColourStyle;
using Game::JsonAccess;
using Game::MapTheme;
using OmbraEngine::Color32;
using quarn::Ref;

// Checks MapTheme and ColourStyle by turning small JSON texts into themes and comparing the
// colours they answer with. Parse feeds FromJson, ThemeWithLines wraps the two for themes that
// differ in a few members, and the Text overloads turn a pair or a single colour into "r,g,b,a" so
// that a failure prints readable values. Colours that depend on the palette or the override theme
// also read two global queries and the catalogue singleton, so those tests run in the
// MapThemeColours fixture, which sets that shared state up before each test and puts it back
// afterwards.
std::string Text(const Ref<ColorPair>& pair)
{
    // A theme may have no disc colour at all, and the disc tests compare that outcome as the text
    // "null" instead of dereferencing an empty reference.
    if (!pair)
        return "null";
    auto one = [](Color32 c) {
        return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
    };
    return one(pair->get_First()) + "/" + one(pair->get_Second());
}

Ref<quarn::Object> Parse(const std::string& json)
{
    // TryParse gives null for text that ends too early, and FromJson answers null for null, so a
    // literal cut short shows up as a theme that was not made.
    return JsonAccess::TryParse(quarn::Str(json));
}

TEST(MapTheme, ReadsEveryColourWithItsAlternateDefault)
{
    // The members differ in what they leave out. A pair without altColour takes 255 minus each
    // colour channel for main, styles and passenger (240, 240, 230 gives 15, 15, 25), while a line
    // repeats its own colour.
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
    // A style may come without its secondary colour; the getter then gives null and the rest of
    // the style is still read.
    EXPECT_FALSE(theme->GetFirstStyle()->GetSecondary());
    EXPECT_EQ(theme->GetFirstStyle()->GetValue(), 2.5f);
    // This style names no value, which reads as zero.
    EXPECT_EQ(theme->GetStyle()->GetValue(), 0.0f);
    EXPECT_EQ(Text(theme->GetPassengerColour()), "0,0,0,255/255,255,255,255");
    // The string in the list is counted too: it becomes a pair of opaque white instead of being
    // dropped, so the indices of the lines after such an entry would not shift.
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
    // The style here has both colours, enough to compute a disc colour, so the result shows that a
    // stated disc wins. Its alternate is the inverse: 255 - 1, 255 - 2, 255 - 3.
    Ref<MapTheme> given = MapTheme::FromJson(Parse(R"({"lines": [], "disc": {"colour": [1, 2, 3]},
        "style": {"primary": {"colour": [0, 0, 0]}, "secondary": {"colour": [9, 9, 9]}}})"));
    ASSERT_TRUE(given);
    EXPECT_EQ(Text(given->GetDiscColour()), "1,2,3,255/254,253,252,255");
    // The computed disc colour is a choice between the primary and the secondary, so with one of
    // them absent there is no pair at all, not a pair made from the one that is there.
    Ref<MapTheme> noSecondary =
        MapTheme::FromJson(Parse(R"({"lines": [], "style": {"primary": {"colour": [0, 0, 0]}}})"));
    EXPECT_EQ(Text(noSecondary->GetDiscColour()), "null");
    // An empty list of lines is enough for a theme to load; what gets a theme refused is having no
    // list.
    Ref<MapTheme> noStyle = MapTheme::FromJson(Parse(R"({"lines": []})"));
    EXPECT_EQ(Text(noStyle->GetDiscColour()), "null");
    EXPECT_FALSE(noStyle->GetStyle());
    EXPECT_EQ(Text(noStyle->GetColour()), "255,255,255,255/0,0,0,255") << "no main colour: white, inverse black";
}

TEST(MapTheme, WhatIsNoThemeIsRefused)
{
    // Valid JSON of the wrong kind and null are both answered with null; neither raises an
    // exception.
    EXPECT_FALSE(MapTheme::FromJson(Parse("[1, 2]")));
    EXPECT_FALSE(MapTheme::FromJson(nullptr));
    EXPECT_FALSE(ColourStyle::FromJson(Parse("3")));
    // The capture begins after the refusals above, so the count of one below belongs to the theme
    // without lines alone.
    LogCapture log;
    EXPECT_FALSE(MapTheme::FromJson(Parse(R"({"id": "bare"})")));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].type, OmbraEngine::LogType::Error);
    EXPECT_EQ(log.Lines()[0].text, "Map theme 'bare' has no line colours; the theme is not loaded");
}

TEST(MapTheme, DarknessAndLuminance)
{
    // The theme is built directly, without FromJson, because the darkness test needs no more than
    // the main colour.
    auto theme = quarn::New<MapTheme>();
    theme->mainColour = quarn::New<ColorPair>(Color32(54, 50, 55, 255), false);
    EXPECT_TRUE(theme->IsDark());
    theme->mainColour = quarn::New<ColorPair>(Color32(127, 127, 127, 0), false);
    EXPECT_TRUE(theme->IsDark()) << "alpha does not count";
    // Darkness is not a limit on luminance. Green weighs 0.7152 of the total, so red at 128 has a
    // luminance below 37, far under the grey of 127 that counts as dark above; one channel
    // reaching 128 is enough to make a colour not dark.
    theme->mainColour = quarn::New<ColorPair>(Color32(128, 0, 0, 255), false);
    EXPECT_FALSE(theme->IsDark());
    EXPECT_FLOAT_EQ(MapTheme::Luminance(Color32(255, 255, 255, 0)), 255.0f);
    // Green alone shows its weight: 100 * 0.7152 = 71.52.
    EXPECT_FLOAT_EQ(MapTheme::Luminance(Color32(0, 100, 0, 255)), 71.52f);
}

std::string Text(Color32 c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

// A theme of the given line colours (each "r, g, b" or "r, g, b, a").
Ref<MapTheme> ThemeWithLines(const std::string& lines, const std::string& extra = "")
{
    // Both arguments are pasted in as raw JSON. The lines are whole objects separated by commas,
    // and the extra members must end with a comma because "lines" follows them directly. Empty
    // lines give an empty list, which still loads.
    return MapTheme::FromJson(Parse(R"({"id": "t", )" + extra + R"("lines": [)" + lines + "]}"));
}

// The palette flag and the override flag while a test runs, and the
// catalogue's override theme.
class MapThemeColours : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The flags are static and keep their values from one test to the next, so each test has
        // to start by clearing them.
        s_Alternate = false;
        s_Override = false;
        Game::g_AlternatePaletteQuery = [] { return s_Alternate; };
        Game::g_ThemeOverrideQuery = [] { return s_Override; };
        // The catalogue is a singleton that other tests see as well; its override theme is
        // remembered here, before a test body can replace it.
        m_PreviousOverride = Game::ThemeCatalogue::GetInstance()->overrideTheme;
    }
    void TearDown() override
    {
        // The queries are cleared, not put back to an earlier value, so after a test of this
        // fixture none is installed.
        Game::g_AlternatePaletteQuery = nullptr;
        Game::g_ThemeOverrideQuery = nullptr;
        Game::ThemeCatalogue::GetInstance()->overrideTheme = m_PreviousOverride.Get();
    }

    // The query lambdas capture nothing, so the flags they read have to be static and not members
    // of one test object.
    static inline bool s_Alternate = false;
    static inline bool s_Override = false;
    quarn::Handle<MapTheme> m_PreviousOverride;
};

TEST_F(MapThemeColours, LineEntriesFollowThePaletteAndTheOverrideTheme)
{
    Ref<MapTheme> theme =
        ThemeWithLines(R"({"colour": [10, 20, 30]}, {"colour": [40, 50, 60], "altColour": [1, 2, 3]})");
    Ref<MapTheme> replacement = ThemeWithLines(R"({"colour": [200, 0, 0]}, {"colour": [0, 200, 0]})");
    Game::ThemeCatalogue::GetInstance()->overrideTheme = replacement;

    // The second argument tells GetEntry to ignore the override theme; with the override flag off
    // it makes no difference.
    EXPECT_EQ(Text(theme->GetEntry(1, false)), "40,50,60,255");
    s_Alternate = true;
    EXPECT_EQ(Text(theme->GetEntry(1, false)), "1,2,3,255") << "the alternate palette";
    s_Alternate = false;

    s_Override = true;
    EXPECT_EQ(Text(theme->GetEntry(0, false)), "200,0,0,255") << "the override theme's colour";
    EXPECT_EQ(Text(theme->GetEntry(0, true)), "10,20,30,255") << "ignoring the override";
    EXPECT_EQ(Text(replacement->GetEntry(1, false)), "0,200,0,255") << "the override theme gives its own";
    // The override flag stays on here, so this covers the flag being set while the catalogue has
    // no theme to override with.
    Game::ThemeCatalogue::GetInstance()->overrideTheme = nullptr;
    EXPECT_EQ(Text(theme->GetEntry(0, false)), "10,20,30,255") << "no override theme: the own colour";

    // With two lines the valid indices are 0 and 1. An index outside them raises an exception
    // whether or not the override is ignored; it is not clamped.
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { theme->GetEntry(2, false); }));
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { theme->GetEntry(-1, true); }));
}

TEST_F(MapThemeColours, TheContrastColourIsTheStyleColourFurtherFromTheMainColour)
{
    struct Case
    {
        const char* name;
        const char* theme;
        bool alternate;
        const char* colour;
    };
    // The distance is the difference in luminance from the main colour. For the dark main, 200 is
    // 170 away from 30 and 20 is 10 away, so the primary wins; in the tie both are 50 away from
    // 100. In the last case the alternates decide: from 20, the primary's 30 is 10 away and the
    // secondary's 230 is 210 away.
    const std::vector<Case> cases = {
        {"light main: the dark secondary",
         R"("main": {"colour": [240, 240, 230]}, "style": {"primary": {"colour": [200, 200, 200]},
            "secondary": {"colour": [20, 20, 20]}}, )",
         false, "20,20,20,255"},
        {"dark main: the light primary",
         R"("main": {"colour": [30, 30, 30]}, "style": {"primary": {"colour": [200, 200, 200]},
            "secondary": {"colour": [20, 20, 20]}}, )",
         false, "200,200,200,255"},
        {"a tie: the primary",
         R"("main": {"colour": [100, 100, 100]}, "style": {"primary": {"colour": [50, 50, 50]},
            "secondary": {"colour": [150, 150, 150]}}, )",
         false, "50,50,50,255"},
        {"the alternate palette's colours",
         R"("main": {"colour": [240, 240, 230], "altColour": [20, 20, 20]}, "style": {
            "primary": {"colour": [200, 200, 200], "altColour": [30, 30, 30]},
            "secondary": {"colour": [20, 20, 20], "altColour": [230, 230, 230]}}, )",
         true, "230,230,230,255"},
    };
    for (const Case& c : cases)
    {
        // The flag has to be set before the colour is asked for, since the palette is looked up at
        // that moment.
        s_Alternate = c.alternate;
        EXPECT_EQ(Text(ThemeWithLines("", c.theme)->GetContrastColour()), c.colour) << c.name;
    }
    // Asking for the contrast colour without a style raises an exception, whereas the disc colour
    // of such a theme is simply null.
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { ThemeWithLines("")->GetContrastColour(); }))
        << "a theme without a style";
}

TEST_F(MapThemeColours, YellowLinesTakeTheInkLabelOthersThePaper)
{
    // SetUp does not install this query, so the check shows that it is in place without help; if
    // it were not, the test would stop before it asks for a label.
    ASSERT_EQ(Game::g_SharedPaletteQuery, &Game::UiPalette::Get) << "the palette installs itself";
    struct Case
    {
        const char* name;
        const char* line;
        const char* label;
    };
    // The ink goes to hues around 60, and the cases at 45 and 75 show that both of those ends lie
    // outside the band. For example [204, 153, 0] has the hue 60 * 153 / 204 = 45 and takes the
    // paper, while [255, 212, 0] at about 49.9 takes the ink.
    const std::vector<Case> cases = {
        {"hue 60", "[204, 204, 0]", "54,50,55,255"},    {"hue 45", "[204, 153, 0]", "243,243,243,255"},
        {"hue 75", "[153, 204, 0]", "243,243,243,255"}, {"hue 50", "[255, 212, 0]", "54,50,55,255"},
        {"red", "[220, 40, 40]", "243,243,243,255"},    {"grey (hue 0)", "[128, 128, 128]", "243,243,243,255"},
    };
    for (const Case& c : cases)
    {
        Ref<MapTheme> theme = ThemeWithLines(std::string(R"({"colour": )") + c.line + "}");
        EXPECT_EQ(Text(theme->GetLineLabelColour(0)), c.label) << c.name;
    }
    // Under the alternate palette the two label colours change places: yellow now gets the light
    // one and red the dark one. The choice by hue stays the same.
    s_Alternate = true;
    EXPECT_EQ(Text(ThemeWithLines(R"({"colour": [204, 204, 0]})")->GetLineLabelColour(0)), "243,243,243,255")
        << "the ink of the alternate palette";
    EXPECT_EQ(Text(ThemeWithLines(R"({"colour": [220, 40, 40]})")->GetLineLabelColour(0)), "54,50,55,255");
}

TEST_F(MapThemeColours, BlendsAndVariantsOfALine)
{
    Ref<MapTheme> theme =
        ThemeWithLines(R"({"colour": [200, 100, 0]}, {"colour": [255, 153, 153]}, {"colour": [0, 204, 0]},
                          {"colour": [0, 0, 204]}, {"colour": [0, 102, 0, 128]})",
                       R"("main": {"colour": [100, 50, 250, 101]}, )");
    // The line's colour is averaged with the main colour, channel by channel: (200 + 100) / 2 =
    // 150, and for alpha (255 + 101) / 2 = 178.
    EXPECT_EQ(Text(theme->GetLineBlend(0)), "150,75,125,178") << "halfway, alpha too, truncated";

    struct Case
    {
        const char* name;
        std::int32_t line;
        bool blended;
        float hue;
        float lightness;
    };
    // Each variant turns the hue by 10 degrees, while the lightness step depends on the colour.
    // [255, 153, 153] has lightness (1 + 0.6) / 2 = 0.8 and drops to 0.6; [0, 204, 0] has 0.4 and
    // rises to 0.52, but the blue of the same lightness rises to 0.7.
    const std::vector<Case> cases = {
        {"lightness 0.8 darkens by 0.2", 1, false, 10.0f, 0.6f},
        {"a green at 0.4 lightens by 0.12", 2, false, 130.0f, 0.52f},
        {"another hue at 0.4 lightens by 0.3", 3, false, 250.0f, 0.7f},
        {"a dark green at 0.2", 4, false, 130.0f, 0.32f},
    };
    for (const Case& c : cases)
    {
        // The variant comes back as a colour and is converted to HSL again, so the comparisons
        // below need a small tolerance.
        const Game::HslColor variant = Game::HslColor::FromColor(theme->GetLineVariant(c.line, c.blended));
        EXPECT_NEAR(variant.Hue, c.hue, 0.01f) << c.name;
        EXPECT_NEAR(variant.Lightness, c.lightness, 0.001f) << c.name;
    }
    EXPECT_FLOAT_EQ(theme->GetLineVariant(4, false).a, 128.0f / 255.0f) << "alpha kept";
    const Game::HslColor blendSource = Game::HslColor::FromColor(theme->GetLineBlend(0));
    const Game::HslColor blended = Game::HslColor::FromColor(theme->GetLineVariant(0, true));
    EXPECT_NEAR(blended.Hue, blendSource.Hue + 10.0f, 0.01f) << "the blend's variant";
    EXPECT_NEAR(blended.Lightness, blendSource.Lightness + 0.3f, 0.001f);
}

TEST(MapThemeLocale, FoundWhenTheLocaleIsLoaded)
{
    // The theme stores the name of its locale; the lookup among the manager's locales happens when
    // GetLocale is called.
    Ref<MapTheme> theme = ThemeWithLines("", R"("locale": "xx_test", )");
    Ref<Game::LocalisationManager> manager = Game::LocalisationManager::GetInstance();
    // This miss must not be remembered, or the same theme could not find the locale once it is
    // added below.
    EXPECT_FALSE(theme->GetLocale()) << "not loaded yet";
    auto locale = quarn::New<Game::LocaleInfo>(quarn::Str("xx_test"));
    manager->locales->Add(locale);
    EXPECT_EQ(theme->GetLocale().Get(), locale.Get());
    // Removing the locale cleans up the shared manager and also proves that the theme keeps what
    // it found, since a new lookup would now fail.
    manager->locales->Remove(locale);
    EXPECT_EQ(theme->GetLocale().Get(), locale.Get()) << "kept once found";
    EXPECT_FALSE(ThemeWithLines("")->GetLocale()) << "no locale named";
}

}  // namespace GameTests::map_theme_tests
