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
// Any thread; calls on one path are the caller's to order.

#include <cstddef>
#include <string>

bool WriteFileAtomically(const std::string& path, const std::string& data, std::string& error);
void RemoveStaleTemporaries(const std::string& path);

enum class StoredFileRead
{
    Read,
    Missing,
    TooLarge,
    Failed,
};
StoredFileRead ReadFileBounded(const std::string& path, std::size_t maxBytes, std::string& data, std::string& error);

std::string SetFileAside(const std::string& path);

// Whether a relative path from data stays inside the folder it is taken
// relative to: names separated by "/", none of them empty or starting with
// "." (no "..", no absolute path, no hidden file).
bool IsPathInsideFolder(const std::string& path);

// Whether `path` (an existing file or folder, or one to be made) lies inside
// `folder` once every symbolic link and "." or ".." of both is resolved: a
// link inside the folder that leads out of it does not. The folder itself
// counts as inside.
bool ResolvesInsideFolder(const std::string& folder, const std::string& path);
