// The player's start-up and its empty frame.
//
// StartupToFirstFrame runs the program ("ombra --headless --frames 1") on the
// data folder built from Assets/ and times it from the spawn to its exit: the
// engine's start, the first scene, one frame and the way down. The goal for
// start-up is under 300 ms.
//
// EmptyFrame starts the player in this process on the same data with the null
// device, loads the first scene and times one player-loop frame on the main
// thread: the engine's work for the first scene with nothing reaching a GPU
// (FirstSceneBenchmarks.cpp times the scene drawn).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Scripting/Startup/ScriptingRuntimeStartup.h"

extern char** environ;

namespace
{
void StartupToFirstFrame(benchmark::State& state)
{
    const char* program = OMBRA_PLAYER_PROGRAM;
    for (auto _ : state)
    {
        char headless[] = "--headless";
        char frames[] = "--frames";
        char one[] = "1";
        char* argv[] = {const_cast<char*>(program), headless, frames, one, nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const auto start = std::chrono::steady_clock::now();
        pid_t child = 0;
        const int spawned = posix_spawn(&child, program, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            state.SkipWithError("the player did not run its frame and exit 0");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(StartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void EmptyFrame(benchmark::State& state)
{
    const std::filesystem::path data(OMBRA_PLAYER_DATA_FOLDER);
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
