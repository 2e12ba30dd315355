#pragma once
// SampleReader: plays a source SampleBuffer (a float window or a bank slice)
// into destination buffers one block at a time, from a read position that
// may be fractional, forward or reversed, resampled or sample by sample.
//
// Contract:
// - The reader retains its source while it holds it (SetBuffer releases the
//   old one and retains the new one) and releases it once, in Dispose or,
//   when Dispose never ran, in its finaliser on the main thread.
// - Positions are in source samples relative to the window. Setting a
//   position at or past Count sets 0.
// - ReadResampled writes n samples at step s, interpolating linearly, and
//   moves the position past them; a read that would run past either end of
//   the source writes only what lies inside, sets `end` and leaves the
//   position where it was. A step below 1e-6 in magnitude (or not a number)
//   and a position at or past Count write nothing and set `end`.
// - Read copies n whole samples from the truncated position, forward or in
//   reverse (the samples below the position, written last to first), and
//   moves the position by n; at either end it copies what is left. A forward
//   read that reaches the end leaves the position past it: the caller ends
//   the voice. A position at or past Count copies nothing.
// - A null source raises NullReferenceException on any read. The reads run
//   on the audio thread and allocate nothing; a bank slice whose samples are
//   not loaded is decoded by the slice.

#include <cstdint>

#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class SampleReader final : public quarn::Object
{
public:
    static constexpr double kSmallestStep = 1e-6;

    explicit SampleReader(quarn::Ref<SampleBuffer> buffer);
    ~SampleReader();

    void SetBuffer(quarn::Ref<SampleBuffer> buffer);
    quarn::Ref<SampleBuffer> get_Buffer() const { return source; }
    std::int32_t get_Position() const { return static_cast<std::int32_t>(position); }
    double get_ExactPosition() const { return position; }
    void set_Position(std::int32_t value);
    std::int32_t get_Count();

    // Returns the number of samples written to dst[to..].
    std::int32_t ReadResampled(quarn::Ref<SampleBuffer> dst, std::int32_t n, std::int32_t to, bool& end, double step);
    std::int32_t Read(quarn::Ref<SampleBuffer> dst, std::int32_t n, std::int32_t to, bool reverse);

    void Dispose();
    bool get_Disposed() const { return disposed; }

    quarn::Ref<SampleBuffer> source;
    double position = 0.0;
    bool disposed = false;

    QUARN_CLASS("Game", SampleReader, quarn::Object)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(source, FieldFlags::Private);
        QUARN_FIELD(position, FieldFlags::Private);
        QUARN_FIELD(disposed, FieldFlags::Private);
        QUARN_METHOD(SetBuffer);
        QUARN_METHOD(get_Buffer);
        QUARN_METHOD(get_Position);
        QUARN_METHOD(get_ExactPosition);
        QUARN_METHOD(set_Position);
        QUARN_METHOD(get_Count);
        QUARN_METHOD(Read);
        QUARN_METHOD(Dispose);
        QUARN_METHOD(get_Disposed);
    }

private:
    // m samples from the source's window index `from` to dst[to..].
    void Copy(const quarn::Ref<SampleBuffer>& dst, std::int32_t from, std::int32_t m, std::int32_t to);
    SampleBuffer& Source();
};

}  // namespace Game
