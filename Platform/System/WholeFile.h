#pragma once
// Reading a whole small file (settings, metadata, scripts, content) into
// memory, the one way every such reader does it. The file may be anything a
// user or an attacker put in its place, so:
// - it is opened without blocking (a FIFO or a device never stalls the
//   caller) and must be a regular file (after links): a folder, FIFO, socket
//   or device is refused;
// - each use gives its own size cap; a larger file is refused from its size
//   before anything is read, and at most cap bytes are ever read (a file
//   that grows while it is read is refused too);
// - nothing throws; failures come back as a kind and a text that names the
//   file.
//
// Nothing here knows the engine: no memory labels, no reporting. Any thread.

#include <cstddef>
#include <string>

enum class WholeFileStatus
{
    Read,
    Missing,         // there is no such file
    NotRegularFile,  // a folder, FIFO, socket or device
    TooLarge,        // more bytes than the cap
    Unreadable,      // any other failure to open or read
};

struct WholeFileResult
{
    WholeFileStatus status = WholeFileStatus::Unreadable;
    // "<path>: <reason>" for every status but Read.
    std::string error;

    bool Succeeded() const { return status == WholeFileStatus::Read; }
};

// Replaces `contents` with the whole file; on any failure `contents` is left
// empty (never a partial text).
WholeFileResult ReadWholeSmallFile(const std::string& path, std::size_t maxBytes, std::string& contents);
