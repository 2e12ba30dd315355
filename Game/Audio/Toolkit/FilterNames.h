#pragma once
// The names under which the toolkit's filters are registered in
// AudioFilterRegistry: what data writes to create a filter by name.

namespace Game::FilterNames
{

inline constexpr const char* kDelay = "Delay";
inline constexpr const char* kWaveFolder = "Wave Folder";
inline constexpr const char* kGainClip = "Gain and Clip";
inline constexpr const char* kTremolo = "Tremolo";
inline constexpr const char* kLowPass = "Low Pass";
inline constexpr const char* kBandPass = "Band Pass";
inline constexpr const char* kNotch = "Notch";
inline constexpr const char* kPeak = "Peak";
inline constexpr const char* kLowShelf = "Low Shelf";
inline constexpr const char* kHighShelf = "High Shelf";
inline constexpr const char* kHardClip = "Hard Clip";
inline constexpr const char* kSoftClip = "Soft Clip";
inline constexpr const char* kEcho = "Echo";

}  // namespace Game::FilterNames
