#pragma once
// The names under which the toolkit's effect filters are registered in
// AudioFilterRegistry: what data writes to create a filter by name.

namespace Game::FilterNames
{

inline constexpr const char* kDelay = "Delay";
inline constexpr const char* kWaveFolder = "Wave Folder";
inline constexpr const char* kGainClip = "Gain and Clip";
inline constexpr const char* kTremolo = "Tremolo";

}  // namespace Game::FilterNames
