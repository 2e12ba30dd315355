#pragma once
// InstancedBatch: many small copies of one shape drawn by one engine object
// in one draw. Its engine mesh holds a fixed number of copies of a MeshData
// (or of a square), every vertex carrying its copy's number in the second
// texture coordinate's x; per copy the material holds three Vector4 entries
// of "_InstanceData", from which the batch shader places and colours it:
//
//   entry 3i      the copy's matrix a, b, c, d
//   entry 3i + 1  its translation tx, ty, the frame value, 0
//   entry 3i + 2  its colour, each byte / 255
//
// A copy is occupied through an InstanceSlot (InstancedMarkerNode takes one);
// a free copy is parked: the identity matrix moved to (-9999, -9999).
//
// Contract:
// - Init builds the engine object under the framework's GameObject, then
//   under the stage's innermost transform, and the mesh, uploaded once
//   without a CPU copy. A count above the batch shader's 64 copies is
//   clamped to 64, with one error report: the shader never reads past its
//   array. A batch of squares draws the marker texture ("Scene2D/Instanced
//   Markers" in resources, frame picked by the frame value); a batch of a
//   MeshData draws the mesh's own shape untextured.
// - The batch is ordered by its stage's FacetRenderer as an
//   ExternalRenderable of group groupNumber (-1: none, the initial value;
//   a number the renderer lacks raises ArgumentOutOfRangeException when the
//   batch registers). SetRenderQueue, which the renderer calls every frame,
//   is where slot changes reach the GPU: the whole vector array is uploaded
//   and the object enabled only while its colour is not transparent and at
//   least one slot is used. Its first offset always sets the material's
//   queue (the last offset starts at -1). On a batch whose game object is
//   gone it only records the offset.
// - Acquire on an empty slot table (no copies) raises FrameworkException;
//   otherwise the first free slot in index order, or null when none is
//   free. Releasing null, an already released slot, a slot of another
//   batch or one whose index lies outside the batch changes nothing (the
//   last two fail a debug assertion).
// - The owner calls SyncTransform after its own matrix changed and Destroy
//   when it leaves the stage; Destroy destroys the engine objects the batch
//   made (game object, mesh, material).
// - Main thread only.

#include <cstdint>

#include "Game/Scene2D/Batching/FacetRenderer.h"
#include "Game/Scene2D/Geometry/Matrix2D.h"
#include "Game/Scene2D/Nodes/SceneNode.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/Vectors.h"
#include "ScriptingApi/Rendering/Materials.h"
#include "ScriptingApi/Rendering/Mesh.h"
#include "ScriptingApi/Rendering/Renderers.h"

namespace Game
{

class MeshData;
class InstanceBuffer;

// One entry of a buffer's slot table.
struct InstanceSlotEntry
{
    std::int32_t index = 0;
    bool free = true;

    QUARN_STRUCT("Game", InstanceSlotEntry)
    {
        QUARN_FIELD(index);
        QUARN_FIELD(free);
    }
};

// The handle of one occupied copy; valid while its index is 0 or more.
class InstanceSlot final : public quarn::Object
{
public:
    quarn::Ref<InstanceBuffer> buffer;
    std::int32_t index = -1;

    InstanceSlot(quarn::Ref<InstanceBuffer> owner, std::int32_t slotIndex) : buffer(owner), index(slotIndex) {}

    bool get_IsValid() { return index >= 0; }
    // Entry 3i + 2 = the colour's bytes / 255.
    void SetColor(OmbraEngine::Color32 c);
    // Entry 3i = (a, b, c, d); entry 3i + 1 x and y = (tx, ty).
    void SetMatrix(quarn::Ref<Matrix2D> m);
    // Entry 3i + 1 z.
    void SetValue(float v);

    QUARN_CLASS("Game", InstanceSlot, quarn::Object);

private:
    // The copy's first entry, or null (and a failed assertion) for a
    // released handle or an index outside its buffer.
    OmbraEngine::Vector4* Entries();
};

// The copies of a batch: their mesh, their vector array and their slots.
class InstanceBuffer final : public quarn::Object
{
public:
    static constexpr std::int32_t kStride = 3;
    static constexpr std::int32_t kCapacity = 20;
    // The copies the batch shader's "_InstanceData" array holds (192
    // vectors, within the 256 vertex uniform vectors OpenGL ES 3 promises).
    static constexpr std::int32_t kShaderCapacity = 64;
    static constexpr float kParkedPosition = -9999.0f;
    static constexpr const char* kMeshName = "InstancedBatch";

    quarn::Ref<OmbraEngine::Mesh> mesh;
    // The copied shape; null for squares.
    quarn::Ref<MeshData> source;
    quarn::Ref<quarn::Array<OmbraEngine::Vector4>> vectors;
    std::int32_t stride = kStride;
    std::int32_t count = 0;
    // The copies a batch usually has; more are accepted up to kShaderCapacity.
    std::int32_t capacity = kCapacity;
    std::int32_t used = 0;
    float halfSize = 7.5f;
    quarn::Ref<quarn::Array<InstanceSlotEntry>> slots;

    InstanceBuffer() = default;

    // InitTable, then the mesh built (CreateMesh) and uploaded without its
    // CPU copy.
    void Init(quarn::Ref<MeshData> shape, std::int32_t instanceCount);
    // The table only: count (clamped to kShaderCapacity, reported), no slot
    // used, the vector array, every slot free and every copy parked.
    void InitTable(quarn::Ref<MeshData> shape, std::int32_t instanceCount);
    // A new engine mesh of count copies of the source (finished first) or of
    // squares of halfSize, still readable.
    void CreateMesh();

    quarn::Ref<InstanceSlot> Acquire();
    void Release(quarn::Ref<InstanceSlot> slot);
    // Identity matrix at (-9999, -9999); the frame value is left alone.
    void Park(std::int32_t index);

    QUARN_CLASS("Game", InstanceBuffer, quarn::Object);

private:
    void AddSourceCopies(quarn::Array<OmbraEngine::Vector3>& vertices, quarn::Array<OmbraEngine::Vector3>& normals,
                         quarn::Array<OmbraEngine::Vector2>& numbers, quarn::Array<std::int32_t>& indices);
    void AddSquares(quarn::Array<OmbraEngine::Vector3>& vertices, quarn::Array<OmbraEngine::Vector2>& uvs,
                    quarn::Array<OmbraEngine::Vector2>& numbers, quarn::Array<std::int32_t>& indices);
};

class InstancedBatch final : public quarn::Object, public ExternalRenderable
{
public:
    static constexpr const char* kTextureResource = "Scene2D/InstancedMarkers";
    // A transform at scale s draws the copies' fringe at 1 / s, never wider than this.
    static constexpr float kMaxStrokeScale = 2.0f;

    std::int32_t groupNumber = -1;
    std::int32_t queueOffset = -1;
    OmbraEngine::Color32 color{255, 255, 255, 255};
    quarn::Ref<Stage> stage;
    quarn::Ref<OmbraEngine::GameObject> gameObject;
    quarn::Ref<OmbraEngine::Renderer> renderer;
    quarn::Ref<InstanceBuffer> buffer;
    std::int32_t sortKey = 0;
    quarn::Ref<OmbraEngine::Material> material;

    // Found the first time a batch is built.
    static inline quarn::Ref<OmbraEngine::Shader> batchShader;
    static inline std::int32_t strokeScaleId = -1;
    static inline std::int32_t instanceDataId = -1;

    InstancedBatch() = default;

    void Init(quarn::Ref<MeshData> source, std::int32_t count, quarn::Ref<Stage> onStage, float halfSize);
    void Destroy();
    // The engine object follows the owner's concatenated matrix; the stroke
    // scale becomes min(1 / s, 2) for s the owner's concatenated scale.
    void SyncTransform(quarn::Ref<SceneNode> owner);

    std::int32_t get_GroupNumber() { return groupNumber; }
    void set_GroupNumber(std::int32_t value);
    OmbraEngine::Color32 get_Color() { return color; }
    void set_Color(OmbraEngine::Color32 value);
    std::int32_t get_SortKey() { return sortKey; }
    void set_SortKey(std::int32_t value) { sortKey = value; }
    std::int32_t get_EngineLayer() { return gameObject->get_layer(); }
    void set_EngineLayer(std::int32_t value) { gameObject->set_layer(value); }

    quarn::Ref<InstanceSlot> AcquireSlot() { return buffer->Acquire(); }
    void ReleaseSlot(quarn::Ref<InstanceSlot> slot) { buffer->Release(slot); }

    std::int32_t GetOrderKey() override { return sortKey; }
    void SetRenderQueue(quarn::Ref<RenderGroup> group, std::int32_t offset) override;
    void UpdateEnabled();

    // Forgets the class-wide shader and ids (the tests, between players).
    static void ResetShader();

    QUARN_CLASS("Game", InstancedBatch, quarn::Object);

private:
    void CreateEngineObject(bool textured);
};

}  // namespace Game
