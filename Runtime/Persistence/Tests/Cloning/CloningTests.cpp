// Cloning: whole game-object hierarchies and single objects, references
// inside the clone redirected and outside ones kept, names, placement under a
// parent, the one awake pass, rect transforms, the block memory writer and
// the remap table. Every case ends with the invariant checker over every live
// hierarchy (fixture tear-down).

#include "Runtime/ObjectModel/Tests/Behaviours/BehaviourTestFixture.h"
#include "Runtime/ObjectModel/Tests/GameObjects/GameObjectTestFixture.h"

#include <gmock/gmock.h>

#include "Runtime/ObjectModel/Named/NamedObject.h"
#include "Runtime/ObjectModel/Transform/RectTransform.h"
#include "Runtime/ObjectModel/Transform/TransformPose.h"
#include "Runtime/Persistence/Cloning/BlockMemoryCacheWriter.h"
#include "Runtime/Persistence/Cloning/CloneObject.h"
#include "Runtime/Persistence/Cloning/Instantiate.h"
#include "Runtime/Persistence/Tests/ObjectModelTransfers/ObjectTransferTestSupport.h"

using namespace gameobject_test;
using namespace object_transfer_test;
using behaviour_test::TestBehaviour;
using ::testing::ElementsAre;
using UI::RectTransform;

namespace cloning_tests
{
// A component with references and a plain value in its stored form.
class Linker : public Ombra::Component
{
public:
    OMBRA_TEST_CLASS(Ombra::Component)

    Linker(MemoryLabel label, ObjectCreationMode mode) : Ombra::Component(label, mode) {}

    // The reference test points target at a component inside the cloned tree and asset at an
    // object outside it, so a single clone shows both the redirected and the kept reference.
    PPtr<Object> target;
    PPtr<Object> asset;
    int32_t value = 0;

    OMBRA_DECLARE_TRANSFER_SLOTS(Linker)
};

template <class TransferFunction>
void Linker::Transfer(TransferFunction& transfer)
{
    // The base class's data goes first, then the own fields in a fixed order. The same body serves
    // every transfer function it is instantiated for, so what one writes another reads back in the
    // same order.
    Super::Transfer(transfer);
    transfer.Transfer(target, "target");
    transfer.Transfer(asset, "asset");
    transfer.Transfer(value, "value");
}
OMBRA_INSTANTIATE_TRANSFER(Linker);

// An asset (a material, say): a named object with a value.
class CloningTestAsset : public NamedObject
{
public:
    OMBRA_TEST_CLASS(NamedObject)

    CloningTestAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    float value = 0;

    OMBRA_DECLARE_TRANSFER_SLOTS(CloningTestAsset)
};

template <class TransferFunction>
void CloningTestAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(value, "value");
}
OMBRA_INSTANTIATE_TRANSFER(CloningTestAsset);

class CloningTest : public GameObjectTest
{
protected:
    // The game-object fixture's start-up with three more test classes.
    void SetUp() override
    {
        // This override does not call the base SetUp. It starts the unit itself, and therefore has
        // to run the game-object fixture's class registration inside the callback before adding
        // its own three classes.
        StartObjectUnit(
            [] {
                GameObjectTest::RegisterTestClasses();
                RegisterTestClass<Linker>("TestLinker", 91020, BuiltinType::Component);
                RegisterTestClass<CloningTestAsset>("CloningTestAsset", 91021, BuiltinType::NamedObject);
                RegisterTestClass<TestBehaviour>("TestBehaviour", 91101, BuiltinType::Behaviour);
            },
            {&kOnTransformChanged, &kOnTransformChildrenChanged, &kOnTransformParentChanged,
             &kOnRectTransformDimensionsChange});
        // The call record is a global that outlives a single test, so it is emptied here to keep
        // one case's calls out of the next.
        behaviour_test::g_Calls.clear();
    }

    // Root "Root" with child "Child" (with grandchild "Leaf"); probes on Root
    // and Child record their calls.
    struct Prefab
    {
        GameObject* root;
        GameObject* child;
        GameObject* leaf;
    };
    // AddComponent without a type adds a Probe. It lands at index 1, behind the transform, and
    // many tests fetch it by that index; adding another component before it would break their
    // casts. Leaf gets no Probe and so writes nothing to the log.
    Prefab MakePrefab(bool active = true)
    {
        Prefab prefab;
        prefab.root = &MakeGameObject("Root", nullptr, active);
        prefab.child = &MakeGameObject("Child", &TransformOf(*prefab.root));
        prefab.leaf = &MakeGameObject("Leaf", &TransformOf(*prefab.child));
        AddComponent(*prefab.root);
        AddComponent(*prefab.child);
        // Child's position and Leaf's scale are given distinctive values, so that a clone left
        // with a default pose would be noticed.
        TransformOf(*prefab.child).SetLocalPositionWithoutNotification(Vector3f(1, 2, 3));
        TransformOf(*prefab.leaf).SetLocalScaleWithoutNotification(Vector3f(2, 2, 2));
        // Drops the lines logged while the tree was built, so that a test reads back just what its
        // own cloning caused.
        TakeLog();
        return prefab;
    }

    // Puts a reset rect transform in place of the game object's transform.
    static RectTransform& GiveRectTransform(GameObject& gameObject)
    {
        auto* rect = Make<RectTransform>();
        rect->Reset();
        // From here on the game object's transform is the new rect. A reference taken to the
        // earlier transform must not be used afterwards, so callers work with the returned one,
        // and they do this before they create children under it.
        gameObject.ReplaceTransform(*rect);
        return *rect;
    }

    // Lists the direct children in sibling order and does not descend, so an ElementsAre on the
    // result pins both the number of children and their order.
    static std::vector<std::string> ChildNames(const Transform& transform)
    {
        std::vector<std::string> names;
        for (int k = 0; k < transform.GetChildrenCount(); ++k)
            names.push_back(transform.GetChild(k).GetName());
        return names;
    }

    // Counts the live objects found for a type. The tests compare the count before and after a
    // clone instead of expecting a fixed number, so objects that already exist do not matter.
    static size_t LiveCount(const TypeRecord& type)
    {
        dynamic_array<Object*> objects(kMemTempAlloc);
        Object::FindObjectsOfType(type, objects, false);
        return objects.size();
    }

    // Computes the position from the transform's hierarchy and its index there, which makes the
    // check depend on the stored hierarchy data and not on the transform's own GetPosition.
    static Vector3f WorldPosition(const Transform& transform)
    {
        return CalculateWorldPosition(*transform.GetHierarchy(), transform.GetHierarchyIndex());
    }
};

// For values that went through rotation or scale arithmetic, where rounding is expected. Values
// that are merely copied are compared exactly with EXPECT_EQ instead.
void ExpectNear(const Vector3f& a, const Vector3f& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}
}  // namespace cloning_tests
using namespace cloning_tests;

// --- hierarchies -----------------------------------------------------------------------------

TEST_F(CloningTest, ACloneOfAGameObjectCopiesItsWholeSubtree)
{
    Prefab prefab = MakePrefab();
    prefab.root->SetLayer(5);
    prefab.root->SetTag(3);
    // Taken after the prefab is built, so the later difference counts the clones alone.
    const size_t gameObjectsBefore = LiveCount(*TypeOf<GameObject>());

    Object* clone = CloneSingle(prefab.root);

    ASSERT_NE(clone, nullptr);
    ASSERT_TRUE(clone->Is<GameObject>());
    GameObject& root = static_cast<GameObject&>(*clone);
    EXPECT_NE(&root, prefab.root);
    // The suffix goes on the root of the clone; its descendants keep their plain names, as the
    // check for "Child" below shows.
    EXPECT_STREQ(root.GetName(), "Root(Clone)");
    EXPECT_STREQ(prefab.root->GetName(), "Root");
    EXPECT_EQ(root.GetLayer(), 5u);
    EXPECT_EQ(root.GetTag(), 3);
    EXPECT_TRUE(root.IsActiveInHierarchy());
    // Three more game objects: the copies of Root, Child and Leaf.
    EXPECT_EQ(LiveCount(*TypeOf<GameObject>()), gameObjectsBefore + 3);

    Transform& rootTransform = TransformOf(root);
    EXPECT_EQ(rootTransform.GetParent(), nullptr);
    EXPECT_THAT(ChildNames(rootTransform), ElementsAre("Child"));
    Transform& child = rootTransform.GetChild(0);
    EXPECT_NE(&child, &TransformOf(*prefab.child));
    EXPECT_EQ(child.GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(child.GetChild(0).GetLocalScale(), Vector3f(2, 2, 2));
    // The two components are the transform at index 0 and the Probe at index 1.
    EXPECT_EQ(child.GetGameObject().GetComponentCount(), 2);
    EXPECT_TRUE(child.GetGameObject().GetComponentAtIndex(1).Is<Probe>());
    // The back reference from component to owner must be redirected too; a plain copy would still
    // name the source's Child.
    EXPECT_EQ(child.GetGameObject().GetComponentAtIndex(1).GetGameObjectPtr(), &child.GetGameObject());
    // A root clone joins the active scene; the source tree is untouched.
    EXPECT_THAT(scenes.RootNames(scenes.SceneA()), ElementsAre("Root", "Root(Clone)"));
    EXPECT_THAT(ChildNames(TransformOf(*prefab.root)), ElementsAre("Child"));
}

// Passing a component clones the subtree of its game object, and the result is the copy of that
// same component, not the new game object. The caller gets back the kind of object it passed in.
TEST_F(CloningTest, ACloneOfAComponentAnswersTheComponentOfTheClonedGameObject)
{
    Prefab prefab = MakePrefab();
    Probe& probe = static_cast<Probe&>(prefab.child->GetComponentAtIndex(1));

    Object* clone = CloneSingle(&probe);

    ASSERT_NE(clone, nullptr);
    ASSERT_TRUE(clone->Is<Probe>());
    EXPECT_NE(clone, &probe);
    GameObject& gameObject = static_cast<Probe*>(clone)->GetGameObject();
    // The suffix lands on Child because Child is the root of what was cloned here, although it is
    // not a root in the source tree.
    EXPECT_STREQ(gameObject.GetName(), "Child(Clone)");
    EXPECT_EQ(&gameObject.GetComponentAtIndex(1), clone);
    // The subtree of the component's game object was cloned, not more.
    EXPECT_EQ(TransformOf(gameObject).GetParent(), nullptr);
    // Descendants of the component's game object come along, while its parent Root does not.
    EXPECT_THAT(ChildNames(TransformOf(gameObject)), ElementsAre("Leaf"));
}

TEST_F(CloningTest, ReferencesInsideTheCloneNameTheClonesAndOthersStay)
{
    Prefab prefab = MakePrefab();
    CloningTestAsset* material = Make<CloningTestAsset>();
    material->SetName("Material");
    Probe& rootProbe = static_cast<Probe&>(prefab.root->GetComponentAtIndex(1));
    Linker& linker = AddComponent<Linker>(*prefab.leaf);
    // The reference runs upwards, from the grandchild to a component on the root. It can be
    // redirected correctly only if the mapping covers the whole subtree and not just the object
    // being copied.
    linker.target = PPtr<Object>(&rootProbe);
    linker.asset = PPtr<Object>(material);
    linker.value = 42;

    auto* clone = static_cast<GameObject*>(CloneSingle(prefab.root));

    ASSERT_NE(clone, nullptr);
    GameObject& leaf = TransformOf(*clone).GetChild(0).GetChild(0).GetGameObject();
    auto& clonedLinker = static_cast<Linker&>(leaf.GetComponentAtIndex(1));
    ASSERT_TRUE(clonedLinker.Is<Linker>());
    EXPECT_NE(&clonedLinker, &linker);
    // The target now names the Probe on the cloned root, at the same index as in the source.
    EXPECT_EQ(clonedLinker.target.Resolve(), &clone->GetComponentAtIndex(1));
    // The material is not part of the cloned tree, so the clone shares the very same object with
    // its source.
    EXPECT_EQ(clonedLinker.asset.Resolve(), material);
    EXPECT_EQ(clonedLinker.value, 42);
    EXPECT_EQ(clonedLinker.GetGameObjectPtr(), &leaf);
    // The source keeps its own references.
    EXPECT_EQ(linker.target.Resolve(), &rootProbe);
}

TEST_F(CloningTest, AnAssetIsClonedAloneWithItsData)
{
    // Puts unrelated game objects with Probes into the scene. Without them, the checks below for
    // an unchanged game-object count and an empty log would prove little.
    MakePrefab();
    CloningTestAsset* material = Make<CloningTestAsset>();
    material->SetName("Stone");
    material->value = 2.5f;
    const size_t gameObjectsBefore = LiveCount(*TypeOf<GameObject>());
    const size_t assetsBefore = LiveCount(CloningTestAsset::s_Type);

    Object* clone = CloneSingle(material);

    ASSERT_NE(clone, nullptr);
    ASSERT_TRUE(clone->Is<CloningTestAsset>());
    EXPECT_STREQ(clone->GetName(), "Stone(Clone)");
    EXPECT_EQ(static_cast<CloningTestAsset*>(clone)->value, 2.5f);
    EXPECT_EQ(LiveCount(CloningTestAsset::s_Type), assetsBefore + 1);
    EXPECT_EQ(LiveCount(*TypeOf<GameObject>()), gameObjectsBefore);
    // MakePrefab has already emptied the log, so a line here would mean that cloning an asset had
    // woken a Probe.
    EXPECT_TRUE(TakeLog().empty());
    // Null input gives a null result.
    EXPECT_EQ(CloneSingle(nullptr), nullptr);
}

TEST_F(CloningTest, EveryCloneIsAwokenOnceWithModeFourAndNoSourceIs)
{
    Prefab prefab = MakePrefab();
    // A non-zero value on the source makes the check for cleared flags on the clone meaningful.
    prefab.root->SetHideFlags(2);

    auto* clone = static_cast<GameObject*>(CloneSingle(prefab.root));

    // Leaf has no Probe, hence two lines for three cloned objects. The root's line already carries
    // "(Clone)", so the new name must be set before the awake pass. The order between the two
    // lines is left open.
    EXPECT_THAT(TakeLog(), ::testing::UnorderedElementsAre("awake Root(Clone) 4", "awake Child 4"));
    EXPECT_EQ(clone->GetHideFlags(), 0);
    EXPECT_EQ(clone->GetComponentAtIndex(1).GetHideFlags(), 0);
    // Clearing the flags applies to the copy; the source keeps its own.
    EXPECT_EQ(prefab.root->GetHideFlags(), 2);
    EXPECT_TRUE(clone->IsInActiveList());
}

// Clones one inactive and one active source with the same kind of behaviour, so that the
// difference in the results can come from the active state alone.
TEST_F(CloningTest, AnInactiveCloneIsAwokenButItsBehavioursAreNotManaged)
{
    GameObject& source = MakeGameObject("Sleeper", nullptr, false);
    TestBehaviour* behaviour = Make<TestBehaviour>();
    behaviour->Reset();
    source.AddComponentInternal(behaviour);
    GameObject& awake = MakeGameObject("Awake");
    TestBehaviour* active = Make<TestBehaviour>();
    active->Reset();
    awake.AddComponentInternal(active);
    // Confirms that the active source really is managed before its clone is expected to be.
    ASSERT_TRUE(active->IsAddedToManager());

    auto* sleeperClone = static_cast<GameObject*>(CloneSingle(&source));
    auto* awakeClone = static_cast<GameObject*>(CloneSingle(&awake));

    ASSERT_NE(sleeperClone, nullptr);
    EXPECT_FALSE(sleeperClone->IsSelfActive());
    EXPECT_FALSE(sleeperClone->IsActiveInHierarchy());
    auto& sleeping = static_cast<TestBehaviour&>(sleeperClone->GetComponentAtIndex(1));
    // The enabled flag is copied as true. What keeps this behaviour out of the manager is its
    // inactive game object, not its own flag.
    EXPECT_TRUE(sleeping.GetEnabled());
    EXPECT_FALSE(sleeping.IsAddedToManager());
    EXPECT_EQ(sleeping.addCount, 0);

    auto& running = static_cast<TestBehaviour&>(awakeClone->GetComponentAtIndex(1));
    EXPECT_TRUE(running.IsAddedToManager());
    EXPECT_TRUE(running.IsListed());
}

TEST_F(CloningTest, ADisabledBehaviourStaysDisabledInItsClone)
{
    GameObject& source = MakeGameObject("Source");
    TestBehaviour* behaviour = Make<TestBehaviour>();
    behaviour->Reset();
    source.AddComponentInternal(behaviour);
    // Disabled after being attached to an active object, so the clone has to take over the flag as
    // it is now, not as Reset left it.
    behaviour->SetEnabled(false);
    auto* clone = static_cast<GameObject*>(CloneSingle(&source));
    auto& cloned = static_cast<TestBehaviour&>(clone->GetComponentAtIndex(1));
    EXPECT_FALSE(cloned.GetEnabled());
    EXPECT_FALSE(cloned.IsAddedToManager());
}

// --- parents ------------------------------------------------------------------------------------

TEST_F(CloningTest, ACloneWithAParentBecomesItsLastChildAndTellsItOnce)
{
    Prefab prefab = MakePrefab();
    GameObject& parent = MakeGameObject("Parent");
    // Gives the parent a child beforehand; without it, being last could not be told from being
    // first.
    MakeGameObject("Existing", &TransformOf(parent));
    AddComponent(parent);
    // Building the parent and its child may log messages of its own, which would spoil the exact
    // match at the end.
    TakeLog();

    // With false as the last argument the local pose is taken over unchanged, so the clone's place
    // in the world follows from the new parent.
    auto* clone = static_cast<GameObject*>(CloneSingleWithParent(prefab.child, &TransformOf(parent), false));

    ASSERT_NE(clone, nullptr);
    EXPECT_THAT(ChildNames(TransformOf(parent)), ElementsAre("Existing", "Child(Clone)"));
    EXPECT_EQ(TransformOf(*clone).GetParent(), &TransformOf(parent));
    // The clone lives in its parent's hierarchy and not in one of its own.
    EXPECT_EQ(TransformOf(*clone).GetHierarchy(), TransformOf(parent).GetHierarchy());
    EXPECT_EQ(TransformOf(*clone).GetLocalPosition(), Vector3f(1, 2, 3));
    // A clone under a parent must not also be listed as a scene root.
    EXPECT_FALSE(TransformOf(*clone).IsInRootList());
    // The exact match also shows that the clone's own Probe hears nothing: being placed under the
    // parent counts as part of its creation, not as a later change of parent.
    EXPECT_THAT(MessagesOnly(TakeLog()), ElementsAre("msg Parent OnTransformChildrenChanged"));
}

// The source Child lies at (-4, 0, 1) + (1, 2, 3) = (-3, 2, 4) in the world. Under a parent at
// (10, 5, 0), turned 90 degrees about z and scaled by 2, keeping that place takes a local position
// of (-1.5, 6.5, 2).
TEST_F(CloningTest, KeepingTheWorldPoseUnderAMovedAndScaledParent)
{
    Prefab prefab = MakePrefab();
    Transform& child = TransformOf(*prefab.child);
    TransformOf(*prefab.root).SetLocalPositionWithoutNotification(Vector3f(-4, 0, 1));
    GameObject& parent = MakeGameObject("Parent");
    Transform& parentTransform = TransformOf(parent);
    parentTransform.SetLocalPositionWithoutNotification(Vector3f(10, 5, 0));
    parentTransform.SetLocalRotationWithoutNotification(Quaternionf(0, 0, 0.70710678f, 0.70710678f));
    parentTransform.SetLocalScaleWithoutNotification(Vector3f(2, 2, 2));

    auto* kept = static_cast<GameObject*>(CloneSingleWithParent(prefab.child, &parentTransform, true));
    auto* local = static_cast<GameObject*>(CloneSingleWithParent(prefab.child, &parentTransform, false));

    ExpectNear(WorldPosition(TransformOf(*kept)), WorldPosition(child));
    Transform& keptLeaf = TransformOf(*kept).GetChild(0);
    ExpectNear(WorldPosition(keptLeaf), WorldPosition(TransformOf(*prefab.leaf)));
    // The parent scales by 2 and the source has a world scale of 1, so the kept clone needs a
    // local scale of 1 / 2 = 0.5.
    EXPECT_NEAR(TransformOf(*kept).GetLocalScale().x, 0.5f, 1e-5f);
    // The other clone keeps its local numbers and therefore ends up elsewhere in the world.
    EXPECT_EQ(TransformOf(*local).GetLocalPosition(), Vector3f(1, 2, 3));
}

// The new parent belongs to the tree being copied. The set of objects to copy has to be fixed
// before the clone is attached; otherwise the clone would turn up inside its own source and be
// copied again.
TEST_F(CloningTest, ACloneUnderItsOwnSourceCopiesTheSourceAsItWas)
{
    Prefab prefab = MakePrefab();
    auto* clone = static_cast<GameObject*>(CloneSingleWithParent(prefab.root, &TransformOf(*prefab.child), false));
    ASSERT_NE(clone, nullptr);
    EXPECT_THAT(ChildNames(TransformOf(*prefab.child)), ElementsAre("Leaf", "Root(Clone)"));
    EXPECT_THAT(ChildNames(TransformOf(*clone)), ElementsAre("Child"));
    // Leaf alone: the cloned Child does not contain a second "Root(Clone)".
    EXPECT_THAT(ChildNames(TransformOf(*clone).GetChild(0)), ElementsAre("Leaf"));
}

TEST_F(CloningTest, LargeHierarchiesCloneTheSameWithHeapScratch)
{
    // A chain deeper and wider than the stack scratch holds.
    GameObject& root = MakeGameObject("Big");
    Transform* last = &TransformOf(root);
    for (int i = 0; i < 300; ++i)
    {
        // Every third node hangs from the root and the two after it from the node before. Nodes 0,
        // 1 and 2 form one chain and node 3 starts the next, which gives the root 100 children and
        // the tree 301 transforms.
        GameObject& node = MakeGameObject(i % 2 == 0 ? "Even" : "Odd", i % 3 == 0 ? &TransformOf(root) : last);
        // The index serves as the x position, which tells the many nodes named "Even" or "Odd"
        // apart when the two trees are compared.
        TransformOf(node).SetLocalPositionWithoutNotification(Vector3f(float(i), 0, 0));
        last = &TransformOf(node);
    }
    auto* clone = static_cast<GameObject*>(CloneSingle(&root));
    ASSERT_NE(clone, nullptr);

    dynamic_array<Transform*> sources(kMemTempAlloc);
    dynamic_array<Transform*> clones(kMemTempAlloc);
    // Both trees are collected by the same walk, so equal indices mean matching nodes as long as
    // the clone kept the sibling order.
    CollectTransformSubtree(TransformOf(root), sources);
    CollectTransformSubtree(TransformOf(*clone), clones);
    ASSERT_EQ(clones.size(), sources.size());
    // Starts at 1 because the root's name differs by its "(Clone)" suffix.
    for (size_t i = 1; i < sources.size(); ++i)
    {
        EXPECT_NE(clones[i], sources[i]);
        EXPECT_STREQ(clones[i]->GetName(), sources[i]->GetName());
        EXPECT_EQ(clones[i]->GetLocalPosition(), sources[i]->GetLocalPosition());
        EXPECT_EQ(clones[i]->GetChildrenCount(), sources[i]->GetChildrenCount());
    }
    // The clone's hierarchy is sized exactly for its 301 transforms, with no room to spare.
    EXPECT_EQ(TransformOf(*clone).GetHierarchy()->capacity, uint32_t(sources.size()));
}

TEST_F(CloningTest, InstantiatingAtAPositionAndRotationPlacesTheRootInTheWorld)
{
    Prefab prefab = MakePrefab();
    const Quaternionf quarterTurn(0, 0.70710678f, 0, 0.70710678f);
    GameObject& parent = MakeGameObject("Parent");
    TransformOf(parent).SetLocalPositionWithoutNotification(Vector3f(0, 10, 0));
    // The parent is moved and scaled but not turned, so the expected local position stays easy to
    // work out by hand.
    TransformOf(parent).SetLocalScaleWithoutNotification(Vector3f(4, 4, 4));
    AddComponent(parent);
    TakeLog();

    auto* free = static_cast<GameObject*>(InstantiateSingle(prefab.root, Vector3f(5, 6, 7), quarterTurn));
    auto* child = static_cast<GameObject*>(
        InstantiateSingleWithParent(prefab.root, &TransformOf(parent), Vector3f(5, 6, 7), quarterTurn));

    ASSERT_NE(free, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(TransformOf(*free).GetParent(), nullptr);
    ExpectNear(TransformOf(*free).GetPosition(), Vector3f(5, 6, 7));
    EXPECT_NEAR(TransformOf(*free).GetRotation().y, 0.70710678f, 1e-5f);
    EXPECT_EQ(TransformOf(*child).GetParent(), &TransformOf(parent));
    ExpectNear(TransformOf(*child).GetPosition(), Vector3f(5, 6, 7));
    // The local position is the world position less the parent's, divided by its scale: 5 / 4 =
    // 1.25, (6 - 10) / 4 = -1 and 7 / 4 = 1.75.
    ExpectNear(TransformOf(*child).GetLocalPosition(), Vector3f(1.25f, -1.0f, 1.75f));
    // The child of the placed root keeps its local offset, turned with it.
    ExpectNear(TransformOf(*free).GetChild(0).GetPosition(), Vector3f(5 + 3, 6 + 2, 7 - 1));
    // Counts one particular line instead of matching the whole log, since other messages may be
    // sent as well.
    int childrenChanged = 0;
    for (const std::string& line : MessagesOnly(TakeLog()))
        childrenChanged += line == "msg Parent OnTransformChildrenChanged";
    // Attaching and placing the clone together tell the parent once, not once for each step. The
    // free clone adds nothing to the count.
    EXPECT_EQ(childrenChanged, 1);
}

// --- rect transforms -------------------------------------------------------------------------------

TEST_F(CloningTest, RectTransformsCarryTheirLayoutIntoTheClone)
{
    GameObject& canvas = MakeGameObject("Canvas");
    // The transform is exchanged before Panel is created, because Panel needs the rect transform
    // as its parent.
    auto* canvasRect = &GiveRectTransform(canvas);
    canvasRect->SetSizeDelta(Vector2f(200, 100));
    GameObject& panel = MakeGameObject("Panel", canvasRect);
    auto* panelRect = &GiveRectTransform(panel);
    panelRect->SetAnchorMin(Vector2f(0, 0));
    panelRect->SetAnchorMax(Vector2f(1, 1));
    // The anchors span the whole parent, so the size delta is added to the parent's size: 200 - 20
    // = 180 wide and 100 - 20 = 80 high.
    panelRect->SetSizeDelta(Vector2f(-20, -20));
    panelRect->SetAnchoredPosition(Vector2f(3, 0));

    auto* clone = static_cast<GameObject*>(CloneSingle(&canvas));

    ASSERT_TRUE(TransformOf(*clone).Is<RectTransform>());
    auto& clonedPanel = static_cast<RectTransform&>(TransformOf(*clone).GetChild(0));
    ASSERT_TRUE(clonedPanel.Is<RectTransform>());
    EXPECT_EQ(clonedPanel.GetSizeDelta(), Vector2f(-20, -20));
    EXPECT_EQ(clonedPanel.GetAnchoredPosition(), Vector2f(3, 0));
    EXPECT_EQ(clonedPanel.GetParent(), &TransformOf(*clone));
    // The rectangle is worked out from the cloned parent's size, so it comes out right only if the
    // canvas layout was carried over too.
    const UI::LayoutRect& rect = clonedPanel.GetRect();
    EXPECT_FLOAT_EQ(rect.width, 180);
    EXPECT_FLOAT_EQ(rect.height, 80);
    // The panel is centred in its parent, so its local position equals its anchored position.
    EXPECT_EQ(clonedPanel.GetLocalPosition(), Vector3f(3, 0, 0));
}

// The panel stretches with its parent, which makes a plain copy insufficient. Under the 50 by 50
// parent the same anchors and size delta would give 30 by 30, so the layout must be recomputed to
// stay 180 by 80.
TEST_F(CloningTest, ARectTransformKeepsItsWorldRectangleUnderANewParent)
{
    GameObject& canvas = MakeGameObject("Canvas");
    auto* canvasRect = &GiveRectTransform(canvas);
    canvasRect->SetSizeDelta(Vector2f(200, 100));
    GameObject& panel = MakeGameObject("Panel", canvasRect);
    auto* panelRect = &GiveRectTransform(panel);
    panelRect->SetAnchorMin(Vector2f(0, 0));
    panelRect->SetAnchorMax(Vector2f(1, 1));
    panelRect->SetSizeDelta(Vector2f(-20, -20));

    GameObject& other = MakeGameObject("Other");
    auto* otherRect = &GiveRectTransform(other);
    otherRect->SetSizeDelta(Vector2f(50, 50));
    // Moves the new parent off centre, so that the position has to be corrected as well as the
    // size.
    otherRect->SetAnchoredPosition(Vector2f(30, 0));

    auto* clone = static_cast<GameObject*>(CloneSingleWithParent(&panel, otherRect, true));

    auto& clonedRect = static_cast<RectTransform&>(TransformOf(*clone));
    Vector3f position, sourcePosition;
    Vector2f size, sourceSize;
    clonedRect.GetWorldPositionAndSize(position, size);
    panelRect->GetWorldPositionAndSize(sourcePosition, sourceSize);
    ExpectNear(position, sourcePosition);
    EXPECT_NEAR(size.x, 180, 1e-4f);
    EXPECT_NEAR(size.y, 80, 1e-4f);
}

TEST_F(CloningTest, ARectTransformPlacedAtAPositionTakesItIntoItsAnchoredPosition)
{
    GameObject& canvas = MakeGameObject("Canvas");
    auto* canvasRect = &GiveRectTransform(canvas);
    canvasRect->SetSizeDelta(Vector2f(200, 100));
    GameObject& button = MakeGameObject("Button", canvasRect);
    auto* buttonRect = &GiveRectTransform(button);
    AddComponent(button);
    buttonRect->SetSizeDelta(Vector2f(20, 10));

    auto* clone = static_cast<GameObject*>(
        InstantiateSingleWithParent(&button, canvasRect, Vector3f(30, -20, 0), Quaternionf::identity));

    auto& rect = static_cast<RectTransform&>(TransformOf(*clone));
    ExpectNear(rect.GetPosition(), Vector3f(30, -20, 0));
    // The canvas is centred on the origin with no turn or scale, so the world position and the
    // anchored position have the same numbers.
    EXPECT_EQ(rect.GetAnchoredPosition(), Vector2f(30, -20));
    // Placing the clone moves it but leaves its size alone.
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(20, 10));
}

// --- the writer and the table ---------------------------------------------------------------------

TEST(BlockMemoryCacheWriterTest, WritesGrowThe256ByteBlocksAndReadBack)
{
    BlockMemoryCacheWriter writer(kMemTest);
    EXPECT_TRUE(writer.InitWriting(0));
    // A length of 0 still leaves one block allocated.
    EXPECT_EQ(writer.GetBlockCount(), 1u);
    EXPECT_EQ(writer.GetBlockSize(), 256u);
    EXPECT_STREQ(writer.GetSourceName().c_str(), "MemoryStream");

    dynamic_array<uint8_t> data(kMemTest);
    // The values wrap at 256: index 37 gives 259, which is stored as 3.
    for (int i = 0; i < 700; ++i)
        data.push_back(uint8_t(i * 7));
    {
        // The scope ends the transfer before the writer is examined. FinishWriting has to come
        // first, as the length and lock count below are those of a completed write.
        BinaryWriteTransfer write(0);
        write.SetCacheWriter(writer);
        write.GetCacheWriter().Write(data.data(), data.size());
        write.FinishWriting();
    }
    EXPECT_EQ(writer.GetFileLength(), 700u);
    // Two blocks hold 512 bytes, and the remaining 188 need a third.
    EXPECT_EQ(writer.GetBlockCount(), 3u);
    EXPECT_EQ(writer.GetLockCount(), 0);

    // The cacher is given the writer's blocks and must use the same block size of 256, or offsets
    // would be looked up in the wrong block.
    MemoryCacherReadBlocks cacher(writer.GetBlocks(), writer.GetFileLength(), 256);
    BlockCacheReader reader;
    reader.Init(cacher, 0, writer.GetFileLength());
    std::vector<uint8_t> back(700);
    reader.Read(back.data(), back.size());
    reader.End();
    EXPECT_EQ(back, std::vector<uint8_t>(data.begin(), data.end()));

    // Reused: a shorter length keeps only the blocks it needs.
    writer.InitWriting(10);
    EXPECT_EQ(writer.GetBlockCount(), 1u);
    EXPECT_EQ(writer.GetFileLength(), 10u);

    // Set up before the call, so that the report it causes is captured and can be compared.
    ObjectReportCapture capture;
    // The data is spread over separate blocks, so there is no single address to give; the call
    // reports this and answers null.
    EXPECT_EQ(writer.GetAddressOfMemory(), nullptr);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "GetAddressOfMemory called on CacheWriterBase which does not support it");
}

TEST(TempRemapTableTest, SourcesMapToTheirClonesAndEverythingElseToItself)
{
    struct Stand : Object
    {
        explicit Stand(int32_t id) : Object(kMemTest) { SetInstanceID(id); }
    };
    Stand a(-20), b(-12), c(40), cloneA(-100), cloneB(-102), cloneC(-104);
    TempRemapTable table(kMemTest);
    table.Add(a, cloneA);
    table.Add(b, cloneB);
    table.Add(c, cloneC);
    // Sorting comes after the last Add and before the first lookup. Keep that order when adding
    // entries.
    table.Sort();
    RemapFunctorTempRemapTable functor(table);
    EXPECT_EQ(functor.GenerateInstanceID(-20, 0), -100);
    // The second argument has no influence on the result.
    EXPECT_EQ(functor.GenerateInstanceID(-12, 0x41), -102);
    EXPECT_EQ(functor.GenerateInstanceID(40, 0), -104);
    // This id is not in the table but lies between the entries -20 and -12, so a lookup that
    // settles for the nearest entry would fail here.
    EXPECT_EQ(functor.GenerateInstanceID(-14, 0), -14);
    // The null id stays null.
    EXPECT_EQ(functor.GenerateInstanceID(0, 0), 0);
    EXPECT_EQ(table.begin()->source, -20);
    table.Truncate(1);
    EXPECT_EQ(table.size(), 1u);
    // The ids were set by hand on objects that live on the stack, so they are taken off again
    // before those objects are destroyed.
    for (Stand* stand : {&a, &b, &c, &cloneA, &cloneB, &cloneC})
        stand->SetInstanceID(0);
}
