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
//
// A late game against an early one in the same run: the whole frame's
// main-thread CPU time on a game of 40 stations, 7 lines and 20 trains
// against one of the three preset stations, one line and one train, each
// measured over the same frames after a day of play (passengers waiting,
// trains loaded). Goals: the late frame at most 3x the early one, and
// under 4 ms; "ms per frame" reports the CPU time of one frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
#include "Game/Simulation/Tracks/TrackPosition.h"
#include "Game/Simulation/Trains/Train.h"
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

// The item kinds the late game is granted (their names by number).
constexpr std::int32_t kLineItem = 1;
constexpr std::int32_t kLocomotiveItem = 2;
constexpr std::int32_t kLateStations = 40;
constexpr std::int32_t kLateLines = 7;
constexpr std::int32_t kLateTrains = 20;
constexpr std::int32_t kShapes = 3;

constexpr std::int32_t kBridgeItem = 9;

// Attaches the link's far end to the first station not used yet (in list
// order) that the router accepts; false when none does.
bool AttachToFreeStation(const Ref<WorldController>& world, const Ref<Game::Link>& link, std::vector<bool>& used)
{
    for (std::int32_t i = 0; i < world->stations->Count(); ++i)
    {
        if (used[static_cast<std::size_t>(i)])
            continue;
        link->GetEnd1()->SetStation((*world->stations)[i]);
        if (link->GetEnd1()->GetStation())
        {
            used[static_cast<std::size_t>(i)] = true;
            return true;
        }
    }
    return false;
}

// A game of 40 stations (the presets and more on a grid over the map, of
// the three first shapes in turn, none near a preset), 7 lines through 6
// or 5 stations each, each new link to the next free station the router
// accepts, and 20 trains spread over the lines in turn.
Ref<GameController> LateGame()
{
    Ref<Game::MapDefinition> map = PlayableMap();
    auto world = New<WorldController>(map, New<Game::SeededRandom>(2024), 0, false);
    Ref<GameController> game = New<GameController>(1, nullptr, world, nullptr, false, nullptr);
    game->SetSpawningEnabled(false);
    const std::int32_t presets = world->stations->Count();
    for (std::int32_t cell = 0; world->stations->Count() < kLateStations && cell < 100; ++cell)
    {
        const OmbraEngine::Vector2 at(-420.0f + 105.0f * static_cast<float>(cell % 9),
                                      -300.0f + 120.0f * static_cast<float>(cell / 9));
        bool nearPreset = false;
        for (std::int32_t p = 0; p < presets; ++p)
        {
            const OmbraEngine::Vector2 preset = (*world->stations)[p]->GetPosition();
            nearPreset = nearPreset || std::abs(preset.x - at.x) + std::abs(preset.y - at.y) < 100.0f;
        }
        if (!nearPreset)
            world->AddStation(cell % kShapes, 0, false, -1, true, at);
    }
    for (std::int32_t i = 0; i < kLateLines; ++i)
        world->GrantItem(kLineItem);
    for (std::int32_t i = 0; i < kLateTrains; ++i)
    {
        world->GrantItem(kLocomotiveItem);
        world->GrantItem(kBridgeItem);
    }
    std::vector<bool> used(static_cast<std::size_t>(world->stations->Count()), false);
    for (std::int32_t l = 0; l < kLateLines; ++l)
    {
        const std::int32_t count = l < kLateStations - 5 * kLateLines ? 6 : 5;
        const auto first = std::find(used.begin(), used.end(), false);
        if (first == used.end())
            break;
        *first = true;
        Ref<Game::TransitLine> line =
            world->CreateLine((*world->stations)[static_cast<std::int32_t>(first - used.begin())], -1, true);
        Ref<Game::Link> link = line->GetLink(0);
        bool attached = AttachToFreeStation(world, link, used);
        for (std::int32_t s = 2; attached && s < count; ++s)
        {
            Ref<Game::Link> extension = line->ExtendFrom(link, false, true);
            attached = AttachToFreeStation(world, extension, used);
            if (attached)
                link = extension;
        }
        line->Commit(nullptr, nullptr);
        line->FinishEdit(false, nullptr, true, false);
    }
    // Then trains on the lines in turn, each line taking one while it can,
    // up to the 20.
    std::int32_t trains = 0;
    for (std::int32_t l = 0; l < world->GetLineCount(); ++l)
        trains += world->GetLine(l)->GetTrainCount();
    for (bool placed = true; placed && trains < kLateTrains;)
    {
        placed = false;
        for (std::int32_t l = 0; l < world->GetLineCount() && trains < kLateTrains; ++l)
            if (world->GetLine(l)->AddTrain(kLocomotiveItem, Game::TrackPosition(), false, nullptr, 0.0f))
            {
                placed = true;
                ++trains;
            }
    }
    game->SetTargetTimeScale(Game::TimeScale::get_Fast());
    return game;
}

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The frames of one game day at the fast speed, played before measuring.
std::int64_t FramesOfADay()
{
    return static_cast<std::int64_t>(kDayLength / (kFrame * Game::TimeScale::get_Fast()->GetFactor()));
}

void MeasureFrames(benchmark::State& state, Ref<GameController> (*makeGame)())
{
    const std::int64_t frames = FramesOfADay();
    double cpu = 0.0;
    std::int64_t measured = 0;
    std::int32_t stations = 0;
    std::int32_t lines = 0;
    std::int32_t trains = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        quarn::Handle<GameController> game(makeGame());
        // No tips: their bubbles need the stage layers the headless start
        // has not got (both games alike).
        game.Get()->GetHintController()->DisableTips();
        Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
        for (std::int64_t frame = 0; frame < frames; ++frame)
        {
            director->Update(kFrame);
            game.Get()->Update(false, kFrame);
        }
        state.ResumeTiming();
        const double begun = ThreadCpuSeconds();
        for (std::int64_t frame = 0; frame < frames; ++frame)
        {
            director->Update(kFrame);
            game.Get()->Update(false, kFrame);
        }
        cpu += ThreadCpuSeconds() - begun;
        measured += frames;
        state.PauseTiming();
        Ref<WorldController> world = game.Get()->GetWorld();
        stations = world->CountVisibleStations();
        lines = world->GetLineCount();
        trains = 0;
        for (std::int32_t i = 0; i < lines; ++i)
            trains += world->GetLine(i)->GetTrainCount();
        LeaveGame(game.Get());
        state.ResumeTiming();
    }
    state.counters["ms per frame"] = cpu * 1000.0 / static_cast<double>(measured);
    state.counters["stations"] = stations;
    state.counters["lines"] = lines;
    state.counters["trains"] = trains;
}

void EarlyGameFrame(benchmark::State& state)
{
    MeasureFrames(state, &NewGame);
}
BENCHMARK(EarlyGameFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

void LateGameFrame(benchmark::State& state)
{
    MeasureFrames(state, &LateGame);
}
BENCHMARK(LateGameFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace GameFrameBench
