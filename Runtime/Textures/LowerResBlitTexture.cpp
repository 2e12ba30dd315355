/*
 * Registers the class and, on release, unregisters a nonzero id if a device exists, then lets the
 * base class release.
 */
#include "Runtime/Textures/LowerResBlitTexture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

OMBRA_BIND_OBJECT_CLASS(LowerResBlitTexture, nullptr, nullptr, nullptr);

void LowerResBlitTexture::ReleaseDeviceResources()
{
    if (m_TexID != 0)
        if (GfxDevice* device = GetUncheckedGfxDevice())
            device->UnregisterNativeTexture(m_TexID);
    Super::ReleaseDeviceResources();
}
