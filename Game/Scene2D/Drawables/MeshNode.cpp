/*
 * Places a mesh shape in a render layer, writing its transformed vertices and tinted colours into
 * the range reserved for the node. Placement chooses the layer and the range, and Redraw then
 * decides whether that range needs a full refill, a colour update or nothing. The flag needsRefill
 * links the two: it stays set until a fill has really been written.
 */
#include "Game/Scene2D/Drawables/MeshNode.h"

#include "Game/Foundation/NativeHelpers.h"
#include "Game/Scene2D/Atlas/Atlas.h"
#include "Game/Scene2D/Batching/RenderLayer.h"
#include "Game/Scene2D/Batching/SceneShader.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Scene2D/Nodes/NodeWalk.h"
#include "Game/Scene2D/Nodes/Stage.h"

namespace Game
{

using quarn::Ref;

void MeshNode::QuarnDescribe(quarn::ClassBuilder<MeshNode>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_FIELD(colour);
    QUARN_FIELD(alphaColour);
    QUARN_FIELD(meshData);
    QUARN_FIELD(needsRefill);
    QUARN_METHOD(get_Color);
    QUARN_METHOD(set_Color);
    QUARN_METHOD(get_Width);
    QUARN_METHOD(set_Width);
    QUARN_METHOD(get_Height);
    QUARN_METHOD(set_Height);
    QUARN_METHOD(get_Bounds);
    QUARN_METHOD(MarkMeshChanged);
    QUARN_METHOD(PlaceInLayer, MethodFlags::Virtual);
    QUARN_METHOD(Redraw, MethodFlags::Virtual);
    QUARN_METHOD(FillLayer);
}

// The mesh is refreshed first because its facet type and primitive count go into the key and the
// reserved size. Without a shader the stroke mesh one is used; without a white region the key has
// no atlas.
MeshNode::MeshNode(Ref<MeshData> mesh, std::int32_t renderGroup, std::int32_t engineLayer, Ref<SceneShader> shader)
    : colour(SceneFramework::defaultColor), alphaColour(SceneFramework::defaultColor)
{
    if (!mesh)
        quarn::Throw<quarn::NullReferenceException>();
    mesh->Refresh();
    meshData = mesh;
    if (!shader)
        shader = SceneShader::GetSlot(SceneShaderSlot::kStrokeMesh);
    Ref<Atlas> atlas = SceneFramework::whiteRegion ? SceneFramework::whiteRegion->atlas : nullptr;
    Init(renderGroup, FacetKey(mesh->GetFacetType(), shader, atlas, engineLayer, nullptr), mesh->GetPrimitiveCount());
    alphaDirty = true;
}

void MeshNode::set_Color(OmbraEngine::Color32 value)
{
    StoreTint(colour, value);
}

float MeshNode::get_Width()
{
    return scaleX * meshData->GetBounds().width;
}

// Width is kept as a scale of the mesh's own bounds: 30 on a mesh 20 wide stores a scale of 1.5.
// The dirty matrix makes Redraw treat this as a move.
void MeshNode::set_Width(float value)
{
    scaleX = value / meshData->GetBounds().width;
    matrixDirty = true;
}

float MeshNode::get_Height()
{
    return scaleY * meshData->GetBounds().height;
}

void MeshNode::set_Height(float value)
{
    scaleY = value / meshData->GetBounds().height;
    matrixDirty = true;
}

OmbraEngine::Rect MeshNode::get_Bounds()
{
    return meshData->GetBounds();
}

void MeshNode::MarkMeshChanged()
{
    needsRefill = true;
    Invalidate(true);
}

void MeshNode::PlaceInLayer()
{
    WalkCache cache;
    PlaceMeshInWalk(*this, cache);
}

// Does nothing unless the node's key is dirty. A new layer or first element means the vertices
// written earlier lie in another range, so they must be filled again; the old values are saved
// first for that comparison.
void PlaceMeshInWalk(MeshNode& node, WalkCache& cache)
{
    if (!cache.IsKeyDirty(node.stage.Get(), node.group, node.key))
        return;
    Ref<RenderLayer> previousLayer = node.layer;
    const std::int32_t previousFirst = node.firstElement;
    PlaceFacetInWalk(node, cache);
    if (node.layer != previousLayer || node.firstElement != previousFirst)
        node.needsRefill = true;
}

void MeshNode::Redraw(bool forceDirty, bool updateDepth, bool forceAlpha)
{
    if (!redrawPending)
        return;
    redrawPending = false;
    // Both flags are read before the update below, so the decision rests on the state the node
    // came in with.
    const bool moved = matrixDirty;
    const bool faded = alphaDirty;
    UpdateDepthMatrixAlpha(forceDirty, updateDepth, forceAlpha);
    bool refill = needsRefill || moved || forceDirty;
    if (!refill && onStage)
        refill = IsKeyDirty();
    // Stored before the fill, so a refill that FillLayer cannot do yet, for example off the stage,
    // is still owed at the next redraw.
    needsRefill = refill;
    if (!refill && !faded && !forceAlpha)
        return;
    alphaColour = WithConcatenatedAlpha(colour);
    FillLayer(!refill);
}

void MeshNode::FillLayer(bool coloursOnly)
{
    if (!onStage || firstElement == -1)
        return;
    if (!layer || !layer->buffers)
        quarn::Throw<quarn::NullReferenceException>();
    if (meshData->GetPrimitiveCount() != elementCount)
    {
        // The range reserved is the old size: take a new one at the next
        // full redraw instead of writing past it.
        MarkKeyDirty();
        elementCount = meshData->GetPrimitiveCount();
        needsRefill = true;
        return;
    }
    needsRefill = false;
    layer->normalsUsed = true;
    // The factor shrinks as the node grows: stage scale 2 and concatenated scale 8 give 0.25. It
    // goes with the normals, not the positions.
    const float normalScale = layer->GetStage()->scaleX / get_ConcatenatedScale();
    const Matrix2D& m = *concatenatedMatrix;
    auto positions = meshData->GetPositions();
    auto indices = meshData->GetIndices();
    // The reserved range counts primitives, so its first vertex is found by multiplying: element
    // 10 with 3 vertices each starts at vertex 30.
    NativeHelpers::FillVerticesTransformed(layer->GetVertices(), layer->GetNormals(), layer->GetColours(),
                                           firstElement * meshData->GetVerticesPerPrimitive(), positions,
                                           meshData->GetNormals(), meshData->GetAlphas(),
                                           positions ? positions->Length() : 0, m.a, m.b, m.c, m.d, m.tx, m.ty,
                                           normalScale, indices, indices ? indices->Length() : 0, alphaColour);
    // The whole range is written in both cases. When nothing moved, the positions come out as
    // before, so the layer need only be told about the colours.
    if (coloursOnly)
        layer->MarkColoursChanged();
    else
        layer->MarkAllChanged();
}

}  // namespace Game

QUARN_DEFINE(Game::MeshNode);
