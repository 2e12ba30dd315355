// Sprite and SpriteRenderData (see Sprite.h): the render data's records,
// the users list, the bounds and the stored form with its older vertex
// layout.

#include "Runtime/MeshRendering/Sprites/Sprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Textures/Texture2D.h"

OMBRA_BIND_OBJECT_CLASS(Sprite, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(Sprite);

namespace
{
// Vertices of the older render data.
struct SpriteVertex
{
    DECLARE_SERIALIZE(SpriteVertex)
    Vector3f pos;
    Vector2f uv;
};

template <class TransferFunction>
void SpriteVertex::Transfer(TransferFunction& transfer)
{
    // Version 2 records hold the position alone; raising this number means revisiting the version
    // test below.
    transfer.SetVersion(2);
    TRANSFER(pos);
    // Only the first layout kept a texture coordinate per vertex.
    if (transfer.IsStoredVersion(1))
        TRANSFER(uv);
}

}  // namespace

// --- SpriteRenderData ------------------------------------------------------------------------------

SpriteRenderData::SpriteRenderData()
{
    m_MeshData = OMBRA_NEW(SharedMeshData, kMemSprites)(kMemSprites);
    m_RenderingData = OMBRA_NEW(SharedMeshRenderingData, kMemSprites)(kMemSprites);
}

SpriteRenderData::~SpriteRenderData()
{
    Release();
}

// Drops this object's reference to each record. Nulling the pointers lets the destructor call it
// again after CleanupBeforeDestroy without releasing twice. GetMeshData dereferences the pointer,
// so it must not be called until a transfer has made a new mesh record.
void SpriteRenderData::Release()
{
    if (m_MeshData != nullptr)
        ReleaseSharedObject(m_MeshData, m_MeshData->GetMemoryLabel());
    if (m_RenderingData != nullptr)
        ReleaseSharedObject(m_RenderingData, m_RenderingData->GetMemoryLabel());
    m_MeshData = nullptr;
    m_RenderingData = nullptr;
}

void SpriteRenderData::MakeMeshDataUnique()
{
    if (m_MeshData == nullptr)
    {
        // Released by the clean-up, read again: a fresh record.
        m_MeshData = OMBRA_NEW(SharedMeshData, kMemSprites)(kMemSprites);
        return;
    }
    // A count of 1 means this render data is the sole holder, so a read may overwrite the record
    // in place.
    if (m_MeshData->GetRefCount() == 1)
        return;
    // The copy comes first, while the reference held here still keeps the source alive.
    SharedMeshData* copy = OMBRA_NEW(SharedMeshData, kMemSprites)(*m_MeshData, kMemSprites);
    ReleaseSharedObject(m_MeshData, m_MeshData->GetMemoryLabel());
    m_MeshData = copy;
}

template <class TransferFunction>
void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kStoredVersion);
    TRANSFER(texture);
    TRANSFER(alphaTexture);
    TransferGeometry(transfer);
    TRANSFER(textureRect);
    TRANSFER(textureRectOffset);
    TRANSFER(atlasRectOffset);
    TRANSFER(settingsRaw);
    TRANSFER(uvTransform);
}

template <class TransferFunction>
void SpriteRenderData::TransferGeometry(TransferFunction& transfer)
{
    // Reading overwrites the mesh, so it needs a record nobody else holds. Other transfers leave a
    // shared record shared and only fill in an empty one after Release, so that the reference
    // below is valid.
    if (transfer.IsReading())
        MakeMeshDataUnique();
    else if (m_MeshData == nullptr)
        m_MeshData = OMBRA_NEW(SharedMeshData, kMemSprites)(kMemSprites);
    // Taken only now, because the step above may have swapped the pointer.
    SharedMeshData& mesh = *m_MeshData;
    transfer.Transfer(mesh.m_SubMeshes, "m_SubMeshes", kHideInEditorMask);
    // The field query concerns the m_SubMeshes transfer just before it, so no other transfer may
    // come between them. Version 1 data that does have sub-meshes goes on to the current buffers.
    if (transfer.IsReading() && transfer.IsStoredVersionAtMost(1) && !WasFieldStored(transfer))
    {
        TransferOldGeometry(transfer);
        return;
    }

    TransferIndexBufferInMachineOrder(transfer, mesh.m_IndexBuffer, "m_IndexBuffer", kHideInEditorMask);
    TransferVertexDataInMachineOrder(transfer, mesh.m_VertexData, "m_VertexData", kHideInEditorMask);
}

template <class TransferFunction>
void SpriteRenderData::TransferOldGeometry(TransferFunction& transfer)
{
    dynamic_array<SpriteVertex> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    transfer.Transfer(vertices, "vertices");
    transfer.Transfer(indices, "indices");
    // With either list empty nothing is converted, and the mesh record keeps the contents it had.
    if (vertices.empty() || indices.empty())
        return;

    SharedMeshData& mesh = *m_MeshData;
    const uint32_t vertexCount = uint32_t(vertices.size());
    // The index buffer is sized in bytes, two per 16-bit index: a quad's 6 indices take 12 bytes.
    mesh.m_IndexBuffer.resize_uninitialized(indices.size() * 2);
    std::memcpy(mesh.m_IndexBuffer.data(), indices.data(), indices.size() * 2);
    const uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);
    mesh.m_VertexData.Resize(vertexCount, channels, ~channels, kSingleStreamLayout, kDefaultVertexChannelFormats);
    StrideIterator<Vector3f> positions = mesh.m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
    StrideIterator<Vector2f> uvs = mesh.m_VertexData.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0);
    if (positions.GetPointer() == nullptr || uvs.GetPointer() == nullptr)
        return;  // the vertex data refused the block (it reported why)
    // Position and texture coordinate share one stream, so each iterator steps by the vertex
    // stride and the values are copied one vertex at a time.
    for (uint32_t i = 0; i < vertexCount; ++i, ++positions, ++uvs)
    {
        std::memcpy(positions.GetPointer(), &vertices[i].pos, sizeof(Vector3f));
        std::memcpy(uvs.GetPointer(), &vertices[i].uv, sizeof(Vector2f));
    }
    // One triangle list covers all indices and vertices. Its box is left with zero size at the
    // origin rather than computed from the positions; Sprite::GetBounds works from the rectangle
    // and does not use it.
    SubMesh subMesh;
    subMesh.indexCount = uint32_t(indices.size());
    subMesh.topology = kPrimitiveTriangles;
    subMesh.vertexCount = vertexCount;
    subMesh.localAABB = AABB(Vector3f::zero, Vector3f::zero);
    mesh.m_SubMeshes.clear();
    mesh.m_SubMeshes.push_back(subMesh);
}

// --- Sprite ------------------------------------------------------------------------------------------

Sprite::Sprite(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

Sprite::~Sprite()
{
    // Only empties the list; the users' cached pointers are cleared earlier, in
    // CleanupBeforeDestroy.
    m_Users.clear();
}

void Sprite::CleanupBeforeDestroy()
{
    // The caches are cleared while the list can still be walked; once it is emptied the users can
    // no longer be reached from here. This also precedes the release, so no user holds render data
    // whose records are gone.
    m_Users.ForEach([](SpriteUser* user) {
        user->cachedSprite = nullptr;
        user->cachedRenderData = nullptr;
    });
    m_Users.clear();
    m_RD.Release();
    Super::CleanupBeforeDestroy();
}

void Sprite::AddUser(SpriteUser& user)
{
    m_Users.push_back(user.node);
    user.cachedSprite = this;
    // Points into this sprite's own member, so it is valid only as long as the sprite lives.
    user.cachedRenderData = &m_RD;
}

AABB Sprite::GetBounds(const Vector2f& position, bool flipX, bool flipY) const
{
    // A stored scale of 0 would divide by zero: such a sprite is one unit per pixel.
    const float unitsPerPixel = m_PixelsToUnits != 0.0f ? 1.0f / m_PixelsToUnits : 1.0f;
    // Pixels become world units here. A 200 by 100 rectangle at 100 pixels per unit with offset
    // (10, 0) gives w = 2, h = 1 and ox = 0.1; at position (0, 0) its left edge is -1.1 and its
    // right edge 0.9.
    const float w = m_Rect.width * unitsPerPixel, h = m_Rect.height * unitsPerPixel;
    const float ox = m_Offset.x * unitsPerPixel, oy = m_Offset.y * unitsPerPixel;
    float left = -w / 2 - ox + position.x, right = w / 2 - ox + position.x;
    float top = h / 2 - oy + position.y, bottom = -h / 2 - oy + position.y;
    if (flipX)
    {
        // Negating the edges also exchanges them, so the old left is saved before it is
        // overwritten: -1.1 and 0.9 become -0.9 and 1.1, with left still below right.
        const float oldLeft = left;
        left = -right;
        right = -oldLeft;
    }
    if (flipY)
    {
        const float oldTop = top;
        top = -bottom;
        bottom = -oldTop;
    }
    // The box is stored as centre and half size: edges -1.1 and 0.9 give centre -0.1 and extent 1.
    // The absolute values keep extents non-negative when the rectangle has a negative width or
    // height.
    return AABB(Vector3f((left + right) / 2, (top + bottom) / 2, 0.0f),
                Vector3f(std::fabs(right - left) / 2, std::fabs(top - bottom) / 2, 0.1f));
}

template <class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Rect);
    TRANSFER(m_Offset);
    TRANSFER(m_Border);
    TRANSFER(m_PixelsToUnits);
    TRANSFER(m_Pivot);
    TRANSFER(m_Extrude);
    TRANSFER(m_IsPolygon);
    // The flag before this is a single byte; the padding puts the render data on an aligned
    // offset. Reads and writes share this code, so moving the call or a field changes the stored
    // layout.
    transfer.Align();
    TRANSFER(m_RD);
}
