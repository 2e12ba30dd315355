/*
 * Swaps the global graphics state for test versions in SetUp and puts it back in TearDown. Tests
 * act on textures from MakeTexture, then read m_Device for the calls and m_Cameras for the
 * notifications. A fixture that derives from this one has to call this SetUp before changing
 * capabilities, or its changes end up in the saved copy.
 */
#pragma once
// What the render-texture tests share: the texture subsystem started on a
// recording device with capabilities that let ordinary render textures be
// created, a stand-in camera, and object creation and clean-up.

#include <gtest/gtest.h>

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"
#include "Runtime/Textures/RenderTextures/RenderTextureCameraServices.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"
#include "Runtime/Textures/TextureSubsystem.h"

namespace render_texture_test_support
{
// Capabilities under which render textures of any format and size up to
// 4096 can be made.
inline void AllowRenderTextures(GraphicsCaps& caps)
{
    caps.maxRenderTextureSize = 4096;
    caps.npotRenderTextureSupport = 2;
    // Taken by reference, so the loop writes to the array itself.
    for (bool& supported : caps.supportsRenderTextureFormat)
        supported = true;
}

// A camera the tests describe directly.
class StandInCameras final : public RenderTextureCameraServices
{
public:
    // Without a camera, info is left untouched and the caller has to go by the result.
    bool GetCurrentCamera(CurrentCameraInfo& info) override
    {
        if (!hasCamera)
            return false;
        info = camera;
        return true;
    }
    bool GetScreenSize(int& width, int& height) override
    {
        width = screenWidth;
        height = screenHeight;
        return true;
    }
    // Just counts. Releasing a plain texture is expected to add 2, for its colour and depth
    // surfaces.
    void ForgetRenderSurface(RenderSurfaceBase*, RenderTexture*) override { ++forgottenSurfaces; }
    void ForgetTargetTexture(RenderTexture*) override { ++forgottenTextures; }

    bool hasCamera = false;
    CurrentCameraInfo camera;
    int screenWidth = 640;
    int screenHeight = 480;
    int forgottenSurfaces = 0;
    int forgottenTextures = 0;
};

// The recording device that also keeps the last render-target setup.
class SetupKeepingDevice final : public RecordingGfxDevice
{
public:
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override
    {
        // The whole setup is copied, so load actions and flags can be checked after the call.
        // ClearLog doesn't reset it.
        lastSetup = setup;
        RecordingGfxDevice::SetRenderTargetsImpl(setup);
    }
    RenderTargetSetup lastSetup;
};

class RenderTextureTest : public ::testing::Test
{
protected:
    // A derived fixture can pass another startup step when it needs more, or less, of the engine
    // running.
    explicit RenderTextureTest(StartupStep last = StartupStep::PersistentManager) : m_Startup(last) {}

    void SetUp() override
    {
        InstallTextureObjects();
        // Saved before the first change below, as TearDown restores exactly this copy.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        AllowRenderTextures(caps);
        caps.hasDepthTextures = true;
        caps.hasDepthStencilTextures = true;
        caps.hasShadowMapTextures = true;
        caps.hasMipmappedRenderTextures = true;
        caps.hasMultisampledRenderTextures = true;
        m_Device.SetBackBufferSize(640, 480);
        m_PreviousDevice = SetGfxDevice(&m_Device);
        m_PreviousCameras = g_RenderTextureCameraServices.Set(&m_Cameras);
        // Tests start on the back buffer with an empty log, so the calls made by this activation
        // don't enter their counts.
        RenderTexture::SetActive(nullptr);
        m_Device.ClearLog();
    }
    void TearDown() override
    {
        // Pool and objects go first, while the test device and cameras are still installed:
        // destroying a texture calls both of them. Restoring the globals earlier would send those
        // calls to the previous ones.
        GetTempRenderTexturePool()->ReleaseAll();
        object_test_support::DestroyEveryLiveObject();
        g_RenderTextureCameraServices.Set(m_PreviousCameras);
        SetGfxDevice(m_PreviousDevice);
        GetGraphicsCaps() = m_SavedCaps;
        RemoveTextureObjects();
    }

    static RenderTexture* MakeTexture(int width = 256, int height = 256)
    {
        RenderTexture* texture = static_cast<RenderTexture*>(
            Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        texture->AwakeFromLoad(kAwakeCreatedFromCode);
        // The size is set after the awake, which can mend a size of 0 to 1; tests of failed
        // creation need the 0 to stay. Nothing is created on the device yet.
        texture->SetWidth(width);
        texture->SetHeight(height);
        return texture;
    }

    // Declared first, so it is constructed before the device and cameras and destroyed after them.
    StartupScope m_Startup;
    SetupKeepingDevice m_Device;
    StandInCameras m_Cameras;
    GraphicsCaps m_SavedCaps;
    GfxDevice* m_PreviousDevice = nullptr;
    RenderTextureCameraServices* m_PreviousCameras = nullptr;
};
}  // namespace render_texture_test_support
