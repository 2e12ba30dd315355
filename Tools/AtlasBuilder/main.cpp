// ombra-atlasbuild: packs the PNG sprites of a folder into atlas pages with
// their descriptions, at both resolution levels (AtlasBuilder.h).
//
//   ombra-atlasbuild --sprites <folder> --out <folder> --name <atlas> [--rle] [--padding N]
//
// Exit status: 0 built, 1 the sprites could not be built (the reason is
// printed), 2 usage.

#include <cstdio>

#include "Platform/System/ProgramOptions.h"
#include "Tools/AtlasBuilder/AtlasBuilder.h"

int main(int argc, char** argv)
{
    ProgramOptions commandLine("ombra-atlasbuild",
                               "Packs the PNG sprites of a folder into atlas pages with their descriptions, at both "
                               "resolution levels.\nExit status: 0 built, 1 the sprites could not be built, 2 usage.");
    CLI::App& app = commandLine.App();
    atlas_builder::AtlasBuildOptions options;
    bool rle = false;
    app.add_option("--sprites", options.spritesFolder, "The folder of PNG sprites (drawn at level 2)")
        ->type_name("FOLDER")
        ->required();
    app.add_option("--out", options.outputFolder, "The folder to write pages and descriptions into")
        ->type_name("FOLDER")
        ->required();
    app.add_option("--name", options.name, "The atlas name, the start of every file name")
        ->type_name("NAME")
        ->required();
    app.add_flag("--rle", rle, "Write run-length alpha pages instead of PNG colour pages");
    app.add_option("--padding", options.padding, "Empty pixels around each sprite")
        ->type_name("N")
        ->check(CLI::Range(0, 64));
    if (const int exitCode = commandLine.Parse(argc, argv); exitCode >= 0)
        return exitCode;
    options.page = rle ? atlas_builder::PageKind::Rle : atlas_builder::PageKind::Png;

    std::string error;
    if (!atlas_builder::BuildAtlas(options, error))
    {
        std::fprintf(stderr, "ombra-atlasbuild: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
