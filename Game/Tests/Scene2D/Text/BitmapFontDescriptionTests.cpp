// The reader of bitmap-font descriptions on its own, for a region of a page
// whose geometry makes every texture coordinate exact: the uv rule and scene
// units, the description scale, the line separators, the glyph table, the
// kerning array, counts bounded by the text, bad records skipped with one
// report, context records, letters and the classes of glyphs without spacing.

#include <string>
#include <vector>

#include "Game/Scene2D/Framework/FrameworkException.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Text/BitmapFontFace.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::bitmap_font_description_tests
{

using Game::BitmapFontFace;
using Game::GlyphInfo;
using OmbraEngine::Rect;
using OmbraEngine::Vector2;
using quarn::Ref;
using quarn::Str;

// A 256 x 128 page; the region covers x 64-192 and y 32-64 from the page's
// top, its image trimmed by (2, 4) pixels from an untrimmed width of 130.
const Vector2 kPage(256.0f, 128.0f);

// The scaleW of 130 equals the untrimmed width of the region, which gives a description scale of
// 1. A line height of 20 pixels then becomes 10 scene units at half a unit per pixel.
const char* kCommon = "common lineHeight=20 base=16 scaleW=130 scaleH=40 pages=1 packed=0";
// The reference glyph for most tests. Its x and y count from the untrimmed image, so the region's
// trim of (2, 4) moves it from (10, 8) to (8, 4).
const char* kGlyphA = "char id=65 x=10 y=8 width=6 height=12 xoffset=1 yoffset=3 xadvance=7 page=0 letter=\"A\"";

// Puts the separator after the last line as well, so each text built here ends in one. The reader
// must not count the empty piece behind it as a line.
std::string Lines(const std::vector<std::string>& lines, const std::string& separator = "\n")
{
    std::string text;
    for (const std::string& line : lines)
        text += line + separator;
    return text;
}

class BitmapFontDescription : public ::testing::Test
{
protected:
    // The scales are class-wide state that the reader's results depend on, so they must be set
    // before a face is read. Half a point per asset pixel keeps the expected values exact in
    // binary, which is why the tests can compare floats with EXPECT_EQ.
    void SetUp() override
    {
        Game::SceneFramework::pointsPerAssetPixel = 0.5f;
        Game::SceneFramework::assetPixelsPerPoint = 2.0f;
        Game::SceneFramework::pixelsPerPoint = 2.0f;
    }
    // Back to zero, so that no later test inherits these scales.
    void TearDown() override
    {
        Game::SceneFramework::pointsPerAssetPixel = 0.0f;
        Game::SceneFramework::assetPixelsPerPoint = 0.0f;
        Game::SceneFramework::pixelsPerPoint = 0.0f;
    }

    static Ref<Game::AtlasRegion> Region()
    {
        auto region = quarn::New<Game::AtlasRegion>();
        region->name = Str("Face");
        // The rectangle counts from the bottom of the page: y runs from 0.5 to 0.75, which is 32
        // to 64 pixels from the top of a page 128 high. In x it runs from 0.25 to 0.75, or 64 to
        // 192 of 256.
        region->SetUvRect(Rect(0.25f, 0.5f, 0.5f, 0.25f));
        region->sourcePixelSize = Vector2(130.0f, 40.0f);
        region->sourceSize = region->sourcePixelSize * 0.5f;
        // Scene units: (2, 4) asset pixels.
        region->sourceRect = Rect(1.0f, 2.0f, 64.0f, 16.0f);
        region->isTrimmed = true;
        return region;
    }

    // Reads the text with the fixed region and page above. Errors raised by the reader pass
    // through to the caller, which Raised relies on.
    static Ref<BitmapFontFace> Read(const std::string& text)
    {
        auto face =
            quarn::New<BitmapFontFace>(Str("Face"), Region(), quarn::New<Game::TextSpacing>(0.0f, 0.0f), 0.0f, 0.0f);
        face->ReadDescription(Str(text), kPage, Str("Fonts/Test"));
        return face;
    }

    // Gives the message of the error that reading raises. When none is raised it returns a marker
    // text, so a search for the expected message fails and prints that marker.
    static std::string Raised(const std::string& text)
    {
        try
        {
            Read(text);
        }
        catch (const quarn::ManagedException& e)
        {
            return e.what();
        }
        return "(nothing raised)";
    }
};

TEST_F(BitmapFontDescription, GlyphsGetTheirPlaceOnThePageAndSceneUnitSizes)
{
    Ref<BitmapFontFace> face = Read(Lines({"info face=\"Test\" size=24", kCommon, "chars count=1", kGlyphA}));
    Ref<GlyphInfo> glyph = face->GetGlyph(65);
    ASSERT_TRUE(glyph);
    // x, y: asset pixels inside the trimmed region image.
    EXPECT_EQ(glyph->x, 8.0f);
    // The trim is subtracted from the description's position: 10 - 2 = 8 above and 8 - 4 = 4 here.
    EXPECT_EQ(glyph->y, 4.0f);
    // (region x + x / W, (H - y - h) / H - (1 - region yMax), w / W, h / H)
    EXPECT_EQ(glyph->uvRect.x, 0.28125f);
    // With the formula above: x is 0.25 + 8 / 256 = 0.28125, and y is (128 - 4 - 12) / 128 - (1 -
    // 0.75) = 0.875 - 0.25 = 0.625. The y axis is flipped because descriptions count down from the
    // top while texture coordinates count up from the bottom.
    EXPECT_EQ(glyph->uvRect.y, 0.625f);
    EXPECT_EQ(glyph->uvRect.width, 0.0234375f);
    EXPECT_EQ(glyph->uvRect.height, 0.09375f);
    EXPECT_EQ(glyph->uvTopLeft.x, 0.28125f);
    // The top is the larger v: 0.625 + 0.09375 = 0.71875. The bottom right corner below therefore
    // has the v of the rectangle's own y.
    EXPECT_EQ(glyph->uvTopLeft.y, 0.71875f);
    EXPECT_EQ(glyph->uvBottomRight.x, 0.3046875f);
    EXPECT_EQ(glyph->uvBottomRight.y, 0.625f);
    // Sizes, offsets and advance in scene units.
    EXPECT_EQ(glyph->width, 3.0f);
    EXPECT_EQ(glyph->height, 6.0f);
    EXPECT_EQ(glyph->offsetX, 0.5f);
    EXPECT_EQ(glyph->offsetY, 1.5f);
    EXPECT_EQ(glyph->xAdvance, 3.5f);
    EXPECT_EQ(glyph->page, 0);
    EXPECT_EQ(Utf8(glyph->letter), "A");
    EXPECT_FALSE(glyph->noSpacing);
    EXPECT_EQ(face->lineHeight, 10.0f);
    EXPECT_EQ(face->textureWidth, 130);
    EXPECT_EQ(face->descriptionScale, 1.0f);
}

TEST_F(BitmapFontDescription, TheDescriptionScaleMapsDescriptionPixelsOntoTheRegion)
{
    struct Case
    {
        const char* scaleW;
        float scale;
    };
    // The scale is the region's untrimmed width over scaleW: 130 / 260 = 0.5 and 130 / 65 = 2. A
    // width of 0 cannot be divided by and counts as scale 1.
    const Case cases[] = {{"0", 1.0f}, {"130", 1.0f}, {"260", 0.5f}, {"65", 2.0f}};
    for (const Case& c : cases)
    {
        Ref<BitmapFontFace> face =
            Read(Lines({std::string("common lineHeight=20 base=16 scaleW=") + c.scaleW, "chars count=1", kGlyphA}));
        EXPECT_EQ(face->descriptionScale, c.scale) << c.scaleW;
        EXPECT_EQ(face->lineHeight, 20.0f * c.scale * 0.5f) << c.scaleW;
        EXPECT_EQ(face->GetGlyph(65)->width, 6.0f * c.scale * 0.5f) << c.scaleW;
        // Only the description's position is scaled, not the trim, which is already in asset
        // pixels. At scale 0.5 that gives 10 * 0.5 - 2 = 3, and at scale 2 it gives 18.
        EXPECT_EQ(face->GetGlyph(65)->x, 10.0f * c.scale - 2.0f) << c.scaleW;
    }
}

TEST_F(BitmapFontDescription, AnyOfTheThreeLineSeparatorsSplitsTheText)
{
    for (const char* separator : {"\r\n", "\n", "\r"})
    {
        // The empty string puts a blank line between two records, which must be passed over
        // whichever separator is in use.
        Ref<BitmapFontFace> face = Read(Lines({kCommon, "", "chars count=1", kGlyphA}, separator));
        ASSERT_TRUE(face->GetGlyph(65)) << "separator " << int(separator[0]);
        EXPECT_EQ(face->GetGlyph(65)->xAdvance, 3.5f);
    }
    struct Case
    {
        const char* name;
        std::string text;
    };
    // Blank lines do not count towards the two that are needed, and a tab does not end a line, so
    // each of these texts holds at most one.
    const Case cases[] = {
        {"empty", ""},
        {"one line", kCommon},
        {"one line and empty ones", std::string(kCommon) + "\n\n\n"},
        {"lines split by tabs only", std::string(kCommon) + "\t" + kGlyphA},
    };
    for (const Case& c : cases)
    {
        const std::string raised = Raised(c.text);
        EXPECT_NE(raised.find("Font description Fonts/Test has fewer than two lines"), std::string::npos)
            << c.name << ": " << raised;
    }
    // The loop above has shown that a single line raises; this part looks at the type of the
    // error.
    try
    {
        Read(kCommon);
    }
    catch (const quarn::ManagedException& e)
    {
        EXPECT_TRUE(e.Is<Game::FrameworkException>()) << e.what();
    }
}

TEST_F(BitmapFontDescription, TheGlyphTableKeepsCodeZeroAndTheLaterOfTwoRecords)
{
    Ref<BitmapFontFace> face = Read(Lines({
        kCommon,
        "chars count=4",
        "char id=32 x=0 y=0 width=0 height=0 xoffset=3 yoffset=9 xadvance=8 page=0",
        "char id=77 x=20 y=4 width=10 height=14 xoffset=0 yoffset=2 xadvance=12 page=0 letter=\"M\"",
        "char id=66 x=30 y=4 width=8 height=14 xoffset=0 yoffset=2 xadvance=9 page=0 letter=\"B\"",
        "char id=66 x=40 y=4 width=8 height=14 xoffset=0 yoffset=2 xadvance=11 page=0 letter=\"B\"",
    }));
    // No record names code 0, yet the table holds an empty glyph for it with no width and no
    // advance. Other codes without a record, such as 67, give null.
    Ref<GlyphInfo> zero = face->GetGlyph(0);
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->charID, 0);
    EXPECT_EQ(zero->width, 0.0f);
    EXPECT_EQ(zero->xAdvance, 0.0f);
    EXPECT_FALSE(face->GetGlyph(67));
    // The table keeps the later record, the array both.
    EXPECT_EQ(face->GetGlyph(66)->xAdvance, 5.5f);
    // All four records count, the repeated code 66 included. They sit in the array in the order of
    // the text, so its two versions are at 2 and 3 with advances of 9 / 2 = 4.5 and 11 / 2 = 5.5.
    EXPECT_EQ(face->glyphCount, 4);
    EXPECT_EQ(face->glyphs->Length(), 5);
    EXPECT_EQ((*face->glyphs)[2]->xAdvance, 4.5f);
    EXPECT_EQ((*face->glyphs)[3]->xAdvance, 5.5f);
    // The space glyph's offsets are zero; its advance stays.
    EXPECT_EQ(face->GetGlyph(32)->offsetX, 0.0f);
    EXPECT_EQ(face->GetGlyph(32)->offsetY, 0.0f);
    EXPECT_EQ(face->GetGlyph(32)->xAdvance, 4.0f);
    // Taken from the height of the M record, code 77: 14 pixels are 7 scene units.
    EXPECT_EQ(face->GetCapitalHeight(), 7.0f);

    // A face without an M reads normally. The error comes only when the capital height is asked
    // for.
    Ref<BitmapFontFace> withoutM = Read(Lines({kCommon, kGlyphA}));
    EXPECT_TRUE(Raises<quarn::KeyNotFoundException>([&] { withoutM->GetCapitalHeight(); }));
}

TEST_F(BitmapFontDescription, KerningRecordsNeedTheirFirstCode)
{
    Ref<BitmapFontFace> face = Read(Lines({
        kCommon,
        "kerning first=65 second=86 amount=-2",  // before the kernings record: grows the array
        "kernings count=3",
        "kerning first=86 second=65 amount=-4",
        "kerning second=65 amount=-6",  // no first code: not stored
        "kerning first=84 second=299 amount=3",
    }));
    // Four kerning records appear, but the one without a first code takes no slot, so the others
    // stay next to each other at 0 to 2. The one that came before the count survives the sizing of
    // the array.
    EXPECT_EQ(face->kerningCount, 3);
    // The array has 100 slots more than the declared 3. Its length is therefore no measure of the
    // pairs; kerningCount is, and the slots behind it are null.
    ASSERT_EQ(face->kernings->Length(), 103);
    EXPECT_EQ((*face->kernings)[0]->first, 65);
    EXPECT_EQ((*face->kernings)[0]->amount, -1.0f);
    EXPECT_EQ((*face->kernings)[1]->second, 65);
    EXPECT_EQ((*face->kernings)[1]->amount, -2.0f);
    EXPECT_EQ((*face->kernings)[2]->second, 299);
    EXPECT_EQ((*face->kernings)[2]->amount, 1.5f);
    EXPECT_FALSE((*face->kernings)[3]);
    EXPECT_EQ(face->defaultKerning->amount, 0.0f);

    // Without kerning records the array is empty rather than null, so its length can be read
    // without a check.
    Ref<BitmapFontFace> without = Read(Lines({kCommon, kGlyphA}));
    EXPECT_EQ(without->kerningCount, 0);
    EXPECT_EQ(without->kernings->Length(), 0);
}

TEST_F(BitmapFontDescription, DeclaredCountsAreBoundedByTheText)
{
    // Counts no description of five lines can hold are refused with the
    // report of skipped records; the records that follow still count.
    LogCapture log;
    Ref<BitmapFontFace> face = Read(Lines({
        kCommon,
        "chars count=2000000000",
        "kernings count=2000000000",
        kGlyphA,
        "kerning first=65 second=86 amount=-2",
    }));
    EXPECT_EQ(face->glyphCount, 1);
    EXPECT_EQ(face->kerningCount, 1);
    // The limits follow the five lines of the text, not the declared two thousand million: one
    // slot more than the lines for glyphs, and 100 more for kernings.
    EXPECT_LE(face->glyphs->Length(), 6);
    EXPECT_LE(face->kernings->Length(), 105);
    // Both refused counts share one message, which gives their number and quotes the first by line
    // and reason.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text,
              "Font description Fonts/Test: 2 record(s) could not be read and were skipped (the first at line 2: chars "
              "count 2000000000 is more than the 5 lines of the description hold)");

    // Fewer slots than records, or none declared: the array grows.
    std::vector<std::string> lines{kCommon, "chars count=-5"};
    // Codes 33 to 72, which is 40 records after a negative count. That count reserves nothing
    // useful, so the array has to grow while keeping the glyphs already stored; the last one lands
    // at index 39 with code 72.
    for (int code = 33; code < 33 + 40; ++code)
        lines.push_back("char id=" + std::to_string(code) + " x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1");
    Ref<BitmapFontFace> more = Read(Lines(lines));
    EXPECT_EQ(more->glyphCount, 40);
    EXPECT_GE(more->glyphs->Length(), 40);
    EXPECT_EQ((*more->glyphs)[39]->charID, 72);
    EXPECT_TRUE(more->GetGlyph(72));
}

TEST_F(BitmapFontDescription, ARecordThatCannotBeReadIsSkippedWithOneReport)
{
    struct Case
    {
        const char* name;
        const char* record;
    };
    const Case cases[] = {
        {"a letter in a number", "char id=66 x=1a y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1"},
        {"an empty number", "char id= x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1"},
        {"a number too large", "char id=99999999999 x=0 y=0"},
        {"common without its width", "common lineHeight=20 base=16"},
        {"chars without a count", "chars"},
        {"kerning without its amount", "kerning first=65 second=66"},
        {"kerning with a real amount", "kerning first=65 second=66 amount=1.5"},
        {"context without its count", "context id=65 xadvance=3"},
        {"context with a word for an offset", "context id=65 xadvance=3 count=1 3633 left 0"},
        {"context with an endless offset", "context id=65 xadvance=3 count=1 3633 inf 0"},
        // The glyph's pixels must lie on the 256 x 128 page.
        {"a glyph wider than the page", "char id=66 x=0 y=0 width=2000000000 height=1 xoffset=0 yoffset=0 xadvance=1"},
        {"a glyph below the page", "char id=66 x=0 y=200 width=1 height=1 xoffset=0 yoffset=0 xadvance=1"},
        {"a glyph of negative width", "char id=66 x=0 y=0 width=-4 height=1 xoffset=0 yoffset=0 xadvance=1"},
        {"a count no description holds", "chars count=2000000000"},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, set up before the read, so that the single line expected
        // below belongs to this record alone.
        LogCapture log;
        Ref<BitmapFontFace> face = Read(Lines({kCommon, "chars count=2", kGlyphA, c.record, c.record}));
        ASSERT_TRUE(face->GetGlyph(65)) << c.name;
        // A bad record leaves nothing half done: no glyph 66, no context on glyph 65 and no
        // kerning pair, while the good glyph before it remains.
        EXPECT_FALSE(face->GetGlyph(66)) << c.name;
        EXPECT_FALSE(face->GetGlyph(65)->contextGlyphs) << c.name;
        EXPECT_EQ(face->kerningCount, 0) << c.name;
        EXPECT_EQ(face->lineHeight, 10.0f) << c.name;
        ASSERT_EQ(log.Lines().size(), 1u) << c.name;
        EXPECT_EQ(log.Lines()[0].type, OmbraEngine::LogType::Error) << c.name;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The reason that follows differs from case to case and is left open.
        EXPECT_EQ(log.Lines()[0].text.rfind("Font description Fonts/Test: 2 record(s) could not be read and were "
                                            "skipped (the first at line 4: ",
                                            0),
                  0u)
            << c.name << ": " << log.Lines()[0].text;
    }
}

TEST_F(BitmapFontDescription, ContextRecordsJoinTheirBaseGlyph)
{
    Ref<BitmapFontFace> face = Read(Lines({
        kCommon,
        "char id=3585 x=0 y=0 width=10 height=10 xoffset=0 yoffset=0 xadvance=12 letter=\"ก\"",
        "context id=3585 xadvance=14 count=2 3636 -3.5 1 3656 -2 -6.25",
        "context id=3585 xadvance=12 count=1 3656 -1 0",
        "context id=3600 xadvance=12 count=1 3656 -1 0",      // no base glyph: nothing
        "context id=3585 xadvance=12 count=9 3633 -1.5 0.5",  // one triple there
        "context id=3585 xadvance=10 count=0",
    }));
    Ref<GlyphInfo> base = face->GetGlyph(3585);
    ASSERT_TRUE(base && base->contextGlyphs);
    // Four of the five context records join, in the order of the text. The one for code 3600 has
    // no glyph to join and does not create one.
    ASSERT_EQ(base->contextGlyphs->Count(), 4);
    Ref<Game::ContextGlyph> first = base->contextGlyphs->get_Item(0);
    // Advances and offsets are in scene units like those of glyphs: 14 / 2 = 7 here, and an offset
    // of (-3.5, 1) becomes (-1.75, 0.5).
    EXPECT_EQ(first->advance, 7.0f);
    ASSERT_EQ(first->codes->Count(), 2);
    EXPECT_EQ((*first->codes)[0], 3636);
    EXPECT_EQ((*first->codes)[1], 3656);
    EXPECT_EQ((*first->offsets)[0].x, -1.75f);
    EXPECT_EQ((*first->offsets)[0].y, 0.5f);
    EXPECT_EQ((*first->offsets)[1].y, -3.125f);
    // The record claims nine triples but holds one. The reader keeps what is there, so the list's
    // own length counts, not the declared number.
    EXPECT_EQ(base->contextGlyphs->get_Item(2)->codes->Count(), 1);
    EXPECT_EQ((*base->contextGlyphs->get_Item(2)->offsets)[0].x, -0.75f);
    // A count of 0 still makes an entry, with its advance and an empty list of codes.
    EXPECT_EQ(base->contextGlyphs->get_Item(3)->codes->Count(), 0);
    EXPECT_FALSE(face->GetGlyph(3600));
}

TEST(ContextGlyphMatch, NeedsTheBaseFollowedByExactlyItsCodes)
{
    // The run counts the base as well, so two codes need a run of 3. The codes are compared with
    // the characters after the base: from base 0 these are 0E34 and 0E48, while from base 1 they
    // are 0E48 and 0E01 and do not match.
    auto context = quarn::New<Game::ContextGlyph>();
    context->codes->Add(0x0E34);
    context->codes->Add(0x0E48);
    const std::u16string text = u"\u0E01\u0E34\u0E48\u0E01\u0E34";
    struct Case
    {
        const char* name;
        std::int32_t base, run;
        bool matches;
    };
    // The last two cases leave the text at either end: a run of 3 from position 3 would need
    // position 5 of a text five units long, and a base of -1 lies before its start. Both are
    // answered with false, not an error.
    const Case cases[] = {
        {"base and both marks", 0, 3, true}, {"a run one shorter", 0, 2, false},
        {"a run one longer", 0, 4, false},   {"the marks in another place", 1, 3, false},
        {"a run past the end", 3, 3, false}, {"a base before the text", -1, 3, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(context->Matches(quarn::String::FromUtf16(text), c.base, c.run), c.matches) << c.name;
    // A run of the wrong length is refused before the text is read.
    for (std::int32_t run : {0, 1, 2, 4, 30})
        EXPECT_FALSE(context->Matches(nullptr, 0, run)) << run;
}

TEST_F(BitmapFontDescription, LettersAndTheGlyphsWithoutSpacing)
{
    struct Case
    {
        const char* name;
        const char* record;
        std::int32_t code;
        const char* letter;  // null: none
        bool noSpacing;
    };
    // These records carry only an id and a letter, so a char record may omit its measurements; a
    // malformed number, by contrast, gets the record skipped. The quote case shows that a quote
    // can itself be the letter between the quotes.
    const Case cases[] = {
        {"a quote", "char id=34 letter=\"\"\"", 34, "\"", false},
        {"an empty letter", "char id=35 letter=\"\"", 35, nullptr, false},
        {"an equals sign", "char id=61 letter=\"=\"", 61, "=", false},
        {"Thai", "char id=3585 letter=\"ก\"", 3585, "ก", true},
        {"Arabic", "char id=65165 letter=\"ﺍ\"", 65165, "ﺍ", true},
        {"Devanagari", "char id=2325 letter=\"क\"", 2325, "क", true},
        {"CJK", "char id=22320 letter=\"地\"", 22320, "地", true},
        {"CJK beyond the first plane", "char id=131072 letter=\"𠀀\"", 131072, "𠀀", true},
        {"Hebrew", "char id=1488 letter=\"א\"", 1488, "א", false},
    };
    for (const Case& c : cases)
    {
        Ref<BitmapFontFace> face = Read(Lines({kCommon, c.record}));
        // Looked up by the number in the id, not by the letter. Code 131072 lies beyond 16 bits
        // and its letter takes two UTF-16 units, so neither the table nor the class test may cut
        // codes to 16 bits.
        Ref<GlyphInfo> glyph = face->GetGlyph(c.code);
        ASSERT_TRUE(glyph) << c.name;
        EXPECT_EQ(c.letter ? Utf8(glyph->letter) : std::string("<null>"), c.letter ? c.letter : "<null>") << c.name;
        EXPECT_EQ(glyph->noSpacing, c.noSpacing) << c.name;
    }
}

TEST_F(BitmapFontDescription, APageWithoutPixelsIsRefused)
{
    // Built by hand because Read passes a fixed page size, and this test needs a page of width 0.
    auto face =
        quarn::New<BitmapFontFace>(Str("Face"), Region(), quarn::New<Game::TextSpacing>(0.0f, 0.0f), 0.0f, 0.0f);
    try
    {
        // Texture coordinates are pixels divided by the page size, so a width of 0 has no usable
        // result. The whole description is refused with an error that names the font, instead of
        // each glyph being skipped.
        face->ReadDescription(Str(Lines({kCommon, kGlyphA})), Vector2(0.0f, 128.0f), Str("Fonts/Test"));
        ADD_FAILURE() << "nothing raised";
    }
    catch (const quarn::ManagedException& e)
    {
        EXPECT_TRUE(e.Is<Game::FrameworkException>()) << e.what();
        EXPECT_NE(std::string(e.what()).find("Fonts/Test belongs to a page without pixels"), std::string::npos);
    }
}

}  // namespace GameTests::bitmap_font_description_tests
