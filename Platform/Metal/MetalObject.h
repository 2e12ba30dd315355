#pragma once
// The object model every Metal stand-in object shares: reference counts,
// autorelease pools, error objects and descriptor classes found by name.
//
// Contract:
// - An object is born with a count of one, owned by whoever made it ("new",
//   "alloc"/"init" and the New... methods hand out an owned object). Retain
//   adds an owner, Release drops one; the last Release deletes the object.
//   Counts are atomic: any thread may retain or release.
// - Autorelease hands an object to the innermost AutoreleasePool of the
//   calling thread, which releases it when the pool ends. Without a pool the
//   object is released at once and Autorelease returns null.
// - Ref<T> owns one count for the scope of a C++ value; use it wherever the
//   stand-in itself or a test keeps an object.
// - ClassNamed finds the descriptor classes by the names the framework gives
//   them ("MTLTextureDescriptor", ...); a class makes new, owned descriptors.

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

namespace metal
{

class MTLObject
{
public:
    MTLObject() = default;
    MTLObject(const MTLObject&) = delete;
    MTLObject& operator=(const MTLObject&) = delete;

    void Retain() const { m_RetainCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() const;
    // Adds the object to the calling thread's innermost pool; returns it.
    MTLObject* Autorelease();
    int RetainCount() const { return m_RetainCount.load(std::memory_order_relaxed); }

    const std::string& GetLabel() const { return m_Label; }
    void SetLabel(std::string label) { m_Label = std::move(label); }

protected:
    virtual ~MTLObject() = default;
    // Release, telling whether it was the last count (the object is gone:
    // the caller must not touch it again).
    bool ReleaseWasLast() const;

private:
    mutable std::atomic<int> m_RetainCount{1};
    std::string m_Label;
};

class MTLDevice;

// An object made by a device. It holds a count of its device, as the
// framework's objects do: the device lives while anything made from it lives,
// whatever order the owners release in (the device counts its live objects,
// so tests see a leak).
class MTLDeviceChild : public MTLObject
{
public:
    MTLDevice* GetDevice() const { return m_Device; }
    // The object's place in the order its device made objects (from 1).
    uint64_t GetCreationNumber() const { return m_CreationNumber; }

protected:
    explicit MTLDeviceChild(MTLDevice* device);
    ~MTLDeviceChild() override;

private:
    MTLDevice* m_Device;
    uint64_t m_CreationNumber = 0;
};

// Holds one count of an object. Adopt takes over a count the caller owns
// (the result of a New... call); the constructor from a raw pointer retains.
template <class T>
class Ref
{
public:
    Ref() = default;
    Ref(T* object) : m_Object(object)  // NOLINT: implicit on purpose, like a pointer
    {
        if (m_Object)
            m_Object->Retain();
    }
    static Ref Adopt(T* object)
    {
        Ref ref;
        ref.m_Object = object;
        return ref;
    }
    Ref(const Ref& other) : Ref(other.m_Object) {}
    Ref(Ref&& other) noexcept : m_Object(std::exchange(other.m_Object, nullptr)) {}
    Ref& operator=(Ref other) noexcept
    {
        std::swap(m_Object, other.m_Object);
        return *this;
    }
    ~Ref()
    {
        if (m_Object)
            m_Object->Release();
    }

    T* Get() const { return m_Object; }
    T* operator->() const { return m_Object; }
    T& operator*() const { return *m_Object; }
    explicit operator bool() const { return m_Object != nullptr; }
    // Gives up the count without releasing it.
    T* Leak() { return std::exchange(m_Object, nullptr); }

private:
    T* m_Object = nullptr;
};

// Releases the objects autoreleased on this thread while it lives. Pools
// nest; only the innermost one collects.
class AutoreleasePool
{
public:
    AutoreleasePool();
    ~AutoreleasePool();
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    // Objects waiting in the calling thread's innermost pool.
    static size_t PendingOnThisThread();

private:
    AutoreleasePool* m_Outer;
    size_t m_Start;
};

// An error object: a domain, a code and a description, as the framework
// returns through its error out-parameters.
class MTLError : public MTLObject
{
public:
    MTLError(std::string domain, int code, std::string description)
        : m_Domain(std::move(domain)), m_Code(code), m_Description(std::move(description))
    {
    }
    const std::string& GetDomain() const { return m_Domain; }
    int GetCode() const { return m_Code; }
    const std::string& GetLocalizedDescription() const { return m_Description; }

private:
    std::string m_Domain;
    int m_Code;
    std::string m_Description;
};

// Stores a new error into an optional out-parameter (the caller owns it, and
// must release it), or drops it when the caller passed none.
void SetError(MTLError** error, std::string domain, int code, std::string description);

// A descriptor class found by name; New makes an owned, default descriptor.
class MTLClass
{
public:
    using Factory = MTLObject* (*)();
    constexpr MTLClass(const char* name, Factory factory) : m_Name(name), m_Factory(factory) {}
    const char* GetName() const { return m_Name; }
    MTLObject* New() const { return m_Factory(); }

private:
    const char* m_Name;
    Factory m_Factory;
};

// The framework bundle's class lookup: null for a name it does not have.
const MTLClass* ClassNamed(const char* name);

}  // namespace metal
