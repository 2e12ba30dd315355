// Small allocations (16 to 256 bytes) through the memory manager against
// plain malloc/free on the same machine.
//
//   Pairs: allocate and free at once (the cheapest pattern for every heap).
//   Batch: allocate 64 blocks, then free them newest first (a function's
//          scratch memory; the pattern the temporary stack is made for).
//   Threads: pairs and the batch on 4 threads at once (lock traffic).
// Every figure has its malloc anchor in the same run; Benchmarks/ratios.py
// prints the ratios. mimalloc (Debian's libmimalloc) is a second anchor of
// the same patterns: loaded at run time with its own names (mi_malloc,
// mi_free), so the process's malloc and the engine stay as they are; without
// the library those figures are skipped.
//
// Run: cmake -B build-bench -DOMBRA_BUILD_BENCHMARKS=ON && cmake --build build-bench &&
//      build-bench/Benchmarks/Memory/MemoryBenchmarks

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <array>
#include <cstdlib>
#include <type_traits>

#include "Runtime/CoreServices/Memory/Allocators/StackAllocator.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace
{
constexpr int kBatch = 64;

// Sizes spread over 16-256 bytes, fixed so every run sees the same mix.
const std::array<std::size_t, kBatch>& Sizes()
{
    static const std::array<std::size_t, kBatch> sizes = [] {
        std::array<std::size_t, kBatch> table{};
        unsigned state = 12345;
        for (std::size_t& size : table)
        {
            state = state * 1103515245u + 12345u;
            size = 16 + (state >> 16) % 241;
        }
        return table;
    }();
    return sizes;
}

struct Malloc
{
    static void* Allocate(std::size_t size) { return std::malloc(size); }
    static void Free(void* ptr) { std::free(ptr); }
};

struct Mimalloc
{
    using AllocateFunc = void* (*)(std::size_t);
    using FreeFunc = void (*)(void*);
    static inline AllocateFunc s_Allocate = nullptr;
    static inline FreeFunc s_Free = nullptr;

    static bool Load()
    {
        // Local: the library's own malloc and free do not replace the
        // process's.
        void* library = dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return false;
        s_Allocate = reinterpret_cast<AllocateFunc>(dlsym(library, "mi_malloc"));
        s_Free = reinterpret_cast<FreeFunc>(dlsym(library, "mi_free"));
        return s_Allocate != nullptr && s_Free != nullptr;
    }
    static void* Allocate(std::size_t size) { return s_Allocate(size); }
    static void Free(void* ptr) { s_Free(ptr); }
};

// A figure of a heap that is not there (mimalloc not installed) is skipped.
template <class Heap>
bool Available(benchmark::State& state)
{
    if constexpr (std::is_same_v<Heap, Mimalloc>)
    {
        if (Mimalloc::s_Allocate == nullptr)
        {
            state.SkipWithError("libmimalloc.so.2 not found");
            return false;
        }
    }
    return true;
}

template <MemoryLabel Label>
struct Manager
{
    static void* Allocate(std::size_t size) { return AllocateMemory(size, 16, Label); }
    static void Free(void* ptr) { FreeMemory(ptr, Label); }
};

// A thread's stack allocator used directly, as code that holds it does.
struct Stack
{
    static StackAllocator& Instance()
    {
        static StackAllocator stack(GetMemoryManager(), 1024 * 1024, kMemTempJobAlloc, "ALLOC_TEMP_THREAD");
        return stack;
    }
    static void* Allocate(std::size_t size) { return Instance().Allocate(size, 16); }
    static void Free(void* ptr) { Instance().Deallocate(ptr); }
};

template <class Heap>
void Pairs(benchmark::State& state)
{
    if (!Available<Heap>(state))
        return;
    const auto& sizes = Sizes();
    std::size_t i = 0;
    for (auto _ : state)
    {
        auto* ptr = static_cast<unsigned char*>(Heap::Allocate(sizes[i++ % kBatch]));
        ptr[0] = 1;
        benchmark::DoNotOptimize(ptr);
        Heap::Free(ptr);
    }
    state.SetItemsProcessed(state.iterations());
}

// The heap of a running engine is never empty: keep blocks of the same
// sizes live around the measured ones.
template <class Heap>
struct WarmHeap
{
    static constexpr int kLive = 4096;
    WarmHeap()
    {
        for (int i = 0; i < kLive; ++i)
            blocks[i] = Heap::Allocate(Sizes()[static_cast<std::size_t>(i % kBatch)]);
    }
    ~WarmHeap()
    {
        for (void* block : blocks)
            Heap::Free(block);
    }
    void* blocks[kLive];
};

template <class Heap>
void WarmPairs(benchmark::State& state)
{
    if (!Available<Heap>(state))
        return;
    WarmHeap<Heap> warm;
    Pairs<Heap>(state);
}

template <class Heap>
void Batch(benchmark::State& state)
{
    if (!Available<Heap>(state))
        return;
    const auto& sizes = Sizes();
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
        {
            auto* ptr = static_cast<unsigned char*>(Heap::Allocate(sizes[static_cast<std::size_t>(i)]));
            ptr[0] = 1;
            blocks[i] = ptr;
        }
        benchmark::DoNotOptimize(blocks);
        for (int i = kBatch - 1; i >= 0; --i)
            Heap::Free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
}  // namespace

BENCHMARK_TEMPLATE(Pairs, Malloc);
BENCHMARK_TEMPLATE(Pairs, Mimalloc);
BENCHMARK_TEMPLATE(Pairs, Manager<kMemDefault>);
BENCHMARK_TEMPLATE(Pairs, Manager<kMemNewDelete>);
BENCHMARK_TEMPLATE(Pairs, Manager<kMemTempAlloc>);
BENCHMARK_TEMPLATE(Pairs, Manager<kMemTempJobAlloc>);
BENCHMARK_TEMPLATE(Pairs, Stack);

BENCHMARK_TEMPLATE(WarmPairs, Malloc);
BENCHMARK_TEMPLATE(WarmPairs, Mimalloc);
BENCHMARK_TEMPLATE(WarmPairs, Manager<kMemDefault>);
BENCHMARK_TEMPLATE(WarmPairs, Manager<kMemNewDelete>);

BENCHMARK_TEMPLATE(Batch, Malloc);
BENCHMARK_TEMPLATE(Batch, Mimalloc);
BENCHMARK_TEMPLATE(Batch, Manager<kMemDefault>);
BENCHMARK_TEMPLATE(Batch, Manager<kMemNewDelete>);
BENCHMARK_TEMPLATE(Batch, Manager<kMemTempAlloc>);
BENCHMARK_TEMPLATE(Batch, Manager<kMemTempJobAlloc>);
BENCHMARK_TEMPLATE(Batch, Stack);

BENCHMARK_TEMPLATE(Pairs, Malloc)->Name("Threads/Pairs/Malloc")->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(Pairs, Mimalloc)->Name("Threads/Pairs/Mimalloc")->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(Pairs, Manager<kMemDefault>)->Name("Threads/Pairs/Default")->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(Pairs, Manager<kMemNewDelete>)->Name("Threads/Pairs/NewDelete")->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(Batch, Malloc)->Name("Threads/Batch/Malloc")->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(Batch, Mimalloc)->Name("Threads/Batch/Mimalloc")->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(Batch, Manager<kMemDefault>)->Name("Threads/Batch/Default")->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(Batch, Manager<kMemNewDelete>)->Name("Threads/Batch/NewDelete")->Threads(4)->UseRealTime();

int main(int argc, char** argv)
{
    // As the player does at start: label routing on, the main thread's
    // temporary stack in place.
    GetMemoryManager().EnsureMainThreadInitialized();
    Mimalloc::Load();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
