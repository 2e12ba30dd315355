/*
 * Stores a frame as its time, its record count and the records back to back, and rebuilds it by
 * reading in that same order. Records carry no type tag, so Write finds each one's own writer at
 * run time while Read depends on the function its caller passes in. Any change to the order of
 * Write must be matched in Read.
 */
#include "Game/Scene2D/Replay/ReplayFrame.h"

#include <string>

#include "Game/Scene2D/Geometry/StreamLimits.h"

namespace Game
{

using quarn::Ref;

Ref<quarn::Object> ReplayFrame::GetLineRecord(std::int32_t index)
{
    if (index < 0 || index >= lines->Count())
        quarn::Throw<quarn::ArgumentOutOfRangeException>("index");
    return (*lines)[index];
}

bool ReplayFrame::Write(Ref<quarn::BinaryWriter> writer)
{
    writer->Write(time);
    writer->Write(lines->Count());
    for (const Ref<quarn::Object>& record : *lines)
    {
        // The cast is made as the loop reaches each record, so the time, the count and the earlier
        // records are already written when it fails.
        ReplayRecord* replayRecord = quarn::AsInterface<ReplayRecord>(record);
        if (!replayRecord)
            quarn::Throw<quarn::InvalidCastException>("A replay frame holds a record that cannot write itself");
        replayRecord->Write(writer);
    }
    return true;
}

Ref<ReplayFrame> ReplayFrame::Read(Ref<quarn::BinaryReader> reader, RecordReader readRecord,
                                   std::int64_t smallestRecordBytes)
{
    auto frame = quarn::New<ReplayFrame>();
    frame->time = reader->ReadSingle();
    const std::int32_t count = reader->ReadInt32();
    // With 20 bytes left and a smallest record of 12, a count of 2 is refused, as it needs 24.
    if (CountExceedsStream(count, smallestRecordBytes, StreamBytesLeft(reader)))
        quarn::Throw<quarn::IOException>("The replay frame lists " + std::to_string(count) +
                                         " records, more than its data holds");
    frame->lines = quarn::New<RecordList>(count);
    for (std::int32_t i = 0; i < count; ++i)
    {
        Ref<quarn::Object> record = readRecord(reader);
        if (!record)
            quarn::Throw<quarn::EndOfStreamException>("The replay frame ends inside its record " + std::to_string(i));
        frame->lines->Add(record);
    }
    return frame;
}

void ReplayFrame::QuarnDescribe(quarn::ClassBuilder<ReplayFrame>& quarnBuilder)
{
    QUARN_FIELD(time);
    QUARN_FIELD(lines);
    QUARN_METHOD(GetTime);
    QUARN_METHOD(SetTime);
    QUARN_METHOD(AddLineRecord);
    QUARN_METHOD(GetLineRecord);
    QUARN_METHOD(GetCount);
    QUARN_METHOD(Write);
}

}  // namespace Game

QUARN_DEFINE(Game::ReplayRecord);
QUARN_DEFINE(Game::ReplayFrame);
