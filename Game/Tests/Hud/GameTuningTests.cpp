// The game's tuning table: every entry, in declared order, with its value
// (one golden list read through the class's registered statics, so a
// reordered, renamed or retuned entry shows), and the reward thresholds
// read from the tuning data file, good and damaged.

#include <charconv>
#include <iterator>
#include <string>
#include <vector>

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/TuningDataKeys.h"
#include "Game/Hud/GameTuning.h"
#include "Game/Network/World/StationSpawner.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::game_tuning_tests
{
namespace
{

using Game::GameTuning;
using Game::JsonAccess;
using quarn::Ref;

// These tests guard the tuning table from three sides. The first walks the class's registered
// statics, turns each into "name=value" text through Entry and FloatText, and compares the whole
// list with a golden one, so a mismatch shows by name. The second compares the constants the model
// classes hold with the table. The rest put text into the doubled engine's resources, read the
// reward thresholds and check both the array and the log. The thresholds are kept after the first
// read, so the cache has to be cleared before each new text.
std::string FloatText(float value)
{
    char text[32];
    // Without a format, to_chars writes the shortest text that reads back as the same float, so
    // 0.35f gives "0.35" and 9.0f gives "9". It adds no terminating zero, so the string is built
    // from the returned end.
    const auto end = std::to_chars(text, text + sizeof(text), value).ptr;
    return std::string(text, end);
}

// "name=value" of one registered static: ints and floats as numbers,
// colours as (r, g, b, a), the build-data array as its element type.
std::string Entry(quarn::FieldInfo* field)
{
    const std::string name = quarn::ScriptingFieldGetName(field);
    void* at = quarn::ScriptingFieldGetStaticAddress(field);
    // The address is untyped, so the field's kind picks the cast. A value type is taken to be a
    // Color; a static of another struct type would need its own case.
    switch (quarn::ScriptingFieldGetType(field)->kind)
    {
    case quarn::TypeKind::I4: return name + "=" + std::to_string(*static_cast<std::int32_t*>(at));
    case quarn::TypeKind::R4: return name + "=" + FloatText(*static_cast<float*>(at));
    case quarn::TypeKind::ValueType: {
        const auto& c = *static_cast<OmbraEngine::Color*>(at);
        return name + "=(" + FloatText(c.r) + ", " + FloatText(c.g) + ", " + FloatText(c.b) + ", " + FloatText(c.a) +
               ")";
    }
    // The elements are not read, so the entry is the same whether or not a test has already loaded
    // the thresholds.
    case quarn::TypeKind::SzArray: return name + "=int[]";
    // A kind with no case still gives an entry, so such a field fails the comparison and is not
    // silently dropped.
    default: return name + "=?";
    }
}

TEST(GameTuning, EntriesInDeclaredOrder)
{
    // UpgradeMasks and UpgradeMaskFilter, which the next test reads directly, are not in this
    // list: the walk sees registered statics only.
    const std::vector<std::string> golden = {
        "CircleSegments=32",
        "Spare2=25",
        "DoubleTapWindow=0.35",
        "SpawnDistanceNear=9",
        "SpawnDistanceFar=27",
        "SpawnFactorNear=1.1",
        "SpawnFactorFar=0.5",
        "BoardingPressureStep=0.075",
        "TransferPressureStep=0",
        "GiveUpPressureStep=-0.3",
        "MinPressure=0.3",
        "MaxPressure=5",
        "UpgradeChance=0.5",
        "DailySpawnRate=1",
        "Spare15=0.1",
        "SpawnGrowthRate=0.08",
        "Spare17=0.25",
        "StationAverageDivisor=0.19",
        "ModeOneStationSwitch=2",
        "StatisticsWindowDays=7",
        "RewardThresholds=int[]",
        "DwellTime=3.5",
        "ChangePenalty=5",
        "LabelMarkerColour=(0, 1, 0, 1)",
        "Spare25=(0, 1, 0, 1)",
        "Spare26=(0.5, 0.5, 0.5, 1)",
        "Spare27=6",
        "Spare28=0.3",
        "Spare29=2",
        "Spare30=3",
        "ShortTweenTime=0.2",
        "ShortTweenEase=6",
        "CaptureFirst=30",
        "CaptureSecond=40",
    };
    std::vector<std::string> entries;
    // A null iterator starts the walk, each call moves it on, and a null field ends the loop.
    void* iterator = nullptr;
    while (quarn::FieldInfo* field = quarn::ScriptingClassGetFields(quarn::ClassOf<GameTuning>(), &iterator))
        entries.push_back(Entry(field));
    EXPECT_EQ(entries, golden);
}

// The model stands below the table's floor and keeps its own copies of the
// entries it reads; they must not drift from the table.
TEST(GameTuning, TheModelsCopiesAgreeWithTheTable)
{
    // Exact equality is right even for the floats: nothing is computed, and the same literal gives
    // the same bits on both sides.
    EXPECT_EQ(Game::Station::kBoardingPressureStep, GameTuning::BoardingPressureStep);
    EXPECT_EQ(Game::Station::kTransferPressureStep, GameTuning::TransferPressureStep);
    EXPECT_EQ(Game::Station::kGiveUpPressureStep, GameTuning::GiveUpPressureStep);
    EXPECT_EQ(Game::Station::kMinPressure, GameTuning::MinPressure);
    EXPECT_EQ(Game::Station::kMaxPressure, GameTuning::MaxPressure);
    EXPECT_EQ(Game::Train::kDwellTime, GameTuning::DwellTime);
    EXPECT_EQ(Game::StationSpawner::kUpgradeChance, GameTuning::UpgradeChance);
    EXPECT_EQ(Game::StationSpawner::kUpgradeMaskFilter, GameTuning::UpgradeMaskFilter);
    // The bound is the table's size, so the model's array needs at least as many masks.
    for (std::size_t i = 0; i < std::size(GameTuning::UpgradeMasks); ++i)
        EXPECT_EQ(Game::StationSpawner::kUpgradeMasks[i], GameTuning::UpgradeMasks[i]) << i;
}

class RewardThresholds : public ::testing::Test
{
protected:
    const std::string kResource = std::string(Game::TuningDataKeys::kResourceName);

    void SetUp() override
    {
        // Both resets are needed: one drops the text resources, the other the array kept from an
        // earlier read.
        EngineDouble::Reset();
        GameTuning::ResetRewardThresholds();
    }
    void TearDown() override
    {
        // Clearing the cache here keeps this test's numbers from reaching a later test in the same
        // process.
        GameTuning::ResetRewardThresholds();
        EngineDouble::Reset();
    }

    // Copies the elements out so that a failure compares and prints contents. The array is used
    // without a null check, so damaged data must still give an array.
    static std::vector<std::int32_t> Values(const Ref<GameTuning::IntArray>& array)
    {
        std::vector<std::int32_t> values;
        for (std::int32_t i = 0; i < array->Length(); ++i)
            values.push_back((*array)[i]);
        return values;
    }
};

TEST_F(RewardThresholds, ReadOnceFromTheTuningResource)
{
    // The values are all different and none is 0, so neither a shifted read nor the all-zero
    // fallback could pass.
    EngineDouble::s_TextResources[kResource] =
        R"({"rewardThresholds": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21]})";
    LogCapture log;
    Ref<GameTuning::IntArray> first = GameTuning::GetRewardThresholds();
    EXPECT_EQ(Values(first),
              (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}));
    // With the resource gone, a second read of the data would report it missing and give zeros;
    // only the kept array can satisfy the next check.
    EngineDouble::s_TextResources.clear();
    EXPECT_EQ(GameTuning::GetRewardThresholds(), first) << "kept after the first read";
    EXPECT_EQ(GameTuning::RewardThresholds, first);
    EXPECT_TRUE(log.Texts().empty());
}

TEST_F(RewardThresholds, DamagedDataIsReportedAndGivesZeros)
{
    // The list is left open so that each row can close it: "]" makes 20 entries, ", 20]" makes 21.
    const std::string twenty = "[0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19";
    const std::string prefix = "Tuning data '" + kResource + "' ";
    const std::string suffix = "; the reward thresholds are all 0";
    const std::string wantsList = "needs a list 'rewardThresholds' of 21 integers";
    struct Row
    {
        const char* name;
        std::string text;  // empty: no such resource
        std::string report;
    };
    // The thresholds in the reports are counted from 0, so the last of 21 is number 20. In "a
    // text", substr(2) cuts "[0" off and the row puts a quoted "0" there, which keeps the count at
    // 21 and lets the type check be reached. 2147483648 is one more than the largest 32-bit
    // integer.
    const Row rows[] = {
        {"missing", "", "is missing"},
        {"a list", twenty + ", 20]", "is not a table"},
        {"no key", R"({"thresholds": []})", wantsList},
        {"twenty", R"({"rewardThresholds": )" + twenty + "]}", wantsList},
        {"twenty-two", R"({"rewardThresholds": )" + twenty + ", 20, 21]}", wantsList},
        {"a float", R"({"rewardThresholds": )" + twenty + ", 2.5]}", "has a threshold 20 that is not a 32-bit integer"},
        {"a text", R"({"rewardThresholds": ["0")" + twenty.substr(2) + ", 20]}",
         "has a threshold 0 that is not a 32-bit integer"},
        {"beyond int32", R"({"rewardThresholds": )" + twenty + ", 2147483648]}",
         "has a threshold 20 that is not a 32-bit integer"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // SetUp runs once for the whole test, not per row. Without this reset the first row's
        // array would be returned again and later rows would report nothing.
        GameTuning::ResetRewardThresholds();
        EngineDouble::s_TextResources.clear();
        if (!row.text.empty())
            EngineDouble::s_TextResources[kResource] = row.text;
        LogCapture log;
        // One bad entry discards the whole list: in "a float" the entries 0 to 19 are good, yet
        // all 21 come back as 0.
        EXPECT_EQ(Values(GameTuning::GetRewardThresholds()), std::vector<std::int32_t>(21, 0));
        EXPECT_EQ(log.Texts(), std::vector<std::string>{prefix + row.report + suffix});
    }
}

TEST_F(RewardThresholds, UnreadableTextIsReported)
{
    // The text stops inside the list, so it fails in parsing, before any check of its shape.
    EngineDouble::s_TextResources[kResource] = R"({"rewardThresholds": [1, )";
    LogCapture log;
    EXPECT_EQ(Values(GameTuning::GetRewardThresholds()), std::vector<std::int32_t>(21, 0));
    // An assertion, because the next line indexes the first report.
    ASSERT_EQ(log.Texts().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the detail after the parenthesis is left open.
    EXPECT_EQ(log.Texts()[0].rfind("Tuning data '" + kResource + "' cannot be read (", 0), 0u) << log.Texts()[0];
}

}  // namespace
}  // namespace GameTests::game_tuning_tests
