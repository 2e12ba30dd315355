#pragma once
// ModuleStatic<T>: holder of one process-wide object of a module, created and
// destroyed through the static initialisation registry.
//
//     static ModuleStatic<ConnectAppInfo> s_AppInfo(kMemManager, 16, "", "",
//                                                   ModuleStaticMode::AtStartup, 0);
//     ... s_AppInfo.Get() ...
//
// Contract:
// - Declare holders as static objects. Mode Immediate creates the object in
//   the holder's constructor; mode AtStartup registers the creation with the
//   registry at the given order, so the object exists once the registry's
//   init pass ran. Either way the destruction is registered, so the clean-up
//   pass destroys the object and leaves Get() null.
// - The object is allocated with the holder's label and alignment and built
//   with T's default constructor. Creation and destruction run on the main
//   thread (from the registry's passes); Get() is a plain read.
// - Names are kept for diagnostics, at most 31 characters each.

#include <cstddef>
#include <cstdint>
#include <new>

#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"

enum class ModuleStaticMode : int
{
    Immediate = 0,  // created at once
    AtStartup = 1,  // created by the registry's init pass
};

class ModuleStaticBase
{
public:
    static constexpr size_t kNameCapacity = 32;  // 31 characters and a terminator

    ModuleStaticBase(const ModuleStaticBase&) = delete;
    ModuleStaticBase& operator=(const ModuleStaticBase&) = delete;

    void* GetObject() const { return m_Object; }
    MemoryLabel GetLabel() const { return m_Label; }
    size_t GetAlignment() const { return m_Alignment; }
    const char* GetFirstName() const { return m_FirstName; }
    const char* GetSecondName() const { return m_SecondName; }

    // The registry's routines; user data is the holder.
    static void CreateRoutine(void* holder);
    static void DestroyRoutine(void* holder);

protected:
    using Construct = void (*)(void* memory);
    using Destruct = void (*)(void* object);

    ModuleStaticBase(MemoryLabel label, size_t alignment, size_t size, Construct construct, Destruct destruct);
    void SetUp(const char* firstName, const char* secondName, ModuleStaticMode mode, int32_t order,
               StaticInitCleanupRegistry& registry);

private:
    void* m_Object = nullptr;
    MemoryLabel m_Label;
    size_t m_Alignment;
    char m_FirstName[kNameCapacity] = {};
    char m_SecondName[kNameCapacity] = {};
    size_t m_Size;
    Construct m_Construct;
    Destruct m_Destruct;
};

template <class T>
class ModuleStatic : public ModuleStaticBase
{
public:
    ModuleStatic(MemoryLabel label, size_t alignment, const char* firstName, const char* secondName,
                 ModuleStaticMode mode, int32_t order,
                 StaticInitCleanupRegistry& registry = StaticInitCleanupRegistry::Get())
        : ModuleStaticBase(label, alignment < alignof(T) ? alignof(T) : alignment, sizeof(T), &ConstructObject,
                           &DestructObject)
    {
        SetUp(firstName, secondName, mode, order, registry);
    }

    T* Get() const { return static_cast<T*>(GetObject()); }
    T* operator->() const { return Get(); }

private:
    static void ConstructObject(void* memory) { new (memory) T(); }
    static void DestructObject(void* object) { static_cast<T*>(object)->~T(); }
};
