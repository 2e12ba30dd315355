#pragma once
// Small files a platform service keeps between runs (settings, the local
// game service's state): written so that a crash never leaves half a file,
// read with a bound on their size, and set aside when they turn out damaged.
//
// Contract:
// - WriteFileAtomically: a temporary file beside the real one, flushed to
//   disk (fsync), renamed over it, then the folder flushed. At every moment
//   the path holds the old file or the new one, never a mix. Missing folders
//   are made. False, with the reason, when it failed (the old file stays).
//   The temporary is made exclusively (O_EXCL, O_NOFOLLOW: a file or link
//   planted beside the real one is never opened) under an unpredictable
//   name, "<file>.tmp-<pid>-<random>"; it is the only way this file makes
//   one. Each write first removes the temporaries of writers that died.
// - RemoveStaleTemporaries removes the temporaries of `path` whose writer
//   process is gone (killed mid-write); those of live writers stay. Readers
//   of files written by WriteFileAtomically call it before they read, so a
//   kill leaves nothing behind for longer than the next read or write.
// - ReadFileBounded reads a whole file of at most `maxBytes` bytes; a larger
//   file is not read at all (TooLarge): its size is checked before anything
//   is allocated, and no more than that size is ever read. Only regular files
//   (after links) are read: a folder, FIFO, socket or device fails (Failed,
//   "<path> is not a regular file"), and the open never blocks. Every reader
//   of a whole small file goes through it (settings, Info.json, the headless
//   script, the runtime's metadata file, asset-catalog files, the data
//   builder's content).
// - SetFileAside renames a damaged file to "<path>.damaged-<seconds since
//   1970>" (never overwriting an earlier one) and answers the new path, or
//   the empty string when it could not be moved.
// - The keep-backup form of WriteFileAtomically (StoredFileWrite) also
//   keeps the file it replaces as "<path>.bak": just before the rename the
//   old file is hard-linked there (an earlier backup is dropped first), so
//   the backup is always a whole earlier version. No old file, no backup.
// - ReadFileChecked reads the file, else its backup, and accepts only what
//   the caller's check accepts (its parse, its checksum). A main file that
//   is there but cannot be used (damaged, too large, no regular file, not
//   readable) is set aside with SetFileAside, so nothing ever writes over
//   it, and the one report of the read says so, naming the path and the
//   reason, never the contents. A backup that fails is left where it is
//   (the next keep-backup write replaces it).
// - Every system call of a write goes through a FileOps table: the system's
//   by default (existing callers see no change), a test's to make one call
//   fail or stop the write half-way as a killed process would.
// Any thread; calls on one path are the caller's to order.

#include <sys/types.h>

#include <cstddef>
#include <string>

// The system calls of a write, in the order a write makes them: the
// temporary (mkostemp of the pattern, O_EXCL and 0600), its bytes, its
// flush, its close, the backup (unlink and link), the rename, then the
// folder (open and fsync, close). Each returns what the system call does.
struct FileOps
{
    int (*makeTemporary)(char* pattern, int flags);
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*unlink)(const char* path);
    int (*link)(const char* from, const char* to);
    int (*rename)(const char* from, const char* to);
    int (*openFolder)(const char* path);
};
const FileOps& SystemFileOps();

struct StoredFileWrite
{
    // Keep the replaced file as BackupPathOf(path).
    bool keepBackup = false;
    // Null: the system's calls.
    const FileOps* ops = nullptr;
};

bool WriteFileAtomically(const std::string& path, const std::string& data, std::string& error);
bool WriteFileAtomically(const std::string& path, const std::string& data, std::string& error,
                         const StoredFileWrite& how);
void RemoveStaleTemporaries(const std::string& path);
std::string BackupPathOf(const std::string& path);

enum class StoredFileRead
{
    Read,
    Missing,
    TooLarge,
    Failed,
};
StoredFileRead ReadFileBounded(const std::string& path, std::size_t maxBytes, std::string& data, std::string& error);

std::string SetFileAside(const std::string& path);

// Where ReadFileChecked found usable data.
enum class StoredFileSource
{
    Main,
    Backup,
    None,
};
// Whether the bytes of a stored file can be used; `context` is the caller's.
using StoredFileCheck = bool (*)(const std::string& data, void* context);
// The file at `path`, else its backup, of at most `maxBytes` bytes, that
// `check` accepts (a null check accepts anything). `report` is empty, or
// the one message to report: the main file was set aside (and whether the
// backup or nothing was used instead). `data` holds the accepted bytes.
StoredFileSource ReadFileChecked(const std::string& path, std::size_t maxBytes, StoredFileCheck check, void* context,
                                 std::string& data, std::string& report);

// Whether a relative path from data stays inside the folder it is taken
// relative to: names separated by "/", none of them empty or starting with
// "." (no "..", no absolute path, no hidden file).
bool IsPathInsideFolder(const std::string& path);

// Whether `path` (an existing file or folder, or one to be made) lies inside
// `folder` once every symbolic link and "." or ".." of both is resolved: a
// link inside the folder that leads out of it does not. The folder itself
// counts as inside.
bool ResolvesInsideFolder(const std::string& folder, const std::string& path);
