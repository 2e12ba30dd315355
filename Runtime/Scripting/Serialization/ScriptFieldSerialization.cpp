#include "Runtime/Scripting/Serialization/ScriptFieldSerialization.h"

#include <cstring>

#include "Runtime/CoreServices/Serialize/TransferFlags.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Persistence/ManagedFields/ManagedFieldTransfer.h"
#include "Runtime/Persistence/ManagedFields/ManagedObjectLookup.h"
#include "Runtime/Scripting/Assets/QuarnScript.h"
#include "Runtime/Scripting/ClassLookup/ScriptingClassLookup.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Managers/QuarnManager.h"
#include "Runtime/Scripting/Twins/ManagedTwins.h"

namespace
{
quarn::Class* ResolveScriptingClass(const char* namespaze, const char* name)
{
    const char* assembly = std::strcmp(namespaze, "System") == 0 ? "mscorlib.dll" : kEngineAssemblyName;
    return FindClassInAssembly(assembly, namespaze, name);
}

class ScriptingObjectLookup final : public ManagedObjectLookup
{
public:
    quarn::Object* InstanceIDToScriptingObject(int32_t instanceID, uint32_t transferFlags) override
    {
        if (instanceID == 0)
            return nullptr;
        if ((transferFlags & kThreadedSerialization) == 0)
            return ScriptingWrapperForInstanceID(instanceID);
        // The loading thread starts no load of its own: the object of the
        // load in progress, or one made from its file without reading it.
        Object* object = InstanceIDToObjectForLoadingThread(instanceID, true);
        return object != nullptr ? GetScriptingWrapper(object) : nullptr;
    }
    int32_t ScriptingObjectToInstanceID(quarn::Object* object) override
    {
        return object != nullptr ? InstanceIDFromScriptingObject(object) : 0;
    }
    int32_t ScriptAssetInstanceIDOfClass(quarn::Class* klass) override
    {
        QuarnManager* manager = GetQuarnManagerPtr();
        QuarnScript* script = manager != nullptr ? FindScriptForClass(manager->GetScripts(), klass) : nullptr;
        return script != nullptr ? script->GetInstanceID() : 0;
    }
    // The script manager's images are set when it awakes, before any script
    // object is transferred; without a manager no class qualifies.
    bool IsClassOfScriptAssemblies(quarn::Class* klass) override
    {
        return GetAssemblyIndex(quarn::ScriptingClassGetImage(klass)) >= 0;
    }
};
ScriptingObjectLookup s_Lookup;
}  // namespace

void BuildScriptFieldHandlerTables()
{
    BuildFieldHandlerTables(&ResolveScriptingClass);
}

void InstallScriptFieldSerialization()
{
    g_ManagedObjectLookup.Set(&s_Lookup);
}

void RemoveScriptFieldSerialization()
{
    g_ManagedObjectLookup.Set(nullptr);
    ReleaseFieldHandlerTables();
}
