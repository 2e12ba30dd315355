#pragma once
// The blit entries of the renderers' hooks table: command buffers, which
// live below the cameras, blit through them. The camera code's
// implementation of the table derives from this class and installs itself
// at start-up; the entries forward to the blits (Blit.h) unchanged.

#include "Runtime/MeshRendering/Renderer/RendererHooks.h"

class BlitRendererHooks : public RendererHooks
{
public:
    void BlitTexture(ShaderPassState& state, Texture* source, RenderTexture* destination, int32_t depthSlice) override;
    // The material is named "(Unknown material)" in reports: a command buffer
    // holds its shared data, not the material.
    void BlitMaterialPasses(ShaderPassState& state, Texture* source, RenderTexture* destination, int32_t depthSlice,
                            const SharedMaterialData& material, Shader* shader, int32_t pass, uint32_t flags,
                            int32_t cubeFace) override;
};
