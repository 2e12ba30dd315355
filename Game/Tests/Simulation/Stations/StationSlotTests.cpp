// The slots of link ends at a station, over link ends set by hand: the lane
// preferences of an end in a direction, and the five questions the link
// geometry asks about the lanes taken.

#include <vector>

#include "Game/Foundation/CompassDirection.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkJoint.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"

namespace GameTests::station_slot_tests
{
namespace
{

using Game::LineEndLink;
using Game::Link;
using Game::LinkEnd;
using Game::LinkJoint;
using Game::LinkKind;
using Game::SlotAndLane;
using Game::Station;
using Game::TransitLine;
using quarn::New;
using quarn::Ref;

// Checks which lanes a station offers a link end in a direction and what it answers about lanes
// already taken. The helpers attach real links and line end handles with chosen slots and lanes;
// the tests then change single fields such as placed, lane, replaced or kind and ask the station
// again. The answers depend on the ends attached at that moment, so the order of attaching and
// changing matters within a test. Slots 2 and 6 face each other, which gives a link's far end its
// slot in LinkOf.
constexpr std::int32_t kEast = 2;
constexpr std::int32_t kWest = 6;

std::vector<int> Lanes(const Ref<quarn::List<std::int32_t>>& list)
{
    std::vector<int> lanes;
    for (std::int32_t lane : *list)
        lanes.push_back(lane);
    return lanes;
}

class StationSlotTest : public ::testing::Test
{
protected:
    // Must stay the first member: the stations below are made from it while the fixture is
    // constructed, in the order of declaration.
    NetworkScope net;
    quarn::Handle<Station> s = net.AddStation(0, 0);
    quarn::Handle<Station> east = net.AddStation(200, 0);
    quarn::Handle<Station> west = net.AddStation(-200, 0);

    // A link of the line between two stations, end 0 at `from` leaving in
    // `slot` on `lane` (placed), end 1 at `to` coming in from the opposite
    // direction on the mirrored lane.
    Ref<Link> LinkOf(const Ref<TransitLine>& line, const Ref<Station>& from, const Ref<Station>& to, std::int32_t slot,
                     std::int32_t lane)
    {
        // Both ends describe one track from opposite sides, so the far lane has its sign turned:
        // lane 1 leaving eastward is lane -1 at the other station. Attaching leaves an end placed,
        // so a test that needs a free end clears the flag afterwards.
        auto link = New<Link>(line, net.world->TakeLinkId());
        link->GetEnd0()->Attach(from, SlotAndLane(slot, lane));
        link->GetEnd1()->Attach(to, SlotAndLane(Game::CompassDirection::Opposite(slot), -lane));
        line->links->Add(link);
        return link;
    }
    // A line end handle of the line at the station in `slot` on `lane`.
    Ref<LineEndLink> HandleOf(const Ref<TransitLine>& line, const Ref<Station>& at, std::int32_t slot,
                              std::int32_t lane)
    {
        // End 0 alone is attached, and the handle is not added to the line's links; the station
        // finds it through the attached end.
        auto handle = New<LineEndLink>(line, net.world->TakeLinkId(), 1.0f);
        handle->GetEnd0()->Attach(at, SlotAndLane(slot, lane));
        return handle;
    }
    // A station counts the lines that begin at it, so they start at west and leave the slots of s
    // to what a test attaches.
    Ref<TransitLine> Line(std::int32_t slot) { return net.NewLine(west, slot); }
};

TEST_F(StationSlotTest, PreferencesStartFromTheMiddleLaneAndItsTwoNeighbours)
{
    Ref<TransitLine> red = Line(0);
    Ref<Link> link = LinkOf(red, s, east, kEast, 0);
    // An end that is not placed has no lane to keep, so the plain order shows.
    link->GetEnd0()->placed = false;
    EXPECT_EQ(Lanes(s->GetSlotPreferences(link->GetEnd0(), kEast)), (std::vector<int>{0, 1, -1}));

    Ref<TransitLine> noColour = Line(0);
    noColour->index = -1;
    Ref<Link> grey = LinkOf(noColour, s, east, kEast, 0);
    EXPECT_EQ(Lanes(s->GetSlotPreferences(grey->GetEnd0(), kEast)), (std::vector<int>{0})) << "a line without colour";

    link->GetEnd0()->SetLane(1);  // placed on lane 1
    // This end is placed on lane 0 and could claim it; on lane 5 it lies outside the three lanes
    // asked about.
    grey->GetEnd0()->lane = 5;
    EXPECT_EQ(Lanes(s->GetSlotPreferences(link->GetEnd0(), kEast)), (std::vector<int>{1, 0, -1}))
        << "an aligned end keeps its lane first";
}

TEST_F(StationSlotTest, LanesOfOtherAlignedEndsAreTakenUnlessTheirLinkIsBeingReplaced)
{
    struct Case
    {
        const char* name;
        std::int32_t otherLane;
        bool otherPlaced, otherReplaced, otherRetired, otherHandle;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"lane 0 taken", 0, true, false, false, false, {1, -1}},
        {"lane 1 taken", 1, true, false, false, false, {0, -1}},
        {"not aligned: free", 0, false, false, false, false, {0, 1, -1}},
        {"being replaced: the best lane", -1, true, true, false, false, {-1, 0, 1}},
        {"retired: free", 0, true, false, true, false, {0, 1, -1}},
        {"another line's handle takes it", 0, true, false, false, true, {1, -1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // New stations for each case, because ends attached in one round would still hold their
        // lanes in the next.
        Ref<Station> at = net.AddStation(0, 500);
        Ref<Station> far = net.AddStation(300, 500);
        Ref<Station> elsewhere = net.AddStation(300, 800);  // no parallel run
        Ref<TransitLine> mine = Line(0);
        Ref<Link> link = LinkOf(mine, at, far, kEast, 0);
        link->GetEnd0()->placed = false;
        Ref<TransitLine> theirs = Line(1);
        Ref<LinkEnd> other;
        if (c.otherHandle)
            other = HandleOf(theirs, at, kEast, c.otherLane)->GetEnd0();
        else
            other = LinkOf(theirs, at, elsewhere, kEast, c.otherLane)->GetEnd0();
        // Set after attaching, which places the end. The flags lead to three outcomes: an aligned
        // end strikes its lane off the list, an unplaced end or a retired link changes nothing,
        // and a link being replaced moves its lane to the front, so -1 gives -1, 0, 1.
        other->placed = c.otherPlaced;
        other->GetLink()->replaced = c.otherReplaced;
        if (c.otherRetired)
            other->GetLink()->kind = LinkKind::Retired;
        EXPECT_EQ(Lanes(at->GetSlotPreferences(link->GetEnd0(), kEast)), c.expected);
    }
}

TEST_F(StationSlotTest, StraightThroughTheStationTheSecondEndMirrorsTheFirst)
{
    Ref<TransitLine> red = Line(0);
    Ref<Link> in = LinkOf(red, west, s, kEast, 1);  // arrives at s from the west on lane -1
    Ref<Link> out = LinkOf(red, s, east, kEast, 0);
    out->GetEnd0()->placed = false;
    // The straight run is found through the previous link, so the two must be joined, and in this
    // order, for in to become out's PrevLink.
    ASSERT_TRUE(LinkJoint::JoinLinks(out, in));
    ASSERT_EQ(out->PrevLink(), in);
    // in's end 1 leaves s westward on lane -1: straight on eastward is lane 1.
    EXPECT_EQ(Lanes(s->GetSlotPreferences(out->GetEnd0(), kEast)), (std::vector<int>{1, 0, -1}));
    // Slot 1 does not lie opposite the slot in which the first link arrives, so nothing is
    // mirrored and the plain order returns.
    EXPECT_EQ(Lanes(s->GetSlotPreferences(out->GetEnd0(), 1)), (std::vector<int>{0, 1, -1})) << "a turn";
}

TEST_F(StationSlotTest, ALaneThatWouldCrossAParallelRunGoesLast)
{
    Ref<Link> blue = LinkOf(Line(1), s, east, kEast, 0);
    Ref<Link> red = LinkOf(Line(0), s, east, kEast, 0);
    red->GetEnd0()->placed = false;
    red->GetEnd1()->SetLane(-1);  // red arrives east of blue's run at the far end
    // Left unplaced so that its lane 0 is not struck off as taken; the lane number still enters
    // the sum below.
    blue->GetEnd0()->placed = false;
    // M = blue's lane here + K - G = 0 + (-1) - 0 = -1: moved to the back.
    EXPECT_EQ(Lanes(s->GetSlotPreferences(red->GetEnd0(), kEast)), (std::vector<int>{0, 1, -1}));
    // Now the sum is 0 + 1 - 0 = 1, so lane 1 goes behind lane -1.
    red->GetEnd1()->SetLane(1);
    EXPECT_EQ(Lanes(s->GetSlotPreferences(red->GetEnd0(), kEast)), (std::vector<int>{0, -1, 1}));
    EXPECT_FALSE(s->HasParallelPartner(blue->GetEnd0())) << "its far end is not aligned with red's here";
}

TEST_F(StationSlotTest, WhoTakesALaneAndWhoSharesIt)
{
    Ref<TransitLine> red = Line(0);
    Ref<TransitLine> blue = Line(1);
    Ref<Link> redLink = LinkOf(red, s, east, kEast, 0);
    Ref<LineEndLink> redHandle = HandleOf(red, s, kEast, 2);
    // The returned handle is not kept; its attached end is enough for the checks on the west side.
    HandleOf(blue, s, kWest, 0);

    EXPECT_TRUE(s->IsSlotTaken(kEast, 0));
    EXPECT_FALSE(s->IsSlotTaken(kEast, 2)) << "a line end handle never takes a lane";
    EXPECT_FALSE(s->IsSlotTaken(kWest, 0));

    EXPECT_TRUE(s->HasLineEndOnSide(kEast));
    EXPECT_TRUE(s->HasLineEndOnSide(kWest));
    EXPECT_FALSE(s->HasLineEndOnSide(0));

    EXPECT_FALSE(s->HasLinkOnSide(redLink, kEast)) << "its own link";
    EXPECT_FALSE(s->HasLinkOnSide(nullptr, kWest)) << "only a handle there";
    // Added after the two checks above, so that those meet no link but red's own.
    Ref<Link> blueLink = LinkOf(blue, s, east, kEast, 1);
    EXPECT_TRUE(s->HasLinkOnSide(redLink, kEast));
    blueLink->kind = LinkKind::Retired;
    EXPECT_FALSE(s->HasLinkOnSide(redLink, kEast)) << "retired links do not count";
    // Put back, because the conflict checks below need blue's link to count again.
    blueLink->kind = LinkKind::Built;

    EXPECT_FALSE(s->HasSlotConflict(kEast)) << "lanes 0, 1 and 2";
    blueLink->GetEnd0()->lane = 0;
    EXPECT_TRUE(s->HasSlotConflict(kEast)) << "red and blue on lane 0";
    blueLink->replaced = true;
    EXPECT_FALSE(s->HasSlotConflict(kEast)) << "blue is being replaced";
    blueLink->replaced = false;
    redHandle->GetEnd0()->lane = 0;
    // Blue has to leave lane 0, or its clash with red would hide the question asked here: whether
    // red's link and red's own handle clash with each other.
    blueLink->GetEnd0()->lane = 1;
    EXPECT_FALSE(s->HasSlotConflict(kEast)) << "a handle shares its own line's lane";

    EXPECT_FALSE(s->CanShareSlot(nullptr, kEast, 0)) << "red's link holds lane 0";
    EXPECT_TRUE(s->CanShareSlot(redLink->GetEnd0(), kEast, 2)) << "nobody aligned on lane 2 but handles";
    EXPECT_TRUE(s->CanShareSlot(nullptr, kWest, 0)) << "only a handle";
    // The end still has lane 1 in its field, but without the placed flag it does not hold that
    // lane.
    blueLink->GetEnd0()->placed = false;
    EXPECT_TRUE(s->CanShareSlot(nullptr, kEast, 1)) << "not aligned";
}

TEST_F(StationSlotTest, APartnerRunsParallelAtTheSameDistanceAtBothEnds)
{
    Ref<Link> red = LinkOf(Line(0), s, east, kEast, 0);
    Ref<Link> blue = LinkOf(Line(1), s, east, kEast, 1);
    // Far lanes are mirrored, so the distance keeps its size and turns its sign: 1 - 0 = 1 here
    // and -1 - 0 = -1 there. With blue's far lane at 1 it is 1 at both ends, which means that the
    // two runs change sides on the way.
    EXPECT_TRUE(s->HasParallelPartner(red->GetEnd0())) << "lanes 0 and 1 here, 0 and -1 there";
    blue->GetEnd1()->lane = 1;
    EXPECT_FALSE(s->HasParallelPartner(red->GetEnd0())) << "they cross";
    // The lane is put back first, so that the cleared flag is the one cause of the next answer.
    blue->GetEnd1()->lane = -1;
    blue->GetEnd1()->placed = false;
    EXPECT_FALSE(s->HasParallelPartner(red->GetEnd0())) << "not aligned there";
}

}  // namespace
}  // namespace GameTests::station_slot_tests
