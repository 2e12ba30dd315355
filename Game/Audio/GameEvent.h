#pragma once
// GameEvent and EventPattern: what the game posts to the sound director and
// how sound modules pick the events they react to.
//
// GameEvent: a time-stamped record of one happening, shared by the director's
// list of recent events and every listener that receives it. Every event takes
// the next serial number of a process-wide counter (1 first), so ids grow with
// posting order; the director relies on that. The kind is one bit; the fields
// after `week` belong to one family of events each (pause: musicState,
// paused; interface: uiKind to uiAmount; drag: itemValue, with the dragged
// node in `vehicle`; station; passenger; line; vehicle). Day and week stay -1
// unless a clock stamped them. The factories fill an event before it is
// posted; nothing changes a posted event.
//
// The vehicle is a train car (Carriage or Locomotive) for vehicle and
// passenger events and the dragged node for drag events, so the reads that
// need a car (GetCarriage, GetTrain, the vehicle id, the seats) treat any
// other object as no vehicle.
//
// The passenger's route position is its RouteSummary; passengerStopsLeft is
// its route steps minus 1.
//
// The music state of a pause event is the sound director's state as a
// number, 0 for the first.
//
// The widget flags of an event are its source's audio tag, read through
// g_WidgetAudioTagQuery: the widget kit, a floor above, installs it when the
// game library is loaded (Widget.cpp); until then every source reads 0.
//
// EventPattern: a value record of thirteen criteria; a field at its unset
// value (masks 0, values -1, minWeekday negative, the flag false) takes no
// part. An event matches when every set criterion holds; `kinds` is always
// tested, so a pattern with kinds 0 matches nothing. An unstamped event never
// passes minWeekday; stationShapes tests the event's effective shape (its
// named shape, else its station's); passengerShapes the passenger's symbol
// (0 without one); lineIndex and vehicleId read -1 without a line or car;
// extraValue compares with passengerExtraB.
//
// EventPattern::FromData reads a pattern from a sound graph's data: the keys
// and member names of GameEventNames.h. A null table, or one without the
// kinds key, gives kinds 0. Flag and value fields are member names (a text);
// a text that names no member, or a value of another type, raises
// FormatException naming the key and the member. Integer fields read as JSON
// integers and the flag as a Boolean; a value of another type leaves the
// field unset.
//
// Main thread only.

#include <cstdint>

#include "Game/App/Json/JsonDict.h"
#include "Game/App/Json/JsonList.h"
#include "Game/Network/GameClock.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Services/Gameplay/Peep.h"
#include "Game/Services/Gameplay/RouteSummary.h"
#include "Game/Simulation/Stations/Station.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

// The audio tag of an event's source object: 0 for an object that is no
// widget.
using WidgetAudioTagQuery = std::int32_t (*)(quarn::Ref<quarn::Object> source);
inline WidgetAudioTagQuery g_WidgetAudioTagQuery = nullptr;

// One station of a line event's stop list: its place in the walk along the
// line (0, 1, 2, ...), or -1 for a station only a Retired or replaced link
// still reaches.
struct LineStopEntry
{
    quarn::Ref<Station> station;
    std::int32_t order = 0;

    friend bool operator==(const LineStopEntry& a, const LineStopEntry& b)
    {
        return a.station.Get() == b.station.Get() && a.order == b.order;
    }

    QUARN_STRUCT("Game", LineStopEntry)
    {
        QUARN_FIELD(station);
        QUARN_FIELD(order);
    }
};

// A seat of a train: the passenger in it (null when free) and its vehicle.
struct TrainSeat
{
    quarn::Ref<Peep> passenger;
    quarn::Ref<Carriage> vehicle;

    QUARN_STRUCT("Game", TrainSeat)
    {
        QUARN_FIELD(passenger);
        QUARN_FIELD(vehicle);
    }
};

class GameEvent final : public quarn::Object
{
public:
    using StopList = quarn::List<LineStopEntry>;

    // The kind of every interface event.
    static constexpr std::uint64_t kUiKind = 0x1000000;
    // A train reaches a station; its flag is the train's stop flag.
    static constexpr std::uint64_t kTrainArrivesKind = 0x4;
    // The kind of every pause event.
    static constexpr std::uint64_t kPauseKind = 0x40000000;

    // Line events: the line's stations in walk order (null on other events).
    quarn::Ref<StopList> lineStops;
    std::int32_t id = 0;
    std::uint64_t kind = 0;
    double time = 0.0;  // on the sound director's audio clock, seconds
    float volume = 1.0f;
    float pan = 0.5f;
    std::int32_t day = -1;
    std::int32_t week = -1;
    // Pause events: the sound director's music state and whether the game
    // is being paused.
    std::int32_t musicState = 0;
    bool paused = false;
    // Interface events.
    std::int32_t uiKind = 0;
    quarn::Ref<quarn::Object> widget;
    std::int32_t uiValue = -1;
    bool uiFlag = false;
    float uiAmount = -1.0f;
    // World events: the kind of the item being dragged.
    std::int32_t itemValue = 0;
    // Station events.
    quarn::Ref<Station> station;
    bool stationOvercrowded = false;
    bool stationInterchange = false;
    // Passenger events: the passenger, its route position and the steps of
    // its route after the first; the two extras are carried for patterns
    // (extraValue compares with B) and set by no factory.
    quarn::Ref<Peep> passenger;
    RouteSummary passengerRoute{0, 0};
    std::int32_t passengerStopsLeft = 0;
    std::int32_t passengerExtraA = 0;
    std::int32_t passengerExtraB = 0;
    bool passengerFlag = false;
    // The line concerned (null when none).
    quarn::Ref<TransitLine> line;
    // Line events (kind 32): the line's link counts (-1 on other events), its
    // shape and the line-event code.
    std::int32_t danglingLinks = -1;
    std::int32_t liveLinks = -1;
    std::int32_t retiredLinks = -1;
    bool lineIsLoop = false;
    bool lineHasDangling = false;
    std::int32_t lineEventCode = 0;
    // Vehicle events: the vehicle (its train and line are the vehicle's), the
    // train's slot on its line (-1: none) and the poster's flag. World
    // events carry the dragged node here.
    quarn::Ref<quarn::Object> vehicle;
    std::int32_t trainSlot = -1;
    bool vehicleFlag = false;
    // A shape the poster names (a station's coming shape); 0: the station's.
    std::int32_t shape = 0;

    GameEvent(std::uint64_t kind, double time);

    // An interface event at the director's current audio time. Without a
    // director instance this raises NullReferenceException.
    static quarn::Ref<GameEvent> CreateUiEvent(std::int32_t uiKind, quarn::Ref<quarn::Object> widget,
                                               quarn::Ref<GameClock> clock, std::int32_t uiValue, bool uiFlag,
                                               float uiAmount);

    // A pause event (kind 0x40000000) at the director's current audio time.
    static quarn::Ref<GameEvent> CreatePauseEvent(std::int32_t musicState, bool paused);

    // A drag event about an item of kind `itemValue`: stamped with the
    // world's clock, the dragged node in `vehicle`, with the line or station
    // it moves onto or leaves (either may be null).
    static quarn::Ref<GameEvent> CreateForWorld(std::uint64_t kind, quarn::Ref<WorldController> world,
                                                std::int32_t itemValue, quarn::Ref<quarn::Object> dragged,
                                                quarn::Ref<TransitLine> line, quarn::Ref<Station> station, double time);

    // An event about the station at audio time `time`: stamped with the
    // station's world clock, panned and levelled by the station's place on
    // screen, and carrying its overcrowding and interchange state.
    static quarn::Ref<GameEvent> CreateForStation(std::uint64_t kind, quarn::Ref<Station> station, std::int32_t shape,
                                                  double time);

    // An event about the passenger (may be null) at the station (may be
    // null), stamped with the world's clock. The line is the given one, else
    // the vehicle's train's. Panned and levelled by the station's place,
    // else by the passenger's own place on the map.
    static quarn::Ref<GameEvent> CreateForPassenger(std::uint64_t kind, quarn::Ref<WorldController> world,
                                                    quarn::Ref<Peep> passenger, quarn::Ref<Station> station,
                                                    quarn::Ref<Carriage> vehicle, quarn::Ref<TransitLine> line,
                                                    bool flag, double time);
    // An event about the vehicle at audio time `time` (with the station it
    // concerns, or null): stamped with its train's world clock, panned by the
    // vehicle's place on screen and levelled by its proximity times the
    // line's weight; null for a vehicle without a train. The train slot is
    // set unless another train of the line in the same slot is leaving
    // while this one is not.
    static quarn::Ref<GameEvent> CreateForVehicle(std::uint64_t kind, quarn::Ref<Carriage> vehicle,
                                                  quarn::Ref<Station> station, bool flag, double time);

    // A line event (kind 32) with the line-event code, about the line and
    // the station (may be null; it gives the pan, else 0.5), stamped with
    // the line's world clock. Except for code 1024 (the line removed) it
    // counts the line's links (Dangling; Retired or replaced; the others,
    // plus one while two drags are open) and lists its stations: from the
    // chain start along the live links (a drag's free end goes on from the
    // other drag), then the stations only Retired or replaced links reach,
    // with order -1.
    static quarn::Ref<GameEvent> CreateForLine(std::int32_t code, quarn::Ref<TransitLine> line,
                                               quarn::Ref<Station> station, double time);

    // A general event of `kind` at audio time `time`: stamped with the clock
    // (when given), about the line (may be null), with the pan and volume.
    static quarn::Ref<GameEvent> Create(std::uint64_t kind, quarn::Ref<GameClock> clock, quarn::Ref<TransitLine> line,
                                        double time, float pan, float volume);

    // day = the clock's whole days, week = its week number.
    void StampClock(quarn::Ref<GameClock> clock);

    // The source widget's audio tag; 0 without a widget (or when the source is
    // not a widget).
    std::int32_t GetWidgetFlags();

    std::int32_t get_Id() { return id; }
    void set_Id(std::int32_t value) { id = value; }
    std::uint64_t get_Kind() { return kind; }
    void set_Kind(std::uint64_t value) { kind = value; }
    double get_Time() { return time; }
    void set_Time(double value) { time = value; }
    float get_Volume() { return volume; }
    void set_Volume(float value) { volume = value; }
    float get_Pan() { return pan; }
    void set_Pan(float value) { pan = value; }
    std::int32_t get_Day() { return day; }
    void set_Day(std::int32_t value) { day = value; }
    std::int32_t get_Week() { return week; }
    void set_Week(std::int32_t value) { week = value; }
    std::int32_t get_MusicState() { return musicState; }
    void set_MusicState(std::int32_t value) { musicState = value; }
    bool get_Paused() { return paused; }
    std::int32_t get_UiKind() { return uiKind; }
    void set_UiKind(std::int32_t value) { uiKind = value; }
    quarn::Ref<quarn::Object> get_Widget() { return widget; }
    std::int32_t get_UiValue() { return uiValue; }
    void set_UiValue(std::int32_t value) { uiValue = value; }
    bool get_UiFlag() { return uiFlag; }
    void set_UiFlag(bool value) { uiFlag = value; }
    float get_UiAmount() { return uiAmount; }
    void set_UiAmount(float value) { uiAmount = value; }
    std::int32_t get_ItemValue() { return itemValue; }
    quarn::Ref<Station> get_Station() { return station; }
    void set_Station(quarn::Ref<Station> value) { station = value; }
    bool get_StationOvercrowded() { return stationOvercrowded; }
    bool get_StationInterchange() { return stationInterchange; }
    quarn::Ref<Peep> get_Passenger() { return passenger; }
    void set_Passenger(quarn::Ref<Peep> value) { passenger = value; }
    RouteSummary get_PassengerRoute() { return passengerRoute; }
    std::int32_t get_PassengerStopsLeft() { return passengerStopsLeft; }
    std::int32_t get_PassengerExtraA() { return passengerExtraA; }
    void set_PassengerExtraA(std::int32_t value) { passengerExtraA = value; }
    std::int32_t get_PassengerExtraB() { return passengerExtraB; }
    void set_PassengerExtraB(std::int32_t value) { passengerExtraB = value; }
    bool get_PassengerFlag() { return passengerFlag; }
    quarn::Ref<TransitLine> get_Line() { return line; }
    std::int32_t get_DanglingLinks() { return danglingLinks; }
    void set_DanglingLinks(std::int32_t value) { danglingLinks = value; }
    std::int32_t get_LiveLinks() { return liveLinks; }
    void set_LiveLinks(std::int32_t value) { liveLinks = value; }
    std::int32_t get_RetiredLinks() { return retiredLinks; }
    void set_RetiredLinks(std::int32_t value) { retiredLinks = value; }
    bool get_LineIsLoop() { return lineIsLoop; }
    bool get_LineHasDangling() { return lineHasDangling; }
    std::int32_t get_LineEventCode() { return lineEventCode; }
    quarn::Ref<StopList> get_LineStops() { return lineStops; }
    quarn::Ref<quarn::Object> get_Vehicle() { return vehicle; }
    void set_Vehicle(quarn::Ref<quarn::Object> value) { vehicle = value; }
    std::int32_t get_TrainSlot() { return trainSlot; }
    void set_TrainSlot(std::int32_t value) { trainSlot = value; }
    bool get_VehicleFlag() { return vehicleFlag; }
    std::int32_t get_Shape() { return shape; }
    void set_Shape(std::int32_t value) { shape = value; }

    // ---- Derived reads ----
    // The world the event happened in: its line's, else its vehicle's train's
    // line's, else its station's; null for an event of no world.
    quarn::Ref<WorldController> GetWorld();
    // The vehicle as a train car (null when the vehicle is none or a dragged
    // node of another type) and its train.
    quarn::Ref<Carriage> GetCarriage();
    quarn::Ref<Train> GetTrain();
    std::int32_t GetStationId() { return station ? station->GetId() : -1; }
    // `shape` when set, else the station's shape, else 0.
    std::int32_t GetEffectiveShape() { return shape != 0 ? shape : station ? station->GetShape() : 0; }
    std::int32_t GetPassengerId() { return passenger ? passenger->GetId() : -1; }
    std::int32_t GetPassengerShape() { return passenger ? passenger->GetSymbol() : 0; }
    // The summed track lengths of the line's chain from its first link,
    // stopping at the chain's end or back at the first link; -1 without a
    // line.
    float GetLineLength();
    std::int32_t GetLineIndex() { return line ? line->GetIndex() : -1; }
    std::int32_t GetLineTrainCount() { return line ? line->GetTrainCount() : -1; }
    std::int32_t GetVehicleId();
    // The vehicle's train: its index, its vehicle count and the seats of all
    // its vehicles; -1 without a train.
    std::int32_t GetTrainIndex();
    std::int32_t GetTrainVehicleCount();
    std::int32_t GetTrainSeatCount();
    // Seat n of the train counted over its vehicles in order: the passenger
    // in that seat of the vehicle holding it (null when the seat is free)
    // and that vehicle; both null past the last seat or without a train.
    TrainSeat GetSeat(std::int32_t n);
    bool HasLinks() { return danglingLinks + liveLinks > 0; }
    bool HasNoLinks() { return danglingLinks + liveLinks <= 0; }
    bool IsLineEmpty() { return HasNoLinks() && retiredLinks == 0; }
    // The number of stops (-1 without a stop list) and stop i.
    std::int32_t GetLineStopCount() { return lineStops ? lineStops->Count() : -1; }
    LineStopEntry GetLineStop(std::int32_t i) { return (*lineStops)[i]; }

    // One line: the kind's name, time, pan, day, week and id, then the parts
    // the event carries.
    quarn::Ref<quarn::String> ToString() override;

    // Described in GameEvent.cpp, where the world and train types are whole.
    QUARN_CLASS("Game", GameEvent, quarn::Object);
};

struct EventPattern
{
    std::uint64_t kinds = 0;
    std::int32_t uiKinds = 0;
    std::int32_t widgetFlags = 0;
    std::int32_t uiValue = -1;
    std::int32_t minWeekday = -1;
    std::int32_t stationShapes = 0;
    std::int32_t passengerShapes = 0;
    bool requirePassengerFlag = false;
    std::int32_t lineIndex = -1;
    std::int32_t lineEventCodes = 0;
    std::int32_t trainSlot = -1;
    std::int32_t vehicleId = -1;
    std::int32_t extraValue = -1;

    // `kinds` set, every other criterion unset.
    void Init(std::uint64_t kindMask);
    // An interface pattern: kinds = the interface kind and the three given
    // criteria, every other one unset.
    void InitKind(std::int32_t uiKindMask, std::int32_t widgetMask, std::int32_t value);
    // A null event is a programming error (NullReferenceException).
    bool Matches(quarn::Ref<GameEvent> event) const;
    static EventPattern FromData(quarn::Ref<JsonDict> data);

    bool operator==(const EventPattern&) const = default;

    QUARN_STRUCT("Game", EventPattern)
    {
        QUARN_FIELD(kinds);
        QUARN_FIELD(uiKinds);
        QUARN_FIELD(widgetFlags);
        QUARN_FIELD(uiValue);
        QUARN_FIELD(minWeekday);
        QUARN_FIELD(stationShapes);
        QUARN_FIELD(passengerShapes);
        QUARN_FIELD(requirePassengerFlag);
        QUARN_FIELD(lineIndex);
        QUARN_FIELD(lineEventCodes);
        QUARN_FIELD(trainSlot);
        QUARN_FIELD(vehicleId);
        QUARN_FIELD(extraValue);
        QUARN_METHOD(Init);
        QUARN_METHOD(InitKind);
        QUARN_METHOD(Matches);
        QUARN_METHOD(FromData);
    }
};
static_assert(sizeof(EventPattern) == 56, "the pattern is a 56-byte value record");

}  // namespace Game
