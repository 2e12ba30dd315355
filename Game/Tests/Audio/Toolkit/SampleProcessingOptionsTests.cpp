// Sample processing options: the default instance, the setters' rules and
// which change times they stamp, and Apply's order (normalise, reverse, fade
// in, fade out) on a ramp.

#include <cstdint>
#include <vector>

#include "Game/Audio/Toolkit/SampleProcessingOptions.h"
#include "Game/Tests/Audio/Toolkit/ToolkitTestSupport.h"

namespace GameTests::toolkit
{
namespace
{

using Game::SampleBuffer;
using Game::SampleProcessingOptions;

class SampleProcessingOptionsTest : public ::testing::Test
{
protected:
    // The DSP clock is static and outlives a test, so it goes back to 0 here; a test that sets it
    // to 3.5 or 2.0 would otherwise hand that time on to the next one.
    ~SampleProcessingOptionsTest() override { AudioSettingsDouble::s_DspTime = 0.0; }
    OutputFormat m_Format{2, 1024, 48000};
};

TEST_F(SampleProcessingOptionsTest, TheDefaultInstanceAsksForNothing)
{
    Ref<SampleProcessingOptions> options = SampleProcessingOptions::get_Default();
    // Both calls have to return the same object, so a change made through one holder would show
    // for the others.
    EXPECT_EQ(options, SampleProcessingOptions::get_Default());
    EXPECT_EQ(options->get_Length(), 0);
    EXPECT_EQ(options->get_FadeIn() + options->get_FadeOut() + options->get_ExtraLength(), 0);
    EXPECT_FALSE(options->get_Normalise());
    EXPECT_FALSE(options->get_Reverse());
    EXPECT_EQ(options->get_Level(), 0.0f);

    AudioSettingsDouble::s_DspTime = 3.5;
    // The arguments are length, fade-in, fade-out, extra length, normalise and level. Unlike the
    // setters, the constructor neither raises the length of 10 to 64 nor turns the fade-in of -2
    // into 0, and it stamps both times with the current clock.
    auto made = New<SampleProcessingOptions>(10, -2, 5, 7, true, 0.5f);
    EXPECT_EQ(made->get_Length(), 10) << "the constructor stores its values as given";
    EXPECT_EQ(made->get_FadeIn(), -2);
    EXPECT_EQ(made->get_LastChangeTime(), 3.5);
    EXPECT_EQ(made->get_LastLengthChangeTime(), 3.5);
}

TEST_F(SampleProcessingOptionsTest, SettersKeepTheirRulesAndStampTheirTimes)
{
    struct Case
    {
        const char* name;
        bool normaliseFirst;
        void (*set)(SampleProcessingOptions&);
        // The getters widen to double so that one column can hold integers, a bool and a float;
        // the level 0.5 is exact in both float and double, which allows an exact comparison.
        double (*get)(SampleProcessingOptions&);
        double expected;
        bool stampsChange;
        bool stampsLength;
    };
    using O = SampleProcessingOptions;
    // Lengths have a floor of 64, and negative fades, extra length and level become 0. The
    // combined setter follows the same rules: 8, -1 and 4 are stored as 64, 0 and 4, which add up
    // to 68.
    const std::vector<Case> cases = {
        {"length 10 becomes 64", false, [](O& o) { o.set_Length(10); }, [](O& o) -> double { return o.get_Length(); },
         64, true, true},
        {"length 100", false, [](O& o) { o.set_Length(100); }, [](O& o) -> double { return o.get_Length(); }, 100, true,
         true},
        {"negative fade-in", false, [](O& o) { o.set_FadeIn(-3); }, [](O& o) -> double { return o.get_FadeIn(); }, 0,
         true, false},
        {"fade-out", false, [](O& o) { o.set_FadeOut(12); }, [](O& o) -> double { return o.get_FadeOut(); }, 12, true,
         false},
        {"negative extra length", false, [](O& o) { o.set_ExtraLength(-1); },
         [](O& o) -> double { return o.get_ExtraLength(); }, 0, true, false},
        {"reverse", false, [](O& o) { o.set_Reverse(true); }, [](O& o) -> double { return o.get_Reverse(); }, 1, true,
         false},
        {"level while normalise is off", false, [](O& o) { o.set_Level(0.5f); },
         [](O& o) -> double { return o.get_Level(); }, 0.5, false, false},
        {"level while normalise is on", true, [](O& o) { o.set_Level(0.5f); },
         [](O& o) -> double { return o.get_Level(); }, 0.5, true, false},
        {"negative level", true, [](O& o) { o.set_Level(-1.0f); }, [](O& o) -> double { return o.get_Level(); }, 0,
         true, false},
        {"length and fades", false, [](O& o) { o.SetLengthAndFades(8, -1, 4); },
         [](O& o) -> double { return o.get_Length() + o.get_FadeIn() + o.get_FadeOut(); }, 64 + 0 + 4, true, true},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        // From the second row on, the clock already reads 2.0 at this point, so the rows expecting
        // 0.0 also require that the parameterless constructor leaves both stamps at 0.
        auto options = New<SampleProcessingOptions>();
        // Written to the field and not through a setter, so that a change stamp found below can
        // come only from the setter in the row.
        options->normalise = row.normaliseFirst;
        AudioSettingsDouble::s_DspTime = 2.0;
        row.set(*options);
        EXPECT_EQ(row.get(*options), row.expected);
        EXPECT_EQ(options->get_LastChangeTime(), row.stampsChange ? 2.0 : 0.0);
        EXPECT_EQ(options->get_LastLengthChangeTime(), row.stampsLength ? 2.0 : 0.0);
    }
}

TEST_F(SampleProcessingOptionsTest, ApplyNormalisesReversesThenFades)
{
    struct Case
    {
        const char* name;
        bool normalise;
        bool reverse;
        std::int32_t fadeIn;
        std::int32_t fadeOut;
        std::vector<float> result;
    };
    // Normalising scales by 0.5 / 8, so 1 becomes 0.0625. After the reversal 8, 7, 6, 5 take the
    // fade-in gains 0, 0.25, 0.5 and 0.75, where fading first would have silenced the 1 instead.
    // The fade-out gives 5, 6, 7, 8 the gains 1, 0.75, 0.5 and 0.25, so its last sample is 2 and
    // not 0.
    const std::vector<Case> cases = {
        {"nothing", false, false, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"normalised to 0.5", true, false, 0, 0, {0.0625f, 0.125f, 0.1875f, 0.25f, 0.3125f, 0.375f, 0.4375f, 0.5f}},
        {"the fade-in follows the reversal", false, true, 4, 0, {0, 1.75f, 3, 3.75f, 4, 3, 2, 1}},
        {"fade-out", false, false, 0, 4, {1, 2, 3, 4, 5, 4.5f, 3.5f, 2}},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        // The length of 64 exceeds the 8 samples, yet the results still hold 8: Apply does not
        // resize the buffer.
        auto options = New<SampleProcessingOptions>(64, row.fadeIn, row.fadeOut, 0, row.normalise, 0.5f);
        options->reverse = row.reverse;
        // Apply works in place, so each row needs a new ramp.
        auto buffer = New<SampleBuffer>(FloatsOf({1, 2, 3, 4, 5, 6, 7, 8}));
        options->Apply(buffer);
        EXPECT_EQ(SamplesOf(buffer->get_Samples()), row.result);
    }
}

}  // namespace
}  // namespace GameTests::toolkit
