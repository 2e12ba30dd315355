#pragma once
// The Metal layer and its drawables: what a Metal view shows. The layer hands
// out up to three drawables at a time; a drawable is presented by the command
// buffer that presents it, when that buffer has executed, and then goes back
// to the layer. The layer keeps the last presented image (tests and
// screenshots read it).
//
// Contract:
// - NextDrawable returns an owned drawable whose texture has the layer's pixel
//   format and drawable size, or null when no drawable came free within one
//   second (as the framework times out), or when the layer has no device or
//   an empty size.
// - A drawable that is never presented goes back to the layer when its last
//   owner releases it. Changing the drawable size applies to drawables made
//   afterwards.
// - Any thread.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalObject.h"
#include "Platform/Metal/MetalResources.h"

namespace metal
{

class CAMetalLayer;
class MTLDevice;

class CAMetalDrawable : public MTLObject
{
public:
    CAMetalDrawable(CAMetalLayer* layer, MTLTexture* texture);
    ~CAMetalDrawable() override;
    MTLTexture* GetTexture() const { return m_Texture.Get(); }
    CAMetalLayer* GetLayer() const { return m_Layer; }
    bool IsPresented() const { return m_Presented; }

    // The command buffer's part: the drawable's image reaches the screen.
    void Present();

private:
    CAMetalLayer* m_Layer;
    Ref<MTLTexture> m_Texture;
    bool m_Presented = false;
};

struct MTLDrawableSize
{
    uint32_t width = 0, height = 0;
};

class CAMetalLayer : public MTLObject
{
public:
    static constexpr int kMaximumDrawableCount = 3;

    CAMetalLayer() = default;
    ~CAMetalLayer() override;

    // Retained, as the framework's layer holds its device.
    MTLDevice* GetDevice() const { return m_Device.Get(); }
    void SetDevice(MTLDevice* device) { m_Device = device; }
    MTLPixelFormat GetPixelFormat() const { return m_PixelFormat; }
    void SetPixelFormat(MTLPixelFormat format) { m_PixelFormat = format; }
    MTLDrawableSize GetDrawableSize() const;
    void SetDrawableSize(MTLDrawableSize size);
    bool IsFramebufferOnly() const { return m_FramebufferOnly; }
    void SetFramebufferOnly(bool on) { m_FramebufferOnly = on; }

    CAMetalDrawable* NextDrawable();

    // What reached the screen: presents so far and the last presented image
    // (its texture's level 0, tightly packed), with its size.
    uint64_t GetPresentedCount() const;
    std::vector<uint8_t> GetPresentedImage(MTLDrawableSize& size) const;

private:
    friend class CAMetalDrawable;
    void DrawablePresented(MTLTexture* texture);
    void DrawableReturned();

    Ref<MTLDevice> m_Device;
    MTLPixelFormat m_PixelFormat = MTLPixelFormat::BGRA8Unorm;
    bool m_FramebufferOnly = true;

    mutable std::mutex m_Lock;
    std::condition_variable m_DrawableReturned;
    MTLDrawableSize m_Size;
    int m_DrawablesOut = 0;
    uint64_t m_Presented = 0;
    std::vector<uint8_t> m_PresentedImage;
    MTLDrawableSize m_PresentedSize;
};

}  // namespace metal
