/*
 * Checks the slot that holds one installed pointer, with an optional null object behind it, and
 * the start-up table whose rows are installed in order and removed in reverse. The installed rows
 * are process-wide state, so a case that leaves one behind would disturb the next; the
 * NamedStartupRows fixture checks this before and after its cases. Two rows get functions here
 * that write to s_RowCalls, which lets a case compare the exact calls a scope made. The file
 * system's row has none and serves as the row that fails.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Jobs/JobSystem.h"
#include "Runtime/CoreServices/Startup/InstalledSlot.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"

namespace installed_slot_and_startup_order_tests
{
// The interface type the slots are tested with.
struct Greeter
{
    virtual ~Greeter() = default;
    virtual int Greet() = 0;
};
// Its value tells which object answered a call made through a slot.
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
    // Setting null uninstalls: the slot hands back what it held, and calls reach the null object
    // again, which answers 0.
    EXPECT_EQ(withNull.Set(nullptr), &second);
    EXPECT_EQ(withNull->Greet(), 0);
}

int Twice(int value)
{
    return 2 * value;
}

// The same contract for a plain function pointer: Set returns the earlier function, or null for
// the first one, and Get returns a pointer that can be called.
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
    // A fresh std::thread has no role, which a slot built without a role argument does not accept.
    // The join comes before the reports are read, so the other thread is done writing them.
    std::thread([&] { slot.Set(&one); }).join();
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].mode, kModeAssert);

    // A slot made for any thread role takes the same call silently, so the count stays at the one
    // report from before.
    InstalledSlot<Greeter> anyThread(ThreadRole::Any);
    std::thread([&] { anyThread.Set(&one); }).join();
    EXPECT_EQ(capture.Reports().size(), 1u);
#endif
}

TEST(StartupOrder, NamesFollowTheTable)
{
    EXPECT_STREQ(GetStartupStepName(StartupStep::MainThread), "main thread");
    EXPECT_STREQ(GetStartupStepName(StartupStep::PlayerLoopSteps), "player-loop steps");
    // Count is not a row; its name is an empty string rather than null, so it can still be
    // printed.
    EXPECT_STREQ(GetStartupStepName(StartupStep::Count), "");
}

TEST(StartupOrder, AScopeInstallsAPrefixAndRemovesWhatItInstalled)
{
    // The scope can only be shown to install and remove the job system if nothing installed it
    // earlier.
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
        // The inner scope found both rows installed and owns neither, so its end must leave them
        // in place for the outer one.
        EXPECT_TRUE(IsStartupStepInstalled(StartupStep::JobSystem));
    }
    EXPECT_FALSE(IsStartupStepInstalled(StartupStep::JobSystem));
    EXPECT_EQ(GetJobQueue(), nullptr);
}

// Installing through the type registry has to pass the file system's row. The job system before it
// is installed first, then the failure removes it again, so a failed start leaves no half-built
// prefix.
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

// This program links no library above the core: two rows past the file
// system's get recording functions here, so that a scope can be watched
// installing rows whose neighbours have none.
std::vector<std::string> s_RowCalls;
// Makes the type registry's install function report failure. The fixture clears it around each
// case, because the rows stay registered for the whole program.
bool s_FailTypeRegistry = false;

// The install function records its call before it returns its result, so a failing install still
// shows in s_RowCalls.
OMBRA_STARTUP_STEP(
    StartupStep::TypeRegistry,
    [] {
        s_RowCalls.push_back("install type registry");
        return !s_FailTypeRegistry;
    },
    [] { s_RowCalls.push_back("remove type registry"); });
OMBRA_STARTUP_STEP(
    StartupStep::PersistentManager,
    [] {
        s_RowCalls.push_back("install persistent manager");
        return true;
    },
    [] { s_RowCalls.push_back("remove persistent manager"); });

// Gives each case an empty table, an empty call list and a type registry that installs. Rows must
// be gone again at the end.
class NamedStartupRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(IsStartupStepInstalled(StartupStep::MainThread));
        s_RowCalls.clear();
        s_FailTypeRegistry = false;
    }
    void TearDown() override
    {
        s_FailTypeRegistry = false;
        // The scopes local to a test body are destroyed before TearDown runs, so a row still
        // installed here was really left behind.
        for (StartupStep step : {StartupStep::MainThread, StartupStep::JobSystem, StartupStep::TypeRegistry,
                                 StartupStep::PersistentManager})
            EXPECT_FALSE(IsStartupStepInstalled(step)) << GetStartupStepName(step);
    }
};

// The rows are named out of order on purpose: Only treats them as a set and follows the table.
// Rows between them that were not named, such as the file system's, are passed over and do not
// fail the scope.
TEST_F(NamedStartupRows, AreInstalledInTableOrderAndRemovedInReverse)
{
    {
        StartupScope scope =
            StartupScope::Only({StartupStep::PersistentManager, StartupStep::MainThread, StartupStep::TypeRegistry});
        ASSERT_TRUE(scope.Succeeded());
        EXPECT_TRUE(IsStartupStepInstalled(StartupStep::MainThread));
        EXPECT_FALSE(IsStartupStepInstalled(StartupStep::JobSystem));
        EXPECT_FALSE(IsStartupStepInstalled(StartupStep::FileSystem));
        {
            StartupScope inner =
                StartupScope::Only({StartupStep::TypeRegistry});  // installed already: the inner scope owns nothing
            EXPECT_TRUE(inner.Succeeded());
        }
        EXPECT_TRUE(IsStartupStepInstalled(StartupStep::TypeRegistry));
    }
    // Only the two rows registered here record calls, so the main thread's row does not appear in
    // the list.
    EXPECT_EQ(s_RowCalls, (std::vector<std::string>{"install type registry", "install persistent manager",
                                                    "remove persistent manager", "remove type registry"}));
}

TEST_F(NamedStartupRows, ABracedSingleRowIsStillThePrefix)
{
    // Fixtures write a member scope with braces: that is still the prefix.
    StartupScope braced{StartupStep::JobSystem};
    ASSERT_TRUE(braced.Succeeded());
    // This tells the two meanings apart: a scope of the named row alone would leave the main
    // thread's row uninstalled.
    EXPECT_TRUE(IsStartupStepInstalled(StartupStep::MainThread));
    EXPECT_TRUE(IsStartupStepInstalled(StartupStep::JobSystem));
}

// The first scope fails at the file system, before the type registry is reached, so no call is
// recorded. The second fails inside the type registry's own install function.
TEST_F(NamedStartupRows, ANamedRowWithoutFunctionsOrAFailingRowUndoesTheScope)
{
    ReportCapture capture;
    {
        StartupScope scope =
            StartupScope::Only({StartupStep::MainThread, StartupStep::FileSystem, StartupStep::TypeRegistry});
        EXPECT_FALSE(scope.Succeeded());
        // Checked while the scope is alive: the rows are undone at the failure, not by the
        // destructor.
        EXPECT_FALSE(IsStartupStepInstalled(StartupStep::MainThread));
    }
    EXPECT_TRUE(capture.Contains("Engine start-up failed at step 'file system'"));
    EXPECT_TRUE(s_RowCalls.empty());

    s_FailTypeRegistry = true;
    {
        StartupScope scope =
            StartupScope::Only({StartupStep::JobSystem, StartupStep::TypeRegistry, StartupStep::PersistentManager});
        EXPECT_FALSE(scope.Succeeded());
        EXPECT_FALSE(IsStartupStepInstalled(StartupStep::JobSystem));
        EXPECT_EQ(GetJobQueue(), nullptr);
    }
    EXPECT_TRUE(capture.Contains("Engine start-up failed at step 'type registry'"));
    // The row that failed gets no remove call, as it never became installed, and the persistent
    // manager after it is not tried.
    EXPECT_EQ(s_RowCalls, std::vector<std::string>{"install type registry"});
}

// Rows may only be added after the last installed one, since removal relies on table order. Here
// the main thread's row comes too late, and its refusal leaves the type registry, owned by the
// other scope, untouched.
TEST_F(NamedStartupRows, ARowBeforeAnInstalledOneIsRefused)
{
    ReportCapture capture;
    StartupScope later = StartupScope::Only({StartupStep::TypeRegistry});
    ASSERT_TRUE(later.Succeeded());
    {
        StartupScope earlier(StartupStep::JobSystem);
        EXPECT_FALSE(earlier.Succeeded());
        EXPECT_FALSE(IsStartupStepInstalled(StartupStep::MainThread));
    }
    EXPECT_TRUE(capture.Contains("Engine start-up failed at step 'main thread'"));
#if OMBRA_ASSERTS
    EXPECT_TRUE(capture.Contains("'main thread' cannot be installed after step 'type registry'"));
#endif
    EXPECT_TRUE(IsStartupStepInstalled(StartupStep::TypeRegistry));
}

// Heap objects let the scope of the earlier row end first, which nested blocks could not do. The
// persistent manager comes later in the table, so it has to go before the type registry even
// though another scope installed it.
TEST_F(NamedStartupRows, AScopeAlsoRemovesRowsInstalledAfterItsOwn)
{
    std::unique_ptr<StartupScope> scope(new StartupScope(StartupScope::Only({StartupStep::TypeRegistry})));
    StartupScope* outlived = new StartupScope(StartupScope::Only({StartupStep::PersistentManager}));
    scope.reset();
    EXPECT_FALSE(IsStartupStepInstalled(StartupStep::PersistentManager));
    delete outlived;  // its row is gone already: nothing is removed twice
    EXPECT_EQ(s_RowCalls, (std::vector<std::string>{"install type registry", "install persistent manager",
                                                    "remove persistent manager", "remove type registry"}));
}

// The job system's row already has its functions, so a second set is turned down and the call
// returns false.
TEST(StartupOrder, ASecondRegistrationOfARowIsRefused)
{
    ReportCapture capture;
    EXPECT_FALSE(RegisterStartupStep(StartupStep::JobSystem, {[] { return true; }, nullptr}));
}
}  // namespace installed_slot_and_startup_order_tests
