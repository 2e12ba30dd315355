// How the memory manager sets up its allocators: the debug allocator from
// the command line, the list limit, engine threads and the per-frame hooks.

#include <gtest/gtest.h>

#include <cstdint>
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
