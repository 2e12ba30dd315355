// SimpleSoundPlayer in the running player: its own game object with two
// audio sources, an effect and the music track from the test's resources
// (the music looping, the same track not reloaded), a missing clip name (the
// engine's warning, nothing played), the volume while muted, and the mute
// switch across a restart of the player.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Game/Scene2D/Framework/SimpleSoundPlayer.h"
#include "Game/Tests/Support/GamePlayer.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "ScriptingApi/Audio/AudioListener.h"
#include "ScriptingApi/Player/PlayerPrefs.h"

namespace simple_sound_player_tests
{
using namespace GameTests;
using Game::SimpleSoundPlayer;
namespace OE = OmbraEngine;

// A 16-bit mono WAV file of a 440 Hz tone.
std::string ToneWav(int rate, int frames)
{
    // The header is built by hand in the fixed order of a PCM WAV file, so the sizes written
    // before the samples must agree with the number of frames written at the end.
    std::string bytes;
    // Appends the low bytes of a value, lowest byte first as WAV requires: put(16, 4) gives 10 00
    // 00 00 in hex.
    auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(char((value >> (8 * i)) & 0xFF));
    };
    bytes += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 2400 frames give 36 + 4800 = 4836.
    put(36 + std::uint32_t(frames) * 2, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(std::uint32_t(rate), 4);
    // Bytes per second: one channel of 2-byte samples, so a rate of 24000 gives 48000.
    put(std::uint32_t(rate) * 2, 4);
    put(2, 2);
    put(16, 2);
    bytes += "data";
    put(std::uint32_t(frames) * 2, 4);
    // The peak of 8000 stays well inside the 16-bit range. A negative sample goes through int16
    // first so that its two's complement bits are kept: -1 is written as FF FF.
    for (int f = 0; f < frames; ++f)
        put(std::uint16_t(std::int16_t(8000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * f / rate))), 2);
    return bytes;
}

player_test_data::ExtraContent SoundContent()
{
    player_test_data::ExtraContent content;
    // The click lasts 2400 / 24000 = 0.1 s and the theme exactly 1 s; the looping check below
    // depends on the theme being that short.
    content.assets = {{"Sounds/Click.wav", ToneWav(24000, 2400)}, {"Sounds/Theme.wav", ToneWav(24000, 24000)}};
    // The resource names carry the folder but no file extension. The tests pass only "Click" or
    // "Theme", and the folder is added by the player class.
    content.sharedAssets = R"({"objects": [
        {"name": "Click", "class": "AudioClip", "sound": "Sounds/Click.wav", "resource": "Sounds/Click"},
        {"name": "Theme", "class": "AudioClip", "sound": "Sounds/Theme.wav", "resource": "Sounds/Theme"}]})";
    return content;
}

class SimpleSoundPlayerInPlayer : public GamePlayerTest
{
public:
    static void SetUpTestSuite() { BuildSuiteData(SoundContent()); }

protected:
    void SetUp() override
    {
        GamePlayerTest::SetUp();
        // The player's state is framework-wide: each test starts afresh.
        SimpleSoundPlayer::soundObject = nullptr;
        SimpleSoundPlayer::effectsSource = nullptr;
        SimpleSoundPlayer::musicSource = nullptr;
        SimpleSoundPlayer::effectClips = nullptr;
        SimpleSoundPlayer::currentMusicClip = nullptr;
        SimpleSoundPlayer::currentMusicPath = nullptr;
        SimpleSoundPlayer::resourcePrefix = nullptr;
        SimpleSoundPlayer::volume = 1.0f;
    }
    void TearDown() override
    {
        // The mute switch is a stored preference and the restart test ends with it on, so it is
        // put back to 0 here, before the base class takes the player down.
        OE::PlayerPrefs::SetInt(quarn::Str(SimpleSoundPlayer::kMutePreference), 0);
        GamePlayerTest::TearDown();
    }
};

TEST_F(SimpleSoundPlayerInPlayer, PlaysAnEffectAndLoopsTheMusicOnItsOwnSources)
{
    // No Initialise call comes first: playing an effect has to create the game object and its
    // sources on demand.
    SimpleSoundPlayer::PlayEffect(quarn::Str("Click"), 0.5f);
    ASSERT_TRUE(SimpleSoundPlayer::soundObject);
    EXPECT_EQ(SimpleSoundPlayer::soundObject->get_name()->ToUtf8(), "SimpleSoundPlayer");
    EXPECT_EQ(SimpleSoundPlayer::soundObject->GetComponents<OE::AudioSource>()->Length(), 2);
    EXPECT_TRUE(SimpleSoundPlayer::effectsSource->get_isPlaying()) << "the one-shot plays";
    EXPECT_FALSE(SimpleSoundPlayer::musicSource->get_isPlaying());
    ASSERT_EQ(SimpleSoundPlayer::effectClips->get_Count(), 1);

    SimpleSoundPlayer::PlayMusic(quarn::Str("Theme"));
    RunFrames(1);
    EXPECT_TRUE(SimpleSoundPlayer::musicSource->get_isPlaying());
    // Kept so that the second PlayMusic call can be shown to leave the very same clip object in
    // place.
    quarn::Ref<OE::AudioClip> theme = SimpleSoundPlayer::musicSource->get_clip();
    ASSERT_TRUE(theme);
    EXPECT_EQ(theme->get_name()->ToUtf8(), "Theme");
    EXPECT_EQ(SimpleSoundPlayer::currentMusicPath->ToUtf8(), "Sounds/Theme");

    // The same track without restart keeps playing, neither stopped nor reloaded.
    SimpleSoundPlayer::PlayMusic(quarn::Str("Theme"), false, 1.0f);
    EXPECT_TRUE(SimpleSoundPlayer::musicSource->get_isPlaying());
    EXPECT_EQ(SimpleSoundPlayer::currentMusicClip, theme);
    // At ten frames a second this is 1.2 s, longer than the 1 s track, so a source that did not
    // loop would have stopped.
    RunFrames(12);
    EXPECT_TRUE(SimpleSoundPlayer::musicSource->get_isPlaying()) << "a one-second track loops past its end";

    SimpleSoundPlayer::StopMusic();
    EXPECT_FALSE(SimpleSoundPlayer::musicSource->get_isPlaying());
    SimpleSoundPlayer::UnloadAll();
    EXPECT_FALSE(SimpleSoundPlayer::currentMusicClip);
    EXPECT_EQ(SimpleSoundPlayer::effectClips->get_Count(), 0);
}

TEST_F(SimpleSoundPlayerInPlayer, AMissingClipIsTheEnginesWarningAndPlaysNothing)
{
    // The capture has to exist before the two calls, or their warnings would be missed.
    ReportCapture capture;
    SimpleSoundPlayer::PlayEffect(quarn::Str("Missing"));
    SimpleSoundPlayer::PlayMusic(quarn::Str("Gone"));
    std::vector<std::string> warnings;
    for (const ReportCapture::Report& report : capture.Reports())
        if (report.type == kLogTypeWarning)
            warnings.push_back(report.message);
    // The whole list is compared, so one warning per call, their order and the prefixed path are
    // all fixed.
    EXPECT_EQ(warnings, (std::vector<std::string>{"SimpleSoundPlayer: no sound effect at Sounds/Missing",
                                                  "SimpleSoundPlayer: no music track at Sounds/Gone"}));
    // SetUp cleared both sources, so reading them here also shows that they are created even when
    // the clip is not found.
    EXPECT_FALSE(SimpleSoundPlayer::effectsSource->get_isPlaying());
    EXPECT_FALSE(SimpleSoundPlayer::musicSource->get_isPlaying());
    // A failed lookup must not leave an entry in the clip cache.
    EXPECT_EQ(SimpleSoundPlayer::effectClips->get_Count(), 0);
}

TEST_F(SimpleSoundPlayerInPlayer, TheMuteSwitchHoldsTheVolumeAndSurvivesARestart)
{
    SimpleSoundPlayer::Initialise();
    SimpleSoundPlayer::SetMuted(true);
    // Set while muted, the volume is only remembered; the 0.5 becomes audible when the mute is
    // lifted.
    SimpleSoundPlayer::SetVolume(0.5f);
    EXPECT_TRUE(SimpleSoundPlayer::IsMuted());
    EXPECT_FLOAT_EQ(SimpleSoundPlayer::GetVolume(), 0.0f) << "muted: the listener stays at 0";
    SimpleSoundPlayer::SetMuted(false);
    EXPECT_FLOAT_EQ(SimpleSoundPlayer::GetVolume(), 0.5f);
    SimpleSoundPlayer::SetMuted(true);

    ShutDown();
    // The base SetUp is called rather than the fixture's own, so the static fields are not cleared
    // between the two players.
    GamePlayerTest::SetUp();
    EXPECT_FALSE(OE::AudioListener::get_pause()) << "a new player starts unpaused";
    SimpleSoundPlayer::PlayEffect(quarn::Str("Click"));
    EXPECT_TRUE(SimpleSoundPlayer::IsMuted()) << "the stored switch is applied at initialisation";
    EXPECT_FLOAT_EQ(OE::AudioListener::get_volume(), 0.0f);
}

}  // namespace simple_sound_player_tests
