// ombra-layer-check --root <source root> --libraries <file>
// Lists every include of production code that reaches above its library's
// dependencies (LayerCheck.h) and exits 1 when there is one; 2 on bad input.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Platform/System/ProgramOptions.h"
#include "Tools/LayerCheck/LayerCheck.h"

int main(int argc, char** argv)
{
    ProgramOptions commandLine("ombra-layer-check",
                               "Lists every include of production code that reaches above its library's "
                               "dependencies.\nExit status: 0 none, 1 some, 2 usage or unreadable input.");
    CLI::App& app = commandLine.App();
    std::string rootText, librariesText;
    app.add_option("--root", rootText, "The source root")->type_name("FOLDER")->required();
    app.add_option("--libraries", librariesText, "The libraries with their folders and dependencies")
        ->type_name("FILE")
        ->required();
    if (const int exitCode = commandLine.Parse(argc, argv); exitCode >= 0)
        return exitCode;
    const char* root = rootText.c_str();
    const char* librariesPath = librariesText.c_str();
    std::ifstream file(librariesPath);
    if (!file)
    {
        std::fprintf(stderr, "layer-check: cannot read %s\n", librariesPath);
        return 2;
    }
    std::ostringstream text;
    text << file.rdbuf();
    std::vector<layer_check::Library> libraries;
    std::string error;
    if (!layer_check::ParseLibraries(text.str(), libraries, error))
    {
        std::fprintf(stderr, "layer-check: %s: %s\n", librariesPath, error.c_str());
        return 2;
    }
    const std::vector<layer_check::Violation> violations = layer_check::CheckLayers(root, libraries);
    for (const layer_check::Violation& violation : violations)
        std::printf("%s\n", violation.Describe().c_str());
    if (!violations.empty())
    {
        std::printf("layer-check: %zu includes reach outside their library's dependencies\n", violations.size());
        return 1;
    }
    std::printf("layer-check: %zu libraries, every include within its library's dependencies\n", libraries.size());
    return 0;
}
