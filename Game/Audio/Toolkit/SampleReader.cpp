/*
 * Feeds blocks of a source buffer to a voice from one shared read position. ReadResampled steps
 * through the source by a fraction and keeps the fractional position, while Read copies whole
 * samples and leaves a whole position. Both fetch the source through a null check first, and the
 * reference taken in SetBuffer is given back by Dispose or the destructor.
 */
#include "Game/Audio/Toolkit/SampleReader.h"

#include <algorithm>
#include <cmath>

namespace Game
{

using quarn::Ref;

SampleReader::SampleReader(Ref<SampleBuffer> buffer)
{
    SetBuffer(buffer);
}

SampleReader::~SampleReader()
{
    // Dispose leaves source set, so the flag, not the pointer, tells whether the reference was
    // already given back.
    if (!disposed && source)
        source->Release();
}

void SampleReader::SetBuffer(Ref<SampleBuffer> buffer)
{
    position = 0.0;
    if (source)
        source->Release();
    source = buffer;
    if (source)
        source->Retain();
}

void SampleReader::set_Position(std::int32_t value)
{
    position = value;
    if (value >= get_Count())
        position = 0.0;
}

std::int32_t SampleReader::get_Count()
{
    return Source().get_Count();
}

SampleBuffer& SampleReader::Source()
{
    if (!source)
        quarn::Throw<quarn::NullReferenceException>();
    return *source;
}

void SampleReader::Dispose()
{
    if (disposed)
        return;
    disposed = true;
    if (source)
        source->Release();
}

std::int32_t SampleReader::ReadResampled(Ref<SampleBuffer> dst, std::int32_t n, std::int32_t to, bool& end, double step)
{
    const std::int32_t count = Source().get_Count();
    const double p = position;
    // A vanishing step would divide by zero below, and a start at the end
    // has nothing left to interpolate.
    if (!(std::fabs(step) >= kSmallestStep) || p >= count || n <= 0)
    {
        end = true;
        return 0;
    }
    const double sign = step > 0 ? 1.0 : -1.0;
    const double last = p + (n - 1) * step;
    // k is the outermost source index the block may touch: a fractional last position is moved one
    // further in the direction of travel. From 0 with step 1.5 and n 4, last is 4.5 and k is 5,
    // the right neighbour for interpolation.
    double k = std::trunc(last);
    if (last - k > 0)
        k += sign;
    // Truncation takes -0.5 to 0: any last position below 0 lies past the start.
    if (last < 0)
        k = -1;
    if (k >= 0 && k < count - 1)
    {
        dst->ResampleFromBuffer(source, n, to, p, step);
        position = last + step;
        return n;
    }
    // Past one end: what lies inside, counted so that no read index leaves
    // the window, and never more than asked for.
    const double inside = k < 0 ? 1.0 - std::trunc((p - 1.0) / step) : std::trunc((count - 1 - p) / step);
    // Clamped while still a double, because a tiny step can give a quotient too large for an
    // int32.
    const std::int32_t m = static_cast<std::int32_t>(std::clamp(inside, 0.0, double(n)));
    if (m > 0)
        dst->ResampleFromBuffer(source, m, to, p, step);
    end = true;
    return m;
}

std::int32_t SampleReader::Read(Ref<SampleBuffer> dst, std::int32_t n, std::int32_t to, bool reverse)
{
    const std::int32_t count = Source().get_Count();
    const std::int32_t e = static_cast<std::int32_t>(std::floor(position));
    if (e >= count || e < 0 || n <= 0)
        return 0;
    // Widened to 64 bits so that a large n cannot overflow the sum.
    std::int64_t f = reverse ? std::int64_t{e} - n : std::int64_t{e} + n;
    std::int32_t m = n;
    if (f < count)
    {
        if (f < 0)
        {
            m = e + 1;
            f = 0;
        }
    }
    else
    {
        // With count 100, position 90 and n 20, f is 110 and 10 samples are copied. The position
        // becomes 110, so the next Read returns 0.
        m = count - e;
    }
    if (reverse)
    {
        Copy(dst, std::int32_t(f), m, to);
        // Turned round in the destination, which leaves the shared source untouched. From position
        // 50 with n 20, samples 30 to 49 are copied, 49 comes first and the position becomes 30.
        dst->Reverse(to, m);
    }
    else
    {
        Copy(dst, e, m, to);
    }
    position = double(f);
    return m;
}

void SampleReader::Copy(const Ref<SampleBuffer>& dst, std::int32_t from, std::int32_t m, std::int32_t to)
{
    // Without float samples the 16-bit data is read instead; its index counts from the start of
    // the array, so the window's offset is added.
    if (source->get_Samples())
        source->CopyToBuffer(dst, to, from, m);
    else
        dst->CopyFromInt16(source->GetInt16Samples(), to, source->get_Offset() + from, m);
}

}  // namespace Game

QUARN_DEFINE(Game::SampleReader);
