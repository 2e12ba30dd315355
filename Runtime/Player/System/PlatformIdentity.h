#pragma once
// The constants that describe the running platform to the managed API and to
// the analytics client, and the system language: its number (as the
// platform layer reports it) and its two-letter code.
//
// Contract: any thread; no state beyond the environment read at each call.

#include <cstdint>

#include "Runtime/CoreServices/Startup/InstalledSlot.h"
#include "Runtime/CoreServices/Strings/CoreString.h"

// The language number of a language the system cannot name.
inline constexpr int kSystemLanguageUnknown = 42;

// 8: the platform code of this player.
int GetRuntimePlatform();
// "iPhonePlayer": the platform's name in the analytics reports.
const char* GetPlatformName();
// The two capability bits the analytics client reports; true here.
bool SupportsPlatformFeatureA();
bool SupportsPlatformFeatureB();

// The ISO 639-1 code of language number 0-39 ("zh" for 6); "" otherwise.
core::string SystemLanguageToISOCode(int language);
// The language number of a locale name ("de_DE.UTF-8", "pt", "zh_CN"):
// its two-letter language; kSystemLanguageUnknown for "C", "POSIX", empty
// and languages outside the table.
int SystemLanguageFromLocaleName(const char* locale);
// The system language: the platform layer's answer when one is installed
// (the application platform reports the user's preferred language), else the
// environment's: LC_ALL, then LC_MESSAGES, then LANG (the first one set and
// not empty).
int GetSystemLanguage();

// The platform layer's system language, installed by the platform services.
class SystemLanguageSource
{
public:
    virtual ~SystemLanguageSource() = default;
    virtual int GetSystemLanguage() = 0;
};
extern InstalledSlot<SystemLanguageSource> g_SystemLanguageSource;
