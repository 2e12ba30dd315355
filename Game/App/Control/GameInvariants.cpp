/*
 * Walks a game's world and its tally and logs one error for each broken rule it meets. Check
 * raises the frame number and then runs three independent passes, over the passengers, the trains
 * and the tally counts. The passes share only the two counters of this object: Report raises the
 * violation count and puts the current frame number into its message. A violation is logged and
 * counted but stops nothing, so one call can report several.
 */
#include "Game/App/Control/GameInvariants.h"

#include <cstdlib>
#include <string>
#include <unordered_map>

#include "Game/App/Control/GameController.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Services/Gameplay/Peep.h"
#include "Game/Services/Gameplay/PlannedPeep.h"
#include "Game/Simulation/Trains/Train.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using quarn::Ref;

void GameInvariants::QuarnDescribe(quarn::ClassBuilder<GameInvariants>& quarnBuilder)
{
    QUARN_FIELD(frame);
    QUARN_FIELD(violations);
    QUARN_METHOD(Check);
    QUARN_METHOD(GetFrame);
    QUARN_METHOD(GetViolations);
    QUARN_METHOD(IsEnabledByEnvironment);
}

bool GameInvariants::IsEnabledByEnvironment()
{
    // The lambda runs on the first call only, so a later change of the variable has no effect on
    // the running process.
    static const bool s_Enabled = [] {
        const char* value = std::getenv("OMBRA_CHECK_INVARIANTS");
        // The null test comes first because getenv gives null for an unset variable, which
        // std::string must not be built from. Unset, empty and "0" give false; "1" gives true, and
        // so does "false", as only the exact text "0" turns the checks off.
        return value && *value && std::string(value) != "0";
    }();
    return s_Enabled;
}

std::int32_t GameInvariants::Check(Ref<GameController> game)
{
    ++frame;
    // The violation count runs on over all calls, so the difference is what this call found: 5
    // before and 7 after returns 2.
    const std::int32_t before = violations;
    CheckPassengers(game);
    CheckTrains(game);
    CheckTally(game);
    return violations - before;
}

void GameInvariants::Report(const char* rule, const std::string& detail)
{
    ++violations;
    OmbraEngine::Debug::LogError(
        quarn::Str("GameInvariants: frame " + std::to_string(frame) + ": " + rule + ": " + detail));
}

void GameInvariants::CheckPassengers(const Ref<GameController>& game)
{
    // Where each passenger was seen first; a passenger is keyed by its
    // object, which the collector never moves.
    std::unordered_map<const void*, std::string> seen;
    auto place = [&](const Ref<Peep>& peep, const std::string& where) {
        if (!peep)
            return;
        // emplace leaves an existing entry as it is, so the first place stays on record. A
        // passenger met in three places gives two reports, both naming that first place.
        auto [entry, added] = seen.emplace(peep.Get(), where);
        if (!added)
            Report(kPassengerPlace,
                   "passenger " + std::to_string(peep->GetId()) + " is in " + entry->second + " and in " + where);
    };
    Ref<WorldController> world = game->GetWorld();
    for (const Ref<Station>& station : *world->stations)
    {
        const std::string name = "station " + std::to_string(station->GetId());
        // A plan may hold no passenger; place skips the null.
        for (const Ref<PlannedPeep>& plan : *station->GetPendingSpawns())
            place(plan->peep, "a plan of " + name);
        for (std::int32_t n = 0; n < station->GetWaitingCount(); ++n)
            place(station->GetPeepAt(n), "the queue of " + name);
    }
    for (const Ref<TransitLine>& line : *world->lines)
        for (std::int32_t t = 0; t < line->GetTrainCount(); ++t)
        {
            Ref<Train> train = line->GetTrain(t);
            for (std::int32_t v = 0; v < train->GetVehicleCount(); ++v)
            {
                Ref<Carriage> vehicle = train->GetVehicle(v);
                for (std::int32_t n = 0; n < vehicle->GetPeepCount(); ++n)
                    place(vehicle->GetPeepAt(n), "vehicle " + std::to_string(vehicle->GetVehicleId()));
            }
        }
}

void GameInvariants::CheckTrains(const Ref<GameController>& game)
{
    Ref<WorldController> world = game->GetWorld();
    for (const Ref<TransitLine>& line : *world->lines)
        for (std::int32_t t = 0; t < line->GetTrainCount(); ++t)
        {
            Ref<Train> train = line->GetTrain(t);
            const DirectedLink at = train->GetDirectedLink();
            // A train that is on no link has no length to be measured against.
            if (at.IsEmpty())
                continue;
            const float length = at.GetLength();
            const float offset = train->GetOffset();
            // On a link of length 5, offsets of -0.0005 and 5.0005 pass as rounding, while 5.002
            // is reported.
            if (offset < -kOffsetTolerance || offset > length + kOffsetTolerance)
                Report(kTrainOffset, "train " + std::to_string(train->GetIndex()) + " of line " +
                                         std::to_string(line->GetIndex()) + " at " + std::to_string(offset) +
                                         " on a link of length " + std::to_string(length));
        }
}

void GameInvariants::CheckTally(const Ref<GameController>& game)
{
    Ref<KindTally> tally = game->GetKindTally();
    const std::pair<const char*, Ref<KindTally::Counts>> counts[] = {
        {"start", tally->startCounts}, {"available", tally->availableCounts}, {"total", tally->totalCounts}};
    // Each array is walked by its own length, and a broken count is reported again at every Check
    // for as long as it stays negative.
    for (const auto& [name, values] : counts)
        for (std::int32_t kind = 0; kind < values->Length(); ++kind)
            if ((*values)[kind] < 0)
                Report(kTallyCount, std::string(name) + " count of kind " + std::to_string(kind) + " is " +
                                        std::to_string((*values)[kind]));
}

}  // namespace Game

QUARN_DEFINE(Game::GameInvariants);
