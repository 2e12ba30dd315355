/*
 * Packs one frame's palette indices into GIF image data. Encode limits how many indices may be
 * read and writes the size byte before the data and the zero byte after it. Compress matches runs
 * of indices against a hash table of known strings and passes each finished code to EmitCode,
 * whose bit buffer fills a packet. Compress and EmitCode share the code width, the next free code
 * and the pending clear, so the order of their updates matters.
 */
#include "Game/Shapes/LzwEncoder.h"

#include <algorithm>
#include <span>

namespace Game
{

LzwEncoder::LzwEncoder(std::int32_t width, std::int32_t height, quarn::Ref<quarn::Array<std::uint8_t>> pixels,
                       std::int32_t colorDepth)
    : imageWidth(width), imageHeight(height), pixels(std::move(pixels)), initCodeSize(std::max(2, colorDepth)),
      hashKeys(quarn::Array<std::int32_t>::New(kHashSize)), hashCodes(quarn::Array<std::int32_t>::New(kHashSize)),
      packet(quarn::Array<std::uint8_t>::New(256))
{
}

void LzwEncoder::Encode(quarn::Ref<quarn::Stream> stream)
{
    quarn::Stream& output = *stream;
    output.WriteByte(static_cast<std::uint8_t>(initCodeSize));
    // Multiplied in 64 bits, since two large sides would overflow 32; a side of zero or less gives
    // no pixels.
    const std::int64_t area = imageWidth > 0 && imageHeight > 0 ? std::int64_t{imageWidth} * imageHeight : 0;
    const std::int64_t available = pixels ? pixels->Length() : 0;
    remaining = static_cast<std::int32_t>(std::min(area, available));
    currentPixel = 0;
    Compress(initCodeSize + 1, output);
    output.WriteByte(0);
}

void LzwEncoder::Compress(std::int32_t initialBits, quarn::Stream& stream)
{
    clearPending = false;
    codeBits = initialBits;
    maxCode = (1 << codeBits) - 1;
    initBits = initialBits;
    clearCode = 1 << (initialBits - 1);
    endCode = clearCode + 1;
    freeCode = clearCode + 2;
    packetCount = 0;
    bitBuffer = 0;
    bitCount = 0;

    std::int32_t prefix = NextIndex();

    std::int32_t shift = 0;
    // The sizes 5003, 10006, 20012 and 40024 are counted, so shift becomes 4, and 8 - 4 is 4
    // again. A first slot is then at most 4095, within the table.
    for (std::int32_t size = kHashSize; size < 65536; size *= 2)
        ++shift;
    shift = 8 - shift;

    std::int32_t* keys = hashKeys->Data();
    std::int32_t* codes = hashCodes->Data();
    ClearTable();
    EmitCode(clearCode, stream);

    for (std::int32_t c = NextIndex(); c != kEndOfPixels; c = NextIndex())
    {
        // A prefix is below 4096, so each pair of index and prefix has its own key, and no key
        // equals the -1 of an empty slot.
        const std::int32_t key = (c << kMaxBits) + prefix;
        std::int32_t slot = (c << shift) ^ prefix;
        if (keys[slot] == key)
        {
            prefix = codes[slot];
            continue;
        }
        if (keys[slot] >= 0)
        {
            // With a prime slot count every step visits all slots, and the strings never fill
            // them, so the search ends at a match or at the empty slot the new string takes.
            const std::int32_t step = slot == 0 ? 1 : kHashSize - slot;
            bool found = false;
            do
            {
                slot -= step;
                if (slot < 0)
                    slot += kHashSize;
                if (keys[slot] == key)
                {
                    found = true;
                    break;
                }
            } while (keys[slot] >= 0);
            if (found)
            {
                prefix = codes[slot];
                continue;
            }
        }
        EmitCode(prefix, stream);
        prefix = c;
        if (freeCode < kCodeLimit)
        {
            codes[slot] = freeCode++;
            keys[slot] = key;
        }
        else
        {
            // All 4096 codes are used. The clear code still goes out at the old width;
            // clearPending narrows the width only after it.
            ClearTable();
            freeCode = clearCode + 2;
            clearPending = true;
            EmitCode(clearCode, stream);
        }
    }
    EmitCode(prefix, stream);
    EmitCode(endCode, stream);
}

void LzwEncoder::ClearTable()
{
    // Codes may stay stale, as they are read only after their key matches.
    std::fill_n(hashKeys->Data(), kHashSize, -1);
}

void LzwEncoder::EmitCode(std::int32_t code, quarn::Stream& stream)
{
    bitBuffer &= bitCount < 32 ? static_cast<std::int32_t>((std::uint32_t{1} << bitCount) - 1) : -1;
    if (bitCount > 0)
        bitBuffer |= code << bitCount;
    else
        bitBuffer = code;
    bitCount += codeBits;
    // At most 7 bits stay behind. A first 9-bit code 256 sends 0x00 and leaves one set bit for the
    // next code.
    while (bitCount >= 8)
    {
        AppendByte(static_cast<std::uint8_t>(bitBuffer & 0xFF), stream);
        bitBuffer = static_cast<std::int32_t>(static_cast<std::uint32_t>(bitBuffer) >> 8);
        bitCount -= 8;
    }

    // The width changes after the code is written: when freeCode is 512 the current code still
    // takes 9 bits and the next one 10. At 12 bits maxCode is 4096, which freeCode never passes.
    if (freeCode > maxCode || clearPending)
    {
        if (clearPending)
        {
            codeBits = initBits;
            maxCode = (1 << initBits) - 1;
            clearPending = false;
        }
        else
        {
            ++codeBits;
            maxCode = codeBits == kMaxBits ? kCodeLimit : (1 << codeBits) - 1;
        }
    }

    if (code == endCode)
    {
        while (bitCount > 0)
        {
            AppendByte(static_cast<std::uint8_t>(bitBuffer & 0xFF), stream);
            bitBuffer = static_cast<std::int32_t>(static_cast<std::uint32_t>(bitBuffer) >> 8);
            bitCount -= 8;
        }
        FlushPacket(stream);
    }
}

void LzwEncoder::AppendByte(std::uint8_t value, quarn::Stream& stream)
{
    packet->Data()[packetCount++] = value;
    if (packetCount >= kMaxPacket)
        FlushPacket(stream);
}

void LzwEncoder::FlushPacket(quarn::Stream& stream)
{
    if (packetCount == 0)
        return;
    stream.WriteByte(static_cast<std::uint8_t>(packetCount));
    stream.Write(std::span<const std::uint8_t>(packet->Data(), static_cast<std::size_t>(packetCount)));
    packetCount = 0;
}

std::int32_t LzwEncoder::NextIndex()
{
    if (remaining == 0)
        return kEndOfPixels;
    --remaining;
    return pixels->Data()[currentPixel++];
}

}  // namespace Game

QUARN_DEFINE(Game::LzwEncoder);
