/*
 * Tests two-dimensional textures from set-up to upload, pixel access, image coding, storage and
 * reload. A recording device takes the place of the GPU: tests clear its log, act, and then
 * compare the upload lines, whose tail shows width, height, format, level count and upload flags.
 * Errors are caught by a report capture that is alive during the call. The fixture sets device
 * limits and the global texture limit before each test and undoes them afterwards. A derived
 * fixture adds a temporary folder, so that textures can be loaded from a file and read again.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Persistence/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Persistence/Tests/Loading/LoadingFolder.h"
#include "Runtime/Textures/Image/ImageEncoding.h"
#include "Runtime/Textures/Image/SharedTextureData.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
// After the object model's headers (it uses Object without including it).
#include "Runtime/Persistence/Tests/ObjectModelTransfers/ObjectTransferTestSupport.h"

namespace texture2d_tests
{
using render_texture_test_support::RenderTextureTest;

// The recording device whose read-back fills the destination with a pattern
// (red = column of the read, green = row) and remembers the rectangle.
class ReadbackDevice final : public RecordingGfxDevice
{
public:
    using GfxDevice::SetInsideFrame;
    // Fills the whole destination image, whatever the rectangle says, and assumes four bytes per
    // pixel. The pattern counts from the destination's own corner, so a pixel's red and green tell
    // which column and row of the read it came from.
    bool ReadbackImage(int x, int y, int width, int height, ImageReference* destination) override
    {
        lastRead = RectInt{x, y, width, height};
        for (int row = 0; row < destination->GetHeight(); ++row)
            for (int column = 0; column < destination->GetWidth(); ++column)
            {
                uint8_t* pixel = destination->GetRowPtr(row) + column * 4;
                pixel[0] = uint8_t(column);
                pixel[1] = uint8_t(row);
                pixel[2] = 7;
                pixel[3] = 255;
            }
        return true;
    }
    // Holds the rectangle after the texture has clipped it, and is overwritten by the next read.
    RectInt lastRead;
};

// Runs the render texture fixture with the read-back device in place of the base one. The device
// is a member, so it must stop being the current device before the fixture goes away.
class Texture2DTest : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxTextureSize = 4096;
        // With 2 a 100x100 texture keeps its size on the GPU. Tests set 0 to have the sides
        // rounded up to powers of two.
        caps.npotSupport = 2;
        m_Readback.SetBackBufferSize(640, 480);
        SetGfxDevice(&m_Readback);
        SetMasterTextureLimit(0, false);
    }
    void TearDown() override
    {
        // The limit is global state, so a test that raised it must not change the level counts of
        // the next one.
        SetMasterTextureLimit(0, false);
        // Some texts are reported once per object. Forgetting them lets a later test see them
        // again.
        ClearReportErrorOnceMessages();
        // Textures go while the read-back device is still current, so their device calls reach the
        // device that knows their ids. Only then is the base device put back for the base class to
        // shut down.
        object_test_support::DestroyEveryLiveObject();
        SetGfxDevice(&m_Device);
        RenderTextureTest::TearDown();
    }

    // Makes a registered but still empty texture. Tests don't delete it, since TearDown destroys
    // every live object.
    static Texture2D* Make()
    {
        return static_cast<Texture2D*>(
            Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    }
    // Upload lines of the device log, without the data hash.
    std::vector<std::string> Uploads() const
    {
        std::vector<std::string> lines;
        // Searching backwards from position 0 can only match at the start of the line, so this is
        // a prefix test.
        for (const std::string& line : m_Readback.GetLog())
            if (line.rfind("UploadTexture2D(", 0) == 0)
                lines.push_back(line);
        return lines;
    }

    ReadbackDevice m_Readback;
};

TEST_F(Texture2DTest, InitTextureChecksSizeAndFormat)
{
    GetGraphicsCaps().supportsTextureFormat[kTexFormatRHalf] = false;
    struct Row
    {
        int width, height, format;
        const char* message;  // null: accepted
    };
    // The size limit is fixed at 16384 and does not follow the device: 16385 fails, while 16384
    // passes although the fixture's device limit is 4096.
    const Row rows[] = {
        {16385, 4, kTexFormatRGBA32, "Texture has out of range width / height"},
        {4, -1, kTexFormatRGBA32, "Texture has out of range width / height"},
        {4, 4, 77, "TextureFormat is invalid!"},
        {4, 4, kTexFormatRHalf, "TextureFormat 15 is not supported on this platform"},
        {16384, 16384, kTexFormatRGBA32, nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.message != nullptr ? row.message : "accepted");
        Texture2D* texture = Make();
        ReportCapture capture;
        // A native texture keeps no CPU copy, so the largest size costs nothing.
        EXPECT_EQ(texture->InitTexture(row.width, row.height, row.format, 0, 1, -1, 0x1234), row.message == nullptr);
        if (row.message != nullptr)
        {
            EXPECT_EQ(capture.Messages(), std::vector<std::string>{row.message});
            // A refused call leaves the texture empty, with no half-set size.
            EXPECT_EQ(texture->GetDataWidth(), 0);
        }
        else
            EXPECT_EQ(texture->GetDataWidth(), 16384);
    }
    // Only the accepted row may reach the device.
    EXPECT_EQ(m_Readback.CountCalls("RegisterNativeTexture"), 1);
}

TEST_F(Texture2DTest, MipCountsAndGPUSizeFollowNPOTSupport)
{
    Texture2D* full = Make();
    ASSERT_TRUE(full->InitTexture(100, 100, kTexFormatRGBA32));
    // 100 halves to 50, 25, 12, 6, 3 and 1, which makes 7 levels.
    EXPECT_EQ(full->CountMipmaps(), 7);
    EXPECT_EQ(full->GetGPUWidth(), 100);
    EXPECT_EQ(full->GetTextureData()->GetWidth(), 100);
    // New pixel data is filled with 0xCD. Other tests rely on this byte to tell untouched pixels
    // from written ones.
    EXPECT_EQ(full->GetTextureData()->GetData()[0], 0xCD);

    GetGraphicsCaps().npotSupport = 0;
    Texture2D* none = Make();
    ASSERT_TRUE(none->InitTexture(100, 100, kTexFormatRGBA32));
    // The chain now follows the rounded size: 128 down to 1 is 8 levels, one more than for 100.
    EXPECT_EQ(none->CountMipmaps(), 8);
    EXPECT_EQ(none->GetGPUWidth(), 128);
    EXPECT_EQ(none->GetGPUHeight(), 128);

    // A mip count above the full chain of the GPU size gives one level.
    Texture2D* tooMany = Make();
    // 16x16 has a full chain of 5 levels. Asking for 9 is not cut down to 5 but falls back to a
    // single level.
    ASSERT_TRUE(tooMany->InitTexture(16, 16, kTexFormatRGBA32, kTexInitMipMaps, 1, 9));
    EXPECT_EQ(tooMany->CountMipmaps(), 1);
}

TEST_F(Texture2DTest, NPOTDataIsUploadedAsAScaledAndAnUnscaledCopy)
{
    GetGraphicsCaps().npotSupport = 0;
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->InitTexture(100, 100, kTexFormatRGBA32));
    ImageReference level0;
    ASSERT_TRUE(texture->GetImageReference(level0, 0, 0));
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
        {
            uint8_t* pixel = level0.GetRowPtr(y) + x * 4;
            // Red holds the column and green the row, so the uploaded copies show where each pixel
            // ended up.
            pixel[0] = uint8_t(x);
            pixel[1] = uint8_t(y);
            pixel[2] = 0;
            pixel[3] = 255;
        }
    m_Readback.ClearLog();
    texture->Apply(false, false);

    const std::vector<std::string> uploads = Uploads();
    ASSERT_EQ(uploads.size(), 2u);
    // Both copies are 128x128 with 8 levels and differ in the upload flags: 3 for the scaled copy,
    // which comes first, and 1 for the unscaled one.
    EXPECT_NE(uploads[0].find(", 128, 128, 4, 8, 3, 0, 0)"), std::string::npos) << uploads[0];
    EXPECT_NE(uploads[1].find(", 128, 128, 4, 8, 1, 0, 0)"), std::string::npos) << uploads[1];
    EXPECT_TRUE(texture->HasUnscaledCopy());
    EXPECT_EQ(texture->GetTextureID(), texture->GetUnscaledTextureID());
    float x = 0, y = 0;
    texture->GetTexelSize(x, y);
    // The texel size is 1/100, from the data width, and not 1/128 from the padded GPU width.
    EXPECT_FLOAT_EQ(x, 0.01f);

    // The unscaled copy holds the pixels at their place, the edges repeated.
    const std::vector<uint8_t> unscaled = m_Readback.GetTextureContents(texture->GetUnscaledTextureID());
    // At least the top level must be there. Smaller levels may follow it in the same buffer.
    ASSERT_GE(unscaled.size(), size_t(128 * 128 * 4));
    auto at = [&](const std::vector<uint8_t>& bytes, int px, int py) { return &bytes[(py * 128 + px) * 4]; };
    // Column 99 still holds 99. In the copy stretched to 128 columns it would hold roughly 77.
    // Columns 100 to 127 and rows 100 to 127 lie outside the picture and repeat its last column or
    // row, so 127 reads 99 as well.
    EXPECT_EQ(at(unscaled, 99, 40)[0], 99);
    EXPECT_EQ(at(unscaled, 127, 40)[0], 99);
    EXPECT_EQ(at(unscaled, 40, 127)[1], 99);
    EXPECT_TRUE(texture->GetTextureData() != nullptr);  // readable: the CPU copy stays
}

TEST_F(Texture2DTest, UploadFlagsReadabilityAndMissingData)
{
    Texture2D* readable = Make();
    ASSERT_TRUE(readable->InitTexture(8, 8, kTexFormatRGBA32, 0));
    m_Readback.ClearLog();
    readable->Apply(false, false);
    ASSERT_EQ(Uploads().size(), 1u);
    // While the texture keeps its pixels, the flags are 3. Compare the 1 below, after they are
    // given up.
    EXPECT_NE(Uploads()[0].find(", 8, 8, 4, 1, 3, 0, 0)"), std::string::npos) << Uploads()[0];
    EXPECT_TRUE(readable->HasCPUData());

    // Giving the data up: upload flags 1, no CPU copy, and quality changes
    // neither unload nor reload it.
    m_Readback.ClearLog();
    readable->Apply(false, true);
    ASSERT_EQ(Uploads().size(), 1u);
    EXPECT_NE(Uploads()[0].find(", 8, 8, 4, 1, 1, 0, 0)"), std::string::npos) << Uploads()[0];
    EXPECT_FALSE(readable->HasCPUData());
    // Made by code, the texture has no stored file to read its pixels from again.
    EXPECT_FALSE(readable->CanReload());
    m_Readback.ClearLog();
    // The true asks loaded textures to follow the new limit at once. This one can't get its pixels
    // back, so its GPU copy must stay: deleting it would lose the picture for good.
    SetMasterTextureLimit(1, true);
    EXPECT_EQ(m_Readback.CountCalls("DeleteTexture"), 0);
    EXPECT_TRUE(Uploads().empty());

    ReportCapture capture;
    // A direct upload request without pixels is reported, unlike the limit change above, which
    // passes the texture by in silence.
    readable->UploadTexture();
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"No texture data available to upload"});
}

TEST_F(Texture2DTest, MasterTextureLimitSkipsTopLevels)
{
    struct Row
    {
        int width, height, mipCount, limit, expected;
    };
    // Skipping stops where the shorter side would fall below 8. 16x16 with limit 2 skips one level
    // to 8x8, 64x16 also skips one because of its height, and 8x8 skips none. The last row has a
    // single level, so there is nothing to skip to.
    const Row rows[] = {
        {64, 64, 7, 2, 2}, {16, 16, 5, 2, 1}, {8, 8, 4, 3, 0}, {64, 16, 7, 2, 1}, {64, 64, 1, 2, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Texture2D::FirstUploadedLevel(row.width, row.height, row.mipCount, row.limit), row.expected)
            << row.width << "x" << row.height << " limit " << row.limit;

    Texture2D* texture = Make();
    ASSERT_TRUE(texture->InitTexture(64, 64, kTexFormatRGBA32));
    m_Readback.ClearLog();
    // With false the new limit waits for the next upload, so Apply produces the only line in the
    // log.
    SetMasterTextureLimit(2, false);
    texture->Apply(false, false);
    ASSERT_EQ(Uploads().size(), 1u);
    // Level 2 (16x16) and the 5 levels below it.
    EXPECT_NE(Uploads()[0].find(", 16, 16, 4, 5, 3, 0, 0)"), std::string::npos) << Uploads()[0];

    // Too large for the device even after skipping: a 1x1 placeholder.
    GetGraphicsCaps().maxTextureSize = 8;
    Texture2D* large = Make();
    // Without mips there is no smaller level to fall back on, so 32x32 can't fit a device limited
    // to 8.
    ASSERT_TRUE(large->InitTexture(32, 32, kTexFormatRGBA32, 0));
    m_Readback.ClearLog();
    large->Apply(false, false);
    ASSERT_EQ(Uploads().size(), 1u);
    EXPECT_NE(Uploads()[0].find(", 4, 1, 1, 5, 1, 3, 0, 0)"), std::string::npos) << Uploads()[0];
}

TEST_F(Texture2DTest, PixelAccessAndItsErrors)
{
    Texture2D* texture = Make();
    texture->SetName("t");
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0));
    // The arguments are image index, column and row, then the colour.
    texture->SetPixel(0, 1, 2, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(texture->GetPixel(0, 1, 2), ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    // Repeat addressing wraps 5 to 1.
    EXPECT_EQ(texture->GetPixel(0, 5, 2), ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));

    std::vector<ColorRGBA32> colors(16, ColorRGBA32(10, 20, 30, 40));
    EXPECT_TRUE(texture->SetPixels32(0, colors.data(), 16));
    // The count must cover the whole level. 15 colours for 16 pixels are refused, and nothing is
    // written past the caller's array.
    EXPECT_FALSE(texture->SetPixels32(0, colors.data(), 15));
    std::vector<ColorRGBA32> read(4);
    // Reads the 2x2 block at column 1, row 1. The last element is checked to show that the whole
    // block was filled.
    EXPECT_TRUE(texture->GetPixels32(1, 1, 2, 2, 0, 0, read.data()));
    EXPECT_EQ(read[3], ColorRGBA32(10, 20, 30, 40));

    struct Row
    {
        std::function<void()> call;
        const char* message;
    };
    ColorRGBAf floats[4];
    // The texture has one image and one level, so index 0 is the only valid one and the texts give
    // the range 0 to 0. A failed GetPixel still returns a colour, opaque white, while the block
    // reads answer false. The last row starts inside the texture but ends at column 5 of 4.
    const Row rows[] = {
        {[&] { EXPECT_EQ(texture->GetPixel(1, 0, 0), ColorRGBAf(1, 1, 1, 1)); },
         "GetPixel called on an undefined image (valid values are 0 - 0"},
        {[&] { texture->SetPixel(-1, 0, 0, ColorRGBAf()); },
         "SetPixel called on an undefined image (valid values are 0 - 0"},
        {[&] { texture->SetPixels(0, 0, 2, 2, 4, floats, 1, 0); }, "Invalid mip level"},
        {[&] { texture->SetPixels(0, 0, 2, 2, 4, floats, 0, 2); },
         "SetPixels called on an undefined image (valid values are 0 - 0"},
        {[&] { EXPECT_FALSE(texture->GetPixels(0, 0, 2, 2, 0, 3, floats)); },
         "GetPixels called on an undefined image (valid values are 0 - 0"},
        {[&] { EXPECT_FALSE(texture->GetPixels(3, 0, 2, 2, 0, 0, floats)); },
         "Texture rectangle is out of bounds (3 + 2 > 4)"},
    };
    for (const Row& row : rows)
    {
        // A new capture per row ties the expected text to that one call.
        ReportCapture capture;
        row.call();
        EXPECT_EQ(capture.Messages(), std::vector<std::string>{row.message});
    }

    // Without a CPU copy: reported once per text and object.
    Texture2D* empty = Make();
    empty->SetName("e");
    ReportCapture capture;
    empty->GetPixel(0, 0, 0);
    empty->GetPixel(0, 0, 0);
    // Changes the reason for the failure. The repeated GetPixel above adds no second report, but a
    // different text for the same object does, so three calls give two reports.
    empty->SetReadable(false);
    empty->SetPixel(0, 0, 0, ColorRGBAf());
    ASSERT_EQ(capture.Reports().size(), 2u);
    EXPECT_EQ(capture.Reports()[0].message, "Texture 'e' has no data");
    EXPECT_EQ(capture.Reports()[0].mode, int(kModeScriptingError));
    EXPECT_EQ(capture.Reports()[1].message,
              "Texture 'e' is not readable, the texture memory can not be accessed from scripts. You can make the "
              "texture readable in the Texture Import Settings.");
}

TEST_F(Texture2DTest, ReadPixelsClipsAndChecks)
{
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->InitTexture(128, 16, kTexFormatRGBA32, 0));
    // Reading outside a frame gives a warning, which would add reports to the rows below. The end
    // of the test turns this off to check it.
    m_Readback.SetInsideFrame(true);
    texture->ReadPixels(0, RectInt{0, 0, 200, 4}, 100, 0, 0);
    // The texture is 128 wide and the write starts at column 100, so 28 of the 200 columns fit.
    EXPECT_EQ(m_Readback.lastRead.width, 28);
    EXPECT_EQ(m_Readback.lastRead.height, 4);
    // Column 127 is the 28th column of the read, so its red is 27. Column 99, just left of the
    // target, must still hold the fill byte 0xCD, which is 205.
    EXPECT_NEAR(texture->GetPixel(0, 127, 0).r * 255.0f, 27.0f, 0.01f);
    EXPECT_NEAR(texture->GetPixel(0, 99, 0).r * 255.0f, 205.0f, 0.01f);  // untouched 0xCD

    // A negative source origin shortens the rectangle; the low flag byte flips it.
    texture->ReadPixels(0, RectInt{-2, -1, 6, 4}, 0, 8, 1);
    // Two columns and one row lie before the source origin, so the 6x4 rectangle becomes 4x3 at 0,
    // 0.
    EXPECT_EQ(m_Readback.lastRead, (RectInt{0, 0, 4, 3}));
    // Of the three rows read, flipping puts the last one first, so the target row 8 holds read row
    // 2.
    EXPECT_NEAR(texture->GetPixel(0, 0, 8).g * 255.0f, 2.0f, 0.01f);

    struct Row
    {
        int image, width, destX, destY;
        const char* message;
    };
    // Clipping trims a rectangle that starts inside the texture, but a target column of -1 or 128
    // is an error. 128 is one past the last column. A negative width is refused too and not taken
    // as a flip.
    const Row rows[] = {
        {0, 4, -1, 0, "Trying to read pixels out of bounds"},
        {0, 4, 128, 0, "Trying to read pixels out of bounds"},
        {0, -4, 0, 0, "Negative read pixels rectangle width"},
        {1, 4, 0, 0, "ReadPixels called on undefined image 1 (valid values are 0 - 0"},
    };
    for (const Row& row : rows)
    {
        ReportCapture capture;
        texture->ReadPixels(row.image, RectInt{0, 0, row.width, 4}, row.destX, row.destY, 0);
        EXPECT_EQ(capture.Messages(), std::vector<std::string>{row.message});
    }

    Texture2D* alpha = Make();
    ASSERT_TRUE(alpha->InitTexture(8, 8, kTexFormatAlpha8, 0));
    ReportCapture capture;
    m_Readback.SetInsideFrame(false);
    alpha->ReadPixels(0, RectInt{0, 0, 4, 4}, 0, 0, 0);
    // Being outside a frame only warns, and the call goes on to the format check, which then
    // fails. The order of the two reports shows this.
    ASSERT_EQ(capture.Reports().size(), 2u);
    EXPECT_EQ(capture.Reports()[0].mode & kModeWarning, int(kModeWarning));
    EXPECT_EQ(capture.Reports()[1].message,
              "Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf");
}

TEST_F(Texture2DTest, MipRebuildEncodingAndRawData)
{
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32));
    // All pixels have one colour, so averaging them keeps it exact and the smallest level can be
    // compared without tolerance.
    std::vector<ColorRGBA32> colors(16, ColorRGBA32(200, 100, 50, 255));
    ASSERT_TRUE(texture->SetPixels32(0, colors.data(), 16));
    texture->RebuildMipMap();
    ColorRGBA32 top;
    // Level 2 of a 4x4 texture is the single pixel at the end of the chain 4, 2, 1.
    ASSERT_TRUE(texture->GetPixels32(0, 0, 1, 1, 2, 0, &top));
    EXPECT_EQ(top, ColorRGBA32(200, 100, 50, 255));

    dynamic_array<uint8_t> png(kMemTest);
    EXPECT_TRUE(texture->EncodeTo(png, TextureEncoding::PNG, 0));
    // More than the 8-byte signature that opens a PNG file, so some content must follow it.
    EXPECT_GT(png.size(), 8u);
    // Stays alive across the next three failing calls. Their texts are compared in call order, so
    // moving one of the calls changes the expected list.
    ReportCapture capture;
    dynamic_array<uint8_t> exr(kMemTest);
    EXPECT_FALSE(texture->EncodeTo(exr, TextureEncoding::EXR, 0));

    Texture2D* compressed = Make();
    ASSERT_TRUE(compressed->InitTexture(8, 8, kTexFormatDXT1));
    compressed->RebuildMipMap();
    EXPECT_FALSE(compressed->EncodeTo(png, TextureEncoding::PNG, 0));
    EXPECT_EQ(capture.Messages(),
              (std::vector<std::string>{
                  "Unsupported texture format - Texture2D::EncodeToEXR needs an uncompressed HDR texture format.",
                  "Rebuilding mipmaps of compressed textures is not supported",
                  "Unsupported texture format - Texture2D::EncodeTo functions do not support compressed texture "
                  "formats."}));

    const uint64_t size = texture->GetTextureData()->GetImageSize();
    std::vector<uint8_t> raw(size, 9);
    // One byte too few is refused. After the accepted call the very last byte is checked, to show
    // that the copy runs to the end.
    EXPECT_FALSE(texture->LoadRawTextureData(raw.data(), size - 1));
    EXPECT_TRUE(texture->LoadRawTextureData(raw.data(), size));
    EXPECT_EQ(texture->GetTextureData()->GetData()[size - 1], 9);
}

TEST_F(Texture2DTest, WritesCopyASharedCPUCopyFirst)
{
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0));
    SharedTextureData* held = texture->GetTextureData();
    // A second reference makes the data shared. The write must then go to a private copy, or
    // whoever holds the old data would see its pixels change while using them.
    held->AddRef();  // as a pending upload would
    texture->SetPixel(0, 0, 0, ColorRGBAf(0, 0, 0, 0));
    EXPECT_NE(texture->GetTextureData(), held);
    EXPECT_EQ(held->GetData()[0], 0xCD);
    // The texture has let go of the old data, leaving only the reference taken here, which the
    // test must release itself.
    EXPECT_EQ(held->GetRefCount(), 1);
    ReleaseSharedObject(held, kMemTexture);
}
}  // namespace texture2d_tests

namespace texture2d_tests
{
// The stored form: round trip, byte-swapped data and inconsistent fields.
TEST_F(Texture2DTest, StoredFormRoundTrips)
{
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->InitTexture(8, 4, kTexFormatRGBA32));
    texture->SetPixel(0, 3, 2, ColorRGBAf(0, 1, 0, 1));
    texture->SetWrapMode(1);
    const dynamic_array<uint8_t> bytes = object_transfer_test::Write(*texture);
    Texture2D* copy = Make();
    ReportCapture capture;
    object_transfer_test::Read<BinaryReadTransfer>(*copy, bytes);
    EXPECT_TRUE(capture.Messages().empty());
    EXPECT_EQ(copy->GetDataWidth(), 8);
    // The longer side sets the chain: 8, 4, 2 and 1 make 4 levels although the height reaches 1
    // sooner.
    EXPECT_EQ(copy->CountMipmaps(), 4);
    EXPECT_EQ(copy->GetWrapMode(), 1);
    EXPECT_EQ(copy->GetPixel(0, 3, 2), ColorRGBAf(0, 1, 0, 1));
    EXPECT_EQ(copy->GetDimension(), kTexDim2D);

    // An empty texture round-trips quietly too.
    Texture2D* empty = Make();
    // A texture without size or pixels must not be mistaken for one with inconsistent data when it
    // is read back.
    Texture2D* emptyCopy = Make();
    object_transfer_test::Read<BinaryReadTransfer>(*emptyCopy, object_transfer_test::Write(*empty));
    EXPECT_TRUE(capture.Messages().empty());
    EXPECT_FALSE(emptyCopy->HasCPUData());
}

TEST_F(Texture2DTest, ByteSwappedDataSwapsSixteenBitFormatsOnly)
{
    struct Row
    {
        int format;
        uint8_t first, second;
    };
    // An RGB565 pixel is one 16-bit value, so its two bytes must change places for the other byte
    // order. RGBA32 is four separate bytes and must arrive as written.
    const Row rows[] = {{kTexFormatRGB565, 0x34, 0x12}, {kTexFormatRGBA32, 0x12, 0x34}};
    for (const Row& row : rows)
    {
        Texture2D* texture = Make();
        ASSERT_TRUE(texture->InitTexture(2, 2, row.format, 0));
        texture->GetTextureData()->GetData()[0] = 0x12;
        texture->GetTextureData()->GetData()[1] = 0x34;
        // Writing and reading both use the swapped order. The exchanged RGB565 bytes therefore
        // show that pixel data is swapped on just one side of the trip.
        const dynamic_array<uint8_t> swapped = object_transfer_test::Write(*texture, kSwapEndianess);
        Texture2D* copy = Make();
        object_transfer_test::Read<BinaryReadSwappedTransfer>(*copy, swapped);
        ASSERT_TRUE(copy->HasCPUData());
        EXPECT_EQ(copy->GetTextureData()->GetData()[0], row.first);
        EXPECT_EQ(copy->GetTextureData()->GetData()[1], row.second);
    }
}

// Stored data is read the same whatever device wrote or reads it: 100x100
// with mips holds 8 levels when written where sides are rounded up to powers
// of two, and that data still loads where the chain of 100x100 has 7.
TEST_F(Texture2DTest, StoredMipChainsDoNotDependOnTheReadingDevice)
{
    GetGraphicsCaps().npotSupport = 0;
    Texture2D* written = Make();
    ASSERT_TRUE(written->InitTexture(100, 100, kTexFormatRGBA32));
    ASSERT_EQ(written->CountMipmaps(), 8);
    const dynamic_array<uint8_t> bytes = object_transfer_test::Write(*written);

    GetGraphicsCaps().npotSupport = 2;
    Texture2D* read = Make();
    ReportCapture capture;
    object_transfer_test::Read<BinaryReadTransfer>(*read, bytes);
    EXPECT_TRUE(capture.Messages().empty());
    EXPECT_TRUE(read->HasCPUData());
    // The stored level count is kept as it is and not worked out anew from the reading device's
    // rules.
    EXPECT_EQ(read->CountMipmaps(), 8);
    EXPECT_EQ(read->GetDataWidth(), 100);
}

TEST_F(Texture2DTest, InconsistentStoredFieldsAreReportedAndLeaveTheTextureEmpty)
{
    // A stored 4x4 RGBA32 texture without mips: width 4, height 4, image size
    // 64, format 4 lead the stored fields.
    Texture2D* texture = Make();
    texture->SetName("bad");
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0));
    // A stream path that a failed read must clear again, so that no pixels are fetched for an
    // empty texture later.
    texture->GetStreamData().path = "archive:/data.resS";
    const dynamic_array<uint8_t> good = object_transfer_test::Write(*texture);
    std::size_t fields = 0;
    // The object's name comes earlier in the stored bytes, so the position isn't fixed. The loop
    // moves one byte at a time until four consecutive integers read 4, 4, 64, 4.
    for (; fields + 16 <= good.size(); ++fields)
    {
        int32_t values[4];
        std::memcpy(values, &good[fields], 16);
        if (values[0] == 4 && values[1] == 4 && values[2] == 64 && values[3] == 4)
            break;
    }
    // Stops the test if the pattern was not found, before the rows below patch bytes at a wrong
    // place.
    ASSERT_LT(fields + 16, good.size());
    struct Row
    {
        std::size_t field;  // int32 index after the start of the fields
        int32_t value;
        const char* message;
    };
    // The expected size is worked out from the other fields: height 8 gives 4 x 8 x 4 = 128
    // against the stored 64. Values that describe no possible texture, such as width 100000 or
    // format 99, give an expected size of 0.
    const Row rows[] = {
        {0, 100000, "Texture 'bad' has inconsistent image data (size 64, expected 0)"},
        {1, 8, "Texture 'bad' has inconsistent image data (size 64, expected 128)"},
        {2, 65, "Texture 'bad' has inconsistent image data (size 65, expected 64)"},
        {3, 99, "Texture 'bad' has inconsistent image data (size 64, expected 0)"},
        {4, 40, "Texture 'bad' has inconsistent image data (size 64, expected 0)"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.field);
        // Each row patches its own copy of the good bytes, so exactly one field is wrong at a
        // time.
        dynamic_array<uint8_t> bytes(good);
        std::memcpy(&bytes[fields + row.field * 4], &row.value, 4);
        Texture2D* copy = Make();
        ReportCapture capture;
        object_transfer_test::Read<BinaryReadTransfer>(*copy, bytes);
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].message, row.message);
        EXPECT_EQ(capture.Reports()[0].instanceID, copy->GetInstanceID());
        EXPECT_FALSE(copy->HasCPUData());
        EXPECT_EQ(copy->GetDataWidth(), 0);
        EXPECT_TRUE(copy->GetStreamData().path.empty());
        m_Readback.ClearLog();
        // The wake-up after loading would normally upload the pixels. On a texture left empty it
        // must do nothing.
        copy->AwakeFromLoad(kAwakeFromStoredFile);
        EXPECT_TRUE(Uploads().empty());
    }
}
}  // namespace texture2d_tests

namespace texture2d_tests
{
TEST_F(Texture2DTest, LoadImageDecodesOrFallsBackToTheQuestionMark)
{
    // A 3x2 picture through our PNG encoder, then into a texture.
    Image picture(3, 2, kTexFormatRGBA32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
        {
            uint8_t* pixel = picture.GetRowPtr(y) + x * 4;
            pixel[0] = uint8_t(x * 80);
            pixel[1] = uint8_t(y * 200);
            pixel[2] = 9;
            pixel[3] = 255;
        }
    dynamic_array<uint8_t> png(kMemTest);
    ASSERT_TRUE(EncodeImageToPNG(picture, png));
    Texture2D* texture = Make();
    // The 2x2 size is only a start: loading a picture gives the texture that picture's size.
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32));
    m_Readback.ClearLog();
    EXPECT_TRUE(texture->LoadImage(png.data(), png.size(), false, false));
    EXPECT_EQ(texture->GetDataWidth(), 3);
    EXPECT_EQ(texture->GetDataHeight(), 2);
    EXPECT_EQ(texture->GetStoredTextureFormat(), kTexFormatARGB32);
    // Column 2, row 1 was written as 2 x 80 and 1 x 200. PNG is lossless, so the values come back
    // exactly.
    EXPECT_EQ(ColorRGBA32(texture->GetPixel(0, 2, 1)), ColorRGBA32(160, 200, 9, 255));
    EXPECT_EQ(Uploads().size(), 1u);

    // Begins with the first byte of the PNG signature and then departs from it, so looking at one
    // byte is not enough to recognise a PNG.
    const uint8_t notPng[] = {0x89, 'N', 'O', 'T', 'P', 'N', 'G'};
    struct Row
    {
        const uint8_t* data;
        size_t size;
    };
    // Wrong signature, no data at all, and a real PNG cut off after 20 bytes, which is inside its
    // header.
    const Row rows[] = {{notPng, sizeof(notPng)}, {nullptr, 0}, {png.data(), 20}};
    for (const Row& row : rows)
    {
        ReportCapture capture;
        Texture2D* fallback = Make();
        // A failed decode still answers true, because the texture holds the 8x8 substitute
        // picture. The result therefore doesn't tell a caller that decoding worked.
        EXPECT_TRUE(fallback->LoadImage(row.data, row.size, false, true));
        EXPECT_EQ(fallback->GetDataWidth(), 8);
        EXPECT_EQ(fallback->GetStoredTextureFormat(), kTexFormatRGB24);
        EXPECT_FALSE(fallback->IsReadable());
        EXPECT_FALSE(fallback->HasCPUData());  // uploaded, then given up
        // Bad data is reported once, while null data is replaced by the substitute without a
        // report.
        EXPECT_EQ(capture.Messages().size(), row.data != nullptr ? 1u : 0u);
    }
    // The picture itself: row 0 has red at columns 3 and 4.
    Texture2D* mark = Make();
    // The last argument is false here, so the pixels stay readable after the upload and can be
    // checked.
    ASSERT_TRUE(mark->LoadImage(notPng, 1, false, false));
    EXPECT_EQ(ColorRGBA32(mark->GetPixel(0, 3, 0)), ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(ColorRGBA32(mark->GetPixel(0, 2, 0)), ColorRGBA32(255, 255, 255, 255));
}

TEST_F(Texture2DTest, GetPixels32IntoReadsWholeBlocksOfCompressedLevels)
{
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->InitTexture(10, 10, kTexFormatETC_RGB4, 0));
    std::memset(texture->GetTextureData()->GetData(), 0, texture->GetTextureData()->GetImageSize());
    // Compressed data comes in 4x4 blocks, so a 10x10 level covers 12x12 = 144 pixels. The buffer
    // has room for them all, and its marker colour shows whether anything beyond the promised 100
    // is written.
    std::vector<ColorRGBA32> buffer(144, ColorRGBA32(1, 2, 3, 4));
    EXPECT_TRUE(texture->GetPixels32Into(0, buffer.data(), 100));
    // The format has no alpha, so decoded pixels are opaque. The marker's alpha was 4.
    EXPECT_EQ(buffer[99].a, 255);
    EXPECT_EQ(buffer[100], ColorRGBA32(1, 2, 3, 4));  // only the 10x10 corner

    Texture2D* small = Make();
    ASSERT_TRUE(small->InitTexture(4, 4, kTexFormatETC_RGB4));
    ReportCapture capture;
    // Level 2 is a single pixel but still one whole 4x4 block, so the buffer must hold 16 colours.
    // The uncompressed texture below needs just its 4 x 2 = 8, and 7 is refused.
    EXPECT_FALSE(small->GetPixels32Into(2, buffer.data(), 1));
    EXPECT_TRUE(small->GetPixels32Into(2, buffer.data(), 16));
    Texture2D* plain = Make();
    ASSERT_TRUE(plain->InitTexture(4, 2, kTexFormatRGBA32, 0));
    EXPECT_FALSE(plain->GetPixels32Into(0, buffer.data(), 7));
    EXPECT_EQ(
        capture.Messages(),
        (std::vector<std::string>{"GetPixels32 failed: insufficent pixel buffer size (1), must be at least 4 x 4",
                                  "GetPixels32 failed: insufficent pixel buffer size (7), must be at least 4 x 2"}));
}
// Textures stored in a data file of a temporary folder, read through the
// object loader as the player reads them.
class StoredTexture2DTest : public Texture2DTest
{
protected:
    void SetUp() override
    {
        Texture2DTest::SetUp();
        // The relative file name used below resolves inside this folder, so the folder is entered
        // before anything is written and left before the base class cleans up.
        ASSERT_TRUE(m_Folder.Enter("ombra-texture-reload"));
    }
    void TearDown() override
    {
        m_Folder.Leave();
        Texture2DTest::TearDown();
    }

    // Writes a non-readable 64x64 RGBA32 texture with mips (every byte 7,
    // bilinear) as path id 1 of "textures" and answers its instance id.
    int32_t WriteUnreadableTexture()
    {
        PersistentManager& manager = *GetPersistentManager();
        // The manager ties this id to the file and path id. Asking for the id later can therefore
        // load the object from the file.
        const int32_t id = manager.GetInstanceIDFromPathAndFileID(core::string("textures"), 1);
        // Registration is deferred so that this copy never becomes the live object for the id.
        // Otherwise the later lookup could find it instead of loading the file.
        auto* stored = static_cast<Texture2D*>(
            Object::Produce(TypeOf<Texture2D>(), id, kMemBaseObject, ObjectCreationMode::DeferRegistration));
        EXPECT_TRUE(stored->InitTexture(64, 64, kTexFormatRGBA32));
        std::memset(GetTextureDataBytes(stored->GetTextureData()), 7, stored->GetTextureData()->GetImageSize());
        // Stored as unreadable, so the loaded texture gives up its pixels after upload. The bytes
        // are set before this, while the CPU copy can still be filled.
        stored->SetReadable(false);
        SerializedFileWriter writer;
        manager.BeginWriting(core::string("textures"), writer);
        EXPECT_TRUE(writer.AddObject(*stored, 1));
        manager.EndWriting();
        // The writer already holds the object's stored bytes, so the object can go before the file
        // is written.
        DeleteObjectMemory(stored);
        EXPECT_TRUE(writer.WriteToFile(core::string("textures")));
        return id;
    }

    LoadingFolder m_Folder;
};

TEST_F(StoredTexture2DTest, AnUnreadableStoredTextureIsReadAgainFromItsFileToReupload)
{
    const int32_t id = WriteUnreadableTexture();
    m_Readback.ClearLog();
    // The lookup by id loads the object from the file, and loading also uploads it: 7 levels for
    // 64x64, with flags 1 because the pixels are not kept.
    auto* texture = dynamic_cast<Texture2D*>(InstanceIDToObject(id));
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(Uploads().size(), 1u);
    EXPECT_NE(Uploads()[0].find(", 64, 64, 4, 7, 1, 0, 0)"), std::string::npos) << Uploads()[0];
    EXPECT_FALSE(texture->HasCPUData()) << "unreadable: the copy is gone after upload";
    // Its pixels can be found in the file again, unlike those of an unreadable texture made by
    // code.
    ASSERT_TRUE(texture->CanReload());

    // A setting changed since loading survives the reload.
    texture->SetFilterMode(0);
    m_Readback.ClearLog();
    // Skipping level 0 needs pixels that were given up, so they are read from the file again.
    // 32x32 with 6 levels goes up.
    SetMasterTextureLimit(1, true);
    ASSERT_EQ(Uploads().size(), 1u) << "read again from the file, then uploaded skipping one level";
    EXPECT_NE(Uploads()[0].find(", 32, 32, 4, 6, 1, 0, 0)"), std::string::npos) << Uploads()[0];
    EXPECT_EQ(texture->GetFilterMode(), 0);
    // Only the last parameter call counts, as it decides what the device ends up with. It must
    // carry the changed filter and not the bilinear one in the file.
    std::string lastParams;
    for (const std::string& line : m_Readback.GetLog())
        if (line.rfind("SetTextureParams(", 0) == 0)
            lastParams = line;
    EXPECT_EQ(lastParams.rfind("SetTextureParams(" + std::to_string(texture->GetTextureID()) + ", 2, 0, ", 0), 0u)
        << lastParams;
    // The pixels read for the new upload are given up again afterwards.
    EXPECT_FALSE(texture->HasCPUData());
}

TEST_F(StoredTexture2DTest, TexturesWithoutAFileUploadTheirOwnPixelsOrNothing)
{
    // Readable: its own CPU copy is uploaded again.
    Texture2D* readable = Make();
    ASSERT_TRUE(readable->InitTexture(16, 16, kTexFormatRGBA32, 0));
    readable->Apply(false, false);
    // Unreadable, made by code: nothing to read again, nothing uploaded.
    Texture2D* unreadable = Make();
    ASSERT_TRUE(unreadable->InitTexture(8, 8, kTexFormatRGBA32, 0));
    unreadable->SetReadable(false);
    // Uploads the pixels once and then drops them, because the texture is unreadable.
    unreadable->Apply(false, false);
    ASSERT_FALSE(unreadable->HasCPUData());

    m_Readback.ClearLog();
    ReportCapture capture;
    readable->UploadToGfxDevice();
    unreadable->UploadToGfxDevice();
    // The one upload is the readable 16x16 texture. The other has neither pixels nor a file, and
    // this call passes over it without the report that UploadTexture gives in that state.
    ASSERT_EQ(Uploads().size(), 1u);
    EXPECT_NE(Uploads()[0].find(", 16, 16, 4, 1, 3, 0, 0)"), std::string::npos) << Uploads()[0];
    EXPECT_TRUE(capture.Messages().empty());
}
}  // namespace texture2d_tests
