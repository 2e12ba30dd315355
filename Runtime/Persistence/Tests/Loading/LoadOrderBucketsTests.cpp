// Load-order buckets: the bucket of every kind of class, the scripting
// layer's class order, registration, and the two awake passes (plain and
// checked) with their orders, call restrictions, skipped objects and the
// cleared construction context.

#include <gtest/gtest.h>

#include <map>

#include "Runtime/Persistence/Loading/LoadOrderBuckets.h"
#include "Runtime/Persistence/Loading/LoadingScriptSupport.h"
#include "Runtime/Persistence/Tests/Loading/LoadingTestSupport.h"

using namespace loading_test;

namespace
{
// The scripting layer as the tests need it: class buckets, execution orders
// and a construction context whose value during awake calls is recorded.
class FakeScriptSupport : public LoadingScriptSupport
{
public:
    // A class without an entry answers kNoClassLoadBucket, which leaves the choice to the built-in
    // order.
    int GetClassLoadBucket(const TypeRecord& type) override
    {
        auto found = classBuckets.find(&type);
        return found != classBuckets.end() ? found->second : kNoClassLoadBucket;
    }
    // Scripts without an entry count as order 0, between the negative and the positive ones.
    int GetScriptExecutionOrder(int32_t instanceID) override
    {
        auto found = executionOrders.find(instanceID);
        return found != executionOrders.end() ? found->second : 0;
    }
    // Stores the new value and hands back the old one, so the caller can put it back later with a
    // second exchange.
    void* ExchangeConstructionContext(void* value) override { return std::exchange(context, value); }
    void PrepareScriptComponent(Object&, int32_t, Object*) override {}

    std::map<const TypeRecord*, int> classBuckets;
    std::map<int32_t, int> executionOrders;
    void* context = nullptr;
};

class LoadOrderBucketsTest : public LoadingTest
{
protected:
    // A registered object of class T under `instanceID`.
    template<class T>
    T* Make(int32_t instanceID)
    {
        // Objects made this way are registered at once and can be found by id straight away.
        return static_cast<T*>(Object::Produce(TypeOf<T>(), instanceID, kMemBaseObject, ObjectCreationMode::Register));
    }
    template<class T>
    T* MakeUnregistered(int32_t instanceID)
    {
        // The object exists but cannot be found by its id until the buckets register it.
        return static_cast<T*>(
            Object::Produce(TypeOf<T>(), instanceID, kMemBaseObject, ObjectCreationMode::DeferRegistration));
    }
};
} // namespace

TEST_F(LoadOrderBucketsTest, EveryKindOfClassHasItsBucket)
{
    const struct
    {
        BuiltinType type;
        int bucket;
    } cases[] = {
        {BuiltinType::TimeManager, 0},     {BuiltinType::TagManager, 0},      {BuiltinType::RenderSettings, 0},
        {BuiltinType::GameObject, 1},      {BuiltinType::Transform, 2},       {BuiltinType::RectTransform, 2},
        {BuiltinType::Texture2D, 3},       {BuiltinType::Cubemap, 3},         {BuiltinType::RenderTexture, 3},
        {BuiltinType::Shader, 4},          {BuiltinType::Material, 5},        {BuiltinType::Mesh, 7},
        {BuiltinType::TextAsset, 7},       {BuiltinType::QuarnScript, 7},     {BuiltinType::AudioClip, 7},
        {BuiltinType::Sprite, 7},          {BuiltinType::Object, 7},          {BuiltinType::Component, 12},
        {BuiltinType::Camera, 12},         {BuiltinType::MeshRenderer, 12},   {BuiltinType::AudioSource, 12},
        {BuiltinType::QuarnBehaviour, 15},
    };
    // The class name is attached to a failure, since the numbers alone would not tell which row
    // was wrong.
    for (const auto& c : cases)
        EXPECT_EQ(LoadOrderBuckets::GetBucketOfType(GetBuiltinType(c.type)), c.bucket)
            << GetBuiltinType(c.type)->className;
    EXPECT_EQ(LoadOrderBuckets::GetBucketOfType(TypeOf<LoadProbe>()), kLoadBucketOther);
    EXPECT_EQ(LoadOrderBuckets::GetBucketOfType(TypeOf<ProbeManager>()), kLoadBucketGameManagers);
    // A missing type is accepted and falls into the general bucket.
    EXPECT_EQ(LoadOrderBuckets::GetBucketOfType(nullptr), kLoadBucketOther);
}

// Three answers from the scripting layer: 9 replaces Material's built-in 5, no bucket falls back
// to Shader's 4, and 0 moves Transform from 2 to the front. Zero is a real bucket, so it must not
// be taken for "no answer".
TEST_F(LoadOrderBucketsTest, TheScriptingClassOrderComesFirstBelowSixteen)
{
    FakeScriptSupport scripting;
    scripting.classBuckets[GetBuiltinType(BuiltinType::Material)] = 9;
    scripting.classBuckets[GetBuiltinType(BuiltinType::Shader)] = kNoClassLoadBucket;
    scripting.classBuckets[GetBuiltinType(BuiltinType::Transform)] = 0;
    SetLoadingScriptSupport(&scripting);
    EXPECT_EQ(LoadOrderBuckets::GetBucketOfType(GetBuiltinType(BuiltinType::Material)), 9);
    EXPECT_EQ(LoadOrderBuckets::GetBucketOfType(GetBuiltinType(BuiltinType::Shader)), 4);
    EXPECT_EQ(LoadOrderBuckets::GetBucketOfType(GetBuiltinType(BuiltinType::Transform)), 0);
    // The lookup goes by the exact class: the entry for Transform does not carry over to
    // RectTransform, which keeps its built-in bucket.
    EXPECT_EQ(LoadOrderBuckets::GetBucketOfType(GetBuiltinType(BuiltinType::RectTransform)), 2);
}

TEST_F(LoadOrderBucketsTest, AwakeGoesBucketByBucketAndByIdWithinABucket)
{
    FakeScriptSupport scripting;
    // Any non-null value would do; it lets the test see afterwards that the context was put back.
    scripting.context = &scripting;
    SetLoadingScriptSupport(&scripting);
    LoadOrderBuckets buckets(kMemTempAlloc);
    // Added against the order they wake in.
    buckets.Add(*Make<ScriptStandIn>(60));
    buckets.Add(*Make<CameraStandIn>(50));
    buckets.Add(*Make<MaterialStandIn>(40));
    buckets.Add(*Make<RecordingTransform>(30));
    buckets.Add(*Make<RecordingGameObject>(20));
    // The larger id goes in first, so ascending order within the bucket can come only from
    // sorting.
    buckets.Add(*Make<ProbeManager>(12));
    buckets.Add(*Make<ProbeManager>(10));
    auto* second = Make<LoadProbe>(72);
    auto* first = Make<LoadProbe>(70);
    second->m_Name = "second";
    first->m_Name = "first";
    buckets.Add(*second);
    buckets.Add(*first);
    EXPECT_EQ(buckets.GetCount(), 9u);
    EXPECT_EQ(buckets.GetBucket(kLoadBucketGameManagers).size(), 2u);

    buckets.Awake();
    // Managers come first, then game object, transform and material, the two probes by id (70
    // before 72), the camera and last the script. The game object's line shows call restrictions
    // in force while it wakes.
    EXPECT_EQ(g_Log.Take(), (std::vector<std::string>{
                                "awake ProbeManager 3", "awake ProbeManager 3", "awake GameObject 3 restrictions 4",
                                "awake Transform 3", "awake Material 3", "awake first 3", "awake second 3",
                                "awake Camera 3", "awake QuarnBehaviour 3"}));
    // The pass sorts the stored bucket itself, so the new order can still be seen afterwards.
    EXPECT_EQ(buckets.GetBucket(kLoadBucketGameManagers)[0].instanceID, 10);
    // The restrictions set for game objects must not outlast the pass.
    EXPECT_EQ(GetCallRestrictions(), kCallRestrictionNone);
    EXPECT_EQ(scripting.context, &scripting) << "the construction context is put back";
}

TEST_F(LoadOrderBucketsTest, AwakeCallsRunWithTheConstructionContextCleared)
{
    struct ContextProbe : FakeScriptSupport
    {
        void* ExchangeConstructionContext(void* value) override
        {
            // Records what the context is set to, then lets the base class do the real exchange.
            seen.push_back(value);
            return FakeScriptSupport::ExchangeConstructionContext(value);
        }
        std::vector<void*> seen;
    } scripting;
    int marker = 0;
    scripting.context = &marker;
    SetLoadingScriptSupport(&scripting);
    LoadOrderBuckets buckets(kMemTempAlloc);
    buckets.Add(*Make<LoadProbe>(10));
    buckets.Awake();
    // Exactly two exchanges: null goes in before the awake call, and the old value goes back after
    // it.
    EXPECT_EQ(scripting.seen, (std::vector<void*>{nullptr, &marker}));
}

TEST_F(LoadOrderBucketsTest, RegistrationMakesEveryObjectLive)
{
    LoadOrderBuckets buckets(kMemTempAlloc);
    auto* probe = MakeUnregistered<LoadProbe>(10);
    auto* manager = MakeUnregistered<ProbeManager>(12);
    buckets.Add(*probe);
    buckets.Add(*manager);
    // Adding an object to the buckets does not register it.
    EXPECT_EQ(Live(10), nullptr);
    buckets.RegisterObjects();
    EXPECT_EQ(Live(10), probe);
    EXPECT_EQ(Live(12), manager);
    EXPECT_TRUE(manager->Is<GameManager>());
    dynamic_array<int32_t> ids(kMemTest);
    buckets.AppendInstanceIDs(ids);
    // The ids come out in bucket order, not in the order of adding: the manager's bucket precedes
    // the probe's, so 12 stands before 10.
    EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.end()), (std::vector<int32_t>{12, 10}));
}

TEST_F(LoadOrderBucketsTest, ObjectsDestroyedOrKeptOutAreNotAwoken)
{
    LoadOrderBuckets buckets(kMemTempAlloc);
    auto* destroyer = Make<LoadProbe>(10);
    auto* victim = Make<LoadProbe>(12);
    auto* keptOut = Make<LoadProbe>(14);
    destroyer->m_Name = "destroyer";
    victim->m_Name = "victim";
    keptOut->m_Name = "keptOut";
    buckets.Add(*destroyer);
    buckets.Add(*victim);
    // With false the object is held in its bucket but left out of the awake passes.
    buckets.Add(*keptOut, false);
    struct Destroyer : LoadingScriptSupport
    {
        int GetClassLoadBucket(const TypeRecord&) override { return kNoClassLoadBucket; }
        int GetScriptExecutionOrder(int32_t) override { return 0; }
        void* ExchangeConstructionContext(void*) override
        {
            // The first awake call (the destroyer's) destroys the next object.
            if (victim != nullptr)
                DestroySingleObject(std::exchange(victim, nullptr));
            // The exchange above clears the pointer before destroying, so later calls of this hook
            // do nothing.
            return nullptr;
        }
        void PrepareScriptComponent(Object&, int32_t, Object*) override {}
        Object* victim = nullptr;
    } scripting;
    scripting.victim = victim;
    SetLoadingScriptSupport(&scripting);
    buckets.Awake();
    // The victim is gone by the time its turn comes and keptOut was excluded, so the pass has to
    // look objects up again instead of trusting what it was given.
    EXPECT_EQ(g_Log.Take(), (std::vector<std::string>{"awake destroyer 3"}));
    buckets.AwakeChecked(kAwakeActivation, true);
    // The bucket still has an entry for the destroyed object, and the second pass skips it as
    // well.
    EXPECT_EQ(g_Log.Take(), (std::vector<std::string>{"awake destroyer 8"}));
}

TEST_F(LoadOrderBucketsTest, CheckedAwakeOrdersScriptsByExecutionOrderThenLargerIdFirst)
{
    FakeScriptSupport scripting;
    SetLoadingScriptSupport(&scripting);
    LoadOrderBuckets buckets(kMemTempAlloc);
    const struct
    {
        int32_t id;
        // The ids rise while the orders are mixed, and both -1 and 5 occur twice, so the rule for
        // equal orders is tested too.
        int order;
    } scripts[] = {{20, 5}, {22, -1}, {24, 5}, {26, 0}, {28, -1}};
    for (const auto& script : scripts)
    {
        scripting.executionOrders[script.id] = script.order;
        buckets.Add(*Make<ScriptStandIn>(script.id));
    }
    // Other buckets keep their insertion order in the checked form.
    buckets.Add(*Make<MaterialStandIn>(44));
    // 44 goes in before 42. The plain pass would sort these by id; the checked one leaves them as
    // they are.
    buckets.Add(*Make<MaterialStandIn>(42));
    buckets.AwakeChecked(kAwakeActivation, false);
    std::vector<int32_t> scriptOrder;
    for (const LoadOrderBuckets::Entry& entry : buckets.GetBucket(kLoadBucketScripts))
        scriptOrder.push_back(entry.instanceID);
    // Order -1 gives 28 and 22, order 0 gives 26, and order 5 gives 24 and 20, with the larger id
    // first among equals.
    EXPECT_EQ(scriptOrder, (std::vector<int32_t>{28, 22, 26, 24, 20}));
    EXPECT_EQ(buckets.GetBucket(5)[0].instanceID, 44);
    const std::vector<std::string> log = g_Log.Take();
    // Two materials and five scripts. Bucket 5 is woken before bucket 15, so a material opens the
    // log and a script closes it.
    ASSERT_EQ(log.size(), 7u);
    EXPECT_EQ(log.front(), "awake Material 8");
    EXPECT_EQ(log.back(), "awake QuarnBehaviour 8");
}

// Game objects and transforms refer to each other, so both are checked before either wakes. In the
// later buckets, each object is checked right before its own awake call.
TEST_F(LoadOrderBucketsTest, CheckedAwakeChecksGameObjectsAndTransformsFirst)
{
    LoadOrderBuckets buckets(kMemTempAlloc);
    auto* gameObject = Make<RecordingGameObject>(20);
    auto* transform = Make<RecordingTransform>(30);
    // Links the two, so that the checks meet a consistent pair and have nothing to report.
    gameObject->AttachComponentWithoutNotification(transform);
    buckets.Add(*Make<CameraStandIn>(50));
    buckets.Add(*Make<MaterialStandIn>(40));
    buckets.Add(*transform);
    buckets.Add(*gameObject);
    // The last argument turns the checks on; the cases above that pass false get awake lines
    // alone.
    buckets.AwakeChecked(kAwakeFromStoredFile, true);
    EXPECT_EQ(g_Log.Take(), (std::vector<std::string>{"check GameObject", "check Transform",
                                                      "awake GameObject 3 restrictions 4", "awake Transform 3",
                                                      "check Material", "awake Material 3", "check Camera",
                                                      "awake Camera 3"}));
    EXPECT_EQ(m_Reports.Reports().size(), 0u);
}
