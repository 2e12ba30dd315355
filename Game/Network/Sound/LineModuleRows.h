#pragma once
// The module factory's rows for the line modules: kinds 8 (TableSample:
// LineMelodyModule) and 9 (EventLevel: LineEventVoiceModule), installed when
// the game library loads. Both read their node's parameters with the graph
// as variable context; their filter is the node's pattern (its lineIndex is
// the melody's line), and each is played by a ModuleStepTrigger on the
// library's pulse of the node's rate, whose cycle is the melody's bar.
//
// A melody node's sixteen rhythms are read from kRhythmKeys (a missing one
// plays on the first step of its period); speedValues, voiceLimit and
// scaleChoices, when a node gives them, set what every melody module
// shares. The instrument's tables are the graph's variables
// (InstrumentKeys).
//
// Main thread only; the director and its library exist when a graph builds.

namespace Game
{

namespace LineModuleKeys
{
inline constexpr const char* kPeriods = "periods";
inline constexpr const char* kJitter = "jitter";
inline constexpr const char* kBaseValue = "baseValue";
inline constexpr const char* kSwingAmount = "swingAmount";
inline constexpr const char* kSwingRange = "swingRange";
inline constexpr const char* kFadeTime = "fadeTime";
inline constexpr const char* kOctaveChance = "octaveChance";
inline constexpr const char* kSpeedValues = "speedValues";
inline constexpr const char* kVoiceLimit = "voiceLimit";
inline constexpr const char* kScaleChoices = "scaleChoices";
inline constexpr const char* kSustain = "sustain";
inline constexpr const char* kGain = "gain";
// The rhythms by the ratio of their period to the bar, in the order the
// melody module takes them.
inline constexpr const char* kRhythmKeys[16] = {
    "rhythm2",   "rhythm5_3", "rhythm3_2", "rhythm4_3", "rhythm1",   "rhythm3_4", "rhythm2_3", "rhythm1_2",
    "rhythm1_3", "rhythm1_4", "rhythm2_5", "rhythm3_5", "rhythm4_5", "rhythm2_7", "rhythm3_7", "rhythm4_7",
};
}  // namespace LineModuleKeys

// Installs the two rows (done once when the library loads; again is
// harmless).
void InstallLineModuleRows();

}  // namespace Game
