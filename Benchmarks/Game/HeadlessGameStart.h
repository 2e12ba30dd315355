#pragma once
// The part of the game's start-up that a benchmark of the model needs, done
// once per program whichever benchmark asks first: the runtime with the two
// internal calls the scene nodes and the game's HUD read (the frame count;
// no key is ever down), the draw layers, an AppMain in tablet layout and a
// 1024 x 768 screen.

#include <cstdint>

#include "Game/App/AppMain.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/InternalCallFrame.h"

namespace GameBenchmarks
{

inline std::int32_t HeadlessFrameCount()
{
    return 0;
}

inline ScriptingBool HeadlessKeyDown(std::int32_t)
{
    return false;
}

inline void StartHeadlessGame()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    quarn::ScriptingRuntimeInit("QUARN Root Domain");
    quarn::ScriptingAddInternalCall("OmbraEngine.Time::get_frameCount", &HeadlessFrameCount);
    quarn::ScriptingAddInternalCall("OmbraEngine.Input::GetKeyDownInt", &HeadlessKeyDown);
    Game::g_DrawLayerIndexQuery = [](std::int32_t name) { return 100 + name; };
    auto app = quarn::New<Game::AppMain>();
    app->layoutMode = Game::AppMain::kTabletLayout;
    app->uiScale = 1.0f;
    app->aspectRatio = 1024.0f / 768.0f;
    Game::AppMain::instance = app;
    auto screen = quarn::New<Game::SceneScreenManager>();
    screen->width = 1024.0f;
    screen->height = 768.0f;
    screen->halfWidth = 512.0f;
    screen->halfHeight = 384.0f;
    screen->originX = 0.5f;
    screen->originY = 0.5f;
    Game::SceneFramework::ScreenManager = screen;
}

}  // namespace GameBenchmarks
