#pragma once
// GraphicsCaps: the one process-wide record of what the GPU and its driver
// support.
//
// Contract:
// - The record exists from static initialisation on (GetGraphicsCaps never
//   returns null) and starts with the defaults below: the values a device
//   without any capability detection answers with.
// - The back end that starts fills it on the thread that creates the real
//   device, before the device is published (OpenGL ES: DetectGLCaps; Metal:
//   InitializeMetalDeviceCaps). Device creation then completes it with
//   FinaliseGraphicsCaps, which computes the derived flags and runs the
//   graphicsCapsInitialized callbacks of the global callbacks.
// - After that the record is read-only and may be read from any thread. It
//   changes again only when a device is created anew (the back end overwrites
//   every field it owns) and when the device is destroyed
//   (ReleaseGraphicsCaps empties the text fields).
// - Format tables are indexed by the engine's format numbers: texture formats
//   (TextureFormat), render-texture formats (RenderTextureFormat) and depth
//   formats (DepthBufferFormat).
//
// Index:
//   GLDeviceCaps      the OpenGL ES back end's part (zero until it detects)
//   MetalDeviceCaps   the Metal back end's part (zero until it detects)
//   GraphicsCaps      the general fields, their defaults, the requirement check

#include <cstdint>

#include "Runtime/CoreServices/Strings/CoreString.h"

constexpr int kGraphicsCapsTextureFormatCount = 90;
constexpr int kGraphicsCapsRenderTextureFormatCount = 26;
constexpr int kGraphicsCapsDepthFormatCount = 3;
constexpr int kGraphicsCapsMaxProgramTypes = 10;

// The OpenGL context levels a GLES device runs at (stored in GLDeviceCaps).
enum GLContextLevel : int32_t
{
    kGLContextLevelNone = 0,
    kGLContextLevelES20 = 1,
    kGLContextLevelES30 = 2,
    kGLContextLevelES31 = 3,
    kGLContextLevelES31AEP = 4,
    kGLContextLevelGL32 = 5,
    kGLContextLevelGL33 = 6,
    kGLContextLevelGL40 = 7,
    kGLContextLevelGL41 = 8,
    kGLContextLevelGL42 = 9,
    kGLContextLevelGL43 = 10,
    kGLContextLevelGL44 = 11,
    kGLContextLevelGL45 = 12,
};

// What the OpenGL ES back end detected. Written only by its detection (the
// level also by its API layer) and read throughout the back end.
struct GLDeviceCaps
{
    GLContextLevel level = kGLContextLevelNone;
    bool isClampedMode = false;  // "force-clamped": only what the level guarantees
    int32_t esVersion = 0;       // the ES major version parsed from the version string

    // Vendor flags (from the renderer string; Vivante from the vendor string).
    bool isVideoCoreGpu = false;
    bool isPowerVRGpu = false;
    bool isMaliGpu = false;
    bool isAdrenoGpu = false;
    bool isTegraGpu = false;
    bool isIntelGpu = false;
    bool isNvidiaGpu = false;
    bool isAMDGpu = false;
    bool isVivanteGpu = false;
    bool isES2Gpu = false;  // an ES 2.0-class GPU (only decided at ES 2.0)
    bool hasAdrenoWorkarounds = false;
    bool hasPowerVRMaliWorkarounds = false;

    // Limits.
    bool hasVertexTextures = false;
    int32_t maxVertexAttributes = 0;
    int32_t maxVertexUniformComponents = 0;
    int32_t maxUniformBlockSize = 0;
    int32_t maxUniformBufferBindings = 0;
    int32_t maxStorageBufferBindings = 0;
    int32_t maxAtomicCounterBufferBindings = 0;
    int32_t maxTransformFeedbackBuffers = 0;
    int32_t maxColorAttachments = 0;
    int32_t maxSamples = 0;

    // The GLSL program variants the device accepts, in order of preference.
    int32_t supportedProgramTypes[kGraphicsCapsMaxProgramTypes] = {};
    int32_t supportedProgramTypeCount = 0;

    int32_t backBufferColorFormat = 0;  // a RenderTextureFormat
    uint32_t framebufferTarget = 0;     // GL_FRAMEBUFFER or GL_DRAW_FRAMEBUFFER

    // Shader stages and languages.
    bool hasHighpFloatInFragmentShader = false;
    bool hasShaderTextureLOD = false;
    bool hasGeometryShader = false;
    bool hasTessellationShader = false;
    bool hasClipDistance = false;
    bool hasUniformBuffer = false;
    bool hasES30Compatibility = false;
    bool hasES31Compatibility = false;
    bool hasES20Compatibility = false;
    bool hasReadColorFormatQuery = false;
    bool requiresDrawBuffersForDepthOnly = false;
    bool hasVertexArrayObject = false;
    bool hasProgramPointSize = false;
    bool hasTransformFeedbackSkinning = false;

    // Textures and samplers.
    bool hasTextureStorageES2 = false;
    bool hasTextureMaxLevel = false;
    bool hasSamplerObject = false;
    bool hasTextureBuffer = false;
    bool hasDirectStateAccess = false;
    bool hasCopyImage = false;
    bool hasInternalFormatQuery = false;
    bool hasSRGBDecode = false;
    bool hasSRGBWriteControl = false;
    int32_t bgraSwizzleMode = 0;  // 0 none, 1 BGRA formats, 2 texture swizzle
    bool hasNoDepthCubeMaps = false;
    bool hasDepth24 = false;
    bool hasPackedDepthStencil = false;

    // Framebuffers.
    bool hasDrawBuffers = false;
    bool hasFramebufferBlit = false;
    bool hasMultisampleResolve = false;
    bool hasMultisampleBlitScaled = false;
    bool hasInvalidateFramebuffer = false;
    bool hasMultiview = false;

    // Buffers and drawing.
    bool hasBufferMapping = false;
    bool hasBufferMapRange = false;
    bool hasBufferCopy = false;
    int32_t bufferUpdateMode = 0;  // 1 without buffer copy, 2 with
    bool hasIndirectDraw = false;
    bool hasDrawBaseVertex = false;

    // Debug and queries.
    bool hasDebugLabel = false;
    bool hasDisjointTimerQuery = false;
    bool hasNVDepthNonLinear = false;
    bool hasNVCoverageSample = false;

    // Texture-format families.
    bool hasS3TC = false;
    bool hasRGTC = false;
    bool hasBPTC = false;
    bool hasPVRTC = false;
    bool hasATC = false;
    bool hasASTC = false;
    bool hasETC2 = false;
    bool hasETC1 = false;
    bool hasTextureRG = false;
    bool hasTextureFloat = false;
    bool hasTextureHalf = false;
    bool hasTextureNorm16 = false;
};

// What the Metal back end detected.
struct MetalDeviceCaps
{
    bool isAMD = false;
    bool isApple = false;
    bool isIntel = false;
    bool isNVIDIA = false;
    bool hasFamily2 = false;  // MTLFeatureSet_iOS_GPUFamily2_v1 (ASTC)
    bool hasStoreAndResolve = false;
    bool hasFamily3 = false;
    bool hasFamily3Textures = false;
    bool needsRenderTargetDiscardFixup = false;
    bool isBeforeIOS81 = false;
    bool hasTextureUsage = false;
    bool isIOS80 = false;
    bool isIOS90 = false;
    bool isIOS100 = false;
};

struct GraphicsCaps
{
    GraphicsCaps();

    // Device description texts; rendererName is the GPU name the requirement
    // messages print.
    core::string rendererName;
    core::string vendorName;
    core::string apiVersionString;
    core::string fullVersionString;
    core::string driverVersionString;

    int32_t vendorID = 0;
    int32_t rendererID = 0;
    int32_t shaderCaps = 20;            // shader model x 10: 30, 40, 41 or 50 on the back ends
    int32_t graphicsTier = 2;           // the tier (0, 1 or 2) program variants are filtered by
    int32_t defaultVertexChannels = 4;  // channels the device fills with defaults when a mesh lacks them
    int32_t shaderFeatureMask = 0;
    float videoMemoryMB = 0.0f;

    float maxAnisoLevel = 16.0f;
    bool usesReverseZ = false;
    bool usesOpenGLClipSpace = false;  // clip depth -1..1: device projections stay unadjusted
    int32_t maxLights = 1;
    int32_t renderTargetCount = 4;
    int32_t maxTextureUnits = 8;  // texture parameters one program may use
    int32_t maxTextureSize = 256;
    int32_t maxCubemapSize = 64;
    int32_t maxRenderTextureSize = 128;  // also the largest render buffer
    int32_t maxTextureArraySlices = 1;
    int32_t maxTextureImageUnits = 1;  // combined units on OpenGL ES
    int32_t maxRandomWriteTargets = 0;
    bool hasMipLevelBias = true;

    // One flag per TextureFormat: the format can be created.
    bool supportsTextureFormat[kGraphicsCapsTextureFormatCount];
    // One flag per RenderTextureFormat: a render texture of the format works.
    bool supportsRenderTextureFormat[kGraphicsCapsRenderTextureFormatCount];
    // Sample counts that work (bit n: n samples), per RenderTextureFormat in
    // linear and in sRGB colour space, and per depth format.
    uint32_t supportedMSAASampleCounts[kGraphicsCapsRenderTextureFormatCount];
    uint32_t supportedMSAASampleCountsSRGB[kGraphicsCapsRenderTextureFormatCount];
    uint32_t supportedDepthMSAASampleCounts[kGraphicsCapsDepthFormatCount];

    bool hasMipMaxLevel = true;
    bool hasMipmappedRenderTextures = true;
    bool hasRenderToMipLevels = true;  // rendering to mip levels other than 0
    bool has3DTextures = false;
    bool has2DArrayTextures = false;
    bool hasCubemapArrays = false;
    bool has3DRenderTextures = false;      // rendering into 3-D and array slices
    bool hasRenderTo3DMips = true;         // false forbids mips on 3-D render textures
    int32_t npotSupport = 0;               // 0 none, 1 restricted, 2 full
    int32_t npotRenderTextureSupport = 0;  // 0 none, 1 restricted, 2 full
    bool compressedTexturesNeedPOT = false;
    bool hasLinearRendering = false;  // false makes the requirement check test the colour space
    bool hasComputeShaders = false;
    bool hasInstancing = false;
    bool clearLimitedToViewport = true;  // false: partial clears are drawn as quads
    bool hasAnisoFilter = false;
    bool hasMultiSample = false;             // multisampled render buffers
    bool hasMultiSampleAutoResolve = false;  // multisampled render-to-texture
    bool hasMultisampledRenderTextures = false;
    bool hasMultisampled2DArrayTextures = false;
    bool hasSampleMultisampledTextures = false;
    bool hasMultiviewMultisample = false;
    bool hasSeparateAlphaBlend = true;
    bool hasSeparateMRTBlend = false;  // per-target blend states
    bool hasBlendSub = true;
    bool hasBlendMinMax = false;
    bool hasBlendLogicOps = false;
    bool hasBlendAdvanced = false;
    bool hasBlendAdvancedCoherent = false;
    bool hasTimerQuery = false;
    bool hasStereoscopic3D = false;
    bool hasSRGB = false;
    bool hasDepthTextures = false;
    bool hasDepthStencilTextures = false;  // depth textures as render targets
    bool hasDepthTextureBesideColor = false;
    bool hasShadowMapTextures = false;  // shadow-map render textures
    bool hasNativeShadowMap = false;    // comparison samplers
    bool hasNativeShadowMapFiltering = false;
    bool hasNativeDepthTexture = false;
    bool hasHalfVertexFormat = false;        // half-float vertex components
    bool hasSignedByteVertexFormat = false;  // signed-byte vertex components
    bool needsColorByteSwizzle = false;      // 4-byte vertex colours in another byte order
    bool hasHalfFloatFiltering = false;
    bool hasFloatFiltering = false;
    bool hasSparseTextures = false;
    bool hasRenderTargetDiscard = false;
    bool hasGPUSkinning = false;
    bool hasTopLeftTextureOrigin = false;  // render textures are never drawn flipped; read-backs come top-down
    bool isES2Context = false;
    bool isDesktopGLContext = false;
    bool hasTextureStorage = false;
    bool subAllocateDynamicGeometry = false;
    bool drawsQuads = false;
    bool deviceGenerationFlag = false;  // the one flag OverrideCapsFlag writes
    uint32_t copyTextureSupport = 0;    // bits 0-4: the texture copy forms

    // Shadows, as the render loops read them.
    bool hasShadows = false;
    bool hasCubeShadowMaps = false;
    bool hasPointShadowsInColorFormat = false;
    bool hasDoubledShadowBias = false;
    bool hasNoSoftShadows = false;
    int32_t projectionEpsilonMillionths = 0;

    // Derived (SetUpDerivedFlags).
    bool supportsRenderingPath2 = false;
    bool supportsRenderingPath3 = false;  // false also drops "DEFERRED" shader passes

    bool alwaysClearWithQuad = false;  // partial and whole clears alike are drawn as quads

    // The OpenGL ES level the project requires: 1 ES 2.0, 2 ES 3.0, 3 and 4 ES 3.1.
    int32_t requiredGLESLevel = 0;
    // Program types the driver cannot run.
    int32_t unsupportedProgramTypes[kGraphicsCapsMaxProgramTypes] = {};
    int32_t unsupportedProgramTypeCount = 0;
    int32_t glMajorVersion = 0;
    int32_t glMinorVersion = 0;

    // One flag per RenderTextureFormat: random writes (image load/store) work.
    bool supportsRandomWriteFormat[kGraphicsCapsRenderTextureFormatCount] = {};

    GLDeviceCaps gles;
    MetalDeviceCaps metal;

    bool HasRandomWriteTargets() const { return maxRandomWriteTargets > 0; }
    bool SupportsTextureFormat(int format) const;
    bool SupportsRenderTextureFormat(int format) const;
    bool IsGLESProgramTypeSupported(int programType) const;

    // Empty when the GPU can run the project; otherwise the message to show.
    // rendererID is the real device's renderer; activeColorSpace 1 is linear.
    core::string CheckRequirements(int rendererID, int activeColorSpace) const;
    // Computes the derived rendering-path flags (physicalMemoryMB 0: not
    // known), then runs the graphicsCapsInitialized callbacks.
    void SetUpDerivedFlags(int physicalMemoryMB);
    // Empties the five text fields, releasing their memory.
    void ClearTexts();
};

GraphicsCaps& GetGraphicsCaps();

// Completes the record for a new device: SetUpDerivedFlags with the
// machine's physical memory.
void FinaliseGraphicsCaps(GraphicsCaps& caps);
// Frees what the record holds (at device destruction).
void ReleaseGraphicsCaps();
// Puts the process-wide record back to its defaults (device creation before a
// back end detects anew; tests).
void ResetGraphicsCaps();
