#include "Platform/Quarn/IO/Stream.h"

namespace quarn
{

std::int32_t Stream::ReadByte()
{
    std::uint8_t value = 0;
    return Read(std::span<std::uint8_t>(&value, 1)) == 1 ? value : -1;
}

void Stream::WriteByte(std::uint8_t value)
{
    Write(std::span<const std::uint8_t>(&value, 1));
}

std::int32_t Stream::Read(Ref<Array<std::uint8_t>> buffer, std::int32_t offset, std::int32_t count)
{
    return Read(CheckedRange(buffer, offset, count));
}

void Stream::Write(Ref<Array<std::uint8_t>> buffer, std::int32_t offset, std::int32_t count)
{
    Write(std::span<const std::uint8_t>(CheckedRange(buffer, offset, count)));
}

void Stream::Dispose()
{
    if (disposed_)
        return;
    disposed_ = true;
    Dispose(true);
}

std::span<std::uint8_t> Stream::CheckedRange(const Ref<Array<std::uint8_t>>& buffer, std::int32_t offset,
                                             std::int32_t count)
{
    if (!buffer)
        Throw<ArgumentNullException>("Buffer cannot be null.\nParameter name: buffer");
    if (offset < 0)
        Throw<ArgumentOutOfRangeException>("Non-negative number required.\nParameter name: offset");
    if (count < 0)
        Throw<ArgumentOutOfRangeException>("Non-negative number required.\nParameter name: count");
    if (buffer->Length() - offset < count)
        Throw<ArgumentException>(
            "Offset and length were out of bounds for the array or count is greater than the number of elements from "
            "index to the end of the source collection.");
    return {buffer->Data() + offset, static_cast<std::size_t>(count)};
}

std::int64_t Stream::SeekBase(SeekOrigin origin, std::int64_t position, std::int64_t length)
{
    switch (origin)
    {
    case SeekOrigin::Begin: return 0;
    case SeekOrigin::Current: return position;
    case SeekOrigin::End: return length;
    }
    Throw<ArgumentException>("Invalid seek origin.");
}

void Stream::RaiseClosed()
{
    Throw<ObjectDisposedException>("Cannot access a closed Stream.");
}

void Stream::RaiseCannotRead()
{
    Throw<NotSupportedException>("Stream does not support reading.");
}

void Stream::RaiseCannotWrite()
{
    Throw<NotSupportedException>("Stream does not support writing.");
}

void Stream::RaiseCannotSeek()
{
    Throw<NotSupportedException>("Stream does not support seeking.");
}

void Stream::RaiseSeekBeforeBegin()
{
    Throw<IOException>("An attempt was made to move the position before the beginning of the stream.");
}

}  // namespace quarn

QUARN_DEFINE(quarn::Stream);
