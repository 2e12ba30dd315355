// Small stored files: atomic replacement, reads bounded by size, damaged
// files set aside without overwriting an earlier one.

#include <gtest/gtest.h>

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
