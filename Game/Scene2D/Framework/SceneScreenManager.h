#pragma once
// SceneScreenManager: the device screen as the scene graph sees it. The
// framework keeps one in SceneFramework::ScreenManager.
//
// Made from the start-up record and a pixel size (-1: the engine's screen
// width or height), it
// - tells the engine which orientations automatic rotation may choose and
//   picks the orientation to start in (5, automatic, while auto-rotation is
//   on; else the fixed one; else the current one when allowed, or the first
//   allowed of the ones its list names);
// - picks the resolution level once: the first whose maximum length holds
//   the effective length L (the width, or the height × 4/3 rounded halves to
//   even when the screen is wider than 4:3), the last when none does; and
//   sets the framework's scale values from it: pixelsPerPoint = display
//   scale, stretched by width / maxLength when the record scales to the
//   screen length; assetPixelsPerPoint = resource scale; the asset suffix;
//   the half-pixel offset (0.5 / pixelsPerPoint unless the device needs none);
// - keeps the scene's size in points (width, height and their halves) and
//   the screen's in pixels in the current orientation.
// An empty level list raises ArgumentOutOfRangeException.
//
// Update, once per frame from the framework's update before the touches:
// a device turned to another allowed orientation (checked in the order
// landscape left, landscape right, portrait, portrait upside down) is
// switched to, which raises orientationChanged, then resized(true); the
// frame after a switch only records the screen size; otherwise a changed
// engine screen size updates the sizes and raises resized(false). Every size
// update re-places the framework's cameras; the display scale stays.
//
// Events are multicast (compare-and-swap add and remove); handlers run in
// the order they were added. Reinitialise (the framework's screen-size
// change) repeats the construction in place, so every subscriber stays.
// Main thread only.

#include <cstdint>
#include <string>

#include "Game/Scene2D/Framework/SceneParams.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class SceneScreenManager final : public quarn::Object
{
public:
    using OrientationChangedHandler = quarn::Delegate<void()>;
    using ResizedHandler = quarn::Delegate<void(bool)>;

    // Engine screen orientations.
    static constexpr std::int32_t kPortrait = 1;
    static constexpr std::int32_t kPortraitUpsideDown = 2;
    static constexpr std::int32_t kLandscapeLeft = 3;
    static constexpr std::int32_t kLandscapeRight = 4;
    static constexpr std::int32_t kAutoRotation = 5;
    // The ratio above which the effective length comes from the height.
    static constexpr float kReferenceAspect = 1.3333334f;

    float width = 0.0f;  // scene size in points
    float height = 0.0f;
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    float pixelWidth = 0.0f;  // screen size in pixels in the current orientation
    float pixelHeight = 0.0f;
    quarn::Ref<OrientationChangedHandler> orientationChanged;
    quarn::Ref<ResizedHandler> resized;
    float originX = 0.0f;  // where global (0, 0) sits, as fractions of the screen
    float originY = 0.0f;
    std::int32_t orientation = 0;
    float longSide = 0.0f;  // engine screen dimensions at the last size update
    float shortSide = 0.0f;
    bool justSwitched = false;
    std::int32_t lastScreenWidth = 0;  // what the last per-frame check saw
    std::int32_t lastScreenHeight = 0;
    quarn::Ref<ResolutionLevel> level;
    quarn::Ref<SceneParams> parameters;

    // An empty manager: no level, every size 0. The framework never makes
    // one; tests set the fields they need.
    SceneScreenManager() = default;
    SceneScreenManager(quarn::Ref<SceneParams> sceneParams, std::int32_t screenWidth, std::int32_t screenHeight);

    // The construction, on this manager.
    void Initialise(quarn::Ref<SceneParams> sceneParams, std::int32_t screenWidth, std::int32_t screenHeight);
    // The construction again for a new pixel size with the same record:
    // level and scale values chosen anew, subscribers kept; a manager that
    // already follows an orientation keeps it, so no second switch follows.
    void Reinitialise(std::int32_t screenWidth, std::int32_t screenHeight);

    void Update();
    void SwitchOrientation(std::int32_t newOrientation);
    // Sizes from the engine's screen in the current orientation; the
    // cameras follow.
    void UpdateDimensions();
    bool IsOrientationAllowed(std::int32_t candidate);

    std::int32_t get_Orientation() { return orientation; }
    // Switches unless the orientation is already current.
    void set_Orientation(std::int32_t value);
    bool IsLandscape() { return orientation == kLandscapeLeft || orientation == kLandscapeRight; }
    quarn::Ref<ResolutionLevel> get_Level() { return level; }
    float get_Width() { return width; }
    float get_Height() { return height; }
    float get_HalfWidth() { return halfWidth; }
    float get_HalfHeight() { return halfHeight; }
    float get_PixelWidth() { return pixelWidth; }
    float get_PixelHeight() { return pixelHeight; }
    float get_OriginX() { return originX; }
    // A changed origin re-places the cameras.
    void set_OriginX(float value);
    float get_OriginY() { return originY; }
    void set_OriginY(float value);

    void add_orientationChanged(quarn::Ref<OrientationChangedHandler> handler)
    {
        quarn::InterlockedCombine(orientationChanged, handler);
    }
    void remove_orientationChanged(quarn::Ref<OrientationChangedHandler> handler)
    {
        quarn::InterlockedRemove(orientationChanged, handler);
    }
    void add_resized(quarn::Ref<ResizedHandler> handler) { quarn::InterlockedCombine(resized, handler); }
    void remove_resized(quarn::Ref<ResizedHandler> handler) { quarn::InterlockedRemove(resized, handler); }

    QUARN_CLASS("Game", SceneScreenManager, quarn::Object)
    {
        QUARN_FIELD(width);
        QUARN_FIELD(height);
        QUARN_FIELD(halfWidth);
        QUARN_FIELD(halfHeight);
        QUARN_FIELD(pixelWidth);
        QUARN_FIELD(pixelHeight);
        QUARN_FIELD(orientationChanged, quarn::FieldFlags::Private);
        QUARN_FIELD(resized, quarn::FieldFlags::Private);
        QUARN_FIELD(originX);
        QUARN_FIELD(originY);
        QUARN_FIELD(orientation, quarn::FieldFlags::Private);
        QUARN_FIELD(longSide, quarn::FieldFlags::Private);
        QUARN_FIELD(shortSide, quarn::FieldFlags::Private);
        QUARN_FIELD(justSwitched, quarn::FieldFlags::Private);
        QUARN_FIELD(lastScreenWidth, quarn::FieldFlags::Private);
        QUARN_FIELD(lastScreenHeight, quarn::FieldFlags::Private);
        QUARN_FIELD(level, quarn::FieldFlags::Private);
        QUARN_FIELD(parameters, quarn::FieldFlags::Private);
        QUARN_METHOD(Initialise);
        QUARN_METHOD(Reinitialise);
        QUARN_METHOD(Update);
        QUARN_METHOD(SwitchOrientation);
        QUARN_METHOD(UpdateDimensions);
        QUARN_METHOD(IsOrientationAllowed);
        QUARN_METHOD(get_Orientation);
        QUARN_METHOD(set_Orientation);
        QUARN_METHOD(IsLandscape);
        QUARN_METHOD(get_Level);
        QUARN_METHOD(get_Width);
        QUARN_METHOD(get_Height);
        QUARN_METHOD(get_HalfWidth);
        QUARN_METHOD(get_HalfHeight);
        QUARN_METHOD(get_PixelWidth);
        QUARN_METHOD(get_PixelHeight);
        QUARN_METHOD(get_OriginX);
        QUARN_METHOD(set_OriginX);
        QUARN_METHOD(get_OriginY);
        QUARN_METHOD(set_OriginY);
        QUARN_METHOD(add_orientationChanged);
        QUARN_METHOD(remove_orientationChanged);
        QUARN_METHOD(add_resized);
        QUARN_METHOD(remove_resized);
    }

private:
    void ApplyAutorotation();
    void ChooseOrientation();
    // Pixel size of the engine's screen as construction takes it.
    void TakeStartPixelSize();
    void ChooseLevel(float screenWidth, float screenHeight);
    void UpdatePointSizes();
    void PlaceCameras();
    static void Log(const std::string& line);
};

}  // namespace Game
