// A world without the running player: the new world's state, its ids and
// accessors, and its framing: the view area, random framing, zoom with the
// element scale, moving the view, the screen fraction, and the framing
// rectangles with and without a game (a stand-in answering the game
// controller's hooks). Stage, UI scale and layout come from WorldScope.
// (The view on a stage and worlds on the test maps are tested in the running
// player: Tests/Player/WorldViewPlayerTests.cpp.)

#include <cmath>
#include <string>

#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/WorldTestSupport.h"
#include "ScriptingApi/Math/Mathf.h"

namespace GameTests::world_controller_tests
{
namespace
{

using Game::AppMain;
using Game::MapDefinition;
using Game::SeededRandom;
using Game::WorldController;
using OmbraEngine::Rect;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

constexpr std::int32_t kPhone = AppMain::kPhoneLayout;
constexpr std::int32_t kTablet = AppMain::kTabletLayout;
constexpr float kNear = 1e-3f;

Ref<MapDefinition> MapWith(Rect focusRange, float endZoom)
{
    Ref<MapDefinition> map = New<MapDefinition>();
    map->focusRect = focusRange;
    map->endZoom = endZoom;
    map->lineColourCount = 5;
    return map;
}

std::string Text(Rect r)
{
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + ", " +
           std::to_string(r.height) + ")";
}

void ExpectRect(Rect actual, Rect expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, kNear) << what << " " << Text(actual);
    EXPECT_NEAR(actual.y, expected.y, kNear) << what << " " << Text(actual);
    EXPECT_NEAR(actual.width, expected.width, kNear) << what << " " << Text(actual);
    EXPECT_NEAR(actual.height, expected.height, kNear) << what << " " << Text(actual);
}

void ExpectEmpty(Rect r, const char* what)
{
    EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y)) << what << " " << Text(r);
    EXPECT_EQ(r.width, 0.0f) << what;
    EXPECT_EQ(r.height, 0.0f) << what;
}

// The game controller's hooks answered by the test: a fixed zoom schedule
// and fixed-aspect flag; the time the world asked the schedule for. The
// widgets' entries stay as installed: a world never asks them.
struct GameStandIn
{
    static inline float s_Zoom = 1.0f;
    static inline bool s_FixedAspect = false;
    static inline float s_AskedTime = -1.0f;

    static Game::GameControllerHooks Hooks()
    {
        Game::GameControllerHooks hooks = Game::g_GameControllerHooks;
        hooks.ZoomAt = [](Ref<quarn::Object>, float t) {
            s_AskedTime = t;
            return s_Zoom;
        };
        hooks.IsFixedAspect = [](Ref<quarn::Object>) { return s_FixedAspect; };
        return hooks;
    }
};

class WorldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Hooks = Game::g_GameControllerHooks;
        Game::g_GameControllerHooks = GameStandIn::Hooks();
        GameStandIn::s_Zoom = 1.0f;
        GameStandIn::s_FixedAspect = false;
        GameStandIn::s_AskedTime = -1.0f;
    }
    void TearDown() override { Game::g_GameControllerHooks = m_Hooks; }

    static Ref<WorldController> World(Ref<MapDefinition> map = MapWith(Rect(-0.5f, -0.25f, 1.0f, 0.5f), 0.5f),
                                      std::int32_t seed = 7)
    {
        return New<WorldController>(map, New<SeededRandom>(seed), 0, false);
    }

    WorldScope m_Surroundings;
    Game::GameControllerHooks m_Hooks{};
};

// ---- The new world, ids and accessors ----

TEST_F(WorldTest, ANewWorld)
{
    Ref<MapDefinition> map = MapWith(Rect(0, 0, 0, 0), 1.0f);
    Ref<WorldController> world = New<WorldController>(map, nullptr, 1, false);
    EXPECT_EQ(world->GetMap(), map);
    EXPECT_EQ(world->GetLineColourCount(), 5);
    EXPECT_FALSE(world->GetTheme());
    EXPECT_EQ(world->GetVariant(), 1);
    EXPECT_FALSE(world->IsPresetMode());
    EXPECT_TRUE(New<WorldController>(map, nullptr, 0, true)->IsPresetMode());
    ASSERT_TRUE(world->random) << "a fresh source when none is given";
    ASSERT_TRUE(world->GetClock());
    EXPECT_EQ(world->GetClock()->GetTime(), Game::GameClock::kWorldStartTime);
    ASSERT_TRUE(world->GetView());
    EXPECT_EQ(world->GetView()->GetRoot(0)->get_ScaleX(), 1.0f) << "zoom 1 at UI scale 1";
    EXPECT_EQ(world->GetZoom(), 1.0f);
    EXPECT_EQ(world->GetElementScale(), 1.0f);
    EXPECT_EQ(world->GetLineScale(), 1.0f);
    EXPECT_EQ(world->viewOffset, Vector2(0, 0));
    EXPECT_EQ(world->panOffset, Vector2(0, 0));
    EXPECT_EQ(world->stations->Count(), 0);
    EXPECT_TRUE(world->networkShown);
    EXPECT_TRUE(world->soundEnabled);
    EXPECT_FALSE(world->detailShown || world->zonesShown || world->restoring || world->openingEventPosted);

    EXPECT_FALSE(world->GetGame());
    Ref<quarn::Object> game = New<quarn::Object>();
    world->SetGame(game);
    EXPECT_EQ(world->GetGame(), game);
    EXPECT_FALSE(world->connectionsDirty);
    world->MarkConnectionsDirty();
    EXPECT_TRUE(world->connectionsDirty);
}

TEST_F(WorldTest, IdsCountOnFromOne)
{
    Ref<WorldController> world = World();
    for (std::int32_t expected = 1; expected <= 3; ++expected)
    {
        EXPECT_EQ(world->TakePeepId(), expected);
        EXPECT_EQ(world->TakeLinkId(), expected);
        EXPECT_EQ(world->TakeTrainId(), expected);
        EXPECT_EQ(world->TakeVehicleId(), expected);
    }
    EXPECT_EQ(world->nextStationId, 1) << "the counters are apart";

    struct StationIdCase
    {
        std::int32_t counter;
        std::int32_t asked;
        std::int32_t given;
        std::int32_t counterAfter;
    };
    const StationIdCase cases[] = {
        {1, -1, 1, 2},  // the next one
        {5, 2, 2, 6},   // below the counter: still counted on by one
        {5, 5, 5, 6},   // at the counter
        {5, 9, 9, 10},  // above it: one past the id
    };
    for (const StationIdCase& c : cases)
    {
        SCOPED_TRACE(c.asked);
        world->nextStationId = c.counter;
        EXPECT_EQ(world->TakeStationId(c.asked), c.given);
        EXPECT_EQ(world->nextStationId, c.counterAfter);
    }
}

// ---- The view area ----

TEST_F(WorldTest, TheViewAreaIsTheLargestFourByThreeAreaOfTheStage)
{
    struct Case
    {
        float width, height, viewWidth, viewHeight;
    };
    const Case cases[] = {
        {1024, 768, 1024, 768},       // exactly 4:3
        {1000, 562.5f, 750, 562.5f},  // wider: the height decides
        {768, 1024, 768, 576},        // narrower: the width decides
        {0, 768, 0, 0},               // no width
        {1024, 0, 0, 0},              // no height
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        WorldScope::Set(c.width, c.height, 1.0f, kTablet);
        EXPECT_NEAR(WorldController::ViewWidth(), c.viewWidth, kNear);
        EXPECT_NEAR(WorldController::ViewHeight(), c.viewHeight, kNear);
    }
}

// ---- Random framing ----

TEST_F(WorldTest, RandomFramingDrawsAcrossTheFocusRange)
{
    const Rect range(-0.5f, -0.25f, 1.0f, 0.5f);
    Ref<WorldController> world = World(MapWith(range, 0.5f), 1234);
    // Two draws in [0, pi], x first, then the source goes on after them.
    Ref<SeededRandom> same = New<SeededRandom>(1234);
    const float r1 = same->RangeFloat(0.0f, 3.1415927f);
    const float r2 = same->RangeFloat(0.0f, 3.1415927f);
    using OmbraEngine::Mathf;
    EXPECT_FLOAT_EQ(world->GetFocus().x, -0.5f + (Mathf::Cos(r1) + 1.0f) * 0.5f * 1.0f);
    EXPECT_FLOAT_EQ(world->GetFocus().y, -0.25f + (Mathf::Cos(r2) + 1.0f) * 0.5f * 0.5f);
    EXPECT_EQ(world->random->Next(), same->Next());

    // One seed, one framing.
    Ref<WorldController> twin = World(MapWith(range, 0.5f), 1234);
    EXPECT_EQ(twin->GetFocus().x, world->GetFocus().x);
    EXPECT_EQ(twin->GetFocus().y, world->GetFocus().y);
    EXPECT_EQ(twin->GetView()->GetPosition().x, world->GetView()->GetPosition().x);
    EXPECT_EQ(twin->GetView()->GetPosition().y, world->GetView()->GetPosition().y);

    for (std::int32_t seed : {1, 99, 4242, 31337})
    {
        Ref<WorldController> other = World(MapWith(range, 0.5f), seed);
        EXPECT_TRUE(other->GetFocus().x >= -0.5f && other->GetFocus().x <= 0.5f) << seed;
        EXPECT_TRUE(other->GetFocus().y >= -0.25f && other->GetFocus().y <= 0.25f) << seed;
    }

    // A range of no size gives its corner.
    Ref<WorldController> fixed = World(MapWith(Rect(0.3f, -0.2f, 0.0f, 0.0f), 0.5f));
    EXPECT_EQ(fixed->GetFocus().x, 0.3f);
    EXPECT_EQ(fixed->GetFocus().y, -0.2f);
}

// ---- Zoom and element scale ----

TEST_F(WorldTest, ZoomSetsTheElementScaleOnPhoneLayouts)
{
    struct Case
    {
        std::int32_t layout;
        float zoom;
        float elementScale;
        float lineScale;
    };
    const Case cases[] = {
        {kPhone, 0.5f, 1.5f, 1.35f},     {kPhone, 0.25f, 1.5f, 1.35f},  // capped
        {kPhone, 0.8f, 1.125f, 1.0875f}, {kPhone, 1.0f, 1.0f, 1.0f},   {kPhone, 2.0f, 1.0f, 1.0f},
        {kPhone, 0.0f, 1.5f, 1.35f},     {kTablet, 0.5f, 1.0f, 1.0f},  {kTablet, 0.25f, 1.0f, 1.0f},
        {0, 0.5f, 1.0f, 1.0f},  // before the controller chose a layout
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.layout) + " at " + std::to_string(c.zoom));
        WorldScope::Set(1024, 768, 1.0f, c.layout);
        Ref<WorldController> world = World();
        world->SetZoom(c.zoom);
        EXPECT_EQ(world->GetZoom(), c.zoom);
        EXPECT_NEAR(world->GetElementScale(), c.elementScale, 1e-6f);
        EXPECT_NEAR(world->GetLineScale(), c.lineScale, 1e-6f);
    }
    Ref<WorldController> world = World();
    world->SetElementScale(1.25f);
    EXPECT_EQ(world->GetElementScale(), 1.25f);
}

TEST_F(WorldTest, ZoomFocusAndPanPlaceTheView)
{
    // A 16:9 stage of 1000 x 562.5 points: a view area of 750 x 562.5.
    WorldScope::Set(1000, 562.5f, 1.5f, kTablet);
    Ref<WorldController> world = World();
    Ref<Game::MapView> view = world->GetView();
    world->SetFocus(0.5f, -1.0f);
    world->SetPanOffset(10.0f, 20.0f);
    world->SetZoom(2.0f);

    // View scale 3: the middle of the screen shows (449.5, -674.25) before
    // the pan; the view moves the other way, by the offset times the scale.
    EXPECT_EQ(view->GetZoom(), 3.0f);
    EXPECT_EQ(view->GetRoot(0)->get_ScaleY(), 3.0f);
    EXPECT_EQ(view->markerLayer->childScale, 0.5f);
    const Vector2 middle = world->ComputeViewOffset(3.0f);
    EXPECT_NEAR(middle.x, 449.5f, kNear);
    EXPECT_NEAR(middle.y, -674.25f, kNear);
    EXPECT_NEAR(view->GetPosition().x, -1358.5f, kNear);
    EXPECT_NEAR(view->GetPosition().y, 2002.75f, kNear);
    EXPECT_EQ(world->viewOffset, view->GetPosition());
    ExpectRect(world->GetVisibleMapRect(), Rect(286.16667f, -761.33333f, 333.33333f, 187.5f), "the stage");

    // Zoom 0: no division by zero; the view stays where the offset tends to.
    world->SetZoom(0.0f);
    EXPECT_EQ(view->GetZoom(), 0.0f);
    EXPECT_EQ(view->markerLayer->childScale, 0.0f);
    EXPECT_NEAR(view->GetPosition().x, 177.5f, kNear);
    EXPECT_NEAR(view->GetPosition().y, -301.25f, kNear);
    ExpectEmpty(world->GetVisibleMapRect(), "the stage at zoom 0");
    ExpectEmpty(world->VisibleRectAt(-1.0f), "the view area at zoom 0");
}

TEST_F(WorldTest, CentringPanningAndTheMapAlpha)
{
    WorldScope::Set(1000, 562.5f, 1.5f, kTablet);
    Ref<WorldController> world = World();
    Ref<Game::MapView> view = world->GetView();
    world->SetZoom(2.0f);
    const Vector2 framed = world->viewOffset;

    world->CentreViewOn(100.0f, -50.0f, false);
    EXPECT_EQ(view->GetPosition(), Vector2(-300, 150));
    EXPECT_EQ(world->viewOffset, framed) << "not remembered";
    world->CentreViewOn(100.0f, -50.0f, true);
    EXPECT_EQ(world->viewOffset, Vector2(-300, 150));
    world->PanView(5.0f, -5.0f);
    EXPECT_EQ(view->GetPosition(), Vector2(-295, 145));
    EXPECT_EQ(world->viewOffset, Vector2(-300, 150));

    world->SetMapAlpha(0.5f);
    EXPECT_EQ(view->GetLayer(0)->get_Alpha(), 127);
    world->SetMapAlpha(1.0f);
    EXPECT_EQ(view->GetLayer(0)->get_Alpha(), 255);
}

// ---- The screen and the map ----

TEST_F(WorldTest, ScreenFractionAndProximityOffStage)
{
    WorldScope::Set(1000, 562.5f, 1.0f, kTablet);
    Ref<WorldController> world = World();
    // Off stage the view converts nothing: map x is stage x.
    const float cases[][2] = {{-500, 0}, {0, 0.5f}, {250, 0.75f}, {900, 1}, {-900, 0}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(world->ScreenFractionX(c[0], 30.0f), c[1]) << c[0];
    WorldScope::Set(0, 562.5f, 1.0f, kTablet);
    EXPECT_EQ(world->ScreenFractionX(100.0f, 0.0f), 0.5f) << "a stage of no width";

    // Without line weights every point is heard fully.
    EXPECT_EQ(world->ProximityFactor(0.0f, 0.0f, 100.0f, -1.0f), 1.0f);
    EXPECT_EQ(world->ProximityFactor(5000.0f, -3000.0f, 0.0f, 10.0f), 1.0f);
}

// ---- The rectangles at game time t ----

struct FramingCase
{
    const char* name;
    Vector2 focus;
    Rect visible, inner, safe, topLeft, topRight;
};

TEST_F(WorldTest, RectanglesWithoutAGameFollowTheWorldsZoom)
{
    // 1000 x 562.5 points at UI scale 1, zoom 1, the map's end zoom 2.
    const FramingCase cases[] = {
        {"centred", Vector2(0, 0), Rect(-375, -281.25f, 750, 562.5f), Rect(-187.5f, -140.625f, 375, 281.25f),
         Rect(-194.75f, -124.375f, 396, 240.625f), Rect(-500, 201.25f, 80, 80), Rect(280, 181.25f, 220, 100)},
        // At the top right the end zoom's rectangle reaches above today's.
        {"top right", Vector2(1, 1), Rect(274, 205.5f, 750, 562.5f), Rect(461.5f, 346.125f, 375, 281.25f),
         Rect(641.75f, 503, 396, 216.25f), Rect(149, 688, 80, 80), Rect(929, 668, 220, 100)},
    };
    WorldScope::Set(1000, 562.5f, 1.0f, kTablet);
    for (const FramingCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<WorldController> world = World(MapWith(Rect(0, 0, 0, 0), 2.0f));
        world->SetFocus(c.focus.x, c.focus.y);
        for (float t : {-1.0f, 500.0f})  // without a game the time does not matter
        {
            ExpectRect(world->VisibleRectAt(t), c.visible, "visible");
            ExpectRect(world->InnerRectAt(t), c.inner, "inner");
            ExpectRect(world->SafeRectAt(t), c.safe, "safe");
            ExpectRect(world->TopLeftBoxAt(t), c.topLeft, "top left");
            ExpectRect(world->TopRightBoxAt(t), c.topRight, "top right");
        }
    }
    EXPECT_EQ(GameStandIn::s_AskedTime, -1.0f) << "no game asked";
}

TEST_F(WorldTest, RectanglesInAGameFollowItsZoomScheduleAndAspectFlag)
{
    // 1000 x 562.5 points at UI scale 1.5; the schedule's zoom 2 (view
    // scale 3) at every time, the world's own zoom 1 unused.
    WorldScope::Set(1000, 562.5f, 1.5f, kTablet);
    GameStandIn::s_Zoom = 2.0f;
    const FramingCase cases[] = {
        // The HUD-free rectangle and the corner boxes span the whole stage.
        {"whole stage", Vector2(0, 0), Rect(-125, -93.75f, 250, 187.5f), Rect(-62.5f, -46.875f, 125, 93.75f),
         Rect(-129.83333f, -82.91667f, 264, 160.41667f), Rect(-166.66667f, 53.75f, 40, 40),
         Rect(56.66667f, 43.75f, 110, 50)},
        // Fixed aspect: the 4:3 view area, insets divided by the zoom alone.
        {"fixed aspect", Vector2(0, 0), Rect(-125, -93.75f, 250, 187.5f), Rect(-62.5f, -46.875f, 125, 93.75f),
         Rect(-69.75f, -77.5f, 146, 146.875f), Rect(-125, 53.75f, 40, 40), Rect(15, 43.75f, 110, 50)},
    };
    for (const FramingCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameStandIn::s_FixedAspect = std::string(c.name) == "fixed aspect";
        Ref<WorldController> world = World(MapWith(Rect(0, 0, 0, 0), 2.0f));
        world->SetGame(New<quarn::Object>());
        ExpectRect(world->VisibleRectAt(-1.0f), c.visible, "visible");
        EXPECT_EQ(GameStandIn::s_AskedTime, Game::GameClock::kWorldStartTime) << "now";
        ExpectRect(world->InnerRectAt(30.0f), c.inner, "inner");
        EXPECT_EQ(GameStandIn::s_AskedTime, 30.0f);
        ExpectRect(world->SafeRectAt(-1.0f), c.safe, "safe");
        ExpectRect(world->TopLeftBoxAt(-1.0f), c.topLeft, "top left");
        ExpectRect(world->TopRightBoxAt(-1.0f), c.topRight, "top right");
    }

    // A world whose game is no game controller: the game controller's
    // entries refuse it.
    Ref<WorldController> world = World();
    world->SetGame(New<quarn::Object>());
    Game::g_GameControllerHooks = m_Hooks;
    EXPECT_TRUE(Raises<quarn::InvalidCastException>([&] { world->VisibleRectAt(-1.0f); }));
}

TEST_F(WorldTest, AViewOfNoSizeFramesNothing)
{
    // A screen of no size: the controller's UI scale is 0 too.
    for (const Vector2 stage : {Vector2(0, 0), Vector2(1024, 0), Vector2(0, 768)})
    {
        SCOPED_TRACE(std::to_string(stage.x) + " x " + std::to_string(stage.y));
        WorldScope::Set(stage.x, stage.y, 0.0f, kPhone);
        Ref<WorldController> world = World();
        EXPECT_TRUE(std::isfinite(world->GetView()->GetPosition().x));
        EXPECT_TRUE(std::isfinite(world->GetView()->GetPosition().y));
        ExpectEmpty(world->GetVisibleMapRect(), "the stage");
        ExpectEmpty(world->VisibleRectAt(-1.0f), "visible");
        ExpectEmpty(world->InnerRectAt(-1.0f), "inner");
        ExpectEmpty(world->SafeRectAt(-1.0f), "safe");
        ExpectEmpty(world->TopLeftBoxAt(-1.0f), "top left");
        ExpectEmpty(world->TopRightBoxAt(-1.0f), "top right");
    }
}

}  // namespace
}  // namespace GameTests::world_controller_tests
