/*
 * Checks how resource paths lead to objects and how an asset's dependencies are loaded before it.
 * The manager holds two lists: path keys with object ids, where a key may occur more than once,
 * and objects with the ids they depend on. Paths are looked up as a range of equal keys, from
 * which FindResourceAtPath picks by a type query; dependencies are walked by PreloadDependencies.
 * The early tests need no stored files and use bare ids, while the last one writes real objects
 * and follows the order in which they awake.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Player/Resources/ResourceManager.h"
#include "Runtime/Player/Tests/PlayerDataTestSupport.h"
#include "Runtime/Player/Tests/PlayerTestFixture.h"

namespace resource_manager_tests
{
using player_data_test::AssetStandIn;
using player_data_test::PlayerDataTest;
using player_test::PlayerTest;

// Flattens a range into ids, in container order. The range is half open, so an unknown path, whose
// two ends are equal, gives an empty vector.
std::vector<int32_t> IdsOf(ResourceManager::Range range)
{
    std::vector<int32_t> ids;
    for (const ResourceManager::Entry* entry = range.first; entry != range.second; ++entry)
        ids.push_back(entry->second.GetInstanceID());
    return ids;
}

class ResourceManagerTest : public PlayerTest
{
protected:
    // Puts the manager into its global slot. The test that only writes and reads a manager back
    // uses Make instead and leaves the slot alone.
    ResourceManager* MakeManager() { return Install<ResourceManager>(ManagerIndex::ResourceManager); }
};

TEST_F(ResourceManagerTest, PathRangesCompareTheLowerCasePathWithStoredKeys)
{
    ResourceManager* manager = MakeManager();
    manager->AddResource("textures/logo", 10);
    // The same key is added twice with different ids. Neither replaces the other, and the lookup
    // returns both in the order added, 20 and then 22.
    manager->AddResource("data/levels", 20);
    manager->AddResource("data/levels", 22);
    manager->AddResource("Data/Upper", 30);  // stored keys are compared as stored

    struct Case
    {
        const char* path;
        std::vector<int32_t> ids;
    };
    // Only the requested path is lowered. TEXTURES/Logo becomes textures/logo and finds 10, while
    // Data/Upper becomes data/upper, which differs from the stored key, so id 30 cannot be reached
    // by either spelling. An extension is not stripped, so textures/logo.png finds nothing.
    const Case cases[] = {
        {"textures/logo", {10}},
        {"TEXTURES/Logo", {10}},
        {"textures/logo.png", {}},
        {"data/levels", {20, 22}},
        {"data/upper", {}},
        {"Data/Upper", {}},
        {"textures\\logo", {}},  // backslashes are the loader's business
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IdsOf(manager->GetPathRange(c.path)), c.ids) << c.path;
}

TEST_F(ResourceManagerTest, ReadingOrdersKeysAndDependenciesKeepingEqualKeysInStoredOrder)
{
    ResourceManager* written = Make<ResourceManager>();
    // Out of order on purpose, as a foreign writer might store them.
    written->AddResource("b", 3);
    written->AddResource("a", 1);
    written->AddResource("b", 4);
    // The dependency entries are out of order as well: object 9 is added before object 5.
    written->AddDependencies(9, dynamic_array<int32_t>{7, 8});
    written->AddDependencies(5, dynamic_array<int32_t>{6});
    dynamic_array<uint8_t> bytes = player_test::WriteObject(*written, 0);

    // A second manager reads the bytes, so what is checked below comes from the read and not from
    // the state of the writer.
    ResourceManager* read = Make<ResourceManager>();
    ASSERT_TRUE(player_test::ReadObject<BinaryReadTransfer>(*read, bytes, 0));
    std::vector<std::string> keys;
    for (const ResourceManager::Entry& entry : read->GetContainer())
        keys.push_back(std::string(entry.first.c_str()) + "=" + std::to_string(entry.second.GetInstanceID()));
    // Reading sorts by key but must keep equal keys as stored: b=3 stays ahead of b=4. The order
    // matters because the first fitting entry of a path wins in FindResourceAtPath.
    EXPECT_EQ(keys, (std::vector<std::string>{"a=1", "b=3", "b=4"}));
    ASSERT_EQ(read->GetDependentAssets().size(), 2u);
    // Dependencies are sorted by the object's id, so 5 now comes first and 9, with its two
    // dependencies 7 and 8, second.
    EXPECT_EQ(read->GetDependentAssets()[0].m_Object.GetInstanceID(), 5);
    EXPECT_EQ(read->GetDependentAssets()[1].m_Dependencies.size(), 2u);
}

TEST_F(ResourceManagerTest, StoredFormNamesAndOrder)
{
    ResourceManager* manager = MakeManager();
    // The text has one line for each node of the type tree, indented by depth. It fixes the names,
    // types and order of the stored fields, so renaming or moving a field in the manager's
    // transfer code shows up here as a difference.
    EXPECT_EQ(player_test::Shape(player_test::TreeOfObject(*manager)), "ResourceManager Base\n"
                                                                       "  map m_Container\n"
                                                                       "    Array Array\n"
                                                                       "      int size\n"
                                                                       "      pair data\n"
                                                                       "        string first\n"
                                                                       "          Array Array align\n"
                                                                       "            int size\n"
                                                                       "            char data\n"
                                                                       "        PPtr<Object> second\n"
                                                                       "          int m_FileID\n"
                                                                       "          SInt64 m_PathID\n"
                                                                       "  vector m_DependentAssets\n"
                                                                       "    Array Array\n"
                                                                       "      int size\n"
                                                                       "      ResourceManager_Dependency data\n"
                                                                       "        PPtr<Object> m_Object\n"
                                                                       "          int m_FileID\n"
                                                                       "          SInt64 m_PathID\n"
                                                                       "        vector m_Dependencies\n"
                                                                       "          Array Array\n"
                                                                       "            int size\n"
                                                                       "            PPtr<Object> data\n"
                                                                       "              int m_FileID\n"
                                                                       "              SInt64 m_PathID\n");
}

TEST_F(ResourceManagerTest, LongDependencyChainsFromDataDoNotExhaustTheStack)
{
    ResourceManager* manager = MakeManager();
    // Ids that name no object: every step looks one up and finds nothing.
    constexpr int32_t kLength = 200000;
    // Builds one chain 2, 4, 6 and so on: the last entry is 400000, which depends on 400002, an id
    // without an entry, and there the walk ends. That makes 200000 links, so a walk that called
    // itself for each link would nest that deep.
    for (int32_t id = 2; id < 2 + 2 * kLength; id += 2)
        manager->AddDependencies(id, dynamic_array<int32_t>{id + 2});
    manager->PreloadDependencies(2);
    // Reaching this line is the whole result, as running out of stack would end the process before
    // it.
    SUCCEED();
}

// Live objects only: finding by path with a type query.
class FindResourceTest : public PlayerDataTest
{
protected:
    // The three callbacks below feed the type queries: the first two test an object itself, the
    // third looks for a component on a game object and gives null if there is none. The unnamed
    // pointer is the query's user data, which they do not need.
    static bool IsNamedObject(Object& object, void*) { return object.Is<NamedObject>(); }
    static bool IsTransform(Object& object, void*) { return object.Is<Transform>(); }
    static Object* FindTransform(GameObject& gameObject, void*) { return gameObject.QueryComponent<Transform>(); }
};

TEST_F(FindResourceTest, TheFirstEntryOfTheRequestedTypeWinsAndGameObjectsOfferTheirComponents)
{
    auto* manager = Create<ResourceManager>(BuiltinType::ResourceManager);
    SetGameManager(ManagerIndex::ResourceManager, manager);
    GameObject* prefab = Create<GameObject>(BuiltinType::GameObject);
    Ombra::Component* transform = AddComponentUnchecked(*prefab, *TypeOf<Transform>());
    // Registered under an id of its own, so that the manager's entry can find it as a live object.
    Object* named =
        Object::Produce(GetBuiltinType(BuiltinType::TextAsset), 0, kMemBaseObject, ObjectCreationMode::Register);
    ASSERT_NE(named, nullptr);
    // The prefab is entered first under the shared path, so a query that accepted whatever came
    // first would return it in both lookups below.
    manager->AddResource("ui/icon", prefab->GetInstanceID());
    manager->AddResource("ui/icon", named->GetInstanceID());
    // No object with this id is created here, so the path has an entry that leads nowhere.
    manager->AddResource("ui/gone", -99998);

    // The members are the object test, the component finder and the user data. Without a finder,
    // as in the first query, a game object can match only as itself.
    const ResourceTypeQuery namedQuery{&IsNamedObject, nullptr, nullptr};
    const ResourceTypeQuery transformQuery{&IsTransform, &FindTransform, nullptr};
    // The path is given with a backslash and capitals and still finds ui/icon, so this function
    // converts separators, which GetPathRange does not. The prefab fails the test and the second
    // entry is returned.
    EXPECT_EQ(FindResourceAtPath("UI\\Icon", namedQuery), named);
    // The prefab is not a transform itself, but the finder gets the transform from it, so the
    // first entry already answers the query.
    EXPECT_EQ(FindResourceAtPath("ui/icon", transformQuery), transform);
    // An entry whose object is missing and a path without entries both end in null.
    EXPECT_EQ(FindResourceAtPath("ui/gone", namedQuery), nullptr);
    EXPECT_EQ(FindResourceAtPath("ui/none", namedQuery), nullptr);
}

// Dependencies loaded from a stored file.
class ResourceDependencyTest : public PlayerDataTest
{
};

TEST_F(ResourceDependencyTest, ScriptsLoadFirstThenEverythingOnceEachAndCyclesEnd)
{
    const std::string file = "resources.assets";
    // Ids are worked out from the file name and the id within the file, so they can be used in
    // dependency lists before anything is loaded.
    const int32_t asset = IdOf(file, 1), script1 = IdOf(file, 2), texture = IdOf(file, 3), other = IdOf(file, 4),
                  script2 = IdOf(file, 5);
    WriteFile(file, {{1, MakeStored(GetBuiltinType(BuiltinType::Material), file, 1, "asset")},
                     {2, MakeStored(GetBuiltinType(BuiltinType::QuarnScript), file, 2, "script1")},
                     {3, MakeStored(GetBuiltinType(BuiltinType::Texture2D), file, 3, "texture")},
                     {4, MakeStored(GetBuiltinType(BuiltinType::Material), file, 4, "other")},
                     {5, MakeStored(GetBuiltinType(BuiltinType::QuarnScript), file, 5, "script2")}});

    ResourceManager* manager = static_cast<ResourceManager*>(
        Object::Produce(TypeOf<ResourceManager>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    SetGameManager(ManagerIndex::ResourceManager, manager);
    // Only the asset and other have dependency entries; script2 can be reached only through other.
    manager->AddDependencies(asset, dynamic_array<int32_t>{script1, texture, other});
    manager->AddDependencies(other, dynamic_array<int32_t>{script2, asset});  // a cycle back to the asset

    manager->PreloadDependencies(asset);

    // The asset leads to script1, texture and other, and other leads to script2 and back to the
    // asset. Although script2 is found last, it awakes before the texture, so the whole set must
    // be gathered before the rest is loaded. Within each group the order of discovery holds, the
    // asset comes after what it needs, and the cycle does not bring it in twice.
    EXPECT_EQ(
        player_data_test::g_AssetAwakeLog,
        (std::vector<std::string>{"awake script1", "awake script2", "awake texture", "awake other", "awake asset"}));
    for (int32_t id : {asset, script1, texture, other, script2})
        EXPECT_NE(Live(id), nullptr) << id;
}
}  // namespace resource_manager_tests
