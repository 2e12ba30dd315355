#pragma once
// The depth and replacement passes: two small loops that draw visible
// renderers with a pass other than the forward one. The depth pass draws the
// shadow-caster pass of every opaque object (queue 2500 or below) into a
// depth target (the camera depth texture); the replacement pass draws every
// object with the sub-shader of a replacement shader that a tag selects (the
// camera depth-normals texture, tag "RenderType").
//
// Contract:
// - Entry points run on the main thread. Each makes a loop object (one
//   reference on the visible renderers), fills it from a DrawItem list or from
//   every renderer of the list, sorts its entries on one job and hands the
//   parts to GfxDevice::ExecuteScratchArray, which runs them one after
//   another on the calling thread. Parts only read the loop, the renderers
//   and their own scratch.
// - Loop objects and scratches are allocated with kMemTempJobAlloc and freed
//   by their last reference (the device releases the loop after its parts).
//
// Sections: entries and keys; loop and scratch objects; entry points.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/RenderLoops/Common/RenderLoopContext.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"

class RenderTexture;
class Shader;

// --- Entries and keys ----------------------------------------------------------------------------

// The 64-bit key both entry kinds start with, compared as one unsigned
// number: bits 0-15 the static-batch index, 16-23 the first sub-mesh, 24-31
// the material's batch value / 2, 32-41 the top 10 bits of the depth's float
// pattern, 42-55 the static-batch index when the renderer is in a static
// batch (else 0x3FFF), 56-63 the sub-shader index.
std::uint64_t MakeDepthEntryKey(const VisibleRenderer& renderer, std::uint32_t materialBatchValue, float depth,
                                int subShaderIndex);

struct DepthEntry
{
    std::uint64_t key = 0;
    std::uint32_t rendererIndex = 0;
    std::int32_t subShaderIndex = 0;
    // The replacement shader, or null for the material's own.
    Shader* shaderSource = nullptr;
    std::int32_t materialSlot = 0;
};

struct ReplacementEntry
{
    std::uint64_t key = 0;
    std::uint32_t rendererIndex = 0;
    std::int32_t subShaderIndex = 0;
    Shader* replacementShader = nullptr;
    std::int32_t materialSlot = 0;
    float lodFade = 0.0f;
    std::uint32_t sortGroup = 0;
    std::uint32_t overrideWord = 0;
    std::uint16_t tieValue = 0;
};

// Key, then material slot.
bool DepthEntryLess(const DepthEntry& a, const DepthEntry& b);
// Sort group, key, then the larger tie value first.
bool ReplacementEntryLess(const ReplacementEntry& a, const ReplacementEntry& b);

// A replacement shader and the id of the tag that picks its sub-shader (null
// and 0: none, the material's own shader draws).
struct ReplacementRecord
{
    Shader* shader = nullptr;
    std::int32_t tagID = 0;
};

// How a pass of `entryCount` entries is cut for a device that gives
// `drawJobCount`: min(drawJobCount, entries / 256 + 1) parts of
// entries / parts entries, the last taking the rest.
struct DepthPassSplit
{
    int partCount = 1;
    int entriesPerPart = 0;
};
DepthPassSplit SplitDepthPassEntries(int entryCount, int drawJobCount);

// --- Loop and scratch objects --------------------------------------------------------------------

// The visible renderers a pass draws: the renderer nodes of a camera's scene
// (one reference held while the pass lives), or a bare array whose owner
// outlives the pass (a context without a scene).
struct VisibleRendererSpan
{
    SharedRendererScene* scene = nullptr;
    const VisibleRenderer* renderers = nullptr;
    std::uint32_t count = 0;
};
// The renderer nodes of the scene (its callback nodes left out).
VisibleRendererSpan GetVisibleRenderers(SharedRendererScene& scene);
// The context's renderers and scene.
VisibleRendererSpan GetVisibleRenderers(const RenderLoopContext& context);

class DepthPass final : public GfxDeviceAsyncCommand::Arg
{
public:
    explicit DepthPass(const VisibleRendererSpan& visible);
    // Waits for the sort; drops the scene reference.
    ~DepthPass() override;

    VisibleRendererSpan visible;
    dynamic_array<DepthEntry> entries;
    JobFence sortFence;
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    int shadowProjection = 0;
    bool dynamicBatching = false;
    bool instancing = true;
};

class ReplacementPass final : public GfxDeviceAsyncCommand::Arg
{
public:
    explicit ReplacementPass(const VisibleRendererSpan& visible);
    ~ReplacementPass() override;

    VisibleRendererSpan visible;
    dynamic_array<ReplacementEntry> entries;
    JobFence sortFence;
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    bool dynamicBatching = false;
};

class DepthOrReplacementPassScratch final : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    explicit DepthOrReplacementPassScratch(const ShaderPassState& source);
    ~DepthOrReplacementPassScratch() override = default;
    // Clears the device pointer.
    void Finish() override { device = nullptr; }

    ShaderPassState passContext;  // a private copy of the caller's
    std::uint32_t firstEntry = 0;
    std::uint32_t entryCount = 0;
};

// --- Entry points ----------------------------------------------------------------------------------
// The camera's world-to-camera matrix is the device's view matrix when the
// pass starts (the camera has been set up for the render).

// Pass flags word bit 0: no dynamic batching in the depth pass.
inline constexpr std::uint32_t kDepthPassNoDynamicBatching = 1u << 0;

// Nothing for an empty item list.
void RenderDepthPassForList(const dynamic_array<DrawItem>& items, const VisibleRendererSpan& visible,
                            const ReplacementRecord& replacement, std::uint32_t passFlags,
                            ShaderPassState& passContext);
// Nothing when the list holds no renderers.
void RenderDepthPassForAll(const VisibleRendererSpan& visible, const ReplacementRecord& replacement,
                           std::uint32_t passFlags, ShaderPassState& passContext);
// Nothing for an empty item list or without a replacement shader.
void RenderReplacementPassForList(const dynamic_array<DrawItem>& items, const VisibleRendererSpan& visible,
                                  const ReplacementRecord& replacement, ShaderPassState& passContext);
// Turns the tag name into its id; nothing without a shader or renderers.
void RenderReplacementPassForAll(const VisibleRendererSpan& visible, Shader* shader, const char* tagName,
                                 ShaderPassState& passContext);

// The depth textures a deferred path draws from the context's items; nothing
// without a depth texture or items (so nothing in the forward path).
// `matrixFlag`: the camera's set-up after each pass keeps its matrices.
void UpdateCameraDepthTextures(RenderLoopContext& context, RenderTexture* depthTexture,
                               RenderTexture* depthNormalsTexture, const dynamic_array<DrawItem>& items,
                               bool depthWasCopied, bool skipDepth, bool matrixFlag, ShaderPassState& passContext);

// The bodies of one part.
void DepthDrawJob(GfxDeviceAsyncCommand::ArgScratch* scratch, GfxDeviceAsyncCommand::Arg* pass);
void ReplacementDrawJob(GfxDeviceAsyncCommand::ArgScratch* scratch, GfxDeviceAsyncCommand::Arg* pass);
