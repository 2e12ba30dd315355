/*
 * Loads the reward thresholds on first request and registers the tuning table's static fields.
 * GetRewardThresholds loads the document, ReadRewardThresholds checks it, and the result stays in
 * the shared RewardThresholds field. A failure is logged and its table of zeros is kept just like
 * a good result, so loading is not tried again until ResetRewardThresholds clears the field.
 */
#include "Game/Hud/GameTuning.h"

#include <cstdint>
#include <string>

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/JsonDict.h"
#include "Game/App/Json/JsonList.h"
#include "Game/App/Json/JsonValue.h"
#include "Game/App/Json/TuningDataKeys.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using quarn::Ref;

// Each failure text is a predicate that GetRewardThresholds places after the file's name, as in
// "Tuning data '...' is missing". On success, problem is left untouched.
Ref<GameTuning::IntArray> GameTuning::ReadRewardThresholds(Ref<quarn::Object> document, std::string& problem)
{
    Ref<JsonDict> table = JsonAccess::AsDict(document);
    // Checked before table, so that an absent document is reported as missing and not as the wrong
    // type.
    if (!document)
    {
        problem = "is missing";
        return nullptr;
    }
    if (!table)
    {
        problem = "is not a table";
        return nullptr;
    }
    Ref<JsonList> list = table->GetList(quarn::Str(TuningDataKeys::kRewardThresholds));
    // The count must match exactly, so 20 or 22 entries are refused; the loop below can then index
    // 0 to 20 freely.
    if (!list || list->Count() != kRewardThresholdCount)
    {
        problem = "needs a list '" + std::string(TuningDataKeys::kRewardThresholds) + "' of " +
                  std::to_string(kRewardThresholdCount) + " integers";
        return nullptr;
    }
    Ref<IntArray> values = IntArray::New(kRewardThresholdCount);
    for (std::int32_t i = 0; i < kRewardThresholdCount; ++i)
    {
        std::int64_t value = 0;
        bool tooLarge = false;
        // IsInteger has to run first because it fills value. The value is 64-bit, so 3000000000
        // can be held and then refused for exceeding 2147483647, which keeps the later cast
        // lossless.
        if (!JsonValue::IsInteger(list->Get(i), value, tooLarge) || value < INT32_MIN || value > INT32_MAX)
        {
            problem = "has a threshold " + std::to_string(i) + " that is not a 32-bit integer";
            // One bad entry discards the whole array; a partly filled table is not returned.
            return nullptr;
        }
        (*values)[i] = static_cast<std::int32_t>(value);
    }
    return values;
}

Ref<GameTuning::IntArray> GameTuning::GetRewardThresholds()
{
    if (RewardThresholds)
        return RewardThresholds;
    const Ref<quarn::String> resource = quarn::Str(TuningDataKeys::kResourceName);
    std::string problem;
    // An exception while loading leaves RewardThresholds null, so it ends in the same fallback as
    // a refused document.
    try
    {
        RewardThresholds = ReadRewardThresholds(JsonAccess::LoadResource(resource), problem);
    }
    catch (const quarn::ManagedException& e)
    {
        problem = "cannot be read (" + e.GetException()->get_Message()->ToUtf8() + ")";
    }
    if (!RewardThresholds)
    {
        OmbraEngine::Debug::LogError(
            quarn::Str("Tuning data '" + resource->ToUtf8() + "' " + problem + "; the reward thresholds are all 0"));
        // The fallback has the full 21 entries, so callers can index it like a loaded table.
        RewardThresholds = IntArray::New(kRewardThresholdCount);
    }
    return RewardThresholds;
}

// The fields follow their order of declaration in the class; keep the two lists in step when
// adding an entry.
void GameTuning::QuarnDescribe(quarn::ClassBuilder<GameTuning>& quarnBuilder)
{
    QUARN_STATIC_FIELD(CircleSegments);
    QUARN_STATIC_FIELD(Spare2);
    QUARN_STATIC_FIELD(DoubleTapWindow);
    QUARN_STATIC_FIELD(SpawnDistanceNear);
    QUARN_STATIC_FIELD(SpawnDistanceFar);
    QUARN_STATIC_FIELD(SpawnFactorNear);
    QUARN_STATIC_FIELD(SpawnFactorFar);
    QUARN_STATIC_FIELD(BoardingPressureStep);
    QUARN_STATIC_FIELD(TransferPressureStep);
    QUARN_STATIC_FIELD(GiveUpPressureStep);
    QUARN_STATIC_FIELD(MinPressure);
    QUARN_STATIC_FIELD(MaxPressure);
    QUARN_STATIC_FIELD(UpgradeChance);
    QUARN_STATIC_FIELD(DailySpawnRate);
    QUARN_STATIC_FIELD(Spare15);
    QUARN_STATIC_FIELD(SpawnGrowthRate);
    QUARN_STATIC_FIELD(Spare17);
    QUARN_STATIC_FIELD(StationAverageDivisor);
    QUARN_STATIC_FIELD(ModeOneStationSwitch);
    QUARN_STATIC_FIELD(StatisticsWindowDays);
    QUARN_STATIC_FIELD(RewardThresholds);
    QUARN_STATIC_FIELD(DwellTime);
    QUARN_STATIC_FIELD(ChangePenalty);
    QUARN_STATIC_FIELD(LabelMarkerColour);
    QUARN_STATIC_FIELD(Spare25);
    QUARN_STATIC_FIELD(Spare26);
    QUARN_STATIC_FIELD(Spare27);
    QUARN_STATIC_FIELD(Spare28);
    QUARN_STATIC_FIELD(Spare29);
    QUARN_STATIC_FIELD(Spare30);
    QUARN_STATIC_FIELD(ShortTweenTime);
    QUARN_STATIC_FIELD(ShortTweenEase);
    QUARN_STATIC_FIELD(CaptureFirst);
    QUARN_STATIC_FIELD(CaptureSecond);
    QUARN_METHOD(GetRewardThresholds);
    QUARN_METHOD(ResetRewardThresholds);
}

}  // namespace Game

QUARN_DEFINE(Game::GameTuning);
