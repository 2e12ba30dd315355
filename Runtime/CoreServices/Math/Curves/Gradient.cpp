#include "Runtime/CoreServices/Math/Curves/Gradient.h"

#include <algorithm>
#include <utility>

#include "Runtime/CoreServices/Logging/LogAssert.h"

namespace
{
// The number of keys a set-up takes: at most kMaxKeys, none without keys.
int UsableKeyCount(const void* keys, int count)
{
    return keys ? std::clamp(count, 0, Gradient::kMaxKeys) : 0;
}

// Access to one of the two key lists that share the slots: the colour list
// owns red, green and blue, the alpha list owns alpha.
struct ColorChannels
{
    static void Swap(ColorRGBAf& a, ColorRGBAf& b)
    {
        std::swap(a.r, b.r);
        std::swap(a.g, b.g);
        std::swap(a.b, b.b);
    }
    static void CopyFirstToSecond(ColorRGBAf* keys)
    {
        keys[1].r = keys[0].r;
        keys[1].g = keys[0].g;
        keys[1].b = keys[0].b;
    }
};

struct AlphaChannel
{
    static void Swap(ColorRGBAf& a, ColorRGBAf& b) { std::swap(a.a, b.a); }
    static void CopyFirstToSecond(ColorRGBAf* keys) { keys[1].a = keys[0].a; }
};

// Exchange sort: walk the pairs, swap a descending pair and step back one.
// Stable, so keys of equal time keep their order.
template <typename Channels>
void SortKeys(ColorRGBAf* keys, uint16_t* times, int count)
{
    int i = 0;
    while (i + 1 < count)
    {
        if (times[i] > times[i + 1])
        {
            std::swap(times[i], times[i + 1]);
            Channels::Swap(keys[i], keys[i + 1]);
            if (i > 0)
                --i;
        }
        else
        {
            ++i;
        }
    }
}

template <typename Channels>
void CompleteToTwoKeys(ColorRGBAf* keys, uint16_t* times, uint8_t& count)
{
    // A count read from damaged data may exceed the slots; never let a
    // reader index past them.
    if (count > Gradient::kMaxKeys)
        count = Gradient::kMaxKeys;
    if (count >= 2)
        return;
    count = 2;
    Channels::CopyFirstToSecond(keys);
    times[0] = 0;
    times[1] = 65535;
}
}  // namespace

Gradient::Gradient() : m_Keys{}, m_ColorTimes{}, m_AlphaTimes{}, m_NumColorKeys(2), m_NumAlphaKeys(2), m_Mode(0)
{
    m_Keys[0] = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_Keys[1] = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_ColorTimes[1] = 65535;
    m_AlphaTimes[1] = 65535;
}

uint16_t Gradient::TimeToFraction(float time)
{
    return uint16_t(Clamp01(time) * 65535.0f + 0.5f);
}

void Gradient::SetColorKeys(const ColorKey* keys, int count)
{
    AssertMsg(keys || count <= 0, "Gradient::SetColorKeys: keys is null but count is not 0");
    const int n = UsableKeyCount(keys, count);
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].r = keys[i].color.r;
        m_Keys[i].g = keys[i].color.g;
        m_Keys[i].b = keys[i].color.b;
        m_ColorTimes[i] = TimeToFraction(keys[i].time);
    }
    m_NumColorKeys = uint8_t(n);
    SortKeys<ColorChannels>(m_Keys, m_ColorTimes, n);
    ValidateColorKeys();
}

void Gradient::SetAlphaKeys(const AlphaKey* keys, int count)
{
    AssertMsg(keys || count <= 0, "Gradient::SetAlphaKeys: keys is null but count is not 0");
    const int n = UsableKeyCount(keys, count);
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].a = keys[i].alpha;
        m_AlphaTimes[i] = TimeToFraction(keys[i].time);
    }
    m_NumAlphaKeys = uint8_t(n);
    SortKeys<AlphaChannel>(m_Keys, m_AlphaTimes, n);
    ValidateAlphaKeys();
}

void Gradient::ValidateColorKeys()
{
    CompleteToTwoKeys<ColorChannels>(m_Keys, m_ColorTimes, m_NumColorKeys);
}

void Gradient::ValidateAlphaKeys()
{
    CompleteToTwoKeys<AlphaChannel>(m_Keys, m_AlphaTimes, m_NumAlphaKeys);
}

Gradient::ColorKey Gradient::GetColorKey(int index) const
{
    AssertMsg(index >= 0 && index < m_NumColorKeys, "Gradient::GetColorKey: index out of range");
    index = std::clamp(index, 0, kMaxKeys - 1);
    const ColorRGBAf& key = m_Keys[index];
    return ColorKey{ColorRGBAf(key.r, key.g, key.b, 1.0f), FractionToTime(m_ColorTimes[index])};
}

Gradient::AlphaKey Gradient::GetAlphaKey(int index) const
{
    AssertMsg(index >= 0 && index < m_NumAlphaKeys, "Gradient::GetAlphaKey: index out of range");
    index = std::clamp(index, 0, kMaxKeys - 1);
    return AlphaKey{m_Keys[index].a, FractionToTime(m_AlphaTimes[index])};
}

// --- evaluation ------------------------------------------------------------------------------

namespace
{
using LaneMask = int32_t __attribute__((vector_size(16)));

constexpr float kMinimumSpan = 0.00001f;

GradientLanes Splat(float value)
{
    return GradientLanes{value, value, value, value};
}

bool AnyLane(LaneMask mask)
{
    return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
}

bool EveryLane(LaneMask mask)
{
    return (mask[0] & mask[1] & mask[2] & mask[3]) != 0;
}

// T clamped to the list's first and last key times. Written so that a NaN
// lane becomes the first time (a comparison with NaN is false).
GradientLanes ClampToKeys(GradientLanes t, float first, float last)
{
    t = t > Splat(first) ? t : Splat(first);
    return t < Splat(last) ? t : Splat(last);
}

// Component access to the shared key slots: the colour list owns red, green
// and blue, the alpha list owns alpha.
struct ColorList
{
    static constexpr int kComponents = 3;
    static float Value(const ColorRGBAf& key, int component)
    {
        return component == 0 ? key.r : component == 1 ? key.g : key.b;
    }
};

struct AlphaList
{
    static constexpr int kComponents = 1;
    static float Value(const ColorRGBAf& key, int) { return key.a; }
};

// One key list of the gradient evaluated at four times. Each lane takes its
// value from the first segment (blend) or key (fixed) that reaches it and is
// not written again; the walk stops once every lane has its value. The key
// search moves on over keys that no remaining lane has reached yet.
template <class List, bool kBlend>
void EvaluateList(const ColorRGBAf* keys, const uint16_t* times, int count, GradientLanes t, GradientLanes* out)
{
    count = std::min(count, Gradient::kMaxKeys);
    if (count < 2)
        return;
    t = ClampToKeys(t * Splat(65535.0f), float(times[0]), float(times[count - 1]));
    LaneMask written = {0, 0, 0, 0};
    for (int k = kBlend ? 1 : 0; k < count && !EveryLane(written); ++k)
    {
        const LaneMask reach = (Splat(float(times[k])) >= t) & ~written;
        if (!AnyLane(reach))
            continue;
        written |= reach;
        if constexpr (kBlend)
        {
            const float span = std::max(float(times[k]) - float(times[k - 1]), kMinimumSpan);
            GradientLanes f = (t - Splat(float(times[k - 1]))) / Splat(span);
            f = f < Splat(1.0f) ? f : Splat(1.0f);
            for (int c = 0; c < List::kComponents; ++c)
            {
                const float from = List::Value(keys[k - 1], c);
                const GradientLanes value = Splat(from) + f * Splat(List::Value(keys[k], c) - from);
                out[c] = reach ? value : out[c];
            }
        }
        else
        {
            for (int c = 0; c < List::kComponents; ++c)
                out[c] = reach ? Splat(List::Value(keys[k], c)) : out[c];
        }
    }
}

template <bool kBlend>
GradientColors4 EvaluateLanes(const Gradient& gradient, GradientLanes times)
{
    GradientLanes lanes[4] = {Splat(1.0f), Splat(1.0f), Splat(1.0f), Splat(1.0f)};  // r, g, b, a
    EvaluateList<ColorList, kBlend>(gradient.m_Keys, gradient.m_ColorTimes, gradient.m_NumColorKeys, times, lanes);
    EvaluateList<AlphaList, kBlend>(gradient.m_Keys, gradient.m_AlphaTimes, gradient.m_NumAlphaKeys, times, lanes + 3);
    return GradientColors4{lanes[0], lanes[1], lanes[2], lanes[3]};
}

// Values not above 0 (NaN among them) become 0.
uint8_t LaneToByte(float value)
{
    return value > 0.0f ? uint8_t(std::min(value, 1.0f) * 255.0f + 0.5f) : 0;
}

ColorRGBA32 FirstLaneToBytes(const GradientColors4& colors)
{
    return ColorRGBA32(LaneToByte(colors.r[0]), LaneToByte(colors.g[0]), LaneToByte(colors.b[0]),
                       LaneToByte(colors.a[0]));
}
}  // namespace

GradientColors4 EvaluateGradientBlend4(const Gradient& gradient, GradientLanes times)
{
    return EvaluateLanes<true>(gradient, times);
}

GradientColors4 EvaluateGradientFixed4(const Gradient& gradient, GradientLanes times)
{
    return EvaluateLanes<false>(gradient, times);
}

ColorRGBA32 EvaluateGradientBlend(const Gradient& gradient, float time)
{
    return FirstLaneToBytes(EvaluateLanes<true>(gradient, Splat(time)));
}

ColorRGBA32 EvaluateGradientFixed(const Gradient& gradient, float time)
{
    return FirstLaneToBytes(EvaluateLanes<false>(gradient, Splat(time)));
}

ColorRGBA32 Gradient::Evaluate(float time) const
{
    return m_Mode == 0 ? EvaluateGradientBlend(*this, time) : EvaluateGradientFixed(*this, time);
}
