/*
 * Checks textures, render targets, sparse textures and fixed-function state of the OpenGL ES back
 * end, first on a fake GL and then on a real Mesa context. The fake tests compare recorded GL
 * calls, so their results depend on what the caches already hold; they clear the list right before
 * the step under test. Capabilities are read when a device starts, so tests that need another
 * driver change the fake first and then restart the device. The tests at the end upload or draw
 * real pixels and read them back, and skip on machines without a headless context.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxBackends/opengles/Tests/FakeGLESFixture.h"
#include "Runtime/GfxBackends/opengles/Tests/HeadlessGLES.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureFormat.h"

namespace textures_and_targets_gles_tests
{
using fake_gles::CallsStartingWith;
using fake_gles::ClearCalls;
using fake_gles::Hex;

// --- texture operations of the API layer, on the fake GL ---------------------------------------

class TextureApiGLESTest : public fake_gles::FakeApiFixture
{
};

// The returned count is the number of mips that can be used, which may be lower than the number
// asked for. A 256 x 256 texture has 9 levels; level 4 is 16 x 16, level 5 is 8 x 8 and level 6 is
// 4 x 4, so stopping at those sizes gives 5, 6 and 7.
TEST_F(TextureApiGLESTest, StorageKeepsTheMipsTheFormatCanHave)
{
    Start();
    struct Case
    {
        FormatGLES format;
        std::uint32_t target;
        int mips;
        int expected;
    };
    const Case cases[] = {
        {50, GL_TEXTURE_2D, 9, 5},                                   // PVRTC 2 bpp stops at 16x16
        {50, GL_TEXTURE_2D, 1, 1}, {56, GL_TEXTURE_CUBE_MAP, 9, 5},  // PVRTC 4 bpp: 16 on cube maps
        {56, GL_TEXTURE_2D, 9, 6},                                   // and 8 on 2-D textures
        {62, GL_TEXTURE_2D, 9, 7},                                   // ETC2 stops at 4x4
        {3, GL_TEXTURE_2D, 9, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(api->CreateTextureStorage(api->GenTexture(), c.target, c.format, c.mips, 256, 256, 1), c.expected)
            << c.format << " " << c.mips;

    // With texture max level the whole chain is allocated, the last level capped.
    ClearCalls();
    // The storage call still asks for 9 levels, while the max level becomes 7 - 1 = 6, the index
    // of the last usable mip.
    api->CreateTextureStorage(api->GenTexture(), GL_TEXTURE_2D, 62, 9, 256, 256, 1);
    EXPECT_EQ(CallsStartingWith("glTexStorage2D"),
              (std::vector<std::string>{"glTexStorage2D(" + Hex(GL_TEXTURE_2D) + ", 9, " +
                                        Hex(GL_COMPRESSED_RGB8_ETC2) + ", 256, 256)"}));
    EXPECT_EQ(CallsStartingWith("glTexParameteri(" + Hex(GL_TEXTURE_2D) + ", " + Hex(GL_TEXTURE_MAX_LEVEL)),
              (std::vector<std::string>{"glTexParameteri(" + Hex(GL_TEXTURE_2D) + ", " + Hex(GL_TEXTURE_MAX_LEVEL) +
                                        ", 6)"}));

    // One level: no mip filter.
    ClearCalls();
    api->CreateTextureStorage(api->GenTexture(), GL_TEXTURE_2D, 3, 1, 4, 4, 1);
    EXPECT_EQ(CallsStartingWith("glTexParameteri(" + Hex(GL_TEXTURE_2D) + ", " + Hex(GL_TEXTURE_MIN_FILTER)),
              (std::vector<std::string>{"glTexParameteri(" + Hex(GL_TEXTURE_2D) + ", " + Hex(GL_TEXTURE_MIN_FILTER) +
                                        ", " + std::to_string(GL_NEAREST) + ")"}));
}

TEST_F(TextureApiGLESTest, ES2WithoutStorageSpecifiesLevelsWithTheExternalFormat)
{
    // The version has to be set before Start, which reads it when it fills the capabilities.
    fake_gles::Get().version = "OpenGL ES 2.0 Fake";
    Start(kGLContextLevelES20);
    ASSERT_FALSE(GetGraphicsCaps().hasTextureStorage);
    ClearCalls();
    api->CreateTextureStorage(api->GenTexture(), GL_TEXTURE_2D, 3, 1, 8, 8, 1);
    // ES 2.0 takes no sized internal formats in glTexImage2D, so the internal format equals the
    // external one. The recorder prints that argument in decimal and the other enums in hex.
    EXPECT_EQ(CallsStartingWith("glTexImage2D"),
              (std::vector<std::string>{"glTexImage2D(" + Hex(GL_TEXTURE_2D) + ", 0, " + std::to_string(GL_RGBA) +
                                        ", 8, 8, 0, " + Hex(GL_RGBA) + ", " + Hex(GL_UNSIGNED_BYTE) + ", null)"}));
}

TEST_F(TextureApiGLESTest, DeletingATextureUnbindsItFromEveryUnit)
{
    Start();
    std::uint32_t texture = 21;
    // The same name sits on units 5 and 0 under different targets, and unit 3 is active, so the
    // expected calls show the order of the walk as well as the restoring of the active unit.
    api->BindTexture(5, texture, GL_TEXTURE_CUBE_MAP);
    api->BindTexture(0, texture, GL_TEXTURE_2D);
    api->ActivateTextureUnit(3);
    ClearCalls();
    api->DeleteTexture(texture);
    // Units are visited in rising order, not in the order of binding. Each is unbound through the
    // target it was bound with, unit 3 is made active again, and the GL texture is deleted last.
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"glActiveTexture(" + Hex(GL_TEXTURE0) + ")",
                                        "glBindTexture(" + Hex(GL_TEXTURE_2D) + ", 0x0)",
                                        "glActiveTexture(" + Hex(GL_TEXTURE0 + 5) + ")",
                                        "glBindTexture(" + Hex(GL_TEXTURE_CUBE_MAP) + ", 0x0)",
                                        "glActiveTexture(" + Hex(GL_TEXTURE0 + 3) + ")", "glDeleteTextures(1, ptr)"}));
    // The caller's variable is overwritten with an invalid name, so it cannot be used by mistake
    // to reach the deleted texture.
    EXPECT_EQ(texture, 0xFFFFFFFFu);
    // A new texture of the same name on unit 5 is bound again.
    ClearCalls();
    // GL may hand out a deleted name again. If the cache still held 21 for unit 5, this bind would
    // be skipped and the unit would stay empty.
    api->BindTexture(5, 21, GL_TEXTURE_2D);
    EXPECT_EQ(CallsStartingWith("glBindTexture").size(), 1u);
}

TEST_F(TextureApiGLESTest, SparseTexturesMustBeWholeTiles)
{
    Start();
    fake_gles::Get().integers[0x9195] = 128;  // page size x
    fake_gles::Get().integers[0x9196] = 128;  // page size y
    ReportCapture capture;
    int tileWidth = 0, tileHeight = 0, levels = 0;
    // The width decides: 1000 is 7 tiles of 128 with 104 texels left over, while 1024 is exactly
    // 8. The refusal comes before storage is allocated.
    EXPECT_FALSE(api->CreateSparseTexture(GL_TEXTURE_2D, 3, 1, 1000, 1024, tileWidth, tileHeight, levels));
    EXPECT_EQ(capture.Messages(),
              (std::vector<std::string>{"Sparse textures on OpenGL must be multiple of tile size. Tile size for this "
                                        "format is 128x128; trying to create texture of size 1000x1024"}));
    EXPECT_TRUE(CallsStartingWith("glTexStorage2D").empty());
}

TEST_F(TextureApiGLESTest, CopiesRunPerLayerAndMipWithHalvingSizes)
{
    Start();
    GetGraphicsCaps().gles.hasCopyImage = true;
    // Copies 2 layers of 3 mips from texture 1 to texture 2, starting at 4 x 2 texels.
    api->CopyTextureImage(1, GL_TEXTURE_2D_ARRAY, 0, 0, 0, 0, 0, 2, GL_TEXTURE_2D_ARRAY, 0, 0, 0, 0, 0, 2, 3, 4, 2, 1);
    const std::vector<std::string> copies = CallsStartingWith("glCopyImageSubData");
    ASSERT_EQ(copies.size(), 6u);
    const std::string array = Hex(GL_TEXTURE_2D_ARRAY);
    // Layers are the outer loop and mips the inner one, so copy 2 is layer 0, mip 2 and copy 4 is
    // layer 1, mip 1. Sizes halve from 4 x 2 to 2 x 1 and then 1 x 1, with a floor of 1 for the
    // height.
    EXPECT_EQ(copies[2], "glCopyImageSubData(0x1, " + array + ", 2, 0, 0, 0, 0x2, " + array + ", 2, 0, 0, 0, 1, 1, 1)");
    EXPECT_EQ(copies[4], "glCopyImageSubData(0x1, " + array + ", 1, 0, 0, 1, 0x2, " + array + ", 1, 0, 0, 1, 2, 1, 1)");

    // Without the copy-image entry point the request is dropped without a single GL call.
    GetGraphicsCaps().gles.hasCopyImage = false;
    ClearCalls();
    api->CopyTextureImage(1, GL_TEXTURE_2D, 0, 0, 0, 0, 0, 2, GL_TEXTURE_2D, 0, 0, 0, 0, 0, 1, 1, 4, 4, 1);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(TextureApiGLESTest, ShadowModeTwoLeavesTheCompareModeAlone)
{
    Start();
    GetGraphicsCaps().hasNativeShadowMap = true;
    api->SetTextureSamplerState(GL_TEXTURE_2D, 2, 0, 0, true, 2, 0.0f, 0);
    EXPECT_TRUE(
        CallsStartingWith("glTexParameteri(" + Hex(GL_TEXTURE_2D) + ", " + Hex(GL_TEXTURE_COMPARE_MODE)).empty());
    // Mode 0 does write the compare mode. The count of one also covers the call above, as the list
    // was not cleared in between.
    api->SetTextureSamplerState(GL_TEXTURE_2D, 2, 0, 0, true, 0, 0.0f, 0);
    EXPECT_EQ(CallsStartingWith("glTexParameteri(" + Hex(GL_TEXTURE_2D) + ", " + Hex(GL_TEXTURE_COMPARE_MODE)).size(),
              1u);
}

// --- render targets on the fake GL -------------------------------------------------------------

class ApiChoiceES3 final : public GfxShellHooks
{
public:
    // Installs itself as the shell hooks for its lifetime and keeps the hooks it replaced. Objects
    // of this class must therefore be destroyed in the reverse order of their creation, or an
    // outdated pointer is put back.
    ApiChoiceES3() : m_Previous(g_GfxShellHooks.Set(this)) {}
    ~ApiChoiceES3() override { g_GfxShellHooks.Set(m_Previous); }
    // Answers API level 3 to whoever asks the hooks for the graphics API.
    int GetGraphicsApi() override { return 3; }
    void OnGraphicsInitialized() override {}

private:
    GfxShellHooks* m_Previous;
};

class RenderTargetGLESTest : public fake_gles::FakeDeviceFixture
{
protected:
    // A 16 x 16 colour surface of one slice. Dimension 2 is a 2-D texture and 4 a cube map; the
    // caller destroys the surface.
    RenderSurfaceHandle Color(TextureID id, int dimension = 2, int flags = 0)
    {
        return device->CreateRenderColorSurface(id, 16, 16, 1, 1, dimension, 0, flags);
    }
    // A depth surface with depth format 0, for setups that need a depth entry but no depth buffer.
    // Tests that want real depth pass format 2.
    RenderSurfaceHandle NoDepth() { return device->CreateRenderDepthSurface(0, 16, 16, 1, 1, 2, 0, 0); }

    // A member of the fixture is built before SetUp runs, so the hooks are in place when the
    // device is created.
    ApiChoiceES3 choice;
};

TEST_F(RenderTargetGLESTest, TheSameTargetTwiceMakesNoGLCall)
{
    RenderSurfaceHandle color = Color(100);
    RenderSurfaceHandle depth = NoDepth();
    RenderTargetSetup setup;
    setup.color[0] = color.object;
    setup.depth = depth.object;
    setup.colorCount = 1;
    device->SetRenderTargets(setup);
    // Makes sure the first call really built a framebuffer; without it, the empty list below could
    // mean that nothing ever happened.
    ASSERT_FALSE(CallsStartingWith("glGenFramebuffers").empty());
    ClearCalls();
    device->SetRenderTargets(setup);
    EXPECT_TRUE(fake_gles::Get().calls.empty());
    device->DestroyRenderSurface(color);
    device->DestroyRenderSurface(depth);
}

// The shell binds its framebuffers through the device's binding cache; the
// next clear or draw must then bind the device's own target (the fake back
// buffer, framebuffer 7) again, or it would land in the shell's framebuffer.
TEST_F(RenderTargetGLESTest, ShellFramebufferBindsGoThroughTheCacheAndTheNextDrawRebindsTheTarget)
{
    const std::string draw = Hex(GL_DRAW_FRAMEBUFFER), read = Hex(GL_READ_FRAMEBUFFER), both = Hex(GL_FRAMEBUFFER);
    // A made-up address that differs from null. Null in the cases below means the device's own
    // context.
    void* const otherContext = reinterpret_cast<void*>(std::uintptr_t(0x2000));
    struct Case
    {
        const char* name;
        GLenum target;
        void* context;
        std::vector<std::string> binds;  // the shell's bind, then the clear's
    };
    // 0x1E is framebuffer 30, the one the shell binds. GL_FRAMEBUFFER is split into a draw and a
    // read bind, as the cache tracks the two separately. The clear brings back the draw binding
    // only, so a bind for reading causes no second call.
    const Case cases[] = {
        {"for drawing",
         GL_DRAW_FRAMEBUFFER,
         nullptr,
         {"glBindFramebuffer(" + draw + ", 0x1E)", "glBindFramebuffer(" + draw + ", 0x7)"}},
        {"for reading", GL_READ_FRAMEBUFFER, nullptr, {"glBindFramebuffer(" + read + ", 0x1E)"}},
        {"for both",
         GL_FRAMEBUFFER,
         nullptr,
         {"glBindFramebuffer(" + draw + ", 0x1E)", "glBindFramebuffer(" + read + ", 0x1E)",
          "glBindFramebuffer(" + draw + ", 0x7)"}},
        // Another context's binding is not the device's: bound as asked, and
        // the device's own binding stays.
        {"of another context", GL_FRAMEBUFFER, otherContext, {"glBindFramebuffer(" + both + ", 0x1E)"}},
    };
    const ColorRGBAf black(0.0f, 0.0f, 0.0f, 1.0f);
    for (const Case& c : cases)
    {
        // The clear and the read bind put both cached bindings in a known state, 7 for drawing and
        // 0 for reading. Otherwise framebuffer 30 left over from the previous case would make an
        // expected bind disappear.
        device->Clear(kGfxClearColor, black, 1.0f, 0);
        device->BindShellFramebuffer(GL_READ_FRAMEBUFFER, 0, nullptr);
        ClearCalls();
        device->BindShellFramebuffer(c.target, 30, c.context);
        device->Clear(kGfxClearColor, black, 1.0f, 0);
        EXPECT_EQ(CallsStartingWith("glBindFramebuffer"), c.binds) << c.name;
        // The clear has to reach GL in each case; the binds alone would not prove that something
        // was drawn.
        ASSERT_FALSE(CallsStartingWith("glClear").empty()) << c.name;
    }
    ReportCapture capture;
    // GL_TEXTURE_2D is 0xDE1, a valid enum but no framebuffer target, so it is reported by value.
    device->BindShellFramebuffer(GL_TEXTURE_2D, 30, nullptr);
    EXPECT_EQ(capture.Count("OpenGL ES: 0xDE1 is not a framebuffer target"), 1);
}

TEST_F(RenderTargetGLESTest, DepthOnlySetupsHaveNoColourInTheirKey)
{
    RenderSurfaceHandle dummy = device->CreateRenderColorSurface(0, 16, 16, 1, 1, 2, 0, kSurfaceFlagNoGpuObject);
    RenderSurfaceHandle depth = device->CreateRenderDepthSurface(101, 16, 16, 1, 1, 2, 2, 0);
    RenderTargetSetup setup;
    setup.color[0] = dummy.object;
    setup.depth = depth.object;
    setup.colorCount = 1;
    // The setup asks for one colour, but that surface has no GPU object, so the key counts none.
    // The depth surface alone makes up the framebuffer.
    EXPECT_EQ(MakeFramebufferKey(setup).colorCount, 0u);
    EXPECT_TRUE(MakeFramebufferKey(setup).depthPresent);
    device->DestroyRenderSurface(dummy);
    device->DestroyRenderSurface(depth);
}

TEST_F(RenderTargetGLESTest, CubeFacesAttachTheirFaceTarget)
{
    struct Case
    {
        int face;
        GLenum target;
    };
    // Faces are numbered from +X = 0 to -Z = 5, so 2 is +Y. Values outside that range are clamped:
    // -1 becomes 0 and 7 becomes 5.
    const Case cases[] = {
        {-1, GL_TEXTURE_CUBE_MAP_POSITIVE_X}, {2, GL_TEXTURE_CUBE_MAP_POSITIVE_Y}, {7, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z}};
    RenderSurfaceHandle cube = Color(102, 4);
    RenderSurfaceHandle depth = NoDepth();
    for (const Case& c : cases)
    {
        RenderTargetSetup setup;
        setup.color[0] = cube.object;
        setup.depth = depth.object;
        setup.colorCount = 1;
        setup.cubemapFace = c.face;
        ClearCalls();
        device->SetRenderTargets(setup);
        const std::vector<std::string> attach = CallsStartingWith("glFramebufferTexture2D");
        // One attach call per setup: the depth surface has no texture, so the call found here
        // belongs to the colour face.
        ASSERT_EQ(attach.size(), 1u) << c.face;
        EXPECT_NE(attach[0].find(", " + Hex(c.target) + ", "), std::string::npos) << attach[0];
    }
    device->DestroyRenderSurface(cube);
    device->DestroyRenderSurface(depth);
}

TEST_F(RenderTargetGLESTest, DestroyingTheActiveTargetFallsBackToTheBackBuffer)
{
    // The capture starts before the surface is destroyed because the warning is raised during that
    // call.
    ReportCapture capture;
    RenderSurfaceHandle color = Color(103);
    RenderSurfaceHandle depth = NoDepth();
    RenderTargetSetup setup;
    setup.color[0] = color.object;
    setup.depth = depth.object;
    setup.colorCount = 1;
    device->SetRenderTargets(setup);
    device->DestroyRenderSurface(color);
    EXPECT_EQ(capture.Count("RenderTexture warning: Destroying active render texture. Switching to main context."), 1);
    // After the fallback the active colour is the back buffer's own surface object, so later draws
    // do not refer to the destroyed one.
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), device->GetBackBufferColorSurface().object);
    device->DestroyRenderSurface(depth);
}

TEST_F(RenderTargetGLESTest, ResolvesNeedColourSurfacesWithStorage)
{
    ReportCapture capture;
    RenderSurfaceHandle color = Color(104);
    RenderSurfaceHandle depth = NoDepth();
    // The second handle is a depth surface, which is rejected by kind before storage is looked at.
    device->ResolveColorSurface(color, depth);
    EXPECT_EQ(capture.Count("RenderTexture: Resolving non-color surfaces."), 1);
    RenderSurfaceHandle other = Color(105);
    device->ResolveColorSurface(color, other);  // the source has no renderbuffer
    EXPECT_EQ(capture.Count("RenderTexture: Resolving NULL buffers."), 1);
    device->DestroyRenderSurface(color);
    device->DestroyRenderSurface(other);
    device->DestroyRenderSurface(depth);
}

TEST_F(RenderTargetGLESTest, OnlyTheInterfacesMultiviewFlagAttachesViews)
{
    // The multiview bit is the device interface's 0x400; 0x100 is no
    // surface flag and must attach the array layered as usual.
    fake_gles::Get().extensions.push_back("GL_OVR_multiview");
    // The old device goes first. A single reset with the new device as its argument would build
    // the new one while the old one still lives.
    device.reset();
    device.reset(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x, &fake_gles::Resolve)));
    ASSERT_TRUE(GetGraphicsCaps().gles.hasMultiview);
    struct Case
    {
        int flags;
        bool multiview;
    };
    const Case cases[] = {{kSurfaceMultiview, true}, {0x100, false}, {0, false}};
    // The id rises with each surface, so no case meets a texture record from the one before.
    TextureID id = 110;
    for (const Case& c : cases)
    {
        // Dimension 5 is a 2-D array, here with 2 slices, which become the two views.
        RenderSurfaceHandle color = device->CreateRenderColorSurface(id++, 16, 16, 1, 2, 5, 0, c.flags);
        RenderSurfaceHandle depth = device->CreateRenderDepthSurface(id++, 16, 16, 1, 2, 5, 2, 0);
        RenderTargetSetup setup;
        setup.color[0] = color.object;
        setup.depth = depth.object;
        setup.colorCount = 1;
        // Slice -1 selects the whole array rather than one slice.
        setup.depthSlice = -1;
        ClearCalls();
        device->SetRenderTargets(setup);
        // Colour and depth both get two views (base view 0, the array's 2 slices).
        const std::string prefix = "glFramebufferTextureMultiviewOVR(" + Hex(GL_DRAW_FRAMEBUFFER) + ", ";
        for (GLenum attachment : {GLenum(GL_COLOR_ATTACHMENT0), GLenum(GL_DEPTH_ATTACHMENT)})
        {
            const std::vector<std::string> views = CallsStartingWith(prefix + Hex(attachment) + ", ");
            // The prefix includes the attachment, so colour and depth are counted apart, and a
            // setup that gave views to one of them would fail.
            ASSERT_EQ(views.size(), c.multiview ? 1u : 0u) << c.flags << " " << Hex(attachment);
            if (c.multiview)
            {
                EXPECT_NE(views[0].find(", 0, 2)"), std::string::npos) << views[0];
            }
        }
        device->DestroyRenderSurface(color);
        device->DestroyRenderSurface(depth);
    }
}

TEST_F(RenderTargetGLESTest, DepthResolvesBlitOnlyTheDepthIntoTheTexturesFramebuffer)
{
    RenderSurfaceHandle color = Color(120);
    // The source depth is a renderbuffer (texture id 0) of 16 x 16, the destination a texture of 8
    // x 8, so the blit's size tells which of the two decides.
    RenderSurfaceHandle depth = device->CreateRenderDepthSurface(0, 16, 16, 1, 1, 2, 2, 0);
    RenderSurfaceHandle texture = device->CreateRenderDepthSurface(121, 8, 8, 1, 1, 2, 2, 0);
    RenderTargetSetup setup;
    setup.color[0] = color.object;
    setup.depth = depth.object;
    setup.colorCount = 1;
    device->SetRenderTargets(setup);
    ClearCalls();
    // The empty source handle means the depth of the active target set above.
    device->ResolveDepthIntoTexture(RenderSurfaceHandle(), texture);
    // Both rectangles have the destination's 8 x 8 size, so nothing is scaled. GL accepts only
    // nearest filtering for a depth blit.
    EXPECT_EQ(CallsStartingWith("glBlitFramebuffer"),
              std::vector<std::string>{"glBlitFramebuffer(0, 0, 8, 8, 0, 0, 8, 8, " + Hex(GL_DEPTH_BUFFER_BIT) + ", " +
                                       Hex(GL_NEAREST) + ")"});
    // The destination framebuffer is depth-only, with the texture attached.
    EXPECT_EQ(
        CallsStartingWith("glFramebufferTexture2D(" + Hex(GL_FRAMEBUFFER) + ", " + Hex(GL_DEPTH_ATTACHMENT)).size(),
        1u);
    // A colour surface is no destination.
    ClearCalls();
    device->ResolveDepthIntoTexture(RenderSurfaceHandle(), color);
    EXPECT_TRUE(CallsStartingWith("glBlitFramebuffer").empty());
    // An empty setup replaces the test's target, so none of the surfaces is active when it is
    // destroyed below.
    device->SetRenderTargets(RenderTargetSetup{});
    for (RenderSurfaceHandle surface : {color, depth, texture})
        device->DestroyRenderSurface(surface);
}

TEST_F(RenderTargetGLESTest, SurfaceNamesLabelTheirTextureOrRenderbuffer)
{
    fake_gles::Get().extensions.push_back("GL_EXT_debug_label");
    device.reset();
    device.reset(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x, &fake_gles::Resolve)));
    ASSERT_TRUE(GetGraphicsCaps().gles.hasDebugLabel);
    RenderSurfaceHandle texture = Color(130);
    RenderSurfaceHandle renderbuffer = device->CreateRenderColorSurface(0, 16, 16, 1, 1, 2, 0, 0);
    // Has neither texture nor renderbuffer, so naming it must add no third label call.
    RenderSurfaceHandle none = device->CreateRenderColorSurface(0, 16, 16, 1, 1, 2, 0, kSurfaceNoGPUObject);
    // The GL name is taken from the record, since a TextureID is the engine's own number and not
    // the name GL knows.
    const TextureRecordGLES* record = FindTextureRecordGLES(130);
    ASSERT_NE(record, nullptr);
    ClearCalls();
    device->SetRenderSurfaceName(texture.object, "Shadows");
    device->SetRenderSurfaceName(renderbuffer.object, "Scene");
    device->SetRenderSurfaceName(none.object, "Nothing");
    const std::uint32_t rb = static_cast<RenderSurfaceGLES*>(renderbuffer.object)->renderbuffer;
    // The length of 0 tells the extension that the label ends at its null character.
    EXPECT_EQ(CallsStartingWith("glLabelObjectEXT"),
              (std::vector<std::string>{"glLabelObjectEXT(" + Hex(GL_TEXTURE) + ", " + Hex(record->name) + ", 0, ptr)",
                                        "glLabelObjectEXT(" + Hex(GL_RENDERBUFFER) + ", " + Hex(rb) + ", 0, ptr)"}));
    for (RenderSurfaceHandle surface : {texture, renderbuffer, none})
        device->DestroyRenderSurface(surface);
}

// --- sparse textures on the fake GL ----------------------------------------------------------

constexpr GLenum kVirtualPageSizeX = 0x9195;
constexpr GLenum kVirtualPageSizeY = 0x9196;
// Asked for as an integer; the fake answers with the number of mips that are committed page by
// page.
constexpr GLenum kNumSparseLevels = 0x91AA;
// Texture parameter that makes storage sparse. GL wants it set before the storage is allocated.
constexpr GLenum kTextureSparse = 0x91A6;

class SparseTextureGLESTest : public fake_gles::FakeDeviceFixture
{
protected:
    // Restarts the device on a driver with sparse textures: tiles of 256 x
    // 128 and 3 levels committed page by page.
    void UseSparseDriver()
    {
        // The extension and page sizes have to be in the fake before the restart, because the new
        // device decides then whether sparse textures exist.
        fake_gles::Get().extensions.push_back("GL_EXT_sparse_texture");
        fake_gles::Get().integers[kVirtualPageSizeX] = 256;
        fake_gles::Get().integers[kVirtualPageSizeY] = 128;
        fake_gles::Get().integers[kNumSparseLevels] = 3;
        device.reset();
        device.reset(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x, &fake_gles::Resolve)));
        // A failed ASSERT leaves this helper only, so the calling test would still run on.
        ASSERT_TRUE(GetGraphicsCaps().hasSparseTextures);
        ClearCalls();
    }
    // The texture calls of the sparse path, in order.
    static std::vector<std::string> PageAndUploadCalls()
    {
        // Commitments and uploads go into one list, which lets tests check that a page is
        // committed before it is written.
        std::vector<std::string> calls;
        for (const std::string& call : fake_gles::Get().calls)
            if (call.rfind("glTexPageCommitment", 0) == 0 || call.rfind("glTexSubImage2D", 0) == 0)
                calls.push_back(call);
        return calls;
    }
    // One full RGBA32 tile of the fake driver: 256 x 128 x 4 = 131072 bytes.
    std::vector<std::uint8_t> tile = std::vector<std::uint8_t>(256 * 128 * 4, 7);
};

TEST_F(SparseTextureGLESTest, WithoutTheExtensionNothingIsMadeAndTilesDoNothing)
{
    ASSERT_FALSE(GetGraphicsCaps().hasSparseTextures);
    // A tile size of 1 x 1 is the answer for a texture that was not created.
    EXPECT_EQ(device->CreateSparseTexture(40, 1024, 512, kTexFormatRGBA32, 4, 0), MakeSparseTileSize(1, 1));
    EXPECT_FALSE(device->HasSparseTexture(40));
    // With no entry for the id, neither an upload nor a release (null data) may reach GL.
    device->UploadSparseTextureTile(40, 1, 2, 0, tile.data(), int(tile.size()));
    device->UploadSparseTextureTile(40, 1, 2, 0, nullptr, 0);
    EXPECT_TRUE(fake_gles::Get().calls.empty());
}

TEST_F(SparseTextureGLESTest, StorageThatCannotBeMadeLeavesNoEntry)
{
    UseSparseDriver();
    ReportCapture capture;
    // 1000 is no multiple of the 256 wide tile, although 512 fits the 128 high one. One bad side
    // is enough to refuse.
    EXPECT_EQ(device->CreateSparseTexture(41, 1000, 512, kTexFormatRGBA32, 1, 0), MakeSparseTileSize(1, 1));
    EXPECT_EQ(capture.Count("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is "
                            "256x128; trying to create texture of size 1000x512"),
              1);
    EXPECT_FALSE(device->HasSparseTexture(41));
    EXPECT_EQ(FindTextureRecordGLES(41), nullptr) << "no record is left for the id";
    ClearCalls();
    // The refused id behaves like one that was never created: the upload makes no GL call.
    device->UploadSparseTextureTile(41, 0, 0, 0, tile.data(), int(tile.size()));
    EXPECT_TRUE(fake_gles::Get().calls.empty());
}

TEST_F(SparseTextureGLESTest, CreationAnswersTheTileSizeAndCommitsTheMipTail)
{
    UseSparseDriver();
    // Five mips of 1024 x 512: mip 2 is 256 x 128, exactly one tile, and mip 3 is smaller than a
    // tile. This fits the driver's 3 paged levels, 0 to 2.
    const std::uint64_t tileSize = device->CreateSparseTexture(42, 1024, 512, kTexFormatRGBA32, 5, 0);
    EXPECT_EQ(GetSparseTileWidth(tileSize), 256u);
    EXPECT_EQ(GetSparseTileHeight(tileSize), 128u);
    ASSERT_TRUE(device->HasSparseTexture(42));
    const TextureRecordGLES* record = FindTextureRecordGLES(42);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->mipCount, 5u);
    EXPECT_EQ(CallsStartingWith("glTexParameteri(" + Hex(GL_TEXTURE_2D) + ", " + Hex(kTextureSparse)).size(), 1u);
    EXPECT_EQ(
        CallsStartingWith("glTexStorage2D"),
        (std::vector<std::string>{"glTexStorage2D(" + Hex(GL_TEXTURE_2D) + ", 5, " + Hex(GL_RGBA8) + ", 1024, 512)"}));
    // Mips 3 and 4 (128 x 64 and smaller) are the tail, committed at once.
    EXPECT_EQ(PageAndUploadCalls(), (std::vector<std::string>{"glTexPageCommitment(" + Hex(GL_TEXTURE_2D) +
                                                              ", 3, 0, 0, 0, 128, 64, 1, 0x1)"}));

    // The texture goes with its device.
    const std::uint32_t name = record->name;
    ClearCalls();
    device.reset();
    EXPECT_EQ(FindTextureRecordGLES(42), nullptr);
    EXPECT_EQ(CallsStartingWith("glDeleteTextures").size(), 1u) << "texture " << name;
}

TEST_F(SparseTextureGLESTest, TilesCommitOrReleaseTheirPageAndUploadClippedToTheMip)
{
    UseSparseDriver();
    device->CreateSparseTexture(43, 1024, 512, kTexFormatRGBA32, 5, 0);
    const std::string tex2D = Hex(GL_TEXTURE_2D);
    const std::string pixels = Hex(GL_RGBA) + ", " + Hex(GL_UNSIGNED_BYTE) + ", ptr)";
    struct Case
    {
        const char* name;
        int tileX, tileY, mip;
        bool withData;
        std::vector<std::string> expected;
    };
    // Tile (1, 2) starts at 1 x 256 and 2 x 128, which is texel (256, 256). The last commitment
    // argument is 1 to commit and 0 to release. Mip 4 belongs to the tail, which creation already
    // committed, so its upload needs no commitment.
    const Case cases[] = {
        {"a tile of mip 0 commits its page, then uploads",
         1,
         2,
         0,
         true,
         {"glTexPageCommitment(" + tex2D + ", 0, 256, 256, 0, 256, 128, 1, 0x1)",
          "glTexSubImage2D(" + tex2D + ", 0, 256, 256, 256, 128, " + pixels}},
        {"a null tile releases its page and uploads nothing",
         1,
         2,
         0,
         false,
         {"glTexPageCommitment(" + tex2D + ", 0, 256, 256, 0, 256, 128, 1, 0x0)"}},
        {"a tile of the tail only uploads, clipped to the 64 x 32 mip",
         0,
         0,
         4,
         true,
         {"glTexSubImage2D(" + tex2D + ", 4, 0, 0, 64, 32, " + pixels}},
    };
    for (const Case& c : cases)
    {
        ClearCalls();
        // Null data with a size of 0 is the request to release the page.
        device->UploadSparseTextureTile(43, c.tileX, c.tileY, c.mip, c.withData ? tile.data() : nullptr,
                                        c.withData ? int(tile.size()) : 0);
        EXPECT_EQ(PageAndUploadCalls(), c.expected) << c.name;
    }
}

TEST_F(SparseTextureGLESTest, TilesOutsideTheTextureOrShortOfBytesAreRefused)
{
    UseSparseDriver();
    device->CreateSparseTexture(44, 1024, 512, kTexFormatRGBA32, 5, 0);
    struct Case
    {
        const char* name;
        int tileX, tileY, mip, bytes;
        const char* report;
    };
    // At mip 0 the width of 1024 holds tiles 0 to 3, so 4 is out. Mip 1 is 512 x 256, two rows
    // high, so row 2 is out. Five mips end at index 4. A full tile needs 256 x 128 x 4 = 131072
    // bytes.
    const Case cases[] = {
        {"x past the width", 4, 0, 0, 256 * 128 * 4,
         "OpenGL ES: sparse texture tile (4, 0) of mip 0 is outside the texture (1024 x 512, 5 mips)"},
        {"y past the mip's height", 0, 2, 1, 256 * 128 * 4,
         "OpenGL ES: sparse texture tile (0, 2) of mip 1 is outside the texture (1024 x 512, 5 mips)"},
        {"negative tile", -1, 0, 0, 256 * 128 * 4,
         "OpenGL ES: sparse texture tile (-1, 0) of mip 0 is outside the texture (1024 x 512, 5 mips)"},
        {"mip past the chain", 0, 0, 5, 256 * 128 * 4,
         "OpenGL ES: sparse texture tile (0, 0) of mip 5 is outside the texture (1024 x 512, 5 mips)"},
        {"short data", 0, 0, 0, 100, "OpenGL ES: sparse texture tile upload needs 131072 bytes, 100 given"},
    };
    for (const Case& c : cases)
    {
        ClearCalls();
        ReportCapture capture;
        device->UploadSparseTextureTile(44, c.tileX, c.tileY, c.mip, tile.data(), c.bytes);
        EXPECT_EQ(capture.Count(c.report), 1) << c.name;
        EXPECT_TRUE(CallsStartingWith("glTexSubImage2D").empty()) << c.name;
        // The checks come before the commitment, so a refused tile leaves no page committed
        // without data.
        EXPECT_TRUE(CallsStartingWith("glTexPageCommitment").empty()) << c.name;
    }
}

TEST_F(SparseTextureGLESTest, DeletingOrRecreatingReplacesTheEntry)
{
    UseSparseDriver();
    device->CreateSparseTexture(45, 1024, 512, kTexFormatRGBA32, 5, 0);
    // The name is copied rather than the record pointer, because the second creation may replace
    // the record.
    const std::uint32_t firstName = FindTextureRecordGLES(45)->name;
    // A second creation for the id makes new storage on a new GL texture.
    fake_gles::Get().integers[kVirtualPageSizeX] = 128;
    // The page size now differs from the first creation, so the returned 128 x 128 shows that the
    // driver was asked again.
    EXPECT_EQ(device->CreateSparseTexture(45, 512, 512, kTexFormatRGBA32, 1, 0), MakeSparseTileSize(128, 128));
    EXPECT_NE(FindTextureRecordGLES(45)->name, firstName);
    ClearCalls();
    // Tile 3 now starts at 3 x 128 = 384. With the first entry's 256 wide tiles it would have
    // started at 768, outside the new texture.
    device->UploadSparseTextureTile(45, 3, 0, 0, tile.data(), int(tile.size()));
    EXPECT_EQ(
        CallsStartingWith("glTexPageCommitment"),
        (std::vector<std::string>{"glTexPageCommitment(" + Hex(GL_TEXTURE_2D) + ", 0, 384, 0, 0, 128, 128, 1, 0x1)"}));

    device->DeleteTexture(45);
    EXPECT_FALSE(device->HasSparseTexture(45));
    ClearCalls();
    // After the deletion the id has no entry, so this upload must not touch GL.
    device->UploadSparseTextureTile(45, 0, 0, 0, tile.data(), int(tile.size()));
    EXPECT_TRUE(fake_gles::Get().calls.empty());
}

// --- fixed-function state objects on the fake GL ---------------------------------------------

using StateObjectsGLESTest = RenderTargetGLESTest;

TEST_F(StateObjectsGLESTest, EqualDescriptionsGiveOneObject)
{
    GfxBlendState blend;
    blend.renderTarget[0].srcBlend = 5;
    // The comparison is between pointers: asking twice for an equal description must return the
    // same object, not merely an equal one.
    EXPECT_EQ(device->CreateBlendState(blend), device->CreateBlendState(blend));
    GfxDepthState depth;
    EXPECT_EQ(device->CreateDepthState(depth), device->CreateDepthState(depth));
    GfxRasterState raster;
    raster.depthBias = 3;
    EXPECT_EQ(device->CreateRasterState(raster), device->CreateRasterState(raster));
    EXPECT_TRUE(fake_gles::Get().calls.empty());  // creation makes no GL call
}

TEST_F(StateObjectsGLESTest, BlendStatesFollowTheTargetsColourOutput)
{
    StateObjectsGLES& states = *device->GetStateObjects();
    // First target writes nothing: the no-colour-output state, whatever the others say.
    GfxBlendState firstSilent;
    // Target 1 does write, but the mask of target 0 alone decides.
    firstSilent.renderTarget[0].writeMask = 0;
    firstSilent.renderTarget[1].writeMask = 15;
    device->SetBlendState(device->CreateBlendState(firstSilent));
    EXPECT_EQ(states.GetCurrentBlend(), states.GetNoColorOutputBlend());
    EXPECT_EQ(CallsStartingWith("glColorMask"), (std::vector<std::string>{"glColorMask(0x0, 0x0, 0x0, 0x0)"}));

    // A colour 0 without storage keeps the requested factors with all masks 0.
    RenderSurfaceHandle dummy = device->CreateRenderColorSurface(0, 16, 16, 1, 1, 2, 0, kSurfaceFlagNoGpuObject);
    RenderSurfaceHandle depth = device->CreateRenderDepthSurface(106, 16, 16, 1, 1, 2, 2, 0);
    RenderTargetSetup setup;
    setup.color[0] = dummy.object;
    setup.depth = depth.object;
    setup.colorCount = 1;
    device->SetRenderTargets(setup);
    GfxBlendState alpha;
    alpha.renderTarget[0].srcBlend = 5;
    alpha.renderTarget[0].dstBlend = 10;
    device->SetBlendState(device->CreateBlendState(alpha));
    // The state in force is not the one passed in but a variant of it made for this target, so it
    // has to be read back from the state objects.
    const DeviceBlendStateGLES* applied = states.GetCurrentBlend();
    EXPECT_EQ(applied->sourceState.renderTarget[0].writeMask, 0);
    // The factors survive, and blending still counts as enabled; only the write mask was changed
    // to 0.
    EXPECT_EQ(applied->sourceState.renderTarget[0].srcBlend, 5);
    EXPECT_TRUE(applied->blendingEnabled);
    device->DestroyRenderSurface(dummy);
    device->DestroyRenderSurface(depth);
}

TEST_F(StateObjectsGLESTest, GlobalBiasAndForcedCullAdjustTheRasterState)
{
    GfxRasterState raster;
    raster.depthBias = 2;
    // The global bias is set before the raster state and kept by the device, so it is added when a
    // state is applied.
    device->SetGlobalDepthBias(1.5f, 0.0f);
    ClearCalls();
    device->SetRasterState(device->CreateRasterState(raster));
    // The state's 2 plus the global 1.5 is 3.5, and the integer bias cuts it to 3. The first
    // argument is the slope factor, 0 here.
    EXPECT_EQ(CallsStartingWith("glPolygonOffset"), (std::vector<std::string>{"glPolygonOffset(0, 3)"}));
    EXPECT_EQ(CallsStartingWith("glEnable"),
              (std::vector<std::string>{"glEnable(" + Hex(GL_POLYGON_OFFSET_FILL) + ")"}));
    EXPECT_EQ(device->GetStateObjects()->GetCurrentRaster()->sourceState.depthBias, 3);

    // Forcing a cull mode changes the raster state already in force; no new SetRasterState is
    // needed.
    device->SetForceCullMode(0);
    EXPECT_EQ(device->GetStateObjects()->GetCurrentRaster()->sourceState.cullMode, 0);
    ClearCalls();
    // Repeating the same mode must be noticed and make no GL call.
    device->SetForceCullMode(0);
    EXPECT_TRUE(fake_gles::Get().calls.empty());
}

TEST_F(StateObjectsGLESTest, BlendBarriersOnlyWhereAdvancedBlendingIsNotCoherent)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> extensions;
        bool barrier;
    };
    // Advanced blending reads the framebuffer, so overlapping draws need a barrier in between. The
    // coherent extension gives that order by itself, which is why the last row expects no call.
    const Case cases[] = {
        {"no advanced blending", {}, false},
        {"KHR advanced blending", {"GL_KHR_blend_equation_advanced"}, true},
        {"NV advanced blending", {"GL_NV_blend_equation_advanced"}, true},
        {"coherent advanced blending",
         {"GL_KHR_blend_equation_advanced", "GL_KHR_blend_equation_advanced_coherent"},
         false},
    };
    for (const Case& c : cases)
    {
        // Assigns the whole list instead of adding to it, so no extension of an earlier case
        // remains when the device restarts.
        fake_gles::Get().extensions = c.extensions;
        device.reset();
        device.reset(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x, &fake_gles::Resolve)));
        ClearCalls();
        device->BlendBarrier();
        EXPECT_EQ(CallsStartingWith("glBlendBarrier").size(), c.barrier ? 1u : 0u) << c.name;
    }
}

TEST_F(StateObjectsGLESTest, TheRenderModeFlagChangesNothing)
{
    device->SetWireframe(true);
    // The request is dropped rather than stored, so the getter keeps answering false. OpenGL ES
    // has no core polygon mode to draw lines with.
    EXPECT_FALSE(device->GetWireframe());
    EXPECT_TRUE(fake_gles::Get().calls.empty());
}

// Render targets are never drawn flipped here: asking for an inverted
// projection leaves the device projection, its flag and "_ProjectionParams"
// as they were.
TEST_F(StateObjectsGLESTest, AnInvertedProjectionIsNeverApplied)
{
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
    device->SetProjectionMatrix(projection);
    // The values are copied before the request, so the comparisons below are against the earlier
    // state.
    const Matrix4x4f before = device->GetDeviceProjectionMatrix();
    const float sign = device->GetBuiltinParamValues().vectors[kBuiltinVectorProjectionParams].x;
    device->SetInvertProjectionMatrix(true);
    EXPECT_FALSE(device->GetInvertProjectionMatrix());
    // Element (1, 1) scales y, so a vertical flip would turn its sign.
    EXPECT_EQ(device->GetDeviceProjectionMatrix().Get(1, 1), before.Get(1, 1));
    EXPECT_EQ(device->GetDeviceProjectionMatrix().Get(1, 3), before.Get(1, 3));
    EXPECT_EQ(device->GetBuiltinParamValues().vectors[kBuiltinVectorProjectionParams].x, sign);
    EXPECT_TRUE(fake_gles::Get().calls.empty());
}

TEST_F(StateObjectsGLESTest, WindingFollowsBackFaceModeAndFlip)
{
    struct Case
    {
        bool backface, flip;
        GLenum expected;
    };
    // The front face is counter-clockwise when exactly one of the two flags is set. The rows
    // alternate between the two windings, so each one has to make a new call.
    const Case cases[] = {{true, false, GL_CCW}, {true, true, GL_CW}, {false, true, GL_CCW}, {false, false, GL_CW}};
    for (const Case& c : cases)
    {
        device->SetUserBackfaceMode(c.backface);
        device->SetOddNegativeScale(c.flip);
        const std::vector<std::string> calls = CallsStartingWith("glFrontFace");
        ASSERT_FALSE(calls.empty());
        // Setting the first flag may already change the winding for a moment, so the last call
        // counts. The list is not cleared between rows, but a leftover from the previous row would
        // show the opposite winding.
        EXPECT_EQ(calls.back(), "glFrontFace(" + Hex(c.expected) + ")") << c.backface << c.flip;
    }
}

// --- real uploads and render textures on Mesa ---------------------------------------------------

class TexturesGLESHeadlessTest : public headless_gles::HeadlessDeviceTest
{
protected:
    // Asks for a back buffer of 32 x 32, larger than the 16 x 16 render texture used below, so the
    // two cannot be confused by size.
    TexturesGLESHeadlessTest() : HeadlessDeviceTest(32, 32) {}

    // Reads mip 0 of a texture as RGBA bytes through a framebuffer of its own.
    std::vector<std::uint8_t> ReadTexture(TextureID id, int width, int height)
    {
        const TextureRecordGLES* record = FindTextureRecordGLES(id);
        // An ASSERT is not possible in a function that returns a value, so a missing record is
        // noted here and zeroed pixels are returned below.
        EXPECT_NE(record, nullptr);
        std::vector<std::uint8_t> pixels(std::size_t(width * height * 4));
        if (record == nullptr)
            return pixels;
        GraphicsApiGLES& api = device->GetApi();
        ContextObjectGLES framebuffer = api.CreateFramebuffer();
        // Both binding points get the framebuffer: attaching through GL_FRAMEBUFFER acts on the
        // draw binding, while glReadPixels reads from the read binding.
        api.BindFramebuffer(0, framebuffer);
        api.BindFramebuffer(1, framebuffer);
        api.gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, record->name, 0);
        api.gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        api.DeleteFramebuffer(framebuffer);
        // The attach and read went straight to GL and the bindings were changed, so the device is
        // told to drop what it believes about the current state.
        device->InvalidateState();
        return pixels;
    }

    // Built before SetUp, like in the fake fixture, so the device starts with API level 3.
    ApiChoiceES3 choice;
};

TEST_F(TexturesGLESHeadlessTest, UploadsRoundTripWithConversion)
{
    struct Case
    {
        int format;
        std::vector<std::uint8_t> texel;  // one texel of the format
    };
    // Each texel is the same colour in the byte order of its format: red 10, green 20, blue 30
    // and, where there is one, alpha 40. All rows must therefore read back alike as RGBA.
    const Case cases[] = {
        {kTexFormatRGBA32, {10, 20, 30, 40}},
        {kTexFormatARGB32, {40, 10, 20, 30}},  // converted to RGBA32 on upload
        {kTexFormatRGB24, {10, 20, 30}},
        {kTexFormatBGR24, {30, 20, 10}},  // converted to RGB24 on upload
    };
    TextureID id = 200;
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> data;
        // Fills the 16 texels with one colour, so reading the first pixel is enough.
        for (int i = 0; i < 4 * 4; ++i)
            data.insert(data.end(), c.texel.begin(), c.texel.end());
        device->UploadTexture2D(id, 2, data.data(), int(data.size()), 4, 4, c.format, 1, 1, 0, 0);
        const std::vector<std::uint8_t> pixels = ReadTexture(id, 4, 4);
        EXPECT_EQ(pixels[0], 10) << c.format;
        EXPECT_EQ(pixels[1], 20) << c.format;
        EXPECT_EQ(pixels[2], 30) << c.format;
        // A format without alpha reads back as opaque.
        EXPECT_EQ(pixels[3], c.texel.size() == 4 ? 40 : 255) << c.format;
        device->DeleteTexture(id);
        EXPECT_EQ(FindTextureRecordGLES(id), nullptr);
        ++id;
    }
}

TEST_F(TexturesGLESHeadlessTest, CopiesNeedBothTexturesAndOneBlockSize)
{
    std::vector<std::uint8_t> red(4 * 4 * 4);
    // Sets red and alpha of each 4-byte texel and leaves green and blue at 0.
    for (std::size_t i = 0; i < red.size(); i += 4)
        red[i] = 255, red[i + 3] = 255;
    std::vector<std::uint8_t> black(4 * 4 * 4, 0);
    device->UploadTexture2D(500, 2, red.data(), int(red.size()), 4, 4, kTexFormatRGBA32, 1, 1, 0, 0);
    device->UploadTexture2D(501, 2, black.data(), int(black.size()), 4, 4, kTexFormatRGBA32, 1, 1, 0, 0);
    device->CopyTexture(500, 501);
    // The destination began as black, so a red of 255 can only come from the copy.
    EXPECT_EQ(ReadTexture(501, 4, 4)[0], 255);

    ReportCapture capture;
    device->CopyTexture(999, 501);
    EXPECT_TRUE(capture.Contains("Graphics.CopyTexture could not find source GL texture object. Maybe it is a "
                                 "RenderTexture that is not created yet?"));
    // Half floats take 8 bytes per texel, twice the 4 of RGBA32, which is what makes the two
    // formats incompatible for a raw copy.
    std::vector<std::uint8_t> half(4 * 4 * 8, 0);
    device->UploadTexture2D(502, 2, half.data(), int(half.size()), 4, 4, kTexFormatRGBAHalf, 1, 1, 0, 0);
    device->CopyTexture(500, 502);
    // The internal formats appear in decimal: 32856 is GL_RGBA8 and 34842 is GL_RGBA16F.
    EXPECT_TRUE(capture.Contains("Graphics.CopyTexture can only copy between same texture format groups (OpenGL "
                                 "internal formats: src=32856, blockSize=4 ; dst=34842, blockSize=8)"));
    // A 4 x 4 region starting at (2, 2) would reach texel 6 of a texture 4 texels wide.
    device->CopyTextureRegion(500, 0, 0, 2, 2, 4, 4, 501, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(capture.Contains("Graphics.CopyTexture: region outside the source or destination texture"));
    for (TextureID id : {500u, 501u, 502u})
        device->DeleteTexture(id);
}

TEST_F(TexturesGLESHeadlessTest, ShortDataAndBadRectanglesAreRefused)
{
    ReportCapture capture;
    std::vector<std::uint8_t> data(16 * 4, 0xFF);
    // 4x4 with 3 mips needs 84 bytes; 64 hold mip 0 only.
    device->UploadTexture2D(300, 2, data.data(), int(data.size()), 4, 4, kTexFormatRGBA32, 3, 1, 0, 0);
    EXPECT_EQ(capture.Count("OpenGL ES: texture data of 64 bytes is too short for a 4x4 RGBA32 texture with 3 mips"),
              1);
    device->UploadTexture2D(301, 2, data.data(), 16, 4, 4, kTexFormatRGBA32, 1, 1, 0, 0);
    // The capture keeps earlier messages, so the count of 2 is the one above plus this one, where
    // 16 bytes were given for a level of 64.
    EXPECT_EQ(capture.Count("is too short"), 2);
    // A proper upload first, so the rectangle below is checked against an existing 4 x 4 level.
    device->UploadTexture2D(301, 2, data.data(), int(data.size()), 4, 4, kTexFormatRGBA32, 1, 1, 0, 0);
    // Starts at (2, 2) with a size of 4 x 4 and so ends at 6, past the level's edge of 4.
    device->UploadTextureSubData2D(301, data.data(), int(data.size()), 0, 2, 2, 4, 4, kTexFormatRGBA32, 0);
    EXPECT_EQ(capture.Count("is outside the 4 x 4 texture level"), 1);
    device->DeleteTexture(300);
    device->DeleteTexture(301);
}

// Mesa offers no sparse textures at ES levels: the answer is 1 by 1 and no
// entry point of the missing extension is called (GL reports no error).
TEST_F(TexturesGLESHeadlessTest, SparseTexturesFollowTheDriversExtension)
{
    std::vector<std::uint8_t> tile(256 * 256 * 4, 0x40);
    const std::uint64_t tileSize = device->CreateSparseTexture(310, 512, 512, kTexFormatRGBA32, 1, 0);
    device->UploadSparseTextureTile(310, 0, 0, 0, tile.data(), int(tile.size()));
    // GL keeps an error until it is asked for, so one query here covers both the creation and the
    // tile upload.
    EXPECT_EQ(device->GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
    // Compared with the capability instead of a fixed answer, so the test also holds on a driver
    // that does have sparse textures.
    EXPECT_EQ(device->HasSparseTexture(310), GetGraphicsCaps().hasSparseTextures);
    if (!GetGraphicsCaps().hasSparseTextures)
    {
        EXPECT_EQ(tileSize, MakeSparseTileSize(1, 1));
    }
    device->DeleteTexture(310);
}

TEST_F(TexturesGLESHeadlessTest, RenderTexturesAreDrawnIntoAndReadBack)
{
    RenderSurfaceHandle color = device->CreateRenderColorSurface(400, 16, 16, 1, 1, 2, 0, 0);
    RenderSurfaceHandle depth = device->CreateRenderDepthSurface(0, 16, 16, 1, 1, 2, 2, 0);
    // The surface must own a GPU object; otherwise the drawing below would have no storage to land
    // in.
    ASSERT_EQ(color.object->flags & kSurfaceFlagNoGpuObject, 0);
    RenderTargetSetup setup;
    setup.color[0] = color.object;
    setup.depth = depth.object;
    setup.colorCount = 1;
    device->BeginFrame();
    // Drawn before the target changes, so that the green can be recognised once the back buffer is
    // current again. Flag 1 clears colour and 2 clears depth.
    device->Clear(1, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);  // the back buffer: green
    device->SetRenderTargets(setup);
    device->Clear(1 | 2, ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    Image image(16, 16, kTexFormatRGBA32);
    ASSERT_TRUE(device->ReadbackImage(0, 0, 16, 16, &image));
    // Pixel (7, 7), near the middle of the 16 x 16 image.
    const std::uint8_t* p = image.GetRowPtr(7) + 7 * 4;
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 255);

    // The texture behind the surface holds what was drawn.
    const std::vector<std::uint8_t> pixels = ReadTexture(400, 16, 16);
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[1], 0);

    // The surface is still the active target here, so destroying it also switches the device to
    // the back buffer, which the readback below relies on.
    device->DestroyRenderSurface(color);
    device->DestroyRenderSurface(depth);
    EXPECT_EQ(FindTextureRecordGLES(400), nullptr);
    Image back(32, 32, kTexFormatRGBA32);
    ASSERT_TRUE(device->ReadbackImage(0, 0, 32, 32, &back));
    // Byte 1 of the first pixel is green. The magenta of the render texture would give 0 here.
    EXPECT_EQ(back.GetRowPtr(0)[1], 255);  // green again: the back buffer is the target
    device->EndFrame();
}
}  // namespace textures_and_targets_gles_tests
