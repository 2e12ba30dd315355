/*
 * Turns each value into bytes and hands them at once to the stream, which Output returns or
 * refuses after Dispose. Numbers of several bytes share WriteLittleEndian, and a string is its
 * length from Write7BitEncodedInt followed by its UTF-8 bytes. A value may take more than one
 * stream write, so a failure between them leaves part of it in the stream.
 */
#include "Platform/Quarn/IO/BinaryWriter.h"

#include <bit>
#include <string>
#include <type_traits>

namespace quarn
{

BinaryWriter::BinaryWriter(Ref<Stream> output, bool leaveOpen) : stream_(output), leaveOpen_(leaveOpen)
{
    if (!output)
        Throw<ArgumentNullException>("Value cannot be null.\nParameter name: output");
    if (!output->get_CanWrite())
        Throw<ArgumentException>("Stream was not writable.");
}

Stream& BinaryWriter::Output() const
{
    if (!stream_)
        Throw<ObjectDisposedException>("Cannot write to a closed BinaryWriter.");
    return *stream_;
}

void BinaryWriter::Dispose()
{
    if (!stream_)
        return;
    // The reference is cleared before the stream is flushed or closed, so the writer counts as
    // closed even if that step raises, and a second Dispose returns early. The local keeps the
    // stream reachable meanwhile.
    Ref<Stream> stream = stream_;
    stream_ = nullptr;
    if (leaveOpen_)
        stream->Flush();
    else
        stream->Close();
}

// The counterpart of BinaryReader::ReadLittleEndian, with the same limit of 2, 4 or 8 byte types.
// A float is written by its bit pattern, so no precision is lost.
template <class T>
void BinaryWriter::WriteLittleEndian(T value)
{
    using Bits = std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                    std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
    auto bits = std::bit_cast<Bits>(value);
    std::uint8_t bytes[sizeof(T)];
    // Shifting picks bytes by value, not by memory layout: 513 is 0x0201 and gives 01 02 00 00 as
    // an int32.
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    Output().Write(std::span<const std::uint8_t>(bytes));
}

void BinaryWriter::Write(bool value)
{
    Output().WriteByte(value ? 1 : 0);
}

void BinaryWriter::Write(std::uint8_t value)
{
    Output().WriteByte(value);
}

void BinaryWriter::Write(std::int16_t value)
{
    WriteLittleEndian(value);
}

void BinaryWriter::Write(std::uint16_t value)
{
    WriteLittleEndian(value);
}

void BinaryWriter::Write(std::int32_t value)
{
    WriteLittleEndian(value);
}

void BinaryWriter::Write(std::uint32_t value)
{
    WriteLittleEndian(value);
}

void BinaryWriter::Write(std::int64_t value)
{
    WriteLittleEndian(value);
}

void BinaryWriter::Write(float value)
{
    WriteLittleEndian(value);
}

void BinaryWriter::Write(double value)
{
    WriteLittleEndian(value);
}

void BinaryWriter::Write(Ref<Array<std::uint8_t>> buffer)
{
    if (!buffer)
        Throw<ArgumentNullException>("Value cannot be null.\nParameter name: buffer");
    Output().Write(buffer, 0, buffer->Length());
}

void BinaryWriter::Write(Ref<Array<std::uint8_t>> buffer, std::int32_t index, std::int32_t count)
{
    Output().Write(buffer, index, count);
}

void BinaryWriter::Write(Ref<String> value)
{
    if (!value)
        Throw<ArgumentNullException>("Value cannot be null.\nParameter name: value");
    // The prefix counts encoded bytes, not UTF-16 units, so the text must be converted before the
    // length is written.
    std::string bytes = value->ToUtf8();
    Write7BitEncodedInt(static_cast<std::int32_t>(bytes.size()));
    Output().Write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

void BinaryWriter::Write7BitEncodedInt(std::int32_t value)
{
    // Unsigned, so that the right shift brings in zeros and the loop ends. A negative value
    // therefore takes all five bytes: -1 becomes FF FF FF FF 0F.
    auto bits = static_cast<std::uint32_t>(value);
    std::uint8_t bytes[5];
    std::size_t count = 0;
    while (bits >= 0x80)
    {
        // The cast keeps the low 8 bits, of which the top one is set to say that more follow. For
        // 300 this stores AC, leaves 2, and the last byte is 02.
        bytes[count++] = static_cast<std::uint8_t>(bits | 0x80);
        bits >>= 7;
    }
    bytes[count++] = static_cast<std::uint8_t>(bits);
    Output().Write(std::span<const std::uint8_t>(bytes, count));
}

std::int64_t BinaryWriter::Seek(std::int32_t offset, SeekOrigin origin)
{
    return Output().Seek(offset, origin);
}

void BinaryWriter::Flush()
{
    Output().Flush();
}

}  // namespace quarn

QUARN_DEFINE(quarn::BinaryWriter);
