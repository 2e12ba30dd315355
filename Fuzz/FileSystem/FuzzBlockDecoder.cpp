// Fuzzes the block decoders. Input: one byte choosing the compression type
// (bits 0-1: LZMA, LZ4, LZ4HC) and whole-block or streamed decoding (bit 2),
// two bytes of output size (in units of 64 bytes), then the block.

#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Fuzz/FuzzSupport.h"
#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/FileSystem/Compression/DecompressorTable.h"

namespace fuzz_block_decoder
{
DecompressorTable& Decompressors()
{
    static DecompressorTable table;
    return table;
}

struct Output
{
    uint8_t* data;
    size_t size;
};

// One buffer of the largest output for every input: a fresh one of up to
// 4 MiB per input cost the address sanitizer a mapping and an unmapping each
// time (tens of milliseconds, past a second on a loaded machine). The bytes
// past the input's output size are poisoned, so that a decoder writing past
// the room it was given is still caught.
Output OutputOfSize(size_t size)
{
    constexpr size_t kLargest = size_t(0xFFFF) * 64 + 1;
    static std::vector<uint8_t> buffer(kLargest);
    ASAN_UNPOISON_MEMORY_REGION(buffer.data(), kLargest);
    ASAN_POISON_MEMORY_REGION(buffer.data() + size, kLargest - size);
    return {buffer.data(), size};
}

void DecodeWhole(IDecompressor& decompressor, const uint8_t* block, size_t size, Output output)
{
    size_t sourceSize = size;
    size_t outputSize = output.size;
    if (decompressor.Decompress(block, sourceSize, output.data, outputSize) &&
        (outputSize > output.size || sourceSize > size))
        __builtin_trap();
}

// Feeds the stream in 4 KiB pieces into windows of 1000 bytes, as the
// archive reader does with its larger pieces.
void DecodeStream(IDecompressor& decompressor, const uint8_t* block, size_t size, Output output)
{
    void* context = nullptr;
    if (!decompressor.CreateStreamContext(context, output.size))
        return;
    size_t consumed = 0, produced = 0;
    while (produced < output.size)
    {
        size_t in = size - consumed < 4096 ? size - consumed : 4096;
        size_t out = output.size - produced < 1000 ? output.size - produced : 1000;
        const bool finalInput = consumed + in == size && produced + out == output.size;
        const size_t offered = in, room = out;
        if (!decompressor.DecompressStream(context, in ? block + consumed : nullptr, in, output.data + produced, out,
                                           finalInput))
            break;
        if (in > offered || out > room)
            __builtin_trap();
        if (in == 0 && out == 0)
            break;
        consumed += in;
        produced += out;
    }
    decompressor.ReleaseStreamContext(context);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Quiet();
    if (size < 3)
        return 0;
    static const uint32_t kTypes[] = {kCompressionLzma, kCompressionLz4, kCompressionLz4HC, kCompressionLzma};
    const uint32_t type = kTypes[data[0] & 3];
    const bool streamed = (data[0] & 4) != 0;
    const Output output = OutputOfSize(size_t(data[1] | data[2] << 8) * 64 + 1);
    IDecompressor* decompressor = Decompressors().Get(type);
    if (streamed)
        DecodeStream(*decompressor, data + 3, size - 3, output);
    else
        DecodeWhole(*decompressor, data + 3, size - 3, output);
    return 0;
}

}  // namespace fuzz_block_decoder
