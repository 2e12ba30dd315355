// ombra-samplebank: the game's sample banks and their index from the sounds
// under Assets/Game/Sounds (SampleBankBuilder.h).
//
//   ombra-samplebank --sounds <folder> --out <folder> --index <file>
//
// Writes <out>/Audio/samples_<rate>.bank for every rate, the banks' file
// lists (<out>/SampleLists.json, content for the data builder) and the index
// source. Exit status: 0 written, 1 a sound or the manifest was refused
// (printed, nothing written), 2 usage.

#include <cstdio>

#include "Platform/System/ProgramOptions.h"
#include "Tools/SampleBankBuilder/SampleBankBuilder.h"

int main(int argc, char** argv)
{
    ProgramOptions commandLine("ombra-samplebank",
                               "Builds the game's sample banks (one per rate) and the bank index from the sounds\n"
                               "and their manifest.json.\n"
                               "Exit status: 0 written, 1 a sound or the manifest was refused, 2 usage.");
    CLI::App& app = commandLine.App();
    std::string sounds;
    std::string out;
    std::string index;
    app.add_option("--sounds", sounds, "The folder of the sounds and their manifest.json")
        ->type_name("FOLDER")
        ->required();
    app.add_option("--out", out, "The streaming-assets folder the banks go under (Audio/)")
        ->type_name("FOLDER")
        ->required();
    app.add_option("--index", index, "The bank index source to write")->type_name("FILE")->required();
    if (const int exitCode = commandLine.Parse(argc, argv); exitCode >= 0)
        return exitCode;
    std::string error;
    if (!sample_bank_builder::BuildFiles(sounds, out, index, error))
    {
        std::fprintf(stderr, "ombra-samplebank: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
