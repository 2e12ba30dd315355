#pragma once
// The kit's bit stream: a sequence of bits written and read most significant
// first, which is the body of every message the kit carries.
//
// Contract:
// - Layout: bit i of the stream is bit (7 - i % 8) of byte i / 8. Whole
//   values of 8, 16, 32 and 64 bits are written big-endian at the current
//   bit position (no alignment); floats and doubles as their IEEE bits. A
//   bool is one bit. WriteBits writes the low `count` bits of a value, most
//   significant of them first.
// - Reading: every read checks the unread bits first; a read that does not
//   fit returns false, consumes nothing and leaves its output unchanged, so
//   a caller may try a shorter form or stop. Nothing is sized from the
//   stream before the bits that carry it are counted.
// - Compressed strings: a 16-bit character count, one bit that says seven
//   bits per character (every character below 128) rather than eight, then
//   the characters. Writers send at most kMaxStringLength characters; a
//   reader keeps at most as many and skips the rest.
// - A stream made over borrowed bytes reads them in place; the first write
//   copies them into memory of its own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace NetKit
{
class BitStream
{
public:
    static constexpr std::size_t kMaxStringLength = 4096;

    BitStream() = default;
    // A stream over `bytes` bytes, read from the start; `copy` false borrows
    // them (they must outlive the reads).
    BitStream(const std::uint8_t* data, std::size_t bytes, bool copy);
    BitStream(const BitStream& other);
    BitStream& operator=(const BitStream& other);

    // Empties the stream (write and read positions to 0).
    void Reset();
    // Rewinds the read position to the first bit.
    void ResetReadPointer() { m_ReadBit = 0; }
    void ResetWritePointer() { m_WriteBit = 0, m_ReadBit = 0; }

    void Write(bool value);
    void Write(std::uint8_t value) { WriteUnsigned(value, 8); }
    void Write(std::int8_t value) { WriteUnsigned(std::uint8_t(value), 8); }
    void Write(std::uint16_t value) { WriteUnsigned(value, 16); }
    void Write(std::int16_t value) { WriteUnsigned(std::uint16_t(value), 16); }
    void Write(std::uint32_t value) { WriteUnsigned(value, 32); }
    void Write(std::int32_t value) { WriteUnsigned(std::uint32_t(value), 32); }
    void Write(std::uint64_t value) { WriteUnsigned(value, 64); }
    void Write(std::int64_t value) { WriteUnsigned(std::uint64_t(value), 64); }
    void Write(float value);
    void Write(double value);
    // The low `count` (0-64) bits of `value`.
    void WriteBits(std::uint64_t value, int count) { WriteUnsigned(value, count); }
    void WriteBytes(const void* data, std::size_t bytes);
    // The first `bits` bits of `other`, from its start.
    void WriteStreamBits(const BitStream& other, std::size_t bits);
    // Cut at kMaxStringLength characters.
    void WriteCompressedString(const char* text, std::size_t length);
    void WriteCompressedString(const std::string& text) { WriteCompressedString(text.data(), text.size()); }

    bool Read(bool& value);
    bool Read(std::uint8_t& value) { return ReadInto(value, 8); }
    bool Read(std::int8_t& value) { return ReadInto(value, 8); }
    bool Read(std::uint16_t& value) { return ReadInto(value, 16); }
    bool Read(std::int16_t& value) { return ReadInto(value, 16); }
    bool Read(std::uint32_t& value) { return ReadInto(value, 32); }
    bool Read(std::int32_t& value) { return ReadInto(value, 32); }
    bool Read(std::uint64_t& value) { return ReadInto(value, 64); }
    bool Read(std::int64_t& value) { return ReadInto(value, 64); }
    bool Read(float& value);
    bool Read(double& value);
    // `count` (0-64) bits into the low bits of `value`.
    bool ReadBits(std::uint64_t& value, int count);
    bool ReadBits(std::uint32_t& value, int count);
    bool ReadBytes(void* data, std::size_t bytes);
    bool ReadCompressedString(std::string& text);

    bool IgnoreBits(std::size_t bits);
    bool IgnoreBytes(std::size_t bytes) { return IgnoreBits(bytes * 8); }
    bool SetReadOffset(std::size_t bit);

    std::size_t GetNumberOfBitsUsed() const { return m_WriteBit; }
    std::size_t GetNumberOfBytesUsed() const { return (m_WriteBit + 7) / 8; }
    std::size_t GetNumberOfUnreadBits() const { return m_WriteBit - m_ReadBit; }
    std::size_t GetReadOffset() const { return m_ReadBit; }
    // The written bytes (the last one padded with zero bits).
    const std::uint8_t* GetData() const { return m_Borrowed != nullptr ? m_Borrowed : m_Bytes.data(); }

private:
    void WriteUnsigned(std::uint64_t value, int count);
    std::uint64_t PeekUnsigned(std::size_t bit, int count) const;
    template <class T>
    bool ReadInto(T& value, int count)
    {
        if (GetNumberOfUnreadBits() < std::size_t(count))
            return false;
        value = T(PeekUnsigned(m_ReadBit, count));
        m_ReadBit += std::size_t(count);
        return true;
    }
    void OwnBytes();
    void Reserve(std::size_t bits);

    std::vector<std::uint8_t> m_Bytes;
    const std::uint8_t* m_Borrowed = nullptr;
    std::size_t m_WriteBit = 0;
    std::size_t m_ReadBit = 0;
};
}  // namespace NetKit
