/*
 * Turns the platform's raw device answers into the strings and numbers that the engine asks for.
 * Most queries forward to the device layer and make a null text empty, while the memory size, the
 * language and the phone check are computed on first use and kept in the statics below.
 * ResetSystemInfoCaches makes those three be computed again.
 */
#include "Runtime/Player/Platform/SystemInfo.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Platform/Host/Device.h"
#include "Platform/System/PlatformSystem.h"
#include "Runtime/Player/Platform/DeviceInfo.h"

namespace
{
// In these three caches -1 means not computed yet; 0 is a real answer and is kept like any other.
int s_SystemMemoryMB = -1;
int s_CachedSystemLanguage = -1;
int s_IsIPhone = -1;

core::string Text(const char* text)
{
    return core::string(text != nullptr ? text : "");
}
}  // namespace

core::string GetOperatingSystemText()
{
    return Text(OmbraGetSystemName()) + " " + Text(OmbraGetSystemVersion());
}

core::string GetProcessorTypeText()
{
    const char* machine = OmbraGetDeviceModel();
    // A null and an empty model both count as unknown.
    return machine != nullptr && *machine != '\0' ? core::string(machine) : core::string("UNKNOWN");
}

int GetProcessorFrequency()
{
    return 0;
}

int MemoryMBFromMeminfo(const char* text)
{
    const char* total = text != nullptr ? std::strstr(text, "MemTotal:") : nullptr;
    if (total == nullptr)
        return 0;
    // The number is in kilobytes; strtoll skips the blanks before it and stops at the unit after
    // it. "MemTotal: 16384000 kB" gives 16000.
    const long long kilobytes = std::strtoll(total + std::strlen("MemTotal:"), nullptr, 10);
    return kilobytes > 0 ? int(kilobytes / 1024) : 0;
}

int GetSystemMemoryMB()
{
    if (s_SystemMemoryMB >= 0)
        return s_SystemMemoryMB;
    s_SystemMemoryMB = GetPhysicalMemoryMB();
    // The text file is read only when the first source has no positive answer. If both fail, 0 is
    // cached and neither is asked again until a reset.
    if (s_SystemMemoryMB <= 0)
    {
        std::ifstream meminfo("/proc/meminfo");
        std::ostringstream text;
        text << meminfo.rdbuf();
        s_SystemMemoryMB = MemoryMBFromMeminfo(text.str().c_str());
    }
    return s_SystemMemoryMB;
}

int GetGraphicsMemoryMB(int systemMemoryMB)
{
    int power = 1;
    // 3000 MB climbs to 4096 and gives 1024; an exact 4096 gives 1024 too, and 0 gives 0. The
    // upper bound stops the shift before it overflows an int.
    while (power < systemMemoryMB && power < (1 << 30))
        power <<= 1;
    return power / 4;
}

int GetGraphicsMemoryMB()
{
    return GetGraphicsMemoryMB(GetSystemMemoryMB());
}

int SystemLanguageFromTag(const char* tag)
{
    if (tag == nullptr || std::strlen(tag) < 2)
        return 42;
    // The Chinese variants have to be tested before the table, whose plain "zh" entry would
    // otherwise take them all: "zh-Hans-CN" gives 40, "zh-TW" 41 and a bare "zh" 6.
    if (std::strncmp(tag, "zh-Hans", 7) == 0)
        return 40;
    if (std::strncmp(tag, "zh-Hant", 7) == 0 || std::strncmp(tag, "zh-HK", 5) == 0 ||
        std::strncmp(tag, "zh-TW", 5) == 0)
        return 41;
    struct Code
    {
        char code[3];
        int value;
    };
    // Old and new codes of one language share a number, such as "iw" and "he" with 17.
    static const Code kCodes[] = {
        {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"hr", 31}, {"cs", 7},
        {"lv", 24}, {"da", 8},  {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15},
        {"el", 16}, {"sl", 33}, {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21},
        {"ja", 22}, {"ko", 23}, {"es", 34}, {"lt", 25}, {"no", 26}, {"nb", 26}, {"pl", 27}, {"pt", 28}, {"ro", 29},
        {"ru", 30}, {"sr", 31}, {"sk", 32}, {"sv", 35}, {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39},
    };
    // Only the first two characters count, in lower case, so "en-GB" gives 10.
    for (const Code& entry : kCodes)
        if (std::strncmp(tag, entry.code, 2) == 0)
            return entry.value;
    return 42;
}

int GetDeviceSystemLanguage()
{
    // A language change while the player runs is not seen until the caches are reset.
    if (s_CachedSystemLanguage < 0)
        s_CachedSystemLanguage = SystemLanguageFromTag(OmbraGetPreferredLanguage());
    return s_CachedSystemLanguage;
}

bool IsIPhone()
{
    if (s_IsIPhone < 0)
    {
        const char* model = OmbraGetDeviceModel();
        // A prefix test, so a model such as "iPhone10,3" counts; a null model is cached as no.
        s_IsIPhone = model != nullptr && std::strncmp(model, "iPhone", 6) == 0 ? 1 : 0;
    }
    return s_IsIPhone == 1;
}

void GetAdvertisingInfo(AdvertisingInfo& info)
{
    info.identifier = Text(OmbraGetAdvertisingIdentifier());
    info.trackingEnabled = OmbraIsAdvertisingTrackingEnabled();
}

bool IsSystemVersionAtLeast(const char* version)
{
    const char* system = OmbraGetSystemVersion();
    return host::IsVersionAtLeast(system, version);
}

int GetProcessorCountForEngine()
{
    return OmbraGetProcessorCount();
}
core::string GetMachineModel()
{
    return Text(OmbraGetDeviceModel());
}
core::string GetDeviceUniqueIdentifier()
{
    return Text(OmbraGetDeviceIdentifier());
}
core::string GetDeviceName()
{
    return Text(OmbraGetDeviceName());
}
core::string GetSystemName()
{
    return Text(OmbraGetSystemName());
}
core::string GetSystemVersion()
{
    return Text(OmbraGetSystemVersion());
}
core::string GetDocumentsPath()
{
    return Text(OmbraGetDocumentsPath());
}
core::string GetCachesPath()
{
    return Text(OmbraGetCachesPath());
}

void ResetSystemInfoCaches()
{
    s_SystemMemoryMB = -1;
    s_CachedSystemLanguage = -1;
    s_IsIPhone = -1;
}
