#include "Runtime/Player/Loop/LoopGfxDevice.h"

#include "Runtime/CoreServices/Startup/InstalledSlot.h"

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
InstalledSlot<LoopGfxDevice> g_Device{&g_NullDevice};
}  // namespace

LoopGfxDevice& GetLoopGfxDevice()
{
    return *g_Device.Get();
}

LoopGfxDevice* SetLoopGfxDevice(LoopGfxDevice* device)
{
    return g_Device.Set(device);
}

bool IsLoopGfxDeviceInstalled()
{
    return g_Device.IsInstalled();
}
