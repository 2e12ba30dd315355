// Transform::CheckConsistency: the repair of a loaded transform before its
// hierarchy is built. Stored values that would poison every world-space
// computation are cleared, and the father/children links are made to agree
// (each child listed once, only by its own father). RepairLoadedTransformLinks
// does the link part for a whole load at once, loops of fathers included,
// before anything walks the hierarchy.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace
{
constexpr float kMinimumRotationLength = 1e-5f;

// Infinite and NaN values (all exponent bits set) become 0.
void ClearNonFinite(float& value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    if ((bits & 0x7F800000u) == 0x7F800000u)
        value = 0.0f;
}

Quaternionf NormalizeLoadedRotation(const Quaternionf& q)
{
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length < kMinimumRotationLength)
        return Quaternionf::identity;
    return Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
}

bool Contains(const Transform::TransformComList& list, const Transform* transform)
{
    for (const Transform* entry : list)
    {
        if (entry == transform)
            return true;
    }
    return false;
}
}  // namespace

void Transform::CheckConsistency()
{
    Super::CheckConsistency();

    float* values[] = {&m_LocalRotation.x, &m_LocalRotation.y, &m_LocalRotation.z, &m_LocalRotation.w,
                       &m_LocalPosition.x, &m_LocalPosition.y, &m_LocalPosition.z, &m_LocalScale.x,
                       &m_LocalScale.y,    &m_LocalScale.z};
    for (float* value : values)
        ClearNonFinite(*value);
    m_LocalRotation = NormalizeLoadedRotation(m_LocalRotation);
    RepairLinks();
}

void Transform::RepairLinks()
{
    if (m_Father != nullptr && !Contains(m_Father->m_Children, this))
        m_Father->m_Children.push_back(this);

    // After each repair the same position is looked at again.
    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i];
        if (child == nullptr)
        {
            ErrorStringObject("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        if (child->m_Father != this)
        {
            m_Children.erase(m_Children.begin() + i);
            ErrorStringObject("CheckConsistency: Transform child has another parent", child->GetInstanceID());
            continue;
        }
        bool removedDuplicate = false;
        for (size_t j = i + 1; j < m_Children.size();)
        {
            if (m_Children[j] != child)
            {
                ++j;
                continue;
            }
            m_Children.erase(m_Children.begin() + j);
            removedDuplicate = true;
        }
        if (removedDuplicate)
        {
            ErrorStringObject("CheckConsistency: Transform child is linked multiple times to parent; removed "
                              "extraneous links from parent",
                              child->GetInstanceID());
        }
        ++i;
    }
}

void Transform::CutFromFather()
{
    Transform* father = m_Father;
    m_Father = nullptr;
    TransformComList& siblings = father->m_Children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
}

void RepairLoadedTransformLinks(Transform* const* transforms, size_t count)
{
    // Every father chain is walked once: a transform whose chain was seen to
    // end is never walked again, so the pass is linear in the number of
    // transforms, however deep or looped the chains are.
    enum class Walk : uint8_t
    {
        OnCurrentChain,
        Ends,
    };
    std::unordered_map<const Transform*, Walk> seen;
    seen.reserve(count);
    std::vector<Transform*> chain;
    for (size_t i = 0; i < count; ++i)
    {
        chain.clear();
        Transform* at = transforms[i];
        while (at != nullptr)
        {
            auto [entry, isNew] = seen.try_emplace(at, Walk::OnCurrentChain);
            if (!isNew && entry->second == Walk::Ends)
                break;
            if (!isNew)
            {
                // The chain came back to itself: the last transform walked
                // closes the loop and becomes a root.
                Transform* closing = chain.back();
                ErrorStringObjectFormat(closing->GetInstanceID(),
                                        "CheckConsistency: Transform of '%s' is its own ancestor; it is made a root",
                                        closing->GetName());
                closing->CutFromFather();
                break;
            }
            chain.push_back(at);
            at = at->m_Father;
        }
        for (Transform* walked : chain)
            seen[walked] = Walk::Ends;
    }
    for (size_t i = 0; i < count; ++i)
        transforms[i]->RepairLinks();
}
