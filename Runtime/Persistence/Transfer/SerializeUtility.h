#pragma once
// Whole-object operations over the transfer slots of engine objects:
// generating an object's current type tree and copying all stored fields of
// one object into another.
//
// ObjectT is the engine's object root; what these use of it:
//   const TypeRecord* GetType() const          class record (name, instance size)
//   MemoryLabel GetMemoryLabel() const
//   bool ShouldCompareTypeTreesForCopy(const ObjectT& other) const
//   void CheckConsistency(); void AwakeFromLoad(int awakeMode)
//   VirtualTransfer(Backend&) for the eight backends (TransferSlots.h)
//
// The root node of every object is named "Base" with the class name as type.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/Types/TypeRecord.h"
#include "Runtime/Persistence/Cachers/CacheReader.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

// The tree of the object's current layout. A script component passes its
// managed instance as the second base so that byte offsets of its script
// fields are recorded too (with bit 31).
template <class ObjectT>
void GenerateTypeTree(ObjectT& object, TypeTree& tree, uint32_t flags, const void* secondBase = nullptr,
                      int32_t secondSize = 0)
{
    tree.Reset();
    const TypeRecord* type = object.GetType();
    TypeTreeTransfer transfer(tree, flags, &object, type != nullptr ? int32_t(type->size) : 0, secondBase, secondSize);
    transfer.BeginTransfer("Base", type != nullptr ? type->className : "Object", &object, kNoTransferFlags);
    object.VirtualTransfer(transfer);
    transfer.EndTransfer();
}

// Copies every stored field of `source` into `destination` of the same class
// through a memory buffer, then checks and awakes the destination (mode 0).
// Classes that differ (or layouts that differ, when the source asks for the
// comparison) report "Source and Destination Types do not match" and change
// nothing. Returns false when nothing was copied.
template <class ObjectT>
bool CopySerialized(ObjectT& source, ObjectT& destination)
{
    if (source.GetType() != destination.GetType())
    {
        ErrorString("Source and Destination Types do not match");
        return false;
    }
    if (source.ShouldCompareTypeTreesForCopy(destination))
    {
        TypeTree sourceTree(kMemTempAlloc);
        TypeTree destinationTree(kMemTempAlloc);
        GenerateTypeTree(source, sourceTree, kIsCopyingObject);
        GenerateTypeTree(destination, destinationTree, kIsCopyingObject);
        if (!IsTypeTreeEqual(sourceTree, destinationTree))
        {
            ErrorString("Source and Destination Types do not match");
            return false;
        }
    }

    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    {
        MemoryCacheWriter cacher(buffer);
        BinaryWriteTransfer write(kIsCopyingObject);
        write.SetCacheWriter(cacher);
        source.VirtualTransfer(write);
        const uint64_t written = write.GetCacheWriter().GetPosition();
        if (!write.FinishWriting() || written != buffer.size())
            ErrorString("Error while writing serialized data.");
    }
    {
        MemoryCacheReader cacher(buffer);
        BinaryReadTransfer read(kIsCopyingObject, destination.GetMemoryLabel());
        read.SetCacheReader(cacher, 0, buffer.size());
        destination.VirtualTransfer(read);
        if (read.GetCacheReader().End() > buffer.size())
            ErrorString("Error while reading serialized data.");
    }
    destination.CheckConsistency();
    destination.AwakeFromLoad(0);
    return true;
}
