// A station's saved-game record in the running player (its shapes and
// overflow ring draw there): the first shape rather than the current one,
// the waiting passengers in queue order with no seat, and the overflow
// timer's time left; and the station a resumed game rebuilds from it.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "Game/Network/World/SoundHooks.h"
#include "Game/Simulation/Map/StationDefinition.h"

#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Simulation/Stations/OverflowTimer.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Stations/StationRecord.h"
#include "Game/Tests/Support/PassengerPlayer.h"

namespace GameTests::passenger_player::station_record_tests
{
namespace
{

using Game::Station;
using Game::StationRecord;

// Records the station events that a restore might post by swapping the global sound hooks for the
// length of each test.
class StationRecordInPlayer : public PassengersInPlayer
{
protected:
    // The station events posted while a test runs, as their kinds.
    static inline std::vector<std::uint64_t> s_Events;

    void SetUp() override
    {
        PassengersInPlayer::SetUp();
        // The whole set is saved, not just the one hook replaced below, so TearDown can put
        // everything back with a single assignment.
        m_Sound = Game::g_SoundHooks;
        s_Events.clear();
        // Captures nothing and writes to the static list, keeping the event's kind and ignoring
        // its other arguments.
        Game::g_SoundHooks.PostStationEvent = [](std::uint64_t kind, Ref<Station>, std::int32_t, double) {
            s_Events.push_back(kind);
        };
    }
    // The hooks are global: left in place, this one would go on collecting events from whichever
    // test runs next in the process.
    void TearDown() override
    {
        Game::g_SoundHooks = m_Sound;
        PassengersInPlayer::TearDown();
    }

    // A world on a map of the fixture's theme (capacity 6, interchanges 9)
    // that places a station of its own at (30, 40) without its shape.
    static Ref<Game::WorldController> World()
    {
        auto map = New<Game::MapDefinition>();
        theme->firstStyle = New<Game::ColourStyle>(New<Game::ColorPair>(kPassengerInk, kPassengerInkDark),
                                                   New<Game::ColorPair>(kBackdrop, kBackdrop), 0.0f);
        map->SetTheme(theme);
        map->stationCapacity = 6;
        map->interchangeCapacity = 9;
        map->elementSize = 1.0f;
        auto hidden = New<Game::StationDefinition>();
        // The same place as the records use in the restore tests. It is by this position that a
        // restored station finds its definition, and with it the hidden shape.
        hidden->SetPosition(30.0f, 40.0f);
        hidden->SetHideShape(true);
        map->presetStations->Add(hidden);
        return New<Game::WorldController>(map, New<Game::SeededRandom>(2), 0, false);
    }

    // A minimal record: plain station, no passengers, no countdown. The pending time of -1 goes
    // with no shape change being due; a test sets further fields on the result.
    static Ref<StationRecord> Record(std::int32_t id, std::int32_t shape, OmbraEngine::Vector2 at)
    {
        auto record = New<StationRecord>();
        record->SetId(id);
        record->SetShape(shape);
        record->SetPosition(at);
        record->SetPendingShapeTime(-1.0f);
        return record;
    }

private:
    Game::SoundHooks m_Sound{};
};

// Restores one record per row into the same world and compares the station with the row. The rows
// differ in interchange state, queue and pending shape, while id 7, first shape 1 and the position
// stay the same.
TEST_F(StationRecordInPlayer, ARestoredStationTakesBackWhatItsRecordKeeps)
{
    Ref<Game::WorldController> world = World();
    // Divides the two rows with a pending shape: a change due at 25 has already happened by 30,
    // one due at 35 has not.
    world->GetClock()->SetTime(30.0f);
    struct Row
    {
        const char* name;
        bool interchange;
        std::int32_t pendingShape;
        float pendingTime;
        std::vector<std::pair<std::int32_t, std::int32_t>> waiting;  // symbol, id
        std::int32_t shape;
        std::vector<std::int32_t> queue;  // ids in queue order
        float size;
        std::int32_t capacity;
    };
    // In the fourth row passengers 11 and 13 want symbol 1, the station's own, so only 12 stays.
    // In the fifth the shape is already 4, so 11 goes. In the sixth the shape is still 1, and both
    // passengers stay although 11 wants the shape to come.
    const std::vector<Row> rows = {
        {"a plain station", false, 0, -1.0f, {}, 1, {}, 1.0f, 6},
        {"an interchange, at once at its size", true, 0, -1.0f, {}, 1, {}, 1.5f, 9},
        {"a queue in its order", false, 0, -1.0f, {{2, 11}, {4, 12}, {2, 13}}, 1, {11, 12, 13}, 1.0f, 6},
        {"passengers bound for its own shape dropped", false, 0, -1.0f, {{1, 11}, {4, 12}, {1, 13}}, 1, {12}, 1.0f, 6},
        {"a shape change whose time has passed", false, 4, 25.0f, {{4, 11}, {2, 12}}, 4, {12}, 1.0f, 6},
        {"a shape change still to come", false, 4, 35.0f, {{4, 11}, {2, 12}}, 1, {11, 12}, 1.0f, 6},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Ref<StationRecord> record = Record(7, 1, OmbraEngine::Vector2(30.0f, 40.0f));
        record->SetIsInterchange(row.interchange);
        record->SetPendingShape(row.pendingShape);
        record->SetPendingShapeTime(row.pendingTime);
        // The row's pairs hold the symbol first, but PeepRecord takes the id first. The -1 is the
        // seat of a passenger who is waiting, and 50 the deadline that must come back unchanged.
        for (auto [symbol, id] : row.waiting)
            record->AddPeep(New<Game::PeepRecord>(id, symbol, -1, 50.0f));
        // Clears what earlier rows posted, so the count below belongs to this row.
        s_Events.clear();

        Ref<Station> station = Station::Restore(world, record);
        EXPECT_EQ(station->GetId(), 7);
        EXPECT_EQ(station->GetPosition(), OmbraEngine::Vector2(30.0f, 40.0f));
        EXPECT_TRUE(station->HasAppeared());
        EXPECT_TRUE(station->IsShapeHidden()) << "the map's definition at its place draws no shape";
        EXPECT_EQ(station->GetShape(), row.shape);
        EXPECT_EQ(station->GetInitialShape(), 1);
        // Holds for the fifth row too: the pending shape remains 4 after the change has been made,
        // and the first shape remains 1.
        EXPECT_EQ(station->GetPendingShape(), row.pendingShape);
        // No tween is run between the restore and this check, so an interchange must have its size
        // of 1.5 directly and not grow into it.
        EXPECT_EQ(station->GetSize(), row.size);
        EXPECT_EQ(station->GetCapacity(), row.capacity);
        std::vector<std::int32_t> queue;
        for (std::int32_t n = 0; n < station->GetWaitingCount(); ++n)
        {
            queue.push_back(station->GetPeepAt(n)->GetId());
            EXPECT_EQ(station->GetPeepAt(n)->GetDeadline(), 50.0f) << "the saved deadline, not a new draw";
        }
        EXPECT_EQ(queue, row.queue);
        // Restoring announces nothing, and a change already made is not
        // announced again by the look-ahead.
        station->ScheduleAhead(false, false, 1.0f);
        // Counts the shape-change kind alone; events of other kinds would not fail the row.
        EXPECT_EQ(std::count(s_Events.begin(), s_Events.end(), Station::kShapeChangeEvent), 0);
        EXPECT_FALSE(station->GetOverflowTimer());
    }
}

// Takes a countdown and two blocked directions through restore and back into a record. 12.5 is
// exact in binary, so plain equality is enough.
TEST_F(StationRecordInPlayer, ARestoredStationKeepsItsCountdownAndBlockedDirections)
{
    Ref<Game::WorldController> world = World();
    Ref<StationRecord> record = Record(4, 2, OmbraEngine::Vector2(30.0f, 40.0f));
    record->SetHasOverflowTimer(true);
    record->SetOverflowRemaining(12.5f);
    record->AddBlockedDirection(3);
    record->AddBlockedDirection(6);
    Ref<Station> station = Station::Restore(world, record);
    ASSERT_TRUE(station->GetOverflowTimer());
    EXPECT_EQ(station->GetOverflowTimer()->GetRemaining(), 12.5f);
    ASSERT_TRUE(station->GetBlockedDirections());
    EXPECT_EQ(station->GetBlockedDirections()->Count(), 2);
    EXPECT_EQ((*station->GetBlockedDirections())[1], 6);
    // Compares the references, not the contents: with a shared array, a later change to the
    // station's directions would also alter the record.
    EXPECT_NE(station->GetBlockedDirections(), record->GetBlockedDirections()) << "a copy of its own";
    // Saved again, the record is the same.
    Ref<StationRecord> again = station->ToRecord();
    EXPECT_EQ(again->GetOverflowRemaining(), 12.5f);
    EXPECT_EQ(again->GetShape(), 2);

    // Anywhere the map places no station of its own, the shape is drawn.
    Ref<Station> elsewhere = Station::Restore(world, Record(5, 2, OmbraEngine::Vector2(-300.0f, 10.0f)));
    EXPECT_FALSE(elsewhere->IsShapeHidden());
    EXPECT_TRUE(elsewhere->GetShapeNode());
}

// Gives the station state that differs from what it began with, then checks which of the two the
// record takes. Its map has no preset station; the shape is hidden through AddStation instead.
TEST_F(StationRecordInPlayer, ARecordKeepsTheFirstShapeTheQueueInOrderAndTheTimeLeft)
{
    auto map = New<Game::MapDefinition>();
    map->SetTheme(theme);
    map->stationCapacity = 6;
    map->elementSize = 1.0f;
    auto world = New<Game::WorldController>(map, New<Game::SeededRandom>(2), 0, false);
    Ref<Station> station = world->AddStation(1, 0, false, 4, true, OmbraEngine::Vector2(30.0f, 40.0f));
    for (auto [symbol, id] : {std::pair{2, 11}, std::pair{3, 12}, std::pair{2, 13}})
        station->AddPeep(Make(symbol, id));
    ASSERT_EQ(station->GetWaitingCount(), 3);
    // None of the waiting symbols 2, 3, 2 is 5, so the change drops nobody and three passengers
    // are left to record. It also sets the current shape apart from the first, 1.
    station->ChangeShape(5, false);
    station->EnsureOverflowTimer(true, 12.5f);

    Ref<StationRecord> record = station->ToRecord();
    EXPECT_EQ(record->GetId(), 4);
    EXPECT_EQ(record->GetShape(), 1) << "the first shape, not the current " << station->GetShape();
    ASSERT_EQ(record->GetPeepCount(), 3);
    for (std::int32_t i = 0; i < 3; ++i)
    {
        // Ids were handed out as 11, 12, 13 in order of arrival, so 11 + i checks the order as
        // well as the passengers.
        EXPECT_EQ(record->GetPeep(i)->id, 11 + i);
        EXPECT_EQ(record->GetPeep(i)->seat, -1);
    }
    EXPECT_EQ(record->GetPeep(1)->symbol, 3);
    EXPECT_TRUE(record->GetHasOverflowTimer());
    // The clock is not advanced between starting the timer and saving, so the time left is still
    // the full 12.5.
    EXPECT_EQ(record->GetOverflowRemaining(), station->GetOverflowTimer()->GetRemaining());
    EXPECT_EQ(record->GetOverflowRemaining(), 12.5f);
}

}  // namespace
}  // namespace GameTests::passenger_player::station_record_tests
