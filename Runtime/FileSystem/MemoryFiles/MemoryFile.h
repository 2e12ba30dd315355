#pragma once
// MemoryFile: an open file (IFile) over a memory file data store.
//
// Contract:
// - The file holds one reference of its store from construction to Close (or
//   destruction); a file made without a store makes its own multi-block store.
//   Several files, on several threads, may share one store: the store locks
//   itself. One MemoryFile is used by one thread at a time.
// - Open modes are the FileOpenMode values: reading needs mode 0 or 2, writing
//   any mode but 0. The file does not truncate or seek by itself: whoever
//   opens it in mode 1 or 3 does that (the memory file system does).
// - Reading at or past the end gives true with 0 bytes. Seek from the end
//   (origin 3) takes the distance back from the end: offset 10 on a 100-byte
//   file lands on 90. A Seek target outside [0, size] fails and keeps the
//   position; seeking to exactly the size works.
//
// CreateMemoryFileEntry builds an entry around a new memory file over the
// caller's bytes; closing the entry destroys the file and its store.
// MakeFileEntryForFile builds an entry around any open IFile without taking
// it over (the caller keeps the file and must keep it alive while the entry
// is open).

#include <cstdint>

#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/FileSystem/IFile.h"

class MemoryFileData;

class MemoryFile final : public IFile
{
public:
    MemoryFile(MemoryLabel label, MemoryFileData* contents, uint32_t mode);
    ~MemoryFile() override;

    bool IsValid() override { return m_Contents != nullptr; }
    // Releases the contents; true.
    bool Close() override;
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool Read(uint64_t size, void* buffer, uint64_t& bytesRead) override;
    // True also when the store took fewer bytes (a borrowed or bounded store).
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten) override;
    bool Write(uint64_t size, const void* data, uint64_t& bytesWritten) override;
    bool Seek(int64_t offset, int origin) override;
    uint64_t Position() override { return m_Position; }
    bool SetLength(uint64_t size) override;
    uint64_t Size() override;

    MemoryFileData* GetContents() const { return m_Contents; }
    uint32_t GetMode() const { return m_Mode; }

private:
    bool CanRead() const;
    bool CanWrite() const;

    MemoryFileData* m_Contents;
    uint32_t m_Mode;
    [[maybe_unused]] MemoryLabel m_Label;
    uint64_t m_Position;
};

// An entry around a new memory file (mode `mode`) over a single-block store of
// the bytes: borrowed, or owned (and freed with label) with takeOwnership.
// The entry must not be open; open it with FileAccessor::Open(entry, ...).
void CreateMemoryFileEntry(FileEntryData& entry, MemoryLabel label, uint32_t mode, void* bytes, uint64_t size,
                           bool takeOwnership);

// An entry around an already open file; the entry's adapter does not own it.
void MakeFileEntryForFile(FileEntryData& entry, MemoryLabel label, IFile* file);
