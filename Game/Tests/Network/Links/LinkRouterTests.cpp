// Routing links on a test world's stations: the straight and bent
// candidates, the corridor lock, the chosen configuration, refused ends and
// water crossings, end caps, the path's crossings and previews, and the
// track layout with its arc and the joints' corners and curves. The last
// test draws two lines sharing a corridor into an SVG picture for review.

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkConfiguration.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkJoint.h"
#include "Game/Network/Links/LinkPath.h"
#include "Game/Network/Links/LinkReport.h"
#include "Game/Network/Links/LinkRouter.h"
#include "Game/Services/Gameplay/BarrierIndex.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Tracks/Track.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Platform/Quarn/Collector/GcAllocator.h"

namespace GameTests::link_router_tests
{
namespace
{

using Game::LineEndLink;
using Game::Link;
using Game::LinkConfiguration;
using Game::LinkConfigurationSearchState;
using Game::LinkEnd;
using Game::LinkJoint;
using Game::LinkKind;
using Game::LinkPath;
using Game::LinkRouter;
using Game::Segment2D;
using Game::SlotAndLane;
using Game::Station;
using Game::TransitLine;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

constexpr float kTolerance = 1e-4f;

// Text for failure messages, so that a wrong order shows which two candidates were compared.
std::string Describe(const Ref<LinkConfiguration>& c)
{
    return Utf8(c->ToString());
}

// Writes each candidate as start slot/lane and end slot/lane, for example "2/-1 6/1; ", in list
// order. Comparing the text therefore checks the order of the candidates as well as their values.
std::string SlotsOf(const Ref<LinkRouter::CandidateList>& list)
{
    std::string text;
    for (const Ref<LinkConfiguration>& c : *list)
        text += std::to_string(c->GetStart().slot) + "/" + std::to_string(c->GetStart().lane) + " " +
                std::to_string(c->GetEnd().slot) + "/" + std::to_string(c->GetEnd().lane) + "; ";
    return text;
}

// The router is one shared instance, while the world in net is new for each test. Station a at the
// origin is the usual start; tests that need fresh stations for each row move up by 300 instead.
class LinkRouterTest : public ::testing::Test
{
protected:
    quarn::Handle<LinkRouter> router = LinkRouter::GetInstance();

    // A link of a new line from `from`, its end 1 attached to `to`.
    Ref<Link> Routed(const Ref<Station>& from, const Ref<Station>& to, std::int32_t colour = 0)
    {
        return NetworkScope::Finish(net.NewLine(from, colour)->GetLink(0), to);
    }
    // A link of a new line from `from` whose end 0 leaves in `slot` on
    // `lane`, its end 1 floating, as another line's end holds a slot.
    Ref<Link> Holding(const Ref<Station>& from, std::int32_t slot, std::int32_t lane, std::int32_t colour)
    {
        Ref<Link> link = net.NewLine(from, colour)->GetLink(0);
        // Slot before lane: changing the slot puts the lane back to 0, so the other order would
        // lose the lane.
        link->GetEnd0()->SetSlot(slot);
        link->GetEnd0()->SetLane(lane);
        return link;
    }
    // Compares x and y apart, so that a failure names the coordinate that is off.
    static void ExpectPoint(Vector2 actual, Vector2 expected, const std::string& what)
    {
        EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
        EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    }

    NetworkScope net;
    quarn::Handle<Station> a = net.AddStation(0, 0);
};

// ---- Straight links ----

TEST_F(LinkRouterTest, AStraightLinkHasThreeLanePairsAndTakesTheMiddleOne)
{
    struct Row
    {
        const char* name;
        Vector2 to;
        // The slot by which end 0 leaves a. Slots count clockwise from north in steps of 45
        // degrees.
        std::int32_t slot;
    };
    const Row rows[] = {{"east", {100, 0}, 2},
                        {"north", {0, 100}, 0},
                        {"north-east", {100, 100}, 1},
                        {"south-west", {-80, -80}, 5},
                        {"west", {-150, 0}, 6}};
    for (const Row& row : rows)
    {
        Ref<Station> b = net.AddStation(row.to.x, row.to.y);
        Ref<Link> link = Routed(a, b, 0);
        EXPECT_EQ(link->GetKind(), LinkKind::Pending) << row.name << ": the second attachment";
        // The far end looks back along the link, so its slot is the opposite one: 2 gives 6, and 5
        // gives (5 + 4) % 8 = 1.
        const std::int32_t back = (row.slot + 4) % 8;
        // Lanes lie to the right of the slot's direction, and the two ends face each other, so the
        // same track has opposite lane signs. Lane -1 in slot 2 and lane 1 in slot 6 both lie 12
        // above the line between the stations.
        const std::string expected = std::to_string(row.slot) + "/-1 " + std::to_string(back) + "/1; " +
                                     std::to_string(row.slot) + "/0 " + std::to_string(back) + "/0; " +
                                     std::to_string(row.slot) + "/1 " + std::to_string(back) + "/-1; ";
        EXPECT_EQ(SlotsOf(router->StraightCandidates(link, row.slot)), expected) << row.name;
        // With every lane free the middle pair wins, although the pair with lane -1 is created
        // first.
        EXPECT_EQ(link->GetEnd0()->GetSlotAndLane(), SlotAndLane(row.slot, 0)) << row.name;
        EXPECT_EQ(link->GetEnd1()->GetSlotAndLane(), SlotAndLane(back, 0)) << row.name;
        EXPECT_TRUE(link->GetEnd0()->IsPlaced() && link->GetEnd1()->IsPlaced()) << row.name;
        // Station a is shared by the rows, so the link has to give its slot back, or a later row
        // could find lanes taken.
        link->RemoveFromLine(false);
    }
}

TEST_F(LinkRouterTest, ASecondLineThroughTheSameSlotsTakesTheNextLane)
{
    Ref<Station> b = net.AddStation(100, 0);
    // Takes lane 0 at both ends, slot 2 at a and slot 6 at b.
    Ref<Link> first = Routed(a, b, 0);
    first->SetKind(LinkKind::Built);
    Ref<Link> second = Routed(a, b, 1);
    EXPECT_EQ(second->GetKind(), LinkKind::Pending);
    // With lane 0 gone, the pairs 2/-1 6/1 and 2/1 6/-1 are equally good; the sort keeps equals in
    // creation order, so lane -1 wins.
    EXPECT_EQ(second->GetEnd0()->GetSlotAndLane(), SlotAndLane(2, -1)) << "the first valid pair in creation order";
    EXPECT_EQ(second->GetEnd1()->GetSlotAndLane(), SlotAndLane(6, 1));
}

// ---- Refused ends ----

TEST_F(LinkRouterTest, AStationWithEveryLaneTakenRefusesTheEndAndReportsOnlyALongLink)
{
    struct Row
    {
        const char* name;
        float x;
        bool reported;
    };
    // Each row gets its own stations 300 higher, so that the held lanes of one row cannot touch
    // the next.
    float y = 0.0f;
    for (const Row& row : {Row{"long", 100, true}, Row{"short", 60, false}})
    {
        y += 300.0f;
        Ref<Station> from = net.AddStation(0, y);
        Ref<Station> full = net.AddStation(row.x, y);
        // Slot 6 faces west, where the link comes from. Colours 1 to 3 hold its three lanes, and
        // the link under test uses colour 0.
        for (std::int32_t lane = -1; lane <= 1; ++lane)
            Holding(full, 6, lane, lane + 2);
        Ref<Link> link = net.NewLine(from, 0)->GetLink(0);
        Ref<LinkEnd> end = link->GetEnd1();
        // A place beside the station, 30 to its left and 10 above, so that a refused end which
        // stayed on the station would show.
        end->SetFreePosition(row.x - 30, y + 10);
        end->SetStation(full);
        EXPECT_FALSE(end->GetStation()) << row.name << ": refused";
        ExpectPoint(end->GetPosition(), Vector2(row.x - 30, y + 10), std::string(row.name) + ": floats where it was");
        EXPECT_EQ(link->GetKind(), LinkKind::Dangling) << row.name;
        EXPECT_FALSE(full->GetLinkEnds()->Contains(end)) << row.name;
        // Both rows are refused alike; only the link of length 100 leaves a report, the one of
        // length 60 does not.
        EXPECT_EQ(link->HasReportOfType(quarn::TypeOf<Game::StationSlotReport>()), row.reported) << row.name;
    }
}

// ---- Bends ----

TEST_F(LinkRouterTest, BendSlotsTurnOneStepTowardsTheOtherEnd)
{
    struct Row
    {
        const char* name;
        Vector2 to;
        // When true, end 1 is the one at the station and end 0 is free, so held belongs to end 1
        // and other to end 0.
        bool endZeroFree;
        std::int32_t held;
        std::int32_t other;
    };
    // The straight piece lies at end 0 in these rows and the diagonal at end 1. To (100, 40) that
    // is east out of a, then up-right, which arrives from the south-west: 2 and 5. In the last row
    // end 0 is the far one: it leaves west by slot 6 and reaches a from its north-east, slot 1.
    const Row rows[] = {{"right then up-right", {100, 40}, false, 2, 5},
                        {"right then down-right", {100, -40}, false, 2, 7},
                        {"up then up-right", {40, 100}, false, 0, 5},
                        {"free end 0 up-right of end 1", {100, 40}, true, 1, 6}};
    for (const Row& row : rows)
    {
        Ref<Link> link = net.NewLine(a, 0)->GetLink(0);
        if (row.endZeroFree)
            link->SwapEnds();  // end 1 at the station, end 0 free
        Ref<LinkEnd> free = row.endZeroFree ? link->GetEnd0() : link->GetEnd1();
        // Written as fields, so that BendSlots is tested alone and no routing has chosen slots
        // before it.
        free->x = row.to.x;
        free->y = row.to.y;
        free->hasPosition = true;
        // Both are filled by the call. They start at -1, which is no slot, and are declared inside
        // the loop, so no row can pass on the values of another.
        std::int32_t held = -1;
        std::int32_t other = -1;
        router->BendSlots(link, true, row.endZeroFree, held, other);
        EXPECT_EQ(held, row.held) << row.name;
        EXPECT_EQ(other, row.other) << row.name;
    }
}

TEST_F(LinkRouterTest, BendCandidatesAndTheChoiceBetweenTwoStations)
{
    // With 100 across and 40 up no single direction fits, so there are two ways: east and then
    // up-right (2 to 5), or up-right and then east (1 to 6).
    Ref<Station> b = net.AddStation(100, 40);
    Ref<Link> link = Routed(a, b);
    // Both the path and its mirror image are free and dry; end 0 (the anchor)
    // stays nearest its slot before routing, 0: up-right first.
    EXPECT_EQ(link->GetEnd0()->GetSlotAndLane(), SlotAndLane(1, 0));
    EXPECT_EQ(link->GetEnd1()->GetSlotAndLane(), SlotAndLane(6, 0));
    // Asking for the candidates again is separate from choosing one: the list is built from the
    // link as it stands, and the last two checks see to it that the ends are not moved by it.
    Ref<LinkRouter::CandidateList> candidates = router->BendCandidates(link);
    // Each lane pair gives the path; the mirror image's pairs follow.
    std::int32_t path = 0;
    std::int32_t mirror = 0;
    for (const Ref<LinkConfiguration>& c : *candidates)
    {
        path += c->GetStart().slot == 2 && c->GetEnd().slot == 5 ? 1 : 0;
        mirror += c->GetStart().slot == 1 && c->GetEnd().slot == 6 ? 1 : 0;
    }
    // Three lanes at each end, freely combined: 3 * 3 = 9. A straight link has only three pairs,
    // as its lanes must mirror each other, while a bend can take up any difference.
    EXPECT_EQ(path, 9) << SlotsOf(candidates);
    EXPECT_GT(mirror, 0) << SlotsOf(candidates);
    EXPECT_EQ((*candidates)[0]->GetStart(), SlotAndLane(2, -1)) << "end 0's lanes outer, ascending";
    EXPECT_EQ((*candidates)[0]->GetEnd(), SlotAndLane(5, -1));
    EXPECT_EQ(link->GetEnd0()->GetSlotAndLane(), SlotAndLane(1, 0)) << "the ends keep their slots and lanes";
    EXPECT_EQ(link->GetEnd1()->GetSlotAndLane(), SlotAndLane(6, 0));
}

TEST_F(LinkRouterTest, AnotherLinksSlotLocksTheCorridorAroundTheHeldEnd)
{
    struct Row
    {
        const char* name;
        Vector2 to;
        bool locked;
    };
    float y = 0.0f;
    // Both targets are 100 away to the right. A rise of 10 still counts as the same corridor as
    // slot 2, a rise of 30 does not.
    for (const Row& row : {Row{"inside the band", {100, 10}, true}, Row{"outside the band", {100, 30}, false}})
    {
        y += 300.0f;
        Ref<Station> from = net.AddStation(0, y);
        Ref<Station> to = net.AddStation(row.to.x, y + row.to.y);
        // A line of another colour leaves the same station by slot 2, with its far end floating;
        // holding the slot is enough to lock the corridor.
        Ref<Link> holder = net.NewLine(from, 1)->GetLink(0);
        holder->GetEnd0()->SetSlot(2);
        Ref<Link> link = NetworkScope::Finish(net.NewLine(from, 0)->GetLink(0), to);
        // A single candidate that leaves by a slot other than 2 makes this false, as the mirror
        // image with its start in slot 1 does.
        bool onlySlotTwo = true;
        for (const Ref<LinkConfiguration>& c : *router->BendCandidates(link))
            onlySlotTwo = onlySlotTwo && c->GetStart().slot == 2;
        EXPECT_EQ(onlySlotTwo, row.locked) << row.name;
    }
}

// ---- Water ----

TEST_F(LinkRouterTest, ACrossingOfWaterTakesOneFromTheStockOrIsReported)
{
    // The barrier runs along y = 50, so the straight link from (0, 0) to (0, 100) meets it at (0,
    // 50).
    net.WaterAlong(Segment2D(-1000, 50, 1000, 50));
    Ref<Station> b = net.AddStation(0, 100);
    // The game starts with no crossings in stock, so the first attempt has to fail for want of
    // one.
    net.WithGame(0);
    Ref<Link> refused = net.NewLine(a, 0)->GetLink(0);
    refused->GetEnd1()->SetStation(b);
    EXPECT_FALSE(refused->GetEnd1()->GetStation()) << "no crossing in stock";
    Ref<Game::LinkReport> report = refused->FindReportOfType(quarn::TypeOf<Game::CrossingReport>());
    ASSERT_TRUE(report);
    ExpectPoint(report->GetPoint(), Vector2(0, 50), "reported at the crossing point");
    EXPECT_EQ(report->GetHudItem(), 7);

    // The same link tries again with one crossing in stock. It attaches and takes that crossing,
    // which brings the stock to 0.
    StockStandIn::s_Stock[NetworkScope::kCrossings] = 1;
    refused->GetEnd1()->SetStation(b);
    EXPECT_EQ(refused->GetEnd1()->GetStation(), b);
    EXPECT_TRUE(refused->UsesCrossing());
    EXPECT_EQ(NetworkScope::Crossings(), 0);
    // The report may be gone or merely inactive; either counts as dismissed.
    Ref<Game::LinkReport> kept = refused->FindReportOfType(quarn::TypeOf<Game::CrossingReport>());
    EXPECT_TRUE(!kept || !kept->IsActive()) << "dismissed once a crossing is held";

    // Without water the same route needs no crossing. Routing has to return the one it holds, or
    // each change of the map would use up stock; the count goes from 0 back to 1.
    net.world->map->water = nullptr;
    EXPECT_TRUE(router->Route(refused));
    EXPECT_FALSE(refused->UsesCrossing()) << "dry again: the crossing goes back";
    EXPECT_EQ(NetworkScope::Crossings(), 1);
}

TEST_F(LinkRouterTest, TheZoneFollowsTheFreeEndFromALabelledStation)
{
    net.WaterAlong(Segment2D(-1000, 50, 1000, 50));
    auto triangle = New<quarn::List<Vector2>>();
    // The barred area: a triangle above the barrier.
    net.world->map->water->root->triangles = triangle;
    // The root already refers to this list, so the points added now become part of the area. (10,
    // 200) lies well inside: at that height the triangle reaches about 370 to either side.
    triangle->Add(Vector2(-500, 60));
    triangle->Add(Vector2(500, 60));
    triangle->Add(Vector2(0, 600));
    Ref<TransitLine> line = net.NewLine(a, 0);
    Ref<Link> link = line->GetLink(0);
    // Inside the triangle, yet the zone stays 0, because the line's station has no label.
    link->GetEnd1()->SetFreePosition(10, 200);
    EXPECT_EQ(line->GetZone(), 0) << "a station without a label keeps the zone";
    // A plain object will do, since the test needs a label to be present and nothing from its
    // content.
    a->label = New<quarn::Object>();
    // One unit higher and still inside, so the label is what makes the difference. The line and
    // its link must then give the same zone.
    link->GetEnd1()->SetFreePosition(10, 201);
    EXPECT_EQ(line->GetZone(), 1);
    EXPECT_EQ(link->GetZone(), 1);
}

// ---- End caps ----

TEST_F(LinkRouterTest, ACapTakesTheFirstFreeSlotAroundTheLinesEnd)
{
    struct Row
    {
        const char* name;
        // Slot and lane of the line's own link at the station; the cap goes to the far side of it.
        SlotAndLane joined;
        // Slots in which another line holds lane 0 before the cap is routed.
        std::vector<std::int32_t> taken;
        std::int32_t slot;
    };
    // For a link in slot 2 the search goes 6, then 5, then 7, and falls back to 6 when everything
    // is taken. Lane 1 of slot 2 runs 12 below the station, and there the cap takes 5, the slot
    // down-left, even with 6 free.
    const Row rows[] = {{"straight on", {2, 0}, {}, 6},
                        {"straight on taken", {2, 0}, {6}, 5},
                        {"both next taken", {2, 0}, {6, 5}, 7},
                        {"beside a lane", {2, 1}, {}, 5},
                        {"everything taken", {2, 0}, {0, 1, 2, 3, 4, 5, 6, 7}, 6}};
    float y = 0.0f;
    for (const Row& row : rows)
    {
        y += 300.0f;
        Ref<Station> at = net.AddStation(0, y);
        std::int32_t colour = 1;
        // Colours run 1, 2, 3, 4, 0 and then repeat, so eight held slots need just five colours.
        for (std::int32_t slot : row.taken)
            Holding(at, slot, 0, colour++ % 5);
        Ref<TransitLine> line = net.NewLine(at, 0);
        Ref<Link> link = line->GetLink(0);
        // Set as fields to put the link where the row wants it without routing it.
        link->GetEnd0()->slot = row.joined.slot;
        link->GetEnd0()->lane = row.joined.lane;
        auto cap = New<LineEndLink>(line, net.world->TakeLinkId(), 1.0f);
        // The cap starts in slot 0, which no row expects, so passing means that RouteCap moved it.
        cap->GetEnd0()->Attach(at, SlotAndLane(0, 0));
        auto joint = New<LinkJoint>(cap->GetEnd0(), link->GetEnd0());
        // The cap owns the joint and the line's link keeps it as a secondary one, the same split
        // as between a pending and a built link.
        cap->GetEnd0()->SetJoint(joint);
        link->GetEnd0()->AddSecondaryJoint(joint);
        EXPECT_TRUE(router->RouteCap(cap)) << row.name;
        EXPECT_EQ(cap->GetEnd0()->GetSlotAndLane(), SlotAndLane(row.slot, 0)) << row.name;
        // Both ends of a cap lie on one straight line, so end 1 has the opposite slot: 6 gives 2,
        // and 5 gives 1.
        EXPECT_EQ(cap->GetEnd1()->GetSlot(), (row.slot + 4) % 8) << row.name;
        // The cap now occupies the slot itself. If its own end counted as taken, the first row
        // would move from 6 to 5 on this second call.
        EXPECT_TRUE(cap->TryRoute()) << row.name << ": routing again keeps the slot";
        EXPECT_EQ(cap->GetEnd0()->GetSlot(), row.slot) << row.name;
    }
}

// ---- Paths ----

TEST_F(LinkRouterTest, PathsThatCrossCountEachPointOnceAndNotAtOpenEnds)
{
    Ref<Station> b = net.AddStation(50, -50);
    // The links only supply path objects here; the rows overwrite the pieces, and the stations
    // matter just as starting points.
    Ref<LinkPath> across = net.NewLine(a, 0)->GetLink(0)->GetPath();
    Ref<LinkPath> other = net.NewLine(b, 1)->GetLink(0)->GetPath();
    struct Row
    {
        const char* name;
        std::vector<Vector2> through;  // across: a and these points
        Vector2 otherTo;               // other: b to this point
        std::int32_t count;
    };
    // The other path goes straight up from (50, -50). In the second row it stops exactly on the
    // line at (50, 0), and touching with an open end is no crossing. In the third it passes
    // through the point where two pieces meet; both pieces touch it there, and it still counts
    // once.
    const Row rows[] = {{"through the middle", {{100, 0}}, {50, 50}, 1},
                        {"on the other's open end", {{100, 0}}, {50, 0}, 0},
                        {"at a corner of two pieces", {{50, 0}, {100, 50}}, {50, 50}, 1},
                        {"apart", {{100, 0}}, {50, -10}, 0}};
    for (const Row& row : rows)
    {
        // The pieces are kept in a store that outlives the row, and count says how many of them
        // are in use; setting it to 0 empties the path.
        across->count = 0;
        Vector2 from(0, 0);
        for (Vector2 to : row.through)
        {
            (*across->pieces)[across->count++] = Segment2D(from, to);
            // The next piece starts where this one ends, so the pieces form an unbroken chain from
            // a.
            from = to;
        }
        other->SetPreview(b, row.otherTo.x, row.otherTo.y);
        auto points = New<quarn::List<Vector2>>();
        EXPECT_EQ(across->CountIntersections(other, points), row.count) << row.name;
        EXPECT_EQ(points->Count(), row.count) << row.name;
        // The list carries over between calls: a point already in it is not counted again, so
        // several paths can be checked against one list without doubles.
        EXPECT_EQ(across->CountIntersections(other, points), 0) << row.name << ": a listed point is not new";
    }
    // Uses the path the last row left behind, from (50, -50) to (50, -10). From (60, 0) the
    // nearest point is its end, 10 away in x and in y, so sqrt(100 + 100). A row added after the
    // last one would change this.
    EXPECT_NEAR(other->DistanceTo(60, 0), std::sqrt(200.0f), kTolerance) << "to the nearer end, (50, -10)";
    // A path without pieces has no distance, and -1 says so, as no real distance is negative.
    other->count = 0;
    EXPECT_EQ(other->DistanceTo(0, 0), -1.0f);
    // Given a station in place of a point, the preview ends at the station's position and
    // remembers the station.
    other->SetPreview(b, a);
    EXPECT_EQ(other->GetEndStation(), a);
    ExpectPoint(other->GetLastPoint(), Vector2(0, 0), "to the other station");
}

TEST_F(LinkRouterTest, EndsInTheSameSlotGiveOnePieceFromAnchorToAnchor)
{
    Ref<Station> b = net.AddStation(100, 40);
    Ref<Link> link = Routed(a, b);
    // Both ends are forced into slot 2 after routing, a pair no route would give, to see what the
    // path does when there is no corner to find.
    link->GetEnd0()->SetSlot(2);
    link->GetEnd1()->SetSlot(2);
    // After SetSlot, which has just put the lane back to 0.
    link->GetEnd1()->SetLane(1);
    Ref<LinkPath> path = link->GetPath();
    ASSERT_EQ(path->GetCount(), 2) << "the piece and end 1's lane stub";
    ExpectPoint(path->GetPiece(0).GetStart(), Vector2(0, 0), "anchor 0");
    // Lane 1 of an east slot lies 12 below the station: 40 - 12 = 28.
    ExpectPoint(path->GetPiece(0).GetEnd(), Vector2(100, 28), "anchor 1");
    // Without a corner the bend point is the anchor of end 1, so callers still get a point on the
    // path.
    ExpectPoint(path->GetBendPoint(), Vector2(100, 28), "no corner");
}

// ---- Track layout ----

TEST_F(LinkRouterTest, ABendIsLaidWithAnArcAtTheCorner)
{
    struct Row
    {
        const char* name;
        Vector2 to;
        std::int32_t lane0;
        float radius;
    };
    // The turn goes left, from east to up-right, so lane -1 is on the inside and lane 1 on the
    // outside. The radius follows by one lane width: 24 - 12 = 12 and 24 + 12 = 36. In the second
    // row the rise of 11.0866 leaves too little room, and the radius shrinks to 12 even on lane 0.
    const Row rows[] = {{"full radius", {100, 40}, 0, 24.0f},
                        {"half the offset, half the radius", {100, 11.0866f}, 0, 12.0f},
                        {"inner lane", {100, 60}, -1, 12.0f},
                        {"outer lane", {160, 60}, 1, 36.0f}};
    float y = 0.0f;
    for (const Row& row : rows)
    {
        y += 300.0f;
        Ref<Station> from = net.AddStation(0, y);
        Ref<Station> to = net.AddStation(row.to.x, y + row.to.y);
        Ref<Link> link = NetworkScope::Finish(net.NewLine(from, 0)->GetLink(0), to);
        // Fixes the way with the straight piece first. The router could as well have chosen the
        // mirror image, from slot 1 to slot 6, whose arc lies elsewhere.
        link->GetEnd0()->SetSlot(2);
        link->GetEnd1()->SetSlot(5);
        // After the slot, which would otherwise reset it.
        link->GetEnd0()->SetLane(row.lane0);
        link->LayOut();
        const Vector2 anchor0 = link->GetEnd0()->GetAnchorPoint();
        const Vector2 corner = link->GetPath()->GetBendPoint();
        ASSERT_EQ(link->GetTrackCount(), 6) << row.name << ": a leg, four arc pieces, a leg";
        // The arc begins radius * tan(22.5 degrees) before the corner, as for any 45 degree turn:
        // for radius 24 that is about 9.94.
        const Vector2 tangent = corner - Vector2(row.radius * 0.41421357f, 0);
        ExpectPoint(link->GetTrack(0)->GetSegment().GetStart(), anchor0, row.name);
        ExpectPoint(link->GetTrack(0)->GetSegment().GetEnd(), tangent, std::string(row.name) + ": first tangent");
        // The first leg runs east and the turn goes up, so the centre is straight above the
        // tangent point, one radius away.
        const Vector2 centre = tangent + Vector2(0, row.radius);
        for (std::int32_t i = 1; i <= 4; ++i)
        {
            // From -90 degrees, the point below the centre, to -45 degrees in four equal steps of
            // 11.25 degrees.
            const float angle = -1.5707964f + 0.7853982f * static_cast<float>(i) / 4.0f;
            ExpectPoint(link->GetTrack(i)->GetSegment().GetEnd(),
                        centre + Vector2(std::cos(angle), std::sin(angle)) * row.radius,
                        std::string(row.name) + ": arc point " + std::to_string(i));
        }
        ExpectPoint(link->GetTrack(5)->GetSegment().GetEnd(), link->GetEnd1()->GetAnchorPoint(), row.name);
        // The layout clears its own flag and raises the one for drawing, so a later step knows
        // that the tracks have changed.
        EXPECT_FALSE(link->NeedsLayout());
        EXPECT_TRUE(link->NeedsRedraw());
    }
}

TEST_F(LinkRouterTest, CornerLengthsOfJoints)
{
    Ref<Station> b = net.AddStation(100, 0);
    Ref<Station> c = net.AddStation(100, 100);
    struct Row
    {
        const char* name;
        LinkKind first;
        LinkKind second;
        std::int32_t turnSlot;  // the second link's slot at b
        float corner;
    };
    // The first link comes into b in slot 6. Slot 0 is two steps from it (6, 7, 0) and gets a
    // corner of 30; slot 7 is one step away and slot 2 is straight opposite, and both get none. A
    // pending link switches the corner off, while a retired one counts like a built one.
    const Row rows[] = {{"built and pending", LinkKind::Built, LinkKind::Pending, 0, 0.0f},
                        {"two built, two steps", LinkKind::Built, LinkKind::Built, 0, 30.0f},
                        {"built and retired, two steps", LinkKind::Built, LinkKind::Retired, 0, 30.0f},
                        {"two built, one step", LinkKind::Built, LinkKind::Built, 7, 0.0f},
                        {"two built, straight on", LinkKind::Built, LinkKind::Built, 2, 0.0f}};
    for (const Row& row : rows)
    {
        Ref<TransitLine> line = net.NewLine(a, 0);
        Ref<Link> first = NetworkScope::Finish(line->GetLink(0), b);
        Ref<Link> second = NetworkScope::Finish(line->ExtendFrom(first, false, true), c);
        Ref<LinkJoint> joint = second->GetEnd0()->GetJoint();
        ASSERT_TRUE(joint) << row.name;
        // Slots and kinds are written as fields once the joint exists, so that neither routing nor
        // an exchange of joints interferes and only GetCornerLength is tested.
        first->GetEnd1()->slot = 6;
        first->GetEnd1()->lane = 0;
        second->GetEnd0()->slot = row.turnSlot;
        second->GetEnd0()->lane = 0;
        first->kind = row.first;
        second->kind = row.second;
        EXPECT_EQ(joint->GetCornerLength(), row.corner) << row.name;
        // The stations' slots are free again for the next row.
        first->kind = LinkKind::Pending;
        second->kind = LinkKind::Pending;
        first->RemoveFromLine(false);
        second->RemoveFromLine(false);
    }
}

// Two Built links a-b-c joined at b, turning by two steps there.
class JointLayoutTest : public LinkRouterTest
{
protected:
    // The position of c sets the turn at b and the length of the second link. The second link owns
    // the joint in any case; mutual decides whether the first owns it as well or keeps it as a
    // secondary joint.
    void Build(Vector2 cAt, bool mutual)
    {
        b = net.AddStation(100, 0);
        c = net.AddStation(cAt.x, cAt.y);
        Ref<TransitLine> line = net.NewLine(a, 0);
        first = NetworkScope::Finish(line->GetLink(0), b);
        second = NetworkScope::Finish(line->CreateLinkAt(b, 0), c);
        // Kinds come before the joint, because SetKind exchanges joints and would undo the
        // arrangement made below.
        first->SetKind(LinkKind::Built);
        second->SetKind(LinkKind::Built);
        joint = New<LinkJoint>(first->GetEnd1(), second->GetEnd0());
        second->GetEnd0()->SetJoint(joint);
        if (mutual)
            first->GetEnd1()->SetJoint(joint);
        else
            first->GetEnd1()->AddSecondaryJoint(joint);
        // As the line runs them: every layout, then every redraw.
        for (const Ref<Link>& link : {Ref<Link>(first), Ref<Link>(second)})
            link->Refresh();
        for (const Ref<Link>& link : {Ref<Link>(first), Ref<Link>(second)})
            link->FinishRefresh();
    }

    // Empty until Build has run, so each test has to call it first.
    quarn::Handle<Station> b;
    quarn::Handle<Station> c;
    quarn::Handle<Link> first;
    quarn::Handle<Link> second;
    quarn::Handle<LinkJoint> joint;
};

TEST_F(JointLayoutTest, AMutualJointCutsBothLinksAndEachTakesHalfTheCurve)
{
    Build(Vector2(100, 100), true);
    EXPECT_EQ(joint->GetCornerLength(), 30.0f);
    // The corner length is 30, so the first link, which reaches b at (100, 0), is cut at (70, 0)
    // and the second at (100, 30). The segment goes on from the cut for half that length, 15,
    // towards b.
    ExpectPoint(joint->GetSegment(first->GetEnd1()).GetStart(), Vector2(70, 0), "the cut before b");
    ExpectPoint(joint->GetSegment(first->GetEnd1()).GetEnd(), Vector2(85, 0), "towards b");
    ExpectPoint(joint->GetSegment(second->GetEnd0()).GetStart(), Vector2(100, 30), "the cut after b");
    ExpectPoint(joint->GetSegment(second->GetEnd0()).GetEnd(), Vector2(100, 15), "towards b");
    // One straight track and four for half the curve. The second link has them the other way
    // round, as its curve comes first.
    ASSERT_EQ(first->GetTrackCount(), 1 + 4);
    ASSERT_EQ(second->GetTrackCount(), 4 + 1);
    ExpectPoint(first->GetTrack(0)->GetSegment().GetEnd(), Vector2(70, 0), "first's own track stops at the cut");
    ExpectPoint(first->GetLastTrack()->GetSegment().GetEnd(), second->GetFirstTrack()->GetSegment().GetStart(),
                "the halves meet");
    EXPECT_TRUE(first->GetLastTrack()->GetFlag());
    // With the curve shared, the second link's part begins in the middle of it, so the stop
    // belongs to its very first track. Track 1 of the first link, where its half starts, has none.
    EXPECT_EQ(second->GetFirstTrack()->GetStartLinkEnd(), second->GetEnd0()) << "a mutual joint stops at once";
    EXPECT_EQ(first->GetTrack(1)->GetStartLinkEnd(), nullptr);
}

TEST_F(JointLayoutTest, AJointOwnedByOneEndGivesItEightCurveTracksAndTheStopAfterTheFourth)
{
    Build(Vector2(100, 100), false);
    // All eight curve tracks now belong to the second link, followed by its one straight track.
    ASSERT_EQ(second->GetTrackCount(), 8 + 1);
    for (std::int32_t i = 0; i < 8; ++i)
        EXPECT_TRUE(second->GetTrack(i)->GetFlag()) << i;
    ExpectPoint(second->GetTrack(0)->GetSegment().GetStart(), Vector2(70, 0), "from the secondary end's cut");
    ExpectPoint(second->GetTrack(7)->GetSegment().GetEnd(), Vector2(100, 30), "to the owner's cut");
    // Tracks 3 and 4 meet in the middle of the curve. The stop is noted on both sides of that
    // point, as the end of one and the start of the other.
    EXPECT_EQ(second->GetTrack(4)->GetStartLinkEnd(), second->GetEnd0());
    EXPECT_EQ(second->GetTrack(3)->GetEndLinkEnd(), second->GetEnd0());
    // The first link is not shortened here. It gets a joint at (70, 0) where the curve branches
    // off, and the rest still runs to b, so the link remains complete by itself.
    ASSERT_EQ(first->GetTrackCount(), 2) << "the secondary end's track split at its cut";
    ExpectPoint(first->GetTrack(0)->GetSegment().GetEnd(), Vector2(70, 0), "split");
    ExpectPoint(first->GetTrack(1)->GetSegment().GetEnd(), Vector2(100, 0), "on to the station");
}

TEST_F(JointLayoutTest, ALinkShorterThanItsCornersKeepsItsTracksWhole)
{
    // The second link is 20 long and cannot give up 30 for the corner. Its cut falls back to the
    // anchor at b, and the segment runs 15 in the other direction, to (100, -15), so that the
    // curve still has something to bend towards.
    Build(Vector2(100, 20), true);
    ExpectPoint(joint->GetSegment(second->GetEnd0()).GetStart(), Vector2(100, 0), "starts at the anchor");
    ExpectPoint(joint->GetSegment(second->GetEnd0()).GetEnd(), Vector2(100, -15), "half a corner back");
    // The four tracks of the curve are there all the same; only the straight track keeps its full
    // length of 20.
    ASSERT_EQ(second->GetTrackCount(), 4 + 1);
    ExpectPoint(second->GetLastTrack()->GetSegment().GetStart(), Vector2(100, 0), "the whole piece");
    ExpectPoint(second->GetLastTrack()->GetSegment().GetEnd(), Vector2(100, 20), "the whole piece");
}

TEST_F(LinkRouterTest, LaidOutLinksKnowWhereOtherLinesCrossThem)
{
    Ref<Station> b = net.AddStation(100, 0);
    Ref<Station> c = net.AddStation(50, -50);
    Ref<Station> d = net.AddStation(50, 50);
    // Runs along y = 0 from 0 to 100; the other link goes up at x = 50, so they meet 50 along this
    // one.
    Ref<Link> across = Routed(a, b, 0);
    across->SetKind(LinkKind::Built);
    Ref<Link> other = Routed(c, d, 1);
    other->SetKind(LinkKind::Built);
    // Laid out again after the other link was built, so that the list covers a link which came
    // later.
    across->LayOut();
    ASSERT_EQ(across->intersections->Count(), 1);
    EXPECT_NEAR((*across->intersections)[0].Offset, 50.0f, kTolerance);
    // At 70 the position is 20 past the crossing, and that still counts as near.
    EXPECT_TRUE(across->IsNearIntersection(across->TrackPositionAt(70)));
}

// ---- The ordering ----

struct Candidate
{
    SlotAndLane start;
    SlotAndLane end;
    // By default a candidate is valid, dry and free of crossings, so a row only spells out what it
    // changes.
    bool valid = true;
    bool water = false;
    std::int32_t crossings = 0;
};

// An invalid candidate has its start refused and its end accepted; one refused end is enough for
// that.
Ref<LinkConfiguration> Make(const Candidate& c)
{
    auto made = New<LinkConfiguration>(c.start, c.end);
    made->SetStartAccepted(c.valid);
    made->SetEndAccepted(true);
    made->SetOverWater(c.water);
    made->SetIntersectionCount(c.crossings);
    return made;
}

TEST_F(LinkRouterTest, TheOrderingOfCandidatesBothWays)
{
    Ref<Station> b = net.AddStation(100, 0);
    Ref<Station> near = net.AddStation(50, 0);
    Ref<Link> between = Routed(a, b);
    Ref<Link> shortLink = Routed(a, near, 1);
    // The free end lies exactly where b stands but has no station, so this link has the same
    // length as between and differs in being open.
    Ref<Link> dangling = net.NewLine(a, 2)->GetLink(0);
    dangling->GetEnd1()->SetFreePosition(100, 0);
    struct Row
    {
        const char* name;
        Ref<Link> link;
        // Slot and lane the anchored end had before the search, and the slot and lane wanted for
        // it; none, with slot -1, stands for no wish.
        SlotAndLane kept;
        SlotAndLane wanted;
        Candidate first;
        Candidate second;
        bool tie;
    };
    const SlotAndLane none(-1, 0);
    // Earlier rules outweigh later ones. In the third row the second candidate is on the kept lane
    // 0 but has one crossing, and loses to lane 1 without any. For the short link wanted is 2/1:
    // straight on from it is slot 6, so 6/0 comes before 7/0, and as the lane's sign turns with
    // the direction, 6/-1 comes before 6/0.
    const Row rows[] = {
        {"valid before invalid, whatever the crossings",
         between,
         {2, 0},
         none,
         {{2, 0}, {6, 0}, true, false, 3},
         {{2, 0}, {6, 0}, false, false, 0},
         false},
        {"dry before wet", between, {2, 0}, none, {{2, 0}, {6, 0}}, {{2, 0}, {6, 0}, true, true}, false},
        {"no crossing before one", between, {2, 0}, none, {{2, 1}, {6, -1}}, {{2, 0}, {6, 0}, true, false, 1}, false},
        {"the kept lane first", between, {2, 1}, none, {{2, 1}, {6, -1}}, {{2, 0}, {6, 0}}, false},
        {"the kept lane before the other side", between, {2, 1}, none, {{2, 1}, {6, -1}}, {{2, -1}, {6, 1}}, false},
        {"more lanes at 0", between, {2, 1}, none, {{2, 0}, {6, 0}}, {{2, -1}, {6, 1}}, false},
        {"short: straight on from the wanted slot",
         shortLink,
         {2, 0},
         {2, 1},
         {{6, 0}, {2, 0}},
         {{7, 0}, {3, 0}},
         false},
        {"straight on: the mirrored lane", shortLink, {2, 0}, {2, 1}, {{6, -1}, {2, 1}}, {{6, 0}, {2, 0}}, false},
        {"the kept slot", between, {2, 0}, none, {{2, -1}, {6, 1}}, {{1, 0}, {5, 0}}, false},
        {"nearer the kept slot", between, {2, 0}, none, {{1, 0}, {5, 0}}, {{0, 0}, {4, 0}}, false},
        {"a free end: the marked one", dangling, {1, 0}, none, {{3, 0}, {7, 0}}, {{2, 1}, {6, 0}}, false},
        {"equal", between, {2, 0}, none, {{2, 0}, {6, 0}}, {{2, 0}, {6, 0}}, true},
    };
    for (const Row& row : rows)
    {
        // CompareTo only receives the other candidate, so it takes the link and the kept and
        // wanted slots from this static, which has to be set before the first comparison.
        LinkConfigurationSearchState::current = New<LinkConfigurationSearchState>(row.link, 0, row.kept, row.wanted);
        Ref<LinkConfiguration> x = Make(row.first);
        Ref<LinkConfiguration> y = Make(row.second);
        if (row.tie)
        {
            EXPECT_EQ(x->CompareTo(y), 0) << row.name;
            EXPECT_EQ(y->CompareTo(x), 0) << row.name;
        }
        else
        {
            // Compared both ways, since a sort relies on the two answers having opposite signs.
            EXPECT_LT(x->CompareTo(y), 0) << row.name << ": " << Describe(x) << " before " << Describe(y);
            EXPECT_GT(y->CompareTo(x), 0) << row.name;
        }
    }
    // Cleared so that the last row's link and slots do not leak into a later comparison.
    LinkConfigurationSearchState::current = nullptr;
    EXPECT_EQ(Make({{2, 0}, {6, 0}})->CompareTo(New<quarn::Object>()), 0) << "not a candidate";
}

TEST_F(LinkRouterTest, TheSortKeepsCreationOrderAmongEquals)
{
    LinkConfigurationSearchState::current =
        New<LinkConfigurationSearchState>(Ref<Link>(), 0, SlotAndLane(2, 0), SlotAndLane(-1, 0));
    auto list = New<LinkRouter::CandidateList>();
    const Candidate rows[] = {{{2, -1}, {6, 1}},
                              {{2, 0}, {6, 0}, false},
                              {{2, 1}, {6, -1}},
                              {{2, 0}, {6, 0}, true, false, 2},
                              {{2, 0}, {6, 0}}};
    for (const Candidate& row : rows)
        list->Add(Make(row));
    // The sort rearranges the list itself, so the creation order has to be copied first to have
    // something to compare with.
    quarn::GcVector<Ref<LinkConfiguration>> made;
    for (const Ref<LinkConfiguration>& c : *list)
        made.push_back(c);
    LinkRouter::SortCandidates(list);
    LinkConfigurationSearchState::current = nullptr;
    // Candidate 4 is on the kept lane and has no fault, so it leads. 0 and 2 are each one lane off
    // and equal, and so keep their order. 3 has two crossings, and 1 is invalid and comes last.
    const std::size_t order[] = {4, 0, 2, 3, 1};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ((*list)[static_cast<std::int32_t>(i)], made[order[i]]) << i;
}

// ---- Review picture ----

TEST_F(LinkRouterTest, TwoLinesShareACorridorOnLanesThroughTwoStations)
{
    Ref<Station> b = net.AddStation(150, 0);
    Ref<Station> c = net.AddStation(300, 0);
    Ref<Station> d = net.AddStation(400, 100);
    quarn::GcVector<Ref<Link>> links;
    for (std::int32_t colour = 0; colour < 2; ++colour)
    {
        // The second line is routed after all three links of the first are built, so it finds lane
        // 0 taken and has to move over.
        Ref<TransitLine> line = net.NewLine(a, colour);
        Ref<Link> ab = NetworkScope::Finish(line->GetLink(0), b);
        ab->SetKind(LinkKind::Built);
        Ref<Link> bc = NetworkScope::Finish(line->ExtendFrom(ab, false, true), c);
        bc->SetKind(LinkKind::Built);
        Ref<Link> cd = NetworkScope::Finish(line->ExtendFrom(bc, false, true), d);
        cd->SetKind(LinkKind::Built);
        // Stored line by line: 0 to 2 belong to the first line and 3 to 5 to the second, so a link
        // and its counterpart are three apart, and i / 3 gives the colour below.
        for (const Ref<Link>& link : {Ref<Link>(ab), Ref<Link>(bc), Ref<Link>(cd)})
            links.push_back(link);
    }
    for (const Ref<Link>& link : links)
        link->Refresh();
    for (const Ref<Link>& link : links)
        link->FinishRefresh();

    // Side by side from a to c, one lane apart.
    for (std::int32_t i = 0; i < 2; ++i)
    {
        const float y0 = links[static_cast<std::size_t>(i)]->GetFirstTrack()->GetSegment().GetStart().y;
        const float y1 = links[static_cast<std::size_t>(3 + i)]->GetFirstTrack()->GetSegment().GetStart().y;
        EXPECT_NEAR(std::fabs(y1 - y0), 12.0f, kTolerance) << "link " << i;
    }

    // The process id in the name keeps test runs at the same time from writing to the same file.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ombra-route-review-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "corridor.svg";
    {
        // The block ends the stream's life, which flushes and closes the file before it is read
        // back.
        std::ofstream out(file);
        out << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-50 -150 500 250\">\n";
        const char* colours[] = {"#c80000", "#0000c8"};
        for (std::size_t i = 0; i < links.size(); ++i)
        {
            out << "<polyline fill=\"none\" stroke-width=\"3\" stroke=\"" << colours[i / 3] << "\" points=\"";
            for (Ref<Game::Track> track : *links[i]->tracks)
            {
                // In SVG y grows downwards, so each y is negated: d at (400, 100) is drawn at
                // -100, inside the view box, which begins at -150. Every track writes both its
                // points; the repeated ones do not change the line.
                Segment2D s = track->GetSegment();
                out << s.GetStart().x << "," << -s.GetStart().y << " " << s.GetEnd().x << "," << -s.GetEnd().y << " ";
            }
            out << "\"/>\n";
        }
        for (const Ref<Station>& s : {Ref<Station>(a), Ref<Station>(b), Ref<Station>(c), Ref<Station>(d)})
            out << "<circle r=\"10\" fill=\"white\" stroke=\"black\" cx=\"" << s->GetPosition().x << "\" cy=\""
                << -s->GetPosition().y << "\"/>\n";
        out << "</svg>\n";
    }
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only shows that a picture was written; the exact lane distance has been checked above, and
    // the look of it is for the eye.
    EXPECT_NE(text.find("<polyline"), std::string::npos);
    // Puts the path into the test report, so that the picture can be found after the run.
    RecordProperty("review_picture", file.string());
}

}  // namespace
}  // namespace GameTests::link_router_tests
