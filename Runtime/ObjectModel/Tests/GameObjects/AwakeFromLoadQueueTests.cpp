// The awake queue: groups by class priority, existence checks, the call
// restriction of the game-object group, registration, the script order.

#include "Runtime/ObjectModel/GameObjects/AwakeFromLoadQueue.h"
#include "Runtime/ObjectModel/Tests/GameObjects/GameObjectTestFixture.h"

#include <gmock/gmock.h>

#include <map>

using namespace gameobject_test;
using ::testing::ElementsAre;

namespace
{
using AwakeQueueTest = GameObjectTest;

std::map<int32_t, int> g_ExecutionOrders;
int ExecutionOrderOf(int32_t instanceID)
{
    return g_ExecutionOrders[instanceID];
}
} // namespace

TEST_F(AwakeQueueTest, ClassesFallIntoTheirGroups)
{
    struct Case
    {
        BuiltinType type;
        int group;
    };
    const Case cases[] = {
        {BuiltinType::LightmapSettings, 0}, {BuiltinType::TimeManager, 0}, {BuiltinType::Texture2D, 1},
        {BuiltinType::Cubemap, 1},          {BuiltinType::Shader, 2},      {BuiltinType::Material, 3},
        {BuiltinType::Mesh, 4},             {BuiltinType::AudioClip, 5},   {BuiltinType::Font, 6},
        {BuiltinType::Object, 7},           {BuiltinType::GameObject, 8},  {BuiltinType::RectTransform, 9},
        {BuiltinType::MeshFilter, 10},      {BuiltinType::Camera, 11},     {BuiltinType::MeshRenderer, 12},
        {BuiltinType::Component, 13},       {BuiltinType::AudioSource, 14}, {BuiltinType::QuarnBehaviour, 15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AwakeFromLoadQueue::GetGroupOfType(GetBuiltinType(c.type)), c.group) << GetBuiltinType(c.type)->className;
    EXPECT_EQ(AwakeFromLoadQueue::GetGroupOfType(&Probe::s_Type), 13);
    EXPECT_EQ(AwakeFromLoadQueue::GetGroupOfType(nullptr), kAwakeGroupOther);
}

TEST_F(AwakeQueueTest, WakesGroupByGroupAndSkipsWhatAnEarlierAwakeDestroyed)
{
    GameObject& holder = MakeGameObject("Holder", nullptr, false);
    Probe& first = AddComponent(holder);
    Probe& doomed = AddComponent(holder);
    RecordingGameObject* recording = Make<RecordingGameObject>();
    recording->SetName("Recording");
    first.onAwake = [&](Probe&) { DestroySingleObject(&doomed); };
    TakeLog();

    SetCallRestrictions(kCallRestrictionNone);
    AwakeFromLoadQueue queue;
    queue.Add(first);
    queue.Add(doomed);
    queue.Add(*recording);
    EXPECT_EQ(queue.GetItemCount(), 3u);
    EXPECT_EQ(queue.GetGroup(kAwakeGroupGameObject).size(), 1u);
    LogCapture log;  // the recording game object's check adds its missing transform
    queue.AwakeFromLoad(kAwakeCreatedFromCode, true);

    EXPECT_THAT(TakeLog(), ElementsAre("check Holder", "check Holder", "awake Recording restrictions 4",
                                       "awake Holder 4"));
    EXPECT_EQ(GetCallRestrictions(), uint32_t(kCallRestrictionNone));
}

TEST_F(AwakeQueueTest, RegistersDeferredObjectsUnderOneLock)
{
    Plain* deferred = static_cast<Plain*>(Object::Produce(TypeOf<Plain>(), 4242, kMemBaseObject,
                                                          ObjectCreationMode::DeferRegistration));
    ASSERT_EQ(InstanceIDToObject(4242), nullptr);
    AwakeFromLoadQueue queue;
    queue.Add(*deferred);
    queue.RegisterObjects();
    EXPECT_EQ(InstanceIDToObject(4242), deferred);
    queue.Clear();
    EXPECT_TRUE(queue.IsEmpty());
}

TEST_F(AwakeQueueTest, ScriptsWakeInExecutionOrder)
{
    AwakeFromLoadQueue queue;
    for (int order : {5, -100, 0, 5, -3})
    {
        ScriptStandIn* script = MakeDirect<ScriptStandIn>();
        script->order = order;
        g_ExecutionOrders[script->GetInstanceID()] = order;
        queue.Add(*script);
    }
    SetAwakeExecutionOrderFunction(&ExecutionOrderOf);
    queue.AwakeFromLoad(kAwakeFromStoredFile);
    SetAwakeExecutionOrderFunction(nullptr);
    EXPECT_THAT(TakeLog(), ElementsAre("awake script -100 3", "awake script -3 3", "awake script 0 3",
                                       "awake script 5 3", "awake script 5 3"));
}
