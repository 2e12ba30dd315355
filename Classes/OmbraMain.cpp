#include "Classes/OmbraMain.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <typeinfo>

#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/OmbraAppController.h"
#include "Classes/ShellFlags.h"
#include "Classes/ShellLog.h"
#include "Platform/Host/ActivityViewController.h"
#include "Platform/Host/Application.h"
#include "Platform/Host/Device.h"
#include "Platform/Host/Log.h"
#include "Platform/System/ApplicationBundle.h"
#include "Platform/System/PlatformSystem.h"
#include "Platform/System/ProgramOptions.h"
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

// The player's command line: the host's options, the player's own, and the
// engine's "-name" switches passed through. Lives for the run (the engine's
// command line keeps pointers into it).
struct PlayerCommandLine
{
    ProgramOptions parser{"ombra", "Ombra Metro: builds a subway network on a city map."};
    host::Options host;
    std::string logFile;
    bool logFileGiven = false;
    std::string dataFolder;
    bool verbose = false;
};
std::unique_ptr<PlayerCommandLine> s_CommandLine;

// A headless run without a frame count is one nobody watches (it ends on a
// signal): its virtual display refreshes this often, each refresh a frame
// drawn in software, so that it costs a small part of a core. A script's
// timed input keeps the 60 Hz clock it counts in.
constexpr double kUnwatchedHeadlessRefreshRate = 1.0;

// A path on the command line means what it means in the shell it was typed
// in: relative to the working folder. The engine resolves relative paths
// against its data folder, so each one is made absolute before it starts.
void ResolveAgainstWorkingFolder(std::string& path)
{
    if (path.empty())
        return;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (!error)
        path = absolute.lexically_normal().string();
}

// -1 when the run goes on; otherwise the exit code (help, version, errors).
int ParsePlayerCommandLine(int argc, const char** argv)
{
    s_CommandLine = std::make_unique<PlayerCommandLine>();
    PlayerCommandLine& line = *s_CommandLine;
    host::Options::AddTo(line.parser, line.host);
    CLI::App& app = line.parser.App();
    app.add_option("--log-file", line.logFile, "Write the log to FILE (default: " + GetDefaultShellLogPath() + ")")
        ->type_name("FILE");
    app.add_option("--data-folder", line.dataFolder,
                   "Start on the data folder FOLDER instead of the one beside the program")
        ->type_name("FOLDER")
        ->envname("OMBRA_DATA_FOLDER");
    app.add_flag("--verbose,-v", line.verbose, "Print the long lists too (graphics extensions)");
    for (const EngineSwitch& entry : kEngineSwitches)
        line.parser.AddEngineSwitch(entry.name, entry.valueName, entry.description);
    line.parser.SetEngineSwitchRule("gfx-api", GetCommandLineRenderingApiNames());
    std::vector<std::string> shareActivities;
    for (const host::ActivityChoiceName& choice : host::kActivityChoiceNames)
        shareActivities.emplace_back(choice.name);
    line.parser.SetEngineSwitchRule("share-activity", std::move(shareActivities));
    if (const int exitCode = line.parser.Parse(argc, argv); exitCode >= 0)
        return exitCode;
    for (std::string* path : {&line.logFile, &line.dataFolder, &line.host.screenshotPath, &line.host.scriptPath})
        ResolveAgainstWorkingFolder(*path);
    // Nobody ends a headless run without a frame count but a signal: its
    // clock keeps to real time rather than spinning a core. --realtime asks
    // for the same pacing with a frame count (a sound device drains the mix
    // in real time); such a run is watched, so it keeps its refresh rate.
    line.host.paceToRealTime = line.host.realtime || line.host.frameLimit < 0;
    if (line.host.frameLimit < 0 && !line.host.realtime && line.host.scriptPath.empty())
        line.host.refreshRate = kUnwatchedHeadlessRefreshRate;
    line.logFileGiven = !line.logFile.empty();
    if (line.logFile.empty())
        line.logFile = GetDefaultShellLogPath();
    const std::string dataFolder = line.dataFolder.empty() ? GetBundlePath() + "/Data" : line.dataFolder;
    line.host.iconPath = dataFolder + "/Icon/OmbraMetro.bmp";
    return -1;
}
}  // namespace

bool OmbraInitShell(std::string& error)
{
    s_PreviousTerminate = std::set_terminate(&OmbraUncaughtExceptionHandler);
    const char* version = host::Device::Current().GetInterfaceVersion();
    ShellFlags& flags = GetShellFlags();
    flags.osAtLeast7_0 = host::IsVersionAtLeast(version, "7.0");
    flags.osAtLeast8_0 = host::IsVersionAtLeast(version, "8.0");
    flags.osAtLeast9_0 = host::IsVersionAtLeast(version, "9.0");
    flags.osAtLeast9_1 = host::IsVersionAtLeast(version, "9.1");

    // A log file the command line names must be written; the default one is
    // a convenience, and a run goes on without it (saying so).
    const std::string logFile = s_CommandLine != nullptr ? s_CommandLine->logFile : std::string();
    const bool logged = InstallShellLog(logFile, error);
    if (!logged && s_CommandLine != nullptr && s_CommandLine->logFileGiven)
        return false;
    std::fputs("\n", stdout);
    std::fflush(stdout);
    if (!logged)
    {
        std::string ignored;
        InstallShellLog(std::string(), ignored);
        PrintShellError(("ombra: " + error + "; the run goes on without a log file").c_str());
        error.clear();
    }
    SetVerboseConsole(s_CommandLine != nullptr && s_CommandLine->verbose);
    return true;
}

void OmbraInitFromCommandLine(int argc, const char* const* argv)
{
    ParseCommandLine(argc, argv);
    // The share sheets' pick: nobody can press what the host does not draw.
    if (const core::string choice = GetCommandLineArgumentValue("share-activity"); !choice.empty())
        host::SetChosenActivityByName(std::string(choice.c_str()));
    RuntimeInitialize();
}

void OmbraRegisterManagedModules()
{
    host::LogInfo("-> registered managed modules %p\n", static_cast<const void*>(&kManagedModulesMarker));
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

int OmbraMain(int argc, const char** argv, OmbraAppController& controller, const OmbraRunEnd& runEnd)
{
    GetTimeSinceStartup();
    if (const int exitCode = ParsePlayerCommandLine(argc, argv); exitCode >= 0)
        return exitCode;
    if (std::string error; !OmbraInitShell(error))
    {
        std::fprintf(stderr, "ombra: %s\n", error.c_str());
        return kUsageExitCode;
    }
    StartupTimingMark("shell start (terminate handler, console)");
    const std::vector<const char*>& engineArguments = s_CommandLine->parser.GetEngineArguments();
    OmbraInitFromCommandLine(int(engineArguments.size()), engineArguments.data());
    OmbraSetDataFolder(s_CommandLine->dataFolder.c_str());
    OmbraRegisterManagedModules();
    OmbraClearFeatureSwitches();
    std::signal(SIGPIPE, SIG_IGN);
    StartupTimingMark("command line, managed modules, feature switches");
    int status = host::ApplicationMain(s_CommandLine->host, controller);
    // The run's last lines reach the log file too.
    if (runEnd)
        status = runEnd(status);
    UninstallShellLog();
    return status;
}
