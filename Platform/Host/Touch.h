#pragma once
// Touches as the host delivers them to views: one Touch object follows one
// finger (or the mouse while a button is down) from began to ended, keeping
// its identity; a view receives the touches that changed together with the
// event that holds every touch currently on the screen.
//
// Locations are asked in the coordinates of a view (its bounds, origin top
// left, in points). Touch objects are shared: whoever keeps one (the
// engine's touch store does, from began until it has handed the end over)
// keeps it alive, and identity comparisons stay valid after the host is done
// with it. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Host/Geometry.h"

namespace host
{

class View;
class Window;

enum class TouchPhase : int32_t
{
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Cancelled = 4,
};

enum class TouchType : int32_t
{
    Direct = 0,
    Indirect = 1,
    Stylus = 2,
};

class Touch
{
public:
    TouchPhase GetPhase() const { return m_Phase; }
    TouchType GetType() const { return m_Type; }
    // Seconds on the run loop's clock.
    double GetTimestamp() const { return m_Timestamp; }
    int GetTapCount() const { return m_TapCount; }
    float GetForce() const { return m_Force; }
    float GetMaximumPossibleForce() const { return m_MaximumPossibleForce; }
    float GetMajorRadius() const { return m_MajorRadius; }
    float GetMajorRadiusTolerance() const { return m_MajorRadiusTolerance; }
    float GetAltitudeAngle() const { return m_AltitudeAngle; }
    // The view the touch began on (null once that view is gone).
    View* GetView() const;
    Window* GetWindow() const;

    // In `view`'s coordinates; null: the window's.
    Point LocationInView(const View* view) const;
    Point PreviousLocationInView(const View* view) const;
    // The host measures every touch exactly: the precise locations are the
    // plain ones.
    Point PreciseLocationInView(const View* view) const { return LocationInView(view); }
    Point PrecisePreviousLocationInView(const View* view) const { return PreviousLocationInView(view); }
    float AzimuthAngleInView(const View* view) const { return m_AzimuthAngle; }

    // --- set by the host as events arrive -----------------------------------
    struct State
    {
        TouchPhase phase = TouchPhase::Began;
        TouchType type = TouchType::Direct;
        double timestamp = 0.0;
        int tapCount = 1;
        float force = 1.0f;
        float maximumPossibleForce = 1.0f;
        float majorRadius = 1.0f;
        float majorRadiusTolerance = 0.0f;
        float altitudeAngle = 0.0f;
        float azimuthAngle = 0.0f;
        Point windowLocation;
    };
    void Update(const State& state);
    void SetPhase(TouchPhase phase) { m_Phase = phase; }
    void SetView(const std::shared_ptr<View>& view, Window* window);

private:
    TouchPhase m_Phase = TouchPhase::Began;
    TouchType m_Type = TouchType::Direct;
    double m_Timestamp = 0.0;
    int m_TapCount = 1;
    float m_Force = 1.0f;
    float m_MaximumPossibleForce = 1.0f;
    float m_MajorRadius = 1.0f;
    float m_MajorRadiusTolerance = 0.0f;
    float m_AltitudeAngle = 0.0f;
    float m_AzimuthAngle = 0.0f;
    Point m_WindowLocation;
    Point m_PreviousWindowLocation;
    bool m_HasLocation = false;
    std::weak_ptr<View> m_View;
    Window* m_Window = nullptr;
};

using TouchRef = std::shared_ptr<Touch>;
// An ordered set: each touch at most once.
using TouchSet = std::vector<TouchRef>;

class Event
{
public:
    explicit Event(TouchSet allTouches, double timestamp) : m_AllTouches(std::move(allTouches)), m_Timestamp(timestamp)
    {
    }
    // Every touch on the screen at this moment, changed or not.
    const TouchSet& AllTouches() const { return m_AllTouches; }
    double GetTimestamp() const { return m_Timestamp; }

private:
    TouchSet m_AllTouches;
    double m_Timestamp;
};

}  // namespace host
