/*
 * SetUp brings up the file-system layer, then mounts a fresh MemoryFileSystem, and TearDown undoes
 * this in reverse, so tests share no files.
 */
#pragma once
// A test fixture with the file-system front created and a memory file system
// mounted under "mem:/", plus helpers to put bytes into memory files.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/MemoryFiles/MemoryFileSystem.h"

namespace FileSystemTestSupport
{
class MemoryFileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Startup.emplace(StartupStep::FileSystem);
        ASSERT_TRUE(m_Startup->Succeeded());
        memoryFileSystem = new MemoryFileSystem("mem:/");
        ASSERT_TRUE(GetFileSystem()->Mount(memoryFileSystem));
    }

    void TearDown() override
    {
        // Unmounting comes first, while the front still exists and before the mounted object is
        // deleted. The startup scope goes last because GetFileSystem is needed until then.
        GetFileSystem()->Unmount(memoryFileSystem);
        delete memoryFileSystem;
        m_Startup.reset();
    }

    // True only if each step succeeds, including a full-length write and the close.
    static bool WriteFile(const char* path, const std::vector<uint8_t>& bytes)
    {
        FileAccessor file;
        uint64_t written = 0;
        return file.Open(path, kFileOpenWrite) && file.Write(bytes.size(), bytes.data(), written) &&
               written == bytes.size() && file.Close();
    }

    // Returns an empty vector for a missing file, a failed read and an empty file alike; use an
    // existence check to tell them apart.
    static std::vector<uint8_t> ReadFile(const char* path)
    {
        FileAccessor file;
        std::vector<uint8_t> bytes;
        if (!file.Open(path, kFileOpenRead))
            return bytes;
        bytes.resize(file.Size());
        uint64_t read = 0;
        if (!bytes.empty() && !file.ReadAt(0, bytes.size(), bytes.data(), read))
            read = 0;
        bytes.resize(read);
        return bytes;
    }

    MemoryFileSystem* memoryFileSystem = nullptr;

private:
    std::optional<StartupScope> m_Startup;
};
}  // namespace FileSystemTestSupport
