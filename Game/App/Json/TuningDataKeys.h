#pragma once
// The game's tuning data file: the engine text resource the build writes
// from Assets/Game/Tuning and the keys GameTuning reads from it. Plain
// constants, so the content tools include this header as it is.

#include <string_view>

namespace Game::TuningDataKeys
{

inline constexpr std::string_view kResourceName = "Tuning/GameTuning";
// A list of exactly GameTuning::kRewardThresholdCount integers.
inline constexpr std::string_view kRewardThresholds = "rewardThresholds";

}  // namespace Game::TuningDataKeys
