// HudPanel: the action queue, the per-frame update and the stock changes.

#include <algorithm>

#include "Game/Audio/GameEvent.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Foundation/DebugLog.h"
#include "Game/Hud/DragHandleButton.h"
#include "Game/Hud/HudPanel.h"
#include "Game/Hud/HudSlot.h"
#include "Game/Hud/KindButton.h"
#include "Game/Network/Hud/LineButton.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "ScriptingApi/Player/Input.h"

namespace Game
{

using quarn::Ref;

// ---- Per frame and per game hour ----

void HudPanel::Update(Ref<TimeStep> step, bool selectorSuspended)
{
    const float dt = step->GetGameDelta();

    // 1. The queue: each played action holds the next one back by its delay.
    if (QueueTimer >= 0.0f)
    {
        // QueueTimer is negative while the queue is idle and otherwise counts down to the next
        // action. Delays are added to what is left, not assigned, so overshoot carries over: with
        // 0.02 left, a frame of 0.05 gives -0.03, and an action that returns 0.5 leaves 0.47.
        QueueTimer -= dt;
        while (QueueTimer <= 0.0f)
        {
            if (ActionQueue->Count() == 0)
            {
                // Only here does the timer go idle, so after the last action its delay still runs
                // out first. Enqueue relies on a negative timer meaning an empty queue.
                QueueTimer = -1.0f;
                break;
            }
            const HudAction action = (*ActionQueue)[0];
            ActionQueue->RemoveAt(0);
            const float delay = PlayAction(action);
            // A negative delay means the action neither holds the queue nor keeps the panel out. A
            // delay of 0 does restart RevealTimer, but leaves QueueTimer at or below zero, so the
            // loop plays the next action in the same frame.
            if (delay >= 0.0f)
            {
                QueueTimer += delay;
                RevealTimer = RevealDelay;
                if (CollapseTimer >= 0.0f)
                    CollapseTimer = std::max(CollapseTimer, kActionHold);
            }
        }
    }

    // 2. Activity holds the collapse off.
    const bool dragging = g_GameControllerHooks.IsItemDragActive(Controller);
    const bool editing = g_GameControllerHooks.IsLineEditActive(Controller);
    // This only lengthens a countdown that is already running. A CollapseTimer of -1 stays off, so
    // hovering never starts a collapse by itself.
    if ((AnyHovered() || dragging || editing) && CollapseTimer > 0.0f)
        CollapseTimer = std::max(CollapseTimer, kActivityHold);

    // 3. The sweep that hides what was revealed.
    if (RevealTimer > 0.0f && ActionQueue->Count() == 0 && !IsBusy())
    {
        // The sweep's countdown pauses, without restarting, while actions wait or the panel is
        // busy.
        RevealTimer -= dt;
        if (RevealTimer <= 0.0f)
        {
            // The counter n runs on through both loops, so the buttons leave as one cascade, kinds
            // first. It advances only for revealed buttons: with two revealed kinds, the first
            // revealed line leaves after two stagger steps.
            const float reference = SlidePosition();
            std::int32_t n = 0;
            for (const Ref<KindButton>& button : *KindButtons->ToArray())
                if (button->get_IsRevealed())
                    button->StaggeredReveal(false, reference, kRevealStagger * static_cast<float>(n++));
            for (const Ref<LineButton>& button : *LineButtons->ToArray())
                if (button->get_IsRevealed())
                    button->StaggeredReveal(false, reference, kRevealStagger * static_cast<float>(n++));
            RevealTimer = -1.0f;
        }
    }

    // 4. The selector's collapse countdown and its press and hold.
    if (LineSelector && !selectorSuspended)
    {
        // An open or busy selector freezes the countdown where it is, and a suspended selector
        // freezes this whole step, the hold timer included.
        if (CollapseTimer > 0.0f && !IsBusy() && !LineSelector->IsOpen())
        {
            CollapseTimer -= dt;
            if (CollapseTimer <= 0.0f)
            {
                SetExpanded(false);
                CollapseTimer = -1.0f;
            }
        }
        const bool hovered = LineSelector->get_IsHovered();
        // Two latches keep the hold from starting again too early. ExpandedByHold lasts until the
        // slide stands exactly at its out offset, and CollapsedWhilePressed until the pointer
        // leaves the selector. Without the second, a panel that collapsed under a resting pointer
        // would open again after HoldDelay.
        if (ExpandedByHold || CollapsedWhilePressed)
        {
            if (ExpandedByHold && SlideContainer->get_Y() == SlideOutOffset.y)
                ExpandedByHold = false;
            if (CollapsedWhilePressed && !hovered)
                CollapsedWhilePressed = false;
        }
        else if (IsExpanded || !hovered)
        {
            HoldTimer = -1.0f;
        }
        else if (dragging || editing || OmbraEngine::Input::GetMouseButton(0))
        {
            // A press, an item drag or a line edit passing over the selector restarts the hold, so
            // only an uninterrupted hover counts.
            HoldTimer = -1.0f;
        }
        else
        {
            // The value -1 marks a hold that has not begun. The first frame already counts: a
            // HoldDelay of 0.5 and a frame of 0.02 leave 0.48.
            if (HoldTimer == -1.0f)
                HoldTimer = HoldDelay;
            HoldTimer -= dt;
            if (HoldTimer <= 0.0f)
            {
                SetExpanded(true);
                ExpandedByHold = true;
                HoldTimer = -1.0f;
                PostUiEvent(kExpandedEvent);
            }
        }
    }

    // 5. Fully in: the selector opens.
    if (LineSelector && IsExpanded && SlideContainer->get_Y() == SlideInOffset.y)
        LineSelector->SetOpen(true);

    // 6. The buttons' own frames; a kind that came in shows its cell.
    for (const Ref<KindButton>& button : *KindButtons->ToArray())
    {
        button->Update(step);
        Ref<HudSlot> slot = button->get_Slot();
        // This check only brings cells in. A shown cell whose count falls to zero is not hidden
        // here.
        if (IsKindVisible(button->get_Kind()) && !slot->get_IsShown() && button->get_DisplayedCount() > 0)
            slot->SetShown(true, ButtonContainer, true, 0.0f);
    }
    for (const Ref<LineButton>& button : *LineButtons->ToArray())
        button->Update(step);

    // 7. The cells while they move.
    LayoutSlots(step, false);
}

void HudPanel::TickPulses(float duration)
{
    for (const Ref<KindButton>& button : *KindButtons)
        button->TickPulseTimer(duration);
    for (const Ref<LineButton>& button : *LineButtons)
        button->TickPulseTimer(duration);
}

// Kept apart from TickPulses, so the caller can advance the timers of both lists before any due
// pulse fires.
void HudPanel::FirePulses()
{
    for (const Ref<KindButton>& button : *KindButtons)
        button->FirePulseIfDue();
    for (const Ref<LineButton>& button : *LineButtons)
        button->FirePulseIfDue();
}

// ---- The queue ----

void HudPanel::Enqueue(HudAction action)
{
    // Both line reveals bring out the same row, so a second one of either code is dropped while
    // one waits or the row is already out. Other actions may be queued repeatedly.
    const bool lineReveal = action.Code == kRevealLinesSlowly || action.Code == kRevealLinesQuickly;
    if (lineReveal && IsLineRevealPending())
        return;
    // Waking an idle queue with 0 lets the action play in the next Update, not inside this call.
    // If the timer is already running, the action waits behind the earlier ones and their delays.
    if (QueueTimer < 0.0f)
    {
        DebugLog::Assert(ActionQueue->Count() == 0, "HudPanel.Enqueue: the idle queue still holds actions");
        QueueTimer = 0.0f;
    }
    ActionQueue->Add(action);
}

// The first button stands for the whole row, because PlayAction reveals all line buttons together
// and the sweep in Update hides them together. With no line buttons, only the queue counts.
bool HudPanel::IsLineRevealPending()
{
    for (const HudAction& queued : *ActionQueue)
        if (queued.Code == kRevealLinesSlowly || queued.Code == kRevealLinesQuickly)
            return true;
    if (LineButtons->Count() > 0)
        return (*LineButtons)[0]->get_IsRevealed();
    return false;
}

void HudPanel::RemoveQueued(std::int32_t code, std::int32_t kind)
{
    // Walking backwards keeps the remaining indices valid: removing entry 2 moves entry 3 into its
    // place, and that one has already been checked.
    for (std::int32_t i = ActionQueue->Count() - 1; i >= 0; --i)
    {
        const HudAction& queued = (*ActionQueue)[i];
        if (queued.Code == code && queued.Kind == kind)
            ActionQueue->RemoveAt(i);
    }
}

// A slow reveal lets the animation finish, plus a margin, before the next action; a quick one
// overlaps it. With 0.6 seconds remaining, the quick delay is 0.3 and the slow one 0.6 plus
// kRevealMargin.
float HudPanel::RevealDelayFor(float remaining, std::int32_t code)
{
    const bool slowly = code == kRevealLinesSlowly || code == kRevealKindSlowly;
    return slowly ? remaining + kRevealMargin : remaining * 0.5f;
}

// Plays one action and returns the seconds before the next may follow. An action whose button is
// not found returns 0. RefreshKind and OnLineChanged also call it directly and ignore the result,
// so those plays touch neither the queue nor the timers.
float HudPanel::PlayAction(HudAction action)
{
    // Hide, Reset and RefreshLines may have left the container invisible, and a reveal inside it
    // would then not be seen.
    ButtonContainer->set_IsVisible(true);
    switch (action.Code)
    {
    case kRevealLinesSlowly:
    case kRevealLinesQuickly: {
        if (LineButtons->Count() == 0)
            return IsDragging || IsExpanded ? -1.0f : 0.0f;
        const float reference = SlidePosition();
        float longest = 0.0f;
        for (std::int32_t i = 0; i < LineButtons->Count(); ++i)
        {
            const Ref<LineButton>& button = (*LineButtons)[i];
            button->StaggeredReveal(true, reference, kRevealStagger * static_cast<float>(i));
            // The wait follows whichever button finishes last, which need not be the last in the
            // list.
            longest = std::max(longest, button->GetRemainingReveal());
        }
        // The row has been revealed by now; a dragged or expanded panel only skips the wait and
        // the timers.
        if (IsDragging || IsExpanded)
            return -1.0f;
        return RevealDelayFor(longest, action.Code);
    }
    case kRevealKindSlowly:
    case kRevealKindQuickly: {
        Ref<KindButton> button = FindKindButton(action.Kind);
        if (!button)
            return 0.0f;
        button->SetRevealed(true);
        // Unlike the line reveal, this returns 0 and not -1, so Update still restarts RevealTimer.
        if (IsDragging || IsExpanded)
            return 0.0f;
        return RevealDelayFor(button->GetRemainingReveal(), action.Code);
    }
    case kMakeLineAvailable: {
        Ref<LineButton> button = FindLineButton(action.Line);
        if (!button)
            return 0.0f;
        button->SetSelected(true);
        return kPlayedDelay;
    }
    case kLineAdded: {
        Ref<LineButton> button = FindLineButton(action.Line);
        if (!button)
            return 0.0f;
        PostLineEvent(kLineAddedEvent, true, action.Line);
        button->SetInteractable(true);
        return kPlayedDelay;
    }
    case kLineRemoved: {
        Ref<LineButton> button = FindLineButton(action.Line);
        if (!button)
            return 0.0f;
        // The world is asked when the action plays, not when it was queued. If a line of this
        // colour exists again by then, its button stays interactable.
        const bool stillThere = bool(g_GameControllerHooks.GetWorld(Controller)->FindLineByColour(action.Line));
        // The second condition keeps a repeated removal of the same colour from posting its event
        // twice.
        if (!stillThere && button->get_Interactable())
        {
            PostLineEvent(kLineRemovedEvent, false, action.Line);
            button->SetInteractable(false);
        }
        return kPlayedDelay;
    }
    case kPulseUnavailableLines:
        if (LineButtons->Count() == 0)
            return 0.0f;
        for (const Ref<LineButton>& button : *LineButtons)
            if (!button->IsSlotSelected())
                button->SetPulsing(true);
        return kPlayedDelay;
    case kRefreshKindCount:
        // The stock is read now, so a refresh that waited in the queue shows the present count.
        if (Ref<KindButton> button = FindKindButton(action.Kind))
            button->SetCount(g_GameControllerHooks.GetStock(Controller, action.Kind));
        return 0.0f;
    case kPulseKind: {
        Ref<KindButton> button = FindKindButton(action.Kind);
        if (!button)
            return 0.0f;
        button->SetPulsing(true);
        return kPlayedDelay;
    }
    default: return 0.0f;
    }
}

// Raises running timers to at least the given seconds; it never shortens or starts one. With 5
// seconds, a timer at 2 becomes 5, one at 8 stays at 8 and one at -1 stays off.
void HudPanel::ExtendTimers(float seconds)
{
    if (RevealTimer > 0.0f)
        RevealTimer = std::max(RevealTimer, seconds);
    if (CollapseTimer > 0.0f)
        CollapseTimer = std::max(CollapseTimer, seconds);
}

// The result is negative when the panel is collapsed, and also when it is expanded with both
// timers off.
float HudPanel::GetRemainingTime()
{
    if (!IsExpanded)
        return -1.0f;
    return std::max(RevealTimer, CollapseTimer);
}

// The line event's target is the world's line of that colour: the colour
// slot names a line, not a place in the world's list.
void HudPanel::PostLineEvent(std::uint64_t kind, bool withLine, std::int32_t line)
{
    Ref<WorldController> world = g_GameControllerHooks.GetWorld(Controller);
    Ref<SoundDirector> director = SoundDirector::GetInstance();
    // A removal is posted only once the world has no line of that colour, so it goes out without a
    // target.
    Ref<TransitLine> target = withLine ? world->FindLineByColour(line) : nullptr;
    director->PostEvent(GameEvent::Create(kind, world->GetClock(), target, director->GetDspTime(), 0.5f, 1.0f));
}

void HudPanel::PostUiEvent(std::int32_t subType)
{
    SoundDirector::GetInstance()->PostEvent(GameEvent::CreateUiEvent(subType, nullptr, nullptr, -1, false, -1.0f));
}

// ---- Stock changes ----

void HudPanel::OnTallyChanged(std::int32_t kind)
{
    if (kind != kLineKind)
    {
        RefreshKind(kind);
        return;
    }
    const std::int32_t owned = g_GameControllerHooks.GetTallyTotal(Controller, kLineKind);
    // Line buttons count as owned from the front of the list: with three owned lines, indices 0 to
    // 2 are selected and the rest are not.
    for (std::int32_t i = 0; i < LineButtons->Count(); ++i)
        (*LineButtons)[i]->SetSelected(i < owned);
}

void HudPanel::RefreshKind(std::int32_t kind)
{
    if (kind == kLineKind)
        return;
    // Played directly, so the new count does not wait behind queued reveals. The timers are
    // extended only when the button stands beyond the out position.
    PlayAction(HudAction::WithKind(kRefreshKindCount, kind));
    Ref<KindButton> button = FindKindButton(kind);
    if (button && button->GetCrossPosition() > SlideOutOffset.y)
        ExtendTimers(kRefreshHold);
}

void HudPanel::OnKindAvailability(std::int32_t kind, bool gained)
{
    if (kind == kLineKind)
    {
        if (gained)
        {
            bool anyUnavailable = false;
            for (const Ref<LineButton>& button : *LineButtons)
                anyUnavailable = anyUnavailable || !button->IsSlotSelected();
            if (anyUnavailable)
            {
                // The reveal goes in before the pulse so that the row is out when it pulses. If
                // Enqueue drops the reveal as a duplicate, the pulse is still queued.
                Enqueue(HudAction::WithKind(kRevealLinesQuickly, kLineKind));
                Enqueue(HudAction(kPulseUnavailableLines));
            }
            return;
        }
        // RemoveQueued matches code and kind together. The action was queued without a kind, so
        // this 0 has to equal the Kind that HudAction's one-argument constructor leaves.
        RemoveQueued(kPulseUnavailableLines, 0);
        for (const Ref<LineButton>& button : *LineButtons)
            button->SetPulsing(false);
        return;
    }
    Ref<KindButton> button = FindKindButton(kind);
    if (!button)
        return;
    if (gained)
    {
        Enqueue(HudAction::WithKind(kRevealKindQuickly, kind));
        Enqueue(HudAction::WithKind(kPulseKind, kind));
        return;
    }
    // Both steps are needed: the first drops a pulse still waiting, the second stops one already
    // played.
    RemoveQueued(kPulseKind, kind);
    button->SetPulsing(false);
}

void HudPanel::OnLineChanged(std::int32_t line, bool added)
{
    if (added)
    {
        if (LinesShown)
        {
            if (PinOnNextReveal)
            {
                // Cleared before pinning, because SetPinned calls SetExpanded, which would
                // otherwise find the flag set and pin a second time.
                PinOnNextReveal = false;
                SetPinned(true);
            }
            else
            {
                Enqueue(HudAction(kRevealLinesSlowly));
            }
        }
        Enqueue(HudAction::WithLine(kLineAdded, line));
        return;
    }
    // While the row is out or about to come out, the removal takes its turn behind the waiting
    // actions. Otherwise it is applied at once and the row is not revealed for it.
    if (IsExpanded || IsDragging || IsLineRevealPending())
        Enqueue(HudAction::WithLine(kLineRemoved, line));
    else
        PlayAction(HudAction::WithLine(kLineRemoved, line));
}

void HudPanel::SetKindShown(std::int32_t kind, bool shown, bool animate)
{
    if ((Roles & kRoleKinds) == 0)
        return;
    if (shown)
    {
        while (HiddenKinds->Contains(kind))
            HiddenKinds->Remove(kind);
    }
    else if (!HiddenKinds->Contains(kind))
    {
        HiddenKinds->Add(kind);
    }
    // Without animation only the list of hidden kinds changes; the cell and a waiting pin are left
    // alone.
    if (!animate)
        return;
    if (Ref<KindButton> button = FindKindButton(kind))
        button->get_Slot()->SetShown(shown, ButtonContainer, shown, 0.0f);
    if (PinOnNextReveal)
    {
        PinOnNextReveal = false;
        SetPinned(true);
    }
}

void HudPanel::SetAllKindsShown(bool shown)
{
    if ((Roles & kRoleKinds) == 0)
        return;
    for (const Ref<KindButton>& button : *KindButtons)
    {
        const std::int32_t kind = button->get_Kind();
        if (shown)
            HiddenKinds->Remove(kind);
        else
            HiddenKinds->Add(kind);
        button->get_Slot()->SetShown(shown, ButtonContainer, shown, 0.0f);
    }
    if (shown && PinOnNextReveal)
    {
        PinOnNextReveal = false;
        SetPinned(true);
    }
}

void HudPanel::FlashCount(std::int32_t kind, std::int32_t firstCount, std::int32_t finalCount)
{
    Ref<KindButton> button = FindKindButton(kind);
    if (!button)
        return;
    button->SetCount(firstCount);
    button->get_Slot()->StartScale(IsHorizontal() ? kBottomFlashScale : kSideFlashScale, 0.0f);
    Ref<OmbraEngine::QuarnBehaviour> host =
        quarn::Cast<OmbraEngine::QuarnBehaviour>(g_ApplicationHooks.GetApplication());
    // Both coroutines carry the generation in force now, which lets them tell whether a Reset has
    // come in between.
    host->StartCoroutine(KindButton::FlashFinalCount(KindButton::kFinalCountSeconds, button, finalCount,
                                                     Ref<HudPanel>(this), Generation));
    host->StartCoroutine(KindButton::FlashRestoreCell(KindButton::kRestoreCellSeconds, button, 1.0f, Generation));
}

void HudPanel::SetLinesShown(bool shown)
{
    LinesShown = shown;
    // This tests for exactly the lines role, not for its bit: a panel that also has kind buttons
    // keeps its container, since they share it.
    if (Roles == kRoleLines)
        ButtonContainer->set_IsVisible(shown);
}

void HudPanel::SetLineSlotsShown(bool shown)
{
    LineSlotsShown = shown;
    float delay = 0.0f;
    for (const Ref<LineButton>& button : *LineButtons)
    {
        if (button->IsSlotSelected())
            continue;
        // The delay grows before it is used, and only for unselected slots. With slots 0 and 1
        // selected, slot 2 waits one kSlotStagger and slot 3 waits two. When hiding, all go
        // without delay.
        if (shown)
            delay += kSlotStagger;
        button->get_Slot()->SetShown(shown, ButtonContainer, shown, delay);
    }
}

}  // namespace Game
