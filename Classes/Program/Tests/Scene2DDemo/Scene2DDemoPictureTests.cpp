// The 2-D scene demo as the player shows it: the program started as CI
// starts it, headless on llvmpipe at 512 x 384 (level 1, half a pixel per
// point), 200 frames of its virtual 60 Hz clock (the engine's splash has
// gone by then), its last frame written with --screenshot and compared with
// Data/scene2d-demo-gles3.png within one level per channel; the same on the
// render thread (-force-gfx-mt); and a headless script that taps the star
// sprite (red in the second picture) and sends the shell's memory warning.
// Besides the golden comparison, the picture's rules are read from its
// pixels: every station symbol of the row a ring of the theme's width around
// a filled centre, and the vehicle bodies lying along their line.

#include <gtest/gtest.h>

#include <cstdlib>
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
    // The scene's own log lines come alone: no stack trace line of the
    // managed caller, no made-up place.
    for (const char* noise :
         {"Exception", "quarn error", "WARNING: Shader", "could not be loaded", "no region on the loaded font pages",
          "Player data archive not found", "(Filename:", "Game.SceneFramework:"})
        EXPECT_EQ(run.output.find(noise), std::string::npos) << noise << ":\n" << run.output;
}

const std::uint8_t* Pixel(const Image& image, int x, int y)
{
    return image.GetRowPtr(image.GetHeight() - 1 - y) + 4 * x;
}

// The station row: ten themed symbols at y = 300 points from x = -450 in
// steps of 90, in pixels from the top left. The theme's station style paints
// the centre white and a ring of 6 points (3 pixels) in its ink; the
// background is white as well.
constexpr int kSymbolRow = 42;
constexpr int kFirstSymbolColumn = 31;
constexpr int kSymbolStep = 45;
constexpr int kSymbolCount = 10;
constexpr int kSquareSymbol = 1;
constexpr int kRingPixels = 3;
constexpr std::uint8_t kCentre[] = {255, 255, 255};
constexpr std::uint8_t kRing[] = {44, 44, 52};
constexpr std::uint8_t kBackdrop[] = {255, 255, 255};

bool Near(const std::uint8_t* pixel, const std::uint8_t (&colour)[3])
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(pixel[i] - colour[i]) > 3)
            return false;
    return true;
}

std::string Describe(const std::uint8_t* pixel)
{
    return "(" + std::to_string(pixel[0]) + ", " + std::to_string(pixel[1]) + ", " + std::to_string(pixel[2]) + ")";
}

// From a symbol's centre pixel outward: how many pixels of centre colour,
// then of ring colour, and the first pixel past the ring.
struct Runs
{
    int centre = 0;
    int ring = 0;
    const std::uint8_t* after = nullptr;
};

Runs Scan(const Image& image, int x, int y, int dx, int dy)
{
    Runs runs;
    for (; runs.centre < 40 && Near(Pixel(image, x, y), kCentre); ++runs.centre, x += dx, y += dy)
    {
    }
    for (; runs.ring < 40 && Near(Pixel(image, x, y), kRing); ++runs.ring, x += dx, y += dy)
    {
    }
    runs.after = Pixel(image, x, y);
    return runs;
}

// Every symbol of the row a ring on all four sides around a filled centre:
// at least two pixels across (corners mitre it wider), the backdrop past
// it; the square's ring exactly the style's width.
void ExpectRingedStationSymbols(const Image& frame)
{
    constexpr int kDirections[][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int i = 0; i < kSymbolCount; ++i)
    {
        const int column = kFirstSymbolColumn + kSymbolStep * i;
        SCOPED_TRACE("station symbol " + std::to_string(i));
        ASSERT_TRUE(Near(Pixel(frame, column, kSymbolRow), kCentre))
            << "a filled centre: " << Describe(Pixel(frame, column, kSymbolRow));
        for (const auto& direction : kDirections)
        {
            SCOPED_TRACE("direction " + std::to_string(direction[0]) + ", " + std::to_string(direction[1]));
            const Runs runs = Scan(frame, column, kSymbolRow, direction[0], direction[1]);
            EXPECT_GE(runs.ring, kRingPixels - 1);
            EXPECT_LE(runs.ring, 3 * kRingPixels);
            if (i == kSquareSymbol)
            {
                EXPECT_EQ(runs.ring, kRingPixels);
            }
            EXPECT_TRUE(Near(runs.after, kBackdrop)) << "past the ring: " << Describe(runs.after);
        }
    }
}

// The vehicle bodies on the plain line (y = 120 points, pixel row 132), 26
// points wide and 39 long, at x = -330 and -230 points: lying along the line,
// their width of 13 pixels spans the column through their centres.
constexpr int kLineRow = 132;
constexpr int kVehicleColumns[] = {91, 141};
constexpr int kVehicleWidthPixels = 13;
constexpr std::uint8_t kVehicle[] = {220, 60, 60};

void ExpectVehiclesAlongTheLine(const Image& frame)
{
    for (int column : kVehicleColumns)
    {
        SCOPED_TRACE("vehicle at column " + std::to_string(column));
        ASSERT_TRUE(Near(Pixel(frame, column, kLineRow), kVehicle)) << Describe(Pixel(frame, column, kLineRow));
        int top = kLineRow, bottom = kLineRow;
        while (top > 0 && Near(Pixel(frame, column, top - 1), kVehicle))
            --top;
        while (bottom + 1 < kHeight && Near(Pixel(frame, column, bottom + 1), kVehicle))
            ++bottom;
        EXPECT_NEAR(bottom - top + 1, kVehicleWidthPixels, 1);
    }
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
    ExpectRingedStationSymbols(frame);
    ExpectVehiclesAlongTheLine(frame);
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
    // A managed log line of the scene (ExpectCleanRun saw it come alone).
    EXPECT_NE(run.output.find("Scene screen: orientation "), std::string::npos) << run.output;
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
