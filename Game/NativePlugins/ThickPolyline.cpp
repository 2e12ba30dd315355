#include "Game/NativePlugins/ThickPolyline.h"

#include <cmath>
#include <memory>

#include "Game/NativePlugins/PluginReport.h"

namespace
{

struct Point
{
    float x, y;
};

Point operator+(Point a, Point b)
{
    return {a.x + b.x, a.y + b.y};
}
Point operator-(Point a, Point b)
{
    return {a.x - b.x, a.y - b.y};
}
Point operator*(Point a, float s)
{
    return {a.x * s, a.y * s};
}

constexpr Point kZeroOffset{0.0f, 0.0f};
// A segment shorter than 0.01 is dropped (compared squared).
constexpr float kMinSegmentLengthSq = 0.0001f;
// The mitre corner lies at most this far from its joint (squared: 100).
constexpr float kMitreLimit = 10.0f;

struct PolylineSegment
{
    Point start, end;
    Point direction;  // unit
    float length;

    // The offset towards the band: the direction turned a quarter to the left.
    Point Offset() const { return {-direction.y, direction.x}; }
};

bool MakeSegment(PolylineSegment& segment, Point p0, Point p1)
{
    Point d = p1 - p0;
    float lengthSq = d.x * d.x + d.y * d.y;
    if (lengthSq < kMinSegmentLengthSq)
        return false;
    float length = std::sqrt(lengthSq);
    segment = {p0, p1, {d.x / length, d.y / length}, length};
    return true;
}

// Where the infinite lines through the two segments meet; false when they
// are parallel.
bool IntersectSegmentLines(const PolylineSegment& a, const PolylineSegment& b, Point& out)
{
    Point r = a.end - a.start;
    Point s = b.end - b.start;
    float denominator = r.x * s.y - r.y * s.x;
    if (denominator == 0.0f)
        return false;
    Point q = b.start - a.start;
    float t = (q.x * s.y - q.y * s.x) / denominator;
    out = a.start + r * t;
    return true;
}

// The shared outer corner of a join that turns towards the band: where the
// two offset edges meet, pulled back to kMitreLimit from the joint. False
// when the polyline goes straight on or turns away from the band.
bool JoinOffsetSegments(const PolylineSegment& a, const PolylineSegment& b, Point& out)
{
    if (a.direction.y * b.direction.x - a.direction.x * b.direction.y >= 0.0f)
        return false;
    PolylineSegment outerA = a;
    outerA.start = a.start + a.Offset();
    outerA.end = a.end + a.Offset();
    PolylineSegment outerB = b;
    outerB.start = b.start + b.Offset();
    outerB.end = b.end + b.Offset();
    Point corner;
    if (!IntersectSegmentLines(outerA, outerB, corner))
        return false;
    Point joint = a.end;
    Point away = corner - joint;
    float distanceSq = away.x * away.x + away.y * away.y;
    if (distanceSq > kMitreLimit * kMitreLimit)
        corner = joint + away * (kMitreLimit / std::sqrt(distanceSq));
    out = corner;
    return true;
}

// The caller's arrays and their counts, appended to in place.
struct Band
{
    float* positions;
    float* offsets;
    std::int32_t* alphas;
    std::int32_t* indices;
    std::int32_t vertexCount;
    std::int32_t indexCount;

    void AddIndex(std::int32_t index) { indices[indexCount++] = index; }

    // Reuses the first vertex equal in every field (floats compared with ==)
    // or writes a new one; either way appends its index and returns it.
    std::int32_t AddVertex(Point position, Point offset, std::int32_t alpha)
    {
        std::int32_t found = 0;
        for (; found < vertexCount; ++found)
        {
            const float* p = positions + 2 * found;
            const float* o = offsets + 2 * found;
            if (p[0] == position.x && p[1] == position.y && o[0] == offset.x && o[1] == offset.y &&
                alphas[found] == alpha)
                break;
        }
        if (found == vertexCount)
        {
            positions[2 * found] = position.x;
            positions[2 * found + 1] = position.y;
            offsets[2 * found] = offset.x;
            offsets[2 * found + 1] = offset.y;
            alphas[found] = alpha;
            ++vertexCount;
        }
        AddIndex(found);
        return found;
    }

    // The alpha of the first vertex at exactly this position; 255 with none.
    std::int32_t LookupVertexAlpha(Point position) const
    {
        for (std::int32_t i = 0; i < vertexCount; ++i)
            if (positions[2 * i] == position.x && positions[2 * i + 1] == position.y)
                return alphas[i];
        return 255;
    }
};

// The segments between the kept points (closing back to point 0 when
// closed), into table; returns their number.
std::int32_t BuildSegments(PolylineSegment* table, const float* points, std::int32_t pointCount, bool closed)
{
    std::int32_t count = 0;
    std::int32_t from = 0;
    std::int32_t last = closed ? pointCount : pointCount - 1;
    for (std::int32_t i = 1; i <= last; ++i)
    {
        std::int32_t to = i % pointCount;
        Point p0{points[2 * from], points[2 * from + 1]};
        Point p1{points[2 * to], points[2 * to + 1]};
        if (MakeSegment(table[count], p0, p1))
        {
            ++count;
            from = i;
        }
    }
    return count;
}

// The wedge that closes the gap at the end of a segment whose join with the
// next one turns away from the band: one triangle below 90 degrees, two
// around the bisector from 90 degrees on.
void AddGap(Band& band, const PolylineSegment& segment, const PolylineSegment& next, std::int32_t endVertex,
            std::int32_t endAlpha)
{
    Point n = segment.Offset();
    Point nn = next.Offset();
    Point end = segment.end;
    float dot = segment.direction.x * next.direction.x + segment.direction.y * next.direction.y;
    band.AddIndex(endVertex);
    band.AddVertex(end, n, 0);
    if (dot > 0.0f)
    {
        band.AddVertex(end, nn, 0);
        return;
    }
    // An exact reversal leaves no bisector (n + nn is zero): the wedge then
    // folds onto this segment's own offset instead of dividing by zero.
    Point sum = n + nn;
    float length = std::sqrt(sum.x * sum.x + sum.y * sum.y);
    Point bisector = length > 0.0f ? sum * (1.0f / length) : n;
    std::int32_t middle = band.AddVertex(end, bisector, 0);
    band.AddVertex(end, kZeroOffset, endAlpha);
    band.AddIndex(middle);
    band.AddVertex(end, nn, 0);
}

void AddBand(Band& band, const PolylineSegment* segments, std::int32_t count, bool closed, bool inheritAlpha)
{
    bool previousJoined = false;
    Point previousCorner{};
    if (closed && count >= 1)
        previousJoined = JoinOffsetSegments(segments[count - 1], segments[0], previousCorner);

    for (std::int32_t k = 0; k < count; ++k)
    {
        const PolylineSegment& segment = segments[k];
        Point n = segment.Offset();
        Point startCorner = previousJoined ? previousCorner : segment.start + n;
        const PolylineSegment* next = k < count - 1 ? &segments[k + 1] : (closed ? &segments[0] : nullptr);
        Point joinCorner;
        bool joined = next && JoinOffsetSegments(segment, *next, joinCorner);
        Point endCorner = joined ? joinCorner : segment.end + n;

        std::int32_t startAlpha = inheritAlpha ? band.LookupVertexAlpha(segment.start) : 255;
        std::int32_t endAlpha = inheritAlpha ? band.LookupVertexAlpha(segment.end) : 255;

        std::int32_t v1 = band.AddVertex(segment.start, kZeroOffset, startAlpha);
        std::int32_t v2 = band.AddVertex(segment.end, endCorner - segment.end, 0);
        std::int32_t v3 = band.AddVertex(segment.end, kZeroOffset, endAlpha);
        band.AddIndex(v1);
        band.AddVertex(segment.start, startCorner - segment.start, 0);
        band.AddIndex(v2);

        if (next && !joined)
            AddGap(band, segment, *next, v3, endAlpha);
        previousJoined = joined;
        previousCorner = endCorner;
    }
}

bool Fits(std::int32_t count, std::int32_t capacity, std::int32_t segments, std::int32_t perSegment)
{
    return static_cast<std::int64_t>(count) + static_cast<std::int64_t>(segments) * perSegment <= capacity;
}

}  // namespace

extern "C" void BuildThickPolyline(float* positions, float* offsets, std::int32_t* alphas, std::int32_t* vertexCount,
                                   std::int32_t* indices, std::int32_t* indexCount, const float* points,
                                   std::int32_t pointCount, std::int32_t closed, std::int32_t inheritAlpha,
                                   std::int32_t vertexCapacity, std::int32_t indexCapacity)
{
    if (*vertexCount < 0 || *vertexCount > vertexCapacity || *indexCount < 0 || *indexCount > indexCapacity)
    {
        NativePlugins::PluginReport("BuildThickPolyline: counts %d and %d lie outside arrays of %d and %d; refused",
                                    *vertexCount, *indexCount, vertexCapacity, indexCapacity);
        return;
    }
    if (pointCount < 2)
        return;

    bool isClosed = closed > 0;
    PolylineSegment fixedTable[NativePlugins::kFixedSegmentTablePoints + 1];
    std::unique_ptr<PolylineSegment[]> temporaryTable;
    PolylineSegment* table = fixedTable;
    if (pointCount >= NativePlugins::kFixedSegmentTablePoints)
    {
        temporaryTable = std::make_unique<PolylineSegment[]>(static_cast<std::size_t>(pointCount) + 1);
        table = temporaryTable.get();
    }
    std::int32_t segments = BuildSegments(table, points, pointCount, isClosed);
    if (segments == 0)
        return;
    if (!Fits(*vertexCount, vertexCapacity, segments, NativePlugins::kBandVerticesPerSegment) ||
        !Fits(*indexCount, indexCapacity, segments, NativePlugins::kBandIndicesPerSegment))
    {
        NativePlugins::PluginReport(
            "BuildThickPolyline: %d segments may not fit arrays of %d vertices (%d used) and %d indices (%d used); "
            "refused",
            segments, vertexCapacity, *vertexCount, indexCapacity, *indexCount);
        return;
    }

    Band band{positions, offsets, alphas, indices, *vertexCount, *indexCount};
    AddBand(band, table, segments, isClosed, inheritAlpha > 0);
    *vertexCount = band.vertexCount;
    *indexCount = band.indexCount;
}
