/*
 * Maps a compression type number to a newly made codec object and destroys such objects again.
 */
#include "Runtime/FileSystem/Compression/Compression.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/FileSystem/Compression/Lz4Compression.h"
#include "Runtime/FileSystem/Compression/LzmaDecompressor.h"

ICompressor* CreateCompressor(uint32_t type, MemoryLabel label)
{
    // The type is compared whole, so flag bits above kCompressionTypeMask must be removed first:
    // 0x42 lands in the default case although its low six bits say 2.
    switch (type)
    {
    case kCompressionNone: return nullptr;
    case kCompressionLz4: return OMBRA_NEW(Lz4Compressor, label)();
    default:
        ErrorString(Format("Compressing this format (%d) is not supported on this platform.", int(type)));
        return nullptr;
    }
}

IDecompressor* CreateDecompressor(uint32_t type, MemoryLabel label)
{
    switch (type)
    {
    // Null here means stored data, while null from the default case means failure; a caller tells
    // them apart by the type.
    case kCompressionNone: return nullptr;
    case kCompressionLzma: return OMBRA_NEW(LzmaDecompressor, label)();
    case kCompressionLz4:
    case kCompressionLz4HC: return OMBRA_NEW(Lz4Decompressor, label)();
    default:
        ErrorString(Format("Decompressing this format (%d) is not supported on this platform.", int(type)));
        return nullptr;
    }
}

void DestroyCompressor(ICompressor* compressor, MemoryLabel label)
{
    OMBRA_DELETE(compressor, label);
}

void DestroyDecompressor(IDecompressor* decompressor, MemoryLabel label)
{
    OMBRA_DELETE(decompressor, label);
}
