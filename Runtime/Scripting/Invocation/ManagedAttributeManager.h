#pragma once
// The engine's three questions about attributes of managed classes, answered
// by the engine library's AttributeHelperEngine (each call logs a managed
// exception with instance id 0).
//
// - GetParentTypeDisallowingMultipleInclusion: the class of the returned
//   type; null on an exception or a null result.
// - GetRequiredComponents: the returned array of types unchanged; null on an
//   exception.
// - GetDefaultExecutionOrderFor: the returned integer; 0 on an exception or
//   when the library has no such method.
//
// Main thread (or attached).

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

class ManagedAttributeManager
{
public:
    static ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass);
    static ScriptingArrayPtr GetRequiredComponents(ScriptingClassPtr klass);
    static int32_t GetDefaultExecutionOrderFor(ScriptingClassPtr klass);
};
