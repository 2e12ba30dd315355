// Stored forms of the object model's classes: NamedObject, TagManager and the
// classes that store nothing of their own, through every backend.

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/ObjectModel/Named/TagManager.h"
#include "Runtime/ObjectModel/Tests/ObjectTestFixture.h"
#include "Runtime/Persistence/Tests/ObjectModelTransfers/ObjectTransferTestSupport.h"
#include "Runtime/Persistence/Tests/TypeTrees/TypeTreeShape.h"

using namespace object_test;
// Reads here check the end of the data alone, and trees and shapes use this
// file's own flags, so only writing and the checked read are shared.
using object_transfer_test::CheckedRead;
using object_transfer_test::Write;

namespace object_model_transfer_tests
{
// Reads the whole buffer into the object and fails the test if the reader does not stop exactly at
// its end, which catches a field read with the wrong size or left out. The flags, byte order
// included, must be those the buffer was written with.
template <class Backend>
void ReadObject(Object& object, const dynamic_array<uint8_t>& buffer, uint32_t flags)
{
    // Declared before the transfer that reads through it, so it is destroyed after it.
    MemoryCacheReader cacher(buffer);
    Backend transfer(flags, object.GetMemoryLabel());
    transfer.SetCacheReader(cacher, 0, buffer.size());
    object.VirtualTransfer(transfer);
    EXPECT_EQ(transfer.GetCacheReader().End(), buffer.size());
}

// Trees are generated with the serialized-file flag. Data that is read against such a tree is
// written with the same flag, so that the two describe one layout.
TypeTree ModelTreeOf(Object& object)
{
    TypeTree tree(kMemTest);
    GenerateTypeTree(object, tree, kReadWriteFromSerializedFile);
    return tree;
}

// Node lines of a tree without the size/index details: "type name" indented.
std::string ModelTreeShape(const TypeTree& tree)
{
    // Versions are printed as "v2" after the node, and flags are left out, unlike in the shapes of
    // the game object tests.
    return TypeTreeShape(tree, kShapeVersion);
}

// The layout of data written before "layers" replaced 32 single fields.
struct TagManagerVersion1
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("TagManager")

    StoredNameList tags;
    // Each layer is a stored field of its own here, not an element of one list, so the tree gets
    // one string node for each.
    core::string layers[TagManager::kLayerCount];
    SortingLayerList sortingLayers;
};

// Reproduces the old field order: tags, the single layer fields, then the sorting layers. The same
// function writes the bytes and describes the tree, so the two cannot drift apart.
template <class TransferFunction>
void TagManagerVersion1::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    transfer.Transfer(tags, "tags");
    // The field names are passed on as plain character pointers. Being static, the list keeps them
    // valid after this call returns. Each backend type has a list of its own, as this is a
    // template.
    static std::vector<core::string> s_FieldNames;
    // The list is filled completely before the first pointer is taken. Adding names later could
    // move the strings and leave earlier pointers dangling.
    if (s_FieldNames.empty())
    {
        // The names come from TagManager itself, so the old layout uses the field names that class
        // defines.
        for (int number = 0; number < TagManager::kLayerCount; ++number)
            s_FieldNames.push_back(TagManager::StoredLayerFieldName(number));
    }
    for (int number = 0; number < TagManager::kLayerCount; ++number)
        transfer.Transfer(layers[number], s_FieldNames[size_t(number)].c_str());
    transfer.Transfer(sortingLayers, "m_SortingLayers");
}

class ObjectTransfers : public ObjectModelTest
{
protected:
    // A manager with two user tags around an empty one, two user layers and
    // a sorting layer behind "Default".
    TagManager* MakeFilledTagManager()
    {
        TagManager* tags = Make<TagManager>();
        // Tags are numbered from 20000 by position: Enemy 20000, the empty one 20001, Pickup
        // 20002. The empty tag in the middle shows whether a transfer keeps positions.
        tags->ReadStoredTags({core::string("Enemy"), core::string(""), core::string("Pickup")});
        tags->RegisterLayer(8, core::string("Ground"));
        tags->RegisterLayer(12, core::string("Bridges"));
        // Starts from a copy of the current list, so "Default" stays at index 0 and "Back" comes
        // after it at index 1.
        SortingLayerList sorting = tags->GetSortingLayers();
        sorting.push_back(SortingLayerEntry{core::string("Back"), 17});
        tags->ReadStoredSortingLayers(sorting);
        return tags;
    }

    // The ID of Pickup is a parameter because it depends on the path taken: 20001 after a stored
    // file, which drops the empty tag, and 20002 after a copy, which keeps it.
    static void ExpectFilledState(const TagManager& tags, int32_t pickupID)
    {
        EXPECT_EQ(tags.FindTagID(core::string("Enemy")), 20000);
        EXPECT_EQ(tags.FindTagID(core::string("Pickup")), pickupID);
        // Player and the layer "Water" are built in and not set by MakeFilledTagManager. They show
        // that reading user entries leaves the built-in ones in place.
        EXPECT_EQ(tags.FindTagID(core::string("Player")), 6);
        EXPECT_EQ(tags.GetLayerName(8), core::string("Ground"));
        EXPECT_EQ(tags.GetLayerName(12), core::string("Bridges"));
        EXPECT_EQ(tags.GetLayerName(4), core::string("Water"));
        // An assertion, since the lines below access index 1.
        ASSERT_EQ(tags.GetSortingLayerCount(), 2u);
        EXPECT_EQ(tags.GetSortingLayer(1).name, core::string("Back"));
        EXPECT_EQ(tags.GetSortingLayer(1).uniqueID, 17u);
        EXPECT_EQ(tags.GetDefaultSortingLayerIndex(), 0);
    }
};

TEST_F(ObjectTransfers, TheObjectModelsTransfersAreLinked)
{
    EXPECT_TRUE(IsTransferInstantiated<Object>());
    EXPECT_TRUE(IsTransferInstantiated<NamedObject>());
    EXPECT_TRUE(IsTransferInstantiated<TagManager>());
}

TEST_F(ObjectTransfers, TagManagerTypeTree)
{
    TagManager* tags = Make<TagManager>();
    // The tree describes the element of a list once, whatever the list holds, so a manager with
    // default contents is enough. Only the root carries a version.
    EXPECT_EQ(ModelTreeShape(ModelTreeOf(*tags)), "TagManager Base v2\n"
                                                  "  vector tags\n"
                                                  "    Array Array\n"
                                                  "      int size\n"
                                                  "      string data\n"
                                                  "        Array Array\n"
                                                  "          int size\n"
                                                  "          char data\n"
                                                  "  vector layers\n"
                                                  "    Array Array\n"
                                                  "      int size\n"
                                                  "      string data\n"
                                                  "        Array Array\n"
                                                  "          int size\n"
                                                  "          char data\n"
                                                  "  vector m_SortingLayers\n"
                                                  "    Array Array\n"
                                                  "      int size\n"
                                                  "      SortingLayerEntry data\n"
                                                  "        string name\n"
                                                  "          Array Array\n"
                                                  "            int size\n"
                                                  "            char data\n"
                                                  "        unsigned int uniqueID\n");
}

TEST_F(ObjectTransfers, TagManagerReadsBackThroughEveryReader)
{
    TagManager* source = MakeFilledTagManager();
    const dynamic_array<uint8_t> plain = Write(*source, kReadWriteFromSerializedFile);
    const dynamic_array<uint8_t> swapped = Write(*source, kReadWriteFromSerializedFile | kSwapEndianess);
    const TypeTree tree = ModelTreeOf(*source);

    struct Case
    {
        const char* name;
        // Every reader is handed both buffers and the tree and uses what it needs. The lambdas
        // capture nothing, which lets them convert to a plain function pointer.
        void (*read)(TagManager&, const dynamic_array<uint8_t>&, const dynamic_array<uint8_t>&, const TypeTree&);
    };
    const Case cases[] = {
        {"binary", [](TagManager& t, const auto& p, const auto&,
                      const TypeTree&) { ReadObject<BinaryReadTransfer>(t, p, kReadWriteFromSerializedFile); }},
        {"swapped",
         [](TagManager& t, const auto&, const auto& s, const TypeTree&) {
             // The swap flag has to be repeated here, as the buffer was written with it.
             ReadObject<BinaryReadSwappedTransfer>(t, s, kReadWriteFromSerializedFile | kSwapEndianess);
         }},
        {"checked", [](TagManager& t, const auto& p, const auto&,
                       const TypeTree& tree) { CheckedRead(t, tree, p, kReadWriteFromSerializedFile); }},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        TagManager* destination = Make<TagManager>();
        // "Stale" takes 20000, the ID that Enemy gets from the data, so a reader that merely added
        // tags would be noticed.
        destination->RegisterTag(20000, core::string("Stale"));  // reading starts from the defaults
        row.read(*destination, plain, swapped, tree);
        // The empty tag was left out of the stored file: Pickup moved up.
        ExpectFilledState(*destination, 20001);
        EXPECT_EQ(destination->FindTagID(core::string("Stale")), -1);
        DestroySingleObject(destination);
    }
}

TEST_F(ObjectTransfers, TagManagerCopiesKeepEmptyTags)
{
    TagManager* source = MakeFilledTagManager();
    TagManager* copy = Make<TagManager>();
    // Unlike the write to a file above, a copy must not renumber tags, or IDs held by other
    // objects would change their meaning.
    ASSERT_TRUE(CopySerialized<Object>(*source, *copy));
    ExpectFilledState(*copy, 20002);
    // The empty tag still occupies 20001, which is why Pickup stays at 20002.
    EXPECT_TRUE(copy->GetTagName(20001).empty());
}

TEST_F(ObjectTransfers, TagManagerReadsVersionOneLayerFields)
{
    TagManagerVersion1 old;
    old.tags = {core::string("Enemy")};
    old.layers[0] = "Renamed";  // built-in names are not taken from data
    old.layers[8] = "Ground";
    // "Water" is already the name of built-in layer 4. Using it again for layer 9 is reported, but
    // layer 9 still gets the name.
    old.layers[9] = "Water";
    old.sortingLayers.push_back(SortingLayerEntry{core::string("Back"), 3});
    // "Default" is stored second on purpose: its index must come out as 1, with no further default
    // layer added in front.
    old.sortingLayers.push_back(SortingLayerEntry{core::string("Default"), 0});

    dynamic_array<uint8_t> buffer(kMemTest);
    {
        MemoryCacheWriter cacher(buffer);
        BinaryWriteTransfer write(kReadWriteFromSerializedFile);
        write.SetCacheWriter(cacher);
        write.Transfer(old, "Base");
        // Finished before the buffer is used, so that the data read below is complete.
        write.FinishWriting();
    }
    TypeTree tree(kMemTest);
    {
        TypeTreeTransfer describe(tree, kReadWriteFromSerializedFile);
        // Described from the same value as the bytes, so the checked read sees the version 1
        // layout and not the current one.
        describe.Transfer(old, "Base");
    }

    TagManager* tags = Make<TagManager>();
    // Has to exist before the read, since the report about "Water" is made while reading.
    ReportCapture capture;
    CheckedRead(*tags, tree, buffer, kReadWriteFromSerializedFile);
    EXPECT_EQ(tags->FindTagID(core::string("Enemy")), 20000);
    EXPECT_EQ(tags->GetLayerName(0), core::string("Default"));
    EXPECT_EQ(tags->GetLayerName(8), core::string("Ground"));
    EXPECT_EQ(tags->GetLayerName(9), core::string("Water"));
    EXPECT_TRUE(capture.Contains("Default GameObject BitMask: Water already registered"));
    ASSERT_EQ(tags->GetSortingLayerCount(), 2u);
    EXPECT_EQ(tags->GetDefaultSortingLayerIndex(), 1);
}

// Data of a layout that has only the sorting layers.
struct SortingLayersOnly
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("TagManager")
    SortingLayerList sortingLayers;
};

template <class TransferFunction>
void SortingLayersOnly::Transfer(TransferFunction& transfer)
{
    // Declared as version 2, so the missing tags and layers are plain gaps in the data and do not
    // lead to the single layer fields of version 1.
    transfer.SetVersion(2);
    transfer.Transfer(sortingLayers, "m_SortingLayers");
}

TEST_F(ObjectTransfers, TagManagerCheckedReadKeepsTheDefaultsOfMissingFields)
{
    SortingLayersOnly stored;
    stored.sortingLayers.push_back(SortingLayerEntry{core::string("Back"), 17});
    // Neither stored entry is the default layer, so the manager has to supply it.
    stored.sortingLayers.push_back(SortingLayerEntry{core::string("Front"), 5});
    dynamic_array<uint8_t> buffer(kMemTest);
    {
        MemoryCacheWriter cacher(buffer);
        BinaryWriteTransfer write;
        write.SetCacheWriter(cacher);
        write.Transfer(stored, "Base");
        write.FinishWriting();
    }
    TypeTree tree(kMemTest);
    {
        TypeTreeTransfer describe(tree, 0);
        describe.Transfer(stored, "Base");
    }

    TagManager* tags = Make<TagManager>();
    // The flags are 0 for the data, the tree and this read alike.
    CheckedRead(*tags, tree, buffer, 0);
    EXPECT_EQ(tags->FindTagID(core::string("Player")), 6);
    EXPECT_EQ(tags->GetLayerName(2), core::string("Ignore Raycast"));
    std::vector<uint32_t> ids;
    for (const SortingLayerEntry& entry : tags->GetSortingLayers())
        ids.push_back(entry.uniqueID);
    // The default layer with ID 0 is put in front, and the stored entries follow in their own
    // order, not sorted by ID: 17 comes before 5.
    EXPECT_EQ(ids, (std::vector<uint32_t>{0, 17, 5}));
    EXPECT_EQ(tags->GetDefaultSortingLayerIndex(), 0);
}

TEST_F(ObjectTransfers, NamedObjectStoresItsName)
{
    TestNamedObject* source = Make<TestNamedObject>(0, kMemTest);
    source->SetName("Harbour line");
    EXPECT_EQ(ModelTreeShape(ModelTreeOf(*source)), "TestNamedObject Base\n"
                                                    "  string m_Name\n"
                                                    "    Array Array\n"
                                                    "      int size\n"
                                                    "      char data\n");

    const dynamic_array<uint8_t> buffer = Write(*source, 0);
    // 4-byte length, the characters, padding to 4.
    ASSERT_EQ(buffer.size(), 16u);
    // The length comes first, with its low byte in front: 12 for "Harbour line". 4 + 12 is already
    // a multiple of 4, so no padding follows.
    EXPECT_EQ(buffer[0], 12);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()) + 4, 12), "Harbour line");

    // Created with the kMemTest label, so the kMemString label checked at the end is not simply
    // the object's own.
    TestNamedObject* destination = Make<TestNamedObject>(0, kMemTest);
    ReadObject<BinaryReadTransfer>(*destination, buffer, 0);
    EXPECT_STREQ(destination->GetName(), "Harbour line");
    EXPECT_EQ(destination->GetNamePooled().GetMemoryLabel(), kMemString);  // read names are "String" memory
}

TEST_F(ObjectTransfers, NamedObjectCheckedReadWithoutTheNameKeepsIt)
{
    // A stored layout without "m_Name".
    TypeTree empty(kMemTest);
    {
        TypeTreeTransfer describe(empty, 0);
        // The root node is opened and closed by hand with nothing in between, which gives a tree
        // without children.
        describe.BeginTransfer("Base", "TestNamedObject", nullptr, kNoTransferFlags);
        describe.EndTransfer();
    }
    TestNamedObject* named = Make<TestNamedObject>();
    named->SetName("Depot");
    dynamic_array<uint8_t> noData(kMemTest);
    // With no field in the tree there is nothing to fetch, so the empty buffer is enough and the
    // name set before must not be cleared.
    CheckedRead(*named, empty, noData, 0);
    EXPECT_STREQ(named->GetName(), "Depot");
}

TEST_F(ObjectTransfers, ClassesWithoutFieldsStoreOnlyTheirBaseNode)
{
    auto* manager = MakeRegistered<StandInManager<BuiltinType::TimeManager>>();
    EXPECT_EQ(ModelTreeShape(ModelTreeOf(*manager)), "TimeManager Base\n");
    // An object without fields takes no bytes at all: neither a header nor padding is written.
    EXPECT_TRUE(Write(*manager, 0).empty());
}
}  // namespace object_model_transfer_tests
