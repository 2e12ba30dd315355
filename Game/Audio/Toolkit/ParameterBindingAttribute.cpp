/*
 * Turns a dotted path into reflection handles once, then uses them to read and write that setting
 * on any target. Resolve fills parallel arrays indexed by path part, and later calls only look
 * things up in them. A read or write walks to the parent through ResolveParent, which calls Read
 * part by part, and ends in Read or Write on the last part. Objects pass CheckOwner before a
 * member is touched, because fields are reached by raw offset.
 */
#include "Game/Audio/Toolkit/ParameterBindingAttribute.h"

#include <cstring>
#include <string>
#include <string_view>

#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "Platform/Quarn/ScriptingRuntime.h"

namespace Game
{

using quarn::Ref;

namespace
{

// The parts of a path split at every ".": "a..b" has an empty middle part.
Ref<quarn::Array<Ref<quarn::String>>> Split(const std::string& path)
{
    // One part more than there are dots, so an empty path still gives one (empty) part.
    std::int32_t count = 1;
    for (char c : path)
        count += c == '.' ? 1 : 0;
    auto parts = quarn::Array<Ref<quarn::String>>::New(count);
    std::size_t start = 0;
    for (std::int32_t i = 0; i < count; ++i)
    {
        // After the last dot find returns npos, which min cuts to the path's size. For "ab.c" the
        // ends are 2 and then 4, giving "ab" and "c"; for "a." the second part starts at the size
        // and is empty.
        const std::size_t end = std::min(path.find('.', start), path.size());
        (*parts)[i] = quarn::Str(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// An instance field of that name on the class or a base; static fields are
// not settings of an instance.
quarn::FieldInfo* InstanceField(quarn::Class* klass, const std::string& name)
{
    quarn::FieldInfo* field = quarn::ScriptingClassGetFieldFromName(klass, name.c_str());
    if (field == nullptr || quarn::ScriptingFieldGetStaticAddress(field) != nullptr)
        return nullptr;
    return field;
}

// The parameter count is part of the lookup, so an overload with another count is not taken for
// the accessor.
quarn::MethodInfo* InstanceMethod(quarn::Class* klass, const std::string& name, std::int32_t parameters)
{
    quarn::MethodInfo* method = quarn::ScriptingClassGetMethodFromName(klass, name.c_str(), parameters);
    if (method == nullptr || !quarn::ScriptingMethodIsInstance(method))
        return nullptr;
    return method;
}

// The class the field is declared with, which may be a base of the object it holds at run time.
quarn::Class* FieldClass(const quarn::FieldInfo* field)
{
    return quarn::ScriptingClassFromType(quarn::ScriptingFieldGetType(field));
}

// The object is of the member's class or derives from it.
void CheckOwner(const Ref<quarn::Object>& object, quarn::Class* owner)
{
    // Must come before the class is read from the object.
    if (!object)
        quarn::Throw<quarn::NullReferenceException>();
    quarn::Class* klass = quarn::ScriptingObjectGetClass(object.Get());
    if (!quarn::ScriptingClassHasParent(klass, owner))
        quarn::detail::RaiseInvalidCast(klass, owner);
}

// The offset counts from the start of the object and is valid only for the field's own class, so
// callers run CheckOwner first.
std::uint8_t* FieldAddress(const Ref<quarn::Object>& object, const quarn::FieldInfo* field)
{
    return reinterpret_cast<std::uint8_t*>(object.Get()) + quarn::ScriptingFieldGetOffset(field);
}

Ref<quarn::Object> ReadField(const Ref<quarn::Object>& object, const quarn::FieldInfo* field)
{
    quarn::Class* klass = FieldClass(field);
    std::uint8_t* at = FieldAddress(object, field);
    if (quarn::ScriptingClassIsValueType(klass))
        return quarn::ScriptingValueBox(klass, at);
    // A reference field stores a plain object pointer, so the pointer itself is copied out, null
    // included.
    quarn::Object* held = nullptr;
    std::memcpy(&held, at, sizeof held);
    return held;
}

void WriteField(const Ref<quarn::Object>& object, const quarn::FieldInfo* field, const Ref<quarn::Object>& value)
{
    quarn::Class* klass = FieldClass(field);
    std::uint8_t* at = FieldAddress(object, field);
    if (quarn::ScriptingClassIsValueType(klass))
    {
        // Unboxing checks the type before any byte is copied, so a mismatch leaves the field as it
        // was.
        const void* unboxed = quarn::detail::UnboxChecked(value.Get(), klass);
        std::uint32_t alignment = 0;
        std::memcpy(at, unboxed, std::size_t(quarn::ScriptingClassGetValueSize(klass, &alignment)));
        return;
    }
    // Null skips the check and clears the field.
    if (value && !quarn::ScriptingClassIsSubclassOf(quarn::ScriptingObjectGetClass(value.Get()), klass))
        quarn::detail::RaiseInvalidCast(quarn::ScriptingObjectGetClass(value.Get()), klass);
    quarn::Object* held = value.Get();
    std::memcpy(at, &held, sizeof held);
}

// Fields and methods share one integer array, so isField must be consulted to choose the T that
// was stored.
template <class T>
T* As(std::intptr_t address)
{
    return reinterpret_cast<T*>(address);
}

}  // namespace

ParameterBindingAttribute::ParameterBindingAttribute(Ref<quarn::String> path, quarn::Class* type,
                                                     Ref<quarn::String> guardName)
{
    Resolve(path, type, guardName);
}

ParameterBindingAttribute::ParameterBindingAttribute(const char* path, quarn::Class* (*type)(), const char* guardName)
{
    // Null path and type are passed on so that Resolve raises the same exceptions for both
    // constructors.
    Resolve(path != nullptr ? quarn::Str(path) : nullptr, type != nullptr ? type() : nullptr,
            guardName != nullptr ? quarn::Str(guardName) : nullptr);
}

void ParameterBindingAttribute::Resolve(const Ref<quarn::String>& path, quarn::Class* type,
                                        const Ref<quarn::String>& guardName)
{
    if (!path)
        quarn::Throw<quarn::ArgumentNullException>("path");
    if (type == nullptr)
        quarn::Throw<quarn::ArgumentNullException>("type");
    parts = Split(path->ToUtf8());
    const std::int32_t count = parts->Length();
    members = quarn::Array<std::intptr_t>::New(count);
    setters = quarn::Array<std::intptr_t>::New(count);
    owners = quarn::Array<std::intptr_t>::New(count);
    isField = quarn::Array<bool>::New(count);
    if (guardName)
    {
        // The guard is looked up on the declared type, not along the path. If nothing is found
        // guardField stays null, and IsActive tests only that.
        guardField = InstanceField(type, guardName->ToUtf8());
        guardOwner = type;
    }
    quarn::Class* t = type;
    for (std::int32_t i = 0; i < count; ++i)
    {
        const std::string name = (*parts)[i]->ToUtf8();
        (*owners)[i] = reinterpret_cast<std::intptr_t>(t);
        // For "Volume" this tries get_Volume with no parameters, then a field called Volume. An
        // empty name skips both lookups and ends in the exception.
        if (quarn::MethodInfo* getter = name.empty() ? nullptr : InstanceMethod(t, "get_" + name, 0))
        {
            (*members)[i] = reinterpret_cast<std::intptr_t>(getter);
            (*setters)[i] = reinterpret_cast<std::intptr_t>(InstanceMethod(t, "set_" + name, 1));
            // The next part is looked up on the declared return type, so members that exist only
            // on a derived run-time class are not found.
            t = quarn::ScriptingClassFromType(quarn::ScriptingMethodGetReturnType(getter));
        }
        else if (quarn::FieldInfo* field = name.empty() ? nullptr : InstanceField(t, name))
        {
            (*members)[i] = reinterpret_cast<std::intptr_t>(field);
            (*isField)[i] = true;
            t = FieldClass(field);
        }
        else
            quarn::Throw<quarn::ArgumentException>(
                std::string(ToolkitTexts::kBindingNoMemberPrefix) + name + ToolkitTexts::kBindingNoMemberInfix +
                quarn::ScriptingClassGetName(type) + ToolkitTexts::kBindingNoMemberSuffix + path->ToUtf8());
        // A missing class matters only if another part has to be looked up on it.
        if (t == nullptr && i + 1 < count)
            quarn::Throw<quarn::ArgumentException>(std::string(ToolkitTexts::kBindingNoMemberPrefix) +
                                                   (*parts)[i + 1]->ToUtf8() + ToolkitTexts::kBindingNoMemberInfix +
                                                   name + ToolkitTexts::kBindingNoMemberSuffix + path->ToUtf8());
    }
}

Ref<quarn::Object> ParameterBindingAttribute::Read(std::int32_t part, const Ref<quarn::Object>& owner)
{
    CheckOwner(owner, As<quarn::Class>((*owners)[part]));
    if ((*isField)[part])
        return ReadField(owner, As<quarn::FieldInfo>((*members)[part]));
    return quarn::ScriptingInvoke(As<quarn::MethodInfo>((*members)[part]), owner.Get(), nullptr, nullptr);
}

void ParameterBindingAttribute::Write(std::int32_t part, const Ref<quarn::Object>& owner,
                                      const Ref<quarn::Object>& value)
{
    CheckOwner(owner, As<quarn::Class>((*owners)[part]));
    if ((*isField)[part])
    {
        WriteField(owner, As<quarn::FieldInfo>((*members)[part]), value);
        return;
    }
    auto* setter = As<quarn::MethodInfo>((*setters)[part]);
    // A missing setter is reported here and not in Resolve, so a read-only property can still be
    // bound and read.
    if (setter == nullptr)
        quarn::Throw<quarn::ArgumentException>(std::string(ToolkitTexts::kBindingNoSetter) + (*parts)[part]->ToUtf8());
    // The invoke takes an array of object pointers; the address of this one local serves as an
    // array of length 1.
    quarn::Object* argument = value.Get();
    quarn::ScriptingInvokeConvertArgs(setter, owner.Get(), &argument, 1, nullptr);
}

Ref<quarn::Object> ParameterBindingAttribute::ResolveParent(Ref<quarn::Object> target)
{
    Ref<quarn::Object> o = target;
    // For "a.b.c" this reads a, then b, and returns the object that holds c. A one-part path
    // returns the target itself, unchecked until the last member is accessed.
    for (std::int32_t i = 0; i + 1 < parts->Length(); ++i)
        o = Read(i, o);
    return o;
}

Ref<quarn::Object> ParameterBindingAttribute::GetValue(Ref<quarn::Object> target)
{
    return Read(parts->Length() - 1, ResolveParent(target));
}

// Not virtual, so an override of SetValue can convert the value and then finish here.
void ParameterBindingAttribute::SetLast(Ref<quarn::Object> target, Ref<quarn::Object> value)
{
    Write(parts->Length() - 1, ResolveParent(target), value);
}

void ParameterBindingAttribute::SetValue(Ref<quarn::Object> target, Ref<quarn::Object> value)
{
    SetLast(target, value);
}

bool ParameterBindingAttribute::IsActive(Ref<quarn::Object> target)
{
    if (guardField == nullptr)
        return true;
    // The guard is read from the target itself, not from the parent that the path leads to.
    CheckOwner(target, guardOwner);
    return quarn::Unbox<bool>(ReadField(target, guardField));
}

void DoubleParameterAttribute::SetValue(Ref<quarn::Object> target, Ref<quarn::Object> value)
{
    // Unboxing needs an exact float, and WriteField needs an exact double, hence the new box: a
    // boxed 0.5f is written as a boxed 0.5.
    const double widened = quarn::Unbox<float>(value);
    SetLast(target, quarn::Box(widened));
}

}  // namespace Game

QUARN_DEFINE(Game::ParameterBindingAttribute);
QUARN_DEFINE(Game::FloatParameterAttribute);
QUARN_DEFINE(Game::IntParameterAttribute);
QUARN_DEFINE(Game::BoolParameterAttribute);
QUARN_DEFINE(Game::ObjectParameterAttribute);
QUARN_DEFINE(Game::DoubleParameterAttribute);
