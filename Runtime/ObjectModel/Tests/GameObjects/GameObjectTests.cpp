// Game objects: activation passes and their re-entry guard, the active lists,
// layers and tags, the component list and its messages, supported messages,
// the repairs of loaded data and the replacement of a transform.

#include "Runtime/ObjectModel/Tests/GameObjects/GameObjectTestFixture.h"

#include <gmock/gmock.h>

using namespace gameobject_test;
using ::testing::ElementsAre;

namespace game_object_tests
{
// Reads each component's class name, since an attached component's GetName returns the name of its
// game object and could not tell two components apart.
std::vector<std::string> ComponentClassNames(const GameObject& gameObject)
{
    std::vector<std::string> names;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        names.push_back(gameObject.GetComponentAtIndex(i).GetType()->className);
    return names;
}

// Lists the names from front to back, so the object that joined most recently comes first.
std::vector<std::string> ActiveListNames(const List<GameObject>& list)
{
    std::vector<std::string> names;
    list.ForEach([&](GameObject* gameObject) { names.push_back(gameObject->GetName()); });
    return names;
}
}  // namespace game_object_tests
using namespace game_object_tests;

// --- activation -----------------------------------------------------------------------

TEST_F(GameObjectTest, ChildOfInactiveParentStaysInactiveUntilTheParentWakesBothInOnePass)
{
    GameObject& parent = MakeGameObject("Parent", nullptr, false);
    AddComponent(parent);
    GameObject& child = MakeGameObject("Child", &TransformOf(parent), false);
    AddComponent(child);
    // Drops the "awake ... 0" lines that AddComponent logged on the two inactive objects, so the
    // checks below see only what SetActive causes.
    TakeLog();

    // Sets just the child's own flag. The parent is still inactive, so the child's activity in the
    // hierarchy does not change and no probe is called.
    child.SetActive(true);
    EXPECT_TRUE(child.IsSelfActive());
    EXPECT_FALSE(child.IsActiveInHierarchy());
    EXPECT_THAT(TakeLog(), ElementsAre());

    parent.SetActive(true);
    EXPECT_TRUE(child.IsActiveInHierarchy());
    // Children are collected before their parent; the awakes follow the pass.
    EXPECT_THAT(TakeLog(), ElementsAre("awake Child 8", "awake Parent 8"));
}

// Deactivation runs depth first: with Parent > Child > GrandChild the deepest probe logs first. A
// component can therefore rely on its ancestors' components not having been deactivated yet when
// its own callback runs.
TEST_F(GameObjectTest, DeactivationReachesTheChildrensComponentsBeforeTheParents)
{
    GameObject& parent = MakeGameObject("Parent");
    AddComponent(parent);
    GameObject& child = MakeGameObject("Child", &TransformOf(parent));
    AddComponent(child);
    GameObject& grandChild = MakeGameObject("GrandChild", &TransformOf(child));
    AddComponent(grandChild);
    TakeLog();

    parent.SetActive(false);
    EXPECT_THAT(TakeLog(), ElementsAre("deactivate GrandChild 0", "deactivate Child 0", "deactivate Parent 0"));
    EXPECT_FALSE(grandChild.IsActiveInHierarchy());
    // The parent's deactivation leaves the own flag of its descendants set, which is what lets
    // them come back when the parent is activated again.
    EXPECT_TRUE(grandChild.IsSelfActive());
    // The state returns to zero once the pass is over; a leftover bit would make the next
    // activation look like a re-entry.
    EXPECT_EQ(grandChild.GetActivationState(), 0u);
}

TEST_F(GameObjectTest, ActivatingAnActiveObjectDoesNothing)
{
    GameObject& gameObject = MakeGameObject("Object");
    AddComponent(gameObject);
    TakeLog();
    gameObject.SetActive(true);
    EXPECT_THAT(TakeLog(), ElementsAre());
}

TEST_F(GameObjectTest, ObjectsWhoseActivityDidNotChangeAreNotTouched)
{
    GameObject& parent = MakeGameObject("Parent");
    AddComponent(parent);
    GameObject& child = MakeGameObject("Child", &TransformOf(parent));
    AddComponent(child);
    // Takes the child out first; its own deactivate line is thrown away by TakeLog. In the pass
    // below the child is already inactive in the hierarchy, so its probe must not be deactivated a
    // second time.
    child.SetActive(false);
    TakeLog();

    parent.SetActive(false);
    EXPECT_THAT(TakeLog(), ElementsAre("deactivate Parent 0"));
}

TEST_F(GameObjectTest, ReentryFromADeactivateCallbackIsRefusedAndTheOuterPassWins)
{
    GameObject& gameObject = MakeGameObject("Object");
    Probe& probe = AddComponent(gameObject);
    Probe& second = AddComponent(gameObject);
    // Runs in the middle of the outer deactivation pass, from the first of the two probes. The
    // second probe is still waiting for its callback at that moment, so a nested activation would
    // leave the two components in different states.
    probe.onDeactivate = [&](Probe&) { gameObject.SetActive(true); };
    TakeLog();
    ReportCapture log;

    gameObject.SetActive(false);

    EXPECT_TRUE(log.Contains("GameObject is already being activated or deactivated."));
    // The request set the own flag, but the outer pass ends inactive and
    // still reaches the second component.
    EXPECT_TRUE(gameObject.IsSelfActive());
    // This object has no parent, yet the own flag and the activity in the hierarchy disagree here:
    // the refused request wrote the flag without running a pass.
    EXPECT_FALSE(gameObject.IsActiveInHierarchy());
    // Both probes log under the name of their game object, so the two equal lines stand for two
    // components and not for one component called twice.
    EXPECT_THAT(TakeLog(), ElementsAre("deactivate Object 0", "deactivate Object 0"));
    EXPECT_FALSE(gameObject.IsInActiveList());
    (void)second;
}

TEST_F(GameObjectTest, AwakeCallbackMayDeactivateItsObjectAfterThePass)
{
    GameObject& gameObject = MakeGameObject("Object", nullptr, false);
    Probe& probe = AddComponent(gameObject);
    // Set after AddComponent, so the awake that the probe got when it was added does not run it.
    // The check keeps the callback from asking for a deactivation when it is woken on an inactive
    // object.
    probe.onAwake = [&](Probe& self) {
        if (self.GetGameObject().IsActiveInHierarchy())
            self.GetGameObject().SetActive(false);
    };
    TakeLog();

    gameObject.SetActive(true);
    // Awakes run after the activation pass has ended, so SetActive(false) from an awake is carried
    // out, unlike the request made from a deactivate callback in the previous test.
    EXPECT_THAT(TakeLog(), ElementsAre("awake Object 8", "deactivate Object 0"));
    EXPECT_FALSE(gameObject.IsActiveInHierarchy());
}

TEST_F(GameObjectTest, AnObjectBeingDestroyedCannotBeActivated)
{
    GameObject& gameObject = MakeGameObject("Object", nullptr, false);
    AddComponent(gameObject);
    TakeLog();
    // Tells the components through WillDestroyComponent and sets the state bit that makes the
    // Activate call below be refused.
    gameObject.MarkBeingDestroyed();
    EXPECT_THAT(TakeLog(), ElementsAre("willDestroy Object"));
    ReportCapture log;

    gameObject.Activate();
    EXPECT_TRUE(log.Contains("GameObjects can not be made active when they are being destroyed."));
    EXPECT_FALSE(gameObject.IsSelfActive());
    EXPECT_FALSE(gameObject.IsActiveInHierarchy());
    // The exact comparison shows that the refused activation added no bit of its own to the state.
    EXPECT_EQ(gameObject.GetActivationState(), uint32_t(kBeingDestroyed));
    // Marking does not recompute the mask, so the old value stays until UpdateSupportedMessages
    // runs. The probe itself offers 0; the bit comes from the transform, which claims
    // OnTransformChanged because the probe's class handles it.
    EXPECT_NE(gameObject.GetSupportedMessages(), 0u);
    gameObject.UpdateSupportedMessages();
    EXPECT_EQ(gameObject.GetSupportedMessages(), 0u);
}

TEST_F(GameObjectTest, PersistentObjectsAreNeverActive)
{
    GameObject& gameObject = MakeGameObject("Prefab", nullptr, false);
    gameObject.SetIsPersistent(true);
    gameObject.SetActive(true);
    // A persistent object still stores the request in its own flag; what it is refused is activity
    // in the hierarchy.
    EXPECT_TRUE(gameObject.IsSelfActive());
    EXPECT_FALSE(gameObject.IsActiveInHierarchy());
}

// --- active lists, layers and tags ------------------------------------------------------------

TEST_F(GameObjectTest, ActiveObjectsJoinTheFrontOfTheListOfTheirTag)
{
    GameObject& first = MakeGameObject("First");
    GameObject& second = MakeGameObject("Second");
    GameObject& hidden = MakeGameObject("Hidden", nullptr, false);
    GameObjectManager& lists = *GameObject::GetActiveLists();
    // Second was activated after First and stands before it, so joining a list is an insertion at
    // the front.
    EXPECT_THAT(ActiveListNames(lists.untaggedList), ElementsAre("Second", "First"));
    EXPECT_TRUE(lists.taggedList.empty());
    EXPECT_FALSE(hidden.IsInActiveList());

    GameObject& tagged = MakeGameObject("Tagged");
    tagged.SetTag(3);
    // A tag change moves an active object between the lists. Tagged moved first with tag 3 and
    // First follows with tag 5, so the shared tagged list reads First, Tagged, while Second stays
    // alone in the untagged one.
    first.SetTag(5);
    EXPECT_THAT(ActiveListNames(lists.taggedList), ElementsAre("First", "Tagged"));
    EXPECT_THAT(ActiveListNames(lists.untaggedList), ElementsAre("Second"));

    first.SetActive(false);
    EXPECT_THAT(ActiveListNames(lists.taggedList), ElementsAre("Tagged"));
    // Changing the tag of an inactive object must not link it into a list; it may be a member only
    // while it is active.
    hidden.SetTag(7);
    EXPECT_FALSE(hidden.IsInActiveList());
    (void)second;
}

TEST_F(GameObjectTest, LayersOutsideTheRangeAreReportedAndIgnored)
{
    struct Case
    {
        uint32_t layer;
        uint32_t expected;
        bool reported;
    };
    // The cases depend on their order because one object goes through all of them. A refused layer
    // keeps the value of the case before: 32 leaves the 31 just set, and 1000 leaves the 0.
    const Case cases[] = {{31, 31, false}, {32, 31, true}, {0, 0, false}, {1000, 0, true}};

    GameObject& gameObject = MakeGameObject("Object");
    AddComponent(gameObject);
    for (const Case& c : cases)
    {
        TakeLog();
        // A new capture for each case, so the report for layer 32 cannot be mistaken for one about
        // layer 0.
        ReportCapture log;
        gameObject.SetLayer(c.layer);
        EXPECT_EQ(gameObject.GetLayer(), c.expected) << c.layer;
        EXPECT_EQ(log.Contains("A game object can only be in one layer. The layer needs to be in the range [0...31]"),
                  c.reported)
            << c.layer;
        // An accepted change sends one message to the probe; a refused one must stay silent,
        // because the layer did not change.
        const std::vector<std::string> expectedLog =
            c.reported ? std::vector<std::string>{} : std::vector<std::string>{"msg Object OnLayersChanged"};
        EXPECT_EQ(TakeLog(), expectedLog) << c.layer;
    }
}

// --- the component list ---------------------------------------------------------------------------

TEST_F(GameObjectTest, AddedComponentsGetTheObjectHideFlagsAndAwakeByActivity)
{
    GameObject& active = MakeGameObject("Active");
    GameObject& inactive = MakeGameObject("Inactive", nullptr, false);
    active.SetHideFlags(5);
    TakeLog();

    Probe& onActive = AddComponent(active);
    Probe& onInactive = AddComponent(inactive);
    // The number is the awake mode: a component added to an active object is woken with 8, the
    // same mode as in an activation pass, and one added to an inactive object with 0.
    EXPECT_THAT(TakeLog(), ElementsAre("awake Active 8", "awake Inactive 0"));
    EXPECT_EQ(onActive.GetHideFlags(), 5);
    EXPECT_EQ(&onActive.GetGameObject(), &active);

    // Flags set later are passed on to the components already attached, the transform included;
    // components of another game object keep theirs.
    active.SetHideFlags(2);
    EXPECT_EQ(TransformOf(active).GetHideFlags(), 2);
    EXPECT_EQ(onActive.GetHideFlags(), 2);
    EXPECT_EQ(onInactive.GetHideFlags(), 0);
}

TEST_F(GameObjectTest, FindsComponentsByTypeRangeOrExactType)
{
    GameObject& gameObject = MakeGameObject("Object");
    Plain& plain = AddComponent<Plain>(gameObject);
    Probe& probe = AddComponent<Probe>(gameObject);

    // The search by type accepts derived classes and returns the first match in list order, which
    // is the transform at index 0. The exact search below finds nothing, as no component is of the
    // base class itself.
    EXPECT_EQ(gameObject.FindComponentByType(*TypeOf<Ombra::Component>()), &TransformOf(gameObject));
    EXPECT_EQ(gameObject.FindComponentByExactType(*TypeOf<Ombra::Component>()), nullptr);
    EXPECT_EQ(gameObject.FindComponentByExactType(Probe::s_Type), &probe);
    EXPECT_EQ(gameObject.QueryComponent<Plain>(), &plain);
    // The transform holds index 0 and the plain component 1, so the probe added last is at 2.
    EXPECT_EQ(gameObject.GetComponentIndex(&probe), 2);
    EXPECT_EQ(gameObject.GetComponentIndex(nullptr), -1);
    EXPECT_EQ(gameObject.FindComponentByType(*TypeOf<GameObject>()), nullptr);
}

TEST_F(GameObjectTest, RemovingAComponentTellsTheRemainingOnesAndDetachesIt)
{
    GameObject& gameObject = MakeGameObject("Object");
    Plain& plain = AddComponent<Plain>(gameObject);
    AddComponent<Probe>(gameObject);
    TakeLog();

    // Index 1 is the plain component, behind the transform. Removal detaches it without destroying
    // it, so the reference stays usable and the test has to destroy the object itself.
    gameObject.RemoveComponentAtIndex(1);
    EXPECT_EQ(plain.GetGameObjectPtr(), nullptr);
    EXPECT_THAT(ComponentClassNames(gameObject), ElementsAre("Transform", "TestProbe"));
    // The data names the removed component: detached, its name is its class name.
    EXPECT_THAT(TakeLog(), ElementsAre("msg Object OnDidRemoveComponent TestPlain"));
    DestroySingleObject(&plain);
}

TEST_F(GameObjectTest, ComponentNamesFollowTheirGameObject)
{
    GameObject& gameObject = MakeGameObject("Object");
    Plain& plain = AddComponent<Plain>(gameObject);
    EXPECT_STREQ(plain.GetName(), "Object");
    // A component has no name of its own while attached: the new name is written to the game
    // object.
    plain.SetName("Renamed");
    EXPECT_STREQ(gameObject.GetName(), "Renamed");

    // Without a game object the name falls back to the class name, SetName has no effect and the
    // component counts as inactive.
    Plain* detached = Make<Plain>();
    EXPECT_STREQ(detached->GetName(), "TestPlain");
    detached->SetName("Ignored");
    EXPECT_STREQ(detached->GetName(), "TestPlain");
    EXPECT_FALSE(detached->IsActive());
}

TEST_F(GameObjectTest, SetEnabledOnAClassWithoutEnabledStateWarns)
{
    GameObject& gameObject = MakeGameObject("Object");
    Plain& plain = AddComponent<Plain>(gameObject);
    ReportCapture log;
    plain.SetEnabled(false);
    // An assertion rather than an expectation, because the next lines index the first report.
    ASSERT_EQ(log.Reports().size(), 1u);
    EXPECT_EQ(log.Reports()[0].type, kLogTypeWarning);
    EXPECT_EQ(
        log.Reports()[0].message,
        "Component of class 'TestPlain' does not support SetEnabled calls. Do not call SetEnabled on this class.");
    // A class without an enabled state reads as enabled, and the refused call does not change
    // that.
    EXPECT_TRUE(plain.GetEnabled());
    EXPECT_FALSE(plain.HasEnabledState());
}

TEST_F(GameObjectTest, SupportedMessagesAreTheUnionOfTheComponents)
{
    GameObject& gameObject = MakeGameObject("Object");
    // Built by hand instead of through AddComponent, because supportedMessages must be set before
    // the component is added: that is when the game object forms the union.
    Probe* probe = Make<Probe>();
    probe->supportedMessages = 0x40;
    gameObject.AddComponentInternal(probe);
    Transform& transform = TransformOf(gameObject);
    const uint32_t transformBit = 1u << kOnTransformChanged.messageId;

    // The probe handles "OnTransformChanged": the transform claims its bit
    // and its entry becomes a message receiver.
    EXPECT_EQ(gameObject.GetSupportedMessages(), 0x40u | transformBit);
    // The probe is handed the merged mask, not just its own 0x40. Its field starts at 0xFFFFFFFF,
    // so a callback that did not come would show.
    EXPECT_EQ(probe->lastSupportedMask, 0x40u | transformBit);
    EXPECT_TRUE(transform.GetHierarchy()->IsReceiver(transform.GetHierarchyIndex()));

    // With the last handler gone the transform also gives up its bit and its receiver entry, so
    // the mask falls to zero and not just by 0x40.
    gameObject.RemoveComponentAtIndex(gameObject.GetComponentIndex(probe));
    EXPECT_EQ(gameObject.GetSupportedMessages(), 0u);
    EXPECT_FALSE(transform.GetHierarchy()->IsReceiver(transform.GetHierarchyIndex()));
    DestroySingleObject(probe);
}

TEST_F(GameObjectTest, WillHandleObjectMessageAsksTheHandlingClasses)
{
    GameObject& gameObject = MakeGameObject("Object");
    // The answer comes from the callbacks registered for the component classes, not from the
    // supported-messages mask: the probe added below offers 0 there and still turns the answer to
    // true.
    EXPECT_FALSE(gameObject.WillHandleObjectMessage(kOnLayersChanged));
    AddComponent<Plain>(gameObject);
    EXPECT_FALSE(gameObject.WillHandleObjectMessage(kOnLayersChanged));
    AddComponent<Probe>(gameObject);
    EXPECT_TRUE(gameObject.WillHandleObjectMessage(kOnLayersChanged));
}

TEST_F(GameObjectTest, CloneStateSharesTheNameAndForgetsTheCache)
{
    GameObject& source = MakeGameObject("Source");
    source.SetLayer(4);
    source.SetTag(9);
    GameObject* clone = Make<GameObject>();
    GameObject::CopyStateForClone(source, *clone);
    EXPECT_EQ(clone->GetLayer(), 4u);
    EXPECT_EQ(clone->GetTag(), 9);
    EXPECT_TRUE(clone->IsSelfActive());
    // Compares the two name pointers and not their text, so it holds when both objects share one
    // stored name.
    EXPECT_EQ(clone->GetName(), source.GetName());
    // The clone has been neither activated nor woken and has no transform; the copied own flag is
    // enough for it to answer as active.
    EXPECT_TRUE(clone->IsActiveInHierarchy());
}

// --- repairs of loaded data --------------------------------------------------------------------

TEST_F(GameObjectTest, AMissingTransformIsAddedAtTheFront)
{
    // Built without MakeGameObject, which would insert a transform. This leaves a component list
    // such as loaded data may have, with the plain component at index 0.
    GameObject* gameObject = Make<GameObject>();
    gameObject->Reset();
    gameObject->SetName("Loaded");
    Plain& plain = AddComponent<Plain>(*gameObject);
    ReportCapture log;

    gameObject->CheckConsistency();

    EXPECT_TRUE(log.Contains("Transform component could not be found on game object. Adding one!"));
    // The transform just added must not be counted as a duplicate by the merging step.
    EXPECT_FALSE(log.Contains("multiple Transform"));
    EXPECT_THAT(ComponentClassNames(*gameObject), ElementsAre("Transform", "TestPlain"));
    EXPECT_EQ(&gameObject->GetComponentAtIndex(1), &plain);
    EXPECT_NE(TransformOf(*gameObject).GetHierarchy(), nullptr);
}

TEST_F(GameObjectTest, APlainTransformIsMergedIntoARectangleTransformWithItsPose)
{
    GameObject* gameObject = Make<GameObject>();
    gameObject->Reset();
    gameObject->SetName("Loaded");
    RectStandIn* rect = MakeDirect<RectStandIn>();
    rect->Reset();
    gameObject->AddComponentInternal(rect);
    AddComponent<Plain>(*gameObject);
    Transform* plain = Make<Transform>();
    plain->Reset();
    plain->SetStoredLocalTRS(Vector3f(4, 5, 6), Quaternionf::identity, Vector3f(2, 2, 2));
    gameObject->AddComponentInternal(plain);
    // Kept because the merge destroys the plain transform; afterwards its pointer is dangling and
    // the ID is the way to ask whether it is gone.
    const int32_t plainID = plain->GetInstanceID();
    ReportCapture log;

    gameObject->CheckConsistency();

    EXPECT_TRUE(log.Contains("GameObject has multiple Transform components! Merged into single one."));
    EXPECT_EQ(InstanceIDToObject(plainID), nullptr);
    EXPECT_THAT(ComponentClassNames(*gameObject), ElementsAre("RectTransform", "TestPlain"));
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(4, 5, 6));
    EXPECT_EQ(rect->GetLocalScale(), Vector3f(2, 2, 2));
    EXPECT_TRUE(rect->tookAnchoredPosition);
    // The rectangle transform is also handed the plain one's local position through
    // TakeAnchoredPositionFrom, so its layout starts from the same place.
    EXPECT_EQ(rect->anchoredPosition, Vector3f(4, 5, 6));
}

// The rectangle transform survives although the plain one comes first in the list: the class
// decides which one is kept, not the order.
TEST_F(GameObjectTest, ARectangleTransformAbsorbsAnEarlierPlainOne)
{
    GameObject* gameObject = Make<GameObject>();
    gameObject->Reset();
    gameObject->SetName("Loaded");
    Transform* plain = Make<Transform>();
    plain->Reset();
    plain->SetStoredLocalTRS(Vector3f(1, 2, 3), Quaternionf::identity, Vector3f::one);
    gameObject->AddComponentInternal(plain);
    RectStandIn* rect = MakeDirect<RectStandIn>();
    rect->Reset();
    gameObject->AddComponentInternal(rect);
    ReportCapture log;

    gameObject->CheckConsistency();

    EXPECT_THAT(ComponentClassNames(*gameObject), ElementsAre("RectTransform"));
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(1, 2, 3));
}

// With two plain transforms the first in the list survives and keeps its own pose. The second
// gives up its children and its pose is dropped.
TEST_F(GameObjectTest, ASecondTransformIsMergedWithoutItsPoseAndHandsOverItsChildren)
{
    GameObject& gameObject = MakeGameObject("Object");
    Transform& first = TransformOf(gameObject);
    first.SetLocalPositionWithoutNotification(Vector3f(7, 0, 0));
    GameObject& otherRoot = MakeGameObject("Other");
    GameObject& child = MakeGameObject("Child", &TransformOf(otherRoot));
    // A second transform on the same game object, with the other tree's child.
    Transform& second = TransformOf(otherRoot);
    // Detaches the transform from its game object, while the child stays below it in the transform
    // tree. The reference was taken before, as the game object has no transform to return
    // afterwards.
    otherRoot.RemoveComponentAtIndex(0);
    gameObject.AttachComponentWithoutNotification(&second);
    ReportCapture log;

    gameObject.CheckConsistency();

    EXPECT_TRUE(log.Contains("GameObject has multiple Transform components! Merged into single one."));
    EXPECT_THAT(ComponentClassNames(gameObject), ElementsAre("Transform"));
    EXPECT_EQ(&TransformOf(gameObject), &first);
    EXPECT_EQ(first.GetLocalPosition(), Vector3f(7, 0, 0));
    // Guards the GetChild(0) below, which needs at least one child.
    ASSERT_EQ(first.GetChildrenCount(), 1);
    EXPECT_EQ(&first.GetChild(0), &TransformOf(child));
    EXPECT_EQ(TransformOf(child).GetParent(), &first);
    EXPECT_TRUE(gameObject.IsActiveInHierarchy());
    EXPECT_EQ(&child.GetTransform().GetRoot(), &first);
}

TEST_F(GameObjectTest, APersistentObjectWithTwoTransformsIsLeftAlone)
{
    GameObject* gameObject = Make<GameObject>();
    gameObject->Reset();
    // Must be set before the check: a persistent object gets a report and keeps both transforms,
    // where another object would have them merged.
    gameObject->SetIsPersistent(true);
    Transform* first = Make<Transform>();
    Transform* second = Make<Transform>();
    gameObject->AttachComponentWithoutNotification(first);
    gameObject->AttachComponentWithoutNotification(second);
    ReportCapture log;

    gameObject->CheckConsistency();

    EXPECT_TRUE(
        log.Contains("Prefab has multiple Transform components! Removing them automatically would not be safe."));
    EXPECT_EQ(gameObject->GetComponentCount(), 2);
}

TEST_F(GameObjectTest, ListRepairsAreReportedOneByOne)
{
    GameObject& gameObject = MakeGameObject("Object");
    GameObject& other = MakeGameObject("Other");
    Plain& twice = AddComponent<Plain>(gameObject);
    gameObject.AttachComponentWithoutNotification(&twice);
    // Listed here but owned by the other game object.
    Plain* claimed = Make<Plain>();
    gameObject.AttachComponentWithoutNotification(claimed);
    // The later attachment takes over the back reference, so the component now names the other
    // game object while both list it.
    other.AttachComponentWithoutNotification(claimed);
    // Listed here, its back reference lost.
    Plain* orphan = Make<Plain>();
    other.AttachComponentWithoutNotification(orphan);
    gameObject.AttachComponentWithoutNotification(orphan);
    // Removing it from the other game object clears the back reference, although this game object
    // still lists the component.
    other.RemoveComponentAtIndex(other.GetComponentIndex(orphan));
    // Never registered: not loadable.
    Plain* unloadable =
        static_cast<Plain*>(ProduceObject<Plain>(kMemBaseObject, ObjectCreationMode::DeferRegistration));
    gameObject.AttachComponentWithoutNotification(unloadable);
    ReportCapture log;

    gameObject.CheckConsistency();

    std::vector<std::string> messages;
    for (const ReportCapture::Report& entry : log.Reports())
        messages.push_back(entry.message);
    // The whole list is compared, so an extra or reordered report fails. The orphan's report comes
    // last although the unloadable component stands behind it in the list: the back references are
    // mended after the unloadable entries are dropped.
    EXPECT_THAT(
        messages,
        ElementsAre(
            "Object GameObject (named 'Object') has multiple entries of the same TestPlain component. Removing it!",
            "Component could not be loaded when loading game object. Cleaning up!",
            "Failed to load component (TestPlain)! Removing it!",
            "Component (TestPlain) has a broken GameObject reference. Fixing!"));
    // What stays is the transform, one entry of the doubled component and the orphan with its
    // reference restored.
    EXPECT_THAT(ComponentClassNames(gameObject), ElementsAre("Transform", "TestPlain", "TestPlain"));
    EXPECT_EQ(orphan->GetGameObjectPtr(), &gameObject);
    EXPECT_EQ(claimed->GetHideFlags(), GameObject::kRepairedHideFlags);
    // The claimed component leaves this list but keeps its other owner; the repair must not take
    // it away from there.
    EXPECT_EQ(claimed->GetGameObjectPtr(), &other);
    // Not registered, so the teardown that destroys the live objects does not reach it and the
    // test frees it here.
    DeleteObjectMemory(unloadable);
}

TEST_F(GameObjectTest, AComponentItsGameObjectDoesNotListIsAppended)
{
    GameObject& gameObject = MakeGameObject("Object");
    // Not loadable when the game object is checked, so dropped from its list
    // while it still names the game object; loaded afterwards.
    Plain* late = static_cast<Plain*>(ProduceObject<Plain>(kMemBaseObject, ObjectCreationMode::DeferRegistration));
    gameObject.AttachComponentWithoutNotification(late);
    {
        ReportCapture ignored;
        gameObject.CheckConsistency();
    }
    ASSERT_EQ(gameObject.GetComponentIndex(late), -1);
    // Gives the component an instance ID, which makes it loadable and lets the teardown find it.
    Object::AssignNewInstanceID(late);
    TakeLog();
    ReportCapture log;

    // The repair from the other side: the component looks for itself in the list of the game
    // object it names and is appended, here at index 1 behind the transform.
    late->CheckConsistency();

    EXPECT_TRUE(log.Contains("CheckConsistency: GameObject does not reference component TestPlain. Fixing."));
    EXPECT_EQ(gameObject.GetComponentIndex(late), 1);

    log.Clear();
    // A second check must find nothing to mend, which shows that the first one left both sides in
    // agreement.
    late->CheckConsistency();
    EXPECT_TRUE(log.Reports().empty());
}

// --- replacing the transform -------------------------------------------------------------------

TEST_F(GameObjectTest, AReplacingTransformTakesOverParentChildrenAndEntry)
{
    GameObject& parent = MakeGameObject("Parent");
    GameObject& before = MakeGameObject("Before", &TransformOf(parent));
    GameObject& gameObject = MakeGameObject("Object", &TransformOf(parent));
    GameObject& after = MakeGameObject("After", &TransformOf(parent));
    GameObject& child = MakeGameObject("Child", &TransformOf(gameObject));
    Transform& old = TransformOf(gameObject);
    old.SetLocalPositionWithoutNotification(Vector3f(2, 3, 4));
    // The ID, the hierarchy and the entry are read now because ReplaceTransform destroys the old
    // transform, and the reference to it must not be used afterwards.
    const int32_t oldID = old.GetInstanceID();
    TransformHierarchy* hierarchy = old.GetHierarchy();
    const int entry = old.GetHierarchyIndex();
    RectStandIn* rect = MakeDirect<RectStandIn>();
    rect->Reset();

    gameObject.ReplaceTransform(*rect);

    EXPECT_EQ(InstanceIDToObject(oldID), nullptr);
    EXPECT_EQ(&gameObject.GetComponentAtIndex(0), rect);
    EXPECT_EQ(rect->GetParent(), &TransformOf(parent));
    ASSERT_EQ(TransformOf(parent).GetChildrenCount(), 3);
    EXPECT_EQ(&TransformOf(parent).GetChild(0), &TransformOf(before));
    // The new transform takes the old one's place between its siblings; removing and re-adding it
    // would have put it behind After.
    EXPECT_EQ(&TransformOf(parent).GetChild(1), rect);
    EXPECT_EQ(&TransformOf(parent).GetChild(2), &TransformOf(after));
    EXPECT_EQ(TransformOf(child).GetParent(), rect);
    // The same hierarchy block and the same index: the entry is taken over in place, so the data
    // held there for the transform stays where it was.
    EXPECT_EQ(rect->GetHierarchy(), hierarchy);
    EXPECT_EQ(rect->GetHierarchyIndex(), entry);
    EXPECT_EQ(rect->GetStoredLocalPosition(), Vector3f(2, 3, 4));
    EXPECT_EQ(rect->anchoredPosition, Vector3f(2, 3, 4));
}

TEST_F(GameObjectTest, AReplacingRootTransformTakesTheSceneRootPlace)
{
    GameObject& gameObject = MakeGameObject("Object");
    RectStandIn* rect = MakeDirect<RectStandIn>();
    rect->Reset();
    gameObject.ReplaceTransform(*rect);
    EXPECT_TRUE(rect->IsInRootList());
    EXPECT_EQ(rect->GetScene(), scenes.SceneA());
    // Still one root: the new transform takes the old one's place in the list of the active scene
    // instead of being added next to it.
    EXPECT_EQ(scenes.rootsA.size(), 1u);
}
