#include "Platform/Quarn/IO/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace quarn
{

namespace
{
constexpr std::int64_t kMaxLength = std::numeric_limits<std::int32_t>::max();
}

MemoryStream::MemoryStream(std::int32_t capacity)
{
    if (capacity < 0)
        Throw<ArgumentOutOfRangeException>("Capacity must be non-negative.\nParameter name: capacity");
    if (capacity > 0)
        buffer_ = Array<std::uint8_t>::New(capacity);
}

MemoryStream::MemoryStream(Ref<Array<std::uint8_t>> buffer, bool writable)
    : buffer_(buffer), expandable_(false), writable_(writable)
{
    if (!buffer)
        Throw<ArgumentNullException>("Buffer cannot be null.\nParameter name: buffer");
    length_ = buffer->Length();
}

std::int64_t MemoryStream::get_Length()
{
    CheckOpen();
    return length_;
}

std::int64_t MemoryStream::get_Position()
{
    CheckOpen();
    return position_;
}

void MemoryStream::set_Position(std::int64_t value)
{
    CheckOpen();
    if (value < 0 || value > kMaxLength)
        Throw<ArgumentOutOfRangeException>("Position must be non-negative and less than 2^31 - 1.");
    position_ = static_cast<std::int32_t>(value);
}

std::int64_t MemoryStream::Seek(std::int64_t offset, SeekOrigin origin)
{
    CheckOpen();
    std::int64_t base = SeekBase(origin, position_, length_);
    if (offset > kMaxLength - base)
        Throw<ArgumentOutOfRangeException>("The stream cannot be longer than 2^31 - 1 bytes.");
    if (base + offset < 0)
        RaiseSeekBeforeBegin();
    position_ = static_cast<std::int32_t>(base + offset);
    return position_;
}

std::int32_t MemoryStream::get_Capacity()
{
    CheckOpen();
    return Capacity();
}

std::int32_t MemoryStream::Read(std::span<std::uint8_t> destination)
{
    CheckOpen();
    std::int64_t available = std::max<std::int64_t>(0, std::int64_t{length_} - position_);
    auto count = static_cast<std::int32_t>(std::min<std::int64_t>(available, std::ssize(destination)));
    if (count > 0)
        std::memcpy(destination.data(), buffer_->Data() + position_, static_cast<std::size_t>(count));
    position_ += count;
    return count;
}

std::int32_t MemoryStream::ReadByte()
{
    CheckOpen();
    if (position_ >= length_)
        return -1;
    return buffer_->Data()[position_++];
}

void MemoryStream::PrepareWrite(std::int64_t end)
{
    CheckOpen();
    if (!writable_)
        RaiseCannotWrite();
    if (end > kMaxLength)
        Throw<IOException>("Stream was too long.");
    if (end > Capacity())
    {
        if (!expandable_)
            Throw<NotSupportedException>("Memory stream is not expandable.");
        std::int64_t grown = std::max<std::int64_t>({end, 256, std::int64_t{Capacity()} * 2});
        Ref<Array<std::uint8_t>> bigger =
            Array<std::uint8_t>::New(static_cast<std::int32_t>(std::min(grown, kMaxLength)));
        if (length_ > 0)
            std::memcpy(bigger->Data(), buffer_->Data(), static_cast<std::size_t>(length_));
        buffer_ = bigger;
    }
    // A fresh array is zeroed, but the bytes past the length of a stream
    // that was cut short by an earlier position may hold old data.
    if (position_ > length_)
        std::memset(buffer_->Data() + length_, 0, static_cast<std::size_t>(position_ - length_));
}

void MemoryStream::Write(std::span<const std::uint8_t> source)
{
    std::int64_t end = std::int64_t{position_} + std::ssize(source);
    PrepareWrite(end);
    if (!source.empty())
        std::memmove(buffer_->Data() + position_, source.data(), source.size());
    position_ = static_cast<std::int32_t>(end);
    length_ = std::max(length_, position_);
}

void MemoryStream::WriteByte(std::uint8_t value)
{
    PrepareWrite(std::int64_t{position_} + 1);
    buffer_->Data()[position_++] = value;
    length_ = std::max(length_, position_);
}

Ref<Array<std::uint8_t>> MemoryStream::ToArray()
{
    Ref<Array<std::uint8_t>> bytes = Array<std::uint8_t>::New(length_);
    if (length_ > 0)
        std::memcpy(bytes->Data(), buffer_->Data(), static_cast<std::size_t>(length_));
    return bytes;
}

std::span<const std::uint8_t> MemoryStream::Bytes() const
{
    if (length_ == 0)
        return {};
    return {buffer_.Get()->Data(), static_cast<std::size_t>(length_)};
}

void MemoryStream::Dispose(bool)
{
    isOpen_ = false;
    writable_ = false;
}

}  // namespace quarn

QUARN_DEFINE(quarn::MemoryStream);
