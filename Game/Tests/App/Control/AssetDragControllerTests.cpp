// Dragging assets onto lines and stations in a game: the actions' rules,
// the drag's start and end with its sound events, the icon following a
// line's track, and drops that place (the tally counts down) or fail.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Game/App/Control/AssetAction.h"
#include "Game/App/Control/AssetDragController.h"
#include "Game/App/Control/GameController.h"
#include "Game/App/Hints/HintKinds.h"
#include "Game/App/Hints/UpgradeHints.h"
#include "Game/Audio/GameEvent.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Services/Gameplay/Locomotive.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Tracks/Track.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Game/Tests/Support/TempProfile.h"
#include "Game/Tests/Support/TrackTestSupport.h"
#include "Game/Tests/Support/WorldTestSupport.h"
#include "Game/Tests/UI/Tween/TweenTestSupport.h"

namespace GameTests::asset_drag_tests
{

using Game::AssetAction;
using Game::AssetDragController;
using Game::GameController;
using Game::Station;
using Game::TrackPosition;
using Game::Train;
using Game::TransitLine;
using Game::WorldController;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

// Plays asset drags against a real game on a world of three stations, without a stage or HUD. A
// test builds lines with Line, fills the kind tally with Stock, then drives the drag controller in
// the order of a real drag: StartDrag, the enter and exit calls, MoveTo, and a drop or cancel.
// Stock has to come before StartDrag for a new asset, because an empty tally refuses the drag. A
// listener set up before each test collects the drag's sound events, so a test can compare the
// whole sequence as well as the final state of line, tally and icon.
class AssetDragTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The layer query is a global function pointer. It is saved here and put back in TearDown,
        // so the replacement does not reach other tests.
        m_DrawLayers = Game::g_DrawLayerIndexQuery;
        Game::g_DrawLayerIndexQuery = [](std::int32_t name) { return NetworkScope::kLayerBase + name; };
        Ref<Game::MapDefinition> map = NetworkScope::TestMap();
        map->vehicleSpecs = track_test_support::OneSpecSet(4, 2.0f, 1.0f, 1.0f);
        // The fixed seed gives the world the same random sequence on each run.
        auto world = New<WorldController>(map, New<Game::SeededRandom>(5), 0, false);
        a = world->AddStation(1, 0, false, -1, true, Vector2(-200, 0));
        b = world->AddStation(2, 0, false, -1, true, Vector2(200, 0));
        c = world->AddStation(4, 0, false, -1, true, Vector2(0, 300));
        game = New<GameController>(0, nullptr, world, nullptr, false, nullptr);
        drag = game->GetAssetDragController();
        Game::EventPattern pattern;
        // The kinds are separate bits, joined into one filter; other sound events do not reach the
        // list. The tests compare them as numbers: 0x10000 start, 0x20000 end without a placement,
        // 0x40000 target entered, 0x80000 target left.
        pattern.Init(AssetDragController::kDragStarted | AssetDragController::kDragEnded |
                     AssetDragController::kTargetEntered | AssetDragController::kTargetLeft);
        // The callback captures this fixture, so the returned id has to be kept for removing it
        // again.
        m_Listener = Director()->AddEventListener(
            Game::GameEventCallback::FromCallable([this](Ref<Game::GameEvent> e) { events.push_back(e->kind); }),
            pattern);
    }

    void TearDown() override
    {
        // The director is a shared instance that outlives the fixture. Left in place, the callback
        // would write to a destroyed events list.
        Director()->RemoveEventListener(m_Listener);
        if (game->GetWorld())
            game->Leave();
        Game::g_DrawLayerIndexQuery = m_DrawLayers;
    }

    static Ref<Game::SoundDirector> Director() { return Game::SoundDirector::GetInstance(); }

    // A built line through the stations, without trains.
    Ref<TransitLine> Line(std::initializer_list<Ref<Station>> stops, std::int32_t slot = 0)
    {
        // Needs at least two stops, since stop[1] is read without a check. Lines that live in the
        // same world get different slots, so a test's second line passes 1.
        Ref<WorldController> world = game->GetWorld();
        const Ref<Station>* stop = stops.begin();
        auto line = New<TransitLine>(world, slot, stop[0], true);
        world->lines->Add(line);
        // The line begins with one open link, which is finished at the second stop. Each later
        // stop extends from the link before it: {a, c, b} finishes the first link at c, then runs
        // the loop once for b.
        Ref<Game::Link> link = NetworkScope::Finish(line->GetLink(0), stop[1]);
        for (std::size_t i = 2; i < stops.size(); ++i)
            link = NetworkScope::Finish(line->ExtendFrom(link, false, true), stop[i]);
        line->Commit(nullptr, nullptr);
        // Closes the edit, so that a line later found in edit was put there by the drag and not by
        // its construction.
        line->FinishEdit(false, nullptr, false, false);
        return line;
    }

    void Stock(std::int32_t kind, std::int32_t count)
    {
        // Adds one at a time; a count of 0 leaves the tally as it is, which the hint table relies
        // on.
        for (std::int32_t i = 0; i < count; ++i)
            game->GetKindTally()->Increment(kind, false);
    }

    // The point `fraction` of the way along the line's first link.
    static Vector2 Along(const Ref<TransitLine>& line, float fraction)
    {
        // Only the first link is measured, so on a line with more stops the later links are out of
        // reach of this helper.
        Ref<Game::Link> link = line->GetFirstLink();
        return TrackPosition::Advance(link->GetFirstTrack(), link->GetLength() * fraction).GetPoint();
    }

    // Off stage the drag's stage points are map points.
    void MoveTo(Vector2 point)
    {
        // Order matters: Update works out the track position, the icon's direction and the
        // highlighted train from the position set just before it.
        drag->SetDragPosition(point.x, point.y);
        drag->Update();
    }

    quarn::Handle<Station> a, b, c;
    quarn::Handle<GameController> game;
    quarn::Handle<AssetDragController> drag;
    std::vector<std::uint64_t> events;
    // The scopes are members, so they stand before SetUp runs and fall after TearDown. The world
    // is therefore left while they are still in force.
    TempProfile m_Profile;
    WorldScope m_Scope;
    tween::TweenScope m_Tweens{true};
    Game::DrawLayerIndexQuery m_DrawLayers = nullptr;
    std::int32_t m_Listener = -1;
};

TEST_F(AssetDragTest, TheActionsKindsMasksAndTargets)
{
    struct Row
    {
        std::int32_t kind;
        bool mapUpgrade;
        bool vehicle;
        std::int32_t mask;
    };
    // Mask 1 goes with stations and mask 2 with lines: kind 8 upgrades a station below, kinds 2
    // and 6 apply to a line. Mask 0 is held by kinds 1, 5, 7 and 9. Kind 0 has 15, the same mask
    // the controller reports when no drag is held.
    const Row rows[] = {{0, false, false, 15}, {1, true, false, 0},  {2, false, true, 2},  {3, false, true, 2},
                        {4, false, true, 2},   {5, false, false, 0}, {6, false, false, 2}, {7, true, false, 0},
                        {8, false, false, 1},  {9, true, false, 0}};
    for (const Row& row : rows)
    {
        EXPECT_EQ(AssetAction::IsMapUpgradeKind(row.kind), row.mapUpgrade) << "kind " << row.kind;
        EXPECT_EQ(AssetAction::IsVehicleKind(row.kind), row.vehicle) << "kind " << row.kind;
        EXPECT_EQ(AssetAction::GetTargetMask(row.kind), row.mask) << "kind " << row.kind;
    }

    Ref<TransitLine> line = Line({a, b});
    EXPECT_TRUE(New<AssetAction>(2)->CanApplyToLine(line));
    EXPECT_TRUE(New<AssetAction>(6)->CanApplyToLine(line));
    EXPECT_FALSE(New<AssetAction>(8)->CanApplyToLine(line));
    EXPECT_FALSE(New<AssetAction>(2)->CanApplyToLine(nullptr));
    EXPECT_TRUE(New<AssetAction>(8)->CanUpgrade(a));
    EXPECT_FALSE(New<AssetAction>(2)->CanUpgrade(a));
    // Neither a line nor a station has been set on this action, so applying it reports failure
    // instead of placing something.
    EXPECT_FALSE(New<AssetAction>(8)->Apply(TrackPosition(), false, nullptr)) << "no target";

    // The setters keep the value they already hold.
    auto action = New<AssetAction>(2, line);
    action->SetLine(line);
    EXPECT_EQ(action->GetLine(), line);
    action->SetLine(nullptr);
    EXPECT_FALSE(action->GetLine());
}

TEST_F(AssetDragTest, AFifthTrainIsRefusedUnlessTheVehiclesOwnTrainRunsThere)
{
    Ref<TransitLine> full = Line({a, b});
    Ref<TransitLine> other = Line({b, c}, 1);
    // Six in stock: four go to the full line and one to the other, which leaves 6 - 5 = 1 for the
    // drag at the end. Without that last one StartDrag would refuse before the line is even asked.
    Stock(2, 6);
    // Asserted, because with fewer than four trains the line would still have room and the
    // refusals below would prove nothing.
    for (std::int32_t i = 0; i < 4; ++i)
        ASSERT_TRUE(full->DeployVehicle(2, TrackPosition(), false, nullptr, false));
    ASSERT_TRUE(other->DeployVehicle(2, TrackPosition(), false, nullptr, false));
    Ref<Game::Carriage> ownVehicle = full->GetTrain(0)->GetLocomotive();
    Ref<Game::Carriage> foreign = other->GetTrain(0)->GetLocomotive();

    struct Row
    {
        const char* name;
        std::int32_t kind;
        Ref<Game::Carriage> vehicle;
        bool applies;
    };
    // Moving a vehicle whose train already runs on the line adds no fifth train, so it passes
    // where a foreign vehicle does not. A carriage joins an existing train and is not held back by
    // the limit.
    const Row rows[] = {
        {"a new locomotive", 2, nullptr, false},
        {"a vehicle of another line's train", 2, foreign, false},
        {"a vehicle of one of its own trains", 2, ownVehicle, true},
        {"a carriage", 6, nullptr, true},
    };
    for (const Row& row : rows)
    {
        // A row without a vehicle uses the constructor that takes the kind alone, as for a new
        // asset from the tally.
        auto action = row.vehicle ? New<AssetAction>(row.kind, row.vehicle) : New<AssetAction>(row.kind);
        EXPECT_EQ(action->CanApplyToLine(full), row.applies) << row.name;
    }

    // Dragged there, the refused line is remembered and the drop fails (the
    // hint that tells why has been seen: its bubble needs the running
    // application's fonts).
    Game::HintController::MarkSeen(Game::HintKinds::kItemDropped);
    ASSERT_TRUE(drag->StartDrag(2, 0, nullptr, 0.0f, 0.0f));
    drag->OnLineEnter(full);
    // The refused line is kept apart from the action's own line, which stays null. The drop
    // therefore has no target, although the controller still knows which line said no.
    EXPECT_EQ(drag->GetRejectedLine(), full);
    EXPECT_FALSE(drag->GetAction()->GetLine());
    // Puts the icon right on the line, so that the drop fails because of the refusal and not
    // because of where it happens.
    MoveTo(Along(full, 0.5f));
    EXPECT_FALSE(drag->Drop(0.0f, 0.0f));
    EXPECT_EQ(full->GetTrainCount(), 4);
    EXPECT_EQ(game->GetKindTally()->GetAvailable(2), 1) << "nothing taken";
    // No 0x40000 between start and end: a refused line does not count as an entered target.
    EXPECT_EQ(events, (std::vector<std::uint64_t>{0x10000, 0x20000}));
}

TEST_F(AssetDragTest, ALocomotiveDroppedOnALineIsPlacedAndTheTallyCountsDown)
{
    Ref<TransitLine> line = Line({a, b});
    // One for the placement and one for the second drag further down, which an empty tally would
    // refuse.
    Stock(2, 2);
    Ref<AssetAction> action = drag->StartDrag(2, 0, nullptr, 10.0f, 20.0f);
    ASSERT_TRUE(action);
    EXPECT_TRUE(drag->IsDragging());
    EXPECT_TRUE(game->IsTouchOffsetOn());
    // The touch offset of (25, 50) is added to the start point: (10 + 25, 20 + 50) = (35, 70).
    EXPECT_EQ(drag->GetDragPosition(), Vector2(35.0f, 70.0f)) << "drawn clear of the finger";
    // A locomotive's drag keeps input from the map, unlike the interchange's, which needs the
    // stations' hover.
    EXPECT_FALSE(drag->AllowsMapInput());
    EXPECT_EQ(drag->GetPickMask(), 2);
    EXPECT_EQ(drag->GetIcon()->get_ChildCount(), 1) << "the kind's icon";

    drag->OnLineEnter(line);
    EXPECT_EQ(action->GetLine(), line);
    MoveTo(Along(line, 0.7f));
    // Asserted first, since the line is then asked of that same track position.
    ASSERT_TRUE(drag->GetTrackPosition().GetTrack());
    EXPECT_EQ(drag->GetTrackPosition().GetLine(), line) << "the icon sits on the line's track";
    EXPECT_TRUE(drag->Drop(0.0f, 0.0f));

    EXPECT_EQ(line->GetTrainCount(), 1);
    EXPECT_EQ(game->GetKindTally()->GetAvailable(2), 1);
    EXPECT_FALSE(drag->IsDragging());
    EXPECT_FALSE(game->IsTouchOffsetOn());
    EXPECT_EQ(drag->GetIcon()->get_ChildCount(), 0);
    // With no drag held the pick mask is back to 15, no longer narrowed to lines by the kind.
    EXPECT_EQ(drag->GetPickMask(), 15);
    EXPECT_TRUE(drag->AllowsMapInput());
    EXPECT_EQ(events, (std::vector<std::uint64_t>{0x10000, 0x40000})) << "a placement ends without 0x20000";

    // Leaving the line before the drop: back to no target, and the drop
    // fails.
    events.clear();
    // The list was cleared, so the sequence checked at the end belongs to this drag alone.
    ASSERT_TRUE(drag->StartDrag(2, 0, nullptr, 0.0f, 0.0f));
    drag->OnLineEnter(line);
    drag->OnLineExit(line);
    // Being moved along the line does not make it the target again; only entering it does. The
    // drop therefore fails even with the icon over the track.
    MoveTo(Along(line, 0.5f));
    EXPECT_FALSE(drag->Drop(0.0f, 0.0f));
    EXPECT_EQ(line->GetTrainCount(), 1);
    EXPECT_EQ(events, (std::vector<std::uint64_t>{0x10000, 0x40000, 0x80000, 0x20000}));
}

// The line under a dragged asset shows its highlight (the line in edit,
// its stations marked): leaving it or a cancel ends it at once; after a
// drop the game's next frame ends it, and not while a drag is still held.
TEST_F(AssetDragTest, AHoveredLineIsHighlightedUntilLeftCancelledOrTheFrameAfterTheDrop)
{
    Ref<TransitLine> line = Line({a, b});
    Ref<TransitLine> full = Line({b, c}, 1);
    // Four fill the second line and two remain. Of the three rows only the dropped one can use one
    // up, so the last drag of the test still finds one in stock.
    Stock(2, 6);
    for (std::int32_t i = 0; i < 4; ++i)
        ASSERT_TRUE(full->DeployVehicle(2, TrackPosition(), false, nullptr, false));
    // The highlight is read from the edit flag, which Line has cleared for both lines.
    auto highlighted = [&](const Ref<TransitLine>& l) { return l->IsInEdit(); };

    enum class End
    {
        Leave,
        Cancel,
        Drop,
    };
    const struct
    {
        const char* name;
        End end;
        bool afterEnd;    // the highlight right after the end
        bool afterFrame;  // and after the game's next frame
    } rows[] = {
        {"left", End::Leave, false, false},
        {"cancelled", End::Cancel, false, false},
        {"dropped", End::Drop, true, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(drag->StartDrag(2, 0, nullptr, 0.0f, 0.0f));
        drag->OnLineEnter(line);
        EXPECT_TRUE(highlighted(line));
        EXPECT_TRUE(a->IsMarked() && b->IsMarked()) << "the line's stations";
        // Station c belongs to the other line alone, so a mark on it would mean that too much was
        // highlighted.
        EXPECT_FALSE(c->IsMarked());
        // A frame in the middle of the drag: the clean-up that ends a dropped line's highlight
        // must not run yet.
        game->Update(false, 0.0f);
        EXPECT_TRUE(highlighted(line)) << "kept while the drag is held";
        if (row.end == End::Leave)
            drag->OnLineExit(line);
        else if (row.end == End::Cancel)
            drag->CancelDrag();
        else
        {
            // Gives the drop a position on the track; entering the line sets the target but not
            // the place.
            MoveTo(Along(line, 0.5f));
            drag->Drop(0.0f, 0.0f);
        }
        // Read before a frame has run. The drop leaves the highlight standing, while leaving and
        // cancelling have already ended it.
        EXPECT_EQ(highlighted(line), row.afterEnd);
        game->Update(false, 0.0f);
        EXPECT_EQ(highlighted(line), row.afterFrame);
        // The marks on the stations have to go with the line's highlight. Left over, they would
        // also satisfy the next row's check without a new hover.
        EXPECT_FALSE(a->IsMarked() || b->IsMarked());
        // Ends the drag that the first row still holds, since leaving a line does not end it. In
        // the other two rows the drag is already over.
        drag->CancelDrag();
    }

    // A line that refuses the train is not highlighted.
    ASSERT_TRUE(drag->StartDrag(2, 0, nullptr, 0.0f, 0.0f));
    drag->OnLineEnter(full);
    EXPECT_FALSE(highlighted(full));
    // Of the two stations on the refused line, c is the one that the rows above did not mark, so
    // it shows whether this hover marked anything.
    EXPECT_FALSE(c->IsMarked());
    drag->CancelDrag();
}

TEST_F(AssetDragTest, StartingRefusesEmptyStocksKindsOneAndSevenAndAHeldLine)
{
    // Kinds 1 and 7 are in stock, so their refusal comes from the kind itself. Kind 2 is left out,
    // so its refusal comes from the empty tally.
    Stock(1, 1);
    Stock(7, 1);
    struct Row
    {
        std::int32_t kind;
        const char* name;
    };
    const Row rows[] = {{2, "an empty tally"}, {1, "kind 1 in stock"}, {7, "kind 7 in stock"}};
    for (const Row& row : rows)
    {
        EXPECT_FALSE(drag->StartDrag(row.kind, 0, nullptr, 0.0f, 0.0f)) << row.name;
        EXPECT_FALSE(drag->IsDragging()) << row.name;
        // A refusal leaves nothing half started: no drag, no touch offset and, as checked after
        // the loop, no sound event.
        EXPECT_FALSE(game->IsTouchOffsetOn()) << row.name;
    }
    EXPECT_TRUE(events.empty());
}

TEST_F(AssetDragTest, ANewDragWhileOneIsHeldEndsTheFirst)
{
    // Both kinds need stock, otherwise the second start would be refused.
    Stock(2, 1);
    Stock(6, 1);
    Ref<AssetAction> first = drag->StartDrag(2, 0, nullptr, 0.0f, 0.0f);
    Ref<AssetAction> second = drag->StartDrag(6, 0, nullptr, 0.0f, 0.0f);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(drag->GetAction(), second);
    // The first drag's end is sent before the second one's start, so listeners do not see two open
    // drags at once.
    EXPECT_EQ(events, (std::vector<std::uint64_t>{0x10000, 0x20000, 0x10000}));
    drag->CancelDrag();
    EXPECT_FALSE(drag->IsDragging());
    EXPECT_EQ(events.back(), 0x20000u);
    // Stock is not taken at the start of a drag, so ending it has nothing to give back: the one
    // locomotive is still counted.
    EXPECT_EQ(game->GetKindTally()->GetAvailable(2), 1) << "ending takes nothing";
}

TEST_F(AssetDragTest, AVehicleDroppedBackOnItsOwnPlaceFails)
{
    Ref<TransitLine> line = Line({a, b});
    // The deployment uses up this one, so the drag below starts with an empty tally. Lifting a
    // vehicle that is already on the map needs no stock.
    Stock(2, 1);
    ASSERT_TRUE(
        line->DeployVehicle(2, TrackPosition(line->GetFirstLink()->GetFirstTrack(), 5.0f), false, nullptr, false));
    Ref<Train> train = line->GetTrain(0);
    Ref<Game::Carriage> vehicle = train->GetLocomotive();
    // The train has to be on the link the icon is dropped on, otherwise the drop would be a real
    // move.
    ASSERT_EQ(train->GetDirectedLink().link, line->GetFirstLink());

    ASSERT_TRUE(drag->StartDrag(2, 0, vehicle, 0.0f, 0.0f));
    EXPECT_EQ(vehicle->GetState(), 2) << "lifted";
    drag->OnLineEnter(line);
    // Past 60 % of the link the icon points along the track, the way the
    // train runs.
    MoveTo(Along(line, 0.8f));
    // Same link and same direction is what makes this the vehicle's own place. The distance does
    // not count: the train was put 5 units into the first track, and the icon lies at 80 % of the
    // link.
    ASSERT_FALSE(drag->IsReversed());
    ASSERT_EQ(train->GetDirection(), 0);
    EXPECT_FALSE(drag->Drop(0.0f, 0.0f));
    // The failed drop must undo the lift, or the vehicle would stay in state 2 with no drag
    // holding it.
    EXPECT_EQ(vehicle->GetState(), 0) << "back in its normal state";
    EXPECT_EQ(line->GetTrainCount(), 1);
    EXPECT_EQ(events, (std::vector<std::uint64_t>{0x10000, 0x40000, 0x20000}));
}

TEST_F(AssetDragTest, AlongALinkTheLocomotiveFlipsOnceAtFortyOrSixtyPercent)
{
    Ref<TransitLine> line = Line({a, b});
    Stock(2, 1);
    struct Row
    {
        const char* name;
        float from;
        float to;
        bool startReversed;
        float flipAt;
    };
    // From the head end the icon arrives pointing back and turns ahead past
    // 60 %; from the tail it arrives pointing ahead and turns back below 40 %.
    const Row rows[] = {{"head to tail", 0.05f, 0.95f, true, 0.6f}, {"tail to head", 0.95f, 0.05f, false, 0.4f}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(drag->StartDrag(2, 0, nullptr, 0.0f, 0.0f));
        drag->OnLineEnter(line);
        MoveTo(Along(line, row.from));
        EXPECT_EQ(drag->IsReversed(), row.startReversed);
        std::vector<float> flips;
        bool shown = drag->IsReversed();
        // The way is 0.9 of the link, so 90 steps move 0.01 each. The tolerance of 0.02 below
        // allows for two steps.
        const std::int32_t steps = 90;
        for (std::int32_t i = 1; i <= steps; ++i)
        {
            // Starts at step 1, because the start point has been visited already; the last step
            // lands on the end point.
            const float f = row.from + (row.to - row.from) * static_cast<float>(i) / steps;
            MoveTo(Along(line, f));
            if (drag->IsReversed() != shown)
            {
                shown = drag->IsReversed();
                flips.push_back(f);
            }
        }
        // Asserted because the first entry is read next; an empty list would make that read
        // invalid.
        ASSERT_EQ(flips.size(), 1u) << "one flip";
        EXPECT_NEAR(flips[0], row.flipAt, 0.02f);
        drag->CancelDrag();
    }
}

TEST_F(AssetDragTest, AnInterchangeUpgradesTheStationItIsDroppedOn)
{
    Stock(8, 1);
    ASSERT_TRUE(drag->StartDrag(8, 0, nullptr, 0.0f, 0.0f));
    EXPECT_EQ(drag->GetPickMask(), 1);
    // Stations report their hover through the map's input, so this drag leaves it open.
    EXPECT_TRUE(drag->AllowsMapInput());
    // The station's hover goes to the drag while one is held.
    a->OnHoverEnter(game);
    EXPECT_EQ(drag->GetAction()->GetStation(), a);
    a->OnHoverExit(game);
    EXPECT_FALSE(drag->GetAction()->GetStation());
    b->OnHoverEnter(game);
    // Dropped without a move: the target is the station last hovered, not a point on a track.
    EXPECT_TRUE(drag->Drop(0.0f, 0.0f));
    EXPECT_TRUE(b->IsInterchange());
    EXPECT_FALSE(a->IsInterchange());
    EXPECT_EQ(game->GetKindTally()->GetAvailable(8), 0);
    // Start, enter a, leave a, enter b. The successful drop adds no 0x20000.
    EXPECT_EQ(events, (std::vector<std::uint64_t>{0x10000, 0x40000, 0x80000, 0x40000}));

    // An interchange is no target any more.
    Stock(8, 1);
    // The upgrade used up the stock, hence the new piece; the drag itself starts, and only the
    // station is refused.
    ASSERT_TRUE(drag->StartDrag(8, 0, nullptr, 0.0f, 0.0f));
    b->OnHoverEnter(game);
    EXPECT_FALSE(drag->GetAction()->GetStation());
    drag->CancelDrag();
}

TEST_F(AssetDragTest, ACarriageHighlightsTheNearestTrainAndJoinsIt)
{
    Ref<TransitLine> line = Line({a, b});
    Stock(2, 2);
    Stock(6, 1);
    ASSERT_TRUE(
        line->DeployVehicle(2, TrackPosition(line->GetFirstLink()->GetFirstTrack(), 5.0f), false, nullptr, false));
    Ref<Train> train = line->GetTrain(0);
    // Compared as a difference, so the check does not depend on how many vehicles a fresh train
    // counts.
    const std::int32_t before = train->GetVehicleCount();
    ASSERT_TRUE(drag->StartDrag(6, 0, nullptr, 0.0f, 0.0f));
    MoveTo(Along(line, 0.3f));
    // The icon is already near the train here. Without an entered line the update does not look
    // for one.
    EXPECT_FALSE(drag->GetHighlighted()) << "no line, no highlight";
    drag->OnLineEnter(line);
    MoveTo(Along(line, 0.3f));
    EXPECT_EQ(drag->GetHighlighted(), train);
    EXPECT_TRUE(train->IsHighlighted());
    drag->Release(Along(line, 0.3f));
    // The flag on the train is checked as well, since it would otherwise stay lit after the
    // controller has let go of it.
    EXPECT_FALSE(train->IsHighlighted());
    EXPECT_EQ(train->GetVehicleCount(), before + 1);
    EXPECT_EQ(game->GetKindTally()->GetAvailable(6), 0);
}

// ---- The upgrade drag hint ----

TEST_F(AssetDragTest, AnUpgradeHintNeedsALocomotiveBeyondTheLinesOrACarriage)
{
    // A locomotive qualifies when there are more of them than of kind 1: 2 against 1 does, 1
    // against 1 does not. For a carriage one in stock is enough, with no comparison.
    const struct
    {
        std::int32_t lines, locomotives, carriages;
        bool locomotiveHint, carriageHint;
    } rows[] = {
        {0, 0, 0, false, false},  // nothing held
        {1, 1, 0, false, false},  // as many lines as locomotives
        {0, 1, 0, true, false},  {1, 2, 0, true, false}, {0, 0, 1, false, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.lines) + " " + std::to_string(row.locomotives) + " " +
                     std::to_string(row.carriages));
        // The rows share one game, so without the reset their stocks would add up.
        game->GetKindTally()->Reset();
        Stock(1, row.lines);
        Stock(2, row.locomotives);
        Stock(6, row.carriages);
        EXPECT_EQ(Game::UpgradeHints::Qualifies(game, 2), row.locomotiveHint);
        EXPECT_EQ(Game::UpgradeHints::Qualifies(game, 6), row.carriageHint);
        // Kind 1 is among these and is in stock in some rows, so holding a kind does not by itself
        // qualify it.
        for (std::int32_t other : {0, 1, 3, 4, 5, 7, 8, 9})
            EXPECT_FALSE(Game::UpgradeHints::Qualifies(game, other)) << other;
    }
    // A game without its HUD has no button to start a hint from.
    EXPECT_FALSE(Game::UpgradeHints::TryCreate(nullptr, game));
}

TEST_F(AssetDragTest, AnUpgradeHintTargetsTheLongestLinesLinkNearestTheViewsLeftEdge)
{
    Vector2 target;
    EXPECT_FALSE(Game::UpgradeHints::FindTarget(game->GetWorld(), 2, Vector2(0, 0), target)) << "no line";
    Ref<TransitLine> shortLine = Line({a, b}, 0);
    // Runs over c with two links of about 361 units each, 721 in all, against 400 for the short
    // line.
    Ref<TransitLine> longLine = Line({a, c, b}, 1);
    // The two links' midpoints, (-100, 150) and (100, 150), are equally
    // near (0, 150): the one met first from the head wins.
    ASSERT_TRUE(Game::UpgradeHints::FindTarget(game->GetWorld(), 2, Vector2(0, 150), target));
    Ref<Game::Link> head = longLine->GetHeadLink();
    const Vector2 half = TrackPosition::Advance(head->GetFirstTrack(), head->GetLength() * 0.5f).GetPoint();
    EXPECT_NEAR(target.x, half.x, 0.01f);
    EXPECT_NEAR(target.y, half.y, 0.01f);
    // Nearer the other link's midpoint: that link.
    ASSERT_TRUE(Game::UpgradeHints::FindTarget(game->GetWorld(), 6, Vector2(150, 150), target));
    Ref<Game::Link> next = head->NextLink();
    ASSERT_TRUE(next);
    const Vector2 nextHalf = TrackPosition::Advance(next->GetFirstTrack(), next->GetLength() * 0.5f).GetPoint();
    EXPECT_NEAR(target.x, nextHalf.x, 0.01f);
    EXPECT_NEAR(target.y, nextHalf.y, 0.01f);
    // No line takes an interchange (it goes to stations): no target.
    EXPECT_FALSE(Game::UpgradeHints::FindTarget(game->GetWorld(), 8, Vector2(0, 150), target));
    // With the long line full of trains only the short one is left.
    Stock(2, 4);
    // The fifth-train rule now rules the long line out, although it is still the longest.
    for (std::int32_t i = 0; i < 4; ++i)
        ASSERT_TRUE(longLine->DeployVehicle(2, TrackPosition(), false, nullptr, false));
    ASSERT_TRUE(Game::UpgradeHints::FindTarget(game->GetWorld(), 2, Vector2(0, 150), target));
    // The height alone tells the lines apart: the short line's midpoint lies at y = 0, the long
    // line's at 150.
    EXPECT_NEAR(target.y, Along(shortLine, 0.5f).y, 0.01f);
}

}  // namespace GameTests::asset_drag_tests
