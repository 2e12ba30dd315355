// The local handler over the C library.
//
// Sections: error mapping and path resolution; open files; path queries;
// create, delete, move; enumeration; locks; special folders.

#include "Runtime/FileSystem/LocalFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio_ext.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utime.h>

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/FileSystem/FileOperations.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileUtilities.h"

// ---------------------------------------------------------------------------
// Error mapping and path resolution

uint32_t FileErrorFromErrno(int errnoValue)
{
    switch (errnoValue)
    {
    case 0: return kFileErrorNone;
    case EPERM:
    case EACCES: return kFileErrorAccessDenied;
    case ENOENT: return kFileErrorNotFound;
    case EXDEV: return kFileErrorOtherDevice;
    default: return kFileErrorOther;
    }
}

namespace
{
// Stores the mapped error number and returns whether it was 0.
bool StoreError(FileEntryData& entry, int errnoValue)
{
    entry.m_Error = FileErrorFromErrno(errnoValue);
    return entry.m_Error == kFileErrorNone;
}

// Stores the mapped error number of a failed call and returns false. A call
// that failed without setting errno still counts as a failure.
bool Fail(FileEntryData& entry, int errnoValue)
{
    entry.m_Error = FileErrorFromErrno(errnoValue != 0 ? errnoValue : EIO);
    return false;
}

// The path the C library is given. Absolute paths pass as they are; a relative
// path is taken from the engine's current directory and "~" from the home
// directory, as ToAbsolutePath does, so that an entry means the same file
// whether or not its caller made the path absolute first.
class NativePath
{
public:
    NativePath(LocalFileSystemPosix& handler, const char* path)
    {
        if (path[0] == '/' || path[0] == '\0')
            m_Path = path;
        else
        {
            m_Storage = handler.ToAbsolutePath(path);
            m_Path = m_Storage.c_str();
        }
    }

    const char* c_str() const { return m_Path; }

private:
    const char* m_Path;
    core::string m_Storage;
};

// An entry's open file: the C stream, and where a positioned read left the
// file. ReadAt reads with one pread, which neither uses nor moves the stream
// (a seek and a buffered read cost two system calls, and a seek of a read
// stream may refill its buffer). The stream is moved to where the read ended
// only when a stream operation comes next, so every caller still finds the
// file positioned after the bytes ReadAt delivered.
struct LocalOpenFile
{
    FILE* stream = nullptr;
    bool seekPending = false;
    off_t pendingPosition = 0;
};

LocalOpenFile* OpenFileOf(FileEntryData& entry)
{
    return static_cast<LocalOpenFile*>(entry.m_File);
}

// The stream as it is, without the position a positioned read left pending.
FILE* RawStream(FileEntryData& entry)
{
    LocalOpenFile* open = OpenFileOf(entry);
    return open != nullptr ? open->stream : nullptr;
}

// The stream, at the position the last operation left the file.
FILE* Stream(FileEntryData& entry)
{
    LocalOpenFile* open = OpenFileOf(entry);
    if (open == nullptr)
        return nullptr;
    if (open->seekPending)
    {
        // The position was just read from: seeking there cannot fail on a
        // regular file.
        open->seekPending = false;
        ::fseeko(open->stream, open->pendingPosition, SEEK_SET);
    }
    return open->stream;
}

// The largest piece one pread is asked for (the call returns at most about
// 2 GiB anyway).
constexpr uint64_t kMaxPositionedRead = uint64_t(1) << 30;

// Reads at the stream's position; false only on a stream error (the count
// read so far is kept).
bool ReadFromStream(FileEntryData& entry, FILE* file, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    bytesRead = std::fread(buffer, 1, size, file);
    if (std::ferror(file))
    {
        const int error = errno;
        std::clearerr(file);
        return Fail(entry, error);
    }
    entry.m_Error = kFileErrorNone;
    return true;
}

bool StatPath(LocalFileSystemPosix& handler, const char* path, struct stat& status)
{
    NativePath native(handler, path);
    return ::stat(native.c_str(), &status) == 0;
}

DateTime ToDateTime(time_t seconds)
{
    return seconds > 0 ? DateTime(static_cast<uint64_t>(seconds)) : DateTime();
}

// Process-wide application path of the POSIX handler.
struct ApplicationPath
{
    Mutex mutex;
    char path[kPathBufferSize] = {};
};

ApplicationPath& GetApplicationPathStorage()
{
    static ApplicationPath storage;
    return storage;
}
}  // namespace

LocalFileSystemPosix::LocalFileSystemPosix() {}

LocalFileSystemPosix::~LocalFileSystemPosix() {}

// ---------------------------------------------------------------------------
// Open files

bool LocalFileSystemPosix::Open(FileEntryData& entry, uint32_t mode, uint32_t flags)
{
    // The flags of fopen's "rb", "wb", "r+b" and "ab", and the stream modes.
    static const int kOpenFlags[] = {O_RDONLY, O_WRONLY | O_CREAT | O_TRUNC, O_RDWR, O_WRONLY | O_CREAT | O_APPEND};
    static const char* const kModes[] = {"rb", "wb", "r+b", "ab"};

    entry.m_Handler = this;
    entry.m_AccessorHandler = this;
    entry.m_File = nullptr;
    if (mode > kFileOpenAppend)
    {
        entry.m_Error = kFileErrorOther;
        return false;
    }

    // Close-on-exec, so child processes never inherit engine files; never
    // blocking, so a FIFO or a device put in a file's place cannot stall the
    // opening thread (it is refused below).
    const int common = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    NativePath path(*this, entry.GetPath());
    const char* streamMode = kModes[mode];
    int fd = ::open(path.c_str(), kOpenFlags[mode] | common, 0666);
    if (fd < 0 && mode == kFileOpenReadWrite)
    {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | common, 0666);
        streamMode = "w+b";
    }
    if (fd < 0)
        return Fail(entry, errno);

    // Only regular files are files: the C library would open a directory for
    // reading, and a FIFO, socket or device would feed the engine endless or
    // blocking bytes.
    struct stat status = {};
    const bool known = ::fstat(fd, &status) == 0;
    if (!known || !S_ISREG(status.st_mode))
    {
        const int error = !known ? errno : S_ISDIR(status.st_mode) ? EISDIR : ENODEV;
        ::close(fd);
        if (error == ENODEV)
            ErrorStringFormat("'%s' is not a regular file; it is not opened", path.c_str());
        return Fail(entry, error);
    }
    FILE* file = ::fdopen(fd, streamMode);
    if (file == nullptr)
    {
        const int error = errno;
        ::close(fd);
        return Fail(entry, error);
    }
    if (mode == kFileOpenAppend)
        ::fseeko(file, 0, SEEK_END);
    LocalOpenFile* open = OMBRA_NEW(LocalOpenFile, kMemFile)();
    open->stream = file;
    entry.m_File = open;
    entry.m_Error = kFileErrorNone;
    return true;
}

bool LocalFileSystemPosix::ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer,
                                  uint64_t& bytesRead)
{
    LocalOpenFile* open = OpenFileOf(entry);
    if (open == nullptr)
        return false;
    bytesRead = 0;
    if (position > static_cast<uint64_t>(INT64_MAX))
        return Fail(entry, EINVAL);
    // Bytes written through the stream and still in its buffer go to the file
    // first: the read must see them.
    if (__fwriting(open->stream) != 0 && std::fflush(open->stream) != 0)
        return Fail(entry, errno);
    const int descriptor = ::fileno(open->stream);
    auto* destination = static_cast<uint8_t*>(buffer);
    int error = 0;
    while (bytesRead < size)
    {
        const uint64_t offset = position + bytesRead;
        if (offset > static_cast<uint64_t>(INT64_MAX))
        {
            error = EINVAL;
            break;
        }
        const size_t piece = static_cast<size_t>(std::min(size - bytesRead, kMaxPositionedRead));
        const ssize_t got = ::pread(descriptor, destination + bytesRead, piece, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            error = errno;
            break;
        }
        if (got == 0)
            break;  // the end of the file
        bytesRead += static_cast<uint64_t>(got);
    }
    // The file is positioned after what was delivered, as a seek and a read
    // would have left it (also after an error).
    open->seekPending = true;
    open->pendingPosition = static_cast<off_t>(position + bytesRead);
    if (error != 0)
        return Fail(entry, error);
    entry.m_Error = kFileErrorNone;
    return true;
}

bool LocalFileSystemPosix::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    FILE* file = Stream(entry);
    if (file == nullptr)
        return false;
    // Nothing left to read is the end of the file, not an error.
    return ReadFromStream(entry, file, size, buffer, bytesRead) && (bytesRead > 0 || size == 0);
}

bool LocalFileSystemPosix::WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* data,
                                   uint64_t& bytesWritten)
{
    FILE* file = Stream(entry);
    if (file == nullptr)
        return false;
    bytesWritten = 0;
    if (position > static_cast<uint64_t>(INT64_MAX))
        return Fail(entry, EINVAL);
    if (::fseeko(file, static_cast<off_t>(position), SEEK_SET) != 0)
        return Fail(entry, errno);
    return Write(entry, size, data, bytesWritten);
}

bool LocalFileSystemPosix::Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    FILE* file = Stream(entry);
    if (file == nullptr)
        return false;
    bytesWritten = std::fwrite(data, 1, size, file);
    if (bytesWritten < size || std::ferror(file))
    {
        const int error = errno;
        std::clearerr(file);
        return Fail(entry, error);
    }
    entry.m_Error = kFileErrorNone;
    return true;
}

bool LocalFileSystemPosix::Close(FileEntryData& entry)
{
    LocalOpenFile* open = OpenFileOf(entry);
    if (open == nullptr)
        return true;
    FILE* file = open->stream;
    OMBRA_DELETE(open, kMemFile);
    entry.m_File = nullptr;
    entry.m_Error = kFileErrorNone;
    if (std::fclose(file) != 0)
        return Fail(entry, errno);
    return true;
}

bool LocalFileSystemPosix::Seek(FileEntryData& entry, int64_t offset, int origin)
{
    FILE* file = Stream(entry);
    if (file == nullptr)
        return false;
    const int whence = origin == kFileSeekCurrent ? SEEK_CUR : origin == kFileSeekEnd ? SEEK_END : SEEK_SET;
    return ::fseeko(file, static_cast<off_t>(offset), whence) == 0;
}

uint64_t LocalFileSystemPosix::Position(FileEntryData& entry)
{
    FILE* file = Stream(entry);
    if (file == nullptr)
        return 0;
    const off_t position = ::ftello(file);
    return position < 0 ? 0 : static_cast<uint64_t>(position);
}

bool LocalFileSystemPosix::SetLength(FileEntryData& entry, uint64_t size)
{
    // Buffered writes would otherwise land after the truncation and undo it.
    if (FILE* file = RawStream(entry))
        std::fflush(file);
    if (size > static_cast<uint64_t>(INT64_MAX))
        return Fail(entry, EINVAL);
    NativePath path(*this, entry.GetPath());
    return ::truncate(path.c_str(), static_cast<off_t>(size)) == 0 || Fail(entry, errno);
}

uint64_t LocalFileSystemPosix::Size(FileEntryData& entry)
{
    // The size of the file as written so far, buffered bytes included.
    if (FILE* file = RawStream(entry))
        std::fflush(file);
    struct stat status;
    if (!StatPath(*this, entry.GetPath(), status))
        return 0;
    return static_cast<uint64_t>(status.st_size);
}

// ---------------------------------------------------------------------------
// Path queries

bool LocalFileSystemPosix::IsAbsolutePath(const char* path)
{
    return path != nullptr && path[0] == '/';
}

core::string LocalFileSystemPosix::ToAbsolutePath(const char* path)
{
    if (path == nullptr)
        path = "";
    if (IsAbsolutePath(path))
        return core::string(path);
    if (path[0] == '~')
    {
        core::string result = GetHomeDirectory();
        result.append(path + 1, std::strlen(path + 1));
        return result;
    }
    return AppendPathName(FileSystem::GetCurrentDirectory(), core::string(path));
}

bool LocalFileSystemPosix::GetParentPath(const char* path, core::string& parent)
{
    auto isSeparator = [](char c) { return c == '/' || c == '\\'; };
    size_t length = std::strlen(path);
    while (length > 0 && isSeparator(path[length - 1]))
        --length;
    size_t slash = length;
    while (slash > 0 && !isSeparator(path[slash - 1]))
        --slash;
    if (slash == 0)
        return false;
    parent = core::string(path, slash - 1);
    for (size_t i = 0; i < parent.size(); ++i)
    {
        if (parent[i] == '\\')
            parent[i] = '/';
    }
    return true;
}

const char* LocalFileSystemPosix::GetFileName(const char* path)
{
    if (const char* slash = std::strrchr(path, '/'))
        return slash + 1;
    if (const char* backslash = std::strrchr(path, '\\'))
        return backslash + 1;
    return path;
}

bool LocalFileSystemPosix::IsDirectory(FileEntryData& entry)
{
    struct stat status;
    return StatPath(*this, entry.GetPath(), status) && S_ISDIR(status.st_mode);
}

bool LocalFileSystemPosix::IsSymLink(FileEntryData& entry)
{
    NativePath path(*this, entry.GetPath());
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

DateTime LocalFileSystemPosix::GetModificationTime(FileEntryData& entry)
{
    struct stat status;
    if (!StatPath(*this, entry.GetPath(), status))
        return DateTime();
    return ToDateTime(status.st_mtime);
}

bool LocalFileSystemPosix::Exists(FileEntryData& entry)
{
    NativePath path(*this, entry.GetPath());
    return path.c_str()[0] != '\0' && ::access(path.c_str(), F_OK) == 0;
}

bool LocalFileSystemPosix::CanOpen(FileEntryData& entry, uint32_t mode)
{
    if ((mode & 1) != 0)
        return false;
    return Exists(entry);
}

bool LocalFileSystemPosix::Touch(FileEntryData& entry)
{
    NativePath path(*this, entry.GetPath());
    return ::utime(path.c_str(), nullptr) == 0 || Fail(entry, errno);
}

bool LocalFileSystemPosix::ResolveRealPath(FileEntryData& entry, FileEntryData& result)
{
    NativePath path(*this, entry.GetPath());
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr)
        return Fail(entry, errno);
    result.SetPath(resolved);
    return result.m_Handler != nullptr;
}

// ---------------------------------------------------------------------------
// Create, delete, move

bool LocalFileSystemPosix::CreateAsFile(FileEntryData& entry)
{
    NativePath path(*this, entry.GetPath());
    FILE* file = std::fopen(path.c_str(), "we");
    if (file == nullptr)
        return Fail(entry, errno);
    std::fclose(file);
    return true;
}

bool LocalFileSystemPosix::CreateAsDirectory(FileEntryData& entry)
{
    NativePath path(*this, entry.GetPath());
    return ::mkdir(path.c_str(), 0755) == 0 || Fail(entry, errno);
}

bool LocalFileSystemPosix::Delete(FileEntryData& entry, bool recursive)
{
    NativePath path(*this, entry.GetPath());
    if (IsDirectory(entry))
    {
        const bool isLink = IsSymLink(entry);
        if (recursive && !isLink)
        {
            // Failures inside are left for the final removal to report.
            FileEntryInfoList records(kMemDynamicArray);
            uint64_t context = 0;
            Enumerate(entry, records, false, &context, kEnumerateAll);
            for (const FileEntryInfo& record : records)
            {
                FileEntryData child(record.path);
                if (child.m_Handler != nullptr)
                    child.m_Handler->Delete(child, true);
            }
        }
        if (!isLink)
            return ::rmdir(path.c_str()) == 0 || Fail(entry, errno);
    }
    return ::unlink(path.c_str()) == 0 || Fail(entry, errno);
}

bool LocalFileSystemPosix::Copy(FileEntryData& from, FileEntryData& to)
{
    return CopyFileContents(from, to);
}

bool LocalFileSystemPosix::Move(FileEntryData& from, FileEntryData& to)
{
    const core::string source = ToAbsolutePath(from.GetPath());
    const core::string destination = ToAbsolutePath(to.GetPath());
    const int error = ::rename(source.c_str(), destination.c_str()) == 0 ? 0 : errno;
    return StoreError(from, error);
}

// ---------------------------------------------------------------------------
// Enumeration

namespace
{
// Fills the flags and time of a record from the status of its path (links
// followed). A name whose status cannot be read (a dangling link, or one
// removed meanwhile) keeps every flag clear and no time.
void FillRecordStatus(LocalFileSystemPosix& handler, FileEntryInfo& record, const char* name)
{
    record.modificationTime = DateTime();
    record.isDirectory = false;
    record.isSymLink = false;
    record.isHidden = name[0] == '.';
    struct stat status;
    if (StatPath(handler, record.path, status))
    {
        record.isDirectory = S_ISDIR(status.st_mode);
        record.isSymLink = S_ISLNK(status.st_mode);
        record.modificationTime = ToDateTime(status.st_mtime);
    }
}

bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

class DirectoryScope
{
public:
    explicit DirectoryScope(DIR* directory) : m_Directory(directory) {}
    ~DirectoryScope()
    {
        if (m_Directory != nullptr)
            ::closedir(m_Directory);
    }

private:
    DIR* m_Directory;
};
}  // namespace

bool LocalFileSystemPosix::Enumerate(FileEntryData& entry, FileEntryInfoList& records, bool recursive, void* context,
                                     uint32_t filter)
{
    NativePath path(*this, entry.GetPath());
    DIR* directory = ::opendir(path.c_str());
    if (directory == nullptr)
        return Fail(entry, errno);
    DirectoryScope closeAtExit(directory);

    while (const dirent* item = ::readdir(directory))
    {
        const char* name = item->d_name;
        if (IsDotOrDotDot(name))
            continue;
        records.emplace_back();
        FileEntryInfo& record = records.back();
        if (!SetEnumeratedRecordPath(record, entry.GetPath(), name))
        {
            records.pop_back();
            WarningString(Format("Skipped '%s' in '%s': its path would be longer than %zu characters", name,
                                 entry.GetPath(), kMaxPathLength));
            continue;
        }
        FillRecordStatus(*this, record, name);
        if (ShouldSkipEnumeratedEntry(record, name, filter))
        {
            records.pop_back();
            continue;
        }
        if (recursive && record.isDirectory)
        {
            // The record may move when the list grows: copy its path first.
            FileEntryData child(record.path);
            if (!Enumerate(child, records, true, context, filter))
                return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Locks

bool LocalFileSystemPosix::IsLocked(FileEntryData& entry)
{
    const core::string path(entry.GetPath());
    if (IsDirectoryCreated(path))
    {
        FilePathSet paths;
        GetFolderContentsAtPath(path, paths, kFolderPathRelativeToCurrentDirectory);
        for (const core::string& child : paths)
        {
            if (IsFileLocked(child))
                return true;
        }
        return false;
    }
    if (!IsFileCreated(path))
        return false;

    FileEntryData probe(entry);
    if (!Open(probe, kFileOpenRead, 0))
        return true;
    const bool locked = ::flock(fileno(Stream(probe)), LOCK_EX | LOCK_NB) != 0;
    if (!locked)
        ::flock(fileno(Stream(probe)), LOCK_UN);
    Close(probe);
    return locked;
}

bool LocalFileSystemPosix::Lock(FileEntryData& entry, int operation)
{
    if (operation == kFileLockRelease)
    {
        FILE* file = Stream(entry);
        if (file == nullptr)
            return false;
        if (::flock(fileno(file), LOCK_UN) != 0)
            return Fail(entry, errno);
        return Close(entry);
    }
    if (operation != kFileLockShared && operation != kFileLockExclusive)
        return Fail(entry, EINVAL);

    // The stream stays open while the lock is held.
    if (Stream(entry) == nullptr && !Open(entry, kFileOpenReadWrite, 1))
        return false;
    const int lockOperation = (operation == kFileLockShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    if (::flock(fileno(Stream(entry)), lockOperation) == 0)
        return true;
    const int error = errno;
    Close(entry);
    Fail(entry, error);
    return false;
}

// ---------------------------------------------------------------------------
// Special folders

void LocalFileSystemPosix::SetApplicationPath(const char* path)
{
    ApplicationPath& storage = GetApplicationPathStorage();
    const size_t length = path != nullptr ? std::strlen(path) : 0;
    if (length > kMaxPathLength)
    {
        ErrorString(Format("Application path of %zu characters is longer than the %zu allowed and was refused", length,
                           kMaxPathLength));
        return;
    }
    Mutex::AutoLock lock(storage.mutex);
    std::memcpy(storage.path, length > 0 ? path : "", length + 1);
}

core::string LocalFileSystemPosix::GetApplicationPath()
{
    ApplicationPath& storage = GetApplicationPathStorage();
    Mutex::AutoLock lock(storage.mutex);
    return core::string(storage.path);
}

core::string LocalFileSystemPosix::GetApplicationFolder()
{
    return DeleteLastPathNameComponent(GetApplicationPath());
}

core::string LocalFileSystemPosix::GetDataFolder()
{
    return AppendPathName(GetApplicationFolder(), core::string("Data"));
}

core::string LocalFileSystemPosix::GetManagedFolder()
{
    return AppendPathName(GetDataFolder(), core::string("Managed"));
}

core::string LocalFileSystemPosix::GetCachesFolder()
{
    const core::string userData = GetUserDataFolder();
    if (userData.empty())
        return core::string();
    const core::string caches = AppendPathName(userData, core::string("Caches"));
    CreateDirectory(caches);
    return caches;
}

core::string LocalFileSystemPosix::GetUserDataFolder()
{
    return GetUserConfigFolder();
}

core::string LocalFileSystemPosix::GetUserConfigFolder()
{
    // The XDG base-directory rule: a relative XDG_CONFIG_HOME is ignored.
    core::string folder;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/')
        folder = AppendPathName(core::string(config), core::string("ombra3d"));
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        folder = AppendPathName(core::string(home), core::string(".config/ombra3d"));
    else
        return core::string();
    if (!IsDirectoryCreated(folder))
    {
        PrintConsole("Creating user config folder: %s\n", folder.c_str());
        // The configuration folder itself (and its parents) may be missing in
        // a fresh home; failures show when the folder is used.
        for (size_t slash = folder.find('/', 1); slash != core::string::npos; slash = folder.find('/', slash + 1))
            ::mkdir(folder.substr(0, slash).c_str(), 0700);
        ::mkdir(folder.c_str(), 0700);
    }
    return folder;
}

bool LocalFileSystemPosix::GetAvailableDiskSpace(const char* path, uint64_t& bytes)
{
    NativePath native(*this, path);
    struct statvfs statistics;
    if (::statvfs(native.c_str(), &statistics) != 0)
    {
        PrintConsole("statvfs failed with errno=%d; path was %s\n", errno, path);
        return false;
    }
    bytes = static_cast<uint64_t>(statistics.f_bavail) * static_cast<uint64_t>(statistics.f_frsize);
    return true;
}

core::string LocalFileSystemPosix::GetHomeDirectory()
{
    Mutex::AutoLock lock(m_HomeMutex);
    if (!m_HomeDirectory.empty())
        return m_HomeDirectory;
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
    {
        m_HomeDirectory = core::string(home);
        return m_HomeDirectory;
    }
    char buffer[4096];
    passwd record;
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &record, buffer, sizeof(buffer), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
        m_HomeDirectory = core::string(found->pw_dir);
    return m_HomeDirectory;
}
