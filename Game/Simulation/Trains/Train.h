#pragma once
// Train: a locomotive and its carriages running on one transit line, and
// TrainRecord, its stored form in the saved game.
//
// The train's place on the line is a directed link and an offset: the
// distance of the lead position from the directed link's start end,
// measured in the travel direction. Its vehicles (the locomotive first) are
// laid out behind the lead position with the train's TrackWalker.
//
// File index: TrainRecord; Train's constants and fields; construction and
// placement; vehicles and stock; reservations; queries; appearance;
// motion (TrainMotion.cpp); stops (TrainStops.cpp); journey-time estimates
// (TrainEstimates.cpp).
//
// Contract:
// - A new train (Train(index, spec)) is empty until Place puts it on a
//   line: registered on the link, stopped at its start end, boarding, with
//   a new locomotive (and, copying another train, held copies of the other
//   train's locomotive and unpartnered carriages).
// - FromRecord restores a stored train only from a record it has checked
//   whole (CheckRecord): the line must have a link to stand on, the numbers
//   must be finite, every vehicle and passenger record must make a vehicle
//   and a passenger. Anything else is refused with an error report that
//   names the train, and nothing of it is placed; the caller goes on with
//   the next train. A stored link that is gone puts the train at the start
//   of the line's head link, an offset off the link is clamped into it and
//   a specification id the map's set lacks takes the set's first one (each
//   with a warning).
// - Vehicles in state 1 (held copies) are not stored.
// - TakeVehiclesFromStock takes from the player's stock only when every
//   item is there; otherwise it takes nothing.
// - Queries on a train without vehicles give 0 counts, null passengers and
//   -1 for the distance query.
// - Motion: every frame the line runs Move (the approach decision) of all
//   its trains, then UpdateStop (speed, travel, arrival, link crossing,
//   turning at the line's ends, the stop's per-frame part and the layout).
//   UpdateStop false means the line must take the train off. A link
//   crossing that cannot find the joint's piece on the new link keeps the
//   offset as it was (the walk is bounded by the new link's pieces).
// - Stops: ProcessStop runs at most once per beat of the world's clock and
//   only schedules moves (alighting, boarding, a leaving carriage or train,
//   departure) at beat times; UpdateStop completes each one when the clock
//   reaches it, so a skipped frame only delays. A passenger whose station
//   refuses it at alighting stays seated, its alighting cleared.
// - EstimateHopTime follows the line link by link from where the train is;
//   -1 when it does not make the hop (the walk ends after 1024 links with an
//   error report).
// Main thread only.

#include <cstdint>

#include "Game/Network/Links/DirectedLink.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Simulation/Tracks/TrackWalker.h"
#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class Carriage;
class Locomotive;
class Peep;
class Station;
class TimeStep;
class TrainSpec;
class TransitLine;
class Tween;
class VehicleRecord;
class WorldController;

class TrainRecord final : public quarn::Object
{
public:
    using VehicleList = quarn::List<quarn::Ref<VehicleRecord>>;

    std::int32_t index = 0;
    std::int32_t linkId = 0;
    std::int32_t direction = 0;
    float offset = 0.0f;
    float speed = 0.0f;
    std::int32_t specId = 0;
    quarn::Ref<VehicleList> vehicles;

    TrainRecord();

    bool Write(quarn::Ref<quarn::BinaryWriter> writer);
    // Null, with an error report, for data that ends early or a vehicle
    // count the bytes left cannot hold.
    static quarn::Ref<TrainRecord> Read(quarn::Ref<quarn::BinaryReader> reader);

    // Described in Train.cpp.
    QUARN_CLASS("Game", TrainRecord, quarn::Object);
};

class Train final : public quarn::Object
{
public:
    using VehicleList = quarn::List<quarn::Ref<Carriage>>;
    using PeepList = quarn::List<quarn::Ref<Peep>>;
    using Vector2 = OmbraEngine::Vector2;
    using Color32 = OmbraEngine::Color32;

    static inline float HighlightScale = 1.1f;
    static inline quarn::Ref<VehicleList> SortScratch;
    static constexpr float kHighlightTime = 0.45f;
    static constexpr float kPopInTime = 0.65f;
    static constexpr float kCopyDelayStep = 0.2f;
    static constexpr float kRecolourTime = 0.2f;
    static constexpr float kFadeTime = 0.45f;
    // The gap along the pieces between one vehicle's rear pivot and the
    // next one's front pivot.
    static constexpr float kCoupling = 32.5f;
    static constexpr float kLabelLift = 25.0f;
    // The estimates: the dwell at a busy stop, the earliest usable arrival
    // per link walked (at most 10 links' worth), the walk's limit.
    static constexpr float kDwellTime = 3.5f;
    static constexpr float kVisitLead = 0.2f;
    static constexpr std::int32_t kVisitLeadLinks = 10;
    static constexpr std::int32_t kMaxEstimateLinks = 1024;
    // Vehicle states.
    static constexpr std::int32_t kRunning = 0;
    static constexpr std::int32_t kHeld = 1;
    static constexpr std::int32_t kLeaving = 2;
    // Stop states.
    static constexpr std::int32_t kAlighting = 1;
    static constexpr std::int32_t kBoarding = 2;
    // Most vehicles a train can have: the vehicle ids keep 8 bits for them.
    static constexpr std::int32_t kMaxVehicles = 256;

    // ---- Fields, in declaration order ----
    quarn::Ref<TrainSpec> spec;
    quarn::Ref<Locomotive> locomotive;
    quarn::Ref<VehicleList> vehicles;
    quarn::Ref<TrackWalker> walker;
    DirectedLink directedLink;
    float offset = 0.0f;
    // The link end (a station) where the train will stop or stands.
    quarn::Ref<LinkEnd> targetEnd;
    quarn::Ref<LinkEnd> announcedEnd;
    bool stopped = false;
    float arrivalTime = 0.0f;
    bool reservationsReleased = false;
    std::int32_t stopState = 0;
    float departureTime = -1.0f;
    float removalTime = -1.0f;
    std::int32_t lastTick = -1;
    quarn::Ref<PeepList> reservedPeeps;
    bool trackFlag = false;
    Vector2 position;
    // Snap onto the line at the next approach check: the link under the
    // train was laid out again.
    bool relocateRequested = false;
    float distanceToNextEnd = 0.0f;
    quarn::Ref<LinkEnd> nextEnd;
    quarn::Ref<Station> lastStation;
    bool highlighted = false;
    float scale = 1.0f;
    quarn::Ref<Tween> highlightTween;
    std::int32_t index = 0;
    std::int32_t lineSlot = -1;
    bool willStop = false;
    bool aheadFound = false;
    float aheadDistance = 0.0f;
    float aheadRemaining = 0.0f;

    // ---- Construction and placement ----
    Train(std::int32_t trainIndex, quarn::Ref<TrainSpec> trainSpec);
    // A train restored from a record FromRecord has checked.
    Train(quarn::Ref<TransitLine> line, quarn::Ref<TrainRecord> record);
    // Empty when the record can make a train on the line, else why not.
    static quarn::Ref<quarn::String> CheckRecord(quarn::Ref<TransitLine> line, quarn::Ref<TrainRecord> record);
    // The restored train, or null (reported) for a record it cannot be.
    static quarn::Ref<Train> FromRecord(quarn::Ref<TransitLine> line, quarn::Ref<TrainRecord> record);
    void Place(quarn::Ref<Track> track, float at, std::int32_t direction, quarn::Ref<Train> copyOf, float delay);

    // ---- Vehicles and stock ----
    void AddVehicle(quarn::Ref<Carriage> vehicle, float delay);
    quarn::Ref<Carriage> AddCarriage(quarn::Ref<Carriage> partner, float delay);
    void RemoveVehicles(bool fade);
    bool TakeVehiclesFromStock();
    void PlaceVehicles();
    quarn::Ref<TrainRecord> ToRecord();

    // ---- Reservations ----
    void AddReservation(quarn::Ref<Peep> peep);
    void RemoveReservation(quarn::Ref<Peep> peep);
    std::int32_t GetReservationCountExcluding(quarn::Ref<Peep> peep);
    std::int32_t GetReservationCount() { return reservedPeeps->Count(); }
    void ReleaseReservations();

    // ---- Queries ----
    quarn::Ref<TrainSpec> GetSpec() { return spec; }
    quarn::Ref<Locomotive> GetLocomotive() { return locomotive; }
    quarn::Ref<Carriage> GetVehicle(std::int32_t i) { return (*vehicles)[i]; }
    std::int32_t GetVehicleCount() { return vehicles->Count(); }
    DirectedLink GetDirectedLink() { return directedLink; }
    std::int32_t GetDirection() { return directedLink.direction; }
    float GetOffset() { return offset; }
    void SetOffset(float value);
    std::int32_t GetIndex() { return index; }
    std::int32_t GetLineSlot() { return lineSlot; }
    void SetLineSlot(std::int32_t value) { lineSlot = value; }
    quarn::Ref<TransitLine> GetLine();
    quarn::Ref<WorldController> GetWorld();
    std::int32_t GetWorldTick();
    std::int32_t GetLineColour();
    Color32 GetLineRgba();
    quarn::Ref<Peep> GetPeepAt(std::int32_t seat);
    std::int32_t GetPeepCount();
    std::int32_t GetPassengerCount() { return GetPeepCount(); }
    std::int32_t GetFreeSeats();
    std::int32_t GetFreeSeatsAfterStop();
    std::int32_t CountPeepsDueSoon();
    std::int32_t CountPeepsWithShape(std::int32_t shape);
    bool Carries(quarn::Ref<Peep> peep);
    bool HasLeavingVehicle();
    bool IsOnKind8Link();
    quarn::Ref<Link> GetTailLink();
    quarn::Ref<Station> GetStoppedStation();
    quarn::Ref<Station> GetTargetStation();
    quarn::Ref<Station> GetNextStation();
    float GetMinSqrDistanceTo(TrackPosition at);
    Vector2 GetLabelPoint();
    // The train stands at the station of its target end.
    bool IsCallingAt(quarn::Ref<Station> station);
    // The link swapped its ends: the offset is counted from the other end.
    void MirrorOffset();
    void MarkRouteDirty() { relocateRequested = true; }

    // ---- Appearance ----
    bool IsHighlighted() { return highlighted; }
    void SetHighlighted(bool on);
    float GetScale() { return scale; }
    void SetScale(float value) { scale = value; }
    void RefreshColour() { Recolour(kRecolourTime); }
    // Every vehicle tweens to the line's colour; the riders take the rider
    // colour again (Carriage::RecolourRiders).
    void Recolour(float duration);
    quarn::Ref<quarn::String> ToString() override;
    quarn::Ref<quarn::String> DescribePassengers();

    // ---- Motion (TrainMotion.cpp) ----
    void Move();
    bool UpdateStop(quarn::Ref<TimeStep> step);
    // The lead position on the nearest point of its link (or, just after a
    // joint's curve, of a link joined at its start end).
    void SnapToLine();
    // The same point facing the other way.
    void Reverse();
    // The end of the next stop: the far end of the current directed link
    // while standing at its start; else the far end of the next directed
    // link when that has a station; else the current start end (the train
    // turns round and comes back).
    quarn::Ref<LinkEnd> GetNextStopEnd();
    quarn::Ref<Station> GetNextStopStation();

    // ---- Stops (TrainStops.cpp) ----
    // Whether the train has business at the station: a closing line with
    // passengers, a leaving vehicle with passengers, reservations,
    // passengers to set down, or free seats and someone to board.
    bool ShouldStop(quarn::Ref<Station> station, quarn::Ref<Station> nextStation);
    void ProcessStop(float lookAhead);
    // The distance along the line to the next running train ahead; the
    // whole round trip when there is none.
    float DistanceToTrainAhead();
    // Boarders go first to vehicles with more free seats after the stop,
    // ties in vehicle order.
    std::int32_t CompareForBoarding(quarn::Ref<Carriage> a, quarn::Ref<Carriage> b);
    void PostRunningEvent();

    // ---- Journey-time estimates ----
    float EstimateHopTime(quarn::Ref<Station> from, quarn::Ref<Station> to, bool onBoard, bool skipFirstVisit,
                          bool endsThere, float& movingTime, std::int32_t& linkCount, float elapsed);
    float EstimateDriveTime(float distance);
    float EstimateDwellTime(quarn::Ref<Station> station, std::int32_t stopIndex);

    // Described in Train.cpp.
    QUARN_CLASS("Game", Train, quarn::Object);

private:
    float GetSpeed();
    // Motion.
    void FindNextEnd();
    void Arrive();
    void CrossLinks();
    void EnterNextLink(DirectedLink next);
    void LayOutAndDraw(quarn::Ref<TimeStep> step);
    void PostTrainEvent(std::uint64_t kind, quarn::Ref<Carriage> vehicle, quarn::Ref<Station> station, bool flag);
    // Stops.
    bool ServeStop();
    void CompleteAlighting(quarn::Ref<Station> here, float now);
    void CompleteBoarding(quarn::Ref<Station> here, float now);
    void RemoveLeavingVehicles(float now);
    void Depart(quarn::Ref<Station> here);
    bool ScheduleAlighting(quarn::Ref<Station> here, quarn::Ref<Station> next, std::int32_t beat, bool fast,
                           bool perVehicle);
    bool TakeOffLeavingVehicles(std::int32_t beat);
    bool ScheduleBoarding(quarn::Ref<Station> here, quarn::Ref<Station> next, std::int32_t beat, bool fast,
                          bool perVehicle);
    void TryDepart(quarn::Ref<Station> here, std::int32_t beat);
    bool IsHeldAtTerminus();
    void SortVehiclesForBoarding();
};

}  // namespace Game
