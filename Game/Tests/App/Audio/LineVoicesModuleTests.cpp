// The line voices module over a world of Pending lines, playing into
// recording voices: which events start what (main voice, notes, sequences,
// line voices), the voices' names, pans, starts, levels, pitches and loops,
// and the density ratio the line voices' levels come from.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Game/App/Audio/LineVoicesModule.h"
#include "Game/Audio/SoundNames.h"
#include "Game/Tests/Audio/Modules/GameModuleTestSupport.h"

namespace line_voices_tests
{
using namespace GameTests::modules;
using Game::LineVoicesModule;
using Game::SoundGraph;

// Drives the line voices module against a fake world and checks the voices it starts. In a typical
// test the fixture builds and attaches a module, lines are added to the world, events are posted,
// and one step is triggered; the module then reads the posted events and plays into a recorder,
// whose entries the test inspects in playing order. Events have to be posted before the step,
// since a step clears them. The last two tests need no module and ask the sound graph directly for
// density ratios, sample names and sequences.
constexpr std::uint64_t kHeard = LineVoicesModule::kTriggerKindA | LineVoicesModule::kTriggerKindB |
                                 LineVoicesModule::kSequenceOneKind | LineVoicesModule::kSequenceTwoKind |
                                 LineVoicesModule::kOpeningKind | 0x10;
// The time handed to the module with each step. Expected voice starts are this plus a multiple of
// the note spacing, so a start that ignored the step's time would show up as a value near zero.
constexpr double kStep = 2.0;

// Fixture that fixes the speed table and time scale, so loop lengths can be checked as plain
// numbers.
class LineVoicesModuleTest : public GameModuleTest
{
protected:
    void SetUp() override
    {
        GameModuleTest::SetUp();
        // The speed values are reached through static calls and outlive a single test, so the
        // previous array is kept here and put back in TearDown.
        m_SavedSpeeds = Game::SoundModule::GetSpeedValues();
        auto speeds = quarn::Array<float>::New(4);
        // Fills the table with 1.5, 3.0, 4.5 and 6.0. At the normal time scale the tests expect
        // 3.0, the second entry.
        for (std::int32_t i = 0; i < 4; ++i)
            (*speeds)[i] = 1.5f * float(i + 1);
        Game::SoundModule::SetSpeedValues(speeds);
        m_Director->timeScale = Game::TimeScale::get_Normal();
    }
    void TearDown() override
    {
        Game::SoundModule::SetSpeedValues(m_SavedSpeeds);
        GameModuleTest::TearDown();
    }

    // Returns a module that is already configured and attached; the caller detaches it when done.
    // With samples, the graph has a default sample and a first sequence of ten names but no second
    // one, which the sequence test relies on. The main level (0.6) and voice level (0.8) differ so
    // that a mix-up between them fails a test.
    Ref<LineVoicesModule> Module(bool withSamples = true)
    {
        Ref<SoundGraph> graph = withSamples
                                    ? Graph({{"defaultSample", R"("pad_01")"},
                                             {"sequence1", R"(["pad_02", "pluck_01", "pluck_02", "pluck_03", "pluck_04",
                                                   "pluck_05", "pluck_06", "pluck_07", "pluck_08", "pluck_09"])"}})
                                    : Graph({});
        auto module = New<LineVoicesModule>(PatternOf(kHeard), graph);
        module->SetStepsPerBeat(4);
        module->SetVoiceLevel(0.8f);
        module->SetMainLevel(0.6f);
        module->Attach(m_Context.Get());
        return module;
    }
    void Step(const Ref<LineVoicesModule>& module) { module->Trigger(nullptr, Node(0, 4, kStep), 0.0); }
    // Expected gap between neighbouring notes: a quarter of the clock node's step duration. It is
    // read from the module itself, and the tests call it after a step has run.
    double Spacing(const Ref<LineVoicesModule>& module) { return module->clockNode->GetStepDuration() / 4.0; }

    quarn::Handle<quarn::Array<float>> m_SavedSpeeds;
};

TEST_F(LineVoicesModuleTest, NothingWithoutEventsAndOnlyClearingWithoutActiveLinks)
{
    auto module = Module();
    Line(0, {100.0f});
    Step(module);
    EXPECT_EQ(m_Voices->Count(), 0) << "no events";

    // The module is detached before the world it was attached to is replaced, then attached again
    // once the context points at the new one.
    module->Detach();
    // The old scope goes first: it puts back the hooks it found, which the
    // new scope then keeps (made first, it would keep the old scope's
    // stand-ins and leave them to every later test).
    m_Net.reset();
    m_Net = std::make_unique<GameTests::NetworkScope>();
    m_Context->world = World();
    module->Attach(m_Context.Get());
    Post(LineVoicesModule::kTriggerKindA);
    Post(LineVoicesModule::kOpeningKind);
    Step(module);
    EXPECT_EQ(m_Voices->Count(), 0) << "a world without Pending or Built links";
    EXPECT_EQ(module->get_Events()->Count(), 0) << "its events cleared all the same";
    module->Detach();
}

TEST_F(LineVoicesModuleTest, ATriggerWinsOverAnOpeningAndStartsOnlyTheMainVoice)
{
    auto module = Module();
    Line(0, {100.0f});
    Post(LineVoicesModule::kOpeningKind);
    // Posted after the opening, with a pan of its own. Had the opening won, seven voices would
    // have been recorded instead of one.
    Post(LineVoicesModule::kTriggerKindB, 0.0, 0.2f);
    Post(0x10);
    Step(module);
    ASSERT_EQ(m_Voices->Names(), std::vector<std::string>{"pad_01"});
    Ref<TestVoice> main = m_Voices->At(0);
    EXPECT_FLOAT_EQ(main->pan, 0.2f) << "the trigger's pan";
    EXPECT_EQ(main->start, kStep);
    EXPECT_FLOAT_EQ(main->level, 0.6f);
    EXPECT_FLOAT_EQ(main->pitch, 1.0f);
    EXPECT_DOUBLE_EQ(main->loopLength, 3.0 / 1.5) << "the normal speed's value / 1.5";
    EXPECT_FALSE(module->triggered);
    EXPECT_EQ(module->get_Events()->Count(), 0);

    Post(LineVoicesModule::kTriggerKindA, 0.0, 0.9f);
    Step(module);
    // The recorder keeps stopped voices in its list, so the replaced main voice still counts and
    // the new one is at index 1.
    ASSERT_EQ(m_Voices->Count(), 2);
    EXPECT_TRUE(main->stopped) << "a main voice with the stop mark makes way";
    EXPECT_FLOAT_EQ(m_Voices->At(1)->pan, 0.9f);
    module->Detach();
}

TEST_F(LineVoicesModuleTest, AnOpeningPlaysTheMainVoiceAndSixSpreadNotes)
{
    auto module = Module();
    Line(0, {100.0f});
    Post(LineVoicesModule::kOpeningKind);
    Step(module);
    ASSERT_EQ(m_Voices->Count(), 7);
    EXPECT_EQ(m_Voices->At(0)->Name(), "pad_01");
    EXPECT_FLOAT_EQ(m_Voices->At(0)->pan, 0.5f);
    for (std::int32_t j = 0; j < 6; ++j)
    {
        SCOPED_TRACE(j);
        Ref<TestVoice> note = m_Voices->At(j + 1);
        EXPECT_EQ(note->Name(), "tone_0" + std::to_string(j));
        EXPECT_FLOAT_EQ(note->pan, LineVoicesModule::kNotePans[std::size_t(j)]);
        // The first note falls on the step itself and the sixth comes five spacings later.
        EXPECT_DOUBLE_EQ(note->start, kStep + j * Spacing(module));
        EXPECT_FLOAT_EQ(note->level, 0.8f);
        EXPECT_FALSE(note->looped);
    }
    module->Detach();
}

TEST_F(LineVoicesModuleTest, SequencesTakeOneNamePerLineAfterTheMainVoiceAndTheSecondAnAccent)
{
    auto module = Module();
    Line(0, {100.0f});
    Line(1, {100.0f});
    Line(2, {100.0f});
    Post(LineVoicesModule::kSequenceOneKind);
    Step(module);
    const std::vector<std::string> four = {"pad_02", "pluck_01", "pluck_02", "pluck_03"};
    ASSERT_EQ(m_Voices->Names(), four) << "three lines and ten names: the main voice and three";
    // Index 0 is the main voice, so the sequence voices begin at 1 and use the same index for pan
    // and delay: the first of them takes the second pan and starts one spacing after the step.
    for (std::int32_t i = 1; i < 4; ++i)
    {
        Ref<TestVoice> voice = m_Voices->At(i);
        EXPECT_FLOAT_EQ(voice->pan, LineVoicesModule::kNotePans[std::size_t(i)]);
        EXPECT_DOUBLE_EQ(voice->start, kStep + i * Spacing(module));
        EXPECT_DOUBLE_EQ(voice->loopLength, 3.0) << "the speed value";
    }

    // Emptying the recorder makes the indexes below start again at 0 for the second event.
    m_Voices->played->Clear();
    // With this set, an event whose sequence is missing from the graph starts the line voices
    // instead.
    module->SetLineVoicesWhenEmpty(true);
    Post(LineVoicesModule::kSequenceTwoKind);
    Step(module);
    ASSERT_EQ(m_Voices->Count(), 5) << "no second sequence: the main voice, the three line voices, the accent";
    EXPECT_EQ(m_Voices->At(0)->Name(), "pad_01");
    EXPECT_EQ(m_Voices->At(4)->Name(), Game::SoundNames::Music::kLineAccentSample);
    EXPECT_FLOAT_EQ(m_Voices->At(4)->level, 1.0f);
    EXPECT_FALSE(m_Voices->At(4)->looped);
    module->Detach();
}

TEST_F(LineVoicesModuleTest, LineVoicesSkipARepeatedNameAndTakeTheirLevelFromDensity)
{
    // The empty graph has neither a default sample nor a first sequence, so the main voice needs
    // its fallback name and the event falls through to the line voices.
    auto module = Module(false);
    module->SetLineVoicesWhenEmpty(true);
    m_Context->first = TestContext::Names({"pad_00", "bell_01", "hit_02", "bell_01"});
    Line(0, {100.0f});          // density 1
    Line(1, {100.0f, 100.0f});  // 1
    Line(2, {50.0f});           // 2
    Line(3, {25.0f});           // 4
    Post(LineVoicesModule::kSequenceOneKind);
    Step(module);
    // No default sample: the main voice is the name of the line the day
    // picks (day 0: the first) cut by one character, which no slice has; it
    // is asked for all the same. That first line's own voice would repeat
    // it, and the fourth line's name is the second's.
    ASSERT_EQ(m_Voices->Names(), (std::vector<std::string>{"pad_0", "bell_01", "hit_02"}));
    EXPECT_FLOAT_EQ(m_Voices->At(1)->level, 0.8f * 1.0f / 1.0f) << "voice level x smallest / own density";
    // The smallest density is 1 and this line's is 2, so the level is 0.8 x 1 / 2 = 0.4: denser
    // lines sound quieter.
    EXPECT_FLOAT_EQ(m_Voices->At(2)->level, 0.8f * 1.0f / 2.0f);
    EXPECT_FLOAT_EQ(m_Voices->At(1)->pan, LineVoicesModule::kNotePans[1]);
    EXPECT_FLOAT_EQ(m_Voices->At(2)->pan, LineVoicesModule::kNotePans[2]);
    EXPECT_DOUBLE_EQ(m_Voices->At(2)->start, kStep + 2 * Spacing(module));
    EXPECT_DOUBLE_EQ(m_Voices->At(2)->loopLength, 3.0);
    module->Detach();
}

TEST_F(LineVoicesModuleTest, TheDensityRatioLeavesOutLinesWithoutLength)
{
    struct Case
    {
        const char* name;
        std::int32_t line;
        bool relative;
        float ratio;
    };
    Line(0, {100.0f});          // 1 link / 100: density 1
    Line(1, {100.0f, 100.0f});  // 2 / 200: 1
    Line(2, {25.0f});           // 1 / 25: 4
    Line(3, {0.0f});            // no length: left out
    const Case cases[] = {
        {"relative: own / largest", 0, true, 0.25f},
        {"absolute: smallest / own", 2, false, 0.25f},
        {"the densest line, relative", 2, true, 1.0f},
        {"a line without length", 3, false, 0.0f},
        {"no such line", 7, true, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(SoundGraph::GetLineDensityRatio(World(), c.line, c.relative), c.ratio);
    }
    // Counts links, not lines: 1 + 2 + 1 + 1. The link without length is included here although
    // the density ratio leaves its line out.
    EXPECT_EQ(SoundGraph::CountActiveLinks(World()), 5);
    EXPECT_EQ(SoundGraph::CountActiveLinks(nullptr), 0);
}

TEST_F(LineVoicesModuleTest, TheGraphGivesTheDefaultSampleAndSequencesWithTheDigitOffset)
{
    Ref<SoundGraph> graph =
        Graph({{"defaultSample", R"("pad_01")"}, {"sampleOffset", "2"}, {"sequence2", R"(["pluck_03", "pluck_07"])"}});
    // The offset is added to the number at the end of the name, so 01 becomes 03 with the leading
    // zero kept; sequence names are shifted the same way.
    EXPECT_EQ(graph->GetDefaultSample()->ToUtf8(), "pad_03");
    Ref<quarn::Array<Ref<quarn::String>>> names = graph->GetSampleSequence(2);
    EXPECT_EQ(StringsOf(names), (std::vector<std::string>{"pluck_05", "pluck_09"}));
    // A sequence or default sample the graph does not define comes back as null, not as an empty
    // value.
    EXPECT_FALSE(graph->GetSampleSequence(1));
    EXPECT_FALSE(Graph({})->GetDefaultSample());
    // Drops just the last character, the same cut that turns pad_00 into pad_0 for the fallback
    // main voice.
    EXPECT_EQ(LineVoicesModule::TrimSuffix(quarn::Str("tone_07"))->ToUtf8(), "tone_0");
}

}  // namespace line_voices_tests
