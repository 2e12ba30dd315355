#pragma once
// The seams through which the graphics device reaches the subsystems above
// it. Each is a narrow interface with an InstalledSlot; the owning subsystem
// installs its implementation at start-up. While nothing is installed a null
// object answers, so the device runs headless and in tests without them.
//
//   GfxDeviceFactory     a back end (OpenGL ES, Metal): makes the real device
//                        and the back end's GPU programs
//   GfxShellHooks        the application shell: the graphics API it chose,
//                        told when graphics are initialised
//   GfxTextureHooks      the texture subsystem: render-texture id map, back
//                        buffer activation, texture reloads, async uploads,
//                        default textures
//   GfxPluginHooks       the native plug-in registry's event callbacks
//   g_StaticVertexFormatDeclaration
//                        the mesh code's vertex formats: the declaration of
//                        a statically declared format
//   g_BatchVertexTransform
//                        the mesh code's vertex transform of dynamic batches
//
// Contract: install and remove on the main thread while no device exists
// (back ends, shell) or while the device is idle (the others).

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Startup/InstalledSlot.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

// Which back end a factory serves.
enum class GfxBackEnd : int
{
    OpenGLES = 0,  // renderers 8, 11 and 17; GLSL program types 2-8
    Metal = 1,     // renderer 16; program types 23 and 24
    Count
};

class GfxDeviceFactory
{
public:
    virtual ~GfxDeviceFactory() = default;
    // The real device for the renderer, or null when the API cannot start.
    virtual GfxDevice* CreateDevice(GfxDeviceRenderer renderer) = 0;
    // A program of one of the back end's program types, or null.
    virtual GpuProgram* CreateGpuProgram(int programType, const std::uint8_t* source, std::size_t sourceSize,
                                         GpuProgramCreateInfo& createInfo) = 0;
};
InstalledSlot<GfxDeviceFactory>& GetGfxDeviceFactorySlot(GfxBackEnd backEnd);

class GfxShellHooks
{
public:
    virtual ~GfxShellHooks() = default;
    // The shell's graphics API choice: 2 OpenGL ES 2, 3 OpenGL ES 3, 4 Metal.
    virtual int GetGraphicsApi() = 0;
    virtual void OnGraphicsInitialized() = 0;
};
extern InstalledSlot<GfxShellHooks> g_GfxShellHooks;

class GfxTextureHooks
{
public:
    virtual ~GfxTextureHooks() = default;
    virtual void CreateRenderTextureIdMap() = 0;
    virtual void DestroyRenderTextureIdMap() = 0;
    // Makes the back buffer the active render target (no render texture, mip
    // 0, face -1, slice 0, flags 0).
    virtual void ActivateBackBuffer() = 0;
    // Recreates the API objects of every texture (and, with the render-texture
    // flag, every render texture) on the device.
    virtual void ReloadTextures(bool textures, bool renderTextures) = 0;
    // One step of the asynchronous upload manager on the device.
    virtual void AsyncUploadStep(GfxDevice& device, int mode, int timeSlice, int bufferSize) = 0;
    // Whether the operation requested with the stamp has completed.
    virtual bool IsAsyncUploadDone(AsyncUploadOperation* operation, std::uint64_t requestStamp) = 0;
    virtual TextureID GetDefaultTextureForDimension(TextureDimensionValue dimension) = 0;
};
extern InstalledSlot<GfxTextureHooks> g_GfxTextureHooks;

class GfxPluginHooks
{
public:
    virtual ~GfxPluginHooks() = default;
    // The registered plug-ins' event callbacks in registration order (absent
    // ones skipped); writes at most `capacity` and answers how many it wrote.
    virtual int GetPluginEventCallbacks(PluginRenderEventFunc* callbacks, int capacity) = 0;
    // A device event (0 initialise, 1 shutdown) for every registered plug-in,
    // with the native device pointer and the renderer kind; event 0 also
    // records the renderer kind for plug-ins that register later.
    virtual void SendDeviceEvent(void* nativeDevice, int renderer, int event) {}
};
extern InstalledSlot<GfxPluginHooks> g_GfxPluginHooks;

// The device declaration of a statically declared vertex format for the
// channels a program reads: the mesh code resolves the declared formats and
// installs this; null is the answer while it is not installed or the format
// is not resolved. Lets code below the meshes (the shader warm-up) draw with
// a declared format.
class StaticVertexFormat;
using StaticVertexFormatDeclarationFunction = VertexDeclaration* (*)(const StaticVertexFormat& format,
                                                                     std::uint32_t channels);
extern InstalledFunctionSlot<StaticVertexFormatDeclarationFunction> g_StaticVertexFormatDeclaration;

// The vertex transform of dynamic batching (the meshes' TransformBatchVertices,
// whose header states the arguments): the device's batch writers pack every
// mesh through it. The meshes install it from a static initialiser when they
// are linked (any thread may install it); while nothing is installed the
// batch writers write nothing and no run is batched dynamically.
using BatchVertexTransformFunction = void (*)(void* destination, const Matrix4x4f& matrix, std::uint32_t vertexCount,
                                              const void* source, int normalOffset, int tangentOffset,
                                              std::uint32_t sourceStride, const void* extraSource,
                                              std::uint32_t extraSize, std::uint32_t extraStride,
                                              std::uint64_t flagsAndColor);
extern InstalledFunctionSlot<BatchVertexTransformFunction> g_BatchVertexTransform;

// Sends a device event to the native plug-ins (through g_GfxPluginHooks).
void SendGfxDeviceEventToPlugins(void* nativeDevice, int renderer, int event);

// The player settings' graphics-jobs switch (false without player settings).
bool AreGfxGraphicsJobsEnabled();

// The process-wide shader state's parallel-rendering switch, read by
// GetMaxParallelRenderJobs (off until the shader state turns it on).
void SetGfxParallelRenderingEnabled(bool enabled);
bool IsGfxParallelRenderingEnabled();
