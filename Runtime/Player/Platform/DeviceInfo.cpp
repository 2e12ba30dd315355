#include "Runtime/Player/Platform/DeviceInfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Platform/Host/Device.h"
#include "Platform/Host/Foundation/Bundle.h"
#include "Platform/Host/Foundation/UserDefaults.h"
#include "Platform/System/ApplicationBundle.h"
#include "Platform/System/BackupExclusion.h"
#include "Platform/System/PlatformSystem.h"
#include "Runtime/Player/Platform/RetiredTexts.h"

namespace
{
// One cached text: null until asked, then kept for the process.
struct CachedText
{
    char* text = nullptr;
    bool done = false;
};

CachedText s_BundlePath, s_DocumentsPath, s_LibraryPath, s_CachesPath, s_VendorIdentifier, s_DeviceName, s_SystemName,
    s_SystemVersion, s_DeviceModel, s_PreferredLanguage;
int s_ProcessorCount = -1;
int32_t s_DeviceGeneration = 0;
float s_ScreenDPI = -1.0f;
const char* s_FallbackFonts[16] = {};
bool s_FallbackFontsDone = false;

char* Keep(const std::string& text)
{
    return strdup(text.c_str());
}

template <class Read>
const char* Cached(CachedText& cache, Read read)
{
    if (!cache.done)
    {
        std::string value;
        if (read(value))
        {
            cache.text = Keep(value);
            cache.done = true;
        }
    }
    return cache.text;
}

// A random identifier in the form of a version-4 UUID.
std::string RandomIdentifier()
{
    unsigned char bytes[16] = {};
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
    {
        [[maybe_unused]] const ssize_t got = read(fd, bytes, sizeof(bytes));
        close(fd);
    }
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    char text[37];
    std::snprintf(text, sizeof(text), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

// The number after the comma of "Family<m>,<n>", or -1.
int ModelMinor(const char* model)
{
    const char* comma = std::strchr(model, ',');
    return comma != nullptr ? std::atoi(comma + 1) : -1;
}

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

constexpr const char* kDefaultFallbackFonts[15] = {
    "Hiragino Kaku Gothic ProN",
    "Heiti TC",
    "Heiti SC",
    "Apple SD Gothic Neo",
    ".Sukhumvit Set UI",
    "AppleGothic",
    "Noto Sans Yi",
    "Helvetica",
    "Helvetica Neue",
    "Arial Hebrew",
    "Kohinoor Devanagari",
    "Kohinoor Bangla",
    "Kohinoor Telugu",
    "Lao Sangam MN",
    ".LastResort",
};
constexpr const char* kKoreanFirst[4] = {"Apple SD Gothic Neo", "Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC"};
constexpr const char* kChineseFirst[4] = {"Heiti TC", "Heiti SC", "Hiragino Kaku Gothic ProN", "Apple SD Gothic Neo"};
}  // namespace

const char* OmbraGetBundlePath()
{
    return Cached(s_BundlePath, [](std::string& v) { return !(v = GetBundlePath()).empty(); });
}

const char* OmbraGetDocumentsPath()
{
    return Cached(s_DocumentsPath, [](std::string& v) { return !(v = GetDocumentsFolder()).empty(); });
}

const char* OmbraGetLibraryPath()
{
    return Cached(s_LibraryPath, [](std::string& v) { return !(v = GetUserLibraryPath()).empty(); });
}

const char* OmbraGetCachesPath()
{
    return Cached(s_CachesPath, [](std::string& v) { return !(v = GetCachesFolder()).empty(); });
}

bool OmbraSetNoBackupFlag(const char* path, bool exclude)
{
    return path != nullptr && SetExcludedFromBackup(path, exclude);
}

const char* const* OmbraGetFallbackFontNames()
{
    if (!s_FallbackFontsDone)
    {
        FallbackFontNamesForLanguage(OmbraGetPreferredLanguage(), s_FallbackFonts);
        s_FallbackFontsDone = true;
    }
    return s_FallbackFonts;
}

void FallbackFontNamesForLanguage(const char* language, const char* names[16])
{
    for (int i = 0; i < 15; ++i)
        names[i] = kDefaultFallbackFonts[i];
    names[15] = nullptr;
    const char* const* first = nullptr;
    if (language != nullptr && std::strncmp(language, "ko", 2) == 0)
        first = kKoreanFirst;
    else if (language != nullptr && std::strncmp(language, "zh", 2) == 0)
        first = kChineseFirst;
    if (first != nullptr)
        for (int i = 0; i < 4; ++i)
            names[i] = first[i];
}

const char* OmbraGetAdvertisingIdentifier()
{
    return nullptr;
}

bool OmbraIsAdvertisingTrackingEnabled()
{
    return false;
}

const char* OmbraGetVendorIdentifier()
{
    return Cached(s_VendorIdentifier, [](std::string& v) {
        host::UserDefaults& defaults = host::UserDefaults::Standard();
        const host::Value stored = defaults.Get(kInstallationIdentifierKey);
        if (stored.GetKind() == host::Value::Kind::Text && stored.AsText().size() == 36)
        {
            v = stored.AsText();
            return true;
        }
        v = RandomIdentifier();
        defaults.Set(kInstallationIdentifierKey, host::Value::Text(v));
        defaults.Synchronize();
        return true;
    });
}

const char* OmbraGetDeviceIdentifier()
{
    return OmbraGetVendorIdentifier();
}

const char* OmbraGetDeviceName()
{
    return Cached(s_DeviceName, [](std::string& v) { return !(v = host::Device::Current().GetName()).empty(); });
}

const char* OmbraGetSystemName()
{
    return Cached(s_SystemName, [](std::string& v) { return !(v = host::Device::Current().GetSystemName()).empty(); });
}

const char* OmbraGetSystemVersion()
{
    return Cached(s_SystemVersion,
                  [](std::string& v) { return !(v = host::Device::Current().GetSystemVersion()).empty(); });
}

const char* OmbraGetDeviceModel()
{
    return Cached(s_DeviceModel, [](std::string& v) { return !(v = host::Device::Current().GetMachine()).empty(); });
}

int OmbraGetProcessorCount()
{
    if (s_ProcessorCount <= 0)
        s_ProcessorCount = GetProcessorCount();
    return s_ProcessorCount;
}

const char* OmbraGetPreferredLanguage()
{
    return Cached(s_PreferredLanguage, [](std::string& v) {
        const host::Value languages = host::UserDefaults::Standard().Get("AppleLanguages");
        if (languages.GetKind() == host::Value::Kind::List && !languages.AsList().empty() &&
            languages.AsList()[0].GetKind() == host::Value::Kind::Text)
        {
            v = languages.AsList()[0].AsText();
            return true;
        }
        const std::vector<std::string> preferred = host::Device::Current().GetPreferredLanguages();
        if (preferred.empty())
            return false;
        v = preferred[0];
        return true;
    });
}

int32_t DeviceGenerationFromModel(const char* model)
{
    if (model == nullptr)
        return 0;
    const int n = ModelMinor(model);
    struct Prefix
    {
        const char* prefix;
        int32_t generation;
    };
    if (std::strcmp(model, "iPhone2,1") == 0)
        return 3;
    if (StartsWith(model, "iPhone3,"))
        return 8;
    if (StartsWith(model, "iPhone4,"))
        return 11;
    if (StartsWith(model, "iPhone5,"))
        return n > 2 ? 17 : 13;
    constexpr Prefix kPhones[] = {{"iPhone6,", 18},  {"iPhone7,2", 21}, {"iPhone7,1", 22}, {"iPhone8,1", 25},
                                  {"iPhone8,2", 26}, {"iPhone8,4", 29}, {"iPhone9,1", 31}, {"iPhone9,3", 31},
                                  {"iPhone9,2", 32}, {"iPhone9,4", 32}};
    for (const Prefix& entry : kPhones)
        if (StartsWith(model, entry.prefix))
            return entry.generation;
    if (std::strcmp(model, "iPod4,1") == 0)
        return 9;
    if (StartsWith(model, "iPod5,"))
        return 14;
    if (StartsWith(model, "iPod7,"))
        return 33;
    if (StartsWith(model, "iPad2,"))
        return n > 4 ? 15 : 10;
    if (StartsWith(model, "iPad3,"))
        return n > 3 ? 16 : 12;
    if (StartsWith(model, "iPad4,"))
        return n >= 7 ? 23 : n >= 4 ? 20 : 19;
    if (StartsWith(model, "iPad5,") && (n == 1 || n == 2))
        return 28;
    if (StartsWith(model, "iPad5,") && n >= 3)
        return 24;
    if (StartsWith(model, "iPad6,") && (n == 7 || n == 8))
        return 27;
    if (StartsWith(model, "iPad6,") && (n == 3 || n == 4))
        return 30;
    if (StartsWith(model, "iPad6,") && (n == 11 || n == 12))
        return 34;
    if (StartsWith(model, "iPhone"))
        return 10001;
    if (StartsWith(model, "iPad"))
        return 10002;
    if (StartsWith(model, "iPod"))
        return 10003;
    return 0;
}

float ScreenDPIForGeneration(int32_t generation)
{
    switch (generation)
    {
    case 3:
    case 15: return 163.0f;
    case 10: return 132.0f;
    case 12:
    case 16:
    case 19:
    case 24:
    case 27:
    case 30:
    case 34:
    case 10002: return 264.0f;
    case 22:
    case 26:
    case 32: return 401.0f;
    case 0:
    case 4:
    case 5:
    case 6:
    case 7: return 0.0f;
    default: return 326.0f;
    }
}

int32_t OmbraGetDeviceGeneration()
{
    if (s_DeviceGeneration == 0)
        s_DeviceGeneration = DeviceGenerationFromModel(OmbraGetDeviceModel());
    return s_DeviceGeneration;
}

bool OmbraIsStylusDevice()
{
    const int32_t generation = OmbraGetDeviceGeneration();
    return generation == 27 || generation == 30;
}

float OmbraGetScreenDPI()
{
    if (s_ScreenDPI < 0.0f)
        s_ScreenDPI = ScreenDPIForGeneration(OmbraGetDeviceGeneration());
    return s_ScreenDPI;
}

InstalledSlot<CapturePermissionSource> g_CapturePermissionSource;

int OmbraGetCaptureAuthorizationStatus()
{
    CapturePermissionSource* source = g_CapturePermissionSource.Get();
    return source != nullptr ? source->GetStatus() : 2;
}

CaptureAuthorizationRequest OmbraRequestCaptureAuthorization(int mediaFlags, void* argument)
{
    if (CapturePermissionSource* source = g_CapturePermissionSource.Get())
        source->Request(mediaFlags);
    return {mediaFlags, argument};
}

void ResetDeviceInfoCaches()
{
    for (CachedText* cache : {&s_BundlePath, &s_DocumentsPath, &s_LibraryPath, &s_CachesPath, &s_VendorIdentifier,
                              &s_DeviceName, &s_SystemName, &s_SystemVersion, &s_DeviceModel, &s_PreferredLanguage})
    {
        // Texts handed out stay valid: the old copies are kept, not freed.
        RetireCachedText(cache->text);
        cache->text = nullptr;
        cache->done = false;
    }
    s_ProcessorCount = -1;
    s_DeviceGeneration = 0;
    s_ScreenDPI = -1.0f;
    s_FallbackFontsDone = false;
}
