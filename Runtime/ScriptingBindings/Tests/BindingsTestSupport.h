#pragma once
// What the bindings' tests share: the runtime started through its start-up
// row with a script manager on the engine image (ScriptManagerTestSupport.h),
// and managed wrappers of the test image "BindingsTests.dll" that call
// internal calls through the wrapper frame.

#include <gtest/gtest.h>

#include <string>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"
#include "Runtime/Scripting/Tests/ScriptManagerTestSupport.h"
#include "ScriptingApi/Core/InternalCallFrame.h"
#include "ScriptingApi/Core/YieldInstructions.h"

namespace BindingsTests
{

class Wrappers final : public quarn::Object
{
public:
    static float LateValue()
    {
        OMBRA_INTERNAL_CALL(float(), "BindingsTests.Late::get_value()");
        return call();
    }
    static float MistypedValue()
    {
        OMBRA_INTERNAL_CALL(float(), "BindingsTests.Mistyped::get_value()");
        return call();
    }
    static std::int32_t InstanceID(quarn::Object* receiver)
    {
        OMBRA_INTERNAL_CALL(std::int32_t(quarn::Object*), "BindingsTests.Receiver::get_instanceID()");
        return call(receiver);
    }
    static ScriptingBool Flag(ScriptingBool value)
    {
        OMBRA_INTERNAL_CALL(ScriptingBool(ScriptingBool), "BindingsTests.Flags::Normalise(System.Boolean)");
        return call(value);
    }
    // Two overloads ending in one internal call share its slot.
    static std::int32_t Twice(std::int32_t value) { return TwiceCall()(value); }
    static std::int32_t Twice() { return TwiceCall()(1); }
    static const quarn::InternalCall<std::int32_t(std::int32_t)>& TwiceCall()
    {
        OMBRA_INTERNAL_CALL(std::int32_t(std::int32_t), "BindingsTests.Twice::Double(System.Int32)");
        return call;
    }

    QUARN_CLASS("BindingsTests", Wrappers, quarn::Object) {}
};

}  // namespace BindingsTests

namespace bindings_test
{

// "<exception class>: <message>" of the managed exception the body raises,
// or "no exception".
template <class Body>
std::string Raised(Body body)
{
    try
    {
        body();
    }
    catch (const quarn::ManagedException& e)
    {
        quarn::Class* klass = quarn::ScriptingObjectGetClass(e.GetException().Get());
        return std::string(quarn::ScriptingClassGetName(klass)) + ": " +
               ScriptingStringToCore(e.GetException()->get_Message().Get()).c_str();
    }
    return "no exception";
}

// The bindings' tests run on the engine image alone.
class BindingsTest : public script_manager_test::ScriptManagerTest
{
};

}  // namespace bindings_test

QUARN_DEFINE_INLINE(BindingsTests::Wrappers);
