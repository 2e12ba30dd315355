// The achievement catalogue over engine text resources (the test's
// stand-ins): what loads, what is skipped with which report, definitions and
// conditions read from JSON, FindById and GetAt, the maps using an
// achievement, and the player's state of one with its stored form.

#include <string>
#include <string_view>
#include <vector>

#include "Game/App/Data/AchievementCatalogue.h"
#include "Game/App/Json/JsonAccess.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::achievement_catalogue_tests
{

using Game::AchievementCatalogue;
using Game::AchievementCondition;
using Game::AchievementDef;
using Game::AchievementState;
using Game::JsonAccess;
using Game::JsonDict;
using quarn::Ref;

Ref<JsonDict> Dict(const std::string& json)
{
    return JsonAccess::AsDict(JsonAccess::TryParse(quarn::Str(json)));
}

std::string Text(const Ref<AchievementCondition>& c)
{
    if (!c)
        return "null";
    return std::to_string(static_cast<int>(c->GetSubject())) + "/" + std::to_string(static_cast<int>(c->GetVariant())) +
           " " + std::to_string(c->GetMin()) + ".." + std::to_string(c->GetMax());
}

// kind id platformId map score day option [conditions].
std::string Text(const Ref<AchievementDef>& d)
{
    if (!d)
        return "null";
    std::string out = std::to_string(static_cast<int>(d->GetKind())) + " " + Utf8(d->GetId()) + " " +
                      std::to_string(d->GetPlatformId()) + " " + Utf8(d->GetMapId()) + " " +
                      std::to_string(d->GetScoreTarget()) + " " + std::to_string(d->GetDayTarget()) + " " +
                      std::to_string(d->GetOption()) + " [";
    for (std::int32_t i = 0; i < d->GetConditionCount(); ++i)
        out += (i ? ", " : "") + Text(d->GetCondition(i));
    return out + "]";
}

class AchievementCatalogueTest : public ::testing::Test
{
protected:
    AchievementCatalogueTest() { EngineDouble::Reset(); }
    ~AchievementCatalogueTest() override
    {
        EngineDouble::Reset();
        AchievementCatalogue::ResetInstance();
        Game::g_MapsUsingAchievementQuery = m_Query;
    }

    Game::MapsUsingAchievementQuery m_Query = Game::g_MapsUsingAchievementQuery;
};

TEST_F(AchievementCatalogueTest, DefinitionsReadFromJson)
{
    struct Row
    {
        const char* name;
        const char* json;
        const char* expected;
    };
    const Row rows[] = {
        {"every key", R"({"type": "Score", "id": "a", "platformId": 7, "map": "vessmouth", "score": 500,
                          "option": "Carriage", "conditions": [{"type": "Loops", "variant": "Line", "min": 1,
                          "max": 4}, {"type": "3"}]})",
         "1 a 7 vessmouth 500 0 6 [5/1 1..4, 3/0 -1..-1]"},
        {"defaults", R"({"type": "Day", "day": 3})", "2 <null> 0 <null> 0 3 -1 []"},
        {"a day goal ignores a score", R"({"type": "Day", "id": "d", "score": 9, "day": 2})", "2 d 0 <null> 0 2 -1 []"},
        {"a kind by number", R"({"type": "2", "day": 1})", "2 <null> 0 <null> 0 1 -1 []"},
        {"another kind loads and reads no target", R"({"type": "9", "id": "x"})", "9 x 0 <null> 0 0 -1 []"},
        {"a condition without type is left out", R"({"type": "Day", "day": 1, "conditions": [{"max": 2}, 4]})",
         "2 <null> 0 <null> 0 1 -1 []"},
        {"no type", R"({"id": "a", "score": 5})", "null"},
        {"a score goal without its target", R"({"type": "Score", "id": "a", "day": 5})", "null"},
        {"a day goal without its target", R"({"type": "Day", "id": "a", "score": 5})", "null"},
    };
    LogCapture log;
    for (const Row& row : rows)
        EXPECT_EQ(Text(AchievementDef::FromJson(Dict(row.json))), row.expected) << row.name;
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{
                               "The achievement without an id leaves out its condition 0: it has no type",
                               "The achievement without an id leaves out its condition 1: it has no type",
                           }));
    EXPECT_FALSE(AchievementDef::FromJson(nullptr));
}

TEST_F(AchievementCatalogueTest, AnEnumerationTextThatNamesNoMemberRaises)
{
    const char* bad[] = {
        R"({"type": "score", "score": 1})",
        R"({"type": "", "score": 1})",
        R"({"type": "1x", "score": 1})",
        R"({"type": "Day", "day": 1, "option": "Kind10"})",
        R"({"type": "Day", "day": 1, "option": "10"})",
        R"({"type": "Day", "day": 1, "conditions": [{"type": "7"}]})",
        R"({"type": "Day", "day": 1, "conditions": [{"type": "-1"}]})",
        R"({"type": "Day", "day": 1, "conditions": [{"type": "Loops", "variant": "5"}]})",
        R"({"type": "Day", "day": 1, "conditions": [{"type": "Loops", "variant": "line"}]})",
    };
    for (const char* json : bad)
        EXPECT_TRUE(Raises<quarn::ArgumentException>([&] { AchievementDef::FromJson(Dict(json)); })) << json;
    EXPECT_FALSE(AchievementCondition::FromJson(nullptr));
    EXPECT_FALSE(AchievementCondition::FromJson(Dict(R"({"variant": "Line"})")));
}

TEST_F(AchievementCatalogueTest, LoadAppendsWhatReadsAndReportsWhatIsSkipped)
{
    EngineDouble::s_TextResources = {
        {"A/good", R"({"achievements": [
            {"type": "Score", "id": "first", "score": 10},
            {"type": "Bogus", "id": "bad"},
            {"id": "untyped"},
            7,
            {"type": "Day", "id": "days", "score": 4},
            {"type": "Score", "id": "first", "score": 20}]})"},
        {"A/other", R"({"achievements": [{"type": "Day", "id": "later", "day": 5}]})"},
        {"A/cut", R"({"achievements": [)"},
        {"A/list", "[1]"},
        {"A/empty", R"({"list": []})"},
    };
    const std::vector<std::string_view> names = {"A/good", "A/missing", "A/cut", "A/list", "A/empty", "A/other"};
    LogCapture log;
    auto catalogue = quarn::New<AchievementCatalogue>();
    EXPECT_TRUE(catalogue->Load(names));
    ASSERT_EQ(catalogue->GetCount(), 3);
    EXPECT_EQ(Utf8(catalogue->GetAt(0)->GetId()), "first");
    EXPECT_EQ(Utf8(catalogue->GetAt(2)->GetId()), "later");
    EXPECT_EQ(catalogue->FindById(quarn::Str("first"))->GetScoreTarget(), 10) << "the first of two with one id";
    EXPECT_FALSE(catalogue->FindById(quarn::Str("First"))) << "ordinal";
    EXPECT_FALSE(catalogue->FindById(quarn::Str("days")));
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { catalogue->GetAt(3); }));
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { catalogue->GetAt(-1); }));
    EXPECT_EQ(log.Texts(),
              (std::vector<std::string>{
                  "The achievements \"A/good\": definition 1 is skipped: System.ArgumentException: 'Bogus' is not an "
                  "achievement kind",
                  "The achievements \"A/good\": definition 2 is skipped: it has no type",
                  "The achievements \"A/good\": definition 3 is skipped: it is not a JSON object",
                  "The achievements \"A/good\": definition 4 is skipped: it has no day target",
                  "The achievements \"A/missing\" are missing",
                  "The achievements \"A/cut\" are skipped: System.IO.EndOfStreamException: The JSON text ended "
                  "where a character was needed.",
                  "The achievements \"A/list\" are skipped: it is not a JSON object",
              }));
    EXPECT_EQ(log.Lines()[0].type, OmbraEngine::LogType::Error);
    EXPECT_EQ(log.Lines()[4].type, OmbraEngine::LogType::Warning);

    catalogue->Load(std::vector<std::string_view>{"A/other"});
    EXPECT_EQ(catalogue->GetCount(), 4) << "loading appends";
}

TEST_F(AchievementCatalogueTest, ARootWithoutTheListGivesAnEmptyCatalogue)
{
    EngineDouble::s_TextResources = {{"A/empty", R"({"achievement": [{"type": "Day", "id": "d", "day": 1}]})"}};
    LogCapture log;
    auto catalogue = quarn::New<AchievementCatalogue>();
    catalogue->Load(std::vector<std::string_view>{"A/empty"});
    EXPECT_EQ(catalogue->GetCount(), 0);
    EXPECT_FALSE(catalogue->FindById(quarn::Str("d")));
    EXPECT_FALSE(catalogue->FindById(nullptr));
    EXPECT_EQ(log.Texts(), std::vector<std::string>{});
    EXPECT_EQ(AchievementCatalogue::GetInstance().Get(), AchievementCatalogue::GetInstance().Get());
}

TEST_F(AchievementCatalogueTest, TheMapsUsingAnAchievementComeFromTheMapCatalogue)
{
    auto definition = quarn::New<AchievementDef>(Game::AchievementKind::Score, quarn::Str("a"));
    Game::g_MapsUsingAchievementQuery = nullptr;
    EXPECT_EQ(definition->GetMapsUsing(0)->Count(), 0) << "nothing answers: no map";

    static std::string s_Asked;
    Game::g_MapsUsingAchievementQuery = [](Ref<quarn::String> id, std::int32_t ruleIndex) {
        s_Asked = Utf8(id) + " " + std::to_string(ruleIndex);
        auto maps = quarn::New<AchievementDef::MapList>();
        maps->Add(quarn::Str("map"));
        return maps;
    };
    EXPECT_EQ(definition->GetMapsUsing(2)->Count(), 1);
    EXPECT_EQ(s_Asked, "a 2");
}

TEST_F(AchievementCatalogueTest, StateFlagsAndTheirStoredForm)
{
    auto state = quarn::New<AchievementState>(quarn::Str("a"));
    EXPECT_FALSE(state->IsUnlocked(true));
    state->SetUnlocked(true, true);
    state->SetResetMark(true);
    EXPECT_FALSE(state->IsUnlocked(false)) << "earned before the reset";
    EXPECT_TRUE(state->IsUnlocked(true));
    state->SetUnlocked(true, true);
    EXPECT_FALSE(state->IsUnlocked(false)) << "keeping the mark";
    state->SetUnlocked(true, false);
    EXPECT_TRUE(state->IsUnlocked(false));
    EXPECT_TRUE(state->IsUnlocked(true));
    EXPECT_FALSE(state->GetResetMark());
    state->SetResetMark(true);
    state->SetUnlocked(false, false);
    EXPECT_TRUE(state->GetResetMark()) << "locking leaves the mark";

    struct Row
    {
        bool unlocked, resetMark, reported;
    };
    for (const Row row : {Row{true, false, true}, Row{false, true, false}, Row{true, true, true}})
    {
        auto original = quarn::New<AchievementState>(quarn::Str("x-1"));
        original->unlocked = row.unlocked;
        original->resetMark = row.resetMark;
        original->reported = row.reported;
        Ref<Game::RawTable> table = original->ToJson();
        EXPECT_EQ(Utf8(JsonAccess::Serialize(table)),
                  std::string(R"({"id":"x-1","unlocked":)") + (row.unlocked ? "true" : "false") + ",\"resetMark\":" +
                      (row.resetMark ? "true" : "false") + ",\"reported\":" + (row.reported ? "true" : "false") + "}");
        Ref<AchievementState> back = AchievementState::FromJson(quarn::New<JsonDict>(table));
        EXPECT_EQ(Utf8(back->GetId()), "x-1");
        EXPECT_EQ(back->unlocked, row.unlocked);
        EXPECT_EQ(back->GetResetMark(), row.resetMark);
        EXPECT_EQ(back->IsReported(), row.reported);
    }
    Ref<AchievementState> bare = AchievementState::FromJson(Dict(R"({"resetMark": true, "unlocked": 1})"));
    EXPECT_FALSE(bare->GetId());
    EXPECT_FALSE(bare->IsUnlocked(true)) << "a flag that is no Boolean reads false";
    EXPECT_TRUE(bare->GetResetMark());
    EXPECT_FALSE(AchievementState::FromJson(nullptr));
}

TEST_F(AchievementCatalogueTest, AStateFindsItsDefinitionInTheSharedCatalogue)
{
    AchievementCatalogue::ResetInstance();
    auto definition = quarn::New<AchievementDef>(Game::AchievementKind::Day, quarn::Str("d"));
    AchievementCatalogue::GetInstance()->definitions->Add(definition);
    EXPECT_EQ(quarn::New<AchievementState>(quarn::Str("d"))->GetDefinition().Get(), definition.Get());
    EXPECT_FALSE(quarn::New<AchievementState>(quarn::Str("e"))->GetDefinition());

    auto mine = quarn::New<AchievementState>(quarn::Str("d"));
    auto cloud = quarn::New<AchievementState>(quarn::Str("d"));
    cloud->unlocked = true;
    cloud->reported = true;
    cloud->resetMark = true;
    mine->MergeFrom(cloud);
    EXPECT_TRUE(mine->IsUnlocked(false)) << "only the unlocked flag is merged";
    EXPECT_FALSE(mine->IsReported());
    cloud->unlocked = false;
    mine->MergeFrom(cloud);
    EXPECT_TRUE(mine->IsUnlocked(true));
}

}  // namespace GameTests::achievement_catalogue_tests
