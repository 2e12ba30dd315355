#pragma once
// StaticObjectHolder: one engine-allocated object of a fixed type that a
// module's static initialiser sets up in the start-up registry
// (StaticInitCleanupRegistry).
//
// Contract:
// - SetUp copies the two names (null counts as empty; a longer name is cut
//   to 31 characters, the last byte of each buffer stays 0); with `lazy`
//   false it creates the object at once. It registers, with the order, the
//   holder's create as init function (only when lazy; none otherwise) and
//   its destroy as clean-up, the holder as user data.
// - Create does nothing while an object exists; otherwise it allocates one
//   with the label and alignment and constructs it (its initial values).
// - Destroy destroys and frees the object with the label and clears the
//   pointer; nothing happens without one.
// - Main thread (the registry runs on it).

#include <cstddef>
#include <cstdint>
#include <new>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"

// The untyped part: names, label, alignment, registration.
class StaticObjectHolderBase
{
public:
    static constexpr size_t kNameSize = 32;

    constexpr StaticObjectHolderBase(MemoryLabel label, size_t alignment) : m_Label(label), m_Alignment(alignment) {}

    bool HasObject() const { return m_Object != nullptr; }
    MemoryLabel GetLabel() const { return m_Label; }
    size_t GetAlignment() const { return m_Alignment; }
    const char* GetAreaName() const { return m_AreaName; }
    const char* GetObjectName() const { return m_ObjectName; }

protected:
    using Constructor = void* (*)(void* memory);
    using Destructor = void (*)(void* object);

    // Copies the names, creates now unless lazy, and registers.
    // `self` is the holder as its create and destroy functions take it.
    void SetUpHolder(void* self, const char* areaName, const char* objectName, bool lazy, int32_t order,
                     StaticInitCleanupRegistry::Function create, StaticInitCleanupRegistry::Function destroy,
                     StaticInitCleanupRegistry& registry);
    void CreateObject(size_t size, Constructor construct);
    void DestroyObject(Destructor destruct);
    static void CopyName(char (&buffer)[kNameSize], const char* name);

    void* m_Object = nullptr;
    MemoryLabel m_Label;
    size_t m_Alignment;
    char m_AreaName[kNameSize] = {};
    char m_ObjectName[kNameSize] = {};
};

template <class T>
class StaticObjectHolder final : public StaticObjectHolderBase
{
public:
    constexpr StaticObjectHolder(MemoryLabel label, size_t alignment) : StaticObjectHolderBase(label, alignment) {}

    // Registers in the process-wide registry unless another is given (tests).
    void SetUp(const char* areaName, const char* objectName, bool lazy, int32_t order,
               StaticInitCleanupRegistry& registry = StaticInitCleanupRegistry::Get())
    {
        SetUpHolder(this, areaName, objectName, lazy, order, &CreateEntry, &DestroyEntry, registry);
    }
    void Create() { CreateObject(sizeof(T), &Construct); }
    void Destroy() { DestroyObject(&Destruct); }
    T* Get() const { return static_cast<T*>(m_Object); }

private:
    static void* Construct(void* memory) { return new (memory) T(); }
    static void Destruct(void* object) { static_cast<T*>(object)->~T(); }
    static void CreateEntry(void* holder) { static_cast<StaticObjectHolder*>(holder)->Create(); }
    static void DestroyEntry(void* holder) { static_cast<StaticObjectHolder*>(holder)->Destroy(); }
};
