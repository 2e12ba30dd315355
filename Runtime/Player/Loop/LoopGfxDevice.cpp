#include "Runtime/Player/Loop/LoopGfxDevice.h"

namespace
{
// What the loop sees of a missing device: everything succeeds, nothing is
// drawn, and frames are presented (to nowhere) at the end of each loop.
class NullLoopGfxDevice final : public LoopGfxDevice
{
public:
    bool IsValidState() override { return true; }
    GfxPresentMode GetPresentMode() override { return kGfxPresentAfterDraw; }
    GfxDeviceRenderer GetRenderer() override { return kGfxRendererNull; }
    bool IsInsideFrame() override { return false; }
    void EndFrame() override {}
    void PresentFrame() override {}
    void ResetFrameStats() override {}
};

NullLoopGfxDevice g_NullDevice;
LoopGfxDevice* g_Installed = nullptr;
}  // namespace

LoopGfxDevice& GetLoopGfxDevice()
{
    return g_Installed != nullptr ? *g_Installed : g_NullDevice;
}

LoopGfxDevice* SetLoopGfxDevice(LoopGfxDevice* device)
{
    LoopGfxDevice* previous = g_Installed;
    g_Installed = device;
    return previous;
}

bool IsLoopGfxDeviceInstalled()
{
    return g_Installed != nullptr;
}
