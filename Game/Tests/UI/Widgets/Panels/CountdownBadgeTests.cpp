// The countdown badge off stage: its figures by size and form, the font its
// layout mode picks, the texts and sector fractions Update gives, when the
// sector is rebuilt and what it covers, the theme colours, and the show and
// slide-out motions stepped through the real tween engine with exact
// deltas.

#include <cmath>
#include <limits>

#include "Game/App/AppMain.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/Foundation/EaseFunctions.h"
#include "Game/Foundation/EaseType.h"
#include "Game/Scene2D/Atlas/AtlasRegistry.h"
#include "Game/Scene2D/Framework/FrameworkException.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/Tests/Scene2D/Scene2DTestSupport.h"
#include "Game/Tests/Scene2D/Text/TextFixture.h"
#include "Game/Tests/UI/Tween/TweenTestSupport.h"
#include "Game/UI/Widgets/Panels/CountdownBadge.h"

namespace GameTests::countdown_badge_tests
{
namespace
{

using Game::AppMain;
using Game::CountdownBadge;
using Game::SceneFramework;
using OmbraEngine::Color32;
using quarn::New;
using quarn::Ref;
using quarn::Str;

constexpr float kStageWidth = 1024.0f;
constexpr float kStageHeight = 768.0f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::string Text(const Ref<CountdownBadge>& badge)
{
    return Utf8(badge->Label->get_Text());
}

// A framework on a 1024 x 768 stage, the application controller with its
// stage layers in the given layout mode, the font registry's table with the
// fixture face registered as the faces of entries 24 and 25 (two faces, so
// the test sees which one a label took), a fresh shape library and the
// tween engine; everything undone at the end.
class BadgeScene
{
public:
    explicit BadgeScene(std::int32_t layoutMode = AppMain::kPhoneLayout)
    {
        text_fixture::SetScales();
        Ref<Game::SceneScreenManager> screen = SceneFramework::ScreenManager;
        screen->width = kStageWidth;
        screen->height = kStageHeight;
        screen->halfWidth = kStageWidth / 2.0f;
        screen->halfHeight = kStageHeight / 2.0f;
        SceneFramework::stages = New<SceneFramework::StageList>();
        SceneFramework::Atlases = New<Game::AtlasRegistry>();
        m_Fonts = New<Game::FontRegistry>();
        for (std::int32_t entry : {CountdownBadge::kPhoneFontEntry, CountdownBadge::kOtherFontEntry})
        {
            Ref<Game::FontSpec> spec = Game::FontSlots::Get(entry);
            SceneFramework::Atlases->fontsByName->Set(spec->FaceName(Game::FontSpec::defaultLocaleFont),
                                                      text_fixture::Face());
        }
        Ref<AppMain> app = New<AppMain>();
        app->layoutMode = layoutMode;
        app->stageLayers = New<Game::StageLayers>();
        AppMain::instance = app;
        Game::ShapeLibrary::ResetInstance();
    }
    ~BadgeScene()
    {
        Game::ShapeLibrary::ResetInstance();
        AppMain::instance = nullptr;
        Game::FontSlots::specs = nullptr;
        SceneFramework::Atlases = nullptr;
        SceneFramework::stages = nullptr;
        text_fixture::ClearScales();
    }
    BadgeScene(const BadgeScene&) = delete;
    BadgeScene& operator=(const BadgeScene&) = delete;

    Ref<Game::FontFace> FaceOf(std::int32_t entry)
    {
        Ref<Game::FontSpec> spec = Game::FontSlots::Get(entry);
        return SceneFramework::Atlases->FindFont(spec->FaceName(Game::FontSpec::defaultLocaleFont));
    }
    Ref<Game::StageLayers> Layers() { return AppMain::instance->stageLayers; }

private:
    scene2d::FrameworkScope m_Framework;
    tween::TweenScope m_Tweens;
    Ref<Game::FontRegistry> m_Fonts;
};

// ---- Construction ------------------------------------------------------------------------

TEST(CountdownBadge, FiguresBySizeAndForm)
{
    struct Row
    {
        const char* name;
        bool compact;
        float rightMargin;
        float size;
        float radius, sectorRadius, shownOffset, x, labelY, anchorY, symbolX;
    };
    // x = 512 - (margin + 20); the full form is shown Radius + 19 below the
    // top, the compact one 37.
    const Row rows[] = {
        {"full, size 1", false, 100.0f, 1.0f, 19.2f, 16.2f, 38.2f, 392.0f, 2.0f, 0.6f, 0.0f},
        {"full, size 2", false, 0.0f, 2.0f, 38.4f, 35.4f, 57.4f, 492.0f, 2.0f, 0.6f, 0.0f},
        {"compact, size 1", true, 60.0f, 1.0f, 19.2f, 16.2f, 37.0f, 432.0f, 0.0f, 1.0f, -125.0f},
    };
    for (const Row& row : rows)
    {
        BadgeScene scene;
        auto badge = New<CountdownBadge>(nullptr, row.compact, row.rightMargin, row.size);
        EXPECT_FLOAT_EQ(badge->Radius, row.radius) << row.name;
        EXPECT_FLOAT_EQ(badge->SectorRadius, row.sectorRadius) << row.name;
        EXPECT_FLOAT_EQ(badge->Height, 2.0f * row.radius) << row.name;
        EXPECT_FLOAT_EQ(badge->ShownOffset, row.shownOffset) << row.name;
        EXPECT_FLOAT_EQ(badge->get_X(), row.x) << row.name;
        EXPECT_EQ(badge->Compact, row.compact) << row.name;

        // The label ends 8 left of the disc, on layer 25.
        EXPECT_FLOAT_EQ(badge->Label->get_X(), -8.0f - row.radius) << row.name;
        EXPECT_FLOAT_EQ(badge->Label->get_Y(), row.labelY) << row.name;
        EXPECT_FLOAT_EQ(badge->Label->get_AnchorX(), 1.0f) << row.name;
        EXPECT_FLOAT_EQ(badge->Label->get_AnchorY(), row.anchorY) << row.name;
        EXPECT_EQ(badge->Label->get_RenderGroup(), scene.Layers()->GetLayer25Index()) << row.name;
        EXPECT_EQ(Text(badge), "") << row.name;
        EXPECT_FLOAT_EQ(badge->Symbol->get_X(), row.symbolX) << row.name;
        EXPECT_EQ(badge->Label->get_Container(), badge) << row.name;
        EXPECT_EQ(badge->Symbol->get_Container(), badge) << row.name;

        // The disc only in the full form: the unit circle scaled to the radius, on layer 21.
        if (row.compact)
        {
            EXPECT_FALSE(badge->Disc) << row.name;
            EXPECT_EQ(badge->Symbol->get_ChildCount(), 0) << row.name;
        }
        else
        {
            ASSERT_TRUE(badge->Disc) << row.name;
            EXPECT_EQ(badge->Disc->meshData, Game::ShapeLibrary::GetInstance()->GetUnitCircle()) << row.name;
            EXPECT_FLOAT_EQ(badge->Disc->get_Scale(), row.radius) << row.name;
            EXPECT_EQ(badge->Disc->get_RenderGroup(), scene.Layers()->GetLayer21Index()) << row.name;
            EXPECT_EQ(badge->Disc->get_Container(), badge->Symbol) << row.name;
        }

        // Hidden, nothing drawn, nothing moving.
        EXPECT_FALSE(badge->get_IsVisible()) << row.name;
        EXPECT_FALSE(badge->Sector) << row.name;
        EXPECT_EQ(badge->Fraction, -1.0f) << row.name;
        EXPECT_EQ(Game::TweenManager::Registry()->Count(), 0) << row.name;
    }
}

TEST(CountdownBadge, TheLayoutModeChoosesTheFontEntry)
{
    struct Row
    {
        std::int32_t layoutMode;
        std::int32_t entry;
    };
    const Row rows[] = {{AppMain::kPhoneLayout, 24}, {AppMain::kTabletLayout, 25}, {0, 25}};
    for (const Row& row : rows)
    {
        BadgeScene scene(row.layoutMode);
        auto badge = New<CountdownBadge>(nullptr, false, 0.0f, 1.0f);
        EXPECT_EQ(badge->Label->get_Font(), scene.FaceOf(row.entry)) << "layout mode " << row.layoutMode;
    }
}

TEST(CountdownBadge, WithoutItsFontTheConstructionRaises)
{
    BadgeScene scene;
    SceneFramework::Atlases->fontsByName->Clear();
    EXPECT_TRUE(Raises<Game::FrameworkException>([] { New<CountdownBadge>(nullptr, false, 0.0f, 1.0f); }));
}

// ---- Texts and fractions -----------------------------------------------------------------

TEST(CountdownBadge, TextsOfBothForms)
{
    struct Row
    {
        bool compact;
        std::int32_t total;
        float value;
        const char* text;
    };
    const Row rows[] = {
        {false, 10, 1.2f, "2"},  // whole units, rounded up
        {false, 10, 3.0f, "3"},   {false, 0, 0.0f, "0"},
        {false, 10, -0.5f, "0"},                          // ceil(-0.5) is -0: no sign
        {false, 10, -1.5f, "-1"}, {false, 3, 1.2f, "2"},  // the full form never shows the total
        {true, 3, 1.2f, "2/3"},   {true, 12, 12.0f, "12/12"},
        {true, 0, 4.0f, "4"},                                         // no total, no separator
        {true, -2, 4.0f, "4"},    {false, 10, 3.0e9f, "2147483647"},  // saturated, never undefined
        {false, 10, kNaN, "0"},
    };
    BadgeScene scene;
    for (const Row& row : rows)
    {
        auto badge = New<CountdownBadge>(nullptr, row.compact, 0.0f, 1.0f);
        badge->Update(row.total, 0, row.value);
        EXPECT_EQ(Text(badge), row.text) << (row.compact ? "compact " : "full ") << row.total << ", " << row.value;
    }
}

TEST(CountdownBadge, SectorFractions)
{
    struct Row
    {
        const char* name;
        std::int32_t total, start;
        float value;
        float fraction;
    };
    const Row rows[] = {
        {"no total", 0, 0, 5.0f, 1.0f},
        {"negative total", -3, 0, 5.0f, 1.0f},
        {"counted from 0", 10, 0, 4.5f, 0.5f},  // 4.5 / 9
        {"start 1 is from 0 too", 10, 1, 4.5f, 0.5f},
        {"start 3 counts from 2", 10, 3, 5.5f, 0.5f},  // (5.5 - 2) / 7
        {"negative start", 10, -4, 9.0f, 1.0f},
        {"below the start", 10, 3, 1.0f, 0.0f},
        {"past the total", 10, 0, 12.0f, 1.0f},
        // No room between the start and the total: full, never a NaN.
        {"total 1 from 0", 1, 0, 0.5f, 1.0f},
        {"start at the total", 4, 4, 2.0f, 1.0f},
        {"start past the total", 4, 9, 2.0f, 1.0f},
        {"a NaN value", 10, 0, kNaN, 0.0f},
    };
    for (const Row& row : rows)
        EXPECT_FLOAT_EQ(CountdownBadge::SectorFraction(row.total, row.start, row.value), row.fraction) << row.name;
}

// The largest distance of the sector's points from the centre, and whether
// every point lies in the quadrant of x >= 0, y >= 0 (within rounding).
struct Cover
{
    float radius = 0.0f;
    bool topRightOnly = true;
};

Cover CoverOf(const Ref<Game::MeshData>& mesh)
{
    Cover cover;
    for (const OmbraEngine::Vector2& p : *mesh->GetPositions())
    {
        cover.radius = std::max(cover.radius, std::sqrt(p.x * p.x + p.y * p.y));
        cover.topRightOnly = cover.topRightOnly && p.x >= -1e-4f && p.y >= -1e-4f;
    }
    return cover;
}

TEST(CountdownBadge, TheSectorRunsClockwiseFromTheTopAtTheSectorRadius)
{
    struct Row
    {
        float size;
        std::int32_t total;
        float value;
        float sectorRadius;
        bool topRightOnly;
    };
    const Row rows[] = {
        {1.0f, 0, 1.0f, 16.2f, false},  // a whole disc
        {1.0f, 9, 2.0f, 16.2f, true},   // a quarter (2 / 8): from twelve to three o'clock
        {2.0f, 5, 1.0f, 35.4f, true},   // 1 / 4
        {0.5f, 5, 3.0f, 6.6f, false},   // 3 / 4
    };
    BadgeScene scene;
    for (const Row& row : rows)
    {
        auto badge = New<CountdownBadge>(nullptr, false, 0.0f, row.size);
        badge->Update(row.total, 0, row.value);
        ASSERT_TRUE(badge->Sector) << row.size << ", " << row.value;
        const Cover cover = CoverOf(badge->Sector->meshData);
        EXPECT_NEAR(cover.radius, row.sectorRadius, 1e-4f) << row.size << ", " << row.value;
        EXPECT_EQ(cover.topRightOnly, row.topRightOnly) << row.size << ", " << row.value;
        EXPECT_EQ(badge->Sector->get_RenderGroup(), scene.Layers()->GetLayer25Index());
        EXPECT_EQ(badge->Sector->get_Container(), badge->Symbol);
    }
}

TEST(CountdownBadge, TheSectorIsRebuiltOnlyWhenTheFractionChanges)
{
    BadgeScene scene;
    auto badge = New<CountdownBadge>(nullptr, false, 0.0f, 1.0f);
    badge->Update(5, 0, 2.0f);
    Ref<Game::MeshNode> first = badge->Sector;
    ASSERT_TRUE(first);
    EXPECT_FLOAT_EQ(badge->Fraction, 0.5f);

    // The same fraction: the same node, however often.
    badge->Update(5, 0, 2.0f);
    badge->Update(5, 0, 2.0f);
    EXPECT_EQ(badge->Sector, first);

    // Another fraction: the old node leaves, a new one takes its place.
    badge->Update(5, 0, 1.0f);
    ASSERT_TRUE(badge->Sector);
    EXPECT_NE(badge->Sector, first);
    EXPECT_FALSE(first->get_Container());
    EXPECT_EQ(badge->Symbol->get_ChildCount(), 2);  // the disc and one sector

    // Nothing left: no sector at all.
    badge->Update(5, 0, 0.0f);
    EXPECT_FALSE(badge->Sector);
    EXPECT_EQ(badge->Fraction, 0.0f);
    EXPECT_EQ(badge->Symbol->get_ChildCount(), 1);

    // Hide forgets the fraction: the next Update draws again, even the same fraction.
    badge->Update(5, 0, 2.0f);
    Ref<Game::MeshNode> beforeHide = badge->Sector;
    badge->Hide();
    EXPECT_EQ(badge->Fraction, -1.0f);
    badge->Update(5, 0, 2.0f);
    EXPECT_NE(badge->Sector, beforeHide);
    EXPECT_FALSE(beforeHide->get_Container());
    EXPECT_EQ(badge->Symbol->get_ChildCount(), 2);

    // Total 1 counted from 0 stays one whole disc, built once.
    badge->Update(1, 0, 0.5f);
    Ref<Game::MeshNode> whole = badge->Sector;
    EXPECT_EQ(badge->Fraction, 1.0f);
    badge->Update(1, 0, 0.25f);
    EXPECT_EQ(badge->Sector, whole);
}

TEST(CountdownBadge, TheCompactFormDrawsNoSector)
{
    BadgeScene scene;
    auto badge = New<CountdownBadge>(nullptr, true, 0.0f, 1.0f);
    badge->Update(5, 0, 2.0f);
    EXPECT_FALSE(badge->Sector);
    EXPECT_EQ(badge->Fraction, -1.0f);
    EXPECT_EQ(badge->Symbol->get_ChildCount(), 0);
}

TEST(CountdownBadge, ThemeColours)
{
    BadgeScene scene;
    auto dark = New<Game::MapTheme>();
    dark->mainColour = New<Game::ColorPair>(Color32(20, 20, 20, 255), false);
    auto light = New<Game::MapTheme>();
    light->mainColour = New<Game::ColorPair>(Color32(240, 240, 240, 255), false);
    const Ref<Game::ColorPair> ink = Game::UiPalette::Get(2);
    const Ref<Game::ColorPair> sector = Game::UiPalette::Get(6);

    auto badge = New<CountdownBadge>(dark, false, 0.0f, 1.0f);
    EXPECT_EQ(badge->Theme, dark);
    EXPECT_EQ(badge->Label->get_Color(), ink->get_Second());
    EXPECT_EQ(badge->Disc->get_Color(), ink->get_Second());
    // A sector built later takes the theme in force.
    badge->Update(5, 0, 2.0f);
    EXPECT_EQ(badge->Sector->get_Color(), sector->get_Second());

    badge->ApplyTheme(light);
    EXPECT_EQ(badge->Theme, light);
    EXPECT_EQ(badge->Label->get_Color(), ink->get_First());
    EXPECT_EQ(badge->Disc->get_Color(), ink->get_First());
    EXPECT_EQ(badge->Sector->get_Color(), sector->get_First());
}

TEST(CountdownBadge, SetXMovesTheBadgeAndItsLabel)
{
    BadgeScene scene;
    auto badge = New<CountdownBadge>(nullptr, false, 0.0f, 1.0f);
    badge->SetX(300.0f, -40.0f);
    EXPECT_EQ(badge->get_X(), 300.0f);
    EXPECT_EQ(badge->Label->get_X(), -40.0f);
}

// ---- Showing and hiding ------------------------------------------------------------------

// The badge's y after each frame pass of `delta`, until the registry empties.
std::vector<float> Trace(const Ref<CountdownBadge>& badge, float delta)
{
    std::vector<float> ys;
    for (std::int32_t i = 0; i < 100 && Game::TweenManager::Registry()->Count() > 0; ++i)
    {
        Game::TweenManager::RunPass(Game::TweenPass::Frame, delta);
        ys.push_back(badge->get_Y());
    }
    return ys;
}

// What the tween shows at each time (the last clamped to the duration).
std::vector<float> Expected(std::int32_t ease, float start, float end, float duration, float delta)
{
    std::vector<float> ys;
    for (float t = delta;; t += delta)
    {
        const float time = std::min(t, duration);
        ys.push_back(Game::EaseFunctions::Get(ease)->Invoke(time, start, end - start, duration));
        if (t >= duration)
            return ys;
    }
}

TEST(CountdownBadge, AFirstPositiveValueSlidesTheBadgeInFromAbove)
{
    BadgeScene scene;
    auto badge = New<CountdownBadge>(nullptr, false, 0.0f, 1.0f);

    // Value 0 on a hidden badge: the text only.
    badge->Update(5, 0, 0.0f);
    EXPECT_EQ(Text(badge), "0");
    EXPECT_FALSE(badge->get_IsVisible());
    EXPECT_EQ(Game::TweenManager::Registry()->Count(), 0);

    // A positive value shows it 250 above its place: 384 - 38.2 + 250.
    badge->Update(5, 0, 3.0f);
    EXPECT_TRUE(badge->get_IsVisible());
    const float shownY = 384.0f - 38.2f;
    EXPECT_FLOAT_EQ(badge->get_ShownY(), shownY);
    EXPECT_EQ(badge->get_Y(), badge->get_ShownY() + 250.0f);
    ASSERT_EQ(Game::TweenManager::Registry()->Count(), 1);

    // Ease 27 over 0.65 s, stepped by 1/8 s: 5 steps and the clamped end.
    const std::vector<float> expected =
        Expected(Game::EaseType::BackInOut, badge->get_ShownY() + 250.0f, badge->get_ShownY(), 0.65f, 0.125f);
    ASSERT_EQ(expected.size(), 6u);
    EXPECT_EQ(Trace(badge, 0.125f), expected);
    EXPECT_EQ(badge->get_Y(), badge->get_ShownY());

    // Shown already: a further Show or Update starts nothing.
    badge->Show();
    badge->Update(5, 0, 2.0f);
    EXPECT_EQ(Game::TweenManager::Registry()->Count(), 0);
}

TEST(CountdownBadge, SlideOutReplacesTheShowAndLeavesTheBadgeVisibleAboveTheStage)
{
    BadgeScene scene;
    auto badge = New<CountdownBadge>(nullptr, true, 0.0f, 1.0f);

    // Hidden: nothing to slide.
    badge->SlideOut();
    EXPECT_EQ(Game::TweenManager::Registry()->Count(), 0);

    badge->Show();
    ASSERT_EQ(Game::TweenManager::Registry()->Count(), 1);
    Ref<Game::TweenBase> show = (*Game::TweenManager::Registry())[0];
    Game::TweenManager::RunPass(Game::TweenPass::Frame, 0.25f);
    const float from = badge->get_Y();
    EXPECT_NE(from, badge->get_ShownY());

    // The show tween is killed; y goes to 768 + 43 with ease 1 over 0.45 s.
    badge->SlideOut();
    EXPECT_EQ(show->state, Game::TweenState::Destroyed);
    EXPECT_EQ(Trace(badge, 0.125f), Expected(Game::EaseType::QuadIn, from, kStageHeight + 43.0f, 0.45f, 0.125f));
    EXPECT_EQ(badge->get_Y(), kStageHeight + 43.0f);
    EXPECT_TRUE(badge->get_IsVisible());
}

TEST(CountdownBadge, HideIsImmediate)
{
    BadgeScene scene;
    auto badge = New<CountdownBadge>(nullptr, false, 0.0f, 1.0f);
    badge->Update(5, 0, 3.0f);
    EXPECT_TRUE(badge->get_IsVisible());
    badge->Hide();
    EXPECT_FALSE(badge->get_IsVisible());
    EXPECT_EQ(badge->Fraction, -1.0f);

    // Shown again from above, as the first time.
    badge->Show();
    EXPECT_TRUE(badge->get_IsVisible());
    EXPECT_EQ(badge->get_Y(), badge->get_ShownY() + 250.0f);
}

}  // namespace
}  // namespace GameTests::countdown_badge_tests
