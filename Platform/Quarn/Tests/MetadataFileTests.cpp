// The metadata file: written from the registration, checked against it.

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "Platform/Quarn/Metadata/MetadataFile.h"
#include "Platform/Quarn/Tests/TestSupport.h"

namespace QuarnTests
{
namespace metadata_file_tests
{

// Writes a metadata file into a temporary folder, then damages, edits or replaces it and compares
// the verdict and the report of CheckMetadataFile. The file is a 24-byte header followed by a text
// description of the registration. Read and Write handle the raw bytes, while WriteDescription
// swaps the text and keeps the header consistent with it. Each test first calls WriteMetadataFile,
// since SetUp only works out the paths.
class QuarnMetadataFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder_ = std::filesystem::temp_directory_path() / ("quarn-metadata-" + std::to_string(::getpid()));
        path_ = (folder_ / "Metadata" / "global-metadata.dat").string();
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string Read()
    {
        std::ifstream in(path_, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void Write(const std::string& bytes)
    {
        // Truncating matters for the shorter rows: otherwise the tail of the previous file would
        // remain. The stream closes on return, so the bytes are written out before the check reads
        // them.
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    // Replaces the description and stores its matching length and checksum,
    // as a data folder built from other code would have them.
    void WriteDescription(const std::string& text)
    {
        // Keeps the header, in which the text length takes four bytes from index 12 and the
        // checksum eight from index 16, both with the low byte first. A length of 300 is stored as
        // 2C 01 00 00.
        std::string bytes = Read().substr(0, 24);
        for (int i = 0; i < 4; ++i)
            bytes[12 + i] = static_cast<char>(text.size() >> (8 * i));
        std::uint64_t hash = 14695981039346656037ull;
        // The unsigned char matters: a signed one above 127 would be sign-extended and change the
        // upper bits of the hash. The multiplication wraps at 64 bits, as unsigned arithmetic
        // does.
        for (unsigned char c : text)
            hash = (hash ^ c) * 1099511628211ull;
        for (int i = 0; i < 8; ++i)
            bytes[16 + i] = static_cast<char>(hash >> (8 * i));
        Write(bytes + text);
    }

    std::filesystem::path folder_;
    std::string path_;
};

TEST_F(QuarnMetadataFile, WrittenFileMatchesTheRegistration)
{
    ASSERT_TRUE(quarn::WriteMetadataFile(path_));
    std::string bytes = Read();
    // The explicit length keeps the zero byte, at which a plain C string would end.
    EXPECT_EQ(bytes.substr(0, 8), std::string("QUARNMD\0", 8));
    std::string description = quarn::DescribeRegistration();
    EXPECT_NE(description.find("class QuarnTests.dll QuarnTests.Calculator parent=System.Object"), std::string::npos);
    EXPECT_NE(description.find("  field total System.Int32 offset=16 flags=0x6\n"), std::string::npos);
    EXPECT_NE(description.find("  method Add(System.Int32,System.Int32) System.Int32 flags=0x6\n"), std::string::npos);
    EXPECT_EQ(description.find("class mscorlib.dll System.Collections.Generic.List`1"), std::string::npos)
        << "generic instances are made on demand";
    EXPECT_EQ(quarn::CheckMetadataFile(path_), quarn::MetadataCheck::Match);
}

TEST_F(QuarnMetadataFile, DifferencesAreReportedWithTheFirstDifferingLine)
{
    ASSERT_TRUE(quarn::WriteMetadataFile(path_));
    std::string text = Read().substr(24);
    std::string from = "  field total System.Int32 offset=16";
    text.replace(text.find(from), from.size(), "  field total System.Int32 offset=99");
    // Storing a matching checksum is what makes this a Mismatch; with the old one the edited text
    // would count as Corrupt.
    WriteDescription(text);
    ReportCapture reports;
    EXPECT_EQ(quarn::CheckMetadataFile(path_), quarn::MetadataCheck::Mismatch);
    EXPECT_TRUE(reports.Contains("the file has \"  field total System.Int32 offset=99 flags=0x6\" where the code has "
                                 "\"  field total System.Int32 offset=16 flags=0x6\""));
}

TEST_F(QuarnMetadataFile, DamagedOrMissingFilesAreReported)
{
    ASSERT_TRUE(quarn::WriteMetadataFile(path_));
    std::string good = Read();
    // Each row breaks one thing and leaves the checks before it satisfied. The flipped byte at
    // index 40 is 16 bytes into the text and leaves the length correct, so the checksum has to
    // catch it.
    struct Row
    {
        const char* name;
        std::string bytes;
        const char* report;
    } rows[] = {
        {"truncated header", good.substr(0, 10), "not a metadata file"},
        {"wrong magic", "XUARNMD" + good.substr(7), "not a metadata file"},
        {"truncated text", good.substr(0, good.size() - 5), "its length does not match"},
        {"flipped byte", good.substr(0, 40) + static_cast<char>(good[40] ^ 1) + good.substr(41), "checksum"},
        {"other version", good.substr(0, 8) + '\x02' + good.substr(9), "another format version"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Write(row.bytes);
        // A fresh capture for each row, so a report from an earlier row can't satisfy a later one.
        ReportCapture reports;
        EXPECT_EQ(quarn::CheckMetadataFile(path_), quarn::MetadataCheck::Corrupt);
        EXPECT_TRUE(reports.Contains(row.report));
    }
    std::filesystem::remove(path_);
    ReportCapture reports;
    EXPECT_EQ(quarn::CheckMetadataFile(path_), quarn::MetadataCheck::Missing);
    EXPECT_TRUE(reports.Contains("is missing"));
}

// What takes the file's place is refused without reading it: longer than
// the registration (a sparse or endless file), a folder, a FIFO, a device.
TEST_F(QuarnMetadataFile, SpecialOrOversizedFilesAreRefusedUnread)
{
    ASSERT_TRUE(quarn::WriteMetadataFile(path_));
    // The replacements are functions because each must be made in its own turn. The first row
    // stretches the file written above to 30 << 30 = 32212254720 bytes without storing them; the
    // shift needs the wide type, as it would overflow an int. The other rows need the path to be
    // free.
    struct Row
    {
        const char* name;
        std::function<void()> make;
        const char* report;
    } rows[] = {
        {"a sparse 30 GB file", [&] { std::filesystem::resize_file(path_, std::uintmax_t(30) << 30); },
         "its length does not match"},
        {"a folder", [&] { std::filesystem::create_directory(path_); }, "not a regular file"},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0); }, "not a regular file"},
        {"a link to a device", [&] { std::filesystem::create_symlink("/dev/zero", path_); }, "not a regular file"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        row.make();
        ReportCapture reports;
        // Reading first would hang here: opening a FIFO normally waits for a writer, and /dev/zero
        // has no end.
        EXPECT_EQ(quarn::CheckMetadataFile(path_), quarn::MetadataCheck::Corrupt);
        EXPECT_TRUE(reports.Contains(row.report));
        // Handles a file and a folder alike, and removes the link without touching the device it
        // points to.
        std::filesystem::remove_all(path_);
    }
}

}  // namespace metadata_file_tests
using namespace metadata_file_tests;
}  // namespace QuarnTests
