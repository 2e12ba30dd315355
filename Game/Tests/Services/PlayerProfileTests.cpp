// The player profile: its JSON form (golden text), what reading takes and
// skips, the merge of two copies, the weekly results' trim and achievements.

#include "Game/Services/PlayerProfile.h"
#include "Game/Tests/Services/ServicesTestSupport.h"
#include "Platform/Quarn/Text/Encoding.h"

namespace GameTests::player_profile_tests
{

using Game::JsonAccess;
using Game::JsonDict;
using Game::PlayerProfile;
using Game::TallyKind;
using quarn::Ref;
using quarn::Str;
using services::Json;

// Turns literal text into the dictionary that PlayerProfile::FromJson reads. The tests build a
// profile, write it with ToJson and compare the whole text, so the order of members and the
// absence of optional ones count as much as the values. Reading is checked the other way round,
// from hand-written JSON to counts and fields, with a list that collects the names of what was
// skipped. FromCloudBytes takes bytes and does its own parsing, so its cases do not come through
// here. Maps are read against the catalogue, which a test fills with AddMap beforehand.
Ref<JsonDict> Parse(const std::string& text)
{
    return JsonAccess::AsDict(JsonAccess::TryParse(Str(text)));
}

class PlayerProfileTest : public services::ServicesTest
{
};

TEST_F(PlayerProfileTest, ADefaultProfileWritesItsAlwaysMembersInOrder)
{
    auto profile = quarn::New<PlayerProfile>();
    EXPECT_TRUE(profile->SoundOn);
    // Text, friendsOnly, maps and weekly are absent while empty or unset, whereas hints,
    // upgradeKinds, achievements and numbers are written even when empty, and language as null.
    EXPECT_EQ(Json(profile->ToJson()),
              R"({"mode":0,"alternatePalette":false,"themeOverride":false,"skipTransitions":false,"soundOn":true,)"
              R"("legacy":true,"panelToggle":false,"hasPlayed":false,"version":"1","language":null,)"
              R"("ratedBuild":"0","ratingCounterA":0,"ratingCounterB":0,"hints":{},"upgradeKinds":{},)"
              R"("achievements":[],"numbers":[]})");
}

TEST_F(PlayerProfileTest, AFullProfileWritesEveryMemberAndReadsBackTheSame)
{
    // Reading drops maps that the catalogue lacks, so without this the round trip below would lose
    // "harbour".
    services::AddMap("harbour");
    auto profile = quarn::New<PlayerProfile>();
    profile->profileText = Str("note");
    profile->mode = 2;
    profile->ThemeOverride = true;
    // Too large for 32 bits. The JSON carries it as a string of digits, not as a number.
    profile->RatedBuild = 201709041638;
    profile->RatingCounterB = 4;
    // The false does not become the stored mark: the golden text has 1 for this hint, meaning it
    // has been shown and need not come again.
    profile->SetHintShown(Str("TipNodeB"), false);
    profile->MarkUpgradeKindSeen(TallyKind::Carriage);
    // Mode 1, score 30, second score 2, 5 days, 61 seconds. As the first result for this mode it
    // fills bests and totals alike, so 30 appears as bestScore and totalScore, and 5 as
    // bestScoreDay, mostDays and totalDays.
    profile->RecordMapResult(Str("harbour"), 1, 30, 2, 5, 61);
    // Reported without being unlocked: the flags are stored independently, and reading must not
    // derive one from the other.
    profile->GetOrCreateAchievement(Str("first"))->SetReported(true);
    profile->SetWeeklyResult(Str("w1"), 7, 3);
    profile->AddNumber(3);
    const std::string golden =
        R"({"text":"note","mode":2,"alternatePalette":false,"themeOverride":true,"skipTransitions":false,)"
        R"("soundOn":true,"legacy":true,"panelToggle":false,"hasPlayed":false,"version":"1","language":null,)"
        R"("ratedBuild":"201709041638","ratingCounterA":0,"ratingCounterB":4,"hints":{"TipNodeB":1},)"
        R"("upgradeKinds":{"Carriage":1},"maps":{"harbour":{"records":{"Mode1":{"bestScore":30,"bestScoreDay":5,)"
        R"("bestAltScore":2,"totalScore":30,"mostDays":5,"totalDays":5,"totalSeconds":61}},"newModes":[]}},)"
        R"("achievements":[{"id":"first","unlocked":false,"resetMark":false,"reported":true}],)"
        R"("weekly":{"w1":{"score":7,"timeValue":3}},"numbers":[3]})";
    EXPECT_EQ(Json(profile->ToJson()), golden);
    Ref<PlayerProfile> back = PlayerProfile::FromJson(Parse(golden));
    EXPECT_TRUE(back->HasPlayed) << "map progress implies play";
    // Reading turned the golden text's false into true because maps are present. Setting it back
    // lets the rest be compared as one string.
    back->HasPlayed = false;
    EXPECT_EQ(Json(back->ToJson()), golden);
}

TEST_F(PlayerProfileTest, TheFriendsOnlyFlagIsWrittenOnlyWhenSetAndReadBack)
{
    auto profile = quarn::New<PlayerProfile>();
    profile->FriendsOnly = true;
    const std::string json = Json(profile->ToJson());
    // Both neighbours are part of the searched text, so the member's position is checked along
    // with its value.
    EXPECT_NE(json.find(R"("panelToggle":false,"friendsOnly":true,"hasPlayed")"), std::string::npos) << json;
    EXPECT_TRUE(PlayerProfile::FromJson(Parse(json))->FriendsOnly);
    EXPECT_FALSE(PlayerProfile::FromJson(Parse(R"({"friendsOnly":false})"))->FriendsOnly);
    EXPECT_FALSE(PlayerProfile::FromJson(Parse("{}"))->FriendsOnly);

    // Through the store: set, saved, and read by the next run.
    Ref<Game::ProfileStore> store = Restart();
    EXPECT_FALSE(store->GetFriendsOnly());
    store->SetFriendsOnly(true);
    store->SaveProfile();
    // Restart stands for the next run, so the flag can come back just through what SaveProfile
    // wrote.
    EXPECT_TRUE(Restart()->GetFriendsOnly());
}

TEST_F(PlayerProfileTest, ReadingTakesOnlyWhatItKnows)
{
    services::AddMap("known");
    struct Row
    {
        const char* name;
        const char* json;
        // A plain function pointer is enough, since the lambdas capture nothing, and it lets each
        // row read a different field as text.
        std::string (*read)(const Ref<PlayerProfile>&);
        const char* expected;
    };
    // Where the outcome is easy to misread: "12ab" gives 0, not the leading 12. DropHint counts
    // although its mark is 0, so the key decides and not the value. The "11" is two results side
    // by side, one map kept and HasPlayed true. For soundOn, a value of the wrong type reads as
    // false, but a missing member leaves the default true.
    const Row rows[] = {
        {"a rated build of digits", R"({"ratedBuild":"123"})",
         [](const Ref<PlayerProfile>& p) { return std::to_string(p->RatedBuild); }, "123"},
        {"a rated build of letters", R"({"ratedBuild":"12ab"})",
         [](const Ref<PlayerProfile>& p) { return std::to_string(p->RatedBuild); }, "0"},
        {"numbers stay as listed", R"({"numbers":[3,3]})",
         [](const Ref<PlayerProfile>& p) { return std::to_string(p->numbers->Count()); }, "2"},
        {"only the tracked hint keys", R"({"hints":{"TipNodeA":1,"Stranger":1,"DropHint":0}})",
         [](const Ref<PlayerProfile>& p) { return std::to_string(p->hints->Count()); }, "2"},
        {"only kinds 2, 3, 1, 6, 7, 8", R"({"upgradeKinds":{"None":1,"Locomotive":1,"Bridge":1,"Interchange":0}})",
         [](const Ref<PlayerProfile>& p) { return std::to_string(p->upgradeKinds->Count()); }, "2"},
        {"maps only of the catalogue", R"({"maps":{"known":{},"gone":{}}})",
         [](const Ref<PlayerProfile>& p) { return std::to_string(p->maps->Count()) + std::to_string(p->HasPlayed); },
         "11"},
        {"a wrongly typed option reads false", R"({"soundOn":"yes"})",
         [](const Ref<PlayerProfile>& p) { return std::to_string(p->SoundOn); }, "0"},
        {"a missing option keeps its default", R"({})",
         [](const Ref<PlayerProfile>& p) { return std::to_string(p->SoundOn); }, "1"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.read(PlayerProfile::FromJson(Parse(row.json))), row.expected) << row.name;

    auto skipped = quarn::New<PlayerProfile::NameList>();
    Ref<PlayerProfile> profile = PlayerProfile::FromJson(
        Parse(R"({"weekly":{"a":{"score":1},"b":5},"maps":{"known":{"newModes":["X"]}}})"), skipped);
    EXPECT_EQ(profile->weekly->Count(), 1) << "a weekly member that is no object is skipped";
    // The JSON gave "a" no timeValue; -1 marks that, so it can be told from a real 0.
    EXPECT_EQ(profile->GetWeeklyResult(Str("a"))->TimeValue, -1);
    // One entry for the weekly member "b" and one for the unknown mode "X".
    EXPECT_EQ(skipped->Count(), 2);
    // 9999999999 exceeds the 32-bit maximum of 2147483647. FromJson lets the exception out, while
    // FromCloudBytes below turns the same text into null.
    EXPECT_TRUE(Raises<quarn::OverflowException>([] { PlayerProfile::FromJson(Parse(R"({"mode":9999999999})")); }));

    // Three ways to fail: valid JSON that is no object, text cut off in the middle, and an object
    // with a number out of range. The last line reads a good copy, so that a null for everything
    // would not pass.
    EXPECT_FALSE(PlayerProfile::FromCloudBytes(quarn::Encoding::get_UTF8()->GetBytes(Str("[1]"))));
    EXPECT_FALSE(PlayerProfile::FromCloudBytes(quarn::Encoding::get_UTF8()->GetBytes(Str("{\"mode\":"))));
    EXPECT_FALSE(PlayerProfile::FromCloudBytes(quarn::Encoding::get_UTF8()->GetBytes(Str(R"({"mode":9999999999})"))))
        << "never throws";
    EXPECT_EQ(PlayerProfile::FromCloudBytes(quarn::Encoding::get_UTF8()->GetBytes(Str(R"({"mode":2})")))->mode, 2);
}

// A JSON list of `count` items made by `item` (its index in, its text out).
std::string HostileList(std::int32_t count, std::string (*item)(std::int32_t))
{
    // The comma goes before each item but the first, so three numbers give "[0,1,2]" and a count
    // of 0 gives "[]".
    std::string text = "[";
    for (std::int32_t i = 0; i < count; ++i)
        text += (i == 0 ? "" : ",") + item(i);
    return text + "]";
}

TEST_F(PlayerProfileTest, HostileListsAreCutAtTheirBoundsAndNamedOnce)
{
    services::AddMap("known");
    // Weekly results are an object, not a list, so they need their own builder. The keys w0, w1
    // and so on differ, or repeated keys would collapse and the bound would not be reached.
    auto weekly = [](std::int32_t count) {
        std::string text = "{";
        for (std::int32_t i = 0; i < count; ++i)
            text += (i == 0 ? "\"w" : ",\"w") + std::to_string(i) + R"(":{"score":1})";
        return text + "}";
    };
    struct Row
    {
        const char* name;
        // Owned strings here, because the texts are assembled at run time.
        std::string json;
        std::int32_t (*count)(const Ref<PlayerProfile>&);
        std::int32_t expected;
        std::vector<std::string> skipped;
    };
    // Numbers are tried at the bound and beyond it: 4096 items leave no note, 4101 leave one note
    // and not five. The notes spell the bounds out, so changing a constant means changing its text
    // here. Achievements without a usable id are dropped without a note. The 200 mode names are
    // just two different ones, yet 64 are kept, so reading does not remove repeats. The 256 for
    // weekly results is a limit on reading, apart from the seven that SetWeeklyResult keeps.
    const std::vector<Row> rows = {
        {"numbers beyond the bound",
         R"({"numbers":)" +
             HostileList(PlayerProfile::kMaxReadNumbers + 5, [](std::int32_t i) { return std::to_string(i); }) + "}",
         [](const Ref<PlayerProfile>& p) { return p->numbers->Count(); },
         PlayerProfile::kMaxReadNumbers,
         {"numbers beyond 4096"}},
        {"numbers at the bound",
         R"({"numbers":)" +
             HostileList(PlayerProfile::kMaxReadNumbers, [](std::int32_t i) { return std::to_string(i); }) + "}",
         [](const Ref<PlayerProfile>& p) { return p->numbers->Count(); },
         PlayerProfile::kMaxReadNumbers,
         {}},
        {"achievements beyond the bound",
         R"({"achievements":)" +
             HostileList(PlayerProfile::kMaxReadAchievements + 1,
                         [](std::int32_t i) { return R"({"id":"a)" + std::to_string(i) + R"(","unlocked":true})"; }) +
             "}",
         [](const Ref<PlayerProfile>& p) { return p->achievements->Count(); },
         PlayerProfile::kMaxReadAchievements,
         {"achievements beyond 1024"}},
        {"achievements without an id",
         R"({"achievements":[{"unlocked":true},{"id":""},{"id":"a"},7]})",
         [](const Ref<PlayerProfile>& p) { return p->achievements->Count(); },
         1,
         {}},
        {"weekly results beyond the bound",
         R"({"weekly":)" + weekly(PlayerProfile::kMaxReadWeeklyResults + 10) + "}",
         [](const Ref<PlayerProfile>& p) { return p->weekly->Count(); },
         PlayerProfile::kMaxReadWeeklyResults,
         {"weekly beyond 256"}},
        {"new modes beyond the bound (repeats kept)",
         R"({"maps":{"known":{"newModes":)" +
             HostileList(200, [](std::int32_t i) { return std::string(i % 2 ? "\"Mode1\"" : "\"Mode2\""); }) + "}}}",
         [](const Ref<PlayerProfile>& p) { return p->GetOrCreateMapProgress(Str("known"))->NewModes->Count(); },
         Game::MapProgress::kMaxReadNewModes,
         {"newModes beyond 64"}},
    };
    for (const Row& row : rows)
    {
        auto skipped = quarn::New<PlayerProfile::NameList>();
        Ref<PlayerProfile> profile = PlayerProfile::FromJson(Parse(row.json), skipped);
        // Has to stop the test on null, as the row's count function uses the profile at once.
        ASSERT_TRUE(profile) << row.name;
        EXPECT_EQ(row.count(profile), row.expected) << row.name;
        std::vector<std::string> names;
        for (const Ref<quarn::String>& name : *skipped)
            names.push_back(Utf8(name));
        // Compares the whole list, so a second note or an unexpected name fails as well.
        EXPECT_EQ(names, row.skipped) << row.name;
    }

    // Unknown names are listed up to the bound, then once "(and more)".
    auto skipped = quarn::New<PlayerProfile::NameList>();
    PlayerProfile::FromJson(Parse(R"({"maps":{"known":{"newModes":)" +
                                  HostileList(100, [](std::int32_t i) { return "\"x" + std::to_string(i) + "\""; }) +
                                  "}}}"),
                            skipped);
    // The 100 unknown names x0 to x99 pass the bound of 64 modes too, but the list still ends at
    // kMaxSkippedNames plus one marker, whose index is therefore kMaxSkippedNames.
    ASSERT_EQ(skipped->Count(), Game::MapProgress::kMaxSkippedNames + 1);
    EXPECT_EQ(Utf8((*skipped)[Game::MapProgress::kMaxSkippedNames]), "(and more)");

    // A cloud copy with cut lists is read, and says so in one line whose
    // long names are shortened.
    LogCapture log;
    const std::string longKey(5000, 'k');
    // Two faults in one copy: one number too many, and a weekly member that is no object, whose
    // 5000-character key lands among the skipped names.
    const std::string cloud =
        R"({"numbers":)" +
        HostileList(PlayerProfile::kMaxReadNumbers + 1, [](std::int32_t i) { return std::to_string(i); }) +
        R"(,"weekly":{")" + longKey + R"(":3}})";
    Ref<PlayerProfile> copy = PlayerProfile::FromCloudBytes(quarn::Encoding::get_UTF8()->GetBytes(Str(cloud)));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->numbers->Count(), PlayerProfile::kMaxReadNumbers);
    ASSERT_EQ(log.Lines().size(), 1u);
    // The note on the numbers comes first, then the key cut to 48 characters and three dots.
    // Together with the limit of 200 below, this keeps text from a cloud copy from flooding the
    // log.
    EXPECT_NE(log.Lines()[0].text.find("numbers beyond 4096, " + longKey.substr(0, 48) + "..."), std::string::npos)
        << log.Lines()[0].text;
    EXPECT_LT(log.Lines()[0].text.size(), 200u);
}

TEST_F(PlayerProfileTest, MergeTakesTheOthersOptionsAndKeepsMaximaAndUnions)
{
    auto mine = quarn::New<PlayerProfile>();
    mine->mode = 2;
    mine->ThemeOverride = true;
    mine->RatingCounterA = 9;
    mine->SetHintShown(Str("TipNodeA"), false);
    mine->GetOrCreateAchievement(Str("a"))->SetReported(true);
    mine->AddNumber(1);
    mine->profileText = Str("mine");
    mine->FriendsOnly = true;
    auto theirs = quarn::New<PlayerProfile>();
    theirs->RatingCounterA = 3;
    theirs->RatingCounterB = 5;
    // True stores the mark that asks for the hint again. Mine has already shown it, and the merge
    // must not bring it back.
    theirs->SetHintShown(Str("TipNodeA"), true);
    theirs->SetHintShown(Str("TipNodeC"), false);
    theirs->GetOrCreateAchievement(Str("a"))->SetUnlocked(true, false);
    theirs->GetOrCreateAchievement(Str("b"))->SetReported(true);
    theirs->AddNumber(1);
    theirs->AddNumber(2);
    // No map "m" is added to the catalogue here, yet the merge carries its record over, unlike
    // reading from JSON, which drops unknown maps.
    theirs->RecordMapResult(Str("m"), 0, 4, 0, 1, 1);
    // Changes mine. Options come from the argument, so the profile whose settings should win is
    // the one passed in.
    mine->MergeFrom(theirs);
    EXPECT_EQ(mine->mode, 0) << "taken even when the other's is the default";
    EXPECT_FALSE(mine->ThemeOverride);
    EXPECT_FALSE(mine->FriendsOnly);
    // The larger counter wins on each side: 9 against 3 stays 9, and 0 against 5 becomes 5.
    EXPECT_EQ(mine->RatingCounterA, 9);
    EXPECT_EQ(mine->RatingCounterB, 5);
    EXPECT_FALSE(mine->ShouldShowHint(Str("TipNodeA"))) << "a false mark is never copied";
    EXPECT_FALSE(mine->ShouldShowHint(Str("TipNodeC")));
    // The two flags of "a" come from different sides: unlocked from theirs, reported from mine.
    EXPECT_TRUE(mine->FindAchievement(Str("a"))->IsUnlocked(true));
    EXPECT_TRUE(mine->FindAchievement(Str("a"))->IsReported());
    EXPECT_FALSE(mine->FindAchievement(Str("b"))->IsReported()) << "reported stays local";
    // Mine had 1, theirs 1 and 2; the shared 1 is not added again.
    EXPECT_EQ(mine->numbers->Count(), 2);
    EXPECT_EQ(mine->GetOrCreateMapProgress(Str("m"))->GetRecord(0)->BestScore, 4);
    // Neither side set this flag. Recording a result does not set it either, as the golden text
    // above shows, so the merge derives it from the map progress.
    EXPECT_TRUE(mine->HasPlayed);
    EXPECT_EQ(Utf8(mine->profileText), "mine");
}

TEST_F(PlayerProfileTest, AnEighthWeeklyResultRemovesTheLowestKey)
{
    auto profile = quarn::New<PlayerProfile>();
    for (const char* key : {"w2", "w3", "w4", "w5", "w6", "w7", "w8"})
        profile->SetWeeklyResult(Str(key), 1, 1);
    // Seven keys are kept. The new one is stored first and the lowest of the eight is then
    // removed, which here is w1 itself, whatever its score.
    profile->SetWeeklyResult(Str("w1"), 9, 9);
    EXPECT_EQ(profile->weekly->Count(), 7);
    EXPECT_FALSE(profile->GetWeeklyResult(Str("w1"))) << "the new lowest removes itself";
    profile->SetWeeklyResult(Str("w9"), 9, 9);
    EXPECT_EQ(profile->weekly->Count(), 7);
    EXPECT_TRUE(profile->GetWeeklyResult(Str("w9")));
    EXPECT_FALSE(profile->GetWeeklyResult(Str("w2"))) << "the new highest removes the lowest of the others";

    auto other = quarn::New<PlayerProfile>();
    // Both keys exist on both sides, so nothing is trimmed and the higher score decides: 9 beats 4
    // for w9, and 5 beats 1 for w8.
    other->SetWeeklyResult(Str("w9"), 4, 1);
    other->SetWeeklyResult(Str("w8"), 5, 2);
    profile->MergeFrom(other);
    EXPECT_EQ(profile->GetWeeklyResult(Str("w9"))->Score, 9);
    EXPECT_EQ(profile->GetWeeklyResult(Str("w8"))->Score, 5);
}

TEST_F(PlayerProfileTest, CompletingAnAchievementUnlocksItsMapsAndReportsOnce)
{
    // Made before anything is completed, because the store reports through the current platform
    // object and is never handed one.
    auto platform = quarn::New<services::RecordingPlatform>();
    Ref<Game::MapDefinition> locked = services::AddMap("locked");
    // The index is the mode, so mode 1 of this map waits for "gold". The other map waits for
    // "silver" and shows that completing "gold" marks just the maps that list it.
    locked->unlockLists[1]->Add(Str("gold"));
    Ref<Game::MapDefinition> other = services::AddMap("other");
    other->unlockLists[1]->Add(Str("silver"));
    Ref<Game::ProfileStore> store = Game::ProfileStore::GetInstance();
    EXPECT_FALSE(locked->CheckEntry(1));
    EXPECT_TRUE(locked->CheckEntry(0)) << "an empty list is open";

    store->CompleteAchievement(Str("gold"), true, false);
    EXPECT_TRUE(store->IsAchievementComplete(Str("gold"), false));
    EXPECT_TRUE(locked->CheckEntry(1));
    EXPECT_TRUE(store->GetOrCreateEntry(Str("locked"))->IsModeNew(1));
    EXPECT_FALSE(store->GetOrCreateEntry(Str("other"))->IsModeNew(1));
    EXPECT_EQ(platform->reports, 1);
    EXPECT_TRUE(store->FindAchievement(Str("gold"))->IsReported());

    // Complete and not noticed: no marks change, nothing unlocks, no report.
    store->GetOrCreateEntry(Str("locked"))->SetModeNew(1, false);
    store->CompleteAchievement(Str("gold"), true, false);
    EXPECT_FALSE(store->GetOrCreateEntry(Str("locked"))->IsModeNew(1));
    EXPECT_EQ(platform->reports, 1);
    // ... but still reported while the service has not confirmed it.
    store->FindAchievement(Str("gold"))->SetReported(false);
    store->CompleteAchievement(Str("gold"), true, false);
    EXPECT_EQ(platform->reports, 2);
    EXPECT_FALSE(store->GetOrCreateEntry(Str("locked"))->IsModeNew(1));

    store->ResetProgress();
    // After the reset the second argument decides: with true, an achievement earned before the
    // reset still counts; with false it has to be earned again.
    EXPECT_FALSE(store->IsAchievementComplete(Str("gold"), false)) << "earned before the reset only";
    EXPECT_TRUE(store->IsAchievementComplete(Str("gold"), true));
    // The last argument asks for a quiet completion, which does not lift the reset mark, so the
    // answer for false stays no.
    store->CompleteAchievement(Str("gold"), false, true);
    EXPECT_FALSE(store->IsAchievementComplete(Str("gold"), false)) << "quiet keeps the mark";
    store->ResetAchievements();
    // ResetAchievements goes further than ResetProgress: even the earlier unlock is gone.
    EXPECT_FALSE(store->IsAchievementComplete(Str("gold"), true));
}

}  // namespace GameTests::player_profile_tests
