// SampleBuffer's operations. Sections: range checks; construction and
// reference counting; copies; mixes; interleaved output; gains and
// envelopes; resampling; other operations.
#include "Game/Audio/Toolkit/SampleBuffer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/ChannelGain.h"
#include "Game/Audio/Toolkit/SampleAllocator.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "Game/Audio/Toolkit/WavFormat.h"

namespace Game
{

using quarn::Ref;

namespace
{

// ---- Range checks -----------------------------------------------------------

// How many of the accesses start, start + stride, ... (count of them) lie in
// [0, length), counting from the first until one falls outside.
std::int32_t InRange(std::int64_t start, std::int64_t stride, std::int32_t count, std::int32_t length)
{
    // An empty or negative count, or a first access outside the array, gives 0. Past this test the
    // distance to either end of the array is never negative, which the divisions below rely on.
    if (count <= 0 || start < 0 || start >= length)
        return 0;
    std::int64_t fit = count;
    // Whole strides that still fit, plus the first access. Start 1, stride 2, length 8 gives (8 -
    // 1 - 1) / 2 + 1 = 4: indices 1, 3, 5, 7. Start 5, stride -2 gives 5 / 2 + 1 = 3: indices 5,
    // 3, 1. Stride 0 stays on start, so count stands.
    if (stride > 0)
        fit = (length - 1 - start) / stride + 1;
    else if (stride < 0)
        fit = start / -stride + 1;
    // The result never exceeds count, a 32-bit value, so the narrowing loses nothing.
    return static_cast<std::int32_t>(std::min<std::int64_t>(count, fit));
}

[[noreturn]] void RaiseIndexError()
{
    quarn::Throw<quarn::IndexOutOfRangeException>();
}

// Raises once the part that fits is done.
void FinishChecked(std::int32_t done, std::int32_t length)
{
    // The rule for most operations here: work through the samples that fit, then raise. With
    // length 120 and room for 80, the 80 samples are written and the exception follows, so a
    // caller that catches it finds a partly changed destination. A length of 0 or less gives 0
    // accesses and passes without raising, whatever the start index.
    if (done < length)
        RaiseIndexError();
}

// Channel count of the output, which is the stride of the interleaved arrays. The interleaved
// operations read it once per call, so the stride cannot change in the middle of a loop.
std::int32_t Channels()
{
    return AudioOutputInfo::ChannelCount;
}

// One sample of a 16-bit array as a float, index checked.
float ScaledSample(const SampleBuffer::Shorts& src, std::int64_t index)
{
    // The index is 64 bits wide so that a resampling position far beyond the array is rejected
    // here instead of wrapping into range.
    if (index < 0 || index >= src.Length())
        RaiseIndexError();
    return static_cast<float>(src.Data()[index]) * WavFormat::SampleScale;
}

float FloatSample(const SampleBuffer::Floats& src, std::int64_t index)
{
    if (index < 0 || index >= src.Length())
        RaiseIndexError();
    return src.Data()[index];
}

// The slice's interface; an object without it raises InvalidCastException.
SliceView& SliceOf(const Ref<quarn::Object>& slice)
{
    // The cast yields null when the object lacks the interface; testing it here lets callers use
    // the returned reference without a test of their own.
    SliceView* view = quarn::AsInterface<SliceView>(slice);
    if (view == nullptr)
        quarn::Throw<quarn::InvalidCastException>();
    return *view;
}

}  // namespace

// ---- Construction and reference counting ------------------------------------

SampleBuffer::SampleBuffer(Ref<Floats> array) : samples(array) {}

// Makes a buffer with a slice and a null float array. get_Count and GetInt16Samples look at the
// slice first, and ResampleFromBuffer accepts such a buffer as its source; the operations that
// dereference samples need a buffer built on a float array.
Ref<SampleBuffer> SampleBuffer::FromSlice(Ref<quarn::Object> bankSlice)
{
    Ref<SampleBuffer> buffer = quarn::New<SampleBuffer>(Ref<Floats>());
    buffer->slice = bankSlice;
    return buffer;
}

std::int32_t SampleBuffer::get_Count()
{
    if (slice)
        return SliceOf(slice).GetSampleCount();
    // Without a slice the window runs from offset to the end of the array. PooledSampleBuffer
    // overrides this with its allocated length, so operations that call get_Count stop at the end
    // of a pooled chunk and not at the end of the shared array.
    return samples->Length() - offset;
}

// Null tells the caller that this buffer has no 16-bit source.
Ref<SampleBuffer::Shorts> SampleBuffer::GetInt16Samples()
{
    if (!slice)
        return nullptr;
    return SliceOf(slice).GetSamples();
}

void SampleBuffer::Retain()
{
    // Relaxed order is enough for taking a reference: the increment publishes no data. The
    // ordering needed before a discard comes from Release.
    std::atomic_ref<std::int32_t>(referenceCount).fetch_add(1, std::memory_order_relaxed);
}

void SampleBuffer::Release()
{
    // fetch_sub returns the count before the subtraction, hence the extra - 1. Acquire-release
    // order makes what other holders did to the buffer before their Release visible to the thread
    // that brings the count to 0 and discards.
    std::int32_t left = std::atomic_ref<std::int32_t>(referenceCount).fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left > 0)
        return;
    // A pooled chunk goes back into the allocator's bins, which have no locks, so off the main
    // thread it is queued for RunPendingDiscards. Other buffers are discarded at once on whichever
    // thread released them.
    if (quarn::IsMainThread() || !quarn::Is<PooledSampleBuffer>(Ref<SampleBuffer>(this)))
        Discard();
    else
        QueueDiscard();
}

std::int32_t SampleBuffer::get_ReferenceCount()
{
    // A snapshot: other threads may change the count before the caller looks at the value.
    return std::atomic_ref<std::int32_t>(referenceCount).load(std::memory_order_relaxed);
}

// A Treiber stack: producers push with compare-and-swap, the main thread takes
// the whole stack at once, so no node is ever popped while another thread
// holds it. The queued flag keeps a buffer released twice from being linked
// twice.
void SampleBuffer::QueueDiscard()
{
    // exchange returns the old flag, so of several threads arriving together exactly one sees
    // false and goes on to link the buffer.
    if (std::atomic_ref<bool>(discardQueued).exchange(true, std::memory_order_acq_rel))
        return;
    std::atomic_ref<Ref<SampleBuffer>> head(s_PendingDiscards);
    Ref<SampleBuffer> top = head.load(std::memory_order_acquire);
    do
        nextPendingDiscard = top;
    // When another thread has moved the head, the exchange fails and loads the new head into top,
    // and the loop body links to that one before the next try. Release order on success publishes
    // nextPendingDiscard to the thread that takes the stack.
    while (!head.compare_exchange_weak(top, Ref<SampleBuffer>(this), std::memory_order_release,
                                       std::memory_order_acquire));
}

void SampleBuffer::RunPendingDiscards()
{
    // Swapping in null detaches the whole list in one step. Buffers queued while the loop below
    // runs land on the new, empty stack and wait for the next call. The list is last in, first
    // out, so the latest release is discarded first.
    Ref<SampleBuffer> item =
        std::atomic_ref<Ref<SampleBuffer>>(s_PendingDiscards).exchange(nullptr, std::memory_order_acq_rel);
    while (item)
    {
        // The order of these steps matters. Once the flag is false another thread may queue this
        // buffer again and overwrite its link, so the successor is saved and the link cleared
        // first. The flag is cleared before Discard so that a release after this point is queued
        // again and not dropped.
        Ref<SampleBuffer> next = item->nextPendingDiscard;
        item->nextPendingDiscard = nullptr;
        std::atomic_ref<bool>(item->discardQueued).store(false, std::memory_order_release);
        item->Discard();
        item = next;
    }
}

float SampleBuffer::get_Item(std::int32_t index)
{
    // index counts from the start of the window; offset turns it into an index of the array, which
    // in a pooled buffer is shared with other windows.
    return (*samples)[offset + index];
}

void SampleBuffer::set_Item(std::int32_t index, float value)
{
    (*samples)[offset + index] = value;
}

// ---- Copies ------------------------------------------------------------------

void SampleBuffer::CopyToArray(Ref<Floats> dst, std::int32_t dstIndex, std::int32_t from, std::int32_t length)
{
    Floats& d = *dst;
    Floats& s = *samples;
    // from is relative to this window, dstIndex to the plain array. Ranges here are checked
    // against the arrays and not against the window, so keeping from and length inside the window
    // is up to the caller. The sum is made in 64 bits to avoid overflow.
    std::int64_t at = std::int64_t{offset} + from;
    std::int32_t n = std::min(InRange(at, 1, length, s.Length()), InRange(dstIndex, 1, length, d.Length()));
    if (n > 0)
        std::memmove(d.Data() + dstIndex, s.Data() + at, sizeof(float) * static_cast<std::size_t>(n));
    // memmove is used above because source and destination may be windows of the same pooled array
    // and overlap.
    FinishChecked(n, length);
}

void SampleBuffer::CopyToBuffer(Ref<SampleBuffer> dst, std::int32_t dstIndex, std::int32_t from, std::int32_t length)
{
    // Adding the target's offset turns its window index into an index of its array, which is what
    // CopyToArray expects.
    CopyToArray(dst->samples, dst->offset + dstIndex, from, length);
}

void SampleBuffer::CopyFromInt16(Ref<Shorts> src, std::int32_t to, std::int32_t srcIndex, std::int32_t count)
{
    Shorts& s = *src;
    Floats& d = *samples;
    // Shorten the count so that both ranges fit, rather than fail.
    std::int64_t roomInDestination = std::int64_t{d.Length()} - to - count - offset;
    // A negative room is the overshoot past the end of that array. With count 100, 90 samples left
    // in the destination and 80 in the source, the rooms are -10 and -20, and the count becomes
    // 100 - 20 = 80.
    std::int64_t roomInSource = std::int64_t{s.Length()} - srcIndex - count;
    std::int64_t fitting = count;
    if (roomInDestination < 0 || roomInSource < 0)
        fitting += std::min(roomInDestination, roomInSource);
    // An overshoot larger than count, from a start beyond the end, becomes an empty copy and not a
    // negative one.
    std::int32_t wanted = static_cast<std::int32_t>(std::max<std::int64_t>(fitting, 0));
    std::int64_t at = std::int64_t{offset} + to;
    std::int32_t n = std::min(InRange(at, 1, wanted, d.Length()), InRange(srcIndex, 1, wanted, s.Length()));
    for (std::int32_t k = 0; k < n; ++k)
        d.Data()[at + k] = static_cast<float>(s.Data()[srcIndex + k]) * WavFormat::SampleScale;
    // Running past an end was already cut off above, so what can still raise here is a negative
    // start index with samples left to copy.
    FinishChecked(n, wanted);
}

// Differs from CopyFromInt16 in three ways: the source index comes before the destination index, a
// range that is too long raises, and samples are divided by 32767. So 32767 becomes exactly 1.0,
// while -32768 becomes slightly less than -1.0 and fails IsWithinUnitRange.
void SampleBuffer::CopyFromInt16Divided(Ref<Shorts> src, std::int32_t from, std::int32_t to, std::int32_t length)
{
    Shorts& s = *src;
    Floats& d = *samples;
    std::int64_t at = std::int64_t{offset} + to;
    std::int32_t n = std::min(InRange(at, 1, length, d.Length()), InRange(from, 1, length, s.Length()));
    for (std::int32_t k = 0; k < n; ++k)
        d.Data()[at + k] = static_cast<float>(s.Data()[from + k]) / 32767.0f;
    FinishChecked(n, length);
}

void SampleBuffer::CopyFromInterleaved(Ref<Floats> src, std::int32_t length, std::int32_t srcIndex,
                                       std::int32_t srcStride)
{
    // Position 0 puts the first sample at the start of the window.
    CopyFromInterleavedAt(src, length, 0, srcIndex, srcStride);
}

void SampleBuffer::CopyFrom(Ref<Floats> src, std::int32_t dstIndex, std::int32_t srcIndex, std::int32_t count)
{
    Floats& s = *src;
    Floats& d = *samples;
    std::int64_t at = std::int64_t{offset} + dstIndex;
    std::int32_t n = std::min(InRange(at, 1, count, d.Length()), InRange(srcIndex, 1, count, s.Length()));
    if (n > 0)
        std::memmove(d.Data() + at, s.Data() + srcIndex, sizeof(float) * static_cast<std::size_t>(n));
    FinishChecked(n, count);
}

// Picks one sample out of every stride and packs them next to each other in this window. With
// srcIndex 1 and stride 2 it reads source indices 1, 3, 5 and so on, the second channel of stereo
// data.
void SampleBuffer::CopyFromInterleavedAt(Ref<Floats> src, std::int32_t count, std::int32_t position,
                                         std::int32_t srcIndex, std::int32_t stride)
{
    Floats& s = *src;
    Floats& d = *samples;
    std::int64_t at = std::int64_t{offset} + position;
    std::int32_t n = std::min(InRange(at, 1, count, d.Length()), InRange(srcIndex, stride, count, s.Length()));
    for (std::int32_t k = 0; k < n; ++k)
        d.Data()[at + k] = s.Data()[srcIndex + std::int64_t{k} * stride];
    FinishChecked(n, count);
}

void SampleBuffer::CopyChannelFrom(Ref<Floats> src, std::int32_t srcStart, std::int32_t count, std::int32_t position,
                                   std::int32_t channel, std::int32_t channelCount)
{
    // Channel c of the frame starting at srcStart lies at srcStart + c, and the next frame is
    // channelCount further on. srcStart is therefore an index of samples, not of frames.
    CopyFromInterleavedAt(src, count, position, srcStart + channel, channelCount);
}

void SampleBuffer::MixChannelFrom(Ref<Floats> src, std::int32_t srcStart, std::int32_t count, std::int32_t position,
                                  std::int32_t channel, std::int32_t channelCount)
{
    Floats& s = *src;
    Floats& d = *samples;
    std::int64_t at = std::int64_t{offset} + position;
    std::int64_t from = std::int64_t{srcStart} + channel;
    // The source is stepped by channelCount and this window by 1, so the two ranges are measured
    // with different strides and the shorter one decides.
    std::int32_t n = std::min(InRange(at, 1, count, d.Length()), InRange(from, channelCount, count, s.Length()));
    for (std::int32_t k = 0; k < n; ++k)
        d.Data()[at + k] += s.Data()[from + std::int64_t{k} * channelCount];
    FinishChecked(n, count);
}

void SampleBuffer::MixFrom(Ref<Floats> src, std::int32_t dstIndex, std::int32_t srcIndex, std::int32_t count)
{
    // Channel 0 of 1 makes the stride 1, a plain mix. Note the changed order: MixChannelFrom takes
    // the source index before the count and the destination index after it.
    MixChannelFrom(src, srcIndex, count, dstIndex, 0, 1);
}

// Here from comes before dstIndex, the reverse of CopyToBuffer and of CopyToBufferWithGainRamp.
// All are 32-bit integers, so the compiler does not notice swapped arguments.
void SampleBuffer::CopyToBufferWithGain(Ref<SampleBuffer> dst, std::int32_t from, std::int32_t dstIndex,
                                        std::int32_t length, float gain)
{
    Floats& d = *dst->samples;
    Floats& s = *samples;
    std::int64_t at = std::int64_t{offset} + from;
    std::int64_t to = std::int64_t{dst->offset} + dstIndex;
    std::int32_t n = std::min(InRange(at, 1, length, s.Length()), InRange(to, 1, length, d.Length()));
    // Two windows of one array may overlap: copy backwards when the
    // destination lies after the source, as memmove would.
    if (&d == &s && to > at)
        for (std::int32_t k = n - 1; k >= 0; --k)
            d.Data()[to + k] = s.Data()[at + k] * gain;
    else
        for (std::int32_t k = 0; k < n; ++k)
            d.Data()[to + k] = s.Data()[at + k] * gain;
    FinishChecked(n, length);
}

void SampleBuffer::CopyFromArrayWithGainRamp(Ref<Floats> src, std::int32_t srcIndex, std::int32_t to,
                                             std::int32_t length, float gainFrom, float gainTo)
{
    Floats& s = *src;
    Floats& d = *samples;
    std::int64_t at = std::int64_t{offset} + to;
    std::int32_t n = std::min(InRange(srcIndex, 1, length, s.Length()), InRange(at, 1, length, d.Length()));
    float g = gainFrom;
    // The step divides by the requested length, not by what fits, so the slope does not depend on
    // the array ends. From 0 to 1 over 4 samples the gains are 0, 0.25, 0.5, 0.75: gainTo itself
    // is not applied, and a following ramp can start with it without repeating a value. With
    // length 0 the quotient is never used, since the loop does not run.
    float increment = (gainTo - gainFrom) / static_cast<float>(length);
    for (std::int32_t k = 0; k < n; ++k, g += increment)
        d.Data()[at + k] = s.Data()[srcIndex + k] * g;
    FinishChecked(n, length);
}

void SampleBuffer::CopyToBufferWithGainRamp(Ref<SampleBuffer> dst, std::int32_t dstIndex, std::int32_t from,
                                            std::int32_t length, float gainFrom, float gainTo)
{
    Floats& d = *dst->samples;
    Floats& s = *samples;
    std::int64_t at = std::int64_t{offset} + from;
    std::int64_t to = std::int64_t{dst->offset} + dstIndex;
    std::int32_t n = std::min(InRange(at, 1, length, s.Length()), InRange(to, 1, length, d.Length()));
    float g = gainFrom;
    // Same ramp as in CopyFromArrayWithGainRamp: the first sample gets gainFrom, the last one
    // stays a step short of gainTo.
    float increment = (gainTo - gainFrom) / static_cast<float>(length);
    for (std::int32_t k = 0; k < n; ++k, g += increment)
        d.Data()[to + k] = s.Data()[at + k] * g;
    FinishChecked(n, length);
}

// ---- Mixes -------------------------------------------------------------------

void SampleBuffer::MixToArray(Ref<Floats> dst, std::int32_t dstIndex, std::int32_t from, std::int32_t length)
{
    Floats& d = *dst;
    Floats& s = *samples;
    std::int64_t at = std::int64_t{offset} + from;
    std::int32_t n = std::min(InRange(at, 1, length, s.Length()), InRange(dstIndex, 1, length, d.Length()));
    // Adds to what the destination holds, so it must have been cleared or filled before the first
    // mix. The sum is not clamped and may leave the range -1 to 1.
    for (std::int32_t k = 0; k < n; ++k)
        d.Data()[dstIndex + k] += s.Data()[at + k];
    FinishChecked(n, length);
}

void SampleBuffer::MixToBuffer(Ref<SampleBuffer> dst, std::int32_t dstIndex, std::int32_t from, std::int32_t length)
{
    // Like CopyToBuffer, passes the target as an array index by adding its offset.
    MixToArray(dst->samples, dst->offset + dstIndex, from, length);
}

void SampleBuffer::MixToBufferWithGain(Ref<SampleBuffer> dst, std::int32_t dstIndex, std::int32_t from,
                                       std::int32_t length, float gain)
{
    Floats& d = *dst->samples;
    Floats& s = *samples;
    std::int64_t at = std::int64_t{offset} + from;
    std::int64_t to = std::int64_t{dst->offset} + dstIndex;
    std::int32_t n = std::min(InRange(at, 1, length, s.Length()), InRange(to, 1, length, d.Length()));
    for (std::int32_t k = 0; k < n; ++k)
        d.Data()[to + k] += s.Data()[at + k] * gain;
    FinishChecked(n, length);
}

void SampleBuffer::MixFromArrayWithGainRamp(Ref<Floats> src, std::int32_t srcIndex, std::int32_t to,
                                            std::int32_t length, float gainFrom, float gainTo)
{
    Floats& s = *src;
    Floats& d = *samples;
    std::int64_t at = std::int64_t{offset} + to;
    std::int32_t n = std::min(InRange(srcIndex, 1, length, s.Length()), InRange(at, 1, length, d.Length()));
    float g = gainFrom;
    float increment = (gainTo - gainFrom) / static_cast<float>(length);
    // The gain is built up by repeated addition in single precision, so over a long ramp it can
    // differ by rounding from a gain computed afresh for each sample.
    for (std::int32_t k = 0; k < n; ++k, g += increment)
        d.Data()[at + k] += s.Data()[srcIndex + k] * g;
    FinishChecked(n, length);
}

void SampleBuffer::MixToBufferWithGainRamp(Ref<SampleBuffer> dst, std::int32_t dstIndex, std::int32_t from,
                                           std::int32_t length, float gainFrom, float gainTo)
{
    Floats& d = *dst->samples;
    Floats& s = *samples;
    std::int64_t at = std::int64_t{offset} + from;
    std::int64_t to = std::int64_t{dst->offset} + dstIndex;
    std::int32_t n = std::min(InRange(at, 1, length, s.Length()), InRange(to, 1, length, d.Length()));
    float g = gainFrom;
    float increment = (gainTo - gainFrom) / static_cast<float>(length);
    for (std::int32_t k = 0; k < n; ++k, g += increment)
        d.Data()[to + k] += s.Data()[at + k] * g;
    FinishChecked(n, length);
}

// ---- Interleaved output --------------------------------------------------------

namespace
{

// The constant-gain mixes: stop at the first index outside either array.
// The samples that lie inside both arrays, counted once: the loops then run
// without a test per sample (they are the voice player's inner loops).
void MixInterleavedQuietly(SampleBuffer::Floats& d, std::int64_t to, std::int32_t channels,
                           const SampleBuffer::Floats& s, std::int64_t at, std::int32_t length, float gain)
{
    // The destination advances a whole frame per sample and the source one sample. What does not
    // fit is dropped without an exception, unlike in the ramped and copying variants, which end in
    // FinishChecked.
    const std::int32_t n = std::min(InRange(to, channels, length, d.Length()), InRange(at, 1, length, s.Length()));
    float* out = d.Data() + to;
    const float* in = s.Data() + at;
    for (std::int32_t k = 0; k < n; ++k)
        out[std::int64_t{k} * channels] += in[k] * gain;
}

// The same mix with a second factor, applied after the first: (sample * gain) * extra.
void MixInterleavedQuietly(SampleBuffer::Floats& d, std::int64_t to, std::int32_t channels,
                           const SampleBuffer::Floats& s, std::int64_t at, std::int32_t length, float gain, float extra)
{
    const std::int32_t n = std::min(InRange(to, channels, length, d.Length()), InRange(at, 1, length, s.Length()));
    float* out = d.Data() + to;
    const float* in = s.Data() + at;
    for (std::int32_t k = 0; k < n; ++k)
        out[std::int64_t{k} * channels] += in[k] * gain * extra;
}

}  // namespace

void SampleBuffer::MixToInterleaved(Ref<Floats> dst, std::int32_t dstStart, std::int32_t from, std::int32_t length,
                                    Ref<ChannelGain> entry)
{
    // The gain is read once, before the loop, so the whole block is mixed at one level.
    float gain = entry->get_Gain();
    MixInterleavedQuietly(*dst, std::int64_t{dstStart} + entry->channel, Channels(), *samples,
                          std::int64_t{offset} + from, length, gain);
}

void SampleBuffer::MixToInterleavedWithGain(Ref<Floats> dst, std::int32_t dstStart, std::int32_t from,
                                            std::int32_t length, Ref<ChannelGain> entry, float gain)
{
    float current = entry->get_Gain();
    MixInterleavedQuietly(*dst, std::int64_t{dstStart} + entry->channel, Channels(), *samples,
                          std::int64_t{offset} + from, length, current, gain);
}

// Mixes this mono window into two channels in a single pass over the source. The result
// corresponds to two calls of MixToInterleavedWithGain, apart from rounding: here the two gains
// are multiplied together first and each sample is scaled once.
void SampleBuffer::MixToInterleavedPairWithGain(Ref<Floats> dst, std::int32_t dstStart, std::int32_t from,
                                                std::int32_t length, Ref<ChannelGain> first, Ref<ChannelGain> second,
                                                float gain)
{
    Floats& d = *dst;
    const Floats& s = *samples;
    const std::int32_t channels = Channels();
    const std::int64_t to = std::int64_t{dstStart} + first->channel;
    const std::int64_t toSecond = std::int64_t{dstStart} + second->channel;
    const std::int64_t at = std::int64_t{offset} + from;
    const std::int32_t fit = InRange(at, 1, length, s.Length());
    const std::int32_t n = std::min(InRange(to, channels, length, d.Length()), fit);
    // Each channel gets its own count because its last slot in the destination may or may not
    // exist; the source limit is the same for both.
    const std::int32_t nSecond = std::min(InRange(toSecond, channels, length, d.Length()), fit);
    const float g = first->get_Gain();
    const float gSecond = second->get_Gain();
    float* out = d.Data();
    const float* in = s.Data() + at;
    const std::int32_t both = std::min(n, nSecond);
    const float left = g * gain;
    const float right = gSecond * gain;
    // The fast path needs the second channel directly after the first in a two-channel frame.
    // Entries in the opposite order, other channel counts and a destination that is also the
    // source take the general loop, which makes no assumption about layout or aliasing.
    if (channels == 2 && toSecond == to + 1 && &d != &s)
    {
        // Stereo into another array: adjacent pairs, no aliasing, so the
        // compiler vectorises the loop.
        float* __restrict pair = out + to;
        const float* __restrict mono = in;
        for (std::int32_t k = 0; k < both; ++k)
        {
            pair[2 * k] += mono[k] * left;
            pair[2 * k + 1] += mono[k] * right;
        }
    }
    else
    {
        for (std::int32_t k = 0; k < both; ++k)
        {
            const std::int64_t frame = std::int64_t{k} * channels;
            out[to + frame] += in[k] * left;
            out[toSecond + frame] += in[k] * right;
        }
    }
    // Finishes the channel that has room for more samples; at most one of these two loops runs.
    // With a destination of 7 samples, channels 0 and 1 and stride 2, n is 4 and nSecond is 3:
    // three full pairs are mixed, then index 6 alone.
    for (std::int32_t k = both; k < n; ++k)
        out[to + std::int64_t{k} * channels] += in[k] * left;
    for (std::int32_t k = both; k < nSecond; ++k)
        out[toSecond + std::int64_t{k} * channels] += in[k] * right;
}

void SampleBuffer::MixToInterleavedRamped(Ref<Floats> dst, std::int32_t dstStart, std::int32_t from,
                                          std::int32_t length, Ref<ChannelGain> entry)
{
    Floats& d = *dst;
    Floats& s = *samples;
    std::int32_t channels = Channels();
    std::int64_t to = std::int64_t{dstStart} + entry->channel;
    std::int64_t at = std::int64_t{offset} + from;
    std::int32_t n = std::min(InRange(to, channels, length, d.Length()), InRange(at, 1, length, s.Length()));
    // The ramp starts at the entry's previousGain and moves by its step per sample. The entry is
    // only read, so several buffers mixed with the same entry in one block follow the same ramp.
    float r = entry->previousGain;
    float step = entry->step;
    for (std::int32_t k = 0; k < n; ++k, r += step)
        d.Data()[to + std::int64_t{k} * channels] += s.Data()[at + k] * r;
    FinishChecked(n, length);
}

void SampleBuffer::MixToInterleavedRampedWithGain(Ref<Floats> dst, std::int32_t dstStart, std::int32_t from,
                                                  std::int32_t length, Ref<ChannelGain> entry, float gain)
{
    Floats& d = *dst;
    Floats& s = *samples;
    std::int32_t channels = Channels();
    std::int64_t to = std::int64_t{dstStart} + entry->channel;
    std::int64_t at = std::int64_t{offset} + from;
    std::int32_t n = std::min(InRange(to, channels, length, d.Length()), InRange(at, 1, length, s.Length()));
    float r = entry->previousGain;
    float step = entry->step;
    // The extra gain stays constant over the block and scales the ramp as a whole; r itself is
    // advanced without it.
    for (std::int32_t k = 0; k < n; ++k, r += step)
        d.Data()[to + std::int64_t{k} * channels] += s.Data()[at + k] * r * gain;
    FinishChecked(n, length);
}

void SampleBuffer::CopyToInterleavedWithGain(Ref<Floats> dst, std::int32_t dstStart, std::int32_t from,
                                             std::int32_t length, Ref<ChannelGain> entry)
{
    Floats& d = *dst;
    Floats& s = *samples;
    std::int32_t channels = Channels();
    std::int64_t to = std::int64_t{dstStart} + entry->channel;
    std::int64_t at = std::int64_t{offset} + from;
    std::int32_t n = std::min(InRange(to, channels, length, d.Length()), InRange(at, 1, length, s.Length()));
    float gain = entry->get_Gain();
    // Overwrites this channel's slots and leaves those of the other channels as they are, so an
    // interleaved block is filled with one call per channel.
    for (std::int32_t k = 0; k < n; ++k)
        d.Data()[to + std::int64_t{k} * channels] = s.Data()[at + k] * gain;
    FinishChecked(n, length);
}

void SampleBuffer::CopyToInterleavedRamped(Ref<Floats> dst, std::int32_t dstStart, std::int32_t from,
                                           std::int32_t length, Ref<ChannelGain> entry)
{
    Floats& d = *dst;
    Floats& s = *samples;
    std::int32_t channels = Channels();
    std::int64_t to = std::int64_t{dstStart} + entry->channel;
    std::int64_t at = std::int64_t{offset} + from;
    std::int32_t n = std::min(InRange(to, channels, length, d.Length()), InRange(at, 1, length, s.Length()));
    float r = entry->previousGain;
    float step = entry->step;
    // The ramp of MixToInterleavedRamped, but replacing the destination samples and not adding to
    // them.
    for (std::int32_t k = 0; k < n; ++k, r += step)
        d.Data()[to + std::int64_t{k} * channels] = s.Data()[at + k] * r;
    FinishChecked(n, length);
}

void SampleBuffer::CopyToInterleaved(Ref<Floats> dst, std::int32_t dstIndex, std::int32_t from, std::int32_t length,
                                     std::int32_t channelOffset)
{
    Floats& d = *dst;
    Floats& s = *samples;
    std::int32_t channels = Channels();
    // The channel is given directly as an offset into the frame, and no gain is applied.
    std::int64_t to = std::int64_t{dstIndex} + channelOffset;
    std::int64_t at = std::int64_t{offset} + from;
    std::int32_t n = std::min(InRange(to, channels, length, d.Length()), InRange(at, 1, length, s.Length()));
    for (std::int32_t k = 0; k < n; ++k)
        d.Data()[to + std::int64_t{k} * channels] = s.Data()[at + k];
    FinishChecked(n, length);
}

void SampleBuffer::ClearInterleaved(std::int32_t from, std::int32_t stride, std::int32_t length)
{
    // A stride of 0 or less would never reach the end.
    if (stride < 1)
        quarn::Throw<quarn::ArgumentOutOfRangeException>(ToolkitTexts::kClearInterleavedStride);
    Floats& s = *samples;
    // length is the span in array elements, not the number of samples to clear. A span of 7 with
    // stride 2 gives (7 - 1) / 2 + 1 = 4 visits, at 0, 2, 4 and 6; a span of 8 gives the same
    // four.
    std::int32_t visits = length > 0 ? static_cast<std::int32_t>((std::int64_t{length} - 1) / stride + 1) : 0;
    std::int64_t at = std::int64_t{offset} + from;
    std::int32_t n = InRange(at, stride, visits, s.Length());
    for (std::int32_t k = 0; k < n; ++k)
        s.Data()[at + std::int64_t{k} * stride] = 0.0f;
    FinishChecked(n, visits);
}

// ---- Gains and envelopes ---------------------------------------------------------

void SampleBuffer::ApplyGain(std::int32_t from, std::int32_t length, float gain)
{
    Floats& s = *samples;
    std::int64_t at = std::int64_t{offset} + from;
    std::int32_t n = InRange(at, 1, length, s.Length());
    for (std::int32_t k = 0; k < n; ++k)
        s.Data()[at + k] *= gain;
    FinishChecked(n, length);
}

void SampleBuffer::ApplyGainRamp(std::int32_t from, std::int32_t length, float gainFrom, float gainTo)
{
    Floats& s = *samples;
    std::int64_t at = std::int64_t{offset} + from;
    std::int32_t n = InRange(at, 1, length, s.Length());
    float g = gainFrom;
    float increment = (gainTo - gainFrom) / static_cast<float>(length);
    for (std::int32_t k = 0; k < n; ++k, g += increment)
        s.Data()[at + k] *= g;
    FinishChecked(n, length);
}

namespace
{

// Shape of a fade. Squared multiplies the linear gain by itself, so halfway through a fade the
// gain is 0.25 where Linear has 0.5.
enum class Envelope
{
    Linear,
    Squared,
};

// s[start + k] *= shape(k / n) for k < n, with the rising or falling line.
void Shape(SampleBuffer::Floats& s, std::int64_t start, std::int32_t n, bool rising, Envelope envelope)
{
    std::int32_t done = InRange(start, 1, n, s.Length());
    for (std::int32_t k = 0; k < done; ++k)
    {
        // t runs from 0 to (n - 1) / n. For n = 4 a rising fade has the gains 0, 0.25, 0.5, 0.75
        // and a falling one 1, 0.75, 0.5, 0.25: a fade-in silences its first sample, while a
        // fade-out ends at 1 / n and not at 0. Callers make sure that n is above 0.
        float t = static_cast<float>(k) / static_cast<float>(n);
        float g = rising ? t : 1.0f - t;
        if (envelope == Envelope::Squared)
            g *= g;
        s.Data()[start + k] *= g;
    }
    FinishChecked(done, n);
}

}  // namespace

// Fades the first n samples in; a longer n is cut to the window, which makes the fade steeper. The
// return value is the window's sample count, not the length of the fade, and it is returned even
// when n is 0 or less and nothing is changed.
std::int32_t SampleBuffer::FadeIn(std::int32_t n)
{
    std::int32_t count = get_Count();
    n = std::min(n, count);
    if (n > 0)
        Shape(*samples, offset, n, true, Envelope::Linear);
    return count;
}

std::int32_t SampleBuffer::FadeInSquared(std::int32_t n)
{
    std::int32_t count = get_Count();
    n = std::min(n, count);
    if (n > 0)
        Shape(*samples, offset, n, true, Envelope::Squared);
    return count;
}

std::int32_t SampleBuffer::FadeOut(std::int32_t n)
{
    std::int32_t count = get_Count();
    n = std::min(n, count);
    // The fade is placed so that it ends with the window: with count 1000 and n 100 it covers
    // samples 900 to 999.
    if (n > 0)
        Shape(*samples, std::int64_t{offset} + count - n, n, false, Envelope::Linear);
    return count;
}

std::int32_t SampleBuffer::FadeOutSquared(std::int32_t n)
{
    std::int32_t count = get_Count();
    n = std::min(n, count);
    if (n > 0)
        Shape(*samples, std::int64_t{offset} + count - n, n, false, Envelope::Squared);
    return count;
}

std::int32_t SampleBuffer::FadeOutFrom(std::int32_t start, std::int32_t n)
{
    std::int32_t count = get_Count();
    // The fade is cut at the window's end and its slope follows the shorter length: with count
    // 1000, start 950 and n 100 it falls over 50 samples. A start at or past the end leaves
    // nothing to do. Samples after start + n keep their level.
    n = static_cast<std::int32_t>(std::min<std::int64_t>(n, std::int64_t{count} - start));
    if (n > 0)
        Shape(*samples, std::int64_t{offset} + start, n, false, Envelope::Linear);
    return count;
}

std::int32_t SampleBuffer::GainRampFrom(std::int32_t start, std::int32_t n, float gainFrom, float gainTo)
{
    std::int32_t count = get_Count();
    // Cutting n before the ramp is set up means that the gain still approaches gainTo at the
    // window's end, over fewer samples.
    n = static_cast<std::int32_t>(std::min<std::int64_t>(n, std::int64_t{count} - start));
    if (n > 0)
        ApplyGainRamp(start, n, gainFrom, gainTo);
    return count;
}

void SampleBuffer::Normalise(float level)
{
    Floats& s = *samples;
    std::int32_t count = get_Count();
    // The window is measured and checked completely before the first sample is scaled, so when the
    // check raises, the samples are unchanged.
    std::int32_t n = InRange(offset, 1, count, s.Length());
    float peak = 0.0f;
    for (std::int32_t k = 0; k < n; ++k)
        peak = std::max(peak, s.Data()[offset + k]);
    FinishChecked(n, count);
    // Silence, or a window without a positive sample, has no peak to scale
    // to: dividing by it would fill the window with infinities or flip it.
    if (!(peak > 0.0f))
        return;
    // A peak of 0.5 and a level of 1.0 give a factor of 2, which brings the highest sample exactly
    // to the level, apart from rounding.
    float scale = level / peak;
    for (std::int32_t k = 0; k < n; ++k)
        s.Data()[offset + k] *= scale;
}

// ---- Resampling ---------------------------------------------------------------------

double SampleBuffer::ResampleFrom(Ref<Floats> src, std::int32_t length, std::int32_t to, double position, double step)
{
    Floats& s = *src;
    Floats& d = *samples;
    std::int64_t at = std::int64_t{offset} + to;
    std::int32_t n = InRange(at, 1, length, d.Length());
    double p = position;
    for (std::int32_t k = 0; k < n; ++k, p += step)
    {
        // Linear interpolation between the samples on both sides of p. At p = 1.25 with s[1] = 0.2
        // and s[2] = 0.6 the result is 0.2 + 0.25 * 0.4 = 0.3. The right neighbour is read even
        // when p is a whole number, so p must stay below the source length minus 1; beyond that
        // the read raises, with the earlier samples already written.
        auto i = static_cast<std::int64_t>(p);
        float x0 = FloatSample(s, i);
        float x1 = FloatSample(s, i + 1);
        d.Data()[at + k] = x0 + static_cast<float>(p - static_cast<double>(i)) * (x1 - x0);
    }
    FinishChecked(n, length);
    // The position after the last step, meant for the next block: passing it back in continues
    // without a gap or a repeated sample.
    return p;
}

double SampleBuffer::ResampleFromInt16(Ref<Shorts> src, std::int32_t length, std::int32_t to, double position,
                                       double step)
{
    Shorts& s = *src;
    Floats& d = *samples;
    std::int64_t start = std::int64_t{offset} + to;
    // The end is cut to the destination array; a source too short for the
    // last position is read up to its last pair instead.
    std::int64_t end = std::min<std::int64_t>(start + std::max(length, 0), d.Length());
    // A negative start raises before anything is written, but only when there is something to
    // write; an empty range passes.
    if (start < 0 && end > start)
        RaiseIndexError();
    // Index of the last sample that has a right neighbour. For a source with fewer than two
    // samples it is negative, and the first read then raises.
    std::int64_t lastPair = std::int64_t{s.Length()} - 2;
    double p = position;
    for (std::int64_t index = start; index < end; ++index, p += step)
    {
        // floor keeps a position of -0.5 at index -1, where the read raises; plain truncation
        // would move it to 0. When i is held at the last pair, the fraction is still measured from
        // i: with 10 samples and p = 9.5, i is 8 and the fraction 1.5, a point on the line through
        // the last two samples.
        std::int64_t i = std::min(lastPair, static_cast<std::int64_t>(std::floor(p)));
        float x0 = ScaledSample(s, i);
        float x1 = ScaledSample(s, i + 1);
        d.Data()[index] = x0 + static_cast<float>(p - static_cast<double>(i)) * (x1 - x0);
    }
    // Counts the steps actually taken, so after a range cut at the destination's end it stands at
    // the first position not yet used.
    return p;
}

double SampleBuffer::ResampleFromBuffer(Ref<SampleBuffer> src, std::int32_t length, std::int32_t to, double position,
                                        double step)
{
    // Chooses the path by what the source holds: without a float array it is read through its
    // slice's 16-bit samples, and the position is passed on unchanged.
    if (!src->samples)
        return ResampleFromInt16(src->GetInt16Samples(), length, to, position, step);
    // ResampleFrom counts positions from the start of the array, the caller from the start of the
    // source window. With a window at 16384, position 10.5 becomes 16394.5 on the way in, and the
    // offset is taken off the returned position again.
    double windowStart = static_cast<double>(src->offset);
    return ResampleFrom(src->samples, length, to, position + windowStart, step) - windowStart;
}

// ---- Other operations -----------------------------------------------------------------

void SampleBuffer::Clear(std::int32_t from, std::int32_t length)
{
    Floats& s = *samples;
    std::int64_t at = std::int64_t{offset} + from;
    std::int32_t n = InRange(at, 1, length, s.Length());
    if (n > 0)
        std::fill_n(s.Data() + at, n, 0.0f);
    FinishChecked(n, length);
}

void SampleBuffer::ClearAll()
{
    // get_Count is the allocated length in a pooled buffer, so the unused rest of a chunk is not
    // cleared.
    Clear(0, get_Count());
}

void SampleBuffer::Reverse(std::int32_t from, std::int32_t length)
{
    Floats& s = *samples;
    std::int64_t at = std::int64_t{offset} + from;
    if (length <= 0)
        return;
    // Unlike the copies, this checks the whole range first: reversing just the part that fits
    // would put samples in the wrong places, so an exception leaves the data untouched.
    if (InRange(at, 1, length, s.Length()) < length)
        RaiseIndexError();
    std::reverse(s.Data() + at, s.Data() + at + length);
}

void SampleBuffer::ReverseAll()
{
    Reverse(0, get_Count());
}

// Returns the window index of the first sample at or after from that no longer has the sign of the
// starting sample, or the window's count when there is none. For -0.2, -0.1, 0.3 from index 0 it
// returns 2 with rising set to true.
std::int32_t SampleBuffer::NextZeroCrossing(std::int32_t from, bool& rising)
{
    Floats& s = *samples;
    // The search stops at the window's end, never in a neighbour's samples.
    std::int32_t count = get_Count();
    auto at = [&](std::int32_t index) { return FloatSample(s, std::int64_t{offset} + index); };
    std::int32_t index = from;
    float v = at(index);
    if (v < 0.0f)
    {
        // The count test must come first: it keeps at() from reading beyond the window.
        while (index < count && at(index) < 0.0f)
            ++index;
        // Set from the starting sign alone, so it is true even when the search ran to the end
        // without a crossing. Compare the returned index with the count before using it.
        rising = true;
    }
    else if (v > 0.0f)
    {
        while (index < count && at(index) > 0.0f)
            ++index;
        rising = false;
    }
    else
    {
        while (index < count && at(index) == 0.0f)
            ++index;
        // From a zero sample the direction depends on the first nonzero one: positive gives true,
        // negative gives false, and so does a window that stays at zero to its end.
        rising = index < count && at(index) > 0.0f;
    }
    return index;
}

bool SampleBuffer::IsWithinUnitRange()
{
    Floats& s = *samples;
    std::int32_t count = get_Count();
    std::int32_t n = InRange(offset, 1, count, s.Length());
    for (std::int32_t k = 0; k < n; ++k)
    {
        float v = s.Data()[offset + k];
        // Exactly 1.0 and -1.0 count as inside. The first sample outside ends the search with
        // false, so the range check below is reached only when no such sample was found.
        if (v > 1.0f || v < -1.0f)
            return false;
    }
    FinishChecked(n, count);
    return true;
}

}  // namespace Game

QUARN_DEFINE(Game::SliceView);
QUARN_DEFINE(Game::SampleBuffer);
