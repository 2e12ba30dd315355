// The pulse clocks in the running player: a four-step master pulse of one
// second and a sub-pulse dividing each of its steps in three, as components
// the engine updates every frame, with a pulsed sample player on the
// sub-pulse that schedules a click on the toolkit's default voice player for
// every step. The audio kit's manual output is mixed a block at a time
// between the frames; the steps come at a third of a second apart over four
// seconds, each announced ahead of the audio clock, and every click is found
// in the mixed output at its step's frame. A four-entry pattern on the master
// pulse plays processed clicks from a sample collection: each at its step's
// frame, at its entry's gain.

#include <cmath>
#include <cstdint>
#include <vector>

#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/AudioToolkitManager.h"
#include "Game/Audio/Toolkit/EnvelopeController.h"
#include "Game/Audio/Toolkit/PanGains.h"
#include "Game/Audio/Toolkit/PatternModule.h"
#include "Game/Audio/Toolkit/Pulse.h"
#include "Game/Audio/Toolkit/PulseClient.h"
#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Game/Audio/Toolkit/SampleLibrary.h"
#include "Game/Audio/Toolkit/SubPulse.h"
#include "Game/Audio/Toolkit/VoicePlayer.h"
#include "Game/Tests/Support/GamePlayer.h"
#include "Platform/AudioKit/AudioKitTesting.h"
#include "Runtime/Audio/AudioManager.h"
#include "ScriptingApi/Audio/AudioSettings.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"

namespace pulse_player_tests
{
using namespace GameTests;
using quarn::Ref;
namespace OE = OmbraEngine;

// Schedules a click on the default voice player at each step it is handed,
// and remembers the steps' times and the audio clock it was told at.
class ClickPlayer final : public Game::PulsedSamplePlayer
{
public:
    Ref<Game::SampleBuffer> click;
    Ref<Game::FixedPanGains> pan;
    std::vector<double> times;
    std::vector<double> toldAt;
    std::int32_t refused = 0;

    void PlaySample(std::int32_t, double time) override
    {
        times.push_back(time);
        toldAt.push_back(OE::AudioSettings::get_dspTime());
        if (player->PlayScheduled(click, pan, nullptr, time, 1.0f) == Game::Voice::get_NullVoice())
            ++refused;
    }
    std::int32_t GetSampleCount() override { return 1; }

    QUARN_CLASS("GameTests", ClickPlayer, Game::PulsedSamplePlayer)
    {
        QUARN_FIELD(click);
        QUARN_FIELD(pan);
    }
};

class PulsesInPlayer : public GamePlayerTest
{
protected:
    void TearDown() override
    {
        for (const quarn::Handle<OE::GameObject>& holder : m_Holders)
            if (OE::Object::op_Implicit(holder.Get()))
                OE::Object::DestroyImmediate(holder.Get());
        m_Holders.clear();
        GamePlayerTest::TearDown();
    }

    Ref<OE::GameObject> Holder(const char* name)
    {
        Ref<OE::GameObject> holder = quarn::New<OE::GameObject>(quarn::Str(name));
        m_Holders.emplace_back(holder);
        return holder;
    }

    // One block of the kit's manual output; channel 0 of each frame.
    std::vector<float> MixBlock()
    {
        AudioKit::System* system = GetAudioManagerPtr()->GetAudioKitSystem();
        int channels = 0;
        system->getSoftwareFormat(nullptr, nullptr, &channels, nullptr, nullptr, nullptr);
        unsigned int length = 0;
        int count = 0;
        system->getDSPBufferSize(&length, &count);
        std::vector<float> mixed(std::size_t(length) * std::size_t(channels > 0 ? channels : 2));
        EXPECT_EQ(AudioKitTesting::MixBlocks(system, 1, mixed.data()), AudioKit::OK);
        const std::size_t width = mixed.size() / length;
        std::vector<float> left;
        for (std::size_t i = 0; i < mixed.size(); i += width)
            left.push_back(mixed[i]);
        return left;
    }

    // Blocks of audio with a frame before each, until `seconds` of it.
    std::vector<float> Render(double seconds)
    {
        const std::int32_t rate = Game::AudioOutputInfo::get_OutputSampleRate();
        std::vector<float> out;
        while (out.size() < std::size_t(seconds * rate))
        {
            RunFrames(1);
            std::vector<float> block = MixBlock();
            out.insert(out.end(), block.begin(), block.end());
        }
        return out;
    }

    // Handles: the fixture's memory is not seen by the collector.
    std::vector<quarn::Handle<OE::GameObject>> m_Holders;
};

TEST_F(PulsesInPlayer, ASubPulseOfAFourStepMasterClicksEveryThirdOfASecond)
{
    Holder("Audio")->AddComponent<Game::AudioToolkitManager>();
    RunFrames(1);
    const std::int32_t rate = Game::AudioOutputInfo::get_OutputSampleRate();
    ASSERT_GT(rate, 0);
    MixBlock();

    auto master = Holder("Bar")->AddComponent<Game::MasterPulse>();
    ASSERT_TRUE(master);
    master->set_StartOnAwake(false);
    master->set_Period(1.0);
    auto sub = Holder("Thirds")->AddComponent<Game::SubPulse>();
    ASSERT_TRUE(sub);
    sub->SetStepMask(quarn::Array<bool>::From({true, true, true}));
    sub->set_Mode(Game::SubPulse::kDivideBySteps);
    sub->SetParent(master);
    auto clicks = Holder("Clicks")->AddComponent<ClickPlayer>();
    ASSERT_TRUE(clicks);
    auto samples = quarn::Array<float>::New(4);
    (*samples)[0] = 0.8f;
    clicks->click = quarn::New<Game::SampleBuffer>(samples);
    clicks->pan = quarn::New<Game::FixedPanGains>(quarn::Array<float>::From({1.0f, 1.0f}));
    clicks->SetSamples(clicks->get_gameObject());
    clicks->SetPulse(sub);
    ASSERT_TRUE(clicks->get_Subscribed());
    ASSERT_EQ(clicks->GetPlayer(), Game::AudioToolkitManager::get_DefaultPlayer());

    // The first bar half a second from now; then frames and audio blocks in
    // turn for five seconds of audio.
    const double origin = OE::AudioSettings::get_dspTime();
    const double start = origin + 0.5;
    master->StartAt(0, start);
    std::vector<float> out;
    while (out.size() < std::size_t(5 * rate))
    {
        RunFrames(1);
        std::vector<float> block = MixBlock();
        out.insert(out.end(), block.begin(), block.end());
    }

    // Four bars of three steps: a third of a second apart from the start.
    ASSERT_GE(clicks->times.size(), 12u);
    for (std::size_t k = 0; k < 12; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_NEAR(clicks->times[k], start + double(k) / 3.0, 1e-9);
        const double ahead = clicks->times[k] - clicks->toldAt[k];
        EXPECT_GT(ahead, Game::AudioOutputInfo::get_DspBufferDuration()) << "told early enough to be scheduled";
        EXPECT_LE(ahead, Game::AudioOutputInfo::get_SchedulingLatency());
    }
    EXPECT_EQ(clicks->refused, 0);

    // Every click at its step's frame of the mixed output (counted from the
    // clock reading before the first block), and nothing else.
    std::vector<std::int64_t> heard;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (std::fabs(out[i]) > 0.25f)
            heard.push_back(std::int64_t(i));
    std::vector<std::int64_t> expected;
    for (double time : clicks->times)
        if ((time - origin) * rate < double(out.size()))
            expected.push_back(std::int64_t((time - origin) * rate));
    ASSERT_EQ(heard.size(), expected.size());
    for (std::size_t k = 0; k < heard.size(); ++k)
        EXPECT_NEAR(double(heard[k]), double(expected[k]), 1.0) << "click " << k;
}

TEST_F(PulsesInPlayer, AFourStepPatternPlaysItsProcessedEntriesOnTheSteps)
{
    Holder("Audio")->AddComponent<Game::AudioToolkitManager>();
    RunFrames(1);
    const std::int32_t rate = Game::AudioOutputInfo::get_OutputSampleRate();
    MixBlock();

    // One click in the collection; the envelope keeps 2048 samples of it,
    // normalised to 0.6, without fades.
    Ref<OE::GameObject> sounds = Holder("Sounds");
    auto library = sounds->AddComponent<Game::ProcessingSampleCollection>();
    auto samples = quarn::Array<float>::New(4096);
    (*samples)[0] = 0.8f;
    library->AddSample(quarn::New<Game::SampleBuffer>(samples), quarn::Str("click"));
    auto envelope = sounds->AddComponent<Game::EnvelopeController>();
    envelope->set_Length(2048);
    envelope->set_FadeOut(0);
    envelope->set_NormalizeValue(0.6f);

    Ref<OE::GameObject> bar = Holder("Bar");
    auto master = bar->AddComponent<Game::MasterPulse>();
    master->set_StartOnAwake(false);
    auto pattern = bar->AddComponent<Game::Toolkit::PatternModule>();
    pattern->set_Player(Game::AudioToolkitManager::get_DefaultPlayer());
    pattern->set_Library(library);
    pattern->set_ProcessingSettings(envelope);
    pattern->set_Pulse(master);
    for (int i = 0; i < 4; ++i)
        pattern->AddEntry(quarn::Str("click"));
    const float gains[] = {1.0f, 0.5f, 0.25f, 0.5f};
    for (int i = 0; i < 4; ++i)
        (*pattern->GetEntries())[i]->set_Gain(gains[i]);
    ASSERT_TRUE(pattern->get_Subscribed());

    const double origin = OE::AudioSettings::get_dspTime();
    const double start = origin + 0.5;
    master->StartAt(0, start);
    std::vector<float> out = Render(4.4);

    // The four steps of the bar, a second apart; on the default track,
    // centred: half of 0.6 times the entry's gain on the left channel.
    std::vector<std::int64_t> heard;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (std::fabs(out[i]) > 0.01f)
            heard.push_back(std::int64_t(i));
    ASSERT_EQ(heard.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_NEAR(double(heard[k]), (start + double(k) - origin) * rate, 1.0);
        EXPECT_NEAR(out[std::size_t(heard[k])], 0.3f * gains[k], 1e-4f);
    }
    Ref<Game::ProcessedSample> processed = (*pattern->GetEntries())[0]->get_Processed();
    ASSERT_TRUE(processed);
    EXPECT_EQ(processed->get_Length(), 2048);
    EXPECT_EQ((*pattern->GetEntries())[1]->get_Processed(), processed) << "one processed sample for one name and pitch";
}

TEST_F(PulsesInPlayer, AClientFindsThePulseOnItsGameObject)
{
    Holder("Audio")->AddComponent<Game::AudioToolkitManager>();
    Ref<OE::GameObject> holder = Holder("Beat");
    auto pulse = holder->AddComponent<Game::MasterPulse>();
    auto clicks = holder->AddComponent<ClickPlayer>();
    ASSERT_TRUE(clicks);
    EXPECT_EQ(clicks->GetPulse(), pulse) << "Awake takes the pulse beside it";
    EXPECT_EQ(clicks->GetPlayer(), Game::AudioToolkitManager::get_DefaultPlayer());
    EXPECT_EQ(clicks->get_SampleCount(), 1);
    EXPECT_FALSE(clicks->get_Subscribed()) << "no samples yet";
    clicks->SetSamples(holder);
    EXPECT_TRUE(clicks->get_Subscribed());

    // Destroying the pulse: the client stays marked subscribed, as a destroyed
    // pulse cannot be left; enabling it again clears the mark and finds no
    // pulse to subscribe to.
    OE::Object::DestroyImmediate(pulse);
    clicks->Unsubscribe();
    EXPECT_TRUE(clicks->get_Subscribed());
    clicks->set_enabled(false);
    clicks->set_enabled(true);
    EXPECT_FALSE(clicks->get_Subscribed());
}

}  // namespace pulse_player_tests

QUARN_DEFINE(pulse_player_tests::ClickPlayer);
