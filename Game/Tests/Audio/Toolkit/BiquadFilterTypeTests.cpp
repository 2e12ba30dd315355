// The six biquad types: their impulse responses, the steady amplitude of a
// sine at a table of frequencies against the magnitude of each type's
// analogue prototype, the identities (a peak or shelf of 0 dB passes the
// signal, the low-pass at a quarter of the rate, the notch that removes its
// centre), the per-channel wrapper's parameters, the low-pass's re-apply,
// their registry names, and a demonstration sound per filter.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Game/Audio/Toolkit/AudioFilter.h"
#include "Game/Audio/Toolkit/BiquadFilters.h"
#include "Game/Audio/Toolkit/FilterNames.h"
#include "Game/Tests/Audio/Toolkit/FilterTestSupport.h"

namespace GameTests::toolkit
{
namespace
{

using Game::BiquadFilter;

// The expected impulse responses further down were worked out for this rate, so changing it
// invalidates them. It also puts 12 kHz at exactly a quarter of the rate, where K = 1.
constexpr std::int32_t kDesignRate = 48000;
// The middle coefficient of a shelf prototype on the side without V. The q of 0.76 that the shelf
// designs pass enters none of their expected values.
constexpr double kDesignRootTwo = 1.4142135623730951;

// Returns the filter as its base type, so that lambdas for different filters fit the one signature
// of BiquadDesign::make. The output rate has to be set before the call: the coefficients keep the
// rate they were computed for until the parameters are applied again.
template <class T>
Ref<BiquadFilter> Designed(float hz, double q, float db)
{
    Ref<BiquadFilter> filter = OmbraEngine::ScriptableObject::CreateInstance<T>();
    filter->SetParameters(hz, q, db);
    return filter;
}

// One configuration of a type, with the analogue prototype the type is the
// bilinear transform of (V = 10^(|G|/20), normalised to the corner).
struct BiquadDesign
{
    const char* name;
    // A plain function pointer, so the lambdas stored here cannot capture. Each call makes a new
    // filter, which lets one design run many times without the tail of one run reaching the next.
    Ref<BiquadFilter> (*make)();
    float corner;
    // Numerator coefficients of s², s and 1, then the denominator's in the same order: {0, 0, 1,
    // 1, 1/Q, 1} is 1 / (s² + s/Q + 1), the low-pass.
    Prototype prototype;
};

// Drops the sign, so V is at least 1 for a cut and a boost alike: Linear(-6) = Linear(6) ≈ 1.995.
// The direction shows in where V stands, in the numerator for a boost and in the denominator for a
// cut.
double Linear(double db)
{
    return std::pow(10.0, std::fabs(db) / 20.0);
}

// A cut is the boost turned upside down: at s = 0 the low shelf gives V ≈ 2.818 for +9 dB and 1/V
// ≈ 0.355 for -9 dB. The names serve as lookup keys in the impulse test, so a renamed design needs
// its row there renamed too.
std::vector<BiquadDesign> BiquadDesigns()
{
    using Game::BandPassFilter;
    using Game::HighShelfFilter;
    using Game::LowPassFilter;
    using Game::LowShelfFilter;
    using Game::NotchFilter;
    using Game::PeakFilter;
    // Serves the prototypes only. The lambdas repeat 0.76 as a literal because a capture would
    // stop them converting to function pointers, so the two must change together.
    const double q1 = 0.76;
    // The 5 dB given to the low-pass, band-pass and notch appears in none of their prototypes: a
    // gain that leaked into these types would show as a wrong magnitude.
    return {
        {"low-pass 1 kHz", [] { return Designed<LowPassFilter>(1000, 0.76, 5); }, 1000, {0, 0, 1, 1, 1 / q1, 1}},
        {"low-pass 12 kHz", [] { return Designed<LowPassFilter>(12000, 0.76, 5); }, 12000, {0, 0, 1, 1, 1 / q1, 1}},
        {"low-pass 200 Hz, Q 4", [] { return Designed<LowPassFilter>(200, 4.0, 5); }, 200, {0, 0, 1, 1, 0.25, 1}},
        {"band-pass 2 kHz, Q 2", [] { return Designed<BandPassFilter>(2000, 2.0, 5); }, 2000, {0, 0.5, 0, 1, 0.5, 1}},
        {"notch 3 kHz, Q 1.5", [] { return Designed<NotchFilter>(3000, 1.5, 5); }, 3000, {1, 0, 1, 1, 1 / 1.5, 1}},
        {"peak 1.5 kHz +6 dB",
         [] { return Designed<PeakFilter>(1500, 1.2, 6); },
         1500,
         {1, Linear(6) / 1.2, 1, 1, 1 / 1.2, 1}},
        {"peak 1.5 kHz -6 dB",
         [] { return Designed<PeakFilter>(1500, 1.2, -6); },
         1500,
         {1, 1 / 1.2, 1, 1, Linear(6) / 1.2, 1}},
        {"low shelf 800 Hz +9 dB",
         [] { return Designed<LowShelfFilter>(800, 0.76, 9); },
         800,
         {1, std::sqrt(2 * Linear(9)), Linear(9), 1, kDesignRootTwo, 1}},
        {"low shelf 800 Hz -9 dB",
         [] { return Designed<LowShelfFilter>(800, 0.76, -9); },
         800,
         {1, kDesignRootTwo, 1, 1, std::sqrt(2 * Linear(9)), Linear(9)}},
        {"high shelf 5 kHz +4 dB",
         [] { return Designed<HighShelfFilter>(5000, 0.76, 4); },
         5000,
         {Linear(4), std::sqrt(2 * Linear(4)), 1, 1, kDesignRootTwo, 1}},
        {"high shelf 5 kHz -4 dB",
         [] { return Designed<HighShelfFilter>(5000, 0.76, -4); },
         5000,
         {1, kDesignRootTwo, 1, Linear(4), std::sqrt(2 * Linear(4)), 1}},
    };
}

TEST(BiquadFilterTypes, AnImpulseThroughEachType)
{
    // Comes before any design is made, because the filters take their coefficients from this rate.
    OutputFormat format(1, 1024, kDesignRate);
    // The impulse responses of the bilinear transforms of the prototypes
    // above (K = tan(π·fc/48000)), worked out apart from the filter code.
    struct Row
    {
        const char* name;
        std::vector<double> response;
    };
    // The first value of a row is b0, since nothing but the impulse has entered yet. For the 1 kHz
    // low-pass K ≈ 0.065543, so b0 = K² / (1 + K/0.76 + K²) ≈ 0.0042959 / 1.090537 ≈ 0.003939.
    const std::vector<Row> rows = {
        {"low-pass 1 kHz",
         {0.003939293, 0.015072048, 0.028145811, 0.038708289, 0.046990239, 0.053221857, 0.057629236, 0.060431457}},
        // K = 1: b0 = 1 / (2 + 1/Q), b1 = 2·b0, a1 = 0.
        {"low-pass 12 kHz",
         {0.301587302, 0.603174603, 0.239355001, -0.124464601, -0.049390715, 0.025683172, 0.010191735, -0.005299702}},
        {"band-pass 2 kHz, Q 2",
         {0.060772493, 0.110268542, 0.085918163, 0.059028103, 0.031628195, 0.005534189, -0.017742447, -0.037054288}},
        {"notch 3 kHz, Q 1.5",
         {0.886869865, -0.185388822, -0.103137295, -0.025570640, 0.037898256, 0.081889720, 0.104871086, 0.108493208}},
        {"peak 1.5 kHz +6 dB",
         {1.074820535, 0.135732393, 0.107841423, 0.080311223, 0.054065986, 0.029845281, 0.008205526, -0.010472246}},
        {"peak 1.5 kHz -6 dB",
         {0.930387881, -0.117492893, -0.078512420, -0.047815712, -0.024105706, -0.006216340, 0.006885455, 0.016102715}},
        {"low shelf 800 Hz +9 dB",
         {1.051357005, 0.104396396, 0.106988470, 0.108132230, 0.108015369, 0.106812607, 0.104685689, 0.101783526}},
        {"low shelf 800 Hz -9 dB",
         {0.951151697, -0.094446329, -0.087413132, -0.079535181, -0.071213609, -0.062773509, -0.054471764,
          -0.046505006}},
        {"high shelf 5 kHz +4 dB",
         {1.444554368, -0.240162559, -0.154674871, -0.075948547, -0.022660161, 0.005103786, 0.014683461, 0.014255234}},
        {"high shelf 5 kHz -4 dB",
         {0.692255011, 0.115089981, 0.093256967, 0.064223351, 0.037572889, 0.017385920, 0.004309857, -0.002769706}},
    };
    // Held in a variable because the search below keeps a pointer into it.
    const std::vector<BiquadDesign> designs = BiquadDesigns();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const BiquadDesign* design = nullptr;
        for (const BiquadDesign& d : designs)
            if (std::string(d.name) == row.name)
                design = &d;
        // Ends the test when no design has the row's name, before the null pointer would be used.
        ASSERT_TRUE(design);
        // In blocks of 3, so the state crosses block ends.
        std::vector<float> out = RunFilter(design->make(), Impulse(row.response.size()), 3);
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i], row.response[i], 1e-6) << "sample " << i;
    }
}

TEST(BiquadFilterTypes, ASineComesOutAtThePrototypesMagnitude)
{
    OutputFormat format(1, 1024, kDesignRate);
    // Whole hertz: the last second holds whole periods; the first half
    // second lets the filter settle.
    const double frequencies[] = {50, 200, 440, 1000, 1500, 2500, 6000, 12000, 18000};
    for (const BiquadDesign& design : BiquadDesigns())
    {
        SCOPED_TRACE(design.name);
        for (double hz : frequencies)
        {
            // 72000 samples, a second and a half: 24000 for the filter to settle and 48000 to
            // measure, which together use up the whole run.
            std::vector<float> out = RunFilter(design.make(), Sine(hz, kDesignRate, kDesignRate * 3 / 2, 0.5));
            // Dividing by the input amplitude of 0.5 turns the measured amplitude into a gain that
            // can be held against the prototype.
            const double measured = SineAmplitude(out, hz, kDesignRate, kDesignRate / 2, kDesignRate) / 0.5;
            // The bilinear transform bends the frequency axis: hz falls at tan(π·hz/48000) / K on
            // the prototype, so the rate matters as well as the corner. The 12 kHz low-pass at 12
            // kHz lands on 1, where the magnitude is Q = 0.76.
            const double expected = design.prototype.Magnitude(hz, design.corner, kDesignRate);
            // The relative part covers gains near or above 1, the fixed part gains close to
            // nothing. The 200 Hz low-pass at 18 kHz passes only about 3e-5, where a purely
            // relative limit would be about 3e-9.
            EXPECT_NEAR(measured, expected, 2e-5 + 1e-4 * expected) << hz << " Hz";
        }
    }
}

// At 0 dB V is 1 and numerator and denominator become equal. With b0 = 1, b1 = a1 and b2 = a2 the
// feedback cancels the feedforward, so each output equals its input although the coefficients
// themselves are not zero.
TEST(BiquadFilterTypes, PeakAndShelvesOfZeroGainPassTheSignal)
{
    OutputFormat format(1, 1024, kDesignRate);
    Ref<BiquadFilter> (*const makers[])() = {
        [] { return Designed<Game::PeakFilter>(1500, 1.2, 0); },
        [] { return Designed<Game::LowShelfFilter>(800, 0.76, 0); },
        [] { return Designed<Game::HighShelfFilter>(5000, 0.76, 0); },
    };
    const std::vector<float> noise = Noise(4096);
    for (const auto& make : makers)
    {
        Ref<BiquadFilter> filter = make();
        SCOPED_TRACE(Utf8(filter->GetType()->get_Name()));
        EXPECT_NEAR(filter->gainLinear, 1.0, 1e-15);
        EXPECT_NEAR(filter->b0, 1.0, 1e-12);
        EXPECT_NEAR(filter->b1, filter->a1, 1e-12);
        EXPECT_NEAR(filter->b2, filter->a2, 1e-12);
        std::vector<float> out = RunFilter(filter, noise);
        // Stops at the first sample that differs, where an EXPECT could report thousands.
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], noise[i], 1e-6) << i;
    }
}

// K = tan(π/4) = 1 reduces the low-pass to fractions of 2 + 1/Q. For Q = 1 that gives b0 = 1/3, b1
// = 2/3 and a2 = 1/3; for Q = 0.5, a2 = 0.
TEST(BiquadFilterTypes, TheLowPassAtAQuarterOfTheRate)
{
    OutputFormat format(1, 1024, kDesignRate);
    const double qs[] = {0.5, 0.76, 1.0, 3.0};
    for (double q : qs)
    {
        Ref<BiquadFilter> filter = Designed<Game::LowPassFilter>(kDesignRate / 4, q, 5);
        EXPECT_NEAR(filter->k, 1.0, 1e-7) << q;
        EXPECT_NEAR(filter->b0, 1.0 / (2.0 + 1.0 / q), 1e-7) << q;
        EXPECT_NEAR(filter->b1, 2.0 / (2.0 + 1.0 / q), 1e-7) << q;
        // a1 is proportional to K² - 1, so it vanishes at this corner whatever Q is.
        EXPECT_NEAR(filter->a1, 0.0, 1e-7) << q;
        EXPECT_NEAR(filter->a2, (2.0 - 1.0 / q) / (2.0 + 1.0 / q), 1e-7) << q;
    }
}

TEST(BiquadFilterTypes, TheNotchRemovesASineAtItsCentre)
{
    OutputFormat format(1, 1024, kDesignRate);
    const double centres[] = {440, 3000, 9000};
    for (double hz : centres)
    {
        std::vector<float> out =
            RunFilter(Designed<Game::NotchFilter>(float(hz), 1.5, 5), Sine(hz, kDesignRate, kDesignRate * 3 / 2, 0.8));
        // Takes the peak and not the amplitude at hz, so a leftover of any frequency counts.
        float loudest = 0.0f;
        // Skips the first second, in which the notch still rings from the sine's abrupt start.
        for (std::size_t i = kDesignRate; i < out.size(); ++i)
            loudest = std::max(loudest, std::fabs(out[i]));
        // About 98 dB below the input's 0.8.
        EXPECT_LT(loudest, 1e-5f) << hz << " Hz";
    }
}

TEST(BiquadFilterTypes, ThePerChannelWrapperSetsEveryCopyAndFiltersEachChannelApart)
{
    OutputFormat format(2, 1024, kDesignRate);
    EngineLifeDouble::Install();
    Ref<Game::FilterStack> stack = OmbraEngine::ScriptableObject::CreateInstance<Game::FilterStack>();
    stack->Initialise(2);
    // The low-pass serves one channel, so a two-channel stack answers with a wrapper holding a
    // copy for each. The 1 is the id under which GetFilter finds it again below.
    Ref<Game::PerChannelBiquad> wrapper = quarn::Cast<Game::PerChannelBiquad>(stack->AddFilter<Game::LowPassFilter>(1));
    ASSERT_TRUE(wrapper);
    // Every value set here differs from the one its own setter gives next, so a setter that missed
    // a copy would leave the old value to be seen.
    wrapper->SetParameters(2000.0f, 1.0, 3.0f);
    wrapper->SetFrequency(3000.0f);
    wrapper->SetQ(0.9);
    wrapper->SetGain(-2.0f);
    wrapper->SetMix(0.75f);
    for (std::int32_t channel = 0; channel < 2; ++channel)
    {
        Ref<BiquadFilter> copy = quarn::Cast<BiquadFilter>(wrapper->GetCopy(channel));
        EXPECT_FLOAT_EQ(copy->GetFrequency(), 3000.0f) << channel;
        EXPECT_DOUBLE_EQ(copy->GetQ(), 0.9) << channel;
        EXPECT_FLOAT_EQ(copy->GetGain(), -2.0f) << channel;
        EXPECT_FLOAT_EQ(copy->GetMix(), 0.75f) << channel;
    }
    // Makes the copies disagree, which shows which one the wrapper's getters read.
    quarn::Cast<BiquadFilter>(wrapper->GetCopy(1))->SetFrequency(500.0f);
    EXPECT_FLOAT_EQ(wrapper->GetFrequency(), 3000.0f) << "read from channel 0";
    EXPECT_DOUBLE_EQ(wrapper->GetQ(), 0.9);
    EXPECT_FLOAT_EQ(wrapper->GetGain(), -2.0f);
    EXPECT_FLOAT_EQ(wrapper->GetMix(), 0.75f);
    // Brings channel 1 back from 500 Hz. Without this the right channel would not match the mono
    // filter below, which runs at 3000 Hz.
    wrapper->SetFrequency(3000.0f);

    // Noise on the left, a sine on the right: each channel comes out as a
    // mono filter of the same settings makes it.
    const std::vector<float> left = Noise(2048);
    const std::vector<float> right = Sine(700, kDesignRate, 2048, 0.5);
    std::vector<float> interleaved;
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        interleaved.push_back(left[i]);
        interleaved.push_back(right[i]);
    }
    // 512 interleaved samples are 256 frames, the block size of the mono runs, so all three runs
    // are cut at the same frames.
    std::vector<float> mixed = RunFilter(stack->GetFilter(1), interleaved, 512);
    // Builds a new filter per call, so the left run leaves no state behind for the right one.
    auto mono = [] {
        Ref<BiquadFilter> filter = Designed<Game::LowPassFilter>(3000.0f, 0.9, -2.0f);
        filter->SetMix(0.75f);
        return filter;
    };
    const std::vector<float> expectedLeft = RunFilter(mono(), left, 256);
    const std::vector<float> expectedRight = RunFilter(mono(), right, 256);
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_FLOAT_EQ(mixed[2 * i], expectedLeft[i]) << i;
        ASSERT_FLOAT_EQ(mixed[2 * i + 1], expectedRight[i]) << i;
    }
}

// A 12 kHz corner is valid at 48000 Hz but sits on the Nyquist frequency at 24000 Hz, so applying
// the parameters again must lower the corner as well as recompute K.
TEST(BiquadFilterTypes, TheLowPassSetsItsParametersAgainWhenEnabled)
{
    OutputFormat format(1, 1024, kDesignRate);
    Ref<BiquadFilter> filter = Designed<Game::LowPassFilter>(12000.0f, 0.76, 5.0f);
    EXPECT_NEAR(filter->k, 1.0, 1e-7);
    // The output rate changes under the filter; enabling it again follows.
    Game::AudioOutputInfo::set_OutputSampleRate(24000);
    quarn::Cast<Game::LowPassFilter>(filter)->OnEnable();
    // 0.49 × 24000 = 11760.
    EXPECT_FLOAT_EQ(filter->GetFrequency(), 11760.0f) << "kept below the new Nyquist frequency";
    // K is about 31.8 here and the tangent is so steep that a tiny rounding of the ratio is
    // magnified some 3000 times. The relative limit comes to about 3.2e-4.
    EXPECT_NEAR(filter->k, std::tan(M_PI * 0.49), 1e-5 * std::tan(M_PI * 0.49)) << "float ratio: relative";
}

TEST(BiquadFilterTypes, EachTypeIsRegisteredByName)
{
    OutputFormat format(1, 1024, kDesignRate);
    EngineLifeDouble::Install();
    struct Row
    {
        const char* name;
        Ref<quarn::SystemType> type;
    };
    // Each pair is checked in both directions, name to type and type to name, so two filters
    // sharing a name or a swapped pair would fail.
    const Row rows[] = {
        {Game::FilterNames::kLowPass, quarn::TypeOf<Game::LowPassFilter>()},
        {Game::FilterNames::kBandPass, quarn::TypeOf<Game::BandPassFilter>()},
        {Game::FilterNames::kNotch, quarn::TypeOf<Game::NotchFilter>()},
        {Game::FilterNames::kPeak, quarn::TypeOf<Game::PeakFilter>()},
        {Game::FilterNames::kLowShelf, quarn::TypeOf<Game::LowShelfFilter>()},
        {Game::FilterNames::kHighShelf, quarn::TypeOf<Game::HighShelfFilter>()},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(Game::AudioFilterRegistry::GetTypeByName(quarn::Str(row.name)), row.type) << row.name;
        EXPECT_EQ(Utf8(Game::AudioFilterRegistry::GetNameOfType(row.type)), row.name);
        // A new stack for each row, so id 2 is not taken by the filter of the row before.
        Ref<Game::FilterStack> stack = OmbraEngine::ScriptableObject::CreateInstance<Game::FilterStack>();
        stack->Initialise(1);
        Ref<Game::AudioFilter> made =
            stack->AddFilter(2, Game::AudioFilterRegistry::GetTypeByName(quarn::Str(row.name)));
        ASSERT_TRUE(made) << row.name;
        EXPECT_EQ(made->GetType(), row.type) << "one channel: the filter itself";
        // This is why the two-channel stack above needs a wrapper while one channel gets the bare
        // filter.
        EXPECT_EQ(made->GetSupportedChannels(), 1);
    }
}

// Two seconds of noise through each design, for a listener: sox <file> -n
// spectrogram shows each response's shape.
TEST(BiquadFilterTypes, WritesADemonstrationSoundPerDesign)
{
    OutputFormat format(1, 1024, kDesignRate);
    const std::vector<float> noise = Noise(std::size_t(kDesignRate) * 2, 0.4f);
    for (const BiquadDesign& design : BiquadDesigns())
    {
        std::string name = std::string("biquad ") + design.name;
        // The plus becomes a p to keep boost and cut apart: as a dash, " +9" and " -9" would both
        // turn into "--9" and the second file would replace the first.
        for (char& c : name)
            if (c == ' ' || c == ',' || c == '+')
                c = c == '+' ? 'p' : '-';
        const auto path = WriteListeningWav(name, RunFilter(design.make(), noise), kDesignRate);
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    }
}

}  // namespace
}  // namespace GameTests::toolkit
