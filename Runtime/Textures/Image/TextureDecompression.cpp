// Software decoders.
//
// Sections:
//   1. ETC1 / ETC2 colour, punch-through and EAC alpha blocks
//   2. ETC image decoders
//   3. PVRTC 2 and 4 bits per pixel
//   4. ASTC through astcenc
//   5. dispatch and warnings

#include "Runtime/Textures/Image/TextureDecompression.h"

#include <astcenc.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Textures/Image/TextureFormat.h"

// --- 1. ETC blocks -------------------------------------------------------------

namespace
{
// Rows are chosen by the 3-bit table number of a sub-block and hold the small and the large
// modifier. Bit 0 of a pixel index picks the column and bit 1 the sign. Blocks store row numbers,
// so the order of the rows is part of the format.
constexpr int kETC1Modifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};
// Indexed by three bits in T and H modes. T mode reads them all from the block, while H mode
// derives the lowest from the order of its two colours.
constexpr int kETC2Distances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
// Rows are chosen by a block's 4-bit table number, columns by a pixel's 3-bit index. Columns 0-3
// darken; columns 4-7 brighten or, in one row, leave the value unchanged.
constexpr int kEACModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11},  {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},  {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},   {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},   {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8},
};

// Byte 0 ends up in bits 56-63 on any host, so the bit numbers in the decoders below hold
// regardless of the machine's byte order.
inline uint64_t ReadBigEndian64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Takes `count` bits whose lowest is bit `low`. The count must stay below 64, since a shift by 64
// is undefined; the largest used here is 8. A first byte of 0x81 gives Bits(block, 59, 5) = 16 and
// Bits(block, 56, 3) = 1.
inline uint32_t Bits(uint64_t v, int low, int count)
{
    return uint32_t((v >> low) & ((uint64_t(1) << count) - 1));
}

inline int Clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Reads three bits as two's complement: 3 stays 3, 4 becomes -4 and 7 becomes -1.
inline int SignExtend3(uint32_t v)
{
    return (v & 4) ? int(v) - 8 : int(v);
}

// Multiplying by 17 repeats the nibble, so 8 becomes 0x88 = 136 and 15 reaches the full 255.
inline int Extend4(uint32_t v)
{
    return int(v * 17);
}
// The top bits are repeated at the bottom so that the range ends at 255: 31 becomes 248 + 7, and
// 16 becomes 128 + 4 = 132. The 6-bit and 7-bit versions below follow the same scheme.
inline int Extend5(uint32_t v)
{
    return int((v << 3) | (v >> 2));
}
inline int Extend6(uint32_t v)
{
    return int((v << 2) | (v >> 4));
}
inline int Extend7(uint32_t v)
{
    return int((v << 1) | (v >> 6));
}

struct RGB
{
    // Plain ints, because paint colours may go below 0 or above 255 until PutPixel clamps them.
    int r, g, b;
};

// 2-bit index of pixel (x, y): pixels are numbered down the columns.
inline uint32_t PixelIndex(uint64_t block, int x, int y)
{
    // The high index bits of all pixels fill bits 16-31 and the low ones bits 0-15. Pixel (1, 0)
    // is number 4, so its index comes from bits 20 and 4.
    const int i = x * 4 + y;
    return (Bits(block, 16 + i, 1) << 1) | Bits(block, i, 1);
}

// Converts from the column-wise index order to row-wise output. Colours are clamped here, once for
// all modes; alpha is not, so callers must pass a byte value, in practice 0 or 255.
inline void PutPixel(uint8_t* out, int x, int y, int r, int g, int b, int a)
{
    uint8_t* p = out + (y * 4 + x) * 4;
    p[0] = uint8_t(Clamp255(r));
    p[1] = uint8_t(Clamp255(g));
    p[2] = uint8_t(Clamp255(b));
    p[3] = uint8_t(a);
}

// Individual and differential modes: two sub-blocks with a base colour and a
// modifier table each. With punchThrough and the opaque bit clear, index 2 is
// transparent and the small modifiers are 0.
void DecodeSubBlocks(uint64_t block, const RGB base[2], bool punchThrough, bool opaque, uint8_t* out)
{
    // The first sub-block's table is in bits 37-39 and the second's in bits 34-36, next to the
    // differential bit 33 and the flip bit 32.
    const uint32_t tables[2] = {Bits(block, 37, 3), Bits(block, 34, 3)};
    const bool flip = Bits(block, 32, 1) != 0;
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
        {
            // With flip set the halves lie one above the other, 4x2 each; without it they stand
            // side by side, 2x4 each.
            const int sub = flip ? (y >= 2 ? 1 : 0) : (x >= 2 ? 1 : 0);
            const uint32_t index = PixelIndex(block, x, y);
            // Must be tested before the modifier is applied: with the small modifier at 0, index 2
            // would otherwise give the opaque base colour.
            if (punchThrough && !opaque && index == 2)
            {
                PutPixel(out, x, y, 0, 0, 0, 0);
                continue;
            }
            int small = kETC1Modifiers[tables[sub]][0];
            const int large = kETC1Modifiers[tables[sub]][1];
            // The large modifier stays, so such a block offers base, base + large, base - large
            // and transparent.
            if (punchThrough && !opaque)
                small = 0;
            // For table 1 the indices 0, 1, 2 and 3 give +5, +17, -5 and -17.
            const int modifier = (index & 1) ? large : small;
            const int delta = (index & 2) ? -modifier : modifier;
            PutPixel(out, x, y, base[sub].r + delta, base[sub].g + delta, base[sub].b + delta, 255);
        }
}

// T and H modes: four paint colours picked by the 2-bit pixel index.
void DecodePaintColors(uint64_t block, const RGB paint[4], bool punchThrough, bool opaque, uint8_t* out)
{
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
        {
            const uint32_t index = PixelIndex(block, x, y);
            // The third paint colour is unreachable in a block that isn't opaque; its index means
            // transparent black instead.
            if (punchThrough && !opaque && index == 2)
                PutPixel(out, x, y, 0, 0, 0, 0);
            else
                PutPixel(out, x, y, paint[index].r, paint[index].g, paint[index].b, 255);
        }
}

void DecodeTMode(uint64_t block, bool punchThrough, bool opaque, uint8_t* out)
{
    // Red is split around bit 58. That bit and bits 61-63 are not read, because they serve to push
    // the red sum out of range, which is how the block announces this mode.
    const RGB c1 = {Extend4((Bits(block, 59, 2) << 2) | Bits(block, 56, 2)), Extend4(Bits(block, 52, 4)),
                    Extend4(Bits(block, 48, 4))};
    const RGB c2 = {Extend4(Bits(block, 44, 4)), Extend4(Bits(block, 40, 4)), Extend4(Bits(block, 36, 4))};
    // Skips bit 33, the differential or opaque flag. A byte 3 of 0x86 gives (1 << 1) | 0 = 2,
    // distance 11.
    const int d = kETC2Distances[(Bits(block, 34, 2) << 1) | Bits(block, 32, 1)];
    // The first colour is used as it is, and the distance spreads the second into three steps. The
    // order matters, since pixel indices address this array directly.
    const RGB paint[4] = {c1, {c2.r + d, c2.g + d, c2.b + d}, c2, {c2.r - d, c2.g - d, c2.b - d}};
    DecodePaintColors(block, paint, punchThrough, opaque, out);
}

void DecodeHMode(uint64_t block, bool punchThrough, bool opaque, uint8_t* out)
{
    // The fields are again broken up around the bits that keep red in range and force green out of
    // it.
    const uint32_t r1 = Bits(block, 59, 4);
    const uint32_t g1 = (Bits(block, 56, 3) << 1) | Bits(block, 52, 1);
    const uint32_t b1 = (Bits(block, 51, 1) << 3) | Bits(block, 47, 3);
    const uint32_t r2 = Bits(block, 43, 4), g2 = Bits(block, 39, 4), b2 = Bits(block, 35, 4);
    // Packs each colour into 12 bits, red on top, so that one integer comparison orders the pair.
    const uint32_t first = (r1 << 8) | (g1 << 4) | b1;
    const uint32_t second = (r2 << 8) | (g2 << 4) | b2;
    // The lowest distance bit has no storage of its own: the encoder sets it by the order in which
    // it writes the two colours, and equal colours give 1. For 0x880 against 0x00F with bit 32 set
    // this is 2 + 1 = 3, distance 16.
    const uint32_t distance = (Bits(block, 34, 1) << 2) | (Bits(block, 32, 1) << 1) | (first >= second ? 1u : 0u);
    const int d = kETC2Distances[distance];
    const RGB c1 = {Extend4(r1), Extend4(g1), Extend4(b1)};
    const RGB c2 = {Extend4(r2), Extend4(g2), Extend4(b2)};
    const RGB paint[4] = {{c1.r + d, c1.g + d, c1.b + d},
                          {c1.r - d, c1.g - d, c1.b - d},
                          {c2.r + d, c2.g + d, c2.b + d},
                          {c2.r - d, c2.g - d, c2.b - d}};
    DecodePaintColors(block, paint, punchThrough, opaque, out);
}

// Planar blocks have no pixel indices: the low 32 bits hold most of the horizontal and vertical
// colours. The opaque flag is therefore not consulted and alpha is 255 even in punch-through data.
void DecodePlanarMode(uint64_t block, uint8_t* out)
{
    // `o` is the colour at (0, 0), `h` the one at x = 4 and `v` the one at y = 4, the last two
    // just outside the block. Red and blue have 6 bits, green 7.
    const RGB o = {Extend6(Bits(block, 57, 6)), Extend7((Bits(block, 56, 1) << 6) | Bits(block, 49, 6)),
                   Extend6((Bits(block, 48, 1) << 5) | (Bits(block, 43, 2) << 3) | Bits(block, 39, 3))};
    const RGB h = {Extend6((Bits(block, 34, 5) << 1) | Bits(block, 32, 1)), Extend7(Bits(block, 25, 7)),
                   Extend6(Bits(block, 19, 6))};
    const RGB v = {Extend6(Bits(block, 13, 6)), Extend7(Bits(block, 6, 7)), Extend6(Bits(block, 0, 6))};
    // Computes o + (x * (h - o) + y * (v - o)) / 4, with 2 added for rounding. The plane can leave
    // the byte range: with o at 255 and both others at 0, pixel (3, 3) comes to -127 and is
    // clamped to 0.
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            PutPixel(out, x, y, (x * (h.r - o.r) + y * (v.r - o.r) + 4 * o.r + 2) >> 2,
                     (x * (h.g - o.g) + y * (v.g - o.g) + 4 * o.g + 2) >> 2,
                     (x * (h.b - o.b) + y * (v.b - o.b) + 4 * o.b + 2) >> 2, 255);
}

// Shared body of the colour and punch-through decoders. In punch-through
// data the differential bit is the opaque flag and blocks are never in
// individual mode.
void DecodeETC2Block(const uint8_t* bytes, bool punchThrough, uint8_t* out)
{
    const uint64_t block = ReadBigEndian64(bytes);
    const bool diffBit = Bits(block, 33, 1) != 0;
    const bool differential = punchThrough || diffBit;
    const bool opaque = punchThrough ? diffBit : true;
    // Individual mode stores two independent 4-bit bases per channel, the first in the high nibble
    // of a byte and the second in the low one.
    if (!differential)
    {
        const RGB base[2] = {{Extend4(Bits(block, 60, 4)), Extend4(Bits(block, 52, 4)), Extend4(Bits(block, 44, 4))},
                             {Extend4(Bits(block, 56, 4)), Extend4(Bits(block, 48, 4)), Extend4(Bits(block, 40, 4))}};
        DecodeSubBlocks(block, base, false, true, out);
        return;
    }
    // A 5-bit base and a signed 3-bit delta per channel. The sum doubles as the mode selector, so
    // it has to be checked before any widening.
    const int r = int(Bits(block, 59, 5)), g = int(Bits(block, 51, 5)), b = int(Bits(block, 43, 5));
    const int r2 = r + SignExtend3(Bits(block, 56, 3));
    const int g2 = g + SignExtend3(Bits(block, 48, 3));
    const int b2 = b + SignExtend3(Bits(block, 40, 3));
    // The order of these tests is part of the format: red out of range means T mode whatever green
    // and blue do, and green is looked at before blue. Red 0 with delta -4, byte 0x04, is such a
    // case.
    if (r2 < 0 || r2 > 31)
        DecodeTMode(block, punchThrough, opaque, out);
    else if (g2 < 0 || g2 > 31)
        DecodeHMode(block, punchThrough, opaque, out);
    else if (b2 < 0 || b2 > 31)
        DecodePlanarMode(block, out);
    else
    {
        // Both bases are within 0-31 here, so the conversion to unsigned and the widening are
        // exact.
        const RGB base[2] = {{Extend5(uint32_t(r)), Extend5(uint32_t(g)), Extend5(uint32_t(b))},
                             {Extend5(uint32_t(r2)), Extend5(uint32_t(g2)), Extend5(uint32_t(b2))}};
        DecodeSubBlocks(block, base, punchThrough, opaque, out);
    }
}
}  // namespace

// Writes all 64 bytes, with alpha 255. ETC1 blocks decode here as well, because ETC2 gives new
// meaning just to bit patterns that ETC1 leaves invalid.
void DecodeETC2ColorBlock(const uint8_t block[8], uint8_t out[64])
{
    DecodeETC2Block(block, false, out);
}

// Also writes all 64 bytes, with alpha either 0 or 255 per pixel.
void DecodeETC2PunchThroughBlock(const uint8_t block[8], uint8_t out[64])
{
    DecodeETC2Block(block, true, out);
}

// Writes the fourth byte of each pixel and leaves the colour alone. It must run after a colour
// decoder on the same buffer, as that one sets alpha to 255.
void DecodeEACAlphaBlock(const uint8_t bytes[8], uint8_t out[64])
{
    const uint64_t block = ReadBigEndian64(bytes);
    const int base = int(Bits(block, 56, 8));
    const int multiplier = int(Bits(block, 52, 4));
    const int* modifiers = kEACModifiers[Bits(block, 48, 4)];
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
        {
            const int i = x * 4 + y;
            // Pixel 0 has its index in bits 45-47 and pixel 15 in bits 0-2, counting down the
            // columns as the colour blocks do.
            const uint32_t index = Bits(block, 45 - 3 * i, 3);
            // A multiplier of 0 turns the whole block into the base value. Otherwise the product
            // can be as large as 15 * 15 in magnitude, hence the clamp.
            out[(y * 4 + x) * 4 + 3] = uint8_t(Clamp255(base + modifiers[index] * multiplier));
        }
}

// --- 2. ETC images -------------------------------------------------------------

namespace
{
// Copies block `index` of `blockBytes` bytes, reading zeros past dataSize.
inline const uint8_t* FetchBlock(const uint8_t* data, size_t dataSize, size_t index, size_t blockBytes, uint8_t* padded)
{
    // For 18 bytes of 8-byte blocks, index 2 starts at 16 and gets two real bytes and six zeros,
    // while index 3 starts at 24 and is all zero.
    const size_t offset = index * blockBytes;
    // A whole block is returned in place, without a copy. Otherwise the result points into
    // `padded`, which must hold blockBytes bytes and is overwritten by the next short block.
    if (offset + blockBytes <= dataSize)
        return data + offset;
    std::memset(padded, 0, blockBytes);
    if (offset < dataSize)
        std::memcpy(padded, data + offset, dataSize - offset);
    return padded;
}

// Fixes the block size, 8 or 16 bytes, and the decoders that run on a block.
enum class ETCKind
{
    Color,
    PunchThrough,
    ColorWithAlpha,
};

void DecompressETCImage(ETCKind kind, int32_t width, int32_t height, const uint8_t* data, size_t dataSize,
                        int32_t outputWidth, int32_t outputHeight, uint8_t* output)
{
    const size_t blockBytes = kind == ETCKind::ColorWithAlpha ? 16 : 8;
    // Rounds up, so a 6x6 image is decoded as 2 x 2 blocks even though the stored level may have
    // fewer bytes than that.
    const int32_t columns = (width + 3) / 4, rows = (height + 3) / 4;
    uint8_t padded[16];
    uint8_t pixels[64];
    for (int32_t row = 0; row < rows; ++row)
        for (int32_t column = 0; column < columns; ++column)
        {
            const uint8_t* block =
                FetchBlock(data, dataSize, size_t(row) * size_t(columns) + size_t(column), blockBytes, padded);
            switch (kind)
            {
            case ETCKind::Color: DecodeETC2ColorBlock(block, pixels); break;
            case ETCKind::PunchThrough: DecodeETC2PunchThroughBlock(block, pixels); break;
            case ETCKind::ColorWithAlpha:
                // Alpha occupies the first eight bytes and colour the last eight, yet colour is
                // decoded first: the reverse order would overwrite the alpha values with 255.
                DecodeETC2ColorBlock(block + 8, pixels);
                DecodeEACAlphaBlock(block, pixels);
                break;
            }
            const int32_t x0 = column * 4, y0 = row * 4;
            // Crops the block to both the image and the output. The result is zero or negative for
            // blocks that lie right of a narrow output.
            const int32_t w = std::min({4, outputWidth - x0, width - x0});
            const int32_t h = std::min({4, outputHeight - y0, height - y0});
            // A negative height skips the loop, and a negative width is raised to 0 before the
            // cast, which would otherwise turn it into a huge byte count. Rows in `pixels` are 16
            // bytes apart.
            for (int32_t y = 0; y < h; ++y)
                std::memcpy(output + (size_t(y0 + y) * size_t(outputWidth) + size_t(x0)) * 4, pixels + y * 16,
                            size_t(std::max(w, 0)) * 4);
        }
}

// --- 3. PVRTC ------------------------------------------------------------------
//
// Each 8-byte block holds 32 bits of modulation data (low word) and two
// colours (high word: bit 0 the mode flag, bits 1-15 colour A, 16-31 colour
// B). Colours are taken to 5 bits per colour channel and 4 bits of alpha,
// interpolated bilinearly between the centres of the four surrounding blocks,
// widened to 8 bits and mixed by the pixel's modulation weight (0-8).

struct PVRTCColor
{
    int r, g, b, a;  // 5, 5, 5, 4 bits
};

// Bit 15 chooses the layout: set means opaque 5-5-4, clear means 3 bits of alpha with 4-4-3. Blue
// is one bit short in both cases because bit 0 belongs to the mode flag, and the masks 0x1E and
// 0xE leave that bit out.
PVRTCColor PVRTCColorA(uint32_t c)
{
    if (c & 0x8000)
        return {int((c >> 10) & 0x1F), int((c >> 5) & 0x1F), int((c & 0x1E) | ((c & 0x1E) >> 4)), 0xF};
    // Missing low bits are filled from the top bits, so 4-bit 15 becomes 31. Alpha is shifted left
    // without a fill: 7 becomes 14, and a translucent colour stays below the opaque 15.
    return {int(((c >> 7) & 0x1E) | ((c >> 11) & 1)), int(((c >> 3) & 0x1E) | ((c >> 7) & 1)),
            int(((c & 0xE) << 1) | ((c & 0xE) >> 2)), int((c >> 11) & 0xE)};
}

// Same scheme in the upper half, with bit 31 as the selector. There is no flag bit to avoid, so
// blue has its full 5 bits when opaque and 4 when translucent.
PVRTCColor PVRTCColorB(uint32_t c)
{
    if (c & 0x80000000u)
        return {int((c >> 26) & 0x1F), int((c >> 21) & 0x1F), int((c >> 16) & 0x1F), 0xF};
    return {int(((c >> 23) & 0x1E) | ((c >> 27) & 1)), int(((c >> 19) & 0x1E) | ((c >> 23) & 1)),
            int(((c >> 15) & 0x1E) | ((c >> 19) & 1)), int((c >> 27) & 0xE)};
}

bool IsPowerOfTwo(int32_t v)
{
    // Removing the lowest set bit leaves 0 for a power of two: 8 & 7 is 0, but 12 & 11 is 8. The
    // first test rejects zero and negative sizes.
    return v > 0 && (v & (v - 1)) == 0;
}

// Morton index of a block: row bits to even positions, column bits to odd
// ones, for the bits of the smaller dimension; the longer one's rest above.
uint32_t MortonIndex(uint32_t column, uint32_t row, uint32_t columns, uint32_t rows)
{
    // Needs power-of-two counts to give each block an index of its own. With 2 columns and 4 rows,
    // block (1, 3) interleaves one bit of each to 3, then adds the remaining row bit 2 shifted
    // left by 1, giving 7, the last of the eight.
    const uint32_t smaller = std::min(columns, rows);
    uint32_t index = 0;
    int shift = 0;
    uint32_t bit = 1;
    for (; bit < smaller; bit <<= 1, shift += 2)
    {
        if (row & bit)
            index |= 1u << shift;
        if (column & bit)
            index |= 1u << (shift + 1);
    }
    const uint32_t rest = columns > rows ? column : row;
    // After the loop, shift / 2 is the number n of interleaved bits. The leftover bits start at
    // position n and must start at 2n, directly above the interleaved part. For a square grid none
    // are left.
    index |= (rest & ~(bit - 1)) << (shift / 2);
    return index;
}

// Decodes one PVRTC image in two steps: the constructor expands the blocks into a table, and
// Decode blends pixels from it. Both sides must be powers of two, because grid positions are
// wrapped with a bit mask. The data buffer is read in the constructor alone.
class PVRTCDecoder
{
public:
    PVRTCDecoder(bool twoBit, int32_t width, int32_t height, const uint8_t* data, size_t dataSize)
        : m_TwoBit(twoBit), m_Width(width), m_Height(height)
    {
        m_BlockWidth = twoBit ? 8 : 4;
        // At least two blocks per axis are stored, even for smaller images. An 8x8 image at 2 bpp
        // is one block wide by its size but still has 2 x 2 blocks, 32 bytes.
        m_Columns = uint32_t(std::max(width / m_BlockWidth, 2));
        m_Rows = uint32_t(std::max(height / 4, 2));
        // Every block read once, in grid order, with its two colours
        // expanded: pixels then only index.
        const size_t count = size_t(m_Columns) * size_t(m_Rows);
        // On failure the pointer stays null and the constructor ends early; Decode reports it by
        // returning false.
        m_Blocks = static_cast<BlockInfo*>(AllocateMemory(count * sizeof(BlockInfo), 16, kMemTempAlloc));
        if (m_Blocks == nullptr)
            return;
        for (uint32_t r = 0; r < m_Rows; ++r)
            for (uint32_t c = 0; c < m_Columns; ++c)
            {
                // The data is in Morton order while the table is filled row by row, so later
                // lookups need no bit interleaving.
                const size_t offset = size_t(MortonIndex(c, r, m_Columns, m_Rows)) * 8;
                uint64_t word = 0;
                // A block that isn't completely inside the data stays zero as a whole; its leading
                // bytes are not used.
                if (offset + 8 <= dataSize)
                    std::memcpy(&word, data + offset, 8);  // little-endian words
                BlockInfo& info = m_Blocks[size_t(r) * m_Columns + c];
                info.word = word;
                info.a = PVRTCColorA(uint32_t(word >> 32));
                info.b = PVRTCColorB(uint32_t(word >> 32));
            }
    }
    // The table is released under the same label it was allocated with.
    ~PVRTCDecoder() { FreeMemory(m_Blocks, kMemTempAlloc); }
    // The object owns its table, so a copy would free the same memory twice.
    PVRTCDecoder(const PVRTCDecoder&) = delete;
    PVRTCDecoder& operator=(const PVRTCDecoder&) = delete;

    bool Decode(int32_t outputWidth, int32_t outputHeight, uint8_t* output) const
    {
        if (m_Blocks == nullptr)
            return false;
        // Covers the area shared by image and output. Rows are spaced by outputWidth, and output
        // pixels outside that area keep their contents.
        const int32_t w = std::min(m_Width, outputWidth), h = std::min(m_Height, outputHeight);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                DecodePixel(x, y, output + (size_t(y) * size_t(outputWidth) + size_t(x)) * 4);
        return true;
    }

private:
    struct BlockInfo
    {
        // Kept next to the expanded colours for its modulation bits in the low half and the mode
        // flag in bit 32.
        uint64_t word;
        PVRTCColor a, b;
    };

    // Block at a grid position; neighbours wrap around the edges.
    const BlockInfo& At(int32_t column, int32_t row) const
    {
        // The mask wraps negative positions as well: column -1 converts to all ones, which gives
        // column 1 in a grid of two. This relies on the counts being powers of two.
        const uint32_t c = uint32_t(column) & (m_Columns - 1), r = uint32_t(row) & (m_Rows - 1);
        return m_Blocks[size_t(r) * m_Columns + c];
    }

    // Weight 0-8 of pixel (x, y); `punch` set for the punch-through value.
    int Modulation(int32_t x, int32_t y, bool& punch) const
    {
        // Cleared first, since a single path below sets it.
        punch = false;
        const int32_t bx = x / m_BlockWidth, by = y / 4;
        const uint64_t block = At(bx, by).word;
        const uint32_t bits = uint32_t(block);
        const bool mode = ((block >> 32) & 1) != 0;
        const int lx = x - bx * m_BlockWidth, ly = y - by * 4;
        if (!m_TwoBit)
        {
            // Two bits per pixel, row by row from the lowest: pixel (1, 2) of a block is number 9
            // and starts at bit 18.
            const uint32_t v = (bits >> (2 * (ly * 4 + lx))) & 3;
            if (mode)
            {
                // Values 1 and 2 both mean an even mix, but 2 also makes the pixel transparent.
                punch = v == 2;
                static constexpr int kPunch[4] = {0, 4, 4, 8};
                return kPunch[v];
            }
            static constexpr int kWeights[4] = {0, 3, 5, 8};
            return kWeights[v];
        }
        // Direct mode has one bit per pixel, so a pixel is purely colour A or purely colour B.
        if (!mode)
            return ((bits >> (ly * 8 + lx)) & 1) ? 8 : 0;
        // True where lx + ly is even, the squares of the checkerboard that have a 2-bit value in
        // the block.
        if (((lx ^ ly) & 1) == 0)
            return StoredTwoBitWeight(x, y);
        // Unstored pixel: averaged from stored neighbours.
        const int interpolation = TwoBitInterpolation(bits);
        // Neighbours may be in another block or beyond the edge. The lookup wraps them and follows
        // the mode of the block they fall in. Block sides are even, so a step of one always lands
        // on a stored square.
        const int left = StoredTwoBitWeight(x - 1, y), right = StoredTwoBitWeight(x + 1, y);
        const int down = StoredTwoBitWeight(x, y - 1), up = StoredTwoBitWeight(x, y + 1);
        // The added 2 rounds to nearest: weights 8, 5, 5 and 5 give 25 / 4 = 6.
        if (interpolation == 1)
            return (left + right + down + up + 2) / 4;
        if (interpolation == 2)
            return (left + right + 1) / 2;
        return (down + up + 1) / 2;
    }

    // 1: horizontal and vertical, 2: horizontal only, 3: vertical only.
    static int TwoBitInterpolation(uint32_t bits)
    {
        // A clear bit 0 selects the four-way average. If it is set, bit 20 decides between the two
        // one-axis averages.
        if ((bits & 1) == 0)
            return 1;
        return (bits & (1u << 20)) ? 3 : 2;
    }

    // Weight of a pixel whose value its block stores (pixel coordinates wrap).
    int StoredTwoBitWeight(int32_t x, int32_t y) const
    {
        // Wraps at the size of the block grid, which can exceed the image: an 8-pixel-wide 2 bpp
        // image has a grid 16 wide, so x = -1 becomes 15 and not 7.
        const int32_t imageW = int32_t(m_Columns) * m_BlockWidth, imageH = int32_t(m_Rows) * 4;
        x = ((x % imageW) + imageW) % imageW;
        y = ((y % imageH) + imageH) % imageH;
        const int32_t bx = x / m_BlockWidth, by = y / 4;
        const uint64_t block = At(bx, by).word;
        uint32_t bits = uint32_t(block);
        const int lx = x - bx * m_BlockWidth, ly = y - by * 4;
        // A neighbour in a direct-mode block has its own single bit, also on the squares that an
        // interpolated block would not store.
        if (((block >> 32) & 1) == 0)
            return ((bits >> (ly * 8 + lx)) & 1) ? 8 : 0;
        // Stored values have 2 bits in order, one per checkerboard pixel. The
        // first value's low bit and the centre value's low bit carry the
        // interpolation mode; both are replaced by copies of their high bit.
        if (bits & 1)
            bits = (bits & (1u << 21)) ? (bits | (1u << 20)) : (bits & ~(1u << 20));
        bits = (bits & 2) ? (bits | 1u) : (bits & ~1u);
        // Each row of eight pixels stores four values, so halving the pixel number gives the slot.
        // The centre value in bits 20-21 is slot 10, pixel (4, 2).
        const int slot = (ly * 8 + lx) / 2;
        static constexpr int kWeights[4] = {0, 3, 5, 8};
        return kWeights[(bits >> (2 * slot)) & 3];
    }

    void DecodePixel(int32_t x, int32_t y, uint8_t* out) const
    {
        // Blocks whose centres surround the pixel, and the pixel's offset from
        // the first centre in pixels.
        const int32_t half = m_BlockWidth / 2;
        // Colours belong to block centres, at (half, 2), so positions are measured from there.
        // Pixels before the first centre get negative values.
        const int32_t px = x - half, py = y - 2;
        // Rounds toward minus infinity, because plain division would round toward zero. With
        // 4-pixel blocks, px = -2 must give column -1: (-2 - 3) / 4 = -1, whereas -2 / 4 would be
        // 0.
        const int32_t c0 = px >= 0 ? px / m_BlockWidth : (px - m_BlockWidth + 1) / m_BlockWidth;
        const int32_t r0 = py >= 0 ? py / 4 : (py - 3) / 4;
        // Thanks to the rounding above, fx lies in 0 to m_BlockWidth - 1 and fy in 0 to 3, so no
        // weight below is negative.
        const int fx = px - c0 * m_BlockWidth, fy = py - r0 * 4;
        const BlockInfo &p = At(c0, r0), &q = At(c0 + 1, r0), &r = At(c0, r0 + 1), &s = At(c0 + 1, r0 + 1);
        // Bilinear weights, each the area opposite its block. At fx = fy = 0 the whole sum falls
        // on `p`.
        const int wP = (m_BlockWidth - fx) * (4 - fy), wQ = fx * (4 - fy), wR = (m_BlockWidth - fx) * fy, wS = fx * fy;
        // Sum weight: 16 (4 bits per pixel) or 32 (2 bits per pixel).
        const int shift = m_TwoBit ? 5 : 4;
        auto mix = [&](const PVRTCColor& cp, const PVRTCColor& cq, const PVRTCColor& cr, const PVRTCColor& cs,
                       uint8_t result[4]) {
            const int red = cp.r * wP + cq.r * wQ + cr.r * wR + cs.r * wS;
            const int green = cp.g * wP + cq.g * wQ + cr.g * wR + cs.g * wS;
            const int blue = cp.b * wP + cq.b * wQ + cr.b * wR + cs.b * wS;
            const int alpha = cp.a * wP + cq.a * wQ + cr.a * wR + cs.a * wS;
            // 5-bit (4-bit alpha) values with `shift` fraction bits to 8 bits
            // by bit repetition.
            result[0] = uint8_t((red >> (shift - 3)) + (red >> (shift + 2)));
            result[1] = uint8_t((green >> (shift - 3)) + (green >> (shift + 2)));
            result[2] = uint8_t((blue >> (shift - 3)) + (blue >> (shift + 2)));
            result[3] = uint8_t((alpha >> (shift - 4)) + (alpha >> shift));
        };
        uint8_t a[4], b[4];
        mix(p.a, q.a, r.a, s.a, a);
        mix(p.b, q.b, r.b, s.b, b);
        bool punch = false;
        const int w = Modulation(x, y, punch);
        // The weight counts eighths of colour B. The shift truncates, so weight 3 between 0 and
        // 255 gives 95.
        for (int k = 0; k < 4; ++k)
            out[k] = uint8_t((a[k] * (8 - w) + b[k] * w) >> 3);
        // Has to follow the loop, which also writes the blended alpha. The colour keeps its blend.
        if (punch)
            out[3] = 0;
    }

    bool m_TwoBit;
    int32_t m_Width, m_Height;
    int32_t m_BlockWidth;
    // Size of the block grid, at least 2 each way, so it may cover more than m_Width x m_Height.
    uint32_t m_Columns, m_Rows;
    // Owned table of m_Columns * m_Rows entries, row by row; null if the allocation failed.
    BlockInfo* m_Blocks = nullptr;
};

bool DecompressPVRTC(bool twoBit, int32_t width, int32_t height, const uint8_t* data, size_t dataSize,
                     int32_t outputWidth, int32_t outputHeight, uint8_t* output)
{
    // Checked before a decoder exists, since its wrapping and Morton order both depend on it. The
    // output is left untouched on refusal.
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
    {
        ErrorStringFormat("PVRTC texture of %d x %d cannot be decompressed: sizes must be powers of two", width,
                          height);
        return false;
    }
    // The temporary decoder lives until the end of this statement, and its table is freed before
    // the function returns.
    return PVRTCDecoder(twoBit, width, height, data, dataSize).Decode(outputWidth, outputHeight, output);
}

// --- 4. ASTC -------------------------------------------------------------------

// One decompress-only context per block side, created on first use and kept
// for the process; a context decodes one image at a time.
struct ASTCContextSlot
{
    // Guards the two fields below and is also held while an image is decoded.
    std::mutex mutex;
    astcenc_context* context = nullptr;
    // Remembers a failed setup, so later images of this block size fail at once instead of trying
    // and reporting again.
    bool failed = false;
};

ASTCContextSlot& GetASTCSlot(int32_t side)
{
    // Indexed by the block side itself, so a side may be at most 12. Lookup needs no lock: the
    // array is initialised once, and the slots don't move.
    static ASTCContextSlot slots[13];
    return slots[side];
}

// The caller must hold slot.mutex, because the slot is read and filled in here. Returns null when
// the setup failed, now or earlier.
astcenc_context* AcquireASTCContext(ASTCContextSlot& slot, int32_t side)
{
    if (slot.context != nullptr || slot.failed)
        return slot.context;
    astcenc_config config;
    astcenc_error status = astcenc_config_init(ASTCENC_PRF_LDR, unsigned(side), unsigned(side), 1, ASTCENC_PRE_FASTEST,
                                               ASTCENC_FLG_DECOMPRESS_ONLY, &config);
    // Runs only if the configuration was accepted, which lets a single check below handle both
    // failures.
    if (status == ASTCENC_SUCCESS)
        status = astcenc_context_alloc(&config, 1, &slot.context);
    if (status != ASTCENC_SUCCESS)
    {
        slot.failed = true;
        slot.context = nullptr;
        ASTCDecoderErrorHook(__FILE__, __LINE__);
    }
    return slot.context;
}

// Decodes the full image into a temporary buffer and then copies the part that fits. The library
// writes a packed image of the given size, while the output may have another width or height.
bool DecompressASTC(int32_t side, int32_t width, int32_t height, const uint8_t* data, size_t dataSize,
                    int32_t outputWidth, int32_t outputHeight, uint8_t* output)
{
    if (width <= 0 || height <= 0)
        return false;
    const size_t imageBytes = size_t(width) * size_t(height) * 4;
    uint8_t* pixels = static_cast<uint8_t*>(AllocateMemory(imageBytes, 16, kMemTempAlloc));
    if (pixels == nullptr)
        return false;
    for (size_t i = 0; i < imageBytes; i += 4)
    {
        pixels[i] = pixels[i + 1] = pixels[i + 2] = 0;
        pixels[i + 3] = 255;
    }
    // Whole blocks only: a short buffer is padded with zero bytes.
    const size_t needed = size_t((width + side - 1) / side) * size_t((height + side - 1) / side) * 16;
    const uint8_t* blocks = data;
    uint8_t* padded = nullptr;
    // The library is always told that `needed` bytes are available, so shorter data must be
    // extended first. Longer data is used in place.
    if (dataSize < needed)
    {
        padded = static_cast<uint8_t*>(AllocateMemory(needed, 16, kMemTempAlloc));
        if (padded == nullptr)
        {
            // The pixel buffer already exists at this point and has to be released on this exit
            // too.
            FreeMemory(pixels, kMemTempAlloc);
            return false;
        }
        std::memset(padded, 0, needed);
        if (dataSize > 0)
            std::memcpy(padded, data, dataSize);
        blocks = padded;
    }

    void* slices[1] = {pixels};
    astcenc_image image = {unsigned(width), unsigned(height), 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle identity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    bool decoded = false;
    {
        ASTCContextSlot& slot = GetASTCSlot(side);
        // Held across the whole decode and the reset. Images with other block sides use other
        // slots and can be decoded at the same time.
        std::lock_guard<std::mutex> lock(slot.mutex);
        if (astcenc_context* context = AcquireASTCContext(slot, side))
        {
            // The last argument is the thread index, 0 because the context was allocated for one
            // thread.
            const astcenc_error status = astcenc_decompress_image(context, blocks, needed, &image, &identity, 0);
            // The context is kept for later images, and astcenc requires a reset between two of
            // them. It runs after a failed decode as well.
            astcenc_decompress_reset(context);
            decoded = status == ASTCENC_SUCCESS;
            if (!decoded)
                ASTCDecoderErrorHook(__FILE__, __LINE__);
        }
    }
    // The output is written only after success, so a failed decode leaves it as it was.
    if (decoded)
    {
        const int32_t rows = std::min(height, outputHeight);
        const size_t rowBytes = size_t(std::min(width, outputWidth)) * 4;
        // Source rows are `width` pixels apart and destination rows `outputWidth`, hence a copy
        // per row instead of one for the image.
        for (int32_t y = 0; y < rows; ++y)
            std::memcpy(output + size_t(y) * size_t(outputWidth) * 4, pixels + size_t(y) * size_t(width) * 4, rowBytes);
    }
    FreeMemory(padded, kMemTempAlloc);
    FreeMemory(pixels, kMemTempAlloc);
    return decoded;
}
}  // namespace

// Called when a context can't be created and when an image fails to decode; the line number tells
// the two apart.
void ASTCDecoderErrorHook(const char* file, int line)
{
    PrintConsole("ASTCenc: Internal error: File=%s Line=%d\n", file, line);
}

// --- 5. dispatch and warnings --------------------------------------------------

bool HasSoftwareDecoder(int32_t format)
{
    // Must agree with the switch in DecompressNativeTextureFormat, whose default branch treats
    // anything it doesn't list as ASTC.
    return IsPVRTCTextureFormat(format) || IsETCTextureFormat(format) || IsASTCTextureFormat(format);
}

bool DecompressNativeTextureFormat(int32_t format, int32_t destinationFormat, int32_t width, int32_t height,
                                   const uint8_t* data, size_t dataSize, int32_t outputWidth, int32_t outputHeight,
                                   uint8_t* output)
{
    (void)destinationFormat;
    // Rejects bad arguments before any output is written. A dataSize that is too small is not an
    // error: the decoders replace the missing blocks with zeros.
    if (!HasSoftwareDecoder(format) || data == nullptr || output == nullptr || width <= 0 || height <= 0 ||
        outputWidth <= 0 || outputHeight <= 0)
        return false;
    switch (format)
    {
    // The RGB and RGBA variants share a decoder, as alpha is decided by the colours inside the
    // blocks and not by the format.
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        return DecompressPVRTC(true, width, height, data, dataSize, outputWidth, outputHeight, output);
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        return DecompressPVRTC(false, width, height, data, dataSize, outputWidth, outputHeight, output);
    // ETC1 data goes through the ETC2 colour decoder, which understands its two modes.
    case kTexFormatETC_RGB4:
    case kTexFormatETC2_RGB:
        DecompressETCImage(ETCKind::Color, width, height, data, dataSize, outputWidth, outputHeight, output);
        return true;
    case kTexFormatETC2_RGBA1:
        DecompressETCImage(ETCKind::PunchThrough, width, height, data, dataSize, outputWidth, outputHeight, output);
        return true;
    case kTexFormatETC2_RGBA8:
        DecompressETCImage(ETCKind::ColorWithAlpha, width, height, data, dataSize, outputWidth, outputHeight, output);
        return true;
    // Reached by ASTC formats, since the check at the top lets through just three families and the
    // cases above handle the others.
    default:
        return DecompressASTC(GetASTCBlockSize(format), width, height, data, dataSize, outputWidth, outputHeight,
                              output);
    }
}

// Returns string literals, so the caller neither frees nor copies them. Null means that the format
// has no warning.
const char* GetDecompressionWarning(int32_t format)
{
    // Relies on the DXT formats having consecutive values, as does the ETC2 test further down.
    if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5)
        return "WARNING: DXT texture format is not supported, decompressing texture\n";
    if (IsPVRTCTextureFormat(format))
        return "WARNING: PVRTC texture format is not supported, decompressing texture\n";
    if (format == kTexFormatETC_RGB4)
        return "WARNING: ETC texture format is not supported, decompressing texture\n";
    if (format == kTexFormatATC_RGB4 || format == kTexFormatATC_RGBA8)
        return "WARNING: ATC texture format is not supported, decompressing texture\n";
    if (IsEACTextureFormat(format))
        return "WARNING: EAC texture format is not supported, decompressing texture\n";
    if (format >= kTexFormatETC2_RGB && format <= kTexFormatETC2_RGBA8)
        return "WARNING: ETC2 texture format is not supported, decompressing texture\n";
    if (IsASTCTextureFormat(format))
        return "WARNING: ASTC texture format is not supported, decompressing texture\n";
    if (format == kTexFormatBC6H || format == kTexFormatBC7)
        return "WARNING: BC6H/BC7 texture format is not supported, decompressing texture\n";
    if (format == kTexFormatBC4 || format == kTexFormatBC5)
        return "WARNING: BC4/BC5 texture format is not supported, decompressing texture\n";
    if (format == kTexFormatCrunchedA || format == kTexFormatCrunchedB)
        return "WARNING: Crunch texture format is not supported, decompressing texture\n";
    return nullptr;
}

void PrintDecompressionWarning(int32_t format)
{
    // A format without a warning prints nothing. The text already ends in a newline and is passed
    // as an argument, not as the format string.
    if (const char* line = GetDecompressionWarning(format))
        PrintConsole("%s", line);
}
