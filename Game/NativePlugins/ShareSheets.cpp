/*
 * Presents two share sheets over the root view controller, one for picture bytes and one for a GIF
 * file, with at most one of each kind open. A shared context holds the picture sheet until it
 * completes or fails to appear. ShareGif works on a temporary copy of the clip, which an item
 * provider reads when an activity asks for it, giving either the GIF bytes or the URL of an
 * uploaded copy. Completion or a failed presentation removes that copy and lets the next GIF sheet
 * open.
 */
#include "Game/NativePlugins/ShareSheets.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Game/NativePlugins/PluginReport.h"
#include "Game/NativePlugins/PluginViews.h"
#include "Game/NativePlugins/TweetGifCompose.h"
#include "Platform/Host/ComposeServiceViewController.h"
#include "Platform/Host/Device.h"
#include "Platform/Host/Foundation/URL.h"
#include "Platform/Host/Screen.h"
#include "Platform/System/PlatformSystem.h"
#include "Platform/System/StoredFiles.h"

// Index:
//   the picture sheet    ActivityViewController, ActivityContext
//   the GIF sheet        MyUIActivityViewController, GifItemProvider, the temporary copy
//   entries

namespace NativePlugins
{

namespace
{
// The largest clip a sheet copies and reads.
constexpr std::size_t kMaxGifBytes = 256u * 1024u * 1024u;
constexpr uint32_t kArrowDown = 2;
constexpr int kPopoverPresentation = 7;

// Anchors a sheet's popover at the bottom centre of the main screen, on the
// game's view, pointing down.
void AnchorAtBottomCentre(host::ActivityViewController& sheet)
{
    host::ActivityViewController::PopoverPresentation& popover = sheet.GetPopoverPresentation();
    const host::Screen* screen = host::Screen::Main();
    const host::Size size = screen != nullptr ? screen->GetBounds().size : host::Size{};
    popover.sourceView = GetRootView();
    // An empty rectangle in the middle of the bottom edge: a 1024 x 768 screen gives the point
    // (512, 768).
    popover.sourceRect = host::Rect{{size.width / 2.0, size.height}, {0.0, 0.0}};
    popover.permittedArrowDirections = kArrowDown;
}

// Presents over the root view controller; false when it could not be.
bool PresentOverRoot(const std::shared_ptr<host::ViewController>& sheet)
{
    host::ViewController* root = GetRootViewController();
    if (root == nullptr)
        return false;
    root->PresentViewController(sheet, true);
    // The presenter recorded on the sheet tells whether the request took effect, so a root
    // controller alone does not count as success.
    return sheet->GetPresentingViewController() != nullptr;
}
}  // namespace

// --- the picture sheet -----------------------------------------------------------------------

bool ActivityViewController::ShouldExcludeActivityType(const std::string& activityType)
{
    // Adds two refusals to those of the base class, which is still asked about every other type.
    return activityType == host::kActivityTypeRemindersExtension || activityType == host::kActivityTypeNotesExtension ||
           host::ActivityViewController::ShouldExcludeActivityType(activityType);
}

bool ActivityContext::ShareImage(std::vector<std::uint8_t> item)
{
    // The held sheet doubles as the open flag, so a second request is refused until
    // DismissController or a failed presentation clears it.
    if (m_Sheet != nullptr)
        return false;
    std::vector<host::ActivityItemSource> items;
    items.emplace_back(host::ActivityItem::Data(std::move(item), host::kTypeIdentifierPNG));
    auto sheet = std::make_shared<ActivityViewController>(std::move(items));
    sheet->SetExcludedActivityTypes({host::kActivityTypeMail, host::kActivityTypePrint,
                                     host::kActivityTypeAssignToContact, host::kActivityTypeAirDrop});
    // Captures the bare context pointer, so the context has to outlive the sheet; the shared one
    // is never deleted.
    sheet->SetCompletionHandler([this](const std::string&, bool) { DismissController(); });
    sheet->SetModalPresentationStyle(kPopoverPresentation);
    AnchorAtBottomCentre(*sheet);
    // Stored before presenting, so that a completion during the presentation finds a sheet to
    // dismiss. It must be cleared again on failure, or every later request would be refused.
    m_Sheet = sheet;
    if (!PresentOverRoot(sheet))
    {
        PluginReport("The share sheet cannot be shown: there is no free root view controller");
        m_Sheet = nullptr;
        return false;
    }
    return true;
}

bool ActivityContext::DismissController()
{
    if (m_Sheet == nullptr)
        return false;
    // Moving the pointer out empties the member before the dismissal, so a nested call from the
    // completion handler returns false at once. The local pointer keeps the sheet alive until the
    // dismissal call has returned.
    const std::shared_ptr<ActivityViewController> sheet = std::move(m_Sheet);
    if (host::ViewController* presenter = sheet->GetPresentingViewController())
        presenter->DismissViewController(true);
    return true;
}

ActivityContext& SharedActivityContext()
{
    static ActivityContext& s_Context = *new ActivityContext;
    return s_Context;
}

// --- the GIF sheet ---------------------------------------------------------------------------

namespace
{
GifShareTexts s_ShareGifTexts;
bool s_GifSheetOpen = false;

// These activities receive a web address instead of GIF data. The exclusion test, the type
// identifier and Item all rely on this one answer and have to agree.
bool IsUploadActivity(const std::string& activityType)
{
    return activityType == host::kActivityTypePostToFacebook || activityType == host::kActivityTypePostToWeibo;
}

// A private copy of the clip in the caches folder (or the temporary
// folder); empty with a report when it cannot be made.
std::string CopyToTemporaryFile(const std::string& source)
{
    std::string bytes;
    std::string error;
    // The whole clip is held in memory while it is copied, which the size limit keeps bounded.
    if (ReadFileBounded(source, kMaxGifBytes, bytes, error) != StoredFileRead::Read)
    {
        PluginReport("The GIF to share cannot be read: %s", error.c_str());
        return std::string();
    }
    std::string folder = GetCachesFolder();
    if (folder.empty())
    {
        const char* temporary = std::getenv("TMPDIR");
        // TMPDIR counts only as an absolute path, so the copy never lands relative to the working
        // directory.
        folder = temporary != nullptr && *temporary == '/' ? temporary : "/tmp";
    }
    std::string path = folder + "/share-XXXXXX.gif";
    // Replaces the six X characters in place with a unique name and creates the file, so the path
    // changes here. The 4 is the length of ".gif", which has to stay at the end; a different
    // suffix needs a different number.
    const int fd = mkstemps(path.data(), 4);
    if (fd < 0)
    {
        PluginReport("The GIF to share cannot be copied: %s", std::strerror(errno));
        return std::string();
    }
    std::size_t written = 0;
    // One write may take fewer bytes than offered: of 10 bytes the first call may store 6, and the
    // next then starts at offset 6 with 4 to go. An interrupted call is repeated, while any other
    // error or a zero result ends the loop short.
    while (written < bytes.size())
    {
        const ssize_t step = write(fd, bytes.data() + written, bytes.size() - written);
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            break;
        written += std::size_t(step);
    }
    // The result of close counts too, since some file systems report a failed write only there.
    const bool closed = close(fd) == 0;
    if (written != bytes.size() || !closed)
    {
        PluginReport("The GIF to share cannot be copied: %s", std::strerror(errno));
        // Removes the partial copy, so a truncated clip is neither shared nor left behind.
        unlink(path.c_str());
        return std::string();
    }
    return path;
}

std::string Text(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}
}  // namespace

// Works as a list of what may appear: a type missing from kShown is refused, so a new activity has
// to be added there. Unlike the picture sheet, it does not ask the base class.
bool MyUIActivityViewController::ShouldExcludeActivityType(const std::string& activityType)
{
    static constexpr const char* kShown[] = {
        host::kActivityTypeMessengerExtension, host::kActivityTypePostToWeibo, host::kActivityTypePostToTencentWeibo,
        host::kActivityTypePostToFacebook,     kTweetGifActivityType,          host::kActivityTypeCopyToPasteboard,
        host::kActivityTypeSaveToCameraRoll,   host::kActivityTypeMessage,
    };
    const bool shown =
        std::any_of(std::begin(kShown), std::end(kShown), [&](const char* type) { return activityType == type; });
    if (!shown)
        return true;
    // The web activities get an uploaded copy: only when there is a service.
    return IsUploadActivity(activityType) && !LoadGifUploadSettings().IsConfigured();
}

// The base class is initialised first and so reads filePath before it is moved into m_FilePath.
// The upload takes m_Texts and not the emptied parameter, which requires m_Texts to be declared
// ahead of m_Upload.
GifItemProvider::GifItemProvider(std::string filePath, GifShareTexts texts)
    : host::ActivityItemProvider(host::ActivityItem::URL(host::URL::FileURLWithPath(filePath).GetAbsoluteString())),
      m_FilePath(std::move(filePath)), m_Texts(std::move(texts)),
      m_Upload(std::make_shared<GifUpload>(LoadGifUploadSettings(), m_Texts))
{
}

// The upload activities get a URL, so no GIF data type is named for them.
std::string GifItemProvider::DataTypeIdentifierForActivityType(const std::string& activityType)
{
    return IsUploadActivity(activityType) ? std::string() : std::string(host::kTypeIdentifierGIF);
}

// Chooses by the activity that asks: the messenger extension gets the placeholder, which is the
// copy's file URL, the upload activities get a web URL and the others the GIF bytes. The file is
// read only now, so the temporary copy must still exist. A failed read or upload gives an empty
// item.
host::ActivityItem GifItemProvider::Item()
{
    const std::string& type = GetActivityType();
    if (type == host::kActivityTypeMessengerExtension)
        return GetPlaceholderItem();
    std::string bytes;
    std::string error;
    if (ReadFileBounded(m_FilePath, kMaxGifBytes, bytes, error) != StoredFileRead::Read)
    {
        PluginReport("The GIF to share cannot be read: %s", error.c_str());
        return host::ActivityItem{};
    }
    std::vector<std::uint8_t> gif(bytes.begin(), bytes.end());
    if (!IsUploadActivity(type))
        return host::ActivityItem::Data(std::move(gif), host::kTypeIdentifierGIF);
    m_GifURL = m_Upload->Run(std::move(gif), m_Sheet);
    return m_GifURL.empty() ? host::ActivityItem{} : host::ActivityItem::URL(m_GifURL);
}

void GifItemProvider::Cancel()
{
    m_Upload->Cancel();
}

const GifShareTexts& GetShareGifTexts()
{
    return s_ShareGifTexts;
}

bool IsGifSheetOpen()
{
    return s_GifSheetOpen;
}

}  // namespace NativePlugins

// --- entries ---------------------------------------------------------------------------------

using namespace NativePlugins;

extern "C" std::int32_t ShareImage(const std::uint8_t* bytes, std::int32_t length)
{
    // Null is accepted only with length 0, which passes an empty item on. A negative length has to
    // be stopped here because the range built below would end before it starts.
    if (length < 0 || (bytes == nullptr && length != 0))
    {
        PluginReport("ShareImage: %d bytes at %p cannot be shared", length, static_cast<const void*>(bytes));
        return 0;
    }
    std::vector<std::uint8_t> item(bytes, bytes + length);
    return SharedActivityContext().ShareImage(std::move(item)) ? 1 : 0;
}

extern "C" std::int32_t CanShareImage()
{
    return SharedActivityContext().CanShareImage() ? 1 : 0;
}

extern "C" std::int32_t ShareGif(const char* gifPath, const char* tweetText, const char* cancelTitle,
                                 const char* dismissTitle, const char* failureTitle, const char* failureMessage)
{
    // Stored ahead of the checks, so even a refused call replaces the texts GetShareGifTexts
    // returns. A sheet already open is unaffected, as its provider was given its own copy.
    s_ShareGifTexts = GifShareTexts{Text(cancelTitle), Text(dismissTitle), Text(failureTitle), Text(failureMessage)};
    if (s_GifSheetOpen)
    {
        PluginReport("ShareGif: a GIF share sheet is open already");
        return 0;
    }
    if (gifPath == nullptr || *gifPath == '\0')
    {
        PluginReport("ShareGif: no GIF file was given");
        return 0;
    }
    // With a private copy the game may overwrite or delete its own file while the sheet is open.
    const std::string copy = CopyToTemporaryFile(gifPath);
    if (copy.empty())
        return 0;
    auto provider = std::make_shared<GifItemProvider>(copy, s_ShareGifTexts);
    std::vector<std::shared_ptr<host::Activity>> activities;
    // The tweet activity is offered only when the Twitter compose service is available; otherwise
    // the sheet gets no custom activity.
    if (host::ComposeServiceViewController::IsAvailableForServiceType(host::kServiceTypeTwitter))
    {
        auto tweet = std::make_shared<CustomTwitterGifShareActivity>();
        tweet->placeholder = Text(tweetText);
        activities.push_back(std::move(tweet));
    }
    auto sheet = std::make_shared<MyUIActivityViewController>(std::vector<host::ActivityItemSource>{provider},
                                                              std::move(activities));
    // The sheet is built from the provider, so the link back can only be made afterwards.
    provider->SetViewController(sheet);
    sheet->SetExcludedActivityTypes({host::kActivityTypeAirDrop, host::kActivityTypePostToTwitter,
                                     host::kActivityTypePrint, host::kActivityTypeAddToReadingList,
                                     host::kActivityTypeAssignToContact});
    // Only this idiom gets the popover style and its anchor; on others the sheet keeps its default
    // presentation.
    if (host::Device::Current().GetUserInterfaceIdiom() == 1)
    {
        sheet->SetModalPresentationStyle(kPopoverPresentation);
        AnchorAtBottomCentre(*sheet);
    }
    // The path is captured by value, because the handler can run long after ShareGif has returned.
    sheet->SetCompletionHandler([copy](const std::string&, bool) {
        unlink(copy.c_str());
        s_GifSheetOpen = false;
    });
    // Set before presenting: if the sheet completed during the call, setting it afterwards would
    // leave the flag on and block every later GIF sheet.
    s_GifSheetOpen = true;
    if (!PresentOverRoot(sheet))
    {
        PluginReport("The share sheet cannot be shown: there is no free root view controller");
        // A sheet that never appeared cannot be counted on to run its completion handler, so the
        // same clean-up is done here.
        unlink(copy.c_str());
        s_GifSheetOpen = false;
    }
    // Every path answers 0, also when the sheet is up; IsGifSheetOpen tells the two apart.
    return 0;
}
