#pragma once
// Where tests put the sounds they render for a person to hear or look at
// (sox <file> -n spectrogram); never read back. A temporary folder of the
// test process unless OMBRA_LISTENING_FOLDER names one, so that a plain
// test run writes nothing outside temporary folders:
//   OMBRA_LISTENING_FOLDER=$PWD/build/Listening ctest --test-dir build -L Game

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace GameTests
{

inline std::filesystem::path ListeningFolder()
{
    const char* chosen = std::getenv("OMBRA_LISTENING_FOLDER");
    const std::filesystem::path folder =
        chosen != nullptr && *chosen != '\0'
            ? std::filesystem::path(chosen)
            : std::filesystem::temp_directory_path() / ("ombra-listening-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace GameTests
