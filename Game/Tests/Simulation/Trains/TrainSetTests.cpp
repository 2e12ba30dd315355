// Train sets: the JSON form of a set and its specifications, the catalogue's
// loading of its two resources with the skipped bad ones, and the game's own
// two sets under Assets/Game/Trains.

#include <fstream>
#include <sstream>
#include <string>

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/MapDataKeys.h"
#include "Game/Simulation/Trains/TrainSetCatalogue.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::train_set_tests
{

using Game::JsonAccess;
using Game::TallyKind;
using Game::TrainSet;
using Game::TrainSetCatalogue;
using Game::TrainSpec;
using quarn::Ref;

// Index 0 is the resource loaded first. Its set becomes the default and wins when both resources
// name the same set.
const std::string kFirstResource(Game::MapDataKeys::kTrainSetResourceNames[0]);
const std::string kSecondResource(Game::MapDataKeys::kTrainSetResourceNames[1]);

// The catalogue is a single instance that keeps what it loaded, so a test must fill the text
// resources before its first GetInstance. Both resets run on either side of a test, so no set or
// resource leaks into the next one.
class TrainSets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EngineDouble::Reset();
        TrainSetCatalogue::ResetInstance();
    }
    void TearDown() override
    {
        TrainSetCatalogue::ResetInstance();
        EngineDouble::Reset();
    }
};

// Puts the figures of a spec into one string, so a single comparison covers them all and a failure
// shows the whole spec. A null spec gives "null" instead of a crash. std::to_string prints a float
// with six decimals, so 30.5 reads "30.500000".
std::string Text(const Ref<TrainSpec>& spec)
{
    if (!spec)
        return "null";
    return "kind " + std::to_string(static_cast<int>(spec->GetId())) + " speed " + std::to_string(spec->GetMaxSpeed()) +
           " acc " + std::to_string(spec->GetAcceleration()) + " dec " + std::to_string(spec->GetDeceleration()) +
           " seats " + std::to_string(spec->GetSeatCount());
}

TEST_F(TrainSets, SetFromJson)
{
    // Four elements test the reading: a full spec, one without acceleration, a string, and a
    // second Locomotive that differs from the first in its speed.
    Ref<TrainSet> set = TrainSet::FromJson(JsonAccess::TryParse(quarn::Str(R"({
        "name": "Metro", "seats": 8,
        "specs": [
            {"kind": "Locomotive", "maxSpeed": 90, "acceleration": 30.5, "deceleration": 60},
            {"kind": "LongLocomotive", "maxSpeed": 70, "deceleration": 40},
            "not a spec",
            {"kind": "Locomotive", "maxSpeed": 120}
        ]})")));
    ASSERT_TRUE(set);
    EXPECT_EQ(Utf8(set->GetName()), "Metro");
    EXPECT_EQ(set->GetSeatCount(), 8);
    ASSERT_EQ(set->GetSpecCount(), 3) << "the element that is no object makes no spec";
    // No spec in the JSON has seats. The 8 is the set's own count, seen through the spec.
    EXPECT_EQ(Text(set->GetSpec(0)), "kind 2 speed 90.000000 acc 30.500000 dec 60.000000 seats 8");
    EXPECT_EQ(Text(set->GetSpec(1)), "kind 3 speed 70.000000 acc 0.000000 dec 40.000000 seats 8")
        << "no acceleration: 0";
    // Specs 0 and 2 are both Locomotive. The search returns the very object at index 0, with speed
    // 90, not the later one with 120.
    EXPECT_EQ(set->FindSpec(TallyKind::Locomotive), set->GetSpec(0)) << "a shared id finds the first";
    EXPECT_FALSE(set->FindSpec(TallyKind::FastLocomotive));
    EXPECT_EQ(set->GetSpec(0)->GetSet(), set);

    // Missing seats and specs are no error: they read as 0 and an empty list. A list at the top,
    // or null, gives no set and raises nothing.
    Ref<TrainSet> bare = TrainSet::FromJson(JsonAccess::TryParse(quarn::Str(R"({"name": "Bare"})")));
    EXPECT_EQ(bare->GetSeatCount(), 0);
    EXPECT_EQ(bare->GetSpecCount(), 0);
    EXPECT_FALSE(TrainSet::FromJson(JsonAccess::TryParse(quarn::Str(R"([{"name": "List"}])"))));
    EXPECT_FALSE(TrainSet::FromJson(nullptr));
    EXPECT_FALSE(TrainSpec::FromJson(bare, nullptr));
    // A kind that is unknown or absent is treated more strictly than an element that is no object:
    // it raises, and the whole set is lost instead of the one spec.
    for (const char* bad :
         {R"({"specs": [{"kind": "Kind10"}]})", R"({"specs": [{"kind": "kind2"}]})", R"({"specs": [{"maxSpeed": 3}]})"})
        EXPECT_TRUE(Raises<quarn::ArgumentException>([&] {
            TrainSet::FromJson(JsonAccess::TryParse(quarn::Str(bad)));
        })) << bad;
}

TEST_F(TrainSets, CatalogueLoadsBothResourcesAndTheFirstIsTheDefault)
{
    // The resources have to be in place before GetInstance, because that first call does the
    // loading.
    EngineDouble::s_TextResources[kFirstResource] = R"({"name": "A", "seats": 6, "specs": [{"kind": "Locomotive"}]})";
    EngineDouble::s_TextResources[kSecondResource] =
        R"({"name": "B", "seats": 4, "specs": [{"kind": "LongLocomotive"}]})";
    Ref<TrainSetCatalogue> catalogue = TrainSetCatalogue::GetInstance();
    EXPECT_EQ(TrainSetCatalogue::GetInstance(), catalogue) << "made once";
    EXPECT_EQ(catalogue->GetSetCount(), 2);
    EXPECT_EQ(Utf8(catalogue->GetDefaultSet()->GetName()), "A");
    EXPECT_EQ(catalogue->Find(quarn::Str("B"))->GetSeatCount(), 4);
    // An unknown name and a null name both find nothing, without raising.
    EXPECT_FALSE(catalogue->Find(quarn::Str("C")));
    EXPECT_FALSE(catalogue->Find(nullptr));
}

TEST_F(TrainSets, BadResourcesAreSkippedAndTheOtherStillLoads)
{
    const std::string first = "Train set resource '" + kFirstResource + "' ";
    const std::string second = "Train set resource '" + kSecondResource + "' ";
    // One bad pairing of the two resources. The second resource is the same good set "B" with 4
    // seats in all rows, so a row varies just the first.
    struct Row
    {
        const char* name;
        const char* first;  // null: no such resource
        std::string report;
        std::int32_t seats;  // of the set "B" that loads
    };
    const Row rows[] = {
        {"a list", R"([{"name": "A"}])", first + "is not a train set object", 4},
        {"missing", nullptr, first + "is missing", 4},
        {"an unknown kind", R"({"name": "A", "specs": [{"kind": "Locomotive"}, {"kind": "Rocket"}]})",
         first + "is not a train set ('Rocket' is not a kind of train); it is skipped", 4},
        {"no name", R"({"seats": 3})", first + "names no train set; it is skipped", 4},
        {"not JSON", R"({"name": )", first + "cannot be read", 4},
        {"a name twice", R"({"name": "B", "seats": 9})", second + "repeats the train set name 'B'; it is skipped", 9},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // SetUp runs once for the test, not for a row, so the loop itself drops the old catalogue
        // and the old resources.
        TrainSetCatalogue::ResetInstance();
        EngineDouble::s_TextResources.clear();
        if (row.first)
            EngineDouble::s_TextResources[kFirstResource] = row.first;
        EngineDouble::s_TextResources[kSecondResource] = R"({"name": "B", "seats": 4})";
        // The capture has to exist before GetInstance, since the reports are logged during the
        // load.
        LogCapture log;
        Ref<TrainSetCatalogue> catalogue = TrainSetCatalogue::GetInstance();
        ASSERT_EQ(catalogue->GetSetCount(), 1);
        Ref<TrainSet> loaded = catalogue->GetDefaultSet();
        ASSERT_TRUE(loaded);
        EXPECT_EQ(Utf8(loaded->GetName()), "B");
        EXPECT_EQ(loaded->GetSeatCount(), row.seats) << "the first set of a name stays";
        ASSERT_EQ(log.Texts().size(), 1u);
        // rfind from position 0 finds the report just when the message starts with it. Whatever
        // follows, such as the detail after "cannot be read", is free to change.
        EXPECT_EQ(log.Texts()[0].rfind(row.report, 0), 0u) << log.Texts()[0];
    }
}

TEST_F(TrainSets, TheGamesTwoSets)
{
    // The content lists which file each resource holds.
    const std::string folder = std::string(OMBRA_ASSETS_FOLDER) + "/";
    // A path that cannot be opened gives an empty text and no error here, so a lost file shows up
    // in the checks that follow.
    auto read = [](const std::string& path) {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    Ref<Game::JsonDict> content =
        JsonAccess::AsDict(JsonAccess::TryParse(quarn::Str(read(folder + "Game/Trains/TrainSets.json"))));
    ASSERT_TRUE(content);
    Ref<Game::JsonList> objects = content->GetList(quarn::Str("objects"));
    ASSERT_EQ(objects->Count(), 2);
    for (std::int32_t i = 0; i < objects->Count(); ++i)
    {
        Ref<Game::JsonDict> object = objects->GetDict(i);
        // The order matters as well as the names: entry i has to be the resource the catalogue
        // loads at i, or another set would become the default.
        EXPECT_EQ(Utf8(object->GetString(quarn::Str("resource"))),
                  std::string(Game::MapDataKeys::kTrainSetResourceNames[static_cast<std::size_t>(i)]));
        EngineDouble::s_TextResources[Utf8(object->GetString(quarn::Str("resource")))] =
            read(folder + Utf8(object->GetString(quarn::Str("text"))));
    }
    LogCapture log;
    Ref<TrainSetCatalogue> catalogue = TrainSetCatalogue::GetInstance();
    EXPECT_TRUE(log.Texts().empty());
    ASSERT_EQ(catalogue->GetSetCount(), 2);
    Ref<TrainSet> standard = catalogue->GetDefaultSet();
    EXPECT_FALSE(standard->FindSpec(TallyKind::LongLocomotive)) << "the normal set has no long train";
    ASSERT_TRUE(standard->FindSpec(TallyKind::Locomotive));
    Ref<TrainSet> longTrains = catalogue->Find(quarn::Str("LongTrains"));
    ASSERT_TRUE(longTrains);
    Ref<TrainSpec> longTrain = longTrains->FindSpec(TallyKind::LongLocomotive);
    ASSERT_TRUE(longTrain);
    for (const Ref<TrainSet>& set : {standard, longTrains})
    {
        EXPECT_GT(set->GetSeatCount(), 0);
        for (std::int32_t i = 0; i < set->GetSpecCount(); ++i)
        {
            Ref<TrainSpec> spec = set->GetSpec(i);
            // A figure left out of the JSON can read as 0, as acceleration does in SetFromJson, so
            // a test for more than 0 also catches a forgotten key.
            EXPECT_GT(spec->GetMaxSpeed(), 0.0f);
            EXPECT_GT(spec->GetAcceleration(), 0.0f);
            EXPECT_GT(spec->GetDeceleration(), 0.0f);
        }
    }
    EXPECT_LT(longTrain->GetMaxSpeed(), standard->FindSpec(TallyKind::Locomotive)->GetMaxSpeed());
}

}  // namespace GameTests::train_set_tests
