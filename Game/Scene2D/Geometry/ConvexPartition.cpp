/*
 * Decompose turns a counter-clockwise outline into convex pieces by cutting at one reflex corner
 * at a time. Pieces wait on a stack: Split either reports one as finished or hands back two parts,
 * which return to the stack one level deeper. SplitAt chooses the cut, with Ring for wrapped
 * indexes, turn tests and visibility. NoSimpler and a split budget make the loop end on malformed
 * outlines. Finished pieces pass through Cleaned before they become arrays.
 */
#include "Game/Scene2D/Geometry/ConvexPartition.h"

#include <cmath>
#include <string>
#include <vector>

#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using OmbraEngine::Vector2;
using quarn::Ref;

namespace
{

// Value points only: a plain vector holds no managed reference.
using Points = std::vector<Vector2>;

constexpr float kFloatMax = 3.4028235e38f;

// Twice the signed area of the triangle abc: positive when c is left of ab.
float Area(Vector2 a, Vector2 b, Vector2 c)
{
    // For (0, 0), (1, 0), (0, 1) this gives 1; swapping two of the points flips the sign.
    return a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y);
}
// Strict: a point exactly on the line is neither Left nor Right, while LeftOn and RightOn both
// accept it.
bool Left(Vector2 a, Vector2 b, Vector2 c)
{
    return Area(a, b, c) > 0.0f;
}
bool LeftOn(Vector2 a, Vector2 b, Vector2 c)
{
    return Area(a, b, c) >= 0.0f;
}
bool Right(Vector2 a, Vector2 b, Vector2 c)
{
    return Area(a, b, c) < 0.0f;
}
bool RightOn(Vector2 a, Vector2 b, Vector2 c)
{
    return Area(a, b, c) <= 0.0f;
}
bool Collinear(Vector2 a, Vector2 b, Vector2 c, float tolerance)
{
    // The area grows with edge length as well as with the bend. The points (0, 0), (4, 0.25), (8,
    // 0) give -2, so they are collinear at tolerance 2 but not at 1.
    const float area = Area(a, b, c);
    return area >= -tolerance && area <= tolerance;
}

float SquareDist(Vector2 a, Vector2 b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    return dx * dx + dy * dy;
}

bool NearZero(float value)
{
    return std::fabs(value) <= OmbraEngine::Mathf::Epsilon;
}

// A polygon's points with wrapped access; n > 0.
class Ring
{
public:
    explicit Ring(const Points& points) : m_Points(points), m_Count(static_cast<std::int32_t>(points.size())) {}

    std::int32_t Count() const { return m_Count; }
    // In C++ % keeps the sign of i, so n is added before the second %: with 5 points, -1 becomes 4
    // and 5 becomes 0. The 64-bit index keeps i - 1 and i + 1 from overflowing at the ends of the
    // int range.
    std::int32_t Wrap(std::int64_t i) const { return static_cast<std::int32_t>(((i % m_Count) + m_Count) % m_Count); }
    Vector2 At(std::int64_t i) const { return m_Points[static_cast<std::size_t>(Wrap(i))]; }
    // A right turn in a counter-clockwise outline is a corner of more than 180 degrees inside.
    // Collinear corners do not count and so cause no split.
    bool Reflex(std::int64_t i) const { return Right(At(i - 1), At(i), At(i + 1)); }

    std::int32_t ReflexCount() const
    {
        std::int32_t count = 0;
        for (std::int32_t i = 0; i < m_Count; ++i)
            count += Reflex(i) ? 1 : 0;
        return count;
    }

    Points Copy(std::int64_t i, std::int64_t j) const
    {
        // Rounds the gap up to whole turns. With n = 5, i = 3 and j = 1 the turn count is (2 + 4)
        // / 5 = 1, so j becomes 6 and points 3, 4, 0, 1 are copied. Equal i and j give a single
        // point.
        if (j < i)
            j += (i - j + m_Count - 1) / m_Count * m_Count;
        Points piece;
        piece.reserve(static_cast<std::size_t>(j - i + 1));
        for (std::int64_t k = i; k <= j; ++k)
            piece.push_back(At(k));
        return piece;
    }

    bool CanSee(std::int64_t i, std::int64_t j) const
    {
        // The cheap corner tests come first. A neighbour of i fails here, because it lies on the
        // boundary line of the corner.
        if (Blocked(i, j) || Blocked(j, i))
            return false;
        for (std::int32_t k = 0; k < m_Count; ++k)
        {
            const std::int32_t next = (k + 1) % m_Count;
            if (k == i || k == j || next == i || next == j)
                continue;
            Vector2 crossing;
            if (ConvexPartition::SegmentIntersect(At(i), At(j), At(k), At(k + 1), true, true, crossing))
                return false;
        }
        return true;
    }

private:
    // Whether the diagonal i-j leaves the polygon at corner i.
    bool Blocked(std::int64_t i, std::int64_t j) const
    {
        // The inside of a corner lies left of its outgoing edge and right of the line back to the
        // previous point. A reflex corner is open when j meets either condition, so both must fail
        // to block it; a convex corner needs both.
        if (Reflex(i))
            return LeftOn(At(i), At(i - 1), At(j)) && RightOn(At(i), At(i + 1), At(j));
        return RightOn(At(i), At(i + 1), At(j)) || LeftOn(At(i), At(i - 1), At(j));
    }

    // A reference, so the points must outlive the ring and keep their number.
    const Points& m_Points;
    std::int32_t m_Count;
};

// The choice of the diagonal's far end j from reflex corner i: near points
// first, then reflex corners the diagonal leaves convex.
float DiagonalScore(const Ring& ring, std::int64_t i, std::int64_t j)
{
    // The distance term is at most 1, so the step added below ranks first and distance decides
    // within a step. A reflex corner at squared distance 99 scores at least 2.01 and beats a
    // convex one at squared distance 1, which scores 1.5.
    float score = 1.0f / (SquareDist(ring.At(i), ring.At(j)) + 1.0f);
    if (!ring.Reflex(j))
        return score + 1.0f;
    if (RightOn(ring.At(j - 1), ring.At(j), ring.At(i)) && LeftOn(ring.At(j + 1), ring.At(j), ring.At(i)))
        return score + 3.0f;
    return score + 2.0f;
}

// Splits the polygon at reflex corner i into lower and upper.
void SplitAt(const Ring& ring, std::int32_t i, Points& lower, Points& upper)
{
    // The two edges at i, extended past it into the polygon, bound a wedge; a cut ending inside it
    // leaves i convex in both parts. lowerIndex is the wedge's first corner, upperIndex its last.
    // For (0, 0), (2, -2), (2, 4), (-2, 4), (-2, -2) and i = 0 the rays hit the sides at (2, 2)
    // and (-2, 2), giving 2 and 3.
    const std::int32_t n = ring.Count();
    float lowerDist = kFloatMax;
    float upperDist = kFloatMax;
    std::int64_t lowerIndex = 0;
    std::int64_t upperIndex = 0;
    Vector2 lowerInt;
    Vector2 upperInt;
    for (std::int32_t j = 0; j < n; ++j)
    {
        // Only one end may lie strictly left, so a corner exactly on the line is counted for one
        // edge, not two, and the edge cannot be parallel to the line.
        if (Left(ring.At(i - 1), ring.At(i), ring.At(j)) && RightOn(ring.At(i - 1), ring.At(i), ring.At(j - 1)))
        {
            const Vector2 p = ConvexPartition::LineIntersect(ring.At(i - 1), ring.At(i), ring.At(j), ring.At(j - 1));
            const float d = SquareDist(ring.At(i), p);
            // The line also runs backwards from i; this side test keeps the crossings ahead of it.
            if (Right(ring.At(i + 1), ring.At(i), p) && d < lowerDist)
            {
                lowerDist = d;
                lowerInt = p;
                lowerIndex = j;
            }
        }
        // The mirrored search along the ray from i + 1 through i. It stores the edge's start, the
        // last corner before that ray.
        if (Left(ring.At(i + 1), ring.At(i), ring.At(j + 1)) && RightOn(ring.At(i + 1), ring.At(i), ring.At(j)))
        {
            const Vector2 p = ConvexPartition::LineIntersect(ring.At(i + 1), ring.At(i), ring.At(j), ring.At(j + 1));
            const float d = SquareDist(ring.At(i), p);
            if (Left(ring.At(i - 1), ring.At(i), p) && d < upperDist)
            {
                upperDist = d;
                upperInt = p;
                upperIndex = j;
            }
        }
    }
    // True when one edge crosses both rays. For (0, 0), (2, -2), (6, 4), (-6, 4), (-2, -2) and i =
    // 0 the crossings are (4, 4) and (-4, 4), the indexes 3 and 2, and both parts gain the point
    // (0, 4).
    if (lowerIndex == (upperIndex + 1) % n)
    {
        // No corner to aim at: cut to the middle of the two crossings.
        const Vector2 middle = (lowerInt + upperInt) * 0.5f;
        lower = ring.Copy(i, upperIndex);
        lower.push_back(middle);
        upper = ring.Copy(lowerIndex, i);
        upper.push_back(middle);
        return;
    }
    while (upperIndex < lowerIndex)
        upperIndex += n;
    // Remains the cut if CanSee rejects the whole range; scores are above 0, so the first visible
    // corner replaces it.
    std::int64_t best = lowerIndex;
    float bestScore = 0.0f;
    for (std::int64_t j = lowerIndex; j <= upperIndex; ++j)
    {
        if (!ring.CanSee(i, j))
            continue;
        const float score = DiagonalScore(ring, i, j);
        // On a tie the earlier corner stays. In the first example corners 2 and 3 both score 1 +
        // 1/21, so lower gets points 0, 1, 2 and upper gets 2, 3, 4, 0.
        if (score > bestScore)
        {
            best = j;
            bestScore = score;
        }
    }
    lower = ring.Copy(i, best);
    upper = ring.Copy(best, i);
}

// One step of the decomposition: the two parts of a piece that is not yet
// convex, or of a convex piece with too many points; false for a finished piece.
bool Split(const Points& piece, Points& lower, Points& upper)
{
    const Ring ring(piece);
    for (std::int32_t i = 0; i < ring.Count(); ++i)
        if (ring.Reflex(i))
        {
            SplitAt(ring, i, lower, upper);
            return true;
        }
    if (ring.Count() <= ConvexPartition::MaxPolygonVertices)
        return false;
    // The halves share points 0 and n / 2, so 51 points give 26 and 27. With a setting of 2, the
    // upper half of a triangle is the whole triangle again, which NoSimpler stops.
    lower = ring.Copy(0, ring.Count() / 2);
    upper = ring.Copy(ring.Count() / 2, 0);
    return true;
}

// A part no simpler than its piece: as many points and as many reflex corners.
bool NoSimpler(const Points& piece, const Points& part)
{
    // A part with fewer points is progress. One of equal size must have fewer reflex corners, or
    // the same cut could repeat without end.
    if (part.size() < piece.size() || part.size() < 3)
        return false;
    return Ring(part).ReflexCount() >= Ring(piece).ReflexCount();
}

Points Simplified(const Points& piece, float tolerance)
{
    if (piece.size() < 3)
        return piece;
    // Each point is judged by its neighbours in the input, not by those already kept, so a pass
    // can leave new collinear points behind. A piece lying wholly on one line comes out empty.
    const Ring ring(piece);
    Points kept;
    for (std::int32_t i = 0; i < ring.Count(); ++i)
        if (!Collinear(ring.At(i - 1), ring.At(i), ring.At(i + 1), tolerance))
            kept.push_back(ring.At(i));
    return kept;
}

void Warn(const std::string& text)
{
    OmbraEngine::Debug::LogWarning(quarn::Str("ConvexPartition: " + text));
}

struct Work
{
    Points points;
    std::int32_t depth = 0;
};

// Every level of the decomposition cleans the pieces below it once more.
Points Cleaned(const Work& piece)
{
    Points points = piece.points;
    // Allows depth + 1 passes, so an uncut outline gets one. A pass that drops nothing ends the
    // loop, since the next would see the same points.
    for (std::int32_t pass = 0; pass <= piece.depth; ++pass)
    {
        Points next = Simplified(points, 0.0f);
        if (next.size() == points.size())
            break;
        points = std::move(next);
    }
    return points;
}

Points ToPoints(const Ref<ConvexPartition::PointList>& list)
{
    Points points;
    points.reserve(static_cast<std::size_t>(list->Count()));
    for (std::int32_t i = 0; i < list->Count(); ++i)
        points.push_back((*list)[i]);
    return points;
}

Ref<ConvexPartition::PointList> ToList(const Points& points)
{
    auto list = quarn::New<ConvexPartition::PointList>(static_cast<std::int32_t>(points.size()));
    for (const Vector2& point : points)
        list->Add(point);
    return list;
}

Ref<quarn::Array<Vector2>> ToArray(const Points& points)
{
    auto array = quarn::Array<Vector2>::New(static_cast<std::int32_t>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i)
        (*array)[static_cast<std::int32_t>(i)] = points[i];
    return array;
}

}  // namespace

Ref<ConvexPartition::PieceList> ConvexPartition::Decompose(Ref<PointList> points)
{
    std::vector<Work> pending;
    pending.push_back({ToPoints(points), 0});
    // 10 outline points allow 8 * 10 + 64 = 144 splits; only accepted splits count.
    const std::int64_t splitBudget = 8 * static_cast<std::int64_t>(pending.back().points.size()) + 64;
    std::int64_t splits = 0;
    bool budgetReported = false;
    std::vector<Work> finished;
    while (!pending.empty())
    {
        Work piece = std::move(pending.back());
        pending.pop_back();
        Points lower;
        Points upper;
        if (piece.points.size() < 3 || !Split(piece.points, lower, upper))
        {
            finished.push_back(std::move(piece));
            continue;
        }
        // Tested after Split, so finished pieces still pass without a warning once the budget is
        // spent, and the loop goes on until the stack is empty.
        if (splits == splitBudget)
        {
            if (!budgetReported)
                Warn("the outline needs more splits than a simple polygon; the pieces not yet split are kept as "
                     "they are");
            budgetReported = true;
            finished.push_back(std::move(piece));
            continue;
        }
        // One part that is no simpler discards the whole split. This warning is written for each
        // such piece, the budget warning once per call.
        if (NoSimpler(piece.points, lower) || NoSimpler(piece.points, upper))
        {
            Warn("a piece of " + std::to_string(piece.points.size()) +
                 " points does not split into simpler pieces; it is kept as it is");
            finished.push_back(std::move(piece));
            continue;
        }
        ++splits;
        // The lower part and everything it splits into come first.
        pending.push_back({std::move(upper), piece.depth + 1});
        // Pushed last and so popped first; swapping the two pushes would change the order of the
        // result.
        pending.push_back({std::move(lower), piece.depth + 1});
    }
    auto result = quarn::New<PieceList>();
    for (const Work& piece : finished)
    {
        Points cleaned = Cleaned(piece);
        if (!cleaned.empty())
            result->Add(ToArray(cleaned));
    }
    return result;
}

Vector2 ConvexPartition::At(Ref<PointList> points, std::int32_t i)
{
    const Points copy = ToPoints(points);
    // Wrap takes the index modulo the count, so an empty list must stop here.
    if (copy.empty())
        quarn::Throw<quarn::ArgumentOutOfRangeException>("points");
    return Ring(copy).At(i);
}

Ref<ConvexPartition::PointList> ConvexPartition::Copy(Ref<PointList> points, std::int32_t i, std::int32_t j)
{
    const Points copy = ToPoints(points);
    if (copy.empty())
        return quarn::New<PointList>();
    // No split copies more than twice round the polygon.
    if (j >= i && static_cast<std::int64_t>(j) - i >= 2 * static_cast<std::int64_t>(copy.size()))
        quarn::Throw<quarn::ArgumentOutOfRangeException>("j");
    // A j below i needs no check, as it is raised to at most n - 1 past i. With 4 points and i =
    // 0, j = 7 copies 8 points and j = 8 is refused.
    return ToList(Ring(copy).Copy(i, j));
}

bool ConvexPartition::CanSee(Ref<PointList> points, std::int32_t i, std::int32_t j)
{
    const Points copy = ToPoints(points);
    return !copy.empty() && Ring(copy).CanSee(i, j);
}

Vector2 ConvexPartition::LineIntersect(Vector2 p1, Vector2 p2, Vector2 q1, Vector2 q2)
{
    // Writes each line as a * x + b * y = c and solves the pair by Cramer's rule; det is the cross
    // product of the two directions.
    const float a1 = p2.y - p1.y;
    const float b1 = p1.x - p2.x;
    const float c1 = a1 * p1.x + b1 * p1.y;
    const float a2 = q2.y - q1.y;
    const float b2 = q1.x - q2.x;
    const float c2 = a2 * q1.x + b2 * q1.y;
    const float det = a1 * b2 - a2 * b1;
    // A real crossing at the origin returns the same value, so the result alone does not reveal
    // parallel lines.
    if (NearZero(det))
        return Vector2(0.0f, 0.0f);
    return Vector2((b2 * c1 - b1 * c2) / det, (a1 * c2 - a2 * c1) / det);
}

bool ConvexPartition::SegmentIntersect(Vector2 p1, Vector2 p2, Vector2 q1, Vector2 q2, bool firstIsSegment,
                                       bool secondIsSegment, Vector2& point)
{
    const float denom = (q2.y - q1.y) * (p2.x - p1.x) - (q2.x - q1.x) * (p2.y - p1.y);
    if (NearZero(denom))
        return false;
    // ua and ub are the fractions of the way along p1p2 and q1q2. For (0, 0)-(4, 4) and (0, 4)-(4,
    // 0) denom is -32, both are 0.5 and the point is (2, 2). The limits include 0 and 1, so
    // touching an end counts.
    const float ua = ((q2.x - q1.x) * (p1.y - q1.y) - (q2.y - q1.y) * (p1.x - q1.x)) / denom;
    if (firstIsSegment && (ua < 0.0f || ua > 1.0f))
        return false;
    const float ub = ((p2.x - p1.x) * (p1.y - q1.y) - (p2.y - p1.y) * (p1.x - q1.x)) / denom;
    if ((secondIsSegment && (ub < 0.0f || ub > 1.0f)) || (ua == 0.0f && ub == 0.0f))
        return false;
    point = p1 + (p2 - p1) * ua;
    return true;
}

Ref<quarn::Array<Vector2>> ConvexPartition::SimplifyCollinear(Ref<quarn::Array<Vector2>> piece, float tolerance)
{
    // This returns the caller's own array, while longer input gets a new one.
    if (piece->Length() < 3)
        return piece;
    Points points(piece->Data(), piece->Data() + piece->Length());
    return ToArray(Simplified(points, tolerance));
}

}  // namespace Game

QUARN_DEFINE(Game::ConvexPartition);
