// The stream components without a scene: the source binding (tracks of a
// voice player, channels of a multi-channel source, the errors that disable
// the component and those that do not), the source capture, the splitter,
// cache and track components on streams the test publishes.

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Audio/Toolkit/StreamComponents.h"
#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "Game/Tests/Audio/Toolkit/VoicePlayerTestSupport.h"

namespace GameTests::toolkit::stream_components
{
namespace
{

using Game::SplitChannelStream;
using Game::StreamSourceComponent;

int s_LiveComponent = 0;

// Components made by New count as live engine objects, as on a game object.
template <class T>
Ref<T> Live(Ref<T> component)
{
    component->m_NativeObjectAddress = &s_LiveComponent;
    return component;
}

template <class T>
Ref<T> MakeLive()
{
    return Live(New<T>());
}

// A multi-channel source that counts the channel requests.
class ChannelSourceDouble final : public OmbraEngine::QuarnBehaviour, public Game::MultiChannelSource
{
public:
    // Set this before the first call: both overrides go through it without a null check.
    Ref<quarn::Array<Ref<SplitChannelStream>>> streams;
    std::vector<std::int32_t> asked;

    Ref<quarn::Object> GetChannelStream(std::int32_t index) override
    {
        // The index is noted before the lookup, so a request that then fails in the array still
        // shows in the list.
        asked.push_back(index);
        return Ref<SplitChannelStream>((*streams)[index]);
    }
    std::int32_t GetChannelCount() override { return streams->Length(); }

    QUARN_CLASS("GameTests", ChannelSourceDouble, OmbraEngine::QuarnBehaviour)
    {
        QUARN_IMPLEMENTS(Game::MultiChannelSource);
        QUARN_FIELD(streams);
    }
};

Ref<SplitChannelStream> StreamOf(std::int32_t channels, std::int32_t frames = 4, const char* name = "pump")
{
    return New<SplitChannelStream>(frames, channels, nullptr, 0, quarn::Str(name));
}

// The two mono streams are separate objects, so a test that compares references can tell which
// channel was bound.
Ref<ChannelSourceDouble> TwoChannelSource()
{
    auto source = MakeLive<ChannelSourceDouble>();
    source->streams = quarn::Array<Ref<SplitChannelStream>>::New(2);
    (*source->streams)[0] = StreamOf(1, 4, "first");
    (*source->streams)[1] = StreamOf(1, 4, "second");
    return source;
}

// Keeps a copy of the first frames of every buffer it is handed.
class CaptureProbe final : public quarn::Object, public Game::AudioStreamClient
{
public:
    // One entry per HandleStream call, so the size also counts the published buffers.
    std::vector<std::vector<float>> buffers;
    // Counts interleaved samples, not frames: 4 fits a mono buffer of four frames, a stereo one
    // needs 8. The copy has no bounds check, so this must not exceed what the buffer holds after
    // the offset.
    std::int32_t samples = 4;

    void HandleStream(Ref<Floats> data, std::int32_t offset, bool, Ref<quarn::Object>) override
    {
        // The samples are copied, not referenced, so nothing done to the array after the call can
        // change what a test compares.
        buffers.emplace_back(data->Data() + offset, data->Data() + offset + samples);
    }

    QUARN_CLASS("GameTests", CaptureProbe, quarn::Object) { QUARN_IMPLEMENTS(Game::AudioStreamClient); }
};

TEST(StreamSourceComponent, BindsATrackOrAChannelAndDisablesOnToolkitErrors)
{
    ToolkitSession session;
    Ref<Game::VoicePlayer> player = MakePlayer();
    player->AddTrack();
    // The second track is the one kept, so the row with index 1 fails if the component falls back
    // to track 0.
    Ref<Game::MixTrack> second = player->AddTrack();
    ASSERT_EQ(player->get_TrackCount(), 2);
    Ref<ChannelSourceDouble> channels = TwoChannelSource();

    struct Row
    {
        const char* name;
        Ref<OmbraEngine::Component> source;
        bool useTrack;
        std::int32_t index;
        Ref<quarn::Object> bound;  // null: the component ends disabled
        std::vector<std::int32_t> asked;
    };
    // The last column shows the order of the checks. Index 2 on a two-channel source leaves the
    // list empty, so the count is compared before a stream is requested. Track mode on the double
    // also leaves it empty, so that row fails without falling back to channels.
    const Row rows[] = {
        {"track 1 of 2", player, true, 1, second->get_OutputStream(), {}},
        {"track 2 of 2", player, true, 2, nullptr, {}},
        {"a negative track", player, true, -1, nullptr, {}},
        {"tracks of a source that is no player", channels, true, 0, nullptr, {}},
        {"channel 1 of 2", channels, false, 1, Ref<SplitChannelStream>((*channels->streams)[1]), {1}},
        {"channel 2 of 2 is not asked for", channels, false, 2, nullptr, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The rows share one source. Without the clear, the 1 asked for in the fifth row would
        // still be listed in the sixth.
        channels->asked.clear();
        // Each row needs a fresh component, because a binding is made once and a failure leaves
        // the component disabled.
        auto component = MakeLive<StreamSourceComponent>();
        component->source = row.source;
        component->useTrack = row.useTrack;
        component->index = row.index;
        // Toolkit errors must not leave this call: in the failing rows they show only as a null
        // stream and a disabled component.
        component->EnsureBound();
        EXPECT_EQ(component->get_Stream(), row.bound);
        EXPECT_EQ(component->get_enabled(), row.bound != nullptr);
        EXPECT_EQ(channels->asked, row.asked);
    }
}

TEST(StreamSourceComponent, BindsOnceAndLetsSceneErrorsThrough)
{
    ToolkitSession session;
    Ref<ChannelSourceDouble> channels = TwoChannelSource();
    auto component = MakeLive<StreamSourceComponent>();
    component->source = channels;
    component->EnsureBound();
    ASSERT_EQ(component->get_Stream(), (*channels->streams)[0]);
    // Index 1 would select the other stream, so an unchanged stream and a single request show that
    // the first binding stays in force.
    component->index = 1;
    component->EnsureBound();
    EXPECT_EQ(component->get_Stream(), (*channels->streams)[0]) << "a second EnsureBound does nothing";
    EXPECT_EQ(channels->asked.size(), 1u);

    // Channel mode without a source, or with one that offers no channels:
    // not the toolkit's error, so the component stays enabled and unbound.
    auto missing = MakeLive<StreamSourceComponent>();
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { missing->EnsureBound(); }));
    EXPECT_TRUE(missing->get_enabled());
    auto wrongKind = MakeLive<StreamSourceComponent>();
    // The player is a component and can be assigned as a source, but channel mode needs the
    // MultiChannelSource interface, so the cast fails.
    wrongKind->source = MakePlayer();
    EXPECT_TRUE(Raises<quarn::InvalidCastException>([&] { wrongKind->EnsureBound(); }));
    EXPECT_TRUE(wrongKind->get_enabled());
    EXPECT_FALSE(wrongKind->get_Stream());
}

TEST(SourceCapture, PublishesTheSourceBufferAndSilencesItUnlessPassingThrough)
{
    ToolkitSession session(2, 4);
    for (const bool passThrough : {false, true})
    {
        SCOPED_TRACE(passThrough ? "pass through" : "captured only");
        auto capture = MakeLive<Game::SourceCapture>();
        capture->Awake();
        // Set after Awake on purpose: one of the two rounds would fail if the component read the
        // flag only while waking.
        capture->passThrough = passThrough;
        Ref<SplitChannelStream> stream = capture->get_Stream();
        EXPECT_EQ(stream->NumChannels(), 2);
        EXPECT_EQ(stream->BufferSizePerChannel(), 4);
        EXPECT_EQ(stream->Description()->ToUtf8(), Game::ToolkitTexts::kSourceCaptureStreamName);
        // Channels here are the streams a source offers, not audio channels: the capture offers
        // one stream, which carries two interleaved channels.
        EXPECT_EQ(capture->GetChannelCount(), 1);
        EXPECT_EQ(capture->GetChannelStream(0), Ref<quarn::Object>(stream));
        auto probe = New<CaptureProbe>();
        probe->samples = 8;
        stream->AddClient(probe);

        Ref<Floats> data = FloatsOf({1, 2, 3, 4, 5, 6, 7, 8});
        capture->CaptureBuffer(data, 2);
        ASSERT_EQ(probe->buffers.size(), 1u);
        // Listeners get the real samples in both rounds, even when the caller's array reads as
        // zeros afterwards.
        EXPECT_EQ(probe->buffers[0], SamplesOf(FloatsOf({1, 2, 3, 4, 5, 6, 7, 8})));
        EXPECT_EQ(SamplesOf(data),
                  passThrough ? SamplesOf(FloatsOf({1, 2, 3, 4, 5, 6, 7, 8})) : std::vector<float>(8, 0.0f));

        // A buffer of another shape is neither published nor touched.
        Ref<Floats> mono = FloatsOf({1, 2, 3, 4});
        // Four samples in one channel give the right frame count of 4, so it is the channel count
        // alone that differs from the stream.
        capture->CaptureBuffer(mono, 1);
        EXPECT_EQ(probe->buffers.size(), 1u);
        EXPECT_EQ(SamplesOf(mono), SamplesOf(FloatsOf({1, 2, 3, 4})));
    }
}

TEST(StreamSplitterComponent, OffersTheSplitChannelsOfItsSource)
{
    ToolkitSession session(2, 4);
    auto capture = MakeLive<Game::SourceCapture>();
    capture->Awake();
    auto splitter = MakeLive<Game::StreamSplitterComponent>();
    splitter->source = capture;
    EXPECT_EQ(splitter->GetChannelCount(), 2) << "asking starts it";
    Ref<quarn::Object> right = splitter->GetChannelStream(1);
    ASSERT_TRUE(right);
    auto probe = New<CaptureProbe>();
    // GetChannelStream returns a plain object, so the stream interface has to be fetched before a
    // client can be added.
    quarn::AsInterface<Game::AudioStream>(right)->AddClient(probe);
    capture->CaptureBuffer(FloatsOf({1, -1, 2, -2, 3, -3, 4, -4}), 2);
    ASSERT_EQ(probe->buffers.size(), 1u);
    // Left samples are positive and right ones negative, so channel 1 takes the odd positions 1,
    // 3, 5 and 7 of the interleaved buffer.
    EXPECT_EQ(probe->buffers[0], SamplesOf(FloatsOf({-1, -2, -3, -4})));

    // A component downstream binds to the splitter's channel.
    auto downstream = MakeLive<StreamSourceComponent>();
    downstream->source = splitter;
    downstream->index = 0;
    downstream->EnsureBound();
    // The splitter is asked again here and must hand out the same stream object on each request,
    // or this comparison would fail.
    EXPECT_EQ(downstream->get_Stream(), splitter->GetChannelStream(0));

    splitter->OnDisable();
    EXPECT_FALSE(splitter->get_Splitter());
    // The probe is still a client of the right channel's stream, so a count that stays at 1 means
    // the splitter no longer passes the capture's buffers on.
    capture->CaptureBuffer(FloatsOf({5, -5, 6, -6, 7, -7, 8, -8}), 2);
    EXPECT_EQ(probe->buffers.size(), 1u) << "disabling released the splitter";

    auto orphan = MakeLive<Game::StreamSplitterComponent>();
    orphan->source = TwoChannelSource();
    orphan->index = 5;
    EXPECT_EQ(orphan->GetChannelCount(), 0);
    EXPECT_FALSE(orphan->get_enabled()) << "no source stream: disabled";
}

TEST(StreamCacheComponent, AllocatesOneBufferPerChannelAndRecords)
{
    ToolkitSession session(2, 4, 48000);
    auto capture = MakeLive<Game::SourceCapture>();
    capture->Awake();
    auto cache = MakeLive<Game::StreamCacheComponent>();
    cache->source = capture;
    cache->allocateAtStart = true;
    cache->useAllocator = false;
    // The duration is in seconds. Ten frames is not a multiple of the 4-frame stream buffer, so
    // the checks below also show that the length is not rounded to whole buffers.
    cache->duration = 10.0 / 48000.0;
    cache->Start();
    ASSERT_TRUE(cache->get_Buffers());
    EXPECT_EQ(cache->get_Frames(), 10);
    EXPECT_EQ(cache->get_Buffers()->Length(), 2);
    EXPECT_EQ((*cache->get_Buffers())[1]->get_Count(), 10);

    // This call only arms the cache; recording begins when the next buffer arrives from the
    // source.
    cache->StartCaching(0.0);
    EXPECT_TRUE(cache->get_IsArmed());
    capture->CaptureBuffer(FloatsOf({1, -1, 2, -2, 3, -3, 4, -4}), 2);
    EXPECT_TRUE(cache->get_IsRecording());
    // Frame 3 of the right channel is interleaved sample 2 * 3 + 1 = 7, which is -4.
    EXPECT_EQ((*cache->get_Buffers())[1]->get_Item(3), -4.0f);
    cache->StopCaching();
    EXPECT_FALSE(cache->get_IsRecording());

    // Allocating again replaces the 10-frame buffers, this time with pooled ones of 8 frames.
    cache->AllocateBuffers(true, 8.0 / 48000.0);
    EXPECT_EQ(cache->get_Frames(), 8);
    EXPECT_TRUE(quarn::Is<Game::PooledSampleBuffer>(Ref<Game::SampleBuffer>((*cache->get_Buffers())[0])))
        << "from the allocator";
    // A count of 1 means the cache is the only holder.
    EXPECT_EQ((*cache->get_Buffers())[0]->get_ReferenceCount(), 1);
}

TEST(StreamCacheComponent, ACacheLargerThanTheAllocatorGivesReleasesItsBuffers)
{
    ToolkitSession session(2, 1024, 48000);
    // One window of 8192 samples and a remainder too short for a second.
    auto settings = New<Game::SampleAllocatorSettings>();
    // That is 12000 samples in all: 8192 for the one window leaves 3808.
    settings->duration = 12000.0f / 48000.0f;
    settings->binWidth = 8192;
    settings->binCount = 1;
    settings->spareChunkObjects = 4;
    Game::AudioToolkitManager::get_Allocator()->Dispose();
    // The small allocator has to be in place before the cache asks for buffers, since the cache is
    // never handed one directly.
    Game::AudioToolkitManager::set_Allocator(New<Game::SampleAllocator>(settings));
    Ref<Game::SampleAllocator> allocator = Game::AudioToolkitManager::get_Allocator();

    auto capture = MakeLive<Game::SourceCapture>();
    capture->Awake();
    auto cache = MakeLive<Game::StreamCacheComponent>();
    cache->source = capture;
    cache->Start();
    EXPECT_FALSE(cache->get_Buffers());
    EXPECT_TRUE(Raises<Game::ToolkitException>([&] { cache->StartCaching(0.0); })) << "no buffers yet";
    // Two channels of 6000 frames need a window each. The first takes the only one and the second
    // request fails, so the first must be released before the error leaves the call.
    EXPECT_TRUE(Raises<Game::ToolkitException>([&] { cache->AllocateBuffers(true, 6000.0 / 48000.0); }));
    EXPECT_FALSE(cache->get_Buffers());
    EXPECT_EQ(allocator->LargestAvailable(), 8192) << "the first window went back";
    // 100 frames is less than the session's buffer of 1024 frames.
    EXPECT_TRUE(Raises<Game::ToolkitException>([&] { cache->AllocateBuffers(true, 100.0 / 48000.0); }))
        << "shorter than one stream buffer";
    EXPECT_EQ(allocator->LargestAvailable(), 8192) << "no window was taken for it";
    // A real allocation confirms the reported size: 6000 samples fit the returned window.
    EXPECT_FALSE(Raises<Game::ToolkitException>([&] { allocator->Allocate(6000); }));
}

TEST(StreamToTrack, FeedsAMonoStreamIntoThePlayersTrack)
{
    ToolkitSession session(2, 4);
    Ref<Game::VoicePlayer> player = MakePlayer();
    // The component below is given no player of its own, so the default must be set before Start.
    Game::AudioToolkitManager::set_DefaultPlayer(player);
    player->AddTrack();
    Ref<Game::MixTrack> track = player->AddTrack();
    Ref<ChannelSourceDouble> channels = TwoChannelSource();

    auto feed = MakeLive<Game::StreamToTrack>();
    feed->source = channels;
    feed->trackNumber = 1;
    feed->overwrite = true;
    feed->Start();
    ASSERT_TRUE(feed->get_Feeder());
    EXPECT_EQ(feed->get_Feeder()->get_Track(), track) << "the default player's track";
    // This rival feeder exists to probe ownership: its claim fails while the component's feeder
    // holds the track and succeeds once that is released.
    auto other = New<Game::StreamTrackFeeder>(track, Ref<SplitChannelStream>((*channels->streams)[1]), false);
    EXPECT_FALSE(track->ClaimExclusive(other)) << "the feeder holds the track";
    (*channels->streams)[0]->Publish(FloatsOf({0.5f, 0.25f, 0.125f, 1.0f}), 0, false);
    auto target = New<Game::SampleBuffer>(Floats::New(4));
    EXPECT_TRUE(feed->get_Feeder()->FillTrackBuffer(target));
    EXPECT_EQ(target->get_Item(3), 1.0f);
    feed->OnDisable();
    EXPECT_TRUE(track->ClaimExclusive(other)) << "disabling gave the track back";
    // The rival must let go here, or OnEnable could not take the track back.
    EXPECT_TRUE(track->ReleaseExclusive(other));
    // Enabling alone claims the track again, with no second Start.
    feed->OnEnable();
    EXPECT_FALSE(track->ClaimExclusive(other));
    feed->OnDisable();
}

TEST(StreamToTrack, AStereoSourceDisablesItAndRaises)
{
    ToolkitSession session(2, 4);
    Game::AudioToolkitManager::set_DefaultPlayer(MakePlayer());
    auto capture = MakeLive<Game::SourceCapture>();
    capture->Awake();
    auto feed = MakeLive<Game::StreamToTrack>();
    feed->source = capture;
    // The capture's stream has two channels and a track takes a mono one. Unlike EnsureBound,
    // Start lets the toolkit error through as well as disabling the component, and no feeder is
    // left behind.
    EXPECT_TRUE(Raises<Game::ToolkitException>([&] { feed->Start(); }));
    EXPECT_FALSE(feed->get_enabled());
    EXPECT_FALSE(feed->get_Feeder());
}

}  // namespace
}  // namespace GameTests::toolkit::stream_components

QUARN_DEFINE_INLINE(GameTests::toolkit::stream_components::ChannelSourceDouble);
QUARN_DEFINE_INLINE(GameTests::toolkit::stream_components::CaptureProbe);
