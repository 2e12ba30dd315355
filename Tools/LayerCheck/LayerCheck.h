#pragma once
// The layer check: every quoted include of a library's production code names
// a header of that library or of a library in its dependency closure.
//
// Contract:
// - Libraries come from the build (one line per library: name, folder
//   relative to the source root, direct dependencies), written at configure
//   time from the CMake dependency lists (Tools/LayerCheck/CMakeLists.txt).
// - A library's production code is every .h/.hpp/.inl/.c/.cpp under its folder,
//   except Tests/ and Benchmarks/ folders and folders that hold a library of
//   their own (a CMakeLists.txt), the same rule the build globs with.
// - An include path is resolved from the source root, as the build resolves
//   it. A path outside the source tree (a system header in quotes) is not
//   checked; a path inside it that no library owns is a violation.
// - The owner of a header is the library whose folder is the longest prefix
//   of its path.

#include <filesystem>
#include <string>
#include <vector>

namespace layer_check
{
struct Library
{
    std::string name;
    std::string folder;  // relative to the source root, '/' separated, no trailing '/'
    std::vector<std::string> dependencies;
};

struct Violation
{
    std::string file;  // relative to the source root
    int line = 0;
    std::string include;
    std::string includer;  // the library of the file
    std::string owner;     // the library of the header; empty when none owns it

    // "file:line: includes "path" of OwnerLib, which IncluderLib does not
    // depend on" (or "..., which belongs to no library").
    std::string Describe() const;
};

// Parses the libraries file; false (with the reason in `error`) on a
// malformed line or a dependency on a library the file does not list.
bool ParseLibraries(const std::string& text, std::vector<Library>& libraries, std::string& error);

// Every violation under `root`, in file and line order.
std::vector<Violation> CheckLayers(const std::filesystem::path& root, const std::vector<Library>& libraries);
}  // namespace layer_check
