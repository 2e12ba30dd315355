#pragma once
// The animated-image upload behind the GIF sheet's Facebook and Weibo
// activities: the clip goes to the animated-image hosting service in one
// multipart POST, a lookup by the new item's id gives the hosted copy's
// address, and that address is what the activity receives.
//
// Stages (GifUpload::Run, on the sheet's worker thread, which blocks):
//   uploading    the upload view (GifUploadViewController) is presented
//                over the sheet and the POST runs; its progress bar follows
//                the bytes sent
//   looking up   a reply with data.id: GET <lookup>/v1/gifs/<id>?api_key=..
//   closing      success: the upload view is dismissed. Failure (a
//                transport error, no data.id, a failed lookup, no data.url
//                or one that is not allowed): an alert "Failed to upload
//                GIF" with the sheet's failure message and "OK", whose
//                press dismisses the upload view and then the sheet
//   done         Run returns the address, or empty after a failure
// All network callbacks and all view work run on the main run loop; the
// main thread never waits for Run. Only the JSON content decides, not the
// HTTP status.
//
// Settings: the upload endpoint, the lookup endpoint (base addresses) and
// the API key, from "<application folders root>/Settings/network.json"
// ({"gifUploadURL": .., "gifLookupURL": .., "gifAPIKey": ..}; used only
// when the file is the user's own and readable by nobody else, as 0600)
// and, over it, the environment's OMBRA_GIF_UPLOAD_URL, OMBRA_GIF_LOOKUP_URL
// and OMBRA_GIF_API_KEY. The same file and OMBRA_POST_* variables give the
// tweet compose view's end points and token ("mediaUploadURL",
// "statusUpdateURL", "postingToken"). Empty by default: the upload is then not
// configured and the sheet does not offer its activities.
//
// Safety:
// - Endpoints must be https (plain http only to 127.0.0.1, and only while
//   SetLoopbackHttpAllowed holds: tests). The key is letters and digits.
// - 15 s to connect, 120 s for each request; replies over 64 KiB fail;
//   redirects to another host are not followed; Cancel (the sheet closed)
//   stops the request at once and Run returns empty.
// - Only an https address (http on the loopback host under the same test
//   flag) on the domain of a configured endpoint reaches the activity.
// - The key never appears in a report: reports name the status, never a
//   request's address, and error texts lose any "api_key=..." and the key.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Host/Controls.h"
#include "Platform/Host/ViewController.h"

namespace host
{
class URLConnection;
}  // namespace host

namespace NativePlugins
{

// The display texts of one GIF share.
struct GifShareTexts
{
    std::string cancelTitle;
    std::string dismissTitle;
    std::string failureTitle;
    std::string failureMessage;
};

struct GifUploadSettings
{
    std::string uploadEndpoint;
    std::string lookupEndpoint;
    std::string apiKey;

    // Both endpoints allowed addresses and the key letters and digits.
    bool IsConfigured() const;
};

GifUploadSettings LoadGifUploadSettings();

// The tweet compose view's end points (base addresses) and the bearer token
// its web accounts post with.
struct TweetPostSettings
{
    std::string mediaUploadEndpoint = "https://upload.twitter.com";
    std::string statusUpdateEndpoint = "https://api.twitter.com";
    std::string token;
};
TweetPostSettings LoadTweetPostSettings();
void SetTweetPostSettingsOverride(std::optional<TweetPostSettings> settings);
// Tests: settings in place of the file and the environment (nullopt: back
// to them), and plain http to 127.0.0.1.
void SetGifUploadSettingsOverride(std::optional<GifUploadSettings> settings);
void SetLoopbackHttpAllowed(bool allowed);

// The upload request's body for the key and the GIF's bytes.
std::string BuildGifUploadBody(const std::string& apiKey, const std::vector<std::uint8_t>& gif);
// A base address (trailing slashes dropped) and a path.
std::string EndpointAddress(const std::string& base, const char* path);
// `text` without "api_key=<value>" and without the key itself.
std::string RedactSecrets(std::string text, const std::string& apiKey);

// The upload progress views: a progress bar that follows the bytes sent,
// moving forward animated and back without animation.
class UploadProgressViewController : public host::ViewController
{
public:
    // Null until the view is loaded.
    host::ProgressView* GetProgressView() const { return m_ProgressView.get(); }
    // p = sent / expected when expected > 0, else 0.
    void DidSendBodyData(std::int64_t totalBytesSent, std::int64_t totalBytesExpectedToSend);

protected:
    UploadProgressViewController();
    void LoadView() override;

private:
    std::shared_ptr<host::ProgressView> m_ProgressView;
};

// The view of this upload, with the service's attribution logo.
class GifUploadViewController final : public UploadProgressViewController
{
public:
    static constexpr const char* kLogoImageName = "GifShare.bundle/Poweredby_640px-White_HorizLogo.png";

    GifUploadViewController() = default;
    host::ImageView* GetLogoImageView() const { return m_Logo.get(); }
    void ViewWillAppear(bool animated) override;

protected:
    void LoadView() override;

private:
    std::shared_ptr<host::ImageView> m_Logo;
};

// The view of the tweet compose view's upload.
class UploadingIndicatorViewController final : public UploadProgressViewController
{
public:
    UploadingIndicatorViewController() = default;
};

class GifUpload : public std::enable_shared_from_this<GifUpload>
{
public:
    static constexpr const char* kBoundary = "65013448585173873318825823270";
    static constexpr const char* kUploadPath = "/v1/gifs";
    static constexpr const char* kFailureTitle = "Failed to upload GIF";
    static constexpr const char* kConfirmTitle = "OK";
    static constexpr std::size_t kMaxReplyBytes = 64 * 1024;
    static constexpr double kConnectTimeLimit = 15.0;
    static constexpr double kTimeLimit = 120.0;

    GifUpload(GifUploadSettings settings, GifShareTexts texts);
    ~GifUpload();

    // Worker thread: the whole upload; the hosted copy's address or empty.
    std::string Run(std::vector<std::uint8_t> gif, std::weak_ptr<host::ViewController> sheet);
    // Main thread: the sheet went away; Run returns empty soon.
    void Cancel();

    // Main thread: the view this upload shows (null before Run).
    GifUploadViewController* GetUploadView() const { return m_UploadView.get(); }

private:
    struct Reply;
    void Begin(std::vector<std::uint8_t> gif, std::weak_ptr<host::ViewController> sheet);
    void Send(const std::string& address, const std::string& method, std::vector<std::uint8_t> body,
              void (GifUpload::*handler)(const Reply&));
    void UploadReplied(const Reply& reply);
    void LookupReplied(const Reply& reply);
    void Close();
    void CloseAfterFailure();
    void SignalChain();
    void SignalClosing();
    void WaitFor(const bool& stage);

    const GifUploadSettings m_Settings;
    const GifShareTexts m_Texts;
    // Main thread: the sheet, the upload view (made when the upload
    // begins) and the running request.
    std::weak_ptr<host::ViewController> m_Sheet;
    std::shared_ptr<GifUploadViewController> m_UploadView;
    std::shared_ptr<host::URLConnection> m_Connection;
    // Guarded by m_Mutex: the two stages the worker waits for, the
    // cancellation and the result.
    std::mutex m_Mutex;
    std::condition_variable m_Signal;
    bool m_ChainDone = false;
    bool m_ClosingDone = false;
    bool m_Cancelled = false;
    std::string m_GifURL;
};

}  // namespace NativePlugins
