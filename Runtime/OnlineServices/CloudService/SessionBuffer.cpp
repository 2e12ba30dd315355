/*
 * Keeps a list of reference-counted events in step with a small folder on disk, so that a session
 * can be saved, read back and removed once it is sent. AddEvent gives the buffer its id, Save
 * turns the id and header into a folder name and writes the parts, and Load rebuilds the same
 * state from that folder. WriteEvents chooses between appending and rewriting from
 * m_SavedFileIsPrefix and m_SavedEventCount, so code that changes the front of the list or the
 * event file must keep these two true. MarkSent has to come before Delete for the marker to
 * protect a folder that cannot be removed.
 */
#include "Runtime/OnlineServices/CloudService/SessionBuffer.h"

#include <fcntl.h>
#include <unistd.h>
#include <xxhash.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <string>

#include "Platform/System/StoredFiles.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/CoreServices/Utilities/StringUtilities.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/OnlineServices/CloudService/EventRecord.h"

namespace OmbraEngine::CloudWebService
{
namespace
{
// Shared by the whole process, so buffers that take an id within the same second still differ. Its
// largest value, 65535, stays below kSessionIdTimeFactor and so never spills into the time part of
// the id.
std::atomic<uint16_t> s_SessionCounter{0};

uint32_t SystemUnixTime()
{
    return uint32_t(std::time(nullptr));
}
// Atomic because the clock is replaced and read through static functions that take no lock. It
// never holds null: SetUnixClock puts SystemUnixTime back instead, so GetUnixTime can call it
// unchecked.
std::atomic<SessionBuffer::UnixClock> s_UnixClock{&SystemUnixTime};

// Writes a whole archive file (temporary, fsync, rename) and marks it.
bool WriteArchiveFile(const core::string& path, const char* bytes, size_t length)
{
    std::string error;
    if (!WriteFileAtomically(path.c_str(), std::string(bytes, length), error))
        return false;
    // The flags go on after the write, because the rename puts a new file at this path and flags
    // set on the old one would be lost with it.
    SetFileFlags(path, SessionBuffer::kArchiveFileFlags, SessionBuffer::kArchiveFileFlags);
    return true;
}

// Appends to an existing file and flushes it to disk.
bool AppendAndSync(const core::string& path, const core::string& bytes)
{
    // Without O_CREAT a missing file is a failure, not a new file that would lack the earlier
    // events. O_NOFOLLOW refuses a link in the last path component.
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const char* at = bytes.c_str();
    size_t left = bytes.size();
    bool written = true;
    while (left > 0)
    {
        // write may take fewer bytes than asked, so the loop moves on by what was taken. An
        // interrupted call is repeated; a count of 0 ends the loop as a failure, as it would
        // otherwise spin forever.
        const ssize_t count = write(fd, at, left);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
        {
            written = false;
            break;
        }
        at += count;
        left -= size_t(count);
    }
    // A failure here can leave part of the bytes in the file. WriteEvents therefore drops its
    // prefix claim and the next save rewrites the file whole.
    written = written && fsync(fd) == 0;
    close(fd);
    return written;
}

// One "e" line. A line break inside the text would split the event in two
// on reading: it is written as a space (which is also what it is between
// JSON tokens).
bool ReadFlagsPrefix(const char* line, size_t length, uint32_t& flags, size_t& textStart);

// With flags 0, the text "(5)x" is written as "(0)(5)x". ReadFlagsPrefix then takes 0 as the flags
// and leaves "(5)x" as the text, where a bare "(5)x" would come back as flags 5 and text "x".
void AppendEventLine(core::string& out, const EventRecord& record)
{
    uint32_t ignoredFlags;
    size_t ignoredStart;
    // A text that itself begins like a flags prefix gets an explicit "(0)",
    // so that it reads back as it was.
    if (record.flags != 0 || ReadFlagsPrefix(record.text.c_str(), record.text.size(), ignoredFlags, ignoredStart))
        out += Format("(%u)", record.flags);
    // The replacement starts at this record's text, since out may already hold earlier lines whose
    // line breaks must stay.
    const size_t start = out.size();
    out += record.text;
    for (size_t i = start; i < out.size(); ++i)
        if (out[i] == '\n')
            out[i] = ' ';
    out += '\n';
}

// Reads "(<digits>)" at the start of a line: the flags and where the text
// starts; false when the line does not start so.
bool ReadFlagsPrefix(const char* line, size_t length, uint32_t& flags, size_t& textStart)
{
    // The shortest prefix is "(0)", three characters.
    if (length < 3 || line[0] != '(')
        return false;
    uint64_t value = 0;
    size_t at = 1;
    while (at < length && line[at] >= '0' && line[at] <= '9')
    {
        value = value * 10 + uint64_t(line[at] - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the digits
        // run. "(4294967295)" is accepted, while "(4294967296)" is no prefix and stays part of the
        // text.
        if (value > UINT32_MAX)
            return false;
        ++at;
    }
    // Refuses "()" without digits and a line that ends before the closing bracket. The outputs are
    // set only after this check, so a refused line leaves them unchanged.
    if (at == 1 || at >= length || line[at] != ')')
        return false;
    flags = uint32_t(value);
    textStart = at + 1;
    return true;
}

// A line without a prefix becomes text from its first character with flags 0. Load stores the
// record without AddRef, so the list owns the reference that Create hands out and ReleaseEvents
// gives it back.
EventRecord* RecordOfLine(const char* line, size_t length)
{
    uint32_t flags = 0;
    size_t textStart = 0;
    if (!ReadFlagsPrefix(line, length, flags, textStart))
        textStart = 0;
    EventRecord* record = EventRecord::Create(core::string(line + textStart, length - textStart, kMemCloudService));
    record->flags = flags;
    return record;
}

// A whole small file; false when missing, unreadable or larger than maximum.
bool ReadSmallFile(const core::string& path, uint64_t maximum, core::string& out)
{
    std::string data;
    std::string error;
    if (ReadFileBounded(path.c_str(), size_t(maximum), data, error) != StoredFileRead::Read)
        return false;
    out.assign(data.data(), data.size());
    return true;
}
}  // namespace

// --- ids and names ----------------------------------------------------------------------------------

void SessionBuffer::SetUnixClock(UnixClock clock)
{
    s_UnixClock.store(clock != nullptr ? clock : &SystemUnixTime);
}

uint32_t SessionBuffer::GetUnixTime()
{
    return s_UnixClock.load()();
}

uint64_t SessionBuffer::SessionIdOfFolderName(const core::string& name)
{
    return StringToUInt64(name.c_str());
}

bool SessionBuffer::IsPlainFolderName(const core::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0')
            return false;
    return true;
}

// An id of 0 means none yet, so repeated calls and loaded sessions keep the id they have. Relaxed
// order is enough because the counter guards no other memory.
void SessionBuffer::AssignSessionId()
{
    if (sessionId != 0)
        return;
    creationTime = GetUnixTime();
    counter = s_SessionCounter.fetch_add(1, std::memory_order_relaxed);
    // Time 1700000000 and counter 1 give 170000000000001. Load gets both back by dividing by the
    // same factor and taking the remainder, so changing the factor would misread existing folder
    // names.
    sessionId = uint64_t(creationTime) * kSessionIdTimeFactor + counter;
}

core::string SessionBuffer::FolderPath(const core::string& name) const
{
    return AppendPathName(archiveFolder, name);
}

// --- events -----------------------------------------------------------------------------------------

void SessionBuffer::ReleaseEvents()
{
    for (EventRecord* record : events)
        record->Release();
    events.clear();
    flaggedEvents = 0;
    m_SavedEventCount = 0;
    m_SavedFileIsPrefix = false;
}

void SessionBuffer::Clear()
{
    ReleaseEvents();
    key.clear();
    header.clear();
    folderName.clear();
    inUse = false;
    eventsUnsaved = false;
    headerUnsaved = false;
    beingDispatched = false;
    sessionId = 0;
    creationTime = 0;
    counter = 0;
}

// The list takes its own reference, so the caller still has to release the one it holds. Bit 0 of
// the flags is what flaggedEvents counts, here as in RemoveFront and Load.
void SessionBuffer::AddEvent(EventRecord* record)
{
    record->AddRef();
    events.push_back(record);
    if ((record->flags & 1u) != 0)
        ++flaggedEvents;
    AssignSessionId();
    eventsUnsaved = true;
}

void SessionBuffer::RemoveFront(size_t count)
{
    if (events.empty())
        return;
    count = std::min(count, events.size());
    for (size_t i = 0; i < count; ++i)
    {
        if ((events[i]->flags & 1u) != 0 && flaggedEvents > 0)
            --flaggedEvents;
        events[i]->Release();
    }
    events.erase(events.begin(), events.begin() + count);
    eventsUnsaved = true;
    // The file still starts with the removed events. With 5 saved and 2 removed, an append would
    // leave those 2 at the front to be read again, so the next save must rewrite.
    m_SavedFileIsPrefix = false;
}

// --- saving -----------------------------------------------------------------------------------------

bool SessionBuffer::WriteEvents(const core::string& folderPath)
{
    const core::string path = AppendPathName(folderPath, "e");
    core::string lines(kMemCloudService);
    // Appending needs the file to exist and to begin with exactly the first m_SavedEventCount
    // events. With 3 saved and 5 in memory, records 3 and 4 are appended; with nothing new the
    // file is left alone.
    if (m_SavedFileIsPrefix && m_SavedEventCount <= events.size() && IsFileCreated(path))
    {
        for (size_t i = m_SavedEventCount; i < events.size(); ++i)
            AppendEventLine(lines, *events[i]);
        if (!lines.empty() && !AppendAndSync(path, lines))
        {
            m_SavedFileIsPrefix = false;
            return false;
        }
    }
    else
    {
        for (EventRecord* record : events)
            AppendEventLine(lines, *record);
        if (!WriteArchiveFile(path, lines.c_str(), lines.size()))
        {
            m_SavedFileIsPrefix = false;
            return false;
        }
    }
    m_SavedEventCount = events.size();
    m_SavedFileIsPrefix = true;
    return !events.empty();
}

bool SessionBuffer::Save()
{
    // The name is made once. A header that changes later does not rename the folder, so further
    // saves reach the same files.
    if (folderName.empty())
    {
        AssignSessionId();
        const uint32_t hash = XXH32(header.c_str(), header.size(), kFolderHashSeed);
        folderName = Format("%llu.%08x", static_cast<unsigned long long>(sessionId), hash);
    }
    const core::string path = FolderPath(folderName);
    if (!IsDirectoryCreated(path) && !CreateDirectoryRecursive(path))
        return false;

    bool headerPart = true;
    if (headerUnsaved)
    {
        headerPart = WriteArchiveFile(AppendPathName(path, "s"), header.c_str(), header.size());
        if (!key.empty())
            WriteArchiveFile(AppendPathName(path, "g"), key.c_str(), key.size());
    }
    const bool eventsPart = WriteEvents(path);
    if (!headerPart && !eventsPart)
        return false;
    eventsUnsaved = false;
    headerUnsaved = false;
    return true;
}

bool SessionBuffer::SaveEvents()
{
    if (!eventsUnsaved || folderName.empty())
        return false;
    // An empty list also makes WriteEvents answer false, which is why the answer counts as a
    // failure only while there are events.
    if (!WriteEvents(FolderPath(folderName)) && !events.empty())
        return false;
    eventsUnsaved = false;
    return true;
}

// --- loading ----------------------------------------------------------------------------------------

bool SessionBuffer::Load(const core::string& name, char* readBuffer, size_t readBufferSize)
{
    sessionId = SessionIdOfFolderName(name);
    creationTime = uint32_t(sessionId / kSessionIdTimeFactor);
    counter = uint16_t(sessionId % kSessionIdTimeFactor);
    folderName = name;
    // Must come before reading: the new events are added to the list and flaggedEvents is counted
    // up from its current value.
    ReleaseEvents();

    const core::string path = FolderPath(name);
    bool eventsPart = false;
    FileAccessor file;
    // Without a read buffer the events are skipped, and the load then depends on the header alone.
    if (readBuffer != nullptr && readBufferSize > 0 && file.Open(AppendPathName(path, "e").c_str(), kFileOpenRead))
    {
        const uint64_t size = file.Size();
        if (size <= kMaxEventFileSize)
        {
            // Bytes of a line that continues in the next chunk.
            core::string partial(kMemCloudService);
            uint64_t total = 0;
            bool failed = false;
            while (total < size)
            {
                uint64_t got = 0;
                const uint64_t want = std::min<uint64_t>(readBufferSize, size - total);
                if (!file.ReadAt(total, want, readBuffer, got) || got == 0)
                {
                    failed = true;
                    break;
                }
                total += got;
                size_t start = 0;
                for (size_t i = 0; i < size_t(got); ++i)
                {
                    if (readBuffer[i] != '\n')
                        continue;
                    const char* line = readBuffer + start;
                    size_t length = i - start;
                    // With a 4-byte buffer, "ab\ncdef\n" arrives as "ab\nc" and "def\n". The first
                    // chunk yields "ab" and leaves "c" in partial; the second completes it to
                    // "cdef".
                    if (!partial.empty())
                    {
                        partial.append(line, length);
                        line = partial.c_str();
                        length = partial.size();
                    }
                    // A blank line makes no event.
                    if (length > 0)
                        events.push_back(RecordOfLine(line, length));
                    partial.clear();
                    start = i + 1;
                }
                partial.append(readBuffer + start, size_t(got) - start);
            }
            // A read that stops early keeps the events found so far but does not count as a
            // readable part. An empty file does count, with zero events.
            eventsPart = !failed && total == size;
            // The file ends with whole lines only when nothing is left over:
            // otherwise the next save rewrites it rather than appending.
            m_SavedFileIsPrefix = eventsPart && partial.empty();
            m_SavedEventCount = events.size();
            for (EventRecord* record : events)
                if ((record->flags & 1u) != 0)
                    ++flaggedEvents;
        }
        file.Close();
    }

    const bool headerRead = ReadSmallFile(AppendPathName(path, "s"), kMaxHeaderFileSize, header);
    // The key file is absent for an empty key, so a failed read must clear the key an earlier
    // session may have left here.
    if (!ReadSmallFile(AppendPathName(path, "g"), kMaxHeaderFileSize, key))
        key.clear();
    // One readable part is enough to go on with the session.
    if (!headerRead && !eventsPart)
        return false;
    eventsUnsaved = false;
    headerUnsaved = false;
    return true;
}

// --- deletion and the sent marker ---------------------------------------------------------------

bool SessionBuffer::Delete(const core::string& name)
{
    // Reset first, so the values describe this call; they stay 0 when the name is refused or the
    // folder goes at once.
    diagnostics = SessionDeletionDiagnostics();
    // With an empty archive folder the path would be built from the name alone and point outside
    // the archive.
    if (!IsPlainFolderName(name) || archiveFolder.empty())
        return false;
    const core::string path = FolderPath(name);
    // A sent session's marker goes last: while any file of it is left, the
    // marker keeps a later run from sending that file again.
    const bool marked = HasSentMarker(name);
    const core::string marker = AppendPathName(path, "d");
    auto removeFolder = [&] {
        if (marked)
        {
            FilePathSet entries;
            GetFolderContentsAtPath(path, entries, kFolderPathFull);
            for (const core::string& entry : entries)
                if (entry != marker)
                    DeleteFileOrDirectory(entry);
            // Listed afresh, because what counts is what is really left. Anything besides the
            // marker ends the attempt with folder and marker in place.
            entries.clear();
            GetFolderContentsAtPath(path, entries, kFolderPathFull);
            if (entries.size() > 1 || (entries.size() == 1 && *entries.begin() != marker))
                return;
        }
        DeleteFileOrDirectory(path);
    };
    removeFolder();
    if (IsFileOrDirectoryCreated(path))
        removeFolder();
    if (!IsFileOrDirectoryCreated(path))
        return true;

    diagnostics.folderLocked = IsFileLocked(path) ? 1 : 0;
    // The references let one loop body fill the separate diagnostics fields of both files.
    struct FileCheck
    {
        const char* name;
        uint8_t& result;
        uint8_t& locked;
    };
    for (FileCheck check : {FileCheck{"e", diagnostics.eventsResult, diagnostics.eventsLocked},
                            FileCheck{"s", diagnostics.headerResult, diagnostics.headerLocked}})
    {
        const core::string file = AppendPathName(path, check.name);
        // A file that is already missing counts as gone, so its result is 1 too.
        if (!IsFileCreated(file) || DeleteFileOrDirectory(file))
        {
            check.result = 1;
            continue;
        }
        check.locked = IsFileLocked(file) ? 1 : 0;
        // Spoil the first line in place, so that a copy that cannot go is not
        // sent again whole, and try once more.
        FileAccessor accessor;
        if (accessor.Open(file.c_str(), kFileOpenReadWrite))
        {
            uint64_t written = 0;
            accessor.WriteAt(0, 1, "\n", written);
            accessor.Close();
        }
        check.result = DeleteFileOrDirectory(file) ? 1 : 0;
    }
    // Tried once more now that the two files may be gone. The answer comes from looking at the
    // path, not from the results of the single deletions.
    removeFolder();
    return !IsFileOrDirectoryCreated(path);
}

bool SessionBuffer::MarkSent(const core::string& name)
{
    if (!IsPlainFolderName(name))
        return false;
    // The marker has no content; HasSentMarker tests only that the file exists.
    return WriteArchiveFile(AppendPathName(FolderPath(name), "d"), "", 0);
}

bool SessionBuffer::HasSentMarker(const core::string& name) const
{
    return IsPlainFolderName(name) && IsFileCreated(AppendPathName(FolderPath(name), "d"));
}
}  // namespace OmbraEngine::CloudWebService
