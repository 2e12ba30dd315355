#pragma once
// MeshNode: draws a MeshData (triangles with per-vertex 2-D normals and
// alphas) through its facet type's render layers. Its key: the mesh's facet
// type, the given shader (default: the stroke mesh shader), the atlas of
// the framework's white region, the given engine layer; it needs one element
// per primitive.
//
// Contract:
// - A redraw runs only when the node asked for one. It refills the whole
//   range when the mesh changed (MarkMeshChanged), the node moved, a parent
//   forced it or its key is dirty; a colour or alpha change alone rewrites
//   the colours and marks only them changed.
// - The fill writes the mesh unindexed, one layer vertex per index, at z 50,
//   with the normals scaled by the stage's x scale over the node's
//   accumulated x scale and alpha = colour alpha × vertex alpha / 255. Off
//   stage or never placed it writes nothing and keeps needsRefill.
// - A mesh whose primitive count changed since the node was initialised is
//   re-initialised (its key marked dirty, so the next full redraw gives it a
//   range of the new size) and that fill is skipped: it never writes over
//   its neighbours.
// - A missing MeshData raises NullReferenceException. Main thread only.

#include <cstdint>

#include "Game/Scene2D/Batching/FacetNode.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/ValueTypes.h"

namespace Game
{

class MeshData;
class SceneShader;

class MeshNode : public FacetNode
{
public:
    OmbraEngine::Color32 colour;
    OmbraEngine::Color32 alphaColour;
    quarn::Ref<MeshData> meshData;
    bool needsRefill = true;

    MeshNode(quarn::Ref<MeshData> mesh, std::int32_t renderGroup, std::int32_t engineLayer,
             quarn::Ref<SceneShader> shader);

    OmbraEngine::Color32 get_Color() { return colour; }
    void set_Color(OmbraEngine::Color32 value);
    float get_Width();
    void set_Width(float value);
    float get_Height();
    void set_Height(float value);
    OmbraEngine::Rect get_Bounds();
    // The mesh's geometry changed: the next redraw rewrites it.
    void MarkMeshChanged();

    void PlaceInLayer() override;
    void Redraw(bool forceDirty, bool updateDepth, bool forceAlpha) override;
    // Writes the node's range of its layer (colours only when asked).
    void FillLayer(bool coloursOnly);

    QUARN_CLASS("Game", MeshNode, FacetNode);
};

}  // namespace Game
