// Object loading over files written by the engine's writer: loading on
// demand, the recursion refusal, whole files awoken in bucket order (with a
// game object and its components), preallocated ids, batches and the pending
// table, placeholders, production and read failures, and reloading.

#include <gtest/gtest.h>

#include "Runtime/ObjectModel/GameObjects/LoadingScriptSupport.h"
#include "Runtime/Persistence/Loading/PersistentObjectLoader.h"
#include "Runtime/Persistence/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Persistence/Tests/Loading/LoadingTestSupport.h"

using namespace loading_test;

namespace persistent_object_loader_tests
{
// Adds the three-object file that many of the tests load, and the cast they inspect the results
// with.
class PersistentObjectLoaderTest : public LoadingTest
{
protected:
    // "assets": Alpha (1) refers to Beta (2); Gamma (3) refers to nothing.
    void WriteAssets()
    {
        // Asking for Beta's id first makes it the lowest: Beta gets 2, then the braced list,
        // evaluated left to right, gives Alpha 4 and Gamma 6. Objects of one bucket awake by id,
        // so the tests expect Beta before Alpha although its path id is higher.
        const int32_t beta = IdOf("assets", 2);
        WriteFile("assets", {{1, MakeProbe("assets", 1, "Alpha", 11, beta)},
                             {2, MakeProbe("assets", 2, "Beta", 22)},
                             {3, MakeProbe("assets", 3, "Gamma", 33)}});
    }

    // The cast is unchecked, so it fits only ids under which a LoadProbe was stored. Null stays
    // null.
    static LoadProbe* AsProbe(Object* object) { return static_cast<LoadProbe*>(object); }
};
}  // namespace persistent_object_loader_tests
using namespace persistent_object_loader_tests;

// --- loading on demand -------------------------------------------------------------------------

TEST_F(PersistentObjectLoaderTest, DereferencingAnIdLoadsTheObjectAndWhatItRefersTo)
{
    WriteAssets();
    const int32_t alpha = IdOf("assets", 1);
    const int32_t beta = IdOf("assets", 2);
    // WriteFile deleted the probes it wrote, so a live Alpha can from here on only come from the
    // file.
    ASSERT_EQ(Live(alpha), nullptr);

    // Alpha is not live, so the lookup goes on to the loader. Reading Alpha resolves m_Other to an
    // object for Beta, which is read next, and both are registered and awoken before the call
    // returns.
    LoadProbe* probe = AsProbe(InstanceIDToObject(alpha));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->GetInstanceID(), alpha);
    EXPECT_EQ(probe->m_Value, 11);
    EXPECT_TRUE(probe->IsPersistent());
    EXPECT_EQ(Live(alpha), probe);
    // The reference was resolved during the read to the object read later.
    ASSERT_NE(probe->m_OtherObject, nullptr);
    EXPECT_EQ(probe->m_OtherObject, Live(beta));
    EXPECT_EQ(AsProbe(Live(beta))->m_Value, 22);
    // Gamma lies in the same file but nothing refers to it: loading on demand follows references,
    // not files.
    EXPECT_EQ(Live(IdOf("assets", 3)), nullptr);
    EXPECT_EQ(loader->GetPendingCount(), 0u);
    // One bucket, awoken by id: Beta's was given first.
    ASSERT_LT(beta, alpha);
    EXPECT_EQ(g_LoadLog.Take(), (std::vector<std::string>{"read Alpha", "read Beta", "awake Beta 3", "awake Alpha 3"}));

    // Once live, a dereference reads nothing.
    EXPECT_EQ(InstanceIDToObject(alpha), probe);
    EXPECT_TRUE(g_LoadLog.Take().empty());
    EXPECT_TRUE(m_Reports.Reports().empty());
}

TEST_F(PersistentObjectLoaderTest, IdsWithoutAStoredObjectGiveNullQuietly)
{
    // Four ways to miss: a path id the file does not hold, a file that does not exist, an id no
    // file was mapped to, and a negative id given straight to the loader. IdOf maps an id for the
    // first two all the same, so a mapping does not prove that an object is stored.
    WriteAssets();
    EXPECT_EQ(InstanceIDToObject(IdOf("assets", 9)), nullptr);
    EXPECT_EQ(InstanceIDToObject(IdOf("missing.assets", 1)), nullptr);
    EXPECT_EQ(InstanceIDToObject(123456), nullptr);
    EXPECT_EQ(loader->LoadObjectByID(-12), nullptr);
    EXPECT_EQ(loader->GetPendingCount(), 0u);
    EXPECT_TRUE(m_Reports.Reports().empty());
}

TEST_F(PersistentObjectLoaderTest, DereferencingWhileReadingIsRefused)
{
    const int32_t gamma = IdOf("assets", 3);
    LoadProbe* faulty = MakeProbe("assets", 1, "Faulty", 1, gamma);
    // The flag is a transferred field, so it is stored with the probe; the copy read back finds it
    // set and calls InstanceIDToObject in the middle of its own read.
    faulty->m_DerefWhileReading = 1;
    WriteFile("assets", {{1, faulty}, {3, MakeProbe("assets", 3, "Gamma", 33)}});

    LoadProbe* probe = AsProbe(InstanceIDToObject(IdOf("assets", 1)));
    ASSERT_NE(probe, nullptr);
    // Transfer resolves m_Other before it tries the direct dereference, so one read shows both
    // results: the refused lookup gives null and one report, while m_OtherObject is filled.
    EXPECT_EQ(probe->m_DerefResult, nullptr);
    EXPECT_EQ(m_Reports.Count(kRecursiveSerializationMessage), 1);
    // The load itself went on: the reference was read through the loader.
    EXPECT_EQ(probe->m_OtherObject, Live(gamma));
    EXPECT_NE(Live(gamma), nullptr);
}

// --- whole files and buckets ---------------------------------------------------------------------

TEST_F(PersistentObjectLoaderTest, AWholeFileIsAwokenKindByKindWithItsHierarchyConnected)
{
    // Path ids run against the awake order.
    auto* gameObject = MakeStored<GameObject>("level", 5);
    gameObject->SetName("Hero");
    auto* transform = MakeStored<Transform>("level", 4);
    auto* camera = MakeStored<LoadedCameraStandIn>("level", 2);
    auto* script = MakeStored<LoadedScriptStandIn>("level", 1);
    // The order of attachment fixes the component indices checked after the load: transform 0,
    // camera 1, script 2.
    gameObject->AttachComponentWithoutNotification(transform);
    gameObject->AttachComponentWithoutNotification(camera);
    gameObject->AttachComponentWithoutNotification(script);
    // Ids were given in order of creation: game object 2, transform 4, camera 6, script 8, then
    // material 10 and manager 12 in this list. The awake order expected below is 12, 2, 4, 10, 6,
    // 8, which follows neither ids nor path ids, so only the kind of object explains it.
    WriteFile("level", {{1, script},
                        {2, camera},
                        {3, MakeStored<MaterialStandIn>("level", 3)},
                        {4, transform},
                        {5, gameObject},
                        {6, MakeStored<ProbeManager>("level", 6)}});

    ASSERT_TRUE(loader->LoadWholeFileAndAwake(core::string("level")));
    // The game objects' repair first (intact data: nothing to repair).
    EXPECT_EQ(g_LoadLog.Take(),
              (std::vector<std::string>{"check GameObject", "awake ProbeManager 3", "awake GameObject 3 restrictions 4",
                                        "awake Transform 3", "awake Material 3", "awake Camera 3",
                                        "awake QuarnBehaviour 3"}));
    auto* loaded = static_cast<GameObject*>(Live(IdOf("level", 5)));
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->GetName(), "Hero");
    ASSERT_EQ(loaded->GetComponentCount(), 3);
    // Addresses are compared, not contents: the component list must point at the very objects
    // registered under those ids.
    EXPECT_EQ(&loaded->GetComponentAtIndex(0), Live(IdOf("level", 4)));
    EXPECT_EQ(&loaded->GetComponentAtIndex(2), Live(IdOf("level", 1)));
    auto* loadedTransform = static_cast<Transform*>(Live(IdOf("level", 4)));
    // The link is checked from its other end too: the transform points back to the game object
    // that lists it at index 0.
    EXPECT_EQ(loadedTransform->GetGameObjectPtr(), loaded);
    EXPECT_NE(loadedTransform->GetHierarchy(), nullptr);
    EXPECT_EQ(loader->GetPendingCount(), 0u);
    EXPECT_TRUE(m_Reports.Reports().empty());
}

TEST_F(PersistentObjectLoaderTest, AWholeFileThatCannotBeOpenedFails)
{
    EXPECT_FALSE(loader->LoadWholeFileAndAwake(core::string("absent")));
    // The two calls report in opposite senses: LoadWholeFileAndAwake returns true on success,
    // LoadFileCompletely returns 0.
    EXPECT_EQ(loader->LoadFileCompletely(core::string("absent")), 1);
    WriteAssets();
    EXPECT_EQ(loader->LoadFileCompletely(core::string("assets")), 0);
    // The probes made for writing are deleted and the failed calls left nothing behind, so the
    // three live objects are the ones just loaded.
    EXPECT_EQ(Object::GetLiveObjectCount(), 3u);
}

TEST_F(PersistentObjectLoaderTest, PreallocatedIdsFollowTheHighestIdAndAreForgottenAfterTheLoad)
{
    std::vector<std::pair<int64_t, Object*>> objects;
    for (int64_t pathID : {1, 3, 10})
        objects.emplace_back(pathID, MakeProbe("scene", pathID, ("P" + std::to_string(pathID)).c_str()));
    WriteFile("scene", objects);
    // The writer's objects took ids 2, 4 and 6; ids up to 40 go elsewhere,
    // and the scene's own are forgotten: a scene's objects get fresh ids.
    for (int64_t pathID = 1; pm->GetInstanceIDRemapper().GetHighestInstanceID() < 40; ++pathID)
        IdOf("other", pathID);
    // Ids go up in steps of 2, so the loop maps 17 path ids of "other" to move the highest id from
    // 6 to exactly 40.
    ASSERT_EQ(pm->GetInstanceIDRemapper().GetHighestInstanceID(), 40);
    // Without this the manager would still map the scene's path ids to 2, 4 and 6.
    ASSERT_TRUE(pm->ForgetFileInstanceIDs(core::string("scene")));

    LoadProgress progress;
    // Starts at a value no progress can have, so the 1.0 checked below must have been written by
    // the load.
    float fraction = -1.0f;
    progress.progress = &fraction;
    dynamic_array<int32_t> ids(kMemTest);
    // Null with a count of -1 loads every object of the file instead of a chosen list of path ids.
    ASSERT_TRUE(loader->LoadWholeFile(core::string("scene"), nullptr, -1, &ids, true, progress));
    // The range starts at 42, the next id after 40, and each object gets 42 + 2 * path id: path 1
    // gives 44, path 3 gives 48, path 10 gives 62. Gaps between path ids therefore stay as gaps
    // between ids.
    EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.end()), (std::vector<int32_t>{44, 48, 62}));
    EXPECT_EQ(progress.totalItems, 3.0f);
    EXPECT_EQ(fraction, 1.0f);

    // The object is read but not registered yet, so it is looked up in the pending table by its
    // preallocated id.
    Object* p3 = loader->FindCompletedPendingObject(48);
    ASSERT_NE(p3, nullptr);
    EXPECT_STREQ(p3->GetName(), "P3");
    EXPECT_FALSE(p3->IsPersistent());
    FileAndPathID pair;
    // The id names the object but no longer leads back to the file.
    EXPECT_FALSE(pm->InstanceIDToFileAndPathID(48, pair));
    // Forgetting the mappings does not free the numbers: the next new id is 64, past the scene's
    // highest 62, so it cannot collide with an object of the scene.
    EXPECT_EQ(IdOf("fresh", 1), 64);

    // The loading operation's steps: list, extract, register, awake.
    dynamic_array<int32_t> order(kMemTest);
    loader->ListPendingInAwakeOrder(order);
    EXPECT_EQ(order.size(), 3u);
    AwakeFromLoadQueue buckets(kMemTest);
    // Extraction takes the listed ids out of the pending table and sorts their objects into awake
    // buckets. Listing alone removes nothing.
    loader->ExtractPendingObjects(order.data(), int(order.size()), buckets);
    // All objects of the batch are registered before the first one awakes, so an awake call can
    // already find the others by id.
    loader->RegisterBucketObjects(buckets);
    EXPECT_EQ(loader->GetPendingCount(), 0u);
    EXPECT_EQ(Live(48), p3);
    PersistentObjectLoader::AwakeBuckets(buckets);
    const std::vector<std::string> log = g_LoadLog.Take();
    // Only the last three lines are compared, since the lines of the after-read hooks come before
    // them in the log.
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
              (std::vector<std::string>{"awake P1 3", "awake P3 3", "awake P10 3"}));
}

// --- batches and the pending table ---------------------------------------------------------

TEST_F(PersistentObjectLoaderTest, LoadObjectsReadsWhatIsNeitherLiveNorPendingAndStepsTheProgress)
{
    WriteAssets();
    const int32_t alpha = IdOf("assets", 1);
    const int32_t beta = IdOf("assets", 2);
    const int32_t gamma = IdOf("assets", 3);
    // Gamma is made live beforehand so that the batch holds an id with nothing to load. The log is
    // then drained to leave only what the batch does.
    Object* liveGamma = InstanceIDToObject(gamma);
    g_LoadLog.Take();

    struct Seen
    {
        // The callback is a plain function with a user pointer, so the vector to fill travels
        // through `user` and is cast back here.
        static void Record(Object& object, void* user)
        {
            static_cast<std::vector<std::string>*>(user)->push_back(object.GetName());
        }
    };
    std::vector<std::string> seen;
    LoadProgress progress;
    // Each of the 4 items is worth 0.5 / 4 = 0.125. The fraction reaches 0.5 only if the live id,
    // the 0 and the id without a stored object step it as well as Alpha.
    progress.totalItems = 4.0f;
    progress.scale = 0.5f;
    float fraction = 0.0f;
    progress.progress = &fraction;
    progress.callbacks.push_back(LoadProgress::Callback{&Seen::Record, &seen});
    const int32_t ids[] = {gamma, alpha, 0, IdOf("assets", 7)};
    loader->LoadObjects(ids, 4, progress);

    // The callback runs for the requested object that was read. Beta is read too, but only because
    // Alpha refers to it, and is not reported.
    EXPECT_EQ(seen, (std::vector<std::string>{"Alpha"}));
    EXPECT_FLOAT_EQ(fraction, 0.5f);
    EXPECT_EQ(Live(gamma), liveGamma);
    // Alpha and the Beta it refers to are read and wait for integration.
    EXPECT_NE(loader->FindCompletedPendingObject(alpha), nullptr);
    EXPECT_NE(loader->FindCompletedPendingObject(beta), nullptr);
    EXPECT_EQ(Live(alpha), nullptr);
    EXPECT_EQ(g_LoadLog.Take(), (std::vector<std::string>{"read Alpha", "read Beta"}));

    // One id of each state: pending, live, and neither. The filter works in place and puts 0 over
    // the ids that need no loading. The third stays although the file holds no object 9, so the
    // filter does not tell whether an id can be loaded.
    int32_t filtered[] = {alpha, gamma, IdOf("assets", 9)};
    loader->FilterLoadedIDs(filtered, 3);
    EXPECT_EQ(filtered[0], 0);
    EXPECT_EQ(filtered[1], 0);
    EXPECT_NE(filtered[2], 0);

    loader->IntegrateAllPending();
    EXPECT_NE(Live(alpha), nullptr);
    EXPECT_NE(Live(beta), nullptr);
    EXPECT_EQ(g_LoadLog.Take(), (std::vector<std::string>{"awake Beta 3", "awake Alpha 3"}));
}

TEST_F(PersistentObjectLoaderTest, AReadObjectOfARunningLoadIsTakenAndAwokenAtOnce)
{
    WriteAssets();
    const int32_t gamma = IdOf("assets", 3);
    // LoadObjects reads without integrating, so Gamma stays in the pending table, complete but
    // neither registered nor awoken.
    loader->LoadObjects(&gamma, 1);
    g_LoadLog.Take();
    // The dereference finds the pending object and finishes its load itself. The log then holds an
    // awake line but no second read line, and the entry has left the table.
    Object* object = InstanceIDToObject(gamma);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Live(gamma), object);
    EXPECT_EQ(g_LoadLog.Take(), (std::vector<std::string>{"awake Gamma 3"}));
    EXPECT_EQ(loader->GetPendingCount(), 0u);
}

TEST_F(PersistentObjectLoaderTest, AnExtractedObjectIsNeverMadeTwiceAndWakesWithItsBatch)
{
    WriteAssets();
    const int32_t gamma = IdOf("assets", 3);
    loader->LoadObjects(&gamma, 1);
    AwakeFromLoadQueue batch(kMemTest);
    // From here until registration Gamma belongs to the batch: its data is read, it is not live
    // yet, and its awake call is the batch's to make.
    loader->ExtractPendingObjects(&gamma, 1, batch);
    // The probe's class falls into the group for other objects, and the batch holds just this one,
    // hence index 0.
    Object* extracted = batch.GetGroup(kAwakeGroupOther)[0].object;
    g_LoadLog.Take();

    // Asked for before its batch is registered: the same object, not awoken yet.
    EXPECT_EQ(loader->FindPendingObject(gamma), extracted);
    // Unlike a pending object, an extracted one is handed back as it is. Registering or awaking it
    // here would make the batch below do so a second time.
    EXPECT_EQ(InstanceIDToObject(gamma), extracted);
    EXPECT_TRUE(g_LoadLog.Take().empty());

    loader->RegisterBucketObjects(batch);
    PersistentObjectLoader::AwakeBuckets(batch);
    EXPECT_EQ(g_LoadLog.Take(), (std::vector<std::string>{"awake Gamma 3"}));
    EXPECT_TRUE(m_Reports.Reports().empty()) << "registered once";
}

TEST_F(PersistentObjectLoaderTest, APlaceholderMadeWhileReadingIsReadBeforeTheLoadReturns)
{
    WriteAssets();
    const int64_t alphaOnly[] = {1};
    LoadProgress progress;
    // The list admits path id 1 only. Reading Alpha still makes a placeholder for Beta, and the
    // loader fills it before returning, while Gamma, to which nothing refers, is left alone.
    ASSERT_TRUE(loader->LoadWholeFile(core::string("assets"), alphaOnly, 1, nullptr, false, progress));
    Object* beta = loader->FindCompletedPendingObject(IdOf("assets", 2));
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(AsProbe(beta)->m_Value, 22);
    // The address Alpha took while Beta was still empty is the address that later received the
    // data: a placeholder is filled in place, never replaced.
    EXPECT_EQ(AsProbe(loader->FindPendingObject(IdOf("assets", 1)))->m_OtherObject, beta);
    EXPECT_EQ(loader->FindPendingObject(IdOf("assets", 3)), nullptr);

    // The thread-safe lookup answers pending objects and makes placeholders.
    EXPECT_EQ(loader->GetObjectThreadSafe(IdOf("assets", 2)), beta);
    Object* gamma = loader->GetObjectThreadSafe(IdOf("assets", 3));
    ASSERT_NE(gamma, nullptr);
    // A placeholder has an address but no data yet, so it is not among the completed objects.
    EXPECT_EQ(loader->FindCompletedPendingObject(IdOf("assets", 3)), nullptr);
    // No placeholder is made for path id 8, which the file does not hold.
    EXPECT_EQ(loader->GetObjectThreadSafe(IdOf("assets", 8)), nullptr);
    // Integration has to read Gamma's placeholder before it can register it; the value 33 at the
    // same address shows that it did.
    loader->IntegrateAllPending();
    EXPECT_EQ(Live(IdOf("assets", 3)), gamma);
    EXPECT_EQ(AsProbe(gamma)->m_Value, 33);
    EXPECT_EQ(loader->GetPendingCount(), 0u);
}

TEST_F(PersistentObjectLoaderTest, AwakePendingObjectsIntegratesWhatWasRead)
{
    WriteAssets();
    const int32_t alpha = IdOf("assets", 1);
    loader->LoadObjects(&alpha, 1);
    g_LoadLog.Take();
    // Takes in everything read so far, including Beta, which was never asked for by id. The two
    // awake in id order, 2 before 4.
    loader->AwakePendingObjects();
    EXPECT_NE(Live(alpha), nullptr);
    EXPECT_NE(Live(IdOf("assets", 2)), nullptr);
    EXPECT_EQ(g_LoadLog.Take(), (std::vector<std::string>{"awake Beta 3", "awake Alpha 3"}));
    EXPECT_EQ(loader->GetPendingCount(), 0u);
}

TEST_F(PersistentObjectLoaderTest, AScriptComponentIsPreparedForItsScriptBeforeItsDataIsRead)
{
    // Notes each preparation call as component id, script id and script name, with "none" for a
    // null script, so that a missing script can be told from a script object.
    struct Preparations : LoadingScriptSupport
    {
        int GetClassLoadBucket(const TypeRecord&) override { return kNoClassLoadBucket; }
        int GetScriptExecutionOrder(int32_t) override { return 0; }
        void* ExchangeConstructionContext(void*) override { return nullptr; }
        void PrepareScriptComponent(Object& component, int32_t scriptID, Object* script) override
        {
            seen.push_back({component.GetInstanceID(), scriptID, script != nullptr ? script->GetName() : "none"});
        }
        struct Seen
        {
            int32_t component;
            int32_t script;
            std::string scriptName;
            // Lets EXPECT_EQ compare whole vectors of records.
            bool operator==(const Seen&) const = default;
        };
        std::vector<Seen> seen;
    } scripting;
    // The support object lives on this test's stack; TearDown sets the pointer back to null.
    SetLoadingScriptSupport(&scripting);

    // Path 1 is a script; components 2 and 3 name it and a plain object (4).
    auto* script = MakeStored<ScriptAssetStandIn>("assets", 1);
    auto* withScript = MakeStored<LoadedScriptStandIn>("assets", 2);
    auto* withOther = MakeStored<LoadedScriptStandIn>("assets", 3);
    // WriteFile adds objects without a script, so this file is written by hand: AddScriptReference
    // returns an index, and AddObject takes it along with the component.
    SerializedFileWriter writer;
    const int16_t toScript = writer.AddScriptReference(LocalSerializedObjectIdentifier{0, 1});
    // Path 4 is added to the writer only later; the reference needs just the file and path id,
    // where file 0 is the file being written.
    const int16_t toOther = writer.AddScriptReference(LocalSerializedObjectIdentifier{0, 4});
    pm->BeginWriting(core::string("assets"), writer);
    ASSERT_TRUE(writer.AddObject(*script, 1));
    ASSERT_TRUE(writer.AddObject(*withScript, 2, toScript));
    ASSERT_TRUE(writer.AddObject(*withOther, 3, toOther));
    LoadProbe* plain = MakeProbe("assets", 4, "Plain");
    ASSERT_TRUE(writer.AddObject(*plain, 4));
    pm->EndWriting();
    for (Object* object : std::initializer_list<Object*>{script, withScript, withOther, plain})
        DeleteObjectMemory(object);
    ASSERT_TRUE(writer.WriteToFile(core::string("assets")));

    ASSERT_TRUE(loader->LoadWholeFileAndAwake(core::string("assets")));
    using Seen = Preparations::Seen;
    // Both components are prepared with the id their reference names. The object is passed only
    // when it is a script, so the component that names the plain probe gets the id of path 4 and
    // null.
    EXPECT_EQ(scripting.seen, (std::vector<Seen>{{IdOf("assets", 2), IdOf("assets", 1), "QuarnScript"},
                                                 {IdOf("assets", 3), IdOf("assets", 4), "none"}}));
}

// --- failures --------------------------------------------------------------------------------

TEST_F(PersistentObjectLoaderTest, AClassThatCannotBeMadeIsReportedAndTheReferenceStaysEmpty)
{
    const int32_t shader = IdOf("assets", 2);
    const int32_t unknown = IdOf("assets", 3);
    SerializedFileWriter writer;
    // No object of these two classes can be made here to describe its layout, so the types get a
    // minimal one-node tree and the objects are added as raw bytes.
    TypeTree tree(kMemTest);
    tree.SetTypeName(0, "Thing");
    tree.SetFieldName(0, "Base");
    const uint8_t bytes[4] = {};
    ASSERT_TRUE(writer.AddObject(2, writer.AddType(48, tree), bytes, sizeof(bytes)));
    ASSERT_TRUE(writer.AddObject(3, writer.AddType(55555, tree), bytes, sizeof(bytes)));
    // Each unmakeable object has its own referrer, so the two are loaded separately and each
    // report can be counted alone.
    LoadProbe* first = MakeProbe("assets", 1, "First", 1, shader);
    LoadProbe* second = MakeProbe("assets", 4, "Second", 2, unknown);
    pm->BeginWriting(core::string("assets"), writer);
    ASSERT_TRUE(writer.AddObject(*first, 1));
    ASSERT_TRUE(writer.AddObject(*second, 4));
    pm->EndWriting();
    DeleteObjectMemory(first);
    DeleteObjectMemory(second);
    ASSERT_TRUE(writer.WriteToFile(core::string("assets")));

    LoadProbe* loaded = AsProbe(InstanceIDToObject(IdOf("assets", 1)));
    ASSERT_NE(loaded, nullptr);
    // A reference that cannot be produced costs only the reference: the object holding it still
    // loads.
    EXPECT_EQ(loaded->m_OtherObject, nullptr);
    EXPECT_EQ(m_Reports.Count("Could not produce class with ID 48.\nThis could be caused by a class being stripped"),
              1);
    LoadProbe* other = AsProbe(InstanceIDToObject(IdOf("assets", 4)));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->m_OtherObject, nullptr);
    EXPECT_EQ(m_Reports.Count("Could not produce class with ID 55555."), 1);
    EXPECT_EQ(InstanceIDToObject(shader), nullptr);
    // A class that cannot be made leaves no entry behind in the pending table.
    EXPECT_EQ(loader->GetPendingCount(), 0u);
}

TEST_F(PersistentObjectLoaderTest, AnObjectThatFailsToReadIsReportedRegisteredAndNeverAwoken)
{
    // Alpha refers to Broken, whose stored bytes end early; Padded has bytes
    // its class does not read. All three share the class's current layout,
    // so they are read by the plain reader.
    SerializedFileWriter writer;
    // IdOf maps an id for path 2 without making a probe, so Alpha can refer to an object whose
    // bytes are added by hand below.
    LoadProbe* alpha = MakeProbe("assets", 1, "Alpha", 1, IdOf("assets", 2));
    LoadProbe* padded = MakeProbe("assets", 3, "Padded", 3);
    pm->BeginWriting(core::string("assets"), writer);
    ASSERT_TRUE(writer.AddObject(*alpha, 1));
    pm->EndWriting();
    TypeTree tree(kMemTest);
    GenerateTypeTree(*padded, tree, kReadWriteFromSerializedFile);
    const uint32_t type = writer.AddType(kLoadProbeClassID, tree);
    // The generated tree equals the one stored with Alpha, so AddType returns the existing type. A
    // second type would mean that the layouts differ.
    ASSERT_EQ(writer.GetTypeCount(), 1u);
    // Six bytes cannot hold a probe: its two int32_t fields alone take eight.
    const uint8_t shortBytes[6] = {5, 0, 0, 0, 'B', 'r'};
    ASSERT_TRUE(writer.AddObject(2, type, shortBytes, sizeof(shortBytes)));
    {
        dynamic_array<uint8_t> bytes(kMemTest);
        MemoryCacheWriter cacher(bytes);
        BinaryWriteTransfer transfer(kReadWriteFromSerializedFile);
        transfer.SetCacheWriter(cacher);
        // Padded is serialized for real, so its fields are complete. The 8 bytes appended after
        // FinishWriting then make the stored size exceed what the class reads.
        padded->VirtualTransfer(transfer);
        ASSERT_TRUE(transfer.FinishWriting());
        bytes.resize_initialized(bytes.size() + 8, 0);
        ASSERT_TRUE(writer.AddObject(3, type, bytes.data(), bytes.size()));
    }
    DeleteObjectMemory(alpha);
    DeleteObjectMemory(padded);
    ASSERT_TRUE(writer.WriteToFile(core::string("assets")));

    LoadProbe* loaded = AsProbe(InstanceIDToObject(IdOf("assets", 1)));
    ASSERT_NE(loaded, nullptr);
    Object* broken = Live(IdOf("assets", 2));
    ASSERT_NE(broken, nullptr) << "registered, so references to it stay valid";
    // Alpha took this address before Broken's read failed, so dropping the object would leave
    // Alpha with a dangling pointer.
    EXPECT_EQ(loaded->m_OtherObject, broken);
    EXPECT_EQ(m_Reports.Count("could not be read; it is not awoken."), 1);
    // Broken has neither a read nor an awake line: after a failed read the after-read hook is
    // skipped as well.
    EXPECT_EQ(g_LoadLog.Take(), (std::vector<std::string>{"read Alpha", "awake Alpha 3"}));

    // Reading too little counts as a failure like reading too far: the object is returned and
    // registered, the report count goes from 1 to 2, and the log stays empty.
    EXPECT_NE(InstanceIDToObject(IdOf("assets", 3)), nullptr);
    EXPECT_EQ(m_Reports.Count("could not be read; it is not awoken."), 2);
    EXPECT_GE(m_Reports.Count("Mismatched serialization in the builtin class 'LoadProbe'"), 1);
    EXPECT_TRUE(g_LoadLog.Take().empty());
    EXPECT_EQ(loader->GetPendingCount(), 0u);
}

// --- reloading -------------------------------------------------------------------------------

TEST_F(PersistentObjectLoaderTest, ReloadingReadsTheStoredDataAgainAndAwakes)
{
    WriteAssets();
    LoadProbe* gamma = AsProbe(InstanceIDToObject(IdOf("assets", 3)));
    ASSERT_NE(gamma, nullptr);
    // Changed in memory only, so the stored 33 can return only through a real read.
    gamma->m_Value = 99;
    g_LoadLog.Take();
    // The data is read into the same object, so pointers to it stay valid, and both the after-read
    // hook and the awake call run again.
    EXPECT_TRUE(loader->ReloadFromDisk(*gamma));
    EXPECT_EQ(gamma->m_Value, 33);
    EXPECT_EQ(g_LoadLog.Take(), (std::vector<std::string>{"read Gamma", "awake Gamma 3"}));
}

TEST_F(PersistentObjectLoaderTest, ReloadingWhatTheFilesDoNotHoldIsReported)
{
    WriteAssets();
    // Made without IdOf, so the manager has no file for it and the reload stops at the first
    // check.
    auto* runtime =
        static_cast<LoadProbe*>(Object::Produce(TypeOf<LoadProbe>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    EXPECT_FALSE(loader->ReloadFromDisk(*runtime));
    EXPECT_EQ(m_Reports.Count("Trying to reload asset from disk that is not stored on disk"), 1);

    // This id does map to "assets", but the file holds no path id 42: the reload gets past the
    // first check and fails on finding the object, with a different report.
    auto* unstored = static_cast<LoadProbe*>(
        Object::Produce(TypeOf<LoadProbe>(), IdOf("assets", 42), kMemBaseObject, ObjectCreationMode::Register));
    EXPECT_FALSE(loader->ReloadFromDisk(*unstored));
    EXPECT_EQ(m_Reports.Count("Trying to reload asset but can't find object on disk"), 1);
    EXPECT_EQ(m_Reports.Reports().back().mode, kModeError);
}
