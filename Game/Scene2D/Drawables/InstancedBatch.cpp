/*
 * Draws many copies of one shape, or of a square, through one engine object and one material. The
 * buffer owns the mesh that repeats the shape, a vector array with three entries per copy and a
 * table of free and taken slots. A slot handle writes its copy's matrix, frame value and colour
 * into that array only; SetRenderQueue then passes the whole array to the material. Init makes the
 * buffer and the engine objects, so it has to run before slots are taken, and Destroy takes them
 * down again. The number of used slots and the batch's own colour together decide whether the
 * object is shown.
 */
#include "Game/Scene2D/Drawables/InstancedBatch.h"

#include <algorithm>
#include <string>

#include "Game/Foundation/DebugLog.h"
#include "Game/Scene2D/Batching/SceneShader.h"
#include "Game/Scene2D/Drawables/ObjectDrawing.h"
#include "Game/Scene2D/Framework/FrameworkException.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Scene2D/Nodes/Stage.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Loading/Resources.h"
#include "ScriptingApi/Math/Mathf.h"
#include "ScriptingApi/Rendering/Textures.h"

namespace Game
{

using OmbraEngine::Color32;
using OmbraEngine::Vector2;
using OmbraEngine::Vector3;
using OmbraEngine::Vector4;
using quarn::Ref;

namespace
{

// An object that is null or already destroyed is passed over, which lets Destroy run a second time
// on the same batch.
void DestroyIfAlive(const Ref<OmbraEngine::Object>& object)
{
    if (!IsGone(object))
        OmbraEngine::Object::DestroyImmediate(object);
}

}  // namespace

// ---- InstanceSlot -------------------------------------------------------------------------

void InstanceSlot::QuarnDescribe(quarn::ClassBuilder<InstanceSlot>& quarnBuilder)
{
    QUARN_FIELD(buffer);
    QUARN_FIELD(index);
    QUARN_METHOD(get_IsValid);
    QUARN_METHOD(SetColor);
    QUARN_METHOD(SetMatrix);
    QUARN_METHOD(SetValue);
}

// The setters all go through here, so a write through a released handle is dropped instead of
// landing in a copy that may have a new holder. Slot 5 starts at entry 15 and owns entries 15 to
// 17.
Vector4* InstanceSlot::Entries()
{
    const bool inside = index >= 0 && buffer && index < buffer->count;
    DebugLog::Assert(inside, "InstanceSlot: the slot was released or lies outside its batch");
    return inside ? buffer->vectors->Data() + index * InstanceBuffer::kStride : nullptr;
}

void InstanceSlot::SetColor(Color32 c)
{
    if (Vector4* entries = Entries())
        entries[2] = Vector4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

// Only x and y of the second entry are written, because its z holds the frame value that SetValue
// stores; assigning a whole vector would wipe it.
void InstanceSlot::SetMatrix(Ref<Matrix2D> m)
{
    const Matrix2D& matrix = *m;
    if (Vector4* entries = Entries())
    {
        entries[0] = Vector4(matrix.a, matrix.b, matrix.c, matrix.d);
        entries[1].x = matrix.tx;
        entries[1].y = matrix.ty;
    }
}

void InstanceSlot::SetValue(float v)
{
    if (Vector4* entries = Entries())
        entries[1].z = v;
}

// ---- InstanceBuffer -----------------------------------------------------------------------

void InstanceBuffer::QuarnDescribe(quarn::ClassBuilder<InstanceBuffer>& quarnBuilder)
{
    QUARN_FIELD(mesh);
    QUARN_FIELD(source);
    QUARN_FIELD(vectors);
    QUARN_FIELD(stride);
    QUARN_FIELD(count);
    QUARN_FIELD(capacity);
    QUARN_FIELD(used);
    QUARN_FIELD(halfSize);
    QUARN_FIELD(slots);
    QUARN_METHOD(Init);
    QUARN_METHOD(InitTable);
    QUARN_METHOD(CreateMesh);
    QUARN_METHOD(Acquire);
    QUARN_METHOD(Release);
    QUARN_METHOD(Park);
}

// The table comes first because CreateMesh reads the count and source it sets. The upload comes
// last: it gives up the CPU copy that the mesh setters fill, so the mesh must be complete by then.
void InstanceBuffer::Init(Ref<MeshData> shape, std::int32_t instanceCount)
{
    InitTable(shape, instanceCount);
    CreateMesh();
    mesh->UploadMeshData(true);
}

// Sizes everything from the clamped count: 100 copies become 64 with 192 vectors, and a negative
// count becomes 0 with empty arrays. The count is fixed from here on, since the mesh is built for
// exactly that many copies.
void InstanceBuffer::InitTable(Ref<MeshData> shape, std::int32_t instanceCount)
{
    if (instanceCount > kShaderCapacity)
    {
        OmbraEngine::Debug::LogError(quarn::Str("InstancedBatch: " + std::to_string(instanceCount) +
                                                " copies asked for, but the batch shader draws at most " +
                                                std::to_string(kShaderCapacity) + "; the batch has " +
                                                std::to_string(kShaderCapacity)));
        instanceCount = kShaderCapacity;
    }
    instanceCount = std::max(instanceCount, 0);
    used = 0;
    count = instanceCount;
    source = shape;
    vectors = quarn::Array<Vector4>::New(count * stride);
    slots = quarn::Array<InstanceSlotEntry>::New(count);
    // Each entry's index equals its place in the table. Release relies on this when it uses a
    // handle's index to find the entry.
    for (std::int32_t i = 0; i < count; ++i)
    {
        (*slots)[i] = InstanceSlotEntry{i, true};
        Park(i);
    }
}

void InstanceBuffer::CreateMesh()
{
    // The shape has to be finished before its array lengths are read, as those lengths size all
    // the arrays below.
    if (source)
        source->Refresh();
    // A square needs 4 corners and 6 indices, so 20 squares make 80 vertices and 120 indices.
    // Normals are sized only for a copied shape and texture coordinates only for squares; the
    // other array has length 0.
    const std::int32_t perCopy = source ? source->positions->Length() : 4;
    const std::int32_t indicesPerCopy = source ? source->indices->Length() : 6;
    auto vertices = quarn::Array<Vector3>::New(perCopy * count);
    auto normals = quarn::Array<Vector3>::New(source ? perCopy * count : 0);
    auto uvs = quarn::Array<Vector2>::New(source ? 0 : perCopy * count);
    auto numbers = quarn::Array<Vector2>::New(perCopy * count);
    auto indices = quarn::Array<std::int32_t>::New(indicesPerCopy * count);
    if (source)
        AddSourceCopies(*vertices, *normals, *numbers, *indices);
    else
        AddSquares(*vertices, *uvs, *numbers, *indices);

    mesh = OmbraEngine::Mesh::Create();
    mesh->set_name(quarn::Str(kMeshName));
    mesh->set_vertices(vertices);
    // Squares set the channel empty: the shader's fringe offset reads 0.
    mesh->set_normals(normals);
    if (!source)
        mesh->set_uv(uvs);
    mesh->set_uv2(numbers);
    mesh->set_triangles(indices);
}

// Writes the shape's points unchanged for every copy; only the copy number tells the copies apart,
// and their placing comes from the vector array.
void InstanceBuffer::AddSourceCopies(quarn::Array<Vector3>& vertices, quarn::Array<Vector3>& normals,
                                     quarn::Array<Vector2>& numbers, quarn::Array<std::int32_t>& indices)
{
    const quarn::Array<Vector2>& points = *source->positions;
    const quarn::Array<Vector2>& pointNormals = *source->normals;
    const quarn::Array<std::int32_t>& shapeIndices = *source->indices;
    const std::int32_t n = points.Length();
    const std::int32_t k = shapeIndices.Length();
    for (std::int32_t i = 0; i < count; ++i)
    {
        for (std::int32_t v = 0; v < n; ++v)
        {
            vertices[i * n + v] = Vector3(points[v].x, points[v].y, 0.0f);
            normals[i * n + v] = Vector3(pointNormals[v].x, pointNormals[v].y, 0.0f);
            numbers[i * n + v] = Vector2(static_cast<float>(i), 0.0f);
        }
        // Indices are shifted to the copy's own vertices. With a shape of 10 points, copy 3 owns
        // vertices 30 to 39 and shape index 4 becomes 34.
        for (std::int32_t j = 0; j < k; ++j)
            indices[i * k + j] = shapeIndices[j] + i * n;
    }
}

// Builds squares centred on the copy's origin, so a half size of 7.5 gives a side of 15. Corners
// and texture coordinates are listed in the same order and must stay paired, or the picture is
// turned or mirrored.
void InstanceBuffer::AddSquares(quarn::Array<Vector3>& vertices, quarn::Array<Vector2>& uvs,
                                quarn::Array<Vector2>& numbers, quarn::Array<std::int32_t>& indices)
{
    const float h = halfSize;
    const Vector3 corners[4] = {Vector3(-h, -h, 0.0f), Vector3(-h, h, 0.0f), Vector3(h, h, 0.0f), Vector3(h, -h, 0.0f)};
    const Vector2 cornerUvs[4] = {Vector2(0.0f, 0.0f), Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(1.0f, 0.0f)};
    const std::int32_t order[6] = {0, 1, 2, 2, 3, 0};
    for (std::int32_t i = 0; i < count; ++i)
    {
        for (std::int32_t c = 0; c < 4; ++c)
        {
            vertices[4 * i + c] = corners[c];
            uvs[4 * i + c] = cornerUvs[c];
            numbers[4 * i + c] = Vector2(static_cast<float>(i), 0.0f);
        }
        // Two triangles share the diagonal between corners 0 and 2. Copy 2 starts at vertex 8 and
        // gets the indices 8, 9, 10, 10, 11, 8.
        for (std::int32_t j = 0; j < 6; ++j)
            indices[6 * i + j] = 4 * i + order[j];
    }
}

// Scans the table from the start, so the lowest free copy is reused first. The copy is still
// parked when its handle is returned and stays so until SetMatrix is called; its colour and frame
// value are whatever the array held before.
Ref<InstanceSlot> InstanceBuffer::Acquire()
{
    if (!slots || slots->Length() == 0)
        quarn::Throw<FrameworkException>("InstancedBatch: the batch has no copies to give slots of");
    // The entry is taken by reference, so that clearing its flag changes the table and not a local
    // copy.
    for (InstanceSlotEntry& entry : *slots)
    {
        if (!entry.free)
            continue;
        entry.free = false;
        ++used;
        return quarn::New<InstanceSlot>(this, entry.index);
    }
    return nullptr;
}

// Gives a copy back and makes the handle unusable. Parking does not touch the colour or the frame
// value, so a caller that wants those reset must write them before releasing.
void InstanceBuffer::Release(Ref<InstanceSlot> slot)
{
    if (!slot || slot->index < 0)
        return;
    const bool ours = slot->buffer == this && slot->index < count;
    DebugLog::Assert(ours, "InstancedBatch.ReleaseSlot: the slot is not one of this batch's");
    if (!ours)
        return;
    Park(slot->index);
    InstanceSlotEntry& entry = (*slots)[slot->index];
    // The used count falls only when the entry really was taken, which keeps it equal to the
    // number of entries that are not free.
    if (!entry.free)
    {
        entry.free = true;
        --used;
    }
    // With the index at -1 the handle is no longer valid: its setters write nothing and a second
    // release returns at the top.
    slot->index = -1;
}

void InstanceBuffer::Park(std::int32_t index)
{
    Vector4* entries = vectors->Data() + index * stride;
    entries[0] = Vector4(1.0f, 0.0f, 0.0f, 1.0f);
    entries[1].x = kParkedPosition;
    entries[1].y = kParkedPosition;
}

// ---- InstancedBatch -----------------------------------------------------------------------

void InstancedBatch::QuarnDescribe(quarn::ClassBuilder<InstancedBatch>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_IMPLEMENTS(ExternalRenderable);
    QUARN_FIELD(groupNumber);
    QUARN_FIELD(queueOffset);
    QUARN_FIELD(color);
    QUARN_FIELD(stage);
    QUARN_FIELD(gameObject);
    QUARN_FIELD(renderer);
    QUARN_FIELD(buffer);
    QUARN_FIELD(sortKey);
    QUARN_FIELD(material, FieldFlags::Private);
    QUARN_STATIC_FIELD(batchShader, FieldFlags::Private);
    QUARN_STATIC_FIELD(strokeScaleId, FieldFlags::Private);
    QUARN_STATIC_FIELD(instanceDataId, FieldFlags::Private);
    QUARN_METHOD(Init);
    QUARN_METHOD(Destroy);
    QUARN_METHOD(SyncTransform);
    QUARN_METHOD(get_GroupNumber);
    QUARN_METHOD(set_GroupNumber);
    QUARN_METHOD(get_Color);
    QUARN_METHOD(set_Color);
    QUARN_METHOD(get_SortKey);
    QUARN_METHOD(set_SortKey);
    QUARN_METHOD(get_EngineLayer);
    QUARN_METHOD(set_EngineLayer);
    QUARN_METHOD(AcquireSlot);
    QUARN_METHOD(ReleaseSlot);
    QUARN_METHOD(GetOrderKey);
    QUARN_METHOD(SetRenderQueue);
    QUARN_METHOD(UpdateEnabled);
}

// The shader and the two property ids are shared by all batches and looked up together, on first
// use and again once the shader is gone. The material is made anew for each batch, so batches can
// differ in colour, queue and vectors.
void InstancedBatch::CreateEngineObject(bool textured)
{
    if (IsGone(batchShader))
    {
        batchShader = SceneShader::FindEngineShader(quarn::Str(EngineShaderOfSlot(SceneShaderSlot::kInstancedBatch)));
        strokeScaleId = OmbraEngine::Shader::PropertyToID(quarn::Str(kStrokeScaleProperty));
        instanceDataId = OmbraEngine::Shader::PropertyToID(quarn::Str(kInstanceDataProperty));
    }
    gameObject = CreateObjectWithRenderer();
    gameObject->SetActive(false);
    renderer = gameObject->GetComponent<OmbraEngine::Renderer>();
    material = quarn::New<OmbraEngine::Material>(batchShader);
    renderer->set_sharedMaterial(material);
    // A copied mesh has no texture coordinates: it draws its own shape, so
    // only squares take the marker texture (the shader's white otherwise).
    if (!textured)
        return;
    Ref<OmbraEngine::Object> loaded =
        OmbraEngine::Resources::Load(quarn::Str(kTextureResource), quarn::TypeOf<OmbraEngine::Texture2D>());
    // A resource that is missing or not a texture leaves the material without one, and the batch
    // is still built.
    if (Ref<OmbraEngine::Texture2D> texture = quarn::As<OmbraEngine::Texture2D>(loaded); !IsGone(texture))
        material->set_mainTexture(texture);
}

// A null source means squares, which are the textured case. The engine object is made first
// because the steps below write to it and to its material.
void InstancedBatch::Init(Ref<MeshData> source, std::int32_t count, Ref<Stage> onStage, float halfSize)
{
    CreateEngineObject(!source);
    color = OpaqueWhite();
    // No queue has been set on the new material yet; -1 makes the first offset of 0 or more count
    // as a change in SetRenderQueue.
    queueOffset = -1;
    buffer = quarn::New<InstanceBuffer>();
    // The half size must be in place before the buffer's Init, which already builds the squares
    // from it.
    buffer->halfSize = halfSize;
    buffer->Init(source, count);
    gameObject->GetComponent<OmbraEngine::MeshFilter>()->set_sharedMesh(buffer->mesh);
    material->set_color(OmbraEngine::Color(1.0f, 1.0f, 1.0f, 1.0f));
    color = OpaqueWhite();
    material->SetFloat(strokeScaleId, SceneFramework::pointsPerPixel);
    stage = onStage;
    gameObject->get_transform()->set_parent(stage->GetInnermostTransform());
    // A group number set before Init was only stored, as there was no stage then; the registration
    // happens here.
    if (groupNumber != -1)
        stage->GetRenderer()->AddExternal(groupNumber, this);
}

// Leaves the group while the stage is still known, then lets go of it. The group number is kept.
void InstancedBatch::Destroy()
{
    DestroyIfAlive(gameObject);
    if (stage && groupNumber != -1)
        stage->GetRenderer()->RemoveExternal(groupNumber, this);
    // The mesh and the material were made for this batch alone.
    if (buffer)
    {
        DestroyIfAlive(buffer->mesh);
        buffer->mesh = nullptr;
        buffer->source = nullptr;
        buffer->vectors = nullptr;
    }
    DestroyIfAlive(material);
    material = nullptr;
    buffer = nullptr;
    renderer = nullptr;
    // A later Init registers again; until then the batch is on no stage.
    stage = nullptr;
}

void InstancedBatch::SyncTransform(Ref<SceneNode> owner)
{
    ApplyObjectPose(*gameObject->get_transform(), *owner);
    const float s = owner->get_ConcatenatedScale();
    // At scale 4 the value is 0.25; at scale 0.25 the quotient is 4 and is capped at 2, which
    // keeps strongly shrunk batches from getting an ever wider fringe.
    material->SetFloat(strokeScaleId, OmbraEngine::Mathf::Min(1.0f / s, kMaxStrokeScale));
}

// Moves a batch that is on a stage from one group to another; without a stage the number is only
// stored for Init to use. Going from 2 to 5 looks up group 5, leaves group 2, then joins 5.
void InstancedBatch::set_GroupNumber(std::int32_t value)
{
    if (value == groupNumber)
        return;
    if (stage)
    {
        // The new group first: a number the renderer lacks raises with the
        // batch still in its old group. -1 only leaves the old one.
        Ref<FacetRenderer> facets = stage->GetRenderer();
        Ref<RenderGroup> target = value != -1 ? facets->GetGroup(value) : nullptr;
        if (groupNumber != -1)
            facets->RemoveExternal(groupNumber, this);
        if (target)
            target->AddExternal(this);
    }
    groupNumber = value;
}

// Sets the colour of the batch as a whole, apart from the colours in the slots. Init puts white
// back, so another colour has to be set after it. UpdateEnabled is called here so that a change to
// or from alpha 0 shows at once.
void InstancedBatch::set_Color(Color32 value)
{
    if (value == color)
        return;
    material->set_color(value);
    color = value;
    UpdateEnabled();
}

// No record is kept of which slots changed, so the array is handed over on every call, even when
// the offset is the same. The material's queue is written only when the offset differs: offset 7
// gives the base queue plus 7.
void InstancedBatch::SetRenderQueue(Ref<RenderGroup>, std::int32_t offset)
{
    if (IsGone(gameObject))
    {
        queueOffset = offset;
        return;
    }
    if (offset != queueOffset)
    {
        queueOffset = offset;
        material->set_renderQueue(offset + SceneFramework::baseRenderQueue);
    }
    // The engine refuses an empty array; a batch of no copies has nothing to draw.
    if (buffer->vectors->Length() > 0)
        material->SetVectorArray(instanceDataId, buffer->vectors);
    UpdateEnabled();
}

// The renderer's flag is compared on behalf of both switches, since they are set together.
// Releasing the last slot does not hide the object by itself; that happens when this next runs.
void InstancedBatch::UpdateEnabled()
{
    const bool on = color.a != 0 && buffer->used > 0;
    if (renderer->get_enabled() == on)
        return;
    renderer->set_enabled(on);
    gameObject->SetActive(on);
}

// A null shader makes the next CreateEngineObject look up the shader and both ids again.
void InstancedBatch::ResetShader()
{
    batchShader = nullptr;
    strokeScaleId = -1;
    instanceDataId = -1;
}

}  // namespace Game

QUARN_DEFINE(Game::InstanceSlotEntry);
QUARN_DEFINE(Game::InstanceSlot);
QUARN_DEFINE(Game::InstanceBuffer);
QUARN_DEFINE(Game::InstancedBatch);
