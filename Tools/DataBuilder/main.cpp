// ombra-databuild: builds the player's data folder from the content
// description under an assets folder.
//
//   ombra-databuild --assets <folder with Build.json> --out <data folder> [--generated <folder>] [--archive]
//   ombra-databuild --template <class>     prints the fields of a new object
//
// Exit status: 0 built, 1 the content has errors (each is printed), 2 usage.

#include <cstdio>
#include <filesystem>

#include "Platform/System/ProgramOptions.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Tools/DataBuilder/DataBuilder.h"

int main(int argc, char** argv)
{
    ProgramOptions commandLine("ombra-databuild",
                               "Builds the player's data folder from the content description (Build.json) "
                               "under an assets folder.\nExit status: 0 built, 1 the content has errors, 2 usage.");
    CLI::App& app = commandLine.App();
    DataBuildOptions options;
    std::string templateClass;
    CLI::Option* assets =
        app.add_option("--assets", options.assetsFolder, "The assets folder (holds Build.json)")->type_name("FOLDER");
    CLI::Option* out = app.add_option("--out", options.outputFolder, "The data folder to write")->type_name("FOLDER");
    CLI::Option* generated =
        app.add_option("--generated", options.generatedFolder,
                       "The folder content paths under Generated/ are read from (the build's generated content)")
            ->type_name("FOLDER");
    CLI::Option* description = app.add_option("--build", options.buildDescription,
                                              "The build description inside the assets folder (default Build.json)")
                                   ->type_name("FILE");
    CLI::Option* archive = app.add_flag("--archive", options.archive, "Pack the data into one archive");
    CLI::Option* templateOption =
        app.add_option("--template", templateClass, "Print the fields of a new object of CLASS")->type_name("CLASS");
    templateOption->excludes(assets)->excludes(out)->excludes(archive)->excludes(generated)->excludes(description);
    if (const int exitCode = commandLine.Parse(argc, argv); exitCode >= 0)
        return exitCode;

    if (!templateClass.empty())
    {
        StartupScope engine(StartupStep::PlayerRuntimeServices);
        std::string text;
        if (!engine.Succeeded() || !WriteContentTemplate(templateClass.c_str(), text))
            return 1;
        std::printf("%s\n", text.c_str());
        return 0;
    }
    if (options.assetsFolder.empty() || options.outputFolder.empty())
        return commandLine.Fail("--assets FOLDER and --out FOLDER are both needed (or --template CLASS)");
    std::error_code error;
    if (!std::filesystem::is_directory(options.assetsFolder, error))
        return commandLine.Fail("the assets folder '" + options.assetsFolder + "' does not exist");
    // Up to the managed runtime: script components' fields follow their scripts' classes.
    StartupScope engine(StartupStep::ScriptingRuntime);
    if (!engine.Succeeded())
    {
        std::fprintf(stderr, "ombra-databuild: the engine did not start\n");
        return 1;
    }
    return BuildPlayerData(options) ? 0 : 1;
}
