// Action records: the text form written and read back, the parser's errors
// and odd lines, and the keyframe check against live trains.

#include <clocale>
#include <string>

#include "Game/App/Control/ActionRecord.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/LineTestSupport.h"

namespace GameTests::action_record_tests
{

using Game::ActionKind;
using Game::ActionRecord;
using Game::TrainKeyframe;
using OmbraEngine::Vector2;
using quarn::Ref;
using quarn::Str;

// The frame counter is fixed at 812 because records made by the For functions take the current
// frame, and so does a parsed line that carries none. That number therefore opens nearly all the
// texts expected below.
class ActionRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EngineDouble::Reset();
        EngineDouble::s_FrameCount = 812;
    }
};

// Builds a keyframe by hand, so that a test can choose which trains it lists and where;
// ForKeyframe reads them from a world instead. Frame 40 differs from the running 812, which shows
// that the text carries the record's own frame.
ActionRecord Keyframe(std::initializer_list<TrainKeyframe> trains)
{
    ActionRecord keyframe(ActionKind::Keyframe);
    keyframe.frame = 40;
    // A new record has no list of positions, so one must be made before anything is added.
    keyframe.trainPositions = quarn::New<Game::TrainKeyframeList>();
    for (const TrainKeyframe& train : trains)
        keyframe.trainPositions->Add(train);
    return keyframe;
}

TEST_F(ActionRecordTest, EachKindWritesItsLineAndReadsItBack)
{
    struct Row
    {
        const char* name;
        ActionRecord record;
        const char* text;
    };
    // Shapes go in as numbers and come out as names: 1 is circle, 2 triangle, 4 square and 256
    // star. A last argument of -1 for a station is left out of the text and must read back as -1.
    // A vehicle added without a point is written with 3.4028235e+38, the largest float, in both
    // coordinates. Floats use as few digits as still read back to the same value, so one third
    // becomes 0.33333334.
    const Row rows[] = {
        {"station added", ActionRecord::ForStationAdded(4, Vector2(12.5f, -3.0f), 30),
         "812 StationAdded:square,12.5,-3,30"},
        {"station added now", ActionRecord::ForStationAdded(1, Vector2(0.1f, 2.0f), -1),
         "812 StationAdded:circle,0.1,2"},
        {"shape changed", ActionRecord::ForShapeChanged(7, 256), "812 ShapeChanged:7,star"},
        {"passenger", ActionRecord::ForPassengerSpawned(2, 11), "812 PassengerSpawned:triangle,11"},
        {"granted", ActionRecord::ForResourceGranted(6), "812 ResourceGranted:Carriage"},
        {"vehicle at a point", ActionRecord::ForVehicleAdded(2, 1, 1, Vector2(5.0f, 6.25f)),
         "812 ResourceUsed:Locomotive,1,Backward,5,6.25"},
        {"vehicle at the default spot", ActionRecord::ForVehicleAdded(6, 0, 0),
         "812 ResourceUsed:Carriage,0,Forward,3.4028235e+38,3.4028235e+38"},
        {"press", ActionRecord::ForPress(Vector2(100.0f, 200.0f)), "812 Press:100,200"},
        {"drag", ActionRecord::ForDrag(Vector2(1.0f / 3.0f, 0.0f)), "812 Drag:0.33333334,0"},
        {"release", ActionRecord::ForRelease(Vector2(-1.5f, 1e-7f)), "812 Release:-1.5,1e-07"},
        {"cancel", ActionRecord::ForCancel(), "812 Cancel"},
        {"switch on", ActionRecord::ForSwitch(true), "812 SwitchOn"},
        {"switch off", ActionRecord::ForSwitch(false), "812 SwitchOff"},
        {"frame step", ActionRecord::ForFrameStep(1.0f / 60.0f, Game::TimeScale::get_Fast()),
         "812 FrameStep:0.016666668,2"},
        {"paused frame step", ActionRecord::ForFrameStep(0.02f, ActionRecord::PausedScale()), "812 FrameStep:0.02,0"},
        {"keyframe", Keyframe({{0, 12, 0.1f}, {3, 4, 77.25f}}), "40 Keyframe:[0:12/0.1],[3:4/77.25]"},
        {"note with commas", ActionRecord::ForNote(Str("seed=7, map=a,b")), "812 Note:seed=7, map=a,b"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.record.ToString(), row.text);
        const ActionRecord back = ActionRecord::Parse(row.text);
        EXPECT_EQ(back.kind, row.record.kind);
        EXPECT_EQ(back.frame, row.record.frame);
        EXPECT_EQ(back.shape, row.record.shape);
        EXPECT_EQ(back.index, row.record.index);
        EXPECT_EQ(back.resource, row.record.resource);
        EXPECT_EQ(back.travelDirection, row.record.travelDirection);
        // The coordinates are compared for exact equality, since a record that came back slightly
        // off would not repeat the same input.
        EXPECT_EQ(back.position.x, row.record.position.x);
        EXPECT_EQ(back.position.y, row.record.position.y);
        // Writing the parsed record again covers what the fields above leave out: the frame time
        // and speed, the train positions and the note's text.
        EXPECT_EQ(back.ToString(), row.text);
    }
}

TEST_F(ActionRecordTest, NumbersIgnoreTheRunningLocale)
{
    // A locale whose decimal mark is a comma must not leak into the text.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale returns null and changes nothing when a locale is not installed, so the French one
    // is tried only if the German one is missing. With neither, the test still runs but proves
    // less, which the log line at the end reports.
    const bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    const ActionRecord step = ActionRecord::ForFrameStep(0.0166f, Game::TimeScale::get_Normal());
    const std::string text = step.ToString();
    const ActionRecord back = ActionRecord::Parse(text);
    // The earlier locale is restored before the checks, so it does not carry over to later tests.
    // Its name was copied into a string because later setlocale calls may overwrite the text
    // behind the returned pointer.
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_EQ(text, "812 FrameStep:0.0166,1");
    EXPECT_EQ(back.frameTime, 0.0166f);
    if (!switched)
        GTEST_LOG_(INFO) << "no comma-decimal locale installed; checked in the C locale only";
}

TEST_F(ActionRecordTest, AFrameStepComesBackAtTheNearestPreset)
{
    struct Row
    {
        const char* text;
        float factor;
    };
    // The second argument is the speed factor. Zero stands for a paused step and has to survive as
    // 0, not turn into the slowest running speed.
    const Row rows[] = {{"5 FrameStep:0.02,1", 1.0f},
                        {"5 FrameStep:0.02,0.75", 0.75f},
                        {"5 FrameStep:0.02,2", 2.0f},
                        {"5 FrameStep:0.02,1.5", 1.5f},
                        {"5 FrameStep:0.02,0", 0.0f}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text);
        const ActionRecord back = ActionRecord::Parse(row.text);
        EXPECT_EQ(back.GetTimeFactor(), row.factor);
        EXPECT_EQ(back.frameTime, 0.02f);
    }
    // This compares pointers, not factors: parsing must hand back the shared preset object itself,
    // not a new one with the same speed.
    EXPECT_EQ(ActionRecord::Parse("5 FrameStep:0.02,2").gameTimeScale.Get(), Game::TimeScale::get_Fast().Get());
    // Another kind keeps -1 as its frame time, and the normal speed.
    const ActionRecord press = ActionRecord::Parse("5 Press:1,2");
    EXPECT_EQ(press.frameTime, -1.0f);
    EXPECT_EQ(press.gameTimeScale.Get(), Game::TimeScale::get_Normal().Get());
}

TEST_F(ActionRecordTest, OddLinesParseAsTheirRulesSay)
{
    struct Row
    {
        const char* name;
        const char* line;
        std::int32_t kind;
        std::int32_t frame;
    };
    // The last two columns are the kind and the frame, and kind 0 is the empty record. The frame
    // shows which rule applied: 812 is the current frame for a line without a blank, 17 is kept
    // from a line whose name is unknown, and a keyframe with nothing after its colon loses even
    // its frame and gives 0. In the cancel rows both numbers are 9, one being the kind and the
    // other the frame in the line.
    const Row rows[] = {
        {"no blank: the empty record now", "garbage", 0, 812},
        {"the empty line", "", 0, 812},
        {"cancel without arguments", "9 Cancel", 9, 9},
        {"cancel with arguments ignores them", "9 Cancel:1,2,x", 9, 9},
        {"a keyframe with nothing after its colon", "17 Keyframe:", 0, 0},
        {"an unknown name", "17 Teleport:1,2", 0, 17},
        {"the name of no kind", "17 None", 0, 17},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const ActionRecord record = ActionRecord::Parse(row.line);
        EXPECT_EQ(record.kind, row.kind);
        EXPECT_EQ(record.frame, row.frame);
    }
    // A note's text comes back whole, colons and commas included.
    const ActionRecord note = ActionRecord::Parse("3 Note:a:b,,c,");
    // Only the first colon separates the name from the text. Later colons, doubled commas and a
    // trailing comma all belong to the note and must not be split or trimmed.
    EXPECT_EQ(Utf8(note.text), "a:b,,c,");
    EXPECT_EQ(ActionRecord::Parse(note.ToString()).ToString(), "3 Note:a:b,,c,");
}

TEST_F(ActionRecordTest, BadArgumentsRaiseTheirErrors)
{
    using Check = bool (*)(const char*);
    // The plus sign turns each lambda, which captures nothing, into a plain function pointer, so
    // that it fits the Check member of a row.
    const auto raisesFormat =
        +[](const char* line) { return Raises<quarn::FormatException>([&] { ActionRecord::Parse(line); }); };
    const auto raisesOverflow =
        +[](const char* line) { return Raises<quarn::OverflowException>([&] { ActionRecord::Parse(line); }); };
    // The second condition rules out the out-of-range error, so a row that expects a bad name or a
    // duplicate cannot pass on the error meant for missing pieces.
    const auto raisesArgument = +[](const char* line) {
        return Raises<quarn::ArgumentException>([&] { ActionRecord::Parse(line); }) &&
               !Raises<quarn::ArgumentOutOfRangeException>([&] { ActionRecord::Parse(line); });
    };
    const auto raisesRange = +[](const char* line) {
        return Raises<quarn::ArgumentOutOfRangeException>([&] { ActionRecord::Parse(line); });
    };
    struct Row
    {
        const char* name;
        const char* line;
        Check raises;
    };
    // Whole numbers and floats differ when too large. The frame 4294967296 is 2 to the power 32
    // and raises a format error, while 1e39, beyond the largest float of about 3.4e38, raises an
    // overflow. The duplicate train repeats key 1 with different values, so it is the key alone
    // that must be unique.
    const Row rows[] = {
        {"a frame that is no number", "x1 Cancel", raisesFormat},
        {"a frame past 32 bits", "4294967296 Cancel", raisesFormat},
        {"an index that is no number", "1 ShapeChanged:seven,circle", raisesFormat},
        {"a float with a decimal comma", "1 Press:1;5,2", raisesFormat},
        {"an empty float", "1 Press:,2", raisesFormat},
        {"a float past 32 bits", "1 Press:1e39,2", raisesOverflow},
        {"a shape that is no member", "1 PassengerSpawned:hexagon,3", raisesArgument},
        {"a resource that is no member", "1 ResourceGranted:Rocket", raisesArgument},
        {"a direction that is no member", "1 ResourceUsed:Locomotive,0,Sideways,0,0", raisesArgument},
        {"a train twice in a keyframe", "1 Keyframe:[1:2/0],[1:3/4]", raisesArgument},
        {"a missing argument", "1 Press:4", raisesRange},
        {"a kind's arguments missing", "1 ResourceUsed", raisesRange},
        {"a keyframe piece without a colon", "1 Keyframe:[12/0]", raisesRange},
        {"a keyframe piece without a slash", "1 Keyframe:[1:2]", raisesRange},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(row.raises(row.line));
    }
    // Enumerations read by their decimal value too.
    EXPECT_EQ(ActionRecord::Parse("1 PassengerSpawned:16,3").shape, 16);
    // Names outside the enumeration raise, as Rocket does above, but a number in the same place is
    // taken as the value.
    EXPECT_EQ(ActionRecord::Parse("1 ResourceGranted:8").resource, 8);
}

// Two lines with one train each. The line built first is keyed 0 in a keyframe and the second 1,
// so the order of the Build calls matters to the tests below.
class KeyframeCheckTest : public LineTestMap
{
protected:
    void SetUp() override
    {
        // The stock is set before the lines are built so that there is a vehicle for each of them.
        // The asserts after the builds stop a test early if a line came out without its train, as
        // GetTrain(0) is used later.
        StockStandIn::s_Stock[2] = 2;
        first = Build({a, b, c}, true, 0);
        second = Build({b, d}, true, 1);
        ASSERT_EQ(first->GetTrainCount(), 1);
        ASSERT_EQ(second->GetTrainCount(), 1);
    }
    quarn::Handle<Game::TransitLine> first;
    quarn::Handle<Game::TransitLine> second;
};

TEST_F(KeyframeCheckTest, LiveTrainsMatchTheirOwnKeyframeAfterAWriteAndARead)
{
    // Twenty steps of 0.037 add up to 0.74 of game time and carry the trains away from where they
    // were placed, so the keyframe holds offsets that are not round numbers.
    for (int frame = 0; frame < 20; ++frame)
    {
        step->SetGameDelta(0.037f);
        for (std::int32_t i = 0; i < net.world->GetLineCount(); ++i)
            net.world->GetLine(i)->MoveTrains(step.Get());
    }
    const ActionRecord keyframe = ActionRecord::ForKeyframe(net.world.Get());
    ASSERT_EQ(keyframe.trainPositions->Count(), 2);
    EXPECT_TRUE(keyframe.CheckKeyframe(net.world.Get()));
    // The world does not move between the two checks, so if only this one fails, the fault lies in
    // writing or reading the text.
    EXPECT_TRUE(ActionRecord::Parse(keyframe.ToString()).CheckKeyframe(net.world.Get()));
}

TEST_F(KeyframeCheckTest, AMissingAndADisplacedTrainFailAfterBothAreVisited)
{
    Ref<Game::Train> kept = first->GetTrain(0);
    Ref<Game::Train> missing = second->GetTrain(0);
    // Both trains have index 0 on their own lines: the keys tell them apart.
    ASSERT_EQ(kept->GetIndex(), missing->GetIndex());
    TrainKeyframe displaced(0, kept);
    displaced.offset += 0.5f;
    ActionRecord keyframe = Keyframe({displaced});
    EXPECT_FALSE(keyframe.CheckKeyframe(net.world.Get()));
    // Either train alone fails it too: neither check stops the other.
    ActionRecord onlyMissing = Keyframe({TrainKeyframe(0, kept)});
    EXPECT_FALSE(onlyMissing.CheckKeyframe(net.world.Get()));
    ActionRecord onlyDisplaced = Keyframe({displaced, TrainKeyframe(1, missing)});
    EXPECT_FALSE(onlyDisplaced.CheckKeyframe(net.world.Get()));
    // The control case: with both trains listed where they stand the check passes, so the failures
    // above come from the one thing each of them changed.
    ActionRecord both = Keyframe({TrainKeyframe(0, kept), TrainKeyframe(1, missing)});
    EXPECT_TRUE(both.CheckKeyframe(net.world.Get()));
    // A keyframe without positions on a world with lines raises.
    EXPECT_TRUE(Raises<quarn::NullReferenceException>(
        [&] { ActionRecord(ActionKind::Keyframe).CheckKeyframe(net.world.Get()); }));
}

}  // namespace GameTests::action_record_tests
