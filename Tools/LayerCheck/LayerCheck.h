#pragma once
// The layer check: every quoted include of a library's production code names
// a header of that library or of a library in its dependency closure; inside
// a library that has a folder table, it names a header of a folder the
// including file's folder may reach.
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
// - Folder tables come from the build too (one line per row: a folder, then
//   the folders of the same library its files may include directly), written
//   from the rows libraries declare with ombra_folder_table (cmake/Ombra.cmake).
//   A row covers its folder and every sub-folder without a row of its own
//   (the longest row prefix of a path is its row), so a row may put a
//   sub-folder on another floor than its parent. A row may include its own
//   folder and every row its allowed rows reach, transitively.
// - Only includes between two files of one library are checked against its
//   table; the library check alone judges includes of other libraries. In a
//   library with a table, a file or header under no row is a violation.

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

// One row of a library's folder table.
struct FolderRow
{
    std::string folder;                // relative to the source root, no trailing '/'
    std::string library;               // the library that owns the folder
    std::vector<std::string> allowed;  // rows of the same library it may include directly
};

struct Violation
{
    std::string file;  // relative to the source root
    int line = 0;
    std::string include;
    std::string includer;  // the library of the file
    std::string owner;     // the library of the header; empty when none owns it
    // Set for a violation of a folder table: the rows of the file and of the
    // header (empty for one that lies under no row), and `owner` is `includer`.
    bool folderRule = false;
    std::string includerFolder;
    std::string ownerFolder;

    // "file:line: includes "path" of OwnerLib, which IncluderLib does not
    // depend on" (or "..., which belongs to no library"); for the folder
    // table "file:line: includes "path" of folder Owner/Folder, which folder
    // Includer/Folder may not include" (or "..., which lies under no folder
    // of Lib's table" for either side).
    std::string Describe() const;
};

// Parses the libraries file; false (with the reason in `error`) on a
// malformed line or a dependency on a library the file does not list.
bool ParseLibraries(const std::string& text, std::vector<Library>& libraries, std::string& error);

// Parses the folder tables; false (with the reason in `error`) on a row whose
// folder no listed library owns, a folder given two rows, or an allowed folder
// that has no row or belongs to another library than its row.
bool ParseFolders(const std::string& text, const std::vector<Library>& libraries, std::vector<FolderRow>& rows,
                  std::string& error);

// Every violation under `root`, in file and line order.
std::vector<Violation> CheckLayers(const std::filesystem::path& root, const std::vector<Library>& libraries,
                                   const std::vector<FolderRow>& rows = {});
}  // namespace layer_check
