// Pulse clients and the pulsed sample player over a recording subclass: the
// subscription rules, the step mask's resizing, the choice modes, skip
// chances, random delays and track choice.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "Game/Audio/Toolkit/AudioToolkitManager.h"
#include "Game/Audio/Toolkit/PulseClient.h"
#include "Game/Tests/Audio/Toolkit/PulseTestSupport.h"
#include "Game/Tests/Audio/Toolkit/VoicePlayerTestSupport.h"

namespace pulse_client_tests
{
using namespace GameTests;
using namespace GameTests::toolkit;
using Game::PulsedSamplePlayer;
using Game::PulseInfo;

// Plays nothing: records each sample it is asked to play, and raises the
// sample callback for it as the real players do.
class RecordingPlayer final : public PulsedSamplePlayer
{
public:
    // Awake reads this through GetSampleCount, so a test that wants another number must set it
    // before calling Awake.
    std::int32_t count = 3;
    // Sample index and scheduled time of each call, in the order the calls came.
    std::vector<std::pair<std::int32_t, double>> played;

    void PlaySample(std::int32_t sampleIndex, double time) override
    {
        played.emplace_back(sampleIndex, time);
        if (sampleCallback)
            sampleCallback->Invoke(nullptr, sampleIndex, time);
    }
    std::int32_t GetSampleCount() override { return count; }

    std::vector<std::int32_t> Indices() const
    {
        std::vector<std::int32_t> indices;
        for (const auto& [i, time] : played)
            indices.push_back(i);
        return indices;
    }

    QUARN_CLASS("GameTests", RecordingPlayer, PulsedSamplePlayer) {}
};

class PulseClients : public ::testing::Test
{
protected:
    // The fixed seed makes the random tests repeat the same draws on each run, so their tolerance
    // ranges give the same verdict every time.
    void SetUp() override
    {
        EngineDouble::Reset();
        SeededRandomDouble::Install(99u);
        m_Samples = New<OmbraEngine::Object>();
        // The samples need the live mark because the player subscribes only while it has samples.
        MakeLive(m_Samples.Get().Get());
    }

    // A player as the engine brings it up (Awake counts its samples, OnEnable
    // tries to subscribe), on a live voice player and live samples.
    Ref<RecordingPlayer> MakePlayer(std::int32_t samples, Ref<Game::Pulse> pulse = nullptr)
    {
        auto player = New<RecordingPlayer>();
        // The count goes in before Awake, which reads it once and keeps it. The player and samples
        // go in before OnEnable, whose attempt to subscribe depends on them.
        player->count = samples;
        player->player = m_Voices;
        player->samples = m_Samples;
        MakeLive(player.Get());
        player->Awake();
        player->OnEnable();
        // Given only after OnEnable, which therefore had no pulse to subscribe to. It is SetPulse
        // that makes the subscription here.
        if (pulse)
            player->SetPulse(pulse);
        return player;
    }

    // The info carries no owner. Choosing by the master's step needs one, so the test of that mode
    // sets it itself.
    static Ref<PulseInfo> Step(std::int32_t step, double time = 1.0, double period = 0.5)
    {
        auto info = New<PulseInfo>();
        info->step = step;
        info->time = time;
        info->period = period;
        return info;
    }

    ToolkitSession m_Session;
    // The qualified name is needed: inside the fixture plain MakePlayer would find the member
    // above, which makes a sample player and not a voice player.
    quarn::Handle<Game::VoicePlayer> m_Voices = GameTests::toolkit::MakePlayer();
    quarn::Handle<OmbraEngine::Object> m_Samples;
};

TEST_F(PulseClients, ResizingKeepsTheFirstStepsAndFillsInTheDefault)
{
    auto player = MakePlayer(3);
    player->ResizeSteps(Mask({true, true, true, true}));
    (*player->GetSteps())[1] = false;
    // Growing from 4 to 12 keeps true, false, true, true and adds eight steps that are on,
    // although the template is all false. Only the template's length matters.
    player->ResizeSteps(Mask({false, false, false, false, false, false, false, false, false, false, false, false}));
    EXPECT_EQ(FlagsOf(player->GetSteps()),
              (std::vector<bool>{true, false, true, true, true, true, true, true, true, true, true, true}))
        << "the template's values are not used";
    // Shrinking keeps the first two flags, including the step switched off by hand.
    player->ResizeSteps(Mask({false, false}));
    EXPECT_EQ(FlagsOf(player->GetSteps()), (std::vector<bool>{true, false}));
    EXPECT_TRUE(quarn::testing::Raises<quarn::NullReferenceException>([&] { player->ResizeSteps(nullptr); }));
}

TEST_F(PulseClients, AClientSubscribesWhenItsRulesAllowAndFollowsANewPulse)
{
    auto first = MakeMaster(0.5, AllOn(4));
    auto player = MakePlayer(3, first);
    EXPECT_TRUE(player->get_Subscribed());
    // The player was given no mask of its own; it takes the pulse's length when it gets the pulse.
    EXPECT_EQ(player->GetSteps()->Length(), 4);

    // The pulse hands its steps to the client once.
    AudioSettingsDouble::s_DspTime = 0.0;
    first->StartAt(0, 1.0);
    // The last frame comes before 1.0, yet the step due at 1.0 has arrived: the pulse hands steps
    // out ahead of their time. The next step, due at 1.5, has not been handed out yet.
    PulseFrames({first}).Run(0.0, 1.0);
    EXPECT_EQ(player->Indices(), (std::vector<std::int32_t>{0}));

    // A new pulse: off the old one, the mask at the new length, on the new one.
    auto second = MakeMaster(0.5, AllOn(6));
    player->SetPulse(second);
    EXPECT_EQ(player->GetSteps()->Length(), 6);
    // The old pulse goes on stepping every 0.5 s in these frames, so a subscription left behind
    // would show up as more samples.
    PulseFrames({first}).Run(1.0, 2.0);
    EXPECT_EQ(player->played.size(), 1u) << "the old pulse no longer reaches it";
    second->StartAt(0, 2.5);
    PulseFrames({second}).Run(2.0, 2.5);
    EXPECT_EQ(player->played.size(), 2u);
    // Setting the pulse it already has must not cost the player its subscription.
    player->SetPulse(second);
    EXPECT_TRUE(player->get_Subscribed());

    // Disabled: unsubscribed; enabled: subscribed again.
    player->OnDisable();
    EXPECT_FALSE(player->get_Subscribed());
    player->OnEnable();
    EXPECT_TRUE(player->get_Subscribed());

    // The pulse's step count changes: the client's mask follows.
    second->SetStepMask(AllOn(8));
    EXPECT_EQ(player->GetSteps()->Length(), 8);
}

TEST_F(PulseClients, SamplesAndPlayerDecideWhetherThePlayerSubscribes)
{
    auto pulse = MakeMaster(0.5, AllOn(4));
    auto player = MakePlayer(3, pulse);
    ASSERT_TRUE(player->get_Subscribed());

    // The setters apply the subscription rules at once: taking the samples or the player away
    // unsubscribes, and giving them back subscribes again without another OnEnable.
    player->SetSamples(nullptr);
    EXPECT_FALSE(player->get_Subscribed()) << "no samples";
    player->SetSamples(m_Samples);
    EXPECT_TRUE(player->get_Subscribed());

    player->SetPlayer(nullptr);
    EXPECT_FALSE(player->get_Subscribed()) << "no player";
    EXPECT_FALSE(player->CanSubscribe());
    player->SetPlayer(m_Voices);
    EXPECT_TRUE(player->get_Subscribed());

    // A destroyed pulse: the flag stays set, so nothing subscribes again
    // until the component is enabled anew.
    pulse->m_NativeObjectAddress = nullptr;
    player->Unsubscribe();
    EXPECT_TRUE(player->get_Subscribed());
    EXPECT_FALSE(player->CanSubscribe());
    MakeLive(pulse.Get());
    player->TrySubscribe();
    EXPECT_TRUE(player->get_Subscribed());
    player->OnEnable();
    EXPECT_TRUE(player->get_Subscribed());
    AudioSettingsDouble::s_DspTime = 0.0;
    pulse->StartAt(0, 1.0);
    PulseFrames({pulse}).Run(0.0, 1.0);
    // TrySubscribe and OnEnable both ran with the flag still set. Had either added a second
    // subscription, step 0 would have played twice; had the first been lost, not at all.
    EXPECT_EQ(player->played.size(), 1u) << "one subscription, one sample per step";
}

TEST_F(PulseClients, TheChoiceModesPickTheirSamples)
{
    struct Case
    {
        const char* name;
        std::int32_t mode;
        std::int32_t samples;
        std::vector<std::int32_t> steps;
        std::vector<std::int32_t> played;
    };
    // Step-locked takes the step modulo the sample count, so with 4 samples step 6 plays 2 and
    // step 4 plays 0; with none the step is used as it is. Sequential ignores the step and wraps
    // its own counter, or counts on without samples. An unknown mode still plays, with the index
    // left at its initial -1.
    const Case cases[] = {
        {"step-locked", PulsedSamplePlayer::kStepLocked, 4, {6, 1, 4}, {2, 1, 0}},
        {"step-locked without samples", PulsedSamplePlayer::kStepLocked, 0, {6, 1}, {6, 1}},
        {"sequential", PulsedSamplePlayer::kSequential, 3, {5, 5, 5, 5}, {0, 1, 2, 0}},
        {"sequential without samples", PulsedSamplePlayer::kSequential, 0, {0, 0, 0}, {0, 1, 2}},
        {"every sample", PulsedSamplePlayer::kAll, 3, {1, 2}, {0, 1, 2, 0, 1, 2}},
        {"every sample of none", PulsedSamplePlayer::kAll, 0, {1, 2}, {}},
        {"an unknown mode keeps the index", 9, 3, {1, 2}, {-1, -1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh player for each row, so the sequential counter and the recorded samples start
        // over.
        auto player = MakePlayer(c.samples);
        // Eight steps cover the highest step in the table, 6; a step outside the mask raises.
        player->ResizeSteps(AllOn(8));
        player->set_ChoiceMode(c.mode);
        for (std::int32_t step : c.steps)
            player->OnPulse(Step(step, 2.0));
        EXPECT_EQ(player->Indices(), c.played);
        for (const auto& [index, time] : player->played)
            EXPECT_EQ(time, 2.0) << "all at the step's time";
    }
}

TEST_F(PulseClients, RandomAndMasterStepChoices)
{
    auto player = MakePlayer(5);
    player->ResizeSteps(AllOn(4));
    player->set_ChoiceMode(PulsedSamplePlayer::kRandom);
    std::vector<int> seen(5, 0);
    for (int i = 0; i < 500; ++i)
        player->OnPulse(Step(i % 4));
    for (std::int32_t index : player->Indices())
    {
        // Assertions, because the index is used on the counters right below.
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 5);
        ++seen[std::size_t(index)];
    }
    // 500 draws over 5 samples give 100 each on average with a standard deviation of about 9, so a
    // margin of 40 leaves ample room while still catching a sample that is left out or strongly
    // favoured.
    for (int n : seen)
        EXPECT_NEAR(n, 100, 40) << "each of the five about a fifth of the time";

    // The master's latest step, whatever the sub-pulse's step is.
    auto master = MakeMaster(1.0, AllOn(12));
    auto sub = MakeSub(master, Game::SubPulse::kDivideBySteps, AllOn(3));
    // Set by hand, as the master is not run here. With 4 samples a reduced index would be 7 % 4 =
    // 3, so the expected 7 tells the two apart.
    master->get_Info()->step = 7;
    auto masterStep = MakePlayer(4);
    masterStep->ResizeSteps(AllOn(3));
    masterStep->set_ChoiceMode(PulsedSamplePlayer::kMasterStep);
    auto info = Step(1);
    // The owner is the way from the step to the sub-pulse and on to its master. The mask is still
    // looked up with the info's own step, 1: the master's 7 would lie outside the three steps.
    info->owner = sub;
    masterStep->OnPulse(info);
    EXPECT_EQ(masterStep->Indices(), (std::vector<std::int32_t>{7})) << "not reduced by the sample count";
    EXPECT_TRUE(quarn::testing::Raises<quarn::NullReferenceException>([&] { masterStep->ChooseIndex(nullptr); }));
}

TEST_F(PulseClients, OffStepsSkipChancesAndStepsOutsideTheMask)
{
    auto player = MakePlayer(3);
    player->ResizeSteps(AllOn(3));
    (*player->GetSteps())[1] = false;
    player->OnPulse(Step(1));
    EXPECT_TRUE(player->played.empty()) << "an off step plays nothing";
    // The mask is checked before the choice, so an off step leaves the index at its initial -1 and
    // would not use up a sequential turn.
    EXPECT_EQ(player->get_Index(), -1) << "and chooses nothing";
    EXPECT_TRUE(quarn::testing::Raises<quarn::IndexOutOfRangeException>([&] { player->OnPulse(Step(3)); }));

    struct Case
    {
        const char* name;
        float chance;
        double low;
        double high;
    };
    // The bounds count played samples out of 1000, not skipped ones. Skipping a third leaves about
    // 667, with a standard deviation near 15. The random double can return exactly 0 and exactly
    // 1: a chance of 0 must still play all 1000, while a chance of 1 is allowed a single play.
    const Case cases[] = {{"never", 0.0f, 1000, 1000}, {"a third", 1.0f / 3.0f, 600, 733}, {"always", 1.0f, 0, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto skipping = MakePlayer(3);
        skipping->ResizeSteps(AllOn(1));
        skipping->set_UseSkipChance(true);
        skipping->set_SkipChance(c.chance);
        for (int i = 0; i < 1000; ++i)
            skipping->OnPulse(Step(0));
        EXPECT_GE(double(skipping->played.size()), c.low);
        EXPECT_LE(double(skipping->played.size()), c.high);
    }
}

TEST_F(PulseClients, ARandomDelayStaysWithinItsShareOfAStep)
{
    struct Case
    {
        const char* name;
        float drawn;
        bool delayOn;
        double expected;
    };
    // The engine's Random.Range(0, 0.5) answers `drawn` here; a step of
    // 0.8333333333333334 s.
    const Case cases[] = {{"the longest delay", 0.5f, true, 10.0 + 0.4166666666666667},
                          {"no delay drawn", 0.0f, true, 10.0},
                          {"a quarter step", 0.25f, true, 10.0 + 0.20833333333333334},
                          {"delay off", 0.5f, false, 10.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Must be set before OnPulse, which makes the draw.
        EngineDouble::s_RandomRange = c.drawn;
        auto player = MakePlayer(2);
        player->ResizeSteps(AllOn(1));
        player->set_RandomDelay(c.delayOn);
        player->set_MaxDelaySteps(0.5f);
        player->OnPulse(Step(0, 10.0, 0.8333333333333334));
        ASSERT_EQ(player->played.size(), 1u);
        EXPECT_DOUBLE_EQ(player->played[0].second, c.expected);
        // The limit is the maximum delay of half a step, 0.5 * 0.8333 s, whatever was drawn.
        EXPECT_LE(player->played[0].second - 10.0, 0.4166666666666667);
    }
}

TEST_F(PulseClients, TheTrackIsOneThePlayerHas)
{
    m_Voices->AddTrack();
    m_Voices->AddTrack();
    // With two tracks the valid numbers are 0 and 1, so 2 is the first one out of range. Numbers
    // outside fall back to track 0 instead of being clamped to the nearest track or raising.
    ASSERT_EQ(m_Voices->get_TrackCount(), 2);
    struct Case
    {
        const char* name;
        std::int32_t track;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"a track it has", 1, 1}, {"the track count", 2, 0}, {"beyond it", 7, 0}, {"negative", -1, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto player = MakePlayer(2);
        player->SetTrack(c.track);
        EXPECT_EQ(player->GetTrack(), c.expected);
    }
    auto withoutPlayer = MakePlayer(2);
    // Written straight to the field, bypassing SetPlayer and its subscription handling. Track 1
    // would be valid on the voice player it had.
    withoutPlayer->player = nullptr;
    withoutPlayer->SetTrack(1);
    EXPECT_EQ(withoutPlayer->GetTrack(), 0) << "no player, no track";
}

TEST_F(PulseClients, AwakeCountsTheSamplesAndFindsTheDefaultPlayer)
{
    Game::AudioToolkitManager::set_DefaultPlayer(m_Voices);
    // Built by hand because the fixture's MakePlayer fills in the player field, which would hide
    // the search for the default one.
    auto player = New<RecordingPlayer>();
    player->count = 5;
    MakeLive(player.Get());
    player->Awake();
    EXPECT_EQ(player->get_SampleCount(), 5);
    EXPECT_EQ(player->GetPlayer(), m_Voices);
    player->count = 9;
    EXPECT_EQ(player->get_SampleCount(), 5) << "counted once";

    // The sample callback: every target in the order added.
    auto order = New<StepRecorder>();
    player->add_SampleScheduled(Game::SampleCallback::FromCallable(
        [order](Ref<quarn::Object>, std::int32_t index, double) { order->steps.push_back(index); }));
    player->add_SampleScheduled(Game::SampleCallback::FromCallable(
        [order](Ref<quarn::Object>, std::int32_t index, double) { order->steps.push_back(100 + index); }));
    player->ResizeSteps(AllOn(4));
    // OnPulse is called directly, so no pulse or subscription is needed. Step 3 is the last one in
    // the four-step mask and, with 5 samples, plays sample 3.
    player->OnPulse(Step(3));
    EXPECT_EQ(order->steps, (std::vector<std::int32_t>{3, 103}));
}

}  // namespace pulse_client_tests

QUARN_DEFINE(pulse_client_tests::RecordingPlayer);
