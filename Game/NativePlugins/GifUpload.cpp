/*
 * Uploads a GIF and turns the service's reply into the address of the hosted copy, while the
 * calling worker thread blocks in Run. Run posts Begin to the main run loop; from there Send
 * starts one request at a time and names the handler for its reply, so control passes from Begin
 * to UploadReplied to LookupReplied. SignalChain ends that chain, after which Run posts Close, and
 * SignalClosing ends the second wait. Each path on the main thread has to reach its signal, or be
 * preceded by Cancel, which sets both flags; otherwise the worker would stay blocked. The settings
 * loaders and text helpers at the top also serve the tweet posting view.
 */
#include "Game/NativePlugins/GifUpload.h"

#include <rapidjson/document.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "Game/NativePlugins/PluginReport.h"
#include "Platform/Host/AlertController.h"
#include "Platform/Host/Foundation/MultipartBody.h"
#include "Platform/Host/Foundation/OperationQueue.h"
#include "Platform/Host/Foundation/ReplyCollector.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Platform/Host/Foundation/URL.h"
#include "Platform/Host/Foundation/URLConnection.h"
#include "Platform/System/PlatformSystem.h"
#include "Platform/System/StoredFiles.h"

// Index:
//   settings         the file, the environment, what counts as configured
//   the request      body, addresses, redaction
//   progress views
//   GifUpload        the stages

namespace NativePlugins
{

// --- settings --------------------------------------------------------------------------------

namespace
{
constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

// While an override is set it replaces the whole result: neither the file nor the environment is
// read, not even for fields the override leaves empty.
std::optional<GifUploadSettings> s_SettingsOverride;
std::optional<TweetPostSettings> s_PostSettingsOverride;
bool s_LoopbackHttpAllowed = false;

// The key goes unescaped into the multipart body and RedactSecrets searches for it literally; with
// letters and digits only, its form in a query string is the same text. The ranges are spelled
// out, so the locale has no influence.
bool IsKey(const std::string& key)
{
    if (key.empty() || key.size() > 256)
        return false;
    for (char c : key)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// An endpoint or an address the upload may use: https, or plain http to
// the loopback address while tests allow it.
bool IsAllowedScheme(const host::URL& url)
{
    if (url.GetScheme() == "https")
        return !url.GetHost().empty();
    // The comparison is with the literal text, so "localhost" is refused even while the flag is
    // set.
    return url.GetScheme() == "http" && s_LoopbackHttpAllowed && url.GetHost() == "127.0.0.1";
}

bool IsAllowedEndpoint(const std::string& address)
{
    const std::optional<host::URL> url = host::URL::Parse(address);
    return url.has_value() && IsAllowedScheme(*url) && !url->GetQuery().has_value();
}

// The domain of a host: its last two labels (the host itself for an
// address literal or a single label).
std::string DomainOf(const std::string& hostName)
{
    const bool literal = hostName.find_first_not_of("0123456789.") == std::string::npos;
    const std::size_t last = hostName.rfind('.');
    // The test for position 0 also protects the next search, where last - 1 would wrap around to
    // the largest size.
    if (literal || last == std::string::npos || last == 0)
        return hostName;
    // "upload.example.com" has its earlier dot at 6 and gives "example.com"; "example.com" has no
    // earlier dot and is returned as it is.
    const std::size_t before = hostName.rfind('.', last - 1);
    return before == std::string::npos ? hostName : hostName.substr(before + 1);
}

bool OnDomainOf(const std::string& hostName, const std::string& endpoint)
{
    const std::optional<host::URL> url = host::URL::Parse(endpoint);
    if (!url.has_value() || hostName.empty())
        return false;
    const std::string domain = DomainOf(url->GetHost());
    // A longer name must end in the domain with a dot right before it: for "example.com",
    // "media.example.com" matches and "myexample.com" does not.
    return hostName == domain || (hostName.size() > domain.size() &&
                                  hostName.compare(hostName.size() - domain.size(), domain.size(), domain) == 0 &&
                                  hostName[hostName.size() - domain.size() - 1] == '.');
}

// An address the service handed back that may reach an activity.
bool IsAllowedResult(const std::string& address, const GifUploadSettings& settings)
{
    const std::optional<host::URL> url = host::URL::Parse(address);
    // Domains are compared instead of full hosts, so the hosted copy may live on a sibling of the
    // endpoint's host. Unlike an endpoint, a result may carry a query.
    return url.has_value() && IsAllowedScheme(*url) &&
           (OnDomainOf(url->GetHost(), settings.uploadEndpoint) || OnDomainOf(url->GetHost(), settings.lookupEndpoint));
}

using SettingFields = std::vector<std::pair<const char*, std::string*>>;

// Fills the fields named in the settings file (when it may be used).
void ReadSettingsFile(const SettingFields& fields)
{
    const std::string root = GetApplicationFoldersRoot();
    // Without a root the file is skipped silently, and the environment can still supply each
    // value.
    if (root.empty())
        return;
    const std::string path = root + "/Settings/network.json";
    struct stat info
    {
    };
    // lstat does not follow a link in the last path component, so a symbolic link shows up as one
    // and fails the regular file test below. A missing file is no error and is not reported.
    if (lstat(path.c_str(), &info) != 0)
        return;
    // The mask 077 covers the group and other bits: 0600 leaves 0 and passes, 0640 leaves 040 and
    // is refused.
    if (!S_ISREG(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 077) != 0)
    {
        PluginReport("%s is not a private file of this user (mode 0600): its network settings are not used",
                     path.c_str());
        return;
    }
    std::string text;
    std::string error;
    if (ReadFileBounded(path, kMaxSettingsBytes, text, error) != StoredFileRead::Read)
    {
        PluginReport("%s cannot be read: %s", path.c_str(), error.c_str());
        return;
    }
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    if (document.HasParseError() || !document.IsObject())
    {
        PluginReport("%s is not a JSON object: its network settings are not used", path.c_str());
        return;
    }
    for (const auto& [name, value] : fields)
    {
        const auto member = document.FindMember(name);
        // A missing member or one of another type leaves the field at its earlier value. The
        // length is passed along because a JSON string may contain a NUL.
        if (member != document.MemberEnd() && member->value.IsString())
            *value = std::string(member->value.GetString(), member->value.GetStringLength());
    }
}

// The environment's values over the file's.
void ReadSettingsVariables(const SettingFields& variables)
{
    for (const auto& [name, value] : variables)
        if (const char* text = std::getenv(name); text != nullptr && *text != '\0')
            *value = text;
}
}  // namespace

bool GifUploadSettings::IsConfigured() const
{
    // The answer also depends on the loopback flag at the time of the call, so it is not fixed
    // once the settings are loaded.
    return IsAllowedEndpoint(uploadEndpoint) && IsAllowedEndpoint(lookupEndpoint) && IsKey(apiKey);
}

// The file is read first and the variables second, which is what lets the environment win. The
// merge is per field: the addresses may come from the file and the key from a variable. Nothing is
// cached, so each call reads both sources again.
GifUploadSettings LoadGifUploadSettings()
{
    if (s_SettingsOverride.has_value())
        return *s_SettingsOverride;
    GifUploadSettings settings;
    ReadSettingsFile({{"gifUploadURL", &settings.uploadEndpoint},
                      {"gifLookupURL", &settings.lookupEndpoint},
                      {"gifAPIKey", &settings.apiKey}});
    ReadSettingsVariables({{"OMBRA_GIF_UPLOAD_URL", &settings.uploadEndpoint},
                           {"OMBRA_GIF_LOOKUP_URL", &settings.lookupEndpoint},
                           {"OMBRA_GIF_API_KEY", &settings.apiKey}});
    return settings;
}

// Fields that neither source names keep the defaults of TweetPostSettings: the two endpoints are
// then filled in and only the token is empty.
TweetPostSettings LoadTweetPostSettings()
{
    if (s_PostSettingsOverride.has_value())
        return *s_PostSettingsOverride;
    TweetPostSettings settings;
    ReadSettingsFile({{"mediaUploadURL", &settings.mediaUploadEndpoint},
                      {"statusUpdateURL", &settings.statusUpdateEndpoint},
                      {"postingToken", &settings.token}});
    ReadSettingsVariables({{"OMBRA_POST_MEDIA_UPLOAD_URL", &settings.mediaUploadEndpoint},
                           {"OMBRA_POST_STATUS_UPDATE_URL", &settings.statusUpdateEndpoint},
                           {"OMBRA_POST_TOKEN", &settings.token}});
    return settings;
}

void SetTweetPostSettingsOverride(std::optional<TweetPostSettings> settings)
{
    s_PostSettingsOverride = std::move(settings);
}

void SetGifUploadSettingsOverride(std::optional<GifUploadSettings> settings)
{
    s_SettingsOverride = std::move(settings);
}

void SetLoopbackHttpAllowed(bool allowed)
{
    s_LoopbackHttpAllowed = allowed;
}

// --- the request -----------------------------------------------------------------------------

std::string BuildGifUploadBody(const std::string& apiKey, const std::vector<std::uint8_t>& gif)
{
    static constexpr std::string_view kName = "velmora";
    // The service reads the file part's disposition without its blank.
    const host::MultipartPart parts[] = {
        {host::FormDataHeaders("api_key"), host::BytesOf(apiKey)},
        {host::FormDataHeaders("username"), host::BytesOf(kName)},
        {host::FormDataHeaders("tags"), host::BytesOf(kName)},
        {"Content-Disposition:form-data; name=\"file\"; filename=\"tmp.gif\"\r\nContent-Type: image/gif\r\n", gif},
    };
    // Send names the same boundary in the Content-Type header. The two must agree, or the receiver
    // cannot split the body into its parts.
    return host::BuildMultipartBody(GifUpload::kBoundary, parts);
}

std::string RedactSecrets(std::string text, const std::string& apiKey)
{
    static constexpr std::string_view kQueryKey = "api_key=";
    // The search resumes at the same position because the erase has moved the remaining text
    // there. "/x?api_key=abc&n=1" becomes "/x?&n=1".
    for (std::size_t at = text.find(kQueryKey); at != std::string::npos; at = text.find(kQueryKey, at))
    {
        std::size_t end = at + kQueryKey.size();
        // The value ends at a separator, blank, line break or quote. strchr also finds the
        // terminator, so a NUL in the text ends it too.
        while (end < text.size() && std::strchr("&# \t\r\n\"'", text[end]) == nullptr)
            ++end;
        text.erase(at, end - at);
    }
    // The second pass catches the key where no "api_key=" precedes it. An empty key must be left
    // out: it would be found at each position, nothing would be erased and the loop would not end.
    if (!apiKey.empty())
        for (std::size_t at = text.find(apiKey); at != std::string::npos; at = text.find(apiKey, at))
            text.erase(at, apiKey.size());
    return text;
}

namespace
{
std::string WithoutTrailingSlash(std::string address)
{
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    return address;
}

}  // namespace

std::string EndpointAddress(const std::string& base, const char* path)
{
    // No slash is inserted, so the path has to bring its own.
    return WithoutTrailingSlash(base) + path;
}

namespace
{
// The string member `name` of the "data" object of a JSON reply; empty when
// the reply is not JSON or has none.
std::string DataMember(const std::string& body, const char* name)
{
    rapidjson::Document document;
    document.Parse(body.data(), body.size());
    if (document.HasParseError() || !document.IsObject())
        return std::string();
    const auto data = document.FindMember("data");
    if (data == document.MemberEnd() || !data->value.IsObject())
        return std::string();
    const auto member = data->value.FindMember(name);
    // Only a string counts: a reply whose id is the number 12 is handled like one without an id.
    if (member == data->value.MemberEnd() || !member->value.IsString())
        return std::string();
    return std::string(member->value.GetString(), member->value.GetStringLength());
}

// The connections' delegate calls run here; each result is posted on to
// the main run loop.
host::OperationQueue& UploadQueue()
{
    // The queue is allocated once and not destroyed, so a delegate call that arrives late during
    // program exit still finds it.
    static host::OperationQueue& s_Queue = *new host::OperationQueue("NativePlugins.GifUpload", 2);
    return s_Queue;
}
}  // namespace

// --- progress views --------------------------------------------------------------------------

UploadProgressViewController::UploadProgressViewController()
{
    SetModalPresentationStyle(5);
    SetModalTransitionStyle(2);
}

void UploadProgressViewController::LoadView()
{
    // The base class has to load the view first, since the bar is placed by that view's bounds: in
    // a view of 400 by 800 it starts at 40, 400 and is 320 wide.
    host::ViewController::LoadView();
    const host::Rect bounds = GetView()->GetBounds();
    m_ProgressView = host::View::Make<host::ProgressView>(
        host::Rect{{bounds.size.width * 0.1, bounds.size.height * 0.5}, {bounds.size.width * 0.8, 4.0}});
    GetView()->AddSubview(m_ProgressView);
}

void UploadProgressViewController::DidSendBodyData(std::int64_t totalBytesSent, std::int64_t totalBytesExpectedToSend)
{
    // Bytes may be reported before the view is loaded; such a report is dropped and the next one
    // catches up, since the counts are totals.
    if (m_ProgressView == nullptr)
        return;
    // 50 of 200 bytes give 0.25. An unknown total, zero or negative, gives 0 instead of a division
    // by zero.
    const float progress =
        totalBytesExpectedToSend > 0 ? float(totalBytesSent) / float(totalBytesExpectedToSend) : 0.0f;
    m_ProgressView->SetProgress(progress, progress > m_ProgressView->GetProgress());
}

void GifUploadViewController::LoadView()
{
    // Loads the view and the bar before the logo is added. The image itself is set in
    // ViewWillAppear, each time the view is about to show.
    UploadProgressViewController::LoadView();
    const host::Rect bounds = GetView()->GetBounds();
    m_Logo = host::View::Make<host::ImageView>(
        host::Rect{{bounds.size.width * 0.25, bounds.size.height * 0.6}, {bounds.size.width * 0.5, 40.0}});
    GetView()->AddSubview(m_Logo);
}

void GifUploadViewController::ViewWillAppear(bool)
{
    if (m_Logo != nullptr)
        m_Logo->SetImageName(kLogoImageName);
}

// --- GifUpload -------------------------------------------------------------------------------

struct GifUpload::Reply : host::CollectedReply
{
};

GifUpload::GifUpload(GifUploadSettings settings, GifShareTexts texts)
    : m_Settings(std::move(settings)), m_Texts(std::move(texts))
{
}

GifUpload::~GifUpload() = default;

std::string GifUpload::Run(std::vector<std::uint8_t> gif, std::weak_ptr<host::ViewController> sheet)
{
    // Needs the object to be owned by a shared_ptr already. The posted closures hold their own
    // reference, so the upload outlives the caller's if necessary.
    std::shared_ptr<GifUpload> self = shared_from_this();
    // Views are made and shown on the main thread only.
    host::RunLoop::Main().DispatchAsync([self, gif = std::move(gif), sheet = std::move(sheet)]() mutable {
        self->Begin(std::move(gif), std::move(sheet));
    });
    // Close reads the result to choose between success and failure, so it is posted only after the
    // request chain has ended.
    WaitFor(m_ChainDone);
    host::RunLoop::Main().DispatchAsync([self] { self->Close(); });
    WaitFor(m_ClosingDone);
    std::lock_guard lock(m_Mutex);
    // A cancellation wins even when an address has already been stored.
    return m_Cancelled ? std::string() : m_GifURL;
}

void GifUpload::Begin(std::vector<std::uint8_t> gif, std::weak_ptr<host::ViewController> sheet)
{
    m_Sheet = std::move(sheet);
    // Made before anything can return early, because the progress callback and the closing steps
    // use it without a null check.
    m_UploadView = std::make_shared<GifUploadViewController>();
    {
        std::lock_guard lock(m_Mutex);
        // Cancel may have run before this block was reached. It has already set both stage flags,
        // so there is nothing to signal here.
        if (m_Cancelled)
            return;
    }
    // If the sheet is gone the upload goes on without a visible view; the closing steps test for a
    // presenter for that reason.
    if (std::shared_ptr<host::ViewController> sheet = m_Sheet.lock())
        sheet->PresentViewController(m_UploadView, true);
    // Checked after the view is presented, because CloseAfterFailure shows its alert over that
    // view.
    if (!m_Settings.IsConfigured())
    {
        PluginReport("The animated-image upload is not configured");
        SignalChain();
        return;
    }
    const std::string body = BuildGifUploadBody(m_Settings.apiKey, gif);
    Send(WithoutTrailingSlash(m_Settings.uploadEndpoint) + kUploadPath, "POST",
         std::vector<std::uint8_t>(body.begin(), body.end()), &GifUpload::UploadReplied);
}

void GifUpload::Send(const std::string& address, const std::string& method, std::vector<std::uint8_t> body,
                     void (GifUpload::*handler)(const Reply&))
{
    const std::optional<host::URL> url = host::URL::Parse(address);
    if (!url.has_value())
    {
        PluginReport("The animated-image service's address is not valid");
        SignalChain();
        return;
    }
    host::URLRequest request;
    request.url = *url;
    request.httpMethod = method;
    request.connectTimeLimit = kConnectTimeLimit;
    request.timeoutInterval = kTimeLimit;
    if (method == "POST")
    {
        request.headerFields.emplace_back("Content-Type", std::string("multipart/form-data; boundary=") + kBoundary);
        request.headerFields.emplace_back("Content-Length", std::to_string(body.size()));
        request.httpBody = std::move(body);
    }
    // The connection is given the collector, and this object holds the connection. Strong
    // references in the callbacks could close that ring and keep the upload alive, so they lock a
    // weak one when they run.
    std::weak_ptr<GifUpload> weak = weak_from_this();
    auto collector = std::make_shared<host::ReplyCollector>(
        kMaxReplyBytes, url->GetHost(),
        [weak](std::int64_t sent, std::int64_t expected) {
            // Delegate calls arrive on UploadQueue, while the view belongs to the main thread.
            host::RunLoop::Main().DispatchAsync([weak, sent, expected] {
                if (std::shared_ptr<GifUpload> self = weak.lock())
                    self->m_UploadView->DidSendBodyData(sent, expected);
            });
        },
        [weak, handler](host::CollectedReply collected) {
            host::RunLoop::Main().DispatchAsync([weak, handler, reply = Reply{std::move(collected)}] {
                if (std::shared_ptr<GifUpload> self = weak.lock())
                {
                    // Cleared before the handler runs, since the handler may call Send and store
                    // the next connection here. Clearing afterwards would drop that new request.
                    self->m_Connection = nullptr;
                    (self.get()->*handler)(reply);
                }
            });
        });
    m_Connection = host::URLConnection::Create(std::move(request), collector);
    // Set before Start, so that the first delegate call already goes to the queue.
    m_Connection->SetDelegateQueue(&UploadQueue());
    m_Connection->Start();
}

void GifUpload::UploadReplied(const Reply& reply)
{
    if (reply.failed)
    {
        // A transport error may quote the address it was fetching, and the lookup's address
        // contains the key.
        PluginReport("The GIF upload failed: %s", RedactSecrets(reply.error, m_Settings.apiKey).c_str());
        SignalChain();
        return;
    }
    PluginReport("Response: %d", reply.status);
    const std::string id = DataMember(reply.body, "id");
    // Ending the chain with m_GifURL still empty is how a failure is passed on to Close; there is
    // no separate error flag.
    if (id.empty())
    {
        SignalChain();
        return;
    }
    // The id comes from the reply, so it is encoded: a slash or question mark in it must not
    // change the path or start the query.
    Send(WithoutTrailingSlash(m_Settings.lookupEndpoint) + "/v1/gifs/" + host::PercentEncodedUnreserved(id) +
             "?api_key=" + host::PercentEncodedUnreserved(m_Settings.apiKey),
         "GET", {}, &GifUpload::LookupReplied);
}

void GifUpload::LookupReplied(const Reply& reply)
{
    if (reply.failed)
        PluginReport("The GIF lookup failed: %s", RedactSecrets(reply.error, m_Settings.apiKey).c_str());
    const std::string address = reply.failed ? std::string() : DataMember(reply.body, "url");
    if (!address.empty() && IsAllowedResult(address, m_Settings))
    {
        {
            // The address is stored before SignalChain, so it is in place once the worker wakes.
            // The lock is needed because Run reads it on the other thread.
            std::lock_guard lock(m_Mutex);
            m_GifURL = address;
        }
        PluginReport("Got a GIF URL: %s", RedactSecrets(address, m_Settings.apiKey).c_str());
    }
    else if (!address.empty())
    {
        PluginReport("The animated-image service answered an address that is not its own: it is not shared");
    }
    SignalChain();
}

void GifUpload::Close()
{
    std::string address;
    {
        // The address is copied and the lock released before going on. SignalClosing takes the
        // same non-recursive mutex, so calling it with the lock held would deadlock.
        std::lock_guard lock(m_Mutex);
        if (m_Cancelled)
            return;
        address = m_GifURL;
    }
    if (address.empty())
    {
        CloseAfterFailure();
        return;
    }
    // A view that is not presented has nothing to dismiss, so the stage is signalled directly.
    if (m_UploadView->GetPresentingViewController() == nullptr)
    {
        SignalClosing();
        return;
    }
    std::shared_ptr<GifUpload> self = shared_from_this();
    // Signalled from the completion, so Run returns after the dismissal and the next activity does
    // not meet a view still on its way out.
    m_UploadView->DismissViewController(true, [self] { self->SignalClosing(); });
}

void GifUpload::CloseAfterFailure()
{
    std::shared_ptr<GifUpload> self = shared_from_this();
    // Shared by the alert's button and the path without an alert. Presenters are looked up when it
    // runs, because the views may have changed while the alert was open. The upload view goes
    // first, then the sheet through its own presenter.
    const auto confirmed = [self] {
        if (self->m_UploadView->GetPresentingViewController() != nullptr)
            self->m_UploadView->DismissViewController(true);
        if (std::shared_ptr<host::ViewController> sheet = self->m_Sheet.lock())
            if (host::ViewController* presenter = sheet->GetPresentingViewController())
                presenter->DismissViewController(true);
        self->SignalClosing();
    };
    auto alert = std::make_shared<host::AlertController>(kFailureTitle, m_Texts.failureMessage);
    alert->AddAction({kConfirmTitle, host::AlertController::ActionStyle::Cancel, confirmed});
    if (m_UploadView->GetPresentingViewController() != nullptr)
        m_UploadView->PresentViewController(alert, true);
    // Without a presenter the alert was not shown and nobody can press its button, so its action
    // runs at once and releases the worker.
    if (alert->GetPresentingViewController() == nullptr)
        confirmed();
}

void GifUpload::Cancel()
{
    {
        // Both flags are set under one lock, so the worker passes whichever wait it is in and the
        // one after it. A second call finds m_Cancelled and does nothing.
        std::lock_guard lock(m_Mutex);
        if (m_Cancelled)
            return;
        m_Cancelled = true;
        m_ChainDone = true;
        m_ClosingDone = true;
    }
    m_Signal.notify_all();
    // Needs no lock: m_Connection is used on the main thread only.
    if (m_Connection != nullptr)
        m_Connection->Cancel();
    m_Connection = nullptr;
}

void GifUpload::SignalChain()
{
    {
        // The flag changes under the mutex, so the change cannot fall between the worker's test
        // and its sleep, where the notification would be lost.
        std::lock_guard lock(m_Mutex);
        m_ChainDone = true;
    }
    m_Signal.notify_all();
}

void GifUpload::SignalClosing()
{
    {
        std::lock_guard lock(m_Mutex);
        m_ClosingDone = true;
    }
    m_Signal.notify_all();
}

// `stage` refers to one of the two flags, not to a copy, and is read with the mutex held. The
// predicate covers a flag set before the wait began, as well as wakeups without a cause or for the
// other stage.
void GifUpload::WaitFor(const bool& stage)
{
    std::unique_lock lock(m_Mutex);
    m_Signal.wait(lock, [&] { return stage; });
}

}  // namespace NativePlugins
