// Sprite: construction, bounds, the users list at clean-up, the render
// data's copy-on-write, and the stored form in both byte orders with the
// older vertex layout of the render data.

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/MeshRendering/Sprites/Sprite.h"
#include "Runtime/MeshRendering/Tests/MeshStoredFormTestSupport.h"
#include "Runtime/MeshRendering/Tests/MeshTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

namespace sprite_test
{
// Sprites here are made as registered objects, and their geometry is filled in by hand or read
// from stored bytes. No graphics device is used by the tests themselves: they look at the mesh
// record, the bounds and the stored form directly.
class SpriteTest : public mesh_test_support::MeshFixtureBase
{
protected:
    SpriteTest() : MeshFixtureBase(StartupStep::TypeRegistry) {}

    static Sprite& MakeSprite()
    {
        return *static_cast<Sprite*>(
            Object::Produce(TypeOf<Sprite>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    }

    // A quad of two triangles, position and first texture coordinate.
    static void FillQuad(SpriteRenderData& data)
    {
        SharedMeshData& mesh = data.GetMeshData();
        const uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);
        // Both channels share one stream, so a position is followed by its vertex's texture
        // coordinate and the positions have to be reached by stride, not as a plain array. Only
        // the positions are given values here.
        mesh.m_VertexData.Resize(4, channels, 0, kSingleStreamLayout, kDefaultVertexChannelFormats);
        StrideIterator<Vector3f> p = mesh.m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
        // A rectangle 2 wide and 1 high around the origin.
        const Vector3f corners[4] = {Vector3f(-1, -0.5f, 0), Vector3f(-1, 0.5f, 0), Vector3f(1, 0.5f, 0),
                                     Vector3f(1, -0.5f, 0)};
        for (const Vector3f& corner : corners)
        {
            std::memcpy(p.GetPointer(), &corner, sizeof(corner));
            ++p;
        }
        // The triangles 0 1 2 and 0 2 3 share the diagonal from corner 0 to corner 2.
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        // The index buffer is sized in bytes: six indices of two bytes each.
        mesh.m_IndexBuffer.resize_uninitialized(12);
        std::memcpy(mesh.m_IndexBuffer.data(), indices, 12);
        SubMesh subMesh;
        subMesh.indexCount = 6;
        subMesh.vertexCount = 4;
        mesh.m_SubMeshes.push_back(subMesh);
    }
};

TEST_F(SpriteTest, ANewSpriteHasItsConstructionValues)
{
    Sprite& sprite = MakeSprite();
    EXPECT_EQ(sprite.m_PixelsToUnits, 100.0f);
    const SpriteRenderData& data = sprite.GetRenderData();
    EXPECT_EQ(data.atlasRectOffset, Vector2f(-1, -1));
    EXPECT_EQ(data.uvTransform, Vector4f(1, 0, 1, 0));
    // The mesh record is there from construction, under the sprites' memory label and without
    // vertices, so geometry can be filled in without a check for null.
    EXPECT_EQ(data.GetMeshData().GetMemoryLabel(), kMemSprites);
    EXPECT_EQ(data.GetMeshData().m_VertexData.GetVertexCount(), 0u);
}

// The centre is the position less the offset in units, and a flip negates that whole coordinate,
// position included. With flip y, 1 - 20 / 100 = 0.8 becomes -0.8; with flip x, 0 - 50 / 100
// becomes 0.5. The half size is 200 / 100 / 2 = 1 by 0.5, and the half depth is 0.1 at any scale.
// Zero pixels per unit counts as one, which gives 100 by 50.
TEST_F(SpriteTest, BoundsFollowTheRectangleOffsetPositionAndFlips)
{
    struct Row
    {
        const char* name;
        Vector2f offset;
        float pixelsPerUnit;
        Vector2f position;
        bool flipX, flipY;
        Vector3f expectedCenter, expectedExtent;
    };
    const Row rows[] = {
        {"plain", Vector2f(0, 0), 100, Vector2f(0, 0), false, false, Vector3f(0, 0, 0), Vector3f(1, 0.5f, 0.1f)},
        {"offset, flip x", Vector2f(50, 0), 100, Vector2f(0, 0), true, false, Vector3f(0.5f, 0, 0),
         Vector3f(1, 0.5f, 0.1f)},
        {"placed, flip y", Vector2f(0, 20), 100, Vector2f(3, 1), false, true, Vector3f(3, -0.8f, 0),
         Vector3f(1, 0.5f, 0.1f)},
        {"no scale", Vector2f(0, 0), 0, Vector2f(0, 0), false, false, Vector3f(0, 0, 0), Vector3f(100, 50, 0.1f)},
    };
    for (const Row& row : rows)
    {
        Sprite& sprite = MakeSprite();
        // The rectangle's own corner at (10, 10) does not enter the bounds; only its size does.
        sprite.m_Rect = Rectf(10, 10, 200, 100);
        sprite.m_Offset = row.offset;
        sprite.m_PixelsToUnits = row.pixelsPerUnit;
        const AABB bounds = sprite.GetBounds(row.position, row.flipX, row.flipY);
        EXPECT_TRUE(CompareApproximately(bounds.m_Center, row.expectedCenter)) << row.name;
        EXPECT_TRUE(CompareApproximately(bounds.m_Extent, row.expectedExtent)) << row.name;
    }
}

TEST_F(SpriteTest, CleanUpClearsEveryUsersReferencesAndReleasesTheRenderData)
{
    Sprite& sprite = MakeSprite();
    // The users live in this function and outlast the clean-up, so afterwards they must hold no
    // pointer to the sprite or its render data and be out of its list.
    SpriteUser first(nullptr), second(nullptr);
    sprite.AddUser(first);
    sprite.AddUser(second);
    EXPECT_EQ(second.cachedSprite, &sprite);
    EXPECT_EQ(sprite.GetUserCount(), 2u);
    sprite.CleanupBeforeDestroy();
    for (const SpriteUser* user : {&first, &second})
    {
        EXPECT_EQ(user->cachedSprite, nullptr);
        EXPECT_EQ(user->cachedRenderData, nullptr);
        EXPECT_FALSE(user->node.IsInList());
    }
    // The sprite object itself is still there after the clean-up; what it has let go of is the
    // rendering data.
    EXPECT_EQ(sprite.GetRenderData().GetRenderingData(), nullptr);
}

TEST_F(SpriteTest, ARoundTripInEitherByteOrderKeepsGeometryAndPlacement)
{
    Sprite& sprite = MakeSprite();
    sprite.m_Rect = Rectf(1, 2, 30, 40);
    sprite.m_Pivot = Vector2f(0.5f, 0.25f);
    sprite.m_Extrude = 2;
    sprite.GetRenderData().textureRect = Rectf(4, 5, 6, 7);
    // Four different bytes, so a missed or doubled swap shows: the wrong order would read
    // 0x78563412.
    sprite.GetRenderData().settingsRaw = 0x12345678;
    FillQuad(sprite.GetRenderData());
    // The same flag drives both sides: bytes written swapped are read by the swapping reader, the
    // others by the plain one.
    for (uint32_t flags : {0u, uint32_t(kSwapEndianess)})
    {
        const dynamic_array<uint8_t> data = object_transfer_test::Write(sprite, flags);
        Sprite& copy = MakeSprite();
        // Someone still holds the copy's mesh record: the read must not change it.
        SharedMeshData& held = copy.GetRenderData().GetMeshData();
        // The second reference makes the record shared, so the read has to give the copy a new
        // record. The one held here keeps its empty index buffer.
        held.AddRef();
        if (flags != 0)
            object_transfer_test::Read<BinaryReadSwappedTransfer>(copy, data, flags);
        else
            object_transfer_test::Read<BinaryReadTransfer>(copy, data, flags);
        EXPECT_EQ(held.m_IndexBuffer.size(), 0u) << flags;
        // Gives back the reference taken above, with the record's own memory label.
        ReleaseSharedObject(&held, held.GetMemoryLabel());

        EXPECT_EQ(copy.m_Rect.height, 40.0f) << flags;
        EXPECT_EQ(copy.m_Pivot, Vector2f(0.5f, 0.25f)) << flags;
        EXPECT_EQ(copy.m_Extrude, 2u) << flags;
        const SpriteRenderData& rd = copy.GetRenderData();
        EXPECT_EQ(rd.settingsRaw, 0x12345678u) << flags;
        EXPECT_EQ(rd.textureRect.width, 6.0f) << flags;
        const SharedMeshData& mesh = rd.GetMeshData();
        ASSERT_EQ(mesh.GetIndexCount(), 6u) << flags;
        // The indices are stored as raw bytes but must be swapped as 16-bit values: a 3 left in
        // the wrong order would read as 768.
        EXPECT_EQ(mesh.GetIndices()[5], 3) << flags;
        ASSERT_EQ(mesh.m_VertexData.GetVertexCount(), 4u) << flags;
        EXPECT_EQ(*mesh.m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex), Vector3f(-1, -0.5f, 0))
            << flags;
        ASSERT_EQ(mesh.m_SubMeshes.size(), 1u) << flags;
    }
}

// --- the older render data --------------------------------------------------------------------------

struct OldSpriteVertex
{
    // The stored type name is the real one, so the reader takes these bytes for its own type in an
    // older version and not for a foreign one.
    DECLARE_SERIALIZE_WITH_TYPE_NAME("SpriteVertex")
    Vector3f pos;
    Vector2f uv;
};

template <class TransferFunction>
void OldSpriteVertex::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    TRANSFER(pos);
    TRANSFER(uv);
}

struct OldSpriteRenderData
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("SpriteRenderData")
    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    dynamic_array<OldSpriteVertex> vertices{kMemTest};
    dynamic_array<uint16_t> indices = dynamic_array<uint16_t>(kMemTest);
    // Values other than zero, so that a rectangle that was not read can be told from one that was.
    Rectf textureRect{8, 8, 16, 16};
};

template <class TransferFunction>
void OldSpriteRenderData::Transfer(TransferFunction& transfer)
{
    // The version and the order of the fields below make up the older stored layout. Both the
    // value tree and the bytes are generated from this function, so they always agree.
    transfer.SetVersion(1);
    TRANSFER(texture);
    TRANSFER(alphaTexture);
    TRANSFER(vertices);
    TRANSFER(indices);
    TRANSFER(textureRect);
}

TEST_F(SpriteTest, OlderRenderDataBecomesOneTriangleSubMeshOfPositionsAndTextureCoordinates)
{
    OldSpriteRenderData old;
    // Every vertex differs in x and u: vertex 3 has position (3, 1, 0) and texture coordinate
    // (0.75, 1).
    for (int i = 0; i < 4; ++i)
        old.vertices.push_back({Vector3f(float(i), 1, 0), Vector2f(0.25f * float(i), 1)});
    for (uint16_t index : {0, 1, 2, 0, 2, 3})
        old.indices.push_back(index);

    SpriteRenderData data;
    // The tree describes the older layout and the bytes follow it; the reader matches the two
    // against the present render data and converts the separate vertex and index arrays into the
    // mesh record.
    CheckedReadValue(data, GenerateValueTree(old), WriteValue(old));
    const SharedMeshData& mesh = data.GetMeshData();
    EXPECT_EQ(mesh.m_IndexBuffer.size(), 12u);
    ASSERT_EQ(mesh.m_SubMeshes.size(), 1u);
    EXPECT_EQ(mesh.m_SubMeshes[0].indexCount, 6u);
    EXPECT_EQ(mesh.m_SubMeshes[0].vertexCount, 4u);
    EXPECT_EQ(mesh.m_SubMeshes[0].topology, kPrimitiveTriangles);
    EXPECT_EQ(mesh.m_VertexData.GetChannelMask(), (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0));
    StrideIterator<Vector2f> uv = mesh.m_VertexData.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0);
    StrideIterator<Vector3f> position = mesh.m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
    ASSERT_NE(uv.GetPointer(), nullptr);
    // Stepping through both channels to vertex 3 also checks their strides, which the first vertex
    // alone would not.
    for (int i = 0; i < 3; ++i)  // to the last vertex
    {
        ++uv;
        ++position;
    }
    EXPECT_EQ(*position, Vector3f(3, 1, 0));
    EXPECT_EQ(*uv, Vector2f(0.75f, 1));
    EXPECT_EQ(data.textureRect.x, 8.0f);  // reading goes on after the old arrays

    // Without vertices the mesh data stays as it was.
    SpriteRenderData filled;
    // The quad stands for geometry that is already there when old data with empty arrays is read;
    // its 6 indices and 4 vertices have to survive.
    FillQuad(filled);
    OldSpriteRenderData empty;
    CheckedReadValue(filled, GenerateValueTree(empty), WriteValue(empty));
    EXPECT_EQ(filled.GetMeshData().GetIndexCount(), 6u);
    EXPECT_EQ(filled.GetMeshData().m_VertexData.GetVertexCount(), 4u);
}

TEST_F(SpriteTest, TheTypeTreeListsTheFieldsInStoredOrder)
{
    Sprite& sprite = MakeSprite();
    const std::string shape = object_transfer_test::Shape(object_transfer_test::TreeOf(sprite));
    size_t at = 0;
    // Each search starts where the last name was found, so a field that was moved ahead of its
    // predecessor is not found and fails. The mesh fields come after m_RD because they are nested
    // in the render data.
    for (const char* field : {"m_Name", "m_Rect", "m_Offset", "m_Border", "m_PixelsToUnits", "m_Pivot", "m_Extrude",
                              "m_IsPolygon", "SpriteRenderData m_RD", "m_SubMeshes", "m_IndexBuffer", "m_VertexData",
                              "textureRect", "textureRectOffset", "atlasRectOffset", "settingsRaw", "uvTransform"})
    {
        const size_t found = shape.find(field, at);
        ASSERT_NE(found, std::string::npos) << field << "\n" << shape;
        at = found;
    }
}
}  // namespace sprite_test
