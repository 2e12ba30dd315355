/*
 * Gives out pages to several threads without a lock of its own, and cuts pages into records.
 * AllocatePage claims a table slot by raising the page count, then fills it from the spares or the
 * memory manager; ReleaseAll walks those slots, keeps some standard pages as spares and resets the
 * count. A PageBlock only borrows its page, so after ReleaseAll it needs a new one before it
 * appends again.
 */
#include "Runtime/CoreServices/MemoryPools/PageAllocator.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Utilities/Format.h"

PageAllocator::PageAllocator(const char* name, MemoryLabel label) : m_Label(label), m_Name(name) {}

PageAllocator::~PageAllocator()
{
    ReleaseAll();
    // Read only after ReleaseAll, which may have just added pages to the spares.
    const int spares = m_SpareCount.load(std::memory_order_acquire);
    for (int i = 0; i < spares; ++i)
        FreeMemory(m_Spares[i], m_Label);
}

void* PageAllocator::TakeSparePage()
{
    int count = m_SpareCount.load(std::memory_order_acquire);
    while (count > 0)
    {
        // Only takers change the count while pages are handed out, so the
        // thread whose exchange succeeds owns slot count - 1.
        if (m_SpareCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel))
            return m_Spares[count - 1];
    }
    return nullptr;
}

void* PageAllocator::AllocatePage(std::size_t size)
{
    const int index = m_PageCount.fetch_add(1, std::memory_order_acq_rel);
    // A refused call leaves the count raised, which is why ReleaseAll also stops at kMaxPages.
    if (index >= kMaxPages)
    {
        ReportFormat(kModeLimitError, 0, "%s Page Allocator out of memory. Maximum allowed memory: %s", m_Name,
                     FormatBytes(kMaxReportedMemory).c_str());
        return nullptr;
    }
    void* page = size <= kStandardPageSize ? TakeSparePage() : nullptr;
    // Recorded at its full size even for a smaller request, so that ReleaseAll can keep the page
    // as a spare again.
    if (page != nullptr)
        size = kStandardPageSize;
    else
        page = AllocateMemory(size, kPageAlignment, m_Label, 0, __FILE__, __LINE__);
    m_Pages[index] = page;
    m_PageSizes[index] = page != nullptr ? static_cast<std::uint32_t>(size) : 0;
    return page;
}

void PageAllocator::ReleaseAll()
{
    const int count = m_PageCount.load(std::memory_order_acquire);
    int spares = m_SpareCount.load(std::memory_order_acquire);
    for (int i = 0; i < count && i < kMaxPages; ++i)
    {
        if (m_Pages[i] != nullptr && m_PageSizes[i] == kStandardPageSize && spares < kMaxSparePages)
            m_Spares[spares++] = m_Pages[i];
        else
            FreeMemory(m_Pages[i], m_Label);
        m_Pages[i] = nullptr;
    }
    m_SpareCount.store(spares, std::memory_order_release);
    m_PageCount.store(0, std::memory_order_release);
}

bool PageBlock::Init(PageAllocator* allocator)
{
    m_Allocator = allocator;
    return NewPage(kDefaultPageSize);
}

bool PageBlock::NewPage(std::size_t size)
{
    m_Page = static_cast<unsigned char*>(m_Allocator->AllocatePage(size));
    m_Used = 0;
    // After a failure the null page and zero capacity make the next Append ask for a page again.
    m_Capacity = m_Page != nullptr ? static_cast<std::uint32_t>(size) : 0;
    return m_Page != nullptr;
}

void* PageBlock::Append(std::size_t size)
{
    // A record of 13 bytes takes 16; with only 8 left it opens a new page and the old tail stays
    // unused.
    const std::size_t rounded = (size + 7) & ~std::size_t(7);
    if (m_Page == nullptr || m_Capacity - m_Used < rounded)
    {
        // The counters are 32 bits wide, so a longer record is refused. One of 40000 bytes gets a
        // page of just that size and fills it.
        if (rounded > UINT32_MAX || !NewPage(rounded > kDefaultPageSize ? rounded : kDefaultPageSize))
            return nullptr;
    }
    void* record = m_Page + m_Used;
    m_Used += static_cast<std::uint32_t>(rounded);
    return record;
}
