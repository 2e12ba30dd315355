// Ten game days of the playable map at a fixed 1/60 s frame, at the fast
// speed: the game controller's whole frame (the music's clock, the time
// step locked to its steps, the hours, the world, the zoom schedule and the
// score) against the world's own update alone over the same number of
// frames of the same step, in the same run. The map is compiled from its
// source; its preset stations carry one line with a train, stations are
// drawn without their shapes and none spawns (the headless start has no
// renderer for them), and the game runs in mode 1, where no station's
// countdown needs its ring. Goals: the whole frame at most 1.5x the world's
// update (an estimate), and the wall time at most 1/20 of the game time
// covered (the counter "wall per game second").

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "Benchmarks/Game/HeadlessGameStart.h"
#include "Game/App/Control/GameController.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Simulation/Map/StationDefinition.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/UI/Tween/TweenManager.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/Logging.h"
#include "Tools/MapCompiler/MapCompiler.h"

namespace GameFrameBench
{

using Game::GameController;
using Game::WorldController;
using quarn::New;
using quarn::Ref;

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kDays = 10.0f;
constexpr float kDayLength = 20.0f;
constexpr const char* kMapSource = "Game/Maps/vessmouth.map.json";

// The engine's log: nowhere (the refused tweens are reported to it).
void DiscardLog(OmbraEngine::LogType, quarn::String*, quarn::Object*) {}

Ref<Game::MapDefinition> PlayableMap()
{
    static quarn::Handle<Game::MapDefinition> s_Map;
    if (!s_Map.Get())
    {
        GameBenchmarks::StartHeadlessGame();
        // No engine holds a tween manager here: the manager refuses every
        // tween (as after the application quit), and the model's
        // animations stand still; what they would cost is not measured.
        Game::TweenManager::applicationIsQuitting = true;
        quarn::ScriptingAddInternalCall("OmbraEngine.DebugLogHandler::Internal_Log", &DiscardLog);
        std::ifstream file(std::string(OMBRA_ASSETS_FOLDER) + "/" + kMapSource);
        std::stringstream text;
        text << file.rdbuf();
        map_compiler::Options options;
        options.assets = OMBRA_ASSETS_FOLDER;
        s_Map = quarn::Handle<Game::MapDefinition>(map_compiler::CompileSource(text.str(), kMapSource, options));
        // Headless, the stations draw no shapes (nothing here makes meshes),
        // and the game plays on its preset stations alone: the map plans no
        // waves of stations.
        for (const Ref<Game::StationDefinition>& preset : *s_Map.Get()->GetPresetStations())
            preset->hideShape = true;
        s_Map.Get()->GetWaves()->Clear();
    }
    return s_Map.Get();
}

// A new game on the map (its start places the preset stations and grants
// the starting assets), the presets joined by one line with a train.
Ref<GameController> NewGame()
{
    Ref<Game::MapDefinition> map = PlayableMap();
    auto world = New<WorldController>(map, New<Game::SeededRandom>(2024), 0, false);
    Ref<GameController> game = New<GameController>(1, nullptr, world, nullptr, false, nullptr);
    game->SetSpawningEnabled(false);
    Ref<Game::TransitLine> line = world->CreateLine((*world->stations)[0], -1, true);
    Ref<Game::Link> link = line->GetLink(0);
    link->GetEnd1()->SetStation((*world->stations)[1]);
    // The presets lead the world's stations.
    for (std::int32_t i = 2; i < map->GetPresetStations()->Count(); ++i)
    {
        link = line->ExtendFrom(link, false, true);
        link->GetEnd1()->SetStation((*world->stations)[i]);
    }
    line->Commit(nullptr, nullptr);
    line->FinishEdit(false, nullptr, true, false);
    game->SetTargetTimeScale(Game::TimeScale::get_Fast());
    return game;
}

// Leaves the game with no application to run the root's delayed detach on
// (the headless start has no engine for coroutines): it detaches at once.
void LeaveGame(const Ref<GameController>& game)
{
    game->SetTargetTimeScale(Game::TimeScale::get_Normal());
    Ref<Game::AppMain> application = Game::AppMain::instance;
    Game::AppMain::instance = nullptr;
    game->Leave();
    Game::AppMain::instance = application;
}

// Frames ten game days take at the fast speed.
std::int64_t FramesOfTenDays()
{
    return static_cast<std::int64_t>(kDays * kDayLength / (kFrame * Game::TimeScale::get_Fast()->GetFactor()));
}

void TenDaysOfTheWholeFrame(benchmark::State& state)
{
    const std::int64_t frames = FramesOfTenDays();
    double wall = 0.0;
    float covered = 0.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        quarn::Handle<GameController> game(NewGame());
        Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
        const float start = game.Get()->GetWorld()->GetClock()->GetTime();
        state.ResumeTiming();
        const auto begun = std::chrono::steady_clock::now();
        for (std::int64_t frame = 0; frame < frames; ++frame)
        {
            director->Update(kFrame);
            game.Get()->Update(false, kFrame);
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        state.PauseTiming();
        covered += game.Get()->GetWorld()->GetClock()->GetTime() - start;
        LeaveGame(game.Get());
        state.ResumeTiming();
    }
    state.counters["frames"] = static_cast<double>(frames);
    // Game time is in seconds of the normal speed: one unit a second.
    state.counters["game seconds"] = covered / static_cast<float>(state.iterations());
    state.counters["wall per game second"] = wall / covered;
}
BENCHMARK(TenDaysOfTheWholeFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

void TenDaysOfTheWorldsUpdateAlone(benchmark::State& state)
{
    const std::int64_t frames = FramesOfTenDays();
    for (auto _ : state)
    {
        state.PauseTiming();
        quarn::Handle<GameController> game(NewGame());
        Ref<WorldController> world = game.Get()->GetWorld();
        auto step = New<Game::TimeStep>();
        step->SetRealDelta(kFrame);
        step->SetGameDelta(kFrame);
        step->SetSpeed(Game::TimeScale::get_Fast());
        game.Get()->GetClockStartGate()->SetState(Game::MusicSyncGate::kOpen);
        state.ResumeTiming();
        Ref<Game::GameClock> clock = world->GetClock();
        for (std::int64_t frame = 0; frame < frames; ++frame)
        {
            const float before = clock->GetTime();
            world->Update(step, false);
            // As the game's frame does: a world whose update leaves its
            // clock standing has it advanced here.
            if (clock->GetTime() == before)
                clock->Advance(step);
        }
        state.PauseTiming();
        LeaveGame(game.Get());
        state.ResumeTiming();
    }
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(TenDaysOfTheWorldsUpdateAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace GameFrameBench
