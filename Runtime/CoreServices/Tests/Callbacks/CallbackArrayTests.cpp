/*
 * Checks the fixed-capacity callback array directly, then the process-wide callback record that
 * holds such arrays. The callbacks append a line to the shared g_Calls, so a test registers
 * entries, calls Invoke and compares the whole list, which proves both the order and the
 * arguments. The global record outlives each test, so whatever is registered there has to be taken
 * out again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"

namespace callback_array_tests
{
std::vector<std::string> g_Calls;

void Plain(int value)
{
    g_Calls.push_back("plain " + std::to_string(value));
}

void Other(int value)
{
    g_Calls.push_back("other " + std::to_string(value));
}

void WithData(void* userData, int value)
{
    g_Calls.push_back(std::string(static_cast<const char*>(userData)) + " " + std::to_string(value));
}

class CallbackArrayTest : public ::testing::Test
{
protected:
    // gtest builds a new fixture, and so an empty m_Array, for each test, but g_Calls is a global.
    // Without this clear, lines from an earlier test would appear in the next comparison.
    void SetUp() override { g_Calls.clear(); }
    CallbackArray<int> m_Array;
};

TEST_F(CallbackArrayTest, CallsEntriesInRegistrationOrderWithTheirUserData)
{
    char first[] = "first";
    m_Array.Register(Plain);
    m_Array.Register(nullptr, WithData, first);  // null plain function: the user-data form
    m_Array.Register(Other);
    m_Array.Invoke(5);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"plain 5", "first 5", "other 5"}));
}

TEST_F(CallbackArrayTest, The65thRegistrationIsReportedAndDropped)
{
    // Fills the array exactly to its limit with the same function, which also shows that
    // duplicates are accepted and each takes up an entry.
    for (int i = 0; i < kMaxCallback; ++i)
        EXPECT_TRUE(m_Array.Register(Plain));
    // Capture starts once the array is full, so the single expected report belongs to the
    // registration that does not fit.
    ReportCapture capture;
    EXPECT_FALSE(m_Array.Register(Other));
    EXPECT_EQ(m_Array.GetCount(), 64u);
    auto reports = capture.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, "Callback registration failed. Increase kMaxCallback.");
    EXPECT_EQ(reports[0].type, kLogTypeError);
    EXPECT_FALSE(m_Array.IsRegistered(Other));
}

TEST_F(CallbackArrayTest, UnregisterRemovesTheFirstMatchOnly)
{
    char data[] = "x";
    m_Array.Register(Plain);
    m_Array.Register(Other);
    m_Array.Register(Plain);
    m_Array.Unregister(Plain);
    m_Array.Invoke(1);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"other 1", "plain 1"}));

    m_Array.Register(WithData, data);
    m_Array.Unregister(WithData, nullptr);  // other user data: no match
    m_Array.Unregister(Plain, data);
    // Both calls above miss: the first names the right function with other user data, the second
    // names Plain with data although it was registered without any. Other, Plain and WithData
    // remain.
    EXPECT_EQ(m_Array.GetCount(), 3u);
    m_Array.Unregister(WithData, data);
    EXPECT_EQ(m_Array.GetCount(), 2u);
}

TEST_F(CallbackArrayTest, RemovingTheFirstOfThreeKeepsTheOthersInOrder)
{
    char a[] = "a";
    char b[] = "b";
    char c[] = "c";
    m_Array.Register(WithData, a);
    m_Array.Register(WithData, b);
    m_Array.Register(WithData, c);
    m_Array.Unregister(WithData, a);
    m_Array.Invoke(0);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"b 0", "c 0"}));
}

// RegistersAnother dereferences this without a check, so a test must point it at its array before
// calling Invoke.
CallbackArray<int>* g_Growing = nullptr;

void RegistersAnother(int value)
{
    g_Calls.push_back("registers " + std::to_string(value));
    g_Growing->Register(Other);
}

TEST_F(CallbackArrayTest, EntriesRegisteredDuringInvokeRunInTheSameWalk)
{
    g_Growing = &m_Array;
    m_Array.Register(RegistersAnother);
    // The array holds one entry when the walk starts. The second is added while the first runs and
    // is still called with the same value.
    m_Array.Invoke(2);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"registers 2", "other 2"}));
}

TEST(GlobalCallbacks, IsOneStartedEmptyRecord)
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    EXPECT_EQ(&callbacks, &GetGlobalCallbacks());
    EXPECT_TRUE(callbacks.playerQuit.IsEmpty());
    EXPECT_TRUE(callbacks.rendererTypeVisibility[9].IsEmpty());

    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    for (PlayerLoopStep step : loop.steps)
        EXPECT_EQ(step, nullptr);
}

void CountLog(void* counter, const core::string&, const core::string&, LogType, bool)
{
    ++*static_cast<int*>(counter);
}

TEST(GlobalCallbacks, TheLogSlotTakesLogListeners)
{
    int count = 0;
    LogCallbackArray& log = GetGlobalCallbacks().logMessage;
    log.Register(CountLog, &count);
    log.Invoke(core::string("message"), core::string(), kLogTypeLog, true);
    // The entry points at the local count inside a process-wide array. Left registered, it would
    // be called with a dangling pointer by a later log message.
    log.Unregister(CountLog, &count);
    EXPECT_EQ(count, 1);
}
}  // namespace callback_array_tests
