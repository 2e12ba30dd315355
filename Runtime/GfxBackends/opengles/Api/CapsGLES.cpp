#include "Runtime/GfxBackends/opengles/Api/CapsGLES.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/CommandLine.h"
#include "Runtime/GfxBackends/opengles/Api/GraphicsApiGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
bool Contains(const char* text, const char* part)
{
    return text != nullptr && std::strstr(text, part) != nullptr;
}

int NextPowerOfTwo(int value)
{
    int result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}
}  // namespace

GLVersionInfoGLES ParseGLVersionString(const char* version)
{
    GLVersionInfoGLES info;
    if (version == nullptr)
        return info;
    // Up to three words separated by blanks (runs of blanks count as one);
    // the rest of the string after the third word is the fourth piece.
    const char* words[3] = {};
    std::size_t lengths[3] = {};
    int count = 0;
    const char* at = version;
    while (count < 3)
    {
        while (*at == ' ')
            ++at;
        if (*at == '\0')
            break;
        words[count] = at;
        while (*at != '\0' && *at != ' ')
            ++at;
        lengths[count] = std::size_t(at - words[count]);
        ++count;
    }
    while (*at == ' ')
        ++at;
    info.startsWithOpenGL = count >= 1 && lengths[0] == 6 && std::strncmp(words[0], "OpenGL", 6) == 0;
    if (count >= 3 && info.startsWithOpenGL && lengths[1] == 2 && std::strncmp(words[1], "ES", 2) == 0)
    {
        info.esVersion = std::atoi(words[2]);
        if (*at != '\0')
            info.driverBegin = at;
    }
    return info;
}

void DetectGLCaps(GraphicsApiGLES& api, GraphicsCaps& caps, int& level)
{
    GLDeviceCaps& g = caps.gles;
    g = GLDeviceCaps();
    const bool clamped = HasCommandLineArgument("force-clamped");
    g.isClampedMode = clamped;
    auto ext = [&](const char* name) { return !clamped && api.QueryExtension(name); };
    auto has = [&](const char* name) { return api.QueryExtension(name); };

    // Context level.
    const int requested = level;
    int major = 2;
    int minor = 0;
    if (requested != kGLContextLevelES20)
    {
        major = api.GetInteger(GL_MAJOR_VERSION);
        minor = api.GetInteger(GL_MINOR_VERSION);
    }
    caps.glMajorVersion = major;
    caps.glMinorVersion = minor;
    int supported;
    if (requested > kGLContextLevelES31AEP)
        supported = major == 4 ? 7 + minor : major == 3 ? (minor < 3 ? 5 : 6) : 12;
    else
        supported = major == 2 ? 1 : (major == 3 && minor == 0) ? 2 : 12;
    level = std::min(requested, supported);
    g.level = GLContextLevel(level);

    const bool es2 = level == kGLContextLevelES20;
    const bool es3 = level >= kGLContextLevelES30 && level <= kGLContextLevelES31AEP;
    const bool es31 = level == kGLContextLevelES31 || level == kGLContextLevelES31AEP;
    const bool aep = level == kGLContextLevelES31AEP;
    const bool es = level >= kGLContextLevelES20 && level <= kGLContextLevelES31AEP;
    const bool desktop = level >= kGLContextLevelGL32;
    auto atLeast = [&](int l) { return level >= l; };

    // Shader level and fixed values.
    caps.shaderCaps = es2 ? 30 : es3 ? (es31 ? 50 : 40) : level <= 7 ? 40 : level <= 9 ? 41 : 50;
    caps.defaultVertexChannels = 134;
    caps.videoMemoryMB = float(NextPowerOfTwo(std::max(1, GetPhysicalMemoryMB())) / 4);
    caps.graphicsTier = 1;  // no device generation on this platform: the newest tier the rule gives
    caps.hasRenderToMipLevels = true;

    // Strings.
    const char* vendor = api.GetDriverString(0);
    const char* renderer = api.GetDriverString(1);
    const char* version = api.GetDriverString(2);
    caps.vendorName = vendor;
    caps.rendererName = renderer;
    caps.apiVersionString = version;
    caps.driverVersionString = "n/a";
    const GLVersionInfoGLES versionInfo = ParseGLVersionString(version);
    g.esVersion = versionInfo.esVersion;
    if (versionInfo.driverBegin != nullptr)
        caps.driverVersionString = versionInfo.driverBegin;
    caps.fullVersionString = versionInfo.startsWithOpenGL ? core::string(version) : core::string("OpenGL ") + version;
    PrintConsole("Renderer: %s\n", renderer);
    PrintConsole("Vendor:   %s\n", vendor);
    PrintConsole("Version:  %s\n", version);
    PrintConsole("GLES:     %d\n", g.esVersion);
    core::string extensions = api.GetExtensionString();
    if (!extensions.empty() && extensions[0] == ' ')
        extensions.erase(0, 1);
    if (extensions.empty())
        PrintConsole("glGetString(GL_EXTENSIONS) - failure\n");
    else if (IsVerboseConsole())
    {
        // One per line: the list runs to kilobytes.
        std::replace(extensions.begin(), extensions.end(), ' ', '\n');
        PrintConsole("Extensions:\n");
        PrintConsoleLines(extensions.c_str());
    }
    else
    {
        int count = 0;
        for (size_t at = 0; at < extensions.size(); ++at)
            count += extensions[at] != ' ' && (at == 0 || extensions[at - 1] == ' ') ? 1 : 0;
        PrintConsole("Extensions: %d (listed in verbose mode)\n", count);
    }

    // Vendor flags.
    g.isVideoCoreGpu = Contains(renderer, "VideoCore");
    g.isPowerVRGpu = Contains(renderer, "PowerVR");
    g.isPowerVRGpu = true;  // every device counts as PowerVR
    g.isMaliGpu = Contains(renderer, "Mali");
    g.isAdrenoGpu = Contains(renderer, "Adreno");
    g.isTegraGpu = Contains(renderer, "Tegra");
    g.isIntelGpu = Contains(renderer, "Intel");
    g.isNvidiaGpu = Contains(renderer, "NVIDIA");
    g.isAMDGpu = Contains(renderer, "AMD") || Contains(renderer, "ATI");
    g.isVivanteGpu = Contains(vendor, "Vivante");
    if (es2)
        for (const char* name : {"Mali-200", "Mali-300", "Mali-400", "Mali-450", "Mali-470", "PowerVR SGX",
                                 "Adreno (TM) 2", "Tegra 3", "Tegra 4", "Vivante GC1000", "VideoCore IV", "Bluestacks"})
            if (Contains(renderer, name))
            {
                g.isES2Gpu = true;
                break;
            }
    g.hasAdrenoWorkarounds = g.isAdrenoGpu;
    g.hasPowerVRMaliWorkarounds = g.isPowerVRGpu || g.isMaliGpu;

    // Shader stages and languages.
    g.hasHighpFloatInFragmentShader = true;
    if (es2)
    {
        GLint range[2] = {0, 0};
        GLint precision = 0;
        if (api.gl.glGetShaderPrecisionFormat != nullptr)
            api.gl.glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
        g.hasHighpFloatInFragmentShader = range[0] != 0 || range[1] != 0 || precision != 0;
    }
    g.hasShaderTextureLOD = es2 ? has("GL_EXT_shader_texture_lod") : true;
    if (desktop)
        g.hasGeometryShader = true;
    else if (clamped && !aep)
        g.hasGeometryShader = false;
    else
        g.hasGeometryShader =
            has("GL_ARB_geometry_shader4") || has("GL_OES_geometry_shader") || has("GL_EXT_geometry_shader");
    if (atLeast(7))
        g.hasTessellationShader = true;
    else if (clamped && !aep)
        g.hasTessellationShader = false;
    else
        g.hasTessellationShader =
            has("GL_ARB_tessellation_shader") || has("GL_OES_tessellation_shader") || has("GL_EXT_tessellation_shader");
    caps.hasComputeShaders = es31 || atLeast(10) ||
                             (ext("GL_ARB_compute_shader") && ext("GL_ARB_shader_image_load_store") &&
                              ext("GL_ARB_shader_storage_buffer_object"));
    g.hasClipDistance = desktop || ext("GL_EXT_clip_cull_distance");
    g.hasUniformBuffer = desktop || es3 || ext("GL_ARB_uniform_buffer_object");
    if (!g.hasUniformBuffer)
        caps.hasInstancing = false;
    else if (desktop)
        caps.hasInstancing = atLeast(8);
    else if (es3)
        caps.hasInstancing = true;
    else
        caps.hasInstancing = ext("GL_NV_draw_instanced") || ext("GL_EXT_draw_instanced") ||
                             ext("GL_ARB_draw_instanced") || ext("ANGLE_instanced_arrays");
    g.hasES30Compatibility = desktop && has("GL_ARB_ES3_compatibility");
    g.hasES31Compatibility = desktop && has("GL_ARB_ES3_1_compatibility");
    g.hasES20Compatibility = (atLeast(8) || es) ? true : ext("GL_ARB_ES2_compatibility");
    g.hasReadColorFormatQuery = es || ((atLeast(8) || ext("GL_ARB_ES2_compatibility")) && !g.isIntelGpu);
    g.requiresDrawBuffersForDepthOnly = desktop && (!has("GL_ARB_ES2_compatibility") || g.isIntelGpu || g.isAMDGpu);
    g.hasVertexArrayObject = atLeast(3);
    g.hasProgramPointSize = atLeast(2);
    g.hasTransformFeedbackSkinning = false;

    // Accepted program variants.
    int* types = g.supportedProgramTypes;
    int typeCount = 0;
    if (desktop)
    {
        types[typeCount++] = 6;
        if (atLeast(8))
            types[typeCount++] = 7;
        if (atLeast(10))
            types[typeCount++] = 8;
    }
    else if (es2)
        types[typeCount++] = 5;
    else
    {
        types[typeCount++] = 4;
        if (es31)
            types[typeCount++] = 3;
        if (aep)
            types[typeCount++] = 2;
    }
    g.supportedProgramTypeCount = typeCount;

    // Textures and samplers.
    caps.npotSupport = (desktop || es3 || ext("GL_OES_texture_npot") || ext("GL_ARB_texture_non_power_of_two")) ? 2 : 1;
    caps.npotRenderTextureSupport = caps.npotSupport;
    caps.has3DTextures = es2 ? has("GL_OES_texture_3D") : true;
    caps.has2DArrayTextures = atLeast(2) && !g.isVivanteGpu;
    caps.has3DRenderTextures = caps.has3DTextures && caps.has2DArrayTextures;
    caps.hasCubemapArrays = atLeast(7) || ext("GL_ARB_texture_cube_map_array");
    if ((atLeast(9)) || es3)
        caps.hasTextureStorage = true;
    else if (clamped)
        caps.hasTextureStorage = false;
    else if (has("GL_ARB_texture_storage"))
        caps.hasTextureStorage = true;
    else if (has("GL_EXT_texture_storage"))
        caps.hasTextureStorage = !es2 || has("GL_APPLE_texture_max_level") || g.esVersion > 2;
    else
        caps.hasTextureStorage = false;
    g.hasTextureStorageES2 = es2 && caps.hasTextureStorage;
    g.hasTextureMaxLevel = es2 ? has("GL_APPLE_texture_max_level") : true;
    caps.hasMipMaxLevel = g.hasTextureMaxLevel;
    caps.hasMipLevelBias = desktop;
    g.hasSamplerObject = atLeast(6) || es3 || ext("GL_ARB_sampler_objects");
    caps.hasSparseTextures = ext("GL_ARB_sparse_texture") || ext("GL_EXT_sparse_texture");
    g.hasTextureBuffer = atLeast(10) || (es31 && ext("GL_EXT_texture_buffer"));
    g.hasDirectStateAccess = level == 12 || ext("GL_EXT_direct_state_access") || ext("GL_ARB_direct_state_access");
    g.hasCopyImage =
        atLeast(10) || aep || ext("GL_ARB_copy_image") || ext("GL_OES_copy_image") || ext("GL_EXT_copy_image");
    caps.copyTextureSupport = g.hasCopyImage ? 31u : 0u;
    g.hasInternalFormatQuery = atLeast(10) || ext("GL_ARB_internalformat_query2");
    caps.hasHalfFloatFiltering = !es2 || has("GL_OES_texture_half_float_linear") || has("GL_ARB_texture_float");
    caps.hasFloatFiltering = desktop || has("GL_OES_texture_float_linear") || has("GL_ARB_texture_float");
    caps.hasSRGB = desktop || es3 || (ext("GL_EXT_sRGB") && ext("GL_EXT_pvrtc_sRGB"));
    caps.hasLinearRendering = caps.hasSRGB;
    g.hasSRGBDecode = ext("GL_EXT_texture_sRGB_decode");
    g.hasSRGBWriteControl = false;
    if (Contains(renderer, "Radeon HD 2") || Contains(renderer, "Radeon HD 3") || Contains(renderer, "Radeon HD 4"))
        g.bgraSwizzleMode = 0;
    else if (level == 2 || level == 3 || level == 4 || atLeast(6))
        g.bgraSwizzleMode = 2;
    else if (level == 5)
        g.bgraSwizzleMode = 1;
    else if (ext("GL_ARB_texture_swizzle") || ext("GL_EXT_texture_swizzle"))
        g.bgraSwizzleMode = 2;
    else if (ext("GL_APPLE_texture_format_BGRA8888") || ext("GL_EXT_texture_format_BGRA8888") ||
             ext("GL_IMG_texture_format_BGRA8888"))
        g.bgraSwizzleMode = 1;
    else
        g.bgraSwizzleMode = 0;
    caps.hasDepthTextures = !es2 || has("GL_OES_depth_texture") || has("GL_GOOGLE_depth_texture") ||
                            has("WEBGL_depth_texture") || has("GL_WEBGL_depth_texture") || has("GL_ARB_depth_texture");
    caps.hasNativeDepthTexture = caps.hasDepthTextures;
    g.hasNoDepthCubeMaps = es2 && g.isAdrenoGpu && !has("GL_OES_depth_texture_cube_map");
    // Depth comparison samplers are core from OpenGL ES 3.0 on.
    caps.hasNativeShadowMap = !es2 || has("GL_EXT_shadow_samplers");
    caps.hasNativeShadowMapFiltering = caps.hasNativeShadowMap;
    caps.hasShadowMapTextures = caps.hasNativeShadowMap;
    // Realtime shadows draw casters into depth textures; point lights keep
    // their distances in a colour cube map (ARGB32-encoded where no float
    // format renders, decided when the map is made).
    caps.hasShadows = caps.hasDepthTextures;
    caps.hasCubeShadowMaps = caps.hasDepthTextures;
    g.hasDepth24 = es2 ? has("GL_OES_depth24") : true;
    g.hasPackedDepthStencil =
        atLeast(2) ? true : (has("GL_OES_packed_depth_stencil") || has("GL_EXT_packed_depth_stencil"));
    caps.hasDepthStencilTextures = caps.hasDepthTextures && g.hasPackedDepthStencil && !g.hasNoDepthCubeMaps;
    caps.hasStereoscopic3D = desktop && api.GetInteger(GL_STEREO) == 1;

    // Limits.
    const int units = std::min(api.GetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 32);
    caps.maxTextureUnits = units;
    caps.maxTextureImageUnits = units;
    g.hasVertexTextures = api.GetInteger(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0;
    caps.maxTextureSize = api.GetInteger(GL_MAX_TEXTURE_SIZE);
    caps.maxCubemapSize = api.GetInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    caps.maxTextureArraySlices = caps.has2DArrayTextures ? api.GetInteger(GL_MAX_ARRAY_TEXTURE_LAYERS) : 1;
    caps.maxRenderTextureSize = api.GetInteger(GL_MAX_RENDERBUFFER_SIZE);
    if (ext("GL_EXT_texture_filter_anisotropic") || ext("WEBKIT_EXT_texture_filter_anisotropic"))
        caps.maxAnisoLevel = float(api.GetInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT));
    else
        caps.maxAnisoLevel = 1.0f;
    caps.hasAnisoFilter = caps.maxAnisoLevel > 1.0f;
    g.hasDrawBuffers =
        atLeast(2) || has("WEBGL_draw_buffers") || (has("GL_NV_draw_buffers") && has("GL_NV_fbo_color_attachments"));
    g.maxColorAttachments = g.hasDrawBuffers ? std::clamp(api.GetInteger(GL_MAX_COLOR_ATTACHMENTS), 1, 8) : 1;
    caps.renderTargetCount = g.maxColorAttachments;
    const int attributes = api.GetInteger(GL_MAX_VERTEX_ATTRIBS);
    g.maxVertexAttributes = attributes >= 16 ? 15 : attributes;
    g.maxVertexUniformComponents =
        es2 ? api.GetInteger(GL_MAX_VERTEX_UNIFORM_VECTORS) * 4 : api.GetInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    if (g.hasUniformBuffer)
    {
        g.maxUniformBlockSize = api.GetInteger(GL_MAX_UNIFORM_BLOCK_SIZE);
        g.maxUniformBufferBindings = std::min(api.GetInteger(GL_MAX_UNIFORM_BUFFER_BINDINGS), 64);
    }
    caps.maxRandomWriteTargets = 0;
    if (caps.hasComputeShaders)
    {
        g.maxStorageBufferBindings = std::min(api.GetInteger(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 24);
        g.maxAtomicCounterBufferBindings = std::min(api.GetInteger(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), 8);
        caps.maxRandomWriteTargets = std::min(g.maxStorageBufferBindings, api.GetInteger(GL_MAX_IMAGE_UNITS));
    }
    if (es2)
        g.maxTransformFeedbackBuffers = 0;
    else if (atLeast(7))
        g.maxTransformFeedbackBuffers = std::min(api.GetInteger(0x8E70), 4);  // GL_MAX_TRANSFORM_FEEDBACK_BUFFERS
    else
        g.maxTransformFeedbackBuffers = ext("GL_ARB_transform_feedback3") ? std::min(api.GetInteger(0x8E70), 4) : 1;

    // Framebuffers.
    caps.hasMultiSampleAutoResolve =
        ext("GL_EXT_multisampled_render_to_texture") || ext("GL_IMG_multisampled_render_to_texture");
    if (atLeast(2))
        caps.hasMultiSample = true;
    else if (caps.hasMultiSampleAutoResolve)
        caps.hasMultiSample = true;
    else if (ext("GL_ARB_framebuffer_object") || ext("GL_APPLE_framebuffer_multisample"))
        caps.hasMultiSample = true;
    else if (ext("GL_NV_framebuffer_multisample"))
        caps.hasMultiSample = ext("GL_NV_framebuffer_blit");
    else
        caps.hasMultiSample = false;
    if (es2 && !caps.hasMultiSample && !caps.hasMultiSampleAutoResolve)
        g.maxSamples = 1;
    else
    {
        g.maxSamples = has("GL_IMG_multisampled_render_to_texture") ? api.GetInteger(GL_MAX_SAMPLES_IMG)
                                                                    : api.GetInteger(GL_MAX_SAMPLES);
        if (g.maxSamples == 0)
        {
            caps.hasMultiSample = caps.hasMultiSampleAutoResolve = false;
            g.maxSamples = 1;
        }
    }
    caps.hasMultisampledRenderTextures = caps.hasMultiSample;
    g.hasFramebufferBlit =
        desktop || es3 || (ext("GL_NV_framebuffer_blit") && ext("GL_NV_read_buffer")) || ext("GL_ARB_framebuffer_blit");
    g.hasMultisampleResolve = g.hasFramebufferBlit || has("GL_APPLE_framebuffer_multisample");
    g.hasMultisampleBlitScaled = ext("GL_EXT_framebuffer_multisample_blit_scaled");
    g.hasInvalidateFramebuffer =
        atLeast(10) || es3 || ext("GL_ARB_invalidate_subdata") || ext("GL_EXT_discard_framebuffer");
    caps.hasRenderTargetDiscard = g.hasInvalidateFramebuffer;
    g.framebufferTarget = (g.hasMultisampleResolve && g.isVivanteGpu) ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    g.backBufferColorFormat = 0;
    if (es && api.GetInteger(GL_RED_BITS) == 5 && api.GetInteger(GL_GREEN_BITS) == 6 &&
        api.GetInteger(GL_BLUE_BITS) == 5)
        g.backBufferColorFormat = 4;
    g.hasMultiview = es3 && ext("GL_OVR_multiview");
    caps.hasMultiviewMultisample = es3 && ext("GL_OVR_multiview_multisampled_render_to_texture");

    // Buffers and drawing.
    g.hasBufferMapping = desktop || ext("GL_OES_mapbuffer") || ext("GL_ARB_vertex_buffer_object");
    g.hasBufferMapRange = desktop || es3 || ext("GL_EXT_map_buffer_range") || ext("GL_ARB_map_buffer_range");
    g.hasBufferCopy = desktop || es3 || ext("GL_ARB_copy_buffer");
    g.bufferUpdateMode = g.hasBufferCopy ? 2 : 1;
    caps.hasHalfVertexFormat = desktop || es3 || ext("GL_OES_vertex_half_float");
    g.hasIndirectDraw = atLeast(7) || es31 || ext("GL_ARB_draw_indirect");
    g.hasDrawBaseVertex = desktop || ext("GL_EXT_draw_elements_base_vertex") ||
                          ext("GL_OES_draw_elements_base_vertex") || ext("GL_ARB_draw_elements_base_vertex");
    caps.hasSeparateMRTBlend = atLeast(7) || (desktop && has("GL_ARB_draw_buffers_blend"));
    caps.hasBlendMinMax = es2 ? has("GL_EXT_blend_minmax") : true;
    caps.hasBlendAdvanced =
        (clamped && !aep) ? false : (has("GL_KHR_blend_equation_advanced") || has("GL_NV_blend_equation_advanced"));
    if (clamped)
        caps.hasBlendAdvancedCoherent = false;
    else
        caps.hasBlendAdvancedCoherent =
            has("GL_KHR_blend_equation_advanced_coherent") || has("GL_NV_blend_equation_advanced_coherent");

    // Debug and queries.
    g.hasDebugLabel = has("GL_EXT_debug_label");
    g.hasDisjointTimerQuery =
        !(g.isNvidiaGpu || g.isTegraGpu || g.isAdrenoGpu || clamped) && has("GL_EXT_disjoint_timer_query");
    caps.hasTimerQuery = atLeast(6) || ext("GL_ARB_timer_query") || ext("GL_NV_timer_query") || g.hasDisjointTimerQuery;
    g.hasNVDepthNonLinear = ext("GL_NV_depth_nonlinear");
    g.hasNVCoverageSample = ext("GL_NV_coverage_sample");
    caps.isDesktopGLContext = desktop || HasCommandLineArgument("force-desktop-glcontext");
    caps.isES2Context = es2;
    caps.hasGPUSkinning = false;

    // Compressed and other texture-format families.
    g.hasS3TC = desktop || ext("GL_EXT_texture_compression_s3tc") || ext("WEBGL_compressed_texture_s3tc") ||
                ext("WEBKIT_WEBGL_compressed_texture_s3tc");
    g.hasRGTC = desktop || ext("GL_ARB_texture_compression_rgtc") || ext("GL_EXT_texture_compression_rgtc");
    g.hasBPTC = atLeast(9) || ext("GL_ARB_texture_compression_bptc");
    g.hasPVRTC = ext("GL_IMG_texture_compression_pvrtc") || ext("WEBGL_compressed_texture_pvrtc");
    g.hasATC = ext("GL_AMD_compressed_ATC_texture") || ext("GL_ATI_texture_compression_atitc") ||
               ext("WEBGL_compressed_texture_atc");
    g.hasASTC = (clamped && !aep)
                    ? false
                    : (has("GL_KHR_texture_compression_astc_ldr") || has("WEBGL_compressed_texture_astc_ldr"));
    if (g.isAMDGpu)
        g.hasETC2 = false;
    else
        g.hasETC2 = atLeast(10) || es3 || ext("GL_ARB_ES3_compatibility") || ext("WEBGL_compressed_texture_es3");
    g.hasETC1 = ext("GL_OES_compressed_ETC1_RGB8_texture") || ext("WEBGL_compressed_texture_etc1");
    g.hasTextureRG = desktop || es3 || ext("GL_EXT_texture_rg") || ext("GL_ARB_texture_rg");
    g.hasTextureFloat = desktop || es3 || ext("GL_OES_texture_float") || ext("GL_ARB_texture_float");
    g.hasTextureHalf = desktop || es3 || ext("GL_OES_texture_half_float") || ext("GL_ARB_texture_float");
    g.hasTextureNorm16 = !es || has("GL_EXT_texture_norm16");

    bool* f = caps.supportsTextureFormat;
    std::fill(f, f + 64, false);
    for (int format : {1, 3, 4, 7, 13, 21})
        f[format] = true;
    f[8] = desktop;
    f[9] = g.hasTextureNorm16 && g.bgraSwizzleMode == 2;
    f[10] = f[11] = f[12] = g.hasS3TC;
    f[14] = g.bgraSwizzleMode != 0;
    f[15] = f[16] = g.hasTextureHalf && g.hasTextureRG;
    f[17] = g.hasTextureHalf;
    f[18] = f[19] = g.hasTextureFloat && g.hasTextureRG;
    f[20] = g.hasTextureFloat;
    f[22] = !es2;
    f[24] = f[25] = g.hasBPTC;
    f[26] = f[27] = g.hasRGTC;
    for (int format = 30; format <= 33; ++format)
        f[format] = g.hasPVRTC;
    f[34] = g.hasETC2 || g.hasETC1;
    f[35] = f[36] = g.hasATC;
    for (int format = 41; format <= 47; ++format)
        f[format] = g.hasETC2;
    for (int format = 48; format <= 59; ++format)
        f[format] = g.hasASTC;

    // Random writes.
    std::fill(std::begin(caps.supportsRandomWriteFormat), std::end(caps.supportsRandomWriteFormat), false);
    if (caps.hasComputeShaders)
    {
        for (int format : {0, 2, 11, 14, 17, 19})
            caps.supportsRandomWriteFormat[format] = true;
        if (desktop)
            for (int format : {8, 12, 13, 15, 16, 18})
                caps.supportsRandomWriteFormat[format] = true;
    }

    // Multisample counts: every power of two up to the maximum.
    std::uint32_t sampleMask = 1u << 1;
    for (int samples = 2; samples <= g.maxSamples && samples <= 16; samples *= 2)
        if (caps.hasMultiSample)
            sampleMask |= 1u << samples;
    for (int i = 0; i < kGraphicsCapsRenderTextureFormatCount; ++i)
        caps.supportedMSAASampleCounts[i] = caps.supportedMSAASampleCountsSRGB[i] = sampleMask;
    for (std::uint32_t& mask : caps.supportedDepthMSAASampleCounts)
        mask = sampleMask;
}

bool TestRenderTextureFormat(GraphicsApiGLES& api, const GraphicsCaps& caps, int renderTextureFormat)
{
    const FormatGLES row = api.GetTranslation().GetFormatForRenderTexture(renderTextureFormat, false);
    if (row <= 0)
        return false;
    const FormatDescGLES& desc = api.GetTranslation().GetFormatDesc(row);
    std::uint32_t texture = api.GenTexture();
    api.BindTexture(0, texture, GL_TEXTURE_2D);
    if (caps.hasTextureStorage && api.gl.glTexStorage2D != nullptr)
        api.gl.glTexStorage2D(GL_TEXTURE_2D, 1, desc.internalFormat, 16, 16);
    else
        api.gl.glTexImage2D(GL_TEXTURE_2D, 0, GLint(desc.internalFormat), 16, 16, 0, desc.externalFormat, desc.type,
                            nullptr);
    ContextObjectGLES framebuffer = api.CreateFramebuffer();
    api.BindFramebuffer(0, framebuffer);
    const GLenum target = caps.gles.framebufferTarget != 0 ? caps.gles.framebufferTarget : GL_FRAMEBUFFER;
    api.gl.glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = api.CheckFramebufferStatus(framebuffer, 0);
    api.BindFramebuffer(0, ContextObjectGLES{});
    api.BindTexture(0, 0, GL_TEXTURE_2D);
    api.DeleteTexture(texture);
    api.DeleteFramebuffer(framebuffer);
    return complete;
}

void DetectRenderTextureFormats(GraphicsApiGLES& api, GraphicsCaps& caps)
{
    const GLDeviceCaps& g = caps.gles;
    const bool clamped = g.isClampedMode;
    const int level = g.level;
    const bool es2 = level == kGLContextLevelES20;
    const bool desktop = level >= kGLContextLevelGL32;
    const bool es3 = level >= kGLContextLevelES30 && level <= kGLContextLevelES31AEP;
    auto ext = [&](const char* name) { return !clamped && api.QueryExtension(name); };
    auto familyRule = [&](bool extension) { return (desktop || es3) ? true : clamped ? false : extension; };

    const bool floatRenderable =
        familyRule(ext("GL_EXT_color_buffer_float") || ext("GL_ARB_texture_float") || ext("WEBGL_color_buffer_float"));
    const bool halfRenderable = familyRule(ext("GL_EXT_color_buffer_half_float") || ext("GL_ARB_texture_float"));
    const bool packedFloatRenderable =
        familyRule((ext("GL_APPLE_color_buffer_packed_float") && ext("GL_APPLE_texture_packed_float")) ||
                   ext("GL_EXT_packed_float"));
    const bool rgb10a2 = es2 ? api.QueryExtension("GL_EXT_texture_type_2_10_10_10_REV") : true;
    const bool rg = g.hasTextureRG;
    auto test = [&](int format) { return TestRenderTextureFormat(api, caps, format); };

    bool* r = caps.supportsRenderTextureFormat;
    r[0] = true;
    r[1] = caps.hasDepthTextures;
    r[3] = caps.hasNativeShadowMap;
    r[4] = test(4);
    r[5] = test(5);
    r[6] = test(6);
    r[2] = halfRenderable && test(2);
    r[8] = rgb10a2 && test(8);
    r[11] = floatRenderable && test(11);
    r[12] = rg && floatRenderable && test(12);
    r[14] = rg && floatRenderable && test(14);
    r[13] = rg && halfRenderable && test(13);
    r[15] = rg && halfRenderable && test(15);
    r[16] = rg;
    for (int format : {17, 18, 19})
        r[format] = !es2 && test(format);
    r[10] = r[23] = desktop || api.QueryExtension("GL_EXT_texture_norm16");
    r[22] = packedFloatRenderable && test(22);
    r[24] = !es2;
    r[25] = rg && test(25);
}
