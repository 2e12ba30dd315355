// PointPath: the shared segment list, the point list, circles, arcs and
// rounded corners, length and segments, strokes, fills and triangles, and
// the binary form.

#include "Game/Scene2D/Geometry/PointPath.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Game/Foundation/AngleMath.h"
#include "Game/Foundation/CompassDirection.h"
#include "Game/Foundation/DebugLog.h"
#include "Game/Foundation/Direction8.h"
#include "Game/Foundation/Triangle2D.h"
#include "Game/Foundation/VectorMath.h"
#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Scene2D/Geometry/StreamLimits.h"
#include "Game/Scene2D/Geometry/StrokeBuilder.h"
#include "Game/Shapes/Geometry2D.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using OmbraEngine::Mathf;
using OmbraEngine::Vector2;

namespace
{

// The largest sweep of an arc: one full turn.
const float kFullTurn = 6.2831855f;
// Splits and cuts closer than this to a step's start are not made.
constexpr float kShortestCut = 0.1f;

// Angles are in radians; 0 gives the point at (cx + radius, cy) and growing angles run
// counter-clockwise in a y-up frame. AddArc and AddRoundedCorner both place their points through
// here.
Vector2 PointOnCircle(float cx, float cy, float radius, float angle)
{
    return Vector2(cx + Mathf::Cos(angle) * radius, cy + Mathf::Sin(angle) * radius);
}

// The test is made on the squared length, which needs no square root. ToSegments relies on it to
// keep steps without a usable direction out of its list.
bool IsAboutZero(Vector2 step)
{
    return Mathf::Approximately(step.get_sqrMagnitude(), 0.0f);
}

}  // namespace

// ---- The shared segment list -------------------------------------------------------------

SegmentList::SegmentList() : segments(quarn::Array<Segment2D>::New(kInitialCapacity)) {}

quarn::Ref<SegmentList> SegmentList::GetShared()
{
    // The same object is handed out on each call, so an array that has grown for one long path
    // stays grown for the later ones.
    if (!shared)
        shared = quarn::New<SegmentList>();
    return shared;
}

Segment2D SegmentList::Get(std::int32_t index) const
{
    // The bound is count and not the array's length: Clear only resets count, so entries beyond it
    // may still hold segments of an earlier path.
    if (index < 0 || index >= count)
        quarn::Throw<quarn::ArgumentOutOfRangeException>("SegmentList.Get: index outside the segments in use");
    return (*segments)[index];
}

void SegmentList::Add(Segment2D segment)
{
    // The array must grow before the write below, which uses count as its index. With 1024 entries
    // in use, the 1025th addition moves them to an array of 2048.
    if (count == segments->Length())
    {
        auto grown = quarn::Array<Segment2D>::New(2 * segments->Length());
        std::copy_n(segments->Data(), count, grown->Data());
        segments = grown;
    }
    (*segments)[count++] = segment;
}

// outer_ reads the flag before the body sets it. A Hold made inside another one therefore gets
// outer_ = false, and its destructor leaves the flag to the outermost scope.
SegmentList::Hold::Hold() : outer_(!held)
{
    held = true;
}

SegmentList::Hold::~Hold()
{
    if (outer_)
        held = false;
}

// ---- Points ------------------------------------------------------------------------------

PointPath::PointPath(bool isClosed) : points(quarn::New<quarn::List<Vector2>>()), closed(isClosed) {}

PointPath::PointPath(std::int32_t count, bool isClosed)
    : points(quarn::New<quarn::List<Vector2>>(count)), closed(isClosed)
{
    // The entries are really added, not just reserved, so SetPoint can overwrite indices 0 to
    // count - 1 straight away.
    for (std::int32_t i = 0; i < count; ++i)
        points->Add(Vector2());
}

OmbraEngine::Vector2 PointPath::GetPoint(std::int32_t index)
{
    if (!closed)
        return (*points)[index];
    std::int32_t count = points->Count();
    // Tested before the remainder below, which would otherwise divide by zero.
    if (count == 0)
        quarn::Throw<quarn::IndexOutOfRangeException>("PointPath.GetPoint: the closed path has no points");
    // With 4 points, -1 becomes 3 and 5 becomes 1. An index of -5 stays at -1, because the C++
    // remainder keeps the sign, and is left to the list's own index check.
    return (*points)[(index + count) % count];
}

// ---- Circles, arcs and rounded corners ---------------------------------------------------

void PointPath::AddCircle(float cx, float cy, float radius, float detail)
{
    // Rounded up, so a base of 32 at detail 0.3 gives 10 points rather than 9. A result of 0 adds
    // nothing, and the division by n in the loop is then not reached.
    const std::int32_t n = Mathf::CeilToInt(static_cast<float>(g_CircleBaseSegments) * detail);
    for (std::int32_t k = 0; k < n; ++k)
    {
        const float angle = static_cast<float>(k) / static_cast<float>(n) * 3.14159274f * 2.0f;
        // The minus before the cosine is what puts the first point on the left and turns the
        // direction round. With n = 4 the points are left, top, right and bottom in a y-up frame.
        AddPoint(cx - Mathf::Cos(angle) * radius, cy + Mathf::Sin(angle) * radius);
    }
}

void PointPath::AddArc(bool withoutEnd, float cx, float cy, float radius, float start, float sweep, float detail)
{
    if (!(std::isfinite(detail) && detail > 0.0f))
        quarn::Throw<quarn::ArgumentOutOfRangeException>("PointPath.AddArc: the detail must be finite and above 0");
    // The end point below uses the clamped sweep too, so a sweep of 7 radians ends after one full
    // turn and does not overlap its own start.
    sweep = std::clamp(sweep, -kFullTurn, kFullTurn);
    const Vector2 first = PointOnCircle(cx, cy, radius, start);
    AddPoint(first.x, first.y);

    // The steps strictly inside the sweep, counted rather than accumulated:
    // start + k × step for k = 1 .. inner. The number of steps in the sweep
    // is taken in double and shaved by a millionth, so a sweep that is a
    // whole number of steps (a full turn) does not gain a point by rounding.
    float step = kFullTurn / (static_cast<float>(g_CircleBaseSegments) * detail);
    // The step takes the sign of the sweep, so the quotient below is positive for both directions
    // and one loop serves both.
    if (sweep < 0.0f)
        step = -step;
    const double steps = static_cast<double>(sweep) / static_cast<double>(step);
    // At base 32 and detail 1, a quarter turn is 8 steps: shaved to just under 8, rounded up to 8,
    // less one leaves 7 inner points, or 9 with both ends. A full turn gives 31 inner points, or
    // 32 with the start. A sweep of 0 has none.
    const std::int64_t inner = steps > 0.0 ? static_cast<std::int64_t>(std::ceil(steps * (1.0 - 1e-6))) - 1 : 0;
    for (std::int64_t k = 1; k <= inner; ++k)
    {
        const Vector2 p = PointOnCircle(cx, cy, radius, start + static_cast<float>(k) * step);
        AddPoint(p.x, p.y);
    }
    // After a full turn the end falls on the start again, so a closed path would hold that point
    // twice unless withoutEnd is set.
    if (!withoutEnd)
    {
        const Vector2 last = PointOnCircle(cx, cy, radius, start + sweep);
        AddPoint(last.x, last.y);
    }
}

bool PointPath::AddRoundedCorner(Segment2D incoming, Segment2D outgoing, float radius)
{
    const Vector2 joint = incoming.GetEnd();
    if (joint != outgoing.GetStart())
        return false;
    const Vector2 in = incoming.GetDirection();
    const Vector2 out = outgoing.GetDirection();
    // The straight test, the arc's angles and its number of points come from these eight-way
    // directions, while the centre comes from the vectors themselves. The two fit together when
    // the segments run in one of the eight directions.
    const std::int32_t d1 = Direction8::FromVector(in.x, in.y);
    const std::int32_t d2 = Direction8::FromVector(out.x, out.y);
    // Neither case has a corner to round: equal directions would give an arc of zero steps, and
    // the normals of opposite ones cancel out, leaving no bisector for the centre.
    if (d1 == d2 || d1 == CompassDirection::Opposite(d2))
    {
        AddPoint(joint.x, joint.y);
        return true;
    }

    // The limit of 0.4 lets a segment be rounded at both ends without the arcs meeting, as
    // together they take at most 0.8 of it. With lengths 10 and 5 and a radius of 3, r is 2.
    const float r = std::min(radius, 0.4f * std::min(incoming.GetLength(), outgoing.GetLength()));
    const Vector2 inNormal = VectorMath::Perpendicular(in);
    // The sign tells whether the path turns towards the incoming normal or away from it. It puts
    // the centre on the inner side of the corner and also picks the quarter turn below.
    const float turn = Vector2::Dot(inNormal, out);
    const float sign = turn > 0.0f ? 1.0f : -1.0f;
    const Vector2 bisector =
        (inNormal.get_normalized() + VectorMath::Perpendicular(out).get_normalized()).get_normalized();
    const Vector2 centre = joint + bisector * r * sign;
    // r is the distance from joint to centre, not the arc's radius. The radius is the centre's
    // distance from the incoming line, so that the arc touches it: for unit directions at a right
    // angle, r = 2 gives about 1.41.
    const float arcRadius = std::fabs(Vector2::Dot(inNormal, centre - joint));

    // The arc runs between the radii that end on the two segments: each
    // segment's direction turned a quarter away from the centre.
    const std::int32_t quarter = turn > 0.0f ? -2 : 2;
    const float a0 = Direction8::ToAngle(Direction8::Rotate(d1, quarter));
    const float a1 = Direction8::ToAngle(Direction8::Rotate(d2, quarter));
    // A plain a1 - a0 would run the long way round if the two angles lay on either side of the
    // point where angles wrap.
    const float sweep = AngleMath::ShortestDelta(a0, a1);
    // Points are spread by eighths of a turn, and the division drops any remainder first. A base
    // of 32 gives 4 steps an eighth, so a right angle has 8 steps and, with both ends, 9 points.
    const std::int32_t n = g_CircleBaseSegments / 8 * Direction8::Distance(d1, d2);
    for (std::int32_t i = 0; i <= n; ++i)
    {
        const Vector2 p =
            PointOnCircle(centre.x, centre.y, arcRadius, a0 + sweep * static_cast<float>(i) / static_cast<float>(n));
        AddPoint(p.x, p.y);
    }
    return true;
}

// ---- Length and segments -----------------------------------------------------------------

float PointPath::GetLength()
{
    float length = 0.0f;
    for (std::int32_t i = 1; i < points->Count(); ++i)
        length += Vector2::Distance((*points)[i - 1], (*points)[i]);
    return length;
}

quarn::Ref<SegmentList> PointPath::ToSegments(float endDistance, float split)
{
#if OMBRA_ASSERTS
    // This only reports; the list is refilled all the same. A walker takes its Hold after its own
    // ToSegments has returned, or that very call would be reported.
    if (SegmentList::held)
        OmbraEngine::Debug::LogError(quarn::Str("PointPath.ToSegments: the shared SegmentList is still being "
                                                "walked; the walker would read these segments instead of its own"));
#endif
    quarn::Ref<SegmentList> list = SegmentList::GetShared();
    list->Clear();
    const std::int32_t count = points->Count();

    // A closed path always takes this branch, whatever endDistance and split say. The exact
    // comparison works because -1 is a marker passed in, not a computed distance.
    if (endDistance == -1.0f || closed)
    {
        // Every step to the next distinct point; a closed path also steps
        // back to point 0.
        const std::int32_t last = closed ? count : count - 1;
        std::int32_t l = 0;
        for (;;)
        {
            std::int32_t j = l;
            Vector2 to;
            // Candidates are compared with the point at l, not with their predecessor, so a run of
            // tiny steps is skipped until it has moved far enough to count. Points A, A, B give
            // the single segment A to B, and duplicates at the end give none.
            do
            {
                if (j >= last)
                    return list;
                ++j;
                to = j == count ? (*points)[0] : (*points)[j];
            } while (IsAboutZero(to - (*points)[l]));
            list->Add(Segment2D((*points)[l], to));
            l = j;
        }
    }

    // Distance along the path at the start of the piece being worked on.
    float walked = 0.0f;
    for (std::int32_t i = 1; i < count; ++i)
    {
        const Vector2 from = (*points)[i - 1];
        const Vector2 to = (*points)[i];
        // Besides dropping empty pieces, this keeps the division by w below from dividing by zero.
        if (IsAboutZero(to - from))
            continue;
        float w = Vector2::Distance(from, to);
        const Vector2 u = (to - from) / w;
        Vector2 pieceStart = from;
        // For a step from 0 to 10 with split 4 and endDistance 7, this adds 0 to 4 and leaves
        // walked = 4 and w = 6. The code below then cuts the rest at 7 and adds 4 to 7.
        if (endDistance > split && walked < split && split < walked + w && split - walked > kShortestCut)
        {
            pieceStart = from + u * (split - walked);
            list->Add(Segment2D(from, pieceStart));
            w -= split - walked;
            walked = split;
        }
        // From here on w is no longer the length left in the step but the distance along the path
        // at its end, comparable with endDistance.
        w += walked;
        Vector2 pieceEnd = to;
        if (endDistance <= w)
        {
            // A last piece shorter than 0.1 is dropped, so the segments may stop slightly before
            // endDistance. An endDistance of 0 gives an empty list.
            if (endDistance - walked < kShortestCut)
                return list;
            pieceEnd = pieceStart + u * (endDistance - walked);
            w = endDistance;
        }
        list->Add(Segment2D(pieceStart, pieceEnd));
        // After a cut w was set to endDistance itself, so this comparison holds exactly and ends
        // the walk.
        if (w >= endDistance)
            return list;
        walked = w;
    }
    return list;
}

// ---- Strokes, fills and triangles --------------------------------------------------------

quarn::Ref<MeshData> PointPath::CreateStroke(quarn::Ref<quarn::Object> builder, std::int32_t alignment, bool weld,
                                             const OmbraEngine::Rect* clip, bool outline, float start)
{
    DebugLog::Assert(points->Count() > 1, "PointPath.CreateStroke: a stroke needs two points");
    if (!builder)
        quarn::Throw<quarn::NullReferenceException>();
    StrokeBuilder* style = quarn::AsInterface<StrokeBuilder>(builder);
    if (style == nullptr)
        quarn::Throw<quarn::InvalidCastException>("PointPath.CreateStroke: the style is not a StrokeBuilder");
    // With a clip rectangle the builder is told to leave the outline out. It is added after the
    // cut instead, so that it also runs along the edges the cut made.
    quarn::Ref<MeshData> mesh = style->BuildStroke(this, alignment, outline && clip == nullptr, weld, start);
    // Nothing visible stays nothing, also when a clip rectangle was given.
    if (mesh && clip != nullptr)
    {
        mesh->ClipToRect(clip->x, clip->y, clip->width, clip->height);
        if (outline)
            mesh->AddOutline();
    }
    return mesh;
}

quarn::Ref<MeshData> PointPath::CreateFill(std::int32_t mode, const OmbraEngine::Rect* clip, bool outline)
{
    const std::int32_t count = points->Count();
    DebugLog::Assert(count > 2, "PointPath.CreateFill: a fill needs three points");

    // Triangulate before a mesh takes one of the pooled builders.
    auto triangulated = quarn::New<quarn::List<std::int32_t>>();
    // The assertion above does not stop the call, so the count is tested again here. The fan from
    // the first point needs no such test: with fewer than three points its loop adds nothing and
    // the mesh comes back empty.
    if (mode == kFillTriangulated && (count < 3 || !Geometry2D::Triangulate(points, triangulated)))
        return nullptr;

    auto mesh = quarn::New<MeshData>(FacetType::triangleType, true);
    // Corners go in three to a triangle, in order, so a point shared by several triangles is added
    // once for each of them.
    auto add = [&](Vector2 p) { mesh->AddVertex(255, true, p.x, p.y, 0.0f, 0.0f); };
    quarn::List<Vector2>& p = *points;
    if (mode == kFillFanFromCentre)
    {
        Vector2 min(3.4028235e38f, 3.4028235e38f);
        Vector2 max(-3.4028235e38f, -3.4028235e38f);
        for (const Vector2& point : p)
        {
            min = Vector2(std::min(min.x, point.x), std::min(min.y, point.y));
            max = Vector2(std::max(max.x, point.x), std::max(max.y, point.y));
        }
        // This is the middle of the bounding box, not the average of the points. The fan matches
        // the outline only if each edge can be seen from there.
        const Vector2 centre = (min + max) * 0.5f;
        for (std::int32_t j = 0; j < count; ++j)
        {
            add(centre);
            add(p[j]);
            // The remainder joins the last point to the first, so the fan goes all the way round
            // even when the path is not marked closed.
            add(p[(j + 1) % count]);
        }
    }
    else if (mode == kFillTriangulated)
    {
        for (std::int32_t index : *triangulated)
            add(p[index]);
    }
    else
    {
        // Gives count - 2 triangles: four points make 0-1-2 and 0-2-3. This suits convex paths,
        // where the first point sees each edge.
        for (std::int32_t i = 2; i < count; ++i)
        {
            add(p[0]);
            add(p[i - 1]);
            add(p[i]);
        }
    }

    if (clip != nullptr)
    {
        mesh->ClipToRect(clip->x, clip->y, clip->width, clip->height);
        if (outline)
            mesh->AddOutline();
    }
    else if (outline)
    {
        // Without a clip the path itself is still the mesh's border, so the fringe can be built
        // from the path.
        mesh->AddStroke(this, false);
    }
    return mesh;
}

PointPath::TriangleList PointPath::GetTriangles()
{
    const std::int32_t count = points->Count();
    DebugLog::Assert(count > 2, "PointPath.GetTriangles: triangles need three points");
    auto indices = quarn::New<quarn::List<std::int32_t>>();
    if (count < 3 || !Geometry2D::Triangulate(points, indices))
        return nullptr;
    auto triangles = quarn::New<quarn::List<quarn::Ref<Triangle2D>>>(indices->Count() / 3);
    quarn::List<Vector2>& p = *points;
    // Each run of three indices is one triangle, which receives the points' coordinates rather
    // than their indices.
    for (std::int32_t i = 0; i + 2 < indices->Count(); i += 3)
        triangles->Add(quarn::New<Triangle2D>(p[(*indices)[i]], p[(*indices)[i + 1]], p[(*indices)[i + 2]]));
    return triangles;
}

// ---- Binary form -------------------------------------------------------------------------

bool PointPath::Write(quarn::Ref<quarn::BinaryWriter> writer)
{
    // Read takes the fields in this same order, so a change here must be made there too. Four
    // points take 4 + 1 + 4 × 8 = 37 bytes.
    writer->Write(points->Count());
    writer->Write(closed);
    for (const Vector2& p : *points)
    {
        writer->Write(p.x);
        writer->Write(p.y);
    }
    return true;
}

namespace
{

// Reports the reason and returns null, so that each refusal in Read is a single return.
quarn::Ref<PointPath> RefusePathRead(const std::string& reason)
{
    OmbraEngine::Debug::LogError(quarn::Str("PointPath.Read: " + reason + "; no path read"));
    return nullptr;
}

}  // namespace

quarn::Ref<PointPath> PointPath::Read(quarn::Ref<quarn::BinaryReader> reader)
{
    try
    {
        const std::int32_t count = reader->ReadInt32();
        if (count < 0)
            return RefusePathRead("a point count of " + std::to_string(count));
        const bool isClosed = reader->ReadBoolean();
        // Each point takes 8 bytes, two 4-byte floats. The flag has been read by now, so what is
        // left in the stream is compared with the points alone.
        if (CountExceedsStream(count, 8, StreamBytesLeft(reader)))
            return RefusePathRead("a point count of " + std::to_string(count));
        // The list grows as the points arrive: a stream that cannot tell
        // its length ends the read at its end instead.
        auto path = quarn::New<PointPath>(isClosed);
        for (std::int32_t i = 0; i < count; ++i)
        {
            const float x = reader->ReadSingle();
            const float y = reader->ReadSingle();
            path->AddPoint(x, y);
        }
        return path;
    }
    catch (const quarn::ManagedException& e)
    {
        // Just the early end of the data becomes a null result; other exceptions go on to the
        // caller. The partly filled path is local to the try block and is not returned.
        if (!e.Is<quarn::EndOfStreamException>())
            throw;
        return RefusePathRead("the data ends early");
    }
}

// ---- Registration ------------------------------------------------------------------------

void PointPath::QuarnDescribe(quarn::ClassBuilder<PointPath>& quarnBuilder)
{
    using quarn::FieldFlags;
    // Members are registered by name, so a renamed one must be changed here as well. Both fields
    // are registered as private although they are public in C++.
    QUARN_FIELD(points, FieldFlags::Private);
    QUARN_FIELD(closed, FieldFlags::Private);
    QUARN_METHOD(get_Count);
    QUARN_METHOD(GetPoint);
    QUARN_METHOD(get_Closed);
    QUARN_METHOD(set_Closed);
    QUARN_METHOD(AddPoint);
    QUARN_METHOD(SetPoint);
    QUARN_METHOD(AddCircle);
    QUARN_METHOD(AddArc);
    QUARN_METHOD(AddRoundedCorner);
    QUARN_METHOD(GetLength);
    QUARN_METHOD(ToSegments);
    QUARN_METHOD(CreateStroke);
    QUARN_METHOD(CreateFill);
    QUARN_METHOD(GetTriangles);
    QUARN_METHOD(Write);
    QUARN_METHOD(Read);
}

}  // namespace Game

QUARN_DEFINE(Game::SegmentList);
QUARN_DEFINE(Game::PointPath);
