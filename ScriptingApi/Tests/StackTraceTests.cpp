// Managed stack traces as the engine's log shows them: frames of methods
// called through the runtime, exception chains innermost first, and the
// clean-up of traces for the log.

#include <gtest/gtest.h>

#include <string>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/Exceptions.h"

namespace ScriptingApiTests
{

// Methods whose frames the traces show.
class TraceProbe final : public quarn::Object
{
public:
    // The argument 0 keeps the capturing method's own frame at the top of the trace; the tests
    // below rely on seeing it first.
    static quarn::Ref<quarn::StackTrace> Depot() { return quarn::StackTrace::Capture(0); }
    // The parameters are unnamed because only their types matter: they are what a frame prints
    // between the brackets, here Int32,String.
    static quarn::Ref<quarn::StackTrace> Signal(std::int32_t, quarn::Ref<quarn::String>)
    {
        return quarn::StackTrace::Capture(0);
    }

    // The namespace given here is the prefix a frame shows, as in
    // ScriptingApiTests.TraceProbe:Depot().
    QUARN_CLASS("ScriptingApiTests", TraceProbe, quarn::Object)
    {
        // TraceFrom finds the probes by name at run time, so a new probe has to be listed here as
        // well as declared.
        QUARN_METHOD(Depot);
        QUARN_METHOD(Signal);
    }
};

}  // namespace ScriptingApiTests

namespace stack_trace_tests
{
namespace OE = OmbraEngine;

// The trace a probe method captures when the runtime calls it.
quarn::Ref<quarn::StackTrace> TraceFrom(const char* method, std::int32_t parameters)
{
    // The lookup goes by name and parameter count, so the count must match the probe: 0 for Depot,
    // 2 for Signal.
    const quarn::MethodInfo* info =
        quarn::ScriptingClassGetMethodFromName(quarn::ClassOf<ScriptingApiTests::TraceProbe>(), method, parameters);
    std::int32_t number = 1;
    quarn::Ref<quarn::String> text = quarn::Str("x");
    // The integer is passed by its address and the string as the object pointer itself, in the
    // order of Signal's parameters. Both locals live until the call has returned.
    void* args[] = {&number, text.Get()};
    quarn::Object* exception = nullptr;
    // The probes are static, so there is no target object, and a method without parameters gets a
    // null argument array. A managed exception comes back through the last argument, which is why
    // it is checked before the result is used.
    quarn::Object* result = quarn::ScriptingInvoke(info, nullptr, parameters != 0 ? args : nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
    return quarn::Cast<quarn::StackTrace>(quarn::Ref<quarn::Object>(result));
}

// A null string turns into a visible marker, so a failed comparison tells null from empty.
std::string Text(const quarn::Ref<quarn::String>& s)
{
    return s ? s->ToUtf8() : std::string("<null>");
}

TEST(StackTraceUtility, FramesShowClassMethodAndParameterTypes)
{
    const std::string depot = Text(OE::StackTraceUtility::ExtractFormattedStackTrace(TraceFrom("Depot", 0)));
    // Searching backwards from position 0 can only match at the start, so this is a "starts with"
    // test that builds no substring.
    EXPECT_EQ(depot.rfind("ScriptingApiTests.TraceProbe:Depot()\n", 0), 0u) << depot;
    const std::string signal = Text(OE::StackTraceUtility::ExtractFormattedStackTrace(TraceFrom("Signal", 2)));
    EXPECT_EQ(signal.rfind("ScriptingApiTests.TraceProbe:Signal(Int32,String)\n", 0), 0u) << signal;
}

TEST(StackTraceUtility, AnExceptionChainReadsInnermostFirstWithRethrowLines)
{
    // Each exception gets a trace of its own and becomes the inner one of the next. The probes
    // alternate, so a swapped neighbour would show up in the text.
    auto inner = quarn::New<quarn::InvalidOperationException>("inner failed");
    inner->SetStackTrace(TraceFrom("Depot", 0));
    auto middle = quarn::New<quarn::ArgumentException>("middle failed", inner);
    middle->SetStackTrace(TraceFrom("Signal", 2));
    auto outer = quarn::New<OE::OmbraException>("   ", middle);  // a blank message is left out
    outer->SetStackTrace(TraceFrom("Depot", 0));

    quarn::Ref<quarn::String> message;
    quarn::Ref<quarn::String> trace;
    OE::StackTraceUtility::ExtractStringFromExceptionInternal(outer, message, trace);
    // The message comes from the innermost exception alone, with its class name but no namespace.
    EXPECT_EQ(Text(message), "InvalidOperationException: inner failed");
    const std::string depot = "ScriptingApiTests.TraceProbe:Depot()\n";
    const std::string signal = "ScriptingApiTests.TraceProbe:Signal(Int32,String)\n";
    // The innermost trace has no heading; each outer exception adds a "Rethrow as" line above its
    // own trace. The blank line directly after each frame also means that a captured trace holds
    // just that one frame. The outer message is only spaces, so its heading ends after the class
    // name, without a colon.
    const std::string expected = depot + "\n" + "Rethrow as ArgumentException: middle failed\n" + signal + "\n" +
                                 "Rethrow as OmbraException\n" + depot + "\n";
    // Only the start is compared; what follows the exception chain is left open.
    EXPECT_EQ(Text(trace).substr(0, expected.size()), expected);

    // The literal is unsigned with its top bit set, and the cast gives the signed value
    // -2147467261 that the property returns.
    EXPECT_EQ(outer->get_HResult(), std::int32_t(0x80004003u));
    EXPECT_EQ(outer->get_InnerException().Get(), middle.Get());

    quarn::Ref<quarn::String> unused;
    // The first argument is typed as a plain object, so null and an object that is no exception,
    // such as a string, both have to be refused at run time.
    EXPECT_THROW(OE::StackTraceUtility::ExtractStringFromExceptionInternal(nullptr, unused, unused),
                 quarn::ManagedException);
    EXPECT_THROW(OE::StackTraceUtility::ExtractStringFromExceptionInternal(quarn::Str("no"), unused, unused),
                 quarn::ManagedException);
}

TEST(StackTraceUtility, PostprocessingCleansTracesForTheLog)
{
    // The folder is static state that the path cases below need, so it is set before the loop. It
    // is given with backslashes, yet paths written with either slash are expected to become
    // relative to it.
    OE::StackTraceUtility::SetProjectFolder(quarn::Str("C:\\Projects\\Metro\\"));
    struct Case
    {
        const char* text;
        bool strip;
        const char* expected;
    };
    // In the fourth case the leading "at " goes, the project folder is cut from the path, and "
    // in: " turns into "(at Assets/Train.cs:12)". In the coroutine case stripping ends the trace
    // at the SetupCoroutine frame, so Game.C:D() after it is lost too.
    const Case cases[] = {
        {"", false, ""},
        {"  \n\t\n ", false, ""},
        {"Game.Train:Run()\n\nGame.Depot:Open()", false, "Game.Train:Run()\nGame.Depot:Open()\n"},
        {"at Game.Train:Run() in: C:/Projects/Metro/Assets/Train.cs:12", false,
         "Game.Train:Run() (at Assets/Train.cs:12)\n"},
        {"Game.Train:Run() <0x0001f> in: C:\\Projects\\Metro\\Train.cs:3", false, "Game.Train:Run() (at Train.cs:3)\n"},
        {"Game.Train:Run() in <filename unknown>:0", false, "Game.Train:Run()\n"},
        {"(wrapper managed-to-native) Game.Train:Run()\nGame.A:B()", false, "Game.A:B()\n"},
        {"OmbraEngine.DebugLogHandler:Internal_Log(LogType,String,Object)\nGame.A:B()", false, "Game.A:B()\n"},
        // Stripped: consecutive logger frames collapse to the last, which loses its location.
        {"OmbraEngine.Debug:Log(Object)\nOmbraEngine.ScriptLogger:Log(LogType,Object) (at x.cs:1)\nGame.A:B()", true,
         "OmbraEngine.ScriptLogger:Log(LogType,Object)\nGame.A:B()\n"},
        {"Game.A:B()\nOmbraEngine.SetupCoroutine:InvokeMoveNext(IEnumerator,IntPtr)\nGame.C:D()", true, "Game.A:B()\n"},
        {"Game.A:B()\n<native frames>", true, "Game.A:B()\n"},
        {"Game.A:B()\n<native frames>", false, "Game.A:B()\n<native frames>\n"},
    };
    // Kept lines end in a newline even where the input had none, and blank lines vanish. The input
    // is printed on failure to tell the cases apart.
    for (const Case& c : cases)
        EXPECT_EQ(Text(OE::StackTraceUtility::PostprocessStacktrace(quarn::Str(c.text), c.strip)), c.expected)
            << c.text;
    // Null gives an empty string, not null, which Text would have shown as its marker.
    EXPECT_EQ(Text(OE::StackTraceUtility::PostprocessStacktrace(nullptr, true)), "");
    EXPECT_TRUE(OE::StackTraceUtility::IsSystemStacktraceType(quarn::Str("System.String:Concat()")));
    EXPECT_FALSE(OE::StackTraceUtility::IsSystemStacktraceType(quarn::Str("Game.A:B()")));
    EXPECT_THROW(OE::StackTraceUtility::IsSystemStacktraceType(quarn::New<quarn::Object>()), quarn::ManagedException);
    // The folder would outlive this test, so it is cleared for those that run later.
    OE::StackTraceUtility::projectFolder = nullptr;
}

}  // namespace stack_trace_tests

QUARN_DEFINE(ScriptingApiTests::TraceProbe);
