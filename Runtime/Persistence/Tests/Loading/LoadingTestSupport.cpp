/*
 * Builds and takes down the surroundings of each loading test and supplies the helpers that write
 * its data files. SetUp brings up the object unit with the test classes, then the file system, a
 * fresh current directory, the persistent manager and the loader; TearDown releases them with the
 * loader ahead of the manager. MakeStored and MakeProbe take their ids from IdOf, so the manager
 * can already place each object in a file when WriteFile hands it to the writer. WriteFile
 * consumes its objects, which leaves the file and the id mappings.
 */
#include "Runtime/Persistence/Tests/Loading/LoadingTestSupport.h"

#include <cstdlib>
#include <filesystem>

#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/ObjectModel/GameObjects/LoadingScriptSupport.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/ObjectModel/Types/TypeRegistry.h"
#include "Runtime/Persistence/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

OMBRA_INSTANTIATE_TRANSFER(loading_test::LoadProbe);

namespace loading_test
{
using object_test_support::RegisterTestClass;

namespace loading_test_support
{
// The stand-ins become the factories of the engine's records; the next
// registration of the class table puts the real ones back.
void InstallFactories()
{
    GetBuiltinType(BuiltinType::Material)->factory = &ProduceObject<MaterialStandIn>;
    GetBuiltinType(BuiltinType::Camera)->factory = &ProduceObject<LoadedCameraStandIn>;
    GetBuiltinType(BuiltinType::QuarnBehaviour)->factory = &ProduceObject<LoadedScriptStandIn>;
    GetBuiltinType(BuiltinType::QuarnScript)->factory = &ProduceObject<ScriptAssetStandIn>;
    GetBuiltinType(BuiltinType::GameObject)->factory = &ProduceObject<RecordingGameObject>;
    GetBuiltinType(BuiltinType::Transform)->factory = &ProduceObject<RecordingTransform>;
}
}  // namespace loading_test_support
using namespace loading_test_support;

void LoadingTest::SetUp()
{
    g_LoadLog.Take();
    m_Startup.emplace([] {
        RegisterTestClass<LoadProbe>("LoadProbe", kLoadProbeClassID, BuiltinType::EditorExtension);
        RegisterTestClass<ProbeManager>("ProbeManager", kProbeManagerClassID, BuiltinType::GlobalGameManager);
        InstallFactories();
    });
    ASSERT_TRUE(m_Startup->Succeeded());
    GetMessageHandler().ResolveCallbacks();

    CreateFileSystem();
    char pattern[] = "/tmp/ombra-loading-XXXXXX";
    // mkdtemp rewrites the X's in place, so the pattern is a writable array and is copied to
    // m_Folder only afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_Folder = pattern;
    // Tests use bare names such as "assets", which resolve against this directory.
    m_PreviousDirectory = FileSystem::SetCurrentDirectory(m_Folder.c_str());
    InitPersistentManager();
    InitPersistentObjectLoader();
    pm = GetPersistentManager();
    loader = GetPersistentObjectLoader();
}

void LoadingTest::TearDown()
{
    // A test may have installed a support object from its own stack, which is gone by now, so the
    // pointer is cleared before objects are destroyed.
    SetLoadingScriptSupport(nullptr);
    CleanupPersistentObjectLoader();
    object_test_support::DestroyEveryLiveObject();
    CleanupPersistentManager();
    FileSystem::SetCurrentDirectory(m_PreviousDirectory.c_str());
    DestroyFileSystem();
    std::filesystem::remove_all(m_Folder);
    m_Startup.reset();
    g_LoadLog.Take();
}

int32_t LoadingTest::IdOf(const char* path, int64_t pathID)
{
    return pm->GetInstanceIDFromPathAndFileID(core::string(path), pathID);
}

Object* LoadingTest::MakeStored(const TypeRecord* type, const char* path, int64_t pathID)
{
    return Object::Produce(type, IdOf(path, pathID), kMemBaseObject, ObjectCreationMode::DeferRegistration);
}

LoadProbe* LoadingTest::MakeProbe(const char* path, int64_t pathID, const char* name, int32_t value, int32_t otherID)
{
    LoadProbe* probe = MakeStored<LoadProbe>(path, pathID);
    probe->m_Name = name;
    probe->m_Value = value;
    // The default otherID of 0 makes an empty reference.
    probe->m_Other = PPtr<Object>(otherID);
    return probe;
}

void LoadingTest::WriteFile(const char* path, const std::vector<std::pair<int64_t, Object*>>& objects)
{
    SerializedFileWriter writer;
    pm->BeginWriting(core::string(path), writer);
    for (const auto& [pathID, object] : objects)
        EXPECT_TRUE(writer.AddObject(*object, pathID));
    pm->EndWriting();
    // A second loop, because entries may refer to each other, as a game object does to its
    // components: none is deleted before all are written.
    for (const auto& entry : objects)
        DeleteObjectMemory(entry.second);
    ASSERT_TRUE(writer.WriteToFile(core::string(path)));
}
}  // namespace loading_test
