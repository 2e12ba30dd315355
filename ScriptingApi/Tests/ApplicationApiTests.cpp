// Application's callbacks and the attribute queries the engine asks about
// script classes, on classes of the test image.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Rendering/Camera.h"

namespace ScriptingApiTests
{
using namespace OmbraEngine;

// Upper link of the two-class chain under test. It sits directly below QuarnBehaviour, which
// decides how its required components are reported.
class Carriage : public QuarnBehaviour
{
public:
    QUARN_CLASS("ScriptingApiTests", Carriage, QuarnBehaviour)
    {
        QUARN_CLASS_ATTRIBUTE(DisallowMultipleInclusionAttribute);
        // Two of the three types are left null on purpose: they show whether a query keeps nulls
        // or drops them.
        QUARN_CLASS_ATTRIBUTE(RequiredComponentsAttribute, quarn::ClassOf<Transform>(), nullptr, nullptr);
        // Not repeated on DiningCarriage, so a 40 reported there can only be inherited.
        QUARN_CLASS_ATTRIBUTE(DefaultExecutionOrder, 40);
    }
};

// Lower link of the chain, whose attributes partly repeat and partly add to those of Carriage.
class DiningCarriage : public Carriage
{
public:
    QUARN_CLASS("ScriptingApiTests", DiningCarriage, Carriage)
    {
        // Declared on both classes, so the query has two candidates and the test can tell which
        // end of the chain wins.
        QUARN_CLASS_ATTRIBUTE(DisallowMultipleInclusionAttribute);
        // The null lies between two types, so dropping it must also close the gap.
        QUARN_CLASS_ATTRIBUTE(RequiredComponentsAttribute, quarn::ClassOf<Camera>(), nullptr,
                              quarn::ClassOf<Transform>());
        QUARN_CLASS_ATTRIBUTE(EditorScriptAttribute);
    }
};

// Carries no attributes at all and gives the queries their "nothing found" cases.
class Locomotive : public QuarnBehaviour
{
public:
    QUARN_CLASS("ScriptingApiTests", Locomotive, QuarnBehaviour) {}
};

}  // namespace ScriptingApiTests

QUARN_IMAGE("ScriptingApiTests.dll", "ScriptingApiTests");

namespace application_api_tests
{
namespace OE = OmbraEngine;

// Global so that the handlers below can write to it without capturing anything; the test clears it
// before use.
std::vector<std::string> g_Calls;

TEST(ManagedApplication, LogCallbacksRunMainThreadHandlersFirstAndOnlyOnTheMainThread)
{
    g_Calls.clear();
    // Records the type number as well as the text, so the entry shows that the log type arrives
    // unchanged.
    OE::Application::s_LogCallbackHandler =
        quarn::MakeDelegate<void(quarn::Ref<quarn::String>, quarn::Ref<quarn::String>, std::int32_t)>(
            [](quarn::Ref<quarn::String> text, quarn::Ref<quarn::String>, std::int32_t type) {
                g_Calls.push_back("main " + text->ToUtf8() + " " + std::to_string(type));
            });
    // The threaded handler writes another prefix, which makes the order of the two handlers
    // visible in one list.
    OE::Application::s_LogCallbackHandlerThreaded =
        quarn::MakeDelegate<void(quarn::Ref<quarn::String>, quarn::Ref<quarn::String>, std::int32_t)>(
            [](quarn::Ref<quarn::String> text, quarn::Ref<quarn::String>, std::int32_t) {
                g_Calls.push_back("any " + text->ToUtf8());
            });
    // The last argument says whether the call is on the main thread. With true both handlers run,
    // the main one first, giving "main a 2" and "any a"; with false only the threaded one runs,
    // giving "any b".
    OE::Application::CallLogCallback(quarn::Str("a"), quarn::Str(""), 2, true);
    OE::Application::CallLogCallback(quarn::Str("b"), quarn::Str(""), 3, false);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"main a 2", "any a", "any b"}));

    // Removing the very delegate that is set leaves the field empty, as the next line checks.
    OE::Application::remove_logCallback(OE::Application::s_LogCallbackHandler);
    EXPECT_FALSE(OE::Application::s_LogCallbackHandler);
    // With both static handlers now empty, the calls below must add nothing, and no handler of
    // this test stays behind for others.
    OE::Application::s_LogCallbackHandlerThreaded = nullptr;
    OE::Application::CallLogCallback(quarn::Str("c"), quarn::Str(""), 3, true);  // nobody listens
    OE::Application::CallLowMemory();
    // Still the three entries from before: neither the log call nor the low-memory call recorded
    // or raised anything.
    EXPECT_EQ(g_Calls.size(), 3u);

    EXPECT_THROW(OE::Application::ExternalCall(nullptr), quarn::ManagedException);
}

// Turns a type into its class name without the namespace, and a null reference into "null", so
// that missing types can be compared like the others.
std::string TypeName(const quarn::Ref<quarn::SystemType>& type)
{
    return type ? quarn::ScriptingClassGetName(quarn::ScriptingClassFromSystemType(type.Get())) : "null";
}

TEST(AttributeHelperEngine, QueriesWalkTheClassChainUpToQuarnBehaviour)
{
    using OE::AttributeHelperEngine;
    auto carriage = OE::TypeOf<ScriptingApiTests::Carriage>();
    auto dining = OE::TypeOf<ScriptingApiTests::DiningCarriage>();
    auto locomotive = OE::TypeOf<ScriptingApiTests::Locomotive>();

    // The class nearest to QuarnBehaviour that declares it.
    EXPECT_EQ(TypeName(AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(dining)), "Carriage");
    // No class in this chain declares the attribute, so the answer is a null type.
    EXPECT_EQ(TypeName(AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(locomotive)), "null");

    // One attribute directly on a QuarnBehaviour subclass: its three types, nulls kept.
    auto direct = AttributeHelperEngine::GetRequiredComponents(carriage);
    // ASSERT and not EXPECT, because the lines below dereference the array and index it.
    ASSERT_TRUE(direct);
    ASSERT_EQ(direct->Length(), 3);
    EXPECT_EQ(TypeName((*direct)[0]), "Transform");
    EXPECT_EQ(TypeName((*direct)[1]), "null");
    // Further down the chain: the non-null types in chain order.
    auto chained = AttributeHelperEngine::GetRequiredComponents(dining);
    ASSERT_TRUE(chained);
    ASSERT_EQ(chained->Length(), 3);
    // DiningCarriage comes first with Camera and Transform, its null dropped; Carriage adds its
    // Transform and loses two nulls. That makes 2 + 1 = 3, and the repeated Transform is kept.
    EXPECT_EQ(TypeName((*chained)[0]), "Camera");
    EXPECT_EQ(TypeName((*chained)[1]), "Transform");
    EXPECT_EQ(TypeName((*chained)[2]), "Transform");
    // Without any requirement the result is a null array, not an empty one; a null class gives the
    // same.
    EXPECT_FALSE(AttributeHelperEngine::GetRequiredComponents(locomotive));
    EXPECT_FALSE(AttributeHelperEngine::GetRequiredComponents(nullptr));

    EXPECT_TRUE(AttributeHelperEngine::CheckIsEditorScript(dining));
    // The attribute sits on the derived class only and does not count for its base.
    EXPECT_FALSE(AttributeHelperEngine::CheckIsEditorScript(carriage));

    // The execution order is inherited.
    EXPECT_EQ(AttributeHelperEngine::GetDefaultExecutionOrderFor(dining), 40);
    // 0 is the answer when no class in the chain declares an order.
    EXPECT_EQ(AttributeHelperEngine::GetDefaultExecutionOrderFor(locomotive), 0);
}

}  // namespace application_api_tests

// One for each of the three classes that have a QUARN_CLASS block above, outside the namespaces.
QUARN_DEFINE(ScriptingApiTests::Carriage);
QUARN_DEFINE(ScriptingApiTests::DiningCarriage);
QUARN_DEFINE(ScriptingApiTests::Locomotive);
