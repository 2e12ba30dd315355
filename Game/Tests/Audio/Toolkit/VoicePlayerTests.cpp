// The voice player's mix called directly with the clock in the test's hand:
// its set-up (pool, master filter, scratch buffer, tracks), voices started
// now and at audio-clock times (refused, due, their exact frame, late
// callbacks), the pool growing, the stop requests, fades, chunk callbacks,
// short and mismatched engine buffers, and a track number checked before a
// voice is taken.

#include <cmath>
#include <cstdint>
#include <vector>

#include "Game/Audio/Toolkit/EffectFilters.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "Game/Tests/Audio/Toolkit/VoicePlayerTestSupport.h"

namespace GameTests::toolkit
{
namespace
{

using Game::Voice;
using Game::VoicePlayer;

// Seconds in one buffer of the default session, 1024 frames at 48000 Hz; a ToolkitSession made
// with other values would not match it.
constexpr double kBuffer = 1024.0 / 48000.0;

TEST(VoicePlayer, AwakeMakesThePoolTheMasterFilterAndTheStream)
{
    ToolkitSession session;
    Ref<VoicePlayer> player = MakePlayer();
    EXPECT_EQ(player->get_PoolCount(), 30);
    Ref<Game::GainClipFilter> master = player->get_MasterFilter();
    ASSERT_TRUE(master);
    EXPECT_EQ(master->get_Slot(), 999);
    EXPECT_EQ(player->get_FilterStack()->GetFilter(999), Ref<Game::AudioFilter>(master));
    EXPECT_FLOAT_EQ(master->get_Gain(), 1.0f);
    EXPECT_TRUE(master->get_Clipping());
    EXPECT_FLOAT_EQ(master->get_Threshold(), 1.0f);
    // The scratch buffer is static and set up by the session, not by the player: 1024 interleaved
    // frames of two channels.
    EXPECT_EQ(VoicePlayer::get_Scratch()->get_Count(), 2 * 1024);
    EXPECT_EQ(player->get_OutputStream()->NumChannels(), 2);
    EXPECT_EQ(player->get_OutputStream()->BufferSizePerChannel(), 1024);
    EXPECT_EQ(Utf8(player->get_OutputStream()->Description()), Game::ToolkitTexts::kOutputStreamPrefix);

    EXPECT_FALSE(player->GetTrack(0));
    player->AddTrack();
    player->AddTrack();
    EXPECT_EQ(player->get_TrackCount(), 2);
    EXPECT_EQ(player->GetTrack(1)->get_Number(), 1);
    EXPECT_FALSE(player->GetTrack(player->get_TrackCount())) << "a number equal to the count is no track";
    EXPECT_FALSE(player->GetTrack(-1));
}

TEST(VoicePlayer, MasterPropertiesReachTheMasterFilter)
{
    ToolkitSession session;
    Ref<VoicePlayer> player = MakePlayer();
    player->set_MasterGain(0.5f);
    player->set_ClipLevel(0.25f);
    BufferClock clock(player);
    // Each of the four samples goes to both channels, which makes eight floats. Gain comes before
    // the clip: the other order would turn the first sample into 0.25 * 0.5 = 0.125.
    player->PlayData(BufferOf({1.0f, 0.4f, -1.0f, 0.2f}), BothChannels(), nullptr, 1.0f);
    std::vector<float> out = clock.Next();
    // 1, 0.4, -1, 0.2 halved, then clipped at +-0.25 (two frames, both channels).
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 8),
              (std::vector<float>{0.25f, 0.25f, 0.2f, 0.2f, -0.25f, -0.25f, 0.1f, 0.1f}));
    // Clipped samples are counted per channel: 1 and -1 exceed the level, each on two channels,
    // while 0.4 halved stays below it.
    EXPECT_EQ(player->get_ClippedCount(), 4);
    player->set_ClipEnabled(false);
    EXPECT_EQ(player->get_ClippedCount(), 0) << "switching the clip off resets the count";
}

TEST(VoicePlayer, AVoiceStartedNowPlaysFromTheNextBuffersFirstFrame)
{
    ToolkitSession session;
    Ref<VoicePlayer> player = MakePlayer();
    BufferClock clock(player);
    Ref<Voice> voice = player->PlayData(BufferOf({0.5f, -0.25f}), BothChannels(), nullptr, 1.0f);
    EXPECT_NE(voice, Voice::get_NullVoice());
    EXPECT_EQ(player->get_PoolCount(), 29);
    std::vector<float> out = clock.Next();
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 6), (std::vector<float>{0.5f, 0.5f, -0.25f, -0.25f, 0, 0}));
    EXPECT_EQ(player->get_PoolCount(), 30) << "a buffer shorter than one DSP buffer ends in its first chunk";
    EXPECT_TRUE(player->get_PlayingList()->IsEmpty());
}

TEST(VoicePlayer, ScheduledStartsBecomeDueAtTheirExactFrame)
{
    struct Row
    {
        const char* name;
        double ahead;  // seconds after the clock at the call
        bool refused;
    };
    // A start is accepted from exactly one buffer ahead; a microsecond less is refused.
    const Row rows[] = {
        {"0.01 s ahead: less than one buffer", 0.01, true},
        {"just under one buffer", kBuffer - 1e-6, true},
        {"0.05 s ahead", 0.05, false},
        {"one buffer ahead", kBuffer, false},
        {"0.3 s ahead", 0.3, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ToolkitSession session;
        Ref<VoicePlayer> player = MakePlayer();
        BufferClock clock(player, 1.0);
        // BufferClock passes its time to the engine clock only in Next, and PlayScheduled is
        // called before the first buffer. Without this line the engine clock would still read 0,
        // and a start at 1.01 would seem far enough ahead.
        AudioSettingsDouble::s_DspTime = clock.Now();
        const double start = clock.Now() + row.ahead;
        Ref<Voice> voice = player->PlayScheduled(Click(), BothChannels(), nullptr, start, 1.0f);
        if (row.refused)
        {
            EXPECT_EQ(voice, Voice::get_NullVoice());
            EXPECT_EQ(player->get_PoolCount(), 30);
            EXPECT_EQ(clock.FirstSound(40), -1) << "a refused start never sounds";
            continue;
        }
        // Due in the first buffer whose clock + one buffer passes the start,
        // at (start - clock) x rate frames, truncated.
        double bufferStart = clock.Now();
        std::int64_t buffersBefore = 0;
        // For 0.05 s ahead, two buffers pass (2048 frames) and about 352 frames of the third, so
        // the click sounds at about frame 2400. Adding one buffer at a time repeats how
        // BufferClock moves on, so both sides round alike before the truncation.
        while (!(start < bufferStart + kBuffer))
        {
            bufferStart += 1024.0 / 48000.0;
            ++buffersBefore;
        }
        const std::int64_t expected = buffersBefore * 1024 + std::int64_t((start - bufferStart) * 48000.0);
        EXPECT_EQ(clock.FirstSound(40), expected);
        EXPECT_EQ(player->get_PoolCount(), 30);
    }
}

TEST(VoicePlayer, ALateCallbackStartsAPastVoiceAtFrameZeroWithoutItsPast)
{
    ToolkitSession session;
    Ref<VoicePlayer> player = MakePlayer();
    BufferClock clock(player);
    std::vector<float> ramp(2048);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i + 1) / 4096.0f;
    // The engine clock still reads 0 here, so 0.05 is more than a buffer ahead and is accepted;
    // the jump of the clock then skips the buffers in which the voice would have come due.
    player->PlayScheduled(BufferOf(ramp), BothChannels(), nullptr, 0.05, 1.0f);
    // The callback comes 100.5 frames after the start.
    clock.Set(0.05 + 100.5 / 48000.0);
    // The extra half frame is truncated, which keeps rounding in the clock from deciding between
    // 99 and 100 skipped frames. Index 2 is frame 1, as the output is stereo, and the next buffer
    // goes on at 100 + 1024 = 1124.
    std::vector<float> out = clock.Next();
    EXPECT_FLOAT_EQ(out[0], ramp[100]) << "written from frame 0, the 100 frames already past skipped";
    EXPECT_FLOAT_EQ(out[2], ramp[101]);
    out = clock.Next();
    EXPECT_FLOAT_EQ(out[0], ramp[1124]);
}

TEST(VoicePlayer, TheThirtyFirstVoiceIsMadeOnDemandAndStaysInThePool)
{
    ToolkitSession session;
    Ref<VoicePlayer> player = MakePlayer();
    BufferClock clock(player);
    // Thirty voices empty the pool and the 31st is made new. As each click ends in its first
    // buffer, all 31 go back, so the pool stays one larger.
    for (int i = 0; i < 31; ++i)
        player->PlayData(Click(), BothChannels(), nullptr, 1.0f);
    EXPECT_EQ(player->get_PoolCount(), 0);
    std::vector<float> out = clock.Next();
    EXPECT_FLOAT_EQ(out[0], 1.0f) << "31 clicks summed, clipped by the master filter";
    EXPECT_EQ(player->get_PoolCount(), 31);
}

TEST(VoicePlayer, StopAllWithFadeFadesTheNextBufferAndEmptiesThePlayingList)
{
    ToolkitSession session;
    Ref<VoicePlayer> player = MakePlayer();
    BufferClock clock(player);
    player->PlayData(BufferOf(std::vector<float>(8192, 0.5f)), BothChannels(), nullptr, 1.0f);
    player->PlayData(BufferOf(std::vector<float>(8192, 0.25f)), BothChannels(), nullptr, 1.0f);
    clock.Next();
    // Both voices still have 7168 frames left, so the silence after the fade comes from the
    // request and not from the end of the data.
    player->StopAllWithFade();
    std::vector<float> out = clock.Next();
    // The ramp covers the whole buffer and scales the sum of both voices, 0.75: frame 512 has half
    // of it, 0.375.
    for (int f : {0, 1, 512, 1023})
    {
        SCOPED_TRACE(f);
        const float g = 1.0f - float(f) / 1024.0f;
        EXPECT_NEAR(out[std::size_t(f) * 2], 0.75f * g, 1e-5f);
        EXPECT_NEAR(out[std::size_t(f) * 2 + 1], 0.75f * g, 1e-5f);
    }
    EXPECT_NEAR(out[2046], 0.75f / 1024.0f, 1e-6f) << "the last frame at 1/frames";
    EXPECT_TRUE(player->get_PlayingList()->IsEmpty());
    EXPECT_EQ(player->get_PoolCount(), 30);
    out = clock.Next();
    EXPECT_EQ(out, std::vector<float>(2048, 0.0f));
}

TEST(VoicePlayer, AFadeRequestedWhileNothingPlaysDoesNotCutTheNextVoice)
{
    ToolkitSession session;
    Ref<VoicePlayer> player = MakePlayer();
    BufferClock clock(player);
    // The empty buffer after the request uses it up. Were it still pending, it would fade the
    // first buffer of the new voice and clear the playing list, and the second buffer, checked
    // below, would be silent.
    player->StopAllWithFade();
    clock.Next();
    player->PlayData(BufferOf(std::vector<float>(4096, 0.5f)), BothChannels(), nullptr, 1.0f);
    clock.Next();
    std::vector<float> out = clock.Next();
    EXPECT_FLOAT_EQ(out[2047], 0.5f);
    EXPECT_FALSE(player->get_PlayingList()->IsEmpty());
}

TEST(VoicePlayer, StopAllAndSilenceSilencesEveryLaterBufferWithVoices)
{
    ToolkitSession session;
    Ref<VoicePlayer> player = MakePlayer();
    BufferClock clock(player);
    player->PlayData(BufferOf(std::vector<float>(4096, 0.5f)), BothChannels(), nullptr, 1.0f);
    clock.Next();
    // The silence outlasts the voices that played at the call: each pass starts a new one and its
    // buffer is still all zeros.
    player->StopAllAndSilence();
    for (int b = 0; b < 3; ++b)
    {
        player->PlayData(BufferOf(std::vector<float>(4096, 0.5f)), BothChannels(), nullptr, 1.0f);
        EXPECT_EQ(clock.Next(), std::vector<float>(2048, 0.0f)) << "buffer " << b;
    }
}

TEST(VoicePlayer, StopAllEmptiesEveryListThroughTheAudioThread)
{
    ToolkitSession session;
    Ref<VoicePlayer> player = MakePlayer();
    BufferClock clock(player);
    // The test puts one voice in each list: the mix moves the first to the playing list, the
    // second stays pending and the third is scheduled.
    player->PlayData(BufferOf(std::vector<float>(8192, 0.5f)), BothChannels(), nullptr, 1.0f);
    clock.Next();
    player->PlayData(Click(), BothChannels(), nullptr, 1.0f);
    player->PlayScheduled(Click(), BothChannels(), nullptr, 1.0, 1.0f);
    player->StopAll();
    EXPECT_TRUE(player->get_PendingList()->IsEmpty());
    EXPECT_TRUE(player->get_ScheduledList()->IsEmpty());
    EXPECT_FALSE(player->get_PlayingList()->IsEmpty()) << "the playing voices wait for the audio thread";
    // Three voices were taken, leaving 27; the pending and the scheduled one are back at once,
    // which makes 29. The playing one returns in the next mix, which cuts it without a fade.
    EXPECT_EQ(player->get_PoolCount(), 29);
    EXPECT_EQ(clock.Next(), std::vector<float>(2048, 0.0f));
    EXPECT_TRUE(player->get_PlayingList()->IsEmpty());
    EXPECT_EQ(player->get_PoolCount(), 30);
}

TEST(VoicePlayer, StopScheduledReturnsOnlyTheScheduledVoices)
{
    ToolkitSession session;
    Ref<VoicePlayer> player = MakePlayer();
    BufferClock clock(player);
    player->PlayScheduled(Click(), BothChannels(), nullptr, 0.5, 1.0f);
    player->PlayScheduled(Click(), BothChannels(), nullptr, 0.6, 1.0f);
    player->PlayData(Click(), BothChannels(), nullptr, 1.0f);
    player->StopScheduled();
    // Two of the three voices taken are back; the one still out of the pool is the voice started
    // now.
    EXPECT_EQ(player->get_PoolCount(), 29);
    EXPECT_EQ(clock.FirstSound(40), 0) << "the voice started now still plays, the scheduled ones never";
    EXPECT_EQ(clock.FirstSound(40), -1);
}

TEST(VoicePlayer, AVoiceReleasesItsBufferWhenItEnds)
{
    ToolkitSession session;
    Ref<VoicePlayer> player = MakePlayer();
    BufferClock clock(player);
    Ref<Game::SampleBuffer> data = Click(100);
    // The test holds one reference of its own, so the voice's retain and release show as a count
    // of 1, 2, then 1.
    data->Retain();
    player->PlayData(data, BothChannels(), nullptr, 1.0f);
    EXPECT_EQ(data->get_ReferenceCount(), 2);
    clock.Next();
    EXPECT_EQ(data->get_ReferenceCount(), 1);
    // The engine clock was at 0 in the last mix, so a start at 0.0 is less than a buffer ahead and
    // is refused.
    EXPECT_EQ(player->PlayScheduled(data, BothChannels(), nullptr, 0.0, 1.0f), Voice::get_NullVoice());
    EXPECT_EQ(data->get_ReferenceCount(), 1) << "a refused start does not retain";
}

TEST(VoicePlayer, ATrackNumberIsCheckedBeforeAVoiceIsTaken)
{
    ToolkitSession session;
    Ref<VoicePlayer> player = MakePlayer();
    player->AddTrack();
    Ref<Game::SampleBuffer> data = Click();
    // With one track the only valid number is 0: 1 equals the count and -1 is below the range.
    // Both calls raise before they take a voice or retain the data, so a failed call leaves
    // nothing to undo.
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { player->PlayDataOnTrack(data, 1, nullptr, 1.0f); }));
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>(
        [&] { player->PlayScheduledOnTrack(data, -1, nullptr, 1.0, 1.0f); }));
    EXPECT_EQ(player->get_PoolCount(), 30);
    EXPECT_EQ(data->get_ReferenceCount(), 0);
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { player->PlayData(nullptr, nullptr, nullptr, 1.0f); }));
    EXPECT_EQ(player->get_PoolCount(), 30);
}

TEST(VoicePlayer, AFadeOutRampsToSilenceAtItsEnd)
{
    ToolkitSession session;
    Ref<VoicePlayer> player = MakePlayer();
    BufferClock clock(player);
    Ref<Voice> voice = player->PlayData(BufferOf(std::vector<float>(4096, 1.0f)), BothChannels(), nullptr, 0.5f);
    // Ends at frame 1536, fading over its last 1024 frames (from 512 on).
    voice->SetFadeOut(1536, 1024);
    std::vector<float> first = clock.Next();
    std::vector<float> second = clock.Next();
    EXPECT_FLOAT_EQ(first[0], 0.5f);
    EXPECT_FLOAT_EQ(first[511 * 2], 0.5f);
    // Frame 768 is 256 frames into the fade: 0.5 * 0.75 = 0.375. In the second buffer, frame 256
    // is the voice's frame 1280, 768 frames into the fade: 0.5 * 0.25 = 0.125.
    EXPECT_NEAR(first[768 * 2], 0.5f * (1.0f - 256.0f / 1024.0f), 1e-3f);
    EXPECT_NEAR(second[256 * 2], 0.5f * (1.0f - 768.0f / 1024.0f), 1e-3f);
    EXPECT_FLOAT_EQ(second[512 * 2], 0.0f) << "the voice ended at frame 1536";
    EXPECT_EQ(player->get_PoolCount(), 30);
}

TEST(VoicePlayer, AChunkCallbackThatWritesItselfKeepsTheVoiceFromWriting)
{
    ToolkitSession session;
    Ref<VoicePlayer> player = MakePlayer();
    BufferClock clock(player);
    // The lambda captures a reference to this array by value, so its writes reach the test.
    auto calls = quarn::Array<std::int32_t>::New(2);
    auto callback =
        Game::VoiceChunkCallback::FromCallable([calls](Ref<Voice> voice, std::int32_t frames, Ref<Floats> output) {
            (*calls)[0] += 1;
            (*calls)[1] = frames;
            (*output)[0] = 0.125f;
            // Marking the chunk as last ends the voice with 3072 frames unplayed; returning false
            // keeps the voice from adding its own samples to what the callback wrote.
            voice->SetLastChunk(true);
            return false;
        });
    player->PlayData(BufferOf(std::vector<float>(4096, 0.5f)), BothChannels(), callback, 1.0f);
    std::vector<float> out = clock.Next();
    EXPECT_EQ((*calls)[0], 1);
    EXPECT_EQ((*calls)[1], 1024);
    EXPECT_FLOAT_EQ(out[0], 0.125f);
    EXPECT_FLOAT_EQ(out[1], 0.0f) << "the voice wrote nothing";
    EXPECT_EQ(player->get_PoolCount(), 30) << "the callback ended the voice";
}

TEST(VoicePlayer, AChunkCutAtTheDataEndStillTellsTheWholeChunk)
{
    ToolkitSession session;
    Ref<VoicePlayer> player = MakePlayer();
    BufferClock clock(player);
    // frames given, whole chunk, marked last
    auto seen = quarn::Array<std::int32_t>::New(3);
    // The callback gets the frames that the data still fills, 600, while ChunkFrames gives the
    // full 1024, and the last-chunk mark is already set when it runs. Returning true lets the
    // voice write.
    auto callback = Game::VoiceChunkCallback::FromCallable([seen](Ref<Voice> voice, std::int32_t frames, Ref<Floats>) {
        (*seen)[0] = frames;
        (*seen)[1] = voice->ChunkFrames();
        (*seen)[2] = voice->IsLastChunk() ? 1 : 0;
        return true;
    });
    player->PlayData(BufferOf(std::vector<float>(600, 0.5f)), BothChannels(), callback, 1.0f);
    std::vector<float> out = clock.Next();
    EXPECT_EQ(std::vector<std::int32_t>(seen->begin(), seen->end()), (std::vector<std::int32_t>{600, 1024, 1}));
    EXPECT_FLOAT_EQ(out[599 * 2], 0.5f);
    EXPECT_FLOAT_EQ(out[600 * 2], 0.0f) << "the voice wrote its data and no more";
}

TEST(VoicePlayer, EngineBuffersOfAnotherSizeOrChannelCount)
{
    ToolkitSession session;
    Ref<VoicePlayer> player = MakePlayer();
    BufferClock clock(player);
    player->PlayData(BufferOf(std::vector<float>(4096, 0.5f)), BothChannels(), nullptr, 1.0f);
    // A shorter buffer: only its 256 frames are mixed, the voice goes on.
    std::vector<float> shortOut = clock.Next(256);
    EXPECT_EQ(shortOut.size(), 512u);
    EXPECT_FLOAT_EQ(shortOut[511], 0.5f);
    EXPECT_FALSE(player->get_PlayingList()->IsEmpty());

    LogCapture log;
    // The session mixes two channels, so a one-channel buffer comes back silent instead of mixed;
    // the message ends with the count received and the count expected.
    std::vector<float> mono = clock.Next(1024, 1);
    EXPECT_EQ(mono, std::vector<float>(1024, 0.0f));
    clock.Next(1024, 1);
    ASSERT_EQ(log.Lines().size(), 1u) << "one report, however many buffers";
    EXPECT_EQ(log.Lines()[0].type, OmbraEngine::LogType::Error);
    EXPECT_EQ(log.Lines()[0].text, std::string(Game::ToolkitTexts::kChannelMismatch) + "1, 2");
}

TEST(VoicePlayer, WithoutTheToolkitSetUpTheMixIsSilence)
{
    Ref<VoicePlayer> player;
    {
        // The inner scope ends the session while the player and its unfinished voice live on: the
        // allocator is gone and the scratch buffer released by the time MixBuffer is called.
        ToolkitSession session;
        player = MakePlayer();
        player->PlayData(BufferOf(std::vector<float>(4096, 0.5f)), BothChannels(), nullptr, 1.0f);
    }
    OutputFormat format;
    // The buffer starts filled with ones, so the zeros show that MixBuffer clears it rather than
    // leaving it as it came.
    auto data = FloatsOf({1.0f, 1.0f, 1.0f, 1.0f});
    player->MixBuffer(data, 2);
    EXPECT_EQ(SamplesOf(data), (std::vector<float>{0, 0, 0, 0}));
}

TEST(VoicePlayer, OutputFiltersRunInSlotOrderBeforeTheMaster)
{
    ToolkitSession session;
    Ref<VoicePlayer> player = MakePlayer();
    BufferClock clock(player);
    Ref<Game::AudioFilter> gain = player->get_FilterStack()->AddFilter<Game::GainClipFilter>(10);
    quarn::Cast<Game::GainClipFilter>(gain)->set_Gain(4.0f);
    // 0.5 * 4 = 2 is cut to 1, while 0.125 * 4 = 0.5 passes. With the master first, 0.5 would pass
    // the clip and come out as 2.
    player->PlayData(BufferOf({0.5f, 0.125f}), BothChannels(), nullptr, 1.0f);
    std::vector<float> out = clock.Next();
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 4), (std::vector<float>{1.0f, 1.0f, 0.5f, 0.5f}))
        << "times 4, then clipped at 1 by the master at 999";
}

}  // namespace
}  // namespace GameTests::toolkit
