#pragma once
// Whole-file operations on top of the file-system front, beside the ones in
// Runtime/FileSystem/FileUtilities.h: reading and writing a whole file,
// creating and deleting paths, and the current directory.
//
// Contract:
// - Paths are made absolute through the front first (GetAbsolutePath); a path
//   claimed by a mounted handler stays as it is.
// - Results are plain: false, or an empty text, on failure. Nothing here
//   reports, except CreateDirectory (through CreateDirectoryAt) and a File
//   that fails to close.
// - No locks of their own; the front and the handlers serialise what they
//   need. The front must exist (CreateFileSystem).

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Strings/CoreString.h"

// True when a mounted handler claims the path.
bool IsPathMounted(const core::string& path);

// When the path exists: whether it is a directory. Otherwise creates it, with
// its missing parents when recursive.
bool CreateDirectoryAt(const core::string& path, bool recursive);

// When the path exists: true unless it is a directory. Otherwise creates an
// empty file and returns whether that worked.
bool CreateEmptyFileIfMissing(const core::string& path);

// False when the path does not exist; else the handler's delete (a directory
// with its contents when recursive).
bool DeletePath(const core::string& path, bool recursive);

// Reads exactly length bytes at position into buffer. False when the file
// cannot be opened or holds fewer bytes there (the buffer may then hold part
// of them).
bool ReadFromFile(const core::string& path, void* buffer, uint64_t position, uint64_t length);

// The whole file as text (any bytes). On failure the text is emptied and the
// result is false: never a partial text.
bool ReadStringFromFile(core::string& text, const core::string& path);

// Creates or truncates the file and writes size bytes. True when every byte
// was written and the file closed cleanly.
bool WriteBytesToFile(const void* data, size_t size, const core::string& path);

// Sets the front's current directory (a relative path is taken from the
// current one). The empty path clears it, as the engine's shutdown does.
void SetCurrentDirectory(const core::string& path);
