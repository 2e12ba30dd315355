#include "Runtime/Cameras/Probes/RenderNodeProbes.h"

#include <cstring>

#include "Runtime/Cameras/Probes/LightProbes.h"
#include "Runtime/Cameras/Probes/ReflectionProbes.h"
#include "Runtime/CoreServices/MemoryPools/PageAllocator.h"
#include "Runtime/MeshRendering/Renderer/BaseRenderer.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace
{
constexpr int kLightProbesBlend = 1;
constexpr int kLightProbesProxyVolume = 2;

// The anchor's transform when it is loaded; never loads it from disk.
const Transform* ResolveProbeAnchor(std::int32_t anchorID)
{
    if (anchorID == 0)
        return nullptr;
    Object* object = InstanceIDToObjectThreadSafe(anchorID, kLookupLoadedOnly);
    return object != nullptr && object->Is<Transform>() ? static_cast<const Transform*>(object) : nullptr;
}

// The scene's proxy volume for the renderer, -1 none.
int FindProxyVolumeIndex(const BaseRenderer&)
{
    return -1;
}

// The light probes interpolated at a position, searching from the hint
// (which becomes the cell found), copied into the node memory; false (hint
// kept) while the scene has no light probes or no memory could be had.
bool InterpolateLightProbes(const Vector3f& position, std::int32_t& tetrahedron, PageBlock& nodeMemory,
                            const float*& coefficients)
{
    const LightProbes* probes = GetLightProbes();
    if (GetLightProbeCount(probes) == 0)
        return false;
    LightProbeInterpolation at;
    if (!probes->Interpolate(position, tetrahedron, at))
        return false;
    auto* sh = static_cast<float*>(nodeMemory.Append(sizeof(SphericalHarmonicsL2)));
    if (sh == nullptr)
        return false;
    SphericalHarmonicsL2 value;
    probes->GetInterpolatedSH(at, value);
    std::memcpy(sh, value.sh, sizeof(value.sh));
    tetrahedron = at.tetrahedron;
    coefficients = sh;
    return true;
}
}  // namespace

void FillRendererNodeProbes(BaseRenderer& renderer, RenderNode& node, PageBlock& nodeMemory)
{
    RenderNodeProbes& probes = node.probes;
    probes = RenderNodeProbes{};
    const Transform* anchor = ResolveProbeAnchor(renderer.m_ProbeAnchor);
    AABB probeBounds;
    int anchorProbe = -1;
    int anchorImportance = -1;
    GetRendererProbeAnchor(anchor, renderer.GetTransformInfoRaw().worldAABB, probeBounds, anchorProbe,
                           anchorImportance);
    probes.reflectionProbeIndices[0] = std::int16_t(anchorProbe);
    probes.reflectionProbeIndices[1] = std::int16_t(anchorImportance);
    probes.reflectionProbeBounds = probeBounds;
    probes.lightProbeProxyVolumeIndex = std::int16_t(FindProxyVolumeIndex(renderer));

    int usage = renderer.GetLightProbeUsage();
    if (usage == kLightProbesProxyVolume && probes.lightProbeProxyVolumeIndex == -1)
        usage = kLightProbesBlend;  // no volume: lit by blended probes
    if (usage != kLightProbesBlend && usage != kLightProbesProxyVolume)
        return;
    probes.lightProbeUsage = std::uint32_t(usage);
    if ((renderer.GetRendererFlags() & kCustomProbeBit) != 0)
    {
        // The caller supplies the probe values: only the hint is kept.
        probes.lightProbeTetrahedron = renderer.m_LightProbeTetrahedron;
        return;
    }
    const Vector3f position =
        anchor != nullptr ? anchor->GetPosition() : renderer.GetTransformInfoRaw().worldAABB.m_Center;
    std::int32_t tetrahedron = renderer.m_LightProbeTetrahedron;
    const float* coefficients = nullptr;
    if (InterpolateLightProbes(position, tetrahedron, nodeMemory, coefficients))
    {
        renderer.m_LightProbeTetrahedron = tetrahedron;
        probes.lightProbeCoefficients = coefficients;
    }
    probes.lightProbeTetrahedron = renderer.m_LightProbeTetrahedron;
}
