#pragma once
// What the object-loading tests share:
//
// - g_LoadLog: every awake call and after-read hook of the test classes, in order,
//   from any thread ("awake Alpha 3", "read Alpha").
// - LoadProbe: an engine class with a name, a value and a reference that its
//   read resolves the way engine classes do (ResolveForTransfer); on request
//   its read dereferences the reference directly instead, as a faulty class
//   would.
// - Stand-ins with the engine's records of classes built elsewhere (manager,
//   material, camera, script component) and recording subclasses of the
//   game object and the transform, which the fixture makes the factories of
//   those classes so that loads produce them.
// - LoadingTest: the object unit, the class callbacks and the message
//   handler started as the engine starts them, a data folder as the current
//   directory, the persistent manager and the object loader; files are
//   written with the engine's writer from objects whose ids the manager maps
//   to (file, path id), as a build tool writes them.

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Named/NamedObject.h"
#include "Runtime/ObjectModel/Tests/GameObjects/AwakeLoggingObjects.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Persistence/Loading/PersistentObjectLoader.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Persistence/Tests/PersistenceTestSupport.h"

namespace loading_test
{
class Log
{
public:
    void Add(std::string line)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Lines.push_back(std::move(line));
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return std::exchange(m_Lines, {});
    }
    int Count(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        int count = 0;
        for (const std::string& entry : m_Lines)
            count += entry == line ? 1 : 0;
        return count;
    }

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Lines;
};
inline Log g_LoadLog;

inline void LogAwake(const Object& object, int mode)
{
    g_LoadLog.Add("awake " + std::string(object.GetName()) + " " + std::to_string(mode));
}

class LoadProbe : public EditorExtension
{
    OMBRA_DECLARE_TRANSFER_SLOTS(LoadProbe)
public:
    OMBRA_TEST_CLASS(EditorExtension)

    LoadProbe(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    void AwakeFromLoad(int mode) override { LogAwake(*this, mode); }
    void AwakeFromLoadThreaded() override { g_LoadLog.Add("read " + std::string(GetName())); }
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override { m_Name = name; }

    core::string m_Name;
    int32_t m_Value = 0;
    PPtr<Object> m_Other;
    int32_t m_DerefWhileReading = 0;

    // What the last read made of m_Other.
    Object* m_OtherObject = nullptr;
    Object* m_DerefResult = nullptr;
};

template <class TransferFunction>
void LoadProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Name);
    TRANSFER(m_Value);
    TRANSFER(m_Other);
    TRANSFER(m_DerefWhileReading);
    if (!transfer.IsReading())
        return;
    m_OtherObject = m_Other.ResolveForTransfer(transfer);
    if (m_DerefWhileReading != 0)
        m_DerefResult = InstanceIDToObject(m_Other.GetInstanceID());
}

// A global manager of a class of its own (the manager bucket).
class ProbeManager : public GlobalGameManager
{
public:
    OMBRA_TEST_CLASS(GlobalGameManager)

    ProbeManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    void AwakeFromLoad(int mode) override { LogAwake(*this, mode); }
};

// Answers the engine's record of `kType` and logs its class name.
template <BuiltinType kType, class Base>
class StandIn : public Base
{
public:
    OMBRA_STAND_IN_CLASS(kType, Base)
    const char* GetName() const override { return GetBuiltinType(kType)->className; }

    StandIn(MemoryLabel label, ObjectCreationMode mode) : Base(label, mode) {}
    void AwakeFromLoad(int mode) override { LogAwake(*this, mode); }
    void CheckConsistency() override { g_LoadLog.Add("check " + std::string(GetName())); }
};
using MaterialStandIn = StandIn<BuiltinType::Material, NamedObject>;
using LoadedCameraStandIn = StandIn<BuiltinType::Camera, Ombra::Component>;
using LoadedScriptStandIn = StandIn<BuiltinType::QuarnBehaviour, Ombra::Component>;
using ScriptAssetStandIn = StandIn<BuiltinType::QuarnScript, NamedObject>;

inline void AddToLoadLog(const std::string& line)
{
    g_LoadLog.Add(line);
}
using RecordingGameObject = AwakeLoggingGameObject<&AddToLoadLog>;
using RecordingTransform = AwakeLoggingTransform<&AddToLoadLog>;

inline constexpr int32_t kLoadProbeClassID = 91101;
inline constexpr int32_t kProbeManagerClassID = 91102;

class LoadingTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The id the manager gives (path, path id); maps it when new.
    int32_t IdOf(const char* path, int64_t pathID);
    // An unregistered object of `type` under IdOf(path, pathID), for writing.
    Object* MakeStored(const TypeRecord* type, const char* path, int64_t pathID);
    template <class T>
    T* MakeStored(const char* path, int64_t pathID)
    {
        return static_cast<T*>(MakeStored(TypeOf<T>(), path, pathID));
    }
    LoadProbe* MakeProbe(const char* path, int64_t pathID, const char* name, int32_t value = 0, int32_t otherID = 0);
    // Writes the objects (with their path ids) to `path` in the data folder,
    // converting references, then deletes them.
    void WriteFile(const char* path, const std::vector<std::pair<int64_t, Object*>>& objects);

    // A registered object's address, or null; never loads.
    Object* Live(int32_t instanceID)
    {
        return loader->FindPendingObject(instanceID) != nullptr
                   ? nullptr
                   : InstanceIDToObjectThreadSafe(instanceID, kLookupLoadedOnly);
    }

    PersistentManager* pm = nullptr;
    PersistentObjectLoader* loader = nullptr;
    ReportCapture m_Reports;

private:
    std::optional<object_test_support::ObjectUnitStartup> m_Startup;
    std::string m_Folder;
    core::string m_PreviousDirectory;
};
}  // namespace loading_test
