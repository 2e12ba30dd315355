/*
 * Gives the Metal code its plain vocabulary of enums and value structs; there is no state here,
 * and the only functions are two inline region builders. Numeric values matter beyond this header:
 * the trace looks up names for load and store actions, primitives, cull modes and compare
 * functions by value, and prints vertex formats, blend settings and write masks as bare numbers.
 * Renumbering one of those changes trace text that tests compare literally. The structs start at
 * zero in each field but the viewport's zfar, so a default size or region covers nothing.
 */
#pragma once
// The value types of the Metal stand-in: enumerations, regions, viewports and
// clear colours. Only the values the graphics back end passes or tests read
// are here; the numbering of bit masks (resource options, texture usage,
// colour write masks) is part of what callers store and compare.

#include <cstddef>
#include <cstdint>

namespace metal
{

// Only Invalid has a written value and the rest count on from it, so a format inserted in the
// middle renumbers those after it. In pipeline settings Invalid marks an attachment that isn't
// used.
enum class MTLPixelFormat : uint16_t
{
    Invalid = 0,
    // Ordinary 8-bit formats
    A8Unorm,
    R8Unorm,
    R8Unorm_sRGB,
    R8Snorm,
    R8Uint,
    RG8Unorm,
    RG8Unorm_sRGB,
    // 16-bit formats
    R16Unorm,
    R16Float,
    R16Uint,
    RG16Unorm,
    RG16Float,
    B5G6R5Unorm,
    A1BGR5Unorm,
    ABGR4Unorm,
    // 32-bit formats
    R32Uint,
    R32Float,
    RGBA8Unorm,
    RGBA8Unorm_sRGB,
    BGRA8Unorm,
    BGRA8Unorm_sRGB,
    RGB10A2Unorm,
    RG11B10Float,
    RGB9E5Float,
    GBGR422,
    // 64- and 128-bit formats
    RG32Uint,
    RG32Float,
    RGBA16Unorm,
    RGBA16Float,
    RGBA32Uint,
    RGBA32Float,
    // Compressed formats
    PVRTC_RGB_2BPP,
    PVRTC_RGB_2BPP_sRGB,
    PVRTC_RGB_4BPP,
    PVRTC_RGB_4BPP_sRGB,
    PVRTC_RGBA_2BPP,
    PVRTC_RGBA_2BPP_sRGB,
    PVRTC_RGBA_4BPP,
    PVRTC_RGBA_4BPP_sRGB,
    EAC_R11Unorm,
    EAC_R11Snorm,
    EAC_RG11Unorm,
    EAC_RG11Snorm,
    EAC_RGBA8,
    EAC_RGBA8_sRGB,
    ETC2_RGB8,
    ETC2_RGB8_sRGB,
    ETC2_RGB8A1,
    ETC2_RGB8A1_sRGB,
    ASTC_4x4_LDR,
    ASTC_4x4_sRGB,
    ASTC_5x5_LDR,
    ASTC_5x5_sRGB,
    ASTC_6x6_LDR,
    ASTC_6x6_sRGB,
    ASTC_8x8_LDR,
    ASTC_8x8_sRGB,
    ASTC_10x10_LDR,
    ASTC_10x10_sRGB,
    ASTC_12x12_LDR,
    ASTC_12x12_sRGB,
    // Depth and stencil formats
    Depth16Unorm,
    Depth32Float,
    Stencil8,
    // One texture of a combined format can serve as the depth and the stencil attachment of the
    // same pass.
    Depth24Unorm_Stencil8,
    Depth32Float_Stencil8,
    // Number of the values above, Invalid included; not a format itself.
    Count
};

// The GPU families the device may claim; a device created for tests can be
// given any set of them.
enum class MTLFeatureSet : uint32_t
{
    iOS_GPUFamily1_v1 = 0,
    iOS_GPUFamily2_v1 = 1,
    iOS_GPUFamily1_v2 = 2,
    iOS_GPUFamily2_v2 = 3,
    iOS_GPUFamily3_v1 = 4,
    iOS_GPUFamily1_v3 = 5,
    iOS_GPUFamily2_v3 = 6,
    iOS_GPUFamily3_v2 = 7,
    Count
};

enum class MTLTextureType : uint8_t
{
    Type1D = 0,
    Type1DArray = 1,
    Type2D = 2,
    Type2DArray = 3,
    Type2DMultisample = 4,
    TypeCube = 5,
    TypeCubeArray = 6,
    Type3D = 7,
};

// Texture usage bits (combined as a mask).
enum MTLTextureUsage : uint32_t
{
    MTLTextureUsageUnknown = 0,
    MTLTextureUsageShaderRead = 1,
    MTLTextureUsageShaderWrite = 2,
    MTLTextureUsageRenderTarget = 4,
    // Bit value 8 is skipped; the mask is not a dense run.
    MTLTextureUsagePixelFormatView = 16,
};

// Resource options (combined as a mask): CPU cache mode in the low bits,
// storage mode from bit 4.
enum MTLResourceOptions : uint32_t
{
    MTLResourceCPUCacheModeDefaultCache = 0,
    MTLResourceCPUCacheModeWriteCombined = 1,
    // Also zero, like the default cache mode, so options of 0 mean shared storage with the default
    // cache. Neither can be tested for with a bitwise and; compare the whole field instead.
    // Private with write-combined is 32 + 1 = 33, and 33 >> 4 gives back 2.
    MTLResourceStorageModeShared = 0,
    MTLResourceStorageModeManaged = 1u << 4,
    MTLResourceStorageModePrivate = 2u << 4,
};

enum class MTLLoadAction : uint8_t
{
    DontCare = 0,
    Load = 1,
    Clear = 2,
};

// The two resolving actions need a resolve texture in the attachment. MultisampleResolve alone
// doesn't keep the samples; value 3 does both.
enum class MTLStoreAction : uint8_t
{
    DontCare = 0,
    Store = 1,
    MultisampleResolve = 2,
    StoreAndMultisampleResolve = 3,
};

enum class MTLPrimitiveType : uint8_t
{
    Point = 0,
    Line = 1,
    LineStrip = 2,
    Triangle = 3,
    TriangleStrip = 4,
};

enum class MTLIndexType : uint8_t
{
    UInt16 = 0,
    UInt32 = 1,
};

enum class MTLCullMode : uint8_t
{
    None = 0,
    Front = 1,
    Back = 2,
};

enum class MTLWinding : uint8_t
{
    Clockwise = 0,
    CounterClockwise = 1,
};

enum class MTLTriangleFillMode : uint8_t
{
    Fill = 0,
    Lines = 1,
};

enum class MTLCompareFunction : uint8_t
{
    Never = 0,
    Less = 1,
    Equal = 2,
    LessEqual = 3,
    Greater = 4,
    NotEqual = 5,
    GreaterEqual = 6,
    Always = 7,
};

enum class MTLStencilOperation : uint8_t
{
    Keep = 0,
    Zero = 1,
    Replace = 2,
    IncrementClamp = 3,
    DecrementClamp = 4,
    Invert = 5,
    IncrementWrap = 6,
    DecrementWrap = 7,
};

// The trace prints these as numbers, so "4 5" there means SourceAlpha and OneMinusSourceAlpha.
enum class MTLBlendFactor : uint8_t
{
    Zero = 0,
    One = 1,
    SourceColor = 2,
    OneMinusSourceColor = 3,
    SourceAlpha = 4,
    OneMinusSourceAlpha = 5,
    DestinationColor = 6,
    OneMinusDestinationColor = 7,
    DestinationAlpha = 8,
    OneMinusDestinationAlpha = 9,
    SourceAlphaSaturated = 10,
    BlendColor = 11,
    OneMinusBlendColor = 12,
    BlendAlpha = 13,
    OneMinusBlendAlpha = 14,
};

enum class MTLBlendOperation : uint8_t
{
    Add = 0,
    Subtract = 1,
    ReverseSubtract = 2,
    Min = 3,
    Max = 4,
};

// Colour write mask bits (combined as a mask).
enum MTLColorWriteMask : uint8_t
{
    MTLColorWriteMaskNone = 0,
    MTLColorWriteMaskAlpha = 1,
    MTLColorWriteMaskBlue = 2,
    MTLColorWriteMaskGreen = 4,
    MTLColorWriteMaskRed = 8,
    MTLColorWriteMaskAll = 15,
};

enum class MTLVertexFormat : uint8_t
{
    Invalid = 0,
    UChar2,
    UChar4,
    Char2,
    Char4,
    UChar2Normalized,
    UChar4Normalized,
    Char2Normalized,
    Char4Normalized,
    UShort2,
    UShort4,
    Short2,
    Short4,
    UShort2Normalized,
    UShort4Normalized,
    Short2Normalized,
    Short4Normalized,
    Half2,
    Half4,
    Float,
    Float2,
    Float3,
    Float4,
    Int,
    Int2,
    Int3,
    Int4,
    UInt,
    UInt2,
    UInt3,
    UInt4,
};

enum class MTLVertexStepFunction : uint8_t
{
    Constant = 0,
    PerVertex = 1,
    PerInstance = 2,
};

enum class MTLSamplerMinMagFilter : uint8_t
{
    Nearest = 0,
    Linear = 1,
};

enum class MTLSamplerMipFilter : uint8_t
{
    NotMipmapped = 0,
    Nearest = 1,
    Linear = 2,
};

enum class MTLSamplerAddressMode : uint8_t
{
    ClampToEdge = 0,
    MirrorClampToEdge = 1,
    Repeat = 2,
    MirrorRepeat = 3,
    ClampToZero = 4,
};

// Starts at 1, so a zeroed value is none of the three.
enum class MTLFunctionType : uint8_t
{
    Vertex = 1,
    Fragment = 2,
    Kernel = 3,
};

// A buffer that runs moves through the values in ascending order and ends in either Completed or
// Error.
enum class MTLCommandBufferStatus : uint8_t
{
    NotEnqueued = 0,
    Enqueued = 1,
    Committed = 2,
    Scheduled = 3,
    Completed = 4,
    Error = 5,
};

struct MTLOrigin
{
    uint32_t x = 0, y = 0, z = 0;
};

struct MTLSize
{
    uint32_t width = 0, height = 0, depth = 0;
};

struct MTLRegion
{
    MTLOrigin origin;
    MTLSize size;
};

// A flat region still has a depth of 1; with 0 it would hold no texels.
inline MTLRegion MTLRegionMake2D(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    return MTLRegion{{x, y, 0}, {width, height, 1}};
}

inline MTLRegion MTLRegionMake3D(uint32_t x, uint32_t y, uint32_t z, uint32_t width, uint32_t height, uint32_t depth)
{
    return MTLRegion{{x, y, z}, {width, height, depth}};
}

// The depth range defaults to 0..1, but width and height to 0, so a size has to be set.
struct MTLViewport
{
    double originX = 0, originY = 0, width = 0, height = 0, znear = 0, zfar = 1;
};

struct MTLScissorRect
{
    uint32_t x = 0, y = 0, width = 0, height = 0;
};

struct MTLClearColor
{
    double red = 0, green = 0, blue = 0, alpha = 0;
};

}  // namespace metal
