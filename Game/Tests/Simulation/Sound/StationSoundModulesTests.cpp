// The station sound modules on hand-made clock steps, playing into recording
// voices: the line colour module's colour, its two shared voices, and the
// overflow alarm's ramp, pause, game over and game mode; the station audio
// record.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Game/Audio/HudSoundHooks.h"
#include "Game/Audio/SoundNames.h"
#include "Game/Simulation/Sound/StationAudioData.h"
#include "Game/Simulation/Sound/StationSoundModules.h"
#include "Game/Tests/Audio/Modules/GameModuleTestSupport.h"

namespace station_sound_tests
{
using namespace GameTests::modules;
using Game::LineColourSoundModule;
using Game::OverflowAlarmModule;
using Game::StationAudioData;
namespace music = Game::SoundNames::Music;

constexpr std::uint64_t kLineKind = 0x20;
constexpr std::uint64_t kOverflowKind = 0x2;

// Saves and replaces the two global queries that the modules ask, and clears the voices that the
// line colour modules share. Without this a test would inherit the hooks and voices of the one
// before it.
class StationSoundTest : public GameModuleTest
{
protected:
    void SetUp() override
    {
        GameModuleTest::SetUp();
        // The voices are static, shared by all instances, and so survive the modules of an earlier
        // test.
        LineColourSoundModule::ClearVoices();
        m_SlotQuery = Game::g_LineButtonSlotQuery;
        s_Overflow.clear();
        // Indexing the map adds a 0 for an unknown id, so a station that a test does not mention
        // counts as not overflowing.
        OverflowAlarmModule::s_OverflowQuery = [](Ref<Game::Station> station) { return s_Overflow[station->GetId()]; };
    }
    // Undoes the set-up in reverse: the module hooks and shared voices go first, the base fixture
    // last.
    void TearDown() override
    {
        Game::g_LineButtonSlotQuery = m_SlotQuery;
        OverflowAlarmModule::s_OverflowQuery = nullptr;
        LineColourSoundModule::ClearVoices();
        GameModuleTest::TearDown();
    }

    // Either argument may be null, which lets a case leave out the line, the button or both. The
    // pan of 0.7 is there to be found again on the voice.
    Ref<Game::GameEvent> PostLine(Ref<Game::TransitLine> line, Ref<quarn::Object> subject = nullptr)
    {
        auto event = quarn::New<Game::GameEvent>(kLineKind, 0.0);
        event->line = line;
        event->widget = subject;
        event->pan = 0.7f;
        m_Director->PostEvent(event);
        return event;
    }
    void PostOverflow(const Ref<Game::Station>& station, float pan)
    {
        auto event = quarn::New<Game::GameEvent>(kOverflowKind, 0.0);
        event->station = station;
        event->pan = pan;
        m_Director->PostEvent(event);
    }
    Ref<Game::Station> StationAt(std::int32_t i) { return (*m_Stations.Get())[i]; }

    // The samples and the ramp length are set before the alarm is attached. The intensity rises by
    // one a step, and the level is the intensity divided by this maximum, so 4 gives steps of
    // 0.25.
    Ref<OverflowAlarmModule> Alarm(std::int32_t maxIntensity)
    {
        auto alarm = New<OverflowAlarmModule>(PatternOf(kOverflowKind), TestContext::Names({"noise_00", "noise_01"}));
        alarm->SetMaxIntensity(maxIntensity);
        alarm->Attach(m_Context.Get());
        return alarm;
    }
    // Steps the alarm `count` times from step `first` of a twelve-step
    // cycle; the level of each step's voice, or -1 for a silent step.
    std::vector<float> Levels(const Ref<OverflowAlarmModule>& alarm, std::int32_t first, std::int32_t count)
    {
        // A step that plays adds a voice, which then sits at the index that was the count before
        // the step. The -1 stands apart from a level of 0, because a voice at level 0 is still a
        // voice.
        std::vector<float> levels;
        for (std::int32_t i = first; i < first + count; ++i)
        {
            const std::int32_t before = m_Voices->Count();
            // Steps wrap at twelve while the time runs on, so five steps from 9 are steps 9, 10,
            // 11, 0 and 1 at the times 11 to 15.
            alarm->Trigger(nullptr, Node(i % 12, 12, 2.0 + i), 0.0);
            levels.push_back(m_Voices->Count() > before ? m_Voices->At(before)->level : -1.0f);
        }
        return levels;
    }

    // Static because the query lambda captures nothing; filled by station id, emptied before each
    // test.
    static inline std::map<std::int32_t, std::int32_t> s_Overflow;
    Game::LineButtonSlotQuery m_SlotQuery = nullptr;
};

TEST_F(StationSoundTest, ALineColourEventWithoutItsColourPlaysNothingAndClearsItsEvents)
{
    Ref<Game::TransitLine> line = Line(2, {100.0f});
    auto subject = quarn::New<quarn::Object>();
    // The button's slot is 4 and the line's colour is 2, so the sample's number tells which of the
    // two the module used.
    Game::g_LineButtonSlotQuery = [](Ref<quarn::Object> object) { return object ? 4 : -1; };
    struct Case
    {
        const char* name;
        const char* baseName;
        bool withLine;
        bool withButton;
        const char* sample;  // null: nothing plays
    };
    // The base name decides the source. With the HUD's name just the button counts, and a line
    // alone plays nothing; with another name the line's colour wins even though a button is given
    // as well.
    const Case cases[] = {
        {"another base name, no line", "lines", false, false, nullptr},
        {"another base name: the line's colour", "lines", true, true, "tone_02"},
        {"the HUD's base name, no button", music::kHudBaseName, true, false, nullptr},
        {"the HUD's base name: the button's slot", music::kHudBaseName, false, true, "tone_04"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Played voices and recent events belong to the fixture and outlast a case, so both are
        // emptied before the next module is attached.
        m_Voices->played->Clear();
        m_Director->recentEvents->Clear();
        auto module = New<LineColourSoundModule>(PatternOf(kLineKind));
        module->SetBaseName(quarn::Str(c.baseName));
        module->SetLevel(0.6f);
        module->Attach(m_Context.Get());
        PostLine(c.withLine ? line : nullptr, c.withButton ? Ref<quarn::Object>(subject) : nullptr);
        module->Trigger(nullptr, Node(0, 4, 2.0), 0.0);
        // The events are used up whether or not a voice was played, so an event without a colour
        // cannot sound at a later step.
        EXPECT_EQ(module->get_Events()->Count(), 0);
        if (c.sample == nullptr)
        {
            EXPECT_EQ(m_Voices->Count(), 0);
        }
        else
        {
            ASSERT_EQ(m_Voices->Count(), 1);
            Ref<TestVoice> voice = m_Voices->At(0);
            EXPECT_EQ(voice->Name(), std::string(music::kLineSamplePrefix) + c.sample);
            EXPECT_FLOAT_EQ(voice->pan, 0.7f);
            EXPECT_EQ(voice->start, 2.0);
            EXPECT_FLOAT_EQ(voice->level, 0.6f);
            EXPECT_FLOAT_EQ(voice->pitch, 1.0f);
            EXPECT_FALSE(voice->looped);
        }
        module->Detach();
        LineColourSoundModule::ClearVoices();
    }
}

// Voice 0 comes from the first module, voice 1 from the second and voice 2 from the first again.
// The third makes one too many for the shared list of two, so the oldest, voice 0, is faded out
// although the step before it was another module's.
TEST_F(StationSoundTest, ThreeLineColourEventsLeaveTwoVoicesTheFirstFadingOverAQuarterSecond)
{
    Ref<Game::TransitLine> line = Line(1, {100.0f});
    auto first = New<LineColourSoundModule>(PatternOf(kLineKind));
    auto second = New<LineColourSoundModule>(PatternOf(kLineKind));
    first->Attach(m_Context.Get());
    second->Attach(m_Context.Get());
    for (std::int32_t i = 0; i < 3; ++i)
    {
        PostLine(line);
        (i == 1 ? second : first)->Trigger(nullptr, Node(i, 4, 2.0 + i), 0.0);
    }
    ASSERT_EQ(m_Voices->Count(), 3) << "the voices are shared by every instance";
    EXPECT_EQ(m_Voices->At(0)->fadeOut, LineColourSoundModule::kFade);
    // A fade of -1 marks a voice that nobody has faded; the second voice plays on untouched.
    EXPECT_EQ(m_Voices->At(1)->fadeOut, -1.0);
    EXPECT_EQ(LineColourSoundModule::GetVoices()->Count(), 2);
    // Pruning drops voices that have finished. With voice 1 marked so, voice 2 alone is left in
    // the list.
    m_Voices->At(1)->finished = true;
    LineColourSoundModule::PruneVoices();
    ASSERT_EQ(LineColourSoundModule::GetVoices()->Count(), 1);
    EXPECT_EQ((*LineColourSoundModule::GetVoices())[0], Ref<quarn::Object>(m_Voices->At(2)));
    first->Detach();
    second->Detach();
}

TEST_F(StationSoundTest, TheAlarmRampsUpWhileAStationOverflowsAndDownWhenItRecovers)
{
    auto alarm = Alarm(4);
    Ref<Game::Station> station = StationAt(1);
    s_Overflow[station->GetId()] = 3;
    PostOverflow(station, 0.2f);
    // One quarter more at each step up to 4 / 4, where the level stays for as long as the station
    // overflows.
    const std::vector<float> up = Levels(alarm, 0, 6);
    EXPECT_EQ(up, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(m_Voices->At(0)->Name(), "noise_00");
    EXPECT_EQ(m_Voices->At(1)->Name(), "noise_01") << "the samples in turn";
    EXPECT_FLOAT_EQ(m_Voices->At(0)->pan, 0.2f) << "the overflowing station's pan";

    // No event tells of the recovery. The alarm asks the query at its steps, so changing the map
    // is enough, and the next step already falls from 1.0 to 0.75.
    s_Overflow[station->GetId()] = 0;
    const std::vector<float> down = Levels(alarm, 6, 6);
    EXPECT_EQ(down, (std::vector<float>{0.75f, 0.5f, 0.25f, 0.0f, -1.0f, -1.0f}))
        << "the last note at level 0, then silence";
    // After the note at level 0 the alarm counts as not started.
    EXPECT_FALSE(alarm->started);
    alarm->Detach();
}

// Started at step 9, the alarm lets 9, 10 and 11 pass and begins with step 0. A maximum of 0 is
// taken as 1, so the first level is 1 / 1 and no division by zero arises.
TEST_F(StationSoundTest, TheAlarmWaitsForItsStartStepAndCountsAZeroRampAsOne)
{
    auto alarm = Alarm(0);
    Ref<Game::Station> station = StationAt(2);
    s_Overflow[station->GetId()] = 1;
    PostOverflow(station, 0.5f);
    EXPECT_EQ(Levels(alarm, 9, 5), (std::vector<float>{-1.0f, -1.0f, -1.0f, 1.0f, 1.0f}))
        << "silent until step 0 of a cycle, then at full level";
    alarm->Detach();
}

TEST_F(StationSoundTest, APauseSilencesTheAlarmTheResumeLetsItGoOnAndGameOverEndsIt)
{
    auto alarm = Alarm(4);
    Ref<Game::Station> station = StationAt(1);
    s_Overflow[station->GetId()] = 2;
    PostOverflow(station, 0.5f);
    EXPECT_EQ(Levels(alarm, 0, 2), (std::vector<float>{0.25f, 0.5f}));
    m_Director->PostEvent(Game::GameEvent::CreatePauseEvent(0, true));
    EXPECT_TRUE(alarm->IsDisabled());
    EXPECT_EQ(Levels(alarm, 2, 2), (std::vector<float>{-1.0f, -1.0f}));
    m_Director->PostEvent(Game::GameEvent::CreatePauseEvent(0, false));
    // The pause freezes the intensity at 2, so the next note is 3 / 4. It sounds at step 4 of the
    // cycle: a resumed alarm does not wait for step 0 again.
    EXPECT_EQ(Levels(alarm, 4, 2), (std::vector<float>{0.75f, 1.0f})) << "on from where it was";

    m_Director->PostEvent(quarn::New<Game::GameEvent>(OverflowAlarmModule::kGameOverKind, 0.0));
    // Game over silences the alarm although the station still overflows, and the reset lifts that
    // state and takes the intensity back to 0.
    EXPECT_EQ(Levels(alarm, 6, 2), (std::vector<float>{-1.0f, -1.0f}));
    alarm->Reset();
    EXPECT_FALSE(alarm->IsDisabled());
    EXPECT_EQ(alarm->GetIntensity(), 0);
    alarm->Detach();
}

// The station overflows throughout, so the mode alone keeps the alarm silent.
TEST_F(StationSoundTest, InGameModeOneTheAlarmNeverPlays)
{
    m_Net->WithGame(0);
    GameTests::StockStandIn::s_GameMode = 1;
    auto alarm = Alarm(2);
    Ref<Game::Station> station = StationAt(1);
    s_Overflow[station->GetId()] = 5;
    PostOverflow(station, 0.5f);
    EXPECT_EQ(Levels(alarm, 0, 4), (std::vector<float>(4, -1.0f)));
    GameTests::StockStandIn::s_GameMode = 0;
    // No second event is posted, so the station must come from the first one. The level is 1 / 2,
    // which shows that the silent steps did not move the ramp.
    EXPECT_EQ(Levels(alarm, 0, 1), (std::vector<float>{0.5f})) << "its station kept all the same";
    alarm->Detach();
}

// An order of -1 means none, while 0 is a real order. A record made from a stop takes station and
// order from the entry, and its pan from the station's place on the screen.
TEST_F(StationSoundTest, StationAudioDataKnowsWhenItHasNoOrder)
{
    Ref<Game::Station> station = StationAt(0);
    EXPECT_TRUE(StationAudioData(station, -1).HasNoOrder());
    EXPECT_FALSE(StationAudioData(station, 0).HasNoOrder());
    const StationAudioData read = StationAudioData::FromStop(Game::LineStopEntry{station, 3});
    EXPECT_EQ(read.GetStation(), station);
    EXPECT_EQ(read.GetOrder(), 3);
    EXPECT_EQ(read.GetPan(), station->GetScreenPan());
}

}  // namespace station_sound_tests
