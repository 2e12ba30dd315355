/*
 * Carries one screen mode request across frames, driven by repeated calls of Update, and forwards
 * the idle timer switch to the native plug-in. Two frame numbers hold the state, with -1 for a
 * step that is done. Update looks at verifyFrame first, so that number alone decides whether a
 * request is still open.
 */
#include "Game/Services/Presentation/DisplaySettings.h"

#include <algorithm>

#include "Game/NativePlugins/DeviceServices.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "ScriptingApi/Player/Screen.h"
#include "ScriptingApi/Player/Time.h"

namespace Game
{

using OmbraEngine::Screen;

DisplaySettings::DisplaySettings(std::int32_t requestedWidth, std::int32_t requestedHeight, bool requestedFullScreen,
                                 std::int32_t /*displayIndex*/)
    : width(requestedWidth), height(requestedHeight), fullScreen(requestedFullScreen)
{
    const std::int32_t frame = OmbraEngine::Time::get_frameCount();
    applyFrame = frame + 1;
    verifyFrame = frame + 2;
    // applyFrame stays set here, but Update returns before it looks at it.
    if (fullScreen == Screen::get_fullScreen() && width == Screen::get_width() && height == Screen::get_height())
        verifyFrame = -1;
    if (SceneFramework::instance)
    {
        previousWidth = Screen::get_width();
        previousHeight = Screen::get_height();
        previousFullScreen = Screen::get_fullScreen();
    }
}

// 100 becomes 320 and 20000 becomes 16384.
std::int32_t DisplaySettings::BoundSide(std::int32_t side)
{
    return std::clamp(side, kMinimumSide, kMaximumSide);
}

void DisplaySettings::Update()
{
    if (verifyFrame < 0)
        return;
    const std::int32_t frame = OmbraEngine::Time::get_frameCount();
    if (applyFrame != -1 && frame >= applyFrame)
    {
        Screen::SetResolution(BoundSide(width), BoundSide(height), fullScreen);
        applyFrame = -1;
    }
    if (verifyFrame != -1 && frame >= verifyFrame)
    {
        width = Screen::get_width();
        height = Screen::get_height();
        fullScreen = Screen::get_fullScreen();
        verifyFrame = -1;
    }
}

// Until the read-back this compares the request, so the answer can turn from true to false when
// the screen keeps its old mode.
bool DisplaySettings::HasChanged()
{
    return previousWidth != width || previousHeight != height || previousFullScreen != fullScreen;
}

void IdleTimer::SetDisabled(bool disabled)
{
    ::SetIdleTimerDisabled(disabled);
}

}  // namespace Game

QUARN_DEFINE(Game::DisplaySettings);
QUARN_DEFINE(Game::IdleTimer);
