#pragma once
// What the engine's archive reader makes of an archive file: its nodes,
// block records and whole data stream. Tests of everything that writes
// archives (the writer, the converter, the archive tool) compare through it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"

namespace ArchiveReadBack
{
struct NodeSpec
{
    std::string path;
    uint64_t offset;
    uint64_t size;
    uint32_t flags = 0;
};

struct Contents
{
    int openResult = -1;
    std::string signature;
    std::vector<NodeSpec> nodes;
    std::vector<ArchiveBlock> blocks;
    std::vector<uint8_t> data;
    bool dataRead = false;
};

inline Contents Read(const char* path)
{
    Contents back;
    ArchiveStorageReader* reader = OMBRA_NEW(ArchiveStorageReader, kMemFile)();
    back.openResult = reader->Open(path, 0);
    if (back.openResult == 0)
    {
        back.signature = reader->GetHeader().signature.c_str();
        back.blocks.assign(reader->GetBlockInfo().blocks.begin(), reader->GetBlockInfo().blocks.end());
        back.data.resize(reader->GetDataSize());
        uint64_t got = 0;
        back.dataRead =
            back.data.empty() || (reader->Read(0, back.data.size(), back.data.data(), got) && got == back.data.size());
        if (!back.dataRead)
            back.data.clear();
        // Read after the data: an archive may hold its directory there.
        for (const ArchiveNode& node : reader->GetNodes())
            back.nodes.push_back({node.path.c_str(), node.offset, node.size, node.flags});
        reader->ReleaseFile();
    }
    reader->Release();
    return back;
}

inline void ExpectSameNodes(const std::vector<NodeSpec>& expected, const std::vector<NodeSpec>& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(expected[i].path);
        EXPECT_EQ(expected[i].path, actual[i].path);
        EXPECT_EQ(expected[i].offset, actual[i].offset);
        EXPECT_EQ(expected[i].size, actual[i].size);
        EXPECT_EQ(expected[i].flags, actual[i].flags);
    }
}
}  // namespace ArchiveReadBack
