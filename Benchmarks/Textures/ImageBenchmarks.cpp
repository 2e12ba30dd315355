// Image code figures (bytes processed are the destination's bytes, so the
// MB/s column compares formats of different sizes fairly per pixel written):
// - Convert/<from>/<to>: a 1024x1024 copy with format conversion.
// - Scale/<mode>: 1024x1024 RGBA32 to 512x512 (point, bilinear) and a
//   different-format bilinear scale through the working format.
// - MipChain/<format>: the whole chain of a 1024x1024 level 0.
// - FilteredResize: 1024x1024 RGBA32 to 640x480.
// - Decode/<format>: a 1024x1024 level to RGBA32 (bytes = output bytes).

#include <benchmark/benchmark.h>

#include <astcenc.h>

#include <cstring>
#include <vector>

#include "Runtime/Textures/Image/ImageBlitter.h"
#include "Runtime/Textures/Image/ImageResize.h"
#include "Runtime/Textures/Image/TextureDecompression.h"

namespace
{
// Every source image here has this side in pixels; BM_Scale halves it for the destination, and the
// 4 and 8 pixel ASTC blocks divide it evenly.
constexpr int kSide = 1024;

// The seed is fixed, so each call writes the same byte sequence and runs stay comparable.
void FillPattern(uint8_t* data, size_t bytes)
{
    uint32_t state = 12345;
    for (size_t i = 0; i < bytes; ++i)
    {
        // Unsigned arithmetic wraps modulo 2^32, which this generator relies on. The top byte is
        // taken because the low bits of such a sequence repeat quickly: with an odd multiplier and
        // an odd increment the lowest bit just alternates.
        state = state * 1664525u + 1013904223u;
        data[i] = uint8_t(state >> 24);
    }
}

// The pattern is written as RGBA32 and then converted into the source format before timing starts.
// Raw pattern bytes in a half or float source could form NaNs and infinities, whereas converted
// ones hold ordinary colour values.
void BM_Convert(benchmark::State& state, int32_t from, int32_t to)
{
    Image src(kSide, kSide, from), dst(kSide, kSide, to);
    Image seed(kSide, kSide, kTexFormatRGBA32);
    FillPattern(seed.GetImageData(), size_t(kSide) * kSide * 4);
    src.BlitImage(seed, ImageBlitMode::Copy);
    for (auto _ : state)
    {
        dst.BlitImage(src, ImageBlitMode::Copy);
        // Makes the compiler assume that memory is read here, so the pixels written in this
        // iteration count as used and the work is not optimised away.
        benchmark::ClobberMemory();
    }
    // The 64-bit factor stands first so that the whole product is 64-bit: at 4 MiB per iteration a
    // 32-bit int would overflow from 512 iterations on.
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * GetBytesFromTextureFormat(to));
}

// Unlike BM_Convert, the pattern goes straight into the source in its own format. The destination
// has a quarter of the source's pixels, so an RGBA32 case counts 512 * 512 * 4 = 1 MiB per
// iteration.
void BM_Scale(benchmark::State& state, int32_t from, int32_t to, ImageBlitMode mode)
{
    Image src(kSide, kSide, from), dst(kSide / 2, kSide / 2, to);
    FillPattern(src.GetImageData(), size_t(kSide) * kSide * size_t(GetBytesFromTextureFormat(from)));
    for (auto _ : state)
    {
        dst.BlitImage(src, mode);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (kSide / 2) * (kSide / 2) * GetBytesFromTextureFormat(to));
}

// Only level 0 is filled; the smaller levels are built behind it in the same buffer. The byte
// figure covers the calculated size of the complete chain, level 0 included, but not the 16 extra
// bytes allocated after it.
void BM_MipChain(benchmark::State& state, int32_t format)
{
    const size_t bytes = CalculateCompleteImageSize(kSide, kSide, format);
    std::vector<uint8_t> chain(bytes + 16);
    FillPattern(chain.data(), size_t(kSide) * kSide * size_t(GetBytesFromTextureFormat(format)));
    for (auto _ : state)
    {
        CreateMipMap(chain.data(), kSide, kSide, 1, format);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// The ratios are 1.6 across and about 2.13 down, so unlike the exact halving in BM_Scale neither
// axis maps whole source pixels onto a destination pixel.
void BM_FilteredResize(benchmark::State& state)
{
    Image src(kSide, kSide, kTexFormatRGBA32), dst(640, 480, kTexFormatRGBA32);
    FillPattern(src.GetImageData(), size_t(kSide) * kSide * 4);
    for (auto _ : state)
    {
        dst.BlitImage(src, ImageBlitMode::FilteredResize);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 640 * 480 * 4);
}

// Compresses one kSide x kSide RGBA image into square blocks of `side` pixels; `rgba` must hold
// kSide * kSide * 4 bytes. It runs before BM_Decode's timed loop, so its cost is not in the
// figure.
std::vector<uint8_t> CompressASTC(int side, const uint8_t* rgba)
{
    astcenc_config config;
    astcenc_config_init(ASTCENC_PRF_LDR, unsigned(side), unsigned(side), 1, ASTCENC_PRE_FASTEST, 0, &config);
    astcenc_context* context = nullptr;
    // The context is made for one thread, so the single compress call below, with thread index 0,
    // does the whole image.
    astcenc_context_alloc(&config, 1, &context);
    // The encoder takes one pointer per depth slice, and not as const; compression only reads the
    // pixels, which is why the cast is acceptable.
    void* slices[1] = {const_cast<uint8_t*>(rgba)};
    astcenc_image image = {kSide, kSide, 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle swizzle = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    // An ASTC block takes 16 bytes whatever its side, and partial blocks at the edges count as
    // whole. Side 8 gives 128 * 128 * 16 = 262144 bytes, side 4 gives 256 * 256 * 16 = 1048576.
    std::vector<uint8_t> blocks(size_t((kSide + side - 1) / side) * size_t((kSide + side - 1) / side) * 16);
    astcenc_compress_image(context, &image, &swizzle, blocks.data(), blocks.size(), 0);
    astcenc_context_free(context);
    return blocks;
}

void BM_Decode(benchmark::State& state, int32_t format)
{
    std::vector<uint8_t> data(CalculateImageSize(kSide, kSide, format));
    if (IsASTCTextureFormat(format))
    {
        // Real blocks (random bytes would mostly be error blocks).
        std::vector<uint8_t> rgba(size_t(kSide) * kSide * 4);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                uint8_t* p = rgba.data() + (size_t(y) * kSide + size_t(x)) * 4;
                // The casts keep the low 8 bits, so the gradients repeat every 256 pixels: x =
                // 300, y = 5 gives 44, 5, 41 with opaque alpha.
                p[0] = uint8_t(x);
                p[1] = uint8_t(y);
                p[2] = uint8_t(x ^ y);
                p[3] = 255;
            }
        data = CompressASTC(GetASTCBlockSize(format), rgba.data());
    }
    else
        FillPattern(data.data(), data.size());
    std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
    for (auto _ : state)
    {
        DecompressNativeTextureFormat(format, kTexFormatRGBA32, kSide, kSide, data.data(), data.size(), kSide, kSide,
                                      out.data());
        benchmark::ClobberMemory();
    }
    // Output is 4 MiB per iteration for each format, so 4x4 and 8x8 ASTC compare per pixel
    // although their inputs differ fourfold in size.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
}  // namespace

// The second argument becomes the part of the name after the slash, as in
// BM_Convert/RGBA32_to_ARGB32; the rest are passed to the function after the state.
BENCHMARK_CAPTURE(BM_Convert, RGBA32_to_ARGB32, kTexFormatRGBA32, kTexFormatARGB32);
BENCHMARK_CAPTURE(BM_Convert, RGB24_to_RGBA32, kTexFormatRGB24, kTexFormatRGBA32);
BENCHMARK_CAPTURE(BM_Convert, RGBA32_to_RGB24, kTexFormatRGBA32, kTexFormatRGB24);
BENCHMARK_CAPTURE(BM_Convert, RGBA32_to_RGB565, kTexFormatRGBA32, kTexFormatRGB565);
BENCHMARK_CAPTURE(BM_Convert, RGB565_to_RGBA32, kTexFormatRGB565, kTexFormatRGBA32);
BENCHMARK_CAPTURE(BM_Convert, RGBA32_to_RGBA4444, kTexFormatRGBA32, kTexFormatRGBA4444);
BENCHMARK_CAPTURE(BM_Convert, BGRA32_to_RGBA32, kTexFormatBGRA32, kTexFormatRGBA32);
BENCHMARK_CAPTURE(BM_Convert, Alpha8_to_RGBA32, kTexFormatAlpha8, kTexFormatRGBA32);
BENCHMARK_CAPTURE(BM_Convert, RGBA32_to_RGBAHalf, kTexFormatRGBA32, kTexFormatRGBAHalf);
BENCHMARK_CAPTURE(BM_Convert, RGBAHalf_to_RGBA32, kTexFormatRGBAHalf, kTexFormatRGBA32);
BENCHMARK_CAPTURE(BM_Convert, RGBAFloat_to_RGBAHalf, kTexFormatRGBAFloat, kTexFormatRGBAHalf);
BENCHMARK_CAPTURE(BM_Convert, RGBA32_same_format, kTexFormatRGBA32, kTexFormatRGBA32);
BENCHMARK_CAPTURE(BM_Scale, Point_RGBA32, kTexFormatRGBA32, kTexFormatRGBA32, ImageBlitMode::PointScale);
BENCHMARK_CAPTURE(BM_Scale, Bilinear_RGBA32, kTexFormatRGBA32, kTexFormatRGBA32, ImageBlitMode::BilinearScale);
BENCHMARK_CAPTURE(BM_Scale, Bilinear_RGB24_to_RGBA32, kTexFormatRGB24, kTexFormatRGBA32, ImageBlitMode::BilinearScale);
BENCHMARK_CAPTURE(BM_Scale, Bilinear_RGBAHalf, kTexFormatRGBAHalf, kTexFormatRGBAHalf, ImageBlitMode::BilinearScale);
BENCHMARK_CAPTURE(BM_MipChain, RGBA32, kTexFormatRGBA32);
BENCHMARK_CAPTURE(BM_MipChain, RGB24, kTexFormatRGB24);
BENCHMARK_CAPTURE(BM_MipChain, RGBAFloat, kTexFormatRGBAFloat);
BENCHMARK(BM_FilteredResize);
BENCHMARK_CAPTURE(BM_Decode, ETC2_RGB, kTexFormatETC2_RGB);
BENCHMARK_CAPTURE(BM_Decode, ETC2_RGBA8, kTexFormatETC2_RGBA8);
BENCHMARK_CAPTURE(BM_Decode, PVRTC_RGBA4, kTexFormatPVRTC_RGBA4);
BENCHMARK_CAPTURE(BM_Decode, PVRTC_RGBA2, kTexFormatPVRTC_RGBA2);
BENCHMARK_CAPTURE(BM_Decode, ASTC_RGBA_4x4, kTexFormatASTC_RGBA_4x4);
BENCHMARK_CAPTURE(BM_Decode, ASTC_RGBA_8x8, kTexFormatASTC_RGBA_8x8);

BENCHMARK_MAIN();
