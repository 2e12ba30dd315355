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
#include "Platform/Host/View.h"

namespace share_sheets_tests
{

using namespace NativePlugins;

std::string s_Outbox;
std::string Outbox()
{
    return s_Outbox;
}

std::string Read(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

template <class Condition>
bool DrainUntil(Condition done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < end)
    {
        host::RunLoop::Main().RunDueTasks();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

const std::string kGif = std::string("GIF89a\x01\x00\x01\x00", 10) + std::string("\x00\r\n--\x3b", 6);

// A window with a root controller, the outbox and the caches in a temporary
// folder, sheets that wait for the test's pick.
class ShareTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Outbox = folder.Path() + "/Shared";
        host::SetOutboxFolderQuery(&Outbox);
        host::SetChosenActivity(std::nullopt);
        window->SetRootViewController(root);
        window->MakeKeyAndVisible();
        SetGifUploadSettingsOverride(GifUploadSettings{});
        gifPath = folder.Write("clip.gif", kGif);
    }
    void TearDown() override
    {
        host::RunLoop::Main().RunDueTasks();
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
    host::ActivityViewController* Sheet() const
    {
        return dynamic_cast<host::ActivityViewController*>(root->GetPresentedViewController());
    }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        if (std::filesystem::exists(s_Outbox))
            for (const auto& entry : std::filesystem::directory_iterator(s_Outbox))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> CachedCopies() const
    {
        std::vector<std::string> names;
        const std::string caches = GetCachesFolder();
        for (const auto& entry : std::filesystem::directory_iterator(caches))
            if (entry.path().extension() == ".gif")
                names.push_back(entry.path().string());
        return names;
    }
    int32_t ShareClip()
    {
        return ShareGif(gifPath.c_str(), "tweet", "Cancel", "Dismiss", "Oops", "The clip could not be sent.");
    }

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
    Sheet()->ChooseActivity("");
    EXPECT_EQ(CanShareImage(), 1);
    EXPECT_EQ(root->GetPresentedViewController(), nullptr);

    // Saved: the picture in the outbox, and free again.
    ASSERT_EQ(ShareImage(bytes, int32_t(png.size())), 1);
    Sheet()->ChooseActivity(host::kActivityTypeSaveToCameraRoll);
    ASSERT_TRUE(DrainUntil([] { return CanShareImage() == 1; }));
    EXPECT_EQ(Files(), (std::vector<std::string>{"SaveToCameraRoll-1.png"}));
    EXPECT_EQ(Read(s_Outbox + "/SaveToCameraRoll-1.png"), png);
}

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
    const auto& popover = sheet->GetPopoverPresentation();
    EXPECT_EQ(sheet->GetModalPresentationStyle(), 7);
    EXPECT_EQ(popover.permittedArrowDirections, 2u);
    EXPECT_EQ(popover.sourceRect.origin.x, screen.width / 2);
    EXPECT_EQ(popover.sourceRect.origin.y, screen.height);
    EXPECT_EQ(popover.sourceView, root->GetView());
}

TEST_F(ShareTest, PicturesThatCannotBeSharedAreRefusedAndLeaveNoSheet)
{
    plugin_report_capture::Reports reports;
    const uint8_t byte = 0;
    EXPECT_EQ(ShareImage(nullptr, 4), 0);
    EXPECT_EQ(ShareImage(&byte, -1), 0);
    EXPECT_EQ(CanShareImage(), 1);

    // Nothing to present over: no sheet is kept open.
    window->SetRootViewController(nullptr);
    EXPECT_EQ(ShareImage(&byte, 1), 0);
    EXPECT_EQ(CanShareImage(), 1);
    EXPECT_EQ(reports.Messages().back(), "The share sheet cannot be shown: there is no free root view controller");
}

// --- the GIF sheet -------------------------------------------------------------------------------

TEST_F(ShareTest, TheGifSheetShowsOnlyItsActivitiesAndTheUploadOnesWhenConfigured)
{
    ShareClip();
    ASSERT_NE(Sheet(), nullptr);
    const std::vector<std::string> local = {host::kActivityTypeMessage, host::kActivityTypeCopyToPasteboard,
                                            host::kActivityTypeSaveToCameraRoll, host::kActivityTypePostToTencentWeibo,
                                            host::kActivityTypeMessengerExtension};
    EXPECT_EQ(Sheet()->GetOfferedActivityTypes(), local);
    EXPECT_TRUE(Sheet()->PrefersStatusBarHidden());

    SetGifUploadSettingsOverride(GifUploadSettings{"https://upload.example.com", "https://api.example.com", "KEY123"});
    const std::vector<std::string> all = {host::kActivityTypeMessage,           host::kActivityTypeCopyToPasteboard,
                                          host::kActivityTypeSaveToCameraRoll,  host::kActivityTypePostToFacebook,
                                          host::kActivityTypePostToWeibo,       host::kActivityTypePostToTencentWeibo,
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
        const std::string copy = static_cast<GifItemProvider*>(provider)->GetFilePath();
        Sheet()->ChooseActivity(test.activity);
        ASSERT_TRUE(DrainUntil([] { return !IsGifSheetOpen(); }));
        const std::string written = Read(s_Outbox + "/" + test.file);
        if (test.bytes)
            EXPECT_EQ(written, kGif);
        else
            EXPECT_EQ(written, host::URL::FileURLWithPath(copy).GetAbsoluteString() + "\n");
        EXPECT_FALSE(std::filesystem::exists(copy)) << "the copy goes with its sheet";
    }
    EXPECT_EQ(Read(gifPath), kGif) << "the game's file is left as it was";
}

TEST_F(ShareTest, EveryGifShareHasItsOwnPrivateCopyAndOneSheetAtATime)
{
    plugin_report_capture::Reports reports;
    EXPECT_EQ(ShareClip(), 0);
    ASSERT_TRUE(IsGifSheetOpen());
    const std::vector<std::string> copies = CachedCopies();
    ASSERT_EQ(copies.size(), 1u);
    struct stat info
    {
    };
    ASSERT_EQ(stat(copies[0].c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(Read(copies[0]), kGif);

    // The game writes its next clip over its path: the open sheet's copy stays.
    std::ofstream(gifPath, std::ios::binary | std::ios::trunc) << "GIF89a-next";
    EXPECT_EQ(ShareGif(gifPath.c_str(), "t", "c", "d", "f", "Second message"), 0);
    EXPECT_EQ(reports.Messages().back(), "ShareGif: a GIF share sheet is open already");
    EXPECT_EQ(CachedCopies().size(), 1u);
    EXPECT_EQ(GetShareGifTexts().failureMessage, "Second message") << "the texts of the last call";

    Sheet()->ChooseActivity(host::kActivityTypeMessage);
    ASSERT_TRUE(DrainUntil([] { return !IsGifSheetOpen(); }));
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
    EXPECT_EQ(reports.Messages().size(), 2u);
}

}  // namespace share_sheets_tests
