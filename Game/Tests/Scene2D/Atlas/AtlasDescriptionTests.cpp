// The reader of atlas descriptions on its own: the uv rule, scene-unit sizes,
// stripped names, and the runtime's exceptions for every malformed input.

#include <string>

#include "Game/Scene2D/Atlas/Atlas.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::atlas_description_tests
{

using Game::Atlas;
using Game::AtlasRegion;
using quarn::Ref;
using quarn::Str;

const char* kRegion = R"({"frame": {"x": 8, "y": 4, "w": 16, "h": 8}, "rotated": false, "trimmed": true,
    "spriteSourceSize": {"x": 2, "y": 3.5, "w": 16, "h": 8}, "sourceSize": {"w": 20, "h": 12}})";

// Each instantiation is a plain function of one signature, so a table row can hold the expected
// exception type as a function pointer.
template <class Kind>
bool Is(const quarn::ManagedException& e)
{
    return e.Is<Kind>();
}

class AtlasDescription : public ::testing::Test
{
protected:
    // The reader takes its scale and its naming rule from static fields, so each test starts from
    // known values. At 0.5 points per pixel a source 20 pixels wide becomes 10 scene units.
    void SetUp() override
    {
        Game::SceneFramework::pointsPerAssetPixel = 0.5f;
        Game::SceneFramework::stripRegionExtensions = false;
    }
    // The fields are shared by the whole test program; values left here would reach tests that run
    // later.
    void TearDown() override
    {
        Game::SceneFramework::pointsPerAssetPixel = 0.0f;
        Game::SceneFramework::stripRegionExtensions = false;
    }

    static Ref<Atlas::RegionList> Read(const std::string& text)
    {
        // The 64 x 32 page divides the region's numbers into exact binary fractions, which is why
        // the tests can compare floats with EXPECT_EQ. The path is what the exception text quotes.
        return Atlas::ReadRegions(Str(text), OmbraEngine::Vector2(64.0f, 32.0f), Str("Atlases/Test"));
    }
};

TEST_F(AtlasDescription, RegionsGetUvsAndSceneUnitSizes)
{
    // "b.png" stands before "a" on purpose: the checks by index then show that the list keeps the
    // order of the text and is not sorted by name.
    Ref<Atlas::RegionList> regions =
        Read(std::string(R"({"frames": {"b.png": )") + kRegion + R"(, "a": )" + kRegion + "}}");
    ASSERT_EQ(regions->Count(), 2);
    Ref<AtlasRegion> region = regions->get_Item(0);
    EXPECT_EQ(region->name->ToUtf8(), "b.png");
    // (x / W, (H - y - h) / H, w / W, h / H)
    EXPECT_EQ(region->uvRect.x, 0.125f);
    // Pixel y counts down from the top and uv y up from the bottom: (32 - 4 - 8) / 32 = 0.625 is
    // the lower edge, and 0.625 + 0.25 = 0.875 the upper one.
    EXPECT_EQ(region->uvRect.y, 0.625f);
    EXPECT_EQ(region->uvRect.width, 0.25f);
    EXPECT_EQ(region->uvRect.height, 0.25f);
    EXPECT_EQ(region->uvTopLeft.y, 0.875f);
    EXPECT_EQ(region->uvBottomLeft.y, 0.625f);
    EXPECT_TRUE(region->isTrimmed);
    // sourcePixelSize stays in pixels, while sourceSize and sourceRect are scaled by 0.5: 20 gives
    // 10, 12 gives 6, 3.5 gives 1.75.
    EXPECT_EQ(region->sourcePixelSize.x, 20.0f);
    EXPECT_EQ(region->sourceSize.x, 10.0f);
    EXPECT_EQ(region->sourceSize.y, 6.0f);
    EXPECT_EQ(region->sourceRect.x, 1.0f);
    EXPECT_EQ(region->sourceRect.y, 1.75f);
    EXPECT_EQ(region->sourceRect.width, 8.0f);
    EXPECT_EQ(regions->get_Item(1)->name->ToUtf8(), "a");
}

TEST_F(AtlasDescription, StrippedNamesLoseOnlyTheirLastExtension)
{
    Game::SceneFramework::stripRegionExtensions = true;
    // The three names cover one dot, two dots and none: "v1.2.png" must lose ".png" but keep ".2".
    Ref<Atlas::RegionList> regions = Read(std::string(R"({"frames": {"pin.png": )") + kRegion + R"(, "v1.2.png": )" +
                                          kRegion + R"(, "plain": )" + kRegion + "}}");
    ASSERT_EQ(regions->Count(), 3);
    EXPECT_EQ(regions->get_Item(0)->name->ToUtf8(), "pin");
    EXPECT_EQ(regions->get_Item(1)->name->ToUtf8(), "v1.2");
    EXPECT_EQ(regions->get_Item(2)->name->ToUtf8(), "plain");
}

TEST_F(AtlasDescription, MalformedDescriptionsRaiseTheRuntimesExceptions)
{
    const std::string region = kRegion;
    // Changes the first match only, so "w": 16, "h": 8} hits the frame, and the trimmed size needs
    // the longer text up to "sourceSize". If the text is not found, std::string::replace throws
    // std::out_of_range, so an edit to kRegion that breaks a match cannot leave a row testing the
    // good region.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = region;
        text.replace(text.find(from), from.size(), to);
        return R"({"frames": {"r": )" + text + "}}";
    };
    struct Case
    {
        const char* name;
        std::string text;
        bool (*expected)(const quarn::ManagedException&);
    };
    // A value of the wrong kind raises InvalidCast, an absent member KeyNotFound, and numbers that
    // cannot be right for the page InvalidOperation. For the edge row, x = 60 and w = 16 end at 76
    // on a page 64 wide.
    const Case cases[] = {
        {"not an object", "[1, 2]", &Is<quarn::InvalidCastException>},
        {"null", "null", &Is<quarn::InvalidCastException>},
        {"no frames", "{}", &Is<quarn::KeyNotFoundException>},
        {"a region that is a number", R"({"frames": {"r": 3}})", &Is<quarn::InvalidCastException>},
        {"a missing member", replaced(R"("trimmed": true,)", ""), &Is<quarn::KeyNotFoundException>},
        {"a boolean as a number", replaced(R"("trimmed": true)", R"("trimmed": 1)"), &Is<quarn::InvalidCastException>},
        {"a number as text", replaced(R"("x": 8)", R"("x": "8")"), &Is<quarn::InvalidCastException>},
        {"a frame that is null", replaced(R"("frame": {"x": 8, "y": 4, "w": 16, "h": 8})", R"("frame": null)"),
         &Is<quarn::InvalidCastException>},
        // The JSON reader keeps the last of two equal keys; names become equal
        // when their extensions go.
        {"a name twice", std::string(R"({"frames": {"r.png": )") + kRegion + R"(, "r.gif": )" + kRegion + "}}",
         &Is<quarn::ArgumentException>},
        {"text cut short", R"({"frames": {"r": )", &Is<quarn::EndOfStreamException>},
        // The 64 x 32 page cannot hold these.
        {"a frame 1e30 wide", replaced(R"("w": 16, "h": 8})", R"("w": 1e30, "h": 8})"),
         &Is<quarn::InvalidOperationException>},
        {"a frame past the page's edge", replaced(R"("x": 8, "y": 4)", R"("x": 60, "y": 4)"),
         &Is<quarn::InvalidOperationException>},
        {"a frame left of the page", replaced(R"("x": 8, "y": 4)", R"("x": -1, "y": 4)"),
         &Is<quarn::InvalidOperationException>},
        {"a source of 1e30 pixels", replaced(R"("sourceSize": {"w": 20)", R"("sourceSize": {"w": 1e30)"),
         &Is<quarn::InvalidOperationException>},
        {"a negative trimmed size", replaced(R"("w": 16, "h": 8}, "sourceSize")", R"("w": -16, "h": 8}, "sourceSize")"),
         &Is<quarn::InvalidOperationException>},
    };
    // Only the row with a name twice needs this: "r.png" and "r.gif" collide once both are "r".
    // The other rows use "r", which has no extension to lose.
    Game::SceneFramework::stripRegionExtensions = true;
    for (const Case& c : cases)
    {
        try
        {
            Read(c.text);
            // This failure does not end the test, so the remaining rows still run.
            ADD_FAILURE() << c.name << ": nothing raised";
        }
        catch (const quarn::ManagedException& e)
        {
            EXPECT_TRUE(c.expected(e)) << c.name << ": " << e.what();
        }
    }

    // Kept out of the table because the whole message is checked here, including the path that
    // Read passes in.
    try
    {
        Read(replaced(R"("rotated": false)", R"("rotated": true)"));
        ADD_FAILURE() << "rotated: nothing raised";
    }
    catch (const quarn::ManagedException& e)
    {
        EXPECT_TRUE(e.Is<quarn::InvalidOperationException>()) << e.what();
        EXPECT_EQ(std::string(e.what()), "System.InvalidOperationException: Atlas description Atlases/Test has a "
                                         "rotated region: rotated regions are not supported");
    }
}

}  // namespace GameTests::atlas_description_tests
