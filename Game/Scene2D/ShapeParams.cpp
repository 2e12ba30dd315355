#include "Game/Scene2D/ShapeParams.h"

#include "Game/Scene2D/FacetType.h"
#include "Game/Scene2D/MeshData.h"
#include "Game/Scene2D/PointPath.h"
#include "Game/Shapes/Geometry2D.h"

namespace Game
{

using OmbraEngine::Vector2;

quarn::Ref<MeshData> ShapeParams::BuildStroke(quarn::Ref<PointPath> path, std::int32_t alignment, bool outline,
                                              bool weld, float start)
{
    if (!path)
        quarn::Throw<quarn::NullReferenceException>();
    float inner = 0.0f;
    float outer = 0.0f;
    stroke::SideOffsets(alignment, width, inner, outer);

    const bool closed = path->get_Closed();
    const bool fading = fadeStart >= 0.0f && !closed;
    float visible = -1.0f;
    if (fading)
    {
        visible = fadeStart + fadeLength - start;
        if (visible <= 0.0f)
            return nullptr;
    }
    quarn::Ref<SegmentList> list = path->ToSegments(visible, fadeStart - start);
    SegmentList::Hold hold;
    const std::int32_t segments = list->get_Count();
    if (segments == 0)
        return nullptr;

    // Cross-section j joins segment j - 1 to segment j: its outer point at
    // 2j, its inner one at 2j + 1. A closed path has one per segment (the
    // last segment ends on cross-section 0), an open one a last one at its end.
    const std::int32_t sections = closed ? segments : segments + 1;
    auto offsets = quarn::Array<Vector2>::New(2 * sections);
    for (std::int32_t j = 0; j < sections; ++j)
    {
        const Segment2D previous = j > 0 ? list->Get(j - 1) : closed ? list->Get(segments - 1) : Segment2D::Zero;
        const Segment2D next = j < segments ? list->Get(j) : Segment2D::Zero;
        (*offsets)[2 * j] = Geometry2D::OffsetCorner(previous, next, outer);
        (*offsets)[2 * j + 1] = Geometry2D::OffsetCorner(previous, next, inner);
    }

    auto mesh = quarn::New<MeshData>(FacetType::triangleType, weld);
    auto add = [&](std::int32_t alpha, Vector2 p) { return mesh->AddVertex(alpha, true, p.x, p.y, 0.0f, 0.0f); };
    float distance = start;
    bool faded = false;
    for (std::int32_t s = 0; s < segments; ++s)
    {
        std::int32_t a0 = 255;
        std::int32_t a1 = 255;
        if (fading)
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
        if (closed)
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
