/*
 * Runs a report's marker from waiting, through its pop-in, to rest and removal. Start arms the
 * timer, Update spends it and calls Show, and from then on animTime drives the marker's scale and
 * alpha. Both clocks use -1 for "not running", so their signs tell Update which phase it is in.
 * Placement goes through the virtual GetPoint, so a subclass that overrides it moves the marker
 * without touching the timing.
 */
#include "Game/Network/Links/LinkReport.h"

#include <algorithm>
#include <cmath>

#include "Game/Foundation/EaseFunctions.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/ReportMarkerHooks.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/SoundHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Tracks/TrackPosition.h"

namespace Game
{

using quarn::Ref;

namespace
{

// The kind of the event a shown report with a HUD item sounds.
constexpr std::uint64_t kShownReportKind = 0x80000000ull;
constexpr float kHalfPi = 1.5707964f;
// The marker's pop-in: it fades and grows in, overshoots, and settles.
constexpr float kFadeInEnd = 0.25f;
constexpr float kOvershootEnd = 0.32f;
// A length, while the two values above are end times: the settle runs from 0.32 to 0.32 + 0.5 =
// 0.82.
constexpr float kSettleTime = 0.5f;
constexpr float kOvershootScale = 1.5f;

void HighlightItem(const Ref<WorldController>& world, std::int32_t item, bool on)
{
    // Item 0 means the report has no HUD item. A null world, or one without a game, is passed
    // over, so Stop can hand on the world it was given.
    if (item == 0 || !world || !world->GetGame())
        return;
    g_GameControllerHooks.SetItemHighlight(world->GetGame(), item, on);
}

}  // namespace

LinkReport::LinkReport(Ref<quarn::Object> reportSubject, float px, float py, float reportDelay,
                       std::int32_t reportHudItem)
    : subject(reportSubject), x(px), y(py), delay(reportDelay), hudItem(reportHudItem)
{
}

OmbraEngine::Vector2 LinkReport::GetPoint()
{
    // The cast gives null for a null subject or one of another class, and the stored point is used
    // instead.
    if (Ref<Station> station = quarn::As<Station>(subject))
        return station->GetPosition();
    return OmbraEngine::Vector2(x, y);
}

void LinkReport::Start()
{
    // A repeated call must not rearm the timer, or the delay would begin again. With a delay of 0
    // the report shows on the next Update.
    if (started)
        return;
    active = true;
    started = true;
    timer = delay;
}

void LinkReport::ApplyTheme(Ref<MapTheme> theme)
{
    if (marker)
        g_ReportMarkerHooks.ApplyTheme(marker, theme);
}

void LinkReport::Stop(Ref<WorldController> world)
{
    // Cleared even for a report that never started, which makes Update return false for it. The
    // rest runs only after a Start, so a second Stop does not call OnStopped again.
    active = false;
    if (!started)
        return;
    started = false;
    RemoveMarker();
    HighlightItem(world, hudItem, false);
    OnStopped(world);
}

void LinkReport::Show(Ref<WorldController> world)
{
    const OmbraEngine::Vector2 point = GetPoint();
    if (hudItem != 0)
    {
        // A report without a link still sounds, with a null line.
        Ref<TransitLine> line = link ? link->GetLine() : nullptr;
        g_SoundHooks.PostLinkEvent(kShownReportKind, world->GetClock(), line, g_SoundHooks.GetDspTime(),
                                   world->ScreenFractionX(point.x, point.y), 1.0f);
    }
    // A marker still present is reused, so a second Show replays the pop-in on it instead of
    // making another.
    if (!marker)
        marker = g_ReportMarkerHooks.Create(world);
    g_ReportMarkerHooks.SetScale(marker, 0.0f);
    HighlightItem(world, hudItem, true);
    g_ReportMarkerHooks.SetPoint(marker, point.x, point.y);
    OnShown(world);
    animTime = 0.0f;
}

// Delay, Show and animation run in that order within one call, so the frame that ends the delay
// also plays its delta of the pop-in.
bool LinkReport::Update(Ref<WorldController> world, Ref<TimeStep> step)
{
    if (!started)
        return active;
    const float delta = step->GetScaledDelta();
    if (timer >= 0.0f)
    {
        timer -= delta;
        if (timer <= 0.0f)
        {
            // Back to -1 so that this block is skipped from now on and Update calls Show once for
            // each Start.
            timer = -1.0f;
            Show(world);
        }
    }
    // Negative while the delay still runs and again once the marker is at rest; the report is kept
    // in both cases.
    if (animTime < 0.0f)
        return true;
    animTime += delta;
    const float t = animTime;
    if (t < kFadeInEnd)
    {
        // Slow at first, reaching 1 at 0.25 s: t = 0.125 gives 1 - cos(pi / 4), about 0.293, and
        // so an alpha of 74.
        const float scale = 1.0f - std::cos(t / kFadeInEnd * kHalfPi);
        g_ReportMarkerHooks.SetScale(marker, scale);
        g_ReportMarkerHooks.SetAlpha(marker, static_cast<std::int32_t>(scale * 255.0f));
        // The point is read again on each fade-in frame; the later phases leave the marker where
        // it is.
        UpdateMarkerPosition();
        return true;
    }
    // A frame can step over the end of the fade-in, whose last alpha may be below 255, so full
    // alpha is set here.
    g_ReportMarkerHooks.SetAlpha(marker, 255);
    // The sine lifts the scale from 1 to 1.5: t = 0.285 is halfway and gives 1 + 0.5 * 0.707,
    // about 1.35. The settle then starts from 1.5 with a change of -0.5, which ends at 1.
    if (t < kOvershootEnd)
        g_ReportMarkerHooks.SetScale(marker,
                                     1.0f + (kOvershootScale - 1.0f) *
                                                std::sin((t - kFadeInEnd) / (kOvershootEnd - kFadeInEnd) * kHalfPi));
    else if (t < kOvershootEnd + kSettleTime)
        g_ReportMarkerHooks.SetScale(
            marker, EaseFunctions::ElasticOut(t - kOvershootEnd, kOvershootScale, 1.0f - kOvershootScale, kSettleTime));
    else
    {
        // At rest at scale 1, even when one long frame jumped the whole
        // pop-in (the marker would otherwise stay at scale 0).
        g_ReportMarkerHooks.SetScale(marker, 1.0f);
        animTime = -1.0f;
    }
    return true;
}

// The link, the clocks and the HUD item stay this report's own, so a pop-in under way carries on
// at the new point.
void LinkReport::CopyFrom(Ref<LinkReport> other)
{
    subject = other->subject;
    x = other->x;
    y = other->y;
    UpdateMarkerPosition();
}

void LinkReport::UpdateMarkerPosition()
{
    if (!marker)
        return;
    const OmbraEngine::Vector2 point = GetPoint();
    g_ReportMarkerHooks.SetPoint(marker, point.x, point.y);
}

void LinkReport::RemoveMarker()
{
    if (!marker)
        return;
    g_ReportMarkerHooks.Remove(marker);
    marker = nullptr;
}

// The zero point is only a filler, as GetPoint uses the station's position. HUD item 0 means no
// sound and no highlight.
StationSlotReport::StationSlotReport(Ref<Station> station) : LinkReport(station, 0.0f, 0.0f, 0.0f, 0) {}

RepeatedStationReport::RepeatedStationReport(Ref<Station> station) : LinkReport(station, 0.0f, 0.0f, 0.0f, 0) {}

// The marker stands on the link beside the station the line already calls
// at, so it does not hide the station itself.
OmbraEngine::Vector2 RepeatedStationReport::GetPoint()
{
    Ref<Station> station = quarn::As<Station>(subject);
    if (!link || !link->GetFirstTrack())
        return LinkReport::GetPoint();
    const float length = link->GetLength();
    // A link of length 100 gives 40; one of length 400 would give 160 and is held to 100. The cap
    // takes over above a length of 250.
    const float d = std::min(kPointFraction * length, kMaxPointDistance);
    const Ref<Station> atEnd0 = link->GetEnd0()->GetStation();
    const Ref<Station> atEnd1 = link->GetEnd1()->GetStation();
    // End 1 is tested first, so a link with the station at both ends is measured from end 1:
    // length 400 then gives 300 from end 0.
    const bool fromEnd1 = (station && station == atEnd1) || (station != atEnd0 && !atEnd1);
    return link->TrackPositionAt(fromEnd1 ? length - d : d).GetPoint();
}

void LinkReport::QuarnDescribe(quarn::ClassBuilder<LinkReport>& quarnBuilder)
{
    QUARN_FIELD(subject);
    QUARN_FIELD(x);
    QUARN_FIELD(y);
    QUARN_FIELD(active);
    QUARN_FIELD(started);
    QUARN_FIELD(delay);
    QUARN_FIELD(timer);
    QUARN_FIELD(marker);
    QUARN_FIELD(hudItem);
    QUARN_FIELD(animTime);
    QUARN_FIELD(link);
    QUARN_METHOD(GetPoint, quarn::MethodFlags::Virtual);
    QUARN_METHOD(OnShown, quarn::MethodFlags::Virtual);
    QUARN_METHOD(OnStopped, quarn::MethodFlags::Virtual);
    QUARN_METHOD(ApplyTheme, quarn::MethodFlags::Virtual);
    QUARN_METHOD(Start);
    QUARN_METHOD(Stop);
    QUARN_METHOD(Show);
    QUARN_METHOD(Update);
    QUARN_METHOD(CopyFrom);
    QUARN_METHOD(UpdateMarkerPosition);
    QUARN_METHOD(RemoveMarker);
    QUARN_METHOD(GetLink);
    QUARN_METHOD(SetLink);
    QUARN_METHOD(IsActive);
    QUARN_METHOD(SetActive);
    QUARN_METHOD(IsStarted);
    QUARN_METHOD(GetSubject);
    QUARN_METHOD(GetDelay);
    QUARN_METHOD(GetTimer);
    QUARN_METHOD(GetHudItem);
    QUARN_METHOD(GetAnimTime);
    QUARN_METHOD(GetMarker);
}

// The empty bodies belong to subclasses that add no fields or methods beyond their constructors.
void StationSlotReport::QuarnDescribe(quarn::ClassBuilder<StationSlotReport>& quarnBuilder) {}
void CrossingReport::QuarnDescribe(quarn::ClassBuilder<CrossingReport>& quarnBuilder) {}
void SpotReport::QuarnDescribe(quarn::ClassBuilder<SpotReport>& quarnBuilder) {}
void NoLineReport::QuarnDescribe(quarn::ClassBuilder<NoLineReport>& quarnBuilder) {}
void RepeatedStationReport::QuarnDescribe(quarn::ClassBuilder<RepeatedStationReport>& quarnBuilder)
{
    QUARN_METHOD(GetPoint, quarn::MethodFlags::Virtual);
}

}  // namespace Game

QUARN_DEFINE(Game::LinkReport);
QUARN_DEFINE(Game::StationSlotReport);
QUARN_DEFINE(Game::CrossingReport);
QUARN_DEFINE(Game::SpotReport);
QUARN_DEFINE(Game::NoLineReport);
QUARN_DEFINE(Game::RepeatedStationReport);
