#pragma once
// SavedGame: a game in progress as one binary record. The game controller
// fills it when the application goes to the background during a game; the
// profile store encodes it into the saved-game file and its cloud copy, and
// decodes it at the next start, where the controller rebuilds the game from
// it. The world, the network history and the daily statistics write and read
// their own records inside it.
//
// The record, little-endian (ints 4 bytes, the length 8, floats 4, a bool
// one byte 0 or 1, a text its UTF-8 byte count in 7-bit groups and then the
// bytes):
//   int32 version (14); int64 length: the bytes from the first byte of the
//   version to the record's end; int32 gameMode; int32 challengeId; the
//   StoredWorld; the StoredHistory; int32 score, int32 peakRate; int32
//   count and that many float deliveryTimes; int32 rewardThresholdIndex,
//   int32 rewardsAvailable; text restartMapId (empty: none); bool
//   zoomScheduleDone; float zoomStart, zoomEnd, zoomStartTime, zoomEndTime,
//   zoomExponentA, zoomExponentB; int32 count and that many int32
//   kindCounts; the DailyStatsRecord; networkMinima and networkMaxima, 7
//   rows of 5 int32 each, row by row, without counts; int32 lineWeightA,
//   int32 lineWeightB.
//
// Contract:
// - Write appends the record at the writer's position, patches the length in
//   place once the end is known and leaves the stream at the end; true.
//   A null restartMapId is written as the empty text.
// - Read answers the record at the reader's position, or null with one
//   warning in the engine's log: a version other than 14; a length that is
//   not the bytes the fields take (bytes the length counts but no field
//   reads refuse the record; bytes after the counted length are never read);
//   a stream cut short; a count or a text longer than the bytes left; a link
//   of a line, in the world or in the history, at a station the world does
//   not hold; any other failure of a nested reader. Nothing read throws.
//   ReadQuietly gives the warning's text to its caller instead.
// - An empty restartMapId reads back as null.
// Main thread only.

#include <cstdint>
#include <string>

#include "Game/Network/World/StoredWorld.h"
#include "Game/Services/StoredHistory.h"
#include "Game/Simulation/Stats/StatSeries.h"
#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class SavedGame final : public quarn::Object
{
public:
    using FloatList = quarn::List<float>;
    using IntList = quarn::List<std::int32_t>;
    using Row = quarn::Array<std::int32_t>;
    using Table = quarn::Array<quarn::Ref<Row>>;

    static constexpr std::int32_t Version = 14;
    static constexpr std::int32_t kTableRows = 7;
    static constexpr std::int32_t kTableColumns = 5;
    // The version and the length.
    static constexpr std::int64_t kHeadBytes = 4 + 8;

    std::int32_t gameMode = 0;
    quarn::Ref<StoredWorld> world;
    std::int32_t challengeId = -1;
    quarn::Ref<StoredHistory> networkHistory;
    std::int32_t score = 0;
    std::int32_t peakRate = 0;
    quarn::Ref<FloatList> deliveryTimes;
    std::int32_t rewardThresholdIndex = 0;
    std::int32_t rewardsAvailable = 0;
    quarn::Ref<quarn::String> restartMapId;
    bool zoomScheduleDone = false;
    float zoomStart = 0.0f;
    float zoomEnd = 0.0f;
    float zoomStartTime = 0.0f;
    float zoomEndTime = 0.0f;
    float zoomExponentA = 0.0f;
    float zoomExponentB = 0.0f;
    quarn::Ref<IntList> kindCounts;
    quarn::Ref<DailyStatsRecord> dailyStats;
    quarn::Ref<Table> networkMinima;
    quarn::Ref<Table> networkMaxima;
    std::int32_t lineWeightA = 0;
    std::int32_t lineWeightB = 0;

    // A record of an empty world without a map, an empty history and
    // statistics, no lists and two zero tables.
    SavedGame();

    std::int32_t GetGameMode() { return gameMode; }
    void SetGameMode(std::int32_t value) { gameMode = value; }
    quarn::Ref<StoredWorld> GetWorld() { return world; }
    void SetWorld(quarn::Ref<StoredWorld> value) { world = value; }
    std::int32_t GetChallengeId() { return challengeId; }
    void SetChallengeId(std::int32_t value) { challengeId = value; }
    quarn::Ref<StoredHistory> GetNetworkHistory() { return networkHistory; }
    void SetNetworkHistory(quarn::Ref<StoredHistory> value) { networkHistory = value; }
    std::int32_t GetScore() { return score; }
    void SetScore(std::int32_t value) { score = value; }
    std::int32_t GetPeakRate() { return peakRate; }
    void SetPeakRate(std::int32_t value) { peakRate = value; }
    quarn::Ref<FloatList> GetDeliveryTimes() { return deliveryTimes; }
    void SetDeliveryTimes(quarn::Ref<FloatList> value) { deliveryTimes = value; }
    std::int32_t GetRewardThresholdIndex() { return rewardThresholdIndex; }
    void SetRewardThresholdIndex(std::int32_t value) { rewardThresholdIndex = value; }
    std::int32_t GetRewardsAvailable() { return rewardsAvailable; }
    void SetRewardsAvailable(std::int32_t value) { rewardsAvailable = value; }
    quarn::Ref<quarn::String> GetRestartMapId() { return restartMapId; }
    void SetRestartMapId(quarn::Ref<quarn::String> value) { restartMapId = value; }
    bool GetZoomScheduleDone() { return zoomScheduleDone; }
    void SetZoomScheduleDone(bool value) { zoomScheduleDone = value; }
    float GetZoomStart() { return zoomStart; }
    void SetZoomStart(float value) { zoomStart = value; }
    float GetZoomEnd() { return zoomEnd; }
    void SetZoomEnd(float value) { zoomEnd = value; }
    float GetZoomStartTime() { return zoomStartTime; }
    void SetZoomStartTime(float value) { zoomStartTime = value; }
    float GetZoomEndTime() { return zoomEndTime; }
    void SetZoomEndTime(float value) { zoomEndTime = value; }
    float GetZoomExponentA() { return zoomExponentA; }
    void SetZoomExponentA(float value) { zoomExponentA = value; }
    float GetZoomExponentB() { return zoomExponentB; }
    void SetZoomExponentB(float value) { zoomExponentB = value; }
    quarn::Ref<IntList> GetKindCounts() { return kindCounts; }
    void SetKindCounts(quarn::Ref<IntList> value) { kindCounts = value; }
    quarn::Ref<DailyStatsRecord> GetDailyStats() { return dailyStats; }
    void SetDailyStats(quarn::Ref<DailyStatsRecord> value) { dailyStats = value; }
    quarn::Ref<Table> GetNetworkMinima() { return networkMinima; }
    void SetNetworkMinima(quarn::Ref<Table> value) { networkMinima = value; }
    quarn::Ref<Table> GetNetworkMaxima() { return networkMaxima; }
    void SetNetworkMaxima(quarn::Ref<Table> value) { networkMaxima = value; }
    std::int32_t GetLineWeightA() { return lineWeightA; }
    void SetLineWeightA(std::int32_t value) { lineWeightA = value; }
    std::int32_t GetLineWeightB() { return lineWeightB; }
    void SetLineWeightB(std::int32_t value) { lineWeightB = value; }

    bool Write(quarn::Ref<quarn::BinaryWriter> writer);
    static quarn::Ref<SavedGame> Read(quarn::Ref<quarn::BinaryReader> reader);
    // Read without the warning: null with the warning's text in `reason`.
    static quarn::Ref<SavedGame> ReadQuietly(quarn::Ref<quarn::BinaryReader> reader, std::string& reason);

    // 7 rows of 5, row by row. A table of other rows raises
    // ArgumentException (the record would not read back).
    static void WriteTable(quarn::Ref<quarn::BinaryWriter> writer, quarn::Ref<Table> table);
    // 7 new rows of 5.
    static quarn::Ref<Table> ReadTable(quarn::Ref<quarn::BinaryReader> reader);
    // 7 new rows of 5 zeros.
    static quarn::Ref<Table> NewTable();

    // Described in SavedGame.cpp.
    QUARN_CLASS("Game", SavedGame, quarn::Object);

private:
    // The fields after the length, in their order.
    void WriteFields(quarn::Ref<quarn::BinaryWriter> writer);
    static void ReadFields(quarn::Ref<quarn::BinaryReader> reader, SavedGame& record);
    // Raises IOException when a line of the world or of the history has a
    // link at a station the world record does not hold.
    void CheckStations();
};

}  // namespace Game
