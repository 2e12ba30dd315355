// The main thread's frame of the 2-D scene demo (build/Demo, the DemoData
// target: stations, lines, labels, sprites, the marker batch, the overlay
// arcs) against the same framework with empty stages, in the same run: the
// player booted in this process on the demo's data, headless on the null
// device, a 512 x 384 screen, one PlayerLoop per iteration at a fixed frame
// rate. The empty case takes every node off both stages of the same player
// (so it runs second). Goal: the demo at most 3x the empty stages.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "Game/App/AppMain.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Nodes/Stage.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Platform/ScreenManagerIPhone.h"
#include "ScriptingApi/Player/Time.h"
#include "Tools/DataBuilder/Tests/PlayerTestData.h"

namespace
{

using quarn::Ref;

constexpr int kSettleFrames = 10;

struct DemoPlayer
{
    NullGfxDevice device;
    player_test_data::InProcessPlayer player;
    bool ready = false;
};
DemoPlayer* s_Player = nullptr;

DemoPlayer& Player()
{
    if (s_Player != nullptr)
        return *s_Player;
    s_Player = new DemoPlayer();
    if (!std::filesystem::exists(std::filesystem::path(OMBRA_DEMO_FOLDER) / "Data/level0"))
        return *s_Player;
    s_Player->player.Boot(OMBRA_DEMO_FOLDER, &s_Player->device);
    GetScreenManagerIPhone().UpdateScreenSize(512, 384, 3);
    OmbraEngine::Time::set_captureFramerate(60);
    for (int i = 0; i < kSettleFrames; ++i)
        PlayerLoop();
    s_Player->ready = Game::AppMain::GetInstance() && Game::AppMain::GetInstance()->GetStageLayers();
    return *s_Player;
}

void RunFrames(benchmark::State& state)
{
    for (auto _ : state)
        PlayerLoop();
}

void DemoSceneFrame(benchmark::State& state)
{
    if (!Player().ready)
    {
        state.SkipWithError("the player did not start on the demo's data (build the DemoData target)");
        return;
    }
    Ref<Game::StageLayers> layers = Game::AppMain::GetInstance()->GetStageLayers();
    state.counters["nodes"] = layers->GetMainStack()->get_ChildCount() + layers->GetOverlayStack()->get_ChildCount();
    RunFrames(state);
}
BENCHMARK(DemoSceneFrame)->Unit(benchmark::kMicrosecond);

void EmptyStagesFrame(benchmark::State& state)
{
    if (!Player().ready)
    {
        state.SkipWithError("the player did not start on the demo's data (build the DemoData target)");
        return;
    }
    Ref<Game::StageLayers> layers = Game::AppMain::GetInstance()->GetStageLayers();
    layers->GetMainStack()->RemoveAllChildren();
    layers->GetOverlayStack()->RemoveAllChildren();
    for (int i = 0; i < kSettleFrames; ++i)
        PlayerLoop();
    RunFrames(state);
}
BENCHMARK(EmptyStagesFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (s_Player != nullptr && s_Player->ready)
        s_Player->player.ShutDown();
    delete s_Player;
    return 0;
}
