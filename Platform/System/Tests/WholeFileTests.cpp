/*
 * Runs ReadWholeSmallFile on real files, links, a FIFO, a device and a /proc entry, and checks the
 * status, the contents and the error text that come back. The fixture makes a temporary folder for
 * each test and deletes it with all it holds afterwards, so the tests share no files. One test
 * runs a table of cases through one set of expectations; the other covers a file whose reported
 * size does not tell its length.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/System/WholeFile.h"

namespace whole_file_tests
{
namespace fs = std::filesystem;

class WholeFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X in place, so it needs a writable string, which holds the real
        // folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "ombra-whole-file-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override { fs::remove_all(m_Folder); }

    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = m_Folder + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string m_Folder;
};

// What takes the place of a small file decides the answer; nothing blocks
// (a FIFO without a writer, a device) and nothing larger than the cap is read.
TEST_F(WholeFileTest, OnlyRegularFilesUpToTheCapAreRead)
{
    const std::string fifo = m_Folder + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(m_Folder + "/folder");
    fs::create_symlink(Write("target", "linked"), m_Folder + "/link");
    fs::create_symlink("/dev/zero", m_Folder + "/link-to-device");
    const std::string sparse = m_Folder + "/sparse";
    {
        std::ofstream(sparse, std::ios::binary).put('x');
    }
    // This only raises the size that fstat reports, so the refusal has to come from the size and
    // not from reading.
    ASSERT_EQ(truncate(sparse.c_str(), off_t(1) << 40), 0);  // a terabyte, holding nothing

    struct Row
    {
        const char* name;
        std::string path;
        size_t cap;
        WholeFileStatus status;
        std::string contents;
        std::string reason;
    };
    // The Write calls run while the table is built, before the first read. That is why "below a
    // file" can use plain as if it were a folder: opening the path fails with ENOTDIR, which
    // counts as Missing.
    const Row rows[] = {
        {"a file", Write("plain", "hello\n"), 64, WholeFileStatus::Read, "hello\n", ""},
        {"an empty file", Write("empty", ""), 64, WholeFileStatus::Read, "", ""},
        {"exactly the cap", Write("full", "12345678"), 8, WholeFileStatus::Read, "12345678", ""},
        {"one byte over the cap", Write("over", "123456789"), 8, WholeFileStatus::TooLarge, "", "larger than 8 bytes"},
        {"a sparse terabyte", sparse, 1 << 20, WholeFileStatus::TooLarge, "", "larger than 1048576 bytes"},
        {"a link to a file", m_Folder + "/link", 64, WholeFileStatus::Read, "linked", ""},
        {"nothing there", m_Folder + "/missing", 64, WholeFileStatus::Missing, "", "No such file or directory"},
        {"below a file", m_Folder + "/plain/inside", 64, WholeFileStatus::Missing, "", "Not a directory"},
        {"a folder", m_Folder + "/folder", 64, WholeFileStatus::NotRegularFile, "", "not a regular file"},
        {"a FIFO", fifo, 64, WholeFileStatus::NotRegularFile, "", "not a regular file"},
        {"a device", "/dev/zero", 64, WholeFileStatus::NotRegularFile, "", "not a regular file"},
        {"a link to a device", m_Folder + "/link-to-device", 64, WholeFileStatus::NotRegularFile, "",
         "not a regular file"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Starts with text in it, so a failure that left the old contents in place would show.
        std::string contents = "stale";
        const WholeFileResult result = ReadWholeSmallFile(row.path, row.cap, contents);
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(contents, row.contents);
        EXPECT_EQ(result.Succeeded(), row.status == WholeFileStatus::Read);
        if (!row.reason.empty())
            EXPECT_EQ(result.error, row.path + ": " + row.reason);
        else
            EXPECT_TRUE(result.error.empty()) << result.error;
    }
}

// Files whose size the system does not know up front (those of /proc read as
// 0 bytes) are read to their end, still within the cap.
TEST_F(WholeFileTest, FilesOfUnknownSizeAreReadToTheirEndWithinTheCap)
{
    std::string contents;
    EXPECT_TRUE(ReadWholeSmallFile("/proc/self/status", 1 << 20, contents).Succeeded());
    EXPECT_NE(contents.find("Name:"), std::string::npos);
    // contents still holds the first read's text here, so the empty string expected next shows
    // that a refused read clears it. The reported size of 0 passes the first cap test; the refusal
    // comes after 17 bytes, one past the cap.
    EXPECT_EQ(ReadWholeSmallFile("/proc/self/status", 16, contents).status, WholeFileStatus::TooLarge);
    EXPECT_TRUE(contents.empty());
}
}  // namespace whole_file_tests
