#pragma once
// GameEvent and EventPattern: what the game posts to the sound director and
// how sound modules pick the events they react to.
//
// GameEvent: a time-stamped record of one happening, shared by the director's
// list of recent events and every listener that receives it. Every event takes
// the next serial number of a process-wide counter (1 first), so ids grow with
// posting order; the director relies on that. The kind is one bit; the fields
// after `week` belong to one family of events (interface events: uiKind to
// uiAmount; station events: station to shape). Day and week stay -1 unless a
// clock stamped them.
//
// The widget flags of an event are its source's audio tag, read through
// g_WidgetAudioTagQuery: the widget kit, a floor above, installs it when the
// game library is loaded (Widget.cpp); until then every source reads 0.
//
// EventPattern: a value record of thirteen criteria; a field at its unset
// value (masks 0, values -1, minWeekday negative, the flag false) takes no
// part. An event matches when every set criterion holds; `kinds` is always
// tested, so a pattern with kinds 0 matches nothing. Matches tests the
// criteria of the common and interface fields (kinds to minWeekday); the
// station, passenger, line and vehicle criteria are carried for the graph's
// step slots, which read them.
//
// EventPattern::FromData reads a pattern from a sound graph's data: the keys
// and member names of GameEventNames.h. A null table, or one without the
// kinds key, gives kinds 0. Flag and value fields are member names (a text);
// a text that names no member, or a value of another type, raises
// FormatException naming the key. Integer fields read as JSON integers and
// the flag as a Boolean; a value of another type leaves the field unset.
//
// Main thread only.

#include <cstdint>

#include "Game/App/Json/JsonDict.h"
#include "Game/App/Json/JsonList.h"
#include "Game/Network/GameClock.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Services/Gameplay/Peep.h"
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

class GameEvent final : public quarn::Object
{
public:
    using StopList = quarn::List<LineStopEntry>;

    // The kind of every interface event.
    static constexpr std::uint64_t kUiKind = 0x1000000;

    std::int32_t id = 0;
    std::uint64_t kind = 0;
    double time = 0.0;  // on the sound director's audio clock, seconds
    float volume = 1.0f;
    float pan = 0.5f;
    std::int32_t day = -1;
    std::int32_t week = -1;
    // Interface events.
    std::int32_t uiKind = 0;
    quarn::Ref<quarn::Object> widget;
    std::int32_t uiValue = -1;
    bool uiFlag = false;
    float uiAmount = -1.0f;
    // Station events.
    quarn::Ref<Station> station;
    bool stationOvercrowded = false;
    bool stationInterchange = false;
    // A shape the poster names (a station's coming shape); 0: the station's.
    std::int32_t shape = 0;
    // Passenger events: the passenger, and the line concerned (null when
    // none).
    quarn::Ref<Peep> passenger;
    quarn::Ref<TransitLine> line;
    // Vehicle events: the vehicle (its train and line are the vehicle's).
    quarn::Ref<Carriage> vehicle;
    // Line events (kind 32): the line-event code, the line's link counts
    // (-1 on other events), its shape and its stations in walk order.
    std::int32_t lineEventCode = 0;
    std::int32_t danglingLinks = -1;
    std::int32_t liveLinks = -1;
    std::int32_t retiredLinks = -1;
    bool lineIsLoop = false;
    bool lineHasDangling = false;
    quarn::Ref<StopList> lineStops;

    GameEvent(std::uint64_t kind, double time);

    // An interface event at the director's current audio time. Without a
    // director instance this raises NullReferenceException.
    static quarn::Ref<GameEvent> CreateUiEvent(std::int32_t uiKind, quarn::Ref<quarn::Object> widget,
                                               quarn::Ref<GameClock> clock, std::int32_t uiValue, bool uiFlag,
                                               float uiAmount);

    // An event about the station at audio time `time`: stamped with the
    // station's world clock, panned and levelled by the station's place on
    // screen, and carrying its overcrowding and interchange state.
    static quarn::Ref<GameEvent> CreateForStation(std::uint64_t kind, quarn::Ref<Station> station, std::int32_t shape,
                                                  double time);

    // A station event about the passenger, with the line it concerns.
    static quarn::Ref<GameEvent> CreateForPassenger(std::uint64_t kind, quarn::Ref<Peep> passenger,
                                                    quarn::Ref<Station> station, quarn::Ref<TransitLine> line,
                                                    double time);
    // An event about the vehicle at audio time `time` (with the station it
    // concerns, or null): stamped with its train's world clock, panned and
    // levelled by the vehicle's place on screen; null for a vehicle without
    // a train.
    static quarn::Ref<GameEvent> CreateForVehicle(std::uint64_t kind, quarn::Ref<Carriage> vehicle,
                                                  quarn::Ref<Station> station, double time);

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
    std::uint64_t get_Kind() { return kind; }
    double get_Time() { return time; }
    float get_Volume() { return volume; }
    void set_Volume(float value) { volume = value; }
    float get_Pan() { return pan; }
    void set_Pan(float value) { pan = value; }
    std::int32_t get_Day() { return day; }
    std::int32_t get_Week() { return week; }
    std::int32_t get_UiKind() { return uiKind; }
    quarn::Ref<quarn::Object> get_Widget() { return widget; }
    std::int32_t get_UiValue() { return uiValue; }
    bool get_UiFlag() { return uiFlag; }
    float get_UiAmount() { return uiAmount; }
    quarn::Ref<Station> get_Station() { return station; }
    bool get_StationOvercrowded() { return stationOvercrowded; }
    bool get_StationInterchange() { return stationInterchange; }
    std::int32_t get_Shape() { return shape; }
    quarn::Ref<Peep> get_Passenger() { return passenger; }
    quarn::Ref<TransitLine> get_Line() { return line; }
    quarn::Ref<Carriage> get_Vehicle() { return vehicle; }
    // The world the event happened in: its line's, else its vehicle's train's
    // line's, else its station's; null for an event of no world.
    quarn::Ref<WorldController> GetWorld();
    // `shape` when set, else the station's shape, else 0.
    std::int32_t GetEffectiveShape() { return shape != 0 ? shape : station ? station->GetShape() : 0; }

    QUARN_CLASS("Game", GameEvent, quarn::Object)
    {
        QUARN_FIELD(id, quarn::FieldFlags::Private);
        QUARN_FIELD(kind, quarn::FieldFlags::Private);
        QUARN_FIELD(time, quarn::FieldFlags::Private);
        QUARN_FIELD(volume, quarn::FieldFlags::Private);
        QUARN_FIELD(pan, quarn::FieldFlags::Private);
        QUARN_FIELD(day, quarn::FieldFlags::Private);
        QUARN_FIELD(week, quarn::FieldFlags::Private);
        QUARN_FIELD(uiKind, quarn::FieldFlags::Private);
        QUARN_FIELD(widget, quarn::FieldFlags::Private);
        QUARN_FIELD(uiValue, quarn::FieldFlags::Private);
        QUARN_FIELD(uiFlag, quarn::FieldFlags::Private);
        QUARN_FIELD(uiAmount, quarn::FieldFlags::Private);
        QUARN_FIELD(station, quarn::FieldFlags::Private);
        QUARN_FIELD(stationOvercrowded, quarn::FieldFlags::Private);
        QUARN_FIELD(stationInterchange, quarn::FieldFlags::Private);
        QUARN_FIELD(shape, quarn::FieldFlags::Private);
        QUARN_FIELD(passenger, quarn::FieldFlags::Private);
        QUARN_FIELD(line, quarn::FieldFlags::Private);
        QUARN_FIELD(vehicle, quarn::FieldFlags::Private);
        QUARN_FIELD(lineEventCode, quarn::FieldFlags::Private);
        QUARN_FIELD(danglingLinks, quarn::FieldFlags::Private);
        QUARN_FIELD(liveLinks, quarn::FieldFlags::Private);
        QUARN_FIELD(retiredLinks, quarn::FieldFlags::Private);
        QUARN_FIELD(lineIsLoop, quarn::FieldFlags::Private);
        QUARN_FIELD(lineHasDangling, quarn::FieldFlags::Private);
        QUARN_FIELD(lineStops, quarn::FieldFlags::Private);
        QUARN_METHOD(CreateForLine);
        QUARN_METHOD(CreateUiEvent);
        QUARN_METHOD(CreateForStation);
        QUARN_METHOD(CreateForPassenger);
        QUARN_METHOD(CreateForVehicle);
        QUARN_METHOD(get_Vehicle);
        QUARN_METHOD(Create);
        QUARN_METHOD(StampClock);
        QUARN_METHOD(GetWidgetFlags);
        QUARN_METHOD(get_Id);
        QUARN_METHOD(get_Kind);
        QUARN_METHOD(get_Time);
        QUARN_METHOD(get_Volume);
        QUARN_METHOD(set_Volume);
        QUARN_METHOD(get_Pan);
        QUARN_METHOD(set_Pan);
        QUARN_METHOD(get_Day);
        QUARN_METHOD(get_Week);
        QUARN_METHOD(get_UiKind);
        QUARN_METHOD(get_Widget);
        QUARN_METHOD(get_UiValue);
        QUARN_METHOD(get_UiFlag);
        QUARN_METHOD(get_UiAmount);
        QUARN_METHOD(get_Station);
        QUARN_METHOD(get_StationOvercrowded);
        QUARN_METHOD(get_StationInterchange);
        QUARN_METHOD(get_Shape);
        QUARN_METHOD(get_Passenger);
        QUARN_METHOD(get_Line);
        QUARN_METHOD(GetEffectiveShape);
    }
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
