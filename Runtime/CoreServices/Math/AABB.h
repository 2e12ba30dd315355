#pragma once
// `AABB`: an axis-aligned bounding box stored as centre and half-size
// (`m_Center`, `m_Extent`), 24 bytes. A box with a negative extent is empty:
// `Encapsulate` into it starts a new box.

#include "Runtime/CoreServices/Math/Vector3.h"

struct AABB
{
    Vector3f m_Center;
    Vector3f m_Extent;

    constexpr AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    static AABB FromMinMax(const Vector3f& min, const Vector3f& max)
    {
        return AABB((min + max) * 0.5f, (max - min) * 0.5f);
    }

    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }
    Vector3f GetSize() const { return m_Extent * 2.0f; }
    bool IsEmpty() const { return m_Extent.x < 0.0f || m_Extent.y < 0.0f || m_Extent.z < 0.0f; }
    bool IsFinite() const { return ::IsFinite(m_Center) && ::IsFinite(m_Extent); }

    bool Contains(const Vector3f& point) const
    {
        const Vector3f d = Abs(point - m_Center);
        return d.x <= m_Extent.x && d.y <= m_Extent.y && d.z <= m_Extent.z;
    }

    void Encapsulate(const Vector3f& point)
    {
        if (IsEmpty())
        {
            *this = AABB(point, Vector3f::zero);
            return;
        }
        *this = FromMinMax(Min(GetMin(), point), Max(GetMax(), point));
    }

    void Expand(float amount) { m_Extent += Vector3f(amount, amount, amount); }

    constexpr bool operator==(const AABB& b) const { return m_Center == b.m_Center && m_Extent == b.m_Extent; }

    static const AABB zero;
    // An empty box: the start for Encapsulate.
    static const AABB empty;
};

inline constexpr AABB AABB::zero{};
inline constexpr AABB AABB::empty{Vector3f::zero, Vector3f(-1.0f, -1.0f, -1.0f)};

static_assert(sizeof(AABB) == 24);
