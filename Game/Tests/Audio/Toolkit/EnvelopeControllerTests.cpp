// The envelope controller: its setters forwarded to the envelope with the
// envelope's floors and change stamps, and the length that follows a pulse's
// step duration with its fades shortened to fit.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "Game/Audio/Toolkit/EnvelopeController.h"
#include "Game/Tests/Audio/Toolkit/PulseTestSupport.h"

namespace envelope_controller_tests
{
using namespace GameTests;
using namespace GameTests::toolkit;
using Game::EnvelopeController;
using Game::SampleProcessingOptions;

// Fixture for the controller tests. It fixes the output at 44100 Hz, the rate the expected lengths
// are worked from: a step of 0.5 s at ratio 1 is 0.5 × 44100 = 22050 samples. A change to this
// rate changes nearly every expected length below.
class EnvelopeControl : public ::testing::Test
{
protected:
    EnvelopeControl() : m_Format(2, 1024, 44100) {}

    // Runs after the constructor, so m_Format is already in place when the doubles are reset for
    // the test.
    void SetUp() override { EngineDouble::Reset(); }

    // Brings a controller up in the order the tests rely on: live, then Awake, which makes the
    // envelope, then OnEnable. The envelope is stamped with the clock of that moment, so a test
    // that looks at stamps sets s_DspTime before calling this and moves it on afterwards.
    static Ref<EnvelopeController> MakeController()
    {
        auto controller = New<EnvelopeController>();
        MakeLive(controller.Get());
        controller->Awake();
        controller->OnEnable();
        return controller;
    }

    // The envelope's stamps moved to `time` (content, length).
    static std::pair<bool, bool> Moved(const Ref<SampleProcessingOptions>& envelope, double time)
    {
        // Exact comparison of doubles is fine here, because the tests use small whole times and
        // the stamp is the clock value itself, not a computed one.
        return {envelope->get_LastChangeTime() == time, envelope->get_LastLengthChangeTime() == time};
    }

    OutputFormat m_Format;
};

TEST_F(EnvelopeControl, AwakeMakesTheEnvelopeFromTheSettings)
{
    // Set before Awake, since the new envelope takes this time for both of its stamps.
    AudioSettingsDouble::s_DspTime = 3.0;
    auto controller = New<EnvelopeController>();
    // The public fields are written directly, not through the setters, which need an envelope and
    // would raise at this point.
    controller->length = 1000;
    controller->fadeIn = 10;
    controller->reverse = true;
    MakeLive(controller.Get());
    controller->Awake();
    Ref<SampleProcessingOptions> envelope = controller->get_Envelope();
    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->get_Length(), 1000);
    EXPECT_EQ(envelope->get_FadeIn(), 10);
    // The default fade-out of 12000 is kept although the length is only 1000: Awake copies the
    // fades as they are. Shortening them to fit belongs to ApplyStepDuration.
    EXPECT_EQ(envelope->get_FadeOut(), 12000);
    EXPECT_EQ(envelope->get_ExtraLength(), 0);
    EXPECT_TRUE(envelope->get_Normalise());
    EXPECT_EQ(envelope->get_Level(), 0.3f);
    EXPECT_TRUE(envelope->get_Reverse());
    EXPECT_EQ(Moved(envelope, 3.0), std::make_pair(true, true));
    // OnEnable must keep the envelope Awake made. A second one would leave holders of the first
    // reference with an object the controller no longer updates.
    controller->OnEnable();
    EXPECT_EQ(controller->get_Envelope(), envelope) << "made once";

    // This controller never had Awake called, so it has no envelope. The setter raises before it
    // stores, which the length still being at its default of 44100 shows.
    auto early = New<EnvelopeController>();
    EXPECT_TRUE(quarn::testing::Raises<quarn::NullReferenceException>([&] { early->set_Length(10); }));
    EXPECT_EQ(early->get_Length(), 44100) << "nothing stored when there is no envelope";
}

// Each row runs one setter on a new controller and reads the value back from both sides. The
// component keeps the number as it was given, while the envelope applies its own limits: a length
// of 10 stays 10 on the component and becomes 64 in the envelope.
TEST_F(EnvelopeControl, SettersForwardWithTheEnvelopesRules)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything and must
        // work through the controller they are given.
        void (*set)(EnvelopeController&);
        // The component's value and the envelope's, read back.
        double (*component)(EnvelopeController&);
        // Read back as double so that integers, floats and flags share one column. Float
        // expectations are therefore written as double(0.8f): the literal 0.8 is a different
        // double and would not compare equal.
        double (*envelope)(SampleProcessingOptions&);
        double expectedComponent;
        double expectedEnvelope;
        // Whether the setter moves the content stamp and the length stamp. In this table the
        // length stamp moves only with a new length, which moves the content stamp too; setting an
        // equal value moves neither.
        bool contentMoved;
        bool lengthMoved;
    };
    const Case cases[] = {
        {"a length under the floor", [](EnvelopeController& c) { c.set_Length(10); },
         [](EnvelopeController& c) { return double(c.get_Length()); },
         [](SampleProcessingOptions& e) { return double(e.get_Length()); }, 10, 64, true, true},
        {"a negative fade-in", [](EnvelopeController& c) { c.set_FadeIn(-5); },
         [](EnvelopeController& c) { return double(c.get_FadeIn()); },
         [](SampleProcessingOptions& e) { return double(e.get_FadeIn()); }, -5, 0, true, false},
        {"a fade-out", [](EnvelopeController& c) { c.set_FadeOut(300); },
         [](EnvelopeController& c) { return double(c.get_FadeOut()); },
         [](SampleProcessingOptions& e) { return double(e.get_FadeOut()); }, 300, 300, true, false},
        {"an offset", [](EnvelopeController& c) { c.set_Offset(-1); },
         [](EnvelopeController& c) { return double(c.get_Offset()); },
         [](SampleProcessingOptions& e) { return double(e.get_ExtraLength()); }, -1, 0, true, false},
        {"a negative level", [](EnvelopeController& c) { c.set_NormalizeValue(-1.0f); },
         [](EnvelopeController& c) { return double(c.get_NormalizeValue()); },
         [](SampleProcessingOptions& e) { return double(e.get_Level()); }, -1, 0, true, false},
        {"a level while not normalising",
         [](EnvelopeController& c) {
             // Both flags are cleared through the fields, which leave the stamps alone;
             // set_Normalize would move the content stamp and hide what the row checks. The level
             // is then stored on both sides without counting as a change of content.
             c.normalize = false;
             c.get_Envelope()->normalise = false;
             c.set_NormalizeValue(0.8f);
         },
         [](EnvelopeController& c) { return double(c.get_NormalizeValue()); },
         [](SampleProcessingOptions& e) { return double(e.get_Level()); }, double(0.8f), double(0.8f), false, false},
        {"reverse", [](EnvelopeController& c) { c.set_Reverse(true); },
         [](EnvelopeController& c) { return double(c.get_Reverse()); },
         [](SampleProcessingOptions& e) { return double(e.get_Reverse()); }, 1, 1, true, false},
        {"normalise off", [](EnvelopeController& c) { c.set_Normalize(false); },
         [](EnvelopeController& c) { return double(c.get_Normalize()); },
         [](SampleProcessingOptions& e) { return double(e.get_Normalise()); }, 0, 0, true, false},
        {"the same length", [](EnvelopeController& c) { c.set_Length(44100); },
         [](EnvelopeController& c) { return double(c.get_Length()); },
         [](SampleProcessingOptions& e) { return double(e.get_Length()); }, 44100, 44100, false, false},
        {"the same level", [](EnvelopeController& c) { c.set_NormalizeValue(0.3f); },
         [](EnvelopeController& c) { return double(c.get_NormalizeValue()); },
         [](SampleProcessingOptions& e) { return double(e.get_Level()); }, double(0.3f), double(0.3f), false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AudioSettingsDouble::s_DspTime = 1.0;
        Ref<EnvelopeController> controller = MakeController();
        // The controller was made at time 1, so a stamp of 2 can only come from the setter under
        // test.
        AudioSettingsDouble::s_DspTime = 2.0;
        c.set(*controller);
        EXPECT_EQ(c.component(*controller), c.expectedComponent);
        EXPECT_EQ(c.envelope(*controller->get_Envelope()), c.expectedEnvelope);
        EXPECT_EQ(Moved(controller->get_Envelope(), 2.0), std::make_pair(c.contentMoved, c.lengthMoved));
    }
}

// ApplyStepDuration turns a step in seconds into a length of step × output rate × ratio, keeps it
// within the envelope's floor and the integer range, and cuts the fades when they no longer fit.
// Steps that are zero, negative or infinite are ignored.
TEST_F(EnvelopeControl, TheLengthFollowsTheStepDuration)
{
    struct Case
    {
        const char* name;
        std::int32_t length;
        std::int32_t fadeIn;
        std::int32_t fadeOut;
        float ratio;
        double step;
        std::int32_t expectedLength;
        std::int32_t expectedFadeIn;
        std::int32_t expectedFadeOut;
    };
    // In the first row the fades total 12000, which fits in 22050, so they stay. In the second
    // they total 30000 and each loses 11026: the fade-in becomes 20000 - 11026 = 8974. The short
    // step gives 0.0001 × 44100 = 4.41 samples and is raised to 64; the huge ratio gives about
    // 4.4e16 and stops at the largest integer.
    const Case cases[] = {
        {"the fades fit", 44100, 0, 12000, 1.0f, 0.5, 22050, 0, 12000},
        // Reduction (44100 - 22050) / 2 + 1 = 11026; the fade-out would go
        // below 0 and becomes 8.
        {"the fades shrink", 44100, 20000, 10000, 1.0f, 0.5, 22050, 8974, 8},
        {"a short step keeps the floor", 44100, 0, 0, 1.0f, 0.0001, 64, 0, 0},
        {"a length beyond the int range", 44100, 0, 0, 1.0e9f, 1.0e3, std::numeric_limits<std::int32_t>::max(), 0, 0},
        {"a step of 0 changes nothing", 44100, 0, 0, 1.0f, 0.0, 44100, 0, 0},
        {"a negative step changes nothing", 44100, 0, 0, 1.0f, -1.0, 44100, 0, 0},
        {"an endless step changes nothing", 44100, 0, 0, 1.0f, std::numeric_limits<double>::infinity(), 44100, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto controller = New<EnvelopeController>();
        // Fields are set before Awake so that the envelope starts from the row's values and the
        // component and envelope agree before the step is applied.
        controller->length = c.length;
        controller->fadeIn = c.fadeIn;
        controller->fadeOut = c.fadeOut;
        controller->lengthToPulseRatio = c.ratio;
        MakeLive(controller.Get());
        AudioSettingsDouble::s_DspTime = 1.0;
        controller->Awake();
        AudioSettingsDouble::s_DspTime = 5.0;
        controller->ApplyStepDuration(c.step);
        EXPECT_EQ(controller->get_Length(), c.expectedLength);
        EXPECT_EQ(controller->get_Envelope()->get_Length(), c.expectedLength);
        EXPECT_EQ(controller->get_FadeIn(), c.expectedFadeIn);
        EXPECT_EQ(controller->get_Envelope()->get_FadeIn(), c.expectedFadeIn);
        EXPECT_EQ(controller->get_FadeOut(), c.expectedFadeOut);
        EXPECT_EQ(controller->get_Envelope()->get_FadeOut(), c.expectedFadeOut);
        // A changed length moves both stamps, also when the fades shrink with it. The rows that
        // keep 44100 must leave both at the time of Awake.
        const bool changed = c.expectedLength != c.length;
        EXPECT_EQ(Moved(controller->get_Envelope(), 5.0), std::make_pair(changed, changed));
    }

    // Without an output rate nothing is recomputed.
    Game::AudioOutputInfo::set_OutputSampleRate(0);
    auto controller = MakeController();
    controller->ApplyStepDuration(0.5);
    // With a rate of 44100 the same step would have given 22050.
    EXPECT_EQ(controller->get_Length(), 44100);
}

TEST_F(EnvelopeControl, MappedToAPulseTheLengthChangesWithThePeriodOrTheRatio)
{
    auto pulse = MakeMaster(0.5, AllOn(4));
    auto controller = MakeController();
    // Set twice on purpose: the second call must not add a second handler, which the part after
    // OnDisable relies on.
    controller->set_Pulse(pulse);
    controller->set_Pulse(pulse);
    controller->set_Length(22050);
    // Turning the mapping on takes the ratio from the current length, 22050 / (0.5 × 44100) = 1,
    // so the length has to be set first.
    controller->set_MapLengthToPulse(true);
    EXPECT_EQ(controller->get_LengthToPulseRatio(), 1.0f) << "22050 samples are one step of 0.5 s";

    AudioSettingsDouble::s_DspTime = 0.0;
    pulse->StartAt(0, 1.0);
    PulseFrames frames({pulse});
    frames.Run(0.0, 1.0);
    EXPECT_EQ(controller->get_Length(), 22050);

    // A new period reaches the length at the step that takes it.
    pulse->SetPeriod(0.25);
    frames.Run(1.0, 1.5);
    // 0.25 s × 44100 × ratio 1 = 11025.
    EXPECT_EQ(controller->get_Length(), 11025);

    // A ratio change applies at the next step, the period unchanged.
    controller->set_LengthToPulseRatio(2.0f);
    // The setter only marks the ratio as changed; the next step does the calculation, 2 × 0.25 ×
    // 44100 = 22050, and clears the mark.
    EXPECT_TRUE(controller->get_RatioChanged());
    EXPECT_EQ(controller->get_Length(), 11025);
    frames.At(1.66);
    EXPECT_EQ(controller->get_Length(), 22050);
    EXPECT_FALSE(controller->get_RatioChanged());

    // Hand-set lengths stay until the period or the ratio changes again.
    controller->set_Length(5000);
    // Steps pass in this stretch, but with neither period nor ratio changed they leave the length
    // alone.
    frames.Run(1.66, 2.5);
    EXPECT_EQ(controller->get_Length(), 5000);

    // Disabled: off the pulse; the handler was there once (the same pulse
    // set twice), so nothing reaches it any more.
    controller->OnDisable();
    // A controller still listening would now take 2 × 0.5 × 44100 = 44100.
    pulse->SetPeriod(0.5);
    frames.Run(2.5, 3.5);
    EXPECT_EQ(controller->get_Length(), 5000);

    // Mapping on with a live pulse that has no info yet.
    auto bare = New<Game::MasterPulse>();
    // Setting this pulse is accepted; it is turning the mapping on that needs the pulse's info to
    // work out a ratio, and raises without it.
    MakeLive(bare.Get());
    auto other = MakeController();
    other->set_Pulse(bare);
    EXPECT_TRUE(quarn::testing::Raises<quarn::NullReferenceException>([&] { other->set_MapLengthToPulse(true); }));
}

// Mapping, not merely having a pulse, makes the length follow. A change of pulse while mapped
// keeps the ratio and moves the controller over to the new pulse's steps.
TEST_F(EnvelopeControl, OnlyAMappedControllerFollowsItsPulse)
{
    auto pulse = MakeMaster(0.5, AllOn(4));
    auto controller = MakeController();
    controller->set_Pulse(pulse);
    AudioSettingsDouble::s_DspTime = 0.0;
    pulse->StartAt(0, 1.0);
    PulseFrames frames({pulse});
    frames.Run(0.0, 2.0);
    EXPECT_EQ(controller->get_Length(), 44100) << "not mapped";

    // Mapped after the pulse was set, then moved to another pulse.
    controller->set_MapLengthToPulse(true);
    auto faster = MakeMaster(0.25, AllOn(4));
    controller->set_Pulse(faster);
    faster->StartAt(0, 2.5);
    // Both pulses run, so a controller still attached to the old one could be set back to 2 × 0.5
    // × 44100 = 44100. The new pulse gives 2 × 0.25 × 44100 = 22050.
    PulseFrames({pulse, faster}).Run(2.0, 3.0);
    EXPECT_EQ(controller->get_Length(), 22050) << "the new pulse's first step: ratio 2 of 0.25 s";
    controller->set_MapLengthToPulse(false);
    // While mapped, this period would have brought the length to 44100.
    faster->SetPeriod(0.5);
    PulseFrames({faster}).Run(3.0, 4.0);
    EXPECT_EQ(controller->get_Length(), 22050);
}

}  // namespace envelope_controller_tests
