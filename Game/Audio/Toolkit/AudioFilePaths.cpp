/*
 * Turns sound-file names into full paths in two stages. SoundFilePath first refuses unsafe names,
 * then swaps the extension and hands the result to ResolvePath, which joins it to the base folder
 * of the kind and can create the folders on the way. ResolvePath itself does no safety check, so
 * names that come from data have to enter through SoundFilePath.
 */
#include "Game/Audio/Toolkit/AudioFilePaths.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "ScriptingApi/Core/EngineCallbacks.h"

namespace Game
{

using quarn::Ref;

namespace
{

bool IsSeparator(char c)
{
    // Both slashes count on every platform, so "..\kick" is split and refused just as "../kick"
    // is.
    return c == '/' || c == '\\';
}

// The base folder of a path kind, or null for kinds without one.
Ref<quarn::String> BaseFolder(std::int32_t kind)
{
    switch (kind)
    {
    case 0: return OmbraEngine::Application::get_dataPath();
    case 1: return OmbraEngine::Application::get_persistentDataPath();
    case 2: return OmbraEngine::Application::get_streamingAssetsPath();
    default: return nullptr;
    }
}

// The folder joined with the path, as the runtime's path combination joins
// them: an absolute path or an empty folder leaves the path as it is.
std::string Combine(const std::string& folder, const std::string& path)
{
    if (folder.empty() || (!path.empty() && path.front() == '/'))
        return path;
    if (path.empty())
        return folder;
    // The folder is known to be non-empty here, which back() needs. "data/" and "kick" give
    // "data/kick", with no doubled slash.
    return IsSeparator(folder.back()) ? folder + path : folder + "/" + path;
}

void CreateFolderOf(const std::string& path)
{
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name such as "kick" has no folder part, so there is nothing to create.
    if (folder.empty())
        return;
    std::error_code error;
    // The error_code overload reports failure without a C++ filesystem exception, so callers see
    // an IOException instead. A folder that already exists is no error.
    std::filesystem::create_directories(folder, error);
    if (error)
        quarn::Throw<quarn::IOException>("Could not create the folder " + folder.string() + ": " + error.message());
}

// The name with its extension replaced by the sound-file extension (added
// when it has none).
std::string WithSoundExtension(const std::string& name)
{
    std::string_view extension = ToolkitTexts::kSoundFileExtension;
    std::size_t nameStart = name.find_last_of("/\\");
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    std::size_t dot = name.rfind('.');
    // A dot before the last separator belongs to a folder. In "v1.2/kick" the dot is at 2 and the
    // name starts at 5, so the extension is added rather than "v1" kept and the rest cut.
    if (dot == std::string::npos || dot < nameStart)
        return name + std::string(extension);
    if (std::string_view(name).substr(dot) == extension)
        return name;
    return name.substr(0, dot) + std::string(extension);
}

}  // namespace

Ref<quarn::String> AudioToolkitUtils::ResolvePath(Ref<quarn::String> path, std::int32_t kind, bool createFolder)
{
    std::string text = path->ToUtf8();
    Ref<quarn::String> folder = BaseFolder(kind);
    std::string resolved = folder ? Combine(folder->ToUtf8(), text) : text;
    // This also runs for kinds without a base folder, on the path as given.
    if (createFolder)
        CreateFolderOf(resolved);
    return folder ? quarn::Str(resolved) : path;
}

bool AudioFilePaths::IsSafeName(Ref<quarn::String> name)
{
    std::string text = name->ToUtf8();
    if (text.empty() || IsSeparator(text.front()))
        return false;
    std::size_t start = 0;
    while (start <= text.size())
    {
        std::size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = text.size();
        // Whole parts are compared, so "a/../b" is refused while "a..b" passes. A trailing
        // separator just yields an empty last part.
        if (std::string_view(text).substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

Ref<quarn::String> AudioFilePaths::SoundFilePath(Ref<quarn::String> name, std::int32_t kind, bool createFolder)
{
    // The check must see the raw name: the extension swap cuts at the last dot, which would turn a
    // final ".." part into something this test no longer recognises.
    if (!IsSafeName(name))
        quarn::Throw<ToolkitException>(std::string(ToolkitTexts::kUnsafeSoundFileName) + name->ToUtf8());
    return AudioToolkitUtils::ResolvePath(quarn::Str(WithSoundExtension(name->ToUtf8())), kind, createFolder);
}

Ref<quarn::String> AudioFilePaths::DisplayName(Ref<quarn::String> name)
{
    return quarn::Str(std::string(ToolkitTexts::kDisplayNamePrefix) + (name ? name->ToUtf8() : std::string()));
}

}  // namespace Game

QUARN_DEFINE(Game::AudioToolkitUtils);
QUARN_DEFINE(Game::AudioFilePaths);
