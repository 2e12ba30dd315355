// The NeuQuant core and the frame quantiser: the starting network, the
// sampling step, learning on tiny and real images, the search never
// answering 255, and the frame entry's flip, delta marking, empty and
// oversized frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "Game/NativePlugins/FrameQuantiser.h"
#include "Game/NativePlugins/NeuQuant.h"
#include "Game/NativePlugins/PluginReport.h"
#include "Game/NativePlugins/Tests/PluginReportCapture.h"

namespace neuquant_tests
{

using namespace NativePlugins;
using Bytes = std::vector<std::uint8_t>;

// A network with its own arrays.
struct Network
{
    // `state` points into this object's own arrays and picture, so a copy of a Network would still
    // work on the original's memory. The length is given in bytes, not pixels.
    explicit Network(Bytes bytes, std::int32_t factor) : picture(std::move(bytes))
    {
        state = {picture.data(), static_cast<std::int32_t>(picture.size()), factor, neurons, index, bias, frequency,
                 radiusPower};
    }

    // The order is fixed: learning needs the starting network, and the index is built from the
    // unbiased neurons. NeuQuantMap can be used on `state` afterwards, since the index stays in
    // place.
    Bytes Process()
    {
        NeuQuantStart(state);
        NeuQuantLearn(state);
        NeuQuantUnbias(state);
        NeuQuantBuildIndex(state);
        // 765 bytes, three for each of the 255 colours.
        Bytes palette(kNeuQuantPaletteBytes);
        NeuQuantColourMap(state, palette.data());
        return palette;
    }

    Bytes picture;
    std::int32_t neurons[kNeuQuantNetSize][4] = {};
    std::int32_t index[256] = {};
    std::int32_t bias[kNeuQuantNetSize] = {};
    std::int32_t frequency[kNeuQuantNetSize] = {};
    std::int32_t radiusPower[kNeuQuantInitialRadius] = {};
    NeuQuantState state{};
};

// Eight saturated colours in blocks, three bytes per pixel.
Bytes EightColours(std::int32_t pixels)
{
    Bytes bytes;
    for (std::int32_t i = 0; i < pixels; ++i)
    {
        // Blocks of 37 pixels, with one bit of the number per channel. Colour 5, binary 101, gives
        // 250, 10, 230. The pattern repeats after 296 pixels.
        const std::int32_t colour = (i / 37) % 8;
        bytes.push_back(colour & 1 ? 250 : 5);
        bytes.push_back(colour & 2 ? 240 : 10);
        bytes.push_back(colour & 4 ? 230 : 20);
    }
    return bytes;
}

// Sum of the channel differences. The bytes are widened to int before the subtraction, so a
// negative difference doesn't wrap.
std::int32_t Distance(const std::uint8_t* a, const std::uint8_t* b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

TEST(NeuQuantTest, NetworkStartsAsAGreyRamp)
{
    // An empty picture will do, since the start depends on the network alone.
    Network network(Bytes{}, 1);
    NeuQuantStart(network.state);
    for (std::int32_t i : {0, 1, 127, 254})
    {
        // Values carry four fractional bits: neuron 127 starts at 127 * 4096 / 255 = 2039, which
        // is 127 after a shift by 4.
        EXPECT_EQ(network.neurons[i][0], (i << 12) / 255);
        EXPECT_EQ(network.neurons[i][2], (i << 12) / 255);
        EXPECT_EQ(network.frequency[i], 257);
        EXPECT_EQ(network.bias[i], 0);
    }
}

TEST(NeuQuantTest, StepAvoidsPrimesThatDivideTheLength)
{
    // Steps are in bytes, three times a prime, so that a sample begins on a pixel. A step sharing
    // a factor with the length would soon come round to the same pixels: 1996 bytes with step 1497
    // repeats after 4 samples. 499 is tried first, then 491, then 487, and 503 is left when the
    // length is a multiple of all three.
    struct Case
    {
        std::int32_t length, step;
    } const cases[] = {
        {3, 3},                      // below 1509 bytes: every pixel
        {1506, 3},                   //
        {1509, 3 * 499},             // 3 x 503
        {499 * 4, 3 * 491},          // multiple of 499 only
        {499 * 491, 3 * 487},        // of 499 and 491
        {499 * 491 * 487, 3 * 503},  // of all three
    };
    for (const Case& c : cases)
        EXPECT_EQ(NeuQuantStep(c.length), c.step) << c.length;
}

TEST(NeuQuantTest, OnePixelLearnsAFullPalette)
{
    // The picture is far shorter than the smallest prime step, and still a complete palette comes
    // out.
    Network network(Bytes{200, 100, 50}, 10);
    const Bytes palette = network.Process();
    ASSERT_EQ(palette.size(), 765u);
    // The winner moved all the way to the pixel (alpha 1024 on the one sample).
    const std::int32_t nearest = NeuQuantMap(network.state, 200, 100, 50);
    // An exact match, unlike the tolerances used for the larger pictures below.
    EXPECT_EQ(Distance(&palette[3 * nearest], network.picture.data()), 0);
}

TEST(NeuQuantTest, LearnsTheColoursOfAnImageAndNeverMapsTo255)
{
    Network network(EightColours(4000), 10);
    const Bytes palette = network.Process();
    // Advances by one block of 37 pixels, so each block's colour is looked up once.
    for (std::size_t p = 0; p < network.picture.size(); p += 3 * 37)
    {
        const std::uint8_t* colour = &network.picture[p];
        const std::int32_t index = NeuQuantMap(network.state, colour[0], colour[1], colour[2]);
        // The limit of 12 is for the three channels together.
        EXPECT_LE(Distance(&palette[3 * index], colour), 12) << "pixel " << p / 3;
    }
    // A coarse grid over the colour cube, 18 values per channel, so colours far from those in the
    // picture are looked up as well. The frame quantiser uses 255 as its mark for an unchanged
    // pixel, so the search must not answer it.
    for (std::int32_t c0 = 0; c0 < 256; c0 += 15)
        for (std::int32_t c1 = 0; c1 < 256; c1 += 15)
            for (std::int32_t c2 = 0; c2 < 256; c2 += 15)
            {
                const std::int32_t index = NeuQuantMap(network.state, c0, c1, c2);
                ASSERT_GE(index, 0);
                ASSERT_LT(index, 255);
            }
}

using plugin_report_capture::Reports;

// An RGBA frame, bottom row first, from a colour per (column, row from the top).
template <class ColourAt>
Bytes Frame(std::int32_t width, std::int32_t height, ColourAt colourAt)
{
    Bytes rgba(static_cast<std::size_t>(4 * width * height));
    for (std::int32_t row = 0; row < height; ++row)
        for (std::int32_t column = 0; column < width; ++column)
        {
            const auto colour = colourAt(column, row);
            // The top row is stored last. In a 3 x 2 frame, column 0 of row 0 is pixel 3 and
            // starts at byte 12.
            std::uint8_t* pixel = &rgba[4 * ((height - 1 - row) * width + column)];
            pixel[0] = colour[0], pixel[1] = colour[1], pixel[2] = colour[2], pixel[3] = 255;
        }
    return rgba;
}

using Colour = std::array<std::uint8_t, 3>;

TEST(FrameQuantiserTest, FlipsRowsAndMarksUnchangedPixels)
{
    // Top row red, bottom row blue, as seen.
    const Bytes frame = Frame(3, 2, [](std::int32_t, std::int32_t row) {
        return row == 0 ? Colour{250, 0, 0} : Colour{0, 0, 250};
    });
    Bytes indices(6, 0xAA), palette(765);
    // With true as the last argument each pixel gets an index; with false a pixel equal to the one
    // remembered from the call before gets 255.
    QuantiseFrameNeuQuant(indices.data(), palette.data(), frame.data(), 3, 2, true);
    for (std::int32_t i = 0; i < 6; ++i)
    {
        // The output runs from the top, so red comes first although the blue row comes first in
        // memory.
        const Colour expected = i < 3 ? Colour{250, 0, 0} : Colour{0, 0, 250};
        ASSERT_LT(indices[i], 255);
        EXPECT_LE(Distance(&palette[3 * indices[i]], expected.data()), 24) << "pixel " << i;
    }

    // Relies on the call above having stored this frame. The quantiser keeps it between calls, so
    // the order of these calls is part of the test.
    QuantiseFrameNeuQuant(indices.data(), palette.data(), frame.data(), 3, 2, false);
    EXPECT_EQ(indices, Bytes(6, 255));

    // Only the changed pixel gets an index again.
    Bytes changed = frame;
    changed[0] = 7;  // bottom-left, the first pixel of the last output row
    QuantiseFrameNeuQuant(indices.data(), palette.data(), changed.data(), 3, 2, false);
    // Position 3 is compared with itself, so this line checks the other five; the next one checks
    // that position 3 has a real index.
    EXPECT_EQ(indices, (Bytes{255, 255, 255, indices[3], 255, 255}));
    EXPECT_LT(indices[3], 255);
}

TEST(FrameQuantiserTest, PositionsNeverIndexedRememberBlack)
{
    // This binary's other frames are small: the end of this one is fresh.
    constexpr std::int32_t kSide = 600;
    // The bottom row as seen is black and the rest is not, which separates the positions that
    // match a remembered black from those that don't.
    const Bytes frame = Frame(kSide, kSide, [](std::int32_t column, std::int32_t row) {
        return row == kSide - 1 ? Colour{0, 0, 0} : Colour{static_cast<std::uint8_t>(column), 90, 200};
    });
    Bytes indices(kSide * kSide), palette(765);
    QuantiseFrameNeuQuant(indices.data(), palette.data(), frame.data(), kSide, kSide, false);
    EXPECT_EQ(indices.back(), 255);
    // This is the first pixel of the row above the black one, with colour 0, 90, 200. It differs
    // from black and so gets an index even though changes are being marked.
    EXPECT_LT(indices[indices.size() - 2 * kSide], 255);
}

TEST(FrameQuantiserTest, EmptyFrameGivesTheStartRamp)
{
    Bytes indices(4, 9), palette(765);
    // A zero or negative side counts as empty. The frame pointer is null, so the frame can't be
    // read, and the indices keep their 9s.
    for (auto [width, height] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-1, 3}})
    {
        QuantiseFrameNeuQuant(indices.data(), palette.data(), nullptr, width, height, true);
        EXPECT_EQ(indices, Bytes(4, 9));
        // The palette is still written. The formula gives k itself: for 254 it is 4079, and 4079
        // >> 4 is 254.
        for (std::int32_t k = 0; k < 255; ++k)
            ASSERT_EQ(palette[3 * k + 1], ((k * 4096) / 255) >> 4) << k;
    }
}

TEST(FrameQuantiserTest, OversizedFrameIsRefused)
{
    Reports reports;
    // Room for four pixels only, so the refusal has to come before a pixel is read or written.
    // Unlike the empty frame, this one leaves the palette untouched too.
    Bytes indices(4, 9), palette(765, 1);
    const Bytes frame(16);
    QuantiseFrameNeuQuant(indices.data(), palette.data(), frame.data(), 611, 610, true);
    EXPECT_EQ(indices, Bytes(4, 9));
    EXPECT_EQ(palette, Bytes(765, 1));
    ASSERT_EQ(reports.Messages().size(), 1u);
    // The report names the width and height, so the frame can be found from the message.
    EXPECT_NE(reports.Messages()[0].find("611 x 610"), std::string::npos);
}

}  // namespace neuquant_tests
