// The sound manager and its handles on the manual kit: user-data tags,
// opening with and without sub-sounds, non-blocking opens and the channels
// that wait for them, second streams, disposal and destruction, the kit's
// refusals, deferred starts, stored ranges and the main-thread guard.

#include <thread>

#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioMessages.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/Tests/SoundTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

using namespace sound_test;
using namespace player_test;
using AudioKitTesting::KitCallRecorder;

namespace sound_manager_tests
{
using Instance = SoundHandle::Instance;

TEST(SoundUserData, TagsAreTheCrcOfTheTypeTexts)
{
    EXPECT_EQ(SoundUserDataGeneric<SoundHandle::Instance>::GetTypeTag(), 0x56b3ecb8u);
    EXPECT_EQ(SoundUserDataGeneric<SoundChannelInstance>::GetTypeTag(), 0xb063b0dau);
    // A record of one type is no record of the other.
    SoundUserDataGeneric<SoundChannelInstance> channel(nullptr);
    EXPECT_EQ(SoundUserDataGeneric<SoundHandle::Instance>::OwnerOf(&channel), nullptr);
    EXPECT_EQ(SoundUserDataGeneric<SoundHandle::Instance>::OwnerOf(nullptr), nullptr);
}

class SoundManagerTest : public SoundTest
{
};

// A blocking open of a container plays its sub-sound and keeps the
// container; a plain file (no sub-sounds) is itself the sound, tried first
// as a container and then as whatever it is.
TEST_F(SoundManagerTest, ContainersKeepTheirContainerAndPlainFilesPlayWhole)
{
    const Bytes wav = WavFile(16, 1, kRate, Ramp(480, 1, 100));
    WriteDataFile("bank.resource", ContainerOf(wav, kRate, 1, 480));
    WriteDataFile("plain.wav", wav);
    KitCallRecorder recorder;
    {
        AudioClip* banked = NewClip("bank.resource", 1, kRate, 0.01f);
        AudioClip* plain = NewClip("plain.wav", 1, kRate, 0.01f);
        ASSERT_TRUE(banked->ReloadSound());
        ASSERT_TRUE(plain->ReloadSound());
        const Instance* bank = banked->GetSound().GetInstance();
        const Instance* whole = plain->GetSound().GetInstance();
        EXPECT_EQ(bank->m_LoadState, SoundHandle::Loaded);
        EXPECT_NE(bank->m_Container, nullptr);
        EXPECT_NE(bank->m_Sound, bank->m_Container);
        EXPECT_EQ(whole->m_LoadState, SoundHandle::Loaded);
        EXPECT_EQ(whole->m_Container, nullptr);
        EXPECT_NE(whole->m_Sound, nullptr);
        EXPECT_EQ(whole->GetLengthPCM(), 480u);
        EXPECT_EQ(whole->GetNumChannels(), 1);
    }
    // The container suggestion is refused for the plain file, then it opens
    // as a WAV: exactly two creations for it.
    const std::vector<KitCallRecorder::Call> calls = recorder.Calls();
    int plainCreations = 0;
    for (const KitCallRecorder::Call& call : calls)
        if (call.name == "System::createSound" && call.arguments.find("plain.wav") != std::string::npos)
            ++plainCreations;
    EXPECT_EQ(plainCreations, 2);
    DestroyManager();
}

// The kit's "unsupported format" answer is tried exactly once more, then
// the failure is reported and no instance is left.
TEST_F(SoundManagerTest, CreationAnsweredUnsupportedIsTriedTwice)
{
    WriteDataFile("tone.wav", WavFile(16, 1, kRate, Ramp(480, 1, 100)));
    AudioClip* clip = NewClip("tone.wav", 1, kRate, 0.01f);
    KitCallRecorder recorder;
    recorder.InjectAlways("System::createSound", AudioKit::ERR_FORMAT);
    ReportCapture capture;
    EXPECT_FALSE(clip->ReloadSound());
    EXPECT_EQ(recorder.Count("System::createSound"), 2);
    EXPECT_EQ(
        capture.Messages(),
        std::vector<std::string>{std::string(
            Format(AudioMessages::kCannotCreateSound, "tone.wav", AudioKitErrorText(AudioKit::ERR_FORMAT)).c_str())});
    EXPECT_TRUE(Sounds().m_Loaded.empty());
    EXPECT_TRUE(Sounds().m_Loading.empty());
    recorder.ClearInjections();
    DestroyManager();
}

// A clip played while its sound opens without blocking: the channel is live
// at once, pending, and every value set meanwhile reaches the kit channel in
// the buffer's order before it is unpaused, in the frame the sound loads.
TEST_F(SoundManagerTest, APendingChannelGetsEveryBufferedValueBeforeItIsUnpaused)
{
    AudioClip* clip = WavClip("open.wav", 2, 4800);
    clip->m_LoadInBackground = true;
    KitCallRecorder recorder;
    ASSERT_TRUE(clip->LoadAudioData());
    ASSERT_EQ(clip->GetLoadState(), SoundHandle::Opening);
    SoundChannel channel = clip->CreateChannel(false);
    ASSERT_TRUE(channel.IsValid());
    bool isVirtual = false;
    bool playing = true;
    EXPECT_EQ(channel->isVirtual(&isVirtual), AudioKit::OK);
    EXPECT_EQ(channel->isPlaying(&playing), AudioKit::OK);
    EXPECT_TRUE(isVirtual);
    EXPECT_FALSE(playing);

    const AudioKit::Vector pos{1, 2, 3};
    const AudioKit::Vector vel{0, 0, 1};
    channel->m_Volume = 0.5f;
    channel->m_Pitch = 2.0f;
    EXPECT_EQ(channel->setPan(-0.25f), AudioKit::OK);
    EXPECT_EQ(channel->set3DAttributes(&pos, &vel), AudioKit::OK);
    EXPECT_EQ(channel->set3DMinMaxDistance(-1.0f, 5.0f), AudioKit::OK);
    EXPECT_EQ(channel->setChannelGroup(manager->GetChannelGroup_FX_UseVolume()), AudioKit::OK);
    EXPECT_EQ(channel->setPriority(7), AudioKit::OK);
    EXPECT_EQ(channel->setMute(true), AudioKit::OK);
    EXPECT_EQ(channel->SetLoop(true), AudioKit::OK);
    EXPECT_EQ(channel->setDelay(AudioKit::DELAYTYPE_DSPCLOCK_START, 0, 96000), AudioKit::OK);
    EXPECT_EQ(channel->m_Buffer.m_Dirty3D,
              kDirty3DPosition | kDirty3DVelocity | kDirty3DMinDistance | kDirty3DMaxDistance | kDirty3DGroup);
    EXPECT_EQ(channel->m_Buffer.m_Dirty, kDirtyAny | kDirtyPan | kDirtyPriority | kDirtyMute | kDirtyLoop |
                                             (kDirtyDelayHigh << 1) | (kDirtyDelayLow << 1));
    EXPECT_EQ(recorder.Count("Channel::setPan"), 0);

    recorder.Clear();
    ReportCapture capture;
    for (int frame = 0; frame < 4 && clip->GetLoadState() != SoundHandle::Loaded; ++frame)
        Frame();
    ASSERT_EQ(clip->GetLoadState(), SoundHandle::Loaded);
    // The kit refuses the negative minimum the buffer passes on as it was given.
    EXPECT_EQ(capture.Messages().size(), 1u);
    std::vector<std::string> trace;
    for (const std::string& line : recorder.Lines("Channel::"))
        trace.push_back(line.substr(0, line.find('(')));
    EXPECT_EQ(trace, (std::vector<std::string>{"Channel::setUserData", "Channel::setCallback", "Channel::getFrequency",
                                               "Channel::setMute", "Channel::setMode", "Channel::setChannelGroup",
                                               "Channel::setPriority", "Channel::setDelay", "Channel::setPan",
                                               "Channel::set3DAttributes", "Channel::set3DMinMaxDistance",
                                               "Channel::setVolume", "Channel::setFrequency", "Channel::setPaused",
                                               // The kit asks for the rolloff of the unpaused 3-D channel:
                                               // the callback finds no owner source through the user data.
                                               "Channel::getUserData"}))
        << ::testing::PrintToString(recorder.Lines("Channel::"));
    // The buffer passes its values as given: the distance range unclamped.
    EXPECT_NE(recorder.Lines("Channel::set3DMinMaxDistance").at(0).find("-1, 5"), std::string::npos);
    EXPECT_NE(recorder.Lines("Channel::setPaused").at(0).find("false"), std::string::npos);
    EXPECT_EQ(channel->m_Buffer.m_Dirty & kDirtyAny, 0);
    EXPECT_TRUE(Sounds().m_Loading.empty());
    channel->Stop();
    EXPECT_FALSE(channel.IsValid());
    DestroyManager();
}

// Channels stopped before their sound loaded never reach the kit, and a
// sound whose every pending channel was stopped is disposed as it loads.
TEST_F(SoundManagerTest, ChannelsStoppedWhilePendingAreDroppedWithTheirSound)
{
    AudioClip* clip = WavClip("late.wav", 1, 4800);
    clip->m_LoadInBackground = true;
    KitCallRecorder recorder;
    audio_test::RecordingSource source;
    SoundChannel first = clip->CreateChannel(false);
    SoundChannel second = clip->CreateChannel(false);
    ASSERT_TRUE(first.IsValid() && second.IsValid());
    first->m_Owner = &source;
    first->Stop();
    second->Stop();
    EXPECT_EQ(source.Count("OnChannelEnded"), 1);
    EXPECT_EQ(first->m_Owner, nullptr);
    EXPECT_TRUE(first->m_StoppedWhilePending);
    const Instance* instance = clip->GetSound().GetInstance();
    ASSERT_NE(instance, nullptr);
    for (int frame = 0; frame < 4 && !instance->m_Disposed; ++frame)
        Frame();
    EXPECT_EQ(recorder.Count("System::playSound"), 0);
    EXPECT_TRUE(Sounds().m_Loading.empty());
    EXPECT_TRUE(Sounds().m_Loaded.empty());
    // The next frame destroys the loaded, disposed instance with its channels.
    Frame();
    EXPECT_TRUE(Sounds().m_DisposedSounds.empty());
    EXPECT_FALSE(first.IsValid());
    EXPECT_EQ(recorder.Count("Sound::release"), 1);
    DestroyManager();
}

// A stream plays once per kit sound: a second play while the first plays
// opens a second stream of the same resource, and the clip's handle follows
// it; the end of a stream's channel makes the clip let go of its sound.
TEST_F(SoundManagerTest, ASecondPlayOfAStreamOpensASecondKitSound)
{
    AudioClip* clip = WavClip("music.wav", 2, 48000, kStreamFromDisk);
    ASSERT_EQ(clip->GetSoundFlags(), kSoundFlagOneChannelPerInstance);
    KitCallRecorder recorder;
    SoundChannel first = clip->CreateChannel(false);
    ASSERT_TRUE(first.IsValid());
    const Instance* firstSound = clip->GetSound().GetInstance();
    SoundChannel second = clip->CreateChannel(false);
    ASSERT_TRUE(second.IsValid());
    const Instance* secondSound = clip->GetSound().GetInstance();
    EXPECT_NE(firstSound, secondSound);
    EXPECT_EQ(firstSound->m_Resource, secondSound->m_Resource);
    EXPECT_EQ(recorder.Count("System::createSound"), 4);  // each: the container, then the WAV
    EXPECT_EQ(recorder.Count("System::playSound"), 2);
    EXPECT_EQ(Sounds().m_Loaded.size(), 2u);

    // The second stream's channel ends: the clip holds that sound and lets
    // go of it; the channel's own handle was the last, so it is disposed.
    second->Stop();
    EXPECT_FALSE(second.IsValid());
    EXPECT_FALSE(clip->GetSound().IsValid());
    EXPECT_EQ(Sounds().m_DisposedSounds.size(), 1u);
    Frame();
    EXPECT_TRUE(Sounds().m_DisposedSounds.empty());
    EXPECT_TRUE(first.IsValid());
    DestroyManager();
}

// The last handle of a loaded sound disposes it; the next update destroys
// it and releases its kit sound (the container when there is one).
TEST_F(SoundManagerTest, TheLastHandleDisposesAndTheNextUpdateReleases)
{
    const Bytes wav = WavFile(16, 1, kRate, Ramp(480, 1, 100));
    WriteDataFile("bank.resource", ContainerOf(wav, kRate, 1, 480));
    AudioClip* clip = NewClip("bank.resource", 1, kRate, 0.01f);
    ASSERT_TRUE(clip->ReloadSound());
    SoundHandle copy = clip->GetSound();
    Instance* instance = copy.GetInstance();
    ASSERT_NE(instance->m_Container, nullptr);
    KitCallRecorder recorder;
    clip->GetSound().Release();
    EXPECT_FALSE(instance->m_Disposed);
    copy.Release();
    EXPECT_TRUE(instance->m_Disposed);
    EXPECT_EQ(Sounds().m_DisposedSounds.size(), 1u);
    Frame();
    EXPECT_TRUE(Sounds().m_DisposedSounds.empty());
    // One release: the container's, which releases its sub-sound with it.
    EXPECT_EQ(recorder.Count("Sound::release"), 1);
    DestroyManager();
}

// Starts the kit refuses: no free channel leaves nothing behind; any other
// refusal is the "could not be played" error.
TEST_F(SoundManagerTest, RefusedStartsLeaveNoChannel)
{
    AudioClip* clip = WavClip("busy.wav", 1, 480);
    ASSERT_TRUE(clip->ReloadSound());
    struct Row
    {
        const char* name;
        AudioKit::Result result;
        int mode;
        std::string message;
    };
    const Row rows[] = {
        {"no channel free", AudioKit::ERR_CHANNEL_ALLOC, kModeWarning, AudioMessages::kOutOfVirtualChannels},
        {"another failure", AudioKit::ERR_MEMORY, kModeError,
         Format(AudioMessages::kSoundNotPlayed, AudioKitErrorText(AudioKit::ERR_MEMORY)).c_str()},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        KitCallRecorder recorder;
        recorder.Inject("System::playSound", row.result);
        ReportCapture capture;
        const std::size_t channels = Sounds().m_AllChannels.size();
        EXPECT_FALSE(clip->CreateChannel(false).IsValid());
        EXPECT_EQ(Sounds().m_AllChannels.size(), channels);
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].message, row.message);
        EXPECT_EQ(capture.Reports()[0].mode, row.mode);
        EXPECT_EQ(capture.Reports()[0].instanceID, clip->GetInstanceID());
    }
    DestroyManager();
}

// A start the kit defers ("not ready") for a loaded sound is tried again
// each frame; one that never gets through is given up after 60 frames.
TEST_F(SoundManagerTest, DeferredStartsAreRetriedAndThenGivenUp)
{
    AudioClip* clip = WavClip("deferred.wav", 1, 4800);
    ASSERT_TRUE(clip->ReloadSound());
    {
        KitCallRecorder recorder;
        recorder.Inject("System::playSound", AudioKit::ERR_NOT_READY);
        ReportCapture capture;
        SoundChannel channel = clip->CreateChannel(false);
        ASSERT_TRUE(channel.IsValid());
        EXPECT_EQ(channel->m_KitChannel, nullptr);
        EXPECT_EQ(capture.Messages(),
                  std::vector<std::string>{std::string(
                      Format(AudioMessages::kDeferringPlayback, AudioKitErrorText(AudioKit::ERR_NOT_READY)).c_str())});
        Frame();
        EXPECT_NE(channel->m_KitChannel, nullptr);
        EXPECT_FALSE(channel->m_PendingNode.IsInList());
        channel->Stop();
    }
    KitCallRecorder recorder;
    recorder.InjectAlways("System::playSound", AudioKit::ERR_NOT_READY);
    ReportCapture capture;
    audio_test::RecordingSource source;
    SoundChannel channel = clip->CreateChannel(false);
    channel->m_Owner = &source;
    for (int frame = 1; frame < kDeferredStartRetries; ++frame)
        Frame();
    EXPECT_FALSE(channel->m_StoppedWhilePending);
    EXPECT_EQ(capture.Messages().size(), 1u);
    Frame();
    EXPECT_TRUE(channel->m_StoppedWhilePending);
    EXPECT_FALSE(channel->m_PendingNode.IsInList());
    EXPECT_EQ(source.Count("OnChannelEnded"), 1);
    EXPECT_EQ(capture.Messages().size(), 2u);
    recorder.ClearInjections();
    DestroyManager();
}

// Stored ranges the kit must not be asked for give an empty handle with a
// report: a source outside the data folder, an offset or size beyond 32
// bits, a range past the end of the file.
TEST_F(SoundManagerTest, RangesOutsideTheirFileAreNotOpened)
{
    WriteDataFile("short.wav", WavFile(16, 1, kRate, Ramp(480, 1, 100)));
    const std::uint64_t size = std::filesystem::file_size(DataPath("short.wav"));
    std::ofstream(m_Root + "/outside.wav", std::ios::binary) << "RIFF";
    struct Row
    {
        const char* name;
        const char* source;
        std::uint64_t offset;
        std::uint64_t size;
    };
    const Row rows[] = {
        {"climbs out of the data folder", "../outside.wav", 0, 4},
        {"absolute path elsewhere", "/etc/passwd", 0, 4},
        {"offset beyond 32 bits", "short.wav", 1ull << 32, 4},
        {"size beyond 32 bits", "short.wav", 0, 1ull << 32},
        {"past the end", "short.wav", 8, size},
        {"missing file", "missing.wav", 0, 4},
    };
    KitCallRecorder recorder;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        AudioClip* clip = NewClip("short.wav", 1, kRate, 0.01f);
        clip->m_Resource.m_Source = row.source;
        clip->m_Resource.m_Offset = row.offset;
        clip->m_Resource.m_Size = row.size;
        ReportCapture capture;
        EXPECT_FALSE(clip->ReloadSound());
        EXPECT_FALSE(capture.Messages().empty());
        EXPECT_FALSE(clip->CreateChannel(false).IsValid());
    }
    EXPECT_EQ(recorder.Count("System::createSound"), 0);
    DestroyManager();
}

// Sounds the kit never finishes opening do not hold the manager's
// destruction for ever: after its bounded wait it reports them.
TEST_F(SoundManagerTest, TheDestructionsWaitForOpeningSoundsIsBounded)
{
    AudioClip* clip = WavClip("stuck.wav", 1, 480);
    clip->m_LoadInBackground = true;
    KitCallRecorder recorder;
    recorder.InjectAlways("Sound::getOpenState", AudioKit::ERR_INTERNAL);
    ASSERT_TRUE(clip->LoadAudioData());
    ReportCapture capture;
    clip->GetSound().Release();
    DestroyManager();
    const std::vector<std::string> messages = capture.Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        Format(AudioMessages::kSoundsStillOpening, 1, kSoundWaitPasses).c_str()),
              messages.end())
        << ::testing::PrintToString(messages);
    recorder.ClearInjections();
}

// Leaving play mode brings clips back to their preload setting: one that
// does not preload unloads what was loaded for it.
TEST_F(SoundManagerTest, LeavingPlayModeUnloadsClipsThatDoNotPreload)
{
    AudioClip* clip = WavClip("menu.wav", 1, 480);
    clip->m_PreloadAudioData = false;
    ASSERT_TRUE(clip->LoadAudioData());
    ASSERT_TRUE(clip->LoadAudioData());
    EXPECT_EQ(Sounds().m_ModifiedClips.size(), 1u);
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::Loaded);
    GetGlobalCallbacks().playerShutdown.Invoke();
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::None);
    EXPECT_TRUE(Sounds().m_ModifiedClips.empty());
    DestroyManager();
}

// Closing the kit has every clip let go of its sound before the sound
// manager goes; a reset of the sound system loads them again.
TEST_F(SoundManagerTest, CloseReleasesAndResetReloadsEveryClip)
{
    AudioClip* clip = WavClip("kept.wav", 1, 480);
    ASSERT_TRUE(clip->ReloadSound());
    manager->ResetSoundSystem();
    ASSERT_NE(GetSoundManager(), nullptr);
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::Loaded);
    EXPECT_EQ(Sounds().m_Loaded.size(), 1u);
    manager->CloseAudioKit();
    EXPECT_EQ(GetSoundManager(), nullptr);
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::None);
    DestroyManager();
}

// The audio module's frame step updates the sound manager after the audio
// manager: a sound that opens in the kit's update loads in the same step.
TEST_F(SoundManagerTest, TheModulesFrameStepUpdatesTheSoundManager)
{
    AudioClip* clip = WavClip("step.wav", 1, 480);
    clip->m_LoadInBackground = true;
    ASSERT_TRUE(clip->LoadAudioData());
    InitializeAudioModule();
    for (int frame = 0; frame < 4 && clip->GetLoadState() != SoundHandle::Loaded; ++frame)
        GetAudioModule()->Update();
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::Loaded);
    CleanupAudioModule();
    DestroyManager();
}

using SoundManagerDeathTest = SoundManagerTest;

// The layer's operations stop the program when called off the main thread.
TEST_F(SoundManagerDeathTest, CallsFromAnotherThreadStopTheProgram)
{
    AudioClip* clip = WavClip("thread.wav", 1, 480);
    ASSERT_TRUE(clip->ReloadSound());
    SoundChannel channel = clip->CreateChannel(true);
    ASSERT_TRUE(channel.IsValid());
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread other([&] { channel->setPan(0.5f); });
            other.join();
        },
        "Function .*SoundChannel::operator->.* may only be called from main thread!");
    EXPECT_DEATH(
        {
            std::thread other([&] { Sounds().Update(); });
            other.join();
        },
        "Function void SoundManager::Update\\(\\) may only be called from main thread!");
    DestroyManager();
}
}  // namespace sound_manager_tests
