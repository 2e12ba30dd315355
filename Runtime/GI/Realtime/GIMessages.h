#pragma once
// The GI runtime's messages, one place for each text. The kit is named as
// ours ("GI kit"); ids and hashes are the 32 lower-case hex digits of
// Hash128ToString.

inline constexpr const char* kGIFailedLoadingSystemData = "Failed loading GI kit system data for hash: 0x%s";
inline constexpr const char* kGIOutputMissing = "GI output for inputsystem: %s (%s) is missing.";
inline constexpr const char* kGIFailedAlbedoUpdate = "Failed to issue albedo update.";
inline constexpr const char* kGISystemDataMissing = "Error adding GI kit system data: %s. RadiosityData is missing.";
inline constexpr const char* kGISystemAllocationFailed = "Error adding GI kit system %s: Failed to allocate system.";
inline constexpr const char* kGISystemAddFailed = "Error adding GI kit system %s: Failed to add system to manager.";
inline constexpr const char* kGISolutionSpaceFailed =
    "Error adding GI kit system %s: Failed to allocate system solution space.";
inline constexpr const char* kGIProbeSetDataMissing = "Error adding GI kit probeset %s: Data not available.";
inline constexpr const char* kGIProbeSetAllocationFailed =
    "Error adding GI kit probe set: Failed to allocate probe set %s.";
inline constexpr const char* kGIProbeSetAddFailed =
    "Error adding GI kit probe set: Failed to add probe set %s to update manager.";
inline constexpr const char* kGIAtlasTextureInUse =
    "Attempting to release atlas texture that is in use. Cannot release texture.";
