#pragma once
// CameraFlight: the camera's glide along a smoothed path, from a start
// point to an end point, turning and zooming on the way, with a fade value
// for the backdrop. The curve is built once by the constructor; Update then
// advances the flight by the real frame time (flights run at real speed,
// paused or not) and the getters give the camera's point, rotation, zoom and
// fade for the frame.
//
// Construction:
// - The path's points, in reverse order when `reverse`, become the control
//   points of a Bézier curve. The first control point is moved onto the
//   start point and the second by the same offset; the last onto the end
//   point and the last but one by the same offset, so the curve meets both
//   points and keeps its end tangents. A path of 3 or fewer points is a
//   failed debug assertion and the flight is still built; with fewer than
//   3 the curve is the straight line from the start to the end point.
// - The curve is sampled at SampleCount parameters i / 127 into 127 pieces
//   (a piece between two equal samples has length 0 and holds no distance).
// - A duration of 0 or less becomes min(MaxAutoDuration, length / 900). The
//   ratio time is duration × ratio (kept for the users; Update ignores it),
//   the zoom ramp duration × 0.66, the start delay 0.25 s.
// - A fade length above 0 enables the fade: it starts at 0 (1 when reverse).
//   Otherwise the fade is 1 throughout.
// Update(step), with dt = step's real delta:
// - While the delay lasts nothing moves (rotation and zoom hold their start
//   values); the frame that ends it starts the flight with the overshoot as
//   elapsed time. Once elapsed reaches the duration the flight is finished:
//   the end point, the end rotation and zoom; the fade keeps its last value.
// - Otherwise u = sin(elapsed / duration × π/2)^1.2 and s = SineInOut(u): the
//   point lies s × length along the pieces; the rotation eases by s; the
//   zoom follows u when zoomFollowsPath, else its own ramp, which starts a
//   quarter of the spare time (duration - ramp) late and eases by SineInOut;
//   the fade is SineIn of w = clamp01((elapsed / duration - fadeStart) /
//   fadeLength), mirrored (1 - value) when reverse.
// Main thread only.

#include <cstdint>

#include "Game/Foundation/Segment2D.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class TimeStep;

class CameraFlight final : public quarn::Object
{
public:
    using Vector2 = OmbraEngine::Vector2;

    static inline float MaxAutoDuration = 2.6f;
    static inline std::int32_t SampleCount = 128;
    // Map units per second of a flight whose duration is derived.
    static constexpr float kAutoSpeed = 900.0f;
    static constexpr float kStartDelay = 0.25f;
    static constexpr float kZoomRampShare = 0.66f;

    // SampleCount - 1 pieces, in curve order.
    quarn::Ref<quarn::Array<Segment2D>> segments;
    float totalLength = 0.0f;
    float rotationFrom = 0.0f;
    float rotationTo = 0.0f;
    float zoomFrom = 1.0f;
    float zoomTo = 1.0f;
    bool zoomFollowsPath = false;
    Vector2 point;
    float rotation = 0.0f;
    float zoom = 1.0f;
    float fade = 1.0f;
    float delay = kStartDelay;
    float duration = 0.0f;
    float ratioTime = 0.0f;
    float zoomRampTime = 0.0f;
    float fadeLength = 0.0f;
    float fadeStart = 0.0f;
    float elapsed = 0.0f;
    bool reverse = false;

    CameraFlight(quarn::Ref<PointPath> path, bool reversed, float startX, float startY, float endX, float endY,
                 float fadeFrom, float fadeOver, float seconds, float ratio);

    void SetRotationFrom(float degrees) { rotationFrom = degrees; }
    void SetRotationTo(float degrees) { rotationTo = degrees; }
    void SetZoomFrom(float value) { zoomFrom = value; }
    void SetZoomTo(float value) { zoomTo = value; }
    void SetZoomFollowsPath(bool value) { zoomFollowsPath = value; }
    void SetDelay(float seconds) { delay = seconds; }
    void SetDuration(float seconds) { duration = seconds; }
    void SetZoomRampTime(float seconds) { zoomRampTime = seconds; }
    void SetRatioTime(float seconds) { ratioTime = seconds; }
    float GetRotationFrom() { return rotationFrom; }
    float GetRotationTo() { return rotationTo; }
    float GetZoomFrom() { return zoomFrom; }
    float GetZoomTo() { return zoomTo; }
    bool GetZoomFollowsPath() { return zoomFollowsPath; }
    float GetDelay() { return delay; }
    float GetDuration() { return duration; }
    float GetZoomRampTime() { return zoomRampTime; }
    float GetRatioTime() { return ratioTime; }
    float GetElapsed() { return elapsed; }
    float GetTotalLength() { return totalLength; }

    void Update(quarn::Ref<TimeStep> timeStep);

    Vector2 GetPoint() { return point; }
    float GetRotation() { return rotation; }
    float GetZoom() { return zoom; }
    float GetFade() { return fade; }
    bool IsFinished() { return elapsed >= duration; }

    // Described in CameraFlight.cpp.
    QUARN_CLASS("Game", CameraFlight, quarn::Object);

private:
    void BuildCurve(const quarn::Ref<PointPath>& path, Vector2 start, Vector2 end);
    // The point s × totalLength along the pieces.
    Vector2 PointAlong(float s);
    float ZoomRampProgress() const;
};

}  // namespace Game
