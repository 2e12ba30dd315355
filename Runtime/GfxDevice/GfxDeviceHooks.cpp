/*
 * Supplies the null objects, the slots and the small free functions through which the graphics
 * device reaches the shell, the textures, the plug-ins and the back ends. The shell, texture and
 * plug-in slots start out holding the address of a do-nothing object from this file, so a call
 * through them has a target before anything is installed. The factory slots and the two function
 * slots are given no such object, so a user of those has to cope with an empty slot. Two settings
 * queries stand beside them: one reads an atomic flag kept here, the other asks the player
 * settings anew on each call.
 */
#include "Runtime/GfxDevice/GfxDeviceHooks.h"

#include <atomic>

#include "Runtime/CoreServices/PlayerInterface/PlayerServices.h"

namespace
{
// What a device sees while the shell has not installed itself: the OpenGL ES
// 3 choice (the default of this system) and nobody to notify.
class NullShellHooks final : public GfxShellHooks
{
public:
    int GetGraphicsApi() override { return 3; }
    void OnGraphicsInitialized() override {}
};

// Without the texture subsystem there are no render textures, no uploads to
// run and no default textures.
class NullTextureHooks final : public GfxTextureHooks
{
public:
    void CreateRenderTextureIdMap() override {}
    void DestroyRenderTextureIdMap() override {}
    void ActivateBackBuffer() override {}
    void ReloadTextures(bool, bool) override {}
    void AsyncUploadStep(GfxDevice&, int, int, int) override {}
    // Answers true because no upload can be outstanding without a texture subsystem; a false here
    // would keep a caller that polls for completion polling without end.
    bool IsAsyncUploadDone(AsyncUploadOperation*, std::uint64_t) override { return true; }
    // Gives 0 for every dimension, so a caller gets the same id whichever default it asks for.
    TextureID GetDefaultTextureForDimension(TextureDimensionValue) override { return 0; }
};

// Overrides only the callback query. SendDeviceEvent keeps the empty body of its base class, so
// device events sent before a registry is installed are dropped and not kept for later.
class NullPluginHooks final : public GfxPluginHooks
{
public:
    // Leaves the caller's array unwritten, whatever the capacity; the returned 0 is what tells the
    // caller to read no entry.
    int GetPluginEventCallbacks(PluginRenderEventFunc*, int) override { return 0; }
};

NullShellHooks s_NullShell;
NullTextureHooks s_NullTextures;
NullPluginHooks s_NullPlugins;
// One slot per back end, indexed by the enum value: OpenGLES is 0, Metal is 1, and Count (2) gives
// the length. A back end added before Count gets its slot without a change here.
InstalledSlot<GfxDeviceFactory> s_Factories[static_cast<int>(GfxBackEnd::Count)];
// Atomic so that one thread may switch it while another reads it; it starts false, so parallel
// rendering is off until someone turns it on.
std::atomic<bool> s_ParallelRendering{false};
}  // namespace

InstalledSlot<GfxShellHooks> g_GfxShellHooks{&s_NullShell};
InstalledSlot<GfxTextureHooks> g_GfxTextureHooks{&s_NullTextures};
InstalledSlot<GfxPluginHooks> g_GfxPluginHooks{&s_NullPlugins};
InstalledFunctionSlot<StaticVertexFormatDeclarationFunction> g_StaticVertexFormatDeclaration;
// Takes ThreadRole::Any because the meshes install it from a static initialiser, which need not
// run on the main thread; the slot above it keeps the default role.
InstalledFunctionSlot<BatchVertexTransformFunction> g_BatchVertexTransform{ThreadRole::Any};

InstalledSlot<GfxDeviceFactory>& GetGfxDeviceFactorySlot(GfxBackEnd backEnd)
{
    // The index is not range-checked: backEnd must be OpenGLES or Metal. Passing Count would index
    // one past the last slot.
    return s_Factories[static_cast<int>(backEnd)];
}

void SendGfxDeviceEventToPlugins(void* nativeDevice, int renderer, int event)
{
    // Passes the three values on unchanged to whichever hooks object the slot holds at this
    // moment.
    g_GfxPluginHooks->SendDeviceEvent(nativeDevice, renderer, event);
}

void SetGfxParallelRenderingEnabled(bool enabled)
{
    // Relaxed order is enough for a lone flag, but it publishes nothing else: a thread that sees
    // the new value may not assume it also sees other writes made before this store.
    s_ParallelRendering.store(enabled, std::memory_order_relaxed);
}

bool IsGfxParallelRenderingEnabled()
{
    return s_ParallelRendering.load(std::memory_order_relaxed);
}

bool AreGfxGraphicsJobsEnabled()
{
    PlayerServices* services = GetPlayerServices();
    // Either step can yield null, and a null services pointer must not be dereferenced, so both
    // cases are folded into a null settings pointer.
    PlayerSettingsInterface* settings = services != nullptr ? services->GetPlayerSettings() : nullptr;
    // The null test comes first and short-circuits, so missing settings read as jobs off.
    return settings != nullptr && settings->GetGraphicsJobs();
}
