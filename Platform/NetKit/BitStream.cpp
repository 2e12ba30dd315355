#include "Platform/NetKit/BitStream.h"

#include <algorithm>
#include <cstring>

namespace NetKit
{
namespace
{
std::uint64_t LowBits(std::uint64_t value, int count)
{
    return count >= 64 ? value : (value & ((std::uint64_t(1) << count) - 1));
}
}  // namespace

BitStream::BitStream(const std::uint8_t* data, std::size_t bytes, bool copy) : m_WriteBit(bytes * 8)
{
    if (copy)
        m_Bytes.assign(data, data + bytes);
    else
        m_Borrowed = data;
}

BitStream::BitStream(const BitStream& other)
    : m_Bytes(other.GetData(), other.GetData() + other.GetNumberOfBytesUsed()), m_WriteBit(other.m_WriteBit),
      m_ReadBit(other.m_ReadBit)
{
}

BitStream& BitStream::operator=(const BitStream& other)
{
    if (this != &other)
    {
        std::vector<std::uint8_t> bytes(other.GetData(), other.GetData() + other.GetNumberOfBytesUsed());
        m_Bytes.swap(bytes);
        m_Borrowed = nullptr;
        m_WriteBit = other.m_WriteBit;
        m_ReadBit = other.m_ReadBit;
    }
    return *this;
}

void BitStream::Reset()
{
    m_Borrowed = nullptr;
    m_Bytes.clear();
    m_WriteBit = 0;
    m_ReadBit = 0;
}

void BitStream::OwnBytes()
{
    if (m_Borrowed == nullptr)
        return;
    m_Bytes.assign(m_Borrowed, m_Borrowed + GetNumberOfBytesUsed());
    m_Borrowed = nullptr;
}

void BitStream::Reserve(std::size_t bits)
{
    const std::size_t bytes = (bits + 7) / 8;
    if (m_Bytes.size() < bytes)
        m_Bytes.resize(std::max(bytes, m_Bytes.size() * 2));
}

void BitStream::WriteUnsigned(std::uint64_t value, int count)
{
    if (count <= 0)
        return;
    count = std::min(count, 64);
    OwnBytes();
    Reserve(m_WriteBit + std::size_t(count));
    value = LowBits(value, count);
    while (count > 0)
    {
        const std::size_t index = m_WriteBit / 8;
        const int used = int(m_WriteBit % 8);
        const int room = 8 - used;
        const int take = std::min(room, count);
        const std::uint8_t chunk = std::uint8_t(LowBits(value >> (count - take), take) << (room - take));
        // The first bits written into a byte replace whatever an earlier,
        // rewound write left there, so unwritten bits always read as zero.
        if (used == 0)
            m_Bytes[index] = chunk;
        else
            m_Bytes[index] = std::uint8_t(m_Bytes[index] | chunk);
        m_WriteBit += std::size_t(take);
        count -= take;
    }
}

std::uint64_t BitStream::PeekUnsigned(std::size_t bit, int count) const
{
    const std::uint8_t* bytes = GetData();
    std::uint64_t value = 0;
    while (count > 0)
    {
        const int used = int(bit % 8);
        const int room = 8 - used;
        const int take = std::min(room, count);
        const std::uint64_t chunk = LowBits(std::uint64_t(bytes[bit / 8]) >> (room - take), take);
        value = (take >= 64 ? 0 : (value << take)) | chunk;
        bit += std::size_t(take);
        count -= take;
    }
    return value;
}

void BitStream::Write(bool value)
{
    WriteUnsigned(value ? 1 : 0, 1);
}

void BitStream::Write(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    WriteUnsigned(bits, 32);
}

void BitStream::Write(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    WriteUnsigned(bits, 64);
}

void BitStream::WriteBytes(const void* data, std::size_t bytes)
{
    if (bytes == 0)
        return;
    const auto* source = static_cast<const std::uint8_t*>(data);
    if (m_WriteBit % 8 == 0)
    {
        OwnBytes();
        Reserve(m_WriteBit + bytes * 8);
        std::memcpy(m_Bytes.data() + m_WriteBit / 8, source, bytes);
        m_WriteBit += bytes * 8;
        return;
    }
    for (std::size_t i = 0; i < bytes; ++i)
        WriteUnsigned(source[i], 8);
}

void BitStream::WriteStreamBits(const BitStream& other, std::size_t bits)
{
    bits = std::min(bits, other.GetNumberOfBitsUsed());
    if (&other == this)
    {
        const BitStream copy(other);
        WriteStreamBits(copy, bits);
        return;
    }
    std::size_t at = 0;
    if (m_WriteBit % 8 == 0)
    {
        WriteBytes(other.GetData(), bits / 8);
        at = bits / 8 * 8;
    }
    for (; at < bits; at += 8)
    {
        const int take = int(std::min<std::size_t>(8, bits - at));
        WriteUnsigned(other.PeekUnsigned(at, take), take);
    }
}

void BitStream::WriteCompressedString(const char* text, std::size_t length)
{
    length = std::min(length, kMaxStringLength);
    bool sevenBits = true;
    for (std::size_t i = 0; i < length; ++i)
        sevenBits = sevenBits && std::uint8_t(text[i]) < 128;
    Write(std::uint16_t(length));
    Write(sevenBits);
    const int width = sevenBits ? 7 : 8;
    for (std::size_t i = 0; i < length; ++i)
        WriteUnsigned(std::uint8_t(text[i]), width);
}

bool BitStream::Read(bool& value)
{
    if (GetNumberOfUnreadBits() < 1)
        return false;
    value = PeekUnsigned(m_ReadBit, 1) != 0;
    m_ReadBit += 1;
    return true;
}

bool BitStream::Read(float& value)
{
    std::uint32_t bits = 0;
    if (!ReadInto(bits, 32))
        return false;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool BitStream::Read(double& value)
{
    std::uint64_t bits = 0;
    if (!ReadInto(bits, 64))
        return false;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool BitStream::ReadBits(std::uint64_t& value, int count)
{
    if (count < 0 || count > 64)
        return false;
    return ReadInto(value, count);
}

bool BitStream::ReadBits(std::uint32_t& value, int count)
{
    if (count < 0 || count > 32)
        return false;
    return ReadInto(value, count);
}

bool BitStream::ReadBytes(void* data, std::size_t bytes)
{
    if (bytes > GetNumberOfUnreadBits() / 8)
        return false;
    auto* target = static_cast<std::uint8_t*>(data);
    if (m_ReadBit % 8 == 0)
    {
        if (bytes != 0)
            std::memcpy(target, GetData() + m_ReadBit / 8, bytes);
        m_ReadBit += bytes * 8;
        return true;
    }
    for (std::size_t i = 0; i < bytes; ++i)
    {
        target[i] = std::uint8_t(PeekUnsigned(m_ReadBit, 8));
        m_ReadBit += 8;
    }
    return true;
}

bool BitStream::ReadCompressedString(std::string& text)
{
    const std::size_t unread = GetNumberOfUnreadBits();
    if (unread < 17)
        return false;
    const std::size_t count = std::size_t(PeekUnsigned(m_ReadBit, 16));
    const int width = PeekUnsigned(m_ReadBit + 16, 1) != 0 ? 7 : 8;
    if (count > (unread - 17) / std::size_t(width))
        return false;
    m_ReadBit += 17;
    const std::size_t kept = std::min(count, kMaxStringLength);
    std::string result(kept, '\0');
    for (std::size_t i = 0; i < kept; ++i)
    {
        result[i] = char(PeekUnsigned(m_ReadBit, width));
        m_ReadBit += std::size_t(width);
    }
    m_ReadBit += (count - kept) * std::size_t(width);
    text.swap(result);
    return true;
}

bool BitStream::IgnoreBits(std::size_t bits)
{
    if (bits > GetNumberOfUnreadBits())
        return false;
    m_ReadBit += bits;
    return true;
}

bool BitStream::SetReadOffset(std::size_t bit)
{
    if (bit > m_WriteBit)
        return false;
    m_ReadBit = bit;
    return true;
}
}  // namespace NetKit
