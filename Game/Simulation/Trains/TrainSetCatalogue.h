#pragma once
// TrainSetCatalogue: the train sets the whole game shares, read once from
// the JSON resources MapDataKeys::kTrainSetResourceNames (in that order) and
// found by the name a map gives.
//
// Loading (on the first GetInstance): each resource that makes a set
// (TrainSet::FromJson) is added under its name; the first added becomes the
// default set. A resource that is missing, or whose top level is not an
// object, adds nothing (a warning names it). One that cannot be read as a
// set (a text that is no JSON, a kind that names no kind of train), has no
// name, or repeats a name already loaded is skipped with an error report
// naming it; the other resources still load. Main thread only.

#include "Game/Simulation/Trains/TrainSet.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class TrainSetCatalogue final : public quarn::Object
{
public:
    using SetTable = quarn::Dictionary<quarn::Ref<quarn::String>, quarn::Ref<TrainSet>>;

    quarn::Ref<SetTable> sets;
    quarn::Ref<TrainSet> defaultSet;

    TrainSetCatalogue() : sets(quarn::New<SetTable>()) {}

    // The shared catalogue; the first call makes it and loads it.
    static quarn::Ref<TrainSetCatalogue> GetInstance();
    // Forgets the shared catalogue (the tests load it again from their data).
    static void ResetInstance() { instance = nullptr; }

    void Load();
    // Adds the set one resource's JSON makes; false, with the report, when it
    // makes none. `resource` names it in the reports.
    bool AddFromJson(quarn::Ref<quarn::Object> json, quarn::Ref<quarn::String> resource);
    // The set of that name, or null (also for a null name).
    quarn::Ref<TrainSet> Find(quarn::Ref<quarn::String> name);
    quarn::Ref<TrainSet> GetDefaultSet() { return defaultSet; }
    std::int32_t GetSetCount() { return sets->Count(); }

    // Described in TrainSetCatalogue.cpp.
    QUARN_CLASS("Game", TrainSetCatalogue, quarn::Object);

private:
    static inline quarn::Ref<TrainSetCatalogue> instance;
    void LoadResource(const quarn::Ref<quarn::String>& resource);
};

}  // namespace Game
