// Spectrum analysis: bit reversal and the transform of known signals (a
// cosine, an impulse, a shifted impulse, the inverse back to the input),
// the analyser's size rules, bin range, windows and output kinds, a block
// of the wrong length, and peak refinement and search with MIDI notes.

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "Game/Audio/Toolkit/AudioFilePaths.h"
#include "Game/Audio/Toolkit/SpectrumAnalysis.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "Game/Tests/Audio/Toolkit/FilterTestSupport.h"
#include "ScriptingApi/Math/Mathf.h"

namespace GameTests::toolkit
{
namespace
{

using Game::AudioToolkitUtils;
using Game::FastFourierTransform;
using Game::SpectrumAnalyzer;
using Game::SpectrumPeak;

// The engine's next power of two, for the analyser's custom size.
std::int32_t NextPowerOfTwoDouble(std::int32_t value)
{
    // Doubles from 1 until the value is reached: 1000 gives 1024, 4096 stays, 70000 gives 131072,
    // and 0 or a negative value gives 1. The limit of 1 << 30 keeps the shift from overflowing.
    std::int32_t power = 1;
    while (power < value && power < (1 << 30))
        power <<= 1;
    return power;
}

void InstallMathDouble()
{
    // A local static, so the registration runs once however many tests call this function.
    static const bool s_Registered = [] {
        quarn::ScriptingAddInternalCall("OmbraEngine.Mathf::NextPowerOfTwo", &NextPowerOfTwoDouble);
        return true;
    }();
    (void)s_Registered;
}

Ref<FastFourierTransform> TransformOf(std::int32_t bits)
{
    auto transform = New<FastFourierTransform>();
    // Init takes the exponent and not the size: 3 bits make a transform of 8 points, 10 bits one
    // of 1024.
    transform->Init(bits);
    return transform;
}

Ref<SpectrumAnalyzer> Analyzer(std::int32_t outputKind, bool window = false)
{
    auto analyzer = New<SpectrumAnalyzer>();
    analyzer->applyWindow = window;
    analyzer->outputKind = outputKind;
    // Awake comes last because it builds the buffers, the window and the transform from the
    // fields; a size or window kind set later would not be in them.
    analyzer->Awake();
    return analyzer;
}

TEST(FastFourierTransform, BitReversalAndTheNodeList)
{
    struct Row
    {
        std::int32_t value, bits, reversed;
    };
    // Reversal works within the given width, so the same value moves differently by bits: 1 is 100
    // in binary (4) over 3 bits but 512 over 10. Likewise 5 over 4 bits is 0101 and becomes 1010,
    // which is 10.
    const Row rows[] = {{1, 3, 4}, {6, 3, 3}, {0, 3, 0}, {7, 3, 7}, {1, 10, 512}, {3, 2, 3}, {2, 2, 1}, {5, 4, 10}};
    for (const Row& row : rows)
        EXPECT_EQ(FastFourierTransform::BitReverse(row.value, row.bits), row.reversed)
            << row.value << " over " << row.bits;

    Ref<FastFourierTransform> transform = TransformOf(3);
    EXPECT_EQ(transform->get_Size(), 8);
    // Node j carries j with its 3 bits reversed, as 3 = 011 gives 6 = 110, while the links follow
    // plain array order and end in null.
    const std::int32_t indices[] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (std::int32_t j = 0; j < 8; ++j)
    {
        Ref<Game::FourierNode> node = (*transform->nodes)[j];
        EXPECT_EQ(node->index, indices[j]);
        EXPECT_EQ(node->next, j < 7 ? Ref<Game::FourierNode>((*transform->nodes)[j + 1]) : nullptr);
    }
    // The exponent has to lie from 1 to 16; 0 and 17 are the nearest values on either side.
    for (std::int32_t bits : {0, 17, -1})
        EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { TransformOf(bits); })) << bits;
}

TEST(FastFourierTransform, KnownSignalsGiveTheirSpectra)
{
    constexpr std::int32_t n = 1024;
    Ref<FastFourierTransform> transform = TransformOf(10);
    auto re = Floats::New(n);
    auto im = Floats::New(n);
    // A cosine at bin 8: n / 2 at bins 8 and n - 8, about 0 elsewhere.
    for (std::int32_t i = 0; i < n; ++i)
        (*re)[i] = float(std::cos(2.0 * std::numbers::pi * 8 * i / n));
    // The transform overwrites both arrays. The forward direction is unscaled, so a cosine of
    // amplitude 1 comes out as 1024 / 2 = 512 in its bin and in the mirrored one.
    transform->Transform(re, im, false);
    for (std::int32_t k = 0; k < n; ++k)
    {
        const float expected = (k == 8 || k == n - 8) ? 512.0f : 0.0f;
        ASSERT_NEAR((*re)[k], expected, 2e-3f) << k;
        ASSERT_NEAR((*im)[k], 0.0f, 2e-3f) << k;
    }

    // An impulse at sample m: every bin of magnitude 1 and phase -2πkm/n,
    // compared with the direct sum.
    for (std::int32_t m : {0, 1, 37})
    {
        // Both arrays hold the previous spectrum by now and must be cleared before the next
        // impulse.
        std::fill(re->begin(), re->end(), 0.0f);
        std::fill(im->begin(), im->end(), 0.0f);
        (*re)[m] = 1.0f;
        transform->Transform(re, im, false);
        for (std::int32_t k = 0; k < n; ++k)
        {
            // The minus sign fixes the direction of the forward transform. With m = 1, bin 256 has
            // the phase -π/2, so its real part is 0 and its imaginary part -1; with the opposite
            // sign the imaginary part would be 1.
            const std::complex<double> expected = std::polar(1.0, -2.0 * std::numbers::pi * k * m / n);
            ASSERT_NEAR((*re)[k], expected.real(), 1e-4) << m << ", bin " << k;
            ASSERT_NEAR((*im)[k], expected.imag(), 1e-4) << m << ", bin " << k;
        }
    }

    // Forward then inverse gives the input back.
    const std::vector<float> noise = Noise(n);
    std::copy(noise.begin(), noise.end(), re->begin());
    std::fill(im->begin(), im->end(), 0.0f);
    transform->Transform(re, im, false);
    // As the forward pass does not scale, the inverse has to carry the whole factor of 1 / n for
    // the input to come back at its own level.
    transform->Transform(re, im, true);
    for (std::int32_t i = 0; i < n; ++i)
    {
        ASSERT_NEAR((*re)[i], noise[std::size_t(i)], 1e-5f) << i;
        ASSERT_NEAR((*im)[i], 0.0f, 1e-5f) << i;
    }

    // One sample short is enough to raise; the imaginary array keeps its full length.
    auto shorter = Floats::New(n - 1);
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { transform->Transform(shorter, im, false); }));
}

TEST(SpectrumAnalyzer, TheSizeAndTheBinRange)
{
    OutputFormat format(2, 1024, 48000);
    InstallMathDouble();
    // Defaults at 48000 Hz and 1024 frames: bins 0 to 469.
    auto analyzer = New<SpectrumAnalyzer>();
    analyzer->Awake();
    EXPECT_EQ(analyzer->get_Size(), 1024);
    EXPECT_EQ(analyzer->get_MinBin(), 0);
    // A bin is 48000 / 1024 = 46.875 Hz wide, so bin 469 lies at about 21984 Hz, below the half
    // rate at bin 512.
    EXPECT_EQ(analyzer->get_MaxBin(), 469);
    EXPECT_EQ(analyzer->window->Length(), 1024);

    struct Row
    {
        const char* name;
        // Mode 1 takes the custom size and mode 0 the DSP buffer size. The stored column is the
        // custom size after Awake.
        std::int32_t mode, custom, size, stored;
        std::size_t warnings;
    };
    // A custom size that is not a power of two is raised to the next one, written back to the
    // field and reported in one warning. In mode 0 the 1000 is not used, so it stays as it was and
    // causes no warning.
    const Row rows[] = {
        {"custom 1000", 1, 1000, 1024, 1024, 1},
        {"custom 4096", 1, 4096, 4096, 4096, 0},
        {"custom 3", 1, 3, 4, 4, 1},
        {"the buffer size", 0, 1000, 1024, 1000, 0},
    };
    for (const Row& row : rows)
    {
        LogCapture log;
        auto sized = New<SpectrumAnalyzer>();
        sized->sizeMode = row.mode;
        sized->customSize = row.custom;
        sized->Awake();
        EXPECT_EQ(sized->get_Size(), row.size) << row.name;
        EXPECT_EQ(sized->customSize, row.stored) << row.name;
        ASSERT_EQ(log.Lines().size(), row.warnings) << row.name;
        if (row.warnings)
        {
            EXPECT_EQ(log.Lines()[0].type, OmbraEngine::LogType::Warning);
            EXPECT_EQ(log.Lines()[0].text,
                      std::string(Game::ToolkitTexts::kSpectrumSizeRaised) + std::to_string(row.size) + ".");
        }
        EXPECT_EQ(sized->imaginary->Length(), row.size);
        EXPECT_EQ(sized->transform->get_Size(), row.size);
    }
}

TEST(SpectrumAnalyzer, SizesOutsideTheTransformsRangeAnalyseNothing)
{
    OutputFormat format(2, 0, 48000);
    InstallMathDouble();
    struct Row
    {
        const char* name;
        std::int32_t mode, custom, buffer;
        std::int32_t size;
    };
    // The transform accepts 2 to 65536 points. A size of 1 would need an exponent of 0, custom 0
    // is raised to 1, and 70000 is raised to 131072, which would need 17.
    const Row rows[] = {
        {"a DSP buffer of 0", 0, 1024, 0, 0},
        {"a DSP buffer of 1", 0, 1024, 1, 1},
        {"custom 0", 1, 0, 1024, 1},
        {"custom beyond 65536", 1, 70000, 1024, 131072},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Set before Awake, which is where mode 0 reads it.
        Game::AudioOutputInfo::set_DspBufferSize(row.buffer);
        LogCapture log;
        auto analyzer = New<SpectrumAnalyzer>();
        analyzer->sizeMode = row.mode;
        analyzer->customSize = row.custom;
        analyzer->Awake();
        EXPECT_EQ(analyzer->get_Size(), row.size);
        // Without a transform the analyser stays inert: Analyze returns and leaves the block as it
        // was.
        EXPECT_FALSE(analyzer->transform);
        // The lines are searched and not counted, since a custom size that gets raised can log its
        // warning next to this error.
        bool error = false;
        for (const LogCapture::Line& line : log.Lines())
            error |=
                line.type == OmbraEngine::LogType::Error &&
                line.text == std::string(Game::ToolkitTexts::kSpectrumSizeOutOfRange) + std::to_string(row.size) + ".";
        EXPECT_TRUE(error);
        auto samples = FloatsOf({1.0f, 2.0f});
        analyzer->Analyze(samples);
        EXPECT_EQ(SamplesOf(samples), (std::vector<float>{1.0f, 2.0f}));
    }
}

TEST(SpectrumAnalyzer, OutputKindsOfACosine)
{
    OutputFormat format(2, 1024, 48000);
    // A cosine of amplitude 0.5 at bin 8, no window.
    auto cosine = [] {
        // Amplitude 0.5 over 1024 samples gives 0.5 * 1024 / 2 = 256 in bin 8, the figure behind
        // the table below.
        auto samples = Floats::New(1024);
        for (std::int32_t i = 0; i < 1024; ++i)
            (*samples)[i] = float(0.5 * std::cos(2.0 * std::numbers::pi * 8 * i / 1024));
        return samples;
    };
    struct Row
    {
        std::int32_t kind;
        float atPeak;
        float elsewhere;
        float tolerance;
    };
    // Power is 256 squared, 65536, and decibels are 20 * log10(256), about 48.16. The unknown kind
    // 7 expects the raw value.
    const Row rows[] = {
        {SpectrumAnalyzer::kRaw, 256.0f, 0.0f, 1e-3f},
        {SpectrumAnalyzer::kPower, 65536.0f, 0.0f, 0.5f},
        {SpectrumAnalyzer::kMagnitude, 256.0f, 0.0f, 1e-3f},
        {SpectrumAnalyzer::kDecibels, float(20.0 * std::log10(256.0)), 0.0f, 1e-3f},
        {7, 256.0f, 0.0f, 1e-3f},
    };
    for (const Row& row : rows)
    {
        Ref<SpectrumAnalyzer> analyzer = Analyzer(row.kind);
        // Analyze writes the spectrum over its input, so each row needs a new signal.
        Ref<Floats> samples = cosine();
        analyzer->Analyze(samples);
        EXPECT_NEAR((*samples)[8], row.atPeak, row.tolerance) << row.kind;
        // Away from the peak the decibel value of a near-zero bin is far below 0 and depends on
        // rounding, so it is not compared.
        if (row.kind != SpectrumAnalyzer::kDecibels)
        {
            EXPECT_NEAR((*samples)[9], row.elsewhere, row.tolerance) << row.kind;
        }
        // Bin 1016 lies beyond the converted range (469): the real part.
        EXPECT_NEAR((*samples)[1016], 256.0f, 1e-3f) << row.kind;
        // The input is real, so values left here could enter the next block's transform as an
        // imaginary part.
        EXPECT_EQ(*std::max_element(analyzer->imaginary->begin(), analyzer->imaginary->end()), 0.0f)
            << "the imaginary buffer is cleared";
    }

    // Silence in decibels stays finite: about -897.
    Ref<SpectrumAnalyzer> decibels = Analyzer(SpectrumAnalyzer::kDecibels);
    auto silence = Floats::New(1024);
    decibels->Analyze(silence);
    // 20 * log10 of the smallest positive float, about 1.4e-45, is -897.07; the logarithm of an
    // exact 0 would be minus infinity.
    EXPECT_NEAR((*silence)[10], -897.0f, 0.5f);

    // A bin range past the block is kept inside it.
    decibels->set_MinBin(-5);
    // The block has bins 0 to 1023. Both end bins must come out converted, which shows the range
    // of -5 to 5000 cut to the block and not rejected.
    decibels->set_MaxBin(5000);
    auto whole = Floats::New(1024);
    decibels->Analyze(whole);
    EXPECT_NEAR((*whole)[1023], -897.0f, 0.5f);
    EXPECT_NEAR((*whole)[0], -897.0f, 0.5f);
}

TEST(SpectrumAnalyzer, WindowsAndABlockOfTheWrongLength)
{
    OutputFormat format(2, 4, 48000);
    struct Row
    {
        const char* name;
        void (*fill)(Ref<Floats>);
        std::vector<float> values;
    };
    // These are the periodic forms, which divide by the length and not by the length minus 1: the
    // Hann value at index 1 is 0.5 - 0.5 * cos(2π / 4) = 0.5, where the symmetric form would give
    // 0.75.
    const Row rows[] = {
        {"Hann", &AudioToolkitUtils::HannWindow, {0.0f, 0.5f, 1.0f, 0.5f}},
        {"Hamming", &AudioToolkitUtils::HammingWindow, {0.08f, 0.54f, 1.0f, 0.54f}},
    };
    for (const Row& row : rows)
    {
        auto values = Floats::New(4);
        row.fill(values);
        for (std::int32_t i = 0; i < 4; ++i)
            EXPECT_NEAR((*values)[i], row.values[std::size_t(i)], 1e-6f) << row.name << " " << i;
    }

    // The analyser's own window by kind; another kind leaves a new window at 0.
    struct KindRow
    {
        std::int32_t kind;
        std::vector<float> values;
    };
    const KindRow kinds[] = {
        {SpectrumAnalyzer::kHann, {0.0f, 0.5f, 1.0f, 0.5f}},
        {SpectrumAnalyzer::kHamming, {0.08f, 0.54f, 1.0f, 0.54f}},
        {5, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const KindRow& row : kinds)
    {
        auto analyzer = New<SpectrumAnalyzer>();
        analyzer->windowKind = row.kind;
        analyzer->outputKind = SpectrumAnalyzer::kRaw;
        analyzer->Awake();
        for (std::int32_t i = 0; i < 4; ++i)
            EXPECT_NEAR((*analyzer->window)[i], row.values[std::size_t(i)], 1e-6f) << row.kind;
        // A constant through the Hann window: its sum at bin 0.
        if (row.kind == SpectrumAnalyzer::kHann)
        {
            auto ones = FloatsOf({1.0f, 1.0f, 1.0f, 1.0f});
            analyzer->Analyze(ones);
            // The window is on by default, as applyWindow is not set here: 0 + 0.5 + 1 + 0.5 = 2,
            // where the bare constant would give 4.
            EXPECT_NEAR((*ones)[0], 2.0f, 1e-6f);
        }
    }

    Ref<SpectrumAnalyzer> analyzer = Analyzer(SpectrumAnalyzer::kMagnitude);
    // Capture begins after Awake, so the single line expected below comes from Analyze.
    LogCapture log;
    auto wrong = FloatsOf({1.0f, 2.0f, 3.0f});
    analyzer->Analyze(wrong);
    EXPECT_EQ(SamplesOf(wrong), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].type, OmbraEngine::LogType::Error);
    // The message gives the analyser's size first and the length it received second.
    EXPECT_EQ(log.Lines()[0].text, std::string(Game::ToolkitTexts::kSpectrumLengthPrefix) + "4" +
                                       Game::ToolkitTexts::kSpectrumLengthMiddle + "3");
}

TEST(SpectrumPeak, RefinementSearchAndNotes)
{
    struct NoteRow
    {
        float hertz;
        std::int32_t note;
    };
    // Notes are 69 + 12 * log2(hertz / 440), rounded to the nearest: 452 Hz gives 69.47 and stays
    // at 69, 467 Hz gives 70.03.
    const NoteRow notes[] = {{440.0f, 69}, {261.63f, 60}, {880.0f, 81}, {27.5f, 21}, {452.0f, 69}, {467.0f, 70}};
    for (const NoteRow& row : notes)
        EXPECT_EQ(AudioToolkitUtils::FrequencyToMidi(row.hertz), row.note) << row.hertz;

    struct MaxRow
    {
        std::vector<float> values;
        std::int32_t from, to, index;
    };
    // The end index is exclusive, so the 4 at index 3 is not seen with an end of 3, and of equal
    // values the first wins. The index moves only for values above 0; a range that is empty or has
    // none gives 0.
    const MaxRow maxima[] = {
        {{0, 3, 1, 3, 2}, 0, 5, 1}, {{0, 3, 1, 4, 2}, 0, 5, 3}, {{0, 3, 1, 4, 2}, 0, 3, 1},
        {{-1, -2, 0}, 0, 3, 0},     {{5, 1, 2}, 1, 1, 0},
    };
    for (const MaxRow& row : maxima)
    {
        auto values = Floats::New(std::int32_t(row.values.size()));
        std::copy(row.values.begin(), row.values.end(), values->begin());
        EXPECT_EQ(AudioToolkitUtils::IndexOfMax(values, row.from, row.to), row.index);
    }

    // 1, 4, 3 at bins 9-11: delta 2 / 8.
    auto spectrum = Floats::New(16);
    (*spectrum)[9] = 1.0f;
    (*spectrum)[10] = 4.0f;
    (*spectrum)[11] = 3.0f;
    // The parabola through 1, 4, 3 moves the peak by (3 - 1) / (2 * (2 * 4 - 1 - 3)) = 0.25 bins
    // and raises it by 2 * 0.25 / 4 = 0.125. A bin is 48000 / 1024 = 46.875 Hz wide.
    auto peak = New<SpectrumPeak>(spectrum, 10, 48000, 1024);
    EXPECT_EQ(peak->bin, 10);
    EXPECT_FLOAT_EQ(peak->interpolatedBin, 10.25f);
    EXPECT_FLOAT_EQ(peak->magnitude, 4.125f);
    EXPECT_FLOAT_EQ(peak->frequency, 10.25f * 46.875f);
    EXPECT_EQ(peak->MidiNote(), AudioToolkitUtils::FrequencyToMidi(10.25f * 46.875f));
    // The frequency is 480.46875 Hz, which lies at 70.52 on the note scale and so rounds up to 71.
    EXPECT_EQ(Utf8(peak->ToString()), "Peak at 480.47 Hz, magnitude 4.12, MIDI note 71");
    // A flat top does not move.
    auto flat = FloatsOf({2.0f, 2.0f, 2.0f});
    // Three equal values make the parabola's divisor 0, so the shift has to be taken as 0 and not
    // computed. This constructor takes the bin width in hertz directly.
    EXPECT_FLOAT_EQ(New<SpectrumPeak>(flat, 1, 10.0f)->interpolatedBin, 1.0f);
    // Refinement reads both neighbours, and bin 0 has none on its left.
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { New<SpectrumPeak>(flat, 0, 10.0f); }));

    // Peaks of decreasing height at falling bins, while within the ratio.
    auto peaks = Floats::New(64);
    // The shoulders at half height are symmetric, so refinement does not move these peaks. They
    // must not be listed themselves: bin 41 holds 4.0, more than the peak at bin 10, yet is not
    // expected.
    const std::int32_t bins[] = {40, 30, 20, 10};
    const float heights[] = {8.0f, 6.0f, 4.0f, 1.0f};
    for (std::size_t i = 0; i < 4; ++i)
    {
        (*peaks)[bins[i] - 1] = heights[i] / 2.0f;
        (*peaks)[bins[i]] = heights[i];
        (*peaks)[bins[i] + 1] = heights[i] / 2.0f;
    }
    struct FindRow
    {
        float ratio;
        std::vector<std::int32_t> found;
    };
    // With every peak within the ratio the search runs out of bins above 0
    // below bin 10 and ends there.
    const FindRow finds[] = {{0.4f, {40, 30, 20}}, {0.9f, {40}}, {0.1f, {40, 30, 20, 10}}};
    for (const FindRow& row : finds)
    {
        Ref<quarn::List<Ref<SpectrumPeak>>> list = SpectrumPeak::FindPeaks(peaks, 0, 64, 10.0f, row.ratio);
        std::vector<std::int32_t> found;
        for (Ref<SpectrumPeak>& p : *list)
            found.push_back(p->bin);
        EXPECT_EQ(found, row.found) << row.ratio;
    }
    EXPECT_EQ(SpectrumPeak::FindPeaks(Floats::New(64), 0, 64, 10.0f, 0.5f)->Count(), 0) << "silence has no peak";
}

TEST(SpectrumAnalyzer, AToneIsFoundAtItsPitch)
{
    // At 4096 points a bin is about 11.72 Hz wide and 440 Hz falls at bin 37.55. Bin 38 alone
    // would read 445.3 Hz, so the tolerance of 2 Hz below is met only through refinement.
    OutputFormat format(2, 4096, 48000);
    // A 440 Hz tone, Hann window, magnitudes: the strongest peak is A4.
    Ref<SpectrumAnalyzer> analyzer = Analyzer(SpectrumAnalyzer::kMagnitude, true);
    const std::vector<float> tone = Sine(440.0, 48000, 4096, 0.5);
    auto samples = Floats::New(4096);
    std::copy(tone.begin(), tone.end(), samples->begin());
    analyzer->Analyze(samples);
    // The search is kept to the analyser's own bins, because those beyond it hold unconverted real
    // parts, the mirrored tone among them.
    Ref<quarn::List<Ref<SpectrumPeak>>> list =
        SpectrumPeak::FindPeaks(samples, analyzer->get_MinBin(), analyzer->get_MaxBin(), 48000.0f / 4096.0f, 0.5f);
    // Asserted, since the next line indexes the list. FindPeaks lists the strongest peak first.
    ASSERT_GE(list->Count(), 1);
    Ref<SpectrumPeak> strongest = (*list)[0];
    EXPECT_NEAR(strongest->frequency, 440.0f, 2.0f);
    EXPECT_EQ(strongest->MidiNote(), 69);
}

}  // namespace
}  // namespace GameTests::toolkit
