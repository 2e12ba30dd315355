// MapScheduleEntry: the record as a golden, counts refused before anything
// is sized, and the JSON form with its defaults.

#include <string>

#include "Game/App/Json/JsonAccess.h"
#include "Game/Services/Gameplay/MapScheduleEntry.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/RecordBytes.h"

namespace GameTests::map_schedule_entry_tests
{

using Game::JsonAccess;
using Game::MapScheduleEntry;
using quarn::Ref;

// Takes a schedule entry through its binary and JSON forms and compares the results as one line of
// text. Text flattens an entry to interval, spread and bracketed kinds, so a single string
// comparison covers the values and the order of the kinds. Input bytes are built by hand, and bad
// input must raise an exception instead of giving an entry.
std::string Text(const Ref<MapScheduleEntry>& entry)
{
    std::string out = std::to_string(entry->get_Interval()) + " " + std::to_string(entry->get_Spread()) + " [";
    for (std::int32_t kind : *entry->get_Kinds())
        out += " " + std::to_string(kind);
    return out + " ]";
}

TEST(MapScheduleEntry, WritesAndReadsTheTwentyByteExample)
{
    auto entry = quarn::New<MapScheduleEntry>();
    entry->set_Interval(7);
    entry->set_Spread(0.5f);
    entry->get_Kinds()->Add(3);
    entry->get_Kinds()->Add(1);
    const Bytes expected = {
        0x07, 0x00, 0x00, 0x00,  // interval 7
        0x00, 0x00, 0x00, 0x3F,  // spread 0.5
        0x02, 0x00, 0x00, 0x00,  // two kinds
        0x03, 0x00, 0x00, 0x00,  // kind 3
        0x01, 0x00, 0x00, 0x00,  // kind 1
    };
    // Written hands back the bytes, so Write's own return value has to be carried out of the
    // lambda in result.
    bool result = false;
    EXPECT_EQ(Written([&](auto w) { result = entry->Write(w); }), expected);
    EXPECT_TRUE(result);
    Ref<quarn::BinaryReader> reader = ReaderOver(expected);
    Ref<MapScheduleEntry> back = MapScheduleEntry::Read(reader);
    // Nothing left over shows that Read took exactly 4 + 4 + 4 + 2 * 4 = 20 bytes.
    EXPECT_EQ(BytesLeft(reader), 0);
    EXPECT_EQ(Text(back), Text(entry));
    EXPECT_GE(back->get_Kinds()->Capacity(), 2);

    entry->set_Kinds(nullptr);
    auto stream = quarn::New<quarn::MemoryStream>();
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { entry->Write(quarn::New<quarn::BinaryWriter>(stream)); }));
    // With a null list the writer must fail before interval and spread go out; otherwise 8 bytes
    // of half a record could stay in the stream.
    EXPECT_EQ(stream->get_Length(), 0) << "nothing written before the count";
}

TEST(MapScheduleEntry, CountsBeyondTheDataAreRefused)
{
    struct Row
    {
        const char* name;
        Bytes bytes;
    };
    // The second row claims 3 kinds, 12 bytes, but holds 8. In the last, the count times 4 does
    // not fit in 32 bits.
    const Row rows[] = {
        {"negative", Cat({I32(7), F32(0), I32(-1)})},
        {"more than left", Cat({I32(7), F32(0), I32(3), I32(1), I32(2)})},
        {"huge", Cat({I32(7), F32(0), I32(0x7FFFFFFF)})},
    };
    for (const Row& row : rows)
        EXPECT_TRUE(Raises<quarn::IOException>([&] { MapScheduleEntry::Read(ReaderOver(row.bytes)); })) << row.name;
    EXPECT_TRUE(Raises<quarn::EndOfStreamException>([] { MapScheduleEntry::Read(ReaderOver(Cat({I32(7)}))); }));
    EXPECT_EQ(Text(MapScheduleEntry::Read(ReaderOver(Cat({I32(3), F32(1), I32(0)})))), "3 1.000000 [ ]");
}

TEST(MapScheduleEntry, FromJson)
{
    struct Row
    {
        const char* json;
        const char* expected;
    };
    // An absent interval reads as 7 and an absent spread as 0. The unknown name "moon" becomes 0
    // and keeps its place in the list.
    const Row rows[] = {
        {R"({})", "7 0.000000 [ ]"},
        {R"({"interval": 3, "spread": 0.25, "kinds": ["Circle", "star", "special", "moon"]})",
         "3 0.250000 [ 1 256 1016 0 ]"},
        {R"({"kinds": []})", "7 0.000000 [ ]"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Text(MapScheduleEntry::FromJson(JsonAccess::AsDict(JsonAccess::TryParse(quarn::Str(row.json))))),
                  row.expected)
            << row.json;
    // A number among the kinds raises, unlike an unknown name.
    EXPECT_TRUE(Raises<quarn::ArgumentException>(
        [] { MapScheduleEntry::FromJson(JsonAccess::AsDict(JsonAccess::TryParse(quarn::Str(R"({"kinds": [4]})")))); }));
}

}  // namespace GameTests::map_schedule_entry_tests
