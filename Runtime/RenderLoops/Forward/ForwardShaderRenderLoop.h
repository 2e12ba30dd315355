#pragma once
// The forward render loop: draws one list of draw items (a forward camera's
// opaque or transparent list, or what a deferred path leaves over) with the
// forward shader passes.
//
// Contract:
// - RunForwardLoop runs on the main thread. It copies the items, picks each
//   item's sub-shader, builds its per-object light record and expands it
//   into one entry per usable pass; the entries are sorted on a job, the part
//   starts found on a second job after it, and the device runs one draw part
//   per scratch (GfxDevice::ExecuteScratchArray), one after another on the
//   calling thread: every part writes the device's one block of built-in
//   values, so parts never run at the same time.
// - The loop object lives until the device releases it after the last part;
//   each scratch holds one reference of the render's context until its
//   Finish. Parts only read the loop, the context and the visible renderers.
// - Shadows (ForwardShadows.h) are handled for the opaque list only: its
//   preparation collects the lights whose shadows the items receive, their
//   maps are rendered (or taken from the camera's cache) before the parts
//   run and given back after them.
//
// Sections: the loop object; the scratch; entry points.

#include <cstdint>

#include "Runtime/Cameras/Lighting/ForwardLightBlock.h"
#include "Runtime/Cameras/Lighting/LightingState.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/RenderLoops/Common/RenderLoopContext.h"
#include "Runtime/RenderLoops/Common/RenderLoopRoutines.h"
#include "Runtime/RenderLoops/Common/RendererLightLists.h"
#include "Runtime/RenderLoops/Forward/ForwardPassEntries.h"
#include "Runtime/RenderLoops/Forward/ForwardShadows.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/ShaderLab/GrabPass.h"

class SharedLightmapSettingsData;
class Texture;
struct CullResults;
struct ShadowCullData;

// --- The loop object ------------------------------------------------------------------------------

enum ForwardLoopFlags : std::uint8_t
{
    kForwardLoopShadows = 1u << 0,          // shadows to render
    kForwardLoopDynamicBatching = 1u << 1,  // dynamic batching allowed
    kForwardLoopInstancing = 1u << 2,       // instancing allowed
    kForwardLoopSoftShadows = 1u << 3,
    kForwardLoopSinglePart = 1u << 4,  // a grab pass was registered: draw in one part
};

class ForwardShaderRenderLoop final : public GfxDeviceAsyncCommand::Arg
{
public:
    explicit ForwardShaderRenderLoop(RenderLoopContext& context);
    ~ForwardShaderRenderLoop() override;

    RenderLoopContext* context = nullptr;                    // one reference
    SharedLightmapSettingsData* lightmapSettings = nullptr;  // one reference, or null
    LightmapRenderingData lightmapData;                      // what it holds (empty without it)
    const VisibleLight* mainShadowedLight = nullptr;
    Texture* spotCookie = nullptr;
    Texture* defaultTexture = nullptr;
    dynamic_array<DrawItem> items;
    dynamic_array<std::uint32_t> lightOffsets;  // per item: its light record in lightData
    ForwardLightBlocks lightData;
    dynamic_array<ForwardPassEntry> passEntries;
    // The lights whose shadows the items receive: the main one (the first
    // main light with shadows met) and the others.
    ForwardShadowedLight mainShadow;
    dynamic_array<ForwardShadowedLight> shadowedLights;
    // The cull's shadow record (null: the cull culled no shadow casters).
    const ShadowCullData* shadowCullData = nullptr;
    int shadowProjection = 0;
    int screenWidth = 0;  // the size of what the camera draws into
    int screenHeight = 0;
    LightingEnvironment lightingEnvironment;
    std::uint8_t loopFlags = 0;

    // What the parts read besides: the visible lights the records point at,
    // the renderers' light lists, the list kind, the split and the part
    // starts the second job finds.
    const VisibleLightList* visibleLights = nullptr;
    const RendererLightLists* lightLists = nullptr;  // the scene's, or ownLightLists
    RendererLightLists ownLightLists;
    bool opaque = true;
    bool distanceSort = true;
    ForwardPartSplit split;
    dynamic_array<ForwardPartStart> partStarts;
    JobFence sortFence;
    JobFence startsFence;

    // The loop's grab textures: a record per texture of the grab passes its
    // entries use, made before drawing.
    GrabTextureMap grabTextures;
};

// --- The scratch ----------------------------------------------------------------------------------

class ForwardShaderRenderLoopScratch final : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    ForwardShaderRenderLoopScratch(RenderLoopContext& context, const ShaderPassState& passContext);
    ~ForwardShaderRenderLoopScratch() override;
    // Drops the context reference.
    void Finish() override;

    ShaderPassState passContext;  // a private copy of the caller's
    std::uint32_t firstEntry = 0;
    std::uint32_t endEntry = 0;
    RenderLoopContext* context = nullptr;  // one reference until Finish
    int queueRangeEnd = 2501;              // 2501 for the opaque list, 5000 for the transparent one
    int renderTargetWidth = 0;
    int renderTargetHeight = 0;
    int partIndex = 0;
    bool lastPart = false;
    bool mixedLightingSubtractive = false;  // the lightmap settings' mixed lighting mode is 1
};

// --- Entry points -----------------------------------------------------------------------------------

// Pass-flag word A bit 0: no dynamic batching. Word B bit 7: no platform
// viewport hook.
inline constexpr std::uint32_t kForwardNoDynamicBatching = 1u << 0;
inline constexpr std::uint32_t kForwardNoViewportHook = 1u << 7;

// Draws the items (see the contract). `opaque` selects the command-buffer
// events (10/11 or 16/17), the queue range and the entry order;
// `clearFirst` makes the camera clear its target before drawing.
void RunForwardLoop(RenderLoopContext& context, const dynamic_array<DrawItem>& items, CullResults& results, bool opaque,
                    std::uint32_t passFlagsA, bool clearFirst, std::uint32_t passFlagsB);

// The body of one draw part.
void ForwardDrawJob(GfxDeviceAsyncCommand::ArgScratch* scratch, GfxDeviceAsyncCommand::Arg* loop);
