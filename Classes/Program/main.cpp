// The player program: the shell's entry with its application controller,
// then the number of frames the engine ran.

#include <cinttypes>
#include <cstdio>

#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/OmbraAppController.h"
#include "Classes/OmbraMain.h"
#include "Platform/Host/Application.h"
#include "Runtime/CoreServices/Startup/StartupTimings.h"

int main(int argc, const char** argv)
{
    StartupTimingMark("static initialisers");
    OmbraAppController controller;
    const int status = OmbraMain(argc, argv, controller);
    if (OmbraEndedAtCommandLine())
        return status;
    StartupTimingMark("application end (host back end stopped)");
    std::printf("-> frames: %" PRId64 "\n", OmbraGetFramesRun());
    // "-startup-timings": the phases of this run, from process start to here.
    PrintStartupTimings();
    // A picture asked for with --screenshot that could not be written fails
    // the run (the engine reported why).
    if (status == 0 && !controller.HasWrittenRequestedScreenshot())
    {
        std::fprintf(stderr, "ombra: the screenshot was not written to '%s'\n",
                     host::Application::Shared().GetScreenshotPath().c_str());
        return 1;
    }
    return status;
}
