#pragma once
// StoredHistory: a game's network history as the saved game keeps it: its
// snapshots, oldest first, each a replay frame (a time and the stored lines
// of that time).
//
// Encoding (little-endian): int32 snapshot count, then each snapshot as a
// replay frame: float32 time, int32 line count, each line as its stored
// line record (StoredLine.h).
//
// Read: a count below 1 gives an empty history; a count that needs more
// bytes than the stream holds raises IOException before anything is sized,
// and every frame and line checks its own counts (ReplayFrame.h,
// StoredLine.h); a stream cut short raises EndOfStreamException. The
// saved game's reader turns any of these into "no saved game".
// Main thread only.

#include <cstdint>

#include "Game/Scene2D/Replay/ReplayFrame.h"
#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class StoredHistory final : public quarn::Object
{
public:
    using FrameList = quarn::List<quarn::Ref<ReplayFrame>>;

    quarn::Ref<FrameList> snapshots;

    StoredHistory() : snapshots(quarn::New<FrameList>()) {}

    void Add(quarn::Ref<ReplayFrame> snapshot) { snapshots->Add(snapshot); }
    quarn::Ref<ReplayFrame> Get(std::int32_t index) { return (*snapshots)[index]; }
    std::int32_t GetCount() { return snapshots->Count(); }

    bool Write(quarn::Ref<quarn::BinaryWriter> writer);
    static quarn::Ref<StoredHistory> Read(quarn::Ref<quarn::BinaryReader> reader);

    // Described in StoredHistory.cpp.
    QUARN_CLASS("Game", StoredHistory, quarn::Object);
};

}  // namespace Game
