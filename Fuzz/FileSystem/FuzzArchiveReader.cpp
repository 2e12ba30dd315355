// Fuzzes the archive reader end to end: the input is an archive file served
// from memory; every byte of its data stream (up to a cap) and every node is
// read, in windows, which drives the block cache and every block decoder.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Fuzz/FuzzSupport.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/MemoryFiles/MemoryFile.h"

namespace fuzz_archive_reader
{
constexpr uint64_t kMaxBytesRead = 2u << 20;
constexpr uint64_t kReadSize = 40000;  // not a divisor of any block size

// Where the block after the one holding `position` starts in the data stream.
uint64_t NextBlockStart(const ArchiveStorageReader& reader, uint64_t position)
{
    const size_t blocks = reader.GetBlockInfo().blocks.size();
    for (size_t block = 1; block <= blocks; ++block)
        if (reader.GetBlockUncompressedStart(block) > position)
            return reader.GetBlockUncompressedStart(block);
    return reader.GetDataSize();
}

void ReadRange(ArchiveStorageReader& reader, uint64_t offset, uint64_t size, std::vector<uint8_t>& buffer)
{
    uint64_t at = 0;
    while (at < size)
    {
        const uint64_t want = size - at < kReadSize ? size - at : kReadSize;
        uint64_t got = 0;
        if (reader.Read(offset + at, want, buffer.data(), got))
        {
            if (got > want)
                __builtin_trap();
            at += kReadSize;
            continue;
        }
        // A failed block is decoded again from its start by every read that
        // touches it: reading on inside it would only repeat that decode (a
        // stream with the largest literal context initialises 3M probabilities
        // each time). Go on at the next block.
        const uint64_t next = NextBlockStart(reader, offset + at);
        at = next > offset + at + kReadSize ? next - offset : at + kReadSize;
    }
}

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

}  // namespace fuzz_archive_reader
