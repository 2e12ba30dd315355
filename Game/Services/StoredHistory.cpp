/*
 * Saves a game's snapshots to a binary stream and rebuilds them from it, leaving each frame to
 * ReplayFrame and each line to StoredLine.
 */
#include "Game/Services/StoredHistory.h"

#include <string>

#include "Game/Network/Lines/StoredLine.h"
#include "Game/Network/World/StoredWorld.h"
#include "Game/Scene2D/Geometry/StreamLimits.h"

namespace Game
{

using quarn::Ref;

namespace
{

// Hands the line back as a plain Object, the form in which Read passes this function to
// ReplayFrame::Read.
Ref<quarn::Object> ReadStoredLine(Ref<quarn::BinaryReader> reader)
{
    return StoredLine::Read(reader);
}

}  // namespace

bool StoredHistory::Write(Ref<quarn::BinaryWriter> writer)
{
    writer->Write(snapshots->Count());
    for (const Ref<ReplayFrame>& snapshot : *snapshots)
        snapshot->Write(writer);
    return true;
}

Ref<StoredHistory> StoredHistory::Read(Ref<quarn::BinaryReader> reader)
{
    auto history = quarn::New<StoredHistory>();
    const std::int32_t count = reader->ReadInt32();
    if (count < 1)
        return history;
    // The head bytes are the least a snapshot can take, so this bounds the list's size below; a
    // count that passes can still run out of data in the loop.
    if (CountExceedsStream(count, ReplayFrame::kHeadBytes, StreamBytesLeft(reader)))
        quarn::Throw<quarn::IOException>("The stored history lists " + std::to_string(count) +
                                         " snapshots, more than its data holds");
    history->snapshots = quarn::New<FrameList>(count);
    for (std::int32_t i = 0; i < count; ++i)
        history->snapshots->Add(ReplayFrame::Read(reader, &ReadStoredLine, StoredWorld::kSmallestLineBytes));
    return history;
}

void StoredHistory::QuarnDescribe(quarn::ClassBuilder<StoredHistory>& quarnBuilder)
{
    QUARN_FIELD(snapshots);
    QUARN_METHOD(Add);
    QUARN_METHOD(Get);
    QUARN_METHOD(GetCount);
    QUARN_METHOD(Write);
    QUARN_METHOD(Read);
}

}  // namespace Game

QUARN_DEFINE(Game::StoredHistory);
