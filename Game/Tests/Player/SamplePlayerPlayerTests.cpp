// The sample player in the running player: the game's own bank loaded by
// the director's library, a toolkit manager's default voice player sounding
// through the audio kit's manual output. A named slice scheduled on the
// audio clock starts at its frame with the slice's own samples, split
// between the channels by its pan; the director reclaims the handle once
// its voice is done, and lends it again.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Game/Audio/SamplePlayer.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/SoundLibrary.h"
#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/AudioToolkitManager.h"
#include "Game/Tests/Support/AudioToolkitPlayer.h"
#include "Platform/AudioKit/AudioKitTesting.h"
#include "Runtime/Audio/AudioManager.h"
#include "ScriptingApi/Audio/AudioSettings.h"
#include "ScriptingApi/Core/EngineCallbacks.h"

namespace sample_player_player_tests
{
using quarn::Ref;
using quarn::Str;
namespace OE = OmbraEngine;

class SamplePlayerInPlayer : public GameTests::AudioToolkitInPlayer
{
protected:
    void SetUp() override
    {
        GameTests::AudioToolkitInPlayer::SetUp();
        m_Rate = InstallBank();
        Ref<Game::SoundLibrary> library = quarn::New<Game::SoundLibrary>(Game::SoundLibrary::BanksOnly{});
        ASSERT_TRUE(library->LoadBank(Str("samples"), m_Rate));
        Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
        m_Library = director->library;
        director->library = library;
    }
    void TearDown() override
    {
        Game::SoundDirector::GetInstance()->library = m_Library.Get();
        GameTests::AudioToolkitInPlayer::TearDown();
    }

    // `blocks` blocks of the kit's manual output, both channels.
    struct Heard
    {
        std::vector<float> left;
        std::vector<float> right;
    };
    Heard MixStereo(int blocks)
    {
        std::size_t channels = 0;
        const std::vector<float> mixed = MixInterleaved(blocks, channels);
        Heard heard;
        for (std::size_t i = 0; i + 1 < mixed.size(); i += channels)
        {
            heard.left.push_back(mixed[i]);
            heard.right.push_back(mixed[i + 1]);
        }
        return heard;
    }

    std::int32_t m_Rate = 0;
    quarn::Handle<Game::SoundLibrary> m_Library;
};

TEST_F(SamplePlayerInPlayer, AScheduledSliceStartsAtItsFramePannedAndItsHandleComesBack)
{
    ASSERT_TRUE(MakeManager("Audio"));
    RunFrames(1);
    MixStereo(4);
    ASSERT_EQ(Game::AudioOutputInfo::get_ChannelCount(), 2);
    const std::int32_t rate = Game::AudioOutputInfo::get_OutputSampleRate();
    const std::int32_t block = Game::AudioOutputInfo::get_DspBufferSize();

    Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
    director->GetActiveVoices()->Clear();
    director->GetFreeVoices()->Clear();
    Ref<Game::SampleSlice> slice = director->GetLibrary()->FindSlice(Str("pluck_00"));
    ASSERT_TRUE(slice);
    const Ref<quarn::Array<std::int16_t>> samples = slice->GetData();
    std::int32_t first = 0;
    while (first < slice->decodedLength && samples->Data()[first] == 0)
        ++first;
    ASSERT_LT(first, slice->decodedLength) << "the pluck is heard";

    // Half a frame past the frame 0.1 s ahead: the player truncates the start
    // to a whole frame, and rounding of the clock cannot move it.
    const double now = OE::AudioSettings::get_dspTime();
    const std::int32_t ahead = rate / 10;
    const double start = now + (ahead + 0.5) / rate;
    Ref<Game::VoiceHandle> handle = Game::SamplePlayer::PlayNamed(Str("pluck_00"), 0.25, start, 0.5, 1.0f, 0.0);
    ASSERT_TRUE(handle);
    const int blocks = int((0.1 + double(slice->decodedLength) / rate) * rate / block) + 3;
    const Heard heard = MixStereo(blocks);
    const std::size_t onset = std::size_t(ahead) + std::size_t(first);
    std::size_t loud = 0;
    while (loud < heard.left.size() && heard.left[loud] == 0.0f)
        ++loud;
    EXPECT_EQ(loud, onset) << "the slice's first sound on the scheduled frame";

    // Each frame of the slice, three quarters left and a quarter right.
    ASSERT_GE(heard.left.size(), onset - first + std::size_t(slice->decodedLength));
    for (std::int32_t k = 0; k < slice->decodedLength; k += 7)
    {
        const float sample = float(samples->Data()[k]) / 32767.0f;
        const std::size_t frame = onset - first + std::size_t(k);
        ASSERT_NEAR(heard.left[frame], sample * 0.5f * 0.75f, 1e-5f) << "frame " << k;
        ASSERT_NEAR(heard.right[frame], sample * 0.5f * 0.25f, 1e-5f) << "frame " << k;
    }
    EXPECT_EQ(handle->GetPlayback()->get_State(), Game::PlaybackHandle::kIdle) << "played to its end";

    // More than a second after its start on the director's clock (its own
    // here: it follows no pulse), the director takes the handle back and
    // lends it again for the next sound.
    director->Update(1.5f);
    EXPECT_EQ(director->GetActiveVoices()->IndexOf(handle), -1);
    ASSERT_EQ(director->GetFreeVoices()->Count(), 1);
    EXPECT_EQ((*director->GetFreeVoices())[0], handle);
    EXPECT_EQ(handle->GetStartTime(), -1.0);
    EXPECT_EQ(Game::SamplePlayer::PlayNamed(Str("pluck_00"), 0.5, -1.0, 1.0, 1.0f, 0.0), handle);
}

// A scene without the toolkit's manager has no voice player: a named sound
// is not played and nothing is raised (a button's sound once broke its
// press this way), and the handle is not kept as active.
TEST_F(SamplePlayerInPlayer, WithoutAVoicePlayerANamedSoundIsNotPlayed)
{
    ASSERT_FALSE(Game::AudioToolkitManager::get_DefaultPlayer());
    Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
    director->GetActiveVoices()->Clear();
    ASSERT_TRUE(director->GetLibrary()->FindSlice(Str("pluck_00")));
    EXPECT_FALSE(Game::SamplePlayer::PlayNamed(Str("pluck_00"), 0.5, -1.0, 1.0, 1.0f, 0.0));
    EXPECT_FALSE(Game::SamplePlayer::PlayNamed(Ref<quarn::Object>(), Str("pluck_00"), 0.5, -1.0, 1.0, 1.0f, 0.0));
    EXPECT_EQ(director->GetActiveVoices()->Count(), 0);
}

}  // namespace sample_player_player_tests
