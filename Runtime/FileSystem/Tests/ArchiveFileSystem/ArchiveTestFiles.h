#pragma once
// Archive files for the archive-handler and life-cycle tests: a list of
// files and directories written as an "OmbraFS" archive by the archive
// fixture builder.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/FileSystem/Tests/Archive/ArchiveFixtureBuilder.h"

namespace ArchiveTestFiles
{
struct Entry
{
    std::string path;
    std::string contents;
    bool directory = false;
};

inline Entry File(const std::string& path, const std::string& contents)
{
    return {path, contents, false};
}
inline Entry Directory(const std::string& path)
{
    return {path, std::string(), true};
}

// The archive's bytes: the files packed in order into the data stream, cut
// into blocks of blockSize (0: one block) stored with the given compression
// type (0 none, 1 LZMA, 2 LZ4, 3 LZ4HC).
inline ArchiveFixtures::Bytes BuildArchive(const std::vector<Entry>& entries, uint16_t compression = 0,
                                           uint32_t blockSize = 0)
{
    ArchiveFixtures::FsArchive archive;
    for (const Entry& entry : entries)
    {
        ArchiveFixtures::Node node;
        node.path = entry.path;
        node.offset = archive.data.size();
        node.size = entry.contents.size();
        node.flags = entry.directory ? 1u : 0u;
        archive.nodes.push_back(node);
        archive.data.insert(archive.data.end(), entry.contents.begin(), entry.contents.end());
    }
    if (!archive.data.empty())
    {
        const uint32_t size = blockSize != 0 ? blockSize : uint32_t(archive.data.size());
        archive.blocks = ArchiveFixtures::SplitBlocks(archive.data.size(), size, compression);
    }
    return ArchiveFixtures::BuildFs(archive);
}

inline void WriteBytes(const std::string& path, const ArchiveFixtures::Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void WriteArchive(const std::string& path, const std::vector<Entry>& entries, uint16_t compression = 0,
                         uint32_t blockSize = 0)
{
    WriteBytes(path, BuildArchive(entries, compression, blockSize));
}

// Readable, position-dependent text of a given length.
inline std::string MakeText(size_t length, char seed)
{
    std::string text(length, ' ');
    for (size_t i = 0; i < length; ++i)
        text[i] = char('a' + (i * 7 + size_t(seed)) % 26);
    return text;
}
}  // namespace ArchiveTestFiles
