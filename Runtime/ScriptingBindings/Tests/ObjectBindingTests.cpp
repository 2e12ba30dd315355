// The object, game object and component API as game code uses it: a script
// creates game objects, adds components, finds them, tags and destroys them,
// all under the collector's stress mode; and the checks of the bindings.

#include <string>
#include <vector>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Named/TagManager.h"
#include "Runtime/Player/Scenes/RuntimeSceneManager.h"
#include "Runtime/Scripting/Assets/TextAsset.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "Runtime/ScriptingBindings/Tests/BindingsTestSupport.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"

namespace BindingsTests
{

// A script component of the test image.
class Passenger : public OmbraEngine::QuarnBehaviour
{
public:
    std::int32_t greetings = 0;
    void Greet() { ++greetings; }

    QUARN_CLASS("BindingsTests", Passenger, OmbraEngine::QuarnBehaviour)
    {
        QUARN_FIELD(greetings);
        QUARN_METHOD(Greet);
    }
};

}  // namespace BindingsTests

using namespace bindings_test;
namespace OE = OmbraEngine;

namespace object_binding_tests
{
using ObjectBindings = BindingsTest;

std::string Text(const quarn::Ref<quarn::String>& s)
{
    return s ? s->ToUtf8() : std::string("<null>");
}

TEST_F(ObjectBindings, AScriptBuildsFindsAndDestroysGameObjects)
{
    auto station = quarn::New<OmbraEngine::GameObject>(quarn::Str("Station"));
    ASSERT_TRUE(OE::Object::op_Implicit(station));
    EXPECT_EQ(Text(station->get_name()), "Station");
    quarn::Ref<OE::Transform> stationTransform = station->get_transform();
    ASSERT_TRUE(OE::Object::op_Implicit(stationTransform));

    auto unnamed = quarn::New<OmbraEngine::GameObject>();
    unnamed->Construct();
    EXPECT_EQ(Text(unnamed->get_name()), "New Game Object");

    // Add, find (fast path, typed arrays, children), message.
    quarn::Ref<BindingsTests::Passenger> passenger = station->AddComponent<BindingsTests::Passenger>();
    ASSERT_TRUE(OE::Object::op_Implicit(passenger));
    EXPECT_EQ(station->GetComponent<BindingsTests::Passenger>().Get(), passenger.Get());
    EXPECT_EQ(passenger->GetComponent<OE::Transform>().Get(), stationTransform.Get());
    EXPECT_EQ(passenger->get_gameObject().Get(), station.Get());
    EXPECT_FALSE(OE::Object::op_Implicit(unnamed->GetComponent<BindingsTests::Passenger>()));

    auto platform = quarn::New<OmbraEngine::GameObject>(quarn::Str("Platform"));
    platform->get_transform()->set_parent(stationTransform);
    quarn::Ref<BindingsTests::Passenger> waiting = platform->AddComponent<BindingsTests::Passenger>();
    auto inChildren = station->GetComponentsInChildren<BindingsTests::Passenger>();
    ASSERT_EQ(inChildren->Length(), 2);
    EXPECT_EQ((*inChildren)[0].Get(), passenger.Get());
    EXPECT_EQ((*inChildren)[1].Get(), waiting.Get());
    platform->SetActive(false);
    EXPECT_EQ(station->GetComponentsInChildren<BindingsTests::Passenger>()->Length(), 1);
    EXPECT_EQ(station->GetComponentsInChildren<BindingsTests::Passenger>(true)->Length(), 2);
    EXPECT_EQ(platform->GetComponents<BindingsTests::Passenger>()->Length(), 1);  // own components, even inactive
    // The inactive platform's own component is skipped; the active parent's is found.
    EXPECT_EQ(waiting->GetComponentInParent<BindingsTests::Passenger>().Get(), passenger.Get());
    EXPECT_EQ(waiting->GetComponentsInParent<BindingsTests::Passenger>(true)->Length(), 2);
    platform->SetActive(true);
    EXPECT_EQ(waiting->GetComponentInParent<BindingsTests::Passenger>().Get(), waiting.Get());

    auto list = quarn::New<quarn::List<quarn::Ref<BindingsTests::Passenger>>>();
    station->GetComponentsInChildren<BindingsTests::Passenger>(false, list);
    EXPECT_EQ(list->get_Count(), 2);

    passenger->BroadcastMessage(quarn::Str("Greet"));
    EXPECT_EQ(passenger->greetings, 1);
    EXPECT_EQ(waiting->greetings, 1);
    waiting->SendMessageUpwards(quarn::Str("Greet"));
    EXPECT_EQ(passenger->greetings, 2);
    EXPECT_EQ(waiting->greetings, 2);

    // Lookup by type finds the live ones.
    auto found = OE::Object::FindObjectsOfType<BindingsTests::Passenger>();
    EXPECT_EQ(found->Length(), 2);
    EXPECT_TRUE(OE::Object::op_Implicit(OE::Object::FindObjectOfType<BindingsTests::Passenger>()));

    // Clone.
    quarn::Ref<OmbraEngine::GameObject> copy = OE::Object::Instantiate(station);
    ASSERT_TRUE(OE::Object::op_Implicit(copy));
    EXPECT_EQ(Text(copy->get_name()), "Station(Clone)");
    EXPECT_EQ(copy->get_transform()->get_childCount(), 1);

    // Destroy: the twin reads as null with id 0 and "null", but stays a reference.
    std::int32_t id = station->GetInstanceID();
    EXPECT_NE(id, 0);
    EXPECT_TRUE(OE::Object::DoesObjectWithInstanceIDExist(id));
    std::int32_t hash = station->GetHashCode();
    OE::Object::DestroyImmediate(station);
    EXPECT_TRUE(station);  // the plain reference
    EXPECT_FALSE(OE::Object::op_Implicit(station));
    EXPECT_TRUE(OE::Object::op_Equality(station, nullptr));
    EXPECT_TRUE(station->Equals(nullptr));
    EXPECT_EQ(station->GetInstanceID(), 0);
    EXPECT_EQ(Text(station->ToString()), "null");
    EXPECT_EQ(station->GetHashCode(), hash);
    EXPECT_FALSE(OE::Object::DoesObjectWithInstanceIDExist(id));
    EXPECT_FALSE(OE::Object::DoesObjectWithInstanceIDExist(0));
    EXPECT_FALSE(OE::Object::op_Implicit(passenger));  // its components went with it
    EXPECT_EQ(Raised([&] { station->GetComponent<OE::Transform>(); }), "NullReferenceException: ");
}

TEST_F(ObjectBindings, NullSemanticsOfTwins)
{
    auto a = quarn::New<OmbraEngine::GameObject>(quarn::Str("A"));
    auto b = quarn::New<OmbraEngine::GameObject>(quarn::Str("B"));
    EXPECT_TRUE(OE::Object::op_Equality(a, a));
    EXPECT_FALSE(OE::Object::op_Equality(a, b));
    EXPECT_TRUE(OE::Object::op_Inequality(a, nullptr));
    EXPECT_FALSE(a->Equals(quarn::Str("A").Get()));
    EXPECT_TRUE(OE::Object::op_Equality(nullptr, nullptr));
    EXPECT_EQ(Text(a->ToString()), "A (OmbraEngine.GameObject)");

    OE::Object::DestroyImmediate(a);
    OE::Object::DestroyImmediate(b);
    // Both gone: each equals null, but they are two references.
    EXPECT_TRUE(OE::Object::op_Equality(a, nullptr));
    EXPECT_TRUE(OE::Object::op_Equality(nullptr, b));
    EXPECT_FALSE(OE::Object::op_Equality(a, b));
    EXPECT_FALSE(a->Equals(quarn::Str("A").Get()));
}

TEST_F(ObjectBindings, TagsLayersAndTheirErrors)
{
    TagManager* tags = Make<TagManager>();
    tags->ResetDefaults();
    SetGameManager(ManagerIndex::TagManager, tags);
    auto train = quarn::New<OmbraEngine::GameObject>(quarn::Str("Train"));
    quarn::Ref<BindingsTests::Passenger> passenger = train->AddComponent<BindingsTests::Passenger>();

    EXPECT_EQ(Text(train->get_tag()), "Untagged");
    train->set_tag(quarn::Str("Player"));
    EXPECT_EQ(Text(passenger->get_tag()), "Player");
    EXPECT_TRUE(passenger->CompareTag(quarn::Str("Player")));
    EXPECT_FALSE(passenger->CompareTag(quarn::Str("Finish")));

    {
        ReportCapture capture;
        train->set_tag(quarn::Str("Conductor"));
        train->set_tag(nullptr);
        ASSERT_EQ(capture.Messages().size(), 2u);
        EXPECT_EQ(capture.Messages()[0], "Tag: Conductor is not defined.");
        EXPECT_EQ(capture.Messages()[1], "Tag: tag name is null.");
        EXPECT_EQ(capture.Reports()[0].instanceID, train->GetInstanceID());
        EXPECT_EQ(capture.Reports()[0].mode, kModeError);
    }
    EXPECT_EQ(Text(train->get_tag()), "Player");  // unchanged
    EXPECT_EQ(Raised([&] { passenger->CompareTag(quarn::Str("Conductor")); }),
              "OmbraException: Tag: Conductor is not defined.");
    EXPECT_EQ(Raised([&] { passenger->CompareTag(nullptr); }), "NullReferenceException: Tag: tag name is null.");

    SetGameManager(ManagerIndex::TagManager, nullptr);
    EXPECT_EQ(Raised([&] { train->get_tag(); }), "OmbraException: GameObject has undefined tag!");

    train->set_layer(5);
    EXPECT_EQ(train->get_layer(), 5);
    {
        ReportCapture capture;
        train->set_layer(32);
        EXPECT_EQ(capture.Messages().size(), 1u);
    }
    EXPECT_EQ(train->get_layer(), 5);
}

TEST_F(ObjectBindings, FastPathAddComponentAndInstantiateChecks)
{
    // A destroyed receiver: null in the slot, then NullReferenceException.
    auto gone = quarn::New<OmbraEngine::GameObject>(quarn::Str("Gone"));
    OE::Object::DestroyImmediate(gone);
    void* slots[2] = {reinterpret_cast<void*>(1), nullptr};
    std::string raised = Raised([&] {
        OMBRA_INTERNAL_CALL(quarn::Object * (quarn::Object*, quarn::Object*, std::intptr_t),
                            "OmbraEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)");
        call(gone.Get(), OE::TypeOf<OE::Transform>().Get(), reinterpret_cast<std::intptr_t>(&slots[1]));
    });
    EXPECT_EQ(raised, "NullReferenceException: ");
    EXPECT_EQ(slots[0], nullptr);

    auto depot = quarn::New<OmbraEngine::GameObject>(quarn::Str("Depot"));
    {
        ReportCapture capture;
        EXPECT_FALSE(OE::Object::op_Implicit(depot->AddComponent<OE::QuarnBehaviour>()));
        EXPECT_FALSE(OE::Object::op_Implicit(depot->AddComponent<OE::Transform>()));  // one per game object
        EXPECT_FALSE(OE::Object::op_Implicit(depot->AddComponent(nullptr)));
        std::vector<std::string> messages = capture.Messages();
        ASSERT_EQ(messages.size(), 3u);
        EXPECT_EQ(messages[0],
                  "AddComponent with QuarnBehaviour is not allowed. Create a class that derives from QuarnBehaviour "
                  "and add it instead.");
        EXPECT_EQ(messages[2], "AddComponent asking for invalid type");
    }

    // Instantiate: a null source raises ArgumentException, except on the
    // parentless native path of the forms with a parent.
    EXPECT_EQ(Raised([] { OE::Object::Instantiate(quarn::Ref<OE::Object>()); }),
              "ArgumentException: The Object you want to instantiate is null.");
    EXPECT_EQ(Raised([] { OE::Object::Instantiate(quarn::Ref<OE::Object>(), quarn::Ref<OE::Transform>(), false); }),
              "NullReferenceException: ");
    quarn::Ref<OmbraEngine::GameObject> placed =
        OE::Object::Instantiate(depot, OE::Vector3(1, 2, 3), OE::Quaternion::get_identity(), depot->get_transform());
    ASSERT_TRUE(OE::Object::op_Implicit(placed));
    EXPECT_TRUE(placed->get_transform()->get_position().Equals(OE::Vector3(1, 2, 3)));
    EXPECT_EQ(Raised([&] { OE::Object::FindObjectOfType<OE::Transform>(); }), "no exception");
}

TEST_F(ObjectBindings, TextAssetsGiveTheirTextUpToAZeroAndAllTheirBytes)
{
    TextAsset* native = Make<TextAsset>();
    native->SetScriptText(core::string("line\0rest", 9));
    auto asset = quarn::Cast<OE::TextAsset>(quarn::Ref<quarn::Object>(GetScriptingWrapper(native)));
    EXPECT_EQ(Text(asset->get_text()), "line");
    quarn::Ref<quarn::Array<std::uint8_t>> bytes = asset->get_bytes();
    ASSERT_EQ(bytes->Length(), 9);
    EXPECT_EQ((*bytes)[4], 0);
    EXPECT_EQ((*bytes)[8], 't');

    TextAsset* empty = Make<TextAsset>();
    auto emptyAsset = quarn::Cast<OE::TextAsset>(quarn::Ref<quarn::Object>(GetScriptingWrapper(empty)));
    EXPECT_EQ(emptyAsset->get_bytes()->Length(), 0);
    EXPECT_EQ(Text(emptyAsset->get_text()), "");
}

TEST_F(ObjectBindings, DontDestroyOnLoadMovesRootsIntoTheKeptScene)
{
    ReportCapture reports;
    OmbraScene& kept = GetSceneManager().GetDontDestroyOnLoadScene();
    auto player = quarn::New<OmbraEngine::GameObject>(quarn::Str("Player"));
    auto hat = quarn::New<OmbraEngine::GameObject>(quarn::Str("Hat"));
    hat->get_transform()->set_parent(player->get_transform());
    auto* playerTransform = static_cast<Transform*>(player->get_transform()->m_NativeObjectAddress);
    auto keptRoots = [&] {
        std::vector<Transform*> roots;
        kept.GetRoots().ForEach([&](Transform* root) { roots.push_back(root); });
        return roots;
    };

    // A child stays where it is, with the scene manager's warning.
    OE::Object::DontDestroyOnLoad(hat->get_transform());
    EXPECT_TRUE(keptRoots().empty());
    ASSERT_EQ(reports.Reports().size(), 1u);
    EXPECT_EQ(reports.Reports()[0].message,
              "DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.");

    // A component of a root takes its whole game object along.
    OE::Object::DontDestroyOnLoad(player->get_transform());
    EXPECT_EQ(playerTransform->GetScene(), &kept);
    EXPECT_EQ(keptRoots(), std::vector<Transform*>{playerTransform});

    // Null and destroyed targets are ignored without a report.
    auto gone = quarn::New<OmbraEngine::GameObject>(quarn::Str("Gone"));
    OE::Object::DestroyImmediate(gone);
    OE::Object::DontDestroyOnLoad(gone);
    OE::Object::DontDestroyOnLoad(nullptr);
    EXPECT_EQ(reports.Reports().size(), 1u);
}

}  // namespace object_binding_tests

QUARN_DEFINE(BindingsTests::Passenger);
