// The camera registry: membership and order, the current camera, the
// enumeration scripts read, and the render-object behaviours.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Cameras/Tests/CameraFixture.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"

namespace camera_registry_tests
{
using camera_fixture::CameraFixture;

// The registry lists cameras by instance ID. The helpers resolve the IDs to pointers, so a test
// can compare a whole list, order included, with the cameras it made.
class CameraRegistryTest : public CameraFixture
{
protected:
    static std::vector<const Camera*> Resolved(const CameraRegistry::CameraIDs& ids)
    {
        std::vector<const Camera*> cameras;
        for (std::int32_t id : ids)
            cameras.push_back(PPtr<Camera>(id).Resolve());
        return cameras;
    }
    static std::vector<const Camera*> Onscreen() { return Resolved(Registry().GetOnscreenCameras()); }
    static std::vector<const Camera*> Offscreen() { return Resolved(Registry().GetOffscreenCameras()); }
};

TEST_F(CameraRegistryTest, DepthOrdersTheListAndEqualDepthsKeepTheirAddOrder)
{
    Camera& first = MakeCamera("First", 0.0f);
    Camera& second = MakeCamera("Second", 0.0f);
    Camera& early = MakeCamera("Early", -1.0f);
    Camera& late = MakeCamera("Late", 5.0f);
    // Depth -1 comes first and 5 last; First and Second share depth 0 and stay in the order they
    // were made.
    EXPECT_EQ(Onscreen(), (std::vector<const Camera*>{&early, &first, &second, &late}));

    // A new depth moves an enabled camera.
    first.SetDepth(10.0f);
    // Going from 0 to 10 takes First past Late, which has depth 5.
    EXPECT_EQ(Onscreen(), (std::vector<const Camera*>{&early, &second, &late, &first}));

    // A disabled camera only stores its depth.
    second.SetEnabled(false);
    // The camera has already left the list, so the new depth moves nothing yet. It counts on
    // enabling: -5 then sorts Second ahead of Early at -1.
    second.SetDepth(-5.0f);
    EXPECT_FLOAT_EQ(second.GetDepth(), -5.0f);
    EXPECT_EQ(Onscreen(), (std::vector<const Camera*>{&early, &late, &first}));
    second.SetEnabled(true);
    EXPECT_EQ(Onscreen(), (std::vector<const Camera*>{&second, &early, &late, &first}));
}

TEST_F(CameraRegistryTest, ATargetTextureMovesACameraOffscreen)
{
    Camera& screen = MakeCamera("Screen");
    Camera& camera = MakeCamera("Textured");
    auto* texture = static_cast<RenderTexture*>(
        Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    texture->AwakeFromLoad(kAwakeCreatedFromCode);
    texture->SetWidth(64);
    texture->SetHeight(32);
    camera.SetTargetTexture(texture);
    EXPECT_EQ(Onscreen(), (std::vector<const Camera*>{&screen}));
    EXPECT_EQ(Offscreen(), (std::vector<const Camera*>{&camera}));
    // With a target texture, the target rectangle and the aspect come from the texture's size and
    // not from the screen: 64 / 32 = 2.
    EXPECT_EQ(camera.GetTargetRect(), Rectf(0, 0, 64, 32));
    EXPECT_FLOAT_EQ(camera.GetAspect(), 2.0f);

    camera.SetTargetTexture(nullptr);
    // Without a texture the camera is onscreen again, listed after Screen, which has the same
    // depth and stayed in the list.
    EXPECT_EQ(Onscreen(), (std::vector<const Camera*>{&screen, &camera}));
    EXPECT_TRUE(Offscreen().empty());
}

TEST_F(CameraRegistryTest, RemovingTheCurrentCameraChoosesTheFirstOnscreenOne)
{
    Camera& first = MakeCamera("First", 0.0f);
    Camera& second = MakeCamera("Second", 1.0f);
    Registry().SetCurrentCamera(&second);
    // Disabling takes the camera out of the registry, so the current camera can't stay Second and
    // falls to the first onscreen one. Once First is disabled too, none is left and the result is
    // null.
    second.SetEnabled(false);
    EXPECT_EQ(Registry().GetCurrentCamera(), &first);
    first.SetEnabled(false);
    EXPECT_EQ(Registry().GetCurrentCamera(), nullptr);
}

TEST_F(CameraRegistryTest, EnumerationGivesOnscreenThenOffscreenCameras)
{
    Camera& a = MakeCamera("A", 1.0f);
    Camera& b = MakeCamera("B", 0.0f);
    EXPECT_EQ(Registry().GetCameraCount(), 2);

    Camera* tooShort[1] = {};
    // Two cameras don't fit into one slot, so the call reports failure instead of giving part of
    // the list.
    EXPECT_FALSE(Registry().GetAllCameras(tooShort, 1));
    // Filled with a valid pointer beforehand, so the null entries expected below prove that the
    // call clears the slots it doesn't need.
    Camera* longer[4] = {&a, &a, &a, &a};
    ASSERT_TRUE(Registry().GetAllCameras(longer, 4));
    EXPECT_EQ(std::vector<Camera*>(longer, longer + 4), (std::vector<Camera*>{&b, &a, nullptr, nullptr}));
}

// Records the calls; the listed nodes leave the list in their behaviour's call.
std::vector<Behaviour*> s_Called;
std::vector<BehaviourListNode*> s_LeaveOnCall;

// Unlinks a node while the registry is still walking its list. The loop here goes over
// s_LeaveOnCall, a separate vector, so the removal doesn't disturb it.
void RecordRenderObject(Behaviour& behaviour)
{
    s_Called.push_back(&behaviour);
    for (BehaviourListNode* node : s_LeaveOnCall)
        if (node->GetOwner() == &behaviour)
            node->RemoveFromList();
}

TEST_F(CameraRegistryTest, ABehaviourLeavingInsideOnRenderObjectDoesNotStopTheOthers)
{
    Camera& x = MakeCamera("X");
    Camera& y = MakeCamera("Y");
    Camera& z = MakeCamera("Z");
    BehaviourListNode first(&x);
    BehaviourListNode second(&y);
    BehaviourListNode third(&z);
    Registry().AddRenderObjectBehaviour(first);
    Registry().AddRenderObjectBehaviour(second);
    Registry().AddRenderObjectBehaviour(third);
    s_Called.clear();
    s_LeaveOnCall = {&first};
    // The invoker is global, so the previous one is kept and put back at the end of the test.
    RenderObjectInvoker previous = SetRenderObjectInvoker(&RecordRenderObject);

    Registry().InvokeRenderObjectBehaviours();
    // X leaves during its own call, yet Y and Z are still reached in the same pass; the second
    // pass then starts at Y.
    EXPECT_EQ(s_Called, (std::vector<Behaviour*>{&x, &y, &z}));
    EXPECT_FALSE(first.IsInList());

    s_Called.clear();
    Registry().InvokeRenderObjectBehaviours();
    EXPECT_EQ(s_Called, (std::vector<Behaviour*>{&y, &z}));
    SetRenderObjectInvoker(previous);
}
}  // namespace camera_registry_tests
