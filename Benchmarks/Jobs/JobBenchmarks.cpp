// Job system and stream figures:
// - EmptyJob: schedule one empty job and wait for it (latency of a round trip).
// - EmptyJobBatch: schedule 1024 empty jobs, then wait for all (cost per job
//   when the workers are kept busy).
// - ParallelFor4096: a loop over 4096 tiny items, as one job per item and as
//   block ranges (at most 16 jobs).
// - StreamThroughput: bytes per second through a 1 MiB ring between two
//   threads, as 4 KiB streamed chunks and as 64-byte records.
// The first argument is the main queue's worker count. Each job figure has a
// oneTBB anchor (BM_Tbb_*) of the same worker count in the same run;
// Benchmarks/ratios.py pairs them.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "Runtime/CoreServices/Jobs/BlockRange.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Streams/ThreadedStreamBuffer.h"

namespace
{
// Measures the job queue, the same loads on oneTBB, and a threaded ring stream. Each job queue
// benchmark opens with a MainQueueScope, which creates the main queue and destroys it on return,
// then schedules work against fences and waits on them. The loop benchmarks of both systems share
// LoopData and its arithmetic, so their difference lies in scheduling. The stream benchmarks pair
// a writer thread with the benchmark thread as reader; the two sides must move the same sizes in
// the same order, and a zero command word ends the exchange.
class MainQueueScope
{
public:
    explicit MainQueueScope(int workers) { CreateMainJobQueue("Benchmark Jobs", "Benchmark Worker", workers); }
    ~MainQueueScope() { DestroyMainJobQueue(); }
};

void EmptyJob(void*) {}

void BM_EmptyJob(benchmark::State& state)
{
    MainQueueScope queue(static_cast<int>(state.range(0)));
    // The second argument, 0 or 1, goes to the scheduler unchanged as its flags.
    const int flags = static_cast<int>(state.range(1));
    JobFence fence;
    for (auto _ : state)
    {
        ScheduleJob(fence, &EmptyJob, nullptr, flags);
        // Waiting here lets the single fence be reused by the next iteration.
        SyncFence(fence);
    }
    state.SetItemsProcessed(state.iterations());
}
// The product gives eight runs. Wall time is used because the jobs run on other threads, and the
// CPU time of this thread alone would miss them.
BENCHMARK(BM_EmptyJob)->ArgNames({"workers", "immediate"})->ArgsProduct({{1, 2, 4, 7}, {0, 1}})->UseRealTime();

void BM_EmptyJobBatch(benchmark::State& state)
{
    MainQueueScope queue(static_cast<int>(state.range(0)));
    const int flags = static_cast<int>(state.range(1));
    constexpr int kJobs = 1024;
    // One fence per job, allocated outside the timed loop. All of them are waited on before the
    // next iteration schedules on them again.
    std::vector<JobFence> fences(kJobs);
    for (auto _ : state)
    {
        for (JobFence& fence : fences)
            ScheduleJob(fence, &EmptyJob, nullptr, flags);
        for (JobFence& fence : fences)
            SyncFence(fence);
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_EmptyJobBatch)->ArgNames({"workers", "immediate"})->ArgsProduct({{1, 2, 4, 7}, {0, 1}})->UseRealTime();

constexpr std::uint32_t kLoopItems = 4096;

// Shared by all jobs of a loop without a lock, as each job writes only its own items. make_unique
// zeroes it, so the values start from 0.
struct LoopData
{
    float values[kLoopItems];
    BlockRange ranges[kMaxJobsPerLoop];
};

void TouchItem(void* data, std::uint32_t index)
{
    auto* loop = static_cast<LoopData*>(data);
    // Halving and adding one approaches 2 (0, 1, 1.5, 1.75 and so on), so the values stay bounded
    // however many iterations run.
    loop->values[index] = loop->values[index] * 0.5f + 1.0f;
}

// The index picks a block, not an item: a block with start 256 and size 256 updates items 256 to
// 511. The arithmetic must stay the same as TouchItem's for the loop figures to be comparable.
void TouchRange(void* data, std::uint32_t rangeIndex)
{
    auto* loop = static_cast<LoopData*>(data);
    const BlockRange& range = loop->ranges[rangeIndex];
    for (std::uint64_t i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
        loop->values[i] = loop->values[i] * 0.5f + 1.0f;
}

void BM_ParallelFor4096_JobPerItem(benchmark::State& state)
{
    MainQueueScope queue(static_cast<int>(state.range(0)));
    auto loop = std::make_unique<LoopData>();
    JobFence fence;
    for (auto _ : state)
    {
        ScheduleJobForEach(fence, &TouchItem, loop.get(), kLoopItems, nullptr, kJobScheduleImmediate);
        SyncFence(fence);
    }
    // Makes the result count as used, so the compiler cannot drop the work as dead.
    benchmark::DoNotOptimize(loop->values[0]);
    state.SetItemsProcessed(state.iterations() * kLoopItems);
}
BENCHMARK(BM_ParallelFor4096_JobPerItem)->ArgName("workers")->Arg(1)->Arg(2)->Arg(4)->Arg(7)->UseRealTime();

void BM_ParallelFor4096_BlockRanges(benchmark::State& state)
{
    MainQueueScope queue(static_cast<int>(state.range(0)));
    auto loop = std::make_unique<LoopData>();
    JobFence fence;
    for (auto _ : state)
    {
        // The split is redone in every iteration, so its cost is part of the figure. The returned
        // count is what gets scheduled, which keeps TouchRange to the entries filled here. At the
        // cap of 16 jobs an even split is 256 items each.
        const int jobs = ConfigureBlockRanges(loop->ranges, kLoopItems, 64);
        ScheduleJobForEach(fence, &TouchRange, loop.get(), static_cast<std::uint32_t>(jobs), nullptr,
                           kJobScheduleImmediate);
        SyncFence(fence);
    }
    benchmark::DoNotOptimize(loop->values[0]);
    state.SetItemsProcessed(state.iterations() * kLoopItems);
}
BENCHMARK(BM_ParallelFor4096_BlockRanges)->ArgName("workers")->Arg(1)->Arg(2)->Arg(4)->Arg(7)->UseRealTime();

// --- oneTBB anchors -------------------------------------------------------------
// The same work on oneTBB in an arena of workers + 1 threads (the calling
// thread takes part, as the main thread helps our queue while it waits).

void BM_Tbb_EmptyTask(benchmark::State& state)
{
    tbb::task_arena arena(static_cast<int>(state.range(0)) + 1);
    // Running the whole loop inside execute keeps the tasks and the waits in this arena; outside
    // it they would use the default one, whatever the worker argument says.
    arena.execute([&] {
        tbb::task_group group;
        for (auto _ : state)
        {
            group.run([] {});
            // The group can take new tasks once wait has returned, so one group serves every
            // iteration.
            group.wait();
        }
    });
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Tbb_EmptyTask)->ArgName("workers")->Arg(1)->Arg(2)->Arg(4)->Arg(7)->UseRealTime();

void BM_Tbb_EmptyTaskBatch(benchmark::State& state)
{
    constexpr int kJobs = 1024;
    tbb::task_arena arena(static_cast<int>(state.range(0)) + 1);
    arena.execute([&] {
        tbb::task_group group;
        for (auto _ : state)
        {
            for (int i = 0; i < kJobs; ++i)
                group.run([] {});
            // A single wait covers all 1024 tasks, where the job queue version waits on one fence
            // per job.
            group.wait();
        }
    });
    state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_Tbb_EmptyTaskBatch)->ArgName("workers")->Arg(1)->Arg(2)->Arg(4)->Arg(7)->UseRealTime();

void BM_Tbb_ParallelFor4096_TaskPerItem(benchmark::State& state)
{
    tbb::task_arena arena(static_cast<int>(state.range(0)) + 1);
    auto loop = std::make_unique<LoopData>();
    arena.execute([&] {
        // A grain of 1 with the simple partitioner splits down to single items, giving 4096 leaf
        // ranges. The default partitioner could stop earlier and merge items into larger chunks.
        for (auto _ : state)
            tbb::parallel_for(
                tbb::blocked_range<std::uint32_t>(0, kLoopItems, 1),
                [&](const tbb::blocked_range<std::uint32_t>& range) {
                    for (std::uint32_t i = range.begin(); i != range.end(); ++i)
                        TouchItem(loop.get(), i);
                },
                tbb::simple_partitioner());
    });
    benchmark::DoNotOptimize(loop->values[0]);
    state.SetItemsProcessed(state.iterations() * kLoopItems);
}
BENCHMARK(BM_Tbb_ParallelFor4096_TaskPerItem)->ArgName("workers")->Arg(1)->Arg(2)->Arg(4)->Arg(7)->UseRealTime();

// Leaves the chunk size to oneTBB's default partitioner, so the number of tasks depends on the
// arena and on stealing.
void BM_Tbb_ParallelFor4096_Auto(benchmark::State& state)
{
    tbb::task_arena arena(static_cast<int>(state.range(0)) + 1);
    auto loop = std::make_unique<LoopData>();
    arena.execute([&] {
        for (auto _ : state)
            tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, kLoopItems),
                              [&](const tbb::blocked_range<std::uint32_t>& range) {
                                  for (std::uint32_t i = range.begin(); i != range.end(); ++i)
                                      TouchItem(loop.get(), i);
                              });
    });
    benchmark::DoNotOptimize(loop->values[0]);
    state.SetItemsProcessed(state.iterations() * kLoopItems);
}
BENCHMARK(BM_Tbb_ParallelFor4096_Auto)->ArgName("workers")->Arg(1)->Arg(2)->Arg(4)->Arg(7)->UseRealTime();

constexpr std::uint32_t kRingSize = 1024 * 1024;
// Sixteen times the ring size, so the ring wraps and the writer depends on the reader freeing
// space. It must stay a multiple of the block size and of the record size used below.
constexpr std::uint32_t kBytesPerIteration = 16 * 1024 * 1024;

// The writer thread streams kBytesPerIteration per iteration; the benchmark
// thread reads.
void BM_StreamThroughput_Chunks(benchmark::State& state)
{
    // Declared before the writer thread, which holds it by reference, and alive until after the
    // join.
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, kRingSize, kMemUtility);
    // Each iteration moves 64 blocks of 256 KiB, and each block travels as 64 chunks of 4 KiB.
    const std::uint32_t blockSize = 256 * 1024;
    std::vector<char> source(blockSize, 'x');
    std::vector<char> target(blockSize);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (;;)
        {
            // The flag is looked at only between batches, so a batch already begun is always
            // written in full. The command word tells the reader whether another one follows.
            const std::uint32_t command = stop.load() ? 0 : 1;
            stream.WriteValue<std::uint32_t>(command);
            if (command == 0)
            {
                // Nothing else follows the zero command, so it is submitted here; otherwise the
                // reader would wait for it forever.
                stream.WriteSubmitData();
                return;
            }
            for (std::uint32_t done = 0; done < kBytesPerIteration; done += blockSize)
                stream.WriteStreamingData(source.data(), blockSize, 4, 4096);
        }
    });
    for (auto _ : state)
    {
        // The value can be ignored: stop is still false during the timed loop, so the command is
        // 1.
        stream.ReadValue<std::uint32_t>();
        for (std::uint32_t done = 0; done < kBytesPerIteration; done += blockSize)
            stream.ReadStreamingData(target.data(), blockSize, 4, 4096);
        stream.ReadReleaseData();
    }
    // The writer may be partway through a further batch and waiting for room. Its data has to be
    // read to the end before it can see the flag; joining straight away could hang.
    stop.store(true);
    // Drain until the writer's stop command.
    while (stream.ReadValue<std::uint32_t>() != 0)
    {
        for (std::uint32_t done = 0; done < kBytesPerIteration; done += blockSize)
            stream.ReadStreamingData(target.data(), blockSize, 4, 4096);
        stream.ReadReleaseData();
    }
    writer.join();
    // Counts the timed iterations only, not the batches drained after them.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBytesPerIteration);
}
BENCHMARK(BM_StreamThroughput_Chunks)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_StreamThroughput_Records(benchmark::State& state)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, kRingSize, kMemUtility);
    constexpr std::uint32_t kRecord = 64;
    // 16 MiB / 64 bytes makes 262,144 records.
    constexpr std::uint32_t kRecords = kBytesPerIteration / kRecord;
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (;;)
        {
            const std::uint32_t command = stop.load() ? 0 : 1;
            stream.WriteValue<std::uint32_t>(command);
            if (command == 0)
            {
                stream.WriteSubmitData();
                return;
            }
            for (std::uint32_t i = 0; i < kRecords; ++i)
            {
                // Fills the record in place in the ring, without a source buffer. memset keeps the
                // low byte of the index, so record 300 holds bytes of 44.
                std::memset(stream.GetWritePointer(kRecord, 4), static_cast<int>(i), kRecord);
                // Publishes every 128 records, or 8 KiB, to spread the cost of a submit. The group
                // must stay well below the ring size, because the reader cannot free space it has
                // not been shown.
                if ((i & 127) == 127)
                    stream.WriteSubmitData();
            }
            // Covers a record count that is not a multiple of 128. With 262,144 records the last
            // group has already gone out in the loop.
            stream.WriteSubmitData();
        }
    });
    std::uint64_t checksum = 0;
    // Reads exactly one batch, without its command word; the timed loop and the drain both use it.
    auto readBatch = [&] {
        for (std::uint32_t i = 0; i < kRecords; ++i)
        {
            // Touches one byte per record and sums it to keep the reads alive. A batch adds 1024 *
            // (0 + ... + 255) = 33,423,360, but the sum is not compared with anything.
            checksum += *static_cast<const std::uint8_t*>(stream.GetReadPointer(kRecord, 4));
            // Releases come after the record has been read, since the writer may then overwrite
            // that space.
            if ((i & 127) == 127)
                stream.ReadReleaseData();
        }
        stream.ReadReleaseData();
    };
    for (auto _ : state)
    {
        stream.ReadValue<std::uint32_t>();
        readBatch();
    }
    // As with the chunks, the flag goes up first, then whole batches are read until the zero
    // command, and only then is the thread joined.
    stop.store(true);
    while (stream.ReadValue<std::uint32_t>() != 0)
        readBatch();
    writer.join();
    benchmark::DoNotOptimize(checksum);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBytesPerIteration);
}
BENCHMARK(BM_StreamThroughput_Records)->UseRealTime()->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
