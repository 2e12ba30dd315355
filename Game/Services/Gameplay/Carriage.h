#pragma once
// Carriage: one vehicle of a train, the scene container drawn on the map
// that carries its riding passengers in a seat grid, follows its train
// along the tracks, takes its line's colour, pans its sound by its place on
// screen and can be dragged off its train. Every trailing vehicle is a
// Carriage; the lead vehicle is a Locomotive. VehicleRecord is the stored
// form. A passenger refers to the vehicle it is boarding or riding
// (Peep::GetVehicle).
//
// Contract:
// - The vehicle id is line index x 65536 + the train's number x 256 + the
//   index within the train; the index and the train number must lie in
//   0-255 (a debug assertion; the id is worked out in 64 bits).
// - Seats: c = (seats + 1) / 2 columns (at least one), length 6.5 c + 26,
//   column spacing length / c; the seat grid is centred on the body.
// - Riders are drawn over the body: the seats' batch and the body share the
//   vehicles' layer, whose drawables draw in descending key, the body's
//   vehicle id x 2 + 1 before the seats' vehicle id x 2. They take the
//   theme's passenger colour for the palette in force (ColourRider), so
//   that they show on the body in the line's colour.
// - UpdatePlacement reads the walker at the vehicle's front pivot and leaves
//   it at the rear pivot; the body lies on the chord between the two. A
//   vehicle with no span (both half spans 0) keeps its last placement.
// - The vehicle is registered with each link its two pivots touch, once per
//   link; Detach tells them it left.
// - States: 0 running, 1 held (not stored with its train; blocks dragging
//   its train), 2 leaving. SetState starts the colour change and tells the
//   world the network must be looked at again; entering state 0 posts one
//   game event of kind 0x400000 through the sound hooks.
// - Its sound: the gains of its two channels are set every placement through
//   the sound hooks (no sound floor: nothing is mixed).
// - A drag is handed to the game through GameControllerHooks::StartVehicleDrag.
// Main thread only.

#include <cstdint>

#include "Game/App/Data/TallyKind.h"
#include "Game/Network/World/TouchTarget.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class Link;
class MeshObjectNode;
class Peep;
class PeepQueue;
class PeepRecord;
class Station;
class TimeStep;
class TrackWalker;
class Train;
class TransitLine;
class Tween;
class TweenBase;
class WorldController;

// The stored vehicle: its index in the train and its seated passengers,
// each with its seat. Written as int32 index, int32 count, then the
// passenger records. Read refuses (null, with an error report) data that
// ends early or a count the bytes left cannot hold.
class VehicleRecord final : public quarn::Object
{
public:
    using PassengerList = quarn::List<quarn::Ref<PeepRecord>>;

    std::int32_t index = 0;
    quarn::Ref<PassengerList> passengers;

    explicit VehicleRecord(std::int32_t vehicleIndex);

    std::int32_t GetIndex() { return index; }
    void SetIndex(std::int32_t value) { index = value; }
    void AddPassenger(quarn::Ref<PeepRecord> record);
    quarn::Ref<PeepRecord> GetPassenger(std::int32_t i);
    std::int32_t GetCount();
    bool Write(quarn::Ref<quarn::BinaryWriter> writer);
    static quarn::Ref<VehicleRecord> Read(quarn::Ref<quarn::BinaryReader> reader);

    // Described in Carriage.cpp.
    QUARN_CLASS("Game", VehicleRecord, quarn::Object);
};

class Carriage : public SceneContainer, public TouchTarget
{
public:
    using Vector2 = OmbraEngine::Vector2;
    using Color32 = OmbraEngine::Color32;
    using PeepList = quarn::List<quarn::Ref<Peep>>;

    static constexpr std::int32_t kPendingCapacity = 16;
    static constexpr float kSeatWidth = 13.0f;
    static constexpr float kBodyMiddle = 52.0f;
    static constexpr float kBodyWidth = 26.0f;
    static constexpr float kSeatScale = 0.75f;
    // The long lead vehicle's kind and how much longer its nose reaches.
    static constexpr TallyKind kLongLeadKind = TallyKind::LongLocomotive;
    static constexpr float kLongLeadFactor = 1.8f;
    static constexpr float kColourTime = 0.45f;
    static constexpr float kFadeTime = 0.45f;
    static constexpr float kPickMargin = 13.0f;
    static constexpr std::uint64_t kRunningEvent = 0x400000;
    static constexpr TallyKind kCarriageKind = TallyKind::Carriage;
    // The game mode in which vehicles cannot be dragged.
    static constexpr std::int32_t kNoDragMode = 2;

    // ---- Fields, in declaration order ----
    quarn::Ref<Train> train;
    std::int32_t state = 0;
    float length = 0.0f;
    float seatSpacing = 0.0f;
    quarn::Ref<MeshObjectNode> body;
    quarn::Ref<PeepQueue> seats;
    quarn::Ref<PeepList> incoming;
    quarn::Ref<PeepList> outgoing;
    float stopTimer = -1.0f;
    quarn::Ref<Link> nearLink;
    quarn::Ref<Link> farLink;
    std::int32_t walkerDirection = 0;
    Vector2 bodyStart;
    Vector2 bodyEnd;
    float pressX = 0.0f;
    float pressY = 0.0f;
    bool pressPending = false;
    quarn::Ref<Tween> colourTween;
    quarn::Ref<Carriage> partner;
    quarn::Ref<quarn::Object> panGains;
    std::int32_t index = 0;
    std::int32_t vehicleId = 0;
    // Fixed at construction: the body is built for it before a derived
    // class could answer the kind query.
    TallyKind kind = kCarriageKind;
    // The walker copy the overshoot case of UpdatePlacement steps with,
    // made once so that placing allocates nothing.
    quarn::Ref<TrackWalker> scratchWalker;

    Carriage(quarn::Ref<Train> owner, std::int32_t vehicleIndex) : Carriage(owner, vehicleIndex, kCarriageKind) {}
    Carriage(quarn::Ref<Train> owner, quarn::Ref<VehicleRecord> record);

    // ---- Kind and hooks ----
    // 6 for a carriage; the lead vehicle's is its train's specification.
    virtual TallyKind GetKind() { return kind; }
    virtual void OnStateChanged(std::int32_t) {}
    // Refreshes the drawing for the owner: the body scaled to the train's
    // scale, the seat grid's passengers re-attached.
    virtual void RefreshOwner(quarn::Ref<SceneContainer> owner);

    // ---- Geometry ----
    void SetSeatCount(std::int32_t seatCount);
    void SetLength(float value);
    void SetSeatSpacing(float value);
    void UpdatePlacement(quarn::Ref<TrackWalker> walker);
    // The half spans ahead of and behind the node: g and h of the placement.
    float GetNearExtent();
    float GetFarExtent();
    float PickDistance(Vector2 point);
    void Update(quarn::Ref<TimeStep> step);

    // ---- Passengers ----
    // Seats the passenger (-1: the grid picks the seat) in the rider colour.
    void PlacePassenger(quarn::Ref<Peep> peep, std::int32_t seat);
    // The rider colour: the theme's passenger colour for the palette in
    // force, never the line's (the body's own colour). Without a world the
    // passenger keeps its colour.
    void ColourRider(quarn::Ref<Peep> peep);
    // Every seated passenger takes the rider colour again (a palette or
    // theme change).
    void RecolourRiders();
    void RemovePassenger(quarn::Ref<Peep> peep);
    void AddIncoming(quarn::Ref<Peep> peep);
    void AddOutgoing(quarn::Ref<Peep> peep);
    void ClearPending();
    // The free seated passengers that get off at `station`: those whose
    // journey, planned afresh there, does not go on with `owner` to
    // `nextStation` (every one whose destination is the station's shape
    // among them). The queue's shared stayer list (PeepQueue::SelectStayers).
    quarn::Ref<PeepList> SelectAlighting(quarn::Ref<Station> station, quarn::Ref<Station> nextStation,
                                         quarn::Ref<Train> owner);
    bool Contains(quarn::Ref<Peep> peep);
    quarn::Ref<PeepList> GetPassengers();
    quarn::Ref<Peep> GetPeepAt(std::int32_t n);
    std::int32_t GetPeepCount();
    std::int32_t CountSymbol(std::int32_t symbol);
    void RecordStation(quarn::Ref<Station> station);
    void AddTime(float amount);
    std::int32_t GetIncomingCount() { return incoming->Count(); }
    std::int32_t GetOutgoingCount() { return outgoing->Count(); }
    std::int32_t GetProjectedCount();
    std::int32_t GetFreeSeats();
    std::int32_t GetProjectedFree();
    std::int32_t GetCapacity();

    // ---- State, colour, removal ----
    std::int32_t GetState() { return state; }
    void SetState(std::int32_t value);
    quarn::Ref<Train> GetTrain() { return train; }
    std::int32_t GetVehicleId() { return vehicleId; }
    void SetColour(Color32 colour);
    Color32 get_Color();
    void set_Color(Color32 colour) { SetColour(colour); }
    // Replaces a running colour change; a duration of 0 or less sets it.
    void TweenColour(Color32 colour, float duration);
    void Detach(bool animate, float delay);

    // ---- Sound ----
    Vector2 GetSoundPosition();
    float GetVolume();

    // ---- Press and drag ----
    void OnPress(quarn::Ref<quarn::Object> game, float x, float y) override;
    void OnDrag(quarn::Ref<quarn::Object> game, float x, float y) override;
    bool IsPressPending() { return pressPending; }

    // ---- Record and text ----
    quarn::Ref<VehicleRecord> ToRecord();
    quarn::Ref<quarn::String> DescribePassengers();

    // ---- Plain accessors ----
    float GetStopTimer() { return stopTimer; }
    void SetStopTimer(float value) { stopTimer = value; }
    bool IsStopTimerRunning() { return stopTimer >= 0.0f; }
    quarn::Ref<Carriage> GetPartner() { return partner; }
    void SetPartner(quarn::Ref<Carriage> value) { partner = value; }
    quarn::Ref<Link> GetNearLink() { return nearLink; }
    quarn::Ref<Link> GetFarLink() { return farLink; }
    std::int32_t GetWalkerDirection() { return walkerDirection; }
    float GetLength() { return length; }
    float GetSeatSpacing() { return seatSpacing; }
    quarn::Ref<quarn::Object> GetPanGains() { return panGains; }
    std::int32_t GetIndex() { return index; }
    quarn::Ref<PeepQueue> GetSeats() { return seats; }
    Vector2 GetBodyStart() { return bodyStart; }
    Vector2 GetBodyEnd() { return bodyEnd; }

    // The vehicle id for the train's line and number and an index.
    static std::int32_t ComputeVehicleId(std::int32_t lineIndex, std::int32_t trainNumber, std::int32_t vehicleIndex);

    // Described in Carriage.cpp.
    QUARN_CLASS("Game", Carriage, SceneContainer);

protected:
    Carriage(quarn::Ref<Train> owner, std::int32_t vehicleIndex, TallyKind vehicleKind);
    Carriage(quarn::Ref<Train> owner, quarn::Ref<VehicleRecord> record, TallyKind vehicleKind);

private:
    void SeatStoredPassengers(quarn::Ref<VehicleRecord> record);
    quarn::Ref<TransitLine> GetLine();
    quarn::Ref<WorldController> GetWorld();
    void SetLinks(quarn::Ref<Link> nearOne, quarn::Ref<Link> farOne);
    void OnColourTweenDone(quarn::Ref<TweenBase> tween);
    // The half spans of the placement.
    void HalfSpans(float& g, float& h);
};

}  // namespace Game
