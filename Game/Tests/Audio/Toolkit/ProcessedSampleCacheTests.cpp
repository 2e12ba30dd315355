// The processed-sample cache: which requests share an entry, the processed
// length and contents at pitch 1 and other pitches (tail cleared), the
// refusals, flushing and removing, and a voice's buffer left alone when the
// options change while it plays.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Game/Audio/Toolkit/ProcessedSampleCache.h"
#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Tests/Audio/Toolkit/VoicePlayerTestSupport.h"

namespace GameTests::toolkit
{
namespace
{

using Game::ProcessedSample;
using Game::ProcessedSampleCache;
using Game::SampleBuffer;
using Game::SampleProcessingOptions;

// A ramp 0, 1, 2, ... of n samples.
Ref<SampleBuffer> CacheRamp(std::int32_t n)
{
    // Each sample's value equals its own index, so a value read back from a processed buffer tells
    // which source position it came from.
    auto array = Floats::New(n);
    for (std::int32_t i = 0; i < n; ++i)
        (*array)[i] = static_cast<float>(i);
    return New<SampleBuffer>(array);
}

// Copies the samples out as plain floats, so the result stays as it was even if the buffer is
// later rewritten or given back.
std::vector<float> CacheWindow(const Ref<SampleBuffer>& buffer)
{
    std::vector<float> values;
    for (std::int32_t i = 0; i < buffer->get_Count(); ++i)
        values.push_back(buffer->get_Item(i));
    return values;
}

// Members are built in declaration order and destroyed in reverse, so the session exists before
// the cache is made and outlasts the fixture's handle to it. The constructor body runs after both.
class ProcessedSampleCacheTest : public ::testing::Test
{
protected:
    ProcessedSampleCacheTest() { UseLargeChunks(); }
    ToolkitSession m_Session{2, 1024, 48000};
    quarn::Handle<ProcessedSampleCache> m_Cache{New<ProcessedSampleCache>(4)};
};

TEST_F(ProcessedSampleCacheTest, RequestsShareAnEntryOnlyForTheSameOptionsAndPitch)
{
    Ref<SampleBuffer> source = CacheRamp(1000);
    m_Cache->AddSource(source);
    // The first argument is the window length in samples and the fourth the start offset, as the
    // case table further down uses them.
    auto custom = New<SampleProcessingOptions>(256, 0, 0, 0, false, 0.0f);

    Ref<ProcessedSample> first = m_Cache->Get(source, nullptr, 1.0);
    EXPECT_EQ(m_Cache->Get(source, nullptr, 1.0), first) << "a second request before any processing";
    EXPECT_EQ(m_Cache->Get(source, SampleProcessingOptions::get_Default(), 1.0), first)
        << "null options are the default ones";
    // This request is not just a miss: it leaves an entry of its own, which the count below
    // includes.
    EXPECT_NE(m_Cache->Get(source, nullptr, 1.0000001), first) << "pitches compare exactly";
    EXPECT_NE(m_Cache->Get(source, custom, 1.0), first);
    EXPECT_EQ(m_Cache->Get(source, custom, 1.0), m_Cache->Get(source, custom, 1.0));
    // The three are the default options at 1.0, the default options at 1.0000001 and the custom
    // options at 1.0. The repeated requests added none.
    EXPECT_EQ(m_Cache->EntriesOf(source)->Count(), 3);
    // Processing changes the entry's state, its processed pitch going from 0 to the requested one,
    // and the lookup must still find it afterwards.
    first->Data();
    EXPECT_EQ(m_Cache->Get(source, nullptr, 1.0), first) << "and after processing";
}

TEST_F(ProcessedSampleCacheTest, ProcessedLengthAndContents)
{
    struct Case
    {
        const char* name;
        std::int32_t sourceLength;
        double pitch;
        std::int32_t optionsLength;  // 0: the default options
        std::int32_t start;
        std::int32_t expectedLength;
        std::vector<float> expectedHead;
        // Index of the first output sample with no source left to read. With 100 source samples at
        // pitch 0.5, output 197 reads position 98.5, but output 198 reads position 99, whose
        // right-hand neighbour would be sample 100, so zeros begin at 198.
        std::int32_t firstZeroTail;  // -1: no cleared tail
    };
    // Without options the length is the source length over the pitch: 24000 / 2 = 12000 and 100 /
    // 0.5 = 200. With options their length wins and the source may run out early: from start 90
    // only 10 of 100 samples remain, and at pitch 2 only 100 / 2 = 50 do.
    const std::vector<Case> cases = {
        {"24000 samples at pitch 2", 24000, 2.0, 0, 0, 12000, {0, 2, 4, 6}, -1},
        {"pitch 1 copies", 100, 1.0, 0, 0, 100, {0, 1, 2, 3}, -1},
        {"pitch 0.5 interpolates", 100, 0.5, 0, 0, 200, {0, 0.5f, 1, 1.5f}, 198},
        {"options longer than the source at pitch 1", 100, 1.0, 128, 0, 128, {0, 1, 2}, 100},
        {"options with a start offset", 100, 1.0, 64, 90, 64, {90, 91, 92}, 10},
        {"start past the source", 100, 1.0, 64, 200, 64, {0, 0, 0}, 0},
        {"options longer than the source at pitch 2", 100, 2.0, 64, 0, 64, {0, 2, 4}, 50},
    };
    for (const Case& row : cases)
    {
        Ref<SampleBuffer> source = CacheRamp(row.sourceLength);
        m_Cache->AddSource(source);
        Ref<SampleProcessingOptions> options;
        // Rows with length 0 leave the options null, which the cache treats as the default
        // options.
        if (row.optionsLength > 0)
            options = New<SampleProcessingOptions>(row.optionsLength, 0, 0, row.start, false, 0.0f);
        // Leftovers in the allocator's memory: a processed buffer must not
        // keep what its chunk held before.
        Ref<SampleBuffer> dirty = Game::AudioToolkitManager::AllocateWindow(row.expectedLength);
        // The ramp is never negative and the cleared tail is 0, so a -7 found in a processed
        // buffer can only be a leftover.
        for (std::int32_t i = 0; i < dirty->get_Count(); ++i)
            dirty->set_Item(i, -7.0f);
        // The window has to be given back before the entry is processed, or its memory could not
        // be handed out again and the leftover check would prove nothing.
        dirty->Release();

        Ref<ProcessedSample> entry = m_Cache->Get(source, options, row.pitch);
        EXPECT_EQ(entry->get_Length(), row.expectedLength) << row.name;
        // Get only makes the entry. The length is already known, but the processed pitch stays 0
        // until Data does the work.
        EXPECT_EQ(entry->get_ProcessedPitch(), 0.0) << row.name;
        Ref<SampleBuffer> data = entry->Data();
        ASSERT_TRUE(data) << row.name;
        EXPECT_EQ(entry->get_ProcessedPitch(), row.pitch) << row.name;
        std::vector<float> values = CacheWindow(data);
        // An assertion rather than an expectation, because the loops below index the values up to
        // the expected length.
        ASSERT_EQ(std::int32_t(values.size()), row.expectedLength) << row.name;
        for (std::size_t i = 0; i < row.expectedHead.size(); ++i)
            EXPECT_FLOAT_EQ(values[i], row.expectedHead[i]) << row.name << " sample " << i;
        if (row.firstZeroTail >= 0)
        {
            for (std::int32_t i = row.firstZeroTail; i < row.expectedLength; ++i)
                ASSERT_EQ(values[std::size_t(i)], 0.0f) << row.name << " tail sample " << i;
            // The sample before the tail must still carry sound, which catches a tail cleared too
            // early. A tail starting at 0 has no sample before it, and one starting at 1 would
            // follow the ramp's own 0, so both are left out.
            if (row.firstZeroTail > 1)
            {
                EXPECT_NE(values[std::size_t(row.firstZeroTail - 1)], 0.0f) << row.name;
            }
        }
        for (float v : values)
        {
            ASSERT_NE(v, -7.0f) << row.name;
        }
        // Takes the row's source and its entry out again, so each row starts with no entries from
        // the one before.
        m_Cache->RemoveSource(source);
    }
}

TEST_F(ProcessedSampleCacheTest, RefusalsAndUnknownSources)
{
    Ref<SampleBuffer> source = CacheRamp(100);
    // A source has to be added before anything can be requested for it; Get does not register it
    // on the fly.
    EXPECT_TRUE(Raises<quarn::KeyNotFoundException>([&] { m_Cache->Get(source, nullptr, 1.0); }));
    EXPECT_TRUE(Raises<quarn::KeyNotFoundException>([&] { m_Cache->RemoveSource(source); }));
    m_Cache->AddSource(source);
    EXPECT_TRUE(Raises<quarn::ArgumentException>([&] { m_Cache->AddSource(source); }));
    // The lowest pitch accepted is 0.01, so 0.0099 is just below it and the request after the loop
    // sits exactly on it. NaN needs its own row because every ordering comparison with it is
    // false, so a plain "less than the minimum" check would let it through.
    for (double pitch : {0.0, 0.0099, -1.0, std::nan("")})
        EXPECT_TRUE(Raises<Game::ToolkitException>([&] { m_Cache->Get(source, nullptr, pitch); })) << pitch;
    EXPECT_TRUE(m_Cache->Get(source, nullptr, 0.01));
}

TEST_F(ProcessedSampleCacheTest, FlushAndRemoveReleaseProcessedBuffers)
{
    Ref<SampleBuffer> a = CacheRamp(200);
    Ref<SampleBuffer> b = CacheRamp(300);
    m_Cache->AddSource(a);
    m_Cache->AddSource(b);
    auto custom = New<SampleProcessingOptions>(128, 0, 0, 0, false, 0.0f);

    m_Cache->Flush(custom);
    EXPECT_EQ(m_Cache->EntriesOf(a)->Count(), 0) << "flushing options without entries changes nothing";

    Ref<ProcessedSample> aPlain = m_Cache->Get(a, nullptr, 1.0);
    Ref<ProcessedSample> aCustom = m_Cache->Get(a, custom, 1.0);
    // Same options as the entry above but another source and another pitch: the flush below must
    // find it by its options alone.
    Ref<ProcessedSample> bCustom = m_Cache->Get(b, custom, 2.0);
    Ref<SampleBuffer> plainData = aPlain->Data();
    Ref<SampleBuffer> customData = aCustom->Data();
    bCustom->Data();
    // The count is 1 although both the entry and this test refer to the buffer: a Ref held by the
    // test does not count, only a retain does.
    EXPECT_EQ(plainData->get_ReferenceCount(), 1);

    m_Cache->Flush(custom);
    EXPECT_EQ(m_Cache->EntriesOf(a)->Count(), 1);
    // The survivor is the same entry object as before, not one made afresh.
    EXPECT_EQ((*m_Cache->EntriesOf(a))[0], aPlain);
    EXPECT_EQ(m_Cache->EntriesOf(b)->Count(), 0);
    EXPECT_FALSE(aCustom->get_ProcessedBuffer()) << "a flushed entry keeps no buffer";
    EXPECT_FALSE(bCustom->get_ProcessedBuffer());
    // The test's own Ref keeps the buffer object reachable, so its count can still be read after
    // the entry has given it up.
    EXPECT_EQ(customData->get_ReferenceCount(), 0);
    EXPECT_TRUE(aPlain->get_ProcessedBuffer());

    m_Cache->RemoveSource(a);
    EXPECT_FALSE(m_Cache->HasSource(a));
    EXPECT_FALSE(aPlain->get_ProcessedBuffer());
    EXPECT_EQ(plainData->get_ReferenceCount(), 0);

    // Flushing emptied the list of this source but did not remove the source, so a new request
    // works without adding it again.
    Ref<ProcessedSample> again = m_Cache->Get(b, nullptr, 1.0);
    again->Data();
    m_Cache->Dispose();
    EXPECT_TRUE(m_Cache->get_IsDisposed());
    EXPECT_FALSE(again->get_ProcessedBuffer());
    EXPECT_FALSE(m_Cache->HasSource(b));
}

TEST_F(ProcessedSampleCacheTest, DisposingAnEntryLeavesItsList)
{
    Ref<SampleBuffer> source = CacheRamp(100);
    m_Cache->AddSource(source);
    Ref<ProcessedSample> entry = m_Cache->Get(source, nullptr, 1.0);
    // Retaining once and releasing once brings the entry's count to zero, which disposes it: it
    // drops its buffer and takes itself out of the cache's list.
    entry->Retain();
    entry->Data();
    entry->Release();
    EXPECT_EQ(m_Cache->EntriesOf(source)->Count(), 0);
    EXPECT_FALSE(entry->get_ProcessedBuffer());
    // The local Ref keeps the disposed entry alive, so a new entry cannot share its address and
    // the comparison is meaningful.
    EXPECT_NE(m_Cache->Get(source, nullptr, 1.0), entry);
}

TEST_F(ProcessedSampleCacheTest, ChangingOptionsWhileAVoicePlaysTakesANewBuffer)
{
    Ref<SampleBuffer> source = CacheRamp(2000);
    m_Cache->AddSource(source);
    auto options = New<SampleProcessingOptions>(512, 0, 0, 0, false, 0.0f);
    Ref<ProcessedSample> entry = m_Cache->Get(source, options, 1.0);
    Ref<SampleBuffer> playing = entry->Data();
    // A voice holds it.
    playing->Retain();
    std::vector<float> before = CacheWindow(playing);

    AudioSettingsDouble::s_DspTime = 1.0;
    options->set_Reverse(true);
    // The entry is the same object as before. Data notices that the options have changed since the
    // last processing and works again.
    Ref<SampleBuffer> next = entry->Data();
    EXPECT_NE(next, playing);
    EXPECT_EQ(CacheWindow(playing), before) << "the voice's samples are untouched";
    // The window is 512 samples long, so reversed it begins with source sample 511.
    EXPECT_FLOAT_EQ(next->get_Item(0), 511.0f) << "the new buffer is reversed";
    // The count was 2, one for the entry and one for the voice. The entry gave up its share when
    // it took the new buffer.
    EXPECT_EQ(playing->get_ReferenceCount(), 1) << "only the voice holds the old one";

    AudioSettingsDouble::s_DspTime = 2.0;
    options->set_Reverse(false);
    Ref<SampleBuffer> third = entry->Data();
    EXPECT_FLOAT_EQ(third->get_Item(0), 0.0f);
    EXPECT_EQ(third->get_ReferenceCount(), 1);

    AudioSettingsDouble::s_DspTime = 3.0;
    options->set_Length(256);
    // The entry's length follows the options too; it is not fixed when the entry is made.
    EXPECT_EQ(entry->Data()->get_Count(), 256) << "a length change resizes";
    EXPECT_EQ(entry->get_Length(), 256);
    playing->Release();
}

TEST_F(ProcessedSampleCacheTest, PlayStartsTheProcessedBufferOnThePlayer)
{
    Ref<Game::VoicePlayer> player = MakePlayer();
    Ref<SampleBuffer> source = CacheRamp(4000);
    m_Cache->AddSource(source);
    Ref<ProcessedSample> entry = m_Cache->Get(source, nullptr, 2.0);
    EXPECT_FALSE(entry->get_ProcessedBuffer());
    Ref<Game::Voice> voice = entry->PlayOn(player, BothChannels(), nullptr, 1.0f);
    EXPECT_TRUE(voice);
    ASSERT_TRUE(entry->get_ProcessedBuffer()) << "playing brings the entry up to date";
    EXPECT_EQ(entry->get_ProcessedBuffer()->get_Count(), 2000);
    // One count is the entry's and at least one the voice's, so flushing the entry cannot take the
    // samples away from a sounding voice.
    EXPECT_GE(entry->get_ProcessedBuffer()->get_ReferenceCount(), 2) << "the voice retains what it plays";
    // With the default player cleared, Play has no player to fall back on and raises instead of
    // returning an empty voice.
    Game::AudioToolkitManager::set_DefaultPlayer(nullptr);
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { entry->Play(nullptr, nullptr, 1.0f); }));
}

}  // namespace
}  // namespace GameTests::toolkit
