// Playback handles on a voice player whose mix the test calls: the eight
// starts and where their voice goes, a second start ignored, scheduled
// starts refused or queued, end times, the state through a voice's chunks,
// refused and failing starts that leave the handle free to start again, and
// the data retained before the voice is queued.

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Audio/Toolkit/PlaybackHandle.h"
#include "Game/Tests/Audio/Toolkit/VoicePlayerTestSupport.h"

namespace GameTests::toolkit
{
namespace
{

using Game::PlaybackHandle;
using Game::Voice;
using Game::VoicePlayer;

// Length of one output buffer in seconds. A scheduled start is judged by whether it lies at least
// this far ahead.
constexpr double kHandleBuffer = 1024.0 / 48000.0;

// Immediate starts wait in the pending list and timed ones in the scheduled list; the sum shows
// that a start queued one voice in total, or none.
std::int32_t Queued(const Ref<VoicePlayer>& player)
{
    return player->get_PendingList()->Count() + player->get_ScheduledList()->Count();
}

// One way of starting a handle, with the list and the target its voice should end up with.
// Immediate starts ignore the time they are passed.
struct StartCase
{
    const char* name;
    void (*start)(PlaybackHandle&, Ref<VoicePlayer>, double at);
    bool scheduled;
    bool onTrack;
};

TEST(PlaybackHandle, EachStartQueuesOneVoiceWhereItSays)
{
    // Four buffers past the clock value set below, so the scheduled rows are far enough ahead to
    // be accepted.
    const double at = 0.25 + 4 * kHandleBuffer;
    const std::vector<StartCase> cases = {
        {"Play", [](PlaybackHandle& h, Ref<VoicePlayer>, double at) { h.Play(0.5); }, false, false},
        {"PlayOn", [](PlaybackHandle& h, Ref<VoicePlayer> p, double at) { h.PlayOn(p, 0.5); }, false, false},
        {"PlayOnTrack", [](PlaybackHandle& h, Ref<VoicePlayer>, double at) { h.PlayOnTrack(1, 0.5); }, false, true},
        {"PlayOnPlayerTrack", [](PlaybackHandle& h, Ref<VoicePlayer> p, double at) { h.PlayOnPlayerTrack(p, 1, 0.5); },
         false, true},
        {"PlayScheduled", [](PlaybackHandle& h, Ref<VoicePlayer>, double at) { h.PlayScheduled(at, 0.5); }, true,
         false},
        {"PlayScheduledOn", [](PlaybackHandle& h, Ref<VoicePlayer> p, double at) { h.PlayScheduledOn(p, at, 0.5); },
         true, false},
        {"PlayScheduledOnTrack",
         [](PlaybackHandle& h, Ref<VoicePlayer>, double at) { h.PlayScheduledOnTrack(1, at, 0.5); }, true, true},
        {"PlayScheduledOnPlayerTrack",
         [](PlaybackHandle& h, Ref<VoicePlayer> p, double at) { h.PlayScheduledOnPlayerTrack(p, 1, at, 0.5); }, true,
         true},
    };
    for (const StartCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        ToolkitSession session;
        Ref<VoicePlayer> player = MakePlayer();
        player->AddTrack();
        // The track starts use index 1, which needs a second track.
        player->AddTrack();
        // The starts that take no player use this one; without it they would raise.
        Game::AudioToolkitManager::set_DefaultPlayer(player);
        // Set before the start, since an immediate start counts its end time from here: 0.25 +
        // 2.0.
        AudioSettingsDouble::s_DspTime = 0.25;
        Ref<Game::SampleBuffer> data = Click();
        Ref<Game::FixedPanGains> pan = BothChannels();
        auto handle = New<PlaybackHandle>(data, pan);
        handle->set_Duration(2.0);
        row.start(*handle, player, at);
        // The gain differs from the 0.5 of the first start, so the gain check below would also
        // show if this call had got through.
        handle->Play(1.0);  // ignored: the handle is started
        EXPECT_EQ(handle->get_State(), PlaybackHandle::kStarted);
        EXPECT_EQ(data->get_ReferenceCount(), 1) << "retained once, before the voice is queued";
        Ref<Game::VoiceList> list = row.scheduled ? player->get_ScheduledList() : player->get_PendingList();
        // Stops the row here if the list is empty, as its head is read next.
        ASSERT_EQ(list->Count(), 1);
        // With one voice in the expected list, a total of 1 means the other list is empty.
        EXPECT_EQ(Queued(player), 1);
        Ref<Voice> voice = list->head;
        EXPECT_FLOAT_EQ(voice->Gain(), 0.5f);
        EXPECT_TRUE(voice->chunkCallback);
        // A voice goes either to a track or to the handle's own pan, never to both: on a track the
        // pan passed to the handle isn't used.
        if (row.onTrack)
        {
            EXPECT_EQ(voice->Track(), player->GetTrack(1));
            EXPECT_FALSE(voice->PanTarget());
        }
        else
        {
            EXPECT_FALSE(voice->Track());
            EXPECT_EQ(voice->PanTarget(), Ref<quarn::Object>(pan));
        }
        if (row.scheduled)
        {
            // The requested time must arrive unrounded, so it is compared exactly.
            EXPECT_EQ(voice->get_StartTime(), at);
            EXPECT_EQ(handle->get_EndTime(), at + 2.0);
        }
        else
        {
            EXPECT_EQ(handle->get_EndTime(), 0.25 + 2.0);
        }
    }
}

TEST(PlaybackHandle, AScheduledStartLessThanABufferAheadLeavesTheHandleIdle)
{
    ToolkitSession session;
    Ref<VoicePlayer> player = MakePlayer();
    AudioSettingsDouble::s_DspTime = 1.0;
    Ref<Game::SampleBuffer> data = Click();
    auto handle = New<PlaybackHandle>(data, BothChannels());
    handle->set_Duration(0.5);

    // Half a buffer ahead is too late to be honoured. The start is dropped without an exception,
    // so a caller learns of it only from the state, or from the end time that stays at -1.
    handle->PlayScheduledOn(player, 1.0 + 0.5 * kHandleBuffer, 1.0);
    EXPECT_EQ(Queued(player), 0);
    EXPECT_EQ(handle->get_State(), PlaybackHandle::kIdle);
    EXPECT_EQ(handle->get_EndTime(), -1.0);
    // A refused start must not keep the sample retained.
    EXPECT_EQ(data->get_ReferenceCount(), 0);

    // Free to start again: two buffers ahead is honoured.
    handle->PlayScheduledOn(player, 1.0 + 2 * kHandleBuffer, 1.0);
    ASSERT_EQ(player->get_ScheduledList()->Count(), 1);
    EXPECT_EQ(player->get_ScheduledList()->head->get_StartTime(), 1.0 + 2 * kHandleBuffer);
    EXPECT_EQ(handle->get_State(), PlaybackHandle::kStarted);
    EXPECT_EQ(handle->get_EndTime(), 1.0 + 2 * kHandleBuffer + 0.5);
}

TEST(PlaybackHandle, AFailingStartRaisesAndLeavesTheHandleIdle)
{
    ToolkitSession session;
    Ref<VoicePlayer> player = MakePlayer();
    Ref<Game::SampleBuffer> data = Click();

    // With no sample the start raises, and the state must not be left at started, or later starts
    // would be ignored.
    auto noSample = New<PlaybackHandle>(nullptr, BothChannels());
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { noSample->PlayOn(player, 1.0); }));
    EXPECT_EQ(noSample->get_State(), PlaybackHandle::kIdle);

    auto handle = New<PlaybackHandle>(data, BothChannels());
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { handle->Play(1.0); })) << "no default player yet";
    EXPECT_EQ(handle->get_State(), PlaybackHandle::kIdle);
    // No track was added to this player, so even index 0 is out of range.
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { handle->PlayOnPlayerTrack(player, 0, 1.0); }));
    EXPECT_EQ(handle->get_State(), PlaybackHandle::kIdle);
    // Checked after both failures: whatever a start had retained by the time it failed must have
    // been released.
    EXPECT_EQ(data->get_ReferenceCount(), 0);

    // The same handle that failed twice now starts normally, and the total of 1 shows that the
    // failed attempts queued nothing.
    handle->PlayOn(player, 1.0);
    EXPECT_EQ(handle->get_State(), PlaybackHandle::kStarted);
    EXPECT_EQ(Queued(player), 1);
}

// The state after each buffer while a voice longer than three buffers plays
// (and after each buffer once a stop is requested).
TEST(PlaybackHandle, StateFollowsTheVoiceAndComesBackToIdle)
{
    struct TraceCase
    {
        const char* name;
        std::int32_t stopAfter;  // buffers before RequestStop; -1 never
        std::vector<std::int32_t> states;
    };
    // The source has 3 * 1024 + 10 = 3082 frames. Three buffers leave 10 frames for the fourth,
    // which ends the voice, so the state is already 0 after it. In the second row the stop comes
    // before the second buffer, and that buffer already leaves the handle idle.
    const std::vector<TraceCase> cases = {
        {"plays to its end", -1, {2, 2, 2, 0, 0}},
        {"stopped after the first buffer", 1, {2, 0, 0, 0, 0}},
    };
    for (const TraceCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        ToolkitSession session;
        Ref<VoicePlayer> player = MakePlayer();
        BufferClock clock(player);
        Ref<Game::SampleBuffer> data = BufferOf(std::vector<float>(3 * 1024 + 10, 0.25f));
        auto handle = New<PlaybackHandle>(data, BothChannels());
        handle->PlayOn(player, 1.0);
        std::vector<std::int32_t> states;
        for (std::size_t b = 0; b < row.states.size(); ++b)
        {
            // Asked before the mix, so the request takes effect in the buffer mixed right after
            // it. The -1 never matches, as b starts at 0.
            if (std::int32_t(b) == row.stopAfter)
                handle->RequestStop();
            std::vector<float> out = clock.Next();
            states.push_back(handle->get_State());
        }
        EXPECT_EQ(states, row.states);
        // Both ways of ending must return the voice to the pool and release the sample.
        EXPECT_EQ(player->get_PoolCount(), 30);
        EXPECT_EQ(data->get_ReferenceCount(), 0);
    }
}

TEST(PlaybackHandle, AnIdleHandleStartsAgainAfterItsVoiceEnded)
{
    ToolkitSession session;
    Ref<VoicePlayer> player = MakePlayer();
    BufferClock clock(player);
    auto handle = New<PlaybackHandle>(Click(), BothChannels());
    handle->PlayOn(player, 1.0);
    std::vector<float> first = clock.Next();
    EXPECT_EQ(first[0], 1.0f);
    // The click is shorter than a buffer, so one mix is enough to bring the handle back to idle,
    // where a start is accepted again.
    EXPECT_EQ(handle->get_State(), PlaybackHandle::kIdle);
    handle->PlayOn(player, 1.0);
    EXPECT_EQ(handle->get_State(), PlaybackHandle::kStarted);
    std::vector<float> second = clock.Next();
    // Full level on the first frame shows that the second start reads the sample from its
    // beginning and not from where the first one stopped.
    EXPECT_EQ(second[0], 1.0f);
}

}  // namespace
}  // namespace GameTests::toolkit
