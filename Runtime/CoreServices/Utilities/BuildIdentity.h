#pragma once
// The identity of this build, shared by the engine and the build-time tools
// (Tools/), so that what the tools write is exactly what the player demands.
//
// - kEngineVersionString (EngineVersion.h) names the engine release.
// - kBuildRevisionTag is the revision of the stored data layout. A serialized
//   file without stored type trees is read only by a build with the same
//   layout: its version string must either carry this tag after a line feed,
//   or be the engine version string itself.
// - kSerializedFileVersionString is what our writers store: both at once.
// - kSerializedFileFormatVersion is the newest serialized-file format the
//   reader understands and the one the writer produces; kBuildTargetPlatform
//   is the only target platform number the reader accepts.

#include <cstdint>
#include <string_view>

#include "Runtime/CoreServices/Utilities/EngineVersion.h"

inline constexpr const char* kBuildRevisionTag = "2";
inline constexpr const char* kSerializedFileVersionString = "5.6.3f1\n2";
inline constexpr uint32_t kSerializedFileFormatVersion = 17;
inline constexpr int32_t kBuildTargetPlatform = 9;

namespace build_identity_detail
{
constexpr bool IsVersionWithRevision(std::string_view text)
{
    const std::string_view engine(kEngineVersionString);
    const std::string_view revision(kBuildRevisionTag);
    return text.size() == engine.size() + 1 + revision.size() && text.substr(0, engine.size()) == engine &&
           text[engine.size()] == '\n' && text.substr(engine.size() + 1) == revision;
}
}  // namespace build_identity_detail
static_assert(build_identity_detail::IsVersionWithRevision(kSerializedFileVersionString),
              "the stored version string is the engine version, a line feed and the revision tag");
