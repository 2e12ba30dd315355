#pragma once
// PanelGroup: the one or two HudPanels of a game, as one object for the game
// controller and the HUD screen: every operation goes to each panel in
// creation order, every query is answered by the panels in that order.
//
// Contract:
// - Layout (kLayouts, chosen by the application's layout mode): a mode with
//   bit 2 or bit 4 set (the phone and tablet layouts) makes the left kinds
//   panel (roles 1, edge 6) and then the right lines panel (roles 2, edge
//   2), both split and added to the front layer with AddPanel (they take
//   the layer's input lock); any other mode makes the single bottom panel
//   (roles 3, edge 4), added with AddPanelAt at its own position.
// - FindTouchTarget: the first panel whose kind buttons take the touch; the
//   HUD screen sends the touch's later phases to it.
// - IsLineSelectorVisible, GetLinesShown and GetLineSlotsShown read the
//   first panel; IsSelectorToggleOn the first panel with a line selector
//   (false without one). AnyExpanded, AnyBusy and IsKindVisibleAnywhere are
//   true when any panel says so.
// - CancelLineSelectors does nothing for a null argument.
// Main thread only.

#include <array>
#include <cstdint>

#include "Game/Foundation/TimeStep.h"
#include "Game/Hud/HudPanel.h"
#include "Game/Scene2D/Input/TouchManager.h"
#include "Game/UI/Widgets/Panels/ItemListLayer.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

// One panel of a layout.
struct PanelLayout
{
    std::int32_t roles;
    std::int32_t edge;
    bool split;
};

// clang-format off
inline constexpr std::array<PanelLayout, 2> kSplitLayout = {{
    {HudPanel::kRoleKinds, HudPanel::kEdgeLeft, true},
    {HudPanel::kRoleLines, HudPanel::kEdgeRight, true},
}};
inline constexpr PanelLayout kSingleLayout = {HudPanel::kRoleKinds | HudPanel::kRoleLines, HudPanel::kEdgeBottom,
                                              false};
// clang-format on

class PanelGroup final : public quarn::Object
{
public:
    using PanelList = quarn::List<quarn::Ref<HudPanel>>;

    // The layout modes that split the panels.
    static constexpr std::int32_t kSplitModes = 2 | 4;

    quarn::Ref<PanelList> Panels;

    PanelGroup(quarn::Ref<ItemListLayer> frontLayer, quarn::Ref<quarn::Object> controller);

    // ---- Applied to every panel ----
    void Reset();
    void RefreshLines();
    void Show(bool immediate);
    void Hide();
    void Update(quarn::Ref<TimeStep> step, bool selectorSuspended);
    void FollowSlide();
    void FinishAnimations();
    // A new screen size (HudPanel::Resize).
    void Resize();
    void ClearFocus();
    void OnTallyChanged(std::int32_t kind);
    void RefreshKind(std::int32_t kind);
    void OnKindAvailability(std::int32_t kind, bool gained);
    void ClearLineSelection();
    void SetPinOnNextReveal();
    void TickPulses(float duration);
    void FirePulses();
    void SetLineSelectorVisible(bool visible);
    void SetLinesShown(bool shown);
    void SetLineSlotsShown(bool shown);
    void SetAllKindsShown(bool shown);
    void FlashCount(std::int32_t kind, std::int32_t firstCount, std::int32_t finalCount);
    void SetExpanded(bool expanded);
    void SetPinned(bool pinned);
    // The state flag of every panel (HudPanel::IsActive): the game screen
    // sets it for a game that runs no script.
    void SetItemState(bool active);
    void SetKindShown(std::int32_t kind, bool shown, bool animate);
    void OnLineChanged(std::int32_t line, bool added);
    void SetSelectorToggle(bool on);
    void CancelLineSelectors(quarn::Ref<quarn::Object> argument);

    // ---- Answered by the panels in order ----
    quarn::Ref<HudPanel> FindPanelWithRoles(std::int32_t mask);
    quarn::Ref<HudPanel> FindTouchTarget(quarn::Ref<SceneTouch> touch);
    quarn::Ref<KindButton> FindKindButton(std::int32_t kind);
    quarn::Ref<LineButton> FindLineButton(std::int32_t index);
    bool AnyExpanded();
    bool AnyBusy();
    bool IsKindVisibleAnywhere(std::int32_t kind);
    bool IsLineSelectorVisible();
    bool GetLinesShown();
    bool GetLineSlotsShown();
    bool IsSelectorToggleOn();

    quarn::Ref<PanelList> get_Panels() { return Panels; }

    QUARN_CLASS("Game", PanelGroup, quarn::Object);
};

}  // namespace Game
