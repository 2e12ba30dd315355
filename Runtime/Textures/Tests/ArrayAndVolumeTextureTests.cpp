/*
 * Exercises volume and array textures from initialisation through mip chains and upload to storage
 * and reading back. The fixture fixes the graphics capabilities, so limits and report texts can be
 * compared exactly, and uploads are counted on its recording device. Tests that need a missing
 * capability switch it off only after the checks that depend on it. Storage tests write an object
 * to bytes and read them into a second, fresh object; one of them edits the bytes in between.
 */
#include <cstring>
#include <functional>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"
#include "Runtime/Textures/Texture2DArray.h"
// After the object model's headers (it uses Object without including it).
#include "Runtime/Persistence/Tests/ObjectModelTransfers/ObjectTransferTestSupport.h"

namespace array_and_volume_texture_tests
{
using render_texture_test_support::RenderTextureTest;

class ArrayVolumeTest : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first and the capabilities are overridden after it. The 4096 and
        // 256 set here reappear in the expected range messages.
        RenderTextureTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.has2DArrayTextures = true;
        caps.has3DTextures = true;
        caps.maxTextureSize = 4096;
        caps.maxTextureArraySlices = 256;
        caps.npotSupport = 2;
    }

    template <class T>
    static T* Make()
    {
        // The cast holds because the object is produced from the type info of the same T.
        return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    }
};

TEST_F(ArrayVolumeTest, VolumeInitialisationChecks)
{
    struct Row
    {
        int width, height, depth, format;
        bool mips;
        const char* message;  // null: accepted
    };
    // Each refused row breaks one rule. The volume limit is 2048 on every axis although
    // maxTextureSize is 4096, and the accepted row sits exactly on it while needing only 4 * 4 *
    // 2048 = 32768 bytes.
    const Row rows[] = {
        {64, 64, 2049, kTexFormatRGBA32, false,
         "Texture3D has out of range width / height / depth (64x64x2049, max allowed 2048)"},
        {64, 64, -4, kTexFormatRGBA32, false,
         "Texture3D has out of range width / height / depth (64x64x-4, max allowed 2048)"},
        {4, 4, 4, kTexFormatDXT1, false, "Texture3D does not support compressed formats (format 10)"},
        {4, 4, 4, 77, false, "Invalid texture format (77) for Texture3D"},
        {4, 4, 2048, kTexFormatAlpha8, false, nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.message != nullptr ? row.message : "accepted");
        Texture3D* texture = Make<Texture3D>();
        ReportCapture capture;
        EXPECT_EQ(texture->InitTexture(row.width, row.height, row.depth, row.format, row.mips), row.message == nullptr);
        if (row.message != nullptr)
        {
            // Comparing the whole list also proves that a refusal reports once and that no second
            // check adds its own message.
            EXPECT_EQ(capture.Messages(), std::vector<std::string>{row.message});
            EXPECT_EQ(texture->GetPixelData(), nullptr);
        }
    }

    // Switched off after the table, since the 2049 row has to fail on its range and not on its
    // shape. Here only the width of 6 is not a power of two.
    GetGraphicsCaps().npotSupport = 0;
    Texture3D* npot = Make<Texture3D>();
    ReportCapture capture;
    EXPECT_FALSE(npot->InitTexture(6, 4, 4, kTexFormatRGBA32, false));
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"NPOT Texture3D is not supported (6x4x4)"});
}

TEST_F(ArrayVolumeTest, VolumeLevelsAndUpload)
{
    Texture3D* texture = Make<Texture3D>();
    ASSERT_TRUE(texture->InitTexture(16, 16, 16, kTexFormatRGBA32, true));
    // The levels are 16, 8, 4, 2 and 1 pixels wide.
    EXPECT_EQ(texture->CountMipmaps(), 5);
    // 4096 + 512 + 64 + 8 + 1 = 4681 pixels of 4 bytes make 18724.
    EXPECT_EQ(texture->GetDataSize(), 18724u);
    // The buffer is one pixel longer than GetDataSize tells; this is the last byte of that extra
    // pixel, which still holds its fill value.
    EXPECT_EQ(texture->GetPixelData()[18724 + 3], 0xCD);  // the spare pixel

    // Mip rebuild averages the volume: a uniform volume stays uniform.
    std::memset(texture->GetPixelData(), 0x40, 16 * 16 * 16 * 4);
    // Has to come before Apply, because the pixels are dropped at the end of the upload only when
    // the volume is unreadable.
    texture->SetReadable(false);
    texture->Apply(true);
    EXPECT_EQ(m_Device.CountCalls("UploadTexture3D"), 1);
    EXPECT_EQ(Texture::FindTextureByID(texture->GetTextureID()), texture);
    // An unreadable volume drops its pixels after upload.
    EXPECT_EQ(texture->GetPixelData(), nullptr);
    EXPECT_EQ(texture->GetDataSize(), 0u);

    // Missing volume support does not stop initialisation, only the upload, so the count stays at
    // the 1 reached above.
    GetGraphicsCaps().has3DTextures = false;
    Texture3D* unsupported = Make<Texture3D>();
    ASSERT_TRUE(unsupported->InitTexture(4, 4, 4, kTexFormatRGBA32, false));
    unsupported->Apply(false);
    EXPECT_EQ(m_Device.CountCalls("UploadTexture3D"), 1);
}

TEST_F(ArrayVolumeTest, ANewArrayIsReadableWithoutPixelsInARGB32)
{
    // Pins the state before InitTexture: the size and the pixels are empty, while the format
    // already has a usable default.
    Texture2DArray* array = Make<Texture2DArray>();
    EXPECT_TRUE(array->IsReadable());
    EXPECT_EQ(array->GetPixelData(), nullptr);
    EXPECT_EQ(array->GetDataSize(), 0u);
    EXPECT_EQ(array->GetSliceSize(), 0u);
    EXPECT_FALSE(array->IsUploaded());
    EXPECT_EQ(array->GetFormat(), kTexFormatARGB32);
    EXPECT_EQ(array->GetDataWidth(), 0);
    EXPECT_EQ(array->GetDepth(), 0);
}

TEST_F(ArrayVolumeTest, ArrayInitialisationChecks)
{
    struct Row
    {
        int width, height, depth, format;
        const char* message;
    };
    // Depth is tried just below and just above its range and accepted at 256. The 2GB row passes
    // every single limit, yet 4096 * 4096 * 16 bytes is 256 MB per slice and 256 slices make 64
    // GB.
    const Row rows[] = {
        {16, 16, 0, kTexFormatRGBA32, "Texture2DArray has out of range depth (got 0 max supported 256)"},
        {16, 16, 257, kTexFormatRGBA32, "Texture2DArray has out of range depth (got 257 max supported 256)"},
        {0, 16, 2, kTexFormatRGBA32, "Texture2DArray has out of range width (got 0 max supported 4096)"},
        {16, 5000, 2, kTexFormatRGBA32, "Texture2DArray has out of range height (got 5000 max supported 4096)"},
        {16, 16, 2, 0, "Invalid texture format (0) for Texture2DArray"},
        {4096, 4096, 256, kTexFormatRGBAFloat, "Texture2DArray is too large; only support up to 2GB sizes"},
        {16, 16, 256, kTexFormatRGBA32, nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.message != nullptr ? row.message : "accepted");
        Texture2DArray* texture = Make<Texture2DArray>();
        ReportCapture capture;
        EXPECT_EQ(texture->InitTexture(row.width, row.height, row.depth, row.format, false), row.message == nullptr);
        if (row.message != nullptr)
        {
            EXPECT_EQ(capture.Messages(), std::vector<std::string>{row.message});
        }
    }
    // Left until after the table, because without array support the rows would not reach their own
    // checks.
    GetGraphicsCaps().has2DArrayTextures = false;
    ReportCapture capture;
    EXPECT_FALSE(Make<Texture2DArray>()->InitTexture(4, 4, 2, kTexFormatRGBA32, false));
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"Texture2DArray is not supported on this platform/GPU"});
}

TEST_F(ArrayVolumeTest, ArraySlicesAndUploadKeepThePixels)
{
    Texture2DArray* texture = Make<Texture2DArray>();
    ASSERT_TRUE(texture->InitTexture(8, 8, 3, kTexFormatRGBA32, true));
    EXPECT_EQ(texture->CountMipmaps(), 4);
    // One slice holds its whole chain of 85 pixels, or 340 bytes, and the slices follow one
    // another, 1020 bytes in all.
    EXPECT_EQ(texture->GetSliceSize(), uint64_t(4 * (64 + 16 + 4 + 1)));
    EXPECT_EQ(texture->GetDataSize(), texture->GetSliceSize() * 3);
    // Fresh array pixels start out as 0xFF.
    EXPECT_EQ(texture->GetPixelData()[0], 0xFF);
    // Each slice's chain is rebuilt from its own level 0.
    for (int slice = 0; slice < 3; ++slice)
        std::memset(texture->GetPixelData() + slice * texture->GetSliceSize(), 0x10 * (slice + 1), 8 * 8 * 4);
    texture->SetReadable(false);
    texture->Apply(true);
    // Byte 256 of a slice is the first one of its level 1. The slices were filled with 0x10, 0x20
    // and 0x30, so a rebuild that read a neighbouring slice would give a different value.
    for (int slice = 0; slice < 3; ++slice)
        EXPECT_EQ(texture->GetPixelData()[slice * texture->GetSliceSize() + 8 * 8 * 4], 0x10 * (slice + 1));
    EXPECT_EQ(m_Device.CountCalls("UploadTexture2DArray"), 1);
    // Unlike a volume, an array keeps its pixels after the upload even when it is unreadable.
    EXPECT_NE(texture->GetPixelData(), nullptr);
}

TEST_F(ArrayVolumeTest, StoredFormsRoundTrip)
{
    Texture2DArray* array = Make<Texture2DArray>();
    ASSERT_TRUE(array->InitTexture(4, 4, 2, kTexFormatRGBA32, false));
    // A single marked byte, the second one of pixel 1, shows that the pixels themselves were
    // stored and not just their size.
    array->GetPixelData()[5] = 0x5A;
    array->SetFilterMode(kTexFilterTrilinear);
    const dynamic_array<uint8_t> arrayBytes = object_transfer_test::Write(*array);
    Texture2DArray* arrayCopy = Make<Texture2DArray>();
    object_transfer_test::Read<BinaryReadTransfer>(*arrayCopy, arrayBytes);
    EXPECT_EQ(arrayCopy->GetDepth(), 2);
    // 4 * 4 pixels of 4 bytes, without further levels.
    EXPECT_EQ(arrayCopy->GetSliceSize(), 64u);
    EXPECT_EQ(arrayCopy->GetFilterMode(), kTexFilterTrilinear);
    ASSERT_NE(arrayCopy->GetPixelData(), nullptr);
    EXPECT_EQ(arrayCopy->GetPixelData()[5], 0x5A);

    Texture3D* volume = Make<Texture3D>();
    ASSERT_TRUE(volume->InitTexture(2, 2, 2, kTexFormatAlpha8, true));
    // Level 0 takes bytes 0 to 7 of this one-byte format, so index 8 is the single pixel of level
    // 1 and the last of the 9 bytes.
    volume->GetPixelData()[8] = 0x77;
    const dynamic_array<uint8_t> volumeBytes = object_transfer_test::Write(*volume);
    Texture3D* volumeCopy = Make<Texture3D>();
    object_transfer_test::Read<BinaryReadTransfer>(*volumeCopy, volumeBytes);
    EXPECT_EQ(volumeCopy->CountMipmaps(), 2);
    EXPECT_EQ(volumeCopy->GetDataSize(), 9u);
    ASSERT_NE(volumeCopy->GetPixelData(), nullptr);
    EXPECT_EQ(volumeCopy->GetPixelData()[8], 0x77);

    RenderTexture* target = MakeTexture(128, 32);
    target->SetMipMap(true);
    target->SetAntiAliasing(4);
    const dynamic_array<uint8_t> targetBytes = object_transfer_test::Write(*target);
    // Made with the default size, so the 128x32 checked below can only come from the stored bytes.
    RenderTexture* targetCopy = MakeTexture();
    object_transfer_test::Read<BinaryReadTransfer>(*targetCopy, targetBytes);
    EXPECT_EQ(targetCopy->GetDataWidth(), 128);
    EXPECT_EQ(targetCopy->GetDataHeight(), 32);
    EXPECT_EQ(targetCopy->GetAntiAliasing(), 4);
    // The test set only the mip map flag; the other two belong to the texture from the start and
    // must survive the round trip as well.
    EXPECT_EQ(targetCopy->GetFlags(), uint32_t(kRTFlagMipMap | kRTFlagGenerateMips | kRTFlagFlipped));
}

TEST_F(ArrayVolumeTest, InconsistentImageDataIsReportedAndSkipped)
{
    // A stored 4x4x2 RGBA32 volume (128 bytes) whose depth is raised to 2000:
    // the pixels are skipped, the rest of the object is read.
    Texture3D* volume = Make<Texture3D>();
    ASSERT_TRUE(volume->InitTexture(4, 4, 2, kTexFormatRGBA32, false));
    dynamic_array<uint8_t> bytes = object_transfer_test::Write(*volume);
    // Find the stored depth (2) right after width and height (4, 4) and raise it.
    bool patched = false;
    // The layout ahead of the fields is not assumed: each byte offset is tried until three
    // consecutive integers read 4, 4, 2. The bound keeps all 12 bytes inside the buffer, and
    // memcpy allows for unaligned offsets.
    for (std::size_t i = 0; i + 12 <= bytes.size() && !patched; ++i)
    {
        int32_t fields[3];
        std::memcpy(fields, &bytes[i], 12);
        if (fields[0] == 4 && fields[1] == 4 && fields[2] == 2)
        {
            const int32_t hugeDepth = 2000;
            std::memcpy(&bytes[i + 8], &hugeDepth, 4);
            patched = true;
        }
    }
    // Without a patched depth the copy would read normally and the checks below would say nothing
    // about damaged data.
    ASSERT_TRUE(patched);
    Texture3D* copy = Make<Texture3D>();
    ReportCapture capture;
    object_transfer_test::Read<BinaryReadTransfer>(*copy, bytes);
    ASSERT_EQ(capture.Reports().size(), 1u);
    // 4 * 4 * 2 * 4 = 128 bytes are stored, while a depth of 2000 calls for 4 * 4 * 2000 * 4 =
    // 128000. The name is empty because none was set.
    EXPECT_EQ(capture.Reports()[0].message, "Texture '' has inconsistent image data (size 128, expected 128000)");
    EXPECT_EQ(capture.Reports()[0].instanceID, copy->GetInstanceID());
    EXPECT_EQ(copy->GetPixelData(), nullptr);
    EXPECT_EQ(copy->GetDataSize(), 0u);
    // Applying the copy without pixels must not reach the device.
    copy->Apply(false);
    EXPECT_EQ(m_Device.CountCalls("UploadTexture3D"), 0);
}
}  // namespace array_and_volume_texture_tests

namespace array_and_volume_texture_tests
{
TEST_F(ArrayVolumeTest, TexturesMadeWithoutADeviceHaveNoId)
{
    // Removed before the textures are made, because the ids are expected to be missing from their
    // creation on.
    SetGfxDevice(nullptr);
    Texture3D* volume = Make<Texture3D>();
    RenderTexture* target = MakeTexture(32, 32);
    EXPECT_EQ(volume->GetTextureID(), 0u);
    EXPECT_EQ(target->GetSecondaryTextureID(), 0u);
    // Initialisation works on CPU memory and succeeds without a device; only the upload and Create
    // need one.
    ASSERT_TRUE(volume->InitTexture(4, 4, 4, kTexFormatRGBA32, false));
    volume->Apply(false);
    EXPECT_FALSE(volume->IsUploaded());
    EXPECT_FALSE(target->Create());
    // The fixture's device is put back before its tear-down runs.
    SetGfxDevice(&m_Device);
}
}  // namespace array_and_volume_texture_tests
