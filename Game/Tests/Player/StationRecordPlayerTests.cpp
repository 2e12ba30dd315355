// A station's saved-game record in the running player (its shapes and
// overflow ring draw there): the first shape rather than the current one,
// the waiting passengers in queue order with no seat, and the overflow
// timer's time left.

#include <utility>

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

class StationRecordInPlayer : public PassengersInPlayer
{
};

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
    station->ChangeShape(5, false);
    station->EnsureOverflowTimer(true, 12.5f);

    Ref<StationRecord> record = station->ToRecord();
    EXPECT_EQ(record->GetId(), 4);
    EXPECT_EQ(record->GetShape(), 1) << "the first shape, not the current " << station->GetShape();
    ASSERT_EQ(record->GetPeepCount(), 3);
    for (std::int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(record->GetPeep(i)->id, 11 + i);
        EXPECT_EQ(record->GetPeep(i)->seat, -1);
    }
    EXPECT_EQ(record->GetPeep(1)->symbol, 3);
    EXPECT_TRUE(record->GetHasOverflowTimer());
    EXPECT_EQ(record->GetOverflowRemaining(), station->GetOverflowTimer()->GetRemaining());
    EXPECT_EQ(record->GetOverflowRemaining(), 12.5f);
}

}  // namespace
}  // namespace GameTests::passenger_player::station_record_tests
