/*
 * Drives the command path from queue to completed buffer and checks status order, object lifetime,
 * what passes do to texture bytes, recorded draw state, blits, injected failures and the trace
 * text. The usual path is to take a buffer from the fixture's queue, open an encoder, record, end
 * it, commit, wait, and then read textures, recorded passes or the list of validation errors. The
 * wait matters because buffers run on a GPU thread, and results read earlier would race with it.
 * Tests that need work to stay unfinished pause the device before they commit and resume it
 * afterwards.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "Platform/Metal/MetalExecution.h"
#include "Platform/Metal/MetalTrace.h"
#include "Platform/Metal/Tests/MetalTestSupport.h"
#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"

namespace metal_command_tests
{

using namespace metal;
using metal_test_support::MetalDeviceTest;
using testsupport::DeadlockGuard;

// Gives each test its own queue on the fixture's device. Buffers of one queue run in commit order,
// which several tests depend on.
class MetalCommands : public MetalDeviceTest
{
protected:
    MetalCommands() : m_Queue(Ref<MTLCommandQueue>::Adopt(Device().NewCommandQueue())) {}

    Ref<MTLCommandBuffer> NewBuffer() { return Ref<MTLCommandBuffer>::Adopt(m_Queue->CommandBuffer()); }

    // Builds the smallest pipeline the draw tests need: two functions with constant results and
    // one colour format, RGBA8Unorm, that matches their targets. The errors aren't examined here.
    Ref<MTLRenderPipelineState> MakePipeline()
    {
        MTLError* error = nullptr;
        auto library = Ref<MTLLibrary>::Adopt(Device().NewLibraryWithSource(
            "vertex float4 vs(uint id [[vertex_id]]) { return 0; }\nfragment half4 fs() { return 1; }", nullptr,
            &error));
        auto d = Ref<MTLRenderPipelineDescriptor>::Adopt(new MTLRenderPipelineDescriptor());
        d->vertexFunction = Ref<MTLFunction>::Adopt(library->NewFunctionWithName("vs"));
        d->fragmentFunction = Ref<MTLFunction>::Adopt(library->NewFunctionWithName("fs"));
        d->colorAttachments[0]->pixelFormat = MTLPixelFormat::RGBA8Unorm;
        return Ref<MTLRenderPipelineState>::Adopt(Device().NewRenderPipelineStateWithDescriptor(d.Get(), &error));
    }

    // One pass over one colour texture with the given actions.
    void RunPass(MTLTexture* color, MTLLoadAction load, MTLStoreAction store, MTLClearColor clear = {},
                 MTLTexture* resolve = nullptr)
    {
        auto pass = Ref<MTLRenderPassDescriptor>::Adopt(new MTLRenderPassDescriptor());
        pass->colorAttachments[0]->texture = color;
        pass->colorAttachments[0]->loadAction = load;
        pass->colorAttachments[0]->storeAction = store;
        pass->colorAttachments[0]->clearColor = clear;
        pass->colorAttachments[0]->resolveTexture = resolve;
        Ref<MTLCommandBuffer> buffer = NewBuffer();
        // The encoder is used through a plain pointer and not adopted, unlike the buffer it comes
        // from.
        MTLRenderCommandEncoder* encoder = buffer->RenderCommandEncoderWithDescriptor(pass.Get());
        // A fatal failure leaves only this helper, before anything is committed; the calling test
        // continues with its next line.
        ASSERT_NE(encoder, nullptr);
        encoder->EndEncoding();
        buffer->Commit();
        // Waiting here lets callers read the texture's bytes as soon as RunPass returns.
        buffer->WaitUntilCompleted();
    }

    Ref<MTLCommandQueue> m_Queue;
};

TEST_F(MetalCommands, BuffersRunInCommitOrderThroughEveryStatusOnTheGpuThread)
{
    DeadlockGuard guard("command buffer order");
    // Guards order and handlerThread, which the handlers write on another thread than the one that
    // checks them.
    std::mutex lock;
    std::vector<int> order;
    std::thread::id handlerThread;
    std::vector<Ref<MTLCommandBuffer>> buffers;
    for (int i = 0; i < 20; ++i)
    {
        Ref<MTLCommandBuffer> buffer = NewBuffer();
        EXPECT_EQ(buffer->GetStatus(), MTLCommandBufferStatus::NotEnqueued);
        // i is captured by value because the handler may run when the loop has moved on; the rest
        // are locals of the test, which outlive the handlers thanks to the wait at the end.
        buffer->AddScheduledHandler([&, i](MTLCommandBuffer& b) {
            EXPECT_EQ(b.GetStatus(), MTLCommandBufferStatus::Scheduled);
            std::lock_guard<std::mutex> g(lock);
            order.push_back(i);
        });
        buffer->AddCompletedHandler([&, i](MTLCommandBuffer& b) {
            EXPECT_EQ(b.GetStatus(), MTLCommandBufferStatus::Completed);
            std::lock_guard<std::mutex> g(lock);
            // Scheduling adds i and completion 100 + i, so both events of a buffer can be told
            // apart in one list.
            order.push_back(100 + i);
            handlerThread = std::this_thread::get_id();
        });
        // Commit alone would do, as other tests show; the explicit call makes the Enqueued status
        // visible.
        buffer->Enqueue();
        EXPECT_EQ(buffer->GetStatus(), MTLCommandBufferStatus::Enqueued);
        buffer->Commit();
        buffers.push_back(buffer);
    }
    // Waiting for the last buffer is enough only because they run in commit order, the very rule
    // under test.
    buffers.back()->WaitUntilCompleted();
    std::lock_guard<std::mutex> g(lock);
    // Two entries for each of 20 buffers. This has to be a fatal check, since the loop below
    // indexes up to 39.
    ASSERT_EQ(order.size(), 40u);
    for (int i = 0; i < 20; ++i)
    {
        // Strict alternation 0, 100, 1, 101, ...: buffer 3 must be at order[6] = 3 and order[7] =
        // 103. A buffer scheduled before its predecessor completed would break the pattern.
        EXPECT_EQ(order[2 * i], i);
        EXPECT_EQ(order[2 * i + 1], 100 + i);
    }
    EXPECT_NE(handlerThread, std::this_thread::get_id());
}

TEST_F(MetalCommands, RecordedObjectsLiveUntilTheBufferCompletes)
{
    DeadlockGuard guard("retained resources");
    // Paused so that the buffer can't finish, and release what it holds, before the count is
    // taken.
    Device().PauseExecution();
    // Taken after the fixture has made its queue, so the difference shows only what this test
    // adds.
    int before = Device().LiveObjectCount();
    Ref<MTLCommandBuffer> buffer = NewBuffer();
    {
        // The block ends the test's own reference to the texture; from then on the recorded blit
        // is what keeps it alive.
        Ref<MTLTexture> texture = MakeTexture(MTLPixelFormat::RGBA8Unorm, 2, 2);
        MTLBlitCommandEncoder* blit = buffer->BlitCommandEncoder();
        blit->GenerateMipmapsForTexture(texture.Get());
        blit->EndEncoding();
    }
    buffer->Commit();
    buffer = {};  // the caller lets go right after commit
    // The two are the command buffer and the texture, so the encoder doesn't add to the count.
    EXPECT_EQ(Device().LiveObjectCount(), before + 2) << "the buffer and its texture wait for the GPU";
    Device().ResumeExecution();
    // No reference to the buffer is left to wait on, so the test waits for the whole device.
    Device().WaitUntilIdle();
    EXPECT_EQ(Device().LiveObjectCount(), before);
}

// A device that says when it ends.
class WatchedDevice final : public MTLDevice
{
public:
    // The flag is held by reference and must outlive the device, which may end on the GPU thread.
    // The tests therefore declare it before the device.
    explicit WatchedDevice(std::atomic<bool>& ended) : MTLDevice(MTLDeviceOptions()), m_Ended(ended) {}
    ~WatchedDevice() override { m_Ended = true; }

private:
    std::atomic<bool>& m_Ended;
};

// Objects made from a device hold it, as the framework's do: its owner may
// let go first, and the device ends with the last of them -- a command
// buffer released after it, or one still running on the GPU thread.
TEST(MetalDeviceLifetime, ADeviceLivesUntilTheLastObjectMadeFromItGoes)
{
    DeadlockGuard guard("device lifetime");
    {
        std::atomic<bool> ended{false};
        auto device = Ref<MTLDevice>::Adopt(new WatchedDevice(ended));
        auto queue = Ref<MTLCommandQueue>::Adopt(device->NewCommandQueue());
        auto buffer = Ref<MTLCommandBuffer>::Adopt(queue->CommandBuffer());
        // Device and queue are released in the order opposite to the usual one, leaving the
        // uncommitted buffer as the last holder.
        device = {};
        queue = {};
        EXPECT_FALSE(ended) << "the buffer holds its device";
        buffer = {};
        EXPECT_TRUE(ended);
    }
    {
        std::atomic<bool> ended{false};
        std::atomic<bool> completed{false};
        auto device = Ref<MTLDevice>::Adopt(new WatchedDevice(ended));
        // Kept to resume the device once the Ref is gone. It stays valid because the paused,
        // committed buffer still holds the device.
        MTLDevice* raw = device.Get();
        // Must come before the commit; otherwise the buffer could run and release the device
        // before the check that it hasn't ended.
        raw->PauseExecution();
        {
            // Queue and buffer go out of scope at the end of this block, so only the pending
            // execution is left to hold the device.
            auto queue = Ref<MTLCommandQueue>::Adopt(device->NewCommandQueue());
            auto buffer = Ref<MTLCommandBuffer>::Adopt(queue->CommandBuffer());
            buffer->AddCompletedHandler([&](MTLCommandBuffer&) { completed = true; });
            buffer->Commit();
        }
        device = {};
        EXPECT_FALSE(ended) << "the committed buffer holds its device";
        // Still alive: the committed buffer holds it. It ends on the GPU
        // thread once the buffer has run and gone.
        raw->ResumeExecution();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Polls the flag because no object is left to wait on: calling into the device could reach
        // it after its end. The deadline of ten seconds turns a device that never ends into a
        // failed check.
        while (!ended && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The handler belongs to the buffer, and the buffer held the device, so completion has to
        // come before the end.
        EXPECT_TRUE(completed);
        EXPECT_TRUE(ended);
    }
}

TEST_F(MetalCommands, APausedGpuKeepsFramesInFlight)
{
    DeadlockGuard guard("frames in flight");
    // With the GPU paused the zero below is certain and not a matter of timing.
    Device().PauseExecution();
    std::atomic<int> completed{0};
    for (int i = 0; i < 4; ++i)
    {
        Ref<MTLCommandBuffer> buffer = NewBuffer();
        buffer->AddCompletedHandler([&](MTLCommandBuffer&) { completed.fetch_add(1); });
        buffer->Commit();
    }
    EXPECT_EQ(completed.load(), 0);
    Device().ResumeExecution();
    // Besides making the count final, this keeps completed alive until the last handler has used
    // it.
    Device().WaitUntilIdle();
    EXPECT_EQ(completed.load(), 4);
}

TEST_F(MetalCommands, EncodersAreOneAtATimeAndCommitEndsAnOpenOne)
{
    Ref<MTLCommandBuffer> buffer = NewBuffer();
    MTLBlitCommandEncoder* blit = buffer->BlitCommandEncoder();
    ASSERT_NE(blit, nullptr);
    // The blit encoder is still open, so the request is refused with null and a validation error;
    // the open encoder is not disturbed.
    EXPECT_EQ(buffer->ComputeCommandEncoder(), nullptr);
    // Committed on purpose without EndEncoding. The commit ends the encoder itself and reports it.
    buffer->Commit();
    EXPECT_TRUE(blit->IsEnded());
    EXPECT_EQ(buffer->BlitCommandEncoder(), nullptr);
    // The null buffer goes unmentioned in the errors: the check for an ended encoder comes first.
    blit->FillBuffer(nullptr, 0, 0, 0);
    buffer->WaitUntilCompleted();
    // The list is compared whole and in order, one message for each of the four misuses above, so
    // an extra message would fail the test as well.
    EXPECT_EQ(ValidationErrors(), (std::vector<std::string>{
                                      "computeCommandEncoder: another encoder of the command buffer is still open",
                                      "commit: an encoder is still open (it is ended now)",
                                      "blitCommandEncoder: the command buffer is committed",
                                      "fillBuffer: the encoder has already ended",
                                  }));
}

TEST_F(MetalCommands, LoadActionsClearAndDontCareStoresLeaveAMark)
{
    Ref<MTLTexture> texture = MakeTexture(MTLPixelFormat::RGBA8Unorm, 2, 1);
    RunPass(texture.Get(), MTLLoadAction::Clear, MTLStoreAction::Store, MTLClearColor{1, 0, 0, 1});
    // Two texels of opaque red; a clear value of 1 becomes 255 in an 8-bit channel.
    EXPECT_EQ(LevelBytes(*texture), (std::vector<uint8_t>{255, 0, 0, 255, 255, 0, 0, 255}));

    RunPass(texture.Get(), MTLLoadAction::Load, MTLStoreAction::Store);
    EXPECT_EQ(LevelBytes(*texture)[0], 255) << "a loading pass keeps the contents";

    RunPass(texture.Get(), MTLLoadAction::Load, MTLStoreAction::DontCare);
    // Discarded contents are overwritten with a fill value in all 8 bytes, so code that reads a
    // target it didn't store gets a recognisable result and not the old picture.
    EXPECT_EQ(LevelBytes(*texture), std::vector<uint8_t>(8, kDontCareFill));
    EXPECT_TRUE(ValidationErrors().empty());
}

TEST_F(MetalCommands, AMultisampledPassResolvesIntoItsResolveTexture)
{
    // The last two arguments are one mip level and four samples.
    Ref<MTLTexture> msaa = MakeTexture(MTLPixelFormat::RGBA8Unorm, 2, 2, MTLTextureType::Type2DMultisample, 1, 4);
    Ref<MTLTexture> resolved = MakeTexture(MTLPixelFormat::RGBA8Unorm, 2, 2);
    ASSERT_TRUE(msaa && resolved);
    // Each sample is cleared to the same green, so the resolved texel must be exactly that green.
    RunPass(msaa.Get(), MTLLoadAction::Clear, MTLStoreAction::MultisampleResolve, MTLClearColor{0, 1, 0, 1},
            resolved.Get());
    std::vector<uint8_t> texels = LevelBytes(*resolved);
    // Four bytes per texel, so the loop looks at the 2x2 texels one by one.
    for (size_t i = 0; i < texels.size(); i += 4)
        EXPECT_EQ(std::vector<uint8_t>(texels.begin() + i, texels.begin() + i + 4),
                  (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(LevelBytes(*msaa)[0], kDontCareFill) << "a resolve without store drops the samples";

    // A resolving store needs its resolve texture.
    Ref<MTLCommandBuffer> buffer = NewBuffer();
    auto pass = Ref<MTLRenderPassDescriptor>::Adopt(new MTLRenderPassDescriptor());
    pass->colorAttachments[0]->texture = msaa;
    pass->colorAttachments[0]->storeAction = MTLStoreAction::MultisampleResolve;
    // The refusal comes when the encoder is requested, not at commit, so this buffer never gets a
    // pass and isn't committed.
    EXPECT_EQ(buffer->RenderCommandEncoderWithDescriptor(pass.Get()), nullptr);
    EXPECT_EQ(ValidationErrors(), std::vector<std::string>{"renderCommandEncoderWithDescriptor: colour attachment: a "
                                                           "resolving store action without a resolve texture"});
}

TEST_F(MetalCommands, DepthAndStencilClearsShareACombinedTexture)
{
    Ref<MTLTexture> depthStencil = MakeTexture(MTLPixelFormat::Depth32Float_Stencil8, 1, 1);
    auto pass = Ref<MTLRenderPassDescriptor>::Adopt(new MTLRenderPassDescriptor());
    // Both attachments name the same texture; each clear has to write its own part and leave the
    // other's alone.
    pass->depthAttachment->texture = depthStencil;
    pass->depthAttachment->loadAction = MTLLoadAction::Clear;
    pass->depthAttachment->storeAction = MTLStoreAction::Store;
    pass->depthAttachment->clearDepth = 0.0;
    pass->stencilAttachment->texture = depthStencil;
    pass->stencilAttachment->loadAction = MTLLoadAction::Clear;
    pass->stencilAttachment->storeAction = MTLStoreAction::Store;
    pass->stencilAttachment->clearStencil = 7;
    Ref<MTLCommandBuffer> buffer = NewBuffer();
    buffer->RenderCommandEncoderWithDescriptor(pass.Get())->EndEncoding();
    buffer->Commit();
    buffer->WaitUntilCompleted();
    std::vector<uint8_t> texel = LevelBytes(*depthStencil);
    // The start values differ from the expected 0.0 and 7, so a decoder that reports success
    // without writing its result would be noticed.
    double depth = 1;
    uint32_t stencil = 0;
    ASSERT_TRUE(DecodeDepth(MTLPixelFormat::Depth32Float_Stencil8, texel.data(), depth));
    ASSERT_TRUE(DecodeStencil(MTLPixelFormat::Depth32Float_Stencil8, texel.data(), stencil));
    EXPECT_EQ(depth, 0.0);
    EXPECT_EQ(stencil, 7u);
}

TEST_F(MetalCommands, DrawsAreRecordedWithTheStateBoundAtTheTime)
{
    Ref<MTLTexture> target = MakeTexture(MTLPixelFormat::RGBA8Unorm, 8, 4);
    Ref<MTLTexture> bound = MakeTexture(MTLPixelFormat::RGBA8Unorm, 1, 1);
    Ref<MTLRenderPipelineState> pipeline = MakePipeline();
    ASSERT_TRUE(pipeline);
    // Twelve bytes hold exactly six 16-bit indices, which makes a draw of six the largest that
    // fits.
    auto indices = Ref<MTLBuffer>::Adopt(Device().NewBufferWithLength(12, 0));
    auto pass = Ref<MTLRenderPassDescriptor>::Adopt(new MTLRenderPassDescriptor());
    pass->colorAttachments[0]->texture = target;
    pass->colorAttachments[0]->storeAction = MTLStoreAction::Store;

    Ref<MTLCommandBuffer> buffer = NewBuffer();
    MTLRenderCommandEncoder* encoder = buffer->RenderCommandEncoderWithDescriptor(pass.Get());
    EXPECT_DOUBLE_EQ(encoder->GetCurrentState().viewport.width, 8.0) << "the viewport starts as the whole target";
    encoder->DrawPrimitives(MTLPrimitiveType::Triangle, 0, 3);  // no pipeline yet: refused
    encoder->SetRenderPipelineState(pipeline.Get());
    encoder->SetFragmentTexture(bound.Get(), 3);
    const float constants[2] = {1, 2};
    encoder->SetVertexBytes(constants, sizeof constants, 1);
    encoder->SetDepthBias(-1.0f, -2.0f, 0.0f);
    // The trailing arguments are one instance and base vertex 2.
    encoder->DrawIndexedPrimitives(MTLPrimitiveType::Triangle, 6, MTLIndexType::UInt16, indices.Get(), 0, 1, 2);
    // Unbinds the texture after the first draw. The first record must still show it, which proves
    // that a draw keeps its own state and not a view of the encoder's.
    encoder->SetFragmentTexture(nullptr, 3);
    // Seven indices of 2 bytes need 14, two more than the buffer has, so the draw is refused and
    // not recorded.
    encoder->DrawIndexedPrimitives(MTLPrimitiveType::Triangle, 7, MTLIndexType::UInt16, indices.Get(), 0);  // 14 bytes
    // Zero instances is accepted and recorded as it is, which makes this the second record.
    encoder->DrawPrimitives(MTLPrimitiveType::TriangleStrip, 0, 4, 0);
    encoder->SetFragmentTexture(bound.Get(), 32);
    encoder->EndEncoding();
    buffer->Commit();
    buffer->WaitUntilCompleted();

    ASSERT_EQ(buffer->GetPasses().size(), 1u);
    const auto& record = std::get<RenderPassRecord>(buffer->GetPasses()[0]);
    // Four draws were asked for and two were refused: the one without a pipeline and the one with
    // too many indices. The check is fatal because both records are indexed below.
    ASSERT_EQ(record.draws.size(), 2u);
    const DrawRecord& first = record.draws[0];
    EXPECT_EQ(first.kind, DrawRecord::Kind::IndexedPrimitives);
    EXPECT_EQ(first.baseVertex, 2);
    EXPECT_EQ(first.state.fragmentTextures[3].Get(), bound.Get());
    EXPECT_EQ(first.state.vertexBuffers[1].bytes.size(), sizeof constants);
    EXPECT_FLOAT_EQ(first.state.depthSlopeScale, -2.0f);
    EXPECT_EQ(record.draws[1].state.fragmentTextures[3].Get(), nullptr);
    EXPECT_EQ(record.draws[1].instanceCount, 0u);
    // A refused call reports itself and leaves the encoder usable, so the three messages come from
    // one encoder that went on to the end.
    EXPECT_EQ(ValidationErrors(), (std::vector<std::string>{
                                      "drawPrimitives: no render pipeline state is set",
                                      "drawIndexedPrimitives: the indices lie outside the index buffer",
                                      "setFragmentTexture: index 32 above the limit 31",
                                  }));
}

TEST_F(MetalCommands, BlitsCopyBetweenTexturesAndBuffers)
{
    Ref<MTLTexture> source = MakeTexture(MTLPixelFormat::R8Unorm, 4, 4);
    Ref<MTLTexture> destination = MakeTexture(MTLPixelFormat::R8Unorm, 4, 4);
    std::vector<uint8_t> texels(16);
    // Texels count from 1 to 16, so each value tells its position and none is mistaken for the
    // zeros of the untouched destination.
    std::iota(texels.begin(), texels.end(), uint8_t(1));
    source->ReplaceRegion(MTLRegionMake2D(0, 0, 4, 4), 0, texels.data(), 4);
    auto upload = Ref<MTLBuffer>::Adopt(Device().NewBufferWithLength(8, 0));
    std::memset(upload->GetContents(), 0x77, 8);
    auto readback = Ref<MTLBuffer>::Adopt(Device().NewBufferWithLength(4, 0));

    Ref<MTLCommandBuffer> buffer = NewBuffer();
    MTLBlitCommandEncoder* blit = buffer->BlitCommandEncoder();
    // Takes the 2x2 block at (1, 1): 6 and 7 from the second row, 10 and 11 from the third.
    blit->CopyFromTexture(source.Get(), 0, 0, MTLOrigin{1, 1, 0}, MTLSize{2, 2, 1}, destination.Get(), 0, 0,
                          MTLOrigin{0, 0, 0});
    blit->CopyFromBuffer(upload.Get(), 0, 4, 0, MTLSize{2, 1, 1}, destination.Get(), 0, 0, MTLOrigin{2, 3, 0});
    // Reads what the first copy wrote, so it also checks that commands of a pass run in the order
    // recorded. Rows of 2 bytes pack the block into the 4 bytes of the buffer.
    blit->CopyFromTexture(destination.Get(), 0, 0, MTLOrigin{0, 0, 0}, MTLSize{2, 2, 1}, readback.Get(), 0, 2, 0);
    // Starts at x = 3 with a width of 2 and would reach 5 in a level 4 wide. The whole copy is
    // refused; the texel at x = 3 stays 0 as well.
    blit->CopyFromBuffer(upload.Get(), 0, 3, 0, MTLSize{2, 1, 1}, destination.Get(), 0, 0, MTLOrigin{3, 0, 0});
    blit->EndEncoding();
    buffer->Commit();
    buffer->WaitUntilCompleted();

    std::vector<uint8_t> result = LevelBytes(*destination);
    // Row by row: 6 7 0 0, then 10 11 0 0, a row of zeros, and 0 0 77 77 (hex) from the upload at
    // (2, 3).
    EXPECT_EQ(result, (std::vector<uint8_t>{6, 7, 0, 0, 10, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0x77, 0x77}));
    auto* back = static_cast<uint8_t*>(readback->GetContents());
    EXPECT_EQ(std::vector<uint8_t>(back, back + 4), (std::vector<uint8_t>{6, 7, 10, 11}));
    EXPECT_EQ(ValidationErrors(),
              std::vector<std::string>{"copyFromBuffer: destination: a region outside level 0 (4x4x1)"});
}

TEST_F(MetalCommands, GeneratedMipmapsAverageTheLevelAbove)
{
    Ref<MTLTexture> texture = MakeTexture(MTLPixelFormat::RGBA8Unorm, 2, 2, MTLTextureType::Type2D, 2);
    // Each colour channel is set in just one of the four texels: red 200, green 100, blue 40.
    const uint8_t texels[16] = {0, 0, 0, 255, 200, 0, 0, 255, 0, 100, 0, 255, 0, 0, 40, 255};
    texture->ReplaceRegion(MTLRegionMake2D(0, 0, 2, 2), 0, texels, 8);
    Ref<MTLCommandBuffer> buffer = NewBuffer();
    MTLBlitCommandEncoder* blit = buffer->BlitCommandEncoder();
    blit->GenerateMipmapsForTexture(texture.Get());
    blit->EndEncoding();
    buffer->Commit();
    buffer->WaitUntilCompleted();
    // The mean of four texels: 200 / 4 = 50, 100 / 4 = 25, 40 / 4 = 10, and alpha stays 255.
    EXPECT_EQ(LevelBytes(*texture, 1), (std::vector<uint8_t>{50, 25, 10, 255}));
}

TEST_F(MetalCommands, AFailedBufferRunsNoPassButStillCallsItsHandlers)
{
    Ref<MTLTexture> texture = MakeTexture(MTLPixelFormat::RGBA8Unorm, 1, 1);
    // Arms one failure, which is used up by the buffer committed below.
    Device().InjectFailures(MTLFailurePoint::CommandBufferError, 1);
    bool called = false;
    auto pass = Ref<MTLRenderPassDescriptor>::Adopt(new MTLRenderPassDescriptor());
    pass->colorAttachments[0]->texture = texture;
    pass->colorAttachments[0]->loadAction = MTLLoadAction::Clear;
    pass->colorAttachments[0]->storeAction = MTLStoreAction::Store;
    Ref<MTLCommandBuffer> buffer = NewBuffer();
    buffer->RenderCommandEncoderWithDescriptor(pass.Get())->EndEncoding();
    // Handlers run for a failed buffer too, and the status is already Error when they do; code
    // that frees resources on completion relies on this.
    buffer->AddCompletedHandler([&](MTLCommandBuffer& b) { called = b.GetStatus() == MTLCommandBufferStatus::Error; });
    buffer->Commit();
    buffer->WaitUntilCompleted();
    EXPECT_TRUE(called);
    ASSERT_NE(buffer->GetError(), nullptr);
    EXPECT_EQ(LevelBytes(*texture), std::vector<uint8_t>(4, 0));

    // A different failure point: here the queue can't supply a buffer at all and returns null, so
    // there is nothing to commit.
    Device().InjectFailures(MTLFailurePoint::CommandBuffer, 1);
    EXPECT_EQ(m_Queue->CommandBuffer(), nullptr);
}

TEST_F(MetalCommands, SimulatedGpuTimeDelaysCompletionNotOrder)
{
    DeadlockGuard guard("simulated GPU time");
    Device().SetSimulatedGpuTime(std::chrono::microseconds(500));
    // Starts at -1 so that buffer 0 finds its predecessor i - 1 like the others.
    std::atomic<int> last{-1};
    std::atomic<bool> ordered{true};
    for (int i = 0; i < 10; ++i)
    {
        Ref<MTLCommandBuffer> buffer = NewBuffer();
        buffer->AddCompletedHandler([&, i](MTLCommandBuffer&) {
            // exchange stores i and returns the number that completed before it. A buffer that
            // completes out of turn sees another value and clears the flag for good.
            if (last.exchange(i) != i - 1)
                ordered = false;
        });
        buffer->Commit();
    }
    // Only order and completion are checked; the time taken isn't measured, so a slow machine
    // can't fail the test.
    Device().WaitUntilIdle();
    EXPECT_EQ(last.load(), 9);
    EXPECT_TRUE(ordered.load());
}

// A frame's trace: the pass and its attachments, the pipeline the first time
// it is met, every draw with the state it was recorded with; objects named
// in the order they were made, counting only those the trace names (the
// buffer made first, which no draw binds, takes no number), and a pooled
// object by its first use, outside that numbering.
TEST_F(MetalCommands, TheTraceNamesObjectsInTheOrderTheyWereMade)
{
    auto unused = Ref<MTLBuffer>::Adopt(Device().NewBufferWithLength(16, 0));
    auto pooled = Ref<MTLBuffer>::Adopt(Device().NewBufferWithLength(64, 0));
    // The label has to be set before the trace is made, as it is what matches the prefix "Pool "
    // below.
    pooled->SetLabel("Pool page 7");
    Ref<MTLTexture> target = MakeTexture(MTLPixelFormat::RGBA8Unorm, 8, 4);
    Ref<MTLRenderPipelineState> pipeline = MakePipeline();
    auto indices = Ref<MTLBuffer>::Adopt(Device().NewBufferWithLength(12, 0));
    auto pass = Ref<MTLRenderPassDescriptor>::Adopt(new MTLRenderPassDescriptor());
    pass->colorAttachments[0]->texture = target;
    pass->colorAttachments[0]->loadAction = MTLLoadAction::Clear;
    pass->colorAttachments[0]->storeAction = MTLStoreAction::Store;
    pass->colorAttachments[0]->clearColor = MTLClearColor{0.5, 0, 1, 1};

    Ref<MTLCommandBuffer> buffer = NewBuffer();
    MTLRenderCommandEncoder* encoder = buffer->RenderCommandEncoderWithDescriptor(pass.Get());
    encoder->SetRenderPipelineState(pipeline.Get());
    const std::uint8_t constants[4] = {1, 2, 3, 4};
    encoder->SetVertexBytes(constants, sizeof constants, 1);
    // The target is also bound as a texture, so the trace must give it the same number in the
    // header and among the bindings.
    encoder->SetFragmentTexture(target.Get(), 2);
    encoder->DrawIndexedPrimitives(MTLPrimitiveType::Triangle, 6, MTLIndexType::UInt16, indices.Get(), 0);
    encoder->SetCullMode(MTLCullMode::Back);
    // Slot 0 is filled only now, while the bytes in slot 1 stay bound; the second draw therefore
    // lists both, the first only the bytes.
    encoder->SetVertexBuffer(pooled.Get(), 32, 0);
    encoder->DrawPrimitives(MTLPrimitiveType::TriangleStrip, 0, 4);
    encoder->EndEncoding();
    buffer->Commit();
    buffer->WaitUntilCompleted();

    MetalTraceOptions options;
    options.pooledLabelPrefixes = {"Pool "};
    const std::vector<std::string> trace = DescribeCommandBuffers({buffer.Get()}, options);
    // The start of the state line is the same for both draws; only the cull mode behind it
    // changes.
    const std::string state = "      pipeline #2, depth-stencil null, viewport (0 0 8 4), cull ";
    // Target, pipeline, index buffer and command buffer were made in this order and become #1 to
    // #4, although the command buffer is named first. The pipeline is described once, before the
    // first draw, and the page from the pool is pooled#1 in spite of being made earlier than all
    // four.
    EXPECT_EQ(trace, (std::vector<std::string>{
                         "command buffer #4, 1 passes",
                         "render pass color0=#1 RGBA8Unorm 8x4 clear/store (0.5 0 1 1), 2 draws",
                         "    pipeline #2: vertex vs, fragment fs, color0 RGBA8Unorm mask 15, samples 1",
                         "    draw triangles indices 6 (16-bit) from #3+0 base vertex 0 instances 1",
                         state + "none cw",
                         "      vertex buffers 1=bytes(4:5734a87d)",
                         "      fragment textures 2=#1",
                         "    draw tristrip vertices 0+4 instances 1",
                         state + "back cw",
                         "      vertex buffers 0=pooled#1+32 1=bytes(4:5734a87d)",
                         "      fragment textures 2=#1",
                     }));
    // Nothing carries over between calls: the pipeline is described again, and numbering starts
    // afresh.
    EXPECT_EQ(DescribeCommandBuffers({buffer.Get()}, options), trace) << "the same buffer, the same words";
    // Without the option the pool's buffer is numbered with the rest.
    EXPECT_EQ(DescribeCommandBuffers({buffer.Get()})[0], "command buffer #5, 1 passes");
}

}  // namespace metal_command_tests
