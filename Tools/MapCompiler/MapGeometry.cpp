// What the map compiler computes from outlines: a zone's grid candidates and
// the water block with its tree of boxes (MapCompiler.h).

#include <algorithm>
#include <cmath>

#include "Game/Shapes/Geometry2D.h"
#include "Tools/MapCompiler/MapCompiler.h"

namespace map_compiler
{

using Game::BarrierNode;
using Game::Segment2D;
using OmbraEngine::Vector2;
using quarn::Ref;

// Works on grid indices rather than on coordinates: the bounds give the first and last row and
// column, and each grid point is then tested against the zone's triangles. Rows form the outer
// loop, which yields the order promised in the header. A zone without triangles gives an empty
// array, not null.
Ref<quarn::Array<Vector2>> GridCandidates(const Ref<Game::SpawnZoneDef>& zone)
{
    std::vector<Vector2> points;
    const OmbraEngine::Rect bounds = zone->GetBounds();
    if (zone->GetTriangles()->Count() > 0)
    {
        // The range rounds inwards, so no grid point outside the bounds is tried. With bounds from
        // -120 to 130, ceil(-2.4) is -2 and floor(2.6) is 2, so the coordinates run from -100 to
        // 100.
        const auto first = [](float low) { return static_cast<std::int64_t>(std::ceil(low / kGridStep)); };
        const auto last = [](float high) { return static_cast<std::int64_t>(std::floor(high / kGridStep)); };
        for (std::int64_t row = first(bounds.get_yMin()); row <= last(bounds.get_yMax()); ++row)
            for (std::int64_t column = first(bounds.get_xMin()); column <= last(bounds.get_xMax()); ++column)
            {
                // Each coordinate is multiplied out from its whole index, so no rounding error
                // builds up along a row as it would when adding the step repeatedly.
                const float x = static_cast<float>(column) * kGridStep;
                const float y = static_cast<float>(row) * kGridStep;
                for (const Ref<Game::Triangle>& triangle : *zone->GetTriangles())
                    if (triangle->Contains(x, y))
                    {
                        points.emplace_back(x, y);
                        // Triangles of one outline share edges, and outlines may overlap. Stopping
                        // at the first hit lists such a point once.
                        break;
                    }
            }
    }
    auto candidates = quarn::Array<Vector2>::New(static_cast<std::int32_t>(points.size()));
    std::copy(points.begin(), points.end(), candidates->Data());
    return candidates;
}

namespace
{

// Boxes are widened by this much when a segment is tested against them, so
// that a segment along a split line is listed on both sides: listing one
// more is harmless (each query tries a segment once), missing one is not.
constexpr float kTouchSlack = 0.5f;

// An axis-aligned box in map units, (x0, y0) being the low corner and (x1, y1) the high one. Holds
// counts all four sides as inside, so a triangle with a side exactly on a split line still fits
// into a half.
struct Box
{
    float x0, y0, x1, y1;

    bool Holds(Vector2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};

// Whether the segment meets the box widened by kTouchSlack (Liang-Barsky
// clipping of the segment's parameter range).
bool Touches(const Box& box, const Segment2D& segment)
{
    const Vector2 a = segment.start;
    const Vector2 d(segment.end.x - a.x, segment.end.y - a.y);
    float low = 0.0f;
    float high = 1.0f;
    // One entry per side: left, right, low y, high y. p is the segment's movement towards that
    // side and q the start point's distance inside it, negative when the start lies beyond it.
    const float p[4] = {-d.x, d.x, -d.y, d.y};
    const float q[4] = {a.x - (box.x0 - kTouchSlack), (box.x1 + kTouchSlack) - a.x, a.y - (box.y0 - kTouchSlack),
                        (box.y1 + kTouchSlack) - a.y};
    for (int i = 0; i < 4; ++i)
    {
        // The segment runs parallel to this side, so it is either wholly beyond it or not limited
        // by it. This also keeps the division below from dividing by zero.
        if (p[i] == 0.0f)
        {
            if (q[i] < 0.0f)
                return false;
            continue;
        }
        // The parameter at which the segment crosses the side. Negative p means it is entering
        // there and raises low; positive p means it is leaving and lowers high. For a box from x 0
        // to 100 and a segment from x -10 to 10, the left side gives -9.5 / -20, so low becomes
        // 0.475.
        const float t = q[i] / p[i];
        if (p[i] < 0.0f)
            low = std::max(low, t);
        else
            high = std::min(high, t);
        if (low > high)
            return false;
    }
    return true;
}

struct Triangle
{
    Vector2 a, b, c;
};

// Builds the box's node and, below it, the whole subtree. Segments travel down as indices into the
// one shared array, so a segment listed in several leaves is still stored once. Triangles travel
// by value, each ending in exactly one node. The root is called with depth 1, so kMaxTreeDepth
// counts levels including the root.
Ref<BarrierNode> Node(const Box& box, const std::vector<Segment2D>& segments, const std::vector<std::int32_t>& items,
                      const std::vector<Triangle>& triangles, std::int32_t depth)
{
    auto node = quarn::New<BarrierNode>(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
    const bool wide = (box.x1 - box.x0) >= (box.y1 - box.y0);
    float split = 0.0f;
    bool splits = static_cast<std::int32_t>(items.size()) > kLeafSegments && depth < kMaxTreeDepth;
    if (splits)
    {
        std::vector<float> middles;
        for (std::int32_t item : items)
        {
            const Segment2D& s = segments[static_cast<std::size_t>(item)];
            middles.push_back(wide ? (s.start.x + s.end.x) * 0.5f : (s.start.y + s.end.y) * 0.5f);
        }
        // Only the middle element has to be in its sorted place, so a full sort is not needed.
        // With nine midpoints the split is the fifth smallest.
        std::nth_element(middles.begin(), middles.begin() + static_cast<std::ptrdiff_t>(middles.size() / 2),
                         middles.end());
        split = middles[middles.size() / 2];
        // A median on the box's side cuts nothing off.
        splits = wide ? (split > box.x0 && split < box.x1) : (split > box.y0 && split < box.y1);
    }
    // A node that does not split keeps all triangles it was given; one that splits keeps only
    // those that fit neither half.
    std::vector<Triangle> kept = triangles;
    if (splits)
    {
        const Box halves[2] = {wide ? Box{box.x0, box.y0, split, box.y1} : Box{box.x0, box.y0, box.x1, split},
                               wide ? Box{split, box.y0, box.x1, box.y1} : Box{box.x0, split, box.x1, box.y1}};
        std::vector<Triangle> inside[2];
        kept.clear();
        for (const Triangle& t : triangles)
        {
            // The low half is asked first and the search ends there, so a triangle lying on the
            // split line, which both halves hold, is stored once.
            bool placed = false;
            for (int h = 0; h < 2 && !placed; ++h)
                if (halves[h].Holds(t.a) && halves[h].Holds(t.b) && halves[h].Holds(t.c))
                {
                    inside[h].push_back(t);
                    placed = true;
                }
            if (!placed)
                kept.push_back(t);
        }
        // A split node always gets both children, even when one receives no segments, and leaves
        // its own items unset. Its segments are found only in the leaves.
        node->children = quarn::Array<Ref<BarrierNode>>::New(2);
        for (int h = 0; h < 2; ++h)
        {
            std::vector<std::int32_t> touching;
            for (std::int32_t item : items)
                if (Touches(halves[h], segments[static_cast<std::size_t>(item)]))
                    touching.push_back(item);
            node->children[h] = Node(halves[h], segments, touching, inside[h], depth + 1);
        }
    }
    else if (!items.empty())
    {
        // Reached for a leaf only. It can hold more than kLeafSegments segments when the depth
        // limit is reached or when the median falls on the box's side.
        node->items = quarn::New<quarn::List<std::int32_t>>(static_cast<std::int32_t>(items.size()));
        for (std::int32_t item : items)
            node->items->Add(item);
    }
    if (!kept.empty())
    {
        node->triangles = quarn::New<quarn::List<Vector2>>(static_cast<std::int32_t>(kept.size() * 3));
        for (const Triangle& t : kept)
            for (Vector2 corner : {t.a, t.b, t.c})
                node->triangles->Add(corner);
    }
    return node;
}

}  // namespace

// Gathers the edges and triangles of all polygons into common lists and one bounding box, then
// builds a single tree over them. Stored segments and the indices in the tree's leaves share one
// numbering, so the order of the array must not change after Node has run.
Ref<Game::BarrierIndex> BuildWater(const std::vector<std::vector<Vector2>>& polygons)
{
    std::vector<Segment2D> segments;
    std::vector<Triangle> triangles;
    Box bounds{0, 0, 0, 0};
    bool first = true;
    for (const std::vector<Vector2>& polygon : polygons)
    {
        const std::size_t n = polygon.size();
        for (std::size_t i = 0; i < n; ++i)
        {
            const Vector2 a = polygon[i];
            // The modulo joins the last point back to the first: with four points, edge 3 runs
            // from point 3 to point 0.
            const Vector2 b = polygon[(i + 1) % n];
            bounds = first ? Box{a.x, a.y, a.x, a.y}
                           : Box{std::min(bounds.x0, a.x), std::min(bounds.y0, a.y), std::max(bounds.x1, a.x),
                                 std::max(bounds.y1, a.y)};
            first = false;
            // Two equal neighbouring points, such as a closing point that repeats the first, would
            // give an edge of no length, which is left out. The point still counts towards the
            // bounds.
            if (a.x != b.x || a.y != b.y)
                segments.emplace_back(a.x, a.y, b.x, b.y);
        }
        auto points = quarn::New<quarn::List<Vector2>>();
        for (Vector2 p : polygon)
            points->Add(p);
        auto indices = quarn::New<quarn::List<std::int32_t>>();
        Game::Geometry2D::Triangulate(points, indices);
        // The points were added in the polygon's own order, so the indices, three per triangle,
        // apply directly to polygon.
        for (std::int32_t t = 0; t + 2 < indices->Count(); t += 3)
            triangles.push_back({polygon[static_cast<std::size_t>((*indices)[t])],
                                 polygon[static_cast<std::size_t>((*indices)[t + 1])],
                                 polygon[static_cast<std::size_t>((*indices)[t + 2])]});
    }
    if (segments.empty())
        return quarn::New<Game::BarrierIndex>();
    auto stored = quarn::Array<Segment2D>::New(static_cast<std::int32_t>(segments.size()));
    std::vector<std::int32_t> all;
    for (std::size_t i = 0; i < segments.size(); ++i)
    {
        (*stored)[static_cast<std::int32_t>(i)] = segments[i];
        all.push_back(static_cast<std::int32_t>(i));
    }
    return quarn::New<Game::BarrierIndex>(stored, Node(bounds, segments, all, triangles, 1));
}

}  // namespace map_compiler
