#pragma once
// NetworkRecord: the lowest and the highest value each measure of the
// player's network reached during one game, 7 subjects (NetworkSubject) by
// 5 variants (NetworkVariant), and the achievement check over it.
//
// Contract:
// - Minima start at the largest 32-bit int, maxima at 0; the tables have the
//   saved game's shape (SavedGame::Table) and are its to store.
// - Update (subject, variant, value) lowers the cell's minimum and raises
//   its maximum; a first positive value moves both, a first value of 0 only
//   the minimum. A cell outside 7 x 5 raises IndexOutOfRangeException.
// - Breaks (condition): the condition's min is set and the cell's minimum
//   fell below it, or its max is set and the cell's maximum rose above it.
//   Minima only fall and maxima only rise, so a broken condition stays
//   broken for the rest of the game.
// - CheckAchievements (trigger, map, score, day, profile) walks the
//   catalogue in order. It skips definitions of another kind, of another map
//   (ordinal) or whose target is not yet reached (score for Score, day for
//   Day; a Network one has none, its trigger is the built network); a definition with a broken condition is marked failed for this
//   game; every other one is unlocked in the profile, again harmlessly when
//   it already is. It gives the ids newly unlocked, in catalogue order.
// Main thread only.

#include <cstdint>
#include <limits>

#include "Game/App/Data/AchievementCatalogue.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Services/PlayerProfile.h"
#include "Game/Services/SavedGame.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class Station;

class NetworkRecord final : public quarn::Object
{
public:
    using Table = SavedGame::Table;
    using IdList = quarn::List<quarn::Ref<quarn::String>>;
    static constexpr std::int32_t kNoMinimum = std::numeric_limits<std::int32_t>::max();

    NetworkRecord() : minima(NewTable(kNoMinimum)), maxima(NewTable(0)) {}
    // A record over existing tables (a game's), which it updates in place.
    NetworkRecord(quarn::Ref<Table> minimaTable, quarn::Ref<Table> maximaTable)
        : minima(minimaTable), maxima(maximaTable)
    {
    }

    quarn::Ref<Table> minima;
    quarn::Ref<Table> maxima;

    // Both tables back to their start values.
    void Reset();
    void Update(std::int32_t subject, std::int32_t variant, std::int32_t value);
    std::int32_t GetMinimum(std::int32_t subject, std::int32_t variant) { return (*(*minima)[subject])[variant]; }
    std::int32_t GetMaximum(std::int32_t subject, std::int32_t variant) { return (*(*maxima)[subject])[variant]; }
    bool Breaks(quarn::Ref<AchievementCondition> condition);

    quarn::Ref<IdList> CheckAchievements(AchievementKind trigger, quarn::Ref<quarn::String> mapId, std::int32_t score,
                                         std::int32_t day, quarn::Ref<PlayerProfile> profile);

    // ---- The measures of a network ----
    using LineList = quarn::List<quarn::Ref<TransitLine>>;
    using StationList = quarn::List<quarn::Ref<Station>>;
    // A line on its way out: retiring, or with every link Retired. The
    // measures leave it out.
    static bool IsClosing(quarn::Ref<TransitLine> line);
    void RecordTrainStats(quarn::Ref<LineList> lines);
    void RecordFlaggedLinks(quarn::Ref<LineList> lines);
    void RecordSharedStations(quarn::Ref<LineList> lines, quarn::Ref<StationList> stations);
    void RecordLineKinds(quarn::Ref<LineList> lines);
    void RecordRunningTrains(quarn::Ref<LineList> lines);
    void RecordLoops(quarn::Ref<LineList> lines);
    void RecordLineStops(quarn::Ref<LineList> lines);

    QUARN_CLASS("Game", NetworkRecord, quarn::Object)
    {
        QUARN_FIELD(minima);
        QUARN_FIELD(maxima);
        QUARN_METHOD(Reset);
        QUARN_METHOD(Update);
        QUARN_METHOD(GetMinimum);
        QUARN_METHOD(GetMaximum);
        QUARN_METHOD(Breaks);
        QUARN_METHOD(CheckAchievements);
        QUARN_METHOD(IsClosing);
        QUARN_METHOD(RecordTrainStats);
        QUARN_METHOD(RecordFlaggedLinks);
        QUARN_METHOD(RecordSharedStations);
        QUARN_METHOD(RecordLineKinds);
        QUARN_METHOD(RecordRunningTrains);
        QUARN_METHOD(RecordLoops);
        QUARN_METHOD(RecordLineStops);
    }

private:
    static quarn::Ref<Table> NewTable(std::int32_t value);
    void Record(NetworkSubject subject, NetworkVariant variant, std::int32_t value);
};

}  // namespace Game
