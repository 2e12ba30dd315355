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

// Positions of every vertex as floats, whatever their stored format.
dynamic_array<Vector3f> ReadPositions(const VertexData& vertices)
{
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    if (!vertices.HasChannel(kShaderChannelVertex) || vertices.data == nullptr)
        return positions;
    positions.resize_initialized(vertices.m_VertexCount, Vector3f(), true);
    VertexData view(kMemTempAlloc);
    view.InitSingleChannelView(positions.data(), vertices.m_VertexCount, kShaderChannelVertex, kChannelFormatFloat, 3);
    VertexData::ConvertChannels(vertices.m_VertexCount, Bit(kShaderChannelVertex), vertices.channels, vertices.streams,
                                vertices.data, view.channels, view.streams, view.data);
    return positions;
}
}  // namespace

// --- life cycle ---------------------------------------------------------------------

Mesh::Mesh(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_BoneNameHashes(label), m_Shapes(kMemDynamicArray)
{
    m_SharedData = OMBRA_NEW(SharedMeshData, label)(label);
    m_SharedData->m_SubMeshes.push_back(SubMesh());
    m_RenderingData = OMBRA_NEW(SharedMeshRenderingData, label)(label);
}

Mesh::~Mesh()
{
    ReleaseSharedData();
}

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
    if (m_UniqueID == 0)
        if (UniqueIDGenerator* generator = GetUniqueIDGenerator())
            m_UniqueID = generator->CreateID();
}

void Mesh::CleanupBeforeDestroy()
{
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
        ErrorStringObject("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.",
                          GetInstanceID());
        return false;
    }
    const uint32_t oldCount = GetVertexCount();
    if (count < oldCount && m_SharedData->GetMaxIndex() >= int32_t(count))
    {
        ErrorStringObject("Mesh.vertices is too small. The supplied array has less vertices than are referenced by "
                          "the triangles array.",
                          GetInstanceID());
        return false;
    }
    UnshareMeshData();
    if (count != oldCount)
    {
        const uint32_t channels = GetChannelsMask() | Bit(kShaderChannelVertex);
        ResizeVertices(count, channels, 0, kDefaultVertexChannelFormats, GetStreamsLayoutForResize());
        // Grown vertices are white in colour and zero in every other channel.
        if (oldCount != 0 && count > oldCount)
            m_SharedData->m_VertexData.InitNewVertices(oldCount, count - oldCount,
                                                       GetChannelsMask() & ~Bit(kShaderChannelVertex));
    }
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

void Mesh::WriteChannel(int channel, const void* data, uint32_t count, uint32_t elementSize)
{
    uint32_t stride = 0;
    uint8_t* out = m_SharedData->m_VertexData.GetChannelData(channel, 0, stride);
    if (out == nullptr || data == nullptr)
        return;
    const auto* in = static_cast<const uint8_t*>(data);
    if (stride == elementSize)
    {
        std::memcpy(out, in, size_t(count) * elementSize);
        return;
    }
    for (uint32_t i = 0; i < count; ++i, out += stride, in += elementSize)
        std::memcpy(out, in, elementSize);
}

bool Mesh::CheckSameCountAsVertices(int channel, const void* data, uint32_t count)
{
    if (count == GetVertexCount())
        return true;
    ErrorStringFormat("Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
                      "array.",
                      GetShaderChannelName(channel));
    return false;
}

void Mesh::RemoveChannel(int channel)
{
    if ((GetChannelsMask() & Bit(channel)) == 0)
        return;
    ResizeVertices(GetVertexCount(), GetChannelsMask() & ~Bit(channel), 0, kDefaultVertexChannelFormats,
                   GetStreamsLayoutForResize());
}

void Mesh::SetNormals(const Vector3f* data, uint32_t count)
{
    UnshareMeshData();
    if (data != nullptr && count > 0)
    {
        if (!CheckSameCountAsVertices(kShaderChannelNormal, data, count))
            return;
        SetChannelFormat(kShaderChannelNormal, kChannelFormatFloat, 3);
        WriteChannel(kShaderChannelNormal, data, count, sizeof(Vector3f));
    }
    else
        RemoveChannel(kShaderChannelNormal);
    m_DirtyFlags |= kMeshVerticesDirty;
    NotifyObjectUsers(kOnDidModifyMesh);
}

void Mesh::SetTangents(const Vector4f* data, uint32_t count)
{
    UnshareMeshData();
    if (data != nullptr && count > 0)
    {
        if (!CheckSameCountAsVertices(kShaderChannelTangent, data, count))
            return;
        SetChannelFormat(kShaderChannelTangent, kChannelFormatFloat, 4);
        WriteChannel(kShaderChannelTangent, data, count, sizeof(Vector4f));
    }
    else
        RemoveChannel(kShaderChannelTangent);
    m_DirtyFlags |= kMeshVerticesDirty;
    NotifyObjectUsers(kOnDidModifyMesh);
}

void Mesh::SetColors32(const ColorRGBA32* data, uint32_t count)
{
    UnshareMeshData();
    if (data != nullptr && count > 0)
    {
        if (!CheckSameCountAsVertices(kShaderChannelColor, data, count))
            return;
        SetChannelFormat(kShaderChannelColor, kChannelFormatColor, 4);
        // Bringing colours into the device's byte order is a plain copy here.
        WriteChannel(kShaderChannelColor, data, count, sizeof(ColorRGBA32));
        m_DirtyFlags &= ~kMeshColorsSwizzled;
        if (GetGraphicsCaps().needsColorByteSwizzle)
            m_DirtyFlags |= kMeshColorsSwizzled;
    }
    else
    {
        RemoveChannel(kShaderChannelColor);
        m_DirtyFlags &= ~kMeshColorsSwizzled;
    }
    m_DirtyFlags |= kMeshVerticesDirty;
    NotifyObjectUsers(kOnDidModifyMesh);
}

void Mesh::SetColors(const ColorRGBAf* data, uint32_t count)
{
    UnshareMeshData();
    if (data != nullptr && count > 0)
    {
        if (!CheckSameCountAsVertices(kShaderChannelColor, data, count))
            return;
        m_DirtyFlags &= ~kMeshColorsSwizzled;
        SetChannelFormat(kShaderChannelColor, kChannelFormatFloat, 4);
        WriteChannel(kShaderChannelColor, data, count, sizeof(ColorRGBAf));
    }
    else
    {
        RemoveChannel(kShaderChannelColor);
        m_DirtyFlags &= ~kMeshColorsSwizzled;
    }
    m_DirtyFlags |= kMeshVerticesDirty;
    NotifyObjectUsers(kOnDidModifyMesh);
}

void Mesh::SetUv(int uvIndex, const float* data, int dimension, uint32_t count)
{
    if (uvIndex < 0 || uvIndex > 3 || dimension < 1 || dimension > 4)
        return;
    const int channel = kShaderChannelTexCoord0 + uvIndex;
    UnshareMeshData();
    if (data != nullptr && count > 0)
    {
        if (!CheckSameCountAsVertices(channel, data, count))
            return;
        SetChannelFormat(channel, kChannelFormatFloat, dimension);
        WriteChannel(channel, data, count, uint32_t(dimension) * sizeof(float));
    }
    else
        RemoveChannel(channel);
    SetChannelsDirty(Bit(channel), false);
}

void Mesh::SetChannelFormat(int channel, ChannelFormat format, int dimension)
{
    const VertexData& vertices = GetVertexData();
    const ChannelInfo& info = vertices.channels[channel];
    if (vertices.HasChannel(channel) && info.format == format && info.dimension == dimension)
        return;
    VertexChannelFormats formats = kDefaultVertexChannelFormats;
    formats.channels[channel] = {uint8_t(format), uint8_t(dimension)};
    ResizeVertices(GetVertexCount(), GetChannelsMask() | Bit(channel), Bit(channel), formats,
                   GetStreamsLayoutForResize());
}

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
    for (uint32_t i = 0; i < count; ++i)
        if (uint32_t(indices[i]) >= vertexCount)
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
    const size_t first = std::min<size_t>(target.firstByte, size) & ~size_t(1);
    const size_t oldBytes = std::min<size_t>(2 * size_t(target.indexCount), size - first);
    const size_t newBytes = 2 * size_t(count);
    const size_t tail = size - first - oldBytes;
    if (newBytes > oldBytes)
        buffer.resize_uninitialized(size + newBytes - oldBytes);
    if (newBytes != oldBytes && tail != 0)
        std::memmove(buffer.data() + first + newBytes, buffer.data() + first + oldBytes, tail);
    if (newBytes < oldBytes)
        buffer.resize_uninitialized(size - (oldBytes - newBytes));
    auto* out = reinterpret_cast<uint16_t*>(buffer.data() + first);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = uint16_t(indices[i]);
    target.firstByte = uint32_t(first);
    target.indexCount = count;
    target.topology = topology;
    for (size_t i = size_t(subMesh) + 1; i < shared.m_SubMeshes.size(); ++i)
    {
        const SubMesh& previous = shared.m_SubMeshes[i - 1];
        shared.m_SubMeshes[i].firstByte = previous.firstByte + 2 * previous.indexCount;
    }
    RecalculateSubMeshVertexRange(uint32_t(subMesh));
    if (recalculateBounds)
        RecalculateSubMeshBoundsAndNotify(uint32_t(subMesh));
    m_DirtyFlags |= kMeshIndicesDirty;
    NotifyObjectUsers(kOnDidModifyMesh);
    return true;
}

void Mesh::RecalculateSubMeshVertexRange(uint32_t subMesh)
{
    SharedMeshData& shared = *m_SharedData;
    SubMesh& target = shared.m_SubMeshes[subMesh];
    target.firstVertex = target.vertexCount = 0;
    if (target.indexCount == 0 || !IsSubMeshRangeValid(target, shared.m_IndexBuffer.size()))
        return;
    const uint16_t* indices = shared.GetIndices() + target.firstByte / 2;
    const auto [low, high] = std::minmax_element(indices, indices + target.indexCount);
    target.firstVertex = *low;
    target.vertexCount = uint32_t(*high) - *low + 1;
}

void Mesh::SetSubMeshCount(uint32_t count, bool recalculateBounds)
{
    UnshareMeshData();
    SharedMeshData& shared = *m_SharedData;
    dynamic_array<SubMesh>& subMeshes = shared.m_SubMeshes;
    if (count == 0)
    {
        shared.m_IndexBuffer.clear_dealloc();
        subMeshes.clear();
        return;
    }
    if (count < subMeshes.size())
    {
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
        added.firstByte = uint32_t(shared.m_IndexBuffer.size());
        subMeshes.push_back(added);
    }
    if (recalculateBounds)
        RecalculateBoundsAndNotify();
}

void Mesh::SwapIndexBytes()
{
    UnshareMeshData();
    uint16_t* indices = m_SharedData->GetIndices();
    for (uint32_t i = 0, n = m_SharedData->GetIndexCount(); i < n; ++i)
        indices[i] = uint16_t((indices[i] >> 8) | (indices[i] << 8));
}

// --- clearing and resizing -----------------------------------------------------------------------

void Mesh::Clear(bool keepVertexLayout)
{
    UnshareMeshData();
    const uint32_t channels = GetChannelsMask();
    SharedMeshData& shared = *m_SharedData;
    shared.m_SubMeshes.clear();
    shared.m_SubMeshes.push_back(SubMesh());
    m_Shapes.Clear();
    shared.m_IndexBuffer.clear_dealloc();
    if (GetVertexCount() != 0)
    {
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
    vertices.Resize(count, reformatChannels | (channels & ~present), present & ~channels, layout, formats);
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
    layout.channelMasks[0] =
        kShaderChannelsAll & ~(layout.channelMasks[1] | layout.channelMasks[2] | layout.channelMasks[3]);
    return layout;
}

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    // Held while copying: the source may be this mesh.
    SharedMeshData* from = source.m_SharedData;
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
    if (StrideIterator<Vector3f> p = GetVertexChannelIterator<Vector3f>(vertices, kShaderChannelVertex,
                                                                       kChannelFormatFloat, 3);
        p.GetPointer() != nullptr)
        for (uint32_t i = 0; i < count; ++i, ++p)
            *p = matrix.MultiplyPoint3(*p);
    Matrix3x3f normalMatrix(matrix);
    normalMatrix.InvertTranspose();
    const Matrix3x3f directionMatrix(matrix);
    if (StrideIterator<Vector3f> n = GetVertexChannelIterator<Vector3f>(vertices, kShaderChannelNormal,
                                                                       kChannelFormatFloat, 3);
        n.GetPointer() != nullptr)
        for (uint32_t i = 0; i < count; ++i, ++n)
            *n = NormalizeSafe(normalMatrix.MultiplyVector3(*n), Vector3f::zero);
    if (StrideIterator<Vector4f> t = GetVertexChannelIterator<Vector4f>(vertices, kShaderChannelTangent,
                                                                       kChannelFormatFloat, 4);
        t.GetPointer() != nullptr)
        for (uint32_t i = 0; i < count; ++i, ++t)
        {
            const Vector3f direction =
                NormalizeSafe(directionMatrix.MultiplyVector3(Vector3f(t->x, t->y, t->z)), Vector3f::zero);
            *t = Vector4f(direction.x, direction.y, direction.z, t->w);
        }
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
    const VertexData& vertices = GetVertexData();
    m_LocalAABB = AABB::zero;
    if (vertices.m_VertexCount != 0)
    {
        const dynamic_array<Vector3f> positions = ReadPositions(vertices);
        if (!positions.empty())
        {
            Vector3f low = positions[0], high = positions[0];
            for (const Vector3f& p : positions)
            {
                low = Min(low, p);
                high = Max(high, p);
            }
            for (const BlendShapeVertex& shape : m_Shapes.vertices)
                if (shape.index < positions.size())
                {
                    const Vector3f p = positions[shape.index] + shape.vertex;
                    low = Min(low, p);
                    high = Max(high, p);
                }
            m_LocalAABB = AABB::FromMinMax(low, high);
        }
    }
    for (uint32_t i = 0; i < GetSubMeshCount(); ++i)
        RecalculateSubMeshBounds(i);
}

void Mesh::RecalculateSubMeshBounds(uint32_t subMesh)
{
    SharedMeshData& shared = *m_SharedData;
    SubMesh& target = shared.m_SubMeshes[subMesh];
    target.localAABB = AABB::zero;
    if (target.indexCount == 0 || !IsSubMeshRangeValid(target, shared.m_IndexBuffer.size()))
        return;
    const dynamic_array<Vector3f> positions = ReadPositions(shared.m_VertexData);
    const uint16_t* indices = shared.GetIndices() + target.firstByte / 2;
    bool any = false;
    Vector3f low, high;
    for (uint32_t i = 0; i < target.indexCount; ++i)
    {
        if (indices[i] >= positions.size())
            continue;
        const Vector3f& p = positions[indices[i]];
        low = any ? Min(low, p) : p;
        high = any ? Max(high, p) : p;
        any = true;
    }
    if (any)
        target.localAABB = AABB::FromMinMax(low, high);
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
    out.clear();
    const SharedMeshData& shared = *m_SharedData;
    if (subMesh < -1 || subMesh >= int(GetSubMeshCount()))
    {
        ErrorStringObject("Failed getting triangles. Submesh index is out of bounds.", GetInstanceID());
        return false;
    }
    bool ok = true;
    const uint32_t first = subMesh == -1 ? 0 : uint32_t(subMesh);
    const uint32_t end = subMesh == -1 ? GetSubMeshCount() : first + 1;
    for (uint32_t i = first; i < end; ++i)
    {
        const SubMesh& source = shared.m_SubMeshes[i];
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

SubMeshDrawRange Mesh::GetSubMeshForDraw(uint32_t subMesh, bool tessellationActive) const
{
    if (GetSubMeshCount() == 0)
        return SubMeshDrawRange();
    return GetSubMeshDrawRange(GetSubMesh(std::min(subMesh, GetSubMeshCount() - 1)), tessellationActive);
}

// --- upload ------------------------------------------------------------------------------------------------

void Mesh::UploadMeshData(bool markNoLongerReadable)
{
    if (markNoLongerReadable)
        m_IsReadable = false;
    FormatVertices();
    if ((m_DirtyFlags & (kMeshVerticesDirty | kMeshIndicesDirty)) != 0)
        CreateMesh();
    if (!m_IsReadable && m_SharedData->m_Skin.empty())
    {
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
            if (channel == kShaderChannelNormal)
                formats.channels[channel].dimension = 3;
        }
    }
    if (convert != 0)
        ResizeVertices(GetVertexCount(), GetChannelsMask(), convert, formats, GetStreamsLayoutForResize());
    SwizzleColorsIfNeeded();
}

void Mesh::SwizzleColorsIfNeeded()
{
    const VertexData& vertices = GetVertexData();
    if (!vertices.HasChannel(kShaderChannelColor) || vertices.channels[kShaderChannelColor].format != kChannelFormatColor)
        return;
    // The device's byte order for 4-byte colours is the stored one here: the
    // bytes stay, only the flag follows the capability.
    if (GetGraphicsCaps().needsColorByteSwizzle)
        m_DirtyFlags |= kMeshColorsSwizzled;
    else
        m_DirtyFlags &= ~kMeshColorsSwizzled;
}
