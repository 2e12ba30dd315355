/*
 * Runs a share sheet whose choice can come from a setting instead of a tap. Once the sheet has
 * appeared, the chosen activity is checked against the offered ones, the items are resolved on a
 * worker, and the result returns to the main thread. There an application activity takes the items
 * and reports back through ActivityDidFinish, or they are written as files to the outbox folder.
 * Both ways lead to Finish, which acts once: it dismisses the sheet and calls the completion
 * handler. The folder query and the chosen activity are shared by all sheets and have no lock.
 */
#include "Platform/Host/ActivityViewController.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "Platform/Host/Foundation/OperationQueue.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Platform/Host/Log.h"

// Index:
//   items and settings
//   the outbox          names, folders, exclusive files
//   ActivityViewController

namespace host
{

// --- items and settings ----------------------------------------------------------------------

ActivityItem ActivityItem::Data(std::vector<uint8_t> bytes, std::string type)
{
    ActivityItem item;
    item.kind = Kind::Data;
    item.data = std::move(bytes);
    item.typeIdentifier = std::move(type);
    return item;
}

ActivityItem ActivityItem::URL(std::string address)
{
    ActivityItem item;
    item.kind = Kind::URL;
    item.text = std::move(address);
    return item;
}

ActivityItem ActivityItem::Text(std::string text)
{
    ActivityItem item;
    item.kind = Kind::Text;
    item.text = std::move(text);
    return item;
}

namespace
{
// While this is null the outbox folder is empty, and WriteToOutbox then refuses each item.
OutboxFolderQuery s_OutboxQuery = nullptr;
// Nullopt means that nothing is picked when a sheet appears; it stays up until ChooseActivity is
// called or it is dismissed.
std::optional<std::string> s_ChosenActivity = std::string(kActivityTypeSaveToCameraRoll);

// The sheets' worker threads: items are resolved there, one sheet each.
OperationQueue& SheetWorkers()
{
    static OperationQueue& s_Queue = *new OperationQueue("host.ShareSheetWorker", 4);
    return s_Queue;
}
}  // namespace

// Returns the query it replaces, so a caller can put that one back later.
OutboxFolderQuery SetOutboxFolderQuery(OutboxFolderQuery query)
{
    const OutboxFolderQuery previous = s_OutboxQuery;
    s_OutboxQuery = query;
    return previous;
}

std::string GetOutboxFolder()
{
    return s_OutboxQuery != nullptr ? s_OutboxQuery() : std::string();
}

void SetChosenActivity(std::optional<std::string> activityType)
{
    s_ChosenActivity = std::move(activityType);
}

std::optional<std::string> GetChosenActivity()
{
    return s_ChosenActivity;
}

// An unknown name returns false and leaves the current choice as it was.
bool SetChosenActivityByName(const std::string& name)
{
    for (const ActivityChoiceName& entry : kActivityChoiceNames)
        if (name == entry.name)
        {
            SetChosenActivity(std::string(entry.activityType));
            return true;
        }
    return false;
}

// --- the outbox ------------------------------------------------------------------------------

namespace
{
constexpr int kMaxOutboxNames = 100000;
constexpr size_t kMaxActivityNameBytes = 40;

// The activity type's last component, letters and digits only.
std::string ActivityFileStem(const std::string& activityType)
{
    // "com.example.Save-To_Disk2" becomes "SaveToDisk2", and a type without a dot is used whole.
    // Since dots and slashes are dropped, the stem can't lead out of the outbox folder. If nothing
    // is left, as with "com.example.", the stem is "Activity".
    const size_t dot = activityType.rfind('.');
    const std::string last = dot == std::string::npos ? activityType : activityType.substr(dot + 1);
    std::string stem;
    for (char c : last)
        if (((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) &&
            stem.size() < kMaxActivityNameBytes)
            stem += c;
    return stem.empty() ? std::string("Activity") : stem;
}

bool StartsWith(const std::vector<uint8_t>& data, const char* prefix, size_t length)
{
    return data.size() >= length && std::memcmp(data.data(), prefix, length) == 0;
}

// For data the leading bytes count before the declared type, so a GIF declared as PNG still gets
// ".gif". The type only decides when the bytes are not recognized.
const char* Extension(const ActivityItem& item)
{
    switch (item.kind)
    {
    case ActivityItem::Kind::URL: return ".url";
    case ActivityItem::Kind::Text: return ".txt";
    default: break;
    }
    if (StartsWith(item.data, "\x89PNG\r\n\x1a\n", 8))
        return ".png";
    if (StartsWith(item.data, "GIF87a", 6) || StartsWith(item.data, "GIF89a", 6))
        return ".gif";
    if (StartsWith(item.data, "\xFF\xD8\xFF", 3))
        return ".jpg";
    if (item.typeIdentifier == kTypeIdentifierPNG)
        return ".png";
    if (item.typeIdentifier == kTypeIdentifierGIF)
        return ".gif";
    return ".bin";
}

// Makes the folder and its missing parents (0700); false with errno set.
bool MakeFolders(const std::string& folder)
{
    // For "/home/a/b" this tries "/home", "/home/a" and "/home/a/b". The search starts at 1 to
    // skip the leading slash, and the last round has slash at npos, which makes substr return the
    // whole path.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1))
    {
        const std::string part = folder.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat info
    {
    };
    // mkdir also reports EEXIST when a plain file has the name, so the final path still has to be
    // checked for being a folder.
    if (stat(folder.c_str(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode))
    {
        // stat succeeded and set no error, but the caller prints errno.
        errno = ENOTDIR;
        return false;
    }
    return true;
}

bool WriteAll(int fd, const std::string& bytes)
{
    size_t written = 0;
    while (written < bytes.size())
    {
        // write may take only part of the bytes, so the loop goes on from what was written. An
        // interrupted call is repeated, not treated as a failure.
        const ssize_t step = write(fd, bytes.data() + written, bytes.size() - written);
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            return false;
        written += size_t(step);
    }
    return true;
}
}  // namespace

// Puts one item into a new file of its own and never overwrites an existing one. A null
// `extension` lets the item decide, and `writtenPath` is set only on success.
bool WriteToOutbox(const std::string& activityType, const ActivityItem& item, std::string* writtenPath,
                   const char* extension)
{
    if (item.kind == ActivityItem::Kind::None)
        return false;
    const std::string folder = GetOutboxFolder();
    // A relative folder would depend on the current working directory, so only absolute ones are
    // accepted.
    if (folder.empty() || folder[0] != '/')
    {
        Log("share: there is no outbox folder to put the shared item in");
        return false;
    }
    if (!MakeFolders(folder))
    {
        Log("share: the outbox folder %s cannot be made: %s", folder.c_str(), std::strerror(errno));
        return false;
    }
    const std::string bytes = item.kind == ActivityItem::Kind::Data  ? std::string(item.data.begin(), item.data.end())
                              : item.kind == ActivityItem::Kind::URL ? item.text + "\n"
                                                                     : item.text;
    const std::string stem = folder + "/" + ActivityFileStem(activityType) + "-";
    if (extension == nullptr)
        extension = Extension(item);
    // Takes the first free number: with "SaveToDisk2-1.png" and "SaveToDisk2-2.png" present the
    // next is "SaveToDisk2-3.png". The extension is part of the name, so a text item would still
    // get "SaveToDisk2-1.txt".
    for (int number = 1; number <= kMaxOutboxNames; ++number)
    {
        const std::string path = stem + std::to_string(number) + extension;
        // O_EXCL checks for the name and creates the file in one step, so two writers can't get
        // the same one. It also refuses a symbolic link at that name, even one that points
        // nowhere.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
        {
            Log("share: %s cannot be made: %s", path.c_str(), std::strerror(errno));
            return false;
        }
        const bool written = WriteAll(fd, bytes);
        // Kept before close, which may change errno. The message below uses this value if writing
        // failed and the errno of close if only closing did.
        const int error = errno;
        const bool closed = close(fd) == 0;
        if (!written || !closed)
        {
            Log("share: %s could not be written: %s", path.c_str(), std::strerror(written ? errno : error));
            // A partly written file must not stay in the outbox, where it would look like a shared
            // item.
            unlink(path.c_str());
            return false;
        }
        if (writtenPath != nullptr)
            *writtenPath = path;
        LogInfo("share: %s", path.c_str());
        return true;
    }
    Log("share: the outbox %s has no free name left", folder.c_str());
    return false;
}

// --- ActivityViewController -------------------------------------------------------------------

void Activity::ActivityDidFinish(bool completed)
{
    if (m_Finished)
        return;
    m_Finished = true;
    // Dismissing the view or finishing the sheet may release the last other reference to this
    // activity, which is still needed for GetActivityType.
    std::shared_ptr<Activity> kept = shared_from_this();
    // The view may already have been dismissed, so it is only dismissed while something still
    // presents it.
    if (std::shared_ptr<ViewController> presented = std::move(m_Presented))
        if (presented->GetPresentingViewController() != nullptr)
            presented->DismissViewController(true);
    // The sheet is held weakly; if it is gone, there is nobody left to report to.
    if (std::shared_ptr<ActivityViewController> sheet = m_Sheet.lock())
        sheet->Finish(GetActivityType(), completed);
}

ActivityViewController::ActivityViewController(std::vector<ActivityItemSource> items,
                                               std::vector<std::shared_ptr<Activity>> applicationActivities)
    : m_Items(std::move(items)), m_ApplicationActivities(std::move(applicationActivities))
{
}

// The first match wins. Deliver asks here before it turns to the outbox, so an application
// activity with the same type as a machine one takes its place.
std::shared_ptr<Activity> ActivityViewController::FindApplicationActivity(const std::string& activityType) const
{
    for (const std::shared_ptr<Activity>& activity : m_ApplicationActivities)
        if (activity->GetActivityType() == activityType)
            return activity;
    return nullptr;
}

ActivityViewController::~ActivityViewController() = default;

bool ActivityViewController::ShouldExcludeActivityType(const std::string& activityType)
{
    return std::find(m_Excluded.begin(), m_Excluded.end(), activityType) != m_Excluded.end();
}

std::vector<std::string> ActivityViewController::GetOfferedActivityTypes()
{
    std::vector<std::string> offered;
    // Activities are asked with placeholders, so listing the choices never makes a provider
    // produce its real item.
    std::vector<ActivityItem> placeholders;
    for (const ActivityItemSource& source : m_Items)
        if (const ActivityItem* item = std::get_if<ActivityItem>(&source))
            placeholders.push_back(*item);
        else
            placeholders.push_back(std::get<std::shared_ptr<ActivityItemProvider>>(source)->GetPlaceholderItem());
    for (const std::shared_ptr<Activity>& activity : m_ApplicationActivities)
        if (!ShouldExcludeActivityType(activity->GetActivityType()) &&
            activity->CanPerformWithActivityItems(placeholders))
            offered.push_back(activity->GetActivityType());
    for (const char* type : kMachineActivityTypes)
        if (!ShouldExcludeActivityType(type))
            offered.emplace_back(type);
    return offered;
}

void ActivityViewController::ViewDidAppear(bool)
{
    const std::optional<std::string> choice = GetChosenActivity();
    if (!choice.has_value() || m_Picked)
        return;
    // The pick waits for a later turn of the main loop, so a refused choice doesn't dismiss the
    // sheet from within its own appearance callback. The weak reference lets the sheet go away
    // before that.
    std::weak_ptr<ViewController> weak = weak_from_this();
    RunLoop::Main().DispatchAsync([weak, type = *choice] {
        if (std::shared_ptr<ViewController> sheet = weak.lock())
            static_cast<ActivityViewController&>(*sheet).ChooseActivity(type);
    });
}

void ActivityViewController::ViewDidDisappear(bool)
{
    // An activity's view shown over the sheet goes with it.
    if (ViewController* shown = GetPresentedViewController(); shown != nullptr && !m_Finished)
        DismissViewController(false);
    // Providers are cancelled only while the worker may still be resolving them. Its result
    // arrives all the same, and Deliver then finds no presenter and finishes as not completed.
    if (!m_Performing)
        return;
    for (const ActivityItemSource& source : m_Items)
        if (const auto* provider = std::get_if<std::shared_ptr<ActivityItemProvider>>(&source))
            (*provider)->Cancel();
}

void ActivityViewController::ChooseActivity(const std::string& activityType)
{
    if (m_Picked)
        return;
    m_Picked = true;
    const std::vector<std::string> offered = GetOfferedActivityTypes();
    // An empty, excluded or unknown choice ends the sheet like a cancelled one: the handler gets
    // an empty type and false.
    if (activityType.empty() || std::find(offered.begin(), offered.end(), activityType) == offered.end())
    {
        Finish(std::string(), false);
        return;
    }
    m_ChosenType = activityType;
    m_Performing = true;
    // The worker holds the sheet until its result is back on the main thread,
    // where the last reference may go.
    std::shared_ptr<ActivityViewController> sheet =
        std::static_pointer_cast<ActivityViewController>(shared_from_this());
    // mutable allows `sheet` to be moved on to the main loop below. A const capture would be
    // copied instead, and the worker's copy could be the last one released, off the main thread.
    SheetWorkers().AddOperation([sheet, activityType]() mutable {
        std::vector<ActivityItem> resolved;
        for (const ActivityItemSource& source : sheet->m_Items)
        {
            if (const ActivityItem* item = std::get_if<ActivityItem>(&source))
            {
                resolved.push_back(*item);
                continue;
            }
            ActivityItemProvider& provider = *std::get<std::shared_ptr<ActivityItemProvider>>(source);
            // Set before Item() is called, so the provider can shape its item for the chosen
            // activity.
            provider.SetActivityType(activityType);
            ActivityItem item = provider.Item();
            // The provider's general answer only fills a gap; a type the item already carries is
            // kept.
            if (item.kind == ActivityItem::Kind::Data && item.typeIdentifier.empty())
                item.typeIdentifier = provider.DataTypeIdentifierForActivityType(activityType);
            resolved.push_back(std::move(item));
        }
        RunLoop::Main().DispatchAsync(
            [sheet = std::move(sheet), resolved = std::move(resolved)] { sheet->Deliver(resolved); });
    });
}

void ActivityViewController::Deliver(const std::vector<ActivityItem>& items)
{
    m_Performing = false;
    // The sheet was dismissed while the items were being resolved, so nothing is written or
    // performed.
    if (GetPresentingViewController() == nullptr)
    {
        Finish(m_ChosenType, false);
        return;
    }
    if (std::shared_ptr<Activity> activity = FindApplicationActivity(m_ChosenType))
    {
        // Linked before the activity gets any work: it may finish inside PerformActivity, and
        // ActivityDidFinish reaches the sheet only through this reference.
        activity->m_Sheet = std::static_pointer_cast<ActivityViewController>(shared_from_this());
        activity->PrepareWithActivityItems(items);
        if (std::shared_ptr<ViewController> view = activity->GetActivityViewController())
        {
            // Stored before the next line moves `view` away; ActivityDidFinish needs it to dismiss
            // the view.
            activity->m_Presented = view;
            PresentViewController(std::move(view), true);
        }
        else
        {
            activity->PerformActivity();
        }
        // Finish is not called here, since the activity may still be running. The sheet waits for
        // ActivityDidFinish.
        return;
    }
    // Success needs at least one file written and none refused: two written give true, one written
    // and one refused give false, and items that are all None also give false.
    bool completed = false;
    bool failed = false;
    for (const ActivityItem& item : items)
        if (item.kind != ActivityItem::Kind::None)
            (WriteToOutbox(m_ChosenType, item) ? completed : failed) = true;
    Finish(m_ChosenType, completed && !failed);
}

void ActivityViewController::Finish(const std::string& activityType, bool completed)
{
    if (m_Finished)
        return;
    // Set before the dismissal, which can lead back into ViewDidDisappear, where this flag is
    // tested.
    m_Finished = true;
    // The handler may drop the last other reference to the sheet.
    std::shared_ptr<ViewController> kept = shared_from_this();
    if (ViewController* presenter = GetPresentingViewController())
        presenter->DismissViewController(true);
    if (m_Completion)
    {
        // Moved out before the call, so the sheet no longer holds the handler and whatever it
        // captured is released when this block ends.
        CompletionHandler completion = std::move(m_Completion);
        completion(activityType, completed);
    }
}

}  // namespace host
