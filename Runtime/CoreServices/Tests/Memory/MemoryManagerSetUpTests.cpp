// How the memory manager sets up its allocators: the debug allocator from
// the command line, the list limit, engine threads and the per-frame hooks.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Memory/Allocators/DebugAllocator.h"
#include "Runtime/CoreServices/Memory/Allocators/OmbraDefaultAllocator.h"
#include "Runtime/CoreServices/Memory/Allocators/TLSAllocator.h"
#include "Runtime/CoreServices/Memory/Allocators/ThreadsafeLinearAllocator.h"
#include "Runtime/CoreServices/Tests/Memory/PrivateMemoryManager.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/CoreServices/Utilities/CommandLine.h"

namespace memory_manager_set_up_tests
{
// Parses a command line for one test and restores an empty one after.
class CommandLineScope
{
public:
    explicit CommandLineScope(std::vector<const char*> arguments) : m_Arguments(std::move(arguments))
    {
        m_Arguments.insert(m_Arguments.begin(), "ombra-player");
        ParseCommandLine(static_cast<int>(m_Arguments.size()), m_Arguments.data());
    }
    ~CommandLineScope() { ParseCommandLine(0, nullptr); }

private:
    std::vector<const char*> m_Arguments;
};

std::vector<std::string> AllocatorNames(const PrivateMemoryManager& manager)
{
    std::vector<std::string> names;
    for (int i = 0; i < manager->GetAllocatorCount(); ++i)
        names.push_back(manager->GetAllocatorAt(i)->GetName());
    return names;
}

TEST(MemoryManagerSetUp, DefaultSetUpListsEveryAllocatorInOrder)
{
    PrivateMemoryManager manager;
    EXPECT_FALSE(manager->IsDebugAllocatorActive());
    const std::vector<std::string> expected = {"ALLOC_DEFAULT",    "ALLOC_TEMP_JOB", "IOS new_delete",
                                               "ALLOC_GAMEOBJECT", "ALLOC_GFX",      "ALLOC_PROFILER",
                                               "ALLOC_TEMP_THREAD"};
    EXPECT_EQ(AllocatorNames(manager), expected);
    auto* jobs = static_cast<ThreadsafeLinearAllocator*>(manager.Find("ALLOC_TEMP_JOB"));
    EXPECT_EQ(jobs->GetReservedBytes(), 256u * 1024);  // the first block, made at once
}

TEST(MemoryManagerSetUp, DebugSwitchRoutesEveryLabelToTheDebugAllocator)
{
    const struct
    {
        std::vector<const char*> arguments;
        DebugAllocator::GuardMode mode;
    } rows[] = {
        {{"-debugallocator"}, DebugAllocator::kGuardInaccessible},
        {{"-debugallocator", "1"}, DebugAllocator::kGuardReadOnly},
        {{"-batchmode", "-DebugAllocator", "0"}, DebugAllocator::kGuardNone},
    };
    for (const auto& row : rows)
    {
        CommandLineScope commandLine(row.arguments);
        PrivateMemoryManager manager;
        EXPECT_TRUE(manager->IsDebugAllocatorActive());
        EXPECT_EQ(AllocatorNames(manager), (std::vector<std::string>{"ALLOC_DEBUG", "ALLOC_TEMP_THREAD"}));
        auto* debug = static_cast<DebugAllocator*>(manager.Find("ALLOC_DEBUG"));
        EXPECT_EQ(debug->GetGuardMode(), row.mode);
        for (MemoryLabel label : {kMemDefault, kMemTexture, kMemNewDelete, kMemTempJobAlloc, kMemTempOverflow,
                                  kMemTempAlloc, kMemBaseObject})
        {
            void* ptr = manager->Allocate(40, 16, label);
            // TempAlloc too: threads get no stack with the debug allocator.
            EXPECT_STREQ(manager.OwnerName(ptr), "ALLOC_DEBUG") << GetMemoryLabelName(label);
            manager->Deallocate(ptr, label);
        }
        EXPECT_EQ(debug->GetAllocationCount(), 0);
        auto* tls = static_cast<TLSAllocator*>(manager.Find("ALLOC_TEMP_THREAD"));
        EXPECT_EQ(tls->GetThreadStack(), nullptr);
    }
}

TEST(MemoryManagerSetUp, SeventeenthAllocatorIsRefusedWithAReport)
{
    PrivateMemoryManager manager;
    ReportCapture capture;
    // Extra allocators in storage of their own; the manager's shutdown
    // destroys the ones it keeps, the test the refused one.
    alignas(OmbraDefaultAllocator) static unsigned char storage[10][sizeof(OmbraDefaultAllocator)];
    const int free = MemoryManager::kMaxAllocators - manager->GetAllocatorCount();
    ASSERT_EQ(free, 9);
    for (int i = 0; i < free; ++i)
        EXPECT_TRUE(manager->AddAllocator(new (storage[i]) OmbraDefaultAllocator("ALLOC_EXTRA")));
    EXPECT_TRUE(capture.Reports().empty());
    auto* refused = new (storage[9]) OmbraDefaultAllocator("ALLOC_SEVENTEENTH");
    EXPECT_FALSE(manager->AddAllocator(refused));
    EXPECT_EQ(manager->GetAllocatorCount(), MemoryManager::kMaxAllocators);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_NE(capture.Reports()[0].message.find("ALLOC_SEVENTEENTH"), std::string::npos);
    EXPECT_EQ(capture.Reports()[0].type, kLogTypeError);
    refused->~OmbraDefaultAllocator();
}

TEST(MemoryManagerSetUp, FrameHousekeepingReachesTheJobAllocator)
{
    PrivateMemoryManager manager;
    ReportCapture capture;
    void* old = manager->Allocate(64, 16, kMemTempJobAlloc);
    for (int frame = 0; frame < 4; ++frame)
        manager->DoFrameHousekeeping(false);
    manager->DoThreadFrameHousekeeping();  // the stack's, which has nothing to do
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_NE(capture.Reports()[0].message.find("more than 4 frames old"), std::string::npos);
    manager->Deallocate(old, kMemTempJobAlloc);
    manager->DoFrameHousekeeping(true);
    EXPECT_EQ(capture.Reports().size(), 1u);
}

int g_SystemHeapTrims = 0;
void CountSystemHeapTrim()
{
    ++g_SystemHeapTrims;
}

// The system heap is trimmed from the frame housekeeping once a period has
// passed since the first housekeeping or the last trim (a long frame gives
// one trim, not one per period missed), never at shutdown.
TEST(MemoryManagerSetUp, FrameHousekeepingTrimsTheSystemHeapOncePerPeriod)
{
    PrivateMemoryManager manager;
    manager->SetSystemHeapTrimFunction(&CountSystemHeapTrim);
    g_SystemHeapTrims = 0;
    const double period = MemoryManager::kSystemHeapTrimSeconds;
    struct Step
    {
        double now;
        bool isFinal;
        int trims;  // after the step
    };
    const Step steps[] = {
        {100.0, false, 0},  // starts the count
        {100.0 + period - 0.01, false, 0},
        {100.0 + period, false, 1},  // first period over
        {100.0 + period + 1.0, false, 1},
        {100.0 + 2 * period - 0.01, false, 1},
        {100.0 + 2 * period, false, 2},
        {100.0 + 10 * period, false, 3},        // a long pause: one trim
        {100.0 + 10 * period + 1.0, false, 3},  // the next period starts there
        {100.0 + 20 * period, true, 3},         // shutdown
    };
    for (const Step& step : steps)
    {
        manager->DoFrameHousekeeping(step.isFinal, step.now);
        EXPECT_EQ(g_SystemHeapTrims, step.trims) << "at " << step.now;
    }
}

std::size_t ResidentBytes()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long size = 0;
    unsigned long resident = 0;
    if (statm != nullptr)
    {
        if (std::fscanf(statm, "%lu %lu", &size, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// The C library keeps freed heap pages resident while a live block lies
// above them; the trim hands them back to the kernel.
TEST(MemoryManagerSetUp, SystemHeapTrimReturnsFreedPagesToTheKernel)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizer's own allocator serves malloc and keeps what is freed in
    // quarantine: the C library's heap that the trim gives back is not used.
    GTEST_SKIP() << "malloc is the sanitizer's allocator";
#endif
    PrivateMemoryManager manager;
    constexpr std::size_t kBlock = 32 * 1024;  // heap blocks, far below the mapping threshold
    constexpr int kBlocks = 1024;              // 32 MiB
    std::vector<void*> blocks;
    for (int i = 0; i < kBlocks; ++i)
    {
        blocks.push_back(std::malloc(kBlock));
        ASSERT_NE(blocks.back(), nullptr);
        std::memset(blocks.back(), 0x5a, kBlock);
    }
    void* pin = std::malloc(kBlock);  // keeps the heap's top in use
    for (void* block : blocks)
        std::free(block);
    const std::size_t before = ResidentBytes();
    manager->TrimSystemHeap();
    const std::size_t after = ResidentBytes();
    std::free(pin);
    ASSERT_GT(before, 0u);
    EXPECT_GE(before - std::min(before, after), kBlock * kBlocks / 2)
        << "resident " << before << " bytes before the trim, " << after << " after";
}

// The free functions serve the engine's manager alone: a private manager set
// up on the same thread (its stack the thread's newest binding) and shut down
// again never takes their temporary requests, nor leaves them on its
// destroyed allocators.
TEST(MemoryManagerSetUp, FreeFunctionsKeepTheEngineTemporaryAllocators)
{
    MemoryManager& engine = GetMemoryManager();
    const auto expectEngineOwns = [&engine](const char* when) {
        for (MemoryLabel label : {kMemTempAlloc, kMemTempJobAlloc})
        {
            void* ptr = AllocateMemory(64, 16, label);
            ASSERT_NE(ptr, nullptr) << when;
            BaseAllocator* owner = engine.FindOwningAllocator(ptr);
            ASSERT_NE(owner, nullptr) << when;
            EXPECT_STREQ(owner->GetName(), label == kMemTempAlloc ? "ALLOC_TEMP_THREAD" : "ALLOC_TEMP_JOB") << when;
            const int before = owner->GetAllocationCount();
            FreeMemory(ptr, label);
            if (label == kMemTempJobAlloc)
            {
                EXPECT_EQ(owner->GetAllocationCount(), before - 1) << when;
            }
        }
    };
    {
        PrivateMemoryManager manager;
        ASSERT_TRUE(manager->IsInitialized());
        expectEngineOwns("while a private manager is set up");
        EXPECT_EQ(manager.Find("ALLOC_TEMP_THREAD")->GetUsedBytes(), 0u);
        EXPECT_EQ(manager.Find("ALLOC_TEMP_JOB")->GetAllocationCount(), 0);
    }
    expectEngineOwns("after the private manager's shutdown");
}

// --- engine threads --------------------------------------------------------------

struct WorkerResult
{
    bool hadStack = false;
    std::size_t blockSize = 0;
    const char* smallOwner = nullptr;
    const char* largeOwner = nullptr;
};

void* WorkerEntry(void* userData)
{
    WorkerResult& result = *static_cast<WorkerResult*>(userData);
    MemoryManager& manager = GetMemoryManager();
    auto* tls = static_cast<TLSAllocator*>(manager.GetAllocator(kMemTempAlloc));
    StackAllocator* stack = tls->GetThreadStack();
    result.hadStack = stack != nullptr;
    result.blockSize = stack ? stack->GetBlockSize() : 0;
    void* small = AllocateMemory(1000, 16, kMemTempAlloc);
    void* large = AllocateMemory(200 * 1024, 16, kMemTempAlloc);
    result.smallOwner = manager.FindOwningAllocator(small)->GetName();
    result.largeOwner = manager.FindOwningAllocator(large)->GetName();
    FreeMemory(large, kMemTempAlloc);
    FreeMemory(small, kMemTempAlloc);
    return nullptr;
}

TEST(MemoryManagerThreads, EngineThreadsGetTheirOwnTemporaryStack)
{
    BaseAllocator* tls = GetMemoryManager().GetAllocator(kMemTempAlloc);
    const std::size_t reservedBefore = tls->GetReservedBytes();
    for (std::size_t size : {std::size_t(0), std::size_t(512 * 1024)})
    {
        Thread thread;
        thread.SetName("Memory Test");
        if (size != 0)
            thread.SetTempAllocatorSize(size);
        WorkerResult result;
        thread.Run(&WorkerEntry, &result);
        thread.WaitForExit();
        EXPECT_TRUE(result.hadStack);
        EXPECT_EQ(result.blockSize, size != 0 ? size : 64u * 1024);
        EXPECT_STREQ(result.smallOwner, "ALLOC_TEMP_THREAD");
        // Too large for a worker's stack: TempOverflow, on ALLOC_DEFAULT.
        EXPECT_STREQ(result.largeOwner, size != 0 ? "ALLOC_TEMP_THREAD" : "ALLOC_DEFAULT");
    }
    // The threads' stacks are gone with them.
    EXPECT_EQ(tls->GetReservedBytes(), reservedBefore);
}

// A worker that cleans up and sets up again in its life: the free functions'
// temporary requests follow the thread's binding (never the stack destroyed
// by the cleanup), and a new stack serves them once set up again.
struct RebindResult
{
    const char* owners[3] = {};
    bool newStackServes = false;
};

const char* OwnerOfTemporaryRequest()
{
    MemoryManager& manager = GetMemoryManager();
    void* ptr = AllocateMemory(64, 16, kMemTempAlloc);
    BaseAllocator* owner = manager.FindOwningAllocator(ptr);
    FreeMemory(ptr, kMemTempAlloc);
    return owner != nullptr ? owner->GetName() : "none";
}

void* RebindEntry(void* userData)
{
    RebindResult& result = *static_cast<RebindResult*>(userData);
    MemoryManager& manager = GetMemoryManager();
    result.owners[0] = OwnerOfTemporaryRequest();
    manager.ThreadCleanup();
    result.owners[1] = OwnerOfTemporaryRequest();
    manager.ThreadInitialize(32 * 1024);
    result.owners[2] = OwnerOfTemporaryRequest();
    auto* tls = static_cast<TLSAllocator*>(manager.GetAllocator(kMemTempAlloc));
    void* ptr = AllocateMemory(64, 16, kMemTempAlloc);
    result.newStackServes = tls->GetThreadStack() != nullptr && tls->GetThreadStack()->GetTop() == ptr;
    FreeMemory(ptr, kMemTempAlloc);
    return nullptr;
}

TEST(MemoryManagerThreads, TemporaryRequestsFollowTheThreadsBindingAcrossCleanup)
{
    Thread thread;
    thread.SetName("Memory Test");
    RebindResult result;
    thread.Run(&RebindEntry, &result);
    thread.WaitForExit();
    EXPECT_STREQ(result.owners[0], "ALLOC_TEMP_THREAD");
    // Without a stack: TempOverflow, on ALLOC_DEFAULT.
    EXPECT_STREQ(result.owners[1], "ALLOC_DEFAULT");
    EXPECT_STREQ(result.owners[2], "ALLOC_TEMP_THREAD");
    EXPECT_TRUE(result.newStackServes);
}
}  // namespace memory_manager_set_up_tests
