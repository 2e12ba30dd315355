/*
 * Builds train sets and their specifications from map-data JSON, and describes both types' fields
 * and methods to the Quarn runtime. TrainSet::FromJson drives the work: it makes the set, reads
 * its name and seat count, then passes itself with each list element to TrainSpec::FromJson. The
 * specification keeps that set as its owner, so the two hold references to each other. The seat
 * count lives in the set alone and is read through that back reference.
 */
#include "Game/Simulation/Trains/TrainSet.h"

#include <algorithm>
#include <string>

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/MapDataKeys.h"

namespace Game
{

using quarn::Ref;

void TrainSpec::QuarnDescribe(quarn::ClassBuilder<TrainSpec>& quarnBuilder)
{
    QUARN_FIELD(set);
    QUARN_FIELD(id);
    QUARN_FIELD(maxSpeed);
    QUARN_FIELD(acceleration);
    QUARN_FIELD(deceleration);
    QUARN_METHOD(GetId);
    QUARN_METHOD(SetId);
    QUARN_METHOD(GetMaxSpeed);
    QUARN_METHOD(SetMaxSpeed);
    QUARN_METHOD(GetAcceleration);
    QUARN_METHOD(SetAcceleration);
    QUARN_METHOD(GetDeceleration);
    QUARN_METHOD(SetDeceleration);
    QUARN_METHOD(GetSet);
    QUARN_METHOD(GetSeatCount);
    QUARN_METHOD(FromJson);
}

void TrainSet::QuarnDescribe(quarn::ClassBuilder<TrainSet>& quarnBuilder)
{
    QUARN_FIELD(specs);
    QUARN_FIELD(name);
    QUARN_FIELD(seatCount);
    QUARN_METHOD(GetName);
    QUARN_METHOD(SetName);
    QUARN_METHOD(GetSeatCount);
    QUARN_METHOD(SetSeatCount);
    QUARN_METHOD(GetSpecCount);
    QUARN_METHOD(GetSpec);
    QUARN_METHOD(FindSpec);
    QUARN_METHOD(FromJson);
}

std::int32_t TrainSpec::GetSeatCount()
{
    // Needs `set` to be filled, as FromJson does; a later change of the set's seat count shows
    // here at once.
    return set->seatCount;
}

Ref<TrainSpec> TrainSpec::FromJson(Ref<TrainSet> owner, Ref<JsonDict> data)
{
    if (!data)
        return nullptr;
    Ref<quarn::String> kind = data->GetString(quarn::Str(MapDataKeys::kTrainSpecKind));
    const std::string text = kind ? kind->ToUtf8() : std::string();
    const auto& names = MapDataKeys::kTallyKindNames;
    const auto found = std::find(names.begin(), names.end(), text);
    if (!kind || found == names.end())
        quarn::Throw<quarn::ArgumentException>("'" + text + "' is not a kind of train");
    auto spec = quarn::New<TrainSpec>();
    spec->set = owner;
    // The id is the position of the matching name, so kTallyKindNames must keep the order of the
    // TallyKind values: a match at index 3 gives the kind with value 3.
    spec->id = static_cast<TallyKind>(found - names.begin());
    spec->maxSpeed = data->GetFloat(quarn::Str(MapDataKeys::kTrainSpecMaxSpeed), 0.0f);
    spec->acceleration = data->GetFloat(quarn::Str(MapDataKeys::kTrainSpecAcceleration), 0.0f);
    spec->deceleration = data->GetFloat(quarn::Str(MapDataKeys::kTrainSpecDeceleration), 0.0f);
    return spec;
}

Ref<TrainSpec> TrainSet::FindSpec(TallyKind id)
{
    for (const Ref<TrainSpec>& spec : *specs)
        if (spec->id == id)
            return spec;
    return nullptr;
}

Ref<TrainSet> TrainSet::FromJson(Ref<quarn::Object> json)
{
    Ref<JsonDict> data = quarn::As<JsonDict>(json);
    if (!data)
        return nullptr;
    auto set = quarn::New<TrainSet>();
    set->name = data->GetString(quarn::Str(MapDataKeys::kTrainSetName));
    set->seatCount = data->GetInt(quarn::Str(MapDataKeys::kTrainSetSeats), 0);
    // An element that gives no specification is passed over, but an exception from one bad kind
    // name leaves this function, so the whole set is lost with it.
    if (Ref<JsonList> list = data->GetList(quarn::Str(MapDataKeys::kTrainSetSpecs)))
        for (std::int32_t i = 0; i < list->Count(); ++i)
            if (Ref<TrainSpec> spec = TrainSpec::FromJson(set, list->GetDict(i)))
                set->specs->Add(spec);
    return set;
}

}  // namespace Game

QUARN_DEFINE(Game::TrainSpec);
QUARN_DEFINE(Game::TrainSet);
