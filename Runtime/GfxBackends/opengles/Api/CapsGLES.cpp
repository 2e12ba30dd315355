// Capability detection of the OpenGL ES back end.
//
// Sections: the context every rule reads (the level used as a set, how
// extensions are asked); the rows, one per capability that is core at some
// levels and otherwise comes with an extension; the rules a row cannot state,
// by area (level, driver strings, vendor, shaders, textures, limits,
// framebuffers, drawing and queries, texture formats, sample counts); the
// detection in that order; the render-texture format tests.

#include "Runtime/GfxBackends/opengles/Api/CapsGLES.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/CommandLine.h"
#include "Runtime/GfxBackends/opengles/Api/GraphicsApiGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// A null text counts as containing nothing, so the rules can search the vendor and renderer names
// without a null test of their own. The match is case-sensitive and may start anywhere in the
// text.
bool Contains(const char* text, const char* part)
{
    return text != nullptr && std::strstr(text, part) != nullptr;
}

// Rounds up by doubling from 1: 3000 gives 4096, 4096 stays 4096, and zero or a negative value
// gives 1.
int NextPowerOfTwo(int value)
{
    int result = 1;
    // The bound keeps the shift inside a signed int. A value above 1 << 30 therefore gets 1 << 30,
    // which is smaller than the value itself.
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

// --- The context the rules read ------------------------------------------------------------------

// Context levels as a set, one bit per GLContextLevel: a capability is core
// at the levels of its set.
using LevelSet = std::uint16_t;
// Sets the bits from `first` up to the GL 4.5 level by subtracting two powers of two. With a top
// level of 12 and first = 10 that is 8192 - 1024 = 7168, the bits 10, 11 and 12. The set has 16
// bits, so the top level may not exceed 15, and a level added after GL 4.5 has to move this bound
// and the one in In().
constexpr LevelSet LevelsFrom(int first)
{
    return LevelSet((1u << (kGLContextLevelGL45 + 1)) - (1u << first));
}
// In a row's coreLevels this makes the capability depend on extensions alone; in extensionLevels
// it means the driver is not asked at all.
constexpr LevelSet kNoLevel = 0;
constexpr LevelSet kEveryLevel = LevelsFrom(kGLContextLevelNone);
constexpr LevelSet kES2 = LevelSet(1u << kGLContextLevelES20);
// Takes the levels from ES 2.0 up to the one before GL 3.2, so the enum has to keep the ES levels
// together and below the desktop ones.
constexpr LevelSet kES = LevelsFrom(kGLContextLevelES20) & ~LevelsFrom(kGLContextLevelGL32);
// Covers the ES levels above 2.0, so ES 3.1 and AEP are in it too. In the same way kES31 includes
// the AEP level.
constexpr LevelSet kES3 = kES & ~kES2;
constexpr LevelSet kES31 = kES & LevelsFrom(kGLContextLevelES31);
constexpr LevelSet kAEP = LevelSet(1u << kGLContextLevelES31AEP);
constexpr LevelSet kDesktop = LevelsFrom(kGLContextLevelGL32);
// Unlike kDesktop | kES3, this set also holds the None level.
constexpr LevelSet kNotES2 = kEveryLevel & ~kES2;

// How a rule asks for its extensions.
enum class ExtensionQuery
{
    kHiddenWhenClamped,          // "force-clamped" grants only what the level has
    kAlwaysAsked,                // asked in clamped mode too
    kHiddenWhenClampedBelowAEP,  // clamped mode grants it only at the AEP level
};

// What the rules share while one detection runs: the API object to ask, the mode, the level with
// its derived flags, and the driver strings. Constructed from the API alone it stands at level
// None with null strings, so SetLevel has to run before a rule reads a flag.
struct CapsContextGLES
{
    GraphicsApiGLES& api;
    // While this is set, Ext() denies extensions without asking the driver; Has() is unaffected.
    bool clamped = false;
    int level = kGLContextLevelNone;
    // These overlap and are not a single choice: at the AEP level es, es3, es31 and aep are all
    // true. A rule that tells them apart has to test the narrower flag first.
    bool es2 = false, es3 = false, es31 = false, aep = false, es = false, desktop = false;
    const char* vendor = nullptr;
    const char* renderer = nullptr;

    // The one place that sets the flags, so that they cannot drift from `level`. Assigning `level`
    // directly would leave them stale.
    void SetLevel(int value)
    {
        level = value;
        es2 = In(kES2);
        es3 = In(kES3);
        es31 = In(kES31);
        aep = In(kAEP);
        es = In(kES);
        desktop = In(kDesktop);
    }
    // The range test comes first because shifting by a negative or too large level is undefined;
    // such a level belongs to no set.
    bool In(LevelSet levels) const { return level >= 0 && level <= kGLContextLevelGL45 && (levels >> level) & 1u; }
    // Compares enum order, in which desktop levels follow the ES ones.
    // AtLeast(kGLContextLevelES30) is therefore true on desktop as well, and
    // AtLeast(kGLContextLevelGL43) is false on ES.
    bool AtLeast(int first) const { return level >= first; }
    // An extension the detection may use: none in clamped mode.
    bool Ext(const char* name) const { return !clamped && api.QueryExtension(name); }
    // An extension asked whatever the mode.
    bool Has(const char* name) const { return api.QueryExtension(name); }
    // Turns a row's query mode into an answer. For an extension the driver reports, clamped mode
    // at ES 3.1 gives false, true and false for the three modes in the order below; at the AEP
    // level it gives false, true and true.
    bool Query(ExtensionQuery query, const char* name) const
    {
        switch (query)
        {
        case ExtensionQuery::kHiddenWhenClamped: return Ext(name);
        case ExtensionQuery::kAlwaysAsked: return Has(name);
        case ExtensionQuery::kHiddenWhenClampedBelowAEP: return (!clamped || aep) && Has(name);
        }
        return false;
    }
};

// --- Rows: extension or version -> capability -----------------------------------------------------

// One capability that is core at some levels and otherwise comes with any
// one of its extensions (asked only at `extensionLevels`):
//   field = level in coreLevels || (level in extensionLevels && any extension)
template <class Caps>
struct CapsRowGLES
{
    // A pointer to member lets one loop fill either caps structure; the row type is instantiated
    // once for GLDeviceCaps and once for GraphicsCaps.
    bool Caps::*field;
    LevelSet coreLevels;
    // Outside these levels the extensions are ignored even if the driver reports them.
    // hasTextureBuffer, for example, asks for GL_EXT_texture_buffer at ES 3.1 and AEP but not at a
    // desktop level below 4.3, where it is simply false.
    LevelSet extensionLevels;
    ExtensionQuery query;
    // Slots a row leaves out are null and are skipped. A sixth name in a row needs a larger array.
    const char* extensions[5];
};

// Short names for the query modes keep the columns of the tables below aligned.
constexpr ExtensionQuery kExt = ExtensionQuery::kHiddenWhenClamped;
constexpr ExtensionQuery kHas = ExtensionQuery::kAlwaysAsked;
constexpr ExtensionQuery kExtOrAEP = ExtensionQuery::kHiddenWhenClampedBelowAEP;

// clang-format off
const CapsRowGLES<GLDeviceCaps> kDeviceCapsRows[] = {
    // Shader stages and languages.
    {&GLDeviceCaps::hasShaderTextureLOD,      kNotES2,               kEveryLevel, kHas,      {"GL_EXT_shader_texture_lod"}},
    {&GLDeviceCaps::hasGeometryShader,        kDesktop,              kEveryLevel, kExtOrAEP, {"GL_ARB_geometry_shader4", "GL_OES_geometry_shader", "GL_EXT_geometry_shader"}},
    {&GLDeviceCaps::hasTessellationShader,    LevelsFrom(kGLContextLevelGL40), kEveryLevel, kExtOrAEP,
     {"GL_ARB_tessellation_shader", "GL_OES_tessellation_shader", "GL_EXT_tessellation_shader"}},
    {&GLDeviceCaps::hasClipDistance,          kDesktop,              kEveryLevel, kExt,      {"GL_EXT_clip_cull_distance"}},
    {&GLDeviceCaps::hasUniformBuffer,         kDesktop | kES3,       kEveryLevel, kExt,      {"GL_ARB_uniform_buffer_object"}},
    {&GLDeviceCaps::hasES30Compatibility,     kNoLevel,              kDesktop,    kHas,      {"GL_ARB_ES3_compatibility"}},
    {&GLDeviceCaps::hasES31Compatibility,     kNoLevel,              kDesktop,    kHas,      {"GL_ARB_ES3_1_compatibility"}},
    {&GLDeviceCaps::hasES20Compatibility,     kES | LevelsFrom(kGLContextLevelGL41), kEveryLevel, kExt, {"GL_ARB_ES2_compatibility"}},
    {&GLDeviceCaps::hasVertexArrayObject,     LevelsFrom(kGLContextLevelES31), kNoLevel, kExt, {}},
    {&GLDeviceCaps::hasProgramPointSize,      LevelsFrom(kGLContextLevelES30), kNoLevel, kExt, {}},
    // Textures and samplers.
    {&GLDeviceCaps::hasTextureMaxLevel,       kNotES2,               kEveryLevel, kHas,      {"GL_APPLE_texture_max_level"}},
    {&GLDeviceCaps::hasSamplerObject,         LevelsFrom(kGLContextLevelGL33) | kES3, kEveryLevel, kExt, {"GL_ARB_sampler_objects"}},
    {&GLDeviceCaps::hasTextureBuffer,         LevelsFrom(kGLContextLevelGL43), kES31, kExt, {"GL_EXT_texture_buffer"}},
    {&GLDeviceCaps::hasDirectStateAccess,     LevelSet(1u << kGLContextLevelGL45), kEveryLevel, kExt,
     {"GL_EXT_direct_state_access", "GL_ARB_direct_state_access"}},
    {&GLDeviceCaps::hasCopyImage,             LevelsFrom(kGLContextLevelGL43) | kAEP, kEveryLevel, kExt,
     {"GL_ARB_copy_image", "GL_OES_copy_image", "GL_EXT_copy_image"}},
    {&GLDeviceCaps::hasInternalFormatQuery,   LevelsFrom(kGLContextLevelGL43), kEveryLevel, kExt, {"GL_ARB_internalformat_query2"}},
    {&GLDeviceCaps::hasSRGBDecode,            kNoLevel,              kEveryLevel, kExt,      {"GL_EXT_texture_sRGB_decode"}},
    {&GLDeviceCaps::hasDepth24,               kNotES2,               kEveryLevel, kHas,      {"GL_OES_depth24"}},
    {&GLDeviceCaps::hasPackedDepthStencil,    LevelsFrom(kGLContextLevelES30), kEveryLevel, kHas,
     {"GL_OES_packed_depth_stencil", "GL_EXT_packed_depth_stencil"}},
    // Framebuffers.
    {&GLDeviceCaps::hasMultisampleBlitScaled, kNoLevel,              kEveryLevel, kExt,      {"GL_EXT_framebuffer_multisample_blit_scaled"}},
    {&GLDeviceCaps::hasInvalidateFramebuffer, LevelsFrom(kGLContextLevelGL43) | kES3, kEveryLevel, kExt,
     {"GL_ARB_invalidate_subdata", "GL_EXT_discard_framebuffer"}},
    {&GLDeviceCaps::hasMultiview,             kNoLevel,              kES3,        kExt,      {"GL_OVR_multiview"}},
    // Buffers and drawing.
    {&GLDeviceCaps::hasBufferMapping,         kDesktop,              kEveryLevel, kExt,      {"GL_OES_mapbuffer", "GL_ARB_vertex_buffer_object"}},
    {&GLDeviceCaps::hasBufferMapRange,        kDesktop | kES3,       kEveryLevel, kExt,      {"GL_EXT_map_buffer_range", "GL_ARB_map_buffer_range"}},
    {&GLDeviceCaps::hasBufferCopy,            kDesktop | kES3,       kEveryLevel, kExt,      {"GL_ARB_copy_buffer"}},
    {&GLDeviceCaps::hasIndirectDraw,          LevelsFrom(kGLContextLevelGL40) | kES31, kEveryLevel, kExt, {"GL_ARB_draw_indirect"}},
    {&GLDeviceCaps::hasDrawBaseVertex,        kDesktop,              kEveryLevel, kExt,
     {"GL_EXT_draw_elements_base_vertex", "GL_OES_draw_elements_base_vertex", "GL_ARB_draw_elements_base_vertex"}},
    // Debug and queries.
    {&GLDeviceCaps::hasDebugLabel,            kNoLevel,              kEveryLevel, kHas,      {"GL_EXT_debug_label"}},
    {&GLDeviceCaps::hasNVDepthNonLinear,      kNoLevel,              kEveryLevel, kExt,      {"GL_NV_depth_nonlinear"}},
    {&GLDeviceCaps::hasNVCoverageSample,      kNoLevel,              kEveryLevel, kExt,      {"GL_NV_coverage_sample"}},
    // Compressed and other texture-format families.
    {&GLDeviceCaps::hasS3TC,                  kDesktop,              kEveryLevel, kExt,
     {"GL_EXT_texture_compression_s3tc", "WEBGL_compressed_texture_s3tc", "WEBKIT_WEBGL_compressed_texture_s3tc"}},
    {&GLDeviceCaps::hasRGTC,                  kDesktop,              kEveryLevel, kExt,
     {"GL_ARB_texture_compression_rgtc", "GL_EXT_texture_compression_rgtc"}},
    {&GLDeviceCaps::hasBPTC,                  LevelsFrom(kGLContextLevelGL42), kEveryLevel, kExt, {"GL_ARB_texture_compression_bptc"}},
    {&GLDeviceCaps::hasPVRTC,                 kNoLevel,              kEveryLevel, kExt,
     {"GL_IMG_texture_compression_pvrtc", "WEBGL_compressed_texture_pvrtc"}},
    {&GLDeviceCaps::hasATC,                   kNoLevel,              kEveryLevel, kExt,
     {"GL_AMD_compressed_ATC_texture", "GL_ATI_texture_compression_atitc", "WEBGL_compressed_texture_atc"}},
    {&GLDeviceCaps::hasASTC,                  kNoLevel,              kEveryLevel, kExtOrAEP,
     {"GL_KHR_texture_compression_astc_ldr", "WEBGL_compressed_texture_astc_ldr"}},
    {&GLDeviceCaps::hasETC1,                  kNoLevel,              kEveryLevel, kExt,
     {"GL_OES_compressed_ETC1_RGB8_texture", "WEBGL_compressed_texture_etc1"}},
    {&GLDeviceCaps::hasTextureRG,             kDesktop | kES3,       kEveryLevel, kExt,      {"GL_EXT_texture_rg", "GL_ARB_texture_rg"}},
    {&GLDeviceCaps::hasTextureFloat,          kDesktop | kES3,       kEveryLevel, kExt,      {"GL_OES_texture_float", "GL_ARB_texture_float"}},
    {&GLDeviceCaps::hasTextureHalf,           kDesktop | kES3,       kEveryLevel, kExt,      {"GL_OES_texture_half_float", "GL_ARB_texture_float"}},
    {&GLDeviceCaps::hasTextureNorm16,         kEveryLevel & ~kES,    kEveryLevel, kHas,      {"GL_EXT_texture_norm16"}},
};

// These rows land directly in GraphicsCaps, while the table above fills its `gles` part. Rows
// marked kHas still answer from extensions in clamped mode. hasMipLevelBias has no extension
// levels, so the level alone decides it; hasSeparateMRTBlend asks for its extension on desktop
// only, so it stays false on ES.
const CapsRowGLES<GraphicsCaps> kGraphicsCapsRows[] = {
    // Textures and samplers.
    {&GraphicsCaps::has3DTextures,            kNotES2,               kEveryLevel, kHas,      {"GL_OES_texture_3D"}},
    {&GraphicsCaps::hasCubemapArrays,         LevelsFrom(kGLContextLevelGL40), kEveryLevel, kExt, {"GL_ARB_texture_cube_map_array"}},
    {&GraphicsCaps::hasMipLevelBias,          kDesktop,              kNoLevel,    kExt,      {}},
    {&GraphicsCaps::hasSparseTextures,        kNoLevel,              kEveryLevel, kExt,      {"GL_ARB_sparse_texture", "GL_EXT_sparse_texture"}},
    {&GraphicsCaps::hasHalfFloatFiltering,    kNotES2,               kEveryLevel, kHas,
     {"GL_OES_texture_half_float_linear", "GL_ARB_texture_float"}},
    {&GraphicsCaps::hasFloatFiltering,        kDesktop,              kEveryLevel, kHas,      {"GL_OES_texture_float_linear", "GL_ARB_texture_float"}},
    {&GraphicsCaps::hasDepthTextures,         kNotES2,               kEveryLevel, kHas,
     {"GL_OES_depth_texture", "GL_GOOGLE_depth_texture", "WEBGL_depth_texture", "GL_WEBGL_depth_texture", "GL_ARB_depth_texture"}},
    // Depth comparison samplers are core from OpenGL ES 3.0 on.
    {&GraphicsCaps::hasNativeShadowMap,       kNotES2,               kEveryLevel, kHas,      {"GL_EXT_shadow_samplers"}},
    // Framebuffers.
    {&GraphicsCaps::hasMultiSampleAutoResolve, kNoLevel,             kEveryLevel, kExt,
     {"GL_EXT_multisampled_render_to_texture", "GL_IMG_multisampled_render_to_texture"}},
    {&GraphicsCaps::hasMultiviewMultisample,  kNoLevel,              kES3,        kExt,      {"GL_OVR_multiview_multisampled_render_to_texture"}},
    // Buffers and drawing.
    {&GraphicsCaps::hasHalfVertexFormat,      kDesktop | kES3,       kEveryLevel, kExt,      {"GL_OES_vertex_half_float"}},
    {&GraphicsCaps::hasSeparateMRTBlend,      LevelsFrom(kGLContextLevelGL40), kDesktop, kHas, {"GL_ARB_draw_buffers_blend"}},
    {&GraphicsCaps::hasBlendMinMax,           kNotES2,               kEveryLevel, kHas,      {"GL_EXT_blend_minmax"}},
    {&GraphicsCaps::hasBlendAdvanced,         kNoLevel,              kEveryLevel, kExtOrAEP,
     {"GL_KHR_blend_equation_advanced", "GL_NV_blend_equation_advanced"}},
    {&GraphicsCaps::hasBlendAdvancedCoherent, kNoLevel,              kEveryLevel, kExt,
     {"GL_KHR_blend_equation_advanced_coherent", "GL_NV_blend_equation_advanced_coherent"}},
};
// clang-format on

template <class Caps, std::size_t N>
void ApplyCapsRows(const CapsContextGLES& context, const CapsRowGLES<Caps> (&rows)[N], Caps& caps)
{
    // Rows are independent of one another, so their order in a table does not matter. Each one
    // writes its field, false included, and so replaces whatever the field held before.
    for (const CapsRowGLES<Caps>& row : rows)
    {
        bool value = context.In(row.coreLevels);
        // A core capability is settled without asking the driver.
        if (!value && context.In(row.extensionLevels))
            for (const char* extension : row.extensions)
                if (extension != nullptr && context.Query(row.query, extension))
                {
                    // One reported extension is enough, so the remaining names are not asked.
                    value = true;
                    break;
                }
        caps.*row.field = value;
    }
}

// --- Per-area rules that a row cannot state ------------------------------------------------------

// The level used: the smaller of the requested and the one the driver's
// version supports. Also stores the driver's version numbers.
int DetectContextLevel(GraphicsApiGLES& api, GraphicsCaps& caps, int requested)
{
    // An ES 2.0 request keeps 2.0 without asking, because GL_MAJOR_VERSION and GL_MINOR_VERSION
    // are not valid queries in an ES 2.0 context.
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
    // The results are level numbers, so this mapping has to follow the enum. For desktop, 4.x
    // becomes 7 + x and 3.x becomes 5 or, from 3.3 on, 6: a driver at 4.1 gives 8, and a request
    // for 12 is lowered to 8. For ES, 2.x gives 1 and 3.0 gives 2, while a later version gives 12,
    // which leaves the request as it is.
    if (requested > kGLContextLevelES31AEP)
        supported = major == 4 ? 7 + minor : major == 3 ? (minor < 3 ? 5 : 6) : 12;
    else
        supported = major == 2 ? 1 : (major == 3 && minor == 0) ? 2 : 12;
    return std::min(requested, supported);
}

// The fixed values, the driver's strings and their lines on the console.
void DescribeDriver(const CapsContextGLES& context, GraphicsCaps& caps)
{
    GraphicsApiGLES& api = context.api;
    GLDeviceCaps& g = caps.gles;
    // The flags es2 and es3 have to be tested before the numeric comparisons, since the ES levels
    // are also below 7 and would all end up at 40. On desktop, levels 5 to 7 give 40, 8 and 9 give
    // 41, and 10 and up give 50.
    caps.shaderCaps = context.es2          ? 30
                      : context.es3        ? (context.es31 ? 50 : 40)
                      : context.level <= 7 ? 40
                      : context.level <= 9 ? 41
                                           : 50;
    caps.defaultVertexChannels = 134;
    // An estimate from system memory, not a driver query: 3700 MB rounds up to 4096 and a quarter
    // of that is 1024. The division is done on integers, so a size of 1 or 2 MB would give 0.
    caps.videoMemoryMB = float(NextPowerOfTwo(std::max(1, GetPhysicalMemoryMB())) / 4);
    caps.graphicsTier = 1;  // no device generation on this platform: the newest tier the rule gives
    caps.hasRenderToMipLevels = true;

    const char* version = api.GetDriverString(2);
    caps.vendorName = context.vendor;
    caps.rendererName = context.renderer;
    caps.apiVersionString = version;
    caps.driverVersionString = "n/a";
    // The parser accepts a null string. The major ES version it finds is kept in `g.esVersion`,
    // which the texture storage rule reads later, so this has to run before DetectTextureCaps.
    const GLVersionInfoGLES versionInfo = ParseGLVersionString(version);
    g.esVersion = versionInfo.esVersion;
    // "n/a" stays in place when the version string has no text after the version number or is not
    // in the OpenGL ES form.
    if (versionInfo.driverBegin != nullptr)
        caps.driverVersionString = versionInfo.driverBegin;
    // Adds the prefix where the driver leaves it out: "4.1 Build 7" becomes "OpenGL 4.1 Build 7",
    // while "OpenGL ES 3.2" is kept as it is.
    caps.fullVersionString = versionInfo.startsWithOpenGL ? core::string(version) : core::string("OpenGL ") + version;
    PrintConsole("Renderer: %s\n", context.renderer);
    PrintConsole("Vendor:   %s\n", context.vendor);
    PrintConsole("Version:  %s\n", version);
    PrintConsole("GLES:     %d\n", g.esVersion);
    core::string extensions = api.GetExtensionString();
    // Drops a single leading blank, so that a list holding nothing else is reported as a failure
    // and verbose output does not start with an empty line.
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
        // Counts word starts, meaning a non-blank at the beginning or right after a blank, so
        // double or trailing blanks add nothing: "A  B " counts 2.
        for (size_t at = 0; at < extensions.size(); ++at)
            count += extensions[at] != ' ' && (at == 0 || extensions[at - 1] == ' ') ? 1 : 0;
        PrintConsole("Extensions: %d (listed in verbose mode)\n", count);
    }
}

// Vendor flags, from the renderer string (Vivante from the vendor string).
void DetectVendor(const CapsContextGLES& context, GLDeviceCaps& g)
{
    // The names are matched independently and several flags can be set at once; a renderer called
    // "NVIDIA Tegra 3" sets both the Tegra and the NVIDIA flag.
    const char* renderer = context.renderer;
    g.isVideoCoreGpu = Contains(renderer, "VideoCore");
    g.isPowerVRGpu = true;  // every device counts as PowerVR
    g.isMaliGpu = Contains(renderer, "Mali");
    g.isAdrenoGpu = Contains(renderer, "Adreno");
    g.isTegraGpu = Contains(renderer, "Tegra");
    g.isIntelGpu = Contains(renderer, "Intel");
    g.isNvidiaGpu = Contains(renderer, "NVIDIA");
    g.isAMDGpu = Contains(renderer, "AMD") || Contains(renderer, "ATI");
    g.isVivanteGpu = Contains(context.vendor, "Vivante");
    // Looked up on an ES 2.0 context only. The names work as partial matches, so "Adreno (TM) 2"
    // covers the models whose number starts with 2, such as "Adreno (TM) 225".
    if (context.es2)
        for (const char* name : {"Mali-200", "Mali-300", "Mali-400", "Mali-450", "Mali-470", "PowerVR SGX",
                                 "Adreno (TM) 2", "Tegra 3", "Tegra 4", "Vivante GC1000", "VideoCore IV", "Bluestacks"})
            if (Contains(renderer, name))
            {
                g.isES2Gpu = true;
                break;
            }
    g.hasAdrenoWorkarounds = g.isAdrenoGpu;
    g.hasPowerVRMaliWorkarounds = g.isPowerVRGpu || g.isMaliGpu;
}

void DetectShaderCaps(const CapsContextGLES& context, GraphicsCaps& caps)
{
    GraphicsApiGLES& api = context.api;
    GLDeviceCaps& g = caps.gles;
    // High precision in fragment shaders is optional only in ES 2.0, so the other levels need no
    // query.
    g.hasHighpFloatInFragmentShader = true;
    if (context.es2)
    {
        GLint range[2] = {0, 0};
        GLint precision = 0;
        if (api.gl.glGetShaderPrecisionFormat != nullptr)
            api.gl.glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
        // A driver without high precision reports zero for both range ends and for the precision.
        // The zeros set above also remain if the entry point is missing, so that case counts as
        // unsupported too.
        g.hasHighpFloatInFragmentShader = range[0] != 0 || range[1] != 0 || precision != 0;
    }
    // Core from ES 3.1 and from GL 4.3. Below that, all three extensions are needed together:
    // compute shaders alone could not write images or storage buffers. DetectLimits and
    // DetectTextureFormats read the result.
    caps.hasComputeShaders = context.es31 || context.AtLeast(kGLContextLevelGL43) ||
                             (context.Ext("GL_ARB_compute_shader") && context.Ext("GL_ARB_shader_image_load_store") &&
                              context.Ext("GL_ARB_shader_storage_buffer_object"));
    // Instancing is tied to uniform buffers, so the row for hasUniformBuffer has to be applied
    // first. A desktop context also needs level 4.1. The last branch is reached below ES 3.0 when
    // GL_ARB_uniform_buffer_object is reported; one of the four instancing extensions then
    // decides.
    if (!g.hasUniformBuffer)
        caps.hasInstancing = false;
    else if (context.desktop)
        caps.hasInstancing = context.AtLeast(kGLContextLevelGL41);
    else if (context.es3)
        caps.hasInstancing = true;
    else
        caps.hasInstancing = context.Ext("GL_NV_draw_instanced") || context.Ext("GL_EXT_draw_instanced") ||
                             context.Ext("GL_ARB_draw_instanced") || context.Ext("ANGLE_instanced_arrays");
    // The Intel exclusion applies to the desktop part alone; an ES context has the query whatever
    // the GPU.
    g.hasReadColorFormatQuery =
        context.es ||
        ((context.AtLeast(kGLContextLevelGL41) || context.Ext("GL_ARB_ES2_compatibility")) && !g.isIntelGpu);
    // Asks with Has(), so clamped mode does not change the answer. GL_ARB_ES2_compatibility lifts
    // the rule that a framebuffer's draw buffers must name existing attachments; Intel and AMD are
    // treated as still needing the explicit call.
    g.requiresDrawBuffersForDepthOnly =
        context.desktop && (!context.Has("GL_ARB_ES2_compatibility") || g.isIntelGpu || g.isAMDGpu);
    g.hasTransformFeedbackSkinning = false;

    // Accepted program variants, in order of preference.
    int* types = g.supportedProgramTypes;
    // Entries are appended and the count is stored at the end, so readers have to stop at
    // supportedProgramTypeCount. GL 4.3 gives 6, 7, 8; GL 4.1 gives 6, 7; ES 2.0 gives 5; AEP
    // gives 4, 3, 2.
    int typeCount = 0;
    if (context.desktop)
    {
        types[typeCount++] = 6;
        if (context.AtLeast(kGLContextLevelGL41))
            types[typeCount++] = 7;
        if (context.AtLeast(kGLContextLevelGL43))
            types[typeCount++] = 8;
    }
    else if (context.es2)
        types[typeCount++] = 5;
    else
    {
        types[typeCount++] = 4;
        if (context.es31)
            types[typeCount++] = 3;
        if (context.aep)
            types[typeCount++] = 2;
    }
    g.supportedProgramTypeCount = typeCount;
}

void DetectTextureCaps(const CapsContextGLES& context, GraphicsCaps& caps)
{
    GLDeviceCaps& g = caps.gles;
    // The value is 2 on desktop, from ES 3.0 on, or with one of the two extensions, and 1
    // otherwise. Render textures follow the same value.
    caps.npotSupport = (context.desktop || context.es3 || context.Ext("GL_OES_texture_npot") ||
                        context.Ext("GL_ARB_texture_non_power_of_two"))
                           ? 2
                           : 1;
    caps.npotRenderTextureSupport = caps.npotSupport;
    // Vivante GPUs are excluded even where the level has array textures, so the vendor flags have
    // to be set first. 3D render textures and the layer limit in DetectLimits follow from this.
    caps.has2DArrayTextures = context.AtLeast(kGLContextLevelES30) && !g.isVivanteGpu;
    caps.has3DRenderTextures = caps.has3DTextures && caps.has2DArrayTextures;
    // The order of the branches matters: the clamped test has to come before the Has() calls,
    // which would otherwise grant the extension in clamped mode.
    if (context.AtLeast(kGLContextLevelGL42) || context.es3)
        caps.hasTextureStorage = true;
    else if (context.clamped)
        caps.hasTextureStorage = false;
    else if (context.Has("GL_ARB_texture_storage"))
        caps.hasTextureStorage = true;
    else if (context.Has("GL_EXT_texture_storage"))
        caps.hasTextureStorage = !context.es2 || context.Has("GL_APPLE_texture_max_level") || g.esVersion > 2;
    else
        caps.hasTextureStorage = false;
    g.hasTextureStorageES2 = context.es2 && caps.hasTextureStorage;
    caps.hasMipMaxLevel = g.hasTextureMaxLevel;
    caps.copyTextureSupport = g.hasCopyImage ? 31u : 0u;
    // Below ES 3.0 both extensions are required, so GL_EXT_sRGB without the PVRTC one leaves sRGB,
    // and with it linear rendering, switched off.
    caps.hasSRGB = context.desktop || context.es3 || (context.Ext("GL_EXT_sRGB") && context.Ext("GL_EXT_pvrtc_sRGB"));
    caps.hasLinearRendering = caps.hasSRGB;
    g.hasSRGBWriteControl = false;

    const char* renderer = context.renderer;
    const int level = context.level;
    // Comes first so that these GPUs get 0 whatever the level. The texts are prefixes of model
    // names: "Radeon HD 4" also matches "Radeon HD 4850".
    if (Contains(renderer, "Radeon HD 2") || Contains(renderer, "Radeon HD 3") || Contains(renderer, "Radeon HD 4"))
        g.bgraSwizzleMode = 0;
    else if (level == 2 || level == 3 || level == 4 || level >= 6)
        g.bgraSwizzleMode = 2;
    else if (level == 5)
        g.bgraSwizzleMode = 1;
    else if (context.Ext("GL_ARB_texture_swizzle") || context.Ext("GL_EXT_texture_swizzle"))
        g.bgraSwizzleMode = 2;
    else if (context.Ext("GL_APPLE_texture_format_BGRA8888") || context.Ext("GL_EXT_texture_format_BGRA8888") ||
             context.Ext("GL_IMG_texture_format_BGRA8888"))
        g.bgraSwizzleMode = 1;
    else
        g.bgraSwizzleMode = 0;

    caps.hasNativeDepthTexture = caps.hasDepthTextures;
    // Set only for Adreno at ES 2.0 without the cube map extension. It also switches off
    // depth-stencil textures further down.
    g.hasNoDepthCubeMaps = context.es2 && g.isAdrenoGpu && !context.Has("GL_OES_depth_texture_cube_map");
    caps.hasNativeShadowMapFiltering = caps.hasNativeShadowMap;
    caps.hasShadowMapTextures = caps.hasNativeShadowMap;
    // Realtime shadows draw casters into depth textures; point lights keep
    // their distances in a colour cube map (ARGB32-encoded where no float
    // format renders, decided when the map is made).
    caps.hasShadows = caps.hasDepthTextures;
    caps.hasCubeShadowMaps = caps.hasDepthTextures;
    caps.hasDepthStencilTextures = caps.hasDepthTextures && g.hasPackedDepthStencil && !g.hasNoDepthCubeMaps;
    // GL_STEREO is not an ES query, so the desktop test has to come first to avoid a GL error.
    caps.hasStereoscopic3D = context.desktop && context.api.GetInteger(GL_STEREO) == 1;
}

void DetectLimits(const CapsContextGLES& context, GraphicsCaps& caps)
{
    GraphicsApiGLES& api = context.api;
    GLDeviceCaps& g = caps.gles;
    // The cap of 32 bounds what the rest of the back end sees: a driver offering 96 units is
    // reported as 32.
    const int units = std::min(api.GetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 32);
    caps.maxTextureUnits = units;
    caps.maxTextureImageUnits = units;
    g.hasVertexTextures = api.GetInteger(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0;
    caps.maxTextureSize = api.GetInteger(GL_MAX_TEXTURE_SIZE);
    caps.maxCubemapSize = api.GetInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    // The layer limit is queried only where array textures are used, since ES 2.0 does not know
    // it; otherwise one slice is reported. DetectTextureCaps has to have run.
    caps.maxTextureArraySlices = caps.has2DArrayTextures ? api.GetInteger(GL_MAX_ARRAY_TEXTURE_LAYERS) : 1;
    caps.maxRenderTextureSize = api.GetInteger(GL_MAX_RENDERBUFFER_SIZE);
    // The limit belongs to the extension and may be queried only with it. A level of 1 means no
    // anisotropy and makes hasAnisoFilter false.
    if (context.Ext("GL_EXT_texture_filter_anisotropic") || context.Ext("WEBKIT_EXT_texture_filter_anisotropic"))
        caps.maxAnisoLevel = float(api.GetInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT));
    else
        caps.maxAnisoLevel = 1.0f;
    caps.hasAnisoFilter = caps.maxAnisoLevel > 1.0f;
    // The two NV extensions are needed together: one selects several draw buffers, the other
    // provides the attachments for them.
    g.hasDrawBuffers = context.AtLeast(kGLContextLevelES30) || context.Has("WEBGL_draw_buffers") ||
                       (context.Has("GL_NV_draw_buffers") && context.Has("GL_NV_fbo_color_attachments"));
    // The clamp makes sure there is at least one colour target even if the driver answers 0, and
    // at most 8.
    g.maxColorAttachments = g.hasDrawBuffers ? std::clamp(api.GetInteger(GL_MAX_COLOR_ATTACHMENTS), 1, 8) : 1;
    caps.renderTargetCount = g.maxColorAttachments;
    const int attributes = api.GetInteger(GL_MAX_VERTEX_ATTRIBS);
    // Sixteen or more attributes are reported as 15, fewer as they are: 16 and 32 both give 15, 12
    // gives 12.
    g.maxVertexAttributes = attributes >= 16 ? 15 : attributes;
    // ES 2.0 counts this limit in vectors of four components, so 128 vectors become 512 and both
    // branches store the same unit.
    g.maxVertexUniformComponents = context.es2 ? api.GetInteger(GL_MAX_VERTEX_UNIFORM_VECTORS) * 4
                                               : api.GetInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    // Without uniform buffers these limits are not valid queries, so the fields keep the values
    // from the reset in DetectGLCaps.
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
        // A random write target may be a buffer or an image, so the smaller limit counts. With 96
        // storage bindings, cut to 24 above, and 8 image units the result is 8.
        caps.maxRandomWriteTargets = std::min(g.maxStorageBufferBindings, api.GetInteger(GL_MAX_IMAGE_UNITS));
    }
    constexpr GLenum kMaxTransformFeedbackBuffers = 0x8E70;  // GL_MAX_TRANSFORM_FEEDBACK_BUFFERS
    // ES 2.0 has no transform feedback. The number of buffers can be queried from GL 4.0 or with
    // the extension, and is cut to 4; the levels between are given one buffer.
    if (context.es2)
        g.maxTransformFeedbackBuffers = 0;
    else if (context.AtLeast(kGLContextLevelGL40) || context.Ext("GL_ARB_transform_feedback3"))
        g.maxTransformFeedbackBuffers = std::min(api.GetInteger(kMaxTransformFeedbackBuffers), 4);
    else
        g.maxTransformFeedbackBuffers = 1;
}

void DetectFramebufferCaps(const CapsContextGLES& context, GraphicsCaps& caps)
{
    GraphicsApiGLES& api = context.api;
    GLDeviceCaps& g = caps.gles;
    if (context.AtLeast(kGLContextLevelES30) || caps.hasMultiSampleAutoResolve)
        caps.hasMultiSample = true;
    else if (context.Ext("GL_ARB_framebuffer_object") || context.Ext("GL_APPLE_framebuffer_multisample"))
        caps.hasMultiSample = true;
    else if (context.Ext("GL_NV_framebuffer_multisample"))
        caps.hasMultiSample = context.Ext("GL_NV_framebuffer_blit");
    else
        caps.hasMultiSample = false;
    // GL_MAX_SAMPLES is unknown to plain ES 2.0, so without multisampling the query is skipped and
    // one sample is stored.
    if (context.es2 && !caps.hasMultiSample && !caps.hasMultiSampleAutoResolve)
        g.maxSamples = 1;
    else
    {
        // The IMG extension has its own enum for the limit.
        g.maxSamples = context.Has("GL_IMG_multisampled_render_to_texture") ? api.GetInteger(GL_MAX_SAMPLES_IMG)
                                                                            : api.GetInteger(GL_MAX_SAMPLES);
        // A driver that answers 0 has no usable multisampling, so both flags are withdrawn. The
        // copy into hasMultisampledRenderTextures has to stay after this.
        if (g.maxSamples == 0)
        {
            caps.hasMultiSample = caps.hasMultiSampleAutoResolve = false;
            g.maxSamples = 1;
        }
    }
    caps.hasMultisampledRenderTextures = caps.hasMultiSample;
    // On ES 2.0 the NV blit counts only with GL_NV_read_buffer, which selects the attachment to
    // read from.
    g.hasFramebufferBlit = context.desktop || context.es3 ||
                           (context.Ext("GL_NV_framebuffer_blit") && context.Ext("GL_NV_read_buffer")) ||
                           context.Ext("GL_ARB_framebuffer_blit");
    g.hasMultisampleResolve = g.hasFramebufferBlit || context.Has("GL_APPLE_framebuffer_multisample");
    caps.hasRenderTargetDiscard = g.hasInvalidateFramebuffer;
    // Only Vivante GPUs that can resolve get the draw target; the others use GL_FRAMEBUFFER.
    // TestRenderTextureFormat attaches its texture through this value.
    g.framebufferTarget = (g.hasMultisampleResolve && g.isVivanteGpu) ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    g.backBufferColorFormat = 0;
    // These queries describe the framebuffer bound at the time, so the back buffer has to be bound
    // during detection. Sizes of 5, 6 and 5 bits give 4, and another combination such as 8, 8, 8
    // leaves 0.
    if (context.es && api.GetInteger(GL_RED_BITS) == 5 && api.GetInteger(GL_GREEN_BITS) == 6 &&
        api.GetInteger(GL_BLUE_BITS) == 5)
        g.backBufferColorFormat = 4;
}

void DetectDrawingAndQueryCaps(const CapsContextGLES& context, GraphicsCaps& caps)
{
    GLDeviceCaps& g = caps.gles;
    g.bufferUpdateMode = g.hasBufferCopy ? 2 : 1;
    // The extension is ignored on NVIDIA, Tegra and Adreno GPUs and in clamped mode. hasTimerQuery
    // includes this flag, so it has to be computed first.
    g.hasDisjointTimerQuery = !(g.isNvidiaGpu || g.isTegraGpu || g.isAdrenoGpu || context.clamped) &&
                              context.Has("GL_EXT_disjoint_timer_query");
    caps.hasTimerQuery = context.AtLeast(kGLContextLevelGL33) || context.Ext("GL_ARB_timer_query") ||
                         context.Ext("GL_NV_timer_query") || g.hasDisjointTimerQuery;
    // The argument changes only this reported flag. The rules here read context.desktop, which
    // still comes from the level.
    caps.isDesktopGLContext = context.desktop || HasCommandLineArgument("force-desktop-glcontext");
    caps.isES2Context = context.es2;
    caps.hasGPUSkinning = false;
}

// Which texture formats sample, by TextureFormat value, from the format
// families; then the formats compute shaders write.
void DetectTextureFormats(const CapsContextGLES& context, GraphicsCaps& caps)
{
    GLDeviceCaps& g = caps.gles;
    // AMD GPUs are denied ETC2 even at levels where it is core, so the vendor test has to come
    // before the level test.
    if (g.isAMDGpu)
        g.hasETC2 = false;
    else
        g.hasETC2 = context.AtLeast(kGLContextLevelGL43) || context.es3 || context.Ext("GL_ARB_ES3_compatibility") ||
                    context.Ext("WEBGL_compressed_texture_es3");

    bool* f = caps.supportsTextureFormat;
    // Clears 64 entries so that a format no rule names is reported as unsupported; the array must
    // hold at least that many.
    std::fill(f, f + 64, false);
    for (int format : {1, 3, 4, 7, 13, 21})
        f[format] = true;
    f[8] = context.desktop;
    // Needs bgraSwizzleMode from DetectTextureCaps, which therefore has to run first. The format
    // needs both the 16-bit family and swizzling.
    f[9] = g.hasTextureNorm16 && g.bgraSwizzleMode == 2;
    f[10] = f[11] = f[12] = g.hasS3TC;
    f[14] = g.bgraSwizzleMode != 0;
    // One- and two-channel formats need the RG family as well as the half-float one; format 17
    // needs half floats alone. The float formats 18 to 20 follow the same pattern.
    f[15] = f[16] = g.hasTextureHalf && g.hasTextureRG;
    f[17] = g.hasTextureHalf;
    f[18] = f[19] = g.hasTextureFloat && g.hasTextureRG;
    f[20] = g.hasTextureFloat;
    f[22] = !context.es2;
    f[24] = f[25] = g.hasBPTC;
    f[26] = f[27] = g.hasRGTC;
    for (int format = 30; format <= 33; ++format)
        f[format] = g.hasPVRTC;
    // ETC2 decoders also read ETC1 data, so either family is enough.
    f[34] = g.hasETC2 || g.hasETC1;
    f[35] = f[36] = g.hasATC;
    for (int format = 41; format <= 47; ++format)
        f[format] = g.hasETC2;
    for (int format = 48; format <= 59; ++format)
        f[format] = g.hasASTC;

    std::fill(std::begin(caps.supportsRandomWriteFormat), std::end(caps.supportsRandomWriteFormat), false);
    if (caps.hasComputeShaders)
    {
        // Six formats are writable wherever compute shaders exist, and a desktop context adds six
        // more. Without compute shaders the list stays entirely false.
        for (int format : {0, 2, 11, 14, 17, 19})
            caps.supportsRandomWriteFormat[format] = true;
        if (context.desktop)
            for (int format : {8, 12, 13, 15, 16, 18})
                caps.supportsRandomWriteFormat[format] = true;
    }
}

// Multisample counts: every power of two up to the maximum.
void DetectSampleCounts(GraphicsCaps& caps)
{
    // Bit n stands for n samples, and bit 1 is set from the start because a single sample is
    // available even without multisampling. A maximum of 4 gives bits 1, 2 and 4, so 2 + 4 + 16 =
    // 22; a maximum of 6 gives the same mask, because 8 is above it.
    std::uint32_t sampleMask = 1u << 1;
    for (int samples = 2; samples <= caps.gles.maxSamples && samples <= 16; samples *= 2)
        if (caps.hasMultiSample)
            sampleMask |= 1u << samples;
    // No format is queried on its own: colour, sRGB and depth formats all get the same mask.
    for (int i = 0; i < kGraphicsCapsRenderTextureFormatCount; ++i)
        caps.supportedMSAASampleCounts[i] = caps.supportedMSAASampleCountsSRGB[i] = sampleMask;
    for (std::uint32_t& mask : caps.supportedDepthMSAASampleCounts)
        mask = sampleMask;
}
}  // namespace

// Splits the string in place without copying. "OpenGL ES 3.2 build 415" gives startsWithOpenGL,
// esVersion 3 and driverBegin at "build 415". A plain "4.1 Build 7" or a null string leaves the
// fields as constructed. driverBegin points into the argument and is valid only as long as that
// string is.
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
        // The string may end before the third word; `count` then tells how many entries of `words`
        // and `lengths` are valid.
        if (*at == '\0')
            break;
        words[count] = at;
        while (*at != '\0' && *at != ' ')
            ++at;
        lengths[count] = std::size_t(at - words[count]);
        ++count;
    }
    // Skips the blanks before the rest, so `at` is on the driver text or on the terminator.
    while (*at == ' ')
        ++at;
    // The length is compared too, because strncmp alone would also accept a longer word that
    // starts with "OpenGL".
    info.startsWithOpenGL = count >= 1 && lengths[0] == 6 && std::strncmp(words[0], "OpenGL", 6) == 0;
    if (count >= 3 && info.startsWithOpenGL && lengths[1] == 2 && std::strncmp(words[1], "ES", 2) == 0)
    {
        // atoi stops at the dot, so "3.2" gives 3.
        info.esVersion = std::atoi(words[2]);
        if (*at != '\0')
            info.driverBegin = at;
    }
    return info;
}

// Takes the requested level in `level` and returns the one used. The steps build on each other:
// the level and the driver strings come first, then the vendor flags and the rows, and then the
// area rules, which read the fields those have set. A GL context has to be current, since nearly
// every step queries the driver.
void DetectGLCaps(GraphicsApiGLES& api, GraphicsCaps& caps, int& level)
{
    GLDeviceCaps& g = caps.gles;
    // Resets only the `gles` part. Later steps leave some of its fields alone, such as the uniform
    // block limits without uniform buffers, and these must not keep values from an earlier
    // detection.
    g = GLDeviceCaps();
    CapsContextGLES context{api};
    context.clamped = HasCommandLineArgument("force-clamped");
    g.isClampedMode = context.clamped;
    level = DetectContextLevel(api, caps, level);
    g.level = GLContextLevel(level);
    // Has to come after the level is lowered to what the driver supports, or the flags would
    // describe the request instead.
    context.SetLevel(level);
    context.vendor = api.GetDriverString(0);
    context.renderer = api.GetDriverString(1);
    DescribeDriver(context, caps);
    DetectVendor(context, g);
    ApplyCapsRows(context, kDeviceCapsRows, g);
    ApplyCapsRows(context, kGraphicsCapsRows, caps);
    DetectShaderCaps(context, caps);
    DetectTextureCaps(context, caps);
    DetectLimits(context, caps);
    DetectFramebufferCaps(context, caps);
    DetectDrawingAndQueryCaps(context, caps);
    DetectTextureFormats(context, caps);
    DetectSampleCounts(caps);
}

// Asks the driver by trying: it creates a 16 x 16 texture of the format, attaches it to a
// temporary framebuffer and checks completeness. Afterwards the texture and framebuffer bindings
// are cleared, not restored, so the caller has to bind its own again.
bool TestRenderTextureFormat(GraphicsApiGLES& api, const GraphicsCaps& caps, int renderTextureFormat)
{
    const FormatGLES row = api.GetTranslation().GetFormatForRenderTexture(renderTextureFormat, false);
    // A row of zero or less means the translation has no GL format for this value, so nothing is
    // created.
    if (row <= 0)
        return false;
    const FormatDescGLES& desc = api.GetTranslation().GetFormatDesc(row);
    std::uint32_t texture = api.GenTexture();
    api.BindTexture(0, texture, GL_TEXTURE_2D);
    // Immutable storage takes just the internal format, while glTexImage2D also needs a matching
    // external format and type. The entry point is tested as well as the capability, since it may
    // be null.
    if (caps.hasTextureStorage && api.gl.glTexStorage2D != nullptr)
        api.gl.glTexStorage2D(GL_TEXTURE_2D, 1, desc.internalFormat, 16, 16);
    else
        api.gl.glTexImage2D(GL_TEXTURE_2D, 0, GLint(desc.internalFormat), 16, 16, 0, desc.externalFormat, desc.type,
                            nullptr);
    ContextObjectGLES framebuffer = api.CreateFramebuffer();
    api.BindFramebuffer(0, framebuffer);
    // Falls back to GL_FRAMEBUFFER while no target has been stored in the caps.
    const GLenum target = caps.gles.framebufferTarget != 0 ? caps.gles.framebufferTarget : GL_FRAMEBUFFER;
    api.gl.glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = api.CheckFramebufferStatus(framebuffer, 0);
    // Both objects are unbound before they are deleted, so neither binding still refers to them.
    api.BindFramebuffer(0, ContextObjectGLES{});
    api.BindTexture(0, 0, GL_TEXTURE_2D);
    api.DeleteTexture(texture);
    api.DeleteFramebuffer(framebuffer);
    return complete;
}

// Runs after DetectGLCaps on the same caps: it reads the stored level, clamped mode, texture
// storage, framebuffer target and format families. Cheap conditions come before test(), so a
// format that is already ruled out creates no GL objects.
void DetectRenderTextureFormats(GraphicsApiGLES& api, GraphicsCaps& caps)
{
    const GLDeviceCaps& g = caps.gles;
    // Rebuilds the context from the stored mode and level, so both detections follow the same
    // rules. The vendor and renderer strings stay null here, as no rule below reads them.
    CapsContextGLES context{api};
    context.clamped = g.isClampedMode;
    context.SetLevel(g.level);
    const bool es2 = context.es2;
    const bool desktop = context.desktop;
    auto ext = [&](const char* name) { return context.Ext(name); };
    // On desktop and from ES 3.0 on this only lets the format through to the test, which then
    // gives the real answer; below that, the extension has to be reported first. An ES 3.0 driver
    // without float rendering passes here and fails in test(11).
    auto familyRule = [&](bool extension) {
        return (desktop || context.es3) ? true : context.clamped ? false : extension;
    };

    const bool floatRenderable =
        familyRule(ext("GL_EXT_color_buffer_float") || ext("GL_ARB_texture_float") || ext("WEBGL_color_buffer_float"));
    const bool halfRenderable = familyRule(ext("GL_EXT_color_buffer_half_float") || ext("GL_ARB_texture_float"));
    const bool packedFloatRenderable =
        familyRule((ext("GL_APPLE_color_buffer_packed_float") && ext("GL_APPLE_texture_packed_float")) ||
                   ext("GL_EXT_packed_float"));
    // ES 2.0 needs an extension for this packed type; elsewhere it is core.
    const bool rgb10a2 = es2 ? context.Has("GL_EXT_texture_type_2_10_10_10_REV") : true;
    const bool rg = g.hasTextureRG;
    auto test = [&](int format) { return TestRenderTextureFormat(api, caps, format); };

    // Entries 7, 9, 20 and 21 are not written here and keep the value they had. Entries such as 0,
    // 16 and 24 are set from capabilities or fixed values without a trial framebuffer.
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
    // Asked with Has(), so clamped mode still reports these two formats where the extension
    // exists.
    r[10] = r[23] = desktop || context.Has("GL_EXT_texture_norm16");
    r[22] = packedFloatRenderable && test(22);
    r[24] = !es2;
    r[25] = rg && test(25);
}
