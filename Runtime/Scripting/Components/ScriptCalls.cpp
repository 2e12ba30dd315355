/*
 * Calls a script method on a component's managed twin with at most one boxed argument, and starts
 * a coroutine when the result calls for one. CallMethodOrCoroutine goes through
 * InvokeMethodWithArgument, which checks the parameter count, tries to pass the argument directly
 * and otherwise hands the call to a managed helper that works by method name. CallMethodByName is
 * a separate, shorter path: it looks up a method without parameters and runs it through the
 * component itself. Nothing is kept here between calls; the twin and the class are read from the
 * component each time.
 */
#include "Runtime/Scripting/Components/ScriptCalls.h"

#include <cmath>
#include <cstring>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/Scripting/ClassLookup/ScriptingClassLookup.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Components/QuarnBehaviour.h"
#include "Runtime/Scripting/Coroutines/ScriptCoroutines.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"
#include "Runtime/Scripting/Invocation/ScriptingExceptions.h"

namespace
{
// A range test, so it depends on the order of the TypeKind enumerators: whatever lies between
// Boolean and R8 counts as primitive.
bool IsPrimitive(quarn::TypeKind kind)
{
    return kind >= quarn::TypeKind::Boolean && kind <= quarn::TypeKind::R8;
}

// The script asset's class name wins; a component bound by class alone falls back to that class,
// and an unbound one gives an empty string.
const char* ComponentClassName(const QuarnBehaviour& component)
{
    if (QuarnScript* script = component.GetScript())
        return script->GetScriptClassName().c_str();
    ScriptingClassPtr klass = component.GetClass();
    return klass != nullptr ? quarn::ScriptingClassGetName(klass) : "";
}

// countText is itself a format string and must take the method name first (%s), then the parameter
// count (%d).
void ReportCountMismatch(const QuarnBehaviour& component, ScriptingMethodPtr method, const char* countText,
                         int parameters)
{
    const char* name = quarn::ScriptingMethodGetName(method);
    ErrorStringObjectFormat(component.GetInstanceID(), "Failed to call function %s of class %s\n%s", name,
                            ComponentClassName(component), Format(countText, name, parameters).c_str());
}

// Adds the argument to the invocation when its form fits the parameter;
// false when it does not.
bool AddFittingArgument(ManagedInvocation& invocation, const quarn::TypeInfo* parameter,
                        ScriptingManagedObject argument)
{
    const quarn::TypeKind wanted = quarn::ScriptingTypeGetKind(parameter);
    ScriptingClassPtr parameterClass = quarn::ScriptingClassFromType(parameter);
    // Null has to be handled before the argument's class is read below.
    if (argument == nullptr)
    {
        // Null fits every reference parameter.
        if (IsPrimitive(wanted) || wanted == quarn::TypeKind::ValueType)
            return false;
        invocation.AddObject(nullptr);
        return true;
    }
    ScriptingClassPtr argumentClass = quarn::ScriptingObjectGetClass(argument);
    const quarn::TypeKind given = quarn::ScriptingTypeGetKind(quarn::ScriptingClassGetType(argumentClass));
    // Stays null for a reference type, so the later tests of value also tell boxed values from
    // objects.
    void* value = quarn::ScriptingClassIsValueType(argumentClass) ? quarn::ScriptingObjectUnbox(argument) : nullptr;

    if (IsPrimitive(wanted))
    {
        if (value == nullptr)
            return false;
        if (given == wanted)
        {
            invocation.AddStruct(value);
            return true;
        }
        // Kinds differ from here on. Only double, float and 32-bit int arguments are converted,
        // with double as the common form because it holds each of them exactly.
        double number = 0.0;
        if (given == quarn::TypeKind::R8)
            number = *static_cast<double*>(value);
        else if (given == quarn::TypeKind::R4)
            number = *static_cast<float*>(value);
        else if (given == quarn::TypeKind::I4)
            number = *static_cast<int32_t*>(value);
        else
            return false;
        if (wanted == quarn::TypeKind::R8 && given != quarn::TypeKind::R8)
        {
            invocation.AddDouble(number);
            return true;
        }
        if (wanted == quarn::TypeKind::R4 && given != quarn::TypeKind::R4)
        {
            invocation.AddFloat(float(number));
            return true;
        }
        if (wanted == quarn::TypeKind::I4 && given != quarn::TypeKind::I4)
        {
            // Truncates toward zero: a double of -2.7 reaches an int parameter as -2, and 2.7 as
            // 2.
            invocation.AddValue(int32_t(std::trunc(number)));
            return true;
        }
        // A numeric argument for another primitive, such as an int for a 64-bit parameter, ends
        // here and is left to the managed helper.
        return false;
    }
    if (wanted == quarn::TypeKind::String)
    {
        if (given != quarn::TypeKind::String)
            return false;
        invocation.AddManagedString(reinterpret_cast<ScriptingStringPtr>(argument));
        return true;
    }
    if (wanted == quarn::TypeKind::Object)
    {
        invocation.AddObject(argument);
        return true;
    }
    if (wanted == quarn::TypeKind::ValueType)
    {
        // Structs need the exact class, as their bytes are passed unconverted.
        if (argumentClass != parameterClass || value == nullptr)
            return false;
        invocation.AddStruct(value);
        return true;
    }
    if (parameterClass != nullptr && quarn::ScriptingClassIsSubclassOf(argumentClass, parameterClass))
    {
        invocation.AddObject(argument);
        return true;
    }
    return false;
}
}  // namespace

ScriptingManagedObject InvokeMethodWithArgument(QuarnBehaviour& component, ScriptingMethodPtr method,
                                                ScriptingManagedObject argument, bool hasArgument,
                                                ScriptingManagedObject* exception)
{
    // Cleared before the early returns, so a caller can test it even when no call was made.
    if (exception != nullptr)
        *exception = nullptr;
    ScriptingManagedObject twin = component.GetInstance();
    if (method == nullptr || twin == nullptr)
        return nullptr;
    ManagedInvocation invocation(twin, method);
    invocation.SetInstanceID(component.GetInstanceID());
    const int parameters = int(quarn::ScriptingMethodGetParamCount(method));
    if (parameters > 0 && !hasArgument)
    {
        ReportCountMismatch(component, method, "Calling function %s with no parameters but the function requires %d.",
                            parameters);
        return nullptr;
    }
    if (parameters >= 2)
    {
        ReportCountMismatch(component, method, "Calling function %s with 1 parameter but the function requires %d.",
                            parameters);
        return nullptr;
    }
    // A method without parameters skips this and is called with the argument ignored. When the
    // argument does not fit, nothing has been added to the invocation, and it is abandoned for the
    // helper call.
    if (parameters == 1 && !AddFittingArgument(invocation, quarn::ScriptingMethodGetParam(method, 0), argument))
    {
        // The managed library converts what the bridge cannot pass directly.
        ManagedInvocation member(GetCoreScriptingClasses().setupCoroutine_InvokeMember);
        member.SetInstanceID(component.GetInstanceID());
        member.AddObject(twin);
        member.AddString(quarn::ScriptingMethodGetName(method));
        member.AddObject(argument);
        return member.Invoke(exception);
    }
    return invocation.Invoke(exception);
}

ScriptCoroutine* CallMethodOrCoroutine(QuarnBehaviour& component, ScriptingMethodPtr method,
                                       ScriptingManagedObject argument, bool hasArgument)
{
    ScriptingManagedObject exception = nullptr;
    ScriptingManagedObject result = InvokeMethodWithArgument(component, method, argument, hasArgument, &exception);
    // A null result covers a refused call as well as a method that returned nothing, so neither
    // starts a coroutine.
    if (exception != nullptr || result == nullptr)
        return nullptr;
    return StartCoroutineIfEnumerator(component, method, result);
}

bool CallMethodByName(QuarnBehaviour& component, const char* name)
{
    ScriptingMethodPtr method = FindMethodInHierarchy(component.GetClass(), name, kMethodFilterNoParameters);
    if (method == nullptr)
        return false;
    // The outcome is dropped: true means the method was found, even if it raised.
    component.CallMethod(method);
    return true;
}
