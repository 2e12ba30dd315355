#pragma once
// TrackSpan: one stretch of a link's drawn path that the link's view draws
// in one style: a stretch through the map's water (a crossing), one close
// past a station, or a plain one. A span runs from its start position to
// its end position in travel order; it starts open (no end yet) and is
// closed by giving it an end. While a position has no track piece, the
// matching point stands for it.
//
// Contract:
// - Order along a link is the order of TrackPosition::GetDistanceAlongLink;
//   "reverse" walks against it (from end 1 towards end 0), and then a span's
//   start lies further along the link than its end.
// - GetLength is -1 while the span is open, else the straight distance
//   between its end points; GetMidpoint is the start point while it is open.
// - NearestPosition visits the pieces from the start's to the end's
//   (inclusive; an open span to the last piece of its link), the first
//   nearest wins. Split cuts there: the span itself when the cut is at its
//   start, null when at its end, else the new second piece (closed, the same
//   crossing and pass-by flags, active).
// - Derive: a span between two positions, a missing one (no piece) taken
//   from the source (the end only when the source is closed); null when both
//   are equal; default flags.
// - Merge: two ordered span lists into one without overlaps, a crossing
//   taking precedence over a pass-by; both input lists are consumed.
// Main thread only.

#include <cstdint>

#include "Game/Simulation/Tracks/TrackPosition.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class Track;

class TrackSpan final : public quarn::Object
{
public:
    using Vector2 = OmbraEngine::Vector2;
    using SpanList = quarn::List<quarn::Ref<TrackSpan>>;

    Vector2 startPoint;
    TrackPosition start;
    Vector2 endPoint;
    TrackPosition end;
    bool openEnd = true;
    bool active = true;
    bool isCrossing = false;
    bool passesStation = false;

    TrackSpan() = default;

    void SetStart(quarn::Ref<Track> track, float offset) { start = TrackPosition(track, offset); }
    void SetEnd(quarn::Ref<Track> track, float offset)
    {
        end = TrackPosition(track, offset);
        openEnd = false;
    }
    void SetStartPosition(TrackPosition position) { start = position; }
    void SetEndPosition(TrackPosition position)
    {
        end = position;
        openEnd = false;
    }
    TrackPosition GetStart() { return start; }
    TrackPosition GetEnd() { return end; }
    Vector2 GetStartPoint();
    Vector2 GetEndPoint();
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

    // Whether the position lies in the span.
    bool Contains(quarn::Ref<Track> track, float offset);
    TrackPosition NearestPosition(bool reverse, Vector2 point);
    float SqrDistanceTo(bool reverse, Vector2 point);
    quarn::Ref<TrackSpan> Split(bool reverse, Vector2 point);
    static quarn::Ref<TrackSpan> Derive(quarn::Ref<TrackSpan> source, TrackPosition from, TrackPosition to);
    static quarn::Ref<SpanList> Merge(quarn::Ref<SpanList> first, quarn::Ref<SpanList> second, bool reverse);

    // Described in TrackSpan.cpp.
    QUARN_CLASS("Game", TrackSpan, quarn::Object);
};

}  // namespace Game
