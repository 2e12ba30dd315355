// ombra-fontbuild: the game's bitmap fonts: every face of the font
// font specs for every locale font of a font list, rendered at both
// resolution levels, packed into run-length alpha pages with their atlas
// descriptions, one bitmap-font description per face (FontBuilder.h).
//
//   ombra-fontbuild --list <FontList.json> --out <folder> [--content-path P] [--jobs N]
//
// Exit status: 0 built, 1 the fonts could not be built (the reason is
// printed), 2 usage.

#include <cstdio>

#include "Platform/System/ProgramOptions.h"
#include "Tools/FontBuilder/FontBuilder.h"

int main(int argc, char** argv)
{
    ProgramOptions commandLine("ombra-fontbuild",
                               "Renders the game's bitmap font faces from a font list into run-length alpha pages "
                               "with their descriptions, at both resolution levels.\nExit status: 0 built, 1 the "
                               "fonts could not be built, 2 usage.");
    CLI::App& app = commandLine.App();
    font_builder::FontBuildOptions options;
    app.add_option("--list", options.fontList, "The font list (families, locale fonts and their characters)")
        ->type_name("FILE")
        ->required();
    app.add_option("--out", options.outputFolder, "The folder to write (replaced by the build)")
        ->type_name("FOLDER")
        ->required();
    app.add_option("--content-path", options.contentPath,
                   "The path content files reach the output folder by (the start of Fonts.json's text paths)")
        ->type_name("PATH");
    app.add_option("--jobs", options.jobs, "Faces rendered at once")->type_name("N")->check(CLI::Range(1, 64));
    if (const int exitCode = commandLine.Parse(argc, argv); exitCode >= 0)
        return exitCode;

    std::string error;
    if (!font_builder::BuildFonts(options, error))
    {
        std::fprintf(stderr, "ombra-fontbuild: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
