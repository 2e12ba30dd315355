// The voice player with a real audio thread: a pump thread calls the mix
// buffer after buffer, its clock moving on, while the main thread starts
// voices now and on the clock, stops them, mutes and claims tracks, adds and
// removes filters and tracks, and frees the pooled windows the audio thread
// released. Every step is bounded by a watchdog; run under the thread
// sanitizer (OMBRA_SANITIZE=thread) this is the player's race check. Run it
// there with QUARN_GC_STRESS=0: the collector stops the attached threads
// with signals that do not get through the sanitizer, so a collection while
// the pump runs aborts the program.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "Game/Audio/Toolkit/EffectFilters.h"
#include "Game/Tests/Audio/Toolkit/VoicePlayerTestSupport.h"
#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"

namespace GameTests::toolkit
{

// Fills its track with a quiet constant when it holds the claim.
class PumpFeeder final : public quarn::Object, public Game::TrackContributor
{
public:
    bool Fill(Ref<Game::SampleBuffer> trackBuffer, std::int32_t) override
    {
        for (std::int32_t i = 0; i < trackBuffer->get_Count(); ++i)
            trackBuffer->set_Item(i, 0.01f);
        return true;
    }
    QUARN_CLASS("GameTests", PumpFeeder, quarn::Object) { QUARN_IMPLEMENTS(Game::TrackContributor); }
};

namespace
{

using Game::VoicePlayer;

TEST(VoicePlayerThreads, StartsStopsMutesClaimsAndFilterChangesAgainstTheAudioThread)
{
    testsupport::DeadlockGuard guard("the voice player against its audio thread");
    ToolkitSession session;
    Ref<VoicePlayer> player = MakePlayer();
    Ref<Game::MixTrack> track = player->AddTrack();
    auto feeder = New<PumpFeeder>();
    auto pan = BothChannels();
    AudioPump pump(player);
    ASSERT_TRUE(pump.WaitBuffers(2));

    for (int round = 0; round < 200; ++round)
    {
        // Pooled windows: released on the audio thread, freed here.
        Ref<Game::SampleBuffer> window = Game::AudioToolkitManager::AllocateWindow(1500);
        player->PlayData(window, pan, nullptr, 0.5f);
        player->PlayDataOnTrack(Click(700), 0, nullptr, 1.0f);
        const double now = AudioSettingsDouble::s_DspTime.load();
        player->PlayScheduled(Click(300), pan, nullptr, now + 0.03, 1.0f);
        player->PlayScheduledOnTrack(Click(300), 0, nullptr, now + 0.05, 1.0f);
        track->set_Mute(round % 3 == 0);
        track->set_Pan(float(round % 5) / 4.0f);
        if (round % 4 == 0)
            track->ClaimExclusive(feeder);
        else if (round % 4 == 2)
            track->ReleaseExclusive(feeder);
        if (round % 2 == 0)
        {
            player->get_FilterStack()->AddFilter<Game::WaveFolderFilter>(10);
            track->get_FilterStack()->AddFilter<Game::TremoloFilter>(5);
        }
        else
        {
            player->get_FilterStack()->RemoveFilter(10);
            track->get_FilterStack()->RemoveFilter(5);
        }
        if (round % 25 == 10)
            player->AddTrack();
        if (round % 25 == 20)
            player->RemoveTrack(player->GetTrack(player->get_TrackCount() - 1));
        if (round % 17 == 0)
            player->StopAllWithFade();
        if (round % 29 == 0)
            player->StopAll();
        if (round % 13 == 0)
            player->StopScheduled();
        Game::SampleBuffer::RunPendingDiscards();
        // One buffer a round keeps the windows in flight few.
        ASSERT_TRUE(pump.WaitBuffers(1));
    }

    // Everything stops and comes back: the voices to the pool, the windows
    // to the allocator.
    player->StopAll();
    ASSERT_TRUE(pump.WaitBuffers(3));
    pump.Stop();
    Game::SampleBuffer::RunPendingDiscards();
    EXPECT_TRUE(player->get_PlayingList()->IsEmpty());
    EXPECT_TRUE(player->get_PendingList()->IsEmpty());
    EXPECT_TRUE(player->get_ScheduledList()->IsEmpty());
    EXPECT_GE(player->get_PoolCount(), 30);
    for (const Game::ChunkInfo& chunk : *Game::AudioToolkitManager::get_Allocator()->GetChunkInfos())
        EXPECT_EQ(chunk.allocatedLength, 0) << "chunk " << chunk.index << " still held";
    EXPECT_GT(pump.Buffers(), 20);
}

TEST(VoicePlayerThreads, TheTeardownWaitsForTheCallbackInFlight)
{
    testsupport::DeadlockGuard guard("the toolkit teardown against a callback");
    Ref<VoicePlayer> player;
    {
        ToolkitSession session;
        player = MakePlayer();
        // A callback that is still inside the mix when the teardown starts.
        std::atomic<bool> inside{false};
        std::atomic<bool> release{false};
        player->add_BeforeMix(Game::PlayerHook::FromCallable([&inside, &release] {
            inside.store(true);
            while (!release.load())
                PauseBriefly();
        }));
        player->PlayData(BufferOf(std::vector<float>(4096, 0.5f)), BothChannels(), nullptr, 1.0f);
        std::atomic<float> heard{0.0f};
        std::thread audio([&] {
            quarn::ThreadAttachment attached;
            auto data = Floats::New(2048);
            player->MixBuffer(data, 2);
            heard.store((*data)[0]);
        });
        ASSERT_TRUE(WaitUntilTrue([&] { return inside.load(); }));
        std::thread teardown([&] {
            quarn::ThreadAttachment attached;
            Game::VoicePlayer::ReleaseShared();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(Game::VoicePlayer::get_Scratch()) << "the scratch buffer stays while the callback runs";
        release.store(true);
        teardown.join();
        audio.join();
        EXPECT_FLOAT_EQ(heard.load(), 0.5f) << "the callback finished its buffer";
        EXPECT_FALSE(Game::VoicePlayer::get_Scratch());
    }
}

}  // namespace
}  // namespace GameTests::toolkit

QUARN_DEFINE_INLINE(GameTests::toolkit::PumpFeeder);
