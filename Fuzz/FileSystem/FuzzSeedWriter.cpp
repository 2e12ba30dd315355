// Writes the seed corpora of the file-system fuzz targets:
//   FuzzSeedWriter <corpus folder>   (Fuzz/FileSystem/Corpus)
// Small archives of every layout and block kind, and single blocks of every
// codec, all made by the tests' fixture builder.

#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "Runtime/FileSystem/Tests/Archive/ArchiveFixtureBuilder.h"

namespace
{
using namespace ArchiveFixtures;

// Builds archives and single compressed blocks in memory and writes them as seeds. The same
// archive set goes into two folders, because both archive targets take a bare archive file as
// input. Block seeds carry a three-byte header in front, which must match what the block decoder
// target parses.
bool Write(const std::string& path, const Bytes& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// The block flags are also passed to MakeData. The two nodes cover the 3000 bytes without a gap: 0
// to 1000, then 1000 to 3000. Changing the data size means changing them too.
Bytes FsSeed(uint16_t blockFlags, uint32_t blockInfoCompression, bool atEnd)
{
    FsArchive archive;
    archive.data = MakeData(3000, blockFlags);
    archive.blocks = SplitBlocks(archive.data.size(), 1024, blockFlags);
    archive.nodes = {{"CAB-a/level0", 0, 1000, 4}, {"CAB-a/b.resource", 1000, 2000, 0}};
    archive.blockInfoCompression = blockInfoCompression;
    archive.blockInfoAtEnd = atEnd;
    return BuildFs(archive);
}

// The selector's low two bits must name the same codec as the type, and bit 2 asks for streamed
// decoding: 4 is streamed LZMA, so it goes with type 1.
Bytes BlockSeed(uint8_t selector, uint32_t type, size_t size)
{
    const Bytes raw = MakeData(size, selector);
    // Sizes should be multiples of 64, as the division drops the rest. The target allows units *
    // 64 + 1 bytes: 2048 gives 32 units and room for 2049, while 100 would give 1 unit and only
    // 65.
    const uint16_t units = uint16_t(size / 64);
    Bytes seed = {selector, uint8_t(units), uint8_t(units >> 8)};
    const Bytes block = CompressBlock(type, raw);
    seed.insert(seed.end(), block.begin(), block.end());
    return seed;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    const std::string archives[] = {root + "/ArchiveHeader", root + "/ArchiveReader"};
    mkdir(root.c_str(), 0755);
    bool ok = true;
    for (const std::string& folder : archives)
    {
        mkdir(folder.c_str(), 0755);
        ok &= Write(folder + "/fs-plain", FsSeed(0, 0, false));
        ok &= Write(folder + "/fs-lz4-info-at-end", FsSeed(2, 2, true));
        ok &= Write(folder + "/fs-lz4hc", FsSeed(3, 3, false));
        ok &= Write(folder + "/fs-lzma", FsSeed(1, 1, false));
        ok &= Write(folder + "/fs-lzma-streamed", FsSeed(0x41, 0, false));
        ok &= Write(folder + "/fs-empty", BuildFs(FsArchive()));
        WebArchive web;
        web.files = {{"level0", MakeData(500, 1)}, {"sharedassets0.assets", MakeData(300, 2)}};
        ok &= Write(folder + "/web", BuildWeb(web));
        // The same files are reused for the second form, so the first must be written before these
        // changes.
        web.compressed = false;
        web.version = 5;
        ok &= Write(folder + "/raw", BuildWeb(web));
        OldArchive old;
        old.data = MakeData(2500, 3);
        old.blocks = SplitBlocks(old.data.size(), 1000, 2);
        // Gives one block other flags than its neighbours, so a single archive mixes block kinds.
        old.blocks[1].flags = 0x41;
        old.nodes = {{"CAB-old", 0, 2500, 4}};
        ok &= Write(folder + "/old-archive", BuildOldArchive(old));
    }
    const std::string blocks = root + "/BlockDecoder";
    mkdir(blocks.c_str(), 0755);
    ok &= Write(blocks + "/lzma-whole", BlockSeed(0, 1, 2048));
    ok &= Write(blocks + "/lzma-streamed", BlockSeed(4, 1, 4096));
    ok &= Write(blocks + "/lz4-whole", BlockSeed(1, 2, 2048));
    ok &= Write(blocks + "/lz4hc-whole", BlockSeed(2, 3, 1024));
    // One failed write makes the exit code 1, though the remaining seeds are still attempted.
    return ok ? 0 : 1;
}
