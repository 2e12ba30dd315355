#pragma once
// Device creation, the threading mode, the accessors of the process-wide and
// the real device, and the teardown.
//
// Contract:
// - DecideGfxThreadingMode runs once after the command line is parsed:
//   "-force-gfx-direct" (mode 0) wins over "-force-gfx-st" (2), which wins over
//   "-force-gfx-mt" (1); without any the mode stays automatic (3).
// - CreateGfxDevice (main thread, before rendering starts) applies
//   "-force-gfx-jobs", runs the before-graphics-initialisation callbacks,
//   decides threading, picks the renderer from the shell's API choice, and
//   creates the real device direct or behind the threaded client. A renderer
//   whose back end is not installed gets the null device (NullGfxDevice); an
//   API choice without a renderer fails (null). Unless flags has
//   kGfxCreateUnpublished it publishes the device, finalises GraphicsCaps,
//   creates the texture-id map and the render-texture id map and makes the
//   back buffer active. The render thread, when there is one, holds the
//   Render thread role; a direct device's thread (the main thread) has it.
// - DestroyGfxDevice (main thread, after rendering stopped) destroys the
//   device, releases the caps and destroys both id maps.
// - The accessors read plain pointers without locks: they change only while
//   no other thread renders.

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

enum GfxThreadingMode : int
{
    kGfxThreadingDirect = 0,
    kGfxThreadingMultiThreaded = 1,
    kGfxThreadingSingleThreaded = 2,
    kGfxThreadingAutomatic = 3,
};

// Device threading state, read by analytics: 0 no client (or it failed), 1 a
// client with a render thread, 2 a client without one.
enum GfxThreadingState : int
{
    kGfxThreadingStateNone = 0,
    kGfxThreadingStateThreaded = 1,
    kGfxThreadingStateClientOnly = 2,
};

enum GfxCreateFlags : int
{
    kGfxCreateRenderThread = 1 << 0,  // a client with a render thread
    kGfxCreateDirect = 1 << 2,        // the real device only, no client
    kGfxCreateUnpublished = 1 << 5,   // do not publish nor set up the graphics services
};

// The renderers that can run behind the threaded client: bit (renderer - 1).
constexpr unsigned kGfxClientCapableRendererMask = 0x38B803u;

void DecideGfxThreadingMode();
GfxThreadingMode GetGfxThreadingMode();
void SetGfxThreadingMode(GfxThreadingMode mode);

// The renderer for a shell API choice: 2 -> 8, 3 -> 11, 4 -> 16, else 4.
GfxDeviceRenderer GetRendererForGraphicsApi(int api);
// Whether the renderer can run behind the threaded client (its bit in
// kGfxClientCapableRendererMask).
bool CanRendererRunBehindClient(GfxDeviceRenderer renderer);
// Whether rendering runs on its own thread: always with mode 1, otherwise on
// a multi-processor machine in an interactive run unless mode 2 asks for one
// thread.
bool DecideGfxThreaded(GfxThreadingMode mode, int processorCount, bool interactive);
// Applies "-force-gfx-jobs" to the player settings (step 1 of creation).
void ApplyGfxJobsCommandLine();

GfxDevice* CreateGfxDevice(int flags);
// The device that becomes the process-wide one: with kGfxCreateDirect the real
// device alone, otherwise the threaded client around it (kGfxCreateRenderThread
// for a render thread). Null when the real device cannot be created.
GfxDevice* CreateClientGfxDevice(GfxDeviceRenderer renderer, int flags);
// The real device of a renderer: its back end's, the null device when the
// back end is not installed, null for a renderer without any.
GfxDevice* CreateRealGfxDevice(GfxDeviceRenderer renderer);
void DestroyGfxDevice();
void DestroyRealGfxDevice();

// The process-wide device (null before creation) and its variants.
GfxDevice& GetGfxDevice();
GfxDevice* GetUncheckedGfxDevice();
bool IsGfxDevice();
// Publishes a device as the process-wide one without creating it (tests and
// tools); returns the previous one.
GfxDevice* SetGfxDevice(GfxDevice* device);

// The real device when one is set, else the process-wide device.
GfxDevice& GetRealGfxDevice();
GfxDevice* GetUncheckedRealGfxDevice();
// Stores the real device and makes the calling thread its owner.
void SetRealGfxDevice(GfxDevice* device);
void SetRealGfxDeviceThreadOwnership();
// True when no real device is set or the calling thread owns it.
bool IsRealGfxDeviceThreadOwner();

// The render-thread assertion of the device's render side (the worker and
// the back ends): the calling thread owns the real device. That is the
// render thread, the main thread while it holds the device
// (AcquireThreadOwnership), and, without a render thread, the thread that
// made the device. Debug builds report the function; release builds compile
// it out.
#if OMBRA_ASSERTS
#define ASSERT_GFX_RENDER_THREAD()                                                 \
    AssertFormatMsg(IsRealGfxDeviceThreadOwner(),                                  \
                    "%s may only be called on the render thread (the thread that " \
                    "owns the real graphics device)",                              \
                    __func__)
#else
#define ASSERT_GFX_RENDER_THREAD() ((void)0)
#endif

void SetGfxThreadingState(int state);
int GetGfxThreadingState();

void SyncGfxDeviceRenderJobs();
// The per-frame device step the player loop runs: when the device does not
// reset its dynamic resources at frame end itself, sync the render jobs and
// reset the dynamic buffer here. CreateGfxDevice installs it into the loop's
// device slot when it publishes a device; DestroyGfxDevice takes it out.
void RunGfxDevicePerFrameStep();
// The player-loop slot of the device step (the loop's order names it too).
inline constexpr int kGfxDevicePlayerLoopSlot = 66;
