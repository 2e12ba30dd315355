#pragma once
// FocusGroup: the buttons of one screen or panel, in insertion order, with
// the focus (the hovered member allowed to take touches), keyboard shortcuts
// and exclusive selection among the toggle members.
//
// Contract:
// - The owning screen or panel calls UpdateFocus once per frame; it polls
//   the hover of the members it examines, moves the focus and then
//   dispatches the members' shortcuts. Priority members win the focus; the
//   current member keeps it while it stays hovered, even under another
//   member's hit area; with no touch down the focus becomes null.
// - HandledKeys (shared by every group) makes a key activate at most one
//   button per frame: the first member in list order of the first group
//   updated. A member's Key is recorded even when its AltKey fired.
//   AppMain empties the list once per frame (ResetHandledKeys).
// - Handlers may change the group while a walk runs (a panel rebuilt with
//   Clear, buttons added): every walk goes over the members as they were
//   when it started and skips those no longer in the group.
// - Members are never removed one by one; Clear empties the group without
//   notifying anyone.
// Main thread only; HandledKeys is not locked.

#include <cstdint>

#include "Game/UI/Widgets/Core/Button.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class FocusGroup final : public quarn::Object
{
public:
    using MemberList = quarn::List<quarn::Ref<Button>>;
    using MemberArray = quarn::Array<quarn::Ref<Button>>;

    quarn::Ref<MemberList> Members;
    quarn::Ref<Button> Current;

    FocusGroup();

    void Add(quarn::Ref<Button> button);
    void Clear();
    quarn::Ref<Button> get_Current() { return Current; }
    quarn::Ref<MemberList> get_Members() { return Members; }

    void UpdateFocus();
    // The same, with the members' hover taken at a touch's scene coordinates
    // (a touch that begins on a member) instead of the engine's pointer.
    void UpdateFocusFor(quarn::Ref<SceneTouch> touch);
    void DispatchShortcuts();
    static void ResetHandledKeys();
    static quarn::Ref<quarn::List<std::int32_t>> GetHandledKeys();

    // Deselects every other toggle member, then tells every toggle member
    // (the given one too) which one was selected. Members without IsToggle
    // are left alone.
    void SelectExclusive(quarn::Ref<Button> button);
    bool HasSelection();
    // Unhovers the focus, clears it, tells every member; unless
    // keepSelection, every member also gets its group-reset hook.
    void ClearFocus(bool keepSelection);
    // Every member's pressed flag cleared with no hook and no event.
    void UnpressAll();
    // Every member's release operation, in list order.
    void ReleaseMembers();

    QUARN_CLASS("Game", FocusGroup, quarn::Object)
    {
        QUARN_FIELD(Members, quarn::FieldFlags::Private);
        QUARN_FIELD(Current, quarn::FieldFlags::Private);
        QUARN_METHOD(Add);
        QUARN_METHOD(Clear);
        QUARN_METHOD(get_Current);
        QUARN_METHOD(get_Members);
        QUARN_METHOD(UpdateFocus);
        QUARN_METHOD(DispatchShortcuts);
        QUARN_METHOD(ResetHandledKeys);
        QUARN_METHOD(GetHandledKeys);
        QUARN_METHOD(SelectExclusive);
        QUARN_METHOD(HasSelection);
        QUARN_METHOD(ClearFocus);
        QUARN_METHOD(UnpressAll);
        QUARN_METHOD(ReleaseMembers);
    }

private:
    // The members as they are now, for a walk that handlers may disturb.
    quarn::Ref<MemberArray> TakeSnapshot() { return Members->ToArray(); }
    bool Has(const quarn::Ref<Button>& button) { return Members->Contains(button); }
    // The hover of the members is taken at `touch`, or at the engine's
    // pointer without one.
    quarn::Ref<Button> ChooseFocus(const quarn::Ref<MemberArray>& snapshot, const quarn::Ref<SceneTouch>& touch);
    void MoveFocus(const quarn::Ref<MemberArray>& snapshot, const quarn::Ref<Button>& focus);
};

}  // namespace Game
