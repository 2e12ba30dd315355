#pragma once
// TranslationTablesGLES: every engine value that becomes a GL enumeration in
// the OpenGL ES back end goes through here.
//
// Contract:
// - The fixed tables (comparisons, stencil operations, blend factors and
//   equations, topologies, filters, shader stages, capabilities to enable,
//   memory barriers) are process-wide constants.
// - The per-device part (texture targets, the 84-row texture format table and
//   its maps, buffer targets, vertex component types, label types, framebuffer
//   targets, the sampler-type map) is built once by Fill from the capability
//   record and the final context level, and never changes afterwards.
// - kGLInvalidEnum (0xBEEFBEEF) marks an engine value this context cannot
//   express; it is passed on to GL unchanged when a caller uses it anyway.
// - FormatGLES is the row number of the format table; row 0 means "no GL
//   form".

#include <cstdint>
#include <utility>
#include <vector>

struct GraphicsCaps;

constexpr std::uint32_t kGLInvalidEnum = 0xBEEFBEEFu;

// Row of the texture format table.
using FormatGLES = std::int32_t;
constexpr int kFormatGLESCount = 84;

enum FormatFlagsGLES : std::uint32_t
{
    kFormatFlagCompressed = 1u << 0,
    kFormatFlagMip4x4 = 1u << 1,  // the mip chain stops at 4x4
    kFormatFlagImmutable = 1u << 2,
    kFormatFlagDepth = 1u << 3,
    kFormatFlagStencil = 1u << 4,
    kFormatFlagFloat = 1u << 5,
    kFormatFlagHalf = 1u << 6,
    kFormatFlagInteger = 1u << 7,
};

struct FormatDescGLES
{
    std::uint32_t internalFormat = 0;
    std::uint32_t externalFormat = 0;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    std::uint32_t swizzle = 0;    // row of the swizzle table
    std::uint32_t blockSize = 0;  // bytes per pixel, per 4x4 block, or 32 for PVRTC

    bool IsDepthStencil() const
    {
        return (flags & (kFormatFlagDepth | kFormatFlagStencil)) == (kFormatFlagDepth | kFormatFlagStencil);
    }
    bool IsFloatingPoint() const { return (flags & (kFormatFlagFloat | kFormatFlagHalf)) != 0; }
    bool IsInteger() const { return (flags & kFormatFlagInteger) != 0; }
    // An integer format whose channels are signed (external type GL_BYTE,
    // GL_SHORT or GL_INT).
    bool IsSignedInteger() const { return IsInteger() && (type == 0x1400 || type == 0x1402 || type == 0x1404); }
    bool IsCompressed() const { return (flags & kFormatFlagCompressed) != 0; }
};

// The capabilities GraphicsApiGLES::Enable and Disable take (bit i of the
// enable cache is capability i).
enum EnabledCapGLES : int
{
    kGLCapBlend = 0,
    kGLCapCullFace,
    kGLCapDebugOutput,
    kGLCapDebugOutputSynchronous,
    kGLCapDepthTest,
    kGLCapDither,
    kGLCapFramebufferSRGB,
    kGLCapLineSmooth,
    kGLCapMultisample,
    kGLCapPolygonOffsetFill,
    kGLCapPolygonOffsetLine,
    kGLCapRasterizerDiscard,
    kGLCapSampleAlphaToCoverage,
    kGLCapScissorTest,
    kGLCapStencilTest,
    kGLCapTextureCubeMapSeamless,
    kGLCapProgramPointSize,
    kGLCapCount
};

// Texture dimension of buffer textures (beyond the engine's dimensions).
constexpr int kTexDimBufferGLES = 7;

// Fixed tables.
namespace gles_tables
{
extern const std::uint32_t kCompareFunction[9];
extern const std::uint32_t kStencilOperation[8];
extern const std::uint32_t kBlendFactor[11];
extern const std::uint32_t kBlendEquation[36];
extern const std::uint32_t kShaderStage[6];
extern const char* const kShaderStageName[6];
extern const std::uint32_t kTopology[6];
extern const std::uint32_t kDrawBuffer[11];
extern const std::uint32_t kMinFilterNoMips[3];
extern const std::uint32_t kMinFilterMips[3];
extern const std::uint32_t kMagFilter[3];
extern const std::uint32_t kWrapMode[2];
extern const std::uint32_t kBlitMask[4];
extern const std::uint32_t kSRGBDecode[2];
extern const std::uint32_t kMemoryBarrier[13];
extern const std::uint32_t kEnabledCap[kGLCapCount];
extern const std::uint32_t kSwizzle[9][4];
// Packed vertex-attribute key codes (or-ed together).
extern const std::uint8_t kAttribKindCode[3];
extern const std::uint8_t kAttribComponentCode[5];  // by component count 0-4
extern const std::uint8_t kAttribFormatCode[5];
}  // namespace gles_tables

// The stage index of a GL shader type (kGLInvalidEnum when none).
std::uint32_t GetShaderStageOfGLType(std::uint32_t glType);

// The blend description a device blend state translates: 8 targets of 8 bytes
// (write mask, source colour, destination colour, source alpha, destination
// alpha, colour equation, alpha equation, spare) and a flags word.
struct BlendDescGLES
{
    struct Target
    {
        std::uint8_t writeMask = 15;
        std::uint8_t srcColor = 1;
        std::uint8_t dstColor = 0;
        std::uint8_t srcAlpha = 1;
        std::uint8_t dstAlpha = 0;
        std::uint8_t colorOp = 0;
        std::uint8_t alphaOp = 0;
        std::uint8_t spare = 0;
    };
    Target targets[8];
    std::uint32_t flags = 0;  // bit 0: blending requested
};
static_assert(sizeof(BlendDescGLES) == 68);

struct BlendStateGLES
{
    BlendDescGLES source;
    struct Target
    {
        std::uint16_t srcColor, dstColor, srcAlpha, dstAlpha, colorOp, alphaOp, equationKind;
    };
    Target targets[8] = {};
    bool blendingUsed = false;
};

// Stencil description: enabled, read mask, write mask, spare, then front and
// back faces' comparison, pass, fail and depth-fail operations.
struct StencilDescGLES
{
    std::uint8_t enabled = 0;
    std::uint8_t readMask = 255;
    std::uint8_t writeMask = 255;
    std::uint8_t spare = 0;
    std::uint8_t frontCompare = 8, frontPass = 0, frontFail = 0, frontDepthFail = 0;
    std::uint8_t backCompare = 8, backPass = 0, backFail = 0, backDepthFail = 0;
};
static_assert(sizeof(StencilDescGLES) == 12);

struct StencilStateGLES
{
    StencilDescGLES source;
    std::uint16_t frontCompare, frontPass, frontFail, frontDepthFail;
    std::uint16_t backCompare, backPass, backFail, backDepthFail;
};

BlendStateGLES TranslateBlendState(const BlendDescGLES& description);
StencilStateGLES TranslateStencilState(const StencilDescGLES& description);

class TranslationTablesGLES
{
public:
    TranslationTablesGLES();

    // Builds the per-device part from the capability record and the level.
    void Fill(const GraphicsCaps& caps, int level);

    std::uint32_t GetFramebufferTarget(int index) const { return m_FramebufferTargets[index & 1]; }
    // Dimensions 2-7; kGLInvalidEnum for others and unsupported ones.
    std::uint32_t GetTextureTarget(int dimension) const;
    // The first dimension 2-7 whose target is the given one, else -1.
    int GetTextureDimension(std::uint32_t target) const;
    // The dimension of a GLSL sampler type, -1 when absent.
    int GetSamplerDimension(std::uint32_t samplerType) const;

    const FormatDescGLES& GetFormatDesc(FormatGLES format) const;
    FormatGLES GetFormat(int textureFormat, bool sRGB) const;
    const FormatDescGLES& GetFormatDesc(int textureFormat, bool sRGB) const
    {
        return GetFormatDesc(GetFormat(textureFormat, sRGB));
    }
    // -1 for a render-texture format without a GL form.
    FormatGLES GetFormatForRenderTexture(int renderTextureFormat, bool sRGB) const;
    FormatGLES GetFormatForDepth(int depthFormat) const;
    // The row of a GL internal format (surfaces that arrive as GL objects);
    // row 3 (RGBA8) for anything not listed.
    FormatGLES GetFormatForInternalFormat(std::uint32_t internalFormat) const;
    static FormatGLES GetSRGBTwin(FormatGLES format);

    std::uint32_t GetBufferTarget(int index) const { return m_BufferTargets[index]; }
    std::uint32_t GetVertexComponentType(int format) const { return m_VertexComponentTypes[format]; }
    std::uint32_t GetLabelType(int kind) const { return m_LabelTypes[kind]; }

private:
    std::uint32_t m_FramebufferTargets[2] = {};
    std::uint32_t m_TextureTargets[8] = {};
    std::vector<std::pair<std::uint32_t, int>> m_SamplerTypes;  // sorted by type
    FormatDescGLES m_Formats[kFormatGLESCount] = {};
    FormatGLES m_TextureFormatMap[64] = {};
    FormatGLES m_RenderTextureFormatMap[26] = {};
    FormatGLES m_DepthFormatMap[3] = {};
    std::uint32_t m_VertexComponentTypes[5] = {};
    std::uint32_t m_BufferTargets[10] = {};
    std::uint32_t m_LabelTypes[10] = {};
};
