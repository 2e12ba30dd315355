/*
 * Both passes accept their arguments and return at once: nothing is drawn, and the scene and the
 * pass state stay exactly as the caller left them.
 */
#include "Runtime/RenderLoops/DepthReplacementPasses.h"

void RenderDepthPassForAll(SharedRendererScene& visible, const ReplacementRecord& replacement, std::uint32_t passFlags,
                           ShaderPassState& passContext)
{
    (void)visible;
    (void)replacement;
    (void)passFlags;
    (void)passContext;
}

void RenderReplacementPassForAll(SharedRendererScene& visible, Shader* shader, const char* tagName,
                                 ShaderPassState& passContext)
{
    (void)visible;
    (void)shader;
    (void)tagName;
    (void)passContext;
}
