// The pitched sample player on a voice player whose mix the test calls:
// the pitch rule, reading forward, reversed and resampled, looping with and
// without the loop callback, fades before and after the first chunk, at once
// and at a time, the ramp cut at a fade's end, and sources too short to play.

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "Game/Audio/Toolkit/PitchedSamplePlayer.h"
#include "Game/Tests/Audio/Toolkit/VoicePlayerTestSupport.h"

namespace GameTests::toolkit
{
namespace
{

using Game::PitchedSamplePlayer;
using Game::SampleBuffer;

// Length of one output buffer in seconds, about 0.0213; fade times are given in multiples of it.
constexpr double kPitchedBuffer = 1024.0 / 48000.0;

// Sample k is k / 4096: every frame tells where it was read.
float RampValue(std::int32_t k)
{
    // Dividing by a power of two is exact in float, so the tests can compare frames for equality.
    return float(k) / 4096.0f;
}

// A source whose values rise with the frame number; at the longest used here, 3000 frames, they
// stay below 1.
Ref<SampleBuffer> RampOf(std::int32_t count)
{
    std::vector<float> values(static_cast<std::size_t>(count));
    for (std::int32_t k = 0; k < count; ++k)
        values[std::size_t(k)] = RampValue(k);
    return BufferOf(values);
}

// Channel 0 of an interleaved stereo buffer.
std::vector<float> Left(const std::vector<float>& out)
{
    // The voices play equally to both channels, so checking one is enough.
    std::vector<float> left;
    for (std::size_t i = 0; i < out.size(); i += 2)
        left.push_back(out[i]);
    return left;
}

// The order of the members counts: the session must exist before the player is made, and the clock
// is built on the player. They are torn down the other way round.
struct Rig
{
    ToolkitSession session;
    Ref<Game::VoicePlayer> player = MakePlayer();
    BufferClock clock{player};
};

TEST(PitchedSamplePlayer, PitchKeepsAwayFromZero)
{
    // Magnitudes under 0.01 are raised to 0.01 with their sign kept, so -0.004 becomes -0.01. Zero
    // goes to the positive side, and values further out are stored unchanged.
    const struct
    {
        double set;
        double stored;
    } cases[] = {{0.004, 0.01}, {-0.004, -0.01}, {0.0, 0.01}, {1.37, 1.37}, {-1.0, -1.0}};
    Rig rig;
    auto voice = New<PitchedSamplePlayer>(RampOf(8), BothChannels());
    EXPECT_EQ(voice->get_Pitch(), 1.0);
    EXPECT_EQ(voice->get_FadeInDuration(), 1.0);
    EXPECT_EQ(voice->get_RampGain(), 1.0f);
    for (const auto& row : cases)
    {
        voice->set_Pitch(row.set);
        EXPECT_EQ(voice->get_Pitch(), row.stored) << row.set;
    }
    // NaN is neither clamped nor stored; it raises.
    EXPECT_TRUE(
        Raises<quarn::ArithmeticException>([&] { voice->set_Pitch(std::numeric_limits<double>::quiet_NaN()); }));
}

TEST(PitchedSamplePlayer, ReadsForwardReversedAndResampled)
{
    struct Case
    {
        const char* name;
        double pitch;
        std::int32_t start;
        // Where output frame k was read from.
        double (*position)(std::int32_t k);
    };
    // The source is long enough that no row reaches its end within one buffer: pitch 2 gets to
    // frame 2046. Reversed from 0, the first frame read is 3000 - 3 = 2997, and reading goes down
    // from there.
    const Case cases[] = {
        {"pitch 1", 1.0, 100, [](std::int32_t k) { return 100.0 + k; }},
        {"pitch 2", 2.0, 0, [](std::int32_t k) { return 2.0 * k; }},
        {"pitch 0.5 from the middle", 0.5, 40, [](std::int32_t k) { return 40.0 + 0.5 * k; }},
        {"pitch -1 from 0 starts below the last frame", -1.0, 0, [](std::int32_t k) { return 3000.0 - 3 - k; }},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        Rig rig;
        auto voice = New<PitchedSamplePlayer>(RampOf(3000), BothChannels());
        voice->set_Pitch(row.pitch);
        voice->set_StartPosition(row.start);
        voice->PlayOn(rig.player, 1.0);
        // The voice only counts as playing once a buffer has been mixed; until then it is merely
        // started.
        EXPECT_EQ(voice->get_State(), PitchedSamplePlayer::kStarted);
        std::vector<float> left = Left(rig.clock.Next());
        EXPECT_EQ(voice->get_State(), PitchedSamplePlayer::kPlaying);
        // The stride is odd, so at pitch 0.5 half of the checked frames fall between two samples.
        for (std::int32_t k = 0; k < 1024; k += 101)
        {
            // The expected value is a straight line between the two neighbours. At pitch 0.5,
            // frame 101 reads position 40 + 50.5 = 90.5, halfway between samples 90 and 91.
            // Positions are positive, so the cast rounds down, and the values involved are exact
            // in float.
            const double p = row.position(k);
            const auto i = std::int32_t(p);
            const float expected = RampValue(i) + float(p - i) * (RampValue(i + 1) - RampValue(i));
            EXPECT_EQ(left[std::size_t(k)], expected) << "frame " << k;
        }
    }
}

TEST(PitchedSamplePlayer, AtTheSourcesEndTheLoopCallbackDecides)
{
    struct Case
    {
        const char* name;
        bool loop;
        bool answer;
        bool callback;
        std::vector<std::int32_t> states;  // after each buffer
        bool soundInThirdBuffer;
    };
    // In the states 2 is playing and 0 idle. A looped voice without a callback goes on; with one,
    // the answer decides, and a no ends the voice just as if it weren't looped.
    const std::vector<Case> cases = {
        {"once", false, false, false, {2, 0, 0}, false},
        {"looped, no callback", true, false, false, {2, 2, 2}, true},
        {"looped, callback says yes", true, true, true, {2, 2, 2}, true},
        {"looped, callback says no", true, false, true, {2, 0, 0}, false},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        Rig rig;
        // A constant level, so the checks see sound or silence but not where in the source a frame
        // came from.
        auto voice = New<PitchedSamplePlayer>(BufferOf(std::vector<float>(1500, 0.5f)), BothChannels());
        voice->set_Loop(row.loop);
        // A one-element array on the managed heap, so the callback's copy of the reference and the
        // test share one counter.
        auto asked = quarn::Array<std::int32_t>::New(1);
        if (row.callback)
        {
            const bool answer = row.answer;
            voice->set_LoopCallback(PitchedSamplePlayer::LoopCallback::FromCallable([asked, answer] {
                ++(*asked)[0];
                return answer;
            }));
        }
        voice->PlayOn(rig.player, 1.0);
        std::vector<std::int32_t> states;
        std::vector<std::vector<float>> buffers;
        for (int b = 0; b < 3; ++b)
        {
            buffers.push_back(Left(rig.clock.Next()));
            states.push_back(voice->get_State());
        }
        EXPECT_EQ(states, row.states);
        // 1500 frames: the second buffer ends the source at frame 476.
        EXPECT_EQ(buffers[1][475], 0.5f);
        // Frame 476 is the first past the end, as 1500 - 1024 = 476. It sounds only if the voice
        // wrapped within the same buffer; a state of 0 means the loop was refused.
        EXPECT_EQ(buffers[1][476], row.loop && states[1] != 0 ? 0.5f : 0.0f);
        EXPECT_EQ(buffers[2][0], row.soundInThirdBuffer ? 0.5f : 0.0f);
        if (row.callback)
        {
            // Only a lower bound: a voice that keeps looping meets the source's end again at frame
            // 3000, inside the third buffer.
            EXPECT_GE((*asked)[0], 1);
        }
    }
}

TEST(PitchedSamplePlayer, ASourceShorterThanABufferLoopsWithoutGaps)
{
    // The voice's data ends inside the first or second output buffer; the
    // player still fills every buffer, wrapping round the source.
    for (const std::int32_t count : {600, 1024})
    {
        SCOPED_TRACE(count);
        Rig rig;
        auto voice = New<PitchedSamplePlayer>(RampOf(count), BothChannels());
        voice->set_Loop(true);
        voice->PlayOn(rig.player, 1.0);
        // Three buffers are 3072 frames. A source of 600 wraps five times, at changing places
        // within the buffers, while one of 1024 wraps exactly on their borders.
        std::vector<float> played;
        for (int b = 0; b < 3; ++b)
        {
            std::vector<float> left = Left(rig.clock.Next());
            played.insert(played.end(), left.begin(), left.end());
        }
        EXPECT_EQ(voice->get_State(), PitchedSamplePlayer::kPlaying);
        // Counts the wrong frames and checks once, so a shift reports one number and not thousands
        // of failures. With 600 frames, output frame 600 must be sample 0 again: none lost or
        // repeated at the seam.
        std::int32_t wrong = 0;
        for (std::size_t i = 0; i < played.size(); ++i)
            if (played[i] != RampValue(std::int32_t(i % std::size_t(count))))
                ++wrong;
        EXPECT_EQ(wrong, 0) << "of " << played.size() << " frames";
    }
}

TEST(PitchedSamplePlayer, AFadeOutBeforeTheFirstChunkPlaysNothing)
{
    Rig rig;
    auto voice = New<PitchedSamplePlayer>(BufferOf(std::vector<float>(3000, 0.5f)), BothChannels());
    voice->PlayOn(rig.player, 1.0);
    // A fade of 0.5 s would last 24000 frames, but nothing has been heard yet, so the voice ends
    // at once. FadeOutAt before the first chunk behaves differently: the next test expects its
    // ramp to be heard.
    voice->FadeOut(0.5);
    std::vector<float> out = rig.clock.Next();
    EXPECT_EQ(out, std::vector<float>(out.size(), 0.0f));
    EXPECT_EQ(voice->get_State(), PitchedSamplePlayer::kIdle);
    // The voice is back in the pool, although it never made a sound.
    EXPECT_EQ(rig.player->get_PoolCount(), 30);
}

// A fade to 0 over 0.01 s (480 frames) cuts the chunk at its end: the
// expected frames follow the buffer's own ramp arithmetic exactly.
std::vector<float> FadedHalf(std::int32_t fadeFrames, std::int32_t frames)
{
    // Frames after the fade stay 0. The fade must fit within the requested frames, as the loop
    // writes one value per fade frame.
    std::vector<float> expected(std::size_t(frames), 0.0f);
    float g = 1.0f;
    const float step = (0.0f - 1.0f) / float(fadeFrames);
    // The gain is summed up step by step and not computed as k * step, because the two round
    // differently and the result is compared exactly. With 480 frames it falls from 1 by 1/480 a
    // frame: 0.5 at frame 0, about 0.25 at frame 240.
    for (std::int32_t k = 0; k < fadeFrames; ++k, g += step)
        expected[std::size_t(k)] = 0.5f * g;
    return expected;
}

TEST(PitchedSamplePlayer, AFadeToZeroEndsTheVoiceWhereItCompletes)
{
    struct Case
    {
        const char* name;
        int buffersBefore;  // played before the fade is asked for
        double timeOffset;  // FadeOutAt time relative to the clock; NaN: FadeOut
    };
    const double now = std::numeric_limits<double>::quiet_NaN();
    // All three must sound the same: the full 480-frame ramp from the start of the next buffer. A
    // time one second in the past doesn't shorten the fade or skip it.
    const Case cases[] = {
        {"pending at the clock, before the first chunk", 0, 0.0},
        {"at a time already past", 1, -1.0},
        {"at once", 1, now},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        Rig rig;
        // Far longer than the buffers mixed, so it is the fade that ends the voice and not the
        // source.
        auto voice = New<PitchedSamplePlayer>(BufferOf(std::vector<float>(10000, 0.5f)), BothChannels());
        voice->PlayOn(rig.player, 1.0);
        for (int b = 0; b < row.buffersBefore; ++b)
            rig.clock.Next();
        // Fades are timed on the audio clock, so it is set to the buffer about to be mixed before
        // either call.
        AudioSettingsDouble::s_DspTime = rig.clock.Now();
        // NaN never equals itself, so it can't be found with a plain comparison.
        if (std::isnan(row.timeOffset))
            voice->FadeOut(0.01);
        else
            voice->FadeOutAt(rig.clock.Now() + row.timeOffset, 0.01);
        EXPECT_EQ(Left(rig.clock.Next()), FadedHalf(480, 1024));
        EXPECT_EQ(voice->get_State(), PitchedSamplePlayer::kIdle);
        EXPECT_EQ(rig.player->get_PoolCount(), 30);
    }
}

TEST(PitchedSamplePlayer, APendingFadeWaitsForItsBuffer)
{
    Rig rig;
    auto voice = New<PitchedSamplePlayer>(BufferOf(std::vector<float>(10000, 0.5f)), BothChannels());
    voice->PlayOn(rig.player, 1.0);
    rig.clock.Next();
    // One buffer has been played and the time lies two further on, so the next two stay at full
    // level and the ramp starts at frame 0 of the one after.
    voice->FadeOutAt(rig.clock.Now() + 2 * kPitchedBuffer, 0.01);
    EXPECT_EQ(Left(rig.clock.Next()), std::vector<float>(1024, 0.5f));
    EXPECT_EQ(Left(rig.clock.Next()), std::vector<float>(1024, 0.5f));
    EXPECT_EQ(Left(rig.clock.Next()), FadedHalf(480, 1024));
    EXPECT_EQ(voice->get_State(), PitchedSamplePlayer::kIdle);
}

TEST(PitchedSamplePlayer, FadeInRisesFromSilence)
{
    Rig rig;
    auto voice = New<PitchedSamplePlayer>(BufferOf(std::vector<float>(10000, 0.5f)), BothChannels());
    voice->set_FadeIn(true);
    // Two buffers are 2048 frames, so the gain at the end of the first is 1023/2048, just under a
    // half, which gives about 0.25. The end of the second comes close to the full 0.5.
    voice->set_FadeInDuration(2 * kPitchedBuffer);
    voice->PlayOn(rig.player, 1.0);
    std::vector<float> first = Left(rig.clock.Next());
    std::vector<float> second = Left(rig.clock.Next());
    EXPECT_EQ(first[0], 0.0f);
    EXPECT_NEAR(first[1023], 0.25f, 1e-3f);
    EXPECT_NEAR(second[1023], 0.5f, 1e-3f);
    // Compared exactly, without the tolerance above: after the fade the gain must be 1 and not
    // merely near it.
    EXPECT_EQ(Left(rig.clock.Next()), std::vector<float>(1024, 0.5f)) << "the fade is over";
}

TEST(PitchedSamplePlayer, ASourceUnderTwoFramesEndsSilently)
{
    Rig rig;
    // Reading blends two neighbouring frames, and a single frame has no neighbour. The voice must
    // end on its first buffer without raising, even when reversed.
    auto voice = New<PitchedSamplePlayer>(Click(1), BothChannels());
    voice->set_Pitch(-1.0);
    voice->PlayOn(rig.player, 1.0);
    std::vector<float> out = rig.clock.Next();
    EXPECT_EQ(out, std::vector<float>(out.size(), 0.0f));
    EXPECT_EQ(voice->get_State(), PitchedSamplePlayer::kIdle);
}

}  // namespace
}  // namespace GameTests::toolkit
