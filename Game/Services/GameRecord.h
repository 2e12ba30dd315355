#pragma once
// GameRecord: the game in progress as one binary record, the saved game.
// The game controller fills it when the application goes to the background;
// the profile store encodes it into the saved-game file and its cloud copy.
//
// The record, little-endian:
//   version      int32   always kVersion (14)
//   length       int64   bytes from the first byte of the version to the
//                        record's end
//   game mode    int32
//   mode detail  int32   a value of 0 or more puts the resumed controller
//                        into the state it marks
//   Fields       bytes   the world, the network history, the delivery
//                        figures, the controller's counters and view values,
//                        the kind tallies, the timeline, two tables and the
//                        line weights, as the classes that own them write
//                        them (the rest of the record, to its length)
// Contract:
// - Write appends the record at the writer's position (the length written
//   last, in place) and returns true.
// - Read gives the record at the reader's position, or null: a version
//   other than 14, a length shorter than the fixed part or longer than the
//   bytes left, a record cut short, any failure while reading. It reads
//   exactly `length` bytes; bytes after the record are never read.
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class GameRecord final : public quarn::Object
{
public:
    static constexpr std::int32_t kVersion = 14;
    // Version, length, game mode and mode detail.
    static constexpr std::int64_t kFixedBytes = 4 + 8 + 4 + 4;

    std::int32_t GameMode = 0;
    std::int32_t ModeDetail = -1;
    quarn::Ref<quarn::Array<std::uint8_t>> Fields = quarn::Array<std::uint8_t>::New(0);

    static bool Write(quarn::Ref<GameRecord> record, quarn::Ref<quarn::BinaryWriter> writer);
    static quarn::Ref<GameRecord> Read(quarn::Ref<quarn::BinaryReader> reader);

    QUARN_CLASS("Game", GameRecord, quarn::Object);
};

}  // namespace Game
