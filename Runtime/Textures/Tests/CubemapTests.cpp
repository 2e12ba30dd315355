/*
 * Checks cube maps where they differ from the 2-D textures they share code with: square faces, a
 * fixed six images, their own upload call and a stored form with a source texture list. Data goes
 * in through InitTexture and SetPixel and is read back through GetPixel, the device log or a
 * second cube filled from the written bytes. Expected refusals are compared as whole message
 * lists, so an extra report fails a test as well.
 */
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Image/SharedTextureData.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"
// After the object model's headers (it uses Object without including it).
#include "Runtime/Persistence/Tests/ObjectModelTransfers/ObjectTransferTestSupport.h"

namespace cubemap_tests
{
using render_texture_test_support::RenderTextureTest;

class CubemapTest : public RenderTextureTest
{
protected:
    // Runs after the base SetUp has saved the capabilities, so both changes are undone in
    // TearDown. The refusal of 100 x 100 faces with mips is expected under this npotSupport value.
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        GetGraphicsCaps().maxTextureSize = 4096;
        GetGraphicsCaps().npotSupport = 1;
    }
    static Cubemap* Make()
    {
        return static_cast<Cubemap*>(
            Object::Produce(TypeOf<Cubemap>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    }
};

TEST_F(CubemapTest, InitialisationChecks)
{
    struct Row
    {
        int width, height, mipCount;
        const char* message;  // null: accepted
    };
    // The 64 x 32 row uses two powers of two, so only the unequal sides can refuse it. 16 x 16
    // with 5 levels is a full chain: 16, 8, 4, 2, 1.
    const Row rows[] = {
        {100, 100, 7, "NPOT Cubemaps are not supported"},
        {100, 100, -1, nullptr},  // all levels count as no mips for the test
        {64, 32, 1, "Cubemap faces must be square"},
        {16, 16, 5, nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.width * 1000 + row.height);
        Cubemap* cube = Make();
        ReportCapture capture;
        // An image count of 1 is passed on purpose: an accepted cube must still end up with six.
        const bool made =
            cube->InitTexture(row.width, row.height, kTexFormatRGBA32, row.mipCount > 1 ? 1u : 0u, 1, row.mipCount);
        EXPECT_EQ(made, row.message == nullptr);
        if (row.message != nullptr)
            EXPECT_EQ(capture.Messages(), std::vector<std::string>{row.message});
        else
            EXPECT_EQ(cube->GetImageCount(), 6);
    }
}

TEST_F(CubemapTest, UploadSendsSixFacesWithClampAddressing)
{
    Cubemap* cube = Make();
    ASSERT_TRUE(cube->InitTexture(8, 8, kTexFormatRGBA32, kTexInitMipMaps, 6, 4));
    // Face 5 is the last one, so a wrong face count or offset shows up here.
    cube->SetPixel(5, 1, 1, ColorRGBAf(0, 0, 1, 1));
    cube->RebuildMipMap();
    // Rebuilding the mips must leave level 0 as it was set.
    EXPECT_EQ(cube->GetPixel(5, 1, 1), ColorRGBAf(0, 0, 1, 1));
    m_Device.ClearLog();
    cube->Apply(false, false);
    EXPECT_EQ(m_Device.CountCalls("UploadTextureCube"), 1);
    // The cube must not also go through the 2-D upload path.
    EXPECT_EQ(m_Device.CountCalls("UploadTexture2D"), 0);
    EXPECT_EQ(cube->GetWrapMode(), 1);
    EXPECT_TRUE(cube->IsUploaded());
    EXPECT_FALSE(cube->HasUnscaledCopy());
    EXPECT_EQ(Texture::FindTextureByID(cube->GetTextureID()), cube);

    Cubemap* compressed = Make();
    ASSERT_TRUE(compressed->InitTexture(8, 8, kTexFormatETC_RGB4, kTexInitMipMaps, 6, 2));
    ReportCapture capture;
    compressed->RebuildMipMap();
    // A cube that was never initialised has nothing to rebuild and stays silent; the single
    // message below belongs to the compressed one.
    Make()->RebuildMipMap();
    EXPECT_EQ(capture.Messages(),
              (std::vector<std::string>{"Rebuilding mipmaps of compressed textures is not supported"}));
}

TEST_F(CubemapTest, StoredFormKeepsFacesAndSourceTextures)
{
    Cubemap* cube = Make();
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, 0, 6, 1));
    cube->SetPixel(3, 2, 2, ColorRGBAf(1, 0, 0, 1));
    const dynamic_array<uint8_t> bytes = object_transfer_test::Write(*cube);
    Cubemap* copy = Make();
    // This capture stays in force for both reads. It must be empty after the first, so the one
    // message at the end comes from the second.
    ReportCapture capture;
    object_transfer_test::Read<BinaryReadTransfer>(*copy, bytes);
    EXPECT_TRUE(capture.Messages().empty());
    EXPECT_EQ(copy->GetImageCount(), 6);
    EXPECT_EQ(copy->GetPixel(3, 2, 2), ColorRGBAf(1, 0, 0, 1));
    // No source textures were set, yet the list has one entry per face.
    EXPECT_EQ(copy->GetSourceTextures().size(), 6u);
    EXPECT_EQ(copy->GetDimension(), kTexDimCUBE);

    // A stored 2-D texture's single image is no cube: refused, left empty.
    Texture2D* flat =
        static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    ASSERT_TRUE(flat->InitTexture(4, 4, kTexFormatRGBA32, 0));
    dynamic_array<uint8_t> flatBytes = object_transfer_test::Write(*flat);
    // The cube's form is the 2-D form plus the source list: append an empty list.
    for (int i = 0; i < 4; ++i)
        flatBytes.push_back(0);
    Cubemap* notCube = Make();
    object_transfer_test::Read<BinaryReadTransfer>(*notCube, flatBytes);
    // The flat image brings 4 x 4 x 4 = 64 bytes.
    EXPECT_EQ(capture.Messages(),
              std::vector<std::string>{"Texture '' has inconsistent image data (size 64, expected 0)"});
    EXPECT_FALSE(notCube->HasCPUData());
}
}  // namespace cubemap_tests
