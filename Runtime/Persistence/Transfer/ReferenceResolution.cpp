/*
 * Holds the installed resolver and forwards conversions to it, answering null references itself so
 * that they never reach the resolver.
 */
#include "Runtime/Persistence/Transfer/ReferenceResolution.h"

#include "Runtime/CoreServices/Startup/InstalledSlot.h"

namespace
{
InstalledSlot<PersistentReferenceResolver> s_Resolver;
}

PersistentReferenceResolver* SetPersistentReferenceResolver(PersistentReferenceResolver* resolver)
{
    return s_Resolver.Set(resolver);
}

PersistentReferenceResolver* GetPersistentReferenceResolver()
{
    return s_Resolver.Get();
}

int32_t LocalIdentifierToInstanceID(int32_t fileID, int64_t pathID)
{
    PersistentReferenceResolver* resolver = s_Resolver.Get();
    if (resolver == nullptr || pathID == 0)
        return 0;
    return resolver->LocalIdentifierToInstanceID(fileID, pathID);
}

void InstanceIDToLocalIdentifier(int32_t instanceID, int32_t& fileID, int64_t& pathID)
{
    // Both outputs are cleared before any early return, so callers get a defined pair even if
    // their variables held other values, as JsonWriteTransfer's file id does.
    fileID = 0;
    pathID = 0;
    PersistentReferenceResolver* resolver = s_Resolver.Get();
    if (resolver == nullptr || instanceID == 0)
        return;
    resolver->InstanceIDToLocalIdentifier(instanceID, fileID, pathID);
}
