// Sprites in the player's data: a texture and a pixel rectangle made into a
// sprite with a quad, written with the sprite's stored form and loaded back
// by the engine's loader; sprite description errors.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/MeshRendering/Sprites/Sprite.h"
#include "Runtime/Persistence/Loading/PersistentObjectLoader.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageEncoding.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataBuilder/Tests/DataBuilderTestSupport.h"

namespace sprite_content_tests
{
using namespace data_builder_test;

// A grey picture of the given size.
std::string GreyPNG(int width, int height)
{
    // RGBA32 takes four bytes a pixel, hence width * 4 for a row. The rows are filled one at a
    // time through their own pointers, so nothing is assumed about how they follow each other in
    // memory.
    Image image(width, height, kTexFormatRGBA32);
    for (int y = 0; y < height; ++y)
        std::memset(image.GetRowPtr(y), 128, size_t(width) * 4);
    dynamic_array<uint8_t> png;
    EXPECT_TRUE(EncodeImageToPNG(image, png));
    return std::string(png.begin(), png.end());
}

// The sprite text is pasted into the object list after the sheet, so it may hold several objects
// separated by commas. The sheet is 400 x 200 pixels, and the expected texture coordinates and the
// rectangle error depend on that size.
void WriteSpriteContent(const fs::path& assets, const std::string& sprite)
{
    WriteFile(assets / "Build.json", R"({"files": [{"output": "sprites.assets", "content": "Sprites.json"}]})");
    WriteFile(assets / "Sprites.json", R"({"objects": [
        {"name": "Sheet", "class": "Texture2D", "image": "Textures/Sheet.png"},
        )" + sprite + "]}");
    WriteFile(assets / "Textures/Sheet.png", GreyPNG(400, 200));
}

// T must match the type stored in the channel, because sizeof(T) bytes are copied as they are, and
// the vertex must be below the vertex count. Copying avoids any demand on the alignment of the
// vertex data.
template <class T>
T ChannelValue(const VertexData& vertices, int channel, uint32_t vertex)
{
    uint32_t stride = 0;
    T value;
    std::memcpy(&value, vertices.GetChannelData(channel, vertex, stride), sizeof(T));
    return value;
}

TEST_F(DataBuilderTest, SpritesAreAQuadOverTheirRectangleAndLoadBack)
{
    const fs::path assets = m_Folder / "assets";
    // "Sign" gives neither a pivot nor a scale and so tests the defaults; "Corner" gives both.
    WriteSpriteContent(assets, R"({"name": "Sign", "class": "Sprite",
        "sprite": {"texture": {"ref": "Sheet"}, "rect": [100, 50, 200, 100], "border": [1, 2, 3, 4]}},
        {"name": "Corner", "class": "Sprite",
         "sprite": {"texture": {"ref": "Sheet"}, "rect": [0, 0, 50, 100], "pivot": [0, 0], "pixelsPerUnit": 50}})");
    ASSERT_TRUE(Build(assets, Out()));

    PersistentManager* manager = GetPersistentManager();
    const core::string path((Out() / "sprites.assets").string().c_str());
    InitPersistentObjectLoader();
    GetPersistentObjectLoader()->LoadWholeFileAndAwake(path);
    // The content sets no path ids, so the objects are numbered from 1 in the order of the list:
    // the sheet, then "Sign", then "Corner".
    auto* sheet = dynamic_cast<Texture2D*>(InstanceIDToObject(manager->GetInstanceIDFromPathAndFileID(path, 1)));
    auto* sign = dynamic_cast<Sprite*>(InstanceIDToObject(manager->GetInstanceIDFromPathAndFileID(path, 2)));
    auto* corner = dynamic_cast<Sprite*>(InstanceIDToObject(manager->GetInstanceIDFromPathAndFileID(path, 3)));
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sign, nullptr);
    ASSERT_NE(corner, nullptr);

    EXPECT_STREQ(sign->GetName(), "Sign");
    // 100 pixels to a unit is the default, and the sizes below follow from it.
    EXPECT_EQ(sign->m_PixelsToUnits, 100.0f);
    EXPECT_EQ(sign->m_Border, Vector4f(1, 2, 3, 4));
    const AABB bounds = sign->GetBounds();
    EXPECT_EQ(bounds.m_Center, Vector3f(0, 0, 0));
    // The extent is half the size: 200 x 100 pixels at 100 to a unit are 2 x 1 units, which gives
    // 1 and 0.5. The bounds have a depth of 0.1 each way although the quad itself is flat.
    EXPECT_EQ(bounds.m_Extent, Vector3f(1, 0.5f, 0.1f));
    const SpriteRenderData& data = sign->GetRenderData();
    // The sprite's reference must lead to the same loaded texture object, not merely to one that
    // looks alike.
    EXPECT_EQ(data.texture.GetInstanceID(), sheet->GetInstanceID());
    EXPECT_EQ(data.textureRect.x, 100.0f);
    const SharedMeshData& mesh = data.GetMeshData();
    ASSERT_EQ(mesh.m_VertexData.GetVertexCount(), 4u);
    // An exact comparison: the quad has positions and one set of texture coordinates, and no
    // further channel.
    EXPECT_EQ(mesh.m_VertexData.GetChannelMask(), (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0));
    // With the pivot in the middle, vertex 0 is the lower left corner and vertex 2 the one
    // opposite, so these two fix the whole rectangle.
    EXPECT_EQ(ChannelValue<Vector3f>(mesh.m_VertexData, kShaderChannelVertex, 0), Vector3f(-1, -0.5f, 0));
    EXPECT_EQ(ChannelValue<Vector3f>(mesh.m_VertexData, kShaderChannelVertex, 2), Vector3f(1, 0.5f, 0));
    // The rectangle starts at pixel (100, 50): 100 / 400 and 50 / 200 are both 0.25. It ends at
    // (300, 150), which gives 0.75 twice for vertex 2.
    EXPECT_EQ(ChannelValue<Vector2f>(mesh.m_VertexData, kShaderChannelTexCoord0, 0), Vector2f(0.25f, 0.25f));
    EXPECT_EQ(ChannelValue<Vector2f>(mesh.m_VertexData, kShaderChannelTexCoord0, 2), Vector2f(0.75f, 0.75f));
    // Two triangles over four shared vertices need six indices, all in the one submesh.
    ASSERT_EQ(mesh.GetIndexCount(), 6u);
    ASSERT_EQ(mesh.m_SubMeshes.size(), 1u);
    EXPECT_EQ(mesh.m_SubMeshes[0].indexCount, 6u);

    // A pivot in the corner: the quad and the bounds start at the origin.
    EXPECT_EQ(ChannelValue<Vector3f>(corner->GetRenderData().GetMeshData().m_VertexData, kShaderChannelVertex, 2),
              Vector3f(1, 2, 0));
    // 50 x 100 pixels at 50 to a unit are 1 x 2 units, so with the pivot at the lower left corner
    // the middle lies at (0.5, 1).
    EXPECT_EQ(corner->GetBounds().m_Center, Vector3f(0.5f, 1, 0));

    // The sprites go before the texture they refer to, and all three before the loader is cleaned
    // up.
    DestroySingleObject(sign);
    DestroySingleObject(corner);
    DestroySingleObject(sheet);
    CleanupPersistentObjectLoader();
}

TEST_F(DataBuilderTest, SpriteDescriptionErrorsAreNamed)
{
    const fs::path assets = m_Folder / "assets";
    struct Case
    {
        const char* name;
        const char* object;
        const char* expected;
    };
    // The sheet is valid in each case, so the error comes from the object's own text. In the
    // first, 300 + 200 = 500 passes the width of 400. In "not a texture" the name does exist, but
    // it is the sprite itself. The last case has a sprite description on an object of another
    // class.
    const Case cases[] = {
        {"outside the texture",
         R"({"name": "Sign", "class": "Sprite", "sprite": {"texture": {"ref": "Sheet"}, "rect": [300, 0, 200, 10]}})",
         "Sprites.json: Sign.sprite.rect: must lie inside the texture (400 x 200 pixels)"},
        {"no rectangle", R"({"name": "Sign", "class": "Sprite", "sprite": {"texture": {"ref": "Sheet"}}})",
         "Sprites.json: Sign.sprite.rect: is required"},
        {"empty rectangle",
         R"({"name": "Sign", "class": "Sprite", "sprite": {"texture": {"ref": "Sheet"}, "rect": [0, 0, 0, 10]}})",
         "Sprites.json: Sign.sprite.rect: must have a width and a height above 0"},
        {"not a texture",
         R"({"name": "Sign", "class": "Sprite", "sprite": {"texture": {"ref": "Sign"}, "rect": [0, 0, 1, 1]}})",
         "Sprites.json: Sign.sprite.texture: must be {\"ref\": name} of a Texture2D of the build"},
        {"no scale",
         R"({"name": "Sign", "class": "Sprite",
             "sprite": {"texture": {"ref": "Sheet"}, "rect": [0, 0, 1, 1], "pixelsPerUnit": 0}})",
         "Sprites.json: Sign.sprite.pixelsPerUnit: must be a number above 0"},
        {"bad pivot",
         R"({"name": "Sign", "class": "Sprite",
             "sprite": {"texture": {"ref": "Sheet"}, "rect": [0, 0, 1, 1], "pivot": [0.5]}})",
         "Sprites.json: Sign.sprite.pivot: must be an array of 2 finite numbers"},
        {"unknown key",
         R"({"name": "Sign", "class": "Sprite", "sprite": {"texture": {"ref": "Sheet"}, "rect": [0, 0, 1, 1], "tint": 1}})",
         "Sprites.json: Sign.sprite.tint: unknown key"},
        {"not a sprite", R"({"name": "Sign", "class": "Mesh", "sprite": {}})",
         "Sprites.json: Sign.sprite: only a Sprite is made from a sprite description, and the object has no "
         "\"fields\""},
    };
    for (const Case& c : cases)
    {
        // Content and output are both cleared, so neither an earlier case's files nor its data can
        // affect the result.
        fs::remove_all(assets);
        fs::remove_all(Out());
        WriteSpriteContent(assets, c.object);
        ExpectBuildFailure(c.name, assets, Out(), c.expected);
    }
}
}  // namespace sprite_content_tests
