#pragma once
// GameTuning: the game's class-wide table of tuning values, read directly by
// code all over the game. The entries are declared in the table's order;
// entries without a reader in the game keep a neutral name (SpareN, after
// their place in the table).
//
// CircleSegments is the one value that changes while the game runs: the
// display resize step sets it to 32 × max(1, the display scale) and the
// high-resolution capture set-up multiplies it, so every circle and arc
// built afterwards gets proportionally more points. It is the 2-D
// framework's circle detail itself (g_CircleBaseSegments, PointPath.h),
// under the game's name: setting one sets the other.
//
// RewardThresholds (the 21 delivery-rate thresholds of game mode 1) is the
// one entry that is build data rather than code: GetRewardThresholds reads
// it from the tuning data file (TuningDataKeys.h) the first time it is
// asked and keeps it. A file that is missing, not a table, or whose list is
// not exactly 21 integers is reported (Debug::LogError) and the table is 21
// zeros, so a broken build still plays. Main thread only.

#include <cstdint>
#include <string>

#include "Game/Scene2D/Geometry/PointPath.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"

namespace Game
{

class GameTuning final : public quarn::Object
{
public:
    using IntArray = quarn::Array<std::int32_t>;
    using Color = OmbraEngine::Color;

    static constexpr std::int32_t kRewardThresholdCount = 21;

    // 1. The number of points of a full circle at detail 1 (PointPath's
    //    AddCircle and AddArc multiply it by their detail factor).
    static inline std::int32_t& CircleSegments = g_CircleBaseSegments;
    static inline float Spare2 = 25.0f;
    // 3. The game controller's double-tap window.
    static inline float DoubleTapWindow = 0.35f;
    // 4-7. A station's spawn factor: the square root of its distance figure
    //      clamped to [Near, Far] and mapped linearly onto [1.1, 0.5].
    static inline float SpawnDistanceNear = 9.0f;
    static inline float SpawnDistanceFar = 27.0f;
    static inline float SpawnFactorNear = 1.1f;
    static inline float SpawnFactorFar = 0.5f;
    // 8-12. The stations' spawn pressure: its steps on a boarding at the
    //       origin, on a transfer and on a passenger giving up, its bounds.
    static inline float BoardingPressureStep = 0.075f;
    static inline float TransferPressureStep = 0.0f;
    static inline float GiveUpPressureStep = -0.3f;
    static inline float MinPressure = 0.3f;
    static inline float MaxPressure = 5.0f;
    // 13. The chance that a special station of an upgrade type turns an
    //     existing station of the zone instead of adding one (the station
    //     spawner; UpgradeMasks name the stations it may turn).
    static inline float UpgradeChance = 0.5f;
    // 14-16. The daily spawn rate and its growth.
    static inline float DailySpawnRate = 1.0f;
    static inline float Spare15 = 0.1f;
    static inline float SpawnGrowthRate = 0.08f;
    static inline float Spare17 = 0.25f;
    // 18. The statistics record's divisor of the average over the stations.
    static inline float StationAverageDivisor = 0.19f;
    // 19. The station switch value the game controller returns in mode 1.
    static inline std::int32_t ModeOneStationSwitch = 2;
    // 20. The statistics window, in game days.
    static inline std::int32_t StatisticsWindowDays = 7;
    // 21. Build data: see GetRewardThresholds.
    static inline quarn::Ref<IntArray> RewardThresholds;
    // 22. A train's dwell at a busy stop, game time.
    static inline float DwellTime = 3.5f;
    // 23. The route search's penalty for a change of train.
    static inline float ChangePenalty = 5.0f;
    // 24. The marker colour of a map label element.
    static inline Color LabelMarkerColour = Color(0.0f, 1.0f, 0.0f, 1.0f);
    static inline Color Spare25 = Color(0.0f, 1.0f, 0.0f, 1.0f);
    static inline Color Spare26 = Color(0.5f, 0.5f, 0.5f, 1.0f);
    static inline std::int32_t Spare27 = 6;
    static inline float Spare28 = 0.3f;
    static inline std::int32_t Spare29 = 2;
    static inline std::int32_t Spare30 = 3;
    // 31-32. The standard short tween of panels, overlays, the image effect
    //        and trains: its seconds and its ease type.
    static inline float ShortTweenTime = 0.2f;
    static inline std::int32_t ShortTweenEase = 6;
    // 33-34. The two figures of the capture set-up.
    static inline float CaptureFirst = 30.0f;
    static inline float CaptureSecond = 40.0f;

    // The station types an upgrade may turn, mask by mask; only the bits of
    // UpgradeMaskFilter count (not a table entry: the spawner reads it).
    static constexpr std::int32_t UpgradeMasks[3] = {1, 2, 4};
    static constexpr std::int32_t UpgradeMaskFilter = 3;

    GameTuning() = default;

    // Entry 21, read from the tuning data file on first use.
    static quarn::Ref<IntArray> GetRewardThresholds();
    // The thresholds of a parsed tuning document; null, with the reason in
    // `problem`, for anything but a table whose list holds exactly 21
    // integers.
    static quarn::Ref<IntArray> ReadRewardThresholds(quarn::Ref<quarn::Object> document, std::string& problem);
    // Forgets the loaded thresholds (tests, and a rebuilt data folder).
    static void ResetRewardThresholds() { RewardThresholds = nullptr; }

    // Described in GameTuning.cpp.
    QUARN_CLASS("Game", GameTuning, quarn::Object);
};

}  // namespace Game
