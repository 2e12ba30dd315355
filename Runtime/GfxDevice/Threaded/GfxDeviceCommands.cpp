#include "Runtime/GfxDevice/Threaded/GfxDeviceCommands.h"

#include <algorithm>
#include <iterator>
#include <limits>

bool IsGfxCommandId(std::uint32_t id)
{
    return std::binary_search(std::begin(gfx_command_detail::kIds), std::end(gfx_command_detail::kIds), id);
}

namespace
{
// Items above this size are refused: they could never pass through a stream
// whose positions are 32-bit.
constexpr std::size_t kMaxItemSize = std::numeric_limits<std::int32_t>::max() / 2;

std::uint32_t RoundUp4(std::size_t size)
{
    return static_cast<std::uint32_t>((size + 3) & ~std::size_t(3));
}
}  // namespace

std::uint8_t* GfxCommandWriter::Reserve(std::size_t size, std::uint32_t alignment)
{
    if (size > kMaxItemSize)
        return nullptr;
    if (alignment >= 8 && (m_Stream.GetWritePosition() & 7) != 0)
        Word(0);
    const std::uint32_t rounded = RoundUp4(size);
    // An item that does not fit where the writer stands may have to wait for
    // the reader: everything written before it must be visible first, or
    // both sides would wait for each other.
    const std::uint32_t start =
        (m_Stream.GetWritePosition() + (alignment >= 8 ? 7u : 3u)) & ~(alignment >= 8 ? 7u : 3u);
    if (std::uint64_t(start) + rounded > m_Stream.GetWriteLimit())
        m_Stream.WriteSubmitData();
    auto* destination = static_cast<std::uint8_t*>(m_Stream.GetWritePointer(rounded, alignment >= 8 ? 8 : 4));
    if (destination != nullptr && rounded != size)
        std::memset(destination + size, 0, rounded - size);
    return destination;
}

void GfxCommandWriter::ItemThroughReserve(const void* data, std::size_t size, std::uint32_t alignment)
{
    if (size == 0)
        return;
    if (std::uint8_t* destination = Reserve(size, alignment))
        std::memcpy(destination, data, size);
}

const void* GfxCommandReader::ItemThroughStream(std::size_t size, std::uint32_t alignment)
{
    if (size == 0 || m_Failed)
        return nullptr;
    if (size > kMaxItemSize)
    {
        m_Failed = true;
        return nullptr;
    }
    if (alignment >= 8 && (m_Stream.GetReadPosition() & 7) != 0)
        if (m_Stream.GetReadPointer(4, 4) == nullptr)
        {
            m_Failed = true;
            return nullptr;
        }
    const void* source = m_Stream.GetReadPointer(RoundUp4(size), alignment >= 8 ? 8 : 4);
    if (source == nullptr)
        m_Failed = true;
    return source;
}
