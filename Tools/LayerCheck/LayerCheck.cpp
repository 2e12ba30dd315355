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
bool IsSourceFile(const fs::path& path)
{
    const std::string extension = path.extension().string();
    return extension == ".h" || extension == ".hpp" || extension == ".inl" || extension == ".c" || extension == ".cpp";
}

bool StartsWithFolder(const std::string& path, const std::string& folder)
{
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// The library whose folder is the longest prefix of `path`; null for none.
const Library* FindOwner(const std::string& path, const std::vector<Library>& libraries)
{
    const Library* owner = nullptr;
    for (const Library& library : libraries)
        if (StartsWithFolder(path, library.folder) &&
            (owner == nullptr || library.folder.size() > owner->folder.size()))
            owner = &library;
    return owner;
}

// Every library `name` reaches through its dependencies, itself included.
std::set<std::string> DependencyClosure(const std::string& name, const std::map<std::string, const Library*>& byName)
{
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
    std::size_t position = line.find_first_not_of(" \t");
    if (position == std::string::npos || line[position] != '#')
        return "";
    position = line.find_first_not_of(" \t", position + 1);
    if (position == std::string::npos || line.compare(position, 7, "include") != 0)
        return "";
    position = line.find_first_not_of(" \t", position + 7);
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
    if (!fs::is_directory(folder))
        return files;
    for (auto entry = fs::recursive_directory_iterator(folder); entry != fs::recursive_directory_iterator(); ++entry)
    {
        if (entry->is_directory())
        {
            const std::string name = entry->path().filename().string();
            if (name == "Tests" || name == "Benchmarks" || fs::exists(entry->path() / "CMakeLists.txt"))
                entry.disable_recursion_pending();
            continue;
        }
        if (entry->is_regular_file() && IsSourceFile(entry->path()))
            files.push_back(fs::relative(entry->path(), root).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
}
}  // namespace

std::string Violation::Describe() const
{
    std::ostringstream text;
    text << file << ':' << line << ": includes \"" << include << "\" of ";
    if (owner.empty())
        text << "no library, which " << includer << " cannot depend on";
    else
        text << owner << ", which " << includer << " does not depend on";
    return text.str();
}

bool ParseLibraries(const std::string& text, std::vector<Library>& libraries, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        ++number;
        if (line.empty())
            continue;
        std::istringstream fields(line);
        Library library;
        if (!(fields >> library.name >> library.folder))
        {
            error = "line " + std::to_string(number) + ": a library needs a name and a folder";
            return false;
        }
        for (std::string dependency; fields >> dependency;)
            library.dependencies.push_back(dependency);
        while (!library.folder.empty() && library.folder.back() == '/')
            library.folder.pop_back();
        libraries.push_back(library);
    }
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

std::vector<Violation> CheckLayers(const fs::path& root, const std::vector<Library>& libraries)
{
    std::map<std::string, const Library*> byName;
    for (const Library& library : libraries)
        byName[library.name] = &library;
    std::vector<Violation> violations;
    for (const Library& library : libraries)
    {
        const std::set<std::string> allowed = DependencyClosure(library.name, byName);
        for (const std::string& file : ProductionSources(root, library))
        {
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
                if (owner != nullptr && allowed.count(owner->name) != 0)
                    continue;
                violations.push_back({file, number, include, library.name, owner != nullptr ? owner->name : ""});
            }
        }
    }
    std::sort(violations.begin(), violations.end(), [](const Violation& a, const Violation& b) {
        return a.file != b.file ? a.file < b.file : a.line < b.line;
    });
    return violations;
}
}  // namespace layer_check
