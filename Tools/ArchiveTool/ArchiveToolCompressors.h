#pragma once
// The compressors the archive tool adds to the engine's: LZ4HC (the LZ4 block
// format made by the high-compression encoder, type 3) and LZMA (type 1, the
// LZMA SDK encoder). The engine itself compresses LZ4 only and must never
// link these; it reads all three.
//
// CreateArchiveToolCompressor is a CompressorFactory (ArchiveWriter.h): it
// makes these two and leaves every other type to CreateCompressor.
//
// Stored forms, as the engine's decompressors read them:
// - LZ4HC: one LZ4 block. Level 1-12 (lz4's own scale; 0 or less: 9).
// - LZMA: the 5 property bytes, then the compressed data, without a size
//   field and without an end mark. Level 0-9 (the SDK's scale; out of range:
//   5). The dictionary is sized to the block, so decoding a block never takes
//   more memory than the block itself.
//
// Like the engine's, the objects hold no state: any thread, any number at once.
// Neither streams (the stream operations fail).

#include <cstddef>
#include <cstdint>

#include "Runtime/FileSystem/Compression/Compression.h"

// Whole blocks only: the stream operations fail.
class BlockOnlyCompressor : public ICompressor
{
public:
    bool CreateStreamContext(void*& context, int level) const final { return false; }
    void ReleaseStreamContext(void* context) const final {}
    bool CompressStream(void* context, const void* source, size_t& sourceSize, void* destination,
                        size_t& destinationSize, bool finish) const final
    {
        return false;
    }
};

class Lz4HCCompressor final : public BlockOnlyCompressor
{
public:
    CompressionType GetCompressionType() const override { return kCompressionLz4HC; }
    size_t GetMaxCompressedSize(size_t inputSize) const override;
    bool Compress(const void* source, size_t sourceSize, void* destination, size_t& destinationSize,
                  int level) const override;
};

class LzmaCompressor final : public BlockOnlyCompressor
{
public:
    CompressionType GetCompressionType() const override { return kCompressionLzma; }
    size_t GetMaxCompressedSize(size_t inputSize) const override;
    bool Compress(const void* source, size_t sourceSize, void* destination, size_t& destinationSize,
                  int level) const override;
};

ICompressor* CreateArchiveToolCompressor(uint32_t type, MemoryLabel label);
