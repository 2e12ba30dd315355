// The first generated bars in the running player: the sound director
// following the library's pulses with the game's bank loaded, the base graph
// (the content under Assets/Game/Audio/Graphs) read and built by the module
// factory into step triggers on the library's pulses, playing through the
// sample player, the triggers given the library's bank component; ten seconds of the
// kit's manual output mixed between the frames. With the tick alone, every
// step from the first beat on is heard in the output at its frame, the
// tick's own first sample on it. With the whole graph, a chord once per bar
// on the bar's first step, the root on the step and each note 0.01 to 0.2 s
// after it, and the sequence line only once its start delay is over. A line melody and line voice,
// built by the factory's rows over a small world, follow the line as it
// gains and loses stations: their notes are compared with a golden text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/JsonDict.h"
#include "Game/App/Json/JsonReader.h"
#include "Game/App/Json/JsonValue.h"
#include "Game/Audio/Modules/ChordModule.h"
#include "Game/Audio/Modules/ModuleFactoryRows.h"
#include "Game/Audio/Modules/ModuleStepTrigger.h"
#include "Game/Audio/ParamValue.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/SoundGraph.h"
#include "Game/Audio/SoundLibrary.h"
#include "Game/Audio/Toolkit/AudioToolkitManager.h"
#include "Game/Foundation/RandomSource.h"
#include "Game/Network/Sound/LineModuleRows.h"
#include "Game/Network/Sound/LineWeights.h"
#include "Game/Tests/Audio/Toolkit/FilterTestSupport.h"
#include "Game/Tests/Support/AudioToolkitPlayer.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "ScriptingApi/Audio/AudioSettings.h"

namespace generated_music_player_tests
{
using namespace GameTests;
using quarn::Ref;
namespace OE = OmbraEngine;
namespace fs = std::filesystem;

Ref<Game::SoundGraph> GraphFromText(const std::string& text)
{
    Ref<Game::JsonDict> data =
        quarn::Cast<Game::JsonDict>(Game::JsonAccess::Wrap(Game::JsonReader::Parse(quarn::Str(text))));
    return Game::SoundGraph::Read(data);
}

// The base graph as the library reads it; with `solo`, only that node plays.
Ref<Game::SoundGraph> BaseGraph(const char* solo = nullptr)
{
    std::ifstream file(std::string(OMBRA_ASSETS_FOLDER) + "/Game/Audio/Graphs/base.json");
    std::stringstream text;
    text << file.rdbuf();
    Ref<Game::SoundGraph> graph = GraphFromText(text.str());
    if (solo)
        graph->FindNode(quarn::Str(solo))
            ->params->Set(quarn::Str("solo"),
                          Game::ParamValue::FromObject(Game::JsonReader::Parse(quarn::Str("true"))));
    return graph;
}

// The real voices, each start recorded.
class HeardVoices final : public Game::ModuleVoices
{
public:
    std::vector<std::string> names;
    std::vector<double> starts;

    Ref<quarn::Object> PlayNamed(Ref<quarn::String> name, float pan, double start, float level, float pitch) override
    {
        Ref<quarn::Object> voice = ModuleVoices::PlayNamed(name, pan, start, level, pitch);
        if (voice)
        {
            names.push_back(name->ToUtf8());
            starts.push_back(start);
        }
        return voice;
    }

    QUARN_CLASS("GameTests", HeardVoices, Game::ModuleVoices) {}
};

// The notes of the line modules, as the sample player is asked for them.
class NoteVoices final : public Game::ModuleVoices
{
public:
    struct Note
    {
        std::string name;
        float pan;
        double start;
        float volume, level;
        double extra;
    };
    std::vector<Note> notes;
    std::vector<std::string> stops;

    Ref<quarn::Object> PlayNote(Ref<quarn::String> name, float pan, double start, float volume, float level,
                                double extra) override
    {
        notes.push_back({name->ToUtf8(), pan, start, volume, level, extra});
        return ModuleVoices::PlayNote(name, pan, start, volume, level, extra);
    }
    void FadeOut(Ref<quarn::Object> voice, double seconds) override
    {
        if (voice)
            ModuleVoices::FadeOut(voice, seconds);
    }

    QUARN_CLASS("GameTests", NoteVoices, Game::ModuleVoices) {}
};

// The step times of a pulse, as it fires them.
class StepTimes final : public quarn::Object, public Game::PulseListener
{
public:
    std::vector<double> times;

    void OnPulse(Ref<Game::PulseInfo> info) override { times.push_back(info->GetStepTime()); }
    void OnStepsChanged(Ref<quarn::Array<bool>>) override {}

    QUARN_CLASS("GameTests", StepTimes, quarn::Object) { QUARN_IMPLEMENTS(Game::PulseListener); }
};

class GeneratedMusic : public AudioToolkitInPlayer
{
public:
    // The player's data as the game's: the game's script list and the bank
    // builder's file lists offered to Resources.Load, so the library builds
    // its bank component.
    static void SetUpTestSuite() { BuildSuiteData(SuiteContent()); }
    static player_test_data::ExtraContent SuiteContent()
    {
        using player_test_data::ReadText;
        player_test_data::ExtraContent extra;
        extra.scripts = "Project/GameScripts.json";
        extra.files = R"({"output": "samplelists.assets", "content": "Audio/SampleLists.json"},)";
        extra.assets = {
            {"Project/GameScripts.json", ReadText(fs::path(OMBRA_ASSETS_FOLDER) / "Project/GameScripts.json")},
            {"Audio/SampleLists.json", ReadText(fs::path(OMBRA_SAMPLE_BANKS) / "SampleLists.json")}};
        return extra;
    }

protected:
    void SetUp() override
    {
        AudioToolkitInPlayer::SetUp();
        // The player reads the bank from its streaming-assets folder.
        const std::int32_t rate = Game::SoundLibrary::ChooseSampleRate();
        const fs::path folder = fs::path(OE::Application::get_streamingAssetsPath()->ToUtf8()) / "Audio";
        fs::create_directories(folder);
        const std::string file = "samples_" + std::to_string(rate) + ".bank";
        fs::copy_file(fs::path(OMBRA_SAMPLE_BANKS) / "Audio" / file, folder / file,
                      fs::copy_options::overwrite_existing);
        m_Rate = rate;
    }

    void TearDown() override
    {
        Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
        for (const quarn::Handle<Game::SoundGraph>& held : m_Graphs)
        {
            Ref<Game::SoundGraph> graph = held.Get();
            graph->Deactivate();
            m_Holders.emplace_back(graph->GetContainer());
        }
        m_Graphs.clear();
        if (Ref<Game::SoundLibrary> library = m_Library.Get())
        {
            m_Holders.emplace_back(library->GetMainPulse()->get_gameObject());
            m_Holders.emplace_back(library->GetSecondPulse()->get_gameObject());
            if (OE::Object::op_Implicit(library->GetBankComponent()))
                m_Holders.emplace_back(library->GetBankComponent()->get_gameObject());
            for (auto entry : *library->pulses)
                m_Holders.emplace_back(entry.value->get_gameObject());
        }
        // The director is the process's: it goes back to its own clock.
        if (m_Attached)
        {
            director->pulse->remove_OnPulse(director->pulseStepHandler);
            director->pulse->Unsubscribe(Ref<quarn::Object>(director));
        }
        for (const quarn::Handle<OE::GameObject>& holder : m_Holders)
            if (OE::Object::op_Implicit(holder.Get()))
                OE::Object::DestroyImmediate(holder.Get());
        m_Holders.clear();
        director->pulse = nullptr;
        director->secondPulse = nullptr;
        director->library = m_SavedLibrary.Get();
        director->recentEvents->Clear();
        Game::ModuleVoices::Install(nullptr);
        m_Library.Reset();
        AudioToolkitInPlayer::TearDown();
    }

    // The director following a new library's pulses, with the bank loaded.
    void FollowNewLibrary()
    {
        Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
        m_SavedLibrary = quarn::Handle<Game::SoundLibrary>(director->library);
        Ref<Game::SoundLibrary> library = quarn::New<Game::SoundLibrary>();
        ASSERT_TRUE(library->Init()) << "the bank component over the bank's file list";
        ASSERT_TRUE(library->FindSlice(quarn::Str("click_03"))) << "its bank loaded";
        m_Library = quarn::Handle<Game::SoundLibrary>(library);
        director->library = library;
        director->recentEvents->Clear();
        director->AttachPulses(library->GetMainPulse(), library->GetSecondPulse());
        ASSERT_TRUE(director->HasLivePulse());
        m_Attached = true;
    }

    // The graph activated: the build gives each element the library's bank
    // component, the triggers' player.
    void Start(const Ref<Game::SoundGraph>& graph, Ref<quarn::Object> owner = nullptr)
    {
        m_Graphs.emplace_back(graph);
        graph->Activate(owner);
        ExpectPlayingOnTheBank(graph);
    }
    void ExpectPlayingOnTheBank(const Ref<Game::SoundGraph>& graph)
    {
        Ref<OE::Object> bank = m_Library.Get()->GetBankComponent();
        for (const Ref<quarn::Object>& element : *graph->elements)
        {
            EXPECT_EQ(quarn::AsInterface<Game::SoundGraphElement>(element)->GetBank(), bank);
            if (auto trigger = quarn::As<Game::ModuleStepTrigger>(element))
            {
                EXPECT_TRUE(trigger->get_Subscribed()) << "on its pulse, with a player";
            }
        }
    }

    // Frames with one block of audio mixed after each (about 21 ms, as at
    // the engine's frame rates) until the clock passed `seconds`; channel 0.
    std::vector<float> Play(double seconds)
    {
        std::vector<float> out;
        const double end = OE::AudioSettings::get_dspTime() + seconds;
        while (OE::AudioSettings::get_dspTime() < end)
        {
            RunFrames(1);
            std::vector<float> block = MixChannel0(1);
            out.insert(out.end(), block.begin(), block.end());
        }
        return out;
    }

    std::int32_t m_Rate = 0;
    std::vector<quarn::Handle<Game::SoundGraph>> m_Graphs;
    quarn::Handle<Game::SoundLibrary> m_Library;
    quarn::Handle<Game::SoundLibrary> m_SavedLibrary;
    bool m_Attached = false;
    std::vector<quarn::Handle<OE::GameObject>> m_Holders;
};

TEST_F(GeneratedMusic, TheFirstBarsFollowTheBeats)
{
    ASSERT_TRUE(MakeManager("Audio"));
    RunFrames(1);
    MixChannel0(1);
    Game::InstallModuleRows();
    Ref<HeardVoices> voices = quarn::New<HeardVoices>();
    Game::ModuleVoices::Install(voices);
    FollowNewLibrary();
    Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
    quarn::Handle<quarn::List<double>> stepList{quarn::New<quarn::List<double>>()};
    quarn::List<double>* steps = stepList.Get().Get();
    // The steps that open a bar (the first of the director's cycle).
    quarn::Handle<quarn::List<double>> barList{quarn::New<quarn::List<double>>()};
    quarn::List<double>* bars = barList.Get().Get();
    director->add_Step(Game::StepCallback::FromCallable([steps, bars](std::int32_t inCycle, std::int32_t, double time) {
        steps->Add(time);
        if (inCycle == 0)
            bars->Add(time);
    }));

    // The tick alone, heard at every step's frame.
    Ref<Game::SampleSlice> click = director->GetLibrary()->FindSlice(quarn::Str("click_03"));
    ASSERT_TRUE(click);
    const Ref<quarn::Array<std::int16_t>> clickSamples = click->GetData();
    std::int32_t lead = 0;
    while (lead < click->decodedLength && clickSamples->Data()[lead] == 0)
        ++lead;
    Ref<Game::SoundGraph> tickOnly = BaseGraph("tick");
    Start(tickOnly);
    ASSERT_EQ(tickOnly->elements->Count(), 1);
    const double origin = OE::AudioSettings::get_dspTime();
    const std::vector<float> out = Play(10.0);
    tickOnly->Deactivate();

    std::vector<double> stepTimes;
    for (double time : *steps)
        stepTimes.push_back(time);
    ASSERT_GE(stepTimes.size(), 10u);
    ASSERT_GE(voices->starts.size(), 10u);
    auto first = std::find(stepTimes.begin(), stepTimes.end(), voices->starts[0]);
    ASSERT_NE(first, stepTimes.end()) << "the first tick at a step's time";
    std::size_t heard = 0;
    for (auto it = first; it != stepTimes.end(); ++it)
    {
        const auto frame = std::size_t((*it - origin) * m_Rate);
        if (frame + std::size_t(click->decodedLength) >= out.size())
            break;
        SCOPED_TRACE(*it);
        // Silence up to the step's frame, the tick's first sound on it.
        std::size_t onset = frame > 100 ? frame - 100 : 0;
        while (onset < out.size() && out[onset] == 0.0f)
            ++onset;
        EXPECT_NEAR(double(onset), double(frame + std::size_t(lead)), 1.0);
        ++heard;
    }
    EXPECT_GE(heard, 10u) << "ten seconds of steps";

    // The whole graph, a game starting with it: chords strummed after their
    // steps, the line after its start delay from the game's start.
    voices->names.clear();
    voices->starts.clear();
    steps->Clear();
    bars->Clear();
    Start(BaseGraph());
    const double gameStart = OE::AudioSettings::get_dspTime();
    director->PostEvent(quarn::New<Game::GameEvent>(Game::SequenceModule::kRestartKind, gameStart));
    // Ten seconds of the whole graph, for a person to hear.
    GameTests::toolkit::WriteListeningWav("generated-music-base", Play(10.0), m_Rate);
    const double gameEnd = OE::AudioSettings::get_dspTime();
    std::vector<double> ticks, notes, roots, line;
    for (std::size_t k = 0; k < voices->names.size(); ++k)
    {
        const std::string& name = voices->names[k];
        const double start = voices->starts[k];
        if (name == "click_03")
            ticks.push_back(start);
        else if (name.rfind("chord_", 0) == 0)
            notes.push_back(start);
        else if (name.rfind("root_", 0) == 0)
            roots.push_back(start);
        else if (name.rfind("pluck_", 0) == 0)
            line.push_back(start);
    }
    stepTimes.clear();
    for (double time : *steps)
        stepTimes.push_back(time);
    // A chord once per bar: a bar is the director's twelve steps (ten
    // seconds), so ten seconds hold one or two bars' first steps, each with
    // its chord, the root on the step.
    std::vector<double> barStarts;
    for (double time : *bars)
        barStarts.push_back(time);
    ASSERT_FALSE(roots.empty());
    ASSERT_LE(roots.size(), 2u);
    ASSERT_GE(notes.size(), roots.size());
    for (double root : roots)
        EXPECT_NE(std::find(barStarts.begin(), barStarts.end(), root), barStarts.end()) << root << " opens no bar";
    for (double bar : barStarts)
    {
        // A bar's first step fully inside the played stretch has its chord.
        if (bar > gameStart + 0.2 && bar + 0.2 < gameEnd)
        {
            EXPECT_NE(std::find(roots.begin(), roots.end(), bar), roots.end()) << bar << " opens a bar without chord";
        }
    }
    for (double note : notes)
    {
        SCOPED_TRACE(note);
        auto after = std::upper_bound(roots.begin(), roots.end(), note);
        ASSERT_NE(after, roots.begin()) << "a note before any root";
        const double strum = note - *(after - 1);
        EXPECT_GE(strum, 0.01 - 1e-9);
        EXPECT_LT(strum, 0.2);
    }
    ASSERT_FALSE(ticks.empty());
    ASSERT_GE(line.size(), 3u);
    EXPECT_GT(line[0], gameStart + Game::SequenceModule::kStartDelay);
    EXPECT_LE(line[0], gameStart + Game::SequenceModule::kStartDelay + 2 * Game::SoundLibrary::kPulsePeriod);
}

// A graph with one node of each line kind: line 0's melody on the eight-step
// pulse (a bar of eight steps) and the line-event voice, over the
// instrument's tables.
const char* const kLineGraph = R"({
  "name": "lines",
  "variables": {
    "noteGroups": [0],
    "sampleSets": ["bright"],
    "bright": ["brightLow"],
    "brightLow": ["04", "07", "08", "10"],
    "densities": [0.5]
  },
  "nodes": [
    {
      "name": "melody",
      "kind": "TableSample",
      "pattern": {"kinds": "Line", "lineIndex": 0},
      "rate": 8,
      "periods": [8, 4, 6],
      "rhythm1": [3, 0],
      "rhythm1_2": [0],
      "rhythm3_4": [2, 0],
      "swingAmount": 0.25,
      "swingRange": [4, 8],
      "fadeTime": 0.2,
      "octaveChance": 0.25,
      "jitter": 0.1,
      "baseValue": 0.8,
      "voiceLimit": 3,
      "scaleChoices": [0],
      "speedValues": [0.5, 1.0, 1.5, 2.0]
    },
    {
      "name": "voice",
      "kind": "EventLevel",
      "pattern": {"kinds": "Line"},
      "rate": 8,
      "sustain": 1.5,
      "gain": 0.6
    }
  ]
})";

std::string Fixed(double value, int decimals)
{
    // A rounding error below the last decimal is no "-0.000".
    if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals))
        value = 0.0;
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A world whose line 0 grows from A-B to A-B-C-D, each added stop
// committed as the line editor commits it, and loses D again, the graph's
// melody and voice following it over sixteen bars of the eight-step
// pulse on the manual output. The notes asked of the sample player are
// compared with Player/Data/Audio/RecordedMelody.txt (OMBRA_UPDATE_GOLDEN=1
// writes it anew).
TEST_F(GeneratedMusic, TheLineMelodyFollowsTheLineOverSixteenBars)
{
    ASSERT_TRUE(MakeManager("Audio"));
    RunFrames(1);
    MixChannel0(1);
    Game::InstallModuleRows();
    Game::InstallLineModuleRows();
    Ref<NoteVoices> voices = quarn::New<NoteVoices>();
    Game::ModuleVoices::Install(voices);
    FollowNewLibrary();
    Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
    Ref<Game::SoundLibrary> library = director->GetLibrary();
    Ref<StepTimes> steps = quarn::New<StepTimes>();
    library->GetPulse(8)->Subscribe(steps);

    GameTests::NetworkScope net(GameTests::NetworkScope::Engine::Player);
    Ref<Game::Station> a = net.AddStation(0, 0, 1);
    Ref<Game::Station> b = net.AddStation(200, 0, 2);
    Ref<Game::Station> c = net.AddStation(400, 100, 4);
    Ref<Game::Station> d = net.AddStation(600, 100, 8);
    Ref<Game::TransitLine> line = net.NewLine(a, 0);
    Ref<Game::Link> last = GameTests::NetworkScope::Finish(line->GetLink(0), b);
    line->FinishEdit(false, nullptr, false, false);

    Game::RandomSource::Reseed(5);
    Ref<Game::SoundGraph> graph = GraphFromText(kLineGraph);
    ASSERT_TRUE(graph);
    m_Graphs.emplace_back(graph);
    auto weights = quarn::New<Game::LineWeights>(graph, net.world.Get(), nullptr);
    net.world->SetLineWeights(weights);
    ASSERT_EQ(graph->elements->Count(), 2);
    ExpectPlayingOnTheBank(graph);

    auto post = [&](std::int32_t code, Ref<Game::Station> station) {
        director->PostEvent(
            Game::GameEvent::CreateForLine(code, line, station, OmbraEngine::AudioSettings::get_dspTime()));
    };
    // What happens to the line at the start of a bar.
    std::string script;
    auto act = [&](std::int32_t bar) {
        switch (bar)
        {
        case 0:
            post(Game::TransitLine::kEventStarted, a);
            script += "bar 0: A-B started\n";
            break;
        case 2:
            post(Game::TransitLine::kEventStationAdded, b);
            script += "bar 2: A-B settled\n";
            break;
        case 5:
            last = GameTests::NetworkScope::Finish(line->ExtendFrom(last, false, true), c);
            line->FinishEdit(false, nullptr, false, false);
            post(Game::TransitLine::kEventStationAdded, c);
            script += "bar 5: C added\n";
            break;
        case 8:
            last = GameTests::NetworkScope::Finish(line->ExtendFrom(last, false, true), d);
            line->FinishEdit(false, nullptr, false, false);
            post(Game::TransitLine::kEventStationAdded, d);
            script += "bar 8: D added\n";
            break;
        case 12:
            line->RemoveLink(last, false);
            post(Game::TransitLine::kEventStationRemoved, d);
            script += "bar 12: D removed\n";
            break;
        default: break;
        }
    };
    constexpr std::size_t kBar = 8;
    constexpr std::size_t kBars = 16;
    std::size_t acted = 0;
    std::vector<float> out;
    while (steps->times.size() < kBar * kBars)
    {
        const std::size_t bar = steps->times.size() / kBar;
        while (acted <= bar)
            act(std::int32_t(acted++));
        RunFrames(1);
        std::vector<float> block = MixChannel0(1);
        out.insert(out.end(), block.begin(), block.end());
    }
    GameTests::toolkit::WriteListeningWav("generated-music-lines", out, m_Rate);
    library->GetPulse(8)->Unsubscribe(steps);
    weights->Destroy();

    // Each note at its step (and the swing past it) from the first step.
    ASSERT_FALSE(voices->notes.empty());
    const std::vector<double>& times = steps->times;
    const double stepLength = times[1] - times[0];
    std::string text = script;
    for (const NoteVoices::Note& note : voices->notes)
    {
        // Each note names a slice of the bank: a name it lacks is silence.
        EXPECT_TRUE(library->FindSlice(quarn::Str(note.name))) << note.name;
        const auto at = std::upper_bound(times.begin(), times.end(), note.start + 1e-9);
        ASSERT_NE(at, times.begin()) << note.name << " before the first step";
        const std::size_t step = std::size_t(at - times.begin()) - 1;
        text += "bar " + std::to_string(step / kBar) + " step " + std::to_string(step % kBar) + " +" +
                Fixed((note.start - times[step]) / stepLength, 3) + ": " + note.name + " pan " + Fixed(note.pan, 3) +
                " volume " + Fixed(note.volume, 3) + " level " + Fixed(note.level, 3) + " extra " +
                Fixed(note.extra, 3) + "\n";
    }
    const std::string golden = "Player/Data/Audio/RecordedMelody.txt";
    if (const char* update = std::getenv("OMBRA_UPDATE_GOLDEN"); update && std::string(update) == "1")
        std::ofstream(golden, std::ios::binary) << text;
    std::ifstream stored(golden, std::ios::binary);
    ASSERT_TRUE(stored) << "the golden text " << golden << " (tests run in their Tests folder)";
    std::stringstream expected;
    expected << stored.rdbuf();
    EXPECT_EQ(text, expected.str());
}

}  // namespace generated_music_player_tests

QUARN_DEFINE(generated_music_player_tests::HeardVoices);
QUARN_DEFINE(generated_music_player_tests::NoteVoices);
QUARN_DEFINE(generated_music_player_tests::StepTimes);
