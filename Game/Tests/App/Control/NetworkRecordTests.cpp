// The network record of a game (its lowest and highest values per cell) and
// the achievement check over it: which definitions unlock, fail or wait,
// driven by scripted records and a plain profile.

#include <string>
#include <vector>

#include "Game/App/Control/NetworkRecord.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Tests/Services/ServicesTestSupport.h"
#include "Game/Tests/Support/LineTestSupport.h"

namespace GameTests::network_record_tests
{

using Game::AchievementCatalogue;
using Game::AchievementCondition;
using Game::AchievementDef;
using Game::AchievementKind;
using Game::NetworkRecord;
using Game::NetworkSubject;
using Game::NetworkVariant;
using quarn::Ref;
using quarn::Str;

// Checks a table of running minima and maxima, and the unlocking of achievements from it. A cell
// is addressed by subject as row and variant as column, and Update widens its range. The check
// finds its definitions in the shared AchievementCatalogue, holds their targets and conditions
// against the score, day and record, and marks what it unlocks in the profile. The first fixture
// writes cells by hand; NetworkMeasuresTest lets the Record calls fill them from lines built on
// the test map. Conditions see only recorded extremes, so values must be recorded before the check
// runs.
class NetworkRecordTest : public services::ServicesTest
{
protected:
    // Registers the definition in the catalogue as well as returning it, since CheckAchievements
    // is not handed any definitions. The target goes into the day or the score field by kind; the
    // other field is left as constructed.
    static Ref<AchievementDef> Add(const char* id, AchievementKind kind, const char* map, std::int32_t target)
    {
        auto definition = quarn::New<AchievementDef>(kind, Str(id));
        definition->mapId = Str(map);
        (kind == AchievementKind::Day ? definition->dayTarget : definition->scoreTarget) = target;
        AchievementCatalogue::GetInstance()->definitions->Add(definition);
        return definition;
    }
    // A limit of -1 counts as not set, while 0 is a real limit.
    static Ref<AchievementCondition> Limit(NetworkSubject subject, NetworkVariant variant, std::int32_t min,
                                           std::int32_t max)
    {
        auto condition = quarn::New<AchievementCondition>(subject);
        condition->variant = variant;
        condition->min = min;
        condition->max = max;
        return condition;
    }
    // Joins the ids with spaces in list order, so a comparison also pins the order in which they
    // are returned; an empty list gives an empty text.
    static std::string Ids(const Ref<NetworkRecord::IdList>& ids)
    {
        std::string out;
        for (const Ref<quarn::String>& id : *ids)
            out += (out.empty() ? "" : " ") + Utf8(id);
        return out;
    }
};

TEST_F(NetworkRecordTest, ACellKeepsItsLowestAndHighestValue)
{
    struct Row
    {
        const char* name;
        std::vector<std::int32_t> values;
        std::int32_t minimum, maximum;
    };
    // The two bounds start differently: the minimum at kNoMinimum, above the values used here, and
    // the maximum at 0. A first -2 therefore lowers the minimum to -2 but cannot raise the
    // maximum.
    const Row rows[] = {
        {"untouched", {}, NetworkRecord::kNoMinimum, 0},
        {"a first positive value moves both", {4}, 4, 4},
        {"a first 0 moves only the minimum", {0}, 0, 0},
        {"a first negative value leaves the maximum", {-2}, -2, 0},
        {"later values widen the range only", {3, 5, 4, 1, 2}, 1, 5},
    };
    for (const Row& row : rows)
    {
        auto record = quarn::New<NetworkRecord>();
        for (std::int32_t value : row.values)
            record->Update(6, 4, value);
        EXPECT_EQ(record->GetMinimum(6, 4), row.minimum) << row.name;
        EXPECT_EQ(record->GetMaximum(6, 4), row.maximum) << row.name;
        EXPECT_EQ(record->GetMinimum(0, 0), NetworkRecord::kNoMinimum) << row.name << ": other cells stay";
    }
    auto record = quarn::New<NetworkRecord>();
    // Rows run from 0 to 6 and columns from 0 to 4, so 7 and 5 are the first indices past each
    // end.
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { record->Update(7, 0, 1); }));
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { record->Update(0, 5, 1); }));
    record->Update(2, 1, 3);
    record->Reset();
    EXPECT_EQ(record->GetMaximum(2, 1), 0);
    EXPECT_EQ(record->minima->Length(), Game::SavedGame::kTableRows) << "the saved game stores the tables";
}

TEST_F(NetworkRecordTest, AConditionBreaksOnlyPastALimitItSets)
{
    auto record = quarn::New<NetworkRecord>();
    record->Update(5, 0, 2);
    record->Update(5, 0, 6);
    struct Row
    {
        std::int32_t min, max;
        bool breaks;
    };
    // Row 5, column 0 is the cell that Loops and All name, and it now spans 2 to 6. The lowest
    // value is held against min and the highest against max, and equality passes: a min of 3
    // breaks because 2 is below it, a max of 5 breaks because 6 is above it, and 2..6 holds. In
    // {0, 0} the max of 0 is a set limit, which 6 exceeds.
    const Row rows[] = {
        {-1, -1, false}, {2, -1, false}, {3, -1, true}, {-1, 6, false}, {-1, 5, true}, {2, 6, false}, {0, 0, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(record->Breaks(Limit(NetworkSubject::Loops, NetworkVariant::All, row.min, row.max)), row.breaks)
            << row.min << ".." << row.max;
    EXPECT_FALSE(record->Breaks(Limit(NetworkSubject::Loops, NetworkVariant::Line, -1, -1)));
    EXPECT_FALSE(record->Breaks(Limit(NetworkSubject::Loops, NetworkVariant::Line, 1, -1)))
        << "an untouched cell's minimum stands above every limit: only a max can break there";
}

TEST_F(NetworkRecordTest, TheCheckUnlocksWhatIsReachedOnThisMapWithItsConditionsKept)
{
    Add("score-5", AchievementKind::Score, "harbour", 5);
    Add("score-9", AchievementKind::Score, "harbour", 9);
    Add("elsewhere", AchievementKind::Score, "bay", 1);
    Add("Day-2", AchievementKind::Day, "harbour", 2);
    Ref<AchievementDef> fewLoops = Add("few-loops", AchievementKind::Score, "harbour", 3);
    // At most one loop is allowed and the record will hold 2, so this goal fails although the
    // score reaches its target of 3.
    fewLoops->conditions->Add(Limit(NetworkSubject::Loops, NetworkVariant::All, -1, 1));
    Ref<AchievementDef> noLimit = Add("no-limit", AchievementKind::Score, "harbour", 3);
    noLimit->conditions->Add(Limit(NetworkSubject::Loops, NetworkVariant::All, -1, -1));

    auto profile = quarn::New<Game::PlayerProfile>();
    auto record = quarn::New<NetworkRecord>();
    record->Update(5, 0, 2);
    // The score is 6 and the day 9. Day 9 would satisfy Day-2, but the call asks for Score goals
    // only; score-9 waits because 6 falls short of it.
    EXPECT_EQ(Ids(record->CheckAchievements(AchievementKind::Score, Str("harbour"), 6, 9, profile)), "score-5 no-limit")
        << "the other map's and the day goal wait; the loops broke a limit";
    EXPECT_TRUE(fewLoops->IsFailed());
    EXPECT_FALSE(noLimit->IsFailed());
    EXPECT_TRUE(profile->IsAchievementComplete(Str("score-5"), false));
    EXPECT_FALSE(profile->IsAchievementComplete(Str("elsewhere"), true));
    EXPECT_FALSE(profile->IsAchievementComplete(Str("Day-2"), true));

    EXPECT_EQ(Ids(record->CheckAchievements(AchievementKind::Score, Str("harbour"), 9, 0, profile)), "score-9")
        << "unlocked again harmlessly: listed only the first time";
    EXPECT_TRUE(profile->IsAchievementComplete(Str("score-5"), false));
    EXPECT_EQ(Ids(record->CheckAchievements(AchievementKind::Day, Str("harbour"), 0, 2, profile)), "Day-2");
    EXPECT_EQ(Ids(record->CheckAchievements(AchievementKind::Day, Str("Harbour"), 0, 9, profile)), "")
        << "map ids compare exactly";
}

// The measures of a network: an open line A-B-C with a train of a
// locomotive and two carriages (one leaving), its B-C link over a crossing
// and C of shape 4; a loop A-B-D-A without trains; a closing line C-D and a
// retiring one.
class NetworkMeasuresTest : public LineTestMap
{
protected:
    void SetUp() override
    {
        StockStandIn::s_Stock[2] = 1;
        Ref<Game::TransitLine> open = Build({a, b, c}, true, 0);
        Ref<Game::TransitLine> loop = net.NewLine(a, 1);
        // The loop is laid link by link: Finish ends the open link at a station and ExtendFrom
        // starts the next one from it. Ending the last link at A, where the line began, closes the
        // ring that IsLoop is asserted on below.
        Ref<Game::Link> link = NetworkScope::Finish(loop->GetLink(0), b);
        link = NetworkScope::Finish(loop->ExtendFrom(link, false, true), d);
        link = NetworkScope::Finish(loop->ExtendFrom(link, false, true), a);
        loop->Commit(nullptr, nullptr);
        loop->FinishEdit(false, link, false, false);
        ASSERT_TRUE(loop->IsLoop());
        Ref<Game::TransitLine> closing = Build({c, d}, false, 2);
        // With its links all Retired this line is no longer live. If it still counted, its end at
        // C would raise the Shape4 cell from 1 to 2 and the live lines from 2 to 3.
        for (std::int32_t i = 0; i < closing->GetLinkCount(); ++i)
            closing->GetLink(i)->kind = Game::LinkKind::Retired;
        // A retiring line whose links are not all Retired yet.
        net.NewLine(d, 3)->retiring = true;
        ASSERT_EQ(open->GetTrainCount(), 1);
        Ref<Game::Train> train = open->GetTrain(0);
        train->AddCarriage(nullptr, -1.0f);
        train->AddCarriage(nullptr, -1.0f)->state = Game::Train::kLeaving;
        open->GetLink(1)->usesCrossing = true;
        c->shape = 4;
    }
};

TEST_F(NetworkMeasuresTest, EachMeasureRecordsItsCellsOverTheLiveLines)
{
    auto record = quarn::New<NetworkRecord>();
    // This list includes the closing and the retiring line, so the measures have to leave them out
    // themselves.
    Ref<NetworkRecord::LineList> lines = net.world->lines;
    record->RecordTrainStats(lines);
    record->RecordFlaggedLinks(lines);
    record->RecordSharedStations(lines, net.world->stations);
    record->RecordLineKinds(lines);
    record->RecordRunningTrains(lines);
    record->RecordLoops(lines);
    record->RecordLineStops(lines);
    struct Row
    {
        const char* name;
        NetworkSubject subject;
        NetworkVariant variant;
        std::int32_t minimum, maximum;
    };
    // A per-line cell gets a value from each live line, so 0 from the loop and 1 from the open
    // line give the range 0..1; a cell for all lines gets one total, so both bounds agree. A and B
    // lie on both live lines, C and D on one each, which makes 2 shared stations. The loop has
    // three stops because A counts once.
    const Row rows[] = {
        {"carriages of the train, the leaving one not counted", NetworkSubject::TrainStats, NetworkVariant::Train, 1,
         1},
        {"carriages per line", NetworkSubject::TrainStats, NetworkVariant::Line, 0, 1},
        {"carriages in all", NetworkSubject::TrainStats, NetworkVariant::All, 1, 1},
        {"links over crossings per line", NetworkSubject::LineStats1, NetworkVariant::Line, 0, 1},
        {"links over crossings in all", NetworkSubject::LineStats1, NetworkVariant::All, 1, 1},
        {"stations on every live line", NetworkSubject::SharedStations, NetworkVariant::All, 2, 2},
        {"live lines", NetworkSubject::LinkKinds, NetworkVariant::All, 2, 2},
        {"lines with a link at a shape-4 station", NetworkSubject::LinkKinds, NetworkVariant::Shape4, 1, 1},
        {"lines with a link over a crossing", NetworkSubject::LinkKinds, NetworkVariant::Flagged, 1, 1},
        {"running trains per line", NetworkSubject::LineStats4, NetworkVariant::Line, 0, 1},
        {"running trains in all", NetworkSubject::LineStats4, NetworkVariant::All, 1, 1},
        {"loop or not per line", NetworkSubject::Loops, NetworkVariant::Line, 0, 1},
        {"loops", NetworkSubject::Loops, NetworkVariant::All, 1, 1},
        {"stops of each line", NetworkSubject::LineStats6, NetworkVariant::Line, 3, 3},
        {"a cell no measure takes", NetworkSubject::LineStats6, NetworkVariant::All, NetworkRecord::kNoMinimum, 0},
    };
    for (const Row& row : rows)
    {
        // The enum values double as the row and column numbers of the tables.
        const auto subject = static_cast<std::int32_t>(row.subject);
        const auto variant = static_cast<std::int32_t>(row.variant);
        EXPECT_EQ(record->GetMinimum(subject, variant), row.minimum) << row.name;
        EXPECT_EQ(record->GetMaximum(subject, variant), row.maximum) << row.name;
    }
}

}  // namespace GameTests::network_record_tests
