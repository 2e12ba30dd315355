#pragma once
// Which output the audio kit mixes into, chosen once when the audio manager
// creates the kit's System.
//
// Contract:
// - In order: the override a test installed; the engine switch
//   "-audio-output" or, without it, the environment variable
//   OMBRA_AUDIO_OUTPUT ("sdl", "lockstep", "nosound" or "wav:<file>"); else
//   the host's run: the SDL device with a window, the lockstep output paced
//   by the host's frame clock in a headless run, and the manual output (mixed
//   only when asked, AudioKitTesting::MixBlocks) when no host application
//   runs (the engine inside a test program). An unknown value is reported and
//   the default is used.
// - "lockstep" and "wav:<file>" follow the host's frame clock, measured from
//   the moment the output was chosen, when a host application runs; "wav"
//   without one writes at the pace of real time.
// - Main thread.

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/CoreServices/Strings/CoreString.h"

struct AudioOutputChoice
{
    AudioKit::OutputType type = AudioKit::OUTPUTTYPE_MANUAL;
    // The lockstep outputs' time source (null for the others).
    AudioKit::LockstepClockCallback clock = nullptr;
    void* clockData = nullptr;
    core::string wavPath;  // the WAV outputs' file
};

AudioOutputChoice ChooseAudioOutput();

// Installs the choice every later ChooseAudioOutput returns (null removes it).
void SetAudioOutputOverride(const AudioOutputChoice* choice);

// The choice a "-audio-output" value names; false for an unknown value.
bool ParseAudioOutput(const core::string& value, AudioOutputChoice& choice);

// Applies a choice to a System that is not initialised yet (set-up calls).
void ApplyAudioOutput(AudioKit::System* system, const AudioOutputChoice& choice);
