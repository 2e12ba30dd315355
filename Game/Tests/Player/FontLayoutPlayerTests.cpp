// Text layout on the faces the font tool builds from installed fonts (Noto
// Sans for Latin, Noto Sans Arabic, Noto Sans Thai, WenQuanYi Micro Hei for
// CJK), read back in the running player, and on the game's engine font
// (DejaVu Sans rendered by the engine): one table of texts with the glyphs
// they must show from left to right, line by line, then what the rules give
// that the glyph order does not show (line heights, kerning, letter spacing
// and its exceptions, marks over their consonants, stand-ins for missing
// characters, texture corners).

#include <algorithm>
#include <string>
#include <vector>

#include "Game/Scene2D/Atlas/AtlasRegistry.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Text/BitmapFontFace.h"
#include "Game/Scene2D/Text/EngineFontFace.h"
#include "Game/Scene2D/Text/FontFormat.h"
#include "Game/Tests/Support/FontPlayerContent.h"
#include "Game/Tests/Support/GamePlayer.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Platform/System/ApplicationBundle.h"
#include "ScriptingApi/Rendering/Textures.h"

namespace GameTests::font_layout_player_tests
{

namespace format = Game::FontFormat;
using Game::FontFace;
using Game::LetterQuad;
using Game::LetterQuadLine;
using quarn::Ref;
using quarn::Str;

const format::FontSlot kSlots[] = {{format::FontFamily::A, true, 24, format::FontSlotKind::PerLocale}};
const format::FontLevel kLevels[] = {format::kLevels[1]};

player_test_data::ExtraContent LayoutFonts()
{
    FontFixture fixture;
    fixture.fontList = R"({"families": {"NotoSans": "Noto Sans", "DejaVuSans": "DejaVu Sans"},
      "localeFonts": [
        {"name": "latin", "characters": ["0020-007E", "00A0", "012B"]},
        {"name": "arabic", "family": "Noto Sans Arabic", "characters": ["0020-0040", "00A0", "FE8D-FEFC"]},
        {"name": "thai", "family": "Noto Sans Thai", "characters": ["0020-007E", "0E01-0E3A", "0E3F-0E5B"]},
        {"name": "cjk", "family": "WenQuanYi Micro Hei", "characters": ["0020-007E"], "texts": ["Cjk.txt"]}]})";
    fixture.texts = {{"Cjk.txt", "你好世界\n"}};
    fixture.slots = kSlots;
    fixture.levels = kLevels;
    return FontContent(fixture);
}

Ref<quarn::String> Text(std::u16string_view units)
{
    return quarn::String::FromUtf16(units);
}

// The codes of a line's quads from left to right.
std::u16string LeftToRight(const LetterQuadLine& line)
{
    std::vector<const LetterQuad*> quads;
    for (std::int32_t q = 0; q < line.quadCount; ++q)
        quads.push_back(&(*line.quads)[q]);
    std::stable_sort(quads.begin(), quads.end(),
                     [](const LetterQuad* a, const LetterQuad* b) { return a->rect.x < b->rect.x; });
    std::u16string codes;
    for (const LetterQuad* quad : quads)
        codes.push_back(static_cast<char16_t>(quad->charInfo->charID));
    return codes;
}

std::string Hex(std::u16string_view units)
{
    std::string out;
    for (char16_t unit : units)
    {
        char code[8];
        std::snprintf(code, sizeof code, "%s%04X", out.empty() ? "" : " ", unsigned(unit));
        out += code;
    }
    return out;
}

// Every box of two layouts the same.
void ExpectSameBoxes(const Ref<FontFace::LineArray>& a, const Ref<FontFace::LineArray>& b, const std::string& what)
{
    ASSERT_EQ(a->Length(), b->Length()) << what;
    for (std::int32_t i = 0; i < a->Length(); ++i)
    {
        ASSERT_EQ((*a)[i].quadCount, (*b)[i].quadCount) << what;
        for (std::int32_t q = 0; q < (*a)[i].quadCount; ++q)
        {
            const LetterQuad& x = (*(*a)[i].quads)[q];
            const LetterQuad& y = (*(*b)[i].quads)[q];
            EXPECT_EQ(x.charInfo->charID, y.charInfo->charID) << what << " quad " << q;
            EXPECT_EQ(x.rect.x, y.rect.x) << what << " quad " << q;
            EXPECT_EQ(x.rect.y, y.rect.y) << what << " quad " << q;
            EXPECT_EQ(x.rect.width, y.rect.width) << what << " quad " << q;
        }
    }
}

class FontLayoutInPlayer : public GamePlayerTest
{
public:
    static void SetUpTestSuite() { BuildSuiteData(LayoutFonts()); }

protected:
    void SetUp() override
    {
        m_Bundle = GetBundlePath();
        SetBundlePath(SuiteFolder().string());
        GamePlayerTest::SetUp();
        s_Registry = quarn::New<Game::AtlasRegistry>();
        Game::SceneFramework::Atlases = s_Registry;
        Game::SceneFramework::instance = quarn::New<Game::SceneFramework>();
        Game::SceneFramework::pointsPerAssetPixel = 0.5f;
        Game::SceneFramework::assetPixelsPerPoint = 2.0f;
        Game::SceneFramework::pixelsPerPoint = 2.0f;
    }
    void TearDown() override
    {
        for (const Ref<FontFace>& face : *s_Registry->fonts)
            if (Ref<Game::EngineFontFace> engine = quarn::As<Game::EngineFontFace>(face))
                engine->Unsubscribe();
        Game::SceneFramework::Atlases = nullptr;
        Game::SceneFramework::instance = nullptr;
        s_Registry = nullptr;
        Game::SceneFramework::pointsPerAssetPixel = 0.0f;
        Game::SceneFramework::assetPixelsPerPoint = 0.0f;
        Game::SceneFramework::pixelsPerPoint = 0.0f;
        GamePlayerTest::TearDown();
        SetBundlePath(m_Bundle);
    }

    // The fixture's face of a locale font, its letter spacing -1.
    static Ref<Game::BitmapFontFace> Face(const char* localeFont)
    {
        for (int page = 0;
             s_Registry->LoadAtlasPage(Str(format::FontPageName(format::kFontPathPrefix, "@2x", page)), 1); ++page)
        {
        }
        const std::string name = format::FontFaceName("NotoSans-24-Bold", localeFont);
        if (!s_Registry->fontsByName->Find(Str(name)))
        {
            EXPECT_TRUE(s_Registry->AddBitmapFont(
                Str(name), Str(name), Str(format::FontDescriptionPath(format::kFontPathPrefix, "@2x", name)),
                quarn::New<Game::TextSpacing>(0.0f, -1.0f), 0.0f, 0.0f))
                << name;
        }
        return quarn::Cast<Game::BitmapFontFace>(s_Registry->FindFont(Str(name)));
    }
    static Ref<Game::EngineFontFace> EngineFace()
    {
        s_Registry->AddEngineFont(Str(format::kFixedFontName), Str(format::kFixedFontResource), 24, 0,
                                  quarn::New<Game::TextSpacing>(0.0f, -1.0f), 0.0f, 0.0f);
        return quarn::Cast<Game::EngineFontFace>(s_Registry->FindFont(Str(format::kFixedFontName)));
    }
    static Ref<Game::TextSpacing> Spacing(float lineHeight, float letter)
    {
        return quarn::New<Game::TextSpacing>(lineHeight, letter);
    }

    static inline Ref<Game::AtlasRegistry> s_Registry;
    std::string m_Bundle;
};

TEST_F(FontLayoutInPlayer, BitmapFacesShowTheirGlyphsInReadingOrder)
{
    struct Case
    {
        const char* name;
        const char* localeFont;
        std::u16string text;
        std::int32_t rightToLeft;
        std::vector<std::u16string> lines;  // the codes of each line from the left
    };
    const Case cases[] = {
        {"latin", "latin", u"AVo", 0, {u"AVo"}},
        {"two lines", "latin", u"AB\nC", 0, {u"AB", u"C"}},
        {"spaces make no quad", "latin", u" A B ", 0, {u"AB"}},
        {"latin right to left reads left to right", "latin", u"abc", 1, {u"abc"}},
        {"a missing character is left out", "latin", u"A\u4F60B", 0, {u"AB"}},
        // Beh initial, meem final: the word starts at the right.
        {"arabic right to left", "arabic", u"\uFE91\uFEE2", 1, {u"\uFEE2\uFE91"}},
        {"arabic then digits", "arabic", u"\uFE91\uFEE2 12", 1, {u"12\uFEE2\uFE91"}},
        {"a right-to-left mark draws nothing", "arabic", u"\u200F\uFE91\uFEE2\u200F", 1, {u"\uFEE2\uFE91"}},
        {"two right-to-left lines", "arabic", u"\uFE91\uFEE2\n12", 1, {u"\uFEE2\uFE91", u"12"}},
        {"thai with a tone mark", "thai", u"\u0E1B\u0E48\u0E32", 0, {u"\u0E1B\u0E48\u0E32"}},
        {"cjk", "cjk", u"\u4F60\u597D\n\u4E16\u754C", 0, {u"\u4F60\u597D", u"\u4E16\u754C"}},
    };
    for (const Case& c : cases)
    {
        Ref<Game::BitmapFontFace> face = Face(c.localeFont);
        ASSERT_TRUE(face) << c.name;
        Ref<FontFace::LineArray> lines = face->LayoutText(Text(c.text), nullptr, c.rightToLeft);
        ASSERT_EQ(lines->Length(), static_cast<std::int32_t>(c.lines.size())) << c.name;
        for (std::int32_t i = 0; i < lines->Length(); ++i)
        {
            const LetterQuadLine& line = (*lines)[i];
            EXPECT_EQ(Hex(LeftToRight(line)), Hex(c.lines[static_cast<std::size_t>(i)])) << c.name << ", line " << i;
            // Every box inside its line's bounds, which start at x = 0.
            EXPECT_EQ(line.bounds.x, 0.0f) << c.name;
            for (std::int32_t q = 0; q < line.quadCount; ++q)
            {
                const OmbraEngine::Rect box = (*line.quads)[q].rect;
                EXPECT_GE(box.x, line.bounds.get_xMin() - 1e-4f) << c.name;
                EXPECT_LE(box.get_xMax(), line.bounds.get_xMax() + 1e-4f) << c.name;
            }
        }
    }
}

TEST_F(FontLayoutInPlayer, BitmapFacesKernSpaceAndStepLinesByTheirRules)
{
    Ref<Game::BitmapFontFace> latin = Face("latin");
    // Lines E apart, E x the factor with a factor; each line E high.
    const float y = (*(*latin->LayoutText(Str("C"), nullptr, 0))[0].quads)[0].rect.y;
    const float e = latin->get_LineHeight() + 2.0f;
    Ref<FontFace::LineArray> two = latin->LayoutText(Str("AB\nC"), Spacing(2.0f, 0.0f), 0);
    EXPECT_FLOAT_EQ((*(*two)[1].quads)[0].rect.y, y - e);
    latin->set_LineHeightFactor(1.2f);
    two = latin->LayoutText(Str("AB\nC"), Spacing(2.0f, 0.0f), 0);
    EXPECT_FLOAT_EQ((*(*two)[1].quads)[0].rect.y, y - e * 1.2f);
    EXPECT_FLOAT_EQ((*two)[1].bounds.height, e);
    latin->set_LineHeightFactor(1.0f);

    // The kerning of A and V pulls V in; the label's letter spacing moves it
    // by its own amount.
    EXPECT_LT(latin->GetKerningAmount('A', 'V'), 0.0f);
    const float plainV = (*(*latin->LayoutText(Str("AV"), nullptr, 0))[0].quads)[1].rect.x;
    const float spacedV = (*(*latin->LayoutText(Str("AV"), Spacing(0.0f, 3.0f), 0))[0].quads)[1].rect.x;
    EXPECT_FLOAT_EQ(spacedV - plainV, 3.0f);
    Ref<Game::GlyphInfo> a = latin->GetGlyph('A');
    Ref<Game::GlyphInfo> v = latin->GetGlyph('V');
    EXPECT_FLOAT_EQ(plainV - v->offsetX, -a->offsetX + a->xAdvance + latin->GetKerningAmount('A', 'V') - 1.0f);
    // T then U+012B: no letter spacing, whatever the label asks.
    ExpectSameBoxes(latin->LayoutText(Text(u"T\u012B"), nullptr, 0),
                    latin->LayoutText(Text(u"T\u012B"), Spacing(0.0f, 3.0f), 0), "T and i with macron");
    // The no-break space is the space.
    ExpectSameBoxes(latin->LayoutText(Text(u"A\u00A0B"), nullptr, 0), latin->LayoutText(Str("A B"), nullptr, 0),
                    "no-break space");

    // Two CJK glyphs: no spacing between them.
    Ref<Game::BitmapFontFace> cjk = Face("cjk");
    ExpectSameBoxes(cjk->LayoutText(Text(u"\u4F60\u597D"), nullptr, 0),
                    cjk->LayoutText(Text(u"\u4F60\u597D"), Spacing(0.0f, 3.0f), 0), "cjk");

    // The Thai tone mark sits over its consonant, not after it.
    Ref<Game::BitmapFontFace> thai = Face("thai");
    Ref<FontFace::LineArray> thaiLine = thai->LayoutText(Text(u"\u0E1B\u0E48"), nullptr, 0);
    ASSERT_EQ((*thaiLine)[0].quadCount, 2);
    const OmbraEngine::Rect base = (*(*thaiLine)[0].quads)[0].rect;
    const OmbraEngine::Rect mark = (*(*thaiLine)[0].quads)[1].rect;
    EXPECT_EQ((*(*thaiLine)[0].quads)[1].charInfo->charID, 0x0E48);
    EXPECT_LT(mark.x + mark.width * 0.5f, base.get_xMax());
    EXPECT_GT(mark.y, base.y + base.height * 0.5f);
}

TEST_F(FontLayoutInPlayer, EngineFacesLayOutTheShapedTextAtTwiceTheSize)
{
    Ref<Game::EngineFontFace> face = EngineFace();
    // A character the font has no glyph for (the engine keeps none for
    // control characters) takes a space's place and advance, also in a text
    // without a space: a face of its own size, so nothing asked for the
    // space before.
    s_Registry->AddEngineFont(Str("Other size"), Str(format::kFixedFontResource), 13, 0,
                              quarn::New<Game::TextSpacing>(0.0f, 0.0f), 0.0f, 0.0f);
    Ref<FontFace> other = s_Registry->FindFont(Str("Other size"));
    Ref<FontFace::LineArray> missing = other->LayoutText(Text(u"A\tB"), nullptr, 0);
    ASSERT_EQ((*missing)[0].quadCount, 3);
    EXPECT_EQ(Utf8((*(*missing)[0].quads)[1].charInfo->letter), " ");
    EXPECT_GT((*(*missing)[0].quads)[2].rect.x, (*(*missing)[0].quads)[0].rect.get_xMax() + 2.0f);
    ExpectSameBoxes(missing, other->LayoutText(Str("A B"), nullptr, 0), "missing glyph");
    // Every character gets a quad, spaces too; lines size + twice the
    // label's line-height offset apart.
    Ref<FontFace::LineArray> lines = face->LayoutText(Str("A B\nC"), Spacing(1.0f, 0.0f), 0);
    ASSERT_EQ(lines->Length(), 2);
    EXPECT_EQ((*lines)[0].quadCount, 3);
    EXPECT_EQ((*lines)[0].bounds.y, -26.0f);
    EXPECT_EQ((*lines)[0].bounds.height, 26.0f);
    const float y = (*(*face->LayoutText(Str("C"), nullptr, 0))[0].quads)[0].rect.y;
    EXPECT_FLOAT_EQ((*(*lines)[1].quads)[0].rect.y, y - 26.0f);

    // The glyph's box and texture corners: the engine glyph at 48 pixels,
    // halved, trimmed by half a unit; corners moved inwards.
    OmbraEngine::CharacterInfo info;
    ASSERT_TRUE(face->font->GetCharacterInfo(u'C', info, 48, OmbraEngine::FontStyle::Normal));
    ASSERT_FALSE(info.flipped);
    const LetterQuad& c = (*(*lines)[1].quads)[0];
    EXPECT_FLOAT_EQ(c.rect.width, static_cast<float>(info.get_maxX() - info.get_minX()) / 2.0f - 1.0f);
    EXPECT_FLOAT_EQ(c.rect.height, static_cast<float>(info.get_maxY() - info.get_minY()) / 2.0f);
    Ref<OmbraEngine::Texture> texture = face->font->get_material()->get_mainTexture();
    const float w = static_cast<float>(texture->get_width());
    const float h = static_cast<float>(texture->get_height());
    EXPECT_FLOAT_EQ(c.charInfo->uvTopLeft.x, info.get_uvTopLeft().x + 0.5f / w);
    EXPECT_FLOAT_EQ(c.charInfo->uvTopLeft.y, info.get_uvTopLeft().y - 1.5f / h);
    EXPECT_FLOAT_EQ(c.charInfo->uvBottomRight.x, info.get_uvBottomRight().x - 0.5f / w);
    EXPECT_FLOAT_EQ(c.charInfo->uvBottomRight.y, info.get_uvBottomRight().y + 1.5f / h);

    // Letter spacing (the face's -1 and the label's) before every glyph but
    // a line's first.
    Ref<FontFace::LineArray> plain = face->LayoutText(Str("AB"), nullptr, 0);
    Ref<FontFace::LineArray> spaced = face->LayoutText(Str("AB"), Spacing(0.0f, 2.0f), 0);
    EXPECT_EQ((*(*plain)[0].quads)[0].rect.x, (*(*spaced)[0].quads)[0].rect.x);
    EXPECT_FLOAT_EQ((*(*spaced)[0].quads)[1].rect.x - (*(*plain)[0].quads)[1].rect.x, 2.0f);
}

TEST_F(FontLayoutInPlayer, EngineFacesShapeArabicAndReadItRightToLeft)
{
    Ref<Game::EngineFontFace> face = EngineFace();
    // Beh beh: shaped into initial and final forms, no spacing between them,
    // the first letter at the right.
    Ref<FontFace::LineArray> word = face->LayoutText(Text(u"\u0628\u0628"), Spacing(0.0f, 5.0f), 1);
    ASSERT_EQ((*word)[0].quadCount, 2);
    const LetterQuad& first = (*(*word)[0].quads)[0];
    const LetterQuad& second = (*(*word)[0].quads)[1];
    EXPECT_EQ(Utf8(first.charInfo->letter), "\uFE91");
    EXPECT_EQ(Utf8(second.charInfo->letter), "\uFE90");
    EXPECT_GT(first.rect.x, second.rect.x);
    EXPECT_TRUE(first.charInfo->noSpacing);
    ExpectSameBoxes(word, face->LayoutText(Text(u"\u0628\u0628"), nullptr, 1), "arabic spacing");
    // The corners are computed for right-to-left lines.
    EXPECT_EQ(first.topLeft.x, first.rect.get_xMin());
    EXPECT_EQ(first.bottomRight.y, first.rect.get_yMin());
    // Latin right to left still reads left to right.
    const LetterQuadLine line = (*face->LayoutText(Str("abc"), nullptr, 1))[0];
    std::vector<std::pair<float, std::string>> letters;
    for (std::int32_t q = 0; q < line.quadCount; ++q)
        letters.emplace_back((*line.quads)[q].rect.x, Utf8((*line.quads)[q].charInfo->letter));
    std::sort(letters.begin(), letters.end());
    ASSERT_EQ(letters.size(), 3u);
    EXPECT_EQ(letters[0].second + letters[1].second + letters[2].second, "abc");
}

}  // namespace GameTests::font_layout_player_tests
