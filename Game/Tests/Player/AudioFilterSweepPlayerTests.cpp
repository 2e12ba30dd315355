// A parameter oscillator in the running player: it sweeps the cutoff of a
// low-pass filter on the default player's track between 300 Hz and 6 kHz
// once a second while noise plays on the track, and the sound mixed on the
// audio kit's manual output follows it, block by block: its brightness (the
// energy of the sample-to-sample differences) peaks where the cutoff does
// and sinks where it does. The sweep is written for a listener.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/BiquadFilters.h"
#include "Game/Audio/Toolkit/MixTrack.h"
#include "Game/Audio/Toolkit/ParameterLfo.h"
#include "Game/Audio/Toolkit/VoicePlayer.h"
#include "Game/Tests/Support/AudioToolkitPlayer.h"
#include "Game/Tests/Support/ListeningFolder.h"

namespace audio_filter_sweep_player_tests
{
using GameTests::AudioToolkitInPlayer;
using quarn::Ref;
namespace OE = OmbraEngine;

TEST_F(AudioToolkitInPlayer, AnOscillatorSweepsALowPassOnATrackAsTheSoundShows)
{
    ASSERT_TRUE(MakeManager("Audio"));
    Ref<Game::VoicePlayer> player = Game::AudioToolkitManager::get_DefaultPlayer();
    RunFrames(1);
    const std::int32_t block = Game::AudioOutputInfo::get_DspBufferSize();
    const std::int32_t rate = Game::AudioOutputInfo::get_OutputSampleRate();
    ASSERT_GT(block, 0);
    ASSERT_GT(rate, 0);
    MixChannel0(4);

    Ref<Game::MixTrack> track = player->GetTrack(0);
    ASSERT_TRUE(track);
    auto filter = quarn::Cast<Game::BiquadFilter>(track->get_FilterStack()->AddFilter<Game::LowPassFilter>(1));
    ASSERT_TRUE(filter);

    // The oscillator's game object is made inactive, so that its enable
    // comes once its settings are in.
    auto holder = quarn::New<OE::GameObject>(quarn::Str("Sweep"));
    holder->SetActive(false);
    Ref<Game::ParameterLfo> lfo = holder->AddComponent<Game::ParameterLfo>();
    lfo->trackNumber = 0;
    lfo->filterSlot = 1;
    lfo->parameterName = quarn::Str("frequency");
    lfo->low = 300.0f;
    lfo->high = 6000.0f;
    lfo->set_Frequency(1.0f);
    holder->SetActive(true);
    ASSERT_TRUE(lfo->get_Binding()) << "enabled by the engine";
    EXPECT_EQ(lfo->get_Binding()->get_Target(), Ref<quarn::Object>(filter));

    // Two seconds of seeded noise on the track.
    const std::int32_t frames = 2 * rate;
    auto noise = quarn::Array<float>::New(frames);
    std::uint32_t state = 0x9e3779b9u;
    for (float& value : *noise)
    {
        state = state * 1664525u + 1013904223u;
        value = 0.6f * (float(state >> 8) / float(1u << 23) - 1.0f);
    }
    player->PlayDataOnTrack(quarn::New<Game::SampleBuffer>(noise), 0, nullptr, 1.0f);

    // One sweep, block by block: the cutoff each block was filtered with and
    // the block's brightness.
    const int blocks = rate / block;
    std::vector<float> heard;
    std::vector<float> cutoffs;
    std::vector<double> brightness;
    for (int b = 0; b < blocks; ++b)
    {
        std::vector<float> out = MixChannel0(1);
        cutoffs.push_back(filter->frequency);
        double energy = 0.0;
        for (std::size_t i = 1; i < out.size(); ++i)
            energy += double(out[i] - out[i - 1]) * double(out[i] - out[i - 1]);
        brightness.push_back(energy);
        heard.insert(heard.end(), out.begin(), out.end());
    }

    // The cutoff starts in the middle and moves every block along the sine.
    EXPECT_NEAR(cutoffs[0], 3150.0f, 1.0f);
    const double step = 2.0 * M_PI * block / rate;
    for (int b = 0; b < blocks; ++b)
        EXPECT_NEAR(cutoffs[std::size_t(b)], 300.0 + 5700.0 * (std::sin(step * b) + 1.0) / 2.0, 2.0) << b;

    // The sound is brightest near the highest cutoff and dullest near the
    // lowest (a quarter and three quarters of the way through).
    const auto brightest = std::max_element(brightness.begin(), brightness.end()) - brightness.begin();
    const auto dullest = std::min_element(brightness.begin(), brightness.end()) - brightness.begin();
    const auto highest = std::max_element(cutoffs.begin(), cutoffs.end()) - cutoffs.begin();
    const auto lowest = std::min_element(cutoffs.begin(), cutoffs.end()) - cutoffs.begin();
    EXPECT_NEAR(double(brightest), double(highest), 3.0);
    EXPECT_NEAR(double(dullest), double(lowest), 3.0);
    EXPECT_GT(brightness[std::size_t(highest)], 10.0 * brightness[std::size_t(lowest)]);

    const std::filesystem::path folder = GameTests::ListeningFolder();
    WriteWav(folder / "lfo-low-pass-sweep.wav", heard, rate);

    // Disabled with its object, the oscillator leaves the cutoff alone.
    holder->SetActive(false);
    const float held = filter->frequency;
    MixChannel0(3);
    EXPECT_FLOAT_EQ(filter->frequency, held);
    OE::Object::DestroyImmediate(holder);
    player->StopAll();
    MixChannel0(2);
}

}  // namespace audio_filter_sweep_player_tests
