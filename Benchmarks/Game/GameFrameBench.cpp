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

#include <chrono>
#include <cstdint>
#include <ctime>

#include "Benchmarks/Game/BenchmarkGames.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/World/WorldController.h"

namespace GameFrameBench
{

using Game::GameController;
using Game::WorldController;
using quarn::New;
using quarn::Ref;

constexpr float kDays = 10.0f;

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

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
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
        PlayADay(game.Get());
        Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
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
