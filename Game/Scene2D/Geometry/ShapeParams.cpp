#include "Game/Scene2D/Geometry/ShapeParams.h"

#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Game/Shapes/Geometry2D.h"

namespace Game
{

using OmbraEngine::Vector2;

quarn::Ref<MeshData> ShapeParams::BuildStroke(quarn::Ref<PointPath> path, std::int32_t alignment, bool outline,
                                              bool weld, float start)
{
    const stroke::Setup setup = stroke::Prepare(path, alignment, width, fadeStart, fadeLength, start);
    if (!setup.segments)
        return nullptr;
    SegmentList::Hold hold;
    const quarn::Ref<SegmentList>& list = setup.segments;
    const std::int32_t segments = list->get_Count();

    // Cross-section j joins segment j - 1 to segment j: its outer point (the
    // high offset) at 2j, its inner one (low) at 2j + 1. A closed path has one per segment (the
    // last segment ends on cross-section 0), an open one a last one at its end.
    const std::int32_t sections = setup.closed ? segments : segments + 1;
    auto offsets = quarn::Array<Vector2>::New(2 * sections);
    for (std::int32_t j = 0; j < sections; ++j)
    {
        const Segment2D previous = j > 0 ? list->Get(j - 1) : setup.closed ? list->Get(segments - 1) : Segment2D::Zero;
        const Segment2D next = j < segments ? list->Get(j) : Segment2D::Zero;
        (*offsets)[2 * j] = Geometry2D::OffsetCorner(previous, next, setup.high);
        (*offsets)[2 * j + 1] = Geometry2D::OffsetCorner(previous, next, setup.low);
    }

    auto mesh = quarn::New<MeshData>(FacetType::triangleType, weld);
    auto add = [&](std::int32_t alpha, Vector2 p) { return mesh->AddVertex(alpha, true, p.x, p.y, 0.0f, 0.0f); };
    float distance = start;
    bool faded = false;
    for (std::int32_t s = 0; s < segments; ++s)
    {
        std::int32_t a0 = 255;
        std::int32_t a1 = 255;
        if (setup.fading)
        {
            a0 = stroke::FadeAlpha(distance, fadeStart, fadeLength);
            distance += list->Get(s).GetLength();
            a1 = stroke::FadeAlpha(distance, fadeStart, fadeLength);
            faded = faded || a0 < 255 || a1 < 255;
        }
        const std::int32_t n = s + 1 == sections ? 0 : s + 1;
        const std::int32_t a = add(a0, (*offsets)[2 * s]);
        const std::int32_t b = add(a1, (*offsets)[2 * n + 1]);
        add(a0, (*offsets)[2 * s + 1]);
        mesh->AddIndex(a);
        add(a1, (*offsets)[2 * n]);
        mesh->AddIndex(b);
    }

    if (outline)
    {
        auto edge = quarn::New<PointPath>(true);
        if (setup.closed)
        {
            // Each edge of the ring is a loop of its own: the inner one
            // backwards, then the outer one forwards.
            for (std::int32_t j = sections - 1; j >= 0; --j)
                edge->AddPoint((*offsets)[2 * j + 1].x, (*offsets)[2 * j + 1].y);
            mesh->AddStroke(edge, false);
            for (std::int32_t j = 0; j < sections; ++j)
                edge->SetPoint(j, (*offsets)[2 * j].x, (*offsets)[2 * j].y);
            mesh->AddStroke(edge, false);
        }
        else
        {
            // The band's whole rim: back along the inner edge, forward along the outer.
            for (std::int32_t j = sections - 1; j >= 0; --j)
                edge->AddPoint((*offsets)[2 * j + 1].x, (*offsets)[2 * j + 1].y);
            for (std::int32_t j = 0; j < sections; ++j)
                edge->AddPoint((*offsets)[2 * j].x, (*offsets)[2 * j].y);
            mesh->AddStroke(edge, faded);
        }
    }
    return mesh;
}

void ShapeParams::QuarnDescribe(quarn::ClassBuilder<ShapeParams>& quarnBuilder)
{
    QUARN_IMPLEMENTS(StrokeBuilder);
    QUARN_FIELD(width);
    QUARN_FIELD(fadeStart);
    QUARN_FIELD(fadeLength);
    QUARN_METHOD(BuildStroke);
}

}  // namespace Game

QUARN_DEFINE(Game::ShapeParams);
