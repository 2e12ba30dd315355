/*
 * Checks the AssetBundle object itself: its defaults, its stored layout, reading of older layouts,
 * its preload index, scene paths, reference remapping, and the mount names derived from an
 * archive's first node. Most tests start from one filled bundle whose container is deliberately
 * out of order and lists an asset twice, then compare what comes back. Two local structs write the
 * older layouts, which the current class then reads. Slices point into the preload table and the
 * asset index is derived from the container, so both must be in place before preload lookups are
 * compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/CoreServices/Serialize/StoredMap.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundle.h"
#include "Runtime/FileSystem/AssetBundles/Tests/AssetBundleTestFixture.h"
#include "Runtime/Persistence/Tests/ObjectModelTransfers/ObjectTransferTestSupport.h"

namespace asset_bundle_object_tests
{
using object_transfer_test::CheckedRead;
using object_transfer_test::TreeOfValue;
using object_transfer_test::Write;

// Index and size select the range [index, index + size) of the preload table. Nothing is checked
// here, so tests can also build ranges that do not fit the table.
AssetInfo Info(int32_t index, int32_t size, int32_t asset)
{
    AssetInfo info;
    info.preloadIndex = index;
    info.preloadSize = size;
    info.asset = PPtr<Object>(asset);
    return info;
}

AssetBundle::ContainerEntry Entry(const char* path, const AssetInfo& info)
{
    AssetBundle::ContainerEntry entry;
    entry.first = path;
    entry.second = info;
    return entry;
}

// The first stored form: assets by path and the main asset as plain references.
struct StoredVersion1
{
    DECLARE_SERIALIZE(AssetBundle)
    core::string m_Name;
    // Version 1 has no preload slice beside an asset, so a reader of the current class has to
    // supply index 0 and size 0.
    StoredMap<StoredPair<core::string, PPtr<Object>>> m_Container;
    PPtr<Object> m_MainAsset;
};
// The order of the transfers is the stored order, and the version number marks the layout as an
// old one. Both must stay as they are, or the test no longer covers data of version 1.
template <class TransferFunction>
void StoredVersion1::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    TRANSFER(m_Name);
    TRANSFER(m_Container);
    TRANSFER(m_MainAsset);
}

// The second: version 3 without m_RuntimeCompatibility.
struct StoredVersion2
{
    DECLARE_SERIALIZE(AssetBundle)
    core::string m_Name;
    dynamic_array<PPtr<Object>> m_PreloadTable;
    StoredMap<StoredPair<core::string, AssetInfo>> m_Container;
    AssetInfo m_MainAsset;
    core::string m_AssetBundleName;
    std::vector<core::string> m_Dependencies;
    bool m_IsStreamedSceneAssetBundle = false;
};
template <class TransferFunction>
void StoredVersion2::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TRANSFER(m_Name);
    TRANSFER(m_PreloadTable);
    TRANSFER(m_Container);
    TRANSFER(m_MainAsset);
    TRANSFER(m_AssetBundleName);
    TRANSFER(m_Dependencies);
    TRANSFER(m_IsStreamedSceneAssetBundle);
    // The flag takes one byte; aligning afterwards pads it to four.
    transfer.Align();
}

// Adds builders and small accessors to the shared bundle fixture. The accessors copy results into
// standard vectors, so that a test can compare a whole list in one expectation.
class AssetBundleObjectTest : public AssetBundleTestSupport::AssetBundleTest
{
protected:
    static AssetBundle* Make()
    {
        return static_cast<AssetBundle*>(
            Object::Produce(TypeOf<AssetBundle>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    }

    // A bundle with a preload table of five objects and three assets; asset
    // 102 is listed under "b" and "a".
    static AssetBundle* MakeFilled()
    {
        AssetBundle* bundle = Make();
        bundle->SetName("town");
        dynamic_array<PPtr<Object>> table(kMemTest);
        for (int32_t id : {200, 202, 204, 206, 208})
            table.push_back(PPtr<Object>(id));
        bundle->SetPreloadTable(table);
        // Sorted by key this becomes "a" (0, 3), "b" (3, 2), "c" (0, 1) and "c" (1, 1). With the
        // five-entry table, "a" covers 200 to 204 and "b" covers 206 and 208.
        bundle->SetContainer({Entry("b", Info(3, 2, 102)), Entry("c", Info(0, 1, 104)), Entry("a", Info(0, 3, 102)),
                              Entry("c", Info(1, 1, 106))});
        bundle->SetMainAsset(Info(0, 3, 102));
        bundle->SetAssetBundleName("town-bundle");
        bundle->SetDependencies({core::string("shared"), core::string("ui")});
        // Comes after the container is set, because the index maps an asset id to its container
        // entry.
        bundle->BuildAssetLookup();
        return bundle;
    }

    // Returns the keys in container order with duplicates kept, so it shows the sorting as well as
    // the content.
    static std::vector<std::string> Keys(const AssetBundle& bundle)
    {
        std::vector<std::string> keys;
        for (const AssetBundle::ContainerEntry& entry : bundle.GetContainer())
            keys.push_back(entry.first.c_str());
        return keys;
    }

    // `found` separates an indexed asset with an empty slice from an id that is not indexed; the
    // returned list is empty in both cases.
    static std::vector<int32_t> Preload(const AssetBundle& bundle, int32_t asset, bool* found = nullptr)
    {
        dynamic_array<int32_t> ids(kMemTest);
        const bool result = bundle.AppendPreloadObjects(asset, ids);
        if (found != nullptr)
            *found = result;
        return std::vector<int32_t>(ids.begin(), ids.end());
    }
};

// Looks at a bundle before any setter runs. A new bundle starts with compatibility 1, whereas one
// read from an older stored form ends up with 0.
TEST_F(AssetBundleObjectTest, NewBundleIsHiddenAndCompatible)
{
    AssetBundle* bundle = Make();
    EXPECT_EQ(bundle->GetHideFlags(), 61);
    EXPECT_EQ(bundle->GetRuntimeCompatibility(), 1u);
    EXPECT_TRUE(bundle->IsIgnoredByDependencyTracking());
    EXPECT_TRUE(bundle->GetContainer().empty());
    EXPECT_EQ(bundle->GetArchiveReader(), nullptr);
}

// The container is in byte order of its keys, equal keys in stored order;
// every field survives the plain and the byte-swapped round trip.
TEST_F(AssetBundleObjectTest, StoredFormRoundTripsThroughEveryReader)
{
    AssetBundle* original = MakeFilled();
    EXPECT_EQ(Keys(*original), (std::vector<std::string>{"a", "b", "c", "c"}));
    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped);
        // The bytes must be written with the same swapping that the reader below expects, so the
        // flag picks both the write option and the reader class.
        const dynamic_array<uint8_t> bytes = Write(*original, swapped ? uint32_t(kSwapEndianess) : 0u);
        AssetBundle* copy = Make();
        if (swapped)
            object_transfer_test::Read<BinaryReadSwappedTransfer>(*copy, bytes, kSwapEndianess);
        else
            object_transfer_test::Read<BinaryReadTransfer>(*copy, bytes);
        EXPECT_STREQ(copy->GetName(), "town");
        EXPECT_EQ(Keys(*copy), Keys(*original));
        // Both "c" entries have the same key, so the index tells them apart: (0, 1, 104) was set
        // first and stays at position 2, and (1, 1, 106) follows at position 3.
        EXPECT_EQ(copy->GetContainer()[3].second.preloadIndex, 1);  // the second "c"
        EXPECT_EQ(copy->GetPreloadTable().size(), 5u);
        EXPECT_EQ(copy->GetMainAsset().asset.GetInstanceID(), 102);
        EXPECT_EQ(copy->GetRuntimeCompatibility(), 1u);
        EXPECT_STREQ(copy->GetAssetBundleName(), "town-bundle");
        ASSERT_EQ(copy->GetDependencies().size(), 2u);
        EXPECT_STREQ(copy->GetDependencies()[1].c_str(), "ui");
        // BuildAssetLookup is not called on the copy, so this passes only if the index is usable
        // after reading alone. Asset 104 has the slice (0, 1), which is the first table entry,
        // 200.
        EXPECT_EQ(Preload(*copy, 104), (std::vector<int32_t>{200}));
    }
}

// Golden bytes of a small bundle (little-endian, no references).
TEST_F(AssetBundleObjectTest, StoredFormBytes)
{
    AssetBundle* bundle = Make();
    bundle->SetName("b");
    bundle->SetContainer({Entry("ab", Info(0, 0, 0))});
    bundle->SetAssetBundleName("x");
    bundle->SetIsStreamedSceneAssetBundle(true);
    // Strings are a four-byte length, the characters and padding to four bytes, so "b" takes 8
    // bytes. A reference is 4 + 8 bytes. The one container pair therefore takes 8 for "ab", 8 for
    // the slice and 12 for the asset, 28 in all, after its four-byte count.
    const uint8_t expected[] = {
        1, 0, 0, 0, 'b', 0,   0, 0,                          // m_Name: length 1, "b", padding
        0, 0, 0, 0,                                          // m_PreloadTable: empty
        1, 0, 0, 0,                                          // m_Container: one pair
        2, 0, 0, 0, 'a', 'b', 0, 0,                          //   first "ab", padding
        0, 0, 0, 0, 0,   0,   0, 0,                          //   second: preloadIndex, preloadSize
        0, 0, 0, 0, 0,   0,   0, 0, 0, 0, 0, 0,              //   asset: m_FileID, m_PathID
        0, 0, 0, 0, 0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // m_MainAsset (4 + 4 + 12 bytes)
        0, 0, 0, 0,                                          //
        1, 0, 0, 0,                                          // m_RuntimeCompatibility
        1, 0, 0, 0, 'x', 0,   0, 0,                          // m_AssetBundleName
        0, 0, 0, 0,                                          // m_Dependencies: empty
        1, 0, 0, 0,                                          // m_IsStreamedSceneAssetBundle, aligned
    };
    const dynamic_array<uint8_t> bytes = Write(*bundle);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()),
              std::vector<uint8_t>(std::begin(expected), std::end(expected)));
}

// Older stored forms through the checked reader.
TEST_F(AssetBundleObjectTest, OlderStoredFormsAreRead)
{
    StoredVersion1 first;
    first.m_Name = "old";
    // The keys are given as "z", "y", so the sorted result below shows that old data is put in
    // order when read. Entry 0 is then "y" with asset 14.
    first.m_Container.entries = {{core::string("z"), PPtr<Object>(12)}, {core::string("y"), PPtr<Object>(14)}};
    first.m_MainAsset = PPtr<Object>(12);
    AssetBundle* fromFirst = Make();
    CheckedRead(*fromFirst, TreeOfValue(first, "AssetBundle"), Write(first));
    EXPECT_STREQ(fromFirst->GetName(), "old");
    EXPECT_EQ(Keys(*fromFirst), (std::vector<std::string>{"y", "z"}));
    for (const AssetBundle::ContainerEntry& entry : fromFirst->GetContainer())
    {
        EXPECT_EQ(entry.second.preloadIndex, 0);
        EXPECT_EQ(entry.second.preloadSize, 0);
    }
    EXPECT_EQ(fromFirst->GetContainer()[0].second.asset.GetInstanceID(), 14);
    EXPECT_EQ(fromFirst->GetMainAsset().asset.GetInstanceID(), 12);
    EXPECT_TRUE(fromFirst->GetPreloadTable().empty());
    // The old forms do not store this field. It reads as 0, not as the 1 a new bundle has, and
    // that is what lets the check further down reject them.
    EXPECT_EQ(fromFirst->GetRuntimeCompatibility(), 0u);

    StoredVersion2 second;
    second.m_Name = "older";
    second.m_PreloadTable.push_back(PPtr<Object>(40));
    second.m_Container.entries = {{core::string("a"), Info(0, 1, 30)}};
    second.m_AssetBundleName = "second";
    AssetBundle* fromSecond = Make();
    CheckedRead(*fromSecond, TreeOfValue(second, "AssetBundle"), Write(second));
    EXPECT_STREQ(fromSecond->GetAssetBundleName(), "second");
    // Asset 30 has the slice (0, 1) and the table holds just 40. As with the round trip, no
    // explicit index build comes between reading and lookup.
    EXPECT_EQ(Preload(*fromSecond, 30), (std::vector<int32_t>{40}));
    EXPECT_EQ(fromSecond->GetRuntimeCompatibility(), 0u);
    core::string message;
    EXPECT_FALSE(fromSecond->CheckRuntimeCompatibility("http://host/town.bundle", message));
    EXPECT_EQ(message, core::string("The AssetBundle 'http://host/town.bundle' could not be loaded because it is not "
                                    "compatible with this newer version of the Ombra runtime. Rebuild the AssetBundle "
                                    "to fix this error."));
    // `message` still holds the error from the call above, so this also shows that a successful
    // check clears it.
    EXPECT_TRUE(MakeFilled()->CheckRuntimeCompatibility("x", message));
    EXPECT_TRUE(message.empty());
}

// Covers the limits of a slice against the table of five. An asset whose slice does not fit is
// still reported as found, with no ids.
TEST_F(AssetBundleObjectTest, PreloadSlicesOfIndexedAssets)
{
    AssetBundle* bundle = MakeFilled();
    bundle->SetContainer({Entry("a", Info(0, 3, 102)), Entry("b", Info(3, 2, 104)), Entry("c", Info(4, 5, 106)),
                          Entry("d", Info(-1, 1, 108)), Entry("e", Info(2, 0, 110))});
    // The container was replaced after MakeFilled built its index, so the index has to be built
    // again for the new assets.
    bundle->BuildAssetLookup();
    struct Case
    {
        const char* name;
        int32_t asset;
        bool found;
        std::vector<int32_t> ids;
    };
    // Slice (3, 2) ends at 5, exactly the table size, and is accepted. Slice (4, 5) would end at 9
    // and is dropped as a whole; it is not shortened to the one id, 208, that does exist. Id 200
    // is in the table but is no container asset, so it is not found.
    const Case cases[] = {
        {"a whole slice", 102, true, {200, 202, 204}},
        {"the end of the table", 104, true, {206, 208}},
        {"a slice past the table counts as empty", 106, true, {}},
        {"a negative start counts as empty", 108, true, {}},
        {"an empty slice", 110, true, {}},
        {"an object only in the table", 200, false, {}},
        {"an unknown id", 999, false, {}},
        {"the index's empty key", 0, false, {}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        bool found = false;
        EXPECT_EQ(Preload(*bundle, test.asset, &found), test.ids);
        EXPECT_EQ(found, test.found);
    }
}

// An asset under the paths "b" and "a" is indexed with the "a" entry (container order).
TEST_F(AssetBundleObjectTest, FirstContainerEntryOfAnAssetIsIndexed)
{
    AssetBundle* bundle = MakeFilled();
    // Had "b" been indexed instead, its slice (3, 2) would give 206 and 208.
    EXPECT_EQ(Preload(*bundle, 102), (std::vector<int32_t>{200, 202, 204}));
}

// The same container yields no paths until the scene flag is set, so the flag decides and not the
// look of the paths.
TEST_F(AssetBundleObjectTest, OnlySceneBundlesHaveScenePaths)
{
    AssetBundle* bundle = Make();
    bundle->SetContainer({Entry("Assets/Levels/Town.ombra", Info(0, 0, 0)), Entry("Assets/A.ombra", Info(0, 0, 0))});
    std::vector<core::string> paths;
    bundle->CollectScenePaths(paths);
    EXPECT_TRUE(paths.empty());
    bundle->SetIsStreamedSceneAssetBundle(true);
    bundle->CollectScenePaths(paths);
    ASSERT_EQ(paths.size(), 2u);
    // The paths come in container order, not in the order they were set: "Assets/A.ombra" sorts
    // before "Assets/Levels/Town.ombra".
    EXPECT_EQ(paths[0], core::string("Assets/A.ombra"));
}

// Reference remapping visits the preload table, the container's assets and
// the main asset, in that order, and leaves the slice bounds alone.
TEST_F(AssetBundleObjectTest, RemappingVisitsEveryReferenceInStoredOrder)
{
    AssetBundle* bundle = MakeFilled();
    object_transfer_test::Remapper remapper;
    remapper.from = 102;
    remapper.to = 500;
    PPtrRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&remapper);
    bundle->VirtualTransfer(transfer);
    // The list holds the ids as they were before replacement: five from the table, then 102, 102,
    // 104 and 106 from the sorted container, then 102 from the main asset. Asset 102 is visited
    // once for each place that refers to it.
    EXPECT_EQ(remapper.seen, (std::vector<int32_t>{200, 202, 204, 206, 208, 102, 102, 104, 106, 102}));
    EXPECT_EQ(bundle->GetMainAsset().asset.GetInstanceID(), 500);
    EXPECT_EQ(bundle->GetContainer()[1].second.preloadIndex, 3);
    // Looking up the new id works without an explicit index build, so the index has followed the
    // remapping. The "a" entry still wins over "b", whose index 3 is checked above.
    EXPECT_EQ(Preload(*bundle, 500), (std::vector<int32_t>{200, 202, 204}));
}

// The directory ends in a slash, or is empty for an unrecognised node, so the mount path is
// plainly "archive:/" followed by it.
TEST(AssetBundleNames, ArchiveDirectoryAndMountPathFollowTheFirstNode)
{
    struct Case
    {
        const char* node;
        const char* directory;
    };
    // "CABINET" shows that the prefix needs no dash, and "cab-3f2a" that its case counts. For
    // "BuildPlayer-Levels/Town.sharedAssets" just the part after the slash remains, without its
    // extension, so "BuildPlayer-" is gone as well; without a slash it is kept. "level0" matches
    // no known form and mounts at the bare root.
    const Case cases[] = {
        {"CAB-3f2a", "CAB-3f2a/"},
        {"CABINET", "CABINET/"},
        {"CustomAssetBundle-7", "CustomAssetBundle-7/"},
        {"BuildPlayer-Town.sharedAssets", "BuildPlayer-Town/"},
        {"BuildPlayer-Levels/Town.sharedAssets", "Town/"},
        {"cab-3f2a", ""},
        {"level0", ""},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.node);
        EXPECT_EQ(GetAssetBundleArchiveDirectory(test.node), core::string(test.directory));
        EXPECT_EQ(GetAssetBundleMountPath(test.node), core::string("archive:/") + test.directory);
    }
}
}  // namespace asset_bundle_object_tests
