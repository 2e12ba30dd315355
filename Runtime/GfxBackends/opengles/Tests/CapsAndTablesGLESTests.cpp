/*
 * Checks what the API layer concludes about a driver and how engine values become GL values. The
 * first half scripts a fake driver (version numbers, extensions, limits, strings), runs the real
 * initialisation on it and reads the global graphics caps it fills. The second half skips
 * detection: it writes a few caps by hand, fills the translation tables from them and looks up
 * rows. Both halves change the same global caps, so a test has to set up its state before
 * detection or table filling, not after.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxBackends/opengles/Api/CapsGLES.h"
#include "Runtime/GfxBackends/opengles/Api/GraphicsApiGLES.h"
#include "Runtime/GfxBackends/opengles/Tests/FakeGLESFixture.h"
#include "Runtime/Textures/Image/TextureFormat.h"

namespace caps_and_tables_gles_tests
{
// The fake driver is configured first and Detect is called afterwards, since initialisation reads
// the driver's answers once and stores the results in the global caps.
class CapsGLESTest : public fake_gles::FakeGLESFixture
{
protected:
    // Runs the API layer's initialisation (entry points, detection, tables)
    // on the fake for the requested level; returns the level used.
    int Detect(int requested)
    {
        // A fresh object for each run, so no entry points carry over from an earlier one. Init
        // takes the level by reference and replaces it with the one it settled on.
        api = std::make_unique<GraphicsApiGLES>(&fake_gles::Resolve);
        int level = requested;
        api->Init(nullptr, level);
        return level;
    }

    std::unique_ptr<GraphicsApiGLES> api;
};

// The request also picks the family: a driver reporting 3.2 yields an ES level when ES is asked
// for and GL 3.2 when a desktop level is.
TEST_F(CapsGLESTest, TheLevelIsTheSmallerOfRequestedAndSupported)
{
    struct Case
    {
        int major, minor, requested, expected;
    };
    const Case cases[] = {
        {3, 0, kGLContextLevelES31, kGLContextLevelES30},  // ES 3.1 asked of a 3.0 driver
        {3, 2, kGLContextLevelES30, kGLContextLevelES30},  // 3.0 asked of a 3.2 driver
        {3, 1, kGLContextLevelES31AEP, kGLContextLevelES31AEP},
        {4, 3, kGLContextLevelGL45, kGLContextLevelGL43},  // desktop request lowered to the driver
        {3, 2, kGLContextLevelGL45, kGLContextLevelGL32},
    };
    for (const Case& c : cases)
    {
        // Without the reset, values set for one case would leak into the next.
        fake_gles::Reset();
        fake_gles::Get().integers[GL_MAJOR_VERSION] = c.major;
        fake_gles::Get().integers[GL_MINOR_VERSION] = c.minor;
        EXPECT_EQ(Detect(c.requested), c.expected) << c.major << "." << c.minor << " asked " << c.requested;
        EXPECT_EQ(GetGraphicsCaps().gles.level, c.expected);
    }
}

// Realtime shadows: ES 3 has depth textures and comparison samplers in
// core; ES 2 needs the extensions.
TEST_F(CapsGLESTest, ShadowsNeedDepthTexturesAndComparisonSamplers)
{
    struct Case
    {
        int major;
        std::vector<std::string> extensions;
        bool shadows, nativeShadowMap, cubeShadows;
    };
    // The two ES 2 rows differ only in their extensions, so those alone account for the change
    // from no shadows to full support.
    const Case cases[] = {
        {3, {}, true, true, true},
        {2, {}, false, false, false},
        {2, {"GL_OES_depth_texture", "GL_EXT_shadow_samplers"}, true, true, true},
    };
    for (const Case& c : cases)
    {
        fake_gles::Reset();
        fake_gles::Get().integers[GL_MAJOR_VERSION] = c.major;
        fake_gles::Get().integers[GL_MINOR_VERSION] = 0;
        fake_gles::Get().extensions = c.extensions;
        // The request follows the driver's major version, so the ES 2 cases really run at the ES
        // 2.0 level.
        Detect(c.major == 2 ? kGLContextLevelES20 : kGLContextLevelES30);
        const GraphicsCaps& caps = GetGraphicsCaps();
        EXPECT_EQ(caps.hasShadows, c.shadows) << "ES " << c.major << " with " << c.extensions.size() << " extensions";
        EXPECT_EQ(caps.hasNativeShadowMap, c.nativeShadowMap) << "ES " << c.major;
        EXPECT_EQ(caps.hasCubeShadowMaps, c.cubeShadows) << "ES " << c.major;
    }
}

// Runs the same driver twice, first open and then with the clamping switch, so every feature that
// disappears does so because of the switch and not because the driver lacks it.
TEST_F(CapsGLESTest, ClampedModeKeepsOnlyWhatTheLevelGuarantees)
{
    fake_gles::Get().extensions = {"GL_IMG_texture_compression_pvrtc", "GL_AMD_compressed_ATC_texture",
                                   "GL_OES_compressed_ETC1_RGB8_texture", "GL_EXT_texture_filter_anisotropic",
                                   "GL_KHR_texture_compression_astc_ldr"};
    Detect(kGLContextLevelES30);
    // This refers to the shared caps, not to a copy, so it has to be checked before the second
    // Detect overwrites them.
    const GraphicsCaps& open = GetGraphicsCaps();
    EXPECT_TRUE(open.gles.hasPVRTC && open.gles.hasATC && open.gles.hasETC1 && open.hasAnisoFilter &&
                open.gles.hasASTC);

    // The switch has to be on the command line before Detect runs.
    fake_gles::UseFakeCommandLine({"-force-clamped"});
    Detect(kGLContextLevelES30);
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_FALSE(caps.gles.hasPVRTC);
    EXPECT_FALSE(caps.gles.hasATC);
    EXPECT_FALSE(caps.gles.hasETC1);
    EXPECT_FALSE(caps.hasAnisoFilter);
    EXPECT_FALSE(caps.gles.hasASTC);  // only at AEP
    // ETC2, sRGB and uniform buffers belong to core ES 3.0, so they stay although the extensions
    // are ignored.
    EXPECT_TRUE(caps.gles.hasETC2);
    EXPECT_TRUE(caps.hasSRGB);
    EXPECT_TRUE(caps.gles.hasUniformBuffer);
    // Format support follows the clamped flags: PVRTC is refused even though the driver lists its
    // extension.
    EXPECT_FALSE(caps.SupportsTextureFormat(kTexFormatPVRTC_RGB2));
    EXPECT_TRUE(caps.SupportsTextureFormat(kTexFormatETC2_RGB));
    // In clamped mode the level name itself says that extensions are off.
    EXPECT_STREQ(GetContextLevelName(kGLContextLevelES30), " <OpenGL ES 3.0 (no extensions)>");
}

// Limits are capped, not just copied: 16 vertex attributes become 15 and 96 texture units become
// 32. A value below the cap passes through unchanged, as the 8 attributes further down show.
TEST_F(CapsGLESTest, LimitsAndVendorFlagsFollowTheDriver)
{
    // The Mali flag is derived from this renderer string.
    fake_gles::Get().renderer = "Mali-400 MP";
    fake_gles::Get().integers[GL_MAX_VERTEX_ATTRIBS] = 16;
    fake_gles::Get().integers[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = 96;
    Detect(kGLContextLevelES30);
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(caps.gles.maxVertexAttributes, 15);
    EXPECT_EQ(caps.maxTextureImageUnits, 32);
    EXPECT_TRUE(caps.gles.isMaliGpu);
    EXPECT_FALSE(caps.gles.isES2Gpu);     // only decided at ES 2.0
    EXPECT_TRUE(caps.gles.isPowerVRGpu);  // every device counts as PowerVR

    fake_gles::Reset();
    fake_gles::Get().integers[GL_MAX_VERTEX_ATTRIBS] = 8;
    Detect(kGLContextLevelES30);
    EXPECT_EQ(GetGraphicsCaps().gles.maxVertexAttributes, 8);
}

TEST_F(CapsGLESTest, VersionStringsGiveTheESVersionAndDriverText)
{
    struct Case
    {
        const char* version;
        int esVersion;
        const char* driver;
        const char* full;
    };
    // The first row has text after the version number, which becomes the driver text. The second
    // shows that repeated spaces are skipped and that missing text becomes n/a. The third has no
    // ES prefix, so its ES version is 0 and the full string gains a leading OpenGL. The last has
    // the prefix but no number: it also gives 0, yet is left as it is.
    const Case cases[] = {
        {"OpenGL ES 3.0 Mesa 22.3.6 extra", 3, "Mesa 22.3.6 extra", "OpenGL ES 3.0 Mesa 22.3.6 extra"},
        {"OpenGL  ES   3.2", 3, "n/a", "OpenGL  ES   3.2"},
        {"4.6 (Core Profile) Mesa", 0, "n/a", "OpenGL 4.6 (Core Profile) Mesa"},
        {"OpenGL ES", 0, "n/a", "OpenGL ES"},
    };
    for (const Case& c : cases)
    {
        fake_gles::Reset();
        fake_gles::Get().version = c.version;
        Detect(kGLContextLevelES30);
        const GraphicsCaps& caps = GetGraphicsCaps();
        EXPECT_EQ(caps.gles.esVersion, c.esVersion) << c.version;
        EXPECT_EQ(caps.driverVersionString, c.driver) << c.version;
        EXPECT_EQ(caps.fullVersionString, c.full) << c.version;
    }
}

TEST_F(CapsGLESTest, TheDriverIsDescribedOnTheConsole)
{
    // Two extensions, so the short form prints the count 2 and the verbose form prints both names.
    fake_gles::Get().extensions = {"GL_A", "GL_B"};
    const std::vector<std::string> driver = {"Renderer: Fake Renderer\n", "Vendor:   Fake Vendor\n",
                                             "Version:  OpenGL ES 3.0 Fake\n", "GLES:     3\n"};
    // The extensions are counted; the verbose console lists them one per line.
    struct Case
    {
        bool verbose;
        std::vector<std::string> extensions;
    };
    const Case cases[] = {
        {false, {"Extensions: 2 (listed in verbose mode)\n"}},
        {true, {"Extensions:\n", "GL_A\n", "GL_B\n"}},
    };
    for (const Case& c : cases)
    {
        SetVerboseConsole(c.verbose);
        // The capture has to exist before Detect, which is what prints the lines.
        ReportCapture capture;
        Detect(kGLContextLevelES30);
        // Switched off before the assertions, because a failed ASSERT leaves the function and
        // would keep verbose output on for later tests.
        SetVerboseConsole(false);
        std::vector<std::string> expected = driver;
        expected.insert(expected.end(), c.extensions.begin(), c.extensions.end());
        const std::vector<std::string> lines = capture.ConsoleLines();
        // Guards the iterator range below, which would run past the end if fewer lines were
        // captured. Lines after the expected ones are allowed and not compared.
        ASSERT_GE(lines.size(), expected.size()) << c.verbose;
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + long(expected.size())), expected)
            << c.verbose;
    }
}

TEST_F(CapsGLESTest, SuffixedFallbacksFillEmptySlotsOnlyWithTheirExtension)
{
    // Hides the core entry point from the resolver. The setting stays in force for the second
    // Detect, so the slot filled there must come from the fallback name that the extension
    // permits.
    fake_gles::Get().absent = {"glTexStorage2D"};
    Detect(kGLContextLevelES30);
    EXPECT_EQ(api->gl.glTexStorage2D, nullptr);

    fake_gles::Get().extensions = {"GL_EXT_texture_storage"};
    Detect(kGLContextLevelES30);
    EXPECT_NE(api->gl.glTexStorage2D, nullptr);
}

// --- translation tables ----------------------------------------------------------------------

struct TablesCaps
{
    // Selects the table level and also switches off 3D textures, array textures and multisample
    // resolve in MakeTables.
    bool es2 = false;
    bool storage = true;
    bool srgb = true;
};

// Fills tables from hand-set caps, with no driver involved. It writes into the global caps, which
// is why the fixture below resets them after each test. Caps not named here keep the value they
// already have.
TranslationTablesGLES MakeTables(const TablesCaps& t)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasTextureStorage = t.storage;
    caps.hasSRGB = t.srgb;
    caps.has3DTextures = !t.es2;
    caps.has2DArrayTextures = !t.es2;
    caps.gles.bgraSwizzleMode = t.es2 ? 0 : 2;
    caps.gles.hasPackedDepthStencil = true;
    caps.gles.hasDepth24 = true;
    caps.gles.hasMultisampleResolve = !t.es2;
    TranslationTablesGLES tables;
    tables.Fill(caps, t.es2 ? kGLContextLevelES20 : kGLContextLevelES30);
    return tables;
}

// Exists only for its cleanup, so caps forced by one test do not reach the next.
class TranslationTablesGLESTest : public testing::Test
{
protected:
    void TearDown() override { ResetGraphicsCaps(); }
};

TEST_F(TranslationTablesGLESTest, TextureFormatsMapToTheirRows)
{
    const TranslationTablesGLES tables = MakeTables({});
    struct Case
    {
        int format;
        bool sRGB;
        FormatGLES row;
        std::uint32_t internalFormat;
    };
    // Several formats may share a row: ASTC 4x4 with and without alpha both use 72, and sRGB moves
    // to 73. ETC uses the ETC2 row at this level, since ETC2 decoders also read ETC1 data. A
    // format without a GL equivalent lands on row 0, whose internal format is 0.
    const Case cases[] = {
        {kTexFormatRGBA32, false, 3, GL_RGBA8},
        {kTexFormatRGBA32, true, 4, GL_SRGB8_ALPHA8},
        {kTexFormatASTC_RGB_4x4, false, 72, GL_COMPRESSED_RGBA_ASTC_4x4_KHR},
        {kTexFormatASTC_RGBA_4x4, false, 72, GL_COMPRESSED_RGBA_ASTC_4x4_KHR},
        {kTexFormatASTC_RGBA_4x4, true, 73, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR},
        {kTexFormatETC_RGB4, false, 60, GL_COMPRESSED_RGB8_ETC2},
        {kTexFormatYUY2, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(tables.GetFormat(c.format, c.sRGB), c.row) << c.format;
        EXPECT_EQ(tables.GetFormatDesc(c.format, c.sRGB).internalFormat, c.internalFormat) << c.format;
    }
    // With a single argument the lookup takes a row number, here 3 for RGBA8. With two it takes a
    // texture format and the sRGB choice.
    const FormatDescGLES& rgba = tables.GetFormatDesc(3);
    EXPECT_EQ(rgba.externalFormat, GLenum(GL_RGBA));
    EXPECT_EQ(rgba.type, GLenum(GL_UNSIGNED_BYTE));
    // The immutable flag is there because MakeTables enables texture storage by default. The ES 2
    // test turns storage off and finds the flag cleared.
    EXPECT_EQ(rgba.flags, std::uint32_t(kFormatFlagImmutable));
    EXPECT_EQ(tables.GetFormatDesc(kTexFormatETC_RGB4, false).blockSize, 8u);
    // The result here is -1, which is not a row number, unlike the row 0 that an unmapped texture
    // format gets.
    EXPECT_EQ(tables.GetFormatForRenderTexture(21, false), -1);
    EXPECT_EQ(tables.GetFormatForInternalFormat(GL_R8), 3);
    EXPECT_EQ(tables.GetFormatForInternalFormat(GL_DEPTH24_STENCIL8), 36);
}

TEST_F(TranslationTablesGLESTest, ES2ContextsUseTheUnsizedAndExtensionForms)
{
    // An ES 2 context without texture storage but with sRGB.
    const TranslationTablesGLES tables = MakeTables({true, false, true});
    // ES 2 has no sized formats for ordinary texture uploads and wants the internal and external
    // format to be equal, so both carry the same unsized sRGB value.
    EXPECT_EQ(tables.GetFormatDesc(4).internalFormat, GLenum(GL_SRGB_ALPHA_EXT));
    EXPECT_EQ(tables.GetFormatDesc(4).externalFormat, GLenum(GL_SRGB_ALPHA_EXT));
    EXPECT_EQ(tables.GetFormatDesc(60).internalFormat, GLenum(GL_ETC1_RGB8_OES));
    EXPECT_EQ(tables.GetFormatDesc(60).blockSize, 8u);
    // The extension's half float constant has a different value from the core ES 3 one, so the two
    // cannot be interchanged.
    EXPECT_EQ(tables.GetFormatDesc(23).type, GLenum(GL_HALF_FLOAT_OES));
    EXPECT_EQ(tables.GetFormatDesc(3).flags & kFormatFlagImmutable, 0u);
    // Targets that depend on missing features are marked as invalid instead of being passed to GL.
    // In the same way the 3D sampler below has no dimension, while the cube sampler keeps 4.
    EXPECT_EQ(tables.GetTextureTarget(3), kGLInvalidEnum);
    // ES 2 has no separate read and draw framebuffer targets, so the plain one is used.
    EXPECT_EQ(tables.GetFramebufferTarget(1), GLenum(GL_FRAMEBUFFER));
    EXPECT_EQ(tables.GetSamplerDimension(GL_SAMPLER_3D), -1);
    EXPECT_EQ(tables.GetSamplerDimension(GL_SAMPLER_CUBE), 4);
}

TEST_F(TranslationTablesGLESTest, BlendAndStencilDescriptionsTranslate)
{
    // The targets keep their defaults here, so only the flag decides: 0 leaves blending off and 1
    // turns it on.
    BlendDescGLES opaque;
    opaque.flags = 0;
    EXPECT_FALSE(TranslateBlendState(opaque).blendingUsed);
    opaque.flags = 1;
    EXPECT_TRUE(TranslateBlendState(opaque).blendingUsed);

    BlendDescGLES alpha;
    // Only target 2 is changed, which shows that targets are translated by index and keep their
    // own settings.
    alpha.targets[2].srcColor = 5;   // SrcAlpha
    alpha.targets[2].dstColor = 10;  // OneMinusSrcAlpha
    alpha.targets[2].colorOp = 4;    // Max
    alpha.targets[2].alphaOp = 22;   // an advanced equation
    const BlendStateGLES translated = TranslateBlendState(alpha);
    EXPECT_TRUE(translated.blendingUsed);
    EXPECT_EQ(translated.targets[2].srcColor, GL_SRC_ALPHA);
    EXPECT_EQ(translated.targets[2].dstColor, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(translated.targets[2].colorOp, GL_MAX);
    // The alpha operation 22 marks the target with equation kind 3, while the color operation is
    // still translated by itself to GL_MAX.
    EXPECT_EQ(translated.targets[2].equationKind, 3);

    // One field is set on each face and the rest keep their defaults, so a mix-up of front and
    // back would show: the front compare becomes GL_EQUAL while the back compare stays at
    // GL_ALWAYS.
    StencilDescGLES stencil;
    stencil.frontCompare = 3;
    stencil.backPass = 2;
    const StencilStateGLES s = TranslateStencilState(stencil);
    EXPECT_EQ(s.frontCompare, GL_EQUAL);
    EXPECT_EQ(s.backPass, GL_REPLACE);
    EXPECT_EQ(s.backCompare, GL_ALWAYS);
}
}  // namespace caps_and_tables_gles_tests
