/*
 * Passes a request to free a native culling group on to the installed render-loop implementation,
 * or reports an error when there is none.
 */
#include "Runtime/Scripting/NativePeers/CullingGroupPeers.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"

InstalledSlot<CullingGroupPeers> g_CullingGroupPeers;

void DestroyNativeCullingGroup(void* group)
{
    if (group == nullptr)
        return;
    if (CullingGroupPeers* peers = g_CullingGroupPeers.Get())
    {
        peers->DestroyCullingGroup(group);
        return;
    }
    ErrorString("A native culling group cannot be freed: no render loop owns culling groups");
}
