#pragma once
// IFile: an open file object that is not a local file (memory files, archive
// nodes), and IFileAdapter, which lets a FileAccessor serve one.
//
// Contract:
// - Positions and sizes are unsigned 64-bit; every operation reports success
//   as a bool. Seek origins are the FileSeekOrigin values.
// - An IFile is used by one thread at a time.
// - Handlers that open IFiles (archive, memory) store the IFile as the entry's
//   m_File and destroy it in their Close.
// - AttachOpenFileToEntry builds an entry with no path and no handler around an
//   already open IFile. Its accessor handler is a new IFileAdapter that serves
//   exactly one open-close cycle: the first Close through it destroys the
//   adapter (and the file, when the adapter owns it) and clears the entry's
//   accessor handler, so a second Open through that entry fails. Copies of the
//   entry (a FileAccessor opened on it holds one) share the adapter: after the
//   first Close through any of them, the others must not be used.

#include <cstdint>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/FileSystem/FileSystemHandler.h"

class IFile
{
public:
    virtual ~IFile() {}

    // Whether the object still holds its data.
    virtual bool IsValid() = 0;
    virtual bool Close() = 0;
    virtual bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) = 0;
    virtual bool Read(uint64_t size, void* buffer, uint64_t& bytesRead) = 0;
    virtual bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten) = 0;
    virtual bool Write(uint64_t size, const void* data, uint64_t& bytesWritten) = 0;
    virtual bool Seek(int64_t offset, int origin) = 0;
    virtual uint64_t Position() = 0;
    virtual bool SetLength(uint64_t size) = 0;
    virtual uint64_t Size() = 0;
    // Every implementation in this engine answers true.
    virtual bool ReservedQuery() { return true; }
};

class IFileAdapter : public FileAccessorHandler
{
public:
    // The adapter and (when ownsFile) the file were allocated with label.
    IFileAdapter(IFile* file, MemoryLabel label, bool ownsFile);

    // Stores the held file as the entry's open file; true whatever the mode.
    bool Open(FileEntryData& entry, uint32_t mode, uint32_t flags) override;
    bool ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* data,
                 uint64_t& bytesWritten) override;
    bool Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t& bytesWritten) override;
    // Closes (and frees) an owned file, then destroys the adapter and clears
    // the entry's open file and accessor handler.
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, int origin) override;
    uint64_t Position(FileEntryData& entry) override;
    bool SetLength(FileEntryData& entry, uint64_t size) override;
    uint64_t Size(FileEntryData& entry) override;

private:
    IFile* m_File;
    MemoryLabel m_Label;
    bool m_OwnsFile;
};

// The last step of Open for a handler whose open files are IFile objects
// allocated under kMemFile: a valid file becomes the entry's open file, served
// by `handler`; an invalid one is destroyed and the open fails
// (kFileErrorOther).
bool AdoptOpenedFile(FileSystemHandler& handler, FileEntryData& entry, IFile* file);

// Makes entry (which must not be open) an entry around an open file: no path,
// no handler, a new IFileAdapter allocated with label as accessor handler.
void AttachOpenFileToEntry(FileEntryData& entry, IFile* file, MemoryLabel label, bool ownsFile);
