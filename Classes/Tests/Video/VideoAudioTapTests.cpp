// A movie's audio into engine audio: the output configuration over the
// owner's entries (taps for tracks with a source, direct entries for the
// others), the tap callbacks on synthetic buffer lists (interleaving,
// silencing, the ring's overflow in frames, a stopped tap, a detached
// output), the tap writing on one thread while the mixer reads on
// another, and the acceptance run: the two-track movie as a byte range,
// track 1 through a tap and an AudioSource into the engine's WAV output,
// track 0 played directly, measured with sox and the same in two runs.

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "Classes/Tests/Video/MediaLoaderTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"

namespace video_audio_tap_tests
{
using namespace media_loader_test;

// The tap fixture's SetUp starts the engine's audio with this choice. Only the output type is set
// here; the other fields keep their defaults.
AudioOutputChoice ManualOutput()
{
    AudioOutputChoice choice;
    choice.type = AudioKit::OUTPUTTYPE_MANUAL;
    return choice;
}

// Planes of a block and the buffer list over them, as the kit hands them.
struct SyntheticBlock
{
    // Sample f of channel c is c + f / 4096, which a float holds exactly for the sizes used here,
    // so the tests can compare with EXPECT_EQ. Frame 1 of channel 1 is 1 + 1/4096: the whole part
    // tells the channel, the fraction the frame.
    SyntheticBlock(int channels, long frames) : planes(size_t(channels))
    {
        list.numberBuffers = uint32_t(channels);
        // `pointers` and `scratch` are fixed arrays, so `channels` must not exceed
        // kMaxAudioChannels.
        for (int c = 0; c < channels; ++c)
        {
            planes[size_t(c)].resize(size_t(frames));
            for (long f = 0; f < frames; ++f)
                planes[size_t(c)][size_t(f)] = float(c) + float(f) / 4096.0f;
            // These addresses point into the block's own vectors. Resizing a plane, or copying the
            // block, would leave them pointing at the wrong storage.
            pointers[size_t(c)] = planes[size_t(c)].data();
            scratch[size_t(c)].resize(size_t(frames));
            // One buffer per channel, not interleaved. The list points at scratch memory rather
            // than at the source planes, so nothing written through the list changes the samples
            // the tap is given.
            list.buffers[c].numberChannels = 1;
            list.buffers[c].data = scratch[size_t(c)].data();
            list.buffers[c].dataByteSize = uint32_t(frames * 4);
        }
    }
    // One process call of the tap on this block; the frames it left.
    long Process(media::AudioProcessingTap& tap, long frames)
    {
        // Starts at -1 so that a callback that leaves the count unset can't pass for the 0 frames
        // the tests expect.
        long out = -1;
        uint32_t flags = 0;
        // The process callback isn't passed the source samples, so they have to be set on the tap
        // first. They are cleared again after the call because the tap may outlive this block's
        // planes.
        tap.SetSource(pointers.data(), int(planes.size()), frames);
        tap.GetCallbacks().process(&tap, frames, 0, &list, &out, &flags);
        tap.SetSource(nullptr, 0, 0);
        return out;
    }
    std::vector<std::vector<float>> planes;
    // Slots beyond the block's channel count stay null.
    std::array<const float*, media::kMaxAudioChannels> pointers{};
    std::array<std::vector<float>, media::kMaxAudioChannels> scratch;
    // Tests read dataByteSize from here after Process to see whether the tap silenced the buffers.
    media::AudioBufferList list;
};

class VideoAudioTapTest : public MediaLoaderAudioTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first; the audio starts on top of it.
        MediaLoaderAudioTest::SetUp();
        StartAudio(ManualOutput());
    }
    // A tap of the owner's, prepared for `maxFrames` of `channels`.
    static std::shared_ptr<media::AudioProcessingTap> PreparedTap(TestOwner& owner, uint16_t track, int channels,
                                                                  long maxFrames)
    {
        // The callbacks are built over the address of the owner's record, so the owner must
        // outlive the tap. The tests declare the owner first, which makes the tap's local
        // reference go away before it.
        auto tap = media::AudioProcessingTap::Create(MakeVideoAudioTapCallbacks(&owner.record),
                                                     media::kAudioTapCreationFlagPostEffects);
        // No loader creates this tap, so the index that ties it to one of the owner's entries is
        // set by hand.
        static_cast<VideoAudioTapStorage*>(tap->GetStorage())->trackIndex = track;
        media::AudioStreamBasicDescription format;
        format.sampleRate = 48000;
        format.channelsPerFrame = uint32_t(channels);
        // `maxFrames` becomes the tap's limit: a later process call with more frames than this is
        // passed through instead of being silenced.
        tap->GetCallbacks().prepare(tap.get(), maxFrames, &format);
        return tap;
    }
};

TEST_F(VideoAudioTapTest, ConfigurationTapsTracksWithASourceAndPlaysTheOthersDirectly)
{
    struct Case
    {
        const char* name;
        // The owner's two entries: whether each is enabled and whether it has an AudioSource. The
        // remaining fields are what the loader is expected to make of them.
        bool enabled0, source0, enabled1, source1;
        bool itemEnabled0, itemEnabled1;
        bool tap0, tap1;
        // Not the number of untapped tracks: in the second row only track 0 plays directly, yet
        // two entries are expected. With no directly played track the list is empty.
        size_t directEntries;
    } cases[] = {
        {"only track 1, with a source", false, false, true, true, false, true, false, true, 0},
        {"track 0 without a source", true, false, true, true, true, true, false, true, 2},
        {"no entries at all", false, false, false, false, false, false, false, false, 0},
        {"both with sources", true, true, true, true, true, true, true, true, 0},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        TestOwner owner;
        // A row with all four flags false adds no entries at all, which covers a movie with two
        // audio tracks whose owner lists none. Both item tracks must then be disabled.
        if (row.enabled0 || row.source0 || row.enabled1 || row.source1)
        {
            owner.AddTrack(row.source0 ? m_Source : nullptr, row.enabled0);
            owner.AddTrack(row.source1 ? m_Source : nullptr, row.enabled1);
        }
        ASSERT_TRUE(owner.loader->Open(media::AssetURL::FileURL(MoviePath(kMain.file))));
        // Opening completes later, through the tasks RunUntil runs, so the asset, the player item
        // and the taps are examined only after the owner has been told once that the movie is
        // ready.
        ASSERT_TRUE(RunUntil([&] { return owner.ready == 1; }));
        AVFoundationMediaLoader& loader = *owner.loader;
        const auto audio = loader.GetAsset()->GetTracksWithMediaType(media::kMediaTypeAudio);
        // Has to be an ASSERT, since audio[1] is indexed below.
        ASSERT_EQ(audio.size(), 2u);
        std::vector<bool> itemEnabled;
        for (const auto& track : loader.GetPlayerItem()->GetTracks())
            if (track.assetTrack.mediaType == media::kMediaTypeAudio)
                itemEnabled.push_back(track.enabled);
        EXPECT_EQ(itemEnabled, (std::vector<bool>{row.itemEnabled0, row.itemEnabled1}));
        ASSERT_EQ(loader.GetNumAudioTracks(), 2u);
        EXPECT_EQ(loader.GetAudioTaps()[0] != nullptr, row.tap0);
        EXPECT_EQ(loader.GetAudioTaps()[1] != nullptr, row.tap1);
        EXPECT_EQ(loader.GetDirectAudioInfos().size(), row.directEntries);
        for (const DirectAudioInfo& info : loader.GetDirectAudioInfos())
        {
            // Nobody has set a volume or a mute yet, so these are the starting values. The mute is
            // a number, with 0 meaning heard.
            EXPECT_EQ(info.volume, 1.0f);
            EXPECT_EQ(info.mute, 0.0f);
        }
        if (row.tap1)
        {
            const VideoAudioTrackEntry& entry = owner.playback.m_AudioTracks[1];
            ASSERT_NE(entry.output, nullptr);
            // The output takes its format from the movie's track, here mono at 44100 Hz, and not
            // from the engine's mixer.
            EXPECT_EQ(entry.channelCount, 1u);
            EXPECT_EQ(entry.output->sampleRate, 44100u);
            const auto& mix = loader.GetPlayerItem()->GetAudioMix();
            ASSERT_NE(mix, nullptr);
            // The mix is searched by track ID because the order of its input parameters is not
            // assumed. The tap in the mix must be the same object the loader lists for track 1.
            bool found = false;
            for (const auto& input : mix->inputParameters)
                found =
                    found || (input.trackID == audio[1].trackID && input.audioTapProcessor == loader.GetAudioTaps()[1]);
            EXPECT_TRUE(found);
            EXPECT_EQ(loader.GetAudioTaps()[1]->GetFlags(), uint32_t(media::kAudioTapCreationFlagPostEffects));
        }
        // The order matters: stopping the output makes the taps forward nothing, releasing
        // detaches the outputs from the source, and only then are they destroyed. The entries hold
        // raw pointers to the outputs, so they are cleared last.
        owner.loader->StopOutput();
        m_Source->ReleaseVideoOutputs();
        for (VideoAudioTrackEntry& entry : owner.playback.m_AudioTracks)
            DestroyVideoAudioOutput(entry.output);
        owner.playback.m_AudioTracks.clear();
    }
}

TEST_F(VideoAudioTapTest, TheTapInterleavesSilencesAndWritesWhatFitsCountedInFrames)
{
    TestOwner owner;
    owner.AddTrack(m_Source, true);
    ASSERT_TRUE(ConfigureTrackAudioOutput(owner.playback.m_AudioTracks, 0, 2, 48000));
    VideoAudioOutput* output = owner.playback.m_AudioTracks[0].output;
    ASSERT_NE(output, nullptr);
    // Room for 600 stereo frames.
    const uint32_t frameBytes = 8;
    // One stereo frame is 2 channels of 4 bytes. With the read counter still at 0, a write counter
    // 4800 bytes short of the capacity leaves room for exactly 600 frames.
    output->ring.writeCounter = output->ring.capacity - 600 * frameBytes;
    auto tap = PreparedTap(owner, 0, 2, 1024);
    SyntheticBlock block(2, 1024);
    // Must be in place before Process, which is where the overflow is reported.
    ReportCapture capture;
    EXPECT_EQ(block.Process(*tap, 1024), 0) << "the player renders silence for the track";
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(block.list.buffers[c].dataByteSize, 0u);
    // Exactly one message, counted in frames: 1024 offered less 600 that fit is 424, not the 848
    // samples or 3392 bytes lost.
    EXPECT_EQ(capture.Messages(),
              std::vector<std::string>{"VideoPlayback audio buffer overflow.  424 sample frames discarded."});
    // The counters are running byte totals, so a write that reaches the end of the ring leaves the
    // counter at the capacity instead of back at 0. The fill is the write counter less the read
    // counter.
    EXPECT_EQ(output->ring.writeCounter.load(), output->ring.capacity);
    // The ring holds the interleaved samples: left, right, left, right...
    const float* ring = reinterpret_cast<const float*>(output->ring.data);
    // The index, in floats, of the first sample written: the byte counter before the call divided
    // by 4. It serves as a position in the data because the counter was still below the capacity.
    const uint32_t first = (output->ring.capacity - 600 * frameBytes) / 4;
    EXPECT_EQ(ring[first + 0], 0.0f);
    EXPECT_EQ(ring[first + 1], 1.0f);
    EXPECT_EQ(ring[first + 2], 1.0f / 4096.0f);
    EXPECT_EQ(ring[first + 3], 1.0f + 1.0f / 4096.0f);

    // A block larger than the tap was prepared for passes through.
    SyntheticBlock large(2, 2048);
    // 2048 frames exceed the 1024 the tap was prepared for. The frame count comes back unchanged
    // and each buffer keeps its 8192 bytes, so the player still hears the track.
    EXPECT_EQ(large.Process(*tap, 2048), 2048);
    EXPECT_EQ(large.list.buffers[0].dataByteSize, 2048u * 4);
    m_Source->ReleaseVideoOutputs();
    DestroyVideoAudioOutput(output);
    owner.playback.m_AudioTracks.clear();
}

TEST_F(VideoAudioTapTest, WritesAreRefusedOutOfRangeWithoutAnOutputAndOnceDetached)
{
    TestOwner owner;
    owner.AddTrack(m_Source, true);
    owner.AddTrack(nullptr, true);
    VideoAudioTrackEntries& entries = owner.playback.m_AudioTracks;
    // Zero channels count as success but create no output, so callers must check the output and
    // not just the result.
    EXPECT_TRUE(ConfigureTrackAudioOutput(entries, 0, 0, 48000)) << "nothing to configure, still true";
    EXPECT_EQ(entries[0].output, nullptr);
    ASSERT_TRUE(ConfigureTrackAudioOutput(entries, 0, 1, 48000));
    ASSERT_TRUE(ConfigureTrackAudioOutput(entries, 1, 1, 48000));
    EXPECT_EQ(entries[1].channelCount, 1u) << "the count is kept without a source";
    EXPECT_EQ(entries[1].output, nullptr);
    const float samples[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    EXPECT_TRUE(HasTrackAudioSource(entries, 0));
    EXPECT_FALSE(HasTrackAudioSource(entries, 1));
    // Two entries exist, so index 2 is out of range and must be answered with false instead of
    // being read.
    EXPECT_FALSE(HasTrackAudioSource(entries, 2));
    // Being enabled doesn't depend on having a source: entry 1 has none and is still enabled.
    EXPECT_TRUE(IsTrackOutputEnabled(entries, 1));
    EXPECT_FALSE(IsTrackOutputEnabled(entries, 2));
    EXPECT_TRUE(WriteVideoAudioSamples(entries, 0, samples, 4));
    // An empty write to an attached output succeeds and leaves the write counter where it was.
    EXPECT_TRUE(WriteVideoAudioSamples(entries, 0, samples, 0));
    EXPECT_FALSE(WriteVideoAudioSamples(entries, 1, samples, 4));
    EXPECT_FALSE(WriteVideoAudioSamples(entries, 2, samples, 4));
    // Releasing the source's outputs detaches them without freeing them: the counter is read
    // through this pointer afterwards, and the test destroys the output itself.
    VideoAudioOutput* output = entries[0].output;
    m_Source->ReleaseVideoOutputs();
    ReportCapture capture;
    EXPECT_FALSE(WriteVideoAudioSamples(entries, 0, samples, 4)) << "a detached output refuses";
    // A refused write is silent, unlike an overflow, which is reported.
    EXPECT_TRUE(capture.Messages().empty());
    // Only the first write counts: 4 mono samples of 4 bytes are 16 bytes. The empty write and the
    // refused one added nothing.
    EXPECT_EQ(output->ring.writeCounter.load(), 16u);
    DestroyVideoAudioOutput(output);
    entries.clear();
}

TEST_F(VideoAudioTapTest, AStoppedTapSilencesItsTrackAndForwardsNothing)
{
    TestOwner owner;
    // A disabled entry without a source fills index 0, so that the source belongs to track 1.
    owner.AddTrack(nullptr, false);
    owner.AddTrack(m_Source, true);
    ASSERT_TRUE(owner.loader->Open(media::AssetURL::FileURL(MoviePath(kMain.file))));
    ASSERT_TRUE(RunUntil([&] { return owner.ready == 1; }));
    auto tap = owner.loader->GetAudioTaps()[1];
    ASSERT_NE(tap, nullptr);
    media::AudioStreamBasicDescription format;
    format.sampleRate = 44100;
    format.channelsPerFrame = 1;
    // The test doesn't play the movie; it prepares the tap itself, in the mono 44100 Hz format of
    // the track, and then calls process by hand.
    tap->GetCallbacks().prepare(tap.get(), 512, &format);
    VideoAudioOutput* output = owner.playback.m_AudioTracks[1].output;
    SyntheticBlock block(1, 512);
    EXPECT_EQ(block.Process(*tap, 512), 0);
    // The tap worked before the stop: 512 mono frames of 4 bytes make 2048 bytes in the ring.
    EXPECT_EQ(output->ring.writeCounter.load(), 512u * 4);
    owner.loader->StopOutput();
    // A fresh block is needed: the first one's buffer was already silenced, so its size of 0 would
    // prove nothing about the stopped tap.
    SyntheticBlock after(1, 512);
    EXPECT_EQ(after.Process(*tap, 512), 0) << "still silent in the player";
    EXPECT_EQ(after.list.buffers[0].dataByteSize, 0u);
    EXPECT_EQ(output->ring.writeCounter.load(), 512u * 4) << "the source receives nothing";
    m_Source->ReleaseVideoOutputs();
    owner.loader->Close();
    DestroyVideoAudioOutput(output);
    owner.playback.m_AudioTracks.clear();
}

// The tap writes on one thread while the mixer's read callback empties the
// ring on another: every sample arrives once, in order (the sanitizer
// builds run this for the two counters' ordering).
TEST_F(VideoAudioTapTest, TheTapWritesWhileTheMixerReads)
{
    TestOwner owner;
    owner.AddTrack(m_Source, true);
    // At the mixer's rate: the read copies what the tap wrote, sample for sample.
    ASSERT_TRUE(ConfigureTrackAudioOutput(owner.playback.m_AudioTracks, 0, 2, 48000));
    VideoAudioOutput* output = owner.playback.m_AudioTracks[0].output;
    auto tap = PreparedTap(owner, 0, 2, 256);
    // 400 blocks of 256 frames number the samples up to 102399, well below 2^24, so each frame
    // number is exact as a float.
    constexpr int kBlocks = 400;
    constexpr long kFrames = 256;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        std::vector<float> left(kFrames), right(kFrames);
        const float* planes[2] = {left.data(), right.data()};
        std::vector<float> scratch0(kFrames), scratch1(kFrames);
        for (int b = 0; b < kBlocks; ++b)
        {
            for (long f = 0; f < kFrames; ++f)
            {
                // The right channel is the negated left one, so swapped channels or a slip by a
                // single sample shows up in the comparison. Frame 0 gives -0.0, which compares
                // equal to 0.
                left[size_t(f)] = float(b * kFrames + f);
                right[size_t(f)] = -float(b * kFrames + f);
            }
            // Wait for room, as a real-time producer would keep pace.
            while (output->ring.capacity - (output->ring.writeCounter.load() - output->ring.readCounter.load()) <
                   uint32_t(kFrames * 8))
                std::this_thread::yield();
            // A full block of 2048 bytes now fits. Only this thread raises the write counter, so
            // the room can't shrink before process runs and no frame is dropped. The list is
            // rebuilt for each block because the tap sets its byte sizes to 0.
            media::AudioBufferList list;
            list.numberBuffers = 2;
            list.buffers[0] = {1, uint32_t(kFrames * 4), scratch0.data()};
            list.buffers[1] = {1, uint32_t(kFrames * 4), scratch1.data()};
            long out = 0;
            uint32_t flags = 0;
            tap->SetSource(planes, 2, kFrames);
            tap->GetCallbacks().process(tap.get(), kFrames, 0, &list, &out, &flags);
            tap->SetSource(nullptr, 0, 0);
        }
        // Set after the last write, so a reader that sees it also sees the final write counter.
        done = true;
    });
    std::vector<float> received;
    AudioKit::DSPState state{};
    // The callback finds the ring through the output's dsp; the other fields of the state stay
    // zero.
    state.instance = output->dsp;
    // `done` is tested before the counters. The other way round, the writer could add its last
    // block and finish between the two tests, and the loop would end with samples left in the
    // ring.
    while (!done || output->ring.writeCounter.load() != output->ring.readCounter.load())
    {
        // Reads of 300 frames don't line up with writes of 256, so they cut across block
        // boundaries.
        std::vector<float> block(2 * 300);
        // Only the reader moves the read counter: its advance is what this read took.
        const uint32_t before = output->ring.readCounter.load();
        VideoAudioReadCallback(&state, nullptr, block.data(), 300, 2, 2);
        // The advance is in bytes. If a read takes 256 frames, it is 2048, and 512 of the block's
        // 600 floats are kept. Appending the whole block would mix in values that didn't come from
        // the ring.
        const uint32_t taken = output->ring.readCounter.load() - before;
        received.insert(received.end(), block.begin(), block.begin() + taken / 4);
    }
    // Joined before the first ASSERT, because a failing one returns from the test and destroying a
    // thread that is still joinable ends the process.
    writer.join();
    ASSERT_EQ(received.size(), size_t(kBlocks * kFrames * 2));
    for (size_t f = 0; f < received.size() / 2; ++f)
    {
        ASSERT_EQ(received[2 * f], float(f)) << f;
        ASSERT_EQ(received[2 * f + 1], -float(f)) << f;
    }
    m_Source->ReleaseVideoOutputs();
    DestroyVideoAudioOutput(output);
    owner.playback.m_AudioTracks.clear();
}

// --- the acceptance run ---

struct RunResult
{
    // The complete file with its header, so that two runs can be compared byte for byte.
    std::vector<char> wav;
    int framesPulled = 0;
    // Pulled frames whose picture number matches neither the clock's frame nor the frame of the
    // time they were shown for.
    int framesMismatched = 0;
    int ends = 0;
};

class VideoAudioWavTest : public MediaLoaderAudioTest
{
protected:
    // s_Now runs on from one run to the next. Subtracting the start makes the audio clock begin at
    // 0 in each run, which the byte-for-byte comparison of two files relies on.
    static double LockstepClock(void*) { return s_Now - s_AudioStart; }

    // One run into a mono WAV. `hearDirect`: the tapped track's source is
    // muted and the direct track heard; otherwise the direct track is muted
    // through the mix and the tapped track heard.
    RunResult Run(const std::string& wavPath, bool hearDirect = false)
    {
        RunResult result;
        AudioOutputChoice choice;
        // Parsing fills in the path; the output type is replaced afterwards, so this call has to
        // come first.
        EXPECT_TRUE(ParseAudioOutput(core::string(("wav:" + wavPath).c_str()), choice));
        // The engine's WAV output in a host run: paced by the frame clock.
        choice.type = AudioKit::OUTPUTTYPE_WAVWRITER_LOCKSTEP;
        choice.clock = &LockstepClock;
        // Set before StartAudio, so that the clock already reads 0 when the output first asks for
        // it.
        s_AudioStart = s_Now;
        StartAudio(choice, AudioKit::SPEAKERMODE_MONO);
        {
            // The inner scope destroys the owner and its loader before StopAudio is called.
            TestOwner owner;
            owner.AddTrack(nullptr, true);   // track 0 plays directly
            owner.AddTrack(m_Source, true);  // track 1 through the tap
            // Opened at its end, so tellg gives the file's size. What precedes and follows the
            // embedded movie is taken off to get the length of the byte range.
            std::ifstream file(MoviePath(kEmbeddedFile), std::ios::binary | std::ios::ate);
            const int64_t size = int64_t(file.tellg()) - kEmbeddedOffset - kEmbeddedTail;
            EXPECT_TRUE(
                owner.loader->OpenWithFile(core::string(MoviePath(kEmbeddedFile).c_str()), kEmbeddedOffset, size));
            EXPECT_TRUE(RunUntil([&] { return owner.ready == 1; }));
            // One of the two tracks is muted either way, so the recorded file holds a single tone
            // whose frequency can be measured.
            if (hearDirect)
                m_Source->SetMute(true);
            else
                owner.loader->SetDirectAudioMute(true, 0);
            owner.loader->Play();
            const double step = 1.0 / 60.0;
            // 150 steps of 1/60 s are 2.5 s, longer than the two-second movie, so its end falls
            // inside the loop.
            for (int frame = 0; frame < 150; ++frame)
            {
                // The clock moves first, so the tasks, the manager's update and the video output
                // of this step all see the same new time.
                s_Now += step;
                RunTasks();
                m_Manager->Update();
                const auto& output = owner.loader->GetPlayerOutput();
                const media::Time itemTime = output->ItemTimeForSourceTime(s_Now);
                media::Time shown;
                // Gives nothing in steps without a new picture, so the count of pulled frames
                // stays below the number of steps.
                if (auto pixels = output->CopyPixelBufferForItemTime(itemTime, &shown))
                {
                    ++result.framesPulled;
                    const int index = ReadFrameIndex(pixels->GetBaseAddress(), pixels->GetBytesPerRow(),
                                                     kMain.codeWidth, kMain.height);
                    // The small addition keeps rounding from losing a frame: 11.9999999 counts as
                    // frame 12, not 11.
                    const int clockFrame = int(std::floor(media::TimeSeconds(itemTime) * kMain.framesPerSecond + 1e-6));
                    // The clock's frame is held at the last one, since time goes on after the
                    // movie's end. A picture that is behind the clock is still right if it matches
                    // the time reported with it.
                    if (index != std::min(clockFrame, kMain.frames - 1) &&
                        index != int(std::lround(media::TimeSeconds(shown) * kMain.framesPerSecond)))
                        ++result.framesMismatched;
                }
            }
            result.ends = owner.ends;
            owner.loader->StopOutput();
            owner.loader->Close();
            m_Source->ReleaseVideoOutputs();
            for (VideoAudioTrackEntry& entry : owner.playback.m_AudioTracks)
                DestroyVideoAudioOutput(entry.output);
            owner.playback.m_AudioTracks.clear();
        }
        StopAudio();
        // Read only after StopAudio has shut down the output that writes the file. If the file
        // can't be opened the vector stays empty, which the size and duration checks catch.
        std::ifstream wav(wavPath, std::ios::binary);
        result.wav.assign(std::istreambuf_iterator<char>(wav), std::istreambuf_iterator<char>());
        return result;
    }

    // Static because the clock is a plain function that ignores its argument and has no fixture to
    // reach.
    inline static double s_AudioStart = 0;
};

// The first and last frames whose sample is not silent (16-bit or float).
std::pair<double, double> SoundingSpan(const std::vector<char>& wav)
{
    // Shorter than the 44-byte header, so there are no samples. The zero length then fails the
    // callers' duration checks.
    if (wav.size() < 44)
        return {0, 0};
    // WAV fields are little-endian: the bytes 0x44 0xAC give 0xAC44, which is 44100.
    auto u16 = [&](size_t at) { return uint16_t(uint8_t(wav[at]) | uint8_t(wav[at + 1]) << 8); };
    auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
    // Channels, rate and bits per sample at their places in a plain WAV header, with the samples
    // assumed to start at byte 44.
    const int channels = u16(22);
    const uint32_t rate = u32(24);
    const int bits = u16(34);
    const size_t frameBytes = size_t(channels) * size_t(bits / 8);
    const size_t frames = (wav.size() - 44) / frameBytes;
    auto silent = [&](size_t frame) {
        for (int c = 0; c < channels; ++c)
        {
            const size_t at = 44 + frame * frameBytes + size_t(c) * size_t(bits / 8);
            // Samples that aren't 16-bit are read as four bytes and compared by their bits; a
            // float 0.0 has none set.
            if (bits == 16 ? u16(at) != 0 : u32(at) != 0)
                return false;
        }
        return true;
    };
    size_t first = 0;
    while (first < frames && silent(first))
        ++first;
    // One past the last sounding frame. In a silent file `first` has already reached the end, so
    // the length comes out as 0.
    size_t last = frames;
    while (last > first && silent(last - 1))
        --last;
    // A start and a length, both in seconds. At 48000 Hz, sound from frame 4800 up to 100800 gives
    // 0.1 and 2.0.
    return {double(first) / rate, double(last - first) / rate};
}

double SoxRoughFrequency(const std::string& path, double start, double length)
{
    char command[1024];
    // sox prints its statistics on the error stream, hence the redirection into the pipe. Trimming
    // to the sounding part keeps the silence around it out of the estimate.
    std::snprintf(command, sizeof command, "sox '%s' -n trim %.6f %.6f stat 2>&1", path.c_str(), start, length);
    FILE* pipe = popen(command, "r");
    if (pipe == nullptr)
        return 0;
    char line[256];
    double frequency = 0;
    // Lines that don't match leave `frequency` alone. If none matches, the result stays 0 and the
    // caller's comparison fails.
    while (std::fgets(line, sizeof line, pipe) != nullptr)
        std::sscanf(line, "Rough   frequency: %lf", &frequency);
    pclose(pipe);
    return frequency;
}

TEST_F(VideoAudioWavTest, TheTappedTrackSoundsThroughTheEnginesWavOutputTheSameInTwoRuns)
{
    if (std::system("sox --version >/dev/null 2>&1") != 0)
    {
        // A missing sox fails the test where CI is set, so the acceptance run can't drop out there
        // unnoticed; elsewhere the test is skipped.
        if (std::getenv("CI") != nullptr)
            FAIL() << "sox is missing (Tools/install-deps.sh installs it)";
        GTEST_SKIP() << "sox is missing";
    }
    // The process ID keeps test processes running side by side from writing to the same files.
    const std::string folder = ::testing::TempDir() + "/video-audio-wav-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    const RunResult first = Run(folder + "/first.wav");
    const RunResult second = Run(folder + "/second.wav");
    const RunResult direct = Run(folder + "/direct.wav", true);

    ASSERT_GT(first.wav.size(), 44u);
    const auto [start, length] = SoundingSpan(first.wav);
    EXPECT_NEAR(length, 2.0, 0.1) << "the movie's duration of sound";
    const double frequency = SoxRoughFrequency(folder + "/first.wav", start, length);
    // Within 2 percent, 862.4 to 897.6 Hz, which also rules out the other track's 440 Hz.
    EXPECT_NEAR(frequency, 880.0, 880.0 * 0.02);
    EXPECT_GE(first.framesPulled, 40);
    EXPECT_EQ(first.framesMismatched, 0);
    EXPECT_EQ(first.ends, 1);
    // Compared with == inside EXPECT_TRUE, so a difference doesn't print both files byte by byte.
    EXPECT_TRUE(first.wav == second.wav) << "two runs write the same bytes";
    // The directly played track (440 Hz) is heard through the sink.
    const auto [directStart, directLength] = SoundingSpan(direct.wav);
    EXPECT_NEAR(directLength, 2.0, 0.1);
    EXPECT_NEAR(SoxRoughFrequency(folder + "/direct.wav", directStart, directLength), 440.0, 440.0 * 0.02);
    // A failed run keeps its files to listen to.
    if (!HasFailure())
    {
        // With an error code, a folder that can't be removed doesn't throw and fail a run that
        // passed.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

}  // namespace video_audio_tap_tests
