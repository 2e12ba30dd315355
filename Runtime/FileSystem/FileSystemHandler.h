#pragma once
// The handler interface of the virtual file system, and the entry that binds a
// path to its handler.
//
// Contract:
// - Every file the engine touches is named by a FileEntryData. Giving an entry a
//   path binds it, once, to the handler that the front (FileSystem::FindHandler)
//   chooses for that path; every later operation on the entry is one call of
//   that handler. The binding is not revisited when handlers are mounted or
//   unmounted: never keep an entry past the unmounting of its handler.
// - Operations report success as a bool and leave one of the FileError codes in
//   the entry (m_Error). Nothing here raises or reports through the log.
// - An entry is a fixed-size value (its path buffer is inline) used by one
//   thread at a time; copying it never copies an open file.
// - Handlers guard their own state: distinct entries may be used from different
//   threads at once.
// - A handler that offers only part of the interface derives from
//   FileSystemHandler and keeps the defaults below; a default that fails stores
//   kFileErrorNotSupported.
//
// Sections: constants; FileEntryInfo; FileEntryData; FileAccessorHandler;
// FileSystemHandler; enumeration filter.

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/CoreServices/Utilities/DateTime.h"

class FileAccessor;
class FileAccessorHandler;
class FileSystemHandler;
class IFile;

// ---------------------------------------------------------------------------
// Constants

// A path in an entry or an enumeration record keeps at most this many
// characters; the buffer holds one more for the terminating NUL. A longer path
// is refused (reported, and the entry is left without a handler): cutting it
// would silently name a different file.
constexpr size_t kMaxPathLength = 1039;
constexpr size_t kPathBufferSize = kMaxPathLength + 1;

// Error codes left in FileEntryData::m_Error.
enum FileError : uint32_t
{
    kFileErrorNone = 0,
    kFileErrorNotFound = 1,       // ENOENT
    kFileErrorAccessDenied = 9,   // EPERM, EACCES
    kFileErrorOtherDevice = 10,   // EXDEV; or source and destination served by different handlers
    kFileErrorOther = 14,         // any other failure
    kFileErrorNotSupported = 15,  // the handler does not offer the operation
};

// Open modes (second argument of Open).
enum FileOpenMode : uint32_t
{
    kFileOpenRead = 0,
    kFileOpenWrite = 1,      // create or truncate
    kFileOpenReadWrite = 2,  // existing file, else created
    kFileOpenAppend = 3,     // positioned at the end
};

// Seek origins (third argument of Seek). Handlers treat any other value as
// kFileSeekBegin.
enum FileSeekOrigin : int
{
    kFileSeekBegin = 1,
    kFileSeekCurrent = 2,
    kFileSeekEnd = 3,
};

// Advisory lock operations (second argument of Lock).
enum FileLockOperation : int
{
    kFileLockShared = 1,
    kFileLockExclusive = 2,
    kFileLockRelease = 8,
};

// File flags (SetFlags takes a mask and a value; the new flags are
// (old & ~mask) | value).
enum FileFlags : uint32_t
{
    // Keep the file out of device backups.
    kFileFlagExcludeFromBackup = 1,
    kFileFlagReserved2 = 2,
    // Kept per node by the memory file system and answered by HasFlag4.
    kFileFlag4 = 4,
    // With this bit in the mask the backup attribute follows the value
    // exactly: set when the value has bit 1 or 8, removed otherwise.
    kFileFlagBackupAttribute = 8,
};

// Enumeration filter bits (ShouldSkipEnumeratedEntry).
enum FileEnumerateFilter : uint32_t
{
    kEnumerateAll = 0,
    kEnumerateSkipHiddenFiles = 0x02,
    kEnumerateSkipHiddenDirectories = 0x04,
    kEnumerateSkipFiles = 0x08,           // files that are not hidden
    kEnumerateSkipDirectories = 0x10,     // directories that are not hidden
    kEnumerateSkipSystemNames = 0x20,     // ".x", "cvs" (any case), "x~"
    kEnumerateSkipTemporaryFiles = 0x40,  // non-directories named "*.tmp" (any case)
};

// ---------------------------------------------------------------------------
// FileEntryInfo: one record of an enumeration result.

struct FileEntryInfo
{
    char path[kPathBufferSize];
    DateTime modificationTime;  // zero when the handler keeps none
    bool isDirectory;
    bool isSymLink;  // false in every record this engine's handlers produce
    bool isHidden;   // local files whose name begins with "."
};

typedef dynamic_array<FileEntryInfo> FileEntryInfoList;

// ---------------------------------------------------------------------------
// FileEntryData: a path bound to the handler that serves it.

class FileEntryData
{
public:
    // An entry without a path: no handler, every query false.
    FileEntryData();
    // Binds the path (see SetPath).
    explicit FileEntryData(const char* path);
    // Copies path and handlers; the open file and the error are not copied.
    FileEntryData(const FileEntryData& other);
    FileEntryData& operator=(const FileEntryData& other);
    ~FileEntryData();

    // Detaches from the current handler, stores the path with every "\\"
    // turned into "/", and attaches the handler that the front chooses for it.
    // A path longer than kMaxPathLength is refused with a report: the entry is
    // left with an empty path, no handler and kFileErrorOther.
    void SetPath(const char* path);
    const char* GetPath() const { return m_Path; }

    // The handler's operations of the same names; false (or 0) without a handler.
    bool Exists();
    bool IsDirectory();
    bool IsDirectoryCreated();  // IsDirectory, then Exists
    bool IsLocked();
    bool CreateAsFile();
    bool CreateAsDirectory();
    bool Delete(bool recursive);
    bool SetFlags(uint32_t mask, uint32_t value);
    uint64_t Size();  // through the accessor handler

    // Takes an advisory lock (FileLockOperation) through the handler. When it
    // succeeds and an accessor is given, the accessor's entry becomes a copy of
    // this one and takes over the open file, so it can read and write the
    // locked file; this entry then no longer holds it.
    bool Lock(int operation, FileAccessor* accessor = nullptr);

private:
    friend void AttachOpenFileToEntry(FileEntryData& entry, IFile* file, MemoryLabel label, bool ownsFile);

    void Detach();
    void Attach(const char* pathAsWritten);
    void CopyFrom(const FileEntryData& other);

    char m_Path[kPathBufferSize];

public:
    // Handlers read and write these directly.
    FileSystemHandler* m_Handler;            // serves the path; not owned
    FileAccessorHandler* m_AccessorHandler;  // serves Open..Size; not owned
    void* m_File;                            // the accessor handler's open-file object; owned by it
    uint32_t m_Error;                        // FileError of the last failed operation
};

// The text after the last "/" or "\\" of a path; the whole path when it has
// neither.
const char* GetPathFileName(const char* path);

// ---------------------------------------------------------------------------
// FileAccessorHandler: anything that can serve an open file.

class FileAccessorHandler
{
public:
    virtual ~FileAccessorHandler() {}

    // Opens the entry's file in a FileOpenMode. On success the handler stores
    // itself as the entry's handler and accessor handler and its open-file
    // object in m_File, clears the error and returns true; on failure it stores
    // the error code. flags is passed through from callers and not interpreted.
    virtual bool Open(FileEntryData& entry, uint32_t mode, uint32_t flags) = 0;
    // Reads up to size bytes at an absolute position. Reading past the end is
    // not an error: true with fewer (or 0) bytes.
    virtual bool ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) = 0;
    // Reads up to size bytes at the current position; false at the end.
    virtual bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t& bytesRead) = 0;
    virtual bool WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* data,
                         uint64_t& bytesWritten) = 0;
    virtual bool Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t& bytesWritten) = 0;
    // Closes and destroys the open file and clears m_File.
    virtual bool Close(FileEntryData& entry) = 0;
    virtual bool Seek(FileEntryData& entry, int64_t offset, int origin) = 0;
    virtual uint64_t Position(FileEntryData& entry) = 0;
    virtual bool SetLength(FileEntryData& entry, uint64_t size) = 0;
    // Works on an entry that is not open; 0 when the file cannot be found.
    virtual uint64_t Size(FileEntryData& entry) = 0;
};

// ---------------------------------------------------------------------------
// FileSystemHandler: the path operations every mounted handler offers.

// The 16-byte answer of ReservedValueQuery.
struct FileHandlerValue
{
    uint64_t low = 0;
    uint64_t high = 0;
};

class FileSystemHandler : public FileAccessorHandler
{
public:
    // Whether this handler serves the path (the front asks mounted handlers,
    // newest first).
    virtual bool CanHandlePath(const char* path) = 0;
    virtual core::string ToAbsolutePath(const char* path) = 0;
    virtual bool IsAbsolutePath(const char* path) = 0;
    // Called whenever an entry receives a path or is copied: stores the handler
    // that will serve the entry (normally this one) in both handler members.
    virtual void AttachEntry(FileEntryData& entry);
    // Called before an entry is destroyed or given another path.
    virtual void DetachEntry(FileEntryData& entry) {}
    // "Local", "Chain", "Archive", "Memory", "ArchiveRedirect", "AssetCatalog"...
    virtual const char* GetName() const = 0;

    virtual bool GetParentPath(const char* path, core::string& parent);  // false
    virtual const char* GetFileName(const char* path);                   // null
    virtual bool IsDirectory(FileEntryData& entry) = 0;
    virtual bool HasFlag4(FileEntryData& entry);                 // kFileErrorNotSupported, false
    virtual bool IsSymLink(FileEntryData& entry);                // kFileErrorNotSupported, false
    virtual DateTime GetModificationTime(FileEntryData& entry);  // kFileErrorNotSupported, zero
    // Whether another party holds a lock on the file (for a directory: on any
    // file below it).
    virtual bool IsLocked(FileEntryData& entry);                                 // kFileErrorNotSupported, false
    virtual bool ReservedFlagQuery(FileEntryData& entry, uint32_t value);        // false
    virtual bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t value);  // false
    virtual bool CreateAsFile(FileEntryData& entry);                             // false
    // Creates one directory, not its parents.
    virtual bool CreateAsDirectory(FileEntryData& entry) = 0;
    // Deletes a file or a directory; a directory's contents first when
    // recursive is true.
    virtual bool Delete(FileEntryData& entry, bool recursive) = 0;
    virtual bool DeleteRecursive(FileEntryData& entry);                         // Delete(entry, true); true
    virtual bool ResolveRealPath(FileEntryData& entry, FileEntryData& result);  // kFileErrorNotSupported, false
    // Advisory lock (FileLockOperation) held through the entry's open file.
    virtual bool Lock(FileEntryData& entry, int operation);     // kFileErrorNotSupported, false
    virtual bool Copy(FileEntryData& from, FileEntryData& to);  // kFileErrorNotSupported, false
    // Renames or moves within this handler; the error goes to from. A move
    // the handler cannot do in one step fails with kFileErrorOtherDevice.
    virtual bool Move(FileEntryData& from, FileEntryData& to);          // kFileErrorNotSupported in from, false
    virtual FileHandlerValue ReservedValueQuery(FileEntryData& entry);  // zero
    virtual bool CanOpen(FileEntryData& entry, uint32_t mode);          // kFileErrorNotSupported, false
    // Appends one FileEntryInfo per directory entry (all levels when
    // recursive), each filtered by ShouldSkipEnumeratedEntry; a handler descends
    // only into kept directories. context is handed unchanged to nested calls.
    // False when the directory cannot be read; records already appended stay.
    virtual bool Enumerate(FileEntryData& entry, FileEntryInfoList& records, bool recursive, void* context,
                           uint32_t filter) = 0;
    // Sets the access and modification times to now.
    virtual bool Touch(FileEntryData& entry);  // kFileErrorNotSupported, false
    virtual bool Exists(FileEntryData& entry) = 0;
    virtual void* ReservedPointerQuery(FileEntryData& entry);  // kFileErrorNotSupported, null
};

// ---------------------------------------------------------------------------
// Enumeration filter

// Whether a freshly filled record named `name` (its last path component) is
// dropped under a FileEnumerateFilter. Handlers append a record, fill it, ask
// this, and remove it again when it is to be skipped.
bool ShouldSkipEnumeratedEntry(const FileEntryInfo& record, const char* name, uint32_t filter);

// Fills record.path with directory + "/" (left out when directory already ends
// with "/") + name. False, with the record untouched, when the joined path
// would be longer than kMaxPathLength.
bool SetEnumeratedRecordPath(FileEntryInfo& record, const char* directory, const char* name);
