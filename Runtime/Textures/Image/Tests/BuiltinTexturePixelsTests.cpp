#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Textures/Image/BuiltinTexturePixels.h"

namespace builtin_texture_pixels_tests
{
TEST(BuiltinTexturePixels, Halo)
{
    std::vector<uint8_t> halo(64 * 64);
    GenerateHaloPixels(halo.data(), 64, 64);
    EXPECT_EQ(halo[31 * 64 + 31], 255);  // u = v = -0.5 / 32: 1 - 0.0005 -> 255
    EXPECT_EQ(halo[0], 0);               // corner: u^2 + v^2 > 1
    EXPECT_EQ(halo[32 * 64 + 0], 8);     // pixel (0, 32): u = -0.984, v = 0.016
}

TEST(BuiltinTexturePixels, Attenuation)
{
    std::vector<uint8_t> r16(1024 * 2);
    GenerateAttenuationPixels(r16.data(), 1024, true);
    auto texel = [&](int x) { return int(r16[size_t(x) * 2]) | int(r16[size_t(x) * 2 + 1]) << 8; };
    EXPECT_EQ(texel(0), 65535);
    EXPECT_EQ(texel(512), 4854);
    EXPECT_EQ(texel(1023), 0);
    std::vector<uint8_t> a8(1024);
    GenerateAttenuationPixels(a8.data(), 1024, false);
    EXPECT_EQ(a8[0], 255);
    EXPECT_EQ(a8[1023], 0);
}

TEST(BuiltinTexturePixels, DitherMasksLightEveryCountButEight)
{
    uint8_t masks[256];
    GenerateDitherMaskPixels(masks);
    const int expectedLit[16] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16};
    for (int m = 0; m < 16; ++m)
    {
        int lit = 0;
        for (int j = 0; j < 16; ++j)
        {
            EXPECT_TRUE(masks[m * 16 + j] == 0 || masks[m * 16 + j] == 255);
            lit += masks[m * 16 + j] == 255 ? 1 : 0;
        }
        EXPECT_EQ(lit, expectedLit[m]) << "mask " << m;
    }
    // Mask 1 lights the pixel whose order value is 0 (pixel 0).
    EXPECT_EQ(masks[16 + 0], 255);
}

TEST(BuiltinTexturePixels, RandomRotationAdvancesItsGenerator)
{
    ResetRandomRotationGenerator();
    std::vector<uint8_t> first(16 * 16 * 4), again(16 * 16 * 4), fresh(16 * 16 * 4);
    GenerateRandomRotationPixels(first.data(), 16, 16);
    GenerateRandomRotationPixels(again.data(), 16, 16);
    EXPECT_NE(first, again);  // the generator goes on in the same process
    ResetRandomRotationGenerator();
    GenerateRandomRotationPixels(fresh.data(), 16, 16);
    EXPECT_EQ(first, fresh);
    for (size_t i = 0; i < first.size(); i += 4)
    {
        EXPECT_EQ(first[i + 3], first[i]);                      // alpha = red
        EXPECT_NEAR(int(first[i + 1]) + first[i + 2], 255, 1);  // green and blue are 0.5 -/+ s/2
    }
}

TEST(BuiltinTexturePixels, NHxRoughness)
{
    std::vector<uint8_t> r16(256 * 64 * 2);
    GenerateNHxRoughnessPixels(r16.data(), 256, 64, true);
    auto texel = [&](int x, int y) {
        return int(r16[size_t(y * 256 + x) * 2]) | int(r16[size_t(y * 256 + x) * 2 + 1]) << 8;
    };
    EXPECT_EQ(texel(0, 10), 0);    // n = 0
    EXPECT_EQ(texel(255, 0), 0);   // last column, r = 0
    EXPECT_GT(texel(255, 63), 0);  // rough end of the last column
    EXPECT_LE(texel(200, 32), 65535);
    // Smoother rows give a sharper (higher) peak at n = 1 before the last column.
    EXPECT_GT(texel(254, 4), texel(254, 60));
}

TEST(BuiltinTexturePixels, QuestionMarkGoldenBytes)
{
    auto pixel = [](int x, int row) {
        const uint8_t* p = kQuestionMarkRGB24.data() + (row * 8 + x) * 3;
        return std::vector<uint8_t>{p[0], p[1], p[2]};
    };
    const std::vector<uint8_t> red = {255, 0, 0}, white = {255, 255, 255};
    EXPECT_EQ(pixel(3, 0), red);  // the dot, bottom row
    EXPECT_EQ(pixel(2, 0), white);
    EXPECT_EQ(pixel(3, 2), white);  // gap above the dot
    EXPECT_EQ(pixel(1, 5), red);    // left of the hook
    EXPECT_EQ(pixel(0, 7), white);  // top row: W W R R R R W W
    EXPECT_EQ(pixel(2, 7), red);
    EXPECT_EQ(pixel(5, 7), red);
    int redCount = 0;
    for (size_t i = 0; i < 192; i += 3)
        redCount += kQuestionMarkRGB24[i + 1] == 0 ? 1 : 0;
    EXPECT_EQ(redCount, 2 + 2 + 0 + 2 + 2 + 4 + 4 + 4);
}
}  // namespace builtin_texture_pixels_tests
