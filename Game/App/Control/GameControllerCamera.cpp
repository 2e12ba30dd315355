// The camera of a game's map view: one zoom and two pans (ElasticRange
// each), the view gestures that move them (a pan, a pinch, a double tap),
// edge panning while a line or an asset is dragged near the screen's edge,
// and the frame's camera step that hands the result to the world.
//
// A gesture stops the three ranges and remembers where it began; its end
// either zooms out and re-centres (a double tap) or releases every range
// into its limits, and the frames settle them there. The pan limits keep
// the view inside what the screen shows when fully zoomed out; fully
// zoomed out and not settling, the view is centred.

#include <algorithm>
#include <cmath>

#include "Game/App/Control/GameController.h"
#include "Game/Foundation/NormalisedEase.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "ScriptingApi/Player/Input.h"
#include "ScriptingApi/Player/Time.h"

namespace Game
{

using quarn::Ref;

namespace camera_tuning
{
// The edge band is this share of the screen's width; a frame of edge
// panning moves by this share of the finger's depth in it; beyond a pan
// limit the step fades out over this many map units.
constexpr float kEdgeMarginShare = 0.06f;
constexpr float kEdgePanRate = 0.2f;
constexpr float kEdgeOvershootFade = 100.0f;
// A pan update moving a pan by more than this (map units) makes the
// gesture a move rather than a tap.
constexpr float kMoveThreshold = 5.0f;

bool IsZero(OmbraEngine::Vector2 v)
{
    return v.x == 0.0f && v.y == 0.0f;
}

// How far the value is beyond its limit in the direction of travel.
float Overshoot(const Ref<ElasticRange>& range, float direction)
{
    if (direction > 0.0f)
        return std::max(0.0f, range->get_Value() - range->get_Max());
    if (direction < 0.0f)
        return std::max(0.0f, range->get_Min() - range->get_Value());
    return 0.0f;
}

// 1 within the limit, easing (sine in-out) to 0 at kEdgeOvershootFade
// beyond it.
float OvershootFade(float over)
{
    return 1.0f - NormalisedEase::SineInOut(std::clamp(over / kEdgeOvershootFade, 0.0f, 1.0f));
}
}  // namespace camera_tuning

float GameController::GetRealTime()
{
    return realTimeSource ? realTimeSource() : OmbraEngine::Time::get_realtimeSinceStartup();
}

bool GameController::IsPointerHeld()
{
    return pointerHeldSource ? pointerHeldSource() : OmbraEngine::Input::GetMouseButton(0);
}

// ---- Gestures ----

void GameController::BeginViewGesture(Vector2 screenPoint)
{
    viewSettling = true;
    gestureMoved = false;
    gestureStartTime = GetRealTime();
    zoom->Stop();
    panX->Stop();
    panY->Stop();
    pinchStartMidpoint = screenPoint;
    pinchStartZoomShown = zoom->DisplayValue();
    pinchStartPan = Vector2(panX->get_Value(), panY->get_Value());
}

void GameController::BeginPinch(Vector2 screenPoint)
{
    BeginViewGesture(screenPoint);
    panGesture = true;
}

void GameController::UpdatePinch(Vector2 screenPoint)
{
    // Screen units per map unit: the zoom times the UI scale, as the world
    // draws the map.
    const float uiScale = g_ApplicationHooks.GetUiScale();
    const float startScale = pinchStartZoomShown * uiScale;
    const float scale = zoom->DisplayValue() * uiScale;
    if (startScale == 0.0f || scale == 0.0f)
        return;
    // The map point under the fingers stays under them.
    const Vector2 n = pinchStartMidpoint / startScale - screenPoint / scale + pinchStartPan;
    if (std::fabs(panX->get_Value() - n.x) > camera_tuning::kMoveThreshold ||
        std::fabs(panY->get_Value() - n.y) > camera_tuning::kMoveThreshold)
        gestureMoved = true;
    panX->set_Value(n.x);
    panY->set_Value(n.y);
}

void GameController::EndViewGesture()
{
    const bool tap = !gestureMoved && !pinching;
    const float now = GetRealTime();
    const float d = now - gestureStartTime;
    if (tap && d <= tapMaxDuration && lastTapDuration <= tapMaxDuration && (now - d) - lastTapEnd <= doubleTapInterval)
    {
        const Vector2 centre = viewBounds.get_center();
        zoom->ReturnToMin();
        panX->AnimateTo(centre.x);
        panY->AnimateTo(centre.y);
    }
    else
    {
        zoom->Release();
        panX->Release();
        panY->Release();
    }
    if (tap)
    {
        lastTapDuration = d;
        lastTapEnd = now;
    }
}

void GameController::OnTouchesChanged(Ref<quarn::Array<Ref<SceneTouch>>> touches)
{
    if (gameEnded || menuOpen)
    {
        EndViewGesture();
        pinching = false;
        return;
    }
    Ref<SceneTouch> first;
    Ref<SceneTouch> second;
    for (const Ref<SceneTouch>& touch : *touches)
    {
        if (!touch)
            continue;
        if (touch->fingerId == 0 && !first)
            first = touch;
        else if (touch->fingerId == 1 && !second)
            second = touch;
    }
    const bool bothFingers = first && second;
    if (pinching)
    {
        Ref<SceneTouch> staying;
        for (const Ref<SceneTouch>& touch : *touches)
            if (touch && touch->GetPhase() != OmbraEngine::TouchPhase::Ended &&
                touch->GetPhase() != OmbraEngine::TouchPhase::Canceled)
            {
                staying = touch;
                break;
            }
        if (!staying)
        {
            EndViewGesture();
            pinching = false;
            return;
        }
        if (!bothFingers)
        {
            // The finger left on the screen goes on panning from where it
            // is, so the view does not jump.
            pinching = false;
            if (!activeTouches->Contains(staying->fingerId))
                activeTouches->Add(staying->fingerId);
            BeginViewGesture(staying->position);
            panGesture = true;
            return;
        }
        if (first->GetPhase() != OmbraEngine::TouchPhase::Moved && second->GetPhase() != OmbraEngine::TouchPhase::Moved)
            return;
        // Two fingers that began on one point give no scale: the zoom stays.
        if (pinchStartDistance > 0.0f)
            zoom->set_Value(Vector2::Distance(first->position, second->position) * pinchStartZoom / pinchStartDistance);
        UpdatePinch((first->position + second->position) * 0.5f);
        return;
    }
    if (!bothFingers || touches->Length() < 2)
        return;
    CancelPress();
    activeTouches->Clear();
    BeginViewGesture((first->position + second->position) * 0.5f);
    panGesture = false;
    pinching = true;
    pinchStartDistance = Vector2::Distance(second->position, first->position);
    pinchStartZoom = zoom->get_Value();
}

// ---- Limits ----

void GameController::UpdateViewBounds()
{
    viewBounds = world->GetVisibleRect(zoom->get_Min());
    const Rect shown = world->GetVisibleRect(zoom->DisplayValue());
    const float dx = std::max(0.0f, viewBounds.width - shown.width);
    const float dy = std::max(0.0f, viewBounds.height - shown.height);
    const Vector2 centre = viewBounds.get_center();
    panX->set_Min(centre.x - dx * 0.5f);
    panX->set_Max(centre.x + dx * 0.5f);
    panY->set_Min(centre.y - dy * 0.5f);
    panY->set_Max(centre.y + dy * 0.5f);
}

void GameController::StopViewMotion(bool snapWorld)
{
    zoom->set_Value(zoom->get_Min());
    viewSettling = false;
    edgePanning = false;
    if (snapWorld)
        world->SetZoom(zoom->get_Min());
}

void GameController::GetViewCentreOffset(Vector2& offset, float& zoomMin)
{
    zoomMin = zoom->get_Min();
    offset = world->ComputeViewOffset(zoomMin * g_ApplicationHooks.GetUiScale());
}

GameController::Vector2 GameController::GetUiScaleOffset()
{
    // The two layout values are the screen's origin anchor (where global
    // (0, 0) sits, as fractions of the screen).
    const SceneScreenManager& screen = *SceneFramework::ScreenManager;
    const float a = screen.originX;
    const float b = screen.originY;
    const float s = g_ApplicationHooks.GetUiScale();
    if (s == 0.0f)
        return Vector2();
    const Vector2 stored = world->viewOffset;
    return Vector2((1.0f - s) * stored.x * a, (1.0f - s) * stored.y * b / s);
}

// ---- The frame ----

void GameController::UpdateCamera()
{
    const bool moving = viewSettling || edgePanning;
    if (moving)
        zoom->Update(timeStep);
    UpdateViewBounds();
    const Vector2 centre = viewBounds.get_center();
    if (moving)
    {
        panX->set_Target(centre.x);
        panY->set_Target(centre.y);
        panX->Update(timeStep);
        panY->Update(timeStep);
        if (!panGesture && !pinching && !zoom->IsAnimating() && zoom->InRange() && panX->InRange() && panY->InRange())
            viewSettling = false;
    }
    else if (zoom->get_Value() <= zoom->get_Min())
    {
        // Fully zoomed out means centred.
        panX->set_Value(centre.x);
        panY->set_Value(centre.y);
    }
    world->SetZoom(zoom->DisplayValue());
    const float k = world->GetZoom() * g_ApplicationHooks.GetUiScale();
    if (k == 0.0f)
        return;
    const Vector2 pan(panX->DisplayValue(), panY->DisplayValue());
    const Vector2 offset = pan * k - world->ComputeViewOffset(k) * k;
    world->SetPanOffset(offset.x, offset.y);
}

// ---- Edge panning ----

void GameController::ArmEdgePanning(float x, float y)
{
    Vector2 p(x, y);
    if (touchOffsetOn)
        p = p - GetTouchOffset();
    const SceneScreenManager& screen = *SceneFramework::ScreenManager;
    const float halfWidth = screen.width * 0.5f;
    const float halfHeight = screen.height * 0.5f;
    const float m = screen.width * camera_tuning::kEdgeMarginShare;
    const float left = (-halfWidth + m) - p.x;
    const float right = p.x - (halfWidth - m);
    const float bottom = (-halfHeight + m) - p.y;
    const float top = p.y - (halfHeight - m);
    edgePanStrength = std::max({0.0f, left, right, bottom, top});
    if (edgePanStrength <= 0.0f)
    {
        // Out of the band: the pan pauses until the finger comes back.
        edgePanDirection = Vector2();
        edgePanTouch = Vector2();
        return;
    }
    if (!edgePanArmed)
    {
        if (camera_tuning::IsZero(edgePanTouch))
            edgePanTouch = p;
        // Only a finger moving further out arms the pan: one that merely
        // starts a drag in the band does not.
        const bool outward = (left > 0.0f && p.x < edgePanTouch.x) || (right > 0.0f && p.x > edgePanTouch.x) ||
                             (bottom > 0.0f && p.y < edgePanTouch.y) || (top > 0.0f && p.y > edgePanTouch.y);
        if (!outward)
            return;
        edgePanArmed = true;
    }
    edgePanDirection = p.get_normalized();
    edgePanTouch = p;
    edgePanning = true;
}

void GameController::UpdateEdgePanning()
{
    // A finger outside the band pauses the pan (its point is cleared then):
    // the edit keeps the finger's last place instead of the screen centre.
    if (edgePanStrength <= 0.0f || camera_tuning::IsZero(edgePanTouch))
        return;
    const float shown = zoom->DisplayValue();
    if (shown == 0.0f)
        return;
    const float fx = camera_tuning::OvershootFade(camera_tuning::Overshoot(panX, edgePanDirection.x));
    const float fy = camera_tuning::OvershootFade(camera_tuning::Overshoot(panY, edgePanDirection.y));
    panX->set_Value(panX->get_Value() +
                    (1.0f / shown) * fx * edgePanDirection.x * edgePanStrength * camera_tuning::kEdgePanRate);
    panY->set_Value(panY->get_Value() +
                    (1.0f / shown) * fy * edgePanDirection.y * edgePanStrength * camera_tuning::kEdgePanRate);
    // The map moves under the still finger.
    if (lineEditor->HasLine())
        lineEditor->DragMove(0, edgePanTouch.x, edgePanTouch.y);
}

void GameController::EndEdgePanning()
{
    edgePanning = false;
    edgePanArmed = false;
    panX->Release();
    panY->Release();
    // A pan left beyond its limit settles back in the frames that follow
    // (the camera's step advances the pans only while the view settles).
    if (panX->IsAnimating() || panY->IsAnimating())
        viewSettling = true;
}

}  // namespace Game
