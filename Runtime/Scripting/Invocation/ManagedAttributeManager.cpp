/*
 * Puts questions about a managed class to static helper methods of the managed library and turns
 * the answers into native values. The public calls share one helper, which wraps the class as a
 * managed type object, invokes the method and folds a missing method, a missing class and an
 * exception into one failure flag. Callers test that flag before they read the result.
 */
#include "Runtime/Scripting/Invocation/ManagedAttributeManager.h"

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"

namespace
{
// A static call of the helper method with the class's type object.
ScriptingManagedObject AskAttributeHelper(ScriptingMethodPtr method, ScriptingClassPtr klass, bool& raised)
{
    raised = false;
    if (method == nullptr || klass == nullptr)
    {
        // A missing method or class counts as raised, so callers take the same fallback path as
        // after an exception, though nothing is logged here.
        raised = true;
        return nullptr;
    }
    ManagedInvocation invocation(method);
    invocation.AddObject(quarn::ScriptingTypeGetObject(quarn::ScriptingClassGetType(klass)));
    ScriptingManagedObject exception = nullptr;
    ScriptingManagedObject result = invocation.Invoke(&exception);
    raised = exception != nullptr;
    return result;
}
}  // namespace

ScriptingClassPtr ManagedAttributeManager::GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass)
{
    bool raised = false;
    ScriptingManagedObject type = AskAttributeHelper(
        GetCoreScriptingClasses().attributeHelperEngine_GetParentTypeDisallowingMultipleInclusion, klass, raised);
    return raised || type == nullptr ? nullptr : quarn::ScriptingClassFromSystemType(type);
}

ScriptingArrayPtr ManagedAttributeManager::GetRequiredComponents(ScriptingClassPtr klass)
{
    bool raised = false;
    ScriptingManagedObject array =
        AskAttributeHelper(GetCoreScriptingClasses().attributeHelperEngine_GetRequiredComponents, klass, raised);
    return raised ? nullptr : reinterpret_cast<ScriptingArrayPtr>(array);
}

int32_t ManagedAttributeManager::GetDefaultExecutionOrderFor(ScriptingClassPtr klass)
{
    bool raised = false;
    ScriptingManagedObject boxed =
        AskAttributeHelper(GetCoreScriptingClasses().attributeHelperEngine_GetDefaultExecutionOrderFor, klass, raised);
    if (raised || boxed == nullptr)
        return 0;
    // Unboxing yields the address of the integer inside the boxed object, so it is read at once
    // and no pointer is kept.
    return *static_cast<int32_t*>(quarn::ScriptingObjectUnbox(boxed));
}
