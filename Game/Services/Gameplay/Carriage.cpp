// Carriage: the stored record; construction and seats; placement on the
// tracks; passengers; state, colour and removal; sound; press and drag.

#include "Game/Services/Gameplay/Carriage.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/MapTheme.h"
#include "Game/Foundation/Segment2D.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/MapView.h"
#include "Game/Network/World/SoundHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/Services/Gameplay/Peep.h"
#include "Game/Services/Gameplay/PeepQueue.h"
#include "Game/Shapes/Geometry2D.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Tracks/TrackWalker.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Simulation/Trains/TrainSet.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using OmbraEngine::Vector2;
using quarn::Ref;

namespace
{

constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kSeatOffsetX = -6.5f;
// SetSeatCount works out its columns with a literal 2 instead of this constant, so a different row
// width means changing both.
constexpr std::int32_t kSeatsPerRow = 2;

}  // namespace

// ---- VehicleRecord ----

VehicleRecord::VehicleRecord(std::int32_t vehicleIndex) : index(vehicleIndex), passengers(quarn::New<PassengerList>())
{
}

// Write calls through each entry without a null check, so only real records belong in the list.
void VehicleRecord::AddPassenger(Ref<PeepRecord> record)
{
    passengers->Add(record);
}

Ref<PeepRecord> VehicleRecord::GetPassenger(std::int32_t i)
{
    return (*passengers)[i];
}

std::int32_t VehicleRecord::GetCount()
{
    return passengers->Count();
}

// The order is index, passenger count, then the passengers one after another. Read depends on
// exactly this order, so the two have to change together.
bool VehicleRecord::Write(Ref<quarn::BinaryWriter> writer)
{
    writer->Write(index);
    writer->Write(passengers->Count());
    for (const Ref<PeepRecord>& passenger : *passengers)
        passenger->Write(writer);
    return true;
}

// Returns null for a negative count, a count too large for the remaining data, a passenger that
// cannot be read, or data that ends early. After a null the stream stands somewhere inside the
// record, so a caller cannot simply go on with the next one.
Ref<VehicleRecord> VehicleRecord::Read(Ref<quarn::BinaryReader> reader)
{
    try
    {
        auto record = quarn::New<VehicleRecord>(reader->ReadInt32());
        const std::int32_t count = reader->ReadInt32();
        Ref<quarn::Stream> stream = reader->get_BaseStream();
        // The count is compared with the bytes left before any passenger is read, so a damaged
        // count cannot start a long loop of allocations. The product is taken in 64 bits because a
        // count near two billion times the record size would overflow 32 bits and could pass as
        // small.
        const std::int64_t left = stream->get_Length() - stream->get_Position();
        if (count < 0 || static_cast<std::int64_t>(count) * PeepRecord::kByteSize > left)
        {
            OmbraEngine::Debug::LogError(quarn::Str("VehicleRecord.Read: vehicle " + std::to_string(record->index) +
                                                    " lists " + std::to_string(count) +
                                                    " passengers, more than the data holds"));
            return nullptr;
        }
        for (std::int32_t i = 0; i < count; ++i)
        {
            // One unreadable passenger gives up the whole vehicle, so a partly filled record is
            // never returned.
            Ref<PeepRecord> passenger = PeepRecord::Read(reader);
            if (!passenger)
                return nullptr;
            record->passengers->Add(passenger);
        }
        return record;
    }
    catch (const quarn::ManagedException& e)
    {
        // Only the end of the data is turned into a null result; any other managed exception goes
        // on to the caller unchanged.
        if (!e.Is<quarn::EndOfStreamException>())
            throw;
        OmbraEngine::Debug::LogError(quarn::Str("VehicleRecord.Read: the data ends early; no vehicle read"));
        return nullptr;
    }
}

void VehicleRecord::QuarnDescribe(quarn::ClassBuilder<VehicleRecord>& quarnBuilder)
{
    QUARN_FIELD(index);
    QUARN_FIELD(passengers);
    QUARN_METHOD(GetIndex);
    QUARN_METHOD(SetIndex);
    QUARN_METHOD(AddPassenger);
    QUARN_METHOD(GetPassenger);
    QUARN_METHOD(GetCount);
    QUARN_METHOD(Write);
    QUARN_METHOD(Read);
}

// ---- Construction and seats ----

std::int32_t Carriage::ComputeVehicleId(std::int32_t lineIndex, std::int32_t trainNumber, std::int32_t vehicleIndex)
{
    assert(vehicleIndex >= 0 && vehicleIndex < Train::kMaxVehicles && "a train has at most 256 vehicles");
    assert(trainNumber >= 0 && trainNumber < Train::kMaxVehicles && "train numbers of a line lie in 0-255");
    const std::int64_t id = static_cast<std::int64_t>(lineIndex) * 65536 +
                            static_cast<std::int64_t>(trainNumber) * 256 + static_cast<std::int64_t>(vehicleIndex);
    // The cast keeps the value for line indices below 32768. SetSeatCount and SetLength also
    // double the id for their keys, which fits in 32 bits only for line indices below 16384.
    return static_cast<std::int32_t>(id);
}

Carriage::Carriage(Ref<Train> owner, std::int32_t vehicleIndex, TallyKind vehicleKind)
    : incoming(quarn::New<PeepList>(kPendingCapacity)), outgoing(quarn::New<PeepList>(kPendingCapacity)),
      index(vehicleIndex), kind(vehicleKind), scratchWalker(quarn::New<TrackWalker>())
{
    // 1-3. The owner and the id.
    train = owner;
    // The line, world and capacity lookups all go through `train`, so it has to be set before this
    // point. The id in turn has to be ready before SetSeatCount, which derives its keys from it.
    // Without an owner or a line the missing parts of the id count as 0.
    Ref<TransitLine> line = GetLine();
    vehicleId = ComputeVehicleId(line ? line->GetIndex() : 0, owner ? owner->GetIndex() : 0, index);
    // 4. Into the map's vehicle layer.
    if (Ref<WorldController> world = GetWorld())
        world->GetView()->GetLayer(MapView::kVehicleLayer)->AddChild(Ref<Carriage>(this));
    // 5. The seats.
    SetSeatCount(GetCapacity());
    // 6. The sound.
    walkerDirection = 0;
    // These gains belong to this vehicle until Detach releases them.
    panGains = g_SoundHooks.CreatePanGains();
}

Carriage::Carriage(Ref<Train> owner, Ref<VehicleRecord> record) : Carriage(owner, record, kCarriageKind) {}

Carriage::Carriage(Ref<Train> owner, Ref<VehicleRecord> record, TallyKind vehicleKind)
    : Carriage(owner, record->GetIndex(), vehicleKind)
{
    // The delegated constructor has already built the seats by now, and PlacePassenger needs them.
    SeatStoredPassengers(record);
}

// Each passenger goes back to its stored seat number, so gaps between riders survive saving and
// loading. A record that yields no passenger is skipped and its seat stays empty.
void Carriage::SeatStoredPassengers(Ref<VehicleRecord> record)
{
    Ref<WorldController> world = GetWorld();
    Ref<MapTheme> theme = world ? world->GetTheme() : nullptr;
    for (std::int32_t i = 0; i < record->GetCount(); ++i)
    {
        Ref<PeepRecord> stored = record->GetPassenger(i);
        if (Ref<Peep> peep = Peep::FromRecord(theme, stored))
            PlacePassenger(peep, stored->seat);
    }
}

void Carriage::SetSeatCount(std::int32_t seatCount)
{
    // Zero seats still make one column: the body keeps its shortest length.
    const std::int32_t columns = std::max(1, (seatCount + 1) / 2);
    // An odd seat count rounds up to a full column: 5 or 6 seats both give 3 columns.
    const float c = static_cast<float>(columns);
    // This is the mean of the columns' own length and kBodyMiddle, so short bodies come out longer
    // than their seats need and long ones are squeezed. The columns then share the body evenly.
    // With 3 columns the outermost lies (3 - 1) * spacing / 2, one whole spacing, from the middle.
    const float bodyLength = kSeatWidth * c + (kBodyMiddle - kSeatWidth * c) / 2.0f;
    const float spacing = bodyLength / c;
    const float halfSpan = (c - 1.0f) * spacing / 2.0f;
    // When the seats exist, only their spacing and position are renewed. The number of seats, the
    // vehicle's length and the body stay as the first call made them.
    if (seats)
    {
        seats->SetPosition(kSeatOffsetX, halfSpan);
        seats->SetSpacing(kSeatWidth, spacing);
        seats->Layout();
        SetSeatSpacing(spacing);
        seats->set_Y(halfSpan);
        return;
    }
    // Written directly because SetSeatSpacing would call into `seats`, which does not exist until
    // the next statement.
    seatSpacing = spacing;
    seats = quarn::New<PeepQueue>(seatCount, kSeatsPerRow, true, vehicleId * 2, kSeatWidth, spacing);
    seats->SetPosition(kSeatOffsetX, halfSpan);
    seats->set_Scale(kSeatScale);
    // The seated passengers are drawn as copies of the seats' batch, on the
    // vehicles' layer.
    seats->SetIndicatorLayer(DrawLayers::IndexOf(DrawLayers::kVehiclesLayerName));
    seats->ShowIndicator();
    AddChild(seats);
    SetLength(bodyLength);
}

// The first change of length also builds the body, once. Later changes only affect the spans used
// for placement and leave the body's shape alone.
void Carriage::SetLength(float value)
{
    if (value == length)
        return;
    length = value;
    if (body)
        return;
    // Without a world (a vehicle made outside a game) there is no map to
    // draw the body on.
    Ref<TransitLine> line = GetLine();
    if (!line || !g_DrawLayerIndexQuery)
        return;
    body = ShapeLibrary::GetInstance()->CreateVehicleBodyNode(
        line->GetColor(), static_cast<std::int32_t>(GetKind()), GetCapacity(), ColorPair::IsAlternatePaletteOn(),
        DrawLayers::IndexOf(DrawLayers::kVehiclesLayerName), GetWorld()->GetVariant());
    // Each vehicle uses two neighbouring keys, the even one handed to the seats and the odd one
    // for the body. Id 5 has 10 and 11, id 6 starts at 12, so the parts of two vehicles never
    // interleave.
    body->set_SortKey(vehicleId * 2 + 1);
    AddChild(body);
}

// A changed value needs the seats to exist already. The spacing across the row is read back and
// kept; only the one along the body changes.
void Carriage::SetSeatSpacing(float value)
{
    if (value == seatSpacing)
        return;
    seatSpacing = value;
    seats->SetSpacing(seats->GetSpacing().x, value);
    seats->Layout();
}

// The body takes the train's scale, or 1 without a train, while the riders are set to scale 1 and
// moved under `owner`. With a null `owner` the riders stay in the containers they have.
void Carriage::RefreshOwner(Ref<SceneContainer> owner)
{
    const float trainScale = train ? train->GetScale() : 1.0f;
    if (body)
        body->set_Scale(trainScale);
    Redraw(true, false, false);
    for (std::int32_t i = 0; i < seats->GetCount(); ++i)
    {
        Ref<Peep> peep = seats->GetAt(i);
        if (peep->get_Container() != owner && owner)
            owner->AddChild(peep);
        peep->set_Scale(1.0f);
    }
}

// ---- Placement ----

void Carriage::HalfSpans(float& g, float& h)
{
    // Only the front span uses the stretched length, so on a long lead vehicle the node sits off
    // the middle of the chord. A body no longer than it is wide would get a zero or negative span
    // and falls back to a quarter of its length. If kBodyWidth were 10, a length of 30 would give
    // 10, and a length of 10 would give 2.5 instead of 0.
    const float a = GetKind() == kLongLeadKind ? length * kLongLeadFactor : length;
    g = (a - kBodyWidth) / 2.0f;
    if (g <= 0.0f)
        g = a / 4.0f;
    h = (length - kBodyWidth) / 2.0f;
    if (h <= 0.0f)
        h = length / 4.0f;
}

float Carriage::GetNearExtent()
{
    float g = 0.0f;
    float h = 0.0f;
    HalfSpans(g, h);
    return g;
}

float Carriage::GetFarExtent()
{
    float g = 0.0f;
    float h = 0.0f;
    HalfSpans(g, h);
    return h;
}

// Moves the caller's walker as well as the vehicle: it is left at the rear pivot, not at the place
// it came in with. A caller that still needs the front position has to keep it beforehand.
void Carriage::UpdatePlacement(Ref<TrackWalker> walker)
{
    // 1. The half spans ahead of (g) and behind (h) the node.
    float g = 0.0f;
    float h = 0.0f;
    HalfSpans(g, h);
    const float span = g + h;
    // 2. The front pivot where the walker is, the rear one a chord behind.
    TrackPosition nearPosition = walker->GetPosition();
    TrackPosition farPosition = walker->Advance(span);
    walkerDirection = walker->GetDirection();
    // 3. A rear pivot well off the pieces' ends: the rear pivot goes back
    // onto them and the front pivot is found ahead of it along the pieces.
    const float o = farPosition.Offset;
    const float pieceLength = farPosition.track->GetLength();
    // How far the rear pivot lies outside its piece. On a piece of length 50, offset 58 gives 8,
    // offset -3 gives 3 and offset 20 gives 0. An overshoot of up to h is accepted as it is.
    const float overshoot = o < 0.0f ? -o : o > pieceLength ? o - pieceLength : 0.0f;
    if (overshoot > h)
    {
        farPosition = walker->Step(false, 0.0f);
        // The front pivot is searched with a separate walker so that the caller's walker stays at
        // the rear pivot. The trail is copied entry by entry, because sharing the list would let
        // one walker's steps change the other's.
        scratchWalker->track = walker->track;
        scratchWalker->offset = walker->offset;
        scratchWalker->direction = walker->direction;
        scratchWalker->trail->Clear();
        for (std::int32_t i = 0; i < walker->trail->Count(); ++i)
            scratchWalker->trail->Add((*walker->trail)[i]);
        nearPosition = scratchWalker->Step(true, -span);
        walkerDirection = walker->GetDirection();
    }
    // 4-5. The node on the chord. A body without a span has no direction.
    const float reach = std::fabs(g) + std::fabs(h);
    // Guards the division below. Position, links, body ends and sound gains then keep their values
    // from the previous placement, although the walker has already moved.
    if (reach == 0.0f)
        return;
    const Vector2 nearPoint = nearPosition.GetPoint();
    const Vector2 farPoint = farPosition.GetPoint();
    // Dividing by the nominal span rather than the measured distance puts the node at the share h
    // / (g + h) of the chord from the rear, even where a bend brings the pivots closer together.
    // With g = h = 10, a front at (0, 20) and a rear at (0, 0), the node lands at (0, 10).
    const Vector2 direction = (nearPoint - farPoint) / reach;
    const Vector2 at = farPoint + direction * h;
    SetPosition(at.x, at.y);
    // The arguments are x before y, so the angle counts from the y axis: a vehicle pointing along
    // +y has rotation 0, one along +x has 90.
    set_Rotation(std::atan2(direction.x, direction.y) * kDegreesPerRadian);
    // 6-7. The links under the pivots, the body for picking.
    SetLinks(nearPosition.GetLink(), farPosition.GetLink());
    bodyStart = nearPoint;
    bodyEnd = farPoint;
    // 8. The sound between the two channels.
    if (Ref<WorldController> world = GetWorld())
    {
        // GetVolume reads the node's position, so this has to follow SetPosition. The two gains
        // add up to the volume: volume 0.8 at a pan of 0.25 gives 0.6 on channel 0 and 0.2 on
        // channel 1.
        const float volume = GetVolume();
        const float pan = world->ScreenFractionX(at.x, at.y);
        g_SoundHooks.SetPanGain(panGains, 0, volume * (1.0f - pan));
        g_SoundHooks.SetPanGain(panGains, 1, volume * pan);
    }
}

// Tells only the links that are really left or entered. Going from (A, B) to (B, C) removes the
// vehicle from A and adds it to C, while B hears nothing. Swapping (A, B) to (B, A) just exchanges
// the fields.
void Carriage::SetLinks(Ref<Link> nearOne, Ref<Link> farOne)
{
    if (nearOne == nearLink && farOne == farLink)
        return;
    auto touches = [](const Ref<Link>& link, const Ref<Link>& a, const Ref<Link>& b) {
        return link && (link == a || link == b);
    };
    Ref<Carriage> self(this);
    if (nearLink && !touches(nearLink, nearOne, farOne))
        nearLink->RemoveVehicle(self);
    // With both pivots on one link the vehicle is registered there once, so the second removal,
    // like the second addition below, is skipped when the pair is equal.
    if (farLink && farLink != nearLink && !touches(farLink, nearOne, farOne))
        farLink->RemoveVehicle(self);
    if (nearOne && !touches(nearOne, nearLink, farLink))
        nearOne->AddVehicle(self);
    if (farOne && farOne != nearOne && !touches(farOne, nearLink, farLink))
        farOne->AddVehicle(self);
    // Stored last, because the tests above compare the old pair with the new one.
    nearLink = nearOne;
    farLink = farOne;
}

// Measured to the line between the pivots of the last UpdatePlacement. Points within kPickMargin
// of it all give 0, so overlapping vehicles can tie.
float Carriage::PickDistance(Vector2 point)
{
    return std::max(0.0f, Geometry2D::PointSegmentDistance(Segment2D(bodyStart, bodyEnd), point) - kPickMargin);
}

void Carriage::Update(Ref<TimeStep> step)
{
    if (train)
        set_Scale(train->GetScale());
    seats->Update(step, 1.0f);
}

// ---- Passengers ----

void Carriage::PlacePassenger(Ref<Peep> peep, std::int32_t seat)
{
    // Taken off the incoming list as it is seated, otherwise GetProjectedCount would count the
    // passenger twice. For stored passengers the list is empty and this changes nothing.
    incoming->Remove(peep);
    ColourRider(peep);
    seats->Add(peep, seat);
}

void Carriage::ColourRider(Ref<Peep> peep)
{
    // The body has the line's colour: a rider in that colour would vanish on
    // it. Riders keep the passengers' own colour, as they have at the
    // stations, resolved for the palette in force.
    Ref<WorldController> world = GetWorld();
    if (Ref<MapTheme> theme = world ? world->GetTheme() : nullptr)
        peep->SetColour(ColorPair::ResolveCurrent(theme->GetPassengerColour()));
}

// Only seated riders are repainted here; those still on the way in get their colour when
// PlacePassenger seats them.
void Carriage::RecolourRiders()
{
    for (std::int32_t i = 0; i < seats->GetCount(); ++i)
        ColourRider(seats->GetAt(i));
}

// Leaves the outgoing list and the seat together. A passenger removed from the seats alone would
// still be subtracted from the projected count.
void Carriage::RemovePassenger(Ref<Peep> peep)
{
    outgoing->Remove(peep);
    seats->Remove(peep);
}

void Carriage::AddIncoming(Ref<Peep> peep)
{
    // A repeated call has no effect, so the projected numbers count each arrival once.
    if (incoming->Contains(peep))
        return;
    incoming->Add(peep);
    // A passenger on its way in holds no place on a train any more.
    if (peep->HasClaim())
        peep->ReleaseClaim();
}

// The passenger keeps its seat until RemovePassenger is called. Until then it counts as seated and
// as outgoing, and the two cancel out in GetProjectedCount.
void Carriage::AddOutgoing(Ref<Peep> peep)
{
    if (!outgoing->Contains(peep))
        outgoing->Add(peep);
}

void Carriage::ClearPending()
{
    Ref<Carriage> self(this);
    // Each entry leaves the list before its passenger is told, and the loop asks for the count
    // again every time, so it stays valid even if the passenger's reaction changes the list.
    while (incoming->Count() > 0)
    {
        Ref<Peep> peep = (*incoming)[0];
        incoming->RemoveAt(0);
        // A passenger that has since been assigned to another vehicle keeps that boarding; it is
        // only dropped from this list.
        if (peep->GetVehicle() == self)
            peep->SetBoarding(nullptr, -1.0f);
    }
    while (outgoing->Count() > 0)
    {
        Ref<Peep> peep = (*outgoing)[0];
        outgoing->RemoveAt(0);
        peep->SetAlighting(nullptr, -1.0f);
    }
}

Ref<Carriage::PeepList> Carriage::SelectAlighting(Ref<Station> station, Ref<Station> nextStation, Ref<Train> owner)
{
    // Those the train would not take on from here if they stood on the
    // platform: their journey, planned afresh, does not go on with it.
    return seats->SelectStayers(station, nextStation, owner);
}

bool Carriage::Contains(Ref<Peep> peep)
{
    return seats->Contains(peep);
}

Ref<Carriage::PeepList> Carriage::GetPassengers()
{
    return seats->ToList();
}

Ref<Peep> Carriage::GetPeepAt(std::int32_t n)
{
    return seats->GetAt(n);
}

std::int32_t Carriage::GetPeepCount()
{
    return seats->GetCount();
}

std::int32_t Carriage::CountSymbol(std::int32_t symbol)
{
    return seats->CountSymbol(symbol);
}

void Carriage::RecordStation(Ref<Station> station)
{
    seats->RecordStation(station);
}

void Carriage::AddTime(float amount)
{
    seats->AddTime(amount);
}

// The number aboard once all pending moves are done: 4 seated, 2 on the way in and 1 on the way
// out give 5.
std::int32_t Carriage::GetProjectedCount()
{
    return GetPeepCount() + incoming->Count() - outgoing->Count();
}

std::int32_t Carriage::GetFreeSeats()
{
    return seats->GetFree();
}

// The counterpart for seats: 2 free, 1 leaving and 2 arriving give 1. The result turns negative
// when more arrivals are pending than seats will be free.
std::int32_t Carriage::GetProjectedFree()
{
    return GetFreeSeats() + outgoing->Count() - incoming->Count();
}

// Reads the train's current spec, not the seats that were built, so it drops to 0 after Detach
// while the seats remain.
std::int32_t Carriage::GetCapacity()
{
    Ref<TrainSpec> spec = train ? train->GetSpec() : nullptr;
    return spec ? spec->GetSeatCount() : 0;
}

// ---- State, colour, removal ----

void Carriage::SetState(std::int32_t value)
{
    // Setting the same state again does nothing at all: no new fade, no sound and no
    // OnStateChanged.
    if (value == state)
        return;
    // A fade still running would go on writing its colours over the one chosen for the new state,
    // most visibly over the immediate colour of kHeld.
    if (colourTween)
    {
        colourTween->Destroy();
        colourTween = nullptr;
    }
    state = value;
    Ref<TransitLine> line = GetLine();
    if (line)
    {
        if (value == Train::kLeaving)
        {
            TweenColour(line->GetRetiredColor(), kColourTime);
        }
        else if (value == Train::kHeld)
        {
            SetColour(line->GetRetiredColor());
        }
        else if (value == Train::kRunning)
        {
            TweenColour(line->GetColor(), kColourTime);
            g_SoundHooks.PostVehicleEvent(kRunningEvent, Ref<Carriage>(this), g_SoundHooks.GetDspTime());
        }
    }
    // The connections are marked only for a train that has a directed link. OnStateChanged comes
    // last, so it already sees the new state and colour.
    if (train && !train->GetDirectedLink().IsEmpty())
        if (Ref<WorldController> world = GetWorld())
            world->MarkConnectionsDirty();
    OnStateChanged(value);
}

void Carriage::TweenColour(Color32 colour, float duration)
{
    if (colourTween)
    {
        colourTween->Destroy();
        colourTween = nullptr;
    }
    // Without a duration or a body there is nothing to fade; the colour is set at once and no
    // tween is kept.
    if (duration <= 0.0f || !body)
    {
        SetColour(colour);
        return;
    }
    // The tween finds its target by the name "Color", which corresponds to the get_Color and
    // set_Color accessors registered in QuarnDescribe. Renaming those means changing this string
    // too.
    Ref<TweenConfig> config =
        quarn::New<TweenConfig>()->AddColor32Property(quarn::Str("Color"), colour, false)->SetEaseType(0);
    colourTween = TweenManager::To(Ref<Carriage>(this), duration, config);
    colourTween->SetOnComplete(quarn::MakeDelegate(Ref<Carriage>(this), &Carriage::OnColourTweenDone));
}

void Carriage::OnColourTweenDone(Ref<TweenBase> tween)
{
    // Clears the field only for the tween that finished, so a late call from an older one cannot
    // make the vehicle forget its newer fade.
    if (colourTween.Get() == tween.Get())
        colourTween = nullptr;
}

// Without a body the colour is dropped, not remembered, and get_Color reports fully transparent
// black.
void Carriage::SetColour(Color32 colour)
{
    if (body)
        body->set_Color(colour);
}

OmbraEngine::Color32 Carriage::get_Color()
{
    return body ? body->get_Color() : Color32(0, 0, 0, 0);
}

void Carriage::Detach(bool animate, float delay)
{
    // From here on GetLine and GetWorld return null, so later placements skip the sound and later
    // state changes skip colours and connections. Seated and pending passengers are not touched; a
    // caller that wants the pending lists emptied calls ClearPending itself.
    train = nullptr;
    SetLinks(nullptr, nullptr);
    if (animate)
        NodeTweens::TweenValueProperty(Ref<Carriage>(this), kFadeTime, delay);
    else
        RemoveFromContainer();
    if (partner)
    {
        // Both sides of the pairing are cut before the partner changes state, so nothing that
        // reacts to the change finds its way back to this vehicle. A partner that was held or
        // leaving returns to running; in any other state it stays as it is.
        Ref<Carriage> other = partner;
        partner = nullptr;
        other->partner = nullptr;
        if (other->GetState() == Train::kHeld || other->GetState() == Train::kLeaving)
            other->SetState(Train::kRunning);
    }
    g_SoundHooks.ReleasePanGains(panGains);
}

// ---- Sound ----

OmbraEngine::Vector2 Carriage::GetSoundPosition()
{
    Ref<WorldController> world = GetWorld();
    const Vector2 at = GetPosition();
    return world ? world->GetView()->MapToScreen(at.x, at.y) : at;
}

float Carriage::GetVolume()
{
    Ref<WorldController> world = GetWorld();
    if (!world)
        return 0.0f;
    // Every line weighs 1 until the world keeps line weights.
    const Vector2 at = GetPosition();
    return world->ProximityFactor(at.x, at.y, -1.0f, -1.0f);
}

// ---- Press and drag ----

void Carriage::OnPress(Ref<quarn::Object> game, float x, float y)
{
    // In the mode without asset moves no drag starts.
    if (g_GameControllerHooks.GetGameMode(game) == kNoDragMode)
        return;
    // A press alone moves nothing. It only records the point that OnDrag compares with.
    pressX = x;
    pressY = y;
    pressPending = true;
}

void Carriage::OnDrag(Ref<quarn::Object> game, float x, float y)
{
    // 1. Only a pending press, and only once the point moved.
    if (!pressPending || (x == pressX && y == pressY))
        return;
    // Used up before the refusals below, so a refused drag is not tried again on every further
    // movement; it takes a new press. After a press at (100, 50), a drag at the same point leaves
    // the press pending and one at (101, 50) consumes it.
    pressPending = false;
    // 2. A train with a held copy, or a closing line, keeps its vehicles.
    if (!train)
        return;
    for (std::int32_t i = 0; i < train->GetVehicleCount(); ++i)
        if (train->GetVehicle(i)->GetState() == Train::kHeld)
            return;
    Ref<TransitLine> line = GetLine();
    if (line && line->GetLinkCount() > 0)
    {
        // A line counts as closing only when every one of its links is retired; the loop stops at
        // the first that is not. A line without links does not count as closing.
        bool closing = true;
        for (std::int32_t i = 0; i < line->GetLinkCount() && closing; ++i)
            closing = line->GetLink(i)->GetKind() == LinkKind::Retired;
        if (closing)
            return;
    }
    // 3. Which vehicle the drag takes.
    const TallyKind dragKind = GetKind();
    // By default the drag takes the pressed vehicle itself. That holds for the three locomotive
    // kinds unless they are leaving, and for any kind not named below.
    Ref<Carriage> dragged(this);
    if (dragKind == TallyKind::Locomotive || dragKind == TallyKind::LongLocomotive ||
        dragKind == TallyKind::FastLocomotive)
    {
        if (state == Train::kLeaving)
            return;
    }
    else if (dragKind == kCarriageKind)
    {
        // Pressing any carriage takes the rearmost running one, not the one under the pointer. In
        // a train of four whose vehicle 3 is leaving, vehicle 2 is taken. Vehicle 0 is never
        // considered, and without a running candidate no drag starts.
        dragged = nullptr;
        for (std::int32_t i = train->GetVehicleCount() - 1; i >= 1 && !dragged; --i)
            if (train->GetVehicle(i)->GetState() == Train::kRunning)
                dragged = train->GetVehicle(i);
        if (!dragged)
            return;
    }
    // 4. The game's asset placement takes it from here.
    g_GameControllerHooks.StartVehicleDrag(game, static_cast<std::int32_t>(dragKind), GetCapacity(), dragged, x, y);
}

// ---- Record and text ----

Ref<VehicleRecord> Carriage::ToRecord()
{
    // Walks the slots rather than the list of riders, because the seat number is stored with each
    // passenger. Riders in slots 0 and 2 give two entries with seats 0 and 2. Passengers still on
    // the way in are not recorded.
    auto record = quarn::New<VehicleRecord>(index);
    for (std::int32_t seat = 0; seat < seats->slots->Count(); ++seat)
        if (Ref<Peep> peep = (*seats->slots)[seat])
            record->AddPassenger(peep->ToRecord(seat));
    return record;
}

// Gives text such as "seated:3,7 in: out:7". A passenger waiting to get off appears twice, since
// it keeps its seat until it is removed.
Ref<quarn::String> Carriage::DescribePassengers()
{
    auto list = [](const std::string& prefix, const Ref<PeepList>& peeps) {
        std::string text = prefix;
        for (std::int32_t i = 0; i < peeps->Count(); ++i)
            text += (i > 0 ? "," : "") + std::to_string((*peeps)[i]->GetId());
        return text;
    };
    return quarn::Str(list("seated:", seats->ToList()) + " " + list("in:", incoming) + " " + list("out:", outgoing));
}

// ---- Owner lookups ----

Ref<TransitLine> Carriage::GetLine()
{
    // Null before an owner is set and again after Detach, so callers have to test the result.
    return train ? train->GetLine() : nullptr;
}

Ref<WorldController> Carriage::GetWorld()
{
    return train ? train->GetWorld() : nullptr;
}

void Carriage::QuarnDescribe(quarn::ClassBuilder<Carriage>& quarnBuilder)
{
    QUARN_IMPLEMENTS(TouchTarget);
    QUARN_FIELD(train);
    QUARN_FIELD(state);
    QUARN_FIELD(length);
    QUARN_FIELD(seatSpacing);
    QUARN_FIELD(body);
    QUARN_FIELD(seats);
    QUARN_FIELD(incoming);
    QUARN_FIELD(outgoing);
    QUARN_FIELD(stopTimer);
    QUARN_FIELD(nearLink);
    QUARN_FIELD(farLink);
    QUARN_FIELD(walkerDirection);
    QUARN_FIELD(bodyStart);
    QUARN_FIELD(bodyEnd);
    QUARN_FIELD(pressX);
    QUARN_FIELD(pressY);
    QUARN_FIELD(pressPending);
    QUARN_FIELD(colourTween);
    QUARN_FIELD(partner);
    QUARN_FIELD(panGains);
    QUARN_FIELD(index);
    QUARN_FIELD(vehicleId);
    QUARN_FIELD(kind);
    QUARN_FIELD(scratchWalker, quarn::FieldFlags::Private);
    QUARN_METHOD(GetKind, quarn::MethodFlags::Virtual);
    QUARN_METHOD(OnStateChanged, quarn::MethodFlags::Virtual);
    QUARN_METHOD(RefreshOwner, quarn::MethodFlags::Virtual);
    QUARN_METHOD(SetSeatCount);
    QUARN_METHOD(SetLength);
    QUARN_METHOD(SetSeatSpacing);
    QUARN_METHOD(UpdatePlacement);
    QUARN_METHOD(GetNearExtent);
    QUARN_METHOD(GetFarExtent);
    QUARN_METHOD(PickDistance);
    QUARN_METHOD(Update);
    QUARN_METHOD(PlacePassenger);
    QUARN_METHOD(ColourRider);
    QUARN_METHOD(RecolourRiders);
    QUARN_METHOD(RemovePassenger);
    QUARN_METHOD(AddIncoming);
    QUARN_METHOD(AddOutgoing);
    QUARN_METHOD(ClearPending);
    QUARN_METHOD(SelectAlighting);
    QUARN_METHOD(Contains);
    QUARN_METHOD(GetPassengers);
    QUARN_METHOD(GetPeepAt);
    QUARN_METHOD(GetPeepCount);
    QUARN_METHOD(CountSymbol);
    QUARN_METHOD(RecordStation);
    QUARN_METHOD(AddTime);
    QUARN_METHOD(GetIncomingCount);
    QUARN_METHOD(GetOutgoingCount);
    QUARN_METHOD(GetProjectedCount);
    QUARN_METHOD(GetFreeSeats);
    QUARN_METHOD(GetProjectedFree);
    QUARN_METHOD(GetCapacity);
    QUARN_METHOD(GetState);
    QUARN_METHOD(SetState);
    QUARN_METHOD(GetTrain);
    QUARN_METHOD(GetVehicleId);
    QUARN_METHOD(SetColour);
    QUARN_METHOD(get_Color);
    QUARN_METHOD(set_Color);
    QUARN_METHOD(TweenColour);
    QUARN_METHOD(Detach);
    QUARN_METHOD(GetSoundPosition);
    QUARN_METHOD(GetVolume);
    QUARN_METHOD(OnPress);
    QUARN_METHOD(OnDrag);
    QUARN_METHOD(IsPressPending);
    QUARN_METHOD(ToRecord);
    QUARN_METHOD(DescribePassengers);
    QUARN_METHOD(GetStopTimer);
    QUARN_METHOD(SetStopTimer);
    QUARN_METHOD(IsStopTimerRunning);
    QUARN_METHOD(GetPartner);
    QUARN_METHOD(SetPartner);
    QUARN_METHOD(GetNearLink);
    QUARN_METHOD(GetFarLink);
    QUARN_METHOD(GetWalkerDirection);
    QUARN_METHOD(GetLength);
    QUARN_METHOD(GetSeatSpacing);
    QUARN_METHOD(GetPanGains);
    QUARN_METHOD(GetIndex);
    QUARN_METHOD(GetSeats);
    QUARN_METHOD(GetBodyStart);
    QUARN_METHOD(GetBodyEnd);
    QUARN_METHOD(ComputeVehicleId);
    QUARN_METHOD(OnColourTweenDone);
}

}  // namespace Game

QUARN_DEFINE(Game::VehicleRecord);
QUARN_DEFINE(Game::Carriage);
