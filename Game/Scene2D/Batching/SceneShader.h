#pragma once
// SceneShader: a named framework shader. It wraps an engine Shader, carries
// the registration index it was created with, and has a hook that runs once
// per frame on every render layer drawn with it (RenderLayer::Update).
//
// The framework's shaders live in one registry with fixed slots, filled at
// start-up by CreateAll (before the facet types exist) and never destroyed.
// The table below is the only statement of the slots, their names and the
// engine shaders behind them (GLSL sources under Assets/Shaders/Scene2D).
//
// Contract:
// - Create returns the registered shader of that name when there is one,
//   whatever engine shader it is given; otherwise it registers a new one
//   with the next index (from 0, in creation order).
// - The constructor refuses a missing engine shader with FrameworkException
//   naming the shader; the parameterless constructor always raises
//   NotSupportedException.
// - CreateAll creates the plain shaders of slots 1-6 and 9-11 through Create
//   (indices 0-8), then the two stroke-scale shaders of slots 7 and 8
//   (indices 9 and 10), and makes slot 1 the default. An engine shader the
//   engine cannot find stops it with FrameworkException.
// - Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Rendering/Materials.h"

namespace Game
{

class RenderLayer;

// The registry's slots.
namespace SceneShaderSlot
{
// Vertex colour with its alpha multiplied by the texture's alpha: alpha-8
// font pages and white-shape sprites. The default of sprites and labels.
inline constexpr std::int32_t kDefault = 1;
// Vertex colour × texture colour × "_Color" (white unless set): colour
// atlases.
inline constexpr std::int32_t kColorTexture = 2;
// Mesh objects: the second uv's x picks "_Color" or "_SecondaryColor".
inline constexpr std::int32_t kMeshObject = 3;
// The same two colours without the constant-width fringe.
inline constexpr std::int32_t kMeshObjectAlternate = 4;
// Instanced batches: copies placed and coloured from "_InstanceData".
inline constexpr std::int32_t kInstancedBatch = 5;
// Sprite objects: the colour-texture program, tinted by their material.
inline constexpr std::int32_t kSpriteObject = 6;
// Stroke-scale shaders: every vertex moves by its normal × "_StrokeScale",
// so a mesh's fringe keeps its width in pixels whatever the scale. Slot 7
// (alpha texture) is the default of mesh nodes.
inline constexpr std::int32_t kStrokeMesh = 7;
inline constexpr std::int32_t kStrokeMeshColor = 8;
// Plain shaders the game picks by slot for its own layers.
inline constexpr std::int32_t kLabel = 9;
inline constexpr std::int32_t kColorLabel = 10;
inline constexpr std::int32_t kMarker = 11;
inline constexpr std::int32_t kCount = 11;
}  // namespace SceneShaderSlot

struct SceneShaderEntry
{
    std::int32_t slot;
    const char* name;
    const char* engineShader;
    bool strokeScale;
};

// In creation order: the plain shaders first (their indices follow this
// order), the stroke-scale shaders last.
inline constexpr SceneShaderEntry kSceneShaderTable[] = {
    {SceneShaderSlot::kDefault, "Default", "Scene2D/Alpha Texture", false},
    {SceneShaderSlot::kColorTexture, "ColorTexture", "Scene2D/Color Texture", false},
    {SceneShaderSlot::kMeshObject, "MeshObject", "Scene2D/Two Color", false},
    {SceneShaderSlot::kMeshObjectAlternate, "MeshObjectAlternate", "Scene2D/Two Color Alternate", false},
    {SceneShaderSlot::kInstancedBatch, "InstancedBatch", "Scene2D/Instanced Batch", false},
    {SceneShaderSlot::kSpriteObject, "SpriteObject", "Scene2D/Color Texture", false},
    {SceneShaderSlot::kLabel, "Label", "Scene2D/Alpha Texture", false},
    {SceneShaderSlot::kColorLabel, "ColorLabel", "Scene2D/Color Texture", false},
    {SceneShaderSlot::kMarker, "Marker", "Scene2D/Alpha Texture", false},
    {SceneShaderSlot::kStrokeMesh, "StrokeMesh", "Scene2D/Stroke Alpha Texture", true},
    {SceneShaderSlot::kStrokeMeshColor, "StrokeMeshColor", "Scene2D/Stroke Color Texture", true},
};
static_assert(std::size(kSceneShaderTable) == SceneShaderSlot::kCount, "one entry per slot");

// The engine shader behind a slot, for drawables that find it by name
// themselves (the object nodes and instanced batches); null for no slot.
constexpr const char* EngineShaderOfSlot(std::int32_t slot)
{
    for (const SceneShaderEntry& entry : kSceneShaderTable)
        if (entry.slot == slot)
            return entry.engineShader;
    return nullptr;
}

// Material properties the scene shaders read.
inline constexpr const char* kStrokeScaleProperty = "_StrokeScale";
inline constexpr const char* kSecondaryColorProperty = "_SecondaryColor";
inline constexpr const char* kInstanceDataProperty = "_InstanceData";

class SceneShader : public quarn::Object
{
public:
    static constexpr const char* kNotSupportedMessage = "A scene shader needs a name and an engine shader.";

    std::int32_t index = 0;
    quarn::Ref<quarn::String> name;
    quarn::Ref<OmbraEngine::Shader> shader;

    // The registry.
    static inline std::int32_t nextIndex = 0;
    static inline quarn::Ref<quarn::List<quarn::Ref<SceneShader>>> registry;
    // Indexed by slot (0 unused).
    static inline quarn::Ref<quarn::Array<quarn::Ref<SceneShader>>> slots;
    static inline quarn::Ref<SceneShader> defaultShader;

    // Refused: raises NotSupportedException.
    SceneShader();
    SceneShader(quarn::Ref<quarn::String> shaderName, quarn::Ref<OmbraEngine::Shader> engineShader,
                std::int32_t shaderIndex);

    quarn::Ref<quarn::String> get_Name() { return name; }
    std::int32_t get_Index() { return index; }
    quarn::Ref<OmbraEngine::Shader> get_Shader() { return shader; }

    // Runs once per frame for each live layer drawn with this shader.
    virtual void UpdateLayer(quarn::Ref<RenderLayer> layer);

    static quarn::Ref<SceneShader> Create(quarn::Ref<quarn::String> shaderName,
                                          quarn::Ref<OmbraEngine::Shader> engineShader);
    static void CreateAll();
    // The shader of a slot (1-11); null before CreateAll.
    static quarn::Ref<SceneShader> GetSlot(std::int32_t slot);
    // The engine shader of that name; FrameworkException naming it when the
    // engine has none.
    static quarn::Ref<OmbraEngine::Shader> FindEngineShader(quarn::Ref<quarn::String> engineName);
    // Forgets every shader (the framework's shutdown and the tests).
    static void ResetRegistry();

    // Described in SceneShader.cpp, where RenderLayer is complete.
    QUARN_CLASS("Game", SceneShader, quarn::Object);
};

}  // namespace Game
