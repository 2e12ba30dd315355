#pragma once
// GfxDeviceMetal: the Metal implementation of the graphics device.
//
// Contract:
// - CreateGfxDeviceMetal (the factory) looks the descriptor classes up, lets
//   the shell's main display initialise rendering, takes the shell's Metal
//   device, fills GraphicsCaps and constructs the device; null (caps
//   untouched) when the shell has no Metal device. Construction ends with the
//   plug-in device event (Metal device, 16, 0); destruction begins with
//   (null, 16, 1).
// - Every operation runs on the thread that owns the device (the render
//   thread when threaded, else the main thread). Command-buffer completion
//   handlers run on the Metal thread and only store the completed frame
//   number and signal the frames-in-flight semaphore.
// - Frames: a command buffer exists from BeginMetalFrame to the commit in
//   EndMetalFrame; PresentFrame presents through the shell, commits, and
//   begins the next frame at once, so the back buffer is the render target
//   and a command buffer exists before any rendering of a frame. At most
//   kMetalFramesInFlight frames are committed and not completed; the next one
//   waits in EndMetalFrame.
// - Render passes open lazily: at the first clear (through load actions), or
//   when a later step needs the encoder (EnsureMetalRenderPass); they close at
//   a render-target change, present, and the operations that need the GPU
//   outside a pass. A SetRenderTargets with the active surfaces, mip, face,
//   slice and count keeps the open pass whatever its load and store actions.
// - Viewport and scissor are asked in the engine's bottom-up pixels; on the
//   back buffer they are flipped to the top-down rows Metal uses.
// - Operations not yet backed by Metal objects (buffers, programs, textures,
//   draws) keep the null device's bookkeeping behaviour.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Platform/Metal/MetalObject.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"

namespace metal
{
class MTLDevice;
class MTLCommandQueue;
class MTLCommandBuffer;
class MTLRenderCommandEncoder;
class MTLComputeCommandEncoder;
class MTLRenderPassDescriptor;
class MTLLibrary;
class MTLFunction;
class MTLRenderPipelineState;
class MTLDepthStencilState;
class MTLBuffer;
class MTLTexture;
}  // namespace metal

class MetalBoundedSemaphore;

constexpr int kMetalFramesInFlight = 4;

// The command buffer of the frame and the encoders recording into it.
class MetalCommandState
{
public:
    metal::MTLCommandBuffer* GetCommandBuffer() const { return m_CommandBuffer.Get(); }
    metal::MTLRenderCommandEncoder* GetRenderEncoder() const { return m_RenderEncoder; }
    metal::MTLComputeCommandEncoder* GetComputeEncoder() const { return m_ComputeEncoder; }
    metal::MTLRenderPassDescriptor* GetPassDescriptor() const { return m_PassDescriptor.Get(); }

    // A new command buffer from the queue, enqueued; false when the queue
    // gave none.
    bool NewMetalCommandBuffer(metal::MTLCommandQueue* queue);
    // Ends the compute encoder, commits (waiting for completion when asked)
    // and forgets the buffer.
    void CommitMetalCommandBuffer(bool wait);
    void EndMetalComputeEncoder();
    void SetComputeEncoder(metal::MTLComputeCommandEncoder* encoder) { m_ComputeEncoder = encoder; }
    void BeginMetalRenderEncoder(metal::MTLRenderPassDescriptor* descriptor);
    void EndMetalRenderEncoder();

private:
    metal::Ref<metal::MTLCommandBuffer> m_CommandBuffer;
    metal::MTLRenderCommandEncoder* m_RenderEncoder = nullptr;  // kept alive by the command buffer
    metal::MTLComputeCommandEncoder* m_ComputeEncoder = nullptr;
    metal::Ref<metal::MTLRenderPassDescriptor> m_PassDescriptor;
};

// The render targets the device draws into now.
struct MetalActiveRenderTargets
{
    RenderTargetSetup setup;
    RectInt viewport;  // in pixels of the target, flipped for the back buffer
    RectInt scissor;
    bool passOpen = false;
};

// What the completion handlers share with the device; it outlives the
// device while a handler may still run.
struct MetalFrameSync;

class GfxDeviceMetal : public NullGfxDevice
{
public:
    // `device` is the shell's Metal device (not owned; it outlives this object).
    explicit GfxDeviceMetal(metal::MTLDevice* device);
    ~GfxDeviceMetal() override;

    metal::MTLDevice* GetMetalDevice() const { return m_Device; }

    // --- state ----------------------------------------------------------------------
    void InvalidateState() override;
    void Clear(int clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool enable) override;
    void SetSRGBWrite(bool enable) override { m_SRGBWrite = enable; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetWireframe(bool enable) override { m_RenderModeLines = enable; }
    bool GetWireframe() override { return m_RenderModeLines; }
    void SetOddNegativeScale(bool oddNegativeScale) override { m_OddNegativeScale = oddNegativeScale; }
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() override { return m_RequestedViewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() override { return m_ScissorEnabled; }
    RectInt GetScissorRect() override { return m_RequestedScissor; }

    // --- render surfaces ----------------------------------------------------------------
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() override { return m_Active.setup.depth; }
    int GetActiveRenderTargetCount() override { return m_Active.setup.colorCount; }
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    std::size_t GetRenderSurfaceSize(bool color) override { return sizeof(RenderSurfaceMetal); }
    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void SetRenderSurfaceMSAAMode(RenderSurfaceBase* surface, int mode) override;
    void GenerateRenderSurfaceMips(RenderSurfaceHandle surface) override;
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;

    // --- frames ---------------------------------------------------------------------------
    bool IsReadyToRender() override { return true; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() override { return true; }
    void FinishRendering() override {}
    void ReloadResources() override {}
    void* GetNativeDevicePointer() override { return m_Device; }

    // --- what the other Metal parts and the shell use ----------------------------------
    // Takes the shell's command queue and makes a command buffer when there is
    // none; false when none could be made.
    bool EnsureCommandBuffer();
    void EnsureMetalRenderPass();
    void StartMetalRenderPass(int clearFlags, const ColorRGBAf& color, float depth, int stencil);
    void EndMetalRenderPass();
    // Ends the render encoder only: the active set-up stays and the next draw
    // opens a new pass on it with its load actions.
    void EndMetalRenderEncoder();
    void SetMetalRenderTargets(const RenderTargetSetup& setup);
    void BeginMetalFrame(RenderSurfaceMetal* color, RenderSurfaceMetal* depth);
    void EndMetalFrame();
    // The frame-local work that ends a frame (constant and scratch buffers);
    // read-back runs it before it commits and waits.
    void EndMetalFrameResources() {}
    // Clears the open pass's targets by drawing a quad.
    void MetalClearWithDraw(int clearFlags, const ColorRGBAf& color);

    MetalCommandState& GetCommandState() { return m_Commands; }
    metal::MTLCommandBuffer* GetCurrentCommandBuffer() const { return m_Commands.GetCommandBuffer(); }
    const MetalActiveRenderTargets& GetActiveRenderTargets() const { return m_Active; }
    RenderSurfaceMetal& GetBackBufferColorMetal() { return m_BackBufferColorSurface; }
    RenderSurfaceMetal& GetBackBufferDepthMetal() { return m_BackBufferDepthSurface; }
    // Frames begun so far, and the last frame whose GPU work completed.
    int GetCurrentFrameIndex() const;
    int GetCompletedFrameIndex() const;

private:
    void ApplyViewport();
    void ApplyScissor();
    // Flips a rectangle of the active colour surface 0 when it is a back
    // buffer.
    RectInt ToTargetRect(const RectInt& rect) const;
    void ResetReplacedSurfaceModes(const RenderTargetSetup& next);
    metal::MTLRenderPipelineState* GetClearPipeline(int clearFlags);
    metal::MTLDepthStencilState* GetClearDepthStencilState(int clearFlags);

    metal::MTLDevice* m_Device;
    metal::MTLCommandQueue* m_Queue = nullptr;
    MetalCommandState m_Commands;
    MetalActiveRenderTargets m_Active;
    RenderSurfaceMetal m_BackBufferColorSurface;
    RenderSurfaceMetal m_BackBufferDepthSurface;
    std::shared_ptr<MetalFrameSync> m_FrameSync;
    int m_BackBufferFrameStamp = -1;
    bool m_OddNegativeScale = false;
    bool m_RenderModeLines = false;
    bool m_ScissorEnabled = false;
    bool m_SRGBWrite = false;
    bool m_RasterDirty = true;
    bool m_DepthStencilDirty = true;
    bool m_TexturesDirty = true;
    RectInt m_RequestedViewport;
    RectInt m_RequestedScissor;
    metal::Ref<metal::MTLBuffer> m_ConstantColorBuffer;

    // Clearing by drawing: the clear functions and what was built for them.
    metal::Ref<metal::MTLLibrary> m_ClearLibrary;
    metal::Ref<metal::MTLFunction> m_ClearVertexFunction;
    metal::Ref<metal::MTLFunction> m_ClearFragmentFunction;
    bool m_ClearLibraryTried = false;
    std::map<std::vector<std::uint32_t>, metal::Ref<metal::MTLRenderPipelineState>> m_ClearPipelines;
    std::map<int, metal::Ref<metal::MTLDepthStencilState>> m_ClearDepthStencilStates;
};

// The device factory's entry (renderer 16): null when the shell has no Metal
// device (GraphicsCaps untouched) or the framework lacks a descriptor class.
GfxDevice* CreateGfxDeviceMetal();
