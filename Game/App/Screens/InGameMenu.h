#pragma once
// InGameMenu: the menu a running game opens over itself (slot 0 of the
// controller's panels: the HUD's corner button, or Escape, opens it). It
// pauses the game, turns the map view by 45 degrees while the camera glides
// along a curved path to the menu beside the map, dims the screen and tells
// the sound director; closing reverses all of it. Three rows (continue,
// play again, leave to the main menu) and two icon switches (the alternate
// palette and the sound) that take effect at once; the profile is written
// when an option (or the played mark) changed while the menu was open.
//
// Life cycle: built hidden (its rows and switches made by the first open)
// with the controller's panels, on the panel layer
// of the game's map view (it follows the map; its scale is 1 / the game's
// zoom, so it reads at its own size at the zoom the game had). Enter(previous)
// opens it (Open(reopen = previous panel given)); Leave(next) closes it
// (Close(keep paused = a next panel given)). Update runs per frame while the
// game is on screen and steps the camera glide.
//
// Contract:
// - Open: shown and activated (input locked until the glide ends); row 2 is
//   enabled only in a game without a script; the palette, sound and played
//   values are noted; the menu stands at the visible map's top-left corner
//   plus (0, (w + h) / 2) turned by 45 degrees, rotated -45, scaled 1 /
//   zoom; a first open pauses the game for the menu (PauseForMenu: a game
//   the player had paused stays paused after the menu), the HUD's front
//   takes no input (Escape is the menu's) and the game's menu mark is set; the glide (kPathRatio) runs from the camera path's first
//   point to the menu, zoom z -> z, rotation 0 -> 45; the overlay fades to
//   its dim (mode 1, 1, 1) over kOverlayInSeconds; a UI event 512 with the
//   glide's duration (unless transitions are skipped), then 1024.
// - Close: input locked, the toggle groups cleared, the profile written if
//   changed; unless keep paused the game's zoom goes back to its default;
//   the glide back replaces any glide still running (a menu closed while
//   opening ends cleanly: one glide writes the view); the overlay fades
//   back (mode 2, 0, 1) over kOverlayOutSeconds; UI event 512 (unless
//   skipped), then 2048 with the keep-paused flag. When the glide back
//   ends, the menu hides and, unless keep paused, the menu mark is cleared,
//   the HUD takes input again and the game resumes if the menu paused it
//   (ResumeAfterMenu).
// - SkipTransitions: the overlay fades take no time, the glides' transition
//   factors are 0 (no delay, no duration: the next Update lands) and no UI
//   event 512 is posted.
// - The camera path: s = the visible map's centre (while closed) or the view
//   centre (while open), e = the menu's position, v = s - e; points s,
//   s - 0.3 v turned -45, e + 0.3 v turned 45, e.
// - Rows: 1 Continue (Escape, ExitMode: the profile written, the menu
//   closed), 2 Play again (RestartGame: the game's result recorded, the
//   game restarted on its map, the menu closed), 3 Main menu (LeaveToMenu:
//   played mark set before the profile is compared, so a first game always
//   writes it; the game's result recorded; the main menu shown flying out
//   of this game; a screen recording stopped without its preview).
// - Switches: icon kinds 12 (off) / 13 (on) for the palette, 11 / 10 for the
//   sound, at scale 2; each press flips its option and shows it, and the
//   switch posts its UI event 32 (now on) or 64 (now off) as its source.
// Needs AppMain's instance (stage layers, UI scale, overlay), the profile
// store and the sound director. Main thread only.

#include <cstdint>

#include "Game/App/Control/GameController.h"
#include "Game/App/Control/InteractionPanel.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Game/Simulation/Map/CameraFlight.h"
#include "Game/UI/Widgets/Buttons/TextButton.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Game/UI/Widgets/Panels/TwinLayerPanel.h"
#include "Game/UI/Widgets/Switches/IconSwitch.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class InGameMenu final : public TwinLayerPanel, public InteractionPanel
{
public:
    using Vector2 = OmbraEngine::Vector2;

    // ---- Layout and timing ----
    static constexpr float kPanelRotation = -45.0f;
    static constexpr float kViewRotation = 45.0f;
    static constexpr float kPathRatio = 0.66f;
    static constexpr float kPathBend = 0.3f;
    static constexpr float kOverlayInSeconds = 0.2f;
    static constexpr float kOverlayOutSeconds = 1.0f;
    static constexpr std::int32_t kRowFlags = 128;
    static constexpr std::int32_t kEscapeKey = 27;
    static constexpr std::int32_t kContinueIcon = 2;
    static constexpr std::int32_t kRestartIcon = 3;
    static constexpr std::int32_t kLeaveIcon = 6;
    static constexpr std::int32_t kCloseIcon = 6;
    static constexpr std::int32_t kPaletteOffIcon = 12;
    static constexpr std::int32_t kPaletteOnIcon = 13;
    static constexpr std::int32_t kSoundOffIcon = 11;
    static constexpr std::int32_t kSoundOnIcon = 10;
    static constexpr float kToggleScale = 2.0f;
    static constexpr float kSoundToggleX = -100.0f;
    static constexpr float kToggleInsetX = 43.0f;
    static constexpr float kToggleInsetY = 40.0f;
    // Interface events (sub-types of the director's UI events).
    static constexpr std::int32_t kGlideEvent = 512;
    static constexpr std::int32_t kOpenedEvent = 1024;
    static constexpr std::int32_t kClosedEvent = 2048;

    quarn::Ref<GameController> controller;
    float menuScale = 1.0f;
    quarn::Ref<ScrollPanel> rows;
    quarn::Ref<TextButton> row2;
    quarn::Ref<ScrollPanel> toggles;
    quarn::Ref<IconSwitch> paletteToggle;
    quarn::Ref<IconSwitch> soundToggle;
    quarn::Ref<CameraFlight> flight;
    quarn::Ref<PointPath> cameraPath;
    bool closing = false;
    bool open = false;
    // Whether the glide under way ends a close that resumes the game.
    bool resumeOnLanding = false;
    bool paletteAtOpen = false;
    bool soundAtOpen = false;
    bool playedAtOpen = false;

    explicit InGameMenu(quarn::Ref<GameController> game);

    // ---- The controller's panel calls ----
    void Enter(quarn::Ref<quarn::Object> previous) override;
    void Leave(quarn::Ref<quarn::Object> next) override;
    void OnProfileChanged() override { RefreshToggles(); }

    void Open(bool reopen);
    void Close(bool keepPaused);
    void Update(quarn::Ref<TimeStep> step) override;
    void OnCornerPressed() override;
    void BuildCameraPath();

    // ---- Switches ----
    void RefreshToggles();
    void RefreshPaletteToggle();
    void RefreshSoundToggle();
    void OnPaletteToggle(quarn::Ref<SwitchButton> sender);
    void OnSoundToggle(quarn::Ref<SwitchButton> sender);
    static void SetSoundFromToggle(quarn::Ref<SwitchButton> toggle);
    static void SetPaletteFromToggle(quarn::Ref<SwitchButton> toggle);
    // The profile written when the palette, the sound or the played mark
    // differs from what it was when the menu opened.
    void SaveProfileIfChanged();

    // ---- Row actions ----
    void ExitMode(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    void RestartGame(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    void LeaveToMenu(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);

    bool IsOpen() { return open; }
    bool IsClosing() { return closing; }
    quarn::Ref<CameraFlight> GetFlight() { return flight; }
    quarn::Ref<PointPath> GetCameraPath() { return cameraPath; }
    quarn::Ref<ScrollPanel> GetRows() { return rows; }
    quarn::Ref<TextButton> GetRow2() { return row2; }
    quarn::Ref<IconSwitch> GetPaletteToggle() { return paletteToggle; }
    quarn::Ref<IconSwitch> GetSoundToggle() { return soundToggle; }
    float GetMenuScale() { return menuScale; }

    // Described in InGameMenu.cpp.
    QUARN_CLASS("Game", InGameMenu, TwinLayerPanel);

private:
    void BuildContent();
    void BuildRows();
    void BuildToggles();
    void PlaceOnMap();
    // A glide along the camera path (backwards when `back`) between the
    // path's first point and the menu, its transition factors 0 when
    // transitions are skipped.
    void StartGlide(bool back, float zoomFrom, float zoomTo, float rotationFrom, float rotationTo);
    void ApplyGlide();
    void Land();
    // The glide's audio: UI event 512 with its duration unless skipped, then
    // `kind` with the flag.
    void PostGlideEvents(std::int32_t kind, bool flag);
    static void PostUiEvent(std::int32_t kind, quarn::Ref<quarn::Object> source, bool flag, float amount);
    void SetInputLocked(bool locked);
    void SetHudInputLocked(bool locked);
    static bool SkipTransitions();
    float UiScale();
};

}  // namespace Game
