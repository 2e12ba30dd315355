/*
 * Keeps the installed allocator and error handler in two process-wide atomic pointers, and
 * implements the heap allocator and memory stream behind the kit's interfaces. AlignedMalloc and
 * AlignedFree look the allocator up on each call, so a block has to be freed while the allocator
 * that made it is still installed. The stream works on its own copy of the bytes, with one
 * position shared by reads and writes.
 */
#include "Platform/GIKit/GeoCore.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Geo
{
namespace
{
AnsiAllocator s_AnsiAllocator;
std::atomic<IGeoMemoryAllocator*> s_Allocator{nullptr};
std::atomic<ErrorHandler> s_ErrorHandler{nullptr};
}  // namespace

void GeoGuidToString(const GeoGuid& id, char (&text)[33])
{
    static const char kDigits[] = "0123456789abcdef";
    uint8_t bytes[16];
    // Copying the raw bytes keeps memory order, so on a little-endian machine A = 1 starts the
    // text with "01".
    std::memcpy(bytes, &id, 16);
    for (int i = 0; i < 16; ++i)
    {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    text[32] = 0;
}

void* AnsiAllocator::Allocate(size_t size, size_t alignment, const char*)
{
    // aligned_alloc wants a size that is a multiple of the alignment.
    const size_t rounded = (size + alignment - 1) / alignment * alignment;
    // A size near the top of size_t wraps to a small sum above and is caught here. Otherwise 20
    // bytes at alignment 16 become 32, and a zero size still takes one alignment unit.
    if (rounded < size)
        return nullptr;
    return std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
}

void AnsiAllocator::Free(void* block, const char*)
{
    std::free(block);
}

void SetMemoryAllocator(IGeoMemoryAllocator* allocator)
{
    // Release pairs with the acquire in GetMemoryAllocator, so a thread that sees the pointer also
    // sees the allocator's finished construction.
    s_Allocator.store(allocator, std::memory_order_release);
}

IGeoMemoryAllocator& GetMemoryAllocator()
{
    IGeoMemoryAllocator* allocator = s_Allocator.load(std::memory_order_acquire);
    return allocator != nullptr ? *allocator : s_AnsiAllocator;
}

void SetErrorHandler(ErrorHandler handler)
{
    s_ErrorHandler.store(handler, std::memory_order_release);
}

void ReportError(const char* message)
{
    if (ErrorHandler handler = s_ErrorHandler.load(std::memory_order_acquire))
        handler(message);
    else
        std::fprintf(stderr, "%s\n", message);
}

bool IGeoInputStream::ReadAll(std::vector<uint8_t>& out)
{
    uint8_t block[1024];
    while (!IsEof())
    {
        const size_t read = Read(block, 1, sizeof(block));
        out.insert(out.end(), block, block + read);
        if (!IsOk())
            return false;
    }
    return true;
}

GeoMemoryStream::GeoMemoryStream(const void* bytes, size_t size)
    : m_Bytes(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size)
{
}

size_t GeoMemoryStream::Read(void* destination, size_t size, size_t count)
{
    if (size == 0 || count == 0)
        return 0;
    const uint64_t available = m_Position < m_Bytes.size() ? m_Bytes.size() - m_Position : 0;
    size_t elements = count;
    // Dividing avoids an overflow of size * count. With 10 bytes left, a request for three 4-byte
    // elements delivers two.
    if (count > available / size)
    {
        elements = size_t(available / size);
        m_IsOk = false;
    }
    if (elements != 0)
        std::memcpy(destination, m_Bytes.data() + m_Position, elements * size);
    if (elements == count)
        m_Position += uint64_t(elements) * size;
    return elements;
}

bool GeoMemoryStream::Seek(int64_t position)
{
    if (position < 0)
        return false;
    m_Position = uint64_t(position);
    return true;
}

size_t GeoMemoryStream::Write(const void* source, size_t size, size_t count)
{
    const size_t total = size * count;
    if (total == 0)
        return count;
    // After a seek past the end, the gap before the new data is filled with zeros.
    if (m_Position > m_Bytes.size())
        m_Bytes.resize(m_Position, 0);
    const size_t end = size_t(m_Position) + total;
    if (end > m_Bytes.size())
        m_Bytes.resize(end);
    std::memcpy(m_Bytes.data() + m_Position, source, total);
    m_Position = end;
    return count;
}
}  // namespace Geo
