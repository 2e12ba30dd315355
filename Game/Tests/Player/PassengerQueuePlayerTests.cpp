// Passenger queues in the running player: seats chosen by slot and by id,
// over-full seat queues, both layouts as tables of positions, the queries,
// removal by passenger and by symbol, capacity, highlight and the calls on
// every passenger, the per-frame update, and the indicator batch the
// passengers are drawn with as the queue joins and leaves the stage.

#include <string>
#include <vector>

#include "Game/Simulation/Map/ShapeSpacing.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/PassengerPlayer.h"

namespace GameTests::passenger_player::queue_tests
{
namespace
{

// The slots' passenger ids, 0 for an empty seat.
std::vector<int> Seats(const Ref<PeepQueue>& queue)
{
    // The slot list is read directly because GetAt counts passengers only and would hide the empty
    // seats. In a free queue the list has no gaps, so the result is simply the ids in order.
    std::vector<int> ids;
    for (const Ref<Peep>& passenger : *queue->slots)
        ids.push_back(passenger ? passenger->GetId() : 0);
    return ids;
}

// ---- Seats ------------------------------------------------------------------------------------

TEST_F(PassengersInPlayer, ASeatIsChosenBySlotOrByTheIdAmongTheEmptySeats)
{
    struct Case
    {
        const char* name;
        std::vector<int> taken;  // seats already holding a passenger
        // A slot of -1 leaves the choice to the id; any other value asks for that seat.
        std::int32_t id, slot;
        std::int32_t seat;
    };
    // With seats 0 and 2 taken, the empty seats are 1, 3, 4 and 5, and the id picks an index into
    // that list, not a seat number: 9 mod 4 is 1, hence seat 3. Id -3 also gives seat 3, the index
    // being -3 + 4 = 1, whereas the plain C++ remainder would be -3. A requested slot that is
    // taken or out of range falls back to the first empty seat and ignores the id.
    const Case cases[] = {
        {"id 9 among seats 1, 3, 4, 5: 9 mod 4 = 1", {0, 2}, 9, -1, 3},
        {"id 8: 8 mod 4 = 0", {0, 2}, 8, -1, 1},
        {"id 11: the last empty seat", {0, 2}, 11, -1, 5},
        {"an empty queue: id mod 6", {}, 15, -1, 3},
        {"a negative id counts from the front", {0, 2}, -3, -1, 3},
        {"a given empty seat", {0, 2}, 9, 4, 4},
        {"a given seat that is taken: the first empty one", {0, 2}, 9, 2, 1},
        {"a seat past the grid: the first empty one", {0, 2}, 9, 6, 1},
        {"the only empty seat", {0, 1, 2, 3, 4}, 9, -1, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<PeepQueue> queue = SeatQueue(6);
        // The seats are filled by explicit slot, so the ids from 100 up have no say in where these
        // passengers sit.
        for (int seat : c.taken)
            queue->Add(Make(1, 100 + seat), seat);
        Ref<Peep> passenger = Make(2, c.id);
        queue->Add(passenger, c.slot);
        EXPECT_EQ(queue->GetSlot(passenger), c.seat);
        // Joining fills an empty entry and does not insert one, so the list still has its six
        // entries.
        EXPECT_EQ(queue->slots->Count(), 6);
        // Add sets two links, the passenger's queue and its parent in the scene, and both have to
        // name this queue.
        EXPECT_EQ(passenger->GetQueue(), queue);
        EXPECT_EQ(passenger->get_Container(), queue);
    }
}

TEST_F(PassengersInPlayer, AFullSeatQueueAppendsAndShrinksBackToItsSeats)
{
    Ref<PeepQueue> queue = SeatQueue(6);
    // Explicit slots put id n in seat n - 1. With -1 the ids would scatter the passengers and the
    // lists below would not read in order.
    for (int id = 1; id <= 6; ++id)
        queue->Add(Make(1, id), id - 1);
    EXPECT_EQ(queue->GetFree(), 0);
    Ref<Peep> extra = Make(1, 7);
    queue->Add(extra, -1);
    EXPECT_EQ(Seats(queue), (std::vector<int>{1, 2, 3, 4, 5, 6, 7})) << "appended past the seats";

    queue->Remove(extra);
    EXPECT_EQ(Seats(queue), (std::vector<int>{1, 2, 3, 4, 5, 6})) << "back to six";

    // An empty seat inside an over-full queue stays; only the empty tail goes.
    queue->Add(Make(1, 8), -1);
    queue->Add(Make(1, 9), -1);
    // This empties the seat of id 3, at index 2, while ids 8 and 9 still stand past the six seats.
    queue->Remove(queue->GetAt(2));
    EXPECT_EQ(Seats(queue), (std::vector<int>{1, 2, 0, 4, 5, 6, 8, 9}));
    // GetAt skips the hole, so the passengers count as 1, 2, 4, 5, 6, 8, 9: index 6 is id 9 and
    // index 5 is id 8. Taking the last one first keeps index 5 pointing at id 8.
    queue->Remove(queue->GetAt(6));
    queue->Remove(queue->GetAt(5));
    EXPECT_EQ(Seats(queue), (std::vector<int>{1, 2, 0, 4, 5, 6}));

    // More seats are appended; fewer remove nothing.
    queue->SetCapacity(8);
    EXPECT_EQ(Seats(queue), (std::vector<int>{1, 2, 0, 4, 5, 6, 0, 0}));
    // Eight seats less the five passengers 1, 2, 4, 5 and 6.
    EXPECT_EQ(queue->GetFree(), 3);
    queue->SetCapacity(4);
    EXPECT_EQ(queue->slots->Count(), 8);
    // Three entries are still empty, but five passengers against a capacity of 4 leave nothing
    // free. The count stops at 0 and does not become -1, which stands for a queue without a
    // capacity.
    EXPECT_EQ(queue->GetFree(), 0);
}

TEST_F(PassengersInPlayer, SeatModeNeedsSeatsAndTheFreeCountIsMinusOneWithout)
{
    struct Case
    {
        const char* name;
        std::int32_t capacity;
        bool seats;
        bool seatMode;
        // The entries are counted before anyone joins; the free count is taken after two
        // passengers have joined, so a capacity of 3 gives 1 and a capacity of 0 stays at 0.
        std::int32_t entries, freeAfterTwo;
    };
    // Seat mode takes both the flag and a capacity above zero. Otherwise the queue starts with no
    // entries, even when it has a nominal capacity, and the capacity only feeds the free count.
    const Case cases[] = {
        {"a seat queue of 4", 4, true, true, 4, 2},
        {"seats asked for without a capacity", -1, true, false, 0, -1},
        {"seats asked for with none", 0, true, false, 0, 0},
        {"a free queue with a nominal capacity", 3, false, false, 0, 1},
        {"a free queue without one", -1, false, false, 0, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto queue = New<PeepQueue>(c.capacity, 2, c.seats, 0, 10.0f, 10.0f);
        EXPECT_EQ(queue->IsSeatQueue(), c.seatMode);
        EXPECT_EQ(queue->slots->Count(), c.entries);
        EXPECT_EQ(queue->GetCapacity(), c.capacity);
        queue->Add(Make(1, 1), -1);
        queue->Add(Make(1, 2), -1);
        EXPECT_EQ(queue->GetFree(), c.freeAfterTwo);
    }
}

// ---- Layouts ----------------------------------------------------------------------------------

struct Spot
{
    float x, y;
};

// Compares the passengers in queue order with the expected spots. GetAt passes over empty seats,
// so a grid's table lists only the occupied ones.
void ExpectPositions(const Ref<PeepQueue>& queue, const std::vector<Spot>& spots)
{
    // A wrong count ends this helper before GetAt can return null for a missing passenger; the
    // calling test itself carries on.
    ASSERT_EQ(queue->GetCount(), static_cast<std::int32_t>(spots.size()));
    for (std::size_t i = 0; i < spots.size(); ++i)
    {
        SCOPED_TRACE("passenger " + std::to_string(i));
        Ref<Peep> passenger = queue->GetAt(static_cast<std::int32_t>(i));
        EXPECT_NEAR(passenger->GetBasePosition().x, spots[i].x, 1e-4f);
        EXPECT_NEAR(passenger->GetBasePosition().y, spots[i].y, 1e-4f);
        EXPECT_EQ(passenger->get_X(), passenger->GetBasePosition().x) << "the figure stands there";
        EXPECT_EQ(passenger->get_Y(), passenger->GetBasePosition().y);
    }
}

TEST_F(PassengersInPlayer, AFreeQueueSnakesSixFiguresInTheFirstRowAndFiveInTheOthers)
{
    Ref<PeepQueue> queue = FreeQueue();
    // Symbol 4 beside symbol 4 has no pair offset, so the steps in the table are the plain 25
    // units. Seventeen passengers fill rows of 6, 5 and 5 and begin a fourth.
    for (int id = 1; id <= 17; ++id)
        queue->Add(Make(4, id), -1);
    // Rows 25 apart; the last figure of each row turns the corner half a
    // row lower, and the next row starts one step back towards the start.
    // clang-format off
    ExpectPositions(queue, {
        {0, 0},     {25, 0},   {50, 0},   {75, 0},   {100, 0},   {125, -12.5f},  // row 1
        {100, -25}, {75, -25}, {50, -25}, {25, -25}, {0, -37.5f},                // row 2
        {25, -50},  {50, -50}, {75, -50}, {100, -50}, {125, -62.5f},             // row 3
        {100, -75},                                                              // row 4
    });
    // clang-format on

    // The row whose number is straightRow turns without going down.
    queue->SetStraightRow(2);
    queue->Layout();
    // Rows count from 1, and indices 5, 10 and 15 end rows 1, 2 and 3. Only row 2 changes, its
    // last figure standing at -25 instead of -37.5; row 3 still turns at -62.5, so the rows below
    // do not move up.
    EXPECT_EQ(queue->GetAt(5)->GetBasePosition().y, -12.5f);
    EXPECT_EQ(queue->GetAt(10)->GetBasePosition().y, -25.0f);
    EXPECT_EQ(queue->GetAt(15)->GetBasePosition().y, -62.5f);
}

TEST_F(PassengersInPlayer, NeighbourShapesMoveCloserByTheirPairOffsetInTheRowsDirection)
{
    Ref<PeepQueue> queue = FreeQueue();
    // Eight passengers reach past the first corner, so the offsets are tried in a rightward and a
    // leftward row.
    const int symbols[] = {1, 2, 8, 4, 4, 2, 1, 16};
    for (int i = 0; i < 8; ++i)
        queue->Add(Make(symbols[i], i + 1), -1);
    // The offsets, x 15: (1, 2) -1.5, (2, 8) -1.5, (8, 4) -0.75, (4, 4) 0,
    // (4, 2) 0, (2, 1) -1.5, (1, 16) 0; the second row runs leftwards.
    const float x1 = 25 - 1.5f, x2 = x1 + 25 - 1.5f, x3 = x2 + 25 - 0.75f, x4 = x3 + 25, x5 = x4 + 25;
    // The offset changes sign with the direction: in a leftward row -1.5 becomes +1.5, which still
    // brings the pair closer. In numbers, x5 is 121.25, x6 is 97.75 and the last figure stands at
    // 72.75.
    const float x6 = x5 - 25 + 1.5f;  // after the corner, one step back, then leftwards
    ExpectPositions(queue, {{0, 0}, {x1, 0}, {x2, 0}, {x3, 0}, {x4, 0}, {x5, -12.5f}, {x6, -25}, {x6 - 25, -25}});
}

TEST_F(PassengersInPlayer, TheFreeLayoutScalesWithTheUpdateAndAgainstTheQueuesOwnScale)
{
    Ref<PeepQueue> queue = FreeQueue();
    for (int id = 1; id <= 7; ++id)
        queue->Add(Make(4, id), -1);
    queue->Update(step, 2.0f);
    EXPECT_EQ(queue->scale, 2.0f);
    // The spacing of 25 times the update's scale of 2.
    EXPECT_EQ(queue->GetAt(1)->GetBasePosition().x, 50.0f) << "twice as far";
    EXPECT_EQ(queue->GetAt(6)->GetBasePosition().y, -50.0f);
    EXPECT_EQ(queue->GetAt(3)->GetSymbolNode()->get_Scale(), 2.0f) << "the figures too";

    queue->set_Scale(0.5f);
    queue->Layout();
    // Positions are divided by the queue's own scale, so the distance on screen holds: 25 x 2 /
    // 0.5 = 100.
    EXPECT_EQ(queue->GetAt(1)->GetBasePosition().x, 100.0f) << "the queue's own scale is undone";

    queue->SetSpacing(10.0f, 30.0f);
    // No Layout call comes between, so SetSpacing has to lay the queue out itself. Both scales
    // still apply: 10 x 2 / 0.5 = 40 across, and 30 x 4 = 120 down.
    EXPECT_EQ(queue->GetAt(1)->GetBasePosition().x, 40.0f);
    EXPECT_EQ(queue->GetAt(6)->GetBasePosition().y, -120.0f);
}

TEST_F(PassengersInPlayer, SeatsAreLaidOutAsAGridWhereEmptySeatsKeepTheirPlaces)
{
    Ref<PeepQueue> queue = SeatQueue(6);
    // The grid has two columns filled row by row: seat 3 is the second column of the second row,
    // at (13, -20), and seat 4 the first column of the third, at (0, -40).
    queue->Add(Make(1, 1), 0);
    queue->Add(Make(1, 2), 3);
    queue->Add(Make(1, 3), 4);
    ExpectPositions(queue, {{0, 0}, {13, -20}, {0, -40}});

    queue->set_Scale(0.75f);
    queue->Update(step, 3.0f);
    // Only the queue's own scale is divided out, giving about 17.33; with the update's 3 applied
    // as well it would be 52.
    EXPECT_NEAR(queue->GetAt(1)->GetBasePosition().x, 13.0f / 0.75f, 1e-4f) << "the update's scale is not applied";
    EXPECT_NEAR(queue->GetAt(2)->GetBasePosition().y, -40.0f / 0.75f, 1e-4f);
}

// ---- Queries and removal ----------------------------------------------------------------------

TEST_F(PassengersInPlayer, QueriesSkipEmptySeats)
{
    Ref<PeepQueue> queue = SeatQueue(6);
    Ref<Peep> a = Make(1, 1), b = Make(8, 2), c = Make(1, 3);
    queue->Add(a, 1);
    queue->Add(b, 3);
    queue->Add(c, 4);
    Ref<Peep> outside = Make(1, 4);

    EXPECT_EQ(queue->GetCount(), 3);
    EXPECT_EQ(queue->GetFree(), 3);
    EXPECT_EQ(queue->GetAt(0), a);
    EXPECT_EQ(queue->GetAt(2), c);
    EXPECT_FALSE(queue->GetAt(3));
    EXPECT_FALSE(queue->GetAt(-1));
    // Rank counts passengers and slot counts seats, so b is 1 by rank and 3 by slot.
    EXPECT_EQ(queue->GetRank(b), 1);
    EXPECT_EQ(queue->GetSlot(b), 3);
    EXPECT_EQ(queue->GetRank(outside), -1);
    EXPECT_EQ(queue->GetSlot(outside), -1);
    EXPECT_TRUE(queue->Contains(c));
    EXPECT_FALSE(queue->Contains(outside));
    EXPECT_EQ(queue->CountSymbol(1), 2);
    EXPECT_EQ(queue->CountSymbol(4), 0);
    EXPECT_TRUE(queue->HasSymbol(8));
    EXPECT_FALSE(queue->HasSymbol(2));
    // Symbols are single bits, and the queue's set is their union: 1 and 8 give 9, with the second
    // passenger of symbol 1 adding nothing.
    EXPECT_EQ(queue->GetSymbols(), 1 | 8);
    Ref<PeepQueue::PeepList> list = queue->ToList();
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ((*list)[1], b);
    list->Clear();
    EXPECT_EQ(queue->GetCount(), 3) << "a list of its own";
    // The draw is random and half of the six seats are empty, so a single draw would prove little.
    for (int draw = 0; draw < 20; ++draw)
        EXPECT_TRUE(queue->Contains(queue->GetRandom()));
    EXPECT_FALSE(FreeQueue()->GetRandom()) << "null when empty";
    EXPECT_EQ(FreeQueue()->GetSymbols(), 0);
}

TEST_F(PassengersInPlayer, RemovingAPassengerTakesItsFigureOffAndResetsIt)
{
    Ref<PeepQueue> queue = FreeQueue();
    Ref<Peep> a = Make(1, 1), b = Make(2, 2), c = Make(4, 3);
    queue->Add(a, -1);
    queue->Add(b, -1);
    queue->Add(c, -1);
    // The highlight and the animation are switched on first, so that the checks below can see
    // Remove reset them.
    b->SetHighlighted(true);
    b->StartAppear();
    queue->Remove(b);
    EXPECT_FALSE(b->GetQueue());
    EXPECT_FALSE(b->get_Container());
    EXPECT_FALSE(b->IsHighlighted());
    EXPECT_FALSE(b->IsAppearing());
    EXPECT_EQ(b->GetSymbolNode()->get_Scale(), 1.0f);
    EXPECT_EQ(queue->GetAt(1), c);
    EXPECT_EQ(c->GetBasePosition().x, 25.0f) << "laid out again";

    // A passenger of another queue is left alone.
    Ref<PeepQueue> other = FreeQueue();
    other->Add(b, -1);
    // Here b stands in the other queue, and both of its links must go on naming that one.
    queue->Remove(b);
    EXPECT_EQ(b->GetQueue(), other);
    EXPECT_EQ(b->get_Container(), other);
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { queue->Remove(nullptr); }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { queue->Add(nullptr, -1); }));
}

TEST_F(PassengersInPlayer, RemovingASymbolEmptiesItsSeatsOrEntriesWithoutANewLayout)
{
    Ref<PeepQueue> seats = SeatQueue(4);
    seats->Add(Make(2, 1), 0);
    seats->Add(Make(4, 2), 1);
    seats->Add(Make(2, 3), 2);
    // The reference is taken beforehand, since the queue can no longer hand out this passenger
    // once the symbol is removed.
    Ref<Peep> removed = seats->GetAt(0);
    seats->RemoveSymbol(2);
    EXPECT_EQ(Seats(seats), (std::vector<int>{0, 2, 0, 0}));
    EXPECT_FALSE(removed->get_Container());
    EXPECT_FALSE(removed->GetQueue()) << "no link to a queue it left";

    Ref<PeepQueue> queue = FreeQueue();
    for (int id = 1; id <= 4; ++id)
        queue->Add(Make(id % 2 == 0 ? 2 : 4, id), -1);
    queue->RemoveSymbol(2);
    EXPECT_EQ(Seats(queue), (std::vector<int>{1, 3}));
    // Id 3 was third in line at 50 and is now second. A new layout would have moved it to 25.
    EXPECT_EQ(queue->GetAt(1)->GetBasePosition().x, 50.0f) << "where it stood";
    EXPECT_EQ(queue->get_ChildCount(), 2);
}

TEST_F(PassengersInPlayer, HighlightTimeAndStationsReachEveryPassenger)
{
    Ref<PeepQueue> queue = SeatQueue(4);
    Ref<Peep> a = Make(1, 1), b = Make(2, 2);
    queue->Add(a, 0);
    queue->Add(b, 2);
    queue->SetHighlighted(true);
    EXPECT_TRUE(queue->IsHighlighted());
    EXPECT_TRUE(a->IsHighlighted() && b->IsHighlighted());
    Ref<Peep> late = Make(4, 3);
    queue->Add(late, -1);
    EXPECT_TRUE(late->IsHighlighted()) << "a highlighted queue highlights who joins";
    queue->SetHighlighted(false);
    EXPECT_FALSE(a->IsHighlighted() || late->IsHighlighted());

    queue->AddTime(1.5f);
    queue->AddTime(0.5f);
    EXPECT_FLOAT_EQ(b->GetTravelTime(), 2.0f);
    auto station = VisitedStation();
    queue->RecordStation(station);
    // The same station recorded twice counts as one visit.
    queue->RecordStation(station);
    EXPECT_EQ(a->GetVisitedCount(), 1);
    EXPECT_TRUE(late->HasVisited(station));
}

TEST_F(PassengersInPlayer, TheUpdateRunsEveryPassengerAndLaysOutAgainWhenTheScaleChanges)
{
    Ref<PeepQueue> queue = FreeQueue();
    Ref<Peep> a = Make(4, 1), b = Make(4, 2);
    queue->Add(a, -1);
    queue->Add(b, -1);
    a->StartAppear();
    step->SetGameDelta(0.4f);
    queue->Update(step, 1.0f);
    EXPECT_FALSE(a->IsAppearing()) << "its animation ran";
    EXPECT_EQ(b->GetBasePosition().x, 25.0f);
    queue->Update(step, 1.5f);
    // The second update brings a different scale, which triggers the layout: 25 x 1.5 = 37.5.
    EXPECT_EQ(b->GetBasePosition().x, 37.5f);
    EXPECT_EQ(b->GetSymbolNode()->get_Scale(), 1.5f);
}

// ---- The indicator ----------------------------------------------------------------------------

TEST_F(PassengersInPlayer, TheIndicatorIsTheBatchThePassengersAreDrawnWith)
{
    Ref<Game::Stage> stage = Layers()->GetMainStack();
    const std::int32_t layer = Layers()->GetLayer12Index();
    Ref<PeepQueue> queue = FreeQueue();
    queue->SetIndicatorLayer(layer);
    Ref<Peep> early = Make(1, 1);
    queue->Add(early, -1);
    EXPECT_FALSE(queue->GetIndicator()) << "made on demand";
    EXPECT_FALSE(early->GetSymbolNode()->get_Batch());
    stage->AddChild(queue);
    queue->ShowIndicator();

    // Holding the batch here lets the test look at the same object after the queue has left the
    // stage and after Clear has dropped it.
    Ref<Game::InstancedBatch> batch = queue->GetIndicator();
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->buffer->count, 19) << "a queue without a capacity";
    EXPECT_EQ(batch->buffer->halfSize, 11.5f);
    EXPECT_EQ(batch->get_GroupNumber(), layer);
    EXPECT_EQ(early->GetSymbolNode()->get_Batch(), batch) << "handed to who was queued";
    Ref<Peep> late = Make(2, 2);
    queue->Add(late, -1);
    EXPECT_EQ(late->GetSymbolNode()->get_Batch(), batch);
    // The figures get their slots in the batch when a frame runs, so the slots and the used count
    // are checked only after one.
    RunFrames(1);
    EXPECT_TRUE(early->GetSymbolNode()->get_Slot());
    EXPECT_TRUE(late->GetSymbolNode()->get_Slot());
    EXPECT_EQ(batch->buffer->used, 2);
    queue->ShowIndicator();
    EXPECT_EQ(queue->GetIndicator(), batch) << "made once";

    // The layer moves the batch.
    const std::int32_t other = Layers()->GetLayer13Index();
    queue->SetIndicatorLayer(other);
    EXPECT_EQ(batch->get_GroupNumber(), other);
    EXPECT_GE(stage->GetRenderer()->GetGroup(other)->externals->IndexOf(batch), 0);

    // Leaving the stage gives the copies back and destroys the engine
    // objects; joining again sets the batch up anew.
    queue->RemoveFromContainer();
    // The passengers stay in the queue; only their slots and the batch's buffer go, and the same
    // batch object gets a new buffer on return.
    EXPECT_FALSE(early->GetSymbolNode()->get_Slot());
    EXPECT_FALSE(batch->buffer);
    stage->AddChild(queue);
    RunFrames(1);
    EXPECT_EQ(batch->buffer->used, 2);

    // Clear detaches every figure and destroys the indicator.
    queue->Clear();
    EXPECT_FALSE(queue->GetIndicator());
    EXPECT_FALSE(early->get_Container());
    EXPECT_EQ(early->get_ChildCount(), 0);
    EXPECT_FALSE(batch->buffer);
}

TEST_F(PassengersInPlayer, ASeatGridsIndicatorHasACopyPerSeatAndFollowsTheQueue)
{
    Ref<Game::Stage> stage = Layers()->GetMainStack();
    Ref<PeepQueue> queue = SeatQueue(6);
    queue->SetIndicatorLayer(Layers()->GetLayer12Index());
    // Here the indicator is asked for before the queue is on a stage: the batch exists at once,
    // but its buffer has to wait.
    queue->ShowIndicator();
    EXPECT_FALSE(queue->GetIndicator()->buffer) << "set up when it joins a stage";
    queue->SetPosition(40.0f, -30.0f);
    queue->Add(Make(1, 1), 0);
    stage->AddChild(queue);
    // One copy per seat, although a single passenger is queued.
    EXPECT_EQ(queue->GetIndicator()->buffer->count, 6);
    EXPECT_EQ(queue->GetIndicator()->get_SortKey(), 4) << "ordered by the colour index";
    RunFrames(1);
    Ref<OmbraEngine::Transform> transform = queue->GetIndicator()->gameObject->get_transform();
    EXPECT_NEAR(transform->get_localPosition().x, queue->get_ConcatenatedMatrix()->tx, 1e-4f);
    queue->SetPosition(80.0f, -30.0f);
    // The transform takes the queue's new position when a frame runs, not in SetPosition.
    RunFrames(1);
    EXPECT_NEAR(transform->get_localPosition().x, queue->get_ConcatenatedMatrix()->tx, 1e-4f) << "it followed";
    queue->RemoveFromContainer();
}

}  // namespace
}  // namespace GameTests::passenger_player::queue_tests
