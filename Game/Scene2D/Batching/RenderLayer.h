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

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "Game/Scene2D/Batching/FacetKey.h"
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

// Size classes: the first row whose bound is at least the element count
// gives the class; above the last bound the kind's largest class applies.
struct SizeRow
{
    std::int32_t upTo;
    std::int32_t size;
};

// What distinguishes the layer kinds.
struct LayerKind
{
    std::int32_t verticesPerElement;
    std::int32_t indicesPerElement;
    // The largest size class; it keeps a layer inside one engine mesh.
    std::int32_t largestSizeClass;
    // A pool trim drops anything only while it holds more vertices than this.
    std::int32_t trimThreshold;
    const SizeRow* sizes;
    std::size_t sizeCount;

    constexpr std::int32_t SizeClass(std::int32_t n) const
    {
        for (std::size_t i = 0; i < sizeCount; ++i)
            if (n <= sizes[i].upTo)
                return sizes[i].size;
        return largestSizeClass;
    }
};

// The engine's frame count, which stamps the sets a pool gets back.
std::int32_t CurrentFrame();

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

    // The kind's pool, made on first use.
    static quarn::Ref<LayerPool> Ensure(quarn::Ref<LayerPool>& slot, const LayerKind& kind);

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
    // The kind's description (static data, not a managed reference).
    const LayerKind* kind = nullptr;

    RenderLayer(quarn::Ref<RenderGroup> owner, FacetKey layerKey, bool markDynamic, const LayerKind& layerKind);

    // ---- The kind ----
    const LayerKind& GetKind() const { return *kind; }
    virtual quarn::Ref<LayerPool> GetPool() = 0;
    // The indices of sizeClass elements.
    virtual void FillIndices(quarn::Array<std::int32_t>& indices, std::int32_t sizeClass) = 0;
    std::int32_t GetVerticesPerElement() { return GetKind().verticesPerElement; }
    // A new set of sizeClass elements with its indices filled.
    quarn::Ref<LayerBuffers> CreateBuffers(std::int32_t sizeClass);

    // ---- The rebuild cycle ----
    void Open();
    // The first of n elements reserved from now on.
    std::int32_t Reserve(std::int32_t n)
    {
        const std::int32_t first = nextElement;
        nextElement += n;
        elementCount += n;
        return first;
    }
    bool HasRoom(std::int32_t n)
    {
        // The vertex limit of one engine mesh, and never past the largest
        // size class (a quad layer would otherwise admit 16250 elements into
        // sets made for 10833).
        const std::int64_t elements = static_cast<std::int64_t>(nextElement) + n;
        return GetVerticesPerElement() * elements < kMaxLayerVertices + 1 && elements <= GetKind().largestSizeClass;
    }
    void AllocateBuffers();
    void Close();
    void ReleaseBuffers();

    void Activate();
    void Deactivate();
    void Destroy();

    // The drawables ask for these node after node: inline.
    quarn::Ref<quarn::Array<OmbraEngine::Vector3>> GetVertices() { return buffers->vertices; }
    quarn::Ref<quarn::Array<OmbraEngine::Color32>> GetColours() { return buffers->colours; }
    quarn::Ref<quarn::Array<OmbraEngine::Vector3>> GetNormals()
    {
        normalsUsed = true;
        return buffers->normals;
    }
    quarn::Ref<quarn::Array<OmbraEngine::Vector2>> GetUVs()
    {
        uvsUsed = true;
        return buffers->uvs;
    }
    void MarkAllChanged()
    {
        dirty = true;
        verticesChanged = true;
        uvsChanged = true;
        coloursChanged = true;
    }
    void MarkColoursChanged()
    {
        dirty = true;
        coloursChanged = true;
    }
    quarn::Ref<Stage> GetStage();
    quarn::Ref<OmbraEngine::Material> GetMaterial() { return material; }
    FacetKey GetKey() { return key; }

    void Update(std::int32_t queueOffset);
    void UploadMesh();

    QUARN_CLASS("Game", RenderLayer, quarn::Object);
};

// Declares a layer kind's members: its pool, its constructor (handing its
// description to the base), the class-wide size class and trim, and the two
// overrides; the index fill is the kind's own.
#define OMBRA_LAYER_KIND_MEMBERS(NAME)                                       \
    static inline quarn::Ref<LayerPool> pool;                                \
    NAME(quarn::Ref<RenderGroup> owner, FacetKey layerKey, bool markDynamic) \
        : RenderLayer(owner, layerKey, markDynamic, kKind)                   \
    {                                                                        \
    }                                                                        \
    static std::int32_t SizeClass(std::int32_t n)                            \
    {                                                                        \
        return kKind.SizeClass(n);                                           \
    }                                                                        \
    static quarn::Ref<LayerPool> GetKindPool()                               \
    {                                                                        \
        return LayerPool::Ensure(pool, kKind);                               \
    }                                                                        \
    static quarn::Ref<quarn::String> TrimPool()                              \
    {                                                                        \
        return GetKindPool()->Trim(CurrentFrame());                          \
    }                                                                        \
    quarn::Ref<LayerPool> GetPool() override                                 \
    {                                                                        \
        return GetKindPool();                                                \
    }                                                                        \
    void FillIndices(quarn::Array<std::int32_t>& indices, std::int32_t sizeClass) override

class QuadRenderLayer final : public RenderLayer
{
public:
    static constexpr SizeRow kSizes[] = {{1, 1},       {100, 100},   {500, 500},   {1000, 1000},  {2000, 2000},
                                         {3000, 3000}, {4000, 4000}, {5000, 5000}, {10000, 10000}};
    static constexpr LayerKind kKind{4, 6, 10833, 10240, kSizes, std::size(kSizes)};

    OMBRA_LAYER_KIND_MEMBERS(QuadRenderLayer);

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
    static constexpr SizeRow kSizes[] = {{1, 1},         {100, 100},     {500, 500},    {1000, 1000},
                                         {2000, 2000},   {3000, 3000},   {4000, 4000},  {5000, 5000},
                                         {10000, 10000}, {15000, 15000}, {20000, 20000}};
    static constexpr LayerKind kKind{3, 3, 21666, 262144, kSizes, std::size(kSizes)};

    OMBRA_LAYER_KIND_MEMBERS(TriangleRenderLayer);

    QUARN_CLASS("Game", TriangleRenderLayer, RenderLayer)
    {
        QUARN_STATIC_FIELD(pool, quarn::FieldFlags::Private);
        QUARN_METHOD(SizeClass);
        QUARN_METHOD(TrimPool);
    }
};

#undef OMBRA_LAYER_KIND_MEMBERS

}  // namespace Game
