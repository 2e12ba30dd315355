/*
 * Turns the engine's screen size and the start-up record into an orientation, a level, scales and
 * a scene size in points. Construction and Reinitialise both run Initialise, whose steps build on
 * each other: the orientation decides how the pixel sides are read, the level gives the scale, and
 * the scale converts pixels to points. Afterwards Update polls the device and the screen, and goes
 * through SwitchOrientation or UpdateDimensions without choosing a level again. The scales are
 * static fields of SceneFramework, so they are shared beyond this manager.
 */
#include "Game/Scene2D/Framework/SceneScreenManager.h"

#include <algorithm>
#include <string>

#include "Game/Scene2D/Framework/SceneFramework.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Math/Mathf.h"
#include "ScriptingApi/Player/Input.h"
#include "ScriptingApi/Player/Screen.h"

namespace Game
{

using OmbraEngine::Screen;
using OmbraEngine::ScreenOrientation;
using quarn::Ref;

namespace
{
// The orientations a device turn is checked against, in order.
constexpr std::int32_t kDeviceCheckOrder[] = {SceneScreenManager::kLandscapeLeft, SceneScreenManager::kLandscapeRight,
                                              SceneScreenManager::kPortrait, SceneScreenManager::kPortraitUpsideDown};

// The orientations to fall back on, in order, when the current one is not
// allowed: the other one of the same kind first.
struct Fallback
{
    std::int32_t from;
    std::int32_t order[3];
};
// Automatic rotation (5) and unknown values have no row here, so ChooseOrientation finds no
// fallback for them.
constexpr Fallback kFallbacks[] = {
    {SceneScreenManager::kPortrait,
     {SceneScreenManager::kPortraitUpsideDown, SceneScreenManager::kLandscapeLeft,
      SceneScreenManager::kLandscapeRight}},
    {SceneScreenManager::kPortraitUpsideDown,
     {SceneScreenManager::kPortrait, SceneScreenManager::kLandscapeLeft, SceneScreenManager::kLandscapeRight}},
    {SceneScreenManager::kLandscapeLeft,
     {SceneScreenManager::kLandscapeRight, SceneScreenManager::kPortrait, SceneScreenManager::kPortraitUpsideDown}},
    {SceneScreenManager::kLandscapeRight,
     {SceneScreenManager::kLandscapeLeft, SceneScreenManager::kPortrait, SceneScreenManager::kPortraitUpsideDown}},
};

bool IsPortraitKind(std::int32_t orientation)
{
    return orientation == SceneScreenManager::kPortrait || orientation == SceneScreenManager::kPortraitUpsideDown;
}
}  // namespace

SceneScreenManager::SceneScreenManager(Ref<SceneParams> sceneParams, std::int32_t screenWidth,
                                       std::int32_t screenHeight)
{
    Initialise(sceneParams, screenWidth, screenHeight);
}

void SceneScreenManager::Initialise(Ref<SceneParams> sceneParams, std::int32_t screenWidth, std::int32_t screenHeight)
{
    // Stored first because the steps below read the record through this field.
    parameters = sceneParams;
    // The size passed in drives only the level choice; pixelWidth and pixelHeight come from the
    // engine's own screen in TakeStartPixelSize.
    if (screenWidth == -1)
        screenWidth = Screen::get_width();
    if (screenHeight == -1)
        screenHeight = Screen::get_height();
    ApplyAutorotation();
    ChooseOrientation();
    // Needs the orientation chosen just before, because portrait puts the shorter side first.
    TakeStartPixelSize();
    ChooseLevel(static_cast<float>(screenWidth), static_cast<float>(screenHeight));
    UpdatePointSizes();
    // Has to follow ChooseLevel, which sets pointsPerPixel: at 2 pixels per point the offset is
    // 0.25 points.
    SceneFramework::halfPixelOffset = SceneFramework::noHalfPixelOffset ? 0.0f : 0.5f * SceneFramework::pointsPerPixel;
    originX = parameters->origin.x;
    originY = parameters->origin.y;
    justSwitched = true;
}

void SceneScreenManager::Reinitialise(std::int32_t screenWidth, std::int32_t screenHeight)
{
    // Saved because Initialise overwrites the orientation, with 5 when auto-rotation is on.
    const std::int32_t followed = orientation;
    Initialise(parameters, screenWidth, screenHeight);
    // Only a concrete orientation (1 to 4) is restored; with 0 or 5 the choice made by Initialise
    // stands.
    if (followed < kPortrait || followed > kLandscapeRight)
        return;
    orientation = followed;
    // The sizes were taken for the orientation Initialise chose. If portrait is restored on an 800
    // x 600 engine screen, they become 600 x 800 here.
    TakeStartPixelSize();
    UpdatePointSizes();
}

void SceneScreenManager::ApplyAutorotation()
{
    const bool rotate = parameters->allowAutoRotate;
    Screen::set_autorotateToLandscapeLeft(rotate && parameters->allowLandscapeLeft);
    Screen::set_autorotateToLandscapeRight(rotate && parameters->allowLandscapeRight);
    Screen::set_autorotateToPortrait(rotate && parameters->allowPortrait);
    Screen::set_autorotateToPortraitUpsideDown(rotate && parameters->allowPortraitUpsideDown);
}

void SceneScreenManager::ChooseOrientation()
{
    orientation = static_cast<std::int32_t>(Screen::get_orientation());
    if (parameters->allowAutoRotate)
    {
        orientation = kAutoRotation;
        return;
    }
    if (parameters->fixedOrientation != 0)
    {
        orientation = parameters->fixedOrientation;
        return;
    }
    if (IsOrientationAllowed(orientation))
        return;
    // When no candidate is allowed, or no row matches, the orientation stays as the engine
    // reported it.
    for (const Fallback& fallback : kFallbacks)
    {
        if (fallback.from != orientation)
            continue;
        for (std::int32_t candidate : fallback.order)
        {
            if (IsOrientationAllowed(candidate))
            {
                orientation = candidate;
                return;
            }
        }
    }
}

// Only the portrait kinds reorder the sides. Landscape and automatic take the engine's width and
// height as they are, whereas UpdateDimensions puts the long side first for both.
void SceneScreenManager::TakeStartPixelSize()
{
    const float engineWidth = static_cast<float>(Screen::get_width());
    const float engineHeight = static_cast<float>(Screen::get_height());
    if (IsPortraitKind(orientation))
    {
        pixelWidth = std::min(engineWidth, engineHeight);
        pixelHeight = std::max(engineWidth, engineHeight);
        return;
    }
    pixelWidth = engineWidth;
    pixelHeight = engineHeight;
}

// Example: 1920 x 1080 is wider than 4:3, so the effective length is 1080 × 4/3 = 1440, and of
// levels 1024 and 2048 the second is taken. The stretch uses the full width, not the effective
// length: 1920 / 2048 = 0.9375, which with a display scale of 2 gives 1.875 pixels per point.
void SceneScreenManager::ChooseLevel(float screenWidth, float screenHeight)
{
    Ref<SceneParams::Levels> levels = parameters->resolutionLevels;
    if (levels->Count() == 0)
        quarn::Throw<quarn::ArgumentOutOfRangeException>("The scene framework needs at least one resolution level.");
    float length = screenWidth;
    if (screenWidth / screenHeight > kReferenceAspect)
        length = OmbraEngine::Mathf::Round(screenHeight * kReferenceAspect);
    // The largest level is the preset for lengths beyond all maxima. The loop relies on ascending
    // order, so its first match is the tightest fit.
    level = (*levels)[levels->Count() - 1];
    for (const Ref<ResolutionLevel>& candidate : *levels)
    {
        if (length <= candidate->maxLength)
        {
            level = candidate;
            break;
        }
    }
    SceneFramework::assetSuffix = level->resourceSuffix;
    const float stretch = parameters->scaleToScreenLength ? screenWidth / level->maxLength : 1.0f;
    SceneFramework::pixelsPerPoint = stretch * level->displayScale;
    // Reciprocals are taken here and below, so a level needs non-zero display and resource scales.
    SceneFramework::pointsPerPixel = 1.0f / SceneFramework::pixelsPerPoint;
    SceneFramework::assetPixelsPerPoint = level->resourceScale;
    SceneFramework::pointsPerAssetPixel = 1.0f / SceneFramework::assetPixelsPerPoint;
}

// Expects the pixel sizes and pointsPerPixel to be current: 1920 pixels at 1.875 per point give a
// width of 1024 and a half width of 512.
void SceneScreenManager::UpdatePointSizes()
{
    width = pixelWidth * SceneFramework::pointsPerPixel;
    height = pixelHeight * SceneFramework::pointsPerPixel;
    halfWidth = width / 2.0f;
    halfHeight = height / 2.0f;
}

bool SceneScreenManager::IsOrientationAllowed(std::int32_t candidate)
{
    switch (candidate)
    {
    case kPortrait: return parameters->allowPortrait;
    case kPortraitUpsideDown: return parameters->allowPortraitUpsideDown;
    case kLandscapeLeft: return parameters->allowLandscapeLeft;
    case kLandscapeRight: return parameters->allowLandscapeRight;
    default: return false;
    }
}

void SceneScreenManager::Update()
{
    const std::int32_t device = OmbraEngine::Input::get_deviceOrientation();
    for (std::int32_t candidate : kDeviceCheckOrder)
    {
        // Device readings outside 1 to 4 match no candidate and change nothing. While the
        // orientation is still 5, the first reading of an allowed one causes a switch.
        if (device == candidate && candidate != orientation && IsOrientationAllowed(candidate))
        {
            SwitchOrientation(candidate);
            break;
        }
    }
    const std::int32_t screenWidth = Screen::get_width();
    const std::int32_t screenHeight = Screen::get_height();
    // A switch completed earlier in this call sets the flag too, so the size is recorded without a
    // resized(false) on top of the resized(true) already raised.
    if (justSwitched)
    {
        justSwitched = false;
        lastScreenWidth = screenWidth;
        lastScreenHeight = screenHeight;
        return;
    }
    if (screenWidth == lastScreenWidth && screenHeight == lastScreenHeight)
        return;
    // Recorded before the handlers run, so the same size is not reported again on the next frame.
    lastScreenWidth = screenWidth;
    lastScreenHeight = screenHeight;
    UpdateDimensions();
    // The local reference keeps the handler list alive while it runs, even if a handler
    // unsubscribes and the field is replaced.
    if (Ref<ResizedHandler> handlers = resized)
        handlers->Invoke(false);
}

// Does not check whether the orientation is allowed. Update checks before calling; set_Orientation
// passes on any value that differs from the current one.
void SceneScreenManager::SwitchOrientation(std::int32_t newOrientation)
{
    Log("Scene screen: switching to orientation " + std::to_string(newOrientation));
    // With a fixed orientation in the record, only the value changes and orientationChanged is
    // raised; sizes, cameras and the justSwitched flag stay untouched.
    if (parameters->fixedOrientation != 0)
    {
        orientation = newOrientation;
        if (Ref<OrientationChangedHandler> handlers = orientationChanged)
            handlers->Invoke();
        return;
    }
    // Under auto-rotation the engine turns the screen by the flags from ApplyAutorotation, so a
    // specific orientation is requested only when it is off.
    if (!parameters->allowAutoRotate)
        Screen::set_orientation(static_cast<ScreenOrientation>(newOrientation));
    // Must precede UpdateDimensions, which reads it to decide which side is the width.
    orientation = newOrientation;
    UpdateDimensions();
    Log("Scene screen: orientation " + std::to_string(orientation) + ", " +
        std::to_string(static_cast<std::int32_t>(pixelWidth)) + " x " +
        std::to_string(static_cast<std::int32_t>(pixelHeight)) + " pixels");
    if (Ref<OrientationChangedHandler> handlers = orientationChanged)
        handlers->Invoke();
    if (Ref<ResizedHandler> handlers = resized)
        handlers->Invoke(true);
    // Makes the next size check in Update take the current screen size as its new baseline.
    justSwitched = true;
}

// Sorting the sides makes the result independent of whether the engine has already turned the
// screen: a reported 1080 x 1920 still gives 1920 x 1080 for landscape. Automatic (5) counts as
// landscape here.
void SceneScreenManager::UpdateDimensions()
{
    const float engineWidth = static_cast<float>(Screen::get_width());
    const float engineHeight = static_cast<float>(Screen::get_height());
    longSide = std::max(engineWidth, engineHeight);
    shortSide = std::min(engineWidth, engineHeight);
    pixelWidth = IsPortraitKind(orientation) ? shortSide : longSide;
    pixelHeight = IsPortraitKind(orientation) ? longSide : shortSide;
    UpdatePointSizes();
    // Comes after the point sizes so that the cameras are positioned with the new ones in place.
    PlaceCameras();
}

void SceneScreenManager::set_Orientation(std::int32_t value)
{
    if (value != orientation)
        SwitchOrientation(value);
}

void SceneScreenManager::set_OriginX(float value)
{
    if (value == originX)
        return;
    originX = value;
    PlaceCameras();
}

void SceneScreenManager::set_OriginY(float value)
{
    if (value == originY)
        return;
    originY = value;
    PlaceCameras();
}

// Does nothing while no framework instance is set.
void SceneScreenManager::PlaceCameras()
{
    if (Ref<SceneFramework> framework = SceneFramework::instance)
        framework->PositionCameras();
}

void SceneScreenManager::Log(const std::string& line)
{
    OmbraEngine::Debug::Log(quarn::Str(line));
}

}  // namespace Game

QUARN_DEFINE(Game::SceneScreenManager);
