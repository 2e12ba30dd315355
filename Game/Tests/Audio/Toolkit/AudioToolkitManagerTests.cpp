// The toolkit manager without the engine's scene: the set-up with a player
// already assigned, the teardown of its statics, and the audio-clock gap
// watch (with and without a handler, while playing and not).

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Audio/Toolkit/AudioToolkitManager.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "Game/Tests/Audio/Toolkit/VoicePlayerTestSupport.h"

namespace GameTests::toolkit
{
namespace
{

using Game::AudioToolkitManager;

// The player, the latency and the clock have to be in place before Awake, which publishes the
// player as the default, passes the latency on and takes the clock's 3.5 as the start time.
TEST(AudioToolkitManager, AnAssignedPlayerIsTheDefaultAndNoPlayerIsMade)
{
    ToolkitSession session;
    Ref<Game::VoicePlayer> player = MakePlayer();
    auto manager = New<AudioToolkitManager>();
    manager->set_Player(player);
    manager->set_SchedulingLatency(0.25);
    AudioSettingsDouble::s_DspTime = 3.5;
    manager->Awake();
    EXPECT_EQ(AudioToolkitManager::get_Instance(), manager);
    EXPECT_EQ(AudioToolkitManager::get_DefaultPlayer(), player);
    EXPECT_EQ(player->get_TrackCount(), 0) << "no player of its own, so no track either";
    EXPECT_DOUBLE_EQ(Game::AudioOutputInfo::get_StartDspTime(), 3.5);
    EXPECT_DOUBLE_EQ(Game::AudioOutputInfo::get_SchedulingLatency(), 0.25);
    EXPECT_EQ(Game::AudioOutputInfo::get_StreamCacheBlocks(), 2);
    EXPECT_EQ(AudioToolkitManager::AllocateWindow(100)->get_Count(), 100);

    // The teardown clears the statics, but the local reference keeps the player alive, as when an
    // audio callback arrives late.
    manager->OnDestroy();
    EXPECT_FALSE(AudioToolkitManager::get_Instance());
    EXPECT_FALSE(AudioToolkitManager::get_DefaultPlayer());
    EXPECT_FALSE(AudioToolkitManager::get_Allocator());
    EXPECT_FALSE(Game::VoicePlayer::get_Scratch());
    // The player's callbacks after the teardown are silence.
    auto data = FloatsOf({1.0f, 1.0f});
    // The buffer holds ones beforehand, so the player must overwrite it with zeros; returning
    // without touching it would fail.
    player->MixBuffer(data, 2);
    EXPECT_EQ(SamplesOf(data), (std::vector<float>{0.0f, 0.0f}));
}

// A gap is reported when a handler is set and the gap is strictly above 0.1 s. While playing, the
// first 100 frames are exempt, so frame 100 is quiet and frame 101 is not. When not playing, the
// frame number does not matter, as frame 5 shows, but the handler is called without a warning.
// Without a handler even 0.5 s passes unnoticed.
TEST(AudioToolkitManager, TheGapWatchReportsGapsAboveATenthOfASecond)
{
    struct Row
    {
        const char* name;
        bool handler;
        bool playing;
        std::int32_t frame;
        double gap;
        bool reported;
        bool warned;
    };
    const Row rows[] = {
        {"no handler, a long stall", false, true, 500, 0.5, false, false},
        {"exactly 0.1 s", true, true, 500, 0.1, false, false},
        {"0.11 s after frame 100", true, true, 101, 0.11, true, true},
        {"0.11 s in the first 100 frames", true, true, 100, 0.11, false, false},
        {"0.11 s while not playing", true, false, 5, 0.11, true, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ToolkitSession session;
        EngineDouble::Reset();
        EngineDouble::s_FrameCount = row.frame;
        EngineLifeDouble::s_IsPlaying = row.playing;
        // The callback captures this reference by value, so the one-element array is what carries
        // the gap back out; it stays 0 if the handler is never called.
        auto reported = quarn::Array<double>::New(1);
        if (row.handler)
            AudioToolkitManager::set_GapHandler(
                Game::DspGapHandler::FromCallable([reported](double gap) { (*reported)[0] = gap; }));
        auto manager = New<AudioToolkitManager>();
        AudioSettingsDouble::s_DspTime = 0.0;
        // Start runs with the clock at 0 and the watch with it at the row's gap, so the difference
        // is exactly that gap and the 0.1 row really sits on the limit.
        manager->Start();
        AudioSettingsDouble::s_DspTime = row.gap;
        LogCapture log;
        manager->WatchDspClock();
        EXPECT_EQ((*reported)[0] > 0.0, row.reported);
        if (row.reported)
        {
            EXPECT_DOUBLE_EQ((*reported)[0], row.gap);
        }
        // With a handler the last time moves on even when the gap is too small or too early to
        // report, so the next gap is measured from this check.
        EXPECT_DOUBLE_EQ(manager->get_LastDspTime(), row.handler ? row.gap : 0.0)
            << "without a handler the last time stays";
        std::vector<std::string> warnings;
        for (const LogCapture::Line& line : log.Lines())
            if (line.type == OmbraEngine::LogType::Warning)
                warnings.push_back(line.text);
        EXPECT_EQ(warnings.size(), row.warned ? 1u : 0u);
        if (row.warned)
        {
            // The gap is printed with three decimals, so 0.11 reads 0.110.
            EXPECT_EQ(warnings[0],
                      std::string(Game::ToolkitTexts::kDspGapPrefix) + "0.110" + Game::ToolkitTexts::kDspGapSuffix);
        }
        // The playing flag and the frame count are static, so they are put back for the tests that
        // follow.
        EngineLifeDouble::s_IsPlaying = true;
        EngineDouble::Reset();
    }
}

}  // namespace
}  // namespace GameTests::toolkit
