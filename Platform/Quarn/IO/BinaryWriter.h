#pragma once
// System.IO.BinaryWriter: little-endian values written to a stream, in the
// form BinaryReader reads.
//
//   auto stream = quarn::New<quarn::MemoryStream>();
//   auto writer = quarn::New<quarn::BinaryWriter>(stream);
//   writer->Write(std::int32_t{14});
//   writer->Write(quarn::Str("London"));     // 6, then the UTF-8 bytes
//
// Contract:
// - Integers and IEEE floats little-endian, a Boolean as one byte (1 or 0),
//   a string as its UTF-8 byte count in 7-bit encoding and then the bytes
//   (BinaryReader.h). A null string or byte array raises
//   ArgumentNullException.
// - The writer keeps nothing buffered: each value goes to the stream as it
//   is written; Flush flushes the stream.
// - Close and Dispose flush and close the stream unless the writer was made
//   with leaveOpen; after that every write raises ObjectDisposedException.

#include <cstdint>
#include <span>

#include "Platform/Quarn/IO/Stream.h"
#include "Platform/Quarn/String.h"

namespace quarn
{

class BinaryWriter final : public Object, public IDisposable
{
public:
    explicit BinaryWriter(Ref<Stream> output, bool leaveOpen = false);

    Ref<Stream> get_BaseStream() const { return stream_; }

    void Write(bool value);
    void Write(std::uint8_t value);
    void Write(std::int16_t value);
    void Write(std::uint16_t value);
    void Write(std::int32_t value);
    void Write(std::uint32_t value);
    void Write(std::int64_t value);
    void Write(float value);
    void Write(double value);
    void Write(Ref<Array<std::uint8_t>> buffer);
    void Write(Ref<Array<std::uint8_t>> buffer, std::int32_t index, std::int32_t count);
    void Write(Ref<String> value);
    void Write7BitEncodedInt(std::int32_t value);
    std::int64_t Seek(std::int32_t offset, SeekOrigin origin);
    void Flush();

    void Close() { Dispose(); }
    void Dispose() override;

    QUARN_CLASS("System.IO", BinaryWriter, Object)
    {
        QUARN_IMPLEMENTS(IDisposable);
        QUARN_FIELD(stream_, FieldFlags::Private);
        QUARN_FIELD(leaveOpen_, FieldFlags::Private);
        QUARN_METHOD(get_BaseStream);
        QUARN_METHOD_AS("Write", static_cast<void (BinaryWriter::*)(bool)>(&BinaryWriter::Write));
        QUARN_METHOD_AS("Write", static_cast<void (BinaryWriter::*)(std::uint8_t)>(&BinaryWriter::Write));
        QUARN_METHOD_AS("Write", static_cast<void (BinaryWriter::*)(std::int16_t)>(&BinaryWriter::Write));
        QUARN_METHOD_AS("Write", static_cast<void (BinaryWriter::*)(std::uint16_t)>(&BinaryWriter::Write));
        QUARN_METHOD_AS("Write", static_cast<void (BinaryWriter::*)(std::int32_t)>(&BinaryWriter::Write));
        QUARN_METHOD_AS("Write", static_cast<void (BinaryWriter::*)(std::uint32_t)>(&BinaryWriter::Write));
        QUARN_METHOD_AS("Write", static_cast<void (BinaryWriter::*)(std::int64_t)>(&BinaryWriter::Write));
        QUARN_METHOD_AS("Write", static_cast<void (BinaryWriter::*)(float)>(&BinaryWriter::Write));
        QUARN_METHOD_AS("Write", static_cast<void (BinaryWriter::*)(double)>(&BinaryWriter::Write));
        QUARN_METHOD_AS("Write", static_cast<void (BinaryWriter::*)(Ref<Array<std::uint8_t>>)>(&BinaryWriter::Write));
        QUARN_METHOD_AS("Write",
                        static_cast<void (BinaryWriter::*)(Ref<Array<std::uint8_t>>, std::int32_t, std::int32_t)>(
                            &BinaryWriter::Write));
        QUARN_METHOD_AS("Write", static_cast<void (BinaryWriter::*)(Ref<String>)>(&BinaryWriter::Write));
        QUARN_METHOD(Write7BitEncodedInt);
        QUARN_METHOD(Seek);
        QUARN_METHOD(Flush);
        QUARN_METHOD(Close);
        QUARN_METHOD(Dispose);
    }

private:
    Stream& Output() const;
    template <class T>
    void WriteLittleEndian(T value);

    Ref<Stream> stream_;
    bool leaveOpen_ = false;
};

}  // namespace quarn
