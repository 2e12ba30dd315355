#pragma once
// Command queues, command buffers and the render, compute and blit encoders
// of the Metal stand-in.
//
// Contract:
// - A command buffer goes NotEnqueued → Enqueued → Committed → Scheduled →
//   Completed (or Error). Commit hands it to the device's one serial "GPU"
//   thread, which runs committed buffers in commit order, calls the scheduled
//   handlers, executes the passes, presents its drawables and calls the
//   completed handlers. Every object recorded in a buffer (textures, buffers,
//   states, drawables) stays alive at least until the buffer has completed:
//   the queue keeps the buffer alive until then, so the caller may release it
//   right after Commit. The pass records stay readable while the buffer lives.
// - One encoder at a time per command buffer: making an encoder while another
//   is open, committing with one open, or recording after EndEncoding is a
//   validation error (recorded by the device; the call is ignored).
// - Encoders record. Draws and dispatches are recorded with a copy of every
//   piece of bound state and are not rasterised; load-action clears, store
//   actions (a don't-care store leaves the texture filled with 0xDD bytes, so
//   a lost store shows), multisample resolves, blit copies and mipmap
//   generation are executed on the CPU when the buffer runs.
// - Encoders are created and used on one thread at a time; handlers run on the
//   GPU thread.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "Platform/Metal/MetalObject.h"
#include "Platform/Metal/MetalPipelines.h"
#include "Platform/Metal/MetalResources.h"
#include "Platform/Metal/MetalTypes.h"

namespace metal
{

class MTLCommandBuffer;
class MTLCommandQueue;
class CAMetalDrawable;

// --- render pass descriptors -------------------------------------------------------

class MTLRenderPassAttachmentDescriptor : public MTLObject
{
public:
    Ref<MTLTexture> texture;
    uint32_t level = 0;
    uint32_t slice = 0;
    uint32_t depthPlane = 0;
    MTLLoadAction loadAction = MTLLoadAction::DontCare;
    MTLStoreAction storeAction = MTLStoreAction::DontCare;
    Ref<MTLTexture> resolveTexture;
    uint32_t resolveLevel = 0;
    uint32_t resolveSlice = 0;
    uint32_t resolveDepthPlane = 0;
};

class MTLRenderPassColorAttachmentDescriptor : public MTLRenderPassAttachmentDescriptor
{
public:
    MTLClearColor clearColor{0, 0, 0, 1};
};

class MTLRenderPassDepthAttachmentDescriptor : public MTLRenderPassAttachmentDescriptor
{
public:
    double clearDepth = 1.0;
};

class MTLRenderPassStencilAttachmentDescriptor : public MTLRenderPassAttachmentDescriptor
{
public:
    uint32_t clearStencil = 0;
};

class MTLRenderPassDescriptor : public MTLObject
{
public:
    MTLRenderPassDescriptor();
    std::array<Ref<MTLRenderPassColorAttachmentDescriptor>, kMaxColorAttachments> colorAttachments;
    Ref<MTLRenderPassDepthAttachmentDescriptor> depthAttachment;
    Ref<MTLRenderPassStencilAttachmentDescriptor> stencilAttachment;
};

// --- what encoders record -------------------------------------------------------------

// An attachment as the pass began with it.
struct AttachmentRecord
{
    Ref<MTLTexture> texture;
    uint32_t level = 0, slice = 0, depthPlane = 0;
    MTLLoadAction loadAction = MTLLoadAction::DontCare;
    MTLStoreAction storeAction = MTLStoreAction::DontCare;
    Ref<MTLTexture> resolveTexture;
    uint32_t resolveLevel = 0, resolveSlice = 0, resolveDepthPlane = 0;
    MTLClearColor clearColor;
    double clearDepth = 1.0;
    uint32_t clearStencil = 0;
};

struct BufferBinding
{
    Ref<MTLBuffer> buffer;
    uint32_t offset = 0;
    std::vector<uint8_t> bytes;  // set...Bytes: the bytes themselves, no buffer
};

struct RenderStateRecord
{
    Ref<MTLRenderPipelineState> pipeline;
    Ref<MTLDepthStencilState> depthStencil;
    std::array<BufferBinding, kMaxBufferArguments> vertexBuffers;
    std::array<BufferBinding, kMaxBufferArguments> fragmentBuffers;
    std::array<Ref<MTLTexture>, kMaxTextureArguments> vertexTextures;
    std::array<Ref<MTLTexture>, kMaxTextureArguments> fragmentTextures;
    std::array<Ref<MTLSamplerState>, kMaxSamplerArguments> vertexSamplers;
    std::array<Ref<MTLSamplerState>, kMaxSamplerArguments> fragmentSamplers;
    MTLViewport viewport;
    std::optional<MTLScissorRect> scissor;
    MTLCullMode cullMode = MTLCullMode::None;
    MTLWinding frontFacingWinding = MTLWinding::Clockwise;
    MTLTriangleFillMode triangleFillMode = MTLTriangleFillMode::Fill;
    float depthBias = 0, depthSlopeScale = 0, depthBiasClamp = 0;
    uint32_t frontStencilReference = 0, backStencilReference = 0;
    MTLClearColor blendColor;
};

struct DrawRecord
{
    enum class Kind : uint8_t
    {
        Primitives,
        IndexedPrimitives,
        PrimitivesIndirect,
        IndexedPrimitivesIndirect
    };
    Kind kind = Kind::Primitives;
    MTLPrimitiveType primitiveType = MTLPrimitiveType::Triangle;
    uint32_t vertexStart = 0, vertexCount = 0;
    uint32_t indexCount = 0;
    MTLIndexType indexType = MTLIndexType::UInt16;
    Ref<MTLBuffer> indexBuffer;
    uint32_t indexBufferOffset = 0;
    uint32_t instanceCount = 1;
    int32_t baseVertex = 0;
    uint32_t baseInstance = 0;
    Ref<MTLBuffer> indirectBuffer;
    uint32_t indirectBufferOffset = 0;
    RenderStateRecord state;
};

struct RenderPassRecord
{
    std::string label;
    std::array<AttachmentRecord, kMaxColorAttachments> colorAttachments;
    AttachmentRecord depthAttachment;
    AttachmentRecord stencilAttachment;
    std::vector<DrawRecord> draws;
};

struct ComputeStateRecord
{
    Ref<MTLComputePipelineState> pipeline;
    std::array<BufferBinding, kMaxBufferArguments> buffers;
    std::array<Ref<MTLTexture>, kMaxTextureArguments> textures;
    std::array<Ref<MTLSamplerState>, kMaxSamplerArguments> samplers;
};

struct DispatchRecord
{
    MTLSize threadgroups;
    MTLSize threadsPerThreadgroup;
    Ref<MTLBuffer> indirectBuffer;
    uint32_t indirectBufferOffset = 0;
    ComputeStateRecord state;
};

struct ComputePassRecord
{
    std::string label;
    std::vector<DispatchRecord> dispatches;
};

struct CopyTextureRecord
{
    Ref<MTLTexture> source;
    uint32_t sourceSlice, sourceLevel;
    MTLOrigin sourceOrigin;
    MTLSize sourceSize;
    Ref<MTLTexture> destination;
    uint32_t destinationSlice, destinationLevel;
    MTLOrigin destinationOrigin;
};

struct CopyBufferToTextureRecord
{
    Ref<MTLBuffer> source;
    uint32_t sourceOffset, sourceBytesPerRow, sourceBytesPerImage;
    MTLSize sourceSize;
    Ref<MTLTexture> destination;
    uint32_t destinationSlice, destinationLevel;
    MTLOrigin destinationOrigin;
};

struct CopyTextureToBufferRecord
{
    Ref<MTLTexture> source;
    uint32_t sourceSlice, sourceLevel;
    MTLOrigin sourceOrigin;
    MTLSize sourceSize;
    Ref<MTLBuffer> destination;
    uint32_t destinationOffset, destinationBytesPerRow, destinationBytesPerImage;
};

struct CopyBufferRecord
{
    Ref<MTLBuffer> source;
    uint32_t sourceOffset;
    Ref<MTLBuffer> destination;
    uint32_t destinationOffset;
    uint32_t size;
};

struct FillBufferRecord
{
    Ref<MTLBuffer> buffer;
    uint32_t offset, length;
    uint8_t value;
};

struct GenerateMipmapsRecord
{
    Ref<MTLTexture> texture;
};

using BlitRecord = std::variant<CopyTextureRecord, CopyBufferToTextureRecord, CopyTextureToBufferRecord,
                                CopyBufferRecord, FillBufferRecord, GenerateMipmapsRecord>;

struct BlitPassRecord
{
    std::string label;
    std::vector<BlitRecord> commands;
};

using PassRecord = std::variant<RenderPassRecord, ComputePassRecord, BlitPassRecord>;

// --- encoders -------------------------------------------------------------------------

class MTLCommandEncoder : public MTLObject
{
public:
    void EndEncoding();
    MTLCommandBuffer* GetCommandBuffer() const { return m_CommandBuffer; }
    bool IsEnded() const { return m_Ended; }

protected:
    explicit MTLCommandEncoder(MTLCommandBuffer* buffer) : m_CommandBuffer(buffer) {}
    // False (with a validation error) when the encoder has ended.
    bool CheckOpen(const char* call) const;
    // CheckOpen, and an argument index below `limit`.
    bool CheckIndex(uint32_t index, uint32_t limit, const char* call) const;
    // A binding of bytes given inline (set...Bytes) rather than a buffer.
    static BufferBinding InlineBytes(const void* bytes, uint32_t length);

private:
    virtual void Finish() = 0;

    MTLCommandBuffer* m_CommandBuffer;
    bool m_Ended = false;
};

class MTLRenderCommandEncoder : public MTLCommandEncoder
{
public:
    MTLRenderCommandEncoder(MTLCommandBuffer* buffer, RenderPassRecord pass);

    void SetRenderPipelineState(MTLRenderPipelineState* state);
    void SetDepthStencilState(MTLDepthStencilState* state);
    void SetVertexBuffer(MTLBuffer* buffer, uint32_t offset, uint32_t index);
    void SetVertexBufferOffset(uint32_t offset, uint32_t index);
    void SetVertexBytes(const void* bytes, uint32_t length, uint32_t index);
    void SetFragmentBuffer(MTLBuffer* buffer, uint32_t offset, uint32_t index);
    void SetFragmentBufferOffset(uint32_t offset, uint32_t index);
    void SetFragmentBytes(const void* bytes, uint32_t length, uint32_t index);
    void SetVertexTexture(MTLTexture* texture, uint32_t index);
    void SetFragmentTexture(MTLTexture* texture, uint32_t index);
    void SetVertexSamplerState(MTLSamplerState* sampler, uint32_t index);
    void SetFragmentSamplerState(MTLSamplerState* sampler, uint32_t index);
    void SetViewport(const MTLViewport& viewport);
    void SetScissorRect(const MTLScissorRect& rect);
    void SetCullMode(MTLCullMode mode);
    void SetFrontFacingWinding(MTLWinding winding);
    void SetTriangleFillMode(MTLTriangleFillMode mode);
    void SetDepthBias(float depthBias, float slopeScale, float clamp);
    void SetStencilReferenceValue(uint32_t value);
    void SetStencilReferenceValues(uint32_t front, uint32_t back);
    void SetBlendColor(float red, float green, float blue, float alpha);

    void DrawPrimitives(MTLPrimitiveType type, uint32_t vertexStart, uint32_t vertexCount, uint32_t instanceCount = 1,
                        uint32_t baseInstance = 0);
    void DrawPrimitivesIndirect(MTLPrimitiveType type, MTLBuffer* indirectBuffer, uint32_t indirectBufferOffset);
    void DrawIndexedPrimitives(MTLPrimitiveType type, uint32_t indexCount, MTLIndexType indexType,
                               MTLBuffer* indexBuffer, uint32_t indexBufferOffset, uint32_t instanceCount = 1,
                               int32_t baseVertex = 0, uint32_t baseInstance = 0);
    void DrawIndexedPrimitivesIndirect(MTLPrimitiveType type, MTLIndexType indexType, MTLBuffer* indexBuffer,
                                       uint32_t indexBufferOffset, MTLBuffer* indirectBuffer,
                                       uint32_t indirectBufferOffset);

    const RenderPassRecord& GetRecord() const { return m_Pass; }
    const RenderStateRecord& GetCurrentState() const { return m_State; }

private:
    void Finish() override;
    bool CheckDraw(const char* call) const;
    void Record(DrawRecord draw);

    RenderPassRecord m_Pass;
    RenderStateRecord m_State;
};

class MTLComputeCommandEncoder : public MTLCommandEncoder
{
public:
    explicit MTLComputeCommandEncoder(MTLCommandBuffer* buffer) : MTLCommandEncoder(buffer) {}

    void SetComputePipelineState(MTLComputePipelineState* state);
    void SetBuffer(MTLBuffer* buffer, uint32_t offset, uint32_t index);
    void SetBufferOffset(uint32_t offset, uint32_t index);
    void SetBytes(const void* bytes, uint32_t length, uint32_t index);
    void SetTexture(MTLTexture* texture, uint32_t index);
    void SetSamplerState(MTLSamplerState* sampler, uint32_t index);
    void DispatchThreadgroups(const MTLSize& threadgroups, const MTLSize& threadsPerThreadgroup);
    void DispatchThreadgroupsIndirect(MTLBuffer* indirectBuffer, uint32_t indirectBufferOffset,
                                      const MTLSize& threadsPerThreadgroup);

    const ComputePassRecord& GetRecord() const { return m_Pass; }

private:
    void Finish() override;

    ComputePassRecord m_Pass;
    ComputeStateRecord m_State;
};

class MTLBlitCommandEncoder : public MTLCommandEncoder
{
public:
    explicit MTLBlitCommandEncoder(MTLCommandBuffer* buffer) : MTLCommandEncoder(buffer) {}

    void CopyFromTexture(MTLTexture* source, uint32_t sourceSlice, uint32_t sourceLevel, MTLOrigin sourceOrigin,
                         MTLSize sourceSize, MTLTexture* destination, uint32_t destinationSlice,
                         uint32_t destinationLevel, MTLOrigin destinationOrigin);
    void CopyFromBuffer(MTLBuffer* source, uint32_t sourceOffset, uint32_t sourceBytesPerRow,
                        uint32_t sourceBytesPerImage, MTLSize sourceSize, MTLTexture* destination,
                        uint32_t destinationSlice, uint32_t destinationLevel, MTLOrigin destinationOrigin);
    void CopyFromTexture(MTLTexture* source, uint32_t sourceSlice, uint32_t sourceLevel, MTLOrigin sourceOrigin,
                         MTLSize sourceSize, MTLBuffer* destination, uint32_t destinationOffset,
                         uint32_t destinationBytesPerRow, uint32_t destinationBytesPerImage);
    void CopyFromBuffer(MTLBuffer* source, uint32_t sourceOffset, MTLBuffer* destination, uint32_t destinationOffset,
                        uint32_t size);
    void FillBuffer(MTLBuffer* buffer, uint32_t offset, uint32_t length, uint8_t value);
    void GenerateMipmapsForTexture(MTLTexture* texture);

    const BlitPassRecord& GetRecord() const { return m_Pass; }

private:
    void Finish() override;

    BlitPassRecord m_Pass;
};

// --- command buffers and queues ---------------------------------------------------------

class MTLCommandBuffer : public MTLDeviceChild
{
public:
    using Handler = std::function<void(MTLCommandBuffer&)>;

    MTLCommandBuffer(MTLCommandQueue* queue);
    ~MTLCommandBuffer() override;

    MTLCommandQueue* GetCommandQueue() const { return m_Queue; }
    MTLCommandBufferStatus GetStatus() const;
    // The error of a buffer that ended in Error (owned by the buffer).
    const MTLError* GetError() const { return m_Error.Get(); }

    // Encoders: not owned by the caller (the buffer keeps them until it
    // completes), as the framework hands them out autoreleased. Null, with a
    // validation error, while another encoder is open or after Commit.
    MTLRenderCommandEncoder* RenderCommandEncoderWithDescriptor(const MTLRenderPassDescriptor* descriptor);
    MTLComputeCommandEncoder* ComputeCommandEncoder();
    MTLBlitCommandEncoder* BlitCommandEncoder();

    // Presents the drawable when the buffer has executed.
    void PresentDrawable(CAMetalDrawable* drawable);
    void AddScheduledHandler(Handler handler);
    void AddCompletedHandler(Handler handler);

    void Enqueue();
    void Commit();
    // Block until the buffer reached the state (or ended in Error); return at
    // once for a buffer never committed.
    void WaitUntilScheduled();
    void WaitUntilCompleted();

    // The passes recorded so far, in order (tests read them; stable once the
    // buffer is committed).
    const std::vector<PassRecord>& GetPasses() const { return m_Passes; }

private:
    friend class MTLRenderCommandEncoder;
    friend class MTLComputeCommandEncoder;
    friend class MTLBlitCommandEncoder;
    friend class MTLDevice;
    bool CheckCanEncode(const char* call) const;
    void EncoderEnded(MTLCommandEncoder* encoder, PassRecord pass);
    // The GPU thread's part.
    void Execute();
    void SetStatus(MTLCommandBufferStatus status);

    MTLCommandQueue* m_Queue;
    MTLCommandEncoder* m_OpenEncoder = nullptr;
    std::vector<Ref<MTLCommandEncoder>> m_Encoders;
    std::vector<PassRecord> m_Passes;
    std::vector<Ref<CAMetalDrawable>> m_Drawables;
    std::vector<Handler> m_ScheduledHandlers;
    std::vector<Handler> m_CompletedHandlers;
    Ref<MTLError> m_Error;
    bool m_Committed = false;

    mutable std::mutex m_StatusLock;
    std::condition_variable m_StatusChanged;
    MTLCommandBufferStatus m_Status = MTLCommandBufferStatus::NotEnqueued;
    bool m_Finished = false;  // completed handlers have run
};

class MTLCommandQueue : public MTLDeviceChild
{
public:
    explicit MTLCommandQueue(MTLDevice* device) : MTLDeviceChild(device) {}
    // An owned, new command buffer (null when the device was told to fail it).
    MTLCommandBuffer* CommandBuffer();
};

}  // namespace metal
