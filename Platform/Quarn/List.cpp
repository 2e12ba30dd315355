// The reflection side of List<T> shared by every element type: the invokers
// of lists of references and the enumerator's members. Both read a list
// through the layout List.h fixes (items array at 16, count at 24, version at
// 28) with plain byte copies, so one compiled copy serves every List<T>.

#include "Platform/Quarn/List.h"

#include <cstring>

#include "Platform/Quarn/Metadata/MetadataInternal.h"

namespace quarn
{
namespace
{
constexpr std::size_t kItemsOffset = 16;
constexpr std::size_t kSizeOffset = 24;
constexpr std::size_t kVersionOffset = 28;

template <class F>
F ReadField(const Object* list, std::size_t offset)
{
    F value;
    std::memcpy(&value, reinterpret_cast<const char*>(list) + offset, sizeof value);
    return value;
}

template <class F>
void WriteField(Object* list, std::size_t offset, F value)
{
    std::memcpy(reinterpret_cast<char*>(list) + offset, &value, sizeof value);
}

// A list of references as the invokers see it: its fields by offset and its
// element slots as object pointers.
class ReferenceListView
{
public:
    ReferenceListView(const MethodInfo* method, void* target) : list_(static_cast<Object*>(target))
    {
        if (list_ == nullptr)
            detail::RaiseNullReference();
        // The list classes are sealed: the method's class is the target's.
        elementClass_ = method->klass->genericArguments.at(0);
    }

    std::int32_t Size() const { return ReadField<std::int32_t>(list_, kSizeOffset); }
    std::int32_t Capacity() const { return Items() != nullptr ? Items()->Length() : 0; }
    ArrayBase* Items() const { return ReadField<ArrayBase*>(list_, kItemsOffset); }

    Object* At(std::int32_t index) const { return ReadField<Object*>(Items(), SlotOffset(index)); }
    void Put(std::int32_t index, Object* item) { WriteField(Items(), SlotOffset(index), item); }

    void SetSize(std::int32_t size) { WriteField(list_, kSizeOffset, size); }
    void Changed() { WriteField(list_, kVersionOffset, ReadField<std::int32_t>(list_, kVersionOffset) + 1); }

    // The argument as an element: null or an instance of the element class.
    Object* Element(void* argument) const
    {
        Object* item = static_cast<Object*>(argument);
        if (item != nullptr && item->GetClass() != elementClass_ &&
            !detail::IsSubclassOf(item->GetClass(), elementClass_))
            detail::RaiseArgumentMismatch(item->GetClass(), elementClass_);
        return item;
    }

    static void CheckIndex(std::int32_t index, std::int32_t limit)
    {
        if (static_cast<std::uint32_t>(index) >= static_cast<std::uint32_t>(limit))
            detail::RaiseListIndexOutOfRange();
    }

    void Grow(std::int32_t minimum)
    {
        const std::int32_t capacity = Capacity();
        const std::int32_t grown = std::max(capacity == 0 ? 4 : capacity * 2, minimum);
        ArrayBase* items = ArrayBase::Create(elementClass_, grown);
        if (Size() > 0)
            std::memcpy(items->ElementAddress(sizeof(Object*), 0), Items()->ElementAddress(sizeof(Object*), 0),
                        sizeof(Object*) * static_cast<std::size_t>(Size()));
        WriteField(list_, kItemsOffset, items);
    }

    std::int32_t IndexOf(Object* item) const
    {
        const std::int32_t size = Size();
        for (std::int32_t i = 0; i < size; ++i)
        {
            Object* element = At(i);
            if (element == nullptr || item == nullptr ? element == item : element->Equals(item))
                return i;
        }
        return -1;
    }

    void RemoveAt(std::int32_t index)
    {
        const std::int32_t size = Size();
        CheckIndex(index, size);
        std::memmove(Items()->ElementAddress(sizeof(Object*), static_cast<std::size_t>(index)),
                     Items()->ElementAddress(sizeof(Object*), static_cast<std::size_t>(index) + 1),
                     sizeof(Object*) * static_cast<std::size_t>(size - index - 1));
        Put(size - 1, nullptr);  // drop the reference so the collector may reclaim it
        SetSize(size - 1);
        Changed();
    }

    Class* ElementClass() const { return elementClass_; }

private:
    static std::size_t SlotOffset(std::int32_t index)
    {
        return ArrayBase::kElementsOffset + sizeof(Object*) * static_cast<std::size_t>(index);
    }

    Object* list_;
    Class* elementClass_;
};

template <class V>
Object* Boxed(V value)
{
    return detail::NewBox(ClassOf<V>(), &value);
}

std::int32_t IndexArgument(void** args, int position)
{
    return *static_cast<const std::int32_t*>(args[position]);
}
}  // namespace

namespace detail
{
Object* ReferenceListInvokers::GetCount(const MethodInfo* method, void* target, void**)
{
    return Boxed(ReferenceListView(method, target).Size());
}

Object* ReferenceListInvokers::GetItem(const MethodInfo* method, void* target, void** args)
{
    ReferenceListView list(method, target);
    const std::int32_t index = IndexArgument(args, 0);
    ReferenceListView::CheckIndex(index, list.Size());
    return list.At(index);
}

Object* ReferenceListInvokers::SetItem(const MethodInfo* method, void* target, void** args)
{
    ReferenceListView list(method, target);
    Object* item = list.Element(args[1]);
    const std::int32_t index = IndexArgument(args, 0);
    ReferenceListView::CheckIndex(index, list.Size());
    list.Put(index, item);
    list.Changed();
    return nullptr;
}

Object* ReferenceListInvokers::Add(const MethodInfo* method, void* target, void** args)
{
    ReferenceListView list(method, target);
    Object* item = list.Element(args[0]);
    const std::int32_t size = list.Size();
    if (size == list.Capacity())
        list.Grow(size + 1);
    list.Put(size, item);
    list.SetSize(size + 1);
    list.Changed();
    return nullptr;
}

Object* ReferenceListInvokers::Insert(const MethodInfo* method, void* target, void** args)
{
    ReferenceListView list(method, target);
    Object* item = list.Element(args[1]);
    const std::int32_t index = IndexArgument(args, 0);
    const std::int32_t size = list.Size();
    ReferenceListView::CheckIndex(index, size + 1);
    if (size == list.Capacity())
        list.Grow(size + 1);
    std::memmove(list.Items()->ElementAddress(sizeof(Object*), static_cast<std::size_t>(index) + 1),
                 list.Items()->ElementAddress(sizeof(Object*), static_cast<std::size_t>(index)),
                 sizeof(Object*) * static_cast<std::size_t>(size - index));
    list.Put(index, item);
    list.SetSize(size + 1);
    list.Changed();
    return nullptr;
}

Object* ReferenceListInvokers::RemoveAt(const MethodInfo* method, void* target, void** args)
{
    ReferenceListView(method, target).RemoveAt(IndexArgument(args, 0));
    return nullptr;
}

Object* ReferenceListInvokers::Remove(const MethodInfo* method, void* target, void** args)
{
    ReferenceListView list(method, target);
    const std::int32_t index = list.IndexOf(list.Element(args[0]));
    if (index >= 0)
        list.RemoveAt(index);
    return Boxed(index >= 0);
}

Object* ReferenceListInvokers::Contains(const MethodInfo* method, void* target, void** args)
{
    ReferenceListView list(method, target);
    return Boxed(list.IndexOf(list.Element(args[0])) >= 0);
}

Object* ReferenceListInvokers::IndexOf(const MethodInfo* method, void* target, void** args)
{
    ReferenceListView list(method, target);
    return Boxed(list.IndexOf(list.Element(args[0])));
}

Object* ReferenceListInvokers::Clear(const MethodInfo* method, void* target, void**)
{
    ReferenceListView list(method, target);
    if (list.Size() > 0)
        std::memset(list.Items()->ElementAddress(sizeof(Object*), 0), 0,
                    sizeof(Object*) * static_cast<std::size_t>(list.Size()));
    list.SetSize(0);
    list.Changed();
    return nullptr;
}

Object* ReferenceListInvokers::ToArray(const MethodInfo* method, void* target, void**)
{
    ReferenceListView list(method, target);
    ArrayBase* array = ArrayBase::Create(list.ElementClass(), list.Size());
    if (list.Size() > 0)
        std::memcpy(array->ElementAddress(sizeof(Object*), 0), list.Items()->ElementAddress(sizeof(Object*), 0),
                    sizeof(Object*) * static_cast<std::size_t>(list.Size()));
    return array;
}
}  // namespace detail

bool ListEnumeratorBase::MoveNext()
{
    const Object* list = list_.Get();
    if (list == nullptr)
        detail::RaiseNullReference();
    if (ReadField<std::int32_t>(list, kVersionOffset) != version_)
        detail::RaiseCollectionModified();
    const std::int32_t size = ReadField<std::int32_t>(list, kSizeOffset);
    if (index_ < size)
        ++index_;
    return index_ < size;
}

Ref<Object> ListEnumeratorBase::get_Current()
{
    const Object* list = list_.Get();
    if (list == nullptr)
        detail::RaiseNullReference();
    if (index_ < 0 || index_ >= ReadField<std::int32_t>(list, kSizeOffset))
        return nullptr;
    ArrayBase* items = ReadField<ArrayBase*>(list, kItemsOffset);
    Class* element = items->ElementClass();
    const void* slot =
        items->ElementAddress(static_cast<std::size_t>(items->ElementSize()), static_cast<std::size_t>(index_));
    if (detail::IsValueTypeClass(element))
        return Ref<Object>(detail::NewBox(element, slot));
    Object* item;
    std::memcpy(&item, slot, sizeof item);
    return Ref<Object>(item);
}

void ListEnumeratorBase::Reset()
{
    const Object* list = list_.Get();
    if (list == nullptr)
        detail::RaiseNullReference();
    if (ReadField<std::int32_t>(list, kVersionOffset) != version_)
        detail::RaiseCollectionModified();
    index_ = -1;
}
}  // namespace quarn
