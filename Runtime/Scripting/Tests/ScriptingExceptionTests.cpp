// Exceptions raised into managed code, exception texts for the log, and the
// managed stack trace attached to log messages.

#include <string>
#include <thread>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Scripting/ClassLookup/ScriptingClassLookup.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"
#include "Runtime/Scripting/Invocation/ScriptingExceptions.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

using namespace scripting_test;

namespace scripting_exception_tests
{
using ScriptingExceptions = ScriptingRuntimeTest;

// Holds copies of the texts, so a result stays usable after the exception it describes is gone.
struct Raised
{
    std::string className;
    std::string namespaze;
    std::string message;
};

// Runs the callable and turns a managed exception into its class, namespace and message. Other C++
// exceptions pass through and fail the test.
template <class Raise>
Raised Catch(Raise raise)
{
    try
    {
        raise();
    }
    catch (const quarn::ManagedException& e)
    {
        quarn::Ref<quarn::Exception> exception = e.GetException();
        ScriptingClassPtr klass = quarn::ScriptingObjectGetClass(exception.Get());
        return Raised{quarn::ScriptingClassGetName(klass), quarn::ScriptingClassGetNamespace(klass),
                      ScriptingStringToCore(exception->get_Message().Get()).c_str()};
    }
    // Reached when nothing was thrown. The class name is then empty, which matches no expected
    // row, so a raiser that returns quietly is noticed.
    return Raised{};
}

TEST_F(ScriptingExceptions, RaisersCreateTheNamedExceptions)
{
    const Raised cases[] = {
        Catch([] { RaiseNullReferenceException("missing %d", 3); }),
        Catch([] { RaiseArgumentException("bad %s", "value"); }),
        Catch([] { RaiseInvalidOperationException("not now"); }),
        Catch([] { RaiseEngineException("Transform child out of bounds"); }),
        Catch([] { RaiseNullReferenceExceptionEmpty(); }),
        Catch([] { RaiseManagedException("System", "IndexOutOfRangeException", "index %d", 9); }),
        Catch([] { ScriptingNullCheck(static_cast<void*>(nullptr)); }),
    };
    // Rows pair with the cases above by index. Note the two null-reference rows without a caller's
    // text: the empty raiser leaves the message blank, while the failed null check gives "(null)".
    const Raised expected[] = {
        {"NullReferenceException", "System", "missing 3"},
        {"ArgumentException", "System", "bad value"},
        {"InvalidOperationException", "System", "not now"},
        {"OmbraException", "OmbraEngine", "Transform child out of bounds"},
        {"NullReferenceException", "System", ""},
        {"IndexOutOfRangeException", "System", "index 9"},
        {"NullReferenceException", "System", "(null)"},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(cases[i].className, expected[i].className) << i;
        EXPECT_EQ(cases[i].namespaze, expected[i].namespaze) << i;
        EXPECT_EQ(cases[i].message, expected[i].message) << i;
    }
    int value = 5;
    // A pointer that is not null comes back unchanged, so the check can be used inside an
    // expression.
    EXPECT_EQ(ScriptingNullCheck(&value), &value);
}

// The limit applies to the formatted text, not to the format string, which is just "%s" here. Of
// 6000 characters the first 5119 remain and the other 881 are dropped without an error.
TEST_F(ScriptingExceptions, MessagesAreCutAt5119Characters)
{
    const std::string longText(6000, 'm');
    const Raised raised = Catch([&] { RaiseArgumentException("%s", longText.c_str()); });
    EXPECT_EQ(raised.message, std::string(5119, 'm'));
}

// Reading the message of this exception throws in turn. The logger must survive that: it reports
// the failed extraction first and then still writes the entry for the original exception, with
// empty text.
TEST_F(ScriptingExceptions, AnUnreadableExceptionGivesOneErrorAndAnEmptyEntry)
{
    auto exception = quarn::New<ScriptingTests::UnreadableException>();
    ReportCapture capture;
    LogScriptingException(exception.Get(), 12);
    const std::vector<ReportCapture::Report> reports = capture.Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].message, "Couldn't extract exception string from exception (another exception of class "
                                  "'System.NotSupportedException' was thrown while processing the stack trace)");
    EXPECT_EQ(reports[0].mode, kModeError);
    EXPECT_EQ(reports[1].message, "");
    EXPECT_EQ(reports[1].mode, 0x20100);
    // The instance id passed to the logger arrives with the entry, so the log can still point at
    // the object although the text is lost.
    EXPECT_EQ(reports[1].instanceID, 12);
    EXPECT_EQ(reports[1].line, -1);
}

// The field is a plain integer and no enum. That is enough here, because the formatter only puts
// names together: the type with its namespace, the class without.
TEST_F(ScriptingExceptions, UnsupportedEnumTextNamesTypeFieldAndClass)
{
    ScriptingFieldPtr field = quarn::ScriptingClassGetFieldFromName(quarn::ClassOf<ScriptingTests::Probe>(), "total");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(FormatUnsupportedEnumMessage(field), "Unsupported enum type 'System.Int32' used for field 'total' in "
                                                   "class 'Probe'");
}

// The extractor is called through a plain function pointer that cannot carry captured state, so
// its results are left in statics.
struct TraceResult
{
    static inline std::string raw;
    static inline std::string stripped;
    static inline bool ran = false;
};

void ExtractWithMode(int32_t mode)
{
    core::string stripped;
    core::string raw;
    const char* file = "Game.cs";
    int line = 12;
    ExtractStackTraceForLog("message", stripped, raw, 0, file, line, mode, 0);
    TraceResult::raw = raw.c_str();
    TraceResult::stripped = stripped.c_str();
    TraceResult::ran = true;
}

// Goes through a managed method that calls back into ExtractWithMode, so that a managed frame is
// on the stack when the trace is taken.
void ExtractInsideManagedCall(int32_t mode)
{
    ScriptingTests::TraceProbe::extractor = &ExtractWithMode;
    // Cleared first, so the check at the end proves that this call reached the extractor;
    // otherwise the texts of an earlier call could be mistaken for new ones.
    TraceResult::ran = false;
    ManagedInvocation call(FindMethodByName(quarn::ClassOf<ScriptingTests::TraceProbe>(), "Extract", kAnyParameterCount,
                                            kMethodFilterNone));
    call.AddValue(mode);
    call.Invoke();
    EXPECT_TRUE(TraceResult::ran);
}

TEST_F(ScriptingExceptions, LogMessagesGetTheManagedTraceOfTheMoment)
{
    ExtractInsideManagedCall(kModeLog);
    EXPECT_NE(TraceResult::raw.find("ScriptingTests.TraceProbe:Extract"), std::string::npos) << TraceResult::raw;
    EXPECT_NE(TraceResult::raw.find("\n[Game.cs line 12]"), std::string::npos) << TraceResult::raw;
    EXPECT_NE(TraceResult::stripped.find("ScriptingTests.TraceProbe:Extract"), std::string::npos);
    // The stripped text ends the source line with a line break; the check of the raw text asks
    // just for the one before it.
    EXPECT_NE(TraceResult::stripped.find("\n[Game.cs line 12]\n"), std::string::npos) << TraceResult::stripped;

    // With this bit added the managed frames stay, but the file and line are no longer appended.
    ExtractInsideManagedCall(kModeLog | 0x4000);
    EXPECT_NE(TraceResult::raw.find("ScriptingTests.TraceProbe:Extract"), std::string::npos);
    EXPECT_EQ(TraceResult::raw.find("[Game.cs"), std::string::npos);

    // Here extraction is turned off altogether, so the raw text is empty even though a managed
    // frame is on the stack.
    ExtractInsideManagedCall(kModeLog | kModeDontExtractStacktrace);
    EXPECT_EQ(TraceResult::raw, "");
}

// Logging from a foreign thread must not attach it to the runtime as a side effect.
TEST_F(ScriptingExceptions, ThreadsNeverAttachedGetNoTraceAndStayUnattached)
{
    // Starts as true, so the test passes only if the worker really ran and found itself
    // unattached.
    bool attachedAfter = true;
    std::thread worker([&] {
        ExtractWithMode(kModeLog);
        attachedAfter = quarn::ScriptingThreadCurrent() != nullptr;
    });
    // The join comes before any result is read: it ends the worker's use of the captured local and
    // makes its writes visible here.
    worker.join();
    EXPECT_TRUE(TraceResult::ran);
    EXPECT_EQ(TraceResult::raw, "");
    EXPECT_FALSE(attachedAfter);
}
}  // namespace scripting_exception_tests
