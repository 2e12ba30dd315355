#pragma once
// TrackSpan: one stretch of a link's drawn path that the link's mesh builder
// draws in one style: a stretch through one of the map's areas (a
// crossing), one close past a station, or a plain one. A span starts open
// (no end yet) and is closed by giving it an end.
//
// Built ahead of the tracks: this holds the span's end points and flags;
// the track positions of its ends, the containment and nearest-position
// queries, Split, Derive, Merge and the pass-by search come with the track
// pieces. Until then a span's start and end are the points it was given.
// GetLength is -1 while the span is open; GetMidpoint is the start point
// while it is open. Main thread only.

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class TrackSpan final : public quarn::Object
{
public:
    using Vector2 = OmbraEngine::Vector2;

    Vector2 startPoint;
    Vector2 endPoint;
    bool openEnd = true;
    bool active = true;
    bool isCrossing = false;
    bool passesStation = false;

    TrackSpan() = default;

    Vector2 GetStartPoint() { return startPoint; }
    Vector2 GetEndPoint() { return endPoint; }
    void SetStartPoint(Vector2 point) { startPoint = point; }
    // Closes the span.
    void SetEndPoint(float x, float y)
    {
        endPoint = Vector2(x, y);
        openEnd = false;
    }
    bool IsOpenEnd() { return openEnd; }
    bool IsActive() { return active; }
    void SetActive(bool value) { active = value; }
    bool IsCrossing() { return isCrossing; }
    void SetCrossing(bool value) { isCrossing = value; }
    bool PassesStation() { return passesStation; }
    void SetPassesStation(bool value) { passesStation = value; }
    float GetLength();
    Vector2 GetMidpoint();

    // Described in TrackSpan.cpp.
    QUARN_CLASS("Game", TrackSpan, quarn::Object);
};

}  // namespace Game
