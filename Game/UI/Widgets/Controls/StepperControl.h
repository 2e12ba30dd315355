#pragma once
// StepperControl: steps through a list of text choices with two arrow
// buttons, one at each end of the current choice; only the selected choice
// shows. Stepping wraps around at both ends.
//
//   auto stepper = quarn::New<StepperControl>(theme, 1, 200);
//   stepper->AddItem(locale, quarn::Str("Easy"), nullptr, true);
//   stepper->add_Changed(quarn::MakeDelegate(page, &Page::OnLevelChanged));
//
// Contract:
// - The arrows (IconButtons of the triangle icon, d = the face size of font
//   slot 11 for the current locale, UiPalette entry 2) sit half a line
//   height in from the ends of Bounds = (-(2d + w)/2, -d/2, 2d + w, d).
//   They belong to the control's own focus group, which the control's
//   per-frame update runs while it is not input-locked, so their hover,
//   focus and keys work wherever the control is placed. Left calls Prev,
//   right calls Next. Audio tags: 8192 left, 0x4000 right.
// - Select(i): nothing for the current index; otherwise the selected item
//   hides, SelectedIndex = i, the item at i (when there is one) shows and
//   Changed is raised. Prev from 0 (or -1) selects the last index, Next
//   past the last selects 0: with no items Prev selects -1 (no change, no
//   event) and Next selects 0, which raises Changed with no item shown.
// - AddItem appends a hidden item; with `select` it becomes the selection
//   (the old one hides) without raising Changed. Clear removes every item
//   and selects -1.
// - set_IsEnabled enables or disables both arrows and highlights or greys
//   every item (UiPalette entry 2 or 7); items added later follow it.
// - SetTheme hands the theme to both arrows and every item. The input lock
//   and Release are handed to both arrows.
// - Changed handlers are added and removed with the compare-and-swap loop;
//   a handler of another delegate type raises InvalidCastException.
// Main thread only; needs the font slots, a current locale, the application
// controller's stage layers and the shape library.

#include <cstdint>

#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/UI/Widgets/Buttons/IconButton.h"
#include "Game/UI/Widgets/Controls/StepperItem.h"
#include "Game/UI/Widgets/Core/FocusGroup.h"
#include "Game/UI/Widgets/Core/Widget.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/ValueTypes.h"

namespace Game
{

class StepperControl;
using StepperHandler = quarn::Delegate<void(quarn::Ref<StepperControl>)>;

class StepperControl : public Widget
{
public:
    using ItemList = quarn::List<quarn::Ref<StepperItem>>;

    static constexpr std::int32_t kArrowFontSlot = 11;
    static constexpr std::int32_t kArrowEntry = 2;
    static constexpr std::int32_t kPrevAudioTag = 8192;
    static constexpr std::int32_t kNextAudioTag = 0x4000;

    quarn::Ref<FocusGroup> Group;
    quarn::Ref<IconButton> PrevButton;
    quarn::Ref<IconButton> NextButton;
    quarn::Ref<ItemList> Items;
    std::int32_t SelectedIndex = -1;
    OmbraEngine::Rect Bounds;
    std::int32_t IconSize = 0;
    bool IsEnabled = true;
    quarn::Ref<StepperHandler> Changed;

    // `depth` is the arrows' icons' and the items' labels' engine layer;
    // `width` the room between the arrows.
    StepperControl(quarn::Ref<MapTheme> theme, std::int32_t depth, float width);

    void OnInputLockChanged() override;
    void Release() override;
    void SetTheme(quarn::Ref<MapTheme> theme) override;
    quarn::Ref<quarn::String> ToString() override { return quarn::Str("StepperControl"); }

    quarn::Ref<StepperItem> AddItem(quarn::Ref<LocaleInfo> locale, quarn::Ref<quarn::String> text,
                                    quarn::Ref<quarn::Object> userValue, bool select);
    void Clear();
    void Select(std::int32_t index);
    void Prev();
    void Next();

    quarn::Ref<StepperItem> get_SelectedItem();
    std::int32_t get_SelectedIndex() { return SelectedIndex; }
    bool get_IsEnabled() { return IsEnabled; }
    void set_IsEnabled(bool enabled);
    OmbraEngine::Rect get_Bounds() { return Bounds; }
    quarn::Ref<FocusGroup> get_Group() { return Group; }
    quarn::Ref<IconButton> get_PrevButton() { return PrevButton; }
    quarn::Ref<IconButton> get_NextButton() { return NextButton; }
    quarn::Ref<ItemList> get_Items() { return Items; }

    void add_Changed(quarn::Ref<quarn::DelegateBase> handler);
    void remove_Changed(quarn::Ref<quarn::DelegateBase> handler);

    QUARN_CLASS("Game", StepperControl, Widget);

private:
    quarn::Ref<IconButton> MakeArrow(const quarn::Ref<MapTheme>& theme, bool left, float size, float x,
                                     std::int32_t audioTag);
    void OnArrowActivated(quarn::Ref<Button> arrow, quarn::Ref<SceneTouch> touch);
    void UpdateFocus();
    // The item at the index, or null outside 0 .. count - 1.
    quarn::Ref<StepperItem> ItemAt(std::int32_t index);
    void Show(std::int32_t index, bool shown);
};

}  // namespace Game
