#pragma once
// DragHandleButton: the handle of the single bottom HUD panel (its line
// selector): a round face on a dashed horizontal guide line that runs across
// the panel, with a small two-state toggle (a SoundToggle: the stored shapes
// 0 and 1) 34 to its right. The player taps the handle or drags it sideways;
// the panel listens to its four events.
//
// Contract:
// - Touches: a touch down remembers its x; a move of more than 5 from there
//   starts a drag (DragStarted once) and every move while dragging raises
//   Dragged with the horizontal distance from the touch start, the move
//   that crossed the threshold included; the release raises DragEnded after
//   a drag, Tapped otherwise, then shows the enabled look again. Moves and
//   the release reach the handle through its Dragged, Activated and
//   ReleasedOutside events, so a release outside the touch area ends a drag
//   all the same.
// - Touch area: (-a, -r - 20, a + b, 2r + 20) for the line lengths a (left)
//   and b (right) and the radius r; the handle stands at x = a.
// - Look: disabled, not dragging and the toggle not held down: radius 5,
//   face alpha to 128, line alpha to 0, toggle disabled; otherwise radius
//   10, face 255, line 24, the toggle enabled when ToggleAllowed. Alpha
//   tweens last 0.2 s with ease 3 and start only for a new target, stopping
//   the running one of that value.
// - SetLine rebuilds the guide line (two dashed strokes, 1 wide, dashes of
//   14 and gaps of 6, from the handle to -a and to b) on draw layer 20 in
//   the line colour, keeping the current line alpha.
// - ToggleAllowed false switches the toggle off, even while the handle is
//   disabled; while the handle is enabled the toggle's enabled state follows
//   it.
// - As the panel's line selector: IsOpen is the toggle's state; SetOpen
//   sets it (and, while the handle is enabled, lets the toggle follow
//   ToggleAllowed); Cancel ends a drag without raising anything; Layout
//   (centre offset, length) is SetLine (centre offset, length).
// Main thread only; needs a running application controller (its stage
// layers) and the shape library.

#include <cstdint>

#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Widgets/Core/HitAreaButton.h"
#include "Game/UI/Widgets/Switches/SoundToggle.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"

namespace Game
{

class MapTheme;

using HandleAction = quarn::Delegate<void()>;
using HandleDragAction = quarn::Delegate<void(float)>;

class DragHandleButton : public HitAreaButton
{
public:
    static constexpr float kDragThreshold = 5.0f;
    static inline float s_TouchMarginBelow = 20.0f;
    // Widths 1 and 1, dashes of 14 with gaps of 6, no fade.
    static constexpr float kLineStyle[6] = {1.0f, 1.0f, 14.0f, 6.0f, -1.0f, -1.0f};
    static constexpr float kToggleX = 34.0f;
    static constexpr float kAlphaSeconds = 0.2f;
    static constexpr float kEnabledRadius = 10.0f;
    static constexpr float kDisabledRadius = 5.0f;
    static constexpr std::int32_t kEnabledFace = 255;
    static constexpr std::int32_t kDisabledFace = 128;
    static constexpr std::int32_t kEnabledLine = 24;
    static constexpr std::int32_t kDisabledLine = 0;
    static constexpr std::int32_t kLineEntry = 2;
    static constexpr std::int32_t kKey = 273;  // up arrow
    static constexpr std::int32_t kAudioTag = 512;
    static constexpr const char* kLineAlphaProperty = "LineAlpha";

    bool dragging = false;
    float touchStartX = 0.0f;
    float leftLength = 0.0f;
    float rightLength = 0.0f;
    std::int32_t faceAlpha = 255;
    quarn::Ref<Tween> faceTween;
    OmbraEngine::Color32 lineColour;
    quarn::Ref<MeshNode> line;
    std::int32_t lineAlpha = 0;
    quarn::Ref<Tween> lineTween;
    quarn::Ref<SoundToggle> toggle;
    bool toggleAllowed = false;
    quarn::Ref<quarn::Object> lastTarget;
    quarn::Ref<HandleAction> Tapped;
    quarn::Ref<HandleDragAction> Dragged;
    quarn::Ref<HandleAction> DragStarted;
    quarn::Ref<HandleAction> DragEnded;
    // What the widget kit's Button keeps elsewhere: the face's radius, the
    // face itself and the line alpha a running tween goes to.
    float radius = kEnabledRadius;
    quarn::Ref<MeshObjectNode> face;
    std::int32_t lineAlphaTarget = 0;

    // On the theme's colours, in the focus group, with a guide line of
    // `width` centred on the handle.
    DragHandleButton(quarn::Ref<MapTheme> theme, quarn::Ref<FocusGroup> group, float width);

    bool get_ToggleAllowed() { return toggleAllowed; }
    void set_ToggleAllowed(bool allowed);
    bool get_ToggleState() { return toggle->get_IsOn(); }
    void set_ToggleState(bool on) { toggle->SetState(on); }
    quarn::Ref<SoundToggle> GetToggle() { return toggle; }
    void SetLine(float left, float right);
    void SetLineColour(quarn::Ref<MapTheme> theme);
    std::int32_t get_LineAlpha();
    void set_LineAlpha(std::int32_t value);
    std::int32_t get_FaceAlpha() { return faceAlpha; }
    std::int32_t get_LineAlphaTarget() { return lineAlphaTarget; }
    float get_Radius() { return radius; }
    bool get_IsDragging() { return dragging; }
    float get_LeftLength() { return leftLength; }
    float get_RightLength() { return rightLength; }
    quarn::Ref<MeshNode> get_Line() { return line; }
    quarn::Ref<MeshObjectNode> get_Face() { return face; }
    void ApplyEnabledLook();
    void UpdateTouchRect();

    // The panel's line selector.
    bool IsOpen() { return get_ToggleState(); }
    void SetOpen(bool open);
    void Cancel();
    void Layout(float centre, float length) { SetLine(centre, length); }

    void OnEnabledChanged(bool enabled) override;
    void OnFocusMoved(quarn::Ref<Button> focus) override;
    void SetTheme(quarn::Ref<MapTheme> theme) override;

    void add_Tapped(quarn::Ref<quarn::DelegateBase> handler);
    void remove_Tapped(quarn::Ref<quarn::DelegateBase> handler);
    void add_Dragged(quarn::Ref<quarn::DelegateBase> handler);
    void remove_Dragged(quarn::Ref<quarn::DelegateBase> handler);
    void add_DragStarted(quarn::Ref<quarn::DelegateBase> handler);
    void remove_DragStarted(quarn::Ref<quarn::DelegateBase> handler);
    void add_DragEnded(quarn::Ref<quarn::DelegateBase> handler);
    void remove_DragEnded(quarn::Ref<quarn::DelegateBase> handler);

    QUARN_CLASS("Game", DragHandleButton, HitAreaButton);

private:
    void OnTouchDown(quarn::Ref<SceneTouch> touch);
    void OnTouchMove(quarn::Ref<SceneTouch> touch);
    void OnRelease();
    void SetRadius(float value);
    void TweenFace(std::int32_t target);
    void TweenLine(std::int32_t target);
};

}  // namespace Game
