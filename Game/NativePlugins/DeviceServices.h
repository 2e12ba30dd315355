#pragma once
// Device service entries of the game's native plug-in: the user's preferred
// languages, from which the game picks the language of its texts.
//
// Contract:
// - The list is the host's (host::Device::GetPreferredLanguages: language
//   tags such as "pt-BR" or "zh-Hant-TW", most preferred first), fetched by
//   whichever entry runs first and kept for the life of the program: a change
//   of the languages while the game runs is seen only after a restart.
// - GetPreferredLanguage returns a new copy of entry `index` as UTF-8, made
//   with malloc: the caller owns it and frees it with free. An index that is
//   negative or not below the count gives null.
// - Main thread, as the game calls every entry.

#include <cstdint>

// The number of preferred languages; 0 when the system gives none.
extern "C" std::int32_t GetPreferredLanguageCount();
extern "C" char* GetPreferredLanguage(std::int32_t index);
