#pragma once
// KindButton: the HUD button of one item kind (1-9): the kind's symbol
// inside a thin ring, and the count of that kind the player holds, which
// the subclasses (the side panels' button and CountedKindButton) draw.
//
// Contract:
// - The symbol is the kind's shape; kind 7 draws shape 9 when the world's
//   map has item style 0 (Kind stays 7). A kind without a shape draws none.
//   Its first outline is in palette entry 0, the others in entry 6 for the
//   special kinds (1, 7, 9) and entry 2 for the rest, resolved for the
//   profile's palette. The ring (RingMesh, one for every kind button: a
//   unit circle stroked 0.1302083 wide inside its rim) takes entry 6
//   resolved for the theme. Audio tag 64.
// - Count rule: a new count (SetCount) records whether the old one was
//   known (>= 0), stores it and marks the button dirty unless it is
//   suspended; the same count again changes nothing. The per-frame
//   operation updates the pulse and then redraws a dirty button once.
//   SetDimmed marks dirty on a change; ending a suspension marks dirty.
// - The radius follows hover: highlighted while interactable and hovered,
//   normal otherwise. The hit test takes the point relative to Body.
// - A kind outside 1-9 raises ArgumentOutOfRangeException.
// - The count flashes (FlashFinalCount, FlashRestoreCell) are engine
//   coroutines that yield one WaitForSeconds; after the wait they do nothing
//   when the panel's generation moved on (a reset in between), so a new or
//   restored game never receives the old game's count or cell scale.
// Main thread only.

#include <cstdint>

#include "Game/Hud/HudButton.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class KindButton : public HudButton
{
public:
    static constexpr std::int32_t kAudioTag = 64;
    static constexpr float kRingWidth = 0.1302083f;
    static constexpr float kFinalCountSeconds = 1.2f;
    static constexpr float kRestoreCellSeconds = 2.4f;

    std::int32_t Kind = 0;
    std::int32_t SymbolKind = 0;
    std::int32_t DisplayedCount = 0;
    std::int32_t Count = -1;
    bool IsDimmed = false;
    // Pressed while its item is dragged onto the map; highlighted while an
    // item flies into it.
    bool IsPressed = false;
    bool IsHighlighted = false;
    quarn::Ref<SceneContainer> Symbol;
    quarn::Ref<MeshObjectNode> Ring;
    bool IsDirty = false;
    bool HadCount = false;
    bool HasFlyTarget = false;
    float FlyTargetX = 0.0f;
    float FlyTargetY = 0.0f;

    static inline quarn::Ref<MeshData> RingMesh;

    // With a controller the count starts at the tally's.
    KindButton(quarn::Ref<HudPanel> panel, quarn::Ref<quarn::Object> controller, std::int32_t kind,
               quarn::Ref<FocusGroup> group);

    // ---- Virtual operations added after HudButton's, in slot order ----
    // The appearance after a theme change (the subclasses' colours).
    virtual void RefreshColours() {}

    void Reset() override;
    void Update(quarn::Ref<TimeStep> step) override;
    void OnSuspendedChanged(bool suspended) override;
    void SetTheme(quarn::Ref<MapTheme> theme) override;
    void UpdateRadius() override;
    bool HitTest(OmbraEngine::Vector2 point) override;

    std::int32_t get_Kind() { return Kind; }
    std::int32_t get_SymbolKind() { return SymbolKind; }
    std::int32_t get_Count() { return Count; }
    void SetCount(std::int32_t count);
    std::int32_t get_DisplayedCount() { return DisplayedCount; }
    bool get_IsDimmed() { return IsDimmed; }
    void SetDimmed(bool dimmed);
    // Both mark the button dirty on a change.
    void SetPressed(bool pressed);
    void SetHighlighted(bool highlighted);
    bool get_IsDirty() { return IsDirty; }
    void SetFlyTarget(float x, float y);
    quarn::Ref<SceneContainer> get_Symbol() { return Symbol; }
    quarn::Ref<MeshObjectNode> get_Ring() { return Ring; }
    quarn::Ref<quarn::String> ToText();

    // Kinds 1, 7 and 9: never interactable, drawn muted.
    static bool IsSpecialKind(std::int32_t kind) { return kind == 1 || kind == 7 || kind == 9; }
    // The kind's shape on the world's map (kind 7 as shape 9 under item
    // style 0).
    static std::int32_t ShapeOfKind(quarn::Ref<WorldController> world, std::int32_t kind);
    // Raises ArgumentOutOfRangeException outside 1-9.
    static void CheckKind(std::int32_t kind, const char* owner);
    static quarn::Ref<MeshData> GetRingMesh();
    // A kind symbol's first outline in `first`, its others in `others`
    // (nothing for a kind without a symbol).
    static void ColourOutlines(quarn::Ref<SceneContainer> symbol, OmbraEngine::Color32 first,
                               OmbraEngine::Color32 others);

    // After `seconds`: a fly target at the world's line point when there is
    // one, then the final count by the count rule.
    static quarn::Ref<quarn::Enumerator> FlashFinalCount(float seconds, quarn::Ref<KindButton> button,
                                                         std::int32_t finalCount, quarn::Ref<HudPanel> panel,
                                                         std::int32_t generation);
    // After `seconds`: the button's cell starts scaling to `scale`.
    static quarn::Ref<quarn::Enumerator> FlashRestoreCell(float seconds, quarn::Ref<KindButton> button, float scale,
                                                          std::int32_t generation);

    QUARN_CLASS("Game", KindButton, HudButton);
};

}  // namespace Game
