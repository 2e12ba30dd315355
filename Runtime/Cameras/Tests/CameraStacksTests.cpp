/*
 * Checks how neighbouring cameras are grouped into stacks, and where each stack draws: the back
 * buffer, the camera's own texture or an intermediate one. The grouping merges the needs of its
 * cameras into flags, the flags and the target decide the target type, and the stack state then
 * creates its temporaries on demand and returns them to a shared pool. Further tests cover what
 * happens to a camera when its target is destroyed or set twice, and the order of its image
 * filters. The fixture supplies the cameras, the tier settings and the stack state; a stack has to
 * be begun before its targets are asked for, and its temporaries released afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Cameras/Camera/CameraImageFilters.h"
#include "Runtime/Cameras/Camera/CameraStacks.h"
#include "Runtime/Cameras/Tests/CameraTargetFixture.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/MeshRendering/Renderer/MeshFilter.h"
#include "Runtime/MeshRendering/Renderer/MeshRenderer.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"

namespace camera_stacks_tests
{
// A filter entry needs a function, but these tests look at registration and target choice and not
// at pixels, so an empty one will do.
void NoFilter(Object&, Object*, Object*) {}

using CameraStacks = camera_target_fixture::CameraTargetFixture;

TEST_F(CameraStacks, NeighboursWithEqualTargetsShareAStack)
{
    Camera& a = MakeCamera("A");
    Camera& b = MakeCamera("B");
    Camera& c = MakeCamera("C");
    Camera& other = MakeCamera("Other");
    other.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    Camera& disabled = MakeCamera("Disabled");
    disabled.SetEnabled(false);
    EXPECT_EQ(" A B C", StacksOf({&a, &b, &c}));
    // A and C have equal targets but are not neighbours. Merging them would move C ahead of Other
    // and change the drawing order, so three stacks remain.
    EXPECT_EQ(" A | Other | C", StacksOf({&a, &other, &c}));
    // A disabled camera is left out before neighbours are compared, so it doesn't split the stack
    // around it.
    EXPECT_EQ(" A C", StacksOf({&a, &disabled, &c}));
}

TEST_F(CameraStacks, StackFlagsComeFromEveryCameraAndTheTier)
{
    Camera& a = MakeCamera("A");
    Camera& b = MakeCamera("B");
    // The two needs come from different cameras, so the flags have to be merged over the stack: A
    // asks for HDR, and B, by forcing a render texture, raises needsFilters without having a
    // filter.
    a.SetHDR(true);
    b.SetForceIntoRenderTexture(true);
    const std::int32_t ids[] = {a.GetInstanceID(), b.GetInstanceID()};
    CameraStackList list;
    BuildCameraStacks(ids, 2, list);
    ASSERT_EQ(1u, list.stacks.size());
    EXPECT_TRUE(list.stacks[0].flags.needsFilters);
    EXPECT_FALSE(list.stacks[0].flags.hdr) << "the tier does not allow HDR";
    EXPECT_FALSE(list.stacks[0].flags.msaa) << "no multisampling";

    // Changing every tier saves the test from knowing which one the device uses.
    for (TierGraphicsSettings& tier : settings->m_TierSettings)
        tier.useHDR = true;
    // The same list is passed again. That entry 0 now shows HDR means the list is rebuilt and not
    // appended to.
    BuildCameraStacks(ids, 2, list);
    EXPECT_TRUE(list.stacks[0].flags.hdr);
}

TEST(CameraStackTargetType, FollowsTheTargetAndTheStacksNeeds)
{
    struct Case
    {
        const char* name;
        // In the rows below the braces give, in order, filters, HDR and deferred; the fourth flag
        // stays false throughout.
        CameraStackFlags flags;
        RenderTextureFormat textureFormat;  // Reserved21: no target texture
        int antiAliasing;
        int customColorBuffers;
        int expected;
    };
    const RenderTextureFormat none = RenderTextureFormat::Reserved21;
    // Custom colour buffers or a target texture satisfy filters without an intermediate. Deferred
    // still needs one with custom buffers or a multisampled texture, and HDR needs one unless the
    // texture's format can hold the range, as RGBAHalf can and RGBA8 can't.
    const Case cases[] = {
        {"plain forward to the screen", {}, none, 1, 0, kStackTargetBackBuffer},
        {"one filter", {true, false, false, false}, none, 1, 0, kStackTargetIntermediate},
        {"HDR", {false, true, false, false}, none, 1, 0, kStackTargetIntermediate},
        {"deferred", {false, false, true, false}, none, 1, 0, kStackTargetIntermediate},
        {"own colour buffers", {true, false, false, false}, none, 1, 1, kStackTargetTexture},
        {"deferred with own colour buffers", {false, false, true, false}, none, 1, 1, kStackTargetIntermediate},
        {"HDR into an LDR texture",
         {false, true, false, false},
         RenderTextureFormat::RGBA8,
         1,
         0,
         kStackTargetIntermediate},
        {"HDR into an HDR texture",
         {false, true, false, false},
         RenderTextureFormat::RGBAHalf,
         1,
         0,
         kStackTargetTexture},
        {"deferred into a multisampled texture",
         {false, false, true, false},
         RenderTextureFormat::RGBA8,
         4,
         0,
         kStackTargetIntermediate},
        {"filters into a texture", {true, false, false, false}, RenderTextureFormat::RGBA8, 1, 0, kStackTargetTexture},
    };
    for (const Case& c : cases)
    {
        RenderTexture* texture = nullptr;
        if (c.textureFormat != none)
        {
            texture = static_cast<RenderTexture*>(
                Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, ObjectCreationMode::Register));
            // The texture is described but not created, since the choice depends on its settings
            // and not on a surface.
            texture->SetColorFormat(int(c.textureFormat));
            texture->SetAntiAliasing(c.antiAliasing);
        }
        CameraTargetInfo target;
        target.targetTexture = texture;
        target.customColorBufferCount = c.customColorBuffers;
        EXPECT_EQ(c.expected, ChooseStackTargetType(c.flags, target)) << c.name;
        if (texture != nullptr)
            DestroySingleObject(texture);
    }
}

// The camera itself serves as the filter's component. With the last flag false the entry joins the
// final filters and not the after-opaque ones.
void AddFilter(Camera& camera)
{
    camera.GetImageFilters().AddImageFilter(ImageFilter{camera.GetInstanceID(), &NoFilter, false, false});
}

TEST_F(CameraStacks, AFilterGivesAScreenSizedIntermediateWithDepth)
{
    Camera& camera = MakeCamera("Filtered");
    BeginStackOf(camera);
    EXPECT_EQ(kStackTargetBackBuffer, state.GetTargetType());
    EXPECT_EQ(nullptr, state.GetIntermediateTarget());

    AddFilter(camera);
    // The stack is begun again so that the new filter counts towards its target type; the same
    // camera now moves from the back buffer to an intermediate.
    BeginStackOf(camera);
    ASSERT_EQ(kStackTargetIntermediate, state.GetTargetType());
    RenderTexture* intermediate = state.GetIntermediateTarget();
    ASSERT_NE(nullptr, intermediate);
    // 320 by 200 is the fixture's screen size: the intermediate replaces the screen for the whole
    // stack, so it has to match it.
    EXPECT_EQ(320, intermediate->GetDataWidth());
    EXPECT_EQ(200, intermediate->GetDataHeight());
    EXPECT_EQ(int(DepthBufferFormat::Depth24), intermediate->GetDepthFormat());
    EXPECT_EQ(intermediate, state.GetIntermediateTarget()) << "made once per stack";
    // The only camera is the last: the final chain writes the screen.
    EXPECT_EQ(intermediate, state.GetFilterTarget(true));
    // Passing true asks for the chain's source and false for its destination; null stands for the
    // back buffer.
    EXPECT_EQ(nullptr, state.GetFilterTarget(false));
    EXPECT_EQ(nullptr, state.GetFinalTarget());

    state.ReleaseTemporaries();
    EXPECT_EQ(0u, GetTempRenderTexturePool()->GetTakenCount());
}

TEST_F(CameraStacks, ABuiltinTemporaryIsMadeOncePerStackAndAFailureWarns)
{
    Camera& camera = MakeCamera();
    BeginStackOf(camera);
    RenderTexture* lightBuffer = GetTemporaryBuiltinTexture(state, kBuiltinLightBuffer, 64, 64, 0, 0, 0, 0, 1);
    ASSERT_NE(nullptr, lightBuffer);
    // Asked for at 128 by 32, the stack still returns the 64 by 64 texture. The type alone is the
    // key, so the first request in a stack fixes the size for the later ones.
    EXPECT_EQ(lightBuffer, GetTemporaryBuiltinTexture(state, kBuiltinLightBuffer, 128, 32, 0, 0, 0, 0, 1));

    ReportCapture capture;
    // The 2 and 3 after the size come back in the message as depth format 2 and colour format 3,
    // so the depth format goes first in the call. A failure yields null and a warning, and callers
    // have to expect null.
    EXPECT_EQ(nullptr, GetTemporaryBuiltinTexture(state, kBuiltinMotionVectors, 64, 32, 2, 3, 0, 0, 3));
    EXPECT_EQ(
        (std::vector<std::string>{
            "Failed to create temporary builtin render texture (type 15 size 64x32 color format 3 depth format 2)"}),
        capture.Messages());

    state.ReleaseTemporaries();
    EXPECT_EQ(0u, GetTempRenderTexturePool()->GetTakenCount());
    // Releasing has to forget the pointer as well as return the texture; otherwise the next stack
    // would draw into a texture that the pool may have handed to someone else.
    EXPECT_EQ(nullptr, state.GetBuiltinTemporary(kBuiltinLightBuffer));
}

TEST_F(CameraStacks, ReleasingATargetTextureSendsItsActiveCamerasToTheScreen)
{
    RenderTexture* texture = MakeTexture(64, 64, RenderTextureFormat::RGBA8);
    Camera& active = MakeCamera("Active");
    Camera& disabled = MakeCamera("Disabled");
    active.SetTargetTexture(texture);
    disabled.SetTargetTexture(texture);
    disabled.SetEnabled(false);

    ReportCapture capture;
    DestroySingleObject(texture);
    // Two cameras refer to the texture, yet there is one warning. Both end with target ID 0, so
    // neither is left pointing at the destroyed texture.
    EXPECT_EQ((std::vector<std::string>{"Releasing render texture that is set as Camera.targetTexture!"}),
              capture.Messages());
    EXPECT_EQ(0, active.GetTargetTextureID());
    EXPECT_EQ(0, disabled.GetTargetTextureID());
    EXPECT_EQ(nullptr, active.GetCurrentTargetTexture());
}

TEST_F(CameraStacks, ReleasingATargetBufferSendsItsCameraToTheScreen)
{
    RenderTexture* texture = MakeTexture(64, 64, RenderTextureFormat::RGBA8);
    ASSERT_TRUE(texture->Create());
    Camera& camera = MakeCamera("Buffers");
    const RenderSurfaceHandle color(texture->GetColorSurface());
    // The owners array ties each surface handle to its texture. This is how destroying the texture
    // can find a camera that was given bare buffers.
    RenderTexture* const owners[1] = {texture};
    camera.SetTargetBuffers(1, &color, RenderSurfaceHandle(texture->GetDepthSurface()), owners, nullptr);

    ReportCapture capture;
    DestroySingleObject(texture);
    EXPECT_EQ((std::vector<std::string>{"Releasing render texture whose render buffer is set as Camera's target "
                                        "buffer with Camera.SetTargetBuffers!"}),
              capture.Messages());
    EXPECT_EQ(nullptr, camera.GetTargetColorBuffer(0).object);
    EXPECT_EQ(nullptr, camera.GetTargetDepthBuffer().object);
    // The colour slot is emptied but not removed: the count stays at 1, and a null object in it
    // now means the screen.
    EXPECT_EQ(1, camera.GetTargetColorBufferCount());
    EXPECT_EQ(nullptr, camera.GetTargetBufferTexture(0));
}

TEST_F(CameraStacks, SettingTheSameTargetTwiceChangesNothing)
{
    RenderTexture* texture = MakeTexture(64, 64, RenderTextureFormat::RGBA8);
    Camera& camera = MakeCamera();
    camera.SetTargetTexture(texture);
    const RenderSurfaceHandle color = camera.GetTargetColorBuffer(0);
    // A marker: a second SetTargetTexture that did its work would put the texture back as the
    // current target. Finding null afterwards proves the early return.
    camera.SetCurrentTargetTexture(nullptr);
    camera.SetTargetTexture(texture);
    EXPECT_EQ(nullptr, camera.GetCurrentTargetTexture()) << "the second call returned at once";
    EXPECT_EQ(color.object, camera.GetTargetColorBuffer(0).object);
    for (int i = 1; i < kMaxColorRenderTargets; ++i)
        EXPECT_EQ(nullptr, camera.GetTargetColorBuffer(i).object) << i;
}

TEST_F(CameraStacks, FilterListsKeepComponentOrderAndOneEntryPerComponent)
{
    Camera& camera = MakeCamera("Filtered");
    GameObject& gameObject = camera.GetGameObject();
    MeshRenderer& second = Add<MeshRenderer>(gameObject);  // component 2 after Transform and Camera
    MeshFilter& third = Add<MeshFilter>(gameObject);
    // The component's ID identifies the entry and the last flag picks the list, after-opaque or
    // final.
    const auto filterOf = [](const Object& component, bool opaque) {
        return ImageFilter{component.GetInstanceID(), &NoFilter, false, opaque};
    };
    CameraImageFilters& filters = camera.GetImageFilters();
    // Added in the order third, second, third again. The list has to come out as second, third,
    // following the components on the game object and not the calls, with the repeat replacing its
    // earlier entry.
    filters.AddImageFilter(filterOf(third, false));
    filters.AddImageFilter(filterOf(second, false));
    filters.AddImageFilter(filterOf(third, false));
    filters.AddImageFilter(filterOf(camera, true));
    ASSERT_EQ(2u, filters.GetFinalFilters().size());
    EXPECT_EQ(second.GetInstanceID(), filters.GetFinalFilters()[0].behaviourID);
    EXPECT_EQ(third.GetInstanceID(), filters.GetFinalFilters()[1].behaviourID);
    ASSERT_EQ(1u, filters.GetAfterOpaqueFilters().size());

    // Registering as opaque moves the filter out of the final list.
    filters.AddImageFilter(filterOf(second, true));
    EXPECT_EQ(1u, filters.GetFinalFilters().size());
    ASSERT_EQ(2u, filters.GetAfterOpaqueFilters().size());
    // The camera is component 1 and the renderer component 2, so the entry that was moved sorts in
    // behind the camera's.
    EXPECT_EQ(camera.GetInstanceID(), filters.GetAfterOpaqueFilters()[0].behaviourID);
    // The entry is passed with the opaque flag false although it now sits in the after-opaque
    // list. It is removed all the same, so removal goes by component and not by flag.
    filters.RemoveImageFilter(filterOf(second, false));
    EXPECT_EQ(1u, filters.GetAfterOpaqueFilters().size());
}
}  // namespace camera_stacks_tests
