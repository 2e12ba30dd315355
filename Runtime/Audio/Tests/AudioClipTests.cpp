// Audio clips: the kit mode and flags a clip's settings give, sample data
// read back and converted, counts, the encoder-delay loop points, the stored
// form, the loading-thread step and audio switched off; channels and their
// parameter buffer on playing channels; the kit's channel callback.

#include <thread>

#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioMessages.h"
#include "Runtime/Audio/Tests/SoundTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/CoreServices/Utilities/Format.h"

using namespace sound_test;
using namespace player_test;
using AudioKitTesting::KitCallRecorder;

namespace audio_clip_tests
{
// Adds nothing to the shared fixture; it gives the clip tests a suite name apart from the channel
// tests below, which build on the same base.
class AudioClipTest : public SoundTest
{
};

TEST_F(AudioClipTest, TheModeFollowsTheLoadTypeChannelsAndFormat)
{
    // One row holds the settings of a clip and the two values the kit would be given for it. The
    // flags are 2 in the streamed rows and in the tracker row, and 0 in the others.
    struct Row
    {
        const char* name;
        int channels;
        float length;
        std::int32_t loadType;
        std::int32_t format;
        bool tracker;
        bool background;
        AudioKit::Mode mode;
        std::uint32_t flags;
    };
    // The masks are written as a base and its additions, so a row shows what its settings
    // contribute. The first two rows differ only in length: at 0.3 seconds a disk stream gets the
    // same mode as a clip kept compressed, at 0.5 seconds it really streams. Formats 4, 5 and 8
    // change the base from 0x52 to 0x32, and format 7 between them does not. The last row uses
    // load type 9 to show that an unlisted value falls through to the bare base.
    const Row rows[] = {
        {"short stereo stream is kept compressed", 2, 0.3f, kStreamFromDisk, 0, false, false, 0x52 | 0x200, 0},
        {"stereo stream of half a second streams", 2, 0.5f, kStreamFromDisk, 0, false, false, 0x52 | 0x80, 2},
        {"6 channels compressed Vorbis streams", 6, 1.0f, kKeepCompressed, 1, false, false, 0x52 | 0x80, 2},
        {"6 channels compressed PCM stays a sample", 6, 1.0f, kKeepCompressed, 0, false, false, 0x52 | 0x200, 0},
        {"decompressed on load", 1, 1.0f, kDecompressOnLoad, 0, false, false, 0x52 | 0x100, 0},
        {"hardware format 4", 1, 1.0f, kDecompressOnLoad, 4, false, false, 0x32 | 0x100, 0},
        {"hardware format 5", 1, 1.0f, kDecompressOnLoad, 5, false, false, 0x32 | 0x100, 0},
        {"hardware format 8", 1, 1.0f, kDecompressOnLoad, 8, false, false, 0x32 | 0x100, 0},
        {"format 7 is software", 1, 1.0f, kDecompressOnLoad, 7, false, false, 0x52 | 0x100, 0},
        {"background loading opens without blocking", 1, 1.0f, kDecompressOnLoad, 0, false, true,
         0x52 | 0x100 | 0x10000, 0},
        {"tracker kept compressed plays once per sound", 2, 1.0f, kKeepCompressed, 0, true, false,
         0x52 | 0x4000 | 0x200, 2},
        {"an unknown load type adds nothing", 1, 1.0f, 9, 0, false, false, 0x52, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A new clip for each row keeps settings from carrying over. No sound is loaded, so both
        // answers come from the settings alone.
        AudioClip* clip = Make<AudioClip>();
        clip->m_Channels = row.channels;
        clip->m_Length = row.length;
        clip->m_LoadType = row.loadType;
        clip->m_CompressionFormat = row.format;
        clip->m_IsTrackerFormat = row.tracker;
        clip->m_LoadInBackground = row.background;
        EXPECT_EQ(clip->GetMode(), row.mode);
        EXPECT_EQ(clip->GetSoundFlags(), row.flags);
    }
}

TEST_F(AudioClipTest, ATrackerClipLoadingInBackgroundReportsAndBlocks)
{
    AudioClip* clip = Make<AudioClip>();
    clip->m_IsTrackerFormat = true;
    clip->m_LoadInBackground = true;
    // Opened just before GetMode, so the single report counted below is raised by asking for the
    // mode and not by setting the fields.
    ReportCapture capture;
    // The background request is dropped for a tracker clip: the mode comes back without the
    // non-blocking bit, and the error tells the user why.
    EXPECT_EQ(clip->GetMode() & AudioKit::NONBLOCKING, 0u);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, AudioMessages::kTrackerBackgroundLoad);
    EXPECT_EQ(capture.Reports()[0].mode, kModeError);
    EXPECT_EQ(capture.Reports()[0].instanceID, clip->GetInstanceID());
}

// 8, 16 and 24-bit PCM become floats with their scales; asking for more
// frames than the sound has copies what it has, with a warning.
TEST_F(AudioClipTest, DataIsReadBackAsFloats)
{
    struct Row
    {
        int bits;
        std::int32_t value;
        float expected;
    };
    // The divisors are 128, 32768 and 8388608, half the range of each width. So -64 / 128 is -0.5
    // and -32768 / 32768 is exactly -1, while the largest positive value stays just below 1, as
    // 127 / 128 does.
    const Row rows[] = {
        {8, -64, -0.5f},     {8, 127, 127 * 0.0078125f}, {16, 16384, 0.5f},
        {16, -32768, -1.0f}, {24, -4194304, -0.5f},      {24, 8388607, 8388607.0f / 8388608.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.bits);
        // Both the width and the value go into the name, so rows of the same width do not share a
        // file: the first two are "bits8-64.wav" and "bits8127.wav".
        const std::string file = "bits" + std::to_string(row.bits) + std::to_string(row.value) + ".wav";
        WriteDataFile(file, WavFile(row.bits, 1, kRate, std::vector<std::int32_t>(8, row.value)));
        // Eight frames at kRate last 8 / kRate seconds, so the clip's stored length agrees with
        // the file and the read below asks for exactly what there is.
        AudioClip* clip = NewClip(file, 1, kRate, 8.0f / kRate);
        ASSERT_TRUE(clip->ReloadSound());
        float out[8] = {};
        ASSERT_TRUE(clip->GetData(out, 8, 0));
        // The file repeats one value, so the first and last float together show that the
        // conversion ran over the whole range.
        EXPECT_FLOAT_EQ(out[0], row.expected);
        EXPECT_FLOAT_EQ(out[7], row.expected);
    }

    AudioClip* stereo = WavClip("sixty.wav", 2, 60);
    ASSERT_TRUE(stereo->ReloadSound());
    // Room for 100 stereo frames. The fill value 9 lies outside the range of converted samples, so
    // a float that was not written can be told from silence.
    std::vector<float> out(200, 9.0f);
    ReportCapture capture;
    // The call succeeds although it can deliver only 60 of the 100 frames; the shortfall is told
    // by the warning alone.
    ASSERT_TRUE(stereo->GetData(out.data(), 100, 0));
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, Format(AudioMessages::kDataLongerThanClip, "sixty.wav", 60).c_str());
    EXPECT_EQ(capture.Reports()[0].mode, kModeWarning);
    // Frame 59 of the ramp: 59 × 100 on the left, the negative on the right.
    EXPECT_FLOAT_EQ(out[118], 5900.0f / 32768.0f);
    EXPECT_FLOAT_EQ(out[119], -5900.0f / 32768.0f);
    // Index 120 is the first float after 60 frames of 2 channels. It keeps its 9, so the rest of
    // the caller's array is neither cleared nor filled by wrapping round to the start.
    EXPECT_EQ(out[120], 9.0f);
    // An offset reads from that frame on.
    ASSERT_TRUE(stereo->GetData(out.data(), 2, 10));
    // Frame 10 of the ramp is 10 × 100 on the left, and it lands at index 0: the offset applies to
    // the clip and not to the output array.
    EXPECT_FLOAT_EQ(out[0], 1000.0f / 32768.0f);
    DestroyManager();
}

// Scripts ask for as many frames as their array holds over the channels.
TEST_F(AudioClipTest, ScriptsReadFramesOfTheirArraysLength)
{
    AudioClip* clip = WavClip("script.wav", 2, 60);
    ASSERT_TRUE(clip->ReloadSound());
    // An odd size on purpose: 41 floats over 2 channels are 20 whole frames, with one float left
    // over.
    std::vector<float> out(41, 9.0f);
    EXPECT_TRUE(GetAudioClipDataForScripts(*clip, out.data(), out.size(), 0));
    // Index 38 is the left side of frame 19, the last whole frame, hence 19 × 100. The spare float
    // at index 40 must stay as it was.
    EXPECT_FLOAT_EQ(out[38], 1900.0f / 32768.0f);
    EXPECT_EQ(out[40], 9.0f);

    // Without channels no frame count can be worked out from the array's size, so the call has to
    // fail with a report before it divides.
    clip->m_Channels = 0;
    ReportCapture capture;
    EXPECT_FALSE(GetAudioClipDataForScripts(*clip, out.data(), out.size(), 0));
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, Format(AudioMessages::kGetDataNoData, "script.wav").c_str());
    EXPECT_EQ(capture.Reports()[0].mode, kModeError);
    DestroyManager();
}

TEST_F(AudioClipTest, StreamsAndCompressedSoundsGiveNoData)
{
    // The clip must be long, because a short one is kept as a sample even with this load type, as
    // the mode table above shows, and its data could then be read.
    AudioClip* streamed = WavClip("stream.wav", 2, 48000, kStreamFromDisk);
    ASSERT_TRUE(streamed->ReloadSound());
    // 32-bit integer samples are refused as compressed ones are.
    WriteDataFile("wide.wav", WavFile(32, 1, kRate, Ramp(480, 1, 100)));
    AudioClip* wide = NewClip("wide.wav", 1, kRate, 0.01f);
    ASSERT_TRUE(wide->ReloadSound());
    struct Row
    {
        const char* name;
        SampleClip* clip;
        const char* message;
    };
    // Both clips have loaded successfully, so the refusal comes from the kind of sound and not
    // from a missing one. Each kind has its own message.
    const Row rows[] = {{"streamed", streamed, AudioMessages::kStreamedGetData},
                        {"32-bit integer", wide, AudioMessages::kCompressedGetData}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        float out[4];
        // Made anew in each pass, so the count of one report holds for this row only.
        ReportCapture capture;
        EXPECT_FALSE(row.clip->GetData(out, 4, 0));
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].message, row.message);
        EXPECT_EQ(capture.Reports()[0].instanceID, row.clip->GetInstanceID());
    }
    DestroyManager();
}

// The counts come from the stored settings, whatever the sound does.
TEST_F(AudioClipTest, SampleCountsAreTheStoredOnesAlsoWhileLoading)
{
    AudioClip* clip = WavClip("long.wav", 1, 480);
    // The file has 480 frames, but the settings now claim 1.5 seconds at 44100 Hz. The expected
    // 66150 is their product, so a count taken from the sound itself would fail.
    clip->m_Length = 1.5f;
    clip->m_Frequency = 44100;
    clip->m_LoadInBackground = true;
    ASSERT_TRUE(clip->LoadAudioData());
    // No frame runs between the load call and this check, so the sound is still opening when the
    // count is asked for.
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::Opening);
    EXPECT_EQ(clip->GetSampleCount(), 66150u);
    clip->m_Length = -1.0f;
    // A negative length gives 0. Converted straight to the unsigned count it could come out as a
    // huge number.
    EXPECT_EQ(clip->GetSampleCount(), 0u);
    DestroyManager();
}

// Sounds of compression format 7 start after their encoder's delay.
TEST_F(AudioClipTest, Format7GetsTheEncoderDelayLoopPoints)
{
    AudioClip* clip = WavClip("delayed.wav", 1, 48000);
    clip->m_CompressionFormat = kAudioCompressionWithEncoderDelay;
    // These settings differ from the file's 48000 frames, so the loop end below shows which of the
    // two it was worked out from.
    clip->m_Length = 0.5f;
    clip->m_Frequency = 44100;
    // Must exist before the reload, since the loop points are set while the sound is being loaded.
    KitCallRecorder recorder;
    ASSERT_TRUE(clip->ReloadSound());
    const std::vector<std::string> lines = recorder.Lines("Sound::setLoopPoints");
    ASSERT_EQ(lines.size(), 1u);
    // The loop starts at frame 2112, after the delay, and ends at 24162, which is 2112 plus the
    // 22050 frames of 0.5 seconds at 44100 Hz.
    EXPECT_NE(lines[0].find("2112, 2, 24162, 2"), std::string::npos) << lines[0];
    DestroyManager();
}

TEST_F(AudioClipTest, TheStoredFormHasItsFieldsAndAlignments)
{
    AudioClip* clip = Make<AudioClip>();
    // Pins the name, type, order and alignment of the stored fields. The three bools in a row
    // carry one align mark, on the last of them, so they are packed together and padded once. The
    // lone m_IsTrackerFormat is padded by itself because an int follows it. Moving a field or a
    // mark changes the layout of the stored data.
    EXPECT_EQ(Shape(TreeOfObject(*clip)), "AudioClip Base\n"
                                          "  string m_Name\n"
                                          "    Array Array align\n"
                                          "      int size\n"
                                          "      char data\n"
                                          "  int m_LoadType\n"
                                          "  int m_Channels\n"
                                          "  int m_Frequency\n"
                                          "  int m_BitsPerSample\n"
                                          "  float m_Length\n"
                                          "  bool m_IsTrackerFormat align\n"
                                          "  int m_SubsoundIndex\n"
                                          "  bool m_PreloadAudioData\n"
                                          "  bool m_LoadInBackground\n"
                                          "  bool m_Legacy3D align\n"
                                          "  StreamedResource m_Resource\n"
                                          "    string m_Source align\n"
                                          "      Array Array align\n"
                                          "        int size\n"
                                          "        char data\n"
                                          "    UInt64 m_Offset\n"
                                          "    UInt64 m_Size\n"
                                          "  int m_CompressionFormat align\n");
    // The integers set here differ from one another, so two fields read in the wrong order would
    // show. The neighbouring preload and background flags get opposite values for the same reason.
    clip->SetName("Stored");
    clip->m_LoadType = kKeepCompressed;
    clip->m_Channels = 2;
    clip->m_Frequency = 22050;
    clip->m_BitsPerSample = 16;
    clip->m_Length = 2.5f;
    clip->m_SubsoundIndex = 3;
    clip->m_PreloadAudioData = false;
    clip->m_LoadInBackground = true;
    clip->m_Resource.m_Source = "sharedassets0.resource";
    clip->m_Resource.m_Offset = 96;
    clip->m_Resource.m_Size = 1234;
    clip->m_CompressionFormat = kAudioCompressionFLAC;
    const dynamic_array<uint8_t> bytes = WriteObject(*clip);
    // Read into a second clip, so the values checked below can only have come through the bytes.
    AudioClip* read = Make<AudioClip>();
    ASSERT_TRUE(ReadObject<BinaryReadTransfer>(*read, bytes));
    EXPECT_STREQ(read->GetName(), "Stored");
    EXPECT_EQ(read->m_LoadType, kKeepCompressed);
    EXPECT_EQ(read->m_Channels, 2);
    EXPECT_EQ(read->m_Frequency, 22050);
    EXPECT_EQ(read->m_BitsPerSample, 16);
    EXPECT_EQ(read->m_Length, 2.5f);
    EXPECT_EQ(read->m_SubsoundIndex, 3);
    EXPECT_FALSE(read->m_PreloadAudioData);
    EXPECT_TRUE(read->m_LoadInBackground);
    EXPECT_EQ(read->m_Resource, clip->m_Resource);
    EXPECT_EQ(read->m_CompressionFormat, kAudioCompressionFLAC);
}

// Read on the loading thread, a preloaded clip's sound is made there and
// joins the sound manager when the clip awakes on the main thread.
TEST_F(AudioClipTest, TheLoadingThreadMakesThePreloadedSound)
{
    AudioClip* clip = WavClip("threaded.wav", 1, 480);
    AudioClip* streamed = WavClip("threaded-stream.wav", 1, 48000, kStreamFromDisk);
    // The clips are captured by reference and used only by this thread until the join. The checks
    // wait until after it, because an ASSERT that returned early with the thread still joinable
    // would end the whole program in the thread's destructor.
    std::thread loading([&] {
        clip->AwakeFromLoadThreaded();
        streamed->AwakeFromLoadThreaded();
    });
    loading.join();
    ASSERT_NE(clip->GetPreparedSound(), nullptr);
    // A disk stream gets no prepared sound on the loading thread, while the plain clip does.
    EXPECT_EQ(streamed->GetPreparedSound(), nullptr);
    // The sound manager's list is not touched from the loading thread; the prepared sound waits in
    // the clip.
    EXPECT_TRUE(Sounds().m_Loaded.empty());
    // The awake hands the prepared sound over: the clip's own slot becomes empty and the manager
    // lists one sound. The streamed clip is not awoken, so it adds none.
    clip->AwakeFromLoad(kAwakeFromStoredFile);
    EXPECT_EQ(clip->GetPreparedSound(), nullptr);
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::Loaded);
    EXPECT_EQ(Sounds().m_Loaded.size(), 1u);
    // A clip made from code loads its preloaded sound in its awake.
    AudioClip* code = WavClip("code.wav", 1, 480);
    code->AwakeFromLoad(kAwakeCreatedFromCode);
    EXPECT_EQ(code->GetLoadState(), SoundHandle::Loaded);
    DestroyManager();
}

TEST_F(AudioClipTest, WithAudioDisabledEveryOperationReturnsAtOnce)
{
    AudioClip* clip = WavClip("off.wav", 2, 480);
    clip->m_Length = 1.5f;
    clip->m_Frequency = 44100;
    // The manager and its kit keep running, so each operation has to look at this flag itself and
    // cannot rely on the kit being gone.
    manager->m_DisableAudio = true;
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::None);
    // Loading and unloading count as done when audio is off, so callers do not treat it as an
    // error. The calls that would have to deliver something, a channel, a reloaded sound or data,
    // fail instead.
    EXPECT_TRUE(clip->LoadAudioData());
    EXPECT_TRUE(clip->UnloadAudioData());
    EXPECT_FALSE(clip->CreateChannel(false).IsValid());
    EXPECT_FALSE(clip->ReloadSound());
    float out[4];
    EXPECT_FALSE(clip->GetData(out, 2, 0));
    // Still answered, as 1.5 × 44100 needs only the stored settings.
    EXPECT_EQ(clip->GetSampleCount(), 66150u);
    EXPECT_EQ(clip->GetChannelCount(), 2);
    EXPECT_TRUE(Sounds().m_Loaded.empty());
    // Set back first, so that the manager is torn down with audio enabled, as in the other tests.
    manager->m_DisableAudio = false;
    DestroyManager();
}

// --- channels ----------------------------------------------------------------------------------

class SoundChannelTest : public SoundTest
{
protected:
    // Gives a channel that already has its kit channel, so what a test sets can be sent at once.
    // The clip is long enough not to end during a test. The checks are EXPECT because the fatal
    // ASSERT macros cannot be used in a function that returns a value.
    SoundChannel PlayingChannel()
    {
        AudioClip* clip = WavClip("play.wav", 1, 48000);
        EXPECT_TRUE(clip->ReloadSound());
        SoundChannel channel = clip->CreateChannel(false);
        EXPECT_TRUE(channel.IsValid());
        EXPECT_NE(channel->m_KitChannel, nullptr);
        return channel;
    }
};

// A playing channel gets its values at once, clamped to the kit's ranges;
// the buffer keeps them as given.
TEST_F(SoundChannelTest, PlayingChannelsClampWhatTheySend)
{
    SoundChannel channel = PlayingChannel();
    // Made after the channel is playing, so the first recorded line of a call belongs to this test
    // and not to the channel's start.
    KitCallRecorder recorder;
    EXPECT_EQ(channel->set3DMinMaxDistance(-1.0f, 5.0f), AudioKit::OK);
    EXPECT_EQ(channel->set3DPanLevel(1.5f), AudioKit::OK);
    EXPECT_EQ(channel->set3DSpread(400.0f), AudioKit::OK);
    // The searched text includes the comma before and the bracket after the value, so a whole
    // argument must match: ", 1)" is not found in a call that sent 1.5. A call that was never made
    // lets at(0) throw instead of reading past the list.
    EXPECT_NE(recorder.Lines("Channel::set3DMinMaxDistance").at(0).find(", 0, 5)"), std::string::npos)
        << recorder.Lines("Channel::set3DMinMaxDistance").at(0);
    EXPECT_NE(recorder.Lines("Channel::set3DPanLevel").at(0).find(", 1)"), std::string::npos);
    EXPECT_NE(recorder.Lines("Channel::set3DSpread").at(0).find(", 360)"), std::string::npos);
    // The buffer holds -1, 1.5 and 400 while the kit was sent 0, 1 and 360. Clamping happens on
    // the way out, so the values asked for are not lost.
    EXPECT_EQ(channel->m_Buffer.minDist, -1.0f);
    EXPECT_EQ(channel->m_Buffer.panlevel, 1.5f);
    EXPECT_EQ(channel->m_Buffer.spread, 400.0f);
    // All three values have gone out, so nothing is left marked for a later send.
    EXPECT_EQ(channel->m_Buffer.m_Dirty3D, 0);

    // The delays are read from the buffer, never from the kit.
    EXPECT_EQ(channel->setDelay(AudioKit::DELAYTYPE_DSPCLOCK_END, 1, 2), AudioKit::OK);
    // Cleared so that the count below covers only the getter.
    recorder.Clear();
    std::uint32_t high = 0;
    std::uint32_t low = 0;
    EXPECT_EQ(channel->getDelay(AudioKit::DELAYTYPE_DSPCLOCK_END, &high, &low), AudioKit::OK);
    EXPECT_EQ(high, 1u);
    EXPECT_EQ(low, 2u);
    EXPECT_EQ(recorder.Count("Channel::getDelay"), 0);
    bool playing = false;
    EXPECT_EQ(channel->isPlaying(&playing), AudioKit::OK);
    EXPECT_TRUE(playing);
    channel->Stop();
    DestroyManager();
}

// A position the kit is not ready for is sent again until it takes it.
TEST_F(SoundChannelTest, APositionTheKitRefusesAsNotReadyIsSentAgain)
{
    SoundChannel channel = PlayingChannel();
    KitCallRecorder recorder;
    // The refusal meets one call only: the send in the next frame gets through, as the cleared bit
    // below shows.
    recorder.Inject("Channel::setPosition", AudioKit::ERR_NOT_READY);
    // The caller sees OK although the kit refused, because the position stays in the buffer with
    // its dirty bit set and will be sent later.
    EXPECT_EQ(channel->SetPositionPCM(100), AudioKit::OK);
    EXPECT_NE(channel->m_Buffer.m_Dirty & kDirtyPositionPCM, 0);
    Frame();
    EXPECT_EQ(channel->m_Buffer.m_Dirty & kDirtyPositionPCM, 0);
    // One refused call and one accepted call. A third would mean that the position is still being
    // sent after the kit took it.
    EXPECT_EQ(recorder.Count("Channel::setPosition"), 2);
    channel->Stop();
    DestroyManager();
}

// A one-shot that plays to its end destroys itself in the kit's end
// callback; callbacks of kit channels that carry no channel record of ours
// do nothing.
TEST_F(SoundChannelTest, TheEndCallbackDestroysTheChannelAndIgnoresForeignData)
{
    // Only 300 frames, so the sound reaches its end within the few blocks mixed below.
    AudioClip* clip = WavClip("shot.wav", 1, 300);
    ASSERT_TRUE(clip->ReloadSound());
    // Stands in as the channel's owner and counts the calls it receives when the channel ends.
    audio_test::RecordingSource source;
    SoundChannel shot = clip->CreateChannel(true);
    ASSERT_TRUE(shot.IsValid());
    shot->m_Owner = &source;
    shot->m_Flags |= kSoundChannelOneShot;
    shot->m_OneShotVolumeScale = 0.5f;
    EXPECT_EQ(shot->SetLoop(false), AudioKit::OK);
    // The owner, the one-shot flag and the loop setting are in place before the pause is lifted,
    // as the end of the sound depends on them.
    shot->m_Paused = false;
    shot->UpdatePauseState();
    AudioKit::Channel* kitChannel = shot->m_KitChannel;

    // Foreign data: a sound's record, then none.
    SoundHandle::Instance* sound = clip->GetSound().GetInstance();
    ASSERT_EQ(kitChannel->setUserData(&sound->m_UserData), AudioKit::OK);
    EXPECT_EQ(SoundChannelInstance::KitChannelCallback(kitChannel, AudioKit::CHANNELCALLBACKTYPE_END, nullptr, nullptr),
              AudioKit::OK);
    ASSERT_EQ(kitChannel->setUserData(nullptr), AudioKit::OK);
    EXPECT_EQ(SoundChannelInstance::KitChannelCallback(kitChannel, AudioKit::CHANNELCALLBACKTYPE_END, nullptr, nullptr),
              AudioKit::OK);
    // Neither direct call destroyed the channel, although both announced the end on its own kit
    // channel.
    EXPECT_TRUE(shot.IsValid());
    // The channel's own record has to go back, or the real end below would be ignored like the two
    // calls above and the shot would stay alive.
    ASSERT_EQ(kitChannel->setUserData(&shot->m_UserData), AudioKit::OK);

    Mix(*manager, 4);
    Frame();
    EXPECT_FALSE(shot.IsValid());
    EXPECT_EQ(source.Count("OnChannelEnded"), 1);
    // At least one, since the number of refreshes is not fixed; the end itself must be reported
    // exactly once.
    EXPECT_GE(source.Count("RefreshEffectActivity"), 1);
    // The clip keeps its sound (it is no stream).
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::Loaded);
    DestroyManager();
}
}  // namespace audio_clip_tests
