#pragma once
// SocialRequest and PostTask: the platform's signed requests to a social
// service, made with one of the account store's accounts.
//
// Where a request goes depends on its account's service:
// - outbox: the outbox poster answers as the service would, and nothing
//   leaves the machine. A media upload (path ending "/1.1/media/upload.json",
//   a multipart part "media") is kept in memory and answered with
//   {"media_id_string": "<id>"}; a status update (path ending
//   "/1.1/statuses/update.json", parameters "status" and "media_ids") puts
//   the kept GIF and "<n>.post.json" ({"status", "media_id", "account"}) into
//   the outbox (Platform/Host/ActivityViewController.h) and answers 200.
//   Anything else is answered 404; an unknown media id 400. Nothing is
//   written before the status update completes, so a cancelled post leaves
//   nothing behind.
// - web: the request goes to its address through libcurl with the bearer
//   token given (SetBearerToken), the platform's signature. Addresses must
//   be https (plain http only to 127.0.0.1 while SetLoopbackPostingAllowed
//   holds: tests); 15 s to connect, 60 s in all; redirects are not
//   followed; replies over 64 KiB fail.
// The token and the account file never appear in a report or an error
// text, and request addresses are not reported.
//
// A PostTask runs one request once (Resume) and answers on the main run
// loop, once: the reply, or a failure ("cancelled" after Cancel).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Host/AccountStore.h"
#include "Platform/Host/Foundation/ReplyCollector.h"
#include "Platform/Host/Foundation/URLConnection.h"

namespace host
{

inline constexpr const char* kMediaUploadPath = "/1.1/media/upload.json";
inline constexpr const char* kStatusUpdatePath = "/1.1/statuses/update.json";

class SocialRequest
{
public:
    static constexpr const char* kBoundary = "0mbr4-p0st-b0und4ry-7319";

    struct Part
    {
        std::vector<std::uint8_t> data;
        std::string name;
        std::string type;
        std::string fileName;
    };
    using Parameters = std::vector<std::pair<std::string, std::string>>;

    SocialRequest(std::string serviceType, std::string method, std::string address, Parameters parameters = {});

    void AddMultipartData(std::vector<std::uint8_t> data, std::string name, std::string type, std::string fileName);
    void SetAccount(Account account) { m_Account = std::move(account); }
    const Account& GetAccount() const { return m_Account; }
    void SetBearerToken(std::string token) { m_Token = std::move(token); }

    const std::string& GetServiceType() const { return m_ServiceType; }
    const std::string& GetMethod() const { return m_Method; }
    const std::string& GetAddress() const { return m_Address; }
    const Parameters& GetParameters() const { return m_Parameters; }
    const std::vector<Part>& GetParts() const { return m_Parts; }

    // The request as sent to a web service; nullopt when its address may not be used.
    std::optional<URLRequest> PreparedURLRequest() const;

private:
    std::string m_ServiceType;
    std::string m_Method;
    std::string m_Address;
    Parameters m_Parameters;
    std::vector<Part> m_Parts;
    Account m_Account;
    std::string m_Token;
};

using PostReply = CollectedReply;

class PostTask : public std::enable_shared_from_this<PostTask>
{
public:
    static constexpr std::size_t kMaxReplyBytes = 64 * 1024;
    static constexpr double kConnectTimeLimit = 15.0;
    static constexpr double kTimeLimit = 60.0;

    using Completion = std::function<void(const PostReply&)>;
    using Progress = std::function<void(std::int64_t sent, std::int64_t expected)>;

    static std::shared_ptr<PostTask> Make(SocialRequest request, Completion completion, Progress progress = nullptr);
    ~PostTask();

    void Resume();
    void Cancel();
    bool IsCancelled() const { return m_Cancelled; }

private:
    PostTask(SocialRequest request, Completion completion, Progress progress);
    void Answer(PostReply reply);
    void PostToOutbox();

    SocialRequest m_Request;
    Completion m_Completion;
    Progress m_Progress;
    std::shared_ptr<URLConnection> m_Connection;
    std::atomic<bool> m_Cancelled{false};
    std::mutex m_WriteMutex;             // the outbox write and Cancel never overlap
    std::vector<std::string> m_Written;  // guarded by m_WriteMutex
    bool m_Resumed = false;
    bool m_Answered = false;
};

void SetLoopbackPostingAllowed(bool allowed);

}  // namespace host
