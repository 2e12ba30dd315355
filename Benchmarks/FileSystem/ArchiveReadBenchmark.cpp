// Archive reading throughput: a 64 MiB node of an LZ4 archive cut into
// 128 KiB blocks, read through ArchiveStorageReader from a local file, next to
// LZ4's own block decoding of the same blocks in memory.
//
// Compare with the lz4 tool on the same bytes (compare-lz4.sh does all of
// it): the benchmark leaves the raw data in $OMBRA_BENCH_DIR (default
// /tmp/ombra-bench) as data.bin.

#include <benchmark/benchmark.h>

#include <lz4.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/Tests/Archive/ArchiveFixtureBuilder.h"

namespace
{
using namespace ArchiveFixtures;

constexpr size_t kNodeSize = 64u << 20;
constexpr uint32_t kBlockSize = 128u << 10;

std::string BenchFolder()
{
    const char* folder = std::getenv("OMBRA_BENCH_DIR");
    return folder != nullptr && *folder != 0 ? folder : "/tmp/ombra-bench";
}

void WriteWholeFile(const std::string& path, const Bytes& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        FatalError("cannot write %s", path.c_str());
    std::fclose(file);
}

// The data, its archive on disk and the stored blocks, made once.
struct Fixture
{
    Fixture()
    {
        mkdir(BenchFolder().c_str(), 0755);
        data = MakeData(kNodeSize, 42);
        FsArchive archive;
        archive.data = data;
        archive.blocks = SplitBlocks(data.size(), kBlockSize, 2);
        archive.nodes = {{"CAB-bench/level0", 0, data.size(), 4}};
        archivePath = BenchFolder() + "/bench.ombra3d";
        WriteWholeFile(archivePath, BuildFs(archive));
        WriteWholeFile(BenchFolder() + "/data.bin", data);
        stored = StoreBlocks(data, archive.blocks);
        CreateFileSystem();
    }

    Bytes data;
    std::string archivePath;
    StoredBlocks stored;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

void ArchiveReaderNode(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    const size_t readSize = size_t(state.range(0));
    Bytes buffer(readSize);
    ArchiveStorageReader* reader = OMBRA_NEW(ArchiveStorageReader, kMemFile)();
    if (reader->Open(fixture.archivePath.c_str(), 0) != 0)
    {
        state.SkipWithError("archive did not open");
        return;
    }
    const ArchiveNode& node = reader->GetNodes()[0];
    for (auto _ : state)
    {
        for (uint64_t offset = 0; offset < node.size; offset += readSize)
        {
            uint64_t got = 0;
            if (!reader->Read(node.offset + offset, std::min<uint64_t>(readSize, node.size - offset), buffer.data(),
                              got))
                state.SkipWithError("read failed");
        }
        benchmark::DoNotOptimize(buffer.data());
        // Each pass starts cold: the cache holds only what a reader keeps anyway.
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(node.size));
    reader->ReleaseFile();
    reader->Release();
}
BENCHMARK(ArchiveReaderNode)->Arg(64 << 10)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

// LZ4 alone: every stored block decoded from memory into one output buffer.
void Lz4BlocksInMemory(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    Bytes output(kNodeSize);
    for (auto _ : state)
    {
        size_t in = 0, out = 0;
        for (size_t i = 0; i < fixture.stored.blocks.size(); ++i)
        {
            const int produced =
                LZ4_decompress_safe(reinterpret_cast<const char*>(fixture.stored.payload.data() + in),
                                    reinterpret_cast<char*>(output.data() + out), int(fixture.stored.storedSizes[i]),
                                    int(fixture.stored.blocks[i].uncompressedSize));
            if (produced <= 0)
                state.SkipWithError("decode failed");
            in += fixture.stored.storedSizes[i];
            out += size_t(produced);
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kNodeSize));
}
BENCHMARK(Lz4BlocksInMemory)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
