// The 2-D scene demo as the player shows it: the program started as CI
// starts it, headless on llvmpipe at 512 x 384 (level 1, half a pixel per
// point), 200 frames of its virtual 60 Hz clock (the engine's splash has
// gone by then), its last frame written with --screenshot and compared with
// Data/scene2d-demo-gles3.png within one level per channel; the same on the
// render thread (-force-gfx-mt); and a headless script that taps the star
// sprite (red in the second picture) and sends the shell's memory warning.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Program/Tests/FirstSceneSupport.h"

namespace scene2d_demo_picture_tests
{
using namespace first_scene;

constexpr int kWidth = 512;
constexpr int kHeight = 384;
constexpr int kDemoFrames = 200;
// The star sprite (the demo's tap sprite) at (-440, -250) points of the
// 1024 x 768 stage centred on the screen: window pixels from the top left.
constexpr int kStarX = 36;
constexpr int kStarY = 317;

std::vector<std::string> DemoArguments(const fs::path& folder, const std::vector<std::string>& extra)
{
    std::vector<std::string> arguments = {"--headless",
                                          "--frames",
                                          std::to_string(kDemoFrames),
                                          "--screen",
                                          "512x384@1",
                                          "--screenshot",
                                          (folder / "frame.png").string(),
                                          "--data-folder",
                                          (fs::path(OMBRA_DEMO_FOLDER) / "Data").string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

// Exit 0, nothing on the error stream, the OpenGL ES device, no warning,
// error or exception reported.
void ExpectCleanRun(const ProgramRun& run)
{
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_NE(run.output.find("OPENGL LOG: Creating OpenGL ES"), std::string::npos) << run.output;
    for (const char* noise : {"Exception", "quarn error", "WARNING: Shader", "could not be loaded",
                              "no region on the loaded font pages", "Player data archive not found"})
        EXPECT_EQ(run.output.find(noise), std::string::npos) << noise << ":\n" << run.output;
}

const std::uint8_t* Pixel(const Image& image, int x, int y)
{
    return image.GetRowPtr(image.GetHeight() - 1 - y) + 4 * x;
}

bool Screenshot(const fs::path& folder, const ProgramRun& run, Image& frame)
{
    const bool loaded = png_file_test_support::LoadPNG((folder / "frame.png").string(), frame);
    EXPECT_TRUE(loaded) << "the screenshot was written:\n" << run.output;
    return loaded;
}

class Scene2DDemoPicture : public testing::TestWithParam<const char*>
{
};

TEST_P(Scene2DDemoPicture, MatchesItsGoldenPicture)
{
    const std::string option = GetParam();
    TemporaryFolder folder("scene2d-demo" + option);
    const std::vector<std::string> extra = option.empty() ? std::vector<std::string>{} : std::vector{option};
    const ProgramRun run = RunProgram(OMBRA_PLAYER_PROGRAM, DemoArguments(folder.Path(), extra), folder.Path());
    ExpectCleanRun(run);
    Image frame;
    ASSERT_TRUE(Screenshot(folder.Path(), run, frame));
    ASSERT_EQ(frame.GetWidth(), kWidth);
    ASSERT_EQ(frame.GetHeight(), kHeight);
    EXPECT_EQ(CountMagentaPixels(frame), 0) << "no error-shader magenta anywhere";
    // The white background, and the ink of the star on it.
    const std::uint8_t* background = Pixel(frame, 500, 10);
    EXPECT_GT(background[0] + background[1] + background[2], 700);
    const std::uint8_t* star = Pixel(frame, kStarX, kStarY);
    EXPECT_LT(star[0] + star[1] + star[2], 300) << "the star in its ink";
    png_file_test_support::ExpectMatchesGoldenPNG(frame, "Data/scene2d-demo-gles3.png");
}

INSTANTIATE_TEST_SUITE_P(Scene2DDemo, Scene2DDemoPicture, testing::Values("", "-force-gfx-mt"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(*info.param == '\0' ? "Direct" : "OnTheRenderThread");
                         });

TEST(Scene2DDemoScript, ATapTurnsTheStarRedAndTheMemoryWarningReportsNothing)
{
    TemporaryFolder folder("scene2d-demo-tap");
    WriteFile(folder.Path() / "tap.script", "# the star, then the shell's memory warning\n"
                                            "180 touch 1 began " +
                                                std::to_string(kStarX) + " " + std::to_string(kStarY) +
                                                "\n"
                                                "182 touch 1 ended " +
                                                std::to_string(kStarX) + " " + std::to_string(kStarY) +
                                                "\n"
                                                "185 memory-warning\n");
    const ProgramRun run =
        RunProgram(OMBRA_PLAYER_PROGRAM,
                   DemoArguments(folder.Path(), {"--script", (folder.Path() / "tap.script").string()}), folder.Path());
    ExpectCleanRun(run);
    Image frame;
    ASSERT_TRUE(Screenshot(folder.Path(), run, frame));
    ASSERT_EQ(frame.GetWidth(), kWidth);
    const std::uint8_t* star = Pixel(frame, kStarX, kStarY);
    EXPECT_GT(star[0], 180) << "red";
    EXPECT_LT(star[1], 90);
    EXPECT_LT(star[2], 90);
    EXPECT_EQ(CountMagentaPixels(frame), 0);
}

}  // namespace scene2d_demo_picture_tests
