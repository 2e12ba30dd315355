// Notifications in a running shell: headless runs whose script delivers a
// remote payload, a device token, a local notification and a registration
// failure; each is posted and then kept in the engine's store. A local
// notification scheduled on the host fires when its date comes, and one
// missed while the application was not running arrives with the launch.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/OmbraAppController.h"
#include "Classes/Tests/ShellTestSupport.h"
#include "Platform/Host/Application.h"
#include "Platform/Host/Foundation/Bundle.h"
#include "Platform/Host/Foundation/Date.h"
#include "Platform/Host/Foundation/NotificationCenter.h"
#include "Platform/Host/LocalNotification.h"
#include "Platform/System/PlatformSystem.h"
#include "Runtime/ScriptingBindings/Notifications/NotificationStore.h"

using namespace shell_test;

namespace notification_shell_run_tests
{
// Records the controller's notifications with the frame they were posted in.
class NotificationObserver
{
public:
    // Subscribes to the four names with no sender given, so Record checks the sender itself. Each
    // callback holds this object's address, so the observer must stay where it was built until its
    // destructor runs.
    NotificationObserver()
    {
        for (const char* name : {kOmbraDidReceiveLocalNotification, kOmbraDidReceiveRemoteNotification,
                                 kOmbraDidRegisterForRemoteNotificationsWithDeviceToken,
                                 kOmbraDidFailToRegisterForRemoteNotificationsWithError})
            m_Tokens.push_back(host::NotificationCenter::Default().AddObserver(
                name, nullptr, [this](const host::Notification& notification) { Record(notification); }));
    }
    ~NotificationObserver()
    {
        // The default notification center outlives this object. A subscription left behind would
        // call Record on a destroyed observer.
        for (host::NotificationCenter::Token token : m_Tokens)
            host::NotificationCenter::Default().RemoveObserver(token);
    }
    std::vector<std::string> posted;

private:
    void Record(const host::Notification& notification)
    {
        std::string what = notification.name;
        // What the value holds depends on the name: a local notification and a failure carry a raw
        // pointer, the other two a value tree. The casts below check nothing, so the name has to
        // be compared first.
        const host::Value& info = notification.userInfo;
        if (notification.name == kOmbraDidReceiveLocalNotification)
            what += " " + static_cast<const host::LocalNotification*>(info.AsPointer())->alertBody.value_or("");
        else if (notification.name == kOmbraDidFailToRegisterForRemoteNotificationsWithError)
            what += " " + static_cast<const host::Error*>(info.AsPointer())->localizedDescription.value_or("-");
        else
            what += " " + host::WriteTypedJsonValue(info);
        // Posted by the application's own controller, before the store has it.
        EXPECT_EQ(notification.sender, GetAppController());
        // Entries read "name detail" in the order of posting, so comparing the whole list also
        // catches a missing, extra or misplaced post.
        posted.push_back(what);
    }
    std::vector<host::NotificationCenter::Token> m_Tokens;
};

// Gives the body of the newest entry, which is the last in the list. An empty string can mean that
// nothing was kept or that the last notification had no body. The store pointer is followed
// unchecked.
std::string LastLocalBody()
{
    const NotificationStore& store = *GetNotificationStore();
    return store.GetLocal().empty() ? "" : store.GetLocal().back()->alertBody.value_or("");
}

// What the store holds at the end of a run, taken before the engine's
// shutdown empties it.
struct StoreAtEnd
{
    std::vector<std::string> remote;  // "<body>/<has action>/<badge>/<sound>/<user info>"
    std::vector<std::string> local;   // alert bodies
    std::vector<uint8_t> token;
    std::string error;
};

class StoreRecordingController : public OmbraAppController
{
public:
    void WillTerminate() override
    {
        const NotificationStore& store = *GetNotificationStore();
        // The action flag is written as 1 or 0. A missing sound or a null user info leaves its
        // field empty but keeps the slashes, so the position of each field still tells what it is.
        // The strings are copies and outlive the records.
        for (const auto& record : store.GetRemote())
            atEnd.remote.push_back(std::string(record->alertBody.c_str()) + "/" + std::to_string(record->hasAction) +
                                   "/" + std::to_string(record->badge) + "/" + record->soundName.c_str() + "/" +
                                   (record->userInfo.IsNull() ? "" : host::WriteTypedJsonValue(record->userInfo)));
        for (const auto& notification : store.GetLocal())
            atEnd.local.push_back(notification->alertBody.value_or(""));
        atEnd.token = store.GetDeviceToken();
        atEnd.error = store.GetRegistrationError().c_str();
        OmbraAppController::WillTerminate();
    }
    StoreAtEnd atEnd;
};

// Hands back the exit status and drops the printed life-cycle lines. GoogleTest allows one capture
// of standard output at a time, so a caller must not have its own open.
int RunQuietly(OmbraAppController& controller, const ShellBundle& bundle, std::vector<std::string> arguments,
               const std::string& script = "")
{
    testing::internal::CaptureStdout();
    const int status = RunShell(controller, bundle.Path(), std::move(arguments), script);
    testing::internal::GetCapturedStdout();
    return status;
}
}  // namespace notification_shell_run_tests
using namespace notification_shell_run_tests;

TEST(NotificationShellRun, AScriptsNotificationsArePostedAndKept)
{
    ShellBundle bundle;
    NotificationObserver observer;
    StoreRecordingController controller;
    // The deliveries at 5 to 8 lie well inside the 30 frames, so all four are handled before
    // WillTerminate takes its snapshot.
    const int status = RunQuietly(
        controller, bundle, {"--frames", "30"},
        "5 remote-notification {\"aps\": {\"alert\": \"Line 3 is full\", \"badge\": 3}, \"map\": \"Paris\"}\n"
        "6 device-token c0ffee\n"
        "7 local-notification {\"alertBody\": \"Rush hour\", \"userInfo\": {\"day\": 4}}\n"
        "8 registration-failed\n");
    EXPECT_EQ(status, 0);
    // A dictionary is written as a list of key and value pairs, each value tagged with its type.
    // The token bytes c0 ff ee appear in Base64 as wP/u. The scripted failure has no description,
    // so Record falls back to "-".
    EXPECT_EQ(observer.posted,
              (std::vector<std::string>{
                  "kOmbraDidReceiveRemoteNotification "
                  R"(["dict",[["aps",["dict",[["alert",["text","Line 3 is full"]],["badge",["int","q",3]]]]],)"
                  R"(["map",["text","Paris"]]]])",
                  R"(kOmbraDidRegisterForRemoteNotificationsWithDeviceToken ["data","wP/u"])",
                  "kOmbraDidReceiveLocalNotification Rush hour",
                  "kOmbraDidFailToRegisterForRemoteNotificationsWithError -",
              }));

    const StoreAtEnd& kept = controller.atEnd;
    // The store takes the payload apart: the alert becomes the body, the badge its own field, and
    // only "map" stays in the user info. The action flag is 1 although the payload names no
    // action.
    EXPECT_EQ(kept.remote, std::vector<std::string>{R"(Line 3 is full/1/3//["dict",[["map",["text","Paris"]]]])"});
    EXPECT_EQ(kept.token, (std::vector<uint8_t>{0xc0, 0xff, 0xee}));
    EXPECT_EQ(kept.local, std::vector<std::string>{"Rush hour"});
    // The same failure that the observer shows as "-" is kept with a replacement text.
    EXPECT_EQ(kept.error, "unknown error");
    EXPECT_TRUE(GetNotificationStore()->GetRemote().empty()) << "the engine's shutdown emptied the store";
    EXPECT_EQ(host::Application::Shared().GetLastBackgroundFetchResult(), 1) << "the completion answered NoData";
}

TEST(NotificationShellRun, AScheduledNotificationFiresInTheRunAndAMissedOneArrivesWithTheLaunch)
{
    ShellBundle bundle;
    const std::string previousRoot = GetApplicationFoldersRoot();
    // The schedule lives in the user's data: the run's folder, as RunShell sets it.
    SetApplicationFoldersRoot(bundle.Path() + "/home");
    host::LocalNotification missed;
    // An hour in the past, so the notification is already due when the run starts.
    missed.fireDate = host::CurrentDate() - 3600.0;
    missed.alertBody = "Missed while away";
    host::LocalNotificationSchedule::Shared().Schedule(missed);
    // The root is shared by the whole process, so it is put back once the schedule has been
    // written.
    SetApplicationFoldersRoot(previousRoot);

    struct Controller final : StoreRecordingController
    {
        bool DidFinishLaunching(const host::Value& options) override
        {
            // The base goes first because it hands the missed notification to the store;
            // LastLocalBody would not find it any earlier.
            const bool launched = StoreRecordingController::DidFinishLaunching(options);
            atLaunch = LastLocalBody();
            host::LocalNotification soon;
            // One clock reading serves both variables, so the checks at the end compare with the
            // exact date that was scheduled.
            soon.fireDate = scheduledFor = host::CurrentDate() + 0.5;
            soon.alertBody = "Half a second later";
            host::LocalNotificationSchedule::Shared().Schedule(soon);
            return launched;
        }
        void DidReceiveLocalNotification(const host::LocalNotification& notification) override
        {
            StoreRecordingController::DidReceiveLocalNotification(notification);
            firedAt = host::CurrentDate();
        }
        std::string atLaunch;
        double scheduledFor = 0.0;
        double firedAt = 0.0;
    } controller;
    NotificationObserver observer;
    // At 60 refreshes a second, 45 of them last 0.75 s, which leaves room for the notification due
    // at 0.5 s.
    EXPECT_EQ(RunQuietly(controller, bundle, {"--frames", "45"}), 0);
    EXPECT_EQ(controller.atLaunch, "Missed while away") << "handed to the store at launch, without a post";
    EXPECT_EQ(observer.posted, std::vector<std::string>{"kOmbraDidReceiveLocalNotification Half a second later"});
    EXPECT_EQ(controller.atEnd.local, (std::vector<std::string>{"Missed while away", "Half a second later"}));
    // Due after 30 refreshes of the run's virtual clock, delivered by the
    // refresh that reaches the date.
    EXPECT_GE(controller.firedAt, controller.scheduledFor);
    // A refresh can come up to one interval, about 0.017 s, after the date. The limit of one and a
    // half intervals, 0.025 s, allows for that and for rounding, but not for a delivery two
    // refreshes late.
    EXPECT_LT(controller.firedAt, controller.scheduledFor + 1.5 / 60.0);
}
