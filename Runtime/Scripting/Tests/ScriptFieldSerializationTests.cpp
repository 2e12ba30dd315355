// A script component's managed fields through its own transfer: the handler
// tables built by the script manager from the engine image, the cached
// command lists of the script's class, and references to engine objects
// through the bridge's lookup.

#include <chrono>
#include <filesystem>
#include <future>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/Persistence/Cachers/CacheReader.h"
#include "Runtime/Persistence/Loading/PersistentObjectLoader.h"
#include "Runtime/Persistence/ManagedFields/ManagedFieldTransfer.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Persistence/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Scripting/ClassLookup/ScriptingClassLookup.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"
#include "Runtime/Scripting/Twins/ManagedTwins.h"
#include "ScriptingApi/Math/ValueTypes.h"

using namespace scripting_test;

namespace ScriptingTests
{
class Inventory : public OmbraEngine::QuarnBehaviour
{
public:
    std::int32_t lives = 0;
    OmbraEngine::Vector3 position{};
    OmbraEngine::Quaternion rotation{};
    quarn::Ref<quarn::String> title;
    quarn::Ref<OmbraEngine::Transform> target;
    quarn::Ref<quarn::List<std::int32_t>> scores;
    std::int32_t kept = 0;
    std::int32_t secret = 0;
    QUARN_CLASS("ScriptingTests", Inventory, OmbraEngine::QuarnBehaviour)
    {
        QUARN_FIELD(lives);
        QUARN_FIELD(position);
        QUARN_FIELD(rotation);
        QUARN_FIELD(title);
        QUARN_FIELD(target);
        QUARN_FIELD(scores);
        QUARN_FIELD(kept, quarn::FieldFlags::Private, quarn::Attr<OmbraEngine::SerializeField>());
        QUARN_FIELD(secret, quarn::FieldFlags::Private);
    }
};

// Records in Awake the field values its twin holds by then.
class StoredScore : public OmbraEngine::QuarnBehaviour
{
public:
    std::int32_t lives = 0;
    quarn::Ref<quarn::String> title;
    void Awake()
    {
        g_ScriptCalls.push_back("Awake " + std::to_string(lives) + " " + (title ? title->ToUtf8() : std::string("-")));
    }
    QUARN_CLASS("ScriptingTests", StoredScore, OmbraEngine::QuarnBehaviour)
    {
        QUARN_FIELD(lives);
        QUARN_FIELD(title);
        QUARN_METHOD(Awake);
    }
};

// Records in Awake its stored values and whether its reference is set.
class StoredRoute : public OmbraEngine::QuarnBehaviour
{
public:
    std::int32_t stops = 0;
    quarn::Ref<quarn::String> line;
    quarn::Ref<OmbraEngine::Transform> anchor;
    void Awake()
    {
        g_ScriptCalls.push_back("Awake " + std::to_string(stops) + " " + (line ? line->ToUtf8() : std::string("-")) +
                                (anchor ? " anchored" : " loose"));
    }
    QUARN_CLASS("ScriptingTests", StoredRoute, OmbraEngine::QuarnBehaviour)
    {
        QUARN_FIELD(stops);
        QUARN_FIELD(line);
        QUARN_FIELD(anchor);
        QUARN_METHOD(Awake);
    }
};
}  // namespace ScriptingTests

// A serializable class of an image the script manager does not list.
namespace OutsideScripts
{
class Fare : public quarn::Object
{
public:
    std::int32_t cents = 0;
    QUARN_CLASS("OutsideScripts", Fare, quarn::Object)
    {
        QUARN_CLASS_FLAGS(quarn::ClassFlags::Serializable);
        QUARN_FIELD(cents);
    }
};
}  // namespace OutsideScripts

namespace ScriptingTests
{
// A serializable class of the test image, which the script manager lists.
class Timetable : public quarn::Object
{
public:
    std::int32_t trains = 0;
    QUARN_CLASS("ScriptingTests", Timetable, quarn::Object)
    {
        QUARN_CLASS_FLAGS(quarn::ClassFlags::Serializable);
        QUARN_FIELD(trains);
    }
};

// Nested values from a listed and from an unlisted assembly.
class Depot : public OmbraEngine::QuarnBehaviour
{
public:
    quarn::Ref<Timetable> timetable;
    quarn::Ref<quarn::List<quarn::Ref<Timetable>>> spares;
    quarn::Ref<OutsideScripts::Fare> fare;
    quarn::Ref<quarn::List<quarn::Ref<OutsideScripts::Fare>>> fares;
    QUARN_CLASS("ScriptingTests", Depot, OmbraEngine::QuarnBehaviour)
    {
        QUARN_FIELD(timetable);
        QUARN_FIELD(spares);
        QUARN_FIELD(fare);
        QUARN_FIELD(fares);
    }
};
}  // namespace ScriptingTests

namespace script_field_serialization_tests
{
using ScriptFields = ScriptComponentTest;

// The persistent manager's object loader over a temporary folder.
class StoredScriptFields : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        char pattern[] = "/tmp/ombra-script-fields-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        InitPersistentObjectLoader();
    }

    void TearDown() override
    {
        ScriptComponentTest::TearDown();
        CleanupPersistentObjectLoader();
        std::filesystem::remove_all(m_Folder);
    }

    std::string PathOf(const char* name) const { return m_Folder + "/" + name; }

    static int32_t IdOf(const std::string& path, int64_t pathID)
    {
        return GetPersistentManager()->GetInstanceIDFromPathAndFileID(core::string(path.c_str()), pathID);
    }

    template <class T>
    static T* MakeStored(const std::string& path, int64_t pathID)
    {
        auto* object = static_cast<T*>(
            Object::Produce(TypeOf<T>(), IdOf(path, pathID), kMemBaseObject, ObjectCreationMode::Register));
        object->Reset();
        return object;
    }

    std::string m_Folder;
};

// Reads a whole file on a thread with the loading role, as a scene load
// does (ids from a range reserved for the load, one per path id into
// `ids`); the objects wait in `buckets` for the main thread. True when the
// file opened.
std::future<bool> LoadOnLoadingThread(const std::string& path, dynamic_array<int32_t>& ids, AwakeFromLoadQueue& buckets)
{
    return std::async(std::launch::async, [path, &ids, &buckets] {
        ScopedThreadRole role(ThreadRole::Loading);
        PersistentObjectLoader& loader = *GetPersistentObjectLoader();
        Mutex::AutoLock lock(loader.GetManager().GetMainLock());
        LoadProgress progress;
        const bool opened = loader.LoadWholeFile(core::string(path.c_str()), nullptr, -1, &ids, true, progress);
        dynamic_array<int32_t> order(kMemTempAlloc);
        loader.ListPendingInAwakeOrder(order);
        loader.ExtractPendingObjects(order.data(), int(order.size()), buckets);
        return opened;
    });
}

// Writes source through the binary transfer and reads the bytes into target.
void CopyThroughBinaryTransfer(QuarnBehaviour& source, QuarnBehaviour& target)
{
    dynamic_array<uint8_t> bytes(kMemTest);
    MemoryCacheWriter writer(bytes);
    BinaryWriteTransfer out(0);
    out.SetCacheWriter(writer);
    source.VirtualTransfer(out);
    out.FinishWriting();

    ReportCapture capture;  // the class-bound component has no script asset
    MemoryCacheReader reader(bytes);
    BinaryReadTransfer in(0, kMemTest);
    in.SetCacheReader(reader, 0, bytes.size());
    target.VirtualTransfer(in);
}

ScriptingTests::Inventory& Twin(QuarnBehaviour& component)
{
    return *static_cast<ScriptingTests::Inventory*>(component.GetInstance());
}

TEST_F(ScriptFields, AComponentsManagedFieldsRoundTripThroughItsTransfer)
{
    GameObject& gameObject = MakeGameObject("Stall");
    QuarnBehaviour& source = AddScript<ScriptingTests::Inventory>(gameObject);
    Transform* transform = gameObject.QueryComponent<Transform>();
    ASSERT_NE(transform, nullptr);
    ScriptingTests::Inventory& twin = Twin(source);
    twin.lives = 3;
    twin.position = OmbraEngine::Vector3(1.f, 2.f, 3.f);
    twin.rotation = OmbraEngine::Quaternion(0.f, 0.f, 0.f, 1.f);
    twin.title = quarn::Str("market");
    twin.target = static_cast<OmbraEngine::Transform*>(GetScriptingWrapper(transform));
    twin.scores = quarn::New<quarn::List<std::int32_t>>();
    twin.scores->Add(10);
    twin.scores->Add(20);
    twin.kept = 7;
    twin.secret = 9;

    QuarnBehaviour& target = AddScript<ScriptingTests::Inventory>(MakeGameObject("Copy"));
    CopyThroughBinaryTransfer(source, target);
    ScriptingTests::Inventory& read = Twin(target);
    EXPECT_EQ(read.lives, 3);
    EXPECT_EQ(read.position.y, 2.f);
    EXPECT_EQ(read.rotation.w, 1.f);
    ASSERT_TRUE(read.title);
    EXPECT_EQ(read.title->ToUtf8(), "market");
    EXPECT_EQ(read.target.Get(), twin.target.Get());
    ASSERT_TRUE(read.scores);
    EXPECT_EQ(read.scores->Count(), 2);
    EXPECT_EQ((*read.scores)[1], 20);
    EXPECT_EQ(read.kept, 7);
    EXPECT_EQ(read.secret, 0) << "private without SerializeField";

    // The class's lists were made once and are shared by both components.
    QuarnScriptCache* cache = source.GetScriptCache();
    ASSERT_EQ(cache, target.GetScriptCache());
    const SerializationCommandList* list =
        GetCachedCommandList(cache->transferCommands, cache->klass, kTransferKindWrite);
    ASSERT_NE(list, nullptr);
    std::vector<std::string> names;
    for (const SerializationCommand& command : *list)
        names.push_back(command.fieldName);
    EXPECT_EQ(names, (std::vector<std::string>{"lives", "position", "rotation", "title", "target", "scores", "kept"}));
}

// The loader reads a stored component on the loading thread, where it has
// no twin yet, and awakes it on the main thread: the stored field values
// must be in the twin when Awake runs, in both byte orders.
TEST_F(ScriptFields, AComponentReadOnTheLoadingThreadHasItsFieldsBeforeAwake)
{
    auto* script = static_cast<QuarnScript*>(
        Object::Produce(TypeOf<QuarnScript>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    script->SetScriptClass(core::string("ScriptingTests.dll"), core::string("ScriptingTests"),
                           core::string("StoredScore"));
    script->AwakeFromLoad(kAwakeFromStoredFile);

    struct Case
    {
        const char* name;
        uint32_t byteOrder;
    };
    for (const Case& c : {Case{"native", 0u}, Case{"swapped", uint32_t(kSwapEndianess)}})
    {
        SCOPED_TRACE(c.name);
        QuarnBehaviour& source = AddScript<ScriptingTests::StoredScore>(MakeGameObject("Stored"));
        source.SetScript(script->GetInstanceID());
        ASSERT_NE(source.GetInstance(), nullptr);
        auto& stored = *static_cast<ScriptingTests::StoredScore*>(source.GetInstance());
        stored.lives = 4;
        stored.title = quarn::Str("depot");
        dynamic_array<uint8_t> bytes(kMemTest);
        MemoryCacheWriter writer(bytes);
        BinaryWriteTransfer out(c.byteOrder);
        out.SetCacheWriter(writer);
        source.VirtualTransfer(out);
        out.FinishWriting();
        TakeCalls();

        auto* loaded = static_cast<QuarnBehaviour*>(
            Object::Produce(TypeOf<QuarnBehaviour>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        ReportCapture capture;
        auto read = std::async(std::launch::async, [&] {
            ScopedThreadRole role(ThreadRole::Loading);
            MemoryCacheReader reader(bytes);
            const uint32_t flags = c.byteOrder | kThreadedSerialization;
            if (c.byteOrder != 0)
            {
                BinaryReadSwappedTransfer in(flags, kMemTest);
                in.SetCacheReader(reader, 0, bytes.size());
                loaded->VirtualTransfer(in);
                return in.GetCacheReader().End();
            }
            BinaryReadTransfer in(flags, kMemTest);
            in.SetCacheReader(reader, 0, bytes.size());
            loaded->VirtualTransfer(in);
            return in.GetCacheReader().End();
        });
        ASSERT_EQ(read.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "watchdog";
        EXPECT_EQ(read.get(), bytes.size()) << "the whole object is used on the loading thread";
        EXPECT_EQ(loaded->GetInstance(), nullptr) << "no twin before the awake";
        loaded->AwakeFromLoadThreaded();

        // Attaching to an active game object awakes it on the main thread.
        MakeGameObject("Loaded").AddComponentInternal(loaded);
        EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Awake 4 depot"}));
        EXPECT_EQ(capture.Messages(), std::vector<std::string>{});
    }
}

// A stored scene object with a script component whose fields hold values
// and a reference to the object's transform, loaded by the persistent
// object loader on the loading thread and awoken on the main thread: Awake
// sees the values and the reference, read by the checked reader (a file
// with type trees: the unbound component's layout never matches) and by the
// binary reader (a file without them).
TEST_F(StoredScriptFields, AComponentLoadedByTheLoaderHasItsFieldsAndReferencesBeforeAwake)
{
    struct Case
    {
        const char* name;
        bool typeTrees;
    };
    for (const Case& c : {Case{"type trees", true}, Case{"no type trees", false}})
    {
        SCOPED_TRACE(c.name);
        const std::string written = PathOf(c.typeTrees ? "written-trees" : "written-plain");
        const std::string path = PathOf(c.typeTrees ? "route-trees" : "route-plain");
        {
            auto* gameObject = MakeStored<GameObject>(written, 1);
            gameObject->SetName("Route");
            gameObject->AwakeFromLoad(kAwakeCreatedFromCode);
            gameObject->Activate();
            auto* transform = MakeStored<Transform>(written, 2);
            gameObject->InsertComponentAtFront(transform);
            transform->AwakeFromLoad(kAwakeCreatedFromCode);
            auto* script = MakeStored<QuarnScript>(written, 3);
            script->SetScriptClass(core::string("ScriptingTests.dll"), core::string("ScriptingTests"),
                                   core::string("StoredRoute"));
            script->AwakeFromLoad(kAwakeFromStoredFile);
            auto* component = MakeStored<QuarnBehaviour>(written, 4);
            component->SetScript(script->GetInstanceID());
            ASSERT_NE(component->GetInstance(), nullptr);
            auto& route = *static_cast<ScriptingTests::StoredRoute*>(component->GetInstance());
            route.stops = 12;
            route.line = quarn::Str("circle");
            route.anchor = static_cast<OmbraEngine::Transform*>(GetScriptingWrapper(transform));
            gameObject->AddComponentInternal(component);

            SerializedFileWriter writer;
            writer.SetStoresTypeTrees(c.typeTrees);
            GetPersistentManager()->BeginWriting(core::string(written.c_str()), writer);
            for (auto [pathID, object] :
                 {std::pair<int64_t, Object*>{1, gameObject}, {2, transform}, {3, script}, {4, component}})
                ASSERT_TRUE(writer.AddObject(*object, pathID));
            GetPersistentManager()->EndWriting();
            // The same data under another name: every object is new to the loader.
            ASSERT_TRUE(writer.WriteToFile(core::string(path.c_str())));
        }
        TakeCalls();

        ReportCapture capture;
        AwakeFromLoadQueue buckets(kMemTest);
        dynamic_array<int32_t> ids(kMemTest);
        std::future<bool> load = LoadOnLoadingThread(path, ids, buckets);
        ASSERT_EQ(load.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "watchdog";
        ASSERT_TRUE(load.get());
        ASSERT_EQ(ids.size(), 4u);
        auto* loaded = static_cast<QuarnBehaviour*>(GetPersistentObjectLoader()->FindPendingObject(ids[3]));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetInstance(), nullptr) << "no twin before the awake";

        GetPersistentObjectLoader()->RegisterBucketObjects(buckets);
        PersistentObjectLoader::AwakeBuckets(buckets);
        EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Awake 12 circle anchored"}));
        ASSERT_NE(loaded->GetInstance(), nullptr);
        auto& route = *static_cast<ScriptingTests::StoredRoute*>(loaded->GetInstance());
        EXPECT_EQ(InstanceIDFromScriptingObject(route.anchor.Get()), ids[1])
            << "the reference names the loaded transform of the same file";
        EXPECT_EQ(capture.Messages(), std::vector<std::string>{});
    }
}

// Nested serializable classes are stored only when their assembly is one of
// the script manager's: the listed test image's are, the unlisted image's
// fields (single and list) get no commands and stay untouched by a read.
TEST_F(ScriptFields, NestedClassesAreStoredOnlyFromTheScriptManagersAssemblies)
{
    ASSERT_LT(GetAssemblyIndex(quarn::ScriptingClassGetImage(quarn::ClassOf<OutsideScripts::Fare>())), 0);
    ASSERT_GE(GetAssemblyIndex(quarn::ScriptingClassGetImage(quarn::ClassOf<ScriptingTests::Timetable>())), 0);

    QuarnBehaviour& source = AddScript<ScriptingTests::Depot>(MakeGameObject("Depot"));
    auto& twin = *static_cast<ScriptingTests::Depot*>(source.GetInstance());
    twin.timetable = quarn::New<ScriptingTests::Timetable>();
    twin.timetable->trains = 6;
    twin.spares = quarn::New<quarn::List<quarn::Ref<ScriptingTests::Timetable>>>();
    twin.spares->Add(quarn::New<ScriptingTests::Timetable>());
    (*twin.spares)[0]->trains = 2;
    twin.fare = quarn::New<OutsideScripts::Fare>();
    twin.fare->cents = 250;
    twin.fares = quarn::New<quarn::List<quarn::Ref<OutsideScripts::Fare>>>();
    twin.fares->Add(quarn::New<OutsideScripts::Fare>());

    QuarnScriptCache* cache = source.GetScriptCache();
    std::vector<std::string> names;
    for (const SerializationCommand& command :
         *GetCachedCommandList(cache->transferCommands, cache->klass, kTransferKindWrite))
        names.push_back(command.fieldName);
    EXPECT_EQ(names, (std::vector<std::string>{"timetable", "trains", "spares", "trains"}));

    QuarnBehaviour& target = AddScript<ScriptingTests::Depot>(MakeGameObject("Copy"));
    CopyThroughBinaryTransfer(source, target);
    auto& read = *static_cast<ScriptingTests::Depot*>(target.GetInstance());
    ASSERT_TRUE(read.timetable);
    EXPECT_EQ(read.timetable->trains, 6);
    ASSERT_TRUE(read.spares);
    ASSERT_EQ(read.spares->Count(), 1);
    EXPECT_EQ((*read.spares)[0]->trains, 2);
    EXPECT_FALSE(read.fare) << "a class of an unlisted assembly is not stored";
    EXPECT_FALSE(read.fares);
}

TEST_F(ScriptFields, TheTypeTreeOfAComponentNamesItsReferencedClass)
{
    QuarnBehaviour& component = AddScript<ScriptingTests::Inventory>(MakeGameObject("Stall"));
    TypeTree tree(kMemTest);
    TypeTreeTransfer transfer(tree, 0, nullptr, 0);
    transfer.BeginTransfer("Base", "QuarnBehaviour", nullptr, kNoTransferFlags);
    component.VirtualTransfer(transfer);
    transfer.EndTransfer();
    bool found = false;
    for (int32_t i = 0; i < int32_t(tree.GetNodeCount()); ++i)
    {
        TypeTreeIterator node(&tree, i);
        if (std::string(node.Name()) == "target")
        {
            found = true;
            EXPECT_STREQ(node.Type(), "PPtr<$Transform>");
        }
        if (std::string(node.Name()) == "position")
        {
            EXPECT_STREQ(node.Type(), "Vector3f");
        }
    }
    EXPECT_TRUE(found);
}
}  // namespace script_field_serialization_tests

QUARN_DEFINE(ScriptingTests::Inventory);
QUARN_DEFINE(ScriptingTests::StoredScore);
QUARN_DEFINE(ScriptingTests::StoredRoute);
QUARN_DEFINE(OutsideScripts::Fare);
QUARN_DEFINE(ScriptingTests::Timetable);
QUARN_DEFINE(ScriptingTests::Depot);
