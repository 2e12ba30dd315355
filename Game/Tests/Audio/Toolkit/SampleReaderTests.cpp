// The sample reader over a ramp source (sample k is k, so an interpolated
// sample shows the position it was read at): resampled reads forward and
// backward up to either end and refused steps, whole-sample reads forward
// and reversed, a bank-backed source, the position setter, and the source's
// reference held once.

#include <cstdint>
#include <vector>

#include "Game/Audio/Toolkit/SampleReader.h"
#include "Game/Tests/Audio/Toolkit/ToolkitTestSupport.h"

namespace GameTests::toolkit
{
namespace
{

using Game::SampleBuffer;
using Game::SampleReader;

// 0, 1, ..., count - 1.
Ref<SampleBuffer> Ramp(std::int32_t count = 10)
{
    auto array = Floats::New(count);
    for (std::int32_t i = 0; i < count; ++i)
        (*array)[i] = float(i);
    return New<SampleBuffer>(array);
}

// Copies n samples beginning at from into a plain vector for comparison; with n of 0 the result is
// empty, which matches a read that delivered nothing.
std::vector<float> Head(const Ref<SampleBuffer>& buffer, std::int32_t from, std::int32_t n)
{
    std::vector<float> values;
    for (std::int32_t i = 0; i < n; ++i)
        values.push_back(buffer->get_Item(from + i));
    return values;
}

TEST(SampleReader, ResampledReadsStopAtEitherEndOfTheSource)
{
    struct Case
    {
        const char* name;
        std::int32_t start;
        std::int32_t n;
        double step;
        std::int32_t count;
        double position;
        bool end;
    };
    // A read that gets all it wants moves the position by n * step, as in 0 + 4 * 1.5 = 6. One
    // that runs out or is refused reports the end and leaves the position where it began.
    // Interpolation needs a pair of samples: at 8 it uses 8 and 9, while position 9 has no right
    // neighbour, so ten steps of 1 from 0 deliver nine. Backward from 3 the values are 3, 2 and 1,
    // and 0 is not delivered.
    const Case cases[] = {
        {"inside at 1.5", 0, 4, 1.5, 4, 6.0, false},
        {"last wanted sample on the last index", 0, 7, 1.5, 6, 0.0, true},
        {"half steps", 5, 4, 0.5, 4, 7.0, false},
        {"up to the last pair", 0, 9, 1.0, 9, 9.0, false},
        {"one past the last pair", 0, 10, 1.0, 9, 0.0, true},
        {"nothing left from the last sample", 9, 1, 1.0, 0, 9.0, true},
        {"backward inside", 8, 4, -1.0, 4, 4.0, false},
        {"backward past the start", 3, 5, -1.0, 3, 3.0, true},
        {"small backward step from the start", 0, 4, -0.01, 0, 0.0, true},
        {"zero step refused", 2, 4, 0.0, 0, 2.0, true},
        {"step below 1e-6 refused", 2, 4, 1e-7, 0, 2.0, true},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        auto reader = New<SampleReader>(Ramp());
        reader->set_Position(row.start);
        auto dst = New<SampleBuffer>(Floats::New(16));
        // Begins as false, so a true seen below must have been set by the call.
        bool end = false;
        // The arguments are the destination, the samples wanted, the first destination index, the
        // end flag and the step.
        EXPECT_EQ(reader->ReadResampled(dst, row.n, 2, end, row.step), row.count);
        EXPECT_EQ(reader->get_ExactPosition(), row.position);
        EXPECT_EQ(end, row.end);
        std::vector<float> expected(std::size_t(row.count));
        // On the ramp a value equals its read position. The comparison can be exact because the
        // steps of the rows that deliver samples (1.5, 0.5, 1 and -1) are exact in binary.
        for (std::int32_t i = 0; i < row.count; ++i)
            expected[std::size_t(i)] = float(row.start + i * row.step);
        EXPECT_EQ(Head(dst, 2, row.count), expected);
        EXPECT_EQ(dst->get_Item(1), 0.0f) << "nothing before the destination index";
    }
}

TEST(SampleReader, WholeSampleReadsForwardAndReversed)
{
    struct Case
    {
        const char* name;
        std::int32_t start;
        std::int32_t n;
        bool reverse;
        double position;
        std::vector<float> values;
    };
    // A forward read moves the position by the number wanted, not the number delivered: from 7
    // with 5 wanted it returns three samples and stands at 12. Reversed from 9, four samples are
    // indices 8 down to 5 and the position becomes 5; a reversed read that wants too much stops at
    // 0 and never goes negative.
    const std::vector<Case> cases = {
        {"forward inside", 2, 3, false, 5.0, {2, 3, 4}},
        {"forward to the end", 7, 5, false, 12.0, {7, 8, 9}},
        {"reversed inside", 9, 4, true, 5.0, {8, 7, 6, 5}},
        {"reversed past the start", 5, 8, true, 0.0, {5, 4, 3, 2, 1, 0}},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        auto reader = New<SampleReader>(Ramp());
        reader->set_Position(row.start);
        auto dst = New<SampleBuffer>(Floats::New(16));
        const auto count = std::int32_t(row.values.size());
        EXPECT_EQ(reader->Read(dst, row.n, 1, row.reverse), count);
        EXPECT_EQ(reader->get_ExactPosition(), row.position);
        EXPECT_EQ(Head(dst, 1, count), row.values);
        // The slot after the last delivered sample still holds the 0 of the new array.
        EXPECT_EQ(dst->get_Item(1 + count), 0.0f);
    }
}

TEST(SampleReader, APositionAtOrPastTheEndReadsNothing)
{
    auto reader = New<SampleReader>(Ramp());
    reader->set_Position(10);
    EXPECT_EQ(reader->get_Position(), 0) << "a position equal to Count becomes 0";
    reader->set_Position(7);
    auto dst = New<SampleBuffer>(Floats::New(16));
    reader->Read(dst, 5, 0, false);
    // The setter turned 10 into 0, so a position past the end is reached by reading: 7 + 5 = 12.
    // The checks below mean nothing without it, hence the assert.
    ASSERT_EQ(reader->get_Position(), 12);
    EXPECT_EQ(reader->Read(dst, 4, 0, false), 0);
    // A reversed read from past the end does not step back into the data either.
    EXPECT_EQ(reader->Read(dst, 4, 0, true), 0);
    bool end = false;
    EXPECT_EQ(reader->ReadResampled(dst, 4, 0, end, 1.0), 0);
    EXPECT_TRUE(end);
}

TEST(SampleReader, ABankSliceIsReadThroughItsShortSamples)
{
    auto slice = New<SliceDouble>();
    slice->stored = quarn::Array<std::int16_t>::New(10);
    for (std::int32_t i = 0; i < 10; ++i)
        (*slice->stored)[i] = std::int16_t(i * 100);
    auto reader = New<SampleReader>(SampleBuffer::FromSlice(slice));
    EXPECT_EQ(reader->get_Count(), 10);
    // Full scale for the 16-bit samples is 32767, so a stored 300 reads as 300 / 32767. The
    // division rounds, hence the tolerances below.
    const float scale = 1.0f / 32767.0f;

    auto dst = New<SampleBuffer>(Floats::New(8));
    bool end = false;
    // Steps of 1.5 read positions 0, 1.5, 3 and 4.5; halfway between 100 and 200 gives 150.
    EXPECT_EQ(reader->ReadResampled(dst, 4, 0, end, 1.5), 4);
    EXPECT_FALSE(end);
    const float resampled[] = {0.0f, 150.0f, 300.0f, 450.0f};
    for (std::int32_t i = 0; i < 4; ++i)
        EXPECT_NEAR(dst->get_Item(i), resampled[i] * scale, 1e-6f) << i;

    reader->set_Position(3);
    EXPECT_EQ(reader->Read(dst, 3, 4, true), 3);
    const float reversed[] = {200.0f, 100.0f, 0.0f};
    for (std::int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(dst->get_Item(4 + i), reversed[i] * scale, 1e-6f) << i;
    // Two reads cost one decode: the second one uses the samples the first had decoded.
    EXPECT_EQ(slice->decodes, 1);
}

TEST(SampleReader, HoldsItsSourceOnceAndReleasesItOnce)
{
    Ref<SampleBuffer> first = Ramp();
    Ref<SampleBuffer> second = Ramp(4);
    auto reader = New<SampleReader>(first);
    // This count belongs to the buffer and is separate from the Ref handles: the local handle does
    // not add to it, and the buffer stays usable after the count drops to 0.
    EXPECT_EQ(first->get_ReferenceCount(), 1);
    // Moved off 0 first, so that the reset done by SetBuffer can be seen.
    reader->set_Position(5);
    reader->SetBuffer(second);
    EXPECT_EQ(reader->get_Position(), 0);
    EXPECT_EQ(first->get_ReferenceCount(), 0);
    EXPECT_EQ(second->get_ReferenceCount(), 1);
    reader->Dispose();
    reader->Dispose();
    EXPECT_TRUE(reader->get_Disposed());
    EXPECT_EQ(second->get_ReferenceCount(), 0) << "disposing twice releases once";

    // A reader may be built over null; the exception comes with the first read.
    auto empty = New<SampleReader>(nullptr);
    auto dst = New<SampleBuffer>(Floats::New(4));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { empty->Read(dst, 2, 0, false); }));
    bool end = false;
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { empty->ReadResampled(dst, 2, 0, end, 1.0); }));
}

}  // namespace
}  // namespace GameTests::toolkit
