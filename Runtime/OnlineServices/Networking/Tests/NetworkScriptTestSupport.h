/*
 * Gives each test a fresh scripting environment and a script whose calls can be read back as text.
 * `NetworkScriptTest::SetUp` installs the clock, script manager and game managers and empties the
 * records; the static helpers then create objects, scripts and views on top of them. Methods of
 * `NetworkProbe` append to `g_Calls`, using the `Text` overloads for a fixed format that tests
 * compare literally. `TearDown` destroys the objects first and then clears the manager entries
 * that pointed at them.
 */
#pragma once
// What the tests of script calls, views and instantiation share: the engine
// started through the scripting runtime with the test view component
// registered, a script manager on the engine image and "NetworkingTests.dll",
// the script classes of that image, and game objects with views.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/ObjectModel/DelayedCalls/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Startup/ObjectModelStartup.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/OnlineServices/Networking/Tests/NetworkTestSupport.h"
#include "Runtime/OnlineServices/Networking/Tests/TestNetworkView.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Components/QuarnBehaviour.h"
#include "Runtime/Scripting/Managers/QuarnManager.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Networking/NetworkTypes.h"

namespace NetworkingTests
{
// What the scripts heard, one line per call.
inline std::vector<std::string> g_Calls;
// Read by `NetworkProbe::Count` alone, which throws while it is set. `SetUp` clears it, so it
// lasts for one test.
inline bool g_RaiseInCall = false;

// Prints prefix, number and type, so a view with prefix 1, number 9 and type 1 reads "1/9/1".
inline std::string Text(const OmbraEngine::NetworkViewID& id)
{
    return std::to_string(id.levelPrefix) + "/" + std::to_string(id.id) + "/" + std::to_string(id.type);
}

// "%g" drops trailing zeros and keeps six significant digits: 1.0f becomes "1" and 0.5f stays
// "0.5". Changing the format breaks the literal strings in the tests.
inline std::string Text(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

inline std::string Text(const OmbraEngine::NetworkMessageInfo& info)
{
    char text[64];
    std::snprintf(text, sizeof text, "info %g %d ", info.timestamp, info.sender.index);
    return text + Text(info.viewID);
}

// The receiving end of remote procedure calls, instantiation and state.
class NetworkProbe final : public OmbraEngine::QuarnBehaviour
{
public:
    // Changed by `Four` and by `OnSerializeNetworkView`; as a member it keeps its value from one
    // call to the next.
    std::int32_t counter = 0;
    OmbraEngine::Vector3 position;

    // Records all nine parameters in one line, so a value decoded out of place shows up. Of the
    // rotation only w is printed, which makes the identity "turn 1".
    void Everything(bool flag, std::int32_t number, float ratio, quarn::Ref<quarn::String> name,
                    OmbraEngine::NetworkPlayer player, OmbraEngine::NetworkViewID view, OmbraEngine::Vector3 at,
                    OmbraEngine::Quaternion turn, OmbraEngine::NetworkMessageInfo info)
    {
        g_Calls.push_back(std::string(flag ? "true " : "false ") + std::to_string(number) + " " + Text(ratio) + " " +
                          name->ToUtf8() + " player " + std::to_string(player.index) + " view " + Text(view) + " at " +
                          Text(at.x) + "," + Text(at.y) + "," + Text(at.z) + " turn " + Text(turn.w) + " " +
                          Text(info));
    }
    // Prints the elements of `numbers` and `points` but only the lengths of `flags` and `bytes`.
    void Arrays(quarn::Ref<quarn::Array<std::int32_t>> numbers, quarn::Ref<quarn::Array<OmbraEngine::Vector3>> points,
                quarn::Ref<quarn::Array<bool>> flags, quarn::Ref<quarn::Array<std::uint8_t>> bytes)
    {
        std::string line = "numbers";
        for (std::int32_t i = 0; i < numbers->Length(); ++i)
            line += " " + std::to_string((*numbers)[i]);
        line += " points";
        for (std::int32_t i = 0; i < points->Length(); ++i)
            line += " " + Text((*points)[i].x) + "," + Text((*points)[i].y) + "," + Text((*points)[i].z);
        line += " flags " + std::to_string(flags->Length()) + " bytes " + std::to_string(bytes->Length());
        g_Calls.push_back(line);
    }
    void Names(quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>> names) { g_Calls.push_back("names"); }
    void Name(quarn::Ref<quarn::String> name) { g_Calls.push_back("name " + std::to_string(name->Length())); }
    void Count(std::int32_t value)
    {
        // Throws before anything is recorded, so a call that raises leaves no "count" line in
        // `g_Calls`.
        if (g_RaiseInCall)
            quarn::Throw<quarn::InvalidOperationException>("the call failed");
        g_Calls.push_back("count " + std::to_string(value));
    }
    // Leaves its mark in `counter` and not in `g_Calls`. The floats are cut toward zero and the
    // bool counts as 0 or 1: 1, 2.9, true and x = 3.5 add 1 + 2 + 1 + 3 = 7.
    void Four(std::int32_t a, float b, bool c, OmbraEngine::Vector3 d)
    {
        counter += a + std::int32_t(b) + c + std::int32_t(d.x);
    }
    void OnNetworkInstantiate(OmbraEngine::NetworkMessageInfo info) { g_Calls.push_back("instantiated " + Text(info)); }
    // The same two calls serve reading and writing, so their order is the order in the stream for
    // both sides. The position is serialized but is not part of the recorded line.
    void OnSerializeNetworkView(quarn::Ref<OmbraEngine::BitStream> stream, OmbraEngine::NetworkMessageInfo info)
    {
        stream->Serialize(counter);
        stream->Serialize(position);
        g_Calls.push_back(std::string(stream->get_isReading() ? "read " : "wrote ") + std::to_string(counter) + " " +
                          Text(info));
    }

    // Tests look methods up by the names listed here, as with "Everything" or "Count", so renaming
    // one means changing those strings too.
    QUARN_CLASS("NetworkingTests", NetworkProbe, OmbraEngine::QuarnBehaviour)
    {
        QUARN_FIELD(counter);
        QUARN_FIELD(position);
        QUARN_METHOD(Everything);
        QUARN_METHOD(Arrays);
        QUARN_METHOD(Names);
        QUARN_METHOD(Name);
        QUARN_METHOD(Count);
        QUARN_METHOD(Four);
        QUARN_METHOD(OnNetworkInstantiate);
        QUARN_METHOD(OnSerializeNetworkView);
    }
};
}  // namespace NetworkingTests

QUARN_DEFINE_INLINE(NetworkingTests::NetworkProbe);

namespace network_test
{
class NetworkScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed startup ends `SetUp` here, before anything is created on an engine that is not
        // running.
        ASSERT_TRUE(m_Startup.Succeeded());
        // Set before the clock source is switched, so the first reading is already 100. The time
        // then moves only when `ManualClock::now` is changed.
        ManualClock::now = 100.0;
        m_PreviousClock = TimeManager::SetClockSource(&ManualClock::Read);
        m_Scripts = Make<QuarnManager>();
        // Both images are listed before `AwakeFromLoad`, so the manager wakes with the complete
        // list.
        for (const char* image : {"OmbraEngine.dll", "NetworkingTests.dll"})
            m_Scripts->GetAssemblyNames().push_back(core::string(image));
        m_Scripts->AwakeFromLoad(kAwakeFromStoredFile);
        SetGameManager(ManagerIndex::DelayedCallManager, Make<DelayedCallManager>());
        SetGameManager(ManagerIndex::TimeManager, Make<TimeManager>());
        NetworkingTests::g_Calls.clear();
        NetworkingTests::g_RaiseInCall = false;
        g_ScriptMessages.clear();
    }

    void TearDown() override
    {
        // Undoes any other backend a test chose, so that it does not carry over into the next
        // test.
        NetKit::SetDefaultBackend(NetKit::Backend::Null);
        // Also destroys the managers made with `Make`. The entries below would then point at dead
        // objects, so they are set to null straight after.
        object_test_support::DestroyEveryLiveObject();
        SetGameManager(ManagerIndex::DelayedCallManager, nullptr);
        SetGameManager(ManagerIndex::TimeManager, nullptr);
        SetGameManager(ManagerIndex::NetworkManager, nullptr);
        ReleaseScriptingClassTables();
        TimeManager::SetClockSource(m_PreviousClock);
        NetworkingTests::g_Calls.clear();
    }

    // Creates a registered object and returns a plain pointer that the caller must not delete;
    // `TearDown` destroys it. `Reset` and `AwakeFromLoad` are left to the caller.
    template <class T>
    static T* Make()
    {
        return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    }

    // A manager in entry 13, where views find it.
    static NetworkManager* InstallManager(NetKit::Backend backend = NetKit::Backend::Null)
    {
        // The default is changed only around the creation, so `backend` applies to this manager
        // and later ones get the null backend again.
        NetKit::SetDefaultBackend(backend);
        NetworkManager* manager = Make<NetworkManager>();
        NetKit::SetDefaultBackend(NetKit::Backend::Null);
        SetGameManager(ManagerIndex::NetworkManager, manager);
        return manager;
    }

    // Builds an object with a transform. The transform is inserted before it is awakened, so it
    // wakes as part of its object; with `active` false the `Activate` step is left out.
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

    template <class Script>
    static QuarnBehaviour& AddScript(GameObject& gameObject)
    {
        QuarnBehaviour* component = Make<QuarnBehaviour>();
        component->Reset();
        // The class is set before the component is attached, so the object never holds a script
        // without one.
        component->SetClass(quarn::ClassOf<Script>());
        gameObject.AddComponentInternal(component);
        return *component;
    }

    // Gives typed access to the script object behind a component, for example to read `counter` of
    // a `NetworkProbe`.
    template <class Script>
    static quarn::Ref<Script> InstanceOf(QuarnBehaviour& component)
    {
        return quarn::Cast<Script>(quarn::Ref<quarn::Object>(component.GetInstance()));
    }

    // A view of `gameObject` observing `observed`, awake (so registered).
    static TestNetworkView& AddView(GameObject& gameObject, Ombra::Component* observed, NetworkViewID id,
                                    int32_t mode = kNetworkStateSyncReliableDeltaCompressed, int32_t group = 0)
    {
        TestNetworkView* view = Make<TestNetworkView>();
        view->Reset();
        // The ID is spread over three fields, and all of them must be set before `AwakeFromLoad`,
        // since waking registers the view under them.
        view->m_LevelPrefix = id.levelPrefix;
        view->m_ViewID = int32_t(id.id);
        view->m_ViewType = id.type;
        view->m_Observed = PPtr<Ombra::Component>(observed);
        view->m_Group = group;
        view->m_StateSynchronization = mode;
        gameObject.AddComponentInternal(view);
        view->AwakeFromLoad(kAwakeCreatedFromCode);
        return *view;
    }

private:
    // Must stay above `m_Startup`: members are constructed in declaration order, so the test view
    // class is announced before the startup runs, and the startup is undone first.
    AdditionalClassesScope m_Classes{&RegisterTestNetworkViewClass};
    StartupScope m_Startup{StartupStep::ScriptingRuntime};
    QuarnManager* m_Scripts = nullptr;
    // The source that was active before `SetUp`, put back by `TearDown`.
    TimeManager::ClockSource m_PreviousClock = nullptr;
};
}  // namespace network_test
