#pragma once
// ListUtil: random picks, shuffles, end-of-list operations, a stable
// insertion sort and small array routines, over quarn::List and quarn::Array
// of value or reference elements. Main thread only.
//
// | operation                        | result                                                       |
// |----------------------------------|--------------------------------------------------------------|
// | RandomSign()                     | +1 when RandomSource::NextInt() is odd, else -1              |
// | RandomElement(list or array)     | item at NextInt() mod count; the default (null, 0) for an    |
// |                                  | empty one, without drawing                                   |
// | Shuffle(list [, SeededRandom])   | for n from count down to 2: k = next(n), swap items k, n - 1 |
// | Last(list)                       | list[count - 1]                                              |
// | RemoveLast(list), RemoveFirst    | removes and returns list[count - 1], list[0]                 |
// | InsertionSort(list, compare)     | ascending by compare(a, b) (< 0, 0, > 0), stable             |
// | RemoveFromArray(array, item, n)  | removes the first of the first n slots that is item (the     |
// |                                  | same object; equal value for value elements): later slots    |
// |                                  | move left, n decreases, the last slot keeps its old content  |
// | FillInstances(holder, n, first)  | holder->count = n, holder->instances = first and n - 1 new T |
// | LogItems(list or array [, label])| one Debug.Log line: "label: [a,b,c]" ("[a,b,c]" unlabelled)  |
//
// Errors are the runtime's: an index outside a list raises
// ArgumentOutOfRangeException (Last, RemoveLast, RemoveFirst of an empty
// list), outside an array IndexOutOfRangeException (RemoveFromArray with n
// beyond the array, before anything moves; FillInstances with n below 1,
// before the holder changes); a null list, array or holder raises
// NullReferenceException.

#include <cstdint>
#include <type_traits>

#include "Game/Foundation/RandomSource.h"
#include "Game/Foundation/SeededRandom.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class ListUtil final
{
public:
    template <class T>
    using ListRef = quarn::Ref<quarn::List<T>>;
    template <class T>
    using ArrayRef = quarn::Ref<quarn::Array<T>>;

    static std::int32_t RandomSign() { return (RandomSource::NextInt() & 1) != 0 ? 1 : -1; }

    template <class T>
    static T RandomElement(const ListRef<T>& list)
    {
        std::int32_t count = list->Count();
        return count == 0 ? T{} : T((*list)[RandomSource::NextInt() % count]);
    }
    template <class T>
    static T RandomElement(const ArrayRef<T>& array)
    {
        std::int32_t length = array->Length();
        return length == 0 ? T{} : T((*array)[RandomSource::NextInt() % length]);
    }

    template <class T>
    static void Shuffle(const ListRef<T>& list)
    {
        ShuffleWith(list, [](std::int32_t n) { return RandomSource::NextIndex(n); });
    }
    template <class T>
    static void Shuffle(const ListRef<T>& list, const quarn::Ref<SeededRandom>& random)
    {
        ShuffleWith(list, [&random](std::int32_t n) { return random->NextInt(n); });
    }

    template <class T>
    static T Last(const ListRef<T>& list)
    {
        return (*list)[list->Count() - 1];
    }
    template <class T>
    static T RemoveLast(const ListRef<T>& list)
    {
        std::int32_t index = list->Count() - 1;
        T item = (*list)[index];
        list->RemoveAt(index);
        return item;
    }
    template <class T>
    static T RemoveFirst(const ListRef<T>& list)
    {
        T item = (*list)[0];
        list->RemoveAt(0);
        return item;
    }

    // compare(a, b) returns an int: above 0 when a sorts after b.
    template <class T, class Compare>
    static void InsertionSort(const ListRef<T>& list, Compare compare)
    {
        quarn::List<T>& items = *list;
        for (std::int32_t i = 1; i < items.Count(); ++i)
        {
            T item = items[i];
            std::int32_t m = i;
            for (; m > 0 && compare(items[m - 1], item) > 0; --m)
                items.set_Item(m, items[m - 1]);
            items.set_Item(m, item);
        }
    }

    template <class T>
    static void RemoveFromArray(const ArrayRef<T>& array, const std::type_identity_t<T>& item, std::int32_t& count)
    {
        if (count > array->Length())
            quarn::Throw<quarn::IndexOutOfRangeException>();
        std::int32_t found = -1;
        for (std::int32_t i = 0; i < count && found < 0; ++i)
            if (IsItem(T((*array)[i]), item))
                found = i;
        if (found < 0)
            return;
        for (std::int32_t i = found + 1; i < count; ++i)
            (*array)[i - 1] = T((*array)[i]);
        --count;
    }

    // The holder keeps its instances in `instances` (a Ref<Array<Ref<T>>>)
    // and their number in `count`.
    template <class Holder>
    using InstanceOf = typename decltype(std::declval<Holder&>().instances)::element_type::value_type::element_type;

    template <class Holder>
    static void FillInstances(const quarn::Ref<Holder>& holder, std::int32_t count,
                              const quarn::Ref<InstanceOf<Holder>>& first)
    {
        using T = InstanceOf<Holder>;
        Holder& target = *holder;
        if (count < 1)
            quarn::Throw<quarn::IndexOutOfRangeException>();
        target.count = count;
        target.instances = quarn::Array<quarn::Ref<T>>::New(count);
        (*target.instances)[0] = first;
        for (std::int32_t i = 1; i < count; ++i)
            (*target.instances)[i] = quarn::New<T>();
    }

    template <class T>
    static void LogItems(const ListRef<T>& list, quarn::Ref<quarn::String> label = nullptr)
    {
        quarn::List<T>& items = *list;
        LogLine(label, items.Count(), [&](std::int32_t i) { return ItemText(items[i]); });
    }
    template <class T>
    static void LogItems(const ArrayRef<T>& array, quarn::Ref<quarn::String> label = nullptr)
    {
        std::int32_t length = array->Length();
        LogLine(label, length, [&](std::int32_t i) { return ItemText(T((*array)[i])); });
    }

private:
    template <class T, class Next>
    static void ShuffleWith(const ListRef<T>& list, Next next)
    {
        quarn::List<T>& items = *list;
        for (std::int32_t n = items.Count(); n >= 2; --n)
        {
            std::int32_t k = next(n);
            T atK = items[k];
            T last = items[n - 1];
            items.set_Item(k, last);
            items.set_Item(n - 1, atK);
        }
    }

    template <class T>
    static bool IsItem(const T& slot, const T& item)
    {
        if constexpr (quarn::kIsRef<T>)
            return slot == item;  // the same object
        else
            return quarn::ManagedEquals(slot, item);
    }

    // An item's text form: a reference's ToString ("" for null), a value's
    // through the managed formatting of its boxed form.
    template <class T>
    static quarn::Ref<quarn::String> ItemText(const T& item)
    {
        if constexpr (quarn::kIsRef<T>)
            return ObjectText(quarn::Ref<quarn::Object>(item));
        else
            return ObjectText(quarn::Box(item));
    }
    static quarn::Ref<quarn::String> ObjectText(const quarn::Ref<quarn::Object>& item);

    // "label: [item,item]" through Debug.Log; itemText(i) gives item i's text.
    template <class ItemTextAt>
    static void LogLine(const quarn::Ref<quarn::String>& label, std::int32_t count, ItemTextAt itemText)
    {
        quarn::Ref<quarn::StringBuilder> line = BeginLine(label);
        for (std::int32_t i = 0; i < count; ++i)
        {
            if (i > 0)
                line->Append(u',');
            line->Append(itemText(i));
        }
        EndLine(line);
    }
    static quarn::Ref<quarn::StringBuilder> BeginLine(const quarn::Ref<quarn::String>& label);
    static void EndLine(const quarn::Ref<quarn::StringBuilder>& line);
};

}  // namespace Game
