// The first scene as the player shows it: the program built and started as
// CI starts it, headless on llvmpipe at 320 x 240, 200 frames of its virtual
// 60 Hz clock (the engine's splash has finished by then), its last frame
// written with --screenshot and compared with the golden picture of its
// case within one level per channel. The data is the data builder's, from
// Assets/ as it is (soft shadows) or changed by the case first (hard
// shadows). Around it: the data builds byte-identical twice, and broken
// content is refused by the builder or shows in the picture, never as a
// quiet black frame.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Classes/Program/Tests/FirstSceneSupport.h"
#include "Runtime/Textures/Image/TextureFormat.h"

namespace first_scene_player_tests
{
using namespace first_scene;

// The player's arguments for one run into `folder`.
std::vector<std::string> PlayerArguments(const fs::path& folder, const fs::path& data,
                                         const std::vector<std::string>& extra)
{
    std::vector<std::string> arguments = {"--headless",
                                          "--frames",
                                          std::to_string(kFrames),
                                          "--screen",
                                          std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight),
                                          "--screenshot",
                                          (folder / "frame.png").string()};
    if (!data.empty())
    {
        arguments.push_back("--data-folder");
        arguments.push_back(data.string());
    }
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

// A run that went as a normal run goes: exit 0, nothing on the error
// stream, the OpenGL ES device, and no warning or error reported (reports
// of those modes print the place they come from; the managed runtime and the
// shader system print their own).
void ExpectCleanRun(const ProgramRun& run)
{
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_NE(run.output.find("OPENGL LOG: Creating OpenGL ES"), std::string::npos) << run.output;
    for (const char* noise : {"(Filename:", "quarn error", "WARNING: Shader", "Player data archive not found"})
        EXPECT_EQ(run.output.find(noise), std::string::npos) << "a warning or an error:\n" << run.output;
}

// The brightness of a pixel (x from the left, y from the top).
int Brightness(const Image& image, int x, int y)
{
    const std::uint8_t* p = image.GetRowPtr(image.GetHeight() - 1 - y) + 4 * x;
    return p[0] + p[1] + p[2];
}

const std::uint8_t* Pixel(const Image& image, int x, int y)
{
    return image.GetRowPtr(image.GetHeight() - 1 - y) + 4 * x;
}

struct PictureCase
{
    const char* name;
    bool hardShadows;  // the data built with the sun's shadows hard
    std::vector<std::string> arguments;
    const char* golden;
};

void PrintTo(const PictureCase& c, std::ostream* out)
{
    *out << c.name;
}

class FirstScenePicture : public testing::TestWithParam<PictureCase>
{
};

TEST_P(FirstScenePicture, MatchesItsGoldenPicture)
{
    const PictureCase& c = GetParam();
    TemporaryFolder folder(std::string("picture-") + c.name);
    fs::path data;
    if (c.hardShadows)
    {
        data = BuildChangedData(folder.Path(), [](const fs::path& assets) {
            ReplaceInFile(assets / "Scenes/Main.json", "\"m_Type\": 2,\n          \"m_Strength\"",
                          "\"m_Type\": 1,\n          \"m_Strength\"");
        });
        ASSERT_FALSE(data.empty());
    }
    const ProgramRun run =
        RunProgram(OMBRA_PLAYER_PROGRAM, PlayerArguments(folder.Path(), data, c.arguments), folder.Path());
    ExpectCleanRun(run);
    Image frame;
    ASSERT_TRUE(png_file_test_support::LoadPNG((folder.Path() / "frame.png").string(), frame))
        << "the screenshot was written:\n"
        << run.output;
    ASSERT_EQ(frame.GetWidth(), kScreenWidth);
    ASSERT_EQ(frame.GetHeight(), kScreenHeight);
    EXPECT_EQ(CountMagentaPixels(frame), 0) << "no error-shader magenta anywhere";

    // What the picture shows, whatever the golden picture holds: the sky
    // (blue over red) behind everything at the top; the red cube's face
    // towards the sun brighter than its front face in its own shade; its
    // shadow on the ground, on the side away from the light (left of it),
    // darker than the open ground beside it.
    const std::uint8_t* sky = Pixel(frame, 160, 8);
    EXPECT_GT(sky[2], sky[0] + 40) << "the sky at the top";
    EXPECT_GT(Brightness(frame, 118, 118), Brightness(frame, 95, 118) + 30) << "the cube's lit face";
    EXPECT_LT(Brightness(frame, 66, 130), Brightness(frame, 40, 160) - 60) << "the cube's shadow on the ground";

    png_file_test_support::ExpectMatchesGoldenPNG(frame, c.golden);
}

INSTANTIATE_TEST_SUITE_P(
    FirstScene, FirstScenePicture,
    testing::Values(PictureCase{"SoftShadows", false, {}, "Data/first-scene-gles3.png"},
                    PictureCase{"SoftShadowsOnTheRenderThread", false, {"-force-gfx-mt"}, "Data/first-scene-gles3.png"},
                    PictureCase{"HardShadows", true, {}, "Data/first-scene-hard-gles3.png"}),
    [](const testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

// The paths a 2-D scene draws through: the scene's camera made orthographic
// and the red cube's material put on the 2-D colour-texture shader at half
// alpha (transparent queue, alpha blending, no depth write, no culling),
// with the forward loop, the sun's screen-space shadows and --screenshot as
// before. Through the cube both of its layers blend over the ground (the
// back faces, then the front ones: a quarter of the ground shows), the
// other objects still cast their shadows on the ground, and the picture
// matches its golden one.
TEST(FirstSceneOrthographic, TheTransparentQueueAndTheShadowsDrawThroughAnOrthographicCamera)
{
    TemporaryFolder folder("orthographic");
    const fs::path data = BuildChangedData(folder.Path(), [](const fs::path& assets) {
        ReplaceInFile(assets / "Scenes/Main.json", "\"orthographic\": false", "\"orthographic\": true");
        ReplaceInFile(assets / "Scenes/Main.json", "\"orthographic size\": 5.0", "\"orthographic size\": 3.0");
        ReplaceInFile(
            assets / "Scenes/MainShared.json", "\"shader\": \"Shaders/Lit.shader\"\n    },",
            "\"shader\": \"Shaders/Lit.shader\"\n    },\n    {\n      \"name\": \"Color Texture Shader\",\n"
            "      \"class\": \"Shader\",\n      \"shader\": \"Shaders/Scene2D/ColorTexture.shader\"\n    },");
        ReplaceInFile(
            assets / "Scenes/MainShared.json",
            "\"name\": \"Red Material\",\n      \"class\": \"Material\",\n      \"fields\": {\n"
            "        \"m_Name\": \"Red Material\",\n        \"m_Shader\": {\n          \"ref\": \"Lit Shader\"",
            "\"name\": \"Red Material\",\n      \"class\": \"Material\",\n      \"fields\": {\n"
            "        \"m_Name\": \"Red Material\",\n        \"m_Shader\": {\n          \"ref\": \"Color Texture "
            "Shader\"");
        ReplaceInFile(
            assets / "Scenes/MainShared.json",
            "\"r\": 0.85,\n                \"g\": 0.22,\n                \"b\": 0.18,\n                \"a\": 1.0",
            "\"r\": 0.85,\n                \"g\": 0.22,\n                \"b\": 0.18,\n                \"a\": 0.5");
    });
    ASSERT_FALSE(data.empty());
    const ProgramRun run = RunProgram(OMBRA_PLAYER_PROGRAM, PlayerArguments(folder.Path(), data, {}), folder.Path());
    ExpectCleanRun(run);
    Image frame;
    ASSERT_TRUE(png_file_test_support::LoadPNG((folder.Path() / "frame.png").string(), frame)) << run.output;
    ASSERT_EQ(frame.GetWidth(), kScreenWidth);
    ASSERT_EQ(frame.GetHeight(), kScreenHeight);
    EXPECT_EQ(CountMagentaPixels(frame), 0);

    const std::uint8_t* ground = Pixel(frame, 40, 200);
    const std::uint8_t* cube = Pixel(frame, 70, 112);
    const int tint[3] = {217, 56, 46};  // the material's colour, 0.85 0.22 0.18
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(cube[c], (ground[c] + 3 * tint[c]) / 4, 4) << "channel " << c << " of the cube blended twice";
    EXPECT_LT(Brightness(frame, 100, 150), Brightness(frame, 100, 200) - 60) << "the sphere's shadow";
    EXPECT_LT(Brightness(frame, 205, 140), Brightness(frame, 240, 200) - 60) << "the blue cube's shadow";

    png_file_test_support::ExpectMatchesGoldenPNG(frame, "Data/first-scene-orthographic-gles3.png");
}

// A --screenshot file the player cannot write fails the run with the
// engine's report and the player's own line, never exit 0 without the
// picture: a folder that is not there, and a folder standing where the file
// should be (nothing removes it, nothing is written over it).
TEST(FirstSceneScreenshot, AScreenshotThatCannotBeWrittenFailsTheRun)
{
    TemporaryFolder folder("screenshot");
    const fs::path inTheWay = folder.Path() / "in-the-way.png";
    fs::create_directories(inTheWay);
    WriteFile(inTheWay / "kept.txt", "kept");
    for (const fs::path& path : {folder.Path() / "missing" / "frame.png", inTheWay})
    {
        SCOPED_TRACE(path.string());
        const ProgramRun run = RunProgram(
            OMBRA_PLAYER_PROGRAM, {"--headless", "--frames", "3", "--screen", "64x48", "--screenshot", path.string()},
            folder.Path());
        EXPECT_EQ(run.status, 1) << run.output << run.errors;
        // Both are errors, on the error stream.
        EXPECT_NE(run.errors.find("Failed to store screen shot (" + path.string() + ")"), std::string::npos)
            << run.errors;
        EXPECT_NE(run.errors.find("ombra: the screenshot was not written to '" + path.string() + "'"),
                  std::string::npos)
            << run.errors;
    }
    EXPECT_EQ(ReadFile(inTheWay / "kept.txt"), "kept");
}

// The data builder writes the same bytes from the same content: every file
// of two builds of Assets/ is the same.
TEST(FirstSceneData, TheContentBuildsByteIdenticalDataTwice)
{
    TemporaryFolder first("data-first");
    TemporaryFolder second("data-second");
    const fs::path a = BuildChangedData(first.Path());
    const fs::path b = BuildChangedData(second.Path());
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    int files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(a))
    {
        if (!entry.is_regular_file())
            continue;
        const fs::path relative = fs::relative(entry.path(), a);
        ASSERT_TRUE(fs::exists(b / relative)) << relative;
        EXPECT_TRUE(ReadFile(entry.path()) == ReadFile(b / relative)) << relative << " differs";
        ++files;
    }
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(b))
    {
        if (entry.is_regular_file())
        {
            EXPECT_TRUE(fs::exists(a / fs::relative(entry.path(), b))) << fs::relative(entry.path(), b);
        }
    }
    EXPECT_TRUE(fs::exists(a / "level0") && fs::exists(a / "sharedassets0.assets")) << "the scene's files";
    EXPECT_GT(files, 10);
}

// Content the scene cannot be drawn from: the builder refuses it with the
// place and the reason, or (a material without a shader) the player draws
// the error shader's magenta where it stands, which the picture test counts.
// Each case builds the whole content folder, so each is a test of its own.
struct BrokenContentCase
{
    const char* name;
    const char* file;  // below Assets/
    const char* from;
    const char* to;
    const char* refusal;  // the builder's message; null: it builds
};

void PrintTo(const BrokenContentCase& c, std::ostream* out)
{
    *out << c.name;
}

class BrokenContent : public testing::TestWithParam<BrokenContentCase>
{
};

TEST_P(BrokenContent, IsRefusedOrShows)
{
    const BrokenContentCase& c = GetParam();
    TemporaryFolder folder("broken");
    const fs::path assets = folder.Path() / "Assets";
    fs::copy(OMBRA_ASSETS_FOLDER, assets, fs::copy_options::recursive);
    ReplaceInFile(assets / c.file, c.from, c.to);
    const ProgramRun build = BuildData(assets, folder.Path() / "Data", folder.Path());
    if (c.refusal != nullptr)
    {
        EXPECT_NE(build.status, 0) << "the builder refused it";
        EXPECT_NE((build.output + build.errors).find(c.refusal), std::string::npos) << build.output << build.errors;
        EXPECT_FALSE(fs::exists(folder.Path() / "Data/level0")) << "nothing written";
        return;
    }
    ASSERT_EQ(build.status, 0) << build.output << build.errors;
    const ProgramRun run =
        RunProgram(OMBRA_PLAYER_PROGRAM, PlayerArguments(folder.Path(), folder.Path() / "Data", {}), folder.Path());
    EXPECT_EQ(run.status, 0) << run.output;
    Image frame;
    ASSERT_TRUE(png_file_test_support::LoadPNG((folder.Path() / "frame.png").string(), frame));
    EXPECT_GT(CountMagentaPixels(frame), 100) << "the error shader draws the cube";
}

constexpr const char* kRedShader =
    "\"m_Name\": \"Red Material\",\n        \"m_Shader\": {\n          \"ref\": \"Lit Shader\"\n        },";

INSTANTIATE_TEST_SUITE_P(
    FirstSceneData, BrokenContent,
    testing::Values(
        BrokenContentCase{"UnknownShader", "Scenes/MainShared.json", kRedShader,
                          "\"m_Name\": \"Red Material\",\n        \"m_Shader\": {\n          \"ref\": \"No Such "
                          "Shader\"\n        },",
                          "No Such Shader"},
        BrokenContentCase{"MissingMaterial", "Scenes/Main.json", "\"ref\": \"Red Material\"",
                          "\"ref\": \"No Such Material\"", "No Such Material"},
        BrokenContentCase{"ShaderThatDoesNotCompile", "Shaders/Lit.shader", "#pragma pass \"FORWARD_DELTA\"",
                          "#pragma pass \"FORWARD_DELTA\"\n#ifdef VERTEX\nvoid broken() { undeclaredName; }\n#endif",
                          "Shaders/Lit.shader:"},
        BrokenContentCase{"MaterialWithoutShader", "Scenes/MainShared.json", kRedShader,
                          "\"m_Name\": \"Red Material\",\n        \"m_Shader\": null,", nullptr}),
    [](const testing::TestParamInfo<BrokenContentCase>& info) { return std::string(info.param.name); });
}  // namespace first_scene_player_tests
