// The sustain loop player on a centred mix track of a voice player whose
// mix the test calls: the configure refusals, a note without a loop, a
// release asked for in the loop body, a chunk that ends on the loop end,
// the attack, and a loop that ends past the data.

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Audio/Toolkit/SustainLoopPlayer.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "Game/Tests/Audio/Toolkit/VoicePlayerTestSupport.h"

namespace GameTests::toolkit
{
namespace
{

using Game::SustainLoopPlayer;

// Sample k is k / 8192 (positive after 0: no zero crossing to move the loop).
std::vector<float> SustainRamp(std::int32_t count)
{
    std::vector<float> values;
    // Division by 8192, a power of two, is exact in float, so frames copied unchanged can be
    // compared with EXPECT_EQ. No two samples are equal, so a read from a wrong position shows.
    for (std::int32_t k = 0; k < count; ++k)
        values.push_back(float(k) / 8192.0f);
    return values;
}

struct TrackRig
{
    TrackRig()
    {
        Ref<Game::MixTrack> track = player->AddTrack();
        track->set_Pan(0.0f);
        track->set_Gain(1.0f);
        clock.Next();
    }
    // Channel 0 of the next `buffers` buffers.
    std::vector<float> Heard(int buffers)
    {
        std::vector<float> left;
        for (int b = 0; b < buffers; ++b)
        {
            std::vector<float> out = clock.Next();
            for (std::size_t i = 0; i < out.size(); i += 2)
                left.push_back(out[i]);
        }
        return left;
    }
    // Declaration order matters: the player is made inside the session and the clock takes the
    // player, and destruction in reverse lets go of both before the session tears down the shared
    // state.
    ToolkitSession session;
    Ref<Game::VoicePlayer> player = MakePlayer();
    BufferClock clock{player};
};

TEST(SustainLoopPlayer, ConfigureRefusesACrossfadeLongerThanTheLead)
{
    struct Case
    {
        const char* name;
        std::int32_t loop;
        std::int32_t crossfade;
        bool accepted;
    };
    // The attack of 500 and the hold of 500 put the loop start at 1000, which limits the
    // crossfade. A negative crossfade stands for the whole loop, so -1 passes with a loop of 800
    // and fails with 1200.
    const Case cases[] = {
        {"crossfade 1200 before a loop start of 1000", 800, 1200, false},
        {"the whole loop of 800", 800, -1, true},
        {"the whole loop of 1200", 1200, -1, false},
        {"crossfade 300", 800, 300, true},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        TrackRig rig;
        auto note = New<SustainLoopPlayer>(BufferOf(std::vector<float>(4096, 0.5f)));
        LogCapture log;
        EXPECT_EQ(note->Configure(0, 500, 500, row.loop, 100, row.crossfade), row.accepted);
        if (!row.accepted)
        {
            ASSERT_EQ(log.Lines().size(), 1u);
            EXPECT_EQ(log.Lines()[0].type, OmbraEngine::LogType::Error);
            EXPECT_EQ(log.Lines()[0].text, Game::ToolkitTexts::kSustainCrossfadeTooLong);
            continue;
        }
        note->PlayOn(rig.player, 0, 1.0f);
        EXPECT_EQ(note->get_CrossfadeLength(), row.crossfade < 0 ? row.loop : row.crossfade);
        EXPECT_FALSE(note->Configure(0, 0, 0, 0, 0, 0)) << "not while the note plays";
        // One line in all: the accepted Configure and PlayOn logged nothing, and the refusal
        // during play is a warning, not an error.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].type, OmbraEngine::LogType::Warning);
    }
}

// Gain of a linear release of `length` frames, as the buffer's ramp makes it.
std::vector<float> ReleaseOf(float level, std::int32_t length)
{
    // Frame 0 keeps the full level and the last frame still has level / length, so the ramp itself
    // never reaches zero: 0.5 over 200 frames runs from 0.5 and 0.4975 down to 0.0025.
    std::vector<float> out;
    float g = 1.0f;
    const float step = (0.0f - 1.0f) / float(length);
    for (std::int32_t k = 0; k < length; ++k, g += step)
        out.push_back(level * g);
    return out;
}

// A release split over two chunks starts its second part from its exact
// gain, not the first part's running sum: compared to within rounding.
void ExpectNear(const std::vector<float>& heard, const std::vector<float>& expected)
{
    ASSERT_EQ(heard.size(), expected.size());
    for (std::size_t i = 0; i < heard.size(); ++i)
        ASSERT_NEAR(heard[i], expected[i], 1e-6f) << "frame " << i;
}

TEST(SustainLoopPlayer, ANoteWithoutALoopPlaysToItsReleaseEnd)
{
    TrackRig rig;
    auto note = New<SustainLoopPlayer>(BufferOf(std::vector<float>(4096, 0.5f)));
    // From data frame 100, 900 frames are held and 200 released. The release starts at output
    // frame 900 and crosses the buffer edge at 1024: 124 of its frames fall in the first buffer
    // and 76 in the second.
    ASSERT_TRUE(note->Configure(100, 0, 900, 0, 200, 0));
    note->PlayOn(rig.player, 0, 1.0f);
    std::vector<float> heard = rig.Heard(2);
    EXPECT_EQ(note->get_State(), SustainLoopPlayer::kRelease);
    std::vector<float> expected(900, 0.5f);
    std::vector<float> release = ReleaseOf(0.5f, 200);
    expected.insert(expected.end(), release.begin(), release.end());
    expected.resize(2048, 0.0f);
    ExpectNear(heard, expected);
    EXPECT_FALSE(note->get_Playing());
    EXPECT_EQ(rig.player->get_PoolCount(), 30);
}

TEST(SustainLoopPlayer, AReleaseOfZeroFramesEndsTheNoteAtOnce)
{
    TrackRig rig;
    auto note = New<SustainLoopPlayer>(BufferOf(std::vector<float>(4096, 0.5f)));
    ASSERT_TRUE(note->Configure(0, 0, 300, 0, 0, 0));
    note->PlayOn(rig.player, 0, 1.0f);
    std::vector<float> expected(300, 0.5f);
    expected.resize(1024, 0.0f);
    EXPECT_EQ(rig.Heard(1), expected);
    EXPECT_FALSE(note->get_Playing());
    EXPECT_EQ(rig.player->get_PoolCount(), 30);
}

TEST(SustainLoopPlayer, AReleaseInTheLoopBodyBeginsAtTheCrossfadeStart)
{
    TrackRig rig;
    auto note = New<SustainLoopPlayer>(BufferOf(std::vector<float>(8192, 0.5f)));
    // The loop spans 1000 to 3000 and its crossfade takes the last 500 frames, from 2500. Release
    // is called after 1024 frames, yet the level holds until 2500 and the ramp ends at 2800,
    // inside the third buffer.
    ASSERT_TRUE(note->Configure(0, 0, 1000, 2000, 300, 500));
    note->PlayOn(rig.player, 0, 1.0f);
    std::vector<float> heard = rig.Heard(1);
    EXPECT_EQ(note->get_State(), SustainLoopPlayer::kLoopBody);
    note->Release();
    std::vector<float> rest = rig.Heard(3);
    heard.insert(heard.end(), rest.begin(), rest.end());
    std::vector<float> expected(2500, 0.5f);
    std::vector<float> release = ReleaseOf(0.5f, 300);
    expected.insert(expected.end(), release.begin(), release.end());
    expected.resize(4096, 0.0f);
    ExpectNear(heard, expected);
    EXPECT_FALSE(note->get_Playing());
}

TEST(SustainLoopPlayer, AChunkEndingOnTheLoopEndGoesOnFromTheLoopStart)
{
    TrackRig rig;
    const std::vector<float> data = SustainRamp(4096);
    auto note = New<SustainLoopPlayer>(BufferOf(data));
    // The lead runs from 0 to 1024 and the loop from 1024 to 2048, so both ends fall on buffer
    // edges and the second buffer is 512 frames of body followed by 512 of crossfade.
    ASSERT_TRUE(note->Configure(0, 0, 1024, 1024, 100, 512));
    note->PlayOn(rig.player, 0, 1.0f);
    std::vector<float> first = rig.Heard(1);
    EXPECT_EQ(note->get_State(), SustainLoopPlayer::kLoopBody) << "attack 0 goes straight on";
    std::vector<float> second = rig.Heard(1);
    EXPECT_EQ(second[0], data[1024]);
    // The end of the loop fades out while the 512 frames before the loop start fade in, which
    // leads on into data[1024]. At j = 256 both weigh a half: 0.21875 and 0.09375 give 0.15625.
    for (std::int32_t j = 0; j < 512; j += 64)
    {
        const float t = float(j) / 512.0f;
        EXPECT_NEAR(second[std::size_t(512 + j)],
                    data[std::size_t(1536 + j)] * (1 - t) + data[std::size_t(512 + j)] * t, 1e-5f)
            << "crossfade frame " << j;
    }
    EXPECT_EQ(note->get_State(), SustainLoopPlayer::kLoopBody);
    std::vector<float> third = rig.Heard(1);
    EXPECT_EQ(std::vector<float>(third.begin(), third.begin() + 512),
              std::vector<float>(data.begin() + 1024, data.begin() + 1536));
}

TEST(SustainLoopPlayer, ANoteOnDataShorterThanABufferKeepsLooping)
{
    TrackRig rig;
    auto note = New<SustainLoopPlayer>(BufferOf(std::vector<float>(600, 0.5f)));
    // The loop of 200 to 500 wraps nine times in 3072 frames, more than once within a buffer.
    // Crossfading equal samples gives 0.5 * (1 - t) + 0.5 * t, so the output is constant unless a
    // wrap leaves a gap.
    ASSERT_TRUE(note->Configure(0, 0, 200, 300, 100, 100));
    note->PlayOn(rig.player, 0, 1.0f);
    ExpectNear(rig.Heard(3), std::vector<float>(3072, 0.5f));
    EXPECT_TRUE(note->get_Playing());
}

TEST(SustainLoopPlayer, TheAttackRisesFromTheStart)
{
    TrackRig rig;
    auto note = New<SustainLoopPlayer>(BufferOf(std::vector<float>(4096, 0.5f)));
    // The gain rises linearly over 512 frames, so frame 256 has 0.5 * 256 / 512 = 0.25. The hold
    // after it runs to frame 1512, so one buffer ends in kSustain.
    ASSERT_TRUE(note->Configure(0, 512, 1000, 0, 100, 0));
    note->PlayOn(rig.player, 0, 1.0f);
    std::vector<float> heard = rig.Heard(1);
    EXPECT_EQ(heard[0], 0.0f);
    EXPECT_NEAR(heard[256], 0.25f, 1e-5f);
    EXPECT_EQ(heard[512], 0.5f);
    EXPECT_EQ(note->get_State(), SustainLoopPlayer::kSustain);
}

TEST(SustainLoopPlayer, ALoopEndingPastTheDataIsRefused)
{
    TrackRig rig;
    auto note = New<SustainLoopPlayer>(BufferOf(std::vector<float>(1000, 0.5f)));
    // Configure accepts a loop of 600 to 1400 on 1000 samples; the length of the data is checked
    // in PlayOn, which logs, starts nothing and leaves the pool at its 30 voices.
    ASSERT_TRUE(note->Configure(0, 0, 600, 800, 100, 200));
    LogCapture log;
    note->PlayOn(rig.player, 0, 1.0f);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, Game::ToolkitTexts::kSustainLoopPastData);
    EXPECT_FALSE(note->get_Playing());
    EXPECT_EQ(rig.player->get_PoolCount(), 30);
}

}  // namespace
}  // namespace GameTests::toolkit
