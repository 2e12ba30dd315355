/*
 * Pushes nearly full stations into overflow when one station triggers it. One scan over the
 * visible stations adds up their loads, counts those over capacity and collects the candidates;
 * Budget turns the totals into the number of pushes to spend. Two passes then share that budget
 * and the same candidate list: the first removes each station it settles, so the second meets just
 * those left behind.
 */
#include "Game/Services/Gameplay/CrowdingSurge.h"

#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Simulation/Stations/Station.h"

namespace Game
{

using quarn::Ref;

namespace
{

using StationList = quarn::List<Ref<Station>>;

// The capacity must be above 0; Trigger drops other stations before it calls this.
float LoadOf(const Ref<Station>& station)
{
    return static_cast<float>(station->GetWaitingCount()) / static_cast<float>(station->GetCapacity());
}

bool IsCovered(const Ref<Station::LineList>& covered, const Ref<TransitLine>& line)
{
    for (Ref<TransitLine> other : *covered)
        if (other->GetIndex() == line->GetIndex())
            return true;
    return false;
}

}  // namespace

std::int32_t CrowdingSurge::Budget(float loadSum, std::int32_t stations, std::int32_t overFull)
{
    if (stations <= 0)
        return 0;
    // The fraction is cut off before the subtraction: loads adding up to 4.0 over 5 stations give
    // 0.8 / 0.19 = 4.2, so 4, and one over-full station leaves 3. The result can be negative.
    return static_cast<std::int32_t>(loadSum / static_cast<float>(stations) / kLoadPerPush) - overFull;
}

void CrowdingSurge::Trigger(Ref<Station> station)
{
    Ref<WorldController> world = station->GetWorld();
    auto candidates = quarn::New<StationList>();
    float loadSum = 0.0f;
    std::int32_t overFull = 0;
    const std::int32_t visible = world->CountVisibleStations();
    for (std::int32_t i = 0; i < visible; ++i)
    {
        Ref<Station> other = world->GetVisibleStation(i);
        const std::int32_t capacity = other->GetCapacity();
        if (capacity <= 0)
            continue;
        const float load = LoadOf(other);
        loadSum += load;
        if (load > 1.0f)
            ++overFull;
        const std::int32_t waiting = other->GetWaitingCount();
        // With a capacity of 6, 5 or 6 waiting qualifies. Exactly full is a load of 1.0, which is
        // not counted in overFull.
        if (other->IsPushed() || waiting > capacity || waiting < capacity - 1)
            continue;
        std::int32_t at = 0;
        // Passing equal loads too keeps ties in scan order.
        while (at < candidates->Count() && LoadOf((*candidates)[at]) <= load)
            ++at;
        candidates->Insert(at, other);
    }
    std::int32_t budget = Budget(loadSum, visible, overFull);
    if (budget <= 0)
        return;
    Ref<Station::LineList> covered = station->GetLines();
    // No step in the loop header: a removal slides the next candidate into place i, so i advances
    // just when a candidate stays.
    for (std::int32_t i = 0; i < candidates->Count() && budget > 0;)
    {
        Ref<Station> candidate = (*candidates)[i];
        Ref<Station::LineList> lines = candidate->GetLines();
        if (lines->Count() == 0)
        {
            candidates->RemoveAt(i);
            --budget;
            continue;
        }
        Ref<TransitLine> free;
        for (Ref<TransitLine> line : *lines)
            if (!IsCovered(covered, line))
            {
                free = line;
                break;
            }
        if (!free)
        {
            ++i;
            continue;
        }
        covered->Add(free);
        candidate->PushToOverflow(free);
        candidates->RemoveAt(i);
        --budget;
    }
    for (std::int32_t i = 0; i < candidates->Count() && budget > 0; ++i, --budget)
        (*candidates)[i]->PushToOverflow(nullptr);
}

void CrowdingSurge::QuarnDescribe(quarn::ClassBuilder<CrowdingSurge>& quarnBuilder)
{
    QUARN_FIELD(game);
    QUARN_METHOD(Update);
    QUARN_METHOD(Trigger);
    QUARN_METHOD(Budget);
}

}  // namespace Game

QUARN_DEFINE(Game::CrowdingSurge);
