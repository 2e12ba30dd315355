#pragma once
// ManagedObjectLookup: the seam through which managed-field transfers turn
// engine-object references into managed objects and back. The scripting
// bridge installs it when its runtime starts; while nothing is installed,
// references read as null and write as instance id 0.

#include <cstdint>

#include "Runtime/CoreServices/Startup/InstalledSlot.h"

namespace quarn
{
class Class;
class Object;
}  // namespace quarn

class ManagedObjectLookup
{
public:
    virtual ~ManagedObjectLookup() = default;
    // The managed object of the engine object with this instance id; null for
    // id 0 or when there is none. With kThreadedSerialization in
    // transferFlags (a read on the loading thread) no load is started: the
    // object of the load in progress, or a placeholder from its file.
    virtual quarn::Object* InstanceIDToScriptingObject(int32_t instanceID, uint32_t transferFlags) = 0;
    // The instance id of the engine object behind a managed object; 0 for
    // null or for a managed object without one.
    virtual int32_t ScriptingObjectToInstanceID(quarn::Object* object) = 0;
    // The instance id of the script asset of a managed class, for reports;
    // 0 when the script manager lists none. Asked on the main thread only.
    virtual int32_t ScriptAssetInstanceIDOfClass(quarn::Class*) { return 0; }
    // Whether a managed class belongs to one of the script manager's
    // assemblies; only such classes are stored as nested values. Asked on
    // the main or the loading thread while a command list is built. A lookup
    // that knows no assembly list restricts nothing.
    virtual bool IsClassOfScriptAssemblies(quarn::Class*) { return true; }
};

extern InstalledSlot<ManagedObjectLookup> g_ManagedObjectLookup;
