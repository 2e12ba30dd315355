// The image blitter.
//
// Sections:
//   1. pixel layout records (PixelFormatDesc)
//   2. integer pixel codecs and row converters (through the ARGB32 form)
//   3. float pixel codecs and row converters
//   4. scalers (point by pixel size, 16.16 bilinear per format, float bilinear)
//   5. Blit: integer path, float path
//   6. clear and flip
//
// Every routine works on one row and is chosen once per blit from a table
// built at compile time.

#include "Runtime/Textures/Image/ImageBlitter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Half.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

// --- 1. pixel layout records ---------------------------------------------------

namespace
{
// The mask covers the channel in place within the pixel word: 5 bits at shift 11 give 31 << 11 =
// 0xF800. A width of 0 marks a channel the format lacks, and its zero mask makes it drop out of
// clears.
constexpr PixelFormatChannel IntChannel(uint32_t bits, uint32_t shift)
{
    return {bits, shift, bits == 0 ? 0u : ((1u << bits) - 1u) << shift};
}
constexpr PixelFormatChannel NoChannel()
{
    return {0, 0, 0};
}
// Float records use the same struct with another meaning: bits = 1 only says that the channel
// exists, and shift is the component's position in the pixel, not a bit count. FloatCodec reads it
// that way, so these masks must not be applied to pixel words.
constexpr PixelFormatChannel FloatChannel(uint32_t component)
{
    return {1, component, 1u << component};
}
constexpr PixelFormatDesc IntDesc(int32_t bytes, PixelFormatChannel a, PixelFormatChannel r, PixelFormatChannel g,
                                  PixelFormatChannel b)
{
    return {1, 0, 0, bytes, a, r, g, b};
}
// Exactly one of the two flags is set, so half formats do not count as float; code that means both
// has to test both, as ClearImage does.
constexpr PixelFormatDesc FloatDesc(bool half, int32_t bytes, PixelFormatChannel a, PixelFormatChannel r,
                                    PixelFormatChannel g, PixelFormatChannel b)
{
    return {0, uint8_t(half ? 0 : 1), uint8_t(half ? 1 : 0), bytes, a, r, g, b};
}

// The layout records, one row per layout the blitter reads and writes; every
// other format reads as RGBA32 (the last row).
struct PixelFormatRow
{
    int32_t format;
    PixelFormatDesc desc;
};
constexpr PixelFormatChannel kNoChannel = NoChannel();
// Shifts count from the lowest byte in memory: RGB24 has red at shift 0 because red is its first
// byte, and ARGB32 has alpha there. A new row has to go above RGBA32, since the lookup falls back
// to whichever row is last.
constexpr PixelFormatRow kPixelFormatRows[] = {
    {kTexFormatAlpha8, IntDesc(1, IntChannel(8, 0), kNoChannel, kNoChannel, kNoChannel)},
    {kTexFormatARGB4444, IntDesc(2, IntChannel(4, 12), IntChannel(4, 8), IntChannel(4, 4), IntChannel(4, 0))},
    {kTexFormatRGB24, IntDesc(3, kNoChannel, IntChannel(8, 0), IntChannel(8, 8), IntChannel(8, 16))},
    {kTexFormatARGB32, IntDesc(4, IntChannel(8, 0), IntChannel(8, 8), IntChannel(8, 16), IntChannel(8, 24))},
    {kTexFormatRGB565, IntDesc(2, kNoChannel, IntChannel(5, 11), IntChannel(6, 5), IntChannel(5, 0))},
    {kTexFormatBGR24, IntDesc(3, kNoChannel, IntChannel(8, 16), IntChannel(8, 8), IntChannel(8, 0))},
    {kTexFormatRGBA4444, IntDesc(2, IntChannel(4, 0), IntChannel(4, 12), IntChannel(4, 8), IntChannel(4, 4))},
    {kTexFormatBGRA32, IntDesc(4, IntChannel(8, 24), IntChannel(8, 16), IntChannel(8, 8), IntChannel(8, 0))},
    {kTexFormatRG16, IntDesc(2, kNoChannel, IntChannel(8, 8), IntChannel(8, 0), kNoChannel)},
    {kTexFormatR8, IntDesc(1, kNoChannel, IntChannel(8, 0), kNoChannel, kNoChannel)},
    {kTexFormatABGR32, IntDesc(4, IntChannel(8, 0), IntChannel(8, 24), IntChannel(8, 16), IntChannel(8, 8))},
    {kTexFormatRHalf, FloatDesc(true, 2, kNoChannel, FloatChannel(0), kNoChannel, kNoChannel)},
    {kTexFormatRGHalf, FloatDesc(true, 4, kNoChannel, FloatChannel(0), FloatChannel(1), kNoChannel)},
    {kTexFormatRGBAHalf, FloatDesc(true, 8, FloatChannel(3), FloatChannel(0), FloatChannel(1), FloatChannel(2))},
    {kTexFormatRFloat, FloatDesc(false, 4, kNoChannel, FloatChannel(0), kNoChannel, kNoChannel)},
    {kTexFormatRGFloat, FloatDesc(false, 8, kNoChannel, FloatChannel(0), FloatChannel(1), kNoChannel)},
    {kTexFormatRGBFloat, FloatDesc(false, 12, kNoChannel, FloatChannel(0), FloatChannel(1), FloatChannel(2))},
    {kTexFormatRGBAFloat, FloatDesc(false, 16, FloatChannel(3), FloatChannel(0), FloatChannel(1), FloatChannel(2))},
    {kTexFormatARGBFloat, FloatDesc(false, 16, FloatChannel(0), FloatChannel(1), FloatChannel(2), FloatChannel(3))},
    {kTexFormatRGBA32, IntDesc(4, IntChannel(8, 24), IntChannel(8, 0), IntChannel(8, 8), IntChannel(8, 16))},
};
static_assert(std::size(kPixelFormatRows) == 20);

// An unlisted format gets the RGBA32 record instead of an error, including its 4 bytes per pixel.
// ClearImage compares that size with the format's real one to notice the substitution.
constexpr PixelFormatDesc MakePixelFormatDesc(int32_t format)
{
    for (const PixelFormatRow& row : kPixelFormatRows)
        if (row.format == format)
            return row.desc;
    return kPixelFormatRows[std::size(kPixelFormatRows) - 1].desc;
}

// Blitter families, in table order.
constexpr int32_t kIntFormats[] = {kTexFormatAlpha8, kTexFormatRGB565, kTexFormatRGB24,  kTexFormatARGB4444,
                                   kTexFormatARGB32, kTexFormatBGR24,  kTexFormatABGR32, kTexFormatRGBA4444,
                                   kTexFormatBGRA32, kTexFormatRGBA32};
constexpr int32_t kFloatFormats[] = {kTexFormatRFloat,    kTexFormatRGFloat, kTexFormatRGBFloat, kTexFormatRGBAFloat,
                                     kTexFormatARGBFloat, kTexFormatRHalf,   kTexFormatRGHalf,   kTexFormatRGBAHalf};
// A format's position in these two lists is its index into the converter tables, which are
// generated from the same lists, so the order may change but lookup and tables must keep sharing
// one list. RG16 and R8 have layout records but no place here: they can be cleared and copied, not
// converted.
constexpr int kIntFormatCount = int(std::size(kIntFormats));
constexpr int kFloatFormatCount = int(std::size(kFloatFormats));

int IntFormatIndex(int32_t format)
{
    for (int i = 0; i < kIntFormatCount; ++i)
        if (kIntFormats[i] == format)
            return i;
    return -1;
}
int FloatFormatIndex(int32_t format)
{
    for (int i = 0; i < kFloatFormatCount; ++i)
        if (kFloatFormats[i] == format)
            return i;
    return -1;
}
}  // namespace

// Returns a reference into a table built at compile time, so it stays valid for the whole run.
// ABGR32 has its own entry and is answered before the range test; negative and too large values
// get the RGBA32 record.
const PixelFormatDesc& GetPixelFormatDesc(int32_t format)
{
    struct Table
    {
        PixelFormatDesc entries[kTexFormatCount];
        PixelFormatDesc abgr32;
    };
    static constexpr Table table = [] {
        Table t{};
        for (int32_t f = 0; f < kTexFormatCount; ++f)
            t.entries[f] = MakePixelFormatDesc(f);
        t.abgr32 = MakePixelFormatDesc(kTexFormatABGR32);
        return t;
    }();
    if (format == kTexFormatABGR32)
        return table.abgr32;
    return format >= 0 && format < kTexFormatCount ? table.entries[format] : table.entries[kTexFormatRGBA32];
}

bool IsIntegerBlitterFormat(int32_t format)
{
    return IntFormatIndex(format) >= 0;
}

bool IsFloatBlitterFormat(int32_t format)
{
    return FloatFormatIndex(format) >= 0;
}

// --- 2. integer pixel codecs ---------------------------------------------------
//
// Every integer conversion goes through the ARGB32 form (a | r << 8 | g << 16
// | b << 24, the bytes alpha, red, green, blue): widening repeats the top bits
// (5 to 8: v << 3 | v >> 2; 6 to 8: v << 2 | v >> 4; 4 to 8: v x 17),
// narrowing keeps the top bits. Each conversion this way gives exactly the
// values of the direct rules (4444 to 565 included), so every pair is one
// fused routine instantiated per pair.

namespace
{
using RowFunction = PixelRowConverter::RowFunction;

// Puts the first byte in memory into the lowest bits, which is what the record shifts expect; the
// 4-byte copy gives the same order on little-endian machines. The 3-byte form reads no fourth
// byte, because that byte belongs to the next pixel or lies past the row. No size needs an aligned
// pointer.
template <int32_t Bytes>
inline uint32_t LoadWord(const uint8_t* p)
{
    if constexpr (Bytes == 1)
        return p[0];
    else if constexpr (Bytes == 2)
        return uint32_t(p[0]) | uint32_t(p[1]) << 8;
    else if constexpr (Bytes == 3)
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    else
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
}

// The mirror of LoadWord. The 3-byte form must not store a whole word, as this would overwrite the
// first byte of the next pixel.
template <int32_t Bytes>
inline void StoreWord(uint8_t* p, uint32_t v)
{
    if constexpr (Bytes == 1)
        p[0] = uint8_t(v);
    else if constexpr (Bytes == 2)
    {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
    }
    else if constexpr (Bytes == 3)
    {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
    }
    else
        std::memcpy(p, &v, 4);
}

// Repeating the top bits makes the full value of a narrow channel reach 255: 31 in 5 bits gives
// 248 | 7 = 255, and 16 gives 128 | 4 = 132. For 4 bits, 10 x 17 = 170.
constexpr uint32_t Widen(uint32_t v, uint32_t bits)
{
    switch (bits)
    {
    case 8: return v;
    case 6: return (v << 2) | (v >> 4);
    case 5: return (v << 3) | (v >> 2);
    case 4: return v * 17;
    default: return v;
    }
}

template <int32_t Format>
struct IntCodec
{
    static constexpr PixelFormatDesc kDesc = MakePixelFormatDesc(Format);
    static constexpr int32_t kBytes = kDesc.bytesPerPixel;

    // Takes one channel out of the word as 8 bits, or gives `missing` when the format lacks it.
    // The channel is a template argument, so the choice is made at compile time and costs nothing
    // per pixel.
    template <const PixelFormatChannel PixelFormatDesc::*Channel>
    static constexpr uint32_t Field(uint32_t word, uint32_t missing)
    {
        constexpr PixelFormatChannel c = kDesc.*Channel;
        if constexpr (c.bits == 0)
            return missing;
        else
            return Widen((word & c.mask) >> c.shift, c.bits);
    }

    // A missing alpha becomes opaque and a missing colour becomes 0. Pure red in RGB565, 0xF800,
    // gives alpha 255 and red 255, that is 0x0000FFFF; an Alpha8 pixel gives its alpha with black.
    static inline uint32_t ToARGB32(const uint8_t* p)
    {
        const uint32_t w = LoadWord<kBytes>(p);
        if constexpr (Format == kTexFormatARGB32)
            return w;
        else
            return Field<&PixelFormatDesc::alpha>(w, 255) | Field<&PixelFormatDesc::red>(w, 0) << 8 |
                   Field<&PixelFormatDesc::green>(w, 0) << 16 | Field<&PixelFormatDesc::blue>(w, 0) << 24;
    }

    // Narrowing cuts off the low bits without rounding: 200 becomes 200 >> 3 = 25 in 5 bits.
    // Widening 25 gives 206, and 206 >> 3 is 25 again, so a narrow value survives the trip through
    // ARGB32 unchanged.
    template <const PixelFormatChannel PixelFormatDesc::*Channel>
    static constexpr uint32_t Put(uint32_t byte)
    {
        constexpr PixelFormatChannel c = kDesc.*Channel;
        if constexpr (c.bits == 0)
            return 0;
        else
            return (byte >> (8 - c.bits)) << c.shift;
    }

    static inline void FromARGB32(uint8_t* p, uint32_t argb)
    {
        if constexpr (Format == kTexFormatARGB32)
            StoreWord<4>(p, argb);
        else
            StoreWord<kBytes>(
                p, Put<&PixelFormatDesc::alpha>(argb & 0xFF) | Put<&PixelFormatDesc::red>((argb >> 8) & 0xFF) |
                       Put<&PixelFormatDesc::green>((argb >> 16) & 0xFF) | Put<&PixelFormatDesc::blue>(argb >> 24));
    }
};

template <int32_t Src, int32_t Dst>
void ConvertIntRow(uint8_t* dst, const uint8_t* src, int32_t count)
{
    using S = IntCodec<Src>;
    using D = IntCodec<Dst>;
    // Source and destination pixels may differ in size, so each side steps by its own byte count.
    // The rows should not overlap in that case, since a wider destination would overwrite pixels
    // not yet read.
    for (int32_t i = 0; i < count; ++i)
        D::FromARGB32(dst + i * D::kBytes, S::ToARGB32(src + i * S::kBytes));
}

// The table is flat, with the source choosing the block and the destination the place in it. Entry
// 23 has 23 / 10 = 2 and 23 % 10 = 3, so it converts RGB24 to ARGB4444.
template <size_t... I>
constexpr auto MakeIntConverterTable(std::index_sequence<I...>)
{
    return std::array<RowFunction, sizeof...(I)>{
        &ConvertIntRow<kIntFormats[I / kIntFormatCount], kIntFormats[I % kIntFormatCount]>...};
}
constexpr auto kIntConverters = MakeIntConverterTable(std::make_index_sequence<kIntFormatCount * kIntFormatCount>());

// Both formats must belong to the integer family: an index of -1 would select a wrong entry.
// MakeConverter checks this before it calls.
RowFunction GetIntConverter(int32_t src, int32_t dst)
{
    return kIntConverters[IntFormatIndex(src) * kIntFormatCount + IntFormatIndex(dst)];
}

// --- 3. float pixel codecs -----------------------------------------------------
//
// Float and half pixels are read into (r, g, b, a) with 1.0 for every missing
// channel, which also gives 255 for a missing channel on the way to ARGB32.

struct Float4
{
    float c[4];  // r, g, b, a
};

constexpr float kByteToFloat = 0.003921569f;

template <int32_t Format>
struct FloatCodec
{
    static constexpr PixelFormatDesc kDesc = MakePixelFormatDesc(Format);
    static constexpr bool kHalf = kDesc.isHalf != 0;
    static constexpr int32_t kBytes = kDesc.bytesPerPixel;
    // Component index of r, g, b, a, or -1.
    static constexpr int kIndex[4] = {
        kDesc.red.bits ? int(kDesc.red.shift) : -1, kDesc.green.bits ? int(kDesc.green.shift) : -1,
        kDesc.blue.bits ? int(kDesc.blue.shift) : -1, kDesc.alpha.bits ? int(kDesc.alpha.shift) : -1};

    // Copies the bytes out instead of casting the pointer, so a pixel may start at any address.
    static inline float Component(const uint8_t* p, int index)
    {
        if constexpr (kHalf)
        {
            uint16_t h;
            std::memcpy(&h, p + index * 2, 2);
            return HalfToFloat(h);
        }
        else
        {
            float f;
            std::memcpy(&f, p + index * 4, 4);
            return f;
        }
    }
    // Missing colours read as 1.0 here, whereas the integer codecs give 0 for them. An RHalf pixel
    // of 0.25 therefore becomes (0.25, 1, 1, 1) when it is converted to RGBAFloat.
    static inline Float4 Read(const uint8_t* p)
    {
        Float4 v;
        for (int k = 0; k < 4; ++k)
            v.c[k] = kIndex[k] >= 0 ? Component(p, kIndex[k]) : 1.0f;
        return v;
    }
    // Writes the channels the format has; `truncateHalf` picks the truncating
    // half conversion (scalers) over the rounding one (converters).
    static inline void Write(uint8_t* p, const Float4& v, bool truncateHalf)
    {
        for (int k = 0; k < 4; ++k)
        {
            if (kIndex[k] < 0)
                continue;
            if constexpr (kHalf)
            {
                const uint16_t h = truncateHalf ? FloatToHalf(v.c[k]) : FloatToHalfRounding(v.c[k]);
                std::memcpy(p + kIndex[k] * 2, &h, 2);
            }
            else
                std::memcpy(p + kIndex[k] * 4, &v.c[k], 4);
        }
    }
};

inline uint32_t FloatToByte(float v)
{
    return uint32_t(Clamp01(v) * 255.0f + 0.5f);
}

template <int32_t Src, int32_t Dst>
void ConvertFloatRow(uint8_t* dst, const uint8_t* src, int32_t count)
{
    using S = FloatCodec<Src>;
    using D = FloatCodec<Dst>;
    for (int32_t i = 0; i < count; ++i)
        D::Write(dst + i * D::kBytes, S::Read(src + i * S::kBytes), false);
}

template <int32_t Src>
void ConvertFloatToARGB32Row(uint8_t* dst, const uint8_t* src, int32_t count)
{
    using S = FloatCodec<Src>;
    for (int32_t i = 0; i < count; ++i)
    {
        const Float4 v = S::Read(src + i * S::kBytes);
        // Alpha takes the lowest byte although it is the last component of Float4, since ARGB32
        // stores it first.
        const uint32_t argb =
            FloatToByte(v.c[3]) | FloatToByte(v.c[0]) << 8 | FloatToByte(v.c[1]) << 16 | FloatToByte(v.c[2]) << 24;
        StoreWord<4>(dst + i * 4, argb);
    }
}

template <int32_t Dst>
void ConvertARGB32ToFloatRow(uint8_t* dst, const uint8_t* src, int32_t count)
{
    using D = FloatCodec<Dst>;
    for (int32_t i = 0; i < count; ++i)
    {
        const uint8_t* p = src + i * 4;
        // Reorders alpha, red, green, blue bytes into Float4's r, g, b, a, which is why byte 0
        // comes last.
        const Float4 v = {{p[1] * kByteToFloat, p[2] * kByteToFloat, p[3] * kByteToFloat, p[0] * kByteToFloat}};
        D::Write(dst + i * D::kBytes, v, false);
    }
}

// Same layout as the integer table, with 8 formats: entry 11 has 11 / 8 = 1 and 11 % 8 = 3, so it
// converts RGFloat to RGBAFloat.
template <size_t... I>
constexpr auto MakeFloatConverterTable(std::index_sequence<I...>)
{
    return std::array<RowFunction, sizeof...(I)>{
        &ConvertFloatRow<kFloatFormats[I / kFloatFormatCount], kFloatFormats[I % kFloatFormatCount]>...};
}
constexpr auto kFloatConverters =
    MakeFloatConverterTable(std::make_index_sequence<kFloatFormatCount * kFloatFormatCount>());

template <size_t... I>
constexpr auto MakeFloatToARGB32Table(std::index_sequence<I...>)
{
    return std::array<RowFunction, sizeof...(I)>{&ConvertFloatToARGB32Row<kFloatFormats[I]>...};
}
template <size_t... I>
constexpr auto MakeARGB32ToFloatTable(std::index_sequence<I...>)
{
    return std::array<RowFunction, sizeof...(I)>{&ConvertARGB32ToFloatRow<kFloatFormats[I]>...};
}
constexpr auto kFloatToARGB32 = MakeFloatToARGB32Table(std::make_index_sequence<kFloatFormatCount>());
constexpr auto kARGB32ToFloat = MakeARGB32ToFloatTable(std::make_index_sequence<kFloatFormatCount>());

// --- scratch memory ------------------------------------------------------------

// One TempAlloc block per blit, freed on scope exit (on the allocating thread).
class ScratchBlock
{
public:
    explicit ScratchBlock(size_t bytes) : m_Data(static_cast<uint8_t*>(AllocateMemory(bytes, 16, kMemTempAlloc)))
    {
        if (m_Data != nullptr)
            std::memset(m_Data, 0, bytes);
    }
    ~ScratchBlock() { FreeMemory(m_Data, kMemTempAlloc); }
    // A copy would free the same block twice.
    ScratchBlock(const ScratchBlock&) = delete;
    ScratchBlock& operator=(const ScratchBlock&) = delete;
    uint8_t* Get() const { return m_Data; }

private:
    uint8_t* m_Data;
};

// A row converter for the pair (see ImageBlitter.h); invalid for pairs
// outside the blitter families.
PixelRowConverter MakeConverter(int32_t src, int32_t dst)
{
    // Pairs within one family have a direct routine. Mixed pairs meet in ARGB32, so a float source
    // is reduced to 8 bits per channel before it is packed: RGBAFloat to RGB565 runs float to
    // ARGB32, then ARGB32 to RGB565. When ARGB32 is itself one end, the second step is left out
    // and no scratch row is needed.
    const int si = IntFormatIndex(src), di = IntFormatIndex(dst);
    const int sf = FloatFormatIndex(src), df = FloatFormatIndex(dst);
    if (si >= 0 && di >= 0)
        return PixelRowConverter(GetIntConverter(src, dst), nullptr);
    if (sf >= 0 && df >= 0)
        return PixelRowConverter(kFloatConverters[sf * kFloatFormatCount + df], nullptr);
    if (sf >= 0 && di >= 0)
        return PixelRowConverter(kFloatToARGB32[sf],
                                 dst != kTexFormatARGB32 ? GetIntConverter(kTexFormatARGB32, dst) : nullptr);
    if (si >= 0 && df >= 0)
    {
        if (src == kTexFormatARGB32)
            return PixelRowConverter(kARGB32ToFloat[df], nullptr);
        return PixelRowConverter(GetIntConverter(src, kTexFormatARGB32), kARGB32ToFloat[df]);
    }
    return PixelRowConverter();
}

// --- 4. scalers ----------------------------------------------------------------

// Fixed-point sampling of one axis: position of destination pixel i is
// start + i x step in 16.16. Positions are computed in 64 bits and source
// indices clamped, so very large images cannot index outside the source.
struct AxisSampling
{
    uint64_t start = 0;
    uint64_t step = 0;
};

// Starting half a step in samples the middle of each destination pixel's span. Shrinking 4 to 2
// gives step 2.0 and start 1.0, so source pixels 1 and 3 are taken; enlarging 2 to 4 gives
// positions 0.25, 0.75, 1.25 and 1.75, so pixels 0, 0, 1 and 1. `dst` must not be 0; Blit turns
// away empty images.
AxisSampling PointAxis(int32_t src, int32_t dst)
{
    AxisSampling a;
    a.step = (uint64_t(src) << 16) / uint64_t(dst);
    a.start = a.step / 2;
    return a;
}

// Shrinking centres the sample between source pixels: 4 to 2 gives step 2.0 and start 0.5, so each
// result is the even mix of two neighbours, which is what halving a mip level uses. The step is at
// least 1.0 there, so the subtraction cannot wrap below 0. Otherwise the first and last pixels of
// both sides are lined up: 2 to 4 gives step 65536 / 3 = 21845. A single destination pixel divides
// by 1 instead of 0.
AxisSampling BilinearAxis(int32_t src, int32_t dst)
{
    AxisSampling a;
    if (dst < src)
    {
        a.step = (uint64_t(src) << 16) / uint64_t(dst);
        a.start = a.step / 2 - 0x8000;
    }
    else
    {
        a.step = ((uint64_t(src) << 16) - 0x10000) / uint64_t(dst > 1 ? dst - 1 : 1);
        a.start = 0;
    }
    return a;
}

// What a scaler needs for one destination row. src0 and src1 may be the same row, which is the
// case at the last source row; the point scaler reads neither src1 nor yFraction. `count` is in
// destination pixels and must not exceed the room at dst.
struct ScaleRowJob
{
    uint8_t* dst;
    const uint8_t* src0;
    const uint8_t* src1;
    int32_t count;
    int32_t srcWidth;
    AxisSampling x;
    uint32_t yFraction;  // 16 bits
};
using ScaleFunction = void (*)(const ScaleRowJob& job);

// Drops the 16 fraction bits and holds the result at the last pixel. The comparison is made in 64
// bits, before the cast that could cut off a large index.
inline int32_t SourceIndex(uint64_t position, int32_t size)
{
    const uint64_t index = position >> 16;
    return index < uint64_t(size) ? int32_t(index) : size - 1;
}

// Moves whole pixels without looking at their channels, so one routine serves every format of the
// same size.
template <int32_t Bytes>
void PointScaleRow(const ScaleRowJob& job)
{
    uint64_t x = job.x.start;
    for (int32_t k = 0; k < job.count; ++k, x += job.x.step)
        std::memcpy(job.dst + k * Bytes, job.src0 + SourceIndex(x, job.srcWidth) * Bytes, Bytes);
}

// Integer bilinear: each channel interpolated along x in both rows, then
// between the rows, with weights of n bits (8 for 8-bit channels, 5 for
// RGB565, 4 for the 4444 formats); every step truncates per channel.
template <int32_t Format>
void BilinearScaleRow(const ScaleRowJob& job)
{
    constexpr PixelFormatDesc d = MakePixelFormatDesc(Format);
    constexpr int32_t bytes = d.bytesPerPixel;
    // The weight width follows the narrower channels of the format. RGB565 uses 5 bits for its
    // 6-bit green as well, so its weights move in steps of 1/32.
    constexpr uint32_t n = (Format == kTexFormatRGB565) ? 5 : (d.alpha.bits == 4 ? 4 : 8);
    constexpr uint32_t one = 1u << n;
    constexpr PixelFormatChannel channels[4] = {d.alpha, d.red, d.green, d.blue};
    const uint32_t wy = job.yFraction >> (16 - n);
    uint64_t x = job.x.start;
    for (int32_t k = 0; k < job.count; ++k, x += job.x.step)
    {
        const int32_t x0 = SourceIndex(x, job.srcWidth);
        // At the right edge the last pixel is its own neighbour, so no pixel past the row is read.
        const int32_t x1 = x0 + 1 < job.srcWidth ? x0 + 1 : x0;
        const uint32_t wx = uint32_t(x & 0xFFFF) >> (16 - n);
        const uint32_t a0 = LoadWord<bytes>(job.src0 + x0 * bytes), b0 = LoadWord<bytes>(job.src0 + x1 * bytes);
        const uint32_t a1 = LoadWord<bytes>(job.src1 + x0 * bytes), b1 = LoadWord<bytes>(job.src1 + x1 * bytes);
        uint32_t out = 0;
        for (const PixelFormatChannel& c : channels)
        {
            if (c.bits == 0)
                continue;
            // The two weights add up to `one`, so equal neighbours keep their value exactly: v x
            // 256 >> 8 is v. Values 10 and 20 with wx = 128 give (1280 + 2560) >> 8 = 15. An 8-bit
            // channel times 256 stays far within 32 bits, because each channel is shifted down
            // before it is multiplied.
            const uint32_t r0 = (((a0 & c.mask) >> c.shift) * (one - wx) + ((b0 & c.mask) >> c.shift) * wx) >> n;
            const uint32_t r1 = (((a1 & c.mask) >> c.shift) * (one - wx) + ((b1 & c.mask) >> c.shift) * wx) >> n;
            out |= (((r0 * (one - wy) + r1 * wy) >> n) << c.shift) & c.mask;
        }
        StoreWord<bytes>(job.dst + k * bytes, out);
    }
}

// The float counterpart uses all 16 fraction bits and does no clamping, so values above 1 or below
// 0 pass through. Channels the format lacks are interpolated as 1.0 and then dropped by Write.
template <int32_t Format>
void FloatBilinearScaleRow(const ScaleRowJob& job)
{
    using F = FloatCodec<Format>;
    const float fy = float(job.yFraction) / 65536.0f;
    uint64_t x = job.x.start;
    for (int32_t k = 0; k < job.count; ++k, x += job.x.step)
    {
        const int32_t x0 = SourceIndex(x, job.srcWidth);
        const int32_t x1 = x0 + 1 < job.srcWidth ? x0 + 1 : x0;
        const float fx = float(x & 0xFFFF) / 65536.0f;
        const Float4 p00 = F::Read(job.src0 + x0 * F::kBytes), p01 = F::Read(job.src0 + x1 * F::kBytes);
        const Float4 p10 = F::Read(job.src1 + x0 * F::kBytes), p11 = F::Read(job.src1 + x1 * F::kBytes);
        Float4 out;
        for (int c = 0; c < 4; ++c)
            out.c[c] =
                (1.0f - fy) * ((1.0f - fx) * p00.c[c] + fx * p01.c[c]) + fy * ((1.0f - fx) * p10.c[c] + fx * p11.c[c]);
        F::Write(job.dst + k * F::kBytes, out, true);
    }
}

// Only the sizes of the integer family are covered; float images go through BlitFloatPath and
// never ask for a point scaler.
ScaleFunction GetPointScaler(int32_t bytes)
{
    switch (bytes)
    {
    case 1: return &PointScaleRow<1>;
    case 2: return &PointScaleRow<2>;
    case 3: return &PointScaleRow<3>;
    case 4: return &PointScaleRow<4>;
    default: return nullptr;
    }
}

// Every format of both blitter families has a case here, so a format added to kIntFormats or
// kFloatFormats needs one too. The null result makes Blit fall back to ARGB32 as its working
// format.
ScaleFunction GetBilinearScaler(int32_t format)
{
    switch (format)
    {
    case kTexFormatAlpha8: return &BilinearScaleRow<kTexFormatAlpha8>;
    case kTexFormatRGB565: return &BilinearScaleRow<kTexFormatRGB565>;
    case kTexFormatRGB24: return &BilinearScaleRow<kTexFormatRGB24>;
    case kTexFormatBGR24: return &BilinearScaleRow<kTexFormatBGR24>;
    case kTexFormatARGB4444: return &BilinearScaleRow<kTexFormatARGB4444>;
    case kTexFormatRGBA4444: return &BilinearScaleRow<kTexFormatRGBA4444>;
    case kTexFormatARGB32: return &BilinearScaleRow<kTexFormatARGB32>;
    case kTexFormatABGR32: return &BilinearScaleRow<kTexFormatABGR32>;
    case kTexFormatBGRA32: return &BilinearScaleRow<kTexFormatBGRA32>;
    case kTexFormatRGBA32: return &BilinearScaleRow<kTexFormatRGBA32>;
    case kTexFormatRFloat: return &FloatBilinearScaleRow<kTexFormatRFloat>;
    case kTexFormatRGFloat: return &FloatBilinearScaleRow<kTexFormatRGFloat>;
    case kTexFormatRGBFloat: return &FloatBilinearScaleRow<kTexFormatRGBFloat>;
    case kTexFormatRGBAFloat: return &FloatBilinearScaleRow<kTexFormatRGBAFloat>;
    case kTexFormatARGBFloat: return &FloatBilinearScaleRow<kTexFormatARGBFloat>;
    case kTexFormatRHalf: return &FloatBilinearScaleRow<kTexFormatRHalf>;
    case kTexFormatRGHalf: return &FloatBilinearScaleRow<kTexFormatRGHalf>;
    case kTexFormatRGBAHalf: return &FloatBilinearScaleRow<kTexFormatRGBAHalf>;
    default: return nullptr;
    }
}

// --- 5. Blit -------------------------------------------------------------------

int32_t Bytes(int32_t format)
{
    return GetBytesFromTextureFormat(format);
}

void ReportUnsupportedBlit(int32_t src, int32_t dst)
{
    ErrorStringFormat("Image blit from %s to %s is not supported", GetTextureFormatString(src),
                      GetTextureFormatString(dst));
}

// Moves bytes without using a layout record, so it also serves formats that no converter knows. If
// the sizes differ, the part of dst outside the overlap keeps its pixels. memmove allows source
// and destination to overlap within a row.
void CopySameFormat(const ImageReference& src, const ImageReference& dst)
{
    const int32_t rows = std::min(src.GetHeight(), dst.GetHeight());
    const size_t bytes = size_t(std::min(src.GetWidth(), dst.GetWidth())) * size_t(Bytes(src.GetFormat()));
    for (int32_t y = 0; y < rows; ++y)
        std::memmove(dst.GetRowPtr(y), src.GetRowPtr(y), bytes);
}

// Converts the overlap row by row (no scaling).
void ConvertRows(const ImageReference& src, const ImageReference& dst, PixelRowConverter&& converter)
{
    // One converter serves all rows, so a two-step pair allocates its scratch row once. The caller
    // must pass a valid converter, as Convert does not check.
    const int32_t rows = std::min(src.GetHeight(), dst.GetHeight());
    const int32_t count = std::min(src.GetWidth(), dst.GetWidth());
    for (int32_t y = 0; y < rows; ++y)
        converter.Convert(dst.GetRowPtr(y), src.GetRowPtr(y), count);
}

// Scales src into dst through the working format W with the scaler; source
// rows are converted to W (each at most once: the last two stay cached) and
// scaled rows converted from W to the destination format.
void ScaleRows(const ImageReference& src, const ImageReference& dst, int32_t working, ScaleFunction scaler,
               bool bilinear)
{
    const int32_t srcW = src.GetWidth(), srcH = src.GetHeight();
    const int32_t dstW = dst.GetWidth(), dstH = dst.GetHeight();
    const bool convertSource = src.GetFormat() != working;
    const bool convertDest = dst.GetFormat() != working;
    // Converters are made only for the ends that differ from the working format, and both are
    // checked before any row is written, so an unsupported pair leaves dst untouched.
    PixelRowConverter toWorking = convertSource ? MakeConverter(src.GetFormat(), working) : PixelRowConverter();
    PixelRowConverter fromWorking = convertDest ? MakeConverter(working, dst.GetFormat()) : PixelRowConverter();
    if ((convertSource && !toWorking.IsValid()) || (convertDest && !fromWorking.IsValid()))
    {
        ReportUnsupportedBlit(src.GetFormat(), dst.GetFormat());
        return;
    }

    // One row size fits both uses: source rows hold srcW pixels and the destination row dstW. With
    // srcW = 100, dstW = 40 and a 4-byte working format it is 101 x 4 = 404 bytes; a bilinear blit
    // converting at both ends takes three such rows, 1212 bytes.
    const size_t rowBytes = size_t(std::max(srcW, dstW) + 1) * size_t(Bytes(working));
    const int sourceRows = convertSource ? (bilinear ? 2 : 1) : 0;
    ScratchBlock scratch(rowBytes * size_t(sourceRows + (convertDest ? 1 : 0)));
    // When neither end is converted the request is for 0 bytes and no slot is ever used, so a null
    // block is a failure only if a conversion needs it.
    if (scratch.Get() == nullptr && (convertSource || convertDest))
        return;
    uint8_t* cached[2] = {scratch.Get(), scratch.Get() + rowBytes};
    int32_t cachedRow[2] = {-1, -1};
    uint8_t* destRow = scratch.Get() + rowBytes * size_t(sourceRows);

    // Source row in the working format; converts into a slot that does not
    // hold `keep` (the other row this destination row needs).
    auto sourceRow = [&](int32_t row, int32_t keep) -> const uint8_t* {
        if (!convertSource)
            return src.GetRowPtr(row);
        for (int i = 0; i < sourceRows; ++i)
            if (cachedRow[i] == row)
                return cached[i];
        // Overwrites the slot that the current destination row does not need. After rows 0 and 1,
        // the pair 1 and 2 finds row 1 in slot 1 and puts row 2 into slot 0; the pair 2 and 3 then
        // keeps slot 0 and puts row 3 into slot 1. Without `keep`, converting one row could
        // destroy the other before the scaler reads both.
        const int slot = (sourceRows == 2 && cachedRow[0] == keep) ? 1 : 0;
        toWorking.Convert(cached[slot], src.GetRowPtr(row), srcW);
        cachedRow[slot] = row;
        return cached[slot];
    };

    const AxisSampling xs = bilinear ? BilinearAxis(srcW, dstW) : PointAxis(srcW, dstW);
    // Each axis is sampled on its own, so an image may grow in width while it shrinks in height.
    const AxisSampling ys = bilinear ? BilinearAxis(srcH, dstH) : PointAxis(srcH, dstH);
    uint64_t y = ys.start;
    for (int32_t i = 0; i < dstH; ++i, y += ys.step)
    {
        const int32_t row0 = SourceIndex(y, srcH);
        const int32_t row1 = bilinear && row0 + 1 < srcH ? row0 + 1 : row0;
        ScaleRowJob job;
        job.src0 = sourceRow(row0, row1);
        // Asking for row1 may not disturb src0, because row0 is passed as the row to keep.
        job.src1 = row1 == row0 ? job.src0 : sourceRow(row1, row0);
        // When the formats match, the scaler writes straight into the destination and no second
        // pass is needed.
        job.dst = convertDest ? destRow : dst.GetRowPtr(i);
        job.count = dstW;
        job.srcWidth = srcW;
        job.x = xs;
        job.yFraction = uint32_t(y & 0xFFFF);
        scaler(job);
        if (convertDest)
            fromWorking.Convert(dst.GetRowPtr(i), destRow, dstW);
    }
}

// Takes the first format in the list that is one of the two ends, so at least one conversion is
// saved. The 32-bit layouts come first, which keeps the 8-bit weights and the alpha: RGB565 to
// RGBA32 is scaled as RGBA32. ARGB4444 to RGB565 is scaled as RGB565, which stands earlier in the
// list.
int32_t ChooseBilinearWorkingFormat(int32_t src, int32_t dst)
{
    static constexpr int32_t kOrder[] = {kTexFormatARGB32,   kTexFormatABGR32, kTexFormatBGRA32, kTexFormatRGBA32,
                                         kTexFormatRGB24,    kTexFormatBGR24,  kTexFormatRGB565, kTexFormatARGB4444,
                                         kTexFormatRGBA4444, kTexFormatAlpha8};
    for (int32_t f : kOrder)
        if (f == src || f == dst)
            return f;
    return kTexFormatARGB32;
}

void FloatBilinear(const ImageReference& src, const ImageReference& dst)
{
    // No conversion is done while scaling floats, so BlitFloatPath brings a float and integer pair
    // to one format before or after this call.
    if (src.GetFormat() != dst.GetFormat())
    {
        ErrorString("Bilinear floating-point blitter is not supported for different pixel formats");
        return;
    }
    ScaleRows(src, dst, src.GetFormat(), GetBilinearScaler(src.GetFormat()), true);
}

// Handles pairs with at least one float end. For a mixed pair the scaling is done on the float
// side: a float source is scaled before it is reduced to 8 bits, and an integer source is widened
// first. Either way the bilinear step runs on float values, at the price of one temporary image.
void BlitFloatPath(const ImageReference& src, const ImageReference& dst, bool scale)
{
    const int32_t s = src.GetFormat(), d = dst.GetFormat();
    const bool srcFloat = IsFloatBlitterFormat(s), dstFloat = IsFloatBlitterFormat(d);
    if (srcFloat && dstFloat)
    {
        if (scale)
            FloatBilinear(src, dst);
        else
            ConvertRows(src, dst, MakeConverter(s, d));
        return;
    }
    if (!scale)
    {
        ConvertRows(src, dst, MakeConverter(s, d));
        return;
    }
    if (srcFloat)
    {
        // Scale in the source format at the destination's size, then convert.
        Image temp(dst.GetWidth(), dst.GetHeight(), s);
        if (!temp.IsValid())
            return;
        // temp has the destination's size and the source's format, so this call only scales and
        // the next one only converts.
        FloatBilinear(src, temp);
        ConvertRows(temp, dst, MakeConverter(s, d));
    }
    else
    {
        // Convert at the source's size into the destination format, then scale.
        Image temp(src.GetWidth(), src.GetHeight(), d);
        if (!temp.IsValid())
            return;
        // Here temp has the source's size and the destination's format, so the conversion must
        // finish before the scaler reads it.
        ConvertRows(src, temp, MakeConverter(s, d));
        FloatBilinear(temp, dst);
    }
}
}  // namespace

void Blit(const ImageReference& src, const ImageReference& dst, ImageBlitMode mode)
{
    if (!src.IsValid() || !dst.IsValid() || src.GetWidth() <= 0 || src.GetHeight() <= 0 || dst.GetWidth() <= 0 ||
        dst.GetHeight() <= 0)
        return;
    const int32_t s = src.GetFormat(), d = dst.GetFormat();
    const bool sizesDiffer = src.GetWidth() != dst.GetWidth() || src.GetHeight() != dst.GetHeight();
    // Equal sizes need no scaling whatever the mode asks for, which sends them to the exact copy
    // or conversion. With Copy and different sizes only the overlap is written.
    const bool scale = sizesDiffer && (mode == ImageBlitMode::PointScale || mode == ImageBlitMode::BilinearScale);

    // Comes before the family check on purpose of order: a same-format copy needs no converter, so
    // RG16 to RG16 succeeds here while RG16 to RGBA32 is reported below.
    if (s == d && !scale)
    {
        CopySameFormat(src, dst);
        return;
    }
    const bool srcInt = IsIntegerBlitterFormat(s), dstInt = IsIntegerBlitterFormat(d);
    const bool srcFloat = IsFloatBlitterFormat(s), dstFloat = IsFloatBlitterFormat(d);
    if (!(srcInt || srcFloat) || !(dstInt || dstFloat))
    {
        ReportUnsupportedBlit(s, d);
        return;
    }
    // From here on both ends are integer formats, which the choice of working format and scaler
    // below depends on.
    if (srcFloat || dstFloat)
    {
        BlitFloatPath(src, dst, scale);
        return;
    }
    if (!scale)
    {
        ConvertRows(src, dst, MakeConverter(s, d));
        return;
    }

    // Point scaling works in the format with more bytes per pixel, or in the destination's on a
    // tie. RGBA32 to RGB565 is scaled as RGBA32 and then packed; RGB565 to RGBA32 has its source
    // rows widened first and then needs no conversion at the destination.
    int32_t working;
    if (s == d)
        working = s;
    else if (mode == ImageBlitMode::PointScale)
        working = Bytes(d) < Bytes(s) ? s : d;
    else
        working = ChooseBilinearWorkingFormat(s, d);
    const bool bilinear = mode == ImageBlitMode::BilinearScale;
    ScaleFunction scaler = bilinear ? GetBilinearScaler(working) : GetPointScaler(Bytes(working));
    if (scaler == nullptr)
    {
        working = kTexFormatARGB32;
        scaler = bilinear ? GetBilinearScaler(working) : GetPointScaler(4);
    }
    ScaleRows(src, dst, working, scaler, bilinear);
}

// --- the two-step converter's scratch row -----------------------------------------

PixelRowConverter::PixelRowConverter(PixelRowConverter&& other) noexcept
    : m_First(other.m_First), m_Second(other.m_Second), m_Scratch(other.m_Scratch), m_Capacity(other.m_Capacity)
{
    // The scratch buffer now belongs to the new object. Capacity is cleared along with the
    // pointer, because EnsureScratch trusts it and would otherwise skip allocating.
    other.m_Scratch = nullptr;
    other.m_Capacity = 0;
}

// Grows the buffer when a longer row arrives and never shrinks it; capacity counts pixels, without
// the zeroed spare one at the end. Old contents are dropped, which is fine because Convert fills
// the row anew each time.
void PixelRowConverter::EnsureScratch(uint32_t count)
{
    if (m_Capacity >= count)
        return;
    delete[] m_Scratch;
    m_Scratch = new uint8_t[(size_t(count) + 1) * kPixelSize];
    std::memset(m_Scratch + size_t(count) * kPixelSize, 0, kPixelSize);
    m_Capacity = count;
}

// A single-step pair writes directly to dst. A two-step pair passes through the scratch row held
// by this object, so one converter must not be used by two threads at once. m_First is called
// unchecked, so the converter has to be valid.
void PixelRowConverter::Convert(uint8_t* dst, const uint8_t* src, int32_t count)
{
    if (m_Second == nullptr)
    {
        m_First(dst, src, count);
        return;
    }
    EnsureScratch(uint32_t(count));
    m_First(m_Scratch, src, count);
    m_Second(dst, m_Scratch, count);
}

PixelRowConverter MakePixelRowConverter(int32_t source, int32_t destination)
{
    return MakeConverter(source, destination);
}

// --- 6. clear and flip ---------------------------------------------------------

namespace
{
// Reads each pixel back and replaces only the masked bits. Setting alpha alone on an ARGB4444
// pixel 0x1234, with value 0xF000 and mask 0xF000, gives 0xF234.
template <int32_t Bytes>
void FillRow(uint8_t* row, int32_t count, uint32_t value, uint32_t writeMask)
{
    for (int32_t i = 0; i < count; ++i)
    {
        uint8_t* p = row + i * Bytes;
        StoreWord<Bytes>(p, (LoadWord<Bytes>(p) & ~writeMask) | (value & writeMask));
    }
}

// Keeps the top bits, the same narrowing that Put applies, so a cleared pixel equals a converted
// one of the same colour.
uint32_t PlaceChannel(uint8_t byte, const PixelFormatChannel& c)
{
    return c.bits == 0 ? 0u : ((uint32_t(byte) >> (8 - c.bits)) << c.shift) & c.mask;
}
}  // namespace

void ImageReference::ClearImage(const ColorRGBA32& color, uint32_t channelMask)
{
    if (!IsValid())
        return;
    const PixelFormatDesc& d = GetPixelFormatDesc(m_Format);
    if (d.isFloat || d.isHalf)
    {
        ErrorString("Clearing float images not supported in player");
        return;
    }
    // A mismatch means that the record is the RGBA32 fallback and its masks do not describe this
    // format's pixels.
    if (d.bytesPerPixel != GetBytesFromTextureFormat(m_Format))
    {
        // Packed formats without a channel layout (YUY2, RGB9e5Float).
        ErrorStringFormat("Clearing %s images is not supported", GetTextureFormatString(m_Format));
        return;
    }
    const uint32_t value = PlaceChannel(color.r, d.red) | PlaceChannel(color.g, d.green) |
                           PlaceChannel(color.b, d.blue) | PlaceChannel(color.a, d.alpha);
    // Channels the format lacks add an empty mask, so clearing the alpha of an RGB24 image writes
    // every pixel back unchanged.
    uint32_t writeMask = 0;
    if (channelMask & 1)
        writeMask |= d.red.mask | d.green.mask | d.blue.mask;
    if (channelMask & 2)
        writeMask |= d.alpha.mask;
    // Steps by the stride but fills only m_Width pixels, so clearing a sub-view leaves the rest of
    // the parent's rows alone.
    for (int32_t y = 0; y < m_Height; ++y)
    {
        uint8_t* row = GetRowPtr(y);
        switch (d.bytesPerPixel)
        {
        case 1: FillRow<1>(row, m_Width, value, writeMask); break;
        case 2: FillRow<2>(row, m_Width, value, writeMask); break;
        case 3: FillRow<3>(row, m_Width, value, writeMask); break;
        case 4: FillRow<4>(row, m_Width, value, writeMask); break;
        default: break;
        }
    }
}

void ImageReference::FlipImageY()
{
    if (!IsValid() || m_Width <= 0 || m_Height <= 1)
        return;
    const size_t bytes = size_t(m_Width) * size_t(GetBytesFromTextureFormat(m_Format));
    // Swaps rows from both ends towards the middle: with height 5, rows 0 and 4 and then 1 and 3,
    // while row 2 stays. Going past half the height would swap them back. Only the visible bytes
    // move, so a sub-view can be flipped inside its parent.
    for (int32_t k = 0; k < m_Height / 2; ++k)
        std::swap_ranges(GetRowPtr(k), GetRowPtr(k) + bytes, GetRowPtr(m_Height - 1 - k));
}
