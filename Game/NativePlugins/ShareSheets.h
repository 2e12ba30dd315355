#pragma once
// The share sheets of the game's native plug-in: a picture (ShareImage, over
// ActivityContext) and a recorded clip as a GIF (ShareGif, with a
// GifItemProvider that hands each activity the clip in the form it takes).
// The sheets are the host's (Platform/Host/ActivityViewController.h): on
// this machine every activity puts what it receives into the outbox.
//
// Picture sheet (ActivityContext): one at a time. ShareImage copies the
// bytes and opens a sheet (1) unless one is open (0); CanShareImage says
// whether none is; the sheet's completion, whatever the outcome, closes it
// (DismissController). The reminders and notes extensions never show, and
// mail, print, assign to contact and AirDrop are excluded.
//
// GIF sheet (ShareGif, always 0): the sheet shows only the messenger
// extension (which gets the file's address), message, copy and save (the
// file's bytes), and Facebook and Weibo (the address of a copy uploaded to
// the animated-image service, or nothing when the upload fails:
// GifUpload.h), these two only when the upload is configured, and, when the
// host's compose service is available, the game's posting activity
// ("tweetgif": TweetGifCompose.h), prefilled with the tweet text.
// - Each ShareGif shares its own temporary copy of the file (0600, in the
//   caches folder), deleted when its sheet completes, so the game may write
//   its next clip over the path at once; while a GIF sheet is open another
//   ShareGif is refused (reported, nothing opens).
// - The four display texts of the last call stay readable (GetShareGifTexts);
//   each sheet keeps its own copy for its upload's alert.
// - A sheet that cannot be presented (no root view controller, or the root
//   already presents something) is not kept: the call answers as refused.
//
// Contract: main thread, except GifItemProvider::Item (the sheet's worker).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Game/NativePlugins/GifUpload.h"
#include "Platform/Host/ActivityViewController.h"

namespace NativePlugins
{

// The picture sheet: hides the reminders and notes extensions as well.
class ActivityViewController final : public host::ActivityViewController
{
public:
    using host::ActivityViewController::ActivityViewController;
    bool ShouldExcludeActivityType(const std::string& activityType) override;
};

class ActivityContext
{
public:
    bool ShareImage(std::vector<std::uint8_t> item);
    bool CanShareImage() const { return m_Sheet == nullptr; }
    bool DismissController();
    ActivityViewController* GetSheet() const { return m_Sheet.get(); }

private:
    std::shared_ptr<ActivityViewController> m_Sheet;
};

ActivityContext& SharedActivityContext();

// The GIF sheet: shows only the activities listed above.
class MyUIActivityViewController final : public host::ActivityViewController
{
public:
    static constexpr const char* kTweetGifActivityType = "tweetgif";

    using host::ActivityViewController::ActivityViewController;
    bool ShouldExcludeActivityType(const std::string& activityType) override;
    bool PrefersStatusBarHidden() override { return true; }
};

class GifItemProvider final : public host::ActivityItemProvider
{
public:
    GifItemProvider(std::string filePath, GifShareTexts texts);
    const std::string& GetFilePath() const { return m_FilePath; }
    // The address of the uploaded copy (worker thread; empty for none).
    const std::string& GetGifURL() const { return m_GifURL; }
    GifUpload& GetUpload() const { return *m_Upload; }
    void SetViewController(const std::shared_ptr<host::ActivityViewController>& sheet) { m_Sheet = sheet; }

    host::ActivityItem Item() override;
    std::string DataTypeIdentifierForActivityType(const std::string& activityType) override;
    void Cancel() override;

private:
    std::string m_FilePath;
    GifShareTexts m_Texts;
    std::string m_GifURL;
    std::weak_ptr<host::ActivityViewController> m_Sheet;
    // Made with the provider: the upload runs on the worker, Cancel comes
    // from the main thread.
    const std::shared_ptr<GifUpload> m_Upload;
};

// The texts of the last ShareGif.
const GifShareTexts& GetShareGifTexts();
// Whether a GIF sheet is open.
bool IsGifSheetOpen();

}  // namespace NativePlugins

extern "C"
{
    std::int32_t ShareImage(const std::uint8_t* bytes, std::int32_t length);
    std::int32_t CanShareImage();
    std::int32_t ShareGif(const char* gifPath, const char* tweetText, const char* cancelTitle, const char* dismissTitle,
                          const char* failureTitle, const char* failureMessage);

}  // extern "C"
