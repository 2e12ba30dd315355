/*
 * Builds HTTP requests for a social service and runs each one as a task that answers on the main
 * run loop. Resume sends an outbox account's request to PostToOutbox on a worker queue and other
 * requests through URLConnection. The local path keeps uploaded media in a mutex-guarded list
 * until a status update takes it by id. Results from both paths meet in Answer, which does its
 * work on the main loop, where m_Answered lets one reply through. m_WriteMutex orders the file
 * write against Cancel.
 */
#include "Platform/Host/SocialRequest.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <unistd.h>

#include <cstring>
#include <deque>
#include <map>

#include "Platform/Host/ActivityViewController.h"
#include "Platform/Host/Foundation/MultipartBody.h"
#include "Platform/Host/Foundation/OperationQueue.h"
#include "Platform/Host/Foundation/ReplyCollector.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Platform/Host/Log.h"

// Index:
//   SocialRequest    the request's form
//   the outbox poster
//   PostTask

namespace host
{

namespace
{
std::atomic<bool> s_LoopbackPostingAllowed{false};

// Https needs a host and nothing more. Plain http passes only while the loopback switch is on, and
// the host is compared as text, so "localhost" is refused even then.
bool IsAllowedAddress(const URL& url)
{
    if (url.GetScheme() == "https")
        return !url.GetHost().empty();
    return url.GetScheme() == "http" && s_LoopbackPostingAllowed && url.GetHost() == "127.0.0.1";
}

bool EndsWith(const std::string& text, const char* suffix)
{
    // The size test must come first: for a shorter text the subtraction would wrap around and
    // compare would throw std::out_of_range.
    const std::size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

std::string PathOf(const std::string& address)
{
    // An address that does not parse gives an empty path, which ends in neither endpoint, so a
    // POST to it is answered 404.
    const std::optional<URL> url = URL::Parse(address);
    return url.has_value() ? url->GetPath() : std::string();
}

OperationQueue& PostWorkers()
{
    // The queue is allocated and never deleted, so static destruction at exit cannot take it away
    // from an operation that is still running.
    static OperationQueue& s_Queue = *new OperationQueue("host.PostTask", 2);
    return s_Queue;
}
}  // namespace

// --- SocialRequest ---------------------------------------------------------------------------

SocialRequest::SocialRequest(std::string serviceType, std::string method, std::string address, Parameters parameters)
    : m_ServiceType(std::move(serviceType)), m_Method(std::move(method)), m_Address(std::move(address)),
      m_Parameters(std::move(parameters))
{
}

void SocialRequest::AddMultipartData(std::vector<std::uint8_t> data, std::string name, std::string type,
                                     std::string fileName)
{
    m_Parts.push_back(Part{std::move(data), std::move(name), std::move(type), std::move(fileName)});
}

std::optional<URLRequest> SocialRequest::PreparedURLRequest() const
{
    // The address is checked before anything else is built, so a refused one never gets as far as
    // having the token put into a header.
    const std::optional<URL> url = URL::Parse(m_Address);
    if (!url.has_value() || !IsAllowedAddress(*url))
        return std::nullopt;
    URLRequest request;
    request.url = *url;
    request.httpMethod = m_Method;
    request.connectTimeLimit = PostTask::kConnectTimeLimit;
    request.timeoutInterval = PostTask::kTimeLimit;
    if (!m_Token.empty())
        request.headerFields.emplace_back("Authorization", "Bearer " + m_Token);
    std::string body;
    if (!m_Parts.empty())
    {
        // Any attached part makes the whole request multipart. The parameters then travel as parts
        // too, ahead of the files, because a form-encoded body could not stand beside them.
        std::vector<MultipartPart> parts;
        for (const auto& [name, value] : m_Parameters)
            parts.push_back({FormDataHeaders(name), BytesOf(value)});
        for (const Part& part : m_Parts)
            parts.push_back({FormDataHeaders(part.name, part.fileName, part.type), part.data});
        body = BuildMultipartBody(kBoundary, parts);
        request.headerFields.emplace_back("Content-Type", std::string("multipart/form-data; boundary=") + kBoundary);
    }
    else if (!m_Parameters.empty())
    {
        // The separator depends on whether the body is still empty, so {status: hi, media_ids: 1}
        // becomes "status=hi&media_ids=1" with no leading "&". Names and values are both encoded,
        // which keeps a "&" or "=" inside them from splitting a field.
        for (const auto& [name, value] : m_Parameters)
            body += (body.empty() ? "" : "&") + PercentEncodedUnreserved(name) + "=" + PercentEncodedUnreserved(value);
        request.headerFields.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    }
    request.httpBody.assign(body.begin(), body.end());
    return request;
}

// --- the outbox poster -----------------------------------------------------------------------

namespace
{
// The media uploaded and not yet posted, the oldest dropped past a few.
constexpr std::size_t kMaxKeptMedia = 4;
// Guards the list and the id counter below, since uploads and updates of different tasks run on
// the worker queue.
std::mutex s_MediaMutex;
std::deque<std::pair<std::string, std::vector<std::uint8_t>>> s_Media;
std::uint64_t s_NextMediaId = 1;

std::string KeepMedia(std::vector<std::uint8_t> data)
{
    std::lock_guard lock(s_MediaMutex);
    // Ids count up from 1 and are not reused while the process runs. With four items kept, a fifth
    // upload drops the first, whose id is then answered as unknown.
    const std::string id = std::to_string(s_NextMediaId++);
    s_Media.emplace_back(id, std::move(data));
    if (s_Media.size() > kMaxKeptMedia)
        s_Media.pop_front();
    return id;
}

std::optional<std::vector<std::uint8_t>> TakeMedia(const std::string& id)
{
    std::lock_guard lock(s_MediaMutex);
    for (auto it = s_Media.begin(); it != s_Media.end(); ++it)
        if (it->first == id)
        {
            // Taking removes the entry, so one upload serves one status update; a second update
            // with the same id is answered 400. The data is moved out before erase destroys the
            // pair.
            std::vector<std::uint8_t> data = std::move(it->second);
            s_Media.erase(it);
            return data;
        }
    return std::nullopt;
}

std::string Parameter(const SocialRequest& request, const char* name)
{
    // The first match wins when a name is repeated. A missing parameter reads as empty, and an
    // empty media id matches no kept entry because ids start at 1.
    for (const auto& [key, value] : request.GetParameters())
        if (key == name)
            return value;
    return std::string();
}

std::string ErrorReply(const char* message)
{
    // The message goes in unescaped, so it must hold no quotes, backslashes or control characters;
    // the callers here pass plain literals.
    return std::string("{\"errors\":[{\"message\":\"") + message + "\"}]}";
}

std::string PostRecord(const std::string& status, const std::string& mediaId, const std::string& account)
{
    // The writer escapes the user's text, so quotes or line breaks in a status still give valid
    // JSON. Explicit lengths keep embedded zero characters from cutting a string short.
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("status");
    writer.String(status.data(), rapidjson::SizeType(status.size()));
    writer.Key("media_id");
    writer.String(mediaId.data(), rapidjson::SizeType(mediaId.size()));
    writer.Key("account");
    writer.String(account.data(), rapidjson::SizeType(account.size()));
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}
}  // namespace

void PostTask::PostToOutbox()
{
    // Runs on a worker. The method is judged before the path, so a GET to an unknown path gets
    // 405, not 404. Service refusals are replies with a status and the failed flag off; only an
    // outbox write that fails sets the flag.
    const std::string path = PathOf(m_Request.GetAddress());
    if (m_Request.GetMethod() != "POST")
    {
        Answer({false, 0, {}, 405, ErrorReply("method not allowed")});
        return;
    }
    if (EndsWith(path, kMediaUploadPath))
    {
        for (const SocialRequest::Part& part : m_Request.GetParts())
            if (part.name == "media")
            {
                const std::string id = KeepMedia(part.data);
                Answer({false, 0, {}, 200, "{\"media_id_string\":\"" + id + "\"}"});
                return;
            }
        Answer({false, 0, {}, 400, ErrorReply("media is missing")});
        return;
    }
    if (!EndsWith(path, kStatusUpdatePath))
    {
        Answer({false, 0, {}, 404, ErrorReply("not found")});
        return;
    }
    const std::string status = Parameter(m_Request, "status");
    const std::string mediaId = Parameter(m_Request, "media_ids");
    std::optional<std::vector<std::uint8_t>> gif = TakeMedia(mediaId);
    if (!gif.has_value())
    {
        Answer({false, 0, {}, 400, ErrorReply("unknown media id")});
        return;
    }
    bool written = false;
    {
        // Cancel sets its flag under this same mutex. Either it came first and nothing is written,
        // or it waits until m_Written names both files, which Answer can then remove. The early
        // return needs no answer because Cancel queues its own.
        std::lock_guard lock(m_WriteMutex);
        if (m_Cancelled)
            return;
        std::string gifPath;
        std::string postPath;
        written =
            WriteToOutbox("Post", ActivityItem::Data(std::move(*gif), kTypeIdentifierGIF), &gifPath) &&
            WriteToOutbox("Post", ActivityItem::Text(PostRecord(status, mediaId, m_Request.GetAccount().userName)),
                          &postPath, ".post.json");
        // The GIF is written first, so when the record fails the GIF is deleted again and no half
        // post stays behind.
        if (!written && !gifPath.empty())
            unlink(gifPath.c_str());
        if (written)
            m_Written = {gifPath, postPath};
    }
    if (written)
        Answer({false, 0, {}, 200, "{\"id_str\":\"" + mediaId + "\"}"});
    else
        Answer({true, 0, "the post could not be put into the outbox", 0, {}});
}

// --- PostTask --------------------------------------------------------------------------------

PostTask::PostTask(SocialRequest request, Completion completion, Progress progress)
    : m_Request(std::move(request)), m_Completion(std::move(completion)), m_Progress(std::move(progress))
{
}

PostTask::~PostTask() = default;

std::shared_ptr<PostTask> PostTask::Make(SocialRequest request, Completion completion, Progress progress)
{
    // The constructor is private, which make_shared cannot reach. Tasks must be owned by a
    // shared_ptr, since Resume and Answer call shared_from_this.
    return std::shared_ptr<PostTask>(new PostTask(std::move(request), std::move(completion), std::move(progress)));
}

void PostTask::Resume()
{
    if (m_Resumed)
        return;
    m_Resumed = true;
    std::shared_ptr<PostTask> self = shared_from_this();
    if (m_Request.GetAccount().service == kAccountServiceOutbox)
    {
        // The operation holds the task strongly, so a post goes on even if the caller drops its
        // pointer. A task cancelled while still queued does no work.
        PostWorkers().AddOperation([self] {
            if (!self->m_Cancelled)
                self->PostToOutbox();
        });
        return;
    }
    std::optional<URLRequest> request = m_Request.PreparedURLRequest();
    if (!request.has_value())
    {
        Answer({true, 0, "the service's address may not be used", 0, {}});
        return;
    }
    // The task owns the connection, and the connection is given the collector, so strong captures
    // here could form a cycle. If the caller lets go of the task, later progress and replies are
    // dropped.
    std::weak_ptr<PostTask> weak = self;
    auto collector = std::make_shared<ReplyCollector>(
        kMaxReplyBytes, std::string(),
        [weak](std::int64_t sent, std::int64_t expected) {
            RunLoop::Main().DispatchAsync([weak, sent, expected] {
                if (std::shared_ptr<PostTask> task = weak.lock(); task != nullptr && task->m_Progress)
                    task->m_Progress(sent, expected);
            });
        },
        [weak](CollectedReply reply) {
            // Error texts may name the address: only the code goes on.
            if (reply.failed)
                reply.error = "the request failed (" + std::to_string(reply.errorCode) + ")";
            if (std::shared_ptr<PostTask> task = weak.lock())
                task->Answer(std::move(reply));
        });
    m_Connection = URLConnection::Create(std::move(*request), collector);
    // The delegate queue is set before Start so that no callback can arrive ahead of it.
    m_Connection->SetDelegateQueue(&PostWorkers());
    m_Connection->Start();
}

void PostTask::Cancel()
{
    {
        std::lock_guard lock(m_WriteMutex);
        // The exchange makes a second Cancel do nothing. The lock ends with this block, before the
        // connection is told.
        if (m_Cancelled.exchange(true))
            return;
    }
    if (m_Connection != nullptr)
        m_Connection->Cancel();
    Answer({true, 0, "cancelled", 0, {}});
}

void PostTask::Answer(PostReply reply)
{
    std::shared_ptr<PostTask> self = shared_from_this();
    // Callable from any thread; the captured pointer keeps the task alive until the main loop gets
    // here.
    RunLoop::Main().DispatchAsync([self, reply = std::move(reply)] {
        if (self->m_Answered)
            return;
        // A reply queued before Cancel is dropped here, so the "cancelled" one that Cancel queues
        // is what the caller hears. If an answer was already delivered, the check above returns
        // first and the written files stay.
        if (self->m_Cancelled && reply.error != "cancelled")
            return;
        // A post that completed while it was being cancelled does not stay.
        if (self->m_Cancelled)
        {
            std::lock_guard lock(self->m_WriteMutex);
            for (const std::string& path : self->m_Written)
                unlink(path.c_str());
            self->m_Written.clear();
        }
        self->m_Answered = true;
        self->m_Connection = nullptr;
        // The completion is moved out before the call, so what it captured is released afterwards,
        // even when it holds the task itself.
        if (Completion completion = std::move(self->m_Completion))
            completion(reply);
    });
}

void SetLoopbackPostingAllowed(bool allowed)
{
    s_LoopbackPostingAllowed = allowed;
}

}  // namespace host
