#pragma once
// PageAllocator and PageBlock: append-only record streams (such as the
// renderer's node queues) written page by page.
//
// Contract:
// - A PageAllocator hands out up to 8192 pages (128-byte aligned, under its
//   label) and keeps them until ReleaseAll() or its destruction. ReleaseAll
//   keeps up to kMaxSparePages pages of the standard size (32768 bytes) as
//   spares that later requests of at most that size reuse, so a steady
//   per-frame stream writes to memory already mapped instead of faulting in
//   fresh pages every frame; the destructor frees them. A further
//   page is refused with "<name> Page Allocator out of memory. Maximum allowed
//   memory: 256.0 MB" and null; earlier pages stay valid.
// - AllocatePage() may be called from several threads at once; ReleaseAll()
//   only while no thread allocates.
// - A PageBlock is one writer's current page: Init() takes a first page of
//   32768 bytes, Append() hands out records of n bytes (rounded up to 8),
//   starting a new page (32768 bytes, or the record's size if larger) when
//   the current one lacks room. Each PageBlock belongs to one thread.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Memory/MemoryLabels.h"

class PageAllocator
{
public:
    static constexpr int kMaxPages = 8192;
    static constexpr std::size_t kPageAlignment = 128;
    // The page table's reach as the out-of-memory report states it.
    static constexpr std::int64_t kMaxReportedMemory = 268435456;
    static constexpr std::uint32_t kStandardPageSize = 32768;
    static constexpr int kMaxSparePages = 256;

    // The name is not copied: it must outlive the allocator.
    PageAllocator(const char* name, MemoryLabel label);
    ~PageAllocator();
    PageAllocator(const PageAllocator&) = delete;
    PageAllocator& operator=(const PageAllocator&) = delete;

    void* AllocatePage(std::size_t size);
    void ReleaseAll();

    // Pages asked for since the last ReleaseAll (refused ones included).
    int GetPageCount() const { return m_PageCount.load(std::memory_order_acquire); }
    // Standard-size pages kept for reuse.
    int GetSparePageCount() const { return m_SpareCount.load(std::memory_order_acquire); }
    const char* GetName() const { return m_Name; }

private:
    // Takes a spare page (several threads may at once), or null.
    void* TakeSparePage();

    MemoryLabel m_Label;
    const char* m_Name;
    void* m_Pages[kMaxPages] = {};
    std::uint32_t m_PageSizes[kMaxPages] = {};
    std::atomic<int> m_PageCount{0};
    void* m_Spares[kMaxSparePages] = {};
    std::atomic<int> m_SpareCount{0};
};

struct PageBlock
{
    static constexpr std::uint32_t kDefaultPageSize = PageAllocator::kStandardPageSize;

    unsigned char* m_Page = nullptr;
    std::uint32_t m_Used = 0;
    std::uint32_t m_Capacity = 0;
    PageAllocator* m_Allocator = nullptr;

    // False when the first page could not be had.
    bool Init(PageAllocator* allocator);
    bool NewPage(std::size_t size);
    // A record of size bytes (rounded up to 8), or null when no page could
    // be had for it.
    void* Append(std::size_t size);
};
