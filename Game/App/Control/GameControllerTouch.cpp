// The touches of a game: the touch manager's touches become presses, drags,
// taps and double taps on the map's elements (TouchTarget: stations, lines,
// end handles, vehicles), line drawing through the line editor, and the view
// gestures of the camera (GameControllerCamera.cpp) where a touch meets no
// element. Also the interaction panels' switch and relays.
//
// The HUD sits ahead of the controller among the touch manager's capture
// targets (it is a scene node on the map view's panel layer, the controller
// none), so a touch the HUD takes never reaches the map. A touch that began
// while a pinch ran, or that the controller never saw begin, is ignored.

#include <cmath>

#include "Game/App/Control/GameController.h"
#include "Game/App/Control/InteractionPanel.h"
#include "Game/Hud/GameTuning.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/World/MapView.h"
#include "Game/Network/World/TouchTarget.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Stations/Station.h"

namespace Game
{

using quarn::Ref;

namespace map_touch
{
// A press on an element that asks for it waits for this much travel
// (screen units) before its drag starts.
constexpr float kDragThreshold = 5.0f;
// A drag that began on a line takes the station beside it only when the
// finger heads for the station at least this squarely.
constexpr float kTowardStation = 0.75f;
// Every kind of element a touch can meet.
constexpr std::int32_t kPickMask = WorldController::kHitStations | WorldController::kHitLines |
                                   WorldController::kHitCaps | WorldController::kHitVehicles;

TouchTarget* TargetOf(const Ref<quarn::Object>& element)
{
    return element ? quarn::AsInterface<TouchTarget>(element) : nullptr;
}
}  // namespace map_touch

// ---- The touch manager's calls ----

bool GameController::SlotTouchBegan(std::int32_t, Ref<SceneTouch> touch)
{
    return OnTouchBegan(touch);
}

void GameController::SlotTouchMoved(std::int32_t, Ref<SceneTouch> touch)
{
    OnTouchMoved(touch);
}

void GameController::SlotTouchEnded(std::int32_t, Ref<SceneTouch> touch)
{
    OnTouchEnded(touch);
}

void GameController::SlotTouchCanceled(std::int32_t, Ref<SceneTouch> touch)
{
    OnTouchCancelled(touch);
}

void GameController::ReceiveTouches(Ref<quarn::Array<Ref<SceneTouch>>> touches)
{
    OnTouchesChanged(touches);
}

// ---- The handlers ----

bool GameController::OnTouchBegan(Ref<SceneTouch> touch)
{
    if (pinching)
        return true;
    if (activeTouches->Contains(touch->fingerId))
        return true;
    activeTouches->Add(touch->fingerId);
    // A second finger stops what the first one was doing on the map.
    if (activeTouches->Count() >= 2)
        CancelPress();
    if (gameEnded || menuOpen)
        return true;
    PressMap(touch->position.x, touch->position.y);
    return true;
}

void GameController::OnTouchMoved(Ref<SceneTouch> touch)
{
    // With the offset on, the finger does not hide what it drags.
    if (touchOffsetOn)
        touch->position = touch->position + GetTouchOffset();
    if (pinching || !activeTouches->Contains(touch->fingerId) || gameEnded || menuOpen)
        return;
    if (panGesture)
    {
        UpdatePinch(touch->position);
        return;
    }
    DragMap(touch->position.x, touch->position.y);
}

void GameController::OnTouchEnded(Ref<SceneTouch> touch)
{
    if (pinching)
        return;
    if (touch)
    {
        if (!activeTouches->Remove(touch->fingerId))
            return;
    }
    else
    {
        activeTouches->Clear();
    }
    if (panGesture)
    {
        EndViewGesture();
        panGesture = false;
        return;
    }
    const Vector2 at = touch ? touch->position : Vector2();
    ReleaseMap(at.x, at.y);
}

void GameController::OnTouchCancelled(Ref<SceneTouch> touch)
{
    if (!touch || pinching || !activeTouches->Remove(touch->fingerId))
        return;
    if (panGesture)
    {
        EndViewGesture();
        panGesture = false;
        return;
    }
    CancelPress();
}

// ---- Map actions ----

Ref<quarn::Object> GameController::PickElement(float x, float y)
{
    // While an asset is held only its targets are picked, within a wider
    // reach, and the edited line's elements come first when the asset lets
    // map input through.
    const bool dragging = assetDrag->IsDragging();
    return world->HitTest(dragging ? assetDrag->GetPickMask() : map_touch::kPickMask, dragging,
                          quarn::As<Station>(hoverElement), dragging && assetDrag->AllowsMapInput(), x, y);
}

void GameController::BeginElementDrag(Ref<quarn::Object> element, float x, float y)
{
    pressedElement = element;
    hoverElement = element;
    if (TouchTarget* target = map_touch::TargetOf(element))
    {
        target->OnPress(Ref<quarn::Object>(this), x, y);
        target->OnEnter(Ref<quarn::Object>(this), x, y);
    }
}

void GameController::PressMap(float x, float y)
{
    if (IsLiveInputRefused())
        return;
    RecordEvent(ActionRecord::ForPress(Vector2(x, y)));
    if (pinching || panGesture)
        return;
    pressStation = nullptr;
    Ref<quarn::Object> element = PickElement(x, y);
    if (element)
    {
        if (tapElement && tapElement != element)
        {
            tapElement = nullptr;
            tapTimer = 0.0f;
        }
        TouchTarget* target = map_touch::TargetOf(element);
        // With the station view shown, a press is also the element's debug
        // selection (a station takes it while a shift key is held).
        if (target && overlayBShown)
            target->OnSelect(Ref<quarn::Object>(this));
        if (target && target->NeedsDragThreshold())
        {
            pendingPress = element;
            pressPosition = lastPressPosition = Vector2(x, y);
            pressTravel = 0.0f;
        }
        else
        {
            pendingPress = nullptr;
            BeginElementDrag(element, x, y);
        }
        if (quarn::As<TransitLine>(element) || quarn::As<LineEndLink>(element))
            pressStation =
                quarn::As<Station>(world->HitTest(WorldController::kHitStations, false, nullptr, false, x, y));
    }
    else
    {
        // The empty map pans under one finger.
        BeginViewGesture(Vector2(x, y));
        panGesture = true;
    }
    lastTouchPosition = Vector2(x, y);
}

void GameController::DragMap(float x, float y)
{
    if (IsLiveInputRefused())
        return;
    RecordEvent(ActionRecord::ForDrag(Vector2(x, y)));
    const Vector2 at(x, y);
    if (pendingPress)
    {
        pressTravel += Vector2::Distance(at, lastPressPosition);
        lastPressPosition = at;
        if (pressTravel >= map_touch::kDragThreshold)
        {
            BeginElementDrag(pendingPress, pressPosition.x, pressPosition.y);
            pendingPress = nullptr;
        }
    }
    if (TouchTarget* hover = map_touch::TargetOf(hoverElement))
        hover->OnDrag(Ref<quarn::Object>(this), x, y);
    Ref<quarn::Object> element = PickElement(x, y);
    if (pressStation)
    {
        if (element == pressStation)
        {
            // A drag from a line passes the station beside it unless the
            // finger heads for it.
            const Vector2 station =
                world->GetView()->MapToScreen(pressStation->GetPosition().x, pressStation->GetPosition().y);
            const Vector2 heading = (at - lastTouchPosition).get_normalized();
            const Vector2 toward = (station - lastTouchPosition).get_normalized();
            if (Vector2::Dot(heading, toward) < map_touch::kTowardStation)
                element = nullptr;
            else
                pressStation = nullptr;
        }
        else if (element && !pendingPress)
        {
            pressStation = nullptr;
        }
    }
    if (element != hoverElement)
    {
        if (TouchTarget* old = map_touch::TargetOf(hoverElement))
            old->OnExit(Ref<quarn::Object>(this), x, y);
        if (TouchTarget* entered = map_touch::TargetOf(element))
            entered->OnEnter(Ref<quarn::Object>(this), x, y);
        hoverElement = element;
    }
    if (lineEditor->HasLine())
    {
        lineEditor->DragMove(0, x, y);
        if (zoom->get_Value() > zoom->get_Min())
            ArmEdgePanning(x, y);
    }
    else if (assetDrag->IsDragging())
    {
        assetDrag->SetDragPosition(x, y);
        if (zoom->get_Value() > zoom->get_Min())
            ArmEdgePanning(x, y);
    }
    lastTouchPosition = at;
}

void GameController::ReleaseMap(float x, float y)
{
    if (IsLiveInputRefused())
        return;
    RecordEvent(ActionRecord::ForRelease(Vector2(x, y)));
    hoverElement = nullptr;
    EndEdgePanning();
    lineEditor->EndDrag();
    if (assetDrag->IsDragging())
        assetDrag->Release(Vector2(x, y));
    if (gameEnded || menuOpen)
        return;
    if (!pressedElement || PickElement(x, y) != pressedElement)
        return;
    TouchTarget* target = map_touch::TargetOf(pressedElement);
    if (!tapElement)
    {
        tapElement = pressedElement;
        if (target)
            target->OnTap(Ref<quarn::Object>(this));
        tapTimer = GameTuning::DoubleTapWindow;
    }
    else if (tapElement == pressedElement)
    {
        if (target)
            target->OnDoubleTap(Ref<quarn::Object>(this));
        tapElement = nullptr;
        tapTimer = 0.0f;
    }
}

void GameController::CancelPress()
{
    if (IsLiveInputRefused())
        return;
    RecordEvent(ActionRecord::ForCancel());
    hoverElement = nullptr;
    lineEditor->EndDrag();
    assetDrag->CancelDrag();
}

// ---- Panels ----

void GameController::SetActiveMode(std::int32_t index)
{
    // Leaving every mode is the pause overlay's resume: the game runs again
    // and the overlay goes.
    if (index == -1 && overlayAShown)
        SetPaused(false);
    if (index == activePanel)
        return;
    auto slot = [this](std::int32_t i) -> Ref<quarn::Object> {
        return i >= 0 && i < panels->Count() ? (*panels)[i] : nullptr;
    };
    Ref<quarn::Object> old = slot(activePanel);
    Ref<quarn::Object> opened = slot(index);
    if (InteractionPanel* leaving = old ? quarn::AsInterface<InteractionPanel>(old) : nullptr)
        leaving->Leave(opened);
    // The new mode holds before the panel enters: a panel with nothing to
    // show may switch to another mode (or none) from its Enter.
    activePanel = index;
    if (InteractionPanel* entering = opened ? quarn::AsInterface<InteractionPanel>(opened) : nullptr)
        entering->Enter(old);
    // The HUD hears of the switch once the game has one.
}

void GameController::SetAllPanelsVisible(bool value)
{
    for (const Ref<quarn::Object>& panel : *panels)
        if (Ref<SceneNode> node = quarn::As<SceneNode>(panel))
            node->set_IsVisible(value);
}

void GameController::OnProfileChanged()
{
    for (const Ref<quarn::Object>& panel : *panels)
        if (InteractionPanel* target = panel ? quarn::AsInterface<InteractionPanel>(panel) : nullptr)
            target->OnProfileChanged();
}

void GameController::LateUpdate()
{
    // The HUD panel's per-item step and the asset drag's hint marker run
    // here once the game has them.
}

}  // namespace Game

QUARN_DEFINE(Game::InteractionPanel);
