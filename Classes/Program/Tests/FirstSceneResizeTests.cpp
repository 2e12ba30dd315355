// A screen resized while the player runs: the cameras' aspects follow the
// new size, so the picture is the one a player started at that size draws
// (the sphere stays round), never the old aspect stretched over the new
// screen. Headless, the player program resizes its screen from a script;
// under Xvfb (the FirstScene.ResizedWindowUnderXvfb test runs this binary
// there) the shell in this process runs in a window the test resizes
// through the window system.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Classes/OmbraAppController.h"
#include "Classes/Program/Tests/FirstSceneSupport.h"
#include "Classes/Tests/ShellTestSupport.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/Textures/Tests/PngFileTestSupport.h"

namespace first_scene_resize_tests
{
using namespace first_scene;

// The size the screen starts at and the one it is resized to.
constexpr int kStartWidth = 240;
constexpr int kStartHeight = 240;
constexpr int kResizedWidth = 480;
constexpr int kResizedHeight = 240;

// Channels more than one level apart (the pictures of equal size).
int DifferingChannels(const Image& a, const Image& b)
{
    int differing = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth() * 4; ++x)
            differing += std::abs(int(a.GetRowPtr(y)[x]) - int(b.GetRowPtr(y)[x])) > 1 ? 1 : 0;
    return differing;
}

void ExpectSamePictures(const fs::path& resized, const fs::path& started)
{
    Image a, b;
    ASSERT_TRUE(png_file_test_support::LoadPNG(resized.string(), a)) << resized;
    ASSERT_TRUE(png_file_test_support::LoadPNG(started.string(), b)) << started;
    ASSERT_EQ(a.GetWidth(), kResizedWidth);
    ASSERT_EQ(a.GetHeight(), kResizedHeight);
    ASSERT_EQ(b.GetWidth(), kResizedWidth);
    ASSERT_EQ(b.GetHeight(), kResizedHeight);
    EXPECT_EQ(DifferingChannels(a, b), 0) << "the resized screen draws what a screen of its size draws";
}

std::string Screen(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

TEST(FirstSceneResize, AScreenResizedMidRunDrawsWhatOneStartedAtItsSizeDraws)
{
    TemporaryFolder folder("resize");
    const fs::path script = folder.Path() / "script.txt";
    WriteFile(script, "170 resize " + std::to_string(kResizedWidth) + " " + std::to_string(kResizedHeight) + "\n");
    const ProgramRun resized =
        RunProgram(OMBRA_PLAYER_PROGRAM,
                   {"--headless", "--frames", std::to_string(kFrames), "--screen", Screen(kStartWidth, kStartHeight),
                    "--script", script.string(), "--screenshot", (folder.Path() / "resized.png").string()},
                   folder.Path());
    ASSERT_EQ(resized.status, 0) << resized.output << resized.errors;
    const ProgramRun started =
        RunProgram(OMBRA_PLAYER_PROGRAM,
                   {"--headless", "--frames", std::to_string(kFrames), "--screen",
                    Screen(kResizedWidth, kResizedHeight), "--screenshot", (folder.Path() / "started.png").string()},
                   folder.Path());
    ASSERT_EQ(started.status, 0) << started.output << started.errors;
    ExpectSamePictures(folder.Path() / "resized.png", folder.Path() / "started.png");
}

// --- a real window under Xvfb ----------------------------------------------------------------

// Counts the scene camera's renders (one a frame) and, at the one asked for,
// resizes the window through SDL (the window system then reports the new
// size as for a user's resize).
struct WindowResizer
{
    static void BeforeCameraRender(Camera&)
    {
        if (++s_Frame != s_ResizeAtFrame)
            return;
        void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (sdl == nullptr)
            return;
        using CurrentWindow = void* (*)();
        using SetSize = void (*)(void*, int, int);
        auto current = reinterpret_cast<CurrentWindow>(dlsym(sdl, "SDL_GL_GetCurrentWindow"));
        auto setSize = reinterpret_cast<SetSize>(dlsym(sdl, "SDL_SetWindowSize"));
        if (current != nullptr && setSize != nullptr && current() != nullptr)
        {
            setSize(current(), kResizedWidth, kResizedHeight);
            s_Resized = true;
        }
        dlclose(sdl);
    }
    static inline int s_Frame = 0;
    static inline int s_ResizeAtFrame = 0;
    static inline bool s_Resized = false;
};

// One windowed run of the shell in this process on `data`, `frames` frames
// at `width` x `height` points, resized at frame `resizeAt` (0: never); the
// screenshot goes to `shot`. Its exit status.
int RunWindow(const fs::path& folder, const fs::path& data, int width, int height, int resizeAt, const fs::path& shot)
{
    WindowResizer::s_Frame = 0;
    WindowResizer::s_ResizeAtFrame = resizeAt;
    WindowResizer::s_Resized = false;
    GetGlobalCallbacks().cameraPreRender.Register(&WindowResizer::BeforeCameraRender);
    OmbraAppController controller;
    const int status = shell_test::RunShell(controller, folder.string(),
                                            {"--data-folder", data.string(), "--frames", "60", "--screen",
                                             Screen(width, height) + "@1", "--screenshot", shot.string()},
                                            "", false);
    GetGlobalCallbacks().cameraPreRender.Unregister(&WindowResizer::BeforeCameraRender);
    return status;
}

TEST(FirstSceneResize, AResizedWindowDrawsWhatAWindowOfItsSizeDraws)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0' || std::getenv("OMBRA_TEST_OWN_DISPLAY") == nullptr)
        GTEST_SKIP() << "no display of the test's own (FirstScene.ResizedWindowUnderXvfb runs this under xvfb-run)";
    TemporaryFolder folder("resize-window");
    // A window's frames follow real time: without the splash the scene is
    // the same whenever a frame is drawn.
    const fs::path data = BuildChangedData(folder.Path(), [](const fs::path& assets) {
        ReplaceInFile(assets / "Project/GlobalGameManagers.json", "\"m_ShowOmbraSplashScreen\": true",
                      "\"m_ShowOmbraSplashScreen\": false");
    });
    ASSERT_FALSE(data.empty());
    ASSERT_EQ(RunWindow(folder.Path(), data, kStartWidth, kStartHeight, 20, folder.Path() / "resized.png"), 0);
    ASSERT_TRUE(WindowResizer::s_Resized) << "the window was resized";
    ASSERT_EQ(RunWindow(folder.Path(), data, kResizedWidth, kResizedHeight, 0, folder.Path() / "started.png"), 0);
    ExpectSamePictures(folder.Path() / "resized.png", folder.Path() / "started.png");
}
}  // namespace first_scene_resize_tests
