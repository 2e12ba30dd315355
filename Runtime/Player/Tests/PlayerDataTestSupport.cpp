#include "Runtime/Player/Tests/PlayerDataTestSupport.h"

#include <cstdlib>
#include <filesystem>

#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/ObjectModel/Types/TypeRegistry.h"
#include "Runtime/Persistence/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

OMBRA_INSTANTIATE_TRANSFER(player_data_test::MaterialWithTexture);
OMBRA_INSTANTIATE_TRANSFER(player_data_test::CameraStandIn);
OMBRA_INSTANTIATE_TRANSFER(player_data_test::GUILayerStandIn);
OMBRA_INSTANTIATE_TRANSFER(player_data_test::MeshRendererStandIn);
OMBRA_INSTANTIATE_TRANSFER(player_data_test::AudioSourceStandIn);
OMBRA_INSTANTIATE_TRANSFER(player_data_test::AudioListenerStandIn);
OMBRA_INSTANTIATE_TRANSFER(player_data_test::MeshFilterStandIn);

namespace player_data_test
{
namespace player_data_test_support
{
// The stand-ins become the factories of classes this program does not build;
// the next registration of the class table puts the real ones back.
void InstallAssetFactories()
{
#define OMBRA_STAND_IN(Name) \
    GetBuiltinType(BuiltinType::Name)->factory = &ProduceObject<AssetStandIn<BuiltinType::Name>>;
    OMBRA_STAND_IN(Shader)
    OMBRA_STAND_IN(Texture2D)
    OMBRA_STAND_IN(Font)
    OMBRA_STAND_IN(Mesh)
    OMBRA_STAND_IN(Sprite)
    OMBRA_STAND_IN(QuarnScript)
    OMBRA_STAND_IN(TextAsset)
#undef OMBRA_STAND_IN
    GetBuiltinType(BuiltinType::Material)->factory = &ProduceObject<MaterialWithTexture>;
    GetBuiltinType(BuiltinType::Camera)->factory = &ProduceObject<CameraStandIn>;
    GetBuiltinType(BuiltinType::GUILayer)->factory = &ProduceObject<GUILayerStandIn>;
    GetBuiltinType(BuiltinType::MeshRenderer)->factory = &ProduceObject<MeshRendererStandIn>;
    GetBuiltinType(BuiltinType::AudioSource)->factory = &ProduceObject<AudioSourceStandIn>;
    GetBuiltinType(BuiltinType::AudioListener)->factory = &ProduceObject<AudioListenerStandIn>;
    GetBuiltinType(BuiltinType::MeshFilter)->factory = &ProduceObject<MeshFilterStandIn>;
}
}  // namespace player_data_test_support

void PlayerDataTest::SetUp()
{
    g_AssetAwakeLog.clear();
    m_Startup.emplace(&player_data_test_support::InstallAssetFactories);
    ASSERT_TRUE(m_Startup->Succeeded());
    GetMessageHandler().ResolveCallbacks();

    CreateFileSystem();
    char pattern[] = "/tmp/ombra-player-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_Folder = pattern;
    m_PreviousDirectory = FileSystem::SetCurrentDirectory(m_Folder.c_str());
    InitPersistentManager();
    InitPersistentObjectLoader();
    pm = GetPersistentManager();
    loader = GetPersistentObjectLoader();
}

void PlayerDataTest::TearDown()
{
    CleanupPersistentObjectLoader();
    object_test_support::DestroyEveryLiveObject();
    CleanupPersistentManager();
    FileSystem::SetCurrentDirectory(m_PreviousDirectory.c_str());
    DestroyFileSystem();
    std::filesystem::remove_all(m_Folder);
    m_Startup.reset();
}

int32_t PlayerDataTest::IdOf(const std::string& path, int64_t pathID)
{
    return pm->GetInstanceIDFromPathAndFileID(core::string(path.c_str()), pathID);
}

Object* PlayerDataTest::MakeStored(const TypeRecord* type, const std::string& path, int64_t pathID, const char* name)
{
    Object* object = Object::Produce(type, IdOf(path, pathID), kMemBaseObject, ObjectCreationMode::DeferRegistration);
    object->SetName(name);
    return object;
}

void PlayerDataTest::WriteFile(const std::string& path, const std::vector<std::pair<int64_t, Object*>>& objects)
{
    SerializedFileWriter writer;
    pm->BeginWriting(core::string(path.c_str()), writer);
    for (const auto& [pathID, object] : objects)
        EXPECT_TRUE(writer.AddObject(*object, pathID));
    pm->EndWriting();
    for (const auto& entry : objects)
        DeleteObjectMemory(entry.second);
    ASSERT_TRUE(writer.WriteToFile(core::string(path.c_str())));
}

GameObject* PlayerDataTest::CreateSceneObject(const char* name, GameObject* parent)
{
    auto* gameObject = Create<GameObject>(BuiltinType::GameObject, name);
    gameObject->AwakeFromLoad(kAwakeCreatedFromCode);
    auto* transform = static_cast<Transform*>(AddComponentUnchecked(*gameObject, *TypeOf<Transform>()));
    if (parent != nullptr)
        transform->SetParent(&parent->GetTransform(), false);
    gameObject->Activate();
    return gameObject;
}

Object* PlayerDataTest::Live(int32_t instanceID)
{
    return loader->FindPendingObject(instanceID) != nullptr
               ? nullptr
               : InstanceIDToObjectThreadSafe(instanceID, kLookupLoadedOnly);
}
}  // namespace player_data_test
