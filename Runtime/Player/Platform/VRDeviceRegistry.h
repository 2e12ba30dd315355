#pragma once
// The VR device registry of the platform layer: VR plug-ins find it in the
// plug-in interface registry under kVRDeviceRegistryInterfaceGUID and
// register their devices through it; the engine's VR code would query the
// active device through it. No VR device interface is active in this
// program, so every query answers "none".
//
// Contract:
// - A device is registered only when the build settings' list of enabled VR
//   devices names it (compared without case); registering a name that is
//   registered already (compared without case) replaces that device. The
//   description is copied: the caller's record need not outlive the call.
// - The registry exists from the platform layer's start-up row on (which also
//   puts it in the plug-in interface registry) and is emptied when the row is
//   removed.
// - Any thread; one lock guards the device list.

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Modules/PluginInterfaces.h"
#include "Runtime/CoreServices/Strings/CoreString.h"

// The registry's fixed interface id, which VR plug-ins hard-code.
inline constexpr PluginInterfaceGUID kVRDeviceRegistryInterfaceGUID = {0x4F6D62726156520Full, 0x4465765265673031ull};

// A device as a plug-in describes it: its name first, then its callbacks.
struct VRDeviceDescription
{
    const char* deviceName;
    void* userData;
    bool (*initialize)(void* userData);
    void (*shutdown)(void* userData);
};

// What the query answers when no VR device interface is active.
inline constexpr int32_t kVRQueryNone = 0;

// The function table registered as the interface.
struct IVRDeviceRegistry
{
    // False when the device was not registered (no name, or not enabled).
    bool (*registerDevice)(const VRDeviceDescription* device);
    // Forwarded to the active VR device interface; kVRQueryNone (and `result`
    // left untouched) while there is none.
    int32_t (*query)(int32_t what, void* result);
};

const IVRDeviceRegistry& GetVRDeviceRegistry();
// The names of the registered devices, in order of first registration.
std::vector<core::string> GetRegisteredVRDeviceNames();

// The platform layer's start-up row: registers the interface (once per
// process: the plug-in registry keeps it) and empties the list on removal.
void InstallVRDeviceRegistry();
void RemoveVRDeviceRegistry();
