/*
 * Finds a passenger's place by searching the vehicle's seats and the train's vehicles at each
 * call. Nothing is cached, so a passenger who has left the recorded vehicle gives -1 for its seat.
 */
#include "Game/Audio/Modules/PeepAudioData.h"

#include "Game/Services/Gameplay/PeepQueue.h"
#include "Game/Simulation/Trains/Train.h"

namespace Game
{

using quarn::Ref;

namespace
{

Ref<PeepQueue> SeatsOf(const Ref<Carriage>& vehicle)
{
    return vehicle ? vehicle->GetSeats() : nullptr;
}

}  // namespace

std::int32_t PeepAudioData::GetSeatRank()
{
    Ref<PeepQueue> seats = SeatsOf(vehicle);
    if (!peep || !seats)
        return -1;
    std::int32_t rank = 0;
    // Only occupied slots before the passenger count: with slots A, empty, B, the rank of B is 1.
    for (const Ref<Peep>& seated : *seats->slots)
    {
        if (seated == peep)
            return rank;
        rank += seated ? 1 : 0;
    }
    return -1;
}

std::int32_t PeepAudioData::GetSeatSlot()
{
    Ref<PeepQueue> seats = SeatsOf(vehicle);
    if (!peep || !seats)
        return -1;
    return seats->GetSlot(peep);
}

std::int32_t PeepAudioData::GetVehicleIndex()
{
    Ref<Train> train = vehicle ? vehicle->GetTrain() : nullptr;
    if (!train)
        return -1;
    for (std::int32_t i = 0; i < train->GetVehicleCount(); ++i)
    {
        if (train->GetVehicle(i) == vehicle)
            return i;
    }
    return -1;
}

PeepAudioData PeepAudioData::ForTrainSeat(Ref<Train> train, std::int32_t seat)
{
    // The seat is tested first, so a negative one never reaches GetPeepAt.
    Ref<Peep> passenger = train && seat >= 0 ? train->GetPeepAt(seat) : nullptr;
    if (!passenger)
        return {};
    for (std::int32_t i = 0; i < train->GetVehicleCount(); ++i)
    {
        Ref<Carriage> vehicle = train->GetVehicle(i);
        Ref<PeepQueue> seats = SeatsOf(vehicle);
        if (seats && seats->Contains(passenger))
            return {passenger, vehicle};
    }
    // A passenger found in no vehicle's seats gives an empty record, not one with the vehicle
    // missing.
    return {};
}

}  // namespace Game

QUARN_DEFINE(Game::PeepAudioData);
