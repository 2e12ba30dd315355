#include "Runtime/Player/Platform/VRDeviceRegistry.h"

#include <deque>
#include <mutex>

#include "Runtime/CoreServices/Utilities/StringUtilities.h"
#include "Runtime/Player/Settings/BuildSettings.h"

namespace
{
struct RegisteredDevice
{
    core::string name;
    VRDeviceDescription description;
};

std::mutex s_Lock;
// A deque: registering never moves the devices already there, so each
// description's name can point into its own entry.
std::deque<RegisteredDevice> s_Devices;  // guarded by s_Lock

bool IsEnabledInBuild(const char* name)
{
    const BuildSettings* build = GetBuildSettingsPtr();
    if (build == nullptr)
        return false;
    for (const core::string& enabled : build->enabledVRDevices)
        if (StrICmp(enabled.c_str(), name) == 0)
            return true;
    return false;
}

bool RegisterDevice(const VRDeviceDescription* device)
{
    if (device == nullptr || device->deviceName == nullptr || !IsEnabledInBuild(device->deviceName))
        return false;
    RegisteredDevice entry{core::string(device->deviceName), *device};
    std::lock_guard<std::mutex> hold(s_Lock);
    for (RegisteredDevice& registered : s_Devices)
        if (StrICmp(registered.name.c_str(), entry.name.c_str()) == 0)
        {
            registered = std::move(entry);
            registered.description.deviceName = registered.name.c_str();
            return true;
        }
    s_Devices.push_back(std::move(entry));
    s_Devices.back().description.deviceName = s_Devices.back().name.c_str();
    return true;
}

// No VR device interface is ever active here: nothing to forward to.
int32_t QueryActiveDevice(int32_t, void*)
{
    return kVRQueryNone;
}

constexpr IVRDeviceRegistry kRegistry = {&RegisterDevice, &QueryActiveDevice};
}  // namespace

const IVRDeviceRegistry& GetVRDeviceRegistry()
{
    return kRegistry;
}

std::vector<core::string> GetRegisteredVRDeviceNames()
{
    std::lock_guard<std::mutex> hold(s_Lock);
    std::vector<core::string> names;
    for (const RegisteredDevice& device : s_Devices)
        names.push_back(device.name);
    return names;
}

void InstallVRDeviceRegistry()
{
    // A later start finds the same table registered already, which is fine.
    RegisterPluginInterface(kVRDeviceRegistryInterfaceGUID, const_cast<IVRDeviceRegistry*>(&kRegistry));
}

void RemoveVRDeviceRegistry()
{
    std::lock_guard<std::mutex> hold(s_Lock);
    s_Devices.clear();
}
