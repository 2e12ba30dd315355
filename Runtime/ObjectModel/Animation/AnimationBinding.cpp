/*
 * Keeps float properties in a table in registration order and uses each one's index as its bound
 * attribute. GenerateBinding searches by path once; reads and writes then index the table
 * directly. Entries are only appended, so indices already handed out stay valid.
 */
#include "Runtime/ObjectModel/Animation/AnimationBinding.h"

#include <cstring>

void GenericPropertyBinding::Register(const char* path, Getter getter, Setter setter)
{
    // Only the path pointer is kept, so the text must outlive the binding.
    m_Properties.push_back({path, getter, setter});
}

float GenericPropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    if (bound.target == nullptr || bound.attribute >= m_Properties.size())
        return 0.0f;
    return m_Properties[bound.attribute].getter(*bound.target);
}

void GenericPropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    if (bound.target == nullptr || bound.attribute >= m_Properties.size())
        return;
    m_Properties[bound.attribute].setter(*bound.target, value);
}

bool GenericPropertyBinding::GenerateBinding(const core::string& attribute, bool referenceCurve,
                                             uint32_t& boundAttribute) const
{
    if (referenceCurve)
        return false;
    // The first match wins when a path was registered twice.
    for (size_t index = 0; index < m_Properties.size(); ++index)
        if (std::strcmp(attribute.c_str(), m_Properties[index].path) == 0)
        {
            boundAttribute = uint32_t(index);
            return true;
        }
    return false;
}

AnimationValueType GenericPropertyBinding::GetBoundType(uint32_t boundAttribute, uint32_t& attribute) const
{
    attribute = boundAttribute;
    return boundAttribute < m_Properties.size() ? kAnimationValueFloat : kAnimationValueNone;
}
