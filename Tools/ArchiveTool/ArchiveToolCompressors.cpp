/*
 * Adds two block encoders to the engine's own, LZ4HC and LZMA, each a wrapper around one library
 * call. Both take the destination's capacity in destinationSize and replace it with the bytes
 * produced only on success, so after a false result it is unchanged. CreateArchiveToolCompressor
 * picks them by type and hands other types to the engine's factory.
 */
#include "Tools/ArchiveTool/ArchiveToolCompressors.h"

#include <lz4.h>
#include <lz4hc.h>
#include <lzma/LzmaEnc.h>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace
{
void* LzmaAllocate(void*, size_t size)
{
    return size != 0 ? OMBRA_MALLOC(kMemFile, size) : nullptr;
}

void LzmaFree(void*, void* address)
{
    OMBRA_FREE(kMemFile, address);
}

// The SDK takes the allocator by non-const pointer; it never changes it.
ISzAlloc s_LzmaAllocator = {LzmaAllocate, LzmaFree};
}  // namespace

size_t Lz4HCCompressor::GetMaxCompressedSize(size_t inputSize) const
{
    // Above lz4's input limit the answer is 0. Otherwise it is the worst case for data that does
    // not shrink: 65536 bytes need at most 65536 + 257 + 16 = 65809.
    if (inputSize > size_t(LZ4_MAX_INPUT_SIZE))
        return 0;
    return inputSize + inputSize / 255 + 16;
}

bool Lz4HCCompressor::Compress(const void* source, size_t sourceSize, void* destination, size_t& destinationSize,
                               int level) const
{
    // Both sizes are bounded before they are cast to int for the call below.
    if (sourceSize > kMaxCompressionBlockSize || destinationSize > kMaxCompressionBlockSize)
        return false;
    const int produced =
        LZ4_compress_HC(static_cast<const char*>(source), static_cast<char*>(destination), int(sourceSize),
                        int(destinationSize), level > 0 ? level : LZ4HC_CLEVEL_DEFAULT);
    if (produced <= 0)
        return false;
    destinationSize = size_t(produced);
    return true;
}

size_t LzmaCompressor::GetMaxCompressedSize(size_t inputSize) const
{
    // Incompressible input grows by a small fraction; the properties and the
    // range coder's flush come on top.
    return inputSize + inputSize / 64 + LZMA_PROPS_SIZE + 64;
}

bool LzmaCompressor::Compress(const void* source, size_t sourceSize, void* destination, size_t& destinationSize,
                              int level) const
{
    // The sizes are unsigned: the last test keeps destinationSize - LZMA_PROPS_SIZE from wrapping
    // round below.
    if (sourceSize > kMaxCompressionBlockSize || destinationSize > kMaxCompressionBlockSize ||
        destinationSize <= LZMA_PROPS_SIZE)
        return false;
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = level >= 0 && level <= 9 ? level : 5;
    props.reduceSize = UInt32(sourceSize);  // the dictionary shrinks to the block

    uint8_t* out = static_cast<uint8_t*>(destination);
    SizeT propsSize = LZMA_PROPS_SIZE;
    SizeT produced = destinationSize - LZMA_PROPS_SIZE;
    // The data goes behind the room kept for the properties, which the encoder writes to the
    // front; the 0 asks for no end mark.
    const SRes result = LzmaEncode(out + LZMA_PROPS_SIZE, &produced, static_cast<const Byte*>(source), sourceSize,
                                   &props, out, &propsSize, 0, nullptr, &s_LzmaAllocator, &s_LzmaAllocator);
    if (result != SZ_OK || propsSize != LZMA_PROPS_SIZE)
        return false;
    destinationSize = LZMA_PROPS_SIZE + produced;
    return true;
}

ICompressor* CreateArchiveToolCompressor(uint32_t type, MemoryLabel label)
{
    switch (type)
    {
    case kCompressionLzma: return OMBRA_NEW(LzmaCompressor, label)();
    case kCompressionLz4HC: return OMBRA_NEW(Lz4HCCompressor, label)();
    default: return CreateCompressor(type, label);
    }
}
