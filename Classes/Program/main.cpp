// The player program: the shell's entry with its application controller,
// then the number of frames the engine ran.

#include <cinttypes>
#include <cstdio>

#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/OmbraAppController.h"
#include "Classes/OmbraMain.h"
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
    return status;
}
