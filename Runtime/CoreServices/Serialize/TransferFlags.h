#pragma once
// Flags shared by every Transfer function and every transfer backend.
//
// TransferInstructionFlags: the 32-bit word a backend is constructed with
// (the first word of every backend). TransferMetaFlags: per-field flags that a
// Transfer function passes with a field; the type-tree backend stores them in
// the node, and a field's flags are ORed with those of its enclosing field.
//
// Only the bits that the engine interprets are named; every other meta bit is
// carried unchanged from the Transfer calls into the stored type tree.

#include <cstdint>

enum TransferInstructionFlags : uint32_t
{
    kNoTransferInstructionFlags = 0,
    // References travel as stored (file id, path id) pairs and are converted
    // to and from instance ids.
    kReadWriteFromSerializedFile = 0x1,
    // JSON transfers: fields marked kJsonSkipWhenMarked are neither read nor written.
    kJsonSkipMarkedFields = 0x2,
    // Type-tree generation: nodes with kIgnoreInMetaFiles get no running index.
    kSerializeNoIndex = 0x20,
    // Serialization callbacks of managed objects are not called.
    kDontCallSerializationCallbacks = 0x80,
    // Set on every read from a serialized file.
    kLoadFromSerializedFile = 0x100,
    // The data has the other byte order; every multi-byte scalar is swapped.
    kSwapEndianess = 0x200,
    // A type tree generated only to compare it with a stored one.
    kSerializeForLayoutComparison = 0x2000,
    // Object copying: ownership links between game objects, components and
    // transforms are not transferred.
    kIsCopyingObject = 0x4000,
    // The transfer runs on the loading thread for the persistent manager:
    // reference lookups must not start loads.
    kThreadedSerialization = 0x800000,
    // The file is a built-in resource file.
    kIsBuiltinResourcesFile = 0x1000000,
    // The data is written for (or read from) the player's own build: stored
    // lists that only editing needs are left out (the shader name map keeps
    // its list only when shaders are preloaded).
    kSerializeForPlayerBuild = 0x2000000,
};

using TransferMetaFlags = uint32_t;

enum : TransferMetaFlags
{
    kNoTransferFlags = 0,
    // Hidden in editors; on a type tree's "Array" child of a string; for the
    // checked reader's BeginTransfer, "accept any stored type name".
    kHideInEditorMask = 0x1,
    kMatchAnyStoredType = 0x1,
    // The node gets no running index when the generating transfer has kSerializeNoIndex.
    kIgnoreInMetaFiles = 0x1000,
    // Readers and writers move on to the next multiple of 4 after this field.
    kAlignBytesFlag = 0x4000,
    // A descendant has kAlignBytesFlag: the data cannot be copied as one block.
    kAnyChildUsesAlignBytesFlag = 0x8000,
    // References under this field are followed by the reference collector.
    kStrongPPtrMask = 0x40,
    // The type's own node of the vector-like value types.
    kTransferUsingFlowMappingStyle = 0x200000,
    // JSON transfers skip the field when the transfer has kJsonSkipMarkedFields.
    kJsonSkipWhenMarked = 0x80000,
    // JSON transfers: a UInt64 under this field travels as 16 hexadecimal
    // digits, its bytes in memory order.
    kJsonUInt64AsHex = 0x1000000,
};
