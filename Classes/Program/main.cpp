// The player program: the shell's entry with its application controller,
// then the number of frames the engine ran.

#include <cinttypes>
#include <cstdio>
#include <string>

#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/OmbraAppController.h"
#include "Classes/OmbraMain.h"
#include "Classes/ShellLog.h"
#include "Platform/Host/Application.h"
#include "Runtime/CoreServices/Startup/StartupTimings.h"

int main(int argc, const char** argv)
{
    StartupTimingMark("static initialisers");
    OmbraAppController controller;
    return OmbraMain(argc, argv, controller, [&controller](int status) {
        StartupTimingMark("application end (host back end stopped)");
        char frames[64];
        std::snprintf(frames, sizeof(frames), "-> frames: %" PRId64, OmbraGetFramesRun());
        PrintShellLine(frames);
        // "-startup-timings": the phases of this run, from process start to here.
        PrintStartupTimings();
        // A picture asked for with --screenshot that could not be written fails
        // the run (the engine reported why).
        if (status == 0 && !controller.HasWrittenRequestedScreenshot())
        {
            const std::string line =
                "ombra: the screenshot was not written to '" + host::Application::Shared().GetScreenshotPath() + "'";
            PrintShellError(line.c_str());
            return 1;
        }
        return status;
    });
}
