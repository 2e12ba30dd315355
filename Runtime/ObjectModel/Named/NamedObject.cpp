#include "Runtime/ObjectModel/Named/NamedObject.h"

#include <cstring>

OMBRA_BIND_ABSTRACT_OBJECT_CLASS(NamedObject, nullptr, nullptr, nullptr);

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    if (std::strcmp(name, m_Name.c_str()) != 0)
        m_Name.Assign(name, GetMemoryLabel());
}
