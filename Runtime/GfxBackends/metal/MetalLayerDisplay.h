#pragma once
// MetalLayerDisplay: a main display for the Metal back end over a
// CAMetalLayer, complete enough to install as the shell's MetalShellHooks.
//
// Contract:
// - LoadMetal asks the system for its default Metal device (the shell's "does
//   Metal load and give a device" question); false when there is none, and
//   the shell then chooses OpenGL ES.
// - InitRendering (called by the device factory) makes the layer, the command
//   queue and the display's depth (Depth32Float) and stencil (Stencil8)
//   textures at the display size, and fills the two display surfaces: colour
//   and depth back-buffer records with one sample.
// - StartFrameRendering takes the layer's next drawable; its texture is the
//   colour surface's main texture until the next frame (none when no
//   drawable came free). EndFrameRendering presents that drawable on the
//   device's command buffer.
// - Resize applies from the next frame (new drawables, new depth textures).
// - Main thread or the device's thread, one at a time.

#include <cstdint>

#include "Platform/Metal/MetalObject.h"
#include "Runtime/GfxBackends/metal/MetalShellHooks.h"
#include "Runtime/GfxBackends/metal/Textures/RenderSurfaceMetal.h"

namespace metal
{
class CAMetalLayer;
class CAMetalDrawable;
}  // namespace metal

class MetalLayerDisplay final : public MetalShellHooks
{
public:
    MetalLayerDisplay(int width, int height);
    ~MetalLayerDisplay() override;
    MetalLayerDisplay(const MetalLayerDisplay&) = delete;
    MetalLayerDisplay& operator=(const MetalLayerDisplay&) = delete;

    bool LoadMetal();
    // Uses a device made elsewhere (tests); retained.
    void UseDevice(metal::MTLDevice* device);
    void Resize(int width, int height);

    void InitRendering() override;
    metal::MTLDevice* GetDevice() override { return m_Device.Get(); }
    metal::MTLCommandQueue* GetCommandQueue() override { return m_Queue.Get(); }
    RenderSurfaceMetal* GetMainDisplayColorSurface() override;
    RenderSurfaceMetal* GetMainDisplayDepthSurface() override;
    void StartFrameRendering() override;
    void EndFrameRendering(metal::MTLCommandBuffer* commandBuffer) override;
    void OnPresent(const MetalFramePresentInfo& info) override { m_LastPresent = info; }

    metal::CAMetalLayer* GetLayer() const { return m_Layer.Get(); }
    const MetalFramePresentInfo& GetLastPresent() const { return m_LastPresent; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }

private:
    void MakeDepthTextures();

    metal::Ref<metal::MTLDevice> m_Device;
    metal::Ref<metal::MTLCommandQueue> m_Queue;
    metal::Ref<metal::CAMetalLayer> m_Layer;
    metal::Ref<metal::CAMetalDrawable> m_Drawable;
    RenderSurfaceMetal m_Color;
    RenderSurfaceMetal m_Depth;
    int m_Width;
    int m_Height;
    bool m_Initialized = false;
    MetalFramePresentInfo m_LastPresent;
};
