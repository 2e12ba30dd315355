#pragma once
// System.IO.BinaryReader: little-endian values read from a stream, as
// BinaryWriter writes them.
//
//   auto reader = quarn::New<quarn::BinaryReader>(quarn::New<quarn::MemoryStream>(bytes, false));
//   std::int32_t version = reader->ReadInt32();
//   quarn::Ref<quarn::String> name = reader->ReadString();
//
// Contract:
// - Integers and IEEE floats little-endian, whatever the machine's order; a
//   Boolean is one byte (any non-zero byte is true); a string is its UTF-8
//   byte count as a 7-bit encoded int32 (7 bits a byte, low group first, the
//   high bit set on every byte but the last), then the bytes.
// - A value cut short by the end of the stream raises EndOfStreamException.
//   ReadBytes (count) gives fewer bytes only at the end (an empty array
//   there); a negative count raises ArgumentOutOfRangeException.
// - Untrusted counts are checked before anything is sized: ReadBytes never
//   allocates more than the stream has left, and a string longer than what
//   is left raises EndOfStreamException before its text is read. A length
//   prefix of more than 5 bytes, or a negative length, raises FormatException
//   or IOException.
// - Close and Dispose close the stream unless the reader was made with
//   leaveOpen; after that every read raises ObjectDisposedException.
// - The reader reads the stream where it stands and keeps nothing ahead, so
//   the stream may be used directly between reads.

#include <cstdint>
#include <span>

#include "Platform/Quarn/IO/Stream.h"
#include "Platform/Quarn/String.h"

namespace quarn
{

class BinaryReader final : public Object, public IDisposable
{
public:
    explicit BinaryReader(Ref<Stream> input, bool leaveOpen = false);

    Ref<Stream> get_BaseStream() const { return stream_; }

    std::uint8_t ReadByte();
    bool ReadBoolean();
    std::int16_t ReadInt16();
    std::uint16_t ReadUInt16();
    std::int32_t ReadInt32();
    std::uint32_t ReadUInt32();
    std::int64_t ReadInt64();
    float ReadSingle();
    double ReadDouble();
    Ref<Array<std::uint8_t>> ReadBytes(std::int32_t count);
    Ref<String> ReadString();
    std::int32_t Read7BitEncodedInt();

    void Close() { Dispose(); }
    void Dispose() override;

    QUARN_CLASS("System.IO", BinaryReader, Object)
    {
        QUARN_IMPLEMENTS(IDisposable);
        QUARN_FIELD(stream_, FieldFlags::Private);
        QUARN_FIELD(leaveOpen_, FieldFlags::Private);
        QUARN_METHOD(get_BaseStream);
        QUARN_METHOD(ReadByte);
        QUARN_METHOD(ReadBoolean);
        QUARN_METHOD(ReadInt16);
        QUARN_METHOD(ReadUInt16);
        QUARN_METHOD(ReadInt32);
        QUARN_METHOD(ReadUInt32);
        QUARN_METHOD(ReadInt64);
        QUARN_METHOD(ReadSingle);
        QUARN_METHOD(ReadDouble);
        QUARN_METHOD(ReadBytes);
        QUARN_METHOD(ReadString);
        QUARN_METHOD(Read7BitEncodedInt);
        QUARN_METHOD(Close);
        QUARN_METHOD(Dispose);
    }

private:
    Stream& Input() const;
    // Exactly destination.size() bytes, or EndOfStreamException.
    void ReadExactly(std::span<std::uint8_t> destination);
    template <class T>
    T ReadLittleEndian();
    // What the stream has left, or -1 when it cannot tell.
    std::int64_t BytesLeft();

    Ref<Stream> stream_;
    bool leaveOpen_ = false;
};

}  // namespace quarn
