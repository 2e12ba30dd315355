#include "Game/Audio/GameEvent.h"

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

using quarn::Ref;

namespace
{
std::int32_t s_NextEventId = 1;
}  // namespace

GameEvent::GameEvent(std::uint64_t kind, double time) : id(s_NextEventId++), kind(kind), time(time) {}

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

Ref<GameEvent> GameEvent::CreateForStation(std::uint64_t kind, Ref<Station> station, std::int32_t shape, double time)
{
    Ref<GameEvent> event = quarn::New<GameEvent>(kind, time);
    event->StampClock(station->GetWorld()->GetClock());
    event->station = station;
    event->shape = shape;
    event->pan = station->GetScreenPan();
    event->volume = station->GetAudibility();
    event->stationOvercrowded = station->GetOverflowAmount() > 0;
    event->stationInterchange = station->IsInterchange();
    return event;
}

Ref<GameEvent> GameEvent::CreateForPassenger(std::uint64_t kind, Ref<Peep> passenger, Ref<Station> station,
                                             Ref<TransitLine> line, double time)
{
    Ref<GameEvent> event = CreateForStation(kind, station, 0, time);
    event->passenger = passenger;
    event->line = line;
    return event;
}

Ref<GameEvent> GameEvent::CreateForVehicle(std::uint64_t kind, Ref<Carriage> vehicle, Ref<Station> station, double time)
{
    Ref<Train> train = vehicle ? vehicle->GetTrain() : nullptr;
    Ref<WorldController> world = train ? train->GetWorld() : nullptr;
    if (!world)
        return nullptr;
    Ref<GameEvent> event = quarn::New<GameEvent>(kind, time);
    event->StampClock(world->GetClock());
    event->vehicle = vehicle;
    event->station = station;
    const OmbraEngine::Vector2 at = vehicle->GetPosition();
    event->pan = world->ScreenFractionX(at.x, at.y);
    event->volume = vehicle->GetVolume();
    return event;
}

namespace
{

bool IsStopWalkLink(const Ref<Link>& link, const Ref<TransitLine>& line, const Ref<Link>& cameFrom)
{
    return link && link->GetLine() == line && link != cameFrom && link->GetKind() != LinkKind::Retired &&
           !link->IsReplaced() && !quarn::Is<LineEndLink>(link);
}

Ref<LinkEnd> StopWalkStart(const Ref<Link>& link)
{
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
        if (!station || IsStopListed(stops, station))
            return;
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
        if (danglingCount < 2)
            return;
        Ref<Link> other;
        for (std::int32_t i = 0; i < line->GetLinkCount() && !other; ++i)
            if (line->GetLink(i) != link && line->GetLink(i)->GetKind() == LinkKind::Dangling)
                other = line->GetLink(i);
        if (!other)
            return;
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
    if (event->danglingLinks > 1)
        ++event->liveLinks;
    event->lineStops = quarn::New<StopList>(line->GetLinkCount() + 1);
    WalkLineStops(line, event->lineStops, event->danglingLinks);
    for (std::int32_t i = 0; i < line->GetLinkCount(); ++i)
    {
        Ref<Link> link = line->GetLink(i);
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

quarn::Ref<WorldController> GameEvent::GetWorld()
{
    if (line)
        return line->GetWorld();
    if (quarn::Ref<Train> train = vehicle ? vehicle->GetTrain() : nullptr)
    {
        if (quarn::Ref<TransitLine> own = train->GetLine())
            return own->GetWorld();
    }
    return station ? station->GetWorld() : nullptr;
}

void GameEvent::StampClock(Ref<GameClock> clock)
{
    day = clock->GetDay();
    week = clock->GetWeek();
}

std::int32_t GameEvent::GetWidgetFlags()
{
    return widget && g_WidgetAudioTagQuery != nullptr ? g_WidgetAudioTagQuery(widget) : 0;
}

void EventPattern::Init(std::uint64_t kindMask)
{
    *this = EventPattern();
    kinds = kindMask;
}

void EventPattern::InitKind(std::int32_t uiKindMask, std::int32_t widgetMask, std::int32_t value)
{
    Init(GameEvent::kUiKind);
    uiKinds = uiKindMask;
    widgetFlags = widgetMask;
    uiValue = value;
}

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
    return true;
}

namespace
{

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

[[noreturn]] void RefuseMember(std::string_view key, std::string_view text)
{
    quarn::Throw<quarn::FormatException>("The event pattern's " + std::string(key) + " names no member: '" +
                                         std::string(text) + "'.");
}

// The value of one member name of a family; false when it names none.
bool FindMember(std::string_view family, std::string_view name, std::uint64_t& value)
{
    using namespace GameEventNames;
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
        RefuseMember(key, raw ? "(not a text)" : "null");
    const std::string utf8 = text->ToUtf8();
    std::string_view rest = utf8;
    std::uint64_t result = 0;
    std::int32_t count = 0;
    while (true)
    {
        const std::size_t comma = rest.find(',');
        const std::string_view name = Trimmed(rest.substr(0, comma));
        std::uint64_t value = 0;
        if (name.empty() || !FindMember(key, name, value) || (single && ++count > 1))
            RefuseMember(key, utf8);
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
    pattern.Init(0);
    if (!data)
        return pattern;
    auto has = [&](std::string_view key) { return data->ContainsKey(quarn::Str(key)); };
    auto flags = [&](std::string_view key) { return static_cast<std::int32_t>(ReadMembers(data, key, false)); };
    auto integer = [&](std::string_view key, std::int32_t unset) { return data->GetInt(quarn::Str(key), unset); };
    if (has(kKinds))
        pattern.kinds = ReadMembers(data, kKinds, false);
    if (has(kUiKinds))
        pattern.uiKinds = flags(kUiKinds);
    if (has(kWidgetFlags))
        pattern.widgetFlags = flags(kWidgetFlags);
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

QUARN_DEFINE(Game::GameEvent);
QUARN_DEFINE(Game::EventPattern);
QUARN_DEFINE(Game::LineStopEntry);
