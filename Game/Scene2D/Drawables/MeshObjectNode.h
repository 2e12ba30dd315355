#pragma once
// MeshObjectNode and MeshObject: a scene node that draws a MeshData through
// an engine object of its own instead of a batched render layer, so it keeps
// its own material: a primary and a secondary colour (the two-colour shader
// picks one per vertex), a stroke scale for the constant-width fringe, and a
// shader chosen per node.
//
// Contract:
// - A node off stage has no MeshObject. Joining a stage takes the last
//   object of the class-wide pool (or builds one), gives it the mesh, the
//   engine layer, the order key and, when the node asked for it before,
//   the alternate shader, and registers it as an ExternalRenderable of the
//   node's render group on the stage's FacetRenderer. Leaving removes it
//   from the group, restores the default shader, disables it and puts it
//   back at the end of the pool. Pooled objects are never destroyed.
// - Colour, secondary colour, matrix and visibility changes only mark the
//   node; its next redraw hands them to the object, which writes its
//   material only for a value that changed. The primary colour's alpha is
//   scaled by the node's concatenated alpha, the secondary colour's is not.
//   An object whose colour alpha is 0, or whose node is invisible, keeps its
//   renderer disabled and its game object inactive.
// - The object's transform (under the stage's innermost transform) follows
//   the node's concatenated matrix: translation, the rotation the stage's
//   own transforms do not already give, and the lengths of both axes.
// - A group number the stage's renderer lacks raises
//   ArgumentOutOfRangeException where the object would register (joining
//   a stage, or changing the group of an attached node); nothing has been
//   changed then. Without an object, group, engine layer, shader and mesh
//   changes are only stored.
// - SetRenderQueue on an object whose game object is gone only records the
//   offset. The first offset of a new object is 0, so offset 0 keeps the
//   queue of the material's shader.
// - Main thread only; the pool is class-wide and unsynchronised.

#include <cstdint>

#include "Game/Scene2D/Batching/FacetRenderer.h"
#include "Game/Scene2D/Nodes/SceneNode.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Rendering/Materials.h"
#include "ScriptingApi/Rendering/Renderers.h"

namespace Game
{

class MeshData;
class SceneShader;

// The engine object of one attached MeshObjectNode.
class MeshObject final : public quarn::Object, public ExternalRenderable
{
public:
    using Pool = quarn::List<quarn::Ref<MeshObject>>;

    std::int32_t queueOffset = 0;
    OmbraEngine::Color32 color;
    // (0, 0, 0, 0) until first set, so the first set always writes.
    OmbraEngine::Color32 secondaryColor;
    quarn::Ref<OmbraEngine::GameObject> gameObject;
    quarn::Ref<OmbraEngine::MeshFilter> meshFilter;
    quarn::Ref<OmbraEngine::MeshRenderer> meshRenderer;
    quarn::Ref<OmbraEngine::Renderer> renderer;
    quarn::Ref<OmbraEngine::Shader> defaultShader;
    bool visible = true;
    std::int32_t strokeScaleId = -1;
    std::int32_t sortKey = 0;
    // The renderer's shared material, kept so per-frame writes need no lookup.
    quarn::Ref<OmbraEngine::Material> material;

    // Released objects; taken from the end. Made on first use.
    static inline quarn::Ref<Pool> pool;

    // A new game object under the framework's GameObject, inactive, with a
    // disabled renderer drawing a new material of the default shader.
    MeshObject();

    // The pool's last object whose game object still exists, taken out;
    // null when there is none.
    static quarn::Ref<MeshObject> TakeFromPool();
    static void ReturnToPool(quarn::Ref<MeshObject> object);
    // Forgets the pool (the tests, between players).
    static void ResetPool() { pool = nullptr; }

    // The engine mesh of the data, white, the stroke scale of the framework's
    // points per pixel, and the transform under the stage's innermost one.
    void SetMesh(quarn::Ref<MeshData> mesh, quarn::Ref<Stage> stage);
    void SetColor(OmbraEngine::Color32 c);
    void SetSecondaryColor(OmbraEngine::Color32 c);
    // StrokeScale = the framework's points per pixel × f.
    void SetStrokeScale(float f);
    void SetVisible(bool value);
    // On = visible and the colour's alpha is not 0; the renderer and the game
    // object follow when they differ.
    void UpdateEnabled();
    void SyncTransform(quarn::Ref<SceneNode> node);
    void SetLayer(std::int32_t layer);
    // A new material of the shader with every property of the current one
    // and its render queue; nothing when the shader is already drawn.
    void SetShader(quarn::Ref<OmbraEngine::Shader> shader);
    void UseAlternateShader();
    // Back to the default shader, game object inactive.
    void Release();

    std::int32_t GetOrderKey() override { return sortKey; }
    void SetRenderQueue(quarn::Ref<RenderGroup> group, std::int32_t offset) override;

    OmbraEngine::Color32 get_Color() { return color; }
    OmbraEngine::Color32 get_SecondaryColor() { return secondaryColor; }
    std::int32_t get_Layer() { return gameObject->get_layer(); }
    bool get_Visible() { return visible; }
    quarn::Ref<OmbraEngine::Renderer> get_Renderer() { return renderer; }

    QUARN_CLASS("Game", MeshObject, quarn::Object);
};

class MeshObjectNode : public SceneNode
{
public:
    std::int32_t groupNumber = 0;
    std::int32_t engineLayer = 0;
    quarn::Ref<MeshData> mesh;
    quarn::Ref<MeshObject> meshObject;
    OmbraEngine::Color32 color{255, 255, 255, 255};
    OmbraEngine::Color32 secondaryColor{255, 255, 255, 255};
    bool transformDirty = true;
    bool alternateShader = false;
    std::int32_t sortKey = 0;

    // Finishes the mesh (Refresh); a null mesh raises NullReferenceException.
    MeshObjectNode(quarn::Ref<MeshData> meshData, std::int32_t renderGroup, std::int32_t layer);

    OmbraEngine::Color32 get_Color() { return color; }
    void set_Color(OmbraEngine::Color32 value);
    OmbraEngine::Color32 get_SecondaryColor() { return secondaryColor; }
    void set_SecondaryColor(OmbraEngine::Color32 value);
    std::int32_t get_GroupNumber() { return groupNumber; }
    void set_GroupNumber(std::int32_t value);
    std::int32_t get_EngineLayer() { return engineLayer; }
    void set_EngineLayer(std::int32_t value);
    std::int32_t get_SortKey() { return sortKey; }
    void set_SortKey(std::int32_t value);
    quarn::Ref<MeshData> get_Mesh() { return mesh; }
    // The attached object takes the mesh at once (its colours are written
    // again at the next redraw).
    void set_Mesh(quarn::Ref<MeshData> value);
    // Null without an object.
    quarn::Ref<OmbraEngine::Renderer> get_Renderer();
    bool get_HasMeshObject() { return static_cast<bool>(meshObject); }
    // Takes effect when an object is next attached.
    void UseAlternateShader();
    // The attached object switches to the scene shader's engine shader.
    void SetShader(quarn::Ref<SceneShader> shader);

    void HandleMatrixUpdated() override { transformDirty = true; }
    void Redraw(bool forceDirty, bool updateDepth, bool forceAlpha) override;
    void HandleAddedToStage() override;
    void HandleRemovedFromStage() override;

    QUARN_CLASS("Game", MeshObjectNode, SceneNode);
};

}  // namespace Game
