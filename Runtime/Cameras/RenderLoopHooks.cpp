#include "Runtime/Cameras/RenderLoopHooks.h"

namespace
{
// Every entry does nothing while the render loops are not installed.
RenderLoopHooks s_NullRenderLoopHooks;
}  // namespace

InstalledSlot<RenderLoopHooks> g_RenderLoopHooks{&s_NullRenderLoopHooks};
