/*
 * Scratch pages, buffers and the constant block stager run here against frame numbers set by hand,
 * without an engine device. The rule under test is that memory used in a frame may be taken again
 * once the completed frame index has moved past that frame; until then a new page or new storage
 * is needed. Pages still in flight when their scratch buffer is destroyed go to the shared
 * deferred list, which the fixture releases before it waits for the device.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/Metal/MetalDevice.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxBackends/metal/Buffers/BufferMetal.h"
#include "Runtime/GfxBackends/metal/Buffers/MetalScratchBuffer.h"
#include "Runtime/GfxBackends/metal/MetalStateCaches.h"

namespace scratch_and_buffers_metal_tests
{
using namespace metal;

// A stand-in device and frame numbers the test moves by hand.
class ScratchTest : public ::testing::Test
{
protected:
    // Scratch buffers and buffers are locals of the test bodies, so they are gone by now and have
    // handed over the pages they had to defer. The device is the first member and is destroyed
    // after the list.
    ~ScratchTest() override
    {
        ReleaseDeferredScratchPages(deferred, frames, true);
        device->WaitUntilIdle();
    }
    // This moves the two numbers and nothing else. Pages are retired, reused or released when the
    // next call into a scratch buffer, a buffer or ReleaseDeferredScratchPages looks at them.
    void SetFrames(int current, int completed)
    {
        frames.currentFrameIndex = current;
        frames.completedFrameIndex = completed;
    }

    Ref<MTLDevice> device = Ref<MTLDevice>::Adopt(new MTLDevice(MTLDeviceOptions{}));
    MetalFrameSync frames;
    MetalDeferredPages deferred;
};

TEST_F(ScratchTest, PagesGrowToThePowerOfTwoAboveLargeRequestsAndAlignAllocations)
{
    MetalScratchBuffer scratch(*device, frames, &deferred, 0, 0x400000, 16, 4);
    MetalScratchAllocation large;
    // 5 MiB does not fit the 4 MiB page size given above (0x400000), so the page grows to 8 MiB.
    // The label joins the scratch buffer's number with a running count of the buffers it has made,
    // hence 0_0 for the first.
    ASSERT_NE(scratch.Allocate(5u << 20, &large, 0), nullptr);
    EXPECT_EQ(large.buffer->GetLength(), 8u << 20);
    EXPECT_EQ(large.buffer->GetLabel(), "ScratchBuffer0_0");

    MetalScratchBuffer small(*device, frames, &deferred, 1, 256, 16, 4);
    MetalScratchAllocation first, second;
    // The first allocation ends at byte 20 and the next multiple of 16 is 32, so the second starts
    // there. 32 + 8 = 40 still fits the 256-byte page, so both share one buffer.
    small.Allocate(20, &first, 16);
    small.Allocate(8, &second, 16);
    EXPECT_EQ(first.offset, 0u);
    EXPECT_EQ(second.offset, 32u);
    EXPECT_EQ(second.buffer.Get(), first.buffer.Get());
    EXPECT_EQ(second.frame, 1);
}

TEST_F(ScratchTest, ANewFrameTakesANewPageAndFinishedPagesAreReused)
{
    MetalScratchBuffer scratch(*device, frames, &deferred, 1, 256, 16, 4);
    SetFrames(6, 0);
    MetalScratchAllocation frame6, frame7, later;
    scratch.Allocate(16, &frame6, 0);
    // Nothing is completed yet, so frame 6's page cannot come back, and with 240 of its 256 bytes
    // free the change of frame alone must force a new page.
    SetFrames(7, 0);
    scratch.Allocate(16, &frame7, 0);
    EXPECT_NE(frame7.buffer.Get(), frame6.buffer.Get());  // room left, but another frame
    EXPECT_EQ(frame7.offset, 0u);

    // Once frame 6 is completed (6 < 7), its page comes back with its buffer.
    SetFrames(8, 7);
    scratch.Allocate(16, &later, 0);
    EXPECT_EQ(later.buffer.Get(), frame6.buffer.Get());
}

TEST_F(ScratchTest, WithEveryRetiredPageInFlightTheOldestIsRecycledWithANewBuffer)
{
    MetalScratchBuffer scratch(*device, frames, &deferred, 1, 64, 16, 4);
    // A 64-byte request fills a whole 64-byte page, and no frame completes, so from the second
    // turn on the page of the turn before is retired and stays in flight.
    for (int frame = 1; frame <= 16; ++frame)
    {
        SetFrames(frame, 0);
        ASSERT_NE(scratch.Allocate(64, nullptr, 0), nullptr);
    }
    EXPECT_EQ(scratch.GetRetiredPageCount(), 15u);  // and the current page: 16 pages
    // The seventeenth page: 16 retired pages, none finished: the oldest page
    // is taken again with a new buffer (page labels count buffers made).
    SetFrames(17, 0);
    MetalScratchAllocation recycled;
    ASSERT_NE(scratch.Allocate(64, &recycled, 0), nullptr);
    // The current page is retired as the sixteenth, then one page is taken out to become current:
    // 16 - 1 = 15.
    EXPECT_EQ(scratch.GetRetiredPageCount(), 15u);
    // The first sixteen buffers were numbered 0 to 15. Number 16 shows that the page did not keep
    // the buffer the GPU may still be reading.
    EXPECT_EQ(recycled.buffer->GetLabel(), "ScratchBuffer1_16");
    EXPECT_EQ(recycled.frame, 17);
}

TEST_F(ScratchTest, DeferredPagesAreLookedAtOnlyEveryTenthFrame)
{
    SetFrames(5, 0);
    {
        // The inner scope destroys the scratch buffer while frame 5 is unfinished, which is what
        // sends its page to the deferred list.
        MetalScratchBuffer scratch(*device, frames, &deferred, 1, 64, 16, 4);
        scratch.Allocate(16, nullptr, 0);
    }
    ASSERT_EQ(deferred.size(), 1u);  // the GPU may still read frame 5's page
    // Frame 5 is finished in both calls (5 < 8), so the current frame number alone makes the
    // difference: at 9 the list is left as it is, at 10 the page is released.
    SetFrames(9, 8);
    ReleaseDeferredScratchPages(deferred, frames, false);
    EXPECT_EQ(deferred.size(), 1u);
    SetFrames(10, 8);
    ReleaseDeferredScratchPages(deferred, frames, false);
    EXPECT_EQ(deferred.size(), 0u);
}

TEST_F(ScratchTest, ADynamicBufferMovesWhileTheGpuMayReadItAndCarriesItsContents)
{
    GfxBufferDesc desc;
    desc.size = 256;
    // Usage 1 makes this buffer dynamic; the static buffer in the next test keeps the default.
    desc.usage = 1;
    BufferMetal buffer(*device, frames, &deferred, desc, nullptr, false);
    std::vector<std::uint8_t> pattern(256);
    for (int i = 0; i < 256; ++i)
        pattern[i] = std::uint8_t(i);
    SetFrames(5, 0);
    buffer.Update(pattern.data());
    MTLBuffer* written = buffer.GetMetalBuffer();
    EXPECT_EQ(buffer.GetStorage().frame, 5);

    struct Case
    {
        int completed;
        bool moves;
    };
    // The storage was last used in frame 5. Completed 4 and 5 both make it move and 6 does not:
    // the completed index has to be greater than the frame, equal is not enough.
    for (const Case c : {Case{4, true}, Case{5, true}, Case{6, false}})
    {
        SetFrames(7, c.completed);
        // Set again in each round, so that a case does not depend on the frame number the previous
        // write left behind.
        buffer.GetStorage().frame = 5;
        MTLBuffer* before = buffer.GetMetalBuffer();
        // Nothing is stored through the returned pointer, so the full pattern must still be there
        // afterwards, whether the storage moved or not.
        std::uint8_t* target = buffer.BeginWrite(64, 16);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(buffer.GetMetalBuffer() != before, c.moves) << c.completed;
        // The write lands at offset 64 of storage that holds all old bytes.
        EXPECT_EQ(std::memcmp(buffer.GetStorage().base + buffer.GetStorage().offset, pattern.data(), 256), 0);
        EXPECT_EQ(target, buffer.GetStorage().base + buffer.GetStorage().offset + 64);
        buffer.EndWrite();
    }
    EXPECT_NE(buffer.GetMetalBuffer(), written);
}

TEST_F(ScratchTest, StaticBuffersWriteInPlaceAndEmptyOnesBecomeOneByte)
{
    GfxBufferDesc desc;
    desc.size = 32;
    BufferMetal buffer(*device, frames, &deferred, desc, nullptr, false);
    MTLBuffer* storage = buffer.GetMetalBuffer();
    // Current frame 3 with nothing completed is the state in which a dynamic buffer would move;
    // the static one must keep its storage.
    SetFrames(3, 0);
    buffer.GetStorage().frame = 3;
    ASSERT_NE(buffer.BeginWrite(0, 0), nullptr);
    buffer.EndWrite();
    EXPECT_EQ(buffer.GetMetalBuffer(), storage);
    // 30 + 8 = 38 is more than the 32 bytes of the buffer.
    EXPECT_EQ(buffer.BeginWrite(30, 8), nullptr);  // past the end: refused

    ReportCapture capture;
    GfxBufferDesc empty;
    BufferMetal tiny(*device, frames, &deferred, empty, nullptr, false);
    EXPECT_EQ(capture.Console(), "Metal: buffer with 0 size was requested\n");
    EXPECT_EQ(tiny.GetStorageSize(), 1u);
}

TEST_F(ScratchTest, ConstantBuffersStartOn64ByteBoundariesInChunksOf256KiB)
{
    MetalScratchBuffer scratch(*device, frames, &deferred, 0, 0x400000, 16, 4);
    MetalConstantBufferStager stager(scratch);
    stager.BeginFrame();
    EXPECT_EQ(stager.GetChunk().size, 0x40000u);
    EXPECT_EQ(stager.GetChunk().offset % 64, 0u);
    stager.Commit();
    // Starts are rounded up to 64: 4 bytes at 0, 100 bytes at 64, and since 64 + 100 = 164, the
    // last 64 bytes at 192. The block ends at 192 + 64 = 256. Offsets are asked for after Finish,
    // when the reservations of the block are complete.
    stager.Reserve(0, 0, 4);
    stager.Reserve(0, 1, 100);
    stager.Reserve(0, 2, 64);
    stager.Finish();
    EXPECT_EQ(stager.GetOffset(0, 0), 0u);
    EXPECT_EQ(stager.GetOffset(0, 1), 64u);
    EXPECT_EQ(stager.GetOffset(0, 2), 192u);
    EXPECT_EQ(stager.GetBlockSize(), 256u);

    // Copy forward: the next block starts as a copy of this one.
    std::memset(stager.GetBlockAddress(0, 1), 0x5A, 100);
    const std::uint32_t position = stager.GetBlockPosition();
    stager.CopyForward();
    EXPECT_EQ(stager.GetBlockPosition(), position + 256);
    EXPECT_EQ(stager.GetBlockAddress(0, 1)[99], 0x5A);

    // A block that does not fit continues in a new chunk at position 0.
    stager.Commit();
    // 0x40000 + 64 bytes is more than one 256 KiB chunk can hold, so the new chunk takes two such
    // units, 0x80000 bytes.
    stager.Reserve(1, 0, 0x40000);
    stager.Reserve(1, 1, 64);
    stager.Finish();
    EXPECT_EQ(stager.GetBlockPosition(), 0u);
    EXPECT_EQ(stager.GetChunk().size, 0x80000u);
}
}  // namespace scratch_and_buffers_metal_tests
