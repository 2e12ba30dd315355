/*
 * Exercises the asset bundle manager with bundles built in memory: lookup of plain bundles by
 * name, lookup of streamed scenes by name or path, and collection of the objects to preload with
 * an asset. A test makes bundles, gives scene bundles a real archive where a mount path is needed,
 * registers them and queries the manager. The manager comes from a global getter and so outlives a
 * single test, which is why the fixture records registered bundles and opened readers for TearDown
 * to undo. The preload tests add helpers that build slices and compare lists of object ids.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundle.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleManager.h"
#include "Runtime/FileSystem/AssetBundles/Tests/AssetBundleTestFixture.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"

namespace asset_bundle_manager_tests
{
// Tests register through Register() and attach readers through GiveArchive(), because TearDown
// undoes just what those two record. A bundle registered directly on the manager would not be
// unregistered by this class.
class AssetBundleManagerTest : public AssetBundleTestSupport::AssetBundleTest
{
protected:
    // Bundles leave the manager first, while the readers they point to are still open; then the
    // files are closed and the references dropped, and the base fixture finishes last. A test may
    // already have unregistered a bundle, as the name test does with `shared`, so
    // UnregisterAssetBundle has to accept a bundle that is no longer registered.
    void TearDown() override
    {
        for (AssetBundle* bundle : m_Registered)
            Manager().UnregisterAssetBundle(bundle);
        for (ArchiveStorageReader* reader : m_Readers)
        {
            reader->ReleaseFile();
            reader->Release();
        }
        AssetBundleTest::TearDown();
    }

    static AssetBundleManager& Manager() { return *GetAssetBundleManager(); }

    // The entries carry a path and default asset info, which is enough for name and scene lookups.
    // BuildAssetLookup follows SetContainer because the index is derived from the container; a
    // test that replaces the container has to build the index again.
    AssetBundle* MakeBundle(const char* objectName, const char* bundleName, bool scenes,
                            const std::vector<const char*>& paths)
    {
        AssetBundle* bundle = static_cast<AssetBundle*>(
            Object::Produce(TypeOf<AssetBundle>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        bundle->SetName(objectName);
        bundle->SetAssetBundleName(bundleName);
        bundle->SetIsStreamedSceneAssetBundle(scenes);
        std::vector<AssetBundle::ContainerEntry> entries;
        for (const char* path : paths)
        {
            AssetBundle::ContainerEntry entry;
            entry.first = path;
            entries.push_back(entry);
        }
        bundle->SetContainer(entries);
        bundle->BuildAssetLookup();
        return bundle;
    }

    void Register(AssetBundle* bundle)
    {
        Manager().RegisterAssetBundle(bundle);
        m_Registered.push_back(bundle);
    }

    // Gives the bundle an opened archive whose first node is `firstNode`.
    void GiveArchive(AssetBundle* bundle, const std::string& firstNode)
    {
        // The file is named after the node, so two archives in one test need different first
        // nodes, such as "CAB-first" and "CAB-second".
        const std::string path = PathOf(firstNode + ".bundle");
        WriteBundleArchive(path, {{firstNode, "scene data", 4}});
        ArchiveStorageReader* reader = OMBRA_NEW(ArchiveStorageReader, kMemFile)();
        // ASSERT_EQ returns from this helper alone: after a failed open the test goes on, with a
        // bundle that was given no reader.
        ASSERT_EQ(reader->Open(path.c_str(), 0), 0);
        m_Readers.push_back(reader);
        bundle->SetArchiveReader(reader);
    }

    AssetBundle* FindByName(const char* name)
    {
        // The lookup runs under the manager's read lock, which is released on return. The tests
        // then compare the pointer on the same thread that registers and unregisters bundles.
        ReadWriteLock::AutoReadLock lock(Manager().GetLock());
        return Manager().FindAssetBundleByName(name);
    }

    // A bundle stays listed here even after a test unregisters it directly.
    std::vector<AssetBundle*> m_Registered;
    std::vector<ArchiveStorageReader*> m_Readers;
};

// Lookup needs the whole AssetBundle name, not the object name and not a prefix: "shar" misses
// "shared". A scene bundle is not found this way even though it has the name "levels".
TEST_F(AssetBundleManagerTest, NonSceneBundlesAreFoundByTheirName)
{
    AssetBundle* shared = MakeBundle("shared object", "shared", false, {"a"});
    AssetBundle* ui = MakeBundle("ui object", "ui", false, {"b"});
    AssetBundle* scenes = MakeBundle("scene object", "levels", true, {"Assets/Town.ombra"});
    Register(ui);
    Register(shared);
    Register(scenes);
    EXPECT_EQ(FindByName("shared"), shared);
    EXPECT_EQ(FindByName("ui"), ui);
    EXPECT_EQ(FindByName("levels"), nullptr);
    EXPECT_EQ(FindByName("shar"), nullptr);

    // A second bundle of one name takes the entry over; unregistering either removes it.
    AssetBundle* newer = MakeBundle("newer object", "shared", false, {"c"});
    Register(newer);
    EXPECT_EQ(FindByName("shared"), newer);
    // The entry now points to `newer`, yet unregistering the older bundle clears it, because
    // removal goes by name. `newer` is still registered but can no longer be found by name.
    Manager().UnregisterAssetBundle(shared);
    EXPECT_EQ(FindByName("shared"), nullptr);
    EXPECT_EQ(FindByName("ui"), ui);
}

// "Town" by name, "Levels/Town" by path; not "town", and a path in another
// case is looked up as written.
TEST_F(AssetBundleManagerTest, ScenesAreFoundByNameAndByPath)
{
    AssetBundle* bundle = MakeBundle("town bundle", "", true, {"Assets/Levels/Town.ombra"});
    GiveArchive(bundle, "BuildPlayer-Town.sharedAssets");
    Register(bundle);
    struct Case
    {
        const char* scene;
        bool found;
    };
    // One stored path answers to the bare scene name, to the path without "Assets/" and to either
    // path form with its extension.
    const Case cases[] = {
        {"Town", true},
        {"Levels/Town", true},
        {"Assets/Levels/Town.ombra", true},
        {"Levels/Town.ombra", true},
        {"town", false},
        {"assets/levels/town.OMBRA", false},
        {"Village", false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.scene);
        // Both strings are created anew for each case, so a result cannot carry over from the case
        // before.
        core::string scenePath = "unchanged";
        core::string archivePath;
        EXPECT_EQ(Manager().GetStreamedScenePath(test.scene, scenePath, archivePath), test.found);
        if (!test.found)
            continue;
        EXPECT_EQ(scenePath, core::string("Assets/Levels/Town.ombra"));
        // The directory comes from the archive's first node without ".sharedAssets"; the last part
        // is "BuildPlayer-" plus the scene name. They look alike here, but a node "CAB-first"
        // gives "archive:/CAB-first/BuildPlayer-Town".
        EXPECT_EQ(archivePath, core::string("archive:/BuildPlayer-Town/BuildPlayer-Town"));
    }
}

// The scene is registered and its path is filled in, but with no archive there is no mount path
// and the call returns false. Callers must go by the return value, not by a non-empty scene path.
TEST_F(AssetBundleManagerTest, SceneBundleWithoutAnOpenArchiveIsNotStreamed)
{
    Register(MakeBundle("town bundle", "", true, {"Assets/Town.ombra"}));
    core::string scenePath, archivePath;
    EXPECT_FALSE(Manager().GetStreamedScenePath("Town", scenePath, archivePath));
    EXPECT_EQ(scenePath, core::string("Assets/Town.ombra"));
    EXPECT_TRUE(archivePath.empty());
}

// Two bundles with the same scene path: one warning, the first keeps it, and
// unregistering the second leaves the first's entries alone.
TEST_F(AssetBundleManagerTest, DuplicateSceneWarnsAndKeepsTheFirstBundle)
{
    AssetBundle* first = MakeBundle("first", "", true, {"Assets/Town.ombra"});
    AssetBundle* second = MakeBundle("second", "", true, {"Assets/Town.ombra"});
    GiveArchive(first, "CAB-first");
    GiveArchive(second, "CAB-second");
    Register(first);
    {
        // The capture starts after the first registration and covers the second alone, so the
        // single report belongs to the duplicate.
        ReportCapture reports;
        Register(second);
        ASSERT_EQ(reports.Reports().size(), 1u);
        // The warning identifies the bundles by object name; their AssetBundle names are both
        // empty here.
        EXPECT_EQ(reports.Reports()[0].message,
                  "Scene 'Assets/Town.ombra' from AssetBundle 'second' is already registered with another AssetBundle "
                  "'first'.");
        EXPECT_EQ(reports.Reports()[0].mode, kModeWarning);
    }
    Manager().UnregisterAssetBundle(second);
    core::string scenePath, archivePath;
    ASSERT_TRUE(Manager().GetStreamedScenePath("Town", scenePath, archivePath));
    EXPECT_EQ(archivePath, core::string("archive:/CAB-first/BuildPlayer-Town"));
    ASSERT_TRUE(Manager().GetStreamedScenePath("Assets/Town.ombra", scenePath, archivePath));
    Manager().UnregisterAssetBundle(first);
    EXPECT_FALSE(Manager().GetStreamedScenePath("Town", scenePath, archivePath));
}

// Builds preload tables for bundles and runs the manager's collection over them. The bundles can
// be made with an empty container first, since each test sets table, container and index itself.
class PreloadCollectionTest : public AssetBundleManagerTest
{
protected:
    // The id of an object stored in a file (never live in these tests).
    static int32_t StoredID(const char* file, int64_t pathID)
    {
        return GetPersistentManager()->GetInstanceIDFromPathAndFileID(core::string(file), pathID);
    }

    // Appends the slice to the shared table and records where it starts, so the start must be read
    // before the ids are pushed. For bundle b below, "material" gets index 0 and size 2, then
    // "texture" gets index 2 and size 1.
    static void SetAsset(AssetBundle* bundle, const char* path, int32_t asset, const std::vector<int32_t>& slice,
                         dynamic_array<PPtr<Object>>& table, std::vector<AssetBundle::ContainerEntry>& entries)
    {
        AssetBundle::ContainerEntry entry;
        entry.first = path;
        entry.second.preloadIndex = int32_t(table.size());
        entry.second.preloadSize = int32_t(slice.size());
        entry.second.asset = PPtr<Object>(asset);
        for (int32_t id : slice)
            table.push_back(PPtr<Object>(id));
        entries.push_back(entry);
    }

    static std::vector<int32_t> Collect(AssetBundle* bundle, const std::vector<const char*>& dependencies,
                                        const std::vector<int32_t>& ids, bool scriptsOnly = false)
    {
        std::vector<PooledString> names;
        for (const char* name : dependencies)
            names.emplace_back(name, kMemString);
        dynamic_array<int32_t> list(kMemTest);
        for (int32_t id : ids)
            list.push_back(id);
        // The list is both input and output: it goes in with the requested ids and comes back
        // holding the collected ones.
        Manager().CollectPreloadObjects(bundle, names, list, scriptsOnly, false);
        return std::vector<int32_t>(list.begin(), list.end());
    }
};

// An asset's slice lists an asset of a dependency, whose slice is followed in
// turn; the result is in file order.
TEST_F(PreloadCollectionTest, SlicesAreFollowedThroughDependencies)
{
    const int32_t scene = StoredID("archive:/CAB-a/CAB-a", 1);
    const int32_t mesh = StoredID("archive:/CAB-a/CAB-a", 5);
    const int32_t material = StoredID("archive:/CAB-b/CAB-b", 2);
    const int32_t texture = StoredID("archive:/CAB-b/CAB-b", 3);
    const int32_t shader = StoredID("archive:/CAB-b/CAB-b", 9);

    AssetBundle* a = MakeBundle("a", "a", false, {});
    AssetBundle* b = MakeBundle("b", "b", false, {});
    dynamic_array<PPtr<Object>> tableA(kMemTest), tableB(kMemTest);
    std::vector<AssetBundle::ContainerEntry> entriesA, entriesB;
    SetAsset(a, "scene", scene, {mesh, material}, tableA, entriesA);
    SetAsset(b, "material", material, {texture, shader}, tableB, entriesB);
    SetAsset(b, "texture", texture, {material}, tableB, entriesB);  // a cycle back
    a->SetPreloadTable(tableA);
    a->SetContainer(entriesA);
    a->SetDependencies({core::string("missing"), core::string("b")});
    a->BuildAssetLookup();
    b->SetPreloadTable(tableB);
    b->SetContainer(entriesB);
    b->BuildAssetLookup();
    Register(a);
    Register(b);

    // `scene` brings in mesh and material, material is an asset of b and brings in texture and
    // shader, and texture leads back to material, which is already collected. The name "missing"
    // matches no registered bundle and does not stop the search in "b".
    EXPECT_EQ(Collect(a, {"missing", "b"}, {scene}), (std::vector<int32_t>{scene, mesh, material, texture, shader}));
    // Found through the dependency list alone, without a bundle.
    EXPECT_EQ(Collect(nullptr, {"b"}, {texture}), (std::vector<int32_t>{material, texture, shader}));
    // No script among them.
    EXPECT_TRUE(Collect(a, {"b"}, {scene}, true).empty());
}

// Objects already in memory are not expanded; the ids come back sorted.
TEST_F(PreloadCollectionTest, LoadedObjectsAreNotExpanded)
{
    AssetBundle* loaded = MakeBundle("live asset", "x", false, {});
    const int32_t live = loaded->GetInstanceID();
    const int32_t extra = StoredID("archive:/CAB-c/CAB-c", 4);
    dynamic_array<PPtr<Object>> table(kMemTest);
    std::vector<AssetBundle::ContainerEntry> entries;
    SetAsset(loaded, "self", live, {extra}, table, entries);
    loaded->SetPreloadTable(table);
    loaded->SetContainer(entries);
    loaded->BuildAssetLookup();
    // `live` is the bundle object itself, so it is in memory and its slice with `extra` is not
    // followed. The id passed twice comes back once.
    const std::vector<int32_t> result = Collect(loaded, {}, {live, live});
    EXPECT_EQ(result, (std::vector<int32_t>{live}));
}

}  // namespace asset_bundle_manager_tests
