/*
 * Checks BuildSettings: looking up scenes by index, name and path, the two scene path conversions,
 * the engine version check, the hash lookups and the stored flags. Lookup tests use an object that
 * MakeBuild installs as the manager and wakes. The others fill an object, pass it through
 * RoundTrip, which writes, reads and wakes it, and inspect the copy. Scene names are compared
 * without regard to case, and failed lookups give an empty string, -1 or a default hash instead of
 * an error.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/ObjectModel/Types/TypeRegistry.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Tests/PlayerTestFixture.h"

namespace build_settings_tests
{
using player_test::PlayerTest;

class BuildSettingsTest : public PlayerTest
{
protected:
    // Scenes and version are set before AwakeFromLoad so that it runs on complete data, as it
    // would after a read.
    BuildSettings* MakeBuild(std::initializer_list<const char*> scenes)
    {
        BuildSettings* build = Install<BuildSettings>(ManagerIndex::BuildSettings);
        for (const char* scene : scenes)
            build->scenes.push_back(scene);
        build->m_Version = "5.6.3f1";
        build->AwakeFromLoad(kAwakeFromStoredFile);
        return build;
    }
    // The settings written and read back (plain reader).
    BuildSettings* RoundTrip(BuildSettings& written)
    {
        const dynamic_array<uint8_t> bytes = player_test::WriteObject(written, 0);
        BuildSettings* read = Make<BuildSettings>();
        // A gtest ASSERT cannot be used in a function that returns a value, so a failed read is
        // recorded here and the helper carries on.
        EXPECT_TRUE(player_test::ReadObject<BinaryReadTransfer>(*read, bytes, 0));
        read->AwakeFromLoad(kAwakeFromStoredFile);
        return read;
    }
};

TEST_F(BuildSettingsTest, LevelNamesFollowTheSceneList)
{
    BuildSettings* build = MakeBuild({"Assets/A.ombra", "Assets/B.ombra", "Assets/C.ombra"});
    EXPECT_EQ(build->GetLevelFileName(0), "level0");
    EXPECT_EQ(build->GetLevelFileName(2), "level2");
    // Index 3 equals the scene count and is the first one out of range; it gives an empty name,
    // not "level3".
    EXPECT_EQ(build->GetLevelFileName(3), "");
    EXPECT_EQ(build->GetLevelPathName(1), "Assets/B.ombra");
    EXPECT_EQ(build->GetLevelPathName(-1), "");
    EXPECT_EQ(build->GetLevelPathName(3), "");
}

TEST_F(BuildSettingsTest, SceneIndexByNameShortPathOrFullPath)
{
    // Two scenes share the name Main. The bare name "main" finds the first of them, index 1, and
    // the second needs its folder, as in "Other/Main".
    BuildSettings* build = MakeBuild({"Assets/Menu.ombra", "Assets/Scenes/Main.ombra", "Assets/Other/Main.ombra"});
    struct Case
    {
        const char* name;
        int index;
    };
    // A name must match in full: "Mai" finds nothing although it begins "Main". An empty name
    // gives -1 and not the first scene.
    const Case cases[] = {
        {"main", 1}, {"Scenes/Main", 1}, {"assets/scenes/main.ombra", 1}, {"Other/Main", 2},
        {"Menu", 0}, {"Mai", -1},        {"Scenes/Main.ombra", -1},  // the short form has no extension
        {"", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(build->GetSceneIndex(c.name), c.index) << c.name;
}

TEST_F(BuildSettingsTest, ScenePathForms)
{
    struct Case
    {
        const char* name;
        const char* scenePath;
        const char* withoutAssets;
    };
    // The folder and the extension are added just where they are missing, and they are recognised
    // in either case while the caller's spelling is kept: "Level.OMBRA" gains "Assets/" but no
    // second extension. Stripping removes the final ".ombra" alone, so "A.b.ombra" becomes "A.b".
    const Case cases[] = {
        {"Scenes/Main", "Assets/Scenes/Main.ombra", "Scenes/Main"},
        {"assets/scenes/main", "assets/scenes/main.ombra", "scenes/main"},
        {"Level.OMBRA", "Assets/Level.OMBRA", "Level"},
        {"Assets/Deep/A.b.ombra", "Assets/Deep/A.b.ombra", "Deep/A.b"},
    };
    for (const Case& c : cases)
    {
        // Wrapping the result in std::string makes EXPECT_EQ compare text and not addresses.
        EXPECT_EQ(std::string(ConvertToScenePath(c.name).c_str()), c.scenePath) << c.name;
        EXPECT_EQ(std::string(GetScenePathWithoutAssetsFolder(c.name).c_str()), c.withoutAssets) << c.name;
    }
}

TEST_F(BuildSettingsTest, VersionCheckRefusesBuildsOfOlderEngines)
{
    struct Case
    {
        const char* version;
        bool compatible;
    };
    // The limit lies between 4.7.2f1 and 5.0.0a1, so even an alpha of 5.0.0 is accepted. The 2017
    // row shows that the major number is compared as a number; as text, "2017" would sort before
    // "5".
    const Case cases[] = {
        {"4.7.2f1", false},   {"5.0.0a1", true}, {"5.0.0", true},
        {"5.0.0b3", true},    {"1.6.0", false},  // the default: data without the field is refused
        {"2017.1.0f3", true},
    };
    for (const Case& c : cases)
    {
        BuildSettings* build = Make<BuildSettings>();
        build->m_Version = c.version;
        ReportCapture reports;
        BuildSettings* read = RoundTrip(*build);
        EXPECT_EQ(read->IsCompatible(), c.compatible) << c.version;
        // The count covers reading, waking and the IsCompatible call above, so a refused version
        // must be reported exactly once over all three.
        EXPECT_EQ(reports.Count("Incompatible build settings."), c.compatible ? 0 : 1) << c.version;
    }
}

TEST_F(BuildSettingsTest, HashesAreSortedAfterReadingAndFoundByBinarySearch)
{
    BuildSettings* build = Make<BuildSettings>();
    build->m_Version = "5.6.3f1";
    Hash128 a, b, c;
    // The first words make the order b (1), c (2), a (3).
    a.u64[0] = 3;
    b.u64[0] = 1;
    c.u64[0] = 2;
    // The keys are stored as a, b, c, which is 3, 1, 2 and so not sorted. A binary search on them
    // is reliable only if loading has sorted them to b, c, a.
    build->scriptHashes.entries = {{a, c}, {b, a}, {c, b}};
    ClassHashEntry camera;
    camera.first = TypeOf<GameObject>();
    camera.second = a;
    ClassHashEntry unknown;
    // Asking the registry again for the same unregistered number, as the lookup below does, has to
    // lead to this entry, so hashes of types the engine does not know stay reachable.
    unknown.first = GetTypeRegistry()->GetUnregisteredType(777777);
    unknown.second = b;
    build->runtimeClassHashes.entries = {unknown, camera};

    BuildSettings* read = RoundTrip(*build);
    EXPECT_EQ(read->GetScriptHash(b), a);
    EXPECT_EQ(read->GetScriptHash(a), c);
    // A key without an entry yields a default Hash128, as does the Transform type below.
    EXPECT_EQ(read->GetScriptHash(Hash128()), Hash128());
    EXPECT_EQ(read->GetClassHash(TypeOf<GameObject>()), a);
    EXPECT_EQ(read->GetClassHash(GetTypeRegistry()->GetUnregisteredType(777777)), b);
    EXPECT_EQ(read->GetClassHash(TypeOf<Transform>()), Hash128());
    // The strict comparison also fails on two equal neighbouring keys.
    for (size_t i = 1; i < read->scriptHashes.entries.size(); ++i)
        EXPECT_TRUE(read->scriptHashes.entries[i - 1].first < read->scriptHashes.entries[i].first);
}

TEST_F(BuildSettingsTest, StoredFlagsKeepTheirPlaces)
{
    BuildSettings* build = Make<BuildSettings>();
    build->m_Version = "5.6.3f1";
    // These flags are changed while the shadow and debug flags are left alone and expected to be
    // true. A flag read from its neighbour's place would therefore show a wrong value.
    build->hasSoftShadows = false;
    build->usesOnMouseEvents = false;
    // Slot 6 is set and slot 5 is not, which reveals a shift by one within the array.
    build->unusedFlags[6] = true;
    build->m_GraphicsAPIs.push_back(11);
    build->m_GraphicsAPIs.push_back(16);
    build->m_AuthToken = "token";
    BuildSettings* read = RoundTrip(*build);
    EXPECT_FALSE(read->GetHasSoftShadows());
    EXPECT_TRUE(read->GetHasShadows());
    EXPECT_FALSE(read->GetUsesOnMouseEvents());
    EXPECT_TRUE(read->GetIsDebugBuild());
    EXPECT_TRUE(read->unusedFlags[6]);
    EXPECT_FALSE(read->unusedFlags[5]);
    ASSERT_EQ(read->GetGraphicsAPIs().size(), 2u);
    EXPECT_EQ(read->GetGraphicsAPIs()[1], 16);
    EXPECT_EQ(read->GetAuthToken(), "token");
}
}  // namespace build_settings_tests
