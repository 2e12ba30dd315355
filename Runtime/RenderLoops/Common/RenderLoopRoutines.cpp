/*
 * Copies the lighting a render starts from, reports which part of the draw state changed between
 * two objects, tests whether a node may stay in the batcher's open batch, and draws a viewport
 * quad. The comparisons return 0 for a match and otherwise a code for the first difference found.
 * The join test is the one with a memory: it stores each tested block's id and fit in the batcher,
 * so its answer for a node can depend on the nodes tested before.
 */
#include "Runtime/RenderLoops/Common/RenderLoopRoutines.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Lighting/RenderSettings.h"
#include "Runtime/Cameras/Probes/LightProbes.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/RenderLoops/Batching/ObjectBatcher.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"

// --- The lighting environment ----------------------------------------------------------------------

void SnapshotLightingEnvironment(LightingEnvironment& environment, const LightProbes* probes, int lightmapMode,
                                 const RenderSettings* renderSettings)
{
    // Reset first, so null arguments leave the defaults and a reused environment keeps nothing of
    // an earlier render.
    environment = LightingEnvironment();
    if (renderSettings != nullptr)
        std::memcpy(environment.ambientSH, renderSettings->GetAmbientProbeInUse().sh, sizeof(environment.ambientSH));
    environment.lightmapMode = lightmapMode;
    // A probe set with a count of 0 is treated like null, so hasLightProbes is true only with a
    // non-null pointer.
    if (probes != nullptr && probes->GetProbeCount() > 0)
    {
        environment.lightProbes = probes;
        environment.hasLightProbes = true;
        environment.hasProbeOcclusion = probes->HasOcclusion();
    }
}

// --- Draw-state comparison ------------------------------------------------------------------------

int CompareDrawStateNoStencil(const DrawStateKey& current, const DrawStateKey& last)
{
    // The order fixes the code: with equal materials but a different pass and a different drawKey
    // the result is 2, not 3.
    if (current.material != last.material)
        return 1;
    if (current.pass != last.pass)
        return 2;
    return current.drawKey != last.drawKey ? 3 : 0;
}

int CompareDrawState(const DrawStateKey& current, const DrawStateKey& last)
{
    if (int difference = CompareDrawStateNoStencil(current, last))
        return difference;
    return current.stencilRef != last.stencilRef ? 4 : 0;
}

// --- The batcher's join test ----------------------------------------------------------------------

int CanJoinCurrentBatch(ObjectBatcher& batcher, const VisibleRenderer& node, std::uint32_t batchFlags)
{
    // Tested before the batch values, so even an equal value can't join an instanced batch of
    // another request mode. batchFlags of 4 gives mode 2 here.
    if ((batcher.instancingFlags & kBatcherInstanced) != 0 &&
        ((batchFlags >> 1) & 3u) != ((batcher.instancingFlags >> kBatcherInstancingRequestShift) & 3u))
        return kBatchBreakInstancingMode;
    if (node.batchValue == batcher.batchValue)
        return kBatchJoins;
    if (!batcher.instancingActive)
        return kBatchBreakDifferentBatchValue;
    // Read before the flag is overwritten below, because the final answer needs the old fit as
    // well as the new one.
    const bool fitted = (batcher.instancingFlags & kBatcherPropertyBlockFits) != 0;
    if (node.propertyBlockID == batcher.propertyBlockID)
        return fitted ? kBatchJoins : kBatchBreakPropertyBlockMismatch;
    batcher.propertyBlockID = node.propertyBlockID;
    // Id 0 counts as fitting without reading the sheet.
    const bool fits = node.propertyBlockID == 0 || batcher.PropertyBlockFits(node.settings.propertySheet);
    batcher.instancingFlags =
        std::uint8_t((batcher.instancingFlags & ~kBatcherPropertyBlockFits) | (fits ? kBatcherPropertyBlockFits : 0));
    // After a block that didn't fit, one that does still breaks the batch, but its fit is now
    // recorded, so a following node with the same id joins.
    return fitted && fits ? kBatchJoins : kBatchBreakPropertyBlockMismatch;
}

// --- Viewport quads --------------------------------------------------------------------------------------

void DrawViewportQuad(GfxDevice& device, const Camera& camera, int channels, const Rectf& rect, float depth)
{
    const float corners[4][2] = {{rect.x, rect.y},
                                 {rect.x, rect.y + rect.height},
                                 {rect.x + rect.width, rect.y + rect.height},
                                 {rect.x + rect.width, rect.y}};
    device.ImmediateBegin(kPrimitiveQuads, channels);
    for (const auto& corner : corners)
    {
        const Vector3f world = camera.ViewportToWorldPoint(Vector3f(corner[0], corner[1], depth));
        device.ImmediateNormal(world.x, world.y, world.z);
        device.ImmediateVertex(corner[0], corner[1], 0.0f);
    }
    device.ImmediateEnd();
}

bool IsLightModeDisabled(const dynamic_array<std::int32_t>& disabledPassTags, int lightMode)
{
    const std::int32_t tag = GetLightModeTagID(lightMode);
    return std::find(disabledPassTags.begin(), disabledPassTags.end(), tag) != disabledPassTags.end();
}
