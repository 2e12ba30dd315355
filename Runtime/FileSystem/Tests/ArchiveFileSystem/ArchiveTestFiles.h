#pragma once
// Archive files for the archive-handler and life-cycle tests: a list of
// files and directories written as an "OmbraFS" archive by the archive
// writer.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/FileSystem/Archive/ArchiveWriter.h"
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

// Writes the files, packed in order into the data stream, as an archive
// through the engine's archive writer: blocks of blockSize (0: one block)
// with the given compression type (0 none, 1 LZMA, 2 LZ4, 3 LZ4HC; a block
// that does not shrink is stored as type 0). The file-system front must exist.
inline void WriteArchive(const std::string& path, const std::vector<Entry>& entries, uint16_t compression = 0,
                         uint32_t blockSize = 0)
{
    std::string data;
    for (const Entry& entry : entries)
        data += entry.contents;
    ArchiveWriter writer(&ArchiveFixtures::CreateFixtureCompressor);
    bool ok = writer.Create(path.c_str(), false);
    if (ok && !data.empty())
    {
        const uint32_t chunk = blockSize != 0 ? blockSize : uint32_t(data.size());
        ok = writer.BeginBlock(false, compression, 5, chunk) && writer.AddData(data.data(), data.size());
    }
    uint64_t offset = 0;
    for (const Entry& entry : entries)
    {
        ok = ok && writer.AddNode(entry.path.c_str(), entry.directory ? 1u : 0u, offset, entry.contents.size());
        offset += entry.contents.size();
    }
    ok = ok && writer.Finalize(nullptr);
    ASSERT_TRUE(ok) << "writing the test archive " << path;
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
