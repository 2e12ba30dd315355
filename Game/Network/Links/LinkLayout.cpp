// Link: the layout of the tracks trains run on, from the path the router
// chose. A straight link is one piece between its ends' anchor points; a
// link with a bend runs from anchor 0 along end 0's slot into an arc of
// 45 degrees and on into anchor 1. The arc's radius is 24, widened or
// narrowed by 12 per lane of the end on the arc's outer side so that links
// on neighbouring lanes bend in parallel, and shrunk in proportion for a
// bend whose sideways offset leaves no room for it.
//
// Where a joint's curve carries the line on through a station, the link's
// own tracks stop at the joint's corner length from the station; the joint
// keeps, for each end, a cut segment from the cut point towards the station
// (half a corner long), from which it builds its Bézier curve. A link too
// short for both corners keeps its tracks whole and its cut segments start
// at its anchor points.

#include <algorithm>
#include <cmath>
#include <vector>

#include "Game/Foundation/AngleMath.h"
#include "Game/Foundation/Circle.h"
#include "Game/Foundation/CompassDirection.h"
#include "Game/Foundation/Direction8.h"
#include "Game/Foundation/VectorMath.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkJoint.h"
#include "Game/Network/Links/LinkPath.h"
#include "Game/Network/Links/LinkView.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Game/Shapes/Geometry2D.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Tracks/Track.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using OmbraEngine::Mathf;
using OmbraEngine::Vector2;
using quarn::Ref;

namespace
{

constexpr float kBendRadius = 24.0f;
// 24 x cos 22.5 degrees: the sideways offset a full arc needs.
constexpr float kFullBendOffset = 22.173107f;
// tan 22.5 degrees: from the bend's corner to its tangent points, per unit
// of radius.
constexpr float kTangentPerRadius = 0.41421357f;
// An arc of radius 1 or less is drawn as the corner itself.
constexpr float kSmallestArc = 1.0f;

bool SameLayoutPoint(Vector2 a, Vector2 b)
{
    return a.x == b.x && a.y == b.y;
}

float OwnCornerOf(const Ref<LinkEnd>& end)
{
    Ref<LinkJoint> joint = end->GetJoint();
    return joint ? joint->GetCornerLength() : 0.0f;
}

}  // namespace

void Link::LayOut()
{
    for (Ref<Track> piece : *tracks)
        piece->ClearNeighbours();
    tracks->Clear();
    Ref<LinkEnd> end0 = GetEnd0();
    Ref<LinkEnd> end1 = GetEnd1();
    if (!end0->HasPosition() || !end1->HasPosition())
        return;
    if (Mathf::Approximately(GetChordLength(), 0.0f))
    {
        view->ClearSections();
        needsRedraw = false;
        return;
    }

    const Vector2 anchor0 = end0->GetAnchorPoint();
    const Vector2 anchor1 = end1->GetAnchorPoint();
    std::vector<Vector2> points{anchor0};
    if (!IsStraight())
    {
        const Vector2 v = anchor1 - anchor0;
        const Vector2 u = Direction8::ToVector(end0->GetSlot());
        const Vector2 across = VectorMath::Perpendicular(u);
        const Vector2 p =
            Direction8::FromVector(v.x, v.y) == end0->GetSlot()
                ? across
                : VectorMath::Perpendicular(Direction8::ToVector(CompassDirection::Opposite(end1->GetSlot()))) * -1.0f;
        const float w = Vector2::Dot(p, v);
        const std::int32_t side = static_cast<std::int32_t>(Mathf::Sign(w));
        float r = kBendRadius;
        if (end0->GetStation() && end1->GetStation())
            r = kBendRadius +
                LinkEnd::kLaneSpacing * static_cast<float>(side == -1 ? end0->GetLane() : end1->GetLane());
        if (std::fabs(w) < kFullBendOffset)
            r *= std::fabs(w) / kFullBendOffset;
        if (r > kSmallestArc)
        {
            const Vector2 corner = GetPath()->GetBendPoint();
            const Vector2 tangent = corner - u * (r * kTangentPerRadius);
            const Vector2 centre = tangent + across * (static_cast<float>(side) * r);
            const float start = Direction8::ToAngle(Direction8::Rotate(end0->GetSlot(), -2 * side));
            const float finish = Direction8::ToAngle(Direction8::Rotate(end1->GetSlot(), 2 * side));
            const float sweep = AngleMath::ShortestDelta(start, finish);
            const std::int32_t steps = std::max(1, g_CircleBaseSegments / 8);
            for (std::int32_t i = 0; i <= steps; ++i)
            {
                const float a = start + sweep * static_cast<float>(i) / static_cast<float>(steps);
                points.push_back(centre + Vector2(std::cos(a), std::sin(a)) * r);
            }
        }
    }
    points.push_back(anchor1);

    // The joints' corners; a link shorter than both keeps its tracks whole.
    Ref<LinkJoint> joint0 = end0->GetJoint();
    Ref<LinkJoint> joint1 = end1->GetJoint();
    if (joint0)
        joint0->SetSegment(end0, Segment2D());
    if (joint1)
        joint1->SetSegment(end1, Segment2D());
    float c0 = OwnCornerOf(end0);
    float c1 = OwnCornerOf(end1);
    const std::size_t last = points.size() - 1;
    if (c0 + c1 > 0.0f && (points[0] - points[last]).get_sqrMagnitude() < (c0 + c1) * (c0 + c1))
    {
        if (c0 > 0.0f)
        {
            const Vector2 e = (points[0] - points[1]).get_normalized();
            joint0->SetSegment(end0, Segment2D(points[0], points[0] + e * (c0 * 0.5f)));
            c0 = 0.0f;
        }
        if (c1 > 0.0f)
        {
            const Vector2 e = (points[last] - points[last - 1]).get_normalized();
            joint1->SetSegment(end1, Segment2D(points[last], points[last] + e * (c1 * 0.5f)));
            c1 = 0.0f;
        }
    }

    Ref<Link> self(this);
    auto addTrack = [&](Vector2 from, Vector2 to) {
        // Coinciding points (an arc that starts at its anchor) make no piece.
        if (!SameLayoutPoint(from, to))
            tracks->Add(quarn::New<Track>(self, false, from.x, from.y, to.x, to.y));
    };
    Vector2 current = points[0];
    std::size_t next = 1;
    if (c0 > 0.0f)
    {
        const Circle around(points[0], c0);
        bool cut = false;
        for (; next <= last && !cut; ++next)
        {
            Segment2D piece(current, points[next]);
            const SegmentCircleHits hits = Geometry2D::IntersectSegmentCircle(piece, around);
            if (hits.count == 0)
            {
                current = points[next];
                continue;
            }
            const Vector2 x = hits.first;
            joint0->SetSegment(end0, Segment2D(x, x - piece.GetDirection() * (c0 * 0.5f)));
            current = x;
            cut = true;
            break;
        }
        if (!cut)
            next = last + 1;
    }
    const Circle aroundLast(points[last], c1);
    for (; next <= last; ++next)
    {
        Segment2D piece(current, points[next]);
        if (c1 > 0.0f)
        {
            const SegmentCircleHits hits = Geometry2D::IntersectSegmentCircle(piece, aroundLast);
            if (hits.count > 0)
            {
                const Vector2 x = hits.first;
                addTrack(current, x);
                joint1->SetSegment(end1, Segment2D(x, x + piece.GetDirection() * (c1 * 0.5f)));
                break;
            }
        }
        addTrack(current, points[next]);
        current = points[next];
    }

    // Secondary joints cut where their own corner says, splitting a track
    // when the cut falls inside it.
    const float corners[2] = {c0, c1};
    for (std::int32_t e = 0; e < 2; ++e)
    {
        Ref<LinkEnd> end = GetEnd(e);
        for (std::int32_t j = 0; j < end->GetSecondaryJointCount(); ++j)
        {
            Ref<LinkJoint> secondary = end->GetSecondaryJoint(j);
            secondary->SetSegment(end, Segment2D());
            const float g = secondary->GetCornerLength();
            if (g == 0.0f)
                continue;
            if (g == corners[e])
            {
                if (Ref<LinkJoint> own = end->GetJoint())
                    secondary->SetSegment(end, own->GetSegment(end));
                continue;
            }
            const Circle around(end->GetAnchorPoint(), g);
            for (std::int32_t t = 0; t < tracks->Count(); ++t)
            {
                Ref<Track> piece = (*tracks)[t];
                Segment2D segment = piece->GetSegment();
                const SegmentCircleHits hits = Geometry2D::IntersectSegmentCircle(segment, around);
                if (hits.count == 0)
                    continue;
                const Vector2 x = hits.first;
                if (!SameLayoutPoint(x, segment.GetStart()) && !SameLayoutPoint(x, segment.GetEnd()))
                {
                    const Vector2 from = segment.GetStart();
                    const Vector2 to = segment.GetEnd();
                    tracks->RemoveAt(t);
                    tracks->Insert(t, quarn::New<Track>(self, false, x.x, x.y, to.x, to.y));
                    tracks->Insert(t, quarn::New<Track>(self, false, from.x, from.y, x.x, x.y));
                }
                const Vector2 d = segment.GetDirection();
                const float half = g * 0.5f;
                secondary->SetSegment(end, e == 0 ? Segment2D(x, x - d * half) : Segment2D(x, x + d * half));
                break;
            }
        }
    }

    needsLayout = false;
    needsRedraw = true;
    UpdateIntersections();
}

void Link::UpdateIntersections()
{
    intersections->Clear();
    Ref<WorldController::PointList> points = GetWorld()->CollectLineCandidates(GetPath());
    for (const Vector2& point : *points)
        intersections->Add(NearestTrackPosition(point.x, point.y));
}

}  // namespace Game
