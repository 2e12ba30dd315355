/*
 * Wraps one-call LZ4 block coding, turning the library's int result into a success flag and a byte
 * count.
 */
#include "Runtime/FileSystem/Compression/Lz4Compression.h"

#include <lz4.h>

size_t Lz4Compressor::GetMaxCompressedSize(size_t inputSize) const
{
    // LZ4's own bound, computed without its int arithmetic; 0 for inputs LZ4
    // cannot take at all.
    if (inputSize > size_t(LZ4_MAX_INPUT_SIZE))
        return 0;
    // For 1000 bytes this gives 1000 + 3 + 16 = 1019.
    return inputSize + inputSize / 255 + 16;
}

bool Lz4Compressor::Compress(const void* source, size_t sourceSize, void* destination, size_t& destinationSize,
                             int level) const
{
    // The check must come before the int casts below, where a larger size could turn negative.
    if (sourceSize > kMaxCompressionBlockSize || destinationSize > kMaxCompressionBlockSize)
        return false;
    const int produced = LZ4_compress_default(static_cast<const char*>(source), static_cast<char*>(destination),
                                              int(sourceSize), int(destinationSize));
    // LZ4 returns 0 when the output does not fit; destinationSize then still holds the capacity.
    if (produced <= 0)
        return false;
    destinationSize = size_t(produced);
    return true;
}

bool Lz4Decompressor::Decompress(const void* source, size_t& sourceSize, void* destination,
                                 size_t& destinationSize) const
{
    if (sourceSize > kMaxCompressionBlockSize || destinationSize > kMaxCompressionBlockSize)
        return false;
    // sourceSize must be the exact length of the compressed block, since LZ4 takes trailing bytes
    // as part of it and fails.
    const int produced = LZ4_decompress_safe(static_cast<const char*>(source), static_cast<char*>(destination),
                                             int(sourceSize), int(destinationSize));
    if (produced <= 0)
        return false;
    destinationSize = size_t(produced);
    return true;
}
