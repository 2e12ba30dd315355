// The sample bank and its slice cache: rates and upsampling factors, the
// decoded-sample budget, decoding on first read (as stored and doubled),
// eviction of idle slices over budget (never of unread or held ones), best
// fit from the pool of freed buffers, the cache report, failed decodes and
// reused buffers as silence, loading and the stale copy; and the sound
// library's banks as the generated index registers them, found only once
// loaded. The fixture banks are built by the bank builder from small sounds.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Game/Audio/SampleBank.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/SoundLibrary.h"
#include "Game/Audio/SoundNames.h"
#include "Game/Tests/Audio/Toolkit/ToolkitTestSupport.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Platform/Quarn/Collector/GCHandle.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Tools/SampleBankBuilder/SampleBankBuilder.h"

namespace sample_bank_tests
{

namespace fs = std::filesystem;
using Game::SampleBank;
using Game::SampleSlice;
using Game::SoundLibrary;
using GameTests::toolkit::AudioSettingsDouble;
using quarn::Ref;
using quarn::Str;
using Shorts = quarn::Array<std::int16_t>;
using Samples = std::vector<std::int16_t>;

// What OmbraEngine.Application::get_streamingAssetsPath answers.
std::string& s_StreamingAssets = GameTests::EngineDouble::s_StreamingAssetsPath;

// A sawtooth from -10000 to 9980 whose step depends on the seed, so that two sounds differ from
// their second sample on. With seed 1 the samples run -10000, -9920, -9840 and start over after
// 250.
Samples Sound(std::size_t count, int seed)
{
    Samples samples(count);
    // The sum is done in size_t, so a value below zero wraps around and the cast to 16 bits brings
    // it back: index 0 gives 0 - 10000, stored as -10000.
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<std::int16_t>(((i * (3 + seed)) % 1000) * 20 - 10000);
    return samples;
}

// Copies the first count samples into a vector, so that two stretches compare by content, where
// comparing two Refs tells whether they are the same array. The count is not checked against the
// array's length.
Samples SamplesOf(const Ref<Shorts>& array, std::int32_t count)
{
    return Samples(array->Data(), array->Data() + count);
}

// A bank at 24000 Hz of the given sounds, written under a streaming-assets
// folder of the test's own, and the slices the builder placed.
class SampleBankTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AudioSettingsDouble::Install();
        GameTests::EngineDouble::Reset();
        // Process id and test name together keep test programs running side by side out of each
        // other's files.
        m_Folder = fs::temp_directory_path() / ("ombra-sample-bank-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short may have left a folder of the same name.
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder / "Persistent");
        // The "Raw" folder is named here but not created. WriteBank creates it, so a test can
        // still try to load while there is no bank file.
        s_StreamingAssets = (m_Folder / "Raw").string();
        GameTests::EngineDouble::s_PersistentDataPath = (m_Folder / "Persistent").string();
        // The cache counters and the pool are static and outlive a test; without this, one test's
        // decodes would count against the next one's budget.
        ResetCache();
    }
    void TearDown() override
    {
        ResetCache();
        fs::remove_all(m_Folder);
    }

    // Sets the shared state back to that of a fresh run. A budget of -1 means not set yet, and the
    // next bank constructed fills it in. Slices that already hold a buffer are not touched, so the
    // tests that repeat their rounds make a new bank after calling this.
    static void ResetCache()
    {
        SampleBank::s_UsedSamples = 0;
        SampleBank::s_BudgetSamples = -1;
        SampleBank::FreeBuffers()->Clear();
    }

    // Builds the bank file of the sounds (named "<family>_<index>").
    void WriteBank(const std::vector<sample_bank_builder::SourceSound>& sounds)
    {
        sample_bank_builder::Bank bank;
        std::string error;
        // A failed ASSERT leaves this helper but not the test that called it; the test goes on
        // with m_Slices and the file as they were.
        ASSERT_TRUE(sample_bank_builder::BuildBank(sounds, 24000, bank, error)) << error;
        m_Slices = bank.slices;
        fs::create_directories(m_Folder / "Raw" / "Audio");
        // The name must be the one a bank called "samples" at 24000 Hz looks for. The stream is a
        // temporary, so the file is closed and complete at the end of the statement, before a test
        // loads it.
        std::ofstream(m_Folder / "Raw" / "Audio" / "samples_24000.bank", std::ios::binary)
            .write(reinterpret_cast<const char*>(bank.bytes.data()), std::streamsize(bank.bytes.size()));
    }

    // A loaded bank of the written file at the given output rate, with every
    // slice registered.
    Ref<SampleBank> LoadedBank(std::int32_t outputRate)
    {
        // The rate has to be set before the bank is constructed, because the new bank takes its
        // upsampling factor from it and, when it is the first since ResetCache, the budget too.
        AudioSettingsDouble::s_SampleRate = outputRate;
        Ref<SampleBank> bank = quarn::New<SampleBank>(Str("samples"), 24000);
        for (const auto& slice : m_Slices)
            bank->RegisterSlice(Str(slice.name), slice.offset, slice.length);
        // An ASSERT cannot be used in a function that returns a value, so after a failed load the
        // test still gets the bank, with its slices registered.
        EXPECT_TRUE(bank->Load());
        return bank;
    }

    fs::path m_Folder;
    // Where the builder placed the sounds, in the builder's order; empty until WriteBank has run.
    // Tests take the first record's offset from here to register it again under another name or
    // length.
    std::vector<sample_bank_builder::BankSlice> m_Slices;
};

TEST_F(SampleBankTest, TheOutputRateGivesTheFactorAndTheDecodedLength)
{
    struct Case
    {
        std::int32_t output, bank;
        float factor;
        std::int32_t length, decoded;
    };
    // The factor is 1 or 2, never a fraction: 44100 over 24000 is about 1.84 and gives 2, while
    // 32000 over 24000 is about 1.33 and gives 1. The decoded length is the stored one times that
    // factor, so 20001 becomes 40002, and an output below the bank's rate still gives 1.
    const Case cases[] = {
        {48000, 24000, 2.0f, 160000, 320000}, {24000, 24000, 1.0f, 160000, 160000},
        {32000, 24000, 1.0f, 160000, 160000}, {44100, 24000, 2.0f, 20001, 40002},
        {48000, 48000, 1.0f, 99998, 99998},   {44100, 48000, 1.0f, 123, 123},
    };
    for (const Case& c : cases)
    {
        AudioSettingsDouble::s_SampleRate = c.output;
        Ref<SampleBank> bank = quarn::New<SampleBank>(Str("samples"), c.bank);
        EXPECT_EQ(bank->upsampleFactor, c.factor) << c.output << " / " << c.bank;
        bank->RegisterSlice(Str("pad_00"), 4, c.length);
        EXPECT_EQ(bank->FindSlice(Str("pad_00"))->decodedLength, c.decoded) << c.output << " / " << c.bank;
        // A last use of -1 marks a slice that has not been read, which eviction must tell apart
        // from one read long ago.
        EXPECT_EQ(bank->FindSlice(Str("pad_00"))->lastUsed, -1.0);
    }
}

TEST_F(SampleBankTest, TheFirstBankOfTheRunSetsTheBudget)
{
    // The budget counts samples and grows with the output rate, not the bank's: 5242880 at 24000
    // Hz, twice that at 48000 Hz, and 5242880 x 44100 / 24000 = 9633792 at 44100 Hz.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{24000, 5242880}, {48000, 10485760}, {44100, 9633792}};
    for (const auto& [output, budget] : cases)
    {
        ResetCache();
        AudioSettingsDouble::s_SampleRate = output;
        // The bank itself is dropped at once; the budget it set is static and stays.
        quarn::New<SampleBank>(Str("samples"), 24000);
        EXPECT_EQ(SampleBank::s_BudgetSamples, budget) << output;
        // The second bank differs in both rates, so a budget worked out anew from this output rate
        // would show.
        AudioSettingsDouble::s_SampleRate = 12000;
        quarn::New<SampleBank>(Str("samples"), 48000);
        EXPECT_EQ(SampleBank::s_BudgetSamples, budget) << "a later bank keeps it";
    }
}

TEST_F(SampleBankTest, SlicesDecodeOnFirstReadAsStoredOrDoubled)
{
    // The odd length, 2001, would show a decode that rounds to pairs or blocks: doubled it must
    // give exactly 4002.
    const Samples pad = Sound(8000, 1), pluck = Sound(2001, 2);
    WriteBank({{"pad_00", pad}, {"pluck_00", pluck}});
    for (const std::int32_t output : {24000, 48000})
    {
        // Each round starts with nothing used and an empty pool, so the counts below belong to
        // this round's single decode.
        ResetCache();
        Ref<SampleBank> bank = LoadedBank(output);
        AudioSettingsDouble::s_DspTime = 5.0;
        Ref<SampleSlice> slice = bank->FindSlice(Str("pluck_00"));
        ASSERT_TRUE(slice);
        Ref<Shorts> data = slice->GetData();
        EXPECT_EQ(slice->lastUsed, 5.0);
        Samples expected = pluck;
        if (output == 48000)
        {
            // Doubling repeats each sample and does not interpolate: a, b becomes a, a, b, b.
            expected.clear();
            for (std::int16_t sample : pluck)
                expected.insert(expected.end(), {sample, sample});
        }
        // The pool is empty, so the buffer is made new and its length is exactly the decoded one.
        // A buffer taken from the pool may be longer.
        ASSERT_EQ(data->Length(), static_cast<std::int32_t>(expected.size())) << output;
        EXPECT_EQ(SamplesOf(data, data->Length()), expected) << output;
        EXPECT_EQ(SampleBank::s_UsedSamples, static_cast<std::int32_t>(expected.size()));

        // The slice's toolkit source reads the same data; a second read
        // decodes nothing and restamps the slice.
        EXPECT_EQ(slice->source->get_Count(), slice->decodedLength);
        AudioSettingsDouble::s_DspTime = 6.0;
        // The comparison is between references: the source must hand out the very array the slice
        // holds, not an equal copy.
        EXPECT_EQ(slice->source->GetInt16Samples(), data);
        EXPECT_EQ(slice->lastUsed, 6.0);
        EXPECT_EQ(SampleBank::s_UsedSamples, static_cast<std::int32_t>(expected.size()));
    }
}

// Four slices of 1000 samples against a budget of 2500: two reads take 2000, and the third decode
// would make 3000. Whether the oldest slice gives way depends on its idle time and on whether
// something holds it.
TEST_F(SampleBankTest, ADecodeOverBudgetEvictsOnlyIdleReadUnheldSlices)
{
    WriteBank({{"pluck_00", Sound(1000, 1)},
               {"pluck_01", Sound(1000, 2)},
               {"pluck_02", Sound(1000, 3)},
               {"pluck_03", Sound(1000, 4)}});
    struct Case
    {
        const char* name;
        double decodeTime;
        bool held;
        bool evicted;
    };
    // The old slice was read at 100 s, so a decode at 130.0 finds it idle for exactly 30 s, which
    // is not enough, and one at 130.5 finds it idle for 30.5 s.
    const Case cases[] = {
        {"idle exactly 30 s", 130.0, false, false},
        {"idle for more than 30 s", 130.5, false, true},
        {"idle for more than 30 s but held by a voice", 130.5, true, false},
    };
    for (const Case& c : cases)
    {
        ResetCache();
        Ref<SampleBank> bank = LoadedBank(24000);
        // This must come after LoadedBank, whose new bank would otherwise set its own, much larger
        // budget.
        SampleBank::s_BudgetSamples = 2500;
        Ref<SampleSlice> old = bank->FindSlice(Str("pluck_00"));
        Ref<SampleSlice> recent = bank->FindSlice(Str("pluck_01"));
        // Its last use is -1, which by the clock alone would look like more than 130 idle seconds;
        // it has no buffer to give up and must keep its mark.
        Ref<SampleSlice> unread = bank->FindSlice(Str("pluck_02"));
        AudioSettingsDouble::s_DspTime = 100.0;
        Ref<Shorts> oldData = old->GetData();
        AudioSettingsDouble::s_DspTime = 120.0;
        recent->GetData();
        // Retaining the source stands in for a voice that is playing the slice. Taking the buffer
        // away then would pull the samples from under the voice.
        if (c.held)
            old->source->Retain();

        AudioSettingsDouble::s_DspTime = c.decodeTime;
        Ref<Shorts> newData = bank->FindSlice(Str("pluck_03"))->GetData();
        // Eviction shows in both fields: the last use goes back to -1, as if the slice had never
        // been read, and the buffer reference is dropped.
        EXPECT_EQ(old->lastUsed == -1.0, c.evicted) << c.name;
        EXPECT_EQ(!old->buffer, c.evicted) << c.name;
        EXPECT_EQ(recent->lastUsed, 120.0) << c.name;
        EXPECT_EQ(unread->lastUsed, -1.0) << c.name;
        // With an eviction the total is 3000 - 1000 = 2000. Without one it goes to 3000, above the
        // 2500 allowed: the budget prompts evictions but does not refuse a decode.
        EXPECT_EQ(SampleBank::s_UsedSamples, c.evicted ? 2000 : 3000) << c.name << ": the decode goes ahead";
        EXPECT_EQ(newData == oldData, c.evicted) << c.name << ": the evicted buffer fits the new slice exactly";
        // Empty for different reasons: an evicted buffer goes through the pool and is taken again
        // by the same decode, and in the other cases nothing was put there.
        EXPECT_EQ(SampleBank::FreeBuffers()->get_Count(), 0) << c.name;
        if (c.held)
            old->source->Release();
    }
}

TEST_F(SampleBankTest, DecodesTakeTheBestFittingFreeBufferAndSilenceItsTail)
{
    WriteBank({{"tone_00", Sound(40000, 1)}, {"tone_01", Sound(42000, 2)}, {"tone_02", Sound(60000, 3)}});
    struct Case
    {
        const char* slice;
        std::int32_t taken;  // the pooled length taken, 0 for a new buffer
    };
    // The choice is the shortest buffer that is long enough: 40000 fits exactly, 42000 takes the
    // 45000 one, and 60000 is more than the pool has.
    const Case cases[] = {{"tone_00", 40000}, {"tone_01", 45000}, {"tone_02", 0}};
    for (const Case& c : cases)
    {
        ResetCache();
        Ref<SampleBank> bank = LoadedBank(24000);
        quarn::GcVector<Ref<Shorts>> pooled;
        // The lengths are deliberately out of order. Taking the first that fits would give the
        // 50000 buffer to the first two slices, and taking the last would give the 45000 one to
        // tone_00.
        for (const std::int32_t length : {50000, 40000, 45000})
        {
            pooled.push_back(Shorts::New(length));
            // A value other than zero, so that whatever a decode leaves unwritten can be told from
            // silence.
            std::fill(pooled.back()->Data(), pooled.back()->Data() + length, std::int16_t(0x5555));
            SampleBank::FreeBuffers()->Add(pooled.back());
        }
        Ref<SampleSlice> slice = bank->FindSlice(Str(c.slice));
        Ref<Shorts> data = slice->GetData();
        EXPECT_EQ(SampleBank::FreeBuffers()->get_Count(), c.taken ? 2 : 3) << c.slice;
        if (c.taken == 0)
        {
            // A new buffer is made to measure, so there is no tail to look at.
            EXPECT_EQ(data->Length(), slice->decodedLength) << c.slice << ": a new buffer";
            continue;
        }
        // The array keeps its pooled length, 45000 for a slice of 42000. Readers must therefore go
        // by the slice's decodedLength and not by the array's length.
        EXPECT_EQ(data->Length(), c.taken) << c.slice;
        EXPECT_TRUE(std::find(pooled.begin(), pooled.end(), data) != pooled.end()) << c.slice;
        const Samples tail = SamplesOf(data, data->Length());
        // For tone_01 these are the 3000 samples from 42000 on. For tone_00 the fit is exact, and
        // both sides are empty.
        EXPECT_EQ(Samples(tail.begin() + slice->decodedLength, tail.end()),
                  Samples(std::size_t(data->Length() - slice->decodedLength), 0))
            << c.slice << ": the tail is silence";
    }
}

TEST_F(SampleBankTest, AFailedDecodeGivesSilenceNotTheBuffersOldSamples)
{
    WriteBank({{"hit_00", Sound(3000, 1)}});
    // The old buffer below goes into the pool after this, with the exact length of the slice to
    // come, so the decode is sure to pick it.
    Ref<SampleBank> bank = LoadedBank(24000);
    Ref<Shorts> old = Shorts::New(3000);
    std::fill(old->Data(), old->Data() + 3000, std::int16_t(1234));
    SampleBank::FreeBuffers()->Add(old);
    // A record offset that does not start a record: the decoder refuses it.
    bank->RegisterSlice(Str("hit_01"), 5, 3000);
    Ref<Shorts> data = bank->FindSlice(Str("hit_01"))->GetData();
    // This settles that the used buffer was really taken; the silence checked next would prove
    // nothing on a new array.
    EXPECT_EQ(data, old);
    EXPECT_EQ(SamplesOf(data, 3000), Samples(3000, 0));

    // A bank that was never loaded decodes to silence as well.
    Ref<SampleBank> unloaded = quarn::New<SampleBank>(Str("samples"), 24000);
    // The offset and length are right this time, so the silence comes from the missing data alone.
    unloaded->RegisterSlice(Str("hit_00"), m_Slices[0].offset, 3000);
    EXPECT_EQ(SamplesOf(unloaded->FindSlice(Str("hit_00"))->GetData(), 3000), Samples(3000, 0));
}

// A slice registered with a length its record does not hold (an index of
// another build of the bank): a stream longer than the slice is refused as
// silence, with the decoder's text, and nothing is written past the slice;
// a shorter stream gives its samples and silence after them. As stored and
// doubled.
TEST_F(SampleBankTest, ALengthTheRecordDoesNotHoldDecodesSafely)
{
    const Samples bell = Sound(40000, 4);
    WriteBank({{"bell_00", bell}});
    struct Case
    {
        std::int32_t registered;
        bool heard;
    };
    // The record holds 40000 samples, and the cases close in on that: 39999 is refused whole, not
    // cut short, 40000 is the exact match, and 40001 asks for one more sample than there is.
    const Case cases[] = {{1, false},    {20000, false}, {36864, false}, {39999, false},
                          {40000, true}, {40001, true},  {48000, true}};
    for (const std::int32_t output : {24000, 48000})
        for (const Case& c : cases)
        {
            ResetCache();
            const std::string what = std::to_string(c.registered) + " at " + std::to_string(output);
            Ref<SampleBank> bank = LoadedBank(output);
            // The same record as bell_00, which LoadedBank has already registered with its true
            // length; only the length differs under this name.
            bank->RegisterSlice(Str("bell_01"), m_Slices[0].offset, c.registered);
            Ref<SampleSlice> slice = bank->FindSlice(Str("bell_01"));
            const std::int32_t factor = output == 48000 ? 2 : 1;
            // The decoded length follows from the registered one. The record is not consulted at
            // registration, so a wrong length is not noticed before the decode.
            ASSERT_EQ(slice->decodedLength, factor * c.registered) << what;
            // A pooled buffer longer than the slice: its tail must stay silence.
            Ref<Shorts> pooled = Shorts::New(factor * (c.registered + 100));
            // With these marks in place a sample written past the slice, or a stretch left as it
            // was, cannot pass for silence.
            std::fill(pooled->Data(), pooled->Data() + pooled->Length(), std::int16_t(777));
            SampleBank::FreeBuffers()->Add(pooled);

            ::testing::internal::CaptureStderr();
            Ref<Shorts> data = slice->GetData();
            const std::string said = ::testing::internal::GetCapturedStderr();
            ASSERT_EQ(data, pooled) << what;
            // The expectation covers the whole buffer, including the 100 stored samples' worth
            // beyond the slice, so one comparison checks the sound, the silence after it and the
            // tail.
            Samples expected(std::size_t(data->Length()), 0);
            if (c.heard)
                for (std::size_t i = 0; i < std::min<std::size_t>(bell.size(), std::size_t(c.registered)); ++i)
                    for (std::int32_t k = 0; k < factor; ++k)
                        expected[i * std::size_t(factor) + std::size_t(k)] = bell[i];
            EXPECT_EQ(SamplesOf(data, data->Length()), expected) << what;
            // The equality works both ways: a refused stream must be reported, and one that is
            // heard must not be. The figure in the message is the registered length, also when the
            // output is doubled.
            EXPECT_EQ(said.find("expected " + std::to_string(c.registered) + " bytes") != std::string::npos, !c.heard)
                << what << ": " << said;
        }
}

TEST_F(SampleBankTest, TheCacheReportDropsAPoolOfMoreThanHalfTheUsedSamples)
{
    // With 1000 samples in use the limit is 500, and exactly 500 stays: the pool must exceed half
    // before it is dropped.
    const std::pair<std::int32_t, bool> cases[] = {{600, true}, {1200, true}, {400, false}, {500, false}};
    for (const auto& [pooled, cleared] : cases)
    {
        ResetCache();
        SampleBank::s_UsedSamples = 1000;
        SampleBank::FreeBuffers()->Add(Shorts::New(pooled));
        SampleBank::CacheReport();
        EXPECT_EQ(SampleBank::FreeBuffers()->get_Count(), cleared ? 0 : 1) << pooled;
        // Pooled buffers are not part of the used count, so dropping them leaves it alone.
        EXPECT_EQ(SampleBank::s_UsedSamples, 1000);
    }
}

TEST_F(SampleBankTest, LoadingDeletesTheStaleCopyAndFailsWithoutAFile)
{
    // The stale copy has the bank file's name with ".old" added, in the persistent data folder and
    // not beside the bank.
    const fs::path stale = m_Folder / "Persistent" / "samples_24000.bank.old";
    std::ofstream(stale) << "old";
    AudioSettingsDouble::s_SampleRate = 24000;
    Ref<SampleBank> bank = quarn::New<SampleBank>(Str("samples"), 24000);
    EXPECT_EQ(bank->StaleCopyPath()->ToUtf8(), stale.string());
    EXPECT_FALSE(bank->Load()) << "no bank file yet";
    // The copy is gone although the load failed, so its removal does not wait for a bank that
    // loads.
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(bank->data);

    WriteBank({{"click_00", Sound(85, 1)}});
    // The same bank object loads once the file is there: a failed attempt does not bar a later
    // one.
    EXPECT_TRUE(bank->Load());
    EXPECT_EQ(quarn::GCHandleKind(bank->dataHandle), quarn::HandleKind::Pinned);
    // The array holds the file byte for byte, header included, which is why slice offsets can
    // count from the start of the file.
    EXPECT_EQ(bank->data->Length(), static_cast<std::int32_t>(fs::file_size(bank->FilePath()->ToUtf8())));
}

TEST_F(SampleBankTest, FindSliceTakesTheFirstOfAName)
{
    AudioSettingsDouble::s_SampleRate = 24000;
    Ref<SampleBank> bank = quarn::New<SampleBank>(Str("samples"), 24000);
    // Registering a name twice is accepted and replaces nothing; the search stops at the earlier
    // entry, with offset 4.
    bank->RegisterSlice(Str("bell_00"), 4, 10);
    bank->RegisterSlice(Str("bell_00"), 40, 20);
    EXPECT_EQ(bank->FindSlice(Str("bell_00"))->offset, 4);
    // Names are matched with regard to case.
    EXPECT_FALSE(bank->FindSlice(Str("Bell_00")));
    EXPECT_FALSE(bank->FindSlice(Str("bell_01")));
}

// ---- The sound library and the generated index -----------------------------------

TEST_F(SampleBankTest, TheIndexRegistersThreeBanksOfTheSameSlices)
{
    AudioSettingsDouble::s_SampleRate = 48000;
    Ref<SoundLibrary> library = quarn::New<SoundLibrary>(SoundLibrary::BanksOnly{});
    // An ASSERT, because the loop below indexes three banks.
    ASSERT_EQ(library->banks->get_Count(), 3);
    const Ref<SampleBank> first = (*library->banks)[0];
    EXPECT_GE(first->slices->get_Count(), 60);
    for (std::int32_t b = 0; b < 3; ++b)
    {
        const Ref<SampleBank> bank = (*library->banks)[b];
        EXPECT_EQ(bank->name->ToUtf8(), Game::SoundNames::kBankName);
        EXPECT_EQ(bank->sampleRate, Game::SoundNames::kBankRates[std::size_t(b)]);
        // The slices are compared with the first bank's by position, so the counts must agree
        // before the loop reads them.
        ASSERT_EQ(bank->slices->get_Count(), first->slices->get_Count());
        for (std::int32_t i = 0; i < bank->slices->get_Count(); ++i)
        {
            const Ref<SampleSlice> slice = (*bank->slices)[i];
            EXPECT_TRUE(quarn::String::Equals(slice->name.Get(), (*first->slices)[i]->name.Get()));
            // Offsets must rise strictly from slice to slice, so no two share a record. The first
            // has no predecessor and is measured against 3; the check after the loop then fixes it
            // at 4.
            EXPECT_EQ(slice->offset > (i ? (*bank->slices)[i - 1]->offset : 3), true) << bank->sampleRate << " " << i;
        }
        EXPECT_EQ((*bank->slices)[0]->offset, 4);
    }
}

TEST_F(SampleBankTest, TheLibraryFindsSlicesOnlyInLoadedBanks)
{
    // The banks come from the folder the build names here, not from the test's own, so this needs
    // real built banks.
    s_StreamingAssets = OMBRA_SAMPLE_BANKS;
    AudioSettingsDouble::s_SampleRate = 48000;
    Ref<SoundLibrary> library = quarn::New<SoundLibrary>(SoundLibrary::BanksOnly{});
    // The constructor has registered this name with its banks, but the search goes through the
    // loaded ones, which are none so far.
    EXPECT_FALSE(library->FindSlice(Str("pluck_00"))) << "nothing is loaded yet";
    // The index has no bank of this rate, and the next line asks for a name it does not have. Both
    // must fail without adding a loaded bank.
    EXPECT_FALSE(library->LoadBank(Str("samples"), 32000));
    EXPECT_FALSE(library->LoadBank(Str("other"), 24000));
    EXPECT_EQ(library->loadedBanks->get_Count(), 0);

    ASSERT_TRUE(library->LoadBank(Str("samples"), 24000));
    ASSERT_EQ(library->loadedBanks->get_Count(), 1);
    Ref<SampleSlice> slice = library->FindSlice(Str("pluck_00"));
    ASSERT_TRUE(slice);
    EXPECT_EQ(slice->bank, (*library->banks)[0]);
    EXPECT_EQ(slice->decodedLength, 2 * slice->length) << "a 24000 Hz bank on a 48000 Hz output";
    const Ref<Shorts> data = slice->GetData();
    std::int32_t loud = 0;
    // The loop goes by pairs, since on this output each stored sample appears twice. The count of
    // loud pairs can therefore be held against the stored length, not the decoded one.
    for (std::int32_t i = 0; i < slice->decodedLength; i += 2)
    {
        EXPECT_EQ(data->Data()[i], data->Data()[i + 1]);
        loud += data->Data()[i] != 0;
    }
    EXPECT_GT(loud, slice->length / 2) << "the pluck is heard";
    EXPECT_FALSE(library->FindSlice(Str("pluck_99")));
}

// The index this program compiled in against the banks the build wrote:
// every slice of every bank decodes without a word from the decoder. A
// program built before the banks were built again fails here, by name.
TEST_F(SampleBankTest, EverySliceTheIndexRegistersDecodesFromTheBuiltBanks)
{
    s_StreamingAssets = OMBRA_SAMPLE_BANKS;
    AudioSettingsDouble::s_SampleRate = 48000;
    Ref<SoundLibrary> library = quarn::New<SoundLibrary>(SoundLibrary::BanksOnly{});
    for (std::int32_t b = 0; b < library->banks->get_Count(); ++b)
    {
        const Ref<SampleBank> bank = (*library->banks)[b];
        ASSERT_TRUE(bank->Load()) << bank->sampleRate;
        for (std::int32_t i = 0; i < bank->slices->get_Count(); ++i)
        {
            // Done per slice, so that neither the used count nor a pooled buffer carries over from
            // the slice before.
            ResetCache();
            const Ref<SampleSlice> slice = (*bank->slices)[i];
            ::testing::internal::CaptureStderr();
            slice->GetData();
            const std::string said = ::testing::internal::GetCapturedStderr();
            // A failed decode raises nothing and gives silence, so its message is the one sign of
            // it that can be checked here.
            EXPECT_EQ(said, "") << bank->sampleRate << " Hz " << slice->name->ToUtf8()
                                << ": the index and the bank come from different builds";
            // Drops the slice's decoded buffer. Otherwise the samples of a whole bank would pile
            // up in memory as the loop goes on.
            slice->buffer = nullptr;
        }
    }
}

TEST(SoundLibrarySampleRate, PhonesTakeTheSmallestBankOthersTheFirstRateNotBelowTheOutput)
{
    struct Row
    {
        std::int32_t platform;
        std::int32_t output;
        std::int32_t expected;
    };
    // Platforms 8 and 11 get 24000 whatever the output. For 13 the rates are tried upwards: 24000
    // serves 22050 and 24000, 32000 needs the 44100 bank, and 96000 is above them all and takes
    // the highest, 48000.
    const Row rows[] = {
        {8, 48000, 24000},  {11, 96000, 24000}, {13, 22050, 24000}, {13, 24000, 24000},
        {13, 32000, 44100}, {13, 44100, 44100}, {13, 48000, 48000}, {13, 96000, 48000},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.platform) + " at " + std::to_string(row.output));
        EXPECT_EQ(Game::SoundLibrary::ChooseSampleRateFor(row.platform, row.output), row.expected);
    }
}

TEST(SoundDirectorLibrary, IsNullUntilTheDirectorStarts)
{
    // Constructing the director does not build the library, so callers have to be ready for null.
    EXPECT_FALSE(quarn::New<Game::SoundDirector>()->GetLibrary());
}

}  // namespace sample_bank_tests
