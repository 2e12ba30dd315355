// Packing throughput: ombra-archive packs a folder holding 64 MiB of mixed
// data (text, noise, runs, vertex-like floats) with LZ4 and with LZ4HC, next
// to the lz4 command compressing the same file with -1 and -9. Both run as
// programs, reading the input from and writing the archive to
// $OMBRA_BENCH_DIR (default /tmp/ombra-bench), so each side pays the same
// process start and file work. Compare the bytes_per_second figures of a pair.

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// Each benchmark first makes sure the shared input file exists, then starts one child process per
// iteration and waits for it, so an iteration lasts as long as the child lives. The input is
// generated once per run of this program and is the same for both tools. Throughput counts
// uncompressed input bytes, which keeps the figures comparable whatever size each tool writes.
extern char** environ;

namespace
{
constexpr size_t kDataSize = 64u << 20;
constexpr size_t kSegmentSize = 64u << 10;

// An empty variable counts as unset.
std::string BenchFolder()
{
    const char* folder = std::getenv("OMBRA_BENCH_DIR");
    return folder != nullptr && *folder != 0 ? folder : "/tmp/ombra-bench";
}

// Segments of four kinds in a fixed pseudo-random order: words, noise, runs
// of one byte and little-endian float triples of a smooth surface.
std::vector<uint8_t> MakeMixedData()
{
    static const char* const kWords[] = {"station ", "line ",     "train ", "passenger ", "tunnel ",
                                         "bridge ",  "carriage ", "river ", "week ",      "map "};
    // The fixed seed, used without a distribution, yields the same bytes on every run, so figures
    // from different runs compare.
    std::mt19937 random(42);
    std::vector<uint8_t> data;
    data.reserve(kDataSize);
    while (data.size() < kDataSize)
    {
        // The total is 1024 whole segments, and each case must fill up to exactly this end to keep
        // the next segment aligned.
        const size_t end = std::min(kDataSize, data.size() + kSegmentSize);
        switch (random() % 4)
        {
        case 0:
            // The inner size check cuts the last word off at the segment's end.
            while (data.size() < end)
                for (const char* c = kWords[random() % 10]; *c && data.size() < end; ++c)
                    data.push_back(uint8_t(*c));
            break;
        case 1:
            while (data.size() < end)
                data.push_back(uint8_t(random()));
            break;
        case 2: {
            const uint8_t value = uint8_t(random());
            data.resize(end, value);
            break;
        }
        default:
            // A triple takes 12 bytes, so a 65536-byte segment holds 5461 of them (65532 bytes)
            // and the resize below pads the last 4 with zeros. The angle restarts at 0 in each
            // such segment.
            for (float t = 0; data.size() + 12 <= end; t += 0.01f)
            {
                const float vertex[3] = {std::sin(t), std::cos(t * 0.5f), t};
                const uint8_t* bytes = reinterpret_cast<const uint8_t*>(vertex);
                data.insert(data.end(), bytes, bytes + sizeof(vertex));
            }
            data.resize(end, 0);
        }
    }
    return data;
}

struct Fixture
{
    Fixture()
    {
        // The results are ignored because the folders may be left from an earlier run. Only the
        // last path level is created, so the parent must exist; otherwise the fopen below fails
        // and the program aborts.
        mkdir(BenchFolder().c_str(), 0755);
        mkdir(InputFolder().c_str(), 0755);
        const std::vector<uint8_t> data = MakeMixedData();
        FILE* file = std::fopen(InputFile().c_str(), "wb");
        if (file == nullptr || std::fwrite(data.data(), 1, data.size(), file) != data.size())
            std::abort();
        std::fclose(file);
    }
    static std::string InputFolder() { return BenchFolder() + "/pack-input"; }
    static std::string InputFile() { return InputFolder() + "/mixed.bin"; }
};

const Fixture& GetFixture()
{
    // Built on the first call only; callers ask for it before their timed loop, which keeps
    // generating the data out of the figures.
    static const Fixture fixture;
    return fixture;
}

// Takes the strings by value because argv needs writable pointers, which stay valid until the
// child has been started.
void RunProgram(benchmark::State& state, std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    // Searches PATH when the name has no slash, which is how lz4 is found.
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    {
        state.SkipWithError(("cannot start " + arguments[0]).c_str());
        return;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        state.SkipWithError((arguments[0] + " failed").c_str());
}

void PackWithOmbraArchive(benchmark::State& state, const char* compression)
{
    GetFixture();
    const std::string output = BenchFolder() + "/packed.ombra3d";
    for (auto _ : state)
        RunProgram(state, {OMBRA_ARCHIVE_TOOL, "pack", Fixture::InputFolder(), output, compression});
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDataSize));
}

void CompressWithLz4(benchmark::State& state, const char* level)
{
    GetFixture();
    const std::string output = BenchFolder() + "/packed.lz4";
    // -f lets each iteration overwrite the previous output.
    for (auto _ : state)
        RunProgram(state, {"lz4", level, "-q", "-f", Fixture::InputFile(), output});
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDataSize));
}

void BM_PackLz4(benchmark::State& state)
{
    PackWithOmbraArchive(state, "--lz4");
}
void BM_Lz4Fast(benchmark::State& state)
{
    CompressWithLz4(state, "-1");
}
void BM_PackLz4HC(benchmark::State& state)
{
    PackWithOmbraArchive(state, "--lz4hc");
}
void BM_Lz4Level9(benchmark::State& state)
{
    CompressWithLz4(state, "-9");
}

// Wall-clock time is needed here: the work happens in a child process, while this one mostly
// sleeps in waitpid and uses little CPU time.
BENCHMARK(BM_PackLz4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_Lz4Fast)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_PackLz4HC)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_Lz4Level9)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
}  // namespace

BENCHMARK_MAIN();
