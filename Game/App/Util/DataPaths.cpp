/*
 * Turns file names from the game's data into full paths under one folder of the engine's data
 * path, and back again. The managed entry points ask for the base folder anew on each call and
 * pass UTF-8 text to Join and Relative. Those two work on the text alone and never touch the disk,
 * so a path need not exist.
 */
#include "Game/App/Util/DataPaths.h"

#include <filesystem>

#include "ScriptingApi/Core/EngineCallbacks.h"

namespace Game
{

namespace data_paths
{
constexpr char kSeparator = '/';
// The platform's alternative separator; the same as the separator here.
constexpr char kAltSeparator = '/';

bool IsSeparator(char c)
{
    return c == kSeparator || c == kAltSeparator;
}

std::string WithoutTrailingSeparators(std::string folder)
{
    // Stops at one character, so the root "/" stays "/" and does not become empty.
    while (folder.size() > 1 && IsSeparator(folder.back()))
        folder.pop_back();
    return folder;
}
}  // namespace data_paths

quarn::Ref<quarn::String> DataPaths::GetBaseFolder()
{
    quarn::Ref<quarn::String> data = OmbraEngine::Application::get_dataPath();
    // A null data path counts as empty, which leaves the bare folder name as a relative path.
    const std::string folder = data ? data->ToUtf8() : std::string();
    return quarn::Str((std::filesystem::path(folder) / kBaseFolderName).string());
}

std::string DataPaths::Join(const std::string& baseFolder, const std::string& relativePath)
{
    const std::filesystem::path relative(relativePath);
    // Normalizing lets inner steps back pass: "a/../b" becomes "b" and is accepted, while
    // "a/../../b" becomes "../b" and is refused.
    const std::filesystem::path normal = relative.lexically_normal();
    if (relative.has_root_path() || (!normal.empty() && *normal.begin() == ".."))
        quarn::Throw<quarn::UnauthorizedAccessException>("Access to the path '" + relativePath +
                                                         "' is denied: data paths stay inside the data folder.");
    return (std::filesystem::path(baseFolder) / relative).string();
}

std::string DataPaths::Relative(const std::string& baseFolder, const std::string& path)
{
    const std::string base = data_paths::WithoutTrailingSeparators(baseFolder);
    std::string rest = path;
    // The base must end at a separator: with base "/d/Raw", "/d/Raw/x" leaves "/x", which the loop
    // below trims to "x", but "/d/Raw2/x" is not cut. The size test comes first because it guards
    // the index after it.
    if (!base.empty() && path.compare(0, base.size(), base) == 0 &&
        (path.size() == base.size() || data_paths::IsSeparator(path[base.size()]) ||
         data_paths::IsSeparator(base.back())))
        rest = path.substr(base.size());
    std::size_t start = 0;
    while (start < rest.size() && data_paths::IsSeparator(rest[start]))
        ++start;
    rest = rest.substr(start);
    // What remains of a root (the separators above were this platform's
    // whole root) is gone; where the separator is not "/" every one would
    // become "/" here.
    if constexpr (data_paths::kSeparator != '/')
        for (char& c : rest)
            if (data_paths::IsSeparator(c))
                c = '/';
    return rest;
}

quarn::Ref<quarn::String> DataPaths::GetPath(quarn::Ref<quarn::String> relativePath)
{
    if (!relativePath)
        quarn::Throw<quarn::ArgumentNullException>("Value cannot be null.\nParameter name: path");
    return quarn::Str(Join(GetBaseFolder()->ToUtf8(), relativePath->ToUtf8()));
}

quarn::Ref<quarn::String> DataPaths::ToRelative(quarn::Ref<quarn::String> path)
{
    if (!path)
        return nullptr;
    return quarn::Str(Relative(GetBaseFolder()->ToUtf8(), path->ToUtf8()));
}

}  // namespace Game

QUARN_DEFINE(Game::DataPaths);
