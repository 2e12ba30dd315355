#include "Platform/System/StoredFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>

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

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Temporaries are named "<file>.tmp-<writer's pid>-<six random characters>":
// the random part makes the name unguessable, the pid lets a later reader or
// writer tell a temporary whose writer died from one still being written.
std::string TemporaryPrefix(const std::string& name)
{
    return name + ".tmp-";
}

// The pid of the writer of a temporary of the file whose temporaries start
// with `prefix`, 0 when `entry` is not one. Names of the older form
// "<file>.tmp-<pid>" count too: writers killed before they were replaced
// left them.
pid_t TemporaryWriter(const char* entry, const std::string& prefix)
{
    if (std::strncmp(entry, prefix.c_str(), prefix.size()) != 0)
        return 0;
    const char* digits = entry + prefix.size();
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(digits, &end, 10);
    if (end == digits || !std::isdigit(static_cast<unsigned char>(*digits)) || errno != 0 || pid <= 0 ||
        pid > std::numeric_limits<pid_t>::max())
        return 0;
    if (*end == '\0' || (*end == '-' && std::strlen(end + 1) == 6))
        return pid_t(pid);
    return 0;
}

// Creates the temporary exclusively (O_EXCL: never an existing file, never
// through a link planted at the name) under a name nobody can predict.
int CreateTemporaryBeside(const FileOps& ops, const std::string& path, std::string& temporary)
{
    temporary = path + ".tmp-" + std::to_string(getpid()) + "-XXXXXX";
    // mkostemp opens O_CREAT|O_EXCL with mode 0600.
    return ops.makeTemporary(temporary.data(), O_CLOEXEC | O_NOFOLLOW);
}

bool WriteAll(const FileOps& ops, int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size())
    {
        const ssize_t written = ops.write(fd, data.data() + done, data.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += size_t(written);
    }
    return true;
}

int OpenFolder(const char* path)
{
    return open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The old file becomes the backup: a hard link, so the backup is the very
// file the rename replaces. An earlier backup goes first (link refuses an
// existing name); a missing old file leaves no backup.
void KeepBackup(const FileOps& ops, const std::string& path)
{
    // Without a main file (a damaged one was set aside) the backup is the
    // only whole copy: it stays until a main file is there to replace it.
    if (access(path.c_str(), F_OK) != 0)
        return;
    const std::string backup = BackupPathOf(path);
    ops.unlink(backup.c_str());
    ops.link(path.c_str(), backup.c_str());
}

const FileOps s_SystemFileOps = {
    &mkostemp, &write, &fsync, &close, &unlink, &link, &rename, &OpenFolder,
};

// Why the bytes read from a stored file cannot be used, or empty when they can.
std::string ReadUsable(const std::string& path, std::size_t maxBytes, StoredFileCheck check, void* context,
                       StoredFileRead& read, std::string& data)
{
    std::string error;
    read = ReadFileBounded(path, maxBytes, data, error);
    if (read == StoredFileRead::Read && check != nullptr && !check(data, context))
        return path + " does not hold valid data";
    return read == StoredFileRead::Read || read == StoredFileRead::Missing ? std::string() : error;
}
}  // namespace

const FileOps& SystemFileOps()
{
    return s_SystemFileOps;
}

std::string BackupPathOf(const std::string& path)
{
    return path + ".bak";
}

bool WriteFileAtomically(const std::string& path, const std::string& data, std::string& error)
{
    return WriteFileAtomically(path, data, error, StoredFileWrite());
}

bool WriteFileAtomically(const std::string& path, const std::string& data, std::string& error,
                         const StoredFileWrite& how)
{
    const FileOps& ops = how.ops != nullptr ? *how.ops : s_SystemFileOps;
    const std::string folder = FolderOf(path);
    MakeFolders(folder);
    RemoveStaleTemporaries(path);
    std::string temporary;
    const int fd = CreateTemporaryBeside(ops, path, temporary);
    if (fd < 0)
    {
        error = "cannot create a temporary file for " + path + ": " + std::strerror(errno);
        return false;
    }
    bool written = WriteAll(ops, fd, data) && ops.fsync(fd) == 0;
    int savedErrno = errno;
    if (ops.close(fd) != 0 && written)
    {
        written = false;
        savedErrno = errno;
    }
    if (written && how.keepBackup)
        KeepBackup(ops, path);
    if (!written || ops.rename(temporary.c_str(), path.c_str()) != 0)
    {
        error = "cannot write " + path + ": " + std::strerror(written ? errno : savedErrno);
        ops.unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int folderFd = ops.openFolder(folder.c_str());
    if (folderFd >= 0)
    {
        ops.fsync(folderFd);
        ops.close(folderFd);
    }
    return true;
}

void RemoveStaleTemporaries(const std::string& path)
{
    DIR* folder = opendir(FolderOf(path).c_str());
    if (folder == nullptr)
        return;
    const std::string prefix = TemporaryPrefix(NameOf(path));
    const pid_t self = getpid();
    while (const dirent* entry = readdir(folder))
    {
        const pid_t writer = TemporaryWriter(entry->d_name, prefix);
        // Our own process may be writing this file on another thread; a
        // writer that still lives finishes (or removes) its own temporary.
        if (writer <= 0 || writer == self || kill(writer, 0) == 0 || errno != ESRCH)
            continue;
        unlinkat(dirfd(folder), entry->d_name, 0);
    }
    closedir(folder);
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

bool ResolvesInsideFolder(const std::string& folder, const std::string& path)
{
    std::error_code error;
    const std::filesystem::path base = std::filesystem::weakly_canonical(folder, error);
    if (error)
        return false;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (error)
        return false;
    auto inside = resolved.begin();
    for (const std::filesystem::path& part : base)
    {
        if (part.empty())
            continue;  // the empty last part of a folder given with a final "/"
        if (inside == resolved.end() || *inside != part)
            return false;
        ++inside;
    }
    return true;
}

StoredFileSource ReadFileChecked(const std::string& path, std::size_t maxBytes, StoredFileCheck check, void* context,
                                 std::string& data, std::string& report)
{
    report.clear();
    RemoveStaleTemporaries(path);
    StoredFileRead read = StoredFileRead::Missing;
    const std::string problem = ReadUsable(path, maxBytes, check, context, read, data);
    if (problem.empty() && read == StoredFileRead::Read)
        return StoredFileSource::Main;
    if (!problem.empty())
    {
        const std::string aside = SetFileAside(path);
        report = problem + (aside.empty() ? "; it could not be set aside" : "; it was set aside as " + aside);
    }
    const std::string backup = BackupPathOf(path);
    if (ReadUsable(backup, maxBytes, check, context, read, data).empty() && read == StoredFileRead::Read)
    {
        if (!report.empty())
            report += "; the backup " + backup + " was read instead";
        return StoredFileSource::Backup;
    }
    data.clear();
    if (!report.empty())
        report += "; no usable backup was found";
    return StoredFileSource::None;
}
