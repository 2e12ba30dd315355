#pragma once
// SampleBank and SampleSlice: one compressed bank file of named slices, held
// in memory, and the slices decoded to 16-bit samples when first read.
//
// Contract:
// - A bank is registered (constructed, its slices registered by the bank
//   index) for every rate; only the bank of the chosen rate is loaded. Load
//   reads the whole file at <streaming assets>/Audio/<name>_<rate>.bank and
//   keeps it pinned for the rest of the run; a file that cannot be read makes
//   it false. It first deletes <persistent data>/<name>_<rate>.bank.old, a
//   stale copy, ignoring any error.
// - A slice is undecoded (lastUsed -1, no buffer) or decoded (a buffer of
//   decodedLength samples, lastUsed = the DSP time of its last GetData).
//   GetData decodes an undecoded slice and stamps the slice; the data stays
//   the slice's while it is decoded.
// - Decoded samples of all banks count against one budget (10485760 samples
//   at a 48000 Hz output, in proportion at others). A decode that would pass
//   it first evicts, in the decoding bank only, every slice read before and
//   idle for more than 30 s whose toolkit source no voice holds (its
//   reference count is 0); it goes ahead even when the budget is still passed
//   after. Evicted buffers wait in a shared pool for a decode they fit: one of
//   exactly the length, else the shortest longer one; CacheReport drops the
//   pool once it holds more than half as many samples as are in use.
// - A bank of half the output rate or less is doubled on decoding (every
//   sample twice in a row): factor 2; any other bank plays at factor 1.
// - A decode that fails (a damaged or missing record, a bank not loaded)
//   gives a buffer of silence; the decoder has said why. A reused buffer
//   longer than the slice reads 0 after the slice's samples.
// - Main thread only (asserted): the cache is not locked. Voices take a
//   slice's data when they start, on the main thread, never in the mixer.

#include <cstdint>

// SampleBuffer's registration names the channel gains its mixes take.
#include "Game/Audio/Toolkit/ChannelGain.h"
#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class SampleBank;

class SampleSlice final : public quarn::Object, public SliceView
{
public:
    using Shorts = quarn::Array<std::int16_t>;

    quarn::Ref<quarn::String> name;
    std::int32_t offset = 0;
    std::int32_t decodedLength = 0;
    std::int32_t length = 0;
    double lastUsed = -1.0;
    // The toolkit's sample source over this slice (a bank-backed buffer).
    quarn::Ref<SampleBuffer> source;
    quarn::Ref<SampleBank> bank;
    quarn::Ref<Shorts> buffer;

    SampleSlice(quarn::Ref<SampleBank> owner, quarn::Ref<quarn::String> sliceName, std::int32_t sliceOffset,
                std::int32_t sliceLength, std::int32_t sliceDecodedLength);

    quarn::Ref<quarn::String> get_Name() { return name; }
    void set_Name(quarn::Ref<quarn::String> value) { name = value; }
    std::int32_t get_Offset() { return offset; }
    void set_Offset(std::int32_t value) { offset = value; }
    std::int32_t get_DecodedLength() { return decodedLength; }
    void set_DecodedLength(std::int32_t value) { decodedLength = value; }
    std::int32_t get_Length() { return length; }
    void set_Length(std::int32_t value) { length = value; }
    double get_LastUsed() { return lastUsed; }
    void set_LastUsed(double value) { lastUsed = value; }
    quarn::Ref<SampleBuffer> get_Source() { return source; }
    void set_Source(quarn::Ref<SampleBuffer> value) { source = value; }

    // The decoded samples (decodedLength of them), decoding when needed.
    quarn::Ref<Shorts> GetData();
    // Whether a voice holds the slice's source.
    bool IsHeld();

    std::int32_t GetSampleCount() override { return decodedLength; }
    quarn::Ref<Shorts> GetSamples() override { return GetData(); }

    QUARN_CLASS("Game", SampleSlice, quarn::Object)
    {
        using quarn::FieldFlags;
        QUARN_IMPLEMENTS(Game::SliceView);
        QUARN_FIELD(name, FieldFlags::Private);
        QUARN_FIELD(offset, FieldFlags::Private);
        QUARN_FIELD(decodedLength, FieldFlags::Private);
        QUARN_FIELD(length, FieldFlags::Private);
        QUARN_FIELD(lastUsed, FieldFlags::Private);
        QUARN_FIELD(source, FieldFlags::Private);
        QUARN_FIELD(bank, FieldFlags::Private);
        QUARN_FIELD(buffer, FieldFlags::Private);
        QUARN_METHOD(get_Name);
        QUARN_METHOD(set_Name);
        QUARN_METHOD(get_Offset);
        QUARN_METHOD(set_Offset);
        QUARN_METHOD(get_DecodedLength);
        QUARN_METHOD(set_DecodedLength);
        QUARN_METHOD(get_Length);
        QUARN_METHOD(set_Length);
        QUARN_METHOD(get_LastUsed);
        QUARN_METHOD(set_LastUsed);
        QUARN_METHOD(get_Source);
        QUARN_METHOD(set_Source);
        QUARN_METHOD(GetData);
    }
};

class SampleBank final : public quarn::Object
{
public:
    using Shorts = quarn::Array<std::int16_t>;

    // Decoded samples allowed at a 48000 Hz output.
    static constexpr float kBudgetAt48000 = 10485760.0f;
    // How long a read slice stays decoded before a decode over budget may
    // evict it, seconds.
    static constexpr double kIdleSeconds = 30.0;

    quarn::Ref<quarn::String> name;
    std::int32_t sampleRate = 0;
    quarn::Ref<quarn::List<quarn::Ref<SampleSlice>>> slices;
    quarn::Ref<quarn::Array<std::uint8_t>> data;
    std::uint32_t dataHandle = 0;
    std::int32_t outputRate = 0;
    float upsampleFactor = 1.0f;

    // Shared by all banks.
    static inline std::int32_t s_UsedSamples = 0;
    static inline std::int32_t s_BudgetSamples = -1;
    static inline quarn::Ref<quarn::List<quarn::Ref<Shorts>>> s_FreeBuffers;

    SampleBank(quarn::Ref<quarn::String> bankName, std::int32_t rate);

    quarn::Ref<quarn::String> get_Name() { return name; }
    void set_Name(quarn::Ref<quarn::String> value) { name = value; }
    std::int32_t get_SampleRate() { return sampleRate; }
    void set_SampleRate(std::int32_t value) { sampleRate = value; }

    // Appends a slice of `sliceLength` samples at the bank's rate whose
    // record starts at byte `sliceOffset`.
    void RegisterSlice(quarn::Ref<quarn::String> sliceName, std::int32_t sliceOffset, std::int32_t sliceLength);
    bool Load();
    // The first slice of that name (ordinal), or null.
    quarn::Ref<SampleSlice> FindSlice(quarn::Ref<quarn::String> sliceName);
    // A buffer of the slice's decodedLength samples, decoded from the bank.
    quarn::Ref<Shorts> Decode(quarn::Ref<SampleSlice> slice);
    // Drops the pool of free buffers when it holds more than half as many
    // samples as decoded slices use.
    static void CacheReport();
    std::int32_t ScaledLength(std::int32_t sliceLength);
    void DeleteStaleCopy();
    quarn::Ref<quarn::String> StaleCopyPath();
    // Where Load reads the bank file.
    quarn::Ref<quarn::String> FilePath();

    // The pool's buffers, and the total of their lengths.
    static quarn::Ref<quarn::List<quarn::Ref<Shorts>>> FreeBuffers();
    static std::int32_t PooledSamples();

    QUARN_CLASS("Game", SampleBank, quarn::Object)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(name, FieldFlags::Private);
        QUARN_FIELD(sampleRate, FieldFlags::Private);
        QUARN_FIELD(slices, FieldFlags::Private);
        QUARN_FIELD(data, FieldFlags::Private);
        QUARN_FIELD(dataHandle, FieldFlags::Private);
        QUARN_FIELD(outputRate, FieldFlags::Private);
        QUARN_FIELD(upsampleFactor, FieldFlags::Private);
        QUARN_STATIC_FIELD(s_UsedSamples, FieldFlags::Private);
        QUARN_STATIC_FIELD(s_BudgetSamples, FieldFlags::Private);
        QUARN_STATIC_FIELD(s_FreeBuffers, FieldFlags::Private);
        QUARN_METHOD(get_Name);
        QUARN_METHOD(set_Name);
        QUARN_METHOD(get_SampleRate);
        QUARN_METHOD(set_SampleRate);
        QUARN_METHOD(RegisterSlice);
        QUARN_METHOD(Load);
        QUARN_METHOD(FindSlice);
        QUARN_METHOD(Decode);
        QUARN_METHOD(CacheReport);
        QUARN_METHOD(ScaledLength);
        QUARN_METHOD(DeleteStaleCopy);
        QUARN_METHOD(StaleCopyPath);
    }

private:
    void EvictIdleSlices();
    static quarn::Ref<Shorts> TakeBuffer(std::int32_t samples);
};

}  // namespace Game
