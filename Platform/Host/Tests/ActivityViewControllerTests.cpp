// The share sheet: what it offers, the pick of the setting, items resolved on
// its worker thread, and the outbox files its activities make (names, kinds,
// modes, never an existing file).

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <semaphore>
#include <sstream>
#include <thread>

#include "Platform/Host/ActivityViewController.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Platform/Host/Tests/HostTestSupport.h"
#include "Platform/Host/Tests/Support/ShareSheetTestSupport.h"
#include "Platform/Host/View.h"

namespace activity_tests
{

using namespace host;

using share_sheet_test::DrainUntil;
using share_sheet_test::Outbox;
using share_sheet_test::Read;
using share_sheet_test::s_Outbox;

unsigned Mode(const std::string& path)
{
    // lstat looks at a symbolic link itself instead of its target. A missing path gives 0, which
    // matches none of the expected modes.
    struct stat info
    {
    };
    return lstat(path.c_str(), &info) == 0 ? unsigned(info.st_mode & 0777) : 0u;
}

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

class ShareSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Neither folder exists yet, so the first write has to create both levels; the folder mode
        // checks depend on that.
        s_Outbox = folder.Path() + "/Exports/Shared";
        SetOutboxFolderQuery(&Outbox);
        SetChosenActivity(std::string(kActivityTypeSaveToCameraRoll));
        window->SetRootViewController(root);
        window->MakeKeyAndVisible();
    }
    void TearDown() override
    {
        SetOutboxFolderQuery(nullptr);
        SetChosenActivity(std::string(kActivityTypeSaveToCameraRoll));
        // Runs what is still queued while the fixture exists, since the completion handlers
        // capture it.
        RunLoop::Main().RunDueTasks();
    }
    // Presents a sheet of `items` and waits for its completion.
    std::shared_ptr<ActivityViewController> Share(std::vector<ActivityItemSource> items)
    {
        // The completion arrives later, through the main loop: tests drain it until `completions`
        // has an entry.
        auto sheet = std::make_shared<ActivityViewController>(std::move(items));
        sheet->SetCompletionHandler([this](const std::string& type, bool completed) {
            // A sheet closed without a pick reports an empty type, which makes the entry " not
            // completed" with its leading space.
            completions.push_back(type + (completed ? " completed" : " not completed"));
        });
        root->PresentViewController(sheet, true);
        return sheet;
    }
    std::vector<std::string> Files() const { return share_sheet_test::OutboxFiles(); }

    host_test::TemporaryFolder folder;
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect{{0, 0}, {480, 320}});
    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
    std::vector<std::string> completions;
};

TEST_F(ShareSheetTest, EachItemKindBecomesANewPrivateFileOfItsKind)
{
    struct Case
    {
        const char* name;
        ActivityItem item;
        const char* activity;
        const char* file;
        std::string contents;
    };
    const std::string png = "\x89PNG\r\n\x1a\nrest";
    const std::string gif = "GIF89a...";
    // The cases share one outbox and run in order, so the file numbers depend on the rows before.
    // The second GIF sent as a message becomes Message-2.gif, and the last PNG becomes
    // SaveToCameraRoll-2.png. Known leading bytes win over the declared type, the declared type
    // decides when the bytes say nothing, and data with neither ends in .bin. An address gains a
    // line break in its file; a text does not.
    const Case cases[] = {
        {"png by its bytes", ActivityItem::Data(Bytes(png)), kActivityTypeSaveToCameraRoll, "SaveToCameraRoll-1.png",
         png},
        {"gif by its bytes", ActivityItem::Data(Bytes(gif), kTypeIdentifierPNG), kActivityTypeMessage, "Message-1.gif",
         gif},
        {"gif by its type", ActivityItem::Data(Bytes("?"), kTypeIdentifierGIF), kActivityTypeMessage, "Message-2.gif",
         "?"},
        {"unknown data", ActivityItem::Data(Bytes("raw")), kActivityTypeCopyToPasteboard, "CopyToPasteboard-1.bin",
         "raw"},
        {"an address", ActivityItem::URL("https://media.example/abc.gif"), kActivityTypePostToFacebook,
         "PostToFacebook-1.url", "https://media.example/abc.gif\n"},
        {"a text", ActivityItem::Text("hello"), kActivityTypeMessengerExtension, "ShareExtension-1.txt", "hello"},
        {"a second png", ActivityItem::Data(Bytes(png)), kActivityTypeSaveToCameraRoll, "SaveToCameraRoll-2.png", png},
        {"a name of the type's letters only", ActivityItem::Text("x"), "../../etc/pass wd", "etcpasswd-1.txt", "x"},
        {"no letters at all", ActivityItem::Text("y"), "../", "Activity-1.txt", "y"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        std::string path;
        ASSERT_TRUE(WriteToOutbox(test.activity, test.item, &path));
        // For the odd type names this also shows that the file stays inside the outbox:
        // "../../etc/pass wd" keeps only its letters, and "../" has none left, so "Activity"
        // stands in.
        EXPECT_EQ(path, s_Outbox + "/" + test.file);
        EXPECT_EQ(Read(path), test.contents);
        EXPECT_EQ(Mode(path), 0600u);
    }
    EXPECT_EQ(Mode(s_Outbox), 0700u);
    // The parent folder was made by the same write and must be just as private.
    EXPECT_EQ(Mode(folder.Path() + "/Exports"), 0700u);
    EXPECT_FALSE(WriteToOutbox(kActivityTypeMessage, ActivityItem{})) << "nothing to write";
}

TEST_F(ShareSheetTest, AnOutboxNameThatIsTakenIsNeverWrittenThrough)
{
    std::filesystem::create_directories(s_Outbox);
    const std::string outside = folder.Write("outside.txt", "keep");
    // A link to an existing file takes the first name. A write that followed it would replace
    // "keep" in a file outside the outbox.
    std::filesystem::create_symlink(outside, s_Outbox + "/Message-1.txt");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // outbox is used. With names 1 and 2 taken, the new file must get 3.
    std::ofstream(s_Outbox + "/Message-2.txt") << "older";
    std::string path;
    ASSERT_TRUE(WriteToOutbox(kActivityTypeMessage, ActivityItem::Text("new"), &path));
    EXPECT_EQ(path, s_Outbox + "/Message-3.txt");
    EXPECT_EQ(Read(outside), "keep");
    EXPECT_EQ(Read(s_Outbox + "/Message-2.txt"), "older");
}

TEST_F(ShareSheetTest, WithoutAnOutboxNothingIsWritten)
{
    host_test::HostLogCapture log;
    // An empty path and a relative one both count as having no outbox.
    for (const char* outbox : {"", "relative/Shared"})
    {
        s_Outbox = outbox;
        EXPECT_FALSE(WriteToOutbox(kActivityTypeMessage, ActivityItem::Text("t"))) << outbox;
    }
    EXPECT_TRUE(log.Contains("share: there is no outbox folder to put the shared item in"));
    // A regular file stands where the parent folder should be, so creating the outbox below it
    // must fail even for a user with full rights.
    const std::string file = folder.Write("file", "");
    s_Outbox = file + "/Shared";
    EXPECT_FALSE(WriteToOutbox(kActivityTypeMessage, ActivityItem::Text("t")));
    EXPECT_TRUE(log.Contains("share: the outbox folder " + s_Outbox + " cannot be made"));
}

class SheetWithoutMail final : public ActivityViewController
{
public:
    using ActivityViewController::ActivityViewController;
    bool ShouldExcludeActivityType(const std::string& type) override
    {
        // The base class is still asked, so types set through SetExcludedActivityTypes stay
        // excluded beside mail.
        return type == kActivityTypeMail || ActivityViewController::ShouldExcludeActivityType(type);
    }
};

TEST_F(ShareSheetTest, ExcludedActivitiesAreNotOffered)
{
    ActivityViewController plain(std::vector<ActivityItemSource>{});
    EXPECT_EQ(plain.GetOfferedActivityTypes().size(), std::size(kMachineActivityTypes));
    SheetWithoutMail sheet(std::vector<ActivityItemSource>{});
    sheet.SetExcludedActivityTypes({kActivityTypePrint, kActivityTypeAirDrop});
    const std::vector<std::string> offered = sheet.GetOfferedActivityTypes();
    for (const char* type : {kActivityTypeMail, kActivityTypePrint, kActivityTypeAirDrop})
        EXPECT_EQ(std::count(offered.begin(), offered.end(), type), 0) << type;
    // One type goes through the override and two through the list, and the sets do not overlap,
    // hence three fewer.
    EXPECT_EQ(offered.size(), std::size(kMachineActivityTypes) - 3);
    EXPECT_EQ(offered.front(), kActivityTypeMessage) << "in the machine's order";
}

TEST_F(ShareSheetTest, ThePresentedSheetPicksTheSettingAndDeliversOnTheMainThread)
{
    const std::vector<uint8_t> png = Bytes("\x89PNG\r\n\x1a\n");
    auto sheet = Share({ActivityItem::Data(png)});
    EXPECT_EQ(root->GetPresentedViewController(), sheet.get());
    // Presenting must not complete the sheet inside the call, so that the caller can still set it
    // up afterwards.
    EXPECT_TRUE(completions.empty()) << "picked at the next drain";
    ASSERT_TRUE(DrainUntil([&] { return !completions.empty(); }));
    EXPECT_EQ(completions, (std::vector<std::string>{std::string(kActivityTypeSaveToCameraRoll) + " completed"}));
    EXPECT_EQ(root->GetPresentedViewController(), nullptr) << "dismissed";
    EXPECT_EQ(Files(), (std::vector<std::string>{"SaveToCameraRoll-1.png"}));
}

TEST_F(ShareSheetTest, TheSettingsNamesPickTheirActivities)
{
    const std::pair<const char*, const char*> names[] = {
        {"save", kActivityTypeSaveToCameraRoll},
        {"copy", kActivityTypeCopyToPasteboard},
        {"file", kActivityTypeMessengerExtension},
        {"upload", kActivityTypePostToFacebook},
    };
    for (const auto& [name, type] : names)
    {
        ASSERT_TRUE(SetChosenActivityByName(name));
        EXPECT_EQ(GetChosenActivity(), std::string(type)) << name;
    }
    EXPECT_FALSE(SetChosenActivityByName("mail"));
    // The refused name leaves the pick of the table's last row in place.
    EXPECT_EQ(GetChosenActivity(), std::string(kActivityTypePostToFacebook)) << "unchanged";
}

TEST_F(ShareSheetTest, APickThatIsNotOfferedCancels)
{
    // Three ways to miss: an empty pick, a type that is excluded below, and one that no sheet
    // knows.
    for (const std::string& pick : {std::string(), std::string(kActivityTypeMail), std::string("com.example.none")})
    {
        SCOPED_TRACE(pick);
        completions.clear();
        SetChosenActivity(pick);
        auto sheet = Share({ActivityItem::Text("t")});
        // Excluding after presenting still works because the pick is made at the next drain.
        sheet->SetExcludedActivityTypes({kActivityTypeMail});
        ASSERT_TRUE(DrainUntil([&] { return !completions.empty(); }));
        EXPECT_EQ(completions, (std::vector<std::string>{" not completed"}));
        EXPECT_EQ(root->GetPresentedViewController(), nullptr);
    }
    // Checked once after the loop, as the rounds share one outbox and none may leave a file.
    EXPECT_TRUE(Files().empty());
}

// Blocks in Item until released or cancelled, and says where it ran.
class BlockingProvider final : public ActivityItemProvider
{
public:
    BlockingProvider() : ActivityItemProvider(ActivityItem::Text("placeholder")) {}
    ActivityItem Item() override
    {
        ranOnMainThread = IsProcessMainThread();
        // Tells the test that the worker is inside Item; the thread check above is stored first,
        // so the test can read it after acquiring `started`.
        started.release();
        release.acquire();
        // These bytes match no known image, so the .gif ending of the file must come from the
        // declared type, and the text shows which activity the item was made for.
        return ActivityItem::Data(Bytes("for " + GetActivityType()));
    }
    std::string DataTypeIdentifierForActivityType(const std::string&) override { return kTypeIdentifierGIF; }
    void Cancel() override
    {
        cancelled = true;
        // Lets a blocked Item return, so the worker can finish. A binary semaphore must not be
        // raised above 1, so a test either releases it or has the sheet cancelled, not both.
        release.release();
    }

    std::binary_semaphore started{0};
    std::binary_semaphore release{0};
    // Starts as true so that the test passes only if Item really ran and stored false.
    std::atomic<bool> ranOnMainThread{true};
    std::atomic<bool> cancelled{false};
};

TEST_F(ShareSheetTest, ProvidersMakeTheirItemsOnTheWorkerForThePickedActivity)
{
    // Without a setting the sheet waits for ChooseActivity, which lets the test decide when the
    // work begins.
    SetChosenActivity(std::nullopt);
    auto provider = std::make_shared<BlockingProvider>();
    auto sheet = Share({provider, ActivityItem::Text("caption")});
    RunLoop::Main().RunDueTasks();
    EXPECT_FALSE(sheet->IsPerforming()) << "no pick without a setting";
    sheet->ChooseActivity(kActivityTypeMessage);
    // From here the worker is held inside Item, so the checks below see a sheet that is surely
    // still at work. The time limit turns a worker that never starts into a failure instead of a
    // hang.
    ASSERT_TRUE(provider->started.try_acquire_for(std::chrono::seconds(5)));
    EXPECT_FALSE(provider->ranOnMainThread);
    EXPECT_TRUE(sheet->IsPerforming());
    sheet->ChooseActivity(kActivityTypeCopyToPasteboard);  // only the first pick counts
    provider->release.release();
    ASSERT_TRUE(DrainUntil([&] { return !completions.empty(); }));
    EXPECT_EQ(completions, (std::vector<std::string>{std::string(kActivityTypeMessage) + " completed"}));
    // One file for each item. Numbers are counted per name and ending, so the caption is
    // Message-1.txt beside Message-1.gif.
    EXPECT_EQ(Files(), (std::vector<std::string>{"Message-1.gif", "Message-1.txt"}));
    EXPECT_EQ(Read(s_Outbox + "/Message-1.gif"), std::string("for ") + kActivityTypeMessage);
    EXPECT_FALSE(provider->cancelled);
}

TEST_F(ShareSheetTest, ASheetClosedWhileItsItemsAreMadeWritesNothing)
{
    SetChosenActivity(std::nullopt);
    auto provider = std::make_shared<BlockingProvider>();
    auto sheet = Share({provider});
    sheet->ChooseActivity(kActivityTypeMessage);
    ASSERT_TRUE(provider->started.try_acquire_for(std::chrono::seconds(5)));
    // Dismissed while Item is blocked; the provider has to be told within this call, before the
    // loop runs again.
    root->DismissViewController(false);
    EXPECT_TRUE(provider->cancelled) << "told at once";
    ASSERT_TRUE(DrainUntil([&] { return !completions.empty(); }));
    // The activity had been picked, so its type is reported, unlike a sheet that closes without a
    // pick.
    EXPECT_EQ(completions, (std::vector<std::string>{std::string(kActivityTypeMessage) + " not completed"}));
    // Item does return data once Cancel has released it, so this shows that the late result is
    // thrown away.
    EXPECT_TRUE(Files().empty());
}

}  // namespace activity_tests
