#pragma once
// MetalFinalBlitter: copies one slice and level of a texture over the whole
// of one slice and level of a target texture by drawing a full-screen quad
// with linear filtering. The shell puts an offscreen image onto the display
// with it, and texture copies between formats a blit encoder cannot convert
// draw through it.
//
// Contract:
// - Prepare before Blit, with the texture that Blit then draws into. The
//   library, quad buffers and vertex layout are made on the first Prepare;
//   the pipeline is made again only when the target's pixel format changes
//   (a pipeline that failed for a format is not tried again for it).
// - Blit ends any open render encoder, draws in a pass of its own and ends
//   it: afterwards no render pass is open on the device.
// - Device thread only. The blitter keeps objects of the Metal device: the
//   engine device owns its blitters and destroys them before that device.

#include <cstdint>

#include "Platform/Metal/MetalObject.h"
#include "Platform/Metal/MetalTypes.h"

namespace metal
{
class MTLDevice;
class MTLTexture;
class MTLBuffer;
class MTLFunction;
class MTLLibrary;
class MTLVertexDescriptor;
class MTLRenderPipelineState;
}  // namespace metal

class GfxDeviceMetal;

class MetalFinalBlitter
{
public:
    MetalFinalBlitter();
    ~MetalFinalBlitter();
    MetalFinalBlitter(const MetalFinalBlitter&) = delete;
    MetalFinalBlitter& operator=(const MetalFinalBlitter&) = delete;

    void Prepare(metal::MTLDevice& device, metal::MTLTexture* target);
    // Draws the source's (slice, level) into the prepared target's
    // (slice, level); false when nothing was drawn (no pipeline, no target,
    // no view of the source's slice and level, no command buffer).
    bool Blit(GfxDeviceMetal& device, metal::MTLTexture* source, std::uint32_t sourceSlice, std::uint32_t sourceLevel,
              std::uint32_t targetSlice, std::uint32_t targetLevel);

    metal::MTLRenderPipelineState* GetPipeline() const { return m_Pipeline.Get(); }
    metal::MTLTexture* GetTarget() const { return m_Target.Get(); }

private:
    bool MakeResources(metal::MTLDevice& device);

    bool m_ResourcesTried = false;
    metal::Ref<metal::MTLLibrary> m_Library;
    metal::Ref<metal::MTLFunction> m_VertexFunction;
    metal::Ref<metal::MTLFunction> m_FragmentFunction;
    metal::Ref<metal::MTLBuffer> m_Vertices;
    metal::Ref<metal::MTLBuffer> m_Indices;
    metal::Ref<metal::MTLVertexDescriptor> m_VertexDescriptor;
    metal::Ref<metal::MTLRenderPipelineState> m_Pipeline;
    metal::Ref<metal::MTLTexture> m_Target;
    metal::MTLPixelFormat m_PipelineFormat = metal::MTLPixelFormat::Invalid;
};

// The program text the blitter compiles (with its terminating zero).
extern const char kMetalFinalBlitSource[];
extern const std::size_t kMetalFinalBlitSourceSize;
