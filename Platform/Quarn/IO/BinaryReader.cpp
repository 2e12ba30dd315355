/*
 * Fixed-size values go through ReadByte or ReadExactly, which fetch from the stream through Input
 * and raise at its end, so a caller gets a whole value or an exception. Numbers of several bytes
 * are assembled in ReadLittleEndian, and ReadString takes its length from Read7BitEncodedInt.
 * ReadBytes and ReadString both ask BytesLeft before they size a buffer. The reader's only
 * changing state is the stream reference, which Dispose clears; bytes taken before a failed read
 * are not put back.
 */
#include "Platform/Quarn/IO/BinaryReader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <type_traits>

namespace quarn
{

namespace
{
[[noreturn]] void RaiseEndOfStream()
{
    Throw<EndOfStreamException>("Unable to read beyond the end of the stream.");
}

// A stream that cannot tell its length is read in pieces of this size, so
// that a count from the data sizes nothing before the bytes are there.
constexpr std::int32_t kPieceSize = 65536;
}  // namespace

BinaryReader::BinaryReader(Ref<Stream> input, bool leaveOpen) : stream_(input), leaveOpen_(leaveOpen)
{
    if (!input)
        Throw<ArgumentNullException>("Value cannot be null.\nParameter name: input");
    if (!input->get_CanRead())
        Throw<ArgumentException>("Stream was not readable.");
}

// Reads reach the stream through here, so clearing stream_ in Dispose is enough to make later ones
// raise.
Stream& BinaryReader::Input() const
{
    if (!stream_)
        Throw<ObjectDisposedException>("Cannot access a closed file.");
    return *stream_;
}

void BinaryReader::Dispose()
{
    // With leaveOpen the stream is left as it stands and only the reference is dropped. A second
    // call finds stream_ null and does nothing.
    if (stream_ && !leaveOpen_)
        stream_->Close();
    stream_ = nullptr;
}

void BinaryReader::ReadExactly(std::span<std::uint8_t> destination)
{
    // A short count is taken as the end of the stream; there is no second attempt for the rest.
    if (Input().Read(destination) != std::ssize(destination))
        RaiseEndOfStream();
}

// T must be 2, 4 or 8 bytes wide, since the final bit_cast needs Bits to have the same size.
// Working in an unsigned type keeps the shifts free of sign trouble.
template <class T>
T BinaryReader::ReadLittleEndian()
{
    std::uint8_t bytes[sizeof(T)];
    ReadExactly(bytes);
    using Bits = std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                    std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
    Bits bits = 0;
    // Runs from the last byte, the most significant, down to the first. The bytes 01 02 00 00 give
    // 0, 0, 2 and then 0x0201, which is 513 on a machine of either byte order.
    for (std::size_t i = sizeof(T); i-- > 0;)
        bits = static_cast<Bits>(bits << 8 | bytes[i]);
    return std::bit_cast<T>(bits);
}

std::int64_t BinaryReader::BytesLeft()
{
    Stream& input = Input();
    if (!input.get_CanSeek())
        return -1;
    // A position past the end would give a negative difference, which callers would mistake for
    // the -1 of an unknown length, so it is raised to 0.
    return std::max<std::int64_t>(0, input.get_Length() - input.get_Position());
}

std::uint8_t BinaryReader::ReadByte()
{
    std::int32_t value = Input().ReadByte();
    // The stream's ReadByte returns a wider int32 so that a negative value can mark the end, apart
    // from the bytes 0 to 255.
    if (value < 0)
        RaiseEndOfStream();
    return static_cast<std::uint8_t>(value);
}

bool BinaryReader::ReadBoolean()
{
    return ReadByte() != 0;
}

std::int16_t BinaryReader::ReadInt16()
{
    return ReadLittleEndian<std::int16_t>();
}

std::uint16_t BinaryReader::ReadUInt16()
{
    return ReadLittleEndian<std::uint16_t>();
}

std::int32_t BinaryReader::ReadInt32()
{
    return ReadLittleEndian<std::int32_t>();
}

std::uint32_t BinaryReader::ReadUInt32()
{
    return ReadLittleEndian<std::uint32_t>();
}

std::int64_t BinaryReader::ReadInt64()
{
    return ReadLittleEndian<std::int64_t>();
}

float BinaryReader::ReadSingle()
{
    return ReadLittleEndian<float>();
}

double BinaryReader::ReadDouble()
{
    return ReadLittleEndian<double>();
}

Ref<Array<std::uint8_t>> BinaryReader::ReadBytes(std::int32_t count)
{
    if (count < 0)
        Throw<ArgumentOutOfRangeException>("Non-negative number required.\nParameter name: count");
    std::int64_t left = BytesLeft();
    if (left >= 0)
    {
        // The smaller of the two fits an int32 because count does. With count 1000 and 40 bytes
        // left, the array gets 40.
        auto size = static_cast<std::int32_t>(std::min<std::int64_t>(count, left));
        Ref<Array<std::uint8_t>> bytes = Array<std::uint8_t>::New(size);
        std::int32_t read = Input().Read(std::span<std::uint8_t>(bytes->Data(), static_cast<std::size_t>(size)));
        if (read == size)
            return bytes;
        // The stream gave less than its length promised, so the result is cut to what was read
        // instead of ending in zero bytes.
        Ref<Array<std::uint8_t>> shorter = Array<std::uint8_t>::New(read);
        std::memcpy(shorter->Data(), bytes->Data(), static_cast<std::size_t>(read));
        return shorter;
    }
    // The length is unknown here, so the buffer grows only as data arrives: a count of 100000 asks
    // for 65536 bytes and then, if those came in full, 34464.
    std::string bytes;
    while (static_cast<std::int32_t>(bytes.size()) < count)
    {
        std::size_t at = bytes.size();
        bytes.resize(at + static_cast<std::size_t>(std::min(kPieceSize, count - static_cast<std::int32_t>(at))));
        std::int32_t read = Input().Read(
            std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(bytes.data()) + at, bytes.size() - at));
        // Drops the part the read did not fill, so the next piece follows on directly. A short
        // read does not end the loop; only a read of 0 does.
        bytes.resize(at + static_cast<std::size_t>(read));
        if (read == 0)
            break;
    }
    Ref<Array<std::uint8_t>> result = Array<std::uint8_t>::New(static_cast<std::int32_t>(bytes.size()));
    std::memcpy(result->Data(), bytes.data(), bytes.size());
    return result;
}

std::int32_t BinaryReader::Read7BitEncodedInt()
{
    std::uint32_t value = 0;
    // Five groups of 7 bits cover the 32 bits, at shifts 0, 7, 14, 21 and 28. AC 02 gives 0x2C,
    // then 2 << 7 is added: 44 + 256 = 300.
    for (int shift = 0; shift < 35; shift += 7)
    {
        std::uint8_t byte = ReadByte();
        value |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0)
            return static_cast<std::int32_t>(value);
    }
    Throw<FormatException>("Too many bytes in what should have been a 7 bit encoded Int32.");
}

Ref<String> BinaryReader::ReadString()
{
    std::int32_t length = Read7BitEncodedInt();
    if (length < 0)
        Throw<IOException>("BinaryReader encountered an invalid string length of " + std::to_string(length) +
                           " characters.");
    std::int64_t left = BytesLeft();
    // Only possible when the stream knows its length; otherwise a length that is too large is
    // found out by ReadExactly in the loop below.
    if (left >= 0 && length > left)
        RaiseEndOfStream();
    std::string text;
    // The text also grows a piece at a time, so a large length on a stream of unknown size costs
    // at most one piece beyond the bytes received. A length of 0 skips the loop and gives an empty
    // string.
    while (static_cast<std::int32_t>(text.size()) < length)
    {
        std::size_t at = text.size();
        text.resize(at + static_cast<std::size_t>(std::min(kPieceSize, length - static_cast<std::int32_t>(at))));
        ReadExactly(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(text.data()) + at, text.size() - at));
    }
    return String::New(text);
}

}  // namespace quarn

QUARN_DEFINE(quarn::BinaryReader);
