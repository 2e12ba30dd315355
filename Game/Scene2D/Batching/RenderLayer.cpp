/*
 * Holds the mesh side of batching: a layer owns a game object with its mesh and material, and
 * borrows vertex and index arrays from a pool. In a rebuild the calls run Open, reservations,
 * AllocateBuffers, the writes, then Close; Update later uploads what changed and sets queue and
 * pose. ReleaseBuffers returns the arrays for other layers to take. Sets are pooled by exact
 * vertex count with their indices already filled, and Trim drops those left unused for long.
 */
#include "Game/Scene2D/Batching/RenderLayer.h"

#include <cmath>
#include <string>

#include "Game/Foundation/DebugLog.h"
#include "Game/Scene2D/Atlas/Atlas.h"
#include "Game/Scene2D/Batching/FacetRenderer.h"
#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Scene2D/Batching/SceneShader.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Nodes/SceneNode.h"
#include "Game/Scene2D/Nodes/Stage.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Player/Time.h"

namespace Game
{

using OmbraEngine::Color32;
using OmbraEngine::Vector2;
using OmbraEngine::Vector3;
using quarn::Ref;

// The frame number used as the age stamp of buffer sets, which Trim compares with its own frame
// argument.
std::int32_t CurrentFrame()
{
    return OmbraEngine::Time::get_frameCount();
}

namespace
{

// The index array always covers the full set, so unused elements are still in the mesh. Putting
// their vertices on one point leaves triangles without area, which draw nothing. A start at or
// past the end changes nothing.
void ParkVertices(quarn::Array<Vector3>& vertices, std::int32_t from)
{
    const Vector3 parked(kParkedX, kParkedY, kParkedZ);
    for (std::int32_t v = from; v < vertices.Length(); ++v)
        vertices[v] = parked;
}

}  // namespace

// ---- LayerBuffers and LayerPool ---------------------------------------------------------

LayerBuffers::LayerBuffers(std::int32_t vertexCount, std::int32_t indexCount, std::int32_t frame)
    : vertices(quarn::Array<Vector3>::New(vertexCount)), normals(quarn::Array<Vector3>::New(vertexCount)),
      uvs(quarn::Array<Vector2>::New(vertexCount)), colours(quarn::Array<Color32>::New(vertexCount)),
      indices(quarn::Array<std::int32_t>::New(indexCount)), lastUseFrame(frame)
{
}

// The threshold counts vertices, not sets.
LayerPool::LayerPool(std::int32_t threshold)
    : sets(quarn::New<quarn::List<Ref<LayerBuffers>>>()), trimThreshold(threshold)
{
}

// Only the vertex count is compared, so a pool must hold sets of one kind: 12 vertices could be 3
// quads with 18 indices or 4 triangles with 12. The set leaves the list, so no second layer can
// take it.
Ref<LayerBuffers> LayerPool::TakeExact(std::int32_t vertexCount)
{
    for (std::int32_t i = 0; i < sets->Count(); ++i)
    {
        Ref<LayerBuffers> set = (*sets)[i];
        if (set->VertexCount() == vertexCount)
        {
            sets->RemoveAt(i);
            return set;
        }
    }
    return nullptr;
}

// The kind matters only for the call that makes the pool; later calls return the slot's pool with
// the threshold it already has.
Ref<LayerPool> LayerPool::Ensure(Ref<LayerPool>& slot, const LayerKind& kind)
{
    if (!slot)
        slot = quarn::New<LayerPool>(kind.trimThreshold);
    return slot;
}

// Counts a set made because none fitted. The set itself enters the pool only when a layer releases
// it.
void LayerPool::CountCreated(Ref<LayerBuffers> set)
{
    ++setsCreated;
    verticesCreated += set->VertexCount();
}

// The stamp is the release frame, from which Trim measures how long the set has lain unused. The
// contents stay as the last layer left them.
void LayerPool::Release(Ref<LayerBuffers> set, std::int32_t frame)
{
    set->lastUseFrame = frame;
    sets->Add(set);
}

// Sets in use by layers are not included, since TakeExact removes them from the list.
std::int32_t LayerPool::PooledVertices()
{
    std::int32_t total = 0;
    for (Ref<LayerBuffers>& set : *sets)
        total += set->VertexCount();
    return total;
}

Ref<quarn::String> LayerPool::Trim(std::int32_t frame)
{
    // Taken before anything is dropped, so the report gives the pool as it was found.
    const std::int32_t pooledVertices = PooledVertices();
    const std::int32_t pooledSets = sets->Count();
    std::int32_t droppedSets = 0;
    std::int32_t droppedVertices = 0;
    // The threshold decides only whether to drop at all. Once it is passed, every set idle for
    // more than kKeepFrames goes, even if fewer would bring the pool below it.
    if (pooledVertices > trimThreshold)
    {
        // Backwards, so that RemoveAt shifts only entries already visited.
        for (std::int32_t i = sets->Count() - 1; i >= 0; --i)
        {
            Ref<LayerBuffers> set = (*sets)[i];
            // A set released in frame 100 is kept up to and including frame 100 + kKeepFrames.
            if (frame - set->lastUseFrame <= kKeepFrames)
                continue;
            ++droppedSets;
            droppedVertices += set->VertexCount();
            set->vertices = nullptr;
            set->normals = nullptr;
            set->uvs = nullptr;
            set->colours = nullptr;
            set->indices = nullptr;
            sets->RemoveAt(i);
        }
    }
    const std::string report = "Layer pool: " + std::to_string(pooledSets) + " sets, " +
                               std::to_string(pooledVertices) + " vertices pooled; " + std::to_string(setsCreated) +
                               " sets, " + std::to_string(verticesCreated) + " vertices created; " +
                               std::to_string(droppedSets) + " sets, " + std::to_string(droppedVertices) +
                               " vertices dropped";
    // The created counts cover the time between two calls of Trim.
    setsCreated = 0;
    verticesCreated = 0;
    return quarn::Str(report);
}

// ---- RenderLayer ------------------------------------------------------------------------

void RenderLayer::QuarnDescribe(quarn::ClassBuilder<RenderLayer>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_FIELD(group);
    QUARN_FIELD(key);
    QUARN_FIELD(expansionAmount);
    QUARN_FIELD(maxEmptyAmount);
    QUARN_FIELD(gameObject, FieldFlags::Private);
    QUARN_FIELD(transform, FieldFlags::Private);
    QUARN_FIELD(material, FieldFlags::Private);
    QUARN_FIELD(meshFilter, FieldFlags::Private);
    QUARN_FIELD(meshRenderer, FieldFlags::Private);
    QUARN_FIELD(mesh, FieldFlags::Private);
    QUARN_FIELD(buffers, FieldFlags::Private);
    QUARN_FIELD(normalsUsed, FieldFlags::Private);
    QUARN_FIELD(uvsUsed, FieldFlags::Private);
    QUARN_FIELD(dirty, FieldFlags::Private);
    QUARN_FIELD(verticesChanged, FieldFlags::Private);
    QUARN_FIELD(uvsChanged, FieldFlags::Private);
    QUARN_FIELD(coloursChanged, FieldFlags::Private);
    QUARN_FIELD(topologyChanged, FieldFlags::Private);
    QUARN_FIELD(elementCount, FieldFlags::Private);
    QUARN_FIELD(nextElement, FieldFlags::Private);
    QUARN_FIELD(cachedQueue, FieldFlags::Private);
    QUARN_METHOD(Open);
    QUARN_METHOD(Reserve);
    QUARN_METHOD(HasRoom);
    QUARN_METHOD(AllocateBuffers);
    QUARN_METHOD(Close);
    QUARN_METHOD(ReleaseBuffers);
    QUARN_METHOD(Activate);
    QUARN_METHOD(Deactivate);
    QUARN_METHOD(Destroy);
    QUARN_METHOD(GetVertices);
    QUARN_METHOD(GetColours);
    QUARN_METHOD(GetNormals);
    QUARN_METHOD(GetUVs);
    QUARN_METHOD(MarkAllChanged);
    QUARN_METHOD(MarkColoursChanged);
    QUARN_METHOD(GetStage);
    QUARN_METHOD(GetMaterial);
    QUARN_METHOD(GetKey);
    QUARN_METHOD(Update);
    QUARN_METHOD(UploadMesh, quarn::MethodFlags::Private);
}

// Builds the engine objects only; the arrays come with AllocateBuffers. The group must be set
// before the body runs, because GetStage goes through it, and layerKind is kept by pointer, so it
// must outlive the layer.
RenderLayer::RenderLayer(Ref<RenderGroup> owner, FacetKey layerKey, bool markDynamic, const LayerKind& layerKind)
    : group(owner), key(layerKey), expansionAmount(layerKey.facetType->expansionAmount),
      maxEmptyAmount(layerKey.facetType->maxEmptyAmount), kind(&layerKind)
{
    // Checked before any engine object exists, so a bad key leaves nothing behind.
    Ref<OmbraEngine::Shader> engineShader = key.shader->shader;
    Ref<OmbraEngine::Texture2D> texture = key.atlas->texture;
    if (OmbraEngine::Object::op_Equality(engineShader, nullptr))
        quarn::Throw<quarn::NullReferenceException>("The layer's scene shader has no engine shader");

    gameObject = quarn::New<OmbraEngine::GameObject>(Ref<quarn::String>());
    gameObject->set_layer(key.layer);
    transform = gameObject->get_transform();
    transform->set_parent(GetStage()->GetInnermostTransform());
    // A neutral pose under the stage's innermost transform. It stays in force for keys without a
    // transform node, as Update then leaves the transform alone.
    transform->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));
    transform->set_localRotation(OmbraEngine::Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    transform->set_localScale(Vector3(1.0f, 1.0f, 1.0f));

    meshFilter = gameObject->AddComponent<OmbraEngine::MeshFilter>();
    meshRenderer = gameObject->AddComponent<OmbraEngine::MeshRenderer>();
    meshRenderer->set_shadowCastingMode(OmbraEngine::Rendering::ShadowCastingMode::Off);
    meshRenderer->set_receiveShadows(false);
    mesh = meshFilter->get_mesh();

    material = quarn::New<OmbraEngine::Material>(engineShader);
    material->set_mainTexture(texture);
    meshRenderer->set_sharedMaterial(material);

    // Stays hidden until RenderGroup::OpenLayer activates it.
    gameObject->SetActive(false);
    if (markDynamic)
        mesh->MarkDynamic();
}

// Makes a new or reused layer empty. UploadMesh sends normals and uvs only if their flags have
// been raised again since this reset.
void RenderLayer::Open()
{
    nextElement = 0;
    elementCount = 0;
    normalsUsed = false;
    uvsUsed = false;
}

void RenderLayer::AllocateBuffers()
{
    const std::int32_t size = GetKind().SizeClass(elementCount);
    DebugLog::Assert(size >= elementCount, "RenderLayer.AllocateBuffers: more elements than the largest size class");
    Ref<LayerPool> pool = GetPool();
    // The size class may exceed the element count; Close later parks the spare elements.
    Ref<LayerBuffers> set = pool->TakeExact(size * GetVerticesPerElement());
    if (!set)
    {
        set = CreateBuffers(size);
        pool->CountCreated(set);
    }
#if OMBRA_ASSERTS
    else
    {
        // A reused set still holds another layer's vertices: parked whole,
        // an element reserved but never written shows nothing.
        ParkVertices(*set->vertices, 0);
    }
#endif
    buffers = set;
    // The arrays may differ in length and indices from those last uploaded, so the whole mesh has
    // to be sent again, triangles included.
    topologyChanged = true;
    MarkAllChanged();
}

void RenderLayer::Close()
{
    // With 13 quads in a set for 20, vertices 52 to 79 are parked. AllocateBuffers must have run
    // before, as buffers is used without a null test.
    ParkVertices(*buffers->vertices, elementCount * GetVerticesPerElement());
}

void RenderLayer::ReleaseBuffers()
{
    // A layer without buffers is left alone, so a second release cannot put one set into the pool
    // twice.
    if (!buffers)
        return;
    GetPool()->Release(buffers, CurrentFrame());
    // The set may go to another layer at once, so this one must not keep writing to it. The engine
    // mesh is not touched here.
    buffers = nullptr;
}

void RenderLayer::Activate()
{
    gameObject->SetActive(true);
}

void RenderLayer::Deactivate()
{
    // Mesh and material are kept, so waking the layer later needs no new engine objects.
    gameObject->SetActive(false);
}

void RenderLayer::Destroy()
{
    OmbraEngine::Object::Destroy(gameObject);
}

Ref<Stage> RenderLayer::GetStage()
{
    return group->renderer->stage;
}

void RenderLayer::Update(std::int32_t queueOffset)
{
    // The material is touched only when the layer's place in the queue has moved.
    if (queueOffset != cachedQueue)
    {
        cachedQueue = queueOffset;
        material->set_renderQueue(SceneFramework::baseRenderQueue + queueOffset);
    }
    if (dirty)
        UploadMesh();
    key.shader->UpdateLayer(this);
    if (key.transformNode)
    {
        // The node's pose: its translation, the angle of its transformed
        // unit y vector less a quarter turn, and the lengths of both axes.
        Ref<Matrix2D> m = key.transformNode->get_ConcatenatedMatrix();
        transform->set_localPosition(Vector3(m->tx, m->ty, 0.0f));
        // An unturned matrix has c = 0 and d = 1: atan2 gives a quarter turn and the difference is
        // 0. With c = -1 and d = 0 it gives a half turn, leaving 90 degrees after conversion.
        const float angle = std::atan2(m->d, m->c) - 1.5707964f;
        transform->set_eulerAngles(Vector3(0.0f, 0.0f, angle * 57.29578f));
        // For a = 3 and b = 4 the x scale is 5.
        transform->set_localScale(
            Vector3(std::sqrt(m->a * m->a + m->b * m->b), std::sqrt(m->c * m->c + m->d * m->d), 1.0f));
    }
}

void RenderLayer::UploadMesh()
{
    dirty = false;
    if (topologyChanged)
    {
        // A full upload covers the separate changes too, so their flags are cleared with it and
        // the next call does not send the same arrays again.
        verticesChanged = false;
        uvsChanged = false;
        coloursChanged = false;
        topologyChanged = false;
        mesh->Clear();
        // The vertices go in before the triangles, whose indices refer to them.
        mesh->set_vertices(buffers->vertices);
        mesh->set_triangles(buffers->indices);
        if (uvsUsed)
            mesh->set_uv(buffers->uvs);
        if (normalsUsed)
            mesh->set_normals(buffers->normals);
        // Never culled: the layer's content moves inside fixed arrays.
        mesh->set_bounds(OmbraEngine::Bounds(Vector3(0.0f, 0.0f, 0.0f), Vector3(1e10f, 1e10f, 1e10f)));
        mesh->set_colors32(buffers->colours);
    }
    else
    {
        // The arrays are still the ones the mesh was built from, so triangles and bounds stand and
        // only the changed streams are sent.
        if (verticesChanged)
        {
            verticesChanged = false;
            mesh->set_vertices(buffers->vertices);
            // Normals have no change flag of their own and travel with the vertices.
            if (normalsUsed)
                mesh->set_normals(buffers->normals);
        }
        if (coloursChanged)
        {
            coloursChanged = false;
            mesh->set_colors32(buffers->colours);
        }
        if (uvsChanged)
        {
            // Cleared even when the layer uses no uvs, or the flag would stay raised.
            uvsChanged = false;
            if (uvsUsed)
                mesh->set_uv(buffers->uvs);
        }
    }
    mesh->UploadMeshData(false);
}

Ref<LayerBuffers> RenderLayer::CreateBuffers(std::int32_t sizeClass)
{
    const LayerKind& kind = GetKind();
    auto set = quarn::New<LayerBuffers>(sizeClass * kind.verticesPerElement, sizeClass * kind.indicesPerElement,
                                        CurrentFrame());
    // Indices depend only on the size class, so a pooled set can be reused without filling them
    // again.
    FillIndices(*set->indices, sizeClass);
    return set;
}

// ---- The two kinds ----------------------------------------------------------------------

void QuadRenderLayer::FillIndices(quarn::Array<std::int32_t>& indices, std::int32_t sizeClass)
{
    // Two triangles per quad share the diagonal from its first to its third vertex. For k = 2, v
    // is 8 and i is 12, and entries 12 to 17 become 8, 9, 10, 8, 10, 11.
    for (std::int32_t k = 0; k < sizeClass; ++k)
    {
        const std::int32_t v = 4 * k;
        const std::int32_t i = 6 * k;
        indices[i] = v;
        indices[i + 1] = v + 1;
        indices[i + 2] = v + 2;
        indices[i + 3] = v;
        indices[i + 4] = v + 2;
        indices[i + 5] = v + 3;
    }
}

void TriangleRenderLayer::FillIndices(quarn::Array<std::int32_t>& indices, std::int32_t sizeClass)
{
    // Triangles share no vertices, so each index equals its position: element 2 uses vertices 6, 7
    // and 8.
    for (std::int32_t i = 0; i < sizeClass * 3; ++i)
        indices[i] = i;
}

}  // namespace Game

QUARN_DEFINE(Game::LayerBuffers);
QUARN_DEFINE(Game::LayerPool);
QUARN_DEFINE(Game::RenderLayer);
QUARN_DEFINE(Game::QuadRenderLayer);
QUARN_DEFINE(Game::TriangleRenderLayer);
