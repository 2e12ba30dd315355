#pragma once
// Per-renderer light lists: for every visible renderer of a camera that is
// lit object by object, the visible lights that reach it, most important
// first. The forward loop reads them when it sets up each object's lights.
//
// Contract:
// - ScheduleRendererLightCulling runs on the main thread and returns without
//   waiting: it marks the renderers that need a list, cuts them into at most
//   16 blocks (about one block per 500 renderer-light pairs) and schedules one
//   job per block with a completion that joins the blocks into the output.
//   The output is valid once its fence has completed (SyncFence on it).
// - With no visible renderer or no visible light nothing is scheduled and the
//   output is left as it was (its fence stays empty).
// - The renderers, the lights and the materials and shaders the renderers
//   name are read by the jobs and must not change until the fence is done;
//   the output may not be read or moved meanwhile. Each job writes only its
//   own list and its own slice of the offsets; the completion is the only
//   writer of the output.
// - Light indices are positions in the VisibleLightList, whose order is five
//   groups: directional, spot, point (the on-screen lights), then spot and
//   point again for the lights listed only because they lie near the view
//   (the second run).
//
// Sections: the output; scheduling; the steps of a job.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/GfxDevice/RenderNode.h"

class VisibleLightList;
struct VisibleLight;
namespace ShaderLab
{
class RuntimeShader;
}

// --- The output -----------------------------------------------------------------------------

// One light of a renderer's list: its index in the visible lights and its
// score (higher first).
struct LightEntry
{
    std::int32_t lightIndex = 0;
    float score = 0.0f;
};

// Bit 31 of a renderer's offset: a light of the second run was added for it.
inline constexpr std::uint32_t kRendererLightListSecondRun = 0x80000000u;

struct RendererLightLists
{
    explicit RendererLightLists(MemoryLabel label = kMemTempJobAlloc) : entries(label), offsets(label) {}
    RendererLightLists(const RendererLightLists&) = delete;
    RendererLightLists& operator=(const RendererLightLists&) = delete;
    // Waits for the jobs that fill it.
    ~RendererLightLists() { SyncFence(fence); }

    // Renderer i's lights are entries [GetBegin(i), GetEnd(i)).
    std::uint32_t GetBegin(std::uint32_t renderer) const { return offsets[renderer] & ~kRendererLightListSecondRun; }
    std::uint32_t GetEnd(std::uint32_t renderer) const { return offsets[renderer + 1] & ~kRendererLightListSecondRun; }
    bool HasSecondRunLights(std::uint32_t renderer) const
    {
        return (offsets[renderer] & kRendererLightListSecondRun) != 0;
    }

    JobFence fence;
    dynamic_array<LightEntry> entries;
    // Renderer count + 1 words: renderer i's first entry (bit 31: second-run
    // lights added), then the total entry count.
    dynamic_array<std::uint32_t> offsets;
};

// --- Scheduling -----------------------------------------------------------------------------

// Rendering paths as the light lists tell them apart: below 2 forward, 2 the
// legacy deferred lighting (light pre-pass), 3 and above deferred shading.
inline constexpr int kRenderingPathLegacyDeferred = 2;
inline constexpr int kRenderingPathDeferredShading = 3;

// About this many renderer-light pairs make one job (at most
// kMaxJobsPerLoop jobs); a job reserves this many entries per renderer.
inline constexpr int kRendererLightCullPairsPerJob = 500;
inline constexpr int kRendererLightEntriesPerRenderer = 5;

// Schedules the per-renderer light lists of `rendererCount` renderers over
// the visible lights into `output` (see the contract).
void ScheduleRendererLightCulling(int renderingPath, const VisibleRenderer* renderers, std::uint32_t rendererCount,
                                  const VisibleLightList& lights, RendererLightLists& output);

// Whether a renderer of a deferred path still needs a light list: it is
// lightmapped on a device of at most 4 colour targets, or lightmapped while
// the main light is mixed, uses light probes, has a material slot above the
// opaque queues, or a slot whose shader has no pass for the path.
bool RendererNeedsLightList(const VisibleRenderer& renderer, int renderingPath, bool mainLightMixed);
// The material slot's part of it: its queue (the slot's own, or the shader's
// when negative) is above 2500, or its shader (null: none) has no pass for
// the path.
bool SlotNeedsLightList(int customRenderQueue, const ShaderLab::RuntimeShader* shader, int renderingPath);

// --- The steps of a job -----------------------------------------------------------------------

// The score of a light for a renderer at `centre`: the light's base weight
// (x 16 for a directional light with shadows; w / (25 d^2 / r^2 + 1) for the
// others), plus 0, +1000 or -1000 by its render mode (auto, important, not
// important).
float ComputeLightScore(const VisibleLight& light, const Vector3f& centre);
// Appends (lightIndex, score) to the list.
void AddLightWithScore(const VisibleLightList& lights, const Vector3f& centre, int lightIndex,
                       dynamic_array<LightEntry>& list);
// True when the spot light cannot reach the renderer: baked or mixed for a
// lightmapped renderer, its culling mask lacks the layer bit, its box misses
// the renderer's world box, or the renderer's local box lies outside its
// cone.
bool CullRendererBySpotLight(const VisibleLight& light, std::uint32_t layerBit, bool lightmapped, const AABB& worldBox,
                             const AABB& localBox, const VisibleRenderer& renderer);
