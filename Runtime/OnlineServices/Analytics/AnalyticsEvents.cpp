/*
 * Builds the JSON bodies of the life-cycle events and gathers the device facts behind deviceInfo.
 * The TransferFields overrides let the base class write first and then add their own keys in a
 * fixed order, some of them only when they hold a value. A full DeviceInfoEvent is made in two
 * steps: the constructor reads the few texts that go into the hash, and FillDeviceFields adds the
 * costlier facts once the caller has decided to send. The bit-set, name and offset helpers below
 * work from their arguments and constant tables, apart from the time offset, which also uses the
 * process's time zone.
 */
#include "Runtime/OnlineServices/Analytics/AnalyticsEvents.h"

#include <xxhash.h>

#include <ctime>
#include <iterator>

#include "Runtime/CoreServices/Utilities/EngineVersion.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Persistence/Transfer/JsonWriteTransfer.h"
#include "Runtime/Player/Platform/ApplicationInfo.h"
#include "Runtime/Player/Platform/DeviceInfo.h"
#include "Runtime/Player/Platform/ScreenManager.h"
#include "Runtime/Player/Platform/SystemInfo.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/System/PlatformIdentity.h"

namespace OmbraEngine::Connect
{
namespace
{
// The client compares the hash with the one saved by an earlier run, so a new seed would make
// every installation send deviceInfo again.
constexpr uint32_t kDeviceInfoHashSeed = 0x8f37154b;

// The position in the table is the language number, so entries must not be reordered: 0 gives
// "Afrikaans", 10 "English" and 42 "Unknown".
constexpr const char* kLanguageNames[] = {
    "Afrikaans",  "Arabic",   "Basque",  "Belarusian",    "Bulgarian",  "Catalan",           "Chinese",
    "Czech",      "Danish",   "Dutch",   "English",       "Estonian",   "Faroese",           "Finnish",
    "French",     "German",   "Greek",   "Hebrew",        "Hungarian",  "Icelandic",         "Indonesian",
    "Italian",    "Japanese", "Korean",  "Latvian",       "Lithuanian", "Norwegian",         "Polish",
    "Portuguese", "Romanian", "Russian", "SerboCroatian", "Slovak",     "Slovenian",         "Spanish",
    "Swedish",    "Thai",     "Turkish", "Ukrainian",     "Vietnamese", "ChineseSimplified", "ChineseTraditional",
    "Unknown",
};
// This catches a missing or an extra name, but not two names that were swapped.
static_assert(std::size(kLanguageNames) == 43, "one name per language number 0-42");

// An empty value leaves its key out of the JSON altogether instead of writing an empty one.
void WriteIfNotEmpty(JsonWriteTransfer& transfer, core::string& text, const char* name)
{
    if (!text.empty())
        transfer.Transfer(text, name);
}
void WriteIfNotEmpty(JsonWriteTransfer& transfer, std::vector<core::string>& list, const char* name)
{
    if (!list.empty())
        transfer.Transfer(list, name);
}

// "gfx_tex": bit i+1 for texture format kTextureBits[i].
constexpr int kTextureBits[] = {12, 33, 34, 36, 47, 57, 20, 17, 18};
// "gfx_rt": bit i+1 for render texture format kRenderTextureBits[i].
constexpr int kRenderTextureBits[] = {1, 3, 2, 11, 8, 14, 13};

// "gfx_flags": the one table of the capability behind each bit (bits 0 and
// 14 are always set, 23-31 never).
struct GraphicsFlagBit
{
    // Position in the 32-bit result, 0 to 31; the table must not repeat one, because a repeated
    // bit would merge two capabilities.
    int bit;
    // A plain function pointer, to which a lambda without captures converts; that keeps the table
    // constexpr. Of the tests below, only the one for bit 22 reads buildHasShadows.
    bool (*test)(const GraphicsCaps& caps, bool buildHasShadows);
};
// The order of the rows has no effect, since each row carries its bit. Bit 1 needs npotSupport to
// be exactly 2, whereas bit 18 takes any positive npotRenderTextureSupport, and bit 21 is the
// inverse of its capability field.
constexpr GraphicsFlagBit kGraphicsFlagBits[] = {
    {1, [](const GraphicsCaps& c, bool) { return c.npotSupport == 2; }},
    {2, [](const GraphicsCaps& c, bool) { return c.hasComputeShaders; }},
    {3, [](const GraphicsCaps& c, bool) { return c.hasInstancing; }},
    {4, [](const GraphicsCaps& c, bool) { return c.hasMultiSample; }},
    {5, [](const GraphicsCaps& c, bool) { return c.hasNativeShadowMap; }},
    {6, [](const GraphicsCaps& c, bool) { return c.hasSparseTextures; }},
    {7, [](const GraphicsCaps& c, bool) { return c.hasHalfVertexFormat; }},
    {8, [](const GraphicsCaps& c, bool) { return c.hasRenderTargetDiscard; }},
    {9, [](const GraphicsCaps& c, bool) { return c.hasSRGB; }},
    {10, [](const GraphicsCaps& c, bool) { return c.hasMultisampledRenderTextures; }},
    {11, [](const GraphicsCaps& c, bool) { return c.hasGPUSkinning; }},
    {12, [](const GraphicsCaps& c, bool) { return c.hasTimerQuery; }},
    {13, [](const GraphicsCaps& c, bool) { return c.has3DTextures; }},
    {15, [](const GraphicsCaps& c, bool) { return c.hasBlendMinMax; }},
    {16, [](const GraphicsCaps& c, bool) { return c.has2DArrayTextures; }},
    {17, [](const GraphicsCaps& c, bool) { return c.hasCubemapArrays; }},
    {18, [](const GraphicsCaps& c, bool) { return c.npotRenderTextureSupport > 0; }},
    {19, [](const GraphicsCaps& c, bool) { return c.hasFloatFiltering; }},
    {20, [](const GraphicsCaps& c, bool) { return c.hasHalfFloatFiltering; }},
    {21, [](const GraphicsCaps& c, bool) { return !c.hasNoSoftShadows; }},
    {22,
     [](const GraphicsCaps& c, bool buildHasShadows) {
         // Bit 22 needs the build and the device together: one missing condition of the five
         // clears it.
         return c.hasShadows && buildHasShadows && c.hasNativeShadowMap && c.hasDepthTextures &&
                c.npotRenderTextureSupport > 0;
     }},
};
}  // namespace

// --- the events ---------------------------------------------------------------------------------

void AppInstallEvent::TransferFields(JsonWriteTransfer& transfer)
{
    CloudServiceEvent::TransferFields(transfer);
    WriteIfNotEmpty(transfer, engineVersion, "ombra_ver");
    WriteIfNotEmpty(transfer, appVersion, "app_ver");
}

// "duration" and "local_time_offset" are written even when 0, while the other three durations are
// left out at 0. With 60, 0, 5, 0 the keys are duration, play_duration and local_time_offset.
void AppRunningEvent::TransferFields(JsonWriteTransfer& transfer)
{
    CloudServiceEvent::TransferFields(transfer);
    transfer.Transfer(duration, "duration");
    if (focusDuration != 0)
        transfer.Transfer(focusDuration, "focus_duration");
    if (playDuration != 0)
        transfer.Transfer(playDuration, "play_duration");
    if (userDuration != 0)
        transfer.Transfer(userDuration, "user_duration");
    transfer.Transfer(localTimeOffset, "local_time_offset");
}

// Reads just what the hash needs, because the client builds this event merely to find out whether
// anything changed. adsId stays empty, which is what makes TransferFields choose the full form.
DeviceInfoEvent::DeviceInfoEvent() : CloudServiceEvent("deviceInfo", 2)
{
    osVersion = GetOperatingSystemText();
    ApplicationInfoRecord application;
    appVersion = GetApplicationVersion(application);
    engineVersion = kEngineVersionString;
    const BuildSettings* build = GetBuildSettingsPtr();
    // Without build settings the build counts as a non-debug one.
    debugBuild = build != nullptr && build->GetIsDebugBuild();
    // No VR device interface on this platform: name and model stay empty.
    hash = ComputeDeviceInfoHash(osVersion, appVersion, engineVersion, debugBuild, vrDeviceName, vrDeviceModel);
}

// TransferFields recognises this form by a non-empty adsId, so the identifier must not be empty;
// otherwise the full key list would go out with default values. The hash and the device fields
// stay at their defaults.
DeviceInfoEvent::DeviceInfoEvent(const core::string& adsId, bool adsTracking)
    : CloudServiceEvent("deviceInfo", 2), adsId(adsId), adsTracking(adsTracking)
{
}

// Called after the constructor and before sending. Nothing set here enters the hash, so a change
// in these facts alone, such as a new screen size, does not cause a new deviceInfo.
void DeviceInfoEvent::FillDeviceFields()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    const GraphicsCaps& caps = GetGraphicsCaps();
    DeviceFields& d = device;
    // Without build settings the device list, the tags and the build version stay empty; the first
    // two keys are then omitted, while app_build_ver is written empty.
    if (build != nullptr)
    {
        d.vrDevices = build->enabledVRDevices;
        d.buildTags = build->buildTags;
        d.appBuildVersion = build->GetVersion();
    }
    d.model = "Linux";
    d.deviceName.clear();
    d.cpu = GetProcessorTypeText();
    d.cpuCount = uint32_t(GetProcessorCountForEngine());
    d.ram = uint32_t(GetSystemMemoryMB());
    d.vram = uint32_t(caps.videoMemoryMB);
    ScreenManager* screen = GetScreenManagerPtr();
    // A missing screen manager is reported as "0 x 0" with a dpi of 0, so both keys still appear.
    d.screen = screen != nullptr ? Format("%u x %u", unsigned(screen->GetWidth()), unsigned(screen->GetHeight()))
                                 : Format("%u x %u", 0u, 0u);
    d.dpi = screen != nullptr ? uint32_t(screen->GetDPI()) : 0;
    d.lang = SystemLanguageName(GetSystemLanguage());
    // No gyroscope, compass or force touch is known here, and no model is
    // an iPhone.
    d.sensors = DeviceSensorBits(false, false, false, IsIPhone(), false);
    d.flags = DeviceFlagBits(caps);
    ApplicationInfoRecord application;
    d.appName = GetBundleIdentifier(application);
    const int installMode = GetInstallMode(application);
    d.appInstallMode = InstallModeName(installMode);
    // The store is named only when the install mode is the store one; other modes leave the text
    // empty.
    d.appInstallStore = installMode == kInstallModeStore ? "Apple Store" : "";
    d.gfxDeviceId = caps.rendererID;
    d.gfxDeviceVendorId = caps.vendorID;
    d.gfxName = caps.rendererName;
    d.gfxVendor = caps.vendorName;
    // The driver text has its own key, so it is cut out of the version here.
    d.gfxVersion = StripDriverFromVersion(caps.fullVersionString, caps.driverVersionString);
    d.gfxDriver = caps.driverVersionString;
    d.gfxShader = uint32_t(caps.shaderCaps);
    // The device may not exist; the API is then reported as 0.
    GfxDevice* device = GetUncheckedRealGfxDevice();
    d.gfxApi = device != nullptr ? uint32_t(device->GetRenderer()) : 0;
    d.gfxTex = GraphicsTextureBits(caps);
    d.gfxRt = GraphicsRenderTextureBits(caps);
    d.gfxFlags = GraphicsFlagBits(caps, build != nullptr && build->GetHasShadows());
    d.maxTextureSize = caps.maxTextureSize;
    d.copyTextureSupport = caps.copyTextureSupport;
    d.maxCubemapSize = caps.maxCubemapSize;
    d.renderTargetCount = caps.renderTargetCount;
}

void DeviceInfoEvent::TransferFields(JsonWriteTransfer& transfer)
{
    CloudServiceEvent::TransferFields(transfer);
    // The short form ends here: two keys after the base's, and none of the device facts.
    if (!adsId.empty())
    {
        transfer.Transfer(adsId, "adsid");
        transfer.Transfer(adsTracking, "ads_tracking");
        return;
    }
    DeviceFields& d = device;
    core::string make(GetPlatformName());
    // No frequency is read, so "cpu_freq" is written as 0 and the key is still present.
    uint32_t cpuFrequency = 0;
    transfer.Transfer(osVersion, "os_ver");
    transfer.Transfer(appVersion, "app_ver");
    transfer.Transfer(debugBuild, "debug_build");
    // These four keys appear only with content; the keys after them are written unconditionally.
    WriteIfNotEmpty(transfer, vrDeviceName, "vr_device_name");
    WriteIfNotEmpty(transfer, vrDeviceModel, "vr_device_model");
    WriteIfNotEmpty(transfer, d.vrDevices, "vr_devices");
    WriteIfNotEmpty(transfer, d.buildTags, "build_tags");
    transfer.Transfer(hash, "device_info_hash");
    transfer.Transfer(make, "make");
    transfer.Transfer(d.model, "model");
    transfer.Transfer(d.deviceName, "device_name");
    transfer.Transfer(d.cpu, "cpu");
    transfer.Transfer(d.cpuCount, "cpu_count");
    transfer.Transfer(cpuFrequency, "cpu_freq");
    transfer.Transfer(d.ram, "ram");
    transfer.Transfer(d.vram, "vram");
    transfer.Transfer(d.screen, "screen");
    transfer.Transfer(d.dpi, "dpi");
    transfer.Transfer(d.lang, "lang");
    transfer.Transfer(d.sensors, "sensors");
    transfer.Transfer(d.flags, "flags");
    transfer.Transfer(d.appName, "app_name");
    transfer.Transfer(d.appInstallMode, "app_install_mode");
    transfer.Transfer(d.appInstallStore, "app_install_store");
    transfer.Transfer(d.appBuildVersion, "app_build_ver");
    transfer.Transfer(d.gfxDeviceId, "gfx_device_id");
    transfer.Transfer(d.gfxDeviceVendorId, "gfx_device_vendor_id");
    transfer.Transfer(d.gfxName, "gfx_name");
    transfer.Transfer(d.gfxVendor, "gfx_vendor");
    transfer.Transfer(d.gfxVersion, "gfx_ver");
    transfer.Transfer(d.gfxDriver, "gfx_driver");
    transfer.Transfer(d.gfxShader, "gfx_shader");
    transfer.Transfer(d.gfxApi, "gfx_api");
    transfer.Transfer(d.gfxTex, "gfx_tex");
    transfer.Transfer(d.gfxRt, "gfx_rt");
    transfer.Transfer(d.gfxFlags, "gfx_flags");
    transfer.Transfer(d.maxTextureSize, "max_texture_size");
    transfer.Transfer(d.copyTextureSupport, "copy_texture_support");
    transfer.Transfer(d.maxCubemapSize, "max_cubemap_size");
    transfer.Transfer(d.renderTargetCount, "render_target_count");
}

// --- the device facts ---------------------------------------------------------------------------

uint32_t ComputeDeviceInfoHash(const core::string& osVersion, const core::string& appVersion,
                               const core::string& engineVersion, bool debugBuild, const core::string& vrName,
                               const core::string& vrModel)
{
    // The texts are joined without separators, and their order is part of the value. "Linux 5",
    // "1.0", "2.1" and a non-debug build with no VR texts hash as "Linux 51.02.10".
    core::string text(osVersion);
    text += appVersion;
    text += engineVersion;
    text += debugBuild ? "1" : "0";
    text += vrName;
    text += vrModel;
    return XXH32(text.data(), text.size(), kDeviceInfoHashSeed);
}

core::string StripDriverFromVersion(const core::string& version, const core::string& driver)
{
    // With no driver text there is nothing to cut, and find would report a match at 0.
    if (driver.empty())
        return version;
    const size_t at = version.find(driver);
    // At least one character must remain in front of the separator that is removed too; a match at
    // 0 or 1 leaves the version unchanged.
    if (at == core::string::npos || at < 2)
        return version;
    core::string stripped(version);
    // For "4.6 Drv 535" and "Drv 535" the match is at 4, so 8 characters go from position 3 and
    // "4.6" remains.
    stripped.erase(at - 1, driver.size() + 1);
    return stripped;
}

uint32_t GraphicsTextureBits(const GraphicsCaps& caps)
{
    // Bit 0 is set on every device. If only formats 12 and 33 (indices 0 and 1) are supported, the
    // result is 1 + 2 + 4 = 7.
    uint32_t bits = 1u;
    for (size_t i = 0; i < std::size(kTextureBits); ++i)
        if (caps.supportsTextureFormat[kTextureBits[i]])
            bits |= 1u << (i + 1);
    return bits;
}

uint32_t GraphicsRenderTextureBits(const GraphicsCaps& caps)
{
    uint32_t bits = 1u;
    for (size_t i = 0; i < std::size(kRenderTextureBits); ++i)
        if (caps.supportsRenderTextureFormat[kRenderTextureBits[i]])
            bits |= 1u << (i + 1);
    // The table's seven entries take bits 1 to 7, so bit 8 is free for this pair of capabilities;
    // an eighth table entry would collide with it.
    if (caps.has3DTextures && caps.has2DArrayTextures)
        bits |= 1u << 8;
    return bits;
}

uint32_t GraphicsFlagBits(const GraphicsCaps& caps, bool buildHasShadows)
{
    // The fixed bits give 0x4001. If bit 2 is the only test that passes, the result is 0x4005.
    uint32_t bits = (1u << 0) | (1u << 14);
    for (const GraphicsFlagBit& entry : kGraphicsFlagBits)
        if (entry.test(caps, buildHasShadows))
            bits |= 1u << entry.bit;
    return bits;
}

uint32_t DeviceFlagBits(const GraphicsCaps& caps)
{
    // The fixed bits alone are 0xC0000840; with depth textures and native shadow maps the result
    // is 0xC3000840.
    uint32_t bits = (1u << 6) | (1u << 11) | (1u << 30) | (1u << 31);
    if (caps.hasDepthTextures)
        bits |= 1u << 24;
    if (caps.hasNativeShadowMap)
        bits |= 1u << 25;
    return bits;
}

uint32_t DeviceSensorBits(bool gyroscope, bool compass, bool multiTouch, bool iPhoneModel, bool forceTouch)
{
    // The fixed bits give 0x86, the result when every argument is false; a gyroscope alone makes
    // it 0x87.
    uint32_t bits = (1u << 1) | (1u << 2) | (1u << 7);
    bits |= gyroscope ? 1u << 0 : 0u;
    bits |= compass ? 1u << 3 : 0u;
    bits |= multiTouch ? 1u << 4 : 0u;
    bits |= iPhoneModel ? 1u << 5 : 0u;
    bits |= forceTouch ? 1u << 6 : 0u;
    return bits;
}

// Zones ahead of UTC give negative values. In a zone two hours ahead, 12:00 UTC read as local time
// is the instant 10:00 UTC, so the result is -7200 seconds, or -7200000.
int32_t LocalTimeOffsetMilliseconds(int64_t unixSeconds)
{
    const std::time_t now = std::time_t(unixSeconds);
    std::tm utc{};
    std::tm local{};
    // The reentrant calls fill the caller's structures instead of a shared one; a time they cannot
    // convert yields an offset of 0.
    if (gmtime_r(&now, &utc) == nullptr || localtime_r(&now, &local) == nullptr)
        return 0;
    // The UTC fields read as local time: let the zone's rules say whether
    // daylight saving applies, so the offset is the whole one.
    utc.tm_isdst = -1;
    const std::time_t utcAsLocal = std::mktime(&utc);
    // The local fields keep the daylight flag that localtime_r set, so an hour that occurs twice
    // in autumn maps back to the right instant.
    const std::time_t localAgain = std::mktime(&local);
    // mktime reports failure as -1, which is answered with 0, the same as no offset.
    if (utcAsLocal == std::time_t(-1) || localAgain == std::time_t(-1))
        return 0;
    // The multiplication is done in 64 bits; an offset of hours in milliseconds then fits the
    // 32-bit result.
    return int32_t(int64_t(std::difftime(utcAsLocal, localAgain)) * 1000);
}

const char* SystemLanguageName(int language)
{
    // The size is cast to int so that the comparison stays signed. Both -1 and 43 give "Unknown",
    // as does entry 42.
    if (language < 0 || language >= int(std::size(kLanguageNames)))
        return "Unknown";
    return kLanguageNames[language];
}

const char* InstallModeName(int mode)
{
    // Mode 4 gives "enterprise"; 0 and other unlisted numbers give "". The results are string
    // literals, so callers may keep the pointer.
    switch (mode)
    {
    case 1: return "store";
    case 2: return "dev_release";
    case 3: return "adhoc";
    case 4: return "enterprise";
    case 5: return "editor";
    default: return "";
    }
}
}  // namespace OmbraEngine::Connect
