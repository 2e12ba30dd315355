#pragma once
// DecompressorTable: one decompressor per compression type, created on first
// use and kept until the table is destroyed. Several threads may ask at once;
// each type's object is created once (a thread that loses the race to create
// it destroys its own copy). An unsupported type is reported once per table
// and answers null from then on; type 0 answers null silently.

#include <atomic>
#include <cstdint>

#include "Runtime/FileSystem/Compression/Compression.h"

class DecompressorTable
{
public:
    explicit DecompressorTable(MemoryLabel label = kMemFile) : m_Label(label) {}
    ~DecompressorTable();

    DecompressorTable(const DecompressorTable&) = delete;
    DecompressorTable& operator=(const DecompressorTable&) = delete;

    // The decompressor of a compression type (bits above the type mask are
    // ignored), or null.
    IDecompressor* Get(uint32_t type);

private:
    static constexpr uint32_t kSlotCount = kCompressionTypeMask + 1;

    MemoryLabel m_Label;
    std::atomic<IDecompressor*> m_Decompressors[kSlotCount] = {};
    std::atomic<bool> m_Refused[kSlotCount] = {};
};
