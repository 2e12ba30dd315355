// PresetLineStop with its two SlotAndLane ends: the record as an annotated
// golden, refused slots, the JSON form, and the value's equality and text.

#include <string>

#include "Game/App/Data/PresetLineStop.h"
#include "Game/App/Json/JsonAccess.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/RecordBytes.h"

namespace GameTests::preset_line_stop_tests
{

using Game::JsonAccess;
using Game::PresetLineStop;
using Game::SlotAndLane;
using quarn::Ref;

// Takes PresetLineStop through its two sources, the binary record and the JSON form, and checks
// the SlotAndLane value that describes each of its two ends. Text joins the station name and both
// ends into one string, so one comparison covers the whole stop. The record is checked in both
// directions against the same bytes, and faulty input must raise an exception instead of giving a
// half-filled stop.
std::string Text(const Ref<PresetLineStop>& stop)
{
    return Utf8(stop->GetStationName()) + " " + Utf8(stop->GetEnd(0).ToString()) + " " +
           Utf8(stop->GetEnd(1).ToString());
}

TEST(PresetLineStop, NewStopHasAnEmptyNameAndTwoZeroEnds)
{
    auto stop = quarn::New<PresetLineStop>();
    // The leading space is the separator after an empty name. Slot 0 is North, so a new stop
    // already has two valid ends.
    EXPECT_EQ(Text(stop), " SlotAndLane(North, 0) SlotAndLane(North, 0)");
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { stop->GetEnd(2); }));
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { stop->GetEnd(-1); }));
}

TEST(PresetLineStop, ReadsAndWritesItsRecord)
{
    // The fields have no padding or count between them: the name, then slot and lane of end 0,
    // then slot and lane of end 1. The lane is signed, which the -1 shows.
    const Bytes record = Cat({
        TextBytes("Angel"),  // station name
        I32(2),              // end 0 slot: east
        I32(-1),             // end 0 lane
        I32(7),              // end 1 slot: north-west
        I32(1),              // end 1 lane
    });
    Ref<quarn::BinaryReader> reader = ReaderOver(record);
    Ref<PresetLineStop> stop = PresetLineStop::Read(reader);
    // Nothing may be left over; a reader that took too few bytes would put whatever follows the
    // stop in a stream out of step.
    EXPECT_EQ(BytesLeft(reader), 0);
    EXPECT_EQ(Text(stop), "Angel SlotAndLane(East, -1) SlotAndLane(NorthWest, 1)");
    EXPECT_EQ(Written([&](auto w) { stop->Write(w); }), record);

    // A null name and an empty one give the same bytes, so the difference between them does not
    // survive writing.
    stop->SetStationName(nullptr);
    EXPECT_EQ(Written([&](auto w) { stop->Write(w); }), Cat({TextBytes(""), I32(2), I32(-1), I32(7), I32(1)}))
        << "no name is written as the empty text";

    // Slots run from 0 to 7, and these are the values just outside. The bad slot sits in end 1,
    // behind a valid end 0, so the second end is checked too.
    for (std::int32_t slot : {8, -1})
        EXPECT_TRUE(Raises<quarn::IOException>([&] {
            PresetLineStop::Read(ReaderOver(Cat({TextBytes("A"), I32(0), I32(0), I32(slot), I32(0)})));
        })) << slot;
    // The record stops before the lane of end 1, which is reported as the end of the stream and
    // not filled in with zero.
    EXPECT_TRUE(Raises<quarn::EndOfStreamException>([] {
        PresetLineStop::Read(ReaderOver(Cat({TextBytes("A"), I32(0), I32(0), I32(1)})));
    }));
}

TEST(PresetLineStop, FromJson)
{
    auto parse = [](const char* json) {
        return PresetLineStop::FromJson(JsonAccess::AsDict(JsonAccess::TryParse(quarn::Str(json))));
    };
    // A lane left out reads as 0, but the station and the direction of each end are required, as
    // the refused texts below show.
    EXPECT_EQ(Text(parse(R"({"station": "Bank", "ends": [{"direction": "South", "lane": 2}, {"direction": "West"}]})")),
              "Bank SlotAndLane(South, 2) SlotAndLane(West, 0)");
    // In order: no station, one end instead of two, no ends, a direction in the wrong case, an end
    // without a direction, and an end that is not an object. All of them raise the same kind of
    // exception.
    for (const char* bad : {
             R"({"ends": [{"direction": "South"}, {"direction": "West"}]})",
             R"({"station": "Bank", "ends": [{"direction": "South"}]})",
             R"({"station": "Bank"})",
             R"({"station": "Bank", "ends": [{"direction": "south"}, {"direction": "West"}]})",
             R"({"station": "Bank", "ends": [{"lane": 1}, {"direction": "West"}]})",
             R"({"station": "Bank", "ends": [3, {"direction": "West"}]})",
         })
        EXPECT_TRUE(Raises<quarn::ArgumentException>([&] { parse(bad); })) << bad;
}

TEST(SlotAndLane, EqualityHashAndText)
{
    const SlotAndLane a(3, -2);
    EXPECT_EQ(a, SlotAndLane(3, -2));
    EXPECT_NE(a, SlotAndLane(3, 2));
    EXPECT_NE(a, SlotAndLane(4, -2));
    EXPECT_EQ(a.GetHashCode(), SlotAndLane(3, -2).GetHashCode());
    // Swapped numbers must hash differently here, so the hash cannot be a plain sum of slot and
    // lane.
    EXPECT_NE(SlotAndLane(1, 0).GetHashCode(), SlotAndLane(0, 1).GetHashCode());
    EXPECT_TRUE(a.Equals(quarn::Box(SlotAndLane(3, -2))));
    // A boxed value of another type, or null, is simply unequal; neither raises an exception.
    EXPECT_FALSE(a.Equals(quarn::Box(3)));
    EXPECT_FALSE(a.Equals(nullptr));
    EXPECT_EQ(Utf8(a.ToString()), "SlotAndLane(SouthEast, -2)");
    // The value itself accepts a slot outside 0 to 7, unlike the record reader, and its text then
    // shows the number in place of a direction name.
    EXPECT_EQ(Utf8(SlotAndLane(-1, 0).ToString()), "SlotAndLane(-1, 0)");
}

}  // namespace GameTests::preset_line_stop_tests
