/*
 * Copies a texture onto a whole target image by drawing one indexed quad in a render pass of its
 * own. Prepare has to come first: it stores the target and builds a pipeline for its pixel format,
 * while the shader functions, quad buffers and vertex layout are set up once, on the first call.
 * Blit then ends the device's open encoder, records its pass into the device's command buffer and
 * makes the device forget its cached state. Without a source, target or pipeline it returns false
 * and leaves the open encoder alone.
 */
#include "Runtime/GfxBackends/metal/Textures/MetalFinalBlitter.h"

#include "Platform/Metal/MetalCommands.h"
#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalPipelines.h"
#include "Platform/Metal/MetalResources.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxBackends/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

using namespace metal;

// The vertex function passes the quad's position and texture coordinate on;
// the fragment function samples the source with clamped linear filtering.
const char kMetalFinalBlitSource[] =
    "#include <metal_stdlib>\n"
    "using namespace metal;\n"
    "struct AppData\n"
    "{\n"
    "    float4 in_pos [[attribute(0)]];\n"
    "};\n"
    "struct VProgOutput\n"
    "{\n"
    "    float4 out_pos [[position]];\n"
    "    float2 texcoord;\n"
    "};\n"
    "struct FShaderOutput\n"
    "{\n"
    "    half4 frag_data [[color(0)]];\n"
    "};\n"
    "vertex VProgOutput vprog(AppData input [[stage_in]])\n"
    "{\n"
    "    VProgOutput out = { float4(input.in_pos.xy, 0, 1), input.in_pos.zw };\n"
    "    return out;\n"
    "}\n"
    "constexpr sampler blit_tex_sampler(address::clamp_to_edge, filter::linear);\n"
    "fragment FShaderOutput fshader(VProgOutput input [[stage_in]], texture2d<half> tex [[texture(0)]])\n"
    "{\n"
    "    FShaderOutput out = { tex.sample(blit_tex_sampler, input.texcoord) };\n"
    "    return out;\n"
    "}\n";
// sizeof works here because the source is an array and not a pointer. The count includes the
// terminating zero, so the text itself is one byte shorter.
const std::size_t kMetalFinalBlitSourceSize = sizeof(kMetalFinalBlitSource);
// An edit that changes the length of the source stops the build until this number is changed as
// well.
static_assert(sizeof(kMetalFinalBlitSource) == 658, "the final blit's source, with its terminating zero");

namespace
{
// Four corners of (x, y, u, v): the top-left of the target samples v = 0.
const float kFinalBlitQuad[16] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0};
// The triangles 0-1-2 and 2-3-0 share the diagonal from the top-left corner to the bottom-right
// one.
const std::uint16_t kFinalBlitIndices[6] = {0, 1, 2, 2, 3, 0};
}  // namespace

MetalFinalBlitter::MetalFinalBlitter() = default;
MetalFinalBlitter::~MetalFinalBlitter() = default;

// Returns whether both shader functions exist, which is what a pipeline needs. Calls after the
// first also return true when a pipeline is already there.
bool MetalFinalBlitter::MakeResources(MTLDevice& device)
{
    if (m_ResourcesTried)
        return m_Pipeline || (m_VertexFunction && m_FragmentFunction);
    // Set before the attempt, so a library that failed to compile is not compiled again, and its
    // error not logged again, at each Prepare.
    m_ResourcesTried = true;
    MTLError* error = nullptr;
    m_Library = Ref<MTLLibrary>::Adopt(device.NewLibraryWithSource(kMetalFinalBlitSource, nullptr, &error));
    if (error != nullptr)
    {
        if (!m_Library)
            ErrorStringFormat("Metal: Error creating library: %s\n", error->GetLocalizedDescription().c_str());
        // Metal can return a library together with an error object that carries warnings, so the
        // error is released in both cases but logged only when there is no library.
        error->Release();
    }
    if (m_Library)
    {
        m_VertexFunction = Ref<MTLFunction>::Adopt(m_Library->NewFunctionWithName("vprog"));
        m_FragmentFunction = Ref<MTLFunction>::Adopt(m_Library->NewFunctionWithName("fshader"));
    }
    m_Vertices = Ref<MTLBuffer>::Adopt(device.NewBufferWithBytes(kFinalBlitQuad, sizeof(kFinalBlitQuad), 0));
    m_Indices = Ref<MTLBuffer>::Adopt(device.NewBufferWithBytes(kFinalBlitIndices, sizeof(kFinalBlitIndices), 0));
    m_VertexDescriptor = Ref<MTLVertexDescriptor>::Adopt(new MTLVertexDescriptor());
    // One Float4 carries the position in xy and the texture coordinate in zw, as the vertex
    // function reads them from attribute 0.
    m_VertexDescriptor->attributes[0]->format = MTLVertexFormat::Float4;
    m_VertexDescriptor->attributes[0]->offset = 0;
    m_VertexDescriptor->attributes[0]->bufferIndex = 0;
    // Four floats of 4 bytes make one vertex, so the 64-byte quad holds four of them.
    m_VertexDescriptor->layouts[0]->stride = 16;
    m_VertexDescriptor->layouts[0]->stepFunction = MTLVertexStepFunction::PerVertex;
    m_VertexDescriptor->layouts[0]->stepRate = 1;
    return m_VertexFunction && m_FragmentFunction;
}

void MetalFinalBlitter::Prepare(MTLDevice& device, MTLTexture* target)
{
    const bool resources = MakeResources(device);
    // Dropping the target makes Blit return false until the next Prepare. The pipeline stays, but
    // the format test below also asks for a target, so the next Prepare builds it anew.
    if (target == nullptr)
    {
        m_Target = Ref<MTLTexture>();
        return;
    }
    // The pipeline depends only on the target's pixel format.
    const bool sameFormat = m_Target && m_PipelineFormat == target->GetPixelFormat();
    // Assigned after sameFormat is worked out, because that test asks whether there was a target
    // before this call.
    m_Target = Ref<MTLTexture>(target);
    // A pipeline that failed to build is not tried again either, as long as targets of the same
    // format follow each other.
    if (sameFormat)
        return;
    m_PipelineFormat = target->GetPixelFormat();
    // The old pipeline is dropped before the new one is tried. A failure then leaves null, which
    // Blit checks, and not a pipeline made for another format.
    m_Pipeline = Ref<MTLRenderPipelineState>();
    if (!resources)
        return;

    auto descriptor = Ref<MTLRenderPipelineDescriptor>::Adopt(new MTLRenderPipelineDescriptor());
    // Metal wants the pipeline's attachment formats to match the pass, and the pass in Blit has no
    // depth or stencil attachment.
    descriptor->depthAttachmentPixelFormat = MTLPixelFormat::Invalid;
    descriptor->stencilAttachmentPixelFormat = MTLPixelFormat::Invalid;
    descriptor->sampleCount = 1;
    descriptor->colorAttachments[0]->pixelFormat = target->GetPixelFormat();
    descriptor->colorAttachments[0]->blendingEnabled = false;
    descriptor->vertexFunction = m_VertexFunction;
    descriptor->fragmentFunction = m_FragmentFunction;
    descriptor->vertexDescriptor = m_VertexDescriptor;
    descriptor->label = "Final Blit";
    MTLError* error = nullptr;
    m_Pipeline =
        Ref<MTLRenderPipelineState>::Adopt(device.NewRenderPipelineStateWithDescriptor(descriptor.Get(), &error));
    if (!m_Pipeline)
        ErrorStringFormat("Metal: Error creating pipeline state: %s\n%s\n",
                          error != nullptr ? error->GetLocalizedDescription().c_str() : "unknown error", "");
    if (error != nullptr)
        error->Release();
}

bool MetalFinalBlitter::Blit(GfxDeviceMetal& device, MTLTexture* source, std::uint32_t sourceSlice,
                             std::uint32_t sourceLevel, std::uint32_t targetSlice, std::uint32_t targetLevel)
{
    if (source == nullptr || !m_Target || !m_Pipeline)
        return false;

    // The sampling function reads a plain 2-D texture: any other slice, level
    // or texture type is read through a view of that one image.
    Ref<MTLTexture> view(source);
    if (sourceSlice != 0 || sourceLevel != 0 || source->GetTextureType() != MTLTextureType::Type2D)
    {
        if (!GetGraphicsCaps().metal.isIOS90)
        {
            ErrorString("Metal: device doesn't support creating texture view with specific slice and level, skipping "
                        "blit\n");
            return false;
        }
        // Valid levels run from 0 to the count minus 1: with 5 levels, level 5 is refused. The
        // check comes before the view, which is made from these numbers.
        if (sourceLevel >= source->GetMipmapLevelCount() || sourceSlice >= source->GetSliceCount())
        {
            ErrorStringFormat("Metal: blit source slice %u level %u is outside the texture, skipping blit\n",
                              sourceSlice, sourceLevel);
            return false;
        }
        // The view holds one level and one slice. Level 2 of slice 3 becomes level 0 of a plain
        // 2-D texture, which is what the fragment function can sample.
        view = Ref<MTLTexture>::Adopt(source->NewTextureViewWithPixelFormat(
            source->GetPixelFormat(), MTLTextureType::Type2D, sourceLevel, 1, sourceSlice, 1));
        if (!view)
            return false;
    }
    // Like the checks above, this comes before the current encoder is ended, so a refused blit
    // does not break up the device's open pass.
    if (targetLevel >= m_Target->GetMipmapLevelCount() || targetSlice >= m_Target->GetSliceCount())
    {
        ErrorStringFormat("Metal: blit target slice %u level %u is outside the texture, skipping blit\n", targetSlice,
                          targetLevel);
        return false;
    }

    // A command buffer can have one open encoder at a time, so the device's own has to end before
    // this pass begins.
    device.EndMetalRenderEncoder();
    if (!device.EnsureCommandBuffer())
        return false;
    auto pass = Ref<MTLRenderPassDescriptor>::Adopt(new MTLRenderPassDescriptor());
    MTLRenderPassColorAttachmentDescriptor& color = *pass->colorAttachments[0];
    color.texture = m_Target;
    color.slice = targetSlice;
    color.level = targetLevel;
    // The quad covers the whole target and blending is off, so the old contents need not be
    // loaded.
    color.loadAction = MTLLoadAction::DontCare;
    color.storeAction = MTLStoreAction::Store;
    MetalCommandState& commands = device.GetCommandState();
    commands.BeginMetalRenderEncoder(pass.Get());
    MTLRenderCommandEncoder* encoder = commands.GetRenderEncoder();
    if (encoder == nullptr)
    {
        // The pass was already begun in the command state, so it is ended here too before giving
        // up.
        commands.EndMetalRenderEncoder();
        return false;
    }
    encoder->SetRenderPipelineState(m_Pipeline.Get());
    // With culling off, the winding of the two triangles does not matter.
    encoder->SetCullMode(MTLCullMode::None);
    encoder->SetVertexBuffer(m_Vertices.Get(), 0, 0);
    encoder->SetFragmentTexture(view.Get(), 0);
    encoder->DrawIndexedPrimitives(MTLPrimitiveType::Triangle, 6, MTLIndexType::UInt16, m_Indices.Get(), 0, 1);
    device.EndMetalRenderEncoder();
    // The device's next draw sets its own pipeline and states again.
    device.InvalidateState();
    return true;
}
