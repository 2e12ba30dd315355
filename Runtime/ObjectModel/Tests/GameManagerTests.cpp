#include "Runtime/ObjectModel/Tests/ObjectTestFixture.h"

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ObjectModel/Named/TagManager.h"

using namespace object_test;

namespace game_manager_tests
{
using PlayerSettingsStandIn = StandInManager<BuiltinType::PlayerSettings>;
using InputManagerStandIn = StandInManager<BuiltinType::InputManager>;
using BuildSettingsStandIn = StandInManager<BuiltinType::BuildSettings>;
using GraphicsSettingsStandIn = StandInManager<BuiltinType::GraphicsSettings>;
using QualitySettingsStandIn = StandInManager<BuiltinType::QualitySettings>;
using InitializeOnLoadStandIn = StandInManager<BuiltinType::RuntimeInitializeOnLoadManager>;
using TimeManagerStandIn = StandInManager<BuiltinType::TimeManager>;

// A PreloadData as far as the manager loading sees it: its class and its list.
class PreloadStandIn : public NamedObject
{
public:
    using Super = NamedObject;
    const TypeRecord* GetType() const override { return GetBuiltinType(BuiltinType::PreloadData); }
    PreloadStandIn(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    std::vector<int32_t> assets;
};

// Installed as the function that turns a preload object into its list of asset ids. Ids are
// appended in list order, and what is already in the output stays.
void ListPreloadAssets(Object& preload, dynamic_array<int32_t>& out)
{
    // The cast is unchecked, so this may run just on a PreloadStandIn. An object of another class
    // at file id 1 has to be turned down before the list is asked for.
    for (int32_t id : static_cast<PreloadStandIn&>(preload).assets)
        out.push_back(id);
}

// Lets a test check the line that names the manager and its index without repeating the longer
// advice after it.
bool StartsWith(const core::string& text, const char* prefix)
{
    // Searching backwards from position 0 leaves position 0 as the one possible match, so a prefix
    // found further into the text does not count.
    return std::string(text.c_str()).rfind(prefix, 0) == 0;
}

// The file of the managers themselves, where a manager's local file id is its index plus one.
const char* const kPath = "globalgamemanagers";
// The second file, with the preload data at file id 1 and the assets it lists after it.
const char* const kAssetsPath = "globalgamemanagers.assets";

class GameManagers : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        SetPersistentObjectStore(&store);
        SetPreloadAssetListFunction(&ListPreloadAssets);
    }
    void TearDown() override
    {
        // The list function is global state, so it is removed before the base class tears down and
        // does not carry over into another test.
        SetPreloadAssetListFunction(nullptr);
        ObjectModelTest::TearDown();
    }

    template <class T>
    int32_t StoreManager(int index)
    {
        // File ids start at 1 and manager indices at 0: BuildSettings has index 10 and is stored
        // under file id 11.
        return store.Store(kPath, index + 1, MakeUnregistered<T>());
    }

    // The six managers that LoadGlobalManagersWithoutGraphics needs. Leaving one out makes that
    // loader fail.
    void StoreTheStartUpManagers()
    {
        StoreManager<PlayerSettingsStandIn>(ManagerIndex::PlayerSettings);
        StoreManager<InputManagerStandIn>(ManagerIndex::InputManager);
        StoreManager<BuildSettingsStandIn>(ManagerIndex::BuildSettings);
        StoreManager<GraphicsSettingsStandIn>(ManagerIndex::GraphicsSettings);
        StoreManager<QualitySettingsStandIn>(ManagerIndex::QualitySettings);
        StoreManager<InitializeOnLoadStandIn>(ManagerIndex::RuntimeInitializeOnLoadManager);
    }

    // The file ids asked for in one file, in the order of the requests and with repeats kept, so a
    // test can compare both the set and the order.
    std::vector<int64_t> RequestedFileIDs(const char* path) const
    {
        std::vector<int64_t> ids;
        for (const auto& request : store.requestedPaths)
        {
            if (request.first == path)
                ids.push_back(request.second);
        }
        return ids;
    }

    RecordingStore store;
};

TEST_F(GameManagers, TypesComeFromTheRegisteredClassesByIndex)
{
    const GameManagerTable& table = GetGameManagerTable();
    EXPECT_EQ(table.types[ManagerIndex::TagManager], TypeOf<TagManager>());
    EXPECT_EQ(table.types[ManagerIndex::TimeManager], GetBuiltinType(BuiltinType::TimeManager));
    EXPECT_EQ(table.types[ManagerIndex::LightmapSettings], GetBuiltinType(BuiltinType::LightmapSettings));
    // Classes this program never registers.
    for (int index :
         {int(ManagerIndex::PhysicsManager), int(ManagerIndex::Physics2DSettings), int(ManagerIndex::NavMeshSettings),
          int(ManagerIndex::ClusterInputManager), int(ManagerIndex::OcclusionCullingSettings)})
    {
        SCOPED_TRACE(GetGameManagerClassName(index));
        // A class without a registered type leaves a null type in the table, while its name is
        // still known, as the check of index 28 shows.
        EXPECT_EQ(table.types[index], nullptr);
    }
    EXPECT_EQ(GetGameManager(ManagerIndex::PhysicsManager), nullptr);
    EXPECT_STREQ(GetGameManagerClassName(0), "PlayerSettings");
    EXPECT_STREQ(GetGameManagerClassName(28), "NavMeshSettings");
}

TEST_F(GameManagers, DestroyingAManagerClearsEveryEntryThatHoldsIt)
{
    // One object sits in two entries, so clearing just the entry of its own class would leave the
    // other one dangling. SetGameManager takes it under the ScriptMapper index without a check of
    // its class.
    TagManager* tags = Make<TagManager>();
    SetGameManager(ManagerIndex::TagManager, tags);
    SetGameManager(ManagerIndex::ScriptMapper, tags);
    EXPECT_EQ(GetTagManager(), tags);
    EXPECT_TRUE(HasGameManager(ManagerIndex::ScriptMapper));

    DestroySingleObject(tags);
    EXPECT_EQ(GetGameManagerPtr(ManagerIndex::TagManager), nullptr);
    EXPECT_EQ(GetGameManagerPtr(ManagerIndex::ScriptMapper), nullptr);
    EXPECT_EQ(GetTagManager(), nullptr);
}

TEST_F(GameManagers, GlobalManagersAreNamedByTheirClass)
{
    // No name was set on any of these objects; the text comes from the class record.
    EXPECT_STREQ(Make<TagManager>()->GetName(), "TagManager");
    EXPECT_STREQ(MakeRegistered<TimeManagerStandIn>()->GetName(), "TimeManager");
    EXPECT_TRUE(MakeRegistered<TimeManagerStandIn>()->IsGameManager());
}

TEST_F(GameManagers, StartUpManagersLoadInTheirOrder)
{
    StoreTheStartUpManagers();
    // Starts the request log afresh, so that it holds the loader's requests and nothing from the
    // set-up.
    store.requestedPaths.clear();

    // Success is an empty string; a failure returns its message.
    EXPECT_EQ(LoadGlobalManagersWithoutGraphics(core::string(kPath)), core::string());
    // The order is fixed and does not follow the index: file id 11 (index 10) is asked for before
    // file id 7 (index 6).
    EXPECT_EQ(RequestedFileIDs(kPath), (std::vector<int64_t>{1, 2, 11, 7, 12, 20}));
    for (int index : {0, 1, 10, 6, 11, 19})
    {
        SCOPED_TRACE(GetGameManagerClassName(index));
        GameManager* manager = GetGameManager(index);
        ASSERT_NE(manager, nullptr);
        EXPECT_STREQ(manager->GetName(), GetGameManagerClassName(index));
    }
}

TEST_F(GameManagers, AMissingStartUpManagerStopsTheLoading)
{
    StoreManager<PlayerSettingsStandIn>(ManagerIndex::PlayerSettings);
    StoreManager<BuildSettingsStandIn>(ManagerIndex::BuildSettings);
    store.requestedPaths.clear();

    const core::string result = LoadGlobalManagersWithoutGraphics(core::string(kPath));
    // The message counts by manager index, the request log by file id, so the missing InputManager
    // is #1 here and 2 below.
    EXPECT_EQ(result, core::string("Failed to load InputManager (internal index #1).\r\nMost likely data file is "
                                   "corrupted, or built with mismatching\r\neditor and platform support versions."));
    EXPECT_EQ(RequestedFileIDs(kPath), (std::vector<int64_t>{1, 2}));  // BuildSettings was never asked for
    // A failure does not undo what was loaded before it.
    EXPECT_NE(GetGameManager(ManagerIndex::PlayerSettings), nullptr);
    EXPECT_EQ(GetGameManager(ManagerIndex::BuildSettings), nullptr);
}

TEST_F(GameManagers, AStartUpManagerOfTheWrongClassIsRefused)
{
    StoreTheStartUpManagers();
    // Local file id 11 holds a TimeManager where the BuildSettings belong.
    store.Store(kPath, ManagerIndex::BuildSettings + 1, MakeUnregistered<TimeManagerStandIn>());

    ReportCapture capture;
    const core::string result = LoadGlobalManagersWithoutGraphics(core::string(kPath));
    EXPECT_TRUE(StartsWith(result, "Failed to load BuildSettings (internal index #10).\r\n")) << result.c_str();
    EXPECT_TRUE(capture.Contains("The stored manager of internal index #10 is a TimeManager, not a BuildSettings"));
    EXPECT_EQ(GetGameManager(ManagerIndex::BuildSettings), nullptr);
    EXPECT_EQ(GetGameManager(ManagerIndex::GraphicsSettings), nullptr);  // after it: not loaded
}

TEST_F(GameManagers, WithoutAStoreTheFirstManagerFails)
{
    // Replaces the fixture's store with none. The loader has to report this as a failed load of
    // index 0 instead of calling through a null store.
    SetPersistentObjectStore(nullptr);
    const core::string result = LoadGlobalManagersWithoutGraphics(core::string(kPath));
    EXPECT_TRUE(StartsWith(result, "Failed to load PlayerSettings (internal index #0).\r\n")) << result.c_str();
}

TEST_F(GameManagers, WithGraphicsLoadsMaskedRegisteredManagersAndThePreloadAssets)
{
    StoreTheStartUpManagers();
    // The time manager is in the file, so its null entry further down comes from the mask and not
    // from a missing object.
    StoreManager<TimeManagerStandIn>(ManagerIndex::TimeManager);
    store.Store(kPath, ManagerIndex::TagManager + 1, MakeUnregistered<TagManager>());
    PreloadStandIn* preload = MakeUnregistered<PreloadStandIn>();
    const int32_t asset = store.Store(kAssetsPath, 2, MakeUnregistered<TestNamedObject>());
    // The preload data refers to the asset by the instance id from Store, so the asset has to be
    // stored before the list is filled.
    preload->assets = {asset};
    store.Store(kAssetsPath, 1, preload);
    store.requestedPaths.clear();

    // Bit n stands for index n. TimeManager is index 7, so bit 7 is cleared and file id 8 is
    // missing from the requests below.
    const int32_t mask = ~(1 << ManagerIndex::TimeManager);  // everything but the time manager
    EXPECT_EQ(LoadGlobalManagersWithGraphics(core::string(kPath), core::string(kAssetsPath), mask), core::string());

    // Only registered classes are asked for (9 PhysicsManager, 15 and 16, 18
    // and 20-24 are not), and index 7 is masked out.
    EXPECT_EQ(RequestedFileIDs(kPath), (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 9, 11, 12, 13, 14, 15, 20}));
    EXPECT_NE(GetTagManager(), nullptr);
    EXPECT_NE(GetGameManager(ManagerIndex::QualitySettings), nullptr);
    EXPECT_EQ(GetGameManager(ManagerIndex::TimeManager), nullptr);
    EXPECT_EQ(GetGameManager(ManagerIndex::AudioManager), nullptr);  // not in the file: a null entry
    // The batch holds the preload list alone; the managers come in through single requests.
    EXPECT_EQ(store.loadedBatch, std::vector<int32_t>{asset});
    EXPECT_NE(InstanceIDToObjectThreadSafe(asset, kLookupLoadedOnly), nullptr);
    EXPECT_EQ(store.completedFiles, std::vector<std::string>{kAssetsPath});
}

TEST_F(GameManagers, WithGraphicsRefusesAManagerOfTheWrongClass)
{
    store.Store(kPath, ManagerIndex::TagManager + 1, MakeUnregistered<TimeManagerStandIn>());
    store.Store(kAssetsPath, 1, MakeUnregistered<PreloadStandIn>());

    ReportCapture capture;
    // With -1 every bit is set and nothing is masked out. Unlike the start-up loading, a wrong or
    // missing manager is no failure here: the wrong one is reported and its entry stays null.
    EXPECT_EQ(LoadGlobalManagersWithGraphics(core::string(kPath), core::string(kAssetsPath), -1), core::string());
    EXPECT_TRUE(capture.Contains("internal index #2 is a TimeManager, not a TagManager"));
    EXPECT_EQ(GetGameManager(ManagerIndex::TagManager), nullptr);
}

TEST_F(GameManagers, WithGraphicsFailures)
{
    struct Case
    {
        const char* name;
        bool storePreload;
        // Has a meaning only when storePreload is set.
        bool preloadIsOtherClass;
        // What the store answers for loading the assets file; 1 makes it a failure, 0 lets the
        // loading go on.
        int loadFileResult;
        const char* expected;
    };
    const Case cases[] = {
        {"no preload data", false, false, 0, "PreloadData is missing. It should always be there."},
        {"object 1 is not preload data", true, true, 0, "PreloadData is missing. It should always be there."},
        {"assets file fails", true, false, 1, "PlayerInitEngineGraphics: Loading game manager assets failed"},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        // A store of its own gives the row an empty file, whatever the row before it stored.
        RecordingStore local;
        SetPersistentObjectStore(&local);
        local.loadFileResult = row.loadFileResult;
        if (row.storePreload)
        {
            // The two branches have unrelated pointer types, so one is cast to Object* to give the
            // expression a common type.
            Object* object = row.preloadIsOtherClass ? static_cast<Object*>(MakeUnregistered<TestNamedObject>())
                                                     : MakeUnregistered<PreloadStandIn>();
            local.Store(kAssetsPath, 1, object);
        }
        EXPECT_EQ(LoadGlobalManagersWithGraphics(core::string(kPath), core::string(kAssetsPath), -1),
                  core::string(row.expected));
        // The loaded objects die with their store.
        dynamic_array<Object*> live(kMemTempAlloc);
        Object::FindObjectsOfType(*TypeOf<Object>(), live, false);
        for (Object* object : live)
            DestroySingleObject(object);
        // The local store ends with this pass of the loop, so the fixture's store goes back in
        // before the global pointer would dangle.
        SetPersistentObjectStore(&store);
    }
}

TEST_F(GameManagers, LevelManagersReplaceOnlyResolvedEntries)
{
    using RenderSettingsStandIn = StandInManager<BuiltinType::RenderSettings>;
    using LightmapSettingsStandIn = StandInManager<BuiltinType::LightmapSettings>;
    RenderSettingsStandIn* previous = MakeRegistered<RenderSettingsStandIn>();
    // An entry from an earlier level, which has to survive when the new level's id leads to no
    // object.
    SetGameManager(ManagerIndex::RenderSettings, previous);
    LightmapSettingsStandIn* lightmaps = MakeRegistered<LightmapSettingsStandIn>();
    RenderSettingsStandIn* misplaced = MakeRegistered<RenderSettingsStandIn>();

    ReportCapture capture;
    // Occlusion culling: none; render settings: an id that does not resolve;
    // lightmaps: resolves; navigation: a manager of another class.
    ActivateLevelGameManagers({0, 999, lightmaps->GetInstanceID(), misplaced->GetInstanceID()});
    EXPECT_EQ(GetGameManager(ManagerIndex::RenderSettings), previous);
    // The one id of the four that resolves to an object of the right class, and so the one entry
    // that changes.
    EXPECT_EQ(GetGameManager(ManagerIndex::LightmapSettings), lightmaps);
    EXPECT_EQ(GetGameManager(ManagerIndex::OcclusionCullingSettings), nullptr);
    EXPECT_EQ(GetGameManager(ManagerIndex::NavMeshSettings), nullptr);
    EXPECT_TRUE(capture.Contains("internal index #28 is a RenderSettings, not a NavMeshSettings"));
}
}  // namespace game_manager_tests
