/*
 * Answers questions about the machine from the system calls and the environment, reading them
 * afresh at each call. The orientation is the one thing stored here: the application loop sets it,
 * and observers are notified if they asked for it.
 */
#include "Platform/Host/Device.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Platform/Host/Foundation/NotificationCenter.h"

namespace host
{

bool IsVersionAtLeast(const char* version, const char* minimum)
{
    const char* a = version != nullptr ? version : "";
    const char* b = minimum != nullptr ? minimum : "";
    // Parts are compared as numbers until one differs: "9.10" against "9.9" ties on 9, then 10
    // beats 9. A version that has run out reads as 0, so "9" is at least "9.0".
    while (*a != '\0' || *b != '\0')
    {
        char* endA = nullptr;
        char* endB = nullptr;
        const unsigned long partA = std::strtoul(a, &endA, 10);
        const unsigned long partB = std::strtoul(b, &endB, 10);
        if (partA != partB)
            return partA > partB;
        // Anything but a dot after the digits ends that version, so "9.3-beta" counts as 9.3.
        a = *endA == '.' ? endA + 1 : endA + std::strlen(endA);
        b = *endB == '.' ? endB + 1 : endB + std::strlen(endB);
    }
    return true;
}

Device& Device::Current()
{
    static Device device;
    return device;
}

std::string Device::GetName() const
{
    char name[256] = {};
    // The buffer starts zeroed and its last byte is withheld from the call, so a cut-off host name
    // still ends in a null.
    if (gethostname(name, sizeof(name) - 1) != 0 || name[0] == '\0')
        return "Linux computer";
    return name;
}

std::string Device::GetSystemVersion() const
{
    utsname names{};
    return uname(&names) == 0 ? names.release : "";
}

std::string Device::GetMachine() const
{
    utsname names{};
    return uname(&names) == 0 ? names.machine : "";
}

int Device::GetUserInterfaceIdiom() const
{
    const char* idiom = std::getenv("OMBRA_IDIOM");
    // An unset variable or a value other than "phone" gives 1.
    return idiom != nullptr && std::strcmp(idiom, "phone") == 0 ? 0 : 1;
}

std::string Device::LanguageTagFromLocale(const std::string& locale)
{
    // Drops the encoding and modifier: "pt_BR.UTF-8" becomes "pt_BR", which ends up as "pt-BR".
    std::string name = locale.substr(0, locale.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX")
        return "";
    const size_t underscore = name.find('_');
    const std::string language = name.substr(0, underscore);
    const std::string region = underscore == std::string::npos ? "" : name.substr(underscore + 1);
    for (char c : language)
        if (c < 'a' || c > 'z')
            return "";
    std::string tag = language;
    // The script goes between language and region: "zh_HK" gives "zh-Hant-HK", while a bare "zh"
    // gives "zh-Hans".
    if (language == "zh")
        tag += region == "TW" || region == "HK" || region == "MO" ? "-Hant" : "-Hans";
    if (!region.empty())
        tag += "-" + region;
    return tag;
}

std::vector<std::string> Device::GetPreferredLanguages() const
{
    std::vector<std::string> languages;
    if (const char* list = std::getenv("LANGUAGE"); list != nullptr && *list != '\0')
    {
        std::string all = list;
        for (size_t start = 0; start <= all.size();)
        {
            // The last entry has no colon, so the end of the string stands in for it. With
            // "pt_BR:en" the start moves from 0 to 6 to 9, past the length of 8, and the loop
            // ends.
            const size_t colon = std::min(all.find(':', start), all.size());
            if (std::string tag = LanguageTagFromLocale(all.substr(start, colon - start)); !tag.empty())
                languages.push_back(tag);
            start = colon + 1;
        }
        // LANGUAGE settles the matter only if it produced a tag; otherwise the locale variables
        // are tried.
        if (!languages.empty())
            return languages;
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0')
        {
            if (std::string tag = LanguageTagFromLocale(value); !tag.empty())
                languages.push_back(tag);
            // The first variable that is set decides, even when it names no language: LC_ALL=C
            // gives an empty list whatever LANG holds.
            break;
        }
    return languages;
}

void Device::SetOrientation(int orientation)
{
    if (orientation == m_Orientation)
        return;
    // Stored before posting, so an observer that reads the orientation gets the new value. The
    // change is kept even while notifications are off.
    m_Orientation = orientation;
    if (m_GeneratingNotifications)
        NotificationCenter::Default().Post(kDeviceOrientationDidChangeNotification, this);
}

}  // namespace host
