// Train: the business at a station, the beat-driven stop service
// (alighting, leaving vehicles, boarding, departure), its per-frame
// completion, the distance to the train ahead and the running event.

#include <algorithm>

#include "Game/Network/GameClock.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/SoundHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Services/Gameplay/Locomotive.h"
#include "Game/Services/Gameplay/Peep.h"
#include "Game/Services/Gameplay/PeepQueue.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Trains/Train.h"

namespace Game
{

using quarn::Ref;

namespace
{

// Game events of a train at a stop.
constexpr std::uint64_t kDepartureEvent = 16;
constexpr std::uint64_t kAlightEvent = 128;
constexpr std::uint64_t kBoardEvent = 256;
constexpr std::uint64_t kLeaveEvent = 2097152;
// Beat times are taken on the half-hour grid counted from the beat
// reference.
constexpr std::int32_t kBeatGrid = 1;
// The share of the line's end caps per train a train at a terminus keeps to
// the train ahead before it leaves.
constexpr float kTerminusHeadway = 0.8f;
// How long a train that released its reservations waits for latecomers.
constexpr float kLatecomerWait = 1.25f;

using PeepList = quarn::List<Ref<Peep>>;

// The event carries the DSP time at the moment of posting, not the beat time for which the
// transfer is scheduled.
void PostTransfer(std::uint64_t kind, const Ref<Peep>& passenger, const Ref<Station>& station,
                  const Ref<Carriage>& vehicle, bool flag)
{
    g_SoundHooks.PostTransferEvent(kind, passenger, station, vehicle, flag, g_SoundHooks.GetDspTime());
}

// Copies the references, not the passengers, so the caller can take the copy apart while the
// source list is reused.
Ref<PeepList> CopyOf(const Ref<PeepList>& list)
{
    auto copy = quarn::New<PeepList>(list->Count());
    for (const Ref<Peep>& passenger : *list)
        copy->Add(passenger);
    return copy;
}

// The train test matters because passengers in one station queue may be scheduled onto vehicles of
// different trains.
bool BoardsTrain(const Ref<Peep>& passenger, const Ref<Train>& train)
{
    Ref<Carriage> vehicle = passenger->GetVehicle();
    return passenger->HasBoarding() && vehicle && vehicle->GetTrain() == train;
}

}  // namespace

// ---- Business at a station ----

bool Train::ShouldStop(Ref<Station> station, Ref<Station> nextStation)
{
    // On such a line the answer depends only on whether anyone is still aboard; reservations and
    // waiting passengers do not count.
    Ref<TransitLine> line = GetLine();
    if (line && line->AllLinksKind8())
        return GetPeepCount() > 0;
    // A leaving vehicle has to empty, so its passengers force a stop even where none of them wants
    // to get off.
    for (const Ref<Carriage>& vehicle : *vehicles)
        if (vehicle->GetState() == kLeaving && vehicle->GetPeepCount() > 0)
            return true;
    // Comes before the null test on the station, so a train with reservations stops even when no
    // station is given.
    if (reservedPeeps->Count() > 0)
        return true;
    if (!station)
        return false;
    Ref<Train> self(this);
    for (const Ref<Carriage>& vehicle : *vehicles)
        if (vehicle->SelectAlighting(station, nextStation, self)->Count() > 0)
            return true;
    // Alighting has been ruled out by now, so no seat will come free here and a full train has
    // nothing to stop for.
    if (GetFreeSeats() <= 0)
        return false;
    return station->SelectBoarders(nextStation, self)->Count() > 0;
}

// ---- The service step, once per beat ----

void Train::ProcessStop(float lookAhead)
{
    // Arrive opens the service by setting kAlighting. A stopState of 0 means that scheduling is
    // over and ServeStop is waiting for the departure or removal time.
    if (!locomotive || locomotive->GetState() == kHeld || stopState == 0)
        return;
    Ref<WorldController> world = GetWorld();
    if (!world)
        return;
    const std::int32_t beat = world->BeatAtTime(lookAhead);
    // Further calls within the beat last handled do nothing; otherwise one beat could schedule
    // several rounds of transfers.
    if (beat == lastTick)
        return;
    lastTick = beat;
    Ref<Station> here = targetEnd ? targetEnd->GetStation() : nullptr;
    Ref<Station> next = GetNextStopStation();
    if (!here || !next)
        return;
    // These two flags set the pace. With three vehicles and four passengers leaving each, a fast
    // stop schedules all twelve in one beat, a per-vehicle stop three, and any other stop one.
    const bool fast = here->IsInterchange() || world->GetMap()->GetFastTransfer();
    const bool perVehicle = world->IsPerVehicleTransfer();
    bool moved = false;
    if (stopState == kAlighting)
        moved = ScheduleAlighting(here, next, beat, fast, perVehicle);
    // ScheduleAlighting may just have moved the state on to kBoarding, so this step can run in the
    // same beat. Vehicles are taken off only in a beat that schedules no alighting.
    if (stopState == kBoarding && !moved && TakeOffLeavingVehicles(beat))
        return;
    bool boarded = false;
    // Outside fast transfer, a beat that schedules alighting schedules no boarding.
    if (locomotive->GetState() == kRunning && stopState == kBoarding && (!moved || fast) && here->GetControllerFlag())
        boarded = ScheduleBoarding(here, next, beat, fast, perVehicle);
    // Departure needs a beat in which nothing was scheduled, so it is tried at the earliest one
    // beat after the last transfer was given its time.
    if (locomotive->GetState() == kRunning && !moved && !boarded && stopState == kBoarding)
        TryDepart(here, beat);
}

bool Train::ScheduleAlighting(Ref<Station> here, Ref<Station> next, std::int32_t beat, bool fast, bool perVehicle)
{
    Ref<WorldController> world = GetWorld();
    Ref<TransitLine> line = GetLine();
    const bool closing = line && line->AllLinksKind8();
    Ref<Train> self(this);
    bool moved = false;
    // Stays true only if no passenger had to be scheduled singly. Without fast transfer, a lone
    // passenger scheduled at beat 10 keeps the state at kAlighting; at beat 11 it is no longer a
    // candidate, so the state becomes kBoarding and boarding may start in that same beat.
    bool done = true;
    for (std::int32_t v = 0; v < vehicles->Count(); ++v)
    {
        Ref<Carriage> vehicle = (*vehicles)[v];
        // A closing line or a leaving vehicle puts everyone off, whatever their route.
        Ref<PeepList> candidates = closing || vehicle->GetState() == kLeaving
                                       ? vehicle->GetPassengers()
                                       : vehicle->SelectAlighting(here, next, self);
        // Passengers scheduled on an earlier beat may still be in their seats and must not get a
        // second time. Going backwards keeps RemoveAt from shifting entries not yet looked at.
        for (std::int32_t i = candidates->Count() - 1; i >= 0; --i)
            if ((*candidates)[i]->HasAlighting())
                candidates->RemoveAt(i);
        bool scheduled = false;
        while (candidates->Count() > 0)
        {
            // Passengers holding a reservation go first, then from the back.
            std::int32_t pick = candidates->Count() - 1;
            for (std::int32_t i = 0; i < candidates->Count(); ++i)
                if ((*candidates)[i]->HasClaim())
                {
                    pick = i;
                    break;
                }
            Ref<Peep> passenger = (*candidates)[pick];
            candidates->RemoveAt(pick);
            // A passenger whose symbol differs from the station's shape has not reached its goal
            // and only changes here; both the beat time and the event are told so.
            const bool transfers = passenger->GetSymbol() != here->GetShape();
            const float t = world->TimeOfBeat(beat, kBeatGrid, kAlightEvent, passenger->GetSymbol(), transfers);
            // Only the time is set here. The passenger keeps its seat until CompleteAlighting
            // finds that the time has come.
            passenger->SetAlighting(vehicle, t);
            vehicle->AddOutgoing(passenger);
            PostTransfer(kAlightEvent, passenger, here, vehicle, transfers);
            moved = true;
            scheduled = true;
            if (!fast)
            {
                done = false;
                break;
            }
        }
        if (scheduled && !fast && !perVehicle)
            break;
    }
    if (done)
        stopState = kBoarding;
    return moved;
}

// Returns true when this beat is used up by a removal or by going back to alighting; ProcessStop
// then neither boards nor departs.
bool Train::TakeOffLeavingVehicles(std::int32_t beat)
{
    Ref<WorldController> world = GetWorld();
    const std::int32_t count = vehicles->Count();
    Ref<Carriage> last = count > 0 ? (*vehicles)[count - 1] : nullptr;
    // Only the last vehicle is looked at, so carriages come off from the back, one at a time, and
    // this branch never takes the train's only vehicle. The timer test keeps a carriage already
    // given its time from being timed again.
    if (count > 1 && last->GetState() == kLeaving && last->GetPartner() && !last->IsStopTimerRunning())
    {
        // A carriage moved to another train empties first.
        if (last->GetProjectedCount() != 0)
        {
            // Back in kAlighting, ScheduleAlighting puts off every passenger of a vehicle in state
            // kLeaving.
            stopState = kAlighting;
            return true;
        }
        last->SetStopTimer(world->TimeOfBeat(beat, kBeatGrid, kLeaveEvent, 0, 0));
        PostTrainEvent(kLeaveEvent, last, nullptr, false);
        return true;
    }
    Ref<TransitLine> line = GetLine();
    const bool closing = line && line->AllLinksKind8();
    // From here on the whole train goes: either its line is closing or its locomotive is leaving
    // for a partner.
    if (!closing && !(locomotive->GetState() == kLeaving && locomotive->GetPartner()))
        return false;
    if (GetPeepCount() > 0)
    {
        stopState = kAlighting;
        return true;
    }
    // With the state at 0 ProcessStop does nothing more, and ServeStop returns false once
    // removalTime is reached.
    stopState = 0;
    removalTime = world->TimeOfBeat(beat, kBeatGrid, kLeaveEvent, 0, 0);
    if (!closing)
        PostTrainEvent(kLeaveEvent, locomotive, nullptr, false);
    return true;
}

bool Train::ScheduleBoarding(Ref<Station> here, Ref<Station> next, std::int32_t beat, bool fast, bool perVehicle)
{
    Ref<WorldController> world = GetWorld();
    Ref<Train> self(this);
    // The selection is a shared scratch list: keep a copy.
    auto chosen = CopyOf(here->SelectBoarders(next, self));
    // Reservations that are still open when nobody can be chosen are given up, and the selection
    // is made again without them.
    if (chosen->Count() == 0 && reservedPeeps->Count() > 0)
    {
        while (reservedPeeps->Count() > 0)
        {
            const std::int32_t before = reservedPeeps->Count();
            Ref<Peep> passenger = (*reservedPeeps)[before - 1];
            passenger->ReleaseClaim();
            // If ReleaseClaim did not take the passenger off the list, it is removed here, so each
            // pass shortens the list and the loop ends.
            if (reservedPeeps->Count() == before)
                reservedPeeps->RemoveAt(before - 1);
        }
        // Turns on the wait for latecomers in TryDepart.
        reservationsReleased = true;
        chosen = CopyOf(here->SelectBoarders(next, self));
    }
    bool boarded = false;
    while (chosen->Count() > 0)
    {
        const std::int32_t before = chosen->Count();
        // Sorted anew for each pass, because the boardings of the last pass count in the projected
        // free seats. The emptiest vehicle comes first.
        SortVehiclesForBoarding();
        for (const Ref<Carriage>& vehicle : *SortScratch)
        {
            // A vehicle that is leaving takes no new passengers, even with seats free.
            if (vehicle->GetState() != kRunning || vehicle->GetProjectedFree() < 1)
                continue;
            Ref<Peep> passenger = (*chosen)[0];
            chosen->RemoveAt(0);
            const float t = world->TimeOfBeat(beat, kBeatGrid, kBoardEvent, passenger->GetSymbol(), 0);
            passenger->SetBoarding(vehicle, t);
            vehicle->AddIncoming(passenger);
            PostTransfer(kBoardEvent, passenger, here, vehicle, passenger->GetVisitedCount() > 1);
            boarded = true;
            if (!(fast || perVehicle) || chosen->Count() == 0)
                break;
        }
        // A pass that seats nobody leaves the count unchanged and must end the loop, or a full
        // train would keep it running. With five chosen and two vehicles with two and one seats
        // free, the passes seat two, one and none, and two passengers go on waiting.
        if (!fast || chosen->Count() == before)
            break;
    }
    // Drops the references so that the scratch list does not hold on to vehicles after the stop.
    SortScratch->Clear();
    return boarded;
}

void Train::SortVehiclesForBoarding()
{
    SortScratch->Clear();
    // Insertion sort: a train has few vehicles, and ties keep their order.
    for (const Ref<Carriage>& vehicle : *vehicles)
    {
        std::int32_t at = SortScratch->Count();
        while (at > 0 && CompareForBoarding((*SortScratch)[at - 1], vehicle) > 0)
            --at;
        SortScratch->Insert(at, vehicle);
    }
}

std::int32_t Train::CompareForBoarding(Ref<Carriage> a, Ref<Carriage> b)
{
    // A positive result puts `b` first: with 2 seats free in `a` and 5 in `b` the result is 3.
    const std::int32_t seats = b->GetProjectedFree() - a->GetProjectedFree();
    if (seats != 0)
        return seats;
    // Equal seats fall back to the order in the train, so only a vehicle compared with itself
    // gives 0.
    return vehicles->IndexOf(a) - vehicles->IndexOf(b);
}

bool Train::IsHeldAtTerminus()
{
    Ref<TransitLine> line = GetLine();
    if (!line || line->GetTrainCount() <= 1)
        return false;
    // The exact comparison works because Arrive sets the offset to the link's length itself when
    // the train has overshot.
    if (offset != 0.0f && offset != directedLink.GetLength())
        return false;
    // The train turns round here: it stands at the last station of its line.
    DirectedLink next = directedLink.GetNext();
    if (!next.IsEmpty() && !quarn::Is<LineEndLink>(next.link))
        return false;
    // More trains mean a smaller gap: with an end link length of 10 and four trains the limit is
    // 0.8 * 10 / 4 = 2. The train is held below 2 and may go at exactly 2.
    const float limit = kTerminusHeadway * line->GetEndLinkLength() / static_cast<float>(line->GetTrainCount());
    return DistanceToTrainAhead() < limit;
}

void Train::TryDepart(Ref<Station> here, std::int32_t beat)
{
    Ref<WorldController> world = GetWorld();
    const bool may = !IsHeldAtTerminus();
    // Applies only after reservations were released and while a seat is free. A train that arrived
    // at 10 waits until the clock reads 11.25. Returning leaves the state at kBoarding, so the
    // next beat boards or tries again.
    if (reservationsReleased && GetFreeSeats() >= 1 && world->GetClock()->GetTime() - arrivalTime < kLatecomerWait)
        return;
    if (!may)
        return;
    const float leaving = world->TimeOfBeat(beat, kBeatGrid, kDepartureEvent, here->GetShape(), 0);
    // Every scheduled move must happen before the train leaves.
    float latest = 0.0f;
    // Passengers getting off are found in the vehicles, those getting on in the station's queue,
    // so both have to be searched for the latest time.
    for (const Ref<Carriage>& vehicle : *vehicles)
        for (std::int32_t i = 0; i < vehicle->GetPeepCount(); ++i)
        {
            Ref<Peep> passenger = vehicle->GetPeepAt(i);
            if (passenger->HasAlighting())
                latest = std::max(latest, passenger->GetAlightingTime());
        }
    Ref<Train> self(this);
    for (std::int32_t i = 0; i < here->GetQueue()->GetCount(); ++i)
    {
        Ref<Peep> passenger = here->GetQueue()->GetAt(i);
        if (BoardsTrain(passenger, self))
            latest = std::max(latest, passenger->GetBoardingTime());
    }
    // A transfer timed at the very moment of departure also holds the train; the next beat tries
    // again with a later departure time.
    if (latest >= leaving)
        return;
    // The train does not move yet: ServeStop calls Depart when the clock reaches this time.
    departureTime = leaving;
    stopState = 0;
    // CrossLinks compares with lastStation, so the station recorded below is not recorded a second
    // time when the train sets off from it.
    lastStation = here;
    for (const Ref<Carriage>& vehicle : *vehicles)
        vehicle->RecordStation(here);
    PostTrainEvent(kDepartureEvent, locomotive, here, false);
}

// ---- The per-frame completion ----

bool Train::ServeStop()
{
    Ref<WorldController> world = GetWorld();
    // Returning false is kept for a train whose removal time has come; without a world the stop
    // just stays as it is.
    if (!world)
        return true;
    const float now = world->GetClock()->GetTime();
    Ref<Station> here = targetEnd ? targetEnd->GetStation() : nullptr;
    // Without a station no transfer completes, but vehicles can still be taken off and the train
    // can still leave.
    if (here)
    {
        // Alighting comes first, so seats freed in this frame are there for those boarding.
        CompleteAlighting(here, now);
        CompleteBoarding(here, now);
    }
    RemoveLeavingVehicles(now);
    if (stopState != 0)
        return true;
    // A negative time means none is set. Removal is tested before departure, so a train due for
    // both does not depart.
    if (removalTime >= 0.0f && removalTime <= now)
        return false;
    if (departureTime >= 0.0f && departureTime <= now)
        Depart(here);
    return true;
}

void Train::CompleteAlighting(Ref<Station> here, float now)
{
    for (const Ref<Carriage>& vehicle : *vehicles)
    {
        Ref<PeepList> seated = vehicle->GetPassengers();
        for (const Ref<Peep>& passenger : *seated)
        {
            if (!passenger->HasAlighting() || passenger->GetAlightingTime() > now)
                continue;
            vehicle->RemovePassenger(passenger);
            // The schedule is cleared before the station receives the passenger, so that it does
            // not arrive with an alighting still pending.
            passenger->SetAlighting(nullptr, -1.0f);
            const bool delivered = here->AddPeep(passenger);
            // A full station of a world without a game refuses it: it stays
            // aboard rather than vanish.
            if (!delivered && !here->HasPeep(passenger))
                vehicle->PlacePassenger(passenger, -1);
        }
    }
}

void Train::CompleteBoarding(Ref<Station> here, float now)
{
    Ref<Train> self(this);
    // Works on a list made from the queue, since boarding takes passengers out of the queue during
    // the loop.
    Ref<PeepList> waiting = here->GetQueue()->ToList();
    for (const Ref<Peep>& passenger : *waiting)
    {
        if (!BoardsTrain(passenger, self) || passenger->GetBoardingTime() > now)
            continue;
        Ref<Carriage> vehicle = passenger->GetVehicle();
        // Boarding is scheduled only while this flag is set. If it has been cleared since, the
        // boarding is called off: the vehicle stops expecting the passenger, who is not put
        // aboard.
        if (here->GetControllerFlag())
            here->BoardPeep(passenger);
        else
            vehicle->incoming->Remove(passenger);
        passenger->ReleaseClaim();
        passenger->SetBoarding(nullptr, -1.0f);
    }
}

void Train::RemoveLeavingVehicles(float now)
{
    // Runs from the back so that removing a vehicle does not make the loop skip one.
    for (std::int32_t i = vehicles->Count() - 1; i >= 0; --i)
    {
        Ref<Carriage> vehicle = (*vehicles)[i];
        if (!vehicle->IsStopTimerRunning() || vehicle->GetStopTimer() > now)
            continue;
        vehicles->RemoveAt(i);
        // The local reference keeps the vehicle alive after it has left the list.
        vehicle->Detach(true, 0.0f);
    }
}

void Train::Depart(Ref<Station> here)
{
    departureTime = -1.0f;
    // Lets Move and UpdateStop drive the train again. announcedEnd is left alone, which keeps Move
    // from announcing the end just served once more.
    stopped = false;
    targetEnd = nullptr;
    if (reservedPeeps->Count() > 0)
        ReleaseReservations();
    Ref<Train> self(this);
    // Schedules that did not complete are dropped; a time left over would already be past at the
    // next station and put the passenger off there.
    for (const Ref<Carriage>& vehicle : *vehicles)
        for (std::int32_t i = 0; i < vehicle->GetPeepCount(); ++i)
            vehicle->GetPeepAt(i)->SetAlighting(nullptr, -1.0f);
    if (here)
        for (std::int32_t i = 0; i < here->GetQueue()->GetCount(); ++i)
        {
            Ref<Peep> passenger = here->GetQueue()->GetAt(i);
            if (BoardsTrain(passenger, self))
                passenger->SetBoarding(nullptr, -1.0f);
        }
    for (const Ref<Carriage>& vehicle : *vehicles)
        vehicle->ClearPending();
}

// ---- The train ahead, the running event ----

float Train::DistanceToTrainAhead()
{
    // The visitor below works through these members, and their values stay readable after the
    // call. aheadRemaining is the part of the current link already behind the train: its offset on
    // the first link, 0 on later ones.
    aheadFound = false;
    aheadDistance = 0.0f;
    aheadRemaining = offset;
    if (directedLink.IsEmpty())
        return 0.0f;
    Ref<Train> self(this);
    Ref<TransitLine> line = GetLine();
    auto visit = quarn::MakeDelegate<bool(Ref<Link>, std::int32_t)>([self, line](Ref<Link> link, std::int32_t way) {
        const DirectedLink d(link, way);
        // Adds the whole rest of the link; if a train is found on it, the part beyond that train
        // is taken off again. From offset 4 on a link of length 10, to a train at 3 on the next
        // link of length 8: 6 + 8 - 5 = 9.
        self->aheadDistance += d.GetLength() - self->aheadRemaining;
        for (std::int32_t i = 0; i < line->GetTrainCount(); ++i)
        {
            Ref<Train> other = line->GetTrain(i);
            Ref<Locomotive> lead = other->GetLocomotive();
            // Trains running the other way on the same link do not match the directed link and are
            // passed over.
            if (other == self || !lead || lead->GetState() != kRunning || !other->GetDirectedLink().Equals(d))
                continue;
            // On the first link, trains level with this one or behind it do not count. If the walk
            // comes back to this link, aheadRemaining is 0, so a train that was behind is now
            // found ahead.
            if (d.Equals(self->directedLink) && other->GetOffset() <= self->aheadRemaining)
                continue;
            self->aheadDistance -= d.GetLength() - other->GetOffset();
            self->aheadFound = true;
            return true;
        }
        self->aheadRemaining = 0.0f;
        return false;
    });
    // With no train found, adding the offset makes the first link count in full: 6 + 4 gives 10
    // for a single link of length 10. The line is tested first because the visitor uses it.
    if (!line || !directedLink.Walk(nullptr, visit))
        aheadDistance += offset;
    return aheadDistance;
}

void Train::PostRunningEvent()
{
    // A moving train posts the departure event without a station, whereas TryDepart names the one
    // being left.
    if (!stopped && locomotive)
        PostTrainEvent(kDepartureEvent, locomotive, nullptr, false);
}

}  // namespace Game
