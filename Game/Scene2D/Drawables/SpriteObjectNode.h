#pragma once
// SpriteObjectNode and SpriteObject: a scene node that draws one atlas
// region (the quad mesh of a RegionQuadMesh) with the region's atlas texture
// through an engine object of its own, tinted by its material's colour.
//
// Contract: as MeshObjectNode (MeshObjectNode.h), without the secondary
// colour, the stroke scale and shader switching:
// - Joining a stage takes the last pooled SpriteObject (or builds one),
//   gives it the quad mesh, the atlas texture and the engine layer and
//   registers it with the node's render group; leaving removes it, disables
//   it and returns it to the end of the pool. Pooled objects are never
//   destroyed.
// - A sprite object's order key is always 0: within a group, sprite objects
//   follow the other externals in the order they joined.
// - The colour's alpha is scaled by the node's concatenated alpha; alpha 0
//   or an invisible node keeps the renderer disabled and the game object
//   inactive.
// - Every sprite object draws with the engine shader of the framework's
//   sprite-object scene shader, taken once for the class; before the scene
//   shaders exist (SceneFramework::Init) building one raises
//   FrameworkException.
// - Main thread only; the pool is class-wide and unsynchronised.

#include <cstdint>

#include "Game/Scene2D/Batching/FacetRenderer.h"
#include "Game/Scene2D/Drawables/RegionQuadMesh.h"
#include "Game/Scene2D/Nodes/SceneNode.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Rendering/Materials.h"
#include "ScriptingApi/Rendering/Renderers.h"

namespace Game
{

class SpriteObject final : public quarn::Object, public ExternalRenderable
{
public:
    using Pool = quarn::List<quarn::Ref<SpriteObject>>;

    std::int32_t queueOffset = 0;
    OmbraEngine::Color32 color;
    quarn::Ref<OmbraEngine::GameObject> gameObject;
    quarn::Ref<OmbraEngine::MeshFilter> meshFilter;
    quarn::Ref<OmbraEngine::MeshRenderer> meshRenderer;
    quarn::Ref<OmbraEngine::Renderer> renderer;
    bool visible = true;
    quarn::Ref<OmbraEngine::Material> material;

    // The shader every sprite object draws with; taken by the first one built.
    static inline quarn::Ref<OmbraEngine::Shader> spriteShader;
    static inline quarn::Ref<Pool> pool;

    // A new game object under the framework's GameObject, left active, with a
    // disabled renderer drawing a new material of the sprite shader.
    SpriteObject();

    static quarn::Ref<SpriteObject> TakeFromPool();
    static void ReturnToPool(quarn::Ref<SpriteObject> object);
    // Forgets the pool and the shader (the tests, between players).
    static void ResetPool();

    // The region's quad mesh and atlas texture, white, and the transform
    // under the stage's innermost one.
    void SetAsset(quarn::Ref<RegionQuadMesh> sprite, quarn::Ref<Stage> stage);
    void SetColor(OmbraEngine::Color32 c);
    void SetVisible(bool value);
    void UpdateEnabled();
    void SyncTransform(quarn::Ref<SceneNode> node);
    void SetLayer(std::int32_t layer);

    std::int32_t GetOrderKey() override { return 0; }
    void SetRenderQueue(quarn::Ref<RenderGroup> group, std::int32_t offset) override;

    OmbraEngine::Color32 get_Color() { return color; }
    std::int32_t get_Layer() { return gameObject->get_layer(); }
    bool get_Visible() { return visible; }
    quarn::Ref<OmbraEngine::Renderer> get_Renderer() { return renderer; }

    QUARN_CLASS("Game", SpriteObject, quarn::Object);
};

class SpriteObjectNode : public SceneNode
{
public:
    std::int32_t groupNumber = 0;
    std::int32_t engineLayer = 0;
    quarn::Ref<RegionQuadMesh> sprite;
    quarn::Ref<SpriteObject> spriteObject;
    OmbraEngine::Color32 color{255, 255, 255, 255};
    bool transformDirty = true;

    // A null sprite raises NullReferenceException when the node joins a stage.
    SpriteObjectNode(quarn::Ref<RegionQuadMesh> quad, std::int32_t renderGroup, std::int32_t layer);

    OmbraEngine::Color32 get_Color() { return color; }
    void set_Color(OmbraEngine::Color32 value);
    std::int32_t get_GroupNumber() { return groupNumber; }
    void set_GroupNumber(std::int32_t value);
    std::int32_t get_EngineLayer() { return engineLayer; }
    void set_EngineLayer(std::int32_t value);
    quarn::Ref<RegionQuadMesh> get_Sprite() { return sprite; }
    // The attached object takes the quad at once (its colour is written
    // again at the next redraw).
    void set_Sprite(quarn::Ref<RegionQuadMesh> value);
    // The width of the region's untrimmed image.
    float get_RegionWidth();
    quarn::Ref<OmbraEngine::Renderer> get_Renderer();
    bool get_HasSpriteObject() { return static_cast<bool>(spriteObject); }

    void HandleMatrixUpdated() override { transformDirty = true; }
    void Redraw(bool forceDirty, bool updateDepth, bool forceAlpha) override;
    void HandleAddedToStage() override;
    void HandleRemovedFromStage() override;

    QUARN_CLASS("Game", SpriteObjectNode, SceneNode);
};

}  // namespace Game
