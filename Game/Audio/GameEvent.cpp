#include "Game/Audio/GameEvent.h"

#include "Game/Audio/SoundDirector.h"
#include "Game/Network/GameClock.h"
#include "Game/Network/World/WorldController.h"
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
