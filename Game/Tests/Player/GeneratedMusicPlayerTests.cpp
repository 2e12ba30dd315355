// The first generated bars in the running player: the sound director
// following the library's pulses, the base graph's nodes (the content under
// Assets/Game/Audio/Graphs) built by the module factory into step triggers
// on the library's pulses, and the modules' voices recorded as they start.
// Ten seconds of the kit's manual output are mixed between the frames. The
// interval tick sounds at every step's time from the first beat on, each
// chord note 0.01 to 0.2 s after its step with the root at the step, and the
// sequence line only once its start delay is over.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Game/App/Json/JsonReader.h"
#include "Game/App/Json/JsonValue.h"
#include "Game/Audio/Modules/ChordModule.h"
#include "Game/Audio/Modules/ModuleFactoryRows.h"
#include "Game/Audio/Modules/ModuleStepTrigger.h"
#include "Game/Audio/ParamValue.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/SoundGraph.h"
#include "Game/Tests/Audio/Modules/ModuleTestSupport.h"
#include "Game/Tests/Support/AudioToolkitPlayer.h"
#include "ScriptingApi/Audio/AudioSettings.h"

namespace generated_music_player_tests
{
using namespace GameTests;
using GameTests::modules::RecordingVoices;
using GameTests::modules::TestVoice;
using quarn::Ref;
namespace OE = OmbraEngine;

// The base graph's nodes as the graph holds them: the pattern's kinds by
// name, every other key a parameter.
Ref<Game::SoundGraph> BaseGraph()
{
    std::ifstream file(std::string(OMBRA_ASSETS_FOLDER) + "/Game/Audio/Graphs/base.json");
    std::stringstream text;
    text << file.rdbuf();
    auto root = quarn::Cast<Game::RawTable>(Game::JsonReader::Parse(quarn::Str(text.str())));
    auto graph = quarn::New<Game::SoundGraph>();
    Ref<quarn::Object> variables;
    if (root->TryGetValue(quarn::Str("variables"), variables))
        for (auto [key, value] : *quarn::Cast<Game::RawTable>(variables))
            graph->variables->Set(key, Game::ParamValue::FromObject(value));
    Ref<quarn::Object> nodes;
    root->TryGetValue(quarn::Str("nodes"), nodes);
    for (const Ref<quarn::Object>& entry : *quarn::Cast<Game::RawList>(nodes))
    {
        auto node = quarn::New<Game::SoundGraphNode>(graph);
        for (auto [key, value] : *quarn::Cast<Game::RawTable>(entry))
        {
            const std::string name = key->ToUtf8();
            if (name == "name")
                node->name = quarn::Cast<quarn::String>(value);
            else if (name == "order")
                node->order = Game::ParamValue::FromObject(value)->GetInt(nullptr);
            else if (name == "pattern")
            {
                Ref<quarn::Object> kinds;
                quarn::Cast<Game::RawTable>(value)->TryGetValue(quarn::Str("kinds"), kinds);
                const std::string names = quarn::Cast<quarn::String>(kinds)->ToUtf8();
                std::uint64_t mask = 0;
                if (names.find("Beat") != std::string::npos)
                    mask |= Game::SoundDirector::kBeatEventKind;
                if (names.find("Interface") != std::string::npos)
                    mask |= Game::GameEvent::kUiKind;
                node->pattern.Init(mask);
            }
            else
                node->params->Set(key, Game::ParamValue::FromObject(value));
        }
        graph->nodes->Add(node);
    }
    return graph;
}

class GeneratedMusic : public AudioToolkitInPlayer
{
protected:
    void TearDown() override
    {
        Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
        if (Ref<Game::SoundGraph> graph = m_Graph.Get())
        {
            graph->Deactivate();
            for (const Ref<quarn::Object>& element : *graph->elements)
                if (auto trigger = quarn::As<Game::ModuleStepTrigger>(element))
                    m_Holders.emplace_back(trigger->get_gameObject());
        }
        if (Ref<Game::SoundLibrary> library = m_Library.Get())
        {
            m_Holders.emplace_back(library->GetMainPulse()->get_gameObject());
            m_Holders.emplace_back(library->GetSecondPulse()->get_gameObject());
            for (auto entry : *library->pulses)
                m_Holders.emplace_back(entry.value->get_gameObject());
        }
        for (const quarn::Handle<OE::GameObject>& holder : m_Holders)
            if (OE::Object::op_Implicit(holder.Get()))
                OE::Object::DestroyImmediate(holder.Get());
        m_Holders.clear();
        // The director is the process's: it goes back to its own clock.
        if (m_Attached)
        {
            director->pulse->remove_OnPulse(director->pulseStepHandler);
            director->pulse->Unsubscribe(Ref<quarn::Object>(director));
        }
        director->pulse = nullptr;
        director->secondPulse = nullptr;
        director->library = m_SavedLibrary.Get();
        director->recentEvents->Clear();
        Game::ModuleVoices::Install(nullptr);
        m_Graph.Reset();
        m_Library.Reset();
        AudioToolkitInPlayer::TearDown();
    }

    // Frames with one block of audio mixed after each (about 21 ms, as at
    // the engine's frame rates) until the clock passed `seconds`.
    void Play(double seconds)
    {
        const double end = OE::AudioSettings::get_dspTime() + seconds;
        while (OE::AudioSettings::get_dspTime() < end)
        {
            RunFrames(1);
            MixChannel0(1);
        }
    }

    quarn::Handle<Game::SoundGraph> m_Graph;
    quarn::Handle<Game::SoundLibrary> m_Library;
    quarn::Handle<Game::SoundLibrary> m_SavedLibrary;
    bool m_Attached = false;
    std::vector<quarn::Handle<OE::GameObject>> m_Holders;
};

TEST_F(GeneratedMusic, TheFirstBarsFollowTheBeats)
{
    MakeManager("Audio");
    RunFrames(1);
    MixChannel0(1);
    Game::InstallModuleRows();
    auto voices = quarn::New<RecordingVoices>();
    Game::ModuleVoices::Install(voices);

    Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
    m_SavedLibrary = quarn::Handle<Game::SoundLibrary>(director->library);
    Ref<Game::SoundLibrary> library = quarn::New<Game::SoundLibrary>();
    m_Library = quarn::Handle<Game::SoundLibrary>(library);
    director->library = library;
    director->recentEvents->Clear();
    director->AttachPulses(library->GetMainPulse(), library->GetSecondPulse());
    ASSERT_TRUE(director->HasLivePulse());
    m_Attached = true;
    quarn::Handle<quarn::List<double>> stepList{quarn::New<quarn::List<double>>()};
    quarn::List<double>* steps = stepList.Get().Get();
    director->add_Step(
        Game::StepCallback::FromCallable([steps](std::int32_t, std::int32_t, double time) { steps->Add(time); }));

    Ref<Game::SoundGraph> graph = BaseGraph();
    m_Graph = quarn::Handle<Game::SoundGraph>(graph);
    graph->Activate(nullptr);
    ASSERT_EQ(graph->elements->Count(), 4) << "tick, chord, line and taps";
    for (const Ref<quarn::Object>& element : *graph->elements)
    {
        if (auto trigger = quarn::As<Game::ModuleStepTrigger>(element))
        {
            EXPECT_TRUE(trigger->get_Subscribed()) << "on its pulse, with a player";
        }
    }

    Play(10.0);

    ASSERT_GE(steps->Count(), 10);
    std::vector<double> stepTimes;
    for (double time : *steps)
        stepTimes.push_back(time);
    std::vector<double> ticks, chordNotes, roots, line;
    for (const Ref<TestVoice>& voice : *voices->played)
    {
        const std::string name = voice->Name();
        if (name == "click_03")
            ticks.push_back(voice->start);
        else if (name.rfind("chord_", 0) == 0)
            chordNotes.push_back(voice->start);
        else if (name.rfind("root_", 0) == 0)
            roots.push_back(voice->start);
        else if (name.rfind("pluck_", 0) == 0)
            line.push_back(voice->start);
    }
    // A tick on every step from the one that carried the first beat.
    ASSERT_GE(ticks.size(), 8u);
    auto first = std::find(stepTimes.begin(), stepTimes.end(), ticks[0]);
    ASSERT_NE(first, stepTimes.end()) << "the first tick at a step's time";
    for (std::size_t k = 0; k < ticks.size(); ++k)
    {
        SCOPED_TRACE(k);
        ASSERT_LT(std::size_t(first - stepTimes.begin()) + k, stepTimes.size());
        EXPECT_EQ(ticks[k], *(first + std::ptrdiff_t(k)));
    }
    // A chord on each step with new beats: its root at the step, its notes
    // strummed after it.
    ASSERT_GE(roots.size(), 8u);
    ASSERT_GE(chordNotes.size(), roots.size());
    for (double root : roots)
        EXPECT_NE(std::find(stepTimes.begin(), stepTimes.end(), root), stepTimes.end()) << root;
    for (double note : chordNotes)
    {
        SCOPED_TRACE(note);
        auto after = std::upper_bound(roots.begin(), roots.end(), note);
        ASSERT_NE(after, roots.begin()) << "a note before any root";
        const double strum = note - *(after - 1);
        EXPECT_GE(strum, 0.01 - 1e-9);
        EXPECT_LT(strum, 0.2);
    }
    // The line waits 3.333 s after the first beat, then plays each step.
    ASSERT_GE(line.size(), 3u);
    EXPECT_GT(line[0], ticks[0] + Game::SequenceModule::kStartDelay - 1e-9);
    EXPECT_LE(line[0], ticks[0] + Game::SequenceModule::kStartDelay + Game::SoundLibrary::kPulsePeriod);
}

}  // namespace generated_music_player_tests
