// A map's entries: its score boards by game mode made from the board base
// name (ids, titles, none for mode 1 or without a name, read back from the
// asset), whether an index is open for the player's achievements, and the
// sentence that names what opens it, in a small English table.

#include <string>
#include <vector>

#include "Game/App/Data/AchievementCatalogue.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/MapTestSupport.h"

namespace GameTests::map_entry_tests
{

using namespace map_test_support;
using Game::AchievementCatalogue;
using Game::AchievementDef;
using Game::AchievementKind;
using Game::MapCatalog;
using Game::MapLeaderboard;

// Each row builds its own map, so a board made for one row cannot answer for the next. The board
// is then read two ways, through its own getters and through the map's id and name getters, and
// both must agree. Modes outside 0 to 2, here 3 and -1, give a null board rather than an
// exception.
TEST(MapEntries, ScoreBoardsByModeFromTheBaseName)
{
    struct Row
    {
        // A null name is passed on as a null string, not as an empty one.
        const char* baseName;  // nullptr: the map names no boards
        std::int32_t mode;
        const char* id;     // nullptr: no board
        const char* title;  // nullptr: no board
    };
    // The id is the name in lower case with spaces turned to underscores and other punctuation
    // dropped: "St. John's Wood" loses its full stop and apostrophe and becomes "st_johns_wood".
    // Mode 2 adds "_expert" to the id and " (Expert)" to the title, which otherwise keeps the name
    // as written.
    const Row rows[] = {
        {"Harbour Town", 0, "harbour_town", "Harbour Town"},
        {"Harbour Town", 1, nullptr, nullptr},
        {"Harbour Town", 2, "harbour_town_expert", "Harbour Town (Expert)"},
        {"St. John's Wood", 0, "st_johns_wood", "St. John's Wood"},
        {"St. John's Wood", 2, "st_johns_wood_expert", "St. John's Wood (Expert)"},
        {"Harbour Town", 3, nullptr, nullptr},
        {"Harbour Town", -1, nullptr, nullptr},
        {nullptr, 0, nullptr, nullptr},
        {nullptr, 2, nullptr, nullptr},
    };
    for (const Row& row : rows)
    {
        const std::string name =
            std::string(row.baseName ? row.baseName : "<none>") + ", mode " + std::to_string(row.mode);
        auto map = New<MapDefinition>();
        map->id = S("harbour-town");
        map->leaderboardName = row.baseName ? S(row.baseName) : nullptr;
        map->FinishLoading();
        Ref<MapLeaderboard> board = map->GetLeaderboard(row.mode);
        // An ASSERT, because the lines below dereference the board. Rows without a board leave the
        // loop body right after it, since their id and title are null and must not reach the
        // string comparisons.
        ASSERT_EQ(bool(board), row.id != nullptr) << name;
        if (!board)
            continue;
        EXPECT_EQ(Utf8(board->GetId()), row.id) << name;
        EXPECT_EQ(Utf8(board->GetTitle()), row.title) << name;
        // The map id keeps its hyphen while the board id has an underscore, so this shows that the
        // board carries the map's own id and not one derived from the name.
        EXPECT_EQ(Utf8(board->GetMapId()), "harbour-town") << name;
        EXPECT_EQ(board->GetMode(), row.mode) << name;
        EXPECT_EQ(Utf8(map->GetLeaderboardId(row.mode)), row.id) << name;
        EXPECT_EQ(Utf8(map->GetLeaderboardName(row.mode)), row.title) << name;
    }
}

// Here the map comes out of the reader and the test makes no FinishLoading call, so the boards
// have to be there as a result of Read itself.
TEST(MapEntries, AReadMapHasItsBoards)
{
    EngineDouble::Reset();
    InstallCatalogues();
    Ref<MapDefinition> read = MapDefinition::Read(ReaderOver(AssetBytes(SampleMap())));
    // Guards the dereferences below: without a board for mode 0 the test ends here instead of
    // reading through null.
    ASSERT_TRUE(read->GetLeaderboard(0));
    EXPECT_EQ(Utf8(read->GetLeaderboard(0)->GetId()), "harbour_town");
    EXPECT_EQ(Utf8(read->GetLeaderboard(2)->GetTitle()), "Harbour Town (Expert)");
    EXPECT_FALSE(read->GetLeaderboard(1));
    // The catalogue is a singleton that outlives the test, so it is dropped before the next test
    // can find it filled.
    Game::TrainSetCatalogue::ResetInstance();
    EngineDouble::Reset();
}

// The query hook takes a plain function, which can carry no state, so the ids held in the current
// row are handed to HeldForTest through this variable.
std::vector<std::string> s_HeldAchievements;

// Stands in for the profile's query. It compares byte for byte, so "Thousand" does not count as
// "thousand"; an empty list means that nothing is held.
bool HeldForTest(Ref<quarn::String> achievementId)
{
    for (const std::string& held : s_HeldAchievements)
        if (Utf8(achievementId) == held)
            return true;
    return false;
}

// One held id out of the list is enough: with "week-1" and "thousand" asked for and just
// "thousand" held, the first id fails, the second matches and the index is open. An empty list is
// open even with no query installed, while a list with ids stays closed then.
TEST(MapEntries, AnIndexIsOpenWithoutConditionsOrWithOneHeldAchievement)
{
    // The hook is global, so its value is kept and put back after the loop. The checks in between
    // are EXPECTs, which do not leave the test on failure; an ASSERT there would return before the
    // hook is restored.
    const Game::AchievementHeldQuery installed = Game::g_AchievementHeldQuery;
    struct Row
    {
        const char* name;
        std::vector<std::string> list;
        std::vector<std::string> held;
        bool query;  // the profile's query installed
        bool open;
    };
    // The last row holds exactly the id it asks for and still expects a closed index, because the
    // null query is what decides. The first row has a null query too, but nothing to ask it.
    const std::vector<Row> rows = {
        {"no conditions, a new profile", {}, {}, false, true},
        {"no conditions", {}, {}, true, true},
        {"one of two held", {"week-1", "thousand"}, {"thousand"}, true, true},
        {"none held", {"week-1", "thousand"}, {"other"}, true, false},
        {"compared exactly", {"thousand"}, {"Thousand"}, true, false},
        {"without the profile nothing is held", {"thousand"}, {"thousand"}, false, false},
    };
    for (const Row& row : rows)
    {
        auto map = New<MapDefinition>();
        // The conditions go to index 1 alone, which lets the check of index 0 below prove that the
        // lists are separate.
        for (const std::string& id : row.list)
            map->unlockLists[1]->Add(S(id));
        s_HeldAchievements = row.held;
        Game::g_AchievementHeldQuery = row.query ? &HeldForTest : nullptr;
        EXPECT_EQ(map->CheckEntry(1), row.open) << row.name;
        EXPECT_TRUE(map->CheckEntry(0)) << row.name << ": the other indices have no conditions";
    }
    Game::g_AchievementHeldQuery = installed;
    s_HeldAchievements.clear();
    // Indices 0 to 2 exist, so 3 is the first one out of range; it must raise and not count as an
    // index without conditions.
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([] { New<MapDefinition>()->CheckEntry(3); }));
}

// The texts of the unlock sentences, three maps in the catalogue and five
// achievements of them.
class UnlockSentence : public ::testing::Test
{
protected:
    // The three map names take ids 9001 to 9003. They share one table with the sentences, so the
    // range must stay clear of the TextId values used in SetUp.
    static constexpr std::int32_t kFirstNameText = 9001;

    void SetUp() override
    {
        auto locale = New<Game::LocaleInfo>(S("en"));
        // Each sentence comes in two forms: one with {Cities} for a list of map names, one with
        // {City} for the map being asked. ListOr and ListLastOr hold the same text, so a joined
        // result does not show which of them was used.
        const std::vector<std::pair<Game::TextId, const char*>> texts = {
            {Game::TextId::UnlockPassengers, "Carry {Passengers} passengers in {Cities} to unlock."},
            {Game::TextId::UnlockPassengersHere, "Carry {Passengers} passengers in {City} to unlock this mode."},
            {Game::TextId::UnlockWeek, "Reach week {Week} in {Cities} to unlock."},
            {Game::TextId::UnlockWeekHere, "Reach week {Week} in {City} to unlock this mode."},
            {Game::TextId::UnlockDays, "Keep {Cities} running for {Day} days to unlock."},
            {Game::TextId::UnlockDaysHere, "Keep {City} running for {Day} days to unlock this mode."},
            {Game::TextId::ListComma, "{First}, {Second}"},
            {Game::TextId::ListOr, "{First} or {Second}"},
            {Game::TextId::ListLastOr, "{First} or {Second}"},
        };
        for (const auto& [id, text] : texts)
            SetText(locale, static_cast<std::int32_t>(id), text);
        const char* const names[] = {"Vessmouth", "Saltmere", "Ambrevale"};
        const char* const ids[] = {"vessmouth", "saltmere", "ambrevale"};
        // Both catalogues are reset before they are filled, so that entries left by an earlier
        // test cannot be found by these ids.
        MapCatalog::ResetInstance();
        for (std::int32_t i = 0; i < 3; ++i)
        {
            // A map holds just the number of its name; the name is found through the current
            // locale, so text and map must use the same id.
            SetText(locale, kFirstNameText + i, names[i]);
            auto map = New<MapDefinition>();
            map->id = S(ids[i]);
            map->nameTextId = kFirstNameText + i;
            MapCatalog::GetInstance()->allMaps->Add(map);
        }
        Ref<Game::LocalisationManager> manager = Game::LocalisationManager::GetInstance();
        // The manager outlives the fixture, so the locale it had is kept for TearDown.
        m_Previous = manager->current;
        manager->current = locale;

        AchievementCatalogue::ResetInstance();
        // The last two arguments are the score target and the day target, and the one that does
        // not fit the kind is 0. The map "nowhere" is left out of the map catalogue on purpose,
        // for the case of a map without a name.
        Add(AchievementKind::Score, "vessmouth-500", "vessmouth", 500, 0);
        Add(AchievementKind::Day, "saltmere-30", "saltmere", 0, 30);
        Add(AchievementKind::Day, "ambrevale-28", "ambrevale", 0, 28);
        Add(AchievementKind::Score, "saltmere-1200", "saltmere", 1200, 0);
        Add(AchievementKind::Day, "nowhere-10", "nowhere", 0, 10);
    }
    // Undoes SetUp: the earlier locale goes back first, then the handle is let go and both
    // catalogues are dropped.
    void TearDown() override
    {
        Game::LocalisationManager::GetInstance()->current = m_Previous;
        m_Previous = nullptr;
        AchievementCatalogue::ResetInstance();
        MapCatalog::ResetInstance();
    }

    static void SetText(const Ref<Game::LocaleInfo>& locale, std::int32_t id, const char* text)
    {
        // An entry of the table is a list of forms, so even a single text has to be wrapped in
        // one.
        auto forms = New<Game::LocaleInfo::TextForms>();
        forms->Add(S(text));
        locale->texts->Set(id, forms);
    }
    static void Add(AchievementKind kind, const char* id, const char* mapId, std::int32_t score, std::int32_t days)
    {
        auto achievement = New<AchievementDef>(kind, S(id));
        achievement->SetMapId(S(mapId));
        achievement->SetScoreTarget(score);
        achievement->SetDayTarget(days);
        AchievementCatalogue::GetInstance()->definitions->Add(achievement);
    }

    quarn::Handle<Game::LocaleInfo> m_Previous;
};

// The names come from all achievements found, but the kind of sentence and its number come from
// the last one found. If that last one belongs to the asked map, the "this mode" form is used and
// the other names are dropped.
TEST_F(UnlockSentence, NamesTheMapsAndTheLastAchievementsTarget)
{
    struct Row
    {
        const char* name;
        std::vector<std::string> list;
        const char* sentence;
    };
    // Asked of Saltmere, index 2.
    const std::vector<Row> rows = {
        {"no conditions", {}, ""},
        {"passengers in another map", {"vessmouth-500"}, "Carry 500 passengers in Vessmouth to unlock."},
        {"days in this map", {"saltmere-30"}, "Keep Saltmere running for 30 days to unlock this mode."},
        {"a multiple of seven days: the week after", {"ambrevale-28"}, "Reach week 5 in Ambrevale to unlock."},
        {"two maps", {"vessmouth-500", "ambrevale-28"}, "Reach week 5 in Vessmouth or Ambrevale to unlock."},
        {"three maps, folded from the front",
         {"ambrevale-28", "vessmouth-500", "saltmere-30"},
         "Keep Saltmere running for 30 days to unlock this mode."},
        {"three maps, the last another's",
         {"saltmere-1200", "ambrevale-28", "vessmouth-500"},
         "Carry 500 passengers in Saltmere, Ambrevale or Vessmouth to unlock."},
        {"an id the catalogue lacks decides nothing",
         {"vessmouth-500", "missing"},
         "Carry 500 passengers in Vessmouth to unlock."},
        {"only ids the catalogue lacks", {"missing", "other"}, ""},
        {"a map the catalogue lacks adds no name",
         {"vessmouth-500", "nowhere-10"},
         "Keep Vessmouth running for 10 days to unlock."},
    };
    Ref<MapDefinition> saltmere = MapCatalog::GetInstance()->FindById(S("saltmere"));
    for (const Row& row : rows)
    {
        // One map from the catalogue serves all rows, so the ids of the row before must go first
        // or they would join this row's names.
        saltmere->unlockLists[2]->Clear();
        for (const std::string& id : row.list)
            saltmere->unlockLists[2]->Add(S(id));
        EXPECT_EQ(Utf8(saltmere->DescribeEntry(2).text), row.sentence) << row.name;
    }
}

// The list grows by one name a step, so each result is checked against the same names plus one.
// The "or" moves to the last pair and the earlier pairs take the comma; no names at all give an
// empty text.
TEST_F(UnlockSentence, NameListsOfTheTable)
{
    Ref<Game::LocaleInfo> table = Game::LocalisationManager::GetInstance()->GetCurrentTable();
    auto names = New<MapDefinition::TextList>();
    EXPECT_EQ(Utf8(MapDefinition::JoinNames(table, names)), "");
    const std::vector<std::pair<const char*, const char*>> steps = {
        {"A", "A"}, {"B", "A or B"}, {"C", "A, B or C"}, {"D", "A, B, C or D"}};
    for (const auto& [name, joined] : steps)
    {
        names->Add(S(name));
        EXPECT_EQ(Utf8(MapDefinition::JoinNames(table, names)), joined);
    }
}

}  // namespace GameTests::map_entry_tests
