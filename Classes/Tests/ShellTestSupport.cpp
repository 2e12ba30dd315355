#include "Classes/Tests/ShellTestSupport.h"
#include "Classes/Keyboard.h"
#include "Classes/Sensors.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <list>

#include "Classes/Ombra/DisplayManager.h"
#include "Classes/OmbraMain.h"
#include "Classes/ShellFlags.h"
#include "Platform/Host/Foundation/Bundle.h"
#include "Platform/Host/Foundation/UserDefaults.h"
#include "Platform/System/ApplicationBundle.h"
#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Named/NamedObject.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Persistence/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Persistence/Transfer/JsonReadTransfer.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Player/GlobalManagers/GlobalManagersLoading.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Startup/PlayerEngineSteps.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Scripting/Managers/QuarnManager.h"

namespace shell_test
{
// A manager or asset whose class the program does not have yet: it answers
// the engine's record of its class.
template <BuiltinType kType, class Base>
class ShellStandIn : public Base
{
public:
    using Super = Base;
    static TypeRecord* GetTypeStatic() { return GetBuiltinType(kType); }
    const TypeRecord* GetType() const override { return GetBuiltinType(kType); }
    ShellStandIn(MemoryLabel label, ObjectCreationMode mode) : Base(label, mode) {}
};
using ShellBuildSettings = ShellStandIn<BuiltinType::BuildSettings, GlobalGameManager>;
using ShellGraphicsSettings = ShellStandIn<BuiltinType::GraphicsSettings, GlobalGameManager>;
using ShellQualitySettings = ShellStandIn<BuiltinType::QualitySettings, GlobalGameManager>;
using ShellInitializeOnLoad = ShellStandIn<BuiltinType::RuntimeInitializeOnLoadManager, GlobalGameManager>;

// The preload data with its stored (empty) asset list.
class ShellPreloadData : public ShellStandIn<BuiltinType::PreloadData, NamedObject>
{
    OMBRA_DECLARE_TRANSFER_SLOTS(ShellPreloadData)
public:
    using Super = ShellStandIn<BuiltinType::PreloadData, NamedObject>;
    ShellPreloadData(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode) {}
    dynamic_array<PPtr<Object>> m_Assets = dynamic_array<PPtr<Object>>(kMemTest);
    // Leaves the output array untouched, so the preload data names no assets to load.
    static void ListAssets(Object&, dynamic_array<int32_t>&) {}
};

// The base's fields go first; the order of the transfers is the order of the fields in the stored
// data.
template <class TransferFunction>
void ShellPreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Assets);
}
}  // namespace shell_test

OMBRA_INSTANTIATE_TRANSFER(shell_test::ShellPreloadData);

namespace shell_test
{
namespace shell_test_support
{
template <class T>
ClassBinding BindingOf()
{
    return ClassBinding{&ProduceObject<T>, uint32_t(sizeof(T)), nullptr, nullptr, nullptr};
}

// An unregistered object of the type under (path, path id), for writing.
Object* Stored(const TypeRecord* type, const char* path, int64_t pathID)
{
    // The instance id comes from the persistent manager's mapping of (path, path id), so that
    // manager must be running before this is called.
    const int32_t id = GetPersistentManager()->GetInstanceIDFromPathAndFileID(core::string(path), pathID);
    return Object::Produce(type, id, kMemBaseObject, ObjectCreationMode::DeferRegistration);
}

// The manager of entry `index`, of the entry's class (its own or its stand-in).
std::pair<int64_t, Object*> Manager(int index)
{
    // Path ids start at 1 while the table starts at 0: entry 0 is stored under path id 1, entry 4
    // under path id 5.
    return {index + 1, Stored(GetGameManagerTable().types[index], kGlobalGameManagersPath, index + 1)};
}

// Takes over the objects: they are deleted here, so a caller's pointers are dead afterwards. An
// empty list gives a file without objects.
void WriteFile(const char* path, const std::vector<std::pair<int64_t, Object*>>& objects)
{
    SerializedFileWriter writer;
    GetPersistentManager()->BeginWriting(core::string(path), writer);
    for (const auto& [pathID, object] : objects)
        EXPECT_TRUE(writer.AddObject(*object, pathID));
    GetPersistentManager()->EndWriting();
    // The objects can go before the file is written, since AddObject has already put their data
    // into the writer.
    for (const auto& entry : objects)
        DeleteObjectMemory(entry.second);
    EXPECT_TRUE(writer.WriteToFile(core::string(path)));
}

// Argument vectors stay alive for the process: the command line keeps them.
std::list<std::vector<std::string>> g_ArgumentStorage;
// Holds pointers into the strings of g_ArgumentStorage. Both are lists because adding to a list
// moves no earlier element, so the vectors of former runs stay where they are.
std::list<std::vector<const char*>> g_ArgvStorage;

void ResetShellProcessState()
{
    DisplayManager::Destroy();
    KeyboardDelegate::DestroyInstance();
    StopMotionSensors();
    ResetGameControllers();
    ResetShellFlags();
    ResetRenderingSelection();
    SetConsolePrintHook(nullptr);
}
}  // namespace shell_test_support
using namespace shell_test_support;

ShellBundle::ShellBundle(bool showSplashScreen)
{
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal. If it fails, m_Folder stays empty and no class has been bound yet,
    // which leaves the destructor nothing to undo.
    char pattern[] = "/tmp/ombra-shell-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return;
    m_Folder = pattern;
    std::filesystem::create_directories(m_Folder + "/Data");

    const std::pair<BuiltinType, ClassBinding> standIns[] = {
        {BuiltinType::BuildSettings, BindingOf<ShellBuildSettings>()},
        {BuiltinType::GraphicsSettings, BindingOf<ShellGraphicsSettings>()},
        {BuiltinType::QualitySettings, BindingOf<ShellQualitySettings>()},
        {BuiltinType::RuntimeInitializeOnLoadManager, BindingOf<ShellInitializeOnLoad>()},
        {BuiltinType::PreloadData, BindingOf<ShellPreloadData>()},
    };
    // Only classes the program does not have get a stand-in.
    for (const auto& [type, binding] : standIns)
        if (GetBuiltinClassBinding(type).factory == nullptr)
        {
            // The old binding is saved before it is replaced; the destructor binds it again.
            m_PreviousBindings.emplace_back(type, GetBuiltinClassBinding(type));
            BindBuiltinClass(type, binding);
        }
    if (GetBuiltinClassBinding(BuiltinType::PreloadData).factory == &ProduceObject<ShellPreloadData>)
        SetPreloadAssetListFunction(&ShellPreloadData::ListAssets);

    // Stored and WriteFile work through the persistent manager, so the scope has to open before
    // the first object is produced and last until the final file is written.
    StartupScope scope(StartupStep::PersistentManager);
    // The files are written under relative names, which resolve against Data only while it is the
    // current directory.
    const core::string previous = FileSystem::SetCurrentDirectory((m_Folder + "/Data").c_str());
    // The script manager opens the engine's managed library, as the player's
    // data has it: the engine's calls into managed code find their methods.
    const std::pair<int64_t, Object*> scripts = Manager(ManagerIndex::QuarnManager);
    static_cast<QuarnManager*>(scripts.second)->GetAssemblyNames().push_back("OmbraEngine.dll");
    // The build is this engine's (a build settings object without a version
    // counts as one of an engine too old to run).
    const std::pair<int64_t, Object*> build = Manager(ManagerIndex::BuildSettings);
    JsonReadTransfer version(R"({"m_Version": "5.6.3f1"})");
    build.second->VirtualTransfer(version);
    const std::pair<int64_t, Object*> player = Manager(ManagerIndex::PlayerSettings);
    static_cast<PlayerSettings*>(player.second)->GetSplashScreen().m_ShowOmbraSplashScreen = showSplashScreen;
    // Each object travels with its own path id, so the order of this list does not decide the ids.
    // After the call player, build and scripts point to deleted objects.
    WriteFile(kGlobalGameManagersPath,
              {player, Manager(ManagerIndex::InputManager), Manager(ManagerIndex::TimeManager),
               Manager(ManagerIndex::GraphicsSettings), build, Manager(ManagerIndex::QualitySettings),
               Manager(ManagerIndex::RuntimeInitializeOnLoadManager), scripts});
    WriteFile(kGlobalGameManagersAssetsPath,
              {{1, Stored(GetBuiltinType(BuiltinType::PreloadData), kGlobalGameManagersAssetsPath, 1)}});
    // A first scene without objects: a player without its first scene ends.
    WriteFile(kFirstLevelFile, {});
    FileSystem::SetCurrentDirectory(previous.c_str());
}

ShellBundle::~ShellBundle()
{
    // This test must precede the loop below: once the old bindings are back, the factory no longer
    // matches and the list function would stay set.
    if (GetBuiltinClassBinding(BuiltinType::PreloadData).factory == &ProduceObject<ShellPreloadData>)
        SetPreloadAssetListFunction(nullptr);
    for (const auto& [type, binding] : m_PreviousBindings)
        BindBuiltinClass(type, binding);
    if (!m_Folder.empty())
        std::filesystem::remove_all(m_Folder);
}

std::string ShellBundle::Write(const std::string& name, const std::string& text) const
{
    const std::string path = m_Folder + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // when the path is returned. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The caller's arguments come last. With a script and {"--frames", "8"} the program sees ombra,
// --headless, --script, the script's path, --frames and 8: a count of 6, with a null pointer after
// them.
int RunShell(OmbraAppController& controller, const std::string& bundleFolder, std::vector<std::string> arguments,
             const std::string& script, bool headless)
{
    ResetShellProcessState();
    const std::string previousBundle = GetBundlePath();
    const std::string previousRoot = GetApplicationFoldersRoot();
    SetBundlePath(bundleFolder);
    SetApplicationFoldersRoot(bundleFolder + "/home");
    // The bundle's information is read again after each change of path, here and at the end, so
    // that it matches the folder now set.
    host::Bundle::Main().ReloadInfo();
    host::UserDefaults::Standard().SetFilePath(bundleFolder + "/UserDefaults.json");

    std::vector<std::string>& stored = g_ArgumentStorage.emplace_back();
    stored.push_back("ombra");
    if (headless)
        stored.push_back("--headless");
    if (!script.empty())
    {
        const std::string path = bundleFolder + "/script.txt";
        std::ofstream(path, std::ios::binary) << script;
        stored.push_back("--script");
        stored.push_back(path);
    }
    stored.insert(stored.end(), arguments.begin(), arguments.end());
    // The pointers are taken only once `stored` is complete. A later push_back could move its
    // strings and leave them dangling.
    std::vector<const char*>& argv = g_ArgvStorage.emplace_back();
    for (const std::string& argument : stored)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);

    const int status = OmbraMain(int(stored.size()), argv.data(), controller);

    ResetShellProcessState();
    host::UserDefaults::Standard().SetFilePath("");
    SetApplicationFoldersRoot(previousRoot);
    SetBundlePath(previousBundle);
    host::Bundle::Main().ReloadInfo();
    return status;
}

}  // namespace shell_test
