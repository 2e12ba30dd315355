/*
 * Turns a list of path points into a table of short straight pieces once, then plays the camera
 * along that table by elapsed time. The constructor builds the pieces and their summed length
 * first, because a derived duration depends on that length. Update spends the start delay, then
 * maps elapsed time to a distance for PointAlong and to separate progress values for zoom and
 * fade. The setters only store values, so rotation and zoom ends have to be set before the updates
 * that should use them.
 */
#include "Game/Simulation/Map/CameraFlight.h"

#include <algorithm>
#include <cmath>

#include "Game/Foundation/BezierCurve.h"
#include "Game/Foundation/DebugLog.h"
#include "Game/Foundation/EaseFunctions.h"
#include "Game/Foundation/TimeStep.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using quarn::Ref;

namespace
{

constexpr float kHalfPi = 1.5707964f;
constexpr float kEaseExponent = 1.2f;
// The zoom ramp starts this share of the spare time (duration - ramp) late.
constexpr float kZoomRampLag = 0.25f;

}  // namespace

void CameraFlight::QuarnDescribe(quarn::ClassBuilder<CameraFlight>& quarnBuilder)
{
    QUARN_STATIC_FIELD(MaxAutoDuration);
    QUARN_STATIC_FIELD(SampleCount);
    QUARN_FIELD(segments);
    QUARN_FIELD(totalLength);
    QUARN_FIELD(rotationFrom);
    QUARN_FIELD(rotationTo);
    QUARN_FIELD(zoomFrom);
    QUARN_FIELD(zoomTo);
    QUARN_FIELD(zoomFollowsPath);
    QUARN_FIELD(point);
    QUARN_FIELD(rotation);
    QUARN_FIELD(zoom);
    QUARN_FIELD(fade);
    QUARN_FIELD(delay);
    QUARN_FIELD(duration);
    QUARN_FIELD(ratioTime);
    QUARN_FIELD(zoomRampTime);
    QUARN_FIELD(fadeLength);
    QUARN_FIELD(fadeStart);
    QUARN_FIELD(elapsed);
    QUARN_FIELD(reverse);
    QUARN_METHOD(SetRotationFrom);
    QUARN_METHOD(SetRotationTo);
    QUARN_METHOD(SetZoomFrom);
    QUARN_METHOD(SetZoomTo);
    QUARN_METHOD(SetZoomFollowsPath);
    QUARN_METHOD(SetDelay);
    QUARN_METHOD(SetDuration);
    QUARN_METHOD(SetZoomRampTime);
    QUARN_METHOD(SetRatioTime);
    QUARN_METHOD(GetRotationFrom);
    QUARN_METHOD(GetRotationTo);
    QUARN_METHOD(GetZoomFrom);
    QUARN_METHOD(GetZoomTo);
    QUARN_METHOD(GetZoomFollowsPath);
    QUARN_METHOD(GetDelay);
    QUARN_METHOD(GetDuration);
    QUARN_METHOD(GetZoomRampTime);
    QUARN_METHOD(GetRatioTime);
    QUARN_METHOD(GetElapsed);
    QUARN_METHOD(GetTotalLength);
    QUARN_METHOD(Update);
    QUARN_METHOD(GetPoint);
    QUARN_METHOD(GetRotation);
    QUARN_METHOD(GetZoom);
    QUARN_METHOD(GetFade);
    QUARN_METHOD(IsFinished);
}

CameraFlight::CameraFlight(Ref<PointPath> path, bool reversed, float startX, float startY, float endX, float endY,
                           float fadeFrom, float fadeOver, float seconds, float ratio)
    : segments(quarn::Array<Segment2D>::New(SampleCount - 1)), point(startX, startY), reverse(reversed)
{
    // Needs reverse, which the initializer list has already set, and leaves totalLength ready for
    // the derived duration below.
    BuildCurve(path, Vector2(startX, startY), Vector2(endX, endY));
    fadeLength = fadeOver;
    if (fadeLength > 0.0f)
    {
        fadeStart = fadeFrom;
        fade = reverse ? 1.0f : 0.0f;
    }
    else
        fade = 1.0f;
    // The negated test also sends NaN to the derived duration. With the default cap a length of
    // 1800 gives 2 s, while 2700 would give 3 s and is held at 2.6 s.
    if (!(seconds > 0.0f))
        seconds = std::min(MaxAutoDuration, totalLength / kAutoSpeed);
    duration = seconds;
    // Both times are fixed from the duration here; a later SetDuration leaves them as they are.
    ratioTime = seconds * ratio;
    zoomRampTime = seconds * kZoomRampShare;
}

void CameraFlight::BuildCurve(const Ref<PointPath>& path, Vector2 start, Vector2 end)
{
    const std::int32_t count = path->get_Count();
    DebugLog::Assert(count > 3, "CameraFlight: a camera path needs more than 3 points");
    auto curve = quarn::New<BezierCurve>();
    // Two points leave nothing to keep the tangents with: moving both ends
    // would move the first one twice.
    if (count < 3)
    {
        curve->AddPoint(start.x, start.y);
        curve->AddPoint(end.x, end.y);
    }
    else
    {
        // Through the points list, so a closed path is taken as it is stored.
        for (std::int32_t i = 0; i < count; ++i)
        {
            const Vector2 p = (*path->points)[reverse ? count - 1 - i : i];
            curve->AddPoint(p.x, p.y);
        }
        // The shift is taken before point 0 is overwritten. If the path begins at (10, 0) and the
        // flight at (13, 4), the second point also moves by (3, 4).
        const Vector2 startShift = start - curve->GetPoint(0);
        const Vector2 second = curve->GetPoint(1) + startShift;
        curve->SetPoint(0, start.x, start.y);
        curve->SetPoint(1, second.x, second.y);
        const Vector2 endShift = end - curve->GetPoint(count - 1);
        // With exactly three points this is the second point again, so it carries both shifts.
        const Vector2 lastButOne = curve->GetPoint(count - 2) + endShift;
        curve->SetPoint(count - 1, end.x, end.y);
        curve->SetPoint(count - 2, lastButOne.x, lastButOne.y);
    }
    const float last = static_cast<float>(SampleCount - 1);
    Vector2 previous = curve->Evaluate(0.0f);
    for (std::int32_t i = 1; i < SampleCount; ++i)
    {
        const Vector2 next = curve->Evaluate(static_cast<float>(i) / last);
        // Two equal samples (a curve that stands still, repeated points)
        // give a piece of length 0 that holds no distance.
        Segment2D piece = Segment2D(previous, next);
        totalLength += piece.GetLength();
        (*segments)[i - 1] = piece;
        previous = next;
    }
}

void CameraFlight::Update(Ref<TimeStep> timeStep)
{
    const float dt = timeStep->GetRealDelta();
    if (delay > 0.0f)
    {
        // A delay of 0.1 s met by a 0.25 s frame leaves -0.15, so the flight starts 0.15 s in and
        // no time is lost.
        delay -= dt;
        if (delay >= 0.0f)
        {
            rotation = rotationFrom;
            zoom = zoomFrom;
            return;
        }
        elapsed = -delay;
        delay = 0.0f;
    }
    else
        elapsed += dt;

    // Checked before the division below, so a flight with a duration of 0 ends here instead of
    // dividing by it.
    if (elapsed >= duration)
    {
        point = (*segments)[segments->Length() - 1].GetEnd();
        rotation = rotationTo;
        zoom = zoomTo;
        return;
    }

    const float progress = elapsed / duration;
    // Progress is below 1 here, so the sine stays between 0 and 1 and the power is defined. Half
    // the time gives about 0.66: the flight runs ahead early and slows towards the end.
    const float u = std::pow(std::sin(progress * kHalfPi), kEaseExponent);
    const float s = EaseFunctions::SineInOut(u, 0.0f, 1.0f, 1.0f);
    point = PointAlong(s);
    rotation = u >= 1.0f ? rotationTo : rotationFrom + s * (rotationTo - rotationFrom);

    // The ramp's progress is not clamped and can lie below 0 or above 1; the branches below hold
    // the start and end zoom there.
    const float v = zoomFollowsPath ? u : ZoomRampProgress();
    if (v <= 0.0f)
        zoom = zoomFrom;
    else if (v >= 1.0f)
        zoom = zoomTo;
    else
        zoom = zoomFrom + EaseFunctions::SineInOut(v, 0.0f, 1.0f, 1.0f) * (zoomTo - zoomFrom);

    if (fadeLength > 0.0f)
    {
        // The fade's start and length are shares of the flight, not seconds: start 0.5 and length
        // 0.25 at progress 0.6 give 0.4.
        const float w = OmbraEngine::Mathf::Clamp01((progress - fadeStart) / fadeLength);
        const float rise = EaseFunctions::SineIn(w, 0.0f, 1.0f, 1.0f);
        fade = reverse ? 1.0f - rise : rise;
    }
}

CameraFlight::Vector2 CameraFlight::PointAlong(float s)
{
    // Walks the pieces and uses up the distance: with pieces of 10 and 20, s = 0.5 means 15, which
    // is 5 into the second piece.
    float remaining = s * totalLength;
    const std::int32_t count = segments->Length();
    for (std::int32_t i = 0; i < count; ++i)
    {
        Segment2D& piece = (*segments)[i];
        const float length = piece.GetLength();
        if (remaining <= length)
            return piece.PointAt(remaining);
        remaining -= length;
    }
    // Rounding left a sliver beyond the last piece.
    return (*segments)[count - 1].GetEnd();
}

float CameraFlight::ZoomRampProgress() const
{
    // For a duration of 2 s and a ramp of 1.32 s the spare time is 0.68 s, so the ramp runs from
    // 0.17 s to 1.49 s.
    const float late = elapsed - kZoomRampLag * (duration - zoomRampTime);
    if (zoomRampTime > 0.0f)
        return late / zoomRampTime;
    // No ramp: the zoom jumps when the ramp would start.
    return late >= 0.0f ? 1.0f : 0.0f;
}

}  // namespace Game

QUARN_DEFINE(Game::CameraFlight);
