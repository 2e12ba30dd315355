// Text layout without the engine: the right-to-left rewrite (one table), and
// the bitmap face's line tables on the fixture face of TextFixture.h, every
// box worked out by hand from its description (one table): the pen at a
// line's start, kerning and letter spacing with their exceptions, missing
// and no-break characters, Thai context glyphs, line heights and factors,
// right-to-left lines, the line limit, and the texture corners of the
// engine face's glyphs.

#include <string>
#include <vector>

#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/Scene2D/Text/BitmapFontFace.h"
#include "Game/Scene2D/Text/EngineFontFace.h"
#include "Game/Scene2D/Text/FontFace.h"
#include "Game/Tests/Scene2D/Text/TextFixture.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::text_layout_tests
{

using Game::FontFace;
using Game::LetterQuadLine;
using OmbraEngine::Rect;
using OmbraEngine::Vector2;
using quarn::Ref;
using quarn::Str;

Ref<quarn::String> Text(std::u16string_view units)
{
    return quarn::String::FromUtf16(units);
}

std::string Units(const Ref<quarn::String>& text)
{
    std::string out;
    for (char16_t unit : text->View())
    {
        if (unit >= 0x20 && unit < 0x7F)
            out.push_back(static_cast<char>(unit));
        else
        {
            char code[12];
            std::snprintf(code, sizeof code, "<%04X>", unsigned(unit));
            out += code;
        }
    }
    return out;
}

TEST(RightToLeftRewrite, ReversesLeftToRightRunsAndKeepsArabicOnes)
{
    struct Case
    {
        const char* name;
        std::u16string text;
        std::int32_t rightToLeft;
        const char* rewritten;
    };
    // Beh, teh, alef: Arabic letters.
    const Case cases[] = {
        {"no flag", u"abc", 0, "abc"},
        {"empty", u"", 1, ""},
        {"latin", u"abc", 1, "cba"},
        {"arabic alone", u"\u0628\u062A\u0627", 1, "<0628><062A><0627>"},
        {"arabic then digits: the space stays with the arabic run", u"\u0628\u062A 12", 1, "<0628><062A> 21"},
        {"digits then arabic: the neutrals go with the arabic text", u"12 \u0628", 1, "21 <0628>"},
        {"latin with trailing neutrals", u"ab. ", 1, "ba ."},
        {"leading neutral starts a right-to-left run", u" ab", 1, " ba"},
        {"arabic, latin, arabic", u"\u0628 ab \u062A", 1, "<0628> ba <062A>"},
        {"right-to-left marks are dropped", u"\u200Fab\u200F", 1, "ba"},
        {"a mark inside arabic", u"\u0628\u200F\u062A", 1, "<0628><062A>"},
        {"other scripts continue a left-to-right run", u"a\u4F60b", 1, "b<4F60>a"},
        {"lines keep their order", u"ab\ncd", 1, "ba<000A>dc"},
        {"arabic lines keep their order", u"\u0628\u062A\n\u0627", 1, "<0628><062A><000A><0627>"},
        {"an empty line stays", u"ab\n\ncd", 1, "ba<000A><000A>dc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Units(FontFace::ReorderRightToLeft(Text(c.text), c.rightToLeft)), c.rewritten) << c.name;

    // A text that needs no change comes back as it is.
    Ref<quarn::String> arabic = Text(u"\u0628\u062A");
    EXPECT_EQ(FontFace::ReorderRightToLeft(arabic, 1), arabic);
    Ref<quarn::String> latin = Str("abc");
    EXPECT_EQ(FontFace::ReorderRightToLeft(latin, 0), latin);
}

// One placed glyph, and one line, as the table expects them.
struct Box
{
    std::int32_t code;
    float x, y, width, height;
};
struct Line
{
    Rect bounds;
    std::vector<Box> boxes;
};

void ExpectLines(const Ref<FontFace::LineArray>& lines, const std::vector<Line>& expected, const std::string& name)
{
    ASSERT_TRUE(lines) << name;
    ASSERT_EQ(lines->Length(), static_cast<std::int32_t>(expected.size())) << name;
    for (std::int32_t i = 0; i < lines->Length(); ++i)
    {
        const LetterQuadLine& line = (*lines)[i];
        const Line& want = expected[static_cast<std::size_t>(i)];
        const std::string where = name + ", line " + std::to_string(i);
        EXPECT_EQ(line.bounds.x, want.bounds.x) << where;
        EXPECT_EQ(line.bounds.y, want.bounds.y) << where;
        EXPECT_EQ(line.bounds.width, want.bounds.width) << where;
        EXPECT_EQ(line.bounds.height, want.bounds.height) << where;
        ASSERT_EQ(line.quadCount, static_cast<std::int32_t>(want.boxes.size())) << where;
        for (std::int32_t q = 0; q < line.quadCount; ++q)
        {
            const Game::LetterQuad& quad = (*line.quads)[q];
            const Box& box = want.boxes[static_cast<std::size_t>(q)];
            const std::string at = where + ", quad " + std::to_string(q);
            EXPECT_EQ(quad.charInfo->charID, box.code) << at;
            EXPECT_EQ(quad.rect.x, box.x) << at;
            EXPECT_EQ(quad.rect.y, box.y) << at;
            EXPECT_EQ(quad.rect.width, box.width) << at;
            EXPECT_EQ(quad.rect.height, box.height) << at;
        }
    }
}

class BitmapLayout : public ::testing::Test
{
protected:
    void SetUp() override { text_fixture::SetScales(); }
    void TearDown() override { text_fixture::ClearScales(); }
};

TEST_F(BitmapLayout, PlacesEveryGlyphAsItsDescriptionSays)
{
    // Scene units: half the description's pixels. Line height E = 10; the
    // face's own letter spacing -0.5, the label's below.
    struct Case
    {
        const char* name;
        std::u16string text;
        std::int32_t rightToLeft;
        float labelLetterSpacing;
        float lineHeightFactor;
        std::vector<Line> lines;
    };
    const Case cases[] = {
        {"empty: one line, no quads", u"", 0, 0.0f, 1.0f, {{Rect(0, 0, 0, -10), {}}}},
        // A starts the pen at -1 (minus its offset): its box at 0. B: kerning
        // -1 (the later pair) and spacing -0.5 after A's advance of 5.
        {"kerned and spaced",
         u"AB",
         0,
         0.0f,
         1.0f,
         {{Rect(0, -10, 6.5f, 10), {{65, 0, -8, 4, 6}, {66, 2.5f, -8, 4, 6}}}}},
        {"the label's spacing adds to the face's",
         u"AB",
         0,
         1.0f,
         1.0f,
         {{Rect(0, -10, 7.5f, 10), {{65, 0, -8, 4, 6}, {66, 3.5f, -8, 4, 6}}}}},
        {"two lines, E apart",
         u"AB\nC",
         0,
         0.0f,
         1.0f,
         {{Rect(0, -10, 6.5f, 10), {{65, 0, -8, 4, 6}, {66, 2.5f, -8, 4, 6}}},
          {Rect(0, -20, 4, 10), {{67, 0, -18, 4, 6}}}}},
        {"two lines, E x the factor apart; each still E high",
         u"A\nC",
         0,
         0.0f,
         1.5f,
         {{Rect(0, -10, 4, 10), {{65, 0, -8, 4, 6}}}, {Rect(0, -25, 4, 10), {{67, 0, -23, 4, 6}}}}},
        {"an empty second line",
         u"A\n",
         0,
         0.0f,
         1.0f,
         {{Rect(0, -10, 4, 10), {{65, 0, -8, 4, 6}}}, {Rect(0, 0, -10, -20), {}}}},
        // Spaces place no quad; until a quad is placed every glyph restarts
        // the pen at minus its own offset.
        {"leading spaces do not move the first glyph",
         u"  A",
         0,
         0.0f,
         1.0f,
         {{Rect(0, -10, 4, 10), {{65, 0, -8, 4, 6}}}}},
        // The no-break space is the space: spacing before and after it, its
        // advance of 3, no kerning with it.
        {"a no-break space advances as a space",
         u"A\u00A0B",
         0,
         0.0f,
         1.0f,
         {{Rect(0, -10, 10, 10), {{65, 0, -8, 4, 6}, {66, 6, -8, 4, 6}}}}},
        // Z is not in the face: left out, A stays the previous code.
        {"a missing code is skipped",
         u"AZB",
         0,
         0.0f,
         1.0f,
         {{Rect(0, -10, 6.5f, 10), {{65, 0, -8, 4, 6}, {66, 2.5f, -8, 4, 6}}}}},
        {"T then U+012B: kerned, not spaced",
         u"T\u012B",
         0,
         0.0f,
         1.0f,
         {{Rect(0, -10, 5, 10), {{84, 0, -8, 4, 6}, {299, 3, -8, 2, 6}}}}},
        {"T then i: spaced",
         u"TC",
         0,
         0.0f,
         1.0f,
         {{Rect(0, -10, 7.5f, 10), {{84, 0, -8, 4, 6}, {67, 3.5f, -8, 4, 6}}}}},
        {"two glyphs without spacing",
         u"\u4F60\u597D",
         0,
         0.0f,
         1.0f,
         {{Rect(0, -10, 12, 10), {{20320, 0, -8, 6, 6}, {22909, 6, -8, 6, 6}}}}},
        // The tone mark after po pla: its context glyph, the mark at (2, -1)
        // plus its own offset (1, 0) from the pen, the cluster's advance 5.
        {"a Thai context glyph",
         u"\u0E1B\u0E48C",
         0,
         0.0f,
         1.0f,
         {{Rect(0, -10, 8.5f, 10), {{3611, 0, -8, 4, 6}, {3656, 3, -1, 2, 2}, {67, 4.5f, -8, 4, 6}}}}},
        {"a mark without a context glyph is a glyph of its own",
         u"A\u0E48",
         0,
         0.0f,
         1.0f,
         {{Rect(0, -10, 6.5f, 10), {{65, 0, -8, 4, 6}, {3656, 4.5f, -2, 2, 2}}}}},
        // Laid out leftwards from 0, then moved right by the line's width:
        // the letters read a, b, c from the left.
        {"right to left",
         u"abc",
         1,
         0.0f,
         1.0f,
         {{Rect(0, -10, 7, 10), {{99, 5, -8, 2, 4}, {98, 2.5f, -8, 2, 4}, {97, 0, -8, 2, 4}}}}},
        // Beh initial, beh final, space, 1, 2: the digits read 1 2 at the
        // left, the Arabic word at the right.
        {"arabic then digits, right to left",
         u"\uFE91\uFE90 12",
         1,
         0.0f,
         1.0f,
         {{Rect(0, -10, 15.5f, 10),
           {{65169, 11.5f, -8, 4, 4}, {65168, 7.5f, -8, 4, 4}, {50, 2.5f, -8, 2, 6}, {49, 0, -8, 2, 6}}}}},
        {"a right-to-left mark makes no quad",
         u"\u200F\uFE91\uFE90",
         1,
         0.0f,
         1.0f,
         {{Rect(0, -10, 8, 10), {{65169, 4, -8, 4, 4}, {65168, 0, -8, 4, 4}}}}},
    };
    Ref<Game::BitmapFontFace> face = text_fixture::Face();
    for (const Case& c : cases)
    {
        face->set_LineHeightFactor(c.lineHeightFactor);
        auto spacing = quarn::New<Game::TextSpacing>(0.0f, c.labelLetterSpacing);
        ExpectLines(face->LayoutText(Text(c.text), spacing, c.rightToLeft), c.lines, c.name);
    }
}

TEST_F(BitmapLayout, LineHeightOffsetsAndTheLocaleEntry)
{
    Ref<Game::BitmapFontFace> face = text_fixture::Face();
    face->get_Spacing()->set_LineHeightOffset(1.0f);
    // E = 10 + the label's 2 + the face's 1.
    ExpectLines(face->LayoutText(Text(u"A\nC"), quarn::New<Game::TextSpacing>(2.0f, 0.0f), 0),
                {{Rect(0, -13, 4, 13), {{65, 0, -8, 4, 6}}}, {Rect(0, -26, 4, 13), {{67, 0, -21, 4, 6}}}}, "offsets");
    face->get_Spacing()->set_LineHeightOffset(0.0f);

    // With a locale: its direction, and no spacing given is zeros.
    auto arabic = quarn::New<Game::LocaleInfo>(Str("ar"));
    arabic->rightToLeft = true;
    ExpectLines(face->LayoutText(arabic, Str("abc"), nullptr),
                {{Rect(0, -10, 7, 10), {{99, 5, -8, 2, 4}, {98, 2.5f, -8, 2, 4}, {97, 0, -8, 2, 4}}}}, "locale");
    ExpectLines(face->LayoutText(quarn::New<Game::LocaleInfo>(Str("en")), Str("ab"), nullptr),
                {{Rect(0, -10, 4.5f, 10), {{97, 0, -8, 2, 4}, {98, 2.5f, -8, 2, 4}}}}, "left to right");
    // MeasureWidth: the widest line.
    EXPECT_EQ(face->MeasureWidth(Text(u"AB\nC"), nullptr, 0), 6.5f);

    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { face->LayoutText(nullptr, nullptr, 0); }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { face->LayoutText(nullptr, Str("A"), nullptr); }));
}

TEST_F(BitmapLayout, KerningAndGlyphLookupsFollowTheFacesTables)
{
    Ref<Game::BitmapFontFace> face = text_fixture::Face();
    // The later of two pairs; no pair; the default pair's amount.
    EXPECT_EQ(face->GetKerningAmount(65, 66), -1.0f);
    EXPECT_EQ(face->GetKerningAmount(66, 65), 0.0f);
    EXPECT_EQ(face->GetKerningAmount(84, 299), -1.0f);
    // Pairs stored after a layout are found: the lookups follow the count.
    auto add = [&](std::int32_t first, std::int32_t second, float amount) {
        auto pair = quarn::New<Game::KerningPair>();
        pair->first = first;
        pair->second = second;
        pair->amount = amount;
        (*face->kernings)[face->kerningCount++] = pair;
    };
    ExpectLines(face->LayoutText(Str("CA"), nullptr, 0),
                {{Rect(0, -10, 8.5f, 10), {{67, 0, -8, 4, 6}, {65, 4.5f, -8, 4, 6}}}}, "before");
    add(67, 65, -2.0f);
    ExpectLines(face->LayoutText(Str("CA"), nullptr, 0),
                {{Rect(0, -10, 6.5f, 10), {{67, 0, -8, 4, 6}, {65, 2.5f, -8, 4, 6}}}}, "after");
    // Codes beyond one UTF-16 unit are kept in the array, and found there.
    add(0x20000, 65, -3.0f);
    add(0x20000, 65, -4.0f);
    EXPECT_EQ(face->GetKerningAmount(0x20000, 65), -4.0f);
    EXPECT_EQ(face->GetKerningAmount(-1, 65), 0.0f);

    // Reading the description again gives a new glyph table, which layout
    // then reads.
    face->ReadDescription(Str(std::string(text_fixture::kDescription) +
                              "char id=65 x=0 y=0 width=8 height=12 xoffset=0 yoffset=4 xadvance=10 page=0\n"),
                          Vector2(text_fixture::kPageSide, text_fixture::kPageSide), Str("Fonts/Fixture"));
    ExpectLines(face->LayoutText(Str("AC"), nullptr, 0),
                {{Rect(0, -10, 8.5f, 10), {{65, 0, -8, 4, 6}, {67, 4.5f, -8, 4, 6}}}}, "read again");
}

TEST_F(BitmapLayout, ATextPastTheLineLimitGoesOnInTheLastLineWithOneReport)
{
    Ref<Game::BitmapFontFace> face = text_fixture::Face();
    std::u16string text;
    for (int line = 0; line < 25; ++line)
        text += line == 0 ? u"A" : u"\nA";
    LogCapture log;
    Ref<FontFace::LineArray> lines = face->LayoutText(Text(text), nullptr, 0);
    ASSERT_EQ(lines->Length(), 20);
    for (std::int32_t i = 0; i < 19; ++i)
        EXPECT_EQ((*lines)[i].quadCount, 1) << i;
    // Lines 20 to 25 in one, each A spaced after the one before.
    const LetterQuadLine& last = (*lines)[19];
    ASSERT_EQ(last.quadCount, 6);
    EXPECT_EQ(last.quads->Length(), 6);
    EXPECT_EQ((*last.quads)[5].rect.x, 5 * 4.5f);
    EXPECT_EQ(last.bounds.y, -200.0f);
    ASSERT_EQ(log.Texts().size(), 1u);
    EXPECT_EQ(log.Texts()[0],
              "A text of 25 lines is longer than the 20 lines font face Fixture lays out: the rest goes on in its "
              "last line");

    // Twenty lines are within the limit.
    std::u16string twenty;
    for (int line = 0; line < 20; ++line)
        twenty += line == 0 ? u"A" : u"\nA";
    EXPECT_EQ(face->LayoutText(Text(twenty), nullptr, 0)->Length(), 20);
    EXPECT_EQ(log.Texts().size(), 1u);
}

TEST(EngineGlyphCorners, UprightAndFlippedGlyphsMoveInwards)
{
    // A 256 x 128 font texture; the glyph's corners in texels.
    const float w = 256.0f, h = 128.0f;
    auto texel = [&](float x, float y) { return Vector2(x / w, y / h); };

    auto upright = quarn::New<Game::GlyphInfo>();
    upright->SetUvRect(Rect(texel(10, 20).x, texel(10, 20).y, 8.0f / w, 16.0f / h));
    EXPECT_EQ(Game::EngineFontFace::TrimGlyphCorners(*upright, w, h), 0.5f);
    // Half a texel across, 1.5 texels down and up.
    EXPECT_EQ(upright->uvTopLeft, texel(10.5f, 34.5f));
    EXPECT_EQ(upright->uvTopRight, texel(17.5f, 34.5f));
    EXPECT_EQ(upright->uvBottomRight, texel(17.5f, 21.5f));
    EXPECT_EQ(upright->uvBottomLeft, texel(10.5f, 21.5f));
    EXPECT_FLOAT_EQ(upright->uvTopLeft.x, 10.5f / w);
    EXPECT_FLOAT_EQ(upright->uvTopLeft.y, 34.5f / h);

    // Stored flipped: the top corners share their x.
    auto flipped = quarn::New<Game::GlyphInfo>();
    flipped->uvTopLeft = Vector2(0.5f, 0.25f);
    flipped->uvTopRight = Vector2(0.5f, 0.5f);
    flipped->uvBottomRight = Vector2(0.25f, 0.5f);
    flipped->uvBottomLeft = Vector2(0.25f, 0.25f);
    EXPECT_EQ(Game::EngineFontFace::TrimGlyphCorners(*flipped, w, h), 0.0f);
    EXPECT_FLOAT_EQ(flipped->uvTopLeft.x, 0.5f + 1.5f / h);
    EXPECT_FLOAT_EQ(flipped->uvTopLeft.y, 0.25f - 0.5f / w);
    EXPECT_FLOAT_EQ(flipped->uvTopRight.x, 0.5f - 0.5f / h);
    EXPECT_FLOAT_EQ(flipped->uvTopRight.y, 0.5f - 1.5f / w);
    EXPECT_FLOAT_EQ(flipped->uvBottomRight.x, 0.25f - 1.5f / h);
    EXPECT_FLOAT_EQ(flipped->uvBottomRight.y, 0.5f + 0.5f / w);
    EXPECT_FLOAT_EQ(flipped->uvBottomLeft.x, 0.25f + 0.5f / h);
    EXPECT_FLOAT_EQ(flipped->uvBottomLeft.y, 0.25f + 1.5f / w);
}

}  // namespace GameTests::text_layout_tests
