// Voice handles and their pan pairs: the pair's gains and source, a voice
// heard through the pair on a bare voice player (its own data and the chunk
// a pitched playback rendered), measured from the mixed output; the handle's
// preparation, finish rule and release; the director's pool of handles.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Audio/PanPair.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/Toolkit/PanGains.h"
#include "Game/Audio/Toolkit/PitchedSamplePlayer.h"
#include "Game/Audio/VoiceHandle.h"
#include "Game/Tests/Audio/Toolkit/VoicePlayerTestSupport.h"
#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"

namespace voice_handle_tests
{
using namespace GameTests::toolkit;
using Game::PanPair;
using Game::PlaybackHandle;
using Game::SoundDirector;
using Game::VoiceHandle;

// Remembers the handles it was told of.
class Owner final : public quarn::Object, public Game::VoiceOwner
{
public:
    void OnVoiceReleased(Ref<VoiceHandle> handle) override
    {
        released->Add(handle);
        // Reads the owner while the callback is still running. That is how a test can tell whether
        // a release notifies its owner before or after clearing the reference.
        ownerWhenTold = handle->GetOwner();
    }

    Ref<quarn::List<Ref<VoiceHandle>>> released = New<quarn::List<Ref<VoiceHandle>>>();
    Ref<quarn::Object> ownerWhenTold;

    QUARN_CLASS("GameTests", Owner, quarn::Object)
    {
        QUARN_IMPLEMENTS(Game::VoiceOwner);
        QUARN_FIELD(released);
        QUARN_FIELD(ownerWhenTold);
    }
};

namespace
{

// Returns the gains as left then right: stage 0 feeds channel 0 and stage 1 channel 1.
std::vector<float> StageGains(const Ref<PanPair>& pair)
{
    return {pair->GetStage(0)->get_Gain(), pair->GetStage(1)->get_Gain()};
}

TEST(PanPair, SetPanSplitsTheGainsAndSetGainsFillsTheStagesItHas)
{
    OutputFormat format;
    Ref<PanPair> pair = New<PanPair>();
    EXPECT_EQ(StageGains(pair), (std::vector<float>{0.5f, 0.5f})) << "centred when made";
    EXPECT_EQ(pair->GetStage(0)->get_Channel(), 0);
    EXPECT_EQ(pair->GetStage(1)->get_Channel(), 1);

    struct PanRow
    {
        float x;
        std::vector<float> gains;
    };
    // The gains are linear, 1 - x on the left and x on the right, so they add up to 1. The
    // positions are multiples of a quarter, which floats hold exactly, and that allows the exact
    // comparisons below.
    const PanRow pans[] = {{0.25f, {0.75f, 0.25f}}, {0.0f, {1.0f, 0.0f}}, {1.0f, {0.0f, 1.0f}}};
    for (const PanRow& row : pans)
    {
        SCOPED_TRACE(row.x);
        // Set afresh for each row, since the SetPan that follows drops it; without this only the
        // first row would show that a pan clears the source.
        pair->SetSource(BothChannels());
        // SetPan returns the left gain, not the position it was given: 0.25 returns 0.75.
        EXPECT_EQ(pair->SetPan(row.x), 1.0f - row.x);
        EXPECT_EQ(StageGains(pair), row.gains);
        EXPECT_EQ(pair->GetPan(), row.x);
        EXPECT_FALSE(pair->GetSource()) << "a pan replaces the source";
    }

    struct GainsRow
    {
        const char* name;
        std::vector<float> given;
        std::vector<float> gains;
    };
    // The rows build on each other and must stay in this order. Three values fill both stages and
    // the third is ignored; one value changes the left stage only, so the right keeps 0.2 from the
    // row before; an empty array changes nothing.
    const GainsRow rows[] = {{"three values", {0.1f, 0.2f, 0.3f}, {0.1f, 0.2f}},
                             {"one value", {0.9f}, {0.9f, 0.2f}},
                             {"none", {}, {0.9f, 0.2f}}};
    pair->SetPan(0.5f);
    for (const GainsRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        auto given = Floats::New(std::int32_t(row.given.size()));
        for (std::size_t i = 0; i < row.given.size(); ++i)
            (*given)[std::int32_t(i)] = row.given[i];
        pair->SetGains(given, 0.0f);
        EXPECT_EQ(StageGains(pair), row.gains);
    }
    // A missing array is an error, whereas an empty one is accepted and leaves the gains alone.
    EXPECT_THROW(pair->SetGains(nullptr, 0.0f), quarn::ManagedException);
    // The panner's own setters reach the stages through SetGains.
    pair->SetPanAndGain(0.25f, 0.5f);
    // The gain scales both sides of the pan: 0.75 * 0.5 = 0.375 and 0.25 * 0.5 = 0.125.
    EXPECT_EQ(StageGains(pair), (std::vector<float>{0.375f, 0.125f}));
}

// A pan pair's voice on a bare stereo player: the voice's own data (PlayData)
// and a pitched playback's rendered chunk (the processed mix).
struct Route
{
    const char* name;
    bool pitched;
};
const Route kRoutes[] = {{"own data", false}, {"rendered chunk", true}};

// A bare player of the given output, its buffer clock and a pan pair.
struct PairOnPlayer
{
    // Members are built in the order they are declared, not in the order of this list. The session
    // must stay declared first, so that it exists when the player is made and outlives it; the
    // clock needs the finished player.
    PairOnPlayer(std::int32_t channels, std::int32_t block)
        : session(channels, block), player(MakePlayer()), clock(player), pair(New<PanPair>())
    {
    }

    // Both routes get the same data, pair and gain, so a test can hold them to the same expected
    // output.
    void Start(const Route& route, const Ref<Game::SampleBuffer>& data, float gain)
    {
        if (route.pitched)
            New<Game::PitchedSamplePlayer>(data, pair)->PlayOn(player, gain);
        else
            player->PlayData(data, pair, nullptr, gain);
    }

    ToolkitSession session;
    Ref<Game::VoicePlayer> player;
    BufferClock clock;
    Ref<PanPair> pair;
};

TEST(PanPair, AVoiceIsHeardThroughItsStagesOrThroughItsSource)
{
    for (const Route& route : kRoutes)
    {
        SCOPED_TRACE(route.name);
        struct Row
        {
            const char* name;
            float pan;
            std::vector<float> source;  // empty: none
            float left;
            float right;
        };
        // The last row sets a pan and a source together. The output must be 0.2 and 0.9, not
        // products with the pan's 0.75 and 0.25: a source takes the place of the stages' own
        // gains.
        const Row rows[] = {{"centred", 0.5f, {}, 0.5f, 0.5f},
                            {"a quarter", 0.25f, {}, 0.75f, 0.25f},
                            {"hard right", 1.0f, {}, 0.0f, 1.0f},
                            {"a source's gains", 0.25f, {0.2f, 0.9f}, 0.2f, 0.9f}};
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.name);
            // A new rig per row, so that no voice from an earlier row is still in the mix.
            PairOnPlayer rig(2, 1024);
            // The pan has to come before the source, because SetPan clears any source already set.
            rig.pair->SetPan(row.pan);
            if (!row.source.empty())
                rig.pair->SetSource(New<Game::FixedPanGains>(FloatsOf({row.source[0], row.source[1]})));
            rig.Start(route, BufferOf({1.0f, 0.5f, 0.0f, 0.0f}), 0.8f);
            const std::vector<float> out = rig.clock.Next();
            // The output is interleaved, left then right. In the row "a quarter" the first sample
            // gives 1.0 * 0.8 * 0.75 = 0.6 and 0.2, and the second, 0.5, gives 0.3 and 0.1.
            EXPECT_FLOAT_EQ(out[0], 0.8f * row.left);
            EXPECT_FLOAT_EQ(out[1], 0.8f * row.right);
            EXPECT_FLOAT_EQ(out[2], 0.4f * row.left);
            EXPECT_FLOAT_EQ(out[3], 0.4f * row.right);
        }
    }
}

TEST(PanPair, AChangeIsHeardWholeFromTheNextBuffer)
{
    for (const Route& route : kRoutes)
    {
        SCOPED_TRACE(route.name);
        PairOnPlayer rig(2, 64);
        rig.pair->SetPan(0.0f);
        // 256 frames outlast the three buffers of 64 read below, so the voice cannot end within
        // the test. At a constant 1.0 and full gain, each output value is simply the gain of its
        // channel.
        rig.Start(route, BufferOf(std::vector<float>(256, 1.0f)), 1.0f);
        std::vector<float> first = rig.clock.Next();
        rig.pair->SetPan(0.75f);
        std::vector<float> second = rig.clock.Next();
        // Replaces the pan's 0.25 and 0.75 by a source that passes both channels at full gain,
        // again with no ramp.
        rig.pair->SetSource(BothChannels());
        std::vector<float> third = rig.clock.Next();
        for (std::size_t frame = 0; frame < 64; ++frame)
        {
            ASSERT_EQ(first[2 * frame], 1.0f) << frame;
            ASSERT_EQ(first[2 * frame + 1], 0.0f) << frame;
            ASSERT_EQ(second[2 * frame], 0.25f) << frame << ": no ramp from the old gain";
            ASSERT_EQ(second[2 * frame + 1], 0.75f) << frame;
            ASSERT_EQ(third[2 * frame], 1.0f) << frame;
            ASSERT_EQ(third[2 * frame + 1], 1.0f) << frame;
        }
    }
}

TEST(PanPair, AMonoOutputHearsTheLeftStageOnly)
{
    for (const Route& route : kRoutes)
    {
        SCOPED_TRACE(route.name);
        // One output channel, so consecutive output values are consecutive frames: 1.0, 0.5 and
        // 0.25 times the left gain of 0.75 give 0.75, 0.375 and 0.1875.
        PairOnPlayer rig(1, 64);
        rig.pair->SetPan(0.25f);
        rig.Start(route, BufferOf({1.0f, 0.5f, 0.25f, 0.0f}), 1.0f);
        const std::vector<float> out = rig.clock.Next();
        // The right stage would otherwise land one frame late on the left.
        EXPECT_EQ((std::vector<float>(out.begin(), out.begin() + 4)),
                  (std::vector<float>{0.75f, 0.375f, 0.1875f, 0.0f}));
    }
}

TEST(VoiceHandle, IdsCountUpAndANewHandleIsCentredAndFinished)
{
    Ref<VoiceHandle> first = New<VoiceHandle>();
    Ref<VoiceHandle> second = New<VoiceHandle>();
    // Only a lower bound is checked, because handles made by tests that ran earlier in the process
    // may have used up ids. The next check needs the two handles to be made directly after one
    // another.
    EXPECT_GE(first->GetId(), 1);
    EXPECT_EQ(second->GetId(), first->GetId() + 1);
    // -1 marks a handle that has no start time, either new or released.
    EXPECT_EQ(first->GetStartTime(), -1.0);
    EXPECT_EQ(first->GetPan(), 0.5f);
    EXPECT_EQ(first->GetRate(), 1.0f);
    EXPECT_FALSE(first->GetPanSource());
    EXPECT_EQ(first->GetPlayback()->get_PanTarget(), Ref<quarn::Object>(first->GetPanPair()))
        << "the playback is mixed through the handle's pair";
    EXPECT_TRUE(first->IsFinished(0.0)) << "never started";
    EXPECT_EQ(first->ToString()->ToUtf8(), "VoiceHandle " + std::to_string(first->GetId()) + " (state 0)");
    EXPECT_EQ(first->SetPan(0.25f), 0.75f);
    EXPECT_EQ(first->GetPan(), 0.25f);
}

TEST(VoiceHandle, StartPreparesTheHandleAndKeepsPanSourceAndRate)
{
    Ref<VoiceHandle> handle = New<VoiceHandle>();
    auto owner = New<Owner>();
    Ref<PanPair> source = New<PanPair>();
    // Each setting gets a value other than the one expected after Start, so that a reset can be
    // told from a setting that was never touched.
    handle->SetOwner(owner);
    handle->SetLoop(true);
    handle->SetFadeIn(true);
    handle->SetFadeInTime(0.5);
    handle->SetRate(-0.5f);
    handle->SetPanSource(source);
    handle->RequestStop();
    Ref<Game::SampleBuffer> data = Click();

    // Start clears the owner, the loop, the fade-in and a pending stop, while the rate and the pan
    // source survive. Callers must therefore set an owner or a loop after Start, not before it.
    EXPECT_TRUE(handle->Start(data, 2.5));
    EXPECT_FALSE(handle->GetOwner());
    EXPECT_FALSE(handle->GetLoop());
    EXPECT_FALSE(handle->GetFadeIn());
    EXPECT_EQ(handle->GetFadeInTime(), 1.0);
    EXPECT_FALSE(handle->GetPlayback()->get_StopRequested()) << "an old stop would end the new voice at once";
    EXPECT_EQ(handle->GetStartTime(), 2.5);
    EXPECT_EQ(handle->GetPlayback()->get_Sample(), data);
    EXPECT_EQ(handle->GetRate(), -0.5f);
    EXPECT_EQ(handle->GetPanSource(), Ref<quarn::Object>(source));
    // The rate keeps its smallest magnitude and its sign.
    handle->SetRate(0.0f);
    // Magnitudes below 0.01 are raised to 0.01. Zero counts as positive, and -0.001 becomes -0.01,
    // so a backwards playback stays backwards.
    EXPECT_FLOAT_EQ(handle->GetRate(), 0.01f);
    handle->SetRate(-0.001f);
    EXPECT_FLOAT_EQ(handle->GetRate(), -0.01f);
}

TEST(VoiceHandle, FinishedOnlyWhenIdleAndMoreThanASecondAfterItsStart)
{
    ToolkitSession session;
    Ref<Game::VoicePlayer> player = MakePlayer();
    // PlayNow is not told which player to use, so the default must be in place before the playing
    // row runs.
    Game::AudioToolkitManager::set_DefaultPlayer(player);
    struct Row
    {
        const char* name;
        bool playing;
        double start;
        double now;
        bool finished;
    };
    // A handle needs more than one second since its start, so exactly 1 s is not enough. The
    // released row would also be just 1 s by subtraction, 0.0 - (-1.0), yet it counts as finished:
    // -1 is treated as a mark and not as a time.
    const Row rows[] = {{"idle, 0.5 s after", false, 1.0, 1.5, false},
                        {"idle, exactly 1 s after", false, 1.0, 2.0, false},
                        {"idle, 1.5 s after", false, 1.0, 2.5, true},
                        {"released", false, -1.0, 0.0, true},
                        {"playing, 5 s after", true, 1.0, 6.0, false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Ref<VoiceHandle> handle = New<VoiceHandle>();
        handle->Start(Click(), row.start);
        if (row.playing)
        {
            // Five seconds after its start this handle is still unfinished, as age alone does not
            // end a voice that is not idle.
            handle->PlayNow(1.0);
            EXPECT_NE(handle->GetPlayback()->get_State(), PlaybackHandle::kIdle);
        }
        EXPECT_EQ(handle->IsFinished(row.now), row.finished);
        // Ends the row's voice, so that it does not sound on into the next row on the shared
        // player.
        player->StopAll();
    }
}

TEST(VoiceHandle, ReleaseTellsTheOwnerOnceAndLetsGoOfTheSample)
{
    Ref<VoiceHandle> handle = New<VoiceHandle>();
    auto owner = New<Owner>();
    Ref<Game::SampleBuffer> data = Click();
    handle->Start(data, 1.0);
    EXPECT_EQ(data->get_ReferenceCount(), 1) << "the playback holds its sample";
    // Set after Start, which would otherwise have cleared it and left nobody to tell.
    handle->SetOwner(owner);
    handle->Release();
    ASSERT_EQ(owner->released->Count(), 1);
    EXPECT_EQ((*owner->released)[0], handle);
    EXPECT_EQ(owner->ownerWhenTold, Ref<quarn::Object>(owner)) << "told before the owner is cleared";
    EXPECT_FALSE(handle->GetOwner());
    EXPECT_EQ(handle->GetStartTime(), -1.0);
    EXPECT_EQ(data->get_ReferenceCount(), 0) << "a pooled handle keeps no slice from eviction";
    // A second release is allowed. The first one cleared the owner, so the count must stay at 1.
    handle->Release();
    EXPECT_EQ(owner->released->Count(), 1) << "no owner any more";
}

TEST(VoicePool, FinishedHandlesComeBackAndAreReusedLastInFirstOut)
{
    Ref<SoundDirector> director = New<SoundDirector>();
    // Both lists have room for the whole pool from the start, before any handle has been lent.
    EXPECT_EQ(director->GetActiveVoices()->Capacity(), SoundDirector::kVoicePoolCapacity);
    EXPECT_EQ(director->GetFreeVoices()->Capacity(), SoundDirector::kVoicePoolCapacity);
    Ref<Game::SampleBuffer> data = Click();
    // No handle in this test is ever played, so they are all idle and only their age decides when
    // Update takes them back.
    Ref<VoiceHandle> a = director->AcquireVoiceHandle(data);
    // Update adds its argument to the director's clock, so a starts at 0.0 and the two handles
    // lent next start at 0.5.
    director->Update(0.5f);
    Ref<VoiceHandle> b = director->AcquireVoiceHandle(data);
    Ref<VoiceHandle> c = director->AcquireVoiceHandle(data);
    EXPECT_EQ(a->GetStartTime(), 0.0) << "stamped on the director's clock";
    EXPECT_EQ(b->GetStartTime(), 0.5);
    EXPECT_EQ(director->GetActiveVoices()->Count(), 3);

    // 1.25 s: only a started more than a second ago.
    director->Update(0.75f);
    // At 1.25 s handle a is 1.25 s old and goes back, while b and c are 0.75 s old and stay.
    ASSERT_EQ(director->GetActiveVoices()->Count(), 2);
    EXPECT_EQ((*director->GetActiveVoices())[0], b) << "the others keep their order";
    EXPECT_EQ((*director->GetActiveVoices())[1], c);
    ASSERT_EQ(director->GetFreeVoices()->Count(), 1);
    EXPECT_EQ(a->GetStartTime(), -1.0) << "released";

    // 2.0 s: b and c, in that order; the last one back is the first lent.
    director->Update(0.75f);
    EXPECT_EQ(director->GetActiveVoices()->Count(), 0);
    ASSERT_EQ(director->GetFreeVoices()->Count(), 3);
    // The free list now holds a, b, c and is taken from its end, which gives c, then b, then a.
    EXPECT_EQ(director->AcquireVoiceHandle(data), c);
    EXPECT_EQ(director->AcquireVoiceHandle(data), b);
    EXPECT_EQ(director->AcquireVoiceHandle(data), a);
    // The free list is empty by now, so the director has to make a new handle.
    Ref<VoiceHandle> fresh = director->AcquireVoiceHandle(data);
    EXPECT_NE(fresh, a);
    EXPECT_NE(fresh, b);
    EXPECT_NE(fresh, c);
    EXPECT_EQ(director->GetActiveVoices()->Count(), 4);
    EXPECT_EQ(c->GetStartTime(), 2.0) << "restarted when lent again";
}

TEST(VoicePool, APooledHandleKeepsItsPanSourceUntilAPanIsSet)
{
    Ref<SoundDirector> director = New<SoundDirector>();
    Ref<PanPair> source = New<PanPair>();
    Ref<VoiceHandle> handle = director->AcquireVoiceHandle(Click());
    Ref<PanPair> pair = handle->GetPanPair();
    Ref<Game::PitchedSamplePlayer> playback = handle->GetPlayback();
    handle->SetPanSource(source);
    // The handle was never played, so being 1.5 s old is enough for it to return to the pool.
    director->Update(1.5f);
    ASSERT_EQ(director->GetFreeVoices()->Count(), 1);
    Ref<VoiceHandle> again = director->AcquireVoiceHandle(Click());
    // The checks below mean something only if the pool lent the same handle again; hence an
    // ASSERT.
    ASSERT_EQ(again, handle);
    EXPECT_EQ(again->GetPanPair(), pair) << "reuse makes no new chain";
    EXPECT_EQ(again->GetPlayback(), playback) << "nor a new playback";
    // Neither the release nor the new Start clears the source, so a borrower inherits it and has
    // to set a pan to be rid of it.
    EXPECT_EQ(again->GetPanSource(), Ref<quarn::Object>(source));
    EXPECT_EQ(again->SetPan(0.25f), 0.75f);
    EXPECT_FALSE(again->GetPanSource());
}

TEST(VoicePool, AVoiceStoppedOrPannedWhileTheAudioThreadMixesIt)
{
    testsupport::DeadlockGuard guard("a voice handle against the audio thread");
    ToolkitSession session(2, 256);
    Ref<Game::VoicePlayer> player = MakePlayer();
    Game::AudioToolkitManager::set_DefaultPlayer(player);
    Ref<Game::FixedPanGains> source = BothChannels();
    // 512 frames fill just two buffers of 256, so without the loop the voice would run out while
    // the changes below are still going on.
    Ref<Game::SampleBuffer> data = BufferOf(std::vector<float>(512, 0.25f));
    Ref<VoiceHandle> handle = New<VoiceHandle>();
    AudioPump pump(player);
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        handle->Start(data, 0.0);
        // Has to follow Start, which turns looping off.
        handle->SetLoop(true);
        handle->PlayNow(0.5);
        // Makes sure the audio thread is already mixing this voice before the changes begin.
        ASSERT_TRUE(pump.WaitBuffers(2));
        // Pans and sources change while the pump mixes a few more buffers.
        const std::int64_t until = pump.Buffers() + 3;
        // Runs until three more buffers have been mixed. The cap on the count keeps a stalled pump
        // from holding the test here for good.
        for (int change = 0; pump.Buffers() < until && change < 1000000; ++change)
        {
            // Every third change sets a source and the others set pans from 0 to 1 in quarters. As
            // a pan clears the source, the pair keeps switching between its two ways of finding
            // gains while it is being mixed.
            if (change % 3 == 0)
                handle->SetPanSource(source);
            else
                handle->SetPan(float(change % 5) / 4.0f);
        }
        ASSERT_EQ(handle->GetPlayback()->get_State(), PlaybackHandle::kPlaying) << "looped: still sounding";
        // Even rounds end the voice by a stop request, odd rounds by setting its value to 0.001;
        // both must bring it to idle.
        if (round % 2 == 0)
            handle->RequestStop();
        else
            handle->SetValue(0.001);
        // The state changes on the audio thread some time after the request, so it is polled.
        // Waiting for idle before Release means the next round's Start reuses a handle that is no
        // longer sounding.
        ASSERT_TRUE(WaitUntilTrue([&] { return handle->GetPlayback()->get_State() == PlaybackHandle::kIdle; }))
            << "the stop reached the audio thread";
        handle->Release();
    }
    pump.Stop();
}

}  // namespace
}  // namespace voice_handle_tests

QUARN_DEFINE_INLINE(voice_handle_tests::Owner);
