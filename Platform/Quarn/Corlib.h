#pragma once
// The rest of the core library ("mscorlib.dll", namespace System) that
// managed code and the engine name: System.Type, attributes, the value-type
// and enum roots, the enumerator and disposable interfaces, the non-generic
// collections, DateTime and the application domain with its
// unhandled-exception event.

#include <cstdint>

#include "Platform/Quarn/Array.h"
#include "Platform/Quarn/CollectionInterfaces.h"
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

class IDisposable
{
public:
    virtual void Dispose() = 0;
    QUARN_INTERFACE("System", IDisposable) { QUARN_METHOD(Dispose); }

protected:
    ~IDisposable() = default;
};

class IList : public IEnumerable
{
public:
    virtual std::int32_t get_Count() = 0;
    virtual Ref<Object> get_Item(std::int32_t index) = 0;
    virtual void set_Item(std::int32_t index, Ref<Object> value) = 0;
    virtual std::int32_t Add(Ref<Object> value) = 0;
    virtual void Clear() = 0;
    QUARN_INTERFACE("System.Collections", IList)
    {
        QUARN_IMPLEMENTS(IEnumerable);
        QUARN_METHOD(get_Count);
        QUARN_METHOD(get_Item);
        QUARN_METHOD(set_Item);
        QUARN_METHOD(Add);
        QUARN_METHOD(Clear);
    }

protected:
    ~IList() = default;
};

// System.Collections.IDictionaryEnumerator: an enumerator over the entries
// of a dictionary, with the current entry's key and value.
class IDictionaryEnumerator : public IEnumerator
{
public:
    virtual Ref<Object> get_Key() = 0;
    virtual Ref<Object> get_Value() = 0;
    QUARN_INTERFACE("System.Collections", IDictionaryEnumerator)
    {
        QUARN_IMPLEMENTS(IEnumerator);
        QUARN_METHOD(get_Key);
        QUARN_METHOD(get_Value);
    }

protected:
    ~IDictionaryEnumerator() = default;
};

// System.Collections.IDictionary; its GetEnumerator hands out an
// IDictionaryEnumerator.
class IDictionary : public IEnumerable
{
public:
    virtual std::int32_t get_Count() = 0;
    virtual Ref<Object> get_Item(Ref<Object> key) = 0;
    virtual void set_Item(Ref<Object> key, Ref<Object> value) = 0;
    virtual bool Contains(Ref<Object> key) = 0;
    virtual void Remove(Ref<Object> key) = 0;
    QUARN_INTERFACE("System.Collections", IDictionary)
    {
        QUARN_IMPLEMENTS(IEnumerable);
        QUARN_METHOD(get_Count);
        QUARN_METHOD(get_Item);
        QUARN_METHOD(set_Item);
        QUARN_METHOD(Contains);
        QUARN_METHOD(Remove);
    }

protected:
    ~IDictionary() = default;
};

// System.Collections.ArrayList: a list of objects. Its enumerator raises
// InvalidOperationException when the list changes while it walks.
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
    Ref<Object> GetEnumerator() override { return items_->GetEnumerator(); }

    QUARN_CLASS("System.Collections", ArrayList, Object)
    {
        QUARN_IMPLEMENTS(IList);
        QUARN_FIELD(items_, FieldFlags::Private);
        QUARN_METHOD(RemoveAt);
        QUARN_METHOD(GetEnumerator);
    }

private:
    Ref<List<Ref<Object>>> items_ = New<List<Ref<Object>>>();
};

// System.Collections.DictionaryEntry: one key and its value.
struct DictionaryEntry
{
    Ref<Object> _key;
    Ref<Object> _value;

    Ref<Object> get_Key() const noexcept { return _key; }
    Ref<Object> get_Value() const noexcept { return _value; }

    QUARN_STRUCT("System.Collections", DictionaryEntry)
    {
        QUARN_FIELD(_key, FieldFlags::Private);
        QUARN_FIELD(_value, FieldFlags::Private);
        QUARN_METHOD(get_Key);
        QUARN_METHOD(get_Value);
    }
};

// System.Collections.Hashtable: a map from objects to objects. Its
// enumerator walks the entries the table held when it was made.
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
    Ref<Object> GetEnumerator() override;

    QUARN_CLASS("System.Collections", Hashtable, Object)
    {
        QUARN_IMPLEMENTS(IDictionary);
        QUARN_FIELD(table_, FieldFlags::Private);
        QUARN_METHOD(Add);
        QUARN_METHOD(GetEnumerator);
    }

private:
    Ref<Dictionary<Ref<Object>, Ref<Object>>> table_ = New<Dictionary<Ref<Object>, Ref<Object>>>();
};

// The enumerator a Hashtable hands out.
class HashtableEnumerator final : public Object, public IDictionaryEnumerator
{
public:
    HashtableEnumerator() = default;
    HashtableEnumerator(Ref<Array<Ref<Object>>> keys, Ref<Array<Ref<Object>>> values) : keys_(keys), values_(values) {}
    bool MoveNext() override;
    // The current entry as a boxed DictionaryEntry; InvalidOperationException
    // before the first MoveNext or after the last.
    Ref<Object> get_Current() override;
    Ref<Object> get_Key() override;
    Ref<Object> get_Value() override;
    void Reset() override { index_ = -1; }

    QUARN_NESTED_CLASS(Hashtable, HashtableEnumerator, Object)
    {
        QUARN_IMPLEMENTS(IDictionaryEnumerator);
        QUARN_FIELD(keys_, FieldFlags::Private);
        QUARN_FIELD(values_, FieldFlags::Private);
        QUARN_FIELD(index_, FieldFlags::Private);
        QUARN_METHOD(MoveNext);
        QUARN_METHOD(get_Current);
        QUARN_METHOD(get_Key);
        QUARN_METHOD(get_Value);
        QUARN_METHOD(Reset);
    }

private:
    void CheckPosition() const;
    Ref<Array<Ref<Object>>> keys_;
    Ref<Array<Ref<Object>>> values_;
    std::int32_t index_ = -1;
};

// System.DateTimeKind: what a date's reading is relative to.
enum class DateTimeKind : std::int32_t
{
    Unspecified = 0,
    Utc = 1,
    Local = 2,
};
QUARN_ENUM("System", DateTimeKind);

// System.DateTime: 100-nanosecond ticks since 0001-01-01 00:00:00, from
// 0001-01-01 (MinValue) to 9999-12-31 23:59:59.9999999, and the reading's
// kind, kept as the runtime keeps them: one 64-bit field with the ticks in
// its low 62 bits and the kind in its top two. Dates compare and hash by
// their ticks alone, whatever their kinds.
struct DateTime
{
    static constexpr std::int64_t kTicksPerSecond = 10'000'000;
    static constexpr std::int64_t kTicksPerDay = 86'400 * kTicksPerSecond;
    static constexpr std::int64_t kMaxTicks = 3'652'059 * kTicksPerDay - 1;

    std::uint64_t dateData;

    DateTime() = default;
    // Ticks of unspecified kind.
    constexpr explicit DateTime(std::int64_t ticks) : DateTime(ticks, DateTimeKind::Unspecified) {}
    constexpr DateTime(std::int64_t ticks, DateTimeKind kind)
        : dateData(static_cast<std::uint64_t>(ticks) | (static_cast<std::uint64_t>(kind) << kKindShift))
    {
    }
    // A calendar date and time of day; a reading outside 0001-9999 (or a
    // month, day or time that does not exist) raises ArgumentOutOfRangeException.
    DateTime(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour, std::int32_t minute,
             std::int32_t second, DateTimeKind kind = DateTimeKind::Unspecified);

    static DateTime get_MinValue() noexcept { return DateTime(0); }
    // The current local date and time (of kind Local).
    static DateTime get_Now();
    // The current universal time (of kind Utc).
    static DateTime get_UtcNow();
    // The same ticks with another kind.
    static DateTime SpecifyKind(DateTime value, DateTimeKind kind) noexcept
    {
        return DateTime(value.get_Ticks(), kind);
    }

    std::int64_t get_Ticks() const noexcept { return static_cast<std::int64_t>(dateData & kTicksMask); }
    DateTimeKind get_Kind() const noexcept { return static_cast<DateTimeKind>(dateData >> kKindShift); }
    // Whole milliseconds added (the seconds rounded half away from zero); a
    // result outside MinValue-MaxValue raises ArgumentOutOfRangeException.
    // The kind stays.
    DateTime AddSeconds(double value) const;
    // The reading in universal time (kind Utc): a Utc date stays as it is;
    // a Local or Unspecified one is taken as local time and loses the
    // system time zone's offset at that moment. Results beyond the calendar
    // are held at MinValue or MaxValue.
    DateTime ToUniversalTime() const;
    // The reading in local time (kind Local): a Local date stays; a Utc or
    // Unspecified one is taken as universal time.
    DateTime ToLocalTime() const;
    // "MM/dd/yyyy HH:mm:ss", the runtime's general text of a date.
    Ref<String> ToString() const;

    bool operator==(const DateTime& other) const noexcept { return get_Ticks() == other.get_Ticks(); }
    std::int32_t GetHashCode() const noexcept
    {
        const std::int64_t ticks = get_Ticks();
        return static_cast<std::int32_t>(ticks ^ (ticks >> 32));
    }

    QUARN_STRUCT("System", DateTime)
    {
        QUARN_FIELD(dateData, FieldFlags::Private);
        QUARN_METHOD(get_MinValue);
        QUARN_METHOD(get_Now);
        QUARN_METHOD(get_UtcNow);
        QUARN_METHOD(SpecifyKind);
        QUARN_METHOD(get_Ticks);
        QUARN_METHOD(get_Kind);
        QUARN_METHOD(AddSeconds);
        QUARN_METHOD(ToUniversalTime);
        QUARN_METHOD(ToLocalTime);
        QUARN_METHOD(ToString);
    }

private:
    static constexpr int kKindShift = 62;
    static constexpr std::uint64_t kTicksMask = (std::uint64_t(1) << kKindShift) - 1;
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
