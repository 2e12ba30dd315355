/*
 * Binds paths to handlers and supplies the default behaviour of a handler. An entry detaches from
 * its old handler and attaches to the new one whenever its path is set or another entry is
 * assigned to it, and AttachEntry fills in the handler pointers. The entry's own queries go
 * through those pointers and answer false or 0 when there is none. Most handler defaults mark the
 * entry with kFileErrorNotSupported, a code that the move code reads to choose another way. The
 * last functions filter and name the records of an enumeration.
 */
#include "Runtime/FileSystem/FileSystemHandler.h"

#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/CoreServices/Utilities/StringUtilities.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/FileSystem.h"

// ---------------------------------------------------------------------------
// FileEntryData

namespace
{
// How much of a refused path the report shows.
constexpr int kRefusedPathShown = 128;

void ReportPathTooLong(const char* path, size_t length)
{
    ErrorString(Format("File path of %zu characters is longer than the %zu allowed and was refused: '%.*s...'", length,
                       kMaxPathLength, kRefusedPathShown, path));
}
}  // namespace

// The other constructors delegate to this one, so the Detach in SetPath meets a null handler and
// not an uninitialised pointer.
FileEntryData::FileEntryData()
    : m_Handler(nullptr), m_AccessorHandler(nullptr), m_File(nullptr), m_Error(kFileErrorNone)
{
    m_Path[0] = '\0';
}

FileEntryData::FileEntryData(const char* path) : FileEntryData()
{
    SetPath(path);
}

FileEntryData::FileEntryData(const FileEntryData& other) : FileEntryData()
{
    CopyFrom(other);
}

FileEntryData& FileEntryData::operator=(const FileEntryData& other)
{
    if (this != &other)
    {
        // Detach has to run while m_Handler still names the old handler. CopyFrom then overwrites
        // m_File with null, so a file this entry holds must be closed or handed over before the
        // assignment.
        Detach();
        CopyFrom(other);
    }
    return *this;
}

FileEntryData::~FileEntryData()
{
    Detach();
}

void FileEntryData::CopyFrom(const FileEntryData& other)
{
    std::memcpy(m_Path, other.m_Path, std::strlen(other.m_Path) + 1);
    m_Handler = other.m_Handler;
    m_AccessorHandler = other.m_AccessorHandler;
    // A copy takes the path and the handlers but not the open file or the error, so two entries do
    // not end up owning one file.
    m_File = nullptr;
    m_Error = kFileErrorNone;
    // The copy is attached in its own right, which pairs with the detach in its destructor.
    if (m_Handler != nullptr)
        m_Handler->AttachEntry(*this);
}

void FileEntryData::SetPath(const char* path)
{
    Detach();
    if (path == nullptr)
        path = "";
    const size_t length = std::strlen(path);
    // A refused path leaves the entry empty and without handlers, so later operations fail instead
    // of touching whatever a shortened path would name.
    if (length > kMaxPathLength)
    {
        ReportPathTooLong(path, length);
        m_Path[0] = '\0';
        m_Handler = nullptr;
        m_AccessorHandler = nullptr;
        m_Error = kFileErrorOther;
        return;
    }
    // The loop runs through index length, so it copies the terminator too. "a\b\c.txt" is stored
    // as "a/b/c.txt".
    for (size_t i = 0; i <= length; ++i)
        m_Path[i] = path[i] == '\\' ? '/' : path[i];
    // The handler is chosen by the path as the caller wrote it, backslashes included, while m_Path
    // already holds the converted form when AttachEntry runs.
    Attach(path);
}

void FileEntryData::Detach()
{
    if (m_Handler != nullptr)
        m_Handler->DetachEntry(*this);
}

// Without a front the entry keeps its path but has no handler, and creating the front later does
// not change that: the entry stays unbound until its path is set again or another entry is
// assigned to it.
void FileEntryData::Attach(const char* pathAsWritten)
{
    FileSystem* fileSystem = GetFileSystem();
    FileSystemHandler* handler = fileSystem != nullptr ? fileSystem->FindHandler(pathAsWritten) : nullptr;
    m_Handler = nullptr;
    m_AccessorHandler = nullptr;
    if (handler != nullptr)
        handler->AttachEntry(*this);
}

bool FileEntryData::Exists()
{
    return m_Handler != nullptr && m_Handler->Exists(*this);
}
bool FileEntryData::IsDirectory()
{
    return m_Handler != nullptr && m_Handler->IsDirectory(*this);
}
bool FileEntryData::IsLocked()
{
    return m_Handler != nullptr && m_Handler->IsLocked(*this);
}
bool FileEntryData::CreateAsFile()
{
    return m_Handler != nullptr && m_Handler->CreateAsFile(*this);
}
bool FileEntryData::CreateAsDirectory()
{
    return m_Handler != nullptr && m_Handler->CreateAsDirectory(*this);
}
bool FileEntryData::Delete(bool recursive)
{
    return m_Handler != nullptr && m_Handler->Delete(*this, recursive);
}

bool FileEntryData::SetFlags(uint32_t mask, uint32_t value)
{
    return m_Handler != nullptr && m_Handler->SetFlags(*this, mask, value);
}

uint64_t FileEntryData::Size()
{
    // The size comes from the accessor handler, not from m_Handler as in the queries above.
    return m_AccessorHandler != nullptr ? m_AccessorHandler->Size(*this) : 0;
}

bool FileEntryData::IsDirectoryCreated()
{
    return m_Handler != nullptr && m_Handler->IsDirectory(*this) && m_Handler->Exists(*this);
}

// Locks through the handler and, when that left an open file in this entry, moves the file to the
// accessor. Without an accessor the file stays here. A lock that fails leaves the accessor as it
// was.
bool FileEntryData::Lock(int operation, FileAccessor* accessor)
{
    if (m_Handler == nullptr || !m_Handler->Lock(*this, operation))
        return false;
    if (accessor != nullptr && m_File != nullptr)
    {
        // The accessor may already hold a file of its own: close it rather
        // than lose it.
        if (accessor->m_IsOpen && accessor->m_Entry.m_File != nullptr && accessor->m_Entry.m_AccessorHandler != nullptr)
            accessor->m_Entry.m_AccessorHandler->Close(accessor->m_Entry);
        accessor->m_Entry = *this;
        // The assignment above does not carry the file, so it is moved by hand and cleared here;
        // with both pointers set, two entries would close the same file.
        accessor->m_Entry.m_File = m_File;
        accessor->m_IsOpen = true;
        m_File = nullptr;
    }
    return true;
}

// Returns a pointer into the argument, which must not be null and must outlive the result.
// "a/b.txt" gives "b.txt", "b.txt" gives itself, and "a/b/" gives an empty string.
const char* GetPathFileName(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p)
    {
        if (*p == '/' || *p == '\\')
            name = p + 1;
    }
    return name;
}

// ---------------------------------------------------------------------------
// FileSystemHandler defaults

namespace
{
// Marks the entry and passes the result through, so that defaults with different return types can
// share it.
template <class T>
T NotSupported(FileEntryData& entry, T result)
{
    entry.m_Error = kFileErrorNotSupported;
    return result;
}
}  // namespace

void FileSystemHandler::AttachEntry(FileEntryData& entry)
{
    // By default one handler takes both roles, operations on the path and access to the open file.
    entry.m_Handler = this;
    entry.m_AccessorHandler = this;
}

bool FileSystemHandler::GetParentPath(const char* path, core::string& parent)
{
    return false;
}
const char* FileSystemHandler::GetFileName(const char* path)
{
    return nullptr;
}
bool FileSystemHandler::HasFlag4(FileEntryData& entry)
{
    return NotSupported(entry, false);
}
bool FileSystemHandler::IsSymLink(FileEntryData& entry)
{
    return NotSupported(entry, false);
}
DateTime FileSystemHandler::GetModificationTime(FileEntryData& entry)
{
    return NotSupported(entry, DateTime());
}
bool FileSystemHandler::IsLocked(FileEntryData& entry)
{
    return NotSupported(entry, false);
}
bool FileSystemHandler::ReservedFlagQuery(FileEntryData& entry, uint32_t value)
{
    return false;
}
bool FileSystemHandler::SetFlags(FileEntryData& entry, uint32_t mask, uint32_t value)
{
    return false;
}
bool FileSystemHandler::CreateAsFile(FileEntryData& entry)
{
    return false;
}

bool FileSystemHandler::DeleteRecursive(FileEntryData& entry)
{
    Delete(entry, true);
    return true;
}

bool FileSystemHandler::ResolveRealPath(FileEntryData& entry, FileEntryData& result)
{
    return NotSupported(entry, false);
}
bool FileSystemHandler::Lock(FileEntryData& entry, int operation)
{
    return NotSupported(entry, false);
}
bool FileSystemHandler::Copy(FileEntryData& from, FileEntryData& to)
{
    return NotSupported(from, false);
}
bool FileSystemHandler::Move(FileEntryData& from, FileEntryData& to)
{
    // The code goes into from, where MoveFileOrDirectory looks for it: a handler without its own
    // Move thus gets its moves done by copy and delete.
    return NotSupported(from, false);
}
FileHandlerValue FileSystemHandler::ReservedValueQuery(FileEntryData& entry)
{
    return FileHandlerValue();
}
bool FileSystemHandler::CanOpen(FileEntryData& entry, uint32_t mode)
{
    return NotSupported(entry, false);
}
bool FileSystemHandler::Touch(FileEntryData& entry)
{
    return NotSupported(entry, false);
}
void* FileSystemHandler::ReservedPointerQuery(FileEntryData& entry)
{
    return NotSupported<void*>(entry, nullptr);
}

// ---------------------------------------------------------------------------
// Enumeration filter

namespace
{
bool EndsWithIgnoringCase(const char* name, const char* suffix)
{
    return EndsWithCaseInsensitive(name, std::strlen(name), suffix, std::strlen(suffix));
}

// A hidden entry is tested against the hidden bit only and a visible one against the plain bit
// only. With just kEnumerateSkipFiles set, a hidden file is therefore kept.
bool SkippedByKind(const FileEntryInfo& record, uint32_t filter)
{
    if (record.isDirectory)
        return (filter & (record.isHidden ? kEnumerateSkipHiddenDirectories : kEnumerateSkipDirectories)) != 0;
    return (filter & (record.isHidden ? kEnumerateSkipHiddenFiles : kEnumerateSkipFiles)) != 0;
}

// Names that version control, editors and the system leave behind.
bool IsSystemName(const char* name)
{
    const size_t length = std::strlen(name);
    // The length test keeps name[length - 1] inside the string for an empty name.
    return name[0] == '.' || StrICmp(name, "cvs") == 0 || (length > 0 && name[length - 1] == '~');
}
}  // namespace

bool ShouldSkipEnumeratedEntry(const FileEntryInfo& record, const char* name, uint32_t filter)
{
    if (filter == kEnumerateAll)
        return false;
    if (SkippedByKind(record, filter))
        return true;
    if ((filter & kEnumerateSkipSystemNames) != 0 && IsSystemName(name))
        return true;
    // Only files count as temporary: "a.TMP" is skipped as a file, but a folder of that name is
    // kept.
    if ((filter & kEnumerateSkipTemporaryFiles) != 0 && !record.isDirectory && EndsWithIgnoringCase(name, ".tmp"))
        return true;
    return false;
}

// Joins directory and name with exactly one added separator where the directory does not end in
// one: "a/b" and "c.txt" need 3 + 1 + 5 = 9 characters, "a/b/" and "c.txt" 4 + 0 + 5 = 9. An empty
// directory gives "/c.txt".
bool SetEnumeratedRecordPath(FileEntryInfo& record, const char* directory, const char* name)
{
    const size_t directoryLength = std::strlen(directory);
    const bool needsSeparator = directoryLength == 0 || directory[directoryLength - 1] != '/';
    const size_t nameLength = std::strlen(name);
    const size_t length = directoryLength + (needsSeparator ? 1 : 0) + nameLength;
    // Checked before the first write, so a refused record keeps its old path. The limit is the one
    // SetPath applies, so a path accepted here is not too long for a FileEntryData.
    if (length > kMaxPathLength)
        return false;
    char* out = record.path;
    std::memcpy(out, directory, directoryLength);
    out += directoryLength;
    if (needsSeparator)
        *out++ = '/';
    std::memcpy(out, name, nameLength + 1);
    return true;
}
