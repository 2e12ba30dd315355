// The awake queue: the group of every kind of class and the scripting
// layer's class order, registration, and the two awake passes (checked and in
// instance-id order) with their orders, call restrictions, skipped objects
// and the cleared construction context.

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ObjectModel/GameObjects/AwakeFromLoadQueue.h"
#include "Runtime/ObjectModel/GameObjects/LoadingScriptSupport.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Named/NamedObject.h"
#include "Runtime/ObjectModel/Tests/GameObjects/AwakeLoggingObjects.h"
#include "Runtime/ObjectModel/Tests/GameObjects/GameObjectTestFixture.h"

#include <gmock/gmock.h>

#include <map>
#include <utility>

using namespace gameobject_test;
using ::testing::ElementsAre;

namespace awake_from_load_queue_tests
{
// The scripting layer as the tests need it: class buckets, execution orders
// and a construction context whose value during awake calls is recorded.
class FakeScriptSupport : public LoadingScriptSupport
{
public:
    // A class that is not listed answers kNoClassLoadBucket, which leaves the queue to its own
    // grouping.
    int GetClassLoadBucket(const TypeRecord& type) override
    {
        auto found = classBuckets.find(&type);
        return found != classBuckets.end() ? found->second : kNoClassLoadBucket;
    }
    // Scripts without an entry have order 0, between the negative and the positive orders.
    int GetScriptExecutionOrder(int32_t instanceID) override
    {
        auto found = executionOrders.find(instanceID);
        return found != executionOrders.end() ? found->second : 0;
    }
    // Returns the value it replaces, so the caller can clear the context with one call and put the
    // old value back with a second.
    void* ExchangeConstructionContext(void* value) override { return std::exchange(context, value); }
    void PrepareScriptComponent(Object&, int32_t, Object*) override {}

    // Keyed by the exact class record: an entry for Transform says nothing about RectTransform.
    std::map<const TypeRecord*, int> classBuckets;
    std::map<int32_t, int> executionOrders;
    void* context = nullptr;
};

// Answers the engine's record of `kType` and logs its awake and consistency
// calls under `label` (the class name unless set).
template <BuiltinType kType, class Base>
class StandIn : public Base
{
public:
    OMBRA_STAND_IN_CLASS(kType, Base)

    StandIn(MemoryLabel label, ObjectCreationMode mode) : Base(label, mode) {}
    void AwakeFromLoad(int mode) override { g_Log.push_back("awake " + Label() + " " + std::to_string(mode)); }
    void CheckConsistency() override { g_Log.push_back("check " + Label()); }
    std::string Label() const { return label.empty() ? GetBuiltinType(kType)->className : label; }

    // Tells objects of one class apart in the log, which otherwise shows just the class name.
    std::string label;
};
using ManagerStandIn = StandIn<BuiltinType::TimeManager, GlobalGameManager>;
using MaterialStandIn = StandIn<BuiltinType::Material, NamedObject>;
using MeshStandIn = StandIn<BuiltinType::Mesh, NamedObject>;
using CameraStandIn = StandIn<BuiltinType::Camera, Ombra::Component>;

// The logging templates take their log function as a template argument, so it has to be a free
// function and cannot be a lambda with captures.
inline void AddToLog(const std::string& line)
{
    g_Log.push_back(line);
}
using LoggingGameObject = AwakeLoggingGameObject<&AddToLog>;
using LoggingTransform = AwakeLoggingTransform<&AddToLog>;

class AwakeQueueTest : public GameObjectTest
{
protected:
    void TearDown() override
    {
        // The tests install fakes that live on their own stack and are gone by now, so the global
        // pointer is reset before the base class tears anything down.
        SetLoadingScriptSupport(nullptr);
        GameObjectTest::TearDown();
    }

    // An object of class T under `instanceID`, registered unless asked not to
    // be (as loading leaves objects until the queue registers them).
    template <class T>
    static T* MakeWithID(int32_t instanceID, bool registered = true)
    {
        // Deferred registration leaves a gap in which the id can be chosen. The registry finds
        // objects by id, so the id has to be set before the object is registered.
        auto* object = static_cast<T*>(ProduceObject<T>(kMemBaseObject, ObjectCreationMode::DeferRegistration));
        object->SetInstanceID(instanceID);
        if (registered)
        {
            // The registration call does not lock by itself, so the registry lock is held around
            // it.
            ObjectRegistryLock lock;
            Object::RegisterLoadedObjectNoLock(object);
        }
        return object;
    }
    template <class T>
    static T* MakeLabelled(int32_t instanceID, const char* label)
    {
        T* object = MakeWithID<T>(instanceID);
        object->label = label;
        return object;
    }
    // The order given here is the one the script writes into its log line. The queue sorts by what
    // the installed scripting support answers, so a test that depends on sorting sets both.
    static ScriptStandIn* MakeScript(int32_t instanceID, int order)
    {
        ScriptStandIn* script = MakeWithID<ScriptStandIn>(instanceID);
        script->order = order;
        return script;
    }
    // Null for an object that was produced but not yet registered, which makes it the check for
    // registration.
    static Object* Live(int32_t instanceID) { return InstanceIDToObjectThreadSafe(instanceID, kLookupLoadedOnly); }
};
}  // namespace awake_from_load_queue_tests
using namespace awake_from_load_queue_tests;

TEST_F(AwakeQueueTest, EveryKindOfClassHasItsGroup)
{
    // The narrower class decides: Transform is in group 2 although Component is in 12, so a lookup
    // that tried Component first would wake transforms too late.
    const struct
    {
        BuiltinType type;
        int group;
    } cases[] = {
        {BuiltinType::TimeManager, 0},
        {BuiltinType::TagManager, 0},
        {BuiltinType::RenderSettings, 0},
        {BuiltinType::LightmapSettings, 0},
        {BuiltinType::GameObject, 1},
        {BuiltinType::Transform, 2},
        {BuiltinType::RectTransform, 2},
        {BuiltinType::Texture2D, 3},
        {BuiltinType::Cubemap, 3},
        {BuiltinType::RenderTexture, 3},
        {BuiltinType::Shader, 4},
        {BuiltinType::Material, 5},
        {BuiltinType::Mesh, 7},
        {BuiltinType::TextAsset, 7},
        {BuiltinType::QuarnScript, 7},
        {BuiltinType::AudioClip, 7},
        {BuiltinType::Sprite, 7},
        {BuiltinType::Font, 7},
        {BuiltinType::Object, 7},
        {BuiltinType::Component, 12},
        {BuiltinType::Camera, 12},
        {BuiltinType::MeshFilter, 12},
        {BuiltinType::MeshRenderer, 12},
        {BuiltinType::AudioSource, 12},
        {BuiltinType::QuarnBehaviour, 15},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AwakeFromLoadQueue::GetGroupOfType(GetBuiltinType(c.type)), c.group)
            << GetBuiltinType(c.type)->className;
    // Classes registered outside the engine's table take their base's group.
    EXPECT_EQ(AwakeFromLoadQueue::GetGroupOfType(&Probe::s_Type), kAwakeGroupComponents);
    EXPECT_EQ(AwakeFromLoadQueue::GetGroupOfType(&RecordingGameObject::s_Type), kAwakeGroupGameObject);
    // A null type is allowed and goes to the group for everything else.
    EXPECT_EQ(AwakeFromLoadQueue::GetGroupOfType(nullptr), kAwakeGroupOther);
}

TEST_F(AwakeQueueTest, TheScriptingClassOrderComesFirstBelowSixteen)
{
    FakeScriptSupport scripting;
    // Overrides the built-in group: materials move from 5 to 9.
    scripting.classBuckets[GetBuiltinType(BuiltinType::Material)] = 9;
    // Listed but without a bucket, which gives the same result as not being listed: the shader
    // keeps group 4.
    scripting.classBuckets[GetBuiltinType(BuiltinType::Shader)] = kNoClassLoadBucket;
    // Zero is a real bucket, so the absence of one has to be tested against kNoClassLoadBucket and
    // not against 0.
    scripting.classBuckets[GetBuiltinType(BuiltinType::Transform)] = 0;
    SetLoadingScriptSupport(&scripting);
    EXPECT_EQ(AwakeFromLoadQueue::GetGroupOfType(GetBuiltinType(BuiltinType::Material)), 9);
    EXPECT_EQ(AwakeFromLoadQueue::GetGroupOfType(GetBuiltinType(BuiltinType::Shader)), 4);
    EXPECT_EQ(AwakeFromLoadQueue::GetGroupOfType(GetBuiltinType(BuiltinType::Transform)), 0);
    // The queue does not fall back to the bucket of the base class: Transform's 0 is not
    // inherited, and RectTransform stays in 2.
    EXPECT_EQ(AwakeFromLoadQueue::GetGroupOfType(GetBuiltinType(BuiltinType::RectTransform)), 2);
}

TEST_F(AwakeQueueTest, WakesGroupByGroupAndSkipsWhatAnEarlierAwakeDestroyed)
{
    GameObject& holder = MakeGameObject("Holder", nullptr, false);
    Probe& first = AddComponent(holder);
    Probe& doomed = AddComponent(holder);
    RecordingGameObject* recording = Make<RecordingGameObject>();
    recording->SetName("Recording");
    // Both probes are in the same group and `first` was added first, so the second one dies after
    // the pass has started and before its own turn.
    first.onAwake = [&](Probe&) { DestroySingleObject(&doomed); };
    // Drops the lines written while the objects were set up.
    TakeLog();

    // A known value to compare with at the end, as the pass changes the restrictions while game
    // objects wake.
    SetCallRestrictions(kCallRestrictionNone);
    AwakeFromLoadQueue queue;
    queue.Add(first);
    queue.Add(doomed);
    queue.Add(*recording);
    EXPECT_EQ(queue.GetItemCount(), 3u);
    EXPECT_EQ(queue.GetGroup(kAwakeGroupGameObject).size(), 1u);
    ReportCapture log;  // the recording game object's check adds its missing transform
    queue.AwakeFromLoad(kAwakeCreatedFromCode, true);

    // The game object wakes before the probes, though it was added last. The components are
    // checked as a group before the first of them wakes, hence two checks, but one awake line, as
    // the second probe is gone by then. The last 4 is the mode kAwakeCreatedFromCode.
    EXPECT_THAT(TakeLog(),
                ElementsAre("awake Recording restrictions 4", "check Holder", "check Holder", "awake Holder 4"));
    // The restriction value 4 seen during the game object's awake does not outlast the pass.
    EXPECT_EQ(GetCallRestrictions(), uint32_t(kCallRestrictionNone));
}

TEST_F(AwakeQueueTest, AwakeInInstanceIDOrderGoesGroupByGroupAndByIdWithinAGroup)
{
    FakeScriptSupport scripting;
    // Any non-null value will do here; its own address makes a context that was left cleared show
    // up at the end.
    scripting.context = &scripting;
    SetLoadingScriptSupport(&scripting);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    // Added against the order they wake in.
    queue.Add(*MakeScript(60, 0));
    queue.Add(*MakeWithID<CameraStandIn>(50));
    queue.Add(*MakeWithID<MaterialStandIn>(40));
    queue.Add(*MakeWithID<LoggingTransform>(30));
    queue.Add(*MakeWithID<LoggingGameObject>(20));
    queue.Add(*MakeWithID<ManagerStandIn>(12));
    queue.Add(*MakeWithID<ManagerStandIn>(10));
    // Added with the larger id first, so the labels reveal whether the group was sorted: 70 has to
    // wake before 72.
    queue.Add(*MakeLabelled<MeshStandIn>(72, "second"));
    queue.Add(*MakeLabelled<MeshStandIn>(70, "first"));
    EXPECT_EQ(queue.GetItemCount(), 9u);
    EXPECT_EQ(queue.GetGroup(kAwakeGroupGameManagers).size(), 2u);

    // The game objects' repair comes first (this one has no transform: one is
    // added, reported).
    ReportCapture capture;
    queue.AwakeInInstanceIDOrder();
    EXPECT_TRUE(capture.Contains("Transform component could not be found on game object. Adding one!"));
    // The game object is the one object checked in this form; the transform, the material and the
    // others wake without a check line. The 3 after each name is the mode this form passes on.
    EXPECT_THAT(TakeLog(), ElementsAre("check GameObject", "awake TimeManager 3", "awake TimeManager 3",
                                       "awake GameObject 3 restrictions 4", "awake Transform 3", "awake Material 3",
                                       "awake first 3", "awake second 3", "awake Camera 3", "awake script 0 3"));
    // Both managers log the same text, so their order is read from the group, which the pass sorts
    // in place: 10 was added after 12 and is now in front.
    EXPECT_EQ(queue.GetGroup(kAwakeGroupGameManagers)[0].instanceID, 10);
    EXPECT_EQ(GetCallRestrictions(), uint32_t(kCallRestrictionNone));
    EXPECT_EQ(scripting.context, &scripting) << "the construction context is put back";
}

TEST_F(AwakeQueueTest, AwakeCallsRunWithTheConstructionContextCleared)
{
    // Records each value handed in and passes it on, so the context really changes and the second
    // exchange returns to the marker.
    struct ContextProbe : FakeScriptSupport
    {
        void* ExchangeConstructionContext(void* value) override
        {
            seen.push_back(value);
            return FakeScriptSupport::ExchangeConstructionContext(value);
        }
        std::vector<void*> seen;
    } scripting;
    int marker = 0;
    scripting.context = &marker;
    SetLoadingScriptSupport(&scripting);
    // Both awake forms have to treat the context alike, so the same expectations run for each.
    for (bool checked : {false, true})
    {
        scripting.seen.clear();
        AwakeFromLoadQueue queue(kMemTempAlloc);
        // The object of the first round is still registered, so the second round takes another id.
        queue.Add(*MakeWithID<MeshStandIn>(checked ? 12 : 10));
        if (checked)
            queue.AwakeFromLoad(kAwakeActivation, true);
        else
            queue.AwakeInInstanceIDOrder();
        // One object gives two exchanges: null goes in before its awake call, and the value that
        // came out is put back after it.
        EXPECT_EQ(scripting.seen, (std::vector<void*>{nullptr, &marker})) << "checked " << checked;
    }
}

TEST_F(AwakeQueueTest, RegistrationMakesEveryObjectLive)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    auto* mesh = MakeWithID<MeshStandIn>(10, false);
    auto* manager = MakeWithID<ManagerStandIn>(12, false);
    queue.Add(*mesh);
    queue.Add(*manager);
    // Adding an object to the queue does not register it.
    EXPECT_EQ(Live(10), nullptr);
    queue.RegisterObjects();
    EXPECT_EQ(Live(10), mesh);
    EXPECT_EQ(Live(12), manager);
    EXPECT_TRUE(manager->Is<GameManager>());
    dynamic_array<int32_t> ids(kMemTempAlloc);
    queue.AppendInstanceIDs(ids);
    // The ids come out group by group and not in the order of adding: the manager (12) is in group
    // 0 and the mesh (10) in group 7.
    EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.end()), (std::vector<int32_t>{12, 10}));
}

TEST_F(AwakeQueueTest, RegistersDeferredObjectsUnderOneLock)
{
    // Produced under a chosen id with its registration put off, as a loader would leave it.
    Plain* deferred = static_cast<Plain*>(
        Object::Produce(TypeOf<Plain>(), 4242, kMemBaseObject, ObjectCreationMode::DeferRegistration));
    ASSERT_EQ(InstanceIDToObject(4242), nullptr);
    AwakeFromLoadQueue queue;
    queue.Add(*deferred);
    queue.RegisterObjects();
    EXPECT_EQ(InstanceIDToObject(4242), deferred);
    // Clearing comes after registration, since the queue is what knows which objects still have to
    // be registered.
    queue.Clear();
    EXPECT_TRUE(queue.IsEmpty());
}

TEST_F(AwakeQueueTest, ObjectsDestroyedOrKeptOutAreNotAwoken)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    // The smaller id makes the destroyer wake first in the pass by instance id; with the ids
    // swapped the victim would wake before it could be destroyed.
    auto* destroyer = MakeLabelled<MeshStandIn>(10, "destroyer");
    auto* victim = MakeLabelled<MeshStandIn>(12, "victim");
    queue.Add(*destroyer);
    queue.Add(*victim);
    // The false keeps the object out of the awake calls. It is in the same group as the others,
    // yet shows up in the log of neither pass.
    queue.Add(*MakeLabelled<MeshStandIn>(14, "keptOut"), false);
    struct Destroyer : FakeScriptSupport
    {
        // Used as a hook, because the queue exchanges the context right before it wakes an object.
        void* ExchangeConstructionContext(void*) override
        {
            // The first awake call (the destroyer's) destroys the next object.
            if (victim != nullptr)
                DestroySingleObject(std::exchange(victim, nullptr));
            return nullptr;
        }
        Object* victim = nullptr;
    } scripting;
    scripting.victim = victim;
    SetLoadingScriptSupport(&scripting);
    queue.AwakeInInstanceIDOrder();
    EXPECT_THAT(TakeLog(), ElementsAre("awake destroyer 3"));
    // A second pass over the same queue, now with checks: the destroyed object's entry is skipped
    // again, and 8 is the mode kAwakeActivation.
    queue.AwakeFromLoad(kAwakeActivation, true);
    EXPECT_THAT(TakeLog(), ElementsAre("check destroyer", "awake destroyer 8"));
}

TEST_F(AwakeQueueTest, CheckedAwakeOrdersScriptsByExecutionOrderThenLargerIdFirst)
{
    FakeScriptSupport scripting;
    SetLoadingScriptSupport(&scripting);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    // Two pairs share an order (20 and 24 with 5, 22 and 28 with -1), so the rule for ties shows
    // as well.
    const struct
    {
        int32_t id;
        int order;
    } scripts[] = {{20, 5}, {22, -1}, {24, 5}, {26, 0}, {28, -1}};
    for (const auto& script : scripts)
    {
        // The support's value sorts the script; the one given to MakeScript just appears in the
        // log.
        scripting.executionOrders[script.id] = script.order;
        queue.Add(*MakeScript(script.id, script.order));
    }
    // Other groups keep their insertion order in the checked form.
    queue.Add(*MakeLabelled<MaterialStandIn>(44, "Material 44"));
    queue.Add(*MakeLabelled<MaterialStandIn>(42, "Material 42"));
    // Without the consistency checks the log has awake lines alone.
    queue.AwakeFromLoad(kAwakeActivation, false);
    // Scripts of equal order log the same text, so their ids are read from the group after the
    // pass has sorted it.
    std::vector<int32_t> scriptOrder;
    for (const AwakeFromLoadQueue::Item& item : queue.GetGroup(kAwakeGroupScripts))
        scriptOrder.push_back(item.instanceID);
    // Lower orders go first and, within one order, the larger id: -1 gives 28 then 22, 0 gives 26,
    // 5 gives 24 then 20.
    EXPECT_EQ(scriptOrder, (std::vector<int32_t>{28, 22, 26, 24, 20}));
    // Sorting by id would put 42 here; the checked form leaves the materials as they were added.
    EXPECT_EQ(queue.GetGroup(5)[0].instanceID, 44);
    EXPECT_THAT(TakeLog(),
                ElementsAre("awake Material 44 8", "awake Material 42 8", "awake script -1 8", "awake script -1 8",
                            "awake script 0 8", "awake script 5 8", "awake script 5 8"));
}

TEST_F(AwakeQueueTest, CheckedAwakeChecksGameObjectsAndTransformsFirst)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    auto* gameObject = MakeWithID<LoggingGameObject>(20);
    auto* transform = MakeWithID<LoggingTransform>(30);
    // With its transform attached the game object needs no repair, so the report list stays empty.
    gameObject->AttachComponentWithoutNotification(transform);
    queue.Add(*MakeWithID<CameraStandIn>(50));
    queue.Add(*MakeWithID<MaterialStandIn>(40));
    queue.Add(*transform);
    queue.Add(*gameObject);
    ReportCapture log;
    queue.AwakeFromLoad(kAwakeFromStoredFile, true);
    // Game objects and transforms are both checked before either kind wakes. The later groups are
    // checked just before their own awake, so the camera's check comes after the material has
    // woken.
    EXPECT_THAT(TakeLog(), ElementsAre("check GameObject", "check Transform", "awake GameObject 3 restrictions 4",
                                       "awake Transform 3", "check Material", "awake Material 3", "check Camera",
                                       "awake Camera 3"));
    EXPECT_TRUE(log.Reports().empty());
}

TEST_F(AwakeQueueTest, ScriptsWakeInExecutionOrderOfTheInstalledSupport)
{
    FakeScriptSupport scripting;
    AwakeFromLoadQueue queue;
    for (int order : {5, -100, 0, 5, -3})
    {
        ScriptStandIn* script = MakeDirect<ScriptStandIn>();
        script->order = order;
        // These ids are assigned by the engine, so the order is entered under the id the script
        // reports.
        scripting.executionOrders[script->GetInstanceID()] = order;
        queue.Add(*script);
    }
    // Installed after the scripts were added: the queue asks for execution orders when it wakes
    // them, not when they are added.
    SetLoadingScriptSupport(&scripting);
    queue.AwakeFromLoad(kAwakeFromStoredFile);
    EXPECT_THAT(TakeLog(), ElementsAre("awake script -100 3", "awake script -3 3", "awake script 0 3",
                                       "awake script 5 3", "awake script 5 3"));
}
