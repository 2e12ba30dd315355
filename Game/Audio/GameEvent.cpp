/*
 * Builds the event records the audio side works with and matches them against patterns. Each
 * static creator makes one event, stamps the game day and week where it has a clock, and copies
 * the state that may change later, such as overcrowding, pan and link counts. Getters such as
 * GetTrain or GetLineLength instead ask the referenced objects when called, so their answers can
 * differ from the copied state. EventPattern holds conditions, set directly or read from JSON by
 * FromData, and Matches tests an event against them. GameEventNames supplies the names for both
 * parsing and ToString.
 */
#include "Game/Audio/GameEvent.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/MapDataKeys.h"
#include "Game/Audio/GameEventNames.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Network/GameClock.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Trains/Train.h"

namespace Game
{

using OmbraEngine::Vector2;

using quarn::Ref;

namespace
{
// Shared by all events: the first one constructed gets id 1, the next 2. The counter is a plain
// integer without locking, so events must be constructed on one thread.
std::int32_t s_NextEventId = 1;
}  // namespace

GameEvent::GameEvent(std::uint64_t kind, double time) : id(s_NextEventId++), kind(kind), time(time) {}

// Takes its time from the sound director's DSP clock, whereas the world, station, passenger,
// vehicle and line creators are handed a time. The director must therefore exist before the first
// UI event. Without a clock the event stays unstamped, and a pattern with a minimum weekday
// refuses it.
Ref<GameEvent> GameEvent::CreateUiEvent(std::int32_t uiKind, Ref<quarn::Object> widget, Ref<GameClock> clock,
                                        std::int32_t uiValue, bool uiFlag, float uiAmount)
{
    double now = SoundDirector::GetInstance()->GetDspTime();
    Ref<GameEvent> event = quarn::New<GameEvent>(kUiKind, now);
    event->uiKind = uiKind;
    event->widget = widget;
    event->uiAmount = uiAmount;
    event->uiValue = uiValue;
    event->uiFlag = uiFlag;
    if (clock)
        event->StampClock(clock);
    return event;
}

// No clock is taken, so a pause event carries no day or week; its time comes from the DSP clock as
// for UI events.
Ref<GameEvent> GameEvent::CreatePauseEvent(std::int32_t musicState, bool paused)
{
    double now = SoundDirector::GetInstance()->GetDspTime();
    Ref<GameEvent> event = quarn::New<GameEvent>(kPauseKind, now);
    event->musicState = musicState;
    event->paused = paused;
    return event;
}

// The dragged object goes into the vehicle field whatever its type. GetCarriage casts it on
// demand, so for anything but a Carriage the vehicle and train getters answer null or -1. Pan and
// volume keep their defaults.
Ref<GameEvent> GameEvent::CreateForWorld(std::uint64_t kind, Ref<WorldController> world, std::int32_t itemValue,
                                         Ref<quarn::Object> dragged, Ref<TransitLine> line, Ref<Station> station,
                                         double time)
{
    Ref<GameEvent> event = quarn::New<GameEvent>(kind, time);
    event->StampClock(world->GetClock());
    event->itemValue = itemValue;
    event->vehicle = dragged;
    event->line = line;
    event->station = station;
    return event;
}

namespace
{

// Copies the two station flags at the moment of the event. Patterns and ToString thus see the
// station as it was then, even if its overflow clears before the event is handled.
void TakeStationState(GameEvent& event, const Ref<Station>& station)
{
    event.station = station;
    event.stationOvercrowded = station->GetOverflowAmount() > 0;
    event.stationInterchange = station->IsInterchange();
}

}  // namespace

Ref<GameEvent> GameEvent::CreateForStation(std::uint64_t kind, Ref<Station> station, std::int32_t shape, double time)
{
    Ref<GameEvent> event = quarn::New<GameEvent>(kind, time);
    event->StampClock(station->GetWorld()->GetClock());
    TakeStationState(*event, station);
    event->shape = shape;
    event->pan = station->GetScreenPan();
    event->volume = station->GetAudibility();
    return event;
}

Ref<GameEvent> GameEvent::CreateForPassenger(std::uint64_t kind, Ref<WorldController> world, Ref<Peep> passenger,
                                             Ref<Station> station, Ref<Carriage> vehicle, Ref<TransitLine> line,
                                             bool flag, double time)
{
    Ref<GameEvent> event = quarn::New<GameEvent>(kind, time);
    event->StampClock(world->GetClock());
    event->passenger = passenger;
    if (station)
        TakeStationState(*event, station);
    event->vehicle = vehicle;
    // The caller's line wins; otherwise the line of the vehicle's train is used. A vehicle without
    // a train, or a train without a line, leaves it null.
    Ref<Train> train = vehicle ? vehicle->GetTrain() : nullptr;
    event->line = line ? line : train ? train->GetLine() : nullptr;
    // An event without a passenger ends here even when a station is given: its flag, route, pan
    // and volume keep their defaults.
    if (!passenger)
        return event;
    const RouteSummary route = passenger->GetRouteSummary();
    event->passengerRoute = route;
    // One less than the route's steps: 3 steps give 2, and a route of 0 steps gives -1.
    event->passengerStopsLeft = route.Steps - 1;
    event->passengerFlag = flag;
    // The station's position takes precedence over the passenger's own for pan and volume.
    if (station)
    {
        event->pan = station->GetScreenPan();
        event->volume = station->GetAudibility();
        return event;
    }
    // The passenger's own place: its figure's stage point back on the map.
    const Vector2 stage = passenger->LocalToGlobal(Vector2(0.0f, 0.0f));
    const Vector2 at = world->GetView()->ScreenToMap(stage.x, stage.y);
    event->pan = world->ScreenFractionX(at.x, at.y);
    event->volume = world->ProximityFactor(at.x, at.y, -1.0f, -1.0f);
    return event;
}

namespace
{

// A vehicle in state 2 is leaving its line.
constexpr std::int32_t kLeavingState = 2;

bool IsLeadLeaving(const Ref<Train>& train)
{
    // Only the first vehicle decides, and a train without vehicles does not count as leaving,
    // which also keeps GetVehicle(0) from being asked of an empty train.
    return train->GetVehicleCount() > 0 && train->GetVehicle(0)->GetState() == kLeavingState;
}

// The train's slot, unless a leaving train of the line still holds the same
// slot while this one is not leaving: the slot's voice stays with the train
// on its way out until it is gone.
std::int32_t ClaimedSlot(const Ref<Train>& train, const Ref<TransitLine>& line)
{
    const std::int32_t slot = train->GetLineSlot();
    // A leaving train keeps its own slot without looking at the others. If A is leaving with slot
    // 1 and B has slot 1 too, A's events carry 1 and B's carry -1, so a pattern for slot 1 hears
    // only A until A is gone.
    if (IsLeadLeaving(train) || !line)
        return slot;
    for (std::int32_t i = 0; i < line->GetTrainCount(); ++i)
    {
        Ref<Train> other = line->GetTrain(i);
        if (other != train && other->GetLineSlot() == slot && IsLeadLeaving(other))
            return -1;
    }
    return slot;
}

}  // namespace

Ref<GameEvent> GameEvent::CreateForVehicle(std::uint64_t kind, Ref<Carriage> vehicle, Ref<Station> station, bool flag,
                                           double time)
{
    // A vehicle, its train and the train's world are all needed; if one is missing the result is
    // null instead of an event, so callers must check it.
    Ref<Train> train = vehicle ? vehicle->GetTrain() : nullptr;
    Ref<WorldController> world = train ? train->GetWorld() : nullptr;
    if (!world)
        return nullptr;
    Ref<GameEvent> event = quarn::New<GameEvent>(kind, time);
    event->StampClock(world->GetClock());
    event->vehicle = vehicle;
    event->line = train->GetLine();
    event->vehicleFlag = flag;
    if (station)
        TakeStationState(*event, station);
    const Vector2 at = vehicle->GetPosition();
    event->pan = world->ScreenFractionX(at.x, at.y);
    // Proximity is scaled by the line's weight, so 0.5 on a line of weight 0.8 gives 0.4. A train
    // without a line counts with weight 1.
    event->volume = world->ProximityFactor(at.x, at.y, -1.0f, -1.0f) * (event->line ? event->line->GetWeight() : 1.0f);
    event->trainSlot = ClaimedSlot(train, event->line);
    return event;
}

namespace
{

bool IsStopWalkLink(const Ref<Link>& link, const Ref<TransitLine>& line, const Ref<Link>& cameFrom)
{
    // Leaving out the link just travelled keeps the walk from turning back at each station.
    // Retired, replaced and line-end links are no way on either.
    return link && link->GetLine() == line && link != cameFrom && link->GetKind() != LinkKind::Retired &&
           !link->IsReplaced() && !quarn::Is<LineEndLink>(link);
}

Ref<LinkEnd> StopWalkStart(const Ref<Link>& link)
{
    // A dangling link may have a station at one end only, so the end that has one is taken. If
    // neither has, End1 comes back and the walk stops at its missing station.
    return link->GetEnd0()->GetStation() ? link->GetEnd0() : link->GetEnd1();
}

bool IsStopListed(const Ref<GameEvent::StopList>& stops, const Ref<Station>& station)
{
    for (const LineStopEntry& entry : *stops)
        if (entry.station == station)
            return true;
    return false;
}

// The line's stations from its chain start along the live links.
void WalkLineStops(const Ref<TransitLine>& line, const Ref<GameEvent::StopList>& stops, std::int32_t danglingCount)
{
    Ref<Link> start = line->FindChainStart();
    if (!start)
        return;
    Ref<LinkEnd> current = StopWalkStart(start);
    Ref<Link> cameFrom;
    // Each pass lists a new station, so the walk ends within the station
    // count; the bound keeps a damaged chain from spinning all the same.
    for (std::int32_t steps = 2 * line->GetLinkCount() + 2; steps > 0; --steps)
    {
        Ref<Station> station = current->GetStation();
        // Meeting a listed station is how a loop ends: for A-B-C-A the stops are A 0, B 1 and C 2,
        // and the second A returns here.
        if (!station || IsStopListed(stops, station))
            return;
        // The index is the count before the addition, so numbering starts at 0 and follows the
        // walk.
        stops->Add(LineStopEntry{station, stops->Count()});
        Ref<LinkEnd> next;
        for (const Ref<LinkEnd>& end : *station->GetLinkEnds())
            if (IsStopWalkLink(end->GetLink(), line, cameFrom))
            {
                next = end;
                break;
            }
        if (!next)
            return;
        Ref<Link> link = next->GetLink();
        if (link->GetKind() != LinkKind::Dangling)
        {
            current = next->GetOtherEnd();
            cameFrom = link;
            continue;
        }
        // With a single dangling link the line simply ends here. With two, the line is open in the
        // middle and the walk jumps the gap to the other one.
        if (danglingCount < 2)
            return;
        Ref<Link> other;
        for (std::int32_t i = 0; i < line->GetLinkCount() && !other; ++i)
            if (line->GetLink(i) != link && line->GetLink(i)->GetKind() == LinkKind::Dangling)
                other = line->GetLink(i);
        if (!other)
            return;
        // The far dangling link becomes the one travelled, so the walk moves away from the gap.
        // With A-B, a gap, then C-D, the stops are A 0, B 1, C 2, D 3.
        cameFrom = other;
        current = StopWalkStart(other);
    }
}

}  // namespace

Ref<GameEvent> GameEvent::CreateForLine(std::int32_t code, Ref<TransitLine> line, Ref<Station> station, double time)
{
    auto event = quarn::New<GameEvent>(TransitLine::kLineEventKind, time);
    event->lineEventCode = code;
    event->StampClock(line->GetWorld()->GetClock());
    event->station = station;
    event->pan = station ? station->GetScreenPan() : 0.5f;
    event->line = line;
    event->lineIsLoop = line->IsLoop();
    // Zeroed before the early return, so an event for a removed line reports no links. Such an
    // event also gets no stop list, because its links are not read at all.
    event->danglingLinks = event->liveLinks = event->retiredLinks = 0;
    if (code == TransitLine::kEventRemoved)
        return event;
    for (std::int32_t i = 0; i < line->GetLinkCount(); ++i)
    {
        Ref<Link> link = line->GetLink(i);
        if (link->GetKind() == LinkKind::Dangling)
        {
            ++event->danglingLinks;
            event->lineHasDangling = true;
        }
        else if (link->GetKind() == LinkKind::Retired || link->IsReplaced())
        {
            ++event->retiredLinks;
        }
        else
        {
            ++event->liveLinks;
        }
    }
    // Two dangling links are the sides of one gap that the stop walk crosses, so together they
    // count as one more live link: 2 live and 2 dangling links are reported as 3 live and 2
    // dangling.
    if (event->danglingLinks > 1)
        ++event->liveLinks;
    // Sized for an open chain, where 3 links join up to 4 stations.
    event->lineStops = quarn::New<StopList>(line->GetLinkCount() + 1);
    // The walk must come before the retired links are read: it numbers the stops in order of
    // travel, and the loop below adds only stations it did not reach.
    WalkLineStops(line, event->lineStops, event->danglingLinks);
    for (std::int32_t i = 0; i < line->GetLinkCount(); ++i)
    {
        Ref<Link> link = line->GetLink(i);
        // Stations touched only by retired or replaced links are appended with index -1, which
        // tells them apart from the numbered stops. The list check keeps a station shared by two
        // such links from appearing twice.
        if (link->GetKind() != LinkKind::Retired && !link->IsReplaced())
            continue;
        for (std::int32_t e = 0; e < 2; ++e)
        {
            Ref<Station> reached = link->GetEnd(e)->GetStation();
            if (reached && !IsStopListed(event->lineStops, reached))
                event->lineStops->Add(LineStopEntry{reached, -1});
        }
    }
    return event;
}

// The general creator: pan and volume are taken as given, and a null clock leaves the day and week
// unstamped.
Ref<GameEvent> GameEvent::Create(std::uint64_t kind, Ref<GameClock> clock, Ref<TransitLine> line, double time,
                                 float pan, float volume)
{
    auto event = quarn::New<GameEvent>(kind, time);
    if (clock)
        event->StampClock(clock);
    event->line = line;
    event->pan = pan;
    event->volume = volume;
    return event;
}

// Tries the line first, then the line of the carriage's train, then the station. A train without a
// line falls through to the station; an event with none of these gives null.
quarn::Ref<WorldController> GameEvent::GetWorld()
{
    if (line)
        return line->GetWorld();
    if (quarn::Ref<Train> train = GetTrain())
    {
        if (quarn::Ref<TransitLine> own = train->GetLine())
            return own->GetWorld();
    }
    return station ? station->GetWorld() : nullptr;
}

Ref<Carriage> GameEvent::GetCarriage()
{
    // The vehicle field holds a plain object, so the cast gives null for another type as well as
    // for an empty field. The train getters all build on this.
    return quarn::As<Carriage>(vehicle);
}

Ref<Train> GameEvent::GetTrain()
{
    Ref<Carriage> car = GetCarriage();
    return car ? car->GetTrain() : nullptr;
}

// Adds up the links from the first one on, as they are now and not as at the event. No line gives
// -1, while a line without links gives 0.
float GameEvent::GetLineLength()
{
    if (!line)
        return -1.0f;
    float total = 0.0f;
    Ref<Link> first = line->GetFirstLink();
    // A chain holds each link once; the bound keeps a damaged one from
    // spinning.
    std::int32_t left = line->GetLinkCount() + 1;
    for (Ref<Link> link = first; link && left > 0; --left)
    {
        total += link->GetLength();
        link = link->NextLink();
        // A loop leads back to its first link; stopping there counts it once. Links of 3, 4 and 5
        // in a loop give 12.
        if (link == first)
            break;
    }
    return total;
}

std::int32_t GameEvent::GetVehicleId()
{
    Ref<Carriage> car = GetCarriage();
    return car ? car->GetVehicleId() : -1;
}

std::int32_t GameEvent::GetTrainIndex()
{
    Ref<Train> train = GetTrain();
    return train ? train->GetIndex() : -1;
}

std::int32_t GameEvent::GetTrainVehicleCount()
{
    Ref<Train> train = GetTrain();
    return train ? train->GetVehicleCount() : -1;
}

std::int32_t GameEvent::GetTrainSeatCount()
{
    Ref<Train> train = GetTrain();
    if (!train)
        return -1;
    std::int32_t seats = 0;
    // Counts capacity, not passengers, and in the same vehicle order as GetSeat, so the seats from
    // 0 to this total minus 1 are the ones GetSeat can find.
    for (std::int32_t i = 0; i < train->GetVehicleCount(); ++i)
        seats += train->GetVehicle(i)->GetCapacity();
    return seats;
}

// Numbers the seats through the whole train, front vehicle first, by taking off each vehicle's
// capacity. With two vehicles of 6 seats, n = 8 becomes 2, a seat of the second. A negative n, one
// past the last seat or a missing train gives an empty TrainSeat.
TrainSeat GameEvent::GetSeat(std::int32_t n)
{
    Ref<Train> train = GetTrain();
    if (!train || n < 0)
        return {};
    for (std::int32_t i = 0; i < train->GetVehicleCount(); ++i)
    {
        Ref<Carriage> car = train->GetVehicle(i);
        const std::int32_t seats = car->GetCapacity();
        if (n < seats)
            return {car->GetPeepAt(n), car};
        n -= seats;
    }
    return {};
}

void GameEvent::StampClock(Ref<GameClock> clock)
{
    day = clock->GetDay();
    week = clock->GetWeek();
}

std::int32_t GameEvent::GetWidgetFlags()
{
    // The tags come from a function pointer that may be unset. Without it, or without a widget,
    // the result is 0 and a pattern that asks for tags does not match.
    return widget && g_WidgetAudioTagQuery != nullptr ? g_WidgetAudioTagQuery(widget) : 0;
}

namespace
{

// The names of the members a flag value holds, joined by commas; a bit no
// member names shows as its hexadecimal value. "None" for 0.
template <typename Table>
std::string MemberNames(const Table& table, std::uint64_t value)
{
    if (value == 0)
        return "None";
    std::string out;
    std::uint64_t left = value;
    for (const auto& member : table)
    {
        const std::uint64_t bits = static_cast<std::uint64_t>(member.value);
        // A member is named only when all its bits are still left, and they are then removed. In a
        // table where one member covers several bits, it must therefore stand before the members
        // for the single bits. With members A = 1 and B = 2, the value 5 gives "A,0x4".
        if (bits != 0 && (left & bits) == bits)
        {
            out += (out.empty() ? "" : ",") + std::string(member.name);
            left &= ~bits;
        }
    }
    if (left != 0)
    {
        char hex[24];
        std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(left));
        out += (out.empty() ? "" : ",") + std::string(hex);
    }
    return out;
}

std::string WidgetTagNames(std::int32_t tags)
{
    if (tags == 0)
        return "None";
    std::string out;
    for (std::int32_t bit = 0; bit < 32; ++bit)
        if ((static_cast<std::uint32_t>(tags) >> bit) & 1u)
            out += (out.empty() ? "" : ",") + std::string(GameEventNames::kWidgetTagPrefix) + std::to_string(bit);
    return out;
}

const char* YesNo(bool value)
{
    return value ? "true" : "false";
}

std::string ObjectText(const Ref<quarn::Object>& object)
{
    if (!object)
        return "null";
    Ref<quarn::String> text = object->ToString();
    return text ? text->ToUtf8() : "null";
}

}  // namespace

Ref<quarn::String> GameEvent::ToString()
{
    using namespace GameEventNames;
    char piece[256];
    // The temporary string behind c_str() lives until the call ends, so it may be passed inline
    // but not kept. Output longer than the buffer is cut, not written past its end.
    std::snprintf(piece, sizeof piece, "GameEvent[%s time %.3f pan %.2f day %d week %d id %d",
                  MemberNames(kKindNames, kind).c_str(), time, static_cast<double>(pan), day, week, id);
    std::string out = piece;
    if (passenger)
    {
        out += " passenger " + ObjectText(passenger);
        std::snprintf(piece, sizeof piece, " stopsLeft %d extra %d %d flag %s", passengerStopsLeft, passengerExtraA,
                      passengerExtraB, YesNo(passengerFlag));
        out += piece;
    }
    if (vehicle)
        out += " vehicle " + std::to_string(GetVehicleId());
    if (trainSlot != -1)
        out += " slot " + std::to_string(trainSlot);
    if (station)
        out += " station " + std::to_string(station->GetId());
    // The overcrowded and interchange flags are shown only together with a shape, so an event
    // whose effective shape is 0 prints neither.
    if (const std::int32_t effective = GetEffectiveShape(); effective != 0)
    {
        out += " shape " + MemberNames(MapDataKeys::kShapeNames, static_cast<std::uint64_t>(effective));
        out += std::string(" overcrowded ") + YesNo(stationOvercrowded) + " interchange " + YesNo(stationInterchange);
    }
    if (line)
    {
        // The code passes through a 32-bit unsigned type so that a negative value is not
        // sign-extended to 64 bits and shown with extra high bits. The loop, dangling and link
        // figures are those copied at the event, but the index is read from the line now.
        std::snprintf(piece, sizeof piece, " line %s index %d loop %s dangling %s stops %d links %d/%d/%d",
                      MemberNames(kLineEventNames, static_cast<std::uint32_t>(lineEventCode)).c_str(), line->GetIndex(),
                      YesNo(lineIsLoop), YesNo(lineHasDangling), GetLineStopCount(), danglingLinks, liveLinks,
                      retiredLinks);
        out += piece;
    }
    if (uiKind != 0)
    {
        out += " ui " + MemberNames(kUiKindNames, static_cast<std::uint32_t>(uiKind)) + " widget " +
               ObjectText(widget) + " tags " + WidgetTagNames(GetWidgetFlags());
        std::snprintf(piece, sizeof piece, " amount %.3f", static_cast<double>(uiAmount));
        out += piece;
    }
    if (kind == kPauseKind)
        out += " music " + std::to_string(musicState) + " paused " + YesNo(paused);
    if (kind == kTrainArrivesKind)
        out += std::string(" stopping ") + YesNo(vehicleFlag);
    out += "]";
    return quarn::Str(out);
}

// ---- Registration ----

void GameEvent::QuarnDescribe(quarn::ClassBuilder<GameEvent>& quarnBuilder)
{
    // All fields are registered as private, with the methods below as the registered access. Some
    // values set by the creators, such as passengerStopsLeft and lineIsLoop, have a registered
    // getter but no setter.
    QUARN_FIELD(lineStops, quarn::FieldFlags::Private);
    QUARN_FIELD(id, quarn::FieldFlags::Private);
    QUARN_FIELD(kind, quarn::FieldFlags::Private);
    QUARN_FIELD(time, quarn::FieldFlags::Private);
    QUARN_FIELD(volume, quarn::FieldFlags::Private);
    QUARN_FIELD(pan, quarn::FieldFlags::Private);
    QUARN_FIELD(day, quarn::FieldFlags::Private);
    QUARN_FIELD(week, quarn::FieldFlags::Private);
    QUARN_FIELD(musicState, quarn::FieldFlags::Private);
    QUARN_FIELD(paused, quarn::FieldFlags::Private);
    QUARN_FIELD(uiKind, quarn::FieldFlags::Private);
    QUARN_FIELD(widget, quarn::FieldFlags::Private);
    QUARN_FIELD(uiValue, quarn::FieldFlags::Private);
    QUARN_FIELD(uiFlag, quarn::FieldFlags::Private);
    QUARN_FIELD(uiAmount, quarn::FieldFlags::Private);
    QUARN_FIELD(itemValue, quarn::FieldFlags::Private);
    QUARN_FIELD(station, quarn::FieldFlags::Private);
    QUARN_FIELD(stationOvercrowded, quarn::FieldFlags::Private);
    QUARN_FIELD(stationInterchange, quarn::FieldFlags::Private);
    QUARN_FIELD(passenger, quarn::FieldFlags::Private);
    QUARN_FIELD(passengerRoute, quarn::FieldFlags::Private);
    QUARN_FIELD(passengerStopsLeft, quarn::FieldFlags::Private);
    QUARN_FIELD(passengerExtraA, quarn::FieldFlags::Private);
    QUARN_FIELD(passengerExtraB, quarn::FieldFlags::Private);
    QUARN_FIELD(passengerFlag, quarn::FieldFlags::Private);
    QUARN_FIELD(line, quarn::FieldFlags::Private);
    QUARN_FIELD(danglingLinks, quarn::FieldFlags::Private);
    QUARN_FIELD(liveLinks, quarn::FieldFlags::Private);
    QUARN_FIELD(retiredLinks, quarn::FieldFlags::Private);
    QUARN_FIELD(lineIsLoop, quarn::FieldFlags::Private);
    QUARN_FIELD(lineHasDangling, quarn::FieldFlags::Private);
    QUARN_FIELD(lineEventCode, quarn::FieldFlags::Private);
    QUARN_FIELD(vehicle, quarn::FieldFlags::Private);
    QUARN_FIELD(trainSlot, quarn::FieldFlags::Private);
    QUARN_FIELD(vehicleFlag, quarn::FieldFlags::Private);
    QUARN_FIELD(shape, quarn::FieldFlags::Private);
    QUARN_METHOD(CreateUiEvent);
    QUARN_METHOD(CreatePauseEvent);
    QUARN_METHOD(CreateForWorld);
    QUARN_METHOD(CreateForStation);
    QUARN_METHOD(CreateForPassenger);
    QUARN_METHOD(CreateForVehicle);
    QUARN_METHOD(CreateForLine);
    QUARN_METHOD(Create);
    QUARN_METHOD(StampClock);
    QUARN_METHOD(GetWidgetFlags);
    QUARN_METHOD(get_Id);
    QUARN_METHOD(set_Id);
    QUARN_METHOD(get_Kind);
    QUARN_METHOD(set_Kind);
    QUARN_METHOD(get_Time);
    QUARN_METHOD(set_Time);
    QUARN_METHOD(get_Volume);
    QUARN_METHOD(set_Volume);
    QUARN_METHOD(get_Pan);
    QUARN_METHOD(set_Pan);
    QUARN_METHOD(get_Day);
    QUARN_METHOD(set_Day);
    QUARN_METHOD(get_Week);
    QUARN_METHOD(set_Week);
    QUARN_METHOD(get_MusicState);
    QUARN_METHOD(set_MusicState);
    QUARN_METHOD(get_Paused);
    QUARN_METHOD(get_UiKind);
    QUARN_METHOD(set_UiKind);
    QUARN_METHOD(get_Widget);
    QUARN_METHOD(get_UiValue);
    QUARN_METHOD(set_UiValue);
    QUARN_METHOD(get_UiFlag);
    QUARN_METHOD(set_UiFlag);
    QUARN_METHOD(get_UiAmount);
    QUARN_METHOD(set_UiAmount);
    QUARN_METHOD(get_ItemValue);
    QUARN_METHOD(get_Station);
    QUARN_METHOD(set_Station);
    QUARN_METHOD(get_StationOvercrowded);
    QUARN_METHOD(get_StationInterchange);
    QUARN_METHOD(get_Passenger);
    QUARN_METHOD(set_Passenger);
    QUARN_METHOD(get_PassengerRoute);
    QUARN_METHOD(get_PassengerStopsLeft);
    QUARN_METHOD(get_PassengerExtraA);
    QUARN_METHOD(set_PassengerExtraA);
    QUARN_METHOD(get_PassengerExtraB);
    QUARN_METHOD(set_PassengerExtraB);
    QUARN_METHOD(get_PassengerFlag);
    QUARN_METHOD(get_Line);
    QUARN_METHOD(get_DanglingLinks);
    QUARN_METHOD(set_DanglingLinks);
    QUARN_METHOD(get_LiveLinks);
    QUARN_METHOD(set_LiveLinks);
    QUARN_METHOD(get_RetiredLinks);
    QUARN_METHOD(set_RetiredLinks);
    QUARN_METHOD(get_LineIsLoop);
    QUARN_METHOD(get_LineHasDangling);
    QUARN_METHOD(get_LineEventCode);
    QUARN_METHOD(get_LineStops);
    QUARN_METHOD(get_Vehicle);
    QUARN_METHOD(set_Vehicle);
    QUARN_METHOD(get_TrainSlot);
    QUARN_METHOD(set_TrainSlot);
    QUARN_METHOD(get_VehicleFlag);
    QUARN_METHOD(get_Shape);
    QUARN_METHOD(set_Shape);
    QUARN_METHOD(GetWorld);
    QUARN_METHOD(GetCarriage);
    QUARN_METHOD(GetTrain);
    QUARN_METHOD(GetStationId);
    QUARN_METHOD(GetEffectiveShape);
    QUARN_METHOD(GetPassengerId);
    QUARN_METHOD(GetPassengerShape);
    QUARN_METHOD(GetLineLength);
    QUARN_METHOD(GetLineIndex);
    QUARN_METHOD(GetLineTrainCount);
    QUARN_METHOD(GetVehicleId);
    QUARN_METHOD(GetTrainIndex);
    QUARN_METHOD(GetTrainVehicleCount);
    QUARN_METHOD(GetTrainSeatCount);
    QUARN_METHOD(GetSeat);
    QUARN_METHOD(HasLinks);
    QUARN_METHOD(HasNoLinks);
    QUARN_METHOD(IsLineEmpty);
    QUARN_METHOD(GetLineStopCount);
    QUARN_METHOD(GetLineStop);
    QUARN_METHOD(ToString);
}

void EventPattern::Init(std::uint64_t kindMask)
{
    *this = EventPattern();
    // Set after the reset, which would otherwise wipe it. The reset drops every condition left
    // from an earlier use of the pattern.
    kinds = kindMask;
}

void EventPattern::InitKind(std::int32_t uiKindMask, std::int32_t widgetMask, std::int32_t value)
{
    // Init must come first because it clears the three UI conditions set below.
    Init(GameEvent::kUiKind);
    uiKinds = uiKindMask;
    widgetFlags = widgetMask;
    uiValue = value;
}

// All conditions must hold, while within a mask one common bit is enough. A mask of 0 or a number
// of -1 leaves its condition open, except for kinds, where 0 matches nothing. A minWeekday of 5
// accepts day 12 (12 % 7 = 5) but not day 14 (remainder 0).
bool EventPattern::Matches(Ref<GameEvent> event) const
{
    if ((kinds & event->kind) == 0)
        return false;
    if (uiKinds != 0 && (uiKinds & event->uiKind) == 0)
        return false;
    if (widgetFlags != 0 && (widgetFlags & event->GetWidgetFlags()) == 0)
        return false;
    if (uiValue != -1 && event->uiValue != uiValue)
        return false;
    // An unstamped event (day -1) has remainder -1 and never passes.
    if (minWeekday >= 0 && event->day % 7 < minWeekday)
        return false;
    if (stationShapes != 0 && (stationShapes & event->GetEffectiveShape()) == 0)
        return false;
    if (passengerShapes != 0 && (passengerShapes & event->GetPassengerShape()) == 0)
        return false;
    if (requirePassengerFlag && !event->passengerFlag)
        return false;
    if (lineIndex != -1 && event->GetLineIndex() != lineIndex)
        return false;
    if (lineEventCodes != 0 && (lineEventCodes & event->lineEventCode) == 0)
        return false;
    // An event whose slot was withheld as -1 fails here for any slot a pattern asks for, but still
    // passes a pattern that leaves the slot open.
    if (trainSlot != -1 && event->trainSlot != trainSlot)
        return false;
    if (vehicleId != -1 && event->GetVehicleId() != vehicleId)
        return false;
    if (extraValue != -1 && event->passengerExtraB != extraValue)
        return false;
    return true;
}

namespace
{

std::string_view Trimmed(std::string_view text)
{
    // Only spaces and tabs are removed; a line break stays part of the name, which then fails the
    // lookup.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The key and the member it cannot read, with the whole text when the
// member is one of several.
[[noreturn]] void RefuseMember(std::string_view key, std::string_view member, std::string_view text)
{
    std::string message =
        "The event pattern's key '" + std::string(key) + "' names no member '" + std::string(member) + "'";
    if (text != member)
        message += " (in '" + std::string(text) + "')";
    quarn::Throw<quarn::FormatException>(message + ".");
}

// The value of one member name of a family; false when it names none.
bool FindMember(std::string_view family, std::string_view name, std::uint64_t& value)
{
    using namespace GameEventNames;
    // Generic because the name tables differ in type. The value is written only on a hit, so a
    // miss leaves the caller's variable as it was.
    auto search = [&](const auto& table) {
        for (const auto& member : table)
        {
            if (member.name == name)
            {
                value = static_cast<std::uint64_t>(member.value);
                return true;
            }
        }
        return false;
    };
    // The JSON key itself selects the table. A key that matches none of these tests is read as
    // widget tags, so a new named family needs its own branch before that point.
    if (family == kKinds)
        return search(kKindNames);
    if (family == kUiKinds)
        return search(kUiKindNames);
    if (family == kUiValue)
        return search(kPanelNames);
    if (family == kLineEventCodes)
        return search(kLineEventNames);
    if (family == kStationShapes || family == kPassengerShapes)
        return search(MapDataKeys::kShapeNames);
    // Widget tags: "Tag<bit>".
    if (!name.starts_with(kWidgetTagPrefix) || name.size() == kWidgetTagPrefix.size() ||
        name.size() > kWidgetTagPrefix.size() + 2)
        return false;
    std::int32_t bit = 0;
    for (char c : name.substr(kWidgetTagPrefix.size()))
    {
        if (c < '0' || c > '9')
            return false;
        bit = bit * 10 + (c - '0');
    }
    // The length check above allows at most two digits, so the number cannot overflow. A leading
    // zero is refused to give each bit one spelling: "Tag7" gives 1 << 7 = 128, "Tag07" fails and
    // "Tag0" is accepted.
    if (bit >= kWidgetTagBits || (name.size() > kWidgetTagPrefix.size() + 1 && name[kWidgetTagPrefix.size()] == '0'))
        return false;
    value = std::uint64_t(1) << bit;
    return true;
}

// The members a text names, ORed; the value of `key` must be a text.
std::uint64_t ReadMembers(const Ref<JsonDict>& data, std::string_view key, bool single)
{
    Ref<quarn::Object> raw = data->Get(quarn::Str(key));
    Ref<quarn::String> text = JsonAccess::AsString(raw);
    if (!text)
    {
        const std::string shown = raw ? "(not a text)" : "null";
        // RefuseMember does not return, so the text is known to exist below. Passing the same
        // words twice leaves out the "(in ...)" part of the message.
        RefuseMember(key, shown, shown);
    }
    // The views taken below point into this string, so it has to outlive the loop.
    const std::string utf8 = text->ToUtf8();
    std::string_view rest = utf8;
    std::uint64_t result = 0;
    std::int32_t count = 0;
    while (true)
    {
        const std::size_t comma = rest.find(',');
        const std::string_view name = Trimmed(rest.substr(0, comma));
        std::uint64_t value = 0;
        // An empty name is refused too, so an empty text, a doubled comma and a trailing comma all
        // raise FormatException. With single set, the second name is refused even if it is valid.
        if (name.empty() || !FindMember(key, name, value) || (single && ++count > 1))
            RefuseMember(key, name, utf8);
        // Members with the values 1 and 4, written "A, B", give 5; naming one twice changes
        // nothing.
        result |= value;
        if (comma == std::string_view::npos)
            return result;
        rest.remove_prefix(comma + 1);
    }
}

}  // namespace

EventPattern EventPattern::FromData(Ref<JsonDict> data)
{
    using namespace GameEventNames;
    EventPattern pattern;
    // Starts with no kinds, so null data, or data without the kinds key, gives a pattern that
    // matches no event.
    pattern.Init(0);
    if (!data)
        return pattern;
    auto has = [&](std::string_view key) { return data->ContainsKey(quarn::Str(key)); };
    // Masks are cut to 32 bits here; kinds is read without this helper because it needs the full
    // 64.
    auto flags = [&](std::string_view key) { return static_cast<std::int32_t>(ReadMembers(data, key, false)); };
    auto integer = [&](std::string_view key, std::int32_t unset) { return data->GetInt(quarn::Str(key), unset); };
    if (has(kKinds))
        pattern.kinds = ReadMembers(data, kKinds, false);
    if (has(kUiKinds))
        pattern.uiKinds = flags(kUiKinds);
    if (has(kWidgetFlags))
        pattern.widgetFlags = flags(kWidgetFlags);
    // Exactly one member is allowed because Matches compares uiValue for equality, not as a mask;
    // ORed names would stand for a different value.
    if (has(kUiValue))
        pattern.uiValue = static_cast<std::int32_t>(ReadMembers(data, kUiValue, true));
    if (has(kMinWeekday))
        pattern.minWeekday = integer(kMinWeekday, -1);
    if (has(kStationShapes))
        pattern.stationShapes = flags(kStationShapes);
    if (has(kPassengerShapes))
        pattern.passengerShapes = flags(kPassengerShapes);
    if (has(kRequirePassengerFlag))
        pattern.requirePassengerFlag = data->GetBool(quarn::Str(kRequirePassengerFlag));
    if (has(kLineIndex))
        pattern.lineIndex = integer(kLineIndex, -1);
    if (has(kLineEventCodes))
        pattern.lineEventCodes = flags(kLineEventCodes);
    if (has(kTrainSlot))
        pattern.trainSlot = integer(kTrainSlot, -1);
    if (has(kVehicleId))
        pattern.vehicleId = integer(kVehicleId, -1);
    if (has(kExtraValue))
        pattern.extraValue = integer(kExtraValue, -1);
    return pattern;
}

}  // namespace Game

// The two small value types are registered as well: stop lists hold LineStopEntry, and GetSeat
// returns TrainSeat.
QUARN_DEFINE(Game::GameEvent);
QUARN_DEFINE(Game::EventPattern);
QUARN_DEFINE(Game::LineStopEntry);
QUARN_DEFINE(Game::TrainSeat);
