// The player program: the shell's entry with its application controller,
// then the number of frames the engine ran.

#include <cinttypes>
#include <cstdio>

#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/OmbraAppController.h"
#include "Classes/OmbraMain.h"

int main(int argc, const char** argv)
{
    OmbraAppController controller;
    const int status = OmbraMain(argc, argv, controller);
    std::printf("-> frames: %" PRId64 "\n", OmbraGetFramesRun());
    return status;
}
