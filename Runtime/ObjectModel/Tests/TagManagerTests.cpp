/*
 * Runs a TagManager through its defaults, its stored form and single registrations, and checks
 * both the tables it ends up with and the messages it logs. The fixture makes a fresh manager for
 * each test, and Read() replays the load order: defaults first, then tags, layers and sorting
 * layers on top of them. Tags are looked up in two directions, name to id and id to name, and
 * several tests pin down how the two differ after a clash. Messages are caught by a ReportCapture,
 * which has to exist before the call that logs. The last test leaves the manager and covers how a
 * named object stores its name.
 */
#include "Runtime/ObjectModel/Tests/ObjectTestFixture.h"

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ObjectModel/Named/TagManager.h"

using namespace object_test;

namespace tag_manager_tests
{
class Tags : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        tags = Make<TagManager>();
    }

    // The reading order of the stored form.
    void Read(const StoredNameList& userTags, const StoredNameList& layers, const SortingLayerList& sortingLayers)
    {
        // A taken id or layer keeps its first name, so a second Read() on the same manager would
        // run into the entries of the first without this reset.
        tags->ResetDefaults();
        tags->ReadStoredTags(userTags);
        tags->ReadStoredLayers(layers);
        tags->ReadStoredSortingLayers(sortingLayers);
    }

    // Returns a copy, taken before Read() resets the manager that the names come from. Passing it
    // back as the stored layers leaves the layers as they are, for tests that are about something
    // else.
    StoredNameList CurrentLayerNames() const
    {
        return StoredNameList(tags->GetLayerNames(), tags->GetLayerNames() + TagManager::kLayerCount);
    }

    static StoredNameList Names(std::initializer_list<const char*> names)
    {
        StoredNameList list;
        for (const char* name : names)
            list.emplace_back(name);
        return list;
    }

    static SortingLayerList SortingLayers(std::initializer_list<std::pair<const char*, uint32_t>> entries)
    {
        SortingLayerList list;
        for (const auto& entry : entries)
            list.push_back(SortingLayerEntry{core::string(entry.first), entry.second});
        return list;
    }

    TagManager* tags = nullptr;
};

TEST_F(Tags, DefaultsAreTheBuiltInTagsLayersAndSortingLayer)
{
    struct TagRow
    {
        const char* name;
        int32_t id;
    };
    // "Enemy" is not built in and stands for the unknown name, whose lookup gives -1. The ids are
    // not in table order: "GameController" has 7 and "Player" 6.
    const TagRow builtinTags[] = {{"Untagged", 0},   {"Respawn", 1},        {"Finish", 2}, {"EditorOnly", 3},
                                  {"MainCamera", 5}, {"GameController", 7}, {"Player", 6}, {"Enemy", -1}};
    for (const TagRow& row : builtinTags)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(tags->FindTagID(core::string(row.name)), row.id);
        // Skips the way back for "Enemy", as -1 is the answer for a missing name and not an id.
        if (row.id >= 0)
        {
            EXPECT_EQ(tags->GetTagName(row.id), core::string(row.name));
        }
    }
    // Id 4 is a gap between "EditorOnly" (3) and "MainCamera" (5), and 20000 is the first user id,
    // still free here. Both give an empty name.
    EXPECT_TRUE(tags->GetTagName(4).empty());
    EXPECT_TRUE(tags->GetTagName(20000).empty());

    // Layers 3, 6 and 7 belong to the built-in range but have no name, and from 8 on the layers
    // start out empty.
    const char* const layers[8] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", ""};
    for (int number = 0; number < TagManager::kLayerCount; ++number)
        EXPECT_EQ(tags->GetLayerName(number), core::string(number < 8 ? layers[number] : "")) << number;

    ASSERT_EQ(tags->GetSortingLayerCount(), 1u);
    EXPECT_EQ(tags->GetSortingLayer(0).name, core::string("Default"));
    EXPECT_EQ(tags->GetSortingLayer(0).uniqueID, 0u);
    EXPECT_EQ(tags->GetDefaultSortingLayerIndex(), 0);
    EXPECT_TRUE(tags->IsIgnoredByDependencyTracking());
}

TEST_F(Tags, UserTagsTakeIdsFromTheirStoredPosition)
{
    // A user tag's id is 20000 plus its position in the list: "Enemy" at 0 gets 20000, "Pickup" at
    // 1 gets 20001.
    Read(Names({"Enemy", "Pickup"}), CurrentLayerNames(), SortingLayers({{"Default", 0}}));
    EXPECT_EQ(tags->FindTagID(core::string("Enemy")), 20000);
    EXPECT_EQ(tags->FindTagID(core::string("Pickup")), 20001);
    EXPECT_EQ(tags->GetTagName(20001), core::string("Pickup"));
    EXPECT_EQ(tags->GetStoredTagNames(true), Names({"Enemy", "Pickup"}));
}

TEST_F(Tags, AUserTagWithABuiltInNameKeepsTheBuiltInIdForLookups)
{
    ReportCapture capture;
    // "Player" at position 1 gets id 20001, but the name already leads to 6. The name lookup stays
    // at 6 while the id lookup for 20001 still gives "Player", so the stored list can be written
    // back in full. "Enemy" clashes with nothing, hence the single report.
    Read(Names({"Enemy", "Player"}), CurrentLayerNames(), SortingLayers({{"Default", 0}}));
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "Default GameObject Tag: Player already registered");
    EXPECT_EQ(capture.Reports()[0].type, kLogTypeLog);
    EXPECT_EQ(tags->FindTagID(core::string("Player")), 6);
    EXPECT_EQ(tags->GetTagName(20001), core::string("Player"));
}

TEST_F(Tags, ARepeatedTagIdIsLoggedAndTheFirstNameKept)
{
    ReportCapture capture;
    // Id 5 is "MainCamera". The id keeps that name, yet "Boss" is entered in the other direction,
    // so two names then lead to id 5.
    tags->RegisterTag(5, core::string("Boss"));
    EXPECT_TRUE(capture.Contains("Default GameObject Tag for name: Boss already registered"));
    EXPECT_EQ(tags->GetTagName(5), core::string("MainCamera"));
    EXPECT_EQ(tags->FindTagID(core::string("Boss")), 5);  // the name had no id yet
}

TEST_F(Tags, EmptyTagNamesAreLeftOutOfStoredFilesOnly)
{
    // The empty string holds the second position. Passing true to GetStoredTagNames drops it, so
    // "Pickup" moves up from third to second in that list; passing false keeps the positions.
    Read(Names({"Enemy", "", "Pickup"}), CurrentLayerNames(), SortingLayers({{"Default", 0}}));
    EXPECT_EQ(tags->GetStoredTagNames(true), Names({"Enemy", "Pickup"}));
    EXPECT_EQ(tags->GetStoredTagNames(false), Names({"Enemy", "", "Pickup"}));
}

TEST_F(Tags, EveryUserTagIsWrittenHoweverMany)
{
    // Ids beyond 30000 would otherwise be dropped on the next save.
    StoredNameList many;
    // Positions 0 to 10004 become ids 20000 to 30004, so the last four tags lie beyond 30000.
    for (int i = 0; i < 10005; ++i)
        many.emplace_back(std::to_string(i).c_str());
    tags->ReadStoredTags(many);
    EXPECT_EQ(tags->GetTagName(30004), core::string("10004"));
    EXPECT_EQ(tags->GetStoredTagNames(true), many);
}

TEST_F(Tags, StoredLayersRegisterOnlyUserLayers)
{
    // Starts from the current names so that only the slots changed below differ from the defaults.
    // Slot 9 repeats the name of built-in layer 4, which is logged but does not stop layer 9 from
    // taking it.
    StoredNameList stored = CurrentLayerNames();
    stored[0] = "Renamed";  // built-in names are not taken from data
    stored[8] = "Ground";
    stored[9] = "Water";
    stored.resize(40, core::string("Extra"));  // beyond 32: ignored

    ReportCapture capture;
    Read({}, stored, SortingLayers({{"Default", 0}}));
    EXPECT_EQ(tags->GetLayerName(0), core::string("Default"));
    EXPECT_EQ(tags->GetLayerName(8), core::string("Ground"));
    EXPECT_EQ(tags->GetLayerName(9), core::string("Water"));
    EXPECT_TRUE(capture.Contains("Default GameObject BitMask: Water already registered"));
    // The eight extra entries share one name, so registering them would log a repeat from the
    // second one on.
    EXPECT_FALSE(capture.Contains("Extra already registered"));
    EXPECT_TRUE(tags->GetLayerName(31).empty());
}

TEST_F(Tags, AShortLayerListLeavesTheRemainingLayersEmpty)
{
    // The first eight strings fall on the built-in layers and are not taken; the ninth is layer 8,
    // the first user layer.
    Read({}, Names({"a", "b", "c", "d", "e", "f", "g", "h", "Ground"}), SortingLayers({{"Default", 0}}));
    EXPECT_EQ(tags->GetLayerName(8), core::string("Ground"));
    EXPECT_TRUE(tags->GetLayerName(9).empty());
}

TEST_F(Tags, AnOccupiedLayerKeepsItsName)
{
    ReportCapture capture;
    tags->RegisterLayer(4, core::string("Lava"));
    // This text, with "for name:", is for a layer number that is taken. A name that is already in
    // use gives the shorter "BitMask: Water" form seen above.
    EXPECT_TRUE(capture.Contains("Default GameObject BitMask for name: Lava already registered"));
    EXPECT_EQ(tags->GetLayerName(4), core::string("Water"));
}

TEST_F(Tags, VersionOneLayerFields)
{
    // The field name changes between 7 and 8, the border between built-in and user layers.
    EXPECT_EQ(TagManager::StoredLayerFieldName(0), core::string("Builtin Layer 0"));
    EXPECT_EQ(TagManager::StoredLayerFieldName(7), core::string("Builtin Layer 7"));
    EXPECT_EQ(TagManager::StoredLayerFieldName(8), core::string("User Layer 8"));
    EXPECT_EQ(TagManager::StoredLayerFieldName(31), core::string("User Layer 31"));

    const core::string ground("Ground");
    const core::string renamed("Renamed");
    tags->ReadStoredLayer(1, &renamed);  // built-in: ignored
    tags->ReadStoredLayer(8, &ground);
    tags->ReadStoredLayer(9, nullptr);  // field absent
    EXPECT_EQ(tags->GetLayerName(1), core::string("TransparentFX"));
    EXPECT_EQ(tags->GetLayerName(8), core::string("Ground"));
    EXPECT_TRUE(tags->GetLayerName(9).empty());
}

TEST_F(Tags, LayerNumbersOutsideTheRangeAreReported)
{
    // 32 is the first number past the end and -1 the first below the start.
    for (int number : {32, -1})
    {
        // A new capture for each number, so that the count of one report belongs to a single call.
        ReportCapture capture;
        EXPECT_TRUE(tags->GetLayerName(number).empty());
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].message, "Layer index out of bounds");
        EXPECT_EQ(capture.Reports()[0].type, kLogTypeError);
    }
    ReportCapture capture;
    tags->RegisterLayer(40, core::string("Far"));
    EXPECT_TRUE(capture.Contains("Layer index out of bounds"));
}

TEST_F(Tags, SortingLayersAlwaysHoldDefault)
{
    struct Case
    {
        const char* name;
        SortingLayerList stored;
        std::vector<uint32_t> ids;
        int defaultIndex;
    };
    // A missing "Default" is put in front with id 0, giving {0, 17, 5}; the stored order is kept
    // and not sorted by id. A stored "Default" stays where it is, at index 1 in the second case,
    // and an empty list yields "Default" alone.
    const Case cases[] = {
        {"without default", SortingLayers({{"Back", 17}, {"Front", 5}}), {0, 17, 5}, 0},
        {"default second", SortingLayers({{"Back", 3}, {"Default", 0}}), {3, 0}, 1},
        {"empty", SortingLayers({}), {0}, 0},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        Read({}, CurrentLayerNames(), row.stored);
        std::vector<uint32_t> ids;
        for (const SortingLayerEntry& entry : tags->GetSortingLayers())
            ids.push_back(entry.uniqueID);
        EXPECT_EQ(ids, row.ids);
        EXPECT_EQ(tags->GetDefaultSortingLayerIndex(), row.defaultIndex);
        EXPECT_EQ(tags->GetSortingLayer(size_t(row.defaultIndex)).name, core::string("Default"));
    }
}

TEST_F(Tags, ResetRestoresTheDefaults)
{
    // Eight empty names put "Ground" at layer 8. The sorting layers are "Default" and "Back" after
    // this read, so a count of 1 below shows that "Back" is gone.
    Read(Names({"Enemy"}), Names({"", "", "", "", "", "", "", "", "Ground"}), SortingLayers({{"Back", 9}}));
    tags->Reset();
    EXPECT_EQ(tags->FindTagID(core::string("Enemy")), -1);
    EXPECT_TRUE(tags->GetLayerName(8).empty());
    EXPECT_EQ(tags->GetSortingLayerCount(), 1u);
}

class NamedObjects : public ObjectModelTest
{
};

TEST_F(NamedObjects, SetNameTakesOnlyADifferentTextUnderTheObjectsLabel)
{
    TestNamedObject* named = Make<TestNamedObject>(0, kMemTest);
    EXPECT_STREQ(named->GetName(), "");

    named->SetName("Crate of the line");
    EXPECT_STREQ(named->GetName(), "Crate of the line");
    EXPECT_EQ(named->GetNamePooled().GetMemoryLabel(), kMemTest);

    // Kept to compare addresses: EXPECT_EQ on two char pointers compares the pointers, unlike
    // EXPECT_STREQ.
    const char* before = named->GetName();
    // A separate buffer with equal text, so SetName can only recognise it by its characters.
    std::string sameText = "Crate of the line";
    named->SetName(sameText.c_str());
    EXPECT_EQ(named->GetName(), before);  // unchanged: the same storage

    // A null name is taken as the empty text, and GetName still returns a string.
    named->SetName(nullptr);
    EXPECT_STREQ(named->GetName(), "");
}
}  // namespace tag_manager_tests
