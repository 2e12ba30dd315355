#pragma once
// Native plug-in callbacks: the process-wide list of plug-in records, each
// with optional callbacks for graphics-device events, render events from the
// command stream and the enumeration of native audio effects, and the three
// dispatches the graphics back ends, the device interface and the audio
// manager call.
//
// Contract:
// - The list is complete before the graphics device is created (no lock):
//   records are added at start-up, on the main thread. No dynamic plug-in is
//   loaded on this platform; plug-ins linked into the program add their
//   records with RegisterPlugin.
// - NotifyGraphicsDeviceEvent runs on the thread that creates or destroys
//   the device; event 0 (initialise) records the device type as the current
//   renderer. IssuePluginRenderEvent runs on the thread that talks to the GPU.
// - The static initialiser that registers the graphics interface also
//   installs the device's plug-in seam (g_GfxPluginHooks, when nothing else
//   is installed there): the devices' event broadcast arrives in
//   NotifyGraphicsDeviceEvent and the device's plug-in render events call the
//   records' render callbacks. It stays installed for the process.

#include <cstdint>

#include "Runtime/CoreServices/Startup/InstalledSlot.h"

enum GfxDeviceEventType : int
{
    kGfxDeviceEventInitialize = 0,
    kGfxDeviceEventShutdown = 1,
};

struct NativePluginRecord
{
    const char* name = "";
    void (*deviceEvent)(void* passThrough, int deviceType, int eventType) = nullptr;
    void (*renderEvent)(int eventID) = nullptr;
    // Stores the address of the plug-in's array of effect definitions; the
    // number of definitions.
    int (*audioEffectDefinitions)(void** definitions) = nullptr;
};

// The device operations that bracket a plug-in's render callback. The
// graphics device installs them while it exists.
class PluginRenderDevice
{
public:
    virtual ~PluginRenderDevice() = default;
    virtual void BeforePluginRender() = 0;
    virtual void AfterPluginRender() = 0;
};
extern InstalledSlot<PluginRenderDevice> g_PluginRenderDevice;

// Appends a record (kept by pointer: it must live as long as the list).
void RegisterPlugin(const NativePluginRecord* record);
// Empties the list (start-up registry clean-up, tests).
void ClearPlugins();
int GetPluginCount();

void NotifyGraphicsDeviceEvent(void* passThrough, int deviceType, int eventType);
void IssuePluginRenderEvent(int eventID);
// The count of the record's effect definitions (out pointer filled), or 0
// (pointer untouched) for an index outside the list or a record without them.
int GetPluginAudioEffectDefinitions(int index, void** definitions);
// The device type of the last initialise event (0 before any).
int GetCurrentPluginRenderer();

// The graphics interface handed to native plug-ins, registered with the
// plug-in interface registry under kGraphicsPluginInterfaceGUID by a static
// initialiser. Device-event callbacks live in
// GlobalCallbacks::graphicsDeviceEvent (event type as argument).
struct GraphicsPluginInterface
{
    int (*getRenderer)();
    void (*registerDeviceEventCallback)(void (*callback)(int eventType));
    void (*unregisterDeviceEventCallback)(void (*callback)(int eventType));
};
inline constexpr uint64_t kGraphicsPluginInterfaceHigh = 0x7CBA0A9CA4DDB544ull;
inline constexpr uint64_t kGraphicsPluginInterfaceLow = 0x8C5AD4926EB17B11ull;
