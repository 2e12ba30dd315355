#pragma once
// The engine's GI module slot: the interface of the real-time
// global-illumination runtime, which sits far above the code that calls it
// (the lightmap settings, the renderers' material animation binding). The
// runtime installs itself at its start-up and removes itself at shutdown;
// while none is installed GetGIModuleInterface answers null and every caller
// goes on without real-time GI.
//
// Contract:
// - Install and remove on the main thread; callers test for null at each
//   use and never keep the pointer across a frame.
// - The operations run on the main thread.

#include <cstdint>

#include "Runtime/CoreServices/Strings/CoreString.h"

class Renderer;
class OmbraScene;
struct ColorRGBAf;

class IEnlighten
{
public:
    virtual ~IEnlighten() = default;

    // Sets the renderer's emission colour in its system's material and
    // queues an albedo update; false when the renderer has no system.
    virtual bool SetRendererEmission(Renderer& renderer, const ColorRGBAf& color) = 0;
    // Queues a full albedo and emission render of the renderer's system;
    // false when the renderer has no system.
    virtual bool RequestRendererAlbedoRender(int32_t rendererInstanceID) = 0;
    // A scene finished loading: its GI data folder is found and the runtime
    // is brought in line with the scene mapping.
    virtual void LoadSceneSystems(OmbraScene& scene) = 0;
    // Brings the runtime in line with the current scene mapping, loading
    // missing data from `dataFolder` (empty after a scene unload: nothing is
    // loaded, what the mapping no longer holds goes).
    virtual void SyncWithSceneMapping(const core::string& dataFolder) = 0;
    // Queues a full albedo and emission render of every system.
    virtual void RequestAllAlbedoRenders() = 0;
};

// The installed runtime, or null.
IEnlighten* GetGIModuleInterface();
// Installs the runtime (null removes it); answers what was installed before.
IEnlighten* SetGIModuleInterface(IEnlighten* runtime);

// The optional module that listens to GI output changes (none in this
// program): the GI runtime tells it after an update that changed outputs.
class IGIOutputsListener
{
public:
    virtual ~IGIOutputsListener() = default;
    virtual void OnGIOutputsChanged() = 0;
};

IGIOutputsListener* GetGIOutputsListener();
IGIOutputsListener* SetGIOutputsListener(IGIOutputsListener* listener);
