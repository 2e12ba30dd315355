// The stored form of transforms through the backends (layout, the binary
// image, round trips, the copy flag, reference remapping) and the repair of
// loaded transforms (stored values, father and child links).

#include "Runtime/ObjectModel/GameObjects/AwakeFromLoadQueue.h"
#include "Runtime/ObjectModel/Tests/GameObjects/GameObjectTestFixture.h"
#include "Runtime/ObjectModel/Transform/TransformTransfer.h"
#include "Runtime/Persistence/Tests/ObjectModelTransfers/ObjectTransferTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>

#include <gmock/gmock.h>

using namespace gameobject_test;
using namespace object_transfer_test;
using ::testing::ElementsAre;

namespace transform_transfer_tests
{
// A transform's image written field by field, to build stored data that no
// live transform would write (broken links, damaged values).
struct StoredTransform
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("Transform")
    PPtr<GameObject> gameObject;
    Quaternionf rotation;
    Vector3f position;
    // Unit scale, so that tests which set only links do not load a scale that needs repair.
    Vector3f scale{1.0f, 1.0f, 1.0f};
    // Plain instance ids rather than pointers, so a list can hold repeats or an id that names no
    // object.
    std::vector<int32_t> childIDs;
    // An id of 0 stands for no father, which makes the transform a root.
    int32_t fatherID = 0;
};

// The binary reader has no field names to go by, so this order and these widths must match what
// Transform itself transfers: game object, rotation, position, scale, children, father. If
// Transform gains or moves a field, this must follow, or the tests below read shifted bytes. The
// meta flags 0x41 and 0x1 are the 65 and 1 in the layout test.
template <class TransferFunction>
void StoredTransform::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(gameObject, "m_GameObject", 0x41);
    transfer.Transfer(rotation, "m_LocalRotation");
    transfer.Transfer(position, "m_LocalPosition");
    transfer.Transfer(scale, "m_LocalScale");
    // Built from the ids on each call and dropped afterwards, so data flows one way: this struct
    // is for writing images.
    dynamic_array<PPtr<Transform>> children(kMemTest);
    for (int32_t id : childIDs)
        children.push_back(PPtr<Transform>(id));
    PPtr<Transform> father(fatherID);
    transfer.Transfer(children, "m_Children", 0x41);
    transfer.Transfer(father, "m_Father", 0x1);
}

// A transform stored with its local position alone.
struct PositionOnly
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("Transform")
    Vector3f position{9, 8, 7};
};

template <class TransferFunction>
void PositionOnly::Transfer(TransferFunction& transfer)
{
    // The name has to equal the one Transform uses, because the checked reader matches the field
    // by it. The image is 12 bytes.
    transfer.Transfer(position, "m_LocalPosition");
}

class TransformTransfers : public GameObjectTest
{
protected:
    // A transform that is not attached and has no hierarchy, read from `stored`.
    Transform& Load(const StoredTransform& stored)
    {
        // Write takes a non-const reference, since a Transfer method may also read into its
        // fields, so the const argument needs a copy.
        StoredTransform copy = stored;
        Transform* transform = Make<Transform>();
        // Reads only. Whatever is damaged in the image is still damaged in the result until the
        // test calls CheckConsistency.
        Read<BinaryReadTransfer>(*transform, Write(copy));
        return *transform;
    }

    // Copies the child list in its order into a plain vector, so that tests can compare it with
    // ElementsAre; a wrong order fails as well as a wrong member.
    static std::vector<Transform*> Children(const Transform& transform)
    {
        const auto& children = transform.GetChildrenInternal();
        return std::vector<Transform*>(children.begin(), children.end());
    }
};

// Compares representations, not values: 0.0f and -0.0f differ here though == calls them equal, and
// a NaN matches a NaN with the same bits though == never does.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}
}  // namespace transform_transfer_tests
using namespace transform_transfer_tests;

TEST_F(TransformTransfers, TheTransfersAreLinked)
{
    EXPECT_TRUE(IsTransferInstantiated<Transform>());
}

TEST_F(TransformTransfers, StoredLayout)
{
    GameObject& gameObject = MakeGameObject("Object");
    // The whole text is compared, so a new field, another order or a changed flag fails here.
    // Nodes below a field repeat its flags, down to the size and data of the child array. The
    // father carries 1 where the game object and the children carry 65.
    EXPECT_EQ(Shape(TreeOf(TransformOf(gameObject))), "Transform Base\n"
                                                      "  PPtr<GameObject> m_GameObject flags 65\n"
                                                      "    int m_FileID flags 65\n"
                                                      "    SInt64 m_PathID flags 65\n"
                                                      "  Quaternionf m_LocalRotation flags 2097152\n"
                                                      "    float x flags 2097152\n"
                                                      "    float y flags 2097152\n"
                                                      "    float z flags 2097152\n"
                                                      "    float w flags 2097152\n"
                                                      "  Vector3f m_LocalPosition flags 2097152\n"
                                                      "    float x flags 2097152\n"
                                                      "    float y flags 2097152\n"
                                                      "    float z flags 2097152\n"
                                                      "  Vector3f m_LocalScale flags 2097152\n"
                                                      "    float x flags 2097152\n"
                                                      "    float y flags 2097152\n"
                                                      "    float z flags 2097152\n"
                                                      "  vector m_Children flags 65\n"
                                                      "    Array Array flags 65\n"
                                                      "      int size flags 65\n"
                                                      "      PPtr<Transform> data flags 65\n"
                                                      "        int m_FileID flags 65\n"
                                                      "        SInt64 m_PathID flags 65\n"
                                                      "  PPtr<Transform> m_Father flags 1\n"
                                                      "    int m_FileID flags 1\n"
                                                      "    SInt64 m_PathID flags 1\n");
}

TEST_F(TransformTransfers, TheBinaryImageHasNoPadding)
{
    GameObject& parent = MakeGameObject("Parent");
    GameObject& middle = MakeGameObject("Middle", &TransformOf(parent));
    GameObject& a = MakeGameObject("A", &TransformOf(middle));
    GameObject& b = MakeGameObject("B", &TransformOf(middle));
    Transform& transform = TransformOf(middle);
    // Stored copies that differ from the live values on purpose: if the writer used them as they
    // are, 4, 5, 6 and 7, 8, 9 would turn up in the image instead of the live position and the
    // unit scale.
    transform.SetStoredLocalTRS(Vector3f(4, 5, 6), Quaternionf(0, 0, 0, 1), Vector3f(7, 8, 9));
    // The entry is what is live: it is copied into the image before writing.
    transform.SetLocalPositionWithoutNotification(Vector3f(1, 2, 3));

    const dynamic_array<uint8_t> bytes = Write(transform);
    // Game object (4 + 8), ten floats, count, two children (4 + 8), father (4 + 8).
    ASSERT_EQ(bytes.size(), 12u + 40 + 4 + 2 * 12 + 12);
    // Rotation as x, y, z, w, then position, then scale. They fill bytes 12 to 51, so the child
    // count follows at 52.
    const float floats[] = {0, 0, 0, 1, 1, 2, 3, 1, 1, 1};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ReadAt<float>(bytes, 12 + 4 * size_t(i)), floats[i]) << "float " << i;
    EXPECT_EQ(ReadAt<int32_t>(bytes, 52), 2);
    // Each reference is a 4-byte file id and an 8-byte path id. In this image the instance id sits
    // in the file id and the path id is 0. The first child starts at 56, its path id at 60, the
    // second child at 68 and the father at 80. Offset 60 is no multiple of 8, which shows that
    // nothing is padded.
    EXPECT_EQ(ReadAt<int32_t>(bytes, 56), TransformOf(a).GetInstanceID());
    EXPECT_EQ(ReadAt<int64_t>(bytes, 60), 0);
    EXPECT_EQ(ReadAt<int32_t>(bytes, 68), TransformOf(b).GetInstanceID());
    EXPECT_EQ(ReadAt<int32_t>(bytes, 80), TransformOf(parent).GetInstanceID());
    // Writing has a side effect on the transform: its stored copy now holds the live position in
    // place of (4, 5, 6).
    EXPECT_EQ(transform.GetStoredLocalPosition(), Vector3f(1, 2, 3));

    // Copying objects: the image ends after the ten floats.
    EXPECT_EQ(Write(transform, kIsCopyingObject).size(), 40u);
}

TEST_F(TransformTransfers, ATransformReadsBackThroughEveryReader)
{
    GameObject& parent = MakeGameObject("Parent");
    GameObject& middle = MakeGameObject("Middle", &TransformOf(parent));
    GameObject& child = MakeGameObject("Child", &TransformOf(middle));
    Transform& source = TransformOf(middle);
    source.SetLocalPositionWithoutNotification(Vector3f(1, -2, 3));
    // Already of unit length (0.36 + 0.64 = 1), so this is a rotation that needs no repair.
    source.SetLocalRotationWithoutNotification(Quaternionf(0, 0.6f, 0, 0.8f));
    source.SetLocalScaleWithoutNotification(Vector3f(2, 2, 0.5f));
    const dynamic_array<uint8_t> bytes = Write(source);
    const dynamic_array<uint8_t> swapped = Write(source, kSwapEndianess);
    // The checked reader needs a tree made with the same flags as the bytes, here none; otherwise
    // the tree would describe fields that the image lacks, or miss some that it has.
    const TypeTree tree = TreeOf(source);

    struct Case
    {
        const char* name;
        std::function<void(Transform&)> read;
    };
    // The tree goes with the unswapped bytes, so the checked case differs from the binary one only
    // in its reader.
    const Case cases[] = {
        {"binary", [&](Transform& t) { Read<BinaryReadTransfer>(t, bytes); }},
        {"swapped", [&](Transform& t) { Read<BinaryReadSwappedTransfer>(t, swapped, kSwapEndianess); }},
        {"checked", [&](Transform& t) { CheckedRead(t, tree, bytes); }},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        Transform* copy = Make<Transform>();
        row.read(*copy);
        // The link goes one way: the copy names the middle object, which still lists its own
        // transform and not the copy.
        EXPECT_EQ(copy->GetGameObjectPtr(), &middle);
        EXPECT_EQ(copy->GetStoredLocalPosition(), Vector3f(1, -2, 3));
        EXPECT_EQ(copy->GetStoredLocalRotation(), Quaternionf(0, 0.6f, 0, 0.8f));
        EXPECT_EQ(copy->GetStoredLocalScale(), Vector3f(2, 2, 0.5f));
        // The ids are those of live objects, so they resolve to the real child and parent. Neither
        // of them is changed by the read; only the copy's own fields are.
        EXPECT_THAT(Children(*copy), ElementsAre(&TransformOf(child)));
        EXPECT_EQ(copy->GetParent(), &TransformOf(parent));
        // Reading fills the stored fields and builds no hierarchy. That happens on waking, as the
        // tests of whole trees further down show.
        EXPECT_EQ(copy->GetHierarchy(), nullptr);
        // Detached again, so that the fixture's checks see the live tree only.
        DestroyObjectNoUnpersist(copy);
    }
}

TEST_F(TransformTransfers, CopyingObjectsLeavesTheLinksOut)
{
    GameObject& parent = MakeGameObject("Parent");
    GameObject& source = MakeGameObject("Source", &TransformOf(parent));
    // Gives the source a child besides its parent, so that there are links of both kinds to leave
    // out.
    MakeGameObject("Child", &TransformOf(source));
    TransformOf(source).SetLocalPositionWithoutNotification(Vector3f(5, 6, 7));
    const dynamic_array<uint8_t> bytes = Write(TransformOf(source), kIsCopyingObject);

    GameObject& other = MakeGameObject("Other");
    Transform& clone = TransformOf(other);
    // The reader needs the same flag as the writer. The image is 40 bytes of floats; without the
    // flag the reader would take its start for a game object reference.
    Read<BinaryReadTransfer>(clone, bytes, kIsCopyingObject);
    EXPECT_EQ(clone.GetStoredLocalPosition(), Vector3f(5, 6, 7));
    EXPECT_EQ(clone.GetParent(), nullptr);
    EXPECT_EQ(clone.GetChildrenCount(), 0);
    // The clone keeps the owner it had before the read, as the image names none.
    EXPECT_EQ(clone.GetGameObjectPtr(), &other);

    // The flag shapes the tree as well as the bytes, so the two keep describing the same fields.
    TypeTree tree = TreeOf(clone, kIsCopyingObject);
    EXPECT_EQ(Shape(tree).find("m_Children"), std::string::npos);
    EXPECT_EQ(Shape(tree).find("m_Father"), std::string::npos);
}

TEST_F(TransformTransfers, CheckedReadKeepsWhatIsNotStored)
{
    // Stored data of a layout without links: they keep their values.
    PositionOnly stored;
    GameObject& parent = MakeGameObject("Parent");
    GameObject& gameObject = MakeGameObject("Object", &TransformOf(parent));
    const dynamic_array<uint8_t> bytes = Write(stored);
    const TypeTree tree = TreeOfValue(stored, "Transform");

    Transform& transform = TransformOf(gameObject);
    // The checks below read the stored copies, and the data holds only a position. This brings the
    // live values into them first, which is where the unit scale comes from.
    transform.RefreshStoredCopiesFromEntry();
    CheckedRead(transform, tree, bytes);
    EXPECT_EQ(transform.GetStoredLocalPosition(), Vector3f(9, 8, 7));
    EXPECT_EQ(transform.GetStoredLocalScale(), Vector3f(1, 1, 1));
    // Still set because the stored tree has no field for it. A missing field leaves the member
    // alone rather than clearing it.
    EXPECT_EQ(transform.GetParent(), &TransformOf(parent));
    EXPECT_EQ(transform.GetGameObjectPtr(), &gameObject);
}

TEST_F(TransformTransfers, RemappingVisitsChildrenThenFather)
{
    GameObject& parent = MakeGameObject("Parent");
    GameObject& middle = MakeGameObject("Middle", &TransformOf(parent));
    GameObject& a = MakeGameObject("A", &TransformOf(middle));
    GameObject& b = MakeGameObject("B", &TransformOf(middle));
    GameObject& other = MakeGameObject("Other");
    Transform& transform = TransformOf(middle);

    // Ids other than `from` come back unchanged, so one walk replaces one object and still records
    // all the references it met.
    Remapper remapper;
    remapper.from = TransformOf(b).GetInstanceID();
    remapper.to = TransformOf(other).GetInstanceID();
    PPtrRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&remapper);
    transform.VirtualTransfer(transfer);

    // The game object comes first, then the children in list order, then the father: the order of
    // the stored fields. Both records grow with every walk, so they are compared after the first
    // one and not again.
    EXPECT_THAT(remapper.seen, ElementsAre(middle.GetInstanceID(), TransformOf(a).GetInstanceID(),
                                           TransformOf(b).GetInstanceID(), TransformOf(parent).GetInstanceID()));
    EXPECT_THAT(remapper.flags, ElementsAre(0x41u, 0x41u, 0x41u, 0x1u));
    // The new id takes the place of the old one in the list; the order of the children stays.
    EXPECT_THAT(Children(transform), ElementsAre(&TransformOf(a), &TransformOf(other)));

    // Put the child back. The father is replaced the same way; without
    // write-back nothing changes.
    remapper.from = TransformOf(other).GetInstanceID();
    remapper.to = TransformOf(b).GetInstanceID();
    transform.VirtualTransfer(transfer);
    EXPECT_THAT(Children(transform), ElementsAre(&TransformOf(a), &TransformOf(b)));

    remapper.from = TransformOf(parent).GetInstanceID();
    remapper.to = TransformOf(other).GetInstanceID();
    // The same walk with the second argument false: the functor is still asked and answers with
    // another id, but the answer is not stored.
    PPtrRemapTransfer lookOnly(0, false);
    lookOnly.SetGenerateIDFunctor(&remapper);
    transform.VirtualTransfer(lookOnly);
    EXPECT_EQ(transform.GetParent(), &TransformOf(parent));
    transform.VirtualTransfer(transfer);
    EXPECT_EQ(transform.GetParent(), &TransformOf(other));

    // Undoes the change of father. The fixture checks every hierarchy at the end, and the middle
    // transform must by then name the parent that lists it.
    remapper.from = TransformOf(other).GetInstanceID();
    remapper.to = TransformOf(parent).GetInstanceID();
    transform.VirtualTransfer(transfer);
    EXPECT_EQ(transform.GetParent(), &TransformOf(parent));
}

// --- repair of loaded transforms ------------------------------------------------------------

TEST_F(TransformTransfers, DamagedStoredValuesAreRepaired)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        Quaternionf rotation;
        Vector3f position;
        Vector3f scale;
        Quaternionf expectedRotation;
        Vector3f expectedPosition;
        Vector3f expectedScale;
    };
    // Rotations that have a usable length are scaled to 1: {0, 3, 0, 4} has length 5 and becomes
    // {0, 0.6, 0, 0.8}. A zero rotation or one with a NaN ends as the identity. In a position or
    // scale only the component that is not finite becomes 0, the others stay: {nan, 2, 3} gives
    // {0, 2, 3}. Note that the infinite scale becomes 0 too, not 1.
    const Case cases[] = {
        {"zero rotation", {0, 0, 0, 0}, {1, 2, 3}, {1, 1, 1}, {0, 0, 0, 1}, {1, 2, 3}, {1, 1, 1}},
        {"long rotation", {0, 0, 0, 2}, {}, {1, 1, 1}, {0, 0, 0, 1}, {}, {1, 1, 1}},
        {"scaled rotation", {0, 3, 0, 4}, {}, {1, 1, 1}, {0, 0.6f, 0, 0.8f}, {}, {1, 1, 1}},
        {"tiny rotation", {0, 0, 0, 5e-6f}, {}, {1, 1, 1}, {0, 0, 0, 1}, {}, {1, 1, 1}},
        {"NaN position", {0, 0, 0, 1}, {nan, 2, 3}, {1, 1, 1}, {0, 0, 0, 1}, {0, 2, 3}, {1, 1, 1}},
        {"infinite scale", {0, 0, 0, 1}, {}, {1, -inf, 1}, {0, 0, 0, 1}, {}, {1, 0, 1}},
        {"NaN rotation", {nan, 0, 0, 1}, {}, {1, 1, 1}, {0, 0, 0, 1}, {}, {1, 1, 1}},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        StoredTransform stored;
        stored.rotation = row.rotation;
        stored.position = row.position;
        stored.scale = row.scale;
        Transform& transform = Load(stored);
        // The repair works on the stored values of a transform that has no hierarchy yet, so the
        // expectations read the stored getters.
        transform.CheckConsistency();
        EXPECT_EQ(transform.GetStoredLocalRotation(), row.expectedRotation);
        EXPECT_EQ(transform.GetStoredLocalPosition(), row.expectedPosition);
        EXPECT_EQ(transform.GetStoredLocalScale(), row.expectedScale);
        // Asks for the exact bits, so a NaN that turned into -0.0f would fail here although the
        // comparison above accepts it.
        EXPECT_TRUE(SameBits(transform.GetStoredLocalPosition().x, row.expectedPosition.x));
    }
}

TEST_F(TransformTransfers, AChildLinkedTwiceIsKeptOnce)
{
    Transform* parent = Make<Transform>();
    Transform* a = Make<Transform>();
    Transform* b = Make<Transform>();
    StoredTransform child;
    child.fatherID = parent->GetInstanceID();
    // Both children name the parent before it lists them. Without that they would count as
    // children of another parent and be dropped for that reason.
    Read<BinaryReadTransfer>(*a, Write(child));
    Read<BinaryReadTransfer>(*b, Write(child));
    StoredTransform stored;
    stored.childIDs = {a->GetInstanceID(), b->GetInstanceID(), a->GetInstanceID()};
    Read<BinaryReadTransfer>(*parent, Write(stored));

    // Starts after the reads, so it holds only what the check itself reports.
    ObjectReportCapture capture;
    parent->CheckConsistency();

    // The first link to a child is the one that stays: from a, b, a the last entry goes and the
    // order of the others is kept.
    EXPECT_THAT(Children(*parent), ElementsAre(a, b));
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message,
              "CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from "
              "parent");
    // The mode is a set of bits, so it is masked before the comparison and further bits do no
    // harm.
    EXPECT_EQ(capture.Reports()[0].mode & kModeError, kModeError);
    // The report names the child that was linked twice, not the parent whose list was repaired.
    EXPECT_EQ(capture.Reports()[0].instanceID, a->GetInstanceID());
}

TEST_F(TransformTransfers, MissingChildrenAndChildrenOfAnotherParentAreDropped)
{
    Transform* parent = Make<Transform>();
    Transform* elsewhere = Make<Transform>();
    Transform* own = Make<Transform>();
    Transform* stray = Make<Transform>();
    StoredTransform ownImage;
    ownImage.fatherID = parent->GetInstanceID();
    Read<BinaryReadTransfer>(*own, Write(ownImage));
    StoredTransform strayImage;
    // The stray names another father than the parent that will list it. When the two sides
    // disagree the child's word counts, and the parent loses the entry.
    strayImage.fatherID = elsewhere->GetInstanceID();
    Read<BinaryReadTransfer>(*stray, Write(strayImage));
    StoredTransform stored;
    const int32_t missingID = -999998;  // names no live object
    // Two bad entries stand before the good one, so the check has to go on after each removal
    // without skipping the entry that moves up.
    stored.childIDs = {missingID, stray->GetInstanceID(), own->GetInstanceID()};
    Read<BinaryReadTransfer>(*parent, Write(stored));

    ObjectReportCapture capture;
    parent->CheckConsistency();

    EXPECT_THAT(Children(*parent), ElementsAre(own));
    // One report per dropped entry, in list order: first the missing child, then the stray.
    ASSERT_EQ(capture.Reports().size(), 2u);
    EXPECT_EQ(capture.Reports()[0].message, "CheckConsistency: Transform child can't be loaded");
    // A child that can't be loaded has no object to point at, so this report names the parent. The
    // one for the stray names the stray itself.
    EXPECT_EQ(capture.Reports()[0].instanceID, parent->GetInstanceID());
    EXPECT_EQ(capture.Reports()[1].message, "CheckConsistency: Transform child has another parent");
    EXPECT_EQ(capture.Reports()[1].instanceID, stray->GetInstanceID());
}

TEST_F(TransformTransfers, AFatherLearnsOfAChildItDoesNotList)
{
    Transform* father = Make<Transform>();
    Transform* first = Make<Transform>();
    Transform* child = Make<Transform>();
    StoredTransform firstImage;
    firstImage.fatherID = father->GetInstanceID();
    Read<BinaryReadTransfer>(*first, Write(firstImage));
    StoredTransform fatherImage;
    // Leaves out the second child, whose own image does name this father.
    fatherImage.childIDs = {first->GetInstanceID()};
    Read<BinaryReadTransfer>(*father, Write(fatherImage));
    StoredTransform childImage;
    childImage.fatherID = father->GetInstanceID();
    Read<BinaryReadTransfer>(*child, Write(childImage));

    ObjectReportCapture capture;
    // The child is checked before the father on purpose: the link must be added once, and the
    // father's own check afterwards must neither drop nor double it.
    child->CheckConsistency();
    first->CheckConsistency();
    father->CheckConsistency();

    // The missing child goes behind those already listed, even though it was checked first.
    EXPECT_THAT(Children(*father), ElementsAre(first, child));
    // Unlike a dropped link, an added one is mended silently.
    EXPECT_TRUE(capture.Reports().empty());
}

TEST_F(TransformTransfers, ARepairedTreeWakesIntoAValidHierarchy)
{
    // Loaded as the persistent manager would: read all, check all, wake all.
    GameObject* gameObjects[3];
    Transform* transforms[3];
    for (int i = 0; i < 3; ++i)
    {
        gameObjects[i] = Make<GameObject>();
        gameObjects[i]->SetName(i == 0 ? "Root" : i == 1 ? "A" : "B");
        transforms[i] = Make<Transform>();
        // Fills the component list, which is the game object's side of the link. The transform's
        // side comes from its image, and the two have to agree.
        gameObjects[i]->AttachComponentWithoutNotification(transforms[i]);
    }
    StoredTransform images[3];
    for (int i = 0; i < 3; ++i)
        images[i].gameObject = PPtr<GameObject>(gameObjects[i]);
    // Two faults in one root: A is listed twice, and the rotation below has length 2.
    images[0].childIDs = {transforms[1]->GetInstanceID(), transforms[2]->GetInstanceID(),
                          transforms[1]->GetInstanceID()};
    images[0].rotation = Quaternionf(0, 0, 0, 2);
    images[1].fatherID = images[2].fatherID = transforms[0]->GetInstanceID();
    images[1].position = Vector3f(1, 0, 0);
    // All reads come before any waking. The images refer to each other by instance id, so each
    // transform must have its links in place before the first check follows them.
    for (int i = 0; i < 3; ++i)
        Read<BinaryReadTransfer>(*transforms[i], Write(images[i]));

    ObjectReportCapture capture;
    AwakeFromLoadQueue queue(kMemTempAlloc);
    for (int i = 0; i < 3; ++i)
    {
        // Game objects and transforms are both queued, since the links between them are checked
        // from both sides.
        queue.Add(*gameObjects[i]);
        queue.Add(*transforms[i]);
    }
    // The second argument asks for the check before waking; the repairs expected below depend on
    // it.
    queue.AwakeFromLoad(kAwakeFromStoredFile, true);

    EXPECT_THAT(Children(*transforms[0]), ElementsAre(transforms[1], transforms[2]));
    EXPECT_EQ(transforms[0]->GetLocalRotation(), Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(transforms[1]->GetLocalPosition(), Vector3f(1, 0, 0));
    // Fatal, because two null hierarchies would also compare equal on the next line.
    ASSERT_NE(transforms[0]->GetHierarchy(), nullptr);
    EXPECT_EQ(transforms[2]->GetHierarchy(), transforms[0]->GetHierarchy());
    // The one report is for the double link; the rotation is corrected without any.
    EXPECT_EQ(capture.Reports().size(), 1u);
}

namespace transform_transfer_tests
{
// Apart from the -1 of a root: as a father -1 is stored as id 0, as a child it is stored as an id
// that no object has.
constexpr int kNullChild = -1;  // a child reference that names no object

// One damaged stored tree: game objects with their component lists, and
// transforms with their owner, father and children (indices into the
// transforms; -1 father: none).
struct DamagedTree
{
    const char* name;
    int gameObjects;
    // A list may be empty, repeat an index or share one with another game object; those are three
    // of the damaged cases.
    std::vector<std::vector<int>> components;  // per game object: transform indices
    // Its length sets how many transforms are made, so the lists of fathers and children need as
    // many entries. It need not equal the number of game objects.
    std::vector<int> owners;                   // per transform: its m_GameObject
    std::vector<int> fathers;
    std::vector<std::vector<int>> children;
    // Part of a message is enough, as it is looked up with Contains.
    const char* report;  // a report the repair must give
};

// A loop of `length` transforms, each the father of the one before it.
DamagedTree LongLoop(int length)
{
    DamagedTree tree{"a loop of fathers through every transform", length, {}, {}, {}, {}, "is its own ancestor"};
    for (int i = 0; i < length; ++i)
    {
        tree.components.push_back({i});
        tree.owners.push_back(i);
        tree.fathers.push_back((i + 1) % length);
        // Adding length before taking the remainder keeps the index from going negative at i = 0.
        tree.children.push_back({(i + length - 1) % length});
    }
    return tree;
}

// After the repair: every father chain ends, fathers and children agree,
// every game object has exactly one transform (first), owned by it alone,
// and every transform woke into a hierarchy.
void ExpectSoundTree(const std::vector<GameObject*>& gameObjects, const std::vector<Transform*>& transforms)
{
    // Gathered from the component lists and not from the argument, because the repair may have
    // added a transform that the test never made.
    std::vector<Transform*> live;
    for (GameObject* gameObject : gameObjects)
    {
        int found = 0;
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Ombra::Component& component = gameObject->GetComponentAtIndex(i);
            // A transform listed by two game objects has one owner, so it would fail here for the
            // other.
            EXPECT_EQ(component.GetGameObjectPtr(), gameObject);
            if (auto* transform = dynamic_cast<Transform*>(&component))
            {
                EXPECT_EQ(i, 0) << "the transform comes first";
                live.push_back(transform);
                ++found;
            }
        }
        EXPECT_EQ(found, 1) << gameObject->GetName();
    }
    for (Transform* transform : live)
    {
        // The walk is bounded so that a loop left by the repair fails the test instead of hanging
        // it. A sound chain has fewer steps than there are transforms. A single transform that is
        // its own father stops at 2 steps, which is more than the 1 allowed.
        size_t steps = 0;
        for (Transform* at = transform->GetParent(); at != nullptr && steps <= live.size(); at = at->GetParent())
            ++steps;
        EXPECT_LE(steps, live.size()) << "a father chain that does not end";
        if (Transform* father = transform->GetParent())
        {
            const auto& siblings = father->GetChildrenInternal();
            // Exactly one entry: 0 means the father does not know the child, 2 means a double link
            // survived.
            EXPECT_EQ(std::count(siblings.begin(), siblings.end(), transform), 1);
        }
        for (Transform* child : transform->GetChildrenInternal())
        {
            // Fatal, as the next line uses the pointer. ASSERT returns from this function only,
            // which is also why it has to return void.
            ASSERT_NE(child, nullptr);
            EXPECT_EQ(child->GetParent(), transform);
        }
        EXPECT_NE(transform->GetHierarchy(), nullptr);
    }
    for (Transform* transform : transforms)
    {
        const bool listed = std::find(live.begin(), live.end(), transform) != live.end();
        if (!listed)
        {
            // A transform that lost its place in the component lists must not go on naming an
            // owner that no longer lists it.
            EXPECT_EQ(transform->GetGameObjectPtr(), nullptr) << "a transform no game object lists";
        }
    }
}
}  // namespace transform_transfer_tests

// Stored trees that no live hierarchy could write, as damaged or hostile data
// gives them: the checked awake of a load repairs each (with a report) before
// anything walks the tree.
TEST_F(TransformTransfers, DamagedTreesWakeIntoSoundHierarchies)
{
    // Read the loop of three as 0 to 1 to 2 and back to 0, with 3 hanging from 0; the branch has
    // to survive the cut. The root that lists itself is reported as having another parent because
    // its own father is none, which differs from the lister. The long loop makes a repair show its
    // cost and its depth: recursion or a repeated walk grows with all 2000 transforms.
    const DamagedTree trees[] = {
        {"a transform that is its own father", 1, {{0}}, {0}, {0}, {{0}}, "is its own ancestor"},
        {"two transforms each the father of the other",
         2,
         {{0}, {1}},
         {0, 1},
         {1, 0},
         {{1}, {0}},
         "is its own ancestor"},
        {"a loop of three with a branch hanging from it",
         4,
         {{0}, {1}, {2}, {3}},
         {0, 1, 2, 3},
         {1, 2, 0, 0},
         {{2, 3}, {0}, {1}, {}},
         "is its own ancestor"},
        {"a root that lists itself as a child",
         2,
         {{0}, {1}},
         {0, 1},
         {-1, 0},
         {{0, 1}, {}},
         "Transform child has another parent"},
        {"a child reference that names no object",
         2,
         {{0}, {1}},
         {0, 1},
         {-1, 0},
         {{kNullChild, 1}, {}},
         "Transform child can't be loaded"},
        {"a child listed twice", 2, {{0}, {1}}, {0, 1}, {-1, 0}, {{1, 1}, {}}, "linked multiple times"},
        {"a transform listed twice by its game object",
         1,
         {{0, 0}},
         {0},
         {-1},
         {{}},
         "has multiple entries of the same Transform component"},
        {"a transform shared by two game objects",
         2,
         {{0}, {0}},
         {0},
         {-1},
         {{}},
         "Failed to load component (Transform)! Removing it!"},
        {"a game object without a transform", 2, {{0}, {}}, {0}, {-1}, {{}}, "Adding one!"},
        LongLoop(2000),
    };
    for (const DamagedTree& tree : trees)
    {
        SCOPED_TRACE(tree.name);
        std::vector<GameObject*> gameObjects;
        std::vector<Transform*> transforms;
        for (int i = 0; i < tree.gameObjects; ++i)
        {
            gameObjects.push_back(Make<GameObject>());
            gameObjects.back()->SetName(("Object" + std::to_string(i)).c_str());
        }
        // Every transform is made before any image is, since an image may need the instance id of
        // a later one.
        for (size_t i = 0; i < tree.owners.size(); ++i)
            transforms.push_back(Make<Transform>());
        // Follows the component lists alone, so a transform may be attached twice or to two
        // objects. Its single owner is set afterwards by the image.
        for (int i = 0; i < tree.gameObjects; ++i)
            for (int index : tree.components[i])
                gameObjects[i]->AttachComponentWithoutNotification(transforms[index]);
        for (size_t i = 0; i < transforms.size(); ++i)
        {
            StoredTransform image;
            image.gameObject = PPtr<GameObject>(gameObjects[tree.owners[i]]);
            // The -1 of a root becomes id 0, the null reference.
            image.fatherID = tree.fathers[i] < 0 ? 0 : transforms[tree.fathers[i]]->GetInstanceID();
            // The marker becomes an id that names no live object. An id of 0 would test a null
            // entry instead of a reference that can't be resolved.
            for (int child : tree.children[i])
                image.childIDs.push_back(child == kNullChild ? -999998 : transforms[child]->GetInstanceID());
            Read<BinaryReadTransfer>(*transforms[i], Write(image));
        }

        ObjectReportCapture capture;
        AwakeFromLoadQueue queue(kMemTempAlloc);
        // All game objects go in ahead of all transforms, here in two loops, where the test above
        // queued them in pairs.
        for (GameObject* gameObject : gameObjects)
            queue.Add(*gameObject);
        for (Transform* transform : transforms)
            queue.Add(*transform);
        queue.AwakeFromLoad(kAwakeFromStoredFile, true);

        // Looks for the expected message without counting, because one damaged tree may lead to
        // several reports.
        EXPECT_TRUE(capture.Contains(tree.report));
        // The same conditions hold for every row, so a new case needs only its data and a report,
        // not its own expected tree.
        ExpectSoundTree(gameObjects, transforms);
    }
    // The fixture destroys every object (and checks every hierarchy) at the end.
}
