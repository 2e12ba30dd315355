// The font registry in the running player, over every face of the game's 31
// font specs that the font tool builds for a fixture list of locale
// fonts (two glyphs each, at the two resolution levels and at a third level
// whose last description is left out of the data): what one load registers
// (pages, faces, spacing, line-height factors, skipped faces reported), a
// second load of the same level, a change of level, a level without pages,
// and a load that raised half-way.

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <vector>

#include "Game/App/AppMain.h"
#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Scene2D/Atlas/AtlasRegistry.h"
#include "Game/Scene2D/Framework/FrameworkException.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Text/BitmapFontFace.h"
#include "Game/Scene2D/Text/EngineFontFace.h"
#include "Game/Scene2D/Text/FontFormat.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Tests/Support/FontPlayerContent.h"
#include "Game/Tests/Support/GamePlayer.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Platform/System/ApplicationBundle.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"

namespace GameTests::font_registry_player_tests
{

namespace format = Game::FontFormat;
using Game::FontRegistry;
using Game::FontSlots;
using quarn::Ref;
using quarn::Str;

const format::FontLevel kLevels[] = {format::kLevels[0], format::kLevels[1], {"@9x", 1}};
// Left out of the data: a load of level "@9x" raises at the last font spec.
const char* kMissingDescription = "Fonts/DejaVuSans-18-Regular-latin@9x";

// Every face of every font spec for four locale fonts, without the
// left-out description.
player_test_data::ExtraContent RegistryFonts()
{
    FontFixture fixture;
    fixture.fontList = R"({"families": {"NotoSans": "Noto Sans", "DejaVuSans": "DejaVu Sans"},
      "localeFonts": [{"name": "latin", "characters": ["0041-0042"]}, {"name": "thai", "characters": ["0041-0042"]},
                      {"name": "arabic", "characters": ["0041-0042"]}, {"name": "other", "characters": ["0041-0042"]}]})";
    fixture.slots = format::kFontSlots;
    fixture.levels = kLevels;
    player_test_data::ExtraContent content = FontContent(fixture);
    for (auto& [path, bytes] : content.assets)
    {
        if (path != "Fonts/Built/Fonts.json")
            continue;
        rapidjson::Document document;
        document.Parse(bytes.c_str());
        rapidjson::Value& objects = document["objects"];
        for (auto it = objects.Begin(); it != objects.End(); ++it)
            if ((*it)["name"].GetString() == std::string(kMissingDescription))
            {
                objects.Erase(it);
                break;
            }
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        bytes = buffer.GetString();
    }
    return content;
}

class FontRegistryInPlayer : public GamePlayerTest
{
public:
    static void SetUpTestSuite() { BuildSuiteData(RegistryFonts()); }

protected:
    void SetUp() override
    {
        m_Bundle = GetBundlePath();
        SetBundlePath(SuiteFolder().string());
        GamePlayerTest::SetUp();
        Game::SceneFramework::Atlases = quarn::New<Game::AtlasRegistry>();
        Game::SceneFramework::instance = quarn::New<Game::SceneFramework>();
        Game::SceneFramework::pixelsPerPoint = 2.0f;
        Game::AppMain::instance = quarn::New<Game::AppMain>();
        // The loaded locales' fonts: four the pages have, one they lack.
        Ref<Game::LocalisationManager> locales = Game::LocalisationManager::GetInstance();
        s_Previous = locales->fontNames;
        locales->fontNames = quarn::New<quarn::List<Ref<quarn::String>>>();
        for (const char* name : {"latin", "thai", "arabic", "other", "missing"})
            locales->fontNames->Add(Str(name));
        s_Registry = quarn::New<FontRegistry>();
    }
    void TearDown() override
    {
        for (const Ref<Game::FontFace>& face : *Game::SceneFramework::Atlases->fonts)
            if (Ref<Game::EngineFontFace> engine = quarn::As<Game::EngineFontFace>(face))
                engine->Unsubscribe();
        Game::LocalisationManager::GetInstance()->fontNames = s_Previous;
        s_Previous = nullptr;
        s_Registry = nullptr;
        FontSlots::specs = nullptr;
        Game::AppMain::instance = nullptr;
        Game::SceneFramework::Atlases = nullptr;
        Game::SceneFramework::instance = nullptr;
        Game::SceneFramework::assetSuffix = nullptr;
        Game::SceneFramework::pixelsPerPoint = 0.0f;
        Game::SceneFramework::assetPixelsPerPoint = 0.0f;
        Game::SceneFramework::pointsPerAssetPixel = 0.0f;
        GamePlayerTest::TearDown();
        SetBundlePath(m_Bundle);
    }

    // The framework at a resolution level.
    static void Level(const char* suffix, float assetPixelsPerPoint)
    {
        Game::SceneFramework::assetSuffix = Str(suffix);
        Game::SceneFramework::assetPixelsPerPoint = assetPixelsPerPoint;
        Game::SceneFramework::pointsPerAssetPixel = 1.0f / assetPixelsPerPoint;
    }
    static Ref<Game::LocaleInfo> Locale(const char* font)
    {
        auto locale = quarn::New<Game::LocaleInfo>(Str(font));
        locale->fontName = Str(font);
        return locale;
    }
    static Ref<Game::FontFace> Face(std::int32_t slot, const char* font)
    {
        return FontSlots::Get(slot)->GetFont(Locale(font));
    }
    static std::int32_t FaceCount() { return Game::SceneFramework::Atlases->fonts->Count(); }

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

    static inline Ref<FontRegistry> s_Registry;
    static inline Ref<quarn::List<Ref<quarn::String>>> s_Previous;
    std::string m_Bundle;
};

// 23 per-locale font specs with four faces each, 7 of the default kind,
// the engine font's.
constexpr std::int32_t kFacesOfALevel = 23 * 4 + 7 + 1;

TEST_F(FontRegistryInPlayer, OneLoadRegistersEveryFaceOfTheLevelAndASecondLoadNothing)
{
    Level("@2x", 2.0f);
    ReportCapture capture;
    s_Registry->LoadFonts();
    EXPECT_EQ(Utf8(s_Registry->loadedSuffix), "@2x");
    ASSERT_GE(s_Registry->pageNames->Count(), 1);
    for (std::int32_t page = 0; page < s_Registry->pageNames->Count(); ++page)
    {
        EXPECT_EQ(Utf8((*s_Registry->pageNames)[page]), "Fonts/Pages-" + std::to_string(page) + "@2x");
        EXPECT_TRUE(Game::SceneFramework::Atlases->FindAtlas((*s_Registry->pageNames)[page]));
    }
    EXPECT_EQ(FaceCount(), kFacesOfALevel);

    // Per-locale faces by the locale's font; the line-height factors below
    // size 30; the default kind's one face for every locale; the engine font.
    struct Row
    {
        std::int32_t slot;
        const char* font;
        const char* face;
        float lineHeightFactor;
    };
    const Row rows[] = {
        {12, "thai", "NotoSans-24-Bold-thai", 1.38f},        {12, "arabic", "NotoSans-24-Bold-arabic", 1.2f},
        {12, "latin", "NotoSans-24-Bold-latin", 1.05f},      {12, "other", "NotoSans-24-Bold-other", 1.05f},
        {23, "thai", "NotoSans-14-Regular-thai", 1.38f},     {11, "thai", "NotoSans-30-Bold-thai", 1.0f},
        {1, "arabic", "NotoSans-100-Bold-arabic", 1.0f},     {0, "thai", "NotoSans-110-Bold-latin", 1.0f},
        {29, "arabic", "DejaVuSans-18-Regular-latin", 1.0f}, {30, "thai", "DejaVuSans-Dynamic", 1.0f},
    };
    for (const Row& row : rows)
    {
        Ref<Game::FontFace> face = Face(row.slot, row.font);
        EXPECT_EQ(Utf8(face->get_Name()), row.face) << row.slot << " " << row.font;
        EXPECT_EQ(face->get_LineHeightFactor(), row.lineHeightFactor) << row.face;
    }
    EXPECT_TRUE(quarn::Is<Game::EngineFontFace>(Face(30, "latin")));
    EXPECT_TRUE(quarn::Is<Game::BitmapFontFace>(Face(12, "latin")));
    // Spacing of the size at 2 asset pixels per point, no line-height offset.
    EXPECT_FLOAT_EQ(Face(8, "latin")->get_Spacing()->get_LetterSpacingOffset(), -1.125f);
    EXPECT_FLOAT_EQ(Face(0, "latin")->get_Spacing()->get_LetterSpacingOffset(), -4.4f);
    EXPECT_EQ(Face(8, "latin")->get_Spacing()->get_LineHeightOffset(), 0.0f);

    // The font no page has: one report per per-locale font spec, and
    // asking for it raises.
    std::vector<std::string> skipped;
    for (const std::string& message : capture.Messages())
        if (message.find("-missing") != std::string::npos)
            skipped.push_back(message);
    ASSERT_EQ(skipped.size(), 23u);
    EXPECT_EQ(skipped[0], "Font NotoSans-100-Bold: no region on the loaded font pages for the faces "
                          "NotoSans-100-Bold-missing; texts of their locales cannot be drawn in it");
    EXPECT_EQ(Raised([] { Face(12, "missing"); }),
              "FrameworkException: Font face 'NotoSans-24-Bold-missing' is not registered");

    // The same level again: nothing loads, nothing is replaced.
    Ref<Game::FontFace> before = Face(12, "thai");
    const std::int32_t pages = s_Registry->pageNames->Count();
    ReportCapture again;
    s_Registry->LoadFonts();
    EXPECT_EQ(Face(12, "thai"), before);
    EXPECT_EQ(s_Registry->pageNames->Count(), pages);
    EXPECT_EQ(FaceCount(), kFacesOfALevel);
    EXPECT_TRUE(again.Messages().empty());
}

TEST_F(FontRegistryInPlayer, AnotherLevelReplacesEveryPageAndFace)
{
    Level("@2x", 2.0f);
    s_Registry->LoadFonts();
    Ref<Game::FontFace> before = Face(8, "thai");
    Ref<quarn::String> firstPage = (*s_Registry->pageNames)[0];

    Level("@1x", 1.0f);
    s_Registry->LoadFonts();
    EXPECT_EQ(Utf8(s_Registry->loadedSuffix), "@1x");
    EXPECT_FALSE(Game::SceneFramework::Atlases->FindAtlas(firstPage));
    EXPECT_EQ(Utf8((*s_Registry->pageNames)[0]), "Fonts/Pages-0@1x");
    EXPECT_EQ(FaceCount(), kFacesOfALevel);
    Ref<Game::FontFace> after = Face(8, "thai");
    EXPECT_NE(after, before);
    EXPECT_EQ(after->get_Region()->atlas->name->ToUtf8().substr(0, 12), "Fonts/Pages-");
    // Size 45 at 1 asset pixel per point.
    EXPECT_FLOAT_EQ(after->get_Spacing()->get_LetterSpacingOffset(), -1.8f);
    EXPECT_FLOAT_EQ(Face(0, "latin")->get_Spacing()->get_LetterSpacingOffset(), -5.5f);
    EXPECT_FLOAT_EQ(Face(15, "latin")->get_Spacing()->get_LetterSpacingOffset(), -0.45f);
}

TEST_F(FontRegistryInPlayer, WithoutPagesEveryFontSpecStillLoads)
{
    Level("@0x", 1.0f);
    ReportCapture capture;
    s_Registry->LoadFonts();
    EXPECT_EQ(s_Registry->pageNames->Count(), 0);
    EXPECT_EQ(Utf8(s_Registry->loadedSuffix), "@0x");
    // Only the engine font's face: every bitmap face lacked its region.
    EXPECT_EQ(FaceCount(), 1);
    EXPECT_TRUE(quarn::Is<Game::EngineFontFace>(Face(30, "latin")));
    EXPECT_FALSE(FontSlots::Get(0)->Load());
    EXPECT_EQ(Raised([] { Face(0, "latin"); }),
              "FrameworkException: Font face 'NotoSans-110-Bold-latin' is not registered");
}

TEST_F(FontRegistryInPlayer, ALoadThatRaisedIsUndoneByTheNext)
{
    Level("@9x", 1.0f);
    const std::string missing = std::string("FrameworkException: Font description not found: ") + kMissingDescription;
    EXPECT_EQ(Raised([] { s_Registry->LoadFonts(); }), missing);
    EXPECT_FALSE(s_Registry->loadedSuffix);
    EXPECT_GT(FaceCount(), 1);
    // Loading again meets nothing of the first attempt: the same failure,
    // not a face registered twice.
    EXPECT_EQ(Raised([] { s_Registry->LoadFonts(); }), missing);

    Level("@2x", 2.0f);
    s_Registry->LoadFonts();
    EXPECT_EQ(Utf8(s_Registry->loadedSuffix), "@2x");
    EXPECT_EQ(FaceCount(), kFacesOfALevel);
    EXPECT_FALSE(Game::SceneFramework::Atlases->FindAtlas(Str("Fonts/Pages-0@9x")));
}

}  // namespace GameTests::font_registry_player_tests
