#include "Runtime/CoreServices/Modules/ModuleStatic.h"

#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace
{
void CopyName(char (&target)[ModuleStaticBase::kNameCapacity], const char* name)
{
    if (name == nullptr)
        name = "";
    size_t length = strnlen(name, ModuleStaticBase::kNameCapacity - 1);
    std::memcpy(target, name, length);
    target[length] = '\0';
}
}  // namespace

ModuleStaticBase::ModuleStaticBase(MemoryLabel label, size_t alignment, size_t size, Construct construct,
                                   Destruct destruct)
    : m_Label(label), m_Alignment(alignment), m_Size(size), m_Construct(construct), m_Destruct(destruct)
{
}

void ModuleStaticBase::SetUp(const char* firstName, const char* secondName, ModuleStaticMode mode, int32_t order,
                             StaticInitCleanupRegistry& registry)
{
    CopyName(m_FirstName, firstName);
    CopyName(m_SecondName, secondName);
    if (mode == ModuleStaticMode::Immediate)
    {
        CreateRoutine(this);
        registry.AddEntry(nullptr, &DestroyRoutine, order, this);
    }
    else
    {
        registry.AddEntry(&CreateRoutine, &DestroyRoutine, order, this);
    }
}

void ModuleStaticBase::CreateRoutine(void* userData)
{
    ModuleStaticBase& holder = *static_cast<ModuleStaticBase*>(userData);
    if (holder.m_Object != nullptr)
        return;
    void* memory = AllocateMemory(holder.m_Size, holder.m_Alignment, holder.m_Label, 0, __FILE__, __LINE__);
    holder.m_Construct(memory);
    holder.m_Object = memory;
}

void ModuleStaticBase::DestroyRoutine(void* userData)
{
    ModuleStaticBase& holder = *static_cast<ModuleStaticBase*>(userData);
    void* object = holder.m_Object;
    if (object == nullptr)
        return;
    holder.m_Object = nullptr;
    holder.m_Destruct(object);
    FreeMemory(object, holder.m_Label);
}
