/*
 * Computes small lookup and placeholder images from formulas and fixed tables, writing straight
 * into buffers the caller has sized. Most generators evaluate a value between 0 and 1 per texel
 * and pass it through ToByte, or through Store where 16-bit output is possible. The random
 * rotations also draw on one shared generator, so their result depends on how many pixels were
 * made since the last reset.
 */
#include "Runtime/Textures/Image/BuiltinTexturePixels.h"

#include <algorithm>
#include <cmath>

namespace
{
// xorshift128 with the engine's seed.
struct RandomRotationGenerator
{
    uint32_t x = 0, y = 1, z = 0x6C078966u, w = 0x714ACB3Fu;

    // The oldest word is mixed into the newest and the others move down one place. From the seed,
    // x is 0, so t is 0 and the first result is 0x714AC516.
    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};

RandomRotationGenerator& Generator()
{
    static RandomRotationGenerator generator;
    return generator;
}

// Rounds to nearest by adding a half before truncating, so 0.5 gives 128. The input must lie
// within 0 to 1, since a larger result would wrap in the byte.
uint8_t ToByte(float v)
{
    return uint8_t(int(v * 255.0f + 0.5f));
}

uint16_t ToWord(float v)
{
    return uint16_t(int(v * 65535.0f + 0.5f));
}

void Store(uint8_t* pixels, int32_t index, float value, bool r16)
{
    if (r16)
    {
        const uint16_t word = ToWord(value);
        // Bytes are written one at a time, low byte first, so the output does not depend on the
        // host's byte order.
        pixels[index * 2] = uint8_t(word);
        pixels[index * 2 + 1] = uint8_t(word >> 8);
    }
    else
        pixels[index] = ToByte(value);
}
}  // namespace

void ResetRandomRotationGenerator()
{
    Generator() = RandomRotationGenerator();
}

void GenerateRandomRotationPixels(uint8_t* rgba, int32_t width, int32_t height)
{
    for (int32_t i = 0; i < width * height; ++i)
    {
        // The low 23 bits are scaled to 0 to 1 and then to a full turn in radians.
        const float angle = float(Generator().Next() & 0x7FFFFF) * 1.19209304e-7f * 6.28318548f;
        // The four channels hold cos, -sin, sin and cos, a 2x2 rotation matrix, each moved from
        // -1..1 to 0..1. Angle 0 gives 255, 128, 128, 255.
        const float red = std::clamp(std::cos(angle) * 0.5f + 0.5f, 0.0f, 1.0f);
        const float green = std::clamp(0.5f - std::sin(angle) * 0.5f, 0.0f, 1.0f);
        const float blue = std::clamp(std::sin(angle) * 0.5f + 0.5f, 0.0f, 1.0f);
        uint8_t* p = rgba + size_t(i) * 4;
        p[0] = ToByte(red);
        p[1] = ToByte(green);
        p[2] = ToByte(blue);
        p[3] = p[0];
    }
}

void GenerateHaloPixels(uint8_t* alpha, int32_t width, int32_t height)
{
    const float halfW = float(width / 2), halfH = float(height / 2);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            // The half texel samples at texel centres, which keeps an even-sized image symmetric:
            // width 4 gives -0.75, -0.25, 0.25 and 0.75.
            const float u = (float(x) - halfW + 0.5f) / halfW;
            const float v = (float(y) - halfH + 0.5f) / halfH;
            alpha[y * width + x] = ToByte(1.0f - std::min(u * u + v * v, 1.0f));
        }
}

void GenerateAttenuationPixels(uint8_t* pixels, int32_t width, bool r16)
{
    for (int32_t x = 0; x < width; ++x)
    {
        float a = 0.0f;
        if (x < width - 1)
        {
            const float t = float(x) / float(width);
            a = 1.0f / (25.0f * t + 1.0f);
            // Fades the curve linearly to zero over the last part of the range: the factor is 1 at
            // t = 0.64, 0.5 at 0.82 and 0 at 1.
            if (t >= 0.640000045f)
                a *= (t - 0.640000045f) / -0.359999955f + 1.0f;
            if (t > 1.0f)
                a = 0.0f;
        }
        Store(pixels, x, a, r16);
    }
}

static float LinearToSRGB(float v)
{
    if (v <= 0.0f)
        return 0.0f;
    if (v <= 0.0031308f)
        return v * 12.92f;
    if (v < 1.0f)
        return 1.055f * std::pow(v, 0.41666669f) - 0.055f;
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 0.45454547f);
}

void GenerateNHxRoughnessPixels(uint8_t* pixels, int32_t width, int32_t height, bool r16)
{
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            // The fourth root gives most of the row to values near 1: n is already 0.5 one
            // sixteenth of the way along.
            const float n = std::pow(float(x) / float(width - 1), 0.25f);
            // Subtracting a half keeps r below 1 in the last row. q then stays between 0.03 and
            // 0.998, so its logarithm is never zero.
            const float r = float(y) / (float(height) - 0.5f);
            const float q = (1.0f - r) * 0.968f + 0.03f;
            const float ratio = 10.0f / std::log2(q);
            const float p = ratio * ratio * 0.25f;
            float value = std::pow(n, p) * (p + 2.0f) / 6.28318548f / 445.721954f;
            value = LinearToSRGB(std::clamp(value, 0.0f, 1.0f));
            // In the last column n is 1 and the power no longer dims anything, so the first rows
            // are scaled down: r = 0.025 halves the value and row 0 becomes black.
            if (x >= width - 1 && r <= 0.05f)
                value *= r / 0.05f;
            Store(pixels, y * width + x, value, r16);
        }
}

void GenerateDitherMaskPixels(uint8_t* masks)
{
    // Eight cells carry the ranks 0 to 7, and 9 is above every i. Mask 3 therefore sets 3 texels,
    // and its complement, mask 12, sets the other 13.
    static constexpr uint8_t kOrder[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 16; ++j)
        {
            masks[i * 16 + j] = kOrder[j] < i ? 255 : 0;
            masks[(15 - i) * 16 + j] = kOrder[j] >= i ? 255 : 0;
        }
}

namespace
{
// Rows from row 0 (bottom) up; R red (255, 0, 0), W white.
constexpr const char* kQuestionMarkRows[8] = {
    "WWWRRWWW", "WWWRRWWW", "WWWWWWWW", "WWWRRWWW", "WWWWRRWW", "WRRWWRRW", "WRRWWRRW", "WWRRRRWW",
};

constexpr std::array<uint8_t, 192> MakeQuestionMark()
{
    std::array<uint8_t, 192> bytes{};
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 8; ++x)
        {
            const bool red = kQuestionMarkRows[row][x] == 'R';
            bytes[size_t((row * 8 + x) * 3)] = 255;
            bytes[size_t((row * 8 + x) * 3 + 1)] = red ? 0 : 255;
            bytes[size_t((row * 8 + x) * 3 + 2)] = red ? 0 : 255;
        }
    return bytes;
}
}  // namespace

// Built at compile time, so initialisers in other source files can read it whatever order they run
// in.
constinit const std::array<uint8_t, 192> kQuestionMarkRGB24 = MakeQuestionMark();
