#pragma once
// DataPaths: the folder of the game's raw data files inside the engine's data
// folder, paths in it, and the form of a path relative to it.
//
// Contract:
// - GetBaseFolder: the engine's data path (Application::get_dataPath) joined
//   with kBaseFolderName.
// - GetPath (relative): the base folder joined with the path. A path that
//   would leave the base folder (absolute, or climbing out through "..")
//   raises UnauthorizedAccessException: a path taken from data never reaches
//   outside the data folder. A null path raises ArgumentNullException.
// - ToRelative (path): when the path lies in the base folder (the base
//   folder's text followed by a separator, or the folder itself) that part is
//   cut; then leading separators are trimmed, and a root that remains is
//   cut; separators become "/" where the platform's differs. A path
//   outside the base folder thus only loses its root. Null gives null.
// Main thread only.

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class DataPaths final : public quarn::Object
{
public:
    static constexpr const char* kBaseFolderName = "Raw";

    static quarn::Ref<quarn::String> GetBaseFolder();
    static quarn::Ref<quarn::String> GetPath(quarn::Ref<quarn::String> relativePath);
    static quarn::Ref<quarn::String> ToRelative(quarn::Ref<quarn::String> path);

    // The same rules over a given base folder (the operations above pass
    // GetBaseFolder).
    static std::string Join(const std::string& baseFolder, const std::string& relativePath);
    static std::string Relative(const std::string& baseFolder, const std::string& path);

    QUARN_CLASS("Game", DataPaths, quarn::Object)
    {
        QUARN_METHOD(GetBaseFolder);
        QUARN_METHOD(GetPath);
        QUARN_METHOD(ToRelative);
    }
};

}  // namespace Game
