/*
 * Drives scene loading from start to end: it writes level and shared asset files or packs them
 * into bundle archives, loads them through the scene manager, and checks scenes, reports and the
 * calls made to managed code. A load either runs at once through LoadSync or becomes an operation
 * that reads on the preload thread and is integrated on the main thread, which the test must drive
 * with UpdatePreloading or WaitForAllOperations. The tests release the operations they get and
 * read what they need from them before that. The scene manager, the preload manager and the
 * managed call handler are global, so the fixture replaces or destroys them around each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"
#include "Runtime/FileSystem/Archive/ArchiveFormat.h"
#include "Runtime/FileSystem/Archive/ArchiveWriter.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundle.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleManager.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleUnload.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Persistence/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Player/Preload/PreloadManager.h"
#include "Runtime/Player/Scenes/LoadOperations.h"
#include "Runtime/Player/Scenes/PreloadData.h"
#include "Runtime/Player/Scenes/RuntimeSceneManager.h"
#include "Runtime/Player/Scripting/PlayerManagedCalls.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Startup/PlayerEngineSteps.h"
#include "Runtime/Player/Tests/PlayerDataTestSupport.h"

namespace scene_loading_tests
{
using player_data_test::PlayerDataTest;

// A level manager of the engine's record `kType`.
template <BuiltinType kType>
class LevelManagerStandIn : public LevelGameManager
{
public:
    using Super = LevelGameManager;
    // Both functions return the engine's own type record, so objects of this class are taken for
    // the real manager type when they are written, loaded and put into a manager slot.
    static TypeRecord* GetTypeStatic() { return GetBuiltinType(kType); }
    const TypeRecord* GetType() const override { return GetBuiltinType(kType); }
    LevelManagerStandIn(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
};

// Writes each scene call down as a line of text in the order received, so a test can compare a
// whole sequence at once. SceneLoaded(7, 0), for example, is kept as "loaded 7 0". Tests clear the
// list when the calls of an earlier load do not matter.
class RecordingManagedCalls final : public PlayerManagedCalls
{
public:
    // Not recorded; the answer tells the caller that the class does not exist.
    ManagedStaticCallResult InvokeStaticMethod(const char*, const char*, const char*, const char*) override
    {
        return ManagedStaticCallResult::ClassNotFound;
    }
    void SceneLoaded(int32_t handle, int32_t mode) override
    {
        calls.push_back("loaded " + std::to_string(handle) + " " + std::to_string(mode));
    }
    void SceneUnloaded(int32_t handle) override { calls.push_back("unloaded " + std::to_string(handle)); }
    void ActiveSceneChanged(int32_t previous, int32_t next) override
    {
        calls.push_back("active " + std::to_string(previous) + " " + std::to_string(next));
    }
    std::vector<std::string> calls;
};

class SceneLoadingTest : public PlayerDataTest
{
protected:
    void SetUp() override
    {
        PlayerDataTest::SetUp();
        GetBuiltinType(BuiltinType::RenderSettings)->factory =
            &ProduceObject<LevelManagerStandIn<BuiltinType::RenderSettings>>;
        // The global handler now points to a member of this fixture. The previous one is kept and
        // must be put back in TearDown, or the pointer would outlive the object.
        m_PreviousCalls = g_PlayerManagedCalls.Set(&managed);
        SetSceneRootsProvider(&GetSceneManager());
        build = static_cast<BuildSettings*>(
            Object::Produce(TypeOf<BuildSettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        // The position in this list is the build index: First is 0 and Second is 1. Scene names,
        // LoadSync and the first scene load all depend on it.
        build->scenes = {"Assets/First.ombra", "Assets/Second.ombra"};
        // Awakened after the scene list is set and before it is installed as the manager, as if
        // the list had come from a stored file.
        build->AwakeFromLoad(kAwakeFromStoredFile);
        SetGameManager(ManagerIndex::BuildSettings, build);
    }
    void TearDown() override
    {
        // The preload manager, whose operations work on scenes, goes before the scene manager. The
        // handler is put back after both, so a call made while they are destroyed would still
        // reach the recorder, and the base fixture comes last.
        DestroyPreloadManager();
        DestroySceneManager();
        g_PlayerManagedCalls.Set(m_PreviousCalls);
        PlayerDataTest::TearDown();
    }

    // A level of `roots` root game objects (each with a transform) and a
    // material, and its shared assets with a preload list naming a texture.
    void WriteLevel(int index, const std::vector<std::string>& roots, int renderSettings = 0)
    {
        const std::string level = "level" + std::to_string(index);
        const std::string shared = "sharedassets" + std::to_string(index) + ".assets";
        // The preload list is object 1 of the shared file and the texture object 2. The list can
        // name the texture before it is created, because the reference is built from the file name
        // and the id alone.
        auto* preload = MakeStored<PreloadData>(shared, 1, "preload");
        preload->m_Assets.push_back(PPtr<Object>(IdOf(shared, 2)));
        WriteFile(shared, {{1, preload}, {2, MakeStored(GetBuiltinType(BuiltinType::Texture2D), shared, 2, "tex")}});

        std::vector<std::pair<int64_t, Object*>> objects;
        // Ids run on without gaps: two for each root, then the material, then the render settings.
        // With the roots Camera and World, the objects are 1 and 2, 3 and 4, and the material is
        // 5.
        int64_t pathID = 1;
        for (const std::string& name : roots)
        {
            auto* gameObject = MakeStored<GameObject>(level, pathID, name.c_str());
            auto* transform = MakeStored<Transform>(level, pathID + 1);
            // The two are linked before the file is written, so that the stored game object lists
            // its transform.
            gameObject->AttachComponentWithoutNotification(transform);
            objects.emplace_back(pathID, gameObject);
            objects.emplace_back(pathID + 1, transform);
            pathID += 2;
        }
        objects.emplace_back(pathID, MakeStored(GetBuiltinType(BuiltinType::Material), level, pathID, "material"));
        ++pathID;
        // More than one manager of the same type can be asked for, which is how the duplicate test
        // gets its two. The default of 0 leaves the level without any.
        for (int i = 0; i < renderSettings; ++i, ++pathID)
            objects.emplace_back(pathID, MakeStored(GetBuiltinType(BuiltinType::RenderSettings), level, pathID));
        WriteFile(level, objects);
    }

    // Takes path and level file from the build settings, so the index must be one of the listed
    // scenes, and WriteLevel must have written the files for that index. Index 1 gives the shared
    // file sharedassets1.assets.
    OmbraScene* LoadSync(int index, int mode)
    {
        return GetSceneManager().LoadSceneSync(build->GetLevelPathName(index), build->GetLevelFileName(index),
                                               "sharedassets" + core::string(std::to_string(index).c_str()) + ".assets",
                                               StoredGUID(), index, mode);
    }

    // The serialized file of the objects as written under `path` (for packing into an archive).
    std::string WriteToMemory(const std::string& path, const std::vector<std::pair<int64_t, Object*>>& objects)
    {
        // Objects are added between BeginWriting and EndWriting, with the archive path as the
        // file's name, so that references between them are written relative to it.
        SerializedFileWriter writer;
        pm->BeginWriting(core::string(path.c_str()), writer);
        for (const auto& [pathID, object] : objects)
            EXPECT_TRUE(writer.AddObject(*object, pathID));
        pm->EndWriting();
        // The objects are used up here: the caller's pointers are invalid after the call. To ask
        // later whether an object is loaded, a test goes by its id from IdOf.
        for (const auto& entry : objects)
            DeleteObjectMemory(entry.second);
        dynamic_array<uint8_t> bytes(kMemTest);
        EXPECT_TRUE(writer.WriteToMemory(bytes));
        // The string is used as a byte container. Its length comes from the range, so zero bytes
        // in the data are kept.
        return std::string(bytes.begin(), bytes.end());
    }

    // Names come in the order of the scene's root list, so the comparisons in the tests check the
    // order as well as the set.
    std::vector<std::string> RootNames(OmbraScene& scene)
    {
        std::vector<std::string> names;
        scene.GetRoots().ForEach([&](Transform* root) { names.push_back(root->GetGameObject().GetName()); });
        return names;
    }

    // A member, so it spans SetUp, the test body and TearDown, including the waits for the preload
    // thread.
    testsupport::DeadlockGuard guard{"scene loading test"};
    RecordingManagedCalls managed;
    BuildSettings* build = nullptr;

private:
    PlayerManagedCalls* m_PreviousCalls = nullptr;
};

TEST_F(SceneLoadingTest, NamesAndIndicesThatResolveToNothingAreReported)
{
    struct Case
    {
        const char* name;
        int index;
        const char* message;
    };
    // A name that is not empty decides the message, whatever the index. With an empty name the
    // index is used: 5 is beyond the two listed scenes and is reported by number, while -1 leaves
    // nothing to look for and gets a message of its own.
    const Case cases[] = {
        {"Nowhere", -1,
         "Scene 'Nowhere' couldn't be loaded because it has not been added to the build settings or the AssetBundle "
         "has not been loaded.\nTo add a scene to the build settings use the menu File->Build Settings..."},
        {"", 5,
         "Scene with build index: 5 couldn't be loaded because it has not been added to the build settings.\nTo add "
         "a scene to the build settings use the menu File->Build Settings..."},
        {"", -1, "Cannot load scene: Invalid scene name (empty string) and invalid build index -1"},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each case, so that the count of one report covers this call alone.
        ReportCapture capture;
        EXPECT_EQ(GetSceneManager().LoadSceneByNameOrIndex(c.name, c.index, false, false), nullptr);
        ASSERT_EQ(capture.Reports().size(), 1u) << c.message;
        EXPECT_EQ(capture.Reports()[0].message, c.message);
        EXPECT_EQ(capture.Reports()[0].mode, kModeError);
    }
    // A load that cannot be resolved must leave no trace: no queued operation and no half-made
    // scene.
    EXPECT_FALSE(GetPreloadManager().HasPendingOperations());
    EXPECT_EQ(GetSceneManager().GetSceneCount(), 0);
}

TEST_F(SceneLoadingTest, TheFirstSceneIntegratesItsRootsAndTellsManagedCode)
{
    WriteLevel(0, {"Camera", "World"});
    OmbraScene* scene = LoadSync(0, LoadSceneOperation::kFirstScene);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetState(), OmbraScene::kLoaded);
    EXPECT_EQ(scene->GetName(), "First");
    EXPECT_EQ(GetSceneManager().GetActiveScene(), scene);
    EXPECT_EQ(RootNames(*scene), (std::vector<std::string>{"Camera", "World"}));
    EXPECT_NE(Live(IdOf("sharedassets0.assets", 2)), nullptr) << "the preload list was loaded";
    // The scene becomes active before it is announced as loaded. The previous handle is 0 because
    // there was no active scene, and the final 2 is the load mode passed on for a first scene.
    EXPECT_EQ(managed.calls, (std::vector<std::string>{"active 0 " + std::to_string(scene->GetHandle()),
                                                       "loaded " + std::to_string(scene->GetHandle()) + " 2"}));
    EXPECT_TRUE(reports.Reports().empty());
}

TEST_F(SceneLoadingTest, ASingleLoadReplacesTheSceneButKeepsDontDestroyOnLoadRoots)
{
    WriteLevel(0, {"Player", "Level"});
    WriteLevel(1, {"Next"});
    OmbraScene* first = LoadSync(0, LoadSceneOperation::kFirstScene);
    const int32_t firstHandle = first->GetHandle();
    Transform* kept = nullptr;
    first->GetRoots().ForEach([&](Transform* root) {
        if (std::string(root->GetGameObject().GetName()) == "Player")
            kept = root;
    });
    ASSERT_NE(kept, nullptr);
    // Moves the root into the separate scene for kept objects, out of reach of the load below that
    // replaces the first scene.
    EXPECT_TRUE(GetSceneManager().DontDestroyOnLoad(&kept->GetGameObject()));
    // Drops the calls of the first load, so that the list below holds those of the replacement
    // only.
    managed.calls.clear();

    LoadSceneOperation* operation = GetSceneManager().LoadSceneByNameOrIndex("Second", -1, false, true);
    ASSERT_NE(operation, nullptr);
    GetPreloadManager().WaitForAllOperations();
    // Taken before the operation is released. The scene belongs to the scene manager and stays
    // usable afterwards, while the operation must not be touched again.
    OmbraScene& second = operation->GetScene();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->GetResult(), 0);
    operation->Release();

    // The scene of kept objects exists and holds Player, but it is not part of this count.
    EXPECT_EQ(GetSceneManager().GetSceneCount(), 1);
    EXPECT_EQ(GetSceneManager().GetActiveScene(), &second);
    EXPECT_EQ(RootNames(second), (std::vector<std::string>{"Next"}));
    EXPECT_EQ(RootNames(GetSceneManager().GetDontDestroyOnLoadScene()), (std::vector<std::string>{"Player"}));
    EXPECT_EQ(kept->GetGameObject().GetHideFlags() & 4, 0) << "the kept mark is cleared again";
    // The old scene is gone before the new one becomes active, hence the previous handle of 0 and
    // not firstHandle. The last number is the mode of a replacing load, unlike the 2 of a first
    // scene.
    EXPECT_EQ(managed.calls, (std::vector<std::string>{"unloaded " + std::to_string(firstHandle),
                                                       "active 0 " + std::to_string(second.GetHandle()),
                                                       "loaded " + std::to_string(second.GetHandle()) + " 0"}));
    EXPECT_TRUE(reports.ConsoleLines().size() >= 1);
}

TEST_F(SceneLoadingTest, AdditiveScenesUnloadOneByOneButNeverTheLast)
{
    WriteLevel(0, {"A"});
    WriteLevel(1, {"B"});
    OmbraScene* first = LoadSync(0, LoadSceneOperation::kFirstScene);
    OmbraScene* second = LoadSync(1, LoadSceneOperation::kAdditive);
    EXPECT_EQ(GetSceneManager().GetSceneCount(), 2);
    // An additive load does not take over: the first scene stays active until it is unloaded
    // below.
    EXPECT_EQ(GetSceneManager().GetActiveScene(), first);
    managed.calls.clear();

    // The id is read while the root exists, since the unload destroys it and the pointer could not
    // be followed afterwards.
    const int32_t aRoot = first->GetRoots().first()->GetData()->GetGameObject().GetInstanceID();
    EXPECT_TRUE(GetSceneManager().UnloadScene(first));
    EXPECT_EQ(Live(aRoot), nullptr);
    EXPECT_EQ(GetSceneManager().GetActiveScene(), second);
    ASSERT_GE(managed.calls.size(), 2u);
    // A search from the end that may start only at position 0 is a test for a prefix. The change
    // of the active scene must be told before the rest of the unload.
    EXPECT_EQ(managed.calls[0].rfind("active ", 0), 0u);

    // The refusal is a warning and not an error, and the scene stays loaded, so there is always a
    // scene left to run in.
    EXPECT_FALSE(GetSceneManager().UnloadScene(second));
    ASSERT_FALSE(reports.Reports().empty());
    EXPECT_EQ(reports.Reports().back().message,
              "Unloading the last loaded scene Assets/Second.ombra(build index: 1), is not supported. Please use "
              "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.");
    EXPECT_EQ(reports.Reports().back().mode, kModeWarning);
    EXPECT_TRUE(second->IsLoaded());
}

TEST_F(SceneLoadingTest, MissingAndCutLevelFilesEndTheLoadWithAnError)
{
    WriteLevel(0, {"A"});
    {
        OmbraScene* scene = LoadSync(0, LoadSceneOperation::kFirstScene);
        ASSERT_NE(scene, nullptr);
    }
    // A cut copy of level0 under the name of level 1.
    std::filesystem::copy_file(DataFolder() + "/level0", DataFolder() + "/level1");
    // With 30 bytes left the file can be found but not read as a level. The other case, level9, is
    // never written, and both must end in the same way.
    std::filesystem::resize_file(DataFolder() + "/level1", 30);
    struct Case
    {
        const char* level;
        const char* message;
    };
    const Case cases[] = {
        {"level1", "Unknown error occurred while loading 'level1'."},
        {"level9", "Unknown error occurred while loading 'level9'."},
    };
    for (const Case& c : cases)
    {
        ReportCapture capture;
        LoadSceneOperation* operation = GetSceneManager().LoadScene(
            "Assets/Broken.ombra", c.level, core::string(), StoredGUID(), -1, LoadSceneOperation::kAdditive, true);
        GetPreloadManager().WaitForAllOperations();
        EXPECT_TRUE(operation->IsDone());
        // A result of 1 marks a failed load, where the successful ones above give 0. The operation
        // still counts as done, so callers have to look at the result as well.
        EXPECT_EQ(operation->GetResult(), 1);
        EXPECT_TRUE(capture.Contains(c.message)) << c.level;
        EXPECT_TRUE(operation->GetScene().IsLoaded()) << "an empty scene still integrates";
        operation->Release();
    }
}

TEST_F(SceneLoadingTest, ActivationHeldBackKeepsTheSceneLoadingAtNinetyPercent)
{
    WriteLevel(0, {"A"});
    LoadSceneOperation* operation = GetSceneManager().LoadScene("Assets/First.ombra", "level0", "sharedassets0.assets",
                                                                StoredGUID(), 0, LoadSceneOperation::kAdditive, false);
    // Must be set before the first update, since an update may integrate the scene as soon as
    // reading has finished.
    operation->SetAllowSceneActivation(false);
    // Reading goes on in the preload thread, but the operation advances here only through the
    // updates, so each try calls one. kPerformed means that the reading is done and the
    // integration is still to come.
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        GetPreloadManager().UpdatePreloading();
        return operation->GetState() == PreloadManagerOperation::kPerformed;
    }));
    // One more update, to show that a finished read alone does not integrate the scene while
    // activation is held back.
    GetPreloadManager().UpdatePreloading();
    EXPECT_FLOAT_EQ(operation->GetProgress(), 0.9f);
    EXPECT_EQ(operation->GetScene().GetState(), OmbraScene::kLoading);
    operation->SetAllowSceneActivation(true);
    // A single update is enough now, as nothing but the integration was left to do.
    GetPreloadManager().UpdatePreloading();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    EXPECT_TRUE(operation->GetScene().IsLoaded());
    operation->Release();
}

TEST_F(SceneLoadingTest, DuplicateLevelManagersAreReportedAndIgnored)
{
    // One root takes the ids 1 and 2, the material 3, and the two render settings 4 and 5.
    WriteLevel(0, {"A"}, 2);
    OmbraScene* scene = LoadSync(0, LoadSceneOperation::kFirstScene);
    EXPECT_EQ(reports.Count("Multiple managers are loaded of type: RenderSettings"), 1);
    // The scene keeps its level managers in an array that starts at the first level manager, so
    // the global index has to be reduced by that start. The entry must be the same object that the
    // global slot holds, so the duplicate has displaced it in neither place.
    const int32_t installed = scene->GetLevelManagers()[ManagerIndex::RenderSettings - ManagerIndex::FirstLevelManager];
    EXPECT_NE(installed, 0);
    EXPECT_EQ(GetGameManagerPtr(ManagerIndex::RenderSettings)->GetInstanceID(), installed);
}

TEST_F(SceneLoadingTest, DontDestroyOnLoadTakesOnlyRoots)
{
    GameObject* root = CreateSceneObject("Root");
    GameObject* child = CreateSceneObject("Child", root);
    EXPECT_FALSE(GetSceneManager().DontDestroyOnLoad(child));
    // Read before the next call, which may add to the messages.
    EXPECT_EQ(reports.Messages().back(), "DontDestroyOnLoad only work for root GameObjects or components on root "
                                         "GameObjects.");
    EXPECT_FALSE(GetSceneManager().DontDestroyOnLoad(nullptr));
    // A component of a root is accepted in place of the game object, and the whole object moves
    // with it.
    EXPECT_TRUE(GetSceneManager().DontDestroyOnLoad(&root->GetTransform()));
    EXPECT_EQ(root->GetTransform().GetScene(), &GetSceneManager().GetDontDestroyOnLoadScene());
}

TEST_F(SceneLoadingTest, RepeatedLoadsAcrossThePreloadThreadAndTheMainThread)
{
    // The preload thread reads while the main thread integrates frame by
    // frame; under the thread sanitizer this checks the hand-over.
    WriteLevel(0, {"Base"});
    WriteLevel(1, {"X", "Y", "Z"});
    // This scene stays loaded throughout. Without it the unload at the end of each round would be
    // refused, as the last scene cannot be unloaded.
    LoadSync(0, LoadSceneOperation::kFirstScene);
    for (int round = 0; round < 100; ++round)
    {
        // Filled in by LoadScene, so the scene can be reached after the operation has been
        // released.
        OmbraScene* scene = nullptr;
        LoadSceneOperation* operation =
            GetSceneManager().LoadScene("Assets/Second.ombra", "level1", "sharedassets1.assets", StoredGUID(), 1,
                                        LoadSceneOperation::kAdditive, false, &scene);
        // Each try runs one step of the main thread's share. Waiting without these updates would
        // not end, because the integration happens nowhere else.
        ASSERT_TRUE(testsupport::WaitUntil([&] {
            GetPreloadManager().UpdatePreloading();
            return operation->IsDone();
        }));
        ASSERT_EQ(RootNames(*scene).size(), 3u);
        operation->Release();
        // Unloading lets the next round load the same stored objects again, and it is why just the
        // base scene is left at the end.
        ASSERT_TRUE(GetSceneManager().UnloadScene(scene));
    }
    EXPECT_EQ(GetSceneManager().GetSceneCount(), 1);
}
// The player's first scene: the build settings' first entry from "level0",
// loaded at once or queued.
TEST_F(SceneLoadingTest, ThePlayersFirstSceneLoadsAtOnceOrQueued)
{
    WriteLevel(0, {"Camera", "World"});
    for (bool asynchronous : {false, true})
    {
        // Starts as true, so the check below proves that the call itself clears it.
        bool failed = true;
        AsyncOperation* operation = StartFirstSceneLoad(asynchronous, &failed);
        EXPECT_FALSE(failed);
        // Loading at once leaves nothing to wait for and returns null; a queued load returns an
        // operation that the caller must release.
        EXPECT_EQ(operation != nullptr, asynchronous);
        if (operation != nullptr)
        {
            GetPreloadManager().WaitForAllOperations();
            EXPECT_TRUE(operation->IsDone());
            operation->Release();
        }
        // The second pass begins with the scene of the first still loaded, so it also checks that
        // the queued load ends with an active scene of the right name and roots.
        OmbraScene* scene = GetSceneManager().GetActiveScene();
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->GetName(), "First") << asynchronous;
        EXPECT_EQ(RootNames(*scene), (std::vector<std::string>{"Camera", "World"})) << asynchronous;
    }
    EXPECT_TRUE(reports.Reports().empty());
}

// A first scene whose level file is missing or empty fails in both modes,
// with the load's report, so the player can end instead of running on an
// empty scene.
TEST_F(SceneLoadingTest, AFirstSceneWithoutItsLevelFileFailsInBothModes)
{
    WriteLevel(0, {"Camera"});
    const std::string level = DataFolder() + "/level0";
    for (const char* kind : {"missing", "empty"})
    {
        // Removing a file that is already gone, as on the second pass, is no error for this
        // function.
        std::filesystem::remove(level);
        // Opening a stream for writing and closing it creates the file with a length of zero, so
        // it exists but holds nothing to read.
        if (std::string_view(kind) == "empty")
            std::ofstream(level).close();
        for (bool asynchronous : {false, true})
        {
            ReportCapture capture;
            // Starts as false, so that a load at once has to set it. A queued load cannot know the
            // outcome yet when it returns, so there the value is taken from the operation's result
            // after the wait.
            bool failed = false;
            LoadSceneOperation* operation = StartFirstSceneLoad(asynchronous, &failed);
            if (operation != nullptr)
            {
                GetPreloadManager().WaitForAllOperations();
                EXPECT_TRUE(operation->IsDone());
                failed = operation->GetResult() != 0;
                operation->Release();
            }
            EXPECT_TRUE(failed) << kind << " " << asynchronous;
            EXPECT_FALSE(capture.Reports().empty()) << kind << " " << asynchronous;
        }
    }
}

TEST(PlayerDataFolder, APathThatDoesNotFitTheBufferIsRefusedNotCut)
{
    ReportCapture capture;
    // The longest accepted path is one character shorter than the capacity; the next one, exactly
    // as long as the capacity, is refused. The pair pins the limit from both sides.
    const core::string fits(std::string(kDataFolderCapacity - 1, 'd').c_str());
    const core::string tooLong(std::string(kDataFolderCapacity, 'd').c_str());
    EXPECT_TRUE(CheckDataFolderLength(fits));
    EXPECT_TRUE(capture.Reports().empty());
    EXPECT_FALSE(CheckDataFolderLength(tooLong));
    ASSERT_EQ(capture.Reports().size(), 1u);
    // The message repeats the whole refused path and does not cut it to the limit.
    EXPECT_EQ(capture.Reports()[0].message,
              "PlayerInitEngineNoGraphics: the data folder path is longer than 1039 bytes: " +
                  std::string(tooLong.c_str()) + "\n");
    EXPECT_EQ(capture.Reports()[0].mode, kModeError);
}

// A scene of a loaded scene bundle is found by its name before the build
// settings are asked; its level file and shared assets come from the bundle.
TEST_F(SceneLoadingTest, ScenesOfLoadedSceneBundlesAreFoundByName)
{
    // Made in this test and not in the fixture, so the test also has to destroy it at the end.
    CreateAssetBundleManager();
    const std::string shared = "archive:/BuildPlayer-Town/BuildPlayer-Town.sharedAssets";
    const std::string level = "archive:/BuildPlayer-Town/BuildPlayer-Town";

    auto* preload = MakeStored<PreloadData>(shared, 1, "preload");
    // The texture is object 3 here, as object 2 is the bundle itself.
    preload->m_Assets.push_back(PPtr<Object>(IdOf(shared, 3)));
    auto* bundleObject = MakeStored<AssetBundle>(shared, 2, "town bundle");
    bundleObject->SetIsStreamedSceneAssetBundle(true);
    AssetBundle::ContainerEntry entry;
    // The container key is the scene's path. The load below asks for Town, which is this path
    // without its folder and extension.
    entry.first = "Assets/Levels/Town.ombra";
    bundleObject->SetContainer({entry});
    const std::string sharedBytes = WriteToMemory(
        shared,
        {{1, preload}, {2, bundleObject}, {3, MakeStored(GetBuiltinType(BuiltinType::Texture2D), shared, 3, "tex")}});
    auto* gameObject = MakeStored<GameObject>(level, 1, "Station");
    auto* transform = MakeStored<Transform>(level, 2);
    gameObject->AttachComponentWithoutNotification(transform);
    const std::string levelBytes = WriteToMemory(level, {{1, gameObject}, {2, transform}});

    const std::string archive = DataFolder() + "/town.bundle";
    {
        // Both files share one run of data, and the nodes say where each begins. If the shared
        // assets took 100 bytes and the level 40, the nodes would be 0 with 100 and 100 with 40,
        // so the order of joining must match the offsets below.
        const std::string data = sharedBytes + levelBytes;
        ArchiveWriter writer;
        ASSERT_TRUE(writer.Create(archive.c_str(), false));
        ASSERT_TRUE(writer.BeginBlock(false, kCompressionLz4, 1, 16384));
        ASSERT_TRUE(writer.AddData(data.data(), data.size()));
        ASSERT_TRUE(writer.AddNode("BuildPlayer-Town.sharedAssets", kArchiveNodeSerializedFile, 0, sharedBytes.size()));
        ASSERT_TRUE(
            writer.AddNode("BuildPlayer-Town", kArchiveNodeSerializedFile, sharedBytes.size(), levelBytes.size()));
        ASSERT_TRUE(writer.Finalize(nullptr));
    }
    auto* bundleLoad = new AssetBundleLoadFromAsyncOperation("town.bundle");
    // Opening the archive does not yet provide the bundle object; IntegrateMainThread has to run
    // before its id can be used.
    ASSERT_EQ(bundleLoad->InitializeArchive(core::string(archive.c_str()), 0),
              AssetBundleLoadFromAsyncOperation::kArchiveOpened);
    bundleLoad->IntegrateMainThread();
    auto* bundle = dynamic_cast<AssetBundle*>(InstanceIDToObject(bundleLoad->GetBundleInstanceID()));
    ASSERT_NE(bundle, nullptr);

    LoadSceneOperation* operation = GetSceneManager().LoadSceneByNameOrIndex("Town", -1, true, true);
    ASSERT_NE(operation, nullptr);
    GetPreloadManager().WaitForAllOperations();
    EXPECT_EQ(operation->GetResult(), 0);
    OmbraScene& scene = operation->GetScene();
    EXPECT_EQ(scene.GetPath(), "Assets/Levels/Town.ombra");
    // The scene comes from the bundle and is not in the build settings, so it has no build index,
    // although it was found by name.
    EXPECT_EQ(scene.GetBuildIndex(), -1);
    EXPECT_EQ(RootNames(scene), (std::vector<std::string>{"Station"}));
    EXPECT_NE(Live(IdOf(shared, 3)), nullptr) << "the bundle's preload list was loaded";
    operation->Release();

    // Once the bundle is gone, the name no longer resolves (and "First" is not in it).
    UnloadAssetBundle(bundle, false);
    bundleLoad->Release();
    bundleLoad->Release();
    ReportCapture capture;
    // The same request that worked above now fails with one report, so the name was resolved
    // through the loaded bundle and not remembered.
    EXPECT_EQ(GetSceneManager().LoadSceneByNameOrIndex("Town", -1, true, false), nullptr);
    EXPECT_EQ(capture.Reports().size(), 1u);
    DestroyAssetBundleFileSystem();
    DestroyAssetBundleManager();
}

// A scene bundle's preload data names the bundles its assets come from; what
// their preload tables list for those assets is loaded with the scene.
TEST_F(SceneLoadingTest, SceneBundlesLoadWhatTheirDependencyBundlesPreload)
{
    CreateAssetBundleManager();
    // The dependency bundle "materials": the asset "wall" preloads "grain".
    const std::string materials = "archive:/CAB-materials/CAB-materials";
    auto* materialsBundle = MakeStored<AssetBundle>(materials, 1, "materials bundle");
    // This name is what the scene bundle refers to below; the two strings must match for the
    // dependency to be found.
    materialsBundle->SetAssetBundleName("materials");
    dynamic_array<PPtr<Object>> table(kMemTest);
    // The table is addressed by position: wall, object 2, is entry 0 and grain, object 3, is entry
    // 1.
    table.push_back(PPtr<Object>(IdOf(materials, 2)));
    table.push_back(PPtr<Object>(IdOf(materials, 3)));
    materialsBundle->SetPreloadTable(table);
    AssetBundle::ContainerEntry wall;
    wall.first = "assets/wall.mat";
    // The asset's part of the table starts at 0 and is 2 long, so it covers entries 0 and 1.
    // Loading wall through the bundle therefore brings in grain too.
    wall.second.preloadIndex = 0;
    wall.second.preloadSize = 2;
    wall.second.asset = PPtr<Object>(IdOf(materials, 2));
    materialsBundle->SetContainer({wall});
    const std::string materialsBytes =
        WriteToMemory(materials, {{1, materialsBundle},
                                  {2, MakeStored(GetBuiltinType(BuiltinType::Texture2D), materials, 2, "wall")},
                                  {3, MakeStored(GetBuiltinType(BuiltinType::Texture2D), materials, 3, "grain")}});

    // The scene bundle: its preload data lists "wall" and depends on "materials".
    const std::string shared = "archive:/BuildPlayer-Depot/BuildPlayer-Depot.sharedAssets";
    const std::string level = "archive:/BuildPlayer-Depot/BuildPlayer-Depot";
    auto* preload = MakeStored<PreloadData>(shared, 1, "preload");
    // Names wall but not grain, so if grain gets loaded, it can only have come by way of the
    // preload table of materials.
    preload->m_Assets.push_back(PPtr<Object>(IdOf(materials, 2)));
    preload->m_Dependencies.push_back(core::string("materials"));
    auto* sceneBundle = MakeStored<AssetBundle>(shared, 2, "depot bundle");
    sceneBundle->SetIsStreamedSceneAssetBundle(true);
    AssetBundle::ContainerEntry scene;
    scene.first = "Assets/Levels/Depot.ombra";
    sceneBundle->SetContainer({scene});
    sceneBundle->SetDependencies({core::string("materials")});
    const std::string sharedBytes = WriteToMemory(shared, {{1, preload}, {2, sceneBundle}});
    auto* gameObject = MakeStored<GameObject>(level, 1, "Depot");
    auto* transform = MakeStored<Transform>(level, 2);
    gameObject->AttachComponentWithoutNotification(transform);
    const std::string levelBytes = WriteToMemory(level, {{1, gameObject}, {2, transform}});

    struct Packed
    {
        std::string file;
        std::vector<std::pair<std::string, std::string>> nodes;
    };
    // Both bundles are loaded before the scene is requested, the dependency first. The order of
    // the nodes is also the order in which their bytes are joined.
    const Packed archives[] = {
        {"materials.bundle", {{"CAB-materials", materialsBytes}}},
        {"depot.bundle", {{"BuildPlayer-Depot.sharedAssets", sharedBytes}, {"BuildPlayer-Depot", levelBytes}}},
    };
    std::vector<AssetBundleLoadFromAsyncOperation*> loads;
    for (const Packed& packed : archives)
    {
        const std::string path = DataFolder() + "/" + packed.file;
        std::string data;
        for (const auto& node : packed.nodes)
            data += node.second;
        ArchiveWriter writer;
        ASSERT_TRUE(writer.Create(path.c_str(), false));
        ASSERT_TRUE(writer.BeginBlock(false, kCompressionLz4, 1, 16384));
        ASSERT_TRUE(writer.AddData(data.data(), data.size()));
        // Runs along the joined data: each node starts where the one before it ended, so for the
        // depot bundle the shared assets start at 0 and the level at their size.
        uint64_t offset = 0;
        for (const auto& node : packed.nodes)
        {
            ASSERT_TRUE(writer.AddNode(node.first.c_str(), kArchiveNodeSerializedFile, offset, node.second.size()));
            offset += node.second.size();
        }
        ASSERT_TRUE(writer.Finalize(nullptr));
        auto* load = new AssetBundleLoadFromAsyncOperation(packed.file.c_str());
        ASSERT_EQ(load->InitializeArchive(core::string(path.c_str()), 0),
                  AssetBundleLoadFromAsyncOperation::kArchiveOpened);
        load->IntegrateMainThread();
        ASSERT_NE(InstanceIDToObject(load->GetBundleInstanceID()), nullptr) << packed.file;
        loads.push_back(load);
    }
    // Without this check, finding grain live after the scene load would not prove that the scene
    // load brought it in.
    EXPECT_EQ(Live(IdOf(materials, 3)), nullptr) << "loading a bundle loads none of its assets";

    LoadSceneOperation* operation = GetSceneManager().LoadSceneByNameOrIndex("Depot", -1, true, true);
    ASSERT_NE(operation, nullptr);
    GetPreloadManager().WaitForAllOperations();
    EXPECT_EQ(operation->GetResult(), 0);
    EXPECT_EQ(RootNames(operation->GetScene()), (std::vector<std::string>{"Depot"}));
    EXPECT_NE(Live(IdOf(materials, 2)), nullptr) << "the scene's own preload list";
    EXPECT_NE(Live(IdOf(materials, 3)), nullptr) << "what the dependency bundle preloads with it";
    operation->Release();

    // Goes backwards, so the scene bundle is unloaded before the bundle it depends on.
    for (auto it = loads.rbegin(); it != loads.rend(); ++it)
    {
        // Only the load operations were kept, so the bundle is looked up again by its id, which
        // must happen before the operation is released.
        UnloadAssetBundle(static_cast<AssetBundle*>(InstanceIDToObject((*it)->GetBundleInstanceID())), false);
        (*it)->Release();
        (*it)->Release();
    }
    // The file system and the manager are taken down after the bundles that were loaded through
    // them.
    DestroyAssetBundleFileSystem();
    DestroyAssetBundleManager();
}
}  // namespace scene_loading_tests
