#pragma once
// System.IO.FileStream: a buffered stream over a file of the file system.
//
//   auto file = quarn::New<quarn::FileStream>(path, quarn::FileMode::Create, quarn::FileAccess::Write,
//                                             quarn::FileShare::None, 8192);
//   file->Write(bytes, 0, bytes->Length());
//   file->Close();                       // writes what is buffered and releases the file
//
// Contract (beyond Stream's):
// - Modes: CreateNew (a present file raises IOException), Create (created
//   or emptied), Open (a missing file raises FileNotFoundException, a
//   missing folder DirectoryNotFoundException), OpenOrCreate, Truncate
//   (emptied; must exist), Append (write only; positioned at the end and
//   never before it). Create, CreateNew, Truncate and Append with read-only
//   access raise ArgumentException, as does a null or empty path or one
//   holding a zero character (ArgumentNullException for null). A folder, or
//   a file the process may not open, raises UnauthorizedAccessException.
// - Sharing: FileShare.None holds an exclusive lock on the file for as long
//   as the stream is open, any other share a shared lock (flock, advisory:
//   it keeps out our other streams and other processes that lock, nothing
//   else). A lock held elsewhere raises IOException at once; the file is
//   emptied (Create, Truncate) only after the lock is held.
// - One buffer of bufferSize bytes serves reads and writes; reads and writes
//   of at least that size bypass it. Flush and Close hand buffered bytes to
//   the file (write errors raise IOException; Close still releases the file).
//   A stream that nothing reaches any more is closed by its finaliser, which
//   also writes what was buffered.

#include <cstdint>
#include <span>

#include "Platform/Quarn/IO/Stream.h"
#include "Platform/Quarn/String.h"

namespace quarn
{

enum class FileMode : std::int32_t
{
    CreateNew = 1,
    Create = 2,
    Open = 3,
    OpenOrCreate = 4,
    Truncate = 5,
    Append = 6,
};
QUARN_ENUM("System.IO", FileMode);

enum class FileAccess : std::int32_t
{
    Read = 1,
    Write = 2,
    ReadWrite = 3,
};
QUARN_ENUM("System.IO", FileAccess);

enum class FileShare : std::int32_t
{
    None = 0,
    Read = 1,
    Write = 2,
    ReadWrite = 3,
};
QUARN_ENUM("System.IO", FileShare);

class FileStream final : public Stream
{
public:
    static constexpr std::int32_t kDefaultBufferSize = 4096;

    // Read and write access (write only for Append), shared reading.
    FileStream(Ref<String> path, FileMode mode);
    FileStream(Ref<String> path, FileMode mode, FileAccess access);
    FileStream(Ref<String> path, FileMode mode, FileAccess access, FileShare share,
               std::int32_t bufferSize = kDefaultBufferSize);
    ~FileStream();

    // The path the stream was opened with.
    Ref<String> get_Name() const { return name_; }

    bool get_CanRead() override { return fd_ >= 0 && canRead_; }
    bool get_CanWrite() override { return fd_ >= 0 && canWrite_; }
    bool get_CanSeek() override { return fd_ >= 0 && canSeek_; }
    std::int64_t get_Length() override;
    std::int64_t get_Position() override;
    void set_Position(std::int64_t value) override { Seek(value, SeekOrigin::Begin); }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void Flush() override;

    using Stream::Dispose;
    using Stream::Read;
    using Stream::Write;
    std::int32_t Read(std::span<std::uint8_t> destination) override;
    void Write(std::span<const std::uint8_t> source) override;

    QUARN_CLASS("System.IO", FileStream, Stream)
    {
        QUARN_FIELD(name_, FieldFlags::Private);
        QUARN_FIELD(buffer_, FieldFlags::Private);
        QUARN_METHOD(get_Name);
    }

protected:
    void Dispose(bool disposing) override;

private:
    void Open(FileMode mode, FileAccess access, FileShare share, std::int32_t bufferSize);
    void CheckOpen() const
    {
        if (fd_ < 0)
            RaiseClosed();
    }
    std::uint8_t* Buffer() { return buffer_->Data(); }
    // Writes the buffered bytes; puts the file back where the reader stands
    // when the buffer holds read-ahead.
    void FlushWriteBuffer();
    void DiscardReadBuffer();
    // Reads until count bytes or the end; the count read.
    std::int32_t ReadFromFile(std::uint8_t* destination, std::int32_t count);
    void WriteToFile(const std::uint8_t* source, std::size_t count);
    void SeekFile(std::int64_t position);
    [[noreturn]] void RaiseError(int error) const;

    Ref<String> name_;
    Ref<Array<std::uint8_t>> buffer_;
    int fd_ = -1;
    bool canRead_ = false;
    bool canWrite_ = false;
    bool canSeek_ = false;
    std::int32_t readPos_ = 0;
    std::int32_t readLen_ = 0;
    std::int32_t writePos_ = 0;
    // Where the file itself stands (the reader and writer are this plus the buffer).
    std::int64_t filePos_ = 0;
    // Append mode: the end of the file when it was opened; -1 otherwise.
    std::int64_t appendStart_ = -1;
};

}  // namespace quarn
