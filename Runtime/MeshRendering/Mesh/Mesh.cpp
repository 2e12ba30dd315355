/*
 * Edits a mesh's geometry in CPU memory, keeps its bounds and hands the result to the graphics
 * device. Vertices, indices, sub-meshes and skin live in a reference-counted block that several
 * meshes may share, so the setters call UnshareMeshData before they write. They reshape the vertex
 * block through ResizeVertices, copy the caller's values in, set dirty flags and message the
 * users. UploadMeshData later acts on those flags: it converts formats the device lacks, creates
 * the buffers and may then drop the CPU copies. Positions come first, because indices and the
 * other channels are checked against the vertex count.
 */
#include "Runtime/MeshRendering/Mesh/Mesh.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Containers/VertexChannelLookup.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Matrix3x3.h"
#include "Runtime/CoreServices/Utilities/UniqueIDGenerator.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/MeshRendering/Mesh/MeshRenderingData.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifiers.h"

// Sections: life cycle; copy on write; users and listeners; vertex
// channels; indices and sub-meshes; clearing and resizing; bounds; reading;
// upload.

OMBRA_BIND_OBJECT_CLASS(Mesh, nullptr, nullptr, nullptr);

namespace
{
constexpr uint32_t Bit(int channel)
{
    return 1u << channel;
}

// Positions of every vertex as 3 floats, read in place when they are stored
// so (the common case) and converted into a copy otherwise.
class PositionReader
{
public:
    explicit PositionReader(const VertexData& vertices) : m_Count(vertices.m_VertexCount)
    {
        m_Positions = GetVertexChannelIterator<Vector3f>(vertices, kShaderChannelVertex, kChannelFormatFloat, 3);
        if (m_Positions.GetPointer() != nullptr || !vertices.HasChannel(kShaderChannelVertex) ||
            vertices.data == nullptr)
            return;
        m_Converted.resize_initialized(m_Count + 1, Vector3f(), true);  // a spare: see LoadPoint
        // The view describes m_Converted as a vertex layout with a single channel, so
        // ConvertChannels writes its floats straight into that array.
        VertexData view(kMemTempAlloc);
        view.InitSingleChannelView(m_Converted.data(), m_Count, kShaderChannelVertex, kChannelFormatFloat, 3);
        VertexData::ConvertChannels(m_Count, Bit(kShaderChannelVertex), vertices.channels, vertices.streams,
                                    vertices.data, view.channels, view.streams, view.data);
        m_Positions = StrideIterator<Vector3f>(m_Converted.data(), sizeof(Vector3f));
    }
    // Zero when there are no positions to read.
    uint32_t GetCount() const { return m_Positions.GetPointer() != nullptr ? m_Count : 0; }
    // Call only when GetCount is above 0. The result refers into the vertex block or the converted
    // copy, not to a temporary, which LoadPoint needs because it reads 16 bytes from this address.
    const Vector3f& operator[](uint32_t index) const { return m_Positions[index]; }

private:
    uint32_t m_Count;
    StrideIterator<Vector3f> m_Positions;
    // Stays empty unless the constructor had to convert. m_Positions then points into it, so it
    // must not be resized afterwards.
    dynamic_array<Vector3f> m_Converted{kMemTempAlloc};
};

// The input is tightly packed while the output steps by the stride, so bytes of other channels
// between two elements stay untouched. With kSize 12 and stride 32 it writes bytes 0-11, 32-43,
// 64-75 and so on.
template <size_t kSize>
void CopyStrided(uint8_t* out, uint32_t stride, const uint8_t* in, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, out += stride, in += kSize)
        std::memcpy(out, in, kSize);
}

// Boxes over many points, four floats at a time: a point is loaded as 16
// bytes (its fourth lane is whatever follows it and never used), so every
// point read must have 4 bytes after it inside its block. Vertex blocks keep
// 16 bytes of slack after the last vertex, and converted copies one spare
// element, for this.
using Float4 = float __attribute__((vector_size(16)));

Float4 LoadPoint(const Vector3f& pointInBlock)
{
    Float4 value;
    // Copied with memcpy because a Vector3f need not start on a 16-byte boundary, which a direct
    // load of a Float4 would assume.
    std::memcpy(&value, &pointInBlock, sizeof(value));
    return value;
}

// Running minimum and maximum in lanes 0 to 2; lane 3 may hold stray bytes and GetBounds leaves it
// out. There is no empty state: the box starts as a first point, so a caller with no points must
// not build one.
struct BoundsBuilder
{
    explicit BoundsBuilder(Float4 first) : low(first), high(first) {}
    explicit BoundsBuilder(const Vector3f& first) : BoundsBuilder(Float4{first.x, first.y, first.z, 0.0f}) {}
    void Add(Float4 p)
    {
        // The comparison gives a mask per lane and the selection picks per lane, so x, y and z are
        // handled together without branches. A NaN coordinate fails both comparisons: added later
        // it changes nothing, but in the starting point it stays.
        low = p < low ? p : low;
        high = p > high ? p : high;
    }
    void Add(const Vector3f& point) { Add(Float4{point.x, point.y, point.z, 0.0f}); }
    void Add(const BoundsBuilder& other)
    {
        // Adding the two corners as points is enough to merge boxes. A box from 1 to 4 on one axis
        // that takes in one from 0 to 2 ends as 0 to 4.
        Add(other.low);
        Add(other.high);
    }
    AABB GetBounds() const
    {
        return AABB::FromMinMax(Vector3f(low[0], low[1], low[2]), Vector3f(high[0], high[1], high[2]));
    }

    Float4 low, high;
};

// The box of get(0) ... get(count - 1), count above 0. Four running boxes
// over interleaved points keep the comparisons out of one long dependency
// chain.
template <class Get>
BoundsBuilder BoundsOf(uint32_t count, Get get)
{
    const Float4 first = LoadPoint(get(0));
    // All four boxes start at point 0, so a box that receives no further point still merges
    // correctly at the end. With count 1 both loops are skipped and the result is that point.
    BoundsBuilder boxes[4] = {BoundsBuilder(first), BoundsBuilder(first), BoundsBuilder(first), BoundsBuilder(first)};
    uint32_t i = 1;
    // With count 10 this loop takes points 1-4 and 5-8, and the next loop puts point 9 into box 0.
    for (; i + 4 <= count; i += 4)
        for (uint32_t k = 0; k < 4; ++k)
            boxes[k].Add(LoadPoint(get(i + k)));
    for (; i < count; ++i)
        boxes[0].Add(LoadPoint(get(i)));
    for (uint32_t k = 1; k < 4; ++k)
        boxes[0].Add(boxes[k]);
    return boxes[0];
}

// The smallest and the largest of `count` indices (count above 0).
template <class Index>
void IndexRange(const Index* indices, uint32_t count, uint32_t& low, uint32_t& high)
{
    // The running values keep the index's own width, so 16-bit indices are compared as 16-bit
    // values and widened only once at the end.
    Index lowest = indices[0], highest = indices[0];
    for (uint32_t i = 1; i < count; ++i)
    {
        lowest = indices[i] < lowest ? indices[i] : lowest;
        highest = indices[i] > highest ? indices[i] : highest;
    }
    low = uint32_t(lowest);
    high = uint32_t(highest);
}
}  // namespace

// --- life cycle ---------------------------------------------------------------------

Mesh::Mesh(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_BoneNameHashes(label), m_Shapes(kMemDynamicArray)
{
    m_SharedData = OMBRA_NEW(SharedMeshData, label)(label);
    // A new mesh owns one sub-mesh from the start, so SetIndices on sub-mesh 0 works without a
    // call to SetSubMeshCount.
    m_SharedData->m_SubMeshes.push_back(SubMesh());
    m_RenderingData = OMBRA_NEW(SharedMeshRenderingData, label)(label);
}

Mesh::~Mesh()
{
    ReleaseSharedData();
}

// Drops this mesh's reference to both blocks; other meshes that hold them keep them alive. The
// pointers are set to null, so the destructor's call after CleanupBeforeDestroy does nothing.
void Mesh::ReleaseSharedData()
{
    if (m_SharedData != nullptr)
        ReleaseSharedObject(m_SharedData, m_SharedData->GetMemoryLabel());
    if (m_RenderingData != nullptr)
        ReleaseSharedObject(m_RenderingData, m_RenderingData->GetMemoryLabel());
    m_SharedData = nullptr;
    m_RenderingData = nullptr;
}

void Mesh::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    // A loaded mesh that is not readable frees its CPU copies after the upload.
    UploadMeshData(!m_IsReadable);
    // An id is made only once per mesh. Without a generator it stays 0, which CleanupBeforeDestroy
    // takes as nothing to give back.
    if (m_UniqueID == 0)
        if (UniqueIDGenerator* generator = GetUniqueIDGenerator())
            m_UniqueID = generator->CreateID();
}

void Mesh::CleanupBeforeDestroy()
{
    // Users and listeners hear of the deletion while the mesh data still exists. The device unload
    // and the release must stay below, because after ReleaseSharedData both data pointers are
    // null.
    NotifyObjectUsers(kOnDidModifyMeshDelete);
    // Unlinked here, so that a user's own unlink later does nothing.
    m_ObjectUsers.clear();
    m_Listeners.ForEach([this](MeshListener* listener) { listener->OnMeshDeleted(*this); });
    m_Listeners.clear();
    UnloadFromGfxDevice();
    ReleaseSharedData();
    if (m_UniqueID != 0)
        if (UniqueIDGenerator* generator = GetUniqueIDGenerator())
            generator->RemoveID(m_UniqueID);
    m_UniqueID = 0;
    Super::CleanupBeforeDestroy();
}

// --- copy on write --------------------------------------------------------------------

void Mesh::UnshareMeshData()
{
    // A count of 1 means that this mesh is the only holder and may write in place. Otherwise it
    // moves to a private copy, and the other holders keep the old contents. References into
    // *m_SharedData taken before this call may then point at the old block, so callers fetch them
    // afterwards.
    if (m_SharedData->GetRefCount() == 1)
        return;
    SharedMeshData* copy = OMBRA_NEW(SharedMeshData, GetMemoryLabel())(*m_SharedData, GetMemoryLabel());
    ReleaseSharedObject(m_SharedData, m_SharedData->GetMemoryLabel());
    m_SharedData = copy;
}

void Mesh::UnshareRenderingData()
{
    if (m_RenderingData->GetRefCount() == 1)
        return;
    SharedMeshRenderingData* copy =
        OMBRA_NEW(SharedMeshRenderingData, GetMemoryLabel())(*m_RenderingData, GetMemoryLabel());
    ReleaseSharedObject(m_RenderingData, m_RenderingData->GetMemoryLabel());
    m_RenderingData = copy;
}

// --- users and listeners ----------------------------------------------------------------

void Mesh::NotifyObjectUsers(const ObjectMessage& message)
{
    if (m_ObjectUsers.empty())
        return;
    const MessageHandler& handler = GetMessageHandler();
    m_ObjectUsers.ForEach([&](Object* user) {
        // The message data is built anew for each user, so a change made by one receiver does not
        // reach the next.
        MessageData data(TypeOf<Mesh>(), static_cast<Object*>(this));
        SendMessageToObject(handler, user, user->GetRuntimeTypeIndex(), message, &data);
    });
}

void Mesh::NotifyBoundsChanged()
{
    NotifyObjectUsers(kOnDidModifyMeshBounds);
    m_Listeners.ForEach([this](MeshListener* listener) { listener->OnMeshChanged(*this); });
}

// --- vertex channels ----------------------------------------------------------------------

bool Mesh::SetVertices(const Vector3f* data, uint32_t count)
{
    if (count > kMaxVertexCount)
    {
        ErrorStringObject("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.", GetInstanceID());
        return false;
    }
    const uint32_t oldCount = GetVertexCount();
    // Shrinking is refused while an index still names a vertex that would go. With 4 new vertices
    // a highest index of 3 passes and 4 is refused. The test comes before UnshareMeshData, so a
    // refused call copies nothing.
    if (count < oldCount && m_SharedData->GetMaxIndex() >= int32_t(count))
    {
        ErrorStringObject(
            "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by "
            "the triangles array.",
            GetInstanceID());
        return false;
    }
    UnshareMeshData();
    if (count != oldCount)
    {
        // Channels already present stay in the mask, so a new vertex count keeps the layout and
        // adds positions if they were missing.
        const uint32_t channels = GetChannelsMask() | Bit(kShaderChannelVertex);
        ResizeVertices(count, channels, 0, kDefaultVertexChannelFormats, GetStreamsLayoutForResize());
        // Grown vertices are white in colour and zero in every other channel.
        if (oldCount != 0 && count > oldCount)
            m_SharedData->m_VertexData.InitNewVertices(oldCount, count - oldCount,
                                                       GetChannelsMask() & ~Bit(kShaderChannelVertex));
    }
    // WriteChannel copies raw bytes, so positions stored in another format must become 3 floats
    // before the copy. This also covers a call with an unchanged count, which skips the resize
    // above.
    SetChannelFormat(kShaderChannelVertex, kChannelFormatFloat, 3);
    WriteChannel(kShaderChannelVertex, data, std::min(count, GetVertexCount()), sizeof(Vector3f));
    m_DirtyFlags |= kMeshVerticesDirty;
    NotifyObjectUsers(kOnDidModifyMesh);
    // The same count keeps the bounds: a caller that moves vertices sets or
    // recalculates them itself.
    if (count != oldCount)
        RecalculateBoundsAndNotify();
    return true;
}

// Copies without converting: the channel must already have the format and dimension that
// elementSize stands for, which the setters ensure with SetChannelFormat. A missing channel or
// null data writes nothing.
void Mesh::WriteChannel(int channel, const void* data, uint32_t count, uint32_t elementSize)
{
    uint32_t stride = 0;
    uint8_t* out = m_SharedData->m_VertexData.GetChannelData(channel, 0, stride);
    if (out == nullptr || data == nullptr)
        return;
    const auto* in = static_cast<const uint8_t*>(data);
    // Equal sizes mean that no other channel lies between two elements, so one block copy does it.
    // The count is widened first to keep the byte size from wrapping at 32 bits.
    if (stride == elementSize)
    {
        std::memcpy(out, in, size_t(count) * elementSize);
        return;
    }
    // Interleaved: element by element, with the copy's size known to the
    // compiler for the element sizes the setters write.
    switch (elementSize)
    {
    case 4: CopyStrided<4>(out, stride, in, count); break;
    case 8: CopyStrided<8>(out, stride, in, count); break;
    case 12: CopyStrided<12>(out, stride, in, count); break;
    case 16: CopyStrided<16>(out, stride, in, count); break;
    default:
        for (uint32_t i = 0; i < count; ++i, out += stride, in += elementSize)
            std::memcpy(out, in, elementSize);
        break;
    }
}

void Mesh::RemoveChannel(int channel)
{
    if ((GetChannelsMask() & Bit(channel)) == 0)
        return;
    // Count and formats stay as they are; ResizeVertices drops the channel because its bit is
    // present in the mesh but missing from the new mask.
    ResizeVertices(GetVertexCount(), GetChannelsMask() & ~Bit(channel), 0, kDefaultVertexChannelFormats,
                   GetStreamsLayoutForResize());
}

// Shared by the normal, tangent, colour and texture coordinate setters. Null data or a count of 0
// removes the channel and counts as success; another count must equal the vertex count, or the
// call reports an error and returns false with the values unchanged.
bool Mesh::SetWholeChannel(int channel, const void* data, uint32_t count, ChannelFormat format, int dimension)
{
    UnshareMeshData();
    if (data != nullptr && count > 0)
    {
        if (count != GetVertexCount())
        {
            ErrorStringFormat("Mesh.%s is out of bounds. The supplied array needs to be the same size as the "
                              "Mesh.vertices array.",
                              GetShaderChannelName(channel));
            return false;
        }
        // Must precede WriteChannel, since changing the format can rebuild the vertex block;
        // WriteChannel looks up its output pointer afterwards.
        SetChannelFormat(channel, format, dimension);
        WriteChannel(channel, data, count, uint32_t(GetChannelFormatSize(format) * dimension));
    }
    else
        RemoveChannel(channel);
    m_DirtyFlags |= kMeshVerticesDirty;
    NotifyObjectUsers(kOnDidModifyMesh);
    return true;
}

void Mesh::SetNormals(const Vector3f* data, uint32_t count)
{
    SetWholeChannel(kShaderChannelNormal, data, count, kChannelFormatFloat, 3);
}

void Mesh::SetTangents(const Vector4f* data, uint32_t count)
{
    SetWholeChannel(kShaderChannelTangent, data, count, kChannelFormatFloat, 4);
}

void Mesh::SetColors32(const ColorRGBA32* data, uint32_t count)
{
    // Bringing colours into the device's byte order is a plain copy here:
    // the flag follows the capability, removal clears it.
    if (SetWholeChannel(kShaderChannelColor, data, count, kChannelFormatColor, 4))
    {
        const bool stored = data != nullptr && count > 0;
        m_DirtyFlags &= ~kMeshColorsSwizzled;
        if (stored && GetGraphicsCaps().needsColorByteSwizzle)
            m_DirtyFlags |= kMeshColorsSwizzled;
    }
}

void Mesh::SetColors(const ColorRGBAf* data, uint32_t count)
{
    // Float colours have no byte order to swap, so the flag that describes 4-byte colours is
    // cleared.
    if (SetWholeChannel(kShaderChannelColor, data, count, kChannelFormatFloat, 4))
        m_DirtyFlags &= ~kMeshColorsSwizzled;
}

void Mesh::SetUv(int uvIndex, const float* data, int dimension, uint32_t count)
{
    // An unknown set or dimension is ignored without a message, and the mesh stays as it was. The
    // check also keeps the channel number below within the four texture coordinate sets.
    if (uvIndex < 0 || uvIndex > 3 || dimension < 1 || dimension > 4)
        return;
    SetWholeChannel(kShaderChannelTexCoord0 + uvIndex, data, count, kChannelFormatFloat, dimension);
}

void Mesh::SetChannelFormat(int channel, ChannelFormat format, int dimension)
{
    const VertexData& vertices = GetVertexData();
    const ChannelInfo& info = vertices.channels[channel];
    if (vertices.HasChannel(channel) && info.format == format && info.dimension == dimension)
        return;
    VertexChannelFormats formats = kDefaultVertexChannelFormats;
    formats.channels[channel] = {uint8_t(format), uint8_t(dimension)};
    // Naming the channel for reformatting gets the call past the early return in ResizeVertices,
    // which would otherwise see the same count and the same mask and do nothing.
    ResizeVertices(GetVertexCount(), GetChannelsMask() | Bit(channel), Bit(channel), formats,
                   GetStreamsLayoutForResize());
}

// Marks what the next UploadMeshData has to send. Users are messaged even when neither flag is
// set.
void Mesh::SetChannelsDirty(uint32_t channelMask, bool indicesChanged)
{
    if (channelMask != 0)
        m_DirtyFlags |= kMeshVerticesDirty;
    if (indicesChanged)
        m_DirtyFlags |= kMeshIndicesDirty;
    NotifyObjectUsers(kOnDidModifyMesh);
}

// --- indices and sub-meshes ------------------------------------------------------------------

bool Mesh::SetIndices(const uint32_t* indices, uint32_t count, int subMesh, int topology, bool recalculateBounds)
{
    return SetIndicesImpl(indices, count, subMesh, topology, recalculateBounds);
}

bool Mesh::SetIndices(const uint16_t* indices, uint32_t count, int subMesh, int topology, bool recalculateBounds)
{
    return SetIndicesImpl(indices, count, subMesh, topology, recalculateBounds);
}

// Replaces the index list of one sub-mesh. The checks all come before the first edit, so a refused
// call leaves indices and sub-meshes unchanged. A count of 0 is valid, even with a null pointer,
// and empties the sub-mesh.
template <class Index>
bool Mesh::SetIndicesImpl(const Index* indices, uint32_t count, int subMesh, int topology, bool recalculateBounds)
{
    UnshareMeshData();
    if (indices == nullptr && count > 0)
    {
        ErrorStringObject("failed setting triangles. triangles is NULL", GetInstanceID());
        return false;
    }
    if (subMesh < 0 || uint32_t(subMesh) >= GetSubMeshCount())
    {
        ErrorStringObject("Failed setting triangles. Submesh index is out of bounds.", GetInstanceID());
        return false;
    }
    // The topology becomes a device primitive kind: only the known ones pass.
    if (topology < kPrimitiveTriangles || topology >= kPrimitiveTypeCount)
    {
        ErrorStringObjectFormat(GetInstanceID(), "Failed setting triangles. Unknown mesh topology %d.", topology);
        return false;
    }
    if (topology == kPrimitiveTriangles && count % 3 != 0)
    {
        ErrorStringObject("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.",
                          GetInstanceID());
        return false;
    }
    const uint32_t vertexCount = GetVertexCount();
    uint32_t lowest = 0, highest = 0;
    // IndexRange reads the first index unconditionally, so an empty list must skip it and keep 0
    // for both ends.
    if (count != 0)
        IndexRange(indices, count, lowest, highest);
    if (count != 0 && highest >= vertexCount)
    {
        ErrorStringObjectFormat(GetInstanceID(),
                                "Failed setting triangles. Some indices are referencing out of bounds vertices. "
                                "IndexCount: %d, VertexCount: %d",
                                int(count), int(vertexCount));
        return false;
    }

    // The sub-mesh's range takes the new length in place; the bytes after it move.
    SharedMeshData& shared = *m_SharedData;
    dynamic_array<uint8_t>& buffer = shared.m_IndexBuffer;
    SubMesh& target = shared.m_SubMeshes[uint32_t(subMesh)];
    const size_t size = buffer.size();
    // Start and length are clamped to the buffer, so a stored sub-mesh with a wrong range cannot
    // make the tail size wrap below zero. Clearing the lowest bit keeps the start on a whole
    // 16-bit index.
    const size_t first = std::min<size_t>(target.firstByte, size) & ~size_t(1);
    const size_t oldBytes = std::min<size_t>(2 * size_t(target.indexCount), size - first);
    const size_t newBytes = 2 * size_t(count);
    const size_t tail = size - first - oldBytes;
    // The buffer grows before the tail moves and shrinks only after it, or the tail would be
    // written past the end or cut off. Take two sub-meshes of 6 indices, 24 bytes in all: giving
    // the first 9 indices grows the buffer to 30 bytes and moves the 12 tail bytes from offset 12
    // to 18.
    if (newBytes > oldBytes)
        buffer.resize_uninitialized(size + newBytes - oldBytes);
    if (newBytes != oldBytes && tail != 0)
        std::memmove(buffer.data() + first + newBytes, buffer.data() + first + oldBytes, tail);
    if (newBytes < oldBytes)
        buffer.resize_uninitialized(size - (oldBytes - newBytes));
    auto* out = reinterpret_cast<uint16_t*>(buffer.data() + first);
    // Narrowing to 16 bits relies on the check above, which keeps the indices below the vertex
    // count, and on vertex counts staying within the 16-bit range.
    for (uint32_t i = 0; i < count; ++i)
        out[i] = uint16_t(indices[i]);
    target.firstByte = uint32_t(first);
    target.indexCount = count;
    target.topology = topology;
    // Later sub-meshes are placed again, each right behind the one before, because the buffer
    // holds them back to back in order. If the first one starts at 0 and now has 9 indices, the
    // second starts at byte 18.
    for (size_t i = size_t(subMesh) + 1; i < shared.m_SubMeshes.size(); ++i)
    {
        const SubMesh& previous = shared.m_SubMeshes[i - 1];
        shared.m_SubMeshes[i].firstByte = previous.firstByte + 2 * previous.indexCount;
    }
    // The range of vertices the indices use (both 0 without indices).
    target.firstVertex = lowest;
    // Indices running from 4 to 7 give firstVertex 4 and vertexCount 4, whether or not the values
    // between them occur.
    target.vertexCount = count != 0 ? highest - lowest + 1 : 0;
    // Only this sub-mesh's box is renewed; the box of the whole mesh covers the vertices, which
    // have not changed. With false the sub-mesh keeps its earlier box.
    if (recalculateBounds)
        RecalculateSubMeshBoundsAndNotify(uint32_t(subMesh));
    m_DirtyFlags |= kMeshIndicesDirty;
    NotifyObjectUsers(kOnDidModifyMesh);
    return true;
}

void Mesh::SetSubMeshCount(uint32_t count, bool recalculateBounds)
{
    UnshareMeshData();
    SharedMeshData& shared = *m_SharedData;
    dynamic_array<SubMesh>& subMeshes = shared.m_SubMeshes;
    // Zero leaves no sub-mesh at all. SetIndices then fails for every sub-mesh number until the
    // count is raised, and GetSubMeshForDraw returns a default range.
    if (count == 0)
    {
        shared.m_IndexBuffer.clear_dealloc();
        subMeshes.clear();
        return;
    }
    if (count < subMeshes.size())
    {
        // Since sub-meshes lie back to back, the first one dropped marks where the kept indices
        // end. The offset is limited to the buffer size, so the resize can only shorten it.
        const size_t cut = std::min<size_t>(subMeshes[count].firstByte, shared.m_IndexBuffer.size());
        shared.m_IndexBuffer.resize_uninitialized(cut);
        subMeshes.resize_uninitialized(count);
        return;
    }
    if (count == subMeshes.size())
        return;
    while (subMeshes.size() < count)
    {
        SubMesh added;
        // An added sub-mesh starts where the buffer ends, so earlier indices stay in place when
        // SetIndices fills it.
        added.firstByte = uint32_t(shared.m_IndexBuffer.size());
        subMeshes.push_back(added);
    }
    if (recalculateBounds)
        RecalculateBoundsAndNotify();
}

// --- clearing and resizing -----------------------------------------------------------------------

void Mesh::Clear(bool keepVertexLayout)
{
    UnshareMeshData();
    // Taken before the data goes, because SetChannelsDirty at the end needs the channels that were
    // there; after the clear the mask could be 0 and vertices would not be marked.
    const uint32_t channels = GetChannelsMask();
    SharedMeshData& shared = *m_SharedData;
    shared.m_SubMeshes.clear();
    shared.m_SubMeshes.push_back(SubMesh());
    m_Shapes.Clear();
    shared.m_IndexBuffer.clear_dealloc();
    if (GetVertexCount() != 0)
    {
        // Resizing to 0 vertices keeps the channels and streams for the next fill, while the other
        // branch drops the layout too. ResizeVertices unshares again, but the block is already
        // private here, so the reference `shared` stays valid.
        if (keepVertexLayout)
            ResizeVertices(0, channels, 0, kDefaultVertexChannelFormats, GetStreamsLayoutForResize());
        else
        {
            VertexData empty(GetMemoryLabel());
            shared.m_VertexData.Swap(empty);
            m_DirtyFlags |= kMeshVerticesDirty;
        }
    }
    if (!shared.m_Skin.empty())
        shared.m_Skin.clear_dealloc();
    m_DirtyFlags &= ~kMeshColorsSwizzled;
    SetChannelsDirty(channels, true);
}

void Mesh::ResizeVertices(uint32_t count, uint32_t channels, uint32_t reformatChannels,
                          const VertexChannelFormats& formats, const StreamLayout& layout)
{
    // Returning before UnshareMeshData spares a shared block from being copied for a resize that
    // changes nothing.
    if (count == GetVertexCount() && channels == GetChannelsMask() && reformatChannels == 0)
        return;
    UnshareMeshData();
    SharedMeshData& shared = *m_SharedData;
    VertexData& vertices = shared.m_VertexData;
    const uint32_t present = vertices.m_CurrentChannels;
    // Colours leave the device's byte order before they change format (a
    // plain copy here).
    if ((reformatChannels & present & Bit(kShaderChannelColor)) != 0 &&
        formats.channels[kShaderChannelColor].format != kChannelFormatColor)
        m_DirtyFlags &= ~kMeshColorsSwizzled;
    // Channels to write anew are the reformatted ones plus those asked for but absent; channels to
    // drop are those present but not asked for. With positions and normals stored and positions
    // and colours asked for, colours are added and normals dropped.
    vertices.Resize(count, reformatChannels | (channels & ~present), present & ~channels, layout, formats);
    // Skin data holds one entry per vertex, so it follows the new count, and added vertices get a
    // default influence.
    if (!shared.m_Skin.empty())
        shared.m_Skin.resize_initialized(count, BoneInfluence(), true);
    m_DirtyFlags |= kMeshVerticesDirty;
}

StreamLayout Mesh::GetStreamsLayoutForResize() const
{
    if (!m_SharedData->m_Skin.empty() || !m_Shapes.channels.empty())
        return kTwoStreamLayout;
    // Streams 1-3 stay; stream 0 takes every other channel, so meshes built
    // by scripts keep all channels interleaved in stream 0.
    StreamLayout layout = GetVertexData().GetStreamLayout();
    // Stream 0 also claims channels the mesh does not have yet, so a channel added later lands
    // there unless streams 1 to 3 claim it.
    layout.channelMasks[0] =
        kShaderChannelsAll & ~(layout.channelMasks[1] | layout.channelMasks[2] | layout.channelMasks[3]);
    return layout;
}

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    // Held while copying: the source may be this mesh.
    SharedMeshData* from = source.m_SharedData;
    // The extra reference raises the count to at least 2 when a mesh copies itself, so
    // UnshareMeshData makes a new block and `from` stays readable until it is released below.
    from->AddRef();
    const uint8_t sourceFlags = source.m_DirtyFlags;
    const AABB sourceBounds = source.m_LocalAABB;
    UnshareMeshData();
    SharedMeshData& shared = *m_SharedData;
    VertexData copy(from->m_VertexData, from->m_VertexData.m_CurrentChannels, GetMemoryLabel());
    shared.m_VertexData.Swap(copy);
    if (&shared != from)
    {
        shared.m_IndexBuffer = from->m_IndexBuffer;
        shared.m_SubMeshes = from->m_SubMeshes;
        shared.m_Skin = from->m_Skin;
    }
    ReleaseSharedObject(from, from->GetMemoryLabel());

    VertexData& vertices = shared.m_VertexData;
    const uint32_t count = vertices.m_VertexCount;
    if (StrideIterator<Vector3f> p =
            GetVertexChannelIterator<Vector3f>(vertices, kShaderChannelVertex, kChannelFormatFloat, 3);
        p.GetPointer() != nullptr)
        for (uint32_t i = 0; i < count; ++i, ++p)
            *p = matrix.MultiplyPoint3(*p);
    Matrix3x3f normalMatrix(matrix);
    // The inverse transpose keeps normals perpendicular under uneven scaling. Scaling x by 2 turns
    // the surface direction (1, -1, 0) into (2, -1, 0) and the normal (1, 1, 0) into (0.5, 1, 0),
    // whose dot product is still 0; the plain matrix would give (2, 1, 0) and a dot product of 3.
    normalMatrix.InvertTranspose();
    const Matrix3x3f directionMatrix(matrix);
    if (StrideIterator<Vector3f> n =
            GetVertexChannelIterator<Vector3f>(vertices, kShaderChannelNormal, kChannelFormatFloat, 3);
        n.GetPointer() != nullptr)
        for (uint32_t i = 0; i < count; ++i, ++n)
            *n = NormalizeSafe(normalMatrix.MultiplyVector3(*n), Vector3f::zero);
    if (StrideIterator<Vector4f> t =
            GetVertexChannelIterator<Vector4f>(vertices, kShaderChannelTangent, kChannelFormatFloat, 4);
        t.GetPointer() != nullptr)
        for (uint32_t i = 0; i < count; ++i, ++t)
        {
            // Tangents lie in the surface, so they take the plain matrix. The fourth component is
            // not a direction and is carried over unchanged; a direction that cannot be normalised
            // becomes zero.
            const Vector3f direction =
                NormalizeSafe(directionMatrix.MultiplyVector3(Vector3f(t->x, t->y, t->z)), Vector3f::zero);
            *t = Vector4f(direction.x, direction.y, direction.z, t->w);
        }
    // The colour bytes were copied as stored, so the flag describing their order comes from the
    // source. The other flags, such as kMeshDynamic, remain this mesh's own.
    m_DirtyFlags = uint8_t((m_DirtyFlags & ~kMeshColorsSwizzled) | (sourceFlags & kMeshColorsSwizzled));
    m_LocalAABB = sourceBounds;
    SetChannelsDirty(vertices.m_CurrentChannels, true);
}

void Mesh::MarkDynamic()
{
    if ((m_DirtyFlags & kMeshDynamic) != 0)
        return;
    m_DirtyFlags |= kMeshDynamic;
    // The next upload makes new buffers, in dynamic mode.
    SetChannelsDirty(GetChannelsMask(), true);
}

// --- bounds --------------------------------------------------------------------------------------------

void Mesh::SetBounds(const AABB& bounds)
{
    m_LocalAABB = bounds;
    NotifyBoundsChanged();
}

void Mesh::RecalculateBounds()
{
    const PositionReader positions(GetVertexData());
    const uint32_t count = positions.GetCount();
    // Remains the result when there are no positions to read.
    m_LocalAABB = AABB::zero;
    if (count != 0)
    {
        // The lambda names a reference as its return type on purpose: returning a Vector3f by
        // value would make LoadPoint read 16 bytes from a 12-byte temporary.
        BoundsBuilder bounds = BoundsOf(count, [&](uint32_t i) -> const Vector3f& { return positions[i]; });
        // Each blend shape offset is applied alone and in full: a vertex at x 1 with an offset of
        // 2 adds a point at 3. The sum is a temporary, so it goes in through the Vector3f overload
        // and not through LoadPoint.
        for (const BlendShapeVertex& shape : m_Shapes.vertices)
            if (shape.index < count)
                bounds.Add(Vector3f(positions[shape.index] + shape.vertex));
        m_LocalAABB = bounds.GetBounds();
    }
    for (uint32_t i = 0; i < GetSubMeshCount(); ++i)
        RecalculateSubMeshBounds(i);
}

void Mesh::RecalculateSubMeshBounds(uint32_t subMesh)
{
    SharedMeshData& shared = *m_SharedData;
    SubMesh& target = shared.m_SubMeshes[subMesh];
    target.localAABB = AABB::zero;
    // The range check has to come before the indices are read. An empty or invalid sub-mesh keeps
    // the zero box.
    if (target.indexCount == 0 || !IsSubMeshRangeValid(target, shared.m_IndexBuffer.size()))
        return;
    const PositionReader positions(shared.m_VertexData);
    const uint32_t count = positions.GetCount();
    const uint16_t* indices = shared.GetIndices() + target.firstByte / 2;
    uint32_t lowest = 0, highest = 0;
    // Scanning the indices once lets the usual case below load points without testing every index.
    IndexRange(indices, target.indexCount, lowest, highest);
    if (highest < count)
    {
        target.localAABB = BoundsOf(target.indexCount, [&](uint32_t i) -> const Vector3f& {
                               return positions[indices[i]];
                           }).GetBounds();
        return;
    }
    // Stored data that names vertices beyond the count: only the points there are.
    uint32_t first = 0;
    // Also reached when there are no positions: the count is then 0, the search runs to the end
    // and the zero box stays.
    while (first < target.indexCount && indices[first] >= count)
        ++first;
    if (first == target.indexCount)
        return;
    BoundsBuilder bounds(positions[indices[first]]);
    for (uint32_t i = first + 1; i < target.indexCount; ++i)
        if (indices[i] < count)
            bounds.Add(positions[indices[i]]);
    target.localAABB = bounds.GetBounds();
}

void Mesh::RecalculateBoundsAndNotify()
{
    RecalculateBounds();
    NotifyBoundsChanged();
}

void Mesh::RecalculateSubMeshBoundsAndNotify(uint32_t subMesh)
{
    RecalculateSubMeshBounds(subMesh);
    NotifyBoundsChanged();
}

// --- reading ---------------------------------------------------------------------------------------------

bool Mesh::GetTriangles(dynamic_array<uint32_t>& out, int subMesh) const
{
    // The output is emptied even when the call fails, so old contents never mix with the result.
    out.clear();
    const SharedMeshData& shared = *m_SharedData;
    if (subMesh < -1 || subMesh >= int(GetSubMeshCount()))
    {
        ErrorStringObject("Failed getting triangles. Submesh index is out of bounds.", GetInstanceID());
        return false;
    }
    bool ok = true;
    // A sub-mesh of -1 selects the whole list, from 0 up to the sub-mesh count; another value
    // selects just that one.
    const uint32_t first = subMesh == -1 ? 0 : uint32_t(subMesh);
    const uint32_t end = subMesh == -1 ? GetSubMeshCount() : first + 1;
    for (uint32_t i = first; i < end; ++i)
    {
        const SubMesh& source = shared.m_SubMeshes[i];
        // Lines and points have no triangles to give. They are skipped and make the result false,
        // but the remaining sub-meshes are still appended, so a false result can come with a
        // filled array.
        if (source.topology > kPrimitiveQuads || source.topology < kPrimitiveTriangles)
        {
            ErrorStringObject("Failed getting triangles. Submesh topology is lines or points.", GetInstanceID());
            ok = false;
            continue;
        }
        if (IsSubMeshRangeValid(source, shared.m_IndexBuffer.size()))
            AppendTriangles(shared.GetIndices() + source.firstByte / 2, source.indexCount, source.topology, out);
    }
    return ok;
}

void Mesh::CopyTexCoordsToFloats(int set, float* out, int dimension) const
{
    const VertexData& vertices = GetVertexData();
    const uint32_t count = vertices.m_VertexCount;
    const int channel = kShaderChannelTexCoord0 + set;
    if (count == 0)
        return;
    VertexData view(kMemTempAlloc);
    // The view lays a one-channel layout over the caller's array, which must hold vertex count
    // times dimension floats.
    view.InitSingleChannelView(out, count, channel, kChannelFormatFloat, dimension);
    // Cleared before the conversion, so that floats the conversion does not write read as 0.
    std::memset(out, 0, size_t(count) * size_t(dimension) * sizeof(float));
    VertexData::ConvertChannels(count, Bit(channel), vertices.channels, vertices.streams, vertices.data, view.channels,
                                view.streams, view.data);
}

void Mesh::CopyColorsToFloats(float* out) const
{
    const VertexData& vertices = GetVertexData();
    const uint32_t count = vertices.m_VertexCount;
    if (count == 0)
        return;
    if (StrideIterator<ColorRGBA32> colors =
            GetVertexChannelIterator<ColorRGBA32>(vertices, kShaderChannelColor, kChannelFormatColor, 4);
        colors.GetPointer() != nullptr)
    {
        // Maps bytes to the range 0 to 1: 255 becomes 1.0 and 51 becomes 0.2. Colours in another
        // format take the general conversion below.
        for (uint32_t i = 0; i < count; ++i, ++colors, out += 4)
        {
            out[0] = float(colors->r) / 255.0f;
            out[1] = float(colors->g) / 255.0f;
            out[2] = float(colors->b) / 255.0f;
            out[3] = float(colors->a) / 255.0f;
        }
        return;
    }
    VertexData view(kMemTempAlloc);
    view.InitSingleChannelView(out, count, kShaderChannelColor, kChannelFormatFloat, 4);
    std::memset(out, 0, size_t(count) * 4 * sizeof(float));
    VertexData::ConvertChannels(count, Bit(kShaderChannelColor), vertices.channels, vertices.streams, vertices.data,
                                view.channels, view.streams, view.data);
}

SubMeshDrawRange Mesh::GetSubMeshForDraw(uint32_t subMesh, bool tessellationActive) const
{
    if (GetSubMeshCount() == 0)
        return SubMeshDrawRange();
    // A number past the end draws the last sub-mesh: with 3 sub-meshes, 5 becomes 2. The test
    // above must come first, because with a count of 0 the unsigned subtraction would wrap.
    return GetSubMeshDrawRange(GetSubMesh(std::min(subMesh, GetSubMeshCount() - 1)), tessellationActive);
}

// --- upload ------------------------------------------------------------------------------------------------

void Mesh::UploadMeshData(bool markNoLongerReadable)
{
    if (markNoLongerReadable)
        m_IsReadable = false;
    // Runs before the flags are tested, because a conversion resizes the vertices and thereby
    // marks them dirty. The CPU copies may go only after CreateMesh has used them.
    FormatVertices();
    if ((m_DirtyFlags & (kMeshVerticesDirty | kMeshIndicesDirty)) != 0)
        CreateMesh();
    // Skinned meshes keep their CPU copies even when they are not readable.
    if (!m_IsReadable && m_SharedData->m_Skin.empty())
    {
        // Other meshes may share the block, so this mesh takes its own before it frees the data;
        // otherwise they would lose their vertices and indices too.
        UnshareMeshData();
        if (!m_KeepVertices)
            m_SharedData->m_VertexData.FreeData();  // the layout and count stay
        if (!m_KeepIndices)
            m_SharedData->m_IndexBuffer.clear_dealloc();  // the sub-meshes stay
    }
}

void Mesh::FormatVertices()
{
    const VertexData& vertices = GetVertexData();
    // Without vertex data in CPU memory, as after an upload that freed it, there is nothing to
    // convert.
    if (vertices.data == nullptr)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    VertexChannelFormats formats = vertices.GetChannelFormats();
    uint32_t convert = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (!vertices.HasChannel(channel))
            continue;
        const uint8_t format = vertices.channels[channel].format;
        if ((format == kChannelFormatFloat16 && !caps.hasHalfVertexFormat) ||
            (format == kChannelFormatByte && !caps.hasSignedByteVertexFormat))
        {
            convert |= Bit(channel);
            formats.channels[channel].format = kChannelFormatFloat;
            // A converted normal gets exactly 3 floats, the form that SetNormals writes and
            // CopyTransformed looks for. Other channels keep their dimension, so a two-component
            // half-float set becomes two floats.
            if (channel == kShaderChannelNormal)
                formats.channels[channel].dimension = 3;
        }
    }
    if (convert != 0)
        ResizeVertices(GetVertexCount(), GetChannelsMask(), convert, formats, GetStreamsLayoutForResize());
    // Comes after the conversion so that it judges the format the colours finally have.
    SwizzleColorsIfNeeded();
}

void Mesh::SwizzleColorsIfNeeded()
{
    const VertexData& vertices = GetVertexData();
    // Float colours or none at all leave the flag as it is; the setters and ResizeVertices clear
    // it when colours stop being 4-byte values.
    if (!vertices.HasChannel(kShaderChannelColor) ||
        vertices.channels[kShaderChannelColor].format != kChannelFormatColor)
        return;
    // The device's byte order for 4-byte colours is the stored one here: the
    // bytes stay, only the flag follows the capability.
    if (GetGraphicsCaps().needsColorByteSwizzle)
        m_DirtyFlags |= kMeshColorsSwizzled;
    else
        m_DirtyFlags &= ~kMeshColorsSwizzled;
}
