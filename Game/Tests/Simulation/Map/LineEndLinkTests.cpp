// Line end links on a test world: the far end placed along the station
// end's direction on every lane, the crossbar and the two hit segments, the
// handle point and the hit distance before and after the first layout, and
// the visibility of a loop's handle by game mode, with the touches a hidden
// handle ignores.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkView.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"

namespace GameTests::line_end_link_tests
{
namespace
{

using Game::LineEndLink;
using Game::LinkEnd;
using Game::SlotAndLane;
using Game::Station;
using Game::TransitLine;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

// Positions come out of float arithmetic on directions and offsets, so points are compared within
// a thousandth of a map unit instead of exactly.
constexpr float kNear = 1e-3f;

void ExpectPoint(Vector2 actual, Vector2 expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, kNear) << what;
    EXPECT_NEAR(actual.y, expected.y, kNear) << what;
}

// The hook lambdas below capture nothing, so the mode they report and the touches they record have
// to live in statics. Both outlive a test: the touches are cleared before use and the mode is set
// anew for each case.
struct TouchLog
{
    static inline std::vector<std::string> s_Touches;
    static inline std::int32_t s_Mode = 0;
};

class LineEndLinkTest : public ::testing::Test
{
protected:
    NetworkScope net;
    quarn::Handle<Station> station = net.AddStation(100, 50);
    quarn::Handle<TransitLine> line = net.NewLine(station, 0);

    // A handle at the station leaving in `slot` on `lane`, its free end
    // facing back towards the station.
    Ref<LineEndLink> Handle(std::int32_t slot, std::int32_t lane, float lengthFactor = 1.0f)
    {
        auto handle = New<LineEndLink>(line, net.world->TakeLinkId(), lengthFactor);
        handle->GetEnd0()->Attach(station, SlotAndLane(slot, lane));
        // The opposite of a slot is four steps on in a ring of eight, so slot 2 gives 6 and slot 0
        // gives 4. The modulo keeps slots 4 to 7 in range: 6 becomes 2, not 10.
        handle->GetEnd1()->slot = (slot + 4) % 8;
        return handle;
    }
};

TEST_F(LineEndLinkTest, TheFarEndLiesAlongTheDirectionLessTheLaneOffset)
{
    struct Case
    {
        const char* name;
        std::int32_t slot, lane;
        float lengthFactor;
        Vector2 far;
    };
    // The station is at (100, 50), slot 0 points to +y and slot 2 to +x. A lane is 12 wide and its
    // signed offset comes off the length: lane 1 reaches 54 - 12 = 42, lane -1 reaches 54 + 12 =
    // 66, hence y = 116 for north. The factor scales the reach, so 0.5 gives 27 and x = 127.
    const Case cases[] = {
        {"east, lane 0: 54 out", 2, 0, 1.0f, Vector2(154, 50)},
        {"east, lane 1: 42 out from a lane point 12 to the side", 2, 1, 1.0f, Vector2(142, 38)},
        {"north, lane -1", 0, -1, 1.0f, Vector2(88, 116)},
        {"east at length factor 0.5", 2, 0, 0.5f, Vector2(127, 50)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<LineEndLink> handle = Handle(c.slot, c.lane, c.lengthFactor);
        handle->PlaceFarEnd();
        EXPECT_FALSE(handle->IsUpdating());
        ExpectPoint(handle->GetEnd1()->GetPosition(), c.far, "the far end");
        EXPECT_TRUE(handle->GetEnd1()->HasPosition());
    }
    // The shortened reach is measured from the lane point and not from the station's centre: 100 +
    // 42 gives the x of 142 above, and both ends share the y of 38.
    Ref<LineEndLink> lane1 = Handle(2, 1);
    ExpectPoint(lane1->GetEnd0()->GetAnchorPoint(), Vector2(100, 38), "the lane point, 12 to the side");
}

TEST_F(LineEndLinkTest, TheCrossbarAndTheHitSegmentsFollowTheFirstLayout)
{
    Ref<LineEndLink> handle = Handle(2, 0);
    ExpectPoint(handle->GetHandlePoint(), Vector2(100, 50), "before: the station end");
    // Infinity is compared exactly, because the difference of two infinities is not a number and a
    // tolerance says nothing about it.
    EXPECT_EQ(handle->HitDistance(100, 50), std::numeric_limits<float>::infinity())
        << "a handle never laid out wins no pick";

    // Segments, handle point and node counts are read after both calls. Before the layout the
    // handle point falls back to the station end, as checked above.
    handle->LayOut();
    handle->Redraw(true);
    const Game::Segment2D stub = handle->GetEndSegment(0);
    const Game::Segment2D bar = handle->GetEndSegment(1);
    ExpectPoint(stub.GetStart(), Vector2(100, 50), "the stub from the station");
    ExpectPoint(stub.GetEnd(), Vector2(154, 50), "to the far end");
    // The bar runs 19.575 to each side of the far end, 39.15 in all. For a handle pointing east it
    // is vertical, so both of its ends keep x = 154.
    ExpectPoint(bar.GetStart(), Vector2(154, 50 - 19.575f), "the crossbar, across the direction");
    ExpectPoint(bar.GetEnd(), Vector2(154, 50 + 19.575f), "");
    ExpectPoint(handle->GetHandlePoint(), Vector2(154, 50), "the crossbar's middle");
    EXPECT_EQ(handle->GetCapNode()->GetNodeCount(), 1) << "the crossbar is drawn";
    EXPECT_EQ(handle->GetView()->GetNodeCount(), 1) << "the stub is drawn";

    struct Probe
    {
        float x, y, distance;
    };
    // The distance is that to the nearer of the two segments less 6, half a lane, and never below
    // 0. For (154, 90) the bar's end at y = 69.575 is nearest: 90 - 69.575 = 20.425, less 6 gives
    // 14.425. For (80, 50) it is 20 - 6 = 14.
    const Probe probes[] = {
        {130, 50, 0.0f},                      // on the stub
        {130, 60, 4.0f},                      // 10 off the stub, less half a lane
        {164, 50, 4.0f},                      // 10 past the crossbar
        {154, 90, 14.425f}, {80, 50, 14.0f},  // 20 behind the station end
    };
    for (const Probe& p : probes)
        EXPECT_NEAR(handle->HitDistance(p.x, p.y), p.distance, kNear) << p.x << ", " << p.y;
}

TEST_F(LineEndLinkTest, ALoopShowsItsHandleOnlyInAGameOutOfModeTwo)
{
    // Working on a copy keeps the other hooks as they are; just the two that this test observes
    // are replaced.
    Game::GameControllerHooks hooks = Game::g_GameControllerHooks;
    hooks.GetGameMode = [](Ref<quarn::Object>) { return TouchLog::s_Mode; };
    hooks.LineEndTouchDown = [](Ref<quarn::Object>, Ref<LineEndLink> handle, float x, float y) {
        TouchLog::s_Touches.push_back(std::to_string(handle->GetId()) + " " + std::to_string(int(x)) + " " +
                                      std::to_string(int(y)));
    };
    Game::g_GameControllerHooks = hooks;
    TouchLog::s_Touches.clear();
    Ref<LineEndLink> handle = Handle(2, 0);
    EXPECT_TRUE(handle->IsShown()) << "an open line";

    // Giving the line a loop end is what turns it into a loop for the cases below; up to here the
    // same handle counted as the end of an open line.
    line->loopEnd = line->GetLink(0)->GetEnd0();
    struct Case
    {
        const char* name;
        bool game;
        std::int32_t mode;
        bool shown;
    };
    const Case cases[] = {
        {"a loop without a game", false, 0, false},
        {"a loop in mode 0", true, 0, true},
        {"a loop in mode 1", true, 1, true},
        {"a loop in mode 2", true, 2, false},
    };
    // A bare object will do as the game, since the mode hook ignores its argument and answers from
    // the log's static.
    Ref<quarn::Object> game = New<quarn::Object>();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        net.world->SetGame(c.game ? game : nullptr);
        TouchLog::s_Mode = c.mode;
        // World and mode must be set before the refresh, which brings the handle, its view and its
        // cap node to the same visibility.
        handle->RefreshVisibility();
        EXPECT_EQ(handle->IsShown(), c.shown);
        EXPECT_EQ(handle->GetView()->get_IsVisible(), c.shown);
        EXPECT_EQ(handle->GetCapNode()->get_IsVisible(), c.shown);
        // The log grows over the cases, so each case looks at its own increase and not at the
        // total.
        const std::size_t before = TouchLog::s_Touches.size();
        handle->OnTouch(game, 7, 8);
        EXPECT_EQ(TouchLog::s_Touches.size() - before, c.shown ? 1u : 0u) << "a hidden handle ignores touches";
    }
    // Two of the four cases show the handle, modes 0 and 1, so exactly two equal entries are
    // expected, with the coordinates unchanged from those passed in.
    const std::string touch = std::to_string(handle->GetId()) + " 7 8";
    EXPECT_EQ(TouchLog::s_Touches, (std::vector<std::string>{touch, touch})) << "off stage the touch is the map point";
}

}  // namespace
}  // namespace GameTests::line_end_link_tests
