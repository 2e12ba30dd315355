/*
 * Keeps a file entry and its accessor on the heap for as long as a file is open, and tracks the
 * position itself. Sequential reads and writes are turned into positioned ones at m_Position, so
 * the handler's own position is not relied on. Close and failed opens end in Release, which
 * returns the object to its unopened state except for m_Path.
 */
#include "Runtime/FileSystem/Utilities/File.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/CurrentThread.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/FileUtilities.h"

File::~File()
{
    Close();
}

bool File::Open(const core::string& path, uint32_t mode, uint32_t flags)
{
    Close();
    m_Path = GetAbsolutePath(path);
    m_Entry = OMBRA_NEW(FileEntryData, kMemResource)(m_Path.c_str());
    m_Accessor = OMBRA_NEW(FileAccessor, kMemResource)();

    // The wait comes before attempts two to five, not after the last: 4 x 0.2 s = 0.8 s, spent
    // blocking the calling thread.
    const int attempts = (flags & kFileRetryOnOpenFail) != 0 ? kFileOpenAttempts : 1;
    bool opened = false;
    for (int attempt = 0; attempt < attempts && !opened; ++attempt)
    {
        if (attempt > 0)
            ThreadSleep(kFileOpenRetryInterval);
        opened = m_Accessor->Open(*m_Entry, mode, flags);
    }
    if (!opened)
    {
        // IsOpen looks only at the two pointers, so they must be freed and cleared for a failed
        // open to count as closed.
        Close();
        return false;
    }
    // Appending continues at the end, whatever handler serves the file.
    if (mode == kFileOpenAppend)
        m_Position = m_Accessor->Size();
    return true;
}

bool File::Close()
{
    bool closed = true;
    if (m_Accessor != nullptr && !m_Accessor->Close())
    {
        // Has to come before Release, which deletes the entry that holds the path.
        ErrorStringFormat("Closing file %s", m_Entry->GetPath());
        closed = false;
    }
    Release();
    return closed;
}

void File::Release()
{
    // Also reached with both pointers null, as when a new File is opened. Clearing them makes a
    // second Close harmless.
    OMBRA_DELETE(m_Accessor, kMemResource);
    OMBRA_DELETE(m_Entry, kMemResource);
    m_Accessor = nullptr;
    m_Entry = nullptr;
    m_Position = 0;
}

uint64_t File::Read(uint64_t position, void* buffer, uint64_t length)
{
    if (!IsOpen())
        return 0;
    uint64_t bytesRead = 0;
    if (!m_Accessor->ReadAt(position, length, buffer, bytesRead))
        bytesRead = 0;
    // Moves even when nothing was read: a failed read at 100 leaves the position at 100, not where
    // it was before.
    m_Position = position + bytesRead;
    return bytesRead;
}

uint64_t File::Read(void* buffer, uint64_t length)
{
    return Read(m_Position, buffer, length);
}

bool File::Write(const void* buffer, uint64_t length)
{
    if (!IsOpen())
        return false;
    uint64_t bytesWritten = 0;
    const bool ok = m_Accessor->WriteAt(m_Position, length, buffer, bytesWritten);
    // Advances by what was written even on failure, so after a short write the position stands
    // behind the partial data.
    m_Position += bytesWritten;
    return ok && bytesWritten == length;
}

uint64_t File::GetFileLength()
{
    return IsOpen() ? m_Accessor->Size() : 0;
}

bool File::Lock(int operation)
{
    return IsOpen() && m_Accessor->GetEntry().Lock(operation);
}
