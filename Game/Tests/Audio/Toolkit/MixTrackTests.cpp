// Mix tracks of a voice player: their gains and stereo position, the first
// writer of a buffer, tracks mixed into the output through their filters,
// the mute ramp, the stream that sees every buffer, the exclusive
// contributor and the write count of a buffer.

#include <cstdint>
#include <vector>

#include "Game/Audio/Toolkit/EffectFilters.h"
#include "Game/Audio/Toolkit/MixTrack.h"
#include "Game/Tests/Audio/Toolkit/VoicePlayerTestSupport.h"

namespace GameTests::toolkit
{
namespace
{

using Game::MixTrack;
using Game::VoicePlayer;

// Notes what its stream publishes: how many buffers, how many marked empty,
// and channel 0's first value of the last one.
class TrackStreamProbe final : public quarn::Object, public Game::AudioStreamClient
{
public:
    std::int32_t buffers = 0;
    std::int32_t empties = 0;
    float first = 0.0f;
    float last = 0.0f;

    // The empty flag is read before the data: an empty buffer is counted in both totals but leaves
    // first and last as they were, so a test that reads them after an empty buffer sees the values
    // of the last filled one.
    void HandleStream(Ref<Floats> data, std::int32_t offset, bool empty, Ref<quarn::Object>) override
    {
        ++buffers;
        if (empty)
        {
            ++empties;
            return;
        }
        first = (*data)[offset];
        // Reads 1024 samples on from offset, so the stream has to hand over at least a whole
        // 1024-sample mono buffer.
        last = (*data)[offset + 1023];
    }

    QUARN_CLASS("GameTests", TrackStreamProbe, quarn::Object) { QUARN_IMPLEMENTS(Game::AudioStreamClient); }
};

// Fills the track's buffer with a constant.
class TrackFeeder final : public quarn::Object, public Game::TrackContributor
{
public:
    float value = 0.25f;
    std::int32_t fills = 0;

    // Overwrites the whole mono buffer instead of adding to it, so whatever was there does not
    // show in the result. The fills count lets a test tell which of two feeders the track called.
    bool Fill(Ref<Game::SampleBuffer> trackBuffer, std::int32_t) override
    {
        ++fills;
        for (std::int32_t i = 0; i < trackBuffer->get_Count(); ++i)
            trackBuffer->set_Item(i, value);
        return true;
    }

    QUARN_CLASS("GameTests", TrackFeeder, quarn::Object) { QUARN_IMPLEMENTS(Game::TrackContributor); }
};

TEST(MixTrack, GainsFollowTheGainAndThePan)
{
    ToolkitSession session;
    Ref<VoicePlayer> player = MakePlayer();
    Ref<MixTrack> track = player->AddTrack();
    // A new track behaves as gain 1 at the centre: each side gets half.
    EXPECT_FLOAT_EQ(track->GetChannelGain(0), 0.5f);
    EXPECT_FLOAT_EQ(track->GetChannelGain(1), 0.5f);
    struct Row
    {
        float pan;
        float gain;
        float left;
        float right;
    };
    // Left is gain * (1 - pan) and right is gain * pan. For the first row that is 0.8 * 0.75 = 0.6
    // and 0.8 * 0.25 = 0.2; the other two rows are the hard left and hard right ends.
    const Row rows[] = {{0.25f, 0.8f, 0.6f, 0.2f}, {0.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 0.5f, 0.0f, 0.5f}};
    for (const Row& row : rows)
    {
        track->set_Pan(row.pan);
        track->set_Gain(row.gain);
        EXPECT_FLOAT_EQ(track->GetChannelGain(0), row.left) << row.pan << ", " << row.gain;
        EXPECT_FLOAT_EQ(track->GetChannelGain(1), row.right) << row.pan << ", " << row.gain;
    }
    EXPECT_FLOAT_EQ(track->GetChannelGain(5), -1.0f) << "no channel 5 on a stereo output";
    track->SetChannelGain(5, 0.9f);
    EXPECT_FLOAT_EQ(track->GetChannelGain(5), -1.0f);
    // A gain set by channel replaces what pan and gain had given it, here the 0.5 left by the last
    // row.
    track->SetChannelGain(1, 0.9f);
    EXPECT_FLOAT_EQ(track->GetChannelGain(1), 0.9f);
}

TEST(MixTrack, TheFirstWriterClearsTheBufferAndWritesFromItsOffset)
{
    ToolkitSession session;
    Ref<VoicePlayer> player = MakePlayer();
    Ref<MixTrack> track = player->AddTrack();
    Ref<Game::SampleBuffer> buffer = track->get_Buffer();
    // Stale non-zero samples make the clearing visible: without it, frame 99 would still read 9.
    for (std::int32_t i = 0; i < 1024; ++i)
        buffer->set_Item(i, 9.0f);
    Ref<Game::SampleBuffer> ones = BufferOf(std::vector<float>(1024, 1.0f));
    // Starts at frame 100 and runs 924 frames, which ends exactly at the buffer's 1024.
    track->AddVoice(ones, 0, 100, 924, 0.5f);
    EXPECT_FLOAT_EQ(buffer->get_Item(99), 0.0f) << "cleared before frame 100";
    EXPECT_FLOAT_EQ(buffer->get_Item(100), 0.5f);
    EXPECT_FLOAT_EQ(buffer->get_Item(1023), 0.5f);
    track->AddVoice(ones, 0, 0, 1024, 1.0f);
    EXPECT_FLOAT_EQ(buffer->get_Item(0), 1.0f) << "a second writer adds";
    // 0.5 from the first writer plus 1.0 from the second. A second clearing would leave 1.0 here.
    EXPECT_FLOAT_EQ(buffer->get_Item(100), 1.5f);
    // The count is read from the class, not from a track. No mix runs in this test, so both direct
    // AddVoice calls are still counted.
    EXPECT_EQ(MixTrack::get_WriteCount(), 2);
}

TEST(MixTrack, VoicesOnATrackAreMixedThroughItsGainsAndFilters)
{
    ToolkitSession session;
    Ref<VoicePlayer> player = MakePlayer();
    Ref<MixTrack> track = player->AddTrack();
    track->set_Pan(0.25f);
    track->set_Gain(0.8f);
    Ref<Game::AudioFilter> filter = track->get_FilterStack()->AddFilter<Game::GainClipFilter>(1);
    quarn::Cast<Game::GainClipFilter>(filter)->set_Gain(0.5f);
    BufferClock clock(player);
    clock.Next();
    // 4096 samples last four buffers, so the voice cannot end inside the one checked.
    player->PlayDataOnTrack(BufferOf(std::vector<float>(4096, 1.0f)), 0, nullptr, 1.0f);
    std::vector<float> out = clock.Next();
    // The filter halves the voice to 0.5, then the track gains of 0.6 and 0.2 give 0.3 on the left
    // and 0.1 on the right.
    EXPECT_NEAR(out[0], 0.3f, 1e-6f);
    EXPECT_NEAR(out[1], 0.1f, 1e-6f);
    // Index 2047 is the right channel of the last frame, so the level holds to the end of the
    // buffer.
    EXPECT_NEAR(out[2047], 0.1f, 1e-6f);
}

TEST(MixTrack, AMuteGivesOneRampedBufferThenSilenceAndTheStreamSeesIt)
{
    ToolkitSession session;
    Ref<VoicePlayer> player = MakePlayer();
    Ref<MixTrack> track = player->AddTrack();
    // Hard left at gain 1 makes the left output equal to the track's own samples, so the probe and
    // the output can be held to the same numbers.
    track->set_Pan(0.0f);
    track->set_Gain(1.0f);
    auto probe = New<TrackStreamProbe>();
    track->get_OutputStream()->AddClient(probe);
    BufferClock clock(player);
    clock.Next();
    // Eight buffers of sound. Six mixes follow, so even if the voice moves on while muted it has
    // not run out when the unmute is checked.
    player->PlayDataOnTrack(BufferOf(std::vector<float>(1024 * 8, 1.0f)), 0, nullptr, 1.0f);
    clock.Next();
    track->set_Mute(true);
    const std::int32_t before = probe->buffers;
    std::vector<float> ramped = clock.Next();
    EXPECT_EQ(probe->buffers, before + 1) << "the stream gets the muted buffer once";
    EXPECT_FLOAT_EQ(probe->first, 1.0f);
    // The ramp falls by 1/1024 a frame from 1, so frame 1023 holds 1 - 1023/1024. The probe sees
    // the same values as the output: the ramp is already in the samples the stream gets.
    EXPECT_NEAR(probe->last, 1.0f / 1024.0f, 1e-6f);
    EXPECT_FLOAT_EQ(ramped[0], 1.0f);
    EXPECT_NEAR(ramped[1023 * 2], 1.0f / 1024.0f, 1e-6f);
    EXPECT_EQ(clock.Next(), std::vector<float>(2048, 0.0f)) << "then silence";
    EXPECT_EQ(clock.Next(), std::vector<float>(2048, 0.0f));

    track->set_Mute(false);
    std::vector<float> up = clock.Next();
    EXPECT_FLOAT_EQ(up[0], 0.0f);
    EXPECT_GT(up[1023 * 2], 0.99f) << "an unmute ramps up across one buffer";
    // The ramp belongs to one buffer only; the next one starts at full gain.
    EXPECT_FLOAT_EQ(clock.Next()[0], 1.0f);
}

TEST(MixTrack, AnEmptyTrackIsPublishedEmptyAndAddsNothing)
{
    ToolkitSession session;
    Ref<VoicePlayer> player = MakePlayer();
    Ref<MixTrack> track = player->AddTrack();
    auto probe = New<TrackStreamProbe>();
    track->get_OutputStream()->AddClient(probe);
    BufferClock clock(player);
    // With neither a voice nor a contributor the track still publishes, once, with the empty flag
    // set.
    EXPECT_EQ(clock.Next(), std::vector<float>(2048, 0.0f));
    EXPECT_EQ(probe->buffers, 1);
    EXPECT_EQ(probe->empties, 1);
    track->get_OutputStream()->RemoveClient(probe);
    clock.Next();
    EXPECT_EQ(probe->buffers, 1) << "a removed client hears nothing";
}

TEST(MixTrack, OneContributorAtATime)
{
    ToolkitSession session;
    Ref<VoicePlayer> player = MakePlayer();
    Ref<MixTrack> track = player->AddTrack();
    auto first = New<TrackFeeder>();
    auto second = New<TrackFeeder>();
    EXPECT_TRUE(track->ReleaseExclusive(second)) << "no owner: a release succeeds";
    EXPECT_TRUE(track->ClaimExclusive(first));
    EXPECT_TRUE(track->ClaimExclusive(first)) << "the owner again";
    EXPECT_FALSE(track->ClaimExclusive(second));
    EXPECT_FALSE(track->ReleaseExclusive(second)) << "the wrong object";

    BufferClock clock(player);
    std::vector<float> out = clock.Next();
    // The refused claim and the refused release left the first feeder as owner, so it is the one
    // asked to fill.
    EXPECT_EQ(first->fills, 1);
    // The feeder's 0.25 through the default centre gain of 0.5.
    EXPECT_FLOAT_EQ(out[0], 0.125f) << "the contributor's buffer is mixed without any voice";
    EXPECT_FLOAT_EQ(out[1], 0.125f);

    // Ownership changes hands only through the owner's release, after which the claim refused
    // before succeeds.
    EXPECT_TRUE(track->ReleaseExclusive(first));
    EXPECT_TRUE(track->ClaimExclusive(second));
    clock.Next();
    EXPECT_EQ(second->fills, 1);
    EXPECT_EQ(first->fills, 1);
}

TEST(MixTrack, TheWriteCountStartsAgainEveryBuffer)
{
    ToolkitSession session;
    Ref<VoicePlayer> player = MakePlayer();
    player->AddTrack();
    player->AddTrack();
    BufferClock clock(player);
    player->PlayDataOnTrack(BufferOf(std::vector<float>(4096, 0.1f)), 0, nullptr, 1.0f);
    player->PlayDataOnTrack(BufferOf(std::vector<float>(4096, 0.1f)), 1, nullptr, 1.0f);
    // Exactly one buffer long, so it writes in the first mix and not in the second.
    player->PlayDataOnTrack(BufferOf(std::vector<float>(1024, 0.1f)), 1, nullptr, 1.0f);
    clock.Next();
    // One voice on track 0 and two on track 1: the count covers the tracks together. A running
    // total would reach 5 after the next buffer instead of 2.
    EXPECT_EQ(MixTrack::get_WriteCount(), 3);
    clock.Next();
    EXPECT_EQ(MixTrack::get_WriteCount(), 2) << "the short voice ended";
}

TEST(MixTrack, RemovingATrackRenumbersTheLaterOnes)
{
    ToolkitSession session;
    Ref<VoicePlayer> player = MakePlayer();
    Ref<MixTrack> a = player->AddTrack();
    Ref<MixTrack> b = player->AddTrack();
    Ref<MixTrack> c = player->AddTrack();
    player->RemoveTrack(b);
    EXPECT_EQ(player->get_TrackCount(), 2);
    // Numbers start at 0, so c moves from 2 to 1, and playing on track 1 below reaches it.
    EXPECT_EQ(player->GetTrack(1), c);
    EXPECT_EQ(c->get_Number(), 1);
    // The Ref still holds the object after removal, so its state can be read even though the
    // engine's own test reports it as destroyed.
    EXPECT_FALSE(b->get_Active());
    EXPECT_FALSE(OmbraEngine::Object::op_Implicit(b)) << "destroyed";
    BufferClock clock(player);
    player->PlayDataOnTrack(Click(), 1, nullptr, 1.0f);
    EXPECT_FLOAT_EQ(clock.Next()[0], 0.5f) << "through track c at its centre";
    (void)a;
}

TEST(MixTrack, ADisabledTrackIsSkippedUntilThePlayerIsEnabledAgain)
{
    ToolkitSession session;
    Ref<VoicePlayer> player = MakePlayer();
    Ref<MixTrack> track = player->AddTrack();
    BufferClock clock(player);
    // Disabling the player also makes its tracks inactive; a click sent to one meanwhile adds
    // nothing to the next buffer.
    player->OnDisable();
    EXPECT_FALSE(track->get_Active());
    player->PlayDataOnTrack(Click(), 0, nullptr, 1.0f);
    EXPECT_EQ(clock.Next(), std::vector<float>(2048, 0.0f));
    player->OnEnable();
    // A new click is played after enabling, so the check does not depend on the earlier one being
    // kept.
    player->PlayDataOnTrack(Click(), 0, nullptr, 1.0f);
    EXPECT_FLOAT_EQ(clock.Next()[0], 0.5f);
}

}  // namespace
}  // namespace GameTests::toolkit

// These stand at global scope and so need the full names. The classes live in an unnamed
// namespace, whose members can be named through the enclosing one within this source file.
QUARN_DEFINE_INLINE(GameTests::toolkit::TrackStreamProbe);
QUARN_DEFINE_INLINE(GameTests::toolkit::TrackFeeder);
