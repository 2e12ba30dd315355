// ShapeLibrary: vehicle bodies, seen from above (x across, y along, the
// front towards +y), built directly as triangles and cached per request.

#include "Game/Foundation/BezierCurve.h"
#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Shapes/ShapeLibrary.h"

namespace Game
{

using OmbraEngine::Color32;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

namespace
{

// Kinds whose unpointed body is a bare rectangle. A kind that is neither listed here nor
// kRoundedNoseKind gets an empty mesh unless it is pointed.
bool HasPlainBody(std::int32_t kind)
{
    return kind == 2 || kind == 4 || kind == 6;
}

constexpr std::int32_t kRoundedNoseKind = 3;

// Every vertex solid, without offset, and its index appended: every three in
// a row are a triangle.
void AddTriangle(const Ref<MeshData>& mesh, Vector2 a, Vector2 b, Vector2 c)
{
    for (Vector2 p : {a, b, c})
        mesh->AddVertex(255, true, p.x, p.y, 0.0f, 0.0f);
}

Ref<PointPath> ClosedPath(std::initializer_list<Vector2> points)
{
    auto path = New<PointPath>(true);
    for (Vector2 p : points)
        path->AddPoint(p.x, p.y);
    return path;
}

}  // namespace

// Capacity counts two to a row, an odd one rounding up: 5 gives 3 rows. The rows' length is then
// moved halfway towards kVehicleMiddleLength, which lengthens short bodies and shortens long ones.
float ShapeLibrary::VehicleLength(std::int32_t capacity)
{
    const std::int32_t rows = (capacity + 1) / 2;
    const float x = kVehicleRowLength * static_cast<float>(rows);
    return x + (kVehicleMiddleLength - x) / 2.0f;
}

// Searches the cache linearly and builds a body on a miss. Nodes share the cached mesh, so colour
// and draw order are set on the node; changing the mesh for one vehicle would change the others.
Ref<MeshObjectNode> ShapeLibrary::CreateVehicleBodyNode(Color32 colour, std::int32_t kind, std::int32_t capacity,
                                                        bool pointed, std::int32_t drawOrder, std::int32_t engineLayer)
{
    Ref<MeshData> body;
    for (const Ref<VehicleShapeEntry>& entry : *vehicleShapes)
    {
        // A pointed body is the same for every kind.
        if (pointed ? !entry->pointed : entry->pointed || entry->kind != kind)
            continue;
        // An entry without a mesh counts as a miss, and the rebuilt body is appended as a new
        // entry.
        if (entry->capacity != capacity || !entry->mesh)
            continue;
        body = entry->mesh;
        break;
    }
    if (!body)
    {
        body = BuildVehicleBody(kind, pointed, kVehicleWidth, VehicleLength(capacity));
        // The kind is stored for a pointed body too, though the lookup ignores it: one built for
        // kind 2 also serves kind 4 at the same capacity.
        vehicleShapes->Add(New<VehicleShapeEntry>(kind, capacity, pointed, body));
    }
    auto node = New<MeshObjectNode>(body, drawOrder, engineLayer);
    node->set_Color(colour);
    return node;
}

// The triangles and edge paths below all run clockwise with y up; a new piece has to keep that
// winding to match.
Ref<MeshData> ShapeLibrary::BuildVehicleBody(std::int32_t kind, bool pointed, float width, float length)
{
    const float hw = width / 2.0f;
    const float hl = length / 2.0f;
    auto mesh = New<MeshData>(FacetType::triangleType, true);

    if (!pointed && kind == kRoundedNoseKind)
    {
        // The rear half about the centre, then a fan over the nose curve.
        const Vector2 centre(0.0f, 0.0f);
        AddTriangle(mesh, Vector2(hw, -hl), Vector2(-hw, -hl), centre);
        AddTriangle(mesh, centre, Vector2(hw, 0.0f), Vector2(hw, -hl));
        AddTriangle(mesh, centre, Vector2(-hw, -hl), Vector2(-hw, 0.0f));
        auto nose = New<BezierCurve>();
        // The control points mirror each other about x = 0 and run from left to right. Their
        // heights are fractions of the full length, measured from the centre: at length 10 the
        // middle one lies at y = 11, the rear edge at -5.
        nose->AddPoint(-hw, 0.0f);
        nose->AddPoint(-hw, 0.8f * length);
        nose->AddPoint(-0.4f * width, length);
        nose->AddPoint(0.0f, 1.1f * length);
        nose->AddPoint(0.4f * width, length);
        nose->AddPoint(hw, 0.8f * length);
        nose->AddPoint(hw, 0.0f);
        Ref<quarn::List<Vector2>> samples = nose->Sample(kVehicleNoseSamples);
        // Neighbouring samples share a fan edge, so n samples give n - 1 triangles.
        for (std::int32_t i = 0; i + 1 < samples->Count(); ++i)
            AddTriangle(mesh, centre, (*samples)[i], (*samples)[i + 1]);
        // The samples carry on from the rear left corner, so these two points ahead of them
        // complete the loop.
        auto edge = ClosedPath({Vector2(hw, -hl), Vector2(-hw, -hl)});
        for (const Vector2& p : *samples)
            edge->AddPoint(p.x, p.y);
        mesh->AddStroke(edge, false);
    }
    else if (pointed || HasPlainBody(kind))
    {
        AddTriangle(mesh, Vector2(-hw, -hl), Vector2(-hw, hl), Vector2(hw, hl));
        AddTriangle(mesh, Vector2(-hw, -hl), Vector2(hw, hl), Vector2(hw, -hl));
        if (pointed)
        {
            // The tip lies beyond the given length, which covers only the rectangle.
            const Vector2 tip(0.0f, hl + kVehicleTip * width);
            AddTriangle(mesh, Vector2(-hw, hl), tip, Vector2(hw, hl));
            mesh->AddStroke(ClosedPath({Vector2(-hw, -hl), Vector2(-hw, hl), tip, Vector2(hw, hl), Vector2(hw, -hl)}),
                            false);
        }
        else
        {
            mesh->AddStroke(ClosedPath({Vector2(-hw, -hl), Vector2(-hw, hl), Vector2(hw, hl), Vector2(hw, -hl)}),
                            false);
        }
    }
    // Any other kind has no body: the mesh stays empty.
    mesh->Refresh();
    return mesh;
}

}  // namespace Game
