// The internal calls of OmbraEngine.CullingGroup: freeing its native group.

#include "Runtime/Scripting/NativePeers/CullingGroupPeers.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"

namespace
{
using ManagedObject = quarn::Object*;

// Clears the field before freeing, so that a second call finds 0 and frees nothing.
void CullingGroup_Dispose(ManagedObject self)
{
    void* group = ScriptingPeer(self);
    if (group == nullptr)
        return;
    ScriptingObjectSetNativeAddress(self, nullptr);
    DestroyNativeCullingGroup(group);
}

void CullingGroup_FinalizerFailure(ManagedObject self)
{
    ErrorString("Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will "
                "likely result in a crash.");
    CullingGroup_Dispose(self);
}

void RegisterCullingGroupBindings()
{
    quarn::ScriptingAddInternalCall("OmbraEngine.CullingGroup::Dispose", &CullingGroup_Dispose);
    quarn::ScriptingAddInternalCall("OmbraEngine.CullingGroup::FinalizerFailure", &CullingGroup_FinalizerFailure);
}
}  // namespace

OMBRA_INTERNAL_CALL_FAMILY(&RegisterCullingGroupBindings);
