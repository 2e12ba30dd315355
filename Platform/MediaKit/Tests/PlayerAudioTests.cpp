// A playing player's audio: every enabled track decoded at its own rate,
// written to the installed sink with the mix's volume for the track, a
// tap's track heard only as far as the tap leaves it, and nothing without a
// sink or for a disabled track. A sink of the test's records what it gets.

#include <cmath>
#include <mutex>

#include "Platform/MediaKit/Tests/MediaKitTestSupport.h"

namespace mediakit_tests
{
using namespace media;
using namespace media::testmovies;

// What the sink received for one stream (audio thread writes, the test
// reads between pulses).
struct Received
{
    int channels = 0;
    int rate = 0;
    // Interleaved, so the number of frames is the size divided by the channels.
    std::vector<float> samples;
};

class RecordingSink final : public AudioSink
{
public:
    std::unique_ptr<AudioSinkStream> OpenStream(int channels, int sampleRate) override
    {
        std::lock_guard lock(m_Mutex);
        // A stream is known by its index, not by a pointer, because push_back may move the earlier
        // entries. Entries are never removed, so an index stays valid.
        const size_t index = m_Streams.size();
        m_Streams.push_back({channels, sampleRate, {}});
        return std::make_unique<Stream>(*this, index);
    }
    // Returns a copy made under the lock, so the test can look through it without holding up a
    // writer.
    std::vector<Received> Streams()
    {
        std::lock_guard lock(m_Mutex);
        return m_Streams;
    }

private:
    struct Stream final : AudioSinkStream
    {
        Stream(RecordingSink& sink, size_t index) : m_Sink(sink), m_Index(index) {}
        // The frame count is per channel: 100 stereo frames append 200 floats.
        void Write(const float* interleaved, int frames) override
        {
            std::lock_guard lock(m_Sink.m_Mutex);
            Received& stream = m_Sink.m_Streams[m_Index];
            stream.samples.insert(stream.samples.end(), interleaved,
                                  interleaved + size_t(frames) * size_t(stream.channels));
        }
        // A reference, so the sink must outlive its streams; the test declares the sink before the
        // item and the player for that reason.
        RecordingSink& m_Sink;
        size_t m_Index;
    };
    std::mutex m_Mutex;
    std::vector<Received> m_Streams;
};

// A tap that notes its format and blocks and leaves nothing of its track.
struct SilencingTap
{
    static void Prepare(AudioProcessingTap*, long maxFrames, const AudioStreamBasicDescription* format)
    {
        s_MaxFrames = maxFrames;
        s_Format = *format;
    }
    static void Process(AudioProcessingTap* tap, long frames, uint32_t, AudioBufferList* list, long* framesOut,
                        uint32_t* flagsOut)
    {
        // The source is pulled first because the call reports its own frame count through
        // framesOut; the zero set afterwards is what leaves the track silent. Pulling also lets
        // s_Frames show that the track was really offered to the tap.
        tap->GetSourceAudio(frames, list, flagsOut, framesOut);
        s_Frames += frames;
        *framesOut = 0;
    }
    // Static, since the callbacks are plain functions without an object. Only s_Frames is reset
    // for each case, as it is the one that adds up.
    inline static long s_MaxFrames = 0;
    inline static AudioStreamBasicDescription s_Format;
    inline static long s_Frames = 0;
};

// The largest magnitude of either sign; 0 for an empty recording.
float Peak(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (float sample : samples)
        peak = std::max(peak, std::fabs(sample));
    return peak;
}

class MediaPlayerAudioTest : public MediaKitTest
{
protected:
    void TearDown() override
    {
        // The sink is taken out before the base class drains the main queue, so work still waiting
        // there finds none installed.
        InstallAudioSink(nullptr);
        MediaKitTest::TearDown();
    }
};

TEST_F(MediaPlayerAudioTest, EnabledTracksReachTheSinkWithTheMixsVolumeAndTapsKeepTheirs)
{
    struct Case
    {
        const char* name;
        bool sink;
        bool track1Enabled;
        float volume0;  // the mix's volume for track 0
        bool tapOnTrack1;
        size_t streams;  // streams the sink opened
        bool track1Heard;
    } cases[] = {
        {"both tracks at full volume", true, true, 1.0f, false, 2, true},
        {"track 0 at half volume", true, true, 0.5f, false, 2, true},
        {"track 0 muted", true, true, 0.0f, false, 2, true},
        {"track 1 disabled", true, false, 1.0f, false, 1, false},
        {"a tap that keeps track 1", true, true, 1.0f, true, 2, false},
        {"no sink: nothing plays", false, true, 1.0f, false, 0, false},
    };
    // The peak of track 0 at full volume, taken from the first case and used as the yardstick for
    // the rest, so a full-volume case with a sink has to come first.
    float fullPeak0 = 0.0f;
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        RecordingSink sink;
        InstallAudioSink(row.sink ? &sink : nullptr);
        SilencingTap::s_Frames = 0;
        auto item = PlayerItem::Create(Asset::Create(MovieURL(kMain.file)));
        // Loading runs on the worker while the main queue is drained here; the tracks can be
        // enabled or disabled only once they are known.
        ASSERT_TRUE(RunUntil([&] { return item->GetStatus() == PlayerItemStatus::ReadyToPlay; }));
        const auto audio = item->GetAsset()->GetTracksWithMediaType(kMediaTypeAudio);
        ASSERT_EQ(audio.size(), 2u);
        // Taken by reference, so the switch changes the item's own track and not a copy.
        for (PlayerItemTrack& track : item->GetTracks())
            if (track.assetTrack.trackID == audio[1].trackID)
                track.enabled = row.track1Enabled;
        auto mix = std::make_shared<AudioMix>();
        AudioMixInputParameters zero;
        zero.trackID = audio[0].trackID;
        zero.SetVolume(row.volume0, TimeZero());
        mix->inputParameters.push_back(zero);
        if (row.tapOnTrack1)
        {
            AudioTapCallbacks callbacks;
            callbacks.prepare = &SilencingTap::Prepare;
            callbacks.process = &SilencingTap::Process;
            AudioMixInputParameters one;
            one.trackID = audio[1].trackID;
            one.audioTapProcessor = AudioProcessingTap::Create(callbacks, kAudioTapCreationFlagPostEffects);
            mix->inputParameters.push_back(one);
        }
        item->SetAudioMix(mix);

        {
            // The inner scope destroys the player before the recording is examined, while the sink
            // is still there.
            Player player(item);
            RunMainQueue();
            player.SetRate(1.0f);
            // Half a second of pulses: the audio runs kAudioLead ahead.
            for (int step = 0; step < 25; ++step)
                Advance(kAudioPulseInterval);
        }

        const std::vector<Received> streams = sink.Streams();
        // A disabled track opens no stream at all, while a track emptied by the tap still opens
        // one that stays without samples: 1 stream against 2.
        ASSERT_EQ(streams.size(), row.streams);
        if (streams.empty())
            continue;
        // Stereo 48000 Hz of track 0 (the streams open in track order).
        EXPECT_EQ(streams[0].channels, 2);
        EXPECT_EQ(streams[0].rate, 48000);
        // Divided by 2 channels and 48000 Hz to give seconds. The muted case must pass this too,
        // so volume 0 still writes samples, just silent ones.
        const double seconds0 = double(streams[0].samples.size()) / 2.0 / 48000.0;
        EXPECT_NEAR(seconds0, 0.5 + kAudioLead, 0.05) << "the clock's time plus the lead";
        const float peak0 = Peak(streams[0].samples);
        if (row.volume0 == 1.0f && fullPeak0 == 0.0f)
            fullPeak0 = peak0;
        EXPECT_GT(fullPeak0, 0.1f);
        // Volume scales the samples linearly: at 0.5 the peak is half the yardstick, at 0 it is 0.
        EXPECT_NEAR(peak0, fullPeak0 * row.volume0, 1e-4f);
        if (row.streams > 1)
        {
            EXPECT_EQ(streams[1].channels, 1);
            EXPECT_EQ(streams[1].rate, 44100);
            EXPECT_EQ(!streams[1].samples.empty(), row.track1Heard);
        }
        if (row.tapOnTrack1)
        {
            EXPECT_EQ(SilencingTap::s_Format.sampleRate, 44100.0);
            EXPECT_EQ(SilencingTap::s_Format.channelsPerFrame, 1u);
            EXPECT_GT(SilencingTap::s_MaxFrames, 0);
            // Frames are counted at the mono track's own 44100 Hz and must cover the same span as
            // track 0, though nothing of them reaches the sink.
            EXPECT_NEAR(double(SilencingTap::s_Frames) / 44100.0, 0.5 + kAudioLead, 0.05)
                << "the tap sees every block of its track";
        }
    }
}

}  // namespace mediakit_tests
