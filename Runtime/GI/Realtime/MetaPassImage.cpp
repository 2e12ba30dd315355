// The meta pass's CPU image work: the read-back's byte order, dilation of
// the holes between charts and the 2x2 reductions down to the system's
// resolution.

#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GI/GISystemTextures.h"
#include "Runtime/GI/Realtime/MetaPass.h"
#include "Runtime/Textures/Image/Image.h"

namespace
{
constexpr int kTexelBytes = 4;
// Scratch images up to this many bytes live on the stack.
constexpr size_t kStackScratchBytes = 16 * 1024;

// Two w x h scratch images: on the stack when small, else under "TempAlloc".
class DilationScratch
{
public:
    explicit DilationScratch(size_t bytes)
    {
        if (2 * bytes <= kStackScratchBytes)
            m_Memory = m_Stack;
        else
            m_Memory = static_cast<uint8_t*>(OMBRA_MALLOC_ALIGNED(kMemTempAlloc, 2 * bytes, 16));
        if (m_Memory != nullptr)
            std::memset(m_Memory, 0, 2 * bytes);
        m_Bytes = bytes;
    }
    ~DilationScratch()
    {
        if (m_Memory != m_Stack)
            OMBRA_FREE(kMemTempAlloc, m_Memory);
    }
    DilationScratch(const DilationScratch&) = delete;
    DilationScratch& operator=(const DilationScratch&) = delete;

    uint8_t* First() const { return m_Memory; }
    uint8_t* Second() const { return m_Memory != nullptr ? m_Memory + m_Bytes : nullptr; }

private:
    alignas(16) uint8_t m_Stack[kStackScratchBytes];
    uint8_t* m_Memory = nullptr;
    size_t m_Bytes = 0;
};
}  // namespace

void ReorderARGBToRGBA(uint8_t* pixels, int width, int height)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    const size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; ++i)
    {
        uint8_t* texel = pixels + i * kTexelBytes;
        const uint8_t alpha = texel[0];
        texel[0] = texel[1];
        texel[1] = texel[2];
        texel[2] = texel[3];
        texel[3] = alpha;
    }
}

bool AverageNeighbourTexels(const uint8_t* source, int width, int height, int x, int y, const int32_t* chartMask,
                            uint8_t* destination)
{
    const int32_t ownChart = chartMask != nullptr ? chartMask[size_t(y) * size_t(width) + size_t(x)] : 0;
    float weightSum = 0.0f;
    float count = 0.0f;
    float channelSum[3] = {0.0f, 0.0f, 0.0f};
    for (int ny = y - 1; ny <= y + 1; ++ny)
    {
        if (ny < 0 || ny >= height)
            continue;
        for (int nx = x - 1; nx <= x + 1; ++nx)
        {
            if (nx < 0 || nx >= width)
                continue;
            const size_t index = size_t(ny) * size_t(width) + size_t(nx);
            if (chartMask != nullptr && chartMask[index] != ownChart)
                continue;
            const uint8_t* texel = source + index * kTexelBytes;
            if (texel[3] == 0)
                continue;
            const float weight = float(texel[3]) / 255.0f;
            weightSum += weight;
            count += 1.0f;
            for (int c = 0; c < 3; ++c)
                channelSum[c] += weight * float(texel[c]) / 255.0f;
        }
    }
    if (count <= 0.5f)
        return false;
    for (int c = 0; c < 3; ++c)
        destination[c] = uint8_t(int(channelSum[c] / weightSum * 255.0f));
    destination[3] = uint8_t(int(weightSum / count * 255.0f));
    return true;
}

void DilatePass(const uint8_t* source, uint8_t* destination, int width, int height, const int32_t* chartMask)
{
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const size_t offset = (size_t(y) * size_t(width) + size_t(x)) * kTexelBytes;
            if (source[offset + 3] != 0)
                std::memcpy(destination + offset, source + offset, kTexelBytes);
            else
                AverageNeighbourTexels(source, width, height, x, y, chartMask, destination + offset);
        }
    }
}

void ReduceImage2x2(uint8_t* pixels, int width, int height, int rowTexels)
{
    const int outWidth = width / 2;
    const int outHeight = height / 2;
    for (int y = 0; y < outHeight; ++y)
    {
        const uint8_t* row0 = pixels + size_t(2 * y) * size_t(rowTexels) * kTexelBytes;
        const uint8_t* row1 = row0 + size_t(rowTexels) * kTexelBytes;
        uint8_t* out = pixels + size_t(y) * size_t(outWidth) * kTexelBytes;
        for (int x = 0; x < outWidth; ++x)
        {
            const uint8_t* a = row0 + size_t(2 * x) * kTexelBytes;
            const uint8_t* b = row1 + size_t(2 * x) * kTexelBytes;
            // The output texel never lies beyond the inputs still to be read:
            // it is written at index y*w/2 + x, they start at 2y*w + 2x.
            uint8_t result[kTexelBytes];
            for (int c = 0; c < kTexelBytes; ++c)
                result[c] = uint8_t((int(a[c]) + int(a[c + kTexelBytes]) + int(b[c]) + int(b[c + kTexelBytes])) / 4);
            std::memcpy(out + size_t(x) * kTexelBytes, result, kTexelBytes);
        }
    }
}

void DilateAndReduce(const uint8_t* image, int width, int height, int reductionSteps, int dilationPasses,
                     uint8_t* output, const int32_t* chartMask)
{
    if (image == nullptr || output == nullptr || width <= 0 || height <= 0)
        return;
    const size_t bytes = size_t(width) * size_t(height) * kTexelBytes;
    DilationScratch scratch(bytes);
    uint8_t* current = scratch.First();
    uint8_t* other = scratch.Second();
    if (current == nullptr)
        return;
    std::memcpy(current, image, bytes);
    for (int pass = 0; pass < dilationPasses; ++pass)
    {
        DilatePass(current, other, width, height, chartMask);
        std::swap(current, other);
    }
    int w = width;
    int h = height;
    for (int step = 0; step < reductionSteps && w > 1 && h > 1; ++step)
    {
        ReduceImage2x2(current, w, h, w);
        w /= 2;
        h /= 2;
    }
    std::memcpy(output, current, size_t(w) * size_t(h) * kTexelBytes);
}

void ProcessMetaPassImage(const Image& image, uint8_t* output, int reductionSteps, int dilationPasses, bool process,
                          const TexelMap* chartMask)
{
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    if (output == nullptr || !image.IsValid())
        return;
    if (!process)
    {
        for (int y = 0; y < height; ++y)
            std::memcpy(output + size_t(y) * size_t(width) * kTexelBytes, image.GetRowPtr(y),
                        size_t(width) * kTexelBytes);
        return;
    }
    // The image's rows are packed (Image contract), so it is one buffer.
    const int32_t* mask = nullptr;
    if (chartMask != nullptr && chartMask->values != nullptr)
    {
        if (chartMask->width == width && chartMask->height == height)
            mask = reinterpret_cast<const int32_t*>(chartMask->values);
        else
            WarningStringFormat(kGIChartMaskSizeMismatch, chartMask->width, chartMask->height, width, height);
    }
    DilateAndReduce(image.GetImageData(), width, height, reductionSteps, dilationPasses, output, mask);
}
