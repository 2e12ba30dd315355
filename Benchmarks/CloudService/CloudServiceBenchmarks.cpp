// Queueing, grouping and archiving 10,000 events: the session queue over its
// scheduler, groups of 10,000 (one archived session) and of 1,000 (ten),
// every group written durably (temporary file, fsync, rename). The anchor
// writes the same 10,000 lines to one file with fwrite and one fsync. And a
// 30-event post body built as the dispatcher builds it (512-byte blocks,
// joined once) against std::string appends of the same pieces.
//
//   build-bench/Benchmarks/CloudService/CloudServiceBenchmarks --benchmark_format=json > cloud.json
//   Benchmarks/ratios.py cloud.json

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Strings/BlockStringBuilder.h"
#include "Runtime/OnlineServices/CloudService/CloudJobScheduler.h"
#include "Runtime/OnlineServices/CloudService/DataProducer.h"
#include "Runtime/OnlineServices/CloudService/EventRecord.h"

namespace
{
using namespace OmbraEngine::CloudWebService;

// The archive runs and the fwrite anchor both handle this many events per iteration and report it
// to SetItemsProcessed, so their items per second compare directly. It must stay at 30 or more,
// because AppendBody indexes the first 30 texts without a bounds check.
constexpr int kEventCount = 10000;
const char* const kHeader =
    R"({"appid":"benchmark","platform":"iPhonePlayer","sdk_ver":"u1.0","userid":"0123456789abcdef"})";

// Only the level number varies, so texts differ in length by its digits alone: index 7 adds one
// character, index 9999 adds four.
std::string EventText(int index)
{
    return R"({"type":"analytics.custom.v1","msg":{"ts":1700000000000,"name":"level_done","custom_params":{"level":)" +
           std::to_string(index) + R"(,"score":12345}}})";
}

// Built on the first call and never changed afterwards, so the references and c_str() pointers
// handed out stay valid while the benchmarks run.
const std::vector<std::string>& Texts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> made;
        for (int i = 0; i < kEventCount; ++i)
            made.push_back(EventText(i));
        return made;
    }();
    return texts;
}

// The process id keeps concurrent runs apart and the name keeps the benchmarks apart. Removing the
// folder first clears leftovers under a reused id; a missing folder is no error there.
std::string Scratch(const char* name)
{
    const std::string folder =
        std::filesystem::temp_directory_path().string() + "/ombra-cloud-bench-" + std::to_string(getpid()) + "-" + name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

void CloudArchive(benchmark::State& state)
{
    const uint32_t groupSize = uint32_t(state.range(0));
    const std::string archive = Scratch("archive");
    // The producer is given a pointer to this scheduler, so the scheduler is initialised first and
    // shut down last.
    CloudJobScheduler scheduler;
    scheduler.Initialize();
    DataProducer producer;
    producer.Initialize(archive.c_str(), &scheduler);
    // Converted before the loop, so the copies into core::string stay out of the timing.
    std::vector<core::string> texts;
    for (const std::string& text : Texts())
        texts.emplace_back(text.c_str(), text.size(), kMemCloudService);
    for (auto _ : state)
    {
        producer.Start(kHeader, groupSize, 0);
        for (const core::string& text : texts)
        {
            EventRecord* record = EventRecord::Create(text);
            producer.QueueEvent(record);
            // Gives up the reference this loop got from Create; the record must not be used here
            // afterwards.
            record->Release();
        }
        producer.Stop();  // returns once the last group is archived
        // Empties the archive untimed, so each iteration starts without earlier sessions. The
        // folder itself stays, since the producer received its path only once.
        state.PauseTiming();
        for (const auto& entry : std::filesystem::directory_iterator(archive))
            std::filesystem::remove_all(entry.path());
        state.ResumeTiming();
    }
    producer.Shutdown();
    scheduler.Shutdown();
    std::filesystem::remove_all(archive);
    state.SetItemsProcessed(int64_t(state.iterations()) * kEventCount);
}
// Wall time is needed because waiting for the disk uses hardly any CPU time on this thread.
BENCHMARK(CloudArchive)
    ->Name("CloudArchive/group")
    ->Arg(10000)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void FwriteFsyncLines(benchmark::State& state)
{
    const std::string folder = Scratch("anchor");
    const std::string path = folder + "/e";
    for (auto _ : state)
    {
        // Mode "wb" truncates the file, so every iteration writes the same amount instead of
        // growing it.
        FILE* file = std::fopen(path.c_str(), "wb");
        for (const std::string& text : Texts())
        {
            std::fwrite(text.data(), 1, text.size(), file);
            std::fputc('\n', file);
        }
        // fsync covers only what has reached the kernel, so the stdio buffer must be flushed
        // first.
        std::fflush(file);
        fsync(fileno(file));
        std::fclose(file);
    }
    std::filesystem::remove_all(folder);
    state.SetItemsProcessed(int64_t(state.iterations()) * kEventCount);
}
BENCHMARK(FwriteFsyncLines)->Unit(benchmark::kMillisecond)->UseRealTime();

// The pieces of a mode-1 body of 30 events, as the dispatcher appends them.
template <class Append>
void AppendBody(Append&& append)
{
    append("{");
    append("\"");
    append("header");
    append("\":");
    append(kHeader);
    append(",");
    append("\"");
    append("events");
    append("\":[");
    for (int i = 0; i < 30; ++i)
    {
        // The comma goes before every event but the first: 30 events get 29 commas and none
        // trails, which JSON would reject.
        if (i > 0)
            append(",");
        append(Texts()[size_t(i)].c_str());
    }
    append("]}");
}

void BodyBuild(benchmark::State& state)
{
    for (auto _ : state)
    {
        // A new builder per iteration puts its block allocations in the figure, along with the
        // final join.
        BlockStringBuilder builder(512, kMemTempAlloc);
        AppendBody([&](const char* text) { builder.Append(text); });
        core::string body(kMemCloudService);
        builder.ToString(body);
        benchmark::DoNotOptimize(body.data());
    }
}
BENCHMARK(BodyBuild)->Name("BodyBuild/blocks");

void BodyBuildStdString(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Starts empty without a reserve, so the regrowth during the appends is measured too.
        std::string body;
        AppendBody([&](const char* text) { body += text; });
        benchmark::DoNotOptimize(body.data());
    }
}
BENCHMARK(BodyBuildStdString)->Name("BodyBuild/stdString");
}  // namespace

// Written out instead of BENCHMARK_MAIN because the memory manager and the engine start-up must
// precede the benchmarks; the scope object lasts until main returns.
int main(int argc, char** argv)
{
    GetMemoryManager().EnsureMainThreadInitialized();
    StartupScope startup(StartupStep::FileSystem);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
