// The audio toolkit in the running player: a toolkit manager on a game
// object of the scene makes its default voice player (a child with an audio
// source and one track), whose source the engine plays as a script filter on
// the audio kit's manual output; clicks started now and at audio-clock times
// are found in the mixed output at their exact frames. A second manager
// reports the first and is gone; destroying the manager clears the toolkit.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/AudioToolkitManager.h"
#include "Game/Audio/Toolkit/PanGains.h"
#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "Game/Audio/Toolkit/VoicePlayer.h"
#include "Game/Tests/Support/GamePlayer.h"
#include "Platform/AudioKit/AudioKitTesting.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "ScriptingApi/Audio/AudioSettings.h"
#include "ScriptingApi/Audio/AudioSource.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"

namespace audio_toolkit_player_tests
{
using namespace GameTests;
using Game::AudioToolkitManager;
using Game::VoicePlayer;
using quarn::Ref;
namespace OE = OmbraEngine;

class AudioToolkitInPlayer : public GamePlayerTest
{
protected:
    void TearDown() override
    {
        // The toolkit's statics outlive a player in this process.
        if (m_Holder && OE::Object::op_Implicit(m_Holder))
            OE::Object::DestroyImmediate(m_Holder);
        m_Holder = nullptr;
        GamePlayerTest::TearDown();
    }

    Ref<AudioToolkitManager> MakeManager(const char* name)
    {
        auto holder = quarn::New<OE::GameObject>(quarn::Str(name));
        if (!m_Holder)
            m_Holder = holder;
        return holder->AddComponent<AudioToolkitManager>();
    }

    // Mixes `blocks` blocks on the kit's manual output; channel 0 of each frame.
    std::vector<float> MixChannel0(int blocks)
    {
        AudioKit::System* system = GetAudioManagerPtr()->GetAudioKitSystem();
        int rate = 0;
        int channels = 0;
        system->getSoftwareFormat(&rate, nullptr, &channels, nullptr, nullptr, nullptr);
        unsigned int length = 0;
        int count = 0;
        system->getDSPBufferSize(&length, &count);
        std::vector<float> mixed(std::size_t(blocks) * length * std::size_t(channels > 0 ? channels : 2));
        EXPECT_EQ(AudioKitTesting::MixBlocks(system, blocks, mixed.data()), AudioKit::OK);
        const std::size_t width = mixed.size() / (std::size_t(blocks) * length);
        std::vector<float> left;
        for (std::size_t i = 0; i < mixed.size(); i += width)
            left.push_back(mixed[i]);
        return left;
    }

    static std::vector<std::int64_t> ClickFrames(const std::vector<float>& samples)
    {
        std::vector<std::int64_t> frames;
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (std::fabs(samples[i]) > 0.25f)
                frames.push_back(std::int64_t(i));
        return frames;
    }

    static Ref<Game::SampleBuffer> ClickBuffer()
    {
        auto samples = quarn::Array<float>::New(4);
        (*samples)[0] = 0.8f;
        return quarn::New<Game::SampleBuffer>(samples);
    }

    Ref<OE::GameObject> m_Holder;
};

TEST_F(AudioToolkitInPlayer, TheManagerMakesADefaultPlayerThatSoundsThroughItsSource)
{
    Ref<AudioToolkitManager> manager = MakeManager("Audio");
    ASSERT_TRUE(manager);
    EXPECT_EQ(AudioToolkitManager::get_Instance(), manager);
    Ref<VoicePlayer> player = AudioToolkitManager::get_DefaultPlayer();
    ASSERT_TRUE(OE::Object::op_Implicit(player));
    EXPECT_EQ(player->get_gameObject()->get_name()->ToUtf8(), Game::ToolkitTexts::kDefaultPlayerName);
    EXPECT_EQ(player->get_TrackCount(), 1);
    EXPECT_EQ(Game::AudioOutputInfo::get_OutputSampleRate(), OE::AudioSettings::get_outputSampleRate());
    EXPECT_EQ(player->get_OutputStream()->Description()->ToUtf8(),
              std::string(Game::ToolkitTexts::kOutputStreamPrefix) + Game::ToolkitTexts::kDefaultPlayerName);
    Ref<OE::AudioSource> source = player->GetComponent<OE::AudioSource>();
    ASSERT_TRUE(OE::Object::op_Implicit(source));
    EXPECT_TRUE(source->get_isPlaying()) << "enabling the manager starts the player's source";
    RunFrames(1);

    const std::int32_t block = Game::AudioOutputInfo::get_DspBufferSize();
    const std::int32_t rate = Game::AudioOutputInfo::get_OutputSampleRate();
    MixChannel0(4);
    EXPECT_TRUE(ClickFrames(MixChannel0(2)).empty()) << "silence while nothing plays";

    // Started now: the first frame of the next block.
    auto pan = quarn::New<Game::FixedPanGains>(quarn::Array<float>::From({1.0f, 1.0f}));
    player->PlayData(ClickBuffer(), pan, nullptr, 1.0f);
    EXPECT_EQ(ClickFrames(MixChannel0(3)), (std::vector<std::int64_t>{0}));

    // Scheduled: at (start - clock) x rate frames after the clock.
    struct Row
    {
        const char* name;
        double ahead;
    };
    const Row rows[] = {{"0.05 s", 0.05}, {"3.5 blocks", 3.5 * block / double(rate)}, {"0.2 s", 0.2}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const double now = OE::AudioSettings::get_dspTime();
        const double start = now + row.ahead;
        ASSERT_NE(player->PlayScheduled(ClickBuffer(), pan, nullptr, start, 1.0f), Game::Voice::get_NullVoice());
        const int blocks = int(row.ahead * rate / block) + 3;
        const std::int64_t expected = std::int64_t((start - now) * rate);
        EXPECT_EQ(ClickFrames(MixChannel0(blocks)), (std::vector<std::int64_t>{expected}));
    }
    EXPECT_EQ(player->PlayScheduled(ClickBuffer(), pan, nullptr, OE::AudioSettings::get_dspTime() + 0.001, 1.0f),
              Game::Voice::get_NullVoice());
    EXPECT_TRUE(ClickFrames(MixChannel0(4)).empty()) << "a refused start never sounds";
    EXPECT_EQ(player->get_PoolCount(), 30);

    // On the default track, centred: half on each channel.
    player->PlayDataOnTrack(ClickBuffer(), 0, nullptr, 1.0f);
    std::vector<float> tracked = MixChannel0(2);
    EXPECT_NEAR(tracked[0], 0.4f, 1e-6f);
}

TEST_F(AudioToolkitInPlayer, ASecondManagerReportsTheFirstAndIsGone)
{
    Ref<AudioToolkitManager> first = MakeManager("Toolkit Home");
    ReportCapture capture;
    Ref<AudioToolkitManager> second = MakeManager("Intruder");
    std::vector<std::string> errors;
    for (const ReportCapture::Report& report : capture.Reports())
        if (report.type == kLogTypeError)
            errors.push_back(report.message);
    EXPECT_EQ(errors, (std::vector<std::string>{std::string(Game::ToolkitTexts::kSecondManager) + "Toolkit Home"}));
    EXPECT_FALSE(OE::Object::op_Implicit(second)) << "destroyed in its Awake";
    EXPECT_EQ(AudioToolkitManager::get_Instance(), first);
    EXPECT_EQ(first->get_transform()->get_childCount(), 1) << "one default player, the first manager's";
}

TEST_F(AudioToolkitInPlayer, DestroyingTheManagerClearsTheToolkit)
{
    Ref<AudioToolkitManager> manager = MakeManager("Audio");
    ASSERT_TRUE(manager);
    Ref<VoicePlayer> player = AudioToolkitManager::get_DefaultPlayer();
    RunFrames(1);
    OE::Object::DestroyImmediate(m_Holder);
    m_Holder = nullptr;
    EXPECT_FALSE(AudioToolkitManager::get_Instance());
    EXPECT_FALSE(AudioToolkitManager::get_DefaultPlayer());
    EXPECT_FALSE(AudioToolkitManager::get_Allocator());
    EXPECT_FALSE(OE::Object::op_Implicit(player)) << "the default player went with its parent";
    // A new manager sets the toolkit up again.
    Ref<AudioToolkitManager> again = MakeManager("Audio again");
    EXPECT_EQ(AudioToolkitManager::get_Instance(), again);
    EXPECT_TRUE(AudioToolkitManager::get_Allocator());
}

}  // namespace audio_toolkit_player_tests
