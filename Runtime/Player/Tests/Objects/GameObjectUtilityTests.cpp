/*
 * Exercises adding, removing, destroying, describing and finding components and game objects,
 * comparing exact messages along with the resulting component lists. Refusals arrive in two ways:
 * AddComponent and CanRemoveComponent fill an error string, while CreateGameObject and
 * DestroyObjectHighLevel report through the log, read from the fixture's `reports` or from a local
 * capture. Objects that are destroyed are afterwards looked up by instance ID, and the ID has to
 * be taken beforehand because the pointer is no longer usable.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/Player/Tests/PlayerDataTestSupport.h"
#include "Runtime/Player/Unloading/BatchDelete.h"

namespace game_object_utility_tests
{
using player_data_test::PlayerDataTest;

class GameObjectUtilityTest : public PlayerDataTest
{
protected:
    static const TypeRecord* Type(BuiltinType type) { return GetBuiltinType(type); }

    // Makes an active game object with no components, not even a transform, so that a component
    // list shows everything AddComponent brought along. CreateSceneObject, used in other tests,
    // gives an object that already has its transform.
    GameObject* Bare(const char* name)
    {
        auto* gameObject = Create<GameObject>(BuiltinType::GameObject, name);
        gameObject->AwakeFromLoad(kAwakeCreatedFromCode);
        gameObject->Activate();
        return gameObject;
    }
    // Keeps the index order, so comparing the result checks the order and the number of components
    // as well as their classes.
    static std::vector<std::string> ComponentClasses(const GameObject& gameObject)
    {
        std::vector<std::string> names;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            names.push_back(gameObject.GetComponentAtIndex(i).GetType()->className);
        return names;
    }
};

TEST_F(GameObjectUtilityTest, RequiredComponentsAreAddedFirst)
{
    struct Case
    {
        BuiltinType type;
        std::vector<std::string> components;
    };
    // Each row asks for one type and lists what ends up on the object. GUILayer alone brings
    // Transform and Camera, both placed before it; asking for Transform itself yields just one.
    const Case cases[] = {
        {BuiltinType::MeshRenderer, {"Transform", "MeshRenderer"}},
        {BuiltinType::GUILayer, {"Transform", "Camera", "GUILayer"}},
        {BuiltinType::AudioSource, {"Transform", "AudioSource"}},
        {BuiltinType::Transform, {"Transform"}},
    };
    for (const Case& c : cases)
    {
        GameObject* gameObject = Bare("Hero");
        core::string error;
        Ombra::Component* component = AddComponent(*gameObject, Type(c.type), nullptr, &error);
        ASSERT_NE(component, nullptr) << error.c_str();
        // The return value is the requested component, not one of those added because it needs
        // them.
        EXPECT_EQ(component->GetType(), Type(c.type));
        EXPECT_EQ(ComponentClasses(*gameObject), c.components) << Type(c.type)->className;
        EXPECT_TRUE(error.empty());
    }
}

TEST_F(GameObjectUtilityTest, RefusalsAddNothingAndSayWhy)
{
    // The two additions leave Transform, MeshRenderer and AudioSource on the object, the transform
    // having come with the renderer. The rows below are refused against this state.
    GameObject* hero = Bare("Hero");
    ASSERT_NE(AddComponent(*hero, Type(BuiltinType::MeshRenderer)), nullptr);
    ASSERT_NE(AddComponent(*hero, Type(BuiltinType::AudioSource)), nullptr);

    struct Case
    {
        BuiltinType type;
        const char* message;
    };
    const Case cases[] = {
        {BuiltinType::MeshRenderer,
         "Can't add component 'MeshRenderer' to Hero because such a component is already added to the game object!"},
        {BuiltinType::Transform, "Can't add a Transform component because one is already added."},
        {BuiltinType::Renderer,  // the MeshRenderer is a Renderer: the duplicate check comes first
         "Can't add component 'Renderer' to Hero because such a component is already added to the game object!"},
        {BuiltinType::Material, "Can't add component because 'Material' is not derived from Component."},
    };
    for (const Case& c : cases)
    {
        // A new string for each row, so a message cannot be left over from the row before.
        core::string error;
        EXPECT_EQ(AddComponent(*hero, Type(c.type), nullptr, &error), nullptr);
        EXPECT_EQ(std::string(error.c_str()), c.message);
        // Checked after every refusal: neither the component nor anything it requires may stay
        // behind.
        EXPECT_EQ(ComponentClasses(*hero), (std::vector<std::string>{"Transform", "MeshRenderer", "AudioSource"}));
    }
    // This object has no renderer yet, so the duplicate check passes and the same type is now
    // refused for being abstract.
    core::string error;
    EXPECT_EQ(AddComponent(*Bare("Fresh"), Type(BuiltinType::Renderer), nullptr, &error), nullptr);
    EXPECT_EQ(std::string(error.c_str()), "Cannot add component of type 'Renderer' because it is abstract. Add "
                                          "component of type that is derived from 'Renderer' instead.");
    // Several audio sources are allowed.
    EXPECT_NE(AddComponent(*hero, Type(BuiltinType::AudioSource)), nullptr);
}

TEST_F(GameObjectUtilityTest, AddingToAGameObjectBeingDestroyedIsRefused)
{
    GameObject* hero = CreateSceneObject("Hero");
    // Only the mark is set and the object still exists, so the refusal comes from the mark and not
    // from a missing object.
    hero->MarkBeingDestroyed();
    core::string error;
    EXPECT_EQ(AddComponent(*hero, Type(BuiltinType::Camera), nullptr, &error), nullptr);
    EXPECT_EQ(std::string(error.c_str()), "Can't add component to object that is being destroyed.");
}

TEST_F(GameObjectUtilityTest, AddingByNameAcceptsTheEngineNamespace)
{
    struct Case
    {
        const char* name;
        const char* error;  // null: added
    };
    // The class is found with or without the namespace. The two failures come from different
    // checks: NoSuchThing is not found at all, while Material is found but is no component.
    const Case cases[] = {
        {"OmbraEngine.Camera", nullptr},
        {"AudioListener", nullptr},
        {"NoSuchThing", "Can't add component because class 'NoSuchThing' doesn't exist!"},
        {"Material", "Can't add component because 'Material' is not derived from Component."},
    };
    for (const Case& c : cases)
    {
        GameObject* gameObject = Bare("Named");
        core::string error;
        Ombra::Component* component = AddComponentByName(*gameObject, c.name, &error);
        if (c.error == nullptr)
            EXPECT_NE(component, nullptr) << c.name;
        else
            EXPECT_EQ(std::string(error.c_str()), c.error) << c.name;
    }
}

TEST_F(GameObjectUtilityTest, CreatingAGameObjectReportsComponentsThatCannotBeAdded)
{
    // The list ends at the null pointer. The unknown name stands in the middle to show that the
    // names after it are still added.
    const char* components[] = {"Camera", "NoSuchThing", "GUILayer", nullptr};
    GameObject* gameObject = CreateGameObject("Main Camera", components);
    ASSERT_NE(gameObject, nullptr);
    EXPECT_STREQ(gameObject->GetName(), "Main Camera");
    EXPECT_TRUE(gameObject->IsActive());
    // GUILayer needs a camera and finds the one already added, so there is no second Camera.
    EXPECT_EQ(ComponentClasses(*gameObject), (std::vector<std::string>{"Transform", "Camera", "GUILayer"}));
    ASSERT_EQ(reports.Reports().size(), 1u);
    EXPECT_EQ(reports.Reports()[0].message, "Can't add component because class 'NoSuchThing' doesn't exist!");

    // A null list means no components to add. The other two arguments are read back as the active
    // state and the hide flags.
    GameObject* hidden = CreateGameObjectWithHideFlags("Hidden", false, 1, nullptr);
    EXPECT_FALSE(hidden->IsSelfActive());
    EXPECT_EQ(hidden->GetHideFlags(), 1);
}

TEST_F(GameObjectUtilityTest, RemovalRespectsDependents)
{
    // The camera is added explicitly so that its pointer is at hand; GUILayer then relies on it.
    GameObject* main = Bare("Main");
    auto* camera = static_cast<Ombra::Component*>(AddComponent(*main, Type(BuiltinType::Camera)));
    ASSERT_NE(AddComponent(*main, Type(BuiltinType::GUILayer)), nullptr);

    core::string error;
    EXPECT_FALSE(CanRemoveComponent(main->GetTransform(), &error));
    // This text ends with "the transform component", while DestroyObjectHighLevel reports "the
    // Transform component". The tests compare whole strings, so the two cannot share one constant.
    EXPECT_EQ(std::string(error.c_str()),
              "Can't destroy Transform component of 'Main'. If you want to destroy the game object, please call "
              "'Destroy' on the game object instead. Destroying the transform component is not allowed.");
    EXPECT_FALSE(CanRemoveComponent(*camera, &error));
    EXPECT_EQ(std::string(error.c_str()), "Can't remove Main (OmbraEngine.Camera) because GUILayer depends on it");

    // With a second camera either may go.
    auto* second = static_cast<Ombra::Component*>(Create(BuiltinType::Camera));
    main->AddComponentInternal(second);
    EXPECT_TRUE(CanRemoveComponent(*camera, &error));
    // The string still held the refusal from above; a check that succeeds empties it.
    EXPECT_TRUE(error.empty());

    // Allowed because the second camera remains. It was attached last, so the remaining order is
    // Transform, GUILayer, Camera.
    DestroyObjectHighLevel(camera);
    EXPECT_EQ(ComponentClasses(*main), (std::vector<std::string>{"Transform", "GUILayer", "Camera"}));
    // This is now the only camera, so the call is refused: it reports the dependency and leaves
    // the list unchanged.
    DestroyObjectHighLevel(second);
    EXPECT_TRUE(reports.Contains("Can't remove Main (OmbraEngine.Camera) because GUILayer depends on it"));
    EXPECT_EQ(ComponentClasses(*main), (std::vector<std::string>{"Transform", "GUILayer", "Camera"}));
}

TEST_F(GameObjectUtilityTest, DestroyRefusalsAreReported)
{
    GameObject* hero = CreateSceneObject("Hero");
    struct Case
    {
        std::string name;
        std::function<void()> destroy;
        const char* message;
    };
    // The lambdas refer to hero by reference and run only in the loop below, each under its own
    // capture.
    const Case cases[] = {
        {"transform", [&] { DestroyObjectHighLevel(&hero->GetTransform()); },
         "Can't destroy Transform component of 'Hero'. If you want to destroy the game object, please call 'Destroy' "
         "on the game object instead. Destroying the Transform component is not allowed."},
        {"restricted game object",
         [&] {
             // The restriction lasts until the end of this lambda, so it covers just this destroy
             // call.
             CallRestrictionScope restricted(kCallRestrictionNoImmediateDestroy);
             DestroyObjectHighLevel(hero);
         },
         "Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event "
         "callbacks or OnValidate. You must use Destroy instead."},
    };
    for (const Case& c : cases)
    {
        // Opened before the call and new for each row, so exactly one report is expected every
        // time.
        ReportCapture capture;
        c.destroy();
        ASSERT_EQ(capture.Reports().size(), 1u) << c.name;
        EXPECT_EQ(capture.Reports()[0].message, c.message);
        EXPECT_EQ(capture.Reports()[0].mode, kModeError);
    }
    // Both refusals left the object alive.
    EXPECT_NE(Live(hero->GetInstanceID()), nullptr);
}

TEST_F(GameObjectUtilityTest, DestroyingAHierarchyOfThreeHundredObjectsCommitsTwoBatches)
{
    // 150 game objects with a transform each: 300 objects.
    GameObject* root = CreateSceneObject("Root");
    std::vector<int32_t> ids{root->GetInstanceID()};
    GameObject* parent = root;
    // Starts at 1 because the root is the first of the 150. Every tenth object goes under the root
    // and the others under the one before, so the root gets a chain of 9 and fourteen chains of
    // 10: 149 objects below it.
    for (int i = 1; i < 150; ++i)
    {
        parent = CreateSceneObject("Child", i % 10 == 0 ? root : parent);
        ids.push_back(parent->GetInstanceID());
    }
    // Both counters cover more than this test, so only their differences are compared.
    const uint64_t batchesBefore = GetCommittedDeleteBatchCount();
    const size_t liveBefore = Object::GetLiveObjectCount();

    DestroyObjectHighLevel(root);

    // The number of batches depends on the 300 objects, so changing the loop bound above can
    // change this value.
    EXPECT_EQ(GetCommittedDeleteBatchCount() - batchesBefore, 2u);
    EXPECT_EQ(liveBefore - Object::GetLiveObjectCount(), 300u);
    for (int32_t id : ids)
        EXPECT_EQ(Live(id), nullptr);
}

// A destroyed child leaves its parent: the parent's children and transform
// hierarchy no longer hold it, so walking, copying or destroying the parent
// afterwards never reaches the deleted transform.
TEST_F(GameObjectUtilityTest, ADestroyedChildLeavesItsParent)
{
    GameObject* root = CreateSceneObject("Root");
    GameObject* kept = CreateSceneObject("Kept", root);
    GameObject* child = CreateSceneObject("Child", root);
    CreateSceneObject("Grandchild", child);
    // Taken while the objects exist; after the last destroy only the IDs can be used to look them
    // up.
    const int32_t rootID = root->GetInstanceID();
    const int32_t keptID = kept->GetInstanceID();

    DestroyObjectHighLevel(child);

    Transform& parent = root->GetTransform();
    ASSERT_EQ(parent.GetChildrenCount(), 1);
    EXPECT_EQ(&parent.GetChild(0), &kept->GetTransform());
    ASSERT_NE(parent.GetHierarchy(), nullptr);
    // The size counts the transform itself. It was 4 with Kept, Child and Grandchild; destroying
    // Child takes Grandchild along and leaves Root and Kept.
    EXPECT_EQ(parent.GetHierarchy()->subtreeSizes[parent.GetHierarchyIndex()], 2u);
    // Destroying the root walks its children, so a link left to the deleted transform would be
    // followed here.
    DestroyObjectHighLevel(root);
    EXPECT_EQ(Live(rootID), nullptr);
    EXPECT_EQ(Live(keptID), nullptr);
}

TEST_F(GameObjectUtilityTest, AHierarchyWithAnUndestroyablePartIsLeftWhole)
{
    GameObject* root = CreateSceneObject("Root");
    GameObject* child = CreateSceneObject("Child", root);
    GameObject* grandchild = CreateSceneObject("Protected", child);
    // The flag sits on a transform at the deepest level. The whole hierarchy has to be examined
    // before any of it is taken apart, or the objects above would already be changed when the
    // refusal comes.
    grandchild->GetTransform().SetHideFlags(64);

    DestroyObjectHighLevel(root);

    // One report for the whole call, naming the game object that owns the protected transform and
    // not the root that was passed in.
    EXPECT_EQ(reports.Messages(),
              (std::vector<std::string>{"Destroying object \"Protected\" is not allowed at this time."}));
    for (GameObject* gameObject : {root, child, grandchild})
    {
        // Being alive is not enough: an object left marked as destroying or deactivated would show
        // that the teardown had begun.
        EXPECT_NE(Live(gameObject->GetInstanceID()), nullptr);
        EXPECT_FALSE(gameObject->IsDestroying());
        EXPECT_TRUE(gameObject->IsActive());
    }
    EXPECT_EQ(grandchild->GetTransform().GetParent(), &child->GetTransform());
}

TEST_F(GameObjectUtilityTest, DescriptionsAndLookups)
{
    EXPECT_EQ(std::string(GetObjectDescription(nullptr).c_str()), "null");
    GameObject* root = CreateSceneObject("Root");
    GameObject* child = CreateSceneObject("Child", root);
    Ombra::Component* camera = AddComponent(*child, Type(BuiltinType::Camera));
    // A component is described by its game object's name followed by its class with the namespace.
    EXPECT_EQ(std::string(GetObjectDescription(camera).c_str()), "Child (OmbraEngine.Camera)");
    // Asking for Behaviour finds the Camera, so derived types match.
    EXPECT_EQ(FindComponentInDirectChildren(*root, *Type(BuiltinType::Behaviour)), camera);
    // The child holds a Camera itself but has no children, so the search does not include the
    // object it starts from.
    EXPECT_EQ(FindComponentInDirectChildren(*child, *Type(BuiltinType::Camera)), nullptr);
    // A component leads to the transform of its game object, a game object to its own, and null
    // gives null.
    EXPECT_EQ(GetTransformOf(camera), &child->GetTransform());
    EXPECT_EQ(GetTransformOf(root), &root->GetTransform());
    EXPECT_EQ(GetTransformOf(nullptr), nullptr);
}
}  // namespace game_object_utility_tests
