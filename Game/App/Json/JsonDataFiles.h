#pragma once
// Names that the game's JSON layer shares with the content tools that write
// its data files: plain constants, no runtime, so the tools include this
// header as it is.

#include <string_view>

namespace Game::JsonDataFiles
{

// A JsonAccess::LoadResource name ending in this is the path of a data file
// rather than the name of an engine text resource.
inline constexpr std::string_view kDataFileSuffix = ".json";

}  // namespace Game::JsonDataFiles
