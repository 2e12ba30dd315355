/*
 * Resizes one CPU image into another with stb_image_resize, going through a pixel format the
 * library can read. FilteredResize picks that intermediate format and, depending on which end
 * already has it, blits into a temporary image before the resize, out of one after it, or both.
 * Resize hands the library a channel layout and one filter per axis. The library's filter table is
 * shared by these calls and is patched once, before the first resize.
 */
#include "Runtime/Textures/Image/ImageResize.h"

#include <cmath>
#include <mutex>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Textures/Image/ImageBlitter.h"

// stb_image_resize compiled into this file only: its functions stay static,
// its scratch memory comes from the calling thread's temporary allocator and
// its parameter asserts are off (every parameter is checked here first).
#define STBIRDEF static
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STBIR_MALLOC(size, context) ((void)(context), AllocateMemory((size), 16, kMemTempAlloc))
#define STBIR_FREE(ptr, context) ((void)(context), FreeMemory((ptr), kMemTempAlloc))
#define STBIR_ASSERT(x) ((void)0)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

// Raising by 2/27 lifts the negative lobe, about -0.036 at its lowest (|x| = 10/7), above zero.
// Over the width of 4 this adds 8/27 to the unit area, and the factor 27/35 brings it back to 1.
// At x = 0 the result is (16/18 + 2/27) * 27/35, about 0.743.
float MitchellNonNegativeKernel(float x)
{
    x = std::fabs(x);
    float mitchell;
    if (x < 1.0f)
        mitchell = (16 + x * x * (21 * x - 36)) / 18;
    else if (x < 2.0f)
        mitchell = (32 + x * (-60 + x * (36 - 7 * x))) / 18;
    else
        return 0.0f;
    return (mitchell + 2.0f / 27.0f) * (27.0f / 35.0f);
}

namespace
{
float MitchellNonNegativeFilter(float x, float scale)
{
    (void)scale;
    return MitchellNonNegativeKernel(x);
}

// The library's filter table has a fixed set of slots; our kernel takes the
// slot of the box filter, which this engine never asks for. The table is
// private to this file, so the change is seen by our resizes only.
constexpr stbir_filter kFilterMitchellNonNegative = STBIR_FILTER_BOX;

void InstallOwnFilterOnce()
{
    // If several threads resize at once, call_once holds the others back until the table entry is
    // complete. The support of two matches the kernel, which is 0 from |x| = 2 on.
    static std::once_flag once;
    std::call_once(once, [] {
        stbir__filter_info_table[kFilterMitchellNonNegative] = {&MitchellNonNegativeFilter, &stbir__support_two};
    });
}

struct ResizeLayout
{
    stbir_datatype type;
    int channels;
    int alphaChannel;  // STBIR_ALPHA_CHANNEL_NONE (-1) when none
};

bool GetResizeLayout(int32_t format, ResizeLayout& out)
{
    switch (format)
    {
    case kTexFormatAlpha8: out = {STBIR_TYPE_UINT8, 1, 0}; return true;
    case kTexFormatRGB24:
    case kTexFormatBGR24: out = {STBIR_TYPE_UINT8, 3, -1}; return true;
    case kTexFormatRGBA32:
    case kTexFormatBGRA32: out = {STBIR_TYPE_UINT8, 4, 3}; return true;
    case kTexFormatARGB32: out = {STBIR_TYPE_UINT8, 4, 0}; return true;
    case kTexFormatRGBFloat: out = {STBIR_TYPE_FLOAT, 3, -1}; return true;
    case kTexFormatRGBAFloat: out = {STBIR_TYPE_FLOAT, 4, 3}; return true;
    case kTexFormatARGBFloat: out = {STBIR_TYPE_FLOAT, 4, 0}; return true;
    default: return false;
    }
}

int32_t ChooseIntermediateFormat(int32_t s, int32_t d)
{
    // An alpha-less destination format is refused as intermediate for a source with alpha, so
    // RGBA32 to RGB24 is resized as RGBA32 and drops alpha in the last blit. Otherwise list order
    // decides: RGB24 to RGBA32 meets RGB24 first and filters three channels, not four.
    const bool alphaRule = !HasAlphaTextureFormat(s) || HasAlphaTextureFormat(d);
    static constexpr int32_t kList[] = {kTexFormatAlpha8,   kTexFormatRGB24,     kTexFormatBGR24,
                                        kTexFormatRGBA32,   kTexFormatBGRA32,    kTexFormatARGB32,
                                        kTexFormatRGBFloat, kTexFormatARGBFloat, kTexFormatRGBAFloat};
    for (int32_t f : kList)
        if (f == s || (f == d && alphaRule))
            return f;
    if (s == kTexFormatARGB4444 || d == kTexFormatARGB4444)
        return kTexFormatARGB32;
    if (s == kTexFormatRGBA4444 || d == kTexFormatRGBA4444)
        return kTexFormatRGBA32;
    if (s == kTexFormatRGB565 || d == kTexFormatRGB565)
        return kTexFormatRGB24;
    return kTexFormatNone;
}

// Each axis is judged alone: 256x64 to 128x128 uses Mitchell across and the B-spline upward. The
// library clamps byte results but not floats, so hdr shrinking takes the kernel without negative
// weights.
stbir_filter AxisFilter(int32_t src, int32_t dst, bool hdr)
{
    if (dst < src)
        return hdr ? kFilterMitchellNonNegative : STBIR_FILTER_MITCHELL;
    return STBIR_FILTER_CUBICBSPLINE;
}

// Both images are in the intermediate format E.
void Resize(const ImageReference& src, const ImageReference& dst)
{
    ResizeLayout layout;
    if (!GetResizeLayout(src.GetFormat(), layout) || src.GetFormat() != dst.GetFormat())
        return;
    InstallOwnFilterOnce();
    const bool hdr = IsHDRTextureFormat(src.GetFormat());
    stbir_resize(src.GetImageData(), src.GetWidth(), src.GetHeight(), src.GetRowBytes(), dst.GetImageData(),
                 dst.GetWidth(), dst.GetHeight(), dst.GetRowBytes(), layout.type, layout.channels, layout.alphaChannel,
                 STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                 AxisFilter(src.GetWidth(), dst.GetWidth(), hdr), AxisFilter(src.GetHeight(), dst.GetHeight(), hdr),
                 STBIR_COLORSPACE_LINEAR, nullptr);
}
}  // namespace

void FilteredResize(const ImageReference& src, const ImageReference& dst)
{
    if (!src.IsValid() || !dst.IsValid())
        return;
    // Equal sizes must not reach the filter: the B-spline weighs neighbours 1/6, 4/6, 1/6 even at
    // scale 1 and would blur the copy.
    if (src.GetWidth() == dst.GetWidth() && src.GetHeight() == dst.GetHeight())
    {
        Blit(src, dst, ImageBlitMode::Copy);
        return;
    }
    const int32_t s = src.GetFormat(), d = dst.GetFormat();
    const int32_t e = ChooseIntermediateFormat(s, d);
    if (e == kTexFormatNone)
        return;
    if (e == s && e == d)
        Resize(src, dst);
    else if (e == s)
    {
        Image resized(dst.GetWidth(), dst.GetHeight(), e);
        Resize(src, resized);
        Blit(resized, dst, ImageBlitMode::Copy);
    }
    else if (e == d)
    {
        Image converted(src.GetWidth(), src.GetHeight(), e);
        Blit(src, converted, ImageBlitMode::Copy);
        Resize(converted, dst);
    }
    else
    {
        // RGBA4444 at 256x256 to 128x128 comes here: it is widened to RGBA32 at 256x256, filtered
        // to 128x128, then packed again.
        Image converted(src.GetWidth(), src.GetHeight(), e);
        Image resized(dst.GetWidth(), dst.GetHeight(), e);
        Blit(src, converted, ImageBlitMode::Copy);
        Resize(converted, resized);
        Blit(resized, dst, ImageBlitMode::Copy);
    }
}
