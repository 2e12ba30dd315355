// The profile's records of results: a map's progress (ModeRecord per mode,
// the new-mode flags) and a weekly board's ScoreRecord, with their JSON.

#include <limits>

#include "Game/App/Json/JsonAccess.h"
#include "Game/Hud/MapProgress.h"
#include "Game/Hud/ScoreRecord.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::map_progress_tests
{

using Game::JsonAccess;
using Game::JsonDict;
using Game::MapProgress;
using Game::ModeRecord;
using Game::ScoreRecord;
using quarn::Ref;

// The tests change records through their own methods and compare them as text, which checks all
// the values at once. Parse turns JSON text into the tree that the FromJson functions take, Json
// writes a ToJson tree back to text, and Values flattens a ModeRecord. Round trips go through the
// text and not just the tree, so writing and reading are checked together. Defaults differ by
// origin: a record made in code starts its day at 0, while one read without a day gets -1.
Ref<JsonDict> Parse(const char* text)
{
    return JsonAccess::AsDict(JsonAccess::TryParse(quarn::Str(text)));
}

std::string Json(const Ref<quarn::Object>& tree)
{
    return Utf8(JsonAccess::Serialize(tree));
}

// The order is best score, its day, best alt score, total score, most days, total days, total
// seconds, the same as in the JSON. The expected strings below depend on it.
std::string Values(const Ref<ModeRecord>& r)
{
    return std::to_string(r->BestScore) + "," + std::to_string(r->BestScoreDay) + "," +
           std::to_string(r->BestAltScore) + "," + std::to_string(r->TotalScore) + "," + std::to_string(r->MostDays) +
           "," + std::to_string(r->TotalDays) + "," + std::to_string(r->TotalSeconds);
}

TEST(ModeRecord, AResultRaisesTheBestOnlyWhenGreaterAndAddsTheTotals)
{
    auto record = quarn::New<ModeRecord>();
    // The arguments are score, alt score, days and seconds, as the expected text shows: the 3
    // becomes the day of the best, the most days and the total days.
    record->AddResult(10, 4, 3, 60);
    EXPECT_EQ(Values(record), "10,3,4,10,3,3,60");
    record->AddResult(10, 2, 9, 30);
    EXPECT_EQ(Values(record), "10,3,4,20,9,12,90") << "an equal score keeps the day of the best";
    // The day belongs to the best score and not to the longest game: it becomes 5 while the most
    // days stay 9. The totals are 10+10+12 = 32 and 3+9+5 = 17.
    record->AddResult(12, 1, 5, 10);
    EXPECT_EQ(Values(record), "12,5,4,32,9,17,100");

    const std::int32_t top = std::numeric_limits<std::int32_t>::max();
    // One below the limit, so adding 5 would overflow a 32-bit integer; the seconds start at the
    // limit itself.
    record->TotalScore = top - 1;
    record->TotalSeconds = top;
    record->AddResult(5, 0, 1, 7);
    EXPECT_EQ(record->TotalScore, top) << "totals saturate";
    EXPECT_EQ(record->TotalSeconds, top);
    record->Clear();
    EXPECT_EQ(Values(record), "0,0,0,0,0,0,0");
}

TEST(ModeRecord, MergeTakesEachMaximumAndJsonKeepsTheSevenValues)
{
    auto a = quarn::New<ModeRecord>();
    a->BestScore = 10;
    a->TotalScore = 100;
    auto b = quarn::New<ModeRecord>();
    b->BestScore = 12;
    b->TotalScore = 50;
    // Each field is merged on its own, so the result can mix both records: 12 from b, 100 from a.
    // A sum would have made the total 150.
    a->MergeMax(b);
    EXPECT_EQ(a->BestScore, 12);
    EXPECT_EQ(a->TotalScore, 100) << "maxima, not sums";

    a->BestScoreDay = 7;
    a->TotalSeconds = 99;
    EXPECT_EQ(Json(a->ToJson()), R"({"bestScore":12,"bestScoreDay":7,"bestAltScore":0,"totalScore":100,)"
                                 R"("mostDays":0,"totalDays":0,"totalSeconds":99})");
    EXPECT_EQ(Values(ModeRecord::FromJson(Parse(Json(a->ToJson()).c_str()))), Values(a));
    EXPECT_EQ(Values(ModeRecord::FromJson(Parse(R"({"bestScore":3})"))), "3,-1,0,0,0,0,0") << "no day: -1";
    // 3000000000 does not fit in 32 bits. Reading raises here, whereas AddResult caps its totals.
    EXPECT_TRUE(Raises<quarn::OverflowException>([] { ModeRecord::FromJson(Parse(R"({"totalScore":3000000000})")); }));
}

TEST(MapProgress, RecordsAreMadeOnFirstUseAndNewModesAreASetOnWrite)
{
    auto progress = quarn::New<MapProgress>();
    // With no record made the "records" key is left out, but the empty list of new modes is still
    // written.
    EXPECT_EQ(Json(progress->ToJson()), R"({"newModes":[]})");
    // Asking for a record creates it, so even a read adds an entry to Records.
    EXPECT_EQ(Values(progress->GetRecord(1)), "0,0,0,0,0,0,0") << "a made record's day is 0";
    progress->GetRecord(1)->AddResult(5, 1, 2, 3);
    EXPECT_EQ(progress->GetRecord(1)->BestScore, 5) << "the same record again";
    progress->SetModeNew(2, true);
    progress->SetModeNew(2, true);
    progress->SetModeNew(0, true);
    EXPECT_EQ(progress->NewModes->Count(), 2);
    EXPECT_TRUE(progress->IsModeNew(2));
    // The new modes keep the order in which they were set, 2 before 0, and the repeated 2 appears
    // once.
    EXPECT_EQ(Json(progress->ToJson()),
              R"({"records":{"Mode1":{"bestScore":5,"bestScoreDay":2,"bestAltScore":1,"totalScore":5,)"
              R"("mostDays":2,"totalDays":2,"totalSeconds":3}},"newModes":["Mode2","Mode0"]})");
    progress->ClearRecords();
    EXPECT_EQ(Values(progress->GetRecord(1)), "0,0,0,0,0,0,0");
    EXPECT_EQ(progress->Records->Count(), 1) << "cleared records stay";
}

TEST(MapProgress, ReadingTakesKnownModesKeepsRepeatsAndSkipsUnknownNames)
{
    // Three entries here fit no mode: "Other", "Nope" and the 4. The list ends with a count of 2,
    // so not each of them is noted.
    auto skipped = quarn::New<MapProgress::NameList>();
    Ref<MapProgress> progress = MapProgress::FromJson(
        Parse(R"({"records":{"Mode2":{"bestScore":9},"Other":{"bestScore":1}},"newModes":["Mode1","Mode1","Nope",4]})"),
        skipped);
    EXPECT_EQ(progress->Records->Count(), 1);
    EXPECT_EQ(progress->GetRecord(2)->BestScore, 9);
    EXPECT_EQ(progress->NewModes->Count(), 2) << "a name listed twice gives two entries";
    EXPECT_EQ(skipped->Count(), 2) << "an unknown name and a non-text are skipped, not fatal";
    // Since reading can leave a mode listed twice, clearing has to remove every match; stopping at
    // the first would leave the mode new.
    progress->SetModeNew(1, false);
    EXPECT_EQ(progress->NewModes->Count(), 0) << "one clear removes both";

    auto other = quarn::New<MapProgress>();
    other->GetRecord(2)->BestScore = 4;
    other->GetRecord(2)->TotalScore = 40;
    other->SetModeNew(0, true);
    // The best stays 9 against 4, the total goes from 0 to 40, and mode 0 joins the new modes.
    progress->MergeFrom(other);
    EXPECT_EQ(progress->GetRecord(2)->BestScore, 9);
    EXPECT_EQ(progress->GetRecord(2)->TotalScore, 40);
    EXPECT_TRUE(progress->IsModeNew(0));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { MapProgress::FromJson(nullptr); }));
}

TEST(ScoreRecord, KeepsTheBetterPairAndReadsItsDefaults)
{
    struct Row
    {
        std::int32_t score, time, otherScore, otherTime, keptScore, keptTime;
    };
    // The score alone decides: on a tie the own time 100 stays against 7, and a lower score loses
    // even with the larger time 200. When the other score wins, its time comes with it.
    for (const Row& row : {Row{5, 100, 5, 7, 5, 100}, Row{5, 100, 6, 7, 6, 7}, Row{5, 100, 4, 200, 5, 100}})
    {
        auto record = quarn::New<ScoreRecord>(row.score, row.time);
        // Comparing raw pointers shows that the record itself is changed and returned, not a new
        // one.
        EXPECT_EQ(record->KeepBetter(quarn::New<ScoreRecord>(row.otherScore, row.otherTime)).Get(), record.Get());
        EXPECT_EQ(record->Score, row.keptScore);
        EXPECT_EQ(record->TimeValue, row.keptTime);
    }
    Ref<ScoreRecord> empty = ScoreRecord::FromJson(Parse("{}"));
    EXPECT_EQ(empty->Score, 0);
    EXPECT_EQ(empty->TimeValue, -1);
    auto record = quarn::New<ScoreRecord>(12, 3);
    EXPECT_EQ(Json(record->ToJson()), R"({"score":12,"timeValue":3})");
    Ref<ScoreRecord> back = ScoreRecord::FromJson(Parse(Json(record->ToJson()).c_str()));
    EXPECT_EQ(back->Score, 12);
    EXPECT_EQ(back->TimeValue, 3);
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { record->KeepBetter(nullptr); }));
}

}  // namespace GameTests::map_progress_tests
