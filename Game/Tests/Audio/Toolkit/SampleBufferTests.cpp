// Sample buffers: a table per family of operations on small arrays (copies,
// mixes, interleaved output, gains and envelopes, resampling, searches),
// the errors where an operation leaves its arrays, reference counting and
// the bank-backed form over a slice double.

#include <string>
#include <vector>

#include "Game/Audio/Toolkit/ChannelGain.h"
#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Game/Tests/Audio/Toolkit/ToolkitTestSupport.h"

namespace GameTests::toolkit
{

// A plain buffer that counts its discards.
class DiscardCounter final : public Game::SampleBuffer
{
public:
    explicit DiscardCounter(Ref<Floats> array) : SampleBuffer(array) {}
    // Replaces the base method without calling it, so a test can see each time Release lets the
    // buffer go and nothing else happens to the samples.
    void Discard() override { ++discards; }
    std::int32_t discards = 0;

    QUARN_CLASS("GameTests", DiscardCounter, Game::SampleBuffer) {}
};

namespace
{

using Game::SampleBuffer;
using Shorts = quarn::Array<std::int16_t>;
using Values = std::vector<float>;

// 16-bit samples become floats through the single-precision 1/32767.
constexpr float kScale = 1.0f / 32767.0f;
// The product is kept as the code under test would form it, because 1/32767 is rounded in single
// precision and the tests compare floats exactly. Writing 1 here would rely on the rounding
// cancelling out.
constexpr float kOne = 32767 * kScale;

// The arrays every row starts from: a source window [1, 2, 3, 4, 5, 6] at
// offset 2 of its array, a destination array of eight samples and a
// destination buffer over it whose window starts at index 1.
struct Fixture
{
    explicit Fixture(float fill = 0.0f)
    {
        // The two -9 samples lie before the window. An operation that forgets to add the offset
        // reads them, and the wrong value shows up in the row's result.
        source = New<SampleBuffer>(FloatsOf({-9, -9, 1, 2, 3, 4, 5, 6}));
        source->offset = 2;
        output = Floats::New(8);
        // The fill lets a row tell writing from adding: mixes start from 1, so a sum differs from
        // a plain copy, and interleaved copies start from 7, so untouched samples stay visible.
        for (float& v : *output)
            v = fill;
        // The buffer works on the same array as output, not on a copy. Rows that write through
        // target are therefore checked through output too, one index further on: window index 0 is
        // output[1].
        target = New<SampleBuffer>(output);
        target->offset = 1;
    }
    Ref<SampleBuffer> source;
    Ref<Floats> output;
    Ref<SampleBuffer> target;
};

struct Row
{
    const char* name;
    // A plain function pointer, so a row's lambda can capture nothing and must reach its arrays
    // through the fixture it is given.
    void (*run)(Fixture&);
    Values expected;  // the destination array afterwards
};

// Runs each row on arrays of its own, so the order of rows doesn't matter. The comparison is
// exact; expected values should be numbers a float holds exactly, such as 0.25 or 1.5.
void ExpectRows(const std::vector<Row>& rows, float fill)
{
    for (const Row& row : rows)
    {
        Fixture f(fill);
        row.run(f);
        EXPECT_EQ(Values(f.output->begin(), f.output->end()), row.expected) << row.name;
    }
}

TEST(SampleBuffer, Copies)
{
    // After the destination, the arguments are destination index, source index and count, each
    // index relative to its buffer's window. "to buffer" with 0, 1, 2 takes window samples 1 and 2
    // of the source, the values 2 and 3, and puts them at output[1] and output[2].
    const std::vector<Row> rows = {
        {"to array", [](Fixture& f) { f.source->CopyToArray(f.output, 1, 0, 3); }, {0, 1, 2, 3, 0, 0, 0, 0}},
        {"to buffer", [](Fixture& f) { f.source->CopyToBuffer(f.target, 0, 1, 2); }, {0, 2, 3, 0, 0, 0, 0, 0}},
        {"interleaved source",
         [](Fixture& f) {
             // Three samples are taken from index 1 in steps of 2, so indices 1, 3 and 5 give 2, 4
             // and 6.
             f.target->CopyFromInterleaved(FloatsOf({1, 2, 3, 4, 5, 6, 7, 8}), 3, 1, 2);
         },
         {0, 2, 4, 6, 0, 0, 0, 0}},
        {"with gain",
         [](Fixture& f) { f.source->CopyToBufferWithGain(f.target, 0, 1, 2, 0.5f); },
         {0, 0, 0.5f, 1, 0, 0, 0, 0}},
        {"from array with ramp",
         [](Fixture& f) {
             // A ramp divides its range by the count and doesn't reach the end gain: 0 to 1 over
             // four samples gives 0, 0.25, 0.5 and 0.75. The next row runs 1 to 0, so 1, 2, 3, 4
             // times 1, 0.75, 0.5, 0.25 give 1, 1.5, 1.5, 1.
             f.target->CopyFromArrayWithGainRamp(FloatsOf({1, 1, 1, 1}), 0, 0, 4, 0.0f, 1.0f);
         },
         {0, 0, 0.25f, 0.5f, 0.75f, 0, 0, 0}},
        {"to buffer with ramp",
         [](Fixture& f) { f.source->CopyToBufferWithGainRamp(f.target, 0, 0, 4, 1.0f, 0.0f); },
         {0, 1, 1.5f, 1.5f, 1, 0, 0, 0}},
    };
    ExpectRows(rows, 0.0f);
}

TEST(SampleBuffer, Mixes)
{
    // Every destination sample starts at 1, and the results are 1 plus the scaled source. With
    // gain 2 the samples 1 and 2 give 1 + 2 = 3 and 1 + 4 = 5.
    const std::vector<Row> rows = {
        {"to array", [](Fixture& f) { f.source->MixToArray(f.output, 0, 0, 2); }, {2, 3, 1, 1, 1, 1, 1, 1}},
        {"to buffer", [](Fixture& f) { f.source->MixToBuffer(f.target, 0, 0, 2); }, {1, 2, 3, 1, 1, 1, 1, 1}},
        {"to buffer with gain",
         [](Fixture& f) { f.source->MixToBufferWithGain(f.target, 0, 0, 2, 2.0f); },
         {1, 3, 5, 1, 1, 1, 1, 1}},
        {"from array with ramp",
         [](Fixture& f) {
             // The gains are 0 and 0.5, so the first sample adds nothing and the second makes 1.5.
             // In the row after it the gains 1 and 0.5 meet the samples 1 and 2, and both add 1.
             f.target->MixFromArrayWithGainRamp(FloatsOf({1, 1}), 0, 0, 2, 0.0f, 1.0f);
         },
         {1, 1, 1.5f, 1, 1, 1, 1, 1}},
        {"to buffer with ramp",
         [](Fixture& f) { f.source->MixToBufferWithGainRamp(f.target, 0, 0, 2, 1.0f, 0.0f); },
         {1, 2, 2, 1, 1, 1, 1, 1}},
    };
    ExpectRows(rows, 1.0f);
}

// Unlike the float copies, which raise when they leave an array, this one silently cuts the count
// to what the source and the window can hold. A count of 14 over four samples copies four, and a
// window of three takes the first three.
TEST(SampleBuffer, CopyFromInt16ShortensWhatDoesNotFit)
{
    struct Case
    {
        const char* name;
        std::int32_t windowLength;
        std::int32_t count;
        Values expected;
    };
    const float half = 16384 * kScale;
    const Case cases[] = {
        {"exact", 4, 4, {kOne, -kOne, 0, half}},
        {"count 10 too large", 4, 14, {kOne, -kOne, 0, half}},
        {"destination shorter", 3, 4, {kOne, -kOne, 0}},
        {"nothing", 4, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        Ref<SampleBuffer> buffer = New<SampleBuffer>(Floats::New(c.windowLength));
        buffer->CopyFromInt16(Shorts::From({32767, -32767, 0, 16384}), 0, 0, c.count);
        EXPECT_EQ(Values(buffer->samples->begin(), buffer->samples->end()), c.expected) << c.name;
    }
    Ref<SampleBuffer> divided = New<SampleBuffer>(Floats::New(2));
    // Source index 1 comes first, then destination index 0. This variant has to give exactly -1
    // and 1, which is why the literals stand here and not kOne.
    divided->CopyFromInt16Divided(Shorts::From({0, -32767, 32767}), 1, 0, 2);
    EXPECT_EQ(Values(divided->samples->begin(), divided->samples->end()), (Values{-1, 1}));
}

TEST(SampleBuffer, InterleavedOutput)
{
    // The calls below are given no channel count, yet their rows expect two channels to a frame,
    // in line with the 2 set here.
    OutputFormat format(2);
    // The destination index counts array samples, not frames, and the channel is added to it:
    // index 2 with channel 1 writes to 3, 5 and 7. The unramped mixes stop quietly at the end of
    // either array. A negative start writes nothing at all, even though from -4 the third and
    // fourth frames would fall on indices 0 and 2.
    const std::vector<Row> rows = {
        {"mix",
         [](Fixture& f) { f.source->MixToInterleaved(f.output, 2, 0, 3, New<Game::ChannelGain>(1, 0.5f)); },
         {0, 0, 0, 0.5f, 0, 1, 0, 1.5f}},
        {"mix with gain",
         [](Fixture& f) { f.source->MixToInterleavedWithGain(f.output, 2, 0, 3, New<Game::ChannelGain>(1, 0.5f), 2); },
         {0, 0, 0, 1, 0, 2, 0, 3}},
        {"mix stops at the destination's end",
         [](Fixture& f) { f.source->MixToInterleaved(f.output, 4, 0, 4, New<Game::ChannelGain>(1, 1.0f)); },
         {0, 0, 0, 0, 0, 1, 0, 2}},
        {"mix stops at the source's end",
         [](Fixture& f) { f.source->MixToInterleavedWithGain(f.output, 0, 4, 4, New<Game::ChannelGain>(0, 1.0f), 1); },
         {5, 0, 6, 0, 0, 0, 0, 0}},
        {"pair mix",
         [](Fixture& f) {
             // Both channels read the same source samples, and each channel's own gain is
             // multiplied by the common gain 2. That makes factors of 1 and 2, so source sample 3
             // becomes the pair 3, 6.
             f.source->MixToInterleavedPairWithGain(f.output, 2, 0, 3, New<Game::ChannelGain>(0, 0.5f),
                                                    New<Game::ChannelGain>(1, 1.0f), 2);
         },
         {0, 0, 1, 2, 2, 4, 3, 6}},
        {"pair mix stops each channel at the destination's end",
         [](Fixture& f) {
             // From index 5 the first channel fits at 5 and 7, while the second fits only at 6
             // because 8 is past the end. The channels are cut separately, so the first gets two
             // samples and the second gets one.
             f.source->MixToInterleavedPairWithGain(f.output, 5, 0, 3, New<Game::ChannelGain>(0, 1.0f),
                                                    New<Game::ChannelGain>(1, 1.0f), 1);
         },
         {0, 0, 0, 0, 0, 1, 1, 2}},
        {"pair mix stops at the source's end",
         [](Fixture& f) {
             // Only two source samples remain from index 4, the values 5 and 6, so two of the four
             // frames are written.
             f.source->MixToInterleavedPairWithGain(f.output, 0, 4, 4, New<Game::ChannelGain>(0, 1.0f),
                                                    New<Game::ChannelGain>(1, 0.5f), 1);
         },
         {5, 2.5f, 6, 3, 0, 0, 0, 0}},
        {"mix before the destination's start",
         [](Fixture& f) { f.source->MixToInterleaved(f.output, -4, 0, 4, New<Game::ChannelGain>(0, 1.0f)); },
         {0, 0, 0, 0, 0, 0, 0, 0}},
        {"ramped mix",
         [](Fixture& f) {
             Ref<Game::ChannelGain> gain = New<Game::ChannelGain>(1, 1.0f);
             // The ramp starts at previousGain and adds step after each sample. The gains 0, 0.25,
             // 0.5 and 0.75 on samples 1 to 4 give 0, 0.5, 1.5 and 3.
             gain->previousGain = 0.0f;
             gain->step = 0.25f;
             f.source->MixToInterleavedRamped(f.output, 0, 0, 4, gain);
         },
         {0, 0, 0, 0.5f, 0, 1.5f, 0, 3}},
        {"ramped mix with gain",
         [](Fixture& f) {
             Ref<Game::ChannelGain> gain = New<Game::ChannelGain>(0, 1.0f);
             // The falling gains 1, 0.5 and 0 are doubled by the common gain. Samples 1, 2 and 3
             // become 2, 2 and 0 at indices 2, 4 and 6.
             gain->previousGain = 1.0f;
             gain->step = -0.5f;
             f.source->MixToInterleavedRampedWithGain(f.output, 2, 0, 3, gain, 2.0f);
         },
         {0, 0, 2, 0, 2, 0, 0, 0}},
        {"copy with gain",
         [](Fixture& f) { f.source->CopyToInterleavedWithGain(f.output, 0, 0, 2, New<Game::ChannelGain>(0, 2.0f)); },
         {2, 7, 4, 7, 7, 7, 7, 7}},
        {"copy ramped",
         [](Fixture& f) {
             Ref<Game::ChannelGain> gain = New<Game::ChannelGain>(1, 1.0f);
             // The second sample is scaled by 2, past the 1.0 handed to the constructor: a ramped
             // call follows previousGain and step and isn't held at that gain. Samples 1 and 2
             // become 1 and 4.
             gain->previousGain = 1.0f;
             gain->step = 1.0f;
             f.source->CopyToInterleavedRamped(f.output, 0, 0, 2, gain);
         },
         {7, 1, 7, 4, 7, 7, 7, 7}},
        {"copy without gain",
         [](Fixture& f) { f.source->CopyToInterleaved(f.output, 2, 1, 3, 1); },
         {7, 7, 7, 2, 7, 3, 7, 4}},
        {"clear every third", [](Fixture& f) { f.target->ClearInterleaved(1, 3, 6); }, {7, 7, 0, 7, 7, 0, 7, 7}},
    };
    for (const Row& row : rows)
    {
        // The start of the row's name picks the fill. A new row that overwrites or clears has to
        // be named "copy..." or "clear...", or it starts from 0 and its untouched samples can't be
        // told from cleared ones.
        bool copies = std::string(row.name).rfind("copy", 0) == 0 || std::string(row.name).rfind("clear", 0) == 0;
        Fixture f(copies ? 7.0f : 0.0f);
        row.run(f);
        EXPECT_EQ(Values(f.output->begin(), f.output->end()), row.expected) << row.name;
    }
}

// Operations here do their work sample by sample and raise at the first index outside an array, so
// what was written before stays written. A caller that catches the exception must expect a
// half-filled destination.
TEST(SampleBuffer, LeavingAnArrayRaisesAfterThePartThatFits)
{
    OutputFormat format(2);
    struct Case
    {
        const char* name;
        void (*run)(Fixture&);
        Values expected;
    };
    const Case cases[] = {
        {"copy past the destination",
         [](Fixture& f) { f.source->CopyToArray(f.output, 6, 0, 4); },
         {0, 0, 0, 0, 0, 0, 1, 2}},
        {"mix past the source", [](Fixture& f) { f.source->MixToArray(f.output, 0, 4, 4); }, {5, 6, 0, 0, 0, 0, 0, 0}},
        {"ramped interleaved mix past the destination",
         [](Fixture& f) {
             // The step is left unset and the expected samples show a constant gain of 1. The
             // unramped mix with the same indices just stops at the end; this ramped one writes 1
             // and 2 and then raises.
             Ref<Game::ChannelGain> gain = New<Game::ChannelGain>(1, 1.0f);
             gain->previousGain = 1.0f;
             f.source->MixToInterleavedRamped(f.output, 4, 0, 4, gain);
         },
         {0, 0, 0, 0, 0, 1, 0, 2}},
        {"interleaved copy past the destination",
         [](Fixture& f) { f.source->CopyToInterleaved(f.output, 6, 0, 3, 0); },
         {0, 0, 0, 0, 0, 0, 1, 0}},
        {"resample past the source",
         [](Fixture& f) {
             // Positions 0, 0.5, 1 and 1.5 give 0, 1, 2 and 3. Position 2 is a source sample
             // itself, but interpolation also reads its right neighbour, index 3, which the
             // three-sample array lacks.
             f.target->ResampleFrom(FloatsOf({0, 2, 4}), 6, 0, 0.0, 0.5);
         },
         {0, 0, 1, 2, 3, 0, 0, 0}},
        {"gain before the array", [](Fixture& f) { f.target->ApplyGain(-2, 3, 2.0f); }, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"reverse past the window's array", [](Fixture& f) { f.source->Reverse(4, 3); }, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        Fixture f;
        EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { c.run(f); })) << c.name;
        // The contents are compared after the exception, so a row fails both when too little was
        // written and when anything was written beyond the part that fits.
        EXPECT_EQ(Values(f.output->begin(), f.output->end()), c.expected) << c.name;
    }
    // The reverse raised before touching anything.
    Fixture f;
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { f.source->Reverse(4, 3); }));
    EXPECT_EQ(Values(f.source->samples->begin(), f.source->samples->end()), (Values{-9, -9, 1, 2, 3, 4, 5, 6}));

    // A null destination raises and isn't taken as nothing to do.
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { f.source->CopyToArray(nullptr, 0, 0, 1); }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { f.source->MixToBuffer(nullptr, 0, 0, 1); }));
    // The middle argument is the step between cleared samples, and a step of 0 is refused because
    // it would never move on.
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { f.target->ClearInterleaved(0, 0, 4); }));
    // The window starts at array index 2, so item 6 is index 8, one past the end, and item -3 is
    // index -1, one before the start.
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { f.source->get_Item(6); }));
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { f.source->set_Item(-3, 1.0f); }));
    f.source->set_Item(0, 8.0f);
    EXPECT_EQ(f.source->get_Item(0), 8.0f);
    // Item 0 of the window is index 2 of the array, which shows that the write went through the
    // offset and into the shared array.
    EXPECT_EQ((*f.source->samples)[2], 8.0f);
}

TEST(SampleBuffer, GainsAndEnvelopes)
{
    struct Case
    {
        const char* name;
        // The result is the window's full length, 4, and not the number of samples changed: even a
        // fade of 0 or -3 returns it. The rows that call ApplyGain and ApplyGainRamp return 4
        // themselves to fit the table.
        std::int32_t (*run)(SampleBuffer&);
        Values expected;
    };
    // A fade's length is cut to the window before its step is worked out. A fade in of 10 over
    // four samples thus rises by 1/4, not 1/10. A fade out of 2 starts two samples before the end
    // with gains 1 and 0.5. FadeOutFrom and GainRampFrom leave the samples after their range as
    // they were, so a faded part may be followed by full level.
    const Case cases[] = {
        {"gain",
         [](SampleBuffer& b) {
             b.ApplyGain(1, 2, 0.5f);
             return 4;
         },
         {1, 0.5f, 0.5f, 1}},
        {"gain ramp",
         [](SampleBuffer& b) {
             b.ApplyGainRamp(0, 4, 0.0f, 1.0f);
             return 4;
         },
         {0, 0.25f, 0.5f, 0.75f}},
        {"fade in", [](SampleBuffer& b) { return b.FadeIn(4); }, {0, 0.25f, 0.5f, 0.75f}},
        {"fade in longer than the window", [](SampleBuffer& b) { return b.FadeIn(10); }, {0, 0.25f, 0.5f, 0.75f}},
        {"fade in of 0", [](SampleBuffer& b) { return b.FadeIn(0); }, {1, 1, 1, 1}},
        {"fade in of -3", [](SampleBuffer& b) { return b.FadeIn(-3); }, {1, 1, 1, 1}},
        {"fade in squared", [](SampleBuffer& b) { return b.FadeInSquared(4); }, {0, 0.0625f, 0.25f, 0.5625f}},
        {"fade out", [](SampleBuffer& b) { return b.FadeOut(2); }, {1, 1, 1, 0.5f}},
        {"fade out longer than the window", [](SampleBuffer& b) { return b.FadeOut(9); }, {1, 0.75f, 0.5f, 0.25f}},
        {"fade out squared", [](SampleBuffer& b) { return b.FadeOutSquared(2); }, {1, 1, 1, 0.25f}},
        {"fade out from", [](SampleBuffer& b) { return b.FadeOutFrom(1, 2); }, {1, 1, 0.5f, 1}},
        {"fade out from, cut", [](SampleBuffer& b) { return b.FadeOutFrom(2, 10); }, {1, 1, 1, 0.5f}},
        {"fade out from the end", [](SampleBuffer& b) { return b.FadeOutFrom(4, 2); }, {1, 1, 1, 1}},
        {"gain ramp from", [](SampleBuffer& b) { return b.GainRampFrom(1, 2, 2.0f, 0.0f); }, {1, 2, 1, 1}},
    };
    for (const Case& c : cases)
    {
        Ref<SampleBuffer> buffer = New<SampleBuffer>(FloatsOf({1, 1, 1, 1}));
        EXPECT_EQ(c.run(*buffer), 4) << c.name;
        EXPECT_EQ(Values(buffer->samples->begin(), buffer->samples->end()), c.expected) << c.name;
    }
}

TEST(SampleBuffer, NormaliseScalesToTheLargestPositiveSample)
{
    struct Case
    {
        const char* name;
        Values samples;
        Values expected;
    };
    // The peak of the first row is 0.5, so every sample is multiplied by 1 / 0.5 = 2. Without a
    // sample above zero there is no peak to divide by, and the samples have to stay as they are.
    const Case cases[] = {
        {"positive peak", {0.25f, -0.5f, 0.5f}, {0.5f, -1, 1}},
        {"all negative: unchanged", {-0.5f, -0.25f}, {-0.5f, -0.25f}},
        {"silence: unchanged", {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        Ref<Floats> array = Floats::New(static_cast<std::int32_t>(c.samples.size()));
        std::copy(c.samples.begin(), c.samples.end(), array->begin());
        // The buffer is a temporary, but it scales the array in place, so the result can be read
        // from array afterwards.
        New<SampleBuffer>(array)->Normalise(1.0f);
        EXPECT_EQ(Values(array->begin(), array->end()), c.expected) << c.name;
    }
}

TEST(SampleBuffer, Resampling)
{
    // Step 0.5 writes every source sample and the midpoints between them
    // (the last position still reads the sample after it).
    Ref<SampleBuffer> buffer = New<SampleBuffer>(Floats::New(5));
    // The return value is the position after the last sample written, 5 * 0.5 = 2.5, which lets a
    // caller carry on from there with the next block.
    EXPECT_EQ(buffer->ResampleFrom(FloatsOf({0, 2, 4, 6}), 5, 0, 0.0, 0.5), 2.5);
    EXPECT_EQ(Values(buffer->samples->begin(), buffer->samples->end()), (Values{0, 1, 2, 3, 4}));

    // 16-bit: the index stays on the last pair, so the end is reached, not passed.
    Ref<SampleBuffer> fromShorts = New<SampleBuffer>(Floats::New(3));
    // Position 1 is read as the pair 0 and 1 with a fraction of 1, which gives the last sample
    // itself. The float version raises in the same place because it would read index 2.
    EXPECT_EQ(fromShorts->ResampleFromInt16(Shorts::From({0, 32767}), 3, 0, 0.0, 0.5), 1.5);
    EXPECT_EQ(Values(fromShorts->samples->begin(), fromShorts->samples->end()), (Values{0, 0.5f * kOne, kOne}));

    // A destination shorter than asked: cut to its end.
    Ref<SampleBuffer> shortDestination = New<SampleBuffer>(Floats::New(2));
    // Only two of the five samples fit, and the returned position counts just those: 2 steps of
    // 1.0, not 5.
    EXPECT_EQ(shortDestination->ResampleFromInt16(Shorts::From({0, 32767, 0}), 5, 0, 0.0, 1.0), 2.0);
    EXPECT_EQ(Values(shortDestination->samples->begin(), shortDestination->samples->end()), (Values{0, kOne}));

    // From another buffer: positions relative to its window.
    Ref<SampleBuffer> source = New<SampleBuffer>(FloatsOf({9, 0, 2, 4, 6}));
    source->offset = 1;
    Ref<SampleBuffer> target = New<SampleBuffer>(Floats::New(3));
    // Position 0 is the source's array index 1, so the leading 9 never enters the result.
    EXPECT_EQ(target->ResampleFromBuffer(source, 3, 0, 0.0, 0.5), 1.5);
    EXPECT_EQ(Values(target->samples->begin(), target->samples->end()), (Values{0, 1, 2}));

    // From a bank-backed buffer: its slice's 16-bit samples.
    Ref<SliceDouble> slice = New<SliceDouble>();
    slice->stored = Shorts::From({0, 32767});
    Ref<SampleBuffer> fromBank = New<SampleBuffer>(Floats::New(3));
    // The same samples and steps as the direct 16-bit call above have to give the same values and
    // the same end position, including the stop on the last pair.
    EXPECT_EQ(fromBank->ResampleFromBuffer(SampleBuffer::FromSlice(slice), 3, 0, 0.0, 0.5), 1.5);
    EXPECT_EQ(Values(fromBank->samples->begin(), fromBank->samples->end()), (Values{0, 0.5f * kOne, kOne}));
}

TEST(SampleBuffer, ClearAndReverse)
{
    struct Case
    {
        const char* name;
        void (*run)(SampleBuffer&);
        Values expected;  // the whole array; the window starts at 1
    };
    // The 9 in front of the window must survive in every row. Start and count are relative to the
    // window: Reverse(1, 3) turns array indices 2 to 4 around, from 2, 3, 4 to 4, 3, 2.
    const Case cases[] = {
        {"clear", [](SampleBuffer& b) { b.Clear(1, 2); }, {9, 1, 0, 0, 4}},
        {"clear all", [](SampleBuffer& b) { b.ClearAll(); }, {9, 0, 0, 0, 0}},
        {"reverse", [](SampleBuffer& b) { b.Reverse(1, 3); }, {9, 1, 4, 3, 2}},
        {"reverse all", [](SampleBuffer& b) { b.ReverseAll(); }, {9, 4, 3, 2, 1}},
    };
    for (const Case& c : cases)
    {
        Ref<SampleBuffer> buffer = New<SampleBuffer>(FloatsOf({9, 1, 2, 3, 4}));
        buffer->offset = 1;
        c.run(*buffer);
        EXPECT_EQ(Values(buffer->samples->begin(), buffer->samples->end()), c.expected) << c.name;
    }
}

TEST(SampleBuffer, NextZeroCrossing)
{
    struct Case
    {
        Values samples;
        std::int32_t from;
        std::int32_t index;
        bool rising;
    };
    // The index is that of the first sample on the other side of zero. Leading zeros have no side,
    // so the first sample that isn't zero decides: 0, 0, 5 rises at 2. Without a crossing the
    // result is the window's length, and rising tells the direction a crossing would have had:
    // true after negative samples, false after positive ones or silence.
    const Case cases[] = {
        {{-1, -2, 3}, 0, 2, true},    {{1, 2, -3}, 0, 2, false}, {{0, 0, 5}, 0, 2, true}, {{0, 0, -5}, 0, 2, false},
        {{1, -1, -1, 2}, 1, 3, true}, {{0, 0}, 0, 2, false},     {{-1, -1}, 0, 2, true},  {{1}, 0, 1, false},
    };
    for (const Case& c : cases)
    {
        Ref<Floats> array = Floats::New(static_cast<std::int32_t>(c.samples.size()) + 1);
        std::copy(c.samples.begin(), c.samples.end(), array->begin() + 1);
        Ref<SampleBuffer> buffer = New<SampleBuffer>(array);
        buffer->offset = 1;
        // Starts as the opposite of the expected value, so the test fails if the method leaves its
        // out parameter unset on any path, such as when no crossing is found.
        bool rising = !c.rising;
        EXPECT_EQ(buffer->NextZeroCrossing(c.from, rising), c.index) << ::testing::PrintToString(c.samples);
        EXPECT_EQ(rising, c.rising) << ::testing::PrintToString(c.samples);
    }
}

TEST(SampleBuffer, IsWithinUnitRange)
{
    struct Case
    {
        Values samples;
        bool within;
    };
    // Both limits belong to the range, so 1 and -1 pass. The empty row makes a window of length 0,
    // which counts as within range.
    const Case cases[] = {
        {{1, -1, 0.5f}, true},
        {{0, 1.0001f}, false},
        {{-1.5f}, false},
        {{}, true},
    };
    for (const Case& c : cases)
    {
        // A sample outside the window (index 0) does not count.
        Ref<Floats> array = Floats::New(static_cast<std::int32_t>(c.samples.size()) + 1);
        (*array)[0] = 7.0f;
        std::copy(c.samples.begin(), c.samples.end(), array->begin() + 1);
        Ref<SampleBuffer> buffer = New<SampleBuffer>(array);
        buffer->offset = 1;
        EXPECT_EQ(buffer->IsWithinUnitRange(), c.within) << ::testing::PrintToString(c.samples);
    }
}

TEST(SampleBuffer, ReleaseDiscardsWhenTheLastHolderLetsGo)
{
    Ref<DiscardCounter> once = New<DiscardCounter>(Floats::New(1));
    once->Retain();
    // The count is 1 after a single Retain, so creating the buffer and holding it in a Ref adds
    // nothing to it. Only Retain and Release move it, and the object outlives a count of 0 while
    // the Ref holds it.
    EXPECT_EQ(once->get_ReferenceCount(), 1);
    once->Release();
    EXPECT_EQ(once->discards, 1);
    EXPECT_EQ(once->get_ReferenceCount(), 0);

    Ref<DiscardCounter> twice = New<DiscardCounter>(Floats::New(1));
    twice->Retain();
    twice->Retain();
    twice->Release();
    // The first Release only brings the count from 2 to 1; the discard has to wait for the one
    // that reaches 0.
    EXPECT_EQ(twice->discards, 0);
    twice->Release();
    EXPECT_EQ(twice->discards, 1);
}

TEST(SampleBuffer, BankBackedBufferReadsItsSlice)
{
    Ref<SliceDouble> slice = New<SliceDouble>();
    slice->stored = Shorts::From({1, 2, 3});
    Ref<SampleBuffer> buffer = SampleBuffer::FromSlice(slice);
    EXPECT_EQ(buffer->get_Count(), 3);
    EXPECT_FALSE(buffer->get_Samples());
    EXPECT_EQ(buffer->get_Offset(), 0);
    EXPECT_EQ(buffer->get_Slice(), Ref<quarn::Object>(slice));
    // The count was read above without decoding the slice, so asking for a length stays cheap.
    EXPECT_EQ(slice->decodes, 0);
    EXPECT_EQ(buffer->GetInt16Samples(), slice->stored);
    EXPECT_EQ(buffer->GetInt16Samples(), slice->stored);
    // The buffer asks its slice on each call, hence two requests, but the slice decodes only once
    // and both calls give the same array.
    EXPECT_EQ(slice->decodes, 1);
    EXPECT_EQ(slice->requests, 2);
    // Float operations need a float array.
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { buffer->ApplyGain(0, 1, 2.0f); }));
    // A plain buffer has no slice.
    EXPECT_FALSE(New<SampleBuffer>(Floats::New(2))->GetInt16Samples());
    // An object that is no slice is refused.
    EXPECT_TRUE(Raises<quarn::InvalidCastException>(
        [] { SampleBuffer::FromSlice(New<SampleBuffer>(Floats::New(1)))->get_Count(); }));
}

}  // namespace
}  // namespace GameTests::toolkit

QUARN_DEFINE(GameTests::toolkit::DiscardCounter);
