#pragma once
// The kit's readers and writers of framed blocks (inside the kit only).
//
// BlockReader's failure is sticky: read a whole record, then test Ok() once.
// A block's stated length is checked against kMaxBlockLength and against the
// bytes the stream still holds before its memory is allocated: the stream
// interface has no size, so the reader seeks to the block's last byte and
// reads it (a stream that does not hold it turns bad), then seeks back. A
// skipped section is checked the same way, so a truncated file is refused
// whichever of its sections are loaded.

#include <cstdint>
#include <cstring>

#include "Platform/GIKit/EnlightenData.h"
#include "Platform/GIKit/GeoCore.h"

namespace Enlighten::kit_io
{
class BlockReader
{
public:
    explicit BlockReader(Geo::IGeoInputStream& stream) : m_Stream(stream) {}

    bool Ok() const { return !m_Failed; }

    void ReadBytes(void* destination, size_t size)
    {
        if (m_Failed || size == 0)
            return;
        if (m_Stream.Read(destination, size, 1) != 1)
            m_Failed = true;
    }
    template <class T>
    void ReadValue(T& value)
    {
        ReadBytes(&value, sizeof(T));
    }

    // u16 tag, u16 flags, u32 length, then the bytes: loaded into a new block
    // (alignment 16) when `load`, else skipped.
    void ReadBlock(DataBlock& block, bool load)
    {
        ReadValue(block.tag);
        ReadValue(block.flags);
        ReadValue(block.length);
        ReadBody(block, load);
    }

    // A section that must carry the tag `mask`; loaded when the mask is asked for.
    void ReadSection(DataBlock& block, uint16_t mask, uint32_t sectionMask)
    {
        ReadBlock(block, (sectionMask & mask) != 0);
        if (!m_Failed && block.tag != mask)
            m_Failed = true;
        if (m_Failed)
            Free(block);
    }

    // u32 length, then the bytes, always loaded.
    void ReadLengthAndBytes(DataBlock& block)
    {
        ReadValue(block.length);
        ReadBody(block, true);
    }

private:
    void ReadBody(DataBlock& block, bool load)
    {
        block.data = nullptr;
        if (m_Failed)
            return;
        if (block.length > kMaxBlockLength || !StreamHolds(block.length))
        {
            m_Failed = true;
            return;
        }
        if (!load)
        {
            m_Stream.Seek(m_Stream.Tell() + int64_t(block.length));
            return;
        }
        if (block.length == 0)
            return;
        block.data = Geo::AlignedMalloc(block.length, 16, "GI kit data block");
        if (block.data == nullptr)
        {
            m_Failed = true;
            return;
        }
        ReadBytes(block.data, block.length);
        if (m_Failed)
            Free(block);
    }

    bool StreamHolds(uint32_t length)
    {
        if (length == 0)
            return true;
        const int64_t start = m_Stream.Tell();
        uint8_t last = 0;
        const bool holds = m_Stream.Seek(start + int64_t(length) - 1) && m_Stream.Read(&last, 1, 1) == 1;
        m_Stream.Seek(start);
        return holds;
    }

    static void Free(DataBlock& block)
    {
        Geo::AlignedFree(block.data, "GI kit data block");
        block.data = nullptr;
    }

    Geo::IGeoInputStream& m_Stream;
    bool m_Failed = false;
};

class BlockWriter
{
public:
    explicit BlockWriter(Geo::IGeoStream& stream) : m_Stream(stream) {}

    bool Ok() const { return !m_Failed && m_Stream.IsOk(); }

    void WriteBytes(const void* source, size_t size)
    {
        if (m_Failed || size == 0)
            return;
        if (m_Stream.Write(source, size, 1) != 1)
            m_Failed = true;
    }
    template <class T>
    void WriteValue(const T& value)
    {
        WriteBytes(&value, sizeof(T));
    }
    void WriteBlock(const DataBlock& block)
    {
        WriteValue(block.tag);
        WriteValue(block.flags);
        WriteBody(block);
    }
    // A section under its mask (a section that was skipped when read is
    // written empty).
    void WriteSection(const DataBlock& block, uint16_t mask)
    {
        DataBlock written = block;
        written.tag = mask;
        if (written.data == nullptr)
            written.length = 0;
        WriteBlock(written);
    }
    void WriteLengthAndBytes(const DataBlock& block) { WriteBody(block); }

private:
    void WriteBody(const DataBlock& block)
    {
        const uint32_t length = block.data != nullptr ? block.length : 0;
        WriteValue(length);
        WriteBytes(block.data, length);
    }

    Geo::IGeoStream& m_Stream;
    bool m_Failed = false;
};
}  // namespace Enlighten::kit_io
