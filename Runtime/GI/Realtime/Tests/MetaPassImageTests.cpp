// The meta pass's CPU image work: byte order, dilation (with and without
// chart masks), 2x2 reductions and the processing of a rendered image.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GI/GISystemTextures.h"
#include "Runtime/GI/Realtime/MetaPass.h"
#include "Runtime/Textures/Image/Image.h"

namespace meta_pass_image_tests
{
using Texel = std::array<uint8_t, 4>;

// A w x h image of texels, row-major.
struct Texels
{
    int width;
    int height;
    std::vector<uint8_t> bytes;

    Texels(int w, int h) : width(w), height(h), bytes(size_t(w * h * 4), 0) {}
    Texel At(int x, int y) const
    {
        const uint8_t* t = &bytes[size_t((y * width + x) * 4)];
        return {t[0], t[1], t[2], t[3]};
    }
    void Set(int x, int y, Texel texel) { std::memcpy(&bytes[size_t((y * width + x) * 4)], texel.data(), 4); }
};

TEST(MetaPassImage, ReorderTurnsARGBIntoRGBA)
{
    uint8_t pixels[8] = {10, 20, 30, 40, 255, 1, 2, 3};
    ReorderARGBToRGBA(pixels, 2, 1);
    const uint8_t expected[8] = {20, 30, 40, 10, 1, 2, 3, 255};
    EXPECT_EQ(0, std::memcmp(pixels, expected, 8));
}

// A hole at the centre of a 3x3 image with the given neighbours.
struct DilationCase
{
    const char* name;
    std::vector<std::pair<int, Texel>> neighbours;  // index 0-8 around (1, 1)
    Texel expected;
};

TEST(MetaPassImage, DilationAveragesTheAlphaWeightedNeighbours)
{
    const DilationCase cases[] = {
        {"one opaque neighbour is copied", {{0, {200, 100, 50, 255}}}, {200, 100, 50, 255}},
        {"a faint neighbour weighs less", {{1, {255, 0, 0, 255}}, {7, {0, 0, 255, 51}}}, {212, 0, 42, 153}},
        {"a corner neighbour is copied too", {{8, {10, 20, 30, 255}}}, {10, 20, 30, 255}},
        {"no neighbour: the hole stays", {}, {0, 0, 0, 0}},
    };
    for (const DilationCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texels source(3, 3);
        for (const auto& [index, texel] : c.neighbours)
            source.Set(index % 3, index / 3, texel);
        Texels destination(3, 3);
        DilatePass(source.bytes.data(), destination.bytes.data(), 3, 3, nullptr);
        EXPECT_EQ(destination.At(1, 1), c.expected);
        for (const auto& [index, texel] : c.neighbours)
            EXPECT_EQ(destination.At(index % 3, index / 3), texel) << "opaque texels are copied";
    }
}

TEST(MetaPassImage, ALoneFaintNeighbourIsCopiedExactly)
{
    // The weighted mean of one neighbour is that neighbour, whatever its
    // alpha: no channel may come out one below.
    for (const uint8_t alpha : {uint8_t(1), uint8_t(51), uint8_t(96), uint8_t(128), uint8_t(254), uint8_t(255)})
        for (int c = 0; c < 256; ++c)
        {
            const Texel neighbour = {uint8_t(c), uint8_t(255 - c), uint8_t(c / 2), alpha};
            Texels source(3, 3);
            source.Set(2, 1, neighbour);
            Texels destination(3, 3);
            DilatePass(source.bytes.data(), destination.bytes.data(), 3, 3, nullptr);
            ASSERT_EQ(destination.At(1, 1), neighbour) << "alpha " << int(alpha) << " channel " << c;
        }
}

TEST(MetaPassImage, DilationWithOneChartEverywhereEqualsDilationWithoutAMask)
{
    // A 19 x 13 image of charts, faint texels and holes; the destination
    // starts with values of its own, which holes without colour keep.
    Texels source(19, 13);
    Texels before(19, 13);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 19; ++x)
        {
            const int n = x * 7 + y * 13;
            if (n % 5 < 2 && x % 6 != 5)
                source.Set(x, y, {uint8_t(n * 3), uint8_t(n * 11), uint8_t(255 - n), uint8_t(n % 3 == 0 ? 40 : 255)});
            before.Set(x, y, {uint8_t(x), uint8_t(y), 9, 0});
        }
    const std::vector<int32_t> oneChart(19 * 13, 4);
    Texels unmasked = before;
    Texels masked = before;
    DilatePass(source.bytes.data(), unmasked.bytes.data(), 19, 13, nullptr);
    DilatePass(source.bytes.data(), masked.bytes.data(), 19, 13, oneChart.data());
    EXPECT_EQ(unmasked.bytes, masked.bytes);
    int kept = 0;
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 19; ++x)
            kept += unmasked.At(x, y) == before.At(x, y) ? 1 : 0;
    EXPECT_GT(kept, 0) << "the fixture has holes far from any colour";
}

TEST(MetaPassImage, DilationAtTheEdgesUsesTheNeighboursInsideTheImage)
{
    // A 2x2 image: each corner sees the other three.
    Texels source(2, 2);
    source.Set(1, 1, {90, 60, 30, 255});
    Texels destination(2, 2);
    DilatePass(source.bytes.data(), destination.bytes.data(), 2, 2, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(destination.At(i % 2, i / 2), (Texel{90, 60, 30, 255})) << i;
}

TEST(MetaPassImage, ChartMasksKeepDilationInsideTheChart)
{
    // Row 0: chart 1 | chart 2 hole | chart 2 hole. Only chart 1 has colour.
    Texels source(3, 1);
    source.Set(0, 0, {255, 255, 255, 255});
    const int32_t charts[3] = {1, 2, 2};
    Texels once(3, 1);
    once.Set(1, 0, {7, 7, 7, 0});  // what the destination held before
    DilatePass(source.bytes.data(), once.bytes.data(), 3, 1, charts);
    EXPECT_EQ(once.At(1, 0), (Texel{7, 7, 7, 0})) << "a hole without neighbours of its own chart keeps its value";
    Texels unmasked(3, 1);
    DilatePass(source.bytes.data(), unmasked.bytes.data(), 3, 1, nullptr);
    EXPECT_EQ(unmasked.At(1, 0), (Texel{255, 255, 255, 255})) << "without a mask the colour crosses";
}

TEST(MetaPassImage, ReductionGivesTheTruncatedMeanOfEachBlock)
{
    Texels image(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            image.Set(x, y, {uint8_t(x * 10 + y), uint8_t(y * 3), uint8_t(x + y), 255});
    ReduceImage2x2(image.bytes.data(), 4, 4, 4);
    // Block (bx, by): x in {2bx, 2bx+1}, y in {2by, 2by+1}.
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 2; ++bx)
        {
            int sums[3] = {0, 0, 0};
            for (int y = 2 * by; y < 2 * by + 2; ++y)
                for (int x = 2 * bx; x < 2 * bx + 2; ++x)
                {
                    sums[0] += x * 10 + y;
                    sums[1] += y * 3;
                    sums[2] += x + y;
                }
            const Texel expected = {uint8_t(sums[0] / 4), uint8_t(sums[1] / 4), uint8_t(sums[2] / 4), 255};
            const uint8_t* t = &image.bytes[size_t((by * 2 + bx) * 4)];
            EXPECT_EQ((Texel{t[0], t[1], t[2], t[3]}), expected) << bx << "," << by;
        }
}

TEST(MetaPassImage, DilateAndReduceFillsHolesThenHalves)
{
    // 4x4 with one opaque texel at (0, 0): two passes fill x, y <= 2.
    Texels image(4, 4);
    image.Set(0, 0, {100, 100, 100, 255});
    std::vector<uint8_t> output(2 * 2 * 4, 0xEE);
    DilateAndReduce(image.bytes.data(), 4, 4, 1, 2, output.data(), nullptr);
    const Texel expected[4] = {
        {100, 100, 100, 255},  // block (0, 0): all four filled
        {50, 50, 50, 127},     // block (1, 0): (2, 0) and (2, 1)
        {50, 50, 50, 127},     // block (0, 1): (0, 2) and (1, 2)
        {25, 25, 25, 63},      // block (1, 1): (2, 2) only
    };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((Texel{output[size_t(i * 4)], output[size_t(i * 4 + 1)], output[size_t(i * 4 + 2)],
                         output[size_t(i * 4 + 3)]}),
                  expected[i])
            << i;
}

TEST(MetaPassImage, EachPassWritesTheBufferThePassBeforeLastWrote)
{
    // A row of five: colour at the left end, a far hole holding (9, 9, 9, 0)
    // at the right. The first pass writes a zeroed buffer, the second the
    // buffer that holds the image: the far hole is 0 after one pass and the
    // image's own texel after two.
    Texels image(5, 1);
    image.Set(0, 0, {100, 50, 25, 255});
    image.Set(4, 0, {9, 9, 9, 0});
    const struct
    {
        int passes;
        Texel second;
        Texel third;
        Texel last;
    } cases[] = {
        {1, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {2, {100, 50, 25, 255}, {0, 0, 0, 0}, {9, 9, 9, 0}},
    };
    for (const auto& c : cases)
    {
        Texels output(5, 1);
        DilateAndReduce(image.bytes.data(), 5, 1, 0, c.passes, output.bytes.data(), nullptr);
        EXPECT_EQ(output.At(0, 0), (Texel{100, 50, 25, 255})) << c.passes;
        EXPECT_EQ(output.At(1, 0), (Texel{100, 50, 25, 255})) << c.passes;
        EXPECT_EQ(output.At(2, 0), c.second) << c.passes;
        EXPECT_EQ(output.At(3, 0), c.third) << c.passes;
        EXPECT_EQ(output.At(4, 0), c.last) << c.passes;
        // The same with a chart mask of one chart, which takes the general path.
        const int32_t oneChart[5] = {1, 1, 1, 1, 1};
        Texels masked(5, 1);
        DilateAndReduce(image.bytes.data(), 5, 1, 0, c.passes, masked.bytes.data(), oneChart);
        EXPECT_EQ(masked.bytes, output.bytes) << c.passes;
    }
}

TEST(MetaPassImage, ProcessingCopiesOrDilatesAndWarnsAboutAMaskOfAnotherSize)
{
    Image image(4, 2, kTexFormatARGB32);
    std::memset(image.GetImageData(), 0, 4 * 2 * 4);
    image.GetRowPtr(0)[3] = 255;
    image.GetRowPtr(0)[0] = 40;
    std::vector<uint8_t> copied(4 * 2 * 4, 0xEE);
    ProcessMetaPassImage(image, copied.data(), 1, 1, false, nullptr);
    EXPECT_EQ(0, std::memcmp(copied.data(), image.GetImageData(), copied.size())) << "unprocessed: unchanged";

    TexelMap* mask = CreateTexelMap(2, 2);
    ASSERT_NE(mask, nullptr);
    ReportCapture reports;
    std::vector<uint8_t> reduced(2 * 1 * 4, 0xEE);
    ProcessMetaPassImage(image, reduced.data(), 1, 1, true, mask);
    EXPECT_TRUE(reports.Contains("GI: the chart mask is 2x2 but the render is 4x2; dilating without it."));
    EXPECT_EQ(reduced[0], 40) << "dilated without the mask";
    EXPECT_EQ(reduced[3], 255);
    DestroyTexelMap(mask);
}
}  // namespace meta_pass_image_tests
