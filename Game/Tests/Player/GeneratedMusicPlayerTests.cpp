// The first generated bars in the running player: the sound director
// following the library's pulses with the game's bank loaded, the base graph
// (the content under Assets/Game/Audio/Graphs) read and built by the module
// factory into step triggers on the library's pulses, playing through the
// sample player on the toolkit's default voice player; ten seconds of the
// kit's manual output mixed between the frames. With the tick alone, every
// step from the first beat on is heard in the output at its frame, the
// tick's own first sample on it. With the whole graph, each chord note starts
// 0.01 to 0.2 s after its step with the root on the step, and the sequence
// line only once its start delay is over.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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
#include "Game/Tests/Audio/Toolkit/FilterTestSupport.h"
#include "Game/Tests/Support/AudioToolkitPlayer.h"
#include "ScriptingApi/Audio/AudioSettings.h"

namespace generated_music_player_tests
{
using namespace GameTests;
using quarn::Ref;
namespace OE = OmbraEngine;
namespace fs = std::filesystem;

// The base graph as the library reads it; with `solo`, only that node plays.
Ref<Game::SoundGraph> BaseGraph(const char* solo = nullptr)
{
    std::ifstream file(std::string(OMBRA_ASSETS_FOLDER) + "/Game/Audio/Graphs/base.json");
    std::stringstream text;
    text << file.rdbuf();
    Ref<Game::JsonDict> data =
        quarn::Cast<Game::JsonDict>(Game::JsonAccess::Wrap(Game::JsonReader::Parse(quarn::Str(text.str()))));
    Ref<Game::SoundGraph> graph = Game::SoundGraph::Read(data);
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

class GeneratedMusic : public AudioToolkitInPlayer
{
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
        ASSERT_TRUE(library->LoadBank(quarn::Str("samples"), m_Rate));
        m_Library = quarn::Handle<Game::SoundLibrary>(library);
        director->library = library;
        director->recentEvents->Clear();
        director->AttachPulses(library->GetMainPulse(), library->GetSecondPulse());
        ASSERT_TRUE(director->HasLivePulse());
        m_Attached = true;
    }

    // The graph activated, its elements playing through the toolkit's
    // default player (the stand-in of the bank component the player's data
    // does not carry).
    void Start(const Ref<Game::SoundGraph>& graph)
    {
        m_Graphs.emplace_back(graph);
        graph->Activate(nullptr);
        for (const Ref<quarn::Object>& element : *graph->elements)
        {
            quarn::AsInterface<Game::SoundGraphElement>(element)->SetBank(
                Game::AudioToolkitManager::get_DefaultPlayer());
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
    director->add_Step(
        Game::StepCallback::FromCallable([steps](std::int32_t, std::int32_t, double time) { steps->Add(time); }));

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
    Start(BaseGraph());
    const double gameStart = OE::AudioSettings::get_dspTime();
    director->PostEvent(quarn::New<Game::GameEvent>(Game::SequenceModule::kRestartKind, gameStart));
    // Ten seconds of the whole graph, for a person to hear.
    GameTests::toolkit::WriteListeningWav("generated-music-base", Play(10.0), m_Rate);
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
    ASSERT_GE(roots.size(), 8u);
    ASSERT_GE(notes.size(), roots.size());
    for (double root : roots)
        EXPECT_NE(std::find(stepTimes.begin(), stepTimes.end(), root), stepTimes.end()) << root;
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

}  // namespace generated_music_player_tests

QUARN_DEFINE(generated_music_player_tests::HeardVoices);
