#pragma once
// What the fuzz targets of stored engine objects share: the engine started
// quietly up to a start-up row, the four readers an input may choose, one
// object read with the chosen reader, the plain write of an object, and the
// seed files their seed writers make (the head byte, then the bytes).

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Persistence/Cachers/CacheReader.h"
#include "Runtime/Persistence/Transfer/SerializeUtility.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

namespace fuzz_object
{
enum Reader : uint8_t
{
    kPlain = 0,
    kSwapped = 1,
    kChecked = 2,
    kCheckedSwapped = 3,
    kReaderCount = 4,
};

inline bool IsSwappedReader(Reader reader)
{
    return reader == kSwapped || reader == kCheckedSwapped;
}

inline bool Quiet(ConsoleLevel, const char*, std::va_list)
{
    return false;
}

// Reports are dropped (a fuzzer makes many); a start-up failure traps.
inline void StartEngineQuietly(StartupStep last)
{
    SetConsolePrintHook(&Quiet);
    SetStackTraceLogTypeAll(kStackTraceNone);
    if (!StartupInstallThrough(last))
        __builtin_trap();
    RegisterAllConverters();
}

// Reads `object` from `data` with the reader (the checked ones against
// `tree`, under the root "Base" of the object's class); `flags` joins the
// byte order the reader implies.
inline void ReadObject(Object& object, const TypeTree& tree, Reader reader, uint32_t flags,
                       const dynamic_array<uint8_t>& data)
{
    if (IsSwappedReader(reader))
        flags |= kSwapEndianess;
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

inline dynamic_array<uint8_t> WriteObject(Object& object, uint32_t flags = 0)
{
    dynamic_array<uint8_t> buffer(kMemTest);
    MemoryCacheWriter cacher(buffer);
    BinaryWriteTransfer transfer(flags);
    transfer.SetCacheWriter(cacher);
    object.VirtualTransfer(transfer);
    transfer.FinishWriting();
    return buffer;
}

// A seed: the head byte that chooses the input's reading, then the bytes.
inline void WriteSeedFile(const std::string& path, uint8_t head, const dynamic_array<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return;
    std::fwrite(&head, 1, 1, file);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}
}  // namespace fuzz_object
