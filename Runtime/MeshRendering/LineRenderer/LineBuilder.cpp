/*
 * Turns a polyline into a triangle strip in two passes. The first moves the positions into the
 * alignment space and finds each point's segment length, unit normal and corner offset. The second
 * walks the points in order, samples width and colour, and emits vertex pairs that go back to
 * world space as they are written. Emitting reads neighbouring points too, so the first pass must
 * be complete by then. The vertex count is worked out separately and must follow any change to how
 * many pairs are emitted, or the strip is cut off at its capacity.
 */
#include "Runtime/MeshRendering/LineRenderer/LineBuilder.h"

#include <algorithm>
#include <cmath>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/FloatMath.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/MeshRendering/LineRenderer/LineParameters.h"

namespace
{
constexpr float kMinSquaredLength = 1e-6f;
constexpr float kMaxMiterLength = 4.0f;

int ClampRoundVertices(int count)
{
    return std::clamp(count, 0, kMaxLineRoundVertices);
}

// One point of the line in the alignment space with what the strip needs of
// it; all of a line's points are one allocation.
struct WorkPoint
{
    Vector4f point;
    Vector2f normal;
    Vector2f offset;     // the corner offset of this point (interior points)
    float length = 0;    // of the segment ending here
    float distance = 0;  // running sum of the lengths, this one included
};

float Dot4(const Vector4f& a, const Vector4f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

Vector2f Rotate(const Vector2f& v, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return Vector2f(v.x * c - v.y * s, v.x * s + v.y * c);
}

// Each component keeps its sign and is at least 0.01 in size, so a point on
// an axis of the camera still gives a normal.
float AwayFromZero(float value)
{
    const float size = std::max(std::fabs(value), 0.01f);
    return value < 0.0f ? -size : size;
}

struct PointStyle
{
    ColorRGBA32 color;
    float u = 0;
    float halfWidth = 0;
};

struct StripWriter
{
    LineVertex* out;
    uint32_t capacity;
    const Matrix4x4f& toWorld;
    uint32_t written = 0;

    void Emit(const Vector2f& xy, float z, const PointStyle& style, float v)
    {
        // Surplus vertices are dropped, so the buffer is never overrun and written never passes
        // capacity.
        if (written >= capacity)
            return;
        out[written++] = LineVertex{toWorld.MultiplyPoint3(Vector3f(xy.x, xy.y, z)), style.color, style.u, v};
    }
};

Vector2f XY(const Vector4f& p)
{
    return Vector2f(p.x, p.y);
}

// Transforms the positions and finds each point's segment length, normal
// and corner offset. Closed lines get the last position before the first and
// the first two after the last, so every strip point is interior.
void PrepareWorkPoints(WorkPoint* work, uint32_t count, const LineParameters& parameters, const Matrix4x4f& toAlignment,
                       const Vector3f* positions, uint32_t n, bool closed)
{
    auto place = [&](uint32_t slot, const Vector3f& p) {
        work[slot].point = toAlignment.MultiplyVector4(Vector4f(p.x, p.y, p.z, 1.0f));
    };
    // With three positions the slots become P2 P0 P1 P2 P0 P1. The copies read slots filled by the
    // loop, so they come after it, and slot 2 is filled because a line has at least two positions.
    if (closed)
    {
        for (uint32_t i = 0; i < n; ++i)
            place(i + 1, positions[i]);
        work[0].point = work[n].point;
        work[n + 1].point = work[1].point;
        work[n + 2].point = work[2].point;
    }
    else
        for (uint32_t i = 0; i < n; ++i)
            place(i, positions[i]);

    Vector4f lastGood(1.0f, 0.0f, 0.0f, 0.0f);
    Vector2f lastNormal(0.0f, 1.0f);
    float total = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Point 0 has no segment before it and takes the one to point 1. The direction runs
        // backwards, from a point to the one before it.
        const uint32_t d = std::max(i, 1u);
        Vector4f e = work[d - 1].point - work[d].point;
        const float squared = Dot4(e, e);
        // A closed line's segment from the last position to the first appears twice and is counted
        // only the second time. For three positions slots 2, 3 and 4 count, so slot 1 has distance
        // 0 and slot 4 the full perimeter.
        const bool counted = closed ? (i >= 2 && i < count - 1) : i >= 1;
        work[i].length = counted ? std::sqrt(squared) : 0.0f;
        total += work[i].length;
        work[i].distance = total;
        // A degenerate segment borrows the next one's direction, or the last good one.
        if (squared >= kMinSquaredLength)
            lastGood = e;
        else if (d < count - 1 &&
                 Dot4(work[d].point - work[d + 1].point, work[d].point - work[d + 1].point) >= kMinSquaredLength)
            lastGood = work[d].point - work[d + 1].point;
        e = lastGood;

        Vector2f r;
        // Facing the camera, the normal is the x-y part of the cross product of viewing ray and
        // segment. For e = (-1, 0, 0) and a point at (0, 0, -5) the normal is (0, 1), as in the
        // flat case below.
        if (parameters.alignment == 0)
        {
            const Vector4f& p = work[i].point;
            const float qx = AwayFromZero(p.x), qy = AwayFromZero(p.y), qz = AwayFromZero(p.z);
            r = Vector2f(e.z * qy - e.y * qz, e.x * qz - e.z * qx);
        }
        else
            r = Vector2f(e.y, -e.x);
        const float size = std::sqrt(r.x * r.x + r.y * r.y);
        // A segment along the viewing direction has no normal: keep the last one.
        if (size > 0.0f && std::isfinite(size))
            lastNormal = Vector2f(r.x / size, r.y / size);
        work[i].normal = lastNormal;
    }
    // The normals go in negated, so an offset opposes the normal and a corner's first vertex lands
    // on the same edge (v = 1) as an end point's first vertex. The outermost slots get no offset.
    for (uint32_t j = 0; j + 2 < count; ++j)
    {
        const Vector2f a(-work[j + 1].normal.x, -work[j + 1].normal.y);
        const Vector2f b(-work[j + 2].normal.x, -work[j + 2].normal.y);
        work[j + 1].offset = LineBuilder::MiterOffset(a, b);
    }
}

// Half a turn of rim vertices around an end point, each paired with the point.
void EmitCap(StripWriter& writer, const WorkPoint& point, int caps, bool endCap, const PointStyle& style)
{
    // The start cap turns one way and the end cap the other, so both bulge away from the line. In
    // camera space a positive z reverses the normal, which reverses the turn too.
    const bool flip = endCap != (point.point.z > 0.0f);
    const float step = (flip ? -kPI : kPI) / float(caps + 1);
    const Vector2f centre = XY(point.point);
    for (int k = 0; k <= caps + 1; ++k)
    {
        const Vector2f r = Rotate(point.normal, float(k) * step);
        const Vector2f rim(centre.x + r.x * style.halfWidth, centre.y + r.y * style.halfWidth);
        const float v = float(k) / float(caps + 1);
        if (flip)
        {
            writer.Emit(centre, point.point.z, style, 0.5f);
            writer.Emit(rim, point.point.z, style, v);
        }
        else
        {
            writer.Emit(rim, point.point.z, style, v);
            writer.Emit(centre, point.point.z, style, 0.5f);
        }
    }
}

// A fan of rim vertices from this point's normal to the next one's around a
// pivot on the inner side of the corner.
void EmitRoundCorner(StripWriter& writer, const WorkPoint* work, uint32_t i, int corners, const PointStyle& style)
{
    const WorkPoint& point = work[i];
    // The turn is wrapped into half a turn either way: from 170 to -170 degrees the raw difference
    // of -340 becomes 20.
    float delta = std::atan2(work[i + 1].normal.y, work[i + 1].normal.x) - std::atan2(point.normal.y, point.normal.x);
    if (delta < -kPI)
        delta += 2.0f * kPI;
    else if (delta > kPI)
        delta -= 2.0f * kPI;
    // Picks the inner side: for a left turn in front of the camera the offset, which opposes the
    // normal, is reversed to put the pivot on the normal's side.
    float side = delta >= 0.0f ? -1.0f : 1.0f;
    if (point.point.z > 0.0f)
        side = -side;
    const float h = style.halfWidth;
    const Vector2f pivot(point.point.x + side * point.offset.x * h, point.point.y + side * point.offset.y * h);
    // Needs corners of at least 1 for the division, which EmitPoint ensures. Rims lie a full width
    // from the pivot, and the two branches keep the v = 1 edge first in each pair.
    for (int k = 0; k <= corners; ++k)
    {
        const Vector2f r = Rotate(point.normal, float(k) * delta / float(corners));
        const Vector2f rim(pivot.x + side * 2.0f * h * r.x, pivot.y + side * 2.0f * h * r.y);
        if (side < 0.0f)
        {
            writer.Emit(rim, point.point.z, style, 1.0f);
            writer.Emit(pivot, point.point.z, style, 0.0f);
        }
        else
        {
            writer.Emit(pivot, point.point.z, style, 1.0f);
            writer.Emit(rim, point.point.z, style, 0.0f);
        }
    }
}

void EmitPoint(StripWriter& writer, const WorkPoint* work, uint32_t count, uint32_t i, bool closed, int corners,
               int caps, const PointStyle& style)
{
    const WorkPoint& point = work[i];
    const float h = style.halfWidth;
    const Vector2f p = XY(point.point);
    const bool endPoint = !closed && (i == 0 || i == count - 1);
    if (endPoint)
    {
        // The start cap goes before the edge pair and the end cap after it, because a strip must
        // run along the line in order.
        if (i == 0 && caps >= 1)
            EmitCap(writer, point, caps, false, style);
        const Vector2f& normal = work[std::min(i + 1, count - 1)].normal;
        writer.Emit(Vector2f(p.x - normal.x * h, p.y - normal.y * h), point.point.z, style, 1.0f);
        writer.Emit(Vector2f(p.x + normal.x * h, p.y + normal.y * h), point.point.z, style, 0.0f);
        if (i == count - 1 && caps >= 1)
            EmitCap(writer, point, caps, true, style);
        return;
    }
    if (corners >= 1)
    {
        EmitRoundCorner(writer, work, i, corners, style);
        return;
    }
    // A segment shorter than the half width would let the mitre overshoot it:
    // average with the neighbouring corner.
    Vector2f m = point.offset;
    // The index tests keep the average to neighbours that have an offset: slot 0 and the last slot
    // never get one.
    if (h > work[i + 1].length && i + 2 < count)
        m = Vector2f((point.offset.x + work[i + 1].offset.x) * 0.5f, (point.offset.y + work[i + 1].offset.y) * 0.5f);
    else if (i >= 2 && h > point.length)
        m = Vector2f((point.offset.x + work[i - 1].offset.x) * 0.5f, (point.offset.y + work[i - 1].offset.y) * 0.5f);
    writer.Emit(Vector2f(p.x + m.x * h, p.y + m.y * h), point.point.z, style, 1.0f);
    writer.Emit(Vector2f(p.x - m.x * h, p.y - m.y * h), point.point.z, style, 0.0f);
}
}  // namespace

uint64_t CountLineVertices(uint32_t positions, int cornerVertices, int capVertices, bool closed)
{
    if (positions < 2)
        return 0;
    const uint64_t n = positions;
    const uint64_t corners = uint64_t(ClampRoundVertices(cornerVertices));
    const uint64_t caps = uint64_t(ClampRoundVertices(capVertices));
    const uint64_t stripPoints = closed ? n + 1 : n;
    const uint64_t cornerPoints = closed ? n + 1 : n - 2;
    // Two caps of 2 * (caps + 2) vertices. An open line of 4 points with 2 corner and 3 cap
    // vertices gives 8 + 8 + 20 = 36.
    const uint64_t capCount = !closed && caps >= 1 ? 4 * caps + 8 : 0;
    return 2 * stripPoints + 2 * corners * cornerPoints + capCount;
}

Vector2f LineBuilder::MiterOffset(const Vector2f& a, const Vector2f& b)
{
    // Each offset edge is a line through the tip of its normal, at right angles to it. A normal
    // along x makes it vertical; the clamp turns the infinite slope into a finite one.
    const float m1 = std::clamp(a.x / -a.y, -100000.0f, 100000.0f);
    const float m2 = std::clamp(-b.x / b.y, -100000.0f, 100000.0f);
    Vector2f offset = a;
    // Equal slopes mean parallel edges without a single crossing, and would divide by zero below:
    // the offset stays a.
    if (!(std::fabs(m1 - m2) < 1e-5f))
    {
        const float c1 = a.y - m1 * a.x;
        const float c2 = b.y - m2 * b.x;
        // For a = (0, 1) and b = (1, 0) the edges cross at about (1, 1).
        const float x = (c2 - c1) / (m1 - m2);
        const float y = m1 * x + c1;
        const Vector2f minus(a.x - b.x, a.y - b.y), plus(a.x + b.x, a.y + b.y);
        // Fades from a to the crossing: within about 8 degrees of straight or of reversed the
        // factor falls below 1, so the offset does not jump as a corner flattens or folds.
        const float f = std::min(std::clamp(50.0f * (minus.x * minus.x + minus.y * minus.y), 0.0f, 1.0f),
                                 std::clamp(50.0f * (plus.x * plus.x + plus.y * plus.y), 0.0f, 1.0f));
        offset = Vector2f(a.x + (x - a.x) * f, a.y + (y - a.y) * f);
    }
    const float length = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    if (length > kMaxMiterLength)
        offset = Vector2f(offset.x * kMaxMiterLength / length, offset.y * kMaxMiterLength / length);
    return offset;
}

uint32_t LineBuilder::BuildStrip(LineVertex* out, uint32_t capacity, const LineParameters& parameters,
                                 const Matrix4x4f& toAlignment, const Matrix4x4f& toWorld, const Vector3f* positions,
                                 uint32_t positionCount, bool closed)
{
    if (out == nullptr || positionCount < 2)
        return 0;
    const uint32_t n = positionCount;
    const uint32_t count = closed ? n + 3 : n;
    dynamic_array<WorkPoint> work(kMemTempAlloc);
    work.resize_initialized(count);
    PrepareWorkPoints(work.data(), count, parameters, toAlignment, positions, n, closed);

    const int corners = ClampRoundVertices(parameters.numCornerVertices);
    const int caps = ClampRoundVertices(parameters.numCapVertices);
    // Keeps the divisions below defined when all points coincide.
    const float total = std::max(work[count - 1].distance, 1e-6f);
    AnimationCurve::Cache widthCache;
    StripWriter writer{out, capacity, toWorld};
    // Slots 0 and n + 2 of a closed line only lend their data to neighbours and are not emitted,
    // which leaves n + 1 strip points.
    const uint32_t first = closed ? 1 : 0;
    const uint32_t last = closed ? n + 1 : n - 1;
    for (uint32_t i = first; i <= last; ++i)
    {
        float t, u;
        switch (parameters.textureMode)
        {
        case kLineTextureTile:
            t = work[i].distance / total;
            u = work[i].distance;
            break;
        case kLineTextureDistributePerSegment: t = u = float(i) / float(count - 1); break;
        case kLineTextureRepeatPerSegment:
            t = float(i) / float(count - 1);
            u = float(i);
            break;
        default: t = u = work[i].distance / total; break;
        }
        t = std::clamp(t, 0.0f, 1.0f);
        PointStyle style;
        style.color = parameters.colorGradient.Evaluate(t);
        style.u = u;
        style.halfWidth = parameters.widthCurve.Evaluate(t, widthCache) * parameters.widthMultiplier * 0.5f;
        EmitPoint(writer, work.data(), count, i, closed, corners, caps, style);
    }
    return writer.written;
}
