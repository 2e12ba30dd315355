// The engine library's entries that the bridge calls: stepping an enumerator,
// calling a script method by name, and the attribute classes it reads.

#include <string>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

using namespace scripting_test;

namespace engine_library_entry_tests
{
using EngineLibraryEntries = ScriptingRuntimeTest;

// Calls the engine library's entries directly from native code and checks what each one stores,
// records or raises. The enumerator and script-call tests drive a CoroutineProbe object, while the
// attribute test only constructs objects and compares their fields. RaisedClass runs a callable
// and turns a managed exception into its class name, or gives "none" when nothing is thrown, so a
// refusal fits into one comparison. It catches quarn::ManagedException alone; another kind of
// exception passes through to the test framework.
template <class Call>
std::string RaisedClass(Call call)
{
    try
    {
        call();
    }
    catch (const quarn::ManagedException& e)
    {
        return quarn::ScriptingClassGetName(quarn::ScriptingObjectGetClass(e.GetException().Get()));
    }
    return "none";
}

TEST_F(EngineLibraryEntries, InvokeMoveNextStoresTheAnswerAndRefusesAZeroAddress)
{
    auto probe = quarn::New<ScriptingTests::CoroutineProbe>();
    quarn::Ref<quarn::Enumerator> once = probe->Once();
    // 7 is neither answer, so a later 1 or 0 proves that the call wrote the byte.
    unsigned char more = 7;
    OmbraEngine::SetupCoroutine::InvokeMoveNext(once, &more);
    EXPECT_EQ(more, 1);
    // The enumerator yields once: the first step stores 1 and the second, at the end, stores 0.
    OmbraEngine::SetupCoroutine::InvokeMoveNext(once, &more);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(RaisedClass([&] { OmbraEngine::SetupCoroutine::InvokeMoveNext(once, nullptr); }), "ArgumentException");
    EXPECT_EQ(RaisedClass([&] { OmbraEngine::SetupCoroutine::InvokeMoveNext(nullptr, &more); }),
              "NullReferenceException");
}

TEST_F(EngineLibraryEntries, InvokeMemberChoosesByArgumentCount)
{
    // The call list is global and shared between tests, so it is emptied before use and again at
    // the end.
    ScriptingTests::g_ScriptCalls.clear();
    auto probe = quarn::New<ScriptingTests::CoroutineProbe>();
    OmbraEngine::SetupCoroutine::InvokeMember(probe, quarn::Str("Ping"), nullptr);
    OmbraEngine::SetupCoroutine::InvokeMember(probe, quarn::Str("Take"), quarn::Box(std::int32_t(6)));
    EXPECT_EQ(ScriptingTests::g_ScriptCalls, (std::vector<std::string>{"Ping", "Take 6"}));
    // Null arguments count as none, so Take, which was found above with one boxed value, is not
    // matched by name alone.
    EXPECT_EQ(RaisedClass([&] { OmbraEngine::SetupCoroutine::InvokeMember(probe, quarn::Str("Take"), nullptr); }),
              "MissingMethodException");
    ScriptingTests::g_ScriptCalls.clear();
}

TEST_F(EngineLibraryEntries, AttributeClassesKeepTheirDefaults)
{
    auto item = quarn::New<OmbraEngine::ContextMenu>(quarn::Str("Reset"));
    EXPECT_EQ(item->priority, 1000000);
    EXPECT_FALSE(item->validate);
    auto validated = quarn::New<OmbraEngine::ContextMenu>(quarn::Str("Reset"), true);
    EXPECT_EQ(validated->priority, 1000000);
    EXPECT_TRUE(validated->validate);

    // Each pair consists of separate objects, so Equals has to compare the held values and not
    // addresses. An attribute without a value equals another one without a value.
    auto none = quarn::New<OmbraEngine::ParameterDefaultAttribute>();
    auto alsoNone = quarn::New<OmbraEngine::ParameterDefaultAttribute>();
    auto text = quarn::New<OmbraEngine::ParameterDefaultAttribute>(quarn::Str("3"));
    auto sameText = quarn::New<OmbraEngine::ParameterDefaultAttribute>(quarn::Str("3"));
    EXPECT_TRUE(none->Equals(alsoNone.Get()));
    EXPECT_FALSE(none->Equals(text.Get()));
    EXPECT_TRUE(text->Equals(sameText.Get()));
    EXPECT_FALSE(text->Equals(nullptr));
    // Objects that compare equal must hash alike.
    EXPECT_EQ(text->GetHashCode(), sameText->GetHashCode());

    // The outer spaces must survive, which shows that the old name is stored untrimmed.
    auto renamed = quarn::New<OmbraEngine::Serialization::FormerlySerializedAsAttribute>(quarn::Str(" old "));
    EXPECT_EQ(ScriptingStringToCore(renamed->get_previousName().Get()), " old ");
}
}  // namespace engine_library_entry_tests
