// The internal-call frame: names bound with and without their parameter list,
// binding slots that stay empty until a registration exists, signature
// checks, the receiver rule, booleans, strings and objects across the
// boundary, and the table of every internal-call name.

#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/Scripting/Assets/TextAsset.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "Runtime/ScriptingBindings/InternalCallNames.h"
#include "Runtime/ScriptingBindings/Tests/BindingsTestSupport.h"
#include "ScriptingApi/Core/EngineObjects.h"

using namespace bindings_test;

namespace registration_frame_tests
{
using RegistrationFrame = BindingsTest;

// Registers small native functions under internal-call names, then reaches them through the lookup
// or through the wrappers in BindingsTests, which raise a managed exception when a call cannot be
// bound. Tests that register use a name of their own, because several depend on it being unbound
// when they start. The last test registers nothing and instead compares the engine's own name
// table with what is registered.
float LateValue()
{
    return 2.5f;
}

int32_t MistypedValue()
{
    return 1;
}

int32_t Doubled(int32_t value)
{
    return value * 2;
}

bool g_EngineTouched = false;

// The order matters: ScriptingReceiver raises on a bad receiver, so g_EngineTouched turns true
// only after the receiver has been accepted.
int32_t ReceiverInstanceID(quarn::Object* receiver)
{
    Object& native = ScriptingReceiver<Object>(receiver);
    g_EngineTouched = true;
    return native.GetInstanceID();
}

ScriptingBool NormaliseFlag(ScriptingBool value)
{
    return NativeBoolToScripting(ScriptingBoolToNative(value));
}

// Turns the outcome of a call into text: the message of a missing-method exception, or a fixed
// phrase for another managed exception or for none. A failed comparison therefore shows which of
// the three happened.
std::string MissingMethodMessage(float (*call)())
{
    try
    {
        call();
    }
    catch (const quarn::ManagedException& e)
    {
        if (auto missing = e.As<quarn::MissingMethodException>())
            return ScriptingStringToCore(missing->get_Message().Get()).c_str();
        return "another exception";
    }
    return "no exception";
}

TEST_F(RegistrationFrame, NamesBindWithOrWithoutTheirParameterList)
{
    quarn::ScriptingAddInternalCall("BindingsTests.Clock::get_time", &LateValue);
    EXPECT_EQ(quarn::ScriptingLookupInternalCall("BindingsTests.Clock::get_time()"),
              reinterpret_cast<void*>(&LateValue));
    EXPECT_EQ(quarn::ScriptingLookupInternalCall("BindingsTests.Clock::get_time"), reinterpret_cast<void*>(&LateValue));
    // Names must match whole: with get_time registered, neither the longer get_timeScale nor the
    // shorter get_tim finds it.
    EXPECT_EQ(quarn::ScriptingLookupInternalCall("BindingsTests.Clock::get_timeScale()"), nullptr);
    EXPECT_EQ(quarn::ScriptingLookupInternalCall("BindingsTests.Clock::get_tim"), nullptr);

    // A second registration replaces the first.
    quarn::ScriptingAddInternalCall("BindingsTests.Clock::get_time", &MistypedValue);
    EXPECT_EQ(quarn::ScriptingLookupInternalCall("BindingsTests.Clock::get_time()"),
              reinterpret_cast<void*>(&MistypedValue));
}

TEST_F(RegistrationFrame, AnUnregisteredNameRaisesUntilItIsRegistered)
{
    EXPECT_EQ(MissingMethodMessage(&BindingsTests::Wrappers::LateValue), "BindingsTests.Late::get_value()");
    // The repeat shows that a failed call leaves the slot empty, so the registration below can
    // still take effect.
    EXPECT_EQ(MissingMethodMessage(&BindingsTests::Wrappers::LateValue), "BindingsTests.Late::get_value()");
    quarn::ScriptingAddInternalCall("BindingsTests.Late::get_value", &LateValue);
    EXPECT_EQ(BindingsTests::Wrappers::LateValue(), 2.5f);
}

TEST_F(RegistrationFrame, ASignatureMismatchRaisesInsteadOfCalling)
{
    quarn::ScriptingAddInternalCall("BindingsTests.Mistyped::get_value", &MistypedValue);
    // The function returns int32_t where the wrapper expects float. The error is the same as for a
    // name that was never registered.
    EXPECT_EQ(MissingMethodMessage(&BindingsTests::Wrappers::MistypedValue), "BindingsTests.Mistyped::get_value()");
}

TEST_F(RegistrationFrame, OverloadsShareOneSlot)
{
    quarn::ScriptingAddInternalCall("BindingsTests.Twice::Double", &Doubled);
    // Has to be checked before any call, since the first successful call fills the slot that both
    // overloads use.
    EXPECT_FALSE(BindingsTests::Wrappers::TwiceCall().IsBound());
    // A result of 2 means that the overload without an argument passed 1 to Doubled.
    EXPECT_EQ(BindingsTests::Wrappers::Twice(), 2);
    EXPECT_TRUE(BindingsTests::Wrappers::TwiceCall().IsBound());
    EXPECT_EQ(BindingsTests::Wrappers::Twice(21), 42);
}

TEST_F(RegistrationFrame, ANullOrDestroyedReceiverRaisesBeforeTheEngineIsTouched)
{
    quarn::ScriptingAddInternalCall("BindingsTests.Receiver::get_instanceID", &ReceiverInstanceID);
    TextAsset* text = Make<TextAsset>();
    quarn::Ref<quarn::Object> twin = GetScriptingWrapper(text);
    g_EngineTouched = false;
    EXPECT_EQ(BindingsTests::Wrappers::InstanceID(twin.Get()), text->GetInstanceID());
    EXPECT_TRUE(g_EngineTouched);

    // The Ref keeps the managed twin alive after its native object is destroyed, which gives the
    // loop a receiver that is not null but has nothing behind it.
    DestroySingleObject(text);
    for (quarn::Object* receiver : {twin.Get(), static_cast<quarn::Object*>(nullptr)})
    {
        // Cleared on each pass, because the successful call above left it true.
        g_EngineTouched = false;
        try
        {
            BindingsTests::Wrappers::InstanceID(receiver);
            ADD_FAILURE() << "no exception";
        }
        catch (const quarn::ManagedException& e)
        {
            auto exception = e.As<quarn::NullReferenceException>();
            ASSERT_NE(exception, nullptr);
            EXPECT_EQ(ScriptingStringToCore(exception->get_Message().Get()), "");
        }
        EXPECT_FALSE(g_EngineTouched);
    }
}

TEST_F(RegistrationFrame, BooleansArriveNormalised)
{
    quarn::ScriptingAddInternalCall("BindingsTests.Flags::Normalise", &NormaliseFlag);
    // 0x100 has a zero low byte: cutting the value to one byte before testing it would give 0
    // instead of 1.
    const ScriptingBool cases[][2] = {{0, 0}, {1, 1}, {2, 1}, {-1, 1}, {0x100, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(BindingsTests::Wrappers::Flag(c[0]), c[1]) << c[0];
}

TEST_F(RegistrationFrame, ParametersAndResultsCrossAsTheConventionsSay)
{
    TextAsset* text = Make<TextAsset>();
    ScriptingManagedObject twin = ScriptingReturnObject(text);
    // Asking twice for the same native object must give the same twin, as scripts would otherwise
    // see two identities for one object.
    EXPECT_EQ(ScriptingReturnObject(text), twin);
    EXPECT_EQ(ScriptingReturnObject(nullptr), nullptr);
    EXPECT_EQ(ScriptingObjectParameter<TextAsset>(twin), text);
    EXPECT_EQ(ScriptingObjectParameter<TextAsset>(nullptr), nullptr);
    EXPECT_EQ(ScriptingInstanceIDParameter(twin), text->GetInstanceID());
    EXPECT_EQ(ScriptingInstanceIDParameter(nullptr), 0);
    EXPECT_EQ(ScriptingStringToCore(nullptr), "");
    // The two bytes C3 A9 encode one character, so the round trip would fail if bytes were carried
    // over as separate characters.
    EXPECT_EQ(ScriptingStringToCore(ScriptingStringFromCore(core::string("r\xC3\xA9seau"))), "r\xC3\xA9seau");
}

// Here the managed object exists first and the native one is made for it. The link is checked from
// both sides, and the new native object gets a negative instance ID.
TEST_F(RegistrationFrame, CreationFromAManagedConstructorLinksTheNewObject)
{
    auto managed = quarn::New<OmbraEngine::TextAsset>();
    TextAsset* native = CreateNativeObjectFromManaged<TextAsset>(managed.Get());
    ASSERT_NE(native, nullptr);
    EXPECT_LT(native->GetInstanceID(), 0);
    EXPECT_EQ(managed->m_NativeObjectAddress, native);
    EXPECT_EQ(GetScriptingWrapper(native), managed.Get());
}

TEST_F(RegistrationFrame, EveryBindingFamilyRegistersAllOfItsNames)
{
    size_t count = 0;
    const char* const* names = GetInternalCallNames(count);
    // Stops the test on a mismatch, as the loop below relies on count to index the table.
    ASSERT_EQ(count, kInternalCallCount);

    std::set<std::string> unique;
    std::map<std::string, std::vector<std::string>> missingByClass;
    std::map<std::string, int> registeredByClass;
    for (size_t i = 0; i < count; ++i)
    {
        const std::string name = names[i];
        EXPECT_TRUE(unique.insert(name).second) << name << " is listed twice";
        const size_t separator = name.find("::");
        ASSERT_NE(separator, std::string::npos) << name;
        EXPECT_EQ(name.rfind("OmbraEngine.", 0), 0u) << name;
        // Table names carry no parameter list, so overloads of a method share one entry.
        EXPECT_EQ(name.find_first_of("() ,"), std::string::npos) << name;
        const std::string klass = name.substr(0, separator);
        if (quarn::ScriptingLookupInternalCall(name.c_str()) != nullptr)
            ++registeredByClass[klass];
        else
            missingByClass[klass].push_back(name);
    }
    // A family registers all of its names or is not built yet.
    for (const auto& [klass, registered] : registeredByClass)
    {
        // Partial registration is the error: a class with three of five names registered fails,
        // while one with none never enters registeredByClass and is only printed below.
        auto missing = missingByClass.find(klass);
        // The streamed text is evaluated only when the check fails, so missing is not dereferenced
        // while it equals end().
        EXPECT_TRUE(missing == missingByClass.end())
            << klass << " registers " << registered << " names but not " << missing->second.front();
    }
    size_t missingNames = 0;
    for (const auto& [klass, missing] : missingByClass)
        missingNames += missing.size();
    // Classes with nothing registered are reported on the console without failing the test.
    if (missingNames != 0)
    {
        std::cout << "Internal calls not registered yet: " << missingNames << " of " << count << " in "
                  << missingByClass.size() << " classes:";
        for (const auto& [klass, missing] : missingByClass)
            std::cout << " " << klass;
        std::cout << "\n";
    }
}
}  // namespace registration_frame_tests
