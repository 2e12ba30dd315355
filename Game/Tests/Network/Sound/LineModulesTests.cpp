// The line modules on a small world: the instrument's slots by note group
// (freed slots first, the lowest channel, names by slot and by rank, the
// octave shift within the 48 note names), the melody's period table and
// rhythm rows, its period by link count, its panels, the start event that
// silences it and makes the voice module play, and the log of a period 0.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Game/App/Json/JsonReader.h"
#include "Game/Audio/ParamValue.h"
#include "Game/Audio/SoundGraph.h"
#include "Game/Network/Sound/LineEventVoiceModule.h"
#include "Game/Network/Sound/LineMelodyModule.h"
#include "Game/Network/Sound/LineWeights.h"
#include "Game/Network/Sound/ModuleInstrument.h"
#include "Game/Services/Gameplay/PeepQueue.h"
#include "Game/Tests/Audio/Modules/ModuleTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Platform/Quarn/QuarnTesting.h"

namespace line_modules_tests
{
using namespace GameTests::modules;
using Game::GameEvent;
using Game::LineEventVoiceModule;
using Game::LineMelodyModule;
using Game::ModuleInstrument;
using Game::SoundGraph;
using Game::TransitLine;
using GameTests::NetworkScope;
using IntArray = quarn::Array<std::int32_t>;

// Stores a variable in the form the instrument reads, by parsing JSON text into a parameter value.
// A JSON string inside a list can itself be the name of another variable, which is how the sample
// sets below are linked.
void SetVariable(const Ref<SoundGraph>& graph, const char* name, const char* json)
{
    graph->variables->Set(quarn::Str(name), Game::ParamValue::FromObject(Game::JsonReader::Parse(quarn::Str(json))));
}

// Channels 0 and 1 in group 0, 2 and up in group 1; one set of two lists.
Ref<SoundGraph> InstrumentGraph()
{
    // A note is found through three lookups: the set index picks a name from sampleSets, the note
    // group picks a list name from that set, and the slot or rank picks the note. Set 0, group 1,
    // first entry goes "major", "majorHigh", "A3". The minor set has a list for group 0 only.
    auto graph = New<SoundGraph>();
    SetVariable(graph, "noteGroups", "[0, 0, 1]");
    SetVariable(graph, "sampleSets", R"(["major", "minor"])");
    SetVariable(graph, "major", R"(["majorLow", "majorHigh"])");
    SetVariable(graph, "majorLow", R"(["C3", "E3", "G3"])");
    SetVariable(graph, "majorHigh", R"(["A3", "B3"])");
    SetVariable(graph, "minor", R"(["minorLow"])");
    SetVariable(graph, "minorLow", R"(["A2", "C3"])");
    return graph;
}

Ref<IntArray> Ints(std::initializer_list<std::int32_t> values)
{
    auto array = IntArray::New(std::int32_t(values.size()));
    std::int32_t i = 0;
    for (std::int32_t v : values)
        (*array)[i++] = v;
    return array;
}

// Copies the managed array into a vector so that whole slot layouts can be compared and printed.
// The index is the channel, and -1 marks a channel without a slot.
std::vector<std::int32_t> Slots(const Ref<ModuleInstrument>& instrument)
{
    std::vector<std::int32_t> out;
    for (std::int32_t slot : *instrument->slots)
        out.push_back(slot);
    return out;
}

// The first half follows one instrument through a chain of assignments and releases, so each
// expectation depends on the calls before it. The second half starts a new instrument, because
// reading a name can itself assign a slot.
TEST(ModuleInstrument, SlotsComeByGroupFreedOnesFirst)
{
    auto instrument = New<ModuleInstrument>(InstrumentGraph());
    EXPECT_EQ(instrument->LowestChannel(0), -1) << "no slots yet";
    instrument->AssignChannel(1);
    // The array grows to reach the channel asked for, and the channels skipped on the way get -1.
    // A slot is the order of arrival in the group: channel 1 came first and has 0, channel 0 gets
    // 1.
    EXPECT_EQ(Slots(instrument), (std::vector<std::int32_t>{-1, 0}));
    instrument->AssignChannel(0);
    EXPECT_EQ(Slots(instrument), (std::vector<std::int32_t>{1, 0}));
    // Lowest refers to the slot and not to the channel number: channel 1 holds slot 0, channel 0
    // holds slot 1.
    EXPECT_EQ(instrument->LowestChannel(0), 1);
    EXPECT_EQ(instrument->baseSlot, 0) << "the slot of group 0's lowest channel";
    instrument->AssignChannel(3);
    EXPECT_EQ(Slots(instrument), (std::vector<std::int32_t>{1, 0, -1, 0})) << "group 1 counts its own slots";
    // Releasing channel 1 puts its slot 0 on the free list. Channel 2 has -1 at this point, which
    // must not be put there, or a later channel would be handed -1 as its slot.
    instrument->ReleaseChannel(1);
    instrument->ReleaseChannel(2);
    EXPECT_EQ(instrument->freeSlots->Count(), 1) << "a channel without a slot frees nothing";
    // The freed slot came from group 0 but goes to channel 4 of group 1, so the free list is
    // shared by the groups. That is how channels 3 and 4 both end up on slot 0, the tie checked
    // below. With the list empty again, channel 2 gets slot 1.
    instrument->AssignChannel(4);
    EXPECT_EQ(Slots(instrument), (std::vector<std::int32_t>{1, -1, -1, 0, 0})) << "the freed slot first";
    instrument->AssignChannel(2);
    EXPECT_EQ(Slots(instrument), (std::vector<std::int32_t>{1, -1, 1, 0, 0}));
    EXPECT_EQ(instrument->LowestChannel(3), 4) << "on equal slots the later channel";

    // Names: group 0 by slot (wrapping), group 1 by baseSlot + rank.
    auto names = New<ModuleInstrument>(InstrumentGraph());
    EXPECT_EQ(names->GetSampleName(0)->ToUtf8(), "C3") << "a channel without a slot takes one";
    EXPECT_EQ(names->GetSampleName(1)->ToUtf8(), "E3");
    // Slot 4 in the three names of majorLow is 4 mod 3 = 1, the second name.
    names->slots->set_Item(1, 4);
    EXPECT_EQ(names->GetSampleName(1)->ToUtf8(), "E3") << "slot 4 wraps in three names";
    EXPECT_EQ(names->GetSampleName(2)->ToUtf8(), "A3") << "the first of group 1";
    EXPECT_EQ(names->GetSampleName(3)->ToUtf8(), "B3") << "its rank 1";
    // Two sets exist, so index 3 is 3 mod 2 = 1, the minor set. Channel 0 keeps slot 0 there and
    // reads "A2".
    names->setIndex = 3;
    EXPECT_EQ(names->GetSampleName(0)->ToUtf8(), "A2") << "set 3 wraps to the second set";
    names->setIndex = 0;
    names->transpose = 12;
    EXPECT_EQ(names->GetSampleName(0)->ToUtf8(), "C4");
    // A negative channel and a graph without sets both give a null name, so a caller has to test
    // the result before using it.
    EXPECT_FALSE(names->GetSampleName(-1));
    EXPECT_FALSE(New<ModuleInstrument>(New<SoundGraph>())->GetSampleName(0)) << "a graph without sets";
}

// Names are numbered from C2 = 0 to B5 = 47, and a shift that leaves this range is brought back by
// whole octaves, which keeps the note's letter. G4 is 31, plus 36 is 67, minus 12 twice is 43, G5.
// C2 minus 30 is -30, plus 36 is 6, F#2. A name that is not in the table, such as "pluck", comes
// back unchanged.
TEST(ModuleInstrument, ShiftsStayWithinTheFortyEightNoteNames)
{
    auto instrument = New<ModuleInstrument>(InstrumentGraph());
    Ref<quarn::Array<Ref<quarn::String>>> all = instrument->GetNoteNames();
    ASSERT_EQ(all->Length(), 48);
    EXPECT_EQ((*all)[0]->ToUtf8(), "C2");
    EXPECT_EQ((*all)[13]->ToUtf8(), "C#3");
    EXPECT_EQ((*all)[47]->ToUtf8(), "B5");
    struct Case
    {
        const char* name;
        std::int32_t k;
        const char* shifted;
    };
    const Case cases[] = {
        {"E3", 2, "F#3"}, {"B5", 1, "C5"},       {"C2", -1, "B2"}, {"C2", -30, "F#2"},
        {"G4", 36, "G5"}, {"pluck", 3, "pluck"}, {"A3", 0, "A3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " by " + std::to_string(c.k));
        EXPECT_EQ(instrument->Shift(quarn::Str(c.name), c.k)->ToUtf8(), c.shifted);
    }
}

// The mirrored table runs up the list and back down without repeating either end, so that cycling
// through it never plays an end twice in a row: 3, 5, 7 becomes 3, 5, 7, 5. Two entries have
// nothing between their ends and stay as they are, and an empty list stays empty.
TEST(LineMelodyModule, PeriodsMirrorAndTheBarPicksTheRhythm)
{
    struct MirrorCase
    {
        std::vector<std::int32_t> list, table;
    };
    const MirrorCase mirrors[] = {
        {{3, 5, 7}, {3, 5, 7, 5}}, {{1, 2, 3, 4}, {1, 2, 3, 4, 3, 2}}, {{4, 8}, {4, 8}}, {{}, {}}};
    for (const MirrorCase& m : mirrors)
    {
        auto list = IntArray::New(std::int32_t(m.list.size()));
        for (std::size_t i = 0; i < m.list.size(); ++i)
            (*list)[std::int32_t(i)] = m.list[i];
        std::vector<std::int32_t> table;
        for (std::int32_t v : *LineMelodyModule::MirrorPeriods(list))
            table.push_back(v);
        EXPECT_EQ(table, m.table);
    }

    struct RowCase
    {
        std::int32_t period, bar;
        std::int32_t pattern;  // in the node's order; -1 none
    };
    // A row fits when its ratio times the bar, cut to a whole number, equals the period, and the
    // first fitting row wins. With a bar of 7, both 1/3 (2.33) and 2/7 (2) give 2, and the earlier
    // row is taken. Changing the order of the rows therefore changes the rhythm chosen.
    const RowCase rows[] = {
        {16, 8, 0},   // 2
        {5, 8, 6},    // 2/3: 5.33 truncates to 5 (1/2 gave 4)
        {7, 8, -1},   // no row
        {4, 8, 7},    // 1/2
        {8, 8, 4},    // 1
        {13, 8, 1},   // 5/3
        {9, 12, 5},   // 3/4
        {8, 12, 6},   // 2/3
        {4, 12, 8},   // 1/3
        {6, 12, 7},   // 1/2 before 3/5's 7.2
        {2, 7, 8},    // 1/3's 2.33 before 2/7
        {6, 21, 13},  // 2/7, the last row
    };
    for (const RowCase& r : rows)
    {
        SCOPED_TRACE("period " + std::to_string(r.period) + " in a bar of " + std::to_string(r.bar));
        // The chosen row goes straight into RowPattern, so a period that no row fits has to pass
        // through both calls and come out as -1.
        EXPECT_EQ(LineMelodyModule::RowPattern(LineMelodyModule::ChooseRhythmRow(r.period, r.bar)), r.pattern);
    }
}

// A world with line 0 A-B-C (two live links) and a melody and a voice
// module on it.
class LineModuleTest : public ModuleTest
{
protected:
    // The line is built one link at a time: the first link is finished at B, the second is
    // extended from it and finished at C, and the edit is closed after that. The tests count on
    // these two links, for instance when the period is picked by link count.
    void SetUp() override
    {
        ModuleTest::SetUp();
        a = net.AddStation(0, 0, 1);
        b = net.AddStation(200, 0, 2);
        c = net.AddStation(400, 0, 4);
        line = net.NewLine(a, 0);
        ab = NetworkScope::Finish(line->GetLink(0), b);
        NetworkScope::Finish(line->ExtendFrom(ab, false, true), c);
        line->FinishEdit(false, nullptr, false, false);
        graph = InstrumentGraph();
        context = New<TestContext>();
        context->world = net.world.Get();
    }
    void TearDown() override
    {
        // A full collection first: a module the case made and no longer
        // refers to must still be there to be detached.
        quarn::testing::Churn();
        quarn::testing::ClobberStack();
        quarn::Collect();
        // The modules are detached before the base class tears down, the reverse of SetUp, where
        // the base went first.
        for (const quarn::Handle<Game::SoundModule>& module : m_Attached)
            module->Detach();
        m_Attached.clear();
        ModuleTest::TearDown();
    }

    Ref<LineMelodyModule> Melody(std::initializer_list<std::int32_t> periods)
    {
        Game::EventPattern pattern;
        pattern.Init(LineMelodyModule::kLineKind);
        pattern.lineIndex = 0;
        auto melody = New<LineMelodyModule>(pattern, graph, Ints(periods), 0.0f);
        melody->Attach(context);
        melody->Reset();
        m_Attached.emplace_back(melody);
        return melody;
    }
    // The 0.5 and 0.8 given here are the sustain and the gain that the test of the starting line
    // reads back from the voice.
    Ref<LineEventVoiceModule> Voice()
    {
        Game::EventPattern pattern;
        pattern.Init(LineMelodyModule::kLineKind);
        auto voice = New<LineEventVoiceModule>(pattern, graph, 0.5, 0.8f);
        voice->Attach(context);
        m_Attached.emplace_back(voice);
        return voice;
    }
    // Events go through the director and not into the module's fields, so the tests also cover how
    // a module picks them up.
    Ref<GameEvent> PostLine(std::int32_t code, double time)
    {
        Ref<GameEvent> event = GameEvent::CreateForLine(code, line, nullptr, time);
        m_Director->PostEvent(event);
        return event;
    }
    void PostPanel(std::int32_t uiKind, std::int32_t panel, bool flag)
    {
        m_Director->PostEvent(GameEvent::CreateUiEvent(uiKind, nullptr, nullptr, panel, flag, 0.0f));
    }
    // Steps of a bar of eight from `first`, one second apart.
    void Steps(const Ref<Game::SoundModule>& module, std::int32_t first, std::int32_t count)
    {
        // The index counts on across calls: its remainder by 8 is the place in the bar, while the
        // time keeps growing. Step 9 is place 1 of the second bar at 19 s, so a later call has to
        // begin where the last one ended.
        for (std::int32_t i = first; i < first + count; ++i)
            module->Trigger(nullptr, Node(i % 8, 8, 10.0 + i), 0.0);
    }

    NetworkScope net;
    quarn::Handle<Game::Station> a, b, c;
    quarn::Handle<TransitLine> line;
    quarn::Handle<Game::Link> ab;
    quarn::Handle<SoundGraph> graph;
    quarn::Handle<TestContext> context;
    // The modules the case attached, detached again at its end. The fixture
    // lives in native memory: a handle each keeps a module the case no longer
    // refers to from being reclaimed before its Detach.
    std::vector<quarn::Handle<Game::SoundModule>> m_Attached;
};

// Two live links and a start of 2 give table index (2 + 2 - 1) mod 4 = 3, whose entry is 5. The
// period is worked out when the module steps after a line event, which is why one step runs before
// the first checks.
TEST_F(LineModuleTest, TheLinkCountPicksThePeriodFromTheStart)
{
    Ref<LineMelodyModule> melody = Melody({3, 5, 7});
    melody->periodStart = 2;
    PostLine(TransitLine::kEventStationAdded, 0.0);
    Steps(melody, 0, 1);
    EXPECT_EQ(melody->period, 5) << "table 3, 5, 7, 5 at (2 + 2 - 1) mod 4";
    EXPECT_EQ(melody->lastLinkCount, 2);
    EXPECT_EQ(Slots(melody->instrument), (std::vector<std::int32_t>{0})) << "the first note named its slot";
    // Period 5 in a bar of 8: row 2/3, whose pattern is the node's; unset,
    // the first step of each period.
    EXPECT_EQ(melody->rhythm->Length(), 1);
    EXPECT_TRUE(melody->rhythmReady) << "entry 0 fits step 0";
    // Together with step 0 this makes steps 0 to 10, in which a period of 5 falls on 0, 5 and 10.
    // As step i starts at 10 + i seconds, the notes start at 10, 15 and 20.
    Steps(melody, 1, 10);
    std::vector<double> starts;
    for (const Ref<TestVoice>& voice : *m_Voices->played)
        starts.push_back(voice->start);
    EXPECT_EQ(starts, (std::vector<double>{10.0, 15.0, 20.0})) << "every fifth step";
    // The first part of a voice's name follows the shape of the stop, so the names trace the walk:
    // B, then C, then round to A. The note stays C3 throughout because the same channel keeps its
    // slot.
    EXPECT_EQ(m_Voices->At(0)->Name(), "triangle_C3") << "the walk starts one past the first stop";
    EXPECT_EQ(m_Voices->At(1)->Name(), "square_C3");
    EXPECT_EQ(m_Voices->At(2)->Name(), "circle_C3");
    EXPECT_EQ(m_Voices->At(0)->pan, b->GetScreenPan());
}

// One melody runs through all the cases, so a row that expects no change relies on the state left
// by the row above. The flag on closing keeps the melody muted for panels 0 and 1 but makes no
// difference for panel 2, and opening panel 3 unmutes. The last row has to leave the melody muted
// for the steps that follow.
TEST_F(LineModuleTest, PanelsMuteAndUnmute)
{
    struct Case
    {
        const char* name;
        std::int32_t uiKind, panel;
        bool flag;
        bool muted;
    };
    // Each row follows the one before it.
    const Case cases[] = {
        {"panel 1 opens", LineMelodyModule::kPanelOpened, 1, false, true},
        {"panel 5 closing changes nothing", LineMelodyModule::kPanelClosed, 5, false, true},
        {"panel 1 closes with its flag", LineMelodyModule::kPanelClosed, 1, true, true},
        {"panel 1 closes without it", LineMelodyModule::kPanelClosed, 1, false, false},
        {"panel 4 opens", LineMelodyModule::kPanelOpened, 4, false, true},
        {"panel 2 closes", LineMelodyModule::kPanelClosed, 2, true, false},
        {"panel 0 opens", LineMelodyModule::kPanelOpened, 0, false, true},
        {"panel 3 opens", LineMelodyModule::kPanelOpened, 3, false, false},
        {"panel 5 opens", LineMelodyModule::kPanelOpened, 5, false, true},
        {"panel 0 closes with its flag", LineMelodyModule::kPanelClosed, 0, true, true},
    };
    Ref<LineMelodyModule> melody = Melody({4});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PostPanel(c.uiKind, c.panel, c.flag);
        EXPECT_EQ(melody->muted, c.muted);
    }

    // Muted, steps collect but play nothing; the melody plays again after.
    PostLine(TransitLine::kEventStationAdded, 0.0);
    // With a period of 4, step 0 would sound if the melody were not muted. After panel 0 closes
    // without its flag, steps 4 to 7 contain one trigger, step 4, hence a single voice.
    Steps(melody, 0, 4);
    EXPECT_EQ(m_Voices->Count(), 0);
    PostPanel(LineMelodyModule::kPanelClosed, 0, false);
    Steps(melody, 4, 4);
    EXPECT_EQ(m_Voices->Count(), 1);
    // Switching off must empty the id list, or switching on again would add to it and the count
    // would be more than four.
    melody->SetListening(false);
    EXPECT_EQ(melody->listenerIds->Count(), 0);
    melody->SetListening(true);
    EXPECT_EQ(melody->listenerIds->Count(), 4);
}

// Both modules see the same events and take turns by the event's code: on a started line the voice
// module plays and the melody rests, on an added station it is the other way round.
TEST_F(LineModuleTest, AStartingLineSilencesTheMelodyAndSoundsTheVoice)
{
    Ref<LineMelodyModule> melody = Melody({2});
    Ref<LineEventVoiceModule> voice = Voice();
    PostLine(TransitLine::kEventStarted, 0.0);
    Steps(melody, 0, 4);
    // The voice module steps four times on one event but makes one voice, so an event is sounded
    // once and not on each step.
    Steps(voice, 0, 4);
    ASSERT_EQ(m_Voices->Count(), 1) << "the voice module alone";
    Ref<TestVoice> started = m_Voices->At(0);
    EXPECT_EQ(started->Name(), "pluck_C3");
    EXPECT_EQ(started->start, 10.0);
    EXPECT_FLOAT_EQ(started->volume, 0.8f) << "gain x the event's volume";
    EXPECT_EQ(started->extra, 0.5) << "the sustain";
    EXPECT_EQ(started->owner, voice) << "the module owns it, to forget it when reclaimed";
    // The silenced melody still takes the event in; it holds back its notes because of the code,
    // not because it missed the event.
    EXPECT_EQ(melody->lineEvent->get_LineEventCode(), TransitLine::kEventStarted);

    // A newer event of another code: the melody plays; the voice module
    // stops its last voice and starts none.
    PostLine(TransitLine::kEventStationAdded, 0.0);
    // A period of 2 over steps 4 to 7 gives two notes, which with the earlier voice makes the
    // three counted below.
    Steps(melody, 4, 4);
    Steps(voice, 4, 4);
    EXPECT_EQ(started->fadeOut, 0.0) << "stopped at once";
    EXPECT_FALSE(voice->voice);
    ASSERT_EQ(m_Voices->Count(), 3);
    // Searching backwards from position 0 can match only at the very start, so npos means that the
    // name does not begin with "pluck_".
    EXPECT_EQ(m_Voices->At(1)->Name().rfind("pluck_", 0), std::string::npos) << "the melody's";
    EXPECT_EQ(m_Voices->At(2)->Name().rfind("pluck_", 0), std::string::npos);
}

// Sets each source of a note's values to a number of its own, so that every value read back points
// to where it came from: the curve and the line weight for volume, the base value for level, the
// speed table for the extra value.
TEST_F(LineModuleTest, ANoteTakesTheStopsLoudnessTheLinesWeightAndTheSpeedsValue)
{
    // (Passengers need the shapes of the running player: here every stop
    // is empty, so its loudness is the curve's low end and nobody crowds.)
    net.world->map->stationCapacity = 6;
    auto weights = New<Game::LineWeights>(nullptr, net.world.Get(), nullptr);
    net.world->SetLineWeights(weights);
    (*weights->weights)[0] = 0.5f;
    // The table is 0.5, 1.0, 1.5, 2.0, so the 2.0 expected on the note shows that the fast scale
    // reads the last entry.
    auto speeds = quarn::Array<float>::New(4);
    for (std::int32_t i = 0; i < 4; ++i)
        (*speeds)[i] = 0.5f * float(i + 1);
    // The speed values and the voice limit are static and outlive the test, so both are saved here
    // and put back at the end.
    Ref<quarn::Array<float>> savedSpeeds = Game::SoundModule::GetSpeedValues();
    Game::SoundModule::SetSpeedValues(speeds);
    m_Director->timeScale = Game::TimeScale::get_Fast();
    const std::int32_t savedLimit = LineMelodyModule::VoiceLimit;
    LineMelodyModule::VoiceLimit = 2;
    // Two running voices fill the limit of 2, so the melody has to let one go before its note can
    // start, and the count drops to 1.
    for (std::int32_t i = 0; i < 2; ++i)
    {
        auto held = New<Game::VoiceHandle>();
        held->Start(nullptr, m_Director->GetDspTime());
        weights->AddVoice(held);
    }

    Ref<LineMelodyModule> melody = Melody({8});
    melody->set_BaseValue(0.7f);
    melody->SetFadeTime(0.25);
    (*melody->get_Curve())[0] = 0.2f;
    PostLine(TransitLine::kEventStationAdded, 0.0);
    Steps(melody, 0, 1);
    ASSERT_EQ(m_Voices->Count(), 1);
    Ref<TestVoice> note = m_Voices->At(0);
    EXPECT_EQ(note->Name(), "triangle_C3") << "stop B";
    EXPECT_FLOAT_EQ(note->volume, 0.1f) << "the empty stop's 0.2 at weight 0.5";
    EXPECT_EQ(note->level, 0.7f) << "no jitter: the base value";
    EXPECT_EQ(note->extra, 2.0) << "the fast speed's value, nobody waiting";
    EXPECT_EQ(weights->GetVoiceCount(), 1) << "the oldest of two voices went before the note";

    // No stops: the line event's pan, no station, volume and crowding 0.
    melody->lineEvent = nullptr;
    // The first note was on step 0, so with a period of 8 the next one falls on step 8, the last
    // of these eight. Without a line event there is no stop to take a shape from, and the name
    // begins with "line" instead.
    Steps(melody, 1, 8);
    ASSERT_EQ(m_Voices->Count(), 2);
    EXPECT_EQ(m_Voices->At(1)->Name(), "line_C3");
    EXPECT_EQ(m_Voices->At(1)->volume, 0.0f);
    EXPECT_EQ(m_Voices->At(1)->extra, 0.0);

    LineMelodyModule::VoiceLimit = savedLimit;
    Game::SoundModule::SetSpeedValues(savedSpeeds);
    weights->Destroy();
}

// The delay is the swing amount times the period, in steps: 0.1 x 4 = 0.4. Periods 4 and 8 delay
// every third note, 2 and 3 every second. Both ends of the range count as inside, as periods 2 and
// 8 swing in the range 2 to 8, while 3 lies below a range that starts at 4.
TEST_F(LineModuleTest, SwingDelaysEveryThirdOrSecondNoteInsideItsRange)
{
    struct Case
    {
        std::int32_t period;
        std::int32_t rangeLow, rangeHigh;
        std::vector<double> delays;  // of the first six notes, in steps
    };
    const Case cases[] = {
        {4, 2, 8, {0, 0, 0.4, 0, 0, 0.4}},    // every third note: 0.1 x 4
        {8, 2, 8, {0, 0, 0.8, 0, 0, 0.8}},    // every third note
        {2, 2, 8, {0, 0.2, 0, 0.2, 0, 0.2}},  // every second
        {3, 2, 8, {0, 0.3, 0, 0.3, 0, 0.3}},  // every second
        {3, 4, 8, {0, 0, 0, 0, 0, 0}},        // outside the range
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("period " + std::to_string(c.period));
        // The voices and recent events of the case before are cleared, so the count starts from
        // zero and the new melody finds no older event waiting.
        m_Voices->played->Clear();
        m_Director->recentEvents->Clear();
        Ref<LineMelodyModule> melody = Melody({c.period});
        melody->SetSwing(0.1, Ints({c.rangeLow, c.rangeHigh}));
        PostLine(TransitLine::kEventStationAdded, 0.0);
        // Six periods of steps hold exactly six notes, one at the start of each period.
        Steps(melody, 0, 6 * c.period);
        ASSERT_EQ(m_Voices->Count(), 6);
        // Undelayed, note i would start at 10 + i x period seconds, as the steps are a second
        // apart. What is left over is the delay in seconds; dividing it by the node's step
        // duration of about 0.104 s turns it into steps, so 0.0417 s reads as 0.4.
        for (std::int32_t i = 0; i < 6; ++i)
        {
            // Step length 1/8 of the parent's 0.8333 s step, as Node makes it.
            const double steps = (m_Voices->At(i)->start - (10.0 + i * c.period)) / Node(0, 8, 0)->GetStepDuration();
            EXPECT_NEAR(steps, c.delays[std::size_t(i)], 1e-6) << "note " << i;
        }
        // Detached within the loop, so that this melody no longer listens when the next case posts
        // its event.
        melody->Detach();
    }
}

// A period of 0 must neither hang nor divide by zero. The log is tied to a change of link count,
// not to each step, so a melody stuck at 0 does not fill the log.
TEST_F(LineModuleTest, APeriodOfZeroPlaysOnceAndIsLoggedOncePerChange)
{
    GameTests::LogCapture capture;
    Ref<LineMelodyModule> melody = Melody({0});
    PostLine(TransitLine::kEventStationAdded, 0.0);
    Steps(melody, 0, 6);
    EXPECT_EQ(melody->period, 0);
    EXPECT_EQ(m_Voices->Count(), 1) << "the phase search takes the first entry, then no step triggers";
    // In the message, links is the live link count, start is periodStart and table is the length
    // of the mirrored table, 1 for a single entry.
    EXPECT_EQ(capture.Texts(), (std::vector<std::string>{"Line melody period 0: links 2, start 0, table 1, was 0"}));

    // The same count again changes nothing; a new count logs again.
    PostLine(TransitLine::kEventStationAdded, 0.0);
    Steps(melody, 6, 2);
    EXPECT_EQ(capture.Texts().size(), 1u);
    // Leaves one link, so the count changes while the one-entry table still gives 0. The second
    // message shows that the changed count alone sets off the new choice, and the rhythm made anew
    // plays its first entry once more.
    line->RemoveLink(line->GetLastLink(), false);
    PostLine(TransitLine::kEventStationRemoved, 0.0);
    Steps(melody, 8, 2);
    EXPECT_EQ(capture.Texts().size(), 2u);
    EXPECT_EQ(m_Voices->Count(), 2) << "a new rhythm searches its phase again";
}

}  // namespace line_modules_tests
