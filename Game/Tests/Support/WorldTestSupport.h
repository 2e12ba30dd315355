#pragma once
// What a world reads around it, for the unit tests that build one: an
// application controller (AppMain::instance, reached through the
// application hooks) answering the layout mode, UI scale and aspect it is
// given, and the scene framework's screen manager with a stage of the given
// size in points, its origin in the middle. Both are cleared when the scope
// ends.

#include <cstdint>

#include "Game/App/AppMain.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests
{

class WorldScope
{
public:
    explicit WorldScope(float width = 1024.0f, float height = 768.0f, float uiScale = 1.0f,
                        std::int32_t layoutMode = Game::AppMain::kTabletLayout)
    {
        Set(width, height, uiScale, layoutMode);
    }
    ~WorldScope()
    {
        Game::AppMain::instance = nullptr;
        Game::SceneFramework::ScreenManager = nullptr;
    }
    WorldScope(const WorldScope&) = delete;
    WorldScope& operator=(const WorldScope&) = delete;

    // A stage of width x height points; the aspect is taken as the
    // controller takes it, width / height.
    static void Set(float width, float height, float uiScale, std::int32_t layoutMode)
    {
        quarn::Ref<Game::AppMain> app = quarn::New<Game::AppMain>();
        app->layoutMode = layoutMode;
        app->uiScale = uiScale;
        app->aspectRatio = width / height;
        Game::AppMain::instance = app;
        quarn::Ref<Game::SceneScreenManager> screen = quarn::New<Game::SceneScreenManager>();
        screen->width = width;
        screen->height = height;
        screen->halfWidth = width * 0.5f;
        screen->halfHeight = height * 0.5f;
        screen->originX = 0.5f;
        screen->originY = 0.5f;
        Game::SceneFramework::ScreenManager = screen;
    }
};

}  // namespace GameTests
