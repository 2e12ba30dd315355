/*
 * Implements the per-mode results of a map and their JSON form. A record's clearing, merging,
 * writing and reading go through one index-based accessor whose order is paired with the key
 * table, so a new value has to be added to both at the same position. MapProgress finds or creates
 * records by mode number, leaves the values to them, and translates between mode numbers and
 * stored names.
 */
#include "Game/Hud/MapProgress.h"

#include <algorithm>
#include <limits>

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/JsonDict.h"
#include "Game/App/Json/JsonList.h"
#include "Game/App/Json/ProfileDataKeys.h"

namespace Game
{

using quarn::Ref;

void ModeRecord::QuarnDescribe(quarn::ClassBuilder<ModeRecord>& quarnBuilder)
{
    QUARN_FIELD(BestScore);
    QUARN_FIELD(BestScoreDay);
    QUARN_FIELD(BestAltScore);
    QUARN_FIELD(TotalScore);
    QUARN_FIELD(MostDays);
    QUARN_FIELD(TotalDays);
    QUARN_FIELD(TotalSeconds);
    QUARN_METHOD(get_BestScore);
    QUARN_METHOD(set_BestScore);
    QUARN_METHOD(get_BestScoreDay);
    QUARN_METHOD(set_BestScoreDay);
    QUARN_METHOD(get_BestAltScore);
    QUARN_METHOD(set_BestAltScore);
    QUARN_METHOD(get_TotalScore);
    QUARN_METHOD(set_TotalScore);
    QUARN_METHOD(get_MostDays);
    QUARN_METHOD(set_MostDays);
    QUARN_METHOD(get_TotalDays);
    QUARN_METHOD(set_TotalDays);
    QUARN_METHOD(get_TotalSeconds);
    QUARN_METHOD(set_TotalSeconds);
    QUARN_METHOD(AddResult);
    QUARN_METHOD(MergeMax);
    QUARN_METHOD(Clear);
    QUARN_METHOD(ToJson);
    QUARN_METHOD(FromJson);
}

void MapProgress::QuarnDescribe(quarn::ClassBuilder<MapProgress>& quarnBuilder)
{
    QUARN_FIELD(Records);
    QUARN_FIELD(NewModes);
    QUARN_METHOD(GetRecord);
    QUARN_METHOD(ClearRecords);
    QUARN_METHOD(SetModeNew);
    QUARN_METHOD(IsModeNew);
    QUARN_METHOD(MergeFrom);
    QUARN_METHOD(ToJson);
    // FromJson is overloaded, so the cast picks the one-argument form.
    QUARN_METHOD_AS("FromJson", static_cast<Ref<MapProgress> (*)(Ref<JsonDict>)>(&MapProgress::FromJson));
}

namespace
{
// A total that stops at the int32 bounds: a long-kept profile never wraps
// into a negative sum.
std::int32_t SaturatingAdd(std::int32_t total, std::int32_t amount)
{
    // Widening one operand first makes the addition 64-bit, so it can't overflow before the clamp:
    // 2147483000 + 1000 gives 2147484000, which is cut to 2147483647.
    const std::int64_t sum = std::int64_t(total) + amount;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Maps a position in kModeRecordKeys to the matching member. Swapping two entries here would read
// and write values under each other's keys. The index isn't checked: callers loop to the key
// table's size, which must not exceed the entries listed here.
std::int32_t* Fields(ModeRecord& record, std::size_t index)
{
    std::int32_t* const fields[] = {&record.BestScore, &record.BestScoreDay, &record.BestAltScore, &record.TotalScore,
                                    &record.MostDays,  &record.TotalDays,    &record.TotalSeconds};
    return fields[index];
}
}  // namespace

void ModeRecord::AddResult(std::int32_t score, std::int32_t secondaryScore, std::int32_t days, std::int32_t seconds)
{
    // An equal score keeps the earlier day. With BestScore 500 on day 12, a 500 on day 20 changes
    // neither value, while 501 on day 9 sets 501 and 9.
    if (score > BestScore)
    {
        BestScore = score;
        BestScoreDay = days;
    }
    BestAltScore = std::max(BestAltScore, secondaryScore);
    TotalScore = SaturatingAdd(TotalScore, score);
    MostDays = std::max(MostDays, days);
    TotalDays = SaturatingAdd(TotalDays, days);
    TotalSeconds = SaturatingAdd(TotalSeconds, seconds);
}

// Takes the larger value field by field, totals included, so merging the same record twice changes
// nothing more. Totals of 300 and 200 give 300, not 500. `other` must not be null.
void ModeRecord::MergeMax(Ref<ModeRecord> other)
{
    for (std::size_t i = 0; i < ProfileDataKeys::kModeRecordKeys.size(); ++i)
        *Fields(*this, i) = std::max(*Fields(*this, i), *Fields(*other, i));
}

void ModeRecord::Clear()
{
    for (std::size_t i = 0; i < ProfileDataKeys::kModeRecordKeys.size(); ++i)
        *Fields(*this, i) = 0;
}

Ref<RawTable> ModeRecord::ToJson()
{
    auto table = quarn::New<RawTable>();
    for (std::size_t i = 0; i < ProfileDataKeys::kModeRecordKeys.size(); ++i)
        table->Set(quarn::Str(ProfileDataKeys::kModeRecordKeys[i]), JsonValue::Integer(*Fields(*this, i)));
    return table;
}

Ref<ModeRecord> ModeRecord::FromJson(Ref<JsonDict> data)
{
    auto record = quarn::New<ModeRecord>();
    // Index 1 is BestScoreDay in the Fields order; its default of -1 tells an absent day from a
    // stored 0. Reordering Fields means moving this test too.
    for (std::size_t i = 0; i < ProfileDataKeys::kModeRecordKeys.size(); ++i)
        *Fields(*record, i) = data->GetInt(quarn::Str(ProfileDataKeys::kModeRecordKeys[i]), i == 1 ? -1 : 0);
    return record;
}

// Returns the stored object itself, so a caller's changes to it change this progress. As a miss
// inserts a record, even a lookup can make ToJson write one more member.
Ref<ModeRecord> MapProgress::GetRecord(std::int32_t mode)
{
    if (Ref<ModeRecord>* found = Records->Find(mode))
        return *found;
    auto record = quarn::New<ModeRecord>();
    Records->Set(mode, record);
    return record;
}

void MapProgress::ClearRecords()
{
    for (auto entry : *Records)
        entry.value->Clear();
}

void MapProgress::SetModeNew(std::int32_t mode, bool flag)
{
    if (flag)
    {
        if (!NewModes->Contains(mode))
            NewModes->Add(mode);
        return;
    }
    // Walking from the end keeps the remaining indices valid after RemoveAt: a list of 1, 2, 2
    // loses both 2s, where a forward walk would step over the second.
    for (std::int32_t i = NewModes->Count() - 1; i >= 0; --i)
    {
        if ((*NewModes)[i] == mode)
            NewModes->RemoveAt(i);
    }
}

void MapProgress::MergeFrom(Ref<MapProgress> other)
{
    // GetRecord supplies a record of this object to merge into, so the two progress objects don't
    // end up sharing one ModeRecord.
    for (auto entry : *other->Records)
        GetRecord(entry.key)->MergeMax(entry.value);
    for (std::int32_t mode : *other->NewModes)
    {
        if (!NewModes->Contains(mode))
            NewModes->Add(mode);
    }
}

std::int32_t MapProgress::ParseMode(const Ref<quarn::String>& name)
{
    return name ? ProfileDataKeys::IndexOfName(ProfileDataKeys::kGameModeNames, name->ToUtf8()) : -1;
}

Ref<RawTable> MapProgress::ToJson()
{
    using namespace ProfileDataKeys;
    auto table = quarn::New<RawTable>();
    if (Records->Count() > 0)
    {
        auto records = quarn::New<RawTable>();
        for (auto entry : *Records)
        {
            const bool named = entry.key >= 0 && entry.key < std::int32_t(kGameModeNames.size());
            records->Set(named ? quarn::Str(kGameModeNames[std::size_t(entry.key)])
                               : quarn::Str(std::to_string(entry.key)),
                         entry.value->ToJson());
        }
        table->Set(quarn::Str(kRecords), records);
    }
    auto names = quarn::New<RawList>();
    for (std::int32_t mode : *NewModes)
    {
        const bool named = mode >= 0 && mode < std::int32_t(kGameModeNames.size());
        names->Add(named ? quarn::Str(kGameModeNames[std::size_t(mode)]) : quarn::Str(std::to_string(mode)));
    }
    table->Set(quarn::Str(kNewModes), names);
    return table;
}

Ref<MapProgress> MapProgress::FromJson(Ref<JsonDict> data, Ref<NameList> skipped)
{
    using namespace ProfileDataKeys;
    auto progress = quarn::New<MapProgress>();
    if (Ref<JsonDict> records = data->GetDict(quarn::Str(kRecords)))
    {
        // Going through the known names rather than the stored members fixes the record order.
        // Members with other names are left unread, without a note in `skipped`.
        for (std::size_t mode = 0; mode < kGameModeNames.size(); ++mode)
        {
            if (Ref<JsonDict> record = records->GetDict(quarn::Str(kGameModeNames[mode])))
                progress->Records->Set(std::int32_t(mode), ModeRecord::FromJson(record));
        }
    }
    if (Ref<JsonList> names = data->GetList(quarn::Str(kNewModes)))
    {
        // Repeats are kept, but only so many entries are read: the merge's
        // union looks each one up.
        const std::int32_t count = std::min(names->Count(), kMaxReadNewModes);
        if (names->Count() > count)
            NoteSkipped(skipped, quarn::Str(std::string(kNewModes) + " beyond " + std::to_string(kMaxReadNewModes)));
        for (std::int32_t i = 0; i < count; ++i)
        {
            Ref<quarn::String> name = names->GetString(i);
            const std::int32_t mode = ParseMode(name);
            if (mode >= 0)
                progress->NewModes->Add(mode);
            else
                NoteSkipped(skipped, name ? name : quarn::Str("(not a text)"));
        }
    }
    return progress;
}

void MapProgress::NoteSkipped(const Ref<NameList>& skipped, Ref<quarn::String> name)
{
    // The list can reach kMaxSkippedNames + 1 entries: 32 names, then the closing marker as entry
    // 33. Later calls return here.
    if (!skipped || skipped->Count() > kMaxSkippedNames)
        return;
    skipped->Add(skipped->Count() < kMaxSkippedNames ? name : quarn::Str("(and more)"));
}

}  // namespace Game

QUARN_DEFINE(Game::ModeRecord);
QUARN_DEFINE(Game::MapProgress);
