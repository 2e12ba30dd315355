// The hard and soft clips (their sample rules, clamped setters, empty and
// strided blocks) and the echo (its line length and tail, the tail on the
// audio clock after the input stops, a reset, a delay change, one channel
// of an interleaved block, an echo without a line), with a demonstration
// sound of each.

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "Game/Audio/Toolkit/ClipEchoFilters.h"
#include "Game/Audio/Toolkit/FilterNames.h"
#include "Game/Tests/Audio/Toolkit/FilterTestSupport.h"

namespace GameTests::toolkit
{
namespace
{

using Game::EchoFilter;
using Game::HardClipFilter;
using Game::SoftClipFilter;

template <class T>
Ref<T> NewFilter()
{
    return OmbraEngine::ScriptableObject::CreateInstance<T>();
}

TEST(HardClipFilter, TheClipMixedWithTheDrySignal)
{
    Ref<HardClipFilter> clip = NewFilter<HardClipFilter>();
    EXPECT_FLOAT_EQ(clip->get_Gain(), 1.0f);
    EXPECT_FLOAT_EQ(clip->get_Threshold(), 0.036f);
    EXPECT_FLOAT_EQ(clip->get_Mix(), 0.258f);
    EXPECT_FLOAT_EQ(clip->get_OutputGain(), 1.0f);
    struct Row
    {
        float gain, threshold, mix, outputGain;
        float in, out;
    };
    const Row rows[] = {
        // Defaults: 0.5 is past the threshold, f = 1: 0.258 + 0.5 × 0.742.
        {1.0f, 0.036f, 0.258f, 1.0f, 0.5f, 0.629f},
        {1.0f, 0.036f, 0.258f, 1.0f, -0.5f, -0.629f},
        {1.0f, 0.036f, 0.258f, 1.0f, 0.02f, 0.02f},
        {1.0f, 0.036f, 0.258f, 1.0f, 0.0f, 0.0f},
        {2.0f, 0.5f, 1.0f, 1.0f, 0.3f, 1.0f},
        {2.0f, 0.5f, 1.0f, 1.0f, 0.2f, 0.4f},
        {1.0f, 0.5f, 0.5f, 2.0f, 0.8f, 2.0f * (0.5f + 0.4f)},
        {0.0f, 0.5f, 1.0f, 1.0f, 0.8f, 0.0f},
    };
    for (const Row& row : rows)
    {
        clip->set_Gain(row.gain);
        clip->set_Threshold(row.threshold);
        clip->set_Mix(row.mix);
        clip->set_OutputGain(row.outputGain);
        auto block = FloatsOf({row.in});
        EXPECT_TRUE(clip->Process(block, 0, 1, false));
        EXPECT_NEAR((*block)[0], row.out, 1e-6f) << row.in << " gain " << row.gain << " threshold " << row.threshold;
    }
}

TEST(SoftClipFilter, TheSaturationCurve)
{
    Ref<SoftClipFilter> clip = NewFilter<SoftClipFilter>();
    EXPECT_FLOAT_EQ(clip->get_Gain(), 1.0f);
    EXPECT_FLOAT_EQ(clip->get_Threshold(), 0.247f);
    EXPECT_FLOAT_EQ(clip->get_Softness(), 0.5f);
    struct Row
    {
        float gain, threshold, softness;
        float in, out;
    };
    const Row rows[] = {
        {1.0f, 0.247f, 0.5f, 0.2f, 0.2f},
        // Past 1: (threshold + 1) / 2.
        {1.0f, 0.247f, 0.5f, 2.0f, 0.6235f},
        {1.0f, 0.247f, 0.5f, -2.0f, -0.6235f},
        // -(0.247 + 0.253 / ((0.253 / 0.5)² + 1)).
        {1.0f, 0.247f, 0.5f, -0.5f, -0.448434f},
        {1.0f, 0.247f, 0.5f, 0.5f, 0.448434f},
        {2.0f, 0.247f, 0.5f, 0.6f, 0.6235f},
        // Softness 1: flat at the threshold.
        {1.0f, 0.3f, 1.0f, 0.7f, 0.3f},
        // Softness 0: l = h - t.
        {1.0f, 0.5f, 0.0f, 1.0f, 0.5f + 0.5f / 1.25f},
    };
    for (const Row& row : rows)
    {
        clip->set_Gain(row.gain);
        clip->set_Threshold(row.threshold);
        clip->set_Softness(row.softness);
        auto block = FloatsOf({row.in});
        EXPECT_TRUE(clip->Process(block, 0, 1, false));
        EXPECT_NEAR((*block)[0], row.out, 1e-5f) << row.in << " softness " << row.softness;
    }
}

TEST(HardClipFilter, SettersClampAndBlocksFollowTheRules)
{
    Ref<HardClipFilter> hard = NewFilter<HardClipFilter>();
    struct Row
    {
        const char* name;
        void (HardClipFilter::*set)(float);
        float (HardClipFilter::*get)() const;
        float value, stored;
    };
    const Row rows[] = {
        {"gain above", &HardClipFilter::set_Gain, &HardClipFilter::get_Gain, 7.0f, 3.0f},
        {"gain below", &HardClipFilter::set_Gain, &HardClipFilter::get_Gain, -1.0f, 0.0f},
        {"threshold 0", &HardClipFilter::set_Threshold, &HardClipFilter::get_Threshold, 0.0f, 0.00001f},
        {"threshold above", &HardClipFilter::set_Threshold, &HardClipFilter::get_Threshold, 2.0f, 1.0f},
        {"mix above", &HardClipFilter::set_Mix, &HardClipFilter::get_Mix, 1.5f, 1.0f},
        {"output gain above", &HardClipFilter::set_OutputGain, &HardClipFilter::get_OutputGain, 9.0f, 5.0f},
        {"output gain inside", &HardClipFilter::set_OutputGain, &HardClipFilter::get_OutputGain, 4.5f, 4.5f},
    };
    for (const Row& row : rows)
    {
        ((*hard).*row.set)(row.value);
        EXPECT_FLOAT_EQ(((*hard).*row.get)(), row.stored) << row.name;
    }
    Ref<SoftClipFilter> soft = NewFilter<SoftClipFilter>();
    soft->set_Threshold(-1.0f);
    EXPECT_FLOAT_EQ(soft->get_Threshold(), 0.0f);
    soft->set_Softness(3.0f);
    EXPECT_FLOAT_EQ(soft->get_Softness(), 1.0f);
    soft->set_Gain(4.0f);
    EXPECT_FLOAT_EQ(soft->get_Gain(), 3.0f);

    for (Ref<Game::AudioFilter> filter :
         {Ref<Game::AudioFilter>(NewFilter<HardClipFilter>()), Ref<Game::AudioFilter>(NewFilter<SoftClipFilter>())})
    {
        auto block = FloatsOf({0.9f, 0.9f, 0.9f, 0.9f});
        EXPECT_FALSE(filter->Process(block, 0, 4, true)) << "an empty block";
        EXPECT_TRUE(filter->Process(block, 0, 0, false)) << "no samples";
        EXPECT_EQ(SamplesOf(block), (std::vector<float>{0.9f, 0.9f, 0.9f, 0.9f}));
        filter->ProcessStrided(block, 1, 3, 2);
        EXPECT_FLOAT_EQ((*block)[0], 0.9f) << "the other channel";
        EXPECT_FLOAT_EQ((*block)[2], 0.9f);
        EXPECT_NE((*block)[1], 0.9f);
        EXPECT_EQ((*block)[1], (*block)[3]);
        EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { filter->Process(block, 2, 3, false); }));
        EXPECT_EQ(filter->GetSupportedChannels(), 999);
    }
}

TEST(EchoFilter, TheLineAndTheTailFollowDelayAndDecay)
{
    OutputFormat format(1, 1024, 44100);
    Ref<EchoFilter> echo = NewFilter<EchoFilter>();
    EXPECT_FLOAT_EQ(echo->get_Delay(), 120.0f);
    EXPECT_FLOAT_EQ(echo->get_Mix(), 0.5f);
    EXPECT_FLOAT_EQ(echo->get_Decay(), 0.25f);
    EXPECT_EQ(echo->get_DelayLineLength(), 5292);
    EXPECT_NEAR(echo->get_TailDuration(), 0.598, 5e-4);
    EXPECT_NEAR(echo->get_TailDuration(), std::log(0.001) / std::log(0.25) * 0.12, 1e-6);
    EXPECT_EQ(echo->GetSupportedChannels(), 1);

    struct Row
    {
        const char* name;
        float delay;
        float decay;
        float storedDelay;
        std::int32_t length;
        double tail;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Row rows[] = {
        {"250 ms", 250.0f, 0.5f, 250.0f, 11025, std::log(0.001) / std::log(0.5) * 0.25},
        {"below the range", 5.0f, 0.5f, 10.0f, 441, std::log(0.001) / std::log(0.5) * 0.01},
        {"above the range", 4000.0f, 0.5f, 3000.0f, 132300, std::log(0.001) / std::log(0.5) * 3.0},
        // 10.5 × 44.1 = 463.05.
        {"a fraction", 10.5f, 0.5f, 10.5f, 463, std::log(0.001) / std::log(0.5) * 0.0105},
        {"decay 1", 100.0f, 1.0f, 100.0f, 4410, inf},
        {"decay below", 100.0f, 0.01f, 100.0f, 4410, std::log(0.001) / std::log(0.1) * 0.1},
    };
    for (const Row& row : rows)
    {
        echo->set_Delay(row.delay);
        echo->set_Decay(row.decay);
        EXPECT_FLOAT_EQ(echo->get_Delay(), row.storedDelay) << row.name;
        EXPECT_EQ(echo->get_DelayLineLength(), row.length) << row.name;
        if (std::isinf(row.tail))
            EXPECT_TRUE(std::isinf(echo->get_TailDuration())) << row.name;
        else
            EXPECT_NEAR(echo->get_TailDuration(), row.tail, 1e-5) << row.name;
    }
}

TEST(EchoFilter, RepeatsTheInputAtTheDelayAndDecays)
{
    OutputFormat format(1, 1024, 1000);
    Ref<EchoFilter> echo = NewFilter<EchoFilter>();
    echo->set_Delay(10.0f);  // 10 samples at 1000 Hz
    echo->set_Decay(0.5f);
    echo->set_Mix(0.5f);
    ASSERT_EQ(echo->get_DelayLineLength(), 10);
    std::vector<float> out = RunFilter(echo, Impulse(40), 7);
    std::vector<float> expected(40, 0.0f);
    // The dry half at once, then the wet half of each repeat: the line holds
    // 1, then 0.5, then 0.25.
    expected[0] = 0.5f;
    expected[10] = 0.5f;
    expected[20] = 0.25f;
    expected[30] = 0.125f;
    EXPECT_EQ(out, expected);
    EXPECT_FLOAT_EQ(echo->get_LastOutput(), 0.0f);

    // A longer delay makes a new, silent line: the old echoes are gone.
    echo->set_Delay(20.0f);
    EXPECT_EQ(RunFilter(echo, std::vector<float>(40, 0.0f)), std::vector<float>(40, 0.0f));
}

TEST(EchoFilter, TheTailSoundsOnForItsDurationOnTheAudioClock)
{
    OutputFormat format(1, 1000, 1000);
    Ref<EchoFilter> echo = NewFilter<EchoFilter>();
    echo->set_Delay(100.0f);
    echo->set_Decay(0.5f);  // tail: log2(1000) × 0.1 ≈ 0.997 s
    auto block = Floats::New(100);
    AudioSettingsDouble::s_DspTime = 5.0;
    EXPECT_FALSE(echo->Process(block, 0, 100, true)) << "silent since construction";

    (*block)[0] = 1.0f;
    EXPECT_TRUE(echo->Process(block, 0, 100, false));
    std::fill(block->begin(), block->end(), 0.0f);
    struct Step
    {
        double clock;
        bool sounds;
    };
    // The tail starts at the first empty block, 5.1 s, and ends at about
    // 6.097 s.
    const Step steps[] = {{5.1, true}, {5.2, true}, {6.0, true}, {6.09, true}, {6.1, false}, {7.0, false}};
    for (const Step& step : steps)
    {
        AudioSettingsDouble::s_DspTime = step.clock;
        EXPECT_EQ(echo->Process(block, 0, 100, true), step.sounds) << step.clock;
    }
    // The first empty block's echo is the impulse's first repeat.
    Ref<EchoFilter> fresh = NewFilter<EchoFilter>();
    fresh->set_Delay(100.0f);
    auto first = Floats::New(100);
    (*first)[0] = 1.0f;
    fresh->Process(first, 0, 100, false);
    std::fill(first->begin(), first->end(), 0.0f);
    AudioSettingsDouble::s_DspTime = 1.0;
    EXPECT_TRUE(fresh->Process(first, 0, 100, true));
    EXPECT_FLOAT_EQ((*first)[0], 0.5f);

    // Sound again restarts the tail from the next empty block.
    (*block)[0] = 1.0f;
    EXPECT_TRUE(echo->Process(block, 0, 100, false));
    AudioSettingsDouble::s_DspTime = 7.1;
    EXPECT_TRUE(echo->Process(block, 0, 100, true));

    // With decay 1 the tail never ends.
    echo->set_Decay(1.0f);
    echo->Process(block, 0, 100, false);
    AudioSettingsDouble::s_DspTime = 8.0;
    echo->Process(block, 0, 100, true);
    AudioSettingsDouble::s_DspTime = 1e6;
    EXPECT_TRUE(echo->Process(block, 0, 100, true));

    // After a reset the first empty block answers false.
    echo->Reset();
    AudioSettingsDouble::s_DspTime = 1e6 + 1.0;
    EXPECT_FALSE(echo->Process(block, 0, 100, true));
    AudioSettingsDouble::s_DspTime = 0.0;
}

TEST(EchoFilter, ResetSilencesTheLineAndTheEchoServesOneChannel)
{
    OutputFormat format(2, 1024, 1000);
    Ref<EchoFilter> echo = NewFilter<EchoFilter>();
    echo->set_Delay(10.0f);
    echo->set_Mix(1.0f);
    RunFilter(echo, Impulse(5));
    echo->Reset();
    EXPECT_EQ(RunFilter(echo, std::vector<float>(30, 0.0f)), std::vector<float>(30, 0.0f));

    // Interleaved frames, the echo on channel 1 only: channel 0 is never
    // touched, and channel 1 repeats after 10 of its own samples.
    auto block = Floats::New(60);
    for (std::int32_t frame = 0; frame < 30; ++frame)
        (*block)[2 * frame] = 0.25f;
    (*block)[1] = 1.0f;
    echo->ProcessStrided(block, 1, 60, 2);
    for (std::int32_t frame = 0; frame < 30; ++frame)
    {
        EXPECT_FLOAT_EQ((*block)[2 * frame], 0.25f) << frame;
        EXPECT_FLOAT_EQ((*block)[2 * frame + 1], frame == 10 ? 1.0f : (frame == 20 ? 0.25f : 0.0f)) << frame;
    }

    // A stereo stack runs one echo per channel.
    EngineLifeDouble::Install();
    Ref<Game::FilterStack> stack = OmbraEngine::ScriptableObject::CreateInstance<Game::FilterStack>();
    stack->Initialise(2);
    EXPECT_TRUE(quarn::Is<Game::PerChannelBiquad>(stack->AddFilter<EchoFilter>(1)));
}

TEST(EchoFilter, WithoutALineTheAudioPassesThrough)
{
    // Before the output format is set the echo has no rate and no line.
    OutputFormat format(1, 1024, 0);
    Ref<EchoFilter> echo = NewFilter<EchoFilter>();
    EXPECT_EQ(echo->get_DelayLineLength(), 0);
    auto block = FloatsOf({0.5f, -0.5f});
    EXPECT_TRUE(echo->Process(block, 0, 2, false));
    EXPECT_EQ(SamplesOf(block), (std::vector<float>{0.5f, -0.5f}));
    EXPECT_FALSE(echo->Process(block, 0, 2, true));
    echo->ProcessStrided(block, 0, 2, 1);
    EXPECT_EQ(SamplesOf(block), (std::vector<float>{0.5f, -0.5f}));

    // Once the format is there, the engine's enable prepares it.
    Game::AudioOutputInfo::set_OutputSampleRate(44100);
    echo->OnEnable();
    EXPECT_EQ(echo->get_DelayLineLength(), 5292);
}

TEST(EchoFilter, AnEarlierBlockFinishesOnTheLineItStartedWith)
{
    // The line a block reads is the one it took at its start: a delay
    // change between blocks gives the next block a new line, and a block
    // never mixes the two.
    OutputFormat format(1, 1024, 1000);
    Ref<EchoFilter> echo = NewFilter<EchoFilter>();
    echo->set_Delay(10.0f);
    echo->set_Mix(1.0f);
    Ref<Floats> before = echo->delayLine;
    RunFilter(echo, Impulse(4));
    echo->set_Delay(12.0f);
    EXPECT_NE(echo->delayLine, before);
    EXPECT_EQ(before->Length(), 10) << "the old line is still whole for whoever holds it";
    EXPECT_FLOAT_EQ((*before)[0], 1.0f);
    EXPECT_EQ(echo->get_DelayLineLength(), 12);
}

TEST(ClipAndEchoFilters, AreRegisteredAndSoundForAListener)
{
    OutputFormat format(1, 1024, 48000);
    EngineLifeDouble::Install();
    struct Row
    {
        const char* name;
        Ref<quarn::SystemType> type;
    };
    const Row rows[] = {
        {Game::FilterNames::kHardClip, quarn::TypeOf<HardClipFilter>()},
        {Game::FilterNames::kSoftClip, quarn::TypeOf<SoftClipFilter>()},
        {Game::FilterNames::kEcho, quarn::TypeOf<EchoFilter>()},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(Game::AudioFilterRegistry::GetTypeByName(quarn::Str(row.name)), row.type) << row.name;
        EXPECT_EQ(Utf8(Game::AudioFilterRegistry::GetNameOfType(row.type)), row.name);
    }

    // A 220 Hz tone at full scale, a second long, then a second of silence.
    std::vector<float> tone = Sine(220, 48000, 48000, 0.9);
    tone.resize(96000, 0.0f);
    Ref<HardClipFilter> hard = NewFilter<HardClipFilter>();
    WriteListeningWav("hard-clip", RunFilter(hard, tone), 48000);
    Ref<SoftClipFilter> soft = NewFilter<SoftClipFilter>();
    soft->set_Gain(3.0f);
    WriteListeningWav("soft-clip", RunFilter(soft, tone), 48000);
    // Clicks every half second, echoed at 120 ms.
    std::vector<float> clicks(96000, 0.0f);
    for (std::size_t at = 0; at < 48000; at += 24000)
        clicks[at] = 0.9f;
    Ref<EchoFilter> echo = NewFilter<EchoFilter>();
    echo->set_Decay(0.5f);
    std::vector<float> echoed = RunFilter(echo, clicks);
    EXPECT_FLOAT_EQ(echoed[5760], 0.45f) << "the first repeat, 120 ms on";
    EXPECT_TRUE(std::filesystem::exists(WriteListeningWav("echo", echoed, 48000)));
}

}  // namespace
}  // namespace GameTests::toolkit
