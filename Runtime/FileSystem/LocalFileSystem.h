#pragma once
// The local handler: the device's own files through the C library.
//
// Contract:
// - LocalFileSystemPosix implements every operation of the handler interface
//   with buffered C streams (an entry's m_File is the handler's own record
//   around a FILE*), status, directory, rename and advisory-lock calls.
//   ReadAt is one positioned read (pread) that leaves the file positioned
//   after the bytes it delivered, as a seek and a read would.
// - Open opens without blocking and only regular files: a folder fails with
//   EISDIR's code, a FIFO, socket or device is refused with a report ("'<path>'
//   is not a regular file; it is not opened"), so nothing put in a data
//   file's place can stall or flood a reader. It claims every path and is never mounted:
//   the front owns one LocalFileSystemLinux and uses it for every path no
//   mounted handler claims.
// - Error numbers map to entry codes in one way everywhere (FileErrorFromErrno).
// - The handler has no lock of its own: distinct entries may be used from
//   different threads at once; one entry is used by one thread at a time.
// - Special folders come back without a trailing "/". LocalFileSystemLinux
//   takes them from the platform layer's folders and keeps files out of backups
//   with an extended attribute (PlatformSetExcludedFromBackup).

#include <cstdint>

#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/FileSystem/FileSystemHandler.h"

// 0 stays kFileErrorNone; EPERM and EACCES give kFileErrorAccessDenied; ENOENT
// kFileErrorNotFound; EXDEV kFileErrorOtherDevice; anything else
// kFileErrorOther.
uint32_t FileErrorFromErrno(int errnoValue);

// A FileSystemHandler that also knows the application's special folders.
class LocalFileSystemHandler : public FileSystemHandler
{
public:
    virtual core::string GetApplicationPath() = 0;
    virtual core::string GetApplicationFolder() = 0;
    virtual core::string GetManagedFolder() = 0;  // data folder + "/Managed"
    virtual core::string GetDataFolder() = 0;     // application folder + "/Data"
    virtual core::string GetCachesFolder() = 0;
    virtual core::string GetUserDataFolder() = 0;
    // "ombra3d" in the user's configuration folder: $XDG_CONFIG_HOME when it is
    // an absolute path, else HOME + "/.config". Created (0700, with missing
    // parents) when missing; empty without either.
    virtual core::string GetUserConfigFolder() = 0;
    virtual core::string GetLastErrorString() = 0;
    virtual int ReservedCountQuery() = 0;
    // Bytes available to unprivileged users on the volume that holds path.
    virtual bool GetAvailableDiskSpace(const char* path, uint64_t& bytes) = 0;
};

class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
    LocalFileSystemPosix();
    ~LocalFileSystemPosix() override;

    // FileAccessorHandler
    bool Open(FileEntryData& entry, uint32_t mode, uint32_t flags) override;
    bool ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* data,
                 uint64_t& bytesWritten) override;
    bool Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t& bytesWritten) override;
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, int origin) override;
    uint64_t Position(FileEntryData& entry) override;
    // Truncates or extends the file at the entry's path (not through the
    // open stream).
    bool SetLength(FileEntryData& entry, uint64_t size) override;
    uint64_t Size(FileEntryData& entry) override;

    // FileSystemHandler
    bool CanHandlePath(const char* path) override { return true; }
    // Absolute paths unchanged; "~rest" becomes the home directory followed
    // directly by "rest"; anything else is joined to the current directory.
    core::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    const char* GetName() const override { return "Local"; }
    bool GetParentPath(const char* path, core::string& parent) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileEntryData& entry) override;
    bool HasFlag4(FileEntryData& entry) override { return false; }
    bool IsSymLink(FileEntryData& entry) override;
    DateTime GetModificationTime(FileEntryData& entry) override;
    bool IsLocked(FileEntryData& entry) override;
    bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t value) override { return true; }
    // Creates an empty file, emptying an existing one.
    bool CreateAsFile(FileEntryData& entry) override;
    bool CreateAsDirectory(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool ResolveRealPath(FileEntryData& entry, FileEntryData& result) override;
    bool Lock(FileEntryData& entry, int operation) override;
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    bool Move(FileEntryData& from, FileEntryData& to) override;
    FileHandlerValue ReservedValueQuery(FileEntryData& entry) override { return FileHandlerValue(); }
    bool CanOpen(FileEntryData& entry, uint32_t mode) override;
    bool Enumerate(FileEntryData& entry, FileEntryInfoList& records, bool recursive, void* context,
                   uint32_t filter) override;
    bool Touch(FileEntryData& entry) override;
    bool Exists(FileEntryData& entry) override;

    // LocalFileSystemHandler
    core::string GetApplicationPath() override;
    core::string GetApplicationFolder() override;
    core::string GetManagedFolder() override;
    core::string GetDataFolder() override;
    core::string GetCachesFolder() override;
    core::string GetUserDataFolder() override;
    core::string GetUserConfigFolder() override;
    core::string GetLastErrorString() override { return core::string(); }
    int ReservedCountQuery() override { return 0; }
    bool GetAvailableDiskSpace(const char* path, uint64_t& bytes) override;

    // HOME, else the password database's home of the current user; cached once
    // found, looked up again while empty.
    core::string GetHomeDirectory();

    // The process-wide application path of this handler (empty unless a
    // platform layer sets it). Longer than kMaxPathLength: refused.
    static void SetApplicationPath(const char* path);

private:
    Mutex m_HomeMutex;
    core::string m_HomeDirectory;
};

// The handler the front creates on Linux: the special folders are the
// platform layer's (application, data, Library and Caches folders), and the
// backup flags set or remove the backup-exclusion attribute.
class LocalFileSystemLinux : public LocalFileSystemPosix
{
public:
    // Mask without bits 1 and 8: nothing changes. With bit 8 in the mask, or
    // bit 1 or 8 in the value: the attribute is set when the value has bit 1 or
    // 8 and removed otherwise. Mask 1 with a value without those bits: nothing
    // changes. Where the file system has no extended attributes, true.
    bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t value) override;

    core::string GetApplicationPath() override;
    core::string GetApplicationFolder() override;
    core::string GetCachesFolder() override;
    core::string GetUserDataFolder() override;
};
