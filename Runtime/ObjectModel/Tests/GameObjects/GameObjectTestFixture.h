#pragma once
// What the game-object, transform and module tests share: the object unit,
// the class callbacks and the message handler started as the engine starts
// them, with two test component classes registered beside the engine's; a
// scene manager stand-in; helpers that build game objects as the player's
// CreateGameObject does. Every case ends with the invariant checker over every
// live transform hierarchy, then destroys what the case left alive.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifiers.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/ObjectModel/Transform/SceneRoots.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/ObjectModel/Transform/TransformChangeDispatch.h"
#include "Runtime/ObjectModel/Transform/TransformHierarchyValidation.h"

namespace gameobject_test
{
using object_test_support::RegisterTestClass;

// Everything the probes see, in order ("awake Child 8", "msg Parent OnLayersChanged").
inline std::vector<std::string> g_Log;

// The message lines of a log, in order.
inline std::vector<std::string> MessagesOnly(const std::vector<std::string>& log)
{
    std::vector<std::string> messages;
    for (const std::string& line : log)
    {
        if (line.rfind("msg ", 0) == 0)
            messages.push_back(line);
    }
    return messages;
}

inline std::string NameOf(const Object& object)
{
    return object.GetName();
}

// A component that records its callbacks and handles the messages of this
// unit (its class registers callbacks for them).
class Probe : public Ombra::Component
{
public:
    OMBRA_TEST_CLASS(Ombra::Component)

    Probe(MemoryLabel label, ObjectCreationMode mode) : Ombra::Component(label, mode) {}

    void AwakeFromLoad(int mode) override
    {
        g_Log.push_back("awake " + NameOf(*this) + " " + std::to_string(int(mode)));
        if (onAwake)
            onAwake(*this);
    }
    void Deactivate(DeactivateOperation operation) override
    {
        g_Log.push_back("deactivate " + NameOf(*this) + " " + std::to_string(int(operation)));
        if (onDeactivate)
            onDeactivate(*this);
    }
    void WillDestroyComponent() override { g_Log.push_back("willDestroy " + NameOf(*this)); }
    void CheckConsistency() override
    {
        g_Log.push_back("check " + NameOf(*this));
        Super::CheckConsistency();
    }
    uint32_t GetSupportedMessages() override { return supportedMessages; }
    void SupportedMessagesDidChange(uint32_t mask) override { lastSupportedMask = mask; }

    std::function<void(Probe&)> onAwake;
    std::function<void(Probe&)> onDeactivate;
    uint32_t supportedMessages = 0;
    uint32_t lastSupportedMask = 0xFFFFFFFF;
};

// A component whose class handles no message.
class Plain : public Ombra::Component
{
public:
    OMBRA_TEST_CLASS(Ombra::Component)

    Plain(MemoryLabel label, ObjectCreationMode mode) : Ombra::Component(label, mode) {}
};

// A game object that records the call restrictions its wake-up runs under.
class RecordingGameObject : public GameObject
{
public:
    OMBRA_TEST_CLASS(GameObject)

    RecordingGameObject(MemoryLabel label, ObjectCreationMode mode) : GameObject(label, mode) {}
    void AwakeFromLoad(int mode) override
    {
        g_Log.push_back("awake " + NameOf(*this) + " restrictions " + std::to_string(GetCallRestrictions()));
        Super::AwakeFromLoad(mode);
    }
};

// Stands in for a script component (a class built elsewhere) in the awake queue.
class ScriptStandIn : public Ombra::Component
{
public:
    OMBRA_STAND_IN_CLASS(BuiltinType::QuarnBehaviour, Ombra::Component)

    ScriptStandIn(MemoryLabel label, ObjectCreationMode mode) : Ombra::Component(label, mode) {}
    void AwakeFromLoad(int mode) override
    {
        g_Log.push_back("awake script " + std::to_string(order) + " " + std::to_string(int(mode)));
    }
    int order = 0;
};

// Stands in for the rectangle-layout transform, which is built elsewhere: it
// answers the engine's record of that class and records the hooks it gets.
class RectStandIn : public Transform
{
public:
    OMBRA_STAND_IN_CLASS(BuiltinType::RectTransform, Transform)

    RectStandIn(MemoryLabel label, ObjectCreationMode mode) : Transform(label, mode) {}
    void TakeAnchoredPositionFrom(const Vector3f& position) override
    {
        anchoredPosition = position;
        tookAnchoredPosition = true;
    }

    Vector3f anchoredPosition;
    bool tookAnchoredPosition = false;
};

// The scene manager as the transforms see it: two scenes, one active, one
// that may be "loading".
class FakeScenes : public SceneRootsProvider
{
public:
    OmbraScene* SceneA() { return reinterpret_cast<OmbraScene*>(&m_Storage[0]); }
    OmbraScene* SceneB() { return reinterpret_cast<OmbraScene*>(&m_Storage[1]); }

    OmbraScene* GetActiveScene() override { return active; }
    OmbraScene* GetLoadingScene() override { return loading; }
    SceneRootList& GetRootList(OmbraScene& scene) override { return &scene == SceneA() ? rootsA : rootsB; }

    // The names of the roots of a scene, in list order.
    std::vector<std::string> RootNames(OmbraScene* scene)
    {
        std::vector<std::string> names;
        GetRootList(*scene).ForEach([&](Transform* root) { names.push_back(root->GetName()); });
        return names;
    }

    OmbraScene* active = nullptr;
    OmbraScene* loading = nullptr;
    SceneRootList rootsA;
    SceneRootList rootsB;

private:
    int m_Storage[2] = {};
};

inline void RecordMessage(Object* receiver, int messageId, MessageData* data)
{
    const ObjectMessage* message = GetMessageByID(messageId);
    std::string line = "msg " + NameOf(*receiver) + " " + message->name;
    if (message->parameterType == GetBuiltinType(BuiltinType::Int))
        line += " " + std::to_string(data->GetData<int>());
    else if (data->type != nullptr)
        line += " " + NameOf(*data->GetData<Object*>());
    g_Log.push_back(line);
}

class GameObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartObjectUnit(&RegisterTestClasses,
                        {&kOnTransformChanged, &kOnLayersChanged, &kOnDidRemoveComponent,
                         &kOnBeforeTransformParentChanged, &kOnTransformParentChanged, &kOnTransformChildrenChanged});
    }

    static void RegisterTestClasses()
    {
        RegisterTestClass<Probe>("TestProbe", 91001, BuiltinType::Component);
        RegisterTestClass<Plain>("TestPlain", 91002, BuiltinType::Component);
        RegisterTestClass<RecordingGameObject>("TestGameObject", 91003, BuiltinType::GameObject);
    }

    // The object unit with the classes `registerClasses` registers (a
    // fixture that adds classes registers these too), the probe's callbacks
    // for `probeMessages` registered as a class initialiser would register
    // them and resolved as the engine's graphics start resolves them, and the
    // scenes the transforms see.
    void StartObjectUnit(AdditionalClassesScope::RegisterClassesFunction registerClasses,
                         std::initializer_list<const ObjectMessage*> probeMessages)
    {
        g_Log.clear();
        m_Startup.emplace(registerClasses);
        ASSERT_TRUE(m_Startup->Succeeded());
        MessageHandler& handler = GetMessageHandler();
        for (const ObjectMessage* message : probeMessages)
            handler.RegisterMessageCallback(Probe::s_Type, *message, &RecordMessage);
        handler.ResolveCallbacks();
        SetSceneRootsProvider(&scenes);
        scenes.active = scenes.SceneA();
    }

    void TearDown() override
    {
        ExpectEveryHierarchyValid();
        object_test_support::DestroyEveryLiveObject();
        SetSceneRootsProvider(nullptr);
        m_Startup.reset();
        g_Log.clear();
    }

    // The invariant checker over the hierarchy of every live transform.
    static void ExpectEveryHierarchyValid()
    {
        dynamic_array<Object*> transforms(kMemTempAlloc);
        Object::FindObjectsOfType(*TypeOf<Transform>(), transforms, true);
        std::vector<const TransformHierarchy*> checked;
        for (Object* object : transforms)
        {
            auto* transform = static_cast<Transform*>(object);
            const TransformHierarchy* hierarchy = transform->GetHierarchy();
            if (hierarchy == nullptr)
                continue;
            // Every transform must be held by its root's block; each block is checked once.
            EXPECT_EQ(transform->GetRoot().GetHierarchy(), hierarchy) << transform->GetName();
            EXPECT_EQ(hierarchy->transforms[transform->GetHierarchyIndex()], transform) << transform->GetName();
            if (std::find(checked.begin(), checked.end(), hierarchy) != checked.end())
                continue;
            checked.push_back(hierarchy);
            core::string error;
            EXPECT_TRUE(ValidateTransformTree(*transform, &error))
                << "hierarchy of " << transform->GetName() << ": " << error.c_str();
        }
    }

    template <class T>
    static T* Make()
    {
        return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    }

    // Classes whose record has no factory (the rectangle stand-in).
    template <class T>
    static T* MakeDirect()
    {
        auto* object = static_cast<T*>(ProduceObject<T>(kMemBaseObject, ObjectCreationMode::Register));
        Object::AssignNewInstanceID(object);
        return object;
    }

    // As the player's CreateGameObject does: reset, name, awake (4), activate,
    // then the transform at the front. `active` false leaves it inactive.
    static GameObject& MakeGameObject(const char* name, Transform* parent = nullptr, bool active = true)
    {
        GameObject* gameObject = Make<GameObject>();
        gameObject->Reset();
        gameObject->SetName(name);
        gameObject->AwakeFromLoad(kAwakeCreatedFromCode);
        if (active)
            gameObject->Activate();
        Transform* transform = Make<Transform>();
        transform->Reset();
        gameObject->InsertComponentAtFront(transform);
        transform->AwakeFromLoad(kAwakeCreatedFromCode);
        if (parent != nullptr)
            transform->SetParent(parent, false);
        return *gameObject;
    }

    template <class T = Probe>
    static T& AddComponent(GameObject& gameObject)
    {
        T* component = Make<T>();
        component->Reset();
        gameObject.AddComponentInternal(component);
        return *component;
    }

    static Transform& TransformOf(GameObject& gameObject) { return gameObject.GetTransform(); }

    static std::vector<std::string> TakeLog()
    {
        std::vector<std::string> log;
        log.swap(g_Log);
        return log;
    }

    FakeScenes scenes;

private:
    std::optional<object_test_support::ObjectUnitStartup> m_Startup;
};
}  // namespace gameobject_test
