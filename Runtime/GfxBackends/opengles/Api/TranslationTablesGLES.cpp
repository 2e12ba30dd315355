/*
 * Turns engine indices into GL enumerations through constant tables plus one table object whose
 * contents depend on the device. Fill copies the ES 3 base rows, patches them for the context,
 * then derives the texture targets and, from those, the sampler types. Format lookups go in two
 * steps: an engine format gives a row number, optionally moved to its sRGB twin, and GetFormatDesc
 * gives the row itself. Row numbers are written as literals in the maps, in Fill, in GetSRGBTwin
 * and in GetFormatForInternalFormat, so moving a row means changing them together. Fill has to run
 * before the format lookups; the blend and stencil translations use only the constant tables.
 */
#include "Runtime/GfxBackends/opengles/Api/TranslationTablesGLES.h"

#include <algorithm>

#include "Runtime/GfxBackends/opengles/Api/GLEntryPointsGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
constexpr std::uint32_t kGLCompressedRedRGTC1 = 0x8DBB;
constexpr std::uint32_t kGLCompressedRGRGTC2 = 0x8DBD;
constexpr std::uint32_t kGLAlpha16 = 0x803E;
constexpr std::uint32_t kX = kGLInvalidEnum;

// One-letter names for the flag bits keep the rows below in columns. The columns follow the field
// order of FormatDescGLES: internal format, external format, type, flags, swizzle row, block size.
constexpr std::uint32_t C = kFormatFlagCompressed;
constexpr std::uint32_t M4 = kFormatFlagMip4x4;
constexpr std::uint32_t D = kFormatFlagDepth;
constexpr std::uint32_t S = kFormatFlagStencil;
constexpr std::uint32_t F = kFormatFlagFloat;
constexpr std::uint32_t H = kFormatFlagHalf;
constexpr std::uint32_t N = kFormatFlagInteger;

// The rows as on an ES 3 context with sRGB, swizzle mode 2, packed
// depth-stencil and 24-bit depth, without the immutable flag (decided last).
const FormatDescGLES kBaseFormats[kFormatGLESCount] = {
    {0, 0, 0, 0, 0, 0},
    {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 0, 3, 3},
    {GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE, 0, 3, 3},
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 0, 4, 4},
    {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 0, 4, 4},
    {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 0, 5, 3},
    {GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE, 0, 5, 3},
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 0, 6, 4},
    {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 0, 6, 4},
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 0, 8, 4},
    {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 0, 8, 4},
    {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 0, 4, 4},
    {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 0, 1, 1},
    {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 0, 7, 1},
    {GL_R16_EXT, GL_RED, GL_UNSIGNED_SHORT, 0, 7, 2},
    {GL_RG16_EXT, GL_RG, GL_UNSIGNED_SHORT, 0, 2, 4},
    {GL_RGBA16_EXT, GL_RGBA, GL_UNSIGNED_SHORT, 0, 4, 8},
    {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 0, 3, 2},
    {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 0, 4, 2},
    {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0, 4, 2},
    {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0, 6, 2},
    {GL_R16F, GL_RED, GL_HALF_FLOAT, H, 1, 2},
    {GL_RG16F, GL_RG, GL_HALF_FLOAT, H, 2, 4},
    {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, H, 4, 8},
    {GL_R32F, GL_RED, GL_FLOAT, F, 1, 4},
    {GL_RG32F, GL_RG, GL_FLOAT, F, 2, 8},
    {GL_RGB32F, GL_RGB, GL_FLOAT, F, 3, 12},
    {GL_RGBA32F, GL_RGBA, GL_FLOAT, F, 4, 16},
    {GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV, 0, 3, 4},
    {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, 0, 3, 4},
    {GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, N, 4, 8},
    {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 0, 2, 2},
    {GL_R32I, GL_RED_INTEGER, GL_INT, N, 1, 4},
    {GL_RG32I, GL_RG_INTEGER, GL_INT, N, 2, 8},
    {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, N, 4, 16},
    {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, D, 4, 2},
    {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, D | S, 4, 3},
    {GL_STENCIL_INDEX8, 0, 0, S, 4, 1},
    {GL_COVERAGE_COMPONENT4_NV, 0, 0, 0, 4, 0},
    {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, C, 3, 8},
    {GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, 0, 0, C, 3, 8},
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, C, 4, 16},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 0, 0, C, 4, 16},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, C, 4, 16},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 0, 0, C, 4, 16},
    {kGLCompressedRedRGTC1, 0, 0, C, 1, 8},
    {kGLCompressedRGRGTC2, 0, 0, C, 2, 16},
    {GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT_EXT, 0, 0, C, 3, 16},
    {GL_COMPRESSED_RGBA_BPTC_UNORM_EXT, 0, 0, C, 4, 16},
    {GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM_EXT, 0, 0, C, 4, 16},
    {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0, C, 3, 32},
    {GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT, 0, 0, C, 3, 32},
    {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0, C, 3, 32},
    {GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT, 0, 0, C, 3, 32},
    {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0, C, 4, 32},
    {GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT, 0, 0, C, 4, 32},
    {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0, C, 4, 32},
    {GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT, 0, 0, C, 4, 32},
    {GL_ATC_RGB_AMD, 0, 0, C, 3, 8},
    {GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, 0, 0, C, 4, 16},
    {GL_COMPRESSED_RGB8_ETC2, 0, 0, C | M4, 3, 8},
    {GL_COMPRESSED_SRGB8_ETC2, 0, 0, C | M4, 3, 8},
    {GL_COMPRESSED_RGB8_ETC2, 0, 0, C | M4, 3, 8},
    {GL_COMPRESSED_SRGB8_ETC2, 0, 0, C | M4, 3, 8},
    {GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, C | M4, 4, 8},
    {GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, C | M4, 4, 8},
    {GL_COMPRESSED_RGBA8_ETC2_EAC, 0, 0, C | M4, 4, 16},
    {GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 0, 0, C | M4, 4, 16},
    {GL_COMPRESSED_R11_EAC, 0, 0, C | M4, 1, 8},
    {GL_COMPRESSED_SIGNED_R11_EAC, 0, 0, C | M4, 1, 8},
    {GL_COMPRESSED_RG11_EAC, 0, 0, C | M4, 2, 16},
    {GL_COMPRESSED_SIGNED_RG11_EAC, 0, 0, C | M4, 2, 16},
    {GL_COMPRESSED_RGBA_ASTC_4x4_KHR, 0, 0, C, 4, 16},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR, 0, 0, C, 4, 16},
    {GL_COMPRESSED_RGBA_ASTC_5x5_KHR, 0, 0, C, 4, 16},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR, 0, 0, C, 4, 16},
    {GL_COMPRESSED_RGBA_ASTC_6x6_KHR, 0, 0, C, 4, 16},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR, 0, 0, C, 4, 16},
    {GL_COMPRESSED_RGBA_ASTC_8x8_KHR, 0, 0, C, 4, 16},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR, 0, 0, C, 4, 16},
    {GL_COMPRESSED_RGBA_ASTC_10x10_KHR, 0, 0, C, 4, 16},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR, 0, 0, C, 4, 16},
    {GL_COMPRESSED_RGBA_ASTC_12x12_KHR, 0, 0, C, 4, 16},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR, 0, 0, C, 4, 16},
};

// Indexed by engine texture format; the value is a row of kBaseFormats, counted from 0, and 0
// marks an index with no GL form. Several indices may share a row: 48 to 53 and 54 to 59 both lead
// to the linear ASTC rows 72, 74, 76, 78, 80 and 82. Entries name linear rows, since GetFormat
// moves to the sRGB twin itself.
const FormatGLES kTextureFormatMap[64] = {0,  13, 20, 1,  3,  9,  27, 17, 5,  14, 39, 41, 43, 19, 7,  21,
                                          22, 23, 24, 25, 27, 0,  28, 26, 47, 48, 45, 46, 0,  0,  50, 54,
                                          52, 56, 60, 58, 59, 0,  0,  0,  0,  68, 69, 70, 71, 62, 64, 66,
                                          72, 74, 76, 78, 80, 82, 72, 74, 76, 78, 80, 82, 0,  0,  31, 12};
// Indexed by engine render-texture format. Besides row 0 it holds -1 at index 21, so a caller has
// to handle both values before using the result as a usable row.
const FormatGLES kRenderTextureFormatMap[26] = {3,  0,  23, 0,  17, 19, 18, 0, 11, 0,  16, 27, 25,
                                                22, 24, 21, 12, 34, 33, 32, 7, -1, 29, 15, 30, 31};

// Row i belongs to texture dimension i + 2, in the order in which Fill sets the texture targets.
// Short rows are padded with zeros by the language, and Fill stops at the first zero, so a row
// must not have a gap in the middle.
const std::uint32_t kSamplerTypesByDimension[6][7] = {
    {GL_SAMPLER_2D, GL_SAMPLER_2D_SHADOW, GL_SAMPLER_2D_MULTISAMPLE, GL_INT_SAMPLER_2D, GL_INT_SAMPLER_2D_MULTISAMPLE,
     GL_UNSIGNED_INT_SAMPLER_2D, GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE},
    {GL_SAMPLER_3D, GL_INT_SAMPLER_3D, GL_UNSIGNED_INT_SAMPLER_3D},
    {GL_SAMPLER_CUBE, GL_SAMPLER_CUBE_SHADOW, GL_INT_SAMPLER_CUBE, GL_UNSIGNED_INT_SAMPLER_CUBE},
    {GL_SAMPLER_2D_ARRAY},
    {GL_SAMPLER_CUBE_MAP_ARRAY},
    {GL_SAMPLER_BUFFER, GL_INT_SAMPLER_BUFFER, GL_UNSIGNED_INT_SAMPLER_BUFFER},
};
}  // namespace

namespace gles_tables
{
// Indices 0 and 8 both give GL_ALWAYS. The default comparison in StencilDescGLES is 8, and a
// zeroed description also ends up passing the test.
const std::uint32_t kCompareFunction[9] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                           GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const std::uint32_t kStencilOperation[8] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                            GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
const std::uint32_t kBlendFactor[11] = {GL_ZERO,
                                        GL_ONE,
                                        GL_DST_COLOR,
                                        GL_SRC_COLOR,
                                        GL_ONE_MINUS_DST_COLOR,
                                        GL_SRC_ALPHA,
                                        GL_ONE_MINUS_SRC_COLOR,
                                        GL_DST_ALPHA,
                                        GL_ONE_MINUS_DST_ALPHA,
                                        GL_SRC_ALPHA_SATURATE,
                                        GL_ONE_MINUS_SRC_ALPHA};
// Three ranges matter here: 0 to 4 are the basic equations, 5 to 20 have no GL form, and 21 to 35
// are the advanced KHR equations. TranslateBlendState tests the same bounds as literals to set
// equationKind, so inserting an entry shifts the meaning of those tests.
const std::uint32_t kBlendEquation[36] = {GL_FUNC_ADD,
                                          GL_FUNC_SUBTRACT,
                                          GL_FUNC_REVERSE_SUBTRACT,
                                          GL_MIN,
                                          GL_MAX,
                                          kX,
                                          kX,
                                          kX,
                                          kX,
                                          kX,
                                          kX,
                                          kX,
                                          kX,
                                          kX,
                                          kX,
                                          kX,
                                          kX,
                                          kX,
                                          kX,
                                          kX,
                                          kX,
                                          GL_MULTIPLY_KHR,
                                          GL_SCREEN_KHR,
                                          GL_OVERLAY_KHR,
                                          GL_DARKEN_KHR,
                                          GL_LIGHTEN_KHR,
                                          GL_COLORDODGE_KHR,
                                          GL_COLORBURN_KHR,
                                          GL_HARDLIGHT_KHR,
                                          GL_SOFTLIGHT_KHR,
                                          GL_DIFFERENCE_KHR,
                                          GL_EXCLUSION_KHR,
                                          GL_HSL_HUE_KHR,
                                          GL_HSL_SATURATION_KHR,
                                          GL_HSL_COLOR_KHR,
                                          GL_HSL_LUMINOSITY_KHR};
// The position is the stage index that GetShaderStageOfGLType returns, and kShaderStageName is in
// the same order. A change to one array needs the same change in the other.
const std::uint32_t kShaderStage[6] = {GL_VERTEX_SHADER,   GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
                                       GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER,     GL_COMPUTE_SHADER};
const char* const kShaderStageName[6] = {"vertex shader",
                                         "tessellation control shader",
                                         "tessellation evaluation shader",
                                         "geometry evaluation shader",
                                         "fragment evaluation shader",
                                         "compute evaluation shader"};
// Index 2 has no primitive type here and carries the invalid mark, which keeps the later entries
// at their engine positions.
const std::uint32_t kTopology[6] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, kX, GL_LINES, GL_LINE_STRIP, GL_POINTS};
// Colour attachment n sits at index n + 3, so attachment 4 is index 7. Indices 0 to 2 are no
// buffer, an inexpressible value and the back buffer.
const std::uint32_t kDrawBuffer[11] = {GL_NONE,
                                       kX,
                                       GL_BACK,
                                       GL_COLOR_ATTACHMENT0,
                                       GL_COLOR_ATTACHMENT1,
                                       GL_COLOR_ATTACHMENT2,
                                       GL_COLOR_ATTACHMENT3,
                                       GL_COLOR_ATTACHMENT4,
                                       GL_COLOR_ATTACHMENT5,
                                       GL_COLOR_ATTACHMENT6,
                                       GL_COLOR_ATTACHMENT7};
// This table and the next share one filter index; which one applies depends on whether the texture
// has mips. Index 2 blends between two mip levels, which means nothing without a mip chain, hence
// the invalid mark here.
const std::uint32_t kMinFilterNoMips[3] = {GL_NEAREST, GL_LINEAR, kX};
const std::uint32_t kMinFilterMips[3] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
// GL magnification filters never involve mip levels, so index 2 falls back to GL_LINEAR instead of
// being invalid.
const std::uint32_t kMagFilter[3] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
const std::uint32_t kWrapMode[2] = {GL_REPEAT, GL_CLAMP_TO_EDGE};
// These are bit masks, not plain enumerations; index 3 combines colour and depth in one blit.
const std::uint32_t kBlitMask[4] = {GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT,
                                    GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT};
const std::uint32_t kSRGBDecode[2] = {GL_DECODE_EXT, GL_SKIP_DECODE_EXT};
// Each entry is a single bit of the glMemoryBarrier mask, so several entries can be or-ed into one
// call.
const std::uint32_t kMemoryBarrier[13] = {
    GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT, GL_ELEMENT_ARRAY_BARRIER_BIT,       GL_UNIFORM_BARRIER_BIT,
    GL_TEXTURE_FETCH_BARRIER_BIT,       GL_SHADER_IMAGE_ACCESS_BARRIER_BIT, GL_COMMAND_BARRIER_BIT,
    GL_PIXEL_BUFFER_BARRIER_BIT,        GL_TEXTURE_UPDATE_BARRIER_BIT,      GL_BUFFER_UPDATE_BARRIER_BIT,
    GL_FRAMEBUFFER_BARRIER_BIT,         GL_TRANSFORM_FEEDBACK_BARRIER_BIT,  GL_ATOMIC_COUNTER_BARRIER_BIT,
    GL_SHADER_STORAGE_BARRIER_BIT};
// The order must match EnabledCapGLES entry for entry, because the enumerator is the index. The
// array size rejects a surplus entry at compile time, but a forgotten one would silently leave a
// zero at the end.
const std::uint32_t kEnabledCap[kGLCapCount] = {GL_BLEND,
                                                GL_CULL_FACE,
                                                GL_DEBUG_OUTPUT,
                                                GL_DEBUG_OUTPUT_SYNCHRONOUS,
                                                GL_DEPTH_TEST,
                                                GL_DITHER,
                                                GL_FRAMEBUFFER_SRGB,
                                                GL_LINE_SMOOTH,
                                                GL_MULTISAMPLE,
                                                GL_POLYGON_OFFSET_FILL,
                                                GL_POLYGON_OFFSET_LINE,
                                                GL_RASTERIZER_DISCARD,
                                                GL_SAMPLE_ALPHA_TO_COVERAGE,
                                                GL_SCISSOR_TEST,
                                                GL_STENCIL_TEST,
                                                GL_TEXTURE_CUBE_MAP_SEAMLESS,
                                                GL_PROGRAM_POINT_SIZE};
// Each row lists the sources for the red, green, blue and alpha a shader reads, and
// FormatDescGLES::swizzle selects the row. Row 6 swaps red and blue, so BGRA bytes uploaded as
// RGBA read correctly. Row 7 routes the red channel to alpha with black colour, so a one-channel
// texture behaves like an alpha texture.
const std::uint32_t kSwizzle[9][4] = {
    {GL_ZERO, GL_ZERO, GL_ZERO, GL_ONE},   {GL_RED, GL_ZERO, GL_ZERO, GL_ONE},    {GL_RED, GL_GREEN, GL_ZERO, GL_ONE},
    {GL_RED, GL_GREEN, GL_BLUE, GL_ONE},   {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, {GL_BLUE, GL_GREEN, GL_RED, GL_ONE},
    {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA}, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED},   {GL_ALPHA, GL_RED, GL_GREEN, GL_BLUE},
};
// The three code tables occupy separate bits: kind in bits 0 and 1, component count in bits 2 and
// 3, format in bits 4 to 6. Or-ing them therefore loses nothing: kind 1 with three components and
// format 2 gives 1 | 8 | 48 = 57. Counts 0 and 1 share the code 0.
const std::uint8_t kAttribKindCode[3] = {0, 1, 2};
const std::uint8_t kAttribComponentCode[5] = {0, 0, 4, 8, 12};
const std::uint8_t kAttribFormatCode[5] = {0, 16, 48, 32, 64};
}  // namespace gles_tables

// Inverse of kShaderStage by linear search. Failure is kGLInvalidEnum, not -1, so test for it
// before using the result as an index into the stage tables.
std::uint32_t GetShaderStageOfGLType(std::uint32_t glType)
{
    for (std::uint32_t i = 0; i < 6; ++i)
        if (gles_tables::kShaderStage[i] == glType)
            return i;
    return kGLInvalidEnum;
}

// Converts the eight targets through the factor and equation tables and works out whether blending
// is needed at all. The untouched description travels along in source, which is where the write
// masks stay available.
BlendStateGLES TranslateBlendState(const BlendDescGLES& description)
{
    using namespace gles_tables;
    BlendStateGLES result;
    result.source = description;
    // Bit 0 can only switch blending on. When it is clear, the loop below still turns blendingUsed
    // on for a target that is not a plain overwrite.
    result.blendingUsed = (description.flags & 1u) != 0;
    for (int i = 0; i < 8; ++i)
    {
        const BlendDescGLES::Target& in = description.targets[i];
        BlendStateGLES::Target& out = result.targets[i];
        // The remainder keeps the index inside the table for any byte, so 11 wraps to 0 and gives
        // GL_ZERO. The narrowing keeps the low 16 bits: the GL names in these tables fit, while
        // kGLInvalidEnum is stored as 0xBEEF, which is the value to compare against in these
        // fields.
        out.srcColor = std::uint16_t(kBlendFactor[in.srcColor % 11]);
        out.dstColor = std::uint16_t(kBlendFactor[in.dstColor % 11]);
        out.srcAlpha = std::uint16_t(kBlendFactor[in.srcAlpha % 11]);
        out.dstAlpha = std::uint16_t(kBlendFactor[in.dstAlpha % 11]);
        out.colorOp = std::uint16_t(kBlendEquation[in.colorOp % 36]);
        out.alphaOp = std::uint16_t(kBlendEquation[in.alphaOp % 36]);
        // Colour and alpha equations are tested together, so one of them is enough to set the bit
        // for the whole target.
        const bool minMax = (in.colorOp >= 3 && in.colorOp <= 4) || (in.alphaOp >= 3 && in.alphaOp <= 4);
        const bool advanced = (in.colorOp >= 21 && in.colorOp <= 35) || (in.alphaOp >= 21 && in.alphaOp <= 35);
        // Bit 0 stands for min or max, bit 1 for an advanced equation, and 0 for add and subtract
        // forms. Colour equation 3 with alpha equation 0 gives 1; colour equation 21 gives 2.
        out.equationKind = std::uint16_t((minMax ? 1 : 0) | (advanced ? 2 : 0));
        // Source times one plus destination times zero, added, writes the source unchanged, so
        // such a target needs no blending. A default target (1, 0, 1, 0 with equations 0) meets
        // this. Factors 5 and 10 become GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA and do not. All
        // eight targets are tested, so an unused one should keep its defaults or it will turn
        // blending on.
        const bool opaque = out.srcColor == GL_ONE && out.dstColor == GL_ZERO && out.srcAlpha == GL_ONE &&
                            out.dstAlpha == GL_ZERO && out.colorOp == GL_FUNC_ADD && out.alphaOp == GL_FUNC_ADD;
        if (!opaque)
            result.blendingUsed = true;
    }
    return result;
}

// Translates both faces by table lookup, with the same wrap-around of the index as for blending.
// The enable byte and the two masks are not translated; they are read from the copy in source. The
// default description gives GL_ALWAYS and GL_KEEP throughout.
StencilStateGLES TranslateStencilState(const StencilDescGLES& d)
{
    using namespace gles_tables;
    // The translated fields have no initialisers, so each of the eight needs its assignment below;
    // a new field needs one too.
    StencilStateGLES r;
    r.source = d;
    r.frontCompare = std::uint16_t(kCompareFunction[d.frontCompare % 9]);
    r.frontPass = std::uint16_t(kStencilOperation[d.frontPass % 8]);
    r.frontFail = std::uint16_t(kStencilOperation[d.frontFail % 8]);
    r.frontDepthFail = std::uint16_t(kStencilOperation[d.frontDepthFail % 8]);
    r.backCompare = std::uint16_t(kCompareFunction[d.backCompare % 9]);
    r.backPass = std::uint16_t(kStencilOperation[d.backPass % 8]);
    r.backFail = std::uint16_t(kStencilOperation[d.backFail % 8]);
    r.backDepthFail = std::uint16_t(kStencilOperation[d.backDepthFail % 8]);
    return r;
}

// Marks the targets as unsupported until Fill runs, since zero would look like a real value to
// GetTextureTarget. Fill writes only slots 2 to 7, so slots 0 and 1 keep this mark for the life of
// the object.
TranslationTablesGLES::TranslationTablesGLES()
{
    std::fill(std::begin(m_TextureTargets), std::end(m_TextureTargets), kGLInvalidEnum);
}

// Builds everything from the constant tables on each call: the rows are copied afresh and the
// sampler list is cleared, so nothing from an earlier call is left over. The order inside matters,
// because later steps read rows and targets that earlier ones have set.
void TranslationTablesGLES::Fill(const GraphicsCaps& caps, int level)
{
    const GLDeviceCaps& gles = caps.gles;
    const bool es2 = level == kGLContextLevelES20;
    // The comparison relies on the desktop levels being numbered from kGLContextLevelGL32 upwards,
    // above the ES levels.
    const bool desktop = level >= kGLContextLevelGL32;

    // 1. Fixed maps.
    std::copy(std::begin(kTextureFormatMap), std::end(kTextureFormatMap), m_TextureFormatMap);
    std::copy(std::begin(kRenderTextureFormatMap), std::end(kRenderTextureFormatMap), m_RenderTextureFormatMap);
    // Depth format 0 means no depth buffer, 1 the 16-bit row and 2 the depth-stencil row. What
    // rows 35 and 36 really hold is settled further down.
    m_DepthFormatMap[0] = 0;
    m_DepthFormatMap[1] = 35;
    m_DepthFormatMap[2] = 36;

    // 2. The format rows with their variants.
    std::copy(std::begin(kBaseFormats), std::end(kBaseFormats), m_Formats);
    // From here on f[n] is row n of the format table, and only this object's copy is changed;
    // kBaseFormats stays as it is.
    FormatDescGLES* f = m_Formats;
    // Without texture storage, an ES 2 context takes the unsized sRGB formats of the sRGB
    // extension instead of the sized ES 3 ones.
    if (es2 && !caps.hasTextureStorage)
    {
        f[2].internalFormat = f[6].internalFormat = GL_SRGB_EXT;
        f[4].internalFormat = f[8].internalFormat = f[10].internalFormat = GL_SRGB_ALPHA_EXT;
        // In mode 1 the internal format of row 7 is left to the next block, which chooses a BGRA
        // form for it.
        if (gles.bgraSwizzleMode != 1)
            f[7].internalFormat = GL_RGBA;
        // The extension wants the external format to equal the internal one on ES 2, so both are
        // set to the same unsized name here.
        if (caps.hasSRGB)
        {
            f[2].externalFormat = f[6].externalFormat = GL_SRGB_EXT;
            f[4].externalFormat = GL_SRGB_ALPHA_EXT;
        }
    }
    // Mode 1 hands BGRA data to GL directly. Desktop GL pairs a BGRA external format with an RGBA
    // internal one, whereas the ES extension wants BGRA on both sides: sized for texture storage,
    // unsized otherwise.
    if (gles.bgraSwizzleMode == 1)
    {
        f[7].externalFormat = f[8].externalFormat = GL_BGRA_EXT;
        f[7].internalFormat = desktop ? GL_RGBA8 : (caps.hasTextureStorage ? GL_BGRA8_EXT : GL_BGRA_EXT);
    }
    // Only mode 2 can keep GL_R8 in row 13, where swizzle row 7 moves red into alpha. The other
    // modes use a true alpha format.
    if (gles.bgraSwizzleMode != 2)
        f[13].internalFormat = f[13].externalFormat = GL_ALPHA;
    // The half-float type of the ES 2 extension has a different numeric value from the core
    // GL_HALF_FLOAT, so the three half-float rows need it spelled out. The vertex component types
    // below make the same distinction.
    if (es2)
        for (int row = 21; row <= 23; ++row)
            f[row].type = GL_HALF_FLOAT_OES;
    // Must come before the packed depth-stencil fallback, which may copy the internal format of
    // row 35 into row 36.
    if (gles.hasNVDepthNonLinear)
        f[35].internalFormat = GL_DEPTH_COMPONENT16_NONLINEAR_NV;
    // Without a packed format, row 36 becomes a depth-only GL format: 24-bit if available, else
    // the same as row 35. The depth and stencil flags both stay set, so IsDepthStencil still
    // reports true and the stencil part has to come from a separate buffer.
    if (!gles.hasPackedDepthStencil)
    {
        if (gles.hasDepth24)
            f[36] = {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, D | S, 4, f[36].blockSize};
        else
            f[36] = {f[35].internalFormat, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, D | S, 4, f[36].blockSize};
    }
    // Each listed sRGB row borrows the internal format of the linear row just before it, so row 40
    // takes that of row 39. GetSRGBTwin can then go on returning the sRGB row number without
    // asking what the device supports.
    if (!caps.hasSRGB)
        for (int row : {40, 42, 44, 49, 51, 53, 55, 57})
            f[row].internalFormat = f[row - 1].internalFormat;
    // ES 2 has no ETC2, so both rows of this pair turn into ETC1, which has no sRGB form. Rows 62
    // and 63 keep the ETC2 names.
    if (es2)
        f[60].internalFormat = f[61].internalFormat = GL_ETC1_RGB8_OES;
    // The immutable flag, decided last.
    for (int row = 1; row < kFormatGLESCount; ++row)
    {
        // Row 0 is skipped because it describes no format. The flag is or-ed in only now because
        // the fallback above replaces row 36 as a whole and would wipe a flag set earlier.
        bool immutable = caps.hasTextureStorage;
        if (row == 13)
            immutable = immutable && !es2 && gles.bgraSwizzleMode != 0;
        // Rows 39 to 44 are the S3TC formats; on this GPU they keep the mutable path even when
        // texture storage exists.
        if (row >= 39 && row <= 44 && gles.isVivanteGpu)
            immutable = false;
        if (immutable)
            f[row].flags |= kFormatFlagImmutable;
    }

    // 3. Texture targets.
    m_TextureTargets[2] = GL_TEXTURE_2D;
    // An unsupported dimension gets the invalid mark, which also makes the next step leave out its
    // sampler types.
    m_TextureTargets[3] = caps.has3DTextures ? GL_TEXTURE_3D : kGLInvalidEnum;
    m_TextureTargets[4] = GL_TEXTURE_CUBE_MAP;
    m_TextureTargets[5] = caps.has2DArrayTextures ? GL_TEXTURE_2D_ARRAY : kGLInvalidEnum;
    m_TextureTargets[6] = caps.hasCubemapArrays ? GL_TEXTURE_CUBE_MAP_ARRAY : kGLInvalidEnum;
    m_TextureTargets[7] = gles.hasTextureBuffer ? GL_TEXTURE_BUFFER : kGLInvalidEnum;

    // 4. Sampler types of the supported dimensions, sorted by type; a type
    // seen again takes the new dimension.
    m_SamplerTypes.clear();
    // Reads the targets set just above, so the two steps cannot be swapped.
    for (int dimension = 2; dimension <= 7; ++dimension)
    {
        if (m_TextureTargets[dimension] == kGLInvalidEnum)
            continue;
        for (std::uint32_t type : kSamplerTypesByDimension[dimension - 2])
        {
            if (type == 0)
                break;
            // Inserting at the lower bound keeps the list sorted, which the binary search in
            // GetSamplerDimension depends on. For example, GL_SAMPLER_3D (0x8B5F) lands between
            // GL_SAMPLER_2D (0x8B5E) and GL_SAMPLER_2D_SHADOW (0x8B62), although it arrives after
            // both.
            auto it = std::lower_bound(m_SamplerTypes.begin(), m_SamplerTypes.end(), type,
                                       [](const auto& entry, std::uint32_t value) { return entry.first < value; });
            if (it != m_SamplerTypes.end() && it->first == type)
                it->second = dimension;
            else
                m_SamplerTypes.insert(it, {type, dimension});
        }
    }

    // 5. Vertex component types, buffer targets, label types, framebuffer targets.
    const std::uint32_t components[5] = {GL_FLOAT, es2 ? std::uint32_t(GL_HALF_FLOAT_OES) : GL_HALF_FLOAT,
                                         GL_UNSIGNED_BYTE, GL_BYTE, GL_UNSIGNED_INT};
    std::copy(std::begin(components), std::end(components), m_VertexComponentTypes);
    const std::uint32_t buffers[10] = {
        GL_ELEMENT_ARRAY_BUFFER,     GL_ARRAY_BUFFER,         GL_COPY_WRITE_BUFFER, GL_COPY_READ_BUFFER,
        GL_DISPATCH_INDIRECT_BUFFER, GL_DRAW_INDIRECT_BUFFER, GL_UNIFORM_BUFFER,    GL_TRANSFORM_FEEDBACK_BUFFER,
        GL_SHADER_STORAGE_BUFFER,    GL_ATOMIC_COUNTER_BUFFER};
    std::copy(std::begin(buffers), std::end(buffers), m_BufferTargets);
    const std::uint32_t labels[10] = {GL_BUFFER_OBJECT_EXT,
                                      GL_SHADER_OBJECT_EXT,
                                      GL_PROGRAM_OBJECT_EXT,
                                      GL_VERTEX_ARRAY_OBJECT_EXT,
                                      GL_QUERY_OBJECT_EXT,
                                      GL_TRANSFORM_FEEDBACK,
                                      GL_SAMPLER,
                                      GL_TEXTURE,
                                      GL_RENDERBUFFER,
                                      GL_FRAMEBUFFER};
    std::copy(std::begin(labels), std::end(labels), m_LabelTypes);
    // Separate draw and read targets are used only with multisample resolve. Otherwise both
    // indices name GL_FRAMEBUFFER, and a bind through one also replaces what was bound through the
    // other.
    if (gles.hasMultisampleResolve)
    {
        m_FramebufferTargets[0] = GL_DRAW_FRAMEBUFFER;
        m_FramebufferTargets[1] = GL_READ_FRAMEBUFFER;
    }
    else
    {
        m_FramebufferTargets[0] = m_FramebufferTargets[1] = GL_FRAMEBUFFER;
    }
}

// The range check comes first because the array has only eight slots; dimensions 0 and 1 would
// give the invalid mark either way.
std::uint32_t TranslationTablesGLES::GetTextureTarget(int dimension) const
{
    return dimension >= 2 && dimension <= 7 ? m_TextureTargets[dimension] : kGLInvalidEnum;
}

int TranslationTablesGLES::GetTextureDimension(std::uint32_t target) const
{
    for (int dimension = 2; dimension <= 7; ++dimension)
        if (m_TextureTargets[dimension] == target)
            return dimension;
    return -1;
}

// Binary search over the list Fill sorted. The lower bound may stop at a larger type, so equality
// is checked before the dimension is returned. Sampler types of unsupported dimensions were never
// inserted and give -1.
int TranslationTablesGLES::GetSamplerDimension(std::uint32_t samplerType) const
{
    auto it = std::lower_bound(m_SamplerTypes.begin(), m_SamplerTypes.end(), samplerType,
                               [](const auto& entry, std::uint32_t value) { return entry.first < value; });
    return it != m_SamplerTypes.end() && it->first == samplerType ? it->second : -1;
}

// Takes a table row, not an engine format. FormatGLES is only an alias of a plain integer, so the
// compiler does not tell them apart: engine format 4 means row 3 through the two-argument
// overload, but row 4 here. Values outside the table, including the -1 of
// GetFormatForRenderTexture, give the empty row 0.
const FormatDescGLES& TranslationTablesGLES::GetFormatDesc(FormatGLES format) const
{
    return m_Formats[format >= 0 && format < kFormatGLESCount ? format : 0];
}

// Engine format 4 gives row 3, or its twin 4 with sRGB set. A format without a twin, such as 7
// (row 17), ignores the sRGB request.
FormatGLES TranslationTablesGLES::GetFormat(int textureFormat, bool sRGB) const
{
    if (textureFormat < 0 || textureFormat >= 64)
        return 0;
    const FormatGLES row = m_TextureFormatMap[textureFormat];
    return sRGB ? GetSRGBTwin(row) : row;
}

FormatGLES TranslationTablesGLES::GetFormatForRenderTexture(int renderTextureFormat, bool sRGB) const
{
    if (renderTextureFormat < 0 || renderTextureFormat >= 26)
        return -1;
    const FormatGLES row = m_RenderTextureFormatMap[renderTextureFormat];
    // The test on row lets 0 and -1 pass through unchanged, so sRGB never turns a missing format
    // into a row.
    return sRGB && row > 0 ? GetSRGBTwin(row) : row;
}

FormatGLES TranslationTablesGLES::GetFormatForDepth(int depthFormat) const
{
    return depthFormat >= 0 && depthFormat < 3 ? m_DepthFormatMap[depthFormat] : 0;
}

// Goes from GL back to a row in two stages: a fixed switch, which covers the uncompressed and
// depth formats and two ETC cases, then a scan of the compressed rows as Fill left them. The
// switch works with aliases too, so both GL_DEPTH_COMPONENT24 and GL_DEPTH24_STENCIL8 give row 36.
FormatGLES TranslationTablesGLES::GetFormatForInternalFormat(std::uint32_t internalFormat) const
{
    switch (internalFormat)
    {
    case GL_RGB8: return 1;
    case GL_SRGB8: return 2;
    case GL_SRGB8_ALPHA8: return 4;  // GL_SRGB_ALPHA_EXT differs in value
    case GL_SRGB_ALPHA_EXT: return 4;
    case GL_BGRA8_EXT: return 7;
    case GL_RGB10_A2: return 11;
    case GL_ALPHA:
    case GL_ALPHA8_EXT: return 13;
    case kGLAlpha16:
    case GL_R16_EXT: return 14;
    case GL_RG16_EXT: return 15;
    case GL_RGBA16_EXT: return 16;
    case GL_RGB565: return 17;
    case GL_RGB5_A1: return 18;
    case GL_RGBA4: return 19;
    case GL_R16F: return 21;
    case GL_RG16F: return 22;
    case GL_RGBA16F: return 23;
    case GL_R32F: return 24;
    case GL_RG32F: return 25;
    case GL_RGB32F: return 26;
    case GL_RGBA32F: return 27;
    case GL_RGB9_E5: return 28;
    case GL_R11F_G11F_B10F: return 29;
    case GL_DEPTH_COMPONENT16:
    case GL_DEPTH_COMPONENT16_NONLINEAR_NV: return 35;
    case GL_DEPTH_COMPONENT24:
    case GL_DEPTH24_STENCIL8: return 36;
    // ETC1 has to be listed, since outside ES 2 no row holds this value and the scan would miss
    // it.
    case GL_ETC1_RGB8_OES: return 60;
    // Rows 60 and 62 both hold this format outside ES 2, and the scan would stop at 60; this case
    // settles on 62.
    case GL_COMPRESSED_RGB8_ETC2: return 62;
    default: break;
    }
    // The first match wins. Where Fill gave an sRGB row the format of its linear neighbour, the
    // linear row comes first and is the one returned.
    for (int row = 39; row < kFormatGLESCount; ++row)
        if (m_Formats[row].internalFormat == internalFormat)
            return row;
    return 3;
}

// An sRGB row directly follows its linear row, so the twin is one higher. Rows that are already
// sRGB or have no twin come back unchanged, which makes a second call harmless: 3 gives 4, and 4
// gives 4. A new pair must be adjacent and listed here by its linear row.
FormatGLES TranslationTablesGLES::GetSRGBTwin(FormatGLES format)
{
    switch (format)
    {
    case 1:
    case 3:
    case 5:
    case 7:
    case 9:
    case 39:
    case 41:
    case 43:
    case 50:
    case 52:
    case 54:
    case 56:
    case 60:
    case 62:
    case 64:
    case 66:
    case 72:
    case 74:
    case 76:
    case 78:
    case 80:
    case 82: return format + 1;
    case 48: return 49;
    default: return format;
    }
}
