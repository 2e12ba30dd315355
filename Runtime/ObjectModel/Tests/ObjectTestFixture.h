#pragma once
// What the object tests share: the engine's start-up of the object unit (type
// registry, id map, classes, numbering, manager types) with a few test
// classes registered beside the engine's, a recording persistent store, and
// managed twins laid out as the managed runtime lays them out.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Named/NamedObject.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Objects/PersistentObjectStore.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"

namespace object_test
{
using object_test_support::RegisterTestClass;

// A concrete object that records what happens to it.
class Recorder : public EditorExtension
{
public:
    OMBRA_TEST_CLASS(EditorExtension)

    Recorder(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    ~Recorder() override
    {
        if (s_Log != nullptr)
            s_Log->push_back("destructor");
    }

    void CleanupBeforeDestroy() override
    {
        if (s_Log == nullptr)
            return;
        const bool found = InstanceIDToObject(GetInstanceID()) == this;
        s_Log->push_back(std::string("cleanup id=") + (GetInstanceID() != 0 ? "set" : "0") +
                         (found ? " found" : " gone"));
    }

    static inline std::vector<std::string>* s_Log = nullptr;
};

// A concrete named object.
class TestNamedObject : public NamedObject
{
public:
    OMBRA_TEST_CLASS(NamedObject)

    TestNamedObject(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};

// A stand-in for a global manager class this program does not build yet: it
// answers the engine's record of that class.
template <BuiltinType Type>
class StandInManager : public GlobalGameManager
{
public:
    OMBRA_STAND_IN_CLASS(Type, GlobalGameManager)
    StandInManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};

template <class T>
T* MakeUnregistered(MemoryLabel label = kMemBaseObject)
{
    return static_cast<T*>(ProduceObject<T>(label, ObjectCreationMode::DeferRegistration));
}

// For classes whose record has no factory (stand-ins): made directly, then
// given a run-time id.
template <class T>
T* MakeRegistered(MemoryLabel label = kMemBaseObject)
{
    return static_cast<T*>(Object::AssignNewInstanceID(MakeUnregistered<T>(label)));
}

// Stored files as a map from (path, local file id) to instance id and from
// instance id to an object produced but not yet registered. Reading an object
// registers it, as the persistent manager does.
class RecordingStore : public PersistentObjectStore
{
public:
    ~RecordingStore() override
    {
        for (auto& entry : m_Unread)
            DeleteObjectMemory(entry.second);
    }

    // Puts `object` (unregistered) into `path` at `localFileID`; returns its id.
    int32_t Store(const std::string& path, int64_t localFileID, Object* object)
    {
        int32_t id = GetInstanceIDFromPathAndFileID(core::string(path.c_str()), localFileID);
        requestedPaths.clear();
        object->SetInstanceID(id);
        m_Unread[id] = object;
        return id;
    }

    Object* ReadObject(int32_t instanceID) override
    {
        reads.push_back(instanceID);
        auto found = m_Unread.find(instanceID);
        if (found == m_Unread.end())
            return nullptr;
        Object* object = found->second;
        m_Unread.erase(found);
        Object::RegisterLoadedObjectNoLock(object);
        object->SetIsPersistent(true);
        return object;
    }
    Object* ReadObjectThreaded(int32_t instanceID) override { return ReadObject(instanceID); }
    Object* FindLoadedObjectThreaded(int32_t instanceID) override
    {
        auto found = m_Unread.find(instanceID);
        return found != m_Unread.end() ? found->second : nullptr;
    }
    bool IsInstanceIDAvailable(int32_t instanceID) override { return m_Unread.count(instanceID) != 0; }
    void MakeObjectUnpersistent(int32_t instanceID, MakeUnpersistentMode mode) override
    {
        unpersisted.emplace_back(instanceID, mode);
        if (Object* object = InstanceIDToObjectThreadSafe(instanceID, kLookupLoadedOnly))
            object->SetIsPersistent(false);
    }
    int32_t GetInstanceIDFromPathAndFileID(const core::string& path, int64_t localFileID) override
    {
        requestedPaths.emplace_back(path.c_str(), localFileID);
        auto key = std::make_pair(std::string(path.c_str()), localFileID);
        auto found = m_Ids.find(key);
        if (found != m_Ids.end())
            return found->second;
        m_NextID += 2;
        m_Ids[key] = m_NextID;
        return m_NextID;
    }
    void LoadObjects(const int32_t* instanceIDs, int count) override
    {
        loadedBatch.assign(instanceIDs, instanceIDs + count);
        for (int32_t id : loadedBatch)
            ReadObject(id);
    }
    int LoadFileCompletely(const core::string& path) override
    {
        completedFiles.push_back(path.c_str());
        return loadFileResult;
    }

    std::vector<int32_t> reads;
    std::vector<std::pair<std::string, int64_t>> requestedPaths;
    std::vector<std::pair<int32_t, MakeUnpersistentMode>> unpersisted;
    std::vector<int32_t> loadedBatch;
    std::vector<std::string> completedFiles;
    int loadFileResult = 0;

private:
    std::map<std::pair<std::string, int64_t>, int32_t> m_Ids;
    std::map<int32_t, Object*> m_Unread;
    int32_t m_NextID = 0;
};

// The object unit as the engine starts it, with the test classes registered
// among the engine's before numbering. Tear-down destroys whatever the test
// left alive.
class ObjectModelTest : public ::testing::Test
{
protected:
    static void RegisterTestClasses()
    {
        RegisterTestClass<Recorder>("TestRecorder", 90001, BuiltinType::EditorExtension);
        RegisterTestClass<TestNamedObject>("TestNamedObject", 90002, BuiltinType::NamedObject);
    }

    void SetUp() override { ASSERT_TRUE(m_Startup.Succeeded()); }

    void TearDown() override
    {
        SetPersistentObjectStore(nullptr);
        object_test_support::DestroyEveryLiveObject();
    }

    template <class T>
    static T* Make(int32_t instanceID = 0, MemoryLabel label = kMemBaseObject,
                   ObjectCreationMode mode = ObjectCreationMode::Register)
    {
        return static_cast<T*>(Object::Produce(TypeOf<T>(), instanceID, label, mode));
    }

private:
    object_test_support::ObjectUnitStartup m_Startup{&RegisterTestClasses};
};

// A managed engine object as the runtime lays it out: header, then the
// native address.
struct FakeTwin
{
    void* header[2] = {nullptr, nullptr};
    void* nativeObject = nullptr;
};
static_assert(offsetof(FakeTwin, nativeObject) == kScriptingObjectHeaderSize);
}  // namespace object_test
