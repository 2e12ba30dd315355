/*
 * Describes the record to Quarn, merges two records in place, and converts a record to and from a
 * JSON table. ToJson and FromJson share the same two keys, so what one writes the other reads
 * back.
 */
#include "Game/Hud/ScoreRecord.h"

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/JsonDict.h"
#include "Game/App/Json/ProfileDataKeys.h"

namespace Game
{

using quarn::Ref;

void ScoreRecord::QuarnDescribe(quarn::ClassBuilder<ScoreRecord>& quarnBuilder)
{
    QUARN_FIELD(Score);
    QUARN_FIELD(TimeValue);
    QUARN_METHOD(get_Score);
    QUARN_METHOD(set_Score);
    QUARN_METHOD(get_TimeValue);
    QUARN_METHOD(set_TimeValue);
    QUARN_METHOD(KeepBetter);
    QUARN_METHOD(ToJson);
    QUARN_METHOD(FromJson);
}

Ref<ScoreRecord> ScoreRecord::KeepBetter(Ref<ScoreRecord> other)
{
    // On equal scores the current pair stays: 50 at time 3 against 50 at time 9 keeps 3.
    if (other->Score > Score)
    {
        Score = other->Score;
        TimeValue = other->TimeValue;
    }
    return this;
}

Ref<RawTable> ScoreRecord::ToJson()
{
    auto table = quarn::New<RawTable>();
    table->Set(quarn::Str(ProfileDataKeys::kScore), JsonValue::Integer(Score));
    table->Set(quarn::Str(ProfileDataKeys::kTimeValue), JsonValue::Integer(TimeValue));
    return table;
}

Ref<ScoreRecord> ScoreRecord::FromJson(Ref<JsonDict> data)
{
    // A missing time value reads as -1, distinct from a stored 0.
    return quarn::New<ScoreRecord>(data->GetInt(quarn::Str(ProfileDataKeys::kScore), 0),
                                   data->GetInt(quarn::Str(ProfileDataKeys::kTimeValue), -1));
}

}  // namespace Game

QUARN_DEFINE(Game::ScoreRecord);
