// Steps never wait for sound: the game's clock is held by the music sync gate
// until the music's first step, so the steps must come whatever the sound
// does. In the running player, one case per row: with the player's sound
// switched off the library's main pulse still steps (on the kit's manual
// output, mixed between frames) and the gate opens; on the no-sound output
// the audio clock runs by itself and the pulse steps on it; with audio
// disabled the director's own clock steps. In each the director announces
// steps and a catching-up gate opens at the first one.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "Game/Audio/MusicSyncGate.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/SoundLibrary.h"
#include "Game/Services/PlayerProfile.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/AudioToolkitPlayer.h"
#include "Runtime/Audio/AudioOutput.h"
#include "ScriptingApi/Audio/AudioSettings.h"

namespace music_steps_player_tests
{
using namespace GameTests;
using quarn::Ref;
namespace OE = OmbraEngine;

enum class Sound
{
    SwitchedOff,
    NoSoundOutput,
    Disabled,
};

struct Row
{
    const char* name;
    Sound sound;
};

const Row kRows[] = {
    {"SoundSwitchedOff", Sound::SwitchedOff},
    {"NoSoundOutput", Sound::NoSoundOutput},
    {"AudioDisabled", Sound::Disabled},
};

class MusicSteps : public AudioToolkitInPlayer, public ::testing::WithParamInterface<Row>
{
protected:
    void SetUp() override
    {
        if (GetParam().sound == Sound::NoSoundOutput)
        {
            m_Output.type = AudioKit::OUTPUTTYPE_NOSOUND;
            SetAudioOutputOverride(&m_Output);
        }
        AudioToolkitInPlayer::SetUp();
    }
    void TearDown() override
    {
        // The library's pulses would outlive the test in the scene.
        DestroyLibraryObjects(m_Library.Get());
        m_Library.Reset();
        AudioToolkitInPlayer::TearDown();
        SetAudioOutputOverride(nullptr);
    }

    AudioOutputChoice m_Output;
    quarn::Handle<Game::SoundLibrary> m_Library;
};

TEST_P(MusicSteps, TheStepsComeAndTheGateOpens)
{
    const Row& row = GetParam();
    MakeManager("Audio");
    RunFrames(1);
    Ref<Game::ProfileStore> store = Game::ProfileStore::GetInstance();
    if (!store->profile)
        store->profile = quarn::New<Game::PlayerProfile>();
    const bool soundWas = store->GetSoundOn();
    store->SetSoundOn(row.sound != Sound::SwitchedOff);

    auto director = quarn::New<Game::SoundDirector>();
    if (row.sound != Sound::Disabled)
    {
        Ref<Game::SoundLibrary> library = quarn::New<Game::SoundLibrary>();
        m_Library = quarn::Handle<Game::SoundLibrary>(library);
        director->AttachPulses(library->GetMainPulse(), library->GetSecondPulse());
        ASSERT_TRUE(director->HasLivePulse());
    }
    quarn::Handle<quarn::List<double>> steps{quarn::New<quarn::List<double>>()};
    quarn::List<double>* heard = steps.Get().Get();
    director->add_Step(
        Game::StepCallback::FromCallable([heard](std::int32_t, std::int32_t, double time) { heard->Add(time); }));

    auto gate = quarn::New<Game::MusicSyncGate>(director);
    gate->Reset(Game::MusicSyncGate::kCatchingUp);
    auto clock = quarn::New<Game::GameClock>();
    auto step = quarn::New<Game::TimeStep>();
    const double begun = director->GetDspTime();
    for (int frame = 0; frame < 100 && !gate->IsOpen(); ++frame)
    {
        RunFrames(1);
        switch (row.sound)
        {
        case Sound::SwitchedOff: MixChannel0(4); break;
        case Sound::NoSoundOutput: std::this_thread::sleep_for(std::chrono::milliseconds(40)); break;
        case Sound::Disabled: director->Update(0.1f); break;
        }
        gate->Advance(clock, step, 0.1f, heard->Count() > 0 ? (*heard)[0] : -1.0);
    }
    EXPECT_GT(director->GetDspTime(), begun) << "the clock ran";
    EXPECT_GT(heard->Count(), 0) << "steps were announced";
    EXPECT_TRUE(gate->IsOpen());
    EXPECT_GE(step->GetGameDelta(), 0.0f);
    store->SetSoundOn(soundWas);
}

INSTANTIATE_TEST_SUITE_P(Sound, MusicSteps, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace music_steps_player_tests
