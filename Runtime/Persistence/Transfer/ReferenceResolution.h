#pragma once
// The conversion of object references between instance ids and stored
// (file id, path id) pairs, which every object-reference transfer performs
// under transfer flag kReadWriteFromSerializedFile.
//
// The persistent manager installs itself as the resolver while it lives.
// Without a resolver, LocalIdentifierToInstanceID gives 0 and
// InstanceIDToLocalIdentifier gives (0, 0). Install and remove on the main
// thread while no transfer runs; the calls may come from any thread.

#include <cstdint>

class PersistentReferenceResolver
{
public:
    virtual ~PersistentReferenceResolver() = default;
    // The instance id of a reference read from the file being read; a path
    // id of 0 gives 0.
    virtual int32_t LocalIdentifierToInstanceID(int32_t fileID, int64_t pathID) = 0;
    // The stored pair of an instance id for the file being written; 0 and
    // ids without mapping give (0, 0).
    virtual void InstanceIDToLocalIdentifier(int32_t instanceID, int32_t& fileID, int64_t& pathID) = 0;
};

// Returns the previous resolver.
PersistentReferenceResolver* SetPersistentReferenceResolver(PersistentReferenceResolver* resolver);
PersistentReferenceResolver* GetPersistentReferenceResolver();

int32_t LocalIdentifierToInstanceID(int32_t fileID, int64_t pathID);
void InstanceIDToLocalIdentifier(int32_t instanceID, int32_t& fileID, int64_t& pathID);
