#pragma once
// HandlerChain: several handlers served as one tree. The front makes one the
// default handler once the player data archive is mounted, so that every path
// no mounted handler claims is looked up in the archive first and on the
// device second.
//
// Contract:
// - The chain does not own its handlers; they must outlive it.
// - Handlers are asked newest first: the last one added answers before the
//   ones added earlier.
// - Open binds the entry to the handler that opened it (that handler stores
//   itself as the entry's handler and accessor handler), so reads, writes,
//   seeks and closes of the open file never pass through the chain. A failed
//   Open leaves the entry bound to the chain with the error code of the last
//   handler asked.
// - Queries about one file (Size, IsDirectory, HasFlag4, IsSymLink,
//   GetModificationTime) go to the first handler, newest first, in which the
//   file exists. Operations that succeed or fail (Exists, Delete, Create...,
//   Touch, Lock, Copy, Move, ...) are tried newest first until one succeeds;
//   the handlers tried before may have left an error code in the entry.
// - Enumerate appends the records of every handler, newest first; the same
//   path may appear once per handler.
// - No lock of its own: add every handler before the chain is shared, and
//   never change the list afterwards.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/FileSystem/FileSystemHandler.h"

class HandlerChain final : public FileSystemHandler
{
public:
    HandlerChain();
    ~HandlerChain() override;

    HandlerChain(const HandlerChain&) = delete;
    HandlerChain& operator=(const HandlerChain&) = delete;

    // Adds a handler; it is asked before every handler added earlier.
    void AddHandler(FileSystemHandler* handler);
    size_t GetHandlerCount() const { return m_Handlers.size(); }
    // Handlers in the order they were added.
    FileSystemHandler* GetHandler(size_t index) const { return m_Handlers[index]; }

    // FileAccessorHandler. Only Open and Size do anything: an entry opened
    // through the chain is served by the handler that opened it.
    bool Open(FileEntryData& entry, uint32_t mode, uint32_t flags) override;
    bool ReadAt(FileEntryData&, uint64_t, uint64_t, void*, uint64_t&) override { return false; }
    bool Read(FileEntryData&, uint64_t, void*, uint64_t&) override { return false; }
    bool WriteAt(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t&) override { return false; }
    bool Write(FileEntryData&, uint64_t, const void*, uint64_t&) override { return false; }
    bool Close(FileEntryData&) override { return true; }
    bool Seek(FileEntryData&, int64_t, int) override { return false; }
    uint64_t Position(FileEntryData&) override { return 0; }
    bool SetLength(FileEntryData&, uint64_t) override { return false; }
    uint64_t Size(FileEntryData& entry) override;

    // FileSystemHandler
    bool CanHandlePath(const char* path) override;
    // The first answer, newest first, that differs from the path; the path
    // itself when every handler leaves it unchanged.
    core::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    void AttachEntry(FileEntryData& entry) override;
    void DetachEntry(FileEntryData&) override {}
    const char* GetName() const override { return "Chain"; }
    bool GetParentPath(const char* path, core::string& parent) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileEntryData& entry) override;
    bool HasFlag4(FileEntryData& entry) override;
    bool IsSymLink(FileEntryData& entry) override;
    DateTime GetModificationTime(FileEntryData& entry) override;
    bool IsLocked(FileEntryData& entry) override;
    bool ReservedFlagQuery(FileEntryData& entry, uint32_t value) override;
    bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t value) override;
    bool CreateAsFile(FileEntryData& entry) override;
    bool CreateAsDirectory(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool DeleteRecursive(FileEntryData& entry) override;
    bool ResolveRealPath(FileEntryData& entry, FileEntryData& result) override;
    bool Lock(FileEntryData& entry, int operation) override;
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    bool Move(FileEntryData& from, FileEntryData& to) override;
    // The first answer, newest first, that is not all zero.
    FileHandlerValue ReservedValueQuery(FileEntryData& entry) override;
    bool CanOpen(FileEntryData& entry, uint32_t mode) override;
    bool Enumerate(FileEntryData& entry, FileEntryInfoList& records, bool recursive, void* context,
                   uint32_t filter) override;
    bool Touch(FileEntryData& entry) override;
    bool Exists(FileEntryData& entry) override;

private:
    // The first handler, newest first, in which the entry exists; null when
    // none.
    FileSystemHandler* FindExisting(FileEntryData& entry);
    // True at the first handler, newest first, for which ask returns true.
    template <class Ask>
    bool AnyNewestFirst(Ask ask);

    dynamic_array<FileSystemHandler*> m_Handlers;
};
