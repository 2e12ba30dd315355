#pragma once
// List<T>: the core library's growable list (System.Collections.Generic.List`1).
//
//   auto enemies = quarn::New<quarn::List<quarn::Ref<Enemy>>>();
//   enemies->Add(quarn::New<Enemy>());
//   for (quarn::Ref<Enemy>& enemy : *enemies) enemy->Update();
//
// The engine reads a list through its fields, so their layout is fixed: the
// items array at offset 16 (the second field the metadata lists, after the
// constant _defaultCapacity), the element count at 24 and the version at 28.
// Every change bumps the version; iterating a list that changes meanwhile
// (in C++ or through its enumerator, GetEnumerator) raises
// InvalidOperationException. An index outside [0, Count) raises
// ArgumentOutOfRangeException.

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "Platform/Quarn/Array.h"
#include "Platform/Quarn/CollectionInterfaces.h"
#include "Platform/Quarn/Equality.h"
#include "Platform/Quarn/Metadata/Registration.h"

namespace quarn
{

namespace detail
{
[[noreturn]] void RaiseListIndexOutOfRange();
[[noreturn]] void RaiseCollectionModified();

// The reflection entry points of every list of references. A list's methods
// registered one by one would compile a dozen invokers, and the list members
// they call, for each element type in every source that names that list;
// these work on the fixed field layout instead and find the element class in
// the list's class, so they are compiled once. They behave as the members do,
// an argument of another class raising the same mismatch an invoker raises.
struct ReferenceListInvokers
{
    static Object* GetCount(const MethodInfo* method, void* target, void** args);
    static Object* GetItem(const MethodInfo* method, void* target, void** args);
    static Object* SetItem(const MethodInfo* method, void* target, void** args);
    static Object* Add(const MethodInfo* method, void* target, void** args);
    static Object* Insert(const MethodInfo* method, void* target, void** args);
    static Object* RemoveAt(const MethodInfo* method, void* target, void** args);
    static Object* Remove(const MethodInfo* method, void* target, void** args);
    static Object* Contains(const MethodInfo* method, void* target, void** args);
    static Object* IndexOf(const MethodInfo* method, void* target, void** args);
    static Object* Clear(const MethodInfo* method, void* target, void** args);
    static Object* ToArray(const MethodInfo* method, void* target, void** args);
};
}  // namespace detail

// What every ListEnumerator<T> does, compiled once: it reads the list through
// its fixed layout (value items boxed in the items array's element class).
class ListEnumeratorBase : public Object, public IEnumerator
{
public:
    bool MoveNext() override;
    Ref<Object> get_Current() override;
    void Reset() override;

protected:
    ListEnumeratorBase() = default;
    ListEnumeratorBase(Ref<Object> list, std::int32_t version) : list_(list), version_(version) {}

    Ref<Object> list_;
    std::int32_t index_ = -1;
    std::int32_t version_ = 0;
};

template <class T>
class ListEnumerator;

template <class T>
class List final : public Object
{
public:
    using QuarnSelf = List;
    using value_type = T;
    static constexpr std::int32_t _defaultCapacity = 4;

    static Class* StaticClass()
    {
        static Class* const klass =
            detail::DeclareGenericClass<List, Object>("System.Collections.Generic", "List`1", {ClassOf<T>()});
        return klass;
    }
    static void QuarnDescribe(ClassBuilder<List>& quarnBuilder)
    {
        QUARN_STATIC_FIELD(_defaultCapacity, FieldFlags::Private | FieldFlags::Literal);
        QUARN_FIELD(_items, FieldFlags::Private);
        QUARN_FIELD(_size, FieldFlags::Private);
        QUARN_FIELD(_version, FieldFlags::Private);
        if constexpr (kIsRef<T>)
        {
            static_assert(QUARN_OFFSETOF(List, _items) == 16 && QUARN_OFFSETOF(List, _size) == 24 &&
                              QUARN_OFFSETOF(List, _version) == 28 && sizeof(T) == sizeof(void*),
                          "the shared invokers read a list of references through this layout");
            using Shared = detail::ReferenceListInvokers;
            quarnBuilder.template SharedMethod<std::int32_t()>("get_Count", &Shared::GetCount);
            quarnBuilder.template SharedMethod<T(std::int32_t)>("get_Item", &Shared::GetItem);
            quarnBuilder.template SharedMethod<void(std::int32_t, T)>("set_Item", &Shared::SetItem);
            quarnBuilder.template SharedMethod<void(T)>("Add", &Shared::Add);
            quarnBuilder.template SharedMethod<void(std::int32_t, T)>("Insert", &Shared::Insert);
            quarnBuilder.template SharedMethod<void(std::int32_t)>("RemoveAt", &Shared::RemoveAt);
            quarnBuilder.template SharedMethod<bool(T)>("Remove", &Shared::Remove);
            quarnBuilder.template SharedMethod<bool(T)>("Contains", &Shared::Contains);
            quarnBuilder.template SharedMethod<std::int32_t(T)>("IndexOf", &Shared::IndexOf);
            quarnBuilder.template SharedMethod<void()>("Clear", &Shared::Clear);
            quarnBuilder.template SharedMethod<Ref<Array<T>>()>("ToArray", &Shared::ToArray);
        }
        else
        {
            QUARN_METHOD(get_Count);
            QUARN_METHOD(get_Item);
            QUARN_METHOD(set_Item);
            QUARN_METHOD(Add);
            QUARN_METHOD(Insert);
            QUARN_METHOD(RemoveAt);
            QUARN_METHOD(Remove);
            QUARN_METHOD(Contains);
            QUARN_METHOD(IndexOf);
            QUARN_METHOD(Clear);
            QUARN_METHOD(ToArray);
        }
        QUARN_METHOD(GetEnumerator);
    }

    List() = default;
    explicit List(std::int32_t capacity)
    {
        if (capacity > 0)
            _items = Array<T>::New(capacity);
    }
    List(std::initializer_list<T> items) : List(static_cast<std::int32_t>(items.size()))
    {
        for (const T& item : items)
            Add(item);
    }

    std::int32_t Count() const noexcept { return _size; }
    std::int32_t get_Count() const noexcept { return _size; }
    std::int32_t Capacity() const noexcept { return _items ? _items->Length() : 0; }

    T& operator[](std::int32_t index)
    {
        CheckIndex(index, _size);
        return _items->Data()[index];
    }
    const T& operator[](std::int32_t index) const { return const_cast<List*>(this)->operator[](index); }
    T get_Item(std::int32_t index) { return (*this)[index]; }
    void set_Item(std::int32_t index, T item)
    {
        (*this)[index] = item;
        ++_version;
    }

    void Add(T item)
    {
        if (_size == Capacity())
            Grow(_size + 1);
        _items->Data()[_size++] = item;
        ++_version;
    }
    void Insert(std::int32_t index, T item)
    {
        CheckIndex(index, _size + 1);
        if (_size == Capacity())
            Grow(_size + 1);
        T* data = _items->Data();
        std::move_backward(data + index, data + _size, data + _size + 1);
        data[index] = item;
        ++_size;
        ++_version;
    }
    void RemoveAt(std::int32_t index)
    {
        CheckIndex(index, _size);
        T* data = _items->Data();
        std::move(data + index + 1, data + _size, data + index);
        data[--_size] = T{};  // drop the reference so the collector may reclaim it
        ++_version;
    }
    bool Remove(T item)
    {
        std::int32_t index = IndexOf(item);
        if (index < 0)
            return false;
        RemoveAt(index);
        return true;
    }
    std::int32_t IndexOf(T item) const
    {
        for (std::int32_t i = 0; i < _size; ++i)
            if (ManagedEquals(_items->Data()[i], item))
                return i;
        return -1;
    }
    bool Contains(T item) const { return IndexOf(item) >= 0; }
    void Clear()
    {
        if (_size > 0)
            std::fill(_items->Data(), _items->Data() + _size, T{});
        _size = 0;
        ++_version;
    }
    Ref<Array<T>> ToArray() const
    {
        Ref<Array<T>> array = Array<T>::New(_size);
        if (_size > 0)
            std::copy(_items->Data(), _items->Data() + _size, array->Data());
        return array;
    }
    // System.Collections.IEnumerator over the items (value items boxed).
    Ref<Object> GetEnumerator();
    // Sorts with a strict weak ordering less(a, b).
    template <class Less>
    void Sort(Less less)
    {
        if (_size > 1)
            std::stable_sort(_items->Data(), _items->Data() + _size, less);
        ++_version;
    }

    class Iterator
    {
    public:
        Iterator(List* list, std::int32_t index) : list_(list), index_(index), version_(list->_version) {}
        T& operator*() const { return list_->_items->Data()[index_]; }
        T* operator->() const { return &**this; }
        Iterator& operator++()
        {
            ++index_;
            return *this;
        }
        bool operator!=(const Iterator& end) const
        {
            if (list_->_version != version_)
                detail::RaiseCollectionModified();
            return index_ != end.index_;
        }
        bool operator==(const Iterator& end) const { return !(*this != end); }

    private:
        List* list_;
        std::int32_t index_;
        std::int32_t version_;
    };
    Iterator begin() { return Iterator(this, 0); }
    Iterator end() { return Iterator(this, _size); }

private:
    friend class ListEnumerator<T>;
    static void CheckIndex(std::int32_t index, std::int32_t limit)
    {
        if (static_cast<std::uint32_t>(index) >= static_cast<std::uint32_t>(limit))
            detail::RaiseListIndexOutOfRange();
    }
    void Grow(std::int32_t minimum)
    {
        std::int32_t capacity = std::max(Capacity() == 0 ? _defaultCapacity : Capacity() * 2, minimum);
        Ref<Array<T>> items = Array<T>::New(capacity);
        if (_size > 0)
            std::copy(_items->Data(), _items->Data() + _size, items->Data());
        _items = items;
    }

    Ref<Array<T>> _items;
    std::int32_t _size = 0;
    std::int32_t _version = 0;
};

// The enumerator a List hands out: MoveNext raises InvalidOperationException
// once the list has changed since the enumerator was made.
template <class T>
class ListEnumerator final : public ListEnumeratorBase
{
public:
    using QuarnSelf = ListEnumerator;

    static Class* StaticClass()
    {
        static Class* const klass = detail::DeclareGenericClass<ListEnumerator, Object>(
            "System.Collections.Generic", "ListEnumerator`1", {ClassOf<T>()});
        return klass;
    }
    static void QuarnDescribe(ClassBuilder<ListEnumerator>& quarnBuilder)
    {
        QUARN_IMPLEMENTS(IEnumerator);
        quarnBuilder.template Field<Ref<List<T>>>("list_", QUARN_OFFSETOF(ListEnumerator, list_), FieldFlags::Private);
        QUARN_FIELD(index_, FieldFlags::Private);
        QUARN_FIELD(version_, FieldFlags::Private);
        // The base's members: one invoker each for every element type.
        quarnBuilder.template Method<&ListEnumeratorBase::MoveNext>("MoveNext");
        quarnBuilder.template Method<&ListEnumeratorBase::get_Current>("get_Current");
        quarnBuilder.template Method<&ListEnumeratorBase::Reset>("Reset");
    }

    ListEnumerator() = default;
    explicit ListEnumerator(Ref<List<T>> list) : ListEnumeratorBase(list, list->_version) {}
};

template <class T>
Ref<Object> List<T>::GetEnumerator()
{
    return New<ListEnumerator<T>>(Ref<List<T>>(this));
}

}  // namespace quarn
