#pragma once
// MapProgress: the player's results on one map, kept by the player profile
// under the map's id: one ModeRecord per game mode played (or read), and the
// modes flagged new for the map (the menu's badge), in the order they were
// flagged.
//
// Contract:
// - GetRecord (mode) creates a zero record on first use. ClearRecords zeroes
//   every record and keeps them. SetModeNew (true) appends an absent mode;
//   (false) removes every occurrence. MergeFrom takes each record's maxima
//   (ModeRecord::MergeMax) and appends the other's new modes missing here.
// - ModeRecord::AddResult folds one finished game in: a strictly greater
//   score replaces BestScore and BestScoreDay together; BestAltScore and
//   MostDays keep the maximum; the three totals add, saturating at the
//   int32 bounds instead of wrapping.
// - JSON (ProfileDataKeys): a progress object holds the records object (one
//   member per record, named by kGameModeNames, only when a record exists)
//   and always the list of new-mode names; a record holds its seven values
//   under kModeRecordKeys in field order. Reading takes the records of known
//   mode names in mode order; a missing value reads 0, BestScoreDay -1; a
//   value beyond int32 raises OverflowException. A new-mode name that names
//   no mode, or is no text, is skipped and added to `skipped` when one is
//   given; a name listed twice gives two entries. A null object raises
//   NullReferenceException.
// Main thread only.

#include <cstdint>

#include "Game/App/Json/JsonValue.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class JsonDict;

class ModeRecord final : public quarn::Object
{
public:
    std::int32_t BestScore = 0;
    std::int32_t BestScoreDay = 0;
    std::int32_t BestAltScore = 0;
    std::int32_t TotalScore = 0;
    std::int32_t MostDays = 0;
    std::int32_t TotalDays = 0;
    std::int32_t TotalSeconds = 0;

    std::int32_t get_BestScore() { return BestScore; }
    void set_BestScore(std::int32_t value) { BestScore = value; }
    std::int32_t get_BestScoreDay() { return BestScoreDay; }
    void set_BestScoreDay(std::int32_t value) { BestScoreDay = value; }
    std::int32_t get_BestAltScore() { return BestAltScore; }
    void set_BestAltScore(std::int32_t value) { BestAltScore = value; }
    std::int32_t get_TotalScore() { return TotalScore; }
    void set_TotalScore(std::int32_t value) { TotalScore = value; }
    std::int32_t get_MostDays() { return MostDays; }
    void set_MostDays(std::int32_t value) { MostDays = value; }
    std::int32_t get_TotalDays() { return TotalDays; }
    void set_TotalDays(std::int32_t value) { TotalDays = value; }
    std::int32_t get_TotalSeconds() { return TotalSeconds; }
    void set_TotalSeconds(std::int32_t value) { TotalSeconds = value; }

    void AddResult(std::int32_t score, std::int32_t secondaryScore, std::int32_t days, std::int32_t seconds);
    void MergeMax(quarn::Ref<ModeRecord> other);
    void Clear();
    quarn::Ref<RawTable> ToJson();
    static quarn::Ref<ModeRecord> FromJson(quarn::Ref<JsonDict> data);

    QUARN_CLASS("Game", ModeRecord, quarn::Object);
};

class MapProgress final : public quarn::Object
{
public:
    using RecordTable = quarn::OrderedDictionary<std::int32_t, quarn::Ref<ModeRecord>>;
    using ModeList = quarn::List<std::int32_t>;
    using NameList = quarn::List<quarn::Ref<quarn::String>>;

    // Names a read lists as skipped, at most; a last "(and more)" says
    // that there were others (a hostile file never makes a huge report).
    static constexpr std::int32_t kMaxSkippedNames = 32;
    // New-mode entries one read takes (a map has three modes).
    static constexpr std::int32_t kMaxReadNewModes = 64;

    quarn::Ref<RecordTable> Records = quarn::New<RecordTable>();
    quarn::Ref<ModeList> NewModes = quarn::New<ModeList>();

    quarn::Ref<ModeRecord> GetRecord(std::int32_t mode);
    void ClearRecords();
    void SetModeNew(std::int32_t mode, bool flag);
    bool IsModeNew(std::int32_t mode) { return NewModes->Contains(mode); }
    void MergeFrom(quarn::Ref<MapProgress> other);
    quarn::Ref<RawTable> ToJson();
    static quarn::Ref<MapProgress> FromJson(quarn::Ref<JsonDict> data) { return FromJson(data, nullptr); }
    static quarn::Ref<MapProgress> FromJson(quarn::Ref<JsonDict> data, quarn::Ref<NameList> skipped);

    // The mode of a stored mode name, -1 for none.
    static std::int32_t ParseMode(const quarn::Ref<quarn::String>& name);
    // Adds the name to `skipped` (when given) within kMaxSkippedNames.
    static void NoteSkipped(const quarn::Ref<NameList>& skipped, quarn::Ref<quarn::String> name);

    QUARN_CLASS("Game", MapProgress, quarn::Object);
};

}  // namespace Game
