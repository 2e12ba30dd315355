/*
 * Shows one item of a list at a time between two arrow buttons and turns arrow presses into index
 * changes. A press runs OnArrowActivated, then Prev or Next, then Select, which swaps the visible
 * item and raises Changed. AddItem sets SelectedIndex itself, so filling the list raises no event.
 * Enabled state and theme are handed on to the arrows and the items, the input lock to the arrows.
 */
#include "Game/UI/Widgets/Controls/StepperControl.h"

#include "Game/App/Data/UiPalette.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

void StepperControl::QuarnDescribe(quarn::ClassBuilder<StepperControl>& quarnBuilder)
{
    QUARN_FIELD(Group, quarn::FieldFlags::Private);
    QUARN_FIELD(PrevButton, quarn::FieldFlags::Private);
    QUARN_FIELD(NextButton, quarn::FieldFlags::Private);
    QUARN_FIELD(Items, quarn::FieldFlags::Private);
    QUARN_FIELD(SelectedIndex, quarn::FieldFlags::Private);
    QUARN_FIELD(Bounds, quarn::FieldFlags::Private);
    QUARN_FIELD(IconSize, quarn::FieldFlags::Private);
    QUARN_FIELD(IsEnabled, quarn::FieldFlags::Private);
    QUARN_FIELD(Changed, quarn::FieldFlags::Private);
    QUARN_METHOD(AddItem);
    QUARN_METHOD(Clear);
    QUARN_METHOD(Select);
    QUARN_METHOD(Prev);
    QUARN_METHOD(Next);
    QUARN_METHOD(get_SelectedItem);
    QUARN_METHOD(get_SelectedIndex);
    QUARN_METHOD(get_IsEnabled);
    QUARN_METHOD(set_IsEnabled);
    QUARN_METHOD(get_Bounds);
    QUARN_METHOD(get_Group);
    QUARN_METHOD(get_PrevButton);
    QUARN_METHOD(get_NextButton);
    QUARN_METHOD(get_Items);
    QUARN_METHOD(add_Changed);
    QUARN_METHOD(remove_Changed);
}

StepperControl::StepperControl(Ref<MapTheme> theme, std::int32_t depth, float width)
    : Group(New<FocusGroup>()), Items(New<ItemList>())
{
    // With d = 40 and width = 200, Bounds is (-140, -20, 280, 40) and the arrows centre at x =
    // -120 and 120, which leaves 200 free between their faces.
    const float d = IconButton::CurrentFaceSize(kArrowFontSlot);
    Bounds = OmbraEngine::Rect(-(2.0f * d + width) / 2.0f, -d / 2.0f, 2.0f * d + width, d);
    // Must be set before the MakeArrow calls, which read it for the icons; AddItem later uses the
    // same value for its labels.
    IconSize = depth;
    PrevButton = MakeArrow(theme, true, d, Bounds.x + d / 2.0f, kPrevAudioTag);
    NextButton = MakeArrow(theme, false, d, Bounds.x + Bounds.width - d / 2.0f, kNextAudioTag);
    AddChild(PrevButton);
    AddChild(NextButton);
    SetUpdateCallback(quarn::MakeDelegate(Ref<StepperControl>(this), &StepperControl::UpdateFocus));
}

Ref<IconButton> StepperControl::MakeArrow(const Ref<MapTheme>& theme, bool left, float size, float x,
                                          std::int32_t audioTag)
{
    auto icon = New<IconWidget>(theme, IconWidget::kTriangle, UiPalette::Get(kArrowEntry), left, IconSize, size);
    auto arrow = New<IconButton>(icon, Group, 0.0f);
    arrow->set_AudioTag(audioTag);
    arrow->set_X(x);
    arrow->add_Activated(quarn::MakeDelegate(Ref<StepperControl>(this), &StepperControl::OnArrowActivated));
    return arrow;
}

void StepperControl::OnArrowActivated(Ref<Button> arrow, Ref<SceneTouch> /*touch*/)
{
    // Told apart by identity: any button other than PrevButton steps forward.
    if (arrow == Ref<Button>(PrevButton))
        Prev();
    else
        Next();
}

void StepperControl::UpdateFocus()
{
    if (!InputLocked)
        Group->UpdateFocus();
}

// ---- Items and selection ----

Ref<StepperItem> StepperControl::ItemAt(std::int32_t index)
{
    // -1 is the ordinary "nothing selected" index, so Show and get_SelectedItem rely on this check
    // instead of testing for themselves.
    if (index < 0 || index >= Items->get_Count())
        return nullptr;
    return (*Items)[index];
}

void StepperControl::Show(std::int32_t index, bool shown)
{
    if (Ref<StepperItem> item = ItemAt(index))
        item->set_IsVisible(shown);
}

Ref<StepperItem> StepperControl::AddItem(Ref<LocaleInfo> locale, Ref<quarn::String> text, Ref<quarn::Object> userValue,
                                         bool select)
{
    // Taken before the Add, so it equals the item's place in the list. It stays right because this
    // class removes items only all at once, in Clear.
    const std::int32_t index = Items->get_Count();
    auto item = New<StepperItem>(index, locale, text, userValue, IconSize);
    // A new item starts highlighted, so this recolours it only when the control is disabled.
    item->set_Highlighted(IsEnabled);
    Items->Add(item);
    AddChild(item);
    item->set_IsVisible(false);
    if (select)
    {
        // Hides the old choice while SelectedIndex still names it; for a first item the index is
        // -1 and nothing is hidden.
        Show(SelectedIndex, false);
        SelectedIndex = index;
        Show(index, true);
    }
    return item;
}

void StepperControl::Clear()
{
    for (const Ref<StepperItem>& item : *Items)
        item->RemoveFromContainer();
    Items->Clear();
    // Runs on the emptied list, so there is nothing to hide or show. Changed is raised once if an
    // index was selected, and not at all if it was already -1.
    Select(-1);
}

void StepperControl::Select(std::int32_t index)
{
    if (index == SelectedIndex)
        return;
    Show(SelectedIndex, false);
    SelectedIndex = index;
    Show(index, true);
    // Raised last, so a handler that reads the index or the item gets the new selection.
    if (Changed)
        Changed->Invoke(Ref<StepperControl>(this));
}

void StepperControl::Prev()
{
    // With three items, 0 steps to -1 and wraps to 2. With a single selected item both directions
    // lead back to 0, and Select returns without an event.
    const std::int32_t index = SelectedIndex - 1;
    Select(index < 0 ? Items->get_Count() - 1 : index);
}

void StepperControl::Next()
{
    const std::int32_t index = SelectedIndex + 1;
    Select(index >= Items->get_Count() ? 0 : index);
}

Ref<StepperItem> StepperControl::get_SelectedItem()
{
    return ItemAt(SelectedIndex);
}

// ---- State ----

void StepperControl::set_IsEnabled(bool enabled)
{
    if (enabled == IsEnabled)
        return;
    // Affects the arrows and the colours only: Select, Prev and Next called from code still change
    // the selection.
    IsEnabled = enabled;
    PrevButton->set_IsEnabled(enabled);
    NextButton->set_IsEnabled(enabled);
    for (const Ref<StepperItem>& item : *Items)
        item->set_Highlighted(enabled);
}

void StepperControl::SetTheme(Ref<MapTheme> theme)
{
    PrevButton->SetTheme(theme);
    NextButton->SetTheme(theme);
    for (const Ref<StepperItem>& item : *Items)
        item->ApplyTheme(theme);
}

void StepperControl::OnInputLockChanged()
{
    PrevButton->set_InputLocked(InputLocked);
    NextButton->set_InputLocked(InputLocked);
}

void StepperControl::Release()
{
    PrevButton->Release();
    NextButton->Release();
}

void StepperControl::add_Changed(Ref<quarn::DelegateBase> handler)
{
    quarn::InterlockedCombine(Changed, quarn::Cast<StepperHandler>(handler));
}

void StepperControl::remove_Changed(Ref<quarn::DelegateBase> handler)
{
    quarn::InterlockedRemove(Changed, quarn::Cast<StepperHandler>(handler));
}

}  // namespace Game

QUARN_DEFINE(Game::StepperControl);
