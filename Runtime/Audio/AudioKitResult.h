#pragma once
// The check every tested call of the engine into the audio kit goes through.
//
// Contract:
// - AUDIOKIT_CHECK(call) runs the call once and returns whether it gave OK.
//   Any other result is reported as an error (mode 1, no instance id) with
//   "%s(%d) : Error executing %s (%s)": the calling source unit, the line,
//   the call's own source text and the kit's text for the result. The caller
//   goes on unless it decides otherwise on the returned value.
// - The unit named is the calling source file's path from the repository
//   root without its extension ("Runtime/Audio/AudioManager").
// - Any thread (reporting is thread-safe).

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/CoreServices/Strings/CoreString.h"

// The kit's text for a result: its table for 0-95, "Unknown error." above.
const char* AudioKitErrorText(int result);

// "Runtime/Audio/AudioManager" for any form of that file's path.
core::string AudioSourceUnit(const char* file);

// `file` is a source file's path (__FILE__): the unit is taken from it.
bool CheckAudioKitResult(AudioKit::Result result, const char* file, int line, const char* call);

#define AUDIOKIT_CHECK(call) CheckAudioKitResult((call), __FILE__, __LINE__, #call)
