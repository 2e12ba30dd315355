/*
 * Turns native errors into managed exceptions, and managed exceptions into log entries. The
 * raisers format a printf-style message on the stack and hand it to the runtime, which unwinds out
 * of them. In the other direction, LogScriptingException fills a record through
 * ExtractExceptionStrings, which calls the engine library's managed helpers and then
 * PostprocessStackTrace, and passes the result to the log listeners. ExtractStackTraceForLog gives
 * ordinary log messages a trace and shares that postprocessing step.
 */
#include "Runtime/Scripting/Invocation/ScriptingExceptions.h"

#include <cstdio>
#include <string>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/Scripting/ClassLookup/ScriptingClassLookup.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"

namespace
{
// Set by the first postprocessing; the engine library is told the project
// folder once per process.
bool s_ProjectFolderSet = false;

// A log mode bit: the managed trace is attached without the "[file line n]" suffix.
constexpr int kModeStackTraceWithoutLocation = 0x4000;

[[noreturn]] void RaiseFormatted(ScriptingImagePtr image, const char* namespaze, const char* className,
                                 const char* format, va_list arguments)
{
    char message[kScriptingExceptionMessageBytes];
    // vsnprintf terminates the text inside the buffer, so a longer message is cut instead of
    // overrunning the stack array.
    std::vsnprintf(message, sizeof message, format, arguments);
    quarn::Object* exception = quarn::ScriptingExceptionFromName(image, namespaze, className, message);
    quarn::ScriptingRaiseException(exception);
}

ScriptingImagePtr EngineImage()
{
    if (ScriptingImagePtr image = GetAssemblyImage(0))
        return image;
    // Without an image at index 0, the image is taken from the exception class itself; the result
    // is null when that class is not found either.
    ScriptingClassPtr engineException = FindClassInAssembly(kEngineAssemblyName, "OmbraEngine", "OmbraException");
    return engineException != nullptr ? quarn::ScriptingClassGetImage(engineException) : nullptr;
}

// Joins namespace and name with a dot, for example System.ArgumentException; a class without a
// namespace yields its bare name, and a null class an empty string.
core::string ClassFullName(ScriptingClassPtr klass)
{
    core::string name;
    if (klass == nullptr)
        return name;
    const char* namespaze = quarn::ScriptingClassGetNamespace(klass);
    if (namespaze != nullptr && *namespaze != '\0')
    {
        name += namespaze;
        name += ".";
    }
    name += quarn::ScriptingClassGetName(klass);
    return name;
}
}  // namespace

// The class is looked up in the core library's image, so an exception type of the engine library
// needs RaiseEngineException, which passes the engine image.
void RaiseManagedException(const char* namespaze, const char* className, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseFormatted(quarn::ScriptingGetCorlib(), namespaze, className, format, arguments);
}

void RaiseEngineException(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseFormatted(EngineImage(), "OmbraEngine", "OmbraException", format, arguments);
}

void RaiseNullReferenceException(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseFormatted(quarn::ScriptingGetCorlib(), "System", "NullReferenceException", format, arguments);
}

void RaiseArgumentException(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseFormatted(quarn::ScriptingGetCorlib(), "System", "ArgumentException", format, arguments);
}

void RaiseInvalidOperationException(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseFormatted(quarn::ScriptingGetCorlib(), "System", "InvalidOperationException", format, arguments);
}

void RaiseNullReferenceExceptionEmpty()
{
    quarn::Object* exception =
        quarn::ScriptingExceptionFromName(quarn::ScriptingGetCorlib(), "System", "NullReferenceException", "");
    quarn::ScriptingRaiseException(exception);
}

core::string FormatUnsupportedEnumMessage(ScriptingFieldPtr field)
{
    const std::string typeName = quarn::ScriptingTypeGetName(quarn::ScriptingFieldGetType(field));
    return Format("Unsupported enum type '%s' used for field '%s' in class '%s'", typeName.c_str(),
                  quarn::ScriptingFieldGetName(field),
                  quarn::ScriptingClassGetName(quarn::ScriptingFieldGetParent(field)));
}

void LogScriptingException(ScriptingManagedObject exception, int32_t instanceID)
{
    // The entry below only borrows the record's character pointers, so the record has to outlive
    // LogMessageToListeners. If extraction fails, the entry is still sent, with empty texts and
    // line -1.
    ScriptingExceptionRecord record;
    ExtractExceptionStrings(exception, record);
    LogMessageData entry;
    entry.message = record.message.c_str();
    entry.strippedStackTrace = record.postprocessedStackTrace.c_str();
    entry.stackTrace = record.stackTrace.c_str();
    entry.errorNum = record.errorNumber;
    entry.file = record.file.c_str();
    entry.line = record.line;
    entry.mode = kScriptingExceptionLogMode;
    entry.instanceID = instanceID;
    LogMessageToListeners(entry);
}

void ExtractExceptionStrings(ScriptingManagedObject exception, ScriptingExceptionRecord& record)
{
    record.errorNumber = 0;
    record.line = -1;
    ScriptingMethodPtr extract = GetCoreScriptingClasses().stackTraceUtility_ExtractStringFromExceptionInternal;
    if (extract == nullptr)
        return;

    quarn::String* message = nullptr;
    quarn::String* stackTrace = nullptr;
    ManagedInvocation invocation(extract);
    invocation.AddObject(exception);
    // The managed method writes its two results through these addresses, so both locals must stay
    // alive during the call; a result left null becomes an empty string below.
    invocation.AddRawPointer(&message);
    invocation.AddRawPointer(&stackTrace);
    // With logging on, a failure here could lead through LogScriptingException back into this
    // method, so the exception is collected in thrown instead.
    invocation.SetLogExceptions(false);
    ScriptingManagedObject thrown = nullptr;
    invocation.Invoke(&thrown);
    if (thrown != nullptr)
    {
        // Reported as a plain error: logging the new exception would extract
        // its strings again, and so on.
        const core::string name = ClassFullName(quarn::ScriptingObjectGetClass(thrown));
        ErrorStringFormat("Couldn't extract exception string from exception (another exception of class '%s' was "
                          "thrown while processing the stack trace)",
                          name.c_str());
        return;
    }
    record.message = ScriptingStringToCore(message);
    record.stackTrace = ScriptingStringToCore(stackTrace);
    PostprocessStackTrace(record.stackTrace.c_str(), record.postprocessedStackTrace);
    record.file = kScriptingExceptionFileText;
}

void PostprocessStackTrace(const char* text, core::string& out)
{
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    if (!s_ProjectFolderSet)
    {
        // Set before the call, so that a nested PostprocessStackTrace reached from it skips this
        // block instead of calling again.
        s_ProjectFolderSet = true;
        if (classes.stackTraceUtility_SetProjectFolder != nullptr)
        {
            ManagedInvocation setFolder(classes.stackTraceUtility_SetProjectFolder);
            setFolder.AddString("QUARNTOBEIMPLEMENTED");
            setFolder.Invoke();
        }
    }
    if (classes.stackTraceUtility_PostprocessStacktrace == nullptr)
        return;
    ManagedInvocation postprocess(classes.stackTraceUtility_PostprocessStacktrace);
    postprocess.AddString(text);
    postprocess.AddBool(true);
    // A failure is collected in thrown and only printed to the console, because logging an
    // exception would run this method again.
    postprocess.SetLogExceptions(false);
    ScriptingManagedObject thrown = nullptr;
    ScriptingStringPtr result = postprocess.InvokeString(&thrown);
    if (thrown != nullptr)
    {
        PrintConsole("Failed to postprocess stacktrace\n");
        return;
    }
    out = ScriptingStringToCore(result);
}

void ExtractStackTraceForLog(const char* message, core::string& strippedStackTrace, core::string& stackTrace,
                             int errorNum, const char*& file, int& line, int mode, int instanceID)
{
    if ((mode & kModeDontExtractStacktrace) != 0 || quarn::ScriptingThreadCurrent() == nullptr)
        return;
    ScriptingClassPtr utility = FindClassInAssembly(kEngineAssemblyName, "OmbraEngine", "StackTraceUtility");
    ScriptingMethodPtr extract = FindMethodByName(utility, "ExtractStackTrace", 0, kMethodFilterNone);
    if (extract == nullptr)
        return;
    quarn::Object* thrown = nullptr;
    quarn::Object* result = quarn::ScriptingInvoke(extract, nullptr, nullptr, &thrown);
    if (thrown != nullptr)
    {
        PrintConsole("Failed to extract quarn stacktrace from Log message\n");
        return;
    }
    stackTrace = ScriptingStringToCore(static_cast<ScriptingStringPtr>(result));
    if (!stackTrace.empty() && (mode & kModeStackTraceWithoutLocation) == 0)
        stackTrace = Format("%s\n[%s line %d]", stackTrace.c_str(), file != nullptr ? file : "", line);
    // Runs after the suffix is added, so the stripped trace is derived from the text that includes
    // the location.
    PostprocessStackTrace(stackTrace.c_str(), strippedStackTrace);
}
