#pragma once
// The texts of the scene graph's atlas files, shared by the game, which reads
// them, and the atlas tool (Tools/AtlasBuilder), which writes them: plain
// constants, no runtime.
//
// An atlas description is JSON in the common hash layout of sprite sheets:
//
//   { "frames": { "<region name>": {
//       "frame": {"x": .., "y": .., "w": .., "h": ..},       page pixels, origin top-left
//       "rotated": false,
//       "trimmed": true|false,
//       "spriteSourceSize": {"x": .., "y": .., "w": .., "h": ..},   the trimmed part inside the sprite
//       "sourceSize": {"w": .., "h": ..} }, ... } }            the untrimmed sprite
//
// A page is either a PNG kept as a text asset named <atlas name> +
// kImageAssetSuffix, or a run-length alpha page (Game/NativePlugins/RleDecoder.h)
// in the streaming-assets folder at kRlePagePathFormat, rows stored
// bottom-up. The description is the text asset named like the atlas.

#include <array>
#include <string_view>

namespace Game::AtlasFormat
{

inline constexpr std::string_view kFrames = "frames";
inline constexpr std::string_view kFrame = "frame";
inline constexpr std::string_view kRotated = "rotated";
inline constexpr std::string_view kTrimmed = "trimmed";
inline constexpr std::string_view kSpriteSourceSize = "spriteSourceSize";
inline constexpr std::string_view kSourceSize = "sourceSize";
inline constexpr std::string_view kX = "x";
inline constexpr std::string_view kY = "y";
inline constexpr std::string_view kWidth = "w";
inline constexpr std::string_view kHeight = "h";

// Region names are the sprites' file names; with extension stripping on, the
// name is cut before the last separator.
inline constexpr std::string_view kExtensionSeparator = ".";

// The suffix of the text asset that holds an atlas's encoded page image.
inline constexpr std::string_view kImageAssetSuffix = ".bytes";

// The file of a run-length page: (streaming-assets folder, atlas name).
inline constexpr const char* kRlePagePathFormat = "%s/%s.rle";
inline constexpr std::string_view kRlePageExtension = ".rle";

// The resource suffixes of the two resolution levels: level 1 (sources
// halved) and level 2 (the sources as drawn).
inline constexpr std::string_view kLevelOneSuffix = "@1x";
inline constexpr std::string_view kLevelTwoSuffix = "@2x";
inline constexpr std::array<std::string_view, 2> kLevelSuffixes = {kLevelOneSuffix, kLevelTwoSuffix};

// The largest page the tool writes, in pixels per side; and the most pixels
// a page may have (the run-length decode buffer).
inline constexpr int kMaxPageSide = 2048;
inline constexpr int kMaxPagePixels = kMaxPageSide * kMaxPageSide;

}  // namespace Game::AtlasFormat
