// Station: passengers. When they come (the day's plan, the look-ahead that
// admits or drops each planned passenger, the placing of announced ones),
// how they arrive, board and leave, how the queue fades beyond capacity,
// the spawn pressure, and the push toward overflow.

#include <algorithm>
#include <cmath>

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/MapTheme.h"
#include "Game/Foundation/SeededRandom.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Network/GameClock.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/SoundHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Services/Gameplay/Peep.h"
#include "Game/Services/Gameplay/PeepQueue.h"
#include "Game/Services/Gameplay/PlannedPeep.h"
#include "Game/Services/Gameplay/RoutePlanning.h"
#include "Game/Simulation/Stations/PeepSchedule.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Trains/Train.h"

namespace Game
{

using quarn::Ref;

namespace
{

float Clamp01(float x)
{
    return std::clamp(x, 0.0f, 1.0f);
}

}  // namespace

// ---- Queries ----

Ref<Peep> Station::GetPeepAt(std::int32_t n)
{
    return queue->GetAt(n);
}

bool Station::HasPeepFor(std::int32_t symbol)
{
    return queue->HasSymbol(symbol);
}

bool Station::HasPeep(Ref<Peep> passenger)
{
    return queue->Contains(passenger);
}

std::int32_t Station::GetWaitingDestinations()
{
    return queue->GetSymbols();
}

// Symbols are tested as bits, so one call can count several destinations: mask 5 counts plans with
// symbol 1 or 4 but not 2, and mask 0 counts none. Plans not yet announced count too.
std::int32_t Station::CountPendingSpawns(std::int32_t mask)
{
    std::int32_t count = 0;
    for (Ref<PlannedPeep> plan : *pendingSpawns)
        if ((plan->GetSymbol() & mask) != 0)
            ++count;
    return count;
}

// A plan added this way gets no special treatment: unless it is already marked as appeared,
// ScheduleAhead still decides whether it comes.
void Station::AddSpawnEntry(Ref<PlannedPeep> plan)
{
    pendingSpawns->Add(plan);
}

// ---- Arrivals and departures ----

bool Station::AddPeep(Ref<Peep> passenger)
{
    const float now = world->GetClock()->GetTime();
    // A passenger whose symbol matches the station's current shape has reached its goal. It is
    // recorded as a delivery and never joins the queue; this is the one path that returns true.
    if (passenger->GetSymbol() == shape)
    {
        world->RecordDelivery(passenger->GetTransferCount(), passenger->GetTravelTime(), passenger->GetWaitTime(now));
        return true;
    }
    passenger->RecordStation(Ref<Station>(this));
    passenger->ArriveAtStation(now, world->random);
    const std::int32_t capacity = GetCapacity();
    // Without a game, a full station turns the passenger away. That returns false just like
    // joining the queue does, so false does not prove that the passenger is waiting. A negative
    // capacity sets no limit.
    if (!GetGame() && capacity >= 0 && GetWaitingCount() >= capacity)
        return false;
    queue->Add(passenger, -1);
    passenger->SetColour(ColorPair::ResolveCurrent(GetTheme()->GetPassengerColour()));
    // The rank exists only after the passenger has been added, so the alpha is set last.
    passenger->SetAlpha(GetPeepAlpha(queue->GetRank(passenger)));
    return false;
}

Ref<quarn::List<Ref<Peep>>> Station::SelectBoarders(Ref<Station> nextStation, Ref<Train> train)
{
    // Waiting passengers ride no train yet.
    return queue->SelectBoarders(Ref<Station>(this), nextStation, train, nullptr);
}

void Station::BoardPeep(Ref<Peep> passenger)
{
    // Leaves the queue first, which also ends the wait and restores full alpha, and only then
    // takes a seat.
    TakePeep(passenger);
    // The vehicle of a pending boarding seats it at any free seat.
    if (passenger->HasBoarding())
        passenger->GetVehicle()->PlacePassenger(passenger, -1);
    RaisePressureOnBoarding(passenger);
}

void Station::TakePeep(Ref<Peep> passenger)
{
    // The rank must be read before the removal. Those ahead of the gap keep their place and alpha,
    // so the refresh starts at the gap.
    const std::int32_t index = queue->GetRank(passenger);
    queue->Remove(passenger);
    passenger->SetAlpha(255);
    passenger->EndWait(world->GetClock()->GetTime());
    RefreshPeepAlphas(std::max(index, 0));
}

// ---- Fading beyond capacity ----

std::int32_t Station::GetPeepAlpha(std::int32_t index)
{
    const std::int32_t c = GetCapacity();
    // Places within capacity are fully opaque, and so is the whole queue when capacity is zero or
    // negative.
    if (c <= 0 || index < c)
        return 255;
    std::int32_t e = 0;
    if (g_ApplicationHooks.GetLayoutMode() == LayoutModes::kPhone)
    {
        const std::int32_t perRow = queue->GetPerRow();
        // The fade runs to the end of the row after the one capacity falls in: with 4 per row,
        // capacity 6 gives e = 8 and capacity 8 gives e = 12.
        e = (c / perRow + 1) * perRow;
    }
    else
    {
        e = c + 2 * world->GetMap()->GetStationCapacity();
    }
    if (index >= e + 1)
        return 0;
    // With c = 6 and e = 18 the first place over capacity, index 6, gives 1/14 and alpha 236;
    // index 18 gives 13/14 and alpha 18; index 19 has already returned 0. The + 2 keeps the last
    // visible place above zero.
    const float fraction = static_cast<float>(index - c + 1) / static_cast<float>(e - c + 2);
    return static_cast<std::int32_t>((1.0f - fraction) * 255.0f);
}

void Station::RefreshPeepAlphas(std::int32_t from)
{
    for (std::int32_t i = std::max(from, 0); i < queue->GetCount(); ++i)
        queue->GetAt(i)->SetAlpha(GetPeepAlpha(i));
}

// ---- Pressure ----

float Station::GetSpawnRate()
{
    float rate = world->GetSpawnRate() * spawnFactor;
    // Pressure is tracked in other modes as well, but it changes the rate only here.
    if (world->IsModeOne())
        rate *= pressure;
    return rate;
}

void Station::ChangePressure(float x)
{
    if (x >= 0.0f)
    {
        pressure += x;
    }
    else
    {
        // A fall is damped near the minimum, while a rise counts in full. At 0.5 above
        // kMinPressure, x = -0.2 lowers the pressure by 0.25 * 0.2 = 0.05; at the minimum it has
        // no effect.
        const float room = Clamp01(pressure - kMinPressure);
        pressure += room * room * x;
    }
    pressure = std::clamp(pressure, kMinPressure, kMaxPressure);
}

void Station::RaisePressureOnBoarding(Ref<Peep> passenger)
{
    // AddPeep records the station on each arrival that is not a delivery, so a count above 1 marks
    // a passenger changing trains, which uses its own step.
    ChangePressure(passenger->GetVisitedCount() <= 1 ? kBoardingPressureStep : kTransferPressureStep);
}

void Station::OnPeepGaveUp()
{
    ChangePressure(kGiveUpPressureStep);
}

float Station::GetDecayRate(std::int32_t waiting)
{
    // The offset is computed once and shared through static members. It makes the rate zero when
    // the queue is kPressureDecayBase long: with a base of 4, a queue of 9 gives kPressureDecay *
    // (3 - 2).
    if (!s_DecayOffsetComputed)
    {
        s_DecayOffset = -(kPressureDecay * std::sqrt(kPressureDecayBase));
        s_DecayOffsetComputed = true;
    }
    return kPressureDecay * std::sqrt(static_cast<float>(waiting)) + s_DecayOffset;
}

void Station::DecayPressure(Ref<TimeStep> step)
{
    const float r = GetDecayRate(GetWaitingCount());
    // Below the base length the rate has the opposite sign; the max turns that into no change, so
    // a short queue does not raise the pressure.
    ChangePressure(-std::max(0.0f, r * step->GetScaledDelta()));
}

// ---- The day's plan and placing ----

void Station::SpawnDuePeeps(bool place)
{
    if (spawningDisabled)
        return;
    Ref<GameClock> clock = world->GetClock();
    const std::int32_t today = clock->GetDay();
    // The day's plan uses the shape and spawn rate of this moment, so later changes in pressure do
    // not alter it. A jump from day 3 to day 6 draws day 6 alone.
    if (lastSpawnDay < today)
    {
        lastSpawnDay = today;
        Ref<PlanList> day = PeepSchedule::GetInstance()->GetForShape(shape)->BuildDay(world, GetSpawnRate());
        for (Ref<PlannedPeep> plan : *day)
            pendingSpawns->Add(plan);
    }
    const float now = clock->GetTime();
    Ref<quarn::Object> game = GetGame();
    for (std::int32_t i = 0; i < pendingSpawns->Count();)
    {
        Ref<PlannedPeep> plan = (*pendingSpawns)[i];
        // A plan must be both announced and due. One that ScheduleAhead has not yet admitted stays
        // in the list even when its time has passed.
        if (!plan->GetAppeared() || plan->GetDueTime() > now)
        {
            ++i;
            continue;
        }
        // With place false the due plan is left in the list for a later call; the day's plan above
        // has still been drawn.
        if (!place)
            return;
        Ref<Peep> passenger = plan->GetOrCreatePeep(world);
        passenger->ResetFigure();
        passenger->StartAppear();
        // The result is not needed: if the station has since taken the passenger's own shape,
        // AddPeep delivers it at once, and it still counts as a spawn.
        AddPeep(passenger);
        world->RecordSpawn();
        if (game)
            g_GameControllerHooks.RecordPeepSpawned(game, passenger->GetSymbol(), Ref<Station>(this));
        pendingSpawns->RemoveAt(i);
    }
}

void Station::PlaceRecordedPeep(std::int32_t symbol)
{
    const float now = world->GetClock()->GetTime();
    Ref<Peep> passenger;
    // Stops at the first match and removes that plan, so SpawnDuePeeps cannot place the same
    // passenger again.
    for (std::int32_t i = 0; i < pendingSpawns->Count() && !passenger; ++i)
    {
        Ref<PlannedPeep> plan = (*pendingSpawns)[i];
        if (plan->GetSymbol() == symbol && plan->GetAppeared() && plan->GetDueTime() <= now)
        {
            passenger = plan->GetOrCreatePeep(world);
            pendingSpawns->RemoveAt(i);
        }
    }
    // No announced plan fits, so a new passenger is made; an id is taken from the world only in
    // this case.
    if (!passenger)
        passenger = quarn::New<Peep>(world->GetTheme(), symbol, world->TakePeepId());
    passenger->ResetFigure();
    passenger->StartAppear();
    AddPeep(passenger);
    world->RecordSpawn();
}

// ---- The look-ahead ----

void Station::ScheduleAhead(bool queueTicks, bool warningPulses, float window)
{
    const float now = world->GetClock()->GetTime();
    const float horizon = now + window;
    // Appearance: announced once the world lets the station in, otherwise
    // postponed hour by hour past the window.
    while (!appeared && !appearAnnounced && appearTime <= horizon)
    {
        if (world->CanInsertStation(Ref<Station>(this)))
        {
            // A moment already past is posted with a delay of 0 rather than a negative one.
            PostEvent(kAppearEvent, 0, std::max(0.0f, appearTime - now));
            appearAnnounced = true;
        }
        else
        {
            ++appearOrder;
            appearTime = world->TimeOfBeat(appearOrder, 0, kAppearEvent, shape, 0);
        }
    }
    // A coming change of shape (one that has already happened is not
    // announced after the fact).
    if (pendingShape != 0 && pendingShape != shape && !pendingShapeAnnounced && pendingShapeTime <= horizon)
    {
        PostEvent(kShapeChangeEvent, pendingShape, std::max(0.0f, pendingShapeTime - now));
        pendingShapeAnnounced = true;
    }
    // Spawn decisions, counting the announced plans ahead of each.
    std::int32_t announced = 0;
    // The index moves on only past plans that stay; after a removal the next plan slides into the
    // same place.
    for (std::int32_t i = 0; i < pendingSpawns->Count();)
    {
        Ref<PlannedPeep> plan = (*pendingSpawns)[i];
        if (plan->GetAppeared())
        {
            ++announced;
            ++i;
            continue;
        }
        if (plan->GetHourTime() > horizon)
        {
            ++i;
            continue;
        }
        if (ShouldSpawn(plan, announced))
        {
            // A skip is used up only by a passenger that would have been admitted; refused plans
            // leave the number of skips unchanged.
            if (spawnSkips > 0)
            {
                --spawnSkips;
            }
            else
            {
                AnnounceSpawn(plan);
                ++announced;
                ++i;
                continue;
            }
        }
        pendingSpawns->RemoveAt(i);
    }
    // Hourly: the queue's ticks and the warning's rhythm.
    const std::int32_t hour =
        static_cast<std::int32_t>(std::floor(horizon / GameClock::kDayLength * GameClock::kHoursPerDay));
    // The hour is that of the horizon, not of now. The block below runs once when it changes, even
    // if several hours were crossed in one call.
    if (hour == lastScheduledHour)
        return;
    lastScheduledHour = hour;
    // TickQueue compares places with the capacity directly, so with -1 it would treat the whole
    // queue as over capacity.
    if (queueTicks && GetCapacity() != -1)
        TickQueue();
    if (warningPulses)
        CountWarningPulse(hour);
}

bool Station::ShouldSpawn(Ref<PlannedPeep> plan, std::int32_t announced)
{
    Ref<quarn::Object> game = GetGame();
    // Scripted plans pass both tests: the game's spawning switch and the need for a station of the
    // wanted type.
    const bool blocked = !plan->GetScripted() && ((game && !g_GameControllerHooks.IsSpawningSwitchOn(game)) ||
                                                  !world->HasStationOfType(plan->GetSymbol()));
    const std::int32_t waiting = GetWaitingCount();
    const std::int32_t ahead = waiting + announced;
    const std::int32_t capacity = GetCapacity();
    const std::int32_t grace = world->GetGameExtra();
    if (world->IsGameLive() && capacity > 0 && grace >= 0)
    {
        // How far over capacity this passenger would stand.
        const std::int32_t over = announced + waiting - capacity + 1;
        if (over > 0)
        {
            // These refusals come before the random draw, so they use up no number from
            // world->random.
            if (grace < over || ahead > kMaxAnnounced - 1 || blocked)
                return false;
            // With capacity 6, 5 waiting, 3 announced and grace 4, over is 3 and chance is 3/5, so
            // a draw below 0.6 refuses. At over = grace = 4 the chance is 4/5, so refusal is not
            // yet certain; beyond that it is.
            const float chance = static_cast<float>(over) / static_cast<float>(grace + 1);
            return !(world->random->RangeFloat(1.0f) < chance);
        }
    }
    return ahead < kMaxAnnounced && !blocked;
}

void Station::AnnounceSpawn(Ref<PlannedPeep> plan)
{
    // The new passenger plans its journey from here; the event names the
    // line of its first ride (none when it has no route yet).
    Ref<Peep> passenger = plan->GetOrCreatePeep(world);
    world->RebuildConnections();
    const RoutePlan route = g_RoutePlanHooks.Plan(Ref<Station>(this), passenger, nullptr, nullptr);
    Ref<TransitLine> line;
    if (route.Found)
    {
        passenger->SetRoute(route.Summary);
        if (route.FirstTrain)
            line = route.FirstTrain->GetLine();
    }
    g_SoundHooks.PostPassengerEvent(kSpawnEvent, passenger, Ref<Station>(this), line, g_SoundHooks.GetDspTime());
    // From here on ScheduleAhead counts the plan instead of deciding on it again, and
    // SpawnDuePeeps may place it.
    plan->SetAppeared(true);
}

void Station::TickQueue()
{
    Ref<quarn::Object> game = GetGame();
    const bool everyHour = game && g_GameControllerHooks.GetGameMode(game) != 1;
    const std::int32_t capacity = GetCapacity();
    for (std::int32_t j = 0; j < queue->GetCount(); ++j)
    {
        Ref<Peep> passenger = queue->GetAt(j);
        // Highlighted passengers are marked on each tick. Those over capacity are marked on each
        // tick in a game whose mode is not 1, otherwise only while their mark count is 0.
        if (passenger->IsHighlighted() || (j >= capacity && (everyHour || passenger->GetMarkCount() == 0)))
        {
            passenger->Mark();
            PostPassengerEvent(kOverCapacityEvent, passenger);
        }
    }
}

void Station::UpdatePeeps(Ref<TimeStep> step, std::int32_t hop)
{
    Ref<quarn::Object> game = GetGame();
    const bool paused = game && g_GameControllerHooks.IsGamePaused(game);
    const std::int32_t capacity = GetCapacity();
    for (std::int32_t j = 0; j < queue->GetCount(); ++j)
    {
        Ref<Peep> passenger = queue->GetAt(j);
        if (passenger->IsHighlighted() || (capacity >= 0 && j >= capacity))
            passenger->React(step, hop, paused);
    }
}

void Station::UpdateGiveUps()
{
    const float now = world->GetClock()->GetTime();
    for (std::int32_t j = 0; j < queue->GetCount();)
    {
        Ref<Peep> passenger = queue->GetAt(j);
        const float deadline = passenger->GetDeadline();
        // A negative deadline means none is set. A passenger with a boarding pending stays, even
        // when its deadline has passed.
        if (deadline >= 0.0f && deadline <= now && !passenger->HasBoarding())
        {
            TakePeep(passenger);
            OnPeepGaveUp();
            // TakePeep has removed the entry at j, so the next passenger now stands there and j
            // must not advance.
            continue;
        }
        ++j;
    }
}

// ---- The push toward overflow ----

void Station::PushToOverflow(Ref<TransitLine> line)
{
    const std::int32_t capacity = GetCapacity();
    if (capacity < 0)
        return;
    // Keeps SkipAlongLine, when it runs for another station, from taking passengers away from this
    // one.
    pushed = true;
    Ref<GameClock> clock = world->GetClock();
    const float now = clock->GetTime();
    std::int32_t soon = 0;
    for (Ref<PlannedPeep> plan : *pendingSpawns)
        if (plan->GetDueTime() < now + kPushSoonWindow)
            ++soon;
    // One more than fills the station: capacity 6 with 3 waiting and 1 due soon gives 3, for 7 in
    // all.
    const std::int32_t extra = capacity - GetWaitingCount() - soon + 1;
    // All in the next hour but the last, which comes two hours later.
    const std::int32_t day = clock->GetDay();
    const float hourOfDay = clock->GetHourOfDay();
    Ref<ShapeSchedule> schedule = PeepSchedule::GetInstance()->GetForShape(shape);
    // When extra is zero or less the loop does not run, so the division by extra below is never by
    // zero.
    for (std::int32_t i = 0; i < extra; ++i)
    {
        const std::int32_t destination = schedule->PickDestination(world);
        if (destination == 0)
            continue;
        // (i + 1) / extra is an integer division, 0 until the last passenger and then 1. At hour
        // 10.4 with extra = 3 the hours are 11, 11 and 13. An hour above 23 runs on into the next
        // day.
        const std::int32_t hour =
            static_cast<std::int32_t>(hourOfDay + 1.0f + 2.0f * static_cast<float>((i + 1) / extra));
        pendingSpawns->Add(quarn::New<PlannedPeep>(world, destination, day * 24 + hour));
    }
    if (!line)
    {
        Ref<LineList> lines = GetLines();
        if (lines->Count() == 0)
            return;
        line = (*lines)[world->random->NextInt(lines->Count())];
    }
    const std::int32_t budget = spawnSkips + std::max(extra, 0);
    // This station's own skips would cancel the passengers just added, so they are handed on to
    // other stations through the budget.
    spawnSkips = 0;
    SkipAlongLine(line, budget);
}

void Station::SkipAlongLine(Ref<TransitLine> line, std::int32_t budget)
{
    // F: the line's link that ends here (its end 1); B: the link that goes
    // on from here. The walk takes stations away from this one both ways
    // in turn.
    Ref<Link> forward;
    for (Ref<LinkEnd> end : *linkEnds)
    {
        Ref<Link> link = end->GetLink();
        if (link && link->GetLine() == line && link->GetKind() != LinkKind::Retired && end->GetIndex() == 1)
        {
            forward = link;
            break;
        }
    }
    if (!forward)
        return;
    auto joinedAt = [](const Ref<LinkEnd>& end) -> Ref<Link> {
        Ref<LinkEnd> joined = end->GetJoinedEnd();
        return joined ? joined->GetLink() : nullptr;
    };
    Ref<Link> back = joinedAt(forward->GetEnd1());
    // The random start, 0 or 1, decides which side goes first when both exist. It also counts
    // toward kPushWalkLimit, which bounds the steps of both sides together.
    std::int32_t j = world->random->NextInt(2);
    while (budget > 0 && j < kPushWalkLimit && (forward || back))
    {
        Ref<Station> taken;
        if (!back || (j % 2 == 1 && forward))
        {
            taken = forward->GetEnd0()->GetStation();
            forward = joinedAt(forward->GetEnd0());
        }
        else
        {
            taken = back->GetEnd1()->GetStation();
            back = joinedAt(back->GetEnd1());
        }
        ++j;
        // Each step moves along the line, but budget is spent only on a station that accepts a
        // skip. One filled exactly to capacity still does; one over capacity or itself pushed is
        // passed by.
        if (taken && taken.Get() != this && !taken->IsPushed() &&
            (taken->GetCapacity() < 0 || taken->GetWaitingCount() <= taken->GetCapacity()))
        {
            taken->AddSpawnSkip();
            --budget;
        }
        // On a closed line the two sides meet at the same link; going on would visit stations a
        // second time.
        if (forward && forward == back)
            break;
    }
}

// ---- Audio ----

void Station::PostPassengerEvent(std::uint64_t kind, Ref<Peep> passenger)
{
    g_SoundHooks.PostPassengerEvent(kind, passenger, Ref<Station>(this), nullptr, g_SoundHooks.GetDspTime());
}

}  // namespace Game
