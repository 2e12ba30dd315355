/*
 * Does the untyped work behind the typed holder: set-up stores the names and registers create and
 * destroy callbacks, which come back through CreateObject and DestroyObject and work on the single
 * m_Object pointer.
 */
#include "Runtime/GI/Realtime/StaticObjectHolder.h"

#include <cstring>

void StaticObjectHolderBase::CopyName(char (&buffer)[kNameSize], const char* name)
{
    // strncpy writes no terminator for a name of 31 or more characters, so the zero left here in
    // the last byte ends it.
    std::memset(buffer, 0, sizeof(buffer));
    if (name != nullptr)
        std::strncpy(buffer, name, kNameSize - 1);
}

void StaticObjectHolderBase::SetUpHolder(void* self, const char* areaName, const char* objectName, bool lazy,
                                         int32_t order, StaticInitCleanupRegistry::Function create,
                                         StaticInitCleanupRegistry::Function destroy,
                                         StaticInitCleanupRegistry& registry)
{
    CopyName(m_AreaName, areaName);
    CopyName(m_ObjectName, objectName);
    if (!lazy)
        create(self);
    registry.AddEntry(lazy ? create : nullptr, destroy, order, self);
}

void StaticObjectHolderBase::CreateObject(size_t size, Constructor construct)
{
    if (m_Object != nullptr)
        return;
    void* memory = AllocateMemory(size, m_Alignment, m_Label, 0, __FILE__, __LINE__);
    // After a failed allocation m_Object stays null, so a later create tries again.
    if (memory != nullptr)
        m_Object = construct(memory);
}

void StaticObjectHolderBase::DestroyObject(Destructor destruct)
{
    if (m_Object == nullptr)
        return;
    destruct(m_Object);
    FreeMemory(m_Object, m_Label);
    m_Object = nullptr;
}
