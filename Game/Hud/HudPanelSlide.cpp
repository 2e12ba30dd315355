// HudPanel: expanding and collapsing, the drag of the slide container,
// showing and hiding the panel, resetting it, and the touches and button
// handlers.

#include <algorithm>

#include "Game/Foundation/EaseType.h"
#include "Game/Hud/DragHandleButton.h"
#include "Game/Hud/HudPanel.h"
#include "Game/Hud/HudSlot.h"
#include "Game/Hud/KindButton.h"
#include "Game/Network/Hud/LineButton.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/UI/Tween/TweenManager.h"

namespace Game
{

using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

// ---- Expanding and collapsing ----

void HudPanel::SetSelectorKeys(bool expanded)
{
    if (!LineSelector)
        return;
    // The up key moves between two buttons and is never on both: it belongs to the selector while
    // collapsed and to its toggle while expanded, when the selector takes the down key.
    LineSelector->set_Key(expanded ? kKeyDown : kKeyUp);
    LineSelector->GetToggle()->set_Key(expanded ? kKeyUp : 0);
}

void HudPanel::MoveSlide(Ref<TweenConfig> config, float seconds)
{
    // The earlier slide must go first, or two tweens would write the container's position at the
    // same time.
    if (SlideTween)
        SlideTween->Destroy();
    SlideTween = TweenManager::To(SlideContainer, seconds, config);
}

// The buttons, the timers, the drag and the pin all change the state through here, so the keys,
// the selector, the collapse countdown and the slide stay in step. It may be called with the state
// already set: the countdown restarts, but no slide starts if the container is in place.
void HudPanel::SetExpanded(bool expanded)
{
    IsExpanded = expanded;
    if (expanded && PinOnNextReveal)
    {
        // SetPinned comes back into this method with true. With the flag already cleared, that
        // inner call runs straight through and the nesting stops there.
        PinOnNextReveal = false;
        SetPinned(true);
    }
    g_GameControllerHooks.RecordHudEvent(Controller, expanded);
    SetSelectorKeys(expanded);
    const Vector2 at = SlideContainer->GetPosition();
    if (!expanded)
    {
        if (LineSelector)
            LineSelector->SetOpen(false);
        // Set on every collapse, whatever caused it. Update clears it once the pointer is off the
        // selector, and until then a hover cannot expand the panel.
        CollapsedWhilePressed = true;
        ClearLineSelection();
        CollapseTimer = -1.0f;
        if (at.x != SlideOutOffset.x || at.y != SlideOutOffset.y)
            MoveSlide(SlideOutConfig, kSlideOutSeconds);
    }
    else
    {
        CollapseTimer = CollapseDelay;
        if (at.x != SlideInOffset.x || at.y != SlideInOffset.y)
            MoveSlide(SlideInConfig, kSlideInSeconds);
    }
    ButtonContainer->set_IsVisible(true);
}

// Pinning expands at once, but unpinning does not collapse: it starts the countdown in Update with
// UnpinDelay.
void HudPanel::SetPinned(bool pinned)
{
    IsPinned = pinned;
    if (pinned)
        SetExpanded(true);
    else
        CollapseTimer = UnpinDelay;
}

void HudPanel::ToggleExpanded()
{
    SetExpanded(!IsExpanded);
    // The state has already flipped here, so the event names the new one.
    PostUiEvent(IsExpanded ? kExpandedEvent : kCollapsedEvent);
}

// ---- The drag of the slide container ----

void HudPanel::BeginDrag()
{
    // DragTo adds its delta to this start, so callers pass the whole distance since the drag
    // began, not the step since the last move.
    DragStartY = SlideContainer->get_Y();
    IsDragging = true;
    // Stops the countdown from collapsing the panel mid-drag. EndDrag expands or collapses through
    // SetExpanded, which sets the timer again.
    CollapseTimer = -1.0f;
    ButtonContainer->set_IsVisible(true);
}

void HudPanel::DragTo(float delta)
{
    const float y = DragStartY + delta;
    const float out = SlideOutOffset.y;
    const float in = SlideInOffset.y;
    // The cases assume that the out offset has the smaller y. Below it the container stops dead;
    // above the in offset it stretches.
    if (y < out)
    {
        SlideContainer->set_Y(out);
    }
    else if (y <= in)
    {
        SlideContainer->set_Y(y);
    }
    else
    {
        // A rubber band: never more than 80 / 3 beyond the in offset.
        const float c = std::min(y - in, kDragStretch);
        // The curve starts with slope 1, so the container does not jump at the in offset, then
        // flattens: a pull of kDragStretchScale beyond it moves the container half that far.
        SlideContainer->set_Y(in + c / (c / kDragStretchScale + 1.0f));
    }
}

void HudPanel::EndDrag()
{
    const float y = SlideContainer->get_Y();
    const float out = SlideOutOffset.y;
    const float in = SlideInOffset.y;
    if (y > in)
    {
        SetExpanded(true);
    }
    else if (y <= out)
    {
        // Put exactly on the out offset first, so that SetExpanded finds no vertical distance left
        // to slide.
        SlideContainer->set_Y(out);
        SetExpanded(false);
    }
    else
    {
        // The nearer end wins and the midpoint collapses. With out at 0 and in at 100, a release
        // at 60 expands and one at 50 collapses.
        SetExpanded((y - out) / (in - out) > 0.5f);
    }
    IsDragging = false;
}

// ---- Showing and hiding the panel ----

void HudPanel::Show(bool immediate)
{
    OnScreen = true;
    AddChild(Content);
    // A Hide still under way has to be stopped, or its completion would detach the content just
    // added.
    TweenManager::KillTweensOf(Ref<HudPanel>(this));
    if (immediate)
    {
        SetPosition(ShownPosition.x, ShownPosition.y);
        return;
    }
    auto x = New<TweenConfig>()->AddFloatProperty(quarn::Str(NodeTweens::kX), false, ShownPosition.x);
    auto y = New<TweenConfig>()->AddFloatProperty(quarn::Str(NodeTweens::kY), false, ShownPosition.y);
    TweenManager::To(Ref<HudPanel>(this), kShowSeconds, x->SetEaseType(EaseType::ElasticOut));
    TweenManager::To(Ref<HudPanel>(this), kShowSeconds, y->SetEaseType(EaseType::ElasticOut));
}

void HudPanel::Hide()
{
    OnScreen = false;
    TweenManager::KillTweensOf(Ref<HudPanel>(this));
    auto self = Ref<HudPanel>(this);
    auto x = New<TweenConfig>()->AddFloatProperty(quarn::Str(NodeTweens::kX), false, HiddenPosition.x);
    // Only the y tween carries the completion handler, so the content is detached once. Both
    // tweens last kHideSeconds, so x is not cut short.
    auto y = New<TweenConfig>()
                 ->AddFloatProperty(quarn::Str(NodeTweens::kY), false, HiddenPosition.y)
                 ->SetOnComplete(
                     quarn::MakeDelegate<void(Ref<TweenBase>)>([self](Ref<TweenBase>) { self->DetachContent(); }));
    TweenManager::To(self, kHideSeconds, x->SetEaseType(EaseType::BackOut));
    TweenManager::To(self, kHideSeconds, y->SetEaseType(EaseType::BackOut));
    // The container stays visible while the panel is expanded or a button is still revealed.
    if (!IsExpanded && !AnyRevealed())
        ButtonContainer->set_IsVisible(false);
}

void HudPanel::DetachContent()
{
    Content->RemoveFromContainer();
}

// ---- Finishing the animations ----

namespace
{

// Runs each finite tween of the target to its end now, with its end values
// and completion handler, and takes it off the engine the way the engine's
// own pass would. Looping tweens have no end and keep running.
void FinishTweensOf(Ref<quarn::Object> target)
{
    if (!target)
        return;
    for (const Ref<Tween>& tween : *TweenManager::TweensWithTarget(target, false)->ToArray())
    {
        if (tween->state != TweenState::Running || tween->iterations < 0)
            continue;
        tween->Complete();
        // Complete comes first, so that this update of zero seconds applies the end. The tween is
        // removed only if the update reports it finished and it is either destroyed or set to
        // remove itself.
        if (tween->Update(0.0f) && (tween->state == TweenState::Destroyed || tween->autoRemoveOnComplete))
        {
            TweenManager::RemoveTween(tween);
            tween->Destroy();
        }
    }
}

}  // namespace

void HudPanel::FinishAnimations()
{
    FinishTweensOf(Ref<HudPanel>(this));
    FinishTweensOf(SlideContainer);
    // A finished slide is let go here, so MoveSlide and Reset do not destroy it later.
    if (SlideTween && SlideTween->state != TweenState::Running)
        SlideTween = nullptr;
    for (const Ref<HudSlot>& slot : *Slots->ToArray())
    {
        slot->Finish();
        FinishTweensOf(slot->Button);
    }
    // Layout and following come last because they work from where the slide and the cells came to
    // rest.
    LayoutSlots(nullptr, true);
    FollowSlide();
}

// ---- Reset ----

void HudPanel::ResetLineButton(const Ref<LineButton>& button)
{
    const std::int32_t owned = g_GameControllerHooks.GetTallyTotal(Controller, kLineKind);
    Ref<WorldController> world = g_GameControllerHooks.GetWorld(Controller);
    const std::int32_t slot = button->GetSlotIndex();
    // Reset comes before the two setters so that it cannot undo them. The slot index serves both
    // as the position among owned lines and as the line's colour: with two owned, slot 1 is
    // selected, and it is interactable only if the world has a line of colour 1.
    button->Reset();
    button->SetSelected(slot < owned);
    button->SetInteractable(bool(world->FindLineByColour(slot)));
}

void HudPanel::Reset()
{
    // The old game's flashes still waiting drop themselves.
    BumpGeneration();
    CancelLineSelector(true);
    TweenManager::KillTweensOf(Ref<HudPanel>(this));
    if (SlideTween)
        SlideTween->Destroy();
    SlideTween = nullptr;
    IsDragging = false;
    // A panel without a selector rests slid in, as does one whose selector is still open after the
    // cancel.
    if (!LineSelector || LineSelector->IsOpen())
    {
        SlideContainer->SetPosition(SlideInOffset.x, SlideInOffset.y);
        ButtonContainer->set_IsVisible(true);
        SetSelectorKeys(true);
    }
    else
    {
        // The state is set directly, because SetExpanded would record a HUD event and start a
        // slide, while a reset has to take effect at once.
        IsExpanded = false;
        SetSelectorKeys(false);
        LineSelector->SetOpen(false);
        SlideContainer->SetPosition(SlideOutOffset.x, SlideOutOffset.y);
        ButtonContainer->set_IsVisible(false);
    }
    SlideContainer->set_IsVisible(true);
    OnScreen = false;
    SetPosition(HiddenPosition.x, HiddenPosition.y);
    DetachContent();
    IsPinned = false;
    CollapseTimer = -1.0f;
    // The queue and its timer are reset together: Enqueue asserts that an idle timer goes with an
    // empty queue.
    ActionQueue->Clear();
    QueueTimer = -1.0f;
    RevealTimer = -1.0f;
    TouchOwner = nullptr;
    DragsItem = false;
    HoldTimer = -1.0f;
    ExpandedByHold = false;
    CollapsedWhilePressed = false;
    ClearLineSelection();
    for (const Ref<KindButton>& button : *KindButtons)
    {
        button->Reset();
        button->SetCount(g_GameControllerHooks.GetStock(Controller, button->get_Kind()));
    }
    for (const Ref<LineButton>& button : *LineButtons)
        ResetLineButton(button);
    HiddenKinds->Clear();
    // A count flash of the old game may have left a cell grown: every cell
    // comes to rest at its own size.
    for (const Ref<HudSlot>& slot : *Slots)
        if (!slot->IsSpacer() && slot->get_IsShown() && slot->get_Scale() != 1.0f)
            slot->StartScale(1.0f, 0.0f);
    RefreshSlots();
}

void HudPanel::RefreshLines()
{
    const float value = SlidePosition();
    for (const Ref<LineButton>& button : *LineButtons)
    {
        ResetLineButton(button);
        // After its reset each button is placed again by the slide's current position.
        button->FollowPosition(value);
    }
    ButtonContainer->set_IsVisible(false);
    RefreshSlots();
}

void HudPanel::ClearLineSelection()
{
    for (const Ref<LineButton>& button : *LineButtons->ToArray())
        button->set_IsSelected(false);
}

void HudPanel::ClearFocus()
{
    Group->ClearFocus(false);
}

void HudPanel::SetLineSelectorVisible(bool visible)
{
    if (!LineSelector)
        return;
    LineSelector->set_IsVisible(visible);
    LineSelector->set_IsEnabled(visible);
}

void HudPanel::CancelLineSelector(bool flag)
{
    if (flag && LineSelector)
        LineSelector->Cancel();
}

// A panel without a selector answers true, so a caller cannot tell it from one whose selector is
// visible.
bool HudPanel::IsLineSelectorVisible()
{
    return !LineSelector || LineSelector->get_IsVisible();
}

// ---- Touches for the HUD screen: the kind buttons take them from here ----

bool HudPanel::OnTouchBegan(Ref<SceneTouch> touch)
{
    // The first button to accept the touch owns it until it ends or is cancelled; later buttons
    // are not asked.
    for (const Ref<KindButton>& button : *KindButtons->ToArray())
    {
        if (button->OnTouchBegan(touch))
        {
            TouchOwner = button;
            return true;
        }
    }
    return false;
}

void HudPanel::OnTouchMoved(Ref<SceneTouch> touch)
{
    if (TouchOwner)
        TouchOwner->OnTouchMoved(touch);
    // The item drag follows the touch independently of the owning button, so both may receive the
    // same move.
    if (DragsItem && touch)
        g_GameControllerHooks.MoveItemDrag(Controller, touch->position.x, touch->position.y);
}

void HudPanel::ReleaseTouchOwner(const Ref<SceneTouch>& touch)
{
    if (!TouchOwner)
        return;
    Ref<KindButton> owner = TouchOwner;
    // Cleared before the call, so if the button's handler leads back here, the touch is not ended
    // twice.
    TouchOwner = nullptr;
    owner->OnTouchEnded(touch);
}

void HudPanel::OnTouchEnded(Ref<SceneTouch> touch)
{
    ReleaseTouchOwner(touch);
    if (!DragsItem)
        return;
    DragsItem = false;
    // Without a touch there is no place to drop the item, so the drag is cancelled.
    if (touch)
        g_GameControllerHooks.DropItemDrag(Controller, touch->position.x, touch->position.y);
    else
        g_GameControllerHooks.CancelItemDrag(Controller);
}

void HudPanel::OnTouchCanceled(Ref<SceneTouch> touch)
{
    ReleaseTouchOwner(touch);
    if (!DragsItem)
        return;
    DragsItem = false;
    g_GameControllerHooks.CancelItemDrag(Controller);
}

// ---- Handlers on the buttons ----

// The player picks an item: its drag onto the map starts at the touch.
void HudPanel::OnKindButtonPressed(Ref<Button> button, Ref<SceneTouch> touch)
{
    Ref<KindButton> kindButton = quarn::As<KindButton>(button);
    if (!kindButton || !touch)
        return;
    g_GameControllerHooks.BeginItemDrag(Controller, kindButton->get_Kind(), 0, touch->position.x, touch->position.y);
    // The flag takes the controller's answer rather than assuming that the drag began, so a drag
    // that did not start is neither moved nor dropped later.
    DragsItem = g_GameControllerHooks.IsItemDragActive(Controller);
}

void HudPanel::OnLineButtonActivated(Ref<Button> button)
{
    Ref<LineButton> lineButton = quarn::As<LineButton>(button);
    if (!lineButton || !lineButton->get_IsSelected() || !lineButton->get_Interactable())
        return;
    // Selection is exclusive: the activated button keeps its own and the others lose theirs,
    // before the panel expands.
    for (const Ref<LineButton>& other : *LineButtons->ToArray())
        if (other.Get() != lineButton.Get())
            other->set_IsSelected(false);
    SetExpanded(true);
}

void HudPanel::OnLineRemovalPending(Ref<LineButton> button, bool pending)
{
    if (Ref<TransitLine> line = button->GetLine())
        line->SetRemovalPending(pending);
}

void HudPanel::OnLineGivenUp(Ref<LineButton> button)
{
    Ref<TransitLine> line = button->GetLine();
    if (!line)
        return;
    // The pending mark is taken off before the line retires, so Retire does not run on a line
    // still marked.
    line->SetRemovalPending(false);
    line->Retire();
}

}  // namespace Game
