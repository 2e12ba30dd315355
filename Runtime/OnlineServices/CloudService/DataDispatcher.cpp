/*
 * Works through archived sessions as a chain of scheduler jobs, one session and one block at a
 * time. A pass picks a session, StartSending makes it m_Current, SendBlock fills m_Body and
 * m_Address, and PrepareAndPost hands the request over through m_PostRequested. Update, on the
 * main thread, posts and polls; the outcome comes back as DownloadDoneJob, which leads to Complete
 * for the next block or to OnBlockFailed for a wait. m_PostOutstanding, m_RetryDueTime and
 * m_HeldByLimit together say that a block is under way, and a pass does nothing until all three
 * are clear. Initialize has to succeed before Start can.
 */
#include "Runtime/OnlineServices/CloudService/DataDispatcher.h"

#include <limits>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Hashing/Hash128.h"
#include "Runtime/CoreServices/Hashing/SpookyHash.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Strings/BlockStringBuilder.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/CoreServices/Utilities/StringUtilities.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/OnlineServices/CloudService/CloudJobScheduler.h"
#include "Runtime/OnlineServices/CloudService/CloudServiceEvent.h"
#include "Runtime/OnlineServices/CloudService/EventRecord.h"

namespace OmbraEngine::CloudWebService
{
namespace
{
// Infinity lets the due time double as the "no timer" flag: a finite clock value is never >=
// infinity, so Update needs no extra test.
constexpr double kNoRetry = std::numeric_limits<double>::infinity();

bool IsJsonObjectText(const core::string& text)
{
    // Looks at the outer characters only and parses nothing. Text with a leading space or a
    // trailing newline fails, and so does a lone "{", because its last character is not "}".
    return !text.empty() && text[0] == '{' && text[text.size() - 1] == '}';
}

// A configuration handed from Start to the scheduler's thread.
struct ConfigUpdate
{
    DataDispatcher* dispatcher;
    DispatchConfig config;
};

// The host of an http(s) URL in lower case (no user information, no port);
// empty when the URL is not http or https.
core::string HostOfUrl(const core::string& url)
{
    const char* text = url.c_str();
    size_t at;
    if (StrNICmp(text, "http://", 7) == 0)
        at = 7;
    else if (StrNICmp(text, "https://", 8) == 0)
        at = 8;
    else
        return core::string();
    // The authority ends at the first '/', '?' or '#', so an '@' or ':' later in the path or query
    // cannot be mistaken for part of the host.
    size_t end = at;
    while (end < url.size() && text[end] != '/' && text[end] != '?' && text[end] != '#')
        ++end;
    core::string authority(text + at, end - at);
    // The last '@' counts, so user information that itself contains an '@' is cut off whole.
    // "u@x@Api:80" becomes "Api:80" here and "api" at the end.
    const size_t userEnd = authority.rfind('@');
    if (userEnd != core::string::npos)
        authority = authority.substr(userEnd + 1);
    size_t hostEnd = authority.size();
    // A bracketed host is kept up to and including its ']', since the colons inside the brackets
    // do not start a port.
    if (!authority.empty() && authority[0] == '[')
        hostEnd = authority.find(']') == core::string::npos ? authority.size() : authority.find(']') + 1;
    else if (authority.find(':') != core::string::npos)
        hostEnd = authority.find(':');
    core::string host = authority.substr(0, hostEnd);
    // Host names compare without regard to case; folding just A to Z keeps the result independent
    // of the locale.
    for (char& c : host)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return host;
}
}  // namespace

DataDispatcher::DataDispatcher() : m_Downloader(this), m_RetryDueTime(kNoRetry) {}

DataDispatcher::~DataDispatcher()
{
    Shutdown();
}

// --- the main thread's side -------------------------------------------------------------------------

bool DataDispatcher::Initialize(const core::string& archiveFolder, char* readBuffer, size_t readBufferSize,
                                ICloudJobScheduler* scheduler, WWWRestClient* client)
{
    if (GetState() != kUninitialised)
        return false;
    m_ArchiveFolder = archiveFolder;
    m_ReadBuffer = readBuffer;
    m_ReadBufferSize = readBufferSize;
    m_Scheduler.store(scheduler);
    m_OwnBuffer.Clear();
    m_OwnBuffer.archiveFolder = archiveFolder;
    m_OpenSessionName.clear();
    m_Client = client;
    if (m_Client != nullptr)
    {
        Mutex::AutoLock lock(m_ClientLock);
        m_Client->SetDownloader(&m_Downloader);
    }
    // Stored last and with release order: a thread that reads the new state through GetState's
    // acquire load also sees the fields set above.
    m_State.store(kStopped, std::memory_order_release);
    return true;
}

bool DataDispatcher::Shutdown()
{
    if (GetState() == kUninitialised)
        return false;
    // The state changes before the scheduler pointer is dropped, so the entry points that test the
    // state turn away first. After that Schedule returns false for lack of a scheduler.
    m_State.store(kUninitialised, std::memory_order_release);
    m_Scheduler.store(nullptr);
    return true;
}

bool DataDispatcher::Start(const DispatchConfig& config)
{
    if (GetState() == kUninitialised)
        return false;
    // The configuration travels in a heap copy because m_Config belongs to the scheduler's thread.
    // ApplyConfigJob owns and frees the copy; if the job is not accepted it will not run, so the
    // copy is freed here.
    ConfigUpdate* update = OMBRA_NEW(ConfigUpdate, kMemCloudService)(ConfigUpdate{this, config});
    if (!Schedule(&DataDispatcher::ApplyConfigJob, update))
    {
        OMBRA_DELETE(update, kMemCloudService);
        return false;
    }
    if (GetState() == kDispatching)
        return true;
    // Set before ResumeJob is scheduled, because ResendJob and the loop in DispatchPass do nothing
    // unless the state is kDispatching.
    m_State.store(kDispatching, std::memory_order_release);
    Schedule(&DataDispatcher::ResumeJob, this);
    return true;
}

void DataDispatcher::RequestDispatch()
{
    if (GetState() != kUninitialised)
        Schedule(&DataDispatcher::DispatchPassJob, this);
}

bool DataDispatcher::Stop()
{
    // The exchange succeeds only from kDispatching, so a Stop cannot overwrite kUninitialised. A
    // post in flight is not cancelled: Update goes on polling it, while a prepared one that has
    // not started stays requested until the next Start.
    int32_t expected = kDispatching;
    return m_State.compare_exchange_strong(expected, kStopped);
}

void DataDispatcher::ResetRetries()
{
    if (GetState() != kUninitialised)
        Schedule(&DataDispatcher::ResetRetriesJob, this);
}

void DataDispatcher::Update(double nowSeconds)
{
    if (GetState() == kUninitialised || m_Client == nullptr)
        return;
    bool notStarted = false;
    {
        Mutex::AutoLock lock(m_ClientLock);
        // Requests start and end on this thread; the scheduler's thread only
        // prepares them.
        if (GetState() == kDispatching && m_PostRequested)
        {
            m_PostRequested = false;
            notStarted = !m_Client->Post();
        }
        m_Client->Poll();
    }
    // A request that could not start produces no OnDownloadDone, so its outcome is made up here.
    // Status 0 with the failed flag lies outside 400-499, and DownloadDoneJob therefore keeps the
    // block for a retry. The values are stored before the job is scheduled because the job reads
    // them on the other thread.
    if (notStarted)
    {
        m_LastStatus.store(0);
        m_LastPostFailed.store(true);
        m_PostOutstanding.store(false);
        Schedule(&DataDispatcher::DownloadDoneJob, this);
    }
    if (GetState() == kDispatching && nowSeconds >= m_RetryDueTime.load())
    {
        // Cleared before the job is scheduled, or each Update until ResendJob has run would
        // schedule another one.
        m_RetryDueTime.store(kNoRetry);
        Schedule(&DataDispatcher::ResendJob, this);
    }
}

void DataDispatcher::SetRequestHeaders(const WWWRestHeaderMap& headers)
{
    if (m_Client == nullptr)
        return;
    Mutex::AutoLock lock(m_ClientLock);
    // Everything is cleared, the dispatcher's own headers included; PrepareAndPost sets those
    // again for each block it prepares.
    m_Client->GetRequestHeaders().clear();
    for (const auto& [name, value] : headers)
        m_Client->SetRequestHeader(name, value);
}

void DataDispatcher::OnDownloadDone(RestDownloader* downloader)
{
    // Inside the client's Poll, with the client lock held.
    m_LastStatus.store(m_Client->GetStatusCode());
    m_LastPostFailed.store(downloader->HasFailed());
    m_PostOutstanding.store(false);
    if (GetState() != kDispatching)
        return;  // the block stays; a later Start sends it again
    Schedule(&DataDispatcher::DownloadDoneJob, this);
}

// --- jobs -------------------------------------------------------------------------------------------

bool DataDispatcher::Schedule(void (*job)(void*), void* userData)
{
    // False means the job will not run, so a caller that passed ownership in userData still has to
    // free it. This is the normal answer after Shutdown.
    ICloudJobScheduler* scheduler = m_Scheduler.load();
    return scheduler != nullptr && scheduler->ScheduleJob(job, userData);
}

double DataDispatcher::Now() const
{
    // A clock set here must share its time base with the value given to Update, since due times
    // computed from Now are compared with that value.
    const Clock clock = m_Clock.load();
    return clock != nullptr ? clock() : GetTimeSinceStartup();
}

void DataDispatcher::ApplyConfigJob(void* userData)
{
    ConfigUpdate* update = static_cast<ConfigUpdate*>(userData);
    update->dispatcher->m_Config = update->config;
    OMBRA_DELETE(update, kMemCloudService);
}

void DataDispatcher::DispatchPassJob(void* self)
{
    static_cast<DataDispatcher*>(self)->DispatchPass();
}

void DataDispatcher::DownloadDoneJob(void* self)
{
    DataDispatcher& dispatcher = *static_cast<DataDispatcher*>(self);
    const int32_t status = dispatcher.m_LastStatus.load();
    // A failed post with status 404 passes on to Complete and its events are removed; one with
    // 503, or with 0 because nothing was received, goes to OnBlockFailed and its events stay.
    if (dispatcher.m_LastPostFailed.load() && !(status >= 400 && status <= 499))
    {
        dispatcher.OnBlockFailed();
        return;
    }
    dispatcher.m_RetryDelay.store(0);
    dispatcher.m_RetryIndex.store(0);
    dispatcher.Complete();
}

void DataDispatcher::ResendJob(void* self)
{
    DataDispatcher& dispatcher = *static_cast<DataDispatcher*>(self);
    // Checked again because time passes between scheduling and running. If Stop came first, the
    // block simply stays in m_Body with no due time, which is the condition ResumeJob looks for.
    if (dispatcher.GetState() != kDispatching || dispatcher.m_PostOutstanding.load() || dispatcher.m_Body.empty())
        return;
    // A held block has already been counted by PrepareAndPost. Preparing it again would raise the
    // retry and continuous counters a second time and could hold it once more.
    if (dispatcher.m_HeldByLimit)
    {
        // Prepared before the wait: it goes as it is.
        dispatcher.m_HeldByLimit = false;
        dispatcher.Post();
        return;
    }
    // m_PostCounter is not reset for a resend, so the first retry of a block carries
    // data_retry_count 2.
    dispatcher.PrepareAndPost(true);
}

void DataDispatcher::ResetRetriesJob(void* self)
{
    DataDispatcher& dispatcher = *static_cast<DataDispatcher*>(self);
    dispatcher.m_RetryIndex.store(0);
    // A zero delay means that the last outcome ended its block and there is no wait to shorten.
    if (dispatcher.m_RetryDelay.load() == 0)
        return;
    const dynamic_array<uint32_t>& retries = dispatcher.m_Config.retryList;
    const uint32_t delay = retries.empty() ? kDefaultRetryDelay : retries[0];
    dispatcher.m_RetryDelay.store(delay);
    // A kept block waits for the new delay instead.
    if (dispatcher.m_RetryDueTime.load() != kNoRetry)
        dispatcher.m_RetryDueTime.store(dispatcher.m_LastFailureTime + double(delay));
}

void DataDispatcher::ResumeJob(void* self)
{
    DataDispatcher& dispatcher = *static_cast<DataDispatcher*>(self);
    // A block whose outcome was ignored while stopped goes again.
    if (dispatcher.m_Current != nullptr && !dispatcher.m_PostOutstanding.load() &&
        dispatcher.m_RetryDueTime.load() == kNoRetry && !dispatcher.m_Body.empty())
    {
        // The due time must be unset here: a block that still waits for its timer is left to
        // Update, which fires it now that the state is kDispatching again.
        ResendJob(self);
        return;
    }
    dispatcher.DispatchPass();
}

// --- passes -----------------------------------------------------------------------------------------

bool DataDispatcher::IsBlockPending() const
{
    // m_HeldByLimit is needed beside the due time: Update clears the due time first, and until
    // ResendJob runs the flag alone shows that a held block exists.
    return m_PostOutstanding.load() || m_RetryDueTime.load() != kNoRetry || m_HeldByLimit;
}

void DataDispatcher::DispatchPass()
{
    if (IsBlockPending())
        return;
    // StartSending leaves m_Current null when a session had nothing to send, and the loop then
    // tries the next one. It ends as soon as a block has been prepared or the archive offers
    // nothing more.
    while (m_Current == nullptr && GetState() == kDispatching)
    {
        SessionBuffer* session = FindNextArchivedSession();
        if (session == nullptr)
            break;
        StartSending(*session);
    }
    // A deletion report is posted without a current session, so the pending test keeps the
    // dispatcher from being marked idle while that report is out.
    if (m_Current == nullptr && !IsBlockPending())
    {
        m_Idle.store(true);
        m_ContinuousPosts = 0;
    }
}

// Returns the next session loaded into m_OwnBuffer, or null. Entries that are expired, already
// marked as sent or not loadable are deleted on the way. It overwrites m_OwnBuffer, so it may be
// called only while m_Current is null. The second round lists the folder afresh, which catches
// sessions archived during the first and tries failed deletions once more.
SessionBuffer* DataDispatcher::FindNextArchivedSession()
{
    for (int round = 0; round < 2; ++round)
    {
        FilePathSet entries;
        if (!GetFolderContentsAtPath(m_ArchiveFolder, entries, kFolderPathFull) || entries.empty())
            return nullptr;
        for (const core::string& entry : entries)
        {
            if (GetState() != kDispatching)
                return nullptr;
            const core::string name = GetLastPathNameComponent(entry);
            // Meeting the session that the producer still writes ends the search instead of
            // skipping one entry; entries behind it wait for a later pass.
            if (!m_OpenSessionName.empty() && name == m_OpenSessionName)
                return nullptr;
            // A folder that could not be deleted before goes straight to Delete below. Loading it
            // again could send its events twice, or count an expired session twice.
            if (m_FailedDeletions.find(name) == m_FailedDeletions.end())
            {
                const uint32_t now = SessionBuffer::GetUnixTime();
                const uint64_t time = SessionBuffer::SessionIdOfFolderName(name) / SessionBuffer::kSessionIdTimeFactor;
                const uint32_t expiry = m_Config.archiveExpiry;
                // A time of 0 is not treated as a date, and time <= now keeps the unsigned
                // subtraction from wrapping. With an expiry of 100 and now at 1000, a session from
                // 900 is dropped and one from 901 is still sent.
                if (expiry != 0 && time >= 1 && time <= now && now - time >= expiry)
                    ++m_ExpiredDropped;
                else
                {
                    m_OwnBuffer.Clear();
                    // The marker covers what m_FailedDeletions cannot: that map lives in memory,
                    // so after a restart only the marker shows that the folder's events have
                    // already gone.
                    if (!m_OwnBuffer.HasSentMarker(name) && m_OwnBuffer.Load(name, m_ReadBuffer, m_ReadBufferSize))
                        return &m_OwnBuffer;
                    m_OwnBuffer.Clear();
                }
            }
            if (m_OwnBuffer.Delete(name))
                m_FailedDeletions.erase(name);
            else
                ++m_FailedDeletions[name];
        }
    }
    return nullptr;
}

// Takes either m_OwnBuffer or one of the producer's buffers. beingDispatched tells
// DataProducer::FlushGroup to leave the buffer alone, so from here on ClearCurrent is responsible
// for clearing it.
void DataDispatcher::StartSending(SessionBuffer& buffer)
{
    if (GetState() != kDispatching)
        return;
    m_Idle.store(false);
    buffer.inUse = true;
    buffer.beingDispatched = true;
    m_Current = &buffer;
    // Zero means that no request was prepared and no event is left, so the folder can go at once.
    if (SendBlock() == 0)
    {
        buffer.Delete(buffer.folderName);
        ClearCurrent();
    }
}

void DataDispatcher::ClearCurrent()
{
    // References to the session must not be used after this call; ReportDeletionFailure therefore
    // builds its text first.
    if (m_Current != nullptr)
        m_Current->Clear();
    m_Current = nullptr;
    m_Idle.store(true);
}

void DataDispatcher::OnSessionStarted(SessionBuffer* buffer)
{
    // Remembered so that FindNextArchivedSession does not load or delete a folder the producer is
    // still adding to.
    m_OpenSessionName = buffer->folderName;
}

void DataDispatcher::OnSessionFlushed(SessionBuffer* buffer)
{
    m_OpenSessionName.clear();
    // With nothing else under way the session is sent from the producer's buffer without being
    // loaded again. Otherwise it is left in the archive, where a later pass finds it.
    if (IsIdle() && m_Current == nullptr && !IsBlockPending())
        StartSending(*buffer);
}

// --- blocks -----------------------------------------------------------------------------------------

int32_t DataDispatcher::ModeOfSession(const SessionBuffer& buffer) const
{
    return buffer.key.empty() ? m_Config.mode : StringToInt(buffer.key);
}

bool DataDispatcher::IsAllowedAddress(const core::string& address) const
{
    const core::string host = HostOfUrl(address);
    if (host.empty())
        return false;
    // Only hosts are compared, so scheme, port and path may differ from the end point's. An end
    // point that yields no host cannot match, because an empty host was turned away above.
    for (const core::string* endPoint : {&m_Config.endPoint1, &m_Config.endPoint2})
        if (!endPoint->empty() && HostOfUrl(*endPoint) == host)
            return true;
    return false;
}

// Fills m_Body from the first count events and returns false when none of them was usable. Sent
// and skipped events add up to count, and Complete relies on that sum to remove exactly this block
// from the front. The header goes in as it stands, so it has to be valid JSON already.
bool DataDispatcher::BuildBody(SessionBuffer& buffer, int32_t mode, size_t count)
{
    BlockStringBuilder body(kBodyBlockSize, kMemTempAlloc);
    m_EventsInBlock = 0;
    m_SkippedEventsInBlock = 0;
    m_FlaggedEventsInBlock = 0;
    if (mode == 1)
    {
        body.Append("{");
        if (!buffer.header.empty())
        {
            body.Append("\"");
            body.Append(m_Config.headerMemberName);
            body.Append("\":");
            body.Append(buffer.header);
            body.Append(",");
        }
        body.Append("\"");
        body.Append(m_Config.eventsMemberName);
        body.Append("\":[");
    }
    else if (!buffer.header.empty())
    {
        body.Append("{\"");
        body.Append(m_Config.commonMemberName);
        body.Append("\":");
        body.Append(buffer.header);
        body.Append("}\n");
    }
    for (size_t i = 0; i < count; ++i)
    {
        const EventRecord& record = *buffer.events[i];
        if (!IsJsonObjectText(record.text))
        {
            ++m_SkippedEventsInBlock;
            continue;
        }
        // The comma depends on the events written, not on i. If the first of three events is
        // skipped, the body holds [E2,E3] with no leading comma, and the counters read 2 sent and
        // 1 skipped.
        if (mode == 1 && m_EventsInBlock > 0)
            body.Append(",");
        body.Append(record.text);
        if (mode != 1)
            body.Append("\n");
        ++m_EventsInBlock;
        if ((record.flags & kEventFlushGroup) != 0)
            ++m_FlaggedEventsInBlock;
    }
    if (mode == 1)
        body.Append("]}");
    body.ToString(m_Body);
    return m_EventsInBlock > 0;
}

// Prepares the next block from the front of m_Current and returns its event count; 0 means that
// the session is used up and its folder may be deleted. Events stay in the session until Complete,
// so a failed post loses none.
uint64_t DataDispatcher::SendBlock()
{
    SessionBuffer& session = *m_Current;
    m_PostCounter = 0;
    for (;;)
    {
        size_t count = session.events.size();
        if (m_Config.eventsPerPost != 0 && m_Config.eventsPerPost < count)
            count = m_Config.eventsPerPost;
        if (count == 0)
            return 0;
        const int32_t mode = ModeOfSession(session);
        if (mode == 3)
        {
            // For the key "3|A" the address is "A". A key with nothing behind the bar is taken
            // whole, yields no host and is refused by the check below.
            const size_t bar = session.key.find('|');
            const core::string address =
                bar != core::string::npos && bar + 1 < session.key.size() ? session.key.substr(bar + 1) : session.key;
            if (!IsAllowedAddress(address))
            {
                WarningStringFormat("Cloud service: %u events addressed to '%s' were dropped: the address is not "
                                    "an http or https address of a configured end point",
                                    unsigned(session.events.size()), address.c_str());
                // The key belongs to the whole session, so the remaining events share the refused
                // address and go together. Returning 0 then makes the caller delete the folder.
                session.RemoveFront(session.events.size());
                return 0;
            }
            m_Address = address;
            m_Body = session.events[0]->text;
            // Exactly one sent and none skipped, so Complete removes a single event whatever the
            // events-per-post setting says.
            m_EventsInBlock = 1;
            m_SkippedEventsInBlock = 0;
            m_FlaggedEventsInBlock = (session.events[0]->flags & kEventFlushGroup) != 0 ? 1 : 0;
            break;
        }
        m_Address = mode == 1 ? m_Config.endPoint1 : m_Config.endPoint2;
        if (BuildBody(session, mode == 1 ? 1 : 2, count))
            break;
        // Nothing in this block could be sent; it is removed and the loop tries the next one, so a
        // run of unusable events does not end the session early.
        session.RemoveFront(count);
    }
    PrepareAndPost(true);
    return m_EventsInBlock;
}

void DataDispatcher::PrepareAndPost(bool countAsContinuous)
{
    Hash128 blockId;
    // The id depends on the body alone. A resend leaves m_Body untouched and so carries the same
    // id, by which a receiver can recognise a repeated block.
    SpookyHash::Hash128(m_Body.c_str(), m_Body.size(), &blockId.u64[0], &blockId.u64[1]);
    ++m_PostCounter;
    {
        Mutex::AutoLock lock(m_ClientLock);
        m_Client->SetRequestHeader("Accept", "*/*");
        m_Client->SetRequestHeader("Content-Type", "application/json");
        m_Client->SetRequestHeader("event_count", Format("%u", unsigned(m_EventsInBlock)));
        m_Client->SetPostData(m_Body.c_str(), m_Body.size());
        m_Client->SetRequestHeader("data_block_id", Hash128ToString(blockId));
        m_Client->SetRequestHeader("expired_session_dropped", Format("%u", m_ExpiredDropped));
        m_Client->SetRequestHeader("data_retry_count", Format("%u", unsigned(m_PostCounter)));
        m_Client->SetRequestHeader("continuous_request", Format("%u", m_ContinuousPosts));
        m_Client->SetUrl(m_Address);
    }
    m_ExpiredDropped = 0;
    if (countAsContinuous)
    {
        ++m_ContinuousPosts;
        const uint32_t limit = m_Config.continuousRequestLimit;
        const uint32_t wait = m_Config.continuousRequestWait;
        // With a limit of 20, twenty blocks go out in a row and the 21st is held. The count
        // restarts at 1 because the held block is the first of the next run. The pause borrows the
        // retry timer, and m_HeldByLimit is what tells ResendJob the two apart.
        if (limit != 0 && m_ContinuousPosts > limit && wait != 0)
        {
            m_RetryDelay.store(wait);
            m_ContinuousPosts = 1;
            m_HeldByLimit = true;
            m_LastFailureTime = Now();
            m_RetryDueTime.store(m_LastFailureTime + double(wait));
            return;
        }
    }
    Post();
}

void DataDispatcher::Post()
{
    // The request starts in the next Update, on the main thread.
    m_PostOutstanding.store(true);
    // Requested only after m_PostOutstanding is set. In the other order Update could start and
    // finish the request first, and the late store would leave a post outstanding that no longer
    // exists.
    Mutex::AutoLock lock(m_ClientLock);
    m_PostRequested = true;
}

void DataDispatcher::OnBlockFailed()
{
    const dynamic_array<uint32_t>& retries = m_Config.retryList;
    uint32_t index = m_RetryIndex.load();
    if (!retries.empty() && index + 1 < retries.size())
        ++index;
    // The index stops at the last entry, so further failures repeat that delay. This second test
    // is for a new configuration with a shorter list: index 4 with two entries becomes 1.
    if (!retries.empty() && index >= retries.size())
        index = uint32_t(retries.size() - 1);
    m_RetryIndex.store(index);
    m_LastFailureTime = Now();
    const uint32_t delay = retries.empty() ? kDefaultRetryDelay : retries[index];
    m_RetryDelay.store(delay);
    m_RetryDueTime.store(m_LastFailureTime + double(delay));
}

// Runs when a block is finished, whether accepted or refused. It removes the block's events, then
// sends the session's next block, or deletes the folder and goes on to another session. After a
// deletion report m_Current is null, and control falls through to DispatchPass.
void DataDispatcher::Complete()
{
    if (m_Current != nullptr)
        m_Current->RemoveFront(size_t(m_EventsInBlock + m_SkippedEventsInBlock));
    if (GetState() != kDispatching)
    {
        // Stop arrived after the outcome was handed over. The archive is brought in line with what
        // is left in memory, so a later Start does not send the finished block again.
        if (m_Current != nullptr && m_Current->eventsUnsaved)
        {
            if (m_Current->events.empty())
                m_Current->Delete(m_Current->folderName);
            else
                m_Current->SaveEvents();
            ClearCurrent();
        }
        return;
    }
    if (m_Current != nullptr)
    {
        if (SendBlock() > 0)
            return;
        SessionBuffer& session = *m_Current;
        if (!session.Delete(session.folderName))
        {
            // The events are delivered but the folder is still there. The marker on disk and the
            // entry in m_FailedDeletions both keep it from being loaded again, the one across runs
            // and the other within this one.
            session.MarkSent(session.folderName);
            m_FailedDeletions[session.folderName] = 1;
            ReportDeletionFailure(session);
            return;
        }
        ClearCurrent();
    }
    DispatchPass();
}

void DataDispatcher::ReportDeletionFailure(const SessionBuffer& session)
{
    const int32_t mode = ModeOfSession(session);
    m_FlaggedEventsInBlock = 0;
    m_SkippedEventsInBlock = 0;
    if (mode == 3)
    {
        // Nothing is posted for these: the folder keeps its marker and is
        // deleted by a later pass.
        ClearCurrent();
        // The folder is already listed in m_FailedDeletions, so this pass only tries to delete it
        // and cannot come back here for the same session.
        DispatchPass();
        return;
    }
    DataErrorEvent error;
    // Paths in reports are relative to the service folder.
    error.path = GetLastPathNameComponent(m_ArchiveFolder);
    error.folder = session.folderName;
    error.files[0] = {core::string("e"), session.diagnostics.eventsResult, session.diagnostics.eventsLocked};
    error.files[1] = {core::string("s"), session.diagnostics.headerResult, session.diagnostics.headerLocked};
    core::string text;
    CloudServiceEvent::ToJson(error, text, 0, nullptr);

    // Shaped like a body from BuildBody with the report as its one event, so the end point
    // receives it in the form it gets for ordinary events.
    BlockStringBuilder body(kBodyBlockSize, kMemTempAlloc);
    if (mode == 1)
    {
        m_Address = m_Config.endPoint1;
        body.Append("{");
        if (!session.header.empty())
        {
            body.Append("\"");
            body.Append(m_Config.headerMemberName);
            body.Append("\":");
            body.Append(session.header);
            body.Append(",");
        }
        body.Append("\"");
        body.Append(m_Config.eventsMemberName);
        body.Append("\":[");
        body.Append(text);
        body.Append("]}");
    }
    else
    {
        m_Address = m_Config.endPoint2;
        if (!session.header.empty())
        {
            body.Append("{\"");
            body.Append(m_Config.commonMemberName);
            body.Append("\":");
            body.Append(session.header);
            body.Append("}\n");
        }
        body.Append(text);
    }
    body.ToString(m_Body);
    m_EventsInBlock = 1;
    // Everything needed from the session is now in m_Body. It is cleared before the post so that
    // Complete finds no current session and removes no events on the report's account.
    ClearCurrent();
    m_PostCounter = 0;
    PrepareAndPost(true);
}
}  // namespace OmbraEngine::CloudWebService
