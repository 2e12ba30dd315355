// Font faces in the running player: bitmap faces over a page the font tool
// built from a fixture font list (the data builder offers its descriptions
// as resources and copies its page into the streaming assets), the
// registry's font table with its failures, and the engine-font face on the
// game's built-in dynamic font (DejaVu Sans): its atlas, glyphs at twice the
// size, metrics, labels refreshed at the framework's update and after a
// texture rebuild, and a removed face that no longer listens.

#include <algorithm>
#include <cmath>
#include <string>

#include "Game/Scene2D/Atlas/AtlasRegistry.h"
#include "Game/Scene2D/Framework/FrameworkException.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Text/BitmapFontFace.h"
#include "Game/Scene2D/Text/EngineFontFace.h"
#include "Game/Scene2D/Text/FontFormat.h"
#include "Game/Scene2D/Text/LabelNode.h"
#include "Game/Tests/Support/FontPlayerContent.h"
#include "Game/Tests/Support/GamePlayer.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Platform/System/ApplicationBundle.h"

namespace GameTests::font_faces_player_tests
{

namespace format = Game::FontFormat;
using Game::AtlasRegistry;
using Game::BitmapFontFace;
using Game::EngineFontFace;
using Game::FontFace;
using Game::SceneFramework;
using quarn::Ref;
using quarn::Str;

const format::FontSlot kSlots[] = {{format::FontFamily::B, false, 12, format::FontSlotKind::Default}};
const format::FontLevel kLevels[] = {format::kLevels[1]};
const char* kFace = "DejaVuSans-12-Regular-latin";
const char* kPage = "Fonts/Pages-0@2x";
const char* kDescription = "Fonts/DejaVuSans-12-Regular-latin@2x";

// The fixture faces built by the font tool, and the game's engine font.
player_test_data::ExtraContent FixtureContent()
{
    FontFixture fixture;
    fixture.fontList = R"({"families": {"DejaVuSans": "DejaVu Sans"},
        "localeFonts": [{"name": "latin", "characters": ["0020-007E"]}]})";
    fixture.slots = kSlots;
    fixture.levels = kLevels;
    return GameTests::FontContent(fixture);
}

class FontFacesInPlayer : public GameTests::GamePlayerTest
{
public:
    static void SetUpTestSuite() { BuildSuiteData(FixtureContent()); }

protected:
    void SetUp() override
    {
        m_Bundle = GetBundlePath();
        SetBundlePath(SuiteFolder().string());
        GamePlayerTest::SetUp();
        s_Registry = quarn::New<AtlasRegistry>();
        SceneFramework::Atlases = s_Registry;
        SceneFramework::instance = quarn::New<SceneFramework>();
        SceneFramework::pointsPerAssetPixel = 0.5f;
        SceneFramework::assetPixelsPerPoint = 2.0f;
        SceneFramework::pixelsPerPoint = 2.0f;
    }
    void TearDown() override
    {
        // Faces still registered stop listening before the next test.
        for (const Ref<FontFace>& face : *s_Registry->fonts)
            if (Ref<EngineFontFace> engine = quarn::As<EngineFontFace>(face))
                engine->Unsubscribe();
        SceneFramework::Atlases = nullptr;
        SceneFramework::instance = nullptr;
        s_Registry = nullptr;
        SceneFramework::pointsPerAssetPixel = 0.0f;
        SceneFramework::assetPixelsPerPoint = 0.0f;
        SceneFramework::pixelsPerPoint = 0.0f;
        GamePlayerTest::TearDown();
        SetBundlePath(m_Bundle);
    }

    template <class Call>
    static std::string Raised(Call&& call)
    {
        try
        {
            call();
        }
        catch (const quarn::ManagedException& e)
        {
            return std::string(quarn::ScriptingClassGetName(e.GetException()->GetClass())) + ": " +
                   e.GetException()->get_Message()->ToUtf8();
        }
        return "(nothing raised)";
    }

    static void AddEngineFace()
    {
        s_Registry->AddEngineFont(Str(format::kFixedFontName), Str(format::kFixedFontResource), 24, 0,
                                  quarn::New<Game::TextSpacing>(0.0f, -1.0f), 0.0f, 0.0f);
    }
    static Ref<EngineFontFace> EngineFace()
    {
        return quarn::Cast<EngineFontFace>(s_Registry->FindFont(Str(format::kFixedFontName)));
    }
    static void Update()
    {
        if (Ref<SceneFramework::Signal> update = SceneFramework::instance->updateSignal)
            update->Invoke();
    }

    static inline Ref<AtlasRegistry> s_Registry;
    std::string m_Bundle;
};

TEST_F(FontFacesInPlayer, BitmapFacesReadTheirDescriptionForTheRegionOfTheBuiltPage)
{
    ASSERT_TRUE(s_Registry->LoadAtlasPage(Str(kPage), 1));
    Ref<Game::AtlasRegion> region = s_Registry->FindRegion(Str(kFace));
    ASSERT_TRUE(region);
    ASSERT_TRUE(s_Registry->AddBitmapFont(Str(kFace), Str(kFace), Str(kDescription), 0.0f, 0.0f));
    Ref<BitmapFontFace> face = quarn::Cast<BitmapFontFace>(s_Registry->FindFont(Str(kFace)));
    EXPECT_EQ(face->get_Region(), region);
    EXPECT_EQ(face->get_Spacing()->get_LetterSpacingOffset(), 0.0f);
    EXPECT_EQ(s_Registry->fonts->Count(), 1);
    EXPECT_EQ(face->descriptionScale, 1.0f);

    // 'A' at 24 pixels: inside the region on the page, half a point per pixel.
    Ref<Game::GlyphInfo> a = face->GetGlyph('A');
    ASSERT_TRUE(a);
    const OmbraEngine::Vector2 page = region->atlas->textureSize;
    EXPECT_GE(a->uvRect.get_xMin(), region->uvRect.get_xMin());
    EXPECT_LE(a->uvRect.get_xMax(), region->uvRect.get_xMax());
    EXPECT_GE(a->uvRect.get_yMin(), region->uvRect.get_yMin());
    EXPECT_LE(a->uvRect.get_yMax(), region->uvRect.get_yMax());
    EXPECT_EQ(a->uvRect.width * page.x, a->width * 2.0f);
    EXPECT_EQ(a->uvRect.height * page.y, a->height * 2.0f);
    // The box's middle row on the page's texture crosses ink, and the row
    // above the box is empty.
    Ref<OmbraEngine::Texture2D> texture = region->atlas->texture;
    const int left = static_cast<int>(std::lround(a->uvRect.x * page.x));
    const int right = static_cast<int>(std::lround(a->uvRect.get_xMax() * page.x));
    const int middle = static_cast<int>((a->uvRect.y + a->uvRect.height * 0.5f) * page.y);
    const int above = static_cast<int>(std::lround(a->uvRect.get_yMax() * page.y));
    float ink = 0.0f, outside = 0.0f;
    for (int x = left; x < right; ++x)
    {
        ink = std::max(ink, texture->GetPixel(x, middle).a);
        outside = std::max(outside, texture->GetPixel(x, above).a);
    }
    EXPECT_GT(ink, 0.9f);
    EXPECT_EQ(outside, 0.0f);
    EXPECT_GT(face->GetCapitalHeight(), 4.0f);
    EXPECT_GT(face->get_LineHeight(), 12.0f);
}

TEST_F(FontFacesInPlayer, TheFontTableAndItsFailures)
{
    ASSERT_TRUE(s_Registry->LoadAtlasPage(Str(kPage), 1));
    // No region of the name: nothing registered.
    EXPECT_FALSE(s_Registry->AddBitmapFont(Str("Other"), Str("No Such Region"), Str(kDescription), 0.0f, 0.0f));
    EXPECT_EQ(s_Registry->fonts->Count(), 0);
    EXPECT_EQ(Raised([] { s_Registry->FindFont(Str("Other")); }),
              "FrameworkException: Font face 'Other' is not registered");

    ASSERT_TRUE(s_Registry->AddBitmapFont(Str(kFace), Str(kFace), Str(kDescription), 0.0f, 0.0f));
    Ref<FontFace> first = s_Registry->FindFont(Str(kFace));
    // The same name again: the duplicate key, and the table as it was.
    EXPECT_EQ(Raised([] { s_Registry->AddBitmapFont(Str(kFace), Str(kFace), Str(kDescription), 0.0f, 0.0f); }),
              "ArgumentException: An item with the same key has already been added.");
    EXPECT_EQ(s_Registry->fonts->Count(), 1);
    EXPECT_EQ(s_Registry->FindFont(Str(kFace)), first);
    // A description that is not there.
    EXPECT_EQ(Raised([] { s_Registry->AddBitmapFont(Str("Second"), Str(kFace), Str("Fonts/Missing"), 0.0f, 0.0f); }),
              "FrameworkException: Font description not found: Fonts/Missing");
    EXPECT_EQ(s_Registry->fonts->Count(), 1);
    // An engine font that is not there.
    EXPECT_EQ(Raised([] {
                  s_Registry->AddEngineFont(Str("Engine"), Str("Fonts/Missing"), 24, 0,
                                            quarn::New<Game::TextSpacing>(0.0f, 0.0f), 0.0f, 0.0f);
              }),
              "FrameworkException: Engine font not found in the resources: Fonts/Missing");

    s_Registry->RemoveFont(Str("Never Added"));
    EXPECT_EQ(s_Registry->fonts->Count(), 1);
    s_Registry->RemoveFont(Str(kFace));
    EXPECT_EQ(s_Registry->fonts->Count(), 0);
    EXPECT_EQ(s_Registry->fontsByName->Count(), 0);
    // The page stays: removing a face releases nothing else.
    EXPECT_TRUE(s_Registry->FindRegion(Str(kFace)));
}

TEST_F(FontFacesInPlayer, EngineFacesDrawFromTheirFontsTextureAtTwiceTheSize)
{
    AddEngineFace();
    Ref<EngineFontFace> face = EngineFace();
    // The font texture is an atlas of its own, named like the resource.
    Ref<Game::Atlas> atlas = s_Registry->FindAtlas(Str(format::kFixedFontResource));
    ASSERT_TRUE(atlas);
    EXPECT_TRUE(atlas->isSingleImage);
    EXPECT_EQ(face->get_Region(), s_Registry->FindRegion(Str(format::kFixedFontResource)));
    EXPECT_EQ(face->get_Spacing()->get_LetterSpacingOffset(), -1.0f);
    EXPECT_EQ(face->RequestSize(), 48);

    face->RequestCharacters(Str("AM"));
    Ref<Game::GlyphInfo> a = face->GetGlyph('A');
    ASSERT_TRUE(a);
    OmbraEngine::CharacterInfo info;
    ASSERT_TRUE(face->font->GetCharacterInfo(u'A', info, 48, OmbraEngine::FontStyle::Normal));
    EXPECT_EQ(a->charID, 'A');
    EXPECT_EQ(a->width, static_cast<float>(info.get_glyphWidth()));
    EXPECT_EQ(a->height, static_cast<float>(info.get_glyphHeight()));
    EXPECT_EQ(a->xAdvance, static_cast<float>(info.get_advance()));
    EXPECT_GT(a->height, 20.0f);
    EXPECT_EQ(a->uvTopLeft, info.get_uvTopLeft());
    EXPECT_EQ(a->uvBottomRight, info.get_uvBottomRight());
    EXPECT_EQ(a->uvRect.x, info.get_uvTopLeft().x);
    EXPECT_EQ(a->uvRect.y, info.get_uvTopLeft().y);
    EXPECT_EQ(Utf8(a->letter), "A");
    EXPECT_FALSE(a->noSpacing);
    // A character never requested has no glyph yet.
    EXPECT_FALSE(face->GetGlyph('Q'));

    // (ascent × r, r, size), r = the font's size ÷ the face's.
    const OmbraEngine::Vector3 metrics = face->GetVerticalMetrics();
    const float ratio = static_cast<float>(face->font->get_fontSize()) / 24.0f;
    EXPECT_EQ(metrics.x, static_cast<float>(face->font->get_ascent()) * ratio);
    EXPECT_EQ(metrics.y, ratio);
    EXPECT_EQ(metrics.z, 24.0f);
    // The capital height is "M" at the face's own size, not doubled.
    ASSERT_TRUE(face->font->GetCharacterInfo(u'M', info, 48, OmbraEngine::FontStyle::Normal));
    const float doubled = static_cast<float>(info.get_glyphHeight());
    const float capital = face->GetCapitalHeight();
    EXPECT_GT(capital, 0.0f);
    EXPECT_LT(capital, doubled);
}

TEST_F(FontFacesInPlayer, EngineFacesRefreshTheirLabelsAtTheNextUpdate)
{
    AddEngineFace();
    Ref<EngineFontFace> face = EngineFace();
    auto hello = quarn::New<Game::LabelNode>(face, Str("Hej"), 0, 0, 0, nullptr);
    auto world = quarn::New<Game::LabelNode>(face, Str("Wz"), 0, 0, 0, nullptr);
    EXPECT_EQ(hello->get_Font(), face);
    EXPECT_EQ(hello->get_Element(), face->get_Region());
    EXPECT_FALSE(face->dirty);

    // Removing a label never added changes nothing.
    face->RemoveLabel(hello);
    EXPECT_EQ(face->labels->Count(), 0);
    face->AddLabel(hello);
    face->AddLabel(world);
    EXPECT_TRUE(face->dirty);
    const Ref<Game::LabelNode::LineArray> hellosLines = hello->get_Lines();
    const Ref<Game::LabelNode::LineArray> worldsLines = world->get_Lines();
    // The update requests every label's characters in one call and lays
    // each label out again.
    Update();
    EXPECT_FALSE(face->dirty);
    EXPECT_NE(hello->get_Lines(), hellosLines);
    EXPECT_NE(world->get_Lines(), worldsLines);
    for (char16_t c : std::u16string(u"HejWz"))
        EXPECT_TRUE(face->GetGlyph(c)) << char(c);

    face->LabelTextChanged(hello);
    EXPECT_TRUE(face->dirty);
    Update();
    EXPECT_FALSE(face->dirty);
    face->RemoveLabel(world);
    EXPECT_EQ(face->labels->Count(), 1);

    // A rebuild of the face's font texture dirties it; another font's does not.
    auto other = quarn::New<OmbraEngine::Font>();
    OmbraEngine::Font::InvokeTextureRebuilt_Internal(other);
    EXPECT_FALSE(face->dirty);
    OmbraEngine::Font::InvokeTextureRebuilt_Internal(face->font);
    EXPECT_TRUE(face->dirty);
    Update();
    EXPECT_FALSE(face->dirty);
}

TEST_F(FontFacesInPlayer, ARemovedEngineFaceNoLongerListens)
{
    AddEngineFace();
    Ref<EngineFontFace> face = EngineFace();
    Ref<OmbraEngine::Font> font = face->font;
    s_Registry->RemoveFont(Str(format::kFixedFontName));
    EXPECT_EQ(s_Registry->fonts->Count(), 0);
    // Neither the texture event nor the framework's update reaches it.
    OmbraEngine::Font::InvokeTextureRebuilt_Internal(font);
    EXPECT_FALSE(face->dirty);
    face->AddLabel(quarn::New<Game::LabelNode>(face, Str("x"), 0, 0, 0, nullptr));
    Update();
    EXPECT_TRUE(face->dirty);
    EXPECT_FALSE(SceneFramework::instance->updateSignal);
    // The same name can be added again, with a face of its own.
    AddEngineFace();
    EXPECT_NE(EngineFace(), face);
}

}  // namespace GameTests::font_faces_player_tests
