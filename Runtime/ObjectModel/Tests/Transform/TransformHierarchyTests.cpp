// The transform hierarchy: blocks and their chains, re-parenting (refusals,
// messages, entry moves, growth, world pose), removal before destruction,
// rebuilding and releasing, scene roots, announcements, path lookup, and the
// change-dispatch registries. Every case ends with the invariant checker
// (fixture tear-down) over every live hierarchy.

#include "Runtime/ObjectModel/Tests/GameObjects/GameObjectTestFixture.h"

#include <gmock/gmock.h>

#include "Runtime/CoreServices/Math/Rotation.h"
#include "Runtime/ObjectModel/Transform/TransformPose.h"

using namespace gameobject_test;
using ::testing::ElementsAre;

namespace transform_hierarchy_tests
{
// The names of the transforms along a block's used chain.
std::vector<std::string> ChainNames(const TransformHierarchy& hierarchy)
{
    // Walks the next links from entry 0, where a block's root sits. UsedEntryCount bounds the
    // walk, so the link read after the last entry is stored in e but not used as an index.
    std::vector<std::string> names;
    int e = 0;
    for (int k = 0; k < hierarchy.UsedEntryCount(); ++k, e = hierarchy.next[e])
        names.push_back(hierarchy.transforms[e]->GetName());
    return names;
}

// Structural announcements a test system received: (kind, transform names).
struct StructuralRecord
{
    // The mask the receiving callback was instantiated with, not the kinds actually announced: a
    // change of kinds 0x5 still gives a record with 0x4 from RecordStructural<0x4>.
    uint32_t kinds;
    std::vector<std::string> names;
};
// Global because systems register a plain function pointer with no place for a context. SetUp
// empties it, so records don't leak from one case into the next.
std::vector<StructuralRecord> g_Structural;

// The mask is a template argument because the callback receives entry references and a count but
// no kinds. Each instantiation is a separate function that stamps its own mask on its records.
template <uint32_t Kinds>
void RecordStructural(const TransformEntryRef* refs, int count)
{
    StructuralRecord record{Kinds, {}};
    // The names are copied during the call, because a (block, index) pair stops describing the
    // same transform once entries move or a block is released.
    for (int i = 0; i < count; ++i)
        record.names.push_back(refs[i].hierarchy->transforms[refs[i].index]->GetName());
    g_Structural.push_back(record);
}

class TransformTest : public GameObjectTest
{
protected:
    // The base fixture is set up first; the records are cleared after it, so anything recorded
    // during its set-up is gone too.
    void SetUp() override
    {
        GameObjectTest::SetUp();
        g_Structural.clear();
    }

    // A root with children B and C, B with child D, each with a probe.
    struct Tree
    {
        GameObject* a;
        GameObject* b;
        GameObject* c;
        GameObject* d;
    };
    Tree MakeTree(const char* prefix = "")
    {
        auto name = [&](const char* n) { return std::string(prefix) + n; };
        Tree tree;
        tree.a = &MakeGameObject(name("A").c_str());
        // Creation order fixes sibling order: B is made before C and so is A's first child. D is
        // made last, yet comes before C in the chain because it lies inside B's subtree.
        tree.b = &MakeGameObject(name("B").c_str(), &TransformOf(*tree.a));
        tree.c = &MakeGameObject(name("C").c_str(), &TransformOf(*tree.a));
        tree.d = &MakeGameObject(name("D").c_str(), &TransformOf(*tree.b));
        for (GameObject* gameObject : {tree.a, tree.b, tree.c, tree.d})
            AddComponent(*gameObject);
        // Drops the log lines from building the tree, so a later TakeLog shows just what the case
        // itself caused.
        TakeLog();
        return tree;
    }

    // Registers a structural system for every kind and makes every entry of
    // the given transforms' subtrees interested in it.
    void ListenToStructure(std::initializer_list<Transform*> subtreeRoots)
    {
        // Interest is held per entry, so a transform outside the given subtrees stays unheard even
        // when its entries are announced. Cases use this to choose which announcements they
        // record.
        TransformHierarchyChangeDispatch& dispatch = *GetTransformHierarchyChangeDispatch();
        // 0xF covers the four kinds 0x1, 0x2, 0x4 and 0x8. Records from this system therefore
        // carry 0xF in kinds, and cases tell them apart by order and names.
        const int system = dispatch.RegisterSystem(0xF, &RecordStructural<0xF>);
        for (Transform* root : subtreeRoots)
        {
            dynamic_array<Transform*> subtree(kMemTempAlloc);
            CollectTransformSubtree(*root, subtree);
            for (Transform* t : subtree)
                dispatch.SetSystemInterest(*t->GetHierarchy(), t->GetHierarchyIndex(), system, true);
        }
    }
};
}  // namespace transform_hierarchy_tests
using namespace transform_hierarchy_tests;

// --- blocks -----------------------------------------------------------------------------

TEST_F(TransformTest, ANewBlockHasEveryEntryOnTheFreeChain)
{
    // Created directly, with no transform in it, so the case must also destroy it itself at the
    // end.
    TransformHierarchy* hierarchy = CreateTransformHierarchy(5);
    EXPECT_EQ(hierarchy->capacity, 5u);
    EXPECT_EQ(hierarchy->firstFree, 0);
    // -1 means the block is not in the change dispatch's queue; a queued block holds its index
    // there.
    EXPECT_EQ(hierarchy->queuePosition, -1);
    EXPECT_EQ(hierarchy->combinedChangedSystems, 0u);
    for (int i = 0; i < 5; ++i)
    {
        // The free chain runs through the same next and previous arrays as the used chain. For
        // five entries, next is 1, 2, 3, 4, -1 and previous is -1, 0, 1, 2, 3.
        EXPECT_EQ(hierarchy->next[i], i < 4 ? i + 1 : -1);
        EXPECT_EQ(hierarchy->previous[i], i - 1);
        EXPECT_EQ(hierarchy->transforms[i], nullptr);
    }
    // Aligned 128-bit vector loads and stores need addresses divisible by 16.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(hierarchy->localTransforms) % 16, 0u);
    DestroyTransformHierarchy(hierarchy);
}

TEST_F(TransformTest, EntriesFollowTheTreeInDepthFirstOrder)
{
    Tree tree = MakeTree();
    Transform& a = TransformOf(*tree.a);
    // Depth-first order keeps a subtree contiguous along the chain: B is followed directly by its
    // child D, and C comes after both.
    EXPECT_THAT(ChainNames(*a.GetHierarchy()), ElementsAre("A", "B", "D", "C"));
    // A subtree size counts the entry itself: A, B, C and D give 4, and a leaf would have 1.
    EXPECT_EQ(a.GetHierarchy()->subtreeSizes[0], 4u);
    EXPECT_EQ(a.GetEntryRef(), (TransformEntryRef{a.GetHierarchy(), 0}));
    EXPECT_EQ(TransformOf(*tree.d).GetHierarchy(), a.GetHierarchy());
}

// --- re-parenting: refusals --------------------------------------------------------------

TEST_F(TransformTest, ReparentingToTheCurrentFatherSucceedsSilently)
{
    Tree tree = MakeTree();
    // Asking for the father it already has returns true before any message is sent, so callers
    // can't tell from the result whether something moved.
    EXPECT_TRUE(TransformOf(*tree.b).SetParent(&TransformOf(*tree.a)));
    EXPECT_THAT(TakeLog(), ElementsAre());
}

TEST_F(TransformTest, ReparentingUnderItselfOrADescendantIsRefusedSilently)
{
    Tree tree = MakeTree();
    Transform& b = TransformOf(*tree.b);
    // Captures reports as well as the message log, because this refusal is meant to differ from
    // the one during activation, which does report.
    ReportCapture log;
    // The three refused parents are B itself, its direct child, and for A a descendant two levels
    // down. Accepting one would close a loop in the tree.
    EXPECT_FALSE(b.SetParent(&b));
    EXPECT_FALSE(b.SetParent(&TransformOf(*tree.d)));
    EXPECT_FALSE(TransformOf(*tree.a).SetParent(&TransformOf(*tree.d)));
    EXPECT_THAT(TakeLog(), ElementsAre());
    EXPECT_TRUE(log.Reports().empty());
    EXPECT_EQ(b.GetParent(), &TransformOf(*tree.a));
}

TEST_F(TransformTest, ReparentingDuringActivationIsReportedAndRefused)
{
    Tree tree = MakeTree();
    Transform& c = TransformOf(*tree.c);
    Transform& d = TransformOf(*tree.d);
    // Starts as true so that the case fails if the callback never runs; only two refusals turn it
    // into false.
    bool result = true;
    // While B deactivates, moving its child D away (old father in a pass) or
    // moving C under B (new parent in a pass) is refused.
    static_cast<Probe&>(tree.b->GetComponentAtIndex(1)).onDeactivate = [&](Probe&) {
        // The second SetParent runs only because the first returned false. Had D moved, the ||
        // would stop there and the count of reports below would be too low.
        result = d.SetParent(&c) || c.SetParent(&TransformOf(*tree.b));
    };
    ReportCapture log;
    // Deactivating B runs its probe's callback while B's pass is still under way, which is the
    // state both attempts need.
    tree.b->SetActive(false);

    EXPECT_FALSE(result);
    // Counts exact matches, each comparison adding 0 or 1, so unrelated reports don't disturb the
    // total. Two matches prove that both attempts were made and reported.
    int reports = 0;
    for (const ReportCapture::Report& entry : log.Reports())
        reports += entry.message == "Cannot change GameObject hierarchy while activating or deactivating the parent.";
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(d.GetParent(), &TransformOf(*tree.b));
    EXPECT_EQ(c.GetParent(), &TransformOf(*tree.a));
}

TEST_F(TransformTest, ObjectsBeingDestroyedAreNotReparented)
{
    Tree tree = MakeTree();
    // Only C is marked. It is then tried as the new parent and as the moved object, so the refusal
    // is shown for both roles.
    tree.c->MarkBeingDestroyed();
    EXPECT_FALSE(TransformOf(*tree.d).SetParent(&TransformOf(*tree.c)));
    EXPECT_FALSE(TransformOf(*tree.c).SetParent(nullptr));
}

// --- re-parenting: moves --------------------------------------------------------------------

TEST_F(TransformTest, AMoveInsideOneBlockKeepsItsCapacityAndPutsTheSubtreeLast)
{
    Tree tree = MakeTree();
    Transform& a = TransformOf(*tree.a);
    TransformHierarchy* hierarchy = a.GetHierarchy();
    // Remembered before the move, because a move inside one block needs no extra entries and must
    // leave both the block pointer and its capacity alone.
    const uint32_t capacity = hierarchy->capacity;
    ListenToStructure({&a});

    EXPECT_TRUE(TransformOf(*tree.b).SetParent(&TransformOf(*tree.c)));

    EXPECT_EQ(a.GetHierarchy(), hierarchy);
    EXPECT_EQ(hierarchy->capacity, capacity);
    EXPECT_EQ(hierarchy->UsedEntryCount(), 4);
    // B was in front of C. As C's child it goes behind it, and D travels with B, so the chain is
    // relinked while the count stays at 4.
    EXPECT_THAT(ChainNames(*hierarchy), ElementsAre("A", "C", "B", "D"));
    // The moved subtree is announced first, then the two walks up to the root. The walks are not
    // merged: A is an ancestor on both sides and is reported once for the old father and once
    // again for the new parent.
    ASSERT_EQ(g_Structural.size(), 3u);
    EXPECT_THAT(g_Structural[0].names, ElementsAre("B", "D"));  // kind 0x4 for the moved subtree
    EXPECT_THAT(g_Structural[1].names, ElementsAre("A"));       // 0x2 up from the old father
    EXPECT_THAT(g_Structural[2].names, ElementsAre("C", "A"));  // 0x2 up from the new parent
}

TEST_F(TransformTest, TheStructuralKindsTellWithinFromAcross)
{
    Tree tree = MakeTree();
    GameObject& other = MakeGameObject("Other");
    TransformHierarchyChangeDispatch& dispatch = *GetTransformHierarchyChangeDispatch();
    // Two systems with one kind each, so that the set of callbacks reveals which kinds a move
    // carried. Neither listens for 0x2, so the walks up through the fathers leave no record.
    const int within = dispatch.RegisterSystem(kHierarchyChangeReparentWithin, &RecordStructural<0x4>);
    const int across = dispatch.RegisterSystem(kHierarchyChangeStorage, &RecordStructural<0x1>);
    Transform& d = TransformOf(*tree.d);
    dispatch.SetSystemInterest(*d.GetHierarchy(), d.GetHierarchyIndex(), within, true);
    dispatch.SetSystemInterest(*d.GetHierarchy(), d.GetHierarchyIndex(), across, true);

    // B and C share a block, so D keeps its storage and 0x1 is not part of the change.
    d.SetParent(&TransformOf(*tree.c));  // 0x4: only the first system
    ASSERT_EQ(g_Structural.size(), 1u);
    EXPECT_EQ(g_Structural[0].kinds, 0x4u);

    g_Structural.clear();
    // Other is a root with its own block, so D's data moves to new storage. The kinds are 0x4 |
    // 0x1 = 0x5, and D's interest, set before the first move, still counts here.
    d.SetParent(&TransformOf(other));  // 0x5 meets both
    ASSERT_EQ(g_Structural.size(), 2u);
    EXPECT_EQ(g_Structural[0].kinds, 0x4u);
    EXPECT_EQ(g_Structural[1].kinds, 0x1u);
}

TEST_F(TransformTest, AChildBecomingARootGetsABlockOfExactlyItsSubtreeAndFreesItsEntries)
{
    Tree tree = MakeTree();
    Transform& a = TransformOf(*tree.a);
    Transform& b = TransformOf(*tree.b);
    TransformHierarchy* old = a.GetHierarchy();
    // Taken before the move, since B's index becomes 0 in its new block.
    const int bIndex = b.GetHierarchyIndex();

    EXPECT_TRUE(b.SetParent(nullptr));

    EXPECT_NE(b.GetHierarchy(), old);
    // The new block has no spare room: B and D need two entries and get two. A later insertion
    // would have to grow it.
    EXPECT_EQ(b.GetHierarchy()->capacity, 2u);
    EXPECT_EQ(b.GetHierarchyIndex(), 0);
    EXPECT_THAT(ChainNames(*b.GetHierarchy()), ElementsAre("B", "D"));
    EXPECT_THAT(ChainNames(*old), ElementsAre("A", "C"));
    // Freed entries go to the front of the free chain with the subtree's root first, so the next
    // insertion gets B's old slot.
    EXPECT_EQ(old->firstFree, bIndex);

    // The next insertion reuses the freed entries first.
    GameObject& e = MakeGameObject("E", &a);
    EXPECT_EQ(TransformOf(e).GetHierarchyIndex(), bIndex);
    // The freed slots were enough for E, so the block was neither grown nor replaced.
    EXPECT_EQ(a.GetHierarchy(), old);
}

TEST_F(TransformTest, ARootJoiningAnotherTreeLeavesItsBlock)
{
    Tree tree = MakeTree();
    Tree other = MakeTree("X");
    Transform& xa = TransformOf(*other.a);
    // Only the entries of the joining tree are interested. Whatever is announced for the receiving
    // tree's own entries, such as its growth, goes unrecorded here.
    ListenToStructure({&xa});

    EXPECT_TRUE(xa.SetParent(&TransformOf(*tree.c)));

    Transform& a = TransformOf(*tree.a);
    EXPECT_EQ(xa.GetHierarchy(), a.GetHierarchy());
    // The joining subtree keeps its inner order XA, XB, XD, XC and is spliced in behind C, its new
    // father, which was the last entry of the chain.
    EXPECT_THAT(ChainNames(*a.GetHierarchy()), ElementsAre("A", "B", "D", "C", "XA", "XB", "XD", "XC"));
    ASSERT_FALSE(g_Structural.empty());
    EXPECT_THAT(g_Structural[0].names, ElementsAre("XA", "XB", "XD", "XC"));
}

TEST_F(TransformTest, GrowthDoublesTheNeededCountNotTheCapacity)
{
    // R with two children, cut loose: a block of exactly 3 entries.
    GameObject& holder = MakeGameObject("Holder");
    GameObject& r = MakeGameObject("R", &TransformOf(holder));
    MakeGameObject("R1", &TransformOf(r));
    MakeGameObject("R2", &TransformOf(r));
    // Cutting R loose gives it a block sized exactly to its subtree. Building R as a root would
    // leave a capacity shaped by earlier growth instead.
    TransformOf(r).SetParent(nullptr);
    // An assertion, because the expected 10 below means nothing unless the block starts full with
    // 3 entries.
    ASSERT_EQ(TransformOf(r).GetHierarchy()->capacity, 3u);
    GameObject& s = MakeGameObject("S");
    MakeGameObject("S1", &TransformOf(s));
    ListenToStructure({&TransformOf(r)});

    // R's block holds 3 entries and S brings 2, so 5 are needed and 2 * 5 = 10 are allocated.
    // Doubling the old capacity would have given 6.
    TransformOf(s).SetParent(&TransformOf(r));

    EXPECT_EQ(TransformOf(r).GetHierarchy()->capacity, 10u);
    EXPECT_THAT(ChainNames(*TransformOf(r).GetHierarchy()), ElementsAre("R", "R1", "R2", "S", "S1"));
    ASSERT_FALSE(g_Structural.empty());
    // The grown block is announced first, as storage kind 0x1 for the whole old tree.
    EXPECT_THAT(g_Structural[0].names, ElementsAre("R", "R1", "R2"));
}

TEST_F(TransformTest, EnsureHierarchyCapacityGrowsOnlyWhenNeeded)
{
    GameObject& root = MakeGameObject("Root");
    Transform& t = TransformOf(root);
    EXPECT_EQ(t.GetHierarchy()->capacity, 1u);
    // The second argument is the number of additional entries, not the wanted capacity. With 0
    // more, the one used entry still fits in a capacity of 1.
    EnsureHierarchyCapacity(t, 0);
    EXPECT_EQ(t.GetHierarchy()->capacity, 1u);
    // 1 used + 3 more = 4, which exceeds the capacity of 1, so the block grows to 2 * 4 = 8.
    EnsureHierarchyCapacity(t, 3);
    EXPECT_EQ(t.GetHierarchy()->capacity, 8u);
    // 1 used + 7 more = 8, which just fits. The comparison is inclusive, so an exactly full block
    // doesn't grow.
    EnsureHierarchyCapacity(t, 7);
    EXPECT_EQ(t.GetHierarchy()->capacity, 8u);
}

TEST_F(TransformTest, ReparentingSendsItsMessagesInOrder)
{
    Tree tree = MakeTree();
    TransformOf(*tree.b).SetParent(&TransformOf(*tree.c));
    // Each step finishes for the whole moved subtree before the next one begins, and the two
    // fathers are told last, the old one first. 0x8B is 139, and D's extra 0x10 makes it 155.
    EXPECT_THAT(MessagesOnly(TakeLog()),
                ElementsAre("msg B OnBeforeTransformParentChanged", "msg D OnBeforeTransformParentChanged",
                            "msg B OnTransformChanged 139",  // 0x8B
                            "msg D OnTransformChanged 155",  // 0x9B: the ancestor-only bit joins
                            "msg B OnTransformParentChanged", "msg D OnTransformParentChanged",
                            "msg A OnTransformChildrenChanged", "msg C OnTransformChildrenChanged"));
}

TEST_F(TransformTest, AnnouncementsReachOnlyReceiversButConsumeEveryChangeByte)
{
    GameObject& root = MakeGameObject("Root");
    GameObject& quiet = MakeGameObject("Quiet", &TransformOf(root));
    GameObject& loud = MakeGameObject("Loud", &TransformOf(quiet));
    // Only Loud gets a probe. Root and Quiet have no receiver, so they must stay silent while
    // their change bytes are still consumed.
    AddComponent(loud);
    TransformHierarchy& hierarchy = *TransformOf(root).GetHierarchy();
    // The change byte holds changes noted earlier and not yet sent. Filling it for the three
    // entries shows what the next announcement does with it.
    for (int e = 0; e < 3; ++e)
        hierarchy.changeFlags[e] = 0x08;
    TakeLog();

    SendTransformChanged(hierarchy, 0, kTransformChangedPosition);

    // The pending 0x08 is merged with the announced position bit 0x01 to give 9. The ancestor-only
    // bit 0x10 is absent because Loud had a change of its own waiting.
    EXPECT_THAT(TakeLog(), ElementsAre("msg Loud OnTransformChanged 9"));
    // The walk clears the byte even where nobody listens. A byte left behind on Root or Quiet
    // would reappear in a later announcement.
    for (int e = 0; e < 3; ++e)
        EXPECT_EQ(hierarchy.changeFlags[e], 0) << e;
}

TEST_F(TransformTest, AncestorOnlyIsSetOnlyOnEntriesWithoutOwnChanges)
{
    struct Case
    {
        uint8_t childBefore;
        int expected;
    };
    // A rotation at the root reaches the child as 0x02 | 0x01, since turning a parent also moves
    // its children. An empty byte gets 0x10 on top and gives 0x13; a pending 0x08 gives 0x0B; a
    // pending 0x02 is already included and gives 0x03.
    const Case cases[] = {{0x00, 0x13}, {0x08, 0x0B}, {0x02, 0x03}};
    for (const Case& c : cases)
    {
        // A fresh tree for each row, so that no state of an earlier announcement plays a part.
        GameObject& root = MakeGameObject("Root");
        GameObject& child = MakeGameObject("Child", &TransformOf(root));
        AddComponent(child);
        TransformHierarchy& hierarchy = *TransformOf(root).GetHierarchy();
        hierarchy.changeFlags[TransformOf(child).GetHierarchyIndex()] = c.childBefore;
        TakeLog();
        SendTransformChanged(hierarchy, 0, kTransformChangedRotation);
        // The log shows the mask in decimal, so 0x13 is expected as 19. In the failure text the
        // byte is cast to int because a uint8_t would print as a character.
        EXPECT_THAT(TakeLog(), ElementsAre("msg Child OnTransformChanged " + std::to_string(c.expected)))
            << int(c.childBefore);
    }
}

TEST_F(TransformTest, ReparentingActivatesOrDeactivatesTheMovedSubtree)
{
    GameObject& inactive = MakeGameObject("Inactive", nullptr, false);
    GameObject& active = MakeGameObject("Active");
    GameObject& mover = MakeGameObject("Mover", &TransformOf(active));
    AddComponent(mover);
    TakeLog();

    // Mover itself is not switched off. It becomes inactive purely because its new father is, and
    // must also leave the list of active objects.
    TransformOf(mover).SetParent(&TransformOf(inactive));
    EXPECT_FALSE(mover.IsActiveInHierarchy());
    EXPECT_THAT(TakeLog(), ::testing::Contains("deactivate Mover 0"));
    EXPECT_FALSE(mover.IsInActiveList());

    // Going back under an active father is enough to wake it, since its own active state was left
    // untouched by the first move.
    TransformOf(mover).SetParent(&TransformOf(active));
    EXPECT_TRUE(mover.IsActiveInHierarchy());
    EXPECT_THAT(TakeLog(), ::testing::Contains("awake Mover 8"));
}

TEST_F(TransformTest, WorldPoseStaysWhenAskedTo)
{
    GameObject& parent = MakeGameObject("Parent");
    Transform& p = TransformOf(parent);
    // The parent is moved, turned and uniformly scaled, so keeping the child's pose has to undo
    // all three. A uniform scale can be undone without shear whatever the child's rotation is.
    p.SetLocalPositionWithoutNotification(Vector3f(10, 0, 0));
    p.SetLocalRotationWithoutNotification(AxisAngleToQuaternion(Vector3f::yAxis, kPI / 2));
    p.SetLocalScaleWithoutNotification(Vector3f(2, 2, 2));
    GameObject& child = MakeGameObject("Child");
    Transform& c = TransformOf(child);
    c.SetLocalPositionWithoutNotification(Vector3f(1, 2, 3));
    c.SetLocalRotationWithoutNotification(AxisAngleToQuaternion(Vector3f::xAxis, 0.3f));

    // The new local position undoes the parent step by step: (1, 2, 3) - (10, 0, 0) = (-9, 2, 3),
    // turned back by 90 degrees about y gives (-3, 2, -9), and halving gives (-1.5, 1, -4.5).
    ASSERT_TRUE(c.SetParent(&p, true));

    // Looked up after the move, because the child now lives in its parent's block and its former
    // one is no longer the right place to read.
    const TransformHierarchy& h = *c.GetHierarchy();
    const Vector3f world = CalculateWorldPosition(h, c.GetHierarchyIndex());
    EXPECT_NEAR(world.x, 1, 1e-4);
    EXPECT_NEAR(world.y, 2, 1e-4);
    EXPECT_NEAR(world.z, 3, 1e-4);
    EXPECT_TRUE(CompareRotationApproximately(CalculateWorldRotation(h, c.GetHierarchyIndex()),
                                             AxisAngleToQuaternion(Vector3f::xAxis, 0.3f), 1e-4f));
    // The parent's scale of 2 is compensated by a local scale of 0.5, so the child's world size
    // stays 1.
    EXPECT_NEAR(c.GetLocalScale().x, 0.5f, 1e-4);
    EXPECT_NEAR(c.GetLocalScale().y, 0.5f, 1e-4);

    // Without keeping, the local values stay.
    GameObject& other = MakeGameObject("Other");
    Transform& o = TransformOf(other);
    o.SetLocalPositionWithoutNotification(Vector3f(1, 0, 0));
    // Without keeping, the object jumps in the world: local (1, 0, 0) is scaled to (2, 0, 0),
    // turned to (0, 0, -2) and ends at (10, 0, -2).
    o.SetParent(&p, false);
    EXPECT_EQ(o.GetLocalPosition(), Vector3f(1, 0, 0));
}

TEST_F(TransformTest, WorldPoseFollowsMirroredParents)
{
    GameObject& parent = MakeGameObject("Parent");
    // A scale of -1 along x mirrors the children, which no rotation can express. The world
    // rotation therefore has to absorb the mirroring in its signs.
    TransformOf(parent).SetLocalScaleWithoutNotification(Vector3f(-1, 1, 1));
    GameObject& child = MakeGameObject("Child", &TransformOf(parent));
    Transform& c = TransformOf(child);
    c.SetLocalPositionWithoutNotification(Vector3f(1, 2, 3));
    // Normalized first, because the squares of these components add up to 0.95 rather than 1.
    const Quaternionf local = NormalizeStoredRotation(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    c.SetLocalRotationWithoutNotification(local);

    const TransformHierarchy& h = *c.GetHierarchy();
    EXPECT_EQ(CalculateWorldPosition(h, c.GetHierarchyIndex()), Vector3f(-1, 2, 3));
    const Quaternionf world = CalculateWorldRotation(h, c.GetHierarchyIndex());
    // Mirroring along x keeps the x and w components of the quaternion and negates y and z: the
    // rotation axis keeps its part along the mirrored direction while the other two parts flip.
    EXPECT_FLOAT_EQ(world.x, local.x);
    EXPECT_FLOAT_EQ(world.y, -local.y);
    EXPECT_FLOAT_EQ(world.z, -local.z);
    EXPECT_FLOAT_EQ(world.w, local.w);
}

TEST_F(TransformTest, TransformTypesClassifyScales)
{
    struct Case
    {
        Vector3f scale;
        uint32_t type;
    };
    // Scales within a small tolerance of 1 need no type, as 1.00005 shows. Equal factors count as
    // uniform only when positive, so (-2, -2, -2) is non-uniform. The odd-negative bit depends on
    // the number of negative factors: three or one set it, two cancel out.
    const Case cases[] = {
        {Vector3f(1, 1, 1), 0},
        {Vector3f(1.00005f, 1, 1), 0},
        {Vector3f(2, 2, 2), kTransformTypeUniformScale},
        {Vector3f(2, 1, 1), kTransformTypeNonUniformScale},
        {Vector3f(-2, -2, -2), kTransformTypeNonUniformScale | kTransformTypeOddNegativeScale},
        {Vector3f(-1, -1, 1), kTransformTypeNonUniformScale},
        {Vector3f(-1, 1, 1), kTransformTypeNonUniformScale | kTransformTypeOddNegativeScale},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalculateTransformType(c.scale), c.type) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
}

// --- removal, rebuilding, releasing ------------------------------------------------------------

TEST_F(TransformTest, DetachingForDestroyFreesTheSubtreeAndTellsTheFather)
{
    Tree tree = MakeTree();
    Transform& a = TransformOf(*tree.a);
    Transform& b = TransformOf(*tree.b);
    // Both transform references are taken while the game objects exist, since they are still
    // needed after tree.d and tree.b are destroyed.
    Transform& d = TransformOf(*tree.d);
    ListenToStructure({&a});

    // Called with true on the top of the destroyed subtree and with false on the descendant. The
    // father then hears of the loss once, not once per object.
    b.DetachForDestroy(true);
    d.DetachForDestroy(false);

    ASSERT_GE(g_Structural.size(), 2u);
    EXPECT_THAT(g_Structural[0].names, ElementsAre("B", "D"));  // 0x8 for the destroyed subtree
    EXPECT_THAT(g_Structural[1].names, ElementsAre("A"));       // 0x2 up from the father
    EXPECT_THAT(ChainNames(*a.GetHierarchy()), ElementsAre("A", "C"));
    EXPECT_THAT(MessagesOnly(TakeLog()), ElementsAre("msg A OnTransformChildrenChanged"));
    // B has forgotten D as well, so destroying the two in separate steps leaves no child pointer
    // behind.
    EXPECT_EQ(b.GetChildrenCount(), 0);

    // A game object and its transform are separate objects here and are destroyed by separate
    // calls, child before parent.
    DestroySingleObject(tree.d);
    DestroySingleObject(&d);
    DestroySingleObject(tree.b);
    DestroySingleObject(&b);
}

TEST_F(TransformTest, DestroyingARootFreesItsBlockAndLeavesItsScene)
{
    GameObject& root = MakeGameObject("Root");
    // Taken first, because the transform can't be reached through the game object after that is
    // destroyed.
    Transform& t = TransformOf(root);
    EXPECT_THAT(scenes.RootNames(scenes.SceneA()), ElementsAre("Root"));
    DestroySingleObject(&root);
    DestroySingleObject(&t);
    EXPECT_TRUE(scenes.rootsA.empty());
}

TEST_F(TransformTest, ReleasingAHierarchyKeepsTheLocalValuesForTheRebuild)
{
    Tree tree = MakeTree();
    Transform& a = TransformOf(*tree.a);
    Transform& d = TransformOf(*tree.d);
    // Written to D's entry in the block. It must survive the block's release, so releasing has to
    // copy entry values back into the transforms.
    d.SetLocalPositionWithoutNotification(Vector3f(3, 4, 5));

    // Released from the root, the whole tree loses its block; D, two levels down, has none either.
    a.ReleaseHierarchy();
    EXPECT_EQ(d.GetHierarchy(), nullptr);
    // Reads the transform's own copy, since there is no entry left to read from.
    EXPECT_EQ(d.GetStoredLocalPosition(), Vector3f(3, 4, 5));

    // Asking on a leaf rebuilds the block for the entire tree, so A gets it too. The new block is
    // sized exactly, 4 entries for 4 transforms.
    d.EnsureHierarchy();
    EXPECT_EQ(a.GetHierarchy(), d.GetHierarchy());
    EXPECT_EQ(a.GetHierarchy()->capacity, 4u);
    EXPECT_EQ(d.GetLocalPosition(), Vector3f(3, 4, 5));
    EXPECT_THAT(ChainNames(*a.GetHierarchy()), ElementsAre("A", "B", "D", "C"));
    // Receivers are found again from the game objects.
    EXPECT_TRUE(a.GetHierarchy()->IsReceiver(d.GetHierarchyIndex()));
}

TEST_F(TransformTest, WakingInModeZeroMovesTheStoredValuesIntoTheEntry)
{
    GameObject& gameObject = MakeGameObject("Object", nullptr, false);
    AddComponent(gameObject);
    Transform& t = TransformOf(gameObject);
    // Changes just the transform's stored copy. The entry in the block keeps the old values until
    // AwakeFromLoad carries them over.
    t.SetStoredLocalTRS(Vector3f(1, 1, 1), Quaternionf::identity, Vector3f(3, 3, 3));
    TakeLog();

    t.AwakeFromLoad(kAwakeAddedToInactiveGameObject);

    EXPECT_EQ(t.GetLocalScale(), Vector3f(3, 3, 3));
    // The transform type is derived from the scale, so it has to be recomputed along with the
    // copy: (3, 3, 3) is uniform.
    EXPECT_EQ(t.GetHierarchy()->transformTypes[0], uint32_t(kTransformTypeUniformScale));
    EXPECT_THAT(TakeLog(), ElementsAre("msg Object OnTransformChanged 267"));  // 0x10B
}

// --- scene roots -----------------------------------------------------------------------------------

TEST_F(TransformTest, RootsJoinTheirScenesRootList)
{
    GameObject& first = MakeGameObject("First");
    // While a loading scene is set, new roots go to it. It is reset right after, so later objects
    // land in scene A again.
    scenes.loading = scenes.SceneB();
    GameObject& loaded = MakeGameObject("Loaded");
    scenes.loading = nullptr;
    EXPECT_THAT(scenes.RootNames(scenes.SceneA()), ElementsAre("First"));
    EXPECT_THAT(scenes.RootNames(scenes.SceneB()), ElementsAre("Loaded"));

    // As a child, Loaded leaves scene B's root list, and its scene is from now on found through
    // its root, which is in A.
    TransformOf(loaded).SetParent(&TransformOf(first));
    EXPECT_TRUE(scenes.rootsB.empty());
    EXPECT_EQ(TransformOf(loaded).GetRootSceneOf(), scenes.SceneA());

    // A child cut loose joins the scene of its old root.
    TransformOf(first).LeaveSceneRootList();
    TransformOf(first).JoinSceneRootList(*scenes.SceneB());
    TransformOf(loaded).SetParent(nullptr);
    EXPECT_THAT(scenes.RootNames(scenes.SceneB()), ElementsAre("First", "Loaded"));
}

TEST_F(TransformTest, PersistentRootsJoinNoScene)
{
    GameObject& holder = MakeGameObject("Holder");
    GameObject& child = MakeGameObject("Child", &TransformOf(holder));
    // Set while Child still has a father. The flag is looked at when the transform becomes a root,
    // so setting it before the cut keeps it out of the scene's list.
    TransformOf(child).SetIsPersistent(true);
    TransformOf(child).SetParent(nullptr);
    EXPECT_THAT(scenes.RootNames(scenes.SceneA()), ElementsAre("Holder"));
    EXPECT_EQ(TransformOf(child).GetScene(), nullptr);
}

// --- path lookup ---------------------------------------------------------------------------------

TEST_F(TransformTest, RelativePathsWalkChildrenAndFathers)
{
    Tree tree = MakeTree();
    Transform& a = TransformOf(*tree.a);
    Transform& b = TransformOf(*tree.b);
    struct Case
    {
        Transform* from;
        const char* path;
        Transform* expected;
    };
    // An empty path gives the start itself. A component matches direct children only, so "D" from
    // A fails although D is a grandchild. ".." fails at a root, which also sinks "../B", and a
    // trailing slash adds no component.
    const Case cases[] = {
        {&a, "", &a},          {&a, "B", &b},   {&a, "B/D", &TransformOf(*tree.d)},  {&a, "B/X", nullptr},
        {&a, "D", nullptr},    {&b, "..", &a},  {&b, "../C", &TransformOf(*tree.c)}, {&a, "..", nullptr},
        {&a, "../B", nullptr}, {&b, "../", &a},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.from->FindRelativeTransformWithPath(c.path, false), c.expected) << c.path;
}

TEST_F(TransformTest, SiblingsOfOneNameAreTriedInOrder)
{
    GameObject& root = MakeGameObject("Root");
    // Two siblings share a name on purpose. The first one made comes first in the child list and
    // wins a plain lookup.
    GameObject& first = MakeGameObject("Twin", &TransformOf(root));
    GameObject& second = MakeGameObject("Twin", &TransformOf(root));
    GameObject& leaf = MakeGameObject("Leaf", &TransformOf(second));
    Transform& r = TransformOf(root);

    EXPECT_EQ(r.FindRelativeTransformWithPath("Twin", false), &TransformOf(first));
    // The first twin has no leaf: the lookup falls back to the second.
    EXPECT_EQ(r.FindRelativeTransformWithPath("Twin/Leaf", false), &TransformOf(leaf));

    first.SetActive(false);
    // With true, the first component must match an active object, so the inactive first twin is
    // passed over.
    EXPECT_EQ(r.FindRelativeTransformWithPath("Twin", true), &TransformOf(second));
    // Deeper levels never ask for activity.
    leaf.SetActive(false);
    // Leaf is inactive and still found: the activity check applies to the first component, here
    // the second twin, and not to what follows.
    EXPECT_EQ(r.FindRelativeTransformWithPath("Twin/Leaf", true), &TransformOf(leaf));
}

TEST_F(TransformTest, ActivePathsStartFromTheActiveGameObjects)
{
    GameObject& root = MakeGameObject("Root");
    GameObject& child = MakeGameObject("Child", &TransformOf(root));
    // Has the same name as the root but lies two levels down, which separates lookups by name from
    // lookups that need a fatherless start.
    GameObject& nested = MakeGameObject("Root", &TransformOf(child));
    GameObject& rooted = MakeGameObject("RootX");
    MakeGameObject("Leaf", &TransformOf(rooted));

    EXPECT_EQ(FindActiveTransformWithPath("Root/Child"), &TransformOf(child));
    EXPECT_EQ(FindActiveTransformWithPath("/Root/Child"), &TransformOf(child));
    // The nested "Root" has a father: an absolute path never starts there.
    EXPECT_EQ(FindActiveTransformWithPath("/Root"), &TransformOf(root));
    root.SetTag(1);
    // Both objects called "Root" are now tagged, and the one tagged later is found first by a
    // relative path. The absolute path still demands an object without a father.
    nested.SetTag(2);
    // Tagged objects come first; a relative path may start below the roots.
    EXPECT_EQ(FindActiveTransformWithPath("Root"), &TransformOf(nested));
    EXPECT_EQ(FindActiveTransformWithPath("/Root"), &TransformOf(root));
    EXPECT_NE(FindActiveTransformWithPath("RootX/Leaf"), nullptr);
    // A name is a whole path component: "A" does not start "Ab", even though
    // "A" (in front of "Ab" in its list) has a child "b".
    GameObject& ab = MakeGameObject("Ab");
    GameObject& a = MakeGameObject("A");
    MakeGameObject("b", &TransformOf(a));
    // Comparing the mere prefix would match "A" against "Ab" and then take its child "b" for the
    // rest.
    EXPECT_EQ(FindActiveTransformWithPath("Ab"), &TransformOf(ab));
    EXPECT_EQ(FindActiveTransformWithPath("/"), nullptr);
    // Unlike the relative lookup, which answers an empty path with its own start, this one has no
    // start to return and gives null.
    EXPECT_EQ(FindActiveTransformWithPath(""), nullptr);
    // A leading slash makes the relative lookup ignore its own start: from Child, it begins again
    // at the roots.
    EXPECT_EQ(TransformOf(child).FindRelativeTransformWithPath("/Root", false), &TransformOf(root));
}

TEST_F(TransformTest, RunawayPathNestingGivesNull)
{
    // A chain deeper than the nesting limit.
    Transform* parent = nullptr;
    GameObject* top = nullptr;
    for (int depth = 0; depth < 2100; ++depth)
    {
        GameObject& link = MakeGameObject("L", parent);
        // The first link made is the top of the chain, where both lookups begin.
        if (top == nullptr)
            top = &link;
        parent = &TransformOf(link);
    }
    std::string deep;
    // Builds 2099 components, one for each link below the top. The path really exists in the tree,
    // so the null result comes from the nesting limit and not from a missing name.
    for (int depth = 1; depth < 2100; ++depth)
        deep += depth == 1 ? "L" : "/L";
    EXPECT_EQ(TransformOf(*top).FindRelativeTransformWithPath(deep.c_str(), false), nullptr);
    // The same chain with a short path succeeds, which shows that the depth of the path matters
    // and not that of the tree.
    EXPECT_NE(TransformOf(*top).FindRelativeTransformWithPath("L/L/L", false), nullptr);
}

// --- change dispatch registries ------------------------------------------------------------------

TEST_F(TransformTest, TheChangeDispatchHoldsThirtyTwoSystemsWithItsOwnAtIndexZero)
{
    TransformChangeDispatch& dispatch = *GetTransformChangeDispatch();
    EXPECT_EQ(dispatch.GetOwnSystemMask(), 1u);
    // Systems are bits of a 32-bit mask and bit 0 is taken by the dispatch itself, so indices 1 to
    // 31 remain: 31 registrations succeed and the next fails.
    for (int system = 1; system < 32; ++system)
        EXPECT_EQ(dispatch.RegisterSystem(kTransformChangeKindPosition), system);
    ReportCapture log;
    // A full registry reports and returns -1. That value must not be used as a shift count or a
    // system index.
    EXPECT_EQ(dispatch.RegisterSystem(kTransformChangeKindPosition), -1);
    ASSERT_EQ(log.Reports().size(), 1u);
    EXPECT_EQ(log.Reports()[0].message, "Only up to 32 systems are supported in TransformChangeDispatch");
}

TEST_F(TransformTest, TheHierarchyChangeDispatchHoldsThirtyOneSystems)
{
    TransformHierarchyChangeDispatch& dispatch = *GetTransformHierarchyChangeDispatch();
    // This dispatch reserves no system for itself, so indices start at 0 and end at 30.
    for (int system = 0; system < 31; ++system)
        EXPECT_EQ(dispatch.RegisterSystem(0x1, &RecordStructural<0x1>), system);
    ReportCapture log;
    EXPECT_EQ(dispatch.RegisterSystem(0x1, &RecordStructural<0x1>), -1);
    EXPECT_TRUE(log.Contains("TransformHierarchyChangeDispatch only supports up to 31 systems"));
}

TEST_F(TransformTest, ChangesQueueABlockOnlyForSystemsOtherThanTheOwn)
{
    TransformChangeDispatch& dispatch = *GetTransformChangeDispatch();
    Tree tree = MakeTree();
    Transform& a = TransformOf(*tree.a);
    TransformHierarchy& hierarchy = *a.GetHierarchy();
    // Built from the stored copies: changed for the own system only.
    EXPECT_EQ(hierarchy.combinedChangedSystems, dispatch.GetOwnSystemMask());
    EXPECT_EQ(hierarchy.queuePosition, -1);

    const int system = dispatch.RegisterSystem(kTransformChangeKindPosition);
    Transform& d = TransformOf(*tree.d);
    dispatch.SetSystemInterest(hierarchy, d.GetHierarchyIndex(), system, true);
    // The interest was set on D's entry, yet it shows in element 0 of the masks, which belongs to
    // no entry of D's.
    EXPECT_EQ(hierarchy.kindInterestMasks[0], dispatch.GetInterestMaskForKinds(kTransformChangeKindPosition));

    // Moving B also moves D, so D's entry is marked for the system although its local values are
    // unchanged. The missing notification concerns messages, not this marking.
    TransformOf(*tree.b).SetLocalPositionWithoutNotification(Vector3f(1, 0, 0));
    EXPECT_TRUE(hierarchy.changedSystems[d.GetHierarchyIndex()] & (1u << system));
    // The setter used above doesn't announce, so the block is queued by hand. Position 0 then
    // means first in the queue, as opposed to -1.
    dispatch.QueueHierarchy(hierarchy);
    EXPECT_EQ(hierarchy.queuePosition, 0);
    EXPECT_EQ(dispatch.GetQueue().size(), 1u);

    // Dropping the interest drops the pending change.
    dispatch.SetSystemInterest(hierarchy, d.GetHierarchyIndex(), system, false);
    EXPECT_FALSE(hierarchy.changedSystems[d.GetHierarchyIndex()] & (1u << system));
}

TEST_F(TransformTest, ADestroyedBlockLeavesTheQueueAndTheLastTakesItsPlace)
{
    TransformChangeDispatch& dispatch = *GetTransformChangeDispatch();
    const int system = dispatch.RegisterSystem(kTransformChangeKindPosition);
    std::vector<Transform*> roots;
    for (const char* name : {"First", "Second", "Third"})
    {
        Transform& t = TransformOf(MakeGameObject(name));
        dispatch.SetSystemInterest(*t.GetHierarchy(), 0, system, true);
        // Gives each block a change that an outside system waits for, so that the three take queue
        // positions 0, 1 and 2.
        t.SetLocalPositionWithoutNotification(Vector3f(1, 0, 0));
        dispatch.QueueHierarchy(*t.GetHierarchy());
        roots.push_back(&t);
    }
    ASSERT_EQ(dispatch.GetQueue().size(), 3u);

    // Remembered as a block pointer, because the queue holds blocks and the position check needs
    // to identify this one.
    TransformHierarchy* third = roots[2]->GetHierarchy();
    DestroySingleObject(roots[0]->GetGameObjectPtr());
    DestroySingleObject(roots[0]);

    ASSERT_EQ(dispatch.GetQueue().size(), 2u);
    EXPECT_EQ(dispatch.GetQueue()[0], third);
    // Removal fills the gap with the last element: Third goes from 2 to 0 while Second stays at 1.
    // A moved block must have its queuePosition updated, or its own later removal would hit the
    // wrong slot.
    EXPECT_EQ(third->queuePosition, 0);
    EXPECT_EQ(roots[1]->GetHierarchy()->queuePosition, 1);
}

TEST_F(TransformTest, ReparentingMarksAndQueuesTheMovedSubtree)
{
    TransformChangeDispatch& dispatch = *GetTransformChangeDispatch();
    const int system = dispatch.RegisterSystem(kTransformChangeKindRotation);
    Tree tree = MakeTree();
    Transform& d = TransformOf(*tree.d);
    dispatch.SetSystemInterest(*d.GetHierarchy(), d.GetHierarchyIndex(), system, true);

    // The world pose is not kept, so D's local values stay as they are. The new father alone is
    // reason enough to mark the rotation as changed.
    d.SetParent(&TransformOf(*tree.c), false);

    EXPECT_TRUE(d.GetHierarchy()->changedSystems[d.GetHierarchyIndex()] & (1u << system));
    // No explicit QueueHierarchy here, unlike after the silent setters: re-parenting queues the
    // block itself.
    EXPECT_EQ(d.GetHierarchy()->queuePosition, 0);
}

// --- the invariant checker itself ------------------------------------------------------------------

TEST_F(TransformTest, TheCheckerFindsEachBrokenRule)
{
    struct Case
    {
        const char* name;
        // Damages one rule and nothing else, so a failure of the checker can be traced to that
        // rule. The mending function must restore the exact former value.
        std::function<void(TransformHierarchy&)> breakIt;
        std::function<void(TransformHierarchy&)> mendIt;
    };
    Tree tree = MakeTree();
    TransformHierarchy& h = *TransformOf(*tree.a).GetHierarchy();
    const int b = TransformOf(*tree.b).GetHierarchyIndex();
    const int d = TransformOf(*tree.d).GetHierarchyIndex();
    const int c = TransformOf(*tree.c).GetHierarchyIndex();
    // The chain is A, B, D, C. So D's father is B, B's size is 2 (itself and D), and C's previous
    // entry is D. Swapping two transforms twice restores them, so that row uses the same swap both
    // ways.
    const Case cases[] = {
        {"parent index", [&](TransformHierarchy& x) { x.parentIndices[d] = 0; },
         [&](TransformHierarchy& x) { x.parentIndices[d] = b; }},
        {"subtree size", [&](TransformHierarchy& x) { x.subtreeSizes[b] = 1; },
         [&](TransformHierarchy& x) { x.subtreeSizes[b] = 2; }},
        {"previous link", [&](TransformHierarchy& x) { x.previous[c] = b; },
         [&](TransformHierarchy& x) { x.previous[c] = d; }},
        {"chain order", [&](TransformHierarchy& x) { std::swap(x.transforms[d], x.transforms[c]); },
         [&](TransformHierarchy& x) { std::swap(x.transforms[d], x.transforms[c]); }},
        {"free chain", [&](TransformHierarchy& x) { x.firstFree = c; },
         [&](TransformHierarchy& x) { x.firstFree = -1; }},
    };
    // The free-chain row mends firstFree to -1, which is right only if the tree fills its block
    // completely; hence the assertion.
    ASSERT_EQ(h.firstFree, -1);
    ASSERT_TRUE(ValidateTransformHierarchy(h));
    for (const Case& test : cases)
    {
        test.breakIt(h);
        core::string error;
        EXPECT_FALSE(ValidateTransformHierarchy(h, &error)) << test.name;
        EXPECT_FALSE(error.empty()) << test.name;
        // Mended before the next row, so that the rows don't add up and the checker in the
        // tear-down finds an intact block.
        test.mendIt(h);
        EXPECT_TRUE(ValidateTransformHierarchy(h, &error)) << test.name << ": " << error.c_str();
    }
}

// --- copies for clones ----------------------------------------------------------------------------

TEST_F(TransformTest, ClonedEntriesAreWiredAfterTheirSources)
{
    Tree tree = MakeTree();
    TransformHierarchy& source = *TransformOf(*tree.a).GetHierarchy();
    // Clones begin as changed for the dispatch's own system only. Marks of other systems on the
    // source must not carry over.
    const uint32_t own = GetTransformChangeDispatch()->GetOwnSystemMask();

    // The cloner's part: fresh copies of the entries, clone transforms in
    // their slots, parent indices through the index map.
    TransformHierarchy* target = CreateTransformHierarchy(4);
    CopySubtree(source, 0, *target, own, true);
    std::vector<Transform*> sources(4);
    // Indexed by source entry, so it is sized by the source's capacity and not by the number of
    // copied entries. -1 marks entries that were not copied.
    std::vector<int> indexMap(source.capacity, -1);
    int e = 0;
    // Follows the chain rather than the indices, because the copies lie densely in depth-first
    // order: A, B, D, C become 0, 1, 2, 3 wherever their sources sit.
    for (int k = 0; k < 4; ++k, e = source.next[e])
    {
        indexMap[size_t(e)] = k;
        sources[size_t(k)] = source.transforms[e];
    }
    for (int k = 0; k < 4; ++k)
    {
        Transform* clone = Make<Transform>();
        target->transforms[k] = clone;
        const int sourceParent = source.parentIndices[sources[size_t(k)]->GetHierarchyIndex()];
        // Source indices mean nothing in the target, so they go through the map: D's father B
        // becomes 1. The root's -1 is passed on as it is, since it would be out of range as a map
        // index.
        target->parentIndices[k] = sourceParent == -1 ? -1 : indexMap[size_t(sourceParent)];
        EXPECT_EQ(target->changedSystems[k], own);
        // Interest in structural changes is not copied, so a system has to ask for a clone
        // separately.
        EXPECT_EQ(target->hierarchyChangeSystems[k], 0u);
    }

    // Until this call the clones have slots and parent indices but no father or child links among
    // themselves. It therefore comes after the slots and indices of all four are filled.
    WireClonedEntries(*target, sources.data(), indexMap.data(), 0);

    Transform& root = *target->transforms[0];
    ASSERT_EQ(root.GetChildrenCount(), 2);
    EXPECT_EQ(&root.GetChild(0), target->transforms[1]);
    // B's subtree takes entries 1 and 2, so A's second child C is at 3, and D at 2 hangs below 1.
    EXPECT_EQ(&root.GetChild(1), target->transforms[3]);
    EXPECT_EQ(target->transforms[2]->GetParent(), target->transforms[1]);
    EXPECT_EQ(root.GetParent(), nullptr);
    core::string error;
    EXPECT_TRUE(ValidateTransformHierarchy(*target, &error)) << error.c_str();
}
