#pragma once
// RenderLayer: one batched draw call of the scene graph. An engine
// GameObject with a MeshFilter, a MeshRenderer, a material of its own and a
// dynamic Mesh, into which every drawable of one FacetKey in one render
// group writes its vertices. Two kinds: QuadRenderLayer (4 vertices and 6
// indices an element) and TriangleRenderLayer (3 and 3), built by the
// factories of the two built-in facet types.
//
// Contract:
// - A layer owns no vertex memory between rebuilds: AllocateBuffers borrows
//   a LayerBuffers set of the element count's size class from its kind's
//   pool, ReleaseBuffers gives it back. Sets live on the collected heap and
//   are reused across layers of any key; a pool keeps a released set at
//   least 3600 frames and trims only above its kind's threshold.
// - The rebuild cycle, driven by the render group: Open, any number of
//   Reserve, AllocateBuffers, the drawables' writes into their reserved
//   element ranges, Close (vertices past the reserved ones parked far behind
//   the scene). HasRoom keeps every reserved range inside the largest size
//   class, so writes never pass the arrays.
// - Update, once per frame: the material's queue is written only when the
//   offset changed; a dirty mesh is uploaded (everything after the buffers
//   were replaced, else only the changed channels; uvs and normals only when
//   a drawable asked for them); then the shader's hook runs; a key with a
//   transform node places the GameObject at that node's matrix.
// - A key without shader, engine shader or atlas fails at construction with
//   NullReferenceException. Main thread only.

#include <cstdint>

#include "Game/Scene2D/FacetKey.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/Vectors.h"
#include "ScriptingApi/Rendering/Materials.h"
#include "ScriptingApi/Rendering/Mesh.h"
#include "ScriptingApi/Rendering/Renderers.h"

namespace Game
{

class RenderGroup;
class Stage;

// Where a vertex past a layer's reserved range is parked: far behind the
// 2-D content, so a layer never shrinks its arrays.
inline constexpr float kParkedX = 50.0f;
inline constexpr float kParkedY = 0.0f;
inline constexpr float kParkedZ = 10000.0f;
// Vertices one engine mesh may hold (16-bit indices).
inline constexpr std::int32_t kMaxLayerVertices = 65000;

// One pooled set of vertex arrays; every array keeps its length for the
// set's life, the indices are filled once at creation.
class LayerBuffers final : public quarn::Object
{
public:
    quarn::Ref<quarn::Array<OmbraEngine::Vector3>> vertices;
    quarn::Ref<quarn::Array<OmbraEngine::Vector3>> normals;
    quarn::Ref<quarn::Array<OmbraEngine::Vector2>> uvs;
    quarn::Ref<quarn::Array<OmbraEngine::Color32>> colours;
    quarn::Ref<quarn::Array<std::int32_t>> indices;
    // The engine frame when the set was created or last returned.
    std::int32_t lastUseFrame = 0;

    LayerBuffers(std::int32_t vertexCount, std::int32_t indexCount, std::int32_t frame);

    std::int32_t VertexCount() const { return vertices ? vertices->Length() : 0; }

    QUARN_CLASS("Game", LayerBuffers, quarn::Object)
    {
        QUARN_FIELD(vertices);
        QUARN_FIELD(normals);
        QUARN_FIELD(uvs);
        QUARN_FIELD(colours);
        QUARN_FIELD(indices);
        QUARN_FIELD(lastUseFrame);
    }
};

// The free sets of one layer kind, with the kind's creation statistics.
class LayerPool final : public quarn::Object
{
public:
    // How long a released set stays safe from a trim, in frames.
    static constexpr std::int32_t kKeepFrames = 3600;

    quarn::Ref<quarn::List<quarn::Ref<LayerBuffers>>> sets;
    // A trim drops anything only while the pool holds more vertices than this.
    std::int32_t trimThreshold = 0;
    // Since the last trim.
    std::int32_t setsCreated = 0;
    std::int32_t verticesCreated = 0;

    explicit LayerPool(std::int32_t threshold);

    // Takes out the first set of exactly that many vertices; null when none.
    quarn::Ref<LayerBuffers> TakeExact(std::int32_t vertexCount);
    void CountCreated(quarn::Ref<LayerBuffers> set);
    void Release(quarn::Ref<LayerBuffers> set, std::int32_t frame);
    std::int32_t PooledVertices();
    // Above the threshold, drops every set released more than kKeepFrames
    // frames before `frame`. Returns the report of the six counts (sets and
    // vertices pooled, created and dropped) and resets the statistics.
    quarn::Ref<quarn::String> Trim(std::int32_t frame);

    QUARN_CLASS("Game", LayerPool, quarn::Object)
    {
        QUARN_FIELD(sets);
        QUARN_FIELD(trimThreshold);
        QUARN_FIELD(setsCreated);
        QUARN_FIELD(verticesCreated);
        QUARN_METHOD(TakeExact);
        QUARN_METHOD(Release);
        QUARN_METHOD(PooledVertices);
        QUARN_METHOD(Trim);
    }
};

class RenderLayer : public quarn::Object
{
public:
    quarn::Ref<RenderGroup> group;
    FacetKey key;
    std::int32_t expansionAmount = 0;
    std::int32_t maxEmptyAmount = 0;
    quarn::Ref<OmbraEngine::GameObject> gameObject;
    quarn::Ref<OmbraEngine::Transform> transform;
    quarn::Ref<OmbraEngine::Material> material;
    quarn::Ref<OmbraEngine::MeshFilter> meshFilter;
    quarn::Ref<OmbraEngine::MeshRenderer> meshRenderer;
    quarn::Ref<OmbraEngine::Mesh> mesh;
    quarn::Ref<LayerBuffers> buffers;
    bool normalsUsed = false;
    bool uvsUsed = false;
    bool dirty = false;
    bool verticesChanged = false;
    bool uvsChanged = false;
    bool coloursChanged = false;
    bool topologyChanged = false;
    std::int32_t elementCount = 0;
    std::int32_t nextElement = 0;
    std::int32_t cachedQueue = -1;

    RenderLayer(quarn::Ref<RenderGroup> owner, FacetKey layerKey, bool markDynamic);

    // ---- The kind ----
    virtual std::int32_t GetVerticesPerElement() = 0;
    // The element count a set is made for (never below n up to the largest class).
    virtual std::int32_t GetSizeClass(std::int32_t n) = 0;
    virtual std::int32_t GetLargestSizeClass() = 0;
    virtual quarn::Ref<LayerPool> GetPool() = 0;
    // A new set of sizeClass elements with its indices filled.
    virtual quarn::Ref<LayerBuffers> CreateBuffers(std::int32_t sizeClass) = 0;

    // ---- The rebuild cycle ----
    void Open();
    // The first of n elements reserved from now on.
    std::int32_t Reserve(std::int32_t n);
    bool HasRoom(std::int32_t n);
    void AllocateBuffers();
    void Close();
    void ReleaseBuffers();

    void Activate();
    void Deactivate();
    void Destroy();

    quarn::Ref<quarn::Array<OmbraEngine::Vector3>> GetVertices();
    quarn::Ref<quarn::Array<OmbraEngine::Color32>> GetColours();
    quarn::Ref<quarn::Array<OmbraEngine::Vector3>> GetNormals();
    quarn::Ref<quarn::Array<OmbraEngine::Vector2>> GetUVs();
    void MarkAllChanged();
    void MarkColoursChanged();
    quarn::Ref<Stage> GetStage();
    quarn::Ref<OmbraEngine::Material> GetMaterial() { return material; }
    FacetKey GetKey() { return key; }

    void Update(std::int32_t queueOffset);
    void UploadMesh();

    QUARN_CLASS("Game", RenderLayer, quarn::Object);
};

class QuadRenderLayer final : public RenderLayer
{
public:
    static constexpr std::int32_t kVerticesPerElement = 4;
    static constexpr std::int32_t kIndicesPerElement = 6;
    static constexpr std::int32_t kLargestSizeClass = 10833;
    static constexpr std::int32_t kTrimThreshold = 10240;

    static inline quarn::Ref<LayerPool> pool;

    QuadRenderLayer(quarn::Ref<RenderGroup> owner, FacetKey layerKey, bool markDynamic)
        : RenderLayer(owner, layerKey, markDynamic)
    {
    }

    static std::int32_t SizeClass(std::int32_t n);
    static quarn::Ref<LayerPool> GetKindPool();
    static quarn::Ref<quarn::String> TrimPool();

    std::int32_t GetVerticesPerElement() override { return kVerticesPerElement; }
    std::int32_t GetSizeClass(std::int32_t n) override { return SizeClass(n); }
    std::int32_t GetLargestSizeClass() override { return kLargestSizeClass; }
    quarn::Ref<LayerPool> GetPool() override { return GetKindPool(); }
    quarn::Ref<LayerBuffers> CreateBuffers(std::int32_t sizeClass) override;

    QUARN_CLASS("Game", QuadRenderLayer, RenderLayer)
    {
        QUARN_STATIC_FIELD(pool, quarn::FieldFlags::Private);
        QUARN_METHOD(SizeClass);
        QUARN_METHOD(TrimPool);
    }
};

class TriangleRenderLayer final : public RenderLayer
{
public:
    static constexpr std::int32_t kVerticesPerElement = 3;
    static constexpr std::int32_t kIndicesPerElement = 3;
    static constexpr std::int32_t kLargestSizeClass = 21666;
    static constexpr std::int32_t kTrimThreshold = 262144;

    static inline quarn::Ref<LayerPool> pool;

    TriangleRenderLayer(quarn::Ref<RenderGroup> owner, FacetKey layerKey, bool markDynamic)
        : RenderLayer(owner, layerKey, markDynamic)
    {
    }

    static std::int32_t SizeClass(std::int32_t n);
    static quarn::Ref<LayerPool> GetKindPool();
    static quarn::Ref<quarn::String> TrimPool();

    std::int32_t GetVerticesPerElement() override { return kVerticesPerElement; }
    std::int32_t GetSizeClass(std::int32_t n) override { return SizeClass(n); }
    std::int32_t GetLargestSizeClass() override { return kLargestSizeClass; }
    quarn::Ref<LayerPool> GetPool() override { return GetKindPool(); }
    quarn::Ref<LayerBuffers> CreateBuffers(std::int32_t sizeClass) override;

    QUARN_CLASS("Game", TriangleRenderLayer, RenderLayer)
    {
        QUARN_STATIC_FIELD(pool, quarn::FieldFlags::Private);
        QUARN_METHOD(SizeClass);
        QUARN_METHOD(TrimPool);
    }
};

}  // namespace Game
