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

namespace
{
// Where a time falls among sorted key times: the two keys to blend and the
// weight of the second (first == second: that key alone).
struct KeySpan
{
    int first = 0;
    int second = 0;
    float weight = 0.0f;
};

KeySpan FindKeySpan(const uint16_t* times, int count, float time, bool blend)
{
    if (time <= Gradient::FractionToTime(times[0]))
        return {};
    for (int i = 1; i < count; ++i)
    {
        const float end = Gradient::FractionToTime(times[i]);
        if (time > end)
            continue;
        if (!blend)
            return {i, i, 0.0f};
        const float start = Gradient::FractionToTime(times[i - 1]);
        const float span = end - start;
        return {i - 1, i, span > 0.0f ? (time - start) / span : 1.0f};
    }
    return {count - 1, count - 1, 0.0f};
}
}  // namespace

ColorRGBA32 Gradient::Evaluate(float time) const
{
    time = Clamp01(time);
    const bool blend = m_Mode == 0;
    ColorRGBAf color(1.0f, 1.0f, 1.0f, 1.0f);
    // Stored counts are repaired on read; a count of 0 still must not index.
    if (const int colors = std::min<int>(m_NumColorKeys, kMaxKeys); colors > 0)
    {
        const KeySpan span = FindKeySpan(m_ColorTimes, colors, time, blend);
        const ColorRGBAf& a = m_Keys[span.first];
        const ColorRGBAf& b = m_Keys[span.second];
        color.r = a.r + (b.r - a.r) * span.weight;
        color.g = a.g + (b.g - a.g) * span.weight;
        color.b = a.b + (b.b - a.b) * span.weight;
    }
    if (const int alphas = std::min<int>(m_NumAlphaKeys, kMaxKeys); alphas > 0)
    {
        const KeySpan span = FindKeySpan(m_AlphaTimes, alphas, time, blend);
        color.a = m_Keys[span.first].a + (m_Keys[span.second].a - m_Keys[span.first].a) * span.weight;
    }
    return ColorRGBA32(NormalizedToByte(color.r), NormalizedToByte(color.g), NormalizedToByte(color.b),
                       NormalizedToByte(color.a));
}
