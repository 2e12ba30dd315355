/*
 * Turns a game in progress into a binary record and back. Write puts the version and the total
 * length in front of the fields; WriteFields and ReadFields carry the fields in one fixed order
 * that nothing in the stream marks. ReadQuietly takes a record only when its version, its length
 * and the stations of its links all agree, and otherwise answers null with a reason; Read does the
 * same and logs the reason. A managed exception raised while writing goes to the caller, while one
 * raised in reading becomes the reason.
 */
#include "Game/Services/SavedGame.h"

#include <string>
#include <unordered_set>

#include "Game/Network/Lines/StoredLine.h"
#include "Game/Network/Links/StoredLink.h"
#include "Game/Scene2D/Geometry/StreamLimits.h"
#include "Platform/Quarn/IO/Stream.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using quarn::Ref;

namespace
{

// Raised inside ReadFields or CheckStations, this ends in the catch of ReadQuietly, so the fault
// becomes part of the reason.
[[noreturn]] void RefuseRecord(const std::string& fault)
{
    quarn::Throw<quarn::IOException>("The saved game " + fault);
}

// Tests the count against the bytes left before the caller reserves a list of that size, so a
// damaged count cannot ask for far more memory than the stream could fill.
std::int32_t ReadCount(Ref<quarn::BinaryReader> reader, std::int64_t elementBytes, const char* what)
{
    const std::int32_t count = reader->ReadInt32();
    if (CountExceedsStream(count, elementBytes, StreamBytesLeft(reader)))
        RefuseRecord("lists " + std::to_string(count) + " " + what + ", more than its data holds");
    return count;
}

void Warn(const std::string& text)
{
    OmbraEngine::Debug::LogWarning(quarn::Str(text));
}

}  // namespace

// A new record can be written as it is: WriteTable refuses a missing table or row, so both tables
// get all their rows here.
SavedGame::SavedGame()
    : world(quarn::New<StoredWorld>(nullptr)), networkHistory(quarn::New<StoredHistory>()),
      deliveryTimes(quarn::New<FloatList>()), kindCounts(quarn::New<IntList>()),
      dailyStats(quarn::New<DailyStatsRecord>()), networkMinima(NewTable()), networkMaxima(NewTable())
{
}

Ref<SavedGame::Table> SavedGame::NewTable()
{
    auto table = Table::New(kTableRows);
    for (std::int32_t r = 0; r < kTableRows; ++r)
        (*table)[r] = Row::New(kTableColumns);
    return table;
}

// The stream holds 7 times 5 numbers of 4 bytes, 140 bytes in all, without a count. A table of
// another shape would shift the fields after it for the reader, so it raises instead.
void SavedGame::WriteTable(Ref<quarn::BinaryWriter> writer, Ref<Table> table)
{
    if (!table || table->Length() != kTableRows)
        quarn::Throw<quarn::ArgumentException>("a saved game's table has 7 rows");
    for (std::int32_t r = 0; r < kTableRows; ++r)
    {
        Ref<Row> row = (*table)[r];
        if (!row || row->Length() != kTableColumns)
            quarn::Throw<quarn::ArgumentException>("a saved game's table rows hold 5 values");
        for (std::int32_t c = 0; c < kTableColumns; ++c)
            writer->Write((*row)[c]);
    }
}

Ref<SavedGame::Table> SavedGame::ReadTable(Ref<quarn::BinaryReader> reader)
{
    auto table = Table::New(kTableRows);
    for (std::int32_t r = 0; r < kTableRows; ++r)
    {
        auto row = Row::New(kTableColumns);
        for (std::int32_t c = 0; c < kTableColumns; ++c)
            (*row)[c] = reader->ReadInt32();
        (*table)[r] = row;
    }
    return table;
}

// Needs a stream that can seek, because the length is known only after the fields are written.
// From position 100 with 500 bytes of fields, the version goes to 100, the length to 104 and the
// fields to 112; the end is 612 and the length stored is 512, version and length included.
bool SavedGame::Write(Ref<quarn::BinaryWriter> writer)
{
    Ref<quarn::Stream> stream = writer->get_BaseStream();
    writer->Flush();
    const std::int64_t start = stream->get_Position();
    writer->Write(Version);
    const std::int64_t lengthAt = stream->get_Position();
    // A placeholder: if writing a field raises, the 0 stays, and ReadQuietly refuses it as shorter
    // than the head.
    writer->Write(std::int64_t{0});
    WriteFields(writer);
    writer->Flush();
    const std::int64_t end = stream->get_Position();
    stream->set_Position(lengthAt);
    writer->Write(end - start);
    writer->Flush();
    // Back to the end, so that what the caller writes next follows the record instead of
    // overwriting its fields.
    stream->set_Position(end);
    return true;
}

// The order here is the file format: a change must be made in ReadFields too and needs a new
// Version, since an older record would otherwise be read with its fields shifted. Missing parts
// and lists are written as empty ones, but the two tables must be there.
void SavedGame::WriteFields(Ref<quarn::BinaryWriter> writer)
{
    writer->Write(gameMode);
    writer->Write(challengeId);
    (world ? world : quarn::New<StoredWorld>(nullptr))->Write(writer);
    (networkHistory ? networkHistory : quarn::New<StoredHistory>())->Write(writer);
    writer->Write(score);
    writer->Write(peakRate);
    writer->Write(deliveryTimes ? deliveryTimes->Count() : 0);
    if (deliveryTimes)
        for (float time : *deliveryTimes)
            writer->Write(time);
    writer->Write(rewardThresholdIndex);
    writer->Write(rewardsAvailable);
    // Null has no form of its own in the stream; ReadFields turns a string of length zero back
    // into null.
    writer->Write(restartMapId ? restartMapId : quarn::Str(""));
    writer->Write(zoomScheduleDone);
    for (float value : {zoomStart, zoomEnd, zoomStartTime, zoomEndTime, zoomExponentA, zoomExponentB})
        writer->Write(value);
    writer->Write(kindCounts ? kindCounts->Count() : 0);
    if (kindCounts)
        for (std::int32_t count : *kindCounts)
            writer->Write(count);
    (dailyStats ? dailyStats : quarn::New<DailyStatsRecord>())->Write(writer);
    WriteTable(writer, networkMinima);
    WriteTable(writer, networkMaxima);
    writer->Write(lineWeightA);
    writer->Write(lineWeightB);
}

// Fills the record field by field, so an exception midway leaves it half filled; ReadQuietly then
// drops it.
void SavedGame::ReadFields(Ref<quarn::BinaryReader> reader, SavedGame& record)
{
    record.gameMode = reader->ReadInt32();
    record.challengeId = reader->ReadInt32();
    record.world = StoredWorld::Read(reader);
    record.networkHistory = StoredHistory::Read(reader);
    record.score = reader->ReadInt32();
    record.peakRate = reader->ReadInt32();
    const std::int32_t deliveries = ReadCount(reader, 4, "delivery times");
    record.deliveryTimes = quarn::New<FloatList>(deliveries);
    for (std::int32_t i = 0; i < deliveries; ++i)
        record.deliveryTimes->Add(reader->ReadSingle());
    record.rewardThresholdIndex = reader->ReadInt32();
    record.rewardsAvailable = reader->ReadInt32();
    Ref<quarn::String> mapId = reader->ReadString();
    record.restartMapId = mapId->Length() == 0 ? nullptr : mapId;
    record.zoomScheduleDone = reader->ReadBoolean();
    // The order of these pointers must match the value list in WriteFields, as six floats in a row
    // give no sign of a swap.
    for (float* value : {&record.zoomStart, &record.zoomEnd, &record.zoomStartTime, &record.zoomEndTime,
                         &record.zoomExponentA, &record.zoomExponentB})
        *value = reader->ReadSingle();
    const std::int32_t kinds = ReadCount(reader, 4, "kind tallies");
    record.kindCounts = quarn::New<IntList>(kinds);
    for (std::int32_t i = 0; i < kinds; ++i)
        record.kindCounts->Add(reader->ReadInt32());
    record.dailyStats = DailyStatsRecord::Read(reader);
    record.networkMinima = ReadTable(reader);
    record.networkMaxima = ReadTable(reader);
    record.lineWeightA = reader->ReadInt32();
    record.lineWeightB = reader->ReadInt32();
}

// Both ends of each link must name a station of the stored world. Lines in the history frames are
// tested against the same set, so a station that an old frame uses must still be in the world.
void SavedGame::CheckStations()
{
    std::unordered_set<std::int32_t> ids;
    for (std::int32_t i = 0; i < world->GetStationCount(); ++i)
        ids.insert(world->GetStation(i)->GetId());
    auto checkLine = [&](const Ref<StoredLine>& line, const char* where) {
        for (const Ref<StoredLink>& link : *line->links)
            for (std::int32_t end = 0; end < 2; ++end)
                if (!ids.count(link->GetEnd(end)->stationId))
                    RefuseRecord(std::string("has the link ") + std::to_string(link->id) + " of line " +
                                 std::to_string(line->index) + where + " at station " +
                                 std::to_string(link->GetEnd(end)->stationId) + ", which its world does not hold");
    };
    for (std::int32_t i = 0; i < world->GetLineCount(); ++i)
        checkLine(world->GetLine(i), "");
    for (std::int32_t s = 0; s < networkHistory->GetCount(); ++s)
    {
        Ref<ReplayFrame> frame = networkHistory->Get(s);
        for (std::int32_t i = 0; i < frame->GetCount(); ++i)
            checkLine(quarn::Cast<StoredLine>(frame->GetLineRecord(i)), " in its history");
    }
}

Ref<SavedGame> SavedGame::Read(Ref<quarn::BinaryReader> reader)
{
    std::string reason;
    Ref<SavedGame> record = ReadQuietly(reader, reason);
    if (!record)
        Warn(reason);
    return record;
}

// Sets the reason whenever it answers null and leaves it alone otherwise. The stream is not moved
// back after a refusal.
Ref<SavedGame> SavedGame::ReadQuietly(Ref<quarn::BinaryReader> reader, std::string& reason)
{
    try
    {
        Ref<quarn::Stream> stream = reader->get_BaseStream();
        const std::int64_t start = stream->get_Position();
        const std::int32_t version = reader->ReadInt32();
        if (version != Version)
        {
            reason = "The saved game has version " + std::to_string(version) + "; this game reads version " +
                     std::to_string(Version);
            return nullptr;
        }
        const std::int64_t length = reader->ReadInt64();
        const std::int64_t available = StreamBytesLeft(reader);
        // The head is already read, so a length of 512 needs 500 more bytes. Bytes beyond that are
        // accepted, since a checksum may follow the record. When the bytes left come back
        // negative, the upper limit is skipped. Testing the lower limit first keeps the
        // subtraction from overflowing.
        if (length < kHeadBytes || (available >= 0 && length - kHeadBytes > available))
        {
            reason = "The saved game gives its length as " + std::to_string(length) + " bytes, but " +
                     std::to_string(available < 0 ? 0 : available + kHeadBytes) + " are there";
            return nullptr;
        }
        auto record = quarn::New<SavedGame>();
        ReadFields(reader, *record);
        const std::int64_t read = stream->get_Position() - start;
        // Fields can run past the stated length into the bytes that follow without raising; with
        // 512 stated and 516 read, this test refuses the record.
        if (read != length)
        {
            reason = "The saved game gives its length as " + std::to_string(length) + " bytes, but its fields take " +
                     std::to_string(read);
            return nullptr;
        }
        record->CheckStations();
        return record;
    }
    catch (const quarn::ManagedException& e)
    {
        reason = std::string("The saved game could not be read: ") + e.what();
        return nullptr;
    }
}

// Describes the members to the runtime; the order here is not that of the stream. For example,
// world comes before challengeId here but after it in WriteFields.
void SavedGame::QuarnDescribe(quarn::ClassBuilder<SavedGame>& quarnBuilder)
{
    QUARN_FIELD(gameMode);
    QUARN_FIELD(world);
    QUARN_FIELD(challengeId);
    QUARN_FIELD(networkHistory);
    QUARN_FIELD(score);
    QUARN_FIELD(peakRate);
    QUARN_FIELD(deliveryTimes);
    QUARN_FIELD(rewardThresholdIndex);
    QUARN_FIELD(rewardsAvailable);
    QUARN_FIELD(restartMapId);
    QUARN_FIELD(zoomScheduleDone);
    QUARN_FIELD(zoomStart);
    QUARN_FIELD(zoomEnd);
    QUARN_FIELD(zoomStartTime);
    QUARN_FIELD(zoomEndTime);
    QUARN_FIELD(zoomExponentA);
    QUARN_FIELD(zoomExponentB);
    QUARN_FIELD(kindCounts);
    QUARN_FIELD(dailyStats);
    QUARN_FIELD(networkMinima);
    QUARN_FIELD(networkMaxima);
    QUARN_FIELD(lineWeightA);
    QUARN_FIELD(lineWeightB);
    QUARN_METHOD(GetGameMode);
    QUARN_METHOD(SetGameMode);
    QUARN_METHOD(GetWorld);
    QUARN_METHOD(SetWorld);
    QUARN_METHOD(GetChallengeId);
    QUARN_METHOD(SetChallengeId);
    QUARN_METHOD(GetNetworkHistory);
    QUARN_METHOD(SetNetworkHistory);
    QUARN_METHOD(GetScore);
    QUARN_METHOD(SetScore);
    QUARN_METHOD(GetPeakRate);
    QUARN_METHOD(SetPeakRate);
    QUARN_METHOD(GetDeliveryTimes);
    QUARN_METHOD(SetDeliveryTimes);
    QUARN_METHOD(GetRewardThresholdIndex);
    QUARN_METHOD(SetRewardThresholdIndex);
    QUARN_METHOD(GetRewardsAvailable);
    QUARN_METHOD(SetRewardsAvailable);
    QUARN_METHOD(GetRestartMapId);
    QUARN_METHOD(SetRestartMapId);
    QUARN_METHOD(GetZoomScheduleDone);
    QUARN_METHOD(SetZoomScheduleDone);
    QUARN_METHOD(GetZoomStart);
    QUARN_METHOD(SetZoomStart);
    QUARN_METHOD(GetZoomEnd);
    QUARN_METHOD(SetZoomEnd);
    QUARN_METHOD(GetZoomStartTime);
    QUARN_METHOD(SetZoomStartTime);
    QUARN_METHOD(GetZoomEndTime);
    QUARN_METHOD(SetZoomEndTime);
    QUARN_METHOD(GetZoomExponentA);
    QUARN_METHOD(SetZoomExponentA);
    QUARN_METHOD(GetZoomExponentB);
    QUARN_METHOD(SetZoomExponentB);
    QUARN_METHOD(GetKindCounts);
    QUARN_METHOD(SetKindCounts);
    QUARN_METHOD(GetDailyStats);
    QUARN_METHOD(SetDailyStats);
    QUARN_METHOD(GetNetworkMinima);
    QUARN_METHOD(SetNetworkMinima);
    QUARN_METHOD(GetNetworkMaxima);
    QUARN_METHOD(SetNetworkMaxima);
    QUARN_METHOD(GetLineWeightA);
    QUARN_METHOD(SetLineWeightA);
    QUARN_METHOD(GetLineWeightB);
    QUARN_METHOD(SetLineWeightB);
    QUARN_METHOD(Write);
    QUARN_METHOD(Read);
    QUARN_METHOD(WriteTable);
    QUARN_METHOD(ReadTable);
    QUARN_METHOD(NewTable);
    QUARN_METHOD(WriteFields, quarn::MethodFlags::Private);
    QUARN_METHOD(CheckStations, quarn::MethodFlags::Private);
}

}  // namespace Game

QUARN_DEFINE(Game::SavedGame);
