// The frame of the player's first scene against an empty scene.
//
// Each run starts the shell as the player starts it (headless, the default
// 1024 x 768 screen, the headless host's virtual 60 Hz clock) and lets it
// draw until the first scene is shown (loaded, activated, the engine's splash
// finished: OmbraIsFirstSceneShown), then kSettleFrames more; then it times
// kMeasuredFrames frames between two frames the displays resolve:
//
//   <scene>/mainThread/<device>  the main thread's CPU time per frame (the
//                                player loop and, drawing direct, the
//                                device's own work; never time spent waiting)
//   <scene>/wholeFrame/<device>  the wall-clock time per frame
//
// <scene> is FirstScene (the 3-D scene demo's data, Assets/Scene3DDemo) or EmptyScene (the same
// project whose first scene is EmptyScene.json beside this file: the camera
// with a solid-colour clear and nothing else, built into a temporary folder
// at start). <device> is gles (OpenGL ES on llvmpipe), gles-mt (the same with
// -force-gfx-mt: OpenGL ES devices are always created direct, so this checks
// that the option costs nothing there), metal and metal-mt (the Metal back end
// on its stand-in, with -force-gfx-direct and behind the threaded device
// client with its render thread) and null (the player without the shell on
// the null device, the scene loaded before the first frame: the engine's
// main-thread work with nothing drawn). The goal: FirstScene's main-thread time at
// most 3x EmptyScene's. Drawing direct on llvmpipe, the main thread also runs
// the driver's vertex shading and binning, work a GPU does itself; the
// stand-in's encoding is cheap, so its figures show the engine's own share.
//
// Every run is a child process of its own (the engine starts once per
// process, as the player's does), its log thrown away; it ends as soon as
// its figures are out. Ratios against the empty scene:
//   FirstSceneBenchmarks --benchmark_format=json > scene.json
//   Benchmarks/ratios.py scene.json
//
// MenuStartup/againstEmptyScene times the launch of the player program
// ("ombra --headless --frames 400 -startup-timings") to the end of the first
// frame of its first scene, after the engine's splash (150 frames of the
// headless host's virtual clock, drawn as fast as they go): on the player's
// own data (the game: that frame starts its scripts, which build the main
// menu over the menu map, and draws it) and on the empty scene's data, the
// two alternating so that both see the same machine. The figures are the
// "first frame of the first scene" mark's time since the process started, as
// the program prints it. The iteration's time is the menu's; the counters
// give the medians of both, of their ratio (the goal: at most 2) and of the
// engine's own first frame (the "first frame" mark, under the splash) on
// each.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "Benchmarks/Player/PlayerRunTiming.h"
#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/Ombra/RenderPluginDelegate.h"
#include "Classes/OmbraAppController.h"
#include "Classes/Tests/ShellTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Scripting/Startup/ScriptingRuntimeStartup.h"

namespace
{
namespace fs = std::filesystem;
using player_run_timing::Median;
using player_run_timing::RunInChild;
using player_run_timing::ThreadSeconds;
using player_run_timing::TimingController;
using player_run_timing::WallSeconds;

// Frames after the scene is shown before the measured ones (its first frames
// make what it draws for the first time), the measured frames, and the most
// frames a run may take to show the scene: the splash holds it for at least
// 150 frames and then as long as the load takes on the wall clock.
constexpr int kSettleFrames = 30;
constexpr int kMeasuredFrames = 240;
constexpr int kMaxFrames = 200000;

// The figures of a run: main-thread CPU seconds and wall-clock seconds per
// measured frame, written to the parent's pipe; the child then ends at once.
[[noreturn]] void SendFiguresAndExit(int channel, double mainPerFrame, double wallPerFrame)
{
    const double figures[2] = {mainPerFrame, wallPerFrame};
    const bool written = write(channel, figures, sizeof figures) == ssize_t(sizeof figures);
    _exit(written ? 0 : 1);
}

// Counts the frames the displays resolve once the first scene is shown and
// reads both clocks at the first and the last measured one, on the thread
// that resolves the frames (the render thread behind the threaded client).
class TimingDelegate final : public RenderPluginDelegate
{
public:
    TimingDelegate(pthread_t mainThread, int channel) : m_MainThread(mainThread), m_Channel(channel) {}

    void OnFrameResolved() override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_Frames == 0 && !OmbraIsFirstSceneShown())
            return;
        ++m_Frames;
        if (m_Frames == kSettleFrames || m_Frames == kSettleFrames + kMeasuredFrames)
        {
            const int end = m_Frames == kSettleFrames ? 0 : 1;
            m_Main[end] = ThreadSeconds(m_MainThread);
            m_Wall[end] = WallSeconds();
        }
        if (m_Frames == kSettleFrames + kMeasuredFrames)
            SendFiguresAndExit(m_Channel, (m_Main[1] - m_Main[0]) / kMeasuredFrames,
                               (m_Wall[1] - m_Wall[0]) / kMeasuredFrames);
    }

private:
    std::mutex m_Lock;
    pthread_t m_MainThread;
    int m_Channel;
    int m_Frames = 0;
    double m_Main[2] = {};
    double m_Wall[2] = {};
};

// The null device's run: the player started in this process without the
// shell, the scene loaded before the first frame, then the same frames.
[[noreturn]] void RunOnNullDevice(const fs::path& data, int channel)
{
    RuntimeInitialize();
    SetScriptingRuntimeFolders(core::string(), core::string());
    NullGfxDevice device;
    bool started = PlayerInitEngineNoGraphics(core::string(data.string().c_str()),
                                              core::string(data.parent_path().string().c_str()));
    if (started)
    {
        SetGfxDevice(&device);
        started = PlayerInitEngineGraphics();
    }
    if (!started)
        _exit(1);
    PlayerLoadFirstScene(false);
    SetRenderingEnabled(true);
    for (int frame = 0; frame < kSettleFrames; ++frame)
        PlayerLoop();
    const double main = ThreadSeconds(pthread_self());
    const double wall = WallSeconds();
    for (int frame = 0; frame < kMeasuredFrames; ++frame)
        PlayerLoop();
    SendFiguresAndExit(channel, (ThreadSeconds(pthread_self()) - main) / kMeasuredFrames,
                       (WallSeconds() - wall) / kMeasuredFrames);
}

struct Device
{
    const char* name;
    std::vector<std::string> arguments;
    bool shell;  // false: the player without the shell, on the null device
};
const Device kDevices[] = {
    {"gles", {}, true},
    {"gles-mt", {"-force-gfx-mt"}, true},
    {"metal", {"-gfx-api", "metal", "-force-gfx-direct"}, true},
    {"metal-mt", {"-gfx-api", "metal", "-force-gfx-mt"}, true},
    {"null", {}, false},
};

fs::path TemporaryFolder()
{
    return fs::temp_directory_path() / ("ombra-first-scene-bench-" + std::to_string(::getpid()));
}

// The project with the empty scene in place of the first scene, built by the
// data builder once per process; empty when the build failed.
const fs::path& EmptySceneData()
{
    static const fs::path data = [] {
        const fs::path assets = TemporaryFolder() / "Assets";
        const fs::path out = TemporaryFolder() / "EmptyData";
        std::error_code error;
        fs::remove_all(TemporaryFolder(), error);
        fs::create_directories(assets.parent_path());
        fs::copy(OMBRA_ASSETS_FOLDER, assets, fs::copy_options::recursive, error);
        if (!error)
            fs::copy_file(OMBRA_EMPTY_SCENE, assets / "Scenes/Main.json", fs::copy_options::overwrite_existing, error);
        const std::string command = std::string("'") + OMBRA_DATABUILD + "' --assets '" + assets.string() +
                                    "' --build Scene3DDemo/Build.json --out '" + out.string() + "' --generated '" +
                                    OMBRA_GENERATED_ASSETS + "' >/dev/null 2>&1";
        if (error || std::system(command.c_str()) != 0)
            return fs::path();
        // The managed metadata the build puts beside the built data.
        fs::copy(fs::path(OMBRA_SCENE3D_DATA_FOLDER) / "Managed", out / "Managed", fs::copy_options::recursive, error);
        return error ? fs::path() : out;
    }();
    return data;
}

// One run of the player in a child process, its output to /dev/null; the
// main thread's CPU time and the wall-clock time per measured frame come back
// through a pipe. A run whose scene never showed sends nothing.
bool RunPlayer(const fs::path& bundle, const fs::path& data, const Device& device,
               const std::vector<std::string>& arguments, double (&perFrame)[2])
{
    return RunInChild(perFrame, [&](int channel) {
        if (!device.shell)
            RunOnNullDevice(data, channel);
        TimingController<TimingDelegate> controller(pthread_self(), channel);
        shell_test::RunShell(controller, bundle.string(), arguments);
        // Past here the frames ran out before the measured ones were done.
    });
}

enum class Measure
{
    kMainThread,
    kWholeFrame
};

void SceneFrame(benchmark::State& state, bool emptyScene, Measure measure, const Device* device)
{
    const fs::path data = emptyScene ? EmptySceneData() : fs::path(OMBRA_SCENE3D_DATA_FOLDER);
    if (data.empty())
    {
        state.SkipWithError("the empty scene's data did not build");
        return;
    }
    const fs::path bundle = TemporaryFolder() / "bundle";
    fs::create_directories(bundle);
    std::vector<std::string> arguments = {"--frames", std::to_string(kMaxFrames), "--data-folder", data.string()};
    arguments.insert(arguments.end(), device->arguments.begin(), device->arguments.end());
    double mainSeconds = 0.0;
    double wallSeconds = 0.0;
    for (auto _ : state)
    {
        double perFrame[2] = {};
        if (!RunPlayer(bundle, data, *device, arguments, perFrame))
        {
            state.SkipWithError("the player did not show the scene and run the measured frames");
            return;
        }
        mainSeconds += perFrame[0];
        wallSeconds += perFrame[1];
        state.SetIterationTime(measure == Measure::kMainThread ? perFrame[0] : perFrame[1]);
    }
    const double runs = double(state.iterations());
    state.counters["main_ms"] = mainSeconds / runs * 1e3;
    state.counters["frame_ms"] = wallSeconds / runs * 1e3;
}

// The start-up marks of one launch, in milliseconds since the process
// started (negative when the run failed or printed no such mark).
struct LaunchTimes
{
    double engineFirstFrame = -1.0;
    double sceneFirstFrame = -1.0;
    bool Complete() const { return engineFirstFrame > 0.0 && sceneFirstFrame > 0.0; }
};

// One launch of the player program on `data` with its start-up timings, in
// a home of its own below the temporary folder (its per-user files kept
// between launches, as a person's are).
LaunchTimes Launch(const fs::path& data)
{
    const fs::path home = TemporaryFolder() / "home";
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u OMBRA_DATA_FOLDER HOME='" + home.string() +
                                "' XDG_DATA_HOME='" + (home / "data").string() + "' XDG_CONFIG_HOME='" +
                                (home / "config").string() + "' XDG_CACHE_HOME='" + (home / "cache").string() + "' '" +
                                OMBRA_PLAYER_PROGRAM + "' --headless --frames 400 -startup-timings --data-folder '" +
                                data.string() + "' 2>/dev/null";
    LaunchTimes times;
    std::FILE* output = popen(command.c_str(), "r");
    if (output == nullptr)
        return times;
    char line[512];
    while (std::fgets(line, sizeof line, output) != nullptr)
    {
        // "<phase ms> <total ms>  <phase ended>"
        double phase = 0.0;
        double sinceStart = 0.0;
        char name[128] = {};
        if (std::sscanf(line, " %lf %lf %127[^\n]", &phase, &sinceStart, name) != 3)
            continue;
        if (std::string(name) == "first frame")
            times.engineFirstFrame = sinceStart;
        else if (std::string(name) == "first frame of the first scene")
            times.sceneFirstFrame = sinceStart;
    }
    return pclose(output) == 0 ? times : LaunchTimes();
}

void MenuStartup(benchmark::State& state)
{
    const fs::path empty = EmptySceneData();
    if (empty.empty())
    {
        state.SkipWithError("the empty scene's data did not build");
        return;
    }
    const fs::path game(OMBRA_GAME_DATA_FOLDER);
    // One launch of each first: the driver's shader cache and the files the
    // game writes on a first launch are in place for the measured ones.
    if (!Launch(game).Complete() || !Launch(empty).Complete())
    {
        state.SkipWithError("the player did not print its first scene's start-up timings");
        return;
    }
    std::vector<double> menus, empties, ratios, engineMenus, engineEmpties;
    for (auto _ : state)
    {
        const LaunchTimes menu = Launch(game);
        const LaunchTimes bare = Launch(empty);
        if (!menu.Complete() || !bare.Complete())
        {
            state.SkipWithError("the player did not print its first scene's start-up timings");
            return;
        }
        menus.push_back(menu.sceneFirstFrame);
        empties.push_back(bare.sceneFirstFrame);
        ratios.push_back(menu.sceneFirstFrame / bare.sceneFirstFrame);
        engineMenus.push_back(menu.engineFirstFrame);
        engineEmpties.push_back(bare.engineFirstFrame);
        state.SetIterationTime(menu.sceneFirstFrame / 1e3);
    }
    state.counters["menu_ms"] = Median(menus);
    state.counters["empty_scene_ms"] = Median(empties);
    state.counters["ratio"] = Median(ratios);
    state.counters["engine_frame_game_ms"] = Median(engineMenus);
    state.counters["engine_frame_empty_ms"] = Median(engineEmpties);
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("MenuStartup/againstEmptyScene", MenuStartup)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
    for (const Device& device : kDevices)
        for (const bool emptyScene : {false, true})
            for (const Measure measure : {Measure::kMainThread, Measure::kWholeFrame})
            {
                if (!device.shell && measure == Measure::kWholeFrame)
                    continue;  // nothing waits for a device: the same figure
                const std::string name = std::string(emptyScene ? "EmptyScene" : "FirstScene") +
                                         (measure == Measure::kMainThread ? "/mainThread/" : "/wholeFrame/") +
                                         device.name;
                benchmark::RegisterBenchmark(name.c_str(), SceneFrame, emptyScene, measure, &device)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(3);
            }
}
}  // namespace

int main(int argc, char** argv)
{
    // Headless OpenGL ES on the surfaceless EGL platform, no sound device.
    setenv("EGL_PLATFORM", "surfaceless", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code error;
    fs::remove_all(TemporaryFolder(), error);
    return 0;
}
