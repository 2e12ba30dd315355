// ShapeLibrary: the cached unit shapes (discs at four levels of detail, the
// thin ring, the square), the map marker's ring and dot (the game's own
// design: a ring with a dot at its centre, sized for a station), the nodes
// over the constructor's sets (asset icon containers, padlock nodes, the two
// no-entry nodes) and the burst outline.

#include <iterator>
#include <string>

#include "Game/App/Data/UiPalette.h"
#include "Game/Foundation/VectorMath.h"
#include "Game/Scene2D/Geometry/ShapeParams.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Shapes/ShapeLibrary.h"

namespace Game
{

using OmbraEngine::Color32;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

namespace
{

// The unit disc at a detail factor: CircleSegments x detail points, filled
// from the centre.
Ref<MeshData> UnitDisc(float detail, const char* shape)
{
    auto path = New<PointPath>(true);
    path->AddCircle(0.0f, 0.0f, 1.0f, detail);
    return ShapeLibrary::Finish(ShapeLibrary::Fill(path, PointPath::kFillFanFromCentre, shape));
}

// The burst's ray radii by frame; frames past the table (and negative ones)
// take its last column.
struct BurstRadii
{
    float inner;
    float outer;
};
constexpr BurstRadii kBurstFrames[] = {
    {0.1f, 0.5f}, {0.5f, 0.7f}, {0.7f, 1.0f}, {0.7f, 1.0f}, {0.7f, 1.0f}, {0.85f, 1.05f}, {1.0f, 1.1f}, {1.09f, 1.1f},
};
constexpr std::int32_t kBurstLastFrame = static_cast<std::int32_t>(std::size(kBurstFrames)) - 1;
constexpr std::int32_t kBurstRays = 6;
constexpr float kBurstRayDegrees = 60.0f;
constexpr float kThinStroke = 0.05f;

}  // namespace

// ---- Unit shapes -------------------------------------------------------------------------

Ref<MeshData> ShapeLibrary::GetUnitCircleLowDetail()
{
    if (!unitCircleLowDetail)
        unitCircleLowDetail = UnitDisc(0.5f, "unit disc, low detail");
    return unitCircleLowDetail;
}

Ref<MeshData> ShapeLibrary::GetUnitCircleMidDetail()
{
    if (!unitCircleMidDetail)
        unitCircleMidDetail = UnitDisc(1.0f, "unit disc, mid detail");
    return unitCircleMidDetail;
}

Ref<MeshData> ShapeLibrary::GetUnitCircle()
{
    if (!unitCircle)
        unitCircle = UnitDisc(2.0f, "unit disc");
    return unitCircle;
}

Ref<MeshData> ShapeLibrary::GetUnitCircleHighDetail()
{
    if (!unitCircleHighDetail)
        unitCircleHighDetail = UnitDisc(3.0f, "unit disc, high detail");
    return unitCircleHighDetail;
}

Ref<MeshData> ShapeLibrary::GetUnitRing()
{
    if (!unitRing)
    {
        // A band from radius 0.95 to 1: it lies inside the clockwise circle.
        auto path = New<PointPath>(true);
        path->AddCircle(0.0f, 0.0f, 1.0f, 3.0f);
        unitRing = Finish(Stroke(path, kThinStroke, 0));
    }
    return unitRing;
}

Ref<MeshData> ShapeLibrary::GetUnitSquare()
{
    if (!unitSquare)
    {
        auto path = New<PointPath>(4, true);
        path->SetPoint(0, -1.0f, -1.0f);
        path->SetPoint(1, -1.0f, 1.0f);
        path->SetPoint(2, 1.0f, 1.0f);
        path->SetPoint(3, 1.0f, -1.0f);
        unitSquare = Finish(Fill(path, PointPath::kFillFanFromCentre, "unit square"));
    }
    return unitSquare;
}

Ref<MeshData> ShapeLibrary::GetMarkerRing()
{
    if (!markerRing)
    {
        auto path = New<PointPath>(true);
        path->AddCircle(0.0f, 0.0f, kMarkerRingRadius, 1.0f);
        markerRing = Finish(Stroke(path, kMarkerRingWidth, 0));
    }
    return markerRing;
}

Ref<MeshData> ShapeLibrary::GetMarkerDot()
{
    if (!markerDot)
    {
        auto path = New<PointPath>(true);
        path->AddCircle(0.0f, 0.0f, kMarkerDotRadius, 1.0f);
        markerDot = Finish(Fill(path, PointPath::kFillFanFromCentre, "marker dot"));
    }
    return markerDot;
}

// ---- Nodes over the constructor's sets ---------------------------------------------------

Ref<SceneContainer> ShapeLibrary::BuildShapeContainer(std::int32_t kind, Color32 first, Color32 other,
                                                      std::int32_t drawOrder, std::int32_t engineLayer, float scale)
{
    if (kind < 0 || kind >= kAssetIconKinds)
        quarn::Throw<quarn::IndexOutOfRangeException>("ShapeLibrary.BuildShapeContainer: asset icon kind " +
                                                      std::to_string(kind) + " is outside 0-9");
    Ref<MeshList> meshes = assetIconSets[kind];
    if (!meshes)
        return nullptr;
    auto container = New<SceneContainer>();
    for (std::int32_t i = 0; i < meshes->Count(); ++i)
    {
        // A piece that could not be built leaves its place empty.
        Ref<MeshData> mesh = (*meshes)[i];
        if (!mesh)
            continue;
        auto node = New<MeshObjectNode>(mesh, drawOrder, engineLayer);
        node->set_Scale(scale);
        node->set_Color(i == 0 ? first : other);
        container->AddChild(node);
    }
    return container;
}

Ref<MeshObjectNode> ShapeLibrary::CreatePadlockNode(std::int32_t index, Color32 colour, std::int32_t drawOrder,
                                                    std::int32_t engineLayer, float x, float y, float scale)
{
    if (index < 0 || index >= padlockIcons->Length())
        quarn::Throw<quarn::IndexOutOfRangeException>("ShapeLibrary.CreatePadlockNode: padlock " +
                                                      std::to_string(index) + " is outside 0-1");
    if (drawOrder == -1)
        drawOrder = Layers()->GetLayer25Index();
    auto node = New<MeshObjectNode>(padlockIcons[index], drawOrder, engineLayer);
    node->SetPosition(x, y);
    node->set_Scale(scale);
    node->set_Color(colour);
    return node;
}

Ref<MeshNode> ShapeLibrary::CreateNoEntryRing(Ref<MapTheme> theme)
{
    auto node = New<MeshNode>(noEntrySign[0], Layers()->GetLayer7Index(), 0, nullptr);
    node->set_Color(UiPalette::Get(11)->Resolve(theme));
    return node;
}

Ref<MeshNode> ShapeLibrary::CreateNoEntryBar(Ref<MapTheme> theme)
{
    auto node = New<MeshNode>(noEntrySign[1], Layers()->GetLayer10Index(), 0, nullptr);
    node->set_Color(UiPalette::Get(11)->Resolve(theme));
    return node;
}

// ---- The burst ---------------------------------------------------------------------------

Ref<MeshData> ShapeLibrary::CreateBurst(std::int32_t frame)
{
    const BurstRadii radii = kBurstFrames[frame >= 0 && frame < kBurstLastFrame ? frame : kBurstLastFrame];
    Ref<MeshData> burst;
    for (std::int32_t i = 0; i < kBurstRays; ++i)
    {
        const Vector2 direction = VectorMath::RotateDegrees(0.0f, 1.0f, static_cast<float>(i) * kBurstRayDegrees);
        auto ray = New<PointPath>(false);
        ray->AddPoint(direction.x * radii.inner, direction.y * radii.inner);
        ray->AddPoint(direction.x * radii.outer, direction.y * radii.outer);
        Ref<MeshData> stroke = Stroke(ray, kThinStroke, 2);
        burst = i == 0 ? stroke : Merge(burst, stroke);
    }
    return Finish(burst);
}

}  // namespace Game
