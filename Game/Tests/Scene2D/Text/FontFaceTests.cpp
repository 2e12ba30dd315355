// What every font face shares: offsets stored at the framework's scales, the
// second constructor's defaults, MeasureWidth over a face's lines, the
// character classes (one table), and the corners of laid-out glyph boxes.

#include <string>
#include <vector>

#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Text/CharacterClasses.h"
#include "Game/Scene2D/Text/FontFace.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::font_face_tests
{

using Game::FontFace;
using Game::LetterQuadLine;
using OmbraEngine::Rect;
using quarn::Ref;
using quarn::Str;

// A face whose layout gives lines of the bounds it was handed (or nothing).
class LinesFace final : public FontFace
{
public:
    using FontFace::FontFace;

    // Handed back unchanged by LayoutText, which ignores its text, spacing and direction. What
    // MeasureWidth returns therefore depends on this array alone, and a null here stands for a
    // layout that gave no lines at all.
    Ref<LineArray> lines;

    Ref<Game::GlyphInfo> GetGlyph(std::int32_t) override { return nullptr; }
    Ref<LineArray> LayoutText(Ref<quarn::String>, Ref<Game::TextSpacing>, std::int32_t) override { return lines; }
    float GetCapitalHeight() override { return 0.0f; }

    QUARN_CLASS("GameTests", LinesFace, FontFace) {}
};

// The scales are static members of SceneFramework, so values set by one test outlive it. This
// fixture puts both back to zero, the unset state, and leaves it to each case to set what it
// needs.
class FontFaceScales : public ::testing::Test
{
protected:
    void TearDown() override
    {
        Game::SceneFramework::pixelsPerPoint = 0.0f;
        Game::SceneFramework::assetPixelsPerPoint = 0.0f;
    }
};

TEST_F(FontFaceScales, OffsetsAreStoredInDisplayPixelsPerAssetPixel)
{
    struct Case
    {
        float offset, pixelsPerPoint, assetPixelsPerPoint, stored;
    };
    // The stored offset is offset x pixelsPerPoint / assetPixelsPerPoint: 2 x 2 / 1 = 4, 3 x 1 / 2
    // = 1.5 and -1 x 3 / 2 = -1.5. In the all-zero row a plain 0 / 0 would give NaN, which
    // compares unequal to everything, so a zero offset has to come out as a real zero.
    const Case cases[] = {
        {2.0f, 2.0f, 2.0f, 2.0f},
        {2.0f, 2.0f, 1.0f, 4.0f},
        {3.0f, 1.0f, 2.0f, 1.5f},
        {-1.0f, 3.0f, 2.0f, -1.5f},
        // Before the screen manager has set the scales, no offset stays no offset.
        {0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // Both scales have to be in place before the face is made, because its constructor is
        // handed the unscaled offsets.
        Game::SceneFramework::pixelsPerPoint = c.pixelsPerPoint;
        Game::SceneFramework::assetPixelsPerPoint = c.assetPixelsPerPoint;
        // X and Y get the same offset, so one expected column serves both getters.
        auto face = quarn::New<LinesFace>(Str("F"), quarn::New<Game::TextSpacing>(1.0f, -2.0f), c.offset, c.offset);
        // Exact comparison works here because every expected value, such as 1.5 or 4, is exactly
        // representable as a float.
        EXPECT_EQ(face->get_OffsetX(), c.stored)
            << c.offset << " at " << c.pixelsPerPoint << "/" << c.assetPixelsPerPoint;
        EXPECT_EQ(face->get_OffsetY(), c.stored);
        // Spacing is not scaled the way offsets are: -2 reads back as -2 in every row, even at 3
        // display to 2 asset pixels. This constructor takes no atlas region, so the region stays
        // empty.
        EXPECT_EQ(face->get_Spacing()->get_LetterSpacingOffset(), -2.0f);
        EXPECT_EQ(face->get_LineHeightFactor(), 1.0f);
        EXPECT_FALSE(face->get_Region());
    }
}

TEST(FontFaceDefaults, TheRegionConstructorHasZeroSpacingAndNoOffsets)
{
    auto region = quarn::New<Game::AtlasRegion>();
    auto face = quarn::New<LinesFace>(Str("F"), region);
    EXPECT_EQ(face->get_Region(), region);
    // No spacing was passed in, yet it is dereferenced here, so this constructor must create a
    // zero spacing instead of leaving it null.
    EXPECT_EQ(face->get_Spacing()->get_LineHeightOffset(), 0.0f);
    EXPECT_EQ(face->get_Spacing()->get_LetterSpacingOffset(), 0.0f);
    EXPECT_EQ(face->get_OffsetX(), 0.0f);
    EXPECT_EQ(Utf8(face->get_Name()), "F");
}

TEST(FontFaceMeasure, TheWidestLineAndNeverBelowZero)
{
    auto face = quarn::New<LinesFace>(Str("F"), quarn::New<Game::AtlasRegion>());
    // Fills in nothing but the bounds of each line, so the width has to come from the bounds and
    // not from quads.
    auto lines = [](const std::vector<Rect>& bounds) {
        auto array = FontFace::LineArray::New(static_cast<std::int32_t>(bounds.size()));
        for (std::size_t i = 0; i < bounds.size(); ++i)
            (*array)[static_cast<std::int32_t>(i)].bounds = bounds[i];
        return array;
    };
    struct Case
    {
        const char* name;
        // A Rect is x, y, width, height. In the empty-line rows the third number is thus a width
        // of 0, -20 or -40, and the largest of them, 0, wins. For the two real lines the answer is
        // 20, not 3 + 20 = 23, since a line's x is not added.
        std::vector<Rect> bounds;
        float width;
    };
    // A line without quads has bounds (0, 0, line top, line top - line height).
    const Case cases[] = {
        {"one empty line", {Rect(0, 0, 0, -20)}, 0.0f},
        {"three empty lines", {Rect(0, 0, 0, -20), Rect(0, 0, -20, -40), Rect(0, 0, -40, -60)}, 0.0f},
        {"two lines", {Rect(0, -20, 10, 20), Rect(3, -40, 20, 20)}, 20.0f},
        {"no lines", {}, 0.0f},
    };
    for (const Case& c : cases)
    {
        // One face and one text, "x", serve all rows while the lines change underneath. A width
        // remembered by text would fail here.
        face->lines = lines(c.bounds);
        EXPECT_EQ(face->MeasureWidth(Str("x"), nullptr, 0), c.width) << c.name;
    }
    // A null array is a different case from the empty array of the "no lines" row; both measure
    // zero.
    face->lines = nullptr;
    EXPECT_EQ(face->MeasureWidth(Str("x"), nullptr, 0), 0.0f);
}

TEST(CharacterClasses, EveryRangeAndItsEdges)
{
    using Game::CharacterClass;
    // Each row states all six answers, because the classes are not exclusive: a Thai mark is also
    // Thai, and a code that slips into a second class has to fail.
    struct Case
    {
        std::int32_t code;
        bool arabic, cjk, thai, mark, devanagari, neutral;
    };
    // Rows mostly pair the first and last code of a range with a neighbour outside it: 0x0600 and
    // 0x06FF are Arabic, 0x05FF and 0x0700 are not. Marks are only part of the Thai block, so
    // 0x0E33 is Thai without being a mark. Neutral stops around the digits and letters: 0x002F and
    // 0x003A are neutral, 0x0030 and 0x0041 are not.
    const Case cases[] = {
        {0x0000, false, false, false, false, false, true},
        {0x0020, false, false, false, false, false, true},
        {0x002F, false, false, false, false, false, true},
        {0x0030, false, false, false, false, false, false},
        {0x0039, false, false, false, false, false, false},
        {0x003A, false, false, false, false, false, true},
        {0x0040, false, false, false, false, false, true},
        {0x0041, false, false, false, false, false, false},
        {0x005B, false, false, false, false, false, false},
        {0x05FF, false, false, false, false, false, false},
        {0x0600, true, false, false, false, false, false},
        {0x06FF, true, false, false, false, false, false},
        {0x0700, false, false, false, false, false, false},
        {0x0750, true, false, false, false, false, false},
        {0x077F, true, false, false, false, false, false},
        {0x08A0, true, false, false, false, false, false},
        {0x08FF, true, false, false, false, false, false},
        {0x0900, false, false, false, false, true, false},
        {0x097F, false, false, false, false, true, false},
        {0x0E00, false, false, true, false, false, false},
        {0x0E30, false, false, true, false, false, false},
        {0x0E31, false, false, true, true, false, false},
        {0x0E33, false, false, true, false, false, false},
        {0x0E34, false, false, true, true, false, false},
        {0x0E3A, false, false, true, true, false, false},
        {0x0E3B, false, false, true, false, false, false},
        {0x0E46, false, false, true, false, false, false},
        {0x0E47, false, false, true, true, false, false},
        {0x0E4E, false, false, true, true, false, false},
        {0x0E4F, false, false, true, false, false, false},
        {0x0E7F, false, false, true, false, false, false},
        {0x1CD0, false, false, false, false, true, false},
        {0x1CFF, false, false, false, false, true, false},
        {0x2E7F, false, false, false, false, false, false},
        {0x2E80, false, true, false, false, false, false},
        {0xD7AF, false, true, false, false, false, false},
        {0xD7B0, false, false, false, false, false, false},
        // Devanagari Extended lies inside the CJK span: both classes.
        {0xA8E0, false, true, false, false, true, false},
        {0xA8FF, false, true, false, false, true, false},
        {0xF900, false, true, false, false, false, false},
        {0xFAFF, false, true, false, false, false, false},
        {0xFB50, true, false, false, false, false, false},
        {0xFDFF, true, false, false, false, false, false},
        {0xFE30, false, true, false, false, false, false},
        {0xFE4F, false, true, false, false, false, false},
        {0xFE70, true, false, false, false, false, false},
        {0xFEFF, true, false, false, false, false, false},
        {0xFF00, false, false, false, false, false, false},
        {0x1FFFF, false, false, false, false, false, false},
        {0x20000, false, true, false, false, false, false},
        {0x2FA1F, false, true, false, false, false, false},
        {0x2FA20, false, false, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Game::IsArabic(c.code), c.arabic) << std::hex << c.code;
        EXPECT_EQ(Game::IsCjk(c.code), c.cjk) << std::hex << c.code;
        EXPECT_EQ(Game::IsThai(c.code), c.thai) << std::hex << c.code;
        EXPECT_EQ(Game::IsThaiCombiningMark(c.code), c.mark) << std::hex << c.code;
        EXPECT_EQ(Game::IsDevanagari(c.code), c.devanagari) << std::hex << c.code;
        EXPECT_EQ(Game::IsNeutral(c.code), c.neutral) << std::hex << c.code;
    }
    // Every range is one class's, inside the code space.
    static_assert(Game::IsThaiCombiningMark(0x0E31) && !Game::IsThaiCombiningMark(0x0E32));
    // Equal ends pass, while a range with its ends swapped, which no code could fall into, fails.
    for (const Game::CharacterRange& range : Game::kCharacterRanges)
        EXPECT_LE(range.first, range.last);
}

TEST(LetterQuadCorners, FromTheBoxMovedAndSnapped)
{
    Game::LetterQuad quad;
    // The rectangle's x and y are its bottom-left corner and y grows upwards: right is 1 + 3 = 4
    // and top is 2 + 4 = 6.
    quad.rect = Rect(1.0f, 2.0f, 3.0f, 4.0f);
    quad.CalculateCorners();
    EXPECT_EQ(quad.topLeft, OmbraEngine::Vector2(1.0f, 6.0f));
    EXPECT_EQ(quad.topRight, OmbraEngine::Vector2(4.0f, 6.0f));
    EXPECT_EQ(quad.bottomRight, OmbraEngine::Vector2(4.0f, 2.0f));
    EXPECT_EQ(quad.bottomLeft, OmbraEngine::Vector2(1.0f, 2.0f));
    // The offset moves the corners without resizing the box: the left edge goes from 1 to 1.5 and
    // the right from 4 to 4.5, while top and bottom both drop by 1.
    quad.CalculateCornersWithOffset(0.5f, -1.0f);
    EXPECT_EQ(quad.topLeft, OmbraEngine::Vector2(1.5f, 5.0f));
    EXPECT_EQ(quad.bottomRight, OmbraEngine::Vector2(4.5f, 1.0f));

    // At two pixels per point the bottom-left corner lands on a half point.
    Game::SceneFramework::pointsPerPixel = 0.5f;
    // The grid step is 0.5. With the offset added, x is 1.25, halfway between 1.0 and 1.5, and
    // goes to 1.0; y is 2.125 and goes to 2.0. The box stays 3 by 4, which puts the top right at
    // (4, 6).
    quad.rect = Rect(1.25f, 2.0f, 3.0f, 4.0f);
    quad.CalculateSnappedCorners(0.0f, 0.125f);
    EXPECT_EQ(quad.bottomLeft, OmbraEngine::Vector2(1.0f, 2.0f));
    EXPECT_EQ(quad.topRight, OmbraEngine::Vector2(4.0f, 6.0f));
    // This test has no fixture to restore the static scale, so it does so itself. The checks above
    // are EXPECTs, which carry on after a failure, so this line is still reached.
    Game::SceneFramework::pointsPerPixel = 0.0f;
}

}  // namespace GameTests::font_face_tests

QUARN_DEFINE(GameTests::font_face_tests::LinesFace);
