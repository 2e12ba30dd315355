#pragma once
// ClockWidget: the circular clock at the top right of the game screen and
// the game's speed control. The face (a disc, a ring, twelve ticks and an
// hour hand, all built at unit size in the circle button's body) shows the
// world's game time with day-and-night colours; the weekday's name sits to
// the left of it. Tapping the clock folds out three glyph buttons below it
// (0 pause, 1 play, 2 fast); every choice is raised through SpeedSelected to
// the HUD screen that owns the clock.
//
// Time: a day is 20 game units. The hour h = fmod(t, 20) / 20 × 24; the
// weekday floor(t / 20) mod 7. The hand turns (h - 12 above 12, else h) / 12
// × 360 degrees. Daylight D is 0 up to hour 5, rises by 0.5 an hour to 1 at
// 7, stays 1 until 17 and falls back to 0 at 19 (FaceColours has the table's
// rule in one place).
//
// Contract:
// - The constructor needs the game's world (its theme and clock, through
//   GameControllerHooks), AppMain's stage layers and layout mode, the
//   scene framework's screen manager, and the font slots 13 and 14.
// - The widget starts invisible and comes in by itself (Update) once the
//   clock is past hour 12 of its first day, unless HiddenByScript is set;
//   past hour 11 it switches the clock's hourly sound events on.
// - SetExpanded(true) while a fold-in still moves a button below 0 does
//   nothing; an unchanged state does nothing.
// - A speed button removed from the widget (SyncSpeed, when its fold-in
//   has arrived) while it holds a touch gets the touch cancelled first, so
//   no capture is left on a button that is gone.
// - The selected speed button is disabled: it cannot be chosen again.
// - PauseTint is a public float property ("PauseTint"), tweened by name.
// Main thread only.

#include <array>
#include <cstdint>

#include "Game/Foundation/TimeStep.h"
#include "Game/Network/GameClock.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Scene2D/Text/LabelNode.h"
#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Widgets/Buttons/CircleButton.h"
#include "Game/UI/Widgets/Buttons/GlyphButton.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"

namespace Game
{

class FocusGroup;
class LocaleInfo;

// The face's four colours for an hour of the day and a pause tint.
struct ClockFace
{
    OmbraEngine::Color32 disc;
    OmbraEngine::Color32 ticks;  // ticks and hand
    OmbraEngine::Color32 ring;
};

using SpeedSelectedHandler = quarn::Delegate<void(std::int32_t)>;

class ClockWidget final : public CircleButton
{
public:
    // ---- Fixed figures ----
    static constexpr float kDayLength = 20.0f;
    static constexpr float kClockShowOffset = 250.0f;
    static constexpr float kAutoFoldDelay = 8.0f;
    static constexpr float kMargin = 37.0f;
    static constexpr float kShowSeconds = 0.65f;
    static constexpr float kHideSeconds = 0.45f;
    static constexpr float kTintSeconds = 0.2f;
    static constexpr float kFoldInDelayStep = 0.25f;
    static constexpr float kFoldInSeconds = 0.45f;
    static constexpr float kFoldOutDelayStep = 0.3f;
    static constexpr float kFoldOutBaseSeconds = 1.1f;
    static constexpr float kLabelOffset = 27.2f;
    static constexpr float kHitLeftExtra = 40.0f;
    static constexpr std::int32_t kAudioTag = 4;
    // The speed buttons' layout (the mobile entries of the platform pairs).
    static constexpr float kSpeedButtonScale = 1.3f;
    static constexpr float kSpeedButtonSpacing = 2.75f;
    static constexpr float kSpeedButtonGap = 5.0f;
    static constexpr float kSpeedButtonStep = 52.0f;
    static constexpr float kSpacingUnit = 19.2f;
    // The face's meshes, at unit radius.
    static constexpr float kRingWidth = 25.0f / 192.0f;
    static constexpr float kTickOuter = 0.765625f;
    static constexpr float kLongTickInner = 0.5052083f;
    static constexpr float kShortTickInner = 0.5572917f;
    static constexpr float kLongTickWidth = 0.0520833f;
    static constexpr float kShortTickWidth = 0.0364583f;
    static constexpr float kHandTail = -0.078125f;
    static constexpr float kHandTip = 0.4427083f;
    static constexpr float kHandWidth = 0.1041667f;
    // UiPalette entries of the face.
    static constexpr std::int32_t kNightEntry = 2;   // first: the night disc, the ring
    static constexpr std::int32_t kDayEntry = 0;     // first: the day disc
    static constexpr std::int32_t kPauseEntry = 11;  // the paused disc and ring
    static constexpr std::int32_t kTickEntry = 14;   // night ticks, day ticks
    static constexpr std::int32_t kPhoneFontSlot = 13;
    static constexpr std::int32_t kOtherFontSlot = 14;
    static constexpr const char* kPauseTintProperty = "PauseTint";
    // The speed indices.
    static constexpr std::int32_t kPause = 0;
    static constexpr std::int32_t kPlay = 1;
    static constexpr std::int32_t kFast = 2;
    static constexpr std::int32_t kSpeedCount = 3;
    // The buttons' keys: the digits 1-3 and the keypad's 1-3.
    static constexpr std::array<std::int32_t, kSpeedCount> kSpeedKeys = {49, 50, 51};
    static constexpr std::array<std::int32_t, kSpeedCount> kSpeedAltKeys = {257, 258, 259};

    // ---- Class-wide meshes, built by the first clock ----
    static inline quarn::Ref<MeshData> RingMesh;
    static inline quarn::Ref<MeshData> TicksMesh;
    static inline quarn::Ref<MeshData> HandMesh;

    // ---- Fields, in the order the runtime lays them out ----
    quarn::Ref<SpeedSelectedHandler> SpeedSelected;
    quarn::Ref<quarn::Object> Controller;
    bool IsDarkTheme = false;
    std::int32_t DayIndex = -1;
    quarn::Ref<LabelNode> DayLabel;
    quarn::Ref<MeshObjectNode> RingNode;
    quarn::Ref<MeshObjectNode> TicksNode;
    quarn::Ref<MeshObjectNode> HandNode;
    bool MobileLayout = false;
    bool IsExpanded = false;
    std::int32_t SelectedSpeed = kPlay;
    quarn::Ref<quarn::Array<quarn::Ref<GlyphButton>>> SpeedButtons;
    quarn::Ref<GlyphButton> CapturedButton;
    quarn::Ref<SceneTouch> CapturedTouch;
    float PauseTint = 0.0f;
    quarn::Ref<Tween> TintTween;
    float AutoFoldTimer = -1.0f;
    float MarginX = kMargin;
    float MarginY = kMargin;
    float OccupiedWidth = 0.0f;
    bool HiddenByScript = false;

    ClockWidget(quarn::Ref<quarn::Object> game, quarn::Ref<FocusGroup> group, bool mobileLayout, float scale);

    // ---- The face ----
    // Daylight of an hour of the day (0-24).
    static float Daylight(float hour);
    // The hand's rotation in degrees for an hour of the day.
    static float HandDegrees(float hour);
    // The face colours of an hour on a light or dark theme with a tint.
    static ClockFace FaceColours(float hour, bool darkTheme, float pauseTint);
    void UpdateFace(quarn::Ref<GameClock> clock);

    // ---- Per frame and life cycle ----
    void Update(quarn::Ref<TimeStep> step, quarn::Ref<GameClock> clock, bool paused, quarn::Ref<TimeScale> target);
    quarn::Ref<Tween> Show();
    void Hide();
    void Reset(quarn::Ref<GameClock> clock);

    // ---- Speed ----
    void SetExpanded(bool expand);
    void SelectSpeed(std::int32_t index);
    void SyncSpeed(bool paused, quarn::Ref<TimeScale> target);
    void OnSpeedButton(quarn::Ref<Button> sender, quarn::Ref<SceneTouch> touch);
    void OnPauseKey();
    void OnFasterKey();
    void OnSlowerKey();
    bool AnyButtonHovered();
    void RefreshLanguage(quarn::Ref<LocaleInfo> table);
    float GetLabelX() { return DayLabel->get_X(); }

    // ---- Overrides ----
    void OnActivated() override { SetExpanded(!IsExpanded); }
    void SetTheme(quarn::Ref<MapTheme> theme) override;
    void OnInputLockChanged() override;
    OmbraEngine::Rect ApplyTouchMargin(OmbraEngine::Rect rect) override;
    bool OnTouchBegan(quarn::Ref<SceneTouch> touch) override;
    void OnTouchMoved(quarn::Ref<SceneTouch> touch) override;
    void OnTouchEnded(quarn::Ref<SceneTouch> touch) override;
    void OnTouchCanceled(quarn::Ref<SceneTouch> touch) override;

    // ---- Accessors ----
    bool get_IsExpanded() { return IsExpanded; }
    std::int32_t get_SelectedSpeed() { return SelectedSpeed; }
    float get_OccupiedWidth() { return OccupiedWidth; }
    void set_OccupiedWidth(float width) { OccupiedWidth = width; }
    bool get_HiddenByScript() { return HiddenByScript; }
    void set_HiddenByScript(bool hidden) { HiddenByScript = hidden; }
    // The face's colour set (the next face update shows it): the map
    // theme's own, or dark while a menu is open over the game.
    bool get_IsDarkTheme() { return IsDarkTheme; }
    void set_IsDarkTheme(bool dark) { IsDarkTheme = dark; }
    float get_PauseTint() { return PauseTint; }
    void set_PauseTint(float tint) { PauseTint = tint; }
    quarn::Ref<GlyphButton> GetSpeedButton(std::int32_t index) { return SpeedButtons[index]; }
    quarn::Ref<LabelNode> get_DayLabel() { return DayLabel; }
    quarn::Ref<MeshObjectNode> get_RingNode() { return RingNode; }
    quarn::Ref<MeshObjectNode> get_TicksNode() { return TicksNode; }
    quarn::Ref<MeshObjectNode> get_HandNode() { return HandNode; }
    void add_SpeedSelected(quarn::Ref<SpeedSelectedHandler> handler);
    void remove_SpeedSelected(quarn::Ref<SpeedSelectedHandler> handler);

    // The three shared meshes, built on first use.
    static quarn::Ref<MeshData> GetRingMesh();
    static quarn::Ref<MeshData> GetTicksMesh();
    static quarn::Ref<MeshData> GetHandMesh();

    QUARN_CLASS("Game", ClockWidget, CircleButton);

private:
    // The weekday's text of the current language for the table's week start.
    void ShowDay(quarn::Ref<LocaleInfo> table);
    // A new tween of PauseTint to `tint`, replacing the running one.
    void TweenTint(float tint);
    // The captured touch cancelled on its button, and the capture dropped.
    void ReleaseCapture();
};

}  // namespace Game
