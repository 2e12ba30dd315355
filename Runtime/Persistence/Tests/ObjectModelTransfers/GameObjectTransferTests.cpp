// Stored forms of game objects and components through the backends: layout,
// round trips in both byte orders and through the checked reader, the copy
// flag, the layouts before version 5, reference remapping.

#include "Runtime/ObjectModel/Tests/GameObjects/GameObjectTestFixture.h"
#include "Runtime/Persistence/Tests/ObjectModelTransfers/ObjectTransferTestSupport.h"

#include <gmock/gmock.h>

using namespace gameobject_test;
using namespace object_transfer_test;

namespace game_object_transfer_tests
{
// The list keeps index order, so the ElementsAre checks below compare the order of the components
// as well as their identity.
std::vector<Ombra::Component*> Components(const GameObject& gameObject)
{
    std::vector<Ombra::Component*> components;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        components.push_back(&gameObject.GetComponentAtIndex(i));
    return components;
}

// A game object as stored before version 5 (and, with version 3, before its
// own flag was stored reliably).
struct OldGameObject
{
    // The old layout is stored under the class name of the real game object, so its tree can be
    // handed to a GameObject for reading.
    DECLARE_SERIALIZE_WITH_TYPE_NAME("GameObject")
    int version = 4;
    dynamic_array<StoredComponentPairVersion4> components{kMemTest};
    uint32_t layer = 0;
    core::string name;
    uint16_t tag = 0;
    bool isActive = false;
};

// A binary write stores values without their names, so the order of these calls is the order of
// the bytes. The checked read finds fields by the names in the tree, so names and order both have
// to stay as old data has them.
template <class TransferFunction>
void OldGameObject::Transfer(TransferFunction& transfer)
{
    // The version adds no bytes to the data and reaches the reader through the tree. Tests that
    // depend on it therefore build a tree from the same value and read with CheckedRead.
    transfer.SetVersion(version);
    transfer.Transfer(components, "m_Component", 0x41);
    transfer.Transfer(layer, "m_Layer");
    transfer.Transfer(name, "m_Name");
    transfer.Transfer(tag, "m_Tag");
    transfer.Transfer(isActive, "m_IsActive");
}

using GameObjectTransfers = GameObjectTest;
}  // namespace game_object_transfer_tests
using namespace game_object_transfer_tests;

TEST_F(GameObjectTransfers, TheTransfersAreLinked)
{
    EXPECT_TRUE(IsTransferInstantiated<GameObject>());
    EXPECT_TRUE(IsTransferInstantiated<Ombra::Component>());
}

TEST_F(GameObjectTransfers, StoredLayouts)
{
    GameObject& gameObject = MakeGameObject("Object");
    // The flags are printed in decimal: 65 is 0x41, 16385 is 0x4000 + 1, and 32768 is 0x8000,
    // which shows on the name and on the root above the aligned character array. A stored pair is
    // a reference alone, without the type index that the pair in memory also holds.
    EXPECT_EQ(Shape(TreeOf(gameObject)), "GameObject Base v5 flags 32768\n"
                                         "  vector m_Component flags 65\n"
                                         "    Array Array flags 65\n"
                                         "      int size flags 65\n"
                                         "      ComponentPair data flags 65\n"
                                         "        PPtr<Component> component flags 65\n"
                                         "          int m_FileID flags 65\n"
                                         "          SInt64 m_PathID flags 65\n"
                                         "  unsigned int m_Layer\n"
                                         "  string m_Name flags 32768\n"
                                         "    Array Array flags 16385\n"
                                         "      int size flags 1\n"
                                         "      char data flags 1\n"
                                         "  UInt16 m_Tag\n"
                                         "  bool m_IsActive\n");
    Plain& plain = AddComponent<Plain>(gameObject);
    // Nothing in this component is aligned, so its root shows no 32768, unlike that of the game
    // object.
    EXPECT_EQ(Shape(TreeOf(plain)), "TestPlain Base\n"
                                    "  PPtr<GameObject> m_GameObject flags 65\n"
                                    "    int m_FileID flags 65\n"
                                    "    SInt64 m_PathID flags 65\n");
}

TEST_F(GameObjectTransfers, AGameObjectReadsBackThroughEveryReader)
{
    GameObject& source = MakeGameObject("Stored name");
    // The game object already has its transform, so these two become entries 1 and 2 of the
    // component list.
    Plain& plain = AddComponent<Plain>(source);
    Probe& probe = AddComponent<Probe>(source);
    source.SetLayer(9);
    source.SetTag(4);
    const dynamic_array<uint8_t> bytes = Write(source, 0);
    const dynamic_array<uint8_t> swapped = Write(source, kSwapEndianess);
    const TypeTree tree = TreeOf(source);
    // Count and three (4 + 8) references; layer; the name padded to 4; tag; flag.
    EXPECT_EQ(bytes.size(), 4u + 3 * 12 + 4 + (4 + 11 + 1) + 2 + 1);

    struct Case
    {
        const char* name;
        std::function<void(GameObject&)> read;
    };
    const Case cases[] = {
        {"binary", [&](GameObject& g) { Read<BinaryReadTransfer>(g, bytes, 0); }},
        {"swapped", [&](GameObject& g) { Read<BinaryReadSwappedTransfer>(g, swapped, kSwapEndianess); }},
        {"checked", [&](GameObject& g) { CheckedRead(g, tree, bytes, 0); }},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        // Each row reads into a new object, so nothing left by one reader can make the next row
        // pass.
        GameObject* copy = Make<GameObject>();
        row.read(*copy);
        // The references resolve to the live components of the source. Reading a list creates no
        // components, so the copy and the source list the same ones.
        EXPECT_THAT(Components(*copy), ::testing::ElementsAre(&TransformOf(source), &plain, &probe));
        // Entry 1 is the Plain. Its type index is not in the data, so it has to be found again
        // from the component after reading.
        EXPECT_EQ(copy->GetComponentPairAtIndex(1).typeIndex, int32_t(Plain::s_Type.typeIndex));
        EXPECT_EQ(copy->GetLayer(), 9u);
        EXPECT_EQ(copy->GetTag(), 4);
        EXPECT_STREQ(copy->GetName(), "Stored name");
        EXPECT_TRUE(copy->IsSelfActive());
        // Only the copy may go here: the next row expects the same components of the source to be
        // alive.
        DestroySingleObject(copy);
    }
}

TEST_F(GameObjectTransfers, ComponentsStoreTheirGameObject)
{
    GameObject& gameObject = MakeGameObject("Object");
    Plain& plain = AddComponent<Plain>(gameObject);
    const dynamic_array<uint8_t> bytes = Write(plain, 0);
    ASSERT_EQ(bytes.size(), 12u);

    // Made on its own and not through AddComponent, so the game object found below comes from the
    // data.
    Plain* copy = Make<Plain>();
    Read<BinaryReadTransfer>(*copy, bytes, 0);
    EXPECT_EQ(copy->GetGameObjectPtr(), &gameObject);

    // Copying objects leaves the reference out: a clone keeps its own.
    EXPECT_EQ(Write(plain, kIsCopyingObject).size(), 0u);
    GameObject& other = MakeGameObject("Other");
    Plain* clone = &AddComponent<Plain>(other);
    // Reader and writer must be given the same flag. With it the reader asks for no bytes, so an
    // empty buffer is enough.
    Read<BinaryReadTransfer>(*clone, dynamic_array<uint8_t>(kMemTest), kIsCopyingObject);
    EXPECT_EQ(clone->GetGameObjectPtr(), &other);
}

TEST_F(GameObjectTransfers, CopyingLeavesTheComponentListOut)
{
    GameObject& source = MakeGameObject("Source");
    AddComponent<Plain>(source);
    const dynamic_array<uint8_t> bytes = Write(source, kIsCopyingObject);
    // Layer 4, name 4 + 6 + 2 of padding, tag 2 and flag 1 make 19 bytes. Even the 4-byte count of
    // the list is gone.
    EXPECT_EQ(bytes.size(), 4u + (4 + 6 + 2) + 2 + 1);

    GameObject& clone = MakeGameObject("Clone");
    Read<BinaryReadTransfer>(clone, bytes, kIsCopyingObject);
    EXPECT_THAT(Components(clone), ::testing::ElementsAre(&TransformOf(clone)));
    EXPECT_STREQ(clone.GetName(), "Source");
}

TEST_F(GameObjectTransfers, ListsBeforeVersionFiveArePairsWithoutEmptyEntries)
{
    GameObject& owner = MakeGameObject("Owner");
    Plain& plain = AddComponent<Plain>(owner);
    OldGameObject old;
    old.name = "Old";
    old.layer = 3;
    old.isActive = true;
    // Entry 1 gets a number below but no reference, which makes it the empty entry of the list.
    old.components.resize_initialized(3);
    old.components[0].first = 4;
    old.components[0].second = PPtr<Ombra::Component>(&TransformOf(owner));
    old.components[1].first = 91002;  // an unloadable entry is dropped
    old.components[2].first = 91002;
    old.components[2].second = PPtr<Ombra::Component>(&plain);
    const dynamic_array<uint8_t> bytes = Write(old, 0);
    const TypeTree tree = TreeOfValue(old, "GameObject");

    GameObject* read = Make<GameObject>();
    CheckedRead(*read, tree, bytes, 0);

    // Entries 0 and 2 remain in their stored order and close the gap, so the Plain moves from
    // index 2 to index 1.
    EXPECT_THAT(Components(*read), ::testing::ElementsAre(&TransformOf(owner), &plain));
    // The number stored with this entry is 4, while the pair in memory must hold the run-time type
    // index of Transform.
    EXPECT_EQ(read->GetComponentPairAtIndex(0).typeIndex, int32_t(TypeOf<Transform>()->typeIndex));
    EXPECT_EQ(read->GetLayer(), 3u);
    EXPECT_STREQ(read->GetName(), "Old");
}

TEST_F(GameObjectTransfers, PersistentObjectsOfVersionThreeAreActive)
{
    struct Case
    {
        int version;
        bool persistent;
        bool active;
    };
    // Both conditions are needed: version 3 without persistence and version 4 with it each keep
    // the stored false.
    const Case cases[] = {{3, true, true}, {3, false, false}, {4, true, false}};
    for (const Case& c : cases)
    {
        OldGameObject old;
        old.version = c.version;
        // Stored as inactive in every row, so an active result can only come from the rule for
        // version 3.
        old.isActive = false;
        const dynamic_array<uint8_t> bytes = Write(old, 0);
        const TypeTree tree = TreeOfValue(old, "GameObject");
        GameObject* read = Make<GameObject>();
        // Persistence has to be set before the read, because the result for version 3 depends on
        // it.
        read->SetIsPersistent(c.persistent);
        CheckedRead(*read, tree, bytes, 0);
        EXPECT_EQ(read->IsSelfActive(), c.active) << c.version << " " << c.persistent;
        read->SetIsPersistent(false);
        DestroySingleObject(read);
    }
}

TEST_F(GameObjectTransfers, RemappingRewritesOnlyTheReferencesItChanges)
{
    GameObject& gameObject = MakeGameObject("Object");
    Plain& plain = AddComponent<Plain>(gameObject);
    GameObject& other = MakeGameObject("Other");
    Probe& replacement = AddComponent<Probe>(other);

    Remapper remapper;
    remapper.from = plain.GetInstanceID();
    remapper.to = replacement.GetInstanceID();
    PPtrRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&remapper);
    // The remapping works directly on the live object: no buffer is written or read.
    gameObject.VirtualTransfer(transfer);

    // The functor is asked about each reference in list order, including the transform, whose ID
    // it leaves as it is.
    EXPECT_THAT(remapper.seen, ::testing::ElementsAre(TransformOf(gameObject).GetInstanceID(), plain.GetInstanceID()));
    EXPECT_THAT(remapper.flags, ::testing::Each(0x41u));
    EXPECT_THAT(Components(gameObject), ::testing::ElementsAre(&TransformOf(gameObject), &replacement));
    // The pair's type index must follow the new reference. If it stayed at Plain's, the entry
    // would name one type and refer to another.
    EXPECT_EQ(gameObject.GetComponentPairAtIndex(1).typeIndex, int32_t(Probe::s_Type.typeIndex));

    // A component's own reference goes through the functor the same way.
    remapper.from = gameObject.GetInstanceID();
    remapper.to = other.GetInstanceID();
    // The same transfer and functor serve again, now with the IDs of the two game objects.
    plain.VirtualTransfer(transfer);
    EXPECT_EQ(plain.GetGameObjectPtr(), &other);
}
