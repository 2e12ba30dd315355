#pragma once
// ActivityViewController: the platform's share sheet. It offers the
// machine's activities (below) for a list of items, minus the excluded
// ones, and hands the items to the activity the player picks; this machine
// has no share services, so every activity puts what it receives into the
// outbox folder, where the player finds it.
//
// Life of a sheet:
//   presented    over a controller (PresentViewController); when it has
//                appeared, the activity of the setting is picked at the main
//                run loop's next drain (SetChosenActivity: "save" unless the
//                program says otherwise; nullopt leaves the pick to
//                ChooseActivity, which tests call)
//   performing   the items are resolved on the sheet's worker thread: an
//                item provider's Item runs there and may block (an upload);
//                plain items are taken as they are
//   delivered    back on the main thread: the resolved items go into the
//                outbox, the sheet is dismissed and its completion handler
//                runs with the activity and whether it completed
// A pick that is empty or not offered cancels: dismissed, completion ("",
// false). When the sheet was dismissed while its items were resolved (by a
// provider's own failure alert, or by its presenter), nothing is written
// and the completion says not completed; the providers still running are
// told (Cancel) as soon as the sheet goes away.
//
// The outbox: the folder the installed query names (an empty answer, or no
// query: nothing can be shared, the activity does not complete). Missing
// folders are made 0700. Each item becomes one new file, 0600, made
// exclusively (never an existing file, never through a link) under a name
// the sheet builds: "<activity>-<n><extension>", the activity's last name
// component in letters and digits, n counting from 1 to the first free
// name. Data keeps its kind's extension (PNG, GIF, JPEG by their first
// bytes, else by the item's type identifier, else ".bin"); an address is a
// ".url" text (the address and a line break); a text is a ".txt" file.
// Nothing outside the outbox is written and no other program is started.
//
// Contract: main thread only, except ActivityItemProvider::Item (the
// sheet's worker thread). The sheet keeps its providers alive while they
// run.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Platform/Host/ViewController.h"

namespace host
{

// The machine's activities, in the order the sheet offers them.
inline constexpr const char* kActivityTypeMessage = "com.apple.UIKit.activity.Message";
inline constexpr const char* kActivityTypeMail = "com.apple.UIKit.activity.Mail";
inline constexpr const char* kActivityTypePrint = "com.apple.UIKit.activity.Print";
inline constexpr const char* kActivityTypeCopyToPasteboard = "com.apple.UIKit.activity.CopyToPasteboard";
inline constexpr const char* kActivityTypeAssignToContact = "com.apple.UIKit.activity.AssignToContact";
inline constexpr const char* kActivityTypeSaveToCameraRoll = "com.apple.UIKit.activity.SaveToCameraRoll";
inline constexpr const char* kActivityTypeAddToReadingList = "com.apple.UIKit.activity.AddToReadingList";
inline constexpr const char* kActivityTypePostToFacebook = "com.apple.UIKit.activity.PostToFacebook";
inline constexpr const char* kActivityTypePostToTwitter = "com.apple.UIKit.activity.PostToTwitter";
inline constexpr const char* kActivityTypePostToWeibo = "com.apple.UIKit.activity.PostToWeibo";
inline constexpr const char* kActivityTypePostToTencentWeibo = "com.apple.UIKit.activity.TencentWeibo";
inline constexpr const char* kActivityTypeAirDrop = "com.apple.UIKit.activity.AirDrop";
// The share extensions installed: reminders, notes and a messenger that
// takes files.
inline constexpr const char* kActivityTypeRemindersExtension = "com.apple.reminders.RemindersEditorExtension";
inline constexpr const char* kActivityTypeNotesExtension = "com.apple.mobilenotes.SharingExtension";
inline constexpr const char* kActivityTypeMessengerExtension = "com.facebook.Messenger.ShareExtension";
inline constexpr const char* kMachineActivityTypes[] = {
    kActivityTypeMessage,
    kActivityTypeMail,
    kActivityTypePrint,
    kActivityTypeCopyToPasteboard,
    kActivityTypeAssignToContact,
    kActivityTypeSaveToCameraRoll,
    kActivityTypeAddToReadingList,
    kActivityTypePostToFacebook,
    kActivityTypePostToTwitter,
    kActivityTypePostToWeibo,
    kActivityTypePostToTencentWeibo,
    kActivityTypeAirDrop,
    kActivityTypeRemindersExtension,
    kActivityTypeNotesExtension,
    kActivityTypeMessengerExtension,
};

// The names of the setting that picks the activity (-share-activity=NAME).
struct ActivityChoiceName
{
    const char* name;
    const char* activityType;
};
inline constexpr ActivityChoiceName kActivityChoiceNames[] = {
    {"save", kActivityTypeSaveToCameraRoll},
    {"copy", kActivityTypeCopyToPasteboard},
    {"file", kActivityTypeMessengerExtension},
    {"upload", kActivityTypePostToFacebook},
    // The game's own posting activity on its GIF sheet.
    {"post", "tweetgif"},
};

// Type identifiers of the data items.
inline constexpr const char* kTypeIdentifierPNG = "public.png";
inline constexpr const char* kTypeIdentifierGIF = "com.compuserve.gif";

struct ActivityItem
{
    enum class Kind
    {
        None,
        Data,
        URL,
        Text,
    };
    Kind kind = Kind::None;
    std::vector<uint8_t> data;
    // The address of a URL item, the text of a text item.
    std::string text;
    // The data's type ("public.png"); empty when not known.
    std::string typeIdentifier;

    static ActivityItem Data(std::vector<uint8_t> bytes, std::string type = {});
    static ActivityItem URL(std::string address);
    static ActivityItem Text(std::string text);
};

// An item made for the activity the player picked, when it is picked.
class ActivityItemProvider
{
public:
    explicit ActivityItemProvider(ActivityItem placeholder) : m_Placeholder(std::move(placeholder)) {}
    virtual ~ActivityItemProvider() = default;
    ActivityItemProvider(const ActivityItemProvider&) = delete;
    ActivityItemProvider& operator=(const ActivityItemProvider&) = delete;

    const ActivityItem& GetPlaceholderItem() const { return m_Placeholder; }
    // The picked activity while Item runs (empty before).
    const std::string& GetActivityType() const { return m_ActivityType; }

    // Worker thread: the item for GetActivityType(); a None item gives the
    // activity nothing.
    virtual ActivityItem Item() = 0;
    // The type of the data Item makes for an activity; empty for none.
    virtual std::string DataTypeIdentifierForActivityType(const std::string& activityType) { return {}; }
    // Main thread: the sheet went away while Item runs; it should return soon.
    virtual void Cancel() {}

    // --- the sheet ---------------------------------------------------------------------
    void SetActivityType(std::string type) { m_ActivityType = std::move(type); }

private:
    ActivityItem m_Placeholder;
    std::string m_ActivityType;
};

using ActivityItemSource = std::variant<ActivityItem, std::shared_ptr<ActivityItemProvider>>;

class ActivityViewController;

// An activity of the program's own, offered by a sheet before the
// machine's. When picked, it is prepared with the resolved items; then the
// sheet presents its view controller over itself, or, when it has none,
// performs it. It ends by ActivityDidFinish, which dismisses its view
// controller and completes the sheet.
class Activity : public std::enable_shared_from_this<Activity>
{
public:
    virtual ~Activity() = default;

    virtual std::string GetActivityType() const = 0;
    virtual std::string GetActivityTitle() const { return {}; }
    virtual std::string GetActivityImageName() const { return {}; }
    // Whether the sheet offers it for these (placeholder) items.
    virtual bool CanPerformWithActivityItems(const std::vector<ActivityItem>& items) { return true; }
    virtual void PrepareWithActivityItems(const std::vector<ActivityItem>& items) {}
    // Null: the sheet calls PerformActivity instead.
    virtual std::shared_ptr<ViewController> GetActivityViewController() { return nullptr; }
    virtual void PerformActivity() { ActivityDidFinish(false); }

    // Main thread; only the first call counts.
    void ActivityDidFinish(bool completed);

private:
    friend class ActivityViewController;
    std::weak_ptr<ActivityViewController> m_Sheet;
    std::shared_ptr<ViewController> m_Presented;
    bool m_Finished = false;
};

// Where the outbox is, asked each time an activity writes (main thread);
// empty for none. Setting one answers the query it replaces.
using OutboxFolderQuery = std::string (*)();
OutboxFolderQuery SetOutboxFolderQuery(OutboxFolderQuery query);
std::string GetOutboxFolder();

// The activity a presented sheet picks by itself; nullopt: none (the
// program or a test calls ChooseActivity). An empty type cancels.
void SetChosenActivity(std::optional<std::string> activityType);
std::optional<std::string> GetChosenActivity();
// The setting's NAME (kActivityChoiceNames); false for an unknown name.
bool SetChosenActivityByName(const std::string& name);

class ActivityViewController : public ViewController
{
public:
    using CompletionHandler = std::function<void(const std::string& activityType, bool completed)>;

    // The platform's popover anchor (used where the sheet shows as a popover).
    struct PopoverPresentation
    {
        View* sourceView = nullptr;
        Rect sourceRect;
        uint32_t permittedArrowDirections = 0;  // 1 up, 2 down, 4 left, 8 right
    };

    explicit ActivityViewController(std::vector<ActivityItemSource> items,
                                    std::vector<std::shared_ptr<Activity>> applicationActivities = {});
    ~ActivityViewController() override;

    const std::vector<ActivityItemSource>& GetActivityItems() const { return m_Items; }
    void SetExcludedActivityTypes(std::vector<std::string> types) { m_Excluded = std::move(types); }
    const std::vector<std::string>& GetExcludedActivityTypes() const { return m_Excluded; }
    void SetCompletionHandler(CompletionHandler handler) { m_Completion = std::move(handler); }
    PopoverPresentation& GetPopoverPresentation() { return m_Popover; }

    // Whether an activity stays out of the sheet: by default, when it is
    // among the excluded types.
    virtual bool ShouldExcludeActivityType(const std::string& activityType);
    // The activities the sheet shows, in order: its own, then the machine's.
    std::vector<std::string> GetOfferedActivityTypes();

    // Picks an activity (the player's choice); only the first pick counts.
    void ChooseActivity(const std::string& activityType);
    bool IsPerforming() const { return m_Performing; }

    void ViewDidAppear(bool animated) override;
    void ViewDidDisappear(bool animated) override;

private:
    friend class Activity;
    void Deliver(const std::vector<ActivityItem>& items);
    void Finish(const std::string& activityType, bool completed);
    std::shared_ptr<Activity> FindApplicationActivity(const std::string& activityType) const;

    std::vector<ActivityItemSource> m_Items;
    std::vector<std::shared_ptr<Activity>> m_ApplicationActivities;
    std::vector<std::string> m_Excluded;
    CompletionHandler m_Completion;
    PopoverPresentation m_Popover;
    std::string m_ChosenType;
    bool m_Picked = false;
    bool m_Performing = false;
    bool m_Finished = false;
};

// Writes one item into the outbox as an activity does; false (with a log
// line) when it cannot. `activityType` names the file; `extension` (as
// ".post.json") replaces the one of the item's kind.
bool WriteToOutbox(const std::string& activityType, const ActivityItem& item, std::string* writtenPath = nullptr,
                   const char* extension = nullptr);

}  // namespace host
