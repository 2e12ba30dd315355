#pragma once
// LZMA decoding (LZMA SDK) behind the decompression interface (Compression.h).
//
// Stored form of an LZMA block: 5 property bytes, then the compressed data;
// no size field, end mark optional.
//
// Decompress decodes a whole block in one call into the caller's buffer.
// The stream operations decode one stream piece by piece: the first piece
// must start with the 5 property bytes. The dictionary the stream asks for in
// those bytes is clamped to the stream's output limit (CreateStreamContext)
// and to kMaxLzmaDictionarySize, and the decoder's window grows with the
// output actually produced up to that size, so a hostile header cannot make
// the decoder take more memory than the output it produces. (A stream whose
// matches reach further back than the dictionary it gets fails to decode; the
// standard LZMA presets use at most 64 MiB.) A context given to
// CreateStreamContext again starts a new stream and keeps its memory. SDK
// memory comes from the engine allocator under label "File".

#include "Runtime/FileSystem/Compression/Compression.h"

constexpr uint32_t kMaxLzmaDictionarySize = 64u << 20;

class LzmaDecompressor final : public IDecompressor
{
public:
    CompressionType GetCompressionType() const override { return kCompressionLzma; }
    bool Decompress(const void* source, size_t& sourceSize, void* destination, size_t& destinationSize) const override;
    bool CreateStreamContext(void*& context, uint64_t outputLimit) const override;
    void ReleaseStreamContext(void* context) const override;
    bool DecompressStream(void* context, const void* source, size_t& sourceSize, void* destination,
                          size_t& destinationSize, bool finalInput) const override;
};
