#pragma once
// The analytics client's life-cycle events: appStart, appStop, appInstall,
// appUpdate, appRunning and deviceInfo, each a CloudServiceEvent whose
// TransferFields writes "ts" and then its own members in a fixed order, and
// the device facts behind deviceInfo.
//
// What this platform reports about the device and nothing more: the system
// name and kernel release, the processor architecture, count and memory,
// the graphics capabilities, the screen, the language and the bundle's
// identity. "model" is "Linux", "device_name" is empty, "make" the platform
// name; no host name, hardware or machine identifier is ever read here.
//
// Plain values, main thread (the facts read the platform layer's caches).

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/OnlineServices/CloudService/CloudServiceEvent.h"

struct GraphicsCaps;

namespace OmbraEngine::Connect
{
using CloudWebService::CloudServiceEvent;

class AppStartEvent final : public CloudServiceEvent
{
public:
    AppStartEvent() : CloudServiceEvent("appStart", 1) {}
};

class AppStopEvent final : public CloudServiceEvent
{
public:
    AppStopEvent() : CloudServiceEvent("appStop", 1) {}
};

class AppInstallEvent : public CloudServiceEvent
{
public:
    AppInstallEvent() : CloudServiceEvent("appInstall", 1) {}
    void TransferFields(JsonWriteTransfer& transfer) override;

    core::string engineVersion;  // "ombra_ver", written when not empty
    core::string appVersion;     // "app_ver", written when not empty

protected:
    explicit AppInstallEvent(const char* name) : CloudServiceEvent(name, 1) {}
};

class AppUpdateEvent final : public AppInstallEvent
{
public:
    AppUpdateEvent() : AppInstallEvent("appUpdate") {}
};

class AppRunningEvent final : public CloudServiceEvent
{
public:
    AppRunningEvent(uint32_t duration, uint32_t focusDuration, uint32_t playDuration, uint32_t userDuration)
        : CloudServiceEvent("appRunning", 0), duration(duration), focusDuration(focusDuration),
          playDuration(playDuration), userDuration(userDuration)
    {
    }
    void TransferFields(JsonWriteTransfer& transfer) override;

    uint32_t duration, focusDuration, playDuration, userDuration;
    int32_t localTimeOffset = 0;  // milliseconds
};

// The facts of the full deviceInfo beyond the quick ones.
struct DeviceFields
{
    std::vector<core::string> vrDevices, buildTags;
    core::string model, deviceName, cpu;
    uint32_t cpuCount = 0, ram = 0, vram = 0, dpi = 0, sensors = 0, flags = 0;
    core::string screen, lang, appName, appInstallMode, appInstallStore, appBuildVersion;
    int32_t gfxDeviceId = 0, gfxDeviceVendorId = 0;
    core::string gfxName, gfxVendor, gfxVersion, gfxDriver;
    uint32_t gfxShader = 0, gfxApi = 0, gfxTex = 0, gfxRt = 0, gfxFlags = 0;
    int32_t maxTextureSize = 0, maxCubemapSize = 0, renderTargetCount = 0;
    uint32_t copyTextureSupport = 0;
};

class DeviceInfoEvent final : public CloudServiceEvent
{
public:
    // The full form with its quick fields and hash (FillDeviceFields adds the rest).
    DeviceInfoEvent();
    // The short form: the advertising identifier and its tracking flag.
    DeviceInfoEvent(const core::string& adsId, bool adsTracking);
    void TransferFields(JsonWriteTransfer& transfer) override;
    void FillDeviceFields();

    core::string osVersion, appVersion, engineVersion;
    bool debugBuild = false;
    core::string vrDeviceName, vrDeviceModel;
    uint32_t hash = 0;
    DeviceFields device;
    core::string adsId;
    bool adsTracking = false;
};

// XXH32, seed 0x8f37154b, of the texts and the debug digit in a row.
uint32_t ComputeDeviceInfoHash(const core::string& osVersion, const core::string& appVersion,
                               const core::string& engineVersion, bool debugBuild, const core::string& vrName,
                               const core::string& vrModel);
// The version text without the driver text when it occurs at position 2 or
// later, together with the character before it.
core::string StripDriverFromVersion(const core::string& version, const core::string& driver);
// The bit sets of "gfx_tex", "gfx_rt" and "gfx_flags".
uint32_t GraphicsTextureBits(const GraphicsCaps& caps);
uint32_t GraphicsRenderTextureBits(const GraphicsCaps& caps);
uint32_t GraphicsFlagBits(const GraphicsCaps& caps, bool buildHasShadows);
// "flags" and "sensors".
uint32_t DeviceFlagBits(const GraphicsCaps& caps);
uint32_t DeviceSensorBits(bool gyroscope, bool compass, bool multiTouch, bool iPhoneModel, bool forceTouch);
// (UTC calendar time read as local time) minus (local time), in ms.
int32_t LocalTimeOffsetMilliseconds(int64_t unixSeconds);
// The engine's name of a system language ("English"; "Unknown" outside the table).
const char* SystemLanguageName(int language);
// "store", "dev_release", "adhoc", "enterprise", "editor"; "" otherwise.
const char* InstallModeName(int mode);
}  // namespace OmbraEngine::Connect
