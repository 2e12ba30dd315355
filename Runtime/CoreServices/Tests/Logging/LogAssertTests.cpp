/*
 * Drives reports through their whole path: the mode bits pick a log type and a console level, the
 * stack trace setting of that type decides whether a trace is fetched, and the result goes to the
 * console and to the registered listeners. The fixture's capture records both ends, so most tests
 * raise a report and compare text, order and count. Trace settings, the script extractor, the
 * listener table and the once-only messages are global state, so tests have to undo what they
 * change. Listeners and extractors that report again check that nested reports are queued and
 * bounded.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"

namespace log_assert_tests
{
// Every test starts and ends with the start-up settings.
class ReportTest : public ::testing::Test
{
protected:
    void SetUp() override { Restore(); }
    void TearDown() override { Restore(); }
    // The order matters: the call for all types also covers kLogTypeLog, so the exception for that
    // type has to come after it. Clearing the once-only messages lets a test raise a message that
    // an earlier test already used.
    static void Restore()
    {
        SetStackTraceLogTypeAll(kStackTraceScriptOnly);
        SetStackTraceLogType(kLogTypeLog, kStackTraceNone);
        SetScriptStackTraceExtractor(nullptr);
        ClearReportErrorOnceMessages();
    }
    // As a fixture member it is built before SetUp and destroyed after TearDown, so it covers the
    // whole test body.
    ReportCapture capture;
};

// Some rows fix precedence between bits: 0x100 alone is an error, but 0x20100 is an exception, so
// the exception bit wins. Bit 0x40000 in 0x40001 does not stop that mode from being an error.
TEST(ReportClassification, LogTypeFollowsTheModeBits)
{
    struct Row
    {
        int mode;
        LogType type;
    };
    const Row rows[] = {
        {kModeException, kLogTypeException},
        {0x20100, kLogTypeException},
        {kModeError, kLogTypeError},
        {kModeLimitError, kLogTypeError},
        {kModeSevereError, kLogTypeError},
        {0x100, kLogTypeError},
        {kModeScriptError, kLogTypeError},
        {0x100000, kLogTypeError},
        {kModeAssert, kLogTypeAssert},
        {0x200000, kLogTypeAssert},
        {kModeWarning, kLogTypeWarning},
        {0x1000, kLogTypeWarning},
        {0x80, kLogTypeWarning},
        {kModeLog, kLogTypeLog},
        {0, kLogTypeLog},
        {0x40001, kLogTypeError},
    };
    for (const Row& row : rows)
        EXPECT_EQ(LogTypeFromMode(row.mode), row.type) << std::hex << "mode 0x" << row.mode;
}

// The console level is not simply the log type under another name: kModeScriptError has the log
// type error above, yet prints at the plain log level here.
TEST(ReportClassification, ConsoleLevelFollowsTheModeBits)
{
    struct Row
    {
        int mode;
        ConsoleLevel level;
    };
    const Row rows[] = {
        {kModeLog, kConsoleLog},         {kModeScriptError, kConsoleLog}, {0x400, kConsoleLog},
        {kModeWarning, kConsoleWarning}, {0x80, kConsoleWarning},         {kModeAssert, kConsoleAssert},
        {0x200000, kConsoleAssert},      {kModeError, kConsoleError},     {kModeSevereError, kConsoleError},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ConsoleLevelFromMode(row.mode), row.level) << std::hex << "mode 0x" << row.mode;
}

TEST_F(ReportTest, WarningAtLineFortyTwoHasTheDetailedForm)
{
    ReportMessage("Something odd", 0, "", 42, kModeWarning, 0);
    ASSERT_EQ(capture.ConsoleLines().size(), 1u);
    EXPECT_EQ(capture.Console(), "Something odd\n");
    EXPECT_EQ(capture.ConsoleLevels()[0], kConsoleWarning);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "Something odd");
    EXPECT_EQ(capture.Reports()[0].type, kLogTypeWarning);
    EXPECT_TRUE(capture.Reports()[0].isMainThread);
}

TEST_F(ReportTest, LogLinesPrintTheMessageAlone)
{
    ReportMessage("Loaded 3 scenes", 0, "", 10, kModeLog, 0);
    EXPECT_EQ(capture.Console(), "Loaded 3 scenes\n");
    EXPECT_EQ(capture.ConsoleLevels()[0], kConsoleLog);
}

TEST_F(ReportTest, ErrorNumberAndFileAppearInTheDetailedForm)
{
    ReportMessage("Read failed", 5, "Reader.cpp", 7, kModeError, 0);
    EXPECT_EQ(capture.Console(), "Read failed\n \n(Error: 5 Filename: Reader.cpp Line: 7)\n\n");
    // Without a file there is no place to name, only the error number.
    capture.Clear();
    ReportMessage("Read failed", 5, "", 7, kModeError, 0);
    EXPECT_EQ(capture.Console(), "Read failed\n \n(Error: 5)\n\n");
}

TEST_F(ReportTest, FullStackTraceModePrintsTheUnsupportedNote)
{
    // Sets the full mode for log messages too, which otherwise have no trace; that is why a plain
    // log line gets the note here.
    SetStackTraceLogTypeAll(kStackTraceFull);
    ReportMessage("Loaded", 0, "", 3, kModeLog, 0);
    EXPECT_EQ(capture.Console(), "Loaded\nStacktrace is not supported on this platform.\n");
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].stackTrace, kStackTraceNotSupported);

    // Bit 0x40000 asks for no trace; the error type still prints in detail.
    capture.Clear();
    ReportMessage("Bad data", 0, "", 4, kModeDontExtractStacktrace | kModeError, 0);
    EXPECT_EQ(capture.Console(), "Bad data\n");
}

TEST_F(ReportTest, NoneModeUsesTheShortFormUnlessTheModeForcesDetail)
{
    SetStackTraceLogTypeAll(kStackTraceNone);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeError), kStackTraceNone);
    // With no file and error number 0, this error and the scripting error below both print as the
    // bare message.
    ReportMessage("plain error", 0, "", 1, kModeError, 0);
    EXPECT_EQ(capture.Console(), "plain error\n");
    capture.Clear();
    ReportMessage("scripting error", 0, "", 2, kModeScriptingError, 0);
    EXPECT_EQ(capture.Console(), "scripting error\n");
}

TEST_F(ReportTest, StackTraceModesStartAsScriptOnlyExceptLog)
{
    // The values checked are those that Restore has just put in place for this test.
    EXPECT_EQ(GetStackTraceLogType(kLogTypeError), kStackTraceScriptOnly);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeAssert), kStackTraceScriptOnly);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeWarning), kStackTraceScriptOnly);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeLog), kStackTraceNone);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeException), kStackTraceScriptOnly);
    EXPECT_STREQ(GetStackTraceLogTypeName(kStackTraceFull), "Full");
}

// --- extractor -------------------------------------------------------------

void FakeExtractor(const char* message, core::string& stripped, core::string& full, int errorNum, const char*& file,
                   int& line, int mode, int instanceID)
{
    stripped = "Game.Update ()";
    full = "Game.Update () (at Game.cs:12)";
    file = "Game.cs";
    line = 12;
}

TEST_F(ReportTest, ScriptOnlyModeAsksTheExtractor)
{
    SetScriptStackTraceExtractor(&FakeExtractor);
    ReportMessage("NullReferenceException", 0, "", 99, kModeError, 0);
    ASSERT_EQ(capture.Reports().size(), 1u);
    // Listeners receive the stripped trace while the console prints the full one, followed by the
    // file and line that the extractor supplied.
    EXPECT_EQ(capture.Reports()[0].stackTrace, "Game.Update ()");
    EXPECT_EQ(capture.Console(),
              "NullReferenceException\nGame.Update () (at Game.cs:12) \n(Filename: Game.cs Line: 12)\n\n");

    // Types in mode None never reach the extractor.
    capture.Clear();
    ReportMessage("log line", 0, "", 5, kModeLog, 0);
    EXPECT_EQ(capture.Console(), "log line\n");
    EXPECT_EQ(capture.Reports()[0].stackTrace, "");
}

// --- re-entry ----------------------------------------------------------------

int g_Depth = 0;
// Deepest nesting seen in ReplyingListener. It stays at 1 if each call returns before the next one
// starts.
int g_MaxDepth = 0;
void ReplyingListener(const core::string& message, const core::string&, LogType, bool)
{
    g_MaxDepth = std::max(g_MaxDepth, ++g_Depth);
    if (message == "outer")
    {
        ReportMessage("first reply", 0, "", 1, kModeLog, 0);
        ReportMessage("second reply", 0, "", 2, kModeWarning, 0);
    }
    else if (message == "first reply")
    {
        ReportMessage("reply to the reply", 0, "", 3, kModeLog, 0);
    }
    --g_Depth;
}

// Nested reports wait in a queue. Delivering "outer" queues the first and second replies;
// delivering the first reply queues its own reply behind the second, which gives the order
// expected below.
TEST_F(ReportTest, ReportsMadeWhileDeliveringFollowTheCurrentOneInOrder)
{
    g_Depth = g_MaxDepth = 0;
    RegisterLogListener(&ReplyingListener);
    ReportMessage("outer", 0, "", 1, kModeLog, 0);
    // Unregistered before the checks, so a failing ASSERT cannot leave the listener in place for
    // later tests.
    UnregisterLogListener(&ReplyingListener);
    EXPECT_EQ(g_MaxDepth, 1) << "a listener was re-entered";
    EXPECT_EQ(capture.Messages(),
              (std::vector<std::string>{"outer", "first reply", "second reply", "reply to the reply"}));
    ASSERT_EQ(capture.Reports().size(), 4u);
    EXPECT_EQ(capture.Reports()[2].mode, kModeWarning);
    // A queued report keeps its own mode and line instead of taking those of the report being
    // delivered.
    EXPECT_EQ(capture.Reports()[2].line, 2);
}

// Raises an error while the trace of another error is being built. Without a guard, that second
// error would ask for a trace as well and recurse into this function.
void LoggingExtractor(const char* message, core::string& stripped, core::string& full, int errorNum, const char*& file,
                      int& line, int mode, int instanceID)
{
    stripped = "Game.Update ()";
    ReportMessage("raised inside the extractor", 0, "", 7, kModeError, 0);
}

TEST_F(ReportTest, ReportFromTheExtractorFollowsTheReportItTraces)
{
    SetScriptStackTraceExtractor(&LoggingExtractor);
    ReportMessage("NullReferenceException", 0, "", 99, kModeError, 0);
    SetScriptStackTraceExtractor(nullptr);
    ASSERT_EQ(capture.Reports().size(), 2u);
    EXPECT_EQ(capture.Reports()[0].message, "NullReferenceException");
    EXPECT_EQ(capture.Reports()[0].stackTrace, "Game.Update ()");
    EXPECT_EQ(capture.Reports()[1].message, "raised inside the extractor");
    // The nested error has no trace even though errors are in script-only mode, so the extractor's
    // result was not used for it.
    EXPECT_EQ(capture.Reports()[1].stackTrace, "");
    EXPECT_EQ(capture.Reports()[1].line, 7);
}

int g_NestedCalls = 0;
// Answers each report with a new one, including its own replies, so the chain ends only because
// the reporting code stops it.
void ReportingListener(const core::string& message, const core::string&, LogType, bool)
{
    ++g_NestedCalls;
    ReportMessage("raised while delivering", 0, "", 1, kModeError, 0);
}

TEST_F(ReportTest, AListenerThatReportsAboutEveryReportIsCutOff)
{
    g_NestedCalls = 0;
    RegisterLogListener(&ReportingListener);
    ReportMessage("outer", 0, "", 1, kModeLog, 0);
    EXPECT_EQ(g_NestedCalls, 9);  // the report and eight generations of replies
    // The ninth call also raises a report, but that one is dropped, so there is no tenth record.
    ASSERT_EQ(capture.Reports().size(), 9u);
    EXPECT_EQ(capture.Reports()[0].message, "outer");
    EXPECT_EQ(capture.Reports()[8].message, "raised while delivering");

    // The next report starts a new chain.
    ReportMessage("again", 0, "", 1, kModeLog, 0);
    UnregisterLogListener(&ReportingListener);
    // Nine more calls on top of the first nine show that the limit applies to each chain and not
    // to the whole run.
    EXPECT_EQ(g_NestedCalls, 18);
}

// Joins the thread inside the listener, so the test would hang if a report from another thread had
// to wait for the current delivery to end. The check for "outer" keeps the second report from
// starting yet another thread.
void ThreadReportingListener(void* userData, const core::string& message, const core::string&, LogType, bool)
{
    if (message == "outer")
        std::thread([] { ReportMessage("from another thread", 0, "", 1, kModeLog, 0); }).join();
}

TEST_F(ReportTest, ReportFromAnotherThreadDuringDeliveryIsDelivered)
{
    RegisterLogListener(&ThreadReportingListener, nullptr);
    ReportMessage("outer", 0, "", 1, kModeLog, 0);
    UnregisterLogListener(&ThreadReportingListener, nullptr);
    ASSERT_EQ(capture.Reports().size(), 2u);
    EXPECT_EQ(capture.Reports()[0].message, "outer");
    EXPECT_EQ(capture.Reports()[1].message, "from another thread");
    // The main-thread flag describes the thread that raised the report, even though it arrived
    // during a delivery started by the main thread.
    EXPECT_FALSE(capture.Reports()[1].isMainThread);
}

// --- listeners -----------------------------------------------------------------

std::string g_Order;
void ListenerA(const core::string&, const core::string&, LogType, bool)
{
    g_Order += 'A';
}
// Appends the character its tag points to, so one function registered with two tags shows up as
// two distinct listeners.
void ListenerB(void* tag, const core::string&, const core::string&, LogType, bool)
{
    g_Order += *static_cast<const char*>(tag);
}

TEST_F(ReportTest, ListenersRunInRegistrationOrder)
{
    static const char b = 'B';
    static const char c = 'C';
    // The string is shared, and ListenerTableIsBounded registers ListenerB as well, so old
    // characters have to go first.
    g_Order.clear();
    RegisterLogListener(&ListenerA);
    RegisterLogListener(&ListenerB, const_cast<char*>(&b));
    RegisterLogListener(&ListenerB, const_cast<char*>(&c));
    LogString("one");
    UnregisterLogListener(&ListenerA);
    LogString("two");
    UnregisterLogListener(&ListenerB, const_cast<char*>(&b));
    UnregisterLogListener(&ListenerB, const_cast<char*>(&b));  // not registered: nothing
    LogString("three");
    UnregisterLogListener(&ListenerB, const_cast<char*>(&c));
    // The first message gives ABC, the second BC once A is gone, and the third C. Removing b twice
    // leaves c registered, so an entry is matched by function and tag together.
    EXPECT_EQ(g_Order, "ABCBCC");
}

TEST_F(ReportTest, ListenerTableIsBounded)
{
    // The capture observes records without taking a listener entry.
    static char tags[kMaxLogListeners + 1];
    // Distinct tag addresses make each registration a separate entry, which fills the table
    // exactly; the empty console then shows that no registration was refused.
    for (int i = 0; i < kMaxLogListeners; ++i)
        RegisterLogListener(&ListenerB, &tags[i]);
    EXPECT_EQ(capture.Console(), "");
    RegisterLogListener(&ListenerB, &tags[kMaxLogListeners]);
    EXPECT_NE(capture.Console().find("Callback registration failed. Increase kMaxCallback."), std::string::npos);
    // The last index was never registered, and removing it does nothing.
    for (int i = 0; i <= kMaxLogListeners; ++i)
        UnregisterLogListener(&ListenerB, &tags[i]);
}

TEST_F(ReportTest, HelpersReportWithAnEmptyFileAndTheirLine)
{
    // The instance ID 1234 does not appear in the console text.
    ErrorStringObject("object broke", 1234);
    EXPECT_EQ(capture.Console(), "object broke\n");
    capture.Clear();
    WarningString("careful");
    ErrorString("broken");
    LogString("fine");
    ASSERT_EQ(capture.Reports().size(), 3u);
    EXPECT_EQ(capture.Reports()[0].type, kLogTypeWarning);
    EXPECT_EQ(capture.Reports()[1].type, kLogTypeError);
    EXPECT_EQ(capture.Reports()[2].type, kLogTypeLog);
}

TEST_F(ReportTest, AssertMsgReportsInDebugBuildsOnly)
{
    // Counts evaluations of the condition. With assertions on, 1 > 5 is false and a report is
    // made; with them off, the expression is not evaluated at all, so an asserted condition must
    // not carry side effects the program needs.
    int evaluated = 0;
    AssertMsg(++evaluated > 5, "counter too small");
#if OMBRA_ASSERTS
    EXPECT_EQ(evaluated, 1);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].type, kLogTypeAssert);
#else
    EXPECT_EQ(evaluated, 0);
    EXPECT_TRUE(capture.Reports().empty());
#endif
}

// --- once -------------------------------------------------------------------------

TEST_F(ReportTest, ReportErrorOnceSuppressesRepeats)
{
    ReportErrorOnce("missing material", kModeScriptingError, 7);
    ReportErrorOnce("missing material", kModeScriptingError, 7);
    EXPECT_EQ(capture.Reports().size(), 1u);
    // Message, mode and instance ID together identify a repeat. Changing the ID to 8 or the mode
    // to a warning makes a new report, which brings the count from 1 to 3.
    ReportErrorOnce("missing material", kModeScriptingError, 8);
    ReportErrorOnce("missing material", kModeWarning, 7);
    EXPECT_EQ(capture.Reports().size(), 3u);
    ClearReportErrorOnceMessages();
    ReportErrorOnce("missing material", kModeScriptingError, 7);
    EXPECT_EQ(capture.Reports().size(), 4u);
}

// --- console -------------------------------------------------------------------------

TEST_F(ReportTest, PrintConsoleLinesSkipsEmptyLinesAndCutsLongOnes)
{
    // Carriage returns and empty lines are dropped, and the last line gets a newline although the
    // input has none.
    PrintConsoleLines("\r\na\r\n\r\nb");
    EXPECT_EQ(capture.ConsoleLines(), (std::vector<std::string>{"a\n", "b\n"}));

    capture.Clear();
    // Without an explicit limit a piece holds 1023 characters plus its newline. 3000 splits into
    // 1023, 1023 and 954, which gives sizes 1024, 1024 and 955.
    const std::string longLine(3000, 'x');
    PrintConsoleLines(longLine.c_str(), -1);
    ASSERT_EQ(capture.ConsoleLines().size(), 3u);
    EXPECT_EQ(capture.ConsoleLines()[0].size(), 1024u);
    EXPECT_EQ(capture.ConsoleLines()[1].size(), 1024u);
    EXPECT_EQ(capture.ConsoleLines()[2].size(), 955u);
    EXPECT_EQ(capture.ConsoleLevels()[0], kConsolePlain);

    capture.Clear();
    // The limit counts text without the newline and starts afresh on each input line, so "g" is
    // not joined with "hi".
    PrintConsoleLines("abcdefg\nhi", 3);
    EXPECT_EQ(capture.ConsoleLines(), (std::vector<std::string>{"abc\n", "def\n", "g\n", "hi\n"}));
}

// Returning false tells PrintConsole not to write the line itself.
bool Suppress(ConsoleLevel, const char*, std::va_list)
{
    return false;
}

TEST(ConsolePrint, HookMaySuppressALine)
{
    SetConsolePrintHook(&Suppress);
    testing::internal::CaptureStdout();
    PrintConsole("hidden %d\n", 1);
    // The hook has to be removed before the second print, or that line would be swallowed as well.
    SetConsolePrintHook(nullptr);
    PrintConsole("shown %d\n", 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "shown 2\n");
}
}  // namespace log_assert_tests
