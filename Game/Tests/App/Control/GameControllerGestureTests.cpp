// The game controller's touches and camera, traced: scripted touches at
// scripted real times go through the controller's touch handlers, and the
// zoom, the two pans and the gesture flags are read after each step and
// after the frames that settle them. The map's view is on no stage, so
// screen points are map points; the stage is 1,024 x 768 at UI scale 1.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Game/App/Control/GameController.h"
#include "Game/App/Control/InteractionPanel.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Network/Editor/LineEditController.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Scene2D/Input/TouchManager.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Game/Tests/Support/WorldTestSupport.h"

namespace GameTests::game_controller_gesture_tests
{
namespace
{

using Game::GameController;
using Game::SceneTouch;
using Game::SoundDirector;
using Game::WorldController;
using OmbraEngine::TouchPhase;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

// Drives a game controller with hand-made touches on a scripted clock, so that timing comes from
// the tests and not from the machine. NewGame builds a two-station game, Finger and Touches make
// the input, and Frame moves the clock, the music and the game on by one sixtieth of a second.
// Handlers react at once, while springing back and settling need frames. Tests therefore read a
// state directly after a touch, or after 40 frames (0.67 s) when the view has to come to rest.
constexpr float kFrame = 1.0f / 60.0f;
// Where no element lies: the stations stand at (-100, 0) and (100, 0).
const Vector2 kEmpty(0.0f, 200.0f);
const Vector2 kStationA(-100.0f, 0.0f);
const Vector2 kStationB(100.0f, 0.0f);

// Makes a fresh record per call. The finger id is what ties the records of one gesture together,
// so a test can press with one and move with another.
Ref<SceneTouch> Finger(std::int32_t id, TouchPhase phase, Vector2 at)
{
    Ref<SceneTouch> touch = New<SceneTouch>();
    touch->fingerId = id;
    touch->SetPhase(phase);
    touch->position = at;
    return touch;
}

// One array stands for a frame's whole set of touches. A finger missing from it is taken as gone,
// which is how a pinch ends.
Ref<quarn::Array<Ref<SceneTouch>>> Touches(std::initializer_list<Ref<SceneTouch>> touches)
{
    return quarn::Array<Ref<SceneTouch>>::From(touches);
}

// A panel of a slot that writes what it hears: "<id> enter <previous id>",
// "<id> leave <next id>" (0 for none), "<id> profile".
class PanelProbe final : public Game::SceneContainer, public Game::InteractionPanel
{
public:
    // Shared by all probes, so calls to different panels end up in one list in the order they were
    // made. It outlives a test and has to be cleared before use.
    static inline std::vector<std::string> s_Heard;

    std::int32_t id = 0;

    explicit PanelProbe(std::int32_t panelId) : id(panelId) {}

    static std::string IdOf(const Ref<quarn::Object>& panel)
    {
        // A null panel, or one of another type, reads as 0. The probes therefore need ids other
        // than 0 to be told apart from no panel.
        Ref<PanelProbe> probe = quarn::As<PanelProbe>(panel);
        return std::to_string(probe ? probe->id : 0);
    }
    void Enter(Ref<quarn::Object> previous) override
    {
        s_Heard.push_back(std::to_string(id) + " enter " + IdOf(previous));
    }
    void Leave(Ref<quarn::Object> next) override { s_Heard.push_back(std::to_string(id) + " leave " + IdOf(next)); }
    void OnProfileChanged() override { s_Heard.push_back(std::to_string(id) + " profile"); }

    QUARN_CLASS("GameTests", PanelProbe, Game::SceneContainer)
    {
        QUARN_IMPLEMENTS(Game::InteractionPanel);
        QUARN_FIELD(id);
    }
};

class GameControllerGestureTest : public ::testing::Test
{
protected:
    // Static, because the two sources are lambdas without captures and can reach nothing else. The
    // values survive a test, so SetUp sets both anew.
    static inline float s_Now = 0.0f;
    static inline bool s_Held = true;

    void SetUp() override
    {
        m_DrawLayers = Game::g_DrawLayerIndexQuery;
        Game::g_DrawLayerIndexQuery = [](std::int32_t name) { return NetworkScope::kLayerBase + name; };
        s_Now = 100.0f;
        s_Held = true;
        // From here on gesture times are measured on the scripted clock, which moves only when a
        // test or helper moves it.
        GameController::realTimeSource = [] { return s_Now; };
        GameController::pointerHeldSource = [] { return s_Held; };
    }

    void TearDown() override
    {
        // A table test makes several games, so all of them are kept and left here. This happens
        // before the sources are cleared, so a leaving game can still read them.
        for (quarn::Handle<GameController>& game : m_Games)
            if (game.Get()->GetWorld())
                game.Get()->Leave();
        GameController::realTimeSource = nullptr;
        GameController::pointerHeldSource = nullptr;
        Game::g_DrawLayerIndexQuery = m_DrawLayers;
    }

    // A game at zoom 2 between the zoomed-out limit 1 and the closest zoom
    // 3 (its schedule starts on day 1, far beyond these traces), with two
    // stations; one frame has set the pan limits.
    Ref<GameController> NewGame(float zoom = 2.0f)
    {
        Ref<Game::MapDefinition> map = NetworkScope::TestMap();
        map->startZoom = 1.0f;
        map->endZoom = 0.5f;
        map->zoomStartDay = 1;
        map->zoomDays = 2;
        map->zoomCurveA = 1.0f;
        map->zoomCurveB = 2.0f;
        auto world = New<WorldController>(map, New<Game::SeededRandom>(5), 0, false);
        world->AddStation(1, 0, false, -1, true, kStationA);
        world->AddStation(2, 0, false, -1, true, kStationB);
        Ref<GameController> game = New<GameController>(0, nullptr, world, nullptr, false, nullptr);
        // Registered for TearDown, which leaves the world of each game made here.
        m_Games.push_back(quarn::Handle<GameController>(game));
        game->GetZoom()->set_Max(3.0f);
        // A zoom of 2 lies inside the range from 1 to 3, so the first frame has nothing to spring
        // back. Tests may pass another start zoom, such as 1 for the zoomed-out view.
        game->GetZoom()->set_Value(zoom);
        Frame(game);
        return game;
    }

    // One frame: the real clock, the music and the game advance together.
    static void Frame(const Ref<GameController>& game, std::int32_t frames = 1)
    {
        for (std::int32_t i = 0; i < frames; ++i)
        {
            // The clock goes first, so the game's update already sees the new time.
            s_Now += kFrame;
            SoundDirector::GetInstance()->Update(kFrame);
            game->Update(false, kFrame);
        }
    }

    // A finger down and up at the point, `duration` real seconds apart.
    static void Tap(const Ref<GameController>& game, Vector2 at, float duration)
    {
        // Only the clock moves between press and release; no frame runs. What the game does per
        // frame therefore cannot disturb a tap's state.
        game->OnTouchBegan(Finger(0, TouchPhase::Began, at));
        s_Now += duration;
        game->OnTouchEnded(Finger(0, TouchPhase::Ended, at));
    }

    static Vector2 Pan(const Ref<GameController>& game)
    {
        // The raw values, which may lie beyond the limits. What is shown on screen then comes from
        // DisplayValue, which holds the overshoot back.
        return Vector2(game->GetPanX()->get_Value(), game->GetPanY()->get_Value());
    }

    WorldScope m_Scope;
    Game::DrawLayerIndexQuery m_DrawLayers = nullptr;
    std::vector<quarn::Handle<GameController>> m_Games;
};

TEST_F(GameControllerGestureTest, TwoQuickTapsZoomOutAndRecentreSlowerOnesLeaveTheView)
{
    struct Row
    {
        const char* name;
        float firstTap;
        float gap;
        float secondTap;
        bool zoomsOut;
    };
    // Each limit counts on its own. The first row takes 0.2 + 0.4 + 0.2 = 0.8 s and zooms out; the
    // third takes only 0.3 + 0.1 + 0.2 = 0.6 s and does not, because its first tap is too long.
    const Row rows[] = {
        {"taps of 0.2 s, 0.4 s apart", 0.2f, 0.4f, 0.2f, true},
        {"taps of 0.2 s, 0.6 s apart", 0.2f, 0.6f, 0.2f, false},
        {"a first tap of 0.3 s", 0.3f, 0.1f, 0.2f, false},
        {"a second tap of 0.3 s", 0.2f, 0.1f, 0.3f, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A new game for each row, so a tap left over from the row before cannot pair with this
        // one.
        Ref<GameController> game = NewGame();
        const Vector2 centre = game->GetViewBounds().get_center();
        // Makes sure there is room for the shift of 40 that follows. With a narrower range the
        // view would spring back and the slow rows would fail for the wrong reason.
        ASSERT_GT(game->GetPanX()->get_Max() - game->GetPanX()->get_Min(), 100.0f) << "zoomed in, the view pans";
        // Moved off the middle on purpose, so that recentring and staying put give different
        // results.
        game->GetPanX()->set_Value(centre.x + 40.0f);

        Tap(game, kEmpty, row.firstTap);
        s_Now += row.gap;
        Tap(game, kEmpty, row.secondTap);
        EXPECT_FALSE(game->IsPanGesture());
        // 40 frames are 0.67 s, enough for the view's 0.45 s to run out.
        Frame(game, 40);

        EXPECT_FALSE(game->IsViewSettling()) << "settled within 0.45 s";
        if (row.zoomsOut)
        {
            EXPECT_FLOAT_EQ(game->GetZoomValue(), 1.0f);
            EXPECT_FLOAT_EQ(Pan(game).x, centre.x);
        }
        else
        {
            EXPECT_FLOAT_EQ(game->GetZoomValue(), 2.0f);
            EXPECT_FLOAT_EQ(Pan(game).x, centre.x + 40.0f);
        }
    }
}

TEST_F(GameControllerGestureTest, APinchZoomsAndGoesOnAsAPanWithoutAJumpWhenAFingerLifts)
{
    // Starts at the zoomed-out limit, so the doubled zoom of 2 is still below the maximum of 3 and
    // no rubber band bends the result.
    Ref<GameController> game = NewGame(1.0f);
    const Vector2 start = Pan(game);

    // Both fingers land; the touch manager hands each to the controller,
    // then the frame's whole set.
    Ref<SceneTouch> first = Finger(0, TouchPhase::Began, Vector2(-50.0f, 200.0f));
    Ref<SceneTouch> second = Finger(1, TouchPhase::Began, Vector2(50.0f, 200.0f));
    EXPECT_TRUE(game->SlotTouchBegan(0, first));
    EXPECT_TRUE(game->IsPanGesture()) << "one finger on the empty map pans";
    // The second finger is accepted, but the pinch starts only when the whole set arrives in the
    // next call.
    EXPECT_TRUE(game->SlotTouchBegan(1, second));
    game->ReceiveTouches(Touches({first, second}));
    EXPECT_TRUE(game->IsPinching());
    EXPECT_FALSE(game->IsPanGesture());
    EXPECT_EQ(game->GetActiveTouches()->Count(), 0) << "a pinch takes every finger off the map";

    // Twice as far apart: twice the zoom, the middle point held.
    first = Finger(0, TouchPhase::Moved, Vector2(-100.0f, 200.0f));
    second = Finger(1, TouchPhase::Moved, Vector2(100.0f, 200.0f));
    game->ReceiveTouches(Touches({first, second}));
    EXPECT_FLOAT_EQ(game->GetZoomValue(), 2.0f);
    // The middle between the fingers stays at x = 0, so the change of zoom shifts the view in y
    // alone.
    EXPECT_FLOAT_EQ(Pan(game).x, start.x);
    EXPECT_FLOAT_EQ(Pan(game).y, start.y + 100.0f) << "(0, 200) / 1 - (0, 200) / 2";
    Frame(game);
    // Taken after a frame, as the reference for the checks that nothing jumps.
    const Vector2 pinched = Pan(game);

    // The second finger lifts: its end is the pinch's; from the next frame,
    // without it, the first finger pans on from where it is.
    first = Finger(0, TouchPhase::Stationary, Vector2(-100.0f, 200.0f));
    second = Finger(1, TouchPhase::Ended, Vector2(100.0f, 200.0f));
    game->SlotTouchEnded(1, second);
    game->ReceiveTouches(Touches({first, second}));
    EXPECT_TRUE(game->IsPinching());
    EXPECT_FLOAT_EQ(Pan(game).x, pinched.x);
    game->ReceiveTouches(Touches({first}));
    EXPECT_FALSE(game->IsPinching());
    EXPECT_TRUE(game->IsPanGesture());
    // The pinch had emptied the active touches. The remaining finger has to be put back, or its
    // moves would not reach the pan.
    EXPECT_TRUE(game->GetActiveTouches()->Contains(0));

    // A move to the same place: had the pan kept the position from before the pinch as its origin,
    // the view would shift here.
    game->SlotTouchMoved(0, Finger(0, TouchPhase::Moved, Vector2(-100.0f, 200.0f)));
    EXPECT_FLOAT_EQ(Pan(game).x, pinched.x) << "no jump";
    EXPECT_FLOAT_EQ(Pan(game).y, pinched.y);
    game->SlotTouchMoved(0, Finger(0, TouchPhase::Moved, Vector2(-40.0f, 200.0f)));
    EXPECT_FLOAT_EQ(Pan(game).x, pinched.x - 30.0f) << "60 screen units at zoom 2";

    game->SlotTouchEnded(0, Finger(0, TouchPhase::Ended, Vector2(-40.0f, 200.0f)));
    // The end is delivered both ways, through the slot and in the frame's set, as the touch
    // manager does it.
    game->ReceiveTouches(Touches({Finger(0, TouchPhase::Ended, Vector2(-40.0f, 200.0f))}));
    EXPECT_FALSE(game->IsPanGesture());
    EXPECT_FALSE(game->IsPinching());
    Frame(game, 40);
    EXPECT_FALSE(game->IsViewSettling());
    EXPECT_TRUE(game->GetPanX()->InRange());
}

TEST_F(GameControllerGestureTest, APinchFromFingersOnOnePointLeavesTheZoom)
{
    Ref<GameController> game = NewGame(1.5f);
    Ref<SceneTouch> first = Finger(0, TouchPhase::Began, kEmpty);
    Ref<SceneTouch> second = Finger(1, TouchPhase::Began, kEmpty);
    // Both fingers on one point give a starting distance of 0, which cannot serve as the divisor
    // of a zoom ratio.
    game->ReceiveTouches(Touches({first, second}));
    ASSERT_TRUE(game->IsPinching());
    // The fingers are now 50 apart, and the zoom still has to stay. 1.5 lies between the limits,
    // so a change in either direction would show.
    game->ReceiveTouches(Touches({first, Finger(1, TouchPhase::Moved, kEmpty + Vector2(50.0f, 0.0f))}));
    EXPECT_FLOAT_EQ(game->GetZoomValue(), 1.5f);
    // A division by zero could reach the pan through the held middle point. NaN would then spread
    // to whatever is computed from it.
    EXPECT_FALSE(std::isnan(Pan(game).x));
}

TEST_F(GameControllerGestureTest, TheRubberBandNeverExceedsItsReach)
{
    Ref<GameController> game = NewGame();
    struct Row
    {
        const char* name;
        Ref<Game::ElasticRange> range;
        float reach;
    };
    // The reach is the furthest the shown value may stray beyond a limit: 150 map units for the
    // pans and 0.5 for the zoom.
    const Row rows[] = {
        {"pan x", game->GetPanX(), 150.0f}, {"pan y", game->GetPanY(), 150.0f}, {"zoom", game->GetZoom(), 0.5f}};
    for (const Row& row : rows)
        for (float push : {1.0f, 100.0f, 1.0e4f, 1.0e7f})
        {
            SCOPED_TRACE(std::string(row.name) + " pushed by " + std::to_string(push));
            // The raw value is not clamped. No frame runs in this loop, so the game does not pull
            // it back before it is read.
            row.range->set_Value(row.range->get_Max() + push);
            const float over = row.range->DisplayValue() - row.range->get_Max();
            // The overshoot must stay visible, too: a plain clamp to the limit would give 0 here.
            EXPECT_GT(over, 0.0f);
            EXPECT_LE(over, row.reach) << "reached only where the float rounds";
            // The mirror case below the minimum. For the zoom this makes the raw value negative (1
            // - 100 = -99), but the shown one stays within 0.5 of the limit.
            row.range->set_Value(row.range->get_Min() - push);
            const float under = row.range->get_Min() - row.range->DisplayValue();
            EXPECT_GT(under, 0.0f);
            EXPECT_LE(under, row.reach);
            // For small pushes the reach is only approached. For the large ones the difference can
            // round to exactly the reach, hence the weaker check above.
            if (push <= 100.0f)
            {
                EXPECT_LT(over, row.reach);
                EXPECT_LT(under, row.reach);
            }
        }
}

TEST_F(GameControllerGestureTest, APanBeyondItsLimitSpringsBackAndAZoomedOutViewIsCentred)
{
    Ref<GameController> game = NewGame();
    // Read before the drag; the spring has to bring the pan back to exactly this value.
    const float limit = game->GetPanX()->get_Max();
    game->OnTouchBegan(Finger(0, TouchPhase::Began, kEmpty));
    // 1,600 screen units to the left at zoom 2: 800 map units to the right.
    game->OnTouchMoved(Finger(0, TouchPhase::Moved, kEmpty - Vector2(1600.0f, 0.0f)));
    // The raw pan passes the limit by far more than the reach: with the limit 256 units from the
    // middle, a shift of 800 from there is 544 too far. The shown value stays within 150.
    EXPECT_GT(game->GetPanX()->get_Value(), limit + 150.0f);
    EXPECT_LT(game->GetPanX()->DisplayValue(), limit + 150.0f);
    game->OnTouchEnded(Finger(0, TouchPhase::Ended, kEmpty - Vector2(1600.0f, 0.0f)));
    Frame(game, 40);
    EXPECT_FLOAT_EQ(game->GetPanX()->get_Value(), limit);
    EXPECT_FALSE(game->IsViewSettling());

    // At the zoomed-out limit, not settling: back to the middle.
    game->GetZoom()->set_Value(1.0f);
    // A frame is needed for the limits to follow the new zoom; minimum and maximum then fall
    // together in the middle.
    Frame(game);
    EXPECT_FLOAT_EQ(game->GetPanX()->get_Value(), game->GetViewBounds().get_center().x);
    EXPECT_FLOAT_EQ(game->GetPanX()->get_Min(), game->GetPanX()->get_Max()) << "nothing to pan";
}

TEST_F(GameControllerGestureTest, EdgePanningArmsOnAnOutwardMovePausesOutsideTheBandAndEndsOnRelease)
{
    // The band: 0.06 x 1,024 = 61.44 units inside the right edge at 512.
    Ref<GameController> game = NewGame();
    const float start = game->GetPanX()->get_Value();
    game->OnTouchBegan(Finger(0, TouchPhase::Began, kStationA));
    ASSERT_TRUE(game->GetLineEditor()->HasLine()) << "a drag from a station draws a line";

    // The band starts at 512 - 61.44 = 450.56, so this point lies inside it. The move began
    // outside, however, and only a further outward move from within arms the pan.
    game->OnTouchMoved(Finger(0, TouchPhase::Moved, Vector2(470.0f, 0.0f)));
    EXPECT_FALSE(game->IsEdgePanning()) << "entering the band does not arm";
    game->OnTouchMoved(Finger(0, TouchPhase::Moved, Vector2(480.0f, 0.0f)));
    EXPECT_TRUE(game->IsEdgePanArmed());
    EXPECT_TRUE(game->IsEdgePanning());
    Frame(game);
    // (1 / zoom 2) x 1 x direction 1 x depth 29.44 x 0.2.
    EXPECT_NEAR(game->GetPanX()->get_Value(), start + 2.944f, 1e-3f);

    // Out of the band the pan pauses and the line's end stays under the
    // finger (not at the screen's middle).
    game->OnTouchMoved(Finger(0, TouchPhase::Moved, Vector2(200.0f, 100.0f)));
    const float paused = game->GetPanX()->get_Value();
    // Several frames, so that a slow drift would show up as well.
    Frame(game, 3);
    EXPECT_FLOAT_EQ(game->GetPanX()->get_Value(), paused);
    EXPECT_TRUE(game->GetLineEditor()->HasLine());
    const Vector2 end = game->GetLineEditor()->GetDragEnd(0).GetFinishEnd()->GetPosition();
    EXPECT_FLOAT_EQ(end.x, 200.0f);
    EXPECT_FLOAT_EQ(end.y, 100.0f);

    // Back in the band it goes on.
    game->OnTouchMoved(Finger(0, TouchPhase::Moved, Vector2(490.0f, 0.0f)));
    // One move back into the band is enough, since the pan was armed before. The depth is now 490
    // - 450.56 = 39.44, or 3.944 units a frame, well over the 1 asked for.
    Frame(game);
    EXPECT_GT(game->GetPanX()->get_Value(), paused + 1.0f);

    game->OnTouchEnded(Finger(0, TouchPhase::Ended, Vector2(490.0f, 0.0f)));
    EXPECT_FALSE(game->IsEdgePanning());
    EXPECT_FALSE(game->IsEdgePanArmed());
    // The line had no second station when the finger lifted, so nothing of it is left in the
    // editor.
    EXPECT_FALSE(game->GetLineEditor()->HasLine());
}

TEST_F(GameControllerGestureTest, AnEdgePanBeyondTheLimitSettlesBackOnRelease)
{
    Ref<GameController> game = NewGame();
    game->OnTouchBegan(Finger(0, TouchPhase::Began, kStationA));
    game->OnTouchMoved(Finger(0, TouchPhase::Moved, Vector2(470.0f, 0.0f)));
    // The second outward move inside the band arms the pan; the one before only entered it.
    game->OnTouchMoved(Finger(0, TouchPhase::Moved, Vector2(500.0f, 0.0f)));
    ASSERT_TRUE(game->IsEdgePanning());
    // Far enough to pass the limit (256 units from the middle at zoom 2),
    // where the step fades out.
    Frame(game, 200);
    const float limit = game->GetPanX()->get_Max();
    EXPECT_GT(game->GetPanX()->get_Value(), limit);
    EXPECT_LT(game->GetPanX()->get_Value(), limit + 100.0f);
    game->OnTouchEnded(Finger(0, TouchPhase::Ended, Vector2(500.0f, 0.0f)));
    // The overshoot lasts as long as the finger holds the pan; only the release lets it spring
    // back.
    Frame(game, 40);
    EXPECT_FLOAT_EQ(game->GetPanX()->get_Value(), limit);
    EXPECT_FALSE(game->IsViewSettling());
}

TEST_F(GameControllerGestureTest, FullyZoomedOutADragInTheBandNeverPans)
{
    Ref<GameController> game = NewGame(1.0f);
    game->OnTouchBegan(Finger(0, TouchPhase::Began, kStationA));
    // The same first two moves arm the pan at zoom 2. At zoom 1 the pan range is a single point,
    // so there is nothing to move.
    for (float x : {470.0f, 480.0f, 500.0f})
        game->OnTouchMoved(Finger(0, TouchPhase::Moved, Vector2(x, 0.0f)));
    EXPECT_FALSE(game->IsEdgePanning());
    game->OnTouchEnded(Finger(0, TouchPhase::Ended, Vector2(500.0f, 0.0f)));
}

// ---- Touches on the map's elements ----

TEST_F(GameControllerGestureTest, ASecondFingerCancelsTheFirstsLineAndTheNextUpdateStartsAPinch)
{
    Ref<GameController> game = NewGame();
    Ref<SceneTouch> first = Finger(0, TouchPhase::Began, kStationA);
    game->OnTouchBegan(first);
    game->OnTouchMoved(Finger(0, TouchPhase::Moved, Vector2(-60.0f, 0.0f)));
    ASSERT_TRUE(game->GetLineEditor()->HasLine());
    // Wrapped as a plain object reference, so that both sides of the comparison have the same
    // type.
    EXPECT_EQ(game->GetPressedElement(), Ref<quarn::Object>(game->GetWorld()->GetStationById(1)));

    Ref<SceneTouch> second = Finger(1, TouchPhase::Began, kEmpty);
    // Landing alone cancels the line but starts no pinch, because that needs the positions of both
    // fingers from the next set.
    game->OnTouchBegan(second);
    EXPECT_FALSE(game->GetLineEditor()->HasLine()) << "line drawing stops";
    EXPECT_FALSE(game->IsPinching());
    game->OnTouchesChanged(Touches({Finger(0, TouchPhase::Moved, Vector2(-60.0f, 0.0f)), second}));
    EXPECT_TRUE(game->IsPinching());
}

TEST_F(GameControllerGestureTest, WithTheOffsetTheMovesAreOffTheFingerAndThePressIsNot)
{
    struct Row
    {
        bool offset;
        Vector2 drawnTo;
    };
    // The offset of (25, 50) is added to the finger's point: (-50 + 25, 0 + 50) = (-25, 50).
    const Row rows[] = {{false, Vector2(-50.0f, 0.0f)}, {true, Vector2(-25.0f, 50.0f)}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.offset ? "offset on" : "offset off");
        Ref<GameController> game = NewGame();
        game->SetTouchOffset(row.offset);
        EXPECT_EQ(game->IsTouchOffsetActive(), row.offset);
        // With the offset applied to the press as well, it would land at (-75, 50) and not at the
        // station's own point.
        game->OnTouchBegan(Finger(0, TouchPhase::Began, kStationA));
        ASSERT_TRUE(game->GetLineEditor()->HasLine()) << "the press is at the finger: on the station";
        // Kept in a variable, because the controller writes the shifted position back into the
        // record, and that is read below.
        Ref<SceneTouch> move = Finger(0, TouchPhase::Moved, Vector2(-50.0f, 0.0f));
        game->OnTouchMoved(move);
        EXPECT_FLOAT_EQ(move->position.x, row.drawnTo.x);
        EXPECT_FLOAT_EQ(move->position.y, row.drawnTo.y);
        EXPECT_FLOAT_EQ(game->GetLineEditor()->touchX, row.drawnTo.x);
        EXPECT_FLOAT_EQ(game->GetLineEditor()->touchY, row.drawnTo.y);
        game->OnTouchEnded(move);
    }
    EXPECT_EQ(GameController::GetTouchOffset().x, 25.0f);
    EXPECT_EQ(GameController::GetTouchOffset().y, 50.0f);
}

TEST_F(GameControllerGestureTest, AFingerCancelledDuringAPanCanTouchAgain)
{
    Ref<GameController> game = NewGame();
    game->OnTouchBegan(Finger(0, TouchPhase::Began, kEmpty));
    ASSERT_TRUE(game->IsPanGesture());
    game->OnTouchCancelled(Finger(0, TouchPhase::Canceled, kEmpty));
    EXPECT_FALSE(game->IsPanGesture());
    // The finger has to leave the active touches. As the end of this test shows, an id still
    // listed there is not taken again, so the finger would stay dead.
    EXPECT_EQ(game->GetActiveTouches()->Count(), 0);
    game->OnTouchCancelled(nullptr);  // a missing record changes nothing

    game->OnTouchBegan(Finger(0, TouchPhase::Began, kEmpty));
    EXPECT_TRUE(game->IsPanGesture());
    EXPECT_TRUE(game->GetActiveTouches()->Contains(0));
    // A finger already down is not taken twice.
    game->OnTouchBegan(Finger(0, TouchPhase::Began, kEmpty));
    EXPECT_EQ(game->GetActiveTouches()->Count(), 1);
}

TEST_F(GameControllerGestureTest, TapTapOnAStationIsATapThenADoubleTap)
{
    Ref<GameController> game = NewGame();
    Ref<quarn::Object> station = game->GetWorld()->GetStationById(1);
    Tap(game, kStationA, 0.1f);
    EXPECT_EQ(game->GetTapElement(), station);
    // Still at its full 0.35 s, because Tap runs no frame.
    EXPECT_FLOAT_EQ(game->tapTimer, 0.35f);
    Tap(game, kStationA, 0.1f);
    EXPECT_FALSE(game->GetTapElement()) << "the double tap closes the window";
    EXPECT_EQ(game->tapTimer, 0.0f);

    // A press on another element closes an open window, and a release away
    // from the pressed element is no tap.
    Tap(game, kStationA, 0.1f);
    // The tap just before has opened a new window on the first station; this press lands on the
    // second one.
    game->OnTouchBegan(Finger(0, TouchPhase::Began, kStationB));
    EXPECT_FALSE(game->GetTapElement());
    // Pressed on the second station but released on the empty map, so no new window opens either.
    game->OnTouchEnded(Finger(0, TouchPhase::Ended, kEmpty));
    EXPECT_FALSE(game->GetTapElement());
}

TEST_F(GameControllerGestureTest, NoTouchReachesTheMapOnceTheGameHasEnded)
{
    Ref<GameController> game = NewGame();
    game->gameEnded = true;
    game->OnTouchBegan(Finger(0, TouchPhase::Began, kStationA));
    EXPECT_FALSE(game->GetLineEditor()->HasLine());
    EXPECT_FALSE(game->IsPanGesture());
    // Two fingers in one set would normally start a pinch. This handler is reached separately from
    // OnTouchBegan, so it needs its own refusal.
    game->OnTouchesChanged(Touches({Finger(0, TouchPhase::Moved, kEmpty), Finger(1, TouchPhase::Began, kEmpty)}));
    EXPECT_FALSE(game->IsPinching());
}

TEST_F(GameControllerGestureTest, ALineEditWhosePointerIsNoLongerHeldEndsWithTheFrame)
{
    Ref<GameController> game = NewGame();
    game->OnTouchBegan(Finger(0, TouchPhase::Began, kStationA));
    game->OnTouchMoved(Finger(0, TouchPhase::Moved, Vector2(-60.0f, 0.0f)));
    // A frame with the pointer held comes first, to show that it is the lost pointer and not the
    // frame that ends the edit.
    Frame(game);
    ASSERT_TRUE(game->GetLineEditor()->HasLine()) << "held: the edit goes on";
    // No end or cancel is sent for the finger; the held source alone tells the game that it is
    // gone.
    s_Held = false;
    Frame(game);
    EXPECT_FALSE(game->GetLineEditor()->HasLine());
    // The finger is forgotten together with the line, so the same id can press again later.
    EXPECT_EQ(game->GetActiveTouches()->Count(), 0);
}

TEST_F(GameControllerGestureTest, ThePanelSwitchLeavesTheOldEntersTheNewAndAnEmptySlotOpensNothing)
{
    Ref<GameController> game = NewGame();
    Ref<GameController::PanelList> panels = game->GetPanels();
    // Asserted before the slots are indexed below.
    ASSERT_EQ(panels->Count(), GameController::kPanelCount);
    (*panels)[GameController::kRewardPanel] = New<PanelProbe>(2);
    (*panels)[GameController::kHistoryPanel] = New<PanelProbe>(4);
    PanelProbe::s_Heard.clear();
    struct Step
    {
        std::int32_t index;
        std::vector<std::string> heard;
    };
    // Each step starts from the panel the one before left open. The old panel hears its leave
    // before the new one hears its enter, and each is told the other's id. After the empty slot
    // there is no panel to leave, so going to -1 is silent and the next enter reports 0.
    const Step steps[] = {
        {GameController::kRewardPanel, {"2 enter 0"}},
        {GameController::kRewardPanel, {}},  // already open
        {GameController::kHistoryPanel, {"2 leave 4", "4 enter 2"}},
        {GameController::kSharePanel, {"4 leave 0"}},  // a slot whose panel has not landed
        {-1, {}},
        {GameController::kRewardPanel, {"2 enter 0"}},
        {-1, {"2 leave 0"}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE("to " + std::to_string(step.index));
        PanelProbe::s_Heard.clear();
        game->SetActiveMode(step.index);
        // The index moves even to the slot without a panel, so the state follows the request
        // although nothing opens.
        EXPECT_EQ(game->GetActivePanel(), step.index);
        EXPECT_EQ(PanelProbe::s_Heard, step.heard);
    }

    PanelProbe::s_Heard.clear();
    game->OnProfileChanged();
    // No panel is open after the last step. The profile change still reaches both filled slots,
    // and the empty ones are passed over.
    EXPECT_EQ(PanelProbe::s_Heard, (std::vector<std::string>{"2 profile", "4 profile"}));
    game->SetAllPanelsVisible(false);
    EXPECT_FALSE(quarn::Cast<PanelProbe>((*panels)[GameController::kRewardPanel])->get_IsVisible());
    game->SetAllPanelsVisible(true);
    EXPECT_TRUE(quarn::Cast<PanelProbe>((*panels)[GameController::kHistoryPanel])->get_IsVisible());
}

TEST_F(GameControllerGestureTest, StoppingTheViewZoomsOutAndEndsItsMotion)
{
    Ref<GameController> game = NewGame();
    game->OnTouchBegan(Finger(0, TouchPhase::Began, kEmpty));
    // Makes sure there is motion to stop; a view at rest would pass the checks below without it.
    ASSERT_TRUE(game->IsViewSettling());
    // The finger is still down and no frame follows, so the zoom and the end of the settling have
    // to take effect within this call.
    game->StopViewMotion(true);
    EXPECT_FLOAT_EQ(game->GetZoomValue(), game->GetZoomMin());
    EXPECT_FALSE(game->IsViewSettling());
    EXPECT_FALSE(game->IsEdgePanning());
    // The world holds a zoom of its own, which must follow at once and not with the next frame.
    EXPECT_FLOAT_EQ(game->GetWorld()->GetZoom(), game->GetZoomMin());
    Vector2 offset;
    // Starts at 0, a value the call must not leave behind, so the check for 1 shows that it was
    // written.
    float zoomMin = 0.0f;
    game->GetViewCentreOffset(offset, zoomMin);
    EXPECT_FLOAT_EQ(zoomMin, 1.0f);
    EXPECT_FLOAT_EQ(offset.x, game->GetWorld()->ComputeViewOffset(1.0f).x);
}

}  // namespace
}  // namespace GameTests::game_controller_gesture_tests

// Stands outside the namespaces and so names the class by its full path. The unnamed namespace
// needs no name there, because its members can be reached through the enclosing one within the
// same source file.
QUARN_DEFINE(GameTests::game_controller_gesture_tests::PanelProbe);
