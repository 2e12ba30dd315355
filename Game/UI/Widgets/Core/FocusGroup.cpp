/*
 * Gives the focus to at most one member button at a time, sends key presses to members and keeps
 * toggle members exclusive. UpdateFocusFor drives the first two: it refreshes members' hover,
 * picks a focus, announces a change and then dispatches shortcuts. Passes that run members'
 * callbacks walk a snapshot and ask Has again for each member, because a callback may change the
 * membership. The handled keys are shared by all groups, so a key fires again only after
 * ResetHandledKeys.
 */
#include "Game/UI/Widgets/Core/FocusGroup.h"

#include "ScriptingApi/Player/Input.h"

namespace Game
{

using quarn::Ref;

namespace
{
Ref<quarn::List<std::int32_t>> s_HandledKeys;
}  // namespace

FocusGroup::FocusGroup() : Members(quarn::New<MemberList>()) {}

void FocusGroup::Add(Ref<Button> button)
{
    Members->Add(button);
}

void FocusGroup::Clear()
{
    Members->Clear();
    Current = nullptr;
}

Ref<quarn::List<std::int32_t>> FocusGroup::GetHandledKeys()
{
    if (!s_HandledKeys)
        s_HandledKeys = quarn::New<quarn::List<std::int32_t>>();
    return s_HandledKeys;
}

void FocusGroup::ResetHandledKeys()
{
    GetHandledKeys()->Clear();
}

// ---- Focus ----

void FocusGroup::UpdateFocus()
{
    UpdateFocusFor(nullptr);
}

void FocusGroup::UpdateFocusFor(Ref<SceneTouch> touch)
{
    Ref<MemberArray> snapshot = TakeSnapshot();
    Ref<Button> focus = ChooseFocus(snapshot, touch);
    if (focus != Current)
        MoveFocus(snapshot, focus);
    DispatchShortcuts();
}

Ref<Button> FocusGroup::ChooseFocus(const Ref<MemberArray>& snapshot, const Ref<SceneTouch>& touch)
{
    auto hovered = [&touch](const Ref<Button>& member) {
        if (touch)
            member->UpdateHoverFor(touch);
        else
            member->UpdateHover();
        return member->IsHovered;
    };
    // 1. Priority Members, the first hovered one.
    for (const Ref<Button>& member : *snapshot)
    {
        if (!Has(member) || !member->HasFocusPriority())
            continue;
        if (hovered(member))
            return member;
    }
    // 2. The current member keeps the focus while it is hovered.
    if (Current && !Current->HasFocusPriority())
    {
        // When members A and B overlap under the finger and A has the focus, A keeps it even if B
        // comes earlier in the list.
        if (hovered(Current))
            return Current;
    }
    // 3. The other Members, the first hovered one.
    for (const Ref<Button>& member : *snapshot)
    {
        if (member == Current || !Has(member) || member->HasFocusPriority())
            continue;
        if (hovered(member))
            return member;
    }
    return nullptr;
}

void FocusGroup::MoveFocus(const Ref<MemberArray>& snapshot, const Ref<Button>& focus)
{
    if (Current)
        Current->OnFocusChanged(false);
    for (const Ref<Button>& member : *snapshot)
    {
        if (member != focus && Has(member))
            member->OnFocusMoved(focus);
    }
    // Current changes between the two notices: during OnFocusMoved it still names the old member,
    // and during OnFocusChanged(true) it names the new one.
    Current = focus;
    if (focus)
        focus->OnFocusChanged(true);
}

void FocusGroup::DispatchShortcuts()
{
    Ref<quarn::List<std::int32_t>> handled = GetHandledKeys();
    Ref<MemberArray> snapshot = TakeSnapshot();
    for (const Ref<Button>& member : *snapshot)
    {
        std::int32_t key = member->Key;
        if (key == 0 || !Has(member))
            continue;
        if (!OmbraEngine::Input::GetKeyDown(key) && !OmbraEngine::Input::GetKeyDown(member->AltKey))
            continue;
        if (handled->Contains(key))
            continue;
        // Recorded before the call, so a nested dispatch cannot fire the key twice, and under Key
        // even when AltKey was pressed: with Key 5 and AltKey 6, pressing 6 records 5. A member
        // that ignores the call still uses the key up.
        handled->Add(key);
        member->OnKeyActivated();
    }
}

// ---- Selection ----

void FocusGroup::SelectExclusive(Ref<Button> button)
{
    Ref<MemberArray> snapshot = TakeSnapshot();
    for (const Ref<Button>& member : *snapshot)
    {
        if (!member->IsToggle || !Has(member))
            continue;
        if (member != button)
            member->set_IsSelected(false);
        member->OnGroupSelectionChanged(button);
    }
}

bool FocusGroup::HasSelection()
{
    for (Ref<Button>& member : *Members)
    {
        if (member->IsToggle && member->IsSelected)
            return true;
    }
    return false;
}

void FocusGroup::ClearFocus(bool keepSelection)
{
    if (Current)
    {
        Current->SetHovered(false);
        // SetHovered does not report focus for a grouped button, so the loss is announced here.
        Current->OnFocusChanged(false);
    }
    Current = nullptr;
    Ref<MemberArray> snapshot = TakeSnapshot();
    for (const Ref<Button>& member : *snapshot)
    {
        if (Has(member))
            member->OnFocusMoved(nullptr);
    }
    if (keepSelection)
        return;
    for (const Ref<Button>& member : *snapshot)
    {
        if (Has(member))
            member->OnGroupReset();
    }
}

void FocusGroup::UnpressAll()
{
    // ClearPressed only writes a flag and calls nothing back, so the live list can be walked
    // without a snapshot.
    for (Ref<Button>& member : *Members)
        member->ClearPressed();
}

void FocusGroup::ReleaseMembers()
{
    Ref<MemberArray> snapshot = TakeSnapshot();
    for (const Ref<Button>& member : *snapshot)
    {
        if (Has(member))
            member->Release();
    }
}

}  // namespace Game

QUARN_DEFINE(Game::FocusGroup);
