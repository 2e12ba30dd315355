#pragma once
// What the input manager reads of the platform layer's touches and screen.
//
// The platform layer (the application shell) owns the frame's touch list and
// the screen; it implements TouchInputPlatform and installs it with
// SetTouchInputPlatform at start-up (null at shutdown). Without one there are
// no touches and the screen height is 0.
//
// Touch is the record the platform fills, 68 bytes, laid out as the managed
// touch value type so the input API can copy it whole. Main thread only.

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Math/Vector2.h"

namespace TouchPhase
{
enum : int32_t
{
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Canceled = 4,
};
}  // namespace TouchPhase

namespace TouchType
{
enum : int32_t
{
    Direct = 0,
    Indirect = 1,  // a remote's or trackpad's touch: never drives the mouse
    Stylus = 2,
};
}  // namespace TouchType

struct Touch
{
    int32_t fingerId = 0;
    Vector2f position;       // pixels, origin at the bottom left
    Vector2f rawPosition;    // the location in the view as the system reports it
    Vector2f deltaPosition;  // movement since the last frame
    float deltaTime = 0.0f;  // time since the last frame
    int32_t tapCount = 0;
    int32_t phase = TouchPhase::Began;
    int32_t type = TouchType::Direct;
    float pressure = 1.0f;
    float maximumPossiblePressure = 1.0f;
    float radius = 0.0f;
    float radiusVariance = 0.0f;
    float altitudeAngle = 0.0f;
    float azimuthAngle = 0.0f;
};
static_assert(sizeof(Touch) == 68 && offsetof(Touch, tapCount) == 32 && offsetof(Touch, type) == 40,
              "Touch must keep the managed touch layout");

class TouchInputPlatform
{
public:
    virtual ~TouchInputPlatform() = default;
    // The touches of this frame.
    virtual int GetTouchCount() const = 0;
    // Those neither ended nor cancelled and not indirect.
    virtual int GetActiveTouchCount() const = 0;
    // Copies touch `index`; false for an index that has no touch.
    virtual bool GetTouch(int index, Touch& touch) const = 0;
    // The screen's height in pixels.
    virtual float GetScreenHeight() const = 0;
};

// Installs the platform's touches (null removes them); returns the previous.
TouchInputPlatform* SetTouchInputPlatform(TouchInputPlatform* platform);
TouchInputPlatform* GetTouchInputPlatform();
