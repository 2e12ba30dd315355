// The saved game's record: the golden bytes of a tiny game
// (Data/tiny-game.hex, annotated; the fuzz target's seed is the same bytes),
// a round trip of every field, the copies of the golden the reader refuses
// (cut short, counted longer, altered) and the one it reads (bytes after the
// record), the tables' layout, and a world's own record written, read and
// written again to the same bytes.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "Game/Network/Lines/StoredLine.h"
#include "Game/Network/Links/StoredLink.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Network/World/StoredWorld.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Services/SavedGame.h"
#include "Game/Simulation/Stations/StationRecord.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/LineTestSupport.h"
#include "Game/Tests/Support/RecordBytes.h"

namespace GameTests::saved_game_tests
{
namespace
{

using Game::PeepRecord;
using Game::SavedGame;
using Game::StationRecord;
using Game::StoredLine;
using Game::StoredLink;
using Game::StoredLinkEnd;
using Game::StoredWorld;
using quarn::New;
using quarn::Ref;

// The bytes of an annotated hex file: pairs of hex digits, notes after '#'.
Bytes HexFile(const std::string& path)
{
    // A path that does not open yields an empty result here. EXPECT records the failure without
    // leaving, because ASSERT cannot be used in a function that returns a value.
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    Bytes out;
    std::string line;
    while (std::getline(in, line))
    {
        // A line without '#' gives npos, and substr then takes the whole line. Each word becomes
        // exactly one byte, so digits must be parted by blanks: "01 03" gives two bytes, while
        // "0103" would be cut to 03. A word that does not start as a hex number makes stoul throw.
        std::istringstream words(line.substr(0, line.find('#')));
        std::string word;
        while (words >> word)
            out.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
    }
    return out;
}

// Reads the raw bytes through istreambuf_iterator, which skips no whitespace, so bytes such as
// 0x0A and 0x20 in the record survive.
Bytes BinaryFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Both paths are relative, so they resolve against the working directory of the test run.
const char* const kGolden = "Services/Data/tiny-game.hex";
const char* const kSeed = "../../Fuzz/Game/Corpus/SavedGameRead/tiny-game.bin";

// Builds a line of one link, id 1, between stations 1 and 2. The world holds it with a train and
// the history without, and the read-back test builds the bare one again to compare. A change here
// therefore changes the golden bytes in two places.
Ref<StoredLine> TinyLine(bool withTrain)
{
    auto line = New<StoredLine>();
    auto link = New<StoredLink>();
    link->id = 1;
    (*link->ends)[0] = New<StoredLinkEnd>(1, Game::SlotAndLane(2, 0), -1);
    (*link->ends)[1] = New<StoredLinkEnd>(2, Game::SlotAndLane(6, 0), -1);
    line->links->Add(link);
    if (withTrain)
    {
        // The train names its link by id, so this 1 must stay the id given to the link above.
        auto train = New<Game::TrainRecord>();
        train->linkId = 1;
        train->offset = 50.0f;
        auto vehicle = New<Game::VehicleRecord>(1);
        vehicle->passengers->Add(New<PeepRecord>(8, 1, 0, 40.0f));
        train->vehicles->Add(vehicle);
        line->trains->Add(train);
    }
    return line;
}

// The id doubles as the shape, so the two stations also differ in shape; both lie at y 0.
Ref<StationRecord> TinyStation(std::int32_t id, float x, std::int32_t order)
{
    auto station = New<StationRecord>();
    station->SetId(id);
    station->SetShape(id);
    station->SetPosition(OmbraEngine::Vector2(x, 0.0f));
    station->SetAppearOrder(order);
    return station;
}

// The tiny game of the golden file, built field by field.
Ref<SavedGame> TinyGame(Ref<Game::MapDefinition> map)
{
    // The floats set below, such as 12.5 and 0.25, have exact binary forms, so the tests can
    // compare them with EXPECT_EQ and need no tolerance.
    auto world = New<StoredWorld>(map);
    world->GetSpawnerState()->SetLastScheduledTime(6.0f);
    world->GetSpawnerState()->GetFillerTimes()->Add(9.5f);
    world->SetClockTime(12.5f);
    world->SetFocus(OmbraEngine::Vector2(0.25f, -0.5f));
    // Set by hand to agree with the two stations added below: x 0 and 200 average to 100.
    world->SetStationCentroid(OmbraEngine::Vector2(100.0f, 0.0f));
    world->SetDeliveredTotal(3);
    Ref<StationRecord> first = TinyStation(1, 0.0f, 0);
    first->AddPeep(New<PeepRecord>(7, 2, -1, 35.5f));
    world->AddStation(first);
    world->AddStation(TinyStation(2, 200.0f, 1));
    world->AddLine(TinyLine(true));

    auto game = New<SavedGame>();
    game->SetGameMode(1);
    game->SetWorld(world);
    auto snapshot = New<Game::ReplayFrame>();
    snapshot->SetTime(10.0f);
    snapshot->AddLineRecord(TinyLine(false));
    game->GetNetworkHistory()->Add(snapshot);
    game->SetScore(3);
    game->SetPeakRate(2);
    game->GetDeliveryTimes()->Add(8.0f);
    game->GetDeliveryTimes()->Add(11.0f);
    game->SetRewardThresholdIndex(1);
    game->SetZoomStart(1.0f);
    game->SetZoomEnd(2.0f);
    game->SetZoomEndTime(100.0f);
    game->SetZoomExponentA(0.5f);
    game->SetZoomExponentB(1.5f);
    // Ten counts, mostly zero; the 2 at index 4 is the one the read-back test looks up, so a
    // shifted list would show.
    for (std::int32_t count : {3, 1, 0, 0, 2, 0, 0, 0, 0, 0})
        game->GetKindCounts()->Add(count);
    auto values = quarn::Array<float>::New(2);
    (*values)[0] = 5.0f;
    (*values)[1] = 4.0f;
    game->GetDailyStats()->SetValues(values);
    // Each cell gets its own value, 0 to 34, so swapped rows and columns or a skipped cell change
    // the bytes: row 6, column 4 holds 6 * 5 + 4 = 34. The minima are left alone, which also tells
    // the two tables apart.
    for (std::int32_t r = 0; r < SavedGame::kTableRows; ++r)
        for (std::int32_t c = 0; c < SavedGame::kTableColumns; ++c)
            (*(*game->GetNetworkMaxima())[r])[c] = r * 5 + c;
    game->SetLineWeightA(5);
    game->SetLineWeightB(7);
    return game;
}

// Serializes a game and fails the running test if Write answers false. The bytes are returned
// either way, so a caller's comparison still runs.
Bytes Encoded(const Ref<SavedGame>& game)
{
    return Written([&](auto w) { EXPECT_TRUE(game->Write(w)); });
}

// Puts a map with the id "tiny" into a fresh catalogue. The record stores its map as an id, and a
// read must give back this very map object, so the catalogue has to be filled before a golden is
// read.
class SavedGameTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        Game::MapCatalog::ResetInstance();
        map = NetworkScope::TestMap();
        map->id = quarn::Str("tiny");
        Game::MapCatalog::GetInstance()->Add(map.Get());
    }
    void TearDown() override { Game::MapCatalog::ResetInstance(); }

    // The record the bytes read to, with the log lines of the attempt.
    Ref<SavedGame> Read(const Bytes& bytes, std::vector<std::string>* lines = nullptr)
    {
        // The capture has to exist before the read starts, or the line that explains a refusal
        // would be missed.
        LogCapture log;
        Ref<SavedGame> game = SavedGame::Read(ReaderOver(bytes));
        if (lines)
            *lines = log.Texts();
        return game;
    }

    quarn::Handle<Game::MapDefinition> map;
};

TEST_F(SavedGameTest, TheTinyGameWritesTheGoldenBytes)
{
    const Bytes golden = HexFile(kGolden);
    // The size is pinned on its own because other tests build on it: 775 with a six-letter id, 770
    // for a raised length. If the format changes, those numbers and the offsets of the altered
    // copies need changing too.
    ASSERT_EQ(golden.size(), 769u);
    EXPECT_EQ(Encoded(TinyGame(map.Get())), golden);
    EXPECT_EQ(BinaryFile(kSeed), golden) << "the fuzz seed is the golden game";
}

TEST_F(SavedGameTest, TheGoldenBytesReadBackToEveryFieldAndWriteTheSameBytes)
{
    const Bytes golden = HexFile(kGolden);
    // The reader is kept in a variable, unlike in the Read helper, so that the bytes left over can
    // be counted afterwards.
    Ref<quarn::BinaryReader> reader = ReaderOver(golden);
    Ref<SavedGame> game = SavedGame::Read(reader);
    ASSERT_TRUE(game);
    EXPECT_EQ(BytesLeft(reader), 0);
    EXPECT_EQ(game->GetGameMode(), 1);
    // TinyGame never sets the challenge id, so -1 is the default carried through the file.
    EXPECT_EQ(game->GetChallengeId(), -1);
    Ref<StoredWorld> world = game->GetWorld();
    EXPECT_EQ(world->GetMap(), map.Get());
    EXPECT_EQ(world->GetClockTime(), 12.5f);
    ASSERT_EQ(world->GetStationCount(), 2);
    ASSERT_EQ(world->GetStation(0)->GetPeepCount(), 1);
    EXPECT_EQ(world->GetStation(0)->GetPeep(0)->time, 35.5f);
    EXPECT_EQ(world->GetStation(1)->GetPeepCount(), 0);
    EXPECT_FALSE(world->GetStation(1)->GetBlockedDirections());
    ASSERT_EQ(world->GetLineCount(), 1);
    Ref<StoredLine> line = world->GetLine(0);
    EXPECT_FALSE(line->IsLoop());
    ASSERT_EQ(line->trains->Count(), 1);
    EXPECT_EQ((*(*line->trains)[0]->vehicles)[0]->passengers->Count(), 1);
    ASSERT_EQ(game->GetNetworkHistory()->GetCount(), 1);
    EXPECT_EQ(game->GetNetworkHistory()->Get(0)->GetTime(), 10.0f);
    // The history's record is a new object after the read, so it is compared by content; the cast
    // is needed because the frame hands out a more general type.
    EXPECT_TRUE(StoredLine::AreEqual(quarn::Cast<StoredLine>(game->GetNetworkHistory()->Get(0)->GetLineRecord(0)),
                                     TinyLine(false)));
    EXPECT_EQ(game->GetScore(), 3);
    EXPECT_EQ(game->GetPeakRate(), 2);
    ASSERT_EQ(game->GetDeliveryTimes()->Count(), 2);
    EXPECT_EQ((*game->GetDeliveryTimes())[1], 11.0f);
    EXPECT_EQ(game->GetRewardThresholdIndex(), 1);
    EXPECT_EQ(game->GetRewardsAvailable(), 0);
    EXPECT_FALSE(game->GetRestartMapId()) << "the empty text reads back as none";
    EXPECT_FALSE(game->GetZoomScheduleDone());
    EXPECT_EQ(game->GetZoomEndTime(), 100.0f);
    EXPECT_EQ(game->GetZoomExponentB(), 1.5f);
    ASSERT_EQ(game->GetKindCounts()->Count(), 10);
    EXPECT_EQ((*game->GetKindCounts())[4], 2);
    EXPECT_EQ(game->GetDailyStats()->GetValues()->Length(), 2);
    EXPECT_EQ((*(*game->GetNetworkMaxima())[6])[4], 34);
    EXPECT_EQ((*(*game->GetNetworkMinima())[3])[2], 0);
    EXPECT_EQ(game->GetLineWeightA(), 5);
    EXPECT_EQ(game->GetLineWeightB(), 7);
    // Writing the game again also covers the fields that have no check of their own above.
    EXPECT_EQ(Encoded(game), golden);
}

TEST_F(SavedGameTest, ARestartMapIdIsWrittenAsTextAndTheLengthFollowsIt)
{
    Ref<SavedGame> game = TinyGame(map.Get());
    game->SetRestartMapId(quarn::Str("london"));
    const Bytes bytes = Encoded(game);
    // The golden already holds the length prefix of an empty text, and a prefix of 6 takes no more
    // room, so only the six letters are added. The length field must grow as well, since a record
    // whose length disagrees with its fields is refused.
    EXPECT_EQ(bytes.size(), 769u + 6u);
    Ref<SavedGame> back = Read(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetRestartMapId()->ToUtf8(), "london");
}

TEST_F(SavedGameTest, EveryCopyCutShortReadsAsNoSavedGame)
{
    const Bytes golden = HexFile(kGolden);
    // Runs from no bytes at all up to 768, one short of the whole; the full size is left out
    // because that copy does read.
    for (std::size_t size = 0; size < golden.size(); ++size)
        ASSERT_FALSE(Read(Bytes(golden.begin(), golden.begin() + std::ptrdiff_t(size)))) << size;
}

TEST_F(SavedGameTest, BytesAfterTheRecordAreNeverReadButBytesItCountsMustBeRead)
{
    const Bytes golden = HexFile(kGolden);
    // The length field still says 769 here, so the reader must stop there and leave the two added
    // bytes in the stream.
    Bytes extended = Cat({golden, Bytes{0xAB, 0xCD}});
    Ref<quarn::BinaryReader> reader = ReaderOver(extended);
    EXPECT_TRUE(SavedGame::Read(reader));
    EXPECT_EQ(BytesLeft(reader), 2);

    Bytes counted = Cat({golden, Bytes{0}});
    // Byte 4 is the low byte of the little-endian length. 769 is 0x0301, so 01 becomes 02 and the
    // length 770, with no carry. The appended byte makes the data long enough for that length, so
    // the refusal comes from the unread byte and not from a short stream.
    counted[4] = static_cast<std::uint8_t>(counted[4] + 1);
    std::vector<std::string> lines;
    EXPECT_FALSE(Read(counted, &lines)) << "a byte the length counts that no field reads";
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("770"), std::string::npos) << lines[0];
}

// Where in the golden an altered field lies (its offset in the file), what
// is written there, and a word of the one log line that refuses the copy.
struct Alteration
{
    // Shown by SCOPED_TRACE, so a failure inside the loop tells which case it belongs to.
    const char* name;
    std::size_t at;
    Bytes bytes;
    const char* logged;
};

TEST_F(SavedGameTest, AlteredCopiesAreRefusedWithOneLogLineSayingWhy)
{
    const Bytes golden = HexFile(kGolden);
    // Offsets: 0 version, 4 length, 20 map id, 61 station count, 198 end 0
    // of the world's line's link, 327 the same in the history.
    const Alteration cases[] = {
        {"version 13", 0, I32(13), "version 13"},
        {"version 15", 0, I32(15), "version 15"},
        {"a length beyond the data", 4, Bytes{0xff, 0xff, 0xff, 0x7f}, "2147483647"},
        {"a length shorter than the fields", 4, Bytes{0x00, 0x03}, "fields take 769"},
        {"a station count beyond the data", 61, I32(100000), "100000 stations"},
        {"a map id longer than the data", 20, Bytes{0xff, 0xff, 0x03}, "end of the stream"},
        {"a link at a station the world lacks", 198, I32(9), "station 9"},
        {"a history link at a station the world lacks", 327, I32(9), "in its history at station 9"},
    };
    // Worked values: bytes 00 03 over the low half of the length make 768, one less than the
    // fields take. The prefix ff ff 03 holds seven bits per byte, low bits first: 127 + 127 * 128
    // + 3 * 16384 = 65535 bytes of map id. Station 9 is refused because the world has only 1 and
    // 2.
    for (const Alteration& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so alterations never add up; overwriting in place keeps the
        // size at 769.
        Bytes altered = golden;
        std::copy(c.bytes.begin(), c.bytes.end(), altered.begin() + std::ptrdiff_t(c.at));
        std::vector<std::string> lines;
        EXPECT_FALSE(Read(altered, &lines));
        // ASSERT, because the next line indexes the first entry.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
    }
}

TEST_F(SavedGameTest, TheTablesAreSevenRowsOfFiveWithoutCounts)
{
    Ref<SavedGame::Table> table = SavedGame::NewTable();
    (*(*table)[0])[0] = 1;
    (*(*table)[6])[4] = -2;
    const Bytes bytes = Written([&](auto w) { SavedGame::WriteTable(w, table); });
    // 7 * 5 cells of four bytes make 140, which leaves no room for a count. The first and last
    // cells then pin the order.
    ASSERT_EQ(bytes.size(), 35u * 4);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), I32(1));
    EXPECT_EQ(Bytes(bytes.end() - 4, bytes.end()), I32(-2));
    Ref<SavedGame::Table> back = SavedGame::ReadTable(ReaderOver(bytes));
    EXPECT_NE(Ref<quarn::Array<std::int32_t>>((*back)[0]), Ref<quarn::Array<std::int32_t>>((*table)[0])) << "new rows";
    EXPECT_EQ((*(*back)[6])[4], -2);

    (*table)[3] = quarn::Array<std::int32_t>::New(4);
    // With no counts in the layout, a row of four cells would shift everything after it, so
    // writing such a table has to throw.
    EXPECT_THROW(Written([&](auto w) { SavedGame::WriteTable(w, table); }), quarn::ManagedException);
}

TEST_F(SavedGameTest, ADefaultRecordReadsBackWithAnEmptyWorld)
{
    // No map is set, so the record must read back with a world whose map is null, and this is not
    // a refusal.
    const Bytes bytes = Encoded(New<SavedGame>());
    Ref<SavedGame> back = Read(bytes);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->GetWorld()->GetMap());
    EXPECT_EQ(back->GetChallengeId(), -1);
    EXPECT_EQ(back->GetKindCounts()->Count(), 0);
    EXPECT_EQ(Encoded(back), bytes);
}

// Registers the map of a live world, so the record built from that world can find it again by id.
class SavedWorldTest : public LineTestMap
{
public:
    void SetUp() override
    {
        Game::MapCatalog::ResetInstance();
        net.world->GetMap()->id = quarn::Str("lines");
        Game::MapCatalog::GetInstance()->Add(net.world->GetMap());
    }
    void TearDown() override { Game::MapCatalog::ResetInstance(); }
};

TEST_F(SavedWorldTest, AWorldsRecordWrittenAndReadWritesTheSameBytes)
{
    Build({a, b, c}, true, 0);
    Build({d, b}, false, 2);
    auto game = New<SavedGame>();
    game->SetWorld(net.world->BuildStoredWorld());
    auto snapshot = New<Game::ReplayFrame>();
    // The same line record goes into both world and history, so the history's links end at
    // stations the world has, as the reader demands.
    snapshot->AddLineRecord(game->GetWorld()->GetLine(1));
    game->GetNetworkHistory()->Add(snapshot);
    const Bytes bytes = Encoded(game);
    LogCapture log;
    Ref<SavedGame> back = SavedGame::Read(ReaderOver(bytes));
    // On failure the first captured log line is printed, which carries the reader's reason.
    ASSERT_TRUE(back) << (log.Texts().empty() ? "" : log.Texts()[0]);
    EXPECT_EQ(back->GetWorld()->GetLineCount(), 2);
    EXPECT_EQ(back->GetWorld()->GetLine(0)->trains->Count(), 1);
    EXPECT_EQ(Encoded(back), bytes);
}

}  // namespace
}  // namespace GameTests::saved_game_tests
