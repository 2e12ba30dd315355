// gidump <folder>: lists the precomputed GI data files of a scene's GI data
// folder (as the data builder writes it), by hash: each file's kind, its
// size and whether the engine's loader accepts it.
//
//   00112233445566778899aabbccddeeff
//     iws.neo   iws   1234 bytes  accepted
//     vis       vis    260 bytes  refused
//
// Exit status: 0 every file accepted, 1 a file refused or of no known kind
// (or no file at all), 2 usage.

#include <cstdio>
#include <filesystem>
#include <string>

#include "Platform/System/ProgramOptions.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/GI/GIKitServices.h"
#include "Tools/GIDump/GIFolder.h"

int main(int argc, char** argv)
{
    ProgramOptions commandLine("gidump",
                               "Lists the GI data files of a scene's GI data folder by hash, with their kinds, sizes "
                               "and whether the engine's readers accept them.\nExit status: 0 all accepted, 1 a file "
                               "refused, 2 usage.");
    std::string folder;
    commandLine.App().add_option("folder", folder, "The GI data folder")->required()->type_name("FOLDER");
    if (const int exitCode = commandLine.Parse(argc, argv); exitCode >= 0)
        return exitCode;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return commandLine.Fail("'" + folder + "' is not a folder");

    StartupScope engine(StartupStep::FileSystem);
    GIKitServicesScope kit;
    int files = 0, refused = 0;
    for (const GIFolderEntry& entry : ReadGIFolder(std::filesystem::absolute(folder).string()))
    {
        std::printf("%s\n", entry.hashText.c_str());
        for (const GIFolderFile& file : entry.files)
        {
            std::printf("  %-9s %-5s %8llu bytes  %s\n", file.extension.c_str(),
                        file.kind.empty() ? "?" : file.kind.c_str(), static_cast<unsigned long long>(file.size),
                        file.kind.empty() ? "unknown kind"
                        : file.accepted   ? "accepted"
                                          : "refused");
            ++files;
            refused += file.accepted ? 0 : 1;
        }
    }
    std::printf("%d files, %d refused\n", files, refused);
    return files != 0 && refused == 0 ? 0 : 1;
}
