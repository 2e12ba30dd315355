// A camera's clear drawn on llvmpipe (OpenGL ES through surfaceless EGL)
// into its target texture and read back: the background in gamma space as
// it is, in linear space converted first; a depth-only clear leaves the
// colour alone.

#include <gtest/gtest.h>

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerServices.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxBackends/opengles/Tests/HeadlessGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"
#include "Runtime/Textures/TextureSubsystem.h"

namespace camera_clear_gles_tests
{
// Shared by the device surface, the target texture and the read-back image, so the three agree in
// size.
constexpr int kSize = 8;

// The colour space the player settings answer; nothing else of the player.
class ColorSpaceServices final : public PlayerServices, public PlayerSettingsInterface
{
public:
    int32_t GetColorSpace() const override { return colorSpace; }
    TimeManagerInterface* GetTimeManager() override { return nullptr; }
    // Answers with itself, so a test that changes colorSpace changes what the next query for the
    // player's colour space returns.
    PlayerSettingsInterface* GetPlayerSettings() override { return this; }
    uint64_t MachTicksToNanoseconds(uint64_t ticks) override { return ticks; }
    bool UTF8ToUTF16(const char*, size_t, uint16_t*, size_t&) override { return false; }

    int32_t colorSpace = kGammaColorSpace;
};

class CameraClearGLES : public headless_gles::HeadlessDeviceTest
{
protected:
    CameraClearGLES() : HeadlessDeviceTest(kSize, kSize) {}

    // One start-up serves the whole suite; each SetUp only checks that it succeeded.
    static void SetUpTestSuite() { s_Startup = new StartupScope(StartupStep::GraphicsDevice); }
    static void TearDownTestSuite()
    {
        delete s_Startup;
        s_Startup = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_Startup->Succeeded());
        HeadlessDeviceTest::SetUp();
        // A skip or early return in the base SetUp leaves only that function, so control still
        // arrives here and has to be stopped again. Otherwise a null device would be installed.
        if (IsSkipped() || device == nullptr)
            return;
        // The device is installed before the texture objects, and the frame is opened last.
        // TearDown closes the frame first and removes the device last.
        InstallGfxDeviceGLES();
        m_Previous = SetGfxDevice(device.get());
        InstallTextureObjects();
        m_PreviousServices = SetPlayerServices(&services);
        device->BeginFrame();
    }
    void TearDown() override
    {
        // Without a device SetUp stopped before installing anything, so there is nothing to put
        // back.
        if (device != nullptr)
        {
            device->EndFrame();
            // No target may stay active once the objects are destroyed, or the active pointer
            // would dangle. The objects in turn go while the texture support and the device are
            // still installed.
            RenderTexture::SetActive(nullptr);
            SetPlayerServices(m_PreviousServices);
            object_test_support::DestroyEveryLiveObject();
            RemoveTextureObjects();
            SetGfxDevice(m_Previous);
            RemoveGfxDeviceGLES();
        }
        HeadlessDeviceTest::TearDown();
    }

    template <class T>
    static T* Make()
    {
        // The downcast relies on Produce being given the type of T itself.
        return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    }

    // A camera (reset, as a new component is) drawing into a new target.
    Camera& MakeTargetedCamera()
    {
        auto* target = Make<RenderTexture>();
        target->AwakeFromLoad(kAwakeCreatedFromCode);
        // The size has to be set before Create, which allocates the surface with it.
        target->SetWidth(kSize);
        target->SetHeight(kSize);
        EXPECT_TRUE(target->Create());
        Camera* camera = Make<Camera>();
        camera->Reset();
        camera->SetTargetTexture(target);
        return *camera;
    }

    // The centre pixel of the camera's target after its clear.
    ColorRGBA32 ClearAndReadBack(Camera& camera)
    {
        // Neither the clear nor the read-back names a target, so both depend on the camera's
        // set-up having selected its texture first.
        camera.SetViewportForRender();
        camera.ClearCamera(false);
        Image image;
        image.ReformatImage(kSize, kSize, kTexFormatRGBA32);
        EXPECT_TRUE(device->ReadbackImage(0, 0, kSize, kSize, &image));
        // The index is 8 * 8 / 2 + 8 / 2 = 36, which is row 4, column 4. The cast relies on the
        // image having been formatted as RGBA32, four bytes for each pixel.
        return reinterpret_cast<const ColorRGBA32*>(image.GetImageData())[kSize * kSize / 2 + kSize / 2];
    }

    ColorSpaceServices services;

private:
    PlayerServices* m_PreviousServices = nullptr;
    static inline StartupScope* s_Startup = nullptr;
    GfxDevice* m_Previous = nullptr;
};

TEST_F(CameraClearGLES, TheBackgroundInGammaAndLinearSpace)
{
    if (device == nullptr)
        GTEST_SKIP() << "no OpenGL ES context";
    struct Row
    {
        const char* name;
        int colorSpace;
        ColorRGBA32 expected;
    };
    // In gamma space 0.5 * 255 = 127.5 gives 128 and 0.25 * 255 = 63.75 gives 64. In linear space
    // 0.2140 * 255 is about 54.6, giving 55, and 0.0508 * 255 is about 13. The checks allow a
    // difference of 1 for rounding.
    const Row rows[] = {
        {"gamma: as it is", kGammaColorSpace, ColorRGBA32(128, 64, 255, 255)},
        // 0.5 -> 0.2140, 0.25 -> 0.0508; alpha is never converted.
        {"linear: converted", kLinearColorSpace, ColorRGBA32(55, 13, 255, 255)},
    };
    for (const Row& row : rows)
    {
        // Set before the target and the camera are made, so the whole row runs in one colour
        // space.
        services.colorSpace = row.colorSpace;
        Camera& camera = MakeTargetedCamera();
        camera.SetClearFlags(kCameraClearSolidColor);
        camera.SetBackgroundColor(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
        const ColorRGBA32 pixel = ClearAndReadBack(camera);
        EXPECT_NEAR(pixel.r, row.expected.r, 1) << row.name;
        EXPECT_NEAR(pixel.g, row.expected.g, 1) << row.name;
        EXPECT_NEAR(pixel.b, row.expected.b, 1) << row.name;
        EXPECT_NEAR(pixel.a, row.expected.a, 1) << row.name;
    }
}

TEST_F(CameraClearGLES, ADepthOnlyClearKeepsTheColour)
{
    if (device == nullptr)
        GTEST_SKIP() << "no OpenGL ES context";
    Camera& camera = MakeTargetedCamera();
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    // Paints the target green. The second clear asks for red but for depth only, so a pixel that
    // is still green shows that the colour was left alone, whereas red would show that the
    // background was written.
    ClearAndReadBack(camera);
    camera.SetClearFlags(kCameraClearDepthOnly);
    camera.SetBackgroundColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    const ColorRGBA32 pixel = ClearAndReadBack(camera);
    EXPECT_EQ(pixel.r, 0);
    EXPECT_EQ(pixel.g, 255);
}
}  // namespace camera_clear_gles_tests
