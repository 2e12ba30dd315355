#pragma once
// The native culling groups behind managed CullingGroup objects belong to the
// render loops (their registration, visibility states and culling job data).
// The scripting bridge frees them when managed code disposes of a group; the
// render loops install this interface at start-up so that it can.
//
// Contract:
// - DestroyCullingGroup runs the native group's destructor and frees its
//   memory, on the main thread. The caller has already cleared the managed
//   object's pointer, so a group is freed at most once.
// - Nothing creates native groups while no implementation is installed (no
//   internal call creates one); a pointer met then is reported and left alone.

#include "Runtime/CoreServices/Startup/InstalledSlot.h"

class CullingGroupPeers
{
public:
    virtual void DestroyCullingGroup(void* group) = 0;

protected:
    ~CullingGroupPeers() = default;
};

extern InstalledSlot<CullingGroupPeers> g_CullingGroupPeers;

// Frees the native group through the installed implementation; without one,
// reports an error and frees nothing. Null does nothing.
void DestroyNativeCullingGroup(void* group);
