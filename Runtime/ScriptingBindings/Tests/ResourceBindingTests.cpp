// Resources and asynchronous operations as scripts use them: loading stored
// assets by path and type (a stored game object offering its components),
// unloading, and the operation handle over a native preload operation.

#include <string>

#include "Platform/Quarn/QuarnTesting.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Player/Preload/AsyncOperation.h"
#include "Runtime/Player/Preload/PreloadManager.h"
#include "Runtime/Player/Resources/ResourceManager.h"
#include "Runtime/Scripting/Assets/TextAsset.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"
#include "Runtime/Scripting/Twins/ManagedTwins.h"
#include "Runtime/ScriptingBindings/Tests/BindingsTestSupport.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Loading/Resources.h"

using namespace bindings_test;
namespace OE = OmbraEngine;

namespace resource_binding_tests
{

class ResourceBindings : public BindingsTest
{
protected:
    void SetUp() override
    {
        BindingsTest::SetUp();
        manager = Make<ResourceManager>();
        SetGameManager(ManagerIndex::ResourceManager, manager);
    }
    void TearDown() override
    {
        SetGameManager(ManagerIndex::ResourceManager, nullptr);
        BindingsTest::TearDown();
    }

    ResourceManager* manager = nullptr;
};

// A native operation whose state the test sets.
class SteppedOperation final : public AsyncOperation
{
public:
    bool IsDone() override { return done; }
    float GetProgress() override { return done ? 1.0f : 0.5f; }
    int GetPriority() override { return priority; }
    void SetPriority(int value) override { priority = value; }
    bool GetAllowSceneActivation() override { return allow; }
    void SetAllowSceneActivation(bool value) override { allow = value; }

    bool done = false;
    int priority = 3;
    bool allow = true;
};

TEST_F(ResourceBindings, LoadFindsTheFirstEntryOfTheTypeAndComponentsOfStoredGameObjects)
{
    TextAsset* intro = Make<TextAsset>();
    GameObject& train = MakeGameObject("Train");
    manager->AddResource("levels/intro", intro->GetInstanceID());
    manager->AddResource("shared", intro->GetInstanceID());
    manager->AddResource("shared", train.GetInstanceID());
    quarn::Object* introTwin = GetScriptingWrapper(intro);
    quarn::Object* trainTwin = GetScriptingWrapper(&train);
    quarn::Object* transformTwin = GetScriptingWrapper(&train.GetTransform());

    struct Case
    {
        const char* path;
        quarn::Ref<quarn::SystemType> type;
        quarn::Object* expected;
    };
    const Case cases[] = {
        {"levels/intro", OE::TypeOf<OE::Object>(), introTwin},
        {"levels\\intro", OE::TypeOf<OE::TextAsset>(), introTwin},  // backslashes read as slashes
        {"LEVELS/Intro", OE::TypeOf<OE::TextAsset>(), introTwin},
        {"shared", OE::TypeOf<OE::Object>(), introTwin},         // the first entry in order
        {"shared", OE::TypeOf<OE::GameObject>(), trainTwin},     // a later entry of the type
        {"shared", OE::TypeOf<OE::Transform>(), transformTwin},  // a component of a stored game object
        {"levels/intro", OE::TypeOf<OE::GameObject>(), nullptr},
        {"levels/missing", OE::TypeOf<OE::Object>(), nullptr},
        {"", OE::TypeOf<OE::Object>(), nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OE::Resources::Load(quarn::Str(c.path), c.type).Get(), c.expected) << c.path;

    EXPECT_EQ(OE::Resources::Load(quarn::Str("levels/intro")).Get(), introTwin);
    EXPECT_EQ(OE::Resources::Load<OE::TextAsset>(quarn::Str("levels/intro")).Get(), introTwin);
    EXPECT_EQ(OE::Resources::Load<OE::Transform>(quarn::Str("shared")).Get(), transformTwin);
    EXPECT_EQ(OE::Resources::Load<OE::GameObject>(quarn::Str("nothing")).Get(), nullptr);
    EXPECT_EQ(Raised([] { OE::Resources::Load(quarn::Str("levels/intro"), nullptr); }),
              "NullReferenceException: (null)");

    // A request made by the engine loads its asset again through path and type.
    auto request = quarn::New<OE::ResourceRequest>();
    request->m_Path = quarn::Str("shared");
    request->m_Type = OE::TypeOf<OE::GameObject>();
    EXPECT_EQ(request->get_asset().Get(), trainTwin);

    // Without a resource manager nothing is found.
    SetGameManager(ManagerIndex::ResourceManager, nullptr);
    EXPECT_EQ(OE::Resources::Load(quarn::Str("levels/intro")).Get(), nullptr);
}

TEST_F(ResourceBindings, UnloadAssetRefusesSceneObjectsAndIgnoresNull)
{
    ReportCapture reports;
    GameObject& stage = MakeGameObject("Stage");
    OE::Resources::UnloadAsset(nullptr);
    EXPECT_TRUE(reports.Reports().empty());
    auto twin = quarn::Cast<OE::Object>(quarn::Ref<quarn::Object>(GetScriptingWrapper(&stage)));
    OE::Resources::UnloadAsset(twin);
    ASSERT_EQ(reports.Reports().size(), 1u);
    EXPECT_EQ(reports.Reports()[0].message, "UnloadAsset can only be used on assets;");
    EXPECT_EQ(reports.Reports()[0].instanceID, stage.GetInstanceID());
    EXPECT_TRUE(OE::Object::op_Implicit(twin));
}

// Reads and sets the native operation through a handle made here, so that
// once this returns nothing but stale stack words refers to the handle.
[[gnu::noinline]] void UseOperationThroughAHandle(SteppedOperation* native)
{
    auto handle = quarn::New<OE::AsyncOperation>();
    handle->m_Ptr = native;
    native->AddRef();  // the handle's reference

    EXPECT_FALSE(handle->get_isDone());
    EXPECT_FLOAT_EQ(handle->get_progress(), 0.5f);
    EXPECT_EQ(handle->get_priority(), 3);
    handle->set_priority(7);
    EXPECT_EQ(native->priority, 7);
    handle->set_priority(-5);
    EXPECT_EQ(native->priority, 0);
    handle->set_allowSceneActivation(false);
    EXPECT_FALSE(native->allow);
    EXPECT_FALSE(handle->get_allowSceneActivation());
    native->done = true;
    EXPECT_TRUE(handle->get_isDone());
    EXPECT_FLOAT_EQ(handle->get_progress(), 1.0f);
}

TEST_F(ResourceBindings, OperationHandlesReadAndSetTheirNativeOperation)
{
    ReportCapture reports;
    auto* native = new SteppedOperation;
    UseOperationThroughAHandle(native);
    ASSERT_EQ(reports.Reports().size(), 1u);
    EXPECT_EQ(reports.Reports()[0].message, "Priority can't be set to negative value");

    // A handle nothing refers to any more gives its reference back when the
    // collector finalises it. (Should that never happen, the operation is
    // left alive: a finaliser running later must not find it freed.)
    ASSERT_TRUE(quarn::testing::CollectUntil([&] { return native->GetRefCount() == 1; }))
        << "references: " << native->GetRefCount();
    native->Release();

    auto empty = quarn::New<OE::AsyncOperation>();
    EXPECT_EQ(Raised([&] { empty->get_isDone(); }), "NullReferenceException: GetRef");
    EXPECT_EQ(Raised([&] { empty->set_priority(-1); }), "NullReferenceException: GetRef");
    EXPECT_EQ(reports.Reports().size(), 2u) << "a negative priority is reported before the handle is checked";
}

TEST_F(ResourceBindings, UnloadUnusedAssetsGivesAnOperationThatCompletes)
{
    quarn::Ref<OE::AsyncOperation> operation = OE::Resources::UnloadUnusedAssets();
    ASSERT_TRUE(operation);
    ASSERT_NE(operation->m_Ptr, nullptr);
    GetPreloadManager().WaitForAllOperations();
    EXPECT_TRUE(operation->get_isDone());
    EXPECT_FLOAT_EQ(operation->get_progress(), 1.0f);
}

}  // namespace resource_binding_tests
