// Train: the stored record, construction and placement, vehicles and the
// player's stock, reservations, queries and appearance. The journey-time
// estimates are in TrainEstimates.cpp.

#include "Game/Simulation/Trains/Train.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "Game/App/Data/MapTheme.h"
#include "Game/Foundation/EaseType.h"
#include "Game/Network/GameClock.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Services/Gameplay/Locomotive.h"
#include "Game/Services/Gameplay/Peep.h"
#include "Game/Services/Gameplay/PeepQueue.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Tracks/Track.h"
#include "Game/Simulation/Trains/TrainSet.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using quarn::Ref;

namespace
{

// False for NaN as well as for both infinities. CheckRecord relies on this because std::clamp in
// the constructor would not turn a NaN offset into a usable one.
bool IsFinite(float value)
{
    return std::isfinite(value);
}

// Dereferences the record, so FromRecord tests for null before calling it.
std::string Describe(const Ref<TrainRecord>& record)
{
    return "train " + std::to_string(record->index);
}

}  // namespace

// ---- TrainRecord ----

TrainRecord::TrainRecord() : vehicles(quarn::New<VehicleList>()) {}

// The order and widths here are the format: Read takes the same six values, the vehicle count and
// then that many vehicle records. A change on one side needs the same change on the other, and
// breaks data already stored.
bool TrainRecord::Write(Ref<quarn::BinaryWriter> writer)
{
    writer->Write(index);
    writer->Write(linkId);
    writer->Write(direction);
    writer->Write(offset);
    writer->Write(speed);
    writer->Write(specId);
    writer->Write(vehicles->Count());
    for (const Ref<VehicleRecord>& vehicle : *vehicles)
        vehicle->Write(writer);
    return true;
}

// Returns null for data that is cut short or inconsistent, with an error logged. The reader is
// then left wherever reading stopped, so the caller cannot simply carry on with the next record.
// Whether the values make sense for a train is CheckRecord's concern.
Ref<TrainRecord> TrainRecord::Read(Ref<quarn::BinaryReader> reader)
{
    // A vehicle record is at least its index and its passenger count.
    constexpr std::int64_t kSmallestVehicle = 8;
    auto record = quarn::New<TrainRecord>();
    try
    {
        record->index = reader->ReadInt32();
        record->linkId = reader->ReadInt32();
        record->direction = reader->ReadInt32();
        record->offset = reader->ReadSingle();
        record->speed = reader->ReadSingle();
        record->specId = reader->ReadInt32();
        const std::int32_t count = reader->ReadInt32();
        Ref<quarn::Stream> stream = reader->get_BaseStream();
        const std::int64_t left = stream->get_Length() - stream->get_Position();
        // Bounds the count by the bytes left before the loop trusts it. With 100 bytes left, 12
        // vehicles need at least 96 and pass, while 13 need 104 and are refused. The 64-bit
        // product keeps a huge count from overflowing into a small number.
        if (count < 0 || static_cast<std::int64_t>(count) * kSmallestVehicle > left)
        {
            OmbraEngine::Debug::LogError(quarn::Str("TrainRecord.Read: " + Describe(record) + " lists " +
                                                    std::to_string(count) + " vehicles, more than the data holds"));
            return nullptr;
        }
        for (std::int32_t i = 0; i < count; ++i)
        {
            Ref<VehicleRecord> vehicle = VehicleRecord::Read(reader);
            if (!vehicle)
            {
                OmbraEngine::Debug::LogError(quarn::Str("TrainRecord.Read: " + Describe(record) + ": vehicle " +
                                                        std::to_string(i) + " is damaged"));
                return nullptr;
            }
            record->vehicles->Add(vehicle);
        }
        return record;
    }
    catch (const quarn::ManagedException& e)
    {
        // Only running out of data counts as damage here; any other managed exception passes on to
        // the caller unchanged.
        if (!e.Is<quarn::EndOfStreamException>())
            throw;
        OmbraEngine::Debug::LogError(quarn::Str("TrainRecord.Read: the data ends early; no train read"));
        return nullptr;
    }
}

void TrainRecord::QuarnDescribe(quarn::ClassBuilder<TrainRecord>& quarnBuilder)
{
    QUARN_FIELD(index);
    QUARN_FIELD(linkId);
    QUARN_FIELD(direction);
    QUARN_FIELD(offset);
    QUARN_FIELD(speed);
    QUARN_FIELD(specId);
    QUARN_FIELD(vehicles);
    QUARN_METHOD(Write);
    QUARN_METHOD(Read);
}

// ---- Construction ----

Train::Train(std::int32_t trainIndex, Ref<TrainSpec> trainSpec)
    : spec(trainSpec), vehicles(quarn::New<VehicleList>()), walker(quarn::New<TrackWalker>()),
      reservedPeeps(quarn::New<PeepList>()), index(trainIndex)
{
    // The list is static and shared by all trains, so only the first construction creates it. Its
    // contents belong to no particular train.
    if (!SortScratch)
        SortScratch = quarn::New<VehicleList>(32);
}

// Expects a record that CheckRecord has accepted: it uses the line's world, a link to stand on and
// at least one vehicle without testing for them. The steps are ordered, because AddVehicle lays
// out the train at once and needs the link and offset set by then.
Train::Train(Ref<TransitLine> line, Ref<TrainRecord> record) : Train(record->index, nullptr)
{
    // 2. The vehicle spec: an id the map's train set lacks takes the set's first one
    // (a train without one could not move).
    Ref<TrainSet> set = line->GetWorld()->GetMap()->GetVehicleSpecs();
    if (set)
    {
        // The stored id is a TallyKind, the same value ToRecord writes. If the set is empty as
        // well, spec stays null.
        spec = set->FindSpec(static_cast<TallyKind>(record->specId));
        if (!spec && set->GetSpecCount() > 0)
        {
            spec = set->GetSpec(0);
            OmbraEngine::Debug::LogWarning(quarn::Str("Train: " + Describe(record) + " names train kind " +
                                                      std::to_string(record->specId) +
                                                      ", which the map's train set lacks; it runs as its first kind"));
        }
    }
    // 3. The place on the line.
    if (Ref<Link> link = line->FindLink(record->linkId))
    {
        // The stored offset may exceed the link's present length. An offset of 120 on a link of
        // length 100 becomes 100, which step 6 then treats as standing at the finish end if the
        // speed is 0.
        directedLink = DirectedLink(link, record->direction);
        offset = std::clamp(record->offset, 0.0f, directedLink.GetLength());
    }
    else
    {
        // The recorded direction and offset belonged to the lost link, so both start again at 0.
        // CheckRecord has made sure that a head link exists in this case.
        directedLink = DirectedLink(line->GetHeadLink(), 0);
        offset = 0.0f;
        OmbraEngine::Debug::LogWarning(quarn::Str("Train: " + Describe(record) + " stood on link " +
                                                  std::to_string(record->linkId) +
                                                  ", which is gone; it starts at the line's head"));
    }
    // 4. Registered on the link.
    directedLink.link->AddTrain(Ref<Train>(this));
    // The point is refreshed only if the link yields a piece at this offset; otherwise position
    // keeps its initial value.
    const TrackPosition lead = directedLink.GetPositionAt(offset);
    if (lead.track)
        position = lead.GetPoint();
    // 5. The vehicles, lead first.
    for (std::int32_t i = 0; i < record->vehicles->Count(); ++i)
    {
        // The list order decides the role: the first record becomes the locomotive whatever index
        // it stores, and the others become carriages behind it.
        Ref<VehicleRecord> stored = (*record->vehicles)[i];
        if (i == 0)
        {
            locomotive = quarn::New<Locomotive>(Ref<Train>(this), stored);
            AddVehicle(locomotive, 0.0f);
        }
        else
        {
            AddVehicle(quarn::New<Carriage>(Ref<Train>(this), stored), 0.0f);
        }
    }
    // 6. Moving or standing at one of the link's ends.
    locomotive->speed = record->speed;
    // A moving train needs no stop state. One with speed 0 between the ends is not marked as
    // stopped either, since neither test below matches.
    if (record->speed > 0.0f)
        return;
    // The plain comparisons are enough because the offset was clamped to exactly these bounds. On
    // a link of zero length the start end wins.
    if (offset <= 0.0f)
    {
        stopped = true;
        targetEnd = directedLink.GetStartEnd();
        stopState = kAlighting;
    }
    else if (offset >= directedLink.GetLength())
    {
        stopped = true;
        targetEnd = directedLink.GetFinishEnd();
        stopState = kAlighting;
    }
}

// Returns the reason for a refusal as text; FromRecord goes on only if the result is null or
// empty. It refuses what the constructor cannot repair and lets through what it can, such as an
// unknown train kind, a lost link or an offset beyond the link. The null tests come first because
// everything after them dereferences the line and record.
Ref<quarn::String> Train::CheckRecord(Ref<TransitLine> line, Ref<TrainRecord> record)
{
    auto reason = [](const std::string& text) { return quarn::Str(text); };
    if (!record || !record->vehicles)
        return reason("no record");
    if (!line || !line->GetWorld())
        return reason("it belongs to no line of the world");
    if (record->index < 0 || record->index >= kMaxVehicles)
        return reason("its number " + std::to_string(record->index) + " is outside 0-255");
    if (record->direction != 0 && record->direction != 1)
        return reason("its direction " + std::to_string(record->direction) + " is neither 0 nor 1");
    // Any finite offset passes, even a negative one, because the constructor clamps it to the
    // link.
    if (!IsFinite(record->offset))
        return reason("its place on the link is not a number");
    if (!IsFinite(record->speed) || record->speed < 0.0f)
        return reason("its speed is not a speed");
    // A missing link is acceptable while the line has a head link to fall back on.
    if (!line->FindLink(record->linkId) && !line->GetHeadLink())
        return reason("its line has no link to stand on");
    const std::int32_t count = record->vehicles->Count();
    // The constructor makes the locomotive from the first vehicle and then sets its speed, so an
    // empty list would leave it with a null locomotive.
    if (count == 0)
        return reason("it has no vehicles");
    if (count > kMaxVehicles)
        return reason("it has " + std::to_string(count) + " vehicles, more than a train can have");
    std::array<bool, kMaxVehicles> seen{};
    for (const Ref<VehicleRecord>& vehicle : *record->vehicles)
    {
        if (!vehicle)
            return reason("a vehicle record is missing");
        const std::int32_t at = vehicle->GetIndex();
        // The range test has to come before the lookup, since the index is used as a subscript
        // into seen.
        if (at < 0 || at >= kMaxVehicles)
            return reason("vehicle index " + std::to_string(at) + " is outside 0-255");
        // Indices may come in any order and with gaps, but not twice: 3, 7, 3 is refused at the
        // third vehicle.
        if (seen[static_cast<std::size_t>(at)])
            return reason("two vehicles have index " + std::to_string(at));
        seen[static_cast<std::size_t>(at)] = true;
        for (std::int32_t i = 0; i < vehicle->GetCount(); ++i)
        {
            // One bad passenger refuses the whole train rather than restoring it without that
            // passenger.
            Ref<quarn::String> why = Peep::CheckRecord(vehicle->GetPassenger(i));
            if (!quarn::String::IsNullOrEmpty(why))
                return reason("a passenger of vehicle " + std::to_string(at) + ": " + why->ToUtf8());
        }
    }
    return quarn::Str("");
}

// The checked way to build a train from a record: the constructor itself does not validate, so
// callers should come through here and handle a null result.
Ref<Train> Train::FromRecord(Ref<TransitLine> line, Ref<TrainRecord> record)
{
    Ref<quarn::String> why = CheckRecord(line, record);
    if (!quarn::String::IsNullOrEmpty(why))
    {
        // The record may be the very thing that is missing, so the name falls back to a general
        // one.
        const std::string who = record ? Describe(record) : std::string("a train");
        OmbraEngine::Debug::LogError(quarn::Str("Train.FromRecord: " + who + " is not restored: " + why->ToUtf8()));
        return nullptr;
    }
    return quarn::New<Train>(line, record);
}

void Train::Place(Ref<Track> track, float at, std::int32_t direction, Ref<Train> copyOf, float delay)
{
    if (locomotive)
        return;
    Ref<Link> link = track->GetLink();
    directedLink = DirectedLink(link, direction);
    link->AddTrain(Ref<Train>(this));
    // The stations learn of the new train's stops.
    if (Ref<WorldController> world = GetWorld())
        world->MarkConnectionsDirty();
    // A train dropped on the end of a link at a station without a shape
    // starts at the link's other end.
    TrackPosition placed(track, at);
    // Measured from the link's end 0 whichever way the train faces, so 0 means end 0 and the
    // link's length means end 1.
    const float along = placed.GetDistanceAlongLink();
    Ref<Station> start = link->GetEnd0()->GetStation();
    Ref<Station> finish = link->GetEnd1()->GetStation();
    // The near end compares exactly with 0, while the far end allows for rounding in the summed
    // length. Only one of the two moves can happen, so a link with hidden shapes at both ends does
    // not send the train back again.
    if (along == 0.0f && start && start->IsShapeHidden() && link->GetLastTrack())
        placed = TrackPosition(link->GetLastTrack(), link->GetLastTrack()->GetLength());
    else if (OmbraEngine::Mathf::Approximately(along, link->GetLength()) && finish && finish->IsShapeHidden() &&
             link->GetFirstTrack())
        placed = TrackPosition(link->GetFirstTrack(), 0.0f);
    // Measured again because the position may just have moved to the other end.
    const float distance = placed.GetDistanceAlongLink();
    // offset counts from where the train enters the link. On a link of length 100, a distance of
    // 30 is offset 30 in direction 0 and 70 in direction 1.
    offset = direction == 1 ? directedLink.GetLength() - distance : distance;
    position = placed.GetPoint();
    stopped = true;
    stopState = kBoarding;
    lastTick = GetWorldTick();
    targetEnd = directedLink.GetStartEnd();
    // Created only now because AddVehicle lays the train out from directedLink and offset. It also
    // arms the guard at the top of this method.
    locomotive = quarn::New<Locomotive>(Ref<Train>(this), 0);
    AddVehicle(locomotive, delay);
    if (!copyOf)
        return;
    // Held copies of the train the player moves here.
    if (Ref<Locomotive> other = copyOf->GetLocomotive())
    {
        // Partners are linked both ways, so that either vehicle can reach its counterpart.
        other->SetPartner(locomotive);
        locomotive->SetPartner(other);
    }
    // Held vehicles are left out by ToRecord, so a copy that is still being moved is not stored.
    locomotive->SetState(kHeld);
    // Starts at 1 because the locomotive was handled above. Carriages that already have a partner
    // get no copy here.
    for (std::int32_t i = 1; i < copyOf->GetVehicleCount(); ++i)
    {
        if (copyOf->GetVehicle(i)->GetPartner())
            continue;
        // The pop-in is staggered by position: the carriage at 2 starts two steps after the
        // locomotive. AddCarriage sets the held state only when given a partner, so it is set
        // here.
        AddCarriage(nullptr, delay + kCopyDelayStep * static_cast<float>(i))->SetState(kHeld);
    }
}

// ---- Vehicles and stock ----

void Train::AddVehicle(Ref<Carriage> vehicle, float delay)
{
    // A train that is not on a link has no line, and the vehicle then keeps its own colour.
    if (Ref<TransitLine> line = GetLine())
        vehicle->SetColour(line->GetColor());
    vehicles->Add(vehicle);
    // A negative delay adds the vehicle without the pop-in.
    if (delay >= 0.0f)
        NodeTweens::ScaleIn(vehicle, kPopInTime, delay);
    // Lays out the whole train again, which is why the vehicle has to be in the list before this
    // call.
    PlaceVehicles();
}

// The new carriage goes to the rear and takes the current count as its index: behind three
// vehicles it gets 3. With a partner it starts held and the two are linked to each other; without
// one its state is left alone.
Ref<Carriage> Train::AddCarriage(Ref<Carriage> partner, float delay)
{
    auto carriage = quarn::New<Carriage>(Ref<Train>(this), vehicles->Count());
    AddVehicle(carriage, delay);
    if (partner)
    {
        carriage->SetState(kHeld);
        carriage->SetPartner(partner);
        partner->SetPartner(carriage);
    }
    return carriage;
}

// Each vehicle is detached before the list is cleared, since the list is how they are reached.
// Clearing locomotive as well lets Place be used again, and the passengers reserved for this train
// are freed because it no longer has seats for them.
void Train::RemoveVehicles(bool fade)
{
    for (const Ref<Carriage>& vehicle : *vehicles)
        vehicle->Detach(fade, 0.0f);
    vehicles->Clear();
    locomotive = nullptr;
    ReleaseReservations();
}

// Returns false only if some item is short. Without a game or without vehicles there is nothing to
// charge, and that counts as success.
bool Train::TakeVehiclesFromStock()
{
    Ref<WorldController> world = GetWorld();
    Ref<quarn::Object> game = world ? world->GetGame() : nullptr;
    if (!game || vehicles->Count() == 0)
        return true;
    // Every item is counted before any is taken: a refusal takes nothing.
    std::array<std::int32_t, kTallyKindCount> wanted{};
    const auto lead = static_cast<std::size_t>((*vehicles)[0]->GetKind());
    // at() throws for a kind outside the table instead of writing past it.
    wanted.at(lead) += 1;
    // Added rather than assigned, so that a lead vehicle of the carriage kind is counted too. A
    // locomotive with three carriages wants one of its own kind and three carriages.
    wanted[static_cast<std::size_t>(Carriage::kCarriageKind)] += vehicles->Count() - 1;
    for (std::size_t kind = 0; kind < wanted.size(); ++kind)
        if (wanted[kind] > 0 && g_GameControllerHooks.GetStock(game, static_cast<std::int32_t>(kind)) < wanted[kind])
            return false;
    // Runs only once every kind has passed the check above. The hook is called once per item.
    for (std::size_t kind = 0; kind < wanted.size(); ++kind)
        for (std::int32_t n = 0; n < wanted[kind]; ++n)
            g_GameControllerHooks.TakeStock(game, static_cast<std::int32_t>(kind));
    return true;
}

// Lays every vehicle out again from directedLink and offset. It must be called after a change to
// the offset or the vehicle list; SetOffset and AddVehicle do so themselves. The old place of the
// tail is read first, because the walker needs it to rebuild the path through a turn before the
// vehicles move.
void Train::PlaceVehicles()
{
    if (directedLink.IsEmpty() || vehicles->Count() == 0)
        return;
    // 1. The tail: where the rearmost placed vehicle stood.
    Ref<Track> tailTrack;
    std::int32_t tailDirection = 0;
    // Searches from the rear, because a vehicle just added has no far link yet and cannot tell
    // where the train stood. If no vehicle has one, the tail stays null.
    for (std::int32_t i = vehicles->Count() - 1; i >= 0; --i)
    {
        Ref<Carriage> vehicle = (*vehicles)[i];
        if (Ref<Link> rear = vehicle->GetFarLink())
        {
            tailDirection = vehicle->GetWalkerDirection();
            // Takes the piece at which travel enters that link: the last piece when facing
            // decreasing offsets, the first otherwise. The tail is therefore exact to the link,
            // not to the piece under the vehicle.
            tailTrack = tailDirection == 1 ? rear->GetLastTrack() : rear->GetFirstTrack();
            break;
        }
    }
    // 2-3. The walker at the lead position, moved to the locomotive's nose.
    const TrackPosition lead = directedLink.GetPositionAt(offset);
    // Without a piece under the lead there is nothing to lay out along, and the vehicles keep
    // their places.
    if (!lead.track)
        return;
    walker->Reset(lead.track, lead.Offset, directedLink.direction, tailTrack, tailDirection);
    Ref<Carriage> first = (*vehicles)[0];
    // The negative distance moves towards the front. Bounded, the walker stops at the end of the
    // usable track instead of reflecting, so a nose past the line's end stays straight ahead.
    walker->Step(true, -first->GetNearExtent());
    // 4. Each vehicle from the walker, coupled 32.5 behind the one before.
    for (std::int32_t i = 0; i < vehicles->Count(); ++i)
    {
        Ref<Carriage> vehicle = (*vehicles)[i];
        // Unbounded this time, so the following vehicles can trail round a turn at the line's end.
        // All vehicles share this one walker, so they have to be placed in list order.
        if (i > 0)
            walker->Step(false, kCoupling);
        vehicle->UpdatePlacement(walker);
    }
}

// The counterpart of the record constructor. Stop state and reservations are not stored; the
// constructor works out the stop state again from speed and offset.
Ref<TrainRecord> Train::ToRecord()
{
    auto record = quarn::New<TrainRecord>();
    record->index = index;
    record->linkId = directedLink.link ? directedLink.link->GetId() : 0;
    record->direction = directedLink.direction;
    record->offset = offset;
    record->speed = locomotive ? locomotive->GetSpeed() : 0.0f;
    // The lead vehicle's actual kind comes before spec, which is only the fallback for a train
    // without vehicles.
    record->specId = vehicles->Count() > 0 ? static_cast<std::int32_t>((*vehicles)[0]->GetKind())
                     : spec                ? static_cast<std::int32_t>(spec->GetId())
                                           : 0;
    // Held vehicles are provisional copies. A train with nothing but held vehicles yields an empty
    // list, which CheckRecord would refuse on restoring.
    for (const Ref<Carriage>& vehicle : *vehicles)
        if (vehicle->GetState() != kHeld)
            record->vehicles->Add(vehicle->ToRecord());
    return record;
}

// ---- Reservations ----

void Train::AddReservation(Ref<Peep> peep)
{
    reservedPeeps->Add(peep);
}

void Train::RemoveReservation(Ref<Peep> peep)
{
    reservedPeeps->Remove(peep);
}

// Lets a caller ask how many others hold a reservation: with three entries including this
// passenger it gives 2, and without the passenger 3.
std::int32_t Train::GetReservationCountExcluding(Ref<Peep> peep)
{
    const std::int32_t count = reservedPeeps->Count();
    return reservedPeeps->Contains(peep) ? count - 1 : count;
}

// Always works on entry 0 instead of iterating, because releasing a claim can remove entries from
// this list while the loop runs.
void Train::ReleaseReservations()
{
    while (reservedPeeps->Count() > 0)
    {
        Ref<Peep> first = (*reservedPeeps)[0];
        // A passenger now claimed by another train keeps that claim and only leaves this list.
        // Null entries are dropped the same way.
        if (first && first->IsClaimedBy(Ref<Train>(this)))
            first->ReleaseClaim();
        // The passenger's release removes it; anything else goes directly.
        if (reservedPeeps->Count() > 0 && (*reservedPeeps)[0] == first)
            reservedPeeps->RemoveAt(0);
    }
}

// ---- Queries ----

void Train::SetOffset(float value)
{
    // Skips the relayout when nothing changed. A new value is stored as given, without the clamp
    // the record constructor applies.
    if (value == offset)
        return;
    offset = value;
    PlaceVehicles();
}

// The train keeps no line of its own; it belongs to the line of the link it stands on. Off a link
// this is null, and GetWorld and the colour queries fall back in turn.
Ref<TransitLine> Train::GetLine()
{
    return directedLink.link ? directedLink.link->GetLine() : nullptr;
}

Ref<WorldController> Train::GetWorld()
{
    Ref<TransitLine> line = GetLine();
    return line ? line->GetWorld() : nullptr;
}

std::int32_t Train::GetWorldTick()
{
    Ref<WorldController> world = GetWorld();
    // 0 stands for "no world or no clock", so it cannot be told apart from a real tick 0.
    if (!world || !world->GetClock())
        return 0;
    return world->BeatAtTime(0.0f);
}

std::int32_t Train::GetLineColour()
{
    Ref<TransitLine> line = GetLine();
    // -1 marks a train without a line, so check it before using the result as a slot.
    return line ? line->GetColorSlot() : -1;
}

OmbraEngine::Color32 Train::GetLineRgba()
{
    Ref<TransitLine> line = GetLine();
    return line ? line->GetColor() : Color32(0, 0, 0, 255);
}

// Numbers the passengers through the whole train, lead vehicle first. With 4 and 2 aboard, seat 5
// skips the first vehicle's 4 and becomes 1 in the second; seat 6 gives null.
Ref<Peep> Train::GetPeepAt(std::int32_t seat)
{
    for (const Ref<Carriage>& vehicle : *vehicles)
    {
        const std::int32_t count = vehicle->GetPeepCount();
        // A negative seat ends here at the first vehicle and gives null.
        if (seat < count)
            return seat < 0 ? nullptr : vehicle->GetPeepAt(seat);
        seat -= count;
    }
    return nullptr;
}

std::int32_t Train::GetPeepCount()
{
    std::int32_t count = 0;
    for (const Ref<Carriage>& vehicle : *vehicles)
        count += vehicle->GetPeepCount();
    return count;
}

std::int32_t Train::GetFreeSeats()
{
    std::int32_t free = 0;
    for (const Ref<Carriage>& vehicle : *vehicles)
        free += vehicle->GetFreeSeats();
    return free;
}

std::int32_t Train::GetFreeSeatsAfterStop()
{
    std::int32_t free = 0;
    for (const Ref<Carriage>& vehicle : *vehicles)
        free += vehicle->GetProjectedFree();
    return free;
}

std::int32_t Train::CountPeepsDueSoon()
{
    // A standing train counts only passengers with 0 stops left on it; a moving one also counts
    // those with 1. Negative stop counts are never included.
    const std::int32_t horizon = stopped ? 0 : 1;
    std::int32_t count = 0;
    for (const Ref<Carriage>& vehicle : *vehicles)
        for (std::int32_t i = 0; i < vehicle->GetPeepCount(); ++i)
        {
            const std::int32_t stops = vehicle->GetPeepAt(i)->GetRouteSummary().StopsOnFirstTrain;
            count += stops >= 0 && stops <= horizon ? 1 : 0;
        }
    return count;
}

std::int32_t Train::CountPeepsWithShape(std::int32_t shape)
{
    std::int32_t count = 0;
    for (const Ref<Carriage>& vehicle : *vehicles)
        count += vehicle->CountSymbol(shape);
    return count;
}

bool Train::Carries(Ref<Peep> peep)
{
    for (const Ref<Carriage>& vehicle : *vehicles)
        if (vehicle->Contains(peep))
            return true;
    return false;
}

bool Train::HasLeavingVehicle()
{
    for (const Ref<Carriage>& vehicle : *vehicles)
        if (vehicle->GetState() == kLeaving)
            return true;
    return false;
}

bool Train::IsOnKind8Link()
{
    // Tests for the Retired kind; a train without a link gives false.
    return directedLink.link && directedLink.link->GetKind() == LinkKind::Retired;
}

// Passes over rear vehicles that have no far link yet. Vehicle 0 is not asked, so a lone
// locomotive reports the train's own link.
Ref<Link> Train::GetTailLink()
{
    for (std::int32_t i = vehicles->Count() - 1; i >= 1; --i)
        if (Ref<Link> rear = (*vehicles)[i]->GetFarLink())
            return rear;
    return directedLink.link;
}

Ref<Station> Train::GetStoppedStation()
{
    // Null while moving, unlike GetTargetStation, which answers in either state.
    return stopped && targetEnd ? targetEnd->GetStation() : nullptr;
}

Ref<Station> Train::GetTargetStation()
{
    return targetEnd ? targetEnd->GetStation() : nullptr;
}

Ref<Station> Train::GetNextStation()
{
    // While standing, the answer is the station the train stands at. While moving it comes from
    // the current link's finish end, not from targetEnd.
    if (stopped)
        return targetEnd ? targetEnd->GetStation() : nullptr;
    return directedLink.link ? directedLink.GetFinishEnd()->GetStation() : nullptr;
}

// The result is squared, so compare it with a squared limit. -1 means there was nothing to measure
// and has to be ruled out first, as it would pass any "closer than" test.
float Train::GetMinSqrDistanceTo(TrackPosition at)
{
    if (vehicles->Count() == 0 || !at.track)
        return -1.0f;
    const Vector2 point = at.GetPoint();
    float best = -1.0f;
    for (const Ref<Carriage>& vehicle : *vehicles)
    {
        const float d = (vehicle->GetPosition() - point).get_sqrMagnitude();
        // A squared distance is never negative, so a negative best can only mean that no vehicle
        // has been measured yet.
        if (best < 0.0f || d < best)
            best = d;
    }
    return best;
}

OmbraEngine::Vector2 Train::GetLabelPoint()
{
    const float r = vehicles->Count() > 0 ? (*vehicles)[0]->get_Rotation() * OmbraEngine::Mathf::Deg2Rad : 0.0f;
    // Lifts the label along the lead vehicle's own up direction: at 0 degrees it sits kLabelLift
    // above position, at 90 degrees the same distance along positive x.
    return position + Vector2(kLabelLift * std::sin(r), kLabelLift * std::cos(r));
}

bool Train::IsCallingAt(Ref<Station> station)
{
    // The separate test for a station keeps a null argument from matching an end that has none.
    return stopped && targetEnd && targetEnd->GetStation() && targetEnd->GetStation() == station;
}

void Train::MirrorOffset()
{
    // Re-expresses the same place as seen from the other end: 30 on a link of 100 becomes 70. Only
    // the number changes; the direction is not flipped and the vehicles are not laid out again, so
    // both remain with the caller.
    offset = directedLink.GetLength() - offset;
}

// ---- Appearance ----

void Train::SetHighlighted(bool on)
{
    if (on == highlighted)
        return;
    highlighted = on;
    // The running tween is destroyed first, or two tweens would drive the scale towards different
    // targets after a quick toggle.
    if (highlightTween)
    {
        highlightTween->Destroy();
        highlightTween = nullptr;
    }
    Ref<TweenConfig> config = quarn::New<TweenConfig>()
                                  ->AddFloatProperty(quarn::Str("Scale"), false, on ? HighlightScale : 1.0f)
                                  ->SetEaseType(on ? EaseType::ElasticOut : EaseType::BackOut);
    highlightTween = TweenManager::To(Ref<Train>(this), kHighlightTime, config);
}

void Train::Recolour(float duration)
{
    Ref<TransitLine> line = GetLine();
    if (!line)
        return;
    // Riders are recoloured at once, while each vehicle's body fades over the given duration.
    for (const Ref<Carriage>& vehicle : *vehicles)
    {
        vehicle->TweenColour(line->GetColor(), duration);
        vehicle->RecolourRiders();
    }
}

// For a train 3 whose vehicles have ids 7 and 8 the text reads "Train 3 loco 7 [7, 8]"; without a
// locomotive the id is -1.
Ref<quarn::String> Train::ToString()
{
    std::string text = "Train " + std::to_string(index) + " loco " +
                       std::to_string(locomotive ? locomotive->GetVehicleId() : -1) + " [";
    for (std::int32_t i = 0; i < vehicles->Count(); ++i)
        text += (i > 0 ? ", " : "") + std::to_string((*vehicles)[i]->GetVehicleId());
    return quarn::Str(text + "]");
}

// Gives each vehicle's own passenger text, then the ids of the reserved passengers in parentheses,
// which are empty if there are none.
Ref<quarn::String> Train::DescribePassengers()
{
    std::string text;
    for (const Ref<Carriage>& vehicle : *vehicles)
        text += vehicle->DescribePassengers()->ToUtf8() + " ";
    text += "(";
    for (std::int32_t i = 0; i < reservedPeeps->Count(); ++i)
        text += (i > 0 ? "," : "") + std::to_string((*reservedPeeps)[i]->GetId());
    return quarn::Str(text + ")");
}

void Train::QuarnDescribe(quarn::ClassBuilder<Train>& quarnBuilder)
{
    QUARN_STATIC_FIELD(HighlightScale);
    QUARN_STATIC_FIELD(SortScratch);
    QUARN_FIELD(spec);
    QUARN_FIELD(locomotive);
    QUARN_FIELD(vehicles);
    QUARN_FIELD(walker);
    QUARN_FIELD(directedLink);
    QUARN_FIELD(offset);
    QUARN_FIELD(targetEnd);
    QUARN_FIELD(announcedEnd);
    QUARN_FIELD(stopped);
    QUARN_FIELD(arrivalTime);
    QUARN_FIELD(reservationsReleased);
    QUARN_FIELD(stopState);
    QUARN_FIELD(departureTime);
    QUARN_FIELD(removalTime);
    QUARN_FIELD(lastTick);
    QUARN_FIELD(reservedPeeps);
    QUARN_FIELD(trackFlag);
    QUARN_FIELD(position);
    QUARN_FIELD(relocateRequested);
    QUARN_FIELD(distanceToNextEnd);
    QUARN_FIELD(nextEnd);
    QUARN_FIELD(lastStation);
    QUARN_FIELD(highlighted);
    QUARN_FIELD(scale);
    QUARN_FIELD(highlightTween);
    QUARN_FIELD(index);
    QUARN_FIELD(lineSlot);
    QUARN_FIELD(willStop);
    QUARN_FIELD(aheadFound);
    QUARN_FIELD(aheadDistance);
    QUARN_FIELD(aheadRemaining);
    QUARN_METHOD(CheckRecord);
    QUARN_METHOD(FromRecord);
    QUARN_METHOD(Place);
    QUARN_METHOD(AddVehicle);
    QUARN_METHOD(AddCarriage);
    QUARN_METHOD(RemoveVehicles);
    QUARN_METHOD(TakeVehiclesFromStock);
    QUARN_METHOD(PlaceVehicles);
    QUARN_METHOD(ToRecord);
    QUARN_METHOD(AddReservation);
    QUARN_METHOD(RemoveReservation);
    QUARN_METHOD(GetReservationCountExcluding);
    QUARN_METHOD(GetReservationCount);
    QUARN_METHOD(ReleaseReservations);
    QUARN_METHOD(GetSpec);
    QUARN_METHOD(GetLocomotive);
    QUARN_METHOD(GetVehicle);
    QUARN_METHOD(GetVehicleCount);
    QUARN_METHOD(GetDirectedLink);
    QUARN_METHOD(GetDirection);
    QUARN_METHOD(GetOffset);
    QUARN_METHOD(SetOffset);
    QUARN_METHOD(GetIndex);
    QUARN_METHOD(GetLineSlot);
    QUARN_METHOD(SetLineSlot);
    QUARN_METHOD(GetLine);
    QUARN_METHOD(GetWorld);
    QUARN_METHOD(GetWorldTick);
    QUARN_METHOD(GetLineColour);
    QUARN_METHOD(GetLineRgba);
    QUARN_METHOD(GetPeepAt);
    QUARN_METHOD(GetPeepCount);
    QUARN_METHOD(GetPassengerCount);
    QUARN_METHOD(GetFreeSeats);
    QUARN_METHOD(GetFreeSeatsAfterStop);
    QUARN_METHOD(CountPeepsDueSoon);
    QUARN_METHOD(CountPeepsWithShape);
    QUARN_METHOD(Carries);
    QUARN_METHOD(HasLeavingVehicle);
    QUARN_METHOD(IsOnKind8Link);
    QUARN_METHOD(GetTailLink);
    QUARN_METHOD(GetStoppedStation);
    QUARN_METHOD(GetTargetStation);
    QUARN_METHOD(GetNextStation);
    QUARN_METHOD(GetMinSqrDistanceTo);
    QUARN_METHOD(GetLabelPoint);
    QUARN_METHOD(IsCallingAt);
    QUARN_METHOD(MirrorOffset);
    QUARN_METHOD(MarkRouteDirty);
    QUARN_METHOD(IsHighlighted);
    QUARN_METHOD(SetHighlighted);
    QUARN_METHOD(GetScale);
    QUARN_METHOD(SetScale);
    // The highlight tween drives the scale by name.
    QUARN_METHOD_AS("get_Scale", &Train::GetScale);
    // Together with get_Scale this matches the "Scale" property that SetHighlighted names in its
    // tween, so the names have to change together.
    QUARN_METHOD_AS("set_Scale", &Train::SetScale);
    QUARN_METHOD(RefreshColour);
    QUARN_METHOD(Recolour);
    QUARN_METHOD(ToString, quarn::MethodFlags::Virtual);
    QUARN_METHOD(DescribePassengers);
    QUARN_METHOD(EstimateDriveTime);
    QUARN_METHOD(EstimateDwellTime);
    QUARN_METHOD(Move);
    QUARN_METHOD(UpdateStop);
    QUARN_METHOD(SnapToLine);
    QUARN_METHOD(Reverse);
    QUARN_METHOD(GetNextStopEnd);
    QUARN_METHOD(GetNextStopStation);
    QUARN_METHOD(ShouldStop);
    QUARN_METHOD(ProcessStop);
    QUARN_METHOD(DistanceToTrainAhead);
    QUARN_METHOD(CompareForBoarding);
    QUARN_METHOD(PostRunningEvent);
}

}  // namespace Game

QUARN_DEFINE(Game::TrainRecord);
QUARN_DEFINE(Game::Train);
