#pragma once
// GameScreen: the top-level screen while a game is on screen (an AppScreen,
// AppScreen.h). It wraps one GameController: it puts the game's world view
// into the main draw stack, registers the controller for touches, themes
// the camera and the screen overlay for the map, forwards the application's
// events to the controller and keeps the game paused while the application
// is in the background.
//
// Constructors, each reaching the next:
// - (mode, script, map): AppMain::ShowNewGame's new game: a new world on
//   the map (no random source: its own fresh one, plain drawing, no
//   preset), then
// - (mode, runner, world): a new GameController in the mode on the world,
//   drawing from the world's source, then
// - (controller): AppMain::ShowGame's prepared game; the set-up below.
// Scripts and their runners come with the script catalogue: until then a
// script passed in plays as no script.
//
// Set-up, in order: the notice feed hears that a game was seen
// (NoticeFeed::MarkGameSeen); replayStepsPerFrame 1; the platform keeps the display
// awake (a game is being played); the controller is stored; its HUD's front
// layer takes touches; the world root
// (roots[0] of the world's view) leaves the parent it has, at (0, 0) with
// scale 1 and rotation 0 (a rotated root is then redrawn in full); the
// view's layer 1 (the map's areas) is shown; the root goes into the main
// stack of the stage layers and the view's transform onto the stage; the
// controller becomes a single- and a multi-touch target (build switch E);
// the scene camera's background takes the map theme's main colour (current
// palette), the screen overlay the map's theme (animated); the sound
// director plays at normal speed; the platform's status text is the map's
// display name; a screen recording under way is discarded. A game that runs
// no script sets the state flag of its HUD's item panels
// (PanelGroup::SetItemState); the map's backdrop shapes (the world's detail
// meshes, which the menu's preview shows) are taken off the game's view.
//
// Forwarding: the framework step is the controller's LateUpdate, the
// appearance its ApplyTheme before the overlay takes the map's theme, a
// profile change its OnProfileChanged.
//
// Frame step (Update): nothing while the engine's frame count is below 3 (a
// game resumed at start-up does not jump ahead over the frames the engine
// needs to settle); from frame 3 on the controller's frame with the frame
// time. A game that replays a log runs no clock of its own: from frame 3
// each frame plays replayStepsPerFrame recorded frames (ReplayLog::
// PlayFrame, which passes over the idle frames before one), so the replay
// keeps step with the engine frames the recording was made on; with 0 a
// Down key press plays one; Right adds a step per frame, Left takes one
// away (not below 0).
//
// Resize (the window resized or another display mode): the HUD is laid
// out for the new screen (HudScreen::Resize); the map's framing follows the
// screen manager on the next frame by itself.
//
// Pause: the game is saved (SaveGame), the controller's resumeAfterMenu
// flag = it was running, then it pauses. Resume: unpaused only when the flag is set: a game the player had
// paused stays paused. Close: the controller leaves the touch manager's
// lists and the screen forgets it.
// Main thread only.

#include <cstdint>

#include "Game/App/Control/GameController.h"
#include "Game/App/Control/ReplayLog.h"
#include "Game/App/Screens/AppScreen.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/WorldController.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class GameScreen final : public quarn::Object, public AppScreen
{
public:
    // The engine frame from which the game's frame runs.
    static constexpr std::int32_t kFirstGameFrame = 3;

    // Replay keys: Down plays one recorded frame while the steps per frame
    // are 0; Right and Left raise and lower the steps per frame.
    static constexpr std::int32_t kKeyStep = 274;
    static constexpr std::int32_t kKeyMoreSteps = 275;
    static constexpr std::int32_t kKeyFewerSteps = 276;

    quarn::Ref<GameController> controller;
    // The controller's log when it plays a recorded game back (set at
    // construction; null for a game played or recorded).
    quarn::Ref<ReplayLog> replayLog;
    std::int32_t replayStepsPerFrame = 1;

    GameScreen(std::int32_t mode, quarn::Ref<quarn::Object> script, quarn::Ref<MapDefinition> map);
    GameScreen(std::int32_t mode, quarn::Ref<quarn::Object> runner, quarn::Ref<WorldController> world);
    explicit GameScreen(quarn::Ref<GameController> gameController);

    quarn::Ref<GameController> GetController() { return controller; }

    void Close() override;
    void Update(float dt) override;
    void FrameworkUpdate(float dt) override;
    void FrameworkLateUpdate(float dt) override {}
    void ApplyAppearance() override;
    void OnProfileChanged() override;
    void OnOrientationChanged() override {}
    void Resize(std::int32_t width, std::int32_t height) override;
    void Resume() override;
    void Pause() override;
    // The game's record into the profile store when the game may be saved;
    // a game that may not (it ended, a script has steps left) leaves no
    // earlier record of itself behind. Nothing here throws.
    void SaveGame();

    QUARN_CLASS("Game", GameScreen, quarn::Object)
    {
        QUARN_IMPLEMENTS(AppScreen);
        QUARN_FIELD(controller);
        QUARN_FIELD(replayLog);
        QUARN_FIELD(replayStepsPerFrame);
        QUARN_METHOD(GetController);
        QUARN_METHOD(Close);
        QUARN_METHOD(Update);
        QUARN_METHOD(FrameworkUpdate);
        QUARN_METHOD(FrameworkLateUpdate);
        QUARN_METHOD(ApplyAppearance);
        QUARN_METHOD(OnProfileChanged);
        QUARN_METHOD(OnOrientationChanged);
        QUARN_METHOD(Resize);
        QUARN_METHOD(Resume);
        QUARN_METHOD(Pause);
    }

private:
    void SetUp(quarn::Ref<GameController> gameController);
    // The replay's frame: the recorded frames the keys ask for.
    void StepReplay();
};

}  // namespace Game
