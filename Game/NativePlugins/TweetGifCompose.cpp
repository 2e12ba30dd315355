/*
 * Shares a GIF with a tweet text in two chained requests: the media upload, whose reply yields a
 * media id, then a status update that names that id. The activity holds the clip and the prefilled
 * text, and the compose view reaches it through a weak pointer. DidSelectPost starts the upload,
 * UploadReplied the update, and each failure or answer goes through Finish to Report, which ends
 * the activity. The callbacks capture weak pointers, so a closed view is not kept alive by a
 * pending answer. m_Task holds the request under way and uploadingAlertView the alert shown
 * meanwhile; Finish clears both.
 */
#include "Game/NativePlugins/TweetGifCompose.h"

#include <rapidjson/document.h>

#include "Game/NativePlugins/GifUpload.h"
#include "Game/NativePlugins/PluginReport.h"
#include "Game/NativePlugins/ShareSheets.h"
#include "Platform/Host/Controls.h"
#include "Platform/Host/Foundation/RunLoop.h"

// Index:
//   the activity
//   the account list
//   the compose view     members in the order of its life: appearing,
//                        accounts, preview, posting, finishing, content, rows

namespace NativePlugins
{

namespace
{
constexpr int kOverCurrentContext = 6;
constexpr double kPreviewScale = 4.0;
constexpr double kPreviewSize = 20.0;

// The "media_id_string" of an upload reply; empty when there is none.
std::string MediaIdOf(const std::string& body)
{
    // The body is parsed by length, so it needs no terminating zero. The string form of the id is
    // required: {"media_id_string":"12"} gives "12", while {"media_id_string":12} gives the empty
    // string, as do broken JSON and a reply that is not an object. UploadReplied takes an empty
    // result as a failed upload.
    rapidjson::Document document;
    document.Parse(body.data(), body.size());
    if (document.HasParseError() || !document.IsObject())
        return std::string();
    const auto member = document.FindMember("media_id_string");
    if (member == document.MemberEnd() || !member->value.IsString())
        return std::string();
    return std::string(member->value.GetString(), member->value.GetStringLength());
}
}  // namespace

// --- the activity ----------------------------------------------------------------------------

void CustomTwitterGifShareActivity::PrepareWithActivityItems(const std::vector<host::ActivityItem>& items)
{
    // The last item of a kind wins: with two Data items the second is the clip that gets posted.
    // Other kinds are skipped, and a kind that does not occur leaves its member as it was.
    for (const host::ActivityItem& item : items)
    {
        if (item.kind == host::ActivityItem::Kind::Data)
            gifData = item.data;
        else if (item.kind == host::ActivityItem::Kind::Text)
            placeholder = item.text;
    }
}

std::shared_ptr<host::ViewController> CustomTwitterGifShareActivity::GetActivityViewController()
{
    auto compose = std::make_shared<TweetGifComposeView>();
    compose->SetModalPresentationStyle(kOverCurrentContext);
    // shared_from_this needs the activity to be owned by a shared_ptr already. The view stores the
    // result weakly, so it does not own the activity that made it.
    compose->tweetActivity = std::static_pointer_cast<CustomTwitterGifShareActivity>(shared_from_this());
    compose->GetTextView()->SetText(placeholder);
    return compose;
}

// --- the account list ------------------------------------------------------------------------

void ConfigTableViewController::ViewDidLoad()
{
    host::TableViewController::ViewDidLoad();
    GetTableView()->SetAlpha(0.5);
}

void ConfigTableViewController::DidReceiveMemoryWarning()
{
    host::TableViewController::DidReceiveMemoryWarning();
}

std::shared_ptr<host::TableViewCell> ConfigTableViewController::CellForRow(host::IndexPath indexPath)
{
    auto cell = host::View::Make<host::TableViewCell>(host::TableViewCell::Style::Default, "Cell");
    // A row outside the accounts still gets a cell, just without texts.
    if (indexPath.row >= 0 && size_t(indexPath.row) < accounts.size())
    {
        cell->text = "@" + accounts[size_t(indexPath.row)].userName;
        cell->detailText = accounts[size_t(indexPath.row)].fullName;
    }
    return cell;
}

void ConfigTableViewController::DidSelectRow(host::IndexPath indexPath)
{
    // The delegate is the compose view. If it has gone by the time of the tap, the choice is
    // dropped.
    if (std::shared_ptr<ConfigTableViewControllerDelegate> target = delegate.lock())
        target->DidSelectOptionAtIndexPath(indexPath);
}

// --- the compose view ------------------------------------------------------------------------

std::shared_ptr<TweetGifComposeView> TweetGifComposeView::Self()
{
    return std::static_pointer_cast<TweetGifComposeView>(shared_from_this());
}

void TweetGifComposeView::ViewWillAppear(bool animated)
{
    host::ComposeServiceViewController::ViewWillAppear(animated);
    // The text is read from the activity again, so items prepared after the view was made still
    // count. Each appearance resets the text to the placeholder.
    if (std::shared_ptr<CustomTwitterGifShareActivity> activity = tweetActivity.lock())
        GetTextView()->SetText(activity->placeholder);
}

void TweetGifComposeView::DidSelectOptionAtIndexPath(host::IndexPath indexPath)
{
    // The row was picked in a list copied when the "Account" row was built, so it is checked
    // against the accounts held now. The choice is stored before the reload because
    // ConfigurationItems takes the shown name from chosenAccount.
    if (accounts.has_value() && indexPath.row >= 0 && size_t(indexPath.row) < accounts->size())
        chosenAccount = (*accounts)[size_t(indexPath.row)];
    PopConfigurationViewController();
    ReloadConfigurationItems();
}

void TweetGifComposeView::PresentationAnimationDidFinish()
{
    std::weak_ptr<TweetGifComposeView> weak = Self();
    m_AccountStore.RequestAccessToAccountsWithType(
        host::kAccountTypeIdentifierTwitter, [weak](bool granted, const std::string&) {
            // The views are touched on the main run loop only.
            host::RunLoop::Main().DispatchAsync([weak, granted] {
                std::shared_ptr<TweetGifComposeView> self = weak.lock();
                if (self == nullptr)
                    return;
                if (granted)
                {
                    // The last account of the list is preselected: of three accounts, the one at
                    // index 2. An empty list keeps the sheet open, but without a chosen account
                    // IsContentValid stays false.
                    self->accounts = self->m_AccountStore.AccountsWithAccountType(host::kAccountTypeIdentifierTwitter);
                    if (!self->accounts->empty())
                        self->chosenAccount = self->accounts->back();
                }
                // Only refused access leaves accounts without a value; an empty list does not
                // count as missing.
                if (!self->accounts.has_value())
                {
                    self->Cancel();
                    return;
                }
                // Checked again now because the check made as the sheet appeared ran without a
                // chosen account.
                self->ValidateContent();
                self->ReloadConfigurationItems();
            });
        });
    // Counts the prefilled text at once. IsContentValid is false as long as no remaining count has
    // been set.
    TextViewDidChange(*GetTextView());
    host::ComposeServiceViewController::PresentationAnimationDidFinish();
}

std::shared_ptr<host::View> TweetGifComposeView::LoadPreviewView()
{
    auto preview = host::View::Make<host::ImageView>(host::Rect{{0.0, 0.0}, {kPreviewSize, kPreviewSize}});
    // Without the activity there is no clip, and the preview stays an empty image view.
    if (std::shared_ptr<CustomTwitterGifShareActivity> activity = tweetActivity.lock())
        preview->SetImageData(activity->gifData, kPreviewScale);
    return preview;
}

void TweetGifComposeView::DidSelectPost()
{
    std::shared_ptr<CustomTwitterGifShareActivity> activity = tweetActivity.lock();
    // Nothing has been presented yet at this point, so Finish goes straight to Report and shows no
    // failure alert.
    if (activity == nullptr || !chosenAccount.has_value())
    {
        Finish(false);
        return;
    }
    const TweetPostSettings settings = LoadTweetPostSettings();
    host::SocialRequest upload(host::kServiceTypeTwitter, "POST",
                               EndpointAddress(settings.mediaUploadEndpoint, host::kMediaUploadPath));
    upload.AddMultipartData(activity->gifData, "media", "image/gif", "tmp.gif");
    upload.SetAccount(*chosenAccount);
    upload.SetBearerToken(settings.token);
    // The text is copied now and travels with the callback, so the status update posts what stood
    // in the view when Post was tapped, not what it holds once the upload is done.
    const std::string text = GetContentText();

    auto indicator = std::make_shared<UploadingIndicatorViewController>();
    std::weak_ptr<TweetGifComposeView> weak = Self();
    std::weak_ptr<UploadingIndicatorViewController> weakIndicator = indicator;
    // The task is only built here. Resume follows in the block below, after uploadingAlertView is
    // set, so that even a quick answer finds the alert it has to dismiss.
    m_Task = host::PostTask::Make(
        std::move(upload),
        [weak, text](const host::PostReply& reply) {
            if (std::shared_ptr<TweetGifComposeView> self = weak.lock())
                self->UploadReplied(reply, text);
        },
        [weakIndicator](std::int64_t sent, std::int64_t expected) {
            if (std::shared_ptr<UploadingIndicatorViewController> view = weakIndicator.lock())
                view->DidSendBodyData(sent, expected);
        });
    host::RunLoop::Main().DispatchAsync([weak, indicator] {
        std::shared_ptr<TweetGifComposeView> self = weak.lock();
        // Finish clears m_Task, so an edit that ended before this block ran shows no alert and
        // sends nothing.
        if (self == nullptr || self->m_Task == nullptr)
            return;
        auto alert = std::make_shared<host::AlertController>("", "", host::AlertController::Style::Alert);
        alert->SetContentViewController(indicator);
        alert->SetWaitsForOwner(true);
        // The view owns the alert and the alert owns this action, so the action holds the view
        // weakly; a strong pointer would make a cycle. By the time of the tap m_Task may be the
        // upload or the status update, and Cancel reaches whichever is current.
        alert->AddAction({GetShareGifTexts().cancelTitle, host::AlertController::ActionStyle::Default, [weak] {
                              if (std::shared_ptr<TweetGifComposeView> self = weak.lock())
                              {
                                  self->uploadingAlertView = nullptr;
                                  if (self->m_Task != nullptr)
                                      self->m_Task->Cancel();
                              }
                          }});
        self->PresentViewController(alert, true);
        self->uploadingAlertView = alert;
        self->m_Task->Resume();
    });
}

void TweetGifComposeView::UploadReplied(const host::PostReply& reply, const std::string& text)
{
    // The media id decides whether the upload worked: a reply that did not fail but carries no id
    // ends the post just as a failed one does.
    const std::string mediaId = reply.failed ? std::string() : MediaIdOf(reply.body);
    if (mediaId.empty() || !chosenAccount.has_value())
    {
        Finish(false);
        return;
    }
    PluginReport("media_id=%s", mediaId.c_str());
    const TweetPostSettings settings = LoadTweetPostSettings();
    host::SocialRequest update(host::kServiceTypeTwitter, "POST",
                               EndpointAddress(settings.statusUpdateEndpoint, host::kStatusUpdatePath),
                               {{"status", text}, {"media_ids", mediaId}});
    update.SetAccount(*chosenAccount);
    update.SetBearerToken(settings.token);
    std::weak_ptr<TweetGifComposeView> weak = Self();
    // Replacing m_Task hands the Cancel button and ViewDidDisappear the new request. Success here
    // takes both an unfailed reply and status 200 exactly; a 403 with a readable body is a
    // failure.
    m_Task = host::PostTask::Make(std::move(update), [weak](const host::PostReply& answer) {
        if (std::shared_ptr<TweetGifComposeView> self = weak.lock())
            self->Finish(!answer.failed && answer.status == 200);
    });
    m_Task->Resume();
}

void TweetGifComposeView::DidSelectCancel()
{
    Finish(false);
}

void TweetGifComposeView::Finish(bool success)
{
    std::weak_ptr<TweetGifComposeView> weak = Self();
    // The work is put off to a later turn of the main run loop, so clearing m_Task does not
    // destroy the task from inside its own callback.
    host::RunLoop::Main().DispatchAsync([weak, success] {
        std::shared_ptr<TweetGifComposeView> self = weak.lock();
        if (self == nullptr)
            return;
        self->m_Task = nullptr;
        // No alert means that the post ended before one was shown or that the user cancelled it.
        // Either way the result is reported without a further message.
        if (self->uploadingAlertView == nullptr)
        {
            self->Report(success);
            return;
        }
        // Moving the pointer out empties the member, so a second Finish takes the short way above.
        // The local pointer keeps the alert alive through its dismissal.
        std::shared_ptr<host::AlertController> alert = std::move(self->uploadingAlertView);
        // The next step gets its own turn of the run loop, so the failure alert is presented after
        // the dismissal's completion has returned rather than from within it.
        const auto afterwards = [weak, success] {
            host::RunLoop::Main().DispatchAsync([weak, success] {
                std::shared_ptr<TweetGifComposeView> self = weak.lock();
                if (self == nullptr)
                    return;
                if (success)
                {
                    self->Report(true);
                    return;
                }
                const GifShareTexts& texts = GetShareGifTexts();
                auto failure = std::make_shared<host::AlertController>(texts.failureTitle, texts.failureMessage,
                                                                       host::AlertController::Style::Alert);
                failure->AddAction({texts.dismissTitle, host::AlertController::ActionStyle::Default, [weak] {
                                        if (std::shared_ptr<TweetGifComposeView> self = weak.lock())
                                            self->Report(false);
                                    }});
                self->PresentViewController(failure, true);
                // If the failure alert could not be presented, its button can never be tapped, so
                // the failure is reported here; otherwise the activity would never end.
                if (failure->GetPresentingViewController() == nullptr)
                    self->Report(false);
            });
        };
        // An alert that is not on screen has no dismissal to wait for, so the next step runs
        // directly.
        if (alert->GetPresentingViewController() != nullptr)
            alert->DismissViewController(true, afterwards);
        else
            afterwards();
    });
}

void TweetGifComposeView::Report(bool success)
{
    if (std::shared_ptr<CustomTwitterGifShareActivity> activity = tweetActivity.lock())
        activity->ActivityDidFinish(success);
}

bool TweetGifComposeView::IsContentValid()
{
    // Without an account there is nobody to post as.
    return GetCharactersRemaining().has_value() && *GetCharactersRemaining() > 0 && chosenAccount.has_value();
}

void TweetGifComposeView::TextViewDidChange(host::TextView& textView)
{
    // Counts UTF-16 units, not characters as seen: 95 plain letters and 5 emoji of two units each
    // make 105 and leave 5. A longer text gives a negative number.
    SetCharactersRemaining(kMaxCharacters - int(host::Utf8ToUtf16(textView.GetText()).size()));
    ValidateContent();
}

std::vector<std::shared_ptr<host::ComposeSheetConfigurationItem>> TweetGifComposeView::ConfigurationItems()
{
    changeAccountItem = std::make_shared<host::ComposeSheetConfigurationItem>();
    changeAccountItem->title = kAccountTitle;
    if (chosenAccount.has_value())
        changeAccountItem->value = chosenAccount->userName;
    std::weak_ptr<TweetGifComposeView> weak = Self();
    // The tap handler keeps its own copy of the accounts, so the pushed list shows them as they
    // were when the row was built. It holds the view weakly because the view owns the item through
    // changeAccountItem.
    const std::vector<host::Account> listed = accounts.value_or(std::vector<host::Account>{});
    changeAccountItem->tapHandler = [weak, listed] {
        std::shared_ptr<TweetGifComposeView> self = weak.lock();
        if (self == nullptr)
            return;
        auto list = std::make_shared<ConfigTableViewController>();
        list->accounts = listed;
        list->delegate = std::static_pointer_cast<ConfigTableViewControllerDelegate>(self);
        self->PushConfigurationViewController(list);
    };
    return {changeAccountItem};
}

void TweetGifComposeView::ViewDidDisappear(bool animated)
{
    // The sheet closed: what runs stops.
    if (m_Task != nullptr)
        m_Task->Cancel();
    host::ComposeServiceViewController::ViewDidDisappear(animated);
}

}  // namespace NativePlugins
