#pragma once
// SessionBuffer: one group of events in memory together with its archived
// session, the folder that keeps the group on disk until it was sent.
//
// Archived-session folder, inside the service's "ArchivedEvents" folder:
//   name  "%llu.%08x": the session id in decimal, ".", XXH32 (seed
//         0x8f37154b) of the header text as 8 lower-case hex digits
//   "s"   the header text (one JSON object)
//   "g"   the group key; only when not empty
//   "e"   one line per event: "(<flags>)<json>\n" when the flags are not 0,
//         else "<json>\n"
//   "d"   empty marker: sent completely, but the folder could not be deleted
// Session id = creation time in Unix seconds x 100000 + a process-wide 16-bit
// counter (wrapping); read back from a folder name's leading number.
//
// Contract:
// - Durable: "s", "g", "d" and a rewritten "e" are written whole through
//   WriteFileAtomically (a temporary file, fsync, rename). Events added to
//   an "e" that holds exactly the earlier events are appended and fsynced
//   before the save reports success. A crash therefore loses at most the
//   line being appended, and Load never returns a last line without its
//   "\n", so a torn line is never sent. Every file is marked to stay out of
//   backups (flags 0x2 | 0x8).
// - Bounded: an "e" larger than kMaxEventFileSize or an "s"/"g" larger than
//   kMaxHeaderFileSize is unreadable (the session is deleted by the next
//   dispatch pass).
// - Delete removes only a folder named by one plain path component inside
//   the archive folder; it never follows a link. The "d" marker of a sent
//   session is removed last, only once every other file of the folder is
//   gone, so a session that could not be deleted whole is never sent again.
// - One thread at a time: the service's scheduler thread (the producer takes
//   and marks buffers under its own lock).

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Strings/CoreString.h"

namespace OmbraEngine::CloudWebService
{
struct EventRecord;

// What a failed deletion found (also the files of a DataErrorEvent).
struct SessionDeletionDiagnostics
{
    uint8_t folderLocked = 0;
    uint8_t eventsResult = 0;  // "e": 1 when gone
    uint8_t eventsLocked = 0;
    uint8_t headerResult = 0;  // "s": 1 when gone
    uint8_t headerLocked = 0;
};

class SessionBuffer
{
public:
    static constexpr uint32_t kFolderHashSeed = 0x8f37154b;
    static constexpr uint64_t kSessionIdTimeFactor = 100000;
    static constexpr uint64_t kMaxEventFileSize = uint64_t(4) << 20;
    static constexpr uint64_t kMaxHeaderFileSize = uint64_t(1) << 20;
    // The file flags every archived file gets (mask and value).
    static constexpr uint32_t kArchiveFileFlags = 10;

    SessionBuffer() = default;
    ~SessionBuffer() { Clear(); }
    SessionBuffer(const SessionBuffer&) = delete;
    SessionBuffer& operator=(const SessionBuffer&) = delete;

    // Releases the events and empties key, header and folder name; clears
    // the flags, the id, time and counter. Archive folder, index and owner stay.
    void Clear();
    // Takes a reference of the record and appends it; gives the buffer an id
    // when it has none.
    void AddEvent(EventRecord* record);
    // Releases the first min(count, events) events.
    void RemoveFront(size_t count);

    // Writes what is unsaved into the session's folder (making the folder
    // name and the folder first); true when the header or the events went out.
    bool Save();
    // Rewrites "e" when the events are unsaved.
    bool SaveEvents();
    // Reads the session of that folder name into this buffer (events through
    // the read buffer, in chunks of its size).
    bool Load(const core::string& folderName, char* readBuffer, size_t readBufferSize);
    // Deletes the session folder; true when it is gone. Fills the diagnostics.
    bool Delete(const core::string& folderName);
    bool MarkSent(const core::string& folderName);
    bool HasSentMarker(const core::string& folderName) const;

    // Assigns an id from the clock and the process-wide counter when the
    // buffer has none.
    void AssignSessionId();
    size_t GetEventCount() const { return events.size(); }
    core::string FolderPath(const core::string& folderName) const;

    // The clock of new session ids (Unix seconds); tests give their own.
    using UnixClock = uint32_t (*)();
    static void SetUnixClock(UnixClock clock);
    static uint32_t GetUnixTime();
    // A folder name's session id (its leading decimal number; 0 without).
    static uint64_t SessionIdOfFolderName(const core::string& folderName);
    // Whether the name is one plain path component ("", ".", ".." and names
    // holding "/" or "\\" are not).
    static bool IsPlainFolderName(const core::string& name);

    core::string archiveFolder{kMemCloudService};
    core::string folderName{kMemCloudService};
    void* owner = nullptr;
    core::string key{kMemCloudService};
    core::string header{kMemCloudService};
    dynamic_array<EventRecord*> events{kMemCloudService};
    uint64_t flaggedEvents = 0;
    bool inUse = false;
    bool eventsUnsaved = false;
    bool headerUnsaved = false;
    bool beingDispatched = false;
    uint64_t sessionId = 0;
    int32_t index = 0;
    uint32_t creationTime = 0;
    uint16_t counter = 0;
    SessionDeletionDiagnostics diagnostics;

private:
    bool WriteEvents(const core::string& folderPath);
    void ReleaseEvents();

    // Events whose lines "e" holds as its exact beginning (appends may follow).
    size_t m_SavedEventCount = 0;
    bool m_SavedFileIsPrefix = false;
};
}  // namespace OmbraEngine::CloudWebService
