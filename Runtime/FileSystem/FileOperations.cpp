/*
 * Copies and moves files and folders, through a handler's own operation where one handler serves
 * both ends and otherwise by streaming bytes between two accessors. A move tries the handler's
 * Move first, then sets an existing destination aside if asked to, copies, and deletes the source
 * only once the copy is complete. Folders are copied by recursion between CopyDirectory and
 * CopyFileOrDirectory. The error code in the source entry steers the move: kFileErrorOtherDevice
 * and kFileErrorNotSupported lead on to copying, while another code ends it.
 */
#include "Runtime/FileSystem/FileOperations.h"

#include <algorithm>

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/FileSystem/FileAccessor.h"

namespace
{
// Both pointers have to agree, because an entry may have its file operations and its byte access
// served by different handlers. Two entries without handlers also compare equal, so the callers
// make sure first that one side has a handler.
bool SameHandler(const FileEntryData& a, const FileEntryData& b)
{
    return a.m_Handler == b.m_Handler && a.m_AccessorHandler == b.m_AccessorHandler;
}

bool DeleteWithHandler(FileEntryData& entry, bool recursive)
{
    return entry.m_Handler != nullptr && entry.m_Handler->Delete(entry, recursive);
}

core::string WithExtension(const FileEntryData& entry, const char* extension)
{
    return AppendPathNameExtension(core::string(entry.GetPath()), core::string(extension));
}

void ReportCleanupFailed(const FileEntryData& from, const FileEntryData& to)
{
    ErrorString(Format("Unable to cleanup copied data after failed file move operation from '%s' to '%s'.",
                       from.GetPath(), to.GetPath()));
}

void ReportRollbackFailed(const FileEntryData& from, const FileEntryData& to, const FileEntryData& backup)
{
    ReportFormat(kModeLimitError, 0,
                 "Error while rolling data back after failed file move operation from '%s' to '%s'. "
                 "Backup is located at '%s'",
                 from.GetPath(), to.GetPath(), backup.GetPath());
}

// Deletes `to` after a failed copy; reports when that fails.
void CleanUpDestination(const FileEntryData& from, FileEntryData& to)
{
    if (!DeleteWithHandler(to, true))
        ReportCleanupFailed(from, to);
}

// Ties the copy buffer to a scope, so that the early returns in the copy loop release it too.
class TempBuffer
{
public:
    explicit TempBuffer(uint64_t size) : m_Data(AllocateMemory(static_cast<size_t>(size), 16, kMemTempAlloc)) {}
    ~TempBuffer() { FreeMemory(m_Data, kMemTempAlloc); }
    void* Data() { return m_Data; }

private:
    void* m_Data;
};

// Streams every byte of an open source into an open destination.
bool CopyOpenFiles(FileAccessor& source, FileAccessor& destination)
{
    const uint64_t size = source.Size();
    // Nothing to stream: the destination stays as Open left it, and the accessor's destructor
    // closes it.
    if (size == 0)
        return true;
    // With full reads and writes, a file of 150000 bytes goes through a 65536-byte buffer as
    // 65536, 65536 and 18928 bytes; a file of 100 bytes gets a buffer of 100.
    const uint64_t chunk = std::min(size, kFileCopyChunkSize);
    TempBuffer buffer(chunk);
    uint64_t written = 0;
    while (written < size)
    {
        uint64_t bytesRead = 0;
        // The last read asks for a whole chunk as well; bytesRead, not chunk, decides how much is
        // written.
        if (!source.Read(chunk, buffer.Data(), bytesRead))
            return false;
        uint64_t bytesWritten = 0;
        if (!destination.Write(bytesRead, buffer.Data(), bytesWritten))
            return false;
        written += bytesWritten;
    }
    // Closing here rather than in the destructor makes a failed close count as a failed copy; the
    // destructor ignores the result.
    return destination.Close();
}

// Lists the direct children only; a child that is a folder comes back here through
// CopyFileOrDirectory. Both handlers must be non-null, which that function has checked. The first
// child that fails ends the copy and leaves what was already copied for the caller to clean up.
bool CopyDirectory(FileEntryData& source, FileEntryData& destination)
{
    FileEntryInfoList records(kMemDynamicArray);
    uint64_t context = 0;
    if (!source.m_Handler->Enumerate(source, records, false, &context, kEnumerateAll))
        return false;
    destination.m_Handler->CreateAsDirectory(destination);
    const core::string destinationPath(destination.GetPath());
    for (const FileEntryInfo& record : records)
    {
        // Both child entries are built from their paths, so each is bound to the handler that
        // serves that path, which need not be the parent's. Copying "/src/a" to "/dst" turns the
        // record "/src/a/b.txt" into "/dst/b.txt".
        FileEntryData childSource(record.path);
        const core::string childPath = AppendPathName(destinationPath, core::string(GetPathFileName(record.path)));
        FileEntryData childDestination(childPath.c_str());
        if (!CopyFileOrDirectory(childSource, childDestination, kCopyDeleteDestination))
            return false;
    }
    return true;
}
}  // namespace

bool CopyFileContents(FileEntryData& source, FileEntryData& destination)
{
    // The accessors work on copies of the entries, so an error code lands in the copies and has to
    // be carried back by hand on each failing path.
    FileAccessor in;
    FileAccessor out;
    if (!in.Open(source, kFileOpenRead, 0))
    {
        source.m_Error = in.GetEntry().m_Error;
        return false;
    }
    if (!out.Open(destination, kFileOpenWrite, 0))
    {
        destination.m_Error = out.GetEntry().m_Error;
        return false;
    }
    if (CopyOpenFiles(in, out))
        return true;
    // Leave the reason where the caller looks for it.
    source.m_Error = in.GetEntry().m_Error != kFileErrorNone ? in.GetEntry().m_Error : out.GetEntry().m_Error;
    destination.m_Error = out.GetEntry().m_Error;
    return false;
}

bool CopyFileOrDirectory(FileEntryData& source, FileEntryData& destination, uint32_t flags)
{
    if (source.m_Handler == nullptr || destination.m_Handler == nullptr)
        return false;
    // A delete that fails does not stop the copy, since there may be no destination yet.
    if ((flags & kCopyDeleteDestination) != 0)
        destination.m_Handler->Delete(destination, true);

    // Folders branch off before the handlers are compared, so a handler's Copy is not called for a
    // source it reports as a directory.
    if (source.m_Handler->IsDirectory(source))
        return CopyDirectory(source, destination);
    if ((flags & kCopyKeepExistingFiles) != 0 && destination.m_Handler->Exists(destination) &&
        !destination.m_Handler->IsDirectory(destination))
        return true;
    if (SameHandler(source, destination))
        return source.m_Handler->Copy(source, destination);
    return CopyFileContents(source, destination);
}

// The copy looks only at kCopyDeleteDestination and kCopyKeepExistingFiles, so a
// kMoveReplaceExisting bit in flags has no effect from here on.
bool MoveByCopyAndDelete(FileEntryData& from, FileEntryData& to, uint32_t flags)
{
    if (!CopyFileOrDirectory(from, to, flags))
    {
        CleanUpDestination(from, to);
        return false;
    }

    if (!from.m_Handler->IsDirectory(from))
    {
        if (from.m_Handler->Delete(from, false))
            return true;
        // The source file is still there, so the copy is removed again rather than leaving the
        // data in two places.
        if (!DeleteWithHandler(to, false))
            ReportCleanupFailed(from, to);
        return false;
    }

    // A folder is first set aside under "<from>.tmp", so that a deletion that
    // fails half way leaves the copy at `to` complete and `from` restorable.
    FileEntryData aside(WithExtension(from, "tmp").c_str());
    FileEntryData* toDelete = &aside;
    // The ".tmp" path is resolved on its own and may fall to another handler; the folder is then
    // deleted where it stands.
    if (!SameHandler(aside, from))
    {
        from.m_Error = kFileErrorOtherDevice;
        toDelete = &from;
    }
    else if (!from.m_Handler->Move(from, aside))
    {
        if (from.m_Error != kFileErrorOtherDevice && from.m_Error != kFileErrorNotSupported)
        {
            CleanUpDestination(from, to);
            return false;
        }
        toDelete = &from;
    }

    if (toDelete->m_Handler->Delete(*toDelete, true))
        return true;
    // The failed delete leaves its code in the entry it worked on, which may be aside, while
    // callers look in from.
    from.m_Error = toDelete->m_Error;
    // The copy at `to` is complete by now, so it is the source for putting `from` back; if that
    // fails, the report names `to` as the place of the data.
    if (!CopyFileOrDirectory(to, from, kCopyKeepExistingFiles))
        ReportRollbackFailed(from, to, to);
    return false;
}

bool MoveFileOrDirectory(FileEntryData& from, FileEntryData& to, uint32_t flags)
{
    if (from.m_Handler == nullptr)
        return false;
    if (SameHandler(from, to))
    {
        if (from.m_Handler->Move(from, to))
            return true;
        if (from.m_Error != kFileErrorOtherDevice && from.m_Error != kFileErrorNotSupported)
            return false;
    }
    else
        from.m_Error = kFileErrorOtherDevice;

    // Replacing an existing destination: keep it as "<to>.bak" until the data
    // has arrived.
    FileEntryData backup;
    bool hasBackup = false;
    // Both low bits are compared: flags of 2 or 6 ask for the backup, 0, 1 and 3 do not. With 3
    // the copy itself deletes the destination first.
    if ((flags & 3) == kMoveReplaceExisting && to.m_Handler != nullptr && to.m_Handler->Exists(to))
    {
        backup.SetPath(WithExtension(to, "bak").c_str());
        if (!SameHandler(backup, to))
        {
            to.m_Error = kFileErrorOtherDevice;
            return false;
        }
        // Nothing has been copied yet, so there is nothing to undo here.
        if (!to.m_Handler->Move(to, backup))
            return false;
        // The mask names three flags and the value only two of them, so kFileFlagBackupAttribute
        // is the one asked to be cleared. The result does not affect the move.
        backup.m_Handler->SetFlags(backup, kFileFlagExcludeFromBackup | kFileFlagReserved2 | kFileFlagBackupAttribute,
                                   kFileFlagExcludeFromBackup | kFileFlagReserved2);
        hasBackup = true;
    }

    if (MoveByCopyAndDelete(from, to, flags))
    {
        // A backup that cannot be deleted is only reported: the data has arrived, so the move
        // still counts as done.
        if (hasBackup && !DeleteWithHandler(backup, true))
            ErrorString(Format("Unable to delete backup after file move operation from '%s' to '%s'.", from.GetPath(),
                               to.GetPath()));
        return true;
    }

    // The result is false even when the old destination is restored, because the move itself
    // failed; only a failed restore is reported.
    if (hasBackup)
    {
        if (!SameHandler(backup, to))
            backup.m_Error = kFileErrorOtherDevice;
        else if (backup.m_Handler->Move(backup, to))
            return false;
        ReportRollbackFailed(from, to, backup);
    }
    return false;
}
