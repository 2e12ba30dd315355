// font specs without the engine (loading them is tested in the
// player): the 31 font specs a registry makes, in table order, and the
// FontSlots table, the letter spacing of each size at both asset scales,
// the line-height factors of the locale fonts, face names, and the face size
// widgets size icons by.

#include <string>

#include "Game/Scene2D/Atlas/AtlasRegistry.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Text/FontFormat.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Scene2D/Text/FontSpec.h"
#include "Game/Tests/Scene2D/Text/TextFixture.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::font_registry_tests
{

using Game::FontRegistry;
using Game::FontSlots;
using Game::FontSpec;
using quarn::Ref;
using quarn::Str;

TEST(FontRegistryTable, ThirtyOneFontSpecsInTableOrder)
{
    auto registry = quarn::New<FontRegistry>();
    ASSERT_EQ(registry->specs->Count(), 31);
    EXPECT_EQ(FontSlots::specs, registry->specs);
    struct Row
    {
        std::int32_t slot;
        const char* name;
        bool fixed, perLocale;
    };
    const Row rows[] = {
        {0, "NotoSans-110-Bold", false, false},      {1, "NotoSans-100-Bold", false, true},
        {11, "NotoSans-30-Bold", false, true},       {15, "NotoSans-15-Bold", false, true},
        {16, "NotoSans-45-Regular", false, true},    {23, "NotoSans-14-Regular", false, true},
        {24, "DejaVuSans-22-Bold", false, false},    {25, "DejaVuSans-18-Bold", false, false},
        {26, "DejaVuSans-30-Regular", false, false}, {29, "DejaVuSans-18-Regular", false, false},
        {30, "DejaVuSans-Dynamic", true, false},
    };
    for (const Row& row : rows)
    {
        Ref<FontSpec> spec = FontSlots::Get(row.slot);
        EXPECT_EQ(spec, (*registry->specs)[row.slot]) << row.slot;
        EXPECT_EQ(Utf8(spec->name), row.name) << row.slot;
        EXPECT_EQ(spec->fixed, row.fixed) << row.slot;
        EXPECT_EQ(spec->perLocale, row.perLocale) << row.slot;
    }
    // Every row of the one table, in its order.
    for (std::int32_t slot = 0; slot < FontSlots::kCount; ++slot)
    {
        const Game::FontFormat::FontSlot& row = Game::FontFormat::kFontSlots[static_cast<std::size_t>(slot)];
        Ref<FontSpec> spec = FontSlots::Get(slot);
        EXPECT_EQ(spec->get_Size(), row.size) << slot;
        EXPECT_EQ(spec->bold, row.bold ? 1 : 0) << slot;
    }
    Ref<FontSpec> dynamic = FontSlots::Get(30);
    EXPECT_EQ(Utf8(dynamic->faceResource), "Fonts/DejaVuSans");
    EXPECT_EQ(dynamic->get_Size(), 24);
    EXPECT_EQ(Utf8(FontSlots::Get(12)->FaceName(Str("thai"))), "NotoSans-24-Bold-thai");
    EXPECT_EQ(Utf8(FontSpec::defaultLocaleFont), "latin");
    EXPECT_FALSE(FontRegistry::UseFixedFonts());
    EXPECT_FALSE(registry->loadedSuffix);

    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([] { FontSlots::Get(31); }));
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([] { FontSlots::Get(-1); }));
    FontSlots::specs = nullptr;
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([] { FontSlots::Get(0); }));
}

TEST(FontSpecSpacing, FollowsTheSizeAndTheAssetScale)
{
    struct Case
    {
        std::int32_t size;
        float assetPixelsPerPoint;
        float spacing;
    };
    const Case cases[] = {
        // size / 100 x b at 2 asset pixels per point
        {45, 2.0f, -1.125f},
        {110, 2.0f, -4.4f},
        {39, 2.0f, -0.975f},
        {38, 2.0f, -1.14f},
        {29, 2.0f, -0.87f},
        {28, 2.0f, -0.28f},
        {16, 2.0f, -0.16f},
        {15, 2.0f, 0.15f},
        // size / 100 x d at 1
        {45, 1.0f, -1.8f},
        {110, 1.0f, -5.5f},
        {15, 1.0f, -0.45f},
        {16, 1.0f, -0.64f},
        // between the two: b and d weighted; d above 1 asset pixel per point
        // is -1 below 16 and -3 otherwise
        {45, 1.5f, 0.45f * (-2.5f * 0.5f + -3.0f * 0.5f)},
        {15, 1.5f, 0.15f * (1.0f * 0.5f + -1.0f * 0.5f)},
    };
    for (const Case& c : cases)
    {
        Game::SceneFramework::assetPixelsPerPoint = c.assetPixelsPerPoint;
        auto spec = quarn::New<FontSpec>(Str(Game::FontFormat::kFamilyA), 1, c.size, true);
        EXPECT_FLOAT_EQ(spec->GetLetterSpacing(), c.spacing) << c.size << " at " << c.assetPixelsPerPoint;
    }
    Game::SceneFramework::assetPixelsPerPoint = 0.0f;
}

TEST(FontSpecLineHeights, ByLocaleFont)
{
    struct Case
    {
        const char* localeFont;
        float factor;
    };
    const Case cases[] = {{"thai", 1.38f},  {"arabic", 1.2f}, {"devanagari", 1.2f}, {"cjk", 1.2f},  {"hebrew", 1.2f},
                          {"latin", 1.05f}, {"greek", 1.05f}, {"", 1.05f},          {"Thai", 1.05f}};
    for (const Case& c : cases)
        EXPECT_EQ(FontSpec::LineHeightFactor(Str(c.localeFont)), c.factor) << c.localeFont;
}

// A bitmap face's size is its line height in scene units: the fixture's 20
// description pixels at 2 asset pixels per point.
TEST(FontSpecFaceSize, IsTheBitmapFacesLineHeight)
{
    text_fixture::SetScales();
    Game::SceneFramework::Atlases = quarn::New<Game::AtlasRegistry>();
    Ref<Game::FontFace> face = text_fixture::Face();
    Game::SceneFramework::Atlases->fonts->Add(face);
    Game::SceneFramework::Atlases->fontsByName->Set(Str("Fixture"), face);
    auto spec = quarn::New<FontSpec>(Str("Fixture"), Str("unused"), 0, 24);
    EXPECT_EQ(spec->GetFaceSize(nullptr), 10.0f);
    Game::SceneFramework::Atlases = nullptr;
    text_fixture::ClearScales();
}

}  // namespace GameTests::font_registry_tests
