/*
 * Forwards each file operation to the accessor handler that the accessor's own entry names, and
 * falls back on one shared handler that refuses everything, so the forwarding methods need no null
 * test. Both Open overloads end in the same routine, which closes a file still held, copies the
 * entry and passes that copy to its handler. Later calls hand the handler the same entry again, so
 * whatever it recorded there in one call is there for the next.
 */
#include "Runtime/FileSystem/FileAccessor.h"

namespace
{
// Serves an accessor whose entry has no handler: nothing opens, every
// operation fails or answers 0, and closing fails.
class NoFileAccessorHandler final : public FileAccessorHandler
{
public:
    bool Open(FileEntryData&, uint32_t, uint32_t) override { return false; }
    // A refused read or write leaves the byte count untouched, so callers must look at the result
    // before the count.
    bool ReadAt(FileEntryData&, uint64_t, uint64_t, void*, uint64_t&) override { return false; }
    bool Read(FileEntryData&, uint64_t, void*, uint64_t&) override { return false; }
    bool WriteAt(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t&) override { return false; }
    bool Write(FileEntryData&, uint64_t, const void*, uint64_t&) override { return false; }
    bool Close(FileEntryData&) override { return false; }
    bool Seek(FileEntryData&, int64_t, int) override { return false; }
    uint64_t Position(FileEntryData&) override { return 0; }
    bool SetLength(FileEntryData&, uint64_t) override { return false; }
    uint64_t Size(FileEntryData&) override { return 0; }
};

NoFileAccessorHandler s_NoHandler;
}  // namespace

FileAccessor::FileAccessor() : m_IsOpen(false) {}

FileAccessor::~FileAccessor()
{
    // The handler is called from here, so it has to outlive the accessors opened on it.
    if (m_IsOpen)
        Handler().Close(m_Entry);
}

FileAccessorHandler& FileAccessor::Handler()
{
    return m_Entry.m_AccessorHandler != nullptr ? *m_Entry.m_AccessorHandler : s_NoHandler;
}

bool FileAccessor::Open(const FileEntryData& entry, uint32_t mode, uint32_t flags)
{
    // Reopening an accessor must not lose the file it still holds.
    if (m_IsOpen && m_Entry.m_File != nullptr)
        Handler().Close(m_Entry);

    m_Entry = entry;
    // Assignment already leaves the file null, except when entry is m_Entry itself, where it
    // returns early and changes nothing; this line covers that case.
    m_Entry.m_File = nullptr;
    m_IsOpen = true;
    return Handler().Open(m_Entry, mode, flags);
}

bool FileAccessor::Open(const char* path, uint32_t mode, uint32_t flags)
{
    const FileEntryData entry(path);
    return Open(entry, mode, flags);
}

bool FileAccessor::Close()
{
    // Without this test an accessor that was never opened would reach s_NoHandler, whose Close
    // returns false.
    if (!m_IsOpen)
        return true;
    return Handler().Close(m_Entry);
}

bool FileAccessor::Read(uint64_t size, void* buffer, uint64_t& bytesRead)
{
    return Handler().Read(m_Entry, size, buffer, bytesRead);
}

bool FileAccessor::Write(uint64_t size, const void* data, uint64_t& bytesWritten)
{
    return Handler().Write(m_Entry, size, data, bytesWritten);
}

bool FileAccessor::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    return Handler().ReadAt(m_Entry, position, size, buffer, bytesRead);
}

bool FileAccessor::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    return Handler().WriteAt(m_Entry, position, size, data, bytesWritten);
}

bool FileAccessor::Seek(int64_t offset, int origin)
{
    return Handler().Seek(m_Entry, offset, origin);
}

uint64_t FileAccessor::Position()
{
    return Handler().Position(m_Entry);
}

bool FileAccessor::SetLength(uint64_t size)
{
    return Handler().SetLength(m_Entry, size);
}

uint64_t FileAccessor::Size()
{
    return Handler().Size(m_Entry);
}
