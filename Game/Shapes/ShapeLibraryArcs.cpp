// ShapeLibrary: progress arcs. A fraction of a turn, clockwise from twelve
// o'clock, cut from the shared unit circle path and built vertex by vertex
// into a pie, a band with a soft outer rim, or a band whose alpha runs from
// its inner to its outer edge; and the cycle discs of the cycle indicators.
// Every call builds a new mesh and node; nothing here is cached.
//
// Vertex conventions: solid vertices have alpha 255 and no offset; a soft
// edge vertex has alpha 0 and, as its offset, the outward direction of its
// edge: the radius on the rim, (-1, 0) on the start edge (the radius to
// (0, 1)), the arc's end direction on the end edge.

#include <cmath>

#include "Game/Scene2D/Atlas/Atlas.h"
#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Shapes/ShapeLibrary.h"

namespace Game
{

using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

namespace
{

const float kFiveQuarterTurns = 7.853982f;

Ref<MeshData> NewArcMesh()
{
    return New<MeshData>(FacetType::triangleType, true);
}

void AddSolid(const Ref<MeshData>& mesh, Vector2 p)
{
    mesh->AddVertex(255, false, p.x, p.y, 0.0f, 0.0f);
}

void AddSoft(const Ref<MeshData>& mesh, Vector2 p, Vector2 offset)
{
    mesh->AddVertex(0, false, p.x, p.y, offset.x, offset.y);
}

// The arc's points: the whole path points before the cut, then its end.
Vector2 ArcPoint(const Ref<PointPath>& path, const ArcCut& cut, std::int32_t i)
{
    return i < cut.count ? path->GetPoint(i) : cut.end;
}

}  // namespace

ArcCut ShapeLibrary::CutUnitCirclePath(float fraction)
{
    // Fractions outside a turn (and NaN) are taken as the nearest of 0 and 1,
    // so the point indices stay within one turn of the path.
    if (!(fraction > 0.0f))
        fraction = 0.0f;
    if (fraction > 1.0f)
        fraction = 1.0f;
    const std::int32_t n = unitCirclePath->get_Count();
    const float f = static_cast<float>(n) * fraction;
    const float whole = std::floor(f);
    const auto k = static_cast<std::int32_t>(whole);
    const float c = f - whole;

    ArcCut cut;
    if (c > 0.0f)
    {
        cut.count = k + 1;
        cut.end = (unitCirclePath->GetPoint(k) * (1.0f - c) + unitCirclePath->GetPoint(k + 1) * c).get_normalized();
    }
    else
    {
        cut.count = k;
        cut.end = unitCirclePath->GetPoint(k);
    }
    cut.direction = (cut.end - unitCirclePath->GetPoint(cut.count - 1)).get_normalized();
    return cut;
}

Ref<MeshNode> ShapeLibrary::CreatePie(bool softRim, std::int32_t drawOrder, std::int32_t engineLayer, float scale,
                                      float fraction)
{
    if (fraction >= 1.0f)
    {
        auto disc = New<MeshNode>(GetUnitCircle(), drawOrder, engineLayer, nullptr);
        disc->set_Scale(scale);
        return disc;
    }
    const ArcCut cut = CutUnitCirclePath(fraction);
    const std::int32_t k = cut.count;
    const Vector2 start = unitCirclePath->GetPoint(0);
    Ref<MeshData> mesh = NewArcMesh();

    // 0 the centre, 1..k the path points, k + 1 the end.
    AddSolid(mesh, Vector2(0.0f, 0.0f));
    for (std::int32_t i = 0; i < k; ++i)
        AddSolid(mesh, unitCirclePath->GetPoint(i));
    AddSolid(mesh, cut.end);
    for (std::int32_t i = 1; i <= k; ++i)
        mesh->AddTriangle(0, i, i + 1);

    if (softRim)
    {
        // k + 2 the start corner, k + 3 + i the rim over P[i], 2k + 3 the rim
        // over the end, 2k + 4 the end corner.
        AddSoft(mesh, start, Vector2(-1.0f, 0.0f));
        for (std::int32_t i = 0; i < k; ++i)
        {
            const Vector2 p = unitCirclePath->GetPoint(i);
            AddSoft(mesh, p, p);
        }
        AddSoft(mesh, cut.end, cut.end);
        AddSoft(mesh, cut.end, cut.direction);
        for (std::int32_t j = 0; j < k; ++j)
        {
            mesh->AddTriangle(j + 1, k + 3 + j, j + 2);
            mesh->AddTriangle(k + 3 + j, k + 4 + j, j + 2);
        }
        mesh->AddTriangle(k + 2, k + 3, 1);
        mesh->AddTriangle(k + 1, 2 * k + 3, 2 * k + 4);
    }

    // The soft edge of the two straight sides.
    auto sides = New<PointPath>(false);
    sides->AddPoint(cut.end.x, cut.end.y);
    sides->AddPoint(0.0f, 0.0f);
    sides->AddPoint(start.x, start.y);
    mesh->AddStroke(sides, false);

    auto node = New<MeshNode>(Finish(mesh), drawOrder, engineLayer, nullptr);
    node->set_Scale(scale);
    return node;
}

Ref<MeshNode> ShapeLibrary::CreateArcBand(std::int32_t drawOrder, std::int32_t engineLayer, Ref<Atlas> texture,
                                          float radius, float thickness, float fraction)
{
    const ArcCut cut = CutUnitCirclePath(fraction);
    const std::int32_t k = cut.count;
    const float inner = radius - thickness;
    Ref<MeshData> mesh = NewArcMesh();

    // Three vertices per arc point: inner, outer, and the outer rim's soft edge.
    for (std::int32_t i = 0; i <= k; ++i)
    {
        const Vector2 q = ArcPoint(unitCirclePath, cut, i);
        AddSolid(mesh, q * inner);
        AddSolid(mesh, q * radius);
        AddSoft(mesh, q * radius, q);
    }
    for (std::int32_t i = 0; i < k; ++i)
    {
        mesh->AddTriangle(3 * i, 3 * i + 1, 3 * i + 3);
        mesh->AddTriangle(3 * i + 1, 3 * i + 4, 3 * i + 3);
        mesh->AddTriangle(3 * i + 1, 3 * i + 2, 3 * i + 4);
        mesh->AddTriangle(3 * i + 2, 3 * i + 5, 3 * i + 4);
    }

    // The soft start and end edges; the inner edge stays hard.
    const std::int32_t m = 3 * k;
    const Vector2 start = unitCirclePath->GetPoint(0);
    AddSoft(mesh, start * inner, Vector2(-1.0f, 0.0f));
    AddSoft(mesh, start * radius, Vector2(-1.0f, 0.0f));
    mesh->AddTriangle(m + 3, m + 4, 0);
    mesh->AddTriangle(m + 4, 1, 0);
    mesh->AddTriangle(m + 4, 2, 1);
    AddSoft(mesh, cut.end * inner, cut.direction);
    AddSoft(mesh, cut.end * radius, cut.direction);
    mesh->AddTriangle(m, m + 1, m + 5);
    mesh->AddTriangle(m + 1, m + 6, m + 5);
    mesh->AddTriangle(m + 1, m + 2, m + 6);

    auto node = New<MeshNode>(Finish(mesh), drawOrder, engineLayer, nullptr);
    // A band drawn with its own page batches under that atlas's key.
    if (texture)
        node->Init(drawOrder, FacetKey(mesh->GetFacetType(), node->get_Key().shader, texture, engineLayer, nullptr),
                   mesh->GetPrimitiveCount());
    return node;
}

Ref<MeshNode> ShapeLibrary::CreateShadedArcBand(std::int32_t outerAlpha, std::int32_t innerAlpha,
                                                std::int32_t drawOrder, std::int32_t engineLayer, float radius,
                                                float thickness, float fraction)
{
    const ArcCut cut = CutUnitCirclePath(fraction);
    const std::int32_t k = cut.count;
    const float inner = radius - thickness;
    Ref<MeshData> mesh = NewArcMesh();

    for (std::int32_t i = 0; i <= k; ++i)
    {
        const Vector2 q = ArcPoint(unitCirclePath, cut, i) * inner;
        const Vector2 r = ArcPoint(unitCirclePath, cut, i) * radius;
        mesh->AddVertex(innerAlpha, false, q.x, q.y, 0.0f, 0.0f);
        mesh->AddVertex(outerAlpha, false, r.x, r.y, 0.0f, 0.0f);
    }
    for (std::int32_t i = 0; i < k; ++i)
    {
        mesh->AddTriangle(2 * i, 2 * i + 1, 2 * i + 2);
        mesh->AddTriangle(2 * i + 1, 2 * i + 3, 2 * i + 2);
    }

    // Soft start and end edges; neither rim is softened.
    const std::int32_t m = 2 * k;
    const Vector2 start = unitCirclePath->GetPoint(0);
    AddSoft(mesh, start * inner, Vector2(-1.0f, 0.0f));
    AddSoft(mesh, start * radius, Vector2(-1.0f, 0.0f));
    mesh->AddTriangle(m + 2, m + 3, 0);
    mesh->AddTriangle(m + 3, 1, 0);
    AddSoft(mesh, cut.end * inner, cut.direction);
    AddSoft(mesh, cut.end * radius, cut.direction);
    mesh->AddTriangle(m, m + 1, m + 4);
    mesh->AddTriangle(m + 1, m + 5, m + 4);

    return New<MeshNode>(Finish(mesh), drawOrder, engineLayer, nullptr);
}

Ref<MeshNode> ShapeLibrary::CreateCycleDisc(std::int32_t drawOrder, std::int32_t engineLayer, float radius, float phase)
{
    auto path = New<PointPath>(true);
    Ref<MeshData> mesh;
    if (phase == 0.5f)
    {
        path->AddCircle(0.0f, 0.0f, radius, 1.0f);
        mesh = Fill(path, PointPath::kFillFanFromFirst, "cycle disc");
    }
    else
    {
        // Before half a cycle the pie grows clockwise from the top; after it
        // its trailing edge moves on clockwise and the pie ends at the top.
        float start = kQuarterTurn;
        float sweep = -2.0f * phase * kFullTurn;
        if (phase > 0.5f)
        {
            const float f = 2.0f * (phase - 0.5f);
            start = f < 0.25f ? kQuarterTurn - kFullTurn * f : kFiveQuarterTurns - kFullTurn * f;
            sweep = -(1.0f - f) * kFullTurn;
        }
        path->AddArc(false, 0.0f, 0.0f, radius, start, sweep, 1.0f);
        path->AddPoint(0.0f, 0.0f);
        mesh = Fill(path, PointPath::kFillTriangulated, "cycle disc");
    }
    // A pie that cannot be triangulated draws nothing rather than failing
    // the indicator's redraw.
    if (!mesh)
        mesh = NewArcMesh();
    return New<MeshNode>(Finish(mesh), drawOrder, engineLayer, nullptr);
}

Ref<MeshNode> ShapeLibrary::CreateHalfCycleDisc(std::int32_t drawOrder, std::int32_t engineLayer, float radius,
                                                float phase)
{
    return CreateCycleDisc(drawOrder, engineLayer, radius, phase / 2.0f);
}

}  // namespace Game
