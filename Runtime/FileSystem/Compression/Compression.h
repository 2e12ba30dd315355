#pragma once
// Compression: one interface pair over the compression libraries, chosen by
// the compression type that archives store in their block and archive flags.
//
//   type 0 none    no object (the data is stored as is)
//   type 1 LZMA    decompression only (the engine never writes LZMA)
//   type 2 LZ4     compression and decompression of LZ4 blocks
//   type 3 LZ4HC   decompression only (LZ4 blocks made by the high-compression encoder)
//
// Contract:
// - CreateCompressor / CreateDecompressor return a new object owned by the
//   caller, who destroys it with DestroyCompressor / DestroyDecompressor and
//   the same memory label. Type 0 gives null silently; an unsupported type
//   gives null and reports "Compressing this format (%d) is not supported on
//   this platform." (or "Decompressing ...").
// - The objects hold no state of their own: one object may serve any number of
//   threads and stream contexts at once. A stream context belongs to one
//   thread at a time.
// - Every operation returns false on failure instead of raising; the in/out
//   sizes are meaningful only after success. Sizes of the block operations are
//   limited to kMaxCompressionBlockSize (LZ4 counts in int).
// - Decompression never writes past the destination size it is given, whatever
//   the input holds: corrupt or hostile input fails, it never overflows.

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Memory/MemoryLabels.h"

enum CompressionType : uint32_t
{
    kCompressionNone = 0,
    kCompressionLzma = 1,
    kCompressionLz4 = 2,
    kCompressionLz4HC = 3,
    kCompressionTypeCount = 4,
};

// Bits 0-5 of archive and block flags hold the compression type.
constexpr uint32_t kCompressionTypeMask = 0x3f;

// Largest source or destination a single block operation accepts.
constexpr size_t kMaxCompressionBlockSize = 0x7ffffffe;

class ICompressor
{
public:
    virtual ~ICompressor() {}

    virtual CompressionType GetCompressionType() const = 0;
    // Worst-case output size for an input of inputSize bytes.
    virtual size_t GetMaxCompressedSize(size_t inputSize) const = 0;
    // Compresses one whole block. destinationSize: in the capacity, out the
    // bytes produced.
    virtual bool Compress(const void* source, size_t sourceSize, void* destination, size_t& destinationSize,
                          int level) const = 0;
    // Creates (context null) or resets a streamed compression state.
    virtual bool CreateStreamContext(void*& context, int level) const = 0;
    virtual void ReleaseStreamContext(void* context) const = 0;
    // Compresses the next piece of a stream; the sizes come back as the bytes
    // consumed and produced.
    virtual bool CompressStream(void* context, const void* source, size_t& sourceSize, void* destination,
                                size_t& destinationSize, bool finish) const = 0;
};

class IDecompressor
{
public:
    virtual ~IDecompressor() {}

    virtual CompressionType GetCompressionType() const = 0;
    // Decodes one whole block. sourceSize: in the bytes available, out (where
    // the codec knows it) the bytes consumed. destinationSize: in the capacity,
    // out the bytes produced. A block that decodes to fewer bytes than the
    // capacity is not an error here: callers compare the produced size.
    virtual bool Decompress(const void* source, size_t& sourceSize, void* destination,
                            size_t& destinationSize) const = 0;
    // Creates (context null) or resets a streamed decompression state, for a
    // stream that decodes to at most outputLimit bytes (0: not known). The
    // limit bounds the memory the decoder takes from the stream's own header.
    virtual bool CreateStreamContext(void*& context, uint64_t outputLimit) const = 0;
    virtual void ReleaseStreamContext(void* context) const = 0;
    // Decodes the next piece of a stream into the free destination space.
    // finalInput: the source holds the last bytes of the stream. The sizes come
    // back as the bytes consumed and produced; consuming and producing nothing
    // means the stream needs more input or has ended.
    virtual bool DecompressStream(void* context, const void* source, size_t& sourceSize, void* destination,
                                  size_t& destinationSize, bool finalInput) const = 0;
};

ICompressor* CreateCompressor(uint32_t type, MemoryLabel label);
IDecompressor* CreateDecompressor(uint32_t type, MemoryLabel label);
void DestroyCompressor(ICompressor* compressor, MemoryLabel label);
void DestroyDecompressor(IDecompressor* decompressor, MemoryLabel label);
