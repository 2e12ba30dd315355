/*
 * Passes one value through a serialization backend over a memory buffer, with a cacher and a
 * transfer that live for that call. A test writes a value to bytes, then reads them back directly
 * or against a type tree. The transfers share the root name "Base", and no state is kept between
 * calls.
 */
#pragma once
// Shared helpers of the serialization tests: the report capture, and one-call
// round trips of a value through every backend.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Persistence/Cachers/CacheReader.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

// --- one value through the backends -------------------------------------------------------

template <class T>
dynamic_array<uint8_t> WriteValue(T& value, uint32_t flags = 0)
{
    dynamic_array<uint8_t> buffer(kMemTest);
    MemoryCacheWriter cacher(buffer);
    BinaryWriteTransfer transfer(flags);
    transfer.SetCacheWriter(cacher);
    transfer.Transfer(value, "Base");
    // Finishing comes before the return, so the buffer is handed back once the writer is done with
    // it.
    transfer.FinishWriting();
    return buffer;
}

template <class Backend, class T>
uint64_t ReadValue(T& value, const dynamic_array<uint8_t>& buffer, uint32_t flags = 0)
{
    MemoryCacheReader cacher(buffer);
    Backend transfer(flags, kMemTest);
    transfer.SetCacheReader(cacher, 0, buffer.size());
    transfer.Transfer(value, "Base");
    return transfer.GetCacheReader().End();
}

template <class T>
TypeTree GenerateValueTree(T& value, uint32_t flags = 0)
{
    TypeTree tree(kMemTest);
    TypeTreeTransfer transfer(tree, flags, &value, int32_t(sizeof(T)));
    transfer.Transfer(value, "Base");
    return tree;
}

// The stored tree must describe the bytes in the buffer, which may come from another type than T.
template <class T>
void CheckedReadValue(T& value, const TypeTree& storedTree, const dynamic_array<uint8_t>& buffer, uint32_t flags = 0)
{
    MemoryCacheReader cacher(buffer);
    CheckedReadTransfer transfer(storedTree, flags, kMemTest);
    transfer.SetCacheReader(cacher, 0, buffer.size());
    transfer.Transfer(value, "Base");
    transfer.GetCacheReader().End();
}

inline std::vector<uint8_t> Bytes(const dynamic_array<uint8_t>& buffer)
{
    return std::vector<uint8_t>(buffer.begin(), buffer.end());
}
