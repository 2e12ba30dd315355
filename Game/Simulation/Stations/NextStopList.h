#pragma once
// NextStopList: a station's next stops, one (next station, train) entry for
// each link that a train will travel from the station, in the order they
// were added. The world refills it from the trains' routes; the network
// debug overlay reads it. Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class Station;
class Train;

class NextStopList final : public quarn::Object
{
public:
    quarn::Ref<quarn::List<quarn::Ref<Station>>> stations = quarn::New<quarn::List<quarn::Ref<Station>>>();
    quarn::Ref<quarn::List<quarn::Ref<Train>>> trains = quarn::New<quarn::List<quarn::Ref<Train>>>();

    std::int32_t Count() { return stations->Count(); }
    quarn::Ref<Station> GetStation(std::int32_t index) { return (*stations)[index]; }
    quarn::Ref<Train> GetTrain(std::int32_t index) { return (*trains)[index]; }
    void Add(quarn::Ref<Station> station, quarn::Ref<Train> train)
    {
        stations->Add(station);
        trains->Add(train);
    }
    void Clear()
    {
        stations->Clear();
        trains->Clear();
    }

    QUARN_CLASS("Game", NextStopList, quarn::Object)
    {
        QUARN_FIELD(stations);
        QUARN_FIELD(trains);
        QUARN_METHOD(Count);
        QUARN_METHOD(GetStation);
        QUARN_METHOD(GetTrain);
        QUARN_METHOD(Add);
        QUARN_METHOD(Clear);
    }
};

}  // namespace Game
