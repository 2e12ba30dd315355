/*
 * Exercises the three texture copy calls: whole texture, one element and mip, and a region of one
 * mip. A copy has two sides, the device call, which is counted in the test device's log, and the
 * readable pixel data, which is compared directly. The tests first go through the arguments that
 * must be refused with one exact message and no device call. They then check that readable data
 * follows a successful copy, and that compressed regions are the exception.
 */
#include <functional>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Textures/CopyTexture.h"
#include "Runtime/Textures/Image/SharedTextureData.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture2DArray.h"

namespace copy_texture_tests
{
using render_texture_test_support::RenderTextureTest;

// Supplies 2-D textures with readable data and caps that also allow texture arrays of up to 16
// slices, which the array rows of the first test rely on.
class CopyTextureTest : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxTextureSize = 4096;
        caps.npotSupport = 2;
        caps.has2DArrayTextures = true;
        caps.maxTextureArraySlices = 16;
    }
    // Creates and registers a texture, then gives it its size and format. EXPECT_TRUE is used
    // because the ASSERT macros need a function returning void, so after a failed init the texture
    // is still returned and the test goes on.
    static Texture2D* Make(int width, int height, int format, bool mips)
    {
        Texture2D* texture = static_cast<Texture2D*>(
            Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        EXPECT_TRUE(texture->InitTexture(width, height, format, mips ? uint32_t(kTexInitMipMaps) : 0u));
        return texture;
    }
    // Sets every byte of the readable data, lower mips included, to one value. Nothing is uploaded
    // here, so a later match in another texture's data comes from the copy of readable data.
    static void Fill(Texture2D& texture, uint8_t value)
    {
        SharedTextureData& data = *texture.GetTextureData();
        std::memset(data.GetData(), value, data.GetImageSize());
    }
};

TEST_F(CopyTextureTest, ChecksReportAndCopyNothing)
{
    // A 256-texel side gives 9 mips (256 down to 1), so the valid mip indices of big are 0 to 8,
    // while single and small have only mip 0.
    Texture2D* big = Make(256, 256, kTexFormatRGBA32, true);
    Texture2D* single = Make(256, 256, kTexFormatRGBA32, false);
    Texture2D* small = Make(32, 32, kTexFormatRGBA32, false);
    Texture2DArray* array = static_cast<Texture2DArray*>(
        Object::Produce(TypeOf<Texture2DArray>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    // The slices match small in size and format, so in the row that copies small to element 2 the
    // index is the only thing wrong; valid elements are 0 and 1.
    ASSERT_TRUE(array->InitTexture(32, 32, 2, kTexFormatRGBA32, false));
    struct Row
    {
        std::function<bool()> call;
        const char* message;
    };
    // The expected messages also fix the order of the checks. Copying big to small differs in both
    // size and mip count, yet the size is what must be reported. In the later rows, mip 2 of big
    // is 256 >> 2 = 64 texels wide against 32, and the regions overrun a 32-texel side with 30 + 4
    // = 34 and 28 + 8 = 36.
    const Row rows[] = {
        {[&] { return CopyTexture(nullptr, big); }, "Graphics.CopyTexture called with null source texture"},
        {[&] { return CopyTexture(big, nullptr); }, "Graphics.CopyTexture called with null destination texture"},
        {[&] { return CopyTexture(small, array); },
         "Graphics.CopyTexture called with mismatching texture types (src=2 dst=5)"},
        {[&] { return CopyTexture(big, small); },
         "Graphics.CopyTexture called with mismatching texture sizes (src 256x256x1 dst 32x32x1)"},
        {[&] { return CopyTexture(big, single); },
         "Graphics.CopyTexture called with mismatching mip counts (src 9 dst 1)"},
        {[&] { return CopyTexture(single, single); },
         "Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture."},
        {[&] { return CopyTextureElementMip(big, 0, 9, small, 0, 0); },
         "Graphics.CopyTexture called with invalid source mip level (got 9, have 9 mips)"},
        {[&] { return CopyTextureElementMip(big, 0, 0, small, 0, 1); },
         "Graphics.CopyTexture called with invalid destination mip level (got 1, have 1 mips)"},
        {[&] { return CopyTextureElementMip(big, 1, 0, small, 0, 0); },
         "Graphics.CopyTexture called with invalid source element index (got 1, have 1 elements/layers)"},
        {[&] { return CopyTextureElementMip(small, 0, 0, array, 2, 0); },
         "Graphics.CopyTexture called with invalid destination element index (got 2, have 2 elements/layers)"},
        {[&] { return CopyTextureElementMip(array, 1, 0, array, 1, 0); },
         "Graphics.CopyTexture called with identical source and destination element (srcElement 1, srcMip 0, "
         "dstElement 1, dstMip 0)."},
        {[&] { return CopyTextureElementMip(big, 0, 2, small, 0, 0); },
         "Graphics.CopyTexture called with mismatching sizes (src 64x64 dst 32x32)"},
        {[&] { return CopyTextureRegion(big, 0, 0, -1, 0, 4, 4, small, 0, 0, 0, 0); },
         "Graphics.CopyTexture called with negative region coordinate or size (srcX -1, srcY 0, srcWidth 4, "
         "srcHeight 4, dstX 0, dstY 0)"},
        {[&] { return CopyTextureRegion(small, 0, 0, 30, 0, 4, 4, big, 0, 0, 0, 0); },
         "Graphics.CopyTexture called with region not fitting in source element (srcX 30, srcY 0, srcWidth 4, "
         "srcHeight 4, srcMip 0)"},
        {[&] { return CopyTextureRegion(big, 0, 0, 0, 0, 8, 8, small, 0, 0, 0, 28); },
         "Graphics.CopyTexture called with region not fitting in destination element (dstX 0, dstY 28, srcWidth 8, "
         "srcHeight 8, dstMip 0)"},
    };
    m_Device.ClearLog();
    for (const Row& row : rows)
    {
        // A new capture for each row keeps messages apart, and comparing the whole list means that
        // one bad call must give exactly one report.
        ReportCapture capture;
        EXPECT_FALSE(row.call());
        EXPECT_EQ(capture.Messages(), std::vector<std::string>{row.message});
    }
    // Counts cannot be negative, so a sum of 0 proves that none of the three device copy calls was
    // made.
    EXPECT_EQ(m_Device.CountCalls("CopyTexture") + m_Device.CountCalls("CopyTextureElement") +
                  m_Device.CountCalls("CopyTextureRegion"),
              0);
}

// Covers the copies that succeed on both sides, then one that is refused because the data sizes
// differ.
TEST_F(CopyTextureTest, ReadableCopiesFollowTheGPUCopy)
{
    // Whole textures; then mip 1 of a 64x64 texture onto mip 0 of a 32x32 one.
    Texture2D* a = Make(8, 8, kTexFormatRGBA32, false);
    Texture2D* b = Make(8, 8, kTexFormatRGBA32, false);
    Fill(*a, 7);
    EXPECT_TRUE(CopyTexture(a, b));
    // 8 x 8 texels of 4 bytes make 256 bytes, so index 255 is the last one and shows that the copy
    // reached the end.
    EXPECT_EQ(b->GetTextureData()->GetData()[255], 7);
    EXPECT_EQ(m_Device.CountCalls("CopyTexture"), 1);

    Texture2D* large = Make(64, 64, kTexFormatRGBA32, true);
    Texture2D* half = Make(32, 32, kTexFormatRGBA32, false);
    Fill(*large, 3);
    // Mip 1 of a 64-texel side is 32 texels, which matches mip 0 of half, so the sizes agree
    // although the textures themselves differ in size.
    EXPECT_TRUE(CopyTextureElementMip(large, 0, 1, half, 0, 0));
    EXPECT_EQ(half->GetTextureData()->GetData()[32 * 32 * 4 - 1], 3);

    // Data sizes that differ (formats) fail before the GPU copy.
    Texture2D* alpha = Make(8, 8, kTexFormatAlpha8, false);
    // Same dimensions and mip count as a, so only the data size is left to differ: 256 bytes
    // against 64 at one byte per texel.
    ReportCapture capture;
    EXPECT_FALSE(CopyTexture(a, alpha));
    EXPECT_EQ(capture.Messages(),
              std::vector<std::string>{"Graphics.CopyTexture called with mismatching texture data sizes, perhaps "
                                       "formats are incompatible? (srcsize=256 dstsize=64)"});
    // Still 1 from the first whole copy: the refused call added nothing, and the element copy is
    // logged under a name of its own.
    EXPECT_EQ(m_Device.CountCalls("CopyTexture"), 1);
}

TEST_F(CopyTextureTest, RegionsBlitReadableDataExceptCompressed)
{
    Texture2D* from = Make(8, 8, kTexFormatRGBA32, false);
    Texture2D* to = Make(8, 8, kTexFormatRGBA32, false);
    // Both textures start at zero, so a texel that the region copy should not touch has a known
    // value to compare with.
    Fill(*from, 0);
    Fill(*to, 0);
    from->SetPixel(0, 2, 3, ColorRGBAf(1, 0, 0, 1));
    EXPECT_TRUE(CopyTextureRegion(from, 0, 0, 2, 3, 1, 1, to, 0, 0, 5, 6));
    EXPECT_EQ(to->GetPixel(0, 5, 6), ColorRGBAf(1, 0, 0, 1));
    // The source position stays empty in the destination, which shows that the offsets (2,3) to
    // (5,6) were applied and not just the source coordinates reused.
    EXPECT_EQ(to->GetPixel(0, 2, 3), ColorRGBAf(0, 0, 0, 0));
    // A zero-sized region is valid and copies nothing.
    EXPECT_TRUE(CopyTextureRegion(from, 0, 0, 0, 0, 0, 0, to, 0, 0, 0, 0));

    // ETC packs 4x4 texel blocks, so an 8x8 texture is two blocks on each side, and the region
    // below moves exactly one whole block.
    Texture2D* packedA = Make(8, 8, kTexFormatETC_RGB4, false);
    Texture2D* packedB = Make(8, 8, kTexFormatETC_RGB4, false);
    // Clears the region copies logged above, so that the count of 1 at the end belongs to the
    // compressed copy alone.
    m_Device.ClearLog();
    ReportCapture capture;
    // Returns true although the readable data is left alone: the device copy still happens, and
    // the skipped part is reported only as a warning.
    EXPECT_TRUE(CopyTextureRegion(packedA, 0, 0, 0, 0, 4, 4, packedB, 0, 0, 4, 4));
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "Graphics.CopyTexture with a region will not copy readable texture data "
                                            "for compressed formats (source texture format 34)");
    // The mode is a set of flags, so the warning bit is masked out and tested without regard to
    // the others.
    EXPECT_EQ(capture.Reports()[0].mode & kModeWarning, int(kModeWarning));
    EXPECT_EQ(m_Device.CountCalls("CopyTextureRegion"), 1);
}
}  // namespace copy_texture_tests
