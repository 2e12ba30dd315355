#pragma once
// Managed twins of engine objects: the strong GC handle an engine object
// holds on its twin, the twin's pointer back (m_NativeObjectAddress), lazy
// creation of twins, the search of live objects by managed type, and the
// checks in front of destroying and unloading objects from managed code.
//
// Contract:
// - Linking happens under the object-registry lock: of two candidates for
//   one native object the first linked wins, the other stays unlinked (its
//   native address null) and is collected. No managed constructor ever runs
//   under that lock: twins are created before it is taken.
// - A twin lives as long as its native object (strong pinned handle); the
//   native object's destruction clears the twin's native address and releases
//   the handle, after which the collector reclaims the twin.
// - Script components get twins only from their script (never here).
// - Main thread, or a thread attached to the runtime for the lookups.

#include <cstdint>

#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class Object;
struct TypeRecord;

// Installs the runtime's GC handles into the object model's handle holders
// (runtime start) and puts the defaults back (runtime stop).
void InstallScriptingGCHandles();
void RemoveScriptingGCHandles();

ScriptingManagedObject LinkScriptingObject(ScriptingManagedObject managed, Object* native);
ScriptingManagedObject GetScriptingWrapper(Object* native);
ScriptingManagedObject ScriptingWrapperForInstanceID(int32_t instanceID);
int32_t InstanceIDFromScriptingObject(ScriptingManagedObject managed);
Object* NativeObjectFromScriptingObject(ScriptingManagedObject managed);
// The typed null: null for every class.
inline ScriptingManagedObject ScriptingNullObject(ScriptingClassPtr)
{
    return nullptr;
}

ScriptingManagedObject ScriptingObjectNewLinked(ScriptingClassPtr klass, Object* native);
// The same, then the managed parameterless constructor with the exception out.
ScriptingManagedObject ScriptingObjectNewLinkedConstructed(ScriptingClassPtr klass, Object* native,
                                                           ScriptingManagedObject* exception);

// The native type a managed class stands for (null when none).
const TypeRecord* NativeTypeForScriptingClass(ScriptingClassPtr klass);

enum FindObjectsMode : int
{
    kFindObjectsIncludingAssets = 0,
    kFindSceneObjects = 1,
};
// A new managed array of the wanted class with the twins of the live objects
// of that type; null (after an error) for a null or non-engine type.
ScriptingArrayPtr FindAllObjectsOfType(ScriptingManagedObject systemType, int mode);

void DestroyObjectFromScripting(int32_t instanceID, float delay);
void DestroyObjectImmediateFromScripting(Object* native);
void UnloadAssetFromScripting(Object* native);

// Script objects made from managed code (a QuarnBehaviour without a game
// object): from a System.Type (null without a class), from the name of a
// script the script manager lists (null after an error), and for a managed
// object made with `new` (warned, then made to work).
ScriptingManagedObject CreateScriptableObjectFromType(ScriptingManagedObject systemType, bool awake);
ScriptingManagedObject CreateScriptableObjectFromName(const core::string& className);
void InitializeScriptableObjectFromManaged(ScriptingManagedObject managed);

// "%s%s%s must be instantiated using the ScriptableObject.CreateInstance
// method instead of new %s." for a managed class.
core::string FormatScriptableObjectMustBeInstantiated(ScriptingClassPtr klass);
