// The meta pass's CPU image work: the read-back's byte order, dilation of
// the holes between charts and the 2x2 reductions down to the system's
// resolution.

#include <algorithm>
#include <bit>
#include <cstring>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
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

namespace
{
// The sums of a hole's contributing neighbours (alpha not zero): their
// count, their alphas and their alpha-weighted channels.
struct NeighbourSums
{
    uint32_t count = 0;
    uint32_t alpha = 0;
    uint32_t channel[3] = {0, 0, 0};

    // Without a branch: a texel of alpha 0 adds nothing but to the count.
    void Add(const uint8_t* texel)
    {
        const uint32_t a = texel[3];
        count += a != 0 ? 1u : 0u;
        alpha += a;
        channel[0] += a * texel[0];
        channel[1] += a * texel[1];
        channel[2] += a * texel[2];
    }

    // The average of weights a / 255 over channels c / 255, scaled back to
    // bytes and truncated: a channel is the sum of a x c over the sum S of
    // the alphas, the alpha the mean alpha. Computed from the exact integer
    // sums (a float sum of the unit values truncates a copied neighbour one
    // below for many colours), each quotient as x * ceil(2^40 / S) >> 40,
    // which is floor(x / S) while x times the rounding excess (below S)
    // stays under 2^40: x < 2^20 and S < 2^12 here.
    bool Write(uint8_t* destination) const
    {
        if (count == 0)
            return false;
        const uint64_t ofAlpha = Reciprocals().ofSum[alpha];
        for (int c = 0; c < 3; ++c)
            destination[c] = uint8_t((uint64_t(channel[c]) * ofAlpha) >> 40);
        destination[3] = uint8_t((uint64_t(alpha) * Reciprocals().ofSum[count]) >> 40);
        return true;
    }

    // ceil(2^40 / S) for every alpha sum of a 3x3 block (and so for the
    // counts 1-9 too).
    struct ReciprocalTables
    {
        uint64_t ofSum[9 * 255 + 1];

        ReciprocalTables()
        {
            ofSum[0] = 0;
            for (uint64_t i = 1; i <= 9 * 255; ++i)
                ofSum[i] = ((uint64_t(1) << 40) + i - 1) / i;
        }
    };
    static const ReciprocalTables& Reciprocals()
    {
        static const ReciprocalTables s_Tables;
        return s_Tables;
    }
};

}  // namespace

bool AverageNeighbourTexels(const uint8_t* source, int width, int height, int x, int y, const int32_t* chartMask,
                            uint8_t* destination)
{
    const int32_t ownChart = chartMask != nullptr ? chartMask[size_t(y) * size_t(width) + size_t(x)] : 0;
    NeighbourSums sums;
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
            sums.Add(source + index * kTexelBytes);
        }
    }
    return sums.Write(destination);
}

namespace
{
static_assert(std::endian::native == std::endian::little, "texels are read as 32-bit words, alpha in the top byte");

uint32_t LoadTexel(const uint8_t* texel)
{
    uint32_t value;
    std::memcpy(&value, texel, kTexelBytes);
    return value;
}

// A hole away from the image's edges with some alpha around it, without a
// chart mask: the sums of its eight neighbours from 32-bit words, the three weighted channels in 21-bit
// lanes of one 64-bit sum (at most 8 x 255 x 255 each).
bool AverageInnerHole(const uint8_t* texel, size_t rowBytes, uint8_t* destination)
{
    const uint8_t* above = texel - rowBytes;
    const uint8_t* below = texel + rowBytes;
    const uint32_t neighbours[8] = {LoadTexel(above - kTexelBytes),
                                    LoadTexel(above),
                                    LoadTexel(above + kTexelBytes),
                                    LoadTexel(texel - kTexelBytes),
                                    LoadTexel(texel + kTexelBytes),
                                    LoadTexel(below - kTexelBytes),
                                    LoadTexel(below),
                                    LoadTexel(below + kTexelBytes)};
    uint32_t count = 0;
    uint32_t alpha = 0;
    uint64_t lanes = 0;
    for (uint32_t v : neighbours)
    {
        const uint32_t a = v >> 24;
        count += a != 0 ? 1u : 0u;
        alpha += a;
        lanes += uint64_t(a) * (uint64_t(v & 0xFFu) | (uint64_t(v & 0xFF00u) << 13) | (uint64_t(v & 0xFF0000u) << 26));
    }
    NeighbourSums sums;
    sums.count = count;
    sums.alpha = alpha;
    sums.channel[0] = uint32_t(lanes & 0x1FFFFFu);
    sums.channel[1] = uint32_t((lanes >> 21) & 0x1FFFFFu);
    sums.channel[2] = uint32_t(lanes >> 42);
    return sums.Write(destination);
}
}  // namespace

namespace
{
// Row y's "some alpha within one texel left or right" bytes.
void HorizontalAlphaPresence(const uint8_t* __restrict row, size_t width, uint8_t* __restrict own,
                             uint8_t* __restrict out)
{
    for (size_t x = 0; x < width; ++x)
        own[x] = row[x * kTexelBytes + 3] != 0 ? 1 : 0;
    out[0] = own[0] | (width > 1 ? own[1] : 0);
    for (size_t x = 1; x + 1 < width; ++x)
        out[x] = own[x - 1] | own[x] | own[x + 1];
    if (width > 1)
        out[width - 1] = own[width - 2] | own[width - 1];
}

// Opaque texels copied, everything else left as the destination holds it,
// or zero into a fresh destination (a select over whole rows, which
// vectorises).
void CopyOpaqueTexels(const uint8_t* __restrict source, uint8_t* __restrict destination, size_t width, bool fresh)
{
    if (fresh)
    {
        for (size_t x = 0; x < width; ++x)
        {
            uint32_t s;
            std::memcpy(&s, source + x * kTexelBytes, kTexelBytes);
            const uint32_t d = (s >> 24) != 0 ? s : 0u;
            std::memcpy(destination + x * kTexelBytes, &d, kTexelBytes);
        }
        return;
    }
    for (size_t x = 0; x < width; ++x)
    {
        uint32_t s;
        uint32_t d;
        std::memcpy(&s, source + x * kTexelBytes, kTexelBytes);
        std::memcpy(&d, destination + x * kTexelBytes, kTexelBytes);
        d = (s >> 24) != 0 ? s : d;
        std::memcpy(destination + x * kTexelBytes, &d, kTexelBytes);
    }
}

// The maskless pass: opaque texels copied row by row; only holes with some
// alpha in their 3x3 block (found from byte planes) are averaged. A fresh
// destination counts as zero wherever nothing is written.
bool DilatePassWithoutMask(const uint8_t* source, uint8_t* destination, int width, int height, bool fresh)
{
    const size_t w = size_t(width);
    dynamic_array<uint8_t> planes(kMemTempAlloc);
    // Per row (three rows, by y % 3): each texel's own alpha presence and the
    // presence within one texel left or right; a row of zeros; the holes
    // to fill, padded to whole words.
    const size_t paddedWidth = (w + 7) / 8 * 8;
    planes.resize_initialized(w * 7 + paddedWidth, 0);
    if (planes.empty())
        return false;
    uint8_t* own[3] = {planes.data(), planes.data() + w, planes.data() + 2 * w};
    uint8_t* presence[3] = {planes.data() + 3 * w, planes.data() + 4 * w, planes.data() + 5 * w};
    const uint8_t* zero = planes.data() + 6 * w;
    uint8_t* needed = planes.data() + 7 * w;
    const size_t rowBytes = w * kTexelBytes;
    HorizontalAlphaPresence(source, w, own[0], presence[0]);
    for (int y = 0; y < height; ++y)
    {
        if (y + 1 < height)
            HorizontalAlphaPresence(source + size_t(y + 1) * rowBytes, w, own[(y + 1) % 3], presence[(y + 1) % 3]);
        const uint8_t* above = y > 0 ? presence[(y - 1) % 3] : zero;
        const uint8_t* middle = presence[y % 3];
        const uint8_t* below = y + 1 < height ? presence[(y + 1) % 3] : zero;
        const uint8_t* opaque = own[y % 3];
        for (size_t x = 0; x < w; ++x)
            needed[x] = uint8_t((above[x] | middle[x] | below[x]) & (opaque[x] ^ 1));
        const uint8_t* sourceRow = source + size_t(y) * rowBytes;
        uint8_t* destinationRow = destination + size_t(y) * rowBytes;
        CopyOpaqueTexels(sourceRow, destinationRow, w, fresh);
        const bool innerRow = y > 0 && y + 1 < height;
        for (size_t x = 0; x < w; x += 8)
        {
            // Eight texels at a time, one bit per hole to fill: most words
            // hold none, and the loop runs once per hole.
            uint64_t word;
            std::memcpy(&word, needed + x, sizeof(word));
            while (word != 0)
            {
                const size_t i = x + size_t(std::countr_zero(word)) / 8;
                word &= word - 1;
                const size_t offset = i * kTexelBytes;
                if (innerRow && i > 0 && i + 1 < w)
                    AverageInnerHole(sourceRow + offset, rowBytes, destinationRow + offset);
                else
                    AverageNeighbourTexels(source, width, height, int(i), y, nullptr, destinationRow + offset);
            }
        }
    }
    return true;
}
}  // namespace

void DilatePass(const uint8_t* source, uint8_t* destination, int width, int height, const int32_t* chartMask)
{
    if (width <= 0 || height <= 0)
        return;
    if (chartMask == nullptr && DilatePassWithoutMask(source, destination, width, height, false))
        return;
    const size_t rowBytes = size_t(width) * kTexelBytes;
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* sourceRow = source + size_t(y) * rowBytes;
        uint8_t* destinationRow = destination + size_t(y) * rowBytes;
        for (int x = 0; x < width; ++x)
        {
            const size_t offset = size_t(x) * kTexelBytes;
            if (sourceRow[offset + 3] != 0)
                std::memcpy(destinationRow + offset, sourceRow + offset, kTexelBytes);
            else
                AverageNeighbourTexels(source, width, height, x, y, chartMask, destinationRow + offset);
        }
    }
}

namespace
{
// One output row of the 2x2 reduction into a row of its own, so that the
// loop over separate rows vectorises.
void ReduceRows(const uint8_t* __restrict row0, const uint8_t* __restrict row1, uint8_t* __restrict out, int outWidth)
{
    for (int x = 0; x < outWidth; ++x)
        for (int c = 0; c < kTexelBytes; ++c)
            out[x * kTexelBytes + c] = uint8_t(
                (row0[x * 8 + c] + row0[x * 8 + kTexelBytes + c] + row1[x * 8 + c] + row1[x * 8 + kTexelBytes + c]) /
                4);
}
}  // namespace

void ReduceImage2x2(uint8_t* pixels, int width, int height, int rowTexels)
{
    const int outWidth = width / 2;
    const int outHeight = height / 2;
    if (outWidth <= 0 || outHeight <= 0)
        return;
    const size_t outRowBytes = size_t(outWidth) * kTexelBytes;
    const size_t inRowBytes = size_t(rowTexels) * kTexelBytes;
    // Output row 0 overlaps the input rows it is made of: it goes through a
    // row of its own. Output row y >= 1 ends (at (y + 1) w/2 texels) before
    // input row 2y begins (at 2y w): it is written in place.
    dynamic_array<uint8_t> row(kMemTempAlloc);
    row.resize_uninitialized(outRowBytes);
    ReduceRows(pixels, pixels + inRowBytes, row.data(), outWidth);
    std::memcpy(pixels, row.data(), outRowBytes);
    for (int y = 1; y < outHeight; ++y)
    {
        const uint8_t* row0 = pixels + size_t(2 * y) * inRowBytes;
        ReduceRows(row0, row0 + inRowBytes, pixels + size_t(y) * outRowBytes, outWidth);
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
    // As if the image were copied into the first scratch image and the
    // second zeroed, each pass reading one and writing the other: a hole
    // without contributing neighbours keeps what the destination held.
    int pass = 0;
    if (dilationPasses > 0 && chartMask == nullptr &&
        DilatePassWithoutMask(image, other, width, height, /*fresh=*/true))
    {
        // The first pass read the image itself and wrote all of the second.
        std::swap(current, other);
        if (dilationPasses > 1)
            std::memcpy(other, image, bytes);
        pass = 1;
    }
    else
    {
        std::memcpy(current, image, bytes);
        std::memset(other, 0, bytes);
    }
    for (; pass < dilationPasses; ++pass)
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
