// The internal calls of OmbraEngine.Camera as the managed Camera reaches
// them: the enumeration of the registered cameras with its refusal of a
// short or null array, settings through their calls, the ray through a
// screen point and the picking raycasts through a recording physics module.

#include "Platform/Quarn/QuarnTesting.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/Cameras/Tests/ScriptedCameraFixture.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Modules/PhysicsRaycastInterfaces.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "Runtime/ScriptingBindings/InternalCallNames.h"
#include "ScriptingApi/Core/InternalCallFrame.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Rendering/Camera.h"

namespace camera_bindings_tests
{
using Managed = quarn::Object*;
using ManagedArray = quarn::ArrayBase*;

// The string is the name the call is looked up by, and the C++ signature beside it has to be kept
// in step by hand. The result is the number of cameras written, not the length of the array: 2 for
// an array of 3 in the test below.
std::int32_t GetAllCameras(ManagedArray cameras)
{
    OMBRA_INTERNAL_CALL(std::int32_t(ManagedArray), "OmbraEngine.Camera::GetAllCameras(OmbraEngine.Camera[])");
    return call(cameras);
}
ManagedArray get_allCameras()
{
    OMBRA_INTERNAL_CALL(ManagedArray(), "OmbraEngine.Camera::get_allCameras()");
    return call();
}
std::int32_t get_allCamerasCount()
{
    OMBRA_INTERNAL_CALL(std::int32_t(), "OmbraEngine.Camera::get_allCamerasCount()");
    return call();
}
void set_depth(Managed camera, float depth)
{
    // An instance call takes the managed object as its first C++ argument although the name does
    // not list it: the name shows one parameter, the function type two.
    OMBRA_INTERNAL_CALL(void(Managed, float), "OmbraEngine.Camera::set_depth(System.Single)");
    call(camera, depth);
}
void ScreenPointToRay(Managed camera, OmbraEngine::Vector3* position, OmbraEngine::Ray* ray)
{
    // In this form the camera is listed in the name, and the structs marked with & travel as
    // pointers. The result comes back through ray, so the caller has to supply storage for it.
    OMBRA_INTERNAL_CALL(void(Managed, OmbraEngine::Vector3*, OmbraEngine::Ray*),
                        "OmbraEngine.Camera::INTERNAL_CALL_ScreenPointToRay(OmbraEngine.Camera,OmbraEngine.Vector3&,"
                        "OmbraEngine.Ray&)");
    call(camera, position, ray);
}

class CameraBindings : public camera_test::ScriptedCameraFixture
{
protected:
    static ManagedArray NewCameraArray(int length)
    {
        // The length is converted to an unsigned size, so a negative length would turn into a huge
        // one.
        return ScriptingArrayNewOf(GetCoreScriptingClasses().camera, size_t(length));
    }
};

TEST_F(CameraBindings, EnumerationFillsInListOrderAndRefusesAShortArray)
{
    // The cameras are made in the reverse of their depth order. If enumeration followed creation,
    // "Later" would come out first; depth 0 before depth 1 is what the checks below expect.
    Camera& later = MakeCamera("Later", 1.0f);
    Camera& first = MakeCamera("First", 0.0f);
    EXPECT_EQ(get_allCamerasCount(), 2);

    ManagedArray all = get_allCameras();
    ASSERT_EQ(ScriptingArrayCount(all), 2u);
    EXPECT_EQ(ScriptingArrayGetObject(all, 0), GetScriptingWrapper(&first));
    EXPECT_EQ(ScriptingArrayGetObject(all, 1), GetScriptingWrapper(&later));

    ManagedArray longer = NewCameraArray(3);
    // Entry 2 is filled beforehand. A new array would hold null there anyway, so without this the
    // check for a cleared entry would prove nothing.
    ScriptingArraySetObject(longer, 2, GetScriptingWrapper(&first));
    EXPECT_EQ(GetAllCameras(longer), 2);
    EXPECT_EQ(ScriptingArrayGetObject(longer, 1), GetScriptingWrapper(&later));
    EXPECT_EQ(ScriptingArrayGetObject(longer, 2), nullptr) << "entries behind the cameras are cleared";

    try
    {
        GetAllCameras(NewCameraArray(1));
        // Reached only when the call returns normally. Without it, a call that accepted the short
        // array would let the test pass.
        ADD_FAILURE() << "a short array is refused";
    }
    catch (const quarn::ManagedException& e)
    {
        EXPECT_EQ(e.GetException()->get_Message()->ToUtf8(),
                  "Passed in array to fill with cameras is to small to hold the number of cameras. Use "
                  "Camera.allCamerasCount to get the needed size.");
    }
}

TEST_F(CameraBindings, SettingsAndTheScreenRay)
{
    Camera& a = MakeCamera("A", 0.0f);
    Camera& b = MakeCamera("B", 1.0f);
    // Moves A from depth 0 to 5, past B at depth 1. B must then lead the on-screen list, which
    // shows that the setter reorders the registry and does not merely store the number.
    set_depth(GetScriptingWrapper(&a), 5.0f);
    EXPECT_FLOAT_EQ(a.GetDepth(), 5.0f);
    EXPECT_EQ(PPtr<Camera>(GetCameraRegistry()->GetOnscreenCameras()[0]).Resolve(), &b)
        << "the registry sees the new depth";

    OmbraEngine::Vector3 centre(100.0f, 50.0f, 0.0f);
    OmbraEngine::Ray ray;
    // The ray is expected to run along +z and to begin at z = 0.3, not at z = 0.
    ScreenPointToRay(GetScriptingWrapper(&a), &centre, &ray);
    EXPECT_NEAR(ray.direction.z, 1.0f, 1e-4f);
    EXPECT_NEAR(ray.origin.z, 0.3f, 1e-3f);
    // A null camera has to surface as a managed exception that script code can catch.
    EXPECT_TRUE(quarn::testing::Raises<quarn::NullReferenceException>([] { set_depth(nullptr, 1.0f); }));
}

TEST_F(CameraBindings, TheCameraFamilyRegistersEveryName)
{
    size_t count = 0;
    const char* const* names = GetInternalCallNames(count);
    int cameraNames = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const std::string name = names[i];
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test that does not scan the rest of the name.
        if (name.rfind("OmbraEngine.Camera::", 0) != 0)
            continue;
        ++cameraNames;
        EXPECT_NE(quarn::ScriptingLookupInternalCall(names[i]), nullptr) << name;
    }
    // Keeps the loop from passing emptily: if no name carried the prefix, no lookup would have
    // been checked.
    EXPECT_GT(cameraNames, 0);
}

TEST_F(CameraBindings, ANullArrayToFillRaisesWithTheNullText)
{
    try
    {
        GetAllCameras(nullptr);
        ADD_FAILURE() << "a null array is refused";
    }
    catch (const quarn::ManagedException& e)
    {
        // The type is asserted before the text, so a different managed exception ends the test
        // here.
        ASSERT_TRUE(e.As<quarn::NullReferenceException>());
        EXPECT_EQ(e.GetException()->get_Message()->ToUtf8(), "(null)");
    }
}

// A physics module that records what picking asked and answers with one game
// object (or nothing).
template <class Interface>
class RecordingPhysics final : public Interface
{
public:
    // Every call overwrites the recorded arguments, so they describe the latest call only, while
    // the counter adds up until a test resets it. The answer is returned whatever the arguments
    // are, which means that filtering seen by a test happened before the module was asked.
    GameObject* RaycastGameObject(const Vector3f& origin, const Vector3f& direction, float distance,
                                  std::uint32_t layerMask) override
    {
        ++calls;
        lastOrigin = origin;
        lastDirection = direction;
        lastDistance = distance;
        lastMask = layerMask;
        return answer;
    }
    GameObject* answer = nullptr;
    int calls = 0;
    Vector3f lastOrigin, lastDirection;
    float lastDistance = 0.0f;
    std::uint32_t lastMask = 0;
};

using RaycastCall = Managed (*)(Managed, OmbraEngine::Ray*, float, std::int32_t);

// Returns the managed twin of the object that was hit, or null. It shares its signature with the
// 2D variant, so both fit RaycastCall and can go through the same checks.
Managed RaycastTry(Managed camera, OmbraEngine::Ray* ray, float distance, std::int32_t mask)
{
    OMBRA_INTERNAL_CALL(Managed(Managed, OmbraEngine::Ray*, float, std::int32_t),
                        "OmbraEngine.Camera::INTERNAL_CALL_RaycastTry(OmbraEngine.Camera,OmbraEngine.Ray&,"
                        "System.Single,System.Int32)");
    return call(camera, ray, distance, mask);
}
Managed RaycastTry2D(Managed camera, OmbraEngine::Ray* ray, float distance, std::int32_t mask)
{
    OMBRA_INTERNAL_CALL(Managed(Managed, OmbraEngine::Ray*, float, std::int32_t),
                        "OmbraEngine.Camera::INTERNAL_CALL_RaycastTry2D(OmbraEngine.Camera,OmbraEngine.Ray&,"
                        "System.Single,System.Int32)");
    return call(camera, ray, distance, mask);
}

// Both kinds behave alike, each through its own module slot.
template <class Interface>
void CheckRaycastsThroughModule(Camera& camera, GameObject& target, RaycastCall raycast, Interface* (*get)(),
                                void (*set)(Interface*))
{
    const Managed managedCamera = GetScriptingWrapper(&camera);
    OmbraEngine::Ray ray(OmbraEngine::Vector3(1, 2, 3), OmbraEngine::Vector3(0, 0, 2));
    // This has to come before the recording module is installed, and it expects that the slot
    // holds no module that would answer.
    EXPECT_EQ(raycast(managedCamera, &ray, 10.0f, -1), nullptr) << "no module: nothing";

    // A local object whose address goes into a global slot. The previous module must be put back
    // before this function returns, or the slot would keep a dangling pointer. That is why the
    // checks in between are EXPECTs: an ASSERT would return early and skip the restore.
    RecordingPhysics<Interface> physics;
    physics.answer = &target;
    Interface* previous = get();
    set(&physics);
    // With every bit set in both masks, any bit absent from the recorded mask was removed by the
    // call itself.
    camera.SetCullingMask(0xFFFFFFFFu);
    camera.SetEventMask(0xFFFFFFFFu);

    struct Case
    {
        const char* name;
        float distance;
        OmbraEngine::Vector3 direction;
        bool asks;
    };
    // The order matters: the one case that reaches the module comes last, so the values recorded
    // by it and the ray it leaves behind are what the checks after the loop use.
    const Case cases[] = {
        {"distance 0", 0.0f, {0, 0, 2}, false},
        {"distance below the epsilon", 1e-8f, {0, 0, 2}, false},
        {"a direction too short", 10.0f, {0, 0, 1e-6f}, false},
        {"a real ray", 10.0f, {0, 0, 2}, true},
    };
    for (const Case& c : cases)
    {
        physics.calls = 0;
        ray = OmbraEngine::Ray(OmbraEngine::Vector3(1, 2, 3), c.direction);
        // The mask argument is 0 here. Were it applied, the recorded mask would be 0 as well.
        const Managed hit = raycast(managedCamera, &ray, c.distance, 0);
        EXPECT_EQ(physics.calls, c.asks ? 1 : 0) << c.name;
        EXPECT_EQ(hit, c.asks ? GetScriptingWrapper(&target) : nullptr) << c.name;
    }
    // Bit 2 has the value 4, and 0xFFFFFFFF without it is 0xFFFFFFFB.
    EXPECT_EQ(physics.lastMask, 0xFFFFFFFBu) << "every layer but 2; the argument mask is not used";
    // The ray was built with direction (0, 0, 2); divided by its length 2 it becomes (0, 0, 1).
    EXPECT_FLOAT_EQ(physics.lastDirection.z, 1.0f) << "the direction is normalised";
    EXPECT_FLOAT_EQ(physics.lastOrigin.y, 2.0f);
    EXPECT_FLOAT_EQ(physics.lastDistance, 10.0f);

    // 1110 AND 0111 gives 0110, and dropping bit 2 leaves 0010. The result differs from either
    // mask alone, so ignoring one of them would show.
    camera.SetCullingMask(0b1110u);
    camera.SetEventMask(0b0111u);
    raycast(managedCamera, &ray, 10.0f, -1);
    EXPECT_EQ(physics.lastMask, 0b0010u) << "culling mask AND event mask";

    physics.answer = nullptr;
    EXPECT_EQ(raycast(managedCamera, &ray, 10.0f, -1), nullptr) << "a miss";
    EXPECT_TRUE(quarn::testing::Raises<quarn::NullReferenceException>([&] { raycast(nullptr, &ray, 1.0f, 0); }));
    set(previous);
}

TEST_F(CameraBindings, PickingRaycastsAskTheirModuleWithTheCamerasMasks)
{
    Camera& camera = MakeCamera("Picker", 0.0f);
    // The list is passed without a length, so the closing null marks its end.
    static const char* const kComponents[] = {"Transform", nullptr};
    GameObject* target = CreateGameObjectWithHideFlags("Target", true, 0, kComponents);
    CheckRaycastsThroughModule<PhysicsRaycastInterface>(camera, *target, &RaycastTry, &GetPhysicsRaycastInterface,
                                                        &SetPhysicsRaycastInterface);
    CheckRaycastsThroughModule<Physics2DRaycastInterface>(camera, *target, &RaycastTry2D, &GetPhysics2DRaycastInterface,
                                                          &SetPhysics2DRaycastInterface);
}
// What the managed callbacks heard: the camera twin each time (static
// storage, which the collector scans).
std::vector<quarn::Object*> g_Heard;

TEST_F(CameraBindings, TheEngineRaisesEachManagedCallbackWithTheCamerasTwin)
{
    using ManagedCamera = OmbraEngine::Camera;
    Camera& camera = MakeCamera("Cam", 0.0f);
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    struct Case
    {
        const char* name;
        ScriptingMethodPtr method;
        // Points at the static callback field itself, which lets one loop install and clear each
        // of the three callbacks.
        quarn::Ref<ManagedCamera::CameraCallback>* field;
    };
    const Case cases[] = {
        {"pre-cull", classes.camera_FireOnPreCull, &ManagedCamera::onPreCull},
        {"pre-render", classes.camera_FireOnPreRender, &ManagedCamera::onPreRender},
        {"post-render", classes.camera_FireOnPostRender, &ManagedCamera::onPostRender},
    };
    for (const Case& c : cases)
    {
        // An ASSERT, because the lines below fire this method and a null one could not be fired
        // meaningfully.
        ASSERT_NE(c.method, nullptr) << c.name << ": found by name at start-up";
        g_Heard.clear();
        FireManagedCameraCallback(c.method, camera);
        EXPECT_TRUE(g_Heard.empty()) << c.name << ": no callback, nothing happens";
        *c.field = ManagedCamera::CameraCallback::FromCallable(
            [](quarn::Ref<ManagedCamera> seen) { g_Heard.push_back(seen.Get()); });
        FireManagedCameraCallback(c.method, camera);
        *c.field = nullptr;
        // Comparing the whole list checks two things at once: the callback ran exactly once, and
        // it received the camera's existing twin and not a second wrapper. The static field was
        // cleared before this check so that it does not leak into the next case.
        EXPECT_EQ(g_Heard, std::vector<quarn::Object*>{GetScriptingWrapper(&camera)}) << c.name;
    }
    // The list is static and scanned by the collector, so leaving the twin in it would keep that
    // object reachable after the test.
    g_Heard.clear();
}
}  // namespace camera_bindings_tests
