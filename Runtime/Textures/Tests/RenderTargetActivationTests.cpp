/*
 * Checks what RenderTexture::SetActive hands to the device: surfaces, mip level, viewport, load
 * actions, resolves and the projection flip. The tests activate a texture or null, which stands
 * for the back buffer, and then read the state of the recording device. Activation creates a
 * texture on demand, so most tests don't call Create, and descriptions have to be set before the
 * first activation.
 */
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"

namespace render_target_activation_tests
{
using render_texture_test_support::RenderTextureTest;
using ActivationTest = RenderTextureTest;

TEST_F(ActivationTest, MipLevelIsClampedToTheChain)
{
    // Mip maps are switched on before the first SetActive, because a created texture refuses the
    // change.
    RenderTexture* texture = MakeTexture(16, 16);
    texture->SetMipMap(true);
    struct Row
    {
        RenderTexture* target;
        int requested, expected;
    };
    // A side of 16 gives levels 0 to 4, so 5 becomes 4 and -1 becomes 0. The back buffer has just
    // level 0, whatever is asked.
    const Row rows[] = {{texture, 5, 4}, {texture, -1, 0}, {texture, 2, 2}, {nullptr, 3, 0}};
    for (const Row& row : rows)
    {
        RenderTexture::SetActive(row.target, row.requested);
        EXPECT_EQ(m_Device.GetActiveMipLevel(), row.expected) << row.requested;
    }
    // The viewport follows the level's size.
    RenderTexture::SetActive(texture, 2);
    // Level 2 of a 16 x 16 texture is 16 >> 2 = 4 pixels wide and high.
    EXPECT_EQ(m_Device.GetViewport(), (RectInt{0, 0, 4, 4}));
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(m_Device.GetViewport(), (RectInt{0, 0, 640, 480}));
}

TEST_F(ActivationTest, FailedCreateActivatesTheBackBuffer)
{
    // The width of 0 makes the implicit Create fail. The device must then be left on a complete
    // target, the back buffer, and not on half of the failed texture.
    RenderTexture* texture = MakeTexture(0, 16);
    ReportCapture capture;
    RenderTexture::SetActive(texture);
    EXPECT_EQ(capture.Count("width & height must be larger than 0"), 1);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_EQ(m_Device.GetActiveRenderColorSurface(0), m_Device.GetBackBufferColorSurface().object);
    EXPECT_FALSE(m_Device.GetInvertProjectionMatrix());
}

TEST_F(ActivationTest, PresetLoadActionsAreUsedOnceAndDontCareWins)
{
    RenderTexture* texture = MakeTexture();
    // Created up front, since the rows write to the surfaces before activating.
    ASSERT_TRUE(texture->Create());
    struct Row
    {
        int presetColor, presetDepth, flags, expectedColor, expectedDepth, expectedSetupFlags;
    };
    // In row two the preset colour action 1 gives way to 2 because of the flag, while depth keeps
    // its preset 0. The setup flags are compared exactly, so a stray bit fails too.
    const Row rows[] = {
        {1, 1, 0, 1, 1, 0},
        {1, 0, kActivateColorDontCare, 2, 0, 0x1},
        {0, 1, kActivateDepthDontCare | kActivateImmediately, 0, 2, 0x12},
        {0, 0, kActivateResolveAll | kActivatePassThrough | kActivateKeepViewport, 0, 0, 0x28},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.flags);
        texture->GetColorSurface()->loadAction = std::uint8_t(row.presetColor);
        texture->GetDepthSurface()->loadAction = std::uint8_t(row.presetDepth);
        // From the second row on the texture is already active, yet the new load actions and flags
        // must still reach the device.
        RenderTexture::SetActive(texture, 0, -1, 0, row.flags);
        EXPECT_EQ(m_Device.lastSetup.colorLoadAction[0], row.expectedColor);
        EXPECT_EQ(m_Device.lastSetup.depthLoadAction, row.expectedDepth);
        EXPECT_EQ(m_Device.lastSetup.flags, row.expectedSetupFlags);
        // The presets are used once.
        EXPECT_EQ(texture->GetColorSurface()->loadAction, 0);
        EXPECT_EQ(texture->GetDepthSurface()->loadAction, 0);
    }
}

TEST_F(ActivationTest, MultisampledTargetIsResolvedWhenItStopsBeingTheTarget)
{
    // Index 0 is the default colour format and index 2 the default depth format. Bit 4 stands for
    // 4 samples, and both masks need it, or the texture would be created with fewer samples.
    GetGraphicsCaps().supportedMSAASampleCounts[0] = 1u << 4;
    GetGraphicsCaps().supportedDepthMSAASampleCounts[2] = 1u << 4;
    struct Row
    {
        const char* name;
        uint32_t extraFlags;
        int activateFlags;
        int expectedResolves;
    };
    const Row rows[] = {
        {"switching away resolves once", 0, 0, 1},
        {"flag 0x20 skips the resolve", 0, kActivatePassThrough, 0},
        {"no-resolve textures are never resolved here", kRTFlagNoResolve, 0, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        RenderTexture* multisampled = MakeTexture(64, 64);
        multisampled->SetAntiAliasing(4);
        multisampled->SetDescFlag(row.extraFlags, true);
        RenderTexture* other = MakeTexture(64, 64);
        ASSERT_TRUE(multisampled->Create());
        ASSERT_TRUE(other->Create());
        RenderTexture::SetActive(multisampled);
        // Leaves only the calls made by the switch to be counted.
        m_Device.ClearLog();
        RenderTexture::SetActive(other, 0, -1, 0, row.activateFlags);
        EXPECT_EQ(m_Device.CountCalls("ResolveColorSurface"), row.expectedResolves);
        // Activating the same target again resolves nothing more.
        m_Device.ClearLog();
        // For the row with flag 0x20 this also shows that a skipped resolve is not made up for
        // later.
        RenderTexture::SetActive(other);
        EXPECT_EQ(m_Device.CountCalls("ResolveColorSurface"), 0);
        // The next row starts from the back buffer, so no target of this row is left to be
        // resolved there.
        RenderTexture::SetActive(nullptr);
    }
}

TEST_F(ActivationTest, DepthlessTextureUsesItsOwnNoBufferDepthSurface)
{
    RenderTexture* texture = MakeTexture();
    texture->SetDepthFormat(0);
    RenderTexture::SetActive(texture);
    ASSERT_TRUE(texture->IsCreated());
    RenderSurfaceBase* depth = m_Device.GetActiveRenderDepthSurface();
    EXPECT_EQ(depth, texture->GetDepthSurface());
    EXPECT_NE(depth, m_Device.GetBackBufferDepthSurface().object);
    // Masking with both flags and comparing with both requires each of them; testing for non-zero
    // would accept either.
    EXPECT_EQ(depth->flags & (kRTSurfaceNoGPUObject | kRTSurfaceNoDepthBuffer),
              kRTSurfaceNoGPUObject | kRTSurfaceNoDepthBuffer);
}

TEST_F(ActivationTest, FlippedTexturesInvertTheProjection)
{
    RenderTexture* texture = MakeTexture();
    RenderTexture::SetActive(texture);
    EXPECT_TRUE(m_Device.GetInvertProjectionMatrix());
    RenderTexture::SetActive(nullptr);
    EXPECT_FALSE(m_Device.GetInvertProjectionMatrix());
    // With a top-left texture origin, textures are no longer upside down against the back buffer,
    // so the flip has to go. The new value is seen only at the next activation.
    GetGraphicsCaps().hasTopLeftTextureOrigin = true;
    RenderTexture::SetActive(texture);
    EXPECT_FALSE(m_Device.GetInvertProjectionMatrix());
}

TEST_F(ActivationTest, StereoViewports)
{
    m_Cameras.hasCamera = true;
    m_Cameras.camera.stereo = true;
    m_Cameras.camera.pixelRect = RectInt{10, 20, 300, 200};
    // Elements 0 and 2 scale the x offset and the width: on the 128-pixel texture 0.5 gives x = 64
    // and width = 64. The other two are left at their defaults and yield the full height.
    m_Cameras.camera.eyeViewport[0] = 0.5f;
    m_Cameras.camera.eyeViewport[2] = 0.5f;
    m_Cameras.camera.stereoRenderScale = 0.5f;
    RenderTexture* texture = MakeTexture(128, 64);

    // The back buffer takes the camera's pixel rectangle.
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(m_Device.GetViewport(), (RectInt{10, 20, 300, 200}));
    // Outside stereo mode a texture takes its level size.
    RenderTexture::SetActive(texture);
    EXPECT_EQ(m_Device.GetViewport(), (RectInt{0, 0, 128, 64}));
    // In stereo mode: the render scale without flag 0x8, the eye viewport with it.
    GetTempRenderTexturePool()->SetStereoMode(1);
    RenderTexture::SetActive(texture);
    // 128 x 64 at a render scale of 0.5 is 64 x 32.
    EXPECT_EQ(m_Device.GetViewport(), (RectInt{0, 0, 64, 32}));
    // Released before the flag changes, so the next SetActive creates the texture again from the
    // new description.
    texture->Release();
    texture->SetDescFlag(kRTFlagNoAniso, true);
    RenderTexture::SetActive(texture);
    EXPECT_EQ(m_Device.GetViewport(), (RectInt{64, 0, 64, 64}));
    // Stereo mode is held by the pool and not by this test, so it is switched off again here.
    GetTempRenderTexturePool()->SetStereoMode(0);
}
}  // namespace render_target_activation_tests
