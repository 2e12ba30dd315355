#pragma once
// What the behaviour and delayed-call tests share: the object unit, the class
// callbacks (which create the behaviour managers and the transform
// dispatches) and the message handler started as the engine starts them,
// with one concrete behaviour class registered beside the engine's; game
// objects built as the player's CreateGameObject builds them.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/Behaviours/Behaviour.h"
#include "Runtime/ObjectModel/Behaviours/BehaviourManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace behaviour_test
{
// Every call the test behaviours get, in order ("update A", "add B").
inline std::vector<std::string> g_Calls;

// A behaviour that joins all three managers under its own queue index and
// records its calls; hooks let a case act from inside a call.
class TestBehaviour : public Behaviour
{
public:
    OMBRA_TEST_CLASS(Behaviour)

    TestBehaviour(MemoryLabel label, ObjectCreationMode mode)
        : Behaviour(label, mode), m_UpdateNode(this), m_FixedNode(this), m_LateNode(this)
    {
    }

    void Update() override { Record("update", onUpdate); }
    void FixedUpdate() override { Record("fixed", onFixedUpdate); }
    void LateUpdate() override { Record("late", onLateUpdate); }

    void AddToManager() override
    {
        g_Calls.push_back("add " + name);
        ++addCount;
        GetBehaviourManager().AddBehaviour(m_UpdateNode, queueIndex);
        GetFixedBehaviourManager().AddBehaviour(m_FixedNode, queueIndex);
        GetLateBehaviourManager().AddBehaviour(m_LateNode, queueIndex);
    }
    void RemoveFromManager() override
    {
        g_Calls.push_back("remove " + name);
        ++removeCount;
        m_UpdateNode.RemoveFromList();
        m_FixedNode.RemoveFromList();
        m_LateNode.RemoveFromList();
    }

    bool IsListed() const { return m_UpdateNode.IsInList(); }

    std::string name;
    int queueIndex = 0;
    int addCount = 0;
    int removeCount = 0;
    std::function<void(TestBehaviour&)> onUpdate;
    std::function<void(TestBehaviour&)> onFixedUpdate;
    std::function<void(TestBehaviour&)> onLateUpdate;

private:
    void Record(const char* what, const std::function<void(TestBehaviour&)>& hook)
    {
        g_Calls.push_back(std::string(what) + " " + name);
        if (hook)
            hook(*this);
    }

    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedNode;
    BehaviourListNode m_LateNode;
};

class BehaviourTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Calls.clear();
        m_Startup.emplace([] {
            object_test_support::RegisterTestClass<TestBehaviour>("TestBehaviour", 91101, BuiltinType::Behaviour);
        });
        ASSERT_TRUE(m_Startup->Succeeded());
        // What the engine's graphics start does once the classes are initialised.
        GetMessageHandler().ResolveCallbacks();
    }

    void TearDown() override
    {
        DestroyEverything();
        m_Startup.reset();
        g_Calls.clear();
    }

    static void DestroyEverything() { object_test_support::DestroyEveryLiveObject(); }

    template <class T>
    static T* Make()
    {
        return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    }

    // Reset, name, awake (4), activate, then the transform at the front.
    static GameObject& MakeGameObject(const char* name, bool active = true)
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
        return *gameObject;
    }

    // A behaviour on a game object of its own (active unless asked), as
    // AddComponent attaches it: the attach wakes it, which lets it join.
    static TestBehaviour& MakeBehaviour(const char* name, int queueIndex = 0, bool active = true)
    {
        GameObject& gameObject = MakeGameObject(name, active);
        return AddBehaviour(gameObject, name, queueIndex);
    }

    static TestBehaviour& AddBehaviour(GameObject& gameObject, const char* name, int queueIndex = 0)
    {
        TestBehaviour* behaviour = Make<TestBehaviour>();
        behaviour->Reset();
        behaviour->name = name;
        behaviour->queueIndex = queueIndex;
        gameObject.AddComponentInternal(behaviour);
        return *behaviour;
    }

    static std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls;
        calls.swap(g_Calls);
        return calls;
    }

private:
    std::optional<object_test_support::ObjectUnitStartup> m_Startup;
};
}  // namespace behaviour_test
