/*
 * Parses the library list and the folder tables, then scans each library's sources for quoted
 * includes that leave the allowed set. ParseLibraries has to run first, since ParseFolders finds
 * the library of each row in its result, and CheckLayers takes both results. Who owns a file, a
 * header or a row is decided from paths alone, by the longest matching folder. What may be
 * included is a transitive closure, over dependencies for a library and over allowed folders for a
 * row. No state outlives a call; the lookup maps point into the vectors being worked on.
 */
#include "Tools/LayerCheck/LayerCheck.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace layer_check
{
namespace
{
// The extension keeps its dot and is compared exactly, so "a.inl" counts and "a.H" does not.
bool IsSourceFile(const fs::path& path)
{
    const std::string extension = path.extension().string();
    return extension == ".h" || extension == ".hpp" || extension == ".inl" || extension == ".c" || extension == ".cpp";
}

// The slash test keeps "Runtime/GI" from claiming "Runtime/GIKit/a.h". The size test comes first
// so that the index stays inside the string, and it also means a folder does not match itself.
bool StartsWithFolder(const std::string& path, const std::string& folder)
{
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// Also accepts the folder itself, which ParseFolders needs: a row may name the library's own top
// folder.
bool InsideFolder(const std::string& path, const std::string& folder)
{
    return path == folder || StartsWithFolder(path, folder);
}

// The library whose folder is the longest prefix of `path` (a file, or a
// folder that may be the library's own); null for none.
const Library* FindOwner(const std::string& path, const std::vector<Library>& libraries)
{
    // With libraries at "Runtime" and "Runtime/GI", the path "Runtime/GI/a.h" matches both and the
    // longer folder wins. On a tie the first listed stays. The result points into the caller's
    // vector, and CheckLayers relies on that when it compares addresses.
    const Library* owner = nullptr;
    for (const Library& library : libraries)
        if (InsideFolder(path, library.folder) && (owner == nullptr || library.folder.size() > owner->folder.size()))
            owner = &library;
    return owner;
}

// The row of `path` in its library's table: the longest row folder that
// holds it; null for none.
const FolderRow* FindRow(const std::string& path, const std::string& library, const std::vector<FolderRow>& rows)
{
    const FolderRow* found = nullptr;
    for (const FolderRow& row : rows)
        if (row.library == library && StartsWithFolder(path, row.folder) &&
            (found == nullptr || row.folder.size() > found->folder.size()))
            found = &row;
    return found;
}

// Every row `row` reaches through its allowed rows, itself included.
std::set<std::string> RowClosure(const FolderRow& row, const std::map<std::string, const FolderRow*>& byFolder)
{
    // The set doubles as the visited mark, so tables with cycles still end. If A allows B and B
    // allows A, the walk takes A, then B, then meets A again and drops it, leaving {A, B}.
    std::set<std::string> reached;
    std::vector<std::string> pending{row.folder};
    while (!pending.empty())
    {
        const std::string next = pending.back();
        pending.pop_back();
        if (!reached.insert(next).second)
            continue;
        // A folder without a row still counts as reached but leads no further.
        if (const auto found = byFolder.find(next); found != byFolder.end())
            for (const std::string& allowed : found->second->allowed)
                pending.push_back(allowed);
    }
    return reached;
}

std::string WithoutTrailingSlashes(std::string folder)
{
    // StartsWithFolder expects the slash right after the folder, and the maps look folders up by
    // exact text, so "Runtime/GI/" has to become "Runtime/GI" before either is used.
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// Every library `name` reaches through its dependencies, itself included.
std::set<std::string> DependencyClosure(const std::string& name, const std::map<std::string, const Library*>& byName)
{
    // The same walk as RowClosure, over library names. Having the library itself in the result is
    // what lets its files include its own headers.
    std::set<std::string> reached;
    std::vector<std::string> pending{name};
    while (!pending.empty())
    {
        const std::string next = pending.back();
        pending.pop_back();
        if (!reached.insert(next).second)
            continue;
        if (const auto found = byName.find(next); found != byName.end())
            for (const std::string& dependency : found->second->dependencies)
                pending.push_back(dependency);
    }
    return reached;
}

// The path of a line's quoted include ("" when the line is none).
std::string QuotedInclude(const std::string& line)
{
    // Works on the text of one line and allows blanks before and after the '#'. Conditional blocks
    // are not evaluated, so the includes of each platform branch are reported.
    std::size_t position = line.find_first_not_of(" \t");
    if (position == std::string::npos || line[position] != '#')
        return "";
    position = line.find_first_not_of(" \t", position + 1);
    // Comparing past the end of a short line is harmless: compare uses the characters that are
    // left, and they differ.
    if (position == std::string::npos || line.compare(position, 7, "include") != 0)
        return "";
    position = line.find_first_not_of(" \t", position + 7);
    // Rejects angle bracket includes, and also names that merely begin with the word, as in
    // #include_next, where an underscore stands here.
    if (position == std::string::npos || line[position] != '"')
        return "";
    const std::size_t end = line.find('"', position + 1);
    return end == std::string::npos ? "" : line.substr(position + 1, end - position - 1);
}

// The production sources of a library, relative to the root.
std::vector<std::string> ProductionSources(const fs::path& root, const Library& library)
{
    std::vector<std::string> files;
    const fs::path folder = root / library.folder;
    // Constructing the iterator on a missing folder would throw; such a library has no sources
    // instead.
    if (!fs::is_directory(folder))
        return files;
    for (auto entry = fs::recursive_directory_iterator(folder); entry != fs::recursive_directory_iterator(); ++entry)
    {
        if (entry->is_directory())
        {
            const std::string name = entry->path().filename().string();
            // The walk starts with the contents of the library's folder, so the library's own
            // CMakeLists.txt does not stop it; one in a sub-folder does.
            if (name == "Tests" || name == "Benchmarks" || fs::exists(entry->path() / "CMakeLists.txt"))
                entry.disable_recursion_pending();
            continue;
        }
        // The generic form uses '/' on Windows as well, which the prefix tests depend on.
        if (entry->is_regular_file() && IsSourceFile(entry->path()))
            files.push_back(fs::relative(entry->path(), root).generic_string());
    }
    // Directory iteration has no specified order; sorting makes the result repeatable.
    std::sort(files.begin(), files.end());
    return files;
}
}  // namespace

// Chooses the wording from the fields CheckLayers left empty. A plain library violation reads:
// Core/a.cpp:12: includes "GI/b.h" of GI, which Core does not depend on.
std::string Violation::Describe() const
{
    std::ostringstream text;
    text << file << ':' << line << ": includes \"" << include << "\" of ";
    if (folderRule)
    {
        if (ownerFolder.empty())
            text << "no folder of " << owner << "'s table";
        else
            text << "folder " << ownerFolder;
        // Tested before the header's row, so when both lack one the sentence names both gaps.
        if (includerFolder.empty())
            text << ", but the file lies under no folder of " << includer << "'s table";
        else if (ownerFolder.empty())
            text << ", which folder " << includerFolder << " cannot depend on";
        else
            text << ", which folder " << includerFolder << " may not include";
        return text.str();
    }
    if (owner.empty())
        text << "no library, which " << includer << " cannot depend on";
    else
        text << owner << ", which " << includer << " does not depend on";
    return text.str();
}

// Appends to libraries without clearing it, and on failure leaves the entries read so far, so
// callers should start with an empty vector and drop it on false.
bool ParseLibraries(const std::string& text, std::vector<Library>& libraries, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        // Empty lines are counted too, so that the number in an error matches the file.
        ++number;
        if (line.empty())
            continue;
        std::istringstream fields(line);
        Library library;
        // Fields are split at white space, so names and folders cannot contain any. "GI
        // Runtime/GI/ Core" gives the name GI, the folder Runtime/GI and the dependency Core.
        if (!(fields >> library.name >> library.folder))
        {
            error = "line " + std::to_string(number) + ": a library needs a name and a folder";
            return false;
        }
        for (std::string dependency; fields >> dependency;)
            library.dependencies.push_back(dependency);
        library.folder = WithoutTrailingSlashes(library.folder);
        libraries.push_back(library);
    }
    // Dependencies are checked only after the last line, so a library may depend on one listed
    // further down.
    std::set<std::string> names;
    for (const Library& library : libraries)
        names.insert(library.name);
    for (const Library& library : libraries)
        for (const std::string& dependency : library.dependencies)
            if (names.count(dependency) == 0)
            {
                error = library.name + " depends on " + dependency + ", which is not a listed library";
                return false;
            }
    return true;
}

bool ParseFolders(const std::string& text, const std::vector<Library>& libraries, std::vector<FolderRow>& rows,
                  std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    std::set<std::string> folders;
    while (std::getline(lines, line))
    {
        ++number;
        std::istringstream fields(line);
        FolderRow row;
        // A line without any field is skipped, including one that holds only blanks.
        if (!(fields >> row.folder))
            continue;
        row.folder = WithoutTrailingSlashes(row.folder);
        const Library* owner = FindOwner(row.folder, libraries);
        if (owner == nullptr)
        {
            error = "line " + std::to_string(number) + ": " + row.folder + " lies in no listed library";
            return false;
        }
        // Compared after trimming, so "A/B" and "A/B/" count as the same row.
        if (!folders.insert(row.folder).second)
        {
            error = "line " + std::to_string(number) + ": " + row.folder + " has a row already";
            return false;
        }
        row.library = owner->name;
        for (std::string allowed; fields >> allowed;)
            row.allowed.push_back(WithoutTrailingSlashes(allowed));
        rows.push_back(row);
    }
    // Built after the loop because growing the vector can move its rows and leave earlier pointers
    // dangling. It also lets a row allow a folder whose row comes later.
    std::map<std::string, const FolderRow*> byFolder;
    for (const FolderRow& row : rows)
        byFolder[row.folder] = &row;
    for (const FolderRow& row : rows)
        for (const std::string& allowed : row.allowed)
        {
            const auto found = byFolder.find(allowed);
            if (found == byFolder.end())
            {
                error = row.folder + " may include " + allowed + ", which has no row";
                return false;
            }
            if (found->second->library != row.library)
            {
                error = row.folder + " may include " + allowed + ", which is not in " + row.library;
                return false;
            }
        }
    return true;
}

std::vector<Violation> CheckLayers(const fs::path& root, const std::vector<Library>& libraries,
                                   const std::vector<FolderRow>& rows)
{
    std::map<std::string, const Library*> byName;
    for (const Library& library : libraries)
        byName[library.name] = &library;
    std::map<std::string, const FolderRow*> byFolder;
    std::set<std::string> tabled;  // the libraries that have a folder table
    for (const FolderRow& row : rows)
    {
        byFolder[row.folder] = &row;
        tabled.insert(row.library);
    }
    // Many files share a row, so its closure is worked out at the first file that needs it.
    std::map<std::string, std::set<std::string>> closures;  // by row folder, computed once
    std::vector<Violation> violations;
    for (const Library& library : libraries)
    {
        const std::set<std::string> allowed = DependencyClosure(library.name, byName);
        const bool hasTable = tabled.count(library.name) != 0;
        for (const std::string& file : ProductionSources(root, library))
        {
            // Null means either no table or a file outside its rows; hasTable tells the two apart
            // below.
            const FolderRow* fileRow = hasTable ? FindRow(file, library.name, rows) : nullptr;
            if (fileRow != nullptr && closures.count(fileRow->folder) == 0)
                closures[fileRow->folder] = RowClosure(*fileRow, byFolder);
            std::ifstream stream(root / file);
            std::string text;
            int number = 0;
            while (std::getline(stream, text))
            {
                ++number;
                const std::string include = QuotedInclude(text);
                if (include.empty() || !fs::exists(root / include))
                    continue;
                const Library* owner = FindOwner(include, libraries);
                // An owner of null must be tested first, as the second test reads its name. The
                // violation then carries an empty owner, which Describe words as "no library".
                if (owner == nullptr || allowed.count(owner->name) == 0)
                {
                    Violation violation;
                    violation.file = file;
                    violation.line = number;
                    violation.include = include;
                    violation.includer = library.name;
                    violation.owner = owner != nullptr ? owner->name : "";
                    violations.push_back(violation);
                    // One include yields at most one violation: a failed library check skips the
                    // folder check.
                    continue;
                }
                // Comparing addresses is enough, since owner and library come from the same
                // vector.
                if (!hasTable || owner != &library)
                    continue;
                const FolderRow* includeRow = FindRow(include, library.name, rows);
                // The lookup with at cannot throw, because the closure was stored above whenever
                // the file has a row. If A allows B and B allows C, a file in A may include a
                // header of C.
                if (fileRow != nullptr && includeRow != nullptr &&
                    closures.at(fileRow->folder).count(includeRow->folder) != 0)
                    continue;
                Violation violation;
                violation.file = file;
                violation.line = number;
                violation.include = include;
                violation.includer = library.name;
                violation.owner = library.name;
                violation.folderRule = true;
                violation.includerFolder = fileRow != nullptr ? fileRow->folder : "";
                violation.ownerFolder = includeRow != nullptr ? includeRow->folder : "";
                violations.push_back(violation);
            }
        }
    }
    // Files were visited library by library, so the list needs a sort across all of them.
    std::sort(violations.begin(), violations.end(), [](const Violation& a, const Violation& b) {
        return a.file != b.file ? a.file < b.file : a.line < b.line;
    });
    return violations;
}
}  // namespace layer_check
