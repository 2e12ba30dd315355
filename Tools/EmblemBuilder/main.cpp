// ombra-emblembuild: the source of the game's emblem triangles
// (EmblemBuilder.h).
//
//   ombra-emblembuild --out <file>
//
// Exit status: 0 written, 1 the file could not be written, 2 usage.

#include <cstdio>

#include "Platform/System/ProgramOptions.h"
#include "Tools/EmblemBuilder/EmblemBuilder.h"

int main(int argc, char** argv)
{
    ProgramOptions commandLine("ombra-emblembuild",
                               "Writes the C++ source of the game's emblem: its triangles, six floats each.\n"
                               "Exit status: 0 written, 1 the file could not be written, 2 usage.");
    CLI::App& app = commandLine.App();
    std::string out;
    app.add_option("--out", out, "The source file to write")->type_name("FILE")->required();
    if (const int exitCode = commandLine.Parse(argc, argv); exitCode >= 0)
        return exitCode;
    std::string error;
    if (!emblem_builder::WriteSource(emblem_builder::BuildTriangles(), out, error))
    {
        std::fprintf(stderr, "ombra-emblembuild: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
