// ombra-mapc: compiles a map source into the game's map asset
// (MapCompiler.h), with the game's own code.
//
//   ombra-mapc --source <map.json> --out <asset> --assets <Assets folder> [--svg <picture.svg>]
//
// Exit status: 0 written, 1 the source has errors (printed, nothing
// written), 2 usage.

#include <cstdio>

#include "Game/Hud/GameTuning.h"
#include "Game/Scene2D/Batching/FacetType.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Platform/System/ProgramOptions.h"
#include "ScriptingApi/Core/Logging.h"
#include "Tools/MapCompiler/MapCompiler.h"

namespace
{

// The game's reports (a mesh it refused, an assertion) go to the error stream.
void PrintLog(OmbraEngine::LogType type, quarn::String* message, quarn::Object*)
{
    if (type != OmbraEngine::LogType::Log && message)
        std::fprintf(stderr, "ombra-mapc: %s\n", message->ToUtf8().c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    ProgramOptions commandLine("ombra-mapc", "Compiles a map source (JSON) into the game's map asset.\n"
                                             "Exit status: 0 written, 1 the source has errors, 2 usage.");
    CLI::App& app = commandLine.App();
    std::string source;
    std::string out;
    std::string svg;
    map_compiler::Options options;
    app.add_option("--source", source, "The map source")->type_name("FILE")->required();
    app.add_option("--out", out, "The map asset to write")->type_name("FILE")->required();
    app.add_option("--assets", options.assets, "The project's Assets folder (themes, train sets)")
        ->type_name("FOLDER")
        ->required();
    app.add_option("--svg", svg, "Also write a review picture of the map")->type_name("FILE");
    if (const int exitCode = commandLine.Parse(argc, argv); exitCode >= 0)
        return exitCode;

    quarn::ScriptingAddInternalCall("OmbraEngine.DebugLogHandler::Internal_Log", &PrintLog);
    quarn::ScriptingRuntimeInit("QUARN Root Domain");
    Game::FacetType::InitBuiltIns();
    // Arcs of rounded corners at the game's base circle resolution.
    Game::GameTuning::CircleSegments = 32;
    std::string error;
    if (!map_compiler::CompileFile(source, out, svg, options, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
