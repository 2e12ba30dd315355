#pragma once
// Component queries by managed type: one or all, on one game object, down
// its children or up its parents, active only or all, into a new array or a
// caller's list.
//
// Contract:
// - The wanted type's kind is decided once per query: a class the script
//   manager pairs with a native type (native components, by type-index
//   range), an interface (script classes and native components' managed
//   classes implementing it), or a script class (bound classes deriving from
//   it).
// - A null type raises ArgumentException "Type cannot be null." into the
//   calling script (only while serving an internal call).
// - Results: the twin of the first match (single), a new array, or null after
//   filling the given list (its item array replaced only when too short, its
//   size set to the match count, its version raised by one).
// - Main thread only.

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

class GameObject;

struct ComponentQuery
{
    GameObject* gameObject = nullptr;
    ScriptingManagedObject type = nullptr;        // a System.Type
    ScriptingManagedObject resultList = nullptr;  // a List<T>, or null for an array
    bool recursive = false;
    bool single = false;
    bool includeInactive = false;
    int32_t direction = 0;  // 0 children, 1 parents
    bool typedArray = false;
};

ScriptingManagedObject QueryComponents(const ComponentQuery& query);
ScriptingManagedObject GetComponentFastPath(GameObject& gameObject, ScriptingManagedObject type);
ScriptingManagedObject GetComponentByTypeName(GameObject& gameObject, const char* name);
