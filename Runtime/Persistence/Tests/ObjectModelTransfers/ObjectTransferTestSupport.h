#pragma once
// What the tests of stored forms and of cloning share: one engine object
// through each backend, type-tree shapes, a remapper that records what it was
// asked, and a report capture that keeps the instance id each report names.

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Persistence/Cachers/CacheReader.h"
#include "Runtime/Persistence/Tests/TypeTrees/TypeTreeShape.h"
#include "Runtime/Persistence/Transfer/PPtrRemapTransfer.h"
#include "Runtime/Persistence/Transfer/SerializeUtility.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

namespace object_transfer_test
{
// An engine object (through its slots) or a plain stored value (through its Transfer).
template <class T>
dynamic_array<uint8_t> Write(T& value, uint32_t flags = 0)
{
    dynamic_array<uint8_t> buffer(kMemTest);
    MemoryCacheWriter cacher(buffer);
    BinaryWriteTransfer transfer(flags);
    transfer.SetCacheWriter(cacher);
    if constexpr (std::is_base_of_v<Object, T>)
        value.VirtualTransfer(transfer);
    else
        value.Transfer(transfer);
    transfer.FinishWriting();
    return buffer;
}

template <class Backend>
void Read(Object& object, const dynamic_array<uint8_t>& buffer, uint32_t flags = 0)
{
    MemoryCacheReader cacher(buffer);
    Backend transfer(flags, object.GetMemoryLabel());
    transfer.SetCacheReader(cacher, 0, buffer.size());
    object.VirtualTransfer(transfer);
    EXPECT_EQ(transfer.GetCacheReader().End(), buffer.size());
    EXPECT_FALSE(transfer.HasFailed());
}

inline void CheckedRead(Object& object, const TypeTree& stored, const dynamic_array<uint8_t>& buffer,
                        uint32_t flags = 0)
{
    MemoryCacheReader cacher(buffer);
    CheckedReadTransfer transfer(stored, flags, object.GetMemoryLabel());
    transfer.SetCacheReader(cacher, 0, buffer.size());
    transfer.BeginTransfer("Base", object.GetType()->className, nullptr, 0);
    object.VirtualTransfer(transfer);
    transfer.EndTransfer();
}

inline TypeTree TreeOf(Object& object, uint32_t flags = 0)
{
    TypeTree tree(kMemTest);
    GenerateTypeTree(object, tree, flags);
    return tree;
}

// The tree of a plain value written as if it were an object of `className`.
template <class T>
TypeTree TreeOfValue(T& value, const char* className)
{
    TypeTree tree(kMemTest);
    TypeTreeTransfer transfer(tree, 0, &value, int32_t(sizeof(T)), nullptr, 0);
    transfer.BeginTransfer("Base", className, &value, kNoTransferFlags);
    value.Transfer(transfer);
    transfer.EndTransfer();
    return tree;
}

// One line per node: indentation by level, type, name, version and meta flags when set.
inline std::string Shape(const TypeTree& tree)
{
    return TypeTreeShape(tree, kShapeVersion | kShapeMetaFlags);
}

template <class T>
T ReadAt(const dynamic_array<uint8_t>& buffer, size_t offset)
{
    T value;
    std::memcpy(&value, buffer.data() + offset, sizeof(T));
    return value;
}

// Records every id it is asked about and turns `from` into `to`.
class Remapper : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags metaFlags) override
    {
        seen.push_back(instanceID);
        flags.push_back(metaFlags);
        return instanceID == from ? to : instanceID;
    }
    int32_t from = 0;
    int32_t to = 0;
    std::vector<int32_t> seen;
    std::vector<TransferMetaFlags> flags;
};

// Reports are captured with the shared ReportCapture (mode and instance id).
using ObjectReportCapture = ReportCapture;
}  // namespace object_transfer_test
