// The plug-in's share sheets: one picture sheet at a time, the GIF sheet's
// activities and what each receives, the private copy of every shared clip,
// and the animated-image upload against a loopback server (its exact body,
// the lookup, the failure alert, the progress bar, the settings).

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "Game/NativePlugins/GifUpload.h"
#include "Game/NativePlugins/ShareSheets.h"
#include "Game/NativePlugins/Tests/PluginReportCapture.h"
#include "Platform/Host/AlertController.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Platform/Host/Foundation/URL.h"
#include "Platform/Host/Screen.h"
#include "Platform/Host/Tests/HostTestSupport.h"
#include "Platform/Host/Tests/Support/LoopbackHttpServer.h"
#include "Platform/Host/Tests/Support/ShareSheetTestSupport.h"
#include "Platform/Host/View.h"

namespace share_sheets_tests
{

using namespace NativePlugins;

using share_sheet_test::DrainUntil;
using share_sheet_test::Outbox;
using share_sheet_test::Read;
using share_sheet_test::s_Outbox;

// The lengths are given because both parts contain zero bytes, at which a plain literal would end.
// The second part also holds a line break and two dashes, the way a multipart separator begins, so
// the upload must carry the clip as counted bytes, not as text.
const std::string kGif = std::string("GIF89a\x01\x00\x01\x00", 10) + std::string("\x00\r\n--\x3b", 6);

// A window with a root controller, the outbox and the caches in a temporary
// folder, sheets that wait for the test's pick.
class ShareTest : public ::testing::Test
{
protected:
    // Points the host's process-wide hooks at this test's folder, then shows a window to present
    // over. TearDown has to undo each hook that would otherwise reach the next test.
    void SetUp() override
    {
        s_Outbox = folder.Path() + "/Shared";
        host::SetOutboxFolderQuery(&Outbox);
        host::SetChosenActivity(std::nullopt);
        window->SetRootViewController(root);
        window->MakeKeyAndVisible();
        // Empty settings as an override, so neither a settings file nor the environment of the
        // machine can switch the upload on.
        SetGifUploadSettingsOverride(GifUploadSettings{});
        gifPath = folder.Write("clip.gif", kGif);
    }
    // Closes a sheet the test left open and waits until both kinds are free, and only then resets
    // the hooks. In the other order a sheet still finishing could work with the restored settings,
    // and an open one would block the next test's share.
    void TearDown() override
    {
        host::RunLoop::Main().RunDueTasks();
        // An empty activity cancels the sheet.
        if (host::ViewController* presented = root->GetPresentedViewController())
            if (auto* sheet = dynamic_cast<host::ActivityViewController*>(presented))
                sheet->ChooseActivity("");
        DrainUntil([] { return !IsGifSheetOpen() && CanShareImage() == 1; });
        host::SetOutboxFolderQuery(nullptr);
        host::SetChosenActivity(std::string(host::kActivityTypeSaveToCameraRoll));
        host::AlertController::SetAnswersAutomatically(true);
        SetGifUploadSettingsOverride(std::nullopt);
        SetLoopbackHttpAllowed(false);
    }
    // Null when nothing is presented, and also when something other than a share sheet is.
    host::ActivityViewController* Sheet() const
    {
        return dynamic_cast<host::ActivityViewController*>(root->GetPresentedViewController());
    }
    std::vector<std::string> Files() const { return share_sheet_test::OutboxFiles(); }
    // Full paths of the GIFs in the caches folder. The folders scope places that folder in the
    // temporary one, so copies from other runs are not counted.
    std::vector<std::string> CachedCopies() const
    {
        std::vector<std::string> names;
        const std::string caches = GetCachesFolder();
        for (const auto& entry : std::filesystem::directory_iterator(caches))
            if (entry.path().extension() == ".gif")
                names.push_back(entry.path().string());
        return names;
    }
    // The last text is the one the failure alert shows as its message. The result is 0 even when
    // the sheet opens, so tests ask IsGifSheetOpen or Sheet instead.
    int32_t ShareClip()
    {
        return ShareGif(gifPath.c_str(), "tweet", "Cancel", "Dismiss", "Oops", "The clip could not be sent.");
    }

    // Declared first because the members below take their paths from it: members are built in this
    // order and destroyed in reverse, so the folder exists before its users and goes after them.
    host_test::TemporaryFolder folder;
    host_test::ApplicationFoldersScope folders{folder.Path() + "/root"};
    std::shared_ptr<host::Window> window = std::make_shared<host::Window>(host::Rect{{0, 0}, {480, 320}});
    std::shared_ptr<host::ViewController> root = std::make_shared<host::ViewController>();
    std::string gifPath;
};

// --- the picture sheet ---------------------------------------------------------------------------

TEST_F(ShareTest, OnePictureSheetAtATimeUntilItCompletes)
{
    const std::string png = "\x89PNG\r\n\x1a\n-picture";
    const auto* bytes = reinterpret_cast<const uint8_t*>(png.data());
    EXPECT_EQ(CanShareImage(), 1);
    ASSERT_EQ(ShareImage(bytes, int32_t(png.size())), 1);
    EXPECT_EQ(CanShareImage(), 0);
    EXPECT_EQ(ShareImage(bytes, int32_t(png.size())), 0) << "a sheet is open";

    // Cancelled: free again, nothing shared.
    ASSERT_NE(Sheet(), nullptr);
    // Cancelling frees the plug-in at once, without a drain; saving, below, completes through the
    // run loop and has to be waited for.
    Sheet()->ChooseActivity("");
    EXPECT_EQ(CanShareImage(), 1);
    EXPECT_EQ(root->GetPresentedViewController(), nullptr);

    // Saved: the picture in the outbox, and free again.
    ASSERT_EQ(ShareImage(bytes, int32_t(png.size())), 1);
    Sheet()->ChooseActivity(host::kActivityTypeSaveToCameraRoll);
    ASSERT_TRUE(DrainUntil([] { return CanShareImage() == 1; }));
    // The list is compared whole, so it also proves that the cancelled sheet wrote nothing.
    EXPECT_EQ(Files(), (std::vector<std::string>{"SaveToCameraRoll-1.png"}));
    EXPECT_EQ(Read(s_Outbox + "/SaveToCameraRoll-1.png"), png);
}

// Two checks together pin down the filter: none of the six named activities is offered, and the
// list is exactly six shorter than the machine's, so no other one is missing.
TEST_F(ShareTest, ThePictureSheetHidesTheExtensionsAndTheExcludedActivities)
{
    const uint8_t byte = 0;
    ASSERT_EQ(ShareImage(&byte, 1), 1);
    host::ActivityViewController* sheet = Sheet();
    ASSERT_NE(sheet, nullptr);
    const std::vector<std::string> offered = sheet->GetOfferedActivityTypes();
    for (const char* hidden :
         {host::kActivityTypeRemindersExtension, host::kActivityTypeNotesExtension, host::kActivityTypeMail,
          host::kActivityTypePrint, host::kActivityTypeAssignToContact, host::kActivityTypeAirDrop})
        EXPECT_EQ(std::count(offered.begin(), offered.end(), hidden), 0) << hidden;
    EXPECT_EQ(offered.size(), std::size(host::kMachineActivityTypes) - 6);

    // Its popover points down at the bottom centre of the main screen.
    const host::Size screen = host::Screen::Main() != nullptr ? host::Screen::Main()->GetBounds().size : host::Size{};
    // The anchor is measured on the main screen, not on the 480 x 320 window: half its width, and
    // its full height.
    const auto& popover = sheet->GetPopoverPresentation();
    EXPECT_EQ(sheet->GetModalPresentationStyle(), 7);
    EXPECT_EQ(popover.permittedArrowDirections, 2u);
    EXPECT_EQ(popover.sourceRect.origin.x, screen.width / 2);
    EXPECT_EQ(popover.sourceRect.origin.y, screen.height);
    EXPECT_EQ(popover.sourceView, root->GetView());
}

// Covers two kinds of refusal: bad arguments, and good ones with nowhere to present. After either,
// CanShareImage must be 1 again, or one failed call would block later pictures.
TEST_F(ShareTest, PicturesThatCannotBeSharedAreRefusedAndLeaveNoSheet)
{
    plugin_report_capture::Reports reports;
    const uint8_t byte = 0;
    EXPECT_EQ(ShareImage(nullptr, 4), 0);
    EXPECT_EQ(ShareImage(&byte, -1), 0);
    EXPECT_EQ(CanShareImage(), 1);

    // Nothing to present over: no sheet is kept open.
    window->SetRootViewController(nullptr);
    // The same single byte is accepted in the test before, so the missing root controller is what
    // refuses it here.
    EXPECT_EQ(ShareImage(&byte, 1), 0);
    EXPECT_EQ(CanShareImage(), 1);
    EXPECT_EQ(reports.Messages().back(), "The share sheet cannot be shown: there is no free root view controller");
}

// --- the GIF sheet -------------------------------------------------------------------------------

TEST_F(ShareTest, TheGifSheetShowsOnlyItsActivitiesAndTheUploadOnesWhenConfigured)
{
    // SetUp's empty settings are in force, so the two activities that need a web address are left
    // out.
    ShareClip();
    ASSERT_NE(Sheet(), nullptr);
    const std::vector<std::string> local = {MyUIActivityViewController::kTweetGifActivityType,
                                            host::kActivityTypeMessage,
                                            host::kActivityTypeCopyToPasteboard,
                                            host::kActivityTypeSaveToCameraRoll,
                                            host::kActivityTypePostToTencentWeibo,
                                            host::kActivityTypeMessengerExtension};
    EXPECT_EQ(Sheet()->GetOfferedActivityTypes(), local);
    EXPECT_TRUE(Sheet()->PrefersStatusBarHidden());

    // The settings change while the sheet is open, and the same sheet then offers more: the list
    // is worked out when asked for, not fixed when the sheet opens.
    SetGifUploadSettingsOverride(GifUploadSettings{"https://upload.example.com", "https://api.example.com", "KEY123"});
    // The order counts in this comparison. The two upload activities appear in their own place in
    // the middle and are not added at the end.
    const std::vector<std::string> all = {MyUIActivityViewController::kTweetGifActivityType,
                                          host::kActivityTypeMessage,
                                          host::kActivityTypeCopyToPasteboard,
                                          host::kActivityTypeSaveToCameraRoll,
                                          host::kActivityTypePostToFacebook,
                                          host::kActivityTypePostToWeibo,
                                          host::kActivityTypePostToTencentWeibo,
                                          host::kActivityTypeMessengerExtension};
    EXPECT_EQ(Sheet()->GetOfferedActivityTypes(), all);
}

TEST_F(ShareTest, EachGifActivityReceivesTheClipInItsForm)
{
    struct Case
    {
        const char* activity;
        const char* file;
        bool bytes;  // else the copy's file address
    };
    // The four files land in one outbox and still each carry the number 1, so the numbering runs
    // separately per kind.
    const Case cases[] = {
        {host::kActivityTypeMessage, "Message-1.gif", true},
        {host::kActivityTypeCopyToPasteboard, "CopyToPasteboard-1.gif", true},
        {host::kActivityTypeSaveToCameraRoll, "SaveToCameraRoll-1.gif", true},
        {host::kActivityTypeMessengerExtension, "ShareExtension-1.url", false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.activity);
        ShareClip();
        ASSERT_TRUE(IsGifSheetOpen());
        auto* provider = std::get<std::shared_ptr<host::ActivityItemProvider>>(Sheet()->GetActivityItems()[0]).get();
        // Read before the choice, since the sheet and its provider go away with it, while the path
        // is needed afterwards to check the address and the removal.
        const std::string copy = static_cast<GifItemProvider*>(provider)->GetFilePath();
        Sheet()->ChooseActivity(test.activity);
        ASSERT_TRUE(DrainUntil([] { return !IsGifSheetOpen(); }));
        const std::string written = Read(s_Outbox + "/" + test.file);
        if (test.bytes)
            EXPECT_EQ(written, kGif);
        else
            EXPECT_EQ(written, host::URL::FileURLWithPath(copy).GetAbsoluteString() + "\n");
        // By now the receiver has been served. The messenger row was given only an address, and
        // the copy behind it is removed all the same.
        EXPECT_FALSE(std::filesystem::exists(copy)) << "the copy goes with its sheet";
    }
    EXPECT_EQ(Read(gifPath), kGif) << "the game's file is left as it was";
}

TEST_F(ShareTest, EveryGifShareHasItsOwnPrivateCopyAndOneSheetAtATime)
{
    plugin_report_capture::Reports reports;
    // The return value is 0 for a sheet that opens, and 0 again for the refused call below. The
    // open state and the report tell the two apart.
    EXPECT_EQ(ShareClip(), 0);
    ASSERT_TRUE(IsGifSheetOpen());
    const std::vector<std::string> copies = CachedCopies();
    ASSERT_EQ(copies.size(), 1u);
    struct stat info
    {
    };
    ASSERT_EQ(stat(copies[0].c_str(), &info), 0);
    // The mask leaves the permission bits and drops the file type, so the test asks for read and
    // write by the owner and nothing else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(Read(copies[0]), kGif);

    // The game writes its next clip over its path: the open sheet's copy stays.
    std::ofstream(gifPath, std::ios::binary | std::ios::trunc) << "GIF89a-next";
    // A second share is refused before it makes a copy, but after its texts have been stored: the
    // count stays at one while the failure message is already the new one.
    EXPECT_EQ(ShareGif(gifPath.c_str(), "t", "c", "d", "f", "Second message"), 0);
    EXPECT_EQ(reports.Messages().back(), "ShareGif: a GIF share sheet is open already");
    EXPECT_EQ(CachedCopies().size(), 1u);
    EXPECT_EQ(GetShareGifTexts().failureMessage, "Second message") << "the texts of the last call";

    Sheet()->ChooseActivity(host::kActivityTypeMessage);
    ASSERT_TRUE(DrainUntil([] { return !IsGifSheetOpen(); }));
    // The clip as it was when the sheet opened, not the "GIF89a-next" written since.
    EXPECT_EQ(Read(s_Outbox + "/Message-1.gif"), kGif);
    EXPECT_TRUE(CachedCopies().empty());
}

TEST_F(ShareTest, AGifThatCannotBeReadOpensNoSheet)
{
    plugin_report_capture::Reports reports;
    EXPECT_EQ(ShareGif((folder.Path() + "/missing.gif").c_str(), "", "", "", "", ""), 0);
    EXPECT_EQ(ShareGif(nullptr, "", "", "", "", ""), 0);
    EXPECT_FALSE(IsGifSheetOpen());
    EXPECT_EQ(root->GetPresentedViewController(), nullptr);
    // One report for the missing file and one for the null path.
    EXPECT_EQ(reports.Messages().size(), 2u);
}

// --- the upload ----------------------------------------------------------------------------------

TEST(GifUploadBody, HoldsTheFieldsAndTheFileInOrder)
{
    const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
    // The whole body, byte for byte. Each separator is a line break, two dashes and the boundary,
    // including the first; the closing one has two more dashes. The boundary must be the same as
    // in the request's Content-Type header, which names it without the dashes. Only the key and
    // the file vary: the username and tags are the same for each upload.
    const std::string expected =
        std::string() + "\r\n--65013448585173873318825823270\r\n" +                 // 1 separator
        "Content-Disposition: form-data; name=\"api_key\"\r\n\r\n" +                // 2
        "KEY123" +                                                                  // 3 the key
        "\r\n--65013448585173873318825823270\r\n" +                                 // 4
        "Content-Disposition: form-data; name=\"username\"\r\n\r\n" +               // 5
        "velmora" +                                                                 // 6
        "\r\n--65013448585173873318825823270\r\n" +                                 // 7
        "Content-Disposition: form-data; name=\"tags\"\r\n\r\n" +                   // 8
        "velmora" +                                                                 // 9
        "\r\n--65013448585173873318825823270\r\n" +                                 // 10
        "Content-Disposition:form-data; name=\"file\"; filename=\"tmp.gif\"\r\n" +  // 11 no blank
        "Content-Type: image/gif\r\n\r\n" +                                         // 12
        "GIF89a" +                                                                  // 13 the file
        "\r\n--65013448585173873318825823270--\r\n";                                // 14 closing
    EXPECT_EQ(BuildGifUploadBody("KEY123", gif), expected);
}

TEST(GifUploadBody, SecretsAreRedactedFromTexts)
{
    // Two rules are at work. An api_key parameter goes with its value, whatever the value, up to
    // the next & or blank; the separators around it stay, hence "a=1&&b=2". The key itself is also
    // removed wherever it stands alone, as in the fourth row.
    const std::pair<const char*, const char*> cases[] = {
        {"GET /v1/gifs/abc?api_key=KEY123 failed", "GET /v1/gifs/abc? failed"},
        {"https://h/x?a=1&api_key=KEY123&b=2", "https://h/x?a=1&&b=2"},
        {"api_key=other-key", ""},
        {"the key KEY123 twice KEY123", "the key  twice "},
        {"nothing secret", "nothing secret"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(RedactSecrets(text, "KEY123"), expected) << text;
}

TEST(GifUploadProgress, MovesForwardAnimatedAndBackAtOnce)
{
    GifUploadViewController view;
    // Progress can arrive before the view exists, and must then be ignored.
    view.DidSendBodyData(10, 100);  // not loaded yet: no bar to move
    EXPECT_EQ(view.GetProgressView(), nullptr);
    // Asking for the view loads it, and the progress bar with it.
    view.GetView();
    ASSERT_NE(view.GetProgressView(), nullptr);
    EXPECT_EQ(view.GetModalPresentationStyle(), 5);
    EXPECT_EQ(view.GetModalTransitionStyle(), 2);
    struct Step
    {
        int64_t sent, expected;
        float progress;
        bool animated;
    };
    // One view takes all the steps, so each is judged against the one before. 0.5 to 0.8 is a rise
    // and animated; 0.8 to 0.4 is a fall and is set at once, as is 0.4 again. An expected size of
    // 0 gives 0 instead of a division by zero, and from there 1 of 4 rises to 0.25.
    const Step steps[] = {
        {50, 100, 0.5f, true},  {80, 100, 0.8f, true}, {40, 100, 0.4f, false},
        {40, 100, 0.4f, false}, {10, 0, 0.0f, false},  {1, 4, 0.25f, true},
    };
    for (const Step& step : steps)
    {
        view.DidSendBodyData(step.sent, step.expected);
        EXPECT_FLOAT_EQ(view.GetProgressView()->GetProgress(), step.progress) << step.sent << "/" << step.expected;
        EXPECT_EQ(view.GetProgressView()->WasLastChangeAnimated(), step.animated) << step.sent << "/" << step.expected;
    }
    view.ViewWillAppear(true);
    EXPECT_EQ(view.GetLogoImageView()->GetImageName(), GifUploadViewController::kLogoImageName);
}

class GifUploadSettingsTest : public ::testing::Test
{
protected:
    // Takes the override away, since these tests are about what is loaded without one, and clears
    // the variables so that the user's own environment does not take part.
    void SetUp() override
    {
        SetGifUploadSettingsOverride(std::nullopt);
        for (const char* name : kVariables)
            unsetenv(name);
        std::filesystem::create_directories(folder.Path() + "/Settings");
    }
    // The environment and the loopback flag belong to the whole process, so both are cleared again
    // for the tests that follow.
    void TearDown() override
    {
        for (const char* name : kVariables)
            unsetenv(name);
        SetLoopbackHttpAllowed(false);
    }
    void WriteSettings(const std::string& text, std::filesystem::perms mode)
    {
        const std::string path = folder.Write("Settings/network.json", text);
        // Sets exactly the given mode, so the outcome does not depend on the umask in force when
        // the file was written.
        std::filesystem::permissions(path, mode);
    }
    static constexpr const char* kVariables[] = {"OMBRA_GIF_UPLOAD_URL", "OMBRA_GIF_LOOKUP_URL", "OMBRA_GIF_API_KEY"};
    host_test::TemporaryFolder folder;
    // Makes the temporary folder the application's root, which is where the loader looks for
    // Settings/network.json.
    host_test::ApplicationFoldersScope folders{folder.Path()};
};

TEST_F(GifUploadSettingsTest, ComeFromThePrivateFileAndTheEnvironment)
{
    EXPECT_FALSE(LoadGifUploadSettings().IsConfigured()) << "empty by default";
    using std::filesystem::perms;
    const std::string file =
        R"({"gifUploadURL": "https://upload.example.com", "gifLookupURL": "https://api.example.com", "gifAPIKey": "abcDEF123"})";
    WriteSettings(file, perms::owner_read | perms::owner_write);
    GifUploadSettings settings = LoadGifUploadSettings();
    EXPECT_EQ(settings.uploadEndpoint, "https://upload.example.com");
    EXPECT_EQ(settings.lookupEndpoint, "https://api.example.com");
    EXPECT_EQ(settings.apiKey, "abcDEF123");
    EXPECT_TRUE(settings.IsConfigured());

    // The file still holds its own key, so this shows that the environment wins over the file.
    setenv("OMBRA_GIF_API_KEY", "fromTheEnvironment1", 1);
    EXPECT_EQ(LoadGifUploadSettings().apiKey, "fromTheEnvironment1");
    unsetenv("OMBRA_GIF_API_KEY");

    plugin_report_capture::Reports reports;
    // The same text that was accepted above, now readable by group and others: the mode alone
    // makes the loader reject it.
    WriteSettings(file, perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
    EXPECT_FALSE(LoadGifUploadSettings().IsConfigured()) << "a key others can read is not used";
    // The mode is right again, so this failure comes from the content.
    WriteSettings("{not json", perms::owner_read | perms::owner_write);
    EXPECT_FALSE(LoadGifUploadSettings().IsConfigured());
    // One report per rejected load. The assertion stops the test here if the count is wrong,
    // before the list is indexed.
    ASSERT_EQ(reports.Messages().size(), 2u);
    EXPECT_NE(reports.Messages()[0].find("is not a private file of this user"), std::string::npos);
    EXPECT_NE(reports.Messages()[1].find("is not a JSON object"), std::string::npos);
    // A report may name the file but must not repeat the key found in it.
    for (const std::string& message : reports.Messages())
        EXPECT_EQ(message.find("abcDEF123"), std::string::npos);
}

TEST_F(GifUploadSettingsTest, OnlySecureEndpointsAndPlainKeysCount)
{
    struct Case
    {
        const char* name;
        GifUploadSettings settings;
        bool loopbackAllowed;
        bool configured;
    };
    const Case cases[] = {
        {"https", {"https://u.example.com", "https://l.example.com/", "K1"}, false, true},
        {"plain http", {"http://u.example.com", "https://l.example.com", "K1"}, false, false},
        {"loopback without the flag", {"http://127.0.0.1:8080", "http://127.0.0.1:8080", "K1"}, false, false},
        {"loopback with the flag", {"http://127.0.0.1:8080", "http://127.0.0.1:8080", "K1"}, true, true},
        {"another host with the flag", {"http://10.0.0.1", "http://127.0.0.1", "K1"}, true, false},
        {"a query in an endpoint", {"https://u.example.com?x=1", "https://l.example.com", "K1"}, false, false},
        {"a key with symbols", {"https://u.example.com", "https://l.example.com", "K1&x=2"}, false, false},
        {"no key", {"https://u.example.com", "https://l.example.com", ""}, false, false},
        {"not an address", {"upload", "https://l.example.com", "K1"}, false, false},
    };
    for (const Case& test : cases)
    {
        // Set in each row because the flag is process-wide and would otherwise carry over from the
        // row before.
        SetLoopbackHttpAllowed(test.loopbackAllowed);
        EXPECT_EQ(test.settings.IsConfigured(), test.configured) << test.name;
    }
}

// A loopback service: the upload answers `uploadReply`, the lookup of "abc"
// `lookupReply` (the text "{url}" stands for an address of the server).
class UploadTest : public ShareTest
{
protected:
    void SetUp() override
    {
        // The base must run first: it installs empty settings, which would wipe out the server's
        // if they were set before it.
        ShareTest::SetUp();
        SetLoopbackHttpAllowed(true);
        // One endpoint ends without a slash and the other with one. The targets checked later are
        // /v1/gifs and /v1/gifs/abc, so joining neither loses nor doubles it.
        SetGifUploadSettingsOverride(GifUploadSettings{server.Url(""), server.Url("/"), kKey});
    }
    // The replies are copied into the handlers, which outlive this call. Calling it again puts new
    // replies in force, as the failure test does for each row.
    void Serve(std::string uploadReply, std::string lookupReply)
    {
        server.Route("/v1/gifs", [uploadReply](const loopback_http::Request&) {
            return loopback_http::TextResponse(200, "OK", uploadReply);
        });
        const std::string url = server.Url("/media/abc.gif");
        std::string lookup = lookupReply;
        // Replaces the five characters of the placeholder. The real address cannot stand in the
        // test's text because it depends on the running server.
        if (const size_t at = lookup.find("{url}"); at != std::string::npos)
            lookup.replace(at, 5, url);
        server.Route("/v1/gifs/abc", [lookup](const loopback_http::Request&) {
            return loopback_http::TextResponse(200, "OK", lookup);
        });
    }
    // Kept by the test: the sheet lets it go when it closes.
    std::shared_ptr<GifItemProvider> Provider() const
    {
        return std::static_pointer_cast<GifItemProvider>(
            std::get<std::shared_ptr<host::ActivityItemProvider>>(Sheet()->GetActivityItems()[0]));
    }

    static constexpr const char* kKey = "KEY123";
    loopback_http::Server server;
};

// Follows a share from end to end: the chosen activity starts the POST, the id in its reply leads
// to the GET, and the address in that reply is what the activity receives. The recorded requests
// are examined afterwards.
TEST_F(UploadTest, TheWebActivitiesGetTheAddressOfTheUploadedCopy)
{
    plugin_report_capture::Reports reports;
    Serve(R"({"data": {"id": "abc"}})", R"({"data": {"url": "{url}"}})");
    for (const char* activity : {host::kActivityTypePostToFacebook, host::kActivityTypePostToWeibo})
    {
        SCOPED_TRACE(activity);
        ShareClip();
        // An empty type marks the item as an address. The activities that take the clip itself are
        // served from the local copy and need no upload.
        EXPECT_EQ(Provider()->DataTypeIdentifierForActivityType(activity), "") << "no data type: an address";
        Sheet()->ChooseActivity(activity);
        ASSERT_TRUE(DrainUntil([] { return !IsGifSheetOpen(); }));
        EXPECT_EQ(root->GetPresentedViewController(), nullptr);
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"PostToFacebook-1.url", "PostToWeibo-1.url"}));
    EXPECT_EQ(Read(s_Outbox + "/PostToFacebook-1.url"), server.Url("/media/abc.gif") + "\n");

    const std::vector<loopback_http::Request> requests = server.Requests();
    // Two shares of a POST and a GET each: the second uploads again and does not reuse the first
    // one's address.
    ASSERT_EQ(requests.size(), 4u);
    const loopback_http::Request& upload = requests[0];
    EXPECT_EQ(upload.method, "POST");
    EXPECT_EQ(upload.target, "/v1/gifs");
    ASSERT_NE(upload.Header("Content-Type"), nullptr);
    EXPECT_EQ(*upload.Header("Content-Type"), "multipart/form-data; boundary=65013448585173873318825823270");
    ASSERT_NE(upload.Header("Content-Length"), nullptr);
    // The clip contains zero bytes, so a length measured as text would fall short of the body's
    // real size.
    EXPECT_EQ(*upload.Header("Content-Length"), std::to_string(upload.body.size()));
    EXPECT_EQ(upload.body, BuildGifUploadBody(kKey, std::vector<uint8_t>(kGif.begin(), kGif.end())));
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].target, "/v1/gifs/abc?api_key=KEY123");

    // The lookup address carries the key, so neither the key nor the request path may appear in a
    // report. The address of the uploaded clip has neither, and is expected in one below.
    for (const std::string& message : reports.Messages())
    {
        EXPECT_EQ(message.find(kKey), std::string::npos) << message;
        EXPECT_EQ(message.find("/v1/gifs"), std::string::npos) << "no request address: " << message;
    }
    EXPECT_NE(std::find(reports.Messages().begin(), reports.Messages().end(),
                        "Got a GIF URL: " + server.Url("/media/abc.gif")),
              reports.Messages().end());
}

TEST_F(UploadTest, AFailedUploadEndsInTheAlertAndClosesTheSheet)
{
    struct Case
    {
        const char* name;
        const char* uploadReply;
        const char* lookupReply;
        size_t requests;
    };
    // The last column shows how far each attempt gets: a reply without a usable id ends after the
    // POST, so no lookup is made; the others fail on the lookup's answer. In the last row the
    // address is well formed but on a different host from the service, which counts as a failure
    // too.
    const Case cases[] = {
        {"no data", R"({"meta": {"status": 500}})", "", 1},
        {"data without id", R"({"data": {}})", "", 1},
        {"not json", "<html>busy</html>", "", 1},
        {"lookup without url", R"({"data": {"id": "abc"}})", R"({"data": {}})", 2},
        {"lookup on another host", R"({"data": {"id": "abc"}})",
         R"({"data": {"url": "https://elsewhere.example/x.gif"}})", 2},
    };
    // Alerts normally answer themselves in these tests. Here one has to stay open to be looked at;
    // TearDown switches the automatic answer back on.
    host::AlertController::SetAnswersAutomatically(false);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // The server keeps counting over the rows, so each row is measured from its own start.
        const size_t before = server.RequestCount();
        Serve(test.uploadReply, test.lookupReply);
        ShareClip();
        // Holding the provider keeps it alive after the sheet has let go, for the checks once
        // everything is closed.
        std::shared_ptr<GifItemProvider> provider = Provider();
        Sheet()->ChooseActivity(host::kActivityTypePostToFacebook);
        host::AlertController* alert = nullptr;
        // Polls through the states on the way: the upload view may not exist yet, and then has
        // nothing presented over it until the upload fails.
        ASSERT_TRUE(DrainUntil([&] {
            host::ViewController* view = provider->GetUpload().GetUploadView();
            alert =
                view != nullptr ? dynamic_cast<host::AlertController*>(view->GetPresentedViewController()) : nullptr;
            return alert != nullptr;
        }));
        // Three controllers are stacked at this point: the sheet, the upload view over it, and the
        // alert over that.
        EXPECT_EQ(provider->GetUpload().GetUploadView()->GetPresentingViewController(), Sheet()) << "over the sheet";
        EXPECT_EQ(alert->GetTitle(), "Failed to upload GIF");
        // This is the last text given to ShareClip's call; the title above is not among those
        // texts.
        EXPECT_EQ(alert->GetMessage(), "The clip could not be sent.");
        ASSERT_EQ(alert->GetActions().size(), 1u);
        EXPECT_EQ(alert->GetActions()[0].title, "OK");
        EXPECT_EQ(alert->GetActions()[0].style, host::AlertController::ActionStyle::Cancel);
        EXPECT_EQ(server.RequestCount() - before, test.requests);

        // Answering the alert is what ends the share: the whole stack closes, and nothing reaches
        // the activity.
        alert->PerformAction(0);
        ASSERT_TRUE(DrainUntil([] { return !IsGifSheetOpen(); }));
        EXPECT_EQ(root->GetPresentedViewController(), nullptr) << "the sheet is closed";
        EXPECT_TRUE(Files().empty());
        EXPECT_TRUE(provider->GetGifURL().empty());
    }
}

TEST_F(UploadTest, ClosingTheSheetStopsTheUpload)
{
    // The upload is left without a reply, so it is still under way when the sheet is closed.
    server.Route("/v1/gifs", [](const loopback_http::Request&) { return loopback_http::SilentResponse(); });
    ShareClip();
    Sheet()->ChooseActivity(host::kActivityTypePostToFacebook);
    // Waits for the request to reach the server. Closing any earlier could end the share before
    // there was an upload to stop.
    ASSERT_TRUE(DrainUntil([&] { return server.RequestCount() == 1; }));
    const auto start = std::chrono::steady_clock::now();
    // Dismissed from the root, without an activity or a cancel, as when the game takes the sheet
    // away itself.
    root->DismissViewController(false);
    ASSERT_TRUE(DrainUntil([] { return !IsGifSheetOpen(); }));
    // The close must end the transfer and not sit out a network timeout; five seconds leaves room
    // for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(Files().empty());
}

TEST_F(UploadTest, AnUnreachableServiceFailsLikeAnyOtherUpload)
{
    // The settings still hold the server's address, so the upload is offered and started, and
    // fails when it connects.
    server.Stop();
    ShareClip();
    Sheet()->ChooseActivity(host::kActivityTypePostToWeibo);
    // Automatic answers are on here, so the alert is dismissed without the test's help and the
    // sheet closes by the same path as after a bad reply.
    ASSERT_TRUE(DrainUntil([] { return !IsGifSheetOpen(); })) << "the alert answers by itself";
    EXPECT_EQ(root->GetPresentedViewController(), nullptr);
    EXPECT_TRUE(Files().empty());
}

}  // namespace share_sheets_tests
