// The channel tap: what a block copies (mono, one channel of an interleaved
// stream, never more than its buffer), the silence handler over runs of
// empty blocks, the one-slot hand-over that drops blocks the main thread has
// not taken, the bind errors and rebinding; then the hand-over pumped from a
// real second thread while the main thread takes blocks and switches
// streams. Run the threaded test under OMBRA_SANITIZE=thread with
// QUARN_GC_STRESS=0 (the collector's thread signals do not pass the
// sanitizer).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Game/App/Audio/ChannelTap.h"
#include "Game/App/Audio/StereoPanner.h"
#include "Game/Tests/Audio/Toolkit/VoicePlayerTestSupport.h"
#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"

namespace GameTests::audio
{

using quarn::New;
using quarn::Ref;
using Floats = quarn::Array<float>;

// A tap that counts its handlers and keeps a copy of every block it got.
class RecordingTap final : public Game::ChannelTap
{
public:
    std::int32_t silences = 0;
    std::vector<std::vector<float>>* blocks = nullptr;

    void OnBlock() override { blocks->emplace_back(samples->begin(), samples->end()); }
    void OnSilence() override { ++silences; }

    QUARN_CLASS("GameTests", RecordingTap, Game::ChannelTap) {}
};

// An engine object that is a stream itself, publishing blocks it is handed.
class StreamObject final : public OmbraEngine::QuarnBehaviour, public Game::AudioStream
{
public:
    std::int32_t channels = 1;
    std::int32_t frames = 4;

    void AddClient(Ref<quarn::Object> client) override { Chain()->AddClient(client); }
    void RemoveClient(Ref<quarn::Object> client) override { Chain()->RemoveClient(client); }
    std::int32_t NumChannels() override { return channels; }
    std::int32_t BufferSizePerChannel() override { return frames; }
    void* BufferPointer() override { return nullptr; }
    std::int32_t BufferOffset() override { return 0; }
    Ref<quarn::String> Description() override { return quarn::Str("stream object"); }
    // The clients are kept by a buffer stream that publishes with this
    // object as the stream.
    void Publish(Ref<Floats> data, bool empty)
    {
        Ref<Game::StreamBufferHandler> handlers = Chain()->clients;
        if (handlers)
            handlers->Invoke(data, 0, empty, Ref<quarn::Object>(this));
    }

    Ref<Game::SplitChannelStream> chain;
    Ref<Game::SplitChannelStream> Chain()
    {
        if (!chain)
            chain = New<Game::SplitChannelStream>(frames, channels, nullptr, 0, quarn::Str("chain"));
        return chain;
    }

    QUARN_CLASS("GameTests", StreamObject, OmbraEngine::QuarnBehaviour) { QUARN_IMPLEMENTS(Game::AudioStream); }
};

// An engine object that hands out a stream per channel.
class StreamSourceObject final : public OmbraEngine::QuarnBehaviour, public Game::ChannelStreamSource
{
public:
    Ref<Game::SplitChannelStream> stream;
    std::int32_t asked = -1;

    Ref<quarn::Object> GetChannelStream(std::int32_t channel) override
    {
        asked = channel;
        return stream;
    }

    QUARN_CLASS("GameTests", StreamSourceObject, OmbraEngine::QuarnBehaviour)
    {
        QUARN_IMPLEMENTS(Game::ChannelStreamSource);
    }
};

// A source whose channels come out as something that is no stream.
class NoStreamSourceObject final : public OmbraEngine::QuarnBehaviour, public Game::ChannelStreamSource
{
public:
    Ref<quarn::Object> GetChannelStream(std::int32_t) override { return quarn::Str("no stream"); }

    QUARN_CLASS("GameTests", NoStreamSourceObject, OmbraEngine::QuarnBehaviour)
    {
        QUARN_IMPLEMENTS(Game::ChannelStreamSource);
    }
};

class RecordingPanner final : public Game::StereoPanner
{
public:
    std::vector<float> gains;
    float value = -1.0f;

    void SetGains(Ref<Floats> pair, float further) override
    {
        gains.assign(pair->begin(), pair->end());
        value = further;
    }

    QUARN_CLASS("GameTests", RecordingPanner, Game::StereoPanner) {}
};

namespace
{

using toolkit::FloatsOf;

Ref<Floats> FloatsOf(const std::vector<float>& values)
{
    auto array = Floats::New(std::int32_t(values.size()));
    std::copy(values.begin(), values.end(), array->begin());
    return array;
}

// The engine's object names, as the bind errors read them. Other tests of
// the binary answer names of their own objects: what is not named here is
// asked of the stand-in that was installed before.
std::map<const void*, std::string> s_Names;
using NameCall = quarn::String* (*)(quarn::Object*);
NameCall s_OtherNames = nullptr;

quarn::String* NameOf(quarn::Object* object)
{
    auto found = s_Names.find(object);
    if (found != s_Names.end())
        return quarn::Str(found->second).Get();
    return s_OtherNames ? s_OtherNames(object) : nullptr;
}

void InstallNames()
{
    static const bool s_Registered = [] {
        s_OtherNames = reinterpret_cast<NameCall>(quarn::LookupInternalCall("OmbraEngine.Object::get_name"));
        quarn::ScriptingAddInternalCall("OmbraEngine.Object::get_name", &NameOf);
        return true;
    }();
    (void)s_Registered;
}

int s_LiveObject = 0;

template <class T>
Ref<T> Live(const char* name)
{
    Ref<T> object = New<T>();
    object->m_NativeObjectAddress = &s_LiveObject;
    s_Names[object.Get()] = name;
    return object;
}

// A tap on a DSP buffer of `bufferFrames`, set up as Awake sets it up.
struct TapFixture
{
    explicit TapFixture(std::int32_t bufferFrames = 4) : format(2, bufferFrames, 48000)
    {
        InstallNames();
        tap = New<RecordingTap>();
        tap->blocks = &blocks;
        tap->Initialise();
    }

    // A stream of `channels` x `frames` the tap listens to.
    Ref<Game::SplitChannelStream> Listen(std::int32_t channels, std::int32_t frames)
    {
        auto source = Live<StreamSourceObject>("source");
        source->stream = New<Game::SplitChannelStream>(frames, channels, nullptr, 0, quarn::Str("stream"));
        tap->source = source;
        tap->Update();
        return source->stream;
    }

    toolkit::OutputFormat format;
    std::vector<std::vector<float>> blocks;
    Ref<RecordingTap> tap;
};

TEST(ChannelTap, ABlockCopiesItsChannelAndNeverMoreThanTheBuffer)
{
    struct Row
    {
        const char* name;
        std::int32_t channels;
        std::int32_t frames;
        std::int32_t channel;
        std::int32_t offset;
        std::vector<float> data;
        std::vector<float> copied;
    };
    const Row rows[] = {
        {"mono: the first frames as they are", 1, 4, 0, 0, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4}},
        {"mono from an offset", 1, 4, 0, 2, {9, 9, 1, 2, 3, 4}, {1, 2, 3, 4}},
        {"stereo, channel 0: the even samples", 2, 4, 0, 0, {1, 10, 2, 20, 3, 30, 4, 40}, {1, 2, 3, 4}},
        {"stereo, channel 1: the odd samples", 2, 4, 1, 0, {1, 10, 2, 20, 3, 30, 4, 40}, {10, 20, 30, 40}},
        {"four channels, channel 2", 4, 2, 2, 0, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 7, 0, 0}},
        // A stream whose blocks are longer than the tap's buffer fills the
        // buffer and stops there.
        {"stereo block of 6 frames into 4", 2, 6, 1, 0, {1, 10, 2, 20, 3, 30, 4, 40, 5, 50, 6, 60}, {10, 20, 30, 40}},
        {"mono block of 6 frames into 4", 1, 6, 0, 0, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4}},
        // A block shorter than its stream claims: only what is there.
        {"stereo data cut short", 2, 4, 1, 0, {1, 10, 2, 20, 3}, {10, 20, 0, 0}},
        {"mono data cut short", 1, 4, 0, 1, {9, 1, 2}, {1, 2, 0, 0}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        TapFixture fixture;
        Ref<Game::SplitChannelStream> stream = fixture.Listen(row.channels, row.frames);
        fixture.tap->channel = row.channel;
        stream->Publish(FloatsOf(row.data), row.offset, false);
        fixture.tap->Update();
        ASSERT_EQ(fixture.blocks.size(), 1u);
        EXPECT_EQ(fixture.blocks[0], row.copied);
    }
}

TEST(ChannelTap, RunsOfEmptyBlocksCallTheSilenceHandlerOnce)
{
    TapFixture fixture;
    Ref<Game::SplitChannelStream> stream = fixture.Listen(1, 4);
    Ref<RecordingTap> tap = fixture.tap;
    auto block = FloatsOf({1, 2, 3, 4});
    // The tap starts silent: empty blocks before any sound call nothing.
    struct Step
    {
        bool empty;
        std::int32_t blocks;
        std::int32_t silences;
    };
    const Step steps[] = {
        {true, 0, 0}, {true, 0, 0}, {false, 1, 0}, {true, 1, 1}, {true, 1, 1}, {false, 2, 1}, {true, 2, 2},
    };
    for (const Step& step : steps)
    {
        stream->Publish(block, 0, step.empty);
        tap->Update();
        EXPECT_EQ(fixture.blocks.size(), std::size_t(step.blocks));
        EXPECT_EQ(tap->silences, step.silences);
    }
}

TEST(ChannelTap, ABlockWaitsForTheMainThreadAndLaterOnesAreDropped)
{
    TapFixture fixture;
    Ref<Game::SplitChannelStream> stream = fixture.Listen(1, 4);
    stream->Publish(FloatsOf({1, 1, 1, 1}), 0, false);
    stream->Publish(FloatsOf({2, 2, 2, 2}), 0, false);
    stream->Publish(FloatsOf({3, 3, 3, 3}), 0, false);
    fixture.tap->Update();
    fixture.tap->Update();
    stream->Publish(FloatsOf({4, 4, 4, 4}), 0, false);
    fixture.tap->Update();
    ASSERT_EQ(fixture.blocks.size(), 2u);
    EXPECT_EQ(fixture.blocks[0], (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(fixture.blocks[1], (std::vector<float>{4, 4, 4, 4}));
}

TEST(ChannelTap, BindFindsTheStreamOfEachKindOfSource)
{
    toolkit::ToolkitSession session(2, 4, 48000);
    TapFixture fixture;
    Ref<RecordingTap> tap = fixture.tap;

    // A voice player, asked for its stream of the tap's channel.
    Ref<Game::VoicePlayer> player = toolkit::MakePlayer();
    s_Names[player.Get()] = "player";
    tap->sourceIsPlayer = true;
    tap->channel = 1;
    tap->source = player;
    tap->Update();
    EXPECT_EQ(tap->provider, Ref<quarn::Object>(player->get_OutputStream()));
    EXPECT_EQ(tap->boundSource, Ref<OmbraEngine::Object>(player));
    player->get_OutputStream()->Publish(FloatsOf({1, 10, 2, 20, 3, 30, 4, 40}), 0, false);
    tap->Update();
    ASSERT_EQ(fixture.blocks.size(), 1u);
    EXPECT_EQ(fixture.blocks[0], (std::vector<float>{10, 20, 30, 40}));

    // An object that is a stream itself.
    auto streamObject = Live<StreamObject>("stream object");
    tap->sourceIsPlayer = false;
    tap->channel = 0;
    tap->source = streamObject;
    tap->Update();
    EXPECT_EQ(tap->provider, Ref<quarn::Object>(streamObject));
    EXPECT_FALSE(player->get_OutputStream()->HasClients()) << "the player's stream lost its client";
    streamObject->Publish(FloatsOf({5, 6, 7, 8}), false);
    tap->Update();
    ASSERT_EQ(fixture.blocks.size(), 2u);
    EXPECT_EQ(fixture.blocks[1], (std::vector<float>{5, 6, 7, 8}));

    // An object that hands out the stream of a channel.
    auto streams = Live<StreamSourceObject>("streams");
    streams->stream = New<Game::SplitChannelStream>(4, 1, nullptr, 0, quarn::Str("stream"));
    tap->channel = 3;
    tap->source = streams;
    tap->Update();
    EXPECT_EQ(streams->asked, 3);
    EXPECT_EQ(tap->provider, Ref<quarn::Object>(streams->stream));
    EXPECT_TRUE(streams->stream->HasClients());
    EXPECT_FALSE(streamObject->Chain()->HasClients());
}

// A tap on a real player: the voice player's mix publishes each buffer on its
// output stream, and the tap takes the channel it was asked for.
TEST(ChannelTap, ATapOnAPlayerHearsOneChannelOfTheMix)
{
    constexpr std::int32_t kFrames = 8;
    toolkit::ToolkitSession session(2, kFrames, 48000);
    TapFixture fixture(kFrames);
    Ref<RecordingTap> tap = fixture.tap;
    Ref<Game::VoicePlayer> player = toolkit::MakePlayer();
    tap->sourceIsPlayer = true;
    tap->channel = 1;
    tap->source = player;
    tap->Update();

    const std::vector<float> voice{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    player->PlayData(toolkit::BufferOf(voice), New<Game::FixedPanGains>(toolkit::FloatsOf({0.25f, 1.0f})), nullptr,
                     0.5f);
    toolkit::BufferClock clock(player);
    const std::vector<float> mixed = clock.Next();
    tap->Update();
    ASSERT_EQ(fixture.blocks.size(), 1u);
    std::vector<float> right;
    for (std::size_t i = 1; i < mixed.size(); i += 2)
        right.push_back(mixed[i]);
    EXPECT_EQ(fixture.blocks[0], right);
    for (std::size_t i = 0; i < voice.size(); ++i)
        EXPECT_NEAR(fixture.blocks[0][i], voice[i] * 0.5f, 1e-6f) << i;
    EXPECT_EQ(tap->silences, 0);

    // The buffer in which the voice ends is still a mix (of nothing); the
    // ones after it are empty: one silence.
    clock.Next();
    tap->Update();
    ASSERT_EQ(fixture.blocks.size(), 2u);
    EXPECT_EQ(fixture.blocks[1], std::vector<float>(kFrames, 0.0f));
    for (int i = 0; i < 3; ++i)
    {
        clock.Next();
        tap->Update();
    }
    EXPECT_EQ(tap->silences, 1);
    EXPECT_EQ(fixture.blocks.size(), 2u);
}

TEST(ChannelTap, BindErrorsNameTheSource)
{
    struct Row
    {
        const char* name;
        bool sourceIsPlayer;
        char given;  // 's' a stream, 'b' a plain behaviour, 'x' a source handing out no stream
        std::string error;
        bool sourceKept;  // source stays as set (else back to the bound one)
        bool wentSilent;  // the previous stream was let go and OnSilence ran
    };
    const Row rows[] = {
        {"a player is wanted, a stream is given", true, 's', std::string(Game::ChannelTap::kNotAPlayer) + "given", true,
         false},
        {"a player is wanted, a behaviour is given", true, 'b', std::string(Game::ChannelTap::kNotAPlayer) + "given",
         true, false},
        {"a behaviour that is no stream", false, 'b', std::string(Game::ChannelTap::kNoStream) + "given", false, true},
        {"a source that hands out something that is no stream", false, 'x',
         std::string(Game::ChannelTap::kNoStream) + "given", false, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        TapFixture fixture;
        Ref<RecordingTap> tap = fixture.tap;
        Ref<Game::SplitChannelStream> first = fixture.Listen(1, 4);
        Ref<OmbraEngine::Object> bound = tap->boundSource;
        const std::int32_t silencesBefore = tap->silences;

        Ref<OmbraEngine::Object> given;
        if (row.given == 's')
            given = Live<StreamObject>("given");
        else if (row.given == 'x')
            given = Live<NoStreamSourceObject>("given");
        else
            given = Live<OmbraEngine::QuarnBehaviour>("given");
        tap->sourceIsPlayer = row.sourceIsPlayer;
        tap->source = given;
        LogCapture log;
        tap->Bind();
        EXPECT_EQ(log.Texts(), std::vector<std::string>{row.error});
        EXPECT_EQ(tap->source, row.sourceKept ? given : bound);
        EXPECT_EQ(first->HasClients(), !row.wentSilent);
        EXPECT_EQ(tap->silences, silencesBefore + (row.wentSilent ? 1 : 0));
        EXPECT_EQ(tap->provider != nullptr, !row.wentSilent);
    }
}

TEST(ChannelTap, AClearedSourceIsReportedAndTheStreamLetGo)
{
    TapFixture fixture;
    Ref<RecordingTap> tap = fixture.tap;
    Ref<Game::SplitChannelStream> stream = fixture.Listen(1, 4);
    Ref<OmbraEngine::Object> bound = tap->boundSource;
    ASSERT_TRUE(stream->HasClients());
    tap->source = nullptr;
    LogCapture log;
    tap->Update();
    EXPECT_EQ(log.Texts(), std::vector<std::string>{std::string(Game::ChannelTap::kNoStream) + "null"});
    EXPECT_FALSE(stream->HasClients());
    EXPECT_FALSE(tap->provider);
    EXPECT_EQ(tap->silences, 1);
    EXPECT_EQ(tap->source, bound) << "the source goes back to the one bound before";
    tap->Update();
    EXPECT_EQ(log.Texts().size(), 1u) << "nothing to bind again";
}

TEST(StereoPanner, PanPositionsBecomeChannelGains)
{
    struct Row
    {
        const char* name;
        bool withGain;
        float pan;
        float gain;
        std::vector<float> gains;
        float value;
    };
    const Row rows[] = {
        {"pan 0.25", false, 0.25f, 0.0f, {0.75f, 0.25f}, 1.0f},
        {"pan left", false, 0.0f, 0.0f, {1.0f, 0.0f}, 1.0f},
        {"pan right", false, 1.0f, 0.0f, {0.0f, 1.0f}, 1.0f},
        {"pan 0.25 at gain 0.5", true, 0.25f, 0.5f, {0.375f, 0.125f}, 0.75f},
        {"pan 1 at gain 2", true, 1.0f, 2.0f, {0.0f, 2.0f}, 0.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        auto panner = New<RecordingPanner>();
        if (row.withGain)
            panner->SetPanAndGain(row.pan, row.gain);
        else
            panner->SetPan(row.pan);
        EXPECT_EQ(panner->gains, row.gains);
        EXPECT_FLOAT_EQ(panner->value, row.value);
    }
}

// ---- The hand-over against a real audio thread ----

// Each block is filled with its number in every sample of the tapped
// channel and minus it in the other one; stream B's numbers are offset by
// 1e6. A block the main thread reads must be whole (one number in every
// entry, of the tapped channel) and of the stream it is bound to.
class BlockPump
{
public:
    BlockPump(Ref<Game::SplitChannelStream> a, Ref<Game::SplitChannelStream> b, std::int32_t frames)
        : m_A(a), m_B(b), m_Frames(frames)
    {
        m_Thread = std::thread([this] { Run(); });
    }
    ~BlockPump() { Stop(); }
    BlockPump(const BlockPump&) = delete;
    BlockPump& operator=(const BlockPump&) = delete;

    void Stop()
    {
        m_Running.store(false);
        if (m_Thread.joinable())
            m_Thread.join();
    }
    std::int64_t Blocks() const { return m_Blocks.load(); }

private:
    void Run()
    {
        quarn::ThreadAttachment attached;
        Ref<Game::SplitChannelStream> a = m_A.Get();
        Ref<Game::SplitChannelStream> b = m_B.Get();
        auto data = Floats::New(m_Frames * 2);
        for (std::int64_t n = 1; m_Running.load(); ++n)
        {
            const bool fromB = n % 3 == 0;
            const float value = float(n % 100000 + 1) + (fromB ? 1e6f : 0.0f);
            for (std::int32_t i = 0; i < m_Frames; ++i)
            {
                (*data)[2 * i] = -value;
                (*data)[2 * i + 1] = value;
            }
            (fromB ? b : a)->Publish(data, 0, n % 7 == 0);
            m_Blocks.fetch_add(1);
            if (n % 16 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    }

    quarn::Handle<Game::SplitChannelStream> m_A;
    quarn::Handle<Game::SplitChannelStream> m_B;
    std::int32_t m_Frames;
    std::atomic<bool> m_Running{true};
    std::atomic<std::int64_t> m_Blocks{0};
    std::thread m_Thread;
};

TEST(ChannelTapThreads, BlocksArriveWholeAndOnlyFromTheBoundStream)
{
    testsupport::DeadlockGuard guard("the channel tap against its audio thread");
    constexpr std::int32_t kFrames = 64;
    TapFixture fixture(kFrames);
    Ref<RecordingTap> tap = fixture.tap;
    tap->channel = 1;
    auto sourceA = Live<StreamSourceObject>("A");
    auto sourceB = Live<StreamSourceObject>("B");
    sourceA->stream = New<Game::SplitChannelStream>(kFrames, 2, nullptr, 0, quarn::Str("A"));
    sourceB->stream = New<Game::SplitChannelStream>(kFrames, 2, nullptr, 0, quarn::Str("B"));
    tap->source = sourceA;
    tap->Update();

    BlockPump pump(sourceA->stream, sourceB->stream, kFrames);
    std::size_t checked = 0;
    std::int32_t wrongStream = 0;
    std::int32_t torn = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int round = 0; round < 4000 && std::chrono::steady_clock::now() < deadline; ++round)
    {
        if (round % 50 == 0)
        {
            // Switch streams; no block of the old one may come after this.
            tap->source = tap->source == Ref<OmbraEngine::Object>(sourceA) ? Ref<OmbraEngine::Object>(sourceB)
                                                                           : Ref<OmbraEngine::Object>(sourceA);
            tap->Update();
            checked = fixture.blocks.size();
        }
        tap->Update();
        const bool onB = tap->boundSource == Ref<OmbraEngine::Object>(sourceB);
        for (; checked < fixture.blocks.size(); ++checked)
        {
            const std::vector<float>& block = fixture.blocks[checked];
            for (float sample : block)
            {
                if (sample != block[0])
                    ++torn;
            }
            if ((block[0] >= 1e6f) != onB || block[0] <= 0.0f)
                ++wrongStream;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(30));
    }
    const std::int64_t published = pump.Blocks();
    pump.Stop();
    EXPECT_EQ(torn, 0) << "a block the main thread read was written meanwhile";
    EXPECT_EQ(wrongStream, 0) << "a block of a stream the tap no longer listens to, or of the other channel";
    EXPECT_GT(fixture.blocks.size(), 100u) << "of " << published << " published";
    EXPECT_GT(tap->silences, 0);
}

}  // namespace
}  // namespace GameTests::audio

QUARN_DEFINE_INLINE(GameTests::audio::RecordingTap);
QUARN_DEFINE_INLINE(GameTests::audio::StreamObject);
QUARN_DEFINE_INLINE(GameTests::audio::StreamSourceObject);
QUARN_DEFINE_INLINE(GameTests::audio::RecordingPanner);
QUARN_DEFINE_INLINE(GameTests::audio::NoStreamSourceObject);
