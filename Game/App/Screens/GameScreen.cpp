/*
 * Puts one game on screen and keeps it running. The constructors funnel into SetUp, which moves
 * the controller's world root into the main draw stack, registers the touch targets and themes the
 * camera and overlay. After that each frame goes through Update, to the controller or to the
 * replay log, while the other overrides pass application events on. Pause and Resume work together
 * through the controller's resumeAfterMenu flag. Close clears the controller, so apart from
 * Resize, which checks for null, the methods that use it must run before Close.
 */
#include "Game/App/Screens/GameScreen.h"

#include <algorithm>

#include "Game/App/AppMain.h"
#include "Game/App/Control/GameTrace.h"
#include "Game/App/Data/ColorPair.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Network/World/MapView.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Services/NoticeFeed.h"
#include "Game/Services/Platform.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Services/ScreenRecorder.h"
#include "ScriptingApi/Player/Input.h"
#include "ScriptingApi/Player/Time.h"

namespace Game
{

using quarn::Ref;

GameScreen::GameScreen(std::int32_t mode, Ref<quarn::Object> script, Ref<MapDefinition> map)
    : GameScreen(mode, script, quarn::New<WorldController>(map, nullptr, 0, false))
{
}

GameScreen::GameScreen(std::int32_t mode, Ref<quarn::Object> runner, Ref<WorldController> world)
    : GameScreen(quarn::New<GameController>(mode, runner, world, nullptr, false, nullptr))
{
}

GameScreen::GameScreen(Ref<GameController> gameController)
{
    SetUp(gameController);
}

void GameScreen::SetUp(Ref<GameController> gameController)
{
    // The menu shows a pending notice only after a game was seen.
    NoticeFeed::GetInstance()->MarkGameSeen();
    replayStepsPerFrame = 1;
    // replayLog stays null for a game that is not a replay, and Update picks its branch by that
    // alone.
    if (gameController->IsReplaying())
        replayLog = gameController->GetReplayLog();
    if (Ref<Platform> platform = Platform::GetCurrent())
        platform->set_KeepAwake(true);
    controller = gameController;
    // The HUD takes touches from the start; a free game (no script) marks
    // every item panel active.
    if (Ref<HudScreen> hud = controller->GetHud())
    {
        hud->Front->set_InputLocked(false);
        if (ProfileStore::GetInstance()->GetSoundSwitch() && !controller->script && hud->get_Panels())
            hud->get_Panels()->SetItemState(true);
    }
    Ref<WorldController> world = controller->GetWorld();
    Ref<MapView> view = world->GetView();
    // The map's backdrop shapes (drawn behind the menu's preview of the
    // game) leave the game's view.
    world->SetShowDetail(false);

    Ref<SceneContainer> root = controller->GetWorldRoot();
    root->RemoveFromContainer();
    root->SetPosition(0.0f, 0.0f);
    // Invalidate is a full redraw, so a root that already stands upright skips it.
    if (root->get_Rotation() != 0.0f)
    {
        root->set_Rotation(0.0f);
        root->Invalidate(true);
    }
    root->set_Scale(1.0f);
    view->GetLayer(MapView::kRegionLayer)->set_IsVisible(true);
    AppMain::GetInstance()->GetStageLayers()->GetMainStack()->AddChild(root);
    view->SetStageTransform(true);

    Ref<TouchManager> touches = SceneFramework::Touches;
    // Every finger reaches the controller (a second one starts a pinch),
    // and it sees the whole set of touches every frame.
    touches->AddSlotTouchTarget(controller);
    // Close removes the same two registrations under the same switch; a change here has to be made
    // there too.
    if constexpr (AppMain::BuildSwitchE())
        touches->AddMultiTouchTarget(controller);

    Ref<MapTheme> theme = world->GetTheme();
    (*SceneFramework::instance->cameras)[0]->set_backgroundColor(ColorPair::ResolveCurrent(theme->GetColour()));
    AppMain::GetInstance()->GetScreenOverlay()->ApplyTheme(theme, true);
    SoundDirector::GetInstance()->SetTimeScale(TimeScale::get_Normal());
    if (Ref<Platform> platform = Platform::GetCurrent())
        platform->SetPresence(world->GetMap()->GetDisplayName().text);
    ScreenRecorder::Discard();
}

void GameScreen::Close()
{
    Ref<TouchManager> touches = SceneFramework::Touches;
    // Both removals pass the controller, so they have to come before the reference is cleared.
    touches->RemoveSlotTouchTarget(controller);
    if constexpr (AppMain::BuildSwitchE())
        touches->RemoveMultiTouchTarget(controller);
    controller = nullptr;
}

void GameScreen::Update(float dt)
{
    // The count is the engine's, not this screen's: a game opened at engine frame 500 runs at
    // once.
    if (OmbraEngine::Time::get_frameCount() < kFirstGameFrame)
        return;
    if (replayLog)
        StepReplay();
    else
        controller->Update(false, dt);
}

void GameScreen::StepReplay()
{
    // The count is taken before Right and Left are read, so a change counts from the next frame:
    // at 1, pressing Right still plays one frame now and two on the next.
    std::int32_t steps = replayStepsPerFrame;
    if (steps == 0)
        steps = OmbraEngine::Input::GetKeyDown(kKeyStep) ? 1 : 0;
    // The end of the log cuts the batch short: with 5 steps asked for and 2 frames left, 2 are
    // played.
    for (std::int32_t i = 0; i < steps && !replayLog->IsFinished(); ++i)
        replayLog->PlayFrame(controller);
    // When both keys go down in the same frame, Right wins and Left is ignored.
    if (OmbraEngine::Input::GetKeyDown(kKeyMoreSteps))
        ++replayStepsPerFrame;
    else if (OmbraEngine::Input::GetKeyDown(kKeyFewerSteps))
        replayStepsPerFrame = std::max(replayStepsPerFrame - 1, 0);
}

void GameScreen::FrameworkUpdate(float dt)
{
    // Runs for replays as well, and without the start-up wait that Update has.
    controller->LateUpdate();
}

void GameScreen::ApplyAppearance()
{
    controller->ApplyTheme();
    AppMain::GetInstance()->GetScreenOverlay()->ApplyTheme(controller->GetWorld()->GetTheme(), true);
}

void GameScreen::OnProfileChanged()
{
    controller->OnProfileChanged();
}

void GameScreen::Resize(std::int32_t width, std::int32_t height)
{
    // The controller is null after Close, and a resize arriving then has nothing to lay out.
    if (!controller)
        return;
    if (Ref<HudScreen> hud = controller->GetHud())
        hud->Resize();
}

void GameScreen::Resume()
{
    if (controller->resumeAfterMenu)
        controller->SetPaused(false);
}

void GameScreen::Pause()
{
    SaveGame();
    // The flag has to be read before SetPaused(true); read afterwards it would record the pause
    // made here, and Resume would leave the game paused.
    controller->resumeAfterMenu = !controller->IsPaused();
    controller->SetPaused(true);
}

void GameScreen::SaveGame()
{
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    if (!controller->CanSave())
    {
        if (store->GetSavedGame())
            store->DeleteSavedGame();
        return;
    }
    try
    {
        // A null record writes nothing, and the record already in the store stays.
        if (Ref<SavedGame> record = controller->CreateSavedGame())
        {
            store->SetSavedGameAndSave(record);
            // Reached only when the store call has returned, so a save that throws leaves no entry
            // in the trace.
            if (controller->trace)
                controller->trace->Saved(controller->GetWorld()->GetClock()->GetTime());
        }
    }
    catch (const quarn::ManagedException& failure)
    {
        // The file on disk keeps the last whole save.
        OmbraEngine::Debug::LogWarning(quarn::Str(std::string("The game could not be saved: ") + failure.what()));
    }
}

}  // namespace Game

QUARN_DEFINE(Game::GameScreen);
