#pragma once
// ReplayFrame: one time-stamped picture of a network in a replay stream: a
// time and the line records captured at that time, in capture order. It only
// stores, counts and encodes them; what a line record holds is the network
// model's (its stored line), which implements ReplayRecord to write itself.
//
// Encoding (little-endian): float32 time, int32 record count N, then the N
// records one after the other, each in its own form. An empty frame is 8
// bytes.
//
// Contract:
// - Write writes every record through ReplayRecord::Write; a record that is
//   no ReplayRecord raises InvalidCastException. A null writer or reader
//   raises NullReferenceException.
// - Read takes the record type's reader (`readRecord`) and the size of that
//   type's smallest record: a count that is negative or needs more bytes than
//   the stream has left raises IOException before anything is sized; a
//   stream cut short raises the reader's EndOfStreamException, and so does a
//   record reader that answers null.
// - GetLineRecord past the end raises ArgumentOutOfRangeException.
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

// A record a replay frame can write.
class ReplayRecord
{
public:
    virtual void Write(quarn::Ref<quarn::BinaryWriter> writer) = 0;

    QUARN_INTERFACE("Game", ReplayRecord) { QUARN_METHOD(Write); }

protected:
    ~ReplayRecord() = default;
};

class ReplayFrame final : public quarn::Object
{
public:
    using RecordList = quarn::List<quarn::Ref<quarn::Object>>;
    // Reads one record of the frame's record type.
    using RecordReader = quarn::Ref<quarn::Object> (*)(quarn::Ref<quarn::BinaryReader> reader);

    // The time and the count.
    static constexpr std::int64_t kHeadBytes = 8;

    float time = 0.0f;
    quarn::Ref<RecordList> lines;

    ReplayFrame() : lines(quarn::New<RecordList>()) {}

    float GetTime() { return time; }
    void SetTime(float value) { time = value; }
    void AddLineRecord(quarn::Ref<quarn::Object> record) { lines->Add(record); }
    quarn::Ref<quarn::Object> GetLineRecord(std::int32_t index);
    std::int32_t GetCount() { return lines->Count(); }

    bool Write(quarn::Ref<quarn::BinaryWriter> writer);
    static quarn::Ref<ReplayFrame> Read(quarn::Ref<quarn::BinaryReader> reader, RecordReader readRecord,
                                        std::int64_t smallestRecordBytes);

    // Described in ReplayFrame.cpp.
    QUARN_CLASS("Game", ReplayFrame, quarn::Object);
};

}  // namespace Game
