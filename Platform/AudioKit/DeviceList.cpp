// The SDL outputs' drivers: SDL's output devices (or the list a test
// injects), their ids, SDL's audio started for a system, and the list read
// again while the system runs.

#include <SDL.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <xxhash.h>

#include "Platform/AudioKit/AudioKitInternal.h"
#include "Platform/System/PlatformSystem.h"
#include "Platform/System/SdlLibrary.h"

namespace AudioKit::Internal
{
namespace
{
// A running system reads the list again at most this often.
constexpr double kDeviceListSeconds = 1.0;

// Guards s_Injected and the vector behind it. The generation is atomic instead, so RefreshDevices
// can notice a new list without taking this lock.
std::mutex s_InjectedLock;
// Owned here. Null means SDL's devices are read, while an empty vector is a real list with no
// devices in it.
std::vector<std::string>* s_Injected = nullptr;
std::atomic<std::uint32_t> s_InjectedGeneration{0};

// The entry holds its own copy of the name, terminator included, and the array owns it from
// PushBack on. If PushBack fails, the copy is freed here, as nothing else points to it.
bool AddDevice(KitArray<SystemImpl::Device>& devices, const char* name)
{
    const std::size_t length = std::strlen(name);
    SystemImpl::Device device = {};
    device.name = static_cast<char*>(KitAlloc(length + 1, MEMORY_NORMAL));
    if (!device.name)
        return false;
    std::memcpy(device.name, name, length + 1);
    DriverId(name, device.id);
    if (!devices.PushBack(device))
    {
        KitFree(device.name, MEMORY_NORMAL);
        return false;
    }
    return true;
}

void Free(KitArray<SystemImpl::Device>& devices)
{
    for (SystemImpl::Device& device : devices)
        KitFree(device.name, MEMORY_NORMAL);
    devices.Release();
}

// Appends to devices without clearing it. An injected list returns before StartSdlAudio, so
// reading it starts no SDL audio.
void ReadDevices(SystemImpl& system, KitArray<SystemImpl::Device>& devices)
{
    {
        std::lock_guard<std::mutex> guard(s_InjectedLock);
        if (s_Injected)
        {
            for (const std::string& name : *s_Injected)
                AddDevice(devices, name.c_str());
            return;
        }
    }
    // The injected lock was released with the block above, so it is not held while SDL starts and
    // lists its devices.
    if (!StartSdlAudio(system))
        return;
    // The 0 asks for outputs. SDL may return -1 for an unknown count, and the loop then adds
    // nothing. A device without a name is skipped, so an index in the array can differ from SDL's
    // own.
    const int count = system.sdl->SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i)
        if (const char* name = system.sdl->SDL_GetAudioDeviceName(i, 0))
            AddDevice(devices, name);
}

// Compares place by place, so the same names in another order count as a change.
bool SameNames(const KitArray<SystemImpl::Device>& a, const KitArray<SystemImpl::Device>& b)
{
    if (a.Size() != b.Size())
        return false;
    for (std::uint32_t i = 0; i < a.Size(); ++i)
        if (std::strcmp(a[i].name, b[i].name) != 0)
            return false;
    return true;
}
}  // namespace

// Depends on the name alone and uses XXH's canonical byte order, so a name gives the same id on
// each run and machine. The id needs room for 16 bytes, and devices with equal names share one.
void DriverId(const char* name, unsigned char* id)
{
    const XXH128_hash_t hash = XXH3_128bits(name, std::strlen(name));
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, hash);
    std::memcpy(id, canonical.digest, 16);
}

// Both outcomes are remembered: after a success later calls return at once, and after a failure
// they return false without loading SDL again.
bool StartSdlAudio(SystemImpl& system)
{
    if (system.sdlAudio)
        return true;
    if (system.sdlFailed)
        return false;
    std::string error;
    system.sdl = LoadSdlLibrary(error);
    if (!system.sdl || system.sdl->SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        system.sdlFailed = true;
        return false;
    }
    system.sdlAudio = true;
    return true;
}

// Quits only what StartSdlAudio started, since SDL counts subsystem starts and stops. A second
// call does nothing.
void StopSdlAudio(SystemImpl& system)
{
    if (system.sdlAudio)
        system.sdl->SDL_QuitSubSystem(SDL_INIT_AUDIO);
    system.sdlAudio = false;
}

void EnsureDevices(SystemImpl& system)
{
    if (system.devicesRead)
        return;
    // Taken before the list is read: if a new list is injected in between, the stored number is
    // old and the next RefreshDevices reads again.
    system.devicesGeneration = s_InjectedGeneration.load(std::memory_order_acquire);
    ReadDevices(system, system.devices);
    system.devicesRead = true;
    system.devicesReadAt = GetTimeSinceStartup();
}

// Returns true only when system.devices was replaced. The first read has nothing to compare with
// and returns false.
bool RefreshDevices(SystemImpl& system)
{
    if (!system.devicesRead)
    {
        EnsureDevices(system);
        return false;
    }
    const std::uint32_t generation = s_InjectedGeneration.load(std::memory_order_acquire);
    const double now = GetTimeSinceStartup();
    // After a read at 10.0, a call at 10.4 stops here, as 0.4 is below 1.0. A newly injected list
    // is read without the wait.
    if (generation == system.devicesGeneration && now - system.devicesReadAt < kDeviceListSeconds)
        return false;
    system.devicesGeneration = generation;
    system.devicesReadAt = now;
    KitArray<SystemImpl::Device> fresh;
    ReadDevices(system, fresh);
    if (SameNames(fresh, system.devices))
    {
        Free(fresh);
        return false;
    }
    // The selected driver follows its device to its new place; a device
    // that went leaves the first one selected.
    const int driver = system.driver.load(std::memory_order_relaxed);
    int moved = 0;
    // With A, B, C and driver 1, a new list A, C, B moves the driver to 2, and a new list A, C
    // gives 0. An index outside the old list also gives 0.
    if (driver >= 0 && std::uint32_t(driver) < system.devices.Size())
        for (std::uint32_t i = 0; i < fresh.Size(); ++i)
            if (std::strcmp(fresh[i].name, system.devices[std::uint32_t(driver)].name) == 0)
                moved = int(i);
    system.driver.store(moved, std::memory_order_relaxed);
    // Freed only now, because the search above still compares with the old names.
    Free(system.devices);
    system.devices.SwapWith(fresh);
    return true;
}

// Clearing the flag lets EnsureDevices read the list again instead of returning with an empty one.
void FreeDevices(SystemImpl& system)
{
    Free(system.devices);
    system.devicesRead = false;
}
}  // namespace AudioKit::Internal

namespace AudioKitTesting
{
void SetDeviceList(const std::vector<std::string>* names)
{
    using namespace AudioKit::Internal;
    std::lock_guard<std::mutex> guard(s_InjectedLock);
    delete s_Injected;
    s_Injected = names ? new std::vector<std::string>(*names) : nullptr;
    // Raised after the new list is in place, so a reader that sees the new number also finds the
    // new list.
    s_InjectedGeneration.fetch_add(1, std::memory_order_release);
}
}  // namespace AudioKitTesting
