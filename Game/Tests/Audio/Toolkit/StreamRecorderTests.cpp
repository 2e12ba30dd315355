// The stream recorder on a two-channel stream the test publishes (the pump),
// one DSP buffer per call with the audio clock at the buffer's start: where
// recording starts for start times inside, before and after a buffer, caches
// filling mid-buffer with and without loop, overdub, and the caches' checks
// and retain counts; then an audio thread recording while the main thread
// starts, stops and replaces the caches (run it under OMBRA_SANITIZE=thread
// with QUARN_GC_STRESS=0).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "Game/Audio/Toolkit/StreamRecorder.h"
#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Tests/Audio/Toolkit/VoicePlayerTestSupport.h"
#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"

namespace GameTests::toolkit::stream_recorder
{
namespace
{

using Game::SampleBufferArray;
using Game::StreamRecorder;

// Frames per channel in one stream buffer. An interleaved two-channel buffer therefore holds 2048
// floats.
constexpr std::int32_t kFrames = 1024;
// Length of one buffer in seconds at 48000 frames per second, about 0.0213. Now() divides by the
// same rate, so a start time of one kBuffer equals the clock of the second buffer exactly.
constexpr double kBuffer = kFrames / 48000.0;

// Publishes numbered frames: frame f of the whole run is (f + 1) on the left
// and -(f + 1) on the right, with the clock at the buffer's first frame.
class Pump
{
public:
    Pump() : stream(New<Game::SplitChannelStream>(kFrames, 2, nullptr, 0, quarn::Str("pump"))) {}

    // The clock is set before Publish because the recorder handles the buffer inside that call and
    // places its start time against the clock. m_Frame moves on afterwards, so between two calls
    // s_DspTime still shows the start of the buffer last published.
    void Next()
    {
        auto data = Floats::New(kFrames * 2);
        // Numbering from 1 keeps frame 0 apart from the 0.0 of a cache slot that was not written.
        // The opposite sign on the right shows up swapped channels.
        for (std::int32_t i = 0; i < kFrames; ++i)
        {
            (*data)[2 * i] = float(m_Frame + i + 1);
            (*data)[2 * i + 1] = -float(m_Frame + i + 1);
        }
        AudioSettingsDouble::s_DspTime = Now();
        stream->Publish(data, 0, false);
        m_Frame += kFrames;
    }
    // Time of the next frame to publish: after two calls of Next it is 2048 / 48000, about 0.0427
    // seconds.
    double Now() const { return double(m_Frame) / 48000.0; }
    // The number the left channel carries for frame f of the run.
    static float Left(std::int64_t frame) { return float(frame + 1); }

    Ref<Game::SplitChannelStream> stream;

private:
    // Frames published so far, a multiple of kFrames between calls.
    std::int64_t m_Frame = 0;
};

// Builds one cache per channel. A negative second length means the same as the first; giving
// another length makes the unequal pair that set_Caches has to refuse.
Ref<SampleBufferArray> Caches(std::int32_t length, std::int32_t second = -1)
{
    auto caches = SampleBufferArray::New(2);
    (*caches)[0] = New<Game::SampleBuffer>(Floats::New(length));
    (*caches)[1] = New<Game::SampleBuffer>(Floats::New(second < 0 ? length : second));
    return caches;
}

// Counts the filled callback's calls and keeps the loop flag of each.
struct FilledCalls
{
    // One entry per call in call order, so the size is the number of calls.
    std::vector<bool> loops;
    // The callback captures this object by address, so the object must stay in place and outlive
    // the recorder's use of it. The tests declare it before the recorder for that reason.
    Ref<Game::RecorderFilledCallback> Callback()
    {
        return Game::RecorderFilledCallback::FromCallable(
            [this](Ref<SampleBufferArray>, bool loop) { loops.push_back(loop); });
    }
};

TEST(StreamRecorder, StartsInTheBufferThatHoldsItsStartTime)
{
    struct Row
    {
        const char* name;
        double ahead;                // start time after the clock of buffer 0, in buffers
        std::int32_t silentBuffers;  // buffers handled before recording starts
        std::int64_t firstFrame;     // the frame of the run cache 0 starts with
    };
    // The rows put the start time inside, before and after buffer 0, whose clock is 0. Half a
    // buffer ahead gives frame 512, while three buffers back cannot recover earlier frames and
    // gives frame 0.
    const Row rows[] = {
        {"half a buffer ahead skips int(0.5 x size) frames", 0.5, 0, kFrames / 2},
        {"a past start begins with this buffer", -3.0, 0, 0},
        {"two buffers ahead records nothing for two buffers", 2.0, 2, 2 * kFrames},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ToolkitSession session;
        Pump pump;
        auto recorder = New<StreamRecorder>(pump.stream, Caches(4 * kFrames), nullptr);
        recorder->Start(nullptr, row.ahead * kBuffer);
        // With a start two buffers ahead, buffers 0 and 1 end no later than the start time, so the
        // recorder stays armed at position 0. Buffer 2 begins at exactly that time and is recorded
        // from its first frame, 2048.
        for (std::int32_t b = 0; b < row.silentBuffers; ++b)
        {
            pump.Next();
            EXPECT_TRUE(recorder->get_IsArmed());
            EXPECT_FALSE(recorder->get_IsRecording());
            EXPECT_EQ(recorder->get_Position(), 0);
        }
        pump.Next();
        EXPECT_TRUE(recorder->get_IsRecording());
        EXPECT_FALSE(recorder->get_IsArmed());
        const Ref<Game::SampleBuffer> left = (*recorder->get_Caches())[0];
        const Ref<Game::SampleBuffer> right = (*recorder->get_Caches())[1];
        EXPECT_EQ(left->get_Item(0), Pump::Left(row.firstFrame));
        EXPECT_EQ(right->get_Item(0), -Pump::Left(row.firstFrame));
        // Frames taken from the first recorded buffer: 1024 - 512 = 512 for the half-buffer row,
        // and 1024 - 0 = 1024 for the other two, since 2048 % 1024 is 0. The cache holds four
        // buffers, so reading index recorded below stays in range.
        const std::int32_t recorded = kFrames - std::int32_t(row.firstFrame % kFrames);
        EXPECT_EQ(recorder->get_Position(), recorded);
        EXPECT_EQ(left->get_Item(recorded - 1), Pump::Left(row.firstFrame + recorded - 1));
        EXPECT_EQ(left->get_Item(recorded), 0.0f) << "nothing past the buffer's end";
    }
}

TEST(StreamRecorder, FullCachesStopOrWrapAndCallBackOnce)
{
    for (const bool loop : {false, true})
    {
        SCOPED_TRACE(loop ? "loop" : "once");
        ToolkitSession session;
        Pump pump;
        FilledCalls calls;
        // One and a half buffers, 1536 frames: the first buffer fits whole, and the second fills
        // the last 512 slots with 512 frames left over. What becomes of those leftovers is the
        // difference between the two modes.
        const std::int32_t length = kFrames + kFrames / 2;
        auto recorder = New<StreamRecorder>(pump.stream, Caches(length), nullptr);
        recorder->set_Loop(loop);
        recorder->Start(calls.Callback(), 0.0);
        pump.Next();
        EXPECT_TRUE(calls.loops.empty());
        pump.Next();
        // Comparing the whole vector checks two things at once: a single call was made, and it
        // carried the recorder's loop flag.
        ASSERT_EQ(calls.loops, std::vector<bool>{loop});
        const Ref<Game::SampleBuffer> left = (*recorder->get_Caches())[0];
        EXPECT_EQ(left->get_Item(length - 1), Pump::Left(length - 1)) << "filled to the last frame";
        if (loop)
        {
            EXPECT_TRUE(recorder->get_IsRecording());
            // The 512 leftover frames went to the start, so index 0 holds frame 1536 and index 511
            // holds frame 2047. Index 512 still holds frame 512 from the first pass, because
            // wrapping does not clear the cache.
            EXPECT_EQ(recorder->get_Position(), kFrames / 2);
            EXPECT_EQ(left->get_Item(0), Pump::Left(length)) << "the rest of the buffer at the start";
            EXPECT_EQ(left->get_Item(kFrames / 2 - 1), Pump::Left(2 * kFrames - 1));
            EXPECT_EQ(left->get_Item(kFrames / 2), Pump::Left(kFrames / 2)) << "older frames stay behind";
        }
        else
        {
            EXPECT_FALSE(recorder->get_IsRecording());
            // Without loop the position stays at the cache length instead of returning to 0, so it
            // still tells how much was recorded.
            EXPECT_EQ(recorder->get_Position(), length);
            EXPECT_EQ(left->get_Item(0), Pump::Left(0)) << "nothing wrapped";
            pump.Next();
            EXPECT_EQ(calls.loops.size(), 1u) << "a stopped recorder stays idle";
            EXPECT_EQ(left->get_Item(0), Pump::Left(0));
        }
        // In the run without loop the recorder has already stopped itself, so Stop must also
        // accept an idle recorder.
        recorder->Stop();
    }
}

// The cache is exactly one buffer long, but the start lies a quarter of a buffer in. The first 256
// frames are skipped and 768 recorded, so the cache fills and wraps during the second buffer.
TEST(StreamRecorder, ACacheOfOneBufferFillsInTheFirstBufferEvenAfterASkip)
{
    ToolkitSession session;
    Pump pump;
    FilledCalls calls;
    auto recorder = New<StreamRecorder>(pump.stream, Caches(kFrames), nullptr);
    recorder->set_Loop(true);
    recorder->Start(calls.Callback(), 0.25 * kBuffer);
    pump.Next();
    EXPECT_TRUE(calls.loops.empty()) << "the buffer's frames after the start do not fill the cache";
    EXPECT_EQ(recorder->get_Position(), 3 * kFrames / 4);
    pump.Next();
    ASSERT_EQ(calls.loops.size(), 1u);
    const Ref<Game::SampleBuffer> left = (*recorder->get_Caches())[0];
    // The second buffer's first 256 frames, 1024 to 1279, fill slots 768 to 1023. Frame 1280 then
    // lands in slot 0, and the 768 wrapped frames put the position back at 768.
    EXPECT_EQ(left->get_Item(kFrames - 1), Pump::Left(kFrames + kFrames / 4 - 1));
    EXPECT_EQ(left->get_Item(0), Pump::Left(kFrames + kFrames / 4)) << "wrapped";
    EXPECT_EQ(recorder->get_Position(), 3 * kFrames / 4);
}

TEST(StreamRecorder, OverdubMixesOverWhatTheCachesHold)
{
    ToolkitSession session;
    Pump pump;
    Ref<SampleBufferArray> caches = Caches(kFrames * 2);
    // Only the left cache gets a bias. The right one stays at zero, so mixing there must give the
    // plain stream value.
    for (std::int32_t i = 0; i < kFrames * 2; ++i)
        (*caches)[0]->set_Item(i, 0.5f);
    auto recorder = New<StreamRecorder>(pump.stream, caches, nullptr);
    recorder->set_Overdub(true);
    recorder->Start(nullptr, 0.0);
    pump.Next();
    // 1.0 from the stream plus the 0.5 already held makes 1.5; plain recording would leave 1.0.
    // The slot at kFrames belongs to the next buffer and keeps its 0.5.
    EXPECT_EQ((*caches)[0]->get_Item(0), Pump::Left(0) + 0.5f);
    EXPECT_EQ((*caches)[0]->get_Item(kFrames), 0.5f);
    EXPECT_EQ((*caches)[1]->get_Item(1), -Pump::Left(1));
}

TEST(StreamRecorder, StopWhileOnlyArmedLeavesItArmed)
{
    ToolkitSession session;
    Pump pump;
    auto recorder = New<StreamRecorder>(pump.stream, Caches(4 * kFrames), nullptr);
    recorder->Start(nullptr, kBuffer);
    // Stop acts on a running recording. Here the recorder is still waiting for its start time, so
    // the request stays in force.
    recorder->Stop();
    EXPECT_TRUE(recorder->get_IsArmed());
    // This buffer's clock is 0 and the start time is one buffer later, so nothing is recorded yet.
    // The next buffer's clock equals the start time, which makes frame 1024 the first one
    // recorded.
    pump.Next();
    EXPECT_FALSE(recorder->get_IsRecording());
    pump.Next();
    EXPECT_TRUE(recorder->get_IsRecording()) << "it still starts at its time";
    EXPECT_EQ((*recorder->get_Caches())[0]->get_Item(0), Pump::Left(kFrames));
    // A restart would have put the position back to 0. It stays at 1024, the one buffer recorded
    // so far.
    recorder->Start(nullptr, 0.0);
    EXPECT_EQ(recorder->get_Position(), kFrames) << "Start while recording does nothing";
    recorder->Stop();
    EXPECT_FALSE(recorder->get_IsRecording());
    pump.Next();
    EXPECT_EQ(recorder->get_Position(), kFrames) << "unsubscribed";
}

TEST(StreamRecorder, CachesAreCheckedRetainedAndReleased)
{
    ToolkitSession session;
    Pump pump;
    Ref<SampleBufferArray> first = Caches(2 * kFrames);
    auto recorder = New<StreamRecorder>(pump.stream, first, nullptr);
    // The recorder takes one reference on every cache it is given, in the constructor as well as
    // in set_Caches.
    EXPECT_EQ((*first)[0]->get_ReferenceCount(), 1);
    EXPECT_EQ(recorder->get_CacheLength(), 2 * kFrames);
    // Setting the array already held must not retain it again, or the later single release would
    // leave the count at 1.
    recorder->set_Caches(first);
    EXPECT_EQ((*first)[1]->get_ReferenceCount(), 1) << "the same array does nothing";

    struct Row
    {
        const char* name;
        Ref<SampleBufferArray> caches;
    };
    auto oneCache = SampleBufferArray::New(1);
    (*oneCache)[0] = New<Game::SampleBuffer>(Floats::New(2 * kFrames));
    const Row rows[] = {
        {"two lengths", Caches(2 * kFrames, 3 * kFrames)},
        {"one cache for two channels", oneCache},
        {"shorter than one stream buffer", Caches(kFrames - 1)},
    };
    // Each row first installs a valid pair and records into it, so the refusal is checked on a
    // running recorder that has something to lose.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Ref<SampleBufferArray> held = Caches(2 * kFrames);
        recorder->set_Caches(held);
        recorder->Start(nullptr, 0.0);
        pump.Next();
        // set_Caches stops the recording and releases the old caches before it checks the new
        // ones. When it throws, the recorder is left with no caches at all, and callers must set a
        // valid pair before recording again.
        EXPECT_TRUE(Raises<Game::ToolkitException>([&] { recorder->set_Caches(row.caches); }));
        EXPECT_EQ((*held)[0]->get_ReferenceCount(), 0) << "the old caches were released first";
        EXPECT_EQ((*held)[1]->get_ReferenceCount(), 0);
        EXPECT_FALSE(recorder->get_IsRecording()) << "replacing the caches stopped the recording";
        EXPECT_FALSE(recorder->get_Caches());
        // Publishes once more while the recorder holds no caches, which must go through without
        // reaching for them.
        pump.Next();
    }
    // The first row's valid pair replaced this array, which gave back the constructor's reference.
    EXPECT_EQ((*first)[0]->get_ReferenceCount(), 0);
    // Exactly one stream buffer is the shortest length accepted; the last row above was refused
    // for being one frame shorter.
    recorder->set_Caches(Caches(kFrames));
    recorder->ReleaseCaches();
    EXPECT_FALSE(recorder->get_Caches());
}

// Every round starts a looping recording, lets the audio thread write a few
// buffers, stops it and checks what the caches hold (each recorded frame is
// a frame of the stream: the right channel the negative of the left, frames
// in order), then hands the recorder new caches while it is subscribed.
TEST(StreamRecorder, TheAudioThreadRecordsWhileTheMainThreadStopsAndSwapsCaches)
{
    testsupport::DeadlockGuard guard("stream recorder threads");
    ToolkitSession session;
    Ref<Game::SplitChannelStream> stream = New<Game::SplitChannelStream>(kFrames, 2, nullptr, 0, quarn::Str("pump"));
    auto recorder = New<StreamRecorder>(stream, Caches(3 * kFrames), nullptr);
    recorder->set_Loop(true);
    std::atomic<bool> done{false};
    // Failures are counted and reported after the join. A fatal assertion returning from inside
    // the block would destroy a joinable std::thread, which ends the whole program. Only the main
    // thread touches the counter, so it need not be atomic.
    int failures = 0;
    {
        quarn::Handle<Game::SplitChannelStream> shared(stream);
        std::thread audio([&] {
            // The thread is attached to the runtime before it takes the stream out of the handle
            // or allocates its array.
            quarn::ThreadAttachment attached;
            Ref<Game::SplitChannelStream> pump = shared.Get();
            // One array is refilled for all passes, so the recorder has to copy what it needs
            // before Publish returns.
            auto data = Floats::New(kFrames * 2);
            std::int64_t frame = 0;
            while (!done.load())
            {
                for (std::int32_t i = 0; i < kFrames; ++i)
                {
                    (*data)[2 * i] = Pump::Left(frame + i);
                    (*data)[2 * i + 1] = -Pump::Left(frame + i);
                }
                AudioSettingsDouble::s_DspTime.store(double(frame) / 48000.0);
                pump->Publish(data, 0, false);
                frame += kFrames;
                // Far shorter than the 21.3 ms a buffer would last in real time, so the rounds
                // finish quickly and the two threads meet often.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        for (int round = 0; round < 20; ++round)
        {
            // Time 0.0 is in the past after the first buffer, so recording begins with whatever
            // buffer the audio thread publishes next.
            recorder->Start(nullptr, 0.0);
            if (!testsupport::WaitUntil([&] { return recorder->get_Position() >= 2 * kFrames; }))
                ++failures;
            // Stop has to come before the caches are read: from then on the audio thread no longer
            // writes to them and the position holds still.
            recorder->Stop();
            const Ref<Game::SampleBuffer> left = (*recorder->get_Caches())[0];
            const Ref<Game::SampleBuffer> right = (*recorder->get_Caches())[1];
            // Checks go up to the position only. After a wrap, the slots behind it hold frames of
            // the previous pass, and the step from one to the other would break the count. If the
            // position has just wrapped to 0, nothing is compared in this round.
            for (std::int32_t i = 0; i < recorder->get_Position(); ++i)
            {
                failures += left->get_Item(i) != -right->get_Item(i) ? 1 : 0;
                // Neighbouring frames differ by exactly 1.0 as long as the numbers stay below
                // 16777216, where a float stops holding every whole number. The short run keeps
                // well under that.
                failures += i > 0 && left->get_Item(i) != left->get_Item(i - 1) + 1.0f ? 1 : 0;
            }
            // Starts again just to have the recorder subscribed during the swap. set_Caches then
            // has to stop it and release the old caches while the audio thread may be in the
            // middle of a buffer.
            recorder->Start(nullptr, 0.0);
            recorder->set_Caches(Caches(3 * kFrames));
        }
        // The flag must be set before the join, since the audio loop has no other way out.
        done.store(true);
        audio.join();
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace GameTests::toolkit::stream_recorder
