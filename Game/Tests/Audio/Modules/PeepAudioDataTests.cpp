// The passenger audio record that holds nothing: every accessor's fallback.
// (Records of seated passengers are tested in the player: passengers need
// its stage layers.)

#include <gtest/gtest.h>

#include <cstdint>

#include "Game/Audio/Modules/PeepAudioData.h"
#include "Game/Simulation/Trains/Train.h"

namespace GameTests::peep_audio_data_tests
{
namespace
{

using Game::PeepAudioData;

TEST(PeepAudio, ARecordOfNothingGivesEveryFallback)
{
    for (PeepAudioData record : {PeepAudioData(), PeepAudioData::ForTrainSeat(nullptr, 0)})
    {
        EXPECT_FALSE(record.GetPeep());
        EXPECT_FALSE(record.GetVehicle());
        EXPECT_EQ(record.GetPeepId(), -1);
        EXPECT_EQ(record.GetSymbol(), 0);
        EXPECT_EQ(record.GetSeatRank(), -1);
        EXPECT_EQ(record.GetSeatSlot(), -1);
        EXPECT_EQ(record.GetStationsVisited(), -1);
        EXPECT_EQ(record.GetRouteRun(), -1);
        EXPECT_EQ(record.GetVehicleNumber(), -1);
        EXPECT_EQ(record.GetVehicleIndex(), -1);
    }
}

}  // namespace
}  // namespace GameTests::peep_audio_data_tests
