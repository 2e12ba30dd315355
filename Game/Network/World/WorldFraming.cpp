// The framing operations of WorldController: which part of the map the
// screen shows (zoom, framing factors, pan offset, element sizes), where a
// map point lies on the screen for the sound, and the rectangles in which
// new stations may be placed, and which element lies under a touch.
//
// Index: the view area; random framing; zoom and element scale; moving the
// view; the screen and the map; the rectangles at game time t; the hit
// test and the nearest line point.

#include <algorithm>
#include <cmath>

#include "Game/Foundation/VectorMath.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/LinkPath.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/LineWeightsHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Services/Gameplay/Peep.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Trains/Train.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using OmbraEngine::Mathf;
using quarn::Ref;

namespace
{

constexpr float kPi = 3.1415927f;
// Phone layouts carry this bit of the layout mode.
constexpr std::int32_t kPhoneLayoutBit = LayoutModes::kPhone;
// How much of the element scale's growth the lines take.
constexpr float kLineScaleShare = 0.7f;
// The proximity range taken for a negative one, in points.
constexpr float kDefaultProximityRange = 750.0f;
// Hit test reaches, in map units: a station's core (a touch inside is the
// station at once) and how far beyond it a touch still picks it (the
// current station: further); the reach of caps, of vehicles beyond their
// own pick distance and of lines; what phones and wide picks add.
constexpr float kStationCore = 25.0f;
constexpr float kStationReach = 10.0f;
constexpr float kCurrentStationReach = 20.0f;
constexpr float kCapReach = 30.0f;
constexpr float kVehicleCore = 20.0f;
constexpr float kVehicleReach = 10.0f;
constexpr float kLineReach = 25.0f;
constexpr float kPhoneMargin = 10.0f;
constexpr float kWideMargin = 30.0f;

// The nearer of the elements offered so far; a later one replaces it only
// when strictly nearer.
struct HitCandidate
{
    quarn::Ref<quarn::Object> element;
    float distance = -1.0f;

    void Offer(const quarn::Ref<quarn::Object>& other, float d)
    {
        if (!element || distance > d)
        {
            element = other;
            distance = d;
        }
    }
};

SceneScreenManager& SceneScreens()
{
    return *SceneFramework::ScreenManager;
}

// A zero scale (a zero zoom, or the UI scale of a screen without size)
// would make every size infinite: such a view frames nothing.
bool FramesNothing(float scale)
{
    return Mathf::Approximately(scale, 0.0f) || SceneScreens().width <= 0.0f || SceneScreens().height <= 0.0f;
}

OmbraEngine::Rect Centred(OmbraEngine::Vector2 centre, float width, float height)
{
    return OmbraEngine::Rect(centre.x - width * 0.5f, centre.y - height * 0.5f, width, height);
}

// Left, right, bottom and top move inwards; what crosses over is empty.
OmbraEngine::Rect Inset(OmbraEngine::Rect r, float left, float right, float bottom, float top)
{
    return OmbraEngine::Rect(r.x + left, r.y + bottom, std::max(0.0f, r.width - left - right),
                             std::max(0.0f, r.height - bottom - top));
}

OmbraEngine::Rect Intersection(OmbraEngine::Rect a, OmbraEngine::Rect b)
{
    const float xMin = std::max(a.get_xMin(), b.get_xMin());
    const float yMin = std::max(a.get_yMin(), b.get_yMin());
    const float xMax = std::min(a.get_xMax(), b.get_xMax());
    const float yMax = std::min(a.get_yMax(), b.get_yMax());
    return OmbraEngine::Rect(xMin, yMin, std::max(0.0f, xMax - xMin), std::max(0.0f, yMax - yMin));
}

}  // namespace

// ---- The view area ----

float WorldController::ViewWidth()
{
    if (g_ApplicationHooks.GetAspectRatio() > kViewAspect)
        return SceneScreens().height * kViewAspect;
    return SceneScreens().width;
}

float WorldController::ViewHeight()
{
    if (g_ApplicationHooks.GetAspectRatio() < kViewAspect)
        return SceneScreens().width / kViewAspect;
    return SceneScreens().height;
}

// ---- Random framing ----

void WorldController::RandomiseFocus()
{
    const Rect range = map->GetFocusRect();
    // cos spreads the draws towards both ends of the range.
    const float r1 = random->RangeFloat(0.0f, kPi);
    focus.x = range.get_xMin() + (Mathf::Cos(r1) + 1.0f) * 0.5f * (range.get_xMax() - range.get_xMin());
    const float r2 = random->RangeFloat(0.0f, kPi);
    focus.y = range.get_yMin() + (Mathf::Cos(r2) + 1.0f) * 0.5f * (range.get_yMax() - range.get_yMin());
}

// ---- Zoom and element scale ----

void WorldController::SetZoom(float z)
{
    zoom = z;
    view->SetZoom(z);
    const Vector2 offset = ScaledViewOffset(z * g_ApplicationHooks.GetUiScale()) + panOffset;
    viewOffset = -offset;
    view->SetPositionVector(viewOffset);
    if ((g_ApplicationHooks.GetLayoutMode() & kPhoneLayoutBit) == 0)
    {
        SetElementScale(1.0f);
        lineScale = 1.0f;
        return;
    }
    // Zoomed out on a small screen, stations and vehicles grow up to half again.
    const float e = z >= 1.0f ? 1.0f : std::min((1.0f / z - 1.0f) * 0.5f + 1.0f, kMaxElementScale);
    SetElementScale(e);
    lineScale = (elementScale - 1.0f) * kLineScaleShare + 1.0f;
}

void WorldController::SetElementScale(float e)
{
    if (e == elementScale)
        return;
    // Every station then rescales its nodes by it; that pass comes with the
    // stations' own class.
    elementScale = e;
}

void WorldController::SetFocus(float fx, float fy)
{
    focus = Vector2(fx, fy);
    SetZoom(zoom);
}

void WorldController::SetPanOffset(float x, float y)
{
    panOffset = Vector2(x, y);
    SetZoom(zoom);
}

OmbraEngine::Vector2 WorldController::ComputeViewOffset(float s)
{
    return Vector2(focus.x * (kMapWidth - ViewWidth() / s) * 0.5f, focus.y * (kMapHeight - ViewHeight() / s) * 0.5f);
}

OmbraEngine::Vector2 WorldController::ScaledViewOffset(float s)
{
    // At scale 0 the offset tends to this: the same without dividing by 0.
    if (Mathf::Approximately(s, 0.0f))
        return Vector2(focus.x * -ViewWidth() * 0.5f, focus.y * -ViewHeight() * 0.5f);
    return ComputeViewOffset(s) * s;
}

// ---- Moving the view ----

void WorldController::CentreViewOn(float x, float y, bool remember)
{
    const Vector2 position = Vector2(x, y) * -view->GetZoom();
    view->SetPositionVector(position);
    if (remember)
        viewOffset = position;
}

void WorldController::PanView(float dx, float dy)
{
    view->SetPositionVector(view->GetPosition() + Vector2(dx, dy));
}

void WorldController::SetMapAlpha(float a)
{
    view->GetLayer(MapView::kDetailLayer)->set_Alpha(static_cast<std::int32_t>(a * 255.0f));
}

// ---- The screen and the map ----

OmbraEngine::Rect WorldController::GetVisibleMapRect()
{
    const float scale = view->GetZoom();
    if (FramesNothing(scale))
        return Rect();
    return Centred(view->GetPosition() / -scale, SceneScreens().width / scale, SceneScreens().height / scale);
}

OmbraEngine::Rect WorldController::GetVisibleRect(float z)
{
    const float s = z * g_ApplicationHooks.GetUiScale();
    if (FramesNothing(s))
        return Rect();
    return Centred(ComputeViewOffset(s), SceneScreens().width / s, SceneScreens().height / s);
}

float WorldController::ScreenFractionX(float x, float y)
{
    const float width = SceneScreens().width;
    if (width <= 0.0f)
        return 0.5f;
    const float originOffset = SceneScreens().originX * width;
    return Mathf::Clamp01((view->MapToScreen(x, y).x + originOffset) / width);
}

bool WorldController::AttenuatesWithDistance()
{
    // The line weights' proximity switch decides (on in the main menu's
    // background world); a world without line weights hears every point
    // fully.
    return lineWeights && g_LineWeightsHooks.IsAttenuated(lineWeights);
}

float WorldController::ProximityFactor(float x, float y, float radius, float range)
{
    if (!AttenuatesWithDistance())
        return 1.0f;
    const float scale = view->GetZoom();
    const Vector2 centre = view->GetPosition() / -scale;
    const Vector2 middle = VectorMath::RotateDegrees(centre.x, centre.y, view->GetRotation());
    const float dx = middle.x - x;
    const float dy = middle.y - y;
    const float squared = dx * dx + dy * dy;
    const float inner = std::max(radius, 0.0f) / scale;
    if (squared < inner * inner)
        return 1.0f;
    const float falloff = (range >= 0.0f ? range : kDefaultProximityRange) / scale;
    return 1.0f - Mathf::Clamp01((std::sqrt(squared) - inner) / falloff);
}

// ---- The rectangles at game time t ----

float WorldController::FramingZoomAt(float t)
{
    if (!game)
        return zoom;
    return g_GameControllerHooks.ZoomAt(game, t < 0.0f ? clock->GetTime() : t);
}

bool WorldController::IsFixedAspect()
{
    return game && g_GameControllerHooks.IsFixedAspect(game);
}

OmbraEngine::Rect WorldController::VisibleRectAtZoom(float z)
{
    const float s = g_ApplicationHooks.GetUiScale() * z;
    if (FramesNothing(s))
        return Rect();
    const float w = ViewWidth() / s;
    const float h = ViewHeight() / s;
    return Centred(Vector2(focus.x * (kMapWidth - w) * 0.5f, focus.y * (kMapHeight - h) * 0.5f), w, h);
}

OmbraEngine::Rect WorldController::VisibleRectAt(float t)
{
    return VisibleRectAtZoom(FramingZoomAt(t));
}

OmbraEngine::Rect WorldController::InnerRectAt(float t)
{
    const Rect r = VisibleRectAt(t);
    return Rect(r.x + r.width * 0.25f, r.y + r.height * 0.25f, r.width * 0.5f, r.height * 0.5f);
}

OmbraEngine::Rect WorldController::HudFreeRectAtZoom(float z)
{
    const Rect visible = VisibleRectAtZoom(z);
    if (visible.width <= 0.0f || visible.height <= 0.0f)
        return Rect();
    float k = z;
    Rect area = visible;
    if (!IsFixedAspect())
    {
        k = g_ApplicationHooks.GetUiScale() * z;
        area = Centred(visible.get_center(), SceneScreens().width / k, SceneScreens().height / k);
    }
    return Inset(area, kHudInsetLeft / k, kHudInsetRight / k, kHudInsetBottom / k, kHudInsetTop / k);
}

OmbraEngine::Rect WorldController::SafeRectAt(float t)
{
    return Intersection(HudFreeRectAtZoom(FramingZoomAt(t)), HudFreeRectAtZoom(map->GetEndZoom()));
}

OmbraEngine::Rect WorldController::CornerAreaAtZoom(float b)
{
    const Rect visible = VisibleRectAtZoom(b);
    if (IsFixedAspect() || visible.width <= 0.0f || visible.height <= 0.0f)
        return visible;
    const float s = b * g_ApplicationHooks.GetUiScale();
    return Centred(visible.get_center(), SceneScreens().width / s, SceneScreens().height / s);
}

OmbraEngine::Rect WorldController::TopLeftBoxAt(float t)
{
    const float b = FramingZoomAt(t);
    const Rect area = CornerAreaAtZoom(b);
    if (area.width <= 0.0f || area.height <= 0.0f)
        return Rect();
    const float side = kTopLeftBoxSide / b;
    return Rect(area.get_xMin(), area.get_yMax() - side, side, side);
}

OmbraEngine::Rect WorldController::TopRightBoxAt(float t)
{
    const float b = FramingZoomAt(t);
    const Rect area = CornerAreaAtZoom(b);
    if (area.width <= 0.0f || area.height <= 0.0f)
        return Rect();
    const float width = kTopRightBoxWidth / b;
    const float height = kTopRightBoxHeight / b;
    return Rect(area.get_xMax() - width, area.get_yMax() - height, width, height);
}

// ---- Touches ---------------------------------------------------------------------------------

quarn::Ref<TransitLine> WorldController::GetEditedLine()
{
    for (const Ref<TransitLine>& line : *lines)
        if (line->IsInEdit())
            return line;
    return nullptr;
}

quarn::Ref<quarn::Object> WorldController::HitTest(std::int32_t kinds, bool widePick, quarn::Ref<Station> current,
                                                   bool preferEdited, float x, float y)
{
    const Vector2 point = view->ScreenToMap(x, y);
    if (game && g_GameControllerHooks.IsPassengerPickMode(game))
    {
        Ref<SceneContainer> mapSpace = (*view->roots)[2];
        for (const Ref<Station>& station : *stations)
            for (std::int32_t n = 0; n < station->GetWaitingCount(); ++n)
                if (Ref<Peep> peep = station->GetPeepAt(n);
                    peep && Peep::HitDistance(peep, mapSpace, point.x, point.y) <= 0.0f)
                    return peep;
        for (const Ref<TransitLine>& line : *lines)
            for (std::int32_t t = 0; t < line->GetTrainCount(); ++t)
            {
                Ref<Train> train = line->GetTrain(t);
                for (std::int32_t v = 0; v < train->GetVehicleCount(); ++v)
                {
                    Ref<Carriage> vehicle = train->GetVehicle(v);
                    for (std::int32_t n = 0; n < vehicle->GetPeepCount(); ++n)
                        if (Ref<Peep> peep = vehicle->GetPeepAt(n);
                            peep && Peep::HitDistance(peep, mapSpace, point.x, point.y) <= 0.0f)
                            return peep;
                }
            }
        return nullptr;
    }

    Ref<TransitLine> edited = preferEdited ? GetEditedLine() : nullptr;
    const bool phone = (g_ApplicationHooks.GetLayoutMode() & kPhoneLayoutBit) != 0;
    const float margin = (phone ? kPhoneMargin : 0.0f) + (widePick ? kWideMargin : 0.0f);
    HitCandidate best;
    HitCandidate editedBest;
    // The lines whose caps, vehicles and path count, and where each offer
    // goes.
    auto candidateFor = [&](const Ref<TransitLine>& line) -> HitCandidate& {
        return preferEdited && line->IsInEdit() ? editedBest : best;
    };
    auto counts = [&](const Ref<TransitLine>& line) { return !edited || line == edited; };

    if ((kinds & kHitStations) != 0)
        for (const Ref<Station>& station : *stations)
        {
            if (!station->HasAppeared())
                continue;
            const float d = std::max(0.0f, Vector2::Distance(station->GetPosition(), point) - kStationCore);
            if (d == 0.0f)
                return station;
            if (station == current && d < margin + kCurrentStationReach)
                return station;
            if (d <= kStationReach + margin)
                best.Offer(station, d);
        }
    if ((kinds & kHitCaps) != 0)
        for (const Ref<TransitLine>& line : *lines)
        {
            if (!counts(line))
                continue;
            for (std::int32_t i = 0; i < 2; ++i)
            {
                Ref<LineEndLink> cap = line->GetCap(i);
                if (!cap)
                    continue;
                const float d = cap->HitDistance(point.x, point.y);
                if (d < 0.0f || d > kCapReach + margin)
                    continue;
                candidateFor(line).Offer(cap, d);
            }
        }
    if ((kinds & kHitVehicles) != 0)
        for (const Ref<TransitLine>& line : *lines)
        {
            if (!counts(line))
                continue;
            for (std::int32_t t = 0; t < line->GetTrainCount(); ++t)
            {
                Ref<Train> train = line->GetTrain(t);
                for (std::int32_t v = 0; v < train->GetVehicleCount(); ++v)
                {
                    Ref<Carriage> vehicle = train->GetVehicle(v);
                    const float d = std::max(0.0f, vehicle->PickDistance(point) - kVehicleCore);
                    if (d > margin + kVehicleReach)
                        continue;
                    candidateFor(line).Offer(vehicle, d);
                }
            }
        }
    if ((kinds & kHitLines) != 0)
        for (const Ref<TransitLine>& line : *lines)
        {
            if (!counts(line))
                continue;
            const float d = line->GetDistanceTo(point);
            if (d < 0.0f || d > kLineReach + margin)
                continue;
            candidateFor(line).Offer(line, d);
        }
    if (editedBest.element)
        return editedBest.element;
    return best.element;
}

bool WorldController::FindNearestLinePoint(quarn::Ref<LinkPath> path, bool atEnd, Vector2& point)
{
    point = Vector2(0.0f, 0.0f);
    if (!path || path->GetCount() == 0)
        return false;
    const Vector2 from = atEnd ? path->GetLastPoint() : path->GetFirstPoint();
    bool found = false;
    float nearest = 0.0f;
    for (const Ref<TransitLine>& line : *lines)
    {
        Vector2 proposed;
        if (!line->GetNearestCrossing(path, atEnd, proposed))
            continue;
        const float d = Vector2(proposed.x - from.x, proposed.y - from.y).get_sqrMagnitude();
        if (!found || d < nearest)
        {
            found = true;
            nearest = d;
            point = proposed;
        }
    }
    return found;
}

}  // namespace Game
