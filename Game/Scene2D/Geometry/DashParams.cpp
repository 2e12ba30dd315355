// DashParams: the dash walk over the path's segments, cross-sections, the
// band's triangles and the fringe of every dash.

#include "Game/Scene2D/Geometry/DashParams.h"

#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Game/Shapes/Geometry2D.h"

namespace Game
{

using OmbraEngine::Vector2;

namespace
{

// Cross-sections nearer than this to the previous one are not laid.
constexpr float kShortestDashPiece = 0.1f;

// Where the walker stands: segment index and distance into it, or past the
// last segment (done).
struct DashWalker
{
    quarn::Ref<SegmentList> segments;
    std::int32_t index = 0;
    float into = 0.0f;
    bool done = false;

    float Rest() const { return segments->Get(index).GetLength() - into; }
    float Length() const { return segments->Get(index).GetLength(); }
    // On to the next segment's start; done after the last.
    void NextSegment()
    {
        into = 0.0f;
        if (index + 1 < segments->get_Count())
            ++index;
        else
            done = true;
    }
};

}  // namespace

void DashParams::AddCrossSection(PointList points, quarn::Ref<SegmentList> segments, bool closed, std::int32_t index,
                                 float distance, float b, float c)
{
    const bool hollow = IsHollow();
    const float offsets[4] = {c, c - edgeWidth, b + edgeWidth, b};
    auto offsetAt = [&](std::int32_t k) { return hollow ? offsets[k] : offsets[k == 0 ? 0 : 3]; };
    const std::int32_t perSection = hollow ? 4 : 2;

    Segment2D s = segments->Get(index);
    if (distance > 0.0f || distance < s.GetLength())
    {
        const Vector2 p = s.PointAt(distance);
        const Vector2 n = s.GetNormal();
        for (std::int32_t k = 0; k < perSection; ++k)
            points->Add(p + n * offsetAt(k));
        return;
    }
    // A zero-length segment: the joint of its neighbours, offset to the same
    // side as the ordinary points (OffsetCorner offsets by minus its argument).
    const std::int32_t k = distance == s.GetLength() ? index + 1 : index;
    const std::int32_t count = segments->get_Count();
    const Segment2D previous = k > 0 ? segments->Get(k - 1) : closed ? segments->Get(count - 1) : Segment2D::Zero;
    const Segment2D next = k < count ? segments->Get(k) : Segment2D::Zero;
    for (std::int32_t j = 0; j < perSection; ++j)
        points->Add(Geometry2D::OffsetCorner(previous, next, -offsetAt(j)));
}

quarn::Ref<MeshData> DashParams::BuildStroke(quarn::Ref<PointPath> path, std::int32_t alignment, bool outline,
                                             bool weld, float start)
{
    const stroke::Setup setup = stroke::Prepare(path, alignment, width, fadeStart, fadeLength, start);
    if (!setup.segments)
        return nullptr;
    SegmentList::Hold hold;
    const quarn::Ref<SegmentList>& list = setup.segments;

    // The walk: cross-sections in order, their alphas when fading, and how
    // many cross-sections each dash has.
    auto sections = quarn::New<quarn::List<Vector2>>();
    auto alphas = quarn::New<quarn::List<std::int32_t>>();
    auto dashes = quarn::New<quarn::List<std::int32_t>>();
    DashWalker walker{list};
    walker.done = list->Get(0).IsZero();
    float x = start;
    std::int32_t laid = 0;
    auto lay = [&](float distance) {
        AddCrossSection(sections, list, setup.closed, walker.index, distance, setup.low, setup.high);
        if (setup.fading)
            alphas->Add(stroke::FadeAlpha(x, fadeStart, fadeLength));
        ++laid;
    };
    while (!walker.done)
    {
        laid = 0;
        lay(walker.into);
        for (float left = dashLength; left > 0.0f || gapLength <= 0.0f;)
        {
            const float rest = walker.Rest();
            if (left >= rest || gapLength <= 0.0f)
            {
                x += rest;
                if (rest > kShortestDashPiece)
                    lay(walker.Length());
                left -= rest;
                walker.NextSegment();
                if (walker.done)
                    break;
            }
            else
            {
                x += left;
                walker.into += left;
                if (rest > kShortestDashPiece)
                    lay(walker.into);
                left = 0.0f;
            }
        }
        dashes->Add(laid);
        if (walker.done)
            break;

        for (float gap = gapLength; gap > 0.0f;)
        {
            const float rest = walker.Rest();
            if (gap < rest)
            {
                walker.into += gap;
                break;
            }
            gap -= rest;
            walker.NextSegment();
            if (walker.done)
                break;
        }
        x += gapLength;
    }

    // Two triangles per pair of consecutive cross-sections of a dash, per
    // strip: (A0, A1, B1) and (A0, B1, B0), and for a hollow band the same
    // over points 2 and 3.
    const bool hollow = IsHollow();
    const std::int32_t perSection = hollow ? 4 : 2;
    auto mesh = quarn::New<MeshData>(FacetType::triangleType, weld);
    auto alphaOf = [&](std::int32_t section) { return setup.fading ? (*alphas)[section] : 255; };
    auto point = [&](std::int32_t section, std::int32_t k) { return (*sections)[section * perSection + k]; };
    auto add = [&](std::int32_t alpha, Vector2 p) { return mesh->AddVertex(alpha, true, p.x, p.y, 0.0f, 0.0f); };
    bool faded = false;
    for (std::int32_t alpha : *alphas)
        faded = faded || alpha < 255;
    std::int32_t first = 0;
    for (std::int32_t n : *dashes)
    {
        for (std::int32_t j = 0; j + 1 < n; ++j)
        {
            const std::int32_t a = first + j;
            const std::int32_t tA = alphaOf(a);
            const std::int32_t tB = alphaOf(a + 1);
            for (std::int32_t strip = 0; strip < perSection; strip += 2)
            {
                const std::int32_t a0 = add(tA, point(a, strip));
                add(tA, point(a, strip + 1));
                const std::int32_t b1 = add(tB, point(a + 1, strip + 1));
                mesh->AddIndex(a0);
                mesh->AddIndex(b1);
                add(tB, point(a + 1, strip));
            }
        }
        first += n;
    }

    // The fringe: per strip and dash, one loop back along the strip's first
    // points and forward along its second. A dash of a single cross-section
    // drew nothing and gets no fringe either.
    if (outline)
    {
        for (std::int32_t strip = 0; strip < perSection; strip += 2)
        {
            first = 0;
            for (std::int32_t n : *dashes)
            {
                if (n > 1)
                {
                    auto loop = quarn::New<PointPath>(true);
                    for (std::int32_t k = n - 1; k >= 0; --k)
                        loop->AddPoint(point(first + k, strip).x, point(first + k, strip).y);
                    for (std::int32_t k = 0; k < n; ++k)
                        loop->AddPoint(point(first + k, strip + 1).x, point(first + k, strip + 1).y);
                    mesh->AddStroke(loop, faded);
                }
                first += n;
            }
        }
    }
    return mesh;
}

void DashParams::QuarnDescribe(quarn::ClassBuilder<DashParams>& quarnBuilder)
{
    QUARN_IMPLEMENTS(StrokeBuilder);
    QUARN_FIELD(width);
    QUARN_FIELD(edgeWidth);
    QUARN_FIELD(dashLength);
    QUARN_FIELD(gapLength);
    QUARN_FIELD(fadeStart);
    QUARN_FIELD(fadeLength);
    QUARN_METHOD(IsHollow);
    QUARN_METHOD(BuildStroke);
    QUARN_METHOD(AddCrossSection);
}

}  // namespace Game

QUARN_DEFINE(Game::DashParams);
