/*
 * Keeps the list of native plug-in records and passes graphics device events, render events and
 * audio effect queries on to them. The device reaches the list through DevicePluginHooks, while
 * plug-ins reach the device events through the registered graphics interface. Both are connected
 * by start-up registrations. The loops walk the vector directly, so a callback must not register
 * or clear plug-ins while it runs.
 */
#include "Runtime/Player/Plugins/PluginCallbacks.h"

#include <atomic>
#include <vector>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Modules/PluginInterfaces.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"

InstalledSlot<PluginRenderDevice> g_PluginRenderDevice{ThreadRole::Any};

namespace
{
std::vector<const NativePluginRecord*>* s_Plugins = nullptr;
// Relaxed order is enough, as the number stands alone and no other data is published with it.
std::atomic<int> s_CurrentRenderer{0};

// Creates the list on demand, so a plug-in registered before the start-up callback has run is not
// lost. It also serves the device's late shutdown event: once DestroyPluginList has reset the
// pointer, that event walks a new, empty list.
std::vector<const NativePluginRecord*>& Plugins()
{
    if (s_Plugins == nullptr)
        s_Plugins = new std::vector<const NativePluginRecord*>();
    return *s_Plugins;
}

void CreatePluginList(void*)
{
    Plugins();
}

void DestroyPluginList(void*)
{
    delete s_Plugins;
    s_Plugins = nullptr;
}

StaticInitCleanupRegistration s_PluginListRegistration(&CreatePluginList, &DestroyPluginList, 0);

void RegisterDeviceEventCallback(void (*callback)(int eventType))
{
    GetGlobalCallbacks().graphicsDeviceEvent.Register(callback);
}

void UnregisterDeviceEventCallback(void (*callback)(int eventType))
{
    GetGlobalCallbacks().graphicsDeviceEvent.Unregister(callback);
}

GraphicsPluginInterface s_GraphicsPluginInterface{&GetCurrentPluginRenderer, &RegisterDeviceEventCallback,
                                                  &UnregisterDeviceEventCallback};

// The graphics device's way to the plug-ins: its event broadcast and its
// plug-in render events reach the records of this list.
class DevicePluginHooks final : public GfxPluginHooks
{
public:
    // Records past the capacity are left out without notice: with two render callbacks and room
    // for one, the first is stored and 1 returned.
    int GetPluginEventCallbacks(PluginRenderEventFunc* callbacks, int capacity) override
    {
        int count = 0;
        for (const NativePluginRecord* record : Plugins())
            if (record->renderEvent != nullptr && count < capacity)
                callbacks[count++] = record->renderEvent;
        return count;
    }
    void SendDeviceEvent(void* nativeDevice, int renderer, int event) override
    {
        NotifyGraphicsDeviceEvent(nativeDevice, renderer, event);
    }
};
DevicePluginHooks s_DevicePluginHooks;

// Registers the graphics interface and connects the device's broadcast to
// it; both stay for the life of the process, like the registry itself (the
// device is destroyed after the engine's rows are removed and still sends
// its shutdown event).
void RegisterGraphicsPluginInterface(void*)
{
    RegisterPluginInterface({kGraphicsPluginInterfaceHigh, kGraphicsPluginInterfaceLow}, &s_GraphicsPluginInterface);
    // Hooks that are already installed are kept.
    if (!g_GfxPluginHooks.IsInstalled())
        g_GfxPluginHooks.Set(&s_DevicePluginHooks);
}

StaticInitCleanupRegistration s_GraphicsInterfaceRegistration(&RegisterGraphicsPluginInterface, nullptr, 0);
}  // namespace

// The list stores the pointer, not a copy, so the record must live until ClearPlugins. A record
// registered twice is called twice.
void RegisterPlugin(const NativePluginRecord* record)
{
    if (record != nullptr)
        Plugins().push_back(record);
}

void ClearPlugins()
{
    Plugins().clear();
}

int GetPluginCount()
{
    return int(Plugins().size());
}

void NotifyGraphicsDeviceEvent(void* passThrough, int deviceType, int eventType)
{
    // Stored before the callbacks run: those from the graphics interface receive the event type
    // alone and ask GetCurrentPluginRenderer for the rest. Other events, shutdown included, leave
    // the number unchanged.
    if (eventType == kGfxDeviceEventInitialize)
        s_CurrentRenderer.store(deviceType, std::memory_order_relaxed);
    GetGlobalCallbacks().graphicsDeviceEvent.Invoke(eventType);
    for (const NativePluginRecord* record : Plugins())
        if (record->deviceEvent != nullptr)
            record->deviceEvent(passThrough, deviceType, eventType);
}

void IssuePluginRenderEvent(int eventID)
{
    PluginRenderDevice* device = g_PluginRenderDevice.Get();
    if (device == nullptr)
        return;
    for (const NativePluginRecord* record : Plugins())
    {
        if (record->renderEvent == nullptr)
            continue;
        // The device is prepared and restored around each plug-in separately, so the next one does
        // not start from what the previous one left behind.
        device->BeforePluginRender();
        record->renderEvent(eventID);
        device->AfterPluginRender();
    }
}

int GetPluginAudioEffectDefinitions(int index, void** definitions)
{
    const std::vector<const NativePluginRecord*>& plugins = Plugins();
    // The range is tested before the element is touched. On a 0 from here, definitions has not
    // been written.
    if (index < 0 || size_t(index) >= plugins.size() || plugins[size_t(index)]->audioEffectDefinitions == nullptr)
        return 0;
    return plugins[size_t(index)]->audioEffectDefinitions(definitions);
}

int GetCurrentPluginRenderer()
{
    return s_CurrentRenderer.load(std::memory_order_relaxed);
}
