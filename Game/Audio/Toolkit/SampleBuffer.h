#pragma once
// SampleBuffer: a reference-counted window of float samples, and the copy,
// mix, gain, fade, resample and search operations the toolkit runs on it.
// Also SliceView, what a window sees of a slice of the sample bank when it
// reads the slice's samples instead of a float array.
//
// Contract:
// - A window is `Count` samples of its array from `offset` on (a plain
//   buffer: to the array's end; a pooled chunk: its allocated length). Every
//   index below is relative to the window unless it names an array index; a
//   length is a sample count. A bank-backed buffer has no float array: its
//   data is the slice's 16-bit samples (GetInt16Samples), and the float
//   operations raise NullReferenceException on it.
// - Every operation checks its accesses against the arrays (not the window)
//   before touching them: it does the part that lies inside and then raises
//   IndexOutOfRangeException (a reverse raises before changing anything). A
//   null array or buffer argument raises NullReferenceException. Exceptions:
//   CopyFromInt16 shortens its count to what fits, and the two constant-gain
//   interleaved mixes (MixToInterleaved, MixToInterleavedWithGain) stop
//   quietly at the first index outside either array.
// - Interleaved operations step the destination by AudioOutputInfo's
//   ChannelCount; the start index is a frame offset times ChannelCount.
// - Gain ramps: g_0 = from, g_(k+1) = g_k + (to - from) / length. Fades cut n
//   to what is left of the window, do nothing for n <= 0 and return Count.
// - 16-bit samples become floats by multiplying with WavFormat::SampleScale
//   (1/32767), except CopyFromInt16Divided, which divides by 32767.
// - Reference counts: whoever stores a buffer calls Retain and later Release
//   exactly once. The count is atomic. When a Release brings it to 0 or below
//   Discard runs: at once on the main thread; on any other thread a pooled
//   chunk is put on a lock-free queue instead, and the main thread runs its
//   Discard in RunPendingDiscards (the allocator calls it before it hands out
//   memory), because the allocator is main-thread only.
// - The operations allocate nothing; they run on the audio thread on buffers
//   that the main thread does not change meanwhile.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class ChannelGain;

// One slice of the sample bank as a bank-backed SampleBuffer reads it
// (implemented by the bank's SampleSlice).
class SliceView
{
public:
    // Samples of the slice (its decoded length).
    virtual std::int32_t GetSampleCount() = 0;
    // The decoded 16-bit samples, decoded from the bank when not loaded; every
    // request stamps the slice with the audio clock.
    virtual quarn::Ref<quarn::Array<std::int16_t>> GetSamples() = 0;

    QUARN_INTERFACE("Game", SliceView)
    {
        QUARN_METHOD(GetSampleCount);
        QUARN_METHOD(GetSamples);
    }

protected:
    ~SliceView() = default;
};

class SampleBuffer : public quarn::Object
{
public:
    using Floats = quarn::Array<float>;
    using Shorts = quarn::Array<std::int16_t>;

    // A window from index 0 to the array's end.
    explicit SampleBuffer(quarn::Ref<Floats> array);
    // A bank-backed buffer over a slice (an object implementing SliceView).
    static quarn::Ref<SampleBuffer> FromSlice(quarn::Ref<quarn::Object> bankSlice);

    // Virtual operations, in slot order.
    virtual quarn::Ref<Floats> get_Samples() { return samples; }
    virtual void Discard() {}
    virtual std::int32_t get_Count();
    // Address of the pinned array a pooled chunk lies in; null here.
    virtual void* get_Pointer() { return nullptr; }
    virtual std::int32_t get_Capacity() { return get_Count(); }

    std::int32_t get_Offset() const { return offset; }
    quarn::Ref<quarn::Object> get_UserData() const { return userData; }
    void set_UserData(quarn::Ref<quarn::Object> value) { userData = value; }
    quarn::Ref<quarn::Object> get_Slice() const { return slice; }
    // The name it was registered under (a sample library's), or null.
    quarn::Ref<quarn::String> get_SampleName() const { return sampleName; }
    void set_SampleName(quarn::Ref<quarn::String> value) { sampleName = value; }
    // The slice's 16-bit samples (decoded when needed), or null without a slice.
    quarn::Ref<Shorts> GetInt16Samples();

    // Reference counting.
    void Retain();
    void Release();
    std::int32_t get_ReferenceCount();
    // Main thread: runs Discard for every chunk released to 0 on another thread.
    static void RunPendingDiscards();

    // Element access.
    float get_Item(std::int32_t index);
    void set_Item(std::int32_t index, float value);

    // Copies.
    void CopyToArray(quarn::Ref<Floats> dst, std::int32_t dstIndex, std::int32_t from, std::int32_t length);
    void CopyToBuffer(quarn::Ref<SampleBuffer> dst, std::int32_t dstIndex, std::int32_t from, std::int32_t length);
    void CopyFromInt16(quarn::Ref<Shorts> src, std::int32_t to, std::int32_t srcIndex, std::int32_t count);
    void CopyFromInt16Divided(quarn::Ref<Shorts> src, std::int32_t from, std::int32_t to, std::int32_t length);
    // window[k] = src[srcIndex + k * srcStride].
    void CopyFromInterleaved(quarn::Ref<Floats> src, std::int32_t length, std::int32_t srcIndex,
                             std::int32_t srcStride);
    // Transfers into the window from a float array (the file loader's, the
    // track feeder's and the recorder's): window[dstIndex + k] =
    // src[srcIndex + k]; window[position + k] = src[srcIndex + k * stride];
    // window[position + k] = src[srcStart + channel + k * channelCount]; the
    // Mix forms add instead of storing. A count of zero or less does nothing.
    void CopyFrom(quarn::Ref<Floats> src, std::int32_t dstIndex, std::int32_t srcIndex, std::int32_t count);
    void CopyFromInterleavedAt(quarn::Ref<Floats> src, std::int32_t count, std::int32_t position, std::int32_t srcIndex,
                               std::int32_t stride);
    void CopyChannelFrom(quarn::Ref<Floats> src, std::int32_t srcStart, std::int32_t count, std::int32_t position,
                         std::int32_t channel, std::int32_t channelCount);
    void MixChannelFrom(quarn::Ref<Floats> src, std::int32_t srcStart, std::int32_t count, std::int32_t position,
                        std::int32_t channel, std::int32_t channelCount);
    void MixFrom(quarn::Ref<Floats> src, std::int32_t dstIndex, std::int32_t srcIndex, std::int32_t count);
    void CopyToBufferWithGain(quarn::Ref<SampleBuffer> dst, std::int32_t from, std::int32_t dstIndex,
                              std::int32_t length, float gain);
    void CopyFromArrayWithGainRamp(quarn::Ref<Floats> src, std::int32_t srcIndex, std::int32_t to, std::int32_t length,
                                   float gainFrom, float gainTo);
    void CopyToBufferWithGainRamp(quarn::Ref<SampleBuffer> dst, std::int32_t dstIndex, std::int32_t from,
                                  std::int32_t length, float gainFrom, float gainTo);

    // Mixes (added into the destination).
    void MixToArray(quarn::Ref<Floats> dst, std::int32_t dstIndex, std::int32_t from, std::int32_t length);
    void MixToBuffer(quarn::Ref<SampleBuffer> dst, std::int32_t dstIndex, std::int32_t from, std::int32_t length);
    void MixToBufferWithGain(quarn::Ref<SampleBuffer> dst, std::int32_t dstIndex, std::int32_t from,
                             std::int32_t length, float gain);
    void MixFromArrayWithGainRamp(quarn::Ref<Floats> src, std::int32_t srcIndex, std::int32_t to, std::int32_t length,
                                  float gainFrom, float gainTo);
    void MixToBufferWithGainRamp(quarn::Ref<SampleBuffer> dst, std::int32_t dstIndex, std::int32_t from,
                                 std::int32_t length, float gainFrom, float gainTo);

    // Interleaved output: sample k goes to dst[start + channel + k * ChannelCount].
    void MixToInterleaved(quarn::Ref<Floats> dst, std::int32_t dstStart, std::int32_t from, std::int32_t length,
                          quarn::Ref<ChannelGain> entry);
    void MixToInterleavedWithGain(quarn::Ref<Floats> dst, std::int32_t dstStart, std::int32_t from, std::int32_t length,
                                  quarn::Ref<ChannelGain> entry, float gain);
    // MixToInterleavedWithGain of two entries in one pass over the samples,
    // each entry stopping where its own mix would; each entry's gain is
    // multiplied with `gain` once, before the samples.
    void MixToInterleavedPairWithGain(quarn::Ref<Floats> dst, std::int32_t dstStart, std::int32_t from,
                                      std::int32_t length, quarn::Ref<ChannelGain> first,
                                      quarn::Ref<ChannelGain> second, float gain);
    // Ramped from the entry's previous gain by its step per sample.
    void MixToInterleavedRamped(quarn::Ref<Floats> dst, std::int32_t dstStart, std::int32_t from, std::int32_t length,
                                quarn::Ref<ChannelGain> entry);
    void MixToInterleavedRampedWithGain(quarn::Ref<Floats> dst, std::int32_t dstStart, std::int32_t from,
                                        std::int32_t length, quarn::Ref<ChannelGain> entry, float gain);
    void CopyToInterleavedWithGain(quarn::Ref<Floats> dst, std::int32_t dstStart, std::int32_t from,
                                   std::int32_t length, quarn::Ref<ChannelGain> entry);
    void CopyToInterleavedRamped(quarn::Ref<Floats> dst, std::int32_t dstStart, std::int32_t from, std::int32_t length,
                                 quarn::Ref<ChannelGain> entry);
    // dst[dstIndex + channelOffset + k * ChannelCount] = window[from + k].
    void CopyToInterleaved(quarn::Ref<Floats> dst, std::int32_t dstIndex, std::int32_t from, std::int32_t length,
                           std::int32_t channelOffset);
    // Zeroes window[from], window[from + stride], ... below from + length; a
    // stride below 1 raises ArgumentOutOfRangeException.
    void ClearInterleaved(std::int32_t from, std::int32_t stride, std::int32_t length);

    // In-place gain and envelopes.
    void ApplyGain(std::int32_t from, std::int32_t length, float gain);
    void ApplyGainRamp(std::int32_t from, std::int32_t length, float gainFrom, float gainTo);
    std::int32_t FadeIn(std::int32_t n);
    std::int32_t FadeInSquared(std::int32_t n);
    std::int32_t FadeOut(std::int32_t n);
    std::int32_t FadeOutSquared(std::int32_t n);
    std::int32_t FadeOutFrom(std::int32_t start, std::int32_t n);
    std::int32_t GainRampFrom(std::int32_t start, std::int32_t n, float gainFrom, float gainTo);
    // Scales the window so that its largest sample becomes level; a window
    // whose largest sample is not above 0 is left as it is.
    void Normalise(float level);

    // Linear interpolation from src at position p, step s per sample, into
    // window[to..to + length); returns the position after the last sample.
    double ResampleFrom(quarn::Ref<Floats> src, std::int32_t length, std::int32_t to, double position, double step);
    double ResampleFromInt16(quarn::Ref<Shorts> src, std::int32_t length, std::int32_t to, double position,
                             double step);
    // The same from another buffer, position relative to its window (its
    // float array, or its slice's 16-bit samples); returns the position
    // relative to that window.
    double ResampleFromBuffer(quarn::Ref<SampleBuffer> src, std::int32_t length, std::int32_t to, double position,
                              double step);

    void Clear(std::int32_t from, std::int32_t length);
    void ClearAll();
    void Reverse(std::int32_t from, std::int32_t length);
    void ReverseAll();
    // The first index at or after from where the sign changes (zeros count as
    // their own run), and whether it rises; Count when the window ends first.
    std::int32_t NextZeroCrossing(std::int32_t from, bool& rising);
    bool IsWithinUnitRange();

    std::int32_t referenceCount = 0;
    quarn::Ref<quarn::Object> userData;
    quarn::Ref<Floats> samples;
    std::int32_t offset = 0;
    quarn::Ref<quarn::Object> slice;
    // The queue of chunks released to 0 off the main thread.
    quarn::Ref<SampleBuffer> nextPendingDiscard;
    bool discardQueued = false;
    quarn::Ref<quarn::String> sampleName;

    QUARN_CLASS("Game", SampleBuffer, quarn::Object)
    {
        using quarn::FieldFlags;
        using quarn::MethodFlags;
        QUARN_FIELD(referenceCount, FieldFlags::Private);
        QUARN_FIELD(userData, FieldFlags::Private);
        QUARN_FIELD(samples, FieldFlags::Private);
        QUARN_FIELD(offset, FieldFlags::Private);
        QUARN_FIELD(slice, FieldFlags::Private);
        QUARN_FIELD(nextPendingDiscard, FieldFlags::Private);
        QUARN_FIELD(discardQueued, FieldFlags::Private);
        QUARN_FIELD(sampleName, FieldFlags::Private);
        QUARN_STATIC_FIELD(s_PendingDiscards, FieldFlags::Private);
        QUARN_METHOD(get_Samples, MethodFlags::Virtual);
        QUARN_METHOD(Discard, MethodFlags::Virtual);
        QUARN_METHOD(get_Count, MethodFlags::Virtual);
        QUARN_METHOD(get_Pointer, MethodFlags::Virtual);
        QUARN_METHOD(get_Capacity, MethodFlags::Virtual);
        QUARN_METHOD(FromSlice);
        QUARN_METHOD(get_Offset);
        QUARN_METHOD(get_UserData);
        QUARN_METHOD(set_UserData);
        QUARN_METHOD(get_Slice);
        QUARN_METHOD(get_SampleName);
        QUARN_METHOD(set_SampleName);
        QUARN_METHOD(GetInt16Samples);
        QUARN_METHOD(Retain);
        QUARN_METHOD(Release);
        QUARN_METHOD(get_ReferenceCount);
        QUARN_METHOD(RunPendingDiscards);
        QUARN_METHOD(get_Item);
        QUARN_METHOD(set_Item);
        QUARN_METHOD(CopyToArray);
        QUARN_METHOD(CopyToBuffer);
        QUARN_METHOD(CopyFromInt16);
        QUARN_METHOD(CopyFromInt16Divided);
        QUARN_METHOD(CopyFromInterleaved);
        QUARN_METHOD(CopyFrom);
        QUARN_METHOD(CopyFromInterleavedAt);
        QUARN_METHOD(CopyChannelFrom);
        QUARN_METHOD(MixChannelFrom);
        QUARN_METHOD(MixFrom);
        QUARN_METHOD(CopyToBufferWithGain);
        QUARN_METHOD(CopyFromArrayWithGainRamp);
        QUARN_METHOD(CopyToBufferWithGainRamp);
        QUARN_METHOD(MixToArray);
        QUARN_METHOD(MixToBuffer);
        QUARN_METHOD(MixToBufferWithGain);
        QUARN_METHOD(MixFromArrayWithGainRamp);
        QUARN_METHOD(MixToBufferWithGainRamp);
        QUARN_METHOD(MixToInterleaved);
        QUARN_METHOD(MixToInterleavedWithGain);
        QUARN_METHOD(MixToInterleavedPairWithGain);
        QUARN_METHOD(MixToInterleavedRamped);
        QUARN_METHOD(MixToInterleavedRampedWithGain);
        QUARN_METHOD(CopyToInterleavedWithGain);
        QUARN_METHOD(CopyToInterleavedRamped);
        QUARN_METHOD(CopyToInterleaved);
        QUARN_METHOD(ClearInterleaved);
        QUARN_METHOD(ApplyGain);
        QUARN_METHOD(ApplyGainRamp);
        QUARN_METHOD(FadeIn);
        QUARN_METHOD(FadeInSquared);
        QUARN_METHOD(FadeOut);
        QUARN_METHOD(FadeOutSquared);
        QUARN_METHOD(FadeOutFrom);
        QUARN_METHOD(GainRampFrom);
        QUARN_METHOD(Normalise);
        QUARN_METHOD(ResampleFrom);
        QUARN_METHOD(ResampleFromInt16);
        QUARN_METHOD(ResampleFromBuffer);
        QUARN_METHOD(Clear);
        QUARN_METHOD(ClearAll);
        QUARN_METHOD(Reverse);
        QUARN_METHOD(ReverseAll);
        QUARN_METHOD(NextZeroCrossing);
        QUARN_METHOD(IsWithinUnitRange);
    }

protected:
    // For the allocator's chunks, which set their array and offset themselves.
    SampleBuffer() = default;

private:
    void QueueDiscard();

    static inline quarn::Ref<SampleBuffer> s_PendingDiscards;
};

}  // namespace Game
