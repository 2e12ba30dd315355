// A script component's managed fields through its own transfer: the handler
// tables built by the script manager from the engine image, the cached
// command lists of the script's class, and references to engine objects
// through the bridge's lookup.

#include <chrono>
#include <future>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/Persistence/Cachers/CacheReader.h"
#include "Runtime/Persistence/ManagedFields/ManagedFieldTransfer.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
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
}  // namespace ScriptingTests

namespace script_field_serialization_tests
{
using ScriptFields = ScriptComponentTest;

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

    dynamic_array<uint8_t> bytes(kMemTest);
    MemoryCacheWriter writer(bytes);
    BinaryWriteTransfer out(0);
    out.SetCacheWriter(writer);
    source.VirtualTransfer(out);
    out.FinishWriting();

    QuarnBehaviour& target = AddScript<ScriptingTests::Inventory>(MakeGameObject("Copy"));
    {
        ReportCapture capture;  // the class-bound component has no script asset
        MemoryCacheReader reader(bytes);
        BinaryReadTransfer in(0, kMemTest);
        in.SetCacheReader(reader, 0, bytes.size());
        target.VirtualTransfer(in);
    }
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
