// The player's steps driving the behaviour managers and the delayed calls:
// over frames of a hand-moved clock a behaviour gets its fixed updates, then
// Update, then LateUpdate; a delayed call made for the next frame runs there,
// in the frame pass between Update and LateUpdate.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/Behaviours/Behaviour.h"
#include "Runtime/ObjectModel/Behaviours/BehaviourManager.h"
#include "Runtime/ObjectModel/DelayedCalls/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Loop/PlayerLoopSteps.h"
#include "Runtime/Player/PlayerRuntimeServices.h"
#include "Runtime/Player/Tests/PlayerTestFixture.h"

namespace player_loop_behaviour_tests
{
using player_test::ManualClock;

// "F", "U", "L" per call of the behaviour, "D" per delayed call, "|" between frames.
std::string g_Calls;

// Each frame of g_Calls without its fixed updates, which must all come
// first ("FFUL|FUDL|" gives "UL", "UDL"); a frame with a fixed update
// after another call reads "misplaced F".
std::vector<std::string> FramesAfterFixedUpdates()
{
    std::vector<std::string> frames;
    size_t start = 0;
    for (size_t end = g_Calls.find('|'); end != std::string::npos; end = g_Calls.find('|', start))
    {
        std::string frame = g_Calls.substr(start, end - start);
        frame.erase(0, frame.find_first_not_of('F'));
        frames.push_back(frame.find('F') == std::string::npos ? frame : "misplaced F");
        start = end + 1;
    }
    return frames;
}

class LoopBehaviour : public Behaviour
{
public:
    OMBRA_TEST_CLASS(Behaviour)

    LoopBehaviour(MemoryLabel label, ObjectCreationMode mode)
        : Behaviour(label, mode), m_UpdateNode(this), m_FixedNode(this), m_LateNode(this)
    {
    }

    void Update() override
    {
        g_Calls += 'U';
        if (onUpdate)
            onUpdate(*this);
    }
    void FixedUpdate() override { g_Calls += 'F'; }
    void LateUpdate() override { g_Calls += 'L'; }

    void AddToManager() override
    {
        GetBehaviourManager().AddBehaviour(m_UpdateNode, 0);
        GetFixedBehaviourManager().AddBehaviour(m_FixedNode, 0);
        GetLateBehaviourManager().AddBehaviour(m_LateNode, 0);
    }
    void RemoveFromManager() override
    {
        m_UpdateNode.RemoveFromList();
        m_FixedNode.RemoveFromList();
        m_LateNode.RemoveFromList();
    }

    void (*onUpdate)(LoopBehaviour&) = nullptr;

private:
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedNode;
    BehaviourListNode m_LateNode;
};

class PlayerLoopBehaviourTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Calls.clear();
        ManualClock::now = 100.0;
        m_PreviousClock = TimeManager::SetClockSource(&ManualClock::Read);
        m_SavedSteps = GetPlayerLoopCallbacks();
        GetPlayerLoopCallbacks().Clear();
        StartObjects();
        time = Install<TimeManager>(ManagerIndex::TimeManager);
        Install<DelayedCallManager>(ManagerIndex::DelayedCallManager);
        time->ResetTime(true);
        // The delayed calls read the clock through the player's services.
        InstallPlayerRuntimeServices();
        InstallPlayerLoopCallbacks();
    }

    void TearDown() override
    {
        RemovePlayerLoopCallbacks();
        RemovePlayerRuntimeServices();
        object_test_support::DestroyEveryLiveObject();
        m_Startup.reset();
        GetPlayerLoopCallbacks() = m_SavedSteps;
        TimeManager::SetClockSource(m_PreviousClock);
    }

    // The object unit as the engine starts it, with LoopBehaviour beside the
    // engine's classes, and the message callbacks resolved as the engine's
    // graphics start resolves them.
    void StartObjects()
    {
        m_Startup.emplace([] {
            object_test_support::RegisterTestClass<LoopBehaviour>("LoopBehaviour", 91801, BuiltinType::Behaviour);
        });
        ASSERT_TRUE(m_Startup->Succeeded());
        GetMessageHandler().ResolveCallbacks();
    }

    template <class T>
    static T* Make()
    {
        return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    }

    template <class T>
    static T* Install(int index)
    {
        T* manager = Make<T>();
        SetGameManager(index, manager);
        return manager;
    }

    // An active game object with a transform and the behaviour, attached as
    // AddComponent attaches it (which lets it join the managers).
    static LoopBehaviour& MakeBehaviour()
    {
        GameObject* gameObject = Make<GameObject>();
        gameObject->Reset();
        gameObject->AwakeFromLoad(kAwakeCreatedFromCode);
        gameObject->Activate();
        Transform* transform = Make<Transform>();
        transform->Reset();
        gameObject->InsertComponentAtFront(transform);
        transform->AwakeFromLoad(kAwakeCreatedFromCode);
        LoopBehaviour* behaviour = Make<LoopBehaviour>();
        behaviour->Reset();
        gameObject->AddComponentInternal(behaviour);
        return *behaviour;
    }

    // One frame, `seconds` of real time after the previous one.
    static void Frame(double seconds)
    {
        ManualClock::now += seconds;
        PlayerLoop();
        g_Calls += '|';
    }

    TimeManager* time = nullptr;

private:
    TimeManager::ClockSource m_PreviousClock = nullptr;
    PlayerLoopCallbacks m_SavedSteps;
    std::optional<object_test_support::ObjectUnitStartup> m_Startup;
};

TEST_F(PlayerLoopBehaviourTest, FixedUpdatesThenUpdateThenLateUpdateEveryFrame)
{
    MakeBehaviour();
    constexpr int kFrames = 6;
    for (int frame = 0; frame < kFrames; ++frame)
        Frame(0.05);

    // Each frame: its due fixed steps, then one Update and one LateUpdate.
    EXPECT_EQ(FramesAfterFixedUpdates(), std::vector<std::string>(kFrames, "UL")) << g_Calls;
    // One fixed update per fixed step: the first at game time 0, then one per
    // fixed timestep the fixed clock advanced.
    const long fixedSteps = std::count(g_Calls.begin(), g_Calls.end(), 'F');
    EXPECT_EQ(fixedSteps, std::lround(time->GetFixedTime() / time->GetFixedDeltaTime()) + 1);
    // Frames of 0.05 s after the reset frames need more than one fixed step.
    EXPECT_NE(g_Calls.find("FFUL"), std::string::npos) << g_Calls;
    EXPECT_EQ(time->GetFrameCount(), kFrames);
}

int RecordDelayedCall(Object*, void*)
{
    g_Calls += 'D';
    return 0;
}

void ScheduleForTheNextFrame(LoopBehaviour& behaviour)
{
    CallDelayed(&RecordDelayedCall, behaviour.GetInstanceID(), nullptr, nullptr, kDelayedCallModeCoroutine, 0.0f);
    behaviour.onUpdate = nullptr;
}

TEST_F(PlayerLoopBehaviourTest, ACallDelayedToTheNextFrameRunsThereBetweenUpdateAndLateUpdate)
{
    LoopBehaviour& behaviour = MakeBehaviour();
    Frame(0.02);
    Frame(0.02);
    g_Calls.clear();
    behaviour.onUpdate = &ScheduleForTheNextFrame;
    Frame(0.02);
    Frame(0.02);
    Frame(0.02);
    EXPECT_EQ(FramesAfterFixedUpdates(), (std::vector<std::string>{"UL", "UDL", "UL"})) << g_Calls;
}

TEST_F(PlayerLoopBehaviourTest, AfterThePlayerRemovedItsStepsNoBehaviourIsCalled)
{
    MakeBehaviour();
    RemovePlayerLoopCallbacks();
    Frame(0.02);
    EXPECT_EQ(g_Calls, "|");
}
}  // namespace player_loop_behaviour_tests
