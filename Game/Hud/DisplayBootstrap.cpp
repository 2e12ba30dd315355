/*
 * Runs start-up as a sequence spread over frames: Start chooses how long to wait, then Update
 * counts the frames down, steps the display request until it completes, stores the result and
 * loads the next scene.
 */
#include "Game/Hud/DisplayBootstrap.h"

#include "Game/Hud/PreferenceHooks.h"
#include "ScriptingApi/Loading/SceneManagement.h"
#include "ScriptingApi/Player/Screen.h"

namespace Game
{

using OmbraEngine::Screen;

void DisplayBootstrap::Start()
{
    g_PreferenceHooks.LoadPreferences();
    if (Screen::get_fullScreen() == g_PreferenceHooks.IsWindowed())
        FramesToWait = kSettleFrames;
}

quarn::Ref<DisplaySettings> DisplayBootstrap::CreateSettings()
{
    const OmbraEngine::Resolution current = Screen::get_currentResolution();
    return quarn::New<DisplaySettings>(current.get_width(), current.get_height(), true, 0);
}

void DisplayBootstrap::Update()
{
    if (FramesToWait >= 1)
    {
        // With the default of 1, the first Update only counts down and the second creates the
        // request.
        --FramesToWait;
        return;
    }
    if (sceneRequested)
        return;
    if (!Settings)
        Settings = CreateSettings();
    Settings->Update();
    if (!Settings->IsComplete())
        return;
    g_PreferenceHooks.StoreWindow(Settings->GetWidth(), Settings->GetHeight(), !Settings->GetFullScreen());
    // Later Updates return early on this flag, so nothing is stored or loaded twice.
    sceneRequested = true;
    OmbraEngine::SceneManagement::SceneManager::LoadScene(quarn::Str(kNextScene),
                                                          OmbraEngine::SceneManagement::LoadSceneMode::Single);
}

}  // namespace Game

QUARN_DEFINE(Game::DisplayBootstrap);
