/*
 * Decodes run-length packed images into one buffer shared by both entries. Each entry wraps its
 * input in a MemorySource, the file entry after loading the whole file, and Decode then reads the
 * 8-byte header, stores the sizes, checks the pixel count and has DecodePackets fill the buffer. A
 * read that would pass the end of the input fails as a whole, and that failure travels up as a
 * null result.
 */
#include "Game/NativePlugins/RleDecoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Game/NativePlugins/PluginReport.h"
#include "Platform/System/StoredFiles.h"

namespace
{

using NativePlugins::kRleBufferBytes;
using NativePlugins::kRleMaxFileBytes;

// Owned here and not by the callers; null before the first decode and after FreeRleBuffer.
std::uint8_t* s_DecodeBuffer = nullptr;

// Bytes from memory, bounded by the given size.
class MemorySource
{
public:
    // A negative size is raised to 0 before it becomes unsigned, where -1 would turn into a huge
    // count. Null data also gives an empty source, so the header read fails cleanly.
    MemorySource(const std::uint8_t* data, std::int32_t size) : m_Data(data), m_Left(data ? std::max(size, 0) : 0) {}

    bool Read(std::uint8_t* out, std::size_t count)
    {
        // All or nothing: a short input copies no byte and leaves the position where it was.
        if (count > m_Left)
            return false;
        std::memcpy(out, m_Data, count);
        m_Data += count;
        m_Left -= count;
        return true;
    }

private:
    const std::uint8_t* m_Data;
    std::size_t m_Left;
};

std::int32_t ReadInt32(const std::uint8_t* bytes)
{
    // Put together byte by byte, so host byte order and alignment do not matter: 0, 1, 0, 0 gives
    // 256. The bytes are widened to unsigned first because a top byte of 128 or more shifted by 24
    // would not fit a signed int.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                                     static_cast<std::uint32_t>(bytes[2]) << 16 |
                                     static_cast<std::uint32_t>(bytes[3]) << 24);
}

std::uint8_t* DecodeBuffer()
{
    if (s_DecodeBuffer == nullptr)
        s_DecodeBuffer = static_cast<std::uint8_t*>(std::malloc(kRleBufferBytes));
    return s_DecodeBuffer;
}

// Writes `count` copies of `value` at `at`, clipped to the buffer.
void Fill(std::uint8_t* buffer, std::int64_t at, std::int64_t count, std::uint8_t value)
{
    const std::int64_t end = std::min<std::int64_t>(at + count, kRleBufferBytes);
    if (at < end)
        std::memset(buffer + at, value, static_cast<std::size_t>(end - at));
}

// The packets of `pixels` pixels into the buffer; false when the input ends
// first.
template <class Source>
bool DecodePackets(Source& source, std::uint8_t* buffer, std::int64_t pixels)
{
    std::int64_t at = 0;
    // The longest packet body is 127 pairs, or 254 bytes, so every read below fits.
    std::uint8_t bytes[256];
    while (at < pixels)
    {
        if (!source.Read(bytes, 1))
            return false;
        const std::int32_t header = bytes[0];
        if (header < 128)
        {
            if (!source.Read(bytes, static_cast<std::size_t>(header)))
                return false;
            // The last packet may run past the buffer's end. With 4 bytes left and a header of 10,
            // 4 bytes are copied, yet the position moves on by 10, which ends the loop.
            const std::int64_t fits = std::min<std::int64_t>(header, kRleBufferBytes - at);
            if (fits > 0)
                std::memcpy(buffer + at, bytes, static_cast<std::size_t>(fits));
            at += header;
            continue;
        }
        // A header of 130 means two pairs in 4 bytes: 7, 3, 9, 2 writes 7 7 7 9 9 and moves the
        // position by 5.
        const std::int32_t pairs = header - 128;
        if (!source.Read(bytes, static_cast<std::size_t>(2 * pairs)))
            return false;
        for (std::int32_t i = 0; i < pairs; ++i)
        {
            // An earlier pair of the same packet may already have carried the position past the
            // buffer; Fill then writes nothing.
            Fill(buffer, at, bytes[2 * i + 1], bytes[2 * i]);
            at += bytes[2 * i + 1];
        }
    }
    return true;
}

template <class Source>
std::uint8_t* Decode(Source& source, std::int32_t* width, std::int32_t* height, const char* what)
{
    std::uint8_t header[8];
    if (!source.Read(header, sizeof(header)))
    {
        NativePlugins::PluginReport("DecodeRle: %s ends inside its header", what);
        return nullptr;
    }
    *width = ReadInt32(header);
    *height = ReadInt32(header + 4);
    std::uint8_t* buffer = DecodeBuffer();
    if (buffer == nullptr)
    {
        NativePlugins::PluginReport("DecodeRle: no memory for the decode buffer");
        return nullptr;
    }
    // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the size check. Two
    // negative sizes give a positive product, so the signs are tested one by one before the
    // product is used.
    const std::int64_t pixels = std::int64_t{*width} * *height;
    if (*width <= 0 || *height <= 0)
        return buffer;
    if (pixels > kRleBufferBytes)
    {
        NativePlugins::PluginReport("DecodeRle: %s is %d x %d pixels, more than the %d the decode buffer holds", what,
                                    *width, *height, kRleBufferBytes);
        return nullptr;
    }
    if (!DecodePackets(source, buffer, pixels))
    {
        NativePlugins::PluginReport("DecodeRle: %s ends before its %d x %d pixels", what, *width, *height);
        return nullptr;
    }
    return buffer;
}

}  // namespace

extern "C" std::uint8_t* DecodeRleFromMemory(std::int32_t* width, std::int32_t* height, const std::uint8_t* data,
                                             std::int32_t dataSize)
{
    MemorySource source(data, dataSize);
    return Decode(source, width, height, "the image");
}

extern "C" std::uint8_t* DecodeRleFromFile(std::int32_t* width, std::int32_t* height, const char* path)
{
    if (path == nullptr)
        return nullptr;
    std::string bytes;
    std::string error;
    switch (ReadFileBounded(path, kRleMaxFileBytes, bytes, error))
    {
    case StoredFileRead::Read: break;
    case StoredFileRead::Missing: return nullptr;
    case StoredFileRead::TooLarge:
    case StoredFileRead::Failed: NativePlugins::PluginReport("DecodeRle: %s", error.c_str()); return nullptr;
    }
    // The size fits an int32, as the read is capped at 2 x 4194304 + 8 = 8388616 bytes.
    MemorySource source(reinterpret_cast<const std::uint8_t*>(bytes.data()), std::int32_t(bytes.size()));
    return Decode(source, width, height, path);
}

extern "C" void FreeRleBuffer()
{
    // Every pointer a decoder has returned is invalid from here on. Clearing the variable makes
    // the next decode allocate again and a repeated call harmless.
    std::free(s_DecodeBuffer);
    s_DecodeBuffer = nullptr;
}
