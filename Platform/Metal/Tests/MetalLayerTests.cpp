/*
 * Drives a CAMetalLayer of 4 by 2 pixels through its drawable cycle: take a drawable, optionally
 * render to it, present it through a command buffer, then read back what the layer shows. The
 * fixture builds the layer on the test device, and both tests share that setup. Command buffers
 * run after Commit, so the tests wait before they look at the presented count or image.
 */
#include <gtest/gtest.h>

#include "Platform/Metal/MetalLayer.h"
#include "Platform/Metal/Tests/MetalTestSupport.h"
#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"

namespace metal_layer_tests
{

using namespace metal;
using metal_test_support::MetalDeviceTest;

class MetalLayer : public MetalDeviceTest
{
protected:
    MetalLayer() : m_Layer(Ref<CAMetalLayer>::Adopt(new CAMetalLayer()))
    {
        // Device and size are both set before a test body runs, because NextDrawable gives null
        // for a zero size, as the last test checks.
        m_Layer->SetDevice(&Device());
        m_Layer->SetDrawableSize(MTLDrawableSize{4, 2});
    }
    Ref<CAMetalLayer> m_Layer;
};

TEST_F(MetalLayer, APresentedDrawableShowsWhatItsBufferRendered)
{
    testsupport::DeadlockGuard guard("present");
    auto queue = Ref<MTLCommandQueue>::Adopt(Device().NewCommandQueue());
    auto drawable = Ref<CAMetalDrawable>::Adopt(m_Layer->NextDrawable());
    ASSERT_TRUE(drawable);
    EXPECT_EQ(drawable->GetTexture()->GetPixelFormat(), MTLPixelFormat::BGRA8Unorm);
    EXPECT_EQ(drawable->GetTexture()->GetWidth(), 4u);

    auto pass = Ref<MTLRenderPassDescriptor>::Adopt(new MTLRenderPassDescriptor());
    pass->colorAttachments[0]->texture = drawable->GetTexture();
    pass->colorAttachments[0]->loadAction = MTLLoadAction::Clear;
    pass->colorAttachments[0]->storeAction = MTLStoreAction::Store;
    pass->colorAttachments[0]->clearColor = MTLClearColor{0, 0, 1, 1};
    auto buffer = Ref<MTLCommandBuffer>::Adopt(queue->CommandBuffer());
    buffer->RenderCommandEncoderWithDescriptor(pass.Get())->EndEncoding();
    buffer->PresentDrawable(drawable.Get());
    // The test gives up its own reference before Commit, so the presentation below must work with
    // whatever the command buffer itself keeps.
    drawable = {};
    buffer->Commit();
    buffer->WaitUntilCompleted();

    EXPECT_EQ(m_Layer->GetPresentedCount(), 1u);
    MTLDrawableSize size;
    std::vector<uint8_t> image = m_Layer->GetPresentedImage(size);
    EXPECT_EQ(size.width, 4u);
    // 4 x 2 pixels at 4 bytes each make 32 bytes with no row padding.
    ASSERT_EQ(image.size(), 32u);
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}))
        << "blue first in BGRA";
}

TEST_F(MetalLayer, DrawablesComeBackWhenPresentedOrDropped)
{
    testsupport::DeadlockGuard guard("drawable pool");
    auto queue = Ref<MTLCommandQueue>::Adopt(Device().NewCommandQueue());
    // Many more frames than drawables: each one comes back to the layer.
    for (int frame = 0; frame < 10; ++frame)
    {
        auto drawable = Ref<CAMetalDrawable>::Adopt(m_Layer->NextDrawable());
        ASSERT_TRUE(drawable) << "frame " << frame;
        // Odd frames let the Ref go without presenting, which leaves frames 0, 2, 4, 6 and 8 for
        // the count of 5 below.
        if (frame % 2)
            continue;  // dropped unpresented
        auto buffer = Ref<MTLCommandBuffer>::Adopt(queue->CommandBuffer());
        buffer->PresentDrawable(drawable.Get());
        buffer->Commit();
    }
    // The loop commits without waiting, so the count is settled only once the device is idle.
    Device().WaitUntilIdle();
    EXPECT_EQ(m_Layer->GetPresentedCount(), 5u);

    m_Layer->SetDrawableSize(MTLDrawableSize{0, 0});
    EXPECT_EQ(m_Layer->NextDrawable(), nullptr);
}

}  // namespace metal_layer_tests
