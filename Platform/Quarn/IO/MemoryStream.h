#pragma once
// System.IO.MemoryStream: a stream over bytes in memory.
//
//   auto stream = quarn::New<quarn::MemoryStream>();           // grows as it is written
//   stream->WriteByte(7);
//   quarn::Ref<quarn::Array<std::uint8_t>> bytes = stream->ToArray();   // {7}
//   auto reader = quarn::New<quarn::MemoryStream>(bytes, false);        // reads those bytes
//
// Contract (beyond Stream's):
// - Made empty (or with a capacity), the stream is expandable: writes past
//   the end grow it, and Length is the end of what was written. Made over
//   an array, it uses that array itself (no copy) and cannot grow: a write
//   past the array's end raises NotSupportedException; the writable flag
//   false makes every write raise it.
// - The position may be set past the end; reading there gives nothing, and
//   writing there first fills the gap with zeros. A negative position raises
//   ArgumentOutOfRangeException, one beyond 2^31 - 1 too (the stream counts
//   in int32); growth beyond that raises IOException.
// - ToArray copies the bytes [0, Length), also after Close; Bytes() views
//   them without copying (valid until the next write).

#include <cstdint>
#include <span>

#include "Platform/Quarn/IO/Stream.h"

namespace quarn
{

class MemoryStream final : public Stream
{
public:
    MemoryStream() : MemoryStream(0) {}
    explicit MemoryStream(std::int32_t capacity);
    explicit MemoryStream(Ref<Array<std::uint8_t>> buffer, bool writable = true);

    bool get_CanRead() override { return isOpen_; }
    bool get_CanWrite() override { return isOpen_ && writable_; }
    bool get_CanSeek() override { return isOpen_; }
    std::int64_t get_Length() override;
    std::int64_t get_Position() override;
    void set_Position(std::int64_t value) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void Flush() override {}
    std::int32_t get_Capacity();

    using Stream::Dispose;
    using Stream::Read;
    using Stream::Write;
    std::int32_t Read(std::span<std::uint8_t> destination) override;
    void Write(std::span<const std::uint8_t> source) override;
    std::int32_t ReadByte() override;
    void WriteByte(std::uint8_t value) override;

    Ref<Array<std::uint8_t>> ToArray();
    std::span<const std::uint8_t> Bytes() const;

    QUARN_CLASS("System.IO", MemoryStream, Stream)
    {
        QUARN_FIELD(buffer_, FieldFlags::Private);
        QUARN_FIELD(position_, FieldFlags::Private);
        QUARN_FIELD(length_, FieldFlags::Private);
        QUARN_FIELD(expandable_, FieldFlags::Private);
        QUARN_FIELD(writable_, FieldFlags::Private);
        QUARN_FIELD(isOpen_, FieldFlags::Private);
        QUARN_METHOD(get_Capacity);
        QUARN_METHOD(ToArray);
    }

protected:
    void Dispose(bool disposing) override;

private:
    void CheckOpen() const
    {
        if (!isOpen_)
            RaiseClosed();
    }
    std::int32_t Capacity() const { return buffer_ ? buffer_->Length() : 0; }
    // Makes room up to `end` bytes (growing an expandable stream), and zeroes
    // a gap between the old length and the position.
    void PrepareWrite(std::int64_t end);

    Ref<Array<std::uint8_t>> buffer_;
    std::int32_t position_ = 0;
    std::int32_t length_ = 0;
    bool expandable_ = true;
    bool writable_ = true;
    bool isOpen_ = true;
};

}  // namespace quarn
