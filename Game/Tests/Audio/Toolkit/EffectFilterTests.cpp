// The effect filters: the delay's impulse response, its clamped delay times
// and feedback; the wave folder's fold and threshold; the gain filter's gain,
// clipping and range; the tremolo's depth and phase; what each does with an
// empty block and with strided processing.

#include <cmath>
#include <cstdint>
#include <vector>

#include "Game/Audio/Toolkit/EffectFilters.h"
#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Tests/Audio/Toolkit/ToolkitTestSupport.h"

namespace GameTests::toolkit
{
namespace
{

using Game::DelayFilter;
using Game::GainClipFilter;
using Game::TremoloFilter;
using Game::WaveFolderFilter;

template <class T>
Ref<T> Make()
{
    return OmbraEngine::ScriptableObject::CreateInstance<T>();
}

TEST(DelayFilter, AnImpulseComesOutDelayTimeLaterAndNothingBefore)
{
    OutputFormat format(2, 1024, 48000);
    Ref<DelayFilter> delay = Make<DelayFilter>();
    // 0.5 × 48000 is a whole number of samples, so the delay needs no interpolation and the output
    // can be compared with exact zeros.
    delay->set_DelayTime(0.5f);
    delay->set_Feedback(0.0f);
    // The ring holds one second at the output rate.
    EXPECT_EQ(DelayFilter::get_RingLength(), 48000);
    EXPECT_DOUBLE_EQ(delay->get_DelaySamples(), 24000.0);
    // Processed in blocks of 1000, as a stack would over the run of buffers.
    auto block = Floats::New(1000);
    // Stays at -1 when no sound comes out at all, which fails the comparison after the loop.
    std::int64_t firstSound = -1;
    float peak = 0.0f;
    // 30000 samples, enough to reach the echo at 24000.
    for (std::int32_t b = 0; b < 30; ++b)
    {
        // Process writes its output into the same block, so without this the echo would be fed in
        // again as new input.
        std::fill(block->begin(), block->end(), 0.0f);
        if (b == 0)
            (*block)[0] = 1.0f;
        EXPECT_TRUE(delay->Process(block, 0, 1000, false));
        for (std::int32_t i = 0; i < 1000; ++i)
            if ((*block)[i] != 0.0f && firstSound < 0)
            {
                firstSound = std::int64_t(b) * 1000 + i;
                peak = (*block)[i];
            }
    }
    // Sample 0 was silent too: the filter gives out the delayed signal alone, without the dry
    // impulse.
    EXPECT_EQ(firstSound, 24000);
    EXPECT_FLOAT_EQ(peak, 1.0f);
}

TEST(DelayFilter, FeedbackRepeatsTheEchoAndResetClearsTheLine)
{
    OutputFormat format(2, 1024, 48000);
    Ref<DelayFilter> delay = Make<DelayFilter>();
    delay->set_DelayTime(100.0f / 48000.0f);
    delay->set_Feedback(0.5f);
    auto block = Floats::New(400);
    (*block)[0] = 1.0f;
    delay->Process(block, 0, 400, false);
    // The float delay time is a hair over 100 samples: the taps interpolate.
    EXPECT_NEAR((*block)[100], 1.0f, 1e-4f);
    // Each trip round the line is multiplied by the feedback of 0.5, giving 1, 0.5 and 0.25 at
    // 100, 200 and 300.
    EXPECT_NEAR((*block)[200], 0.5f, 1e-4f);
    EXPECT_NEAR((*block)[300], 0.25f, 1e-4f);
    // Without the reset the next repeat, 0.125, would fall on sample 400, the start of the next
    // block.
    delay->Reset();
    std::fill(block->begin(), block->end(), 0.0f);
    delay->Process(block, 0, 400, false);
    EXPECT_EQ(SamplesOf(block), std::vector<float>(400, 0.0f));
}

TEST(DelayFilter, DelayTimesAreKeptInsideTheRing)
{
    OutputFormat format(2, 1024, 48000);
    Ref<DelayFilter> delay = Make<DelayFilter>();
    struct Row
    {
        float set;
        double samples;
    };
    // Times are held between 1 ms (0.001 × 48000 = 48 samples) and three samples short of the
    // 48000-sample ring. The 0.25 row lies inside and is kept as it is.
    const Row rows[] = {{0.0f, 48.0}, {-1.0f, 48.0}, {0.25f, 12000.0}, {1.0f, 47997.0}, {5.0f, 47997.0}};
    for (const Row& row : rows)
    {
        delay->set_DelayTime(row.set);
        EXPECT_NEAR(delay->get_DelaySamples(), row.samples, 1e-3) << row.set;
    }
    // The longest delay still processes (the taps stay in the ring).
    auto block = Floats::New(48000);
    (*block)[0] = 1.0f;
    delay->set_Feedback(0.0f);
    // The block is as long as the ring, so the longest echo still falls within it, at 47997.
    delay->Process(block, 0, 48000, false);
    EXPECT_NEAR((*block)[47997], 1.0f, 1e-6f);
}

TEST(WaveFolderFilter, FoldsSamplesBeyondTheThreshold)
{
    Ref<WaveFolderFilter> folder = Make<WaveFolderFilter>();
    struct Row
    {
        float threshold;
        float mix;
        float in;
        float out;
    };
    // A sample past the threshold is mirrored back at it: 2 × 0.1 - 0.15 = 0.05, and 0.3 folds
    // right through zero to -0.1. Mix blends the fold with the input: 0.5 × 0.05 + 0.5 × 0.15 =
    // 0.1. A sample exactly at the threshold is unchanged.
    const Row rows[] = {
        {0.1f, 1.0f, 0.15f, 0.05f},   {0.1f, 1.0f, 0.05f, 0.05f}, {0.1f, 1.0f, -0.1f, -0.1f}, {0.1f, 1.0f, 0.3f, -0.1f},
        {0.1f, 1.0f, -0.15f, -0.05f}, {0.1f, 0.5f, 0.15f, 0.1f},  {0.1f, 0.0f, 0.15f, 0.15f},
    };
    for (const Row& row : rows)
    {
        folder->set_Threshold(row.threshold);
        folder->set_Mix(row.mix);
        auto block = FloatsOf({row.in});
        EXPECT_TRUE(folder->Process(block, 0, 1, false));
        EXPECT_NEAR((*block)[0], row.out, 1e-6f) << row.in << " mix " << row.mix;
    }
    // Zero and negative thresholds both end at the floor of 0.001.
    folder->set_Threshold(0.0f);
    EXPECT_FLOAT_EQ(folder->get_Threshold(), 0.001f);
    folder->set_Threshold(-2.0f);
    EXPECT_FLOAT_EQ(folder->get_Threshold(), 0.001f);
}

TEST(WaveFolderFilter, StridedFoldingTouchesOneChannel)
{
    Ref<WaveFolderFilter> folder = Make<WaveFolderFilter>();
    auto block = FloatsOf({0.15f, 0.15f, 0.15f, 0.15f});
    // The count of 3 is measured in array elements, skipped ones included: from index 1 with
    // stride 2 it reaches 1 and 3. Counting the channel's own samples would run on to index 5,
    // past the end.
    folder->ProcessStrided(block, 1, 3, 2);
    EXPECT_NEAR((*block)[0], 0.15f, 1e-6f);
    EXPECT_NEAR((*block)[1], 0.05f, 1e-6f);
    EXPECT_NEAR((*block)[3], 0.05f, 1e-6f);
}

TEST(GainClipFilter, GainThenClipWithinTheGivenRange)
{
    Ref<GainClipFilter> clip = Make<GainClipFilter>();
    clip->set_Clipping(true);
    clip->set_Threshold(0.5f);
    // The 9s lie outside the range of offset 1 and count 3. They would be clipped to 0.5 if the
    // range were ignored.
    auto block = FloatsOf({9.0f, 0.7f, -0.9f, 0.2f, 9.0f});
    EXPECT_TRUE(clip->Process(block, 1, 3, false));
    EXPECT_EQ(SamplesOf(block), (std::vector<float>{9.0f, 0.5f, -0.5f, 0.2f, 9.0f})) << "only the range is touched";
    EXPECT_EQ(clip->get_ClippedCount(), 2);
    // Switching clipping off also sets the count back to zero.
    clip->set_Clipping(false);
    EXPECT_EQ(clip->get_ClippedCount(), 0);

    clip->set_Gain(2.0f);
    auto doubled = FloatsOf({0.7f, -0.9f});
    clip->Process(doubled, 0, 2, false);
    EXPECT_EQ(SamplesOf(doubled), (std::vector<float>{1.4f, -1.8f})) << "clipping off: the gain alone";
}

TEST(GainClipFilter, EmptyBlocksOutOfRangeAndStridedProcessing)
{
    Ref<GainClipFilter> clip = Make<GainClipFilter>();
    // A gain other than 1 makes any unwanted processing visible: 0.5 would become 1.5.
    clip->set_Gain(3.0f);
    auto block = FloatsOf({0.5f, 0.5f});
    EXPECT_FALSE(clip->Process(block, 0, 2, true));
    EXPECT_EQ(SamplesOf(block), (std::vector<float>{0.5f, 0.5f}));
    // Offset 1 plus count 2 passes the end of a two-sample block. Index 1 is valid but stays
    // unchanged as well, so the range is checked before anything is written.
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { clip->Process(block, 1, 2, false); }));
    EXPECT_EQ(SamplesOf(block), (std::vector<float>{0.5f, 0.5f})) << "nothing written past the array";
    // This filter refuses strided processing with an exception.
    EXPECT_TRUE(Raises<Game::ToolkitException>([&] { clip->ProcessStrided(block, 0, 2, 2); }));
    EXPECT_EQ(clip->GetSupportedChannels(), 1000);
}

TEST(TremoloFilter, DepthScalesTheModulation)
{
    OutputFormat format(2, 1024, 48000);
    EXPECT_EQ(TremoloFilter::kTwoPi, 6.2831855f);
    Ref<TremoloFilter> tremolo = Make<TremoloFilter>();
    // One cycle in 4 samples: phases 0, pi/2, pi, 3pi/2.
    tremolo->Set(0.0f, 12000.0f);
    auto flat = FloatsOf({1.0f, 1.0f, 1.0f, 1.0f});
    tremolo->Process(flat, 0, 4, false);
    EXPECT_EQ(SamplesOf(flat), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f})) << "depth 0 leaves the signal";

    // Puts the phase back to 0, so the second run meets the same four points of the cycle.
    tremolo->Reset();
    tremolo->set_Depth(1.0f);
    auto full = FloatsOf({1.0f, 1.0f, 1.0f, 1.0f});
    tremolo->Process(full, 0, 4, false);
    // At depth 1 these gains are (1 + sin(phase)) / 2: 0.5 at phase 0, 1 at pi/2, 0.5 at pi and 0
    // at 3pi/2.
    EXPECT_NEAR((*full)[0], 0.5f, 1e-6f);
    EXPECT_NEAR((*full)[1], 1.0f, 1e-6f);
    EXPECT_NEAR((*full)[2], 0.5f, 1e-5f);
    EXPECT_NEAR((*full)[3], 0.0f, 1e-6f) << "depth 1 silences the trough";
    EXPECT_FALSE(tremolo->Process(full, 0, 4, true));
}

TEST(TremoloFilter, ThePhaseWrapsAndRunsOnAcrossBlocks)
{
    OutputFormat format(2, 1024, 48000);
    Ref<TremoloFilter> tremolo = Make<TremoloFilter>();
    // 4 Hz makes a cycle of 12000 samples, with its trough three quarters in, at 9000. The trough
    // at 33000 is two cycles later, in the second block.
    tremolo->Set(1.0f, 4.0f);
    auto block = Floats::New(48000);
    std::fill(block->begin(), block->end(), 1.0f);
    tremolo->Process(block, 0, 24000, false);
    tremolo->Process(block, 24000, 24000, false);
    // Four cycles a second: the troughs at 3/16, 7/16, ... of a second.
    EXPECT_NEAR((*block)[9000], 0.0f, 1e-4f);
    // Near a trough the gain grows with the square of the phase error, about e²/4, so 1e-3 allows
    // roughly 0.06 radians of drift.
    EXPECT_NEAR((*block)[33000], 0.0f, 1e-3f);
    // Four cycles without wrapping would have brought the phase to about 25.1.
    EXPECT_LE(tremolo->phase, TremoloFilter::kTwoPi);
}

}  // namespace
}  // namespace GameTests::toolkit
