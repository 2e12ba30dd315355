// Fuzzes the archive reader end to end: the input is an archive file served
// from memory; every byte of its data stream (up to a cap) and every node is
// read, in windows, which drives the block cache and every block decoder.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Fuzz/FileSystem/FuzzSupport.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/MemoryFiles/MemoryFile.h"

namespace
{
constexpr uint64_t kMaxBytesRead = 2u << 20;
constexpr uint64_t kReadSize = 40000;  // not a divisor of any block size

void ReadRange(ArchiveStorageReader& reader, uint64_t offset, uint64_t size, std::vector<uint8_t>& buffer)
{
    for (uint64_t at = 0; at < size; at += kReadSize)
    {
        const uint64_t want = size - at < kReadSize ? size - at : kReadSize;
        uint64_t got = 0;
        if (reader.Read(offset + at, want, buffer.data(), got) && got > want)
            __builtin_trap();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Quiet();
    FileEntryData entry;
    CreateMemoryFileEntry(entry, kMemFile, kFileOpenRead, const_cast<uint8_t*>(data), size, false);
    ArchiveStorageReader* reader = OMBRA_NEW(ArchiveStorageReader, kMemFile)();
    if (reader->Initialize(entry, 0) == kArchiveParseOk)
    {
        std::vector<uint8_t> buffer(kReadSize);
        const uint64_t total = reader->GetDataSize();
        ReadRange(*reader, 0, total < kMaxBytesRead ? total : kMaxBytesRead, buffer);
        if (reader->IsDirectoryLoaded())
            for (const ArchiveNode& node : reader->GetNodes())
                ReadRange(*reader, node.offset, node.size < kReadSize ? node.size : kReadSize, buffer);
        reader->ReleaseFile();
    }
    reader->Release();
    return 0;
}
