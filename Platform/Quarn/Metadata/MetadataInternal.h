#pragma once
// The runtime's own view of its metadata. Included by the runtime's .cpp files
// only; everyone else reads metadata through ScriptingRuntime.h.
//
// A class is created once (identity: names, parent, sizes) when its
// registration first runs, and described lazily (fields, methods, nested
// classes, interfaces, attributes) the first time anything asks for its
// members, so that classes that name each other in their fields never wait
// on each other. Images are assigned from the namespace claims when the
// registry is synchronised, which happens before every lookup by name.

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

#include "Platform/Quarn/Metadata/Registration.h"

namespace quarn
{

class DelegateBase;

class AttributeSet
{
public:
    void Add(AttributeSpec spec) { specs_.push_back(std::move(spec)); }
    bool Empty() const { return specs_.empty(); }
    // The attribute objects, created on first use and kept alive for good.
    const std::vector<Object*>& Objects() const;

private:
    std::vector<AttributeSpec> specs_;
    mutable std::once_flag created_;
    mutable std::vector<Object*> objects_;
};

class FieldInfo
{
public:
    std::string name;
    TypeInfo type{};
    Class* parent = nullptr;
    std::int32_t offset = 0;  // from the start of the object, header included; for value types as if boxed
    std::uint32_t flags = 0;
    void* staticAddress = nullptr;
    AttributeSet attributes;
};

class MethodInfo
{
public:
    std::string name;
    Class* klass = nullptr;
    TypeInfo returnType{};
    std::vector<TypeInfo> parameters;
    std::uint32_t flags = 0;
    bool genericDefinition = false;
    MethodInvoker invoker = nullptr;
    AttributeSet attributes;

    bool IsStatic() const { return (flags & static_cast<std::uint32_t>(MethodFlags::Static)) != 0; }
};

class Class
{
public:
    // Identity, fixed at creation.
    std::string name;
    std::string namespaze;
    Class* parent = nullptr;
    Class* declaringType = nullptr;
    ClassKind kind = ClassKind::Reference;
    std::uint32_t flags = 0;
    std::int32_t instanceSize = 0;  // bytes of an object (a boxed value for value types)
    std::int32_t valueSize = 0;     // bytes of the value itself (value types), else a reference's size
    std::int32_t alignment = 8;
    TypeInfo byval{};
    TypeInfo byref{};
    Class* elementClass = nullptr;  // arrays: the element class; enums: the underlying class
    Class* genericDefinition = nullptr;
    std::vector<Class*> genericArguments;
    bool isGenericDefinition = false;
    std::vector<Class*> hierarchy;  // from System.Object down to this class
    const std::type_info* cppType = nullptr;
    Object* (*construct)(Class*) = nullptr;
    detail::ArrayConstructor constructArray = nullptr;  // of arrays of this class (element classes)
    void (*describe)(Class*) = nullptr;
    // Delegate classes: makes a delegate calling a method (Delegate.h).
    DelegateBase* (*bindDelegate)(Object* target, const MethodInfo* method) = nullptr;
    std::atomic<Image*> image{nullptr};
    std::atomic<Class*> arrayClass{nullptr};
    std::atomic<Object*> typeObject{nullptr};

    // Members, filled by Describe().
    std::vector<FieldInfo*> fields;
    std::vector<MethodInfo*> methods;
    std::vector<Class*> nested;  // filled as nested classes are created; read with NestedClassAt
    std::vector<Class*> interfaces;
    std::vector<Class*> allInterfaces;
    AttributeSet attributes;
    bool hasReferences = true;

    std::deque<FieldInfo> fieldStorage;
    std::deque<MethodInfo> methodStorage;

    bool IsValueType() const { return kind == ClassKind::ValueType || kind == ClassKind::Enum; }
    bool IsInterface() const { return kind == ClassKind::Interface; }
    bool IsArray() const { return kind == ClassKind::Array; }
    bool IsGenericInstance() const { return genericDefinition != nullptr; }
    // Bytes one element of this class takes in an array.
    std::int32_t ElementSize() const { return IsValueType() ? valueSize : static_cast<std::int32_t>(sizeof(void*)); }

    // Fills the members once; every query of members calls it first.
    void Describe();
    std::string FullName() const;

private:
    std::once_flag described_;
};

class Image
{
public:
    std::string name;
    Assembly* assembly = nullptr;
};

class Assembly
{
public:
    std::string name;
    Image* image = nullptr;
};

class Domain
{
public:
    std::string name;
};

namespace detail
{

// Every class ever created, in creation order.
std::vector<Class*> AllClasses();
// Assigns images to classes created since the last call and indexes the
// named ones; safe to call from any thread, cheap when nothing is new.
void SyncRegistry();
Image* ImageOf(Class* klass);
Image* CorlibImage();
Image* FindImage(const char* name);
std::vector<Image*> AllImages();
Class* FindClass(const Image* image, const char* namespaze, const char* name);
bool IsCollectedObjectClassWord(const void* word) noexcept;
bool IsKnownClass(const void* pointer);
// Nested classes may be added from any thread (generic instances), so they
// are read under the registry's lock.
Class* NestedClassAt(Class* klass, std::size_t index);

}  // namespace detail
}  // namespace quarn
