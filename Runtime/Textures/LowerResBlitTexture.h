#pragma once
// LowerResBlitTexture: a texture object that owns no GPU memory. It names, by
// its texture id, a device texture made elsewhere, with its own size, so that
// blits can sample a lower-resolution copy through the texture interfaces.
//
// Contract: it never uploads or deletes a device texture. Cleaning it up
// removes only its id's entry from the device's texture-id map; that removal
// is sent to the device as an operation (GfxDevice::UnregisterNativeTexture),
// so only the thread running the real device writes the map.

#include "Runtime/Textures/Texture.h"

class LowerResBlitTexture : public Texture
{
public:
    OMBRA_OBJECT_CLASS(LowerResBlitTexture, Texture)

    LowerResBlitTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

    void ReleaseDeviceResources() override;
    void ApplySettings() override {}
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    TextureDimensionValue GetDimension() const override { return kTexDim2D; }

    void SetSize(int width, int height)
    {
        m_Width = width;
        m_Height = height;
    }

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};
