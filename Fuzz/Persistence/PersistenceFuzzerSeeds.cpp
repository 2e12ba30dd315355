// Writes the seed corpus of the persistence fuzzer: FuzzSample in several
// variants, both byte orders, with its tree in the flat form (versions 17 and
// 10) and the recursive form (versions 9 and 11).
//
//   PersistenceFuzzerSeeds <output folder>

#include <cstdio>
#include <string>
#include <vector>

#include "Fuzz/Persistence/FuzzSample.h"
#include "Runtime/Persistence/Cachers/CacheReader.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

namespace
{
// The value is a copy, so swapping it in place leaves the caller's untouched. Without the swap the
// bytes go out in host order: on a little-endian host 1 becomes 01 00 00 00, and swapped 00 00 00
// 01.
void AppendInt(std::vector<uint8_t>& out, int32_t value, bool swap)
{
    if (swap)
        SwapEndianBytes(value);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + 4);
}

// No length is written, so the closing zero is what marks the end; an empty text is that single
// byte.
void AppendText(std::vector<uint8_t>& out, const char* text)
{
    for (; *text; ++text)
        out.push_back(uint8_t(*text));
    out.push_back(0);
}

// Writes a node before its children, depth first. A leaf takes its two texts plus 24 bytes: five
// fields and a child count of 0.
void AppendRecursive(std::vector<uint8_t>& out, TypeTreeIterator node, bool swap)
{
    const TypeTreeNode& n = node.GetNode();
    AppendText(out, node.Type());
    AppendText(out, node.Name());
    AppendInt(out, n.m_ByteSize, swap);
    AppendInt(out, n.m_Index, swap);
    AppendInt(out, n.m_IsArray, swap);
    AppendInt(out, n.m_Version, swap);
    AppendInt(out, int32_t(n.m_MetaFlag), swap);
    // The count precedes the children in the output, so the siblings are walked once to count them
    // and again to write them.
    int32_t children = 0;
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        ++children;
    AppendInt(out, children, swap);
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        AppendRecursive(out, child, swap);
}

// Tree and data come from the same sample and use the same byte order, so the seed's tree matches
// the bytes that follow it.
std::vector<uint8_t> Seed(int variant, bool swap, int version)
{
    FuzzSample sample = MakeFuzzSample(variant);
    TypeTree tree(kMemTest);
    TypeTreeTransfer describe(tree, 0);
    describe.Transfer(sample, "Base");

    std::vector<uint8_t> blob;
    // Of the versions main asks for, 17 and 10 take the flat form, 11 and 9 the recursive one.
    if (version == 10 || version >= 12)
    {
        dynamic_array<uint8_t> flat(kMemTest);
        WriteTypeTree(tree, flat, swap);
        blob.assign(flat.begin(), flat.end());
    }
    else
        AppendRecursive(blob, tree.Root(), swap);

    dynamic_array<uint8_t> data(kMemTest);
    MemoryCacheWriter cacher(data);
    BinaryWriteTransfer write(swap ? uint32_t(kSwapEndianess) : 0u);
    write.SetCacheWriter(cacher);
    write.Transfer(sample, "Base");
    write.FinishWriting();

    // The fuzzer computes 1 + byte % 22, so version 17 is stored as 16. The length is low byte
    // first whatever swap says, and two bytes hold at most 65535.
    std::vector<uint8_t> seed = {uint8_t(swap ? 1 : 0), uint8_t(version - 1), uint8_t(blob.size() & 0xFF),
                                 uint8_t(blob.size() >> 8)};
    seed.insert(seed.end(), blob.begin(), blob.end());
    seed.insert(seed.end(), data.begin(), data.end());
    return seed;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    int written = 0;
    // Three variants, two byte orders and four versions make 24 seeds, with names such as
    // seed-v17-big-3. A second run into the same folder overwrites them.
    for (int variant : {0, 1, 3})
        for (bool swap : {false, true})
            for (int version : {17, 10, 11, 9})
            {
                const std::vector<uint8_t> seed = Seed(variant, swap, version);
                const std::string path = std::string(argv[1]) + "/seed-v" + std::to_string(version) + "-" +
                                         (swap ? "big" : "little") + "-" + std::to_string(variant);
                std::FILE* file = std::fopen(path.c_str(), "wb");
                // fopen does not create folders, so a missing output folder ends the run here with
                // 1; seeds written earlier stay on disk.
                if (file == nullptr)
                    return 1;
                std::fwrite(seed.data(), 1, seed.size(), file);
                std::fclose(file);
                ++written;
            }
    std::printf("%d seeds written\n", written);
    return 0;
}
