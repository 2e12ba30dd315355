// The stored world on the lines' test map: the bytes of a world without
// stations or lines, which line records are kept, a round trip through the
// binary form, a map id the catalogue does not know, and the records the
// reader refuses whole. The station record's own form is checked here too.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Game/Foundation/TimeStep.h"
#include "Game/Network/Lines/StoredLine.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/StoredWorld.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Stations/StationRecord.h"
#include "Game/Tests/Support/LineTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Game/Tests/Support/RecordBytes.h"

namespace GameTests::stored_world_tests
{
namespace
{

using Game::Link;
using Game::MapCatalog;
using Game::PeepRecord;
using Game::Station;
using Game::StationRecord;
using Game::StoredLine;
using Game::StoredWorld;
using Game::TransitLine;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

// Ordered comparisons with NaN are false, so a bare check for a value below zero would let it
// pass; that is why NaN and infinity get rows of their own beside the negative clock.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The world's fields before the two lists, as Write puts them.
Bytes Head(const std::string& id, float last, std::vector<float> fillers, float clock, Vector2 focus, Vector2 centroid,
           std::int32_t delivered)
{
    // The filler count goes ahead of the times as a 32-bit integer, so an empty list still takes
    // four bytes. Two fillers give the count 2 and then two floats.
    Bytes out = Cat({TextBytes(id), F32(last), I32(static_cast<std::int32_t>(fillers.size()))});
    for (float t : fillers)
        out = Cat({out, F32(t)});
    return Cat({out, F32(clock), F32(focus.x), F32(focus.y), F32(centroid.x), F32(centroid.y), I32(delivered)});
}

// A station record's bytes without blocked directions or passengers.
Bytes StationBytes(std::int32_t id, float x = 10.0f, float y = 20.0f)
{
    // The order of these calls is the layout the reader expects: ten 32-bit values and two flags.
    // The default position is finite, so a record with only an id given is accepted; a row that
    // needs a bad or second position passes its own.
    return Cat({I32(id), I32(1), I32(0), F32(-1.0f), F32(x), F32(y), I32(0), Flag(false), Flag(false), F32(0.0f),
                I32(0), I32(0)});
}

// An open line's record without links or trains.
Bytes EmptyLineBytes()
{
    return Cat({I32(0), I32(-1), I32(-1), I32(0), I32(0)});
}

// Returns the message of the exception the read throws, or an empty string when the read succeeds.
// The flag behind endOfStream is written only on a throw, so the caller has to initialise it.
std::string ReadFailure(const Bytes& bytes, bool* endOfStream = nullptr)
{
    try
    {
        StoredWorld::Read(ReaderOver(bytes));
    }
    catch (const quarn::ManagedException& e)
    {
        if (endOfStream)
            *endOfStream = e.Is<quarn::EndOfStreamException>();
        // A non-fatal check, because gtest's ASSERT macros only work in functions returning void.
        // A wrong exception type is recorded and the message still goes back to the caller.
        EXPECT_TRUE(e.Is<quarn::IOException>()) << e.what();
        return e.GetException()->get_Message()->ToUtf8();
    }
    return "";
}

// The catalogue is one shared instance, so it is reset on both sides of each test; otherwise a map
// added by one test would still be found by id in the next. The network, its stations a to d and
// Build come from LineTestMap.
class StoredWorldTest : public LineTestMap
{
public:
    void SetUp() override
    {
        MapCatalog::ResetInstance();
        // The record stores the map by id, not by content. Only the round trip also adds this map
        // to the catalogue.
        net.world->GetMap()->id = quarn::Str("loops");
    }
    void TearDown() override { MapCatalog::ResetInstance(); }
};

TEST(StoredWorldRecordTest, AWorldWithoutStationsOrLinesWritesItsHeadAndTwoZeroCounts)
{
    NetworkScope net;
    net.world->GetMap()->id = quarn::Str("empty");
    Ref<StoredWorld> record = net.world->BuildStoredWorld();
    ASSERT_EQ(record->GetMap(), net.world->GetMap());
    EXPECT_EQ(record->GetStationCount(), 0);
    EXPECT_EQ(record->GetLineCount(), 0);
    // Focus and clock are taken from the world and not written as constants, so the expected bytes
    // hold whatever a new world starts with. The other head fields are expected to be zero.
    const Vector2 focus = net.world->GetFocus();
    const float clock = net.world->GetClock()->GetTime();
    EXPECT_EQ(record->GetClockTime(), clock);
    EXPECT_EQ(Written([&](auto w) { record->Write(w); }),
              Cat({Head("empty", 0.0f, {}, clock, focus, Vector2(0, 0), 0), I32(0), I32(0)}));
}

// Four lines are made at indices 0 to 3, and just 0 and 3 may reach the record. The one at 1 has
// no built link, the one at 2 is built but retiring.
TEST_F(StoredWorldTest, OnlyLinesWithARecordWorthKeepingAreWrittenAndCounted)
{
    Build({a, b, c}, false, 0);
    net.NewLine(d, 1);  // still being drawn: no Built link
    Ref<TransitLine> gone = Build({d, b}, false, 2);
    // Set after building, so the line has real links and is left out for this flag alone.
    gone->retiring = true;
    Build({c, d}, false, 3);
    net.world->deliveredTotal = 17;

    Ref<StoredWorld> record = net.world->BuildStoredWorld();
    ASSERT_EQ(record->GetLineCount(), 2);
    EXPECT_EQ(record->GetLine(0)->index, 0);
    // An open line over three stations has two links, a to b and b to c.
    EXPECT_EQ(record->GetLine(0)->links->Count(), 2);
    // The second record keeps index 3: a line's index is stored with it and is not its place in
    // the list, so gaps survive.
    EXPECT_EQ(record->GetLine(1)->index, 3);
    ASSERT_EQ(record->GetStationCount(), 4);
    for (std::int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(record->GetStation(i)->GetId(), (*net.world->stations)[i]->GetId());
    EXPECT_EQ(record->GetStation(3)->GetPosition(), Vector2(200, -200));
    EXPECT_EQ(record->GetDeliveredTotal(), 17);

    const Bytes bytes = Written([&](auto w) { record->Write(w); });
    Ref<quarn::BinaryReader> reader = ReaderOver(bytes);
    Ref<StoredWorld> back = StoredWorld::Read(reader);
    // No bytes left shows that the written counts match the records behind them. A line count that
    // included the two skipped lines would make the reader look for records that are not there.
    EXPECT_EQ(BytesLeft(reader), 0);
    EXPECT_EQ(back->GetLineCount(), 2);
}

TEST_F(StoredWorldTest, ARoundTripKeepsValuesLengthsAndOrder)
{
    // Has to come before the read, which looks the map up by its id; with an id the catalogue
    // lacks, the record comes back without a map.
    MapCatalog::GetInstance()->Add(net.world->GetMap());
    // Index 1 is built before index 0, so the order of the list differs from the order of the
    // indices. A writer or reader that sorted by index would fail the checks on GetLine below.
    Build({a, b, c}, false, 1);
    Build({d, b}, false, 0);
    Ref<StoredWorld> record = net.world->BuildStoredWorld();
    record->SetClockTime(31.25f);
    record->SetFocus(Vector2(0.25f, -0.5f));
    record->SetStationCentroid(Vector2(150.0f, -40.0f));
    record->SetDeliveredTotal(42);
    record->GetSpawnerState()->SetLastScheduledTime(12.5f);
    record->GetSpawnerState()->GetFillerTimes()->Add(3.0f);
    record->GetSpawnerState()->GetFillerTimes()->Add(9.5f);
    // This is the record's own station and not a copy, so the changes made through it are part of
    // what Write puts out. Stations 0, 1 and 3 stay as built.
    Ref<StationRecord> busy = record->GetStation(2);
    busy->AddPeep(New<PeepRecord>(5, 2, -1, 40.0f));
    busy->AddPeep(New<PeepRecord>(6, 0, -1, 41.5f));
    // Added in descending order, 3 and then 1, so that sorting on either side would show.
    busy->AddBlockedDirection(3);
    busy->AddBlockedDirection(1);
    busy->SetHasOverflowTimer(true);
    busy->SetOverflowRemaining(7.5f);
    busy->SetPendingShape(4);
    busy->SetPendingShapeTime(50.0f);
    busy->SetIsInterchange(true);

    const Bytes bytes = Written([&](auto w) { record->Write(w); });
    Ref<StoredWorld> back = StoredWorld::Read(ReaderOver(bytes));
    EXPECT_EQ(back->GetMap(), net.world->GetMap());
    EXPECT_EQ(back->GetClockTime(), 31.25f);
    EXPECT_EQ(back->GetFocus(), Vector2(0.25f, -0.5f));
    EXPECT_EQ(back->GetStationCentroid(), Vector2(150.0f, -40.0f));
    EXPECT_EQ(back->GetDeliveredTotal(), 42);
    EXPECT_EQ(back->GetSpawnerState()->GetLastScheduledTime(), 12.5f);
    ASSERT_EQ(back->GetSpawnerState()->GetFillerTimes()->Count(), 2);
    EXPECT_EQ((*back->GetSpawnerState()->GetFillerTimes())[1], 9.5f);
    ASSERT_EQ(back->GetStationCount(), 4);
    Ref<StationRecord> station = back->GetStation(2);
    EXPECT_EQ(station->GetId(), busy->GetId());
    ASSERT_EQ(station->GetPeepCount(), 2);
    EXPECT_EQ(station->GetPeep(0)->id, 5);
    EXPECT_EQ(station->GetPeep(1)->time, 41.5f);
    ASSERT_TRUE(station->GetBlockedDirections());
    EXPECT_EQ((*station->GetBlockedDirections())[0], 3);
    EXPECT_EQ((*station->GetBlockedDirections())[1], 1);
    EXPECT_TRUE(station->GetHasOverflowTimer());
    EXPECT_EQ(station->GetOverflowRemaining(), 7.5f);
    EXPECT_EQ(station->GetPendingShape(), 4);
    EXPECT_TRUE(station->GetIsInterchange());
    // A station without blocked directions reads back with no list at all, not with an empty one.
    // Code using the record has to test the reference first.
    EXPECT_FALSE(back->GetStation(0)->GetBlockedDirections());
    ASSERT_EQ(back->GetLineCount(), 2);
    EXPECT_EQ(back->GetLine(0)->index, 1);
    EXPECT_EQ(back->GetLine(1)->index, 0);
    EXPECT_TRUE(StoredLine::AreEqual(back->GetLine(0), record->GetLine(0)));
    EXPECT_TRUE(StoredLine::AreEqual(back->GetLine(1), record->GetLine(1)));
    // Nothing is lost or reordered: the record read writes the same bytes.
    EXPECT_EQ(Written([&](auto w) { back->Write(w); }), bytes);
}

TEST_F(StoredWorldTest, AStationRecordCopiesTheStationsStoredFields)
{
    Ref<Station> station = net.world->AddStation(2, 0, false, 9, true, Vector2(120.0f, -30.0f));
    // Gives the station a pending shape, so the two pending fields are compared while a change is
    // scheduled. They are checked against the station's getters, which keeps the scheduling rule
    // itself out of this test.
    station->ScheduleShapeChange(3, 6);
    Ref<StationRecord> record = station->ToRecord();
    EXPECT_EQ(record->GetId(), 9);
    EXPECT_EQ(record->GetShape(), 2);
    EXPECT_EQ(record->GetPendingShape(), station->GetPendingShape());
    EXPECT_EQ(record->GetPendingShapeTime(), station->GetPendingShapeTime());
    EXPECT_EQ(record->GetPosition(), Vector2(120.0f, -30.0f));
    EXPECT_EQ(record->GetAppearOrder(), station->GetAppearOrder());
    EXPECT_EQ(record->GetPeepCount(), 0);
    // The list is present in the record exactly when the station has blocked directions.
    EXPECT_EQ(bool(record->GetBlockedDirections()), station->HasBlockedDirections());

    EXPECT_FALSE(record->GetHasOverflowTimer());
    EXPECT_EQ(a->ToRecord()->GetShape(), 1);
}

// An unknown map is not a read failure: the stations and lines are still read and only the map
// reference is null. Whoever uses the record must check GetMap.
TEST(StoredWorldRecordTest, AMapIdTheCatalogueDoesNotKnowGivesARecordWithoutMap)
{
    MapCatalog::ResetInstance();
    const Bytes bytes =
        Cat({Head("atlantis", 0.0f, {}, 5.0f, Vector2(0, 0), Vector2(0, 0), 0), I32(1), StationBytes(3), I32(0)});
    Ref<StoredWorld> record = StoredWorld::Read(ReaderOver(bytes));
    EXPECT_FALSE(record->GetMap());
    EXPECT_EQ(record->GetStationCount(), 1);
    MapCatalog::ResetInstance();
}

TEST(StoredWorldRecordTest, TheReaderRefusesARecordWhole)
{
    // A valid head shared by the rows that test the lists, so that the fault in those rows can
    // only lie behind it.
    const Bytes fine = Head("m", 0.0f, {}, 5.0f, Vector2(0, 0), Vector2(0, 0), 0);
    struct Row
    {
        const char* name;
        Bytes bytes;
        const char* fault;
    };
    // Counts are judged against the bytes left. In the row with two stations, one station record
    // and a four-byte line count follow, less than two records need, and the message names the
    // count instead of the end of the data.
    const std::vector<Row> rows = {
        {"negative clock", Cat({Head("m", 0, {}, -1.0f, Vector2(0, 0), Vector2(0, 0), 0), I32(0), I32(0)}),
         "is not a game time"},
        {"clock not a number", Cat({Head("m", 0, {}, kNaN, Vector2(0, 0), Vector2(0, 0), 0), I32(0), I32(0)}),
         "is not a game time"},
        {"infinite clock", Cat({Head("m", 0, {}, kInf, Vector2(0, 0), Vector2(0, 0), 0), I32(0), I32(0)}),
         "is not a game time"},
        {"focus not a number", Cat({Head("m", 0, {}, 1.0f, Vector2(kNaN, 0), Vector2(0, 0), 0), I32(0), I32(0)}),
         "not a number"},
        {"infinite centroid", Cat({Head("m", 0, {}, 1.0f, Vector2(0, 0), Vector2(0, -kInf), 0), I32(0), I32(0)}),
         "not a number"},
        {"station count past the data", Cat({fine, I32(2), StationBytes(1), I32(0)}), "lists 2 stations"},
        {"negative station count", Cat({fine, I32(-1), I32(0)}), "lists -1 stations"},
        {"line count past the data", Cat({fine, I32(0), I32(2), EmptyLineBytes()}), "lists 2 lines"},
        {"negative line count", Cat({fine, I32(0), I32(-3)}), "lists -3 lines"},
        {"one station id twice", Cat({fine, I32(2), StationBytes(4), StationBytes(4, 50, 60), I32(0)}),
         "holds the station id 4 twice"},
        {"station at no position", Cat({fine, I32(1), StationBytes(4, kNaN, 0), I32(0)}), "position"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // If a row were read without an error the message would be empty and the search below
        // would fail, so success is caught as well.
        const std::string message = ReadFailure(row.bytes);
        EXPECT_NE(message.find(row.fault), std::string::npos) << message;
    }

    // The same bytes with good values read. Cut short anywhere they fail:
    // inside the fields before the lists with the end of the data, later
    // with that or with a count the data left cannot hold.
    const Bytes whole = Cat({fine, I32(2), StationBytes(4), StationBytes(5), I32(1), EmptyLineBytes()});
    // Checked first, because the cuts below prove nothing unless the uncut bytes are accepted.
    EXPECT_EQ(StoredWorld::Read(ReaderOver(whole))->GetStationCount(), 2);
    // Runs from no bytes at all to one byte short of the whole record.
    for (std::size_t cut = 0; cut < whole.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        bool endOfStream = false;
        const std::string message =
            ReadFailure(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), &endOfStream);
        EXPECT_FALSE(message.empty());
        // Inside the head no list count has been reached, so only the end of the data can stop the
        // read. From here on a cut may leave a complete count, such as 2 stations with no record
        // behind it, which is refused with a different exception.
        if (cut < fine.size())
        {
            EXPECT_TRUE(endOfStream) << message;
        }
    }
}

}  // namespace
}  // namespace GameTests::stored_world_tests
