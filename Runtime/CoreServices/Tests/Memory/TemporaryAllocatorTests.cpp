// The temporary allocators: StackAllocator, TLSAllocator and
// ThreadsafeLinearAllocator, on a private memory manager.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Memory/Allocators/StackAllocator.h"
#include "Runtime/CoreServices/Memory/Allocators/TLSAllocator.h"
#include "Runtime/CoreServices/Memory/Allocators/ThreadsafeLinearAllocator.h"
#include "Runtime/CoreServices/Tests/Memory/PrivateMemoryManager.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"

namespace temporary_allocator_tests
{
std::uintptr_t Address(const void* ptr)
{
    return reinterpret_cast<std::uintptr_t>(ptr);
}

std::string PointerText(const void* ptr)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%p", ptr);
    return text;
}

// --- StackAllocator -----------------------------------------------------------------

class StackAllocatorTest : public ::testing::Test
{
protected:
    PrivateMemoryManager manager;
    StackAllocator stack{*manager, 4096, kMemTempJobAlloc, "ALLOC_TEMP_THREAD"};
};

TEST_F(StackAllocatorTest, AllocationsSitOneAfterTheOtherBehindTheirHeaders)
{
    char* a = static_cast<char*>(stack.Allocate(20, 16));
    char* b = static_cast<char*>(stack.Allocate(20, 16));
    char* c = static_cast<char*>(stack.Allocate(10, 64));
    ASSERT_NE(a, nullptr);
    // a's end (20 bytes) rounded to 16, plus b's 16-byte header.
    EXPECT_EQ(b, a + 32 + 16);
    EXPECT_EQ(Address(c) % 64, 0u);
    EXPECT_EQ(stack.GetTop(), c);
    EXPECT_EQ(stack.GetAllocationCount(), 3);
    EXPECT_EQ(stack.GetUsedBytes(), 50u);
    EXPECT_EQ(stack.GetOverheadBytes(), 48u);
    EXPECT_EQ(stack.GetReservedBytes(), 4096u);
    EXPECT_EQ(stack.GetPtrSize(b), 20u);
    stack.Deallocate(c);
    stack.Deallocate(b);
    stack.Deallocate(a);
    EXPECT_EQ(stack.GetTop(), nullptr);
    EXPECT_EQ(stack.GetUsedBytes(), 0u);
    EXPECT_EQ(stack.GetOverheadBytes(), 0u);
    EXPECT_EQ(stack.GetPeakUsedBytes(), 50u);
    // Empty again: the next allocation starts where the first did.
    EXPECT_EQ(stack.Allocate(20, 16), a);
}

TEST_F(StackAllocatorTest, OutOfOrderFreesComeBackWhenTheTopGoes)
{
    void* first = stack.Allocate(100, 16);
    void* second = stack.Allocate(100, 16);
    void* third = stack.Allocate(100, 16);
    stack.Deallocate(second);
    EXPECT_EQ(stack.GetTop(), third);
    EXPECT_EQ(stack.GetAllocationCount(), 2);
    EXPECT_EQ(stack.GetUsedBytes(), 200u);
    stack.Deallocate(second);  // a second free changes nothing
    EXPECT_EQ(stack.GetAllocationCount(), 2);
    stack.Deallocate(third);
    EXPECT_EQ(stack.GetTop(), first);
    // The space of second and third is free again.
    EXPECT_EQ(stack.Allocate(100, 16), second);
}

TEST_F(StackAllocatorTest, WhatDoesNotFitGoesToTheFallbackLabel)
{
    BaseAllocator* tempJob = manager.Find("ALLOC_TEMP_JOB");
    const int before = tempJob->GetAllocationCount();
    char* inside = static_cast<char*>(stack.Allocate(3000, 16));
    char* spilled = static_cast<char*>(stack.Allocate(3000, 16));
    ASSERT_NE(spilled, nullptr);
    EXPECT_FALSE(stack.IsInBlock(spilled));
    EXPECT_EQ(tempJob->GetAllocationCount(), before + 1);
    EXPECT_TRUE(stack.Contains(spilled));  // the fallback's answer
    EXPECT_EQ(stack.GetPtrSize(spilled), 3000u);
    // Resized and freed there too, through the stack allocator.
    std::memcpy(spilled, "spill", 6);
    spilled = static_cast<char*>(stack.Reallocate(spilled, 5000, 16));
    EXPECT_STREQ(spilled, "spill");
    EXPECT_TRUE(stack.TryDeallocate(spilled));
    EXPECT_EQ(tempJob->GetAllocationCount(), before);
    EXPECT_EQ(stack.GetAllocationCount(), 1);
    stack.Deallocate(inside);
}

TEST_F(StackAllocatorTest, ReallocateInPlaceWherePossible)
{
    char* low = static_cast<char*>(stack.Allocate(64, 16));
    char* top = static_cast<char*>(stack.Allocate(64, 16));
    std::memset(top, 't', 64);
    // The top grows into the free space behind it.
    EXPECT_EQ(stack.Reallocate(top, 1000, 16), top);
    EXPECT_EQ(stack.GetUsedBytes(), 1064u);
    EXPECT_EQ(stack.GetPeakUsedBytes(), 1064u);
    EXPECT_EQ(stack.GetAllocationCount(), 2);
    // Not past the end of the block: then it moves out.
    char* moved = static_cast<char*>(stack.Reallocate(top, 8000, 16));
    EXPECT_FALSE(stack.IsInBlock(moved));
    EXPECT_EQ(moved[63], 't');
    // Below the top, an allocation shrinks in place but moves to grow.
    char* above = static_cast<char*>(stack.Allocate(16, 16));
    EXPECT_EQ(stack.Reallocate(low, 32, 16), low);
    std::memset(low, 'l', 32);
    char* lowGrown = static_cast<char*>(stack.Reallocate(low, 200, 16));
    EXPECT_NE(lowGrown, low);
    EXPECT_TRUE(stack.IsInBlock(lowGrown));
    EXPECT_EQ(lowGrown[31], 'l');
    // A stricter alignment than the block has moves it.
    char* wide = static_cast<char*>(stack.Reallocate(lowGrown, 200, 256));
    EXPECT_EQ(Address(wide) % 256, 0u);
    EXPECT_EQ(wide[0], 'l');
    stack.Deallocate(moved);
    stack.Deallocate(wide);
    stack.Deallocate(above);
    EXPECT_EQ(stack.GetAllocationCount(), 0);
    EXPECT_EQ(stack.GetTop(), nullptr);
}

TEST_F(StackAllocatorTest, ContainsWhileLiveOnly)
{
    int onStack = 0;
    EXPECT_FALSE(stack.Contains(&onStack));
    void* ptr = stack.Allocate(16, 16);
    EXPECT_TRUE(stack.Contains(ptr));
    stack.Deallocate(ptr);
    EXPECT_FALSE(stack.Contains(ptr));
}

// Frees in every order that matters, over allocations with and without
// padding: the figures follow the live set, the free position is the end of
// the newest live allocation, and the empty stack starts at the bottom again.
TEST_F(StackAllocatorTest, FreesInAnyOrderGiveTheSpaceBackWhenTheTopGoes)
{
    struct Request
    {
        std::size_t size;
        int alignment;
    };
    const Request requests[] = {{40, 16}, {100, 64}, {1, 16}, {70, 256}, {16, 16}};
    constexpr int kCount = 5;
    const int orders[][kCount] = {
        {4, 3, 2, 1, 0}, {0, 1, 2, 3, 4}, {1, 3, 4, 2, 0}, {2, 0, 4, 1, 3}, {3, 1, 0, 4, 2}, {4, 0, 3, 2, 1},
    };
    for (const auto& order : orders)
    {
        SCOPED_TRACE(::testing::Message() << "order " << order[0] << order[1] << order[2] << order[3] << order[4]);
        unsigned char* blocks[kCount];
        for (int i = 0; i < kCount; ++i)
        {
            blocks[i] = static_cast<unsigned char*>(stack.Allocate(requests[i].size, requests[i].alignment));
            ASSERT_TRUE(stack.IsInBlock(blocks[i]));
            EXPECT_EQ(Address(blocks[i]) % static_cast<std::uintptr_t>(requests[i].alignment), 0u);
            std::memset(blocks[i], 0x50 + i, requests[i].size);
        }
        bool live[kCount] = {true, true, true, true, true};
        for (int step = 0; step < kCount; ++step)
        {
            const int freed = order[step];
            stack.Deallocate(blocks[freed]);
            stack.Deallocate(blocks[freed]);  // a second free changes nothing
            live[freed] = false;
            int count = 0;
            std::size_t used = 0;
            int newest = -1;
            for (int i = 0; i < kCount; ++i)
            {
                if (!live[i])
                    continue;
                ++count;
                used += requests[i].size;
                newest = i;
                EXPECT_EQ(blocks[i][requests[i].size - 1], 0x50 + i) << "block " << i;
            }
            EXPECT_EQ(stack.GetAllocationCount(), count);
            EXPECT_EQ(stack.GetUsedBytes(), used);
            EXPECT_EQ(stack.GetOverheadBytes(), 16u * static_cast<std::size_t>(count));
            EXPECT_EQ(stack.GetTop(), newest < 0 ? nullptr : blocks[newest]);
            // The next allocation starts right after the newest live one.
            unsigned char* probe = static_cast<unsigned char*>(stack.Allocate(8, 16));
            const std::uintptr_t expected =
                newest < 0 ? Address(blocks[0])
                           : ((Address(blocks[newest]) + requests[newest].size + 15) & ~std::uintptr_t(15)) + 16;
            EXPECT_EQ(Address(probe), expected);
            stack.Deallocate(probe);
        }
        EXPECT_EQ(stack.GetTop(), nullptr);
        EXPECT_EQ(stack.Allocate(40, 16), blocks[0]);
        stack.Deallocate(blocks[0]);
    }
    // The highest figure: everything but the 1-byte block, plus a probe.
    EXPECT_EQ(stack.GetPeakUsedBytes(), 40u + 100 + 70 + 16 + 8);
}

TEST_F(StackAllocatorTest, ResizedAllocationsGiveBackWhatTheyHoldNow)
{
    // The top grows in place, and its pop gives back the grown space.
    char* low = static_cast<char*>(stack.Allocate(32, 16));
    char* top = static_cast<char*>(stack.Allocate(32, 16));
    EXPECT_EQ(stack.Reallocate(top, 2000, 16), top);
    EXPECT_EQ(stack.GetPtrSize(top), 2000u);
    char* above = static_cast<char*>(stack.Allocate(16, 16));
    EXPECT_EQ(above, top + 2000 + 16);
    stack.Deallocate(above);
    // Shrunk in place: the next allocation follows the smaller size.
    EXPECT_EQ(stack.Reallocate(top, 20, 16), top);
    EXPECT_EQ(stack.Allocate(16, 16), top + 32 + 16);
    stack.Deallocate(top + 32 + 16);
    // A shrunk allocation below the top, freed out of order, then the top.
    EXPECT_EQ(stack.Reallocate(low, 8, 16), low);
    EXPECT_EQ(stack.GetUsedBytes(), 8u + 20);
    stack.Deallocate(low);
    EXPECT_EQ(stack.GetTop(), top);
    stack.Deallocate(top);
    EXPECT_EQ(stack.GetTop(), nullptr);
    EXPECT_EQ(stack.GetUsedBytes(), 0u);
    EXPECT_EQ(stack.Allocate(16, 16), low);
    stack.Deallocate(low);

    // An aligned top (with padding before its header) resized in place and
    // freed: the padding comes back too.
    char* first = static_cast<char*>(stack.Allocate(24, 16));
    char* wide = static_cast<char*>(stack.Reallocate(nullptr, 100, 128));
    EXPECT_EQ(Address(wide) % 128, 0u);
    EXPECT_EQ(stack.Reallocate(wide, 300, 128), wide);
    EXPECT_EQ(stack.Reallocate(wide, 50, 16), wide);
    stack.Deallocate(wide);
    EXPECT_EQ(stack.Allocate(16, 16), first + 32 + 16);
    stack.Deallocate(first + 32 + 16);
    stack.Deallocate(first);
    EXPECT_EQ(stack.GetAllocationCount(), 0);
    EXPECT_EQ(stack.Allocate(16, 16), first);
    stack.Deallocate(first);
}

TEST_F(StackAllocatorTest, CountsStayExactWhenTopsAbovePaddedOrShrunkAllocationsGo)
{
    // Each case puts one allocation at the bottom (shrunk after the others
    // are made, or padded by an alignment), then pops the two above it and
    // itself newest first, checking the count and used bytes after each pop.
    struct Case
    {
        const char* name;
        int bottomAlignment;
        std::size_t bottomSizeAfter;  // the bottom's size once the others exist
    };
    const Case cases[] = {
        {"shrunk below the top", 16, 40},
        {"padded", 128, 100},
        {"padded and shrunk", 128, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        char* bottom = static_cast<char*>(stack.Allocate(100, c.bottomAlignment));
        char* middle = static_cast<char*>(stack.Allocate(50, 16));
        char* top = static_cast<char*>(stack.Allocate(30, 16));
        if (c.bottomSizeAfter != 100)
        {
            ASSERT_EQ(stack.Reallocate(bottom, c.bottomSizeAfter, 16), bottom);
        }
        EXPECT_EQ(stack.GetUsedBytes(), c.bottomSizeAfter + 50 + 30);
        stack.Deallocate(top);
        EXPECT_EQ(stack.GetAllocationCount(), 2);
        EXPECT_EQ(stack.GetUsedBytes(), c.bottomSizeAfter + 50);
        stack.Deallocate(middle);
        EXPECT_EQ(stack.GetAllocationCount(), 1);
        EXPECT_EQ(stack.GetUsedBytes(), c.bottomSizeAfter);
        stack.Deallocate(bottom);
        EXPECT_EQ(stack.GetAllocationCount(), 0);
        EXPECT_EQ(stack.GetUsedBytes(), 0u);
        EXPECT_EQ(stack.GetTop(), nullptr);
        // Back to the plain state: a new pair pops to zero and starts at the
        // block's first allocation again.
        char* again = static_cast<char*>(stack.Allocate(64, 16));
        EXPECT_EQ(stack.GetUsedBytes(), 64u);
        stack.Deallocate(again);
        EXPECT_EQ(stack.GetUsedBytes(), 0u);
    }
}

TEST_F(StackAllocatorTest, AfterSpillingToTheFallbackTheBlockServesAgain)
{
    BaseAllocator* tempJob = manager.Find("ALLOC_TEMP_JOB");
    const int before = tempJob->GetAllocationCount();
    char* bottom = static_cast<char*>(stack.Allocate(1000, 16));
    char* hole = static_cast<char*>(stack.Allocate(1000, 16));
    char* top = static_cast<char*>(stack.Allocate(1000, 16));
    stack.Deallocate(hole);  // out of order: its space stays taken
    char* spilled = static_cast<char*>(stack.Allocate(1500, 16));
    ASSERT_NE(spilled, nullptr);
    EXPECT_FALSE(stack.IsInBlock(spilled));
    EXPECT_EQ(tempJob->GetAllocationCount(), before + 1);
    // The in-block top grows past the block: it moves to the fallback.
    std::memset(top, 'k', 1000);
    char* movedTop = static_cast<char*>(stack.Reallocate(top, 5000, 16));
    EXPECT_FALSE(stack.IsInBlock(movedTop));
    EXPECT_EQ(movedTop[999], 'k');
    // Moving the top out popped it and the hole below: the block serves again.
    EXPECT_EQ(stack.GetTop(), bottom);
    char* back = static_cast<char*>(stack.Allocate(1500, 16));
    EXPECT_EQ(back, hole);
    stack.Deallocate(spilled);
    stack.Deallocate(movedTop);
    EXPECT_EQ(tempJob->GetAllocationCount(), before);
    stack.Deallocate(back);
    stack.Deallocate(bottom);
    EXPECT_EQ(stack.GetAllocationCount(), 0);
    EXPECT_EQ(stack.Allocate(3000, 16), bottom);
    stack.Deallocate(bottom);
}

// Mixed sequences of allocations (plain, padded, spilled), frees in and out
// of order and resizes (in place and moved), checked after every step
// against the live set: the used bytes, the live count and overhead, each
// live allocation's size, contents and ownership, the top, the peak, where
// the next allocation starts, and the fallback's count.
TEST_F(StackAllocatorTest, FiguresFollowTheLiveSetThroughMixedSequences)
{
    enum Kind
    {
        kAllocate,    // size, alignment
        kFree,        // index
        kReallocate,  // index, size, alignment
    };
    struct Step
    {
        Kind kind;
        int index;
        std::size_t size;
        int alignment;
    };
    auto A = [](std::size_t size, int alignment = 16) { return Step{kAllocate, -1, size, alignment}; };
    auto F = [](int index) { return Step{kFree, index, 0, 0}; };
    auto R = [](int index, std::size_t size, int alignment = 16) { return Step{kReallocate, index, size, alignment}; };
    struct Sequence
    {
        const char* name;
        std::vector<Step> steps;
    };
    const Sequence sequences[] = {
        {"newest first", {A(64), A(100), A(17), F(2), F(1), F(0)}},
        {"oldest first", {A(40), A(100), A(1), F(0), F(1), F(2)}},
        {"a hole, then the top", {A(40), A(100), A(1), F(1), F(2), F(0)}},
        {"padded in the middle", {A(40), A(100, 64), A(16), F(1), F(2), F(0)}},
        {"padded at the top", {A(24), A(70, 256), F(1), A(16), F(2), F(0)}},
        {"shrunk below the top, then popped", {A(100), A(50), R(0, 30), F(1), F(0)}},
        {"shrunk below the top, freed out of order", {A(100), A(50), A(20), R(0, 10), F(0), F(2), F(1)}},
        {"shrunk twice below the top", {A(100), A(50), R(0, 60), R(0, 5), F(1), A(8), F(2), F(0)}},
        {"padded and shrunk, freed out of order", {A(100, 128), A(10), R(0, 40), F(0), F(1)}},
        {"the top grows and shrinks", {A(32), A(32), R(1, 500), R(1, 20), A(16), F(2), F(0), F(1)}},
        {"a padded top grows in place", {A(24), A(100, 128), R(1, 300, 128), R(1, 50), F(1), F(0)}},
        {"below the top, growing moves it", {A(64), A(64), R(0, 200), F(1), F(0)}},
        {"spilled while a hole stays", {A(1000), A(1000), A(1000), F(1), A(1500), F(3), F(2), F(0)}},
        {"the top moves out and takes the hole",
         {A(1000), A(1000), A(1000), F(1), R(2, 5000), A(1500), F(2), F(3), F(0)}},
        {"spilled ones freed first", {A(3000), A(2000), A(900), F(1), F(0), F(2)}},
    };
    BaseAllocator* tempJob = manager.Find("ALLOC_TEMP_JOB");
    const int fallbackBefore = tempJob->GetAllocationCount();
    void* bottom = stack.Allocate(8, 16);
    stack.Deallocate(bottom);
    std::size_t peak = 8;
    for (const Sequence& sequence : sequences)
    {
        SCOPED_TRACE(sequence.name);
        struct Entry
        {
            unsigned char* ptr;
            std::size_t size;
            bool live;
            int order;  // when it last came into the block (newest highest)
        };
        std::vector<Entry> entries;
        int clock = 0;
        auto fill = [](const Entry& entry, int id) { std::memset(entry.ptr, 0x30 + id, entry.size); };
        for (std::size_t stepIndex = 0; stepIndex < sequence.steps.size(); ++stepIndex)
        {
            SCOPED_TRACE(::testing::Message() << "step " << stepIndex);
            const Step& step = sequence.steps[stepIndex];
            if (step.kind == kAllocate)
            {
                auto* ptr = static_cast<unsigned char*>(stack.Allocate(step.size, step.alignment));
                ASSERT_NE(ptr, nullptr);
                EXPECT_EQ(Address(ptr) % static_cast<std::uintptr_t>(step.alignment), 0u);
                entries.push_back({ptr, step.size, true, ++clock});
                fill(entries.back(), static_cast<int>(entries.size() - 1));
            }
            else if (step.kind == kFree)
            {
                Entry& entry = entries[static_cast<std::size_t>(step.index)];
                stack.Deallocate(entry.ptr);
                entry.live = false;
            }
            else
            {
                Entry& entry = entries[static_cast<std::size_t>(step.index)];
                auto* ptr = static_cast<unsigned char*>(stack.Reallocate(entry.ptr, step.size, step.alignment));
                ASSERT_NE(ptr, nullptr);
                EXPECT_EQ(Address(ptr) % static_cast<std::uintptr_t>(step.alignment), 0u);
                const std::size_t kept = std::min(entry.size, step.size);
                for (std::size_t i = 0; i < kept; ++i)
                    ASSERT_EQ(ptr[i], 0x30 + step.index) << "byte " << i << " after the resize";
                if (ptr != entry.ptr)
                    entry.order = ++clock;
                entry.ptr = ptr;
                entry.size = step.size;
                fill(entry, step.index);
            }

            // The live set as the figures must show it.
            std::size_t used = 0;
            int count = 0;
            int spilled = 0;
            const Entry* newest = nullptr;
            for (std::size_t i = 0; i < entries.size(); ++i)
            {
                const Entry& entry = entries[i];
                if (!entry.live)
                    continue;
                EXPECT_EQ(entry.ptr[0], 0x30 + static_cast<int>(i)) << "entry " << i;
                EXPECT_EQ(entry.ptr[entry.size - 1], 0x30 + static_cast<int>(i)) << "entry " << i;
                EXPECT_EQ(stack.GetPtrSize(entry.ptr), entry.size) << "entry " << i;
                EXPECT_TRUE(stack.Contains(entry.ptr)) << "entry " << i;
                if (!stack.IsInBlock(entry.ptr))
                {
                    ++spilled;
                    continue;
                }
                used += entry.size;
                ++count;
                if (newest == nullptr || entry.order > newest->order)
                    newest = &entry;
            }
            peak = std::max(peak, used);
            EXPECT_EQ(stack.GetUsedBytes(), used);
            EXPECT_EQ(stack.GetAllocationCount(), count);
            EXPECT_EQ(stack.GetOverheadBytes(), 16u * static_cast<std::size_t>(count));
            EXPECT_EQ(stack.GetTop(), newest != nullptr ? newest->ptr : nullptr);
            EXPECT_EQ(stack.GetPeakUsedBytes(), peak);
            EXPECT_EQ(tempJob->GetAllocationCount(), fallbackBefore + spilled);
            // The next allocation starts right after the newest live one
            // (a probe that fits anywhere; it may raise the peak itself).
            auto* probe = static_cast<unsigned char*>(stack.Allocate(8, 16));
            const std::uintptr_t expected =
                newest == nullptr ? Address(bottom)
                                  : ((Address(newest->ptr) + newest->size + 15) & ~std::uintptr_t(15)) + 16;
            EXPECT_EQ(Address(probe), expected);
            stack.Deallocate(probe);
            peak = std::max(peak, used + 8);
            EXPECT_EQ(stack.GetUsedBytes(), used);
        }
        EXPECT_EQ(stack.GetTop(), nullptr);
        EXPECT_EQ(stack.GetUsedBytes(), 0u);
        EXPECT_EQ(stack.GetAllocationCount(), 0);
    }
    // The peak kept the highest figure of all the sequences.
    EXPECT_EQ(stack.GetPeakUsedBytes(), peak);
    EXPECT_EQ(stack.Allocate(16, 16), bottom);
    stack.Deallocate(bottom);
}

// A free or resize of something that is not a live allocation of the block
// leaves every figure as it was.
TEST_F(StackAllocatorTest, AddressesThatAreNotLiveAllocationsChangeNothing)
{
    char* low = static_cast<char*>(stack.Allocate(48, 16));
    char* top = static_cast<char*>(stack.Allocate(48, 16));
    stack.Deallocate(top);  // above the top now
    const void* notHandedOut[] = {top, top + 64, low - 16, low - 8};
    for (const void* ptr : notHandedOut)
    {
        SCOPED_TRACE(::testing::Message() << "offset " << (static_cast<const char*>(ptr) - low));
        stack.Deallocate(const_cast<void*>(ptr));
        EXPECT_EQ(stack.Reallocate(const_cast<void*>(ptr), 32, 16), nullptr);
        EXPECT_EQ(stack.GetTop(), low);
        EXPECT_EQ(stack.GetAllocationCount(), 1);
        EXPECT_EQ(stack.GetUsedBytes(), 48u);
        EXPECT_EQ(stack.Allocate(16, 16), top);
        stack.Deallocate(top);
    }
    stack.Deallocate(low);
    // On the empty stack, its first address is not a live allocation either.
    stack.Deallocate(low);
    stack.Deallocate(low - 16);
    EXPECT_EQ(stack.GetTop(), nullptr);
    EXPECT_EQ(stack.GetUsedBytes(), 0u);
    EXPECT_EQ(stack.Allocate(48, 16), low);
    stack.Deallocate(low);
}

// --- TLSAllocator and the per-thread set-up -------------------------------------------

TEST(TLSAllocator, EachThreadHasItsOwnStackOfItsOwnSize)
{
    PrivateMemoryManager manager;
    TLSAllocator* tls = static_cast<TLSAllocator*>(manager.Find("ALLOC_TEMP_THREAD"));
    ASSERT_NE(tls, nullptr);
    StackAllocator* mainStack = tls->GetThreadStack();
    ASSERT_NE(mainStack, nullptr);
    EXPECT_EQ(mainStack->GetBlockSize(), MemoryManager::kMainThreadTempSize);
    EXPECT_EQ(mainStack->GetFallbackLabel(), kMemTempJobAlloc);
    EXPECT_EQ(tls->GetReservedBytes(), MemoryManager::kMainThreadTempSize);

    const int defaultBefore = manager.Find("ALLOC_DEFAULT")->GetAllocationCount();
    std::thread worker([&] {
        EXPECT_FALSE(tls->IsAvailable());
        manager->ThreadInitialize(64 * 1024);
        StackAllocator* stack = tls->GetThreadStack();
        ASSERT_NE(stack, nullptr);
        EXPECT_NE(stack, mainStack);
        EXPECT_EQ(stack->GetBlockSize(), 64u * 1024);
        EXPECT_EQ(stack->GetFallbackLabel(), kMemTempOverflow);
        EXPECT_EQ(tls->GetReservedBytes(), MemoryManager::kMainThreadTempSize + 64 * 1024);
        // The stack allocator object itself lives under label Manager.
        EXPECT_EQ(manager.Find("ALLOC_DEFAULT")->GetAllocationCount(), defaultBefore + 1);

        void* small = manager->Allocate(100, 16, kMemTempAlloc);
        EXPECT_TRUE(stack->IsInBlock(small));
        EXPECT_EQ(tls->GetUsedBytes(), 100u);
        // Too large for the worker's block: TempOverflow, which is ALLOC_DEFAULT.
        void* large = manager->Allocate(100 * 1024, 16, kMemTempAlloc);
        EXPECT_STREQ(manager.OwnerName(large), "ALLOC_DEFAULT");
        manager->Deallocate(large, kMemTempAlloc);
        manager->Deallocate(small, kMemTempAlloc);
        manager->ThreadCleanup();
        EXPECT_EQ(tls->GetThreadStack(), nullptr);
    });
    worker.join();
    EXPECT_EQ(manager.Find("ALLOC_DEFAULT")->GetAllocationCount(), defaultBefore);
    EXPECT_EQ(tls->GetReservedBytes(), MemoryManager::kMainThreadTempSize);

    // On the main thread what does not fit goes to TempJobAlloc (and on
    // from there to its overflow when it is larger than a job block).
    BaseAllocator* tempJob = manager.Find("ALLOC_TEMP_JOB");
    void* medium = manager->Allocate(900 * 1024, 16, kMemTempAlloc);
    EXPECT_TRUE(mainStack->IsInBlock(medium));
    void* spill = manager->Allocate(200 * 1024, 16, kMemTempAlloc);
    void* spillLarge = manager->Allocate(300 * 1024, 64, kMemTempAlloc);
    EXPECT_STREQ(manager.OwnerName(medium), "ALLOC_TEMP_THREAD");
    EXPECT_STREQ(manager.OwnerName(spill), "ALLOC_TEMP_JOB");
    EXPECT_STREQ(manager.OwnerName(spillLarge), "ALLOC_TEMP_JOB");
    EXPECT_EQ(tempJob->GetAllocationCount(), 2);
    manager->Deallocate(spillLarge, kMemTempAlloc);
    manager->Deallocate(spill, kMemTempAlloc);
    manager->Deallocate(medium, kMemTempAlloc);
    EXPECT_EQ(mainStack->GetAllocationCount(), 0);
    EXPECT_EQ(tempJob->GetAllocationCount(), 0);
}

// Through the manager's TempAlloc entry points: the TLS allocator's figures
// and the fallback's count follow what lives in the main thread's stack and
// what went to TempJobAlloc, with frees in any order, by label or from the
// overflow path, and resizes in place, out of the stack and back.
TEST(TLSAllocator, ManagerTempAllocFiguresStayExact)
{
    PrivateMemoryManager manager;
    TLSAllocator* tls = static_cast<TLSAllocator*>(manager.Find("ALLOC_TEMP_THREAD"));
    StackAllocator* stack = tls->GetThreadStack();
    BaseAllocator* tempJob = manager.Find("ALLOC_TEMP_JOB");
    ASSERT_NE(stack, nullptr);
    const int jobBefore = tempJob->GetAllocationCount();
    auto expectFigures = [&](std::size_t used, int count, int spilled) {
        EXPECT_EQ(tls->GetUsedBytes(), used);
        EXPECT_EQ(tls->GetOverheadBytes(), 16u * static_cast<std::size_t>(count));
        EXPECT_EQ(stack->GetAllocationCount(), count);
        EXPECT_EQ(tempJob->GetAllocationCount(), jobBefore + spilled);
    };
    const std::size_t kBig = MemoryManager::kMainThreadTempSize;  // never fits the stack
    void* a = manager->Allocate(100, 16, kMemTempAlloc);
    void* b = manager->Allocate(0, 16, kMemTempAlloc);  // counts as 1
    void* big = manager->Allocate(kBig / 4, 16, kMemTempAlloc);
    void* c = manager->Allocate(300, 64, kMemTempAlloc);
    void* spilled = manager->Allocate(kBig, 16, kMemTempAlloc);
    EXPECT_STREQ(manager.OwnerName(spilled), "ALLOC_TEMP_JOB");
    EXPECT_EQ(stack->GetPtrSize(b), 1u);
    expectFigures(100 + 1 + kBig / 4 + 300, 4, 1);
    const std::size_t peak = stack->GetPeakUsedBytes();
    EXPECT_GE(peak, 100 + 1 + kBig / 4 + 300);

    manager->Deallocate(big, kMemTempAlloc);  // out of order
    expectFigures(100 + 1 + 300, 3, 1);
    c = manager->Reallocate(c, 500, 64, kMemTempAlloc);  // the top grows in place
    expectFigures(100 + 1 + 500, 3, 1);
    a = manager->Reallocate(a, 40, 16, kMemTempAlloc);  // below the top, shrunk in place
    expectFigures(40 + 1 + 500, 3, 1);
    c = manager->Reallocate(c, kBig, 16, kMemTempAlloc);  // out to TempJobAlloc: the hole goes too
    EXPECT_STREQ(manager.OwnerName(c), "ALLOC_TEMP_JOB");
    EXPECT_EQ(stack->GetTop(), b);
    expectFigures(40 + 1, 2, 2);
    manager->Deallocate(spilled, kMemDefault);  // the wrong label: found by its owner
    manager->Deallocate(a, kMemTempAlloc);      // out of order
    expectFigures(1, 1, 1);
    manager->Deallocate(c, kMemTempAlloc);  // from the overflow path
    manager->Deallocate(b, kMemTempAlloc);
    expectFigures(0, 0, 0);
    EXPECT_EQ(stack->GetTop(), nullptr);
    EXPECT_EQ(stack->GetPeakUsedBytes(), peak);
    // The emptied stack serves from its start again.
    EXPECT_EQ(manager->Allocate(100, 16, kMemTempAlloc), a);
    manager->Deallocate(a, kMemTempAlloc);
}

TEST(TLSAllocator, ThreadWithoutStackUsesTempOverflow)
{
    PrivateMemoryManager manager;
    std::thread plain([&] {
        void* ptr = manager->Allocate(64, 16, kMemTempAlloc);
        EXPECT_STREQ(manager.OwnerName(ptr), "ALLOC_DEFAULT");
        ptr = manager->Reallocate(ptr, 128, 16, kMemTempAlloc);
        EXPECT_STREQ(manager.OwnerName(ptr), "ALLOC_DEFAULT");
        manager->Deallocate(ptr, kMemTempAlloc);
    });
    plain.join();
    EXPECT_EQ(manager.Find("ALLOC_DEFAULT")->GetAllocationCount(), 1);  // the main thread's stack object
}

TEST(TLSAllocator, TwoManagersOnOneThreadKeepTheirStacksApart)
{
    PrivateMemoryManager first;
    void* a = first->Allocate(32, 16, kMemTempAlloc);
    {
        PrivateMemoryManager second;
        void* b = second->Allocate(32, 16, kMemTempAlloc);
        EXPECT_STREQ(second.OwnerName(b), "ALLOC_TEMP_THREAD");
        EXPECT_EQ(second.OwnerName(a), std::string("(none)"));
        void* c = first->Allocate(32, 16, kMemTempAlloc);
        EXPECT_STREQ(first.OwnerName(c), "ALLOC_TEMP_THREAD");
        first->Deallocate(c, kMemTempAlloc);
        second->Deallocate(b, kMemTempAlloc);
    }
    TLSAllocator* tls = static_cast<TLSAllocator*>(first.Find("ALLOC_TEMP_THREAD"));
    ASSERT_NE(tls->GetThreadStack(), nullptr);
    EXPECT_EQ(tls->GetThreadStack()->GetTop(), a);
    first->Deallocate(a, kMemTempAlloc);
}

// TempAlloc memory belongs to the thread that allocated it: a free on
// another thread (with or without a stack of its own) finds no owner there,
// is reported and leaves the block to its thread.
TEST(TLSAllocator, AFreeOnAnotherThreadIsReportedAndLeftAlone)
{
    PrivateMemoryManager manager;
    TLSAllocator* tls = static_cast<TLSAllocator*>(manager.Find("ALLOC_TEMP_THREAD"));
    StackAllocator* mainStack = tls->GetThreadStack();
    ASSERT_NE(mainStack, nullptr);
    for (bool workerHasStack : {false, true})
    {
        SCOPED_TRACE(workerHasStack ? "worker with a stack" : "worker without a stack");
        void* block = manager->Allocate(64, 16, kMemTempAlloc);
        ASSERT_TRUE(mainStack->IsInBlock(block));
        ReportCapture capture;
        std::thread worker([&] {
            if (workerHasStack)
                manager->ThreadInitialize(16 * 1024);
            manager->Deallocate(block, kMemTempAlloc);
            if (workerHasStack)
                manager->ThreadCleanup();
        });
        worker.join();
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].message,
                  "Freeing a pointer that no allocator owns (" + PointerText(block) + "): the memory is left alone.");
        EXPECT_EQ(capture.Reports()[0].type, kLogTypeError);
        EXPECT_EQ(mainStack->GetTop(), block);
        EXPECT_EQ(mainStack->GetAllocationCount(), 1);
        manager->Deallocate(block, kMemTempAlloc);
        EXPECT_EQ(mainStack->GetAllocationCount(), 0);
        EXPECT_TRUE(capture.Reports().size() == 1u);
    }
}

// --- ThreadsafeLinearAllocator -------------------------------------------------------------

class TempJobTest : public ::testing::Test
{
protected:
    PrivateMemoryManager manager;
    ThreadsafeLinearAllocator jobs{*manager, 262144, 4, "ALLOC_TEMP_JOB"};
};

TEST_F(TempJobTest, FirstBlockIsMadeAtOnceAndFillsFromItsStart)
{
    EXPECT_EQ(jobs.GetBlockCount(), 1);
    EXPECT_EQ(jobs.GetCurrentBlockIndex(), 0);
    EXPECT_EQ(jobs.GetReservedBytes(), 262144u);
    char* first = static_cast<char*>(jobs.Allocate(100, 16));
    const std::ptrdiff_t offset = first - static_cast<const char*>(jobs.GetBlockStart(0));
    EXPECT_GE(offset, 16);
    EXPECT_LE(offset, 31);
    EXPECT_EQ(Address(first) % 16, 0u);
    char* wide = static_cast<char*>(jobs.Allocate(100, 256));
    EXPECT_EQ(Address(wide) % 256, 0u);
    EXPECT_EQ(jobs.GetPtrSize(wide), 100u);
    EXPECT_TRUE(jobs.Contains(first));
    EXPECT_EQ(jobs.GetAllocationCount(), 2);
    jobs.Deallocate(first);
    jobs.Deallocate(wide);
    EXPECT_EQ(jobs.GetAllocationCount(), 0);
    EXPECT_EQ(jobs.GetUsedBytes(), 0u);
}

TEST_F(TempJobTest, RequestsOfABlockOrMoreTakeTheOverflowPath)
{
    BaseAllocator* overflow = manager->GetAllocator(kMemTempOverflow);
    const int before = overflow->GetAllocationCount();
    // size + alignment + 15 reaching the block size.
    void* atLimit = jobs.Allocate(262144 - 16 - 15, 16);
    void* below = jobs.Allocate(262144 - 16 - 16, 16);
    EXPECT_EQ(jobs.GetLiveOverflowCount(), 1);
    EXPECT_EQ(overflow->GetAllocationCount(), before + 1);
    EXPECT_EQ(jobs.GetBlockCount(), 1);
    EXPECT_TRUE(jobs.Contains(below));
    jobs.Deallocate(atLimit);
    EXPECT_EQ(jobs.GetLiveOverflowCount(), 0);
    EXPECT_EQ(overflow->GetAllocationCount(), before);
    jobs.Deallocate(below);
}

TEST_F(TempJobTest, FullBlocksLeadToFreshOnesThenToOverflow)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 4 * 4; ++i)  // four allocations fill a block
        blocks.push_back(jobs.Allocate(60000, 16));
    EXPECT_EQ(jobs.GetBlockCount(), 4);
    EXPECT_EQ(jobs.GetLiveOverflowCount(), 0);
    // All four blocks in use: overflow, quietly.
    ReportCapture capture;
    void* extra = jobs.Allocate(60000, 16);
    EXPECT_EQ(jobs.GetLiveOverflowCount(), 1);
    EXPECT_EQ(jobs.GetCurrentBlockIndex(), -1);
    EXPECT_TRUE(capture.Reports().empty());
    // Emptying a block makes it current again.
    for (int i = 4; i < 8; ++i)
        jobs.Deallocate(blocks[static_cast<std::size_t>(i)]);
    EXPECT_EQ(jobs.GetCurrentBlockIndex(), 1);
    void* reused = jobs.Allocate(100, 16);
    EXPECT_EQ(static_cast<const char*>(reused) - static_cast<const char*>(jobs.GetBlockStart(1)), 16);
    jobs.Deallocate(reused);
    jobs.Deallocate(extra);
    for (std::size_t i = 0; i < blocks.size(); ++i)
        if (i < 4 || i >= 8)
            jobs.Deallocate(blocks[i]);
    EXPECT_EQ(jobs.GetAllocationCount(), 0);
    EXPECT_EQ(jobs.GetBlockCount(), 4);  // blocks are kept
}

TEST_F(TempJobTest, InvalidAndDoubleFreesAreReportedAndIgnored)
{
    ReportCapture capture;
    void* ptr = jobs.Allocate(64, 16);
    jobs.Deallocate(ptr);
    EXPECT_TRUE(capture.Reports().empty());
    jobs.Deallocate(ptr);
    int onStack = 0;
    jobs.Deallocate(&onStack);
    ASSERT_EQ(capture.Reports().size(), 2u);
    for (const ReportCapture::Report& entry : capture.Reports())
    {
        EXPECT_EQ(entry.message, "Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!");
        EXPECT_EQ(entry.type, kLogTypeError);
    }
    EXPECT_EQ(jobs.GetAllocationCount(), 0);
}

TEST_F(TempJobTest, ReallocateKeepsBigEnoughAlignedBlocks)
{
    char* ptr = static_cast<char*>(jobs.Allocate(100, 16));
    std::memcpy(ptr, "job memory", 11);
    EXPECT_EQ(jobs.Reallocate(ptr, 50, 16), ptr);
    EXPECT_EQ(jobs.GetPtrSize(ptr), 100u);  // the recorded size stays
    char* grown = static_cast<char*>(jobs.Reallocate(ptr, 400, 16));
    EXPECT_NE(grown, ptr);
    EXPECT_STREQ(grown, "job memory");
    EXPECT_EQ(jobs.GetAllocationCount(), 1);
    jobs.Deallocate(grown);
}

TEST_F(TempJobTest, MemoryOlderThanFourFramesIsReportedOnce)
{
    ReportCapture capture;
    void* old = jobs.Allocate(64, 16);  // frame f
    for (int frame = 0; frame < 3; ++frame)
    {
        void* young = jobs.Allocate(64, 16);
        jobs.DoFrameHousekeeping(false);  // f -> f+1, f+1 -> f+2, f+2 -> f+3
        jobs.Deallocate(young);
    }
    EXPECT_TRUE(capture.Reports().empty());
    jobs.DoFrameHousekeeping(false);  // f+3 -> f+4: old is too old
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message,
              "Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and "
              "likely a leak");
    EXPECT_EQ(capture.Reports()[0].type, kLogTypeWarning);
    for (int frame = 0; frame < 8; ++frame)
        jobs.DoFrameHousekeeping(false);
    EXPECT_EQ(capture.Reports().size(), 1u);

    // At shutdown, what is still live is reported once.
    jobs.DoFrameHousekeeping(true);
    jobs.DoFrameHousekeeping(true);
    ASSERT_EQ(capture.Reports().size(), 2u);
    EXPECT_EQ(capture.Reports()[1].message,
              "Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact "
              "performance");
    jobs.Deallocate(old);
}

// Frame ages are counted per thread: memory one thread allocates and another
// frees leaves no age behind, and memory another thread keeps is still found.
TEST_F(TempJobTest, FrameAgesHoldAcrossThreads)
{
    ReportCapture capture;
    void* freedElsewhere = nullptr;
    void* kept = nullptr;
    std::thread([&] {
        freedElsewhere = jobs.Allocate(64, 16);
        kept = jobs.Allocate(64, 16);
    }).join();
    jobs.DoFrameHousekeeping(false);
    jobs.Deallocate(freedElsewhere);
    for (int frame = 0; frame < 2; ++frame)
        jobs.DoFrameHousekeeping(false);
    EXPECT_TRUE(capture.Reports().empty());
    jobs.DoFrameHousekeeping(false);
    ASSERT_EQ(capture.Reports().size(), 1u) << "the kept allocation is more than four frames old";
    std::thread([&] { jobs.Deallocate(kept); }).join();
    for (int frame = 0; frame < 8; ++frame)
        jobs.DoFrameHousekeeping(false);
    EXPECT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(jobs.GetAllocationCount(), 0);
}

// Small requests come from the thread's chunk: what it frees newest first
// comes back at once, anything else waits for its block to empty.
TEST_F(TempJobTest, TheNewestSmallAllocationGivesItsBytesBack)
{
    void* first = jobs.Allocate(40, 16);
    jobs.Deallocate(first);
    EXPECT_EQ(jobs.Allocate(40, 16), first);
    void* second = jobs.Allocate(40, 16);
    jobs.Deallocate(first);  // not the newest: its bytes stay taken
    void* third = jobs.Allocate(40, 16);
    EXPECT_NE(third, first);
    jobs.Deallocate(third);
    jobs.Deallocate(second);
    EXPECT_EQ(jobs.GetAllocationCount(), 0);
    void* fourth = jobs.Allocate(40, 16);
    EXPECT_EQ(fourth, second) << "third and second came back; first stays taken until its block empties";
    jobs.Deallocate(fourth);
}

// A block in which a thread holds its chunk is not empty, even with nothing
// live in it, until the thread leaves the chunk.
TEST_F(TempJobTest, AHeldChunkKeepsItsBlockUntilItsThreadLeavesIt)
{
    std::atomic<int> step{0};
    std::thread holder([&] {
        jobs.Deallocate(jobs.Allocate(40, 16));  // takes a chunk of block 0
        step = 1;
        while (step.load() != 2)
            std::this_thread::yield();
        jobs.ThreadCleanup();
        step = 3;
    });
    while (step.load() != 1)
        std::this_thread::yield();
    // Four blocks of large requests (the first one around the chunk).
    std::vector<void*> large;
    while (jobs.GetCurrentBlockIndex() >= 0)
        large.push_back(jobs.Allocate(60000, 16));
    const void* blockZero = jobs.GetBlockStart(0);
    for (void*& ptr : large)
    {
        const char* at = static_cast<const char*>(ptr);
        if (at >= blockZero && at < static_cast<const char*>(blockZero) + 262144)
        {
            jobs.Deallocate(ptr);
            ptr = nullptr;
        }
    }
    EXPECT_EQ(jobs.GetCurrentBlockIndex(), -1) << "the chunk still holds block 0";
    const auto live = std::count_if(large.begin(), large.end(), [](const void* ptr) { return ptr != nullptr; });
    EXPECT_EQ(jobs.GetAllocationCount(), static_cast<int>(live));
    step = 2;
    while (step.load() != 3)
        std::this_thread::yield();
    holder.join();
    EXPECT_EQ(jobs.GetCurrentBlockIndex(), 0) << "left by its thread, block 0 is empty";
    for (void* ptr : large)
        jobs.Deallocate(ptr);
    EXPECT_EQ(jobs.GetAllocationCount(), 0);
}

TEST_F(TempJobTest, ThreadsAllocateAndFreeEachOthersMemory)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 3000;
    std::vector<std::vector<unsigned char*>> made(kThreads);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
            {
                auto* ptr = static_cast<unsigned char*>(jobs.Allocate(16 + static_cast<std::size_t>(i % 500), 16));
                if (ptr == nullptr)
                {
                    ++failures;
                    continue;
                }
                std::memset(ptr, t + 1, 16);
                made[static_cast<std::size_t>(t)].push_back(ptr);
                if (i % 2 == 1)  // free half at once, the rest later on another thread
                {
                    jobs.Deallocate(made[static_cast<std::size_t>(t)].back());
                    made[static_cast<std::size_t>(t)].pop_back();
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    threads.clear();
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            for (unsigned char* ptr : made[static_cast<std::size_t>((t + 1) % kThreads)])
            {
                if (ptr[0] != (t + 1) % kThreads + 1 || ptr[15] != ptr[0])
                    ++failures;
                jobs.Deallocate(ptr);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(jobs.GetAllocationCount(), 0);
    EXPECT_EQ(jobs.GetLiveOverflowCount(), 0);
}
}  // namespace temporary_allocator_tests
