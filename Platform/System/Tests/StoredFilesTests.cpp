// Small stored files: atomic replacement, reads bounded by size, damaged
// files set aside without overwriting an earlier one.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/System/StoredFiles.h"

namespace stored_files_tests
{
class StoredFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/ombra-stored-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_Folder); }
    std::string m_Folder;
};

TEST_F(StoredFiles, AWriteReplacesTheWholeFileAndMakesItsFolders)
{
    const std::string path = m_Folder + "/a/b/state.json";
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, "first", error)) << error;
    ASSERT_TRUE(WriteFileAtomically(path, "2nd", error)) << error;
    std::string data;
    EXPECT_EQ(ReadFileBounded(path, 100, data, error), StoredFileRead::Read);
    EXPECT_EQ(data, "2nd");
    // Nothing of the temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_Folder + "/a/b"), {}), 1);

    EXPECT_FALSE(WriteFileAtomically(m_Folder + "/a/b/state.json/inside", "x", error));
    EXPECT_FALSE(error.empty());
}

TEST_F(StoredFiles, ReadsAreBoundedBeforeAnythingIsRead)
{
    const std::string path = m_Folder + "/big";
    std::ofstream(path) << std::string(101, 'x');
    std::string data = "old";
    std::string error;
    EXPECT_EQ(ReadFileBounded(path, 100, data, error), StoredFileRead::TooLarge);
    EXPECT_TRUE(data.empty());
    EXPECT_NE(error.find("101 bytes"), std::string::npos) << error;
    EXPECT_EQ(ReadFileBounded(path, 101, data, error), StoredFileRead::Read);
    EXPECT_EQ(data.size(), 101u);
    EXPECT_EQ(ReadFileBounded(m_Folder + "/none", 100, data, error), StoredFileRead::Missing);
    EXPECT_EQ(ReadFileBounded(m_Folder, 100, data, error), StoredFileRead::Failed) << "a folder is no file";
}

// What may take a stored file's place: nothing blocks (a FIFO without a
// writer, a device), nothing is read that is not a regular file, and a
// sparse file is judged by the size it claims, before anything is read.
TEST_F(StoredFiles, OnlyRegularFilesAreReadAndNothingBlocks)
{
    const std::string fifo = m_Folder + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(m_Folder + "/folder");
    std::ofstream(m_Folder + "/target") << "linked";
    std::filesystem::create_symlink(m_Folder + "/target", m_Folder + "/link");
    std::filesystem::create_symlink("/dev/zero", m_Folder + "/link-to-device");
    const std::string sparse = m_Folder + "/sparse";
    std::ofstream(sparse) << "x";
    std::filesystem::resize_file(sparse, std::uintmax_t(1) << 40);
    struct Row
    {
        const char* name;
        std::string path;
        StoredFileRead expected;
        const char* contents;
    };
    const Row rows[] = {
        {"a link to a file", m_Folder + "/link", StoredFileRead::Read, "linked"},
        {"a FIFO", fifo, StoredFileRead::Failed, ""},
        {"a device", "/dev/zero", StoredFileRead::Failed, ""},
        {"a link to a device", m_Folder + "/link-to-device", StoredFileRead::Failed, ""},
        {"a folder", m_Folder + "/folder", StoredFileRead::Failed, ""},
        {"a sparse terabyte", sparse, StoredFileRead::TooLarge, ""},
        {"below a file", m_Folder + "/target/inside", StoredFileRead::Missing, ""},
    };
    for (const Row& row : rows)
    {
        std::string data = "stale";
        std::string error;
        EXPECT_EQ(ReadFileBounded(row.path, 1 << 20, data, error), row.expected) << row.name;
        EXPECT_EQ(data, row.contents) << row.name;
        if (row.expected == StoredFileRead::Failed)
        {
            EXPECT_EQ(error, row.path + " is not a regular file") << row.name;
        }
    }
}

TEST_F(StoredFiles, ADamagedFileIsSetAsideBesideEarlierOnes)
{
    const std::string path = m_Folder + "/state.json";
    std::ofstream(path) << "one";
    const std::string first = SetFileAside(path);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.rfind(path + ".damaged-", 0), 0u);
    std::ofstream(path) << "two";
    const std::string second = SetFileAside(path);
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second, first);
    std::string data;
    std::string error;
    ReadFileBounded(first, 10, data, error);
    EXPECT_EQ(data, "one");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(SetFileAside(path), "") << "nothing to move";
}
}  // namespace stored_files_tests
