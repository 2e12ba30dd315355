#include <gtest/gtest.h>

#include <thread>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Jobs/JobSystem.h"
#include "Runtime/CoreServices/Startup/InstalledSlot.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"

namespace installed_slot_and_startup_order_tests
{
struct Greeter
{
    virtual ~Greeter() = default;
    virtual int Greet() = 0;
};
struct Answer : Greeter
{
    explicit Answer(int value) : value(value) {}
    int Greet() override { return value; }
    int value;
};

TEST(InstalledSlot, SetReturnsThePreviousAndGetFallsBackToTheNullObject)
{
    Answer none(0), first(1), second(2);
    InstalledSlot<Greeter> withNull(&none);
    InstalledSlot<Greeter> plain;

    EXPECT_EQ(withNull.Get(), &none);
    EXPECT_EQ(plain.Get(), nullptr);
    EXPECT_FALSE(withNull.IsInstalled());

    EXPECT_EQ(withNull.Set(&first), nullptr);  // the null object is never "previous"
    EXPECT_EQ(withNull->Greet(), 1);
    EXPECT_EQ(withNull.Set(&second), &first);
    EXPECT_EQ(withNull.GetInstalled(), &second);
    EXPECT_EQ(withNull.Set(nullptr), &second);
    EXPECT_EQ(withNull->Greet(), 0);
}

int Twice(int value)
{
    return 2 * value;
}

TEST(InstalledSlot, AFunctionSeamHoldsTheFunction)
{
    InstalledFunctionSlot<int (*)(int)> slot;
    EXPECT_EQ(slot.Get(), nullptr);
    EXPECT_EQ(slot.Set(&Twice), nullptr);
    EXPECT_EQ(slot.Get()(21), 42);
    EXPECT_EQ(slot.Set(nullptr), &Twice);
}

TEST(InstalledSlot, InstallingFromAThreadWithoutTheRoleAsserts)
{
#if OMBRA_ASSERTS
    Answer one(1);
    InstalledSlot<Greeter> slot;
    ReportCapture capture;
    std::thread([&] { slot.Set(&one); }).join();
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].mode, kModeAssert);

    InstalledSlot<Greeter> anyThread(ThreadRole::Any);
    std::thread([&] { anyThread.Set(&one); }).join();
    EXPECT_EQ(capture.Reports().size(), 1u);
#endif
}

TEST(StartupOrder, NamesFollowTheTable)
{
    EXPECT_STREQ(GetStartupStepName(StartupStep::MainThread), "main thread");
    EXPECT_STREQ(GetStartupStepName(StartupStep::PlayerLoopSteps), "player-loop steps");
    EXPECT_STREQ(GetStartupStepName(StartupStep::Count), "");
}

TEST(StartupOrder, AScopeInstallsAPrefixAndRemovesWhatItInstalled)
{
    ASSERT_FALSE(IsStartupStepInstalled(StartupStep::JobSystem));
    {
        StartupScope scope(StartupStep::JobSystem);
        ASSERT_TRUE(scope.Succeeded());
        EXPECT_TRUE(IsStartupStepInstalled(StartupStep::MainThread));
        EXPECT_TRUE(IsStartupStepInstalled(StartupStep::JobSystem));
        EXPECT_NE(GetJobQueue(), nullptr);
        {
            StartupScope inner(StartupStep::JobSystem);  // nothing left to install
            EXPECT_TRUE(inner.Succeeded());
        }
        EXPECT_TRUE(IsStartupStepInstalled(StartupStep::JobSystem));
    }
    EXPECT_FALSE(IsStartupStepInstalled(StartupStep::JobSystem));
    EXPECT_EQ(GetJobQueue(), nullptr);
}

TEST(StartupOrder, ARowWhoseLibraryIsNotLinkedFailsTheStartAndUndoesIt)
{
    // This program links the core only: the file system's row has no functions.
    ASSERT_TRUE(HasStartupFunctions(StartupStep::JobSystem));
    ASSERT_FALSE(HasStartupFunctions(StartupStep::FileSystem));
    ReportCapture capture;
    EXPECT_FALSE(StartupInstallThrough(StartupStep::TypeRegistry));
    EXPECT_FALSE(IsStartupStepInstalled(StartupStep::JobSystem));
    EXPECT_TRUE(capture.Contains("Engine start-up failed at step 'file system'"));
}

TEST(StartupOrder, ASecondRegistrationOfARowIsRefused)
{
    ReportCapture capture;
    EXPECT_FALSE(RegisterStartupStep(StartupStep::JobSystem, {[] { return true; }, nullptr}));
}
}  // namespace installed_slot_and_startup_order_tests
