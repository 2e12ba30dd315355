#pragma once
// The rest of the core library ("mscorlib.dll", namespace System) that
// managed code and the engine name: System.Type, attributes, the value-type
// and enum roots, the enumerator and disposable interfaces, the non-generic
// collections, DateTime and the application domain with its
// unhandled-exception event.

#include <cstdint>

#include "Platform/Quarn/Array.h"
#include "Platform/Quarn/Delegate.h"
#include "Platform/Quarn/Dictionary.h"
#include "Platform/Quarn/Exceptions.h"
#include "Platform/Quarn/List.h"
#include "Platform/Quarn/Metadata/Registration.h"
#include "Platform/Quarn/String.h"

namespace quarn
{

// System.Type: one object per class, made by TypeOf<T>() or ScriptingTypeGetObject.
class SystemType final : public Object
{
public:
    Class* GetRuntimeClass() const noexcept { return static_cast<Class*>(class_); }
    Ref<String> get_Name() const;
    Ref<String> get_FullName() const;
    Ref<String> ToString() override { return get_FullName(); }

    QUARN_CLASS_NAMED("System", "Type", SystemType, Object)
    {
        QUARN_FIELD(class_, FieldFlags::Private);
        QUARN_METHOD(get_Name);
        QUARN_METHOD(get_FullName);
    }

private:
    friend Object* TypeObjectOf(Class* klass);
    void* class_ = nullptr;
};

Object* TypeObjectOf(Class* klass);
template <class T>
Ref<SystemType> TypeOf()
{
    return static_cast<SystemType*>(TypeObjectOf(ClassOf<T>()));
}

// Roots of value types and enumerations; never instantiated themselves.
class ValueType : public Object
{
public:
    QUARN_CLASS("System", ValueType, Object) { QUARN_CLASS_FLAGS(ClassFlags::Abstract | ClassFlags::Serializable); }
};
class Enum : public ValueType
{
public:
    QUARN_CLASS("System", Enum, ValueType) { QUARN_CLASS_FLAGS(ClassFlags::Abstract | ClassFlags::Serializable); }
};

class Attribute : public Object
{
public:
    QUARN_CLASS("System", Attribute, Object) { QUARN_CLASS_FLAGS(ClassFlags::Abstract | ClassFlags::Serializable); }
};

class AttributeUsageAttribute final : public Attribute
{
public:
    AttributeUsageAttribute() = default;
    explicit AttributeUsageAttribute(std::int32_t validOn, bool allowMultiple = false, bool inherited = true)
        : validOn_(validOn), allowMultiple_(allowMultiple), inherited_(inherited)
    {
    }
    std::int32_t get_ValidOn() const noexcept { return validOn_; }
    bool get_AllowMultiple() const noexcept { return allowMultiple_; }
    bool get_Inherited() const noexcept { return inherited_; }

    QUARN_CLASS("System", AttributeUsageAttribute, Attribute)
    {
        QUARN_FIELD(validOn_, FieldFlags::Private);
        QUARN_FIELD(allowMultiple_, FieldFlags::Private);
        QUARN_FIELD(inherited_, FieldFlags::Private);
        QUARN_METHOD(get_ValidOn);
        QUARN_METHOD(get_AllowMultiple);
        QUARN_METHOD(get_Inherited);
    }

private:
    std::int32_t validOn_ = 0x7fff;
    bool allowMultiple_ = false;
    bool inherited_ = true;
};

// System.Collections.IEnumerator: what coroutines and iterators implement.
class IEnumerator
{
public:
    virtual bool MoveNext() = 0;
    virtual Ref<Object> get_Current() = 0;
    virtual void Reset() {}

    QUARN_INTERFACE("System.Collections", IEnumerator)
    {
        QUARN_METHOD(MoveNext);
        QUARN_METHOD(get_Current);
        QUARN_METHOD(Reset);
    }

protected:
    ~IEnumerator() = default;
};

class IDisposable
{
public:
    virtual void Dispose() = 0;
    QUARN_INTERFACE("System", IDisposable) { QUARN_METHOD(Dispose); }

protected:
    ~IDisposable() = default;
};

class IList
{
public:
    virtual std::int32_t get_Count() = 0;
    virtual Ref<Object> get_Item(std::int32_t index) = 0;
    virtual void set_Item(std::int32_t index, Ref<Object> value) = 0;
    virtual std::int32_t Add(Ref<Object> value) = 0;
    virtual void Clear() = 0;
    QUARN_INTERFACE("System.Collections", IList)
    {
        QUARN_METHOD(get_Count);
        QUARN_METHOD(get_Item);
        QUARN_METHOD(set_Item);
        QUARN_METHOD(Add);
        QUARN_METHOD(Clear);
    }

protected:
    ~IList() = default;
};

class IDictionary
{
public:
    virtual std::int32_t get_Count() = 0;
    virtual Ref<Object> get_Item(Ref<Object> key) = 0;
    virtual void set_Item(Ref<Object> key, Ref<Object> value) = 0;
    virtual bool Contains(Ref<Object> key) = 0;
    virtual void Remove(Ref<Object> key) = 0;
    QUARN_INTERFACE("System.Collections", IDictionary)
    {
        QUARN_METHOD(get_Count);
        QUARN_METHOD(get_Item);
        QUARN_METHOD(set_Item);
        QUARN_METHOD(Contains);
        QUARN_METHOD(Remove);
    }

protected:
    ~IDictionary() = default;
};

// System.Collections.ArrayList: a list of objects.
class ArrayList final : public Object, public IList
{
public:
    std::int32_t get_Count() override { return items_->Count(); }
    Ref<Object> get_Item(std::int32_t index) override { return (*items_)[index]; }
    void set_Item(std::int32_t index, Ref<Object> value) override { items_->set_Item(index, value); }
    std::int32_t Add(Ref<Object> value) override
    {
        items_->Add(value);
        return items_->Count() - 1;
    }
    void Clear() override { items_->Clear(); }
    void RemoveAt(std::int32_t index) { items_->RemoveAt(index); }

    QUARN_CLASS("System.Collections", ArrayList, Object)
    {
        QUARN_IMPLEMENTS(IList);
        QUARN_FIELD(items_, FieldFlags::Private);
        QUARN_METHOD(RemoveAt);
    }

private:
    Ref<List<Ref<Object>>> items_ = New<List<Ref<Object>>>();
};

// System.Collections.Hashtable: a map from objects to objects.
class Hashtable final : public Object, public IDictionary
{
public:
    std::int32_t get_Count() override { return table_->Count(); }
    // Null for a missing key, as the non-generic table has it.
    Ref<Object> get_Item(Ref<Object> key) override
    {
        Ref<Object>* found = table_->Find(key);
        return found ? *found : nullptr;
    }
    void set_Item(Ref<Object> key, Ref<Object> value) override { table_->Set(key, value); }
    bool Contains(Ref<Object> key) override { return table_->ContainsKey(key); }
    void Remove(Ref<Object> key) override { table_->Remove(key); }
    void Add(Ref<Object> key, Ref<Object> value) { table_->Add(key, value); }

    QUARN_CLASS("System.Collections", Hashtable, Object)
    {
        QUARN_IMPLEMENTS(IDictionary);
        QUARN_FIELD(table_, FieldFlags::Private);
        QUARN_METHOD(Add);
    }

private:
    Ref<Dictionary<Ref<Object>, Ref<Object>>> table_ = New<Dictionary<Ref<Object>, Ref<Object>>>();
};

// System.DateTime: 100-nanosecond ticks since 0001-01-01 00:00:00, from
// 0001-01-01 (MinValue) to 9999-12-31 23:59:59.9999999. No kind is kept: a
// date is a calendar reading, local or universal as its maker says.
struct DateTime
{
    static constexpr std::int64_t kTicksPerSecond = 10'000'000;
    static constexpr std::int64_t kTicksPerDay = 86'400 * kTicksPerSecond;
    static constexpr std::int64_t kMaxTicks = 3'652'059 * kTicksPerDay - 1;

    std::int64_t ticks;

    DateTime() = default;
    constexpr explicit DateTime(std::int64_t value) : ticks(value) {}
    // A calendar date and time of day; a reading outside 0001-9999 (or a
    // month, day or time that does not exist) raises ArgumentOutOfRangeException.
    DateTime(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour, std::int32_t minute,
             std::int32_t second);

    static DateTime get_MinValue() noexcept { return DateTime(0); }
    // The current local date and time.
    static DateTime get_Now();

    std::int64_t get_Ticks() const noexcept { return ticks; }
    // Whole milliseconds added (the seconds rounded half away from zero); a
    // result outside MinValue-MaxValue raises ArgumentOutOfRangeException.
    DateTime AddSeconds(double value) const;
    // "MM/dd/yyyy HH:mm:ss", the runtime's general text of a date.
    Ref<String> ToString() const;

    bool operator==(const DateTime&) const = default;
    std::int32_t GetHashCode() const noexcept { return static_cast<std::int32_t>(ticks ^ (ticks >> 32)); }

    QUARN_STRUCT("System", DateTime)
    {
        QUARN_FIELD(ticks, FieldFlags::Private);
        QUARN_METHOD(get_MinValue);
        QUARN_METHOD(get_Now);
        QUARN_METHOD(get_Ticks);
        QUARN_METHOD(AddSeconds);
        QUARN_METHOD(ToString);
    }
};

class UnhandledExceptionEventArgs final : public Object
{
public:
    UnhandledExceptionEventArgs() = default;
    UnhandledExceptionEventArgs(Ref<Object> exception, bool terminating)
        : exception_(exception), terminating_(terminating)
    {
    }
    Ref<Object> get_ExceptionObject() const noexcept { return exception_; }
    bool get_IsTerminating() const noexcept { return terminating_; }

    QUARN_CLASS("System", UnhandledExceptionEventArgs, Object)
    {
        QUARN_FIELD(exception_, FieldFlags::Private);
        QUARN_FIELD(terminating_, FieldFlags::Private);
        QUARN_METHOD(get_ExceptionObject);
        QUARN_METHOD(get_IsTerminating);
    }

private:
    Ref<Object> exception_;
    bool terminating_ = false;
};

using UnhandledExceptionEventHandler = Delegate<void(Ref<Object>, Ref<UnhandledExceptionEventArgs>)>;

// System.AppDomain: the root domain's managed face. Exceptions nobody catches
// (in finalisers) are handed to its UnhandledException handlers; without a
// handler they are reported through the runtime's log handler.
class AppDomain final : public Object
{
public:
    static Ref<AppDomain> get_CurrentDomain();
    void add_UnhandledException(Ref<UnhandledExceptionEventHandler> handler) { unhandledException_ += handler; }
    void remove_UnhandledException(Ref<UnhandledExceptionEventHandler> handler) { unhandledException_ -= handler; }
    Ref<UnhandledExceptionEventHandler> UnhandledExceptionHandlers() const noexcept { return unhandledException_; }
    Ref<String> get_FriendlyName() const;

    QUARN_CLASS("System", AppDomain, Object)
    {
        QUARN_FIELD(unhandledException_, FieldFlags::Private);
        QUARN_METHOD(get_CurrentDomain);
        QUARN_METHOD(add_UnhandledException);
        QUARN_METHOD(remove_UnhandledException);
        QUARN_METHOD(get_FriendlyName);
    }

private:
    Ref<UnhandledExceptionEventHandler> unhandledException_;
};

}  // namespace quarn
