// The plug-in's device entries: the store review that is not offered, the
// host's languages (fetched once, handed out as malloc copies, null outside
// the list), the idle timer through the host application, and the store
// watch whose reports reach the main run loop.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Game/NativePlugins/DeviceServices.h"
#include "Platform/Host/Application.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Platform/Host/Reachability.h"

namespace device_services_tests
{

// The entry's copy as text, freed; "<null>" for none.
std::string Language(std::int32_t index)
{
    char* copy = GetPreferredLanguage(index);
    if (copy == nullptr)
        return "<null>";
    std::string text = copy;
    std::free(copy);
    return text;
}

// The only test of this binary that asks for the languages: the list is
// fetched by the first call, so the environment is set before it.
TEST(DeviceServices, PreferredLanguagesAreFetchedOnceAndCopiedOut)
{
    ::setenv("LANGUAGE", "pl_PL.UTF-8:ar:zh_TW", 1);
    ASSERT_EQ(GetPreferredLanguageCount(), 3);
    EXPECT_EQ(Language(0), "pl-PL");
    EXPECT_EQ(Language(1), "ar");
    EXPECT_EQ(Language(2), "zh-Hant-TW");
    EXPECT_EQ(Language(-1), "<null>");
    EXPECT_EQ(Language(3), "<null>");

    char* first = GetPreferredLanguage(0);
    char* second = GetPreferredLanguage(0);
    EXPECT_NE(first, second) << "every call a new copy";
    std::free(first);
    std::free(second);

    ::setenv("LANGUAGE", "en", 1);
    EXPECT_EQ(GetPreferredLanguageCount(), 3) << "a change is seen only after a restart";
    EXPECT_EQ(Language(0), "pl-PL");
}

TEST(DeviceServices, TheStoreReviewIsNotOffered)
{
    EXPECT_EQ(StoreReviewIsSupported(), 0);
    StoreReviewRequest();  // nothing to ask: no effect, no failure
    EXPECT_EQ(StoreReviewIsSupported(), 0);
}

TEST(DeviceServices, TheIdleTimerSwitchReachesTheHostApplication)
{
    for (const bool disabled : {true, false, true, false})
    {
        SetIdleTimerDisabled(disabled);
        EXPECT_EQ(host::Application::Shared().IsIdleTimerDisabled(), disabled);
    }
}

std::vector<std::string> s_Calls;
void FirstWatcher(std::int32_t reachable)
{
    s_Calls.push_back("first " + std::to_string(reachable));
}
void SecondWatcher(std::int32_t reachable)
{
    s_Calls.push_back("second " + std::to_string(reachable));
}

// The only test of this binary that watches the store: its flag is the
// program's, false until the first report.
TEST(DeviceServices, StoreReportsReachTheLastCallbackOnTheMainRunLoop)
{
    host::SetNetworkReachable(std::nullopt);
    host::RunLoop::Main().DiscardTasks();
    EXPECT_EQ(IsStoreReachable(), 0) << "before any report";

    StartStoreWatch(&FirstWatcher);
    host::RunLoop::Main().RunDueTasks();
    EXPECT_EQ(IsStoreReachable(), 0) << "an unknown state reports nothing";
    EXPECT_TRUE(s_Calls.empty());

    // A report from another thread waits for the main run loop.
    std::thread([] { host::SetNetworkReachable(true); }).join();
    EXPECT_EQ(IsStoreReachable(), 0) << "not delivered before the run loop drains";
    EXPECT_TRUE(s_Calls.empty());
    host::RunLoop::Main().RunDueTasks();
    EXPECT_EQ(IsStoreReachable(), 1);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"first 1"}));

    // A second watch replaces the first: its monitor reports the known state
    // at once, and only its callback hears what follows.
    s_Calls.clear();
    host::SetNetworkReachable(false);  // the first monitor's report is on its way
    StartStoreWatch(&SecondWatcher);
    host::RunLoop::Main().RunDueTasks();
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"second 0"}));
    EXPECT_EQ(IsStoreReachable(), 0);
    s_Calls.clear();
    host::SetNetworkReachable(true);
    host::RunLoop::Main().RunDueTasks();
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"second 1"}));
    EXPECT_EQ(IsStoreReachable(), 1);

    // Null: the flag still follows, nothing is called.
    s_Calls.clear();
    StartStoreWatch(nullptr);
    host::SetNetworkReachable(false);
    host::RunLoop::Main().RunDueTasks();
    EXPECT_TRUE(s_Calls.empty());
    EXPECT_EQ(IsStoreReachable(), 0);
    host::SetNetworkReachable(std::nullopt);
}

}  // namespace device_services_tests
