// ombra-layer-check --root <source root> --libraries <file> [--folders <file>]
// Lists every include of production code that reaches above its library's
// dependencies, or inside a library above its folder's floor (LayerCheck.h),
// and exits 1 when there is one; 2 on bad input.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Platform/System/ProgramOptions.h"
#include "Tools/LayerCheck/LayerCheck.h"

namespace
{
// The whole file in `text`; false (after saying so) when it cannot be read.
bool ReadFile(const std::string& path, std::string& text)
{
    // Leaves text untouched when the file does not open, and replaces all of it otherwise, so main
    // can use one string for both files.
    std::ifstream file(path);
    if (!file)
    {
        std::fprintf(stderr, "layer-check: cannot read %s\n", path.c_str());
        return false;
    }
    std::ostringstream content;
    // An empty file inserts nothing and sets the fail bit of content only; the text is then "" and
    // the read still succeeds.
    content << file.rdbuf();
    text = content.str();
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    ProgramOptions commandLine("ombra-layer-check",
                               "Lists every include of production code that reaches above its library's "
                               "dependencies, or above its folder's floor in a library with a folder table.\n"
                               "Exit status: 0 none, 1 some, 2 usage or unreadable input.");
    CLI::App& app = commandLine.App();
    std::string rootText, librariesPath, foldersPath;
    app.add_option("--root", rootText, "The source root")->type_name("FOLDER")->required();
    app.add_option("--libraries", librariesPath, "The libraries with their folders and dependencies")
        ->type_name("FILE")
        ->required();
    app.add_option("--folders", foldersPath, "The folder tables: each row a folder and the folders it may include")
        ->type_name("FILE");
    // Zero or more is a final exit status; below zero the run goes on.
    if (const int exitCode = commandLine.Parse(argc, argv); exitCode >= 0)
        return exitCode;
    std::string text;
    if (!ReadFile(librariesPath, text))
        return 2;
    std::vector<layer_check::Library> libraries;
    std::string error;
    // Has to succeed before the folder tables are parsed, because each row is matched to one of
    // these libraries. Bad input goes to stderr with status 2, while the results go to stdout.
    if (!layer_check::ParseLibraries(text, libraries, error))
    {
        std::fprintf(stderr, "layer-check: %s: %s\n", librariesPath.c_str(), error.c_str());
        return 2;
    }
    // Without --folders this stays empty, so no library has a table and CheckLayers judges by
    // dependencies alone.
    std::vector<layer_check::FolderRow> rows;
    if (!foldersPath.empty())
    {
        if (!ReadFile(foldersPath, text))
            return 2;
        if (!layer_check::ParseFolders(text, libraries, rows, error))
        {
            std::fprintf(stderr, "layer-check: %s: %s\n", foldersPath.c_str(), error.c_str());
            return 2;
        }
    }
    const std::vector<layer_check::Violation> violations = layer_check::CheckLayers(rootText, libraries, rows);
    // Already sorted by file and line, and printed before the total.
    for (const layer_check::Violation& violation : violations)
        std::printf("%s\n", violation.Describe().c_str());
    if (!violations.empty())
    {
        std::printf("layer-check: %zu includes reach outside their library's dependencies or folder's floor\n",
                    violations.size());
        return 1;
    }
    // The counts show how much was read, so an empty or shortened input stands out even when
    // nothing is reported.
    std::printf("layer-check: %zu libraries and %zu folder rows, every include within its library's dependencies "
                "and its folder's floor\n",
                libraries.size(), rows.size());
    return 0;
}
