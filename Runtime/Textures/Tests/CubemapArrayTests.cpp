/*
 * Exercises cube map arrays through initialisation, pixel storage, upload and the stored form, on
 * the recording device of the shared fixture. Each test makes its own textures and checks three
 * outlets: the returned value, the messages held by a ReportCapture and the calls logged by the
 * device. The limits set in SetUp decide the numbers in the expected messages, so a changed limit
 * means changed texts. Tests may alter the capabilities freely, since the base fixture puts them
 * back.
 */
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Textures/CubemapArray.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"
// After the object model's headers (it uses Object without including it).
#include "Runtime/Persistence/Tests/ObjectModelTransfers/ObjectTransferTestSupport.h"

namespace cubemap_array_tests
{
using render_texture_test_support::RenderTextureTest;

class CubemapArrayTest : public RenderTextureTest
{
protected:
    // The base SetUp has to run first: it saves the capabilities for TearDown, and changes made
    // before it would be saved too and leak into later tests. 2048 slices at six faces a cube
    // allow 2048 / 6 = 341 cubes.
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasCubemapArrays = true;
        caps.maxTextureSize = 4096;
        caps.maxTextureArraySlices = 2048;
    }
    // Returns a registered texture without pixels. Tests don't destroy it; the base TearDown
    // destroys every live object.
    static CubemapArray* Make()
    {
        return static_cast<CubemapArray*>(
            Object::Produce(TypeOf<CubemapArray>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    }
};

TEST_F(CubemapArrayTest, InitialisationChecks)
{
    struct Row
    {
        int width, height, count, format;
        const char* message;  // null: accepted
    };
    // Each refused row breaks one limit. 342 cubes need 2052 faces, above 2048. For 0x40000000
    // cubes the face count cut to 32 bits is 0x80000000, negative as a signed number, so a plain
    // "too many" comparison would let it pass. 341 cubes pass the count check at 4096 x 4096, but
    // one RGBAFloat face already takes 256 MB.
    const Row rows[] = {
        {4, 4, 1, 77, "Invalid texture format (77) for TextureCubeArray"},
        {0, 4, 1, kTexFormatRGBA32, "TextureCubeArray has out of range width (got 0 max supported 4096)"},
        {4, 4097, 1, kTexFormatRGBA32, "TextureCubeArray has out of range height (got 4097 max supported 4096)"},
        {1, 1, 342, kTexFormatAlpha8, "TextureCubeArray has out of range cubemap count (got 342 max supported 341)"},
        {1, 1, 0, kTexFormatAlpha8, "TextureCubeArray has out of range cubemap count (got 0 max supported 341)"},
        // A count whose face count overflows 32 bits is still out of range.
        {1, 1, 0x40000000, kTexFormatAlpha8,
         "TextureCubeArray has out of range cubemap count (got 1073741824 max supported 341)"},
        {4096, 4096, 341, kTexFormatRGBAFloat, "TextureCubeArray is too large; only support up to 2GB sizes"},
        {1, 1, 341, kTexFormatAlpha8, nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.message != nullptr ? row.message : "accepted");
        CubemapArray* texture = Make();
        ReportCapture capture;
        EXPECT_EQ(texture->InitTexture(row.width, row.height, row.count, row.format, false), row.message == nullptr);
        if (row.message != nullptr)
        {
            EXPECT_EQ(capture.Messages(), std::vector<std::string>{row.message});
            EXPECT_EQ(texture->GetPixelData(), nullptr);
        }
        else
            EXPECT_EQ(texture->GetSliceCount(), 341 * 6);
    }

    // Switched off only after the rows, which need the support to reach the other checks.
    GetGraphicsCaps().hasCubemapArrays = false;
    ReportCapture capture;
    EXPECT_FALSE(Make()->InitTexture(4, 4, 1, kTexFormatRGBA32, false));
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"TextureCubeArray is not supported on this platform/GPU"});
}

TEST_F(CubemapArrayTest, FacesMipsAndUpload)
{
    CubemapArray* texture = Make();
    ASSERT_TRUE(texture->InitTexture(256, 256, 4, kTexFormatRGBA32, true));
    EXPECT_EQ(texture->CountMipmaps(), 9);
    // Nine levels from 256 down to 1 hold 87381 pixels, and at 4 bytes each that is 349524 bytes
    // per face.
    EXPECT_EQ(texture->GetFaceSize(), 349524u);
    ASSERT_EQ(texture->GetDataSize(), uint64_t(4 * 6 * 349524));
    const uint8_t* pixels = texture->GetPixelData();
    // Counting the differing bytes gives one failure message instead of up to eight million.
    std::size_t notFF = 0;
    for (uint64_t i = 0; i < texture->GetDataSize(); ++i)
        notFF += pixels[i] != 0xFF ? 1 : 0;
    EXPECT_EQ(notFF, 0u);

    // Every face's chain is rebuilt from its own level 0; the buffer stays
    // after upload even when not readable.
    const int faces = 24;
    for (int face = 0; face < faces; ++face)
        std::memset(texture->GetPixelData() + face * texture->GetFaceSize(), face, 256 * 256 * 4);
    texture->SetReadable(false);
    texture->Apply(true);
    // The offset 256 * 256 * 4 is the first byte of level 1. It held 0xFF before Apply, and
    // averaging a face filled with one value gives that value again, so face 7 must show 7 here.
    for (int face = 0; face < faces; ++face)
        EXPECT_EQ(texture->GetPixelData()[face * texture->GetFaceSize() + 256 * 256 * 4], face) << face;
    ASSERT_EQ(m_Device.CountCalls("UploadTextureCubeArray"), 1);
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_EQ(Texture::FindTextureByID(texture->GetTextureID()), texture);
    EXPECT_NE(texture->GetPixelData(), nullptr);

    // Without cube-array support nothing is uploaded.
    GetGraphicsCaps().hasCubemapArrays = false;
    // The log still holds the upload from above, so it is cleared before counting again.
    m_Device.ClearLog();
    texture->Apply(false);
    EXPECT_EQ(m_Device.CountCalls("UploadTextureCubeArray"), 0);
}

TEST_F(CubemapArrayTest, StoredFormRoundTripsAndInconsistentDataIsSkipped)
{
    CubemapArray* texture = Make();
    ASSERT_TRUE(texture->InitTexture(2, 2, 2, kTexFormatRGBA32, false));
    // A face is 2 x 2 x 4 = 16 bytes, so byte 17 lies in the second face and shows that more than
    // the first one is stored.
    texture->GetPixelData()[17] = 0x5A;
    texture->SetFilterMode(kTexFilterTrilinear);
    dynamic_array<uint8_t> bytes = object_transfer_test::Write(*texture);
    CubemapArray* copy = Make();
    object_transfer_test::Read<BinaryReadTransfer>(*copy, bytes);
    EXPECT_EQ(copy->GetCubemapCount(), 2);
    EXPECT_EQ(copy->GetFaceSize(), 16u);
    EXPECT_EQ(copy->GetFilterMode(), kTexFilterTrilinear);
    ASSERT_NE(copy->GetPixelData(), nullptr);
    EXPECT_EQ(copy->GetPixelData()[17], 0x5A);

    // The stored cube count (2, right after the side 2) raised to 9000: the
    // pixels no longer match the fields and are skipped.
    bool patched = false;
    // Steps by single bytes, so the fields are found at any alignment; the bound keeps the 12-byte
    // copy inside the buffer.
    for (std::size_t i = 0; i + 12 <= bytes.size() && !patched; ++i)
    {
        int32_t fields[3];
        std::memcpy(fields, &bytes[i], 12);
        if (fields[0] == 2 && fields[1] == 2 && fields[2] == kTexFormatRGBA32)
        {
            const int32_t hugeCount = 9000;
            std::memcpy(&bytes[i + 4], &hugeCount, 4);
            patched = true;
        }
    }
    ASSERT_TRUE(patched);
    CubemapArray* broken = Make();
    ReportCapture capture;
    object_transfer_test::Read<BinaryReadTransfer>(*broken, bytes);
    ASSERT_EQ(capture.Reports().size(), 1u);
    // 192 is 2 cubes x 6 faces x 16 bytes, and 864000 is the same sum with 9000 cubes.
    EXPECT_EQ(capture.Reports()[0].message, "Texture '' has inconsistent image data (size 192, expected 864000)");
    EXPECT_EQ(capture.Reports()[0].instanceID, broken->GetInstanceID());
    EXPECT_EQ(broken->GetPixelData(), nullptr);
    // Cube arrays are still supported here, so it is the lack of pixels that stops the upload.
    m_Device.ClearLog();
    broken->Apply(false);
    EXPECT_EQ(m_Device.CountCalls("UploadTextureCubeArray"), 0);
}
}  // namespace cubemap_array_tests
