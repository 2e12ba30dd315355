// MemoryStream: writing bytes and ranges, position and length, the bytes
// written, reading back, fixed streams over an array, the argument checks
// and a closed stream.

#include <cstdint>
#include <vector>

#include "Platform/Quarn/IO/MemoryStream.h"
#include "Platform/Quarn/Tests/TestSupport.h"

namespace QuarnTests
{
namespace memory_stream_tests
{

using quarn::Array;
using quarn::MemoryStream;
using quarn::SeekOrigin;
using quarn::testing::Raises;

// Checks MemoryStream against short literal byte lists: Bytes builds the managed arrays that feed
// a stream, and Contents turns a managed array into a vector that can be compared with a literal.
// What a stream holds is read back with ToArray, with Read, or from the array beneath it. Reads,
// writes and seeks move one shared position, so the statements within a test depend on their
// order.
Ref<Array<std::uint8_t>> Bytes(std::initializer_list<std::uint8_t> values)
{
    return Array<std::uint8_t>::From(values);
}

std::vector<int> Contents(const Ref<Array<std::uint8_t>>& bytes)
{
    // Copies the bytes and widens them to int, so a failed comparison prints numbers and not
    // characters.
    return std::vector<int>(bytes->Data(), bytes->Data() + bytes->Length());
}

TEST(QuarnMemoryStream, WritesBytesAndRangesAndGivesThemBack)
{
    auto stream = New<MemoryStream>();
    EXPECT_TRUE(stream->get_CanRead() && stream->get_CanWrite() && stream->get_CanSeek());
    stream->WriteByte(1);
    // Offset 1 and count 2 pick out 2 and 3; a range that is off by one would bring in one of the
    // 9s.
    stream->Write(Bytes({9, 2, 3, 9}), 1, 2);
    EXPECT_EQ(stream->get_Position(), 3);
    EXPECT_EQ(stream->get_Length(), 3);
    EXPECT_EQ(Contents(stream->ToArray()), (std::vector<int>{1, 2, 3}));

    // Overwriting in the middle keeps the length; writing past it grows it.
    stream->set_Position(1);
    stream->WriteByte(7);
    EXPECT_EQ(stream->get_Length(), 3);
    // Two past the end of three bytes is position 5. The write lands there, indices 3 and 4 read
    // as zero, and the length becomes 6.
    stream->Seek(2, SeekOrigin::End);
    stream->WriteByte(5);
    EXPECT_EQ(Contents(stream->ToArray()), (std::vector<int>{1, 7, 3, 0, 0, 5}));

    // Growth beyond the first buffer keeps what was written.
    std::vector<std::uint8_t> many(1000);
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<std::uint8_t>(i);
    stream->Write(std::span<const std::uint8_t>(many));
    EXPECT_EQ(stream->get_Length(), 1006);
    EXPECT_GE(stream->get_Capacity(), 1006);
    // The block starts after the six earlier bytes, so its last byte sits at index 1005 and holds
    // 999 % 256 = 231.
    EXPECT_EQ(stream->Bytes()[6 + 999], 999 % 256);
}

TEST(QuarnMemoryStream, ReadsWhatIsLeftAndThenNothing)
{
    auto stream = New<MemoryStream>(Bytes({10, 20, 30, 40, 50}), false);
    EXPECT_FALSE(stream->get_CanWrite());
    auto buffer = Array<std::uint8_t>::New(4);
    EXPECT_EQ(stream->Read(buffer, 1, 3), 3);
    EXPECT_EQ(Contents(buffer), (std::vector<int>{0, 10, 20, 30}));
    EXPECT_EQ(stream->ReadByte(), 40);
    // Only 50 is left, so a request for four bytes gives a count of 1. The end shows as 0 from
    // Read and -1 from ReadByte, not as an exception.
    EXPECT_EQ(stream->Read(buffer, 0, 4), 1);
    EXPECT_EQ(stream->Read(buffer, 0, 4), 0);
    EXPECT_EQ(stream->ReadByte(), -1);
    stream->set_Position(100);
    EXPECT_EQ(stream->Read(buffer, 0, 4), 0);
    // Seek returns the new position: 5 - 2 = 3, where 40 is stored.
    EXPECT_EQ(stream->Seek(-2, SeekOrigin::End), 3);
    EXPECT_EQ(stream->ReadByte(), 40);
}

TEST(QuarnMemoryStream, AStreamOverAnArrayUsesItAndCannotGrow)
{
    Ref<Array<std::uint8_t>> bytes = Bytes({1, 2, 3});
    auto stream = New<MemoryStream>(bytes);
    stream->WriteByte(8);
    EXPECT_EQ(bytes->Data()[0], 8);
    // The end is index 3 of a three-element array, so the next write would need room the array
    // doesn't have.
    stream->Seek(0, SeekOrigin::End);
    EXPECT_TRUE(Raises<quarn::NotSupportedException>([&] { stream->WriteByte(4); }));
    auto readOnly = New<MemoryStream>(bytes, false);
    EXPECT_TRUE(Raises<quarn::NotSupportedException>([&] { readOnly->WriteByte(4); }));
}

TEST(QuarnMemoryStream, RefusesBadArgumentsAndUseAfterClose)
{
    auto stream = New<MemoryStream>();
    Ref<Array<std::uint8_t>> buffer = Array<std::uint8_t>::New(4);
    EXPECT_TRUE(Raises<quarn::ArgumentNullException>([&] { stream->Write(nullptr, 0, 0); }));
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { stream->Write(buffer, -1, 1); }));
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { stream->Read(buffer, 0, -1); }));
    // Offset 3 and count 2 are each in range, but 3 + 2 passes the four elements, which raises the
    // plainer ArgumentException.
    EXPECT_TRUE(Raises<quarn::ArgumentException>([&] { stream->Write(buffer, 3, 2); }));
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { stream->set_Position(-1); }));
    // Going before the start is an IOException through Seek, while set_Position reports the same
    // move as a bad argument.
    EXPECT_TRUE(Raises<quarn::IOException>([&] { stream->Seek(-1, SeekOrigin::Begin); }));
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([] { New<MemoryStream>(-1); }));

    stream->WriteByte(3);
    stream->Close();
    // Disposing a stream that is already closed must not raise.
    stream->Dispose();
    EXPECT_FALSE(stream->get_CanRead() || stream->get_CanWrite() || stream->get_CanSeek());
    EXPECT_TRUE(Raises<quarn::ObjectDisposedException>([&] { stream->WriteByte(1); }));
    EXPECT_TRUE(Raises<quarn::ObjectDisposedException>([&] { stream->ReadByte(); }));
    EXPECT_TRUE(Raises<quarn::ObjectDisposedException>([&] { stream->get_Length(); }));
    // ToArray still works on a closed stream, unlike get_Length.
    EXPECT_EQ(Contents(stream->ToArray()), (std::vector<int>{3}));
}

}  // namespace memory_stream_tests
}  // namespace QuarnTests
