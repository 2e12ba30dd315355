// The biquad base: the derived values of its parameters, the bounds its
// setters keep, the transposed direct form with its mix, the reset on the
// first silent block after sound, the strided walk of one channel, field
// writes picked up at the next block, and a bad value that never stays in
// the state.

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "Game/App/Audio/BiquadFilter.h"
#include "Game/Tests/Audio/Toolkit/ToolkitTestSupport.h"

namespace GameTests::toolkit
{

// A biquad whose coefficients are set by the test (and kept across a
// recompute), counting how often they were asked for.
class ProbeBiquad final : public Game::BiquadFilter
{
public:
    // Held apart from the base's own coefficients, so that a recompute started by a setter or a
    // reset puts the same test values back instead of deriving a real filter.
    double setB0 = 0.0, setB1 = 0.0, setB2 = 0.0, setA1 = 0.0, setA2 = 0.0;
    // Tests compare this with a count taken earlier, never with a fixed number, since Probe and
    // Use already add to it.
    std::int32_t computed = 0;

    // Stores the five values and applies them at once. The filter's state is left as it is, so a
    // test can change the coefficients between two blocks.
    void Use(double nb0, double nb1, double nb2, double na1, double na2)
    {
        setB0 = nb0;
        setB1 = nb1;
        setB2 = nb2;
        setA1 = na1;
        setA2 = na2;
        ComputeCoefficients();
    }
    // Overrides the step in which a real filter type would turn frequency, Q and gain into
    // coefficients. The base calls it from its setters, on a reset and when a block finds changed
    // fields.
    void ComputeCoefficients() override
    {
        ++computed;
        b0 = setB0;
        b1 = setB1;
        b2 = setB2;
        a1 = setA1;
        a2 = setA2;
    }
    QUARN_CLASS("GameTests", ProbeBiquad, Game::BiquadFilter) {}
};

namespace
{

using Game::BiquadFilter;

// Made as a type makes itself: its parameters applied once.
Ref<ProbeBiquad> Probe()
{
    // An OutputFormat has to be in scope before this runs, because the derived values depend on
    // the output rate.
    Ref<ProbeBiquad> probe = OmbraEngine::ScriptableObject::CreateInstance<ProbeBiquad>();
    probe->ApplyParameters();
    return probe;
}

// Runs the samples as one block through Process, which works in place, and returns what the block
// then holds. The last argument of Process marks an empty block, so false means sound even when
// the samples are all zero.
std::vector<float> Through(const Ref<ProbeBiquad>& filter, std::vector<float> samples, bool expectOutput = true)
{
    auto block = Floats::New(std::int32_t(samples.size()));
    std::copy(samples.begin(), samples.end(), block->begin());
    EXPECT_EQ(filter->Process(block, 0, block->Length(), false), expectOutput);
    return SamplesOf(block);
}

TEST(BiquadFilter, DerivedValuesFollowTheParameters)
{
    OutputFormat format(2, 1024, 24000);
    Ref<ProbeBiquad> filter = Probe();
    EXPECT_FLOAT_EQ(filter->GetFrequency(), 440.0f);
    EXPECT_DOUBLE_EQ(filter->GetQ(), 0.76);
    EXPECT_FLOAT_EQ(filter->GetGain(), 5.0f);
    EXPECT_FLOAT_EQ(filter->GetMix(), 1.0f);
    EXPECT_TRUE(filter->GetNeedsReset());
    EXPECT_EQ(BiquadFilter::kSqrtTwo, 1.414213562373095);

    filter->SetFrequency(440.0f);
    // The ratio is frequency over output rate, 440 / 24000 = 0.018333, and k is the tangent of pi
    // times that ratio.
    EXPECT_NEAR(filter->cutoffRatio, 0.018333, 1e-6);
    EXPECT_NEAR(filter->k, 0.057660, 1e-6);
    EXPECT_NEAR(filter->kSquared, 0.057660 * 0.057660, 1e-7);

    // The magnitude of the gain, whatever its sign: the type decides.
    struct Row
    {
        float db;
        double linear;
    };
    // The linear gain is 10 to the power |dB| / 20, so -40 dB gives 100 and not 0.01. A filter
    // type that cuts must look at the sign of the dB value itself.
    const Row rows[] = {{6.0f, 1.995262}, {-6.0f, 1.995262}, {0.0f, 1.0}, {20.0f, 10.0}, {-40.0f, 100.0}};
    for (const Row& row : rows)
    {
        filter->SetGain(row.db);
        EXPECT_NEAR(filter->gainLinear, row.linear, 1e-6) << row.db;
        EXPECT_NEAR(filter->sqrtTwoGain, std::sqrt(2.0 * row.linear), 1e-6) << row.db;
    }

    // Each setter recomputes the coefficients once.
    const std::int32_t before = filter->computed;
    filter->SetQ(2.0);
    filter->SetParameters(1000.0f, 1.0, -3.0f);
    filter->ApplyParameters();
    // SetParameters changes three values but counts as one recompute, so three calls add three.
    EXPECT_EQ(filter->computed, before + 3);
    EXPECT_NEAR(filter->gainLinear, std::pow(10.0, 3.0 / 20.0), 1e-9) << "the three-value setter refreshes V";
    EXPECT_NEAR(filter->k, std::tan(M_PI * 1000.0 / 24000.0), 1e-7);
}

TEST(BiquadFilter, SettersKeepFrequencyAndQInsideTheStableRange)
{
    OutputFormat format(2, 1024, 48000);
    Ref<ProbeBiquad> filter = Probe();
    struct FrequencyRow
    {
        float set;
        float stored;
    };
    // At a rate of 48000 the upper bound is 23520, which is 0.49 of the rate. It keeps the
    // frequency below 24000, where the tangent behind k has its pole; at 23520 k is still only
    // about 31.8. NaN ends at the lower bound of 1.
    const FrequencyRow frequencies[] = {
        {440.0f, 440.0f},     {1.0f, 1.0f},
        {0.0f, 1.0f},         {-20.0f, 1.0f},
        {23520.0f, 23520.0f}, {24000.0f, 23520.0f},
        {96000.0f, 23520.0f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f},
    };
    for (const FrequencyRow& row : frequencies)
    {
        filter->SetFrequency(row.set);
        EXPECT_FLOAT_EQ(filter->GetFrequency(), row.stored) << row.set;
        EXPECT_TRUE(std::isfinite(filter->k)) << row.set;
        EXPECT_GT(filter->k, 0.0) << row.set;
    }
    struct QRow
    {
        double set;
        double stored;
    };
    // Q has a floor of 0.01, which also catches zero and negative values, while 40 passes
    // unchanged.
    const QRow qs[] = {{0.76, 0.76}, {0.01, 0.01}, {0.0, 0.01}, {-1.0, 0.01}, {40.0, 40.0}};
    for (const QRow& row : qs)
    {
        filter->SetQ(row.set);
        EXPECT_DOUBLE_EQ(filter->GetQ(), row.stored) << row.set;
    }
    // Setting all the values at once must not get around the bounds of the single setters.
    filter->SetParameters(0.0f, 0.0, 2.0f);
    EXPECT_FLOAT_EQ(filter->GetFrequency(), 1.0f);
    EXPECT_DOUBLE_EQ(filter->GetQ(), 0.01);
}

TEST(BiquadFilter, TheDifferenceEquationAndTheMix)
{
    OutputFormat format(1, 1024, 48000);
    struct Row
    {
        const char* name;
        double b0, b1, b2, a1, a2;
        float mix;
        std::vector<float> in;
        std::vector<float> out;
    };
    // The feedback coefficients are subtracted, so a1 = -0.5 adds half of the last output. The mix
    // blends input and filtered sample: with a delay at 0.25 the input 1, 0 gives 0.75 x 1 + 0.25
    // x 0 = 0.75, then 0.75 x 0 + 0.25 x 1 = 0.25.
    const std::vector<Row> rows = {
        {"pass-through", 1, 0, 0, 0, 0, 1.0f, {0.5f, -0.25f, 1.0f}, {0.5f, -0.25f, 1.0f}},
        {"one-sample delay", 0, 1, 0, 0, 0, 1.0f, {0.5f, -0.25f, 1.0f}, {0.0f, 0.5f, -0.25f}},
        {"two-sample delay", 0, 0, 1, 0, 0, 1.0f, {1.0f, 2.0f, 3.0f, 4.0f}, {0.0f, 0.0f, 1.0f, 2.0f}},
        // y[n] = x[n] + 0.5 y[n-1]: 1, 0.5, 0.25, 0.125.
        {"one pole", 1, 0, 0, -0.5, 0, 1.0f, {1.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 0.5f, 0.25f, 0.125f}},
        // y[n] = x[n] - 0.25 y[n-2]: 1, 0, -0.25, 0, 0.0625.
        {"two poles", 1, 0, 0, 0, 0.25, 1.0f, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, -0.25f, 0.0f, 0.0625f}},
        {"zero coefficients, half mix", 0, 0, 0, 0, 0, 0.5f, {0.8f, -0.4f, 1.0f}, {0.4f, -0.2f, 0.5f}},
        {"delay, quarter mix", 0, 1, 0, 0, 0, 0.25f, {1.0f, 0.0f}, {0.75f, 0.25f}},
        {"mix 0 leaves the data", 0, 0, 0, 0, 0, 0.0f, {0.8f, -0.4f}, {0.8f, -0.4f}},
        {"negative mix leaves the data", 0, 0, 0, 0, 0, -1.0f, {0.8f, -0.4f}, {0.8f, -0.4f}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Each row gets a filter of its own, since samples still held in the state would leak into
        // the next row's output.
        Ref<ProbeBiquad> filter = Probe();
        filter->Use(row.b0, row.b1, row.b2, row.a1, row.a2);
        filter->SetMix(row.mix);
        std::vector<float> out = Through(filter, row.in);
        ASSERT_EQ(out.size(), row.out.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i], row.out[i], 1e-7f) << i;
        // A mix of zero or less never touches the state, so there is nothing a later reset would
        // have to clear. Process still reports output for such a block, because the data passes
        // through.
        EXPECT_EQ(filter->GetNeedsReset(), row.mix <= 0.0f) << "sound clears the reset mark, a bypass mix does not";
    }

    // The state runs on from one block to the next.
    Ref<ProbeBiquad> filter = Probe();
    filter->Use(0, 0, 1, 0, 0);
    EXPECT_EQ(Through(filter, {1.0f, 2.0f}), (std::vector<float>{0.0f, 0.0f}));
    // Both outputs come from the previous block: the two-sample delay holds 1 and 2 across the
    // call, and the zeros fed in now only push them out.
    EXPECT_EQ(Through(filter, {0.0f, 0.0f}), (std::vector<float>{1.0f, 2.0f}));
}

TEST(BiquadFilter, TheFirstEmptyBlockAfterSoundResetsOnce)
{
    OutputFormat format(1, 1024, 48000);
    Ref<ProbeBiquad> filter = Probe();
    filter->Use(0, 1, 0, 0, 0);
    auto block = FloatsOf({0.5f, 0.5f});
    const std::int32_t made = filter->computed;
    // The block holds sound, but the flag says it is empty, and the flag decides.
    EXPECT_FALSE(filter->Process(block, 0, 2, true)) << "silent since construction";
    EXPECT_EQ(filter->computed, made) << "no reset before any sound";

    EXPECT_TRUE(filter->Process(block, 0, 2, false));
    EXPECT_FALSE(filter->GetNeedsReset());
    EXPECT_DOUBLE_EQ(filter->z1, 0.5) << "the delayed sample waits in the state";

    auto silence = FloatsOf({0.0f, 0.0f});
    // The delayed 0.5 is dropped and not played: an empty block ends the sound without a tail.
    EXPECT_FALSE(filter->Process(silence, 0, 2, true));
    EXPECT_EQ(filter->computed, made + 1) << "the reset makes the coefficients again";
    EXPECT_TRUE(filter->GetNeedsReset());
    EXPECT_DOUBLE_EQ(filter->z1, 0.0);
    EXPECT_EQ(SamplesOf(silence), (std::vector<float>{0.0f, 0.0f})) << "an empty block is not written";
    EXPECT_FALSE(filter->Process(silence, 0, 2, true));
    EXPECT_EQ(filter->computed, made + 1) << "a second empty block does nothing";

    // After the reset the next sound starts from rest.
    auto sound = FloatsOf({1.0f, 0.0f});
    // A leftover 0.5 in the state would come out as the first sample here, where 0 is expected.
    EXPECT_TRUE(filter->Process(sound, 0, 2, false));
    EXPECT_EQ(SamplesOf(sound), (std::vector<float>{0.0f, 1.0f}));
}

TEST(BiquadFilter, ABadValueNeverStaysInTheState)
{
    OutputFormat format(1, 1024, 48000);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row
    {
        const char* name;
        double a1, a2;
        std::vector<float> in;
    };
    // The third output of the unstable row would be 1e60, far above the largest float of about
    // 3.4e38, so it must be caught even though a double can still hold it.
    const std::vector<Row> rows = {
        {"a NaN in the data", -0.5, 0.0, {1.0f, nan, 1.0f, 0.0f}},
        {"an infinity in the data", -0.5, 0.0, {1.0f, inf, 1.0f, 0.0f}},
        // y[n] = x[n] + 1e30 y[n-1] overflows within a few samples.
        {"an unstable filter", -1e30, 0.0, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Ref<ProbeBiquad> filter = Probe();
        filter->Use(1, 0, 0, row.a1, row.a2);
        std::vector<float> out = Through(filter, row.in);
        for (float sample : out)
            EXPECT_TRUE(std::isfinite(sample));
        // Finite output is not enough: a NaN or an infinity left in either state value would feed
        // back into every later sample.
        EXPECT_TRUE(std::isfinite(filter->z1) && std::isfinite(filter->z2));
        // The next block is filtered from a clean state.
        filter->Use(1, 0, 0, -0.5, 0.0);
        std::vector<float> next = Through(filter, {0.0f, 0.0f});
        EXPECT_TRUE(std::isfinite(next[0]) && std::isfinite(next[1]));
    }
    // The sample that would have carried the NaN comes out as silence, and
    // the decay after it starts again from the next input.
    Ref<ProbeBiquad> filter = Probe();
    filter->Use(1, 0, 0, -0.5, 0.0);
    // Traced: the first 1 leaves 0.5 in the state, the NaN is written as 0 and clears that 0.5,
    // the next 1 comes out as 1 and not 1.5, and its own decay gives the last 0.5.
    EXPECT_EQ(Through(filter, {1.0f, nan, 1.0f, 0.0f}), (std::vector<float>{1.0f, 0.0f, 1.0f, 0.5f}));
}

TEST(BiquadFilter, StridedProcessingFiltersOneChannel)
{
    OutputFormat format(2, 1024, 48000);
    // One filter holds the state of one channel, so interleaved stereo needs two of them.
    Ref<ProbeBiquad> left = Probe();
    Ref<ProbeBiquad> right = Probe();
    left->Use(0, 1, 0, 0, 0);
    right->Use(2, 0, 0, 0, 0);
    // Frames (1, 10), (2, 20), (3, 30): the right copy starts at index 1 and
    // its last sample is the block's last.
    auto block = FloatsOf({1.0f, 10.0f, 2.0f, 20.0f, 3.0f, 30.0f});
    // The third argument is a bound counted from the front of the array, not a length from the
    // start index. With a step of 2, the left walk touches indices 0, 2 and 4 and the right one 1,
    // 3 and 5.
    left->ProcessStrided(block, 0, 6, 2);
    right->ProcessStrided(block, 1, 6, 2);
    EXPECT_EQ(SamplesOf(block), (std::vector<float>{0.0f, 20.0f, 1.0f, 40.0f, 2.0f, 60.0f}));
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { right->ProcessStrided(block, 1, 7, 2); }))
        << "a walk past the array";
    // A step of zero would never move forward, so it is refused before the walk begins.
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { right->ProcessStrided(block, 0, 6, 0); }));
    left->SetMix(0.0f);
    auto untouched = FloatsOf({1.0f, 2.0f});
    left->ProcessStrided(untouched, 0, 2, 1);
    EXPECT_EQ(SamplesOf(untouched), (std::vector<float>{1.0f, 2.0f})) << "mix 0: nothing";
    EXPECT_EQ(left->GetSupportedChannels(), 1);
}

TEST(BiquadFilter, FrequencyAndGainWrittenToTheFieldsAreHeardFromTheNextBlock)
{
    OutputFormat format(1, 1024, 48000);
    Ref<ProbeBiquad> filter = Probe();
    filter->SetParameters(1000.0f, 1.0, 0.0f);
    const std::int32_t made = filter->computed;
    // These writes go around the setters, so neither the bounds nor the derived values have been
    // applied yet.
    filter->frequency = 12000.0f;
    filter->gainDb = -6.0f;
    EXPECT_EQ(filter->computed, made) << "a field write alone computes nothing";
    Through(filter, {0.0f});
    // Two changed fields cost one recompute, made when the block begins.
    EXPECT_EQ(filter->computed, made + 1);
    // 12000 is a quarter of the output rate, and the tangent of pi / 4 is 1.
    EXPECT_NEAR(filter->k, 1.0, 1e-6);
    EXPECT_NEAR(filter->gainLinear, std::pow(10.0, 6.0 / 20.0), 1e-9);
    Through(filter, {0.0f});
    EXPECT_EQ(filter->computed, made + 1) << "unchanged fields: no recompute";
    filter->frequency = 1e9f;
    Through(filter, {0.0f});
    // The bounded value is written back to the field, so the getter shows what the filter really
    // uses.
    EXPECT_FLOAT_EQ(filter->GetFrequency(), 23520.0f) << "a written field is kept in range too";
}

}  // namespace
}  // namespace GameTests::toolkit

// Stands at global scope and names the class in full, as the counterpart of the QUARN_CLASS line
// inside it.
QUARN_DEFINE_INLINE(GameTests::toolkit::ProbeBiquad);
