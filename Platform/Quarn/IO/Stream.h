#pragma once
// System.IO.Stream: the base of the class library's byte streams
// (MemoryStream, FileStream), read and written directly or through
// BinaryReader and BinaryWriter.
//
// Contract:
// - Read (array, offset, count) and Write (array, offset, count) check their
//   arguments (a null array raises ArgumentNullException, a negative offset or
//   count ArgumentOutOfRangeException, a range past the array's end
//   ArgumentException) and then use the span forms, which are what a stream
//   implements and what native callers use without a managed array.
// - Read gives fewer bytes than asked only at the end of the stream; 0 means
//   the end. ReadByte gives -1 at the end. Write writes every byte or raises.
// - A stream that cannot read, write or seek raises NotSupportedException for
//   that operation; every operation but Close, Dispose and the Can* questions
//   raises ObjectDisposedException once the stream is closed. Close and
//   Dispose are the same and may be called again.
// - Failures of the file system raise IOException or one of its kinds.
// - No lock: one thread at a time.

#include <cstdint>
#include <span>

#include "Platform/Quarn/Array.h"
#include "Platform/Quarn/Corlib.h"
#include "Platform/Quarn/IO/IOException.h"
#include "Platform/Quarn/Metadata/Registration.h"

namespace quarn
{

enum class SeekOrigin : std::int32_t
{
    Begin = 0,
    Current = 1,
    End = 2,
};
QUARN_ENUM("System.IO", SeekOrigin);

class Stream : public Object, public IDisposable
{
public:
    virtual bool get_CanRead() = 0;
    virtual bool get_CanWrite() = 0;
    virtual bool get_CanSeek() = 0;
    virtual std::int64_t get_Length() = 0;
    virtual std::int64_t get_Position() = 0;
    virtual void set_Position(std::int64_t value) = 0;
    // The new position; before the start raises IOException.
    virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
    // Hands buffered bytes to the device.
    virtual void Flush() = 0;

    // Up to destination.size() bytes (fewer only at the end), then the count read.
    virtual std::int32_t Read(std::span<std::uint8_t> destination) = 0;
    virtual void Write(std::span<const std::uint8_t> source) = 0;
    virtual std::int32_t ReadByte();
    virtual void WriteByte(std::uint8_t value);

    std::int32_t Read(Ref<Array<std::uint8_t>> buffer, std::int32_t offset, std::int32_t count);
    void Write(Ref<Array<std::uint8_t>> buffer, std::int32_t offset, std::int32_t count);

    void Close() { Dispose(); }
    void Dispose() override;

    QUARN_CLASS("System.IO", Stream, Object)
    {
        QUARN_IMPLEMENTS(IDisposable);
        QUARN_METHOD(get_CanRead, MethodFlags::Virtual);
        QUARN_METHOD(get_CanWrite, MethodFlags::Virtual);
        QUARN_METHOD(get_CanSeek, MethodFlags::Virtual);
        QUARN_METHOD(get_Length, MethodFlags::Virtual);
        QUARN_METHOD(get_Position, MethodFlags::Virtual);
        QUARN_METHOD(set_Position, MethodFlags::Virtual);
        QUARN_METHOD(Seek, MethodFlags::Virtual);
        QUARN_METHOD(Flush, MethodFlags::Virtual);
        QUARN_METHOD(ReadByte, MethodFlags::Virtual);
        QUARN_METHOD(WriteByte, MethodFlags::Virtual);
        QUARN_METHOD_AS(
            "Read",
            static_cast<std::int32_t (Stream::*)(Ref<Array<std::uint8_t>>, std::int32_t, std::int32_t)>(&Stream::Read));
        QUARN_METHOD_AS("Write", static_cast<void (Stream::*)(Ref<Array<std::uint8_t>>, std::int32_t, std::int32_t)>(
                                     &Stream::Write));
        QUARN_METHOD(Close);
        QUARN_METHOD_AS("Dispose", static_cast<void (Stream::*)()>(&Stream::Dispose));
    }

protected:
    // Releases what the stream holds; called once by Dispose.
    virtual void Dispose(bool disposing) {}

    [[noreturn]] static void RaiseClosed();
    [[noreturn]] static void RaiseCannotRead();
    [[noreturn]] static void RaiseCannotWrite();
    [[noreturn]] static void RaiseCannotSeek();
    [[noreturn]] static void RaiseSeekBeforeBegin();
    // Where a seek from origin starts; an origin outside the three raises ArgumentException.
    static std::int64_t SeekBase(SeekOrigin origin, std::int64_t position, std::int64_t length);
    // The byte range of a managed-array call, after the argument checks.
    static std::span<std::uint8_t> CheckedRange(const Ref<Array<std::uint8_t>>& buffer, std::int32_t offset,
                                                std::int32_t count);

private:
    bool disposed_ = false;
};

}  // namespace quarn
