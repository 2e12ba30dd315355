/*
 * Puts one buffer in front of a POSIX file descriptor and uses it for reading or writing, never
 * both at once: Read flushes pending writes first, and Write discards what was read ahead.
 * filePos_ follows the descriptor's own offset, so the caller's position is worked out from it
 * with readPos_, readLen_ and writePos_. Open must finish before anything else works, and fd_
 * below 0 marks a closed stream. The transfers and offset moves go through ReadFromFile,
 * WriteToFile and SeekFile, which keep filePos_ in step.
 */
#include "Platform/Quarn/IO/FileStream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

namespace quarn
{

namespace
{

// Checks the path before any system call. An embedded NUL is refused because open would stop at it
// and reach a different file.
std::string PathText(const Ref<String>& path)
{
    if (!path)
        Throw<ArgumentNullException>("Path cannot be null.\nParameter name: path");
    if (path->Length() == 0)
        Throw<ArgumentException>("Empty path name is not legal.");
    if (path->View().find(u'\0') != std::u16string_view::npos)
        Throw<ArgumentException>("Illegal characters in path.");
    return path->ToUtf8();
}

// Doubles as the range check for mode: Open takes a null result to mean that the value is not a
// FileMode.
const char* ModeName(FileMode mode)
{
    switch (mode)
    {
    case FileMode::CreateNew: return "CreateNew";
    case FileMode::Create: return "Create";
    case FileMode::Open: return "Open";
    case FileMode::OpenOrCreate: return "OpenOrCreate";
    case FileMode::Truncate: return "Truncate";
    case FileMode::Append: return "Append";
    }
    return nullptr;
}

// The open(2) flags of a mode and access; truncation is left to after the
// lock is held.
int OpenFlags(FileMode mode, FileAccess access)
{
    // O_CLOEXEC keeps the descriptor from passing to a program started with exec, which would
    // otherwise hold the file and its lock.
    int flags = O_CLOEXEC;
    flags |= access == FileAccess::Read ? O_RDONLY : access == FileAccess::Write ? O_WRONLY : O_RDWR;
    switch (mode)
    {
    // O_EXCL makes the check and the creation one step: if the file exists, open fails with
    // EEXIST.
    case FileMode::CreateNew: return flags | O_CREAT | O_EXCL;
    case FileMode::Create:
    case FileMode::OpenOrCreate:
    case FileMode::Append: return flags | O_CREAT;
    case FileMode::Open:
    case FileMode::Truncate: return flags;
    }
    return flags;
}

}  // namespace

// Append gets write access by default because Open rejects it with any other.
FileStream::FileStream(Ref<String> path, FileMode mode)
    : FileStream(path, mode, mode == FileMode::Append ? FileAccess::Write : FileAccess::ReadWrite)
{
}

FileStream::FileStream(Ref<String> path, FileMode mode, FileAccess access)
    : FileStream(path, mode, access, FileShare::Read)
{
}

// name_ is set before Open runs, since Open takes the path from it and RaiseError puts it into
// messages.
FileStream::FileStream(Ref<String> path, FileMode mode, FileAccess access, FileShare share, std::int32_t bufferSize)
    : name_(path)
{
    Open(mode, access, share, bufferSize);
}

FileStream::~FileStream()
{
    if (fd_ < 0)
        return;
    try
    {
        FlushWriteBuffer();
    }
    catch (...)
    {
        // A finaliser has nobody to tell: the bytes that could not be written are lost.
    }
    ::close(fd_);
}

void FileStream::Open(FileMode mode, FileAccess access, FileShare share, std::int32_t bufferSize)
{
    std::string path = PathText(name_);
    const char* modeName = ModeName(mode);
    if (modeName == nullptr)
        Throw<ArgumentOutOfRangeException>("Enum value was out of legal range.\nParameter name: mode");
    if (access != FileAccess::Read && access != FileAccess::Write && access != FileAccess::ReadWrite)
        Throw<ArgumentOutOfRangeException>("Enum value was out of legal range.\nParameter name: access");
    if (bufferSize <= 0)
        Throw<ArgumentOutOfRangeException>("Positive number required.\nParameter name: bufferSize");
    bool truncates = mode == FileMode::Create || mode == FileMode::Truncate;
    // These modes create, empty or extend a file, so read access alone contradicts them. This is
    // settled before open, so a refused combination leaves no new file behind.
    if (access == FileAccess::Read && (truncates || mode == FileMode::CreateNew || mode == FileMode::Append))
        Throw<ArgumentException>(std::string("Combining FileMode: ") + modeName + " with FileAccess: Read is invalid.");
    if (mode == FileMode::Append && access != FileAccess::Write)
        Throw<ArgumentException>("Append access can be requested only in write-only mode.");

    // 0666 applies only to a file created here and is narrowed by the process's umask.
    int fd = ::open(path.c_str(), OpenFlags(mode, access), 0666);
    if (fd < 0)
        RaiseError(errno);
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode))
    {
        ::close(fd);
        RaiseError(EISDIR);
    }
    // None takes an exclusive lock and any other share value a shared one, so several shared opens
    // coexist while None conflicts with every other holder. LOCK_NB makes a conflict fail at once
    // with EWOULDBLOCK instead of waiting. The lock goes when the descriptor is closed.
    if (::flock(fd, (share == FileShare::None ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
    {
        // Saved first, because close may overwrite errno.
        int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            Throw<IOException>("The process cannot access the file '" + path +
                               "' because it is being used by another process.");
        RaiseError(error);
    }
    // Emptied only once the lock is held; O_TRUNC in open would wipe a file that another holder
    // has locked.
    if (truncates && ::ftruncate(fd, 0) != 0)
    {
        int error = errno;
        ::close(fd);
        RaiseError(error);
    }
    // Until here the local fd owns the descriptor and each failure above closes it; from now on
    // the destructor and Dispose do.
    fd_ = fd;
    canRead_ = access != FileAccess::Write;
    canWrite_ = access != FileAccess::Read;
    canSeek_ = S_ISREG(status.st_mode);
    buffer_ = Array<std::uint8_t>::New(bufferSize);
    if (mode == FileMode::Append)
    {
        // Marks where the old content ends, which Seek will not go before. On a pipe lseek fails
        // and leaves -1, which turns that check off, and filePos_ starts at 0.
        appendStart_ = ::lseek(fd_, 0, SEEK_END);
        filePos_ = std::max<std::int64_t>(appendStart_, 0);
    }
}

// Takes the error number as an argument because the stat call below can change errno.
void FileStream::RaiseError(int error) const
{
    std::string path = name_ ? name_->ToUtf8() : std::string();
    switch (error)
    {
    case ENOENT: {
        // ENOENT does not say which part is missing, so the folder is looked up. For "/data/a.txt"
        // that is "/data"; for "a.txt" or "/a.txt" it is empty and the file is reported.
        std::string folder = path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
        struct stat status
        {
        };
        if (!folder.empty() && ::stat(folder.c_str(), &status) != 0)
            Throw<DirectoryNotFoundException>("Could not find a part of the path '" + path + "'.");
        Throw<FileNotFoundException>("Could not find file '" + path + "'.");
    }
    case ENOTDIR: Throw<DirectoryNotFoundException>("Could not find a part of the path '" + path + "'.");
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: Throw<UnauthorizedAccessException>("Access to the path '" + path + "' is denied.");
    case EEXIST: Throw<IOException>("The file '" + path + "' already exists.");
    default: Throw<IOException>(std::string(std::strerror(error)) + " : '" + path + "'");
    }
}

std::int64_t FileStream::get_Length()
{
    CheckOpen();
    if (!canSeek_)
        RaiseCannotSeek();
    struct stat status
    {
    };
    if (::fstat(fd_, &status) != 0)
        RaiseError(errno);
    std::int64_t length = status.st_size;
    // Pending bytes are not in the file yet but count if they reach past its end: with 100 bytes
    // on disk, filePos_ 98 and 5 pending, the length is 103. An overwrite in the middle changes
    // nothing.
    if (writePos_ > 0)
        length = std::max(length, filePos_ + writePos_);
    return length;
}

std::int64_t FileStream::get_Position()
{
    CheckOpen();
    if (!canSeek_)
        RaiseCannotSeek();
    // filePos_ stands at the end of what was read ahead. After a 4096-byte fill from the start
    // with 10 bytes consumed, this is 4096 - 4096 + 10 + 0 = 10.
    return filePos_ - readLen_ + readPos_ + writePos_;
}

std::int64_t FileStream::Seek(std::int64_t offset, SeekOrigin origin)
{
    CheckOpen();
    if (!canSeek_)
        RaiseCannotSeek();
    // The base includes unread and unwritten bytes, so it must be taken before the buffers are
    // emptied below. The length is asked for only when the origin is End.
    std::int64_t base = SeekBase(origin, get_Position(), origin == SeekOrigin::End ? get_Length() : 0);
    // The first test is arranged so that it cannot overflow itself, and it guards the sum in the
    // second.
    if ((offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) || base + offset < 0)
        RaiseSeekBeforeBegin();
    std::int64_t target = base + offset;
    if (appendStart_ >= 0 && target < appendStart_)
        Throw<IOException>(
            "Unable seek backward to overwrite data that previously existed in a file opened in Append mode.");
    // Pending bytes belong at the old offset, so they are written before the descriptor moves.
    FlushWriteBuffer();
    DiscardReadBuffer();
    SeekFile(target);
    return target;
}

void FileStream::Flush()
{
    CheckOpen();
    FlushWriteBuffer();
}

std::int32_t FileStream::Read(std::span<std::uint8_t> destination)
{
    CheckOpen();
    if (!canRead_)
        RaiseCannotRead();
    // Pending writes come first, so that the read starts after them and the buffer is free to be
    // filled.
    FlushWriteBuffer();
    auto wanted =
        static_cast<std::int32_t>(std::min<std::size_t>(destination.size(), std::numeric_limits<std::int32_t>::max()));
    std::int32_t total = 0;
    while (total < wanted)
    {
        if (readPos_ < readLen_)
        {
            std::int32_t count = std::min(readLen_ - readPos_, wanted - total);
            std::memcpy(destination.data() + total, Buffer() + readPos_, static_cast<std::size_t>(count));
            readPos_ += count;
            total += count;
            continue;
        }
        std::int32_t remaining = wanted - total;
        // The buffer is used up at this point. A rest at least as large as the buffer goes
        // straight to the caller: with a 4096-byte buffer holding 100 unread bytes, a request for
        // 10000 copies 100 and reads 9900 directly.
        if (remaining >= buffer_->Length())
        {
            total += ReadFromFile(destination.data() + total, remaining);
            // ReadFromFile stops short only at the end of the file, so another round would bring
            // nothing more.
            break;
        }
        readPos_ = 0;
        readLen_ = ReadFromFile(Buffer(), buffer_->Length());
        if (readLen_ == 0)
            break;
    }
    return total;
}

void FileStream::Write(std::span<const std::uint8_t> source)
{
    CheckOpen();
    if (!canWrite_)
        RaiseCannotWrite();
    // Moves the descriptor back over bytes read ahead but not consumed, so that the write lands at
    // the caller's position.
    DiscardReadBuffer();
    std::size_t room = static_cast<std::size_t>(buffer_->Length() - writePos_);
    if (source.size() <= room)
    {
        std::memcpy(Buffer() + writePos_, source.data(), source.size());
        writePos_ += static_cast<std::int32_t>(source.size());
        // A full buffer is written at once, so writePos_ stays below the buffer's length between
        // calls.
        if (writePos_ == buffer_->Length())
            FlushWriteBuffer();
        return;
    }
    // Older bytes go first to keep the order. With 4000 of 4096 bytes in use, a source of 200 does
    // not fit the 96 left: the 4000 are written and the 200 are buffered. A source of 5000 would
    // then bypass the buffer.
    FlushWriteBuffer();
    if (source.size() >= static_cast<std::size_t>(buffer_->Length()))
    {
        WriteToFile(source.data(), source.size());
        return;
    }
    std::memcpy(Buffer(), source.data(), source.size());
    writePos_ = static_cast<std::int32_t>(source.size());
}

void FileStream::Dispose(bool)
{
    if (fd_ < 0)
        return;
    int fd = fd_;
    try
    {
        FlushWriteBuffer();
    }
    catch (...)
    {
        // The descriptor is released even when the last write fails, and the caller still gets
        // that exception.
        fd_ = -1;
        ::close(fd);
        throw;
    }
    fd_ = -1;
    // Errors of delayed writing can surface at close and are reported. EINTR is not retried: on
    // Linux the descriptor is already released, and its number may be in use again.
    if (::close(fd) != 0 && errno != EINTR)
        Throw<IOException>(std::string(std::strerror(errno)) + " : '" + name_->ToUtf8() + "'");
}

void FileStream::FlushWriteBuffer()
{
    if (writePos_ == 0)
        return;
    std::int32_t count = writePos_;
    // Reset before writing, so that after a failure the same bytes are not sent again by a later
    // flush or by Dispose.
    writePos_ = 0;
    WriteToFile(Buffer(), static_cast<std::size_t>(count));
}

void FileStream::DiscardReadBuffer()
{
    if (readLen_ == 0)
        return;
    std::int64_t behind = readLen_ - readPos_;
    readPos_ = readLen_ = 0;
    // With filePos_ at 4096 and only 10 of 4096 bytes consumed, 4086 are unread and the descriptor
    // goes back to 10.
    if (behind > 0 && canSeek_)
        SeekFile(filePos_ - behind);
}

std::int32_t FileStream::ReadFromFile(std::uint8_t* destination, std::int32_t count)
{
    std::int32_t total = 0;
    while (total < count)
    {
        ssize_t n = ::read(fd_, destination + total, static_cast<std::size_t>(count - total));
        if (n < 0)
        {
            // A signal interrupted the call before any byte moved, so it is simply repeated.
            if (errno == EINTR)
                continue;
            RaiseError(errno);
        }
        if (n == 0)
            break;
        total += static_cast<std::int32_t>(n);
        filePos_ += n;
    }
    return total;
}

void FileStream::WriteToFile(const std::uint8_t* source, std::size_t count)
{
    std::size_t written = 0;
    while (written < count)
    {
        ssize_t n = ::write(fd_, source + written, count - written);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            RaiseError(errno);
        }
        written += static_cast<std::size_t>(n);
        // Advanced after each partial write, so filePos_ still matches the descriptor if a later
        // round raises.
        filePos_ += n;
    }
}

void FileStream::SeekFile(std::int64_t position)
{
    if (::lseek(fd_, position, SEEK_SET) < 0)
        RaiseError(errno);
    // Updated only after lseek succeeds, so a failed move leaves the recorded offset true.
    filePos_ = position;
}

}  // namespace quarn

QUARN_DEFINE(quarn::FileStream);
