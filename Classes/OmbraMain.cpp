#include "Classes/OmbraMain.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <typeinfo>

#include "Classes/OmbraAppController.h"
#include "Classes/ShellFlags.h"
#include "Platform/Host/Application.h"
#include "Platform/Host/Device.h"
#include "Platform/Host/Log.h"
#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/StartupTimings.h"
#include "Runtime/CoreServices/Utilities/CommandLine.h"
#include "Runtime/Player/Platform/TouchStore.h"
#include "Runtime/Player/Startup/PlayerStartup.h"

namespace
{
std::terminate_handler s_PreviousTerminate = nullptr;
// The fixed marker whose address the module registration logs.
const char kManagedModulesMarker = 0;

std::string Demangled(const char* name)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && readable != nullptr ? readable : name;
    std::free(readable);
    return result;
}

// Logs an exception that nothing caught — its type, its text and the call
// stack — then hands over to the handler that was there before.
void OmbraUncaughtExceptionHandler()
{
    std::string name = "unknown", reason;
    if (std::exception_ptr current = std::current_exception())
    {
        try
        {
            std::rethrow_exception(current);
        }
        catch (const std::exception& error)
        {
            name = Demangled(typeid(error).name());
            reason = error.what();
        }
        catch (...)
        {
        }
    }
    void* frames[64];
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    std::string stack;
    for (int i = 0; i < count && symbols != nullptr; ++i)
        stack += std::string(symbols[i]) + "\n";
    std::free(symbols);
    host::Log("Uncaught exception: %s: %s\n%s", name.c_str(), reason.c_str(), stack.c_str());
    if (s_PreviousTerminate != nullptr)
        s_PreviousTerminate();
    std::abort();
}

// The console's lines also go to the system log; the engine still prints them.
bool OmbraLogToSystem(ConsoleLevel level, const char* format, std::va_list args)
{
    std::va_list copy;
    va_copy(copy, args);
    host::LogV(format, copy);
    va_end(copy);
    return true;
}
}  // namespace

void OmbraInitShell()
{
    s_PreviousTerminate = std::set_terminate(&OmbraUncaughtExceptionHandler);
    const char* version = host::Device::Current().GetInterfaceVersion();
    ShellFlags& flags = GetShellFlags();
    flags.osAtLeast7_0 = host::IsVersionAtLeast(version, "7.0");
    flags.osAtLeast8_0 = host::IsVersionAtLeast(version, "8.0");
    flags.osAtLeast9_0 = host::IsVersionAtLeast(version, "9.0");
    flags.osAtLeast9_1 = host::IsVersionAtLeast(version, "9.1");

    std::fputs("\n", stdout);
    std::fflush(stdout);
    // A terminal or a pipe (no position): the console lines go to the system
    // log as well.
    if (std::ftell(stdout) < 0)
        SetConsolePrintHook(&OmbraLogToSystem);
}

void OmbraInitFromCommandLine(int argc, const char** argv)
{
    ParseCommandLine(argc, argv);
    RuntimeInitialize();
}

void OmbraRegisterManagedModules()
{
    host::Log("-> registered mono modules %p\n", static_cast<const void*>(&kManagedModulesMarker));
}

void OmbraClearFeatureSwitches()
{
    OmbraSetGyroscopeEnabled(false);
    OmbraSetStylusDetailEnabled(false);
}

void OmbraCrashNow()
{
    __builtin_trap();
}

int OmbraMain(int argc, const char** argv, OmbraAppController& controller)
{
    GetTimeSinceStartup();
    OmbraInitShell();
    StartupTimingMark("shell start (terminate handler, console)");
    OmbraInitFromCommandLine(argc, argv);
    OmbraRegisterManagedModules();
    OmbraClearFeatureSwitches();
    std::signal(SIGPIPE, SIG_IGN);
    StartupTimingMark("command line, managed modules, feature switches");
    return host::ApplicationMain(argc, argv, controller);
}
