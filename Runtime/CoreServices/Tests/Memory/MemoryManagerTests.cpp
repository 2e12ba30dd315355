/*
 * Checks the memory manager from several sides: its static rules, its behaviour in a private
 * arena, its state before set-up and after shutdown, and the engine's shared manager behind the
 * macros and global operators. The fixture builds a manager and records how many blocks its
 * allocators hold; test bodies then allocate and free through it and compare counts, owners and
 * captured reports. Set-up has to run before label routing can be tested, and cleanup before the
 * destructor. The last tests cover CombinedAllocation, which first plans several arrays and then
 * obtains them as one block.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Memory/Allocators/DynamicHeapAllocator.h"
#include "Runtime/CoreServices/Memory/CombinedAllocation.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"

namespace memory_manager_tests
{
// The largest size_t. Huge sizes are written by their distance from it: kTop - 60000 + 1 is the
// value of -60000 converted to size_t.
constexpr std::size_t kTop = ~std::size_t(0);

// A manager of its own in a private arena, set up as the player does.
class MemoryManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // CreateInArena gives no routing yet; the allocator list is filled by
        // EnsureMainThreadInitialized, so the baseline loop must come after both calls.
        manager = MemoryManager::CreateInArena(arena, sizeof(arena));
        manager->EnsureMainThreadInitialized();
        // The set-up itself holds memory (the main thread's stack
        // allocator); tests compare against these counts.
        for (int i = 0; i < manager->GetAllocatorCount(); ++i)
            baseline.push_back(manager->GetAllocatorAt(i)->GetAllocationCount());
    }
    // Compares by position, so the list must still hold the allocators seen in SetUp, in the same
    // order. Call it before ThreadCleanup, which empties the list and would leave nothing to
    // compare.
    void ExpectCountsAtBaseline() const
    {
        for (int i = 0; i < manager->GetAllocatorCount(); ++i)
            EXPECT_EQ(manager->GetAllocatorAt(i)->GetAllocationCount(), baseline[i])
                << manager->GetAllocatorAt(i)->GetName();
    }
    // ThreadCleanup takes down the routing while the manager still exists. The destructor is then
    // called by hand instead of through delete, because the storage is the fixture's own array.
    void TearDown() override
    {
        manager->ThreadCleanup();
        manager->~MemoryManager();
    }
    // Gives a printable name even when no allocator owns the pointer, so a failed string
    // comparison shows "(none)" instead of dereferencing null.
    const char* OwnerName(const void* ptr) const
    {
        BaseAllocator* owner = manager->FindOwningAllocator(ptr);
        return owner ? owner->GetName() : "(none)";
    }
    // Returns -1 for a name that is not in the list, which cannot be mistaken for an empty
    // allocator's count of 0.
    int CountOf(const char* allocatorName) const
    {
        for (int i = 0; i < manager->GetAllocatorCount(); ++i)
            if (std::strcmp(manager->GetAllocatorAt(i)->GetName(), allocatorName) == 0)
                return manager->GetAllocatorAt(i)->GetAllocationCount();
        return -1;
    }

    alignas(16) unsigned char arena[MemoryManager::kStaticArenaSize];
    MemoryManager* manager = nullptr;
    // Allocation counts right after set-up, indexed like GetAllocatorAt. Index 0 is ALLOC_DEFAULT.
    std::vector<int> baseline;
};

TEST(MemoryLabels, NamesComeFromTheTable)
{
    // The label is a plain int so that rows can hold values outside the table, such as 200 and -1.
    // The last table entry is 130; 131 and 200 read as "Custom", and -1 as "Invalid".
    struct Row
    {
        int label;
        const char* name;
    };
    const Row rows[] = {
        {0, "TempLabels"}, {1, "TempAlloc"}, {2, "TempJobAlloc"},  {3, "TempOverflow"},     {4, "RegularLabels"},
        {5, "Default"},    {8, "NewDelete"}, {47, "Quarn"},        {66, "String"},          {68, "DynamicArray"},
        {80, "OmbraNet"},  {109, "Yaml"},    {111, "CADImporter"}, {130, "AssetReference"}, {131, "Custom"},
        {200, "Custom"},   {-1, "Invalid"},
    };
    for (const Row& row : rows)
        EXPECT_STREQ(GetMemoryLabelName(MemoryLabel(row.label)), row.name) << "label " << row.label;
    // The rows above use bare numbers, so these checks tie the named constants to the same
    // numbering.
    EXPECT_EQ(kMemLabelCount, 131);
    EXPECT_EQ(kMemTempAlloc, 1);
    EXPECT_EQ(kMemNewDelete, 8);
}

TEST(MemoryManagerRules, AlignmentIsRoundedUpToSixteen)
{
    // Pairs of requested and resulting alignment. Requests below 16 are raised to 16, and larger
    // powers of two stay as they are.
    const std::size_t rows[][2] = {{1, 16}, {2, 16}, {8, 16}, {16, 16}, {32, 32}, {64, 64}, {128, 128}, {4096, 4096}};
    for (const auto& row : rows)
        EXPECT_EQ(MemoryManager::CanonicalAlignment(row[0]), row[1]) << "alignment " << row[0];
}

TEST(MemoryManagerRules, OverflowLimitIsSixtyFiveThousandFiveHundredFiftyTwoBytes)
{
    // The margin at alignment 16 is 15 + 65537 = 65552 bytes. This size lies 59999 below the top,
    // so adding the margin wraps; the next one lies 69999 below and leaves 4447 to spare.
    EXPECT_TRUE(MemoryManager::IsSizeOverflow(kTop - 60000 + 1, 16));
    EXPECT_FALSE(MemoryManager::IsSizeOverflow(kTop - 70000 + 1, 16));
    // With alignment 16: size + 15 + 65537 must fit.
    EXPECT_FALSE(MemoryManager::IsSizeOverflow(kTop - 65552, 16));
    // One byte more than the largest accepted size: kTop - 65551 + 65552 wraps to 0. With
    // alignment 32 the margin grows to 31 + 65537 = 65568, so even kTop - 65552 is refused.
    EXPECT_TRUE(MemoryManager::IsSizeOverflow(kTop - 65551, 16));
    // Larger alignments leave less room.
    EXPECT_TRUE(MemoryManager::IsSizeOverflow(kTop - 65552, 32));
}

TEST_F(MemoryManagerTest, ZeroBytesGiveAValidAlignedBlockOfOneByte)
{
    // The inline paths (temporary stack, small-block pool) as well.
    for (MemoryLabel label : {kMemDefault, kMemTempAlloc, kMemNewDelete})
    {
        // Alignment 1 is requested on purpose: the address must still be a multiple of 16, and the
        // size is recorded as 1, not 0.
        void* ptr = manager->Allocate(0, 1, label);
        ASSERT_NE(ptr, nullptr) << "label " << label;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(ptr) % 16, 0u) << "label " << label;
        EXPECT_EQ(manager->FindOwningAllocator(ptr)->GetPtrSize(ptr), 1u) << "label " << label;
        manager->Deallocate(ptr, label);
    }
}

TEST_F(MemoryManagerTest, BlocksHonourTheRequestedAlignment)
{
    for (std::size_t alignment : {1, 8, 16, 32, 64, 128, 4096})
    {
        void* ptr = manager->Allocate(24, alignment, kMemDefault);
        ASSERT_NE(ptr, nullptr);
        // Tests against the rounded alignment, so the requests for 1 and 8 must also give
        // addresses divisible by 16.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(ptr) % MemoryManager::CanonicalAlignment(alignment), 0u)
            << "alignment " << alignment;
        manager->Deallocate(ptr, kMemDefault);
    }
}

TEST_F(MemoryManagerTest, OverflowingSizeIsRefusedWithAReport)
{
    ReportCapture capture;
    const int before = CountOf("ALLOC_DEFAULT");
    EXPECT_EQ(manager->Allocate(kTop - 60000 + 1, 16, kMemDefault), nullptr);
    // Stops the test when the count is wrong, since the lines below index the first report.
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "Overflow in memory allocator.");
    EXPECT_EQ(capture.Reports()[0].type, kLogTypeError);  // mode 0x11

    // The caller that handles failure gets a warning (mode 0x200).
    capture.Clear();
    // kAllocateOptionsCanFail lowers the report from error to warning but does not silence it. An
    // ordinary failure with the same option is silent, as the next test shows.
    EXPECT_EQ(manager->Allocate(kTop - 60000 + 1, 16, kMemDefault, kAllocateOptionsCanFail), nullptr);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "Overflow in memory allocator.");
    EXPECT_EQ(capture.Reports()[0].type, kLogTypeWarning);
    EXPECT_EQ(CountOf("ALLOC_DEFAULT"), before);

    // Reallocation applies the same test and leaves the block valid.
    capture.Clear();
    char* block = static_cast<char*>(manager->Allocate(8, 16, kMemDefault));
    block[0] = 'k';
    // A refused reallocation returns null and frees nothing. The caller still owns the old block,
    // so the result must not overwrite the only pointer to it.
    EXPECT_EQ(manager->Reallocate(block, kTop - 60000 + 1, 16, kMemDefault), nullptr);
    EXPECT_TRUE(capture.Contains("Overflow in memory allocator."));
    EXPECT_EQ(block[0], 'k');
    manager->Deallocate(block, kMemDefault);
}

TEST_F(MemoryManagerTest, FailureWithinTheLimitReachesTheAllocatorAndReportsOutOfMemory)
{
    ReportCapture capture;
    // This size is 69999 below the top and so passes the overflow test, which refuses sizes above
    // kTop - 65552. The request reaches the allocator, fails there, and stays silent because the
    // caller accepts failure.
    EXPECT_EQ(manager->Allocate(kTop - 70000 + 1, 16, kMemDefault, kAllocateOptionsCanFail), nullptr);
    EXPECT_TRUE(capture.Reports().empty());

    EXPECT_EQ(manager->Allocate(kTop - 70000 + 1, 16, kMemDefault), nullptr);
    ASSERT_EQ(capture.Reports().size(), 1u);
    // rfind with position 0 matches at the start alone, so this is a prefix test; the rest of the
    // text varies with the memory in use.
    EXPECT_EQ(capture.Reports()[0].message.rfind("Could not allocate memory: System out of memory!\n", 0), 0u);
}

TEST_F(MemoryManagerTest, OutOfMemoryTextListsEveryAllocator)
{
    ReportCapture capture;
    manager->OutOfMemoryError(1000, 16, kMemTexture, 7, "Caller.cpp");
    ASSERT_EQ(capture.Reports().size(), 1u);
    const std::string text = capture.Reports()[0].message;
    const std::string head = "Could not allocate memory: System out of memory!\n"
                             "Trying to allocate: 1000B with 16 alignment. MemoryLabel: Texture\n"
                             "Allocation happend at: Line:7 in Caller.cpp\n"
                             "Memory overview\n\n";
    ASSERT_EQ(text.substr(0, head.size()), head);

    // One line per allocator, in creation order.
    std::vector<std::string> names;
    std::size_t at = head.size();
    while (at < text.size())
    {
        const std::size_t end = text.find('\n', at);
        // The scan relies on a newline closing each row. Without this stop, end + 1 would wrap
        // from npos to 0 and send the scan back to the start of the text.
        ASSERT_NE(end, std::string::npos);
        const std::string row = text.substr(at, end + 1 - at);
        const std::size_t close = row.find(" ] used: ");
        ASSERT_EQ(row.rfind("[ ", 0), 0u) << row;
        ASSERT_NE(close, std::string::npos) << row;
        EXPECT_NE(row.find("B | peak: "), std::string::npos) << row;
        EXPECT_EQ(row.substr(row.size() - 3), "B \n") << row;
        // The name lies between the two characters of "[ " and the position of " ] used: ", hence
        // the start at 2 and the length close - 2.
        names.push_back(row.substr(2, close - 2));
        at = end + 1;
    }
    // The order matters beyond the printed text: other checks take baseline[0] for ALLOC_DEFAULT.
    // ALLOC_TEMP_THREAD comes last.
    const std::vector<std::string> expected = {"ALLOC_DEFAULT",    "ALLOC_TEMP_JOB", "IOS new_delete",
                                               "ALLOC_GAMEOBJECT", "ALLOC_GFX",      "ALLOC_PROFILER",
                                               "ALLOC_TEMP_THREAD"};
    EXPECT_EQ(names, expected);
    // Printed once by the report itself and once before it.
    EXPECT_EQ(capture.ConsoleLines()[0], text);
}

TEST_F(MemoryManagerTest, OutOfMemoryNamesCustomLabels)
{
    ReportCapture capture;
    // Label 200 lies past the table, so the text must fall back to "Custom" instead of reading a
    // name out of range.
    manager->OutOfMemoryError(64, 32, MemoryLabel(200), 1, "");
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_NE(capture.Reports()[0].message.find("with 32 alignment. MemoryLabel: Custom\n"), std::string::npos);
}

TEST_F(MemoryManagerTest, LabelsRouteToTheirAllocators)
{
    struct Row
    {
        MemoryLabel label;
        const char* allocator;
    };
    const Row rows[] = {
        {kMemDefault, "ALLOC_DEFAULT"},       {kMemString, "ALLOC_DEFAULT"},
        {kMemTempOverflow, "ALLOC_DEFAULT"},  {kMemTempJobAlloc, "ALLOC_TEMP_JOB"},
        {kMemTempAlloc, "ALLOC_TEMP_THREAD"}, {kMemNewDelete, "IOS new_delete"},
        {kMemBaseObject, "ALLOC_GAMEOBJECT"}, {kMemTexture, "ALLOC_GFX"},
        {kMemGeometry, "ALLOC_GFX"},          {kMemVertexData, "ALLOC_GFX"},
        {kMemProfiler, "ALLOC_PROFILER"},     {kMemMemoryProfilerString, "ALLOC_PROFILER"},
    };
    for (const Row& row : rows)
    {
        // Checks the routing twice: what the table answers for the label, and which allocator
        // really owns a block allocated with it. The two could differ, since Allocate has inline
        // paths for some labels.
        EXPECT_STREQ(manager->GetAllocator(row.label)->GetName(), row.allocator) << GetMemoryLabelName(row.label);
        void* ptr = manager->Allocate(40, 16, row.label);
        EXPECT_STREQ(OwnerName(ptr), row.allocator) << GetMemoryLabelName(row.label);
        manager->Deallocate(ptr, row.label);
    }
    // A label outside the table has no allocator here, although Allocate still serves it from
    // ALLOC_DEFAULT. Callers of GetAllocator must therefore expect null.
    EXPECT_EQ(manager->GetAllocator(MemoryLabel(200)), nullptr);
    // Data labelled for the per-thread temporary allocator is moved to the job label when shared.
    // Other labels tried here, even the out-of-range 300, come back unchanged.
    EXPECT_EQ(manager->GetSharedDataLabel(kMemTempAlloc), kMemTempJobAlloc);
    EXPECT_EQ(manager->GetSharedDataLabel(kMemString), kMemString);
    EXPECT_EQ(manager->GetSharedDataLabel(MemoryLabel(300)), MemoryLabel(300));
}

TEST_F(MemoryManagerTest, CustomLabelWithoutAllocatorIsServedLikeDefault)
{
    void* ptr = manager->Allocate(40, 16, MemoryLabel(200));
    EXPECT_STREQ(OwnerName(ptr), "ALLOC_DEFAULT");
    manager->Deallocate(ptr, MemoryLabel(200));
    // The pointer is used purely as an address here. Once the block is freed, no allocator may
    // claim it.
    EXPECT_EQ(manager->FindOwningAllocator(ptr), nullptr);
}

TEST_F(MemoryManagerTest, FreeingWithAnotherLabelFindsTheOwnerAndFreesOnce)
{
    ReportCapture capture;
    const int before = CountOf("ALLOC_DEFAULT");
    void* ptr = manager->Allocate(100, 16, kMemDefault);
    EXPECT_EQ(CountOf("ALLOC_DEFAULT"), before + 1);
    // The label routes to ALLOC_GFX, which does not own the block, so the manager has to search
    // for the real owner. A mismatched label is accepted without a report.
    manager->Deallocate(ptr, kMemTexture);
    EXPECT_EQ(CountOf("ALLOC_DEFAULT"), before);
    // ALLOC_GFX starts at zero. Booking the free against the label's allocator instead of the
    // owner would take it below.
    EXPECT_EQ(CountOf("ALLOC_GFX"), 0);
    EXPECT_EQ(manager->FindOwningAllocator(ptr), nullptr);
    EXPECT_TRUE(capture.Reports().empty());
}

TEST_F(MemoryManagerTest, WrongTemporaryLabelsStillFreeOnce)
{
    ReportCapture capture;
    // The pairs cross the special temporary paths in both directions: ordinary blocks freed under
    // temporary labels, temporary blocks freed under ordinary ones, and one temporary label
    // swapped for another.
    const struct
    {
        MemoryLabel allocatedWith;
        MemoryLabel freedWith;
    } rows[] = {
        {kMemDefault, kMemTempJobAlloc},      {kMemTempJobAlloc, kMemDefault}, {kMemTexture, kMemTempOverflow},
        {kMemTempJobAlloc, kMemTempOverflow}, {kMemNewDelete, kMemTempAlloc},  {kMemTempAlloc, kMemString},
    };
    for (const auto& row : rows)
    {
        void* ptr = manager->Allocate(48, 16, row.allocatedWith);
        manager->Deallocate(ptr, row.freedWith);
        SCOPED_TRACE(std::string(GetMemoryLabelName(row.allocatedWith)) + " freed as " +
                     GetMemoryLabelName(row.freedWith));
        // Comparing the whole list catches both a block left behind in its real owner and a free
        // booked to the wrong allocator.
        ExpectCountsAtBaseline();
    }
    EXPECT_TRUE(capture.Reports().empty());
}

TEST_F(MemoryManagerTest, UnownedPointerIsReportedAndLeftAlone)
{
    ReportCapture capture;
    // A block of the C heap: had the manager freed it, freeing it here would
    // be a double free (the address sanitizer build stops on that).
    void* foreign = std::malloc(32);
    manager->Deallocate(foreign, kMemDefault);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_NE(capture.Reports()[0].message.find("no allocator owns"), std::string::npos);
    EXPECT_EQ(capture.Reports()[0].type, kLogTypeError);
    std::free(foreign);

    int onStack = 0;
    capture.Clear();
    // FreeAnywhere takes no label, so it depends on the ownership search alone; a stack address
    // must end in one report and no free.
    manager->FreeAnywhere(&onStack);
    EXPECT_EQ(capture.Reports().size(), 1u);
}

TEST_F(MemoryManagerTest, NullIsIgnoredEverywhere)
{
    ReportCapture capture;
    // Covers the temporary labels, the default path and a label outside the table, because null
    // has to be caught before any of these choose an allocator.
    for (MemoryLabel label : {kMemTempAlloc, kMemTempJobAlloc, kMemTempOverflow, kMemDefault, MemoryLabel(400)})
        manager->Deallocate(nullptr, label);
    manager->FreeAnywhere(nullptr);
    EXPECT_EQ(manager->FindOwningAllocator(nullptr), nullptr);
    EXPECT_TRUE(capture.Reports().empty());
}

TEST_F(MemoryManagerTest, ReallocateKeepsContentsAndHandlesNullAndZero)
{
    // Reallocating null acts as an allocation.
    char* ptr = static_cast<char*>(manager->Reallocate(nullptr, 16, 16, kMemDefault));
    ASSERT_NE(ptr, nullptr);
    // Copies 15 characters and the terminating zero, exactly filling the 16 bytes, so the string
    // comparison after growing also proves that the terminator moved.
    std::memcpy(ptr, "0123456789abcde", 16);
    ptr = static_cast<char*>(manager->Reallocate(ptr, 100000, 16, kMemDefault));
    ASSERT_NE(ptr, nullptr);
    EXPECT_STREQ(ptr, "0123456789abcde");
    // Shrinks and raises the alignment in one call. Only the first 4 bytes are promised to
    // survive, so the contents are compared with memcmp and not as a string.
    ptr = static_cast<char*>(manager->Reallocate(ptr, 4, 64, kMemDefault));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(ptr) % 64, 0u);
    EXPECT_EQ(std::memcmp(ptr, "0123", 4), 0);
    const int before = CountOf("ALLOC_DEFAULT");
    // Size zero frees the block and returns null, so null is no failure here. Allocate differs: it
    // answers zero bytes with a real block.
    EXPECT_EQ(manager->Reallocate(ptr, 0, 16, kMemDefault), nullptr);
    EXPECT_EQ(CountOf("ALLOC_DEFAULT"), before - 1);
}

TEST_F(MemoryManagerTest, ReallocateUnderAnotherLabelMovesTheBlock)
{
    char* ptr = static_cast<char*>(manager->Allocate(8, 16, kMemDefault));
    std::memcpy(ptr, "moveme!", 8);
    // The new label belongs to another allocator, so the block cannot be resized in place: the
    // contents are copied to ALLOC_GFX and the old block is released.
    char* moved = static_cast<char*>(manager->Reallocate(ptr, 32, 16, kMemTexture));
    ASSERT_NE(moved, nullptr);
    EXPECT_STREQ(moved, "moveme!");
    EXPECT_STREQ(OwnerName(moved), "ALLOC_GFX");
    // Index 0 is ALLOC_DEFAULT. A count back at its baseline shows that the move freed the source
    // block.
    EXPECT_EQ(CountOf("ALLOC_DEFAULT"), baseline[0]);
    manager->Deallocate(moved, kMemTexture);
}

TEST_F(MemoryManagerTest, TemporaryLabelsRoundTrip)
{
    for (MemoryLabel label : {kMemTempAlloc, kMemTempJobAlloc, kMemTempOverflow})
    {
        void* ptr = manager->Allocate(64, 16, label);
        ASSERT_NE(ptr, nullptr);
        // Growing from 64 to 4096 bytes under the same label must leave one live block, not two;
        // the baseline check after the loop would show a leftover.
        ptr = manager->Reallocate(ptr, 4096, 16, label);
        ASSERT_NE(ptr, nullptr);
        manager->Deallocate(ptr, label);
    }
    ExpectCountsAtBaseline();
}

TEST_F(MemoryManagerTest, StatisticsFollowAllocations)
{
    BaseAllocator* gfx = manager->GetAllocator(kMemTexture);
    void* a = manager->Allocate(1000, 16, kMemTexture);
    void* b = manager->Allocate(3000, 16, kMemTexture);
    EXPECT_EQ(gfx->GetAllocationCount(), 2);
    // Used bytes are the requested sizes, 1000 + 3000, without headers or rounding. Reserved bytes
    // may be larger, so they get a lower bound only.
    EXPECT_EQ(gfx->GetUsedBytes(), 4000u);
    EXPECT_GE(gfx->GetReservedBytes(), 4000u);
    manager->Deallocate(b, kMemTexture);
    EXPECT_EQ(gfx->GetUsedBytes(), 1000u);
    // The peak keeps the highest total, 4000, after usage has dropped to 1000.
    EXPECT_EQ(gfx->GetPeakUsedBytes(), 4000u);
    manager->Deallocate(a, kMemTexture);
    EXPECT_EQ(gfx->GetUsedBytes(), 0u);
    EXPECT_EQ(gfx->GetAllocationCount(), 0);
}

// Small blocks take the manager's inline path to the allocator's own pool
// (where the build has one); wrong pointers and second frees on that path
// must still be refused and reported, and statistics must still count.
TEST_F(MemoryManagerTest, SmallBlocksFreedThroughTheirLabelStayExact)
{
    for (MemoryLabel label : {kMemDefault, kMemNewDelete, kMemTexture, kMemBaseObject})
    {
        SCOPED_TRACE(GetMemoryLabelName(label));
        ReportCapture capture;
        BaseAllocator* allocator = manager->GetAllocator(label);
        const int before = allocator->GetAllocationCount();
        const std::size_t usedBefore = allocator->GetUsedBytes();
        auto* ptr = static_cast<unsigned char*>(manager->Allocate(40, 16, label));
        ASSERT_NE(ptr, nullptr);
        EXPECT_EQ(allocator->GetAllocationCount(), before + 1);
        EXPECT_EQ(allocator->GetUsedBytes(), usedBefore + 40);

        // Inside the block, but not its start: nobody's to free.
        manager->Deallocate(ptr + 16, label);
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_NE(capture.Reports()[0].message.find("no allocator owns"), std::string::npos);
        EXPECT_TRUE(allocator->Contains(ptr));

        manager->Deallocate(ptr, label);
        EXPECT_EQ(allocator->GetAllocationCount(), before);
        EXPECT_EQ(allocator->GetUsedBytes(), usedBefore);
        // Contains answers for live blocks, not address ranges: the address has not changed, yet
        // it no longer counts as owned.
        EXPECT_FALSE(allocator->Contains(ptr));

        // A second free is refused: the block is not handed out twice.
        manager->Deallocate(ptr, label);
        EXPECT_EQ(capture.Reports().size(), 2u);
        // If the second free had put the block on a free list twice, these two allocations could
        // both receive it.
        void* first = manager->Allocate(40, 16, label);
        void* second = manager->Allocate(40, 16, label);
        EXPECT_NE(first, second);
        manager->Deallocate(first, label);
        manager->Deallocate(second, label);
        EXPECT_EQ(allocator->GetAllocationCount(), before);
    }
}

TEST_F(MemoryManagerTest, ThreadsAllocateAndFreeConcurrently)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            // None of these labels is kMemTempAlloc, which routes to the per-thread allocator. The
            // four used here are served by allocators shared between the threads.
            const MemoryLabel labels[] = {kMemDefault, kMemTexture, kMemString, kMemTempJobAlloc};
            std::vector<std::pair<unsigned char*, MemoryLabel>> live;
            for (int i = 0; i < kRounds; ++i)
            {
                // Adding t shifts the starting label, so in a given round the four threads use
                // four different labels. Sizes run from 16 to 215 bytes.
                const MemoryLabel label = labels[(i + t) % 4];
                auto* ptr = static_cast<unsigned char*>(manager->Allocate(16 + i % 200, 16, label));
                if (ptr == nullptr)
                    ++failures;
                else
                    live.push_back({ptr, label}), ptr[0] = static_cast<unsigned char>(t);
                // Rounds divisible by 3 free the oldest block. With no failed allocation that is
                // 667 frees in 2000 rounds, leaving 1333 blocks per thread for the final loop.
                if (i % 3 == 0 && !live.empty())
                {
                    // The first byte holds the writer's thread number. Another value means that
                    // the memory was also handed to, or written by, someone else.
                    if (live.front().first[0] != t)
                        ++failures;
                    // Every other block with a wrong label: the search must cope.
                    manager->Deallocate(live.front().first, i % 2 ? live.front().second : kMemDefault);
                    live.erase(live.begin());
                }
            }
            for (auto& [ptr, label] : live)
                manager->Deallocate(ptr, label);
        });
    }
    // Joining comes first: the threads use the manager and the counter by reference, and the
    // counts are exact only once they have finished.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    ExpectCountsAtBaseline();
}

// --- lifecycle -------------------------------------------------------------

TEST(MemoryManagerLifecycle, FallbackServesBeforeSetUpAndAfterShutdown)
{
    alignas(16) static unsigned char arena[MemoryManager::kStaticArenaSize];
    MemoryManager* manager = MemoryManager::CreateInArena(arena, sizeof(arena));
    // Makes the fallback's sleep return at once, so a failing request cannot slow the test. The
    // cast is unchecked and needs the fallback to be a DynamicHeapAllocator.
    static_cast<DynamicHeapAllocator*>(manager->GetFallbackAllocator())->SetSleepFunction([](double) {});
    ReportCapture capture;

    // Degraded mode: every label on the fallback, no out-of-memory report.
    EXPECT_FALSE(manager->IsInitialized());
    EXPECT_EQ(manager->GetAllocatorCount(), 0);
    void* early = manager->Allocate(48, 16, kMemTexture);
    EXPECT_EQ(manager->FindOwningAllocator(early), manager->GetFallbackAllocator());
    EXPECT_STREQ(manager->GetFallbackAllocator()->GetName(), "ALLOC_FALLBACK");
    // 2^60 bytes is below the overflow limit, so the fallback itself has to fail. It returns null
    // without a report even though the caller did not pass the can-fail option.
    EXPECT_EQ(manager->Allocate(std::size_t(1) << 60, 16, kMemDefault), nullptr);

    manager->EnsureMainThreadInitialized();
    EXPECT_TRUE(manager->IsInitialized());
    EXPECT_EQ(manager->GetAllocatorCount(), 7);
    // A block from before the set-up is still found and freed.
    manager->Deallocate(early, kMemTexture);
    EXPECT_EQ(manager->GetFallbackAllocator()->GetAllocationCount(), 0);

    // Shutdown returns the manager to the state before set-up: no allocators in the list, and
    // labels served by the fallback again.
    manager->ThreadCleanup();
    EXPECT_FALSE(manager->IsInitialized());
    EXPECT_EQ(manager->GetAllocatorCount(), 0);
    for (MemoryLabel label : {kMemTempAlloc, kMemDefault, kMemNewDelete, kMemTexture})
    {
        void* late = manager->Allocate(32, 16, label);
        ASSERT_NE(late, nullptr);
        EXPECT_EQ(manager->FindOwningAllocator(late), manager->GetFallbackAllocator());
        manager->Deallocate(late, label);
    }
    // After shutdown an unowned pointer is ignored without a report.
    int onStack = 0;
    manager->Deallocate(&onStack, kMemDefault);
    // The capture has been open since before the first allocation, so this also covers the failed
    // 2^60 request.
    EXPECT_TRUE(capture.Reports().empty());
    manager->~MemoryManager();
}

TEST(MemoryManagerLifecycle, WorkerThreadsDoNotSetUpTheRouting)
{
    alignas(16) static unsigned char arena[MemoryManager::kStaticArenaSize];
    MemoryManager* manager = MemoryManager::CreateInArena(arena, sizeof(arena));
    // The thread is joined at once, so its initialization has finished before the check. It may
    // prepare the thread but must not mark the manager as initialized, which is the main thread's
    // part.
    std::thread([manager] { manager->ThreadInitialize(65536); }).join();
    EXPECT_FALSE(manager->IsInitialized());
    manager->~MemoryManager();
}

// --- the engine's manager and the global operators -----------------------------

struct Counted
{
    static inline int alive = 0;
    explicit Counted(int v) : value(v) { ++alive; }
    virtual ~Counted() { --alive; }
    int value;
};
struct Padding
{
    char bytes[24] = {};
    virtual ~Padding() = default;
};
// Padding comes first, so the Counted part lies inside the object and a Counted pointer differs
// from the start of the block. With Counted first, the delete test would not exercise that case.
struct Derived : Padding, Counted
{
    explicit Derived(int v) : Counted(v) {}
};

TEST(EngineMemoryManager, NewAndDeleteMacrosUseLabelledMemory)
{
    Counted* object = OMBRA_NEW(Counted, kMemBaseObject)(7);
    EXPECT_EQ(object->value, 7);
    EXPECT_EQ(Counted::alive, 1);
    EXPECT_STREQ(GetMemoryManager().FindOwningAllocator(object)->GetName(), "ALLOC_GAMEOBJECT");
    OMBRA_DELETE(object, kMemBaseObject);
    EXPECT_EQ(Counted::alive, 0);

    // Deleting through a base that does not start the object frees the block.
    Counted* base = OMBRA_NEW(Derived, kMemBaseObject)(3);
    EXPECT_EQ(Counted::alive, 1);
    OMBRA_DELETE(base, kMemBaseObject);
    EXPECT_EQ(Counted::alive, 0);
}

TEST(EngineMemoryManager, MallocMacrosRoundTrip)
{
    void* block = OMBRA_MALLOC(kMemUtility, 10);
    ASSERT_NE(block, nullptr);
    // Grows the block from 10 to 1000 bytes and raises its alignment to 64, so the address may
    // change and the result has to replace the old pointer.
    block = OMBRA_REALLOC_ALIGNED(kMemUtility, block, 1000, 64);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 64, 0u);
    OMBRA_FREE(kMemUtility, block);
    void* aligned = OMBRA_MALLOC_ALIGNED(kMemUtility, 10, 256);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 256, 0u);
    OMBRA_FREE(kMemUtility, aligned);
}

#if OMBRA_OVERRIDE_NEW
TEST(EngineMemoryManager, GlobalNewGoesThroughTheManager)
{
    // This is the engine's shared manager, so counts are taken relative to the moment. Nothing
    // else may leave a block from this allocator allocated or freed between the reads.
    BaseAllocator* newDelete = GetMemoryManager().GetAllocator(kMemNewDelete);
    const int before = newDelete->GetAllocationCount();
    int* value = new int(5);
    EXPECT_EQ(GetMemoryManager().FindOwningAllocator(value), newDelete);
    EXPECT_STREQ(newDelete->GetName(), "IOS new_delete");
    EXPECT_EQ(newDelete->GetAllocationCount(), before + 1);
    delete value;
    EXPECT_EQ(newDelete->GetAllocationCount(), before);

    // Zero bytes: a distinct block of 4 bytes.
    void* a = ::operator new(0);
    // The operators ask for 4 bytes where the manager's own Allocate(0) records 1. The C++
    // standard requires separate live zero-size requests to give different addresses.
    void* b = ::operator new(0);
    EXPECT_NE(a, b);
    // The system heap reports its own block size, at least the 4 bytes.
    EXPECT_GE(GetMemoryManager().FindOwningAllocator(a)->GetPtrSize(a), 4u);
    ::operator delete(a);
    ::operator delete(b);

    // An alignment above the default for new makes the compiler choose the std::align_val_t forms
    // of operator new and delete, so this covers that pair.
    struct alignas(128) Wide
    {
        char bytes[128];
    };
    Wide* wide = new Wide();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide) % 128, 0u);
    delete wide;
}

TEST(EngineMemoryManager, FailedGlobalNewThrows)
{
    ReportCapture capture;
    // Hidden from the compiler, which refuses such constant sizes.
    volatile std::size_t huge = kTop - 70000;
    // The size is 70000 below the top, inside the overflow limit, so the failure comes from the
    // allocator with the out-of-memory text. Ordinary new must then throw, and the nothrow form
    // below must return null.
    EXPECT_THROW((void)::operator new(huge), std::bad_alloc);
    EXPECT_TRUE(capture.Contains("Could not allocate memory"));
    EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
}
#endif
}  // namespace memory_manager_tests
using namespace memory_manager_tests;

namespace memory_manager_tests
{
// With 8-byte pointers the size is 16: id takes 4 bytes, 4 are padding, and weights sits at offset
// 8. The offsets expected in the test below rest on this layout.
struct Node
{
    int id;
    float* weights;  // filled as a child array
};

TEST(CombinedAllocation, OneBlockHoldsNestedArrays)
{
    Node* nodes = nullptr;
    double* values = nullptr;
    CombinedAllocation plan;
    // An empty plan already starts at alignment 4, which larger entries then raise.
    EXPECT_EQ(plan.GetLargestAlignment(), 4u);
    // Parent -1 means that the first argument is the address of a pointer to fill. With a parent
    // index it is a byte offset into that parent's array: for weights of node 1 that is 16 + 8 =
    // 24.
    const int nodeIndex = plan.AddArray(&nodes, -1, 3, sizeof(Node), alignof(Node));
    ASSERT_EQ(nodeIndex, 0);
    plan.AddArray(&values, -1, 5, sizeof(double), 32);
    // The weights pointer of node 1, inside the nodes array.
    plan.AddArray(reinterpret_cast<void*>(sizeof(Node) + offsetof(Node, weights)), nodeIndex, 4, sizeof(float),
                  alignof(float));
    EXPECT_EQ(plan.GetOffset(1), 64u);  // 3 * 16 bytes rounded up to 32
    // The nodes end at 48, the values start at 64 and end at 104, and the weights follow there
    // without padding, because 104 is divisible by 4. The total is 120.
    EXPECT_EQ(plan.GetTotalSize(), 64u + 40u + 16u);
    EXPECT_EQ(plan.GetLargestAlignment(), 32u);

    // Until this call the plan holds sizes and offsets only. Allocating fills the target pointers,
    // including the one inside the new nodes array, so nodes and values must still be in scope.
    void* block = plan.Allocate(kMemUtility);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(static_cast<void*>(nodes), block);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(values), static_cast<unsigned char*>(block) + 64);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(nodes[1].weights), static_cast<unsigned char*>(block) + 104);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 32, 0u);
    // One free releases the three arrays together; the pointers into the block must not be freed
    // separately.
    FreeMemory(block, kMemUtility);

    plan.Reset();
    EXPECT_EQ(plan.GetTotalSize(), 0u);
    EXPECT_EQ(plan.GetEntryCount(), 0);
}

TEST(CombinedAllocation, RefusesWhatDoesNotFit)
{
    ReportCapture capture;
    CombinedAllocation plan;
    void* target = nullptr;
    // Count times element size, (2^63 - 1) * 4 with a 64-bit size_t, does not fit. The next call
    // names parent 3 while the plan is still empty. Both return -1.
    EXPECT_EQ(plan.AddArray(&target, -1, ~std::size_t(0) / 2, 4, 4), -1);
    EXPECT_EQ(plan.AddArray(&target, 3, 1, 4, 4), -1);
    // Indices start at 0, which shows that the two refused calls used up no entry. Once
    // kMaxEntries are taken, the following call is refused as well, giving the third report.
    for (int i = 0; i < CombinedAllocation::kMaxEntries; ++i)
        EXPECT_EQ(plan.AddArray(&target, -1, 1, 4, 4), i);
    EXPECT_EQ(plan.AddArray(&target, -1, 1, 4, 4), -1);
    EXPECT_EQ(capture.Reports().size(), 3u);
}
}  // namespace memory_manager_tests
