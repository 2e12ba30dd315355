#pragma once
// The GIF sheet's posting activity ("tweetgif") and the compose view it
// opens: the tweet text (prefilled with the game's text), a small preview
// of the clip, a characters-remaining counter and an "Account" row for
// choosing among the account store's accounts (ConfigTableViewController).
// Post uploads the GIF (media upload), then posts a status update that
// carries the returned media id, under an uploading alert that shows the
// progress and can cancel; the activity ends with success or failure, a
// failure after an upload attempt first shown in an alert with the sheet's
// texts (GetShareGifTexts).
//
// States: waiting for accounts (the sheet has appeared) -> editing (the
// accounts are known; no accounts object: the sheet cancels itself) ->
// uploading media (the uploading alert) -> posting status -> reporting.
// Cancelling the upload in the alert drops the alert first, so the
// cancelled task ends without a failure alert.
//
// The requests are the host's (Platform/Host/SocialRequest.h): an outbox
// account's post lands in the outbox, a web account's goes to the
// configured end points (GifUploadSettings) with the configured token.
// Only the media id is reported. Closing the sheet cancels what runs.
//
// Contract: main thread; the account store and the requests answer on the
// main run loop.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Host/AccountStore.h"
#include "Platform/Host/ActivityViewController.h"
#include "Platform/Host/AlertController.h"
#include "Platform/Host/ComposeServiceViewController.h"
#include "Platform/Host/SocialRequest.h"
#include "Platform/Host/TableViewController.h"

namespace NativePlugins
{

class TweetGifComposeView;

class CustomTwitterGifShareActivity final : public host::Activity
{
public:
    static constexpr int kActivityCategory = 1;  // share
    static constexpr const char* kActivityType = "tweetgif";
    static constexpr const char* kActivityTitle = "Twitter";
    static constexpr const char* kActivityImage = "GifShare.bundle/twticon.png";

    std::string GetActivityType() const override { return kActivityType; }
    std::string GetActivityTitle() const override { return kActivityTitle; }
    std::string GetActivityImageName() const override { return kActivityImage; }
    bool CanPerformWithActivityItems(const std::vector<host::ActivityItem>&) override { return true; }
    void PrepareWithActivityItems(const std::vector<host::ActivityItem>& items) override;
    std::shared_ptr<host::ViewController> GetActivityViewController() override;
    // The compose view finishes the activity.
    void PerformActivity() override {}

    std::vector<std::uint8_t> gifData;
    std::string placeholder;
};

class ConfigTableViewControllerDelegate
{
public:
    virtual ~ConfigTableViewControllerDelegate() = default;
    virtual void DidSelectOptionAtIndexPath(host::IndexPath indexPath) = 0;
};

// The account list pushed from the "Account" row.
class ConfigTableViewController final : public host::TableViewController
{
public:
    void ViewDidLoad() override;
    void DidReceiveMemoryWarning() override;
    int NumberOfSections() override { return 1; }
    int NumberOfRowsInSection(int section) override { return int(accounts.size()); }
    std::shared_ptr<host::TableViewCell> CellForRow(host::IndexPath indexPath) override;
    void DidSelectRow(host::IndexPath indexPath) override;

    std::vector<host::Account> accounts;
    // Weak: the compose view holds this list while it is pushed.
    std::weak_ptr<ConfigTableViewControllerDelegate> delegate;
};

class TweetGifComposeView final : public host::ComposeServiceViewController, public ConfigTableViewControllerDelegate
{
public:
    static constexpr int kMaxCharacters = 110;
    static constexpr const char* kAccountTitle = "Account";

    bool PrefersStatusBarHidden() override { return true; }
    void ViewWillAppear(bool animated) override;
    void DidSelectOptionAtIndexPath(host::IndexPath indexPath) override;
    void PresentationAnimationDidFinish() override;
    std::shared_ptr<host::View> LoadPreviewView() override;
    void DidSelectPost() override;
    void DidSelectCancel() override;
    void Finish(bool success);
    bool IsContentValid() override;
    void TextViewDidChange(host::TextView& textView) override;
    std::vector<std::shared_ptr<host::ComposeSheetConfigurationItem>> ConfigurationItems() override;
    void ViewDidDisappear(bool animated) override;

    std::shared_ptr<host::ComposeSheetConfigurationItem> changeAccountItem;
    std::weak_ptr<CustomTwitterGifShareActivity> tweetActivity;
    // Nullopt until access is granted.
    std::optional<std::vector<host::Account>> accounts;
    std::optional<host::Account> chosenAccount;
    std::shared_ptr<host::AlertController> uploadingAlertView;

private:
    void UploadReplied(const host::PostReply& reply, const std::string& text);
    void Report(bool success);
    std::shared_ptr<TweetGifComposeView> Self();

    host::AccountStore m_AccountStore;
    std::shared_ptr<host::PostTask> m_Task;
};

}  // namespace NativePlugins
