#pragma once
// Mesh: the engine's geometry asset. Vertex data by channels, 16-bit index
// data by sub-meshes, bounds and blend shapes, made from stored files, by
// scripts through the OmbraEngine.Mesh internal calls (MeshBindings.cpp) and
// by engine code.
//
// Contract:
// - The CPU data (SharedMeshData) and the GPU data (SharedMeshRenderingData)
//   are counted records that render nodes and pending uploads hold too; every
//   editing operation copies the CPU record first when someone else holds it
//   (UnshareMeshData), and the upload copies the GPU record (so the data a
//   reader holds never changes under it).
// - Editing runs on the main thread. A refused operation reports through the
//   engine's reporting (error mode; the vertex and index messages carry the
//   mesh's instance id, the channel-count messages 0) and changes nothing.
// - Dirty bits: 0 vertices and 1 indices changed since the last upload (set
//   by every edit, cleared only by CreateMesh); 2 dynamic (MarkDynamic,
//   never cleared); 3 the text generator's own mesh; 4 colours in the
//   device's byte order (never set on this platform).
// - Users (objects on the user list, such as mesh renderers) get the
//   messages "OnDidModifyMesh", "OnDidModifyMeshBounds" and, before the mesh
//   goes, "OnDidModifyMeshDelete"; listeners get their "changed" operation
//   with every bounds change and "deleted" before the mesh goes.
// - At most 65535 vertices (the index format is 16-bit); every stored index
//   is below the vertex count.
// - The stored form (MeshStoredForm.cpp, class version 8): the name, the
//   sub-meshes, blend shapes, bind poses, bone name hashes, root bone hash,
//   compression level and the three keep flags, then the geometry -- as index
//   buffer, skin and vertex data (level 0, a level above 3, or a copy made
//   through the stored form), or quantised in a CompressedMesh (levels 1-3)
//   -- then the bounds, the usage flags and two baked collision arrays
//   (always written empty; read and dropped, there is no physics module).
//   Every read ends with CheckStoredData: what does not fit the geometry is
//   reported once and dropped, so nothing reads outside the mesh's arrays.
//
// Index: flags and listeners; the class (life cycle, editing, bounds,
// upload and drawing support, users, accessors, fields).

#include <cstdint>

#include "Runtime/CoreServices/Containers/VertexData.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/MeshRendering/Mesh/SharedMeshData.h"
#include "Runtime/ObjectModel/GameObjects/ObjectList.h"
#include "Runtime/ObjectModel/Named/NamedObject.h"

class GfxDevice;
class SharedMeshRenderingData;
struct MeshBuffers;
struct ObjectMessage;

enum MeshDirtyFlags : uint8_t
{
    kMeshVerticesDirty = 1 << 0,
    kMeshIndicesDirty = 1 << 1,
    kMeshDynamic = 1 << 2,
    kMeshInternal = 1 << 3,
    kMeshColorsSwizzled = 1 << 4,
};

class Mesh;

// An object told when a mesh changes its bounds or goes away.
class MeshListener
{
public:
    virtual ~MeshListener() = default;
    virtual void OnMeshDeleted(Mesh& mesh) = 0;
    virtual void OnMeshChanged(Mesh& mesh) = 0;
};

class Mesh : public NamedObject
{
public:
    OMBRA_OBJECT_CLASS(Mesh, NamedObject)

    static constexpr uint32_t kMaxVertexCount = 65535;

    Mesh(MemoryLabel label, ObjectCreationMode mode);
    ~Mesh() override;

    // --- life cycle --------------------------------------------------------
    // Uploads (freeing the CPU copies of a mesh that is not readable) and
    // takes a unique id.
    void AwakeFromLoad(int awakeMode) override;
    // Mesh::MainThreadCleanup: users and listeners told, device buffers and
    // both records released, the unique id returned.
    void CleanupBeforeDestroy() override;
    bool IsIgnoredByDependencyTracking() const override { return true; }

    // --- editing -------------------------------------------------------------
    bool SetVertices(const Vector3f* data, uint32_t count);
    void SetNormals(const Vector3f* data, uint32_t count);
    void SetTangents(const Vector4f* data, uint32_t count);
    void SetColors(const ColorRGBAf* data, uint32_t count);
    void SetColors32(const ColorRGBA32* data, uint32_t count);
    // Texture coordinate set uvIndex (0-3) with `dimension` floats per vertex.
    void SetUv(int uvIndex, const float* data, int dimension, uint32_t count);
    bool SetIndices(const uint32_t* indices, uint32_t count, int subMesh, int topology, bool recalculateBounds);
    bool SetIndices(const uint16_t* indices, uint32_t count, int subMesh, int topology, bool recalculateBounds);
    void SetSubMeshCount(uint32_t count, bool recalculateBounds);
    void Clear(bool keepVertexLayout);
    void ResizeVertices(uint32_t count, uint32_t channels, uint32_t reformatChannels,
                        const VertexChannelFormats& formats, const StreamLayout& layout);
    // (Re)adds a channel in a format; the layout (and block) changes only
    // when the channel is new or its format or dimension changes.
    void SetChannelFormat(int channel, ChannelFormat format, int dimension);
    StreamLayout GetStreamsLayoutForResize() const;
    void SetChannelsDirty(uint32_t channelMask, bool indicesChanged);
    // The source's geometry, positions transformed by the matrix, normals and
    // tangents by its 3x3 part (normalised); bounds are the caller's.
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
    void MarkDynamic();
    // Texture coordinate set `set` (0-3) of every vertex as `dimension` (1-4)
    // floats, contiguous (zeros where the mesh lacks the set). Both copies
    // write nothing when the mesh has no vertices; `out` may then be null.
    void CopyTexCoordsToFloats(int set, float* out, int dimension) const;
    // The colour of every vertex as four floats (byte colours divided by 255).
    void CopyColorsToFloats(float* out) const;

    // --- bounds --------------------------------------------------------------
    void SetBounds(const AABB& bounds);
    const AABB& GetBounds() const { return m_LocalAABB; }
    void RecalculateBounds();
    void RecalculateBoundsAndNotify();
    void RecalculateSubMeshBounds(uint32_t subMesh);
    void RecalculateSubMeshBoundsAndNotify(uint32_t subMesh);

    // --- reading -------------------------------------------------------------
    // Empties `out`, then appends the triangles of the sub-mesh (-1: of every
    // sub-mesh) as 32-bit indices; false (reported) for a line or point
    // sub-mesh or an index out of range.
    bool GetTriangles(dynamic_array<uint32_t>& out, int subMesh) const;
    SubMeshDrawRange GetSubMeshForDraw(uint32_t subMesh, bool tessellationActive) const;

    // --- upload and drawing support ------------------------------------------
    void UploadMeshData(bool markNoLongerReadable);
    // Brings the vertex formats to what the device reads.
    void FormatVertices();
    void SwizzleColorsIfNeeded();
    // Uploads the changed vertex and index data into device buffers.
    void CreateMesh();
    void UnloadFromGfxDevice();
    // The buffers and declaration to draw the mesh with `channels`, with the
    // vertex streams of `additionalStreams` when given (uploading first when
    // the mesh changed and still has its CPU data).
    bool GetMeshBuffers(MeshBuffers& buffers, uint32_t channels, Mesh* additionalStreams = nullptr,
                        bool keepIndexBuffer = false);

    void UnshareMeshData();
    void UnshareRenderingData();

    // --- users and listeners -------------------------------------------------
    void AddObjectUser(ListNode<Object>& node) { m_ObjectUsers.push_back(node); }
    void AddListener(ListNode<MeshListener>& node) { m_Listeners.push_back(node); }
    void NotifyObjectUsers(const ObjectMessage& message);

    // --- accessors -------------------------------------------------------------
    SharedMeshData& GetSharedMeshData() const { return *m_SharedData; }
    SharedMeshRenderingData& GetSharedRenderingData() const { return *m_RenderingData; }
    const VertexData& GetVertexData() const { return m_SharedData->m_VertexData; }
    uint32_t GetVertexCount() const { return m_SharedData->m_VertexData.m_VertexCount; }
    uint32_t GetChannelsMask() const { return m_SharedData->m_VertexData.m_CurrentChannels; }
    uint32_t GetSubMeshCount() const { return uint32_t(m_SharedData->m_SubMeshes.size()); }
    const SubMesh& GetSubMesh(uint32_t index) const { return m_SharedData->m_SubMeshes[index]; }
    uint8_t GetDirtyFlags() const { return m_DirtyFlags; }
    void SetInternalMesh() { m_DirtyFlags |= kMeshInternal; }
    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    uint32_t GetUniqueID() const { return m_UniqueID; }
    int32_t GetOwner() const { return m_Owner; }
    void SetOwner(int32_t owner) { m_Owner = owner; }
    BlendShapeData& GetBlendShapes() { return m_Shapes; }

    // --- stored form -------------------------------------------------------------
    OMBRA_DECLARE_TRANSFER_SLOTS(Mesh)
    static constexpr int kStoredVersion = 8;
    // After a read: sub-meshes outside the index buffer, indices at or above
    // the vertex count or unknown topologies make those sub-meshes empty;
    // more than 65535 vertices drop the geometry; a skin of another length
    // than the vertex count is dropped. One report per kind of damage.
    void CheckStoredData();

    uint8_t m_MeshCompression = 0;
    dynamic_array<uint32_t> m_BoneNameHashes;
    uint32_t m_RootBoneNameHash = 0;
    int32_t m_MeshUsageFlags = 0;

private:
    friend class CompressedMesh;  // decoding replaces the geometry as a whole

    template <class TransferFunction>
    void TransferGeometry(TransferFunction& transfer, bool compressed);
    template <class TransferFunction>
    void TransferOldVertexArrays(TransferFunction& transfer);

    template <class Index>
    bool SetIndicesImpl(const Index* indices, uint32_t count, int subMesh, int topology, bool recalculateBounds);
    // Copies `count` elements of `elementSize` bytes into the channel.
    void WriteChannel(int channel, const void* data, uint32_t count, uint32_t elementSize);
    // The shape every per-vertex channel setter shares: the channel
    // (re)formatted and written, or removed without data; false (reported,
    // nothing changed) when the count is not the vertex count.
    bool SetWholeChannel(int channel, const void* data, uint32_t count, ChannelFormat format, int dimension);
    void RemoveChannel(int channel);
    void NotifyBoundsChanged();
    void ReleaseSharedData();

    SharedMeshData* m_SharedData;
    SharedMeshRenderingData* m_RenderingData;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    uint8_t m_DirtyFlags = kMeshVerticesDirty | kMeshIndicesDirty;
    AABB m_LocalAABB;
    BlendShapeData m_Shapes;
    uint32_t m_UniqueID = 0;
    List<Object> m_ObjectUsers;
    List<MeshListener> m_Listeners;
    int32_t m_Owner = 0;
};
