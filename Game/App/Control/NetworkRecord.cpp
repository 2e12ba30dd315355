/*
 * Measures the player's network and keeps the lowest and highest value seen for each pair of
 * subject and variant. The measuring methods walk the lines that are not closing and send their
 * counts, per train, per line or for the whole network, through Record to Update, which widens the
 * cell's range. CheckAchievements reads those ranges through Breaks to decide whether a reached
 * achievement is unlocked or failed. It measures nothing itself, so a change of the network counts
 * only if it was recorded before the check.
 */
#include "Game/App/Control/NetworkRecord.h"

#include "Game/Foundation/DebugLog.h"
#include "Game/Network/Links/Link.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Services/Gameplay/Locomotive.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Trains/Train.h"

namespace Game
{

using quarn::Ref;

// The shape comes from SavedGame, so the tables fit the saved game. Rows and cells are walked by
// reference, so the value is written into the table itself.
Ref<NetworkRecord::Table> NetworkRecord::NewTable(std::int32_t value)
{
    Ref<Table> table = SavedGame::NewTable();
    for (const Ref<SavedGame::Row>& row : *table)
        for (std::int32_t& cell : *row)
            cell = value;
    return table;
}

// Puts two new tables in place instead of refilling the old ones: tables handed to the constructor
// keep their values and are no longer updated by this record.
void NetworkRecord::Reset()
{
    minima = NewTable(kNoMinimum);
    maxima = NewTable(0);
}

// The two tests are independent, since one value can be both the lowest and the highest: 3, 5, 2
// leaves minimum 2 and maximum 5. Both are strict, so a repeated value changes and logs nothing.
void NetworkRecord::Update(std::int32_t subject, std::int32_t variant, std::int32_t value)
{
    std::int32_t& minimum = (*(*minima)[subject])[variant];
    std::int32_t& maximum = (*(*maxima)[subject])[variant];
    // Boxes the numbers for the log only when called, so a value that sets no record allocates
    // nothing here.
    const auto cell = [&] {
        return quarn::Array<Ref<quarn::Object>>::From({quarn::Box(subject), quarn::Box(variant), quarn::Box(value)});
    };
    if (value < minimum)
    {
        minimum = value;
        DebugLog::LogFormat(quarn::Str("Network record {0}/{1}: new lowest {2}"), cell());
    }
    if (maximum < value)
    {
        maximum = value;
        DebugLog::LogFormat(quarn::Str("Network record {0}/{1}: new highest {2}"), cell());
    }
}

// The limits themselves are allowed: with a min of 2, a recorded 2 holds and a 1 breaks. A cell
// never measured still has the largest int as its minimum, so it breaks no min.
bool NetworkRecord::Breaks(Ref<AchievementCondition> condition)
{
    const std::int32_t subject = static_cast<std::int32_t>(condition->GetSubject());
    const std::int32_t variant = static_cast<std::int32_t>(condition->GetVariant());
    // kNoLimit is ruled out first, or the marker would be compared as if it were a real limit.
    const bool low =
        condition->GetMin() != AchievementCondition::kNoLimit && GetMinimum(subject, variant) < condition->GetMin();
    const bool high =
        condition->GetMax() != AchievementCondition::kNoLimit && condition->GetMax() < GetMaximum(subject, variant);
    return low || high;
}

Ref<NetworkRecord::IdList> NetworkRecord::CheckAchievements(AchievementKind trigger, Ref<quarn::String> mapId,
                                                            std::int32_t score, std::int32_t day,
                                                            Ref<PlayerProfile> profile)
{
    auto unlockedNow = quarn::New<IdList>();
    Ref<AchievementCatalogue> catalogue = AchievementCatalogue::GetInstance();
    for (std::int32_t i = 0; i < catalogue->GetCount(); ++i)
    {
        Ref<AchievementDef> definition = catalogue->GetAt(i);
        if (definition->GetKind() != trigger || !quarn::String::Equals(definition->GetMapId().Get(), mapId.Get()))
            continue;
        // A Network achievement has no target: its trigger is the network.
        const bool reached = trigger == AchievementKind::Network ||
                             (trigger == AchievementKind::Day ? day >= definition->GetDayTarget()
                                                              : score >= definition->GetScoreTarget());
        if (!reached)
            continue;
        // A definition without conditions passes as soon as its target is reached; otherwise the
        // loop stops at the first broken condition.
        bool ok = true;
        for (std::int32_t c = 0; ok && c < definition->GetConditionCount(); ++c)
            ok = !Breaks(definition->GetCondition(c));
        if (!ok)
        {
            // Only a definition whose target is reached gets here. The profile is not touched, so
            // an achievement unlocked in an earlier game stays unlocked.
            definition->SetFailed(true);
            continue;
        }
        // Has to be read before CompleteAchievement, which would hide whether the achievement is
        // new.
        const bool before = profile->IsAchievementComplete(definition->GetId(), false);
        profile->CompleteAchievement(definition->GetId(), true, false);
        if (!before)
            unlockedNow->Add(definition->GetId());
    }
    return unlockedNow;
}

// ---- The measures of a network ----

// A named namespace: the library compiles its sources in batches.
namespace network_record_measure
{
// Link kinds are bits, so several combine into one mask for IsKindIn. Retired links are left out.
constexpr std::int32_t kLiveKinds =
    static_cast<std::int32_t>(LinkKind::Pending) | static_cast<std::int32_t>(LinkKind::Built);
// The station shape the LinkKinds row counts lines at (variant Shape4).
constexpr std::int32_t kCountedShape = 4;

// Calls `visit` for every line of the list that is not closing.
template <typename Visit>
void ForEachLiveLine(const Ref<NetworkRecord::LineList>& lines, Visit visit)
{
    for (const Ref<TransitLine>& line : *lines)
        if (line && !NetworkRecord::IsClosing(line))
            visit(line);
}

std::int32_t CountLinks(const Ref<TransitLine>& line, std::int32_t kinds)
{
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < line->GetLinkCount(); ++i)
        if (IsKindIn(line->GetLink(i)->GetKind(), kinds))
            ++count;
    return count;
}

// The line's live links over a crossing; none while the line closes.
std::int32_t CountFlaggedLinks(const Ref<TransitLine>& line)
{
    // RecordFlaggedLinks already skips closing lines; the check keeps the count right for a caller
    // that does not.
    if (NetworkRecord::IsClosing(line))
        return 0;
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < line->GetLinkCount(); ++i)
    {
        Ref<Link> link = line->GetLink(i);
        // Excludes Retired instead of testing kLiveKinds, so a link of any other kind counts.
        if (link->UsesCrossing() && link->GetKind() != LinkKind::Retired)
            ++count;
    }
    return count;
}

// Stops at the first match. Pending links are passed over, so a line still being drawn does not
// count until such a link is built.
bool HasBuiltLinkWhere(const Ref<TransitLine>& line, bool (*test)(const Ref<Link>&))
{
    for (std::int32_t i = 0; i < line->GetLinkCount(); ++i)
    {
        Ref<Link> link = line->GetLink(i);
        if (link->GetKind() == LinkKind::Built && test(link))
            return true;
    }
    return false;
}

bool EndsAtCountedShape(const Ref<Link>& link)
{
    for (std::int32_t end = 0; end < 2; ++end)
    {
        // An end may have no station; it is skipped and the other end still decides.
        Ref<Station> station = link->GetEnd(end)->GetStation();
        if (station && station->GetShape() == kCountedShape)
            return true;
    }
    return false;
}

// Wraps the member function so that it fits the plain function pointer HasBuiltLinkWhere takes.
bool UsesCrossing(const Ref<Link>& link)
{
    return link->UsesCrossing();
}
}  // namespace network_record_measure

bool NetworkRecord::IsClosing(Ref<TransitLine> line)
{
    return line->IsRetiring() || line->AllLinksKind8();
}

// The enum values are used directly as row and column, so renumbering them would change what the
// cells of a stored table mean.
void NetworkRecord::Record(NetworkSubject subject, NetworkVariant variant, std::int32_t value)
{
    Update(static_cast<std::int32_t>(subject), static_cast<std::int32_t>(variant), value);
}

// Records each train, then its line's total, then the network's. A line without trains records 0,
// and so does a network without live lines.
void NetworkRecord::RecordTrainStats(Ref<LineList> lines)
{
    std::int32_t all = 0;
    network_record_measure::ForEachLiveLine(lines, [&](const Ref<TransitLine>& line) {
        std::int32_t perLine = 0;
        for (std::int32_t t = 0; t < line->GetTrainCount(); ++t)
        {
            Ref<Train> train = line->GetTrain(t);
            // Starts at -1 so that the locomotive is not counted as a carriage: four vehicles, one
            // of them leaving, give 2.
            std::int32_t carriages = -1;
            for (std::int32_t v = 0; v < train->GetVehicleCount(); ++v)
                if (train->GetVehicle(v)->GetState() != Train::kLeaving)
                    ++carriages;
            Record(NetworkSubject::TrainStats, NetworkVariant::Train, carriages);
            perLine += carriages;
        }
        Record(NetworkSubject::TrainStats, NetworkVariant::Line, perLine);
        all += perLine;
    });
    Record(NetworkSubject::TrainStats, NetworkVariant::All, all);
}

// A line without a crossing records 0, which brings the per-line minimum down to 0.
void NetworkRecord::RecordFlaggedLinks(Ref<LineList> lines)
{
    std::int32_t all = 0;
    network_record_measure::ForEachLiveLine(lines, [&](const Ref<TransitLine>& line) {
        const std::int32_t flagged = network_record_measure::CountFlaggedLinks(line);
        Record(NetworkSubject::LineStats1, NetworkVariant::Line, flagged);
        all += flagged;
    });
    Record(NetworkSubject::LineStats1, NetworkVariant::All, all);
}

void NetworkRecord::RecordSharedStations(Ref<LineList> lines, Ref<StationList> stations)
{
    std::int32_t shared = 0;
    for (const Ref<Station>& station : *stations)
    {
        if (!station->HasAppeared())
            continue;
        // Assumed true until a line disproves it, so lines without a live link do not matter: of
        // three lines, one of them empty, a station needs only the other two. With no live link
        // anywhere, each station that has appeared counts.
        bool onEvery = true;
        network_record_measure::ForEachLiveLine(lines, [&](const Ref<TransitLine>& line) {
            // ForEachLiveLine cannot stop early, so testing onEvery first spares the remaining
            // lines the counting.
            if (onEvery && network_record_measure::CountLinks(line, network_record_measure::kLiveKinds) > 0 &&
                !station->ServesLine(line))
                onEvery = false;
        });
        if (onEvery)
            ++shared;
    }
    Record(NetworkSubject::SharedStations, NetworkVariant::All, shared);
}

// A line adds at most one to each count, however many of its links match. The total also includes
// lines that have no built link yet.
void NetworkRecord::RecordLineKinds(Ref<LineList> lines)
{
    std::int32_t count = 0;
    std::int32_t atShape = 0;
    std::int32_t overCrossing = 0;
    network_record_measure::ForEachLiveLine(lines, [&](const Ref<TransitLine>& line) {
        ++count;
        if (network_record_measure::HasBuiltLinkWhere(line, &network_record_measure::EndsAtCountedShape))
            ++atShape;
        if (network_record_measure::HasBuiltLinkWhere(line, &network_record_measure::UsesCrossing))
            ++overCrossing;
    });
    Record(NetworkSubject::LinkKinds, NetworkVariant::All, count);
    Record(NetworkSubject::LinkKinds, NetworkVariant::Shape4, atShape);
    Record(NetworkSubject::LinkKinds, NetworkVariant::Flagged, overCrossing);
}

// Lines with 2 and 3 active trains record both values in the Line cell, leaving a range of 2 to 3,
// and 5 in the All cell.
void NetworkRecord::RecordRunningTrains(Ref<LineList> lines)
{
    std::int32_t all = 0;
    network_record_measure::ForEachLiveLine(lines, [&](const Ref<TransitLine>& line) {
        const std::int32_t running = line->CountActiveTrains();
        Record(NetworkSubject::LineStats4, NetworkVariant::Line, running);
        all += running;
    });
    Record(NetworkSubject::LineStats4, NetworkVariant::All, all);
}

// Each line gives 1 or 0, so a Line minimum of 1 means that no measured line was ever open, while
// All holds how many loops there were at once.
void NetworkRecord::RecordLoops(Ref<LineList> lines)
{
    std::int32_t all = 0;
    network_record_measure::ForEachLiveLine(lines, [&](const Ref<TransitLine>& line) {
        const std::int32_t loop = line->IsLoop() ? 1 : 0;
        Record(NetworkSubject::Loops, NetworkVariant::Line, loop);
        all += loop;
    });
    Record(NetworkSubject::Loops, NetworkVariant::All, all);
}

// Turns links into stops: three links make four stops on an open line but three on a loop, whose
// last link returns to the start. A line without live links is skipped, or it would record a stop
// it does not have and pull the minimum down to 1.
void NetworkRecord::RecordLineStops(Ref<LineList> lines)
{
    network_record_measure::ForEachLiveLine(lines, [&](const Ref<TransitLine>& line) {
        const std::int32_t links = network_record_measure::CountLinks(line, network_record_measure::kLiveKinds);
        if (links > 0)
            Record(NetworkSubject::LineStats6, NetworkVariant::Line, links + (line->IsLoop() ? 0 : 1));
    });
}

}  // namespace Game

QUARN_DEFINE(Game::NetworkRecord);
