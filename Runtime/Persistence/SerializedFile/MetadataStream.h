#pragma once
// Byte streams over a serialized file's metadata block, in the file's byte
// order: MetadataReader for the reader, MetadataWriter for the writer.
//
// MetadataReader never reads outside [begin, end): every read checks the
// bytes left first; a read that does not fit fails the stream, yields zero
// values and leaves the position where it was. Once failed, every further
// read fails too, so a parser may read a whole record and test Failed()
// once. Counts taken from the data are checked with HasRoomFor before they
// size anything.
//
// Alignment is counted from the start of the block.

#include <cstdint>
#include <cstring>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Strings/CoreString.h"

namespace metadata_detail
{
template <class T>
T SwapBytes(T value)
{
    if constexpr (sizeof(T) == 2)
        return T(__builtin_bswap16(uint16_t(value)));
    else if constexpr (sizeof(T) == 4)
        return T(__builtin_bswap32(uint32_t(value)));
    else if constexpr (sizeof(T) == 8)
        return T(__builtin_bswap64(uint64_t(value)));
    else
        return value;
}
}  // namespace metadata_detail

class MetadataReader
{
public:
    MetadataReader(const uint8_t* begin, const uint8_t* end, bool swap)
        : m_Begin(begin), m_Cursor(begin), m_End(end), m_Swap(swap)
    {
    }

    bool Failed() const { return m_Failed; }
    void Fail() { m_Failed = true; }
    size_t Position() const { return size_t(m_Cursor - m_Begin); }
    size_t BytesLeft() const { return size_t(m_End - m_Cursor); }
    bool AtEnd() const { return m_Cursor == m_End; }
    bool IsSwapped() const { return m_Swap; }
    // The cursor for readers of embedded blobs (type trees); Advance moves it
    // to where such a reader stopped.
    const uint8_t*& Cursor() { return m_Cursor; }
    const uint8_t* End() const { return m_End; }

    // True when `count` records of at least `minimumSize` bytes can follow;
    // fails the stream otherwise (negative counts included).
    bool HasRoomFor(int64_t count, size_t minimumSize)
    {
        if (m_Failed || count < 0 || uint64_t(count) > BytesLeft() / (minimumSize == 0 ? 1 : minimumSize))
            m_Failed = true;
        return !m_Failed;
    }

    template <class T>
    T Read()
    {
        T value{};
        if (!Take(&value, sizeof(T)))
            return T{};
        return m_Swap ? metadata_detail::SwapBytes(value) : value;
    }

    void ReadBytes(void* destination, size_t size)
    {
        if (!Take(destination, size))
            std::memset(destination, 0, size);
    }

    // Four UInt32 (script ids, type hashes, GUIDs), each in the file's order.
    void ReadWords4(uint32_t words[4])
    {
        for (int i = 0; i < 4; ++i)
            words[i] = Read<uint32_t>();
    }

    void Skip(size_t size)
    {
        if (m_Failed || size > BytesLeft())
            m_Failed = true;
        else
            m_Cursor += size;
    }

    void Align()
    {
        const size_t padding = (4 - Position() % 4) % 4;
        Skip(padding);
    }

    // A zero-terminated string that must end inside the block.
    core::string ReadString()
    {
        // No bytes left (an empty stream may have no buffer at all): no
        // terminator either.
        if (m_Failed || BytesLeft() == 0)
        {
            m_Failed = true;
            return core::string();
        }
        const void* zero = std::memchr(m_Cursor, 0, BytesLeft());
        if (zero == nullptr)
        {
            m_Failed = true;
            return core::string();
        }
        const uint8_t* stop = static_cast<const uint8_t*>(zero);
        core::string text(reinterpret_cast<const char*>(m_Cursor), size_t(stop - m_Cursor));
        m_Cursor = stop + 1;
        return text;
    }

private:
    bool Take(void* destination, size_t size)
    {
        if (m_Failed || size > BytesLeft())
        {
            m_Failed = true;
            return false;
        }
        if (size == 0)
            return true;
        std::memcpy(destination, m_Cursor, size);
        m_Cursor += size;
        return true;
    }

    const uint8_t* m_Begin;
    const uint8_t* m_Cursor;
    const uint8_t* m_End;
    bool m_Swap;
    bool m_Failed = false;
};

class MetadataWriter
{
public:
    MetadataWriter(dynamic_array<uint8_t>& out, bool swap) : m_Out(out), m_Start(out.size()), m_Swap(swap) {}

    size_t Position() const { return m_Out.size() - m_Start; }
    bool IsSwapped() const { return m_Swap; }
    dynamic_array<uint8_t>& Buffer() { return m_Out; }

    template <class T>
    void Write(T value)
    {
        if (m_Swap)
            value = metadata_detail::SwapBytes(value);
        WriteBytes(&value, sizeof(T));
    }

    void WriteBytes(const void* data, size_t size)
    {
        const size_t at = m_Out.size();
        m_Out.resize_uninitialized(at + size);
        if (size != 0)
            std::memcpy(m_Out.data() + at, data, size);
    }

    void WriteWords4(const uint32_t words[4])
    {
        for (int i = 0; i < 4; ++i)
            Write<uint32_t>(words[i]);
    }

    void WriteString(const core::string& text) { WriteBytes(text.c_str(), text.size() + 1); }

    void Align()
    {
        while (Position() % 4 != 0)
            Write<uint8_t>(0);
    }

private:
    dynamic_array<uint8_t>& m_Out;
    size_t m_Start;
    bool m_Swap;
};
