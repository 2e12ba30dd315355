// The replay frame: its bytes (an empty frame is 8), a round trip that keeps
// the time and the records in order, the records it cannot write, and the
// streams its reader refuses before it sizes anything.

#include <gtest/gtest.h>

#include <string>

#include "Game/Scene2D/Replay/ReplayFrame.h"
#include "Game/Tests/Support/RecordBytes.h"

namespace GameTests::replay_frame_tests
{

// A record of one int32, as small as a record can be.
class NumberRecord final : public quarn::Object, public Game::ReplayRecord
{
public:
    explicit NumberRecord(std::int32_t n) : number(n) {}
    std::int32_t number;
    // Writes the four bytes that Read takes back, and nothing else. The tests count on this width
    // when they work out frame sizes and pass 4 as the record size, so the two methods have to
    // change together.
    void Write(quarn::Ref<quarn::BinaryWriter> writer) override { writer->Write(number); }
    static quarn::Ref<quarn::Object> Read(quarn::Ref<quarn::BinaryReader> reader)
    {
        return quarn::New<NumberRecord>(reader->ReadInt32());
    }
    QUARN_CLASS("GameTests", NumberRecord, quarn::Object)
    {
        QUARN_IMPLEMENTS(Game::ReplayRecord);
        QUARN_FIELD(number);
    }
};
QUARN_DEFINE_INLINE(GameTests::replay_frame_tests::NumberRecord);

namespace
{

using Game::ReplayFrame;
using quarn::New;
using quarn::Ref;

// Stands in for a record reader that yields nothing: it leaves the stream untouched and returns
// null, so the frame reader has to notice the missing record itself.
Ref<quarn::Object> NoRecord(Ref<quarn::BinaryReader>)
{
    return nullptr;
}

TEST(ReplayFrameTest, AnEmptyFrameIsItsTimeAndAZeroCount)
{
    auto frame = New<ReplayFrame>();
    EXPECT_EQ(frame->GetTime(), 0.0f);
    frame->SetTime(12.5f);
    // Four bytes of time and four of count make the 8 bytes of an empty frame; no terminator
    // follows.
    EXPECT_EQ(Written([&](auto w) { EXPECT_TRUE(frame->Write(w)); }), Cat({F32(12.5f), I32(0)}));
}

TEST(ReplayFrameTest, ARoundTripKeepsTheTimeAndTheRecordsInOrder)
{
    auto frame = New<ReplayFrame>();
    frame->SetTime(3.25f);
    for (std::int32_t n : {7, -2, 40})
        frame->AddLineRecord(New<NumberRecord>(n));
    const Bytes bytes = Written([&](auto w) { frame->Write(w); });
    EXPECT_EQ(bytes, Cat({F32(3.25f), I32(3), I32(7), I32(-2), I32(40)}));

    // The extra int32 after the frame is a sentinel. The frame takes 4 + 4 + 3 * 4 = 20 bytes, so
    // exactly the sentinel's 4 must be left; a reader that ran on would eat into them.
    Ref<quarn::BinaryReader> reader = ReaderOver(Cat({bytes, I32(99)}));
    // The last argument is the 4 bytes one NumberRecord occupies, which lets the reader weigh the
    // count against the bytes left.
    Ref<ReplayFrame> back = ReplayFrame::Read(reader, &NumberRecord::Read, 4);
    EXPECT_EQ(BytesLeft(reader), 4) << "the frame reads its records and no more";
    EXPECT_EQ(back->GetTime(), 3.25f);
    ASSERT_EQ(back->GetCount(), 3);
    EXPECT_EQ(quarn::Cast<NumberRecord>(back->GetLineRecord(0))->number, 7);
    EXPECT_EQ(quarn::Cast<NumberRecord>(back->GetLineRecord(2))->number, 40);
    EXPECT_THROW(back->GetLineRecord(3), quarn::ManagedException);
    EXPECT_THROW(back->GetLineRecord(-1), quarn::ManagedException);
}

TEST(ReplayFrameTest, ARecordThatCannotWriteItselfIsRefused)
{
    auto frame = New<ReplayFrame>();
    // A plain Object does not implement ReplayRecord. AddLineRecord still takes it, and the cast
    // error comes up only when the frame is written.
    frame->AddLineRecord(New<quarn::Object>());
    try
    {
        Written([&](auto w) { frame->Write(w); });
        ADD_FAILURE() << "written";
    }
    catch (const quarn::ManagedException& e)
    {
        EXPECT_TRUE(e.Is<quarn::InvalidCastException>()) << e.what();
    }
}

TEST(ReplayFrameTest, TheReaderRefusesCountsItsDataCannotHold)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        Game::ReplayFrame::RecordReader read;
        // Tells the two refusals apart. An impossible count is a plain IOException: 3 records of 4
        // bytes need 12, and only 8 are left. A stream cut inside a field, or a record that comes
        // back null, is an EndOfStreamException.
        bool endOfStream;
    };
    const Case cases[] = {
        {"a count beyond the bytes left", Cat({F32(1), I32(3), I32(1), I32(2)}), &NumberRecord::Read, false},
        {"a negative count", Cat({F32(1), I32(-1)}), &NumberRecord::Read, false},
        {"a huge count", Cat({F32(1), I32(0x7fffffff), I32(1)}), &NumberRecord::Read, false},
        {"cut inside the count", Cat({F32(1), Bytes{2, 0}}), &NumberRecord::Read, true},
        {"cut inside the time", Bytes{0, 0}, &NumberRecord::Read, true},
        {"a record its reader does not make", Cat({F32(1), I32(1), I32(5)}), &NoRecord, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        try
        {
            ReplayFrame::Read(ReaderOver(c.bytes), c.read, 4);
            ADD_FAILURE() << "read";
        }
        catch (const quarn::ManagedException& e)
        {
            // Compared both ways, so a bad count reported as an end of stream fails too. The next
            // check holds for both kinds, so a caller can catch IOException alone.
            EXPECT_EQ(e.Is<quarn::EndOfStreamException>(), c.endOfStream) << e.what();
            EXPECT_TRUE(e.Is<quarn::IOException>()) << e.what();
        }
    }
}

}  // namespace
}  // namespace GameTests::replay_frame_tests
