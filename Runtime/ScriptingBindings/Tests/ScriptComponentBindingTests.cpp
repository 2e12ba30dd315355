// The script-component bindings' argument checks, called the way the managed
// wrappers call them.

#include <string>

#include "Runtime/Scripting/Assets/TextAsset.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "Runtime/ScriptingBindings/Tests/BindingsTestSupport.h"

using namespace bindings_test;

namespace script_component_binding_tests
{
using ScriptComponentBindings = BindingsTest;

quarn::Object* StartFromEnumerator(quarn::Object* self, quarn::Object* routine)
{
    OMBRA_INTERNAL_CALL(quarn::Object * (quarn::Object*, quarn::Object*),
                        "OmbraEngine.QuarnBehaviour::StartCoroutine_Auto_Internal(System.Collections.IEnumerator)");
    return call(self, routine);
}

void StopByObject(quarn::Object* self, quarn::Object* routine)
{
    OMBRA_INTERNAL_CALL(void(quarn::Object*, quarn::Object*),
                        "OmbraEngine.QuarnBehaviour::StopCoroutine_Auto(OmbraEngine.Coroutine)");
    call(self, routine);
}

template <class Call>
std::string Raised(Call call)
{
    try
    {
        call();
    }
    catch (const quarn::ManagedException& e)
    {
        ScriptingClassPtr klass = quarn::ScriptingObjectGetClass(e.GetException().Get());
        return std::string(quarn::ScriptingClassGetName(klass)) + ": " +
               ScriptingStringToCore(e.GetException()->get_Message().Get()).c_str();
    }
    return "no exception";
}

TEST_F(ScriptComponentBindings, NullArgumentsRaiseBeforeTheReceiverIsLookedAt)
{
    TextAsset* text = Make<TextAsset>();
    quarn::Ref<quarn::Object> destroyed = GetScriptingWrapper(text);
    DestroySingleObject(text);
    EXPECT_EQ(Raised([&] { StartFromEnumerator(destroyed.Get(), nullptr); }), "NullReferenceException: (null)");
    EXPECT_EQ(Raised([&] { StartFromEnumerator(destroyed.Get(), destroyed.Get()); }), "NullReferenceException: ");

    // A Coroutine whose native coroutine was released.
    auto released = quarn::New<OmbraEngine::Coroutine>();
    EXPECT_EQ(Raised([&] { StopByObject(destroyed.Get(), released.Get()); }), "NullReferenceException: (null)");

    // A live receiver that is no script component.
    TextAsset* other = Make<TextAsset>();
    quarn::Ref<quarn::Object> notAScript = GetScriptingWrapper(other);
    auto enumerator = quarn::New<quarn::ArrayList>();
    EXPECT_EQ(Raised([&] { StartFromEnumerator(notAScript.Get(), enumerator.Get()); }),
              "ArgumentException: Coroutines can only be started from a QuarnBehaviour");
}
}  // namespace script_component_binding_tests
