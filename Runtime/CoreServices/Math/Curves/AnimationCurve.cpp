/*
 * Edits a curve's time-sorted keys and turns a time into a value by cubic interpolation between
 * the two keys around it. The cached path first tries the cubic left by an earlier call; on a miss
 * it wraps the time, finds the segment starting from the cached index and stores that segment's
 * cubic. Ping-pong times take a second path that works out each value directly and stores nothing.
 * The searches rely on the key order, and every edit here drops the curve's own cached cubic,
 * which would otherwise keep answering for the old keys.
 */
#include "Runtime/CoreServices/Math/Curves/AnimationCurve.h"

#include <algorithm>
#include <cmath>

#include "Runtime/CoreServices/Logging/LogAssert.h"

// Sections: key editing; wrap modes; segment search and cache; evaluation.

namespace
{
bool IsStep(const Keyframe& left, const Keyframe& right)
{
    // An infinity of either sign on either side is enough. Both evaluation paths ask this before
    // using the slopes, which would turn the polynomial into infinities or NaN.
    return std::isinf(left.outSlope) || std::isinf(right.inSlope);
}

float EvaluateCache(const AnimationCurve::Cache& cache, float time)
{
    // There is no range check: the caller has just tested or filled the cache for this time.
    const float u = time - cache.startTime;
    const float* k = cache.coefficients;
    return ((k[0] * u + k[1]) * u + k[2]) * u + k[3];
}

void FillConstantCache(AnimationCurve::Cache& cache, int32_t index, float startTime, float endTime, float value)
{
    cache.index = index;
    cache.startTime = startTime;
    cache.endTime = endTime;
    // With the three higher coefficients at 0 the cubic is a constant, so clamped ranges and steps
    // are read back through EvaluateCache like other segments.
    cache.coefficients[0] = 0.0f;
    cache.coefficients[1] = 0.0f;
    cache.coefficients[2] = 0.0f;
    cache.coefficients[3] = value;
}

bool KeyTimeLess(const Keyframe& a, const Keyframe& b)
{
    return a.time < b.time;
}
}  // namespace

// --- Key editing -------------------------------------------------------------------

int AnimationCurve::AddKey(const Keyframe& key)
{
    InvalidateCache();
    auto position = std::lower_bound(m_Curve.begin(), m_Curve.end(), key, KeyTimeLess);
    // lower_bound stops at the first key not earlier than the new one, so an equal time can only
    // be here. The negated test also refuses a NaN time once the curve has keys.
    if (position != m_Curve.end() && !(key.time < position->time))
        return -1;
    position = m_Curve.insert(position, key);
    return int(position - m_Curve.begin());
}

void AnimationCurve::Assign(const Keyframe* begin, const Keyframe* end)
{
    m_Curve.assign(begin, end);
    // Unlike AddKey, this keeps keys of equal time.
    std::stable_sort(m_Curve.begin(), m_Curve.end(), KeyTimeLess);
    InvalidateCache();
}

void AnimationCurve::RemoveKeys(int first, int last)
{
    AssertMsg(first >= 0 && first <= last && last <= GetKeyCount(), "AnimationCurve::RemoveKeys: invalid key range");
    // first is limited before last because it is the lower bound for last: on five keys, (-2, 3)
    // becomes (0, 3).
    first = std::clamp(first, 0, GetKeyCount());
    last = std::clamp(last, first, GetKeyCount());
    m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
    InvalidateCache();
}

void AnimationCurve::RemoveNonFiniteKeys()
{
    // Slopes are not tested, because an infinite slope is meaningful: it marks a step.
    auto nonFinite = [](const Keyframe& key) { return !std::isfinite(key.time) || !std::isfinite(key.value); };
    m_Curve.erase(std::remove_if(m_Curve.begin(), m_Curve.end(), nonFinite), m_Curve.end());
    InvalidateCache();
}

void AnimationCurve::ScaleTime(float factor)
{
    // A slope is value per time, so stretching time by 2 turns a slope of 3 into 1.5. The factor
    // must be above 0: the slopes are divided by it and nothing sorts the keys again.
    for (Keyframe& key : m_Curve)
    {
        key.time *= factor;
        key.inSlope /= factor;
        key.outSlope /= factor;
    }
    InvalidateCache();
}

void AnimationCurve::InvalidateCache()
{
    // Caches owned by callers are out of reach here; their owners must reset them after a change
    // to the curve.
    m_Cache.Reset();
    m_ClampCache.Reset();
}

// --- Wrap modes ----------------------------------------------------------------------

void AnimationCurve::SetPreInfinity(CurveWrapMode mode)
{
    m_PreInfinity = mode;
    InvalidateCache();
}

void AnimationCurve::SetPostInfinity(CurveWrapMode mode)
{
    // A cached clamp range runs to infinity and would go on hiding the new mode.
    m_PostInfinity = mode;
    InvalidateCache();
}

// --- Segment search and cache -----------------------------------------------------------

// The segment [left, right] that holds `time`, starting from the hinted
// segment and looking at most three keys either way before falling back to a
// binary search. Both indices are always valid keys of a non-empty curve.
AnimationCurve::SegmentKeys AnimationCurve::FindIndexForSampling(float time, int hint) const
{
    const int count = GetKeyCount();
    // A hint from a caller's cache may be older than the last key removal, so it is checked
    // against the current count.
    if (hint >= 0 && hint < count)
    {
        int left = -1;
        if (m_Curve[hint].time < time)
        {
            // With key times 0, 1, 2, 3, hint 0 and time 1.5, key 2 is the first later one, so
            // left is 1. The strict test puts a time equal to a key into the segment starting
            // there.
            for (int i = 0; i < 3 && hint + 1 + i < count; ++i)
                if (time < m_Curve[hint + 1 + i].time)
                {
                    left = hint + i;
                    break;
                }
        }
        else
        {
            for (int i = 0; i < 3 && hint - i >= 0; ++i)
                if (m_Curve[hint - i].time <= time)
                {
                    left = hint - i;
                    break;
                }
        }
        if (left >= 0)
            return {left, std::min(left + 1, count - 1)};
    }

    const auto after = std::upper_bound(m_Curve.begin(), m_Curve.end(), Keyframe(time, 0.0f), KeyTimeLess);
    // k is the first key later than the time. At or after the last key it equals the count, and
    // both indices become the last key.
    const int k = int(after - m_Curve.begin());
    // Before the first key (reachable only through rounding) use the first.
    return {std::max(k - 1, 0), std::min(k, count - 1)};
}

void AnimationCurve::CalculateCacheData(Cache& cache, SegmentKeys keys, float offset) const
{
    const Keyframe& left = m_Curve[keys.left];
    const Keyframe& right = m_Curve[keys.right];
    cache.index = keys.left;
    // The range is stored in unwrapped time, so the next call can compare its own time with it
    // directly.
    cache.startTime = left.time + offset;
    cache.endTime = right.time + offset;

    if (IsStep(left, right))
    {
        FillConstantCache(cache, keys.left, cache.startTime, cache.endTime, left.value);
        return;
    }

    // Keys closer than this would blow the coefficients up.
    const float dx = std::max(right.time - left.time, 0.0001f);
    const float dy = right.value - left.value;
    const float m1 = left.outSlope;
    const float m2 = right.inSlope;
    const float dx2 = dx * dx;
    // The powers are of time since the left key, not of a 0 to 1 fraction, hence the divisions.
    // With dx = 2, dy = 4 and flat slopes the first two are -1 and 3, and u = 2 gives -8 + 12 = 4,
    // the full rise.
    cache.coefficients[0] = (m1 * dx + m2 * dx - 2.0f * dy) / (dx2 * dx);
    cache.coefficients[1] = (3.0f * dy - 2.0f * m1 * dx - m2 * dx) / dx2;
    cache.coefficients[2] = m1;
    cache.coefficients[3] = left.value;
}

// --- Evaluation ----------------------------------------------------------------------------

float AnimationCurve::Evaluate(float time, Cache* cache)
{
    return Evaluate(time, cache ? *cache : m_Cache);
}

float AnimationCurve::Evaluate(float t, Cache& cache) const
{
    const int count = GetKeyCount();
    if (count == 1)
        return m_Curve[0].value;
    if (cache.startTime <= t && t < cache.endTime)
        return EvaluateCache(cache, t);
    if (count == 0)
        return 0.0f;

    const float begin = m_Curve[0].time;
    const float end = m_Curve[count - 1].time;
    if (!std::isfinite(begin) || !std::isfinite(end))
        return 0.0f;

    // With keys from 0 to 2, repeat mode and t = 5, wrapped is 5 - 2 x 2 = 1. The offset is then
    // 4, so a segment from 1 to 2 is cached for times 5 to 6.
    const float length = end - begin;
    // Keys all at one time leave no range to wrap into.
    float wrapped = length > 0.0f ? begin + (t - begin) - length * std::floor((t - begin) / length) : begin;

    if (t < begin)
    {
        switch (m_PreInfinity)
        {
        case CurveWrapMode::kRepeat:
            CalculateCacheData(cache, FindIndexForSampling(wrapped, cache.index), t - wrapped);
            break;
        case CurveWrapMode::kClamp: FillConstantCache(cache, 0, t - 1000.0f, begin, m_Curve[0].value); break;
        // Ping-pong runs every other pass backwards, which a shifted start time cannot express, so
        // the cache is left as it was and only lends its index.
        default: return EvaluateUncached(t, cache.index);
        }
    }
    else if (t >= end)
    {
        // The last key's own time already counts as past the range here: with keys from 0 to 2,
        // repeat maps t = 2 to 0.
        switch (m_PostInfinity)
        {
        case CurveWrapMode::kRepeat:
            // Written to keep a NaN inside [begin, end].
            if (!(wrapped >= begin))
                wrapped = begin;
            if (wrapped > end)
                wrapped = end;
            CalculateCacheData(cache, FindIndexForSampling(wrapped, cache.index), t - wrapped);
            break;
        case CurveWrapMode::kClamp: FillConstantCache(cache, count - 1, end, INFINITY, m_Curve[count - 1].value); break;
        default: return EvaluateUncached(t, cache.index);
        }
    }
    else
    {
        CalculateCacheData(cache, FindIndexForSampling(t, cache.index), 0.0f);
    }
    return EvaluateCache(cache, t);
}

float AnimationCurve::EvaluateWithoutCache(float time) const
{
    // The index is read but not moved on, so times far from it cost a binary search.
    return EvaluateUncached(time, m_Cache.index);
}

// Maps a time outside the keys' range back into it by the wrap mode of its
// side; times inside (the last key's time included) stay.
float AnimationCurve::WrapTime(float t) const
{
    const float begin = m_Curve[0].time;
    const float end = m_Curve[m_Curve.size() - 1].time;
    CurveWrapMode mode;
    if (t < begin)
        mode = m_PreInfinity;
    else if (t > end)
        mode = m_PostInfinity;
    else
        return t;

    const float length = end - begin;
    const float c = t - begin;
    // A zero length would be a divisor below, so it clamps whatever the mode.
    if (mode == CurveWrapMode::kClamp || !(length > 0.0f))
        return t < begin ? begin : end;
    if (mode == CurveWrapMode::kRepeat)
        return begin + c - length * std::floor(c / length);
    // One period is there and back, twice the length. With keys from 0 to 2, t = 2.5 gives
    // mirrored = 0.5 and maps to 1.5.
    const float mirrored = c - 2.0f * length * std::floor(c / (2.0f * length)) - length;
    return begin + (length - std::fabs(mirrored));
}

float AnimationCurve::EvaluateUncached(float t, int hint) const
{
    const int count = GetKeyCount();
    if (count == 0)
        return 0.0f;
    if (count == 1)
        return m_Curve[0].value;
    if (!std::isfinite(m_Curve[0].time) || !std::isfinite(m_Curve[count - 1].time))
        return 0.0f;

    const float mapped = WrapTime(t);
    const SegmentKeys keys = FindIndexForSampling(mapped, hint);
    const Keyframe& left = m_Curve[keys.left];
    const Keyframe& right = m_Curve[keys.right];
    if (IsStep(left, right))
        return left.value;

    const float dx = right.time - left.time;
    float u = 0.0f, m1 = 0.0f, m2 = 0.0f;
    // At the last key's time both keys are the same; u stays 0 and the sum below is the left
    // value.
    if (dx != 0.0f)
    {
        // Here u is a fraction of the segment, so the slopes are scaled by dx to match. Values 0
        // and 4 with flat slopes give 4 x (0.75 - 0.25) = 2 at u = 0.5.
        u = (mapped - left.time) / dx;
        m1 = dx * left.outSlope;
        m2 = dx * right.inSlope;
    }
    const float u2 = u * u;
    const float u3 = u2 * u;
    return left.value * (2.0f * u3 - 3.0f * u2 + 1.0f) + m1 * (u3 - 2.0f * u2 + u) + m2 * (u3 - u2) +
           right.value * (3.0f * u2 - 2.0f * u3);
}
