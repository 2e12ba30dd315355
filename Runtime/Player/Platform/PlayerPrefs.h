#pragma once
// The engine's player preferences: small named values that scripts, the
// quality settings and the analytics client keep between runs, stored in
// the platform's user defaults (host::UserDefaults: one file under the
// user's configuration folder, saved atomically).
//
// Contract:
// - Keys are converted: every "@" becomes "_" (so "a@b" and "a_b" name one
//   entry). Integers are stored as 32-bit integers, texts as texts; other
//   kinds (reals, deletion) are not offered here.
// - PrefsGetInt answers the stored value for any integer number (of any
//   width; a 64-bit one is cut to its low 32 bits) and the default for
//   anything else: no value, a text, a real.
// - PrefsGetString answers a stored text, else the default.
// - PrefsSave writes the values to storage; the engine calls it when the
//   player pauses and at shutdown, scripts through PlayerPrefs.Save.
// - Main thread (PrefsSave from any thread while the main thread does not
//   write).

#include <cstdint>
#include <string>

#include "Runtime/CoreServices/Strings/CoreString.h"

bool PrefsSetInt(const core::string& key, int32_t value);
bool PrefsSetString(const core::string& key, const core::string& value);
int32_t PrefsGetInt(const core::string& key, int32_t defaultValue);
core::string PrefsGetString(const core::string& key, const core::string& defaultValue);
bool PrefsHasKey(const core::string& key);
bool PrefsSave();

// The platform's text of an engine text (null gives the empty text), and an
// engine string of a platform text.
std::string PlatformStringFromCore(const char* text);
core::string CoreStringFromPlatform(const std::string& text);
