// Logging from managed code: the default logger's filter, the handler's way
// into the console (modes, context ids on and off the main thread), and the
// warning a RectTransform gets when its parent is set.

#include <string>
#include <thread>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Platform/Quarn/Threads.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "Runtime/ScriptingBindings/LoggingBindings.h"
#include "Runtime/ScriptingBindings/Tests/BindingsTestSupport.h"
#include "ScriptingApi/Core/Logging.h"

namespace OE = OmbraEngine;
using namespace bindings_test;

namespace logging_binding_tests
{
using LoggingBindings = BindingsTest;

// Goes straight to the handler's internal call, past the logger and its filter. The type is a
// plain integer so that a test can pass one without a name, such as 7.
void InternalLog(std::int32_t logType, const char* text, quarn::Object* context)
{
    OMBRA_INTERNAL_CALL(
        void(OE::LogType, quarn::String*, quarn::Object*),
        "OmbraEngine.DebugLogHandler::Internal_Log(OmbraEngine.LogType,System.String,OmbraEngine.Object)");
    call(static_cast<OE::LogType>(logType), quarn::Str(text).Get(), context);
}

TEST(ScriptLogModes, EachLogTypeHasItsConsoleMode)
{
    struct Case
    {
        std::int32_t logType, mode;
    };
    // Types 7 and -1 get the mode of type 1, 0x204000, so a number outside the known types still
    // has a mode to be logged with.
    for (const Case& c : {Case{0, 0x4100}, Case{1, 0x204000}, Case{2, 0x4200}, Case{3, 0x4400}, Case{4, 0x24000},
                          Case{7, 0x204000}, Case{-1, 0x204000}})
    {
        SCOPED_TRACE(c.logType);
        EXPECT_EQ(ScriptLogMode(c.logType), c.mode);
    }
}

TEST_F(LoggingBindings, TheFilterDropsWhatIsAboveItsLevelButNeverExceptions)
{
    // This is the logger that Debug's own calls go through, so changing its fields below changes
    // what Debug lets pass, for later tests too until they are reset.
    quarn::Ref<OE::ScriptLogger> logger = OE::Debug::get_defaultLogger();
    ReportCapture capture;
    // A null message is not dropped; it prints as the text "Null".
    OE::Debug::Log(nullptr);
    OE::Debug::Log(quarn::Str("departure"));
    ASSERT_EQ(capture.Messages().size(), 2u);
    EXPECT_EQ(capture.Messages()[0], "Null");
    EXPECT_EQ(capture.Messages()[1], "departure");
    EXPECT_EQ(capture.Reports()[1].mode, 0x4400);

    // At level Warning the plain log is dropped, while the warning, the error and the exception
    // pass: 2 earlier messages plus 3 make 5.
    logger->filterLogType = OE::LogType::Warning;
    OE::Debug::Log(quarn::Str("dropped"));
    OE::Debug::LogWarning(quarn::Str("late"));
    // A message can be any object; the boxed number is logged as its text, "42".
    OE::Debug::LogError(quarn::Box(42));
    OE::Debug::LogException(quarn::New<quarn::InvalidOperationException>("signal failure"));
    std::vector<std::string> messages = capture.Messages();
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[2], "late");
    EXPECT_EQ(messages[3], "42");
    // The exception's message is searched for, not compared whole, so other text around it does
    // not matter.
    EXPECT_NE(messages[4].find("signal failure"), std::string::npos);

    // The switch is stronger than the level: with logging off the exception is dropped too, and
    // the count stays at 5.
    logger->logEnabled = false;
    OE::Debug::LogError(quarn::Str("silent"));
    OE::Debug::LogException(quarn::New<quarn::InvalidOperationException>("silent"));
    EXPECT_EQ(capture.Messages().size(), 5u);

    // A logger without a handler raises for what passes, nothing for what not.
    auto orphan = quarn::New<OE::ScriptLogger>();
    orphan->filterLogType = OE::LogType::Error;
    // The level is checked before the handler is needed, so a filtered message does not raise even
    // here.
    orphan->Log(OE::LogType::Log, quarn::Str("filtered"));
    EXPECT_THROW(orphan->Log(OE::LogType::Error, quarn::Str("passes")), quarn::ManagedException);

    // Puts the shared logger back to enabled and to the level that lets plain logs through.
    logger->logEnabled = true;
    logger->filterLogType = OE::LogType::Log;
}

TEST_F(LoggingBindings, ContextIdsOnlyOnTheMainThread)
{
    GameObject& signal = MakeGameObject("Signal");
    quarn::Ref<quarn::Object> context = GetScriptingWrapper(&signal);
    ReportCapture capture;
    // Type 7 has no name of its own, yet the line is logged and keeps its context's id.
    InternalLog(7, "odd type", context.Get());
    std::thread worker([&] {
        // The worker must be attached to the runtime while it runs managed code; the attachment
        // lasts until the lambda ends.
        quarn::ThreadAttachment attached;
        InternalLog(3, "from a worker", context.Get());
    });
    // Joining first guarantees that the worker's report is in and that the captured references
    // outlive the thread.
    worker.join();
    std::vector<ReportCapture::Report> reports = capture.Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].mode, 0x204000);
    EXPECT_EQ(reports[0].instanceID, signal.GetInstanceID());
    EXPECT_EQ(reports[1].message, "from a worker");
    // The worker passed the same context object, but off the main thread its id is left out and
    // reads 0.
    EXPECT_EQ(reports[1].instanceID, 0);
}

// Managed code has no source files: a managed line names no place, in any
// stack-trace mode, and a warning prints its text and trace alone.
TEST_F(LoggingBindings, AManagedLineNamesNoFileItDoesNotHave)
{
    // The stack-trace modes are global settings, saved here because the loop overwrites them for
    // both log types.
    const StackTraceLogType logMode = GetStackTraceLogType(kLogTypeLog);
    const StackTraceLogType warningMode = GetStackTraceLogType(kLogTypeWarning);
    for (StackTraceLogType mode : {kStackTraceNone, kStackTraceScriptOnly})
    {
        SCOPED_TRACE(GetStackTraceLogTypeName(mode));
        SetStackTraceLogType(kLogTypeLog, mode);
        SetStackTraceLogType(kLogTypeWarning, mode);
        ReportCapture capture;
        InternalLog(3, "departure", nullptr);
        InternalLog(2, "late", nullptr);
        const std::vector<ReportCapture::Report> reports = capture.Reports();
        ASSERT_EQ(reports.size(), 2u);
        for (const ReportCapture::Report& report : reports)
        {
            EXPECT_EQ(report.file, "");
            EXPECT_EQ(report.line, 0);
        }
        const std::vector<std::string> lines = capture.ConsoleLines();
        ASSERT_EQ(lines.size(), 2u);
        // Calling rfind with position 0 is a starts-with test: the message and its line break must
        // open the console line, and a trace may follow.
        EXPECT_EQ(lines[0].rfind("departure\n", 0), 0u) << lines[0];
        EXPECT_EQ(lines[1].rfind("late\n", 0), 0u) << lines[1];
        EXPECT_EQ(capture.Console().find("Filename"), std::string::npos) << capture.Console();
    }
    // Restores both types, since other tests read the same settings.
    SetStackTraceLogType(kLogTypeLog, logMode);
    SetStackTraceLogType(kLogTypeWarning, warningMode);
}

TEST_F(LoggingBindings, ARectTransformParentIsWarnedAboutAndScriptsPrint)
{
    ReportCapture capture;
    // Twins without native objects: the warning comes first, then the call raises.
    auto rect = quarn::New<OE::RectTransform>();
    auto plain = quarn::New<OE::Transform>();
    EXPECT_THROW(rect->set_parent(nullptr), quarn::ManagedException);
    EXPECT_THROW(plain->set_parent(nullptr), quarn::ManagedException);
    // Both calls raise, but only the RectTransform is warned about, so one message is expected
    // from the two.
    ASSERT_EQ(capture.Messages().size(), 1u);
    EXPECT_NE(capture.Messages()[0].find("RectTransform"), std::string::npos);
    // 0x4200 is the mode ScriptLogMode gives for type 2.
    EXPECT_EQ(capture.Reports()[0].mode, 0x4200);

    // print takes any object as well; the boxed float comes out as "1.5".
    OE::QuarnBehaviour::print(quarn::Box(1.5f));
    ASSERT_EQ(capture.Messages().size(), 2u);
    EXPECT_EQ(capture.Messages()[1], "1.5");

    // A null enumerator is refused before the receiver is looked at.
    auto script = quarn::New<OE::QuarnBehaviour>();
    try
    {
        script->StartCoroutine(quarn::Ref<quarn::Object>());
        // Without this line the test would pass silently if StartCoroutine raised nothing.
        ADD_FAILURE() << "no exception";
    }
    catch (const quarn::ManagedException& e)
    {
        // Checks the exception by its class; its message is left open.
        EXPECT_TRUE(e.As<quarn::NullReferenceException>());
    }
}

}  // namespace logging_binding_tests
