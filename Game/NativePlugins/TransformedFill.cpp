/*
 * Expands indexed shapes into flat vertex arrays, one output vertex per index, starting at a given
 * vertex. Both entry points first have the counts and indices checked, then work out each point's
 * values once in a shared scratch block, and finally copy them out in index order. One writes
 * positions, offsets and colours, the other colours alone. As the scratch block is shared without
 * a lock, calls must not overlap.
 */
#include "Game/NativePlugins/TransformedFill.h"

#include "Game/NativePlugins/PluginReport.h"

namespace
{

// The transformed points, offsets and alphas of one call. On the heap, made
// by the first call: as static data their megabyte would be scanned by the
// managed collector at every collection, and they never hold a managed
// reference.
struct FillScratch
{
    float points[NativePlugins::kMaxFillPoints * 2];
    float offsets[NativePlugins::kMaxFillPoints * 2];
    std::uint8_t alphas[NativePlugins::kMaxFillPoints + 1];
};
// The block keeps the values of the previous call. Each call fills entries 0 to its point count
// before reading, and CheckCall keeps indices below that count, so old values are not read.
FillScratch& Scratch()
{
    static FillScratch* scratch = new FillScratch();
    return *scratch;
}

// Whether the counts, every index and the output range are usable; reports
// and answers false otherwise.
bool CheckCall(const char* entry, std::int32_t startVertex, std::int32_t pointCount, const std::int32_t* indices,
               std::int32_t indexCount, std::int32_t outputCapacity)
{
    if (pointCount < 0 || pointCount > NativePlugins::kMaxFillPoints || indexCount < 0)
    {
        NativePlugins::PluginReport("%s: %d points and %d indices lie outside 0..%d; refused", entry, pointCount,
                                    indexCount, NativePlugins::kMaxFillPoints);
        return false;
    }
    // Written as a subtraction because startVertex + indexCount could overflow, while the
    // difference of two non-negative numbers cannot. With a capacity of 100 and a start of 90, 10
    // indices pass and 11 are refused.
    if (startVertex < 0 || outputCapacity < 0 || indexCount > outputCapacity - startVertex)
    {
        NativePlugins::PluginReport("%s: vertices %d..%d lie outside an output of %d; refused", entry, startVertex,
                                    startVertex + indexCount, outputCapacity);
        return false;
    }
    // All indices are checked before anything is written, so a refused call leaves the output as
    // it was.
    for (std::int32_t k = 0; k < indexCount; ++k)
    {
        if (indices[k] < 0 || indices[k] >= pointCount)
        {
            NativePlugins::PluginReport("%s: index %d at %d lies outside %d points; refused", entry, indices[k], k,
                                        pointCount);
            return false;
        }
    }
    return true;
}

// 255 leaves the other factor unchanged; the division rounds down, so 128 by 128 gives 16384 / 255
// = 64.
std::uint8_t ScaleAlpha(std::int32_t alpha, std::uint8_t by)
{
    return static_cast<std::uint8_t>((static_cast<std::uint32_t>(alpha) * by) / 255u);
}

}  // namespace

// The capacity counts vertices: each takes three floats in positions and offsetsOut and four bytes
// in colours.
extern "C" void FillVerticesTransformed(float* positions, float* offsetsOut, std::uint8_t* colours,
                                        std::int32_t startVertex, const float* points, const float* offsets,
                                        const std::int32_t* alphas, std::int32_t pointCount, float a, float b, float c,
                                        float d, float tx, float ty, float offsetScale, const std::int32_t* indices,
                                        std::int32_t indexCount, std::uint8_t r, std::uint8_t g, std::uint8_t bl,
                                        std::uint8_t alpha, std::int32_t outputCapacity)
{
    if (!CheckCall("FillVerticesTransformed", startVertex, pointCount, indices, indexCount, outputCapacity))
        return;
    FillScratch& scratch = Scratch();
    for (std::int32_t j = 0; j < pointCount; ++j)
    {
        const float x = points[2 * j];
        const float y = points[2 * j + 1];
        const float ox = offsetScale * offsets[2 * j];
        const float oy = offsetScale * offsets[2 * j + 1];
        // (a, b) is where the x axis goes and (c, d) the y axis. With a = 0, b = 1, c = -1, d = 0,
        // tx = 10 and ty = 0, the point (2, 3) becomes (7, 2).
        scratch.points[2 * j] = a * x + c * y + tx;
        scratch.points[2 * j + 1] = b * x + d * y + ty;
        // Offsets are directions, so they are turned and scaled but not moved by tx and ty.
        scratch.offsets[2 * j] = a * ox + c * oy;
        scratch.offsets[2 * j + 1] = b * ox + d * oy;
        scratch.alphas[j] = ScaleAlpha(alphas[j], alpha);
    }
    // A point used by several indices is written once for each of them. With startVertex 30, k = 2
    // fills vertex 32: floats 96 to 98 and colour bytes 128 to 131.
    for (std::int32_t k = 0; k < indexCount; ++k)
    {
        const std::int32_t i = indices[k];
        const std::int32_t v = startVertex + k;
        positions[3 * v] = scratch.points[2 * i];
        positions[3 * v + 1] = scratch.points[2 * i + 1];
        positions[3 * v + 2] = NativePlugins::kFillDepth;
        offsetsOut[3 * v] = scratch.offsets[2 * i];
        offsetsOut[3 * v + 1] = scratch.offsets[2 * i + 1];
        offsetsOut[3 * v + 2] = 0.0f;
        colours[4 * v] = r;
        colours[4 * v + 1] = g;
        colours[4 * v + 2] = bl;
        colours[4 * v + 3] = scratch.alphas[i];
    }
}

// Given the same start and indices as FillVerticesTransformed, this reaches the same vertices in
// the same order, so a shape can be recoloured without transforming its points again.
extern "C" void FillVertexColours(std::uint8_t* colours, std::int32_t startVertex, const std::int32_t* alphas,
                                  std::int32_t alphaCount, const std::int32_t* indices, std::int32_t indexCount,
                                  std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a,
                                  std::int32_t outputCapacity)
{
    if (!CheckCall("FillVertexColours", startVertex, alphaCount, indices, indexCount, outputCapacity))
        return;
    FillScratch& scratch = Scratch();
    for (std::int32_t j = 0; j < alphaCount; ++j)
        scratch.alphas[j] = ScaleAlpha(alphas[j], a);
    for (std::int32_t k = 0; k < indexCount; ++k)
    {
        const std::int32_t v = startVertex + k;
        colours[4 * v] = r;
        colours[4 * v + 1] = g;
        colours[4 * v + 2] = b;
        colours[4 * v + 3] = scratch.alphas[indices[k]];
    }
}
