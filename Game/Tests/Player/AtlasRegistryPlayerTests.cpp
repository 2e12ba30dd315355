// The atlas registry in the running player, on atlases the atlas tool built
// from small fixture sprites and on a few hand-written descriptions: pages
// from run-length files (alpha, rows bottom-up) and from PNG text assets,
// textures and descriptions from resources, single images, the failures
// (each with its exception or report, the registry left as it was), removal
// and region quad meshes.

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Game/Scene2D/Atlas/AtlasRegistry.h"
#include "Game/Scene2D/Drawables/RegionQuadMesh.h"
#include "Game/Scene2D/Framework/FrameworkException.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Tests/Support/GamePlayer.h"
#include "Platform/System/ApplicationBundle.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Tools/AtlasBuilder/AtlasBuilder.h"

namespace GameTests
{
namespace
{

namespace fs = std::filesystem;
using Game::Atlas;
using Game::AtlasRegion;
using Game::AtlasRegistry;
using Game::SceneFramework;
using OmbraEngine::Texture2D;
using quarn::Ref;
using quarn::Str;

std::string FileBytes(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// A transparent image with an opaque white rectangle.
atlas_builder::Image Sprite(int width, int height, int x, int y, int w, int h)
{
    atlas_builder::Image image{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 0)};
    for (int row = y; row < y + h; ++row)
        for (int column = x; column < x + w; ++column)
            std::fill_n(&image.rgba[(std::size_t(row) * width + column) * 4], 4, 255);
    return image;
}

std::string TextOfBytes(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// One region of a hand-written description.
std::string Region(const char* name, int x, int y, int w, int h, int sourceX, int sourceY, int sourceW, int sourceH,
                   bool rotated = false)
{
    const auto rect = [](int rx, int ry, int rw, int rh) {
        return "{\"x\": " + std::to_string(rx) + ", \"y\": " + std::to_string(ry) + ", \"w\": " + std::to_string(rw) +
               ", \"h\": " + std::to_string(rh) + "}";
    };
    const bool trimmed = sourceX != 0 || sourceY != 0 || sourceW != w || sourceH != h;
    return std::string("\"") + name + "\": {\"frame\": " + rect(x, y, w, h) +
           ", \"rotated\": " + (rotated ? "true" : "false") + ", \"trimmed\": " + (trimmed ? "true" : "false") +
           ", \"spriteSourceSize\": " + rect(sourceX, sourceY, w, h) +
           ", \"sourceSize\": {\"w\": " + std::to_string(sourceW) + ", \"h\": " + std::to_string(sourceH) + "}}";
}

std::string Description(const std::vector<std::string>& regions)
{
    std::string text = "{\"frames\": {";
    for (std::size_t i = 0; i < regions.size(); ++i)
        text += (i ? ", " : "") + regions[i];
    return text + "}}";
}

// The text asset of a file, offered as a resource under `resource`.
std::string TextResource(const std::string& name, const std::string& file, const std::string& resource)
{
    return R"({"name": ")" + name + R"(", "class": "TextAsset", "text": ")" + file + R"(", "resource": ")" + resource +
           R"("},)";
}

// The fixture sprites ("bar.png" trimmed, "dot.png" not), built by the tool
// into an alpha atlas "Fixture" and a colour atlas "Colour" (level 2 used),
// and the hand-written descriptions.
player_test_data::ExtraContent AtlasContent()
{
    const fs::path work = fs::temp_directory_path() / ("ombra-atlas-fixture-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "sprites");
    for (const auto& [name, image] :
         {std::pair{"bar.png", Sprite(40, 30, 10, 5, 20, 10)}, std::pair{"dot.png", Sprite(20, 20, 0, 0, 20, 20)}})
        std::ofstream(work / "sprites" / name, std::ios::binary) << TextOfBytes(atlas_builder::EncodePngPage(image));
    for (const auto& [name, kind] :
         {std::pair{"Fixture", atlas_builder::PageKind::Rle}, std::pair{"Colour", atlas_builder::PageKind::Png}})
    {
        atlas_builder::AtlasBuildOptions options{(work / "sprites").string(), (work / "built").string(), name, kind};
        std::string error;
        EXPECT_TRUE(atlas_builder::BuildAtlas(options, error)) << error;
    }

    player_test_data::ExtraContent content;
    const fs::path built = work / "built";
    content.assets = {
        {"Atlases/Fixture@2x.json", FileBytes(built / "Fixture@2x.json")},
        {"Atlases/Fixture@2x.rle", FileBytes(built / "Fixture@2x.rle")},
        {"Atlases/Colour@2x.json", FileBytes(built / "Colour@2x.json")},
        {"Atlases/Colour@2x.png", FileBytes(built / "Colour@2x.png")},
        {"Atlases/Dot.png", TextOfBytes(atlas_builder::EncodePngPage(Sprite(12, 6, 0, 0, 12, 6)))},
        // A damaged page (cut inside its pixels) and one without pixels.
        {"Atlases/Broken.rle", FileBytes(built / "Fixture@2x.rle").substr(0, 20)},
        {"Atlases/Empty.rle", std::string("\0\0\0\0\5\0\0\0", 8)},
        {"Atlases/Frames.json", Description({})},
        // On a 64 x 32 texture: a region at the top-left corner, names with
        // and without extensions.
        {"Atlases/Corner.json",
         Description({Region("corner.png", 0, 0, 16, 8, 0, 0, 16, 8), Region("plain", 16, 0, 4, 4, 0, 0, 4, 4),
                      Region("v1.2.png", 20, 0, 4, 4, 0, 0, 4, 4)})},
        {"Atlases/Rotated.json",
         Description({Region("flat.png", 0, 0, 4, 4, 0, 0, 4, 4), Region("turned.png", 4, 0, 4, 4, 0, 0, 4, 4, true)})},
        // Its second region's name is one of the fixture atlas's.
        {"Atlases/Duplicate.json",
         Description({Region("fresh.png", 0, 0, 4, 4, 0, 0, 4, 4), Region("dot.png", 4, 0, 4, 4, 0, 0, 4, 4)})},
        // On a 256 x 64 texture: untrimmed 100 x 50, and its right half only.
        {"Atlases/Quads.json",
         Description({Region("full", 0, 0, 100, 50, 0, 0, 100, 50), Region("half", 100, 0, 50, 50, 50, 0, 100, 50)})},
        {"Atlases/Atlases.json",
         R"({"objects": [)" + TextResource("Fixture@2x", "Atlases/Fixture@2x.json", "Atlases/Fixture@2x") +
             TextResource("Colour@2x", "Atlases/Colour@2x.json", "Atlases/Colour@2x") +
             TextResource("Colour@2x.bytes", "Atlases/Colour@2x.png", "Atlases/Colour@2x.bytes") +
             TextResource("Broken", "Atlases/Frames.json", "Atlases/Broken") +
             TextResource("Corner", "Atlases/Corner.json", "Atlases/Corner") +
             TextResource("Rotated", "Atlases/Rotated.json", "Atlases/Rotated") +
             TextResource("Duplicate", "Atlases/Duplicate.json", "Atlases/Duplicate") +
             TextResource("Quads", "Atlases/Quads.json", "Atlases/Quads") +
             // A texture and its description under one path, and a texture alone.
             TextResource("TilesDescription", "Atlases/Colour@2x.json", "Tiles") +
             R"({"name": "Tiles", "class": "Texture2D", "image": "Atlases/Colour@2x.png", "resource": "Tiles"},
                {"name": "Dot", "class": "Texture2D", "image": "Atlases/Dot.png", "resource": "Dot"}]})"},
    };
    content.files = R"({"output": "resources.assets", "content": "Atlases/Atlases.json"},)";
    content.copies = R"({"from": "Atlases/Fixture@2x.rle", "to": "Raw/Atlases/Fixture@2x.rle"},
                        {"from": "Atlases/Broken.rle", "to": "Raw/Atlases/Broken.rle"},
                        {"from": "Atlases/Empty.rle", "to": "Raw/Atlases/Empty.rle"})";
    fs::remove_all(work);
    return content;
}

class AtlasRegistryInPlayer : public GamePlayerTest
{
public:
    static void SetUpTestSuite() { BuildSuiteData(AtlasContent()); }

protected:
    // The suite's folder is the application bundle, so the streaming-assets
    // folder is the one of its data.
    void SetUp() override
    {
        m_Bundle = GetBundlePath();
        SetBundlePath(SuiteFolder().string());
        GamePlayerTest::SetUp();
        m_Registry = quarn::New<AtlasRegistry>();
        SceneFramework::Atlases = m_Registry;
        SceneFramework::pointsPerAssetPixel = 0.5f;
        SceneFramework::stripRegionExtensions = false;
    }
    void TearDown() override
    {
        SceneFramework::Atlases = nullptr;
        m_Registry = nullptr;
        SceneFramework::pointsPerAssetPixel = 0.0f;
        // The framework's default, which the players of later suites load
        // their atlases with.
        SceneFramework::stripRegionExtensions = true;
        GamePlayerTest::TearDown();
        SetBundlePath(m_Bundle);
    }

    // The managed exception the call raises (null when it raises none).
    template <class Call>
    static Ref<quarn::Exception> Raised(Call&& call)
    {
        try
        {
            call();
        }
        catch (const quarn::ManagedException& e)
        {
            return e.GetException();
        }
        return nullptr;
    }

    static std::string MessageOf(const Ref<quarn::Exception>& exception)
    {
        return exception ? exception->get_Message()->ToUtf8() : std::string("(none)");
    }

    Ref<Texture2D> NewTexture(int width, int height)
    {
        return quarn::New<Texture2D>(width, height, OmbraEngine::TextureFormat::ARGB32, false);
    }

    // Static: the collector scans static storage, not the fixture object.
    static inline Ref<AtlasRegistry> m_Registry;
    std::string m_Bundle;
};

TEST_F(AtlasRegistryInPlayer, RunLengthPagesLoadAsAlphaTexturesWithTheirRegions)
{
    const std::int32_t counter = Atlas::nextIndex;
    ASSERT_TRUE(m_Registry->LoadAtlasPage(Str("Atlases/Fixture@2x"), 1));
    Ref<Atlas> atlas = m_Registry->FindAtlas(Str("Atlases/Fixture@2x"));
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->index, counter);
    EXPECT_EQ(Atlas::nextIndex, counter + 1);
    EXPECT_FALSE(atlas->ownsTexture);
    Ref<Texture2D> texture = atlas->texture;
    const float width = static_cast<float>(texture->get_width());
    const float height = static_cast<float>(texture->get_height());
    EXPECT_EQ(atlas->textureSize.x, width);
    EXPECT_EQ(atlas->textureSize.y, height);

    // bar.png: 20 x 10 opaque at (10, 5) of 40 x 30; at half a point per pixel.
    Ref<AtlasRegion> bar = m_Registry->FindRegion(Str("bar.png"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->atlas, atlas);
    EXPECT_EQ(bar->atlasIndex, atlas->index);
    EXPECT_TRUE(bar->isTrimmed);
    EXPECT_EQ(bar->uvRect.width * width, 20.0f);
    EXPECT_EQ(bar->uvRect.height * height, 10.0f);
    EXPECT_EQ(bar->sourcePixelSize.x, 40.0f);
    EXPECT_EQ(bar->sourceSize.x, 20.0f);
    EXPECT_EQ(bar->sourceSize.y, 15.0f);
    EXPECT_EQ(bar->sourceRect.x, 5.0f);
    EXPECT_EQ(bar->sourceRect.y, 2.5f);
    EXPECT_EQ(bar->sourceRect.width, 10.0f);
    EXPECT_EQ(bar->uvTopLeft.x, bar->uvRect.x);
    EXPECT_EQ(bar->uvTopLeft.y, bar->uvRect.y + bar->uvRect.height);
    EXPECT_EQ(bar->uvBottomRight.x, bar->uvRect.x + bar->uvRect.width);
    EXPECT_EQ(bar->uvBottomRight.y, bar->uvRect.y);
    Ref<AtlasRegion> dot = m_Registry->FindRegion(Str("dot.png"));
    ASSERT_TRUE(dot);
    EXPECT_FALSE(dot->isTrimmed);
    EXPECT_EQ(dot->indexInAtlas, 1);

    // The page's rows are stored bottom-up: the middle of each region's uv
    // rectangle is an opaque pixel, the padding corner a transparent one.
    for (const Ref<AtlasRegion>& region : {bar, dot})
    {
        const int x = static_cast<int>((region->uvRect.x + region->uvRect.width * 0.5f) * width);
        const int y = static_cast<int>((region->uvRect.y + region->uvRect.height * 0.5f) * height);
        EXPECT_EQ(texture->GetPixel(x, y).a, 1.0f) << region->name->ToUtf8();
    }
    EXPECT_EQ(texture->GetPixel(0, 0).a, 0.0f);

    // Loaded already: true, and nothing new is made.
    EXPECT_TRUE(m_Registry->LoadAtlasPage(Str("Atlases/Fixture@2x"), 1));
    EXPECT_EQ(Atlas::nextIndex, counter + 1);
    EXPECT_EQ(m_Registry->atlases->Count(), 1);
}

TEST_F(AtlasRegistryInPlayer, UnusablePagesAreRefusedAndLeaveTheRegistryEmpty)
{
    struct Case
    {
        const char* name;
        const char* page;
        const char* report;  // the start of the report; null: none
    };
    const Case cases[] = {
        {"missing", "Atlases/Missing", nullptr},
        {"cut short", "Atlases/Broken", "Atlas page "},
        {"no pixels", "Atlases/Empty", "Atlas page "},
        {"a parent folder", "../Data/Raw/Atlases/Fixture@2x",
         "Atlas page name '../Data/Raw/Atlases/Fixture@2x' leaves"},
        {"an absolute path", "/etc/passwd", "Atlas page name '/etc/passwd' leaves"},
    };
    for (const Case& c : cases)
    {
        ReportCapture capture;
        EXPECT_FALSE(m_Registry->LoadAtlasPage(Str(c.page), 1)) << c.name;
        const std::vector<std::string> messages = capture.Messages();
        if (c.report == nullptr)
            EXPECT_TRUE(messages.empty()) << c.name << ": " << ::testing::PrintToString(messages);
        else
            EXPECT_TRUE(!messages.empty() && messages[0].rfind(c.report, 0) == 0)
                << c.name << ": " << ::testing::PrintToString(messages);
        EXPECT_EQ(m_Registry->atlases->Count(), 0) << c.name;
    }
}

TEST_F(AtlasRegistryInPlayer, ImagePagesComeFromTextAssetsOrFromTextureResources)
{
    // "Colour@2x.bytes" holds the PNG page: decoded into the texture.
    ASSERT_TRUE(m_Registry->LoadAtlasPage(Str("Atlases/Colour@2x"), 5));
    Ref<Atlas> colour = m_Registry->FindAtlas(Str("Atlases/Colour@2x"));
    ASSERT_TRUE(colour);
    EXPECT_FALSE(colour->ownsTexture);
    EXPECT_GT(colour->textureSize.x, 0.0f);
    EXPECT_EQ(colour->regions->Count(), 2);

    // No "Tiles.bytes": the texture and the description are the resources
    // of the name, and the atlas releases the texture when removed.
    m_Registry->RemoveAtlas(Str("Atlases/Colour@2x"));
    ASSERT_TRUE(m_Registry->LoadAtlasPage(Str("Tiles"), 5));
    Ref<Atlas> tiles = m_Registry->FindAtlas(Str("Tiles"));
    ASSERT_TRUE(tiles);
    EXPECT_TRUE(tiles->ownsTexture);
    EXPECT_EQ(tiles->textureSize.x, colour->textureSize.x);
    EXPECT_TRUE(m_Registry->FindRegion(Str("bar.png")));
}

TEST_F(AtlasRegistryInPlayer, SingleImagesAreOneRegionCoveringTheTexture)
{
    m_Registry->LoadSingleImage(Str("Dot"));
    Ref<AtlasRegion> dot = m_Registry->FindRegion(Str("Dot"));
    ASSERT_TRUE(dot);
    EXPECT_TRUE(dot->atlas->isSingleImage);
    EXPECT_TRUE(dot->atlas->ownsTexture);
    EXPECT_EQ(dot->uvRect.x, 0.0f);
    EXPECT_EQ(dot->uvRect.height, 1.0f);
    EXPECT_EQ(dot->sourcePixelSize.x, 12.0f);
    EXPECT_EQ(dot->sourceSize.x, 6.0f);
    EXPECT_EQ(dot->sourceSize.y, 3.0f);
    EXPECT_EQ(dot->sourceRect.width, 6.0f);

    // From the PNG kept as a text asset.
    m_Registry->LoadSingleImage(Str("Atlases/Colour@2x"));
    Ref<Atlas> colour = m_Registry->FindAtlas(Str("Atlases/Colour@2x"));
    ASSERT_TRUE(colour);
    EXPECT_TRUE(colour->isSingleImage);
    EXPECT_FALSE(colour->ownsTexture);
    EXPECT_EQ(colour->regions->Count(), 1);

    // Removal forgets the regions and releases only what the atlas loaded.
    Ref<Texture2D> owned = dot->atlas->texture;
    m_Registry->RemoveAtlas(Str("Dot"));
    EXPECT_FALSE(m_Registry->HasAtlas(Str("Dot")));
    EXPECT_FALSE(m_Registry->FindRegion(Str("Dot")));
    EXPECT_FALSE(OmbraEngine::Object::op_Implicit(owned));
    EXPECT_TRUE(OmbraEngine::Object::op_Implicit(colour->texture));
    EXPECT_TRUE(m_Registry->HasAtlas(Str("Atlases/Colour@2x")));
    m_Registry->RemoveAtlas(Str("Nothing"));
    EXPECT_EQ(m_Registry->atlases->Count(), 1);
}

TEST_F(AtlasRegistryInPlayer, DescriptionsGiveUvsNamesAndSizes)
{
    m_Registry->AddAtlasFromTextureAndDescription(Str("Corner"), Str("Atlases/Corner"), NewTexture(64, 32));
    Ref<AtlasRegion> corner = m_Registry->FindRegion(Str("corner.png"));
    ASSERT_TRUE(corner);
    // At the top-left of the page: the top edge is 1.
    EXPECT_EQ(corner->uvRect.x, 0.0f);
    EXPECT_EQ(corner->uvRect.y, 0.75f);
    EXPECT_EQ(corner->uvRect.width, 0.25f);
    EXPECT_EQ(corner->uvRect.height, 0.25f);
    EXPECT_EQ(corner->uvTopRight.y, 1.0f);
    {
        ReportCapture capture;
        m_Registry->LogRegionNames();
        EXPECT_EQ(capture.Messages(),
                  (std::vector<std::string>{"Atlas regions:", "'corner.png'", "'plain'", "'v1.2.png'"}));
    }

    // Stripped names lose their last extension; names without one stay whole.
    SceneFramework::stripRegionExtensions = true;
    m_Registry->RemoveAtlas(Str("Corner"));
    m_Registry->AddAtlasFromTextureAndDescription(Str("Stripped"), Str("Atlases/Corner"), NewTexture(64, 32));
    EXPECT_TRUE(m_Registry->FindRegion(Str("corner")));
    EXPECT_TRUE(m_Registry->FindRegion(Str("plain")));
    EXPECT_TRUE(m_Registry->FindRegion(Str("v1.2")));
    EXPECT_FALSE(m_Registry->FindRegion(Str("corner.png")));
}

TEST_F(AtlasRegistryInPlayer, FailuresRaiseTheirExceptionsAndRegisterNothing)
{
    ASSERT_TRUE(m_Registry->LoadAtlasPage(Str("Atlases/Fixture@2x"), 1));

    Ref<quarn::Exception> duplicate = Raised([&] {
        m_Registry->AddAtlasFromTextureAndDescription(Str("Duplicate"), Str("Atlases/Duplicate"), NewTexture(8, 4));
    });
    EXPECT_TRUE(quarn::Is<Game::FrameworkException>(duplicate)) << MessageOf(duplicate);
    EXPECT_EQ(MessageOf(duplicate), "Region name 'dot.png' is already registered by another atlas");
    // Checked before anything was registered: not even its first region.
    EXPECT_FALSE(m_Registry->FindRegion(Str("fresh.png")));
    EXPECT_EQ(m_Registry->atlases->Count(), 1);
    EXPECT_EQ(m_Registry->FindRegion(Str("dot.png"))->atlas->name->ToUtf8(), "Atlases/Fixture@2x");

    Ref<quarn::Exception> rotated = Raised([&] {
        m_Registry->AddAtlasFromTextureAndDescription(Str("Rotated"), Str("Atlases/Rotated"), NewTexture(8, 4));
    });
    EXPECT_TRUE(quarn::Is<quarn::InvalidOperationException>(rotated)) << MessageOf(rotated);
    EXPECT_EQ(MessageOf(rotated),
              "Atlas description Atlases/Rotated has a rotated region: rotated regions are not supported");

    // Missing resources, and a texture without pixels.
    const std::pair<Ref<quarn::Exception>, const char*> missing[] = {
        {Raised([&] { m_Registry->AddAtlasFromTextureAndDescription(Str("A"), Str("None"), NewTexture(8, 4)); }),
         "Atlas description None was not found in the resources"},
        {Raised([&] { m_Registry->AddAtlasFromResources(Str("B"), Str("NoImage"), Str("Atlases/Corner")); }),
         "Atlas image not found: NoImage"},
        {Raised(
             [&] { m_Registry->AddAtlasFromTextureAndDescription(Str("C"), Str("Atlases/Corner"), NewTexture(0, 0)); }),
         "Atlas description Atlases/Corner belongs to a texture without pixels"},
    };
    for (const auto& [raised, message] : missing)
    {
        EXPECT_TRUE(quarn::Is<Game::FrameworkException>(raised)) << MessageOf(raised);
        EXPECT_EQ(MessageOf(raised), message);
    }
    EXPECT_EQ(m_Registry->atlases->Count(), 1);
}

TEST_F(AtlasRegistryInPlayer, RegionQuadMeshesCentreTheUntrimmedImage)
{
    SceneFramework::pointsPerAssetPixel = 1.0f;
    m_Registry->AddAtlasFromTextureAndDescription(Str("Quads"), Str("Atlases/Quads"), NewTexture(256, 64));
    struct Case
    {
        const char* region;
        std::vector<OmbraEngine::Vector3> corners;
    };
    const Case cases[] = {
        {"full", {{-50, 25, 0}, {50, 25, 0}, {50, -25, 0}, {-50, -25, 0}}},
        {"half", {{0, 25, 0}, {50, 25, 0}, {50, -25, 0}, {0, -25, 0}}},
    };
    for (const Case& c : cases)
    {
        auto quad = quarn::New<Game::RegionQuadMesh>(Str(c.region));
        EXPECT_EQ(quad->get_RegionName()->ToUtf8(), c.region);
        Ref<quarn::Array<OmbraEngine::Vector3>> vertices = quad->mesh->get_vertices();
        ASSERT_EQ(vertices->Length(), 4) << c.region;
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(vertices->Data()[i].x, c.corners[i].x) << c.region << " " << i;
            EXPECT_EQ(vertices->Data()[i].y, c.corners[i].y) << c.region << " " << i;
        }
        Ref<quarn::Array<OmbraEngine::Vector2>> uvs =
            quad->mesh->GetChannelArray<OmbraEngine::Vector2>(OmbraEngine::Mesh::InternalShaderChannel::TexCoord0);
        ASSERT_EQ(uvs->Length(), 4);
        EXPECT_EQ(uvs->Data()[0].x, quad->region->uvTopLeft.x);
        EXPECT_EQ(uvs->Data()[2].y, quad->region->uvBottomRight.y);
        EXPECT_EQ(quad->mesh->get_triangles()->Length(), 6);
    }
    // An unknown region: the null region is used.
    Ref<quarn::Exception> raised = Raised([] { quarn::New<Game::RegionQuadMesh>(Str("none")); });
    EXPECT_TRUE(quarn::Is<quarn::NullReferenceException>(raised)) << MessageOf(raised);
}

}  // namespace
}  // namespace GameTests
