#include "Platform/System/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace
{
WholeFileResult Failed(WholeFileStatus status, const std::string& path, const std::string& reason)
{
    return WholeFileResult{status, path + ": " + reason};
}

// Closes the descriptor when the read is over, whichever way it ends.
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};
}  // namespace

WholeFileResult ReadWholeSmallFile(const std::string& path, std::size_t maxBytes, std::string& contents)
{
    contents.clear();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0)
    {
        const int error = errno;
        return Failed(error == ENOENT || error == ENOTDIR ? WholeFileStatus::Missing : WholeFileStatus::Unreadable,
                      path, std::strerror(error));
    }
    struct stat status;
    if (::fstat(file.fd, &status) != 0)
        return Failed(WholeFileStatus::Unreadable, path, std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        return Failed(WholeFileStatus::NotRegularFile, path, "not a regular file");
    const auto tooLarge = [&] {
        return Failed(WholeFileStatus::TooLarge, path, "larger than " + std::to_string(maxBytes) + " bytes");
    };
    if (status.st_size < 0 || static_cast<unsigned long long>(status.st_size) > maxBytes)
        return tooLarge();

    // The size said at open may change: read until the end, but never more
    // than the cap (one byte past it tells that the file grew beyond it).
    const std::size_t limit = maxBytes < SIZE_MAX ? maxBytes + 1 : maxBytes;
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t filled = 0;
    for (;;)
    {
        if (filled == bytes.size())
        {
            if (bytes.size() >= limit)
                break;
            bytes.resize(std::min(limit, bytes.size() + 4096));
        }
        const ssize_t count = ::read(file.fd, bytes.data() + filled, bytes.size() - filled);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return Failed(WholeFileStatus::Unreadable, path, std::strerror(errno));
        if (count == 0)
            break;
        filled += static_cast<std::size_t>(count);
    }
    if (filled > maxBytes)
        return tooLarge();
    bytes.resize(filled);
    contents = std::move(bytes);
    return WholeFileResult{WholeFileStatus::Read, std::string()};
}
