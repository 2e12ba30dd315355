// The video audio output: its ring's capacity and its reads and writes
// (empty, split frames at the buffer's end, counters across their wrap, the
// overflow warning), the output's creation on a source (playing at once,
// outside the manager's pause, refused tracks, a failed play), its release,
// and a producer thread writing while the mixer reads.

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "Platform/AudioKit/AudioKitTesting.h"
#include "Platform/MediaKit/MediaKit.h"
#include "Runtime/Audio/Tests/AudioSourceTestSupport.h"
#include "Runtime/Audio/VideoAudioOutput.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"

using namespace audio_source_test;
using AudioKitTesting::KitCallRecorder;

namespace video_audio_output_tests
{

TEST(VideoAudioRing, CapacityIsTheLargestPowerOfTwoBelowTwoSecondsOfFloats)
{
    struct Case
    {
        std::int32_t channels;
        std::uint32_t rate;
        std::uint32_t capacity;
    };
    const Case cases[] = {
        {2, 44100, 524288},
        {2, 48000, 524288},
        {1, 8000, 32768},
        {8, 192000, 8388608},
        {3, 48000, 1048576},
        // Refused tracks: no channels (a division by zero), too many, rates out of range.
        {0, 48000, 0},
        {9, 48000, 0},
        {-1, 48000, 0},
        {2, 7999, 0},
        {2, 192001, 0},
        {2, 0xFFFFFFFFu, 0},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(testing::Message() << row.channels << " channels at " << row.rate);
        EXPECT_EQ(VideoAudioRingCapacity(row.channels, row.rate), row.capacity);
        VideoAudioOutput* output = NewVideoAudioOutput(row.channels, row.rate);
        EXPECT_EQ(output != nullptr, row.capacity != 0);
        if (output != nullptr)
        {
            EXPECT_EQ(output->ring.capacity, row.capacity);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(output->ring.data) % 16, 0u);
        }
        DestroyVideoAudioOutput(output);
    }
}

class VideoAudioOutputTest : public AudioSourceTest
{
protected:
    // What the output's DSP gives for one block of `frames` (kit channel
    // count `channels`), read as the mixer reads it.
    static std::vector<float> Read(VideoAudioOutput& output, unsigned int frames, int channels)
    {
        std::vector<float> out(std::size_t(frames) * std::size_t(channels), 7.0f);
        AudioKit::DSPState state{};
        state.instance = output.dsp;
        EXPECT_EQ(VideoAudioReadCallback(&state, nullptr, out.data(), frames, channels, channels), AudioKit::OK);
        return out;
    }

    // A record with a kit DSP that names it, outside any source.
    VideoAudioOutput* Standalone(std::int32_t channels, std::uint32_t rate)
    {
        VideoAudioOutput* output = NewVideoAudioOutput(channels, rate);
        AudioKit::DSPDescription description{};
        description.channels = channels;
        description.read = &VideoAudioReadCallback;
        description.userdata = output;
        EXPECT_EQ(manager->GetAudioKitSystem()->createDSP(&description, &output->dsp), AudioKit::OK);
        return output;
    }

    static void Free(VideoAudioOutput* output)
    {
        output->dsp->release();
        DestroyVideoAudioOutput(output);
    }

    static std::vector<float> Counting(std::size_t count, float from)
    {
        std::vector<float> values(count);
        for (std::size_t i = 0; i < count; ++i)
            values[i] = from + float(i);
        return values;
    }
};

TEST_F(VideoAudioOutputTest, AnEmptyRingGivesZerosAndLeavesTheCounters)
{
    VideoAudioOutput* output = Standalone(2, 48000);
    const std::vector<float> block = Read(*output, 64, 2);
    EXPECT_EQ(block, std::vector<float>(128, 0.0f));
    EXPECT_EQ(output->ring.readCounter.load(), 0u);
    EXPECT_EQ(output->ring.writeCounter.load(), 0u);
    Free(output);
}

TEST_F(VideoAudioOutputTest, WhatWasWrittenIsReadInOrderThenZeros)
{
    VideoAudioOutput* output = Standalone(2, 48000);
    EXPECT_EQ(WriteVideoAudio(*output, Counting(100, 1.0f).data(), 100), 50u);
    const std::vector<float> block = Read(*output, 64, 2);
    for (std::size_t i = 0; i < 100; ++i)
        ASSERT_EQ(block[i], float(i + 1)) << i;
    for (std::size_t i = 100; i < 128; ++i)
        ASSERT_EQ(block[i], 0.0f) << i;
    EXPECT_EQ(output->ring.readCounter.load(), 400u);
    Free(output);
}

TEST_F(VideoAudioOutputTest, CountersWorkAcrossTheirWrap)
{
    VideoAudioOutput* output = Standalone(2, 48000);
    const std::uint32_t start = 0xFFFFFFFFu - 99u;  // 2^32 - 100
    output->ring.readCounter = start;
    output->ring.writeCounter = start;
    // 2^32 is a multiple of the capacity: position = start & (capacity - 1)
    // lies 100 bytes before the buffer's end, a whole number of 8-byte frames
    // minus 4, so the write splits a frame at the end.
    WriteVideoAudio(*output, Counting(200, 1.0f).data(), 200);
    EXPECT_EQ(output->ring.writeCounter.load(), start + 800u);
    const std::vector<float> block = Read(*output, 100, 2);
    EXPECT_EQ(output->ring.readCounter.load(), start + 800u) << "every byte read, the split frame skipped";
    // 96 bytes (12 frames) before the end, the split frame skipped, then
    // the rest from the buffer's start.
    for (std::size_t i = 0; i < 24; ++i)
        ASSERT_EQ(block[i], float(i + 1)) << i;
    for (std::size_t i = 24; i < 198; ++i)
        ASSERT_EQ(block[i], float(i + 3)) << i;
    Free(output);
}

TEST_F(VideoAudioOutputTest, WithThreeChannelsAReadAtTheEndSkipsTheSplitFrameAndGoesOnAtTheStart)
{
    VideoAudioOutput* output = Standalone(3, 48000);
    const std::uint32_t capacity = output->ring.capacity;
    // The counters 40 bytes before the end: three whole 12-byte frames, then
    // a frame split 4 / 8 around the end.
    output->ring.readCounter = capacity - 40;
    output->ring.writeCounter = capacity - 40;
    EXPECT_EQ(WriteVideoAudio(*output, Counting(30, 1.0f).data(), 30), 10u);
    const std::vector<float> block = Read(*output, 6, 3);
    for (std::size_t i = 0; i < 9; ++i)
        ASSERT_EQ(block[i], float(i + 1)) << i;
    // Frame 4 (values 10-12) straddles the end and is skipped whole; the
    // read goes on with frame 5 at the buffer's start, channels in place.
    for (std::size_t i = 9; i < 18; ++i)
        ASSERT_EQ(block[i], float(i + 4)) << i;
    EXPECT_EQ(output->ring.readCounter.load(), capacity - 40 + 84u);
    Free(output);
}

// A DSP gives the mixer's rate and channels: a track of another rate or
// channel count is converted on the read, so it keeps its pitch, its length
// and its channels' places. Each channel of the track carries a tone of its
// own; the output is read block by block as the mixer reads it.
TEST_F(VideoAudioOutputTest, ATrackOfAnotherRateOrChannelCountIsReadAtTheMixersFormat)
{
    struct Case
    {
        const char* name;
        std::int32_t channels;
        std::uint32_t trackRate, mixRate;
        int outchannels;
        std::vector<int> toneOfOutput;  // per output channel: the track channel heard there, -1 silence
    } cases[] = {
        {"mono at half the rate on both channels", 1, 24000, 48000, 2, {0, 0}},
        {"stereo at 44100 into 48000", 2, 44100, 48000, 2, {0, 1}},
        {"stereo at twice the rate", 2, 96000, 48000, 2, {0, 1}},
        {"mono at the mixer's rate on both channels", 1, 48000, 48000, 2, {0, 0}},
        {"three channels into two: the third dropped", 3, 48000, 48000, 2, {0, 1}},
        {"stereo into four: two silent", 2, 32000, 48000, 4, {0, 1, -1, -1}},
    };
    const double tones[] = {1000.0, 1500.0, 2500.0};
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        VideoAudioOutput* output = NewVideoAudioOutput(row.channels, row.trackRate, row.mixRate);
        ASSERT_NE(output, nullptr);
        AudioKit::DSPDescription description{};
        description.channels = row.channels;
        description.read = &VideoAudioReadCallback;
        description.userdata = output;
        ASSERT_EQ(manager->GetAudioKitSystem()->createDSP(&description, &output->dsp), AudioKit::OK);
        // A quarter second of the track, written in one go.
        const std::uint32_t frames = row.trackRate / 4;
        std::vector<float> samples(std::size_t(frames) * std::size_t(row.channels));
        for (std::uint32_t f = 0; f < frames; ++f)
            for (int c = 0; c < row.channels; ++c)
                samples[std::size_t(f) * std::size_t(row.channels) + std::size_t(c)] =
                    0.5f * float(std::sin(2.0 * 3.14159265358979 * tones[c] * double(f) / double(row.trackRate)));
        ASSERT_EQ(WriteVideoAudio(*output, samples.data(), std::uint32_t(samples.size())), frames);
        std::vector<float> heard;
        for (int block = 0; block < 16; ++block)
        {
            const std::vector<float> part = Read(*output, 1024, row.outchannels);
            heard.insert(heard.end(), part.begin(), part.end());
        }
        EXPECT_EQ(output->ring.readCounter.load(), output->ring.writeCounter.load()) << "every frame taken";
        const std::size_t outFrames = heard.size() / std::size_t(row.outchannels);
        for (int c = 0; c < row.outchannels; ++c)
        {
            SCOPED_TRACE(testing::Message() << "output channel " << c);
            std::size_t first = outFrames, last = 0, rising = 0;
            float peak = 0.0f;
            for (std::size_t f = 0; f < outFrames; ++f)
            {
                const float value = heard[f * std::size_t(row.outchannels) + std::size_t(c)];
                peak = std::max(peak, std::fabs(value));
                if (std::fabs(value) > 1e-3f)
                {
                    first = std::min(first, f);
                    last = f;
                }
                if (f > 0 && heard[(f - 1) * std::size_t(row.outchannels) + std::size_t(c)] < 0.0f && value >= 0.0f)
                    ++rising;
            }
            const int tone = row.toneOfOutput[std::size_t(c)];
            if (tone < 0)
            {
                EXPECT_EQ(peak, 0.0f);
                continue;
            }
            ASSERT_LT(first, last);
            const double seconds = double(last - first + 1) / double(row.mixRate);
            EXPECT_NEAR(seconds, 0.25, 0.005) << "the track's length";
            EXPECT_NEAR(double(rising) / seconds, tones[tone], tones[tone] * 0.02) << "the track's pitch";
            EXPECT_NEAR(peak, 0.5f, 0.03f);
        }
        Free(output);
    }
    EXPECT_EQ(NewVideoAudioOutput(2, 44100, 7000), nullptr) << "a mixer rate out of range";
}

// The ring running dry in the middle of a track: the read gives silence
// until more comes, then goes on where the track was, at the mixer's rate.
TEST_F(VideoAudioOutputTest, AConvertedTrackWaitsSilentlyWhenTheRingRunsDry)
{
    VideoAudioOutput* output = NewVideoAudioOutput(1, 24000, 48000);
    ASSERT_NE(output, nullptr);
    AudioKit::DSPDescription description{};
    description.channels = 1;
    description.read = &VideoAudioReadCallback;
    description.userdata = output;
    ASSERT_EQ(manager->GetAudioKitSystem()->createDSP(&description, &output->dsp), AudioKit::OK);
    const std::vector<float> level(2400, 0.25f);
    WriteVideoAudio(*output, level.data(), 2400);
    double sum = 0;
    for (int block = 0; block < 8; ++block)
        for (float value : Read(*output, 1024, 2))
            sum += value;
    EXPECT_EQ(Read(*output, 1024, 2), std::vector<float>(2048, 0.0f)) << "dry: silence";
    WriteVideoAudio(*output, level.data(), 2400);
    for (int block = 0; block < 8; ++block)
        for (float value : Read(*output, 1024, 2))
            sum += value;
    // 4800 source frames at twice the rate on two channels, at 0.25.
    EXPECT_NEAR(sum, 4800.0 * 2.0 * 2.0 * 0.25, 4800.0 * 0.01);
    Free(output);
}

TEST_F(VideoAudioOutputTest, WhatDoesNotFitIsDroppedWithAWarningInFramesAndNothingOnceDetached)
{
    VideoAudioOutput* output = Standalone(2, 8000);  // 65536 bytes: 8192 frames
    const std::vector<float> samples = Counting(20000, 0.0f);
    ReportCapture capture;
    EXPECT_EQ(WriteVideoAudio(*output, samples.data(), 20000), 8192u);
    ASSERT_EQ(capture.Messages(),
              std::vector<std::string>{"VideoPlayback audio buffer overflow.  1808 sample frames discarded."});
    EXPECT_EQ(capture.Reports()[0].mode, kModeWarning);
    Read(*output, 100, 2);
    output->detached = true;
    EXPECT_EQ(WriteVideoAudio(*output, samples.data(), 2), 0u);
    EXPECT_EQ(output->ring.writeCounter.load(), 65536u);
    Free(output);
}

TEST_F(VideoAudioOutputTest, AnOutputPlaysAtOnceOnTheSourceOutsideThePauseUntilReleased)
{
    GameObject& gameObject = MakeGameObject("Screen");
    AudioSource& source = AddSource(gameObject);
    manager->SetPause(true);
    VideoAudioOutput* output = source.CreateVideoOutput(2, 48000);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->ring.capacity, 524288u);
    ASSERT_EQ(source.GetVideoOutputs().size(), 1u);
    SoundChannelInstance* instance = output->channel.GetInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_FALSE(instance->m_Paused) << "a video does not follow the manager's pause";
    EXPECT_EQ(instance->m_Owner, &source);
    AudioKit::ChannelGroup* group = nullptr;
    ASSERT_EQ(instance->m_KitChannel->getChannelGroup(&group), AudioKit::OK);
    EXPECT_EQ(group, source.GetDryGroup());
    EXPECT_TRUE(source.IsInActiveList());
    char name[32] = {};
    ASSERT_EQ(output->dsp->getInfo(name, nullptr, nullptr), AudioKit::OK);
    EXPECT_STREQ(name, "Video Audio");
    manager->SetPause(false);

    source.SetVolume(0.5f);
    EXPECT_FLOAT_EQ(instance->m_Volume, 0.5f);
    source.SetMute(true);
    bool muted = false;
    ASSERT_EQ(instance->m_KitChannel->getMute(&muted), AudioKit::OK);
    EXPECT_TRUE(muted);
    source.SetMute(false);

    // The source's sound is the video's: a written tone is heard.
    std::vector<float> tone(2 * 4096);
    for (std::size_t f = 0; f < 4096; ++f)
        tone[2 * f] = tone[2 * f + 1] = 0.5f * float(std::sin(2.0 * 3.14159265358979 * 440.0 * double(f) / kRate));
    WriteVideoAudio(*output, tone.data(), std::uint32_t(tone.size()));
    float peak = 0.0f;
    for (float sample : Mix(*manager, 3))
        peak = std::max(peak, std::fabs(sample));
    EXPECT_GT(peak, 0.05f);

    source.Stop(true);
    EXPECT_TRUE(source.IsInActiveList()) << "a source with a video output is not idle";
    source.ReleaseVideoOutputs();
    EXPECT_TRUE(source.GetVideoOutputs().empty());
    EXPECT_TRUE(output->detached.load());
    EXPECT_EQ(output->dsp, nullptr);
    EXPECT_FALSE(output->channel.IsValid());
    DestroyVideoAudioOutput(output);
}

TEST_F(VideoAudioOutputTest, RefusedTracksAndAFailedPlayGiveNullAndLeaveNothing)
{
    GameObject& gameObject = MakeGameObject("Screen");
    AudioSource& source = AddSource(gameObject);
    EXPECT_EQ(source.CreateVideoOutput(0, 48000), nullptr);
    EXPECT_EQ(source.CreateVideoOutput(2, 500000), nullptr);
    {
        KitCallRecorder recorder;
        recorder.Inject("System::playDSP", AudioKit::ERR_CHANNEL_ALLOC);
        ReportCapture capture;
        EXPECT_EQ(source.CreateVideoOutput(2, 48000), nullptr);
        bool released = false;
        for (const KitCallRecorder::Call& call : recorder.Calls())
            released = released || call.name == "DSP::release";
        EXPECT_TRUE(released) << "the DSP just made is released";
        DestroyManager();
    }
    EXPECT_TRUE(source.GetVideoOutputs().empty());
}

// The media kit's sink for a movie's directly played tracks: there while
// the kit runs (a stream's sound is mixed like any effect's, at the
// mixer's rate), gone when the kit closes, and never there with audio
// disabled.
TEST_F(VideoAudioOutputTest, TheMoviesSinkIsThereWhileTheKitRunsAndNeverWithAudioDisabled)
{
    ASSERT_NE(media::GetAudioSink(), nullptr);
    {
        std::unique_ptr<media::AudioSinkStream> stream = media::GetAudioSink()->OpenStream(1, 24000);
        ASSERT_NE(stream, nullptr);
        std::vector<float> tone(2400);
        for (std::size_t f = 0; f < tone.size(); ++f)
            tone[f] = 0.5f * float(std::sin(2.0 * 3.14159265358979 * 1000.0 * double(f) / 24000.0));
        stream->Write(tone.data(), int(tone.size()));
        const std::vector<float> mixed = Mix(*manager, 8);
        // The first 4000 frames at the mixer's rate lie inside the tenth
        // of a second written.
        constexpr std::size_t kFrames = 4000;
        ASSERT_GE(mixed.size(), 2 * kFrames);
        float peak = 0.0f;
        std::size_t rising = 0;
        for (std::size_t f = 1; f < kFrames; ++f)
        {
            peak = std::max(peak, std::fabs(mixed[2 * f]));
            rising += mixed[2 * f - 2] < 0.0f && mixed[2 * f] >= 0.0f ? 1 : 0;
        }
        EXPECT_GT(peak, 0.2f);
        EXPECT_NEAR(double(rising) * kRate / double(kFrames), 1000.0, 30.0) << "the tone's pitch";
    }
    DestroyManager();
    EXPECT_EQ(media::GetAudioSink(), nullptr) << "removed with the kit";
    manager = StartManager([](AudioManager& m) { m.m_DisableAudio = true; });
    EXPECT_EQ(media::GetAudioSink(), nullptr) << "with audio disabled nothing plays";
    DestroyManager();
}

// One producer thread writes a tone while the kit's mixer reads it on its
// own thread (the WAV output at real-time pace); run under the thread
// sanitizer this checks the lock-free ring. A watchdog ends a stuck run.
TEST_F(VideoAudioOutputTest, AProducerThreadAndTheMixerShareTheRingWithoutALock)
{
    DestroyManager();
    AudioOutputChoice wav;
    wav.type = AudioKit::OUTPUTTYPE_WAVWRITER;
    wav.wavPath = core::string((m_Root + "/video.wav").c_str());
    SetAudioOutputOverride(&wav);
    manager = StartManager([](AudioManager& m) {
        m.m_SampleRate = kRate;
        m.m_DSPBufferSize = 256;
    });
    ASSERT_NE(manager->GetAudioKitSystem(), nullptr);
    GameObject& gameObject = MakeGameObject("Screen");
    AudioSource& source = AddSource(gameObject);
    VideoAudioOutput* output = source.CreateVideoOutput(2, kRate);
    ASSERT_NE(output, nullptr);

    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> framesWritten{0};
    std::thread producer([&] {
        std::vector<float> chunk(2 * 480, 0.25f);
        while (!stop.load())
        {
            framesWritten += WriteVideoAudio(*output, chunk.data(), std::uint32_t(chunk.size()));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const std::uint32_t startRead = output->ring.readCounter.load();
    while (output->ring.readCounter.load() - startRead < 48000u * 8u / 4u &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop = true;
    producer.join();
    EXPECT_GE(output->ring.readCounter.load() - startRead, 48000u * 8u / 4u) << "the mixer read a quarter second";
    EXPECT_GT(framesWritten.load(), 0u);
    source.ReleaseVideoOutputs();
    DestroyManager();
    SetAudioOutputOverride(nullptr);
    DestroyVideoAudioOutput(output);
}

}  // namespace video_audio_output_tests
