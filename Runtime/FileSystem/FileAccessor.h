#pragma once
// FileAccessor: the open-file handle every reader and writer of the engine uses.
//
// Contract:
// - An accessor holds its own FileEntryData and forwards each call to the
//   entry's accessor handler. Without one (never opened, or the entry has no
//   handler) every operation returns false or 0.
// - The first Open marks the accessor open, whatever its outcome; the mark is
//   never cleared, so the destructor closes once more. Closing an entry that has
//   no open file does nothing, so that second close is harmless.
// - One thread at a time.

#include <cstdint>

#include "Runtime/FileSystem/FileSystemHandler.h"

class FileAccessor
{
public:
    FileAccessor();
    virtual ~FileAccessor();

    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    // Opens a copy of the entry (or an entry built from the path) in a
    // FileOpenMode; the accessor handler decides the result.
    bool Open(const FileEntryData& entry, uint32_t mode, uint32_t flags = 0);
    bool Open(const char* path, uint32_t mode, uint32_t flags = 0);
    // True when the accessor was never opened; otherwise the handler's Close.
    bool Close();

    bool Read(uint64_t size, void* buffer, uint64_t& bytesRead);
    bool Write(uint64_t size, const void* data, uint64_t& bytesWritten);
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead);
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten);
    bool Seek(int64_t offset, int origin);
    uint64_t Position();
    bool SetLength(uint64_t size);
    uint64_t Size();

    // The accessor's own entry: its path, handler and the error code of the
    // last failed operation.
    FileEntryData& GetEntry() { return m_Entry; }
    const FileEntryData& GetEntry() const { return m_Entry; }
    bool IsMarkedOpen() const { return m_IsOpen; }

private:
    friend class FileEntryData;  // hands a locked file over (FileEntryData::Lock)

    // The entry's accessor handler, else one that fails everything.
    FileAccessorHandler& Handler();

    FileEntryData m_Entry;
    bool m_IsOpen;
};
