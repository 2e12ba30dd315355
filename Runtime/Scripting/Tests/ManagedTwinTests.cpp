// Managed twins: one twin per engine object, linking races, the handle that
// keeps a twin alive exactly as long as its engine object, the search of live
// objects by managed type and the scripting destroy and unload checks.

#include "Platform/Quarn/QuarnTesting.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Scripting/Assets/QuarnScript.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"
#include "Runtime/Scripting/Twins/ManagedTwins.h"
#include "ScriptingApi/Rendering/Camera.h"

using namespace scripting_test;

namespace managed_twin_tests
{
using ManagedTwins = ScriptingRuntimeTest;

using quarn::testing::ClobberStack;
using quarn::testing::CollectUntil;

// Whether the weak handle's twin is alive and linked to `native`; the twin's
// address stays in this frame only.
[[gnu::noinline]] bool TwinLinkedTo(uint32_t weak, Object* native)
{
    // A weak handle gives null once its twin has been collected, so the target is tested before
    // its native address is read.
    quarn::Object* twin = quarn::ScriptingGCHandleGetTarget(weak);
    return twin != nullptr && ScriptingObjectGetNativeAddress(twin) == native;
}

// The twin through a weak handle only, so the test itself keeps nothing alive.
[[gnu::noinline]] uint32_t WeakHandleOnTwin(Object* native)
{
    // Asking for the wrapper creates the twin if there is none yet. Only the handle's number
    // leaves this function, so the caller never holds the twin's address.
    return quarn::ScriptingGCHandleNewWeak(GetScriptingWrapper(native), false);
}

TEST_F(ManagedTwins, OneTwinPerEngineObjectOfItsNativeTypesClass)
{
    GameObject* gameObject = Make<GameObject>();
    ScriptingManagedObject first = GetScriptingWrapper(gameObject);
    ASSERT_NE(first, nullptr);
    // The second request must find the existing twin; a new one would give one engine object two
    // managed identities.
    EXPECT_EQ(GetScriptingWrapper(gameObject), first);
    EXPECT_EQ(quarn::ScriptingObjectGetClass(first), quarn::ClassOf<OmbraEngine::GameObject>());
    EXPECT_EQ(ScriptingObjectGetNativeAddress(first), gameObject);
    EXPECT_EQ(InstanceIDFromScriptingObject(first), gameObject->GetInstanceID());
    // Looking up by instance id leads to the same twin. Id 0 stands for no object and gives null,
    // just as a null twin gives id 0.
    EXPECT_EQ(ScriptingWrapperForInstanceID(gameObject->GetInstanceID()), first);
    EXPECT_EQ(ScriptingWrapperForInstanceID(0), nullptr);
    EXPECT_EQ(GetScriptingWrapper(nullptr), nullptr);
    EXPECT_EQ(InstanceIDFromScriptingObject(nullptr), 0);

    // Classes without a managed class of their own get their base's.
    QuarnScript* script = Make<QuarnScript>();
    // QuarnScript derives from TextAsset on the native side, so its twin is a managed TextAsset.
    EXPECT_EQ(quarn::ScriptingObjectGetClass(GetScriptingWrapper(script)), quarn::ClassOf<OmbraEngine::TextAsset>());
}

TEST_F(ManagedTwins, TheFirstLinkWins)
{
    TextAsset* text = Make<TextAsset>();
    // Both objects are created without a link, as if two threads had each made a twin for the same
    // engine object.
    auto first = quarn::New<OmbraEngine::TextAsset>();
    auto second = quarn::New<OmbraEngine::TextAsset>();
    EXPECT_EQ(LinkScriptingObject(first.Get(), text), first.Get());
    // The loser gets the winner back. Callers must therefore go on with the returned object and
    // not with the one they passed in.
    EXPECT_EQ(LinkScriptingObject(second.Get(), text), first.Get());
    // The losing object stays unlinked, so it can never pass for the engine object's twin.
    EXPECT_EQ(second->m_NativeObjectAddress, nullptr);
    EXPECT_EQ(first->m_NativeObjectAddress, text);
    EXPECT_EQ(GetScriptingWrapper(text), first.Get());
    // The engine object holds its twin through a strong handle, which is what keeps the twin alive
    // while no managed code refers to it.
    EXPECT_EQ(text->GetScriptingHandle().GetKind(), kGCHandleStrong);
}

TEST_F(ManagedTwins, ATwinLivesExactlyAsLongAsItsEngineObject)
{
    TextAsset* text = Make<TextAsset>();
    const uint32_t weak = WeakHandleOnTwin(text);
    // Kept by the engine object's strong handle through collections.
    for (int i = 0; i < 3; ++i)
    {
        // Clears out stale stack contents before each collection, so that a leftover address is
        // not what keeps the twin alive and the check below really tests the strong handle.
        ClobberStack();
        quarn::ScriptingGCCollect();
    }
    EXPECT_TRUE(TwinLinkedTo(weak, text));

    // Destroying the engine object lets go of the strong handle, after which nothing in this test
    // refers to the twin.
    DestroySingleObject(text);
    // Waits for the weak target to become null instead of relying on one particular collection to
    // clear it.
    EXPECT_TRUE(CollectUntil([&] { return quarn::ScriptingGCHandleGetTarget(weak) == nullptr; }));
    // The weak handle is a resource of its own and has to be freed even though its target is gone.
    quarn::ScriptingGCHandleFree(weak);
}

TEST_F(ManagedTwins, DestroyingTheEngineObjectUnlinksItsTwin)
{
    TextAsset* text = Make<TextAsset>();
    // This reference keeps the twin alive past the destruction of its engine object, so its fields
    // can still be read below.
    quarn::Ref<OmbraEngine::TextAsset> twin =
        quarn::Cast<OmbraEngine::TextAsset>(quarn::Ref<quarn::Object>(GetScriptingWrapper(text)));
    DestroySingleObject(text);
    // The native address must be cleared on destruction; managed code still holding the twin would
    // otherwise follow a pointer to a destroyed object.
    EXPECT_EQ(twin->m_NativeObjectAddress, nullptr);
    EXPECT_EQ(InstanceIDFromScriptingObject(twin.Get()), 0);
}

TEST_F(ManagedTwins, ConstructedTwinsRunTheManagedConstructor)
{
    TextAsset* text = Make<TextAsset>();
    ScriptingManagedObject exception = nullptr;
    // Creates the twin, links it and runs its constructor in one call. An exception from the
    // constructor would come back through the pointer, so null means that it ran through.
    ScriptingManagedObject twin =
        ScriptingObjectNewLinkedConstructed(quarn::ClassOf<OmbraEngine::TextAsset>(), text, &exception);
    EXPECT_EQ(exception, nullptr);
    // The new twin is the one found afterwards, so the call has linked it and no second twin is
    // made.
    EXPECT_EQ(GetScriptingWrapper(text), twin);
}

TEST_F(ManagedTwins, NativeTypesOfManagedClasses)
{
    struct Case
    {
        ScriptingClassPtr klass;
        const TypeRecord* type;
    };
    // ScriptableObject shares the native type of QuarnBehaviour, so the mapping cannot be reversed
    // without more information. A class outside the engine's hierarchy and a null class both give
    // null.
    const Case cases[] = {
        {quarn::ClassOf<OmbraEngine::Object>(), TypeOf<Object>()},
        {quarn::ClassOf<OmbraEngine::Camera>(), GetBuiltinType(BuiltinType::Camera)},
        {quarn::ClassOf<OmbraEngine::QuarnBehaviour>(), GetBuiltinType(BuiltinType::QuarnBehaviour)},
        {quarn::ClassOf<OmbraEngine::ScriptableObject>(), GetBuiltinType(BuiltinType::QuarnBehaviour)},
        {quarn::ClassOf<ScriptingTests::Probe>(), nullptr},
        {nullptr, nullptr},
    };
    // The class name is added to a failure message, and the last row has no class to name, hence
    // the test for null there.
    for (const Case& c : cases)
        EXPECT_EQ(NativeTypeForScriptingClass(c.klass), c.type)
            << (c.klass != nullptr ? quarn::ScriptingClassGetName(c.klass) : "null");
}

TEST_F(ManagedTwins, FindsLiveObjectsOfAManagedType)
{
    // One object for each way a search can go: a plain match, a hidden one, a stored one, one of a
    // derived type and, last, a GameObject that does not match.
    TextAsset* visible = Make<TextAsset>();
    TextAsset* hidden = Make<TextAsset>();
    hidden->SetHideFlags(4);
    TextAsset* stored = Make<TextAsset>();
    stored->SetIsPersistent(true);
    QuarnScript* script = Make<QuarnScript>();
    Make<GameObject>();

    quarn::Object* type =
        quarn::ScriptingTypeGetObject(quarn::ScriptingClassGetType(quarn::ClassOf<OmbraEngine::TextAsset>()));
    ScriptingArrayPtr scene = FindAllObjectsOfType(type, kFindSceneObjects);
    // In ascending instance-id order: run-time ids count down.
    ASSERT_EQ(ScriptingArrayCount(scene), 2u);
    // The script was made after the visible text, so its id is lower and it comes first. It is
    // found because a search for TextAsset includes derived native types.
    EXPECT_EQ(ScriptingArrayGetObject(scene, 0), GetScriptingWrapper(script));
    EXPECT_EQ(ScriptingArrayGetObject(scene, 1), GetScriptingWrapper(visible));
    // Including assets adds the stored object to the two from the scene, which makes three. The
    // hidden one is left out of both searches.
    EXPECT_EQ(ScriptingArrayCount(FindAllObjectsOfType(type, kFindObjectsIncludingAssets)), 3u);
    // The array is typed by the class that was asked for, even though one of its elements stands
    // for a script.
    EXPECT_EQ(quarn::ScriptingClassGetElementClass(quarn::ScriptingObjectGetClass(scene)),
              quarn::ClassOf<OmbraEngine::TextAsset>());

    // Capturing starts only here, so the list below holds just the messages of the two refused
    // searches.
    ReportCapture capture;
    EXPECT_EQ(FindAllObjectsOfType(nullptr, kFindSceneObjects), nullptr);
    quarn::Object* probeType =
        quarn::ScriptingTypeGetObject(quarn::ScriptingClassGetType(quarn::ClassOf<ScriptingTests::Probe>()));
    // A refused search gives a null array and not an empty one; ScriptingArrayCount accepts null
    // and counts it as zero.
    EXPECT_EQ(FindAllObjectsOfType(probeType, kFindSceneObjects), nullptr);
    EXPECT_EQ(capture.Messages(),
              (std::vector<std::string>{"FindAllObjectsOfType: Invalid Type",
                                        "FindAllObjectsOfType: The type has to be derived from OmbraEngine.Object. "
                                        "Type is Probe."}));
}

TEST_F(ManagedTwins, UnloadAssetTakesOnlyIndividualAssets)
{
    TextAsset* stored = Make<TextAsset>();
    stored->SetIsPersistent(true);
    GameObject* storedGameObject = Make<GameObject>();
    storedGameObject->SetIsPersistent(true);
    TextAsset* live = Make<TextAsset>();

    ReportCapture capture;
    // Null is ignored without a report, which is why the three refused calls leave only two
    // entries.
    UnloadAssetFromScripting(nullptr);
    UnloadAssetFromScripting(live);
    UnloadAssetFromScripting(storedGameObject);
    // Read beforehand, because the object must not be touched once it has been unloaded.
    const int32_t storedID = stored->GetInstanceID();
    UnloadAssetFromScripting(stored);
    EXPECT_EQ(InstanceIDToObjectThreadSafe(storedID, kLookupLoadedOnly), nullptr);
    const std::vector<ReportCapture::Report> reports = capture.Reports();
    // The order of the entries follows the calls: first the object that is not stored, then the
    // stored GameObject, which is persistent but no individual asset.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].message, "UnloadAsset can only be used on assets;");
    // The refused object is still alive and can be asked for its id.
    EXPECT_EQ(reports[0].instanceID, live->GetInstanceID());
    EXPECT_EQ(reports[1].message, "UnloadAsset may only be used on individual assets and can not be used on "
                                  "GameObject's / Components or AssetBundles");
    EXPECT_EQ(reports[1].instanceID, storedGameObject->GetInstanceID());
}

TEST_F(ManagedTwins, ScriptableObjectsMadeWithNewAreNamedInTheWarning)
{
    // The full name opens the sentence and the bare class name follows "new".
    EXPECT_EQ(FormatScriptableObjectMustBeInstantiated(quarn::ClassOf<ScriptingTests::Probe>()),
              "ScriptingTests.Probe must be instantiated using the ScriptableObject.CreateInstance method instead "
              "of new Probe.");
    // A class without a namespace is named without a leading dot.
    EXPECT_EQ(FormatScriptableObjectMustBeInstantiated(quarn::ClassOf<GlobalProbe>()),
              "GlobalProbe must be instantiated using the ScriptableObject.CreateInstance method instead of new "
              "GlobalProbe.");
}
}  // namespace managed_twin_tests
