// The audio toolkit in the running player: a toolkit manager on a game
// object of the scene makes its default voice player (a child with an audio
// source and one track), whose source the engine plays as a script filter on
// the audio kit's manual output; clicks started now and at audio-clock times
// are found in the mixed output at their exact frames. A second manager
// reports the first and is gone; destroying the manager clears the toolkit.
// A pitched player plays one looped sine at four pitches, faded out, and the
// mixed output shows its start, period, fade and end.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/AudioToolkitManager.h"
#include "Game/Audio/Toolkit/PanGains.h"
#include "Game/Audio/Toolkit/PitchedSamplePlayer.h"
#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "Game/Audio/Toolkit/VoicePlayer.h"
#include "Game/Audio/Toolkit/WavFormat.h"
#include "Game/Tests/Support/AudioToolkitPlayer.h"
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
using GameTests::AudioToolkitInPlayer;
using quarn::Ref;
namespace OE = OmbraEngine;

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

TEST_F(AudioToolkitInPlayer, APitchedLoopSoundsAtItsPitchAndFadesOutToItsEnd)
{
    Ref<AudioToolkitManager> manager = MakeManager("Audio");
    ASSERT_TRUE(manager);
    Ref<VoicePlayer> player = AudioToolkitManager::get_DefaultPlayer();
    RunFrames(1);
    const std::int32_t block = Game::AudioOutputInfo::get_DspBufferSize();
    const std::int32_t rate = Game::AudioOutputInfo::get_OutputSampleRate();
    MixChannel0(4);

    // A sine of 96 frames a period, 50 periods long: the loop is seamless.
    constexpr std::int32_t kPeriod = 96;
    constexpr std::int32_t kCount = 50 * kPeriod;
    constexpr float kAmplitude = 0.5f;
    auto values = quarn::Array<float>::New(kCount);
    for (std::int32_t k = 0; k < kCount; ++k)
        (*values)[k] = kAmplitude * float(std::sin(2.0 * M_PI * k / kPeriod));
    auto sample = quarn::New<Game::SampleBuffer>(values);
    auto pan = quarn::New<Game::FixedPanGains>(quarn::Array<float>::From({1.0f, 1.0f}));
    auto startLoop = [&](double pitch) {
        auto voice = quarn::New<Game::PitchedSamplePlayer>(sample, pan);
        voice->set_Pitch(pitch);
        voice->set_Loop(true);
        voice->PlayOn(player, 1.0);
        return voice;
    };

    // 0.3 s of steady sound (longer than the source: it loops), then a
    // 0.1 s fade to silence, then 0.1 s more.
    const int steadyBlocks = (3 * rate / 10 + block - 1) / block;
    const std::int32_t fadeFrom = steadyBlocks * block;
    const std::int32_t fadeFrames = rate / 10;
    const int tailBlocks = (2 * rate / 10 + block - 1) / block;
    struct Row
    {
        const char* name;
        double pitch;
    };
    const Row rows[] = {{"half", 0.5}, {"unit", 1.0}, {"double", 2.0}, {"reversed", -1.0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Ref<Game::PitchedSamplePlayer> voice = startLoop(row.pitch);
        std::vector<float> out = MixChannel0(steadyBlocks);
        EXPECT_EQ(voice->get_State(), Game::PlaybackHandle::kPlaying);
        voice->FadeOut(double(fadeFrames) / rate);
        std::vector<float> tail = MixChannel0(tailBlocks);
        out.insert(out.end(), tail.begin(), tail.end());
        EXPECT_EQ(voice->get_State(), Game::PlaybackHandle::kIdle) << "the fade ended the voice";
        WriteWav(SuiteFolder() / (std::string("pitched-") + row.name + ".wav"), out, rate);
        ASSERT_EQ(out.size(), std::size_t(steadyBlocks + tailBlocks) * std::size_t(block));

        // It starts on the first frame of the next buffer and, until the
        // fade, never leaves the sine's range.
        const std::size_t kFirst = row.pitch > 0 ? 1 : 0;  // forward, sin 0 starts silent
        EXPECT_GT(std::fabs(out[kFirst]), 1e-3f);
        float peak = 0.0f;
        for (std::int32_t i = 0; i < fadeFrom; ++i)
            peak = std::max(peak, std::fabs(out[std::size_t(i)]));
        EXPECT_NEAR(peak, kAmplitude, 2e-3f);

        // Rising zero crossings before the fade: the period is the source's
        // divided by the pitch's magnitude, looped round without a break.
        std::vector<std::int32_t> rising;
        for (std::int32_t i = 1; i < fadeFrom; ++i)
            if (out[std::size_t(i - 1)] < 0.0f && out[std::size_t(i)] >= 0.0f)
                rising.push_back(i);
        ASSERT_GE(rising.size(), 10u);
        const double period = double(rising.back() - rising.front()) / double(rising.size() - 1);
        EXPECT_NEAR(period, kPeriod / std::fabs(row.pitch), 0.01 * kPeriod / std::fabs(row.pitch));
        for (std::size_t c = 1; c < rising.size(); ++c)
            ASSERT_NEAR(rising[c] - rising[c - 1], kPeriod / std::fabs(row.pitch), 2.0) << "crossing " << c;

        // The fade: one period's peak falls linearly from the amplitude to 0.
        const std::int32_t window = std::int32_t(kPeriod / std::fabs(row.pitch));
        for (const double part : {0.25, 0.5, 0.75})
        {
            const std::int32_t from = fadeFrom + std::int32_t(part * fadeFrames) - window / 2;
            float windowPeak = 0.0f;
            for (std::int32_t i = from; i < from + window; ++i)
                windowPeak = std::max(windowPeak, std::fabs(out[std::size_t(i)]));
            EXPECT_NEAR(windowPeak, kAmplitude * (1.0 - part), 0.02) << "at " << part << " of the fade";
        }
        // It stops where the fade ends: silence from there on.
        std::int32_t last = -1;
        for (std::size_t i = 0; i < out.size(); ++i)
            if (out[i] != 0.0f)
                last = std::int32_t(i);
        EXPECT_LT(last, fadeFrom + fadeFrames);
        EXPECT_GT(last, fadeFrom + fadeFrames - window);
    }

    // Pitch 1 plays the source's frames as they are and wraps to its start;
    // pitch -1 reads backwards from the second-to-last frame, the frames below it.
    struct Exact
    {
        const char* name;
        double pitch;
        std::int32_t frame;
        std::int32_t source;
    };
    const Exact exact[] = {{"unit, first", 1.0, 5, 5},
                           {"unit, wrapped", 1.0, kCount + 7, 7},
                           {"reversed, first", -1.0, 0, kCount - 3},
                           {"reversed, later", -1.0, 10, kCount - 13}};
    for (const Exact& row : exact)
    {
        SCOPED_TRACE(row.name);
        Ref<Game::PitchedSamplePlayer> voice = startLoop(row.pitch);
        std::vector<float> out = MixChannel0((kCount + block) / block + 1);
        voice->RequestStop();
        MixChannel0(2);
        EXPECT_FLOAT_EQ(out[std::size_t(row.frame)], (*values)[row.source]);
    }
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
