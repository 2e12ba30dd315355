#include "Runtime/Cameras/Camera/RenderLoopHooks.h"

#include "Runtime/Cameras/Lighting/SharedLightData.h"

namespace
{
// Every entry does nothing while the render loops are not installed.
RenderLoopHooks s_NullRenderLoopHooks;
}  // namespace

InstalledSlot<RenderLoopHooks> g_RenderLoopHooks{&s_NullRenderLoopHooks};

float RenderLoopHooks::PrecalcLightValues(SharedLightData& light)
{
    return light.areaRange;
}

std::uint32_t RenderLoopHooks::GetLightBakeFlags(const SharedLightData& light)
{
    return std::uint32_t(light.bakeTypeBits);
}
