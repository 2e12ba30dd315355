// What a touch on the map picks: stations by their reach on tablets and
// phones and with a wide pick, the current station's longer reach, a
// station's core against a closer line, lines and caps, the edited line
// preferred over everything else, the passenger-pick mode; and the line
// point nearest a path's chosen end. The view is on no stage, so screen
// points are map points.

#include <gtest/gtest.h>

#include <string>

#include "Game/App/AppMain.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkPath.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/LineTestSupport.h"
#include "Game/Tests/Support/WorldTestSupport.h"

namespace GameTests::world_hit_test_tests
{
namespace
{

using Game::AppMain;
using Game::LineEndLink;
using Game::LinkPath;
using Game::Station;
using Game::TransitLine;
using Game::WorldController;
using OmbraEngine::Vector2;
using quarn::Ref;

constexpr std::int32_t kAll = WorldController::kHitStations | WorldController::kHitLines | WorldController::kHitCaps |
                              WorldController::kHitVehicles;

class WorldHitTest : public LineTestMap
{
public:
    // A line from `from` to `to`, finished as the editor finishes a line
    // drawn from scratch.
    Ref<TransitLine> Draw(const Ref<Station>& from, const Ref<Station>& to, std::int32_t slot)
    {
        Ref<TransitLine> line = net.NewLine(from, slot);
        line->GetLink(0)->GetEnd1()->SetStation(to);
        line->FinishEdit(false, nullptr, false, false);
        // The frame's refresh lays out the caps.
        line->MoveTrains(step.Get());
        return line;
    }

    // What was picked, as a name: a station's letter, "line <slot>", "cap
    // <slot>@<station>", "vehicle", "passenger" or "nothing".
    static std::string Name(const Ref<quarn::Object>& picked)
    {
        if (!picked)
            return "nothing";
        if (quarn::Is<Station>(picked))
        {
            Ref<Station> station = quarn::Cast<Station>(picked);
            return std::string(1, static_cast<char>('A' + station->GetId() - 1));
        }
        if (quarn::Is<TransitLine>(picked))
            return "line " + std::to_string(quarn::Cast<TransitLine>(picked)->GetColorSlot());
        if (quarn::Is<LineEndLink>(picked))
        {
            Ref<LineEndLink> cap = quarn::Cast<LineEndLink>(picked);
            Ref<Station> at = cap->GetStationEnd()->GetStation();
            return "cap " + std::to_string(cap->GetLine()->GetColorSlot()) + "@" +
                   std::string(1, static_cast<char>('A' + at->GetId() - 1));
        }
        return "other";
    }
};

TEST_F(WorldHitTest, StationsByTheirReachOnTabletsAndPhones)
{
    // D (200, -200) stands alone; the touches come from its right.
    struct Case
    {
        std::int32_t layout;
        bool wide;
        bool current;
        float offset;
        const char* picked;
    };
    const Case cases[] = {
        {AppMain::kTabletLayout, false, false, 20.0f, "D"},        // in the core
        {AppMain::kTabletLayout, false, false, 34.0f, "D"},        // d = 9
        {AppMain::kTabletLayout, false, false, 36.0f, "nothing"},  // d = 11
        {AppMain::kTabletLayout, false, true, 44.0f, "D"},         // current: d < 20
        {AppMain::kTabletLayout, false, true, 45.5f, "nothing"},
        {AppMain::kTabletLayout, true, false, 64.0f, "D"},  // wide: up to 40
        {AppMain::kTabletLayout, true, false, 66.0f, "nothing"},
        {AppMain::kPhoneLayout, false, false, 44.0f, "D"},  // phone: up to 45
        {AppMain::kPhoneLayout, false, false, 46.0f, "nothing"},
        {AppMain::kPhoneLayout, true, false, 74.0f, "D"},  // phone, wide: up to 75
        {AppMain::kPhoneLayout, true, false, 76.0f, "nothing"},
        {AppMain::kPhoneLayout, false, true, 54.0f, "D"},  // phone, current: d < 30
        {AppMain::kPhoneLayout, false, true, 55.5f, "nothing"},
    };
    for (const Case& c : cases)
    {
        WorldScope::Set(1024.0f, 768.0f, 1.0f, c.layout);
        const Ref<Station> current = c.current ? d : nullptr;
        EXPECT_EQ(
            Name(net.world->HitTest(WorldController::kHitStations, c.wide, current, false, 200.0f + c.offset, -200.0f)),
            c.picked)
            << "layout " << c.layout << (c.wide ? " wide" : "") << (c.current ? " current" : "") << " at " << c.offset;
    }
}

TEST_F(WorldHitTest, KindsCompeteByDistanceAndTheEditedLineWins)
{
    Ref<TransitLine> first = Draw(a, b, 0);
    Ref<TransitLine> second = Draw(c, d, 1);
    struct Case
    {
        std::int32_t kinds;
        bool preferEdited;
        bool firstInEdit;
        Vector2 touch;
        const char* picked;
    };
    const Case cases[] = {
        // Beside the first line between A and B: 20 from its middle, 14
        // from its edge; beyond 25 from its edge nothing.
        {kAll, false, false, {100.0f, 20.0f}, "line 0"},
        {kAll, false, false, {100.0f, 30.0f}, "line 0"},
        {kAll, false, false, {100.0f, 32.0f}, "nothing"},
        {WorldController::kHitStations, false, false, {100.0f, 20.0f}, "nothing"},
        // Inside A's core the station wins over the line running through it.
        {kAll, false, false, {10.0f, 0.0f}, "A"},
        // Outside its core a station is offered like any other kind: the
        // line through it is nearer.
        {kAll, false, false, {28.0f, 0.0f}, "line 0"},
        {WorldController::kHitStations, false, false, {28.0f, 0.0f}, "A"},
        // The edited line only, and ahead of every station: a touch near
        // the second line is on nothing of the first.
        {kAll, true, true, {28.0f, 0.0f}, "line 0"},
        // Below A: the station (d = 3) is nearer than the cap and the line
        // beside it (22 from their edges), unless the edited line is
        // preferred; then the cap, tested before the line and no farther.
        {kAll, false, true, {0.0f, -28.0f}, "A"},
        {kAll, true, true, {0.0f, -28.0f}, "cap 0@A"},
        {WorldController::kHitStations | WorldController::kHitLines, true, true, {0.0f, -28.0f}, "line 0"},
        {WorldController::kHitStations | WorldController::kHitLines, true, true, {300.0f, -100.0f}, "nothing"},
        {WorldController::kHitLines, false, true, {300.0f, -100.0f}, "line 1"},
        // Preferring an edited line while none is in edit changes nothing.
        {kAll, true, false, {28.0f, 0.0f}, "line 0"},
        {kAll, true, false, {300.0f, -100.0f}, "line 1"},
    };
    for (const Case& c : cases)
    {
        // The flag alone: the stations' marks need the running player.
        first->inEdit = c.firstInEdit;
        EXPECT_EQ(Name(net.world->HitTest(c.kinds, false, nullptr, c.preferEdited, c.touch.x, c.touch.y)), c.picked)
            << "kinds " << c.kinds << (c.preferEdited ? " preferring" : "") << (c.firstInEdit ? " in edit" : "")
            << " at " << c.touch.x << ", " << c.touch.y;
    }
    first->inEdit = false;
    EXPECT_EQ(net.world->GetEditedLine(), nullptr);
    second->inEdit = true;
    EXPECT_EQ(net.world->GetEditedLine(), second);
    second->inEdit = false;
}

TEST_F(WorldHitTest, CapsArePickedWithinTheirReach)
{
    Draw(a, b, 0);
    Ref<LineEndLink> cap = net.world->GetLine(0)->GetCap(1);
    ASSERT_TRUE(cap);
    const Vector2 handle = cap->GetHandlePoint();
    EXPECT_EQ(Name(net.world->HitTest(WorldController::kHitCaps, false, nullptr, false, handle.x, handle.y)),
              "cap 0@B");
    EXPECT_EQ(Name(net.world->HitTest(WorldController::kHitLines, false, nullptr, false, handle.x, handle.y + 80.0f)),
              "nothing");
    EXPECT_EQ(Name(net.world->HitTest(WorldController::kHitCaps, false, nullptr, false, handle.x, handle.y + 80.0f)),
              "nothing");
}

TEST_F(WorldHitTest, ThePassengerPickPicksNothingElse)
{
    Draw(a, b, 0);
    net.WithGame(0);
    struct Case
    {
        bool pickMode;
        const char* picked;
    };
    for (const Case& c : {Case{false, "A"}, Case{true, "nothing"}})
    {
        static bool s_PickMode;
        s_PickMode = c.pickMode;
        Game::g_GameControllerHooks.IsPassengerPickMode = [](Ref<quarn::Object>) { return s_PickMode; };
        EXPECT_EQ(Name(net.world->HitTest(kAll, false, nullptr, false, 0.0f, 0.0f)), c.picked) << c.pickMode;
    }
}

TEST_F(WorldHitTest, NearestLinePointToThePathsChosenEnd)
{
    // A path from E (100, 200) straight down to (100, -400) crosses the
    // line A-B at (100, 0) and a line G-H at (100, -100).
    Ref<Station> e = net.AddStation(100.0f, 200.0f);
    Ref<Station> g = net.AddStation(-100.0f, -100.0f);
    Ref<Station> h = net.AddStation(300.0f, -100.0f);
    quarn::Handle<LinkPath> path{quarn::New<LinkPath>(nullptr)};
    path->SetPreview(e, 100.0f, -400.0f);
    Vector2 point(7.0f, 7.0f);
    EXPECT_FALSE(net.world->FindNearestLinePoint(path.Get(), false, point)) << "no lines";
    EXPECT_EQ(point, Vector2(0.0f, 0.0f));

    Draw(a, b, 0);
    Draw(g, h, 1);
    struct Case
    {
        bool atEnd;
        Vector2 point;
    };
    for (const Case& c : {Case{false, {100.0f, 0.0f}}, Case{true, {100.0f, -100.0f}}})
    {
        ASSERT_TRUE(net.world->FindNearestLinePoint(path.Get(), c.atEnd, point)) << c.atEnd;
        EXPECT_NEAR(point.x, c.point.x, 1e-3f) << c.atEnd;
        EXPECT_NEAR(point.y, c.point.y, 1e-3f) << c.atEnd;
    }

    // A path that crosses no line.
    path->SetPreview(e, 400.0f, 300.0f);
    point = Vector2(7.0f, 7.0f);
    EXPECT_FALSE(net.world->FindNearestLinePoint(path.Get(), true, point));
    EXPECT_EQ(point, Vector2(0.0f, 0.0f));
}

}  // namespace
}  // namespace GameTests::world_hit_test_tests
