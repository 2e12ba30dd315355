// ombra-databuild: builds the player's data folder from the content
// description under an assets folder.
//
//   ombra-databuild --assets <folder with Build.json> --out <data folder> [--archive]
//   ombra-databuild --template <class>     prints the fields of a new object
//
// Exit status: 0 built, 1 the content has errors (each is printed), 2 usage.

#include <cstdio>
#include <cstring>

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Tools/DataBuilder/DataBuilder.h"

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--template") == 0)
    {
        StartupScope engine(StartupStep::PlayerRuntimeServices);
        std::string text;
        if (!engine.Succeeded() || !WriteContentTemplate(argv[2], text))
            return 1;
        std::printf("%s\n", text.c_str());
        return 0;
    }
    DataBuildOptions options;
    bool unknown = false;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--archive") == 0)
            options.archive = true;
        else if (std::strcmp(argv[i], "--assets") == 0 && i + 1 < argc)
            options.assetsFolder = argv[++i];
        else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            options.outputFolder = argv[++i];
        else
            unknown = true;
    }
    if (unknown || options.assetsFolder.empty() || options.outputFolder.empty())
    {
        std::fprintf(stderr, "usage: %s --assets FOLDER --out FOLDER [--archive] | --template CLASS\n", argv[0]);
        return 2;
    }
    // Up to the managed runtime: script components' fields follow their scripts' classes.
    StartupScope engine(StartupStep::ScriptingRuntime);
    if (!engine.Succeeded())
    {
        std::fprintf(stderr, "ombra-databuild: the engine did not start\n");
        return 1;
    }
    return BuildPlayerData(options) ? 0 : 1;
}
