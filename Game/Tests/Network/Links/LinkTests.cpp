// The link on a test world's stations: a new link, zones, kinds (with the
// view's layer, depth and colour tween), the replaced mark, trains and
// vehicles, tracks and positions, crossings with and without a game,
// destruction, chains, swapping ends, the joint curve tracks and the
// validation forwards.

#include <string>

#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkJoint.h"
#include "Game/Network/Links/LinkPath.h"
#include "Game/Network/Links/LinkReport.h"
#include "Game/Network/Links/LinkValidator.h"
#include "Game/Network/Links/LinkView.h"
#include "Game/Network/World/MapView.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Simulation/Tracks/Track.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Game/UI/Tween/Tween.h"

namespace GameTests::link_tests
{
namespace
{

using Game::Carriage;
using Game::DirectedLink;
using Game::DrawLayers;
using Game::Link;
using Game::LinkEnd;
using Game::LinkJoint;
using Game::LinkKind;
using Game::MapView;
using Game::SlotAndLane;
using Game::Station;
using Game::Track;
using Game::TrackPosition;
using Game::Train;
using Game::TransitLine;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

// Drives a link through its life on a small world: three stations in a row, 100 apart, joined by
// links the tests finish, build, retire and destroy. Test framework rules give each test a new
// fixture, so stations, lines and crossing stock start over. Many tests write fields such as kind,
// usesCrossing or needsRedraw directly to reach a state without the side effects of the real call,
// then make one real call and read what it changed. Tables whose rows need a world of their own
// open a second scope inside the loop.
class LinkTest : public ::testing::Test
{
protected:
    // A finished (Pending) link a-b of a new line.
    Ref<Link> PendingLink(std::int32_t slot = 0) { return NetworkScope::Finish(net.NewLine(a, slot)->GetLink(0), b); }
    // Goes through SetKind instead of writing the kind, so the link has its path rebuilt and sits
    // at the built depth. It still has no tracks and a length of 0; tests that need positions add
    // tracks themselves.
    Ref<Link> BuiltLink()
    {
        Ref<Link> link = PendingLink();
        link->SetKind(LinkKind::Built);
        return link;
    }
    Ref<MapView> View() { return net.world->GetView(); }

    // Must stay above the stations: members are initialised in declaration order, and the three
    // initialisers below call AddStation on it.
    NetworkScope net;
    quarn::Handle<Station> a = net.AddStation(0, 0);
    quarn::Handle<Station> b = net.AddStation(100, 0);
    quarn::Handle<Station> c = net.AddStation(200, 0);
};

// ---- A new link ----

TEST_F(LinkTest, ANewLinkIsDanglingInTheLayerOfLinksBeingDrawn)
{
    Ref<TransitLine> line = net.NewLine(a, 2);
    // Set after the line made its first link, so the zone of 3 read below shows that a link copies
    // the line's zone when it is created.
    line->zone = 3;
    Ref<Link> link = line->CreateLinkAt(b, 1);
    EXPECT_EQ(link->GetKind(), LinkKind::Dangling);
    EXPECT_EQ(link->GetZone(), 3) << "the line's zone";
    EXPECT_EQ(link->GetEnd0()->GetIndex(), 0);
    EXPECT_EQ(link->GetEnd1()->GetIndex(), 1);
    EXPECT_EQ(link->GetEnd1()->GetStation(), b);
    EXPECT_EQ(link->GetTrackCount(), 0);
    EXPECT_FALSE(link->GetFirstTrack());
    EXPECT_EQ(link->GetLength(), 0.0f);
    EXPECT_EQ(link->GetView()->GetContainer(), View()->GetLayer(MapView::kDrawnLinkLayer));
    EXPECT_EQ(link->GetView()->GetDepth(), NetworkScope::Depth(DrawLayers::kDrawnLinksLayerName));
    EXPECT_EQ(link->GetView()->GetColor(), net.world->GetTheme()->GetEntry(2, false));
    EXPECT_EQ(link->GetView()->GetMapValue(), -1);
    EXPECT_EQ(link->GetId(), 2) << "the line's first link took id 1";
    // An end index is 0 or 1; a value on either side raises instead of returning an empty end.
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { link->GetEnd(2); }));
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { link->GetEnd(-1); }));
}

TEST_F(LinkTest, OnlyADanglingLinkTakesAnotherZone)
{
    const LinkKind kinds[] = {LinkKind::Dangling, LinkKind::Pending, LinkKind::Built, LinkKind::Retired};
    for (LinkKind kind : kinds)
    {
        Ref<Link> link = net.NewLine(a)->GetLink(0);
        // Written past SetKind, so a retired link is not taken off its line here and SetZone is
        // the one call under test. The line's zone is 0, hence the 0 expected where the change is
        // refused.
        link->kind = kind;
        link->SetZone(5);
        EXPECT_EQ(link->GetZone(), kind == LinkKind::Dangling ? 5 : 0) << static_cast<int>(kind);
    }
}

// ---- Kinds ----

TEST_F(LinkTest, RetiringAnUnfinishedLinkRemovesItAtOnce)
{
    struct Row
    {
        const char* name;
        bool finished;
    };
    for (const Row& row : {Row{"dangling", false}, Row{"pending", true}})
    {
        // Puts the stock back to 0 for each row. The first row ends with 1 crossing in stock, so
        // without this the second would count 2.
        net.WithGame(0);
        Ref<TransitLine> line = net.NewLine(a);
        Ref<Link> link = row.finished ? NetworkScope::Finish(line->GetLink(0), b) : line->GetLink(0);
        // Marks the crossing as held without taking it from the stock. The stock is still 0, so
        // the 1 read after retiring can come from nothing but the return.
        link->usesCrossing = true;
        // Read before retiring, because the two rows differ here: the pending link must still be
        // in this container afterwards, while the dangling one has none.
        Ref<Game::SceneContainer> layer = link->GetView()->GetContainer();

        link->SetKind(LinkKind::Retired);
        EXPECT_EQ(line->GetLinkCount(), 0) << row.name;
        EXPECT_FALSE(link->GetEnd0()->GetStation()) << row.name;
        EXPECT_FALSE(a->GetLinkEnds()->Contains(link->GetEnd0())) << row.name;
        EXPECT_FALSE(link->UsesCrossing()) << row.name;
        EXPECT_EQ(NetworkScope::Crossings(), 1) << row.name << ": the crossing went back";
        if (row.finished)
        {
            EXPECT_EQ(link->GetView()->GetContainer(), layer) << "a pending link fades out";
            EXPECT_EQ(link->GetView()->GetDepth(), NetworkScope::Depth(DrawLayers::kFadingLinksLayerName));
        }
        else
        {
            EXPECT_FALSE(link->GetView()->GetContainer()) << "a dangling link goes at once";
        }
    }
}

TEST_F(LinkTest, RetiringABuiltLinkRecoloursItAndBringsItToTheFront)
{
    net.WithGame(0);
    Ref<Link> other = BuiltLink();
    Ref<Link> link = BuiltLink();
    link->usesCrossing = true;
    Ref<Game::SceneContainer> layer = View()->GetLayer(MapView::kLinkLayer);
    ASSERT_EQ(link->GetView()->GetContainer(), layer);
    // Puts the other link in front first. Otherwise the retired link, built last, could be the
    // front child already and the check on the last child would prove nothing.
    other->GetView()->MoveToFront();
    // Cleared after the setup, so that a true below comes from SetKind and not from building the
    // links.
    net.world->connectionsDirty = false;

    link->SetKind(LinkKind::Retired);
    EXPECT_TRUE(net.world->connectionsDirty);
    ASSERT_TRUE(link->colorTween);
    EXPECT_EQ(link->colorTween->duration, Link::kRecolourTime);
    EXPECT_EQ(layer->GetChildAt(layer->get_ChildCount() - 1), Ref<Game::SceneNode>(link->GetView()));
    EXPECT_EQ(link->GetView()->GetDepth(), NetworkScope::Depth(DrawLayers::kDrawnLinksLayerName));
    EXPECT_EQ(link->GetColor(), net.world->GetTheme()->GetLineBlend(0)) << "retired links take the retired colour";
    EXPECT_EQ(NetworkScope::Crossings(), 1) << "its crossing went back";
    EXPECT_EQ(link->GetEnd0()->GetStation(), a) << "a retired link stays on the line";

    // A replaced link gives its crossing back when it is marked, yet keeps the flag. The stock
    // goes from 1 to 2 on the mark and must stay 2 on retiring; a second return would make it 3.
    // So usesCrossing alone does not tell whether a crossing is still owed to the stock.
    Ref<Link> replaced = BuiltLink();
    replaced->usesCrossing = true;
    replaced->SetReplaced(true, false);
    EXPECT_EQ(NetworkScope::Crossings(), 2) << "marking returns the crossing";
    replaced->SetKind(LinkKind::Retired);
    EXPECT_EQ(NetworkScope::Crossings(), 2) << "a replaced link returned its crossing when it was marked";
    EXPECT_TRUE(replaced->UsesCrossing());
}

TEST_F(LinkTest, BuildingALinkRebuildsItsPathAndTakesTheBuiltDepth)
{
    Ref<Link> link = PendingLink();
    // Station b lies straight to the right of a, so leaving by slot 2 and arriving by slot 6 needs
    // no corner. The path is then one piece, ending at x = 100, and the chord is the distance
    // between the stations.
    link->GetEnd0()->SetSlotAndLane(SlotAndLane(2, 0));
    link->GetEnd1()->SetSlotAndLane(SlotAndLane(6, 0));
    EXPECT_EQ(link->GetView()->GetContainer(), View()->GetLayer(MapView::kLinkLayer)) << "it left the drawing layer";
    net.world->connectionsDirty = false;

    link->SetKind(LinkKind::Built);
    EXPECT_TRUE(net.world->connectionsDirty);
    EXPECT_FALSE(link->IsPathStale());
    EXPECT_EQ(link->GetView()->GetDepth(), NetworkScope::Depth(DrawLayers::kBuiltLinksLayerName));
    Ref<Game::LinkPath> path = link->GetPath();
    ASSERT_EQ(path->GetCount(), 1) << "opposite slots: one straight piece";
    EXPECT_EQ(path->GetLastPoint().x, 100.0f);
    EXPECT_TRUE(link->IsStraight());
    EXPECT_EQ(link->GetChordLength(), 100.0f);
}

TEST_F(LinkTest, TheReplacedMarkRecoloursAndMovesTheCrossing)
{
    net.WithGame(0);
    Ref<Link> link = BuiltLink();
    link->usesCrossing = true;
    // The first argument is the mark, the second asks for an animated colour. The stock runs 0, 1
    // on marking, 1 on the repeated mark, 0 on unmarking; a call that changes nothing must return
    // early, or the repeat would add a crossing that does not exist.
    link->SetReplaced(true, true);
    EXPECT_TRUE(link->IsReplaced());
    ASSERT_TRUE(link->colorTween);
    EXPECT_EQ(link->GetView()->GetDepth(), NetworkScope::Depth(DrawLayers::kDrawnLinksLayerName));
    EXPECT_EQ(NetworkScope::Crossings(), 1);
    link->SetReplaced(true, true);
    EXPECT_EQ(NetworkScope::Crossings(), 1) << "no change, no crossing";
    link->SetReplaced(false, false);
    EXPECT_EQ(NetworkScope::Crossings(), 0) << "unmarking takes the crossing back";
    EXPECT_FALSE(link->colorTween) << "without animation the colour is set at once";
    EXPECT_EQ(link->GetView()->GetColor(), net.world->GetTheme()->GetEntry(0, false));
}

TEST_F(LinkTest, AFinishedColourTweenHandsTheBuiltLinkBackToItsDepth)
{
    Ref<Link> link = BuiltLink();
    link->TweenColor(Link::kRecolourTime);
    // Moves the link to the drawn depth by hand, as a recolouring link would be. The first Refresh
    // must leave the running tween alone, and the one after completion must drop it and restore
    // the built depth.
    link->GetView()->SetDepth(NetworkScope::Depth(DrawLayers::kDrawnLinksLayerName));
    link->Refresh();
    EXPECT_TRUE(link->colorTween) << "still running";
    // Sets the state directly so that no time has to pass; Refresh looks at the tween's state to
    // decide whether it is done.
    link->colorTween->SetState(Game::TweenState::Complete);
    link->Refresh();
    EXPECT_FALSE(link->colorTween);
    EXPECT_EQ(link->GetView()->GetDepth(), NetworkScope::Depth(DrawLayers::kBuiltLinksLayerName));
}

// ---- Trains and vehicles ----

TEST_F(LinkTest, TrainsAreListedOnceAndVehiclesAsOftenAsAdded)
{
    Ref<Link> link = BuiltLink();
    auto train = New<Train>(0, nullptr);
    link->AddTrain(train);
    // The second add is ignored, so one removal empties the list and the next returns false.
    // Vehicles differ: two adds count 2, and one removal takes away a single entry, leaving 1.
    link->AddTrain(train);
    EXPECT_EQ(link->GetTrainCount(), 1);
    EXPECT_TRUE(link->RemoveTrain(train));
    EXPECT_FALSE(link->RemoveTrain(train));

    auto vehicle = New<Carriage>(nullptr, 0);
    // The train was removed above, so the list of trains is empty here. HasTrain turning true
    // below therefore comes from the vehicles alone.
    EXPECT_FALSE(link->HasTrain());
    link->AddVehicle(vehicle);
    link->AddVehicle(vehicle);
    EXPECT_EQ(link->GetVehicleCount(), 2);
    EXPECT_TRUE(link->HasTrain());
    EXPECT_TRUE(link->RemoveVehicle(vehicle));
    EXPECT_EQ(link->GetVehicleCount(), 1);
}

// ---- Tracks and positions ----

TEST_F(LinkTest, PositionsAlongTheTracks)
{
    Ref<Link> link = BuiltLink();
    // With no tracks there is nothing to measure along, so both lookups give an empty position
    // instead of raising. Callers have to check the track before using it.
    TrackPosition none = link->TrackPositionAt(0);
    EXPECT_FALSE(none.GetTrack()) << "no tracks: no track";
    EXPECT_EQ(none.Offset, 0.0f);
    EXPECT_FALSE(link->NearestTrackPosition(5, 5).GetTrack());

    Ref<Track> first = NetworkScope::AddTrack(link, 0, 0, 4, 0);
    Ref<Track> second = NetworkScope::AddTrack(link, 4, 0, 10, 0);
    // FinishRefresh passes over a link that has no redraw pending, so the flag is set by hand
    // after adding tracks. Once it has run, the length is 4 + 6 = 10 and the two pieces know each
    // other as neighbours.
    link->needsRedraw = true;
    link->FinishRefresh();
    EXPECT_EQ(link->GetLength(), 10.0f);
    EXPECT_EQ(first->GetNext(), second);
    EXPECT_EQ(second->GetPrevious(), first);

    struct Row
    {
        float distance;
        Ref<Track> track;
        float offset;
    };
    // The first piece covers 0 to 4 and the second 4 to 10. A distance on the boundary, 4, belongs
    // to the earlier piece. Distances outside the link are not clamped: 12 gives the second piece
    // with offset 12 - 4 = 8, beyond its length of 6, and -3 gives the first with offset -3.
    const Row rows[] = {{0, first, 0},   {4, first, 4},   {4.5f, second, 0.5f},
                        {10, second, 6}, {12, second, 8}, {-3, first, -3}};
    for (const Row& row : rows)
    {
        TrackPosition p = link->TrackPositionAt(row.distance);
        EXPECT_EQ(p.GetTrack(), row.track) << row.distance;
        EXPECT_FLOAT_EQ(p.Offset, row.offset) << row.distance;
    }
    EXPECT_FLOAT_EQ(link->TrackPositionAt(7).GetDistanceAlongLink(), 7.0f);
    EXPECT_FLOAT_EQ(link->TrackPositionAt(7).GetPoint().x, 7.0f);

    // The two zeros compare equal but have different bits. Equal positions must hash alike, so a
    // hash taken from the raw bits of the offset would break lookups in hashed containers.
    EXPECT_TRUE(TrackPosition(first, 0.0f) == TrackPosition(first, -0.0f));
    EXPECT_EQ(TrackPosition(first, 0.0f).GetHashCode(), TrackPosition(first, -0.0f).GetHashCode());
    EXPECT_FALSE(TrackPosition(first, 1.0f) == TrackPosition(second, 1.0f)) << "another piece";
    EXPECT_TRUE(TrackPosition(first, 2.0f).Equals(quarn::Box(TrackPosition(first, 2.0f))));

    // The point (6, 3) drops onto the second piece at x = 6, which is 6 - 4 = 2 from its start.
    // The point (4, 1) is 1 away from both pieces. Unlike TrackPositionAt, this lookup keeps the
    // offset within the piece, so (-5, 0) gives 0.
    TrackPosition near = link->NearestTrackPosition(6, 3);
    EXPECT_EQ(near.GetTrack(), second);
    EXPECT_FLOAT_EQ(near.Offset, 2.0f);
    EXPECT_EQ(link->NearestTrackPosition(4, 1).GetTrack(), first) << "on equal distances the earlier track";
    EXPECT_EQ(link->NearestTrackPosition(-5, 0).Offset, 0.0f) << "clamped to the piece";
}

TEST_F(LinkTest, APositionIsNearACrossingCloserThanThirty)
{
    Ref<Link> link = BuiltLink();
    NetworkScope::AddTrack(link, 0, 0, 100, 0);
    link->needsRedraw = true;
    link->FinishRefresh();
    // The crossing is at 50 and the limit of 30 is exclusive: 79.9 is 29.9 away and near, 80 is
    // exactly 30 away and not. On the other side 20.5 is 29.5 away. A position without a track is
    // never near.
    link->intersections->Add(link->TrackPositionAt(50));
    EXPECT_TRUE(link->IsNearIntersection(link->TrackPositionAt(79.9f)));
    EXPECT_FALSE(link->IsNearIntersection(link->TrackPositionAt(80)));
    EXPECT_TRUE(link->IsNearIntersection(link->TrackPositionAt(20.5f)));
    EXPECT_FALSE(link->IsNearIntersection(TrackPosition()));

    // The same distance of 50 on a different link. The two tracks even share coordinates, so this
    // fails if crossings are compared by point or distance without looking at the link.
    Ref<Link> other = BuiltLink();
    NetworkScope::AddTrack(other, 0, 0, 100, 0);
    other->needsRedraw = true;
    other->FinishRefresh();
    EXPECT_FALSE(link->IsNearIntersection(other->TrackPositionAt(50))) << "a crossing of another link";
}

// ---- Crossings ----

TEST_F(LinkTest, TakingACrossing)
{
    struct Row
    {
        const char* name;
        bool game;
        std::int32_t stock;
        LinkKind kind;
        bool taken;
        std::int32_t stockAfter;
    };
    const Row rows[] = {
        {"a built link with an empty stock", true, 0, LinkKind::Built, false, 0},
        {"a built link with a crossing in stock", true, 2, LinkKind::Built, true, 1},
        {"a dangling link with an empty stock and no other holder", true, 0, LinkKind::Dangling, false, 0},
        {"a world without a game", false, 0, LinkKind::Built, true, 0},
    };
    for (const Row& row : rows)
    {
        // A world of its own for each row, so a stock or link from one row cannot affect the next.
        // The fixture's stations are not used here.
        NetworkScope scope;
        Ref<Station> from = scope.AddStation(0, 0);
        Ref<Link> link = NetworkScope::Finish(scope.NewLine(from)->GetLink(0), scope.AddStation(50, 0));
        link->kind = row.kind;
        if (row.game)
            scope.WithGame(row.stock);
        EXPECT_EQ(link->TryTakeCrossing(), row.taken) << row.name;
        EXPECT_EQ(link->UsesCrossing(), row.taken) << row.name;
        EXPECT_EQ(NetworkScope::Crossings(), row.stockAfter) << row.name;
        // Asking twice gives the same answer: a link that already holds a crossing answers true,
        // and a refusal leaves nothing behind that would let the second attempt through.
        EXPECT_TRUE(link->TryTakeCrossing() == row.taken) << row.name << ": asked again";
    }
}

TEST_F(LinkTest, AFinishedDraggedLinkTakesTheCrossingOfAnUnfinishedOne)
{
    net.WithGame(0);
    Ref<TransitLine> line = net.NewLine(a);
    Ref<Link> unfinished = line->GetLink(0);
    unfinished->usesCrossing = true;
    Ref<Link> finished = line->CreateLinkAt(b, 0);
    // Finished here means that both ends are on stations. Attaching the end directly leaves the
    // kind at Dangling, which is the state of a link still being dragged.
    finished->GetEnd1()->Attach(c, SlotAndLane(2, 0));
    ASSERT_EQ(finished->GetKind(), LinkKind::Dangling);

    // CanTakeCrossing is not a plain query. The first call moves the crossing from the unfinished
    // link to this one and still answers false, because the stock stays 0; the second answers true
    // because the link now holds one. The order of these checks matters for that reason.
    EXPECT_FALSE(finished->CanTakeCrossing()) << "the stock is empty once the crossing moved";
    EXPECT_TRUE(finished->UsesCrossing()) << "the crossing moved to the finished link";
    EXPECT_FALSE(unfinished->UsesCrossing());
    EXPECT_EQ(NetworkScope::Crossings(), 0);
    EXPECT_TRUE(finished->CanTakeCrossing()) << "it holds one now";

    // Neither finished: a crossing is there for either.
    Ref<Link> loose = net.NewLine(a)->GetLink(0);
    // The stock is still 0 here, so the true below rests on the crossing held by the line's other
    // link.
    Ref<Link> holder = loose->GetLine()->CreateLinkAt(c, 0);
    holder->usesCrossing = true;
    EXPECT_TRUE(loose->CanTakeCrossing());
}

TEST_F(LinkTest, DestroyReturnsAHeldCrossingOnlyForALiveLink)
{
    struct Row
    {
        const char* name;
        bool retired;
        bool replaced;
        bool game;
        std::int32_t stockAfter;
    };
    // A live link in a game gives its crossing back, taking the stock from 0 to 1. Retired and
    // replaced links gave theirs back when they changed, so a second return on destruction would
    // create a crossing from nothing.
    const Row rows[] = {
        {"a built link", false, false, true, 1},
        {"a retired link", true, false, true, 0},
        {"a replaced link", false, true, true, 0},
        {"a world without a game", false, false, false, 0},
    };
    for (const Row& row : rows)
    {
        NetworkScope scope;
        Ref<Station> from = scope.AddStation(0, 0);
        Ref<Station> to = scope.AddStation(50, 0);
        Ref<Link> link = NetworkScope::Finish(scope.NewLine(from)->GetLink(0), to);
        // Kind and mark are written directly, as SetKind and SetReplaced would return the crossing
        // themselves and the stock would not show what Destroy does.
        link->kind = row.retired ? LinkKind::Retired : LinkKind::Built;
        link->replaced = row.replaced;
        link->usesCrossing = true;
        if (row.game)
            scope.WithGame(0);
        scope.world->connectionsDirty = false;

        link->Destroy(false);
        EXPECT_EQ(NetworkScope::Crossings(), row.stockAfter) << row.name;
        EXPECT_TRUE(link->UsesCrossing()) << row.name << ": the flag stays";
        EXPECT_TRUE(scope.world->connectionsDirty) << row.name;
        EXPECT_EQ(from->GetLinkEnds()->Count() + to->GetLinkEnds()->Count(), 0) << row.name;
        EXPECT_FALSE(link->GetView()->GetContainer()) << row.name;
    }
}

// Claiming pays for a crossing the link already has marked, and the flag is left alone. The stock
// goes from 1 to 0 on the first paid claim, so the next one fails. A retired link succeeds with an
// empty stock, since it pays nothing. ReturnCrossing then does both halves: it clears the flag and
// raises the stock to 1.
TEST_F(LinkTest, ClaimingACrossing)
{
    Ref<Link> link = BuiltLink();
    EXPECT_FALSE(link->ClaimCrossing()) << "no game, no stock to claim from";
    net.WithGame(1);
    EXPECT_TRUE(link->ClaimCrossing()) << "a link without a crossing claims nothing";
    link->usesCrossing = true;
    EXPECT_TRUE(link->ClaimCrossing());
    EXPECT_EQ(NetworkScope::Crossings(), 0);
    EXPECT_FALSE(link->ClaimCrossing()) << "the stock ran out";
    link->kind = LinkKind::Retired;
    EXPECT_TRUE(link->ClaimCrossing());
    link->ReturnCrossing();
    EXPECT_FALSE(link->UsesCrossing());
    EXPECT_EQ(NetworkScope::Crossings(), 1);
}

// ---- Chains ----

TEST_F(LinkTest, ChainStartAndEnd)
{
    Ref<Station> d = net.AddStation(300, 0);
    Ref<TransitLine> line = net.NewLine(a);
    Ref<Link> ab = NetworkScope::Finish(line->GetLink(0), b);
    Ref<Link> bc = NetworkScope::Finish(line->ExtendFrom(ab, false, true), c);
    Ref<Link> cd = NetworkScope::Finish(line->ExtendFrom(bc, false, true), d);
    // The helper returns a text of the faults it finds, empty when the joints and their ends
    // agree. It is asserted first because the chain walks below follow those joints.
    ASSERT_EQ(JointHoldingFaults({ab, bc, cd}), "");
    for (const Ref<Link>& link : {ab, bc, cd})
    {
        EXPECT_EQ(link->GetChainStart(), ab);
        EXPECT_EQ(link->GetChainEnd(), cd);
    }
    EXPECT_EQ(bc->PrevLink(), ab);
    EXPECT_EQ(bc->NextLink(), cd);
    EXPECT_EQ(bc->FindEndAt(c), bc->GetEnd1());
    EXPECT_EQ(bc->FindEndAt(a), Ref<LinkEnd>());

    // A dragged link whose far end floats ends the chain before it.
    Ref<Link> free = line->ExtendFrom(cd, false, true);
    EXPECT_EQ(ab->GetChainEnd(), cd);
    EXPECT_EQ(free->GetChainEnd(), free);
    // The floating end has no station, so searching for null finds it. Searching for a station the
    // link does not touch gives an empty reference instead.
    EXPECT_EQ(free->FindEndAt(nullptr), free->GetEnd1());

    // Closed on itself without a loop station, the walks still end.
    free->Destroy(false);
    // Builds the ring by hand: the end of cd is moved to station a, and one joint object is set on
    // both ends. From bc the forward walk goes cd, ab and stops before reaching bc again, so the
    // end is ab. Backwards it goes ab, cd, so the start is cd. Without that stop the walk would
    // never finish.
    auto closing = New<LinkJoint>(cd->GetEnd1(), ab->GetEnd0());
    cd->GetEnd1()->station = a;
    cd->GetEnd1()->SetJoint(closing);
    ab->GetEnd0()->SetJoint(closing);
    EXPECT_EQ(bc->GetChainEnd(), ab);
    EXPECT_EQ(bc->GetChainStart(), cd);
}

TEST_F(LinkTest, SwappingEndsMirrorsTheTrainsOnTheLink)
{
    Ref<Link> link = BuiltLink();
    NetworkScope::AddTrack(link, 0, 0, 100, 0);
    link->needsRedraw = true;
    link->FinishRefresh();
    auto train = New<Train>(0, nullptr);
    train->directedLink = DirectedLink(link, 0);
    // The track is 100 long and the train 10 from the old start. After the swap the same place is
    // 100 - 10 = 90 from the new start, so the train does not jump. It is also added to the link's
    // list, which is how the link knows its trains.
    train->offset = 10;
    link->AddTrain(train);
    // Kept across the swap to show that the end objects change places and are renumbered, not
    // rebuilt.
    Ref<LinkEnd> end0 = link->GetEnd0();

    link->SwapEnds();
    EXPECT_EQ(train->GetOffset(), 90.0f);
    EXPECT_EQ(link->GetEnd1(), end0);
    EXPECT_EQ(end0->GetIndex(), 1);
    EXPECT_EQ(link->GetEnd0()->GetIndex(), 0);
    EXPECT_TRUE(link->NeedsLayout());
    EXPECT_TRUE(link->IsPathStale());
}

TEST_F(LinkTest, SwappingARetiredLinkLetsGoOfItsJointsToTheLiveLine)
{
    Ref<TransitLine> line = net.NewLine(a);
    Ref<Link> retired = NetworkScope::Finish(line->GetLink(0), b);
    Ref<Link> live = NetworkScope::Finish(line->ExtendFrom(retired, false, true), c);
    // Both kinds are written directly so that the joint at b is still in place when the swap
    // happens. The swap must clear it on both links; a joint left on the live one would still
    // refer to an end of the retired link.
    retired->kind = LinkKind::Retired;
    live->kind = LinkKind::Built;
    retired->SwapEnds();
    EXPECT_FALSE(retired->GetEnd0()->GetJoint()) << "the end at b (now end 0) forgot the joint";
    EXPECT_FALSE(live->GetEnd0()->GetJoint());
}

TEST_F(LinkTest, RedrawingTellsTheTrainsToRefreshTheirRoutes)
{
    Ref<Link> link = BuiltLink();
    auto train = New<Train>(0, nullptr);
    link->AddTrain(train);
    // Redrawing runs in steps: MarkNeedsLayout sets the layout flag, Refresh turns it into a
    // redraw flag, and FinishRefresh uses that up and asks the trains to find their place again.
    // Called first without a flag, FinishRefresh must not disturb the train.
    link->FinishRefresh();
    EXPECT_FALSE(train->relocateRequested) << "nothing to redraw";
    link->MarkNeedsLayout();
    link->Refresh();
    EXPECT_FALSE(link->NeedsLayout());
    EXPECT_TRUE(link->NeedsRedraw());
    link->FinishRefresh();
    EXPECT_FALSE(link->NeedsRedraw());
    EXPECT_TRUE(train->relocateRequested);
}

// ---- Joint curves ----

TEST_F(LinkTest, AJointThatBendsGivesEightCurveTracksAndAStopAfterTheFourth)
{
    Ref<TransitLine> line = net.NewLine(a);
    Ref<Link> before = NetworkScope::Finish(line->GetLink(0), b);
    // Building this link while the next stays pending makes the joint not mutual, so the later
    // link carries the whole curve.
    before->SetKind(LinkKind::Built);
    Ref<Link> link = NetworkScope::Finish(line->ExtendFrom(before, false, true), c);
    Ref<LinkJoint> joint = link->GetEnd0()->GetJoint();
    ASSERT_TRUE(joint && !joint->IsMutual());
    before->GetEnd1()->SetSlot(6);
    link->GetEnd0()->SetSlot(0);
    ASSERT_TRUE(joint->NeedsBend());
    // The segments say where the joint cuts each link: the curve leaves at (70, 0) and arrives at
    // (100, 30), which is where the link's own track starts. Eight curve tracks go in front of
    // that one, giving 9, and the flag tells them apart from the straight track at index 8.
    joint->SetSegment(before->GetEnd1(), Game::Segment2D(70, 0, 85, 0));
    joint->SetSegment(link->GetEnd0(), Game::Segment2D(100, 30, 100, 15));
    NetworkScope::AddTrack(link, 100, 30, 200, 30);
    link->needsRedraw = true;

    link->FinishRefresh();
    ASSERT_EQ(link->GetTrackCount(), 9);
    for (std::int32_t i = 0; i < 8; ++i)
        EXPECT_TRUE(link->GetTrack(i)->GetFlag()) << i;
    EXPECT_FALSE(link->GetTrack(8)->GetFlag());
    EXPECT_NEAR(link->GetTrack(0)->GetSegment().GetStart().x, 70.0f, 1e-4f) << "the curve leaves the joined end";
    EXPECT_NEAR(link->GetTrack(7)->GetSegment().GetEnd().y, 30.0f, 1e-4f) << "and arrives at this end's cut";
    // The stop at the joined station falls in the middle of the curve, so the fourth track (index
    // 3) ends at the link end and the fifth (index 4) starts there.
    EXPECT_EQ(link->GetTrack(4)->GetStartLinkEnd(), link->GetEnd0()) << "the station stop after the fourth";
    EXPECT_EQ(link->GetTrack(3)->GetEndLinkEnd(), link->GetEnd0());
    EXPECT_EQ(link->GetTrack(8)->GetEndLinkEnd(), link->GetEnd1()) << "no joint at end 1: its last track";
    EXPECT_EQ(link->GetTrack(8)->GetPrevious(), link->GetTrack(7));
}

TEST_F(LinkTest, AMutualJointGivesEachLinkHalfTheCurve)
{
    Ref<TransitLine> line = net.NewLine(a);
    Ref<Link> before = NetworkScope::Finish(line->GetLink(0), b);
    Ref<Link> after = NetworkScope::Finish(line->ExtendFrom(before, false, true), c);
    Ref<LinkJoint> joint = after->GetEnd0()->GetJoint();
    // Both links are still pending, which makes the joint mutual. The curve runs from x = 70 to x
    // = 130 and is split at its middle, 100. Each link gets four curve tracks besides its own one,
    // hence 5.
    ASSERT_TRUE(joint->IsMutual());
    joint->SetSegment(before->GetEnd1(), Game::Segment2D(70, 0, 85, 0));
    joint->SetSegment(after->GetEnd0(), Game::Segment2D(130, 0, 115, 0));
    NetworkScope::AddTrack(before, 0, 0, 70, 0);
    NetworkScope::AddTrack(after, 130, 0, 200, 0);
    for (const Ref<Link>& link : {before, after})
    {
        link->needsRedraw = true;
        link->FinishRefresh();
        EXPECT_EQ(link->GetTrackCount(), 5);
    }
    EXPECT_NEAR(before->GetLastTrack()->GetSegment().GetEnd().x, 100.0f, 1e-3f) << "the halves meet mid-curve";
    EXPECT_NEAR(after->GetFirstTrack()->GetSegment().GetStart().x, 100.0f, 1e-3f);
    EXPECT_EQ(after->GetFirstTrack()->GetStartLinkEnd(), after->GetEnd0()) << "a mutual joint stops at once";
    // Checked after the loop, once both links have been refreshed, because the neighbours are on
    // different links and the first refresh runs before the second link has its curve tracks.
    EXPECT_EQ(before->GetLastTrack()->GetNext(), after->GetFirstTrack());
    EXPECT_EQ(after->GetFirstTrack()->GetPrevious(), before->GetLastTrack());
}

// ---- Validation ----

TEST_F(LinkTest, ReportsAreKeptOncePerClassAndSubject)
{
    Ref<Link> link = BuiltLink();
    EXPECT_FALSE(link->HasReports());
    link->ReportInvalid(New<Game::CrossingReport>(10, 20));
    // A second report of the same class does not add an entry; the first keeps its place and takes
    // the new point. With the station report that makes 2 entries from three calls.
    link->ReportInvalid(New<Game::CrossingReport>(30, 40));
    link->ReportInvalid(New<Game::StationSlotReport>(a));
    Ref<Game::LinkReportList> reports = net.world->GetValidator()->GetReports(link, false);
    ASSERT_EQ(reports->Count(), 2);
    EXPECT_EQ((*reports)[0]->GetPoint().x, 30.0f) << "the second report's point";
    EXPECT_TRUE((*reports)[0]->IsStarted());
    EXPECT_TRUE(link->HasReportOfType(quarn::TypeOf<Game::CrossingReport>()));
    EXPECT_FALSE(link->HasReportOfType(quarn::TypeOf<Game::SpotReport>()));
    EXPECT_FALSE(link->FindOtherReport()) << "the station report is about an end station";

    // Clears just what concerns that station, so the crossing report survives. HasReportOfType
    // ignores stopped reports while HasReports still counts them, so the two can disagree after
    // clearing.
    link->ClearValidationAt(a);
    EXPECT_FALSE(link->HasReportOfType(quarn::TypeOf<Game::StationSlotReport>()));
    EXPECT_TRUE(link->HasReportOfType(quarn::TypeOf<Game::CrossingReport>()));
    link->ClearValidation();
    EXPECT_FALSE(link->HasReportOfType(quarn::TypeOf<Game::CrossingReport>()));
    EXPECT_TRUE(link->HasReports()) << "stopped reports stay until the validator's check";
    EXPECT_FALSE(net.world->GetValidator()->GetReports(link, false)->Count() == 0);
}

TEST_F(LinkTest, OneDraggedLinkAtATimeShowsItsProblems)
{
    Ref<Link> first = net.NewLine(a)->GetLink(0);
    Ref<Link> second = net.NewLine(b)->GetLink(0);
    first->ReportInvalid(New<Game::SpotReport>(1, 1));
    auto report = New<Game::SpotReport>(2, 2);
    second->ReportInvalid(report);
    EXPECT_TRUE(report->IsActive());
    EXPECT_FALSE(report->IsStarted()) << "filed, but not shown while the other dragged link shows one";
    first->ClearValidation();
    // The new report is not filed beside the waiting one: the earlier object takes over its point,
    // 3 instead of 2, and starts. That is why the checks below read the old report.
    second->ReportInvalid(New<Game::SpotReport>(3, 3));
    EXPECT_TRUE(report->IsStarted()) << "reported again once the other stopped";
    EXPECT_EQ(report->GetPoint().x, 3.0f);
    EXPECT_FALSE(net.world->GetValidator()->HasReports(PendingLink()));
}

}  // namespace
}  // namespace GameTests::link_tests
