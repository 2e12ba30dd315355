#include "Game/Audio/GameEvent.h"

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

}  // namespace Game

QUARN_DEFINE(Game::GameEvent);
QUARN_DEFINE(Game::EventPattern);
QUARN_DEFINE(Game::LineStopEntry);
