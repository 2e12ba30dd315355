#pragma once
// HudPanel: one edge panel of the in-game HUD, holding the player's kind
// and line buttons in a row (the bottom panel) or a column (a side panel)
// of layout cells.
//
// Built ahead of the panel: its placement from the edge code, the slide
// container with its two offsets, the button container, the line spacing,
// the cells and the reset generation, which is what its buttons and cells
// read; building the buttons, the action queue, the per-frame update,
// expanding, dragging, showing and the touch forwarding come with the
// panel.
//
// Contract:
// - Edge codes: 2 right, 4 bottom, 6 left (inward directions (-1, 0),
//   (0, 1), (1, 0)); the shown and hidden positions are (W - 37, 0) and
//   (W + 55.5, 0), (0, 50 - H) and (0, -H - 50), (37 - W, 0) and
//   (-55.5 - W, 0) with W and H the screen's half width and half height.
//   Any other code fails DebugLog's assertion and keeps (0, 0). The panel
//   starts at its hidden position.
// - A side panel (inward direction without a y component) stacks its
//   buttons along y and reveals them along x; the bottom panel stacks along
//   x and reveals along y. Reveal offsets are the y components of the slide
//   offsets in both cases: the inward direction times -60 (out) and 0 (in)
//   in the split layout, -71 and -11 in the single one.
// - RowSpacing 52; a side panel with line buttons and no kind buttons takes
//   (B - 37) / 6 with B = max(309, H) + 27 - 15.
// - Generation grows by one at every reset; work that outlives a reset
//   (the count flashes) compares it and drops itself when it changed.
// Main thread only.

#include <cstdint>

#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class HudSlot;

class HudPanel : public ScrollPanel
{
public:
    using SlotList = quarn::List<quarn::Ref<HudSlot>>;

    static constexpr std::int32_t kRoleKinds = 1;
    static constexpr std::int32_t kRoleLines = 2;
    static constexpr std::int32_t kEdgeRight = 2;
    static constexpr std::int32_t kEdgeBottom = 4;
    static constexpr std::int32_t kEdgeLeft = 6;
    static constexpr float kSideMargin = 37.0f;
    static constexpr float kBottomMargin = 50.0f;
    static constexpr float kHiddenFactor = 1.5f;
    static constexpr float kRowSpacing = 52.0f;
    static constexpr float kSplitOut = -60.0f;
    static constexpr float kSplitIn = 0.0f;
    static constexpr float kSingleOut = -71.0f;
    static constexpr float kSingleIn = -11.0f;
    static constexpr float kMinHalfHeight = 309.0f;
    // The large circle style's normal radius and the line button's.
    static constexpr float kKindRadius = 27.0f;
    static constexpr float kLineRadius = 15.0f;

    // The game in progress, a plain object: the controller stands a floor
    // above (GameControllerHooks).
    quarn::Ref<quarn::Object> Controller;
    std::int32_t Roles = 0;
    quarn::Ref<SceneContainer> SlideContainer;
    quarn::Ref<SceneContainer> ButtonContainer;
    quarn::Ref<SlotList> Slots;
    OmbraEngine::Vector2 ShownPosition;
    OmbraEngine::Vector2 HiddenPosition;
    OmbraEngine::Vector2 InwardDirection;
    float RowSpacing = kRowSpacing;
    OmbraEngine::Vector2 SlideOutOffset;
    OmbraEngine::Vector2 SlideInOffset;
    std::int32_t Generation = 0;

    HudPanel(quarn::Ref<quarn::Object> controller, std::int32_t roles, std::int32_t edge, bool split);

    quarn::Ref<quarn::Object> get_Controller() { return Controller; }
    std::int32_t get_Roles() { return Roles; }
    // The bottom panel: the inward direction has a y component.
    bool IsHorizontal() { return InwardDirection.y != 0.0f; }
    float get_SlideOutY() { return SlideOutOffset.y; }
    float get_SlideInY() { return SlideInOffset.y; }
    quarn::Ref<SceneContainer> get_ButtonContainer() { return ButtonContainer; }
    quarn::Ref<SlotList> get_Slots() { return Slots; }
    // Null outside the list.
    quarn::Ref<HudSlot> GetSlot(std::int32_t index);
    std::int32_t get_Generation() { return Generation; }
    // Where a reset of the panel starts: later flashes of the old game drop
    // themselves.
    void BumpGeneration() { ++Generation; }

    QUARN_CLASS("Game", HudPanel, ScrollPanel);
};

}  // namespace Game
