#pragma once
// ScoreRecord: the player's result on one weekly leaderboard as the player
// profile keeps it (under the board's weekly key): the score and the day
// reached when it was made.
//
// Contract:
// - KeepBetter (other) takes the other's score and time value together when
//   its score is strictly greater, else changes nothing; it returns this
//   record. A null other raises NullReferenceException.
// - JSON (ProfileDataKeys): exactly the score and the time value under
//   kScore and kTimeValue; reading gives 0 and -1 for a missing or
//   non-integer value, and OverflowException for one beyond int32.
// Main thread only.

#include <cstdint>

#include "Game/App/Json/JsonValue.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class JsonDict;

class ScoreRecord final : public quarn::Object
{
public:
    ScoreRecord(std::int32_t score, std::int32_t timeValue) : Score(score), TimeValue(timeValue) {}

    std::int32_t Score;
    std::int32_t TimeValue;

    std::int32_t get_Score() { return Score; }
    void set_Score(std::int32_t value) { Score = value; }
    std::int32_t get_TimeValue() { return TimeValue; }
    void set_TimeValue(std::int32_t value) { TimeValue = value; }

    quarn::Ref<ScoreRecord> KeepBetter(quarn::Ref<ScoreRecord> other);
    quarn::Ref<RawTable> ToJson();
    static quarn::Ref<ScoreRecord> FromJson(quarn::Ref<JsonDict> data);

    QUARN_CLASS("Game", ScoreRecord, quarn::Object);
};

}  // namespace Game
