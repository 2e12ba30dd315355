#pragma once
// What the fuzz targets of engine objects share: the console kept quiet, an
// object's stored form written, and an object read back from hostile bytes
// through one of the readers a loaded object meets (plain, byte-swapped, and
// checked against a stored type tree in either byte order).

#include <cstdarg>
#include <cstdint>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Persistence/Cachers/CacheReader.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

namespace fuzz_objects
{
enum Reader : uint8_t
{
    kPlain = 0,
    kSwapped = 1,
    kChecked = 2,
    kCheckedSwapped = 3,
    kReaderCount = 4,
};

inline bool IsSwapped(Reader reader)
{
    return reader == kSwapped || reader == kCheckedSwapped;
}

inline bool Quiet(ConsoleLevel, const char*, std::va_list)
{
    return false;
}

inline dynamic_array<uint8_t> Write(Object& object, uint32_t flags = 0)
{
    dynamic_array<uint8_t> buffer(kMemTest);
    MemoryCacheWriter cacher(buffer);
    BinaryWriteTransfer transfer(flags);
    transfer.SetCacheWriter(cacher);
    object.VirtualTransfer(transfer);
    transfer.FinishWriting();
    return buffer;
}

// `tree` is the stored layout the checked readers read against.
inline void Read(Object& object, const TypeTree& tree, Reader reader, const dynamic_array<uint8_t>& data)
{
    const uint32_t flags = IsSwapped(reader) ? uint32_t(kSwapEndianess) : 0u;
    MemoryCacheReader cacher(data);
    if (reader == kChecked || reader == kCheckedSwapped)
    {
        CheckedReadTransfer transfer(tree, flags, kMemTest);
        transfer.SetCacheReader(cacher, 0, data.size());
        transfer.BeginTransfer("Base", object.GetType()->className, nullptr, 0);
        object.VirtualTransfer(transfer);
        transfer.EndTransfer();
    }
    else if (reader == kSwapped)
    {
        BinaryReadSwappedTransfer transfer(flags, kMemTest);
        transfer.SetCacheReader(cacher, 0, data.size());
        object.VirtualTransfer(transfer);
    }
    else
    {
        BinaryReadTransfer transfer(flags, kMemTest);
        transfer.SetCacheReader(cacher, 0, data.size());
        object.VirtualTransfer(transfer);
    }
}
}  // namespace fuzz_objects
