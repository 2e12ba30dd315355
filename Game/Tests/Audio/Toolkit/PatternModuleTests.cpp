// The toolkit's pattern module on a fake audio clock: the entries that drive
// its subscription, the entries' transpositions and processed samples, and
// the entries it schedules on its track at the pulse's steps.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Game/Audio/Toolkit/EnvelopeController.h"
#include "Game/Audio/Toolkit/PatternModule.h"
#include "Game/Audio/Toolkit/SampleLibrary.h"
#include "Game/Tests/Audio/Toolkit/PulseTestSupport.h"
#include "Game/Tests/Audio/Toolkit/VoicePlayerTestSupport.h"

namespace pattern_module_tests
{
using namespace GameTests;
using namespace GameTests::toolkit;
using Game::Toolkit::PatternEntry;
using Game::Toolkit::PatternModule;

// The steps the observer was told of.
class ObservedSteps final : public quarn::Object
{
public:
    // Entry k here and entry k of the times belong to the same call, since the observer pushes to
    // both each time.
    std::vector<std::int32_t> steps;
    std::vector<double> times;
    QUARN_CLASS("GameTests", ObservedSteps, quarn::Object) {}
};

// A voice player with two tracks and a sample library, built anew for each test. Tests make their
// own pulse and a module on it.
class Pattern : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears the engine double before anything is created on it, so no state from an earlier
        // test carries over.
        EngineDouble::Reset();
        m_Voices = MakePlayer();
        // Two tracks make index 1 valid, which the scheduling test plays on.
        m_Voices->AddTrack();
        m_Voices->AddTrack();
        m_Library = New<Game::ProcessingSampleCollection>();
        MakeLive(m_Library.Get().Get());
    }

    // A click of `length` samples whose first sample is `level`.
    static Ref<Game::SampleBuffer> ClickOf(float level, std::int32_t length = 256)
    {
        // Silence apart from frame 0, so a non-zero frame in the mix marks the start of a click.
        // The length must be at least 1.
        std::vector<float> values(std::size_t(length), 0.0f);
        values[0] = level;
        return BufferOf(values);
    }

    // The module comes back with no entries and no processing settings, so it isn't subscribed to
    // the pulse until the first AddEntry.
    Ref<PatternModule> MakeModule(const Ref<Game::Pulse>& pulse)
    {
        auto module = New<PatternModule>();
        MakeLive(module.Get());
        module->set_Player(m_Voices);
        module->set_Library(m_Library);
        module->set_Pulse(pulse);
        return module;
    }

    // Declared first, so it is set up before the handles and torn down after them. The 48000 is
    // the rate used below to turn step times into frames.
    ToolkitSession m_Session{2, 1024, 48000};
    quarn::Handle<Game::VoicePlayer> m_Voices;
    quarn::Handle<Game::ProcessingSampleCollection> m_Library;
};

// The count goes 0, 1, 2, 1, 0. Subscription changes only on the moves from 0 to 1 and from 1 to
// 0; the removal that leaves one entry keeps it.
TEST_F(Pattern, TheFirstEntrySubscribesAndTheLastOneLeaves)
{
    m_Library->AddSample(ClickOf(0.5f), quarn::Str("tick"));
    auto pulse = MakeMaster(0.5, AllOn(4));
    auto module = MakeModule(pulse);
    EXPECT_FALSE(module->get_Subscribed()) << "no entries, nothing to play";
    module->AddEntry(quarn::Str("tick"));
    EXPECT_TRUE(module->get_Subscribed());
    module->AddEntry(quarn::Str("tick"));
    module->RemoveEntry(0);
    EXPECT_TRUE(module->get_Subscribed());
    module->RemoveEntry(0);
    EXPECT_FALSE(module->get_Subscribed());
    EXPECT_EQ(module->get_Count(), 0);
}

TEST_F(Pattern, InsertingBeyondTheCountAppends)
{
    auto pulse = MakeMaster(0.5, AllOn(4));
    auto module = MakeModule(pulse);
    // These names aren't in the library; adding an entry doesn't look its sample up.
    module->AddEntry(quarn::Str("a"));
    module->AddEntry(quarn::Str("b"));
    struct Case
    {
        const char* name;
        std::int32_t index;
        std::vector<std::string> order;
    };
    // The rows build on one another and can't be reordered: each starts from the list the previous
    // one left, the first from a, b. Index 2 in x, a, b puts the new entry before b; index 99 with
    // five entries acts like index 5.
    const Case cases[] = {{"at the start", 0, {"x", "a", "b"}},
                          {"in the middle", 2, {"x", "a", "x", "b"}},
                          {"at the count", 4, {"x", "a", "x", "b", "x"}},
                          {"far beyond", 99, {"x", "a", "x", "b", "x", "x"}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        module->InsertEntry(New<PatternEntry>(quarn::Str("x"), 0.0f, 1.0f), c.index);
        std::vector<std::string> names;
        for (const Ref<PatternEntry>& entry : *module->GetEntries())
            names.push_back(entry->get_Name()->ToUtf8());
        EXPECT_EQ(names, c.order);
    }
}

TEST_F(Pattern, ANewPitchOrNameDropsTheProcessedSample)
{
    m_Library->AddSample(ClickOf(0.5f), quarn::Str("tick"));
    auto settings = New<Game::EnvelopeController>();
    MakeLive(settings.Get());
    settings->Awake();
    struct Case
    {
        const char* name;
        void (*change)(PatternEntry&);
        float ratio;
        bool dropped;
    };
    // Twelve semitones are a ratio of 2^(12/12) = 2. Setting the value already held keeps the
    // processed sample, and so does a gain, which is no part of the processing. Only a real change
    // of pitch or name drops it.
    const Case cases[] = {
        {"an octave up", [](PatternEntry& e) { e.set_Semitones(12.0f); }, 2.0f, true},
        {"the same semitones", [](PatternEntry& e) { e.set_Semitones(0.0f); }, 1.0f, false},
        {"a pitch ratio", [](PatternEntry& e) { e.set_PitchRatio(0.5f); }, 0.5f, true},
        {"another name", [](PatternEntry& e) { e.set_Name(quarn::Str("tock")); }, 1.0f, true},
        {"the same name", [](PatternEntry& e) { e.set_Name(quarn::Str("tick")); }, 1.0f, false},
        {"a gain", [](PatternEntry& e) { e.set_Gain(0.25f); }, 1.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto entry = New<PatternEntry>(quarn::Str("tick"), 0.0f, 1.0f);
        EXPECT_EQ(entry->get_PitchRatio(), 1.0f);
        Ref<Game::ProcessedSample> processed =
            m_Library->GetProcessedSample(quarn::Str("tick"), settings->get_Envelope(), 1.0);
        // Taken as a baseline in each row, because an entry from an earlier row that kept its
        // sample may still hold a reference. Only the differences of one are checked.
        const std::int32_t held = processed->get_ReferenceCount();
        entry->SetProcessed(processed);
        EXPECT_EQ(processed->get_ReferenceCount(), held + 1) << "held while the entry has it";
        c.change(*entry);
        EXPECT_FLOAT_EQ(entry->get_PitchRatio(), c.ratio);
        EXPECT_EQ(!entry->get_Processed(), c.dropped);
        // Dropping the sample must also give its reference back; otherwise the count would stay
        // one too high.
        EXPECT_EQ(processed->get_ReferenceCount(), c.dropped ? held : held + 1);
    }
}

TEST_F(Pattern, EachStepSchedulesItsEntryOnTheTrackAtTheStepTime)
{
    m_Library->AddSample(ClickOf(0.5f), quarn::Str("low"));
    m_Library->AddSample(ClickOf(0.25f), quarn::Str("high"));
    auto pulse = MakeMaster(0.05, AllOn(4));
    auto module = MakeModule(pulse);
    module->set_Track(1);
    // One entry per step of the pulse's four, alternating two levels so that a wrong order shows
    // in the mix.
    for (const char* name : {"low", "high", "low", "high"})
        module->AddEntry(quarn::Str(name));
    (*module->GetEntries())[3]->set_Gain(2.0f);
    auto observed = New<ObservedSteps>();
    // The lambda holds its own reference to the recorder, so both the module and the test write to
    // and read from the same object.
    module->set_StepObserver(Game::Toolkit::PatternStepObserver::FromCallable(
        [observed](Ref<quarn::Object>, std::int32_t step, double time) {
            observed->steps.push_back(step);
            observed->times.push_back(time);
        }));

    // The pulse fires ahead of the clock; the voice player mixes the buffers.
    AudioSettingsDouble::s_DspTime = 0.0;
    pulse->StartAt(0, 0.2);
    BufferClock clock(m_Voices);
    std::vector<float> out;
    // Twenty buffers of 1024 frames are about 0.427 s, which leaves room for four steps 0.05 s
    // apart after the 0.2 given to StartAt.
    for (int b = 0; b < 20; ++b)
    {
        // The order matters: the clock is moved, the pulse schedules what is due ahead, and then
        // the buffer is mixed. Mixing first would let a buffer go by before its steps were
        // scheduled.
        AudioSettingsDouble::s_DspTime = clock.Now();
        pulse->Update();
        std::vector<float> buffer = clock.Next();
        out.insert(out.end(), buffer.begin(), buffer.end());
    }
    // Stops the test here if steps are missing, since the range below takes four elements without
    // checking.
    ASSERT_GE(observed->steps.size(), 4u);
    EXPECT_EQ(std::vector<std::int32_t>(observed->steps.begin(), observed->steps.begin() + 4),
              (std::vector<std::int32_t>{0, 1, 2, 3}));
    // Track 1, centred: half the sample on the left channel, at the step's
    // frame (the player rounds the clock's distance down, so within one).
    const float expected[] = {0.25f, 0.125f, 0.25f, 0.25f};
    // Frame numbers of the non-zero left samples. The output is interleaved stereo, so index i is
    // frame i / 2, and each click adds a single entry.
    std::vector<std::int64_t> heard;
    for (std::size_t i = 0; i < out.size(); i += 2)
        if (out[i] != 0.0f)
            heard.push_back(std::int64_t(i / 2));
    ASSERT_GE(heard.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_NEAR(double(heard[k]), observed->times[k] * 48000.0, 1.0);
        // The levels are sample times entry gain times one half: 0.5 gives 0.25, 0.25 gives 0.125,
        // and the fourth entry's gain of 2 lifts its 0.125 to 0.25.
        EXPECT_NEAR(out[std::size_t(heard[k]) * 2], expected[k], 1e-6f);
    }
}

TEST_F(Pattern, ProcessedSamplesAreMadeOnceAndNothingPlaysUnloaded)
{
    m_Library->AddSample(ClickOf(0.5f, 4096), quarn::Str("tick"));
    auto settings = New<Game::EnvelopeController>();
    MakeLive(settings.Get());
    // Set before Awake. The processed sample then comes out 1024 frames long although its source
    // has 4096.
    settings->length = 1024;
    settings->Awake();
    auto pulse = MakeMaster(0.5, AllOn(1));
    auto module = MakeModule(pulse);
    module->AddEntry(quarn::Str("tick"));
    module->set_ProcessingSettings(settings);
    AudioSettingsDouble::s_DspTime = 0.0;
    // Called directly, without the pulse. The processed sample doesn't exist until this first step
    // asks for it.
    module->OnStep(0, 1.0);
    Ref<Game::ProcessedSample> first = (*module->GetEntries())[0]->get_Processed();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->get_Length(), 1024);
    module->OnStep(0, 1.5);
    EXPECT_EQ((*module->GetEntries())[0]->get_Processed(), first) << "made once";
    module->set_ProcessingSettings(nullptr);
    EXPECT_FALSE((*module->GetEntries())[0]->get_Processed()) << "new settings drop it";

    // Unloaded: no step plays, not even one beyond the entries.
    m_Library->UnloadAll();
    // Index 5 is beyond the single entry, yet nothing raises: an unloaded library ends the step
    // before the entry is looked up.
    module->OnStep(5, 2.0);
    // Adding another sample makes the library count as loaded again, but "tick" went with
    // UnloadAll. The step now gets as far as the lookup and raises, where the step before it
    // stayed silent.
    EXPECT_TRUE(quarn::testing::Raises<quarn::KeyNotFoundException>([&] {
        m_Library->AddSample(ClickOf(0.5f), quarn::Str("other"));
        module->OnStep(0, 2.5);
    })) << "a missing name raises the library's error";
}

}  // namespace pattern_module_tests

QUARN_DEFINE(pattern_module_tests::ObservedSteps);
