#pragma once
// Whole-file utilities on top of the file-system front: existence tests,
// directory creation, deletion, flags, locks, sizes and folder listings.
//
// Contract:
// - Every function except IsFileLocked makes the path absolute first through
//   the front (FileSystem::ToAbsolutePath): a path claimed by a mounted handler
//   stays as it is, a relative local path is taken from the current directory.
// - They need the front (CreateFileSystem); without it every test is false.
// - No locks of their own; the front and the handlers serialise what they need.
// - Only CreateDirectory prints anything (its console line on failure).
//
// These sit on the front, so they live beside it rather than with the pure
// path-string functions (Runtime/CoreServices/Files/PathNameUtility.h).

#include <cstdint>
#include <set>

#include "Runtime/CoreServices/Strings/CoreString.h"

typedef std::set<core::string> FilePathSet;

// The front's absolute form of the path.
core::string GetAbsolutePath(const core::string& path);

bool IsFileCreated(const core::string& path);             // exists and is not a directory
bool IsDirectoryCreated(const core::string& path);        // exists and is a directory
bool IsFileOrDirectoryCreated(const core::string& path);  // false for an empty path

// True when the path is already a directory (false when it is a file);
// otherwise creates one level. On failure prints
// "CreateDirectory '%s' failed: %s (current dir: %s)\n" and returns false.
bool CreateDirectory(const core::string& path);
// Creates the directory and its missing parents. False when a parent is a
// file or a creation fails.
bool CreateDirectoryRecursive(const core::string& path);

// Deletes a file, or a directory with everything in it.
bool DeleteFileOrDirectory(const core::string& path);

// Changes the file flags selected by mask (FileFlags) through the path's handler.
bool SetFileFlags(const core::string& path, uint32_t mask, uint32_t value);

// The handler's lock test (for a directory: any file below it). The path is
// used as given.
bool IsFileLocked(const core::string& path);

// The size the handler reports; -1 when the path does not exist.
int64_t GetFileLength(const core::string& path);

// How GetFolderContentsAtPath writes the paths it lists.
enum FolderContentsPathForm
{
    kFolderPathRelativeToCurrentDirectory = 0,
    kFolderPathRelativeToRoot = 1,
    kFolderPathFull = 2,
};

// Lists the folder (one level, no filter) through the front and inserts each
// entry's path into out, in the given form. A path that does not start with
// the root (the current directory for form 0) is inserted whole; after the
// root, any "/" are skipped. False when the folder cannot be read.
bool GetFolderContentsAtPath(const core::string& path, FilePathSet& out, FolderContentsPathForm form,
                             const core::string& root = core::string());
