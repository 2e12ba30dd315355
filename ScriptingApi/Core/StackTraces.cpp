// StackTraceUtility and UnhandledExceptionHandler: managed stack traces and
// exception chains as the engine's log shows them, and the report of
// exceptions that nothing caught.

#include <string>
#include <string_view>
#include <vector>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/Exceptions.h"
#include "ScriptingApi/Core/InternalCallFrame.h"
#include "ScriptingApi/Core/Logging.h"

namespace OmbraEngine
{

namespace
{
constexpr std::string_view kNewLine = "\n";
constexpr std::string_view kNamespaceSeparator = ".";
constexpr std::string_view kMemberSeparator = ":";
constexpr std::string_view kParametersOpen = "(";
constexpr std::string_view kParametersClose = ")";
constexpr std::string_view kParameterSeparator = ",";
constexpr std::string_view kLocationOpen = " (at ";
constexpr std::string_view kRethrowPrefix = "Rethrow as ";
// One backslash, written escaped. Replacing it by one slash keeps the length of a path, which
// FormatFrames relies on when it cuts off the project folder.
constexpr std::string_view kPathSeparator = "\\";
constexpr std::string_view kPathSeparatorReplacement = "/";

// Frame lines of the runtime's and the logger's own code.
constexpr std::string_view kSystemPrefixes[] = {
    "System.",
    "Quarn.",
    "OmbraEngine.Debug:",
    "OmbraEngine.ScriptLogger:",
    "OmbraEngine.DebugLogHandler:",
    "OmbraEngine.StackTraceUtility:",
};

// Frames written without their file location: the logging classes, and the
// trace extraction itself.
struct SkippedEntry
{
    std::string_view namespaze;
    std::string_view className;
    std::string_view method;  // empty: the whole class
};
// Namespace and class must match exactly, and the method too where one is given. Of
// StackTraceUtility, ExtractStackTrace alone loses its location; its other methods keep theirs.
constexpr SkippedEntry kLocationFreeFrames[] = {
    {"OmbraEngine", "Debug", ""},
    {"OmbraEngine", "DebugLogHandler", ""},
    {"OmbraEngine", "ScriptLogger", ""},
    {"System", "Environment", ""},
    {"OmbraEngine", "StackTraceUtility", "ExtractStackTrace"},
};

// Markers of the post-processing.
constexpr std::string_view kWrapperLine = "(wrapper";
// When stripping is on, PostprocessStacktrace ends at the first line that starts with this, so the
// callers below the coroutine step do not appear.
constexpr std::string_view kStopLine = "OmbraEngine.SetupCoroutine:InvokeMoveNext";
// These are searched for anywhere in a line, unlike the prefixes above, and they apply whether or
// not stripping was asked for.
constexpr std::string_view kInternalMarkers[] = {
    "OmbraEngine.StackTraceUtility:ExtractStackTrace",
    "OmbraEngine.DebugLogHandler:Internal_Log",
    "OmbraEngine.DebugLogHandler:Internal_LogException",
};
constexpr std::string_view kInternalOpen = "<";
constexpr std::string_view kClose = ">";
// PostprocessStacktrace removes this prefix and kRuntimeFileMarker by the literal counts 3 and 5,
// so a changed text needs a changed count there.
constexpr std::string_view kFramePrefix = "at ";  // three characters
constexpr std::string_view kOffsetMarker = " <0x";
constexpr std::string_view kUnknownFile = " in <filename unknown>:0";
constexpr std::string_view kRuntimeFileMarker = " in: ";  // five characters

bool StartsWith(std::string_view text, std::string_view prefix)
{
    // substr shortens itself when text is shorter than prefix, so no length test is needed. An
    // empty prefix matches any text, which is the case of an unset project folder in FormatFrames.
    return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    // The length is tested first, because the subtraction would wrap around for a text shorter
    // than the suffix.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    // An empty pattern would be found at every position and the loop would not end. This case does
    // occur: the project folder is empty until it has been set.
    if (from.empty())
        return;
    // The search resumes behind the inserted text, so a replacement that contains the pattern is
    // not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string_view Trim(std::string_view text)
{
    // The result is a view into the argument, so it is valid as long as the text it was cut from.
    // Text made up of white space alone gives an empty view.
    const char* space = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::string Utf8(const quarn::Ref<quarn::String>& text)
{
    return text ? text->ToUtf8() : std::string();
}

std::string ProjectFolder()
{
    // Read afresh on each use, so a later SetProjectFolder takes effect with the next trace. An
    // unset folder comes out as an empty string.
    return Utf8(StackTraceUtility::projectFolder);
}

bool IsSystemLine(std::string_view line)
{
    // The logging entries end in a colon to match the whole class name:
    // "OmbraEngine.Debug:Log(Object)" is a system line, "OmbraEngine.DebugPanel:Show()" is not.
    for (std::string_view prefix : kSystemPrefixes)
        if (StartsWith(line, prefix))
            return true;
    return false;
}

bool WritesNoLocation(quarn::Class* klass, const char* method)
{
    const std::string_view namespaze = quarn::ScriptingClassGetNamespace(klass);
    const std::string_view name = quarn::ScriptingClassGetName(klass);
    for (const SkippedEntry& entry : kLocationFreeFrames)
        if (entry.namespaze == namespaze && entry.className == name && (entry.method.empty() || entry.method == method))
            return true;
    return false;
}

std::string FormatFrames(const quarn::StackTrace& trace)
{
    // Writes one line per frame, for instance "Game.Player:Hit(Int32,String) (at
    // Assets/Player.cs:12)". Parameter types appear without their namespace, and the location is
    // left out when the file is unknown or the class is one of the logging classes.
    std::string text;
    text.reserve(255);
    const std::string folder = ProjectFolder();
    for (std::int32_t i = 0; i < trace.FrameCount(); ++i)
    {
        quarn::Ref<quarn::StackFrame> frame = trace.GetFrame(i);
        const quarn::MethodInfo* method = frame ? frame->GetMethod() : nullptr;
        quarn::Class* klass = method != nullptr ? quarn::ScriptingMethodGetClass(method) : nullptr;
        // Covers three cases at once: no frame, a frame without a method, and a method without a
        // class. Such a frame leaves no line at all.
        if (klass == nullptr)
            continue;
        const std::string_view namespaze = quarn::ScriptingClassGetNamespace(klass);
        if (!namespaze.empty())
        {
            text += namespaze;
            text += kNamespaceSeparator;
        }
        text += quarn::ScriptingClassGetName(klass);
        text += kMemberSeparator;
        text += quarn::ScriptingMethodGetName(method);
        text += kParametersOpen;
        for (std::uint32_t p = 0; p < quarn::ScriptingMethodGetParamCount(method); ++p)
        {
            if (p != 0)
                text += kParameterSeparator;
            quarn::Class* parameter = quarn::ScriptingClassFromType(quarn::ScriptingMethodGetParam(method, p));
            text += parameter != nullptr ? quarn::ScriptingClassGetName(parameter) : "";
        }
        text += kParametersClose;
        const std::string file = Utf8(frame->GetFileName());
        if (!file.empty() && !WritesNoLocation(klass, quarn::ScriptingMethodGetName(method)))
        {
            text += kLocationOpen;
            std::string normalised = file;
            // The comparison needs forward slashes because SetProjectFolder stores the folder that
            // way. As length is preserved, the cut also fits the raw path: with the folder
            // "C:/proj/", "C:\proj\Assets\A.cs" gives "Assets\A.cs". An empty folder matches and
            // cuts nothing.
            ReplaceAll(normalised, kPathSeparator, kPathSeparatorReplacement);
            // Cut by the folder's length from the path as the frame gives it.
            text += StartsWith(normalised, folder) ? file.substr(folder.size()) : file;
            text += kMemberSeparator;
            text += std::to_string(frame->GetFileLineNumber());
            text += kParametersClose;
        }
        text += kNewLine;
    }
    return text;
}

}  // namespace

void StackTraceUtility::SetProjectFolder(quarn::Ref<quarn::String> folder)
{
    std::string text = Utf8(folder);
    // Stored with forward slashes, the form to which both users of the folder convert their paths
    // before comparing. A null folder becomes empty text.
    ReplaceAll(text, kPathSeparator, kPathSeparatorReplacement);
    projectFolder = quarn::Str(text);
}

quarn::Ref<quarn::String> StackTraceUtility::ExtractStackTrace()
{
    return ExtractFormattedStackTrace(quarn::StackTrace::Capture(1));
}

quarn::Ref<quarn::String> StackTraceUtility::ExtractFormattedStackTrace(quarn::Ref<quarn::StackTrace> trace)
{
    if (!trace)
        quarn::Throw<quarn::NullReferenceException>();
    return quarn::Str(FormatFrames(*trace.Get()));
}

bool StackTraceUtility::IsSystemStacktraceType(quarn::Ref<quarn::Object> name)
{
    return IsSystemLine(Utf8(quarn::Cast<quarn::String>(name)));
}

void StackTraceUtility::ExtractStringFromExceptionInternal(quarn::Ref<quarn::Object> exceptionObject,
                                                           quarn::Ref<quarn::String>& message,
                                                           quarn::Ref<quarn::String>& stackTrace)
{
    // Both checks come before the out parameters are touched, so message and stackTrace keep their
    // old values when this throws.
    if (exceptionObject == nullptr)
        quarn::Throw<quarn::ArgumentException>("ExtractStringFromException called with null exception");
    quarn::Ref<quarn::Exception> exception = quarn::As<quarn::Exception>(exceptionObject);
    if (!exception)
        quarn::Throw<quarn::ArgumentException>("ExtractStringFromException called with an object that is not an "
                                               "exception");

    // An exception that was never thrown has no trace: it counts as an empty
    // one, so that the chain's texts are still extracted.
    std::string joined;
    // Walks from the outermost exception to the innermost and puts each new trace in front, so the
    // root cause ends up on top. For A wrapping B the text is B's frames, then "Rethrow as A: ..."
    // and A's frames.
    for (quarn::Ref<quarn::Exception> current = exception; current; current = current->get_InnerException())
    {
        quarn::Ref<quarn::StackTrace> trace = current->GetStackTrace();
        const std::string own = trace ? FormatFrames(*trace.Get()) : std::string();
        joined = joined.empty() ? own : own + std::string(kNewLine) + joined;

        std::string line = quarn::ScriptingClassGetName(current->GetClass());
        const std::string text = Utf8(current->get_Message());
        // A blank message leaves the class name alone, without a dangling separator.
        if (!Trim(text).empty())
            line += std::string(StackTraceUtility::kMessageSeparator) + text;
        // Overwritten on each pass, so the caller receives the line of the innermost exception.
        // Those of the outer ones survive as the "Rethrow as" lines.
        message = quarn::Str(line);
        if (current->get_InnerException())
            joined = std::string(kRethrowPrefix) + line + std::string(kNewLine) + joined;
    }
    std::string text = joined;
    text += kNewLine;
    // The frames of the present call are added below the chain, which shows from where the
    // exception was being reported.
    text += FormatFrames(*quarn::StackTrace::Capture(1).Get());
    stackTrace = quarn::Str(text);
}

quarn::Ref<quarn::String> StackTraceUtility::PostprocessStacktrace(quarn::Ref<quarn::String> oldString,
                                                                   bool stripEngineInternalInformation)
{
    if (!oldString)
        return quarn::Str("");
    const std::string source = oldString->ToUtf8();
    const std::string folder = ProjectFolder();
    // The entries are views into source, which therefore has to stay alive and unchanged until the
    // loop below is done.
    std::vector<std::string_view> lines;
    for (size_t start = 0;;)
    {
        const size_t end = source.find('\n', start);
        // The last piece has no line break after it and runs to the end of the text. A text that
        // ends in a line break yields one more, empty line, which the filter below drops.
        lines.push_back(Trim(std::string_view(source).substr(start, end == std::string::npos ? end : end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }

    std::string result;
    result.reserve(source.size());
    for (size_t i = 0; i < lines.size(); ++i)
    {
        std::string line(lines[i]);
        if (line.empty() || line[0] == '\n' || StartsWith(line, kWrapperLine))
            continue;
        if (stripEngineInternalInformation)
        {
            if (StartsWith(line, kStopLine))
                break;
            // A run of system lines shrinks to its last one, and that one loses its location. From
            // "System.A:B()", "System.C:D() (at x.cs:3)", "Game:Run()" remain "System.C:D()" and
            // "Game:Run()". The last line of the text has no successor to look at and is left as
            // it is.
            if (i + 1 < lines.size() && IsSystemLine(line))
            {
                if (IsSystemLine(lines[i + 1]))
                    continue;
                const size_t location = line.find(kLocationOpen);
                if (location != std::string::npos)
                    line.resize(location);
            }
        }
        bool internal = false;
        for (std::string_view marker : kInternalMarkers)
            internal = internal || line.find(marker) != std::string::npos;
        if (internal)
            continue;
        if (stripEngineInternalInformation && StartsWith(line, kInternalOpen) && EndsWith(line, kClose))
            continue;
        if (StartsWith(line, kFramePrefix))
            line.erase(0, 3);
        const size_t offset = line.find(kOffsetMarker);
        if (offset != std::string::npos)
        {
            // Cuts from the blank before the offset through its closing bracket: "A:B () <0x0001f>
            // in x" becomes "A:B () in x". Without a closing bracket the line stays whole.
            const size_t close = line.find(kClose, offset);
            if (close != std::string::npos)
                line.erase(offset, close + kClose.size() - offset);
        }
        ReplaceAll(line, kUnknownFile, "");
        // Has to come before the folder is removed, since the folder is stored with forward
        // slashes and would not be found in a path with backslashes.
        ReplaceAll(line, kPathSeparator, kPathSeparatorReplacement);
        ReplaceAll(line, folder, "");
        ReplaceAll(line, "\\", "/");
        // Brings the runtime's form into the one FormatFrames writes: "Game:Run () in:
        // Assets/A.cs:12" becomes "Game:Run () (at Assets/A.cs:12)". The last marker is taken, and
        // lines without one are kept unchanged.
        const size_t file = line.rfind(kRuntimeFileMarker);
        if (file != std::string::npos)
        {
            line.erase(file, 5);
            line.insert(file, kLocationOpen);
            line += kParametersClose;
        }
        result += line;
        result += kNewLine;
    }
    return quarn::Str(result);
}

// ---- UnhandledExceptionHandler -----------------------------------------------------------------

void UnhandledExceptionHandler::RegisterUECatcher()
{
    // The delegate is made on the first call and kept in s_Handler for later ones. The
    // subscription below is made on each call.
    if (!s_Handler)
        s_Handler =
            quarn::MakeDelegate<void(quarn::Ref<quarn::Object>, quarn::Ref<quarn::UnhandledExceptionEventArgs>)>(
                [](quarn::Ref<quarn::Object> sender, quarn::Ref<quarn::UnhandledExceptionEventArgs> args) {
                    HandleUnhandledException(sender, args);
                });
    quarn::AppDomain::get_CurrentDomain()->add_UnhandledException(s_Handler);
}

void UnhandledExceptionHandler::HandleUnhandledException(quarn::Ref<quarn::Object> sender,
                                                         quarn::Ref<quarn::UnhandledExceptionEventArgs> args)
{
    quarn::Ref<quarn::Exception> exception =
        args ? quarn::As<quarn::Exception>(args->get_ExceptionObject()) : quarn::Ref<quarn::Exception>();
    if (!exception)
    {
        // Reached when args is missing or the thrown object is not an Exception. The native
        // handler is still told, with null for all three texts, and nothing is logged.
        NativeUnhandledExceptionHandler(nullptr, nullptr, nullptr);
        return;
    }
    // The log comes first and covers the whole chain. The native report after it carries the type,
    // message and trace of the outermost exception alone, with a null trace if the exception has
    // none.
    PrintException(quarn::Str("Unhandled Exception: "), exception);
    quarn::Ref<quarn::StackTrace> trace = exception->GetStackTrace();
    NativeUnhandledExceptionHandler(quarn::Str(quarn::ScriptingClassGetName(exception->GetClass())),
                                    exception->get_Message(), trace ? quarn::Str(trace->Format()) : nullptr);
}

void UnhandledExceptionHandler::PrintException(quarn::Ref<quarn::String> /*title*/,
                                               quarn::Ref<quarn::Exception> exception)
{
    // One log entry per exception, from the outermost to the innermost.
    for (quarn::Ref<quarn::Exception> current = exception; current; current = current->get_InnerException())
        Debug::LogException(current);
}

void UnhandledExceptionHandler::NativeUnhandledExceptionHandler(quarn::Ref<quarn::String> managedExceptionType,
                                                                quarn::Ref<quarn::String> managedExceptionMessage,
                                                                quarn::Ref<quarn::String> managedExceptionStack)
{
    // Null references are valid input here, as the handler above passes them; they cross as null
    // pointers.
    OMBRA_INTERNAL_CALL(void(quarn::String*, quarn::String*, quarn::String*),
                        "OmbraEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler(System.String,"
                        "System.String,System.String)");
    call(managedExceptionType.Get(), managedExceptionMessage.Get(), managedExceptionStack.Get());
}

}  // namespace OmbraEngine
