// PeepRecord: its golden bytes, a read back, data that ends early; and the
// records Peep::FromRecord refuses to make a passenger of, one row per
// fault, each with its report.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Game/Services/Gameplay/Peep.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Platform/Quarn/IO/MemoryStream.h"

namespace GameTests::peep_record_tests
{

using Game::Peep;
using Game::PeepRecord;
using quarn::New;
using quarn::Ref;
using Bytes = std::vector<std::uint8_t>;

// Pins the sixteen-byte form of a passenger record and the checks that a record passes before a
// passenger is made from it. Written and ReadBack carry records through memory streams, and the
// same constant bytes serve both directions, so writer and reader cannot change together
// unnoticed. For a bad record CheckRecord gives the reason as text, while FromRecord logs that
// reason and returns null.
const Bytes kRecordBytes = {
    0x2A, 0x00, 0x00, 0x00,  // id 42
    0x00, 0x02, 0x00, 0x00,  // symbol 512
    0xFF, 0xFF, 0xFF, 0xFF,  // seat -1
    0x00, 0x00, 0x24, 0x42,  // deadline 41.0
};

// Checks the result of Write here, so a failed write shows up even if the caller compares just the
// bytes.
Bytes Written(const Ref<PeepRecord>& record)
{
    auto stream = New<quarn::MemoryStream>();
    EXPECT_TRUE(record->Write(New<quarn::BinaryWriter>(stream)));
    Ref<quarn::Array<std::uint8_t>> array = stream->ToArray();
    return Bytes(array->begin(), array->end());
}

// The result is null when the bytes run out, so a caller tests it before reading a field.
Ref<PeepRecord> ReadBack(const Bytes& bytes)
{
    auto array = quarn::Array<std::uint8_t>::New(static_cast<std::int32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), array->Data());
    return PeepRecord::Read(New<quarn::BinaryReader>(New<quarn::MemoryStream>(array, false)));
}

TEST(PeepRecord, ThreeIntegersAndAFloatLittleEndian)
{
    EXPECT_EQ(Written(New<PeepRecord>(42, 512, -1, 41.0f)), kRecordBytes);
    EXPECT_EQ(kRecordBytes.size(), std::size_t(PeepRecord::kByteSize));
    Ref<PeepRecord> read = ReadBack(kRecordBytes);
    // Stops the test on a null record, since the lines below dereference it.
    ASSERT_TRUE(read);
    EXPECT_EQ(read->id, 42);
    EXPECT_EQ(read->symbol, 512);
    EXPECT_EQ(read->seat, -1);
    EXPECT_EQ(read->time, 41.0f);
}

TEST(PeepRecord, DataThatEndsEarlyReadsNoRecord)
{
    // The lengths cover no data, a cut inside the first integer, three whole integers with no
    // deadline, and one byte short of a full record.
    for (std::size_t length : {std::size_t(0), std::size_t(3), std::size_t(12), std::size_t(15)})
    {
        SCOPED_TRACE(length);
        LogCapture log;
        EXPECT_FALSE(ReadBack(Bytes(kRecordBytes.begin(), kRecordBytes.begin() + length)));
        EXPECT_EQ(log.Texts(), std::vector<std::string>{"PeepRecord.Read: the data ends early; no passenger read"});
    }
}

TEST(PeepRecord, RecordsThatCannotBeAPassengerAreRefusedWithAReport)
{
    struct Case
    {
        const char* name;
        std::int32_t symbol, seat;
        float time;
        const char* reason;
    };
    const float infinity = std::numeric_limits<float>::infinity();
    // Each row spoils one field and keeps the others valid. A symbol must be a single bit from 1
    // to 512: 3 is 1 + 2, and 1024 is the first bit past the tenth.
    const Case cases[] = {
        {"no symbol", 0, 2, 10.0f, "the symbol 0 is no station kind"},
        {"two symbols at once", 3, 2, 10.0f, "the symbol 3 is no station kind"},
        {"a symbol past the ten kinds", 1024, 2, 10.0f, "the symbol 1024 is no station kind"},
        {"a negative symbol", -4, 2, 10.0f, "the symbol -4 is no station kind"},
        {"a seat below -1", 4, -2, 10.0f, "the seat -2 is out of range"},
        {"a deadline that is not a number", 4, 2, std::nanf(""), "the deadline is not a finite time"},
        {"an infinite deadline", 4, 2, infinity, "the deadline is not a finite time"},
        {"a deadline at minus infinity", 4, 2, -infinity, "the deadline is not a finite time"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto record = New<PeepRecord>(7, c.symbol, c.seat, c.time);
        EXPECT_EQ(Utf8(Peep::CheckRecord(record)), c.reason);
        LogCapture log;
        // These rows are refused on the record alone, so null serves as the first argument.
        EXPECT_FALSE(Peep::FromRecord(nullptr, record));
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].type, OmbraEngine::LogType::Error);
        EXPECT_EQ(log.Lines()[0].text,
                  std::string("Peep.FromRecord: passenger 7: ") + c.reason + "; no passenger made");
    }
    // Seat -1 is the lowest accepted. A deadline of -1 passes because it is finite; the sign alone
    // is no fault.
    for (const Case& good : {Case{"a waiting passenger", 256, -1, 31.5f, ""}, Case{"no deadline", 1, 5, -1.0f, ""}})
    {
        SCOPED_TRACE(good.name);
        EXPECT_EQ(Utf8(Peep::CheckRecord(New<PeepRecord>(1, good.symbol, good.seat, good.time))), "");
    }
}

}  // namespace GameTests::peep_record_tests
