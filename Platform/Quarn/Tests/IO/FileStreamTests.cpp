// FileStream and File: the open modes with their errors, exclusive and
// shared opening, buffered writing and reading with the position kept
// right across both, append mode, the finaliser that closes a forgotten
// stream, and whole-file reads with byte-order marks.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Quarn/IO/File.h"
#include "Platform/Quarn/IO/FileStream.h"
#include "Platform/Quarn/Tests/TestSupport.h"

namespace QuarnTests
{
namespace file_stream_tests
{

using quarn::Array;
using quarn::File;
using quarn::FileAccess;
using quarn::FileMode;
using quarn::FileShare;
using quarn::FileStream;
using quarn::SeekOrigin;
using quarn::testing::Raises;
using quarn::testing::TemporaryFolder;

// Real files in a temporary folder are opened, written, read and locked through FileStream, and
// File reads them back whole. Small helpers open a stream from a UTF-8 path and move text in and
// out as raw bytes, while the folder object looks at the file from outside the stream. That second
// view shows what has reached the file and what is still buffered. Streams are closed before a
// conflicting open is expected to succeed, since sharing is enforced between streams of the same
// process too.
Ref<FileStream> Open(const std::string& path, FileMode mode, FileAccess access, FileShare share = FileShare::Read,
                     std::int32_t bufferSize = FileStream::kDefaultBufferSize)
{
    return New<FileStream>(quarn::Str(path), mode, access, share, bufferSize);
}

// The characters go out as they are, with no terminator, mark or length added.
void WriteText(FileStream& stream, const std::string& text)
{
    stream.Write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The result is cut to the bytes actually read, so asking for 4 from a file holding "x" returns
// "x".
std::string ReadText(FileStream& stream, std::size_t count)
{
    std::string text(count, '\0');
    auto read = stream.Read(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(text.data()), count));
    text.resize(static_cast<std::size_t>(read));
    return text;
}

// What opening a path in a mode does: "ok <file contents after open>" or the exception.
std::string Outcome(const std::string& path, FileMode mode, FileAccess access)
{
    try
    {
        auto stream = Open(path, mode, access);
        // Closed before returning, because the caller inspects the file next and rewrites it for
        // the following row.
        stream->Close();
        return "ok";
    }
    catch (const quarn::ManagedException& e)
    {
        // The specific kinds are tested before IOException. In .NET the two not-found exceptions
        // derive from it, so testing it first would turn both into "!io".
        if (e.Is<quarn::FileNotFoundException>())
            return "!file not found";
        if (e.Is<quarn::DirectoryNotFoundException>())
            return "!folder not found";
        if (e.Is<quarn::UnauthorizedAccessException>())
            return "!denied";
        if (e.Is<quarn::IOException>())
            return "!io";
        if (e.Is<quarn::ArgumentException>())
            return "!argument";
        // A kind not listed above comes back as its own text, which then shows up in the failed
        // comparison.
        return e.what();
    }
}

TEST(QuarnFileStream, OpensByModeAndReportsEachFailure)
{
    TemporaryFolder folder;
    struct Row
    {
        const char* name;
        const char* file;
        FileMode mode;
        FileAccess access;
        const char* outcome;
        const char* contentsAfter;  // of "present.txt", which holds "old"
    };
    const Row rows[] = {
        {"open a present file", "present.txt", FileMode::Open, FileAccess::Read, "ok", "old"},
        {"open a missing file", "missing.txt", FileMode::Open, FileAccess::Read, "!file not found", "old"},
        {"open in a missing folder", "nowhere/x.txt", FileMode::Open, FileAccess::Read, "!folder not found", "old"},
        {"create new over a present file", "present.txt", FileMode::CreateNew, FileAccess::Write, "!io", "old"},
        {"create new", "fresh.txt", FileMode::CreateNew, FileAccess::Write, "ok", "old"},
        {"open or create keeps the contents", "present.txt", FileMode::OpenOrCreate, FileAccess::ReadWrite, "ok",
         "old"},
        {"truncate a missing file", "missing.txt", FileMode::Truncate, FileAccess::Write, "!file not found", "old"},
        {"create empties a present file", "present.txt", FileMode::Create, FileAccess::Write, "ok", ""},
        {"create with read access", "present.txt", FileMode::Create, FileAccess::Read, "!argument", "old"},
        {"append with read and write access", "present.txt", FileMode::Append, FileAccess::ReadWrite, "!argument",
         "old"},
        {"a folder", "folder", FileMode::Open, FileAccess::Read, "!denied", "old"},
        {"an empty path", "", FileMode::Open, FileAccess::Read, "!argument", "old"},
    };
    // The row that opens a folder needs a real one; a missing path would give a not-found error.
    std::filesystem::create_directory(folder.File("folder"));
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Restored for each row, so that the row which empties the file does not affect those
        // after it.
        folder.Write("present.txt", "old");
        // An empty name must reach the stream as an empty path; adding the folder in front would
        // test something else.
        std::string path = *row.file ? folder.File(row.file) : std::string();
        EXPECT_EQ(Outcome(path, row.mode, row.access), row.outcome);
        // Also checked when the open fails: Create with read access must be refused before it
        // truncates, so "old" is still there, while a permitted Create leaves nothing.
        EXPECT_EQ(folder.Read("present.txt"), row.contentsAfter);
    }
    EXPECT_TRUE(Raises<quarn::ArgumentNullException>([] { New<FileStream>(nullptr, FileMode::Open); }));
}

TEST(QuarnFileStream, AnExclusiveStreamKeepsOthersOutUntilItCloses)
{
    TemporaryFolder folder;
    std::string path = folder.Write("save.bin", "x");
    auto exclusive = Open(path, FileMode::Open, FileAccess::ReadWrite, FileShare::None);
    // This stream would share with readers, but the one already open shares with nobody, and that
    // decides.
    EXPECT_TRUE(Raises<quarn::IOException>([&] { Open(path, FileMode::Open, FileAccess::Read); }));
    // The file is emptied only once the lock is held: a refused Create leaves it as it was.
    EXPECT_TRUE(Raises<quarn::IOException>([&] { Open(path, FileMode::Create, FileAccess::Write); }));
    EXPECT_EQ(folder.Read("save.bin"), "x");
    exclusive->Close();

    auto reader = Open(path, FileMode::Open, FileAccess::Read, FileShare::Read);
    auto secondReader = Open(path, FileMode::Open, FileAccess::Read, FileShare::Read);
    // The conflict works the other way round too: a stream that wants the file to itself is
    // refused while readers hold it.
    EXPECT_TRUE(Raises<quarn::IOException>([&] { Open(path, FileMode::Open, FileAccess::Write, FileShare::None); }));
    // Both readers survive the refused open. Each has a position of its own, so the second also
    // reads from the start.
    EXPECT_EQ(ReadText(*reader, 4), "x");
    EXPECT_EQ(ReadText(*secondReader, 4), "x");
}

TEST(QuarnFileStream, BuffersWritesAndKeepsThePositionAcrossReadsAndWrites)
{
    TemporaryFolder folder;
    std::string path = folder.File("data.bin");
    // With a buffer of 8 bytes, the 3-byte write below fits inside it and the 10-byte write does
    // not.
    auto stream = Open(path, FileMode::Create, FileAccess::ReadWrite, FileShare::Read, 8);
    WriteText(*stream, "abc");
    EXPECT_EQ(folder.Read("data.bin"), "");  // still in the buffer
    // The length includes bytes that are still buffered: 3 here, while the file on disk is empty.
    EXPECT_EQ(stream->get_Length(), 3);
    stream->Flush();
    EXPECT_EQ(folder.Read("data.bin"), "abc");

    WriteText(*stream, "0123456789");  // larger than the buffer: goes straight through
    EXPECT_EQ(folder.Read("data.bin"), "abc0123456789");
    EXPECT_EQ(stream->get_Position(), 13);

    // Offsets 2 to 4 of "abc0123456789" hold "c01", so the position after the read is 5, even if
    // more of the file has been loaded into the buffer.
    stream->set_Position(2);
    EXPECT_EQ(ReadText(*stream, 3), "c01");  // the buffer reads ahead past here
    // The write must go to offset 5, not to where the read-ahead stopped. It replaces "23" and
    // leaves the position at 7.
    WriteText(*stream, "XY");                // written where the reader stands
    EXPECT_EQ(stream->get_Position(), 7);
    // The seek is relative to the position the caller sees: 7 - 1 = 6, the offset of "Y". The read
    // that follows must include the bytes just written.
    EXPECT_EQ(stream->Seek(-1, SeekOrigin::Current), 6);
    EXPECT_EQ(ReadText(*stream, 3), "Y45");
    // Still 13, because the two bytes replaced others and added none.
    EXPECT_EQ(stream->Seek(0, SeekOrigin::End), 13);
    EXPECT_EQ(stream->ReadByte(), -1);
    stream->Close();
    EXPECT_EQ(folder.Read("data.bin"), "abc01XY456789");
    // After Close the position raises, while the capability query simply answers false.
    EXPECT_TRUE(Raises<quarn::ObjectDisposedException>([&] { stream->get_Position(); }));
    EXPECT_FALSE(stream->get_CanRead());
}

TEST(QuarnFileStream, AppendWritesAtTheEndAndNeverBeforeIt)
{
    TemporaryFolder folder;
    std::string path = folder.Write("log.txt", "one\n");
    // Append opened with the mode alone gives a stream that can only write.
    auto stream = New<FileStream>(quarn::Str(path), FileMode::Append);
    EXPECT_FALSE(stream->get_CanRead());
    // The position starts at the end of the existing four bytes, not at zero.
    EXPECT_EQ(stream->get_Position(), 4);
    WriteText(*stream, "two\n");
    // Moving back into the old contents is refused, and neither this nor the refused read disturbs
    // the line already written.
    EXPECT_TRUE(Raises<quarn::IOException>([&] { stream->Seek(0, SeekOrigin::Begin); }));
    EXPECT_TRUE(Raises<quarn::NotSupportedException>([&] { stream->ReadByte(); }));
    stream->Close();
    EXPECT_EQ(folder.Read("log.txt"), "one\ntwo\n");
}

// Opens a stream, writes into its buffer and lets go of it.
void ForgetABufferedStream(const std::string& path)
{
    // Opening with no sharing is what lets the test detect the close: until the stream is closed,
    // every other open fails. The four bytes are never flushed here.
    auto stream = Open(path, FileMode::Create, FileAccess::Write, FileShare::None);
    WriteText(*stream, "kept");
}

TEST(QuarnFileStream, AForgottenStreamIsClosedByItsFinaliserWithItsBytesWritten)
{
    TemporaryFolder folder;
    std::string path = folder.File("forgotten.bin");
    ForgetABufferedStream(path);
    // Each attempt asks for the file exclusively. A refusal means the forgotten stream is still
    // open, so the predicate returns false and collecting goes on.
    EXPECT_TRUE(CollectUntil([&] {
        try
        {
            // The probe is closed at once, so that it does not itself hold the file.
            Open(path, FileMode::Open, FileAccess::Read, FileShare::None)->Close();
            return true;
        }
        catch (const quarn::ManagedException&)
        {
            return false;
        }
    }));
    EXPECT_EQ(folder.Read("forgotten.bin"), "kept");
}

TEST(QuarnFile, ReadsWholeFilesAndDecodesByTheByteOrderMark)
{
    TemporaryFolder folder;
    struct Row
    {
        const char* name;
        std::string bytes;
        const char* text;
    };
    // The UTF-16 rows pass a length because they contain zero bytes; without it
    // "\xFF\xFEZ\0\xFC\0" would end after three bytes and not six. The malformed row is split into
    // two literals because "\xFFb" would be read as one longer hex escape. Bytes that cannot be
    // decoded, such as the single one left over, become U+FFFD, which is EF BF BD in UTF-8.
    const Row rows[] = {
        {"plain UTF-8", "Zürich", "Zürich"},
        {"UTF-8 with its mark", "\xEF\xBB\xBFZürich", "Zürich"},
        {"UTF-16 little-endian", std::string("\xFF\xFEZ\0\xFC\0", 6), "Zü"},
        {"UTF-16 big-endian", std::string("\xFE\xFF\0Z\0\xFC", 6), "Zü"},
        {"UTF-16 with an odd byte left", std::string("\xFF\xFEZ\0x", 5), "Z\xEF\xBF\xBD"},
        {"malformed UTF-8",
         "a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"empty", "", ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Ref<String> path = quarn::Str(folder.Write("text.txt", row.bytes));
        EXPECT_EQ(File::ReadAllText(path)->ToUtf8(), row.text);
        // The raw read keeps the mark that the text read drops: the marked "Zürich" has 3 + 7 = 10
        // bytes.
        EXPECT_EQ(File::ReadAllBytes(path)->Length(), static_cast<std::int32_t>(row.bytes.size()));
    }
    // The last row left this file with no bytes, and an empty file still exists.
    EXPECT_TRUE(File::Exists(quarn::Str(folder.File("text.txt"))));
    EXPECT_FALSE(File::Exists(quarn::Str(folder.File("other.txt"))));
    // A folder is not a file, and null is answered with false, not with an exception.
    EXPECT_FALSE(File::Exists(quarn::Str(folder.Path())));
    EXPECT_FALSE(File::Exists(nullptr));
    EXPECT_TRUE(Raises<quarn::FileNotFoundException>([&] { File::ReadAllText(quarn::Str(folder.File("other.txt"))); }));
}

}  // namespace file_stream_tests
}  // namespace QuarnTests
