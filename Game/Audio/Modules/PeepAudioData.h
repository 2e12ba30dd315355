#pragma once
// PeepAudioData: how the music looks at one passenger riding a train: the
// passenger and the vehicle whose seats hold it. It only reads them. A
// record made past a train's last passenger holds neither; every accessor
// then gives its fallback (null, -1, or 0 for the symbol) and never fails.
//
//   GetPeepId           the passenger's id                        -1
//   GetSymbol           its symbol kind                            0
//   GetSeatRank         its place among the occupied seats         -1
//   GetSeatSlot         its seat slot (empty seats counted)        -1
//   GetStationsVisited  stations on its visited list - 1           -1
//   GetRouteRun         its route's steps on the first train       -1
//   GetVehicleNumber    the number the vehicle was made with       -1
//   GetVehicleIndex     the vehicle's place in its train (0 lead)  -1
// (a passenger not on the vehicle's seats, or a vehicle not in its train,
// gives the fallback too). Main thread only.

#include <cstdint>

#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Services/Gameplay/Peep.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

struct PeepAudioData
{
    quarn::Ref<Peep> peep;
    quarn::Ref<Carriage> vehicle;

    PeepAudioData() = default;
    PeepAudioData(quarn::Ref<Peep> passenger, quarn::Ref<Carriage> seatedIn) : peep(passenger), vehicle(seatedIn) {}

    quarn::Ref<Peep> GetPeep() { return peep; }
    quarn::Ref<Carriage> GetVehicle() { return vehicle; }
    std::int32_t GetPeepId() { return peep ? peep->GetId() : -1; }
    std::int32_t GetSymbol() { return peep ? peep->GetSymbol() : 0; }
    std::int32_t GetSeatRank();
    std::int32_t GetSeatSlot();
    std::int32_t GetStationsVisited() { return peep ? peep->visited->Count() - 1 : -1; }
    std::int32_t GetRouteRun() { return peep ? peep->GetRouteSummary().StopsOnFirstTrain : -1; }
    std::int32_t GetVehicleNumber() { return vehicle ? vehicle->GetIndex() : -1; }
    std::int32_t GetVehicleIndex();

    // The record for a seat counted across the whole train, the vehicles
    // walked in order: empty past the last passenger (or without a train).
    static PeepAudioData ForTrainSeat(quarn::Ref<Train> train, std::int32_t seat);

    QUARN_STRUCT("Game", PeepAudioData)
    {
        QUARN_FIELD(peep);
        QUARN_FIELD(vehicle);
        QUARN_METHOD(GetPeep);
        QUARN_METHOD(GetVehicle);
        QUARN_METHOD(GetPeepId);
        QUARN_METHOD(GetSymbol);
        QUARN_METHOD(GetSeatRank);
        QUARN_METHOD(GetSeatSlot);
        QUARN_METHOD(GetStationsVisited);
        QUARN_METHOD(GetRouteRun);
        QUARN_METHOD(GetVehicleNumber);
        QUARN_METHOD(GetVehicleIndex);
        QUARN_METHOD(ForTrainSeat);
    }
};

}  // namespace Game
