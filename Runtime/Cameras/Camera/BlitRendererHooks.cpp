/*
 * Passes blits from the renderers' hooks table to the free functions of the same names. The
 * leading :: matters: without it, BlitTexture would call itself.
 */
#include "Runtime/Cameras/Camera/BlitRendererHooks.h"

#include "Runtime/Cameras/Camera/Blit.h"

void BlitRendererHooks::BlitTexture(ShaderPassState& state, Texture* source, RenderTexture* destination,
                                    int32_t depthSlice)
{
    ::BlitTexture(state, source, destination, depthSlice);
}

// The hook has no scale or offset parameter, so material blits made through it use the defaults of
// 1 and 0.
void BlitRendererHooks::BlitMaterialPasses(ShaderPassState& state, Texture* source, RenderTexture* destination,
                                           int32_t depthSlice, const SharedMaterialData& material, Shader* shader,
                                           int32_t pass, uint32_t flags, int32_t cubeFace)
{
    ::BlitMaterialPasses(state, source, destination, depthSlice, material, "(Unknown material)", shader, pass, flags,
                         cubeFace, kBlitScale, kBlitOffset);
}
