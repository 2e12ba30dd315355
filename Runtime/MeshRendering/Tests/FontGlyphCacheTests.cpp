// The dynamic font's glyph cache on the recording device: where glyphs are
// packed and uploaded, turned wide glyphs, repeated and distinct requests,
// growth and the texture limit; lookups of static fonts (case conversion,
// tracking, sizes, widths); and one picture of a rendered string.

#include <png.h>

#include <cmath>
#include <cstdio>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/MeshRendering/Tests/FontTestSupport.h"

namespace font_glyph_cache_tests
{
using TextRendering::CharacterInfo;
using TextRendering::Font;
using TextRendering::FontImpl;
using namespace font_test_support;
// Needs Liberation Sans installed, because its tests render from the real file. The shape of its
// glyphs decides several results, such as which are turned and how many fit.
class FontGlyphCache : public FontFixture
{
protected:
    void SetUp() override
    {
        FontFixture::SetUp();
        m_Sans = SystemFontPath("Liberation Sans");
        ASSERT_FALSE(m_Sans.empty()) << "Liberation Sans is not installed";
    }

    // A size of 0 means the font's own size: a glyph requested this way from a 24 pixel font is
    // found again under size 24. The result is that of the font's request, unchanged.
    static bool Request(Font& font, const char* text, int32_t size = 0, int32_t style = 0)
    {
        const std::vector<uint16_t> units = Utf16(text);
        return font.GetImpl().RequestCharactersInTexture(units.data(), int32_t(units.size()), size, style);
    }

    std::string m_Sans;
};

TEST_F(FontGlyphCache, TheFirstGlyphGoesInsideItsPaddingAndTheNextBesideOrBelowIt)
{
    Font& font = MakeDynamicFont(m_Sans, 24);
    ASSERT_TRUE(Request(font, "I"));
    // A separate request, so that the order of the two uploads is certain and uploads[0] is the
    // 'I'.
    ASSERT_TRUE(Request(font, "l"));
    const std::vector<SubUpload> uploads = GlyphUploads(font);
    ASSERT_EQ(uploads.size(), 2u);
    const int padding = font.GetImpl().m_CharacterPadding;
    EXPECT_EQ(uploads[0].x, padding);
    EXPECT_EQ(uploads[0].y, padding);
    // Both boxes are narrower than high: the second goes to the right of the first.
    EXPECT_EQ(uploads[1].x, uploads[0].width + 2 * padding + padding);
    // The packed box is the bitmap plus padding on both sides. With a padding of 1 and a first
    // glyph 3 wide, that box ends at x = 5 and the second bitmap starts at x = 6, still on the
    // first row.
    EXPECT_EQ(uploads[1].y, padding);

    Rectf vert, uv;
    // Starts with the opposite of the expected value, so the check fails if the call leaves it
    // untouched.
    bool flipped = true;
    font.GetImpl().GetCharacterRects('I', 24, 0, vert, uv, flipped);
    EXPECT_FALSE(flipped);
    // The rectangle covers the padding as well, so it starts at 0 and not at the first texel of
    // the bitmap.
    EXPECT_FLOAT_EQ(uv.x, 0.0f);
    EXPECT_FLOAT_EQ(uv.width, float(uploads[0].width + 2 * padding) / 256.0f);
    // The height is negative and y names the far edge: for a padded box 20 texels high, uv runs
    // from 20/256 back to 0.
    EXPECT_FLOAT_EQ(uv.height, -float(uploads[0].height + 2 * padding) / 256.0f);
    EXPECT_FLOAT_EQ(uv.y, float(uploads[0].height + 2 * padding) / 256.0f);
    // The quad has the size of the padded box too, so one texel falls on one pixel.
    EXPECT_FLOAT_EQ(vert.width, float(uploads[0].width + 2 * padding));
    EXPECT_FLOAT_EQ(vert.height, -float(uploads[0].height + 2 * padding));
}

TEST_F(FontGlyphCache, AWideGlyphIsStoredTurnedAndFlipped)
{
    Font& font = MakeDynamicFont(m_Sans, 24);
    // A dash is much wider than high, which is the case in which the glyph is stored turned by a
    // quarter.
    const uint16_t dash[] = {0x2014};
    ASSERT_TRUE(font.GetImpl().RequestCharactersInTexture(dash, 1, 0, 0));
    const std::vector<SubUpload> uploads = GlyphUploads(font);
    ASSERT_EQ(uploads.size(), 1u);
    Rectf vert, uv;
    bool flipped = false;
    font.GetImpl().GetCharacterRects(0x2014, 24, 0, vert, uv, flipped);
    EXPECT_TRUE(flipped);
    EXPECT_LT(uv.height, 0.0f);
    // The quad keeps the glyph's own shape; the texture holds it turned.
    const int padding = font.GetImpl().m_CharacterPadding;
    // Width and height trade places between texture and quad. The quad's height is negative, so
    // its sign is turned before the padding on both sides is taken off.
    EXPECT_EQ(uploads[0].width, int(-vert.height) - 2 * padding);
    EXPECT_EQ(uploads[0].height, int(vert.width) - 2 * padding);
    EXPECT_LT(uploads[0].width, uploads[0].height);
}

TEST_F(FontGlyphCache, RequestsRenderEachKeyOnceAndNeverControlCharacters)
{
    Font& font = MakeDynamicFont(m_Sans, 16);
    ASSERT_TRUE(Request(font, "AB"));
    ASSERT_TRUE(Request(font, "AB"));
    // Still two uploads after two equal requests; the second finds both glyphs and succeeds
    // without rendering.
    EXPECT_EQ(GlyphUploads(font).size(), 2u);

    // Size and style belong to the key along with the character. 'A' at 12, at 24, and at 24 with
    // style 1 are three new entries beside the 'A' at 16, which gives 2 + 3 = 5.
    ASSERT_TRUE(Request(font, "A", 12));
    ASSERT_TRUE(Request(font, "A", 24));
    ASSERT_TRUE(Request(font, "A", 24, 1));
    EXPECT_EQ(GlyphUploads(font).size(), 5u);
    EXPECT_EQ(font.GetImpl().GetGlyphCache().size(), 5u);

    // Control characters do not make a request fail; they are passed over, and the cache keeps its
    // five entries.
    ASSERT_TRUE(Request(font, "\t\n\r"));
    EXPECT_EQ(font.GetImpl().GetGlyphCache().size(), 5u);
    EXPECT_FALSE(font.GetImpl().HasCharacterInTexture('\t', 16, 0));

    // Sizes above 500 are 500 for requests and lookups alike.
    ASSERT_TRUE(Request(font, "C", 900));
    EXPECT_TRUE(font.GetImpl().HasCharacterInTexture('C', 500, 0));
    // 700 was never requested. The lookup cuts it to 500 and so finds the glyph that the request
    // for 900 stored.
    EXPECT_TRUE(font.GetImpl().HasCharacterInTexture('C', 700, 0));
}

TEST_F(FontGlyphCache, ARenderScaleOfZeroOrBelowIsRefused)
{
    Font& font = MakeDynamicFont(m_Sans, 24);
    const std::vector<uint16_t> text = Utf16("AB");
    // NaN compares false with everything, so a plain check for scale <= 0 would let it through; it
    // has to be refused along with zero and negative scales.
    for (float scale : {0.0f, -1.0f, std::nanf("")})
        EXPECT_FALSE(font.GetImpl().RequestCharactersInTexture(text.data(), 2, 0, 0, nullptr, scale)) << scale;
    // The refusal comes before any glyph is stored, so a failed request leaves no entries behind.
    EXPECT_TRUE(font.GetImpl().GetGlyphCache().empty());
    EXPECT_TRUE(font.GetImpl().RequestCharactersInTexture(text.data(), 2, 0, 0, nullptr, 2.0f));
    EXPECT_TRUE(font.GetImpl().HasCharacterInTexture('A', 24, 0, nullptr, 2.0f));
    // The render scale is part of the key: the glyph made at scale 2 does not answer a lookup at
    // scale 1.
    EXPECT_FALSE(font.GetImpl().HasCharacterInTexture('A', 24, 0, nullptr, 1.0f));
}

TEST_F(FontGlyphCache, ASpaceKeepsItsAdvanceWithoutPixels)
{
    Font& font = MakeDynamicFont(m_Sans, 24);
    ASSERT_TRUE(Request(font, " "));
    EXPECT_TRUE(GlyphUploads(font).empty());
    // The space has a cache entry like other glyphs, so text layout gets its advance even though
    // there is no bitmap to upload.
    EXPECT_GT(font.GetImpl().GetCharacterAdvance(' ', 24, 0), 0.0f);
}

TEST_F(FontGlyphCache, AFullTextureGrowsOnceToHoldTheWholeRequest)
{
    Font& font = MakeDynamicFont(m_Sans, 16);
    // Making the font already clears its texture once; the later counts include that clear.
    ASSERT_EQ(TextureClears(font), 1);
    const char* text = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    ASSERT_TRUE(Request(font, text, 64));
    const FontImpl& impl = font.GetImpl();
    EXPECT_EQ(impl.GetTextureWidth(), 512u);
    EXPECT_EQ(impl.GetTextureHeight(), 512u);
    EXPECT_EQ(impl.GetAreaSize(), 256u);  // four times the pixel size, as a power of two
    EXPECT_EQ(TextureClears(font), 2);    // one rebuild, after which every character is in
    for (const char* c = text; *c != 0; ++c)
        EXPECT_TRUE(font.GetImpl().HasCharacterInTexture(uint16_t(*c), 64, 0)) << *c;
    // One upload per character: 26 + 26 + 10 = 62.
    EXPECT_EQ(GlyphUploads(font).size(), std::strlen(text));

    // The glyphs of the earlier request are still where they were rendered.
    ASSERT_TRUE(Request(font, "AZ", 64));
    EXPECT_EQ(TextureClears(font), 2);
}

TEST_F(FontGlyphCache, TextPastTheTextureLimitIsReportedAndRefused)
{
    // Equal to the size the texture starts with, so there is no room to grow. 256 x 256 texels are
    // far too few for 26 capitals at 120 pixels.
    GetGraphicsCaps().maxTextureSize = 256;
    Font& font = MakeDynamicFont(m_Sans, 16);
    ReportCapture reports;
    EXPECT_FALSE(Request(font, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 120));
    // Fatal, because back() on an empty list is undefined.
    ASSERT_FALSE(reports.Messages().empty());
    EXPECT_EQ(reports.Messages().back(),
              "Failed to update dynamic font (Test Font) texture; all the needed characters do not fit onto a single "
              "texture (max size 256). Try using less text or a smaller font size.");
    // After the refusal the texture stands at the limit and has not passed it.
    EXPECT_EQ(font.GetImpl().GetTextureWidth(), 256u);
    EXPECT_EQ(font.GetImpl().GetTextureHeight(), 256u);
}

TEST_F(FontGlyphCache, CharacterIndexAtWidthWalksTheAdvances)
{
    Font& font = MakeDynamicFont(m_Sans, 20);
    const std::vector<uint16_t> text = Utf16("iii");
    FontImpl& impl = font.GetImpl();
    ASSERT_TRUE(Request(font, "i"));
    // The advance is measured and not written as a number, so the widths below stay right whatever
    // the font file says.
    const float advance = impl.GetCharacterAdvance('i', 0, 0);
    ASSERT_GT(advance, 0.0f);
    // The first letter ends at 1.0 advances and the second would end at 2.0, past 1.5. The result
    // is the number of letters that fit whole, here 1.
    EXPECT_EQ(impl.GetCharacterIndexAtWidth(text.data(), 3, 0, 0, advance * 1.5f), 1);
    EXPECT_EQ(impl.GetCharacterIndexAtWidth(text.data(), 3, 0, 0, advance * 10.0f), 3);
    // A glyph without advance (a control character) ends the walk with -1.
    const uint16_t withTab[] = {'i', '\t', 'i'};
    // The width would hold far more, so the tab at index 1 is what ends the walk; -1 keeps this
    // apart from a text that simply did not fit.
    EXPECT_EQ(impl.GetCharacterIndexAtWidth(withTab, 3, 0, 0, advance * 10.0f), -1);
}

// --- static fonts --------------------------------------------------------------------------

class StaticFontLookups : public FontFixture
{
protected:
    // Builds a font from bare glyph records, without font data, so that the advances are round
    // numbers chosen by the test.
    Font& MakeStaticFont(int32_t convertCase, std::initializer_list<std::pair<uint32_t, float>> glyphs)
    {
        Font& font = MakeFont();
        font.SetFontSize(16);
        FontImpl& impl = font.GetImpl();
        impl.m_ConvertCase = convertCase;
        for (auto [index, advance] : glyphs)
        {
            CharacterInfo record;
            record.index = index;
            record.advance = advance;
            record.vert = Rectf(0.0f, 0.0f, 8.0f, -8.0f);
            impl.m_CharacterRects.push_back(record);
        }
        // Comes after the records are filled in, the same order as for a font read from storage:
        // first its fields, then awaking.
        font.AwakeFromLoad(kAwakeCreatedFromCode);
        return font;
    }
};

TEST_F(StaticFontLookups, CaseConversionMapsCharactersThroughTheirLowByte)
{
    struct Row
    {
        const char* name;
        int32_t convertCase;
        uint16_t character;
        int32_t index;
    };
    // 353 is 256 + 97, so its low byte is 'a' and upper case gives 65. The low byte is signed:
    // 0xE9 becomes -23. Without conversion, and for dynamic fonts, the full value is kept.
    const Row rows[] = {
        {"upper case keeps A", 1, 65, 65},   {"upper case maps a", 1, 97, 65},
        {"upper case maps 353", 1, 353, 65}, {"lower case maps A", 2, 65, 97},
        {"lower case keeps z", 2, 122, 122}, {"a signed low byte", 1, 0xE9, int32_t(int8_t(0xE9))},
        {"no conversion", 0, 353, 353},      {"dynamic fonts keep it", TextRendering::kDynamicFont, 97, 97},
    };
    for (const Row& row : rows)
    {
        Font& font = MakeFont();
        font.GetImpl().m_ConvertCase = row.convertCase;
        EXPECT_EQ(font.GetImpl().GetCharacterIndex(row.character), row.index) << row.name;
    }
}

TEST_F(StaticFontLookups, AdvancesScaleWithTrackingAndIgnoreOtherSizes)
{
    Font& font = MakeStaticFont(0, {{65, 10.0f}});
    FontImpl& impl = font.GetImpl();
    impl.m_Tracking = 1.5f;
    // 10 * 1.5 = 15: the tracking is applied at the lookup, so it takes effect although it was set
    // after the font awoke.
    EXPECT_FLOAT_EQ(impl.GetCharacterAdvance('A', 0, 0), 15.0f);
    // A static font has nothing to render, so the request succeeds even for characters it lacks.
    // The temporary vector lives to the end of this statement, long enough for the call.
    EXPECT_TRUE(impl.RequestCharactersInTexture(Utf16("xyz").data(), 3, 0, 0));

    uint32_t dropped = 0;
    // 'A' exists, but not at size 20 with style 1. Both the size and the style ask for something a
    // static font cannot give, and two bits come back set: 1 + 2 = 3.
    EXPECT_FALSE(impl.HasCharacterInTexture('A', 20, 1, &dropped));
    EXPECT_EQ(dropped, 3u);
    EXPECT_FLOAT_EQ(impl.GetCharacterAdvance('B', 16, 0), 0.0f);

    // Filled with ones, so that the checks prove that a missing glyph clears both rectangles and
    // the flag instead of leaving them as they were.
    Rectf vert(1, 1, 1, 1), uv(1, 1, 1, 1);
    bool flipped = true;
    impl.GetCharacterRects('B', 16, 0, vert, uv, flipped);
    EXPECT_EQ(vert, Rectf());
    EXPECT_EQ(uv, Rectf());
    EXPECT_FALSE(flipped);
}

TEST_F(StaticFontLookups, CharacterIndexAtWidthStopsAtAZeroAdvance)
{
    Font& font = MakeStaticFont(0, {{65, 10.0f}, {66, 0.0f}});
    const std::vector<uint16_t> fits = Utf16("AAA");
    const std::vector<uint16_t> zero = Utf16("AB");
    EXPECT_EQ(font.GetImpl().GetCharacterIndexAtWidth(fits.data(), 3, 0, 0, 25.0f), 2);
    // Three advances of 10 make exactly 30: a letter that ends right at the width still fits,
    // while at 25 the third is left out.
    EXPECT_EQ(font.GetImpl().GetCharacterIndexAtWidth(fits.data(), 3, 0, 0, 30.0f), 3);
    // The 'B' has a record with an advance of 0, which ends the walk with -1 although 20 of the 30
    // are left.
    EXPECT_EQ(font.GetImpl().GetCharacterIndexAtWidth(zero.data(), 2, 0, 0, 30.0f), -1);
}

// --- a picture --------------------------------------------------------------------------------

// The rendered texture of one string, compared with its golden picture within
// one level per texel. OMBRA_WRITE_GOLDENS=1 writes the picture instead.
TEST_F(FontGlyphCache, AStringAt24PixelsMatchesItsGoldenPicture)
{
    Font& font = MakeDynamicFont(m_Sans, 24);
    ASSERT_TRUE(Request(font, "Ombra Metro 24px"));
    const std::vector<uint8_t> image = TextureImage(font);
    const unsigned width = font.GetImpl().GetTextureWidth(), height = font.GetImpl().GetTextureHeight();
    // Relative, so the test has to run from the directory that holds Data.
    const char* golden = "Data/Fonts/LiberationSans24.png";

    // Just the presence of the variable counts; set to 0 it still writes the picture.
    if (std::getenv("OMBRA_WRITE_GOLDENS") != nullptr)
    {
        png_image out{};
        out.version = PNG_IMAGE_VERSION;
        out.width = width;
        out.height = height;
        out.format = PNG_FORMAT_GRAY;
        ASSERT_NE(png_image_write_to_file(&out, golden, 0, image.data(), 0, nullptr), 0);
        // Writing ends the test without a comparison, so such a run says nothing about the
        // rendering.
        return;
    }
    png_image in{};
    in.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&in, golden), 0) << golden;
    // Has to stand between the two read calls: the first fills in the format of the file, and this
    // one asks the second to convert to one grey byte per texel. PNG_IMAGE_SIZE below depends on
    // it as well.
    in.format = PNG_FORMAT_GRAY;
    // The sizes are fatal checks because the loop below indexes both pictures by the same i.
    ASSERT_EQ(in.width, width);
    ASSERT_EQ(in.height, height);
    std::vector<uint8_t> expected(PNG_IMAGE_SIZE(in));
    ASSERT_NE(png_image_finish_read(&in, nullptr, expected.data(), 0, nullptr), 0);
    int differing = 0;
    for (size_t i = 0; i < image.size(); ++i)
        differing += std::abs(int(image[i]) - int(expected[i])) > 1;
    EXPECT_EQ(differing, 0);
}
}  // namespace font_glyph_cache_tests
