/*
 * Checks how GPU buffers are pooled, written and retired, using a fake GL whose recorded calls
 * stand in for a driver. A released buffer goes to the free list, or waits in flight if the GPU
 * used it, until EndFrame has moved the completed frame far enough. Constant buffers sit on top of
 * the same pool: they keep a shadow copy in memory and take pool storage when they commit. The
 * tests share the global pool, so its frame counter and lists are reset by destroying it between
 * tests.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Runtime/GfxBackends/opengles/Api/GraphicsApiGLES.h"
#include "Runtime/GfxBackends/opengles/Buffers/ConstantBuffersGLES.h"
#include "Runtime/GfxBackends/opengles/Buffers/DataBufferGLES.h"
#include "Runtime/GfxBackends/opengles/Tests/FakeGLESFixture.h"

namespace buffers_gles_tests
{
using fake_gles::CallsStartingWith;
using fake_gles::ClearCalls;

// Adds the pool's lifetime to the fake API fixture. TearDown destroys the pool while api still
// exists, and only then lets the base class clean up.
class BuffersGLESTest : public fake_gles::FakeApiFixture
{
protected:
    void SetUp() override
    {
        fake_gles::FakeApiFixture::SetUp();
        Start();
    }
    void TearDown() override
    {
        DataBufferPoolGLES::Destroy();
        api.reset();
        fake_gles::FakeApiFixture::TearDown();
    }
    DataBufferPoolGLES& Pool() { return DataBufferPoolGLES::Get(); }
    // Makes a buffer of the size and releases it (used by the GPU this frame
    // when `used`).
    DataBufferGLES* Pooled(std::size_t size, int usage, bool used = false)
    {
        // The returned pointer has already been released, so tests may use it only to compare
        // identities.
        DataBufferGLES* buffer = Pool().Acquire(size, usage, false);
        if (used)
            buffer->RecordRender();
        buffer->Release();
        return buffer;
    }
    void EndFrames(int count)
    {
        for (int i = 0; i < count; ++i)
            Pool().EndFrame();
    }
};

// The limit is one and a half times the request and is itself excluded: for 1000 bytes a free
// buffer of 1400 is reused, while one of 1500 is passed over and a new buffer of exactly 1000 is
// made.
TEST_F(BuffersGLESTest, RecycledBuffersMayBeAtMostHalfAgainAsLarge)
{
    DataBufferGLES* small = Pooled(1400, 8);
    EXPECT_EQ(Pool().Acquire(1000, 8, false), small);
    small->Release();

    // Empties the pool, so the 1400 byte buffer cannot satisfy the next request.
    DataBufferPoolGLES::Destroy();
    DataBufferGLES* large = Pooled(1500, 8);
    DataBufferGLES* fresh = Pool().Acquire(1000, 8, false);
    EXPECT_NE(fresh, large);
    EXPECT_EQ(fresh->GetSize(), 1000u);
    DataBufferGLES* otherUsage = Pool().Acquire(1500, 4, false);
    EXPECT_NE(otherUsage, large);  // another usage never takes it
    otherUsage->Release();
    fresh->Release();
}

TEST_F(BuffersGLESTest, BuffersTheGPUStillReadsWaitForTheirFrame)
{
    GetGraphicsCaps().gles.level = kGLContextLevelES20;  // no fences: completion trails by four frames
    DataBufferGLES* buffer = Pool().Acquire(256, 1, false);
    buffer->RecordRender();
    buffer->Release();
    EXPECT_EQ(Pool().GetInFlightCount(), 1u);
    // Three frames are one too few, so the buffer is still in flight. The fourth moves it to the
    // free list, and the next request of that size and usage gets it back.
    EndFrames(3);
    EXPECT_EQ(Pool().GetFreeCount(1), 0u);
    EndFrames(1);
    EXPECT_EQ(Pool().GetFreeCount(1), 1u);
    EXPECT_EQ(Pool().Acquire(256, 1, false), buffer);
    buffer->Release();
}

TEST_F(BuffersGLESTest, UploadsMapsAndFrames)
{
    DataBufferGLES* buffer = Pool().Acquire(64, 0, false);
    const std::uint8_t data[64] = {};
    // An upload that covers the whole buffer goes through glBufferData and does not count as a
    // write in this frame. The partial one below uses glBufferSubData and does.
    buffer->Upload(0, 64, data);
    EXPECT_EQ(CallsStartingWith("glBufferData").size(), 1u);
    EXPECT_TRUE(CallsStartingWith("glBufferSubData").empty());
    EXPECT_EQ(buffer->GetLastWriteFrame(), 0u);  // the allocation carried the data

    buffer->Upload(16, 16, data);
    EXPECT_EQ(CallsStartingWith("glBufferSubData").size(), 1u);
    EXPECT_EQ(buffer->GetLastWriteFrame(), Pool().GetCurrentFrame());

    // Moves the current frame past the last write, so the two maps can be told apart: mapping for
    // reading leaves the write frame alone, mapping for writing updates it.
    EndFrames(2);
    buffer->Map(0, 64, GL_MAP_READ_BIT);
    buffer->Unmap();
    EXPECT_NE(buffer->GetLastWriteFrame(), Pool().GetCurrentFrame());
    buffer->Map(0, 64, GL_MAP_WRITE_BIT);
    buffer->Unmap();
    EXPECT_EQ(buffer->GetLastWriteFrame(), Pool().GetCurrentFrame());

    // An upload past the end is refused, not written.
    ClearCalls();
    // 60 + 16 = 76 is beyond the 64 bytes of the buffer.
    buffer->Upload(60, 16, data);
    EXPECT_TRUE(CallsStartingWith("glBufferSubData").empty());
    buffer->Release();
}

TEST_F(BuffersGLESTest, IdleBuffersAreTrimmedSoonerTheLargerTheyAre)
{
    GetGraphicsCaps().gles.level = kGLContextLevelES20;
    Pooled(600000, 8, true);
    Pooled(60, 8, true);
    // Frames 4 -> 13: the first trim (frame 10) is only 6 frames after use.
    EndFrames(6);
    EXPECT_EQ(Pool().GetFreeCount(8), 2u);
    EndFrames(10);  // frame 20: 16 idle frames, enough for the large one
    EXPECT_EQ(Pool().GetFreeCount(8), 1u);
    // The buffer left over is the one of 60 bytes. It survives 56 idle frames and is gone after
    // 66, whereas the large one was dropped after 16.
    EndFrames(40);  // frame 60: 56 idle frames
    EXPECT_EQ(Pool().GetFreeCount(8), 1u);
    EndFrames(10);  // frame 70: 66 idle frames
    EXPECT_EQ(Pool().GetFreeCount(8), 0u);
}

TEST_F(BuffersGLESTest, FenceListsStayBoundedAndCompleteFrames)
{
    for (int i = 0; i < 10; ++i)
        Pool().EndFrame();
    // Ten frames leave at most four fences, so old ones are retired along the way, and the
    // completed frame trails the current one by two at most.
    EXPECT_LE(Pool().GetFenceCount(), 4u);
    EXPECT_GE(Pool().GetCompletedFrame(), Pool().GetCurrentFrame() - 2);
}

TEST_F(BuffersGLESTest, ConstantBuffersUploadOnlyChangedShadows)
{
    ConstantBuffersGLES buffers;
    // Entries are identified by id and size together: asking again for 3 and 16 returns the same
    // entry, while 3 and 32 makes another.
    const int first = buffers.Create(3, 16, nullptr);
    EXPECT_EQ(buffers.Create(3, 16, nullptr), first);
    EXPECT_NE(buffers.Create(3, 32, nullptr), first);
    buffers.SetBinding(3, 2, 16);

    buffers.Commit();
    EXPECT_FALSE(buffers.IsDirty(first));
    EXPECT_EQ(CallsStartingWith("glBindBufferBase").size(), 1u);

    ClearCalls();
    const float zero = 0.0f;
    // The shadow starts as zeros, so writing 0.0f changes nothing and the commit has nothing to
    // upload.
    buffers.Update(first, 4, &zero, 4);  // the same bytes: stays clean
    EXPECT_FALSE(buffers.IsDirty(first));
    buffers.Commit();
    EXPECT_TRUE(CallsStartingWith("glBufferData").empty());
    EXPECT_TRUE(CallsStartingWith("glBufferSubData").empty());

    const float one = 1.0f;
    buffers.Update(buffers.GetCount(), 0, &one, 4);  // no such entry
    // 14 + 4 = 18 runs past the 16 byte shadow. Both this update and the one with a bad index are
    // ignored and leave the entry clean.
    buffers.Update(first, 14, &one, 4);              // past the shadow
    EXPECT_FALSE(buffers.IsDirty(first));
    buffers.Update(first, 4, &one, 4);
    EXPECT_TRUE(buffers.IsDirty(first));

    // The GPU still reads the storage: the commit takes new storage.
    DataBufferGLES* old = buffers.GetStorage(first);
    old->RecordRender();
    // Clears the bindings, so the commit below replaces the storage without binding it anywhere.
    buffers.ResetBindings();
    ClearCalls();
    buffers.Commit();
    EXPECT_NE(buffers.GetStorage(first), old);
    EXPECT_FALSE(buffers.IsDirty(first));
    EXPECT_TRUE(CallsStartingWith("glBindBufferBase").empty());
    // The old storage went back to the pool but waits there, because the GPU was recorded as using
    // it.
    EXPECT_EQ(Pool().GetInFlightCount(), 1u);
}
}  // namespace buffers_gles_tests
