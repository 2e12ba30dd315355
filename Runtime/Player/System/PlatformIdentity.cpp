/*
 * Answers fixed platform constants and maps language numbers to two-letter codes and back through
 * one table. GetSystemLanguage asks the installed source first and parses the environment's locale
 * names only when there is none.
 */
#include "Runtime/Player/System/PlatformIdentity.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Language numbers 0-39, in order.
constexpr const char* kLanguageCodes[] = {
    "af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl", "en", "et", "fo", "fi",
    "fr", "de", "el", "he", "hu", "is", "id", "it", "ja", "ko", "lv", "lt", "no", "pl",
    "pt", "ro", "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi",
};
constexpr int kLanguageCount = int(sizeof(kLanguageCodes) / sizeof(kLanguageCodes[0]));
// An entry's position is its number, so inserting or moving one renumbers others; the assert
// notices only a changed count.
static_assert(kLanguageCount == 40);

char LowerASCII(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}
}  // namespace

int GetRuntimePlatform()
{
    return 8;
}

const char* GetPlatformName()
{
    return "iPhonePlayer";
}

bool SupportsPlatformFeatureA()
{
    return true;
}

bool SupportsPlatformFeatureB()
{
    return true;
}

core::string SystemLanguageToISOCode(int language)
{
    if (language < 0 || language >= kLanguageCount)
        return core::string();
    return core::string(kLanguageCodes[language]);
}

int SystemLanguageFromLocaleName(const char* locale)
{
    if (locale == nullptr)
        return kSystemLanguageUnknown;
    // The language part ends at "_", "-", "." or "@".
    const size_t length = std::strcspn(locale, "_-.@");
    // "de_DE.UTF-8" passes with length 2; "C" gives 1 and "POSIX" 5. The check also keeps the two
    // reads below inside the string.
    if (length != 2)
        return kSystemLanguageUnknown;
    // Lowered so that "DE" matches too. "nb" and "nn" go round once more as "no", found at 26.
    const char code[3] = {LowerASCII(locale[0]), LowerASCII(locale[1]), '\0'};
    // Norwegian Bokmål and Nynorsk are named "nb" and "nn" on Linux.
    if (std::strcmp(code, "nb") == 0 || std::strcmp(code, "nn") == 0)
        return SystemLanguageFromLocaleName("no");
    for (int language = 0; language < kLanguageCount; ++language)
        if (std::strcmp(code, kLanguageCodes[language]) == 0)
            return language;
    return kSystemLanguageUnknown;
}

InstalledSlot<SystemLanguageSource> g_SystemLanguageSource;

int GetSystemLanguage()
{
    if (SystemLanguageSource* source = g_SystemLanguageSource.GetInstalled())
        return source->GetSystemLanguage();
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        // The first variable with text decides, even if its language is unknown: LC_ALL=C with
        // LANG=de_DE gives 42, not 15.
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0')
            return SystemLanguageFromLocaleName(value);
    }
    return kSystemLanguageUnknown;
}
