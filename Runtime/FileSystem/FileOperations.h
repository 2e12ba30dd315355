#pragma once
// Copy and move of files and folders between entries, whichever handlers
// serve them.
//
// Contract:
// - A move within one handler is that handler's Move. When the handlers differ,
//   or the handler refuses because the move would cross a device (code 10) or
//   it cannot move (kFileErrorNotSupported), the data is copied and the source deleted.
// - Such a move is not atomic. With kMoveReplaceExisting an existing
//   destination is first moved aside to "<to>.bak" (which must be served by the
//   destination's handler) and restored when the copy fails. On every path the
//   data stays in at least one place: at from, at to, at "<to>.bak", or at
//   "<from>.tmp"; the reports name the place when a clean-up fails.
// - On failure the reason is the error code left in from (or to).
// - No lock is taken: callers serialise their moves of the same folders.
// - Data moves through one buffer of at most kFileCopyChunkSize bytes, so a
//   large file never has to fit into memory.

#include <cstdint>

#include "Runtime/FileSystem/FileSystemHandler.h"

constexpr uint64_t kFileCopyChunkSize = 65536;

enum FileCopyFlags : uint32_t
{
    // Copy: delete the destination (recursively) before copying.
    kCopyDeleteDestination = 1,
    // Move (when the two low bits are exactly this): replace an existing
    // destination, keeping it as "<to>.bak" until the move has succeeded.
    kMoveReplaceExisting = 2,
    // Copy: keep a file that already exists at the destination instead of
    // copying over it (used to put a rolled-back folder together again).
    kCopyKeepExistingFiles = 4,
};

// Copies one file through two accessors in chunks of at most
// kFileCopyChunkSize bytes. The destination is created or truncated.
bool CopyFileContents(FileEntryData& source, FileEntryData& destination);

// Copies a file, or a folder with everything in it. True when everything was
// copied.
bool CopyFileOrDirectory(FileEntryData& source, FileEntryData& destination, uint32_t flags);

// Moves a file or a folder. True when the data is at `to` and no longer at
// `from`.
bool MoveFileOrDirectory(FileEntryData& from, FileEntryData& to, uint32_t flags);

// The copy-and-delete part of a move, without the backup of the destination.
bool MoveByCopyAndDelete(FileEntryData& from, FileEntryData& to, uint32_t flags);
