// The player's start-up and its empty frame.
//
// StartupToFirstFrame runs the program ("ombra --headless --frames 1") on the
// engine's 3-D first scene (the scene demo's data folder) and times it from the spawn to its exit: the
// engine's start, the first scene, one frame and the way down. Its anchor,
// BareEglFirstFrame (BareEglFirstFrame.cpp), is the least a program does for
// a first frame on the same driver: the EGL display, a context, one shader
// program, one triangle, one pixel read back. The two alternate, one run each
// per iteration, so both see the same machine; the iteration's time is the
// player's, and the counters give the anchor's median and the median, lowest
// and highest ratio of the pairs. The goal for start-up is under 300 ms.
// EmptyFrame starts the player in this process on the same data with the null
// device, loads the first scene and times one player-loop frame on the main
// thread: the engine's work for the first scene with nothing reaching a GPU
// (FirstSceneBenchmarks.cpp times the scene drawn).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Scripting/Startup/ScriptingRuntimeStartup.h"

extern char** environ;

namespace
{
// Spawns `program` with `arguments` (output to /dev/null) and waits for it;
// the seconds from the spawn to its exit, or a negative value when it did not
// exit 0.
double RunProgram(const char* program, std::vector<std::string> arguments)
{
    std::vector<char*> argv = {const_cast<char*>(program)};
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void StartupToFirstFrame(benchmark::State& state)
{
    std::vector<double> anchors;
    std::vector<double> ratios;
    for (auto _ : state)
    {
        const double anchor = RunProgram(OMBRA_BARE_EGL_PROGRAM, {});
        const double player = RunProgram(OMBRA_PLAYER_PROGRAM,
                                         {"--headless", "--frames", "1", "--data-folder", OMBRA_SCENE3D_DATA_FOLDER});
        if (anchor <= 0.0 || player <= 0.0)
        {
            state.SkipWithError(anchor <= 0.0 ? "the bare EGL program did not draw its frame"
                                              : "the player did not run its frame and exit 0");
            return;
        }
        anchors.push_back(anchor);
        ratios.push_back(player / anchor);
        state.SetIterationTime(player);
    }
    state.counters["anchor_ms"] = Median(anchors) * 1e3;
    state.counters["ratio"] = Median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
}
BENCHMARK(StartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void EmptyFrame(benchmark::State& state)
{
    const std::filesystem::path data(OMBRA_SCENE3D_DATA_FOLDER);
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
    {
        state.SkipWithError("the player did not start on the built data");
    }
    else
    {
        PlayerLoadFirstScene(false);
        SetRenderingEnabled(true);
        PlayerLoop();  // the first frame does its one-time work
        for (auto _ : state)
            PlayerLoop();
    }
    PlayerCleanup(true);
    SetGfxDevice(nullptr);
    RuntimeCleanup();
}
BENCHMARK(EmptyFrame)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
