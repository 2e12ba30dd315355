/*
 * Pins down the contract of the object registry by driving it through its own calls and comparing
 * exact ids, flag words, logs and store requests. Objects from Make are registered, while those
 * from MakeUnregistered are freed by the test or handed to a RecordingStore that stands behind
 * lookups of ids with no live object. Ids come from one falling counter, and two tests expect it
 * to begin at -12, so they depend on a fresh counter. Logs, probes and counters are reached
 * through raw pointers or statics, so each must stay valid until the object that uses it is
 * destroyed. The final test covers scripting handles alone, without the fixture.
 */
#include "Runtime/ObjectModel/Tests/ObjectTestFixture.h"

#include <atomic>
#include <cstring>
#include <thread>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ObjectModel/Named/TagManager.h"

using namespace object_test;

namespace object_tests
{
// Copies the raw bytes instead of calling the accessor, so a moved member shows up as a mismatch
// with GetInstanceID(). memcpy avoids reading through a pointer of the wrong type.
int32_t ReadIdAtOffset8(const Object* object)
{
    int32_t id;
    std::memcpy(&id, reinterpret_cast<const char*>(object) + 8, sizeof(id));
    return id;
}

class Objects : public ObjectModelTest
{
};

TEST_F(Objects, TheInstanceIdLivesAtByteOffset8)
{
    EXPECT_EQ(Object::GetOffsetOfInstanceIDInCPlusPlusObject(), 8);
    Recorder* recorder = Make<Recorder>();
    // The two classes sit on different branches of the class tree, so the offset is checked for
    // more than one layout.
    TagManager* tags = Make<TagManager>();
    EXPECT_EQ(ReadIdAtOffset8(recorder), recorder->GetInstanceID());
    EXPECT_EQ(ReadIdAtOffset8(tags), tags->GetInstanceID());
}

TEST_F(Objects, RuntimeIdsCountDownFromMinus12InStepsOfTwo)
{
    EXPECT_EQ(Make<Recorder>()->GetInstanceID(), -12);
    EXPECT_EQ(Make<Recorder>()->GetInstanceID(), -14);
    EXPECT_EQ(Object::NextRuntimeInstanceID(), -16);  // the same counter, nothing registered
    EXPECT_EQ(Make<Recorder>()->GetInstanceID(), -18);
    // Four ids were drawn but -16 has no object behind it, so the live count is 3.
    EXPECT_EQ(Object::GetLiveObjectCount(), 3u);
}

TEST_F(Objects, AConstructedObjectIsUnregisteredWithItsLabelInTheFlags)
{
    Recorder* recorder = MakeUnregistered<Recorder>(kMemTest);
    EXPECT_EQ(recorder->GetInstanceID(), 0);
    EXPECT_EQ(recorder->GetMemoryLabel(), kMemTest);
    // Constructing sets the label alone. The type index stays at its unset value, and id 0 means
    // the registry has no entry for the object.
    EXPECT_EQ(recorder->GetRuntimeTypeIndex(), Object::kUnsetTypeIndex);
    EXPECT_FALSE(recorder->IsPersistent());
    EXPECT_FALSE(recorder->GetScriptingHandle().HasHandle());
    EXPECT_FALSE(recorder->HasEvents());
    // An object that was never registered has no registry entry to remove, so its memory is
    // released directly instead of through DestroySingleObject.
    DeleteObjectMemory(recorder);
}

TEST_F(Objects, FlagFieldsAreIndependent)
{
    Recorder* recorder = Make<Recorder>(0, kMemTest);
    const uint32_t typeIndex = recorder->GetRuntimeTypeIndex();
    // The index in the object's flags must equal the one numbered into the type record, because
    // the flags word is compared bit by bit below.
    EXPECT_EQ(typeIndex, TypeOf<Recorder>()->typeIndex);

    recorder->SetHideFlags(0xFF);  // only seven bits are kept
    recorder->SetIsPersistent(true);
    EXPECT_EQ(recorder->GetHideFlags(), 0x7F);
    EXPECT_TRUE(recorder->IsPersistent());
    // Layout of the word: label below bit 13, hide flags in bits 13 to 19, the persistent bit at
    // 20, type index from 21 up. The mask on hide flags matters: the eighth bit of 0xFF would land
    // on bit 20 and read as persistent.
    EXPECT_EQ(recorder->GetFlags(), uint32_t(kMemTest) | (0x7Fu << 13) | (1u << 20) | (typeIndex << 21));

    // Going from 0x7F to 4 shows that the setter clears its field before writing; merging the bits
    // would leave 0x7F. The label and type index on either side must survive both rounds.
    recorder->SetHideFlags(4);
    recorder->SetIsPersistent(false);
    EXPECT_EQ(recorder->GetHideFlags(), 4);
    EXPECT_EQ(recorder->GetMemoryLabel(), kMemTest);
    EXPECT_EQ(recorder->GetRuntimeTypeIndex(), typeIndex);
    recorder->SetIsPersistent(false);  // no store: nothing to tell when it is destroyed
}

// One row of the table below. An instanceID of 0 asks for a new run-time id, and registered says
// whether a lookup finds the object as soon as Produce returns.
struct ProduceCase
{
    const char* name;
    int32_t instanceID;
    ObjectCreationMode mode;
    bool registered;
};

// Deferral takes effect for a given id alone: an object that gets a new id is registered at once
// in all three modes. The given ids differ because the earlier objects are still alive when later
// rows run.
TEST_F(Objects, ProduceRegistersAsTheCreationModeSays)
{
    const ProduceCase cases[] = {
        {"new id, Register", 0, ObjectCreationMode::Register, true},
        {"new id, RegisterNoLock", 0, ObjectCreationMode::RegisterNoLock, true},
        {"new id, DeferRegistration", 0, ObjectCreationMode::DeferRegistration, true},
        {"given id, Register", 40, ObjectCreationMode::Register, true},
        {"given id, RegisterNoLock", 42, ObjectCreationMode::RegisterNoLock, true},
        {"given id, DeferRegistration", 44, ObjectCreationMode::DeferRegistration, false},
    };
    for (const ProduceCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        Object* object = Object::Produce(TypeOf<Recorder>(), row.instanceID, kMemBaseObject, row.mode);
        ASSERT_NE(object, nullptr);
        // A given id is kept as it is, while a generated one is negative, so the two kinds cannot
        // collide here.
        if (row.instanceID != 0)
            EXPECT_EQ(object->GetInstanceID(), row.instanceID);
        else
            EXPECT_LT(object->GetInstanceID(), 0);
        EXPECT_EQ(object->GetRuntimeTypeIndex(), TypeOf<Recorder>()->typeIndex);
        EXPECT_EQ(InstanceIDToObject(object->GetInstanceID()), row.registered ? object : nullptr);
        if (!row.registered)
        {
            // Integration registers it later under one lock.
            ObjectRegistryLock lock;
            // The NoLock call leaves locking to its caller, hence the scope above. The lookup that
            // follows runs while this thread still holds the lock, so it must be able to work
            // under it.
            Object::RegisterInstanceIDNoLock(object);
            EXPECT_EQ(InstanceIDToObject(object->GetInstanceID()), object);
        }
    }
}

TEST_F(Objects, ProduceGivesNullForAbstractOrFactorylessTypes)
{
    // Taken before the failed calls so that a half-made object left in the registry would show up
    // as a higher count.
    const size_t before = Object::GetLiveObjectCount();
    EXPECT_EQ(Object::Produce(nullptr, 0, kMemBaseObject, ObjectCreationMode::Register), nullptr);
    EXPECT_EQ(Object::Produce(TypeOf<Object>(), 0, kMemBaseObject, ObjectCreationMode::Register), nullptr);
    EXPECT_EQ(Object::Produce(TypeOf<EditorExtension>(), 0, kMemBaseObject, ObjectCreationMode::Register), nullptr);
    EXPECT_EQ(Object::Produce(TypeOf<GlobalGameManager>(), 0, kMemBaseObject, ObjectCreationMode::Register), nullptr);
    EXPECT_EQ(Object::Produce(GetBuiltinType(BuiltinType::Camera), 0, kMemBaseObject, ObjectCreationMode::Register),
              nullptr);  // a class whose unit is not linked has no factory
    EXPECT_EQ(Object::GetLiveObjectCount(), before);
    // This call itself draws the first id of the counter. Had one of the five failed productions
    // used an id, it would return -14 or lower.
    EXPECT_EQ(Object::NextRuntimeInstanceID(), -12);  // no id was taken
}

TEST_F(Objects, RegisterNoLockDoesNotTakeTheRegistryLock)
{
    // Another thread holds the registry lock for the whole production: a
    // production that took the lock would never return.
    std::atomic<int> stage{0};
    // The stage variable is a two-way handshake: 1 says the lock is held, 2 allows its release.
    // Production runs between the two, so the lock is certainly held by the other thread at that
    // time.
    std::thread holder([&] {
        LockObjectRegistry();
        stage = 1;
        while (stage.load() != 2)
            std::this_thread::yield();
        UnlockObjectRegistry();
    });
    while (stage.load() != 1)
        std::this_thread::yield();
    Object* object = Object::Produce(TypeOf<Recorder>(), 0, kMemBaseObject, ObjectCreationMode::RegisterNoLock);
    // Must come before join(): the holder spins until it sees 2, and joining first would wait
    // forever.
    stage = 2;
    holder.join();
    // A failed ASSERT returns from the test, so it waits until after the join; destroying a thread
    // that is still joinable ends the process.
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(InstanceIDToObject(object->GetInstanceID()), object);
}

TEST_F(Objects, LookupsReachTheStoreOnlyForPositiveIdsThatAreNotLive)
{
    RecordingStore store;
    SetPersistentObjectStore(&store);
    Recorder* live = Make<Recorder>();
    // The stored object is unregistered, so the first lookup of its id misses the registry and has
    // to ask the store.
    const int32_t storedID = store.Store("data", 3, MakeUnregistered<Recorder>());

    EXPECT_EQ(InstanceIDToObject(0), nullptr);
    EXPECT_EQ(InstanceIDToObject(-400), nullptr);
    EXPECT_EQ(InstanceIDToObject(live->GetInstanceID()), live);
    // Zero, an unknown negative id and a live id are all answered without the store. Negative ids
    // are run-time ids, which have no stored form to load.
    EXPECT_TRUE(store.reads.empty());

    // An unknown positive id still costs one store request before it gives null, which is why 9998
    // heads the expected list of reads.
    EXPECT_EQ(InstanceIDToObject(9998), nullptr);
    Object* loaded = InstanceIDToObject(storedID);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->IsPersistent());
    EXPECT_EQ(InstanceIDToObject(storedID), loaded);  // now live: no second read
    EXPECT_EQ(store.reads, (std::vector<int32_t>{9998, storedID}));
}

TEST_F(Objects, ThreadSafeLookupsAndAvailabilityNeverStartALoad)
{
    RecordingStore store;
    SetPersistentObjectStore(&store);
    Recorder* live = Make<Recorder>();
    Object* unread = MakeUnregistered<Recorder>();
    const int32_t storedID = store.Store("data", 1, unread);

    EXPECT_EQ(InstanceIDToObjectThreadSafe(live->GetInstanceID(), 1), live);
    // Returns the very object held by the store, although it is not registered and no read is
    // recorded.
    EXPECT_EQ(InstanceIDToObjectThreadSafe(storedID, kLookupLoadedOnly), unread);  // read but not integrated
    EXPECT_EQ(InstanceIDToObjectThreadSafe(0, kLookupLoadedOnly), nullptr);
    EXPECT_TRUE(IsObjectAvailable(live->GetInstanceID()));
    // Available is wider than live: an id the store knows counts too, whereas 7777 is known to
    // neither side and 0 names no object.
    EXPECT_TRUE(IsObjectAvailable(storedID));
    EXPECT_FALSE(IsObjectAvailable(7777));
    EXPECT_FALSE(IsObjectAvailable(0));
    EXPECT_TRUE(store.reads.empty());

    // One id of each sort: live, stored but not loaded, empty, and unknown. The live one is
    // overwritten with 0, and the stored and unknown ones must keep their values.
    int32_t ids[] = {live->GetInstanceID(), storedID, 0, -500};
    ClearLoadedInstanceIDs(ids, 4);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], storedID);
    EXPECT_EQ(ids[3], -500);
}

TEST_F(Objects, FindObjectsOfTypeWalksTheDerivedRange)
{
    // The counter falls, so objects made later sort earlier: tags at -14 comes before first at
    // -12, named is lower still, and the given id 8 comes last.
    Recorder* first = Make<Recorder>();
    TagManager* tags = Make<TagManager>();
    Recorder* stored = Make<Recorder>(8);
    TestNamedObject* named = Make<TestNamedObject>();

    dynamic_array<Object*> all(kMemTempAlloc);
    Object::FindObjectsOfType(*TypeOf<Object>(), all, true);
    ASSERT_EQ(all.size(), 4u);
    // Ascending ids: run-time (negative) ids first.
    EXPECT_EQ(all[0], named);
    EXPECT_EQ(all[1], tags);
    EXPECT_EQ(all[2], first);
    EXPECT_EQ(all[3], stored);

    dynamic_array<int32_t> editorExtensions(kMemTempAlloc);
    // Asking for a base class collects its whole subtree. TagManager is missing from the result
    // because it does not derive from EditorExtension.
    Object::FindAllDerivedObjectIDs(*TypeOf<EditorExtension>(), editorExtensions, true);
    EXPECT_EQ(std::vector<int32_t>(editorExtensions.begin(), editorExtensions.end()),
              (std::vector<int32_t>{named->GetInstanceID(), first->GetInstanceID(), 8}));

    dynamic_array<Object*> managers(kMemTempAlloc);
    // The last argument asks for ascending ids. It is false here because a single match has no
    // order to check.
    Object::FindObjectsOfType(*TypeOf<GameManager>(), managers, false);
    ASSERT_EQ(managers.size(), 1u);
    EXPECT_EQ(managers[0], tags);
}

// The destroy sequence, observed from the event callback, the class's
// clean-up and the destructor.
void RecordDestroyEvent(void* target, Object* sender, int kind)
{
    // The target is the second argument given to AddEvent, here the log. Looking the sender up
    // from inside the callback records whether it is still registered at that moment.
    auto* log = static_cast<std::vector<std::string>*>(target);
    const bool found = InstanceIDToObject(sender->GetInstanceID()) == sender;
    log->push_back("event " + std::to_string(kind) + (found ? " found" : " gone"));
}

TEST_F(Objects, DestructionRunsTheSequenceInOrder)
{
    std::vector<std::string> log;
    Recorder::s_Log = &log;
    Recorder* recorder = Make<Recorder>(0, kMemTest);
    const int32_t id = recorder->GetInstanceID();
    recorder->AddEvent(&RecordDestroyEvent, &log);

    DestroySingleObject(recorder);
    // The log is a local vector but s_Log is static; left set, it would dangle once this test
    // returns and a later Recorder would write through it.
    Recorder::s_Log = nullptr;

    // The event comes first, while the object can still be looked up by id. Clean-up runs after it
    // has left the registry but still has its id, and the destructor is last.
    EXPECT_EQ(log, (std::vector<std::string>{"event 2 found", "cleanup id=set gone", "destructor"}));
    EXPECT_EQ(InstanceIDToObject(id), nullptr);
    EXPECT_EQ(Object::GetLiveObjectCount(), 0u);
}

// Static members, because the captureless lambdas below become plain function pointers and cannot
// carry a reference to local counters.
struct HandleCounts
{
    static inline int taken = 0;
    static inline int freed = 0;
};

TEST_F(Objects, DestructionUnlinksTheManagedTwin)
{
    // A counting handle table in which a handle is simply the object's address, so resolving is a
    // cast back and just the taking and freeing are tallied.
    static const ScriptingGCHandleFunctions kCounting = {
        [](ScriptingObjectPtr object) {
            ++HandleCounts::taken;
            return uint64_t(reinterpret_cast<uintptr_t>(object));
        },
        [](ScriptingObjectPtr object) {
            ++HandleCounts::taken;
            return uint64_t(reinterpret_cast<uintptr_t>(object));
        },
        [](uint64_t handle) { return reinterpret_cast<ScriptingObjectPtr>(uintptr_t(handle)); },
        [](uint64_t) { ++HandleCounts::freed; },
    };
    SetScriptingGCHandleFunctions(&kCounting);

    FakeTwin twin;
    Recorder* recorder = Make<Recorder>();
    twin.nativeObject = recorder;
    recorder->SetCachedScriptingObject(&twin);
    EXPECT_EQ(recorder->GetCachedScriptingObject(), &twin);
    EXPECT_EQ(recorder->GetScriptingHandle().GetKind(), kGCHandleStrong);

    // Runs while the counting table is still installed, so the handle is freed through the same
    // functions that created it.
    DestroySingleObject(recorder);
    SetScriptingGCHandleFunctions(nullptr);

    EXPECT_EQ(twin.nativeObject, nullptr);  // the managed side now compares equal to null
    // One handle taken and one freed: reading the cached object and the kind took no further
    // handle.
    EXPECT_EQ(HandleCounts::taken, 1);
    EXPECT_EQ(HandleCounts::freed, 1);
}

TEST_F(Objects, PersistentObjectsAreMadeUnpersistentBeforeDestruction)
{
    RecordingStore store;
    SetPersistentObjectStore(&store);
    const int32_t storedID = store.Store("data", 5, MakeUnregistered<Recorder>());
    // The lookup loads the stored object and makes it persistent, which is what brings the store
    // into its destruction below.
    Object* loaded = InstanceIDToObject(storedID);
    ASSERT_NE(loaded, nullptr);
    Recorder* runtime = Make<Recorder>();
    const int32_t runtimeID = runtime->GetInstanceID();

    DestroySingleObject(loaded);
    DestroySingleObject(runtime);      // not persistent: the store is not asked
    DestroyObjectByInstanceID(12345);  // not live: only the store's bookkeeping

    using Entry = std::pair<int32_t, MakeUnpersistentMode>;
    EXPECT_EQ(store.unpersisted, (std::vector<Entry>{{storedID, kUnpersistentDestroy}, {12345, kUnpersistentKeep}}));
    // InstanceIDToObject would not do here: for a positive id that is no longer live it would ask
    // the store to load it again.
    EXPECT_EQ(InstanceIDToObjectThreadSafe(storedID, kLookupLoadedOnly), nullptr);
    EXPECT_EQ(InstanceIDToObjectThreadSafe(runtimeID, kLookupLoadedOnly), nullptr);
}

TEST_F(Objects, DestroyByInstanceIdDestroysTheLiveObject)
{
    Recorder* recorder = Make<Recorder>();
    const int32_t id = recorder->GetInstanceID();
    DestroyObjectByInstanceID(id);
    EXPECT_EQ(InstanceIDToObject(id), nullptr);
    DestroySingleObject(nullptr);  // nothing happens
}

TEST_F(Objects, ARegisteredIdIsNotTakenByASecondObject)
{
    Recorder* first = Make<Recorder>(20);
    // Capturing begins before the second Make, since the report is raised during that call.
    ReportCapture capture;
    Recorder* second = Make<Recorder>(20);
    EXPECT_TRUE(capture.Contains("Instance id 20 is already taken"));
    EXPECT_EQ(InstanceIDToObject(20), first);
    // The entry for id 20 points to the first object, so removal has to go by the object and not
    // by the id alone.
    DestroySingleObject(second);  // leaves the first one's entry alone
    EXPECT_EQ(InstanceIDToObject(20), first);
}

// Events: a walk visits the nodes it held when it began, skips removed ones.
struct EventProbe
{
    std::vector<std::string>* calls;
    const char* name;
    // Used when removeTarget is set, so the two must be set together. Additions go to the sender
    // instead and need no such field.
    Object* removeFrom = nullptr;
    EventProbe* removeTarget = nullptr;
    EventProbe* addTarget = nullptr;
};

void ProbeCallback(void* target, Object* sender, int kind)
{
    auto* probe = static_cast<EventProbe*>(target);
    // Logged before the list is changed, so the log shows the order of calls whatever this
    // callback then does to the nodes.
    probe->calls->push_back(std::string(probe->name) + ":" + std::to_string(kind));
    if (probe->removeTarget != nullptr)
        probe->removeFrom->RemoveEvent(&ProbeCallback, probe->removeTarget);
    if (probe->addTarget != nullptr)
        sender->AddEvent(&ProbeCallback, probe->addTarget);
}

TEST_F(Objects, EventCallbacksMayRemoveAndAddNodesDuringAWalk)
{
    std::vector<std::string> calls;
    Recorder* recorder = Make<Recorder>();
    EventProbe late{&calls, "late"};
    EventProbe third{&calls, "third"};
    EventProbe second{&calls, "second"};
    EventProbe first{&calls, "first", recorder, &second, &late};
    // Nodes join at the head: the walk order is first, second, third.
    recorder->AddEvent(&ProbeCallback, &third);
    recorder->AddEvent(&ProbeCallback, &second);
    recorder->AddEvent(&ProbeCallback, &first);

    // During this walk "first" removes "second" before its turn and puts "late" at the head,
    // behind the walk's position. The list is then late, first, third.
    Object::InvokeEvent(recorder, kObjectEventBecameVisible);
    EXPECT_EQ(calls, (std::vector<std::string>{"first:0", "third:0"}));
    EXPECT_FALSE(recorder->HasEvent(&ProbeCallback, &second));
    EXPECT_TRUE(recorder->HasEvent(&ProbeCallback, &late));

    calls.clear();
    first.removeTarget = &third;  // removes a node the walk has not reached; adds "late" again
    Object::InvokeEvent(recorder, kObjectEventBecameInvisible);
    EXPECT_EQ(calls, (std::vector<std::string>{"late:1", "first:1"}));
    // The pair is already gone, so removing it again gives false and changes nothing.
    EXPECT_FALSE(recorder->RemoveEvent(&ProbeCallback, &third));
    // Destruction raises kind 2 to what is left and frees every node.
    calls.clear();
    first.removeTarget = nullptr;
    first.addTarget = nullptr;
    DestroySingleObject(recorder);
    // The same callback and target may be registered more than once. "late" was added in both
    // walks, so it holds two nodes and is called twice.
    EXPECT_EQ(calls, (std::vector<std::string>{"late:2", "late:2", "first:2"}));
}

TEST_F(Objects, ACallbackMayRemoveEveryOtherNode)
{
    std::vector<std::string> calls;
    Recorder* recorder = Make<Recorder>();
    EventProbe d{&calls, "d"};
    EventProbe c{&calls, "c"};
    EventProbe b{&calls, "b"};
    EventProbe a{&calls, "a", recorder, &c};
    // Added in reverse because new nodes go to the head: the walk order is a, b, c, d.
    recorder->AddEvent(&ProbeCallback, &d);
    recorder->AddEvent(&ProbeCallback, &c);
    recorder->AddEvent(&ProbeCallback, &b);
    recorder->AddEvent(&ProbeCallback, &a);
    // "a" removes "c", a node behind "b"; "b" then removes "d": the walk
    // still reaches both removed nodes (to let go of them) without calling them.
    b.removeFrom = recorder;
    b.removeTarget = &d;
    Object::InvokeEvent(recorder, kObjectEventBecameVisible);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:0", "b:0"}));
    EXPECT_TRUE(recorder->RemoveEvent(&ProbeCallback, &b));
    EXPECT_TRUE(recorder->RemoveEvent(&ProbeCallback, &a));
    // With "b" and "a" taken off the list is empty, which shows that "c" and "d" were really
    // unlinked and not merely skipped.
    EXPECT_FALSE(recorder->HasEvents());
}

TEST_F(Objects, CallRestrictionsNestAndRestore)
{
    EXPECT_EQ(GetCallRestrictions(), kCallRestrictionNone);
    {
        CallRestrictionScope outer(kCallRestrictionSendMessageWarns);
        EXPECT_EQ(GetCallRestrictions(), 4u);
        {
            CallRestrictionScope inner(kCallRestrictionNoImmediateDestroy);
            // The inner scope replaces the mask rather than adding to it: 1, not 4 | 1 = 5.
            // Leaving it brings back the outer 4.
            EXPECT_EQ(GetCallRestrictions(), 1u);
        }
        EXPECT_EQ(GetCallRestrictions(), 4u);
    }
    EXPECT_EQ(GetCallRestrictions(), kCallRestrictionNone);
    // The setter returns the mask it replaced, first 0 and then 5, so a caller can put the old one
    // back.
    EXPECT_EQ(SetCallRestrictions(5), 0u);
    EXPECT_EQ(SetCallRestrictions(0), 5u);
    EXPECT_TRUE(IsWorldPlaying());
}

// Uses no fixture: with no handle functions installed, the handle class must work by itself.
TEST(ScriptingHandles, WithoutARuntimeAHandleIsTheObjectsAddress)
{
    FakeTwin twin;
    ScriptingGCHandle strong;
    strong.Acquire(&twin, kGCHandleStrong);
    EXPECT_TRUE(strong.HasHandle());
    EXPECT_EQ(strong.Resolve(), &twin);
    EXPECT_EQ(strong.GetCachedObject(), &twin);

    ScriptingGCHandle weak;
    weak.Acquire(&twin, kGCHandleWeak);
    // A weak handle offers no cached pointer, so callers have to go through Resolve().
    EXPECT_EQ(weak.GetCachedObject(), nullptr);
    EXPECT_EQ(weak.Resolve(), &twin);

    // Acquiring null over an existing handle leaves the holder empty, with no separate release
    // before it.
    weak.Acquire(nullptr, kGCHandleWeak);
    EXPECT_FALSE(weak.HasHandle());
    EXPECT_EQ(weak.Resolve(), nullptr);
    strong.ReleaseAndClear();
    EXPECT_EQ(strong.GetKind(), kGCHandleNone);
    EXPECT_EQ(strong.Resolve(), nullptr);
    EXPECT_EQ(ScriptingGCHandle::ResolveTarget(ScriptingGCHandle::kNoHandle), nullptr);
}
}  // namespace object_tests
