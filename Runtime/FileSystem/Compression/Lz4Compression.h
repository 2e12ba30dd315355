#pragma once
// LZ4 behind the compression interface (Compression.h). Blocks only: LZ4
// blocks cannot be streamed, so the stream operations fail. The decompressor
// reads both plain LZ4 and LZ4HC blocks (one block format) and calls itself
// type 2.

#include "Runtime/FileSystem/Compression/Compression.h"

class Lz4Compressor final : public ICompressor
{
public:
    CompressionType GetCompressionType() const override { return kCompressionLz4; }
    size_t GetMaxCompressedSize(size_t inputSize) const override;
    // Default LZ4 block compression; the level is not used.
    bool Compress(const void* source, size_t sourceSize, void* destination, size_t& destinationSize,
                  int level) const override;
    bool CreateStreamContext(void*& context, int level) const override { return false; }
    void ReleaseStreamContext(void* context) const override {}
    bool CompressStream(void* context, const void* source, size_t& sourceSize, void* destination,
                        size_t& destinationSize, bool finish) const override
    {
        return false;
    }
};

class Lz4Decompressor final : public IDecompressor
{
public:
    CompressionType GetCompressionType() const override { return kCompressionLz4; }
    // Safe block decoding bounded by the destination capacity; sourceSize is
    // left as given. A block that decodes to nothing fails.
    bool Decompress(const void* source, size_t& sourceSize, void* destination, size_t& destinationSize) const override;
    bool CreateStreamContext(void*& context, uint64_t outputLimit) const override { return false; }
    void ReleaseStreamContext(void* context) const override {}
    bool DecompressStream(void* context, const void* source, size_t& sourceSize, void* destination,
                          size_t& destinationSize, bool finalInput) const override
    {
        return false;
    }
};
