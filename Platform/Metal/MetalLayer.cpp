/*
 * Hands out drawables backed by fresh textures and keeps a copy of the last one presented.
 * NextDrawable takes a slot under m_Lock and builds the texture outside it. The slot comes back
 * through DrawableReturned: from Present, from the destructor of a drawable never presented, or at
 * once when no texture could be made. m_DrawableReturned wakes threads waiting for a slot.
 */
#include "Platform/Metal/MetalLayer.h"

#include <chrono>

#include "Platform/Metal/MetalDevice.h"

namespace metal
{

CAMetalDrawable::CAMetalDrawable(CAMetalLayer* layer, MTLTexture* texture) : m_Layer(layer), m_Texture(texture)
{
    // A count on the layer, so that it outlives the drawables that call back into it.
    m_Layer->Retain();
}

CAMetalDrawable::~CAMetalDrawable()
{
    // Present has already given the slot back; a second return would let a fourth drawable out.
    if (!m_Presented)
        m_Layer->DrawableReturned();
    // Comes last: it may delete the layer, which DrawableReturned still uses.
    m_Layer->Release();
}

void CAMetalDrawable::Present()
{
    if (m_Presented)
        return;
    m_Presented = true;
    m_Layer->DrawablePresented(m_Texture.Get());
}

CAMetalLayer::~CAMetalLayer() = default;

MTLDrawableSize CAMetalLayer::GetDrawableSize() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Size;
}

void CAMetalLayer::SetDrawableSize(MTLDrawableSize size)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Size = size;
}

CAMetalDrawable* CAMetalLayer::NextDrawable()
{
    MTLDrawableSize size;
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        if (!m_Device || m_Size.width == 0 || m_Size.height == 0)
            return nullptr;
        // Waiting releases the lock, which lets DrawableReturned lower the count meanwhile.
        if (!m_DrawableReturned.wait_for(lock, std::chrono::seconds(1),
                                         [&] { return m_DrawablesOut < kMaximumDrawableCount; }))
            return nullptr;
        ++m_DrawablesOut;
        size = m_Size;
    }
    auto descriptor = Ref<MTLTextureDescriptor>::Adopt(new MTLTextureDescriptor());
    descriptor->pixelFormat = m_PixelFormat;
    descriptor->width = size.width;
    descriptor->height = size.height;
    descriptor->usage = MTLTextureUsageRenderTarget | (m_FramebufferOnly ? 0u : uint32_t(MTLTextureUsageShaderRead));
    auto texture = Ref<MTLTexture>::Adopt(m_Device->NewTextureWithDescriptor(descriptor.Get()));
    if (!texture)
    {
        // Without this, three failed textures would use up the slots and later calls would time
        // out.
        DrawableReturned();
        return nullptr;
    }
    return new CAMetalDrawable(this, texture.Get());
}

void CAMetalLayer::DrawablePresented(MTLTexture* texture)
{
    // Copies the image under the storage's lock and stores it under the layer's, so this function
    // never holds both.
    TextureStorage& storage = *texture->GetStorage();
    std::vector<uint8_t> image;
    {
        std::lock_guard<std::mutex> guard(storage.lock);
        image = storage.Image(0, 0);
    }
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_PresentedImage = std::move(image);
        m_PresentedSize = MTLDrawableSize{storage.width, storage.height};
        ++m_Presented;
    }
    // Called with m_Lock free, because DrawableReturned takes it and the mutex is not recursive.
    DrawableReturned();
}

void CAMetalLayer::DrawableReturned()
{
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        --m_DrawablesOut;
    }
    m_DrawableReturned.notify_all();
}

uint64_t CAMetalLayer::GetPresentedCount() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Presented;
}

std::vector<uint8_t> CAMetalLayer::GetPresentedImage(MTLDrawableSize& size) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    size = m_PresentedSize;
    return m_PresentedImage;
}

}  // namespace metal
