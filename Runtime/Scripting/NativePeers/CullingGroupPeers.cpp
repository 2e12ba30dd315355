#include "Runtime/Scripting/NativePeers/CullingGroupPeers.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"

InstalledSlot<CullingGroupPeers> gCullingGroupPeers;

void DestroyNativeCullingGroup(void* group)
{
    if (group == nullptr)
        return;
    if (CullingGroupPeers* peers = gCullingGroupPeers.Get())
    {
        peers->DestroyCullingGroup(group);
        return;
    }
    ErrorString("A native culling group cannot be freed: no render loop owns culling groups");
}
