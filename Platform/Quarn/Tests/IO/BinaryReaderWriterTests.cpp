// BinaryWriter and BinaryReader: the golden bytes of every value kind, the
// round trip, reads past the end, untrusted counts checked before anything
// is sized, and closing.

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "Platform/Quarn/IO/MemoryStream.h"
#include "Platform/Quarn/Tests/TestSupport.h"

namespace QuarnTests
{
namespace binary_reader_writer_tests
{

using quarn::Array;
using quarn::BinaryReader;
using quarn::BinaryWriter;
using quarn::MemoryStream;
using quarn::testing::Raises;

// Primitive values go through BinaryWriter into a memory stream, and BinaryReader takes them back
// out. One helper returns the bytes that a write produces, without flushing or closing, so a value
// must be in the stream as soon as Write returns. The other wraps chosen bytes in a reader, which
// lets the tests feed it truncated or hostile data. The remaining tests compare exact bytes,
// mirror a sequence of writes with reads, and check who closes the stream.
std::vector<int> Written(const std::function<void(BinaryWriter&)>& write)
{
    auto stream = New<MemoryStream>();
    auto writer = New<BinaryWriter>(stream);
    write(*writer);
    auto bytes = stream->Bytes();
    return std::vector<int>(bytes.begin(), bytes.end());
}

// The array has exactly the length of the given bytes, so the stream ends right after them; an
// empty list gives a reader that is at its end from the start.
Ref<BinaryReader> ReaderOver(std::vector<std::uint8_t> bytes)
{
    auto array = Array<std::uint8_t>::New(static_cast<std::int32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), array->Data());
    return New<BinaryReader>(New<MemoryStream>(array, false));
}

// The argument type picks the overload and with it the width, which is why the literals are typed:
// int16 -2 is 0xFFFE and is written as FE FF.
TEST(QuarnBinaryWriter, WritesEachKindLittleEndian)
{
    struct Row
    {
        const char* name;
        std::function<void(BinaryWriter&)> write;
        std::vector<int> bytes;
    };
    // In a 7-bit count the low groups come first, and the high bit of a byte says that more
    // follow. For 300 the low seven bits are 44, written as 44 + 128 = 0xAC, and 300 >> 7 leaves
    // 2. A count of -1 is taken as 32 set bits: four full groups use 28 of them, and the last four
    // give 0x0F.
    const Row rows[] = {
        {"bool true, false", [](BinaryWriter& w) { w.Write(true), w.Write(false); }, {0x01, 0x00}},
        {"byte", [](BinaryWriter& w) { w.Write(std::uint8_t{0xAB}); }, {0xAB}},
        {"int16 -2", [](BinaryWriter& w) { w.Write(std::int16_t{-2}); }, {0xFE, 0xFF}},
        {"int32 0x01020304", [](BinaryWriter& w) { w.Write(std::int32_t{0x01020304}); }, {0x04, 0x03, 0x02, 0x01}},
        {"int32 -1", [](BinaryWriter& w) { w.Write(std::int32_t{-1}); }, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"int64 1 << 40", [](BinaryWriter& w) { w.Write(std::int64_t{1} << 40); }, {0, 0, 0, 0, 0, 0x01, 0, 0}},
        {"float 1.0 (IEEE 0x3F800000)", [](BinaryWriter& w) { w.Write(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
        {"double -2.0 (0xC000000000000000)", [](BinaryWriter& w) { w.Write(-2.0); }, {0, 0, 0, 0, 0, 0, 0x00, 0xC0}},
        // A string: its UTF-8 byte count in 7-bit groups, then the bytes.
        {"string \"é\": count 2, C3 A9", [](BinaryWriter& w) { w.Write(quarn::Str("é")); }, {0x02, 0xC3, 0xA9}},
        {"empty string", [](BinaryWriter& w) { w.Write(quarn::Str("")); }, {0x00}},
        {"count 300 in two groups: AC 02", [](BinaryWriter& w) { w.Write7BitEncodedInt(300); }, {0xAC, 0x02}},
        {"count -1 in five groups", [](BinaryWriter& w) { w.Write7BitEncodedInt(-1); }, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {"byte range",
         [](BinaryWriter& w) {
             // Offset 1 and count 2 select the bytes 2 and 3. No length is written in front of
             // them.
             w.Write(Array<std::uint8_t>::From({1, 2, 3, 4}), 1, 2);
         },
         {2, 3}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Written(row.write), row.bytes);
    }
}

// The stream carries no type marks, so the reads must repeat the writes in the same order and with
// the same widths.
TEST(QuarnBinaryReader, ReadsBackWhatTheWriterWrote)
{
    auto stream = New<MemoryStream>();
    auto writer = New<BinaryWriter>(stream);
    writer->Write(std::int32_t{14});
    writer->Write(std::int64_t{-1234567890123});
    writer->Write(0.1f);
    writer->Write(true);
    writer->Write(quarn::Str("Łódź line"));
    writer->Write(std::uint16_t{65535});
    writer->Write(std::uint32_t{4000000000u});
    writer->Write(Array<std::uint8_t>::From({5, 6}));
    writer->Write(std::numeric_limits<double>::lowest());

    // Writer and reader share the stream and its position, which stands at the end after the
    // writes.
    stream->set_Position(0);
    auto reader = New<BinaryReader>(stream);
    EXPECT_EQ(reader->ReadInt32(), 14);
    EXPECT_EQ(reader->ReadInt64(), -1234567890123);
    // Exact comparison is right here: the four bytes of the float are stored unchanged, without
    // passing through text.
    EXPECT_EQ(reader->ReadSingle(), 0.1f);
    EXPECT_TRUE(reader->ReadBoolean());
    EXPECT_EQ(reader->ReadString()->ToUtf8(), "Łódź line");
    // This value and the next lie above the signed maximum of their width, so a signed read would
    // return them as negative.
    EXPECT_EQ(reader->ReadUInt16(), 65535);
    EXPECT_EQ(reader->ReadUInt32(), 4000000000u);
    // The array was written without a count, so the reader has to know that it holds two bytes.
    Ref<Array<std::uint8_t>> bytes = reader->ReadBytes(2);
    EXPECT_EQ(bytes->Length(), 2);
    EXPECT_EQ(bytes->Data()[1], 6);
    EXPECT_EQ(reader->ReadDouble(), std::numeric_limits<double>::lowest());
    // At the end of the data ReadBytes returns an empty array, where the single-value reads raise.
    EXPECT_EQ(reader->ReadBytes(10)->Length(), 0);
}

TEST(QuarnBinaryReader, AValueCutShortRaisesEndOfStream)
{
    const std::pair<const char*, std::function<void(BinaryReader&)>> reads[] = {
        {"byte", [](BinaryReader& r) { r.ReadByte(); }},     {"bool", [](BinaryReader& r) { r.ReadBoolean(); }},
        {"int16", [](BinaryReader& r) { r.ReadInt16(); }},   {"int32", [](BinaryReader& r) { r.ReadInt32(); }},
        {"int64", [](BinaryReader& r) { r.ReadInt64(); }},   {"float", [](BinaryReader& r) { r.ReadSingle(); }},
        {"double", [](BinaryReader& r) { r.ReadDouble(); }}, {"string", [](BinaryReader& r) { r.ReadString(); }},
    };
    for (const auto& [name, read] : reads)
    {
        SCOPED_TRACE(name);
        // The init capture gives the lambda an ordinary reference to the structured binding, which
        // C++17 does not let a lambda capture directly. Each read gets a new, empty reader.
        EXPECT_TRUE(Raises<quarn::EndOfStreamException>([&read = read] { read(*ReaderOver({})); }));
    }
    // Three of the four bytes of an int32; a string whose bytes are missing.
    EXPECT_TRUE(Raises<quarn::EndOfStreamException>([] { ReaderOver({1, 2, 3})->ReadInt32(); }));
    // The prefix promises five bytes and two follow; the partial string is not returned.
    EXPECT_TRUE(Raises<quarn::EndOfStreamException>([] { ReaderOver({5, 'a', 'b'})->ReadString(); }));
}

TEST(QuarnBinaryReader, CountsFromTheDataAreCheckedBeforeAnythingIsSized)
{
    // A string claiming 2^31 - 1 bytes in a stream of six.
    EXPECT_TRUE(Raises<quarn::EndOfStreamException>([] {
        // Four groups of ones fill 28 bits and 0x07 adds three more, which makes 2^31 - 1. The
        // refusal must come from comparing that count with the bytes left.
        ReaderOver({0xFF, 0xFF, 0xFF, 0xFF, 0x07, 'x'})->ReadString();
    }));
    // A length prefix of more than five groups, and a negative length.
    EXPECT_TRUE(Raises<quarn::FormatException>([] {
        // Five groups already cover 35 bits, more than an int32 needs, so a fifth byte that still
        // announces another one is malformed.
        ReaderOver({0x80, 0x80, 0x80, 0x80, 0x80, 0x01})->Read7BitEncodedInt();
    }));
    // These are the bytes the writer produces for -1. The encoding is well formed, so the failure
    // is an IOException about the length and not a FormatException.
    EXPECT_TRUE(Raises<quarn::IOException>([] { ReaderOver({0xFF, 0xFF, 0xFF, 0xFF, 0x0F})->ReadString(); }));
    // ReadBytes gives what there is, sized by what is left, not by the count asked.
    Ref<BinaryReader> reader = ReaderOver({1, 2, 3});
    // Taken after the reader has been built, so that only the allocations of ReadBytes are
    // counted: at most one, the result itself.
    std::uint64_t before = quarn::ManagedAllocationCount();
    Ref<Array<std::uint8_t>> bytes = reader->ReadBytes(std::numeric_limits<std::int32_t>::max());
    EXPECT_LE(quarn::ManagedAllocationCount() - before, 1u);
    EXPECT_EQ(bytes->Length(), 3);
    // A negative count is an error by the caller and raises even though the stream is already at
    // its end.
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { reader->ReadBytes(-1); }));
}

TEST(QuarnBinaryReaderWriter, CloseClosesTheStreamUnlessLeftOpen)
{
    auto stream = New<MemoryStream>();
    // The second argument leaves the stream open. The closed writer still refuses further writes,
    // although the stream below it would accept them.
    auto kept = New<BinaryWriter>(stream, true);
    kept->Write(std::int32_t{1});
    kept->Close();
    EXPECT_TRUE(stream->get_CanWrite());
    EXPECT_TRUE(Raises<quarn::ObjectDisposedException>([&] { kept->Write(std::int32_t{2}); }));

    // Without that argument the reader owns the stream, so disposing of it closes the stream as
    // well.
    auto reader = New<BinaryReader>(stream);
    reader->Dispose();
    EXPECT_FALSE(stream->get_CanRead());
    EXPECT_TRUE(Raises<quarn::ObjectDisposedException>([&] { reader->ReadByte(); }));
    // A closed stream is rejected in the constructor, not at the first read.
    EXPECT_TRUE(Raises<quarn::ArgumentException>([&] { New<BinaryReader>(stream); }));
    EXPECT_TRUE(Raises<quarn::ArgumentNullException>([] { New<BinaryWriter>(nullptr); }));
    // A null string raises; it is not written as the single zero byte of an empty one.
    EXPECT_TRUE(Raises<quarn::ArgumentNullException>(
        [] { New<BinaryWriter>(New<MemoryStream>())->Write(Ref<quarn::String>()); }));
}

}  // namespace binary_reader_writer_tests
}  // namespace QuarnTests
