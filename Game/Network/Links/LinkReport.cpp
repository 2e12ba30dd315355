#include "Game/Network/Links/LinkReport.h"

#include "Game/Network/Links/Link.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Simulation/Stations/Station.h"

namespace Game
{

using quarn::Ref;

LinkReport::LinkReport(Ref<quarn::Object> reportSubject, float px, float py, float reportDelay,
                       std::int32_t reportHudItem)
    : subject(reportSubject), x(px), y(py), delay(reportDelay), hudItem(reportHudItem)
{
}

OmbraEngine::Vector2 LinkReport::GetPoint()
{
    if (Ref<Station> station = quarn::As<Station>(subject))
        return station->GetPosition();
    return OmbraEngine::Vector2(x, y);
}

void LinkReport::Start()
{
    if (started)
        return;
    active = true;
    started = true;
    timer = delay;
}

void LinkReport::Stop(Ref<WorldController> world)
{
    active = false;
    if (!started)
        return;
    started = false;
    OnStopped(world);
}

void LinkReport::CopyFrom(Ref<LinkReport> other)
{
    subject = other->subject;
    x = other->x;
    y = other->y;
}

StationSlotReport::StationSlotReport(Ref<Station> station) : LinkReport(station, 0.0f, 0.0f, 0.0f, 0) {}

void LinkReport::QuarnDescribe(quarn::ClassBuilder<LinkReport>& quarnBuilder)
{
    QUARN_FIELD(subject);
    QUARN_FIELD(x);
    QUARN_FIELD(y);
    QUARN_FIELD(active);
    QUARN_FIELD(started);
    QUARN_FIELD(delay);
    QUARN_FIELD(timer);
    QUARN_FIELD(hudItem);
    QUARN_FIELD(animTime);
    QUARN_FIELD(link);
    QUARN_METHOD(GetPoint, quarn::MethodFlags::Virtual);
    QUARN_METHOD(OnShown, quarn::MethodFlags::Virtual);
    QUARN_METHOD(OnStopped, quarn::MethodFlags::Virtual);
    QUARN_METHOD(Start);
    QUARN_METHOD(Stop);
    QUARN_METHOD(CopyFrom);
    QUARN_METHOD(UpdateMarkerPosition);
    QUARN_METHOD(GetLink);
    QUARN_METHOD(SetLink);
    QUARN_METHOD(IsActive);
    QUARN_METHOD(SetActive);
    QUARN_METHOD(IsStarted);
    QUARN_METHOD(GetSubject);
    QUARN_METHOD(GetDelay);
    QUARN_METHOD(GetTimer);
    QUARN_METHOD(GetHudItem);
}

void StationSlotReport::QuarnDescribe(quarn::ClassBuilder<StationSlotReport>& quarnBuilder) {}
void CrossingReport::QuarnDescribe(quarn::ClassBuilder<CrossingReport>& quarnBuilder) {}
void SpotReport::QuarnDescribe(quarn::ClassBuilder<SpotReport>& quarnBuilder) {}

}  // namespace Game

QUARN_DEFINE(Game::LinkReport);
QUARN_DEFINE(Game::StationSlotReport);
QUARN_DEFINE(Game::CrossingReport);
QUARN_DEFINE(Game::SpotReport);
