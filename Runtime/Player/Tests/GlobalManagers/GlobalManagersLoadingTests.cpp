// The player's start-up over a "globalgamemanagers" file written by the
// engine's writer: the whole file is loaded and awoken, the manager table
// takes its managers by index, the step with graphics adds the others and
// the preload data of "globalgamemanagers.assets"; a missing file or
// manager stops the player with its message. Also the stored form of the
// player settings.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ObjectModel/Named/NamedObject.h"
#include "Runtime/ObjectModel/Named/TagManager.h"
#include "Runtime/Persistence/Loading/PersistentObjectLoader.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Persistence/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Player/GlobalManagers/GlobalManagersLoading.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Tests/PlayerTestFixture.h"

using namespace player_test;

namespace global_managers_loading_tests
{
// Managers and assets whose classes are built elsewhere: each answers the
// engine's record of its class and counts its awake calls.
template <BuiltinType kType, class Base>
class StandIn : public Base
{
public:
    OMBRA_STAND_IN_CLASS(kType, Base)

    StandIn(MemoryLabel label, ObjectCreationMode mode) : Base(label, mode) {}
    // Keeps only the mode of the latest call and does not pass the call on to the base class.
    void AwakeFromLoad(int mode) override { lastAwakeMode = mode; }
    // -1 means that the object has not been awoken yet.
    int lastAwakeMode = -1;
};
using BuildSettingsStandIn = StandIn<BuiltinType::BuildSettings, GlobalGameManager>;
using GraphicsSettingsStandIn = StandIn<BuiltinType::GraphicsSettings, GlobalGameManager>;
using QualitySettingsStandIn = StandIn<BuiltinType::QualitySettings, GlobalGameManager>;
using InitializeOnLoadStandIn = StandIn<BuiltinType::RuntimeInitializeOnLoadManager, GlobalGameManager>;
using TextAssetStandIn = StandIn<BuiltinType::TextAsset, NamedObject>;

// The preload data's stored asset list.
class PreloadDataStandIn : public StandIn<BuiltinType::PreloadData, NamedObject>
{
    OMBRA_DECLARE_TRANSFER_SLOTS(PreloadDataStandIn)
public:
    using Super = StandIn<BuiltinType::PreloadData, NamedObject>;
    PreloadDataStandIn(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode) {}

    dynamic_array<PPtr<Object>> m_Assets = dynamic_array<PPtr<Object>>(kMemTest);

    // Given to the engine in SetUp as the way to read a preload object's list. The cast holds
    // because SetUp also makes this class the factory's product for PreloadData.
    static void ListAssets(Object& preload, dynamic_array<int32_t>& ids)
    {
        for (const PPtr<Object>& asset : static_cast<PreloadDataStandIn&>(preload).m_Assets)
            ids.push_back(asset.GetInstanceID());
    }
};

template <class TransferFunction>
void PreloadDataStandIn::Transfer(TransferFunction& transfer)
{
    // The base's fields come first, then the list. Writing and reading both run this one function,
    // so the order in the file agrees on both sides.
    Super::Transfer(transfer);
    TRANSFER(m_Assets);
}
}  // namespace global_managers_loading_tests
using namespace global_managers_loading_tests;

// Stands after the body of Transfer, which an instantiation needs, and outside the namespace,
// which is closed for it and opened again below.
OMBRA_INSTANTIATE_TRANSFER(PreloadDataStandIn);

namespace global_managers_loading_tests
{
// The usual path of a test: Stored or Manager makes an object under its future id, Write stores it
// and frees it, and a loading step then reads it back as a new object.
class GlobalManagersLoadingTest : public PlayerTest
{
protected:
    GlobalManagersLoadingTest()
    {
        m_Rows = {StartupStep::MainThread, StartupStep::JobSystem, StartupStep::FileSystem, StartupStep::TypeRegistry};
    }

    void SetUp() override
    {
        PlayerTest::SetUp();
        GetBuiltinType(BuiltinType::BuildSettings)->factory = &ProduceObject<BuildSettingsStandIn>;
        GetBuiltinType(BuiltinType::GraphicsSettings)->factory = &ProduceObject<GraphicsSettingsStandIn>;
        GetBuiltinType(BuiltinType::QualitySettings)->factory = &ProduceObject<QualitySettingsStandIn>;
        GetBuiltinType(BuiltinType::RuntimeInitializeOnLoadManager)->factory = &ProduceObject<InitializeOnLoadStandIn>;
        GetBuiltinType(BuiltinType::TextAsset)->factory = &ProduceObject<TextAssetStandIn>;
        GetBuiltinType(BuiltinType::PreloadData)->factory = &ProduceObject<PreloadDataStandIn>;
        SetPreloadAssetListFunction(&PreloadDataStandIn::ListAssets);

        // A writable array, since mkdtemp puts the final name into it.
        char pattern[] = "/tmp/ombra-managers-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        // The manager files are opened by relative names, so making the new folder current keeps
        // each test's files apart. The previous folder is kept for TearDown.
        m_PreviousDirectory = FileSystem::SetCurrentDirectory(m_Folder.c_str());
        InitPersistentManager();
        InitPersistentObjectLoader();
    }

    void TearDown() override
    {
        // The reverse of SetUp: the loader goes before the persistent manager that was set up
        // ahead of it.
        CleanupPersistentObjectLoader();
        CleanupPersistentManager();
        SetPreloadAssetListFunction(nullptr);
        // Put back before the folder is removed, so that the process is not left in a directory
        // that no longer exists.
        FileSystem::SetCurrentDirectory(m_PreviousDirectory.c_str());
        std::filesystem::remove_all(m_Folder);
        // The managers go with every other object; the table empties itself.
        PlayerTest::TearDown();
    }

    int Reported(const std::string& text) const
    {
        int count = 0;
        // The conditional applies to the whole `&&` expression: an entry counts as 1 only if it
        // holds the text and is an error.
        for (const ReportCapture::Report& entry : m_Log.Reports())
            count += entry.message.find(text) != std::string::npos && entry.type == kLogTypeError ? 1 : 0;
        return count;
    }

    // Start-up failures are printed on the console, not reported.
    int Printed(const std::string& text) const
    {
        // Counts the entries that hold the text, not its occurrences. An entry can be a whole
        // message with line breaks in it, as the expected texts below have.
        int count = 0;
        for (const std::string& line : m_Log.ConsoleLines())
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    static int32_t IdOf(const char* path, int64_t pathID)
    {
        // The same path and file id give the same instance id again, so a test can name a loaded
        // object without having kept a pointer to it.
        return GetPersistentManager()->GetInstanceIDFromPathAndFileID(core::string(path), pathID);
    }

    // An unregistered object of class T under (path, path id), for writing.
    template <class T>
    static T* Stored(const char* path, int64_t pathID)
    {
        // The object carries the id that loading will later give to the stored copy. As it is not
        // registered, it cannot be found under that id and taken for the loaded one.
        return static_cast<T*>(
            Object::Produce(TypeOf<T>(), IdOf(path, pathID), kMemBaseObject, ObjectCreationMode::DeferRegistration));
    }

    // A manager is stored at local file id index + 1.
    template <class T>
    static std::pair<int64_t, Object*> Manager(int index)
    {
        // InputManager has index 1, so it is stored at id 2. The pair goes to Write as it is: the
        // local id, then the object.
        return {index + 1, Stored<T>(kGlobalGameManagersPath, index + 1)};
    }

    // Takes over the objects: they are freed here, so the pointers in the list must not be used
    // after the call.
    static void Write(const char* path, const std::vector<std::pair<int64_t, Object*>>& objects)
    {
        SerializedFileWriter writer;
        GetPersistentManager()->BeginWriting(core::string(path), writer);
        for (const auto& [pathID, object] : objects)
            EXPECT_TRUE(writer.AddObject(*object, pathID));
        GetPersistentManager()->EndWriting();
        // Freed before the file is written, which works because the writer already holds their
        // serialized data by then. They never were registered, so only their memory is released.
        for (const auto& entry : objects)
            DeleteObjectMemory(entry.second);
        // A failed ASSERT leaves only this function; the test that called it goes on and fails at
        // its loading step.
        ASSERT_TRUE(writer.WriteToFile(core::string(path)));
    }

    // PlayerSettings, TagManager and TimeManager, plus `more`.
    static void WriteManagers(std::vector<std::pair<int64_t, Object*>> more = {})
    {
        // `more` is taken by value and extended, so these three follow the caller's managers. The
        // order in the file is thus not the order of the indices, and the table has to go by id.
        auto settings = Manager<PlayerSettings>(ManagerIndex::PlayerSettings);
        static_cast<PlayerSettings*>(settings.second)->SetProductName(core::string("Subway"));
        static_cast<PlayerSettings*>(settings.second)->SetCompanyName(core::string("Ombra Games"));
        auto tags = Manager<TagManager>(ManagerIndex::TagManager);
        // The one user tag, looked up again after loading to show that the tags' contents came
        // from the file.
        static_cast<TagManager*>(tags.second)->RegisterTag(TagManager::kFirstUserTag, core::string("Train"));
        more.push_back(settings);
        more.push_back(tags);
        more.push_back(Manager<TimeManager>(ManagerIndex::TimeManager));
        Write(kGlobalGameManagersPath, more);
    }

    // The assets file: its preload data (1) lists the credits text (2).
    static void WriteAssets()
    {
        auto* preload = Stored<PreloadDataStandIn>(kGlobalGameManagersAssetsPath, 1);
        auto* credits = Stored<TextAssetStandIn>(kGlobalGameManagersAssetsPath, 2);
        credits->SetName("Credits");
        // Only the instance id is kept in the reference. It is read before Write frees `credits`,
        // and loading resolves it to the new object stored at id 2.
        preload->m_Assets.push_back(PPtr<Object>(credits->GetInstanceID()));
        Write(kGlobalGameManagersAssetsPath, {{1, preload}, {2, credits}});
    }

    // Lives as long as the fixture, so what SetUp prints or reports is counted as well.
    ReportCapture m_Log;
    std::string m_Folder;
    core::string m_PreviousDirectory;
};
}  // namespace global_managers_loading_tests
using namespace global_managers_loading_tests;

TEST_F(GlobalManagersLoadingTest, AGeneratedFileFillsTheTableByIndexInBothSteps)
{
    // These five and the stored PlayerSettings are the six managers the first step needs.
    // TagManager and TimeManager are in the file too, but enter the table only with the second
    // step.
    WriteManagers({Manager<InputManager>(ManagerIndex::InputManager),
                   Manager<GraphicsSettingsStandIn>(ManagerIndex::GraphicsSettings),
                   Manager<BuildSettingsStandIn>(ManagerIndex::BuildSettings),
                   Manager<QualitySettingsStandIn>(ManagerIndex::QualitySettings),
                   Manager<InitializeOnLoadStandIn>(ManagerIndex::RuntimeInitializeOnLoadManager)});
    WriteAssets();

    ASSERT_TRUE(PlayerLoadGlobalManagersWithoutGraphics());
    for (int index : {0, 1, 10, 6, 11, 19})
    {
        GameManager* manager = GetGameManager(index);
        ASSERT_NE(manager, nullptr) << index;
        // The name is compared with the one the table expects at this index, so two managers in
        // swapped places would fail.
        EXPECT_STREQ(manager->GetType()->className, GetGameManagerClassName(index));
        // The id ties the manager to its place in the file: the one at index 10 must come from
        // file id 11, not from a default made elsewhere.
        EXPECT_EQ(manager->GetInstanceID(), IdOf(kGlobalGameManagersPath, index + 1));
    }
    EXPECT_EQ(static_cast<BuildSettingsStandIn*>(GetGameManager(ManagerIndex::BuildSettings))->lastAwakeMode,
              kAwakeFromStoredFile);
    // Loaded and awake, but not in the table before the step with graphics.
    EXPECT_EQ(GetGameManagerPtr(ManagerIndex::TimeManager), nullptr);
    // By the index + 1 rule id 8 belongs to index 7. The object already exists, though the table
    // does not answer for it yet.
    EXPECT_NE(InstanceIDToObjectThreadSafe(IdOf(kGlobalGameManagersPath, 8), 1), nullptr);
    EXPECT_EQ(GetPlayerSettingsPtr()->GetProductName(), "Subway");

    ASSERT_TRUE(PlayerLoadGlobalManagersWithGraphics());
    ASSERT_NE(GetTimeManagerPtr(), nullptr);
    // WriteManagers sets no time values, so the default has gone through the file and come back.
    EXPECT_EQ(GetTimeManagerPtr()->GetFixedDeltaTime(), TimeManager::kDefaultFixedTimestep);
    auto* tags = static_cast<TagManager*>(GetGameManager(ManagerIndex::TagManager));
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(tags->FindTagID(core::string("Train")), TagManager::kFirstUserTag);
    // A manager that the file does not hold stays null, and the second step still succeeds without
    // a report.
    EXPECT_EQ(GetGameManagerPtr(ManagerIndex::AudioManager), nullptr);
    // No manager refers to the text; it is there through the preload data's list.
    Object* credits = InstanceIDToObjectThreadSafe(IdOf(kGlobalGameManagersAssetsPath, 2), 1);
    ASSERT_NE(credits, nullptr);
    EXPECT_STREQ(credits->GetName(), "Credits");
    // Nothing is left waiting in the loader: both steps finish the objects they load before they
    // return.
    EXPECT_EQ(GetPersistentObjectLoader()->GetPendingCount(), 0u);
    EXPECT_TRUE(m_Log.Reports().empty());
}

TEST_F(GlobalManagersLoadingTest, SettingsTagsAndTimeLoadAndTheTableAnswersByIndex)
{
    WriteManagers();
    WriteAssets();

    // The first group needs the input manager, which this file lacks.
    EXPECT_FALSE(PlayerLoadGlobalManagersWithoutGraphics());
    // The message names the first manager found missing.
    EXPECT_EQ(Printed("PlayerInitEngineNoGraphics settings: Failed to load InputManager (internal index "
                      "#1).\r\nMost likely data file is corrupted"),
              1);
    // The settings are in the table although the step failed: index 0 is handled before the
    // missing index 1, and the failure does not take it out again.
    auto* settings = GetPlayerSettingsPtr();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetCompanyName(), "Ombra Games");
    // WriteManagers does not set this value, so 60 is what a new PlayerSettings starts with.
    EXPECT_EQ(settings->GetAccelerometerFrequency(), 60);

    // Run although the first step failed: this step does not depend on its result, and the missing
    // input manager does not stop it.
    ASSERT_TRUE(PlayerLoadGlobalManagersWithGraphics());
    EXPECT_EQ(GetGameManager(ManagerIndex::PlayerSettings), settings);
    EXPECT_EQ(GetGameManager(ManagerIndex::InputManager), nullptr);
    ASSERT_NE(GetGameManager(ManagerIndex::TagManager), nullptr);
    EXPECT_STREQ(GetGameManager(ManagerIndex::TagManager)->GetName(), "TagManager");
    ASSERT_NE(GetGameManager(ManagerIndex::TimeManager), nullptr);
    EXPECT_EQ(GetGameManager(ManagerIndex::TimeManager), GetTimeManagerPtr());
}

TEST_F(GlobalManagersLoadingTest, AMissingFileStopsThePlayer)
{
    // No file was written, so the fresh folder is empty.
    EXPECT_FALSE(PlayerLoadGlobalManagersWithoutGraphics());
    // The data folder is named.
    const std::string expected = "No GlobalGameManagers file was found at " + m_Folder + ", quitting player!\n";
    EXPECT_EQ(Printed(expected), 1);
    // The other half of the check: the failure goes to the console once and is not raised as an
    // error report.
    EXPECT_EQ(Reported("No GlobalGameManagers"), 0);
}

TEST_F(GlobalManagersLoadingTest, MissingPreloadDataStopsTheStepWithGraphics)
{
    // WriteAssets is left out on purpose, so the managers load but the assets file with the
    // preload data is absent.
    WriteManagers();
    EXPECT_FALSE(PlayerLoadGlobalManagersWithGraphics());
    EXPECT_EQ(Printed("PlayerInitEngineGraphics: PreloadData is missing. It should always be there."), 1);
    // The managers enter the table before the preload data is looked for, so they are there even
    // though the step fails.
    EXPECT_NE(GetGameManagerPtr(ManagerIndex::TimeManager), nullptr);
}

TEST_F(GlobalManagersLoadingTest, PlayerSettingsStoreTheirLeadingFieldsAtVersionEleven)
{
    PlayerSettings* settings = Make<PlayerSettings>();
    EXPECT_TRUE(IsTransferInstantiated<PlayerSettings>());
    // The leading fields; the whole form is the golden dump's business.
    EXPECT_EQ(Shape(TreeOfObject(*settings))
                  .rfind("PlayerSettings Base v11\n"
                         "  GUID productGUID\n"
                         "    unsigned int data[0]\n"
                         "    unsigned int data[1]\n"
                         "    unsigned int data[2]\n"
                         "    unsigned int data[3]\n"
                         "  bool AndroidProfiler align\n"
                         "  int defaultScreenOrientation\n"
                         "  int targetDevice\n"
                         "  bool useOnDemandResources align\n"
                         "  int accelerometerFrequency align\n"
                         "  string companyName\n"
                         "    Array Array align\n"
                         "      int size\n"
                         "      char data\n"
                         "  string productName\n"
                         "    Array Array align\n"
                         "      int size\n"
                         "      char data\n",
                         0),
              0u);
    settings->SetProductName(core::string("Subway"));
    const dynamic_array<uint8_t> bytes = WriteObject(*settings);
    // A second object, so that the product name can only have come from the bytes.
    PlayerSettings* read = Make<PlayerSettings>();
    ASSERT_TRUE(ReadObject<BinaryReadTransfer>(*read, bytes));
    EXPECT_EQ(read->GetProductName(), "Subway");
    // Neither value was set above: 4 and 2 are what a new PlayerSettings holds, and the round trip
    // must leave them so.
    EXPECT_EQ(read->GetDefaultScreenOrientation(), 4);
    EXPECT_EQ(read->GetTargetDevice(), 2);
}
