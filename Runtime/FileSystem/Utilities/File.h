#pragma once
// File: a handle for incremental reads and writes of one file through the
// file-system front.
//
// Contract:
// - Open resolves the path to its absolute form and opens it through the
//   handler that serves it (local files, archives, memory files...). A File
//   that is open again closes its previous file first.
// - Positions are 64-bit. Read(buffer, n) and Write continue at the current
//   position; Read(position, buffer, n) reads at a position and moves the
//   current position behind what it read. A file opened for appending starts
//   at its end.
// - With kFileRetryOnOpenFail, a failed open is tried again every
//   kFileOpenRetryInterval seconds, kFileOpenAttempts attempts in all (about
//   0.8 s before giving up): meant for files another process may briefly hold.
// - Close reports "Closing file <path>" when the handler fails to close; the
//   destructor closes.
// - One thread at a time. Entry and accessor are allocated with label
//   "Resource".

#include <cstdint>

#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/FileSystem/FileSystemHandler.h"

class FileAccessor;

// Open flags of File::Open.
enum FileOpenFlags : uint32_t
{
    kFileOpenNoFlags = 0,
    kFileRetryOnOpenFail = 1 << 1,
};

constexpr int kFileOpenAttempts = 5;
constexpr double kFileOpenRetryInterval = 0.2;

class File
{
public:
    File() = default;
    ~File();

    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // mode is a FileOpenMode. True when the file is open.
    bool Open(const core::string& path, uint32_t mode, uint32_t flags = kFileOpenNoFlags);
    // False when an open file failed to close (reported); the File is closed
    // either way.
    bool Close();
    bool IsOpen() const { return m_Entry != nullptr && m_Accessor != nullptr; }

    // Bytes read (0 when not open or at the end).
    uint64_t Read(uint64_t position, void* buffer, uint64_t length);
    uint64_t Read(void* buffer, uint64_t length);
    // True when every byte was written and the handler reported success; the
    // position advances by the bytes written.
    bool Write(const void* buffer, uint64_t length);

    // The size of the open file; 0 when not open.
    uint64_t GetFileLength();
    // A FileLockOperation on the open file (advisory lock for local files).
    bool Lock(int operation);

    uint64_t GetPosition() const { return m_Position; }
    const core::string& GetPath() const { return m_Path; }

private:
    void Release();

    FileEntryData* m_Entry = nullptr;
    FileAccessor* m_Accessor = nullptr;
    uint64_t m_Position = 0;
    core::string m_Path;
};
