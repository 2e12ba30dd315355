// Audio source playback: the start at the next update or on the DSP clock,
// pauses that move a scheduled start, resuming and restarting, one-shots,
// Stop and its stop list, IsPlaying while nothing runs in the kit yet,
// channels that end, disabled sources, and the audio manager's close and
// reset of the kit.

#include "Runtime/Audio/AudioMessages.h"
#include "Runtime/Audio/Tests/AudioSourceTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"

using namespace audio_source_test;
using AudioKitTesting::KitCallRecorder;

namespace audio_source_playback_tests
{
class SourcePlayback : public AudioSourceTest
{
protected:
    // A source on its own game object with a clip of `frames` frames.
    AudioSource& SourceWithClip(const char* name, int frames = 48000)
    {
        AudioSource& source = AddSource(MakeGameObject(name));
        source.SetAudioClip(WavClip(std::string(name) + ".wav", frames));
        return source;
    }

    static unsigned int PositionOf(const AudioSource& source)
    {
        unsigned int position = 0;
        SoundChannelInstance* instance = MainInstance(source);
        EXPECT_NE(instance, nullptr);
        if (instance != nullptr && instance->m_KitChannel != nullptr)
        {
            EXPECT_EQ(instance->m_KitChannel->getPosition(&position, TIMEUNIT_PCM), OK);
        }
        return position;
    }

    // Mixes whole blocks while the manager is paused: the paused ticks grow
    // by what was mixed.
    std::uint64_t PauseFor(int blocks)
    {
        manager->SetPause(true);
        const std::uint64_t before = manager->GetDSPClock();
        Mix(*manager, blocks);
        const std::uint64_t ticks = manager->GetDSPClock() - before;
        manager->SetPause(false);
        return ticks;
    }
};

// --- starts --------------------------------------------------------------------------------------

TEST_F(SourcePlayback, StartTimesBecomeDSPClockStartsAtTheNextUpdate)
{
    struct Case
    {
        const char* name;
        double time;
        int pausedBlocks;
    };
    const Case cases[] = {
        {"at once", 0.0, 0},
        {"half a second after the update", -0.5, 0},
        {"at DSP time 10 after a pause", 10.0, 5},
    };
    // The manager's paused ticks add up over the cases.
    std::uint64_t pausedTicks = 0;
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        if (row.pausedBlocks > 0)
            pausedTicks += PauseFor(row.pausedBlocks);
        AudioSource& source = SourceWithClip(row.name);
        source.Play(row.time);
        ASSERT_NE(MainInstance(source), nullptr);
        EXPECT_TRUE(MainInstance(source)->m_Paused) << "heard only after the update";
        EXPECT_TRUE(source.IsScheduled());
        EXPECT_TRUE(source.IsPlaying());
        const std::uint64_t now = manager->GetDSPClock();
        Frame();
        EXPECT_FALSE(source.IsScheduled());
        EXPECT_TRUE(source.IsInActiveList());
        EXPECT_FALSE(MainInstance(source)->m_Paused);
        std::uint64_t expected = 0;
        if (row.time < 0.0)
            expected = now + std::uint64_t(-row.time * kRate);
        else if (row.time > 0.0)
            expected = std::uint64_t(row.time * kRate) + pausedTicks;
        EXPECT_EQ(StartClock(source), expected);
        EXPECT_EQ(source.HasScheduledStart(), row.time != 0.0);
        source.Stop(true);
    }
}

TEST_F(SourcePlayback, APauseMovesAScheduledStartByItsLength)
{
    AudioSource& scheduled = SourceWithClip("Scheduled");
    AudioSource& atOnce = SourceWithClip("AtOnce");
    scheduled.Play(-5.0);
    atOnce.Play(0.0);
    Frame();
    const std::uint64_t start = StartClock(scheduled);
    ASSERT_NE(start, 0u);
    manager->SetPause(true);
    EXPECT_EQ(scheduled.GetPauseStart(), manager->GetDSPClock());
    EXPECT_TRUE(MainInstance(scheduled)->m_Paused);
    const std::uint64_t before = manager->GetDSPClock();
    Mix(*manager, 3);
    const std::uint64_t ticks = manager->GetDSPClock() - before;
    manager->SetPause(false);
    EXPECT_EQ(StartClock(scheduled), start + ticks);
    EXPECT_EQ(scheduled.GetPauseStart(), 0u);
    EXPECT_FALSE(MainInstance(scheduled)->m_Paused);
    EXPECT_EQ(StartClock(atOnce), 0u) << "no scheduled start, no delay";
}

TEST_F(SourcePlayback, AShiftedStartCarriesIntoTheHighWord)
{
    AudioSource& source = SourceWithClip("Carried");
    source.Play(0.0);
    source.SetScheduledStartClock(0x1FFFFFF00ull);
    source.ShiftScheduledStart(0x200);
    EXPECT_EQ(StartClock(source), 0x200000100ull);
    // Without a scheduled start nothing moves.
    source.Stop(true);
    source.Play(0.0);
    source.ShiftScheduledStart(0x200);
    EXPECT_EQ(StartClock(source), 0u);
}

TEST_F(SourcePlayback, PlayResumesAPausedChannelAndRestartsAPlayingOne)
{
    AudioSource& source = SourceWithClip("Again");
    AudioClip* shot = WavClip("shot.wav", 48000);
    source.Play(0.0);
    Frame();
    Mix(*manager, 4);
    const unsigned int played = PositionOf(source);
    ASSERT_GT(played, 0u);

    // Paused (as the manager's pause leaves it): Play goes on from there.
    MainInstance(source)->m_Paused = true;
    MainInstance(source)->UpdatePauseState();
    const SoundChannel paused = source.GetMainChannel();
    source.Play(0.0);
    EXPECT_TRUE(source.GetMainChannel() == paused);
    EXPECT_FALSE(MainInstance(source)->m_Paused);
    EXPECT_EQ(PositionOf(source), played);

    // Playing: a new channel from sample 0; the one-shot goes on.
    source.PlayOneShot(*shot, 1.0f);
    const SoundChannel oneShot = source.GetOneShots().first()->GetData()->channel;
    source.Play(0.0);
    EXPECT_FALSE(paused.IsValid());
    EXPECT_FALSE(source.GetMainChannel() == paused);
    EXPECT_TRUE(oneShot.IsValid());
    Frame();
    EXPECT_EQ(PositionOf(source), 0u);
}

TEST_F(SourcePlayback, AClipStillLoadingKeepsItsStartAndPlays)
{
    AudioSource& source = AddSource(MakeGameObject("Loading"));
    AudioClip* clip = WavClip("loading.wav", 48000);
    clip->m_LoadInBackground = true;
    source.SetAudioClip(clip);
    ASSERT_TRUE(clip->LoadAudioData());
    ASSERT_EQ(clip->GetLoadState(), SoundHandle::Opening);
    source.Play(-0.25);
    const std::uint64_t now = manager->GetDSPClock();
    ASSERT_NE(MainInstance(source), nullptr);
    EXPECT_EQ(MainInstance(source)->m_KitChannel, nullptr);
    Frame();
    EXPECT_TRUE(source.IsPlaying());
    for (int frame = 0; frame < 4 && MainInstance(source)->m_KitChannel == nullptr; ++frame)
        Frame();
    ASSERT_NE(MainInstance(source)->m_KitChannel, nullptr);
    unsigned int high = 0;
    unsigned int low = 0;
    ASSERT_EQ(MainInstance(source)->m_KitChannel->getDelay(DELAYTYPE_DSPCLOCK_START, &high, &low), OK);
    EXPECT_EQ((std::uint64_t(high) << 32) | low, now + 12000);
    EXPECT_TRUE(source.IsPlaying());
}

// --- one-shots, Stop, IsPlaying ------------------------------------------------------------------

TEST_F(SourcePlayback, OneShotsStartAtOnceAndStopTogether)
{
    AudioSource& source = AddSource(MakeGameObject("Shots"));
    AudioClip* clip = WavClip("shot.wav", 48000);
    for (int i = 0; i < 3; ++i)
    {
        source.PlayOneShot(*clip, 0.5f);
        EXPECT_TRUE(source.IsPlaying()) << "before any kit channel runs";
    }
    ASSERT_EQ(source.GetOneShots().size(), 3u);
    EXPECT_TRUE(source.IsInActiveList());
    EXPECT_FALSE(source.IsScheduled());
    for (ListNode<AudioSource::OneShot>* node = source.GetOneShots().first(); node != nullptr;
         node = source.GetOneShots().next(node))
    {
        SoundChannelInstance* instance = node->GetData()->channel.GetInstance();
        ASSERT_NE(instance, nullptr);
        EXPECT_FALSE(instance->m_Paused) << "a one-shot never waits for the update";
        EXPECT_NE(instance->m_Flags & kSoundChannelOneShot, 0u);
        EXPECT_EQ(instance->m_Owner, static_cast<AudioSourceEntry*>(&source));
        EXPECT_EQ(instance->m_Buffer.group, source.GetDryGroup());
    }
    KitCallRecorder recorder;
    source.Stop(true);
    EXPECT_EQ(recorder.Count("Channel::stop"), 3);
    EXPECT_TRUE(source.GetOneShots().empty());
    EXPECT_FALSE(source.IsInActiveList());
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(SourcePlayback, StopWithoutOneShotsLeavesThemPlaying)
{
    AudioSource& source = SourceWithClip("Partial");
    AudioClip* shot = WavClip("shot.wav", 48000);
    source.Play(0.0);
    source.PlayOneShot(*shot, 1.0f);
    Frame();
    source.Stop(false);
    EXPECT_FALSE(source.GetMainChannel().IsValid());
    EXPECT_EQ(source.GetOneShots().size(), 1u);
    EXPECT_TRUE(source.IsInActiveList()) << "not idle";
    EXPECT_TRUE(source.IsPlaying());
}

TEST_F(SourcePlayback, EndedChannelsAreForgottenButTheSourceStaysActive)
{
    AudioSource& source = SourceWithClip("Short", 512);
    AudioClip* shot = WavClip("shotShort.wav", 512);
    source.Play(0.0);
    source.PlayOneShot(*shot, 1.0f);
    Frame();
    Mix(*manager, 2);
    Frame();
    EXPECT_FALSE(source.GetMainChannel().IsValid());
    EXPECT_TRUE(source.GetOneShots().empty());
    EXPECT_FALSE(source.HasScheduledStart());
    EXPECT_TRUE(source.IsInActiveList());
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(SourcePlayback, IsPlayingFollowsItsRulesInOrder)
{
    AudioSource& source = SourceWithClip("Rules");
    EXPECT_FALSE(source.IsPlaying()) << "no channel";
    source.Play(0.0);
    EXPECT_TRUE(source.IsPlaying()) << "pending";
    Frame();
    EXPECT_TRUE(source.IsPlaying()) << "the kit plays it";
    manager->SetPause(true);
    EXPECT_FALSE(source.IsPlaying()) << "paused";
    manager->SetPause(false);
    EXPECT_TRUE(source.IsPlaying());
}

TEST_F(SourcePlayback, ADisabledSourceRefusesToPlay)
{
    AudioSource& source = SourceWithClip("Disabled");
    AudioClip* shot = WavClip("shot.wav", 480);
    source.SetEnabled(false);
    ReportCapture capture;
    source.Play(0.0);
    source.PlayOneShot(*shot, 1.0f);
    const std::vector<ReportCapture::Report> reports = capture.Reports();
    ASSERT_EQ(reports.size(), 2u);
    for (const ReportCapture::Report& report : reports)
    {
        EXPECT_EQ(report.message, AudioMessages::kPlayDisabledSource);
        EXPECT_EQ(report.mode, kModeWarning);
        EXPECT_EQ(report.instanceID, source.GetInstanceID());
    }
    EXPECT_FALSE(source.GetMainChannel().IsValid());
    EXPECT_TRUE(source.GetOneShots().empty());
}

TEST_F(SourcePlayback, PlayOnAwakeStartsWhenTheSourceIsEnabled)
{
    GameObject& gameObject = MakeGameObject("Awake");
    AudioSource* source = Make<AudioSource>();
    source->CheckConsistency();
    source->SetAudioClip(WavClip("awake.wav", 4800));
    gameObject.AddComponentInternal(source);
    EXPECT_TRUE(source->IsScheduled());
    EXPECT_TRUE(source->IsPlaying());
    source->SetEnabled(false);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_FALSE(source->IsScheduled());
}

// --- the kit's close and reset -----------------------------------------------------------------

TEST_F(SourcePlayback, ClosingTheKitStopsSourcesAndAResetAppliesTheirSettingsAgain)
{
    AudioSource& source = SourceWithClip("Restarted");
    source.Play(0.0);
    Frame();
    ASSERT_NE(source.GetDryGroup(), nullptr);
    manager->CloseAudioKit();
    EXPECT_FALSE(source.GetMainChannel().IsValid());
    EXPECT_EQ(source.GetDryGroup(), nullptr);
    EXPECT_FALSE(source.IsInActiveList());
    ASSERT_TRUE(manager->InitAudioKit());

    source.m_Volume = 0.3f;
    manager->ResetSoundSystem();
    source.Play(0.0);
    ASSERT_NE(MainInstance(source), nullptr);
    EXPECT_EQ(MainInstance(source)->m_Volume, 0.3f);
    Frame();
    EXPECT_TRUE(source.IsPlaying());
}

TEST_F(SourcePlayback, ASourceDestroyedWhileItPlaysLeavesNoChannelNamingIt)
{
    GameObject& gameObject = MakeGameObject("Gone");
    AudioSource& source = AddSource(gameObject);
    AudioClip* clip = WavClip("gone.wav", 48000);
    source.SetAudioClip(clip);
    source.Play(0.0);
    source.PlayOneShot(*clip, 1.0f);
    Frame();
    DestroyComponent(source);
    Frame();
    Mix(*manager, 2);
    Frame();
    EXPECT_TRUE(manager->GetActiveSources().empty());
}
}  // namespace audio_source_playback_tests
