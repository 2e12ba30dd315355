#include "Platform/System/StoredFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace
{
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

void MakeFolders(const std::string& folder)
{
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1))
    {
        mkdir(folder.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos)
            break;
    }
}

bool WriteAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size())
    {
        const ssize_t written = write(fd, data.data() + done, data.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += size_t(written);
    }
    return true;
}
}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& data, std::string& error)
{
    const std::string folder = FolderOf(path);
    MakeFolders(folder);
    const std::string temporary = path + ".tmp-" + std::to_string(getpid());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        error = "cannot create " + temporary + ": " + std::strerror(errno);
        return false;
    }
    const bool written = WriteAll(fd, data) && fsync(fd) == 0;
    const int savedErrno = errno;
    close(fd);
    if (!written || rename(temporary.c_str(), path.c_str()) != 0)
    {
        error = "cannot write " + path + ": " + std::strerror(written ? errno : savedErrno);
        unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        fsync(folderFd);
        close(folderFd);
    }
    return true;
}

StoredFileRead ReadFileBounded(const std::string& path, std::size_t maxBytes, std::string& data, std::string& error)
{
    data.clear();
    // Without blocking: a FIFO put in the file's place would otherwise hold
    // the open until something writes to it (it is refused below).
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
    {
        if (errno == ENOENT || errno == ENOTDIR)
            return StoredFileRead::Missing;
        error = "cannot open " + path + ": " + std::strerror(errno);
        return StoredFileRead::Failed;
    }
    struct stat info
    {
    };
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        error = path + " is not a regular file";
        close(fd);
        return StoredFileRead::Failed;
    }
    if (std::size_t(info.st_size) > maxBytes)
    {
        error = path + " holds " + std::to_string(info.st_size) + " bytes, more than the " + std::to_string(maxBytes) +
                " it may";
        close(fd);
        return StoredFileRead::TooLarge;
    }
    data.resize(std::size_t(info.st_size));
    std::size_t done = 0;
    while (done < data.size())
    {
        const ssize_t got = read(fd, data.data() + done, data.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += std::size_t(got);
    }
    close(fd);
    // A file that shrank while it was read holds what was there.
    data.resize(done);
    return StoredFileRead::Read;
}

std::string SetFileAside(const std::string& path)
{
    const std::string base = path + ".damaged-" + std::to_string(std::time(nullptr));
    std::string aside = base;
    struct stat info
    {
    };
    for (int i = 2; stat(aside.c_str(), &info) == 0; ++i)
    {
        if (i == 100)
            return std::string();
        aside = base + "-" + std::to_string(i);
    }
    return rename(path.c_str(), aside.c_str()) == 0 ? aside : std::string();
}

bool IsPathInsideFolder(const std::string& path)
{
    size_t start = 0;
    while (true)
    {
        const size_t end = path.find('/', start);
        const size_t length = (end == std::string::npos ? path.size() : end) - start;
        if (length == 0 || path[start] == '.')
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}
