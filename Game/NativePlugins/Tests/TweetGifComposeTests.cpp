// The GIF sheet's posting activity: the compose view it opens (text,
// counter, preview, account row and list), posting into the outbox and to
// a loopback service (the two requests), the uploading alert's cancel, the
// failure alert, and how the activity ends.

#include <gtest/gtest.h>

#include <filesystem>

#include "Game/NativePlugins/GifUpload.h"
#include "Game/NativePlugins/ShareSheets.h"
#include "Game/NativePlugins/Tests/PluginReportCapture.h"
#include "Game/NativePlugins/TweetGifCompose.h"
#include "Platform/Host/AlertController.h"
#include "Platform/Host/Controls.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Platform/Host/Tests/HostTestSupport.h"
#include "Platform/Host/Tests/Support/LoopbackHttpServer.h"
#include "Platform/Host/Tests/Support/ShareSheetTestSupport.h"

namespace tweet_compose_tests
{

using namespace NativePlugins;

using share_sheet_test::DrainUntil;
using share_sheet_test::OutboxFiles;
using share_sheet_test::Read;

// The lengths are given because both pieces contain zero bytes, at which the plain constructor
// would stop. The second piece also holds a line break followed by two dashes, the way a multipart
// delimiter begins, so a clip that survives the upload shows that its bytes pass through the form
// body unchanged.
const std::string kClip = std::string("GIF89a\x01\x00\x01\x00", 10) + std::string("\x00\r\n--\x3b", 6);
// The order matters: the compose view picks the last account by default, so tests expect "second"
// until another row is chosen.
const std::vector<host::Account> kTwoAccounts = {{"first", "First One", host::kAccountServiceOutbox},
                                                 {"second", "Second One", host::kAccountServiceOutbox}};

// A window with a root controller; a sheet with the posting activity whose
// completion the test sees; the outbox in a temporary folder; the accounts
// the test gives.
class ComposeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        share_sheet_test::s_Outbox = folder.Path() + "/Shared";
        host::SetOutboxFolderQuery(&share_sheet_test::Outbox);
        // No activity is chosen in advance, and the two switches below stop alerts and compose
        // views from acting by themselves, so each test decides when something is pressed.
        host::SetChosenActivity(std::nullopt);
        host::AlertController::SetAnswersAutomatically(false);
        host::ComposeServiceViewController::SetPostsAutomatically(false);
        window->SetRootViewController(root);
        window->MakeKeyAndVisible();
        SetGifUploadSettingsOverride(GifUploadSettings{});
        // One outbox account is the default; tests that need none, two or a web account replace it
        // before they open the compose view.
        UseAccounts(std::vector<host::Account>{{"ada", "Ada", host::kAccountServiceOutbox}});
        // The texts of the alerts.
        const std::string path = folder.Write("texts.gif", kClip);
        // This call is made for its texts: OpenCompose builds its sheet without ShareGif, yet the
        // alerts there show "Stop", "Dismiss" and "Oops" as given here.
        ShareGif(path.c_str(), "tweet", "Stop", "Dismiss", "Oops", "The clip could not be sent.");
        if (auto* shown = dynamic_cast<host::ActivityViewController*>(root->GetPresentedViewController()))
            shown->ChooseActivity("");
        // The sheet that brought the texts must be gone before the test starts, since the root
        // presents the test's own sheet next.
        DrainUntil([] { return !IsGifSheetOpen(); });
    }
    void TearDown() override
    {
        // Tasks still queued run first, while the test's accounts, settings and outbox are in
        // force; then a sheet left open is closed, and the overrides are lifted last.
        host::RunLoop::Main().RunDueTasks();
        if (auto* sheet = dynamic_cast<host::ActivityViewController*>(root->GetPresentedViewController()))
            sheet->ChooseActivity("");
        DrainUntil([] { return !IsGifSheetOpen(); });
        // These settings are global and outlive the fixture, so they are put back here. The
        // activity choice and the automatic answers get values other than those of SetUp, which
        // are meant for these tests alone.
        host::SetOutboxFolderQuery(nullptr);
        host::SetChosenActivity(std::string(host::kActivityTypeSaveToCameraRoll));
        host::AlertController::SetAnswersAutomatically(true);
        host::ComposeServiceViewController::SetPostsAutomatically(true);
        host::AccountStore::SetAccountsOverride(std::nullopt);
        SetGifUploadSettingsOverride(std::nullopt);
        SetTweetPostSettingsOverride(std::nullopt);
        host::SetLoopbackPostingAllowed(false);
    }
    // The two levels of optional differ: nullopt here is an override that refuses access, an empty
    // vector grants access to no accounts, and the nullopt in TearDown removes the override
    // altogether.
    static void UseAccounts(std::optional<std::vector<host::Account>> accounts)
    {
        host::AccountStore::SetAccountsOverride(host::AccountStore::Override{std::move(accounts)});
    }

    // Opens the sheet, picks the posting activity and waits for its compose
    // view with its accounts.
    TweetGifComposeView* OpenCompose(const std::string& placeholder = "tweet")
    {
        activity = std::make_shared<CustomTwitterGifShareActivity>();
        activity->placeholder = placeholder;
        std::vector<host::ActivityItemSource> items;
        items.emplace_back(
            host::ActivityItem::Data(std::vector<uint8_t>(kClip.begin(), kClip.end()), host::kTypeIdentifierGIF));
        sheet = std::make_shared<MyUIActivityViewController>(std::move(items),
                                                             std::vector<std::shared_ptr<host::Activity>>{activity});
        // The handler writes to the fixture's members, which is how WaitForResult learns of the
        // end. OpenCompose does not clear an earlier result, so a test that opens several sheets
        // must reset it in between.
        sheet->SetCompletionHandler([this](const std::string& type, bool completed) {
            finishedType = type;
            result = completed;
        });
        // The sheet has to be on screen before an activity is chosen, because the compose view is
        // presented over it.
        root->PresentViewController(sheet, true);
        sheet->ChooseActivity(CustomTwitterGifShareActivity::kActivityType);
        // Refused access ends the sheet without ever giving accounts, so a result also ends the
        // wait. A result left from an earlier round would end it too, before the new view has its
        // accounts.
        EXPECT_TRUE(DrainUntil([&] { return result.has_value() || (Compose() != nullptr && Compose()->accounts); }));
        return Compose();
    }
    TweetGifComposeView* Compose() const
    {
        // Looked up afresh on each call: null before a sheet exists, and null again once the sheet
        // no longer presents a compose view.
        return sheet != nullptr ? dynamic_cast<TweetGifComposeView*>(sheet->GetPresentedViewController()) : nullptr;
    }
    host::AlertController* AlertOver(host::ViewController* controller) const
    {
        // The uploading alert and the failure alert are both found this way, so a test that needs
        // one of them must look at its content or title.
        return controller != nullptr ? dynamic_cast<host::AlertController*>(controller->GetPresentedViewController())
                                     : nullptr;
    }
    bool WaitForResult()
    {
        // Returns at once if a result is already stored.
        return DrainUntil([&] { return result.has_value(); });
    }

    // Declared first because the next member builds its path from it; members are destroyed in
    // reverse, so the folder outlasts the scope that uses it.
    host_test::TemporaryFolder folder;
    host_test::ApplicationFoldersScope folders{folder.Path() + "/root"};
    std::shared_ptr<host::Window> window = std::make_shared<host::Window>(host::Rect{{0, 0}, {480, 320}});
    std::shared_ptr<host::ViewController> root = std::make_shared<host::ViewController>();
    std::shared_ptr<CustomTwitterGifShareActivity> activity;
    std::shared_ptr<MyUIActivityViewController> sheet;
    std::string finishedType;
    // Empty until the sheet completes, then true for a finished post and false for a cancelled or
    // failed one.
    std::optional<bool> result;
};

TEST_F(ComposeTest, ShareGifOffersThePostingActivityAndItsComposeView)
{
    // With the choice made beforehand, the sheet that ShareGif presents goes on to the posting
    // activity without a ChooseActivity call. This test does not use OpenCompose, so the view is
    // found through the root and the fixture's sheet stays null.
    host::SetChosenActivity(std::string(CustomTwitterGifShareActivity::kActivityType));
    const std::string path = folder.Write("clip.gif", kClip);
    ShareGif(path.c_str(), "My line map", "Stop", "Dismiss", "Oops", "The clip could not be sent.");
    auto* shown = dynamic_cast<host::ActivityViewController*>(root->GetPresentedViewController());
    ASSERT_NE(shown, nullptr);
    const std::vector<std::string> offered = shown->GetOfferedActivityTypes();
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered[0], "tweetgif");
    TweetGifComposeView* compose = nullptr;
    // The account arrives after the view does, and posting needs one, so the wait covers both.
    ASSERT_TRUE(DrainUntil([&] {
        compose = dynamic_cast<TweetGifComposeView*>(shown->GetPresentedViewController());
        return compose != nullptr && compose->chosenAccount.has_value();
    }));
    EXPECT_EQ(compose->GetModalPresentationStyle(), 6);
    EXPECT_TRUE(compose->PrefersStatusBarHidden());
    EXPECT_EQ(compose->GetContentText(), "My line map");
    // "My line map" has 11 characters, which leaves 99 of 110.
    EXPECT_EQ(compose->GetCharactersRemaining(), 110 - 11);
    auto* preview = dynamic_cast<host::ImageView*>(compose->GetPreviewView());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetFrame().size.width, 20.0);
    EXPECT_EQ(preview->GetFrame().size.height, 20.0);
    EXPECT_EQ(preview->GetFrame().origin.x, 0.0);
    EXPECT_EQ(preview->GetFrame().origin.y, 0.0);
    EXPECT_EQ(preview->GetImageScale(), 4.0);
    EXPECT_EQ(preview->GetImageData(), std::vector<uint8_t>(kClip.begin(), kClip.end()));

    // Posted into the outbox: the sheet completes and its copy goes.
    ASSERT_TRUE(compose->PressPost());
    // ShareGif's sheet has no completion handler of the test's, so its end is seen through
    // IsGifSheetOpen.
    ASSERT_TRUE(DrainUntil([] { return !IsGifSheetOpen(); }));
    EXPECT_EQ(OutboxFiles(), (std::vector<std::string>{"Post-1.gif", "Post-1.post.json"}));
    EXPECT_EQ(Read(share_sheet_test::s_Outbox + "/Post-1.gif"), kClip);
    EXPECT_EQ(root->GetPresentedViewController(), nullptr);
}

TEST_F(ComposeTest, WithNobodyToPressASheetPostsByItselfOnceItsContentIsValid)
{
    // Undoes the two switches of SetUp, so nothing in this test presses Post or answers an alert.
    host::ComposeServiceViewController::SetPostsAutomatically(true);
    host::AlertController::SetAnswersAutomatically(true);
    // The returned view is ignored: the post may already have finished, in which case there is
    // none.
    OpenCompose("Posted by itself");
    ASSERT_TRUE(WaitForResult());
    EXPECT_EQ(result, true);
    EXPECT_EQ(OutboxFiles(), (std::vector<std::string>{"Post-1.gif", "Post-1.post.json"}));
}

TEST_F(ComposeTest, TheCounterAllowsAtMost109Utf16CodeUnits)
{
    TweetGifComposeView* compose = OpenCompose();
    ASSERT_NE(compose, nullptr);
    // The placeholder "tweet" takes 5 of the 110.
    EXPECT_EQ(compose->GetCharactersRemaining(), 105);
    struct Case
    {
        const char* name;
        std::string text;
        int remaining;
        bool valid;
    };
    // A text is valid while at least 1 remains, hence 109 units pass and 110 do not. The accent is
    // two bytes in UTF-8 but one unit, so 108 + 1 leaves 1; the star is four bytes and two units,
    // so 108 + 2 leaves 0. Counting bytes or code points would fail one of these cases.
    const Case cases[] = {
        {"empty", "", 110, true},
        {"109 letters", std::string(109, 'a'), 1, true},
        {"110 letters", std::string(110, 'a'), 0, false},
        {"108 letters and an accent (one unit)", std::string(108, 'a') + "\xC3\xA9", 1, true},
        {"108 letters and a star outside the basic plane (two units)", std::string(108, 'a') + "\xF0\x9F\x8C\x9F", 0,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        compose->EditText(c.text);
        EXPECT_EQ(compose->GetCharactersRemaining(), c.remaining);
        EXPECT_EQ(compose->IsContentValid(), c.valid);
        EXPECT_EQ(compose->IsPostEnabled(), c.valid);
    }
    // Relies on the last case being an invalid one, whose text is still in the view.
    EXPECT_FALSE(compose->PressPost()) << "Post is not enabled";
}

TEST_F(ComposeTest, TheAccountRowFollowsTheAccountsGiven)
{
    struct Case
    {
        const char* name;
        std::vector<host::Account> accounts;
        std::optional<std::string> value;
    };
    // With no accounts the sheet stays open and still shows its row, but without a value and with
    // Post disabled; this differs from refused access, which ends the sheet.
    const Case cases[] = {
        {"none", {}, std::nullopt},
        {"one", {kTwoAccounts[0]}, "first"},
        {"two: the last", kTwoAccounts, "second"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UseAccounts(c.accounts);
        TweetGifComposeView* compose = OpenCompose();
        ASSERT_NE(compose, nullptr);
        EXPECT_FALSE(result.has_value()) << "the sheet stays open";
        ASSERT_EQ(compose->GetShownConfigurationItems().size(), 1u);
        EXPECT_EQ(compose->GetShownConfigurationItems()[0]->title, "Account");
        EXPECT_EQ(compose->GetShownConfigurationItems()[0]->value, c.value);
        EXPECT_EQ(compose->IsPostEnabled(), c.value.has_value());
        compose->PressCancel();
        EXPECT_TRUE(WaitForResult());
        EXPECT_EQ(result, false);
        // Without this the next OpenCompose would stop waiting at once, on this round's result.
        result.reset();
    }
    EXPECT_TRUE(OutboxFiles().empty());
}

TEST_F(ComposeTest, PickingInTheAccountListChangesTheRow)
{
    UseAccounts(kTwoAccounts);
    TweetGifComposeView* compose = OpenCompose();
    ASSERT_NE(compose, nullptr);
    // Held by a copy of the shared pointer, so the row and its handler stay alive whatever the
    // view does with its items when an account is picked.
    const std::shared_ptr<host::ComposeSheetConfigurationItem> row = compose->GetShownConfigurationItems().at(0);
    // The list is the one of the time the row was made.
    compose->accounts->push_back({"later", "", host::kAccountServiceOutbox});
    row->tapHandler();
    auto* list = dynamic_cast<ConfigTableViewController*>(compose->GetPushedConfigurationViewController());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetTableView()->GetAlpha(), 0.5);
    // Two rows although the view now has three accounts: the added one came after the row was
    // made.
    ASSERT_EQ(list->NumberOfRowsInSection(0), 2);
    const std::shared_ptr<host::TableViewCell> cell = list->CellForRow({0, 0});
    EXPECT_EQ(cell->text, "@first");
    EXPECT_EQ(cell->detailText, "First One");
    EXPECT_EQ(cell->GetReuseIdentifier(), "Cell");
    EXPECT_EQ(list->CellForRow({0, 1})->text, "@second");

    // Picks the first account because the last is the default, so the change can be seen. The list
    // closes, and both the row and the chosen account follow; the "@" appears in the list but not
    // in the row's value.
    ASSERT_TRUE(list->SelectRow({0, 0}));
    EXPECT_EQ(compose->GetPushedConfigurationViewController(), nullptr);
    ASSERT_EQ(compose->GetShownConfigurationItems().size(), 1u);
    EXPECT_EQ(compose->GetShownConfigurationItems()[0]->value, "first");
    EXPECT_EQ(compose->chosenAccount->userName, "first");
}

TEST_F(ComposeTest, RefusedAccessCancelsTheSheet)
{
    UseAccounts(std::nullopt);
    // No view is expected here; the wait inside ends through the stored result.
    OpenCompose();
    ASSERT_TRUE(WaitForResult());
    EXPECT_EQ(result, false);
    EXPECT_EQ(finishedType, "tweetgif");
    EXPECT_EQ(root->GetPresentedViewController(), nullptr);
}

TEST_F(ComposeTest, PostingToTheOutboxEndsWithSuccessAndReportsOnlyTheMediaId)
{
    // Must exist before the post starts, so that the report of the media id is captured.
    plugin_report_capture::Reports reports;
    UseAccounts(kTwoAccounts);
    TweetGifComposeView* compose = OpenCompose("Ride my lines");
    ASSERT_NE(compose, nullptr);
    ASSERT_TRUE(compose->PressPost());
    // A post to the outbox can end before the uploading alert is seen, so either outcome ends the
    // wait and the alert is checked when it is there.
    ASSERT_TRUE(DrainUntil([&] { return AlertOver(compose) != nullptr || result.has_value(); }));
    if (host::AlertController* alert = AlertOver(compose))
    {
        EXPECT_NE(dynamic_cast<UploadingIndicatorViewController*>(alert->GetContentViewController()), nullptr);
        ASSERT_EQ(alert->GetActions().size(), 1u);
        EXPECT_EQ(alert->GetActions()[0].title, "Stop");
    }
    ASSERT_TRUE(WaitForResult());
    EXPECT_EQ(result, true);
    EXPECT_EQ(root->GetPresentedViewController(), nullptr);
    EXPECT_EQ(OutboxFiles(), (std::vector<std::string>{"Post-1.gif", "Post-1.post.json"}));
    const std::string post = Read(share_sheet_test::s_Outbox + "/Post-1.post.json");
    EXPECT_NE(post.find("\"status\":\"Ride my lines\""), std::string::npos) << post;
    EXPECT_NE(post.find("\"account\":\"second\""), std::string::npos) << post;
    std::vector<std::string> ids;
    for (const std::string& message : reports.Messages())
        if (message.rfind("media_id=", 0) == 0)
            ids.push_back(message);
    // The id is not known beforehand. It is taken from the one report that starts with
    // "media_id=", whose 9 characters are cut off, and must match the id in the written post.
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_NE(post.find("\"media_id\":\"" + ids[0].substr(9) + "\""), std::string::npos);
}

TEST_F(ComposeTest, CancellingInTheUploadingAlertEndsWithFailureAndNoAlert)
{
    TweetGifComposeView* compose = OpenCompose();
    ASSERT_NE(compose, nullptr);
    ASSERT_TRUE(compose->PressPost());
    ASSERT_TRUE(DrainUntil([&] { return AlertOver(compose) != nullptr; }));
    ASSERT_TRUE(AlertOver(compose)->PerformAction(0));
    // Checked before the run loop turns again: the action itself clears the pointer.
    EXPECT_EQ(compose->uploadingAlertView, nullptr);
    ASSERT_TRUE(WaitForResult());
    EXPECT_EQ(result, false);
    EXPECT_EQ(root->GetPresentedViewController(), nullptr) << "no failure alert";
    // Gives work still under way time to finish and then runs what it queued, so a post that
    // ignored the cancel would show up in the outbox.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    host::RunLoop::Main().RunDueTasks();
    EXPECT_TRUE(OutboxFiles().empty());
}

TEST_F(ComposeTest, ClosingTheSheetWhilePostingStopsThePost)
{
    TweetGifComposeView* compose = OpenCompose();
    ASSERT_NE(compose, nullptr);
    ASSERT_TRUE(compose->PressPost());
    ASSERT_TRUE(DrainUntil([&] { return AlertOver(compose) != nullptr; }));
    // Dismissing from the root takes away the sheet, the compose view and the alert together,
    // without any button. The raw compose pointer must not be used after this.
    root->DismissViewController(false);
    ASSERT_TRUE(WaitForResult());
    EXPECT_EQ(result, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    host::RunLoop::Main().RunDueTasks();
    EXPECT_TRUE(OutboxFiles().empty());
}

TEST_F(ComposeTest, AFailedPostShowsTheFailureAlertBeforeEndingWithFailure)
{
    struct Case
    {
        const char* name;
        std::string uploadReply;
        int statusCode;
    };
    // The first case fails at the second request, after a usable upload reply. The other two fail
    // at the upload: the id is looked for as a string under "media_id_string", so a number under
    // "media_id" does not count. Their status code is never served.
    const Case cases[] = {
        {"status update forbidden", R"({"media_id_string":"710"})", 403},
        {"upload reply without an id", R"({"media_id":710})", 200},
        {"upload reply not JSON", "<html>", 200},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new server for each case, so its list of requests starts empty.
        loopback_http::Server server;
        server.Route(host::kMediaUploadPath, [&](const loopback_http::Request&) {
            return loopback_http::TextResponse(200, "OK", c.uploadReply);
        });
        server.Route(host::kStatusUpdatePath, [&](const loopback_http::Request&) {
            return loopback_http::TextResponse(c.statusCode, "Status", "{}");
        });
        host::SetLoopbackPostingAllowed(true);
        SetTweetPostSettingsOverride(TweetPostSettings{server.Url("/"), server.Url(""), "T0KEN"});
        // The web service account sends the post over HTTP to the server above instead of into the
        // outbox.
        UseAccounts(std::vector<host::Account>{{"ada", "Ada", host::kAccountServiceWeb}});
        result.reset();
        TweetGifComposeView* compose = OpenCompose("Hi & bye");
        ASSERT_NE(compose, nullptr);
        ASSERT_TRUE(compose->PressPost());
        host::AlertController* failure = nullptr;
        // The uploading alert lies over the same view first, so the title tells the failure alert
        // apart from it.
        ASSERT_TRUE(DrainUntil([&] {
            failure = AlertOver(compose);
            return failure != nullptr && failure->GetTitle() == "Oops";
        }));
        EXPECT_EQ(compose->uploadingAlertView, nullptr);
        EXPECT_EQ(failure->GetMessage(), "The clip could not be sent.");
        ASSERT_EQ(failure->GetActions().size(), 1u);
        EXPECT_EQ(failure->GetActions()[0].title, "Dismiss");
        EXPECT_FALSE(result.has_value()) << "the alert comes first";
        failure->PerformAction(0);
        ASSERT_TRUE(WaitForResult());
        EXPECT_EQ(result, false);

        const std::vector<loopback_http::Request> requests = server.Requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests[0].target, "/1.1/media/upload.json");
        // The whole clip must stand between the part's headers and the closing line break, zero
        // bytes included.
        EXPECT_NE(requests[0].body.find("name=\"media\"; filename=\"tmp.gif\"\r\nContent-Type: image/gif\r\n\r\n" +
                                        kClip + "\r\n"),
                  std::string::npos);
        ASSERT_NE(requests[0].Header("Authorization"), nullptr);
        EXPECT_EQ(*requests[0].Header("Authorization"), "Bearer T0KEN");
        if (c.statusCode == 403)
        {
            ASSERT_EQ(requests.size(), 2u);
            EXPECT_EQ(requests[1].target, "/1.1/statuses/update.json");
            // The text is percent-encoded: a bare "&" would end the status field after "Hi ". The
            // 710 comes from the upload reply.
            EXPECT_EQ(requests[1].body, "status=Hi%20%26%20bye&media_ids=710");
        }
        else
        {
            // Without an id there is nothing to attach, so no status update is sent.
            EXPECT_EQ(requests.size(), 1u);
        }
    }
}

}  // namespace tweet_compose_tests
