// A game's sound in the running player: the playable map names its network
// graph, which the sound director's library reads from the shipped content
// with the game's bank loaded; the director follows the library's pulses on
// the audio kit's manual output, mixed a fixed number of blocks per frame,
// so a headless game plays on the same clock every run. Every voice the
// graph's modules start goes through a recorder that logs it (name, pan or
// output, start after the run's first frame, level, pitch, loop length) and
// its stops, and hands it on to the real sample player.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Game/App/Control/GameController.h"
#include "Game/Audio/Modules/ModuleStepTrigger.h"
#include "Game/Audio/Modules/MusicContext.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/SoundGraph.h"
#include "Game/Audio/SoundLibrary.h"
#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Foundation/RandomSource.h"
#include "Game/Hud/MapSelectPage.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Network/Sound/LineWeights.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Tests/Support/AudioToolkitPlayer.h"
#include "Game/Tests/Support/MapPlayerContent.h"
#include "Game/Tests/Support/ShapePlayer.h"
#include "Game/Tests/Support/TweenPlayerTest.h"
#include "ScriptingApi/Audio/AudioSettings.h"

namespace GameTests::shape_player::game_sound_player_tests
{

namespace fs = std::filesystem;
namespace OE = OmbraEngine;
using Game::GameController;
using Game::SoundDirector;
using Game::TransitLine;
using Game::WorldController;

constexpr float kDay = 20.0f;

Ref<SoundDirector> Director()
{
    return SoundDirector::GetInstance();
}

// The real voices, each start and stop written to a log line.
class LoggedVoices final : public Game::ModuleVoices
{
public:
    std::vector<std::string> lines;
    std::int32_t starts = 0;
    std::int32_t stops = 0;
    // The audio time the logged start times count from.
    double origin = 0.0;
    // Each voice started on an output (a train's), with the passengers its
    // train carried then (trainLoad, when set).
    struct OutputStart
    {
        std::string name;
        float pitch;
        std::int32_t load;
    };
    std::vector<OutputStart> outputStarts;
    quarn::Ref<quarn::Delegate<std::int32_t()>> trainLoad;

    Ref<quarn::Object> PlayNamed(Ref<quarn::String> name, float pan, double start, float level, float pitch) override
    {
        return Started(ModuleVoices::PlayNamed(name, pan, start, level, pitch), name, Pan(pan), start, level, pitch,
                       0.0);
    }
    Ref<quarn::Object> PlayNote(Ref<quarn::String> name, float pan, double start, float volume, float level,
                                double extra) override
    {
        return Started(ModuleVoices::PlayNote(name, pan, start, volume, level, extra), name, Pan(pan), start,
                       volume * level, 1.0f, 0.0);
    }
    Ref<quarn::Object> PlayNamed(Ref<quarn::Object> output, Ref<quarn::String> name, float pan, double start,
                                 float level, float pitch, double loopLength) override
    {
        return Started(ModuleVoices::PlayNamed(output, name, pan, start, level, pitch, loopLength), name, Pan(pan),
                       start, level, pitch, loopLength);
    }
    Ref<quarn::Object> PlayOnOutput(Ref<quarn::String> name, Ref<quarn::Object> output, double start, float level,
                                    float pitch, double loopLength) override
    {
        Ref<quarn::Object> voice = Started(ModuleVoices::PlayOnOutput(name, output, start, level, pitch, loopLength),
                                           name, "output", start, level, pitch, loopLength);
        if (voice && trainLoad)
            outputStarts.push_back({name->ToUtf8(), pitch, trainLoad->Invoke()});
        return voice;
    }
    Ref<quarn::Object> PlayLooped(Ref<quarn::String> name, float pan, double start, double fadeIn, float level,
                                  float pitch) override
    {
        return Started(ModuleVoices::PlayLooped(name, pan, start, fadeIn, level, pitch), name, Pan(pan), start, level,
                       pitch, -1.0);
    }
    void FadeOut(Ref<quarn::Object> voice, double seconds) override
    {
        Stopped(voice, "fade " + Fixed(seconds, 3));
        if (voice)
            ModuleVoices::FadeOut(voice, seconds);
    }
    void ScheduleFadeOut(Ref<quarn::Object> voice, double time, double duration) override
    {
        Stopped(voice, "fade " + Fixed(duration, 3) + " at " + Fixed(time - origin, 3));
        if (voice)
            ModuleVoices::ScheduleFadeOut(voice, time, duration);
    }
    void Stop(Ref<quarn::Object> voice) override
    {
        Stopped(voice, "now");
        if (voice)
            ModuleVoices::Stop(voice);
    }

    void Clear()
    {
        lines.clear();
        outputStarts.clear();
        m_Started.clear();
        starts = stops = 0;
    }

    static std::string Fixed(double value, int digits)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.*f", digits, value);
        return text;
    }

    QUARN_CLASS("GameTests", LoggedVoices, Game::ModuleVoices) {}

private:
    static std::string Pan(float pan) { return "pan " + Fixed(pan, 3); }

    Ref<quarn::Object> Started(Ref<quarn::Object> voice, const Ref<quarn::String>& name, const std::string& pan,
                               double start, float level, float pitch, double loop)
    {
        if (!voice)
            return voice;
        const std::int32_t number = starts++;
        m_Started[voice.Get()] = number;
        lines.push_back("start #" + std::to_string(number) + " " + (name ? name->ToUtf8() : "?") + " " + pan + " at " +
                        (start < 0.0 ? std::string("once") : Fixed(start - origin, 3)) + " level " + Fixed(level, 3) +
                        " pitch " + Fixed(pitch, 4) + " loop " + Fixed(loop, 3));
        return voice;
    }
    void Stopped(const Ref<quarn::Object>& voice, const std::string& how)
    {
        auto found = voice ? m_Started.find(voice.Get()) : m_Started.end();
        if (found == m_Started.end())
            return;
        ++stops;
        lines.push_back("stop #" + std::to_string(found->second) + " " + how);
    }

    // The log number of the last start of each handle (pooled handles are
    // lent again).
    quarn::GcMap<quarn::Object*, std::int32_t> m_Started;
};

namespace
{

class GameSoundInPlayer : public ShapeLibraryInPlayer
{
public:
    // The game's maps and fonts, the game's script list, the bank builder's
    // file lists and the shipped sound graphs, as the game's build has them.
    static player_test_data::ExtraContent SuiteContent()
    {
        using player_test_data::ReadText;
        player_test_data::ExtraContent content = map_player_content::GameContent();
        content.scripts = "Project/GameScripts.json";
        content.files += R"({"output": "samplelists.assets", "content": "Audio/SampleLists.json"},
            {"output": "graphs.assets", "content": "Game/Audio/Graphs.json"},)";
        content.assets.emplace_back("Project/GameScripts.json",
                                    ReadText(fs::path(OMBRA_ASSETS_FOLDER) / "Project/GameScripts.json"));
        content.assets.emplace_back("Audio/SampleLists.json",
                                    ReadText(fs::path(OMBRA_SAMPLE_BANKS) / "SampleLists.json"));
        AddContentFolder(content, "Game/Audio/Graphs.json");
        return content;
    }
    static void SetUpTestSuite() { BuildSuiteData(SuiteContent()); }

protected:
    // Blocks of the kit's output mixed each frame.
    static constexpr int kBlocksPerFrame = 1;

    void SetUp() override
    {
        ResetTweenManager();
        ShapeLibraryInPlayer::SetUp();
        // The toolkit's manager sets the output's timing (its buffer and the
        // scheduling latency) the pulses and the voices go by.
        m_Toolkit = New<OE::GameObject>(quarn::Str("Audio"));
        ASSERT_TRUE(m_Toolkit.Get()->AddComponent<Game::AudioToolkitManager>());
        RunFrames(1);
        InstallGameBank();
        Ref<SoundDirector> director = Director();
        m_Saved = quarn::Handle<Game::SoundLibrary>(director->library);
        Detach();
        m_Voices = New<LoggedVoices>();
        Game::ModuleVoices::Install(m_Voices);
    }

    void TearDown() override
    {
        for (quarn::Handle<GameController>& game : m_Games)
            if (game.Get()->GetWorld())
                game.Get()->Leave();
        m_Games.clear();
        Detach();
        Director()->library = m_Saved.Get();
        Director()->recentEvents->Clear();
        Game::ModuleVoices::Install(nullptr);
        m_Voices = nullptr;
        // The toolkit's statics outlive a player in this process.
        if (OE::Object::op_Implicit(m_Toolkit.Get()))
            OE::Object::DestroyImmediate(m_Toolkit.Get());
        ShapeLibraryInPlayer::TearDown();
        ResetTweenManager();
    }

    // A new library with the game's bank and graphs, whose pulses the
    // director follows from now on: each run starts its steps afresh.
    void FollowNewLibrary()
    {
        Detach();
        Ref<SoundDirector> director = Director();
        Ref<Game::SoundLibrary> library = New<Game::SoundLibrary>();
        m_Library = quarn::Handle<Game::SoundLibrary>(library);
        // A graph finds its parent in the director's library while it is read.
        director->library = library;
        ASSERT_TRUE(library->Init()) << "the bank component over the bank's file list";
        ASSERT_TRUE(library->LoadGraphs());
        director->recentEvents->Clear();
        director->AttachPulses(library->GetMainPulse(), library->GetSecondPulse());
        ASSERT_TRUE(director->HasLivePulse());
    }

    // The director back on its own clock, the library's objects gone.
    void Detach()
    {
        Ref<SoundDirector> director = Director();
        if (director->HasLivePulse())
        {
            director->pulse->remove_OnPulse(director->pulseStepHandler);
            director->pulse->Unsubscribe(Ref<quarn::Object>(director));
        }
        director->pulse = nullptr;
        director->secondPulse = nullptr;
        DestroyLibraryObjects(m_Library.Get());
        m_Library.Reset();
    }

    // A game on the playable map with a line through its preset stations
    // and a first train.
    Ref<GameController> NewGame(std::int32_t seed)
    {
        Ref<Game::MapDefinition> map = Game::MapCatalog::LoadMap(quarn::Str("vessmouth"));
        if (!map)
            return nullptr;
        auto world = New<WorldController>(map, New<Game::SeededRandom>(seed), 0, false);
        Ref<GameController> game = New<GameController>(0, nullptr, world, nullptr, false, nullptr);
        m_Games.push_back(quarn::Handle<GameController>(game));
        Layers()->GetMainStack()->AddChild(game->GetWorldRoot());
        Ref<TransitLine> built = world->CreateLine((*world->stations)[0], -1, true);
        Ref<Game::Link> link = built->GetLink(0);
        link->GetEnd1()->SetStation((*world->stations)[1]);
        for (std::int32_t i = 2; i < map->GetPresetStations()->Count(); ++i)
        {
            link = built->ExtendFrom(link, false, true);
            link->GetEnd1()->SetStation((*world->stations)[i]);
        }
        built->Commit(nullptr, nullptr);
        built->FinishEdit(false, nullptr, true, false);
        // The start event the map selection posts with a new game.
        Ref<SoundDirector> director = Director();
        director->PostEvent(Game::GameEvent::Create(Game::MapSelectPage::kStartEvent, nullptr, nullptr,
                                                    director->GetDspTime(), 0.5f, 1.0f));
        return game;
    }

    // One frame: the player's frame (the pulses step the graph's modules
    // up to the scheduling latency ahead), then the output mixed a fixed
    // number of blocks (the audio clock moves on by exactly that) and the
    // game's frame over the same time. The mixed output is added to `heard`.
    void Frame(const Ref<GameController>& game, std::vector<float>& heard)
    {
        RunFrames(1);
        std::size_t channels = 0;
        const double before = OE::AudioSettings::get_dspTime();
        std::vector<float> block = MixOutputBlocks(kBlocksPerFrame, channels);
        heard.insert(heard.end(), block.begin(), block.end());
        game->Update(false, static_cast<float>(OE::AudioSettings::get_dspTime() - before));
    }

    // `days` of a new game from `seed` on a new library; the voice log.
    std::vector<std::string> PlayGame(std::int32_t seed, float days, std::vector<float>& heard)
    {
        Game::RandomSource::Reseed(7);
        FollowNewLibrary();
        Ref<GameController> game = NewGame(seed);
        EXPECT_TRUE(game) << "the catalogue holds the playable map";
        if (!game)
            return {};
        m_Voices->Clear();
        // The game's one train (on its one line).
        GameController* played = game.Get();
        m_Voices->trainLoad = quarn::MakeDelegate<std::int32_t()>([played] {
            Ref<WorldController> world = played->GetWorld();
            return world && world->GetLineCount() > 0 && world->GetLine(0)->GetTrainCount() > 0
                       ? world->GetLine(0)->GetTrain(0)->GetPassengerCount()
                       : -1;
        });
        m_Voices->origin = OE::AudioSettings::get_dspTime();
        Ref<Game::GameClock> clock = game->GetWorld()->GetClock();
        const float end = clock->GetTime() + days * kDay;
        // The bound only stops a clock that does not run.
        for (std::int32_t frames = 0; clock->GetTime() < end && frames < 20000; ++frames)
            Frame(game, heard);
        EXPECT_GE(clock->GetTime(), end) << "the game's clock ran";
        m_Voices->trainLoad = nullptr;
        game->Leave();
        // The voices left sound out and go back to the pool.
        for (std::int32_t i = 0; i < 80; ++i)
        {
            RunFrames(1);
            std::size_t channels = 0;
            MixOutputBlocks(kBlocksPerFrame, channels);
        }
        return m_Voices->lines;
    }

    std::vector<quarn::Handle<GameController>> m_Games;
    quarn::Handle<Game::SoundLibrary> m_Library;
    quarn::Handle<Game::SoundLibrary> m_Saved;
    quarn::Handle<LoggedVoices> m_Voices;
    quarn::Handle<OE::GameObject> m_Toolkit;
};

// The collector runs less often in the long runs than in the other tests.
struct StressScope
{
    std::uint32_t saved = quarn::GCStress();
    StressScope() { quarn::SetGCStress(saved == 0 ? 0 : 4096); }
    ~StressScope() { quarn::SetGCStress(saved); }
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Whether a line of the log is there, by its start.
bool Logged(const std::vector<std::string>& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// One game day: the line voices, the train's looping voice and its stops
// all sound within it, and a second run from the same seed logs them alike.
TEST_F(GameSoundInPlayer, AGameDayGivesTheSameVoiceLogOnTwoRuns)
{
    StressScope stress;
    std::vector<float> heard;
    const std::vector<std::string> first = PlayGame(2024, 1.0f, heard);
    ASSERT_FALSE(first.empty()) << "the network's graph played";
    // The network's own voices among them: the line voices' main voice
    // (the map's default sample, looping for its length) and the train's
    // looping voice through its lead vehicle's output, stopped again.
    EXPECT_TRUE(Logged(first, " pad_00 pan ")) << Joined(first);
    EXPECT_TRUE(Logged(first, " output at ")) << Joined(first);
    EXPECT_TRUE(Logged(first, "stop #")) << Joined(first);

    // What was heard: never silent, never clipped.
    float peak = 0.0f;
    double energy = 0.0;
    for (float sample : heard)
    {
        peak = std::max(peak, std::fabs(sample));
        energy += double(sample) * sample;
    }
    const double rms = heard.empty() ? 0.0 : std::sqrt(energy / double(heard.size()));
    EXPECT_GT(rms, 0.001) << "heard";
    EXPECT_LT(peak, 1.0f) << "no clipping";
    std::printf("%zu log lines; output peak %.3f, rms %.4f over %zu samples\n", first.size(), peak, rms, heard.size());

    std::vector<float> again;
    const std::vector<std::string> second = PlayGame(2024, 1.0f, again);
    EXPECT_EQ(Joined(first), Joined(second));
}

// Scripted events posted to the real director in a game that stands still
// (its frames not run: only the music's), each heard by its module of the
// network graph on the next steps and played by the real voice player.
// Each row: the event, and the start of the voice line it gives.
TEST_F(GameSoundInPlayer, ScriptedEventsOnTheMusicsStepsStartTheirModulesVoices)
{
    StressScope stress;
    Game::RandomSource::Reseed(7);
    FollowNewLibrary();
    Ref<GameController> game = NewGame(2024);
    ASSERT_TRUE(game);
    Ref<WorldController> world = game->GetWorld();
    Ref<TransitLine> line = world->GetLine(0);
    Ref<Game::Station> station = (*world->stations)[1];
    Ref<SoundDirector> director = Director();
    // Music alone: the player's frames (the pulses) and the output mixed.
    auto Music = [&](double seconds) {
        const double end = OE::AudioSettings::get_dspTime() + seconds;
        while (OE::AudioSettings::get_dspTime() < end)
        {
            RunFrames(1);
            std::size_t channels = 0;
            MixOutputBlocks(kBlocksPerFrame, channels);
        }
    };
    // The start's own voices sound out first.
    Music(4.0);
    const std::string stationPan = LoggedVoices::Fixed(station->GetScreenPan(), 3);
    // Each row: the scripted event, what its voices' lines hold (a name with
    // its pan, and the level or loop after it) and what none of them does.
    const struct
    {
        const char* name;
        quarn::Ref<quarn::Delegate<void()>> post;
        std::vector<std::string> heard;
        std::vector<std::string> unheard;
    } rows[] = {
        {"nothing: the base graph's steps alone",
         quarn::MakeDelegate<void()>([] {}),
         {" pluck_"},
         {" tone_", " pad_", " noise_", " output "}},
        {"a station added to the line: its colour's sample at the station's pan",
         quarn::MakeDelegate<void()>([&] { line->PostEvent(TransitLine::kEventStationAdded, station); }),
         {" tone_00 pan " + stationPan + " at "},
         {" pad_"}},
        {"the opening: the main voice for its loop length, then the line's notes",
         quarn::MakeDelegate<void()>([&] {
             director->PostEvent(Game::GameEvent::Create(Game::MapSelectPage::kStartEvent, nullptr, nullptr,
                                                         director->GetDspTime(), 0.5f, 1.0f));
         }),
         {" pad_00 pan 0.500 ", "level 0.500 pitch 1.0000 loop 2.200", " tone_00 pan 0.500 ", " tone_02 pan 0.300 "},
         {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_Voices->Clear();
        m_Voices->origin = OE::AudioSettings::get_dspTime();
        row.post->Invoke();
        Music(2.0);
        const std::string log = Joined(m_Voices->lines);
        for (const std::string& text : row.heard)
            EXPECT_NE(log.find(text), std::string::npos) << text << " in\n" << log;
        for (const std::string& text : row.unheard)
            EXPECT_EQ(log.find(text), std::string::npos) << text << " in\n" << log;
    }
}

// The train's looping voice in a played game, its pitch by the passengers
// the train really carried when the voice started: the map's loaded pitch
// and sample with passengers; without, 1 on a plain set and a pitch within
// a semitone on the sets that take a random one.
TEST_F(GameSoundInPlayer, TheTrainsVoicePitchFollowsItsRealPassengers)
{
    StressScope stress;
    std::vector<float> heard;
    PlayGame(2024, 1.0f, heard);
    const float loadedPitch = 1.05f;  // the network graph's train voice
    std::int32_t loaded = 0;
    std::int32_t empty = 0;
    for (const LoggedVoices::OutputStart& start : m_Voices->outputStarts)
    {
        SCOPED_TRACE(start.name + " carrying " + std::to_string(start.load));
        const std::string set = start.name.substr(0, start.name.find('_'));
        ASSERT_GE(start.load, 0) << "the game's train";
        if (start.load > 0)
        {
            ++loaded;
            EXPECT_FLOAT_EQ(start.pitch, loadedPitch);
            EXPECT_EQ(start.name, set + "_07") << "the loaded sample";
        }
        else if (set == "noise" || set == "hit" || set == "tone")
        {
            ++empty;
            EXPECT_GE(start.pitch, 0.9438743f);
            EXPECT_LE(start.pitch, 1.059463f);
        }
        else
        {
            ++empty;
            EXPECT_FLOAT_EQ(start.pitch, 1.0f);
        }
    }
    EXPECT_GT(loaded, 0) << "passengers boarded";
    EXPECT_GT(empty, 0) << "the train ran empty first";
}

}  // namespace
}  // namespace GameTests::shape_player::game_sound_player_tests

QUARN_DEFINE(GameTests::shape_player::game_sound_player_tests::LoggedVoices);
