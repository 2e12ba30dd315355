// Script classes: what the cache finds once per class, the script errors it
// reports, shared caches and their reference counts, and the method-name cache.

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Scripting/Assets/QuarnScript.h"
#include "Runtime/Scripting/ScriptCache/QuarnScriptCache.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

using namespace scripting_test;

namespace script_cache_tests
{
using ScriptCache = ScriptingRuntimeTest;

// Builds script caches for small test classes and checks the methods, script type, execution order
// and errors that come out. SlotName, Build and Free serve the tests that own a cache outright:
// each cache from Build is released through Free. The tests on sharing and lookup work with whole
// script assets from MakeScript, whose caches are counted and registered with the manager. The
// last test covers the method-name cache, which is global and therefore cleared before anything is
// counted. SlotName gives null for an empty slot.
const char* SlotName(const QuarnScriptCache& cache, int slot)
{
    ScriptingMethodPtr method = cache.GetMethod(slot);
    return method != nullptr ? quarn::ScriptingMethodGetName(method) : nullptr;
}

// Passes 0 as the execution order, which leaves the order to the class's attribute. The caller has
// to hand the result to Free. Script errors found while building are logged under the owner's
// instance id.
template <class Script>
QuarnScriptCache* Build(Object* owner = nullptr)
{
    return BuildScriptCache(quarn::ClassOf<Script>(), owner, 0);
}

void Free(QuarnScriptCache* cache)
{
    // Sets the count to one so that the release below is the last one. This suits only a cache
    // that nobody else holds; a shared one would be pulled away from its other holders.
    cache->referenceCount.store(1);
    ReleaseScriptCache(cache);
}

TEST_F(ScriptCache, StartFillsBothSlotsUnlessItIsACoroutine)
{
    ReportCapture capture;
    QuarnScriptCache* plain = Build<ScriptingTests::StartOnly>();
    EXPECT_EQ(plain->scriptType, kScriptTypeBehaviour);
    EXPECT_STREQ(SlotName(*plain, kSlotStart), "Start");
    // An ordinary Start is entered in both slots, so code that looks at either one finds it.
    EXPECT_STREQ(SlotName(*plain, kSlotCoroutineStart), "Start");

    QuarnScriptCache* coroutine = Build<ScriptingTests::CoroutineStart>();
    // A Start that is a coroutine is kept out of the plain slot, where it would be called like an
    // ordinary method, and appears only in the coroutine slot.
    EXPECT_EQ(coroutine->GetMethod(kSlotStart), nullptr);
    EXPECT_STREQ(SlotName(*coroutine, kSlotCoroutineStart), "Start");
    // Unlike Update, Start may be a coroutine, so neither class causes a script error.
    EXPECT_EQ(capture.Reports().size(), 0u);
    Free(plain);
    Free(coroutine);
}

TEST_F(ScriptCache, RejectedMethodsAreScriptErrorsOfTheClass)
{
    // The owner only lends its instance id to the reports; any engine object would do.
    TextAsset* owner = Make<TextAsset>();
    struct Case
    {
        // Each row points to Build for another class. Default arguments do not apply through a
        // function pointer, so the owner is always passed.
        QuarnScriptCache* (*build)(Object*);
        int slot;
        std::string message;
    };
    const Case cases[] = {
        {&Build<ScriptingTests::CoroutineUpdate>, kSlotUpdate,
         "Script error (CoroutineUpdate): Update() can not be a coroutine."},
        {&Build<ScriptingTests::UpdateWithParameter>, kSlotUpdate,
         "Script error (UpdateWithParameter): Update() can not take parameters."},
        {&Build<ScriptingTests::RenderImageOne>, kSlotOnRenderImage,
         "Script error (RenderImageOne): OnRenderImage.\nThe function must have exactly 2 parameters.\nThe function "
         "will be ignored."},
        {&Build<ScriptingTests::RenderImageInts>, kSlotOnRenderImage,
         "Script error(RenderImageInts): OnRenderImage.\nThe function parameters have to be of type: RenderTexture "
         "and RenderTexture.\nThe function will be ignored."},
    };
    for (const Case& c : cases)
    {
        // A new capture for each row, so that the single report expected below belongs to this
        // class.
        ReportCapture capture;
        QuarnScriptCache* cache = c.build(owner);
        // The method is left out of its slot, but the class still gets a cache and the other
        // methods are not affected by this check.
        EXPECT_EQ(cache->GetMethod(c.slot), nullptr) << c.message;
        const std::vector<ReportCapture::Report> reports = capture.Reports();
        ASSERT_EQ(reports.size(), 1u) << c.message;
        EXPECT_EQ(reports[0].message, c.message);
        EXPECT_EQ(reports[0].mode, 0x804);
        EXPECT_EQ(reports[0].file, "Runtime/Scripting/QuarnScriptCache");
        EXPECT_EQ(reports[0].instanceID, owner->GetInstanceID());
        Free(cache);
    }

    // Parameters the expected type derives from are accepted.
    ReportCapture capture;
    QuarnScriptCache* textures = Build<ScriptingTests::RenderImageTextures>();
    EXPECT_STREQ(SlotName(*textures, kSlotOnRenderImage), "OnRenderImage");
    EXPECT_EQ(capture.Reports().size(), 0u);
    Free(textures);
}

TEST_F(ScriptCache, ADerivedDeclarationReplacesTheBasesMethod)
{
    // The first class has no Awake of its own and gets the one declared in BaseAwake; the second
    // declares its own, which takes the slot.
    QuarnScriptCache* inherits = Build<ScriptingTests::InheritsAwake>();
    QuarnScriptCache* own = Build<ScriptingTests::OwnAwake>();
    EXPECT_EQ(quarn::ScriptingMethodGetClass(inherits->GetMethod(kSlotAwake)),
              quarn::ClassOf<ScriptingTests::BaseAwake>());
    EXPECT_EQ(quarn::ScriptingMethodGetClass(own->GetMethod(kSlotAwake)), quarn::ClassOf<ScriptingTests::OwnAwake>());
    Free(inherits);
    Free(own);
}

TEST_F(ScriptCache, ClassesThatCannotBeScriptsHaveATypeAndNoMethods)
{
    struct Case
    {
        ScriptingClassPtr klass;
        int32_t type;
    };
    // Even a null class gets a cache. The reason it cannot run is kept in the script type, so
    // callers read that instead of testing for a missing cache.
    const Case cases[] = {
        {nullptr, kScriptTypeNoClass},
        {quarn::ClassOf<ScriptingTests::AbstractScript>(), kScriptTypeAbstract},
        {quarn::ClassOf<ScriptingTests::Probe>(), kScriptTypeNotDerived},
        {quarn::ClassOf<quarn::List<std::int32_t>>(), kScriptTypeGeneric},
        {quarn::ClassOf<ScriptingTests::ScriptableProbe>(), kScriptTypeScriptableObject},
    };
    for (const Case& c : cases)
    {
        QuarnScriptCache* cache = BuildScriptCache(c.klass, nullptr, 0);
        EXPECT_EQ(cache->scriptType, c.type);
        // A scriptable object is a valid script and may have methods, so only the other rows must
        // come out empty.
        if (c.type != kScriptTypeScriptableObject)
        {
            EXPECT_TRUE(cache->methods.empty());
        }
        Free(cache);
    }
    // The message quotes the name it is given. An empty name is replaced by 'Unknown', and a type
    // that is no error gives an empty message.
    EXPECT_EQ(ScriptTypeMessage(kScriptTypeAbstract, core::string("Game.Mover")),
              "The class named 'Game.Mover' is abstract. The script class can't be abstract!");
    EXPECT_EQ(ScriptTypeMessage(kScriptTypeNotDerived, core::string()),
              "The class named 'Unknown' is not derived from QuarnBehaviour or ScriptableObject!");
    EXPECT_EQ(ScriptTypeMessage(kScriptTypeBehaviour, core::string("x")), "");
}

TEST_F(ScriptCache, TheExecutionOrderComesFromTheClassAttributeUnlessGiven)
{
    // Three cases: without a given order the attribute's 5 applies, a given -2 wins over the
    // attribute, and a class without the attribute gets 0. Since 0 means not given, it cannot be
    // used to override an attribute.
    QuarnScriptCache* attributed = Build<ScriptingTests::LateProbe>();
    EXPECT_EQ(attributed->executionOrder, 5);
    QuarnScriptCache* given = BuildScriptCache(quarn::ClassOf<ScriptingTests::LateProbe>(), nullptr, -2);
    EXPECT_EQ(given->executionOrder, -2);
    QuarnScriptCache* none = Build<ScriptingTests::StartOnly>();
    EXPECT_EQ(none->executionOrder, 0);
    Free(attributed);
    Free(given);
    Free(none);
}

// Makes a registered script asset and names its class before running the load step, after which
// the script is expected to have its cache. The manager's own list of scripts does not gain an
// entry this way.
QuarnScript* MakeScript(ScriptingClassPtr klass)
{
    auto* script = static_cast<QuarnScript*>(
        Object::Produce(TypeOf<QuarnScript>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    script->SetScriptClass(core::string("ScriptingTests.dll"), core::string(quarn::ScriptingClassGetNamespace(klass)),
                           core::string(quarn::ScriptingClassGetName(klass)));
    script->AwakeFromLoad(kAwakeFromStoredFile);
    return script;
}

TEST_F(ScriptCache, ScriptsOfOneClassShareACacheThatGoesWithTheLastHolder)
{
    ScriptingClassPtr klass = quarn::ClassOf<ScriptingTests::StartOnly>();
    QuarnScript* first = MakeScript(klass);
    QuarnScript* second = MakeScript(klass);
    // Asserted because the reference count is read through this pointer right below.
    ASSERT_NE(first->GetScriptCache(), nullptr);
    EXPECT_EQ(first->GetScriptCache(), second->GetScriptCache());
    EXPECT_EQ(first->GetScriptCache()->referenceCount.load(), 3);  // the registry and both scripts
    EXPECT_EQ(m_Manager->FindScriptCache(ScriptCacheKey(klass)), first->GetScriptCache());

    DestroySingleObject(first);
    // One script is gone, so the registry and the second script remain.
    EXPECT_EQ(second->GetScriptCache()->referenceCount.load(), 2);
    DestroySingleObject(second);
    // The registry never keeps a cache only it holds.
    EXPECT_EQ(m_Manager->FindScriptCache(ScriptCacheKey(klass)), nullptr);

    // A script naming a class that does not exist gets a cache without class.
    QuarnScript* missing = MakeScript(klass);
    // Changing the names is followed by an explicit rebuild, which looks the class up again. A
    // failed lookup still leaves the script with a cache, so the pointer can be followed.
    missing->SetScriptClass(core::string("ScriptingTests.dll"), core::string("ScriptingTests"), core::string("Gone"));
    missing->RebuildScriptCache();
    EXPECT_EQ(missing->GetScriptCache()->scriptType, kScriptTypeNoClass);
}

TEST_F(ScriptCache, ScriptsAreFoundByFullNameAndByClass)
{
    QuarnScript* start = MakeScript(quarn::ClassOf<ScriptingTests::StartOnly>());
    QuarnScript* global = MakeScript(quarn::ClassOf<GlobalProbe>());
    dynamic_array<PPtr<QuarnScript>> scripts(kMemTempAlloc);
    scripts.push_back(PPtr<QuarnScript>(start));
    scripts.push_back(PPtr<QuarnScript>(global));
    EXPECT_EQ(FindScriptByFullName(scripts, "ScriptingTests.StartOnly"), start);
    // The bare class name matches a class inside a namespace, but a wrong namespace is refused
    // instead of falling back to the bare name.
    EXPECT_EQ(FindScriptByFullName(scripts, "StartOnly"), start);
    EXPECT_EQ(FindScriptByFullName(scripts, "Other.StartOnly"), nullptr);
    EXPECT_EQ(FindScriptByFullName(scripts, "GlobalProbe"), global);
    EXPECT_EQ(FindScriptForClass(scripts, quarn::ClassOf<ScriptingTests::StartOnly>()), start);
    // No script in this list names OwnAwake yet. The search returns null and does not create one.
    EXPECT_EQ(FindScriptForClass(scripts, quarn::ClassOf<ScriptingTests::OwnAwake>()), nullptr);

    QuarnScript* made = CreateQuarnScriptForClass(quarn::ClassOf<ScriptingTests::OwnAwake>());
    EXPECT_EQ(made->GetScriptFullClassName(), "ScriptingTests.OwnAwake");
    EXPECT_EQ(made->GetAssemblyName(), "ScriptingTests.dll");
    // Only the script from CreateQuarnScriptForClass is in the manager's list; the two from
    // MakeScript are not, which makes the count 1.
    ASSERT_EQ(m_Manager->GetScripts().size(), 1u);
    EXPECT_EQ(m_Manager->GetScripts()[0].GetInstanceID(), made->GetInstanceID());
    EXPECT_EQ(FindScriptForClass(m_Manager->GetScripts(), quarn::ClassOf<ScriptingTests::OwnAwake>()), made);
}

TEST_F(ScriptCache, MethodNamesAreCachedWithTheirMissesUntilAnUnloadPass)
{
    ScriptingClassPtr klass = quarn::ClassOf<ScriptingTests::OwnAwake>();
    // Entries left by earlier lookups would spoil the exact counts below.
    ClearMethodNameCache();
    ScriptingMethodPtr awake = FindMethodCached(klass, "Awake");
    ASSERT_NE(awake, nullptr);
    // A name that is not found takes an entry too, so repeated lookups of an absent method are
    // answered from the cache. One hit and one miss make 2.
    EXPECT_EQ(FindMethodCached(klass, "Missing"), nullptr);
    EXPECT_EQ(GetMethodNameCacheEntryCount(), 2u);
    EXPECT_EQ(FindMethodCached(klass, "Awake"), awake);
    EXPECT_EQ(FindMethodCached(klass, "Missing"), nullptr);
    // Asking again for both names adds nothing.
    EXPECT_EQ(GetMethodNameCacheEntryCount(), 2u);
    EXPECT_GE(GetMethodNameCacheBucketCount(), 32u);

    // Many classes and names keep the occupancy under one half.
    for (int i = 0; i < 100; ++i)
        FindMethodCached(klass, ("Name" + std::to_string(i)).c_str());
    // 2 + 100 names give 102 entries, so there must be more than 204 buckets, which means that the
    // table has grown from a smaller size if it began at 32.
    EXPECT_GT(GetMethodNameCacheBucketCount(), 2 * GetMethodNameCacheEntryCount());

    // The unload pass empties the cache through its callback, so that method pointers kept here do
    // not outlive the classes they belong to.
    GetGlobalCallbacks().afterUnloadPass.Invoke();
    EXPECT_EQ(GetMethodNameCacheEntryCount(), 0u);
}
}  // namespace script_cache_tests
