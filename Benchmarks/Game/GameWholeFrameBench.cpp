// The whole frame of a late game against an early one in the player, drawn
// on llvmpipe: the game (40 stations, 7 lines, 20 trains) and the early
// game (the three preset stations, one line, one train) that GameFrameBench
// plays on no renderer, each saved after a day of play and resumed by the
// player as a person's saved game is.
//
// At start a child process plays both games on the model alone
// (BenchmarkGames.h) and writes each one's save into the documents of a
// bundle folder of its own below the temporary folder. Each run is a child
// process that starts the shell as the player starts it (headless, the
// game's data, the headless host's virtual 60 Hz clock) on that bundle
// folder; the game resumes the save when its first scene starts. Frames are counted from the first the game screen
// draws with the resumed world; after kSettleFrames more (the world's first
// drawing, the clock's first step), kMeasuredFrames are timed: the main
// thread's CPU time per frame (the game, the engine and, drawing direct, the
// driver's vertex shading and rasterising that a GPU would do itself) and
// the wall-clock time per frame.
//
// LateAgainstEarly/<screen> runs the early game and then the late one in
// each iteration (both see the same machine), on the full screen (1024 x
// 768 points at one pixel each) or the quarter one (the same points at a
// quarter of the pixels, "--screen 1024x768@0.25"). The iteration's time is
// the late game's main-thread time per frame; the counters give the medians
// of both games' times in milliseconds (main_ms: main thread, frame_ms:
// wall clock), the median, least and greatest ratio of the late game's
// main-thread time to the early one's, and each resumed world at its last
// measured frame (visible stations, lines, trains).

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
#include <fstream>
#include <string>
#include <vector>

#include "Benchmarks/Game/BenchmarkGames.h"
#include "Benchmarks/Player/PlayerRunTiming.h"
#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/Ombra/RenderPluginDelegate.h"
#include "Classes/OmbraAppController.h"
#include "Classes/Tests/ShellTestSupport.h"
#include "Game/App/AppMain.h"
#include "Game/App/Screens/GameScreen.h"
#include "Game/Services/ProfileStore.h"

namespace
{
namespace fs = std::filesystem;
using player_run_timing::Median;
using player_run_timing::RunInChild;
using player_run_timing::ThreadSeconds;
using player_run_timing::TimingController;
using player_run_timing::WallSeconds;

constexpr int kSettleFrames = 60;
constexpr int kMeasuredFrames = 240;
// The most frames a run may take: the splash, the scene's load and the
// resume come first.
constexpr int kMaxFrames = 200000;
// The most frames from the first scene to the resumed game's first.
constexpr int kMaxFramesWithoutGame = 600;

// The program's folder, named once (its child processes use the same).
const fs::path& TemporaryFolder()
{
    static const fs::path folder =
        fs::temp_directory_path() / ("ombra-game-whole-frame-bench-" + std::to_string(::getpid()));
    return folder;
}

// The bundle folder of a game's runs; the shell keeps the per-user folders
// below it, the save in its documents folder.
fs::path GameHome(bool late)
{
    return TemporaryFolder() / (late ? "late" : "early");
}

fs::path SaveFile(const fs::path& home)
{
    return home / "home/Documents/savedgame.dat";
}

// Both games played and saved by a child process (the model's start-up
// and the player's are one per process); false when a save is missing.
bool WriteSaves()
{
    const pid_t child = fork();
    if (child == 0)
    {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        for (const bool late : {false, true})
        {
            quarn::Handle<Game::GameController> game(late ? GameFrameBench::LateGame() : GameFrameBench::NewGame());
            game.Get()->GetHintController()->DisableTips();
            GameFrameBench::PlayADay(game.Get());
            // The person's speed: the save resumes at the normal one.
            game.Get()->SetTargetTimeScale(Game::TimeScale::get_Normal());
            quarn::Ref<Game::SavedGame> record = game.Get()->CreateSavedGame();
            if (!record)
            {
                std::fprintf(stderr, "the %s game made no saved game\n", late ? "late" : "early");
                _exit(1);
            }
            quarn::Ref<quarn::Array<std::uint8_t>> bytes = Game::ProfileStore::EncodeSavedGame(record);
            const fs::path file = SaveFile(GameHome(late));
            std::error_code error;
            fs::create_directories(file.parent_path(), error);
            std::ofstream out(file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes->Data()), std::streamsize(bytes->Length()));
            if (error || !out)
            {
                std::fprintf(stderr, "%s could not be written\n", file.c_str());
                _exit(1);
            }
        }
        _exit(0);
    }
    int status = 0;
    if (child <= 0 || waitpid(child, &status, 0) != child)
        return false;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        std::fprintf(stderr, "the games' saves were not written (status %d)\n", status);
        return false;
    }
    return fs::exists(SaveFile(GameHome(false))) && fs::exists(SaveFile(GameHome(true)));
}

// What a run sends back: the two times per measured frame and the world.
struct Figures
{
    double mainPerFrame = 0.0;
    double wallPerFrame = 0.0;
    double stations = 0.0;
    double lines = 0.0;
    double trains = 0.0;
};

// The world of the game screen shown now; null before the game is on.
quarn::Ref<Game::WorldController> ShownWorld()
{
    if (!OmbraIsFirstSceneShown() || !Game::AppMain::instance)
        return nullptr;
    quarn::Ref<Game::GameScreen> screen =
        quarn::As<Game::GameScreen>(Game::AppMain::instance->GetCurrentScreenObject());
    if (!screen || !screen->GetController())
        return nullptr;
    return screen->GetController()->GetWorld();
}

// Counts the frames from the first the game screen draws and reads both
// clocks at the first and the last measured one. Drawing direct, frames are
// resolved on the main thread, where the game's objects may be read.
class TimingDelegate final : public RenderPluginDelegate
{
public:
    TimingDelegate(pthread_t mainThread, int channel) : m_MainThread(mainThread), m_Channel(channel) {}

    void OnFrameResolved() override
    {
        if (m_Frames == 0 && !ShownWorld())
        {
            // A save the game refused leaves the menu on: no game comes.
            if (OmbraIsFirstSceneShown() && ++m_FramesWithoutGame > kMaxFramesWithoutGame)
                _exit(1);
            return;
        }
        ++m_Frames;
        if (m_Frames != kSettleFrames && m_Frames != kSettleFrames + kMeasuredFrames)
            return;
        const int end = m_Frames == kSettleFrames ? 0 : 1;
        m_Main[end] = ThreadSeconds(m_MainThread);
        m_Wall[end] = WallSeconds();
        if (end == 0)
            return;
        Figures figures;
        figures.mainPerFrame = (m_Main[1] - m_Main[0]) / kMeasuredFrames;
        figures.wallPerFrame = (m_Wall[1] - m_Wall[0]) / kMeasuredFrames;
        if (quarn::Ref<Game::WorldController> world = ShownWorld())
        {
            figures.stations = world->CountVisibleStations();
            figures.lines = world->GetLineCount();
            for (std::int32_t i = 0; i < world->GetLineCount(); ++i)
                figures.trains += world->GetLine(i)->GetTrainCount();
        }
        const bool written = write(m_Channel, &figures, sizeof figures) == ssize_t(sizeof figures);
        _exit(written ? 0 : 1);
    }

private:
    pthread_t m_MainThread;
    int m_Channel;
    int m_Frames = 0;
    int m_FramesWithoutGame = 0;
    double m_Main[2] = {};
    double m_Wall[2] = {};
};

// One run in a child process on the game's bundle folder, its output to
// /dev/null; false when the game never came on or the frames ran out.
bool RunPlayer(bool late, const std::vector<std::string>& arguments, Figures& figures)
{
    const fs::path home = GameHome(late);
    return RunInChild(figures, [&](int channel) {
        unsetenv("OMBRA_DATA_FOLDER");
        TimingController<TimingDelegate> controller(pthread_self(), channel);
        shell_test::RunShell(controller, home.string(), arguments);
    });
}

std::vector<char> ReadSave(bool late)
{
    std::ifstream in(SaveFile(GameHome(late)), std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// Each iteration runs the early game and then the late one on the same
// screen, so that both see the same machine; the iteration's time is the
// late game's main-thread time per frame.
void LateAgainstEarly(benchmark::State& state, const char* screen)
{
    TemporaryFolder();
    static const bool saved = WriteSaves();
    if (!saved)
    {
        state.SkipWithError("the games could not be played and saved");
        return;
    }
    const std::vector<std::string> arguments = {
        "--frames", std::to_string(kMaxFrames), "--data-folder", OMBRA_GAME_DATA_FOLDER, "--screen", screen};
    // The saves as written, read once: a resume moves its save aside.
    static const std::vector<char> saves[2] = {ReadSave(false), ReadSave(true)};
    if (saves[0].empty() || saves[1].empty())
    {
        state.SkipWithError("the games' saves could not be read back");
        return;
    }
    std::vector<double> main[2], wall[2], ratios;
    Figures figures[2];
    for (auto _ : state)
    {
        for (const bool late : {false, true})
        {
            // Each run on per-user folders of its own holding the save alone.
            std::error_code error;
            fs::remove_all(SaveFile(GameHome(late)).parent_path().parent_path(), error);
            fs::create_directories(SaveFile(GameHome(late)).parent_path(), error);
            std::ofstream(SaveFile(GameHome(late)), std::ios::binary)
                .write(saves[late].data(), std::streamsize(saves[late].size()));
            if (!RunPlayer(late, arguments, figures[late]))
            {
                state.SkipWithError("the player did not resume the game and run the measured frames");
                return;
            }
            main[late].push_back(figures[late].mainPerFrame);
            wall[late].push_back(figures[late].wallPerFrame);
        }
        ratios.push_back(figures[1].mainPerFrame / figures[0].mainPerFrame);
        state.SetIterationTime(figures[1].mainPerFrame);
    }
    state.counters["late_main_ms"] = Median(main[1]) * 1e3;
    state.counters["early_main_ms"] = Median(main[0]) * 1e3;
    state.counters["late_frame_ms"] = Median(wall[1]) * 1e3;
    state.counters["early_frame_ms"] = Median(wall[0]) * 1e3;
    state.counters["ratio"] = Median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["late_stations"] = figures[1].stations;
    state.counters["late_lines"] = figures[1].lines;
    state.counters["late_trains"] = figures[1].trains;
    state.counters["early_stations"] = figures[0].stations;
    state.counters["early_lines"] = figures[0].lines;
    state.counters["early_trains"] = figures[0].trains;
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("LateAgainstEarly/full", LateAgainstEarly, "1024x768")
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("LateAgainstEarly/quarter", LateAgainstEarly, "1024x768@0.25")
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
}
}  // namespace

int main(int argc, char** argv)
{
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
