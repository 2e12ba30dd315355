#pragma once
// RewardItemButton and RewardRow: the one or two items the reward panel
// offers at a time. A button shows an item's icon with its count and the
// kind's caption under it; the row lays its buttons out side by side and
// tells its owner which one the player tapped.
//
// Contract (button):
// - A pop button in the row's focus group with audio tag kStyle (2048),
//   holding the kind's AssetIcon (default size, no kind colour) and, in its
//   content container at kCaptionPosition, the kind's KindCaption with its
//   subtitle (the mark of an item new to the player) when the profile has
//   not seen the kind yet.
// - Bounds are the kSide square centred on the origin; the touch rectangle
//   is the bounds grown by kTouchGrowth on every side.
// - Kind and count never change; a kind outside 1-9 raises the icon's
//   ArgumentOutOfRangeException.
//
// Contract (row):
// - A scroll panel kRowWidth wide. AddItem appends a button and lays the
//   row out again: item i at x = i s + (W/2 - s (n-1)/2) with step
//   s = w + kGap, y = y0 - h/2, where y0 is the first item's top edge
//   (items[0].y + h/2) once there are two or more and the content's top
//   (-height before the call) for the first; the content height becomes h.
//   With two buttons the centres lie at 29 and 321 of 350, at y -71.
// - An activation of one of the row's buttons raises ItemChosen with that
//   button; activations from any other sender are ignored.
// - set_IsEnabled stores the flag and hands it to every button in order.
// Main thread only.

#include <cstdint>
#include <string>

#include "Game/Hud/AssetIcon.h"
#include "Game/Network/World/WorldController.h"
#include "Game/UI/Widgets/Core/FocusGroup.h"
#include "Game/UI/Widgets/Core/PopButton.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/ValueTypes.h"

namespace Game
{

class LocaleInfo;
class RewardItemButton;

using RewardItemHandler = quarn::Delegate<void(quarn::Ref<RewardItemButton>)>;

class RewardItemButton final : public PopButton
{
public:
    static constexpr float kSide = 142.0f;
    static constexpr float kTouchGrowth = 45.0f;
    static constexpr float kCaptionX = 0.0f;
    static constexpr float kCaptionY = -70.0f;
    static constexpr std::int32_t kStyle = 2048;

    std::int32_t kind = 0;
    std::int32_t count = 0;
    OmbraEngine::Rect bounds;
    quarn::Ref<AssetIcon> icon;
    quarn::Ref<KindCaption> caption;

    RewardItemButton(quarn::Ref<WorldController> world, std::int32_t itemKind, std::int32_t itemCount,
                     quarn::Ref<FocusGroup> group);

    std::int32_t GetKind() { return kind; }
    std::int32_t GetCount() { return count; }
    OmbraEngine::Rect GetBounds() { return bounds; }
    quarn::Ref<AssetIcon> GetIcon() { return icon; }
    quarn::Ref<KindCaption> GetCaption() { return caption; }
    void RefreshCaption(quarn::Ref<LocaleInfo> locale);
    // "<kind name> x<count>", for logs and test messages.
    std::string Describe();

    QUARN_CLASS("Game", RewardItemButton, PopButton);
};

class RewardRow final : public ScrollPanel
{
public:
    using ButtonList = quarn::List<quarn::Ref<RewardItemButton>>;

    static constexpr float kRowWidth = 350.0f;
    static constexpr float kGap = 150.0f;
    static constexpr float kTopMargin = 0.0f;

    quarn::Ref<ButtonList> buttons;
    quarn::Ref<FocusGroup> focus;
    bool enabled = true;
    quarn::Ref<RewardItemHandler> ItemChosen;

    explicit RewardRow(quarn::Ref<MapTheme> theme);

    quarn::Ref<RewardItemButton> AddItem(quarn::Ref<WorldController> world, std::int32_t kind, std::int32_t count);
    bool get_IsEnabled() { return enabled; }
    void set_IsEnabled(bool value);
    void RefreshCaptions(quarn::Ref<LocaleInfo> locale);
    quarn::Ref<ButtonList> GetButtons() { return buttons; }
    quarn::Ref<FocusGroup> GetFocus() { return focus; }

    void add_ItemChosen(quarn::Ref<quarn::DelegateBase> handler);
    void remove_ItemChosen(quarn::Ref<quarn::DelegateBase> handler);
    // The handler on every button's activation.
    void OnItemActivated(quarn::Ref<Button> sender, quarn::Ref<SceneTouch> touch);

    QUARN_CLASS("Game", RewardRow, ScrollPanel);
};

}  // namespace Game
