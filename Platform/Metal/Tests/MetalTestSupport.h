#pragma once
// A device made for one test, released at its end, with helpers to make the
// objects most tests need.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Platform/Metal/MetalDevice.h"

namespace metal_test_support
{

using namespace metal;

class MetalDeviceTest : public ::testing::Test
{
protected:
    explicit MetalDeviceTest(MTLDeviceOptions options = {}) : m_Device(Ref<MTLDevice>::Adopt(new MTLDevice(options))) {}
    ~MetalDeviceTest() override { m_Device->WaitUntilIdle(); }

    MTLDevice& Device() { return *m_Device; }

    Ref<MTLTexture> MakeTexture(MTLPixelFormat format, uint32_t width, uint32_t height,
                                MTLTextureType type = MTLTextureType::Type2D, uint32_t levels = 1, uint32_t samples = 1,
                                uint32_t depthOrArray = 1)
    {
        auto d = Ref<MTLTextureDescriptor>::Adopt(new MTLTextureDescriptor());
        d->textureType = type;
        d->pixelFormat = format;
        d->width = width;
        d->height = height;
        d->mipmapLevelCount = levels;
        d->sampleCount = samples;
        if (type == MTLTextureType::Type3D)
            d->depth = depthOrArray;
        else
            d->arrayLength = depthOrArray;
        d->usage = MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget | MTLTextureUsagePixelFormatView;
        return Ref<MTLTexture>::Adopt(m_Device->NewTextureWithDescriptor(d.Get()));
    }

    // The texels of a whole level of a single-sampled texture, read through the
    // storage (works for every storage mode).
    static std::vector<uint8_t> LevelBytes(MTLTexture& texture, uint32_t level = 0, uint32_t slice = 0)
    {
        TextureStorage& storage = *texture.GetStorage();
        std::lock_guard<std::mutex> guard(storage.lock);
        return storage.Image(texture.StorageSlice(slice), texture.StorageLevel(level));
    }

    std::vector<std::string> ValidationErrors() { return m_Device->GetValidationErrors(); }

private:
    Ref<MTLDevice> m_Device;
};

}  // namespace metal_test_support
