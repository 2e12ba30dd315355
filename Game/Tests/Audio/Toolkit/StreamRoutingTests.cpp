// Streams on the audio-thread side: a two-channel test stream published by
// the test (the pump), split into mono streams, and a mono stream fed into a
// mix track by copying or by mixing; the track's single contributor slot.

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Audio/Toolkit/StreamSplitter.h"
#include "Game/Audio/Toolkit/StreamTrackFeeder.h"
#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "Game/Tests/Audio/Toolkit/VoicePlayerTestSupport.h"

namespace GameTests::toolkit
{
namespace
{

using Game::SplitChannelStream;
using Game::StreamSplitter;
using Game::StreamTrackFeeder;

// Keeps a copy of every buffer it is handed, with its empty flag.
class StreamProbe final : public quarn::Object, public Game::AudioStreamClient
{
public:
    // One entry per HandleStream call, at the same index as its flag in empties.
    std::vector<std::vector<float>> buffers;
    std::vector<bool> empties;
    // Samples copied per call. It must not exceed what the stream delivers after the offset; the
    // default fits the four-frame streams used here.
    std::int32_t frames = 4;

    // Copies the samples instead of keeping the array, because the splitter uses one buffer for
    // all its channels and overwrites it with the next one. Buffers flagged empty are copied too,
    // which lets a test see what was left in them.
    void HandleStream(Ref<Floats> data, std::int32_t offset, bool empty, Ref<quarn::Object>) override
    {
        empties.push_back(empty);
        buffers.emplace_back(data->Data() + offset, data->Data() + offset + frames);
    }

    QUARN_CLASS("GameTests", StreamProbe, quarn::Object) { QUARN_IMPLEMENTS(Game::AudioStreamClient); }
};

Ref<SplitChannelStream> PumpStream(std::int32_t frames, std::int32_t channels)
{
    return New<SplitChannelStream>(frames, channels, nullptr, 0, quarn::Str("pump"));
}

TEST(StreamSplitter, EachChannelGoesToItsOwnStreamAndEmptyBuffersAreNotCopied)
{
    ToolkitSession session;
    Ref<SplitChannelStream> pump = PumpStream(4, 2);
    auto splitter = New<StreamSplitter>(pump, 0);
    ASSERT_EQ(splitter->ChannelCount(), 2);
    auto left = New<StreamProbe>();
    auto right = New<StreamProbe>();
    splitter->GetStream(0)->AddClient(left);
    splitter->GetStream(1)->AddClient(right);

    // One offset sample ahead of the first frame.
    Ref<Floats> data = FloatsOf({9.0f, 1.0f, -1.0f, 2.0f, -2.0f, 3.0f, -3.0f, 4.0f, -4.0f});
    // Offset 1 skips the 9.0, so the first frame is the pair 1.0 and -1.0. An offset that was
    // ignored would put 9.0 in the left channel and swap the sides.
    pump->Publish(data, 1, false);
    ASSERT_EQ(left->buffers.size(), 1u);
    EXPECT_EQ(left->buffers[0], (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
    EXPECT_EQ(right->buffers[0], (std::vector<float>{-1.0f, -2.0f, -3.0f, -4.0f}));
    EXPECT_FALSE(left->empties[0]);

    // Empty: republished as empty, and the shared buffer still holds the
    // last channel copied (nothing was copied over it).
    pump->Publish(FloatsOf({7.0f, 7.0f, 7.0f, 7.0f, 7.0f, 7.0f, 7.0f, 7.0f}), 0, true);
    ASSERT_EQ(left->buffers.size(), 2u);
    EXPECT_TRUE(left->empties[1]);
    EXPECT_TRUE(right->empties[1]);
    // The left client sees the right channel's samples here: channel 1 was copied last into the
    // shared buffer, and the 7.0 values were not copied at all. Clients must look at the empty
    // flag before using the data.
    EXPECT_EQ(left->buffers[1], (std::vector<float>{-1.0f, -2.0f, -3.0f, -4.0f}));

    // A channel without clients is not copied: only the left one is.
    splitter->GetStream(1)->RemoveClient(right);
    pump->Publish(FloatsOf({5.0f, 50.0f, 6.0f, 60.0f, 7.0f, 70.0f, 8.0f, 80.0f}), 0, false);
    EXPECT_EQ(right->buffers.size(), 2u);
    // The left probe received its third buffer while the right one stayed at two, so removing one
    // client leaves the other channel running.
    EXPECT_EQ(left->buffers[2], (std::vector<float>{5.0f, 6.0f, 7.0f, 8.0f}));

    splitter->Dispose();
    pump->Publish(data, 1, false);
    EXPECT_EQ(left->buffers.size(), 3u) << "a disposed splitter is no longer subscribed";
    // The splitter was the pump's only client, so after Dispose none remains.
    EXPECT_FALSE(pump->HasClients());
}

TEST(StreamSplitter, StreamsAreNamedAndIndexedByChannel)
{
    ToolkitSession session;
    auto splitter = New<StreamSplitter>(PumpStream(16, 3), 0);
    struct Row
    {
        std::int32_t index;
        const char* description;
    };
    // A channel stream is named after its source plus its index, and takes over the source's
    // frames per channel with a single channel of its own.
    const Row rows[] = {{0, "pump channel 0"}, {2, "pump channel 2"}};
    for (const Row& row : rows)
    {
        Ref<SplitChannelStream> stream = splitter->GetStream(row.index);
        ASSERT_TRUE(stream) << row.index;
        EXPECT_EQ(stream->Description()->ToUtf8(), row.description);
        EXPECT_EQ(stream->NumChannels(), 1);
        EXPECT_EQ(stream->BufferSizePerChannel(), 16);
    }
    EXPECT_FALSE(splitter->GetStream(3)) << "past the last channel";
    // Callers that know only the interface must get the same stream objects as from GetStream, and
    // an index past the end gives null there as well.
    Game::MultiChannelSource* channels = quarn::AsInterface<Game::MultiChannelSource>(Ref<quarn::Object>(splitter));
    ASSERT_NE(channels, nullptr);
    EXPECT_EQ(channels->GetChannelCount(), 3);
    EXPECT_EQ(channels->GetChannelStream(1), Ref<quarn::Object>(splitter->GetStream(1)));
    EXPECT_FALSE(channels->GetChannelStream(3));
    // The two ends differ: an index past the last channel returns null, a negative one throws.
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { splitter->GetStream(-1); }));
    splitter->Dispose();
}

TEST(StreamSplitter, TheAllocationModeChoosesWhereItsBufferLives)
{
    ToolkitSession session;
    Ref<Game::SampleAllocator> allocator = Game::AudioToolkitManager::get_Allocator();
    struct Row
    {
        std::int32_t mode;
        bool native;
        std::int32_t fixed;
    };
    // Mode 0 uses a managed array and has no native address. Modes 1 and 2 use allocator memory,
    // and mode 2 also counts as fixed. The unknown mode 7 behaves like mode 1.
    const Row rows[] = {{0, false, 0}, {1, true, 0}, {2, true, 64}, {7, true, 0}};
    for (const Row& row : rows)
    {
        // Read just before the splitter is built, so the check measures this row alone and not
        // what earlier rows left in the total.
        const std::int32_t fixedBefore = allocator->get_FixedTotal();
        auto splitter = New<StreamSplitter>(PumpStream(64, 2), row.mode);
        void* address = splitter->GetStream(1)->BufferPointer();
        EXPECT_EQ(address != nullptr, row.native) << "mode " << row.mode;
        if (row.native)
        {
            EXPECT_EQ(address, allocator->get_Pointer()) << "mode " << row.mode;
        }
        // Mode 2 adds 64, the frames of one channel, and not 128 for two, because the channels
        // share one buffer.
        EXPECT_EQ(allocator->get_FixedTotal() - fixedBefore, row.fixed) << "mode " << row.mode;
        splitter->Dispose();
    }
}

TEST(StreamSplitter, AMonoSourceOnlyWarns)
{
    ToolkitSession session;
    // The capture has to exist before the splitter, whose constructor writes the warning.
    // Construction still succeeds, with a single channel stream.
    LogCapture log;
    auto splitter = New<StreamSplitter>(PumpStream(8, 1), 0);
    EXPECT_EQ(splitter->ChannelCount(), 1);
    ASSERT_EQ(log.Texts().size(), 1u);
    EXPECT_EQ(log.Texts()[0], std::string(Game::ToolkitTexts::kSplitterFewChannels) + "pump");
    splitter->Dispose();
}

TEST(StreamTrackFeeder, FillsTheTrackBufferByCopyOrByMix)
{
    ToolkitSession session(2, 4);
    Ref<Game::VoicePlayer> player = MakePlayer();
    Ref<Game::MixTrack> track = player->AddTrack();
    Ref<SplitChannelStream> pump = PumpStream(4, 1);
    auto feeder = New<StreamTrackFeeder>(track, pump, true);
    // The target is one sample longer than the stream's four frames. Its last value, 5.0, must
    // survive both copying and mixing.
    Ref<Game::SampleBuffer> target = BufferOf({1.0f, 1.0f, 1.0f, 1.0f, 5.0f});

    EXPECT_FALSE(feeder->FillTrackBuffer(target)) << "nothing published yet";
    feeder->Start();
    // The data is not silent, but the empty flag decides: the feeder reports that it filled
    // nothing and leaves the target alone.
    pump->Publish(FloatsOf({0.0f, 0.5f, 0.25f, -0.5f, 2.0f}), 1, true);
    EXPECT_FALSE(feeder->FillTrackBuffer(target)) << "an empty buffer";
    EXPECT_EQ(target->get_Item(0), 1.0f);

    struct Row
    {
        bool overwrite;
        std::vector<float> expected;
    };
    // Copying replaces the 1.0 values with the stream's samples. Mixing adds to them: 1.0 + 0.5 =
    // 1.5, 1.0 + 0.25 = 1.25, 1.0 - 0.5 = 0.5 and 1.0 + 2.0 = 3.0.
    const Row rows[] = {{true, {0.5f, 0.25f, -0.5f, 2.0f, 5.0f}}, {false, {1.5f, 1.25f, 0.5f, 3.0f, 5.0f}}};
    for (const Row& row : rows)
    {
        // A fresh target for each row, since the first row's copy would otherwise change the sums
        // of the second.
        target = BufferOf({1.0f, 1.0f, 1.0f, 1.0f, 5.0f});
        feeder->set_Overwrite(row.overwrite);
        pump->Publish(FloatsOf({0.0f, 0.5f, 0.25f, -0.5f, 2.0f}), 1, false);
        EXPECT_TRUE(feeder->FillTrackBuffer(target));
        for (std::int32_t i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ(target->get_Item(i), row.expected[std::size_t(i)]) << row.overwrite << " at " << i;
    }
    feeder->Stop();
    EXPECT_FALSE(pump->HasClients());
}

TEST(StreamTrackFeeder, TheStreamReachesThePlayersOutputThroughTheTrack)
{
    ToolkitSession session;
    Ref<Game::VoicePlayer> player = MakePlayer();
    Ref<Game::MixTrack> track = player->AddTrack();
    track->set_Pan(0.0f);
    track->set_Gain(1.0f);
    Ref<SplitChannelStream> pump = PumpStream(1024, 1);
    auto feeder = New<StreamTrackFeeder>(track, pump, true);
    feeder->Start();
    BufferClock clock(player);
    clock.Next();
    Ref<Floats> data = Floats::New(1024);
    for (std::int32_t i = 0; i < 1024; ++i)
        (*data)[i] = 0.5f;
    // Published before the player's next buffer: the feeder keeps the samples, and the track asks
    // for them when the player renders.
    pump->Publish(data, 0, false);
    std::vector<float> out = clock.Next();
    // The output is interleaved stereo, so index 0 is the left sample of frame 0, index 2046 the
    // left sample of frame 1023, and index 1 the right sample of frame 0. Pan 0 sends the whole
    // signal left at gain 1.
    EXPECT_NEAR(out[0], 0.5f, 1e-6f);
    EXPECT_NEAR(out[2046], 0.5f, 1e-6f);
    EXPECT_NEAR(out[1], 0.0f, 1e-6f) << "panned left";
    feeder->Stop();
}

TEST(StreamTrackFeeder, ATrackHasOneFeederAtATime)
{
    ToolkitSession session;
    Ref<Game::VoicePlayer> player = MakePlayer();
    Ref<Game::MixTrack> first = player->AddTrack();
    Ref<Game::MixTrack> second = player->AddTrack();
    Ref<SplitChannelStream> pump = PumpStream(1024, 1);
    auto feeder = New<StreamTrackFeeder>(first, pump, false);
    // Two feeders may be built on the same track, because the constructor claims nothing. The
    // claim is made in Start, where the second one is refused.
    auto other = New<StreamTrackFeeder>(first, pump, false);
    feeder->Start();
    EXPECT_TRUE(Raises<Game::ToolkitException>([&] { other->Start(); }));

    // Moving the first feeder frees its track for the other.
    feeder->set_Track(second);
    EXPECT_EQ(feeder->get_Track(), second);
    other->Start();
    auto third = New<StreamTrackFeeder>(second, pump, false);
    // This feeder was not started, yet set_Track is already refused: moving to another track
    // claims it at once.
    EXPECT_TRUE(Raises<Game::ToolkitException>([&] { third->set_Track(first); })) << "first is the other's now";
    feeder->set_Track(second);
    // ReleaseExclusive answers true for the feeder that holds the claim, so it shows that setting
    // the same track did not drop it.
    EXPECT_TRUE(second->ReleaseExclusive(feeder)) << "setting the same track kept the claim";
    other->Stop();
    feeder->Stop();
}

}  // namespace
}  // namespace GameTests::toolkit

QUARN_DEFINE_INLINE(GameTests::toolkit::StreamProbe);
