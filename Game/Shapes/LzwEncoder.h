#pragma once
// LzwEncoder: the image data of one GIF frame. Variable-length-code LZW with
// clear and end-of-information codes, codes of 9 to 12 bits packed least
// significant bit first, cut into data sub-blocks of at most 254 bytes. The
// string table is an open-addressing hash table with double hashing over a
// prime number of slots, in the manner of the classic Unix compress.
//
// Contract:
// - Encode writes the minimum code size, the sub-blocks and the 0x00 block
//   terminator onto the stream; stream errors propagate.
// - Exactly width x height indices are read, row by row from the top, and
//   never more than the array holds (a shorter array ends the data early).
// - One encoder per frame: the tables are allocated once by the constructor.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class LzwEncoder final : public quarn::Object
{
public:
    static constexpr std::int32_t kEndOfPixels = -1;
    static constexpr std::int32_t kMaxBits = 12;
    static constexpr std::int32_t kCodeLimit = 1 << kMaxBits;
    static constexpr std::int32_t kHashSize = 5003;
    static constexpr std::int32_t kMaxPacket = 254;

    LzwEncoder(std::int32_t width, std::int32_t height, quarn::Ref<quarn::Array<std::uint8_t>> pixels,
               std::int32_t colorDepth);

    void Encode(quarn::Ref<quarn::Stream> stream);

private:
    std::int32_t imageWidth = 0;
    std::int32_t imageHeight = 0;
    quarn::Ref<quarn::Array<std::uint8_t>> pixels;
    std::int32_t initCodeSize = 0;
    std::int32_t remaining = 0;
    std::int32_t currentPixel = 0;
    std::int32_t codeBits = 0;
    std::int32_t maxCode = 0;
    quarn::Ref<quarn::Array<std::int32_t>> hashKeys;
    quarn::Ref<quarn::Array<std::int32_t>> hashCodes;
    std::int32_t freeCode = 0;
    bool clearPending = false;
    std::int32_t initBits = 0;
    std::int32_t clearCode = 0;
    std::int32_t endCode = 0;
    std::int32_t bitBuffer = 0;
    std::int32_t bitCount = 0;
    quarn::Ref<quarn::Array<std::uint8_t>> packet;
    std::int32_t packetCount = 0;

    void Compress(std::int32_t initialBits, quarn::Stream& stream);
    void ClearTable();
    void EmitCode(std::int32_t code, quarn::Stream& stream);
    void AppendByte(std::uint8_t value, quarn::Stream& stream);
    void FlushPacket(quarn::Stream& stream);
    std::int32_t NextIndex();

public:
    QUARN_CLASS("Game", LzwEncoder, quarn::Object)
    {
        QUARN_FIELD(imageWidth, quarn::FieldFlags::Private);
        QUARN_FIELD(imageHeight, quarn::FieldFlags::Private);
        QUARN_FIELD(pixels, quarn::FieldFlags::Private);
        QUARN_FIELD(initCodeSize, quarn::FieldFlags::Private);
        QUARN_FIELD(remaining, quarn::FieldFlags::Private);
        QUARN_FIELD(currentPixel, quarn::FieldFlags::Private);
        QUARN_FIELD(codeBits, quarn::FieldFlags::Private);
        QUARN_FIELD(maxCode, quarn::FieldFlags::Private);
        QUARN_FIELD(hashKeys, quarn::FieldFlags::Private);
        QUARN_FIELD(hashCodes, quarn::FieldFlags::Private);
        QUARN_FIELD(freeCode, quarn::FieldFlags::Private);
        QUARN_FIELD(clearPending, quarn::FieldFlags::Private);
        QUARN_FIELD(initBits, quarn::FieldFlags::Private);
        QUARN_FIELD(clearCode, quarn::FieldFlags::Private);
        QUARN_FIELD(endCode, quarn::FieldFlags::Private);
        QUARN_FIELD(bitBuffer, quarn::FieldFlags::Private);
        QUARN_FIELD(bitCount, quarn::FieldFlags::Private);
        QUARN_FIELD(packet, quarn::FieldFlags::Private);
        QUARN_METHOD(Encode);
    }
};

}  // namespace Game
