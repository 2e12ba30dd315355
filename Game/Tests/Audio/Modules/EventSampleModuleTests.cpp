// The event sample modules playing into recording voices: the mode
// module's pitch by line, held loop, numbered, replace and by-widget modes
// and its pan rule; the burst module's layers, pitches and fades; both as
// graph elements with their director listeners.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Audio/Modules/EventSampleModule.h"
#include "Game/Audio/SoundNames.h"
#include "Game/Tests/Audio/Modules/ModuleTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"

namespace event_sample_module_tests
{
using namespace GameTests::modules;
using Game::BurstSampleModule;
using Game::ModeSampleModule;
namespace music = Game::SoundNames::Music;

// The tests reach the modules in two ways: straight through OnEvent, or by Start and a posted
// event, which also exercises the director's listeners. Either way the result is read from
// m_Voices, which lists the voices in the order they were played. Loops over cases clear that list
// first, so index 0 is the current case's first voice. A fade value of -1.0 on a recorded voice
// means that no fade was asked for.
constexpr std::uint64_t kHeard = 0x80;

using EventSampleModuleTest = ModuleTest;

// A null mode is passed on as a null string, not an empty one. The level 0.7 and pitch 1.25 are
// the numbers later checks look for, and a voice with another pitch shows that its mode ignored
// the module's own. The default fixed pan of -1 lets the event's pan through.
Ref<ModeSampleModule> Mode(const char* mode, float fixedPan = -1.0f, const char* sample = "tone_03")
{
    return New<ModeSampleModule>(PatternOf(kHeard), quarn::Str(sample), mode ? quarn::Str(mode) : nullptr, 0.7f,
                                 fixedPan, 1.25f);
}

// The default pan 0.4 differs from the held loop's 0.5, so a check can tell which of the two a
// voice took. Line, shape, widget and amount are filled in by the tests that need them.
Ref<Game::GameEvent> Event(float pan = 0.4f)
{
    auto event = New<Game::GameEvent>(kHeard, 0.0);
    event->pan = pan;
    return event;
}

TEST_F(EventSampleModuleTest, StartingListensForItsFilterOnceAndStoppingRemovesEveryListener)
{
    auto module = Mode(nullptr);
    // Counts are compared with this baseline, so listeners the director already has do not matter.
    const std::int32_t before = m_Director->listeners->Count();
    auto context = New<TestContext>();
    module->Start(context);
    // The second Start must add nothing: the count rises by 3, not 6, and one event gives one
    // voice.
    module->Start(context);
    EXPECT_EQ(m_Director->listeners->Count(), before + 3) << "its filter, the held loop's stop and the pause panel";
    EXPECT_EQ(module->get_Context(), context);
    Post(kHeard, 0.0, 0.2f);
    ASSERT_EQ(m_Voices->Count(), 1) << "one listener: one voice";
    Ref<TestVoice> voice = m_Voices->At(0);
    EXPECT_EQ(voice->Name(), "tone_03");
    EXPECT_EQ(voice->start, -1.0) << "at once";
    EXPECT_EQ(voice->level, 0.7f);
    EXPECT_EQ(voice->pitch, 1.25f);
    EXPECT_FALSE(voice->looped);
    module->Stop();
    // A repeated Stop must not take away listeners that belong to others, so the count returns
    // exactly to the baseline.
    module->Stop();
    EXPECT_EQ(m_Director->listeners->Count(), before);
    EXPECT_FALSE(module->get_Context());
    Post(kHeard);
    EXPECT_EQ(m_Voices->Count(), 1);
}

// The limit is inclusive: 0.1 is used as the fixed pan, while 0.05 and -1 fall back to the event's
// 0.4.
TEST_F(EventSampleModuleTest, AFixedPanCountsFromOneTenth)
{
    const struct
    {
        float fixedPan;
        float pan;
    } cases[] = {{-1.0f, 0.4f}, {0.05f, 0.4f}, {0.1f, 0.1f}, {0.9f, 0.9f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fixedPan);
        m_Voices->played->Clear();
        Mode(nullptr, c.fixedPan)->OnEvent(Event(0.4f));
        EXPECT_EQ(m_Voices->At(0)->pan, c.pan);
    }
}

// The expected pitch is slot / (colours - 1) + 0.66, so slot 3 of 7 gives 3/6 + 0.66 = 1.16. With
// one colour the divisor would be zero, and the pitch stays at 0.66, as it does without a line.
TEST_F(EventSampleModuleTest, ThePitchFollowsTheLineColour)
{
    GameTests::NetworkScope net;
    Ref<Game::Station> station = net.AddStation(0, 0);
    struct Case
    {
        const char* name;
        std::int32_t slot;  // -1: no line
        std::int32_t colours;
        float pitch;
    };
    const Case cases[] = {
        {"line 0 of 7", 0, 7, 0.66f}, {"line 6 of 7", 6, 7, 1.66f},         {"line 3 of 7", 3, 7, 3.0f / 6.0f + 0.66f},
        {"no line", -1, 7, 0.66f},    {"a map of one colour", 0, 1, 0.66f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Voices->played->Clear();
        auto module = Mode(music::kModePitchByLine);
        auto context = New<TestContext>();
        context->lineColours = c.colours;
        // The number of colours comes from the context, so it has to be attached before the event
        // is handled.
        module->Attach(context);
        Ref<Game::GameEvent> event = Event();
        if (c.slot >= 0)
        {
            // The test map has five colours: the slot is set past them.
            event->line = net.NewLine(station, 0);
            event->line->index = c.slot;
        }
        module->OnEvent(event);
        ASSERT_EQ(m_Voices->Count(), 1);
        EXPECT_FLOAT_EQ(m_Voices->At(0)->pitch, c.pitch);
        module->Detach();
    }
}

// Both modes run the same steps. The pitch-by-line run is the control: it starts no loop and
// ignores the pause panel, yet still fades a held voice on the stop event and on Stop.
TEST_F(EventSampleModuleTest, TheHeldLoopFadesOnItsStopEventOnPauseOnlyWhenHoldingAndAlwaysOnStop)
{
    for (const char* mode : {music::kModeHold, music::kModePitchByLine})
    {
        SCOPED_TRACE(mode);
        const bool holding = std::string(mode) == music::kModeHold;
        m_Voices->played->Clear();
        auto module = Mode(mode);
        module->Start(nullptr);
        Post(kHeard);
        ASSERT_EQ(m_Voices->Count(), holding ? 2 : 1) << "the loop and the sample";
        if (holding)
        {
            // The loop is played before the sample, so it is the first voice recorded.
            Ref<TestVoice> held = m_Voices->At(0);
            EXPECT_EQ(held->Name(), music::kHeldSample);
            EXPECT_TRUE(held->looped);
            EXPECT_EQ(held->pan, 0.5f);
            EXPECT_EQ(held->pitch, 1.0f);
            Post(kHeard);
            EXPECT_EQ(held->fadeOut, 1.0) << "a second loop replaces the first";
        }
        // A fresh voice is put in by hand, so its fade mark is still -1.0 and the mode that starts
        // no loop has something to fade as well.
        module->heldVoice = New<TestVoice>();
        Ref<TestVoice> held = quarn::Cast<TestVoice>(module->heldVoice);
        auto pause = New<Game::GameEvent>(Game::GameEvent::kUiKind, 0.0);
        pause->uiKind = ModeSampleModule::kPauseOpenedSubType;
        m_Director->PostEvent(pause);
        EXPECT_EQ(held->fadeOut, holding ? 1.0 : -1.0) << "the pause panel";
        // The voice and its mark are set back before each further step, so that a fade seen there
        // can only come from that step.
        module->heldVoice = held;
        held->fadeOut = -1.0;
        Post(ModeSampleModule::kStopHeldKind);
        EXPECT_EQ(held->fadeOut, 1.0);
        EXPECT_FALSE(module->heldVoice);
        module->heldVoice = held;
        held->fadeOut = -1.0;
        module->Stop();
        EXPECT_EQ(held->fadeOut, 1.0) << "stopping always fades it";
        EXPECT_FALSE(module->heldVoice);
    }
}

TEST_F(EventSampleModuleTest, NumberedReplaceAndByWidgetNames)
{
    auto numbered = Mode(music::kModeNumbered);
    Ref<Game::GameEvent> event = Event();
    event->shape = 4;
    numbered->OnEvent(event);
    // The name comes from the event's shape, padded to two digits, and not from the module's
    // sample tone_03.
    EXPECT_EQ(m_Voices->At(0)->Name(), "shape_04");

    m_Voices->played->Clear();
    auto replace = Mode(music::kModeReplace, 0.9f, music::kReplaceStopSample);
    replace->OnEvent(Event(0.3f));
    replace->OnEvent(Event(0.3f));
    ASSERT_EQ(m_Voices->Count(), 2);
    EXPECT_EQ(m_Voices->At(0)->fadeOut, 1.0) << "the replace-stop sample is faded";
    EXPECT_EQ(m_Voices->At(1)->fadeOut, -1.0);
    EXPECT_EQ(m_Voices->At(1)->pan, 0.3f) << "the event's pan, whatever the fixed one";
    EXPECT_EQ(m_Voices->At(1)->pitch, 1.0f);
    // The list is not cleared here, so this module's voices follow the first two at indices 2 and
    // 3.
    auto other = Mode(music::kModeReplace);
    other->OnEvent(Event());
    other->OnEvent(Event());
    EXPECT_EQ(m_Voices->At(2)->fadeOut, -1.0) << "another sample is left to ring";
    EXPECT_EQ(m_Voices->At(3)->owner, other) << "the kept voice is the module's";

    // A kept voice the director reclaims is forgotten, another one is not.
    auto reclaimed = New<Game::VoiceHandle>();
    // Both fields hold the same handle, so a single release has to clear both.
    other->lastVoice = reclaimed;
    other->heldVoice = reclaimed;
    other->OnVoiceReleased(New<Game::VoiceHandle>());
    EXPECT_EQ(other->lastVoice, reclaimed);
    other->OnVoiceReleased(reclaimed);
    EXPECT_FALSE(other->lastVoice);
    EXPECT_FALSE(other->heldVoice);

    const Game::WidgetAudioTagQuery saved = Game::g_WidgetAudioTagQuery;
    // The query is a plain function pointer, which a capturing lambda cannot become; a static can
    // be read without a capture.
    static std::int32_t s_Flags = 0;
    Game::g_WidgetAudioTagQuery = [](Ref<quarn::Object>) { return s_Flags; };
    struct Case
    {
        std::int32_t flags;
        Ref<Game::TimeScale> speed;
        const char* name;
    };
    // One flag picks one button sample, and for 16 the speed decides between button_02 and
    // button_03. The value 48 is 16 and 32 together, matches no single flag and falls back to the
    // module's sample.
    const Case cases[] = {
        {32, Game::TimeScale::get_Normal(), "button_00"}, {8, Game::TimeScale::get_Normal(), "button_01"},
        {16, Game::TimeScale::get_Normal(), "button_02"}, {16, Game::TimeScale::get_Fast(), "button_03"},
        {48, Game::TimeScale::get_Normal(), "tone_03"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        m_Voices->played->Clear();
        s_Flags = c.flags;
        m_Director->timeScale = c.speed;
        Ref<Game::GameEvent> tap = Event();
        tap->widget = New<quarn::Object>();
        Mode(music::kModeByWidget)->OnEvent(tap);
        EXPECT_EQ(m_Voices->At(0)->Name(), c.name);
    }
    // The query is a global, so the saved one goes back for the tests that follow.
    Game::g_WidgetAudioTagQuery = saved;
}

TEST_F(EventSampleModuleTest, BurstLayersLoopAtRandomPitchesAndFadeOutLater)
{
    // The fade times are absolute, so the clock is fixed at 10.
    AudioSettingsDouble::s_DspTime = 10.0;
    struct Case
    {
        const char* name;
        std::int32_t count;
        double loopLength;
        float value;
        std::vector<std::string> names;
        std::vector<float> pans;
        double fadeFrom;
        double fadeFor;
    };
    // The fade lasts the event's value when that is above zero, otherwise twice the loop length,
    // and begins half its duration from now. A value of 3 gives 10 + 1.5 = 11.5 for 3 seconds; a
    // loop of 1 without a value gives 11 for 2. Only the pair gets numbered names and the outer
    // pans.
    const Case cases[] = {
        {"a left and right pair", 2, 1.0, -1.0f, {"swell_00", "swell_01"}, {0.0f, 1.0f}, 11.0, 2.0},
        {"the event's value sets the fade", 2, 1.0, 3.0f, {"swell_00", "swell_01"}, {0.0f, 1.0f}, 11.5, 3.0},
        {"one layer keeps its name and the event's pan", 1, 0.5, -1.0f, {"swell_0"}, {0.4f}, 10.5, 1.0},
        {"three layers", 3, 1.0, 0.0f, {"swell_0", "swell_0", "swell_0"}, {0.4f, 0.4f, 0.4f}, 11.0, 2.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Voices->played->Clear();
        auto burst =
            New<BurstSampleModule>(PatternOf(kHeard), quarn::Str("swell_0"), c.count, c.loopLength, 0.6f, -1.0f);
        Ref<Game::GameEvent> event = Event(0.4f);
        event->uiAmount = c.value;
        burst->OnEvent(event);
        EXPECT_EQ(m_Voices->Names(), c.names);
        for (std::int32_t i = 0; i < m_Voices->Count(); ++i)
        {
            Ref<TestVoice> voice = m_Voices->At(i);
            EXPECT_EQ(voice->pan, c.pans[std::size_t(i)]);
            EXPECT_TRUE(voice->looped);
            EXPECT_EQ(voice->fadeIn, c.loopLength);
            EXPECT_EQ(voice->level, 0.6f);
            // The pitch is random, so only its range can be checked.
            EXPECT_GE(voice->pitch, 0.75f);
            EXPECT_LE(voice->pitch, 1.25f);
            EXPECT_DOUBLE_EQ(voice->fadeTime, c.fadeFrom);
            EXPECT_DOUBLE_EQ(voice->fadeDuration, c.fadeFor);
        }
    }
    m_Voices->played->Clear();
    m_Voices->missing = {"swell_01"};
    // The first layer still plays when the second one's sample is missing.
    New<BurstSampleModule>(PatternOf(kHeard), quarn::Str("swell_0"), 2, 1.0, 1.0f, -1.0f)->OnEvent(Event());
    EXPECT_EQ(m_Voices->Names(), (std::vector<std::string>{"swell_00"})) << "a missing sample starts nothing";
}

}  // namespace event_sample_module_tests
